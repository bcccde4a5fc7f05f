// The story texts' text routines: the area's special characters, lines read from a text, and
// the speaker codes of text ids; the fuzz entry over fixed damaged inputs.
#include <app/common/gui/util/GuiSpeakerTable.h>
#include <app/common/gui/util/GuiStoryText.h>
#include <app/common/main/RegionSettings.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Checks the text routines with exact bytes: two-byte codes swapped by area and language, lines
// read through a moving cursor, and speakers found from the end or a fixed position of a text id.
// Most tests call a routine with its inputs as arguments, but readTextLine takes language and area
// from the program-wide region settings, so its localising test sets these and resets them
// afterwards. The last test passes damaged bytes to the fuzz entry.
extern "C" int GuiStoryTextFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::util {
namespace {

// One text before and after localising; both byte lists leave out the terminator, which the test
// adds to the input and skips when comparing.
struct LocalizeCase {
    const char* name;
    std::int32_t language;
    std::int32_t area;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
};

TEST(GuiStoryTextTest, SpecialCodesFollowAreaAndLanguage) {
    // In the first row 'a' passes as a single byte, then A1 A7 becomes 85 'S' and A1 A8 becomes 85
    // 'T'. Language 8 gets the lead 80 instead. Areas 5 and 6 change only the lead, 85 to 80, and
    // keep the second byte.
    const LocalizeCase cases[] = {
        {"area 2 western", 1, 2, {'a', 0xA1, 0xA7, 0xA1, 0xA8}, {'a', 0x85, 'S', 0x85, 'T'}},
        {"area 2 korean", 8, 2, {0xA1, 0xA7}, {0x80, 'S'}},
        {"area 2 other pair kept", 1, 2, {0xA1, 0xA6, 0xA7, 0xA1}, {0xA1, 0xA6, 0xA7, 0xA1}},
        // The second byte of a pair is never read as a lead.
        {"pair taken whole", 1, 2, {0x85, 0xA1, 0xA7, 'x'}, {0x85, 0xA1, 0xA7, 'x'}},
        {"area 5 chinese", 10, 5, {0x85, 0x41, 'b', 0x86, 0x85}, {0x80, 0x41, 'b', 0x86, 0x85}},
        {"area 6 traditional", 9, 6, {0x85, 0x85}, {0x80, 0x85}},
        {"area 5 western unchanged", 1, 5, {0x85, 0x41}, {0x85, 0x41}},
        {"area 0 unchanged", 8, 0, {0xA1, 0xA7}, {0xA1, 0xA7}},
        {"single bytes", 8, 2, {'S', 'T', 0x7F}, {'S', 'T', 0x7F}},
    };
    for (const LocalizeCase& c : cases) {
        // The routine rewrites the text in place, so it needs a writable copy; a pair is replaced
        // by a pair, and the length stays the same.
        std::vector<char> text(c.in.begin(), c.in.end());
        text.push_back('\0');
        localizeSpecialCodes(text.data(), c.language, c.area);
        EXPECT_EQ(std::vector<std::uint8_t>(text.begin(), text.end() - 1), c.out) << c.name;
    }
}

TEST(GuiStoryTextTest, LeadByteBeforeTerminatorStopsTheWalk) {
    // Exactly sized on the heap so that AddressSanitizer sees a read past the text; the byte
    // after the terminator would otherwise be taken as a pair with it.
    for (std::int32_t area : {2, 5}) {
        std::unique_ptr<char[]> text(new char[3]{'a', char(0xA1), '\0'});
        localizeSpecialCodes(text.get(), 8, area);
        EXPECT_EQ(std::string(text.get()), std::string("a\xA1")) << area;
        std::unique_ptr<char[]> lead(new char[2]{char(0x85), '\0'});
        localizeSpecialCodes(lead.get(), 8, area);
        EXPECT_EQ(std::uint8_t(lead[0]), 0x85) << "a lone lead is no pair";
    }
}

TEST(GuiStoryTextTest, ReadTextLineSplitsCutsAndKeepsTheCursor) {
    const char* text = "ab\r\ncd";
    const char* cursor = text;
    char buffer[16];
    EXPECT_STREQ(readTextLine(buffer, sizeof buffer, &cursor), "ab");
    // Four bytes are consumed, 'a', 'b', '\r' and '\n', but neither line-end byte reaches the
    // buffer.
    EXPECT_EQ(cursor, text + 4) << "after the newline";
    EXPECT_STREQ(readTextLine(buffer, sizeof buffer, &cursor), "cd");
    EXPECT_EQ(cursor, text + 6);
    EXPECT_STREQ(readTextLine(buffer, sizeof buffer, &cursor), "") << "at the end: empty";
    EXPECT_EQ(cursor, text + 6);

    const char* longLine = "abcdefgh\nz";
    cursor = longLine;
    // A size of 4 holds three characters and the terminator. The cursor then stands on 'd', so the
    // next call returns the rest of the same line.
    EXPECT_STREQ(readTextLine(buffer, 4, &cursor), "abc");
    EXPECT_EQ(cursor, longLine + 3) << "stops after the bytes taken";
    EXPECT_STREQ(readTextLine(buffer, 16, &cursor), "defgh");
    EXPECT_STREQ(readTextLine(buffer, 16, &cursor), "z");

    // Length 0 writes nothing and leaves the cursor; length 1 is the empty line.
    char untouched[4] = {'x', 'y', 'z', '\0'};
    cursor = text;
    EXPECT_EQ(readTextLine(untouched, 0, &cursor), untouched);
    EXPECT_STREQ(untouched, "xyz");
    EXPECT_EQ(cursor, text);
    // One byte has room for the terminator alone, so no text is consumed and a loop using this
    // size would never advance.
    EXPECT_STREQ(readTextLine(untouched, 1, &cursor), "");
    EXPECT_EQ(cursor, text);
}

TEST(GuiStoryTextTest, ReadTextLineLocalisesWhatItRead) {
    // Starts from reset settings so that values left by another test can't decide the result.
    main::testing::resetRegionSettings();
    main::setArea(2);
    main::setLanguage(8);
    main::markRegionSettingsReady();
    // The 'x' is no hex digit, so it ends the escape before it; a letter from a to f there would
    // be read as part of the byte.
    const char text[] = "\xA1\xA7x\n";
    const char* cursor = text;
    char buffer[8];
    readTextLine(buffer, sizeof buffer, &cursor);
    main::testing::resetRegionSettings();
    EXPECT_EQ(std::string(buffer), std::string("\x80Sx"));
}

TEST(GuiStoryTextTest, SubtitleSpeakerFromTheLastTwoCharacters) {
    const struct {
        const char* id;
        const char* speaker;
    } cases[] = {
        {"$ev_0101_hl", "$pc_000"}, {"$ev_0101_wd", "$pc_010"}, {"$ev_0101_bn", "$pc_006"},
        {"$ev_0101_by", "$pc_006"}, {"$hl", "$pc_000"},         {"$ev_0101_xx", nullptr},
        {"ev_0101_hl", nullptr},    {"$", nullptr},             {"", nullptr},
    };
    for (const auto& c : cases) {
        const char* got = speakerTextIdForCode(c.id);
        // A null result is compared as a pointer, since EXPECT_STREQ is kept for rows that expect
        // a text.
        if (!c.speaker) EXPECT_EQ(got, nullptr) << c.id;
        else EXPECT_STREQ(got, c.speaker) << c.id;
    }
    EXPECT_EQ(speakerTextIdForCode(nullptr), nullptr);
}

// The second character of the id decides where the code is read: 10-11 for 'm' and 'z', 13-14 for
// the 'a' ids here. An id that ends before the code's second character gives -1, as does one
// without the leading '$'.
TEST(GuiStoryTextTest, TalkSpeakerCodeMustLieWhollyInsideTheId) {
    const struct {
        const char* id;
        std::int32_t speaker;
    } cases[] = {
        {"$ab_ccccc_x1", -1},        // 12 characters: position 13 is past the end
        {"$ab_ccccc_x1hl", -1},      // 14: position 13 holds only one character
        {"$ab_ccccc_x1_hl", 0},      // 15: the code at 13-14
        {"$ab_ccccc_x1_mr_", 1},     // 16
        {"$mb_ccccc_hl", 0},         // 'm': the code at 10-11
        {"$zb_ccccc_x", -1},         // 'z' with 11 characters: half a code
        {"$zb_ccccc_vs", 2},
        {"$ab_cccc", -1},            // 10 characters or fewer: none
        {"ab_ccccc_x1_hl", -1},      // no '$'
    };
    for (const auto& c : cases) EXPECT_EQ(speakerIndexForTextId(c.id), c.speaker) << c.id;
}

TEST(GuiStoryTextTest, SpeakerTablesAgree) {
    EXPECT_EQ(speakerIndexForObjectName("c001"), 0);
    // The index is one less than the number in the name: c001 gives 0 and c018 gives 17.
    EXPECT_EQ(speakerIndexForObjectName("c018"), 17);
    EXPECT_EQ(speakerIndexForObjectName("c0011"), -1) << "compared whole";
    EXPECT_EQ(speakerIndexForFamilyName("hollin"), 0);
    EXPECT_EQ(speakerIndexForFamilyName(nullptr), -1);
    for (std::int32_t i = 0; i < kNamedSpeakerCount; ++i) {
        // Eight bytes fit "$pc_", three digits and the terminator exactly.
        char expected[8];
        std::snprintf(expected, sizeof expected, "$pc_%03d", i);
        EXPECT_STREQ(speakerNameTextId(i), expected);
    }
    // Index 11 has no name text, so the loop above holds only while kNamedSpeakerCount is at most
    // 11.
    EXPECT_EQ(speakerNameTextId(11), nullptr);
    EXPECT_EQ(speakerNameTextId(-1), nullptr);
}

TEST(GuiStoryTextTest, FuzzEntryTakesDamagedTexts) {
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {0, 0},
        {8, 2, 0xA1},
        {10, 5, 0x85, 0x85, 0x85},
        {1, 2, '$', 'a', 'b', '_', 'c', 'c', 'c', 'c', 'c', '_', 'x', '1', '\r', '\n', 0xF9},
        {9, 6, 0xFE, 0x41, 0x02, '\n', '\n', 0xA1, 0xA7, 0xA1},
    };
    // For the empty input data() may be null, so the entry must cope with a null pointer when the
    // size is 0.
    for (const auto& input : inputs) EXPECT_EQ(GuiStoryTextFuzzEntry(input.data(), input.size()), 0);
}

}  // namespace
}  // namespace vireo::gui::util
