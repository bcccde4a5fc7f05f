// The layout text of placed objects: the tokenizer, the header keys and a point sound's block
// written and read back through a real file stream.
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::PointSound;
using Layout::PointSoundRecord;
using Layout::Vector;
using Layout::LayoutText::NextToken;

// NextToken keeps its place between calls: the first call gets the line, later calls get null and
// go on from there. The line is copied into a writable, zero-terminated buffer, which must stay
// alive until the last token has been copied out.
std::vector<std::string> Tokens(std::string line) {
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    std::vector<std::string> out;
    for (char* t = NextToken(buffer.data()); t; t = NextToken(nullptr)) out.emplace_back(t);
    return out;
}

TEST(LayoutTextTokenTest, SeparatorsAndTwoByteCharacters) {
    using V = std::vector<std::string>;
    EXPECT_EQ(V{"StartOfSoundLayout"}, Tokens("[StartOfSoundLayout]"));
    // The outer parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ((V{"Position", "2", "1.5", "-2", "3"}), Tokens("Position[2] = 1.5 -2 3"));
    EXPECT_EQ((V{"Volume", "0.25"}), Tokens("   Volume=0.25"));
    // The pair 0x81 0x40 separates tokens as a space does. The literal is cut after \x40 because
    // the hex escape would otherwise take in the "c" as another digit.
    EXPECT_EQ((V{"a", "b", "c", "d"}), Tokens("\ta,(b)\x81\x40" "c ,=d"));
    // 0x82 0x5B is a two-byte character whose second byte would be "[" alone.
    EXPECT_EQ((V{"x\x82\x5By", "z"}), Tokens("x\x82\x5By z"));
    EXPECT_EQ(V{"\x82"}, Tokens("\x82"));  // a lead byte at the end stays in its token
    // A line of separators alone yields null on the first call, not an empty token.
    EXPECT_TRUE(Tokens(" = [] ").empty());
    char line[] = "Key 1";
    ASSERT_STREQ("Key", NextToken(line));
    EXPECT_STREQ("1", NextToken(nullptr));
    EXPECT_EQ(nullptr, NextToken(nullptr));
    EXPECT_EQ(nullptr, NextToken(nullptr));  // stays at the end
}

// A point sound written to a temporary file, and its lines.
std::string Written(PointSound& o) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(nullptr, f);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function
    // returns a string.
    EXPECT_TRUE(o.WriteText(f));
    // A C stream needs a repositioning call between writing and reading.
    std::rewind(f);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, f)) text += buffer;
    std::fclose(f);
    return text;
}

// Reads a block's lines into o, as the page does: the first token is the key.
bool ReadBlock(PointSound& o, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::vector<char> line(text.begin() + std::ptrdiff_t(at), text.begin() + std::ptrdiff_t(end));
        line.push_back(0);
        at = end + 1;
        // Blank lines and ";" lines are dropped before the tokenizer runs, as a line without a
        // token counts as a failure below.
        if (line[0] == 0 || line[0] == ';') continue;
        char* key = NextToken(line.data());
        if (!key) return false;
        if (std::strcmp(key, "EndOfSoundObject") == 0) break;
        // Only the key is handed over; the values come from the tokenizer's remembered place in
        // this line. No other NextToken call may come between the two.
        if (!o.ReadTextKey(key)) return false;
    }
    return true;
}

TEST(LayoutTextPointTest, WritesEveryKeyInOrder) {
    PointSound o(nullptr, 0, 12);
    const std::string text = Written(o);
    const char* expected =
        ";-------- SoundObject 12 ---------\n"
        "ObjectID = 12\nType = 3\nVersion = 1\nPointExpansion = 0\n3DFlag = 1\nTopInfinity = 0\n"
        "BottomInfinity = 0\nUsefixedDirection = 0\nIsFirstFixedDirection = 0\nUseDistanceFilters = 0\n"
        "GroupNo = 0\nBankID = 0\nLocalID = 0\nABGroupNo = 0\n"
        "Position = 0.000000 0.000000 0.000000\nMaxRange = 10.000000\nMinRange = 20.000000\n"
        "Height[0] = 10.000000\nHeight[1] = 0.000000\nRangeVolume = 1.000000\nVolume = 1.000000\n"
        "Pitch = 1.000000\nReverbFac = 1.000000\nDopplerFac = 0.000000\nCenterFac = 0.000000\n"
        "InteriorFac = 0.300000\nDirection = 0.000000\nIsReverbObject = 0\n[EndOfSoundObject]\n\n";
    EXPECT_EQ(expected, text);
}

// An offset shows that the mapper ran exactly once: 5 becomes 1005, while a second pass would give
// 2005.
std::int32_t AddThousand(std::int32_t id) { return id + 1000; }

TEST(LayoutTextPointTest, ABlockReadsBackIntoTheSameRecord) {
    PointSoundRecord r;
    PointSound::FillDefaults(r);
    // k3DFlag is left out on purpose of this set: a new PointSound starts with 3DFlag = 1, so the
    // text's 0 has to clear it while the other flags have to be set.
    r.header.flags = Layout::kPointExpansion | Layout::kTopInfinity | Layout::kBottomInfinity | Layout::kUseFixedDirection;
    r.header.flags2 = Layout::kFirstFixedDirection | Layout::kUseDistanceFilters;
    r.header.groupNo = 33;
    r.header.bankId = 0x00500007;
    r.header.localId = 0xFFFF;
    r.header.abGroupNo = 4;
    // These values are exact in binary and fit the six decimals of "%f", so they can be compared
    // byte for byte after the round trip.
    r.position = Vector(1.5f, -2.25f, 300.125f, 1.0f);
    r.maxRange = 12.5f, r.minRange = 40.0f, r.height[0] = 3.0f, r.height[1] = 4.5f;
    r.rangeVolume = 0.75f, r.volume = 0.5f, r.pitch = 1.25f, r.reverbFac = 0.625f;
    r.dopplerFac = 0.125f, r.centerFac = 0.375f, r.interiorFac = 0.875f, r.direction = -1.5f;
    r.flags109 = Layout::kPointReverbObject;
    // r must outlive source. 0.875 * 0.3 = 0.2625 is what the text carries, and reading it does
    // not scale it again.
    PointSound source(&r, false, nullptr, 0, 3);  // in place: InteriorFac is scaled in r
    const std::string text = Written(source);

    PointSound read(nullptr, 0, 3);
    ASSERT_TRUE(ReadBlock(read, text));
    EXPECT_EQ(0, std::memcmp(&r, &read.Record(), 32));
    // Three floats only: the text has no w.
    EXPECT_EQ(0, std::memcmp(&r.position, &read.Record().position, 12));
    // 40 bytes are ten floats, maxRange to centerFac; interiorFac follows on its own because
    // 0.2625 is not exact in binary.
    EXPECT_EQ(0, std::memcmp(&r.maxRange, &read.Record().maxRange, 88 - 48));
    EXPECT_FLOAT_EQ(r.interiorFac, read.Record().interiorFac);  // 0.2625 through "%f"
    EXPECT_EQ(r.direction, read.Record().direction);
    EXPECT_EQ(0, std::memcmp(&r.flags109, &read.Record().flags109, 1));

    // The text's bank id goes through the manager's mapper.
    Layout::LayoutTuning tuning;
    tuning.bankIdMapper = AddThousand;
    PointSound mapped(&tuning, 0, 4);
    ASSERT_TRUE(ReadBlock(mapped, "BankID = 5\n"));
    EXPECT_EQ(1005u, mapped.Record().header.bankId);
}

TEST(LayoutTextPointTest, ValuesAreTakenAsTheCLibraryReadsThem) {
    PointSound o(nullptr, 0, 1);
    ASSERT_TRUE(ReadBlock(o, "3DFlag = 2\nGroupNo = 257\nVolume=abc\n  MinRange=7.9\nUnknownKey = 3\n; note\n\n"
                             "Height[1] = 6\nHeight[2] = 9\nIsReverbObject = 3\nLocalID = 4.8\n"));
    EXPECT_EQ(0, o.Record().header.flags & Layout::k3DFlag);  // the lowest bit of 2
    // The field keeps eight bits: 257 - 256 = 1.
    EXPECT_EQ(1, o.Record().header.groupNo);
    // A value that is no number is accepted as 0 and replaces the default 1.0.
    EXPECT_EQ(0.0f, o.Record().volume);
    EXPECT_FLOAT_EQ(7.9f, o.Record().minRange);
    EXPECT_EQ(6.0f, o.Record().height[1]);
    EXPECT_EQ(10.0f, o.Record().height[0]);  // index 2 has no field
    EXPECT_EQ(Layout::kPointReverbObject, o.Record().flags109);
    // The integer read stops at the decimal point, so 4.8 gives 4.
    EXPECT_EQ(4, o.Record().header.localId);

    // A missing value fails the key, unlike the unreadable "abc" above. Position needs all three
    // numbers.
    for (const char* missing : {"Volume =\n", "Position = 1 2\n", "Height[0]\n", "BankID\n", "3DFlag =\n",
                                "IsReverbObject\n"}) {
        PointSound p(nullptr, 0, 1);
        EXPECT_FALSE(ReadBlock(p, missing)) << missing;
    }
}

}  // namespace
