// Puzzle mode through a real zone interface over the game's answers where their owners exist:
// the background loader's current set, the database's current character set, the cinema
// controller's puzzle background, the field object manager's suspension and the party
// record's zone-change place. The waits nobody owns yet answer as ready neighbours do.
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/db/chara/DatabaseResourceNames.h>
#include <app/common/db/party/DatabaseZoneRecord.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneServices.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/MapSetRowWriter.h>

#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

FixedName puzzleName(const char* text) { return FixedName::fromText(text); }

// The game's answers for the operations whose owners exist; the puzzle's other neighbours
// are ready at once. A character-set request becomes the database's current set, as the
// loader's request does.
class PuzzleRoad : public zone::ZoneServices {
public:
    GameZoneServices game{nullptr};
    std::vector<std::string> charaSets;
    bool returnFlag = true;

    FixedName backgroundLoaderSet() override { return game.backgroundLoaderSet(); }
    FixedName playerCharaSet() override { return game.playerCharaSet(); }
    void fieldResumeObjects() override { game.fieldResumeObjects(); }
    void naviMapHide() override { game.naviMapHide(); }
    void naviMapRestore() override { game.naviMapRestore(); }
    void resetPuzzleBackground(const FixedName& name) override { game.resetPuzzleBackground(name); }
    void restorePuzzlePosition(const float (&position)[4], const char* name0, const char* name1) override {
        game.restorePuzzlePosition(position, name0, name1);
    }
    void requestCharasetLoad(const FixedName& name) override {
        charaSets.emplace_back(name.c_str());
        db::setCurrentCharaSetName(name);
    }
    FixedName puzzleCharaSet(const FixedName&) override { return FixedName::fromText("chset_pz_gear"); }
    bool puzzleInstancesReady() override { return true; }
    bool fieldObjectsReady() override { return true; }
    bool puzzleReturnFlag() override { return returnFlag; }
};

class PuzzleDeny : public zone::ZoneStateServices {
public:
    std::int32_t counter = 0;
    void deny(bool release) override { counter += release ? -1 : 1; }
    std::int32_t denyCounter() override { return counter; }
    void setDenyCounter(std::int32_t v) override { counter = v; }
    bool currentZoneFlags(std::uint32_t* flags) override {
        *flags = 0;
        return true;
    }
};

struct PuzzleCinemas : cinema::CinemaServices {
    bool findSuccession(const FixedName&, cinema::SuccessionRow* row) override {
        *row = cinema::SuccessionRow{{0x3FFFFu << 9, 0x3FFFFu, 0}};  // no triggers, no waits
        return true;
    }
    void* takeScriptContext(std::int32_t) override { return &token; }
    // The background's script runs until it is stopped.
    bool runScript(void*, const FixedName&, const FixedName&, const FixedName*) override { return stopped; }
    void stopScript(void*) override { stopped = true; }
    int token = 0;
    bool stopped = false;
};

loader::MapSetRow gPuzzleRow = loader::testing::mapSetRow(3, {});

class GameZonePuzzle : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        ThreadUtil::initialize();
        main::initScriptTaskIds(7);
        db::setCurrentCharaSetName(FixedName{});
        db::resetZoneRecord();
    }
    void TearDown() override {
        db::setCurrentCharaSetName(FixedName{});
        db::resetZoneRecord();
        main::testing::resetScriptTaskIds();
    }
    std::int32_t begin(zone::ZoneInterface& zones) {
        const float position[4] = {12.4f, -2.0f, 30.6f, 1.0f};
        for (std::int32_t call = 1; call <= 40; ++call)
            if (zones.puzzleModeBegin(puzzleName("pz_gear"), position, "pos_gear_gate", "gear_hall") == 1) return call;
        return -1;
    }
    std::int32_t end(zone::ZoneInterface& zones, bool keep) {
        for (std::int32_t call = 1; call <= 40; ++call)
            if (zones.puzzleModeEnd(keep) == 1) return call;
        return -1;
    }
    PuzzleRoad road_;
    PuzzleDeny deny_;
};

// The zone loads the database's current set, and the player's set while none was loaded.
TEST_F(GameZonePuzzle, TheZonesCharacterSetIsTheDatabasesCurrentOne) {
    GameZoneServices zone(nullptr);
    EXPECT_EQ(FixedName::fromText("chset_only_pc"), zone.playerCharaSet());
    db::setCurrentCharaSetName(FixedName::fromText("chset_hist02"));
    EXPECT_EQ(FixedName::fromText("chset_hist02"), zone.playerCharaSet());
}

// The puzzle remembers the map set the background loader holds and, on its end, loads the
// character set that was current before its own again (not its own set a second time).
TEST_F(GameZonePuzzle, ThePuzzleKeepsTheMapSetAndGivesTheCharacterSetBack) {
    zone::ZoneInterface zones(nullptr, &deny_, &road_);
    loader::BgLoader bg;
    loader::BgLoaderHooks hooks;
    hooks.findMapSetRow = [](const FixedName& name) -> const std::uint8_t* {
        return name == FixedName::fromText("mset_gear") ? reinterpret_cast<const std::uint8_t*>(gPuzzleRow.words)
                                                         : nullptr;
    };
    hooks.mapSetSheetsLoaded = [] { return true; };
    hooks.locationOfMapSet = [](const FixedName&) { return 3; };
    hooks.readFile = [](std::uint64_t, std::int32_t* size) -> void* {
        *size = 0;
        return nullptr;
    };
    bg.setHooks(hooks);
    bg.requestMapSet(FixedName::fromText("mset_gear"));
    ASSERT_EQ(FixedName::fromText("mset_gear"), bg.currentMapSet());
    db::setCurrentCharaSetName(FixedName::fromText("chset_hist02"));

    ASSERT_EQ(10, begin(zones));
    EXPECT_STREQ("mset_gear", zones.puzzleState().backgroundSet);
    EXPECT_EQ(FixedName::fromText("chset_pz_gear"), db::getCurrentCharaSetName());
    ASSERT_NE(-1, end(zones, false));
    const std::vector<std::string> expected = {"chset_pz_gear", "chset_hist02"};
    EXPECT_EQ(expected, road_.charaSets);
    EXPECT_EQ(FixedName::fromText("chset_hist02"), db::getCurrentCharaSetName());

    // Kept, the puzzle's end loads nothing.
    road_.charaSets.clear();
    ASSERT_EQ(10, begin(zones));
    ASSERT_NE(-1, end(zones, true));
    EXPECT_EQ(std::vector<std::string>{"chset_pz_gear"}, road_.charaSets);
}

// Without a background loader the puzzle remembers no set.
TEST_F(GameZonePuzzle, WithoutABackgroundLoaderThePuzzleKeepsNoMapSet) {
    ASSERT_EQ(nullptr, loader::getBgLoader());
    zone::ZoneInterface zones(nullptr, &deny_, &road_);
    ASSERT_EQ(10, begin(zones));
    EXPECT_STREQ("", zones.puzzleState().backgroundSet);
}

// The end quits the puzzle background's cinema, gives the field objects back what their
// suspension took, and returns the party record's zone-change place to where the puzzle began.
TEST_F(GameZonePuzzle, TheEndQuitsItsBackgroundResumesTheObjectsAndRestoresThePlace) {
    PuzzleCinemas services;
    auto controller = std::make_unique<cinema::CinemaController>(&services);
    cinema::setCinemaController(controller.get());
    controller->setZoneSync(true);
    const FixedName background = FixedName::fromText("sys_puzzlebg"), succession = FixedName::fromText("suc_pz");
    ASSERT_NE(0u, controller->createCinema(0, &background, &succession, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr));
    for (std::int32_t i = 0; i < 5; ++i) controller->update();
    ASSERT_NE(nullptr, controller->findContext(background)) << "a puzzle background plays until it is quit";
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    ASSERT_NE(nullptr, objects);
    const std::int32_t rotation[4] = {0, 90, 0, 0}, elsewhere[4] = {500, 0, 500, 1};
    db::storeZoneChange(elsewhere, rotation, "pos_far", "far_hall");

    zone::ZoneInterface zones(nullptr, &deny_, &road_);
    zones.stateMachine().setState(zone::STATE_FIELD_IDLE);
    ASSERT_EQ(10, begin(zones));
    objects->suspendObjects(0);
    ASSERT_NE(0u, objects->stateWord & field::FieldObjectManager::kStateSuspended);
    ASSERT_NE(-1, end(zones, false));

    for (std::int32_t i = 0; i < 30 && controller->findContext(background); ++i) controller->update();
    EXPECT_EQ(nullptr, controller->findContext(background)) << "the puzzle background goes";
    EXPECT_EQ(0u, objects->stateWord & field::FieldObjectManager::kStateSuspended);
    const db::ZoneChangeRecord record = db::getZoneChangeRecord();
    const std::int32_t place[4] = {12, -2, 31, 1};
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(place[i], record.position[i]) << i;
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(rotation[i], record.rotation[i]) << i;
    EXPECT_EQ(FixedName::fromText("pos_gear_gate"), record.names[0]);
    EXPECT_EQ(FixedName::fromText("gear_hall"), record.names[1]);
    EXPECT_EQ(zone::STATE_RESTART, zones.stateMachine().getStateValue());

    // Without the return flag the place stays as it is.
    db::storeZoneChange(elsewhere, rotation, "pos_far", "far_hall");
    road_.returnFlag = false;
    zone::ZoneInterface again(nullptr, &deny_, &road_);
    ASSERT_EQ(10, begin(again));
    ASSERT_NE(-1, end(again, false));
    EXPECT_EQ(FixedName::fromText("pos_far"), db::getZoneChangeRecord().names[0]);

    field::FieldObjectManager::destroy();
    cinema::setCinemaController(nullptr);
}

// The navigation map's target is put aside while the puzzle runs and comes back at its end.
TEST_F(GameZonePuzzle, TheNavigationTargetIsHiddenWhileThePuzzleRuns) {
    field::FieldInterface* root = field::FieldInterface::create();
    ASSERT_NE(nullptr, root);
    field::NavigationMapManager::Target target;
    target.ids[0] = 4;
    target.ids[1] = 17;
    root->navigationMap().setTarget(target);
    zone::ZoneInterface zones(nullptr, &deny_, &road_);
    ASSERT_EQ(10, begin(zones));
    EXPECT_TRUE(root->navigationMap().target().isNone());
    ASSERT_NE(-1, end(zones, true));
    EXPECT_EQ(4, root->navigationMap().target().ids[0]);
    EXPECT_EQ(17, root->navigationMap().target().ids[1]);
    field::FieldInterface::destroy();
}

}  // namespace
}  // namespace vireo
