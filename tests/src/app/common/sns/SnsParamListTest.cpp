// Parameter lists: the writers' encodings, the readers (first match, atoi reading with
// saturation), refused lengths, and freeing.
#include <app/common/sns/SnsParamList.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::sns::test {
namespace {

// Exercises the parameter list from both sides, writing entries and reading them back by name.
// This helper takes the value with its stored length, so zeros inside it survive, and it gives a
// missing entry a text of its own that cannot be mistaken for an empty value. The readers of the
// list work differently: they treat the value as text that ends at its first zero and turn it into
// a number on request.
std::string valueOf(const SnsParamList& list, const char* name) {
    const SnsParam* e = list.findEntry(name);
    return e != nullptr ? std::string(e->value(), e->valueLength()) : std::string("<absent>");
}

TEST(SnsParamListTest, AnEmptyListFindsNothing) {
    SnsParamList list;
    EXPECT_EQ(list.findEntry("a"), nullptr);
    EXPECT_EQ(list.getString("a"), nullptr);
    // A missing name reads as -1, while an entry whose text holds no number reads as 0. A stored
    // -1 looks the same as a missing one, so findEntry is the way to tell them apart.
    EXPECT_EQ(list.getInt("a"), -1);
    EXPECT_EQ(list.getInt64("a"), -1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.first(), nullptr);
}

// Covers the longest texts the number writers make. -FLT_MAX with three decimals takes 44
// characters: the sign, 39 digits, the point and three zeros.
TEST(SnsParamListTest, WritersStoreTheirEncodings) {
    SnsParamList list;
    char full[16];
    // All 16 characters are used and no zero follows, so addName has to stop at 16 by itself. The
    // short name ends at its zero, before the filler.
    std::memcpy(full, "abcdefghijklmnop", 16);
    const char zeros[] = {'x', 0, 'y', 0, 0};
    ASSERT_TRUE(list.addInt("min", INT_MIN));
    ASSERT_TRUE(list.addInt64("min64", LLONG_MIN));
    ASSERT_TRUE(list.addFloat("one", 1.0f));
    ASSERT_TRUE(list.addFloat("big", 3.4e38f));
    ASSERT_TRUE(list.addFloat("tiny", -FLT_MAX));
    ASSERT_TRUE(list.addName("name", full));
    ASSERT_TRUE(list.addName("short", "wea_01\0zzzzzzzzz"));
    ASSERT_TRUE(list.addBytes("bytes", zeros, sizeof zeros));
    ASSERT_TRUE(list.addString("text", "hello"));
    ASSERT_TRUE(list.addString("empty", ""));
    const struct Case {
        const char* name;
        std::string value;
    } cases[] = {
        {"min", "-2147483648"},
        {"min64", "-9223372036854775808"},
        {"one", "1.000"},
        {"big", "339999995214436424907732413799364296704.000"},
        {"tiny", "-340282346638528859811704183484516925440.000"},
        {"name", "abcdefghijklmnop"},
        {"short", "wea_01"},
        {"bytes", std::string(zeros, sizeof zeros)},
        {"text", "hello"},
        {"empty", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(valueOf(list, c.name), c.value) << c.name;
    // The stored length counts the sign and ten digits, without a terminator.
    EXPECT_EQ(valueOf(list, "min").size(), 11u);
    EXPECT_STREQ(list.getString("bytes"), "x") << "a reader stops at the first zero";
    EXPECT_EQ(list.count(), 10);
    // Entries keep their order and link both ways.
    std::vector<std::string> names;
    for (const SnsParam* e = list.first(); e != nullptr; e = e->next()) names.push_back(e->name());
    EXPECT_EQ(names.front(), "min");
    EXPECT_EQ(names.back(), "empty");
    EXPECT_STREQ(list.last()->previous()->name(), "text");
}

// Of two entries with one name the earlier answers, and names must match whole: "a" does not find
// "ab", nor does "abc". Numbers may follow blanks and one sign, and reading stops at the first
// other character, so "- 5" gives 0.
TEST(SnsParamListTest, ReadersTakeTheFirstMatchAndReadNumbersLikeAtoiSaturated) {
    SnsParamList list;
    list.addString("a", "first");
    list.addString("a", "second");
    list.addString("ab", "other");
    EXPECT_STREQ(list.getString("a"), "first");
    EXPECT_STREQ(list.getString("ab"), "other");
    EXPECT_EQ(list.getString("abc"), nullptr);
    // Values out of range stop at the limit and do not wrap. 99999999999 cut to 32 bits would be
    // 1215752191, but getInt gives INT_MAX while getInt64 still holds the full value.
    const struct Case {
        const char* text;
        std::int32_t asInt;
        std::int64_t asInt64;
    } cases[] = {
        {" -12x", -12, -12},
        {"x", 0, 0},
        {"", 0, 0},
        {"\t+7", 7, 7},
        {"- 5", 0, 0},
        {"2147483647", INT_MAX, 2147483647},
        {"2147483648", INT_MAX, 2147483648LL},
        {"-2147483648", INT_MIN, -2147483648LL},
        {"-2147483649", INT_MIN, -2147483649LL},
        {"99999999999", INT_MAX, 99999999999LL},
        {"9223372036854775807", INT_MAX, LLONG_MAX},
        {"99999999999999999999999", INT_MAX, LLONG_MAX},
        {"-9223372036854775808", INT_MIN, LLONG_MIN},
        {"-99999999999999999999999", INT_MIN, LLONG_MIN},
    };
    for (const Case& c : cases) {
        // A new list for each row, since in a shared one the first "v" would answer for all of
        // them.
        SnsParamList one;
        one.addString("v", c.text);
        EXPECT_EQ(one.getInt("v"), c.asInt) << c.text;
        EXPECT_EQ(one.getInt64("v"), c.asInt64) << c.text;
    }
}

// Names go up to 255 bytes and values up to 0xFFFFFF. One more is refused as a whole, not cut
// short, and leaves the list as it was, so two entries remain from four attempts.
TEST(SnsParamListTest, LengthsPastTheirFieldsAreRefused) {
    SnsParamList list;
    const std::string name255(255, 'n'), name256(256, 'n');
    EXPECT_TRUE(list.addString(name255.c_str(), "v"));
    EXPECT_EQ(list.findEntry(name255.c_str())->nameLength(), 255u);
    EXPECT_FALSE(list.addString(name256.c_str(), "v"));
    EXPECT_EQ(list.findEntry(name256.c_str()), nullptr);
    std::vector<char> big(0x1000000, 'b');
    EXPECT_FALSE(list.addBytes("big", big.data(), big.size()));
    EXPECT_TRUE(list.addBytes("most", big.data(), big.size() - 1));
    EXPECT_EQ(list.findEntry("most")->valueLength(), 0xFFFFFFu);
    EXPECT_EQ(list.findEntry("big"), nullptr);
    EXPECT_EQ(list.count(), 2);
}

TEST(SnsParamListTest, ClearFreesEveryEntry) {
    SnsParamList list;
    // The name is a temporary that is gone after the call, so finding "k42" later shows that the
    // list keeps a copy.
    for (int i = 0; i < 100; ++i) list.addInt(("k" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(list.getInt("k42"), 42);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // Both ends must be reset along with the count, or the next add would link to an entry already
    // freed.
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    list.addInt("again", 1);  // a cleared list takes entries again
    EXPECT_EQ(list.getInt("again"), 1);
}

}  // namespace
}  // namespace vireo::sns::test
