/*
 * Checks a sixteen-byte name, which holds up to fifteen characters and zero fill, and its
 * fourteen-byte save form. Most names are built from text, while a helper sets raw bytes that text
 * construction would leave at zero. The save tests encode a name and decode it again; the others
 * cover ordering, hashing, equality and a text form for two ids. Equality covers all sixteen
 * bytes, so a stale byte behind the terminator makes names that read alike differ.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <Kiva/Engine/Common/FixedName.h>
#include <plat/os/Process.h>

namespace {

// Sets all sixteen bytes, the last one included, which text construction keeps at zero. The array
// reference makes the compiler refuse a source of another length.
FixedName raw(const unsigned char (&bytes)[16]) {
    FixedName n;
    std::memcpy(n.chars, bytes, 16);
    return n;
}

}  // namespace

TEST(FixedNameSaveForm, RoundTripsEmptyShortAndFifteenCharacterNames) {
    // The last text has sixteen characters, so construction drops its final c and the round trip
    // is checked on the cut name. The space ends the hex escape, which would otherwise take in the
    // digits.
    const char* names[] = {"", "a", "chr_pc0001", "abcdefghijklmno", "~~~~~~~~~~~~~~~", "\x7f\x01 0123456789abc"};
    for (const char* text : names) {
        const FixedName name = FixedName::fromText(text);
        std::uint8_t saved[FixedName::kSaveSize];
        FixedName::encodeForSave(name, saved);
        EXPECT_EQ(name, FixedName::decodeForSave(saved)) << text;
    }
}

TEST(FixedNameSaveForm, EmptyNameIsFourteenZeroBytesAndDecodesToSixteen) {
    std::uint8_t saved[FixedName::kSaveSize];
    std::memset(saved, 0xAA, sizeof saved);
    FixedName::encodeForSave(FixedName::fromText(""), saved);
    for (std::uint8_t b : saved) EXPECT_EQ(0, b);
    const FixedName back = FixedName::decodeForSave(saved);
    EXPECT_TRUE(back.isEmpty());
}

TEST(FixedNameSaveForm, FifteenthAndSixteenthBytesTravelInBitSevenColumns) {
    // Byte 14 = 'o' (1101111b), byte 15 = 0x55 (1010101b): most significant bit in the first column.
    const unsigned char bytes[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 0x55};
    const FixedName name = raw(bytes);
    std::uint8_t saved[FixedName::kSaveSize];
    FixedName::encodeForSave(name, saved);
    const int column14[7] = {1, 1, 0, 1, 1, 1, 1};
    const int column15[7] = {1, 0, 1, 0, 1, 0, 1};
    for (int i = 0; i < 7; ++i) {
        // Bytes 0 to 13 keep their low seven bits in place; bit 7 carries byte 14 in the first
        // seven and byte 15 in the other seven. Here saved[0] is 0x61 with the bit set, 0xE1,
        // while saved[2] stays 0x63 because the third bit of 'o' is 0.
        EXPECT_EQ(column14[i], saved[i] >> 7) << i;
        EXPECT_EQ(column15[i], saved[7 + i] >> 7) << i;
        EXPECT_EQ(bytes[i], saved[i] & 0x7F);
        EXPECT_EQ(bytes[7 + i], saved[7 + i] & 0x7F);
    }
    EXPECT_EQ(name, FixedName::decodeForSave(saved));
}

// A script literal may carry any byte: the save goes on, the name is refused with a line
// and saved as the empty name, wherever the byte sits (bytes 14 and 15 travel in bit 7).
TEST(FixedNameSaveForm, ANonAsciiNameIsRefusedWithALineAndSavedEmpty) {
    for (const char* text : {"caf\xe9", "\xff", "abcdefghijklmn\x80"}) {
        const FixedName name = FixedName::fromText(text);
        std::uint8_t saved[FixedName::kSaveSize];
        // 0x55 bytes decode to a name that is not empty, so a refusal that wrote nothing would
        // fail the last check.
        std::memset(saved, 0x55, sizeof saved);
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_FALSE(FixedName::encodeForSave(name, saved)) << text;
        EXPECT_NE(std::string::npos, capture.Text().find("[FixedName]")) << capture.Text();
        EXPECT_NE(std::string::npos, capture.Text().find("non-ASCII")) << capture.Text();
        EXPECT_TRUE(FixedName::decodeForSave(saved).isEmpty()) << text;
    }
    std::uint8_t saved[FixedName::kSaveSize];
    EXPECT_TRUE(FixedName::encodeForSave(FixedName::fromText("abcdefghijklmno"), saved));
}

TEST(FixedNameConstruction, CopiesAtMostFifteenBytesAndZeroFills) {
    const FixedName longName = FixedName::fromText("0123456789abcdefXYZ");
    EXPECT_STREQ("0123456789abcde", longName.c_str());
    EXPECT_EQ(0, longName.chars[15]);
    const FixedName counted = FixedName::fromText("abcdef", 3);
    EXPECT_STREQ("abc", counted.c_str());
    for (int i = 3; i < 16; ++i) EXPECT_EQ(0, counted.chars[i]);
    EXPECT_TRUE(FixedName::fromText(nullptr, 5).isEmpty());
    // A terminator inside the length ends the copy: nothing after it reaches the name.
    const char padded[] = {'i', 'd', 'l', 'e', '\0', 'x', 'y', 'z'};
    // Copied x, y and z would break equality here, although both names would still read as idle.
    EXPECT_EQ(FixedName::fromText("idle"), FixedName::fromText(padded, sizeof padded));
}

TEST(FixedNameCompare, OrdersByUnsignedBytesAndReportsEquality) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"a", "b", -1}, {"b", "a", 1}, {"abc", "abc", 0}, {"ab", "a", 1}, {"", "a", -1},
        {"\xe0", "a", 1},  // bytes compare unsigned
        {"aaaaaaaab", "aaaaaaaac", -1},  // decided in the second half
    };
    // The answer is exactly -1, 0 or 1. Unsigned, 0xE0 is 224 and sorts after 'a' (97); as a
    // signed char it would be -32 and sort before it.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FixedName::compare(FixedName::fromText(c.a), FixedName::fromText(c.b))) << c.a << " " << c.b;
}

TEST(FixedNameEmpty, ANameWithALaterNonZeroByteIsNotEmpty) {
    unsigned char bytes[16] = {};
    bytes[9] = 'x';
    EXPECT_FALSE(raw(bytes).isEmpty());
    FixedName n = FixedName::fromText("x");
    EXPECT_TRUE(FixedName::clear(n).isEmpty());
}

TEST(FixedNameHash, MixesTheFourSortKeyWords) {
    EXPECT_EQ(0x61030e20u, FixedName::hash(FixedName::fromText("a")));
    EXPECT_EQ(0x032b0c87u, FixedName::hash(FixedName::fromText("abcdefghijklmno")));
    EXPECT_EQ(0x20b9deb4u, FixedName::hash(FixedName::fromText("chr_pc0001")));
    EXPECT_EQ(0u, FixedName::hash(FixedName::fromText("")));
}

TEST(FixedNameHexIdPair, FormatsSevenLowercaseDigitsEachAndParsesBack) {
    struct Case {
        std::uint32_t first, second;
        const char* text;
        std::uint32_t backFirst, backSecond;
    } cases[] = {
        {1, 42, "0000001_000002a", 1, 42},
        {0, 0, "0000000_0000000", 0, 0},
        {0x0FFFFFFF, 0x0ABCDEF0, "fffffff_abcdef0", 0x0FFFFFFF, 0x0ABCDEF0},
        {0x1234567F, 0xFFFFFFFF, "234567f_fffffff", 0x0234567F, 0x0FFFFFFF},  // top bits are lost
    };
    // Seven digits, an underscore and seven digits fill the fifteen characters, which leaves 28
    // bits for each id. 0x1234567F is written as 234567f, so ids that differ just in their top
    // four bits share a name.
    for (const Case& c : cases) {
        const FixedName name = FixedName::formatHexIdPair(c.first, c.second);
        EXPECT_STREQ(c.text, name.c_str());
        EXPECT_EQ(0, name.chars[15]);
        std::uint32_t a = 0, b = 0;
        FixedName::parseHexIdPair(name, &a, &b);
        EXPECT_EQ(c.backFirst, a);
        EXPECT_EQ(c.backSecond, b);
    }
}

TEST(FixedNameAssign, CopiesLikeTheConstructorAndAnswersWhereTheCopyStopped) {
    struct Case {
        const char* text;
        const char* expect;
        std::ptrdiff_t stop;  // -1: null answer
    } cases[] = {
        {nullptr, "", -1},
        {"", "", 0},
        {"abc", "abc", 3},
        {"abcdefghijklmno", "abcdefghijklmno", 15},
        {"abcdefghijklmnopqrst", "abcdefghijklmno", 15},
    };
    for (const Case& c : cases) {
        FixedName name;
        std::memset(name.chars, 0x5A, sizeof name.chars);  // stale bytes must all go
        // The answer points into the source text, at the first character not copied: the p at
        // index 15 for the twenty-letter text, the terminator for a text that fits. A caller can
        // thus tell a cut name from a whole one, once null is ruled out.
        const char* stop = name.assign(c.text);
        if (c.stop < 0)
            EXPECT_EQ(nullptr, stop);
        else
            EXPECT_EQ(c.text + c.stop, stop) << c.expect;
        const FixedName built = FixedName::fromText(c.text);
        EXPECT_EQ(0, std::memcmp(built.chars, name.chars, 16)) << c.expect;
        EXPECT_STREQ(c.expect, name.c_str());
        for (std::size_t i = std::strlen(c.expect); i < 16; ++i) EXPECT_EQ(0, name.chars[i]) << i;
    }
}

TEST(FixedNameEquality, PaddingAfterTheTerminatorCounts) {
    FixedName a = FixedName::fromText("idle");
    FixedName b = a;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    // Index 10 lies behind the terminator at index 4, so the string reads the same while the bytes
    // differ.
    b.chars[10] = 'x';
    EXPECT_STREQ(a.c_str(), b.c_str());
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}
