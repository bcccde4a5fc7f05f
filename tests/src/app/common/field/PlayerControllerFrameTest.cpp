// The player controller's field frame, encounter step, spawn and release, frame by frame over
// a double of their neighbours (the layout cast, the data sheet's tables and folders, the
// field object manager), with encounter records written by the sheet writer.
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/datasheet/SceneEncountReasons.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EncountRecordWriter.h"
#include "PlayerDoubles.h"

namespace vireo::field::test {
namespace {

// Copies the shared reason list out in push order, so a test can compare a whole frame's reasons
// with one vector. It only reads: the list keeps its entries.
std::vector<std::int32_t> reasons() {
    std::vector<std::int32_t> out;
    const scene::EncountReasonList& list = scene::encountReasons();
    for (std::int32_t i = 0; i < list.count(); ++i) out.push_back(list.at(i));
    return out;
}

// Runs the real controller over n_, the double of its neighbours. Tests that need a clean world in
// mid-body call TearDown, assign a new Neighbours to n_ and call SetUp again. gtest's own SetUp
// and TearDown bracket the body, so those calls stay paired. player_ and tables_ are made anew by
// SetUp, and pointers taken from them before a restart must not be used after it.
class PlayerControllerFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        // The switch's old state is read before the next line turns it on. Taken the other way
        // round it would always read as on, and TearDown could not put it back.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        // The services go in before the field interface is created, so the controller meets the
        // double from the start. The pointer stays good over a restart because n_ is assigned in
        // place and keeps its address.
        setPlayerFieldServices(&n_);
        FieldInterface::create();
        player_ = PlayerController::getInstance();
        ASSERT_NE(nullptr, player_);
        // Gives the controller a player without running a spawn, so the frame tests have no spawn
        // calls or events to allow for. The spawn tests replace these values.
        player_->setPlayer(3, 0x10003, -1, -1);
        tables_ = std::make_unique<scene::SceneNpcTables>();
        // With all rows null, no area or monster pop has a setting until addArea or addMonsterPop
        // fills its entry. The missing-setting tests rely on that. The cast to void* tells the
        // compiler that the raw fill of a class type is meant.
        std::memset(static_cast<void*>(tables_.get()), 0, sizeof(scene::SceneNpcTables));
        n_.tables = tables_.get();
        scene::encountReasons().clear();
        // Last, so that nothing printed while setting up shows in a test's first printed().
        capture_.Clear();
    }
    // The controller goes while its services are still installed, then the pointer to n_ is taken
    // away. n_ itself is left as it is, so a test that restarts has to reset it between TearDown
    // and SetUp.
    void TearDown() override {
        FieldInterface::destroy();
        setPlayerFieldServices(nullptr);
        scene::encountReasons().clear();
        ds::DatasheetManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // Returns what was printed since the last call and forgets it. Two checks on the same frame's
    // output therefore need one saved string, and a bare call serves to drop output that a later
    // check must not find.
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    // Battle area id with a row (its key "ba<id>"); monster-pop id with code and its record.
    void addArea(std::int32_t id) {
        // The index goes into the array unchecked, so id must lie inside a band.
        auto& e = tables_->areas[scene::bandIndex(id)];
        e.name = name(("ba" + std::to_string(id)).c_str());
        e.row = rowBytes_;
    }
    // The record is kept as a bare pointer into n_.records, which has to stay as it is while the
    // entry is in use. Resetting n_ means adding the monster pop again with a new record. The code
    // ends up in the territory key, the record chooses the encounter.
    void addMonsterPop(std::int32_t id, std::int32_t code, const std::uint8_t* record) {
        auto& e = tables_->btScenes[scene::bandIndex(id)];
        e.row = rowBytes_;
        e.scheduleRow = record;
        e.scheduleId = code;
        e.name = name("pop_entry");
    }
    // An encounter record whose window 2 (10:00-14:00) names encounter at weight 0.5.
    const std::uint8_t* windowTwoRecord(const std::string& encounter) {
        // The default encounter has another name and weight than the window's, so a descriptor
        // with the given encounter at 0.5 shows that the window was chosen and not the default.
        // The arrays count from 0, so index 1 is window 2, the number that ends the territory key.
        RecordSpec r;
        r.defaults[0] = {"enc_default", 1.0f};
        r.times[1] = {10, 0, 14, 0};
        r.pairs[1][0] = {encounter, 0.5f};
        n_.records = writeEncountRecords({r});
        return n_.records->findRecord(name("r0"), true);
    }
    // Sets what the next ground cast meets. The whole attribute map is replaced, so a name other
    // than these two has no value on the face.
    void standIn(std::int32_t battleArea, std::int32_t monsterPop) {
        n_.hasHit = true;
        n_.hit = {{"BattleArea", battleArea}, {"MonsterPop", monsterPop}};
    }

    Neighbours n_;
    // Belongs to the field interface, not to the fixture. It dangles after TearDown until SetUp
    // fetches it again.
    PlayerController* player_ = nullptr;
    std::unique_ptr<scene::SceneNpcTables> tables_;
    // Stands for the row of every entry added. The lookups need a row that is not null, and the
    // fixture keeps these bytes alive as long as the tables.
    std::uint8_t rowBytes_[32] = {};
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

TEST_F(PlayerControllerFrameTest, MapAreaStepPostsTheMarkerAndReportsAMissingMapName) {
    // No area box: index -1, empty info, nothing reported; the marker command follows the
    // camera's marker and the camera-free bit.
    const struct {
        bool marker;
        std::uint32_t mode;
        // The expected first value of the command: 1 needs a marker and bit 17 of the mode clear.
        // The second value is 64 in all three rows.
        std::int32_t flag;
    } commands[] = {{false, 0, 0}, {true, 0, 1}, {true, 1u << 17, 0}};
    for (const auto& c : commands) {
        n_.posted174.clear();
        n_.marker = c.marker;
        n_.mode = c.mode;
        // A running event ends the frame after the map area step, so the encounter step adds
        // nothing to what is checked here. It stays set for the rest of the test.
        n_.eventRunning = true;
        player_->update();
        ASSERT_EQ(1u, n_.posted174.size());
        EXPECT_EQ(c.flag, n_.posted174[0].first);
        EXPECT_EQ(64, n_.posted174[0].second);
    }
    EXPECT_EQ(-1, player_->mapAreaInfo().mapId);
    EXPECT_EQ(std::string::npos, printed().find("MapName"));

    // An area box without a map name is reported once per index change; the zone's slot name
    // is stored, or an empty name when the zone has no slot.
    n_.mode = 0;
    n_.areaIndex = 2;
    n_.info.instanceName = name("mab_town");
    n_.info.mapId = 5;
    n_.info.recordsVisit = true;
    player_->update();
    EXPECT_NE(std::string::npos,
              printed().find("MapAreaInformationBox<mab_town>のMapNameが設定されていないようです"));
    // Both names come from the one change of index: an empty one first, then the zone's slot name,
    // here empty too. The three frames without a box stored none. The change to index 3 below
    // gives the same pair with z_town in it.
    EXPECT_EQ((std::vector<std::string>{"", "slot:"}), n_.mapNames);
    EXPECT_EQ(2, player_->lastMapAreaIndex());
    EXPECT_EQ(5, player_->mapAreaInfo().mapId);
    EXPECT_EQ(std::vector<std::int32_t>{5}, n_.visited);
    EXPECT_EQ(5, n_.navigationMap);
    player_->update();  // same index: no report
    EXPECT_EQ(std::string::npos, printed().find("MapName"));
    n_.mapNames.clear();
    n_.areaIndex = 3;
    n_.zoneSlot = "z_town";
    player_->update();
    EXPECT_EQ((std::vector<std::string>{"", "slot:z_town"}), n_.mapNames);
    // One refresh for index 2 and one for index 3. The repeated frame at index 2 adds none.
    EXPECT_EQ(2, n_.areaRefreshes);
    // While the player may not act the index is not taken.
    n_.mayAct = false;
    n_.areaIndex = 4;
    player_->update();
    EXPECT_EQ(3, player_->lastMapAreaIndex());
}

TEST_F(PlayerControllerFrameTest, ANearEnemyPushesReasonOneAndTheEnemyKey) {
    addArea(3);
    standIn(3, 12);
    // An enemy this near wins over the encounter look-up: the descriptor gets a fixed key and an
    // empty first name, though the area's names are still filled in. Monster pop 12 has no entry,
    // so its missing setting is reported in the same frame.
    n_.enemyNotMob = 15.0f;
    n_.enemyAi = true;
    player_->update();
    EXPECT_EQ(std::vector<std::int32_t>{1}, reasons());
    ASSERT_EQ(1u, n_.given.size());
    const Descriptor& d = n_.given[0];
    // Seven f digits, 268435455: a positive number, not the -1 that stands for no territory
    // elsewhere.
    EXPECT_EQ(0xfffffff, d.key);
    EXPECT_EQ("", d.names[0]);
    EXPECT_EQ("ba3", d.names[1]);
    EXPECT_EQ("ba3", d.names[2]);
    EXPECT_EQ("area of ba3", d.names[3]);
    EXPECT_EQ(1, n_.notified);
    EXPECT_NE(std::string::npos, printed().find("モンスターポップの設定がない <12>"));
    // The descriptor is allocated and freed within the one update, so the test looks at the copy
    // the double took in given.
    EXPECT_EQ(1, n_.allocations);
    EXPECT_EQ(1, n_.frees);
}

TEST_F(PlayerControllerFrameTest, MonsterPopGivesTheTerritoryKeyAsHexadecimal) {
    addArea(3);
    addMonsterPop(12, 0x1234, windowTwoRecord("enc_noon"));
    standIn(3, 12);
    player_->update();
    ASSERT_EQ(1u, n_.given.size());
    const Descriptor& d = n_.given[0];
    // Worked through: 3 * 4096 is 0x3000, and 0x1234 | 0x3000 is 0x3234. The parts are or-ed, not
    // added, which would give 0x4234. The mask keeps 24 bits so that the shift by 8 stays within
    // 32, and the window number 2 fills the low byte: 0x323402, or the text "323402".
    const std::uint32_t key = ((0x1234u | 3u * 4096u) & 0xffffffu) << 8 | 2u;
    char text[16];
    std::snprintf(text, sizeof text, "%x", key);
    EXPECT_EQ(text, d.names[0]);
    EXPECT_EQ(std::int32_t(key), d.key);
    EXPECT_EQ("ba3", d.names[1]);
    EXPECT_EQ("area of ba3", d.names[3]);
    EXPECT_EQ("pop_entry", d.names[4]);
    EXPECT_EQ("enc_noon", d.names[5]);
    EXPECT_EQ(0.5f, d.weight);
    EXPECT_EQ(0, d.extra);
    // No folder yet: one is made from the descriptor and its first name.
    EXPECT_EQ(std::vector<std::string>{text}, n_.created);
    EXPECT_TRUE(reasons().empty());
    EXPECT_EQ("", printed().substr(0, 0));
}

TEST_F(PlayerControllerFrameTest, SafeAreasAndFolderChoices) {
    // A reason leaves no territory chosen, and the folder's own territory (-1 in those rows)
    // is then followed; the last row shows a folder that has one being followed all the same.
    const struct {
        const char* encounter;
        std::int32_t state;
        // How long the folder has been in its state. In state 1, 2.9 still refreshes the folder
        // whatever its keys, while at 3.0 the keys decide: its own key refreshes it, the next key
        // moves it on, and neither gives reason 5.
        float dwell;
        std::int32_t folderKey, nextKey;  // -2: the descriptor's key
        bool off;
        // The territory the folder already has. It is entered even in the last row, where
        // safe_area2 has pushed reason 3 in the same frame.
        std::int32_t folderTerritory;
        std::int32_t territory;  // entered, -1 none
        std::vector<std::int32_t> reasons;
        std::int32_t refreshed, movedOn;
    } cases[] = {
        {"safe_area", 12, 0.0f, 0, 0, false, 5, 5, {}, 0, 0},
        {"safe_area", 3, 0.0f, 0, 0, false, -1, -1, {2}, 0, 0},
        {"safe_area2", 12, 0.0f, 0, 0, false, -1, -1, {3}, 0, 0},
        {"enc_noon", 1, 1.0f, 0, 0, true, -1, -1, {4}, 0, 0},
        {"enc_noon", 1, 2.9f, 0, 0, false, 5, 5, {}, 1, 0},   // younger than the dwell
        {"enc_noon", 4, 9.0f, 0, 0, false, 5, 5, {}, 1, 0},   // settled
        {"enc_noon", 1, 3.0f, -2, 0, false, 5, 5, {}, 1, 0},  // same key: refreshed, then followed
        {"enc_noon", 1, 3.0f, 0, -2, false, 5, 5, {}, 0, 1},  // moved on, then followed
        {"enc_noon", 1, 3.0f, 0, 0, false, -1, -1, {5}, 0, 0},
        {"safe_area2", 1, 0.0f, 0, 0, false, 5, 5, {3}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encounter) + " state " + std::to_string(c.state) + " dwell " +
                     std::to_string(c.dwell));
        // Every row gets a new controller and an empty world, since the territory, the reasons and
        // the counters would otherwise carry over. n_ is replaced while no services are installed,
        // and SetUp then installs the same address.
        TearDown();
        n_ = Neighbours{};
        SetUp();
        addArea(3);
        addMonsterPop(12, 0x1234, windowTwoRecord(c.encounter));
        standIn(3, 12);
        // The key the step is expected to work out from monster pop code 0x1234, area 3 and window
        // 2. Rows marked -2 put it into the folder, and a 0 in a row is a key that does not match.
        const std::int32_t key = std::int32_t(encounterTerritoryKey(0x1234, 3, 2));
        n_.hasFolder = true;
        n_.folder.state = c.state;
        n_.folder.dwellSeconds = c.dwell;
        n_.folder.territory = c.folderTerritory;
        n_.folder.key = c.folderKey == -2 ? key : c.folderKey;
        n_.folder.nextKey = c.nextKey == -2 ? key : c.nextKey;
        n_.off = c.off;
        // Territory 5 alone is active, so a row that expects 5 can enter it and -1 means that none
        // was followed.
        n_.active = {5};
        player_->update();
        EXPECT_EQ(c.reasons, reasons());
        EXPECT_EQ(c.refreshed, n_.refreshed);
        EXPECT_EQ(c.movedOn, n_.movedOn);
        EXPECT_EQ(c.territory, player_->territoryId());
        EXPECT_TRUE(n_.created.empty());
    }
}

TEST_F(PlayerControllerFrameTest, SafeAreaTwoNeverYieldsATerritory) {
    addArea(3);
    addMonsterPop(12, 0x1234, windowTwoRecord("safe_area2"));
    standIn(3, 12);
    n_.active = {5};
    // Three frames give one reason 3, not three: the reasons describe the latest frame and do not
    // pile up.
    for (std::int32_t frame = 0; frame < 3; ++frame) player_->update();
    EXPECT_EQ(-1, player_->territoryId());
    EXPECT_EQ(std::vector<std::int32_t>{3}, reasons());
}

TEST_F(PlayerControllerFrameTest, EnteringLogsAndSceneFlagFiveExits) {
    addArea(3);
    addMonsterPop(12, 0x1234, windowTwoRecord("enc_noon"));
    standIn(3, 12);
    n_.hasFolder = true;
    // State 1 and a dwell of one second make a young folder, which is refreshed and followed in
    // every frame. So the reasons below come from the territory and not from the folder's age.
    n_.folder = {1, 5, 0, 0, false, 1.0f};
    n_.active = {5};
    n_.territoryNames[5] = "ter_five";
    player_->update();
    EXPECT_EQ(5, player_->territoryId());
    EXPECT_STREQ("ter_five", player_->territoryName().c_str());
    EXPECT_NE(0u, player_->eventFlags() & PlayerController::kEventInTerritory);
    EXPECT_NE(std::string::npos, printed().find("[FieldPlayerController] player enter territoryId <5>\n"));
    // Staying inside keeps the territory.
    player_->update();
    EXPECT_EQ(5, player_->territoryId());
    // Another territory while inside one: reason 7 and the territory is left.
    n_.folder.territory = 6;
    // Both are active, so reason 7 can come only from the change of territory. The frame leaves 5
    // without entering 6: the player has to be outside before another territory takes her.
    n_.active = {5, 6};
    player_->update();
    EXPECT_EQ(std::vector<std::int32_t>{7}, reasons());
    EXPECT_EQ(-1, player_->territoryId());
    EXPECT_NE(std::string::npos, printed().find("[FieldPlayerController] player exit territoryId <5>\n"));
    // A territory that is not active: reason 6.
    n_.active = {};
    player_->update();
    EXPECT_EQ(std::vector<std::int32_t>{6}, reasons());
    EXPECT_EQ(-1, player_->territoryId());
    // Back in 5, then physics not ready with scene flag 5: the exit line, bit 1 cleared.
    n_.folder.territory = 5;
    n_.active = {5};
    player_->update();
    ASSERT_EQ(5, player_->territoryId());
    // Drops what the re-entry printed, so the exit line looked for below belongs to the next frame
    // alone.
    printed();
    // Without physics the encounter step does not run, so the folder's territory is not looked at.
    // The exit has to come from scene flag 5.
    player_->setPhysicsReady(false);
    n_.flags = {5};
    player_->update();
    EXPECT_EQ(-1, player_->territoryId());
    EXPECT_EQ(0u, player_->eventFlags() & PlayerController::kEventInTerritory);
    EXPECT_NE(std::string::npos, printed().find("[FieldPlayerController] player exit territoryId <5>\n"));
    // Two whole visits to 5 and nothing for 6, which was never entered. The enter notices have an
    // empty name, the exit notices the one looked up in between.
    EXPECT_EQ((std::vector<std::string>{"enter 5 ", "exit 5 ter_five", "enter 5 ", "exit 5 ter_five"}),
              n_.notices);
}

TEST_F(PlayerControllerFrameTest, MissingSettingsAreReported) {
    // The first two rows leave out one setting each. In the third both are there and only the fldd
    // warning is left to print.
    const struct {
        bool area, pop, fldd;
        const char* text;
    } cases[] = {
        {false, true, false, "バトルエリアの設定がない <3>"},
        {true, false, false, "モンスターポップの設定がない <12>"},
        {true, true, true, "危険！ flddが残っていませんか？"},
    };
    for (const auto& c : cases) {
        TearDown();
        n_ = Neighbours{};
        SetUp();
        if (c.area) addArea(3);
        if (c.pop) addMonsterPop(12, 0x1234, windowTwoRecord("enc_noon"));
        standIn(3, 12);
        n_.fldd = c.fldd;
        player_->update();
        EXPECT_NE(std::string::npos, printed().find(c.text)) << c.text;
        EXPECT_EQ(-1, player_->territoryId());
    }
    // Ids outside the bands find no entry: the missing-setting reports name them.
    standIn(50, 450);
    player_->update();
    const std::string text = printed();
    EXPECT_NE(std::string::npos, text.find("モンスターポップの設定がない <450>"));
}

// Before her first ground cast meets an area face (no position yet, or the map's ground still
// loading) the heroine stands in no area: nothing is looked up or reported missing. Once a face
// is met, its missing area is reported.
TEST_F(PlayerControllerFrameTest, NoAreaIsReportedMissingBeforeTheGroundsFaceIsMet) {
    const struct {
        bool position, hit;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        TearDown();
        n_ = Neighbours{};
        SetUp();
        // Monster pop 0 has a complete entry, so when the face with MonsterPop 0 is met below, the
        // missing area 3 is what is left to report.
        addMonsterPop(0, 0x1234, windowTwoRecord("enc_noon"));
        n_.hasPosition = c.position;
        n_.hasHit = c.hit;
        player_->update();
        const std::string before = printed();
        EXPECT_EQ(std::string::npos, before.find("バトルエリアの設定がない")) << c.position << c.hit;
        EXPECT_EQ(std::string::npos, before.find("モンスターポップの設定がない")) << c.position << c.hit;
        EXPECT_EQ(-1, player_->territoryId());
    }
    // The loop's last row left the cast missing; standIn turns the hit on again.
    standIn(3, 0);
    n_.hasPosition = true;
    player_->update();
    EXPECT_NE(std::string::npos, printed().find("バトルエリアの設定がない <3>"));
    // A later cast that misses keeps the area last met: its missing setting is still reported.
    n_.hasHit = false;
    player_->update();
    EXPECT_NE(std::string::npos, printed().find("バトルエリアの設定がない <3>"));
}

TEST_F(PlayerControllerFrameTest, StepGatesAndTheDescriptorLivesOneFrame) {
    addArea(3);
    addMonsterPop(12, 0x1234, windowTwoRecord("enc_noon"));
    standIn(3, 12);
    const struct {
        bool event, idle;
        std::int32_t disable;
        bool physics;
        std::set<std::int32_t> flags;
        // Whether the encounter step runs. The first row has all gates open, and each row after it
        // closes exactly one: event, idle, disable count, physics, scene flag 6.
        bool step;
    } cases[] = {
        {false, true, 0, true, {}, true},   {true, true, 0, true, {}, false},
        {false, false, 0, true, {}, false}, {false, true, 1, true, {}, false},
        {false, true, 0, false, {}, false}, {false, true, 0, true, {6}, false},
    };
    for (const auto& c : cases) {
        n_.allocations = n_.frees = 0;
        n_.eventRunning = c.event;
        n_.idle = c.idle;
        n_.disable = c.disable;
        n_.flags = c.flags;
        player_->setPhysicsReady(c.physics);
        player_->update();
        // The descriptor's allocation is the sign that the step ran, since a step that runs asks
        // for exactly one.
        EXPECT_EQ(c.step ? 1 : 0, n_.allocations);
        EXPECT_EQ(n_.allocations, n_.frees);
    }
    // A failed allocation: the step runs without a descriptor (no folder, no names).
    n_.eventRunning = false;
    n_.idle = true;
    n_.disable = 0;
    n_.flags = {};
    player_->setPhysicsReady(true);
    // The territory's names and key live in the descriptor, so without one the step can neither
    // make a folder nor hand out names, and no territory is entered. The frame still has to
    // finish.
    n_.failAllocation = true;
    n_.created.clear();
    n_.given.clear();
    player_->update();
    EXPECT_TRUE(n_.created.empty());
    EXPECT_TRUE(n_.given.empty());
    EXPECT_EQ(-1, player_->territoryId());
}

TEST_F(PlayerControllerFrameTest, BlinkRunsInTheStepAndEndsOutsideIt) {
    standIn(3, 12);
    // The states read here are 2 while the blink shows and 1 once it has ended. Area 3 and monster
    // pop 12 have no settings in this test, and the blink runs all the same.
    player_->armBlink(4.0f);
    player_->update();  // shows
    EXPECT_EQ(1, n_.shown);
    EXPECT_EQ(2, player_->blinkState());
    n_.idle = false;  // the step does not run: the blink ends
    player_->update();
    EXPECT_EQ(1, n_.hidden);
    EXPECT_EQ(1, player_->blinkState());
}

// The installed services over the layout collision of the map services: the segment, its
// options and the hit face's attribute look-up.
struct CastRecord {
    float from[4], to[4];
    std::uint32_t options = 0;
    bool hit = true;
    std::int32_t calls = 0;
};
// Global because the hook below captures nothing. Its address also serves as the hit face, which
// lets the look-up check that it is handed back the same face. It outlives the test, so the test
// resets it at the end.
CastRecord gCast;

TEST(PlayerFieldServicesTest, TheAreaCastGoesThroughTheLayoutCollisionOfTheMapServices) {
    const scene::MapServiceHooks saved = scene::mapServiceHooks();
    scene::MapServiceHooks hooks = saved;
    hooks.castLayoutSegment = [](const float from[4], const float to[4], std::uint32_t options,
                                 scene::LayoutCollisionHit* out) {
        std::memcpy(gCast.from, from, sizeof gCast.from);
        std::memcpy(gCast.to, to, sizeof gCast.to);
        gCast.options = options;
        ++gCast.calls;
        if (!gCast.hit) return false;
        out->hasAttributes = true;
        out->face = &gCast;
        // Answers two names and refuses the rest, so the checks can tell what happens to an
        // attribute the face lacks: "MapBlock" falls to 0 and the level keeps its 2.
        out->attribute = [](const void* face, const char* n, std::int32_t* value) {
            if (face != &gCast) return false;
            if (std::string(n) == "BattleArea") return *value = 7, true;
            if (std::string(n) == "MainArea") return *value = 4, true;
            return false;
        };
        return true;
    };
    scene::setMapServiceHooks(hooks);
    // With no services of a test's own, playerFieldServices() answers with the installed ones,
    // which go through the hooks set above.
    setPlayerFieldServices(nullptr);
    FieldInterface::create();
    PlayerController* player = PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    // Old values that the cast has to treat differently, so neither may start at 0.
    player->setAreaAttribute(PlayerController::kAreaMapBlock, 9);
    player->setAreaAttribute(PlayerController::kAreaLevel, 2);
    const float ground[3] = {1.0f, 5.0f, -2.0f};
    player->updateAreaAttributes(ground, playerFieldServices());
    EXPECT_EQ(1, gCast.calls);
    // The segment is vertical. From a ground height of 5 it starts one unit above, at 6, and ends
    // 1000 below, at -995, with x and z unchanged.
    EXPECT_EQ(6.0f, gCast.from[1]);
    EXPECT_EQ(-995.0f, gCast.to[1]);
    EXPECT_EQ(1.0f, gCast.to[0]);
    EXPECT_EQ(-2.0f, gCast.to[2]);
    EXPECT_EQ(257u, gCast.options);
    EXPECT_EQ(7, player->areaAttribute(PlayerController::kAreaBattle));
    EXPECT_EQ(4, player->areaAttribute(PlayerController::kAreaMain));
    EXPECT_EQ(0, player->areaAttribute(PlayerController::kAreaMapBlock));
    EXPECT_EQ(2, player->areaAttribute(PlayerController::kAreaLevel));
    // No hit: "MapBlock" alone goes back to 0; a hit face's look-up is not kept past it.
    gCast.hit = false;
    player->setAreaAttribute(PlayerController::kAreaMapBlock, 9);
    player->updateAreaAttributes(ground, playerFieldServices());
    EXPECT_EQ(0, player->areaAttribute(PlayerController::kAreaMapBlock));
    EXPECT_EQ(7, player->areaAttribute(PlayerController::kAreaBattle));
    std::int32_t value = 0;
    // After a miss the look-up must fail although BattleArea is still 7 in the controller. The
    // controller keeps the value, but the services drop the face pointer, which may not be valid
    // past its cast.
    EXPECT_FALSE(playerFieldServices().hitAttribute("BattleArea", &value));
    FieldInterface::destroy();
    scene::setMapServiceHooks(saved);
    gCast = CastRecord{};
}

// The installed services keep the player's map in the field root's navigation map: a change of
// map is told once with the map it leaves, and the heroine's control gives it her position.
TEST(PlayerFieldServicesTest, ThePlayersMapAndPositionGoToTheNavigationMapsPlayerEntry) {
    // Keeps the double for everything but the navigation map. The two calls name
    // PlayerFieldServices outright, which skips the double's own versions and reaches the
    // installed behaviour.
    struct RootNavigation : Neighbours {
        std::int32_t navigationMapId() override { return PlayerFieldServices::navigationMapId(); }
        void setNavigationMapId(std::int32_t id) override { PlayerFieldServices::setNavigationMapId(id); }
        void onMapChanged(std::int32_t from, std::int32_t to) override { changes.push_back({from, to}); }
        std::vector<std::pair<std::int32_t, std::int32_t>> changes;
    } services;
    // No root: no map, and nothing is stored.
    EXPECT_EQ(-1, services.navigationMapId());
    // The 4, like the position after it, is dropped: once a root exists its player entry still
    // starts at map -1 and x 0.
    services.setNavigationMapId(4);
    const float early[4] = {1, 2, 3, 1};
    playerObjectHost().setNavigationPosition(early);

    setPlayerFieldServices(&services);
    FieldInterface::create();
    PlayerController* player = PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    NavigationMapManager& nav = FieldInterface::getInstance()->navigationMap();
    EXPECT_EQ(-1, nav.playerEntry().mapId);
    services.eventRunning = true;  // the frame ends after the area step
    services.areaIndex = 2;
    // The repeated 5 tells nothing, and -1 is neither stored nor told, so the change to 7 is told
    // as leaving 5. The area index stays 2 throughout, so the map is followed in every frame and
    // not just when the index changes.
    const std::int32_t maps[] = {5, 5, -1, 7};
    for (std::int32_t map : maps) {
        services.info.mapId = map;
        player->update();
    }
    EXPECT_EQ(7, nav.playerEntry().mapId);
    EXPECT_EQ(7, services.navigationMapId());
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{-1, 5}, {5, 7}}), services.changes);

    EXPECT_EQ(0.0f, nav.playerEntry().position.x);
    const float at[4] = {4, -5, 6, 1};
    playerObjectHost().setNavigationPosition(at);
    EXPECT_EQ(4.0f, nav.playerEntry().position.x);
    EXPECT_EQ(-5.0f, nav.playerEntry().position.y);
    EXPECT_EQ(6.0f, nav.playerEntry().position.z);
    EXPECT_EQ(7, nav.playerEntry().mapId);  // the position leaves the map alone
    FieldInterface::destroy();
    setPlayerFieldServices(nullptr);
}

// The spawn's encounter unlock is the scene's second movement-pause byte; the first, which
// mirrors the encounter flag, is left alone.
TEST(PlayerFieldServicesTest, TheSpawnsEncounterUnlockClearsTheScenesSecondPauseByte) {
    PlayerFieldServices services;
    // Both bytes start at 1, so clearing the wrong one, or both, would show. They belong to the
    // scene and outlive the test, which is why the first is set back at the end.
    scene::api::SetMovementPauseByte(1);
    scene::api::SetSceneByteFlagB(1);
    services.clearEncounterLock();
    EXPECT_EQ(0, scene::api::GetSceneByteFlagB());
    EXPECT_EQ(1, scene::api::GetMovementPauseByte());
    scene::api::SetMovementPauseByte(0);
}

TEST(EncountReasonListTest, TheNinthReasonIsDroppedAndTheFirstEightKeepTheirOrder) {
    scene::EncountReasonList list;
    // push answers false for the ninth code and leaves the list as it was. The codes run from 1,
    // so the entry at i must be i + 1.
    for (std::int32_t code = 1; code <= 9; ++code) EXPECT_EQ(code <= 8, list.push(code));
    ASSERT_EQ(8, list.count());
    for (std::int32_t i = 0; i < 8; ++i) EXPECT_EQ(i + 1, list.at(i));
    list.clear();
    EXPECT_EQ(0, list.count());
}

TEST_F(PlayerControllerFrameTest, SpawnWithoutALeaderAndTheSpawnRecord) {
    n_.hasLeader = false;
    // Five attributes of 7 bits each, lowest first: 5 at bit 0, 17 at 7, 127 (the largest that
    // fits) at 14, 0 at 21 and 64 at 28. The last needs the ull, since 64 shifted by 28 is 2 to
    // the 34th and does not fit in 32 bits.
    n_.packedModel = 5u | 17u << 7 | 127u << 14 | 0u << 21 | 64ull << 28;
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    player_->reset();
    // 7 is the new field object's id. The second argument, 0x30, comes back as 48 in the "scene 2
    // 48" call below. Without a leader the spawn reports it and goes on with p_idrel.
    EXPECT_EQ(7, player_->spawnPartyLeader(m, 0x30));
    EXPECT_NE(std::string::npos, printed().find("パーティリーダーが設定されていません。"));
    EXPECT_EQ("create p_idrel", n_.calls[0]);
    EXPECT_TRUE(player_->costumeLa00());
    EXPECT_FALSE(player_->costumeZe00());
    const std::int32_t attributes[5] = {5, 17, 127, 0, 64};
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(attributes[i], player_->modelAttribute(i));
    // The spawn fills all four entries of the ring, so a reader of older matrices sees the spawn
    // point and not a place from before it.
    for (std::int32_t i = 0; i < 4; ++i) {
        float ring[16];
        player_->matrixRingAt(i, ring);
        EXPECT_EQ(0, std::memcmp(ring, m, sizeof m));
    }
    float world[16];
    player_->copyWorldMatrix(world);
    EXPECT_EQ(0, std::memcmp(world, m, sizeof m));
    EXPECT_EQ(std::vector<float>(m, m + 16), n_.returnStored);
    EXPECT_EQ(0x10003, player_->playerHandle());
    EXPECT_EQ(41, player_->objectControlId());
    EXPECT_EQ(1, player_->eventCount());
    std::vector<std::int32_t> events;
    player_->runEvents([&](std::int32_t e) { events.push_back(e); });
    EXPECT_EQ(std::vector<std::int32_t>{15}, events);
    EXPECT_NE(0u, player_->eventFlags() & PlayerController::kEventSpawned);
    // A spawn leaves physics not ready, which also keeps the encounter step from running until
    // something sets it.
    EXPECT_FALSE(player_->physicsReady());
    EXPECT_EQ(0x20001, player_->aiFactorId());
    EXPECT_EQ(15.0f, n_.factorRadius);
    EXPECT_EQ(-2, n_.factorOwner);
    EXPECT_EQ(255, n_.factorPriority);
    // The whole sequence is fixed, not just its members. The object is placed twice: once after it
    // is activated and again after control 41 is bound to it.
    const std::vector<std::string> order = {"create p_idrel", "matrix",   "folders",        "unlock",
                                            "scene 2 48",     "activate", "place",          "chara",
                                            "bind 7 41",      "place",    "model p_hy_la00"};
    EXPECT_EQ(order, n_.calls);
    // A second spawn releases the first registration.
    n_.leader = "p_hero";
    n_.hasLeader = true;
    n_.model = "p_hy_ze00";
    player_->spawnPartyLeader(m, 0);
    // 0x20001 is the factor of the first spawn. If it were not released here, its registration
    // would be left behind when the controller stores the new id.
    EXPECT_EQ(std::vector<std::int32_t>{0x20001}, n_.releasedFactors);
    EXPECT_TRUE(player_->costumeZe00());
    EXPECT_FALSE(player_->costumeLa00());
}

TEST_F(PlayerControllerFrameTest, ASpawnWithoutAFieldObjectBuildsNothing) {
    // Creating the object fails. The spawn stops after that one call, and the handle SetUp gave
    // the controller is gone as well.
    n_.nextObject = -1;
    EXPECT_EQ(-1, player_->spawnPartyLeader(nullptr, 0));
    EXPECT_EQ(std::vector<std::string>{"create p_hero"}, n_.calls);
    EXPECT_EQ(-1, player_->playerHandle());
    EXPECT_EQ(-1, player_->objectControlId());
    EXPECT_EQ(0, player_->eventCount());
}

TEST_F(PlayerControllerFrameTest, SpawnMatrixChoiceAndThePartyChangeExit) {
    float ret[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1};
    float mark[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 8, 0, 1};
    std::memcpy(n_.returnM, ret, sizeof ret);
    std::memcpy(n_.markerM, mark, sizeof mark);
    const struct {
        bool hasReturn, hasMarker;
        // With a null matrix the return point comes first (x 7), then the marker (y 8), then the
        // identity. The check of world[0] tells that identity from a matrix of zeros.
        float x, y;
    } cases[] = {{true, true, 7, 0}, {false, true, 0, 8}, {false, false, 0, 0}};
    for (const auto& c : cases) {
        n_.hasReturn = c.hasReturn;
        n_.hasMarker = c.hasMarker;
        player_->spawnPartyLeader(nullptr, 0);
        float world[16];
        player_->copyWorldMatrix(world);
        EXPECT_EQ(c.x, world[12]);
        EXPECT_EQ(c.y, world[13]);
        EXPECT_EQ(1.0f, world[0]);
    }
    // A party change inside territory 3 logs its own exit; inside territory 0 it does not.
    printed();
    player_->enterTerritory(3, name("ter_three"));
    player_->spawnPartyLeader(nullptr, 0);
    EXPECT_EQ(-1, player_->territoryId());
    EXPECT_NE(std::string::npos,
              printed().find("[FieldPlayerController] player exit territoryId for PartyChange<3>\n"));
    player_->enterTerritory(0, name("ter_zero"));
    printed();
    player_->spawnPartyLeader(nullptr, 0);
    // Territory 0 is not just left unlogged: the player is still in it after the spawn.
    EXPECT_EQ(0, player_->territoryId());
    EXPECT_EQ(std::string::npos, printed().find("PartyChange"));
}

TEST_F(PlayerControllerFrameTest, AutoMoveModesAndTheMoveVectorAndViewTests) {
    const float target[4] = {5, 0, 5, 1};
    const struct {
        bool own;
        std::int32_t movement, mode, kept;
        bool active;
    } cases[] = {
        {true, 1, 2, 0, true}, {true, 0, 2, 1, true}, {true, 1, 0, 0, true}, {false, 1, 1, 1, false}};
    for (const auto& c : cases) {
        // The controller keeps its auto move from row to row, so every row first turns it off, the
        // second time with own movement on, and only then sets its own conditions.
        player_->setAutoMove(false, target, 1.0f, 0);
        n_.ownMovement = true;
        player_->setAutoMove(false, target, 1.0f, 0);  // inactive again
        n_.ownMovement = c.own;
        n_.movement = c.movement;
        EXPECT_EQ(c.kept, player_->setAutoMove(true, target, 2.0f, c.mode));
        EXPECT_EQ(c.active, player_->autoMoveActive());
    }
    const struct {
        std::int32_t mode;
        // In mode 0 the two vectors do not matter. In mode 2 the move vector is free only if
        // neither is set.
        bool a, b, free;
    } vectors[] = {
        {0, true, true, true}, {2, false, false, true}, {2, true, false, false}, {2, false, true, false}};
    for (const auto& v : vectors) {
        player_->setModeWord(v.mode);
        n_.vectorA = v.a;
        n_.vectorB = v.b;
        EXPECT_EQ(v.free, player_->isMoveVectorFree());
    }
    n_.inView = true;
    EXPECT_TRUE(player_->isPlayerInView());
    // The double still answers that she is in view, so the false comes from the controller having
    // no player.
    player_->setPlayer(-1, -1, -1, -1);
    EXPECT_FALSE(player_->isPlayerInView());
}

TEST_F(PlayerControllerFrameTest, AutoSaveIsAskedForOnlyWhenEverythingAllowsIt) {
    const struct {
        bool request, mayAct, event, slow, entry;
        // Bit 7 of the mode allows the save, or else the application does. The 0x7f row sets all
        // the bits below bit 7 and is still refused.
        std::uint32_t mode;
        bool application;
        std::int32_t actionState;
        // Asked and taken differ on purpose. A request that is refused for its mode, state flag,
        // message entry or action state is used up without a save. Only while the player may not
        // act or an event runs does it wait for a later frame.
        bool asked, taken;
    } cases[] = {
        {true, true, false, false, true, 1u << 7, false, 0, true, true},
        {true, true, false, false, true, 0, true, 0, true, true},
        {true, true, false, false, true, 0x7f, false, 0, false, true},
        {true, true, false, true, true, 1u << 7, false, 0, false, true},
        {true, true, false, false, false, 1u << 7, false, 0, false, true},
        {true, true, false, false, true, 1u << 7, false, 4, false, true},
        {true, false, false, false, true, 1u << 7, false, 0, false, false},
        {true, true, true, false, true, 1u << 7, false, 0, false, false},
        {false, true, false, false, true, 1u << 7, false, 0, false, false},
    };
    for (const auto& c : cases) {
        n_.autoSaves = 0;
        n_.stateBits.clear();
        if (c.request) n_.stateBits.insert(6);
        n_.mayAct = c.mayAct;
        n_.eventRunning = c.event;
        player_->setStateFlags(c.slow ? PlayerController::kStateOnGround : 0);
        n_.messageEntry = c.entry;
        n_.mode = c.mode;
        n_.applicationAllows = c.application;
        player_->setFieldActionState(c.actionState);
        player_->tryAutoSave();
        EXPECT_EQ(c.asked ? 1 : 0, n_.autoSaves);
        // State bit 6 holds the request, so it must survive exactly in the rows that asked but
        // were not taken.
        EXPECT_EQ(c.request && !c.taken, n_.stateBits.count(6) != 0);
    }
}

TEST_F(PlayerControllerFrameTest, ReleaseForgetsThePlayerAndFreesHerObjects) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    player_->spawnPartyLeader(m, 0);
    player_->setHeadController(0, 91);
    player_->armBlink(4.0f);
    // The spawn has just cleared this, and the blink runs only inside the step, so without it
    // there would be no blink for the release to end.
    player_->setPhysicsReady(true);
    n_.calls.clear();
    player_->update();  // the blink shows
    EXPECT_EQ(7, player_->releasePlayer());
    EXPECT_EQ(1, n_.hidden);
    EXPECT_EQ(-1, player_->playerObjectId());
    EXPECT_EQ(-1, player_->playerHandle());
    EXPECT_EQ(-1, player_->objectControlId());
    EXPECT_EQ(-1, player_->headController(0));
    // What hangs on the object goes first: the heads, then control 41, then object 7 itself. The
    // ride is dropped last, and also when there is no player left.
    const std::vector<std::string> order = {"detach heads", "remove control 41", "release 7", "drop ride"};
    EXPECT_EQ(order, n_.calls);
    // Nothing left to release a second time but the ride.
    n_.calls.clear();
    EXPECT_EQ(-1, player_->releasePlayer());
    EXPECT_EQ(std::vector<std::string>{"drop ride"}, n_.calls);
}

}  // namespace
}  // namespace vireo::field::test
