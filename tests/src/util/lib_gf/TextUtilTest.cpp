/*
 * Checks the bounded string helpers, comparisons, number parsing and fixed-size name records at
 * their limits: full buffers, empty or null input, and values that overflow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <util/lib_gf/TextUtil.h>

TEST(TextUtil, CopyAndAppendStayWithinTheBuffer) {
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    // The size includes the terminator, so 3 leaves room for two characters.
    copyString(buffer, "hello", 3);
    EXPECT_EQ("he", std::string(buffer));
    copyString(buffer, "hi", 8);
    EXPECT_EQ("hi", std::string(buffer));
    // The size is that of the whole buffer, not the space left: "hi" plus three characters and the
    // terminator make 6.
    EXPECT_EQ(buffer, appendString(buffer, 6, "there"));
    EXPECT_EQ("hithe", std::string(buffer));
    appendString(buffer, 6, "x");  // already size - 1 characters: unchanged
    EXPECT_EQ("hithe", std::string(buffer));
    EXPECT_EQ(5u, textLength(buffer));
    EXPECT_EQ(0u, textLength(""));
    char one[1] = {'Q'};
    copyString(one, "abc", 1);
    EXPECT_EQ(0, one[0]);
}

// compareStringN takes part up to and including index count: with count 1, "abX" equals "abY", but
// "aX" and "aY" differ.
TEST(TextUtil, ComparisonsUseSignedBytes) {
    struct Case {
        const char* a;
        const char* b;
        int count;  // -1: compareString
        int sign;
    };
    const Case cases[] = {
        {"abc", "abc", -1, 0},   {"abc", "abd", -1, -1}, {"abd", "abc", -1, 1},  {"ab", "abc", -1, -1},
        {"\x80", "a", -1, -1},  // 0x80 is negative as a signed byte
        {"abc", "abd", 2, -1},   // the third characters still take part
        {"abc", "abd", 3, -1},   {"abc", "abc", 1, 0},  {"abX", "abY", 1, 0}, {"aX", "aY", 1, -1},
    };
    for (const Case& c : cases) {
        const int r = c.count < 0 ? compareString(c.a, c.b) : compareStringN(c.a, c.b, c.count);
        // Reduces the result to -1, 0 or 1, so the test depends on its sign and not its size.
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " " << c.b << " " << c.count;
    }
}

TEST(TextUtil, ParseDecimalReadsOnlyTheLeadingDigits) {
    EXPECT_EQ(12, parseDecimal("12ab"));
    // Neither a sign nor a leading space is skipped, so parsing stops before the first digit.
    EXPECT_EQ(0, parseDecimal("-5"));
    EXPECT_EQ(0, parseDecimal(" 7"));
    EXPECT_EQ(0, parseDecimal(""));
    EXPECT_EQ(2147483647, parseDecimal("2147483647"));
    EXPECT_EQ(std::int32_t(0x80000000u), parseDecimal("2147483648"));  // wraps
    char bytes[4] = {1, 2, 3, 4};
    clearMemory(bytes, 3);
    EXPECT_EQ(0, bytes[2]);
    EXPECT_EQ(4, bytes[3]);
}

TEST(TextUtil, ANameRecordTakesSixteenBytesAndZeroesTheRest) {
    char out[16];
    // Non-zero filler makes any byte that copyName16 fails to clear visible.
    std::memset(out, 'x', sizeof out);
    copyName16(out, "abc");
    EXPECT_EQ(0, std::memcmp(out, "abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    copyName16(out, "0123456789abcdefTAIL");
    EXPECT_EQ(0, std::memcmp(out, "0123456789abcdef", 16)) << "sixteen bytes, no terminator";
    copyName16(out, nullptr);
    for (char c : out) EXPECT_EQ(0, c);
}
