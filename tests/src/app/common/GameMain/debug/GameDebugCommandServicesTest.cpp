// The debug commands reach the game database through the program's services: with them
// installed an item the sheet holds is found and added, a party member is found; without
// them the same commands find nothing.
#include <app/common/GameMain/debug/GameDebugCommandServices.h>
#include <app/common/GameMain/startup/GameMainStateServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/api/DebugDatabase.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/debug/GameDebug.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::db::test {
namespace {

namespace term = ::vireo::debug::terminal;

class Collect : public term::IOutputStream {
public:
    void write(const term::ShellString& text) override { lines.emplace_back(text.c_str()); }
    std::vector<std::string> lines;
};

std::vector<std::string> run(const char* word, std::vector<term::ShellString> args) {
    Collect out;
    ::vireo::debug::battleCommand().execute(word, args, out);
    return out.lines;
}

class GameDebugCommandServicesTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_item", {{"a_herb", {{"u8ItemCategory", "0"}}}, {"wea_hal_001", {{"u8ItemCategory", "1"}}}});
        DatabasePartyManager::createInstance();
        DatabaseEquipmentManager::createInstance();
        const std::int32_t hero = DatabasePartyManager::instance()->addMember(name("hero"), 0);
        ASSERT_EQ(1, joinParty(hero, -1, -1));
    }
    void TearDown() override {
        installGameDebugCommandServices(false);
        testing::destroyBattleResultManager();
        DatabaseMenu::destroyInstance();
        DatabaseEquipmentManager::destroyInstance();
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
};

TEST_F(GameDebugCommandServicesTest, CommandsReachTheDatabaseOnlyWhileInstalled) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(run("item", {"add", "a_herb", "3"}), Lines{"Error: unknown item"});
    EXPECT_EQ(run("ability", {"lock", "hero", "fire"}), Lines{"Error: unknown member"});
    EXPECT_EQ(::vireo::db::heldItemCount("a_herb"), 0);

    installGameDebugCommandServices(true);
    EXPECT_EQ(run("item", {"add", "a_herb", "3"}), Lines{});
    EXPECT_EQ(::vireo::db::heldItemCount("a_herb"), 3);
    EXPECT_EQ(run("item", {"del", "a_herb", "1"}), Lines{});
    EXPECT_EQ(::vireo::db::heldItemCount("a_herb"), 2);
    EXPECT_EQ(run("ability", {"lock", "hero", "fire"}), Lines{});
    EXPECT_EQ(run("item", {"add", "z_unknown"}), Lines{"Error: unknown item"});
}

// The debug start-up's weapon step equips the database's heroine: her slot 0 names the
// weapon afterwards, and a party without her is left as it was.
TEST_F(GameDebugCommandServicesTest, TheDebugStartUpEquipsTheHeroineInTheDatabase) {
    installGameDebugCommandServices(true);
    const FixedName weapon = name("wea_hal_001");
    EXPECT_EQ(::vireo::debug::debugEquipHeroine(), -1) << "no heroine in this party yet";
    EXPECT_EQ(findEquipmentIdByName(&weapon), -1);

    const std::int32_t heroine = DatabasePartyManager::instance()->addMember(name("halcyra"), 0);
    ASSERT_EQ(1, joinParty(heroine, -1, -1));
    const std::int32_t member = ::vireo::debug::debugEquipHeroine();
    ASSERT_GE(member, 0);
    FixedName held{};
    EXPECT_EQ(*getMemberSlotEquipmentName(member, 0, &held), weapon);
    const std::int32_t piece = findEquipmentIdByName(&weapon);
    EXPECT_GE(piece, 0);
    // Again: the piece she holds is kept, no second one is made.
    EXPECT_EQ(::vireo::debug::debugEquipHeroine(), member);
    EXPECT_EQ(findEquipmentIdByName(&weapon), piece);
    EXPECT_EQ(*getMemberSlotEquipmentName(member, 0, &held), weapon);
}

// The main state machine's developers' start runs the whole debug set-up over the database:
// money at its cap, the quest states the control sheet names, the heroine with her weapon,
// a best score for every score row at each difficulty.
TEST_F(GameDebugCommandServicesTest, TheDevelopersStartRunsTheDebugSetUpOverTheDatabase) {
    addSheet("r_quest_ctrl", {{"q_one", {{"iQuestIndex", "1001"}, {"sText0", "a"}, {"sText2", "b"}}},
                              {"q_two", {{"iQuestIndex", "2001"}, {"sText7", "c"}}}});
    addSheet("r_bt_score_rslt", {{"boss_a", {{"i18BattleSituationId", "12"}, {"u1LastOne", "1"}}},
                                 {"boss_b", {{"i18BattleSituationId", "-3"}}}});
    DatabaseMenu::createInstance();
    DatabaseBattleResultManager::createInstance();
    installGameDebugCommandServices(true);
    const std::int32_t heroine = DatabasePartyManager::instance()->addMember(name("halcyra"), 0);
    ASSERT_EQ(1, joinParty(heroine, -1, -1));
    ::vireo::GameMainStateServices(nullptr).runYarisugiSetUp();
    EXPECT_EQ(getDovin(), 999999999);
    const FixedName weapon = name("wea_hal_001");
    FixedName held{};
    EXPECT_EQ(*getMemberSlotEquipmentName(::vireo::debug::debugEquipHeroine(), 0, &held), weapon);
    struct QuestBit {
        std::int32_t quest, bit;
        bool set;
    };
    for (const QuestBit q : {QuestBit{1001, 0, true}, QuestBit{1001, 1, false}, QuestBit{1001, 2, true},
                             QuestBit{2001, 7, true}, QuestBit{2001, 0, false}, QuestBit{1, 0, false}})
        EXPECT_EQ(isQuestFlagSet(q.quest, q.bit), q.set) << q.quest << " " << q.bit;
    DatabaseBattleResultManager* results = DatabaseBattleResultManager::instance();
    for (const std::int32_t key : {12, -3}) {
        for (std::int32_t difficulty = 0; difficulty < 3; ++difficulty) {
            const BattleScore* score = results->findScore(key, difficulty);
            ASSERT_NE(score, nullptr) << key << " " << difficulty;
            EXPECT_EQ(score->value, 999999);
            EXPECT_EQ(score->value2, 0);
            EXPECT_EQ(score->mark, 15);
        }
    }
    EXPECT_EQ(results->getScoreCount(0), 2);
}

// Without the menu record and the battle results the same start-up still equips the heroine.
TEST_F(GameDebugCommandServicesTest, TheDebugSetUpWithoutMenuOrResultsStillEquipsTheHeroine) {
    installGameDebugCommandServices(true);
    const std::int32_t heroine = DatabasePartyManager::instance()->addMember(name("halcyra"), 0);
    ASSERT_EQ(1, joinParty(heroine, -1, -1));
    EXPECT_FALSE(fillBattleScores());
    ::vireo::debug::runDebugSetup();
    const FixedName weapon = name("wea_hal_001");
    FixedName held{};
    EXPECT_EQ(*getMemberSlotEquipmentName(::vireo::debug::debugEquipHeroine(), 0, &held), weapon);
}

}  // namespace
}  // namespace vireo::db::test
