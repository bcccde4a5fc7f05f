// Placeholder expansion with articles, plurals and capitals, digit grouping and the 256-byte
// text line.
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTextUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <string>
#include <utility>

#include "../GuiFixture.h"
#include "../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

constexpr std::int32_t kJp = 0, kEn = 1, kDe = 3, kFr = 5, kKr = 8;

// A GUI text is a main string followed by parts, each behind a NUL and a tag byte. The two NULs
// added here close it: a reader that steps over the last string's NUL finds 0 where a tag would
// stand and stops.
std::string gui(const std::string& text) {
    return text + std::string(2, '\0');
}

TEST(GuiTextFormat, ArgumentsTakeTheirArticlesPluralsCountsAndCapitals) {
    // The explicit lengths keep the embedded NULs, at which the plain const char* constructor
    // would stop. By the cases below, tag 3 holds the plural, tag 4 the article of the singular
    // and tag 5 the article of the plural. The literal is split before "a" because "\x04a" would
    // be read as one hex escape.
    const std::string sword = gui(std::string("sword\0\x03swords\0\x04" "a\0\x05the", 22));
    const std::string apple = gui(std::string("apple\0\x04l'", 9));
    const std::string bare = gui("ken");
    const std::string accented = gui("\x85\xc8" "toile");
    struct Case {
        // Kind 1 is the singular with its article, 2 the plural with its article, 3 the count with
        // the text, 4 the count alone, and 5 gives nothing for this argument.
        std::int32_t language, kind;
        bool capital;
        const std::string* text;
        std::int32_t count;
        std::string expected;
    };
    // With kind 3 the language picks the form: a zero count gives "0 the sword" in French but "0
    // the swords" in German. Japanese puts the text first, then a two-byte multiplication sign and
    // the count.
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
        EXPECT_EQ(std::string(out), c.expected);
        // The result counts the bytes written without the terminator, so an argument that expands
        // to nothing returns 0.
        EXPECT_EQ(n, c.expected.size());
    }
    // Four bytes hold three characters and the terminator, so "a sword" is cut to "a s" and still
    // ends properly.
    char small[4];
    util::formatArgument(small, sizeof small, 1, false, {sword.c_str(), 0}, kEn);
    EXPECT_EQ(std::string(small), "a s");
}

TEST(GuiTextFormat, TemplatesExpandTheirPlaceholdersWithinTheBuffer) {
    const std::string sword = gui(std::string("sword\0\x04" "a", 8));
    // The second argument has a number but a null text. A placeholder that asks for the number
    // alone must therefore work without reading the text.
    const GuiTextArgument arguments[] = {{sword.c_str(), 0}, {nullptr, 7}};
    struct Case {
        std::int32_t language;
        std::string text;
        std::int32_t count;
        std::size_t size;
        std::string expected;
    };
    // A placeholder is a lead byte for the form and a trail byte for the argument, counted from
    // 0x40. So 0xF4 0x40 is argument 0 with its article, 0x60 is the same with bit 5 added, and
    // 0xF7 0x41 is the number of argument 1. Korean has its own leads and counts the trail from
    // 0xA1, so 0xAB 0xA2 is again the number of argument 1.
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
        // The size passed is the case's own, not that of the array. With 4 bytes, one two-byte
        // character and the terminator take 3, and a second character would need 5, so the output
        // ends after the first.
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
    // A width pads with zeros or keeps only the lowest digits before grouping: 42 at width 5
    // becomes 00042 and then "00,042", while 1234567 at width 3 keeps 567.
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
        // The calls pass no size, so the caller must bring enough room. The longest number has ten
        // digits and three separators. With the two-byte French separator that is 16 bytes and a
        // terminator.
        char out[24];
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
    // Keys are upper case, and accents, spaces and punctuation disappear. A key can have more
    // letters than its name shows, as one ligature code becomes "OE" and one sharp s becomes "SS".
    // The size still bounds the key, which ends before a code that would not fit whole.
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
    char out[16];
    // The last flag adds the percent sign, a two-byte code that differs for Korean. Zero gets no
    // plus sign, even with the same flags that give "+12".
    util::formatPercent(out, sizeof out, 12, true, true, kEn);
    EXPECT_EQ(std::string(out), "+12\x81\x93");
    util::formatPercent(out, sizeof out, -3, true, false, kEn);
    EXPECT_EQ(std::string(out), "-3");
    util::formatPercent(out, sizeof out, 0, true, true, kKr);
    EXPECT_EQ(std::string(out), "0\xa3\xa5");
}

class GuiTextBufferTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        // After a reset the text language reads as Japanese. The language is therefore set and
        // marked ready before the manager is put in place and texts are loaded.
        main::testing::resetRegionSettings();
        main::setLanguage(kEn);
        main::markRegionSettingsReady();
        setGuiManager(&manager_);
        // The lengths are picked for the 256-byte line: 200 bytes, a two-byte space and 51 bytes
        // make 253, where not even one more character can be joined.
        table_ = plainTable({{"$long", std::string(200, 'x')}, {"$mid", std::string(51, 'y')}, {"$s", "ab"}});
        ASSERT_EQ(manager_.addTextData(FixedName::fromText("t"), table_.data(), table_.size()), 0);
    }
    void TearDown() override {
        // The steps of SetUp are undone in reverse. The texts go first and the global pointer is
        // cleared before the base class takes its own setup down, so nothing later can reach this
        // fixture's manager.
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
    GuiString text;
    // A negative cost is a kind and not an amount: -3 shows the ability text, -1 the drive text
    // and -2 nothing. Other costs are printed as numbers, and the flag decides whether the unit
    // from the table follows.
    util::setCostText(text, -3, true);
    EXPECT_STREQ(text.text(), "ability");
    util::setCostText(text, -1, true);
    EXPECT_STREQ(text.text(), "drive");
    util::setCostText(text, -2, true);
    // This compares pointers and not characters: the string must point at the shared empty text
    // itself.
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
    line.append("$long");
    line.append("$mid");
    // 200 + 2 + 51 = 253. Another join needs two bytes for the space and at least one for text,
    // which makes 256 and leaves no place for the terminator. The next append must then add
    // nothing, not even the space.
    EXPECT_EQ(line.length(), 253);
    line.append("$s");
    EXPECT_EQ(line.length(), 253);
    line.clear();
    line.append("$long");
    line.append("$long");  // cut at the end of the line
    // The joined text would be 200 + 2 + 200 = 402 bytes. It is cut to 255, which with the
    // terminator fills the line.
    EXPECT_EQ(line.length(), 255);
    EXPECT_EQ(std::string(line.text()).size(), 255u);
}

// Messages made of table texts: joined choices, templates with one or two arguments, the
// item message, capitalised texts, money lines and names framed by colour codes.
TEST_F(GuiTextBufferTest, MessagesComposeFromTheirTexts) {
    // The unit text is longer than the 15 bytes a money line takes from it, so the cut can be
    // seen. The item carries its article "a" as a tag-4 part, which is why its literal needs an
    // explicit length.
    const std::vector<std::uint8_t> texts = plainTable({{"$restart_04", "Yes|No"},
                                                        {"$fl_tutorial", "Read"},
                                                        {"$fl_tutorials", "Skip"},
                                                        {"$q", "Retry?"},
                                                        {"$got", std::string("Got \xf4\x40.", 8)},
                                                        {"$pair", std::string("\xf4\x40 and \xf4\x41", 10)},
                                                        {"$f_ite_20", std::string("Use \xf4\x40?", 8)},
                                                        {"$item", std::string("potion\0\x04" "a", 9)},
                                                        {"$f_mtxt_05", "gil and far too many letters"},
                                                        {"$low", "lower"}});
    ASSERT_EQ(manager_.addTextData(FixedName::fromText("msg"), texts.data(), texts.size()), 0);
    char out[64];
    util::composeRestartText(out, sizeof out, "$q");
    EXPECT_STREQ(out, "Retry?|Yes|No");
    util::composeTutorialText(out, sizeof out, "$q");
    EXPECT_STREQ(out, "Retry?|Read|Skip");
    util::composeTwoTexts(out, sizeof out, "$q", "$fl_tutorial");
    EXPECT_STREQ(out, "Retry?|Read");
    // The joined text has 13 characters and needs 14 bytes. Unlike the formatters that cut, this
    // one is all or nothing, and it must also clear the text left in the buffer by the call
    // before.
    util::composeRestartText(out, 13, "$q");  // one byte short: nothing
    EXPECT_STREQ(out, "");
    util::composeRestartText(out, 14, "$q");
    EXPECT_STREQ(out, "Retry?|Yes|No");

    // An argument with "$" is a text of the tables with its parts; any other is a name.
    EXPECT_TRUE(util::expandText1(out, sizeof out, "$got", "$item"));
    EXPECT_STREQ(out, "Got a potion.");
    EXPECT_TRUE(util::expandText1(out, sizeof out, "$got", "Ken"));
    EXPECT_STREQ(out, "Got Ken.");
    // Both placeholders ask for the form with an article. The second text has no tag-4 part, so it
    // appears as it is.
    EXPECT_TRUE(util::expandText2(out, sizeof out, "$pair", "$item", "$q"));
    EXPECT_STREQ(out, "a potion and Retry?");
    // Two steps in one: the item is expanded into the "$f_ite_20" template, then the choices of
    // "$restart_04" are joined behind it.
    util::composeItemRestartText(out, sizeof out, "$item");
    EXPECT_STREQ(out, "Use a potion?|Yes|No");

    util::getTextCapitalized(out, sizeof out, "$low");
    EXPECT_STREQ(out, "Lower");
    // Capitalising depends on the current language, and Japanese leaves the text as it is. English
    // has to be restored afterwards because the money lines below expect its digit grouping.
    main::testing::resetRegionSettings();
    main::setLanguage(kJp);
    main::markRegionSettingsReady();
    util::getTextCapitalized(out, sizeof out, "$low");
    EXPECT_STREQ(out, "lower");
    main::testing::resetRegionSettings();
    main::setLanguage(kEn);
    main::markRegionSettingsReady();

    // Icon 51, the grouped amount and 15 bytes of the unit; blank and without the unit.
    util::formatMoneyLine(out, sizeof out, 1234567, false, false);
    EXPECT_EQ(std::string(out), "\xf2\x73 1,234,567 gil and far too");
    // The blank form puts two spaces in place of the two-byte icon, so the amount starts at the
    // same byte. Without the unit, the space in front of it stays.
    util::formatMoneyLine(out, sizeof out, 5, true, true);
    EXPECT_EQ(std::string(out), "   5 ");
    util::formatMoneyLine(out, 6, 1234567, false, false);
    EXPECT_EQ(std::string(out), "\xf2\x73 1,");
}

TEST(GuiTextFormat, NamesFramedByColourCodesAlwaysFitTheirBuffer) {
    main::testing::resetRegionSettings();
    main::setLanguage(kEn);
    main::markRegionSettingsReady();
    // Each code is two bytes, and an icon's trail is 0x40 plus its number, so icon 7 is 0xF2 0x47.
    // An icon of -1 drops both the icon and the colour code before it.
    const std::string c6 = "\xf9\x46", c4 = "\xf9\x44", c0 = "\xf9\x40", icon7 = "\xf2\x47";
    struct Case {
        std::size_t size;
        std::string name;
        std::int32_t icon;
        std::string expected;
    };
    // The frame takes 8 bytes and the terminator one, so the name gets size minus 9. At 12 that
    // leaves 3 bytes: three letters, but only one two-byte character. At 9 the frame stands empty.
    const Case cases[] = {
        {32, "Potion", 7, c6 + icon7 + c4 + "Potion" + c0},
        {32, "Potion", -1, c4 + "Potion" + c0},
        {8, "Potion", 7, "Potion"},  // below 9 bytes: the name alone
        {12, "Potion", 7, c6 + icon7 + c4 + "Pot" + c0},  // the whole fits in 12 with its NUL
        {12, "\x82\xa0\x82\xa2", 7, c6 + icon7 + c4 + "\x82\xa0" + c0},  // never half a code
        {13, "\x82\xa0\x82\xa2", 7, c6 + icon7 + c4 + "\x82\xa0\x82\xa2" + c0},
        {9, "Potion", 7, c6 + icon7 + c4 + c0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char out[40];
        std::memset(out, 0x7f, sizeof out);
        const std::size_t n = util::formatNameWithIcon(out, c.size, c.name.c_str(), c.icon);
        EXPECT_EQ(std::string(out), c.expected);
        // Here the result includes the terminator, unlike that of formatArgument.
        EXPECT_EQ(n, c.expected.size() + 1);
        EXPECT_LE(n, c.size);
        EXPECT_EQ(out[c.size], '\x7f');  // nothing written past the buffer
    }
    // An item name: the main string and its tag-3 part framed, other parts as they are.
    const std::string item = gui(std::string("Potion\0\x03Potions\0\x04" "a", 18));
    char out[64];
    util::formatItemName(out, sizeof out, item.c_str(), -1);
    // The colour codes go inside the part, behind its tag byte. In front of the tag they would
    // take its place after the NUL, and the part could no longer be found by its tag.
    const std::string expected = c4 + "Potion" + c0 + std::string(1, '\0') + "\x03" + c4 + "Potions" + c0 +
                                 std::string(1, '\0') + "\x04" "a" + std::string(2, '\0');
    // The embedded NULs would end an ordinary string comparison after the main string, so the
    // bytes are compared by length. guiTextLength counts the two closing NULs as well.
    EXPECT_EQ(std::string(out, expected.size()), expected);
    EXPECT_EQ(util::guiTextLength(out), expected.size());
    // Parts that do not fit are left out; the text stays a whole GUI text.
    util::formatItemName(out, 16, item.c_str(), -1);
    // The framed main string and two NULs take 12 bytes, and the plural part needs 13 more. The
    // article part would fit, with 15 in all, but is left out too: nothing follows the first part
    // that has no room.
    EXPECT_EQ(util::guiTextLength(out), c4.size() + 6 + c0.size() + 2);
    main::testing::resetRegionSettings();
}

TEST(GuiTextFormat, CodeBuildersAndPlainTextOperations) {
    main::testing::resetRegionSettings();
    main::setLanguage(kEn);
    main::markRegionSettingsReady();
    char b[16];
    util::makeLetterGlyph(b, 2, kEn);
    EXPECT_STREQ(b, "C");
    util::makeLetterGlyph(b, 2, kJp);
    // Full-width capitals start at 0x8260, so letter 2 is 0x8262. A negative index gives an empty
    // string.
    EXPECT_EQ(std::string(b), "\x82\x62");
    util::makeLetterGlyph(b, -1, kEn);
    EXPECT_STREQ(b, "");
    // Role 1 is icon 34, and 0x40 + 34 = 0x62. A role outside the range gives a full-width space.
    util::makeRoleIcon(b, 1, kEn);
    EXPECT_EQ(std::string(b), "\xf2\x62");  // icon 34
    util::makeRoleIcon(b, 6, kEn);
    EXPECT_EQ(std::string(b), "\x81\x40");
    util::makeColouredMark(b, true, kEn);
    EXPECT_EQ(std::string(b), "\xf9\x55\xf0\x60\xf9\x40");
    // Korean icons and colours count their trail byte from 0xA1: 0xFE 0xA4 is icon 3 and 0xAC 0xA1
    // is colour 0, which ends the coloured mark. Without the mark, only the icon code is written.
    util::makeMarkedIcon(b, 3, true, false, kKr);
    EXPECT_EQ(std::string(b), "\xac\xb4\xfe\xa4\xac\xb4\xc9\xc1\xac\xa1");
    util::makeMarkedIcon(b, 3, false, false, kEn);
    EXPECT_EQ(std::string(b), "\xf2\x43");
    // The fixed button shows button n's picture after the font's own exchange.
    const std::uint32_t confirm = io::confirmButtonMask;
    for (const bool swapped : {false, true}) {
        io::confirmButtonMask = swapped ? io::pad::kRightButtonDown : io::pad::kRightButtonRight;
        for (std::int32_t n : {0, 1, 5}) {
            util::makeFixedButtonGlyph(b, n, kEn);
            // The casts through uint8_t matter where char is signed: a byte such as 0xF2 would
            // otherwise be widened as a negative number and spoil the upper bits of the code.
            const std::uint32_t code = std::uint32_t(std::uint8_t(b[0])) << 8 | std::uint8_t(b[1]);
            // The font exchanges buttons when confirm is swapped, so the builder has to allow for
            // that beforehand. Asking the font for the index must give n again under both
            // settings.
            EXPECT_EQ(GuiFont::buttonIndex(code, kEn, GuiFont::confirmButtonSwapped()), n) << swapped;
        }
    }
    io::confirmButtonMask = confirm;
    util::wrapRaw(b, sizeof b, "a|b@r");
    EXPECT_EQ(std::string(b), "\x05" "a|b@r\x05");
    // Two toggles and the terminator take 3 of the 5 bytes, which leaves room for one two-byte
    // character.
    util::wrapRaw(b, 5, "\x82\xa0\x82\xa2");
    EXPECT_EQ(std::string(b), "\x05\x82\xa0\x05");
    util::wrapRaw(b, 4, "\x82\xa0");  // no room for the code: the toggles alone
    EXPECT_EQ(std::string(b), "\x05\x05");

    // A full copy uses all the bytes it was given, so there is no room for a terminator and the
    // test reads the result by its length. A null source copies nothing.
    EXPECT_EQ(util::copyBounded(b, 3, "abcdef"), 3u);
    EXPECT_EQ(std::string(b, 3), "abc");
    EXPECT_EQ(util::copyBounded(b, 8, "ab"), 2u);
    EXPECT_EQ(util::copyBounded(b, 8, nullptr), 0u);
    // A trail 0x81 before "@" is not a full-width space.
    char spaced[] = "a\x81\x40" "b\x83\x81\x40" "c\x81\x40";
    util::removeFullWidthSpaces(spaced);
    EXPECT_EQ(std::string(spaced), "ab\x83\x81\x40" "c");
    main::testing::resetRegionSettings();
}

TEST(GuiTextFormat, RoleAndCharacterTextIds) {
    char id[16];
    // Roles outside the known range, here 6 and -1, fall back to the id of role 0 instead of an
    // empty one.
    const std::pair<std::int32_t, const char*> roles[] = {{0, "$role_08"}, {3, "$role_10"}, {5, "$role_11"},
                                                          {6, "$role_08"}, {-1, "$role_08"}};
    for (const auto& [role, expected] : roles) {
        util::getRoleTextId(id, role);
        EXPECT_STREQ(id, expected) << role;
    }
    // The number in an id cannot be computed from the index: 4 gives 005, 7 changes to another
    // prefix, and 20 gives the same id as 1. Indices outside the range give an empty id.
    const std::pair<std::int32_t, const char*> names[] = {{0, ""},         {1, "$pc_000"}, {4, "$pc_005"},
                                                          {7, "$s_101"},   {13, "$s_501"}, {14, "$pc_006"},
                                                          {19, "$pc_011"}, {20, "$pc_000"}, {21, ""}, {-3, ""}};
    for (const auto& [index, expected] : names) {
        util::getCharaNameTextId(id, index);
        EXPECT_STREQ(id, expected) << index;
    }
}

// The name is cut to make room for the letter, not the other way round. With 6 bytes, the
// terminator, the space and "A" take 3, so "Wolf" keeps "Wol". Japanese writes a two-byte letter
// without a space.
TEST(GuiTextFormat, ANameLetterAlwaysFitsItsBufferAndNeverSplitsACharacter) {
    struct Case {
        std::string name;
        std::size_t size;
        std::int32_t letter, language;
        std::string expected;
    } cases[] = {
        {"Wolf", 64, 0, 1, "Wolf A"},
        {"Wolf", 64, 2, 0, "Wolf\x82\x62"},           // full width, no space
        {"Wolf", 64, -1, 1, "Wolf"},                   // no letter
        {std::string(70, 'x'), 64, 1, 1, std::string(61, 'x') + " B"},  // cut so the letter fits
        {"Wolf", 6, 0, 1, "Wol A"},
        {"\x82\xa0\x82\xa2", 5, 0, 0, "\x82\xa0\x82\x60"},  // the second two-byte character goes whole
        {"Wolf", 3, 0, 1, " A"},
        {"Wolf", 2, 0, 1, "Wolf"},                     // no room for a letter: nothing changes
    };
    for (const Case& c : cases) {
        char out[80];
        std::memset(out, 0x7f, sizeof out);
        std::memcpy(out, c.name.c_str(), c.name.size() + 1);
        // A size of 2 is left out on purpose: that case must show that the whole name stays
        // untouched when no letter can fit.
        if (c.name.size() + 1 > c.size && c.size >= 3) out[c.size - 1] = '\0';  // held within its buffer
        util::appendNameLetter(out, c.size, c.letter, c.language);
        EXPECT_EQ(std::string(out), c.expected) << c.name << " " << c.size;
        // The larger of the two bounds is needed for the size-2 case, where the unchanged name is
        // itself longer than the given size.
        EXPECT_LE(std::strlen(out) + 1, std::max<std::size_t>(c.size, c.name.size() + 1));
    }
}

}  // namespace
}  // namespace vireo::gui::test
