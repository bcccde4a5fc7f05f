// The background loader's map-set steps, the zone's map-load wait and the battle's stop as the
// game answers them: through the field object manager's light streams, over a loader and
// light-probe store double.
#include <app/common/GameMain/battle/FieldBattleHooks.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/GameMain/startup/ResidentBackground.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/field/FieldObjectManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <writers/StreamScheduleWriter.h>

#include "StreamWorldDouble.h"

namespace vireo {
namespace {

// Runs the real field object manager over world_, a double that serves the map set, the schedule
// and the light sets. The world timer is one shared instance, so it is reset before and after each
// test, and every test starts on day 1 at 06:00, between the entries of 0 h and 8 h.
class GameZoneStreamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        field::FieldWorldTimerManager::instance().reset();
        field::FieldWorldTimerManager::instance().setTime(field::WorldTime::fromDayHourMinuteSecond(1, 6, 0, 0));
        objects_ = field::FieldObjectManager::create();
        // Entries at 0, 8 and 18 h: at 08:00 the set of 18 h has to be loaded.
        world_.mapSets["ms"] = {4};
        // The rows begin with 0, 8 and 18, the ids under which the light sets of block 4 are added
        // below.
        world_.schedules["sch"] = fixtures::PackStreamSchedule(
            {{0, 7, 0, 8, 0, 1}, {8, 17, 0, 18, 0, 1}, {18, 23, 0, 23, 30, 1}}, true);
        world_.defaultName = "sch";
        for (int id : {0, 8, 18}) world_.addLightSet(4, id);
        objects_->streams().setServices(&world_);
    }
    void TearDown() override {
        // objects_ is used here without a check, so a test that destroys the manager has to put a
        // live one back before it ends.
        objects_->streams().setServices(nullptr);
        field::FieldObjectManager::destroy();
        field::FieldWorldTimerManager::instance().reset();
    }
    field::FieldObjectManager* objects_ = nullptr;
    field::test::StreamWorld world_;
};

TEST_F(GameZoneStreamingTest, TheMapLoadWaitsUntilTheCurrentAndNextSetsAreLoaded) {
    GameZoneStateServices zone(nullptr);
    field::FieldStreamManager& streams = objects_->streams();
    streams.updateMapSet(nullptr, 1, FixedName::fromText("ms"), false);
    streams.activateAll();
    EXPECT_TRUE(zone.fieldStreamingReady());  // the map set brought both sets
    // Two hours take the clock from 06:00 to 08:00: the entry of 8 h becomes the current one and
    // that of 18 h the next, whose set is not there yet.
    field::FieldWorldTimerManager::instance().update(2 * field::WorldTime::kTicksPerHour);
    objects_->updateManagers(1);
    EXPECT_FALSE(zone.fieldStreamingReady());
    // The request may come some updates after the change of hour, so up to six more are run. Just
    // one is expected, because the set of 8 h came with the map set.
    for (int i = 0; i < 6 && world_.requests.empty(); ++i) objects_->updateManagers(1);
    ASSERT_EQ(1u, world_.requests.size());
    objects_->updateManagers(1);
    EXPECT_FALSE(zone.fieldStreamingReady());
    // The double finishes the load, and one more update runs before the zone is asked again.
    world_.finishRequests();
    objects_->updateManagers(1);
    EXPECT_TRUE(zone.fieldStreamingReady());
}

TEST_F(GameZoneStreamingTest, TheBattleStopsStreaming) {
    field::FieldStreamManager& streams = objects_->streams();
    streams.updateMapSet(nullptr, 1, FixedName::fromText("ms"), false);
    streams.activateAll();
    // One reference for each set held at 06:00, those of 0 h and 8 h.
    EXPECT_EQ(2, world_.references);
    const db::FieldBattleServices services = makeFieldBattleServices();
    ASSERT_NE(nullptr, services.stopFieldStreaming);
    services.stopFieldStreaming();
    EXPECT_EQ(nullptr, streams.findStream(1, 4));
    EXPECT_EQ(0, world_.references);
    // The timer outlives the streams, so an alarm left pending would outlast the stream it was set
    // for.
    EXPECT_EQ(0, field::FieldWorldTimerManager::instance().pendingAlarmCount());
}

TEST_F(GameZoneStreamingTest, TheBackgroundLoadersMapSetStepsDriveTheStreams) {
    const loader::BgLoaderHooks hooks = residentBgLoaderHooks(nullptr, nullptr);
    ASSERT_NE(nullptr, hooks.prepareMapSetLoad);
    ASSERT_NE(nullptr, hooks.mapSetLoaded);
    ASSERT_NE(nullptr, hooks.resetFieldStreaming);
    hooks.prepareMapSetLoad(1, FixedName::fromText("ms"));
    // Location 1 is the one given to the hook, and block 4 is the one block that world_ lists for
    // "ms". The stream exists from the prepare step on, but waits until the set is reported as
    // loaded.
    field::MapBlockStream* s = objects_->streams().findStream(1, 4);
    ASSERT_NE(nullptr, s);
    EXPECT_NE(0u, s->flags & field::MapBlockStream::kWaiting);
    const std::int32_t blocks[] = {0, 4};
    hooks.mapSetLoaded(1, blocks, 2);
    EXPECT_EQ(0u, s->flags & field::MapBlockStream::kWaiting);
    EXPECT_EQ(2, world_.references);
    hooks.resetFieldStreaming();
    EXPECT_EQ(nullptr, objects_->streams().findStream(1, 4));
    EXPECT_EQ(0, world_.references);
    // Without the field's objects the steps do nothing.
    objects_->streams().setServices(nullptr);
    field::FieldObjectManager::destroy();
    hooks.prepareMapSetLoad(1, FixedName::fromText("ms"));
    hooks.mapSetLoaded(1, blocks, 2);
    hooks.resetFieldStreaming();
    // TearDown needs a manager to detach the services from.
    objects_ = field::FieldObjectManager::create();
}

}  // namespace
}  // namespace vireo
