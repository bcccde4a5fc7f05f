// Shutters and their listeners: the open and close calls with their mode, the finish, a light
// stream bound by its block key, the full tables; and the path-node search that answers no
// point while its graph is absent.
#include <app/common/field/FieldShutterManager.h>
#include <app/common/field/FieldStreamManager.h>
#include <app/common/field/PathNodeSearch.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <writers/StreamScheduleWriter.h>

#include <string>
#include <vector>

#include "StreamWorldDouble.h"

namespace vireo::field::test {
namespace {

// Listener calls are turned into short words, with "!" marking an instant one, so a test can
// compare a whole sequence of calls as one vector. The first test drives a shutter by its index
// and reads two such listeners; the second puts a real light stream behind a shutter and reads its
// blend value and the weight given to the renderer. Time comes from one shared world clock, which
// the fixture resets on both sides of a test. A stream shows a shutter's change only after its
// manager's next update.
struct Heard : IShutterOpenCloseListner {
    std::vector<std::string> calls;
    void onShutterOpen(bool instant) override { calls.push_back(instant ? "open!" : "open"); }
    void onShutterClose(bool instant) override { calls.push_back(instant ? "close!" : "close"); }
    void onShutterFinish() override { calls.push_back("finish"); }
    void onShutterBind(std::int32_t state) override { calls.push_back("bind" + std::to_string(state)); }
};

class FieldShutterManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        // The clock is a singleton, so a time or an alarm left by an earlier test would otherwise
        // reach this one.
        FieldWorldTimerManager::instance().reset();
    }
    void TearDown() override { FieldWorldTimerManager::instance().reset(); }
};

TEST_F(FieldShutterManagerTest, ListenersHearStatesAndTheFinish) {
    FieldShutterManager shutters;
    const std::int32_t gate = shutters.addShutter(FixedName::fromText("sht_gate"), 0);
    ASSERT_EQ(0, gate);
    EXPECT_EQ(gate, shutters.addShutter(FixedName::fromText("sht_gate"), 1));  // one place per name
    Heard a, b, c;
    EXPECT_TRUE(shutters.addListener(gate, &a));
    EXPECT_TRUE(shutters.addListener(gate, &b));
    // A shutter has two listener places, both taken by a and b, so a valid third listener is
    // refused.
    EXPECT_FALSE(shutters.addListener(gate, &c));
    EXPECT_FALSE(shutters.addListener(gate, nullptr));
    // Only index 0 has been added so far, so 5 names no shutter.
    EXPECT_FALSE(shutters.addListener(5, &c));
    shutters.setState(gate, 1, false);
    shutters.setState(gate, 0, true);
    shutters.finish(gate);
    EXPECT_EQ(std::vector<std::string>({"open", "close!", "finish"}), a.calls);
    EXPECT_EQ(a.calls, b.calls);
    // The finish is announced to the listeners but leaves the state at the 0 set just before it.
    EXPECT_EQ(0, shutters.state(gate));
    EXPECT_EQ(-1, shutters.state(7));
    // The gate holds index 0, so names from 1 to kShutters - 1 fill the table exactly and the next
    // new name gets -1.
    for (std::int32_t i = 1; i < FieldShutterManager::kShutters; ++i)
        EXPECT_EQ(i, shutters.addShutter(FixedName::fromText(("sht_" + std::to_string(i)).c_str()), 0));
    EXPECT_EQ(-1, shutters.addShutter(FixedName::fromText("sht_more"), 0));
}

TEST_F(FieldShutterManagerTest, ABoundStreamFollowsTheShutter) {
    StreamWorld world;
    world.mapSets["ms"] = {6};
    // With curve 5 the second value is the length of the switch in minutes, here 1, and not an
    // hour of the day.
    world.schedules["sch"] = fixtures::PackStreamSchedule({{0, 1, 0, 0, 0, 5}, {12, 1, 0, 0, 0, 5}}, true);
    world.defaultName = "sch";
    world.addLightSet(6, 0);
    world.addLightSet(6, 12);
    FieldWorldTimerManager::instance().setTime(WorldTime::fromDayHourMinuteSecond(1, 10, 0, 0));
    FieldStreamManager streams(&world);
    streams.updateMapSet(nullptr, 1, FixedName::fromText("ms"), false);
    streams.activateAll();
    FieldShutterManager shutters;
    const std::int32_t gate = shutters.addShutter(FixedName::fromText("sht_gate"), 1);
    // The key names location 1, block 7, but the map set holds only block 6, so there is no stream
    // to bind.
    EXPECT_FALSE(shutters.bindStream(gate, streams, FixedName::fromText("loc001_m007")));
    ASSERT_TRUE(shutters.bindStream(gate, streams, FixedName::fromText("loc001_m006")));
    MapBlockStream* s = streams.findStream(1, 6);
    EXPECT_NE(0u, s->flags & MapBlockStream::kShutter);
    // A bound stream waits for no schedule alarm; from here the shutter chooses its set.
    EXPECT_EQ(0, FieldWorldTimerManager::instance().pendingAlarmCount());
    streams.update(1);
    EXPECT_EQ(1.0f, s->value);  // bound open, at once: the set of 12 h
    EXPECT_EQ(1.0f, world.weights[6]);
    shutters.setState(gate, 0, false);  // one minute back to the set of 0 h
    streams.update(1);
    // The value is progress towards the set now wanted, so it starts again near 0 when the
    // direction turns.
    EXPECT_NEAR(0.0f, s->value, 1e-3f);
    shutters.finish(gate);
    streams.update(1);
    EXPECT_EQ(1.0f, s->value);
    // The weight is the share of the 12 h set: on the way back to the 0 h set it is 1 minus the
    // value, so a completed close gives 1 - 1 = 0.
    EXPECT_EQ(0.0f, world.weights[6]);
    streams.releaseAll();
}

TEST_F(FieldShutterManagerTest, APathSearchWithoutItsGraphEndsWithoutAPoint) {
    const float centre[4] = {1.0f, 0.0f, 1.0f, 1.0f}, direction[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    PathNodeSearch::start(FixedName::fromText("DropPosSearch_A"), centre, 3.0f, direction);
    float point[4] = {};
    // The first query already gives the final failure, so a caller that polls by name does not
    // wait for a graph that is absent.
    EXPECT_EQ(PathNodeSearch::kFailed, PathNodeSearch::queryPathSearch(FixedName::fromText("DropPosSearch_A"), point));
}

}  // namespace
}  // namespace vireo::field::test
