// The zone reaches the cinemas through the game's zone services: creation opens and closes
// with the zone, and a running cinema is seen by its handle.
#include <app/common/io/ExeConfig.h>
#include <util/lib_gf/Config.h>
#include <app/common/GameMain/cinema/GameCinemaServices.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/field/FieldObjectManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>

#include <gtest/gtest.h>

#include "DbSheetFixture.h"

#include <memory>

namespace {

using vireo::cinema::CinemaController;
using vireo::cinema::SuccessionRow;

// Lets a cinema be created without sheets or a script machine: each succession asked for is found,
// and each script context is the address of the same member.
struct Services : vireo::cinema::CinemaServices {
    // The name is ignored and the same row is given for all. 0x3FFFF is eighteen set bits, and a
    // signed field made of set bits alone reads -1, the value that the sheet rows further down use
    // for a trigger or wait that is not there.
    bool findSuccession(const FixedName&, SuccessionRow* row) override {
        *row = SuccessionRow{{0x3FFFFu << 9, 0x3FFFFu, 0}};  // no triggers, no waits
        return true;
    }
    // Any task gets this same pointer. It is never null and stays valid as long as the fixture
    // does, and the number behind it is not used here.
    void* takeScriptContext(std::int32_t) override { return &token; }
    int token = 0;
};

// The two zone services are built over a null game and get no controller either: they reach the
// one registered through setCinemaController. A test can therefore act through the services and
// check the result on the controller itself.
class ZoneCinemaHooks : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        // The task ids are set up before any cinema can be created, since each context carries one
        // as its handle. They are shared state, so TearDown resets them.
        vireo::main::initScriptTaskIds(7);
        controller = std::make_unique<CinemaController>(&services);
        vireo::cinema::setCinemaController(controller.get());
    }
    void TearDown() override {
        // The registration goes first and the controller after it, so that the services cannot
        // reach a controller that is already destroyed. A test that has cleared the registration
        // itself can still pass through here.
        vireo::cinema::setCinemaController(nullptr);
        controller.reset();
        vireo::main::testing::resetScriptTaskIds();
    }
    // Declared ahead of the controller, which is given its address: members are destroyed in
    // reverse order, so the services outlive their user.
    Services services;
    std::unique_ptr<CinemaController> controller;
    vireo::GameZoneStateServices state{nullptr};
    vireo::GameZoneServices zone{nullptr};
};

TEST_F(ZoneCinemaHooks, ScriptCinemaOfTheZoneRunsAndIsKnownByItsHandle) {
    EXPECT_FALSE(state.cinemaRunning());
    // The same call is made twice, before and after the zone is ready. The first is dropped, not
    // queued, and only the second leads to a context.
    state.createScriptCinema("telepo_start", "suc_telepo", "telepo_end");
    EXPECT_FALSE(zone.cinemaPlaying());  // creation is closed until the zone is ready

    zone.cinemaZoneReady(true);
    EXPECT_TRUE(controller->isZoneSync());
    state.createScriptCinema("telepo_start", "suc_telepo", "telepo_end");
    const vireo::cinema::CinemaContext* c = controller->findContext(FixedName::fromText("telepo_start"));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(0, c->getKind());
    EXPECT_EQ(FixedName::fromText("telepo_end"), c->exitMethod);
    EXPECT_TRUE(zone.cinemaPlaying());
    EXPECT_TRUE(state.cinemaRunning());
    // The handle the zone works with is the context's task id, cast to a signed number. Zero and
    // the next id up are both refused, so the question is answered by exact match and not merely
    // by whether something is running.
    EXPECT_TRUE(state.cinemaKnown(static_cast<std::int32_t>(c->taskId)));
    EXPECT_FALSE(state.cinemaKnown(0));
    EXPECT_FALSE(state.cinemaKnown(static_cast<std::int32_t>(c->taskId + 1)));

    zone.cinemaStop();
    // A stop need not end the cinema at once: the controller is updated until it has wound down.
    // The limit of 30 updates keeps a cinema that never ends from hanging the test, and the two
    // checks after the loop then fail instead.
    for (int i = 0; i < 30 && state.cinemaRunning(); ++i) controller->update();
    EXPECT_FALSE(zone.cinemaPlaying());
    EXPECT_FALSE(state.cinemaRunning());
    zone.cinemaZoneReady(false);
    EXPECT_FALSE(controller->isZoneSync());
}

TEST_F(ZoneCinemaHooks, ScriptCallBitAndDebugModeReachTheControllerFlags) {
    // The guard does not block creation. A cinema created while it is set still gets a handle
    // other than zero, but the controller notes the violation in a second flag.
    state.setCinemaFlag(CinemaController::kAutoStartGuard, true);
    EXPECT_NE(0u, controller->flags() & CinemaController::kAutoStartGuard);
    zone.cinemaZoneReady(true);
    const FixedName n = FixedName::fromText("guarded"), s = FixedName::fromText("suc_x");
    // Goes to the controller directly, with only a name and a succession; the zone has to be ready
    // first, as for a script cinema.
    ASSERT_NE(0u, controller->createCinema(0, &n, &s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_NE(0u, controller->flags() & CinemaController::kAutoStartViolation);
    state.setCinemaFlag(CinemaController::kAutoStartGuard, false);
    EXPECT_EQ(0u, controller->flags() & CinemaController::kAutoStartGuard);
    state.resumeCinema();  // every context resumed; nothing else changes
    EXPECT_NE(nullptr, controller->findContext(n));

    // The database's byte follows bit 1 of the controller's flag word.
    controller->setCinemaDebugMode(true);
    // isSkipping() is static and asks no particular controller, so the mode is seen through shared
    // state.
    EXPECT_TRUE(CinemaController::isSkipping());
    // Turning the mode off again also keeps it from leaking into later tests.
    controller->setCinemaDebugMode(false);
    EXPECT_FALSE(CinemaController::isSkipping());
}

TEST_F(ZoneCinemaHooks, WithoutAControllerEveryAnswerIsNone) {
    // Only the registration is removed; the controller object stays alive. That is what lets the
    // last check show that cinemaZoneReady(true) did not reach it.
    vireo::cinema::setCinemaController(nullptr);
    state.createScriptCinema("a", "b", "c");
    zone.cinemaZoneReady(true);
    zone.cinemaStop();
    state.setCinemaFlag(0x400, true);
    state.resumeCinema();
    EXPECT_FALSE(state.cinemaRunning());
    EXPECT_FALSE(state.cinemaKnown(1));
    EXPECT_FALSE(zone.cinemaPlaying());
    EXPECT_FALSE(controller->isZoneSync());
}

// Successions come from rows of "r_succession" written by the pack's sheet writer.
class GameCinemaSuccessions : public vireo::db::test::DbSheetTest {};

// Reads packed fields back from two rows, one that fills ten columns and one that fills just two.
TEST_F(GameCinemaSuccessions, RowsDecodeIntoTheirFields) {
    vireo::GameCinemaServices services{nullptr};
    SuccessionRow row;
    EXPECT_FALSE(services.findSuccession(FixedName::fromText("suc_x"), &row));  // no sheet yet
    // The numbers probe the field widths: 8191 is 2^13 - 1, the largest that thirteen bits hold,
    // so a field read one bit short would give 4095. The -1 entries come back as -1 only if the
    // sign is extended, and 200 still fits a signed nine-bit field, which ends at 255.
    vireo::db::test::addSheet("r_succession",
                              {{"suc_x",
                                {{"u1RideOffGalloon", "1"},
                                 {"i2UserControlMode", "0"},
                                 {"i9ZoneStateChangeTriggerOnEnter", "12"},
                                 {"i9ZoneStateWait", "-1"},
                                 {"u1EventSkipAble", "1"},
                                 {"i9ZoneStateChangeTriggerOnExit", "-1"},
                                 {"i9ZoneStateExit", "200"},
                                 {"u13CameraInterporationTimeOnEnter", "8191"},
                                 {"u13CameraInterporationTimeOnExit", "500"},
                                 {"u1FieldActiveFlag", "1"}}},
                               {"suc_y", {{"i2UserControlMode", "1"}, {"i9ZoneStateWait", "64"}}}});
    ASSERT_TRUE(services.findSuccession(FixedName::fromText("suc_x"), &row));
    EXPECT_TRUE(row.rideOffGalloon());
    EXPECT_EQ(0, row.userControlMode());
    EXPECT_EQ(12, row.triggerOnEnter());
    EXPECT_EQ(-1, row.zoneStateWait());
    EXPECT_TRUE(row.eventSkipAble());
    EXPECT_EQ(-1, row.triggerOnExit());
    EXPECT_EQ(200, row.zoneStateExit());
    EXPECT_EQ(8191u, row.blendTimeOnEnter());
    EXPECT_EQ(500u, row.blendTimeOnExit());
    EXPECT_TRUE(row.fieldActiveFlag());
    // The same row object is used again on purpose. "suc_y" gives no value for the galloon, skip
    // and field flags, so they must read false now although "suc_x" had set them: a find replaces
    // the whole row, and columns left out read as zero.
    ASSERT_TRUE(services.findSuccession(FixedName::fromText("suc_y"), &row));
    EXPECT_FALSE(row.rideOffGalloon());
    EXPECT_EQ(1, row.userControlMode());
    EXPECT_EQ(64, row.zoneStateWait());
    EXPECT_FALSE(row.eventSkipAble());
    EXPECT_FALSE(row.fieldActiveFlag());
    // With the sheet present, a name without a row is still answered with false.
    EXPECT_FALSE(services.findSuccession(FixedName::fromText("suc_z"), &row));
}

TEST_F(GameCinemaSuccessions, CharaSpecsAreTheRowsOfTheSpecSheet) {
    vireo::GameCinemaServices services{nullptr};
    EXPECT_FALSE(services.hasCharaSpec(FixedName::fromText("c001")));  // no sheet yet
    // The rows carry no fields, since only the presence of the name counts.
    vireo::db::test::addSheet("r_charaspec", {{"c001", {}}, {"c002", {}}});
    EXPECT_TRUE(services.hasCharaSpec(FixedName::fromText("c001")));
    EXPECT_TRUE(services.hasCharaSpec(FixedName::fromText("c002")));
    EXPECT_FALSE(services.hasCharaSpec(FixedName::fromText("c001 ")));  // a trailing blank names no row
    EXPECT_FALSE(services.hasCharaSpec(FixedName::fromText("c003")));
}

TEST_F(GameCinemaSuccessions, LiveEventsAnswerAbsentWithoutTheFieldAndMusicIsKnownByName) {
    vireo::GameCinemaServices services{nullptr};
    // The 7 is a marker: it is still there after the failed search, so the size is written only
    // when a record is found.
    std::uint32_t size = 7;
    EXPECT_EQ(nullptr, services.findTalkRecord(FixedName::fromText("t1"), &size));  // no field data loader
    EXPECT_EQ(7u, size);
    EXPECT_EQ(0u, services.talkNameCount(0));  // no "r_talk" sheet
    // The answer is an empty string and not a null pointer; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ("", services.talkNameAt(0, 3));
    EXPECT_TRUE(services.isMusic(FixedName::fromText("music_town")));
    EXPECT_FALSE(services.isMusic(FixedName::fromText("se_door")));
    services.recordMusicStop(FixedName::fromText("music_town"), 1);  // no field
    // Without a configuration no offset is given.
    services.recordMusicPlay(FixedName::fromText("music_town"), 1);  // no field
    // Another marker, which shows that the offset keeps the caller's value when no configuration
    // gives one.
    float offset = 5.0f;
    EXPECT_FALSE(services.configuredMusicOffset(&offset));
    EXPECT_EQ(5.0f, offset);
    // The executable's section gives cutscene music its start offset.
    Gf::ConfigRoot tree;
    auto* section = new Gf::ConfigElement("tarka.exe");
    section->addDetail(new Gf::ConfigDetail("bgm_passtime", "12.5"));
    tree.addElement(section);
    // The executable's configuration is shared while the tree is local to this test, so it is
    // detached again before the tree goes out of scope. The offset has been copied out by then,
    // and 12.5 is exact as a float, so it can be compared for equality.
    vireo::io::getExeConfig().attach(&tree);
    EXPECT_TRUE(services.configuredMusicOffset(&offset));
    vireo::io::getExeConfig().attach(nullptr);
    EXPECT_EQ(12.5f, offset);
}

// The live events' quiz names come from the rows of "r_quiz", loaded under "r_select" with
// its schema; without the game's loaders nothing is requested.
TEST_F(GameCinemaSuccessions, QuizRecordsAreTheLoadedQuizSheetsRowsInOrder) {
    vireo::GameCinemaServices services{nullptr};
    EXPECT_EQ(0u, services.loadQuizSheet());
    EXPECT_EQ(0u, services.unloadQuizSheet());
    EXPECT_FALSE(services.quizSheetLoaded());
    EXPECT_EQ(0, services.quizRecordCount());
    EXPECT_TRUE(services.quizRecordName(0).isEmpty());
    const vireo::ds::ResidentSchema* select = vireo::ds::findResidentSchema("r_select");
    ASSERT_NE(nullptr, select);
    // The version is taken from the schema itself, so the sheet text stays in step when the schema
    // changes.
    vireo::db::test::addSheetText("sheet r_quiz\nversion " + std::to_string(select->version) +
                                      "\nfield iWord0\nrow qz_a_1 1\nrow qz_b_1 2\nrow qz_a_2 3\n",
                                  "r_quiz", "r_select", "r_select");
    ASSERT_TRUE(services.quizSheetLoaded());
    ASSERT_EQ(3, services.quizRecordCount());
    // The sheet keeps its rows sorted by name: that is the order scanned.
    EXPECT_STREQ("qz_a_1", services.quizRecordName(0).c_str());
    // "qz_a_2" was written last but comes second, so an index is a place in the sorted sheet and
    // not in the text it was built from.
    EXPECT_STREQ("qz_a_2", services.quizRecordName(1).c_str());
    EXPECT_STREQ("qz_b_1", services.quizRecordName(2).c_str());
    // Valid indices run from 0 to 2. One past the end and a negative one both give an empty name.
    EXPECT_TRUE(services.quizRecordName(3).isEmpty());
    EXPECT_TRUE(services.quizRecordName(-1).isEmpty());
}

// The story's days: elapsed from the field's world timer, remaining from the heroine's life
// duration; nothing without the field's object manager. Loader posts and title effects
// answer absent without the game's loaders and effect manager.
TEST(GameCinemaStoryDays, ComeFromTheWorldTimerAndTheLifeDuration) {
    vireo::GameCinemaServices services{nullptr};
    // Both start at -7, a number the timer and counter set below would not give, so the failed
    // call can be seen to leave them alone.
    std::int32_t elapsed = -7, remaining = -7;
    // The first half needs the manager to be absent, so an earlier test that left one behind is
    // caught here.
    ASSERT_EQ(nullptr, vireo::field::FieldObjectManager::getInstance());
    EXPECT_FALSE(services.storyDays(&elapsed, &remaining));
    EXPECT_EQ(-7, elapsed);
    vireo::field::FieldObjectManager* objects = vireo::field::FieldObjectManager::create();
    ASSERT_NE(nullptr, objects);
    auto& timer = vireo::field::FieldWorldTimerManager::instance();
    // The timer is shared and outlives the object manager, so its time is kept and put back at the
    // end.
    const Gf::WorldTime kept = timer.currentTime();
    timer.setTime(Gf::WorldTime::fromDayHourMinuteSecond(3, 13, 30, 0));
    // Five days and one second remain, and the answer is 5: the second does not count as a further
    // day. In the same way day 3 at 13:30 gives 3 elapsed days, whatever the hour.
    objects->lifeDuration().setCounter(5 * vireo::field::FieldLifeDurationManager::kMillisecondsPerDay + 1000);
    EXPECT_TRUE(services.storyDays(&elapsed, &remaining));
    EXPECT_EQ(3, elapsed);
    EXPECT_EQ(5, remaining);
    timer.setTime(kept);
    vireo::field::FieldObjectManager::destroy();

    EXPECT_EQ(-1, services.postLoaderCommand(16, 0));
    EXPECT_EQ(-1, services.postLoaderCommand(17, 0));
    EXPECT_FALSE(services.effectAlive(-1));
    // A handle that is not negative is no more alive than -1 while there is no effect manager.
    EXPECT_FALSE(services.effectAlive(0x10002));
    services.destroyEffect(-1);
    services.requestLoaderCommand53(FixedName::fromText("set_a"));  // no loaders: nothing
    services.requestBgSetLoad(FixedName::fromText("bg_a"));         // no zone: nothing
    // No scene data sheet: no layout, nothing plays or is playing.
    const std::uint8_t record[8] = {};
    EXPECT_FALSE(services.bgLayoutReady());
    EXPECT_FALSE(services.playBgAnim(FixedName::fromText("bg_door"), FixedName::fromText("open"), 1));
    EXPECT_FALSE(services.playBgAnimResource(FixedName::fromText("bg_door"), record, 1));
    EXPECT_FALSE(services.isBgAnimPlaying(FixedName::fromText("bg_door"), FixedName::fromText("open")));
    EXPECT_FALSE(services.isBgAnimResourcePlaying(FixedName::fromText("bg_door"), record));
}

// The cutscene tints land in the draw manager's three-colour scales; nothing without one.
TEST(GameCinemaLighting, BakedAndEnvironmentScalesAreTheDrawManagersColours) {
    vireo::GameCinemaServices services{nullptr};
    services.setBakedLightScale(0.5f, 0.25f, 2.0f);  // no draw manager: nothing
    // Constructing the manager is enough for the services to find it; nothing is passed to them.
    // Its scales start at 1, which also shows that the call made before it existed was not kept
    // for later.
    Varn::Kiva::Engine::Dw::Renderer::DrawManager manager;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(1.0f, manager.bakedLightScale[k]);
        EXPECT_EQ(1.0f, manager.environmentLightScale[k]);
    }
    services.setBakedLightScale(0.5f, 0.25f, 2.0f);
    // The six values differ from one another, so a swapped channel or a mix-up of the two scales
    // would show.
    services.setEnvironmentLightScale(3.0f, 0.0f, 1.5f);
    EXPECT_EQ(0.5f, manager.bakedLightScale[0]);
    EXPECT_EQ(0.25f, manager.bakedLightScale[1]);
    EXPECT_EQ(2.0f, manager.bakedLightScale[2]);
    EXPECT_EQ(3.0f, manager.environmentLightScale[0]);
    EXPECT_EQ(0.0f, manager.environmentLightScale[1]);
    EXPECT_EQ(1.5f, manager.environmentLightScale[2]);
    // A new scale replaces the old one. If it were multiplied in, the third channel would stay at
    // 2 and not return to 1.
    services.setBakedLightScale(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(1.0f, manager.bakedLightScale[2]);
}

}  // namespace
