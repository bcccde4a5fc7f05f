// The facade's battle values over the real database: status limits from a writer-made
// battle constants sheet, GP spending with its counter and trophy request, the ability effect
// values with and without the party bonus; and the lifecycle family's lookups and words.
#include "../GuiScreenFixture.h"
#include "../GuiWindowResources.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/resident/DatabaseAreaTable.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tips/GuiTitleDisplay.h>
#include <app/common/gui/product/title/GuiTitleMenu.h>
#include <app/common/gui/product/tarka/common/GalloonRenameMenu.h>
#include <app/common/gui/product/tarka/common/TrainHalcyraTalkMenu.h>
#include <app/common/gui/product/tarka/field/CodeInputMenu.h>
#include <app/common/gui/product/tarka/field/DirectionBoardMenu.h>
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>
#include <app/common/gui/product/tarka/field/MemberChangeMenu.h>
#include <app/common/gui/product/tarka/field/BulletinBoardMenu.h>
#include <app/common/gui/product/tarka/field/DovinPlate.h>
#include <app/common/gui/product/tarka/field/InnMenu.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneTaskIdServer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::gui::test {
namespace {

using db::test::Row;

// Checks what the facade computes from the databases and how its calls open, find, close and read
// screens. The value tests write small sheets, set database words and compare results, with plain
// globals standing in for the battle, the trophy sink and the field status. They are globals
// because the callbacks are function pointers without captures. Each fixture installs such
// callbacks in SetUp and takes them out in TearDown before the objects behind them go. The screen
// tests then go from an id to the concrete screen class and read its words directly.
std::vector<std::int32_t> gTrophies;
void recordTrophy(std::int32_t index) { gTrophies.push_back(index); }

// The battle as the value functions see it.
struct FakeBattle {
    // Running and existing are separate switches. Running decides whose parameter 1 is the
    // reference value, and existing decides whether the bonus counts.
    bool running = false;
    std::int32_t parameter1 = 0;
    bool exists = false;
    std::int32_t bonus = 0;
};
FakeBattle gBattle;
std::int32_t battleState = 0;
// The entries are matched by position. Each lambda reads the globals when it is called, so a test
// may change them after the source is installed. The bonus is written in either case, and the
// returned bool tells whether it is to be used.
const api::BattleValueSource kBattleSource = {
    [] { return gBattle.running; },
    [] { return gBattle.parameter1; },
    [](std::int32_t* bonus) {
        *bonus = gBattle.bonus;
        return gBattle.exists;
    },
    [] { return battleState; },
    nullptr,
};

class Ids : public scene::SceneTaskIdServer {
public:
    std::uint32_t issueId() override {
        live_.insert(next_);
        // The counter only goes up, so a released id is never given out again. An id kept too long
        // reads as unknown instead of naming another task.
        return next_++;
    }
    void releaseId(std::uint32_t id) override { live_.erase(id); }
    bool isKnownId(std::uint32_t id) const override { return live_.count(id) != 0; }

private:
    std::uint32_t next_ = 0x30000001;
    std::set<std::uint32_t> live_;
};

class GuiApiValuesTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The tests write their own GP unit into this cache, which is shared by the whole process.
        // The copy taken here is put back in TearDown.
        saved_ = db::battleConstantsCache();
        db::DatabasePartyManager::createInstance();
        db::DatabaseMenu::createInstance();
        db::DatabaseConfig::createInstance();
        db::setTrophyProgressSink(&recordTrophy);
        gTrophies.clear();
        gBattle = {};
        api::setBattleValueSource(&kBattleSource);
    }
    void TearDown() override {
        // The callbacks come out before the databases go, and the databases go in the reverse of
        // the order in which they were made. Deleting the scene is harmless when none was made,
        // since the pointer is then null.
        api::setBattleValueSource(nullptr);
        delete scene_;
        scene::setSceneTaskIdServerFactory(nullptr);
        db::setTrophyProgressSink(nullptr);
        db::DatabaseConfig::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        db::battleConstantsCache() = saved_;
        DbSheetTest::TearDown();
    }
    void sceneFlag5(bool on) {
        // The scene is made on the first call and kept, so later calls in the same test only
        // change the flag. A test that never calls this runs without a scene.
        if (scene_ == nullptr) {
            scene::setSceneTaskIdServerFactory([]() -> scene::SceneTaskIdServer* { return new Ids; });
            scene_ = new scene::Scene;
        }
        scene_->setFlag(5, on ? 1 : 0);
    }
    db::BattleConstantsCache saved_{};
    scene::Scene* scene_ = nullptr;
};

// Compares exactly, with no tolerance. That suits the values used here, which are copied or come
// from small whole numbers.
void expectVector(const GuiProduct::Vector& v, float x, float y, float z, float w) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

// One constant is one row: the row's name is the key and the column "ffVal" holds its value.
Row constant(const char* name, const char* value) { return {name, {{"ffVal", value}}}; }

TEST_F(GuiApiValuesTest, StatusLimitsReadTheirKeysOrTheirDefaults) {
    // Types 1 to 3 have a second, extended limit, while types 0 and 4 keep theirs: type 1 goes
    // from 15000 to 99999 and type 0 stays at 200. With the sheet, type 1 reads 12345 or 77777 and
    // type 4 reads 150 even when extended. A type outside 0 to 4 gives -1.
    struct Case {
        std::int32_t type;
        bool extended, sheet;
        std::int32_t expected;
    } cases[] = {
        {0, false, false, 200},   {1, false, false, 15000}, {2, false, false, 1500}, {3, false, false, 1500},
        {4, false, false, 200},   {1, true, false, 99999},  {2, true, false, 9999},  {3, true, false, 9999},
        {0, true, false, 200},    {1, false, true, 12345},  {1, true, true, 77777},  {2, true, true, 8888},
        {4, true, true, 150},     {5, false, true, -1},     {-1, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.extended ? " extended" : "") + (c.sheet ? " sheet" : ""));
        // Each case starts with new, empty sheets. Otherwise a row without a sheet would still
        // read the constants of the row before it.
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        if (c.sheet)
            db::test::addSheet("r_bt_const", {constant("iHpMax", "12345"), constant("iHpMaxEx", "77777"),
                                              constant("iAtkPhyMaxEx", "8888"), constant("iQvtSpeedMax", "150")});
        // Configuration flag 22 is the switch for the extended limits. It is set in each round, so
        // no case depends on the one before.
        db::setConfigFlag(22, c.extended ? 1 : 0);
        EXPECT_EQ(api::isExtendedLimitOn(), c.extended);
        EXPECT_EQ(api::getStatusLimit(c.type), c.expected);
    }
    // Without a sheet the limits are the database's parameter defaults, from one place.
    db::setConfigFlag(22, 0);
    const db::BattleConstants constants;
    EXPECT_EQ(api::getStatusLimit(1), constants.getHpMaxParam());
    EXPECT_EQ(api::getStatusLimit(2), constants.getAtkPhyMaxParam());
    EXPECT_EQ(api::getStatusLimit(3), constants.getAtkMagMaxParam());
    db::setConfigFlag(22, 1);
    EXPECT_EQ(api::getStatusLimit(1), constants.getHpMaxEx());
    EXPECT_EQ(api::getStatusLimit(3), constants.getAtkMagMaxEx());
    db::setConfigFlag(22, 0);
}

TEST_F(GuiApiValuesTest, ExtendedLimitsAreOffWithoutTheConfiguration) {
    db::setConfigFlag(22, 1);
    // The flag was on when the configuration went, yet the answer is off and the limit is 15000,
    // not 99999. The instance is made again at the end so that TearDown finds the one it destroys.
    db::DatabaseConfig::destroyInstance();
    EXPECT_FALSE(api::isExtendedLimitOn());
    EXPECT_EQ(api::getStatusLimit(1), 15000);
    db::DatabaseConfig::createInstance();
}

TEST_F(GuiApiValuesTest, SpendingGpLowersItAndAsksForTheTrophyFromFiftyOn) {
    db::battleConstantsCache().gpUnit = 100;
    // Only a negative delta is a spend, so the first two rows ask for nothing even with the
    // counter at 60. In the fifth row 50 GP are less than one unit of 100, yet the trophy is asked
    // for: the counter decides, not the amount. 300 less 2000 stops at 0.
    struct Case {
        const char* what;
        std::int32_t counterBefore, gpBefore, delta;
        std::int32_t gpAfter;
        bool trophy;
    } cases[] = {
        {"a gain changes nothing", 60, 500, 100, 500, false},
        {"zero changes nothing", 60, 500, 0, 500, false},
        {"a spend lowers GP", 0, 1000, -250, 750, false},
        {"not below zero", 0, 300, -2000, 0, false},
        {"below one unit, counter at 50", 50, 500, -50, 450, true},
        {"counter at 49", 49, 500, -50, 450, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter has no reset here, so the whole menu database is made anew for each case and
        // the counter is raised one by one to its starting value.
        db::DatabaseMenu::destroyInstance();
        db::DatabaseMenu::createInstance();
        for (std::int32_t i = 0; i < c.counterBefore; ++i) db::incrementUseCounter(4);
        db::setMaxGp(1000);
        db::setGp(c.gpBefore);
        gTrophies.clear();
        api::spendGp(c.delta, 0);
        EXPECT_EQ(db::getGp(), c.gpAfter);
        // Menu bit 22 reads locked while the menu bits are not kept: nothing is counted.
        EXPECT_EQ(db::getUseCounter(4), c.counterBefore);
        // The whole list is compared, so a second request for the trophy would show as well as a
        // missing one.
        EXPECT_EQ(gTrophies, c.trophy ? std::vector<std::int32_t>{40} : std::vector<std::int32_t>{});
    }
}

TEST_F(GuiApiValuesTest, GpUnitsDivideByTheCostScale) {
    db::setMaxGp(1000);
    db::setGp(950);
    db::battleConstantsCache().gpUnit = 100;
    // 950 divided by 100 is 9.5, and only whole units count.
    EXPECT_EQ(api::getGpUnits(), 9);
    db::battleConstantsCache().gpUnit = 0;
    EXPECT_EQ(api::getGpUnits(), 0);  // no division by a scale that is not positive
}

TEST_F(GuiApiValuesTest, AbilityEffectValuesFollowKindAndSubKind) {
    gBattle = {true, 200, true, 20};
    // Sub-kinds 1 and 9 take thousandths of the reference: 1500 * 200 / 1000 = 300. Sub-kind 7 is
    // the value itself, read as a signed 20-bit number: 0xFFFFB - 0x100000 = -5, and in 0x12300007
    // only the low 7 counts. The bonus of 20 gives 359, one below the exact 360, so a rewrite in
    // whole numbers would show here.
    struct Case {
        const char* what;
        api::AbilityEffect ability;
        bool withBonus, flag5;
        std::int32_t expected;
        bool report;
    } cases[] = {
        {"rate of the reference", {6, 1, 1500}, false, false, 300, false},
        {"sub-kind 9 on kind 7", {7, 9, 500}, false, false, 100, false},
        {"the value itself", {6, 7, 42}, false, false, 42, false},
        {"a negative 20-bit value", {6, 7, 0xFFFFBu}, false, false, -5, false},
        {"bits above the value are ignored", {6, 7, 0x12300007u}, false, false, 7, false},
        {"bonus without scene flag 5", {6, 1, 1500}, true, false, 300, false},
        {"flag 5 without the bonus flag", {6, 1, 1500}, false, true, 300, false},
        {"bonus of 20 with flag 5", {6, 1, 1500}, true, true, 359, false},
        {"kind 5", {5, 1, 1500}, true, true, 0, false},
        {"unsupported sub-kind", {6, 3, 1500}, false, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sceneFlag5(c.flag5);
        // Reports are captured anew for each case, so a message from an earlier call cannot be
        // taken for this one's.
        captureReports();
        EXPECT_EQ(api::getAbilityEffectValue(c.ability, c.withBonus), c.expected);
        const std::string out = reports();
        // Kind 5 gives 0 without a word, while the unsupported sub-kind gives 0 and a report. The
        // value alone does not tell the two apart.
        EXPECT_EQ(out.find("未対応です。報告してもらえればすぐ対応します。<3>") != std::string::npos, c.report) << out;
    }
    // Without a battle there is no bonus.
    gBattle.exists = false;
    EXPECT_EQ(api::getAbilityEffectValue({6, 1, 1500}, true), 300);
}

TEST_F(GuiApiValuesTest, TheReferenceIsTheBattlePlayersOrTheLeadersParameterOne) {
    gBattle = {true, 321, true, 0};
    EXPECT_EQ(api::getAbilityReferenceValue(), 321);
    // The battle still exists but no longer runs, and the value comes from the party leader.
    // Running alone decides the source, and having no battle source at all leads to the same
    // place.
    gBattle.running = false;
    // No party: the leader is -1 and its parameter reads 0.
    EXPECT_EQ(api::getAbilityReferenceValue(), db::getMemberParam(db::getPartyLeader(), 1));
    api::setBattleValueSource(nullptr);
    EXPECT_EQ(api::getAbilityReferenceValue(), db::getMemberParam(db::getPartyLeader(), 1));
}

TEST_F(GuiApiValuesTest, TenthsAndSecondsTakeTheirKindsOnly) {
    // Seconds are tenths with the fraction cut towards zero: 125 gives 12, and 0xFFFF1, which is
    // -15 in 20 bits, gives -1. A wrong kind gives a silent 0, while kind 8 with an unknown
    // sub-kind also reports.
    struct Case {
        api::AbilityEffect ability;
        std::int32_t value10, seconds;
        bool report;
    } cases[] = {
        {{10, 0, 77}, 77, 0, false},  {{8, 7, 125}, 0, 12, false}, {{8, 15, 0xFFFF1u}, 0, -1, false},
        {{8, 3, 125}, 0, 0, true},    {{6, 7, 125}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ability.kind) + "/" + std::to_string(c.ability.subKind));
        EXPECT_EQ(api::getAbilityEffectValue10(c.ability), c.value10);
        // The capture starts after the tenths were read, so the report checked below can only come
        // from the seconds.
        captureReports();
        EXPECT_EQ(api::getAbilityEffectSeconds(c.ability), c.seconds);
        const std::string out = reports();
        EXPECT_EQ(out.find("報告してもらえればすぐ対応します。<3>") != std::string::npos, c.report) << out;
    }
}

// History rows h000.. in name order; only the names are read.
void addHistoryRows(int count) {
    // The version is taken from the schema the program holds, so the sheet written here stays
    // valid when the table's version changes.
    std::string text = std::string("sheet r_annalis\nversion ") +
                       std::to_string(ds::findResidentSchema("r_annalis")->version) + "\nfield u32Word\n";
    char row[16];
    for (int i = 0; i < count; ++i) {
        // Three digits keep the name order equal to the row order, and the row's index is what
        // picks the history word. From 1000 rows on the order would break, as "h1000" sorts before
        // "h101".
        std::snprintf(row, sizeof row, "h%03d", i);
        text += std::string("row ") + row + " 0\n";
    }
    db::test::addSheetText(text, "r_annalis", "r_annalis");
}

TEST_F(GuiApiValuesTest, ResidentRecordFlagsReachTheFollowingWordsUpToTheFifth) {
    addHistoryRows(7);
    db::DatabasePartyManager* m = db::DatabasePartyManager::instance();
    m->setHistoryBit(0, 3, true);
    m->setHistoryBit(2, 31, true);
    m->setHistoryBit(4, 0, true);
    // The row gives the first word, and each 32 bits move one word on. Row 1 with bit 63 is word
    // 2, bit 31, which is set; row 3 with bit 32 is word 4, bit 0, also set. Row 4 with bit 32
    // would be word 5, past the last one, and reads false, as do a negative bit and an unknown
    // row.
    struct Case {
        const char* row;
        std::int32_t bit;
        bool expected;
    } cases[] = {
        {"h000", 3, true},  {"h000", 4, false}, {"h001", 63, true}, {"h001", 62, false}, {"h000", 95, true},  {"h002", 31, true},
        {"h004", 0, true},  {"h003", 32, true}, {"h004", 32, false}, {"h001", 128, false}, {"h000", -1, false},
        {"h005", 0, false}, {"h006", 0, false}, {"nosuch", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.bit));
        EXPECT_EQ(api::testResidentRecordFlag(FixedName::fromText(c.row), c.bit), c.expected);
    }
}

TEST_F(GuiApiValuesTest, TheLockedMapTextStandsInUntilItsStoryRecordSetsItsFirstBit) {
    std::string text = std::string("sheet r_annalis\nversion ") +
                       std::to_string(ds::findResidentSchema("r_annalis")->version) +
                       "\nfield u32Word\nrow h_ac_AD0400_a 0\n";
    // The sheet has a single row, so its index is 0 and its flags are in history word 0. That is
    // the word the two setHistoryBit calls below write.
    db::test::addSheetText(text, "r_annalis", "r_annalis");
    EXPECT_STREQ(util::resolveLockedMapText("$fl_map_cs_mn"), "$amhc_lock_c");
    // A text that is not tied to a story record passes through unchanged, and so does null. The
    // caller can hand over any id without a test of its own.
    EXPECT_STREQ(util::resolveLockedMapText("$fl_map_other"), "$fl_map_other");
    EXPECT_EQ(util::resolveLockedMapText(nullptr), nullptr);
    db::DatabasePartyManager::instance()->setHistoryBit(0, 1, true);  // another bit: still locked
    EXPECT_STREQ(util::resolveLockedMapText("$fl_map_cs_mn"), "$amhc_lock_c");
    db::DatabasePartyManager::instance()->setHistoryBit(0, 0, true);
    EXPECT_STREQ(util::resolveLockedMapText("$fl_map_cs_mn"), "$fl_map_cs_mn");
}

TEST(GuiApiLifecycleTest, OptionIdsBeginWithOptAndDoNotEndInRe) {
    // "opt_genre" and "opt_re" have the right beginning and fail by their last two letters. "opt_"
    // alone is enough to count, and "op" is shorter than the beginning itself.
    struct Case {
        const char* name;
        bool expected;
    } cases[] = {
        {"opt_bgm", true},  {"opt_genre", false}, {"xopt_bgm", false}, {"opt_", true},
        {"opt_re", false},  {"op", false},        {"opt_0123456789ab", true},
    };
    for (const Case& c : cases) EXPECT_EQ(api::isOptionId(FixedName::fromText(c.name)), c.expected) << c.name;
}

TEST(GuiApiLifecycleTest, WithoutAManagerTheLifecycleAnswersItsDefaults) {
    ASSERT_EQ(api::getGuiManager(), nullptr);
    EXPECT_FALSE(api::isGuiResourceLoadBusy());
    EXPECT_EQ(api::setDebugText("x"), 0);
    EXPECT_EQ(api::setDebugSubText("y"), 0);
    api::setDebugSubTextVisible(false);
    expectVector(api::getTargetInfoRect(), 0.0f, 0.0f, 0.0f, 1.0f);
    for (const char* n : {"", "#cinema", "gr103"}) EXPECT_EQ(api::findCinemaProduct(FixedName::fromText(n)), -1);
    // Without a manager the cinema reads as ready for any value, and the resource load above reads
    // as not busy. A caller that waits for either goes on at once.
    for (std::int32_t v : {-1, 0, 1, 99}) EXPECT_EQ(api::isCinemaGuiReady(v), 1);
    EXPECT_EQ(api::applyConfigToGui(), 0);
    EXPECT_FALSE(api::isTipsAvailable(FixedName::fromText("tips_001")));
    // Nothing can be checked after these two calls. The test shows that they return when there is
    // no manager to tell.
    api::onBattleEventStart();
    api::onBattleEventEnd();
}

// A quest's rewards: "r_quest" names a first-clear and a repeat chain of "r_treasurebox" rows
// (item, next row, count; no item: money) and seven growths for each.
void addQuestRewards() {
    // Two items in different categories, each with its own icon number. The reward text test finds
    // the herb again by its icon 7.
    db::test::addSheet("r_item", {{"a_herb", {{"u8ItemCategory", "0"}, {"sItemNameStringId", "$it_herb"}, {"u8MenuIcon", "7"}}},
                                  {"b_ore", {{"u8ItemCategory", "3"}, {"sItemNameStringId", "$it_ore"}, {"u8MenuIcon", "9"}}}});
    // The first chain has three links: two herbs, then 300 in money because the item is empty,
    // then an item that has no row. The last link shows that an unknown item neither gives
    // anything nor breaks the chain.
    std::string chests = std::string("sheet r_treasurebox\nversion ") +
                         std::to_string(ds::findResidentSchema("r_treasurebox")->version) +
                         "\nfield sItemId\nfield sNextId\nfield iCount\n"
                         "row c_first \"a_herb\" \"c_money\" 2\n"
                         "row c_money \"\" \"c_gone\" 300\n"
                         "row c_gone \"x_none\" \"\" 1\n"
                         "row c_again \"b_ore\" \"\" 5\n";
    db::test::addSheetText(chests, "r_treasurebox", "r_treasurebox");
    std::string quests = std::string("sheet r_quest\nversion ") + std::to_string(ds::findResidentSchema("r_quest")->version) +
                         "\nfield iId\nfield iGp\nfield sFirst\n";
    // The number in a column's name is its word in the record, so the first growths are words 3 to
    // 9 and the repeat growths 11 to 17. The values in the quest rows below follow the order in
    // which the fields are declared here.
    for (int w = 3; w <= 9; ++w) quests += "field iFirst" + std::to_string(w) + "\n";
    quests += "field sRepeat\n";
    for (int w = 11; w <= 17; ++w) quests += "field iRepeat" + std::to_string(w) + "\n";
    // GP 40; first: GP maximum 500, bag 2; repeat: GP maximum 100, no bag.
    quests += "row q_forest 1 40 \"c_first\" 500 10 0 0 0 0 2 \"c_again\" 100 0 0 0 0 0 0\n";
    quests += "row q_plain 2 0 \"c_again\" 0 0 0 0 0 0 0 \"c_again\" 0 0 0 0 0 0 0\n";
    db::test::addSheetText(quests, "r_quest", "r_quest");
}

TEST_F(GuiApiValuesTest, AQuestsRewardGivesItsChainGrowthsAndGpAndRepeatsOnlyUntilListed) {
    addQuestRewards();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const FixedName forest = FixedName::fromText("q_forest"), herb = FixedName::fromText("a_herb"),
                    ore = FixedName::fromText("b_ore");
    db::setMaxGp(1000);
    // The bag size and the money are read before the reward, so the checks compare growth and do
    // not depend on what a new party starts with.
    const std::int32_t bag = db::getItemBagSize(0), dovin = db::getDovin();
    api::grantQuestItems(forest, true);
    EXPECT_EQ(db::getItemHeldCount(&herb), 2);
    EXPECT_EQ(db::getDovin(), dovin + 300);  // the link without an item; the unknown item adds nothing
    EXPECT_EQ(db::getGp(), 40);
    // 1000 + 500 = 1500. The GP itself rises by the quest's 40 and is not filled up to the new
    // maximum.
    EXPECT_EQ(db::getMaxGp(), 1500);
    // The bag grows by 2 but not beyond its saved size, so the expected value is the smaller of
    // the two.
    EXPECT_EQ(db::getItemBagSize(0), std::min(bag + 2, party->itemBags().bag(0)->getSavedSize()));
    EXPECT_EQ(db::findMarkedName(&forest), -1);  // a first clear is never listed

    // A repeat clear that raises the maximum enters the list; the next one gives the chain only.
    api::grantQuestItems(forest, false);
    EXPECT_EQ(db::getItemHeldCount(&ore), 5);
    EXPECT_EQ(db::getGp(), 80);
    EXPECT_EQ(db::getMaxGp(), 1600);
    EXPECT_GE(db::findMarkedName(&forest), 0);
    api::grantQuestItems(forest, false);
    EXPECT_EQ(db::getItemHeldCount(&ore), 10);
    EXPECT_EQ(db::getGp(), 80);
    EXPECT_EQ(db::getMaxGp(), 1600);
    // GP alone never lists a quest; an unknown quest gives nothing.
    const FixedName plain = FixedName::fromText("q_plain");
    api::grantQuestItems(plain, false);
    EXPECT_EQ(db::findMarkedName(&plain), -1);
    api::grantQuestItems(FixedName::fromText("q_none"), true);
    // Three repeat rewards of 5 ores make 15: two from the forest and one from the plain quest.
    // The unknown quest adds none.
    EXPECT_EQ(db::getItemHeldCount(&ore), 15);
}

TEST_F(GuiApiValuesTest, AQuestsRewardTextListsItsFirstChain) {
    // The texts are put together in the current language.
    struct EnglishRun {
        // The language is set in the constructor and reset in the destructor, so it is reset even
        // when a failed assertion leaves the test early. This fixture sets no language by itself.
        EnglishRun() {
            main::testing::resetRegionSettings();
            main::setLanguage(1);
            main::markRegionSettingsReady();
        }
        ~EnglishRun() { main::testing::resetRegionSettings(); }
    } english;
    addQuestRewards();
    // The buffer starts with a word in it to show that an unknown quest empties it. An unknown
    // chain, asked for directly at the end of this test, leaves its buffer as it was.
    char out[256] = "kept";
    EXPECT_STREQ(api::formatQuestRewardText(out, sizeof out, FixedName::fromText("q_none"), false, false, true), "");
    api::formatQuestRewardText(out, sizeof out, FixedName::fromText("q_forest"), false, false, true);
    const std::string text = out;
    char herbIcon[16] = {};
    // The glyph is made from the icon number in the herb's row, so the search does not depend on
    // how a glyph is written.
    util::makeIconGlyph(herbIcon, 7);
    // The herb with its icon and count, then the money; the item without a record adds nothing.
    ASSERT_NE(text.find(herbIcon), std::string::npos) << text;
    // Each link that shows something ends with one "@r": one for the herbs and one for the money.
    EXPECT_EQ(db::test::count(text, "@r"), 2u) << text;
    EXPECT_EQ(text.rfind("@r"), text.size() - 2) << text;  // the last link shows nothing
    // A chain's text is cut at whole links.
    char small[8] = {};
    util::formatRewardText(small, sizeof small, FixedName::fromText("c_again"), false, false, true);
    // A length below the buffer size proves that the text is ended inside the buffer, however much
    // of the chain found room.
    EXPECT_LT(std::strlen(small), sizeof small);
    char none[8] = "same";
    EXPECT_STREQ(util::formatRewardText(none, sizeof none, FixedName::fromText("c_nothing"), true, true, true), "same");
}

class GuiApiLifecycleScreenTest : public GuiScreenTest {};

TEST_F(GuiApiLifecycleScreenTest, DebugTextsReachTheOverlayOnceItExists) {
    // The overlay comes with the resident screens; this fixture has none.
    ASSERT_EQ(GuiDebugProduct::instance(), nullptr);
    // A call without the overlay answers 0, like a successful one, and its text is dropped. It is
    // not kept for an overlay made later, which starts with empty lines.
    EXPECT_EQ(api::setDebugText("before"), 0);
    api::setDebugSubTextVisible(true);
    auto* overlay = new GuiDebugProduct();
    manager->addProduct(overlay);
    EXPECT_EQ(overlay->getName(), FixedName::fromText("#DebugProduct"));
    EXPECT_EQ(overlay->getDrawLayer(), 1u);
    EXPECT_FALSE(overlay->flags() & GuiProduct::kFlagFocusable);
    EXPECT_TRUE(overlay->flags() & GuiProduct::kFlagPersistent);
    EXPECT_TRUE(overlay->flags() & GuiProduct::kFlagKeepsRunning);
    GuiTextLabel* line1 = overlay->lineLabel(1);
    GuiTextLabel* line2 = overlay->lineLabel(2);
    ASSERT_NE(line1, nullptr);
    ASSERT_NE(line2, nullptr);
    EXPECT_STREQ(overlay->lineText(1), "") << "calls before the overlay do nothing";
    struct Place {
        GuiTextLabel* label;
        float y;
    };
    // x 104 and a box 1080 wide end at 1184. The lines are 20 apart and 18 high, so they do not
    // touch.
    for (const Place& p : {Place{line1, 642.0f}, Place{line2, 662.0f}}) {
        EXPECT_FLOAT_EQ(p.label->position.x, 104.0f);
        EXPECT_FLOAT_EQ(p.label->position.y, p.y);
        // Right-aligned in a box ending at x 1184: long texts extend to the left.
        EXPECT_FLOAT_EQ(p.label->position.x + float(p.label->boxWidth), 1184.0f);
        EXPECT_EQ(p.label->boxHeight, 18);
        EXPECT_EQ(p.label->alignmentKind, 4u);
        EXPECT_TRUE(p.label->flags & kObjectHidden);
    }

    EXPECT_EQ(api::setDebugText("main"), 0);
    EXPECT_EQ(api::setDebugSubText("first"), 0);
    // Both texts are set while the line is hidden. Only the last one is kept, and it appears when
    // the line is shown.
    EXPECT_EQ(api::setDebugSubText("sub"), 0);
    EXPECT_STREQ(line1->textId, "main");
    EXPECT_TRUE(line1->flags & kObjectHidden) << "line 1 is never shown";
    EXPECT_TRUE(line2->flags & kObjectHidden) << "a text set and not shown draws nothing";
    api::setDebugSubTextVisible(true);
    EXPECT_FALSE(line2->flags & kObjectHidden);
    EXPECT_STREQ(line2->textId, "sub") << "shown afterwards: the last text";
    // Text and visibility are separate. An empty text does not hide the line; that takes the call
    // below.
    api::setDebugSubText("");
    EXPECT_FALSE(line2->flags & kObjectHidden) << "an empty text leaves the line shown";
    api::setDebugSubTextVisible(false);
    EXPECT_TRUE(line2->flags & kObjectHidden);
    const std::string longText(400, 'a');
    api::setDebugText(longText.c_str());
    // A text of 400 characters is cut to one less than the line's size, which leaves room for the
    // end mark.
    EXPECT_EQ(std::string(overlay->lineText(1)), longText.substr(0, GuiDebugProduct::kTextSize - 1));
}

TEST_F(GuiApiLifecycleScreenTest, TheTargetRectComesFromTheTargetWindowsRoot) {
    TestScreen* target = make("#TargetInfo");
    target->getRoot()->position = {100.0f, 200.0f, 3.0f, 1.0f};
    // x is moved by -23 and y by -36 from the root, and z is kept. w is 2 here, where the answer
    // without a manager has 1. The window is found by its name while it is still pending, as no
    // frame has run.
    expectVector(api::getTargetInfoRect(), 77.0f, 164.0f, 3.0f, 2.0f);
    EXPECT_FALSE(api::isGuiResourceLoadBusy());
}


// Records what is played as text, with "2:" in front for the second set, so a test can compare
// whole lists. The battle questions get answers that hold nothing up.
class SoundLog : public GuiSoundPort {
public:
    void play(bool secondSet, const FixedName& name) override {
        played.push_back(std::string(secondSet ? "2:" : "") + name.c_str());
    }
    void stop(bool, const FixedName&, float) override {}
    bool isHeld() override { return false; }
    bool battleAcceptsCommands() override { return false; }
    std::int32_t battleStep() override { return -1; }
    std::vector<std::string> played;
};

class GuiApiTitleTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        setGuiSoundPort(&sounds);
        gBattle = {};
        api::setBattleValueSource(&kBattleSource);
        // What SetUp itself wrote is thrown away, so the first reports() call of a test sees only
        // that test's own lines.
        capture_.Clear();
    }
    void TearDown() override {
        // The sound port points to a member of this fixture and must be taken out before that
        // member is gone. The base TearDown runs last, without the port.
        api::setBattleValueSource(nullptr);
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
    }
    std::string reports() {
        std::string text = capture_.Text();
        // Reading empties the capture, so each call returns what was written since the last one. A
        // test that needs the text for two checks must keep the returned string.
        capture_.Clear();
        return text;
    }
    SoundLog sounds;
    plat::os::testing::DebugOutputCapture capture_;
};

TEST_F(GuiApiTitleTest, TheTitleMenuAnswersItsStateAndItsDecision) {
    const std::int32_t id = api::openTitleMenu();
    ASSERT_GE(id, 0);
    EXPECT_EQ(api::getProductIdByName(FixedName::fromText("#titlemenu")), id);
    EXPECT_TRUE(api::isProductOpening(id));
    // The accessor number stands for the type, and that is what makes the static cast valid. A
    // screen without this accessor gives null, which the next line catches.
    auto* menu = static_cast<GuiTitleMenu*>(api::findProduct(id)->getAccessor(kAccessTitleMenu));
    ASSERT_NE(menu, nullptr);
    frame();  // live, with the focus
    EXPECT_EQ(api::getTitleMenuState(id), 0);
    menu->deactivate();
    // State 1 means that the menu has lost the focus and 0 that it has it. Other screens also
    // answer 0, so the value says nothing about a wrong id.
    EXPECT_EQ(api::getTitleMenuState(id), 1);
    menu->activate();
    EXPECT_EQ(api::getTitleMenuState(id), 0);
    EXPECT_TRUE(api::isChoicePending(id));
    // Without the title parts: New game, decide, the question, its first choice.
    menu->decide();
    menu->decide();
    menu->isBusy();
    frame();
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProductByName("#TitleConfirm", false));
    ASSERT_NE(window, nullptr);
    // The question is on the screen but not answered, so the choice still counts as pending. It
    // ends when the window's own decision has come back to the menu, one frame later.
    EXPECT_TRUE(api::isChoicePending(id));
    window->setCursorIndex(0);
    window->decide();
    frame();
    EXPECT_FALSE(api::isChoicePending(id));
    EXPECT_EQ(api::getChoiceResult(id), 0);
    api::setTitleStorageStatus(7);
    EXPECT_EQ(menu->storageStatus(), 7);
    // Other screens answer the defaults.
    TestScreen* other = make("#other");
    EXPECT_EQ(api::getTitleMenuState(other->getId()), 0);
    // For a screen that is no title menu the choice stays pending and the result is -1. A caller
    // that polls with a wrong id would never see an end.
    EXPECT_TRUE(api::isChoicePending(other->getId()));
    EXPECT_EQ(api::getChoiceResult(other->getId()), -1);
}

TEST_F(GuiApiTitleTest, NoControllerPictureWithoutItsResource) {
    // This GUI has no "gr_controller": nothing is made or told (the picture's own tests have it).
    EXPECT_EQ(api::setPadPictureButton(3), 0);
    EXPECT_EQ(api::openPadPicture(), -1);
    frame();
    // The live screens are asked for the picture's accessor one by one, so a picture under another
    // name or id would be noticed too.
    for (GuiProduct* p : live()) EXPECT_EQ(p->getAccessor(kAccessPadPicture), nullptr);
    EXPECT_EQ(manager->getControllerPictureId(), -1);
    EXPECT_EQ(api::closePadPicture(), 0);
}

TEST_F(GuiApiTitleTest, TitleScreensOpenCloseAndGoWithTheirResources) {
    const std::int32_t logo = api::openTitleLogo(2);
    ASSERT_GE(logo, 0);
    EXPECT_EQ(manager->findProduct(logo, true)->stateByte(), GuiProduct::kOpening);
    const std::int32_t menuId = api::openTitleMenu();
    frame();
    EXPECT_EQ(api::destroyTitleScreens(), 0);
    frame();
    // Both title screens are gone after one frame, and the slot that held their resource is empty
    // as well. Screens made after this have to load it again.
    EXPECT_EQ(manager->findProduct(logo, true), nullptr);
    EXPECT_EQ(manager->findProduct(menuId, true), nullptr);
    EXPECT_EQ(manager->getProvider(GuiManager::kTitleResourceSlot), nullptr);

    api::showTitleDisplay(true, 1, 2, 3);
    EXPECT_FALSE(api::isTitleDisplayShown()) << "skipped";
    api::showTitleDisplay(false, 1, 2, 3);
    EXPECT_TRUE(api::isTitleDisplayShown());
    const std::int32_t display = manager->getTitleDisplayId();
    ASSERT_GE(display, 0);
    // The manager forgets the id at once, while the screen itself still lives. That is why the id
    // was copied before the close and is used to find the screen below.
    EXPECT_EQ(api::closeTitleDisplay(), 0);
    EXPECT_EQ(manager->getTitleDisplayId(), -1);
    // Still opening: the close waits until it is active.
    auto* shown = dynamic_cast<GuiTitleDisplay*>(manager->findProduct(display, true));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->stateByte(), GuiProduct::kOpening);
    EXPECT_TRUE(shown->isCloseRequested());
    // A close asked for during the opening is only noted. The frames let the screen become active,
    // then close, then go.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(api::isTitleDisplayShown()) << "closed once active, and gone";
    api::closeTitleDisplay();  // none kept: nothing

    EXPECT_FALSE(api::isCreditRollPresent());
    api::showCreditRoll();
    EXPECT_TRUE(api::isCreditRollPresent());
    EXPECT_GE(api::createMovieViewMenu(), 0);
}

TEST_F(GuiApiTitleTest, TheDownloadedContentListAndItsRefreshRequest) {
    db::testing::resetDlcList();
    EXPECT_TRUE(api::isDlcListIdle());
    api::requestDlcListRefresh();
    // The call leaves a request and starts nothing itself. A caller that waits for an idle list
    // right after it would stop too early.
    EXPECT_TRUE(db::isDlcScanRequested());
    EXPECT_TRUE(api::isDlcListIdle()) << "asked for, not yet running";
    db::testing::resetDlcList();
    const std::int32_t id = api::showDownloadContentList(0);
    ASSERT_GE(id, 0);
    // The new list already stands in the closing state, so one that is not opened afterwards comes
    // to rest closed.
    EXPECT_EQ(manager->findProduct(id, true)->stateByte(), GuiProduct::kClosing) << "primed closed; the caller opens it";
}

TEST_F(GuiApiTitleTest, PauseWordsAndTheKeyGuideForwards) {
    EXPECT_EQ(api::beginPause(2), 0);
    EXPECT_TRUE(api::isPaused());
    EXPECT_EQ(api::endPause(2), 0);
    EXPECT_FALSE(api::isPaused());
    manager->setPauseEndRequest(1);
    // Reading takes the request away, so it can have only one reader. A second one would get 0 and
    // miss it.
    EXPECT_EQ(api::consumePauseEndRequest(), 1);
    EXPECT_EQ(api::consumePauseEndRequest(), 0) << "the one reader cleared it";
    // -1 is the answer while no restart dialog is there.
    EXPECT_EQ(api::pollRestartDialog(), -1);
    // The resident key guide: its state reads as its screen's; the pause opened it, its end
    // closes it, and it opens again.
    EXPECT_EQ(api::getKeyGuideState(), GuiProduct::kClosing);
    EXPECT_EQ(api::openKeyGuide(), 0);
    // The guide was still closing when it was opened, and it turns round at once. The caller need
    // not wait for the close to end.
    EXPECT_EQ(api::getKeyGuideState(), GuiProduct::kOpening);
    EXPECT_EQ(api::setKeyGuideMode(3), 0);
    EXPECT_EQ(api::getKeyGuideMode(), 3);
    EXPECT_EQ(api::setKeyGuideButtonsA(true, 4), 0);
    EXPECT_EQ(api::setKeyGuideButtonsB(false, 4), 0);
    EXPECT_EQ(api::touchKeyGuide(), 0);
    EXPECT_EQ(api::closeKeyGuide(), 0);
    EXPECT_EQ(api::getKeyGuideState(), GuiProduct::kClosing);
}

TEST_F(GuiApiTitleTest, ThePauseMainMenuPhaseIsStatesFifteenToNineteen) {
    // 14 and 20 lie just outside the range and 15 and 19 are its ends. -1 and 0 show that states
    // far below it do not count.
    for (std::int32_t state : {0, 14, 15, 17, 19, 20, -1}) {
        manager->setPauseChoiceState(state);
        EXPECT_EQ(api::isPauseMainMenuPhase(), state >= 15 && state <= 19) << state;
    }
    manager->setPauseChoiceState(0);
    api::requestPauseMainMenu();
    // The state was set to 0 before the request, so the 17 comes from the request alone. It lies
    // inside the phase, which the query then confirms.
    EXPECT_EQ(manager->getPauseChoiceState(), 17);
    EXPECT_TRUE(api::isPauseMainMenuPhase());
}

TEST_F(GuiApiTitleTest, ASecondGameOverIsRefusedAndTheChoiceWaitsForTheClosedScreen) {
    api::showGameOver();
    api::showGameOver();
    // The second call changes nothing, and the state stays at the first step. The choice reads -1
    // as long as the screen has not closed with one.
    EXPECT_EQ(manager->getGameOverState(), 1);
    EXPECT_EQ(api::getGameOverChoice(), -1);
}

TEST_F(GuiApiTitleTest, MenuSoundsPlayFromCodeOneThousandOn) {
    // The sound that type 3 plays is recorded first and used as the measure, so the test does not
    // depend on the sound's name.
    manager->playSE(3);
    const std::vector<std::string> type3 = sounds.played;
    ASSERT_EQ(type3.size(), 1u);
    sounds.played.clear();
    api::playMenuSE(999);
    api::playMenuSE(-5);
    EXPECT_TRUE(sounds.played.empty());
    // 1003 - 1000 = 3, so this plays the same sound as playSE(3). Codes below 1000, negative ones
    // included, stay silent.
    api::playMenuSE(1003);
    EXPECT_EQ(sounds.played, type3);
    sounds.played.clear();
    api::playDecideCancelSE();
    EXPECT_EQ(sounds.played, type3);
}

TEST_F(GuiApiTitleTest, WorldMenuResultsReportAMissingOrWrongScreen) {
    TestScreen* code = make("#CodeInputMenu");
    const std::int32_t id = code->getId();
    // The id is valid but belongs to another menu, and the answer is the same -1 as for a missing
    // one. Only the report tells the two apart, so both texts are checked.
    EXPECT_EQ(api::getInnMenuResult(id), -1);
    std::string out = reports();
    EXPECT_NE(out.find("GuiProduct<" + std::to_string(id) + ">は宿屋メニューではない！！"), std::string::npos) << out;
    EXPECT_EQ(api::getInnMenuResult(99999), -1);
    out = reports();
    EXPECT_NE(out.find("GuiProduct<99999>は見つからない！！"), std::string::npos) << out;
    TestScreen* inn = make("#InnMenu");
    // The outputs are given values first, because a failed call leaves them alone. The sum 5 + 6 +
    // 7 + 8 = 26 shows that none was written.
    std::int32_t digits[4] = {5, 6, 7, 8};
    api::getCodeInputDigits(inn->getId(), &digits[0], &digits[1], &digits[2], &digits[3]);
    out = reports();
    EXPECT_NE(out.find("は暗号入力メニューではない！！"), std::string::npos) << out;
    EXPECT_EQ(digits[0] + digits[1] + digits[2] + digits[3], 26);  // left unchanged
    EXPECT_EQ(api::getCodeInputResult(inn->getId()), -1);
}

TEST_F(GuiApiTitleTest, WorldMenusWithoutTheirScreensAnswerTheirDefaults) {
    // A talk menu that does not exist counts as finished, so a script that waits for its end goes
    // on. Posting to it, in contrast, is reported.
    EXPECT_TRUE(api::isTrainTalkFinished());
    api::postTrainTalk();
    EXPECT_NE(reports().find("電車ハルシラ投稿メニューは存在しないですよ！"), std::string::npos);
    EXPECT_EQ(api::getBulletinMenuState(0), 1);
    // -1 is also the answer of a colosseum menu that has not been decided. The missing menu
    // differs only by its report.
    EXPECT_EQ(api::getTsyColosseumResult(), -1);
    EXPECT_NE(reports().find("闘技場メニューが存在しないのに、闘技場出場状況を調べた"), std::string::npos);
}

TEST_F(GuiApiTitleTest, AMemberChangeDuringABusyBattleAnswersTheBattleState) {
    gBattle.running = true;
    // The count of pending requests is taken before the calls, because a refused menu must not
    // leave even a request behind.
    const std::size_t before = manager->pendingCount();
    // Any battle state other than 0 comes back as the result, a positive one like a negative one,
    // and no menu is made. 0 is the only answer that means the menu was accepted.
    for (const std::int32_t state : {3, -2}) {
        battleState = state;
        EXPECT_EQ(api::showMemberChangeMenu(1, 2), state);
    }
    EXPECT_EQ(manager->pendingCount(), before);  // nothing opened
    EXPECT_EQ(api::getProductIdByName(FixedName::fromText("#MemberChange")), -1);
    // An idle battle: the menu opens, once.
    battleState = 0;
    EXPECT_EQ(api::showMemberChangeMenu(1, 2), 0);
    // The facade returned 0 and not an id, so the menu has to be looked up by its name.
    const std::int32_t id = api::getProductIdByName(FixedName::fromText("#MemberChange"));
    ASSERT_GE(id, 0);
    auto* menu = dynamic_cast<tarka::field::MemberChangeMenu*>(manager->findProduct(id, true));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->value(0), 1);
    EXPECT_EQ(menu->value(1), 2);
    EXPECT_EQ(menu->stateByte(), GuiProduct::kOpening);
    EXPECT_EQ(api::showMemberChangeMenu(5, 6), 0);
    // A second call while the menu exists also answers 0, but the name still leads to the first
    // menu.
    EXPECT_EQ(api::getProductIdByName(FixedName::fromText("#MemberChange")), id);
    api::closeMemberChangeMenu(true);
    // The close also sets the bit that lets the menu keep running. The menu is closing at this
    // point and needs further frames.
    EXPECT_TRUE(menu->flags() & GuiProduct::kFlagKeepsRunning);
    EXPECT_EQ(menu->stateByte(), GuiProduct::kClosing);
}

TEST_F(GuiApiTitleTest, TheMountRenameEndsWithoutANameWhileNoTextEntryExists) {
    // The editor says once a process that there is no text entry, perhaps already for an
    // earlier test: the line is looked for in a fresh child process of this program (the
    // "threadsafe" death-test style starts one), which ends with 0 when it was said.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            api::openGalloonRenameMenu();
            manager->update(0.016f);
            const bool said = reports().find("[GUI] no text entry in this build") != std::string::npos;
            std::fprintf(stderr, "%s", said ? "" : "the editor did not say it has no text entry");
            std::exit(said ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);

    // The child process had its own menu and manager, and nothing of them reaches this process.
    // The menu is opened here for the first time.
    api::openGalloonRenameMenu();
    GuiProduct* first = manager->findProductByName("#GalloonRename", false);
    ASSERT_NE(first, nullptr);
    api::openGalloonRenameMenu();  // one menu at a time
    EXPECT_EQ(manager->findProductByName("#GalloonRename", false), first);
    EXPECT_EQ(api::getGalloonRenameResult(), -1);  // the editor stands until its first update
    // The first update lets the editor end without a name, and after the second the menu is gone.
    manager->update(0.016f);
    manager->update(0.016f);
    EXPECT_EQ(manager->findProductByName("#GalloonRename", false), nullptr);
    // With the menu gone the answer is 0, the same as for an entry without a name, and the call is
    // reported. While the editor stood it was -1.
    EXPECT_EQ(api::getGalloonRenameResult(), 0);
    EXPECT_NE(reports().find("ガルーン命名メニューは存在しないのに入力結果問い合わせが来ている！"), std::string::npos);
}

TEST_F(GuiApiTitleTest, TheMountRenameStoresANonEmptyNameAndDestroysItself) {
    db::DatabaseMenu::createInstance();
    struct Case {
        const char* text;
        std::int32_t result;
        const char* stored;
    };
    // The order matters: the first row stores "Kiwi", and the empty and the null text must then
    // leave it in place. Both give result 0.
    const Case cases[] = {{"Kiwi", 1, "Kiwi"}, {"", 0, "Kiwi"}, {nullptr, 0, "Kiwi"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        // The constructor registers the menu with the manager, so it is not added here. It
        // destroys itself after the decision and must not be deleted or used after the update.
        auto* menu = new tarka::common::GalloonRenameMenu();  // registers itself
        EXPECT_EQ(menu->result(), -1);  // while the editor runs
        menu->onDecided(c.text);
        EXPECT_EQ(menu->result(), c.result);
        char stored[db::kShortTextSize] = {};
        db::getShortText(stored);
        EXPECT_STREQ(stored, c.stored);
        manager->update(0.016f);
        EXPECT_EQ(manager->findProductByName("#GalloonRename", false), nullptr);
        manager->update(0.016f);
    }
    // The stored name is the next menu's starting text.
    auto* again = new tarka::common::GalloonRenameMenu();
    EXPECT_STREQ(again->startingName(), "Kiwi");
    delete again;
    manager->update(0.016f);
    db::DatabaseMenu::destroyInstance();
}

TEST_F(GuiApiTitleTest, WorldMenusKeepTheirArgumentsAndAnswerTheirWords) {
    const std::int32_t inn = api::showInnMenu(4);
    const std::int32_t dial = api::showCodeInputMenu(1.0f, 2.0f, 3.0f, "$code", true);
    auto* innMenu = dynamic_cast<tarka::field::InnMenu*>(manager->findProduct(inn, true));
    auto* dialMenu = dynamic_cast<tarka::field::CodeInputMenu*>(manager->findProduct(dial, true));
    ASSERT_NE(innMenu, nullptr);
    ASSERT_NE(dialMenu, nullptr);
    EXPECT_EQ(innMenu->stateByte(), GuiProduct::kOpening);
    EXPECT_TRUE(dialMenu->flags() & GuiProduct::kFlagKeepsRunning);
    EXPECT_EQ(api::getInnMenuResult(inn), -1) << "undecided";
    // The menu starts at hour 4 and is decided without being moved, so the answer is the hour
    // given to showInnMenu. Before this it was -1.
    innMenu->onButton5();
    EXPECT_EQ(api::getInnMenuResult(inn), 4) << "decided on the start hour";
    EXPECT_EQ(api::getInnMenuResult(dial), -1);
    EXPECT_NE(reports().find("は宿屋メニューではない！！"), std::string::npos);
    const std::int32_t digits[4] = {1, 9, 8, 4};
    dialMenu->enter(7, digits);
    std::int32_t out[4] = {};
    api::getCodeInputDigits(dial, &out[0], &out[1], &out[2], &out[3]);
    // The four digits are joined into one number, so an output in the wrong place would give
    // something other than 1984.
    EXPECT_EQ(out[0] * 1000 + out[1] * 100 + out[2] * 10 + out[3], 1984);
    EXPECT_EQ(api::getCodeInputResult(dial), 7);

    // The currency plate is one screen; a second show replaces its text and text flag.
    api::showDovinPlate(1, "first", 2);
    api::showDovinPlate(3, nullptr, 4);
    auto* plate = dynamic_cast<tarka::field::DovinPlate*>(manager->findProductByName("#DovinPlate", true));
    ASSERT_NE(plate, nullptr);
    // Opening the inn menu had already made a plate with style 0. The later calls ask for styles 1
    // and 3 and change only the text and its flag, and a null text empties it.
    EXPECT_EQ(plate->style(), 0) << "the inn's plate, kept";
    EXPECT_EQ(plate->text(), "");
    EXPECT_EQ(plate->textFlag(), 4);
    api::closeDovinPlate();
    EXPECT_EQ(plate->stateByte(), GuiProduct::kClosing);

    // One text is null, and the board still opens. The places keep their numbers, so index 4 is
    // the last text even with a gap before it.
    const char* texts[5] = {"n", nullptr, "s", "e", "w"};
    const std::int32_t board = api::showDirectionBoardMenu(texts);
    EXPECT_EQ(dynamic_cast<tarka::field::DirectionBoardMenu*>(manager->findProduct(board, true))->text(4), "w");

    api::showFakeIcon(0);
    // The fake icon's flag is set by the frame and not by the call. Without this frame the check
    // that the emblem clears it would prove nothing.
    frame();
    ASSERT_NE(manager->getFlags() & GuiManager::kFlagFakeIconShown, 0u);
    const std::int32_t emblem = api::openQuestStatusEmblem(1, false, 2);
    EXPECT_GE(emblem, 0);
    EXPECT_EQ(manager->getFlags() & GuiManager::kFlagFakeIconShown, 0u) << "the status emblem hides the fake icon";
    EXPECT_EQ(api::showQuestRewardInfo("q_001", 1, false, 2), -1) << "a quest without a reward record shows nothing";
    EXPECT_NE(reports().find("quest報酬<q_001>は空っぽのようです！"), std::string::npos);

    // The bulletin board and the colosseum answer their words once they are there.
    new tarka::field::BulletinBoardMenu(nullptr, 0, 0);
    auto* colosseum = new tarka::field::TsyColosseumMenu(nullptr, 0, -1);
    manager->addProduct(colosseum);
    EXPECT_EQ(api::getBulletinMenuState(0), 0) << "a board page begins by listing its quests";
    EXPECT_EQ(api::getTsyColosseumResult(), -1);
    frame();
    frame();
    colosseum->onCancel();
    // A cancel gives 1, which differs from the -1 of an undecided menu.
    EXPECT_EQ(api::getTsyColosseumResult(), 1);
}

TEST_F(GuiApiTitleTest, TheTrainTalkMenuIsReopenedShowsItsKeyGuideOnceAndClosesTheEmblems) {
    const std::int32_t discovered = api::showQuestDiscoveredEmblem(3, false);
    // battleState is not reset by the fixture, and another test may have left a value in it. It
    // has to be 0 here, or the member change menu would not open during a running battle.
    battleState = 0;
    api::showMemberChangeMenu(1, 2);
    const std::int32_t talk = api::openTrainTalkMenu(6);
    ASSERT_GE(talk, 0);
    // Opening the talk menu closes what could lie over it. The emblem and the member change menu
    // were opened first so that their closing can be seen.
    EXPECT_EQ(manager->findProduct(discovered, true)->stateByte(), GuiProduct::kClosing);
    EXPECT_EQ(manager->findProductByName("#MemberChange", true)->stateByte(), GuiProduct::kClosing);
    EXPECT_EQ(api::openTrainTalkMenu(9), talk) << "the one menu, opened again";
    auto* menu = dynamic_cast<tarka::common::TrainHalcyraTalkMenu*>(manager->findProduct(talk, true));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isOpenPending()) << "the open waits for the picture";
    EXPECT_FALSE(menu->isKeyGuideShown());
    // This query has a side effect: the first call on an open menu shows the key guide. The guide
    // is therefore checked before and after it, and the call must not be moved.
    EXPECT_FALSE(api::isTrainTalkFinished()) << "open";
    EXPECT_TRUE(menu->isKeyGuideShown()) << "shown before the answer";
    EXPECT_FALSE(api::isTrainTalkFinished());
    api::closeTrainTalkMenu();
    EXPECT_TRUE(menu->flags() & GuiProduct::kFlagAutoDestroy);
    // At most three frames, and fewer if the screen is gone or closed. The loop works with the id
    // because the menu is marked for destruction and its pointer may die in any of these frames.
    for (int i = 0; i < 3 && manager->findProduct(talk, true) && !api::isProductClosed(talk); ++i) frame();
    EXPECT_TRUE(api::isTrainTalkFinished());
}

// The main menu as the facade opens it, with the party's item bags behind the item page.
class GuiApiMainMenuTest : public GuiApiTitleTest {
protected:
    void SetUp() override {
        GuiApiTitleTest::SetUp();
        // The party holds the item bags that the item page looks at, so it must exist before a
        // menu is opened.
        db::DatabasePartyManager::createInstance();
        // The field's post menu, one of the pages, reads the language as it is built.
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
    }
    void TearDown() override {
        main::testing::resetRegionSettings();
        db::DatabasePartyManager::destroyInstance();
        GuiApiTitleTest::TearDown();
    }
    static void overflow(std::int32_t bag, bool on) {
        db::ItemBagSet& bags = db::DatabasePartyManager::instance()->itemBags();
        // The entry goes to the index equal to the bag's size, the first place behind its end. An
        // item there makes the bag count as overflowing, and an empty name with count 0 takes it
        // away again.
        bags.setEntry(bag, bags.getSize(bag), on ? FixedName::fromText("it_over") : FixedName{}, on ? 1 : 0);
    }
    // Asks the manager each time instead of keeping a pointer, since the menu can be destroyed
    // between two checks. Without a menu this gives null.
    GuiMainMenu* menu() { return dynamic_cast<GuiMainMenu*>(manager->getMainMenu()); }
};

TEST_F(GuiApiMainMenuTest, TheItemPageGoesToTheFirstOverflowingBag) {
    // The bags are looked at in the order 1, 9, 5 and not by number: with 9 and 5 both full the
    // page is 9. An overflow also turns the asked mode 7 into 21. Without one the menu gets mode 7
    // and the page it was given.
    struct Case {
        bool bag1, bag9, bag5;
        std::int32_t mode, page;
    } cases[] = {
        {false, false, true, 21, 5}, {false, true, true, 21, 9}, {true, true, true, 21, 1}, {false, false, false, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bag1 << c.bag9 << c.bag5);
        // All three bags are set in each round, the empty ones too, so an overflow from the row
        // before cannot stay behind.
        overflow(1, c.bag1);
        overflow(9, c.bag9);
        overflow(5, c.bag5);
        const std::int32_t id = api::openMainMenuPage(7, false, nullptr, 0, 3);
        ASSERT_NE(menu(), nullptr);
        EXPECT_EQ(menu()->getId(), id);
        // A kept menu switches to the requested page when it is next opened.
        EXPECT_EQ(menu()->requestedMode(), c.mode);
        EXPECT_EQ(menu()->page(), c.page);
        EXPECT_EQ(menu()->extra(), 3);
    }
    // Other pages pass as they are.
    api::openMainMenuPage(2, false, nullptr, 4, 5);
    EXPECT_EQ(menu()->requestedMode(), 2);
    EXPECT_EQ(menu()->page(), 4);
}

TEST_F(GuiApiMainMenuTest, OneMenuIsKeptOpenedAndRepagedWhileItLives) {
    EXPECT_FALSE(api::isMainMenuPresent());
    // Without a menu nothing is closing, for either value of the argument. The two forms differ
    // later, once a menu has closed.
    EXPECT_FALSE(api::isMainMenuClosing(true));
    const std::int32_t id = api::openMainMenuPage(3, true, "abc", 1, 2);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(api::isMainMenuPresent());
    EXPECT_EQ(menu()->getName(), FixedName::fromText("#MainMenu"));
    EXPECT_STREQ(menu()->data(), "abc");
    EXPECT_EQ(menu()->stateByte(), GuiProduct::kOpening);
    EXPECT_TRUE(menu()->flags() & GuiProduct::kFlagAutoDestroy);
    EXPECT_EQ(api::setMainMenuOption8(true), 0);
    EXPECT_EQ(menu()->option(), GuiMainMenu::kOptionBit8);
    api::setMainMenuOption8(false);
    EXPECT_EQ(menu()->option(), 0u);

    // Closed and flagged for destruction: a new page withdraws the destruction.
    frame();
    api::closeMainMenu();
    EXPECT_TRUE(api::isMainMenuClosing(false));
    EXPECT_TRUE(api::isMainMenuClosing(true));
    // The limit of 30 frames keeps a menu that never closes from holding up the test. The
    // assertion after the loop then fails instead.
    for (int i = 0; i < 30 && menu()->stateByte() != GuiProduct::kClosed; ++i) frame();
    ASSERT_EQ(menu()->stateByte(), GuiProduct::kClosed);
    EXPECT_FALSE(api::isMainMenuClosing(false));
    // The destruction is only asked for and would be done in the next update. The open that
    // follows comes before that update and takes it back, so the same id goes on.
    manager->destroyProduct(id, false);  // what its own closing posts
    EXPECT_EQ(api::openMainMenuPage(5, true, "other", 6, 7), id);
    EXPECT_STREQ(menu()->data(), "abc") << "the text is not used again";
    // A kept menu takes the new mode but not the new text. The text counts only when the menu is
    // made.
    EXPECT_EQ(menu()->requestedMode(), 5);
    frame();
    EXPECT_NE(manager->findProduct(id, true), nullptr) << "kept";
    EXPECT_TRUE(menu()->flags() & GuiProduct::kFlagAutoDestroy);
    // A call without destroy-when-closed clears the bit for good.
    api::openMainMenuPage(5, false, nullptr, 0, 0);
    // The first of these calls clears the destroy bit, and the second, which asks for it, does not
    // set it again.
    api::openMainMenuPage(5, true, nullptr, 0, 0);
    EXPECT_FALSE(menu()->flags() & GuiProduct::kFlagAutoDestroy);

    manager->destroyProduct(id, false);
    frame();
    EXPECT_FALSE(api::isMainMenuPresent()) << "the manager forgets a destroyed menu";
    EXPECT_EQ(api::getMainMenuExitFlag(), 1);
    // The two arguments are the code and the flag. The flag read 1 after the destruction, so the 0
    // below shows that this call overwrote it.
    manager->setMainMenuExit(12, 0);
    EXPECT_EQ(api::getMainMenuExitCode(), 12);
    EXPECT_EQ(api::getMainMenuExitFlag(), 0);
}


// The layer change's area rules, over a writer-made map layer table.
std::int32_t gFieldArea = -1;
// These three globals are the field as the layer change sees it. The services below have no
// captures and read or write them directly, and SetUp gives them their starting values.
bool gFieldStatus = true;
bool gOverride = false;

class GuiApiNaviLayerTest : public GuiApiValuesTest {
protected:
    void SetUp() override {
        GuiApiValuesTest::SetUp();
        // Builds one row of the layer table. Scene and layer number together are the key that the
        // zone tests look up, and the area is the result.
        auto layer = [](const char* name, int scene, int layerNo, int area) {
            return Row{name,
                       {{"sNameId", std::string("$") + name},
                        {"sParentLayerId", ""},
                        {"u16Scene", std::to_string(scene)},
                        {"u8Layer", std::to_string(layerNo)},
                        {"u8SortId", "0"},
                        {"u8AreaAttr", std::to_string(area)}}};
        };
        db::test::addSheet("r_map_layer", {layer("city_a", 100, 1, 2), layer("city_b", 100, 2, 3), layer("wild", 7, 4, 1)});
        // The table is built from the sheet as it is at this moment, so the rows must be in place
        // first.
        db::buildMapLayerTable();
        // Entry i holds 10 + i, so a value tells which entry it came from: 12 is entry 2. Entry 7
        // gets 99 to set it apart from entry 0.
        for (std::int32_t i = 0; i < db::kAreaEntryCount; ++i) db::setAreaEntry(i, std::uint8_t(10 + i));
        db::setAreaEntry(7, 99);
        gFieldArea = -1;
        gFieldStatus = true;
        gOverride = false;
        api::NaviLayerServices services;
        services.layerOverridden = [] { return gOverride; };
        services.fieldStatusExists = [] { return gFieldStatus; };
        services.setFieldStatusArea = [](std::int32_t area) { gFieldArea = area; };
        api::setNaviLayerServices(services);
    }
    void TearDown() override {
        // Default services hold none of the lambdas set here, so the facade is back to having no
        // field behind it.
        api::setNaviLayerServices(api::NaviLayerServices{});
        for (std::int32_t i = 0; i < db::kAreaEntryCount; ++i) db::setAreaEntry(i, 0);
        db::setAreaNumber(0);
        GuiApiValuesTest::TearDown();
        db::buildMapLayerTable();  // empty again: no sheet
    }
    // The zone is kept as script word 3 of the party, which is where the layer change reads it.
    void zone(std::int32_t id) { db::DatabasePartyManager::instance()->setScriptWord(3, id); }
};

TEST_F(GuiApiNaviLayerTest, TheAreaFollowsTheZoneAndTheLayerTable) {
    // Zone 100 with layer 1 finds area 2, and entry 2, which is 12, becomes current. Layer 4
    // exists only for scene 7, so zone 100 gets area 0 and the current entry stays at 13. Zone 7
    // gets 0 although its row names area 1. The rows build on each other, as the current entry
    // carries over.
    struct Case {
        std::int32_t zone, layer, area, current;
    } cases[] = {
        {100, 1, 2, 12},   // the layer's area, whose entry becomes current
        {100, 2, 3, 13},
        {100, 4, 0, 13},   // a layer zone 100's table lacks: area 0, nothing selected
        {100, 200, 0, 13},
        {110, 1, 5, 10},   // entry 0 current, area 5
        {7, 4, 0, 10},     // other zones: area 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "zone " << c.zone << " layer " << c.layer);
        zone(c.zone);
        api::setNaviMapLayer(c.layer);
        EXPECT_EQ(gFieldArea, c.area);
        EXPECT_EQ(db::getAreaNumber(), c.area);
        EXPECT_EQ(db::getAreaEntry(db::kCurrentAreaEntry), c.current);
    }
    // An override, or no field status, leaves the area alone.
    gFieldArea = -1;
    // With an override the call returns before the area is passed on, so the -1 stays. The second
    // part does the same for a missing field status, with zone 110, which would otherwise give
    // area 5.
    gOverride = true;
    api::setNaviMapLayer(1);
    EXPECT_EQ(gFieldArea, -1);
    gOverride = false;
    gFieldStatus = false;
    zone(110);
    api::setNaviMapLayer(1);
    EXPECT_EQ(gFieldArea, -1);
    EXPECT_EQ(db::getAreaNumber(), 0);
}

TEST_F(GuiApiNaviLayerTest, TheAreaTableReadsAndSelectsItsEntries) {
    db::setAreaEntry(3, 0);
    // Index -1 reads 16, which is 10 + 6 and so the value of entry 6. Entry 3 was set to 0 and
    // reads -1, as do the indices 8 and -2 outside the table.
    struct Case {
        std::int32_t index, entry;
    } cases[] = {{-1, 16}, {0, 10}, {3, -1}, {7, 99}, {8, -1}, {-2, -1}};
    for (const Case& c : cases) EXPECT_EQ(db::getAreaEntry(c.index), c.entry) << c.index;
    // Entry 4 holds 14, and the selection copies it to entry 5. Entry 7 held 99 while entry 0
    // holds 10, so it takes the 14 as well.
    db::selectAreaEntry(4);
    EXPECT_EQ(db::getAreaEntry(5), 14);
    EXPECT_EQ(db::getAreaEntry(7), 14);  // entry 7 differed from entry 0: it follows
    db::selectAreaEntry(5);               // indices 0-4 only
    db::selectAreaEntry(-1);
    EXPECT_EQ(db::getAreaEntry(5), 14);
    db::setAreaEntry(7, 10);  // equal to entry 0: it stays
    db::selectAreaEntry(1);
    EXPECT_EQ(db::getAreaEntry(5), 11);
    EXPECT_EQ(db::getAreaEntry(7), 10);
}

class GuiApiNaviMapTest : public GuiApiTitleTest {};

TEST_F(GuiApiNaviMapTest, WithoutAMapIconsAndValuesAnswerTheirDefaults) {
    EXPECT_EQ(api::getNaviMap(), nullptr);
    EXPECT_EQ(api::createNaviMapIcon(1, "a"), -1);
    EXPECT_FALSE(api::isNaviMapOpen());
    expectVector(api::getNaviMapIconPosition(0), 0.0f, 0.0f, 0.0f, 1.0f);
    // The zoom is 1 without a map, while scale and rotation are 0. A caller may multiply by the
    // zoom at any time but must not divide by the scale.
    EXPECT_EQ(api::getNaviMapZoom(), 1.0f);
    EXPECT_EQ(api::getNaviMapScale(), 0.0f);
    EXPECT_EQ(api::getNaviMapRotation(), 0.0f);
    EXPECT_EQ(api::getNaviMapMode(), 0);
    EXPECT_STREQ(api::getNaviMapResourceName()->c_str(), "navimap_cmn");
    // The last three calls have no result to check. They show that an absent map is accepted.
    api::hideNaviMapIcon(0);
    api::lockNaviMap();
    api::destroyNaviMap();
}

TEST_F(GuiApiNaviMapTest, TheMapHoldsAHundredAndSixtyIconsAndReportsTheNext) {
    api::createNaviMap();
    GuiNaviMap* map = api::getNaviMap();
    ASSERT_NE(map, nullptr);
    api::createNaviMap();  // one map only
    EXPECT_EQ(api::getNaviMap(), map);
    // Slots are handed out from 0 upwards, so the id equals the loop counter. The first icon gets
    // type 0, which makes it the player's; the others are type 2.
    for (std::int32_t i = 0; i < GuiNaviMap::kIconCount; ++i) ASSERT_EQ(api::createNaviMapIcon(i == 0 ? 0 : 2, nullptr), i);
    // Throws away what the creation wrote, so that the text read below comes from the icon that
    // found no room.
    reports();
    EXPECT_EQ(api::createNaviMapIcon(5, "over"), -1);
    const std::string out = reports();
    EXPECT_NE(out.find("ナビマップアイコン上限に達しました。type 5 (current 160 / max 160)"), std::string::npos) << out;
    EXPECT_EQ(map->playerIcon(), 0);
    api::destroyNaviMapIcon(37);
    // All other slots are taken, so the new icon must get 37. An id kept after its icon was
    // destroyed can therefore name another icon.
    EXPECT_EQ(api::createNaviMapIcon(2, nullptr), 37);  // the freed slot
    // Both ids lie just outside the range 0 to 159. They are ignored, and the count stays at 160.
    api::destroyNaviMapIcon(-1);
    api::destroyNaviMapIcon(160);
    EXPECT_EQ(map->iconCount(), 160);
    api::destroyNaviMap();
    EXPECT_EQ(api::getNaviMap(), nullptr);
}

TEST_F(GuiApiNaviMapTest, AShownIconReturnsOnlyWhileFlagsFourAndSixteenAreClear) {
    api::createNaviMap();
    const std::int32_t id = api::createNaviMapIcon(2, "npc");
    ASSERT_GE(id, 0);
    // Each step builds on the one before. A show while flag 4 is set does not bring the icon back,
    // but it is remembered: clearing the flag is then enough. Flag 16 works the same way, and an
    // alpha of 0 hides the icon without touching the flags.
    struct Step {
        void (*op)(std::int32_t);
        bool shown;
    } steps[] = {
        {[](std::int32_t i) { api::hideNaviMapIcon(i); }, false},
        {[](std::int32_t i) { api::setNaviMapIconHideFlag4(i, true); }, false},
        {[](std::int32_t i) { api::showNaviMapIcon(i); }, false},
        {[](std::int32_t i) { api::setNaviMapIconHideFlag4(i, false); }, true},
        {[](std::int32_t i) { api::setNaviMapIconHideFlag16(i, true); }, false},
        {[](std::int32_t i) { api::hideNaviMapIcon(i); }, false},
        {[](std::int32_t i) { api::showNaviMapIcon(i); }, false},
        {[](std::int32_t i) { api::setNaviMapIconHideFlag16(i, false); }, true},
        {[](std::int32_t i) { api::setNaviMapIconAlpha(i, 0.0f); }, false},
        {[](std::int32_t i) { api::setNaviMapIconAlpha(i, 0.5f); }, true},
    };
    int n = 0;
    for (const Step& step : steps) {
        step.op(id);
        EXPECT_EQ(api::isNaviMapIconShown(id), step.shown) << "step " << n++;
    }
}

TEST_F(GuiApiNaviMapTest, MapWordsScaleAndThePlayerIcon) {
    api::createNaviMap();
    GuiNaviMap* map = api::getNaviMap();
    ASSERT_NE(map, nullptr);
    // A new map has size 0, and the scale is then 0 instead of a division by it.
    EXPECT_EQ(api::getNaviMapScale(), 0.0f);  // a size of 0 has no scale
    map->size = 160.0f;
    EXPECT_EQ(api::getNaviMapScale(), 2.0f);
    api::setNaviMapMode(4);
    EXPECT_EQ(api::getNaviMapMode(), 4);
    api::lockNaviMap();
    EXPECT_EQ(map->lockWord, 1);
    api::unlockNaviMap();
    EXPECT_EQ(map->lockWord, 0);
    api::requestNaviMapRefresh();
    EXPECT_EQ(map->refreshRequest, 1);
    const std::int32_t player = api::createNaviMapIcon(0, "pc");
    const std::int32_t other = api::createNaviMapIcon(3, "target");
    map->icon(player)->position = {10.0f, 20.0f, 0.0f, 1.0f};
    // The option is refused for the player's icon and accepted for the other, so one call form
    // gives two results.
    api::setNaviMapIconOptionBit(player, true);
    api::setNaviMapIconOptionBit(other, true);
    EXPECT_EQ(map->icon(player)->option, 0);
    EXPECT_EQ(map->icon(other)->option, GuiNaviMap::kOptionBit);
    // The hold copies the player icon's position into the map. The centre then stays there until
    // it is released, which only clears the hold word.
    api::holdNaviMapCenter();
    EXPECT_EQ(map->centreHold, 1);
    expectVector(map->heldCentre, 10.0f, 20.0f, 0.0f, 1.0f);
    expectVector(api::getNaviMapIconPosition(player), 10.0f, 20.0f, 0.0f, 1.0f);
    api::releaseNaviMapCenter();
    EXPECT_EQ(map->centreHold, 0);
    api::setNaviMapIconState(other, 3);
    // State 9 is not accepted and the icon keeps 3. The call gives no sign of it, so a caller has
    // to read the state back.
    api::setNaviMapIconState(other, 9);
    EXPECT_EQ(map->icon(other)->state, 3);
    map->setDestinationIcon(other);
    api::hideNaviMapDestination();
    // Hiding the destination sets its own bit in the icon's mask, apart from the other reasons to
    // hide it. Showing it again clears the bit, and with no other reason left the mask is 0.
    EXPECT_EQ(map->icon(other)->hideMask, GuiNaviMap::kHideDestination);
    api::showNaviMapDestination();
    EXPECT_EQ(map->icon(other)->hideMask, 0);
    EXPECT_EQ(api::setNaviMapGlobalMode(2), 2);
    EXPECT_EQ(api::getNaviMapGlobalMode(), 2);
    api::setNaviMapGlobalMode(0);
}

}  // namespace
}  // namespace vireo::gui::test
