// GUI strings over text tables registered with the manager: ids, literals, references with
// their suffix preference, nesting and bounds, and the riding bird's name.
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextUtil.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <string>

#include "../GuiPackageFixture.h"
#include "../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

// The bytes of a GUI text, every part included.
std::string whole(const char* text) {
    // The length covers the terminators and tagged parts, so comparisons see bytes that a C-string
    // compare would miss. A null text becomes "(null)", which makes a comparison fail instead of
    // crashing.
    return text ? std::string(text, util::guiTextLength(text)) : std::string("(null)");
}
// The form of a text without tagged parts: one NUL ends the main string and a second ends the
// text, so "abc" takes 5 bytes.
std::string gui(const std::string& main) {
    return main + std::string(2, '\0');
}

class GuiStringTest : public GuiRegionTest {
protected:
    // The manager is installed after the base set-up and before the tables are registered. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        GuiRegionTest::SetUp();
        setGuiManager(&manager_);
        // $r has both suffixed forms and gives [ps]; $s has only _xx beside its plain form and
        // gives [s xx]; $t has just the plain one. The ids of 28 and 27 letters sit on either side
        // of the longest reference name that expands. Texts holding a NUL need an explicit length,
        // or std::string would stop at the first one. The "\x04" "a" literal is split because the
        // a would otherwise be read as a third hex digit.
        packed_ = packedResource(
            {
                {"$r_ps", "[ps]"},
                {"$r_xx", "[xx]"},
                {"$r", "[plain r]"},
                {"$s_xx", "[s xx]"},
                {"$s", "[plain s]"},
                {"$t", "[t]"},
                {"$main", "A$(r)B$(s)C$(t)D"},
                {"$two", "x$(nope)y$(t)z"},
                {"$nest", "<$(main)>"},
                {"$long", "a$(" + std::string(28, 'q') + ")b$(t)"},
                {"$" + std::string(27, 'k'), "K"},
                {"$short", "a$(" + std::string(27, 'k') + ")b"},
                {"$tagged", std::string("a$(inner)b\0\x04the", 16)},
                {"$inner", std::string("IN\0\x03part", 8)},
                {"$f846", std::string("galloon\0\x04" "a", 10)},
                {"$ride", "ride $(#a-galloon)!"},
                {"$self", "x$(self)"},
                {"$ping", "p$(pong)"},
                {"$pong", "q$(ping)"},
                {"$hole", "$unfilled"},
                {"$open", "a$(t"},
            },
            2);
        plain_ = plainTable({{"$plain", "from $(t) the table"}});
        ASSERT_EQ(manager_.addTextData(FixedName::fromText("packed"), packed_.data(), packed_.size()), 0);
        ASSERT_EQ(manager_.addTextData(FixedName::fromText("plain"), plain_.data(), plain_.size()), 0);
    }
    // Undoes SetUp in reverse: the table is emptied while the manager and both buffers still
    // exist, and the base fixture goes last.
    void TearDown() override {
        manager_.clearTextTable();
        setGuiManager(nullptr);
        GuiRegionTest::TearDown();
    }
    GuiManager manager_;
    std::vector<std::uint8_t> packed_, plain_;
};

TEST_F(GuiStringTest, NamesGiveTheSharedEmptyTextOwnedEmptyTextsLiteralsOrBorrowedEntries) {
    GuiString s;
    EXPECT_EQ(s.text(), nullptr);
    // An empty literal uses the shared text, so no ownership flag is set.
    s.set("");
    EXPECT_EQ(s.text(), GuiString::emptyText());
    EXPECT_EQ(s.flags(), 0);
    // An unknown id gives an empty text of the string's own, and kResolved stays clear.
    s.set("$nobody");
    EXPECT_EQ(whole(s.text()), gui(""));
    EXPECT_EQ(s.flags(), GuiString::kOwned);
    s.set("$hole");  // a placeholder text: empty as well
    EXPECT_EQ(whole(s.text()), gui(""));
    EXPECT_EQ(s.flags(), GuiString::kOwned);
    s.set("plain words");
    EXPECT_EQ(whole(s.text()), gui("plain words"));
    EXPECT_EQ(s.flags(), GuiString::kOwned);
    // A plain-table entry is borrowed as it stands, references and all.
    s.set("$plain");
    EXPECT_STREQ(s.text(), "from $(t) the table");
    // Comparing pointers, not contents, proves that the entry was not copied.
    EXPECT_EQ(s.text(), manager_.findTextEntry("$plain")->text);
    EXPECT_EQ(s.flags(), GuiString::kResolved);
    // A null name leaves a borrowed text in place.
    s.set(nullptr);
    EXPECT_STREQ(s.text(), "from $(t) the table");
    EXPECT_EQ(s.source(), nullptr);
    // A packed entry is expanded into an owned buffer, hence both flags. Setting null then drops
    // the text, unlike the borrowed case above, but kResolved remains.
    s.set("$t");
    EXPECT_EQ(s.flags(), GuiString::kResolved | GuiString::kOwned);
    s.set(nullptr);
    EXPECT_EQ(s.text(), nullptr);
    EXPECT_EQ(s.flags(), GuiString::kResolved);
}

TEST_F(GuiStringTest, ReferencesPreferSuffixedIdsNestAndKeepTheOuterParts) {
    struct Case {
        const char* id;
        std::string text;
    };
    // An unknown reference vanishes, as in $two, while an unclosed one stays as written. In
    // $tagged only the main string "IN" of $inner is inserted: its part 3 is dropped and the outer
    // part 4 kept, giving 4 + 1 + 1 + 3 + 2 = 11 bytes.
    const Case cases[] = {
        {"$main", gui("A[ps]B[s xx]C[t]D")},
        {"$two", gui("xy[t]z")},
        {"$nest", gui("<A[ps]B[s xx]C[t]D>")},
        {"$long", gui("a$(" + std::string(28, 'q') + ")b$(t)")},  // stops at the long id
        {"$short", gui("aKb")},
        {"$tagged", std::string("aINb\0\x04the\0\0", 11)},
        {"$open", gui("a$(t")},
        {"$ride", gui("ride a galloon!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh string for each case, since kResolved can outlive an earlier text.
        GuiString s;
        s.set(c.id);
        EXPECT_EQ(whole(s.text()), c.text);
        EXPECT_TRUE(s.isResolved());
    }
}

TEST_F(GuiStringTest, TextsThatReferToThemselvesEndWithTheRestUnexpanded) {
    for (const char* id : {"$self", "$ping"}) {
        SCOPED_TRACE(id);
        GuiString s;
        s.set(id);
        const std::string text = s.text();
        EXPECT_NE(text.find("$("), std::string::npos);
        // Each expansion adds one letter and brings back a 7-character reference, so n expansions
        // leave n + 8 characters, within this bound for n up to kMaxExpansions.
        EXPECT_LE(text.size(), std::size_t(2 * GuiString::kMaxExpansions + 8));
    }
}

TEST_F(GuiStringTest, TheRidingBirdsNameIsThePlayersOrTheDefaultWithItsArticle) {
    struct Case {
        const char* name;
        std::string text;
    };
    // These cases run before a name is stored, so they show the default. The letter before the
    // dash picks the article's case; an unknown letter such as B empties the whole result.
    for (const Case& c : {Case{"$(#galloon)", gui("galloon")}, Case{"$(#a-galloon)", gui("a galloon")},
                          Case{"$(#A-galloon)", gui("A galloon")}, Case{"$(#B-galloon)", gui("")}}) {
        SCOPED_TRACE(c.name);
        GuiString s;
        s.setWithNameToken(c.name);
        EXPECT_EQ(whole(s.text()), c.text);
        EXPECT_TRUE(s.isOwned());
    }
    // With a stored name the article is left out, even for #A-, and the name is enclosed in \x05
    // bytes.
    db::DatabaseMenu::createInstance();
    db::setShortText("kweh");
    for (const char* name : {"$(#galloon)", "$(#A-galloon)"}) {
        GuiString s;
        s.setWithNameToken(name);
        EXPECT_EQ(whole(s.text()), gui("\x05kweh\x05"));
    }
    db::DatabaseMenu::destroyInstance();
}

TEST_F(GuiStringTest, CopiesAdoptionSwapsAndConversion) {
    GuiString a, b;
    a.copyFrom("abc");
    EXPECT_EQ(whole(a.text()), gui("abc"));
    EXPECT_EQ(util::guiTextLength(a.text()), 5u);
    // 3 + 1 + 1 + 3 + 2 = 10 bytes: main string, NUL, tag 4, its text, two NULs.
    const std::string parts("one\0\x04two\0\0", 10);
    b.copyText(parts.c_str());
    EXPECT_EQ(whole(b.text()), parts);
    EXPECT_STREQ(util::findTaggedPart(b.text(), 4), "two");
    EXPECT_EQ(util::findTaggedPart(b.text(), 3), nullptr);
    a.swap(b);
    EXPECT_EQ(whole(a.text()), parts);
    // The string takes ownership of the buffer, so it comes from the GUI allocator. The 4 bytes
    // copied are "hi", the written NUL and the literal's own.
    char* buffer = static_cast<char*>(GuiMemoryAllocator::allocate(4));
    std::memcpy(buffer, "hi\0", 4);
    b.adopt(buffer);
    EXPECT_EQ(b.text(), buffer);
    EXPECT_EQ(b.flags(), GuiString::kOwned);
    // Japanese: a UTF-8 literal becomes the game's two-byte code; unconverted it stays.
    main::testing::resetRegionSettings();
    main::setLanguage(0);
    main::markRegionSettingsReady();
    a.set("\xE3\x81\x82" "a", true);
    EXPECT_EQ(whole(a.text()), gui("\x82\xA0" "a"));
    a.set("\xE3\x81\x82", false);
    EXPECT_EQ(whole(a.text()), gui("\xE3\x81\x82"));
}

TEST(GuiTextUtil, PartsCopiesAndCapitals) {
    char out[8];
    const std::string parts("abcdef\0\x04x\0\0", 11);
    // Two bytes are kept for the closing NULs, so 8 leave room for 6 characters and no part; a
    // size of 3 below leaves one.
    util::copyGuiText(out, parts.c_str(), sizeof out);  // too long: the main string cut
    EXPECT_EQ(std::string(out, 8), std::string("abcdef\0\0", 8));
    util::copyGuiText(out, "ab\0\0", 3);
    EXPECT_EQ(std::string(out, 3), std::string("a\0\0", 3));
    char word[] = "\x85\xA9le";  // trail 0xA9 is the capital 0xCA already
    // Trails here stand for Latin codes at two offsets: 0xC3 + 0x21 = 0xE4, but 0x5A + 0x40 =
    // 0x9A. y diaeresis crosses from one range to the other, so a single fixed subtraction would
    // not do.
    EXPECT_EQ(util::upperLatinTrail(0xC3), 0xA3);  // 0xE4 (a umlaut) to 0xC4
    EXPECT_EQ(util::upperLatinTrail(0x5A), 0x4A);  // s caron
    EXPECT_EQ(util::upperLatinTrail(0xDE), 0x5F);  // y diaeresis to 0x9F
    EXPECT_EQ(util::upperLatinTrail(0xD6), 0xD6);  // division sign
    EXPECT_EQ(util::upperLatinTrail(0x30), 0x30);
    util::capitalizeFirst(word);
    EXPECT_EQ(std::uint8_t(word[1]), 0xA9);
    char ascii[] = "galloon";
    util::capitalizeFirst(ascii);
    EXPECT_STREQ(ascii, "Galloon");
}

}  // namespace
}  // namespace vireo::gui::test
