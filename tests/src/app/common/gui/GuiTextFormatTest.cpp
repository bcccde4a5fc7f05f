// Placeholder expansion with articles, plurals and capitals, digit grouping and the 256-byte
// text line.
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/main/RegionSettings.h>

#include <string>

#include "GuiFixture.h"
#include "TextTableWriter.h"

namespace vireo::gui::test {
namespace {

// These numbers serve both as the formatters' language argument and as the value the fixture below
// hands to main::setLanguage, so they must match the numbering of the region settings.
constexpr std::int32_t kJp = 0, kEn = 1, kDe = 3, kFr = 5, kKr = 8;

// Other forms of a word follow its first terminator, each behind a tag byte. The two extra nulls
// end the last form and leave a zero where the next tag would stand, so a reader going past the
// first terminator finds an end even for a bare word.
std::string gui(const std::string& text) {
    return text + std::string(2, '\0');
}

TEST(GuiTextFormat, ArgumentsTakeTheirArticlesPluralsCountsAndCapitals) {
    // The explicit length stops the constructor from ending at the first null: 21 bytes up to
    // "the" plus the literal's own terminator make 22. Tag 3 holds the plural, tag 4 the article
    // used in kind 1 and tag 5 the one used in kinds 2 and 3. "a" is a separate literal because it
    // would otherwise be read as a further hex digit of \x04.
    const std::string sword = gui(std::string("sword\0\x03swords\0\x04" "a\0\x05the", 22));
    const std::string apple = gui(std::string("apple\0\x04l'", 9));
    const std::string bare = gui("ken");
    const std::string accented = gui("\x85\xc8" "toile");
    struct Case {
        std::int32_t language, kind;
        bool capital;
        const std::string* text;
        std::int32_t count;
        std::string expected;
    };
    // Kind 1 gives article and singular, kind 2 article and plural, kind 3 puts the count in front
    // and lets it choose the noun form, kind 4 gives the count alone and kind 5 nothing. So sword
    // in kind 3 with 3 becomes "3 the swords". Japanese turns the order round: noun, a two-byte
    // code, then the count.
    const Case cases[] = {
        {kEn, 1, false, &sword, 0, "a sword"},
        {kEn, 1, true, &sword, 0, "A sword"},
        {kEn, 3, false, &sword, 1, "a sword"},  // a count of one is kind 1
        {kEn, 3, false, &sword, 3, "3 the swords"},
        {kEn, 2, false, &sword, 0, "the swords"},
        {kEn, 1, false, &apple, 0, "l'apple"},  // no space behind an apostrophe
        {kFr, 3, false, &sword, 0, "0 the sword"},  // French zero takes the singular
        {kDe, 3, false, &sword, 0, "0 the swords"},
        {kJp, 3, false, &bare, 3, "ken\x81\x7e" "3"},
        {kEn, 4, false, &sword, 12, "12"},
        {kEn, 5, false, &sword, 12, ""},
        {kEn, 1, true, &accented, 0, "\x85\xa8" "toile"},  // the Latin-row letter goes capital
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char out[32];
        const std::size_t n =
            util::formatArgument(out, sizeof out, c.kind, c.capital, {c.text->c_str(), c.count}, c.language);
        // Building a string from out stops at the first null, so this checks the terminator too;
        // the returned length must leave that terminator out.
        EXPECT_EQ(std::string(out), c.expected);
        EXPECT_EQ(n, c.expected.size());
    }
    // Four bytes hold three characters and the terminator, so "a sword" is cut to "a s".
    char small[4];
    util::formatArgument(small, sizeof small, 1, false, {sword.c_str(), 0}, kEn);
    EXPECT_EQ(std::string(small), "a s");
}

TEST(GuiTextFormat, TemplatesExpandTheirPlaceholdersWithinTheBuffer) {
    const std::string sword = gui(std::string("sword\0\x04" "a", 8));
    // The second argument has no text, only the count 7, so the cases below reach it through
    // number placeholders alone.
    const GuiTextArgument arguments[] = {{sword.c_str(), 0}, {nullptr, 7}};
    struct Case {
        std::int32_t language;
        std::string text;
        std::int32_t count;
        std::size_t size;
        std::string expected;
    };
    // The byte behind the lead carries the argument index, counted from 0x40, or from 0xa1 in the
    // Korean row: \xf7\x41 and \xab\xa2 both pick the second argument and print 7. With size 6,
    // "Take " and the terminator fill the buffer and nothing of the sword is written. With size 4,
    // one byte is left after the first code, and half a code must not be written.
    const Case cases[] = {
        {kEn, "Take \xf4\x40.", 2, 32, "Take a sword."},
        {kEn, "\xf4\x60!", 2, 32, "A sword!"},                 // bit 5: capital
        {kEn, "x\xf4\x42y", 2, 32, "xy"},                     // no third argument: gone
        {kEn, "\xf7\x41 left", 2, 32, "7 left"},
        {kKr, "\xaa\xa1/\xab\xa2", 2, 32, "a sword/7"},
        {kEn, "ab\xf4", 2, 32, "ab"},                         // a lead at the end is dropped
        {kEn, "Take \xf4\x40.", 2, 6, "Take "},
        {kJp, "\x82\xa9\x82\xa9", 2, 4, "\x82\xa9"},          // a code that does not fit stops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char out[32];
        // The case's own size is passed instead of sizeof out, so the small limits are tested
        // inside a larger array.
        util::localizeTextCodes(out, c.size, c.text.c_str(), arguments, c.count, c.language);
        EXPECT_EQ(std::string(out), c.expected);
    }
}

TEST(GuiTextFormat, DigitsGroupByLanguageAndWidth) {
    struct Case {
        std::int32_t language;
        std::uint32_t value;
        std::int32_t digits;  // 0: no width
        std::string expected;
    };
    // A width pads with zeros or drops leading digits, and grouping counts from the right: 42 in
    // five digits is "00,042", while 1234567 in three is "567".
    const Case cases[] = {
        {kEn, 1234567, 0, "1,234,567"},
        {kDe, 1234567, 0, "1.234.567"},
        {kFr, 1234567, 0, "1\x85\x60" "234\x85\x60" "567"},
        {kEn, 0, 0, "0"},
        {kEn, 999, 0, "999"},
        {kEn, 4294967295u, 0, "4,294,967,295"},
        {kEn, 42, 5, "00,042"},
        {kEn, 1234567, 3, "567"},
        {kEn, 42, -4, "2"},               // clamped to 1
        {kEn, 42, 12, "0,000,000,042"},  // clamped to 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Neither function is told the buffer size. The longest possible result is ten digits with
        // three two-byte separators, 16 bytes and a terminator, which fits in 24.
        char out[24];
        // Zero is this table's mark for the function without a width and is never passed on as
        // one; the lower clamp is exercised by -4.
        if (c.digits == 0) {
            util::formatGroupedNumber(out, c.value, c.language);
        } else {
            util::formatGroupedNumberWidth(out, c.value, c.digits, c.language);
        }
        EXPECT_EQ(std::string(out), c.expected);
    }
}

TEST(GuiTextFormat, SortKeysAndPerCents) {
    struct Case {
        std::string name;
        std::size_t size;
        std::string key;
    };
    // Letters go to capitals without their accents, a ligature or sharp s becomes two letters, and
    // spaces and punctuation vanish. With size 4 the second two-byte code is dropped whole, since
    // only one byte is free beside the terminator.
    const Case cases[] = {
        {"\x85\x4c" "uvre", 32, "OEUVRE"},
        {"rock-'n' roll!", 32, "ROCKNROLL"},
        {"caf\x85\xc8", 32, "CAFE"},
        {"Stra\x85\xbe" "e", 32, "STRASSE"},
        {"\x85\x9f" "gal \x85\xb6 \x85\xd6", 32, "AGALxX"},  // × and ÷ from the two tables
        {"a\x85\x60" "b\x85\x56" "c", 32, "ABC"},           // no-break space and en dash go
        {"x\x85\x72", 32, "X2"},
        {"\x85\x4e", 32, "\x85\x4e"},  // another Latin-row code is kept
        {"\x82\xa9\x82\xa9", 4, "\x82\xa9"},
        {"abcdef", 4, "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        char out[32];
        util::makeSortKey(out, c.size, c.name.c_str(), kEn);
        EXPECT_EQ(std::string(out), c.key);
    }
    // The first flag asks for a plus sign, the second for the per-cent code. Zero gets no plus
    // even when asked, and the code written depends on the language.
    char out[16];
    util::formatPercent(out, sizeof out, 12, true, true, kEn);
    EXPECT_EQ(std::string(out), "+12\x81\x93");
    util::formatPercent(out, sizeof out, -3, true, false, kEn);
    EXPECT_EQ(std::string(out), "-3");
    util::formatPercent(out, sizeof out, 0, true, true, kKr);
    EXPECT_EQ(std::string(out), "0\xa3\xa5");
}

class GuiTextBufferTest : public GuiHeapTest {
protected:
    // The region settings and the manager pointer are shared state outside the fixture, so both
    // are set here and put back in TearDown.
    void SetUp() override {
        GuiHeapTest::SetUp();
        main::testing::resetRegionSettings();
        main::setLanguage(kEn);
        main::markRegionSettingsReady();
        setGuiManager(&manager_);
        table_ = plainTable({{"$long", std::string(200, 'x')}, {"$mid", std::string(51, 'y')}, {"$s", "ab"}});
        ASSERT_EQ(manager_.addTextData(FixedName::fromText("t"), table_.data(), table_.size()), 0);
    }
    void TearDown() override {
        // The table is cleared while the heap is still up, because manager_ itself is destroyed
        // only after TearDown has ended the heap.
        manager_.clearTextTable();
        setGuiManager(nullptr);
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
    GuiManager manager_;
    std::vector<std::uint8_t> table_;
};

TEST_F(GuiTextBufferTest, CostTextsByTheirKind) {
    const std::vector<std::uint8_t> costs =
        plainTable({{"$f_abi_cost", "ability"}, {"$f_driv_cost", "drive"}, {"$f_mtxt_15", "pt"}});
    ASSERT_EQ(manager_.addTextData(FixedName::fromText("costs"), costs.data(), costs.size()), 0);
    // One string is reused for all the calls, so each result must also replace the text before it.
    GuiString text;
    util::setCostText(text, -3, true);
    EXPECT_STREQ(text.text(), "ability");
    util::setCostText(text, -1, true);
    EXPECT_STREQ(text.text(), "drive");
    util::setCostText(text, -2, true);
    // This compares pointers, not characters: a cost of -2 must lead back to the shared empty
    // text.
    EXPECT_EQ(text.text(), GuiString::emptyText());
    util::setCostText(text, 5, true);
    EXPECT_STREQ(text.text(), "5pt");
    util::setCostText(text, 5, false);
    EXPECT_STREQ(text.text(), "5");
}

TEST_F(GuiTextBufferTest, TextsJoinWithFullWidthSpacesUntilThreeBytesNoLongerFit) {
    GuiTextBuffer line;
    line.append("$s");
    EXPECT_STREQ(line.text(), "ab");
    line.append("");  // nothing after the first
    line.append("$s");
    EXPECT_EQ(std::string(line.text()), "ab\x81\x40" "ab");
    line.clear();
    // 200 bytes, a two-byte space and 51 bytes make 253. The line holds 255 beside its terminator,
    // so a further space would leave no room for text and the next append changes nothing.
    line.append("$long");
    line.append("$mid");
    EXPECT_EQ(line.length(), 253);
    line.append("$s");
    EXPECT_EQ(line.length(), 253);
    line.clear();
    // Here 53 bytes remain after the space, so the second text is cut to that length instead of
    // being refused.
    line.append("$long");
    line.append("$long");  // cut at the end of the line
    EXPECT_EQ(line.length(), 255);
    EXPECT_EQ(std::string(line.text()).size(), 255u);
}

}  // namespace
}  // namespace vireo::gui::test
