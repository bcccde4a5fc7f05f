// Start and end of the game database: the objects created, the saved sections in their
// order, the new-game and continue starts with their lines, the end of a game by run mode,
// the reload of the sheets with the relink slots, and the release of characters.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/chara/DatabaseChara.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/sns/SnsPostPosition.h>
#include <app/common/db/resident/DatabaseStart.h>
#include <app/common/db/battle/DatabaseTotalBattleScore.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// The hooks in this file are lambdas without captures, so what they record or return has to live
// at namespace scope. SetUp puts these back to empty or zero, or one test would see the entries of
// another.
std::vector<std::string> gSections;
std::vector<int> gReloadOrder;
std::int32_t gRunMode = 0;
std::uint32_t gAppFlags = 0;

// The printed lines without the debug print's "n:level> " prefixes.
std::string printedText(const std::string& captured) {
    std::string out;
    std::size_t at = 0;
    while (at < captured.size()) {
        std::size_t end = captured.find('\n', at);
        // A last line without a line break ends at the last character. For "ab", end is 1, the
        // whole text is taken, and at becomes 2, which ends the loop.
        if (end == std::string::npos) end = captured.size() - 1;
        std::string line = captured.substr(at, end - at + 1);
        const std::size_t mark = line.find("> ");
        if (mark != std::string::npos && line.find(':') < mark) line = line.substr(mark + 2);
        out += line;
        at = end + 1;
    }
    return out;
}

std::vector<std::pair<std::int32_t, std::int32_t>> gProgress;

class DatabaseStartTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        gSections.clear();
        gReloadOrder.clear();
        gRunMode = 0;
        gAppFlags = 0;
        ConfigEnvironment env;
        // Both functions read the globals at the time of the call, so a test can switch run mode
        // or application flags between two starts without installing the environment again.
        env.runMode = [] { return gRunMode; };
        env.applicationFlags = [] { return gAppFlags; };
        setConfigEnvironment(env);
        gProgress.clear();
        DatabasePartyManager::setProgressStateHook([](std::int32_t kind, std::int32_t value) {
            gProgress.push_back({kind, value});
        });
    }
    // The hooks are taken out before the objects go, so nothing calls into a test that has
    // finished. All the destroy calls run after every test, including the one that never creates
    // an object.
    void TearDown() override {
        DatabasePartyManager::setProgressStateHook(nullptr);
        setSectionRegisterer(nullptr);
        setConfigEnvironment(ConfigEnvironment{});
        DatabaseTotalBattleScore::destroyInstance();
        DatabaseAbilityItemManager::destroyInstance();
        DatabaseEquipmentManager::destroyInstance();
        DatabaseMenu::destroyInstance();
        testing::destroyBattleResultManager();
        FieldBattleApi::destroyInstance();
        testing::destroyCharaManager();
        DatabasePartyManager::destroyInstance();
        DatabaseConfig::destroyInstance();
        testing::resetResidentDatasheets();
        debug::testing::resetDrawGroups();
        DbSheetTest::TearDown();
    }
};

TEST_F(DatabaseStartTest, CreatesEveryObjectAndRegistersTheSectionsInOrder) {
    createDatabase();
    EXPECT_NE(DatabaseConfig::instance(), nullptr);
    EXPECT_NE(DatabasePartyManager::instance(), nullptr);
    EXPECT_NE(DatabaseCharaManager::instance(), nullptr);
    EXPECT_NE(FieldBattleApi::instance(), nullptr);
    EXPECT_NE(DatabaseBattleResultManager::instance(), nullptr);
    EXPECT_NE(DatabaseMenu::instance(), nullptr);
    EXPECT_NE(DatabaseEquipmentManager::instance(), nullptr);
    EXPECT_NE(DatabaseAbilityItemManager::instance(), nullptr);
    EXPECT_NE(DatabaseTotalBattleScore::instance(), nullptr);
    EXPECT_NE(debug::findDrawGroup("Common"), nullptr);
    // A second run keeps the objects it finds.
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    // The pointer comparison shows that the existing party manager was kept and not replaced by a
    // new one.
    createDatabase();
    EXPECT_EQ(DatabasePartyManager::instance(), manager);

    // The hook stands in for the real registration and notes only each section's name, in the
    // order in which the sections arrive.
    setSectionRegisterer([](Gf::SaveDataSerializer* s) {
        FixedName name{};
        s->getName(&name);
        gSections.push_back(name.c_str());
    });
    registerSaveData();
    // The party manager, its party, its three members and its ten bags come first.
    ASSERT_EQ(gSections.size(), 15u + 7u);
    EXPECT_EQ((std::vector<std::string>(gSections.begin(), gSections.begin() + 6)),
              (std::vector<std::string>{"db_partyman", "db_party0000", "db_ptmem0000", "db_ptmem0001", "db_ptmem0002",
                                        "ItemBag"}));
    // The bags take indexes 5 to 14, so this is the last of them.
    EXPECT_EQ(gSections[14], "ItemBagShi");
    const std::vector<std::string> rest(gSections.begin() + 15, gSections.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"db_bt_result", "gameconfig", "Menu", "DbEquipMan", "DbAbiMan",
                                              "db_fldbtl", "db_totalbtscore"}));
}

TEST_F(DatabaseStartTest, StartsPrintTheirLinesAndPickTheStyleTableByRunMode) {
    createDatabase();
    // Starts take the trophy and content times: services that answer keep their lines quiet.
    setTrophyQuery([](std::int32_t) { return false; });
    setContentQuery([](std::int32_t) { return false; });
    // Mode 1 continues a game and mode 0 starts a new one. Only a new game looks for a style
    // table: run mode 5 asks for r_e3_styles and run mode 0 for r_def_styles. Neither sheet is
    // loaded here, and the line reporting that gives away which one was chosen.
    struct Case {
        std::int32_t mode, runMode;
        const char* expected;
    } cases[] = {
        {1, 0,
         "---- vireo::db::initGame() start ----\n---- !! CONTINUE ----\n     vireo::db::initGame() end  ----\n"},
        {0, 0,
         "---- vireo::db::initGame() start ----\n[DB] style table <r_def_styles> is not loaded\n"
         "     vireo::db::initGame() end  ----\n"},
        {0, 5,
         "---- vireo::db::initGame() start ----\n[DB] style table <r_e3_styles> is not loaded\n"
         "     vireo::db::initGame() end  ----\n"},
    };
    for (const Case& c : cases) {
        gRunMode = c.runMode;
        // Member names are unique: a continue keeps the one added before.
        DatabasePartyManager* manager = DatabasePartyManager::instance();
        // The first case continues and leaves c_hero in place, so the second finds the member. The
        // second is a new game and releases it, so the third has to add it again.
        std::int32_t h = manager->findMemberByName(FixedName::fromText("c_hero"));
        if (h == -1) h = manager->addMember(FixedName::fromText("c_hero"), 0);
        ASSERT_GE(h, 0);
        captureReports();
        initGame(c.mode);
        const std::string text = printedText(reports());
        // The expected text is searched as one block, so an extra line between start and end would
        // fail the case.
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.mode << " " << c.runMode << "\n" << text;
        // A continue keeps the loaded game; a new game releases it.
        EXPECT_EQ(DatabasePartyManager::instance()->getMember(h) != nullptr, c.mode == 1);
    }
    // TearDown does not reset these two queries, so each test that sets them removes them itself.
    setTrophyQuery(nullptr);
    setContentQuery(nullptr);
}

TEST_F(DatabaseStartTest, ANewGameClearsTheTotalScoreAndThePostSlotsAndAContinueKeepsThem) {
    createDatabase();
    setTrophyQuery([](std::int32_t) { return false; });
    setContentQuery([](std::int32_t) { return false; });
    setConfigFlag(17, 1);
    // The continue runs first, while there is something to keep. The new game after it then has to
    // clear what both passes have stored.
    for (const std::int32_t mode : {1, 0}) {
        addTotalBattleScore(3, 40);
        sns::SocialPostRecord post{};
        post.postId = 77;
        std::strcpy(post.name, "poster");
        snsPostSlots().storeFetched(&post, 1);
        sns::storePostPosition();  // without the field: the origin in no zone (w 1)
        initGame(mode);
        EXPECT_EQ(DatabaseTotalBattleScore::instance()->count(), mode == 1 ? 1 : 0) << mode;
        EXPECT_EQ(snsPostSlots().findById(77) != nullptr, mode == 1) << mode;
        // The stored position is the origin in either case, so only w tells them apart: 1 while it
        // is kept and 0 once it has been cleared.
        EXPECT_EQ(sns::testing::storedPostPosition().w, mode == 1 ? 1.0f : 0.0f) << "a new game clears the post position";
    }
    // The post slots and the post position are not among the things TearDown destroys, so they are
    // reset here.
    testing::resetSnsState();
    setTrophyQuery(nullptr);
    setContentQuery(nullptr);
}

TEST_F(DatabaseStartTest, EndClearsFlag22AndResetsTheConfigurationOnlyInTheExhibition) {
    createDatabase();
    // The reset needs run mode 5 and bit 3 of the application flags clear. The last case sets
    // every bit but that one and still resets, so no other bit matters; run mode 4 does not reset
    // even with no flags set.
    struct Case {
        std::int32_t runMode;
        std::uint32_t appFlags;
        bool reset;
    } cases[] = {{0, 0, false}, {5, 0, true}, {5, 1u << 3, false}, {4, 0, false}, {5, ~(1u << 3), true}};
    for (const Case& c : cases) {
        gRunMode = c.runMode;
        gAppFlags = c.appFlags;
        // Flag and value are set again in each pass, so a reset in one case cannot be mistaken for
        // the result of the next.
        setConfigFlag(22, 1);
        setConfigValue(1025, 9);
        const FixedName member = FixedName::fromText("c_hero");
        // Ending the game released the member of the previous pass, so the same unique name can be
        // added each time.
        const std::int32_t h = DatabasePartyManager::instance()->addMember(member, 0);
        captureReports();
        exitGame();
        const std::string text = printedText(reports());
        EXPECT_NE(text.find("---- vireo::db::exitGame() start ----\n"), std::string::npos);
        EXPECT_NE(text.find("     vireo::db::eixtGame() end ----\n"), std::string::npos);
        EXPECT_FALSE(getConfigFlag(22)) << c.runMode << " " << c.appFlags;
        EXPECT_EQ(getConfigValue(1025), c.reset ? 0 : 9) << c.runMode << " " << c.appFlags;
        EXPECT_EQ(DatabasePartyManager::instance()->getMember(h), nullptr);
    }
}

TEST_F(DatabaseStartTest, ReloadCallsTheFilledSlotsInOrderAndReturnsOne) {
    createDatabase();
    // The slots are filled out of order on purpose: the calls must follow the slot number, 3, 40,
    // 122, and not the order of installation.
    installReloadCallback(40, [] { gReloadOrder.push_back(40); });
    installReloadCallback(3, [] { gReloadOrder.push_back(3); });
    installReloadCallback(122, [] { gReloadOrder.push_back(122); });
    EXPECT_EQ(reloadDatasheets(), 1);
    EXPECT_EQ(gReloadOrder, (std::vector<int>{3, 40, 122}));
    refreshAfterZoneLoad();
    // The refresh after a zone load does not run the reload slots, so the list keeps its three
    // entries.
    EXPECT_EQ(gReloadOrder.size(), 3u);
}

TEST_F(DatabaseStartTest, ReleasesAllCharactersOrOnlyTheTemporaryOnes) {
    createDatabase();
    DatabaseCharaManager* charas = DatabaseCharaManager::instance();
    std::int32_t ids[4];
    // All four characters share one name and differ only by id, so the release has to go by the
    // flag.
    for (std::int32_t& id : ids) id = charas->createChara(FixedName::fromText("c001"), true);
    // Each resolveNoLock call in this test stands between lockManager and unlockManager, and the
    // lock is given back before characters are released.
    charas->lockManager();
    charas->resolveNoLock(ids[1])->setFlag(kCharaFlagTemporary);
    charas->resolveNoLock(ids[3])->setFlag(kCharaFlagTemporary);
    charas->unlockManager();
    releaseTemporaryCharas();
    // Characters 1 and 3 carry the temporary flag, so two of the four remain, and those still
    // resolve by their old ids.
    EXPECT_EQ(charas->getCount(), 2);
    charas->lockManager();
    EXPECT_NE(charas->resolveNoLock(ids[0]), nullptr);
    EXPECT_EQ(charas->resolveNoLock(ids[1]), nullptr);
    charas->unlockManager();
    releaseAllCharas();
    EXPECT_EQ(charas->getCount(), 0);
}

// Nothing is created yet: the start and end run without objects.
TEST_F(DatabaseStartTest, StartAndEndRunWithoutTheObjects) {
    // Both modes run, as a new game and a continue take different paths, and each has to cope with
    // the missing objects.
    initGame(0);
    initGame(1);
    exitGame();
    // The result is 1 here as well, so it does not depend on the database having been created.
    EXPECT_EQ(reloadDatasheets(), 1);
    refreshAfterZoneLoad();
    releaseAllCharas();
    releaseTemporaryCharas();
    registerSaveData();
    // None of the calls above may create the party manager as a side effect.
    EXPECT_EQ(DatabasePartyManager::instance(), nullptr);
}

}  // namespace
}  // namespace vireo::db::test
