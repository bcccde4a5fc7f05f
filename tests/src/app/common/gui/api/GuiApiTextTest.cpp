// The facade's text services over the GUI's text tables: ids resolved, templates expanded,
// the fall-back texts when an id is missing, and the in-place string services.
#include "../GuiScreenFixture.h"
#include "../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/main/RegionSettings.h>

#include "../../db/DbSheetFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// Calls the facade's text functions with small text tables that each test writes itself, and
// compares the exact string left in the caller's buffer. load() builds a table and registers it
// under one resource name, and the functions then look their ids up in it. The language is set
// before any text is asked for, because some texts change with it. Small buffers show where a text
// is cut, and calls before load() or after an unload show the built-in texts.
FixedName name(const char* text) { return FixedName::fromText(text); }

class GuiApiTextTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        setLanguage(1);
    }
    // Only the first setting after a reset stores.
    static void setLanguage(std::int32_t language) {
        main::testing::resetRegionSettings();
        main::setLanguage(language);
        main::markRegionSettingsReady();
    }
    void TearDown() override {
        // Runs also for tests that loaded no table or have already unloaded it, so unloading an
        // absent resource must do no harm.
        api::unloadTextResource(name("texts"));
        main::testing::resetRegionSettings();
        GuiScreenTest::TearDown();
    }
    void load(const std::vector<std::pair<std::string, std::string>>& entries) {
        // The table is kept in the fixture so that its bytes stay in place until TearDown has
        // unloaded the resource. An assertion that fails below leaves only this function, not the
        // test that called it.
        table = plainTable(entries);
        ASSERT_EQ(api::loadTextResource(name("texts"), table.data(), table.size()), 0);
    }
    std::vector<std::uint8_t> table;
};

TEST_F(GuiApiTextTest, TheDovinTextTakesItsSingularOnlyForOneInFrenchAndSpanish) {
    // The two bytes F7 40 mark where the amount goes. The table holds the plural word, so the
    // singular is made afterwards, by replacing the word in the finished text.
    load({{"$m_res_fl_gget", "Vous obtenez \xf7\x40 dovins !"}});
    struct Case {
        std::int32_t language, amount;
        const char* want;
    };
    const Case cases[] = {
        {5, 1, "Vous obtenez 1 dovin !"},
        {5, 2, "Vous obtenez 2 dovins !"},
        {1, 1, "Vous obtenez 1 dovins !"},  // another language keeps the table's word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + std::to_string(c.amount));
        setLanguage(c.language);
        char out[64];
        EXPECT_STREQ(api::formatDovinGetText(out, sizeof out, c.amount), c.want);
    }
    api::unloadTextResource(name("texts"));
    char out[64];
    // Without a table the built-in English sentence is used. It has one form for any amount, hence
    // "3 dovin".
    EXPECT_STREQ(api::formatDovinGetText(out, sizeof out, 3), "You obtain 3 dovin!");
}

// Item names come from the items' rows; the pair text takes both, each counted once, and an
// item without a row gives the empty name.
TEST_F(GuiApiTextTest, ItemNamesAndThePairTextComeFromTheItemRows) {
    db::testing::resetResidentDatasheets();
    ds::DatasheetManager::createInstance();
    // A name takes two steps: the item's row gives a text id, and the text table gives the words
    // for it. "it_none" has no row and fails at the first step, which leaves an empty name in the
    // sentence.
    db::test::addSheet("r_item", {{"it_sword", {{"sItemNameStringId", "$it_sword"}}},
                                  {"it_shield", {{"sItemNameStringId", "$it_shield"}}}});
    load({{"$m_res_fl_agetn", "You get \xf4\x40 and \xf4\x41!"}, {"$it_sword", "a sword"}, {"$it_shield", "a shield"}});
    struct Case {
        const char *first, *second, *pair;
    };
    const Case cases[] = {
        {"it_sword", "it_shield", "You get a sword and a shield!"},
        {"it_shield", "it_sword", "You get a shield and a sword!"},
        {"it_sword", "it_none", "You get a sword and !"},
    };
    for (const Case& c : cases) {
        char out[96];
        EXPECT_STREQ(api::formatItemPairGetText(out, sizeof out, name(c.first), name(c.second)), c.pair);
    }
    char shown[32];
    EXPECT_STREQ(api::getItemNameText(shown, name("it_shield"), sizeof shown), "a shield");
    EXPECT_STREQ(api::getItemNameText(shown, name("it_none"), sizeof shown), "");
    EXPECT_STREQ(api::getItemNameText(shown, FixedName{}, sizeof shown), "");
    char small[6];
    EXPECT_STREQ(api::getItemNameText(small, name("it_sword"), sizeof small), "a swo");  // bounded
    char tight[12];
    // Twelve bytes hold eleven characters and the end mark, so the text stops after "You get a s".
    // The size always includes the end mark.
    EXPECT_STREQ(api::formatItemPairGetText(tight, sizeof tight, name("it_sword"), name("it_shield")), "You get a s");
    ds::DatasheetManager::destroyInstance();
    db::testing::resetResidentDatasheets();
}

TEST_F(GuiApiTextTest, SaveTextsFallBackWhenTheirIdsAreMissing) {
    char out[32];
    // Slots count from 0 and are shown from 1: slot 0 is "Save Data 1" and slot 2 becomes "Slot
    // 3". This holds for the built-in text and for the table's.
    EXPECT_STREQ(api::getSaveSlotName(out, sizeof out, 0), "Save Data 1");
    EXPECT_STREQ(api::getSaveDataTitle(out, sizeof out), "Save Data");
    load({{"$save_subc", "Slot \xf7\x40"}, {"$save_suba", "Journal"}, {"$f_sns_50", "Posted!"}});
    EXPECT_STREQ(api::getSaveSlotName(out, sizeof out, 2), "Slot 3");
    EXPECT_STREQ(api::getSaveDataTitle(out, sizeof out), "Journal");
    char small[5];
    EXPECT_STREQ(api::getText(small, sizeof small, "$save_suba"), "Jour");  // bounded
    EXPECT_STREQ(api::getText(out, sizeof out, "$nothing"), "");
    // The caller owns the returned array and frees it with delete[]. A post without a text still
    // gives an empty string and not null, so it is freed the same way.
    char* post = api::newSnsPostText(4, 0);
    EXPECT_STREQ(post, "Posted!");
    delete[] post;
    post = api::newSnsPostText(99, 0);
    EXPECT_STREQ(post, "");
    delete[] post;
}

TEST_F(GuiApiTextTest, PlayTimeStopsAtNineHundredNinetyNineHours) {
    load({{"$ps3svstr0", "Time \xf4\x40"}});
    db::DatabasePartyManager::createInstance();
    char out[64];
    // 3725 s is 1 h, 2 min and 5 s. 1000 hours would need a fourth digit and is shown as the
    // highest time, 999:59:59, not with the hours alone cut.
    for (const auto& c : {std::pair<std::int32_t, const char*>{3725, "Time 001:02:05"},
                          {1000 * 3600, "Time 999:59:59"}}) {
        db::setPlayTimeSeconds(c.first);
        EXPECT_STREQ(api::formatPlayTimeText(out, sizeof out), c.second) << c.first;
    }
    db::setPlayTimeSeconds(0);
    db::DatabasePartyManager::destroyInstance();
}

TEST_F(GuiApiTextTest, LifeDurationCapsTheDaysAndCountsTheTotalFromTheCap) {
    std::int32_t d = -1, h = -1, m = -1, sec = -1, total = -1;
    api::getLifeDuration(&d, &h, &m, &sec, &total);  // no database: all 0
    EXPECT_EQ(d + h + m + sec + total, 0);
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    struct Case {
        std::int64_t ms;
        std::int32_t days, hours, minutes, seconds, total;
    };
    // The first row's 999 ms are dropped. In the second, 20 days become 12 while the hour stays,
    // and the total is built from the capped days: 12 * 86400 + 3600 = 1040400. A negative time
    // gives 0 in each field.
    const Case cases[] = {
        {((2LL * 24 + 3) * 3600 + 4 * 60 + 5) * 1000 + 999, 2, 3, 4, 5, 2 * 86400 + 3 * 3600 + 4 * 60 + 5},
        {(20LL * 24 + 1) * 3600 * 1000, 12, 1, 0, 0, 12 * 86400 + 3600},
        {-5000, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        party->setElapsedMs(c.ms);
        api::getLifeDuration(&d, &h, &m, &sec, &total);
        EXPECT_EQ(d, c.days);
        EXPECT_EQ(h, c.hours);
        EXPECT_EQ(m, c.minutes);
        EXPECT_EQ(sec, c.seconds);
        EXPECT_EQ(total, c.total);
    }
    // The time still stands at the last row's -5000 ms, which is why the total is 0.
    api::getLifeDuration(nullptr, nullptr, nullptr, nullptr, &total);  // any out may be left out
    EXPECT_EQ(total, 0);
    party->setElapsedMs(0);
    db::DatabasePartyManager::destroyInstance();
}

TEST_F(GuiApiTextTest, InPlaceStringServices) {
    // Both break codes, "@r" and a backslash with "n", are two characters long, and so is the line
    // break that replaces them. The text keeps its length and fits in place; "@x" is no break code
    // and stays.
    char breaks[] = "a@rb\\nc@x";
    char* end = api::convertLineBreaks(breaks);
    EXPECT_STREQ(breaks, "a\r\nb\r\nc@x");
    EXPECT_EQ(end, breaks + std::strlen(breaks));

    struct Case {
        const char* text;
        const char* pattern;
        const char* word;
        const char* want;
    };
    const Case cases[] = {
        {"one dovins two dovins", "dovins", "dovin", "one dovin two dovins"},
        {"nothing here", "dovins", "dovin", "nothing here"},
        {"abc", "abc", "", ""},
    };
    for (const Case& c : cases) {
        // The word is replaced in place, so each case works on a copy in a larger buffer. Only the
        // first match changes, and an empty word removes it.
        char text[64];
        std::strcpy(text, c.text);
        api::replaceFirst(text, c.pattern, c.word);
        EXPECT_STREQ(text, c.want) << c.text;
    }

    char latin[16] = "caf\x85\xc8";  // e acute in the game's encoding
    EXPECT_STREQ(api::convertTextToUtf8(latin, sizeof latin), "caf\xc3\xa9");
    // The limit counts bytes and not characters. Size 5 leaves four bytes, so the two-byte letter
    // is cut in the middle.
    char cut[] = "caf\x85\xc8";
    EXPECT_STREQ(api::convertTextToUtf8(cut, 5), "caf\xc3");  // cut to size - 1 bytes
}

}  // namespace
}  // namespace vireo::gui::test
