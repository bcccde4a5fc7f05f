// Map-block light streaming on the manual world clock, with a loader and light-probe store
// double: the map-set columns and their marker, schedules and their entry at a time, windows
// and blend curves, the set cycle with its load requests, time jumps, shutters, the block
// list, a full table, and damaged schedules and light sets that stream nothing or are
// reported instead of read.
#include <app/common/field/FieldStreamManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <writers/ProbeDataWriter.h>
#include <writers/StreamScheduleWriter.h>

#include "StreamWorldDouble.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vireo::field::test {
namespace {


using fixtures::PackStreamSchedule;
using fixtures::StreamScheduleValues;

WorldTime at(std::uint32_t day, std::uint32_t hour, std::uint32_t minute = 0, std::int32_t second = 0) {
    return WorldTime::fromDayHourMinuteSecond(day, hour, minute, second);
}

std::int32_t reportsContaining(const char* text) {
    std::int32_t n = 0;
    ScreenMessage m;
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
        if (getScreenMessage(row, &m) && std::strstr(m.text, text) != nullptr) ++n;
    return n;
}

class FieldStreamManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        testing::clearScreenMessages();
        clock().reset();
    }
    void TearDown() override {
        clock().reset();
        testing::clearScreenMessages();
    }
    static FieldWorldTimerManager& clock() { return FieldWorldTimerManager::instance(); }
    static FixedName name(const char* text) { return FixedName::fromText(text); }
    // A map set "ms" at location 1 of the blocks given, every block on schedule "sch".
    void oneSchedule(const std::vector<StreamScheduleValues>& entries, std::vector<std::int32_t> columns,
                     int count = -1) {
        world.mapSets["ms"] = std::move(columns);
        world.schedules["sch"] = PackStreamSchedule(entries, true, count);
        world.defaultName = "sch";
    }
    StreamWorld world;
};

TEST_F(FieldStreamManagerTest, MapSetColumnsStreamTheirBlocksWithTheMarkerAndFillTheBlockList) {
    oneSchedule({{0, 5, 0, 6, 0, 1}, {18, 17, 0, 18, 0, 1}}, {-1005, 1007, 0, 3, -1999});
    clock().setTime(at(1, 12));
    FieldStreamManager streams(&world);
    StreamBlockList list;
    std::memset(&list, 0xAB, sizeof list);
    streams.updateMapSet(&list, 1, name("ms"), false);
    struct Case {
        std::int32_t block;
        bool listed;
    };
    for (const Case c : {Case{5, false}, Case{7, true}, Case{3, true}, Case{999, false}}) {
        SCOPED_TRACE(c.block);
        MapBlockStream* s = streams.findStream(1, c.block);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.listed, (s->flags & MapBlockStream::kListed) != 0);
        EXPECT_NE(0u, s->flags & MapBlockStream::kInUse);
        EXPECT_NE(0u, s->flags & MapBlockStream::kWaiting);  // until the loader's map set is loaded
        EXPECT_EQ(0u, s->flags & MapBlockStream::kStale);
    }
    EXPECT_EQ(nullptr, streams.findStream(1, 0));
    char key[16];
    std::snprintf(key, sizeof key, "loc%03d_m%03d", 1, 7);
    EXPECT_EQ(streams.findStream(1, 7), streams.findStreamByKey(name(key)));
    ASSERT_EQ(4, list.count);
    EXPECT_EQ(5, list.entries[0].block);
    EXPECT_EQ(1, list.entries[0].location);
    EXPECT_EQ(-1, list.entries[0].marker);
    EXPECT_EQ(0, list.entries[0].currentLightSet);  // 12:00 is in entry 0
    EXPECT_EQ(18, list.entries[0].nextLightSet);
    EXPECT_EQ(0xAB, list.entries[0].rest[0]);  // the rest of the entry is left alone
    EXPECT_EQ(2, FieldStreamManager::findBlockInList(&list, 1, 3));
    EXPECT_EQ(-1, FieldStreamManager::findBlockInList(&list, 2, 3));

    // The next map set leaves block 5 out: its stream goes, the others stay where they were.
    world.mapSets["ms2"] = {7, 3};
    MapBlockStream* seven = streams.findStream(1, 7);
    streams.updateMapSet(&list, 1, name("ms2"), false);
    EXPECT_EQ(nullptr, streams.findStream(1, 5));
    EXPECT_EQ(seven, streams.findStream(1, 7));
    EXPECT_EQ(2, list.count);
    EXPECT_TRUE(streams.guardsIntact());
}

TEST_F(FieldStreamManagerTest, SchedulesChooseTheirEntryAndAlarmAtTheNextStart) {
    // Entries at 0, 8 and 18 h.
    oneSchedule({{0, 7, 0, 8, 0, 1}, {8, 17, 0, 18, 0, 1}, {18, 23, 0, 23, 30, 1}}, {4});
    struct Case {
        WorldTime now;
        std::int32_t current;
        std::uint32_t alarmHour;
    };
    for (const Case c : {Case{at(1, 12), 1, 18}, Case{at(1, 23), 2, 0}, Case{at(2, 3), 0, 8}}) {
        SCOPED_TRACE(WorldTime::getHour(c.now));
        clock().reset();
        clock().setTime(c.now);
        FieldStreamManager streams(&world);
        streams.updateMapSet(nullptr, 1, name("ms"), false);
        MapBlockStream* s = streams.findStream(1, 4);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.current, s->current);
        EXPECT_EQ(1, clock().pendingAlarmCount());
        EXPECT_NE(0u, s->flags & MapBlockStream::kBlending);  // three entries: blending follows the sets
        // The alarm falls at the next entry's start and moves the stream on.
        const std::uint32_t hoursAhead = (c.alarmHour + 24 - WorldTime::getHour(c.now)) % 24;
        clock().update(std::int64_t(hoursAhead) * WorldTime::kTicksPerHour);
        EXPECT_EQ((c.current + 1) % 3, s->current);
        EXPECT_EQ(1, clock().pendingAlarmCount());
    }
}

TEST_F(FieldStreamManagerTest, OneEntryHasNoNextSetAndGivesTheRendererNoWeight) {
    oneSchedule({{6, 5, 0, 6, 0, 1}}, {9});
    world.addLightSet(9, 6);
    clock().setTime(at(1, 12));
    FieldStreamManager streams(&world);
    StreamBlockList list{};
    streams.updateMapSet(&list, 1, name("ms"), false);
    EXPECT_EQ(6, list.entries[0].currentLightSet);
    EXPECT_EQ(255, list.entries[0].nextLightSet);
    MapBlockStream* s = streams.findStream(1, 9);
    EXPECT_EQ(-1, s->sets[1].lightSet);
    streams.activateAll();
    world.weights[9] = -1.0f;
    for (int i = 0; i < 3; ++i) streams.update(10000);
    EXPECT_EQ(0.0f, world.weights[9]);
    EXPECT_TRUE(world.requests.empty());
}

TEST_F(FieldStreamManagerTest, EqualTransitionEndsGetAMinuteAndTheSetupUsesTheLoadersSets) {
    oneSchedule({{0, 5, 30, 5, 30, 1}, {12, 11, 0, 12, 0, 1}}, {2});
    world.loadedFirst = 3;  // what the background loader loaded; the second falls back to the schedule
    clock().setTime(at(1, 4));
    FieldStreamManager streams(&world);
    streams.updateMapSet(nullptr, 1, name("ms"), false);
    MapBlockStream* s = streams.findStream(1, 2);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(31, s->entries[0].values[4]);
    EXPECT_EQ(3, s->sets[0].lightSet);
    EXPECT_EQ(12, s->sets[1].lightSet);
    EXPECT_EQ(StreamResourceSet::kLoaded, s->sets[0].state);
    EXPECT_EQ(StreamResourceSet::kLoaded, s->sets[1].state);
    EXPECT_NE(0u, s->flags & MapBlockStream::kSetsHeld);
}

TEST_F(FieldStreamManagerTest, TransitionsBlendByTheirCurve) {
    struct Case {
        std::int32_t curve;
        WorldTime now;
        float value;
    };
    const Case cases[] = {
        {1, at(1, 17, 30), 0.5f},     {2, at(1, 17, 1), 1.0f},      {2, at(1, 17, 0, 20), 0.0f},
        {0, at(1, 17, 15), 0.25f},    {1, at(1, 17, 15), 0.15625f}, {1, at(1, 18, 30), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        clock().reset();
        world.weights.clear();
        // Two entries: 6 h and 18 h, the set of 18 h blending in from 17:00 to 18:00.
        oneSchedule({{6, 17, 0, 18, 0, c.curve}, {18, 5, 0, 6, 0, c.curve}}, {8});
        world.addLightSet(8, 6);
        world.addLightSet(8, 18);
        clock().setTime(at(1, 12));
        FieldStreamManager streams(&world);
        streams.updateMapSet(nullptr, 1, name("ms"), false);
        streams.activateAll();
        streams.reloadBlendTargets();
        world.targetWeight = 0.0f;
        clock().setTime(c.now);
        // No time jump listener is registered: the window made at 12:00 stands.
        streams.update(1);
        MapBlockStream* s = streams.findStream(1, 8);
        EXPECT_NEAR(c.value, s->value, 1e-4f);
        EXPECT_NEAR(c.value, world.weights[8], 1e-4f);
    }
    EXPECT_EQ("b_loc001_m008/block008", world.targets.back());
}

TEST_F(FieldStreamManagerTest, SetsLoadThroughOneRequestAndAreReleasedWhenNoLongerWanted) {
    oneSchedule({{0, 7, 0, 8, 0, 1}, {8, 17, 0, 18, 0, 1}, {18, 23, 0, 23, 30, 1}}, {4});
    for (int id : {0, 8, 18}) world.addLightSet(4, id);
    clock().setTime(at(1, 6));
    FieldStreamManager streams(&world);
    streams.updateMapSet(nullptr, 1, name("ms"), false);
    streams.activateAll();
    MapBlockStream* s = streams.findStream(1, 4);
    EXPECT_EQ(2, world.references);
    EXPECT_EQ(2, world.registrations);
    EXPECT_EQ(2u, world.added.size());
    // 08:00: the set of 0 h is no longer wanted and the one of 18 h is. The old set unloads and
    // frees its place first; then one request asks for the block's two sets.
    clock().update(2 * WorldTime::kTicksPerHour);
    EXPECT_EQ(1, s->current);
    EXPECT_FALSE(streams.isStreaming());
    streams.update(1);
    EXPECT_TRUE(world.requests.empty());
    EXPECT_EQ(StreamResourceSet::kUnloaded, s->sets[0].state);
    EXPECT_EQ(1, world.references);
    EXPECT_TRUE(streams.isStreaming());
    for (int i = 0; i < 4; ++i) streams.update(1);
    EXPECT_EQ(StreamResourceSet::kLoading, s->sets[0].state);
    EXPECT_EQ(18, s->sets[0].lightSet);
    ASSERT_EQ(1u, world.requests.size());
    EXPECT_EQ(std::vector<std::int32_t>({4, 18, 8}), world.requests[0]);
    world.finishRequests();
    streams.update(1);
    EXPECT_EQ(StreamResourceSet::kLoaded, s->sets[0].state);
    EXPECT_FALSE(streams.isStreaming());
    EXPECT_EQ(2, world.references);
    EXPECT_EQ(1, world.removed);
    streams.releaseAll();
    EXPECT_EQ(0, world.references);
    EXPECT_EQ(0, world.registrations);
    EXPECT_EQ(nullptr, streams.findStream(1, 4));
    EXPECT_EQ(0, clock().pendingAlarmCount());
}

TEST_F(FieldStreamManagerTest, SetsReleasedAtOnceReloadThroughOneRequestOfTheBlock) {
    oneSchedule({{6, 17, 0, 18, 0, 1}, {18, 5, 0, 6, 0, 1}}, {8, 9});
    for (int block : {8, 9})
        for (int id : {6, 18}) world.addLightSet(block, id);
    clock().setTime(at(1, 12));
    FieldStreamManager streams(&world);
    streams.updateMapSet(nullptr, 1, name("ms"), false);
    streams.activateAll();
    clock().update(WorldTime::kTicksPerHour * 7);  // 19:00: the alarm lets the sets follow again
    // The same map set again, released now: both sets of both blocks are free.
    streams.updateMapSet(nullptr, 1, name("ms"), true);
    EXPECT_EQ(0, world.references);
    streams.update(1);
    ASSERT_EQ(2u, world.requests.size());  // one a block, each for both sets
    EXPECT_EQ(std::vector<std::int32_t>({8, 18, 6}), world.requests[0]);
    EXPECT_EQ(std::vector<std::int32_t>({9, 18, 6}), world.requests[1]);
    MapBlockStream* s = streams.findStream(1, 8);
    EXPECT_EQ(s->sets[0].requestId, s->sets[1].requestId);
    world.finishRequests();
    streams.update(1);
    EXPECT_FALSE(streams.isStreaming());
    EXPECT_EQ(4, world.references);
    streams.releaseAll();
}

TEST_F(FieldStreamManagerTest, ATimeJumpRederivesTheWindowOnlyOnceBothSetsAreLoaded) {
    oneSchedule({{0, 7, 0, 8, 0, 1}, {8, 17, 0, 18, 0, 1}, {18, 23, 0, 23, 30, 1}}, {4});
    for (int id : {0, 8, 18}) world.addLightSet(4, id);
    clock().setTime(at(1, 6));
    FieldStreamManager streams(&world);
    streams.registerTimeListener();
    streams.updateMapSet(nullptr, 1, name("ms"), false);
    streams.activateAll();
    MapBlockStream* s = streams.findStream(1, 4);
    clock().setTime(at(1, 9));  // a jump: the alarm of 8 h falls at the next clock update
    clock().update(0);
    EXPECT_EQ(1, s->current);
    for (int i = 0; i < 5 && world.requests.empty(); ++i) streams.update(1);
    ASSERT_EQ(1u, world.requests.size());
    streams.update(1);
    EXPECT_NE(0u, s->flags & MapBlockStream::kRederive);  // still loading the set of 18 h
    const std::size_t findsBefore = world.finds.size();
    world.finishRequests();
    streams.update(1);
    EXPECT_EQ(0u, s->flags & MapBlockStream::kRederive);
    EXPECT_EQ(findsBefore + 3, world.finds.size());  // the loaded set, then both again as resident
    EXPECT_EQ(at(1, 18), s->window.end);   // entry 1 ends its transition at 18:00
    EXPECT_EQ(at(1, 17), s->window.start);
    streams.releaseAll();
}

TEST_F(FieldStreamManagerTest, AnInstantShutterSwitchCompletesACurveFiveTransitionAtOnce) {
    oneSchedule({{0, 2, 0, 0, 0, 5}, {12, 3, 0, 0, 0, 5}}, {6});
    world.addLightSet(6, 0);
    world.addLightSet(6, 12);
    clock().setTime(at(1, 10));
    FieldStreamManager streams(&world);
    streams.updateMapSet(nullptr, 1, name("ms"), false);
    streams.activateAll();
    MapBlockStream* s = streams.findStream(1, 6);
    s->onShutterBind(0);
    EXPECT_NE(0u, s->flags & MapBlockStream::kShutter);
    EXPECT_EQ(0, clock().pendingAlarmCount());
    s->onShutterOpen(false);  // three minutes to the set of 12 h
    streams.update(1);
    EXPECT_NEAR(0.0f, s->value, 1e-3f);
    s->onShutterClose(true);
    EXPECT_EQ(MapBlockStream::kInstantElapsed, s->elapsed());
    streams.update(1);
    EXPECT_EQ(1.0f, s->value);
    EXPECT_EQ(0.0f, world.weights[6]);  // back on set 0: the renderer's weight is inverted
    // Alarms no longer move a shutter's stream.
    s->onAlarm(at(1, 13));
    EXPECT_EQ(0, clock().pendingAlarmCount());
}

TEST_F(FieldStreamManagerTest, TheHundredTwentyNinthBlockIsNotStreamed) {
    oneSchedule({{0, 5, 0, 6, 0, 1}}, {1, 2});
    FieldStreamManager streams(&world);
    for (std::int32_t i = 0; i < 127; ++i) {
        MapBlockStream& s = streams.stream(i);
        s.flags = MapBlockStream::kInUse;
        s.location = 9;
        s.block = i + 1;
    }
    streams.updateMapSet(nullptr, 1, name("ms"), false);
    EXPECT_EQ(1, reportsContaining("block 002"));
    EXPECT_NE(nullptr, streams.findStream(1, 1));
    EXPECT_EQ(nullptr, streams.findStream(1, 2));
    EXPECT_EQ(nullptr, streams.findStream(9, 1));  // stale: left out of the map set
}

TEST_F(FieldStreamManagerTest, DamagedOrMissingSchedulesStreamNothing) {
    std::vector<StreamScheduleValues> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({i * 2, i * 2 + 1, 0, i * 2 + 1, 30, 1});
    struct Case {
        const char* what;
        std::vector<std::uint32_t> record;
        const char* blockSchedule;  // null: the default
        bool streamed;
        std::int32_t count;
    };
    const Case cases[] = {
        {"nine entries", PackStreamSchedule(nine, true), nullptr, true, 8},
        {"count 0", PackStreamSchedule({{0, 5, 0, 6, 0, 1}}, true, 0), nullptr, false, 0},
        {"unknown name", PackStreamSchedule({{0, 5, 0, 6, 0, 1}}, true), "sch_gone", false, 0},
        {"empty name", PackStreamSchedule({{0, 5, 0, 6, 0, 1}}, true), "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock().reset();
        clock().setTime(at(1, 12));
        world = StreamWorld{};
        world.mapSets["ms"] = {3};
        world.schedules["sch"] = c.record;
        world.defaultName = "sch";
        if (c.blockSchedule != nullptr) world.blockSchedules["loc001_m003"] = c.blockSchedule;
        FieldStreamManager streams(&world);
        StreamBlockList list{};
        streams.updateMapSet(&list, 1, name("ms"), false);
        MapBlockStream* s = streams.findStream(1, 3);
        EXPECT_EQ(c.streamed, s != nullptr);
        EXPECT_EQ(c.streamed ? 1 : 0, list.count);
        if (s != nullptr) {
            EXPECT_EQ(c.count, s->count);
        }
        if (!c.streamed) {
            EXPECT_EQ(0, clock().pendingAlarmCount());
        }
        streams.activateAll();
        streams.update(1);
        clock().update(WorldTime::kFrameTicksPerSecond * 3600 * 24);
    }
}

TEST_F(FieldStreamManagerTest, MissingAndOldLightSetsAreReportedNotRead) {
    oneSchedule({{6, 17, 0, 18, 0, 1}, {18, 5, 0, 6, 0, 1}}, {8});
    world.addLightSet(8, 6);
    char name18[16];
    std::snprintf(name18, sizeof name18, "%03d_%02d", 8, 18);
    world.lightSets[name18] = fixtures::WriteProbeData(fixtures::TwoTetrahedra());
    world.lightSets[name18][4] = 6;  // an old version
    clock().setTime(at(1, 12));
    {
        FieldStreamManager streams(&world);
        streams.updateMapSet(nullptr, 1, name("ms"), false);
        streams.activateAll();
        EXPECT_EQ(1, reportsContaining("古い"));
        EXPECT_EQ(2u, world.added.size());  // the old set is handed on
        streams.releaseAll();
    }
    world.lightSets.erase(name18);
    world.added.clear();
    testing::clearScreenMessages();
    FieldStreamManager streams(&world);
    streams.updateMapSet(nullptr, 1, name("ms"), false);
    streams.activateAll();
    MapBlockStream* s = streams.findStream(1, 8);
    EXPECT_EQ(nullptr, s->sets[1].node());
    EXPECT_EQ(1, reportsContaining("008_18"));
    EXPECT_EQ(1u, world.added.size());
    streams.update(1);
    streams.releaseAll();
    EXPECT_EQ(0, world.references);
}

}  // namespace
}  // namespace vireo::field::test
