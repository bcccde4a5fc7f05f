// Trains over written sheets, writer-built path records in a movable-block double, the world
// clock and recording services.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/train/FieldStationManager.h>
#include <app/common/field/train/FieldTrainManager.h>
#include <app/common/field/train/TrainCurve.h>
#include <app/common/field/train/TrainServices.h>
#include <gtest/gtest.h>
#include <util/lib_gf/SaveData.h>
#include <writers/TrainPathWriter.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../EmptySaveSection.h"
#include "../PeripheryFixture.h"
#include "TrainDoubles.h"

namespace vireo::field::train {
namespace {

using field::test::PeripheryTest;
using test::QuietTrainServices;
using BlockDouble = test::PathBlock;

struct ServicesDouble : QuietTrainServices {
    std::vector<std::string> calls;
    std::int32_t nextSound = 1;
    std::int32_t requestSoundBank(bool load) override {
        calls.push_back(load ? "bank load" : "bank release");
        return 7;
    }
    void stopResidentSounds() override { calls.push_back("stop resident"); }
    std::int32_t playSound(const char* key, const float*, void*) override {
        calls.push_back(std::string("play ") + key);
        return nextSound++;
    }
    void playBgAnim(const FixedName& i, const char* a) override { calls.push_back(std::string(i.chars) + " " + a); }
};

struct RecordingCallback : ITrainCallback {
    std::vector<std::int32_t> events;
    void onTrainEvent(std::int32_t e, std::int32_t, std::int32_t, std::int32_t) override { events.push_back(e); }
};

std::uint32_t leg(std::uint32_t dh, std::uint32_t dm, std::uint32_t ah, std::uint32_t am, std::uint32_t type = 0) {
    return dh | dm << 6 | ah << 13 | am << 19 | type << 27;
}

WorldTime at(std::uint32_t day, std::uint32_t h, std::uint32_t m, std::int32_t s = 0) {
    return WorldTime::fromDayHourMinuteSecond(day, h, m, s);
}

// Two points 1,000 apart on x, straight tangents, a quarter turn about y along the way.
fixtures::TrainPathDesc straightPath(const std::string& name) {
    fixtures::TrainPathDesc d;
    d.name = name;
    d.end = 1000.0f, d.start = 0.0f, d.easedStart = 100.0f;
    fixtures::TrainPathPointDesc a, b;
    a.position = {0, 0, 0}, a.length = 1000.0f, a.tangentOut = {1000, 0, 0}, a.rotationOut = {0, 90, 0};
    b.position = {1000, 0, 0}, b.length = 1000.0f, b.tangentIn = {1000, 0, 0}, b.rotation = {0, 90, 0},
    b.rotationIn = {0, 90, 0};
    d.points = {a, b};
    return d;
}

std::string row(const std::string& name, const std::string& path, const std::string& next, std::uint32_t packed) {
    return "row " + name + " " + path + " " + next + " " + std::to_string(packed) + "\n";
}
std::string trainRow(const std::string& name, const std::string& first) {
    return "row " + name + " " + first + " " + name + "_c0 20 " + name + "_c1 20 " + name + "_c2 20 " + name +
           "_c3 20 " + std::to_string(0b1111 | 1 << 4) + "\n";
}

class TrainTest : public PeripheryTest {
protected:
    void SetUp() override {
        PeripheryTest::SetUp();
        schedules_ = addSheet("r_trainsch", -1,
                              row("ts_a", "tp_run", "ts_b", leg(9, 30, 10, 0)) + row("ts_b", "tp_run", "ts_a", leg(10, 30, 11, 0, 1)) +
                                  row("ts_c", "tp_run", "ts_d", leg(9, 0, 10, 0)) + row("ts_d", "tp_run", "ts_c", leg(10, 15, 11, 0)) +
                                  row("ts_e", "tp_run", "ts_f", leg(9, 0, 10, 0)) + row("ts_f", "tp_run", "ts_e", leg(10, 14, 11, 0)) +
                                  row("ts_g", "tp_run", "ts_h", leg(23, 0, 23, 50)) + row("ts_h", "tp_run", "ts_g", leg(1, 0, 1, 30)) +
                                  row("ts_i", "tp_run", "ts_j", leg(23, 0, 23, 50)) + row("ts_j", "tp_run", "ts_i", leg(0, 10, 1, 0)) +
                                  row("ts_k", "tp_run", "ts_l", leg(9, 30, 10, 0, 2)) + row("ts_l", "tp_run", "ts_k", leg(10, 30, 11, 0, 0)));
        trains_ = addSheet("r_train", -1,
                           trainRow("tr_a", "ts_a") + trainRow("tr_c", "ts_c") + trainRow("tr_e", "ts_e") +
                               trainRow("tr_g", "ts_g") + trainRow("tr_i", "ts_i") + trainRow("tr_k", "ts_k") +
                               trainRow("tr_z", "ts_a"));  // an eighth row
        manager_.setTables(trains_, schedules_);
        other_.setTables(trains_, schedules_);
        setTrainServices(&services_);
        FieldWorldTimerManager::instance().reset();
    }
    void TearDown() override {
        manager_.unload();
        other_.unload();
        setTrainServices(nullptr);
        FieldWorldTimerManager::instance().reset();
        PeripheryTest::TearDown();
    }
    // The demo sheet's stations built and given to the installed manager.
    void useStations(FieldStationManager& stations) {
        stations.setTables(addSheet("r_station"), schedules_);
        stations.buildStations();
        manager_.setStations(&stations);
        FieldTrainManager::install(&manager_);
    }
    // Slot i of the manager set up as the named row at the time.
    Train& setUpTrain(const char* name, WorldTime now, std::int32_t slot = 0) {
        FieldWorldTimerManager::instance().setTime(now);
        Train& t = manager_.slot(slot);
        t.reset();
        t.setFlags(Train::kActive);
        t.setup(this->name(name), trains_->findRecord(this->name(name)));
        return t;
    }
    const ds::Datasheet* schedules_ = nullptr;
    const ds::Datasheet* trains_ = nullptr;
    ServicesDouble services_;
    FieldTrainManager manager_, other_;
};

TEST_F(TrainTest, StepAlarmsFollowTheStop) {
    Train& t = setUpTrain("tr_a", at(1, 9, 40));
    EXPECT_EQ("ts_a", str(t.legName()));
    const WorldTime expected[10] = {at(1, 10, 0),     at(1, 10, 0, 10), at(1, 10, 1),     at(1, 10, 15),
                                    at(1, 10, 27),    at(1, 10, 27, 30), at(1, 10, 28),   at(1, 10, 28, 30),
                                    at(1, 10, 29, 50), at(1, 10, 30)};
    for (std::int32_t step = 0; step < 10; ++step) EXPECT_EQ(expected[step].ticks, t.alarmTimeForStep(step).ticks) << step;
    EXPECT_EQ(0u, count("停車時間が短すぎます"));
}

TEST_F(TrainTest, StopsShorterThanFifteenMinutesAreReported) {
    struct Case {
        const char* train;
        std::size_t reports;
        WorldTime dropOff;
    } cases[] = {
        {"tr_c", 0, at(1, 10, 7, 30)},  // 15 minutes
        {"tr_e", 1, at(1, 10, 7)},      // 14 minutes
        {"tr_i", 0, at(2, 0, 0)},       // 23:50 to 00:10 is 20 minutes
    };
    for (const Case& c : cases) {
        Train& t = setUpTrain(c.train, at(1, 23, 10).ticks > 0 && c.train[3] == 'i' ? at(1, 23, 10) : at(1, 9, 10));
        clearReports();
        EXPECT_EQ(c.dropOff.ticks, t.alarmTimeForStep(kDoorOpenDropOff).ticks) << c.train;
        EXPECT_EQ(c.reports, count("停車時間が短すぎます")) << c.train;
    }
}

TEST_F(TrainTest, TheLegAtATimeWalksAcrossMidnight) {
    Train& t = setUpTrain("tr_g", at(1, 23, 10));
    const struct {
        WorldTime time;
        const char* leg;
    } cases[] = {{at(3, 0, 30), "ts_g"}, {at(3, 23, 0), "ts_g"}, {at(3, 12, 0), "ts_h"},
                 // No leg matches by the wrapped comparison: the walk stops after 200 legs.
                 {at(3, 6, 0), "ts_g"}};
    for (const auto& c : cases) EXPECT_EQ(c.leg, str(t.findLegAt(name("ts_g"), c.time))) << c.leg;
    EXPECT_EQ("ts_gone", str(t.findLegAt(name("ts_gone"), at(1, 0, 0))));
}

TEST_F(TrainTest, AlarmsFallOnTheNextOccurrenceOfTheirTime) {
    // Set up at 09:40 in the first leg: the next alarm is the arrival at 10:00 today.
    setUpTrain("tr_a", at(4, 9, 40));
    EXPECT_EQ(1, FieldWorldTimerManager::instance().pendingAlarmCount());
    RecordingCallback cb;
    Train& t = manager_.slot(0);
    ASSERT_TRUE(t.addCallback(&cb));
    // Alarms run the stop's steps in turn; the doors open and close once.
    FieldWorldTimerManager& clock = FieldWorldTimerManager::instance();
    std::vector<std::int32_t> steps;
    for (int i = 0; i < 10; ++i) {
        clock.setTime(t.alarmTimeForStep(t.step()) + WorldTime(at(3, 0, 0)));
        t.onAlarm(clock.currentTime());
        steps.push_back(t.step());
    }
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}), steps);
    EXPECT_EQ((std::vector<std::int32_t>{4, 1, 3, 5}), cb.events);
    EXPECT_EQ("ts_b", str(t.legName()));
    // An alarm time equal to now is set now; one already past today goes to tomorrow.
    FieldWorldTimerManager::instance().reset();
    clock.setTime(at(4, 10, 30));
    Train& u = setUpTrain("tr_a", at(4, 10, 30));
    EXPECT_EQ("ts_b", str(u.legName()));
    EXPECT_EQ(1, clock.pendingAlarmCount());
}

TEST_F(TrainTest, CallbacksHoldSixteenAndIgnoreUnknownRemovals) {
    Train& t = setUpTrain("tr_a", at(1, 9, 40));
    RecordingCallback cbs[17];
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(t.addCallback(&cbs[i]));
    clearReports();
    EXPECT_FALSE(t.addCallback(&cbs[16]));
    EXPECT_EQ(1u, count("16 callbacks"));
    t.removeCallback(&cbs[16]);
    t.removeCallback(&cbs[3]);
    EXPECT_TRUE(t.addCallback(&cbs[16]));
}

// Through the stations of the demo sheet: path type 2 leaves the yard (doors left) for the
// harbour (doors right), type 0 runs to the lake (doors left).
TEST_F(TrainTest, StationsHearTheTrainAndSetTheDoorSide) {
    FieldStationManager stations;
    useStations(stations);
    int actor = 0;
    services_.actor = &actor;
    Train& t = setUpTrain("tr_k", at(1, 9, 30));
    EXPECT_EQ(2u, t.pathType());
    EXPECT_EQ(static_cast<ITrainListener*>(stations.findStationById(4)), t.station());
    EXPECT_EQ(4, std::count(services_.calls.begin(), services_.calls.end(), "play sharedtrains"));
    // The yard took the train's route and listens to it.
    RecordingCallback heard;
    stations.findStationById(4)->registerCallback(&heard);
    EXPECT_EQ(Station::kAssigned, stations.findStationById(4)->state());
    FieldWorldTimerManager& clock = FieldWorldTimerManager::instance();
    auto step = [&] {
        clock.setTime(t.alarmTimeForStep(t.step()));
        t.onAlarm(clock.currentTime());
    };
    services_.calls.clear();
    step();  // arrival: the harbour becomes the train's station
    EXPECT_EQ(static_cast<ITrainListener*>(stations.findStationById(1)), t.station());
    step();  // doors open on the harbour's right
    EXPECT_NE(0u, t.flags() & Train::kDoorsRight);
    EXPECT_EQ(2, std::count(services_.calls.begin(), services_.calls.end(), "tr_k_c0 door_opening_r") +
                     std::count(services_.calls.begin(), services_.calls.end(), "tr_k_c3 door_opening_r"));
    EXPECT_EQ((std::vector<std::int32_t>{4}), heard.events);
    EXPECT_TRUE(t.isDoorsOpenPhase());

    // Parked, the train keeps to its timetable with no callbacks and no doors.
    t.requestPark();
    t.setFlags(t.flags() | Train::kParked);
    services_.calls.clear();
    heard.events.clear();
    while (t.step() != kStopWait) step();
    EXPECT_EQ("ts_l", str(t.legName()));
    EXPECT_TRUE(heard.events.empty());
    for (const std::string& c : services_.calls) EXPECT_EQ(std::string::npos, c.find("door")) << c;
    t.cancelPark();
    step();  // arrival at the lake
    step();  // doors open on its left
    EXPECT_EQ(0u, t.flags() & Train::kDoorsRight);
    stations.findStationById(4)->unregisterCallback(&heard);
    stations.detachAll();
    FieldTrainManager::install(nullptr);
}

TEST_F(TrainTest, RestartForcedArrivalAndHeldTrains) {
    FieldStationManager stations;
    useStations(stations);
    int actor = 0;
    services_.actor = &actor;
    // The demo train's day: legs at 00:00, 06:00, 12:00 and 18:00. At 01:00 the first leg has
    // arrived, so the 06:00 leg is current.
    Train& t = setUpTrain("tr_demo", at(1, 1, 0));
    EXPECT_EQ("trs_d1", str(t.legName()));
    FieldWorldTimerManager& clock = FieldWorldTimerManager::instance();
    // Restart: the next leg's departure (12:00) plus a minute lies in the 12:00 leg; one
    // time-of-day alarm at its arrival.
    t.restartSchedule();
    EXPECT_EQ("trs_d2", str(t.legName()));
    EXPECT_EQ(0u, t.pathType());
    EXPECT_EQ(kStopWait, t.step());
    EXPECT_EQ(1, clock.pendingAlarmCount());
    // A forced arrival points at the arrival station (type 0: the lake, doors left) and opens
    // no doors at the next door step; a held train shows its doors open there when started.
    t.forceArrival();
    EXPECT_EQ(static_cast<ITrainListener*>(stations.findStationById(3)), t.station());
    EXPECT_NE(0u, t.flags() & Train::kArrivalForced);
    services_.calls.clear();
    t.setRunning(false);
    EXPECT_FALSE(t.running());
    t.setRunning(true);
    EXPECT_EQ(1, std::count(services_.calls.begin(), services_.calls.end(), "trn_demo_c0 door_opened_l"));
    clock.setTime(at(1, 12, 30));
    t.onAlarm(clock.currentTime());  // StopWait
    services_.calls.clear();
    t.onAlarm(clock.currentTime());  // DoorOpenStart, forced
    for (const std::string& c : services_.calls) EXPECT_EQ(std::string::npos, c.find("door_opening")) << c;
    EXPECT_EQ(0u, t.flags() & Train::kArrivalForced);
    // The next leg of a leg, and of a leg without a row.
    EXPECT_EQ(schedules_->findRecord(name("ts_k")), manager_.findNextLeg(name("ts_l")));
    EXPECT_EQ(nullptr, manager_.findNextLeg(name("ts_gone")));
    stations.detachAll();
    FieldTrainManager::install(nullptr);
}

// ---- paths ----

TEST_F(TrainTest, DamagedPathRecordsAreRefused) {
    auto damaged = [](auto change) {
        fixtures::TrainPathDesc d = straightPath("tp_run");
        change(d);
        return fixtures::writeTrainPathRecord(d);
    };
    const struct {
        const char* what;
        fixtures::Bytes bytes;
    } cases[] = {
        {"fewer than two points", damaged([](auto& d) { d.points.clear(), d.countOverride = 0; })},
        {"fewer than two points", damaged([](auto& d) { d.points.resize(1); })},
        {"the points run past the block", damaged([](auto& d) { d.countOverride = 3; })},
        {"the name is not terminated", damaged([](auto& d) { d.name = "abcdefghijklmnop"; })},
        {"the header lies outside the block", fixtures::Bytes(79, 0)},
    };
    for (const auto& c : cases) {
        BlockDouble block(c.bytes);
        clearReports();
        EXPECT_FALSE(manager_.addPath(&block, 0)) << c.what;
        EXPECT_EQ(1u, count(c.what)) << c.what;
        EXPECT_EQ(nullptr, block.listener());
    }
    // An offset past the block's end, and a good record behind a lead-in.
    fixtures::Bytes good = fixtures::writeTrainPathRecord(straightPath("tp_run"));
    BlockDouble small(good);
    EXPECT_FALSE(manager_.addPath(&small, 8));
    fixtures::Bytes led(16, 0);
    led.insert(led.end(), good.begin(), good.end());
    BlockDouble block(led);
    EXPECT_TRUE(manager_.addPath(&block, 16));
    ASSERT_NE(nullptr, manager_.findPath(name("tp_run")));
    EXPECT_EQ(2u, manager_.findPath(name("tp_run"))->record().pointCount());
    manager_.releasePathsOf(&block);
}

TEST_F(TrainTest, TheManagerTakingOverHoldsThePathsLoadedBefore) {
    BlockDouble block(fixtures::writeTrainPathRecord(straightPath("tp_early")));
    ASSERT_TRUE(FieldTrainManager::instance().addPath(&block, 0));
    FieldTrainManager::install(&manager_);
    EXPECT_NE(nullptr, manager_.findPath(name("tp_early")));
    EXPECT_EQ(&manager_.path(0), block.listener());
    FieldTrainManager::install(nullptr);
    EXPECT_EQ(nullptr, manager_.findPath(name("tp_early")));
    EXPECT_NE(nullptr, FieldTrainManager::instance().findPath(name("tp_early")));
    FieldTrainManager::instance().releasePathsOf(&block);
    EXPECT_EQ(nullptr, block.listener());
}

TEST_F(TrainTest, TheWriterTextFormReadsBack) {
    fixtures::TrainPathDesc d;
    std::string error;
    ASSERT_TRUE(fixtures::parseTrainPathText("path tp_x 50 0 5\npoint 0 0 0 50 tout 1 0 0\npoint 50 0 0 50 rot 0 90 0\n",
                                             &d, &error))
        << error;
    const fixtures::Bytes b = fixtures::writeTrainPathRecord(d);
    ASSERT_TRUE(checkTrainPathRecord(b.data(), b.size(), 0, nullptr));
    const TrainPathRecord r(b.data());
    EXPECT_EQ("tp_x", str(r.name()));
    EXPECT_EQ(50.0f, r.endDistance());
    EXPECT_EQ(5.0f, r.easedStartDistance());
    EXPECT_EQ(90.0f, r.point(1).rotation[1]);
    EXPECT_EQ(1.0f, r.point(0).tangentOut[0]);
    EXPECT_FALSE(fixtures::parseTrainPathText("path tp_x 50 0 5\npoint 0 0 0 50\n", &d, &error));
}

TEST_F(TrainTest, HermiteEndsAndTheLastPointHoldsStill) {
    EXPECT_EQ(1.0f, hermiteWeights(0).h00);
    EXPECT_EQ(1.0f, hermiteWeights(1).h01);
    EXPECT_EQ(0.5f, smoothStep(0.5f));
    const fixtures::Bytes b = fixtures::writeTrainPathRecord(straightPath("tp_run"));
    const TrainPathRecord r(b.data());
    TrainBox car;
    car.reset();
    car.bindInstance(name("car"));
    CarFrame f;
    for (float d : {0.0f, 1000.0f, 1500.0f, 2999.0f}) {
        car.resetSegment();
        f.easedDistance = d;
        car.update(f, r);
        // At or past the last point the car stays on it; never past the record.
        const float x = d == 0.0f ? 0.0f : 1000.0f;
        EXPECT_NEAR(x, car.position()[0], 1e-3f) << d;
        EXPECT_NEAR(d == 0.0f ? 0.0f : float(M_PI / 2), car.rotation()[1], 1e-6f) << d;
    }
    // A segment of no length places the car at its start.
    fixtures::TrainPathDesc z = straightPath("tp_zero");
    z.points[0].length = 0.0f;
    z.points[1].length = 0.0f;
    const fixtures::Bytes zb = fixtures::writeTrainPathRecord(z);
    car.resetSegment();
    f.easedDistance = 10.0f;
    car.update(f, TrainPathRecord(zb.data()));
    EXPECT_TRUE(std::isfinite(car.position()[0]));
}

// The field's own services read the trains' rows of the field global table by entry number;
// a name it does not know, a missing table or a non-finite value keeps the default.
TEST_F(TrainTest, TheFieldsGlobalTableGivesTheTrainsTheirTuning) {
    setTrainServices(nullptr);
    TrainServices& own = trainServices();
    EXPECT_EQ(5.0f, own.fieldGlobal("TRSeLoopFadeSpd", 5.0f));  // no table
    api::FieldHostHooks hooks = api::fieldHostHooks();
    hooks.fieldGlobalFloat = [](std::int32_t entry) {
        switch (entry) {
            case 57: return 7.5f;
            case 106: return 250.0f;
            case 112: return std::numeric_limits<float>::quiet_NaN();
            default: return -1.0f;
        }
    };
    api::setFieldHostHooks(hooks);
    const struct {
        const char* name;
        float expected;
    } cases[] = {{"TRSeLoopFadeSpd", 7.5f}, {"TRVisibleLength", 250.0f}, {"TRSparkTimeRand", 8.0f},
                 {"TRSeStopTime", -1.0f},   {"TRNoSuchRow", 8.0f},       {nullptr, 8.0f}};
    for (const auto& c : cases) EXPECT_EQ(c.expected, own.fieldGlobal(c.name, 8.0f)) << (c.name ? c.name : "null");
    setTrainServices(&services_);
}

// A loop fade speed of 0 from the table would divide the display speed by zero: a moving car
// plays its loop at full volume and a standing one is silent.
TEST_F(TrainTest, AZeroLoopFadeSpeedNeverDividesByZero) {
    struct ZeroFade : ServicesDouble {
        std::vector<float> volumes;
        float fieldGlobal(const char* name, float fallback) override {
            return std::strcmp(name, "TRSeLoopFadeSpd") == 0 ? 0.0f : fallback;
        }
        void setSoundVolume(std::int32_t, float v) override { volumes.push_back(v); }
    } zero;
    int actor = 0;
    zero.actor = &actor;
    setTrainServices(&zero);
    const fixtures::Bytes b = fixtures::writeTrainPathRecord(straightPath("tp_run"));
    const TrainPathRecord r(b.data());
    TrainBox car;
    car.reset();
    car.bindInstance(name("car"));
    CarFrame f;
    f.easedDistance = 10.0f;
    for (float speed : {0.0f, 3.0f, 0.0f}) {
        f.displaySpeed = speed;
        car.update(f, r);
    }
    ASSERT_EQ(3u, zero.volumes.size());
    EXPECT_EQ(0.0f, zero.volumes[0]);
    EXPECT_EQ(1.0f, zero.volumes[1]);
    EXPECT_EQ(0.0f, zero.volumes[2]);
    car.reset();
    setTrainServices(&services_);
}

TEST_F(TrainTest, APathFollowsItsBlockAndLeavesWithIt) {
    BlockDouble block(fixtures::writeTrainPathRecord(straightPath("tp_run")));
    ASSERT_TRUE(manager_.addPath(&block, 0));
    Train& t = setUpTrain("tr_a", at(1, 9, 45));
    ASSERT_NE(nullptr, t.path());
    // A quarter of an hour into a half-hour run: halfway along.
    EXPECT_FLOAT_EQ(500.0f, t.distance());
    const float zero[3] = {0, 0, 0};
    t.update(0.0f, zero, false);
    const float x = t.car(0).position()[0];
    block.move();
    t.update(0.0f, zero, false);
    EXPECT_EQ(x, t.car(0).position()[0]);
    manager_.releasePathsOf(&block);
    EXPECT_EQ(nullptr, block.listener());
    EXPECT_EQ(nullptr, manager_.findPath(name("tp_run")));
    const float before = t.distance();
    t.update(300000.0f, zero, false);
    EXPECT_EQ(before, t.distance());
}

TEST_F(TrainTest, ARunSendsItsNoticesInOrderAndArrivesEarly) {
    BlockDouble block(fixtures::writeTrainPathRecord(straightPath("tp_run")));
    ASSERT_TRUE(manager_.addPath(&block, 0));
    Train& t = setUpTrain("tr_a", at(1, 9, 30));
    RecordingCallback cb;
    ASSERT_TRUE(t.addCallback(&cb));
    const float camera[3] = {0, 0, 0};
    // 1,000 units in 30 in-game minutes (144 real seconds): one real second a frame.
    std::int32_t frames = 0;
    while ((t.flags() & Train::kArrived) == 0 && frames < 1000) {
        t.update(300000.0f, camera, false);
        ++frames;
    }
    EXPECT_EQ((std::vector<std::int32_t>{6, 0, 2}), cb.events);
    EXPECT_EQ(1000.0f, t.distance());
    EXPECT_EQ(0.0f, t.displaySpeed());
    // The path end came before the timetable's arrival: the doors open 10 s later.
    EXPECT_EQ(kDoorOpenStart, t.step());
    EXPECT_EQ(1, FieldWorldTimerManager::instance().pendingAlarmCount());
    for (int i = 0; i < 10; ++i) t.update(300000.0f, camera, false);
    EXPECT_EQ((std::vector<std::int32_t>{6, 0, 2}), cb.events);
    manager_.releasePathsOf(&block);
}

TEST_F(TrainTest, TheArrivalStationHearsTheArrivalAndAParkedTrainHoldsItsTransform) {
    FieldStationManager stations;
    useStations(stations);
    BlockDouble block(fixtures::writeTrainPathRecord(straightPath("tp_run")));
    ASSERT_TRUE(manager_.addPath(&block, 0));
    // ts_k (type 2) leaves the yard (4) for the harbour (1).
    Train& t = setUpTrain("tr_k", at(1, 9, 55));
    const float camera[3] = {0, 0, 0};
    t.requestPark();
    while ((t.flags() & Train::kArrived) == 0) t.update(300000.0f, camera, false);
    // The arrival notice goes to the station of that frame (the yard, which the train left);
    // then the early arrival makes the harbour the train's station.
    EXPECT_NE(0u, stations.findStationById(4)->flags() & Station::kNotified);
    EXPECT_EQ(static_cast<ITrainListener*>(stations.findStationById(1)), t.station());
    EXPECT_NE(0u, stations.findStationById(1)->flags() & Station::kBoardBlank);  // a park is requested
    // Parked at the arrival: the cars keep the captured transform while the train runs on.
    ASSERT_NE(0u, t.flags() & Train::kParked);
    const float x = t.car(0).capturedPosition()[0];
    FieldWorldTimerManager::instance().setTime(at(1, 10, 40));
    t.onAlarm(at(1, 10, 30));  // whatever step: the timetable goes on
    t.update(300000.0f, camera, false);
    EXPECT_EQ(x, t.car(0).position()[0]);
    // The two station tables of the path types.
    const std::int32_t departure[7] = {0, 3, 4, 1, 2, 5, 6}, arrival[7] = {3, 0, 1, 2, 4, 6, 5};
    for (std::uint32_t type = 0; type < 7; ++type) {
        EXPECT_EQ(departure[type], FieldTrainManager::departureStationOf(type));
        EXPECT_EQ(arrival[type], FieldTrainManager::arrivalStationOf(type));
    }
    EXPECT_EQ(-1, FieldTrainManager::arrivalStationOf(7));
    manager_.releasePathsOf(&block);
    stations.detachAll();
    FieldTrainManager::install(nullptr);
}

TEST_F(TrainTest, TheRearCarWaitsUntilTheHeadHasPulledAway) {
    BlockDouble block(fixtures::writeTrainPathRecord(straightPath("tp_run")));
    ASSERT_TRUE(manager_.addPath(&block, 0));
    Train& t = setUpTrain("tr_a", at(1, 9, 30));
    const float camera[3] = {0, 0, 0};
    t.update(0.0f, camera, false);
    // The eased distance starts at S2 = 100; car 3 sits 70 behind the head.
    EXPECT_FLOAT_EQ(10.0f, t.car(0).offset());
    EXPECT_FLOAT_EQ(70.0f, t.car(3).offset());
    EXPECT_GT(t.car(0).position()[0], t.car(3).position()[0]);
    manager_.releasePathsOf(&block);
}

// Each car's engine actor, found by its instance name, is moved by the field's own transform
// call every frame of the run: position in path units, rotation in radians.
TEST_F(TrainTest, EachCarsEngineActorIsMovedAlongTheRun) {
    struct MovingServices : ServicesDouble {
        FieldTrainServices own;
        Varn::Kiva::Engine::Fw::SceneObject::Actor cars[Train::kCars] = {
            {"tr_a_c0", 1, nullptr}, {"tr_a_c1", 1, nullptr}, {"tr_a_c2", 1, nullptr}, {"tr_a_c3", 1, nullptr}};
        void* findActor(const FixedName& instance) override {
            for (auto& a : cars)
                if (std::strcmp(a.GetName(), instance.chars) == 0) return &a;
            return nullptr;
        }
        void setActorTransform(void* actor, const float* p, const float* r) override {
            own.setActorTransform(actor, p, r);
        }
    } moving;
    setTrainServices(&moving);
    BlockDouble block(fixtures::writeTrainPathRecord(straightPath("tp_run")));
    ASSERT_TRUE(manager_.addPath(&block, 0));
    Train& t = setUpTrain("tr_a", at(1, 9, 30));
    const float camera[3] = {0, 0, 0};
    for (std::int32_t frame = 0; frame < 400 && (t.flags() & Train::kArrived) == 0; ++frame) {
        t.update(300000.0f, camera, false);
        if (frame % 50 != 0) continue;
        for (std::int32_t c = 0; c < Train::kCars; ++c) {
            ASSERT_EQ(&moving.cars[c], t.car(c).actor());
            Varn::Kiva::Engine::Math::Vector p, r;
            moving.cars[c].GetPosition(p);
            moving.cars[c].GetRotation(r);
            EXPECT_EQ(t.car(c).position()[0], p.x) << "car " << c << " frame " << frame;
            EXPECT_EQ(t.car(c).position()[2], p.z);
            EXPECT_EQ(t.car(c).rotation()[1], r.y);
        }
    }
    // At the end the head car has turned and left the rear behind.
    Varn::Kiva::Engine::Math::Vector head, rear, turn;
    moving.cars[0].GetPosition(head);
    moving.cars[3].GetPosition(rear);
    moving.cars[0].GetRotation(turn);
    EXPECT_GT(head.x, rear.x);
    EXPECT_GT(head.x, 100.0f);
    EXPECT_GT(turn.y, 0.0f);
    EXPECT_LE(turn.y, 1.5708f);
    // The null actor is ignored.
    moving.own.setActorTransform(nullptr, camera, camera);
    manager_.releasePathsOf(&block);
    setTrainServices(&services_);
}

TEST_F(TrainTest, TheSegmentSearchStaysConstantInSteadyMotion) {
    // 100 points 10 apart: a frame of 1/30 s moves the head well under one segment.
    BlockDouble block(fixtures::writeTrainPathRecord(test::evenPath("tp_run", 100, 10.0f, 0.0f)));
    ASSERT_TRUE(manager_.addPath(&block, 0));
    Train& t = setUpTrain("tr_a", at(1, 9, 30));
    const float camera[3] = {0, 0, 0};
    std::uint32_t most = 0, frames = 0;
    while ((t.flags() & Train::kArrived) == 0 && frames < 10000) {
        t.update(10000.0f, camera, false);
        for (std::int32_t c = 0; c < Train::kCars; ++c) most = std::max(most, t.car(c).lastSearchSteps());
        ++frames;
    }
    EXPECT_GT(frames, 1000u);
    EXPECT_LE(most, 1u);
    EXPECT_EQ(98u, t.car(0).cursor());
    manager_.releasePathsOf(&block);
}

// ---- suspend ----

TEST_F(TrainTest, SuspendBlocksCarryParkFlagsAndCapturedTransforms) {
    FieldWorldTimerManager::instance().setTime(at(1, 9, 40));
    manager_.load();
    Train* parked = manager_.findTrain(name("tr_a"));
    Train* plain = manager_.findTrain(name("tr_c"));
    ASSERT_NE(nullptr, parked);
    ASSERT_NE(nullptr, plain);
    parked->requestPark();
    parked->setFlags(parked->flags() | Train::kParked);
    for (std::int32_t c = 0; c < Train::kCars; ++c) {
        const float p[3] = {1.5f + c, -2.25f, 1e-7f}, r[3] = {0.1f, float(M_PI), -0.0f};
        parked->car(c).setTransform(p, r);
        parked->car(c).captureTransform();
    }
    std::uint8_t names[FieldTrainManager::kNameBlockSize], positions[FieldTrainManager::kPositionBlockSize];
    manager_.writeSuspendBytes(names, positions);
    const std::int32_t slot = std::int32_t(parked - &manager_.slot(0));
    std::uint8_t expectName[14];
    FixedName::encodeForSave(name("tr_a"), expectName);
    EXPECT_EQ(0, std::memcmp(expectName, names + 16 * slot, 14));
    EXPECT_EQ(0, names[16 * slot + 14]);
    EXPECT_EQ(6, names[16 * slot + 15]);
    // 1.5f is 0x3FC00000; -2.25f is 0xC0100000, big-endian.
    const std::uint8_t* car0 = positions + 24 * (slot * 4);
    EXPECT_EQ((std::vector<std::uint8_t>{0x3F, 0xC0, 0, 0, 0xC0, 0x10, 0, 0}), std::vector<std::uint8_t>(car0, car0 + 8));

    ASSERT_TRUE(other_.readSuspendBytes(names, sizeof names, positions, sizeof positions));
    other_.load();
    Train* back = other_.findTrain(name("tr_a"));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(Train::kParkRequested | Train::kParked | Train::kStopSoundWhileParking,
              back->flags() & (Train::kParkRequested | Train::kParked | Train::kStopSoundWhileParking));
    for (std::int32_t c = 0; c < Train::kCars; ++c) {
        EXPECT_TRUE(back->car(c).captured());
        EXPECT_EQ(0, std::memcmp(parked->car(c).capturedPosition(), back->car(c).capturedPosition(), 12)) << c;
        EXPECT_EQ(0, std::memcmp(parked->car(c).capturedRotation(), back->car(c).capturedRotation(), 12)) << c;
    }
    EXPECT_EQ(0u, other_.findTrain(name("tr_c"))->flags() & (Train::kParkRequested | Train::kParked));

    // A short position block is refused and nothing is applied.
    clearReports();
    EXPECT_FALSE(other_.readSuspendBytes(names, sizeof names, positions, sizeof positions - 1));
    EXPECT_EQ(1u, count("suspend blocks"));
    EXPECT_EQ("", str(other_.suspendRecord(slot).name));
    // A non-finite coordinate drops the transform but keeps the park request.
    const std::uint8_t nan[4] = {0x7F, 0xC0, 0, 0};
    std::memcpy(positions + 24 * (slot * 4) + 4, nan, 4);
    ASSERT_TRUE(other_.readSuspendBytes(names, sizeof names, positions, sizeof positions));
    EXPECT_EQ(Train::kParkRequested, other_.suspendRecord(slot).flags);
    other_.load();
    EXPECT_FALSE(other_.findTrain(name("tr_a"))->car(0).captured());
    EXPECT_NE(0u, other_.findTrain(name("tr_a"))->flags() & Train::kParkRequested);
    // The new game clears the records.
    other_.onNewGame();
    EXPECT_EQ(0u, other_.suspendRecord(slot).flags);
}

TEST_F(TrainTest, TheSuspendSectionReservesBothBlocksAndRefusesAShortOne) {
    EXPECT_EQ(128 + 768, manager_.getSuspendDataSize());
    field::test::EmptySaveSection empty;
    std::uint8_t names[128] = {}, positions[768] = {};
    FixedName::encodeForSave(name("tr_a"), names);
    names[15] = 2;
    ASSERT_TRUE(manager_.readSuspendBytes(names, 128, positions, 768));
    ASSERT_EQ(2u, manager_.suspendRecord(0).flags);
    clearReports();
    manager_.readSuspendData(empty);
    EXPECT_EQ(1u, count("suspend blocks"));
    EXPECT_EQ(0u, manager_.suspendRecord(0).flags);
    EXPECT_EQ("", str(manager_.suspendRecord(0).name));
}

// The field object manager's trains: set up with its stations in zone 100, released when the
// field is set up again for a zone without trains.
TEST_F(TrainTest, TheFieldSetsUpItsTrainsWithItsStations) {
    FieldObjectManager* objects = FieldObjectManager::create();
    ASSERT_NE(nullptr, objects);
    objects->trains().setTables(trains_, schedules_);
    objects->stations().setTables(addSheet("r_station"), schedules_);
    FieldWorldTimerManager::instance().setTime(at(1, 9, 40));
    objects->setUpManagers();
    EXPECT_EQ(&objects->trains(), &FieldTrainManager::instance());
    Train* k = objects->trains().findTrain(name("tr_k"));
    ASSERT_NE(nullptr, k);
    EXPECT_EQ(static_cast<ITrainListener*>(objects->stations().findStationById(4)), k->station());
    services_.calls.clear();
    field::test::zoneId() = 12;
    objects->setUpManagers();
    EXPECT_EQ(nullptr, objects->trains().findTrain(name("tr_k")));
    EXPECT_EQ("stop resident", services_.calls.at(0));
    const FieldTrainManager* own = &objects->trains();
    FieldObjectManager::destroy();
    EXPECT_NE(own, &FieldTrainManager::instance());
}

TEST_F(TrainTest, LoadRunsInZone100Only) {
    field::test::zoneId() = 12;
    manager_.load();
    EXPECT_EQ(nullptr, manager_.findTrain(name("tr_demo")));
    EXPECT_TRUE(services_.calls.empty());
    field::test::zoneId() = 100;
    FieldWorldTimerManager::instance().setTime(at(1, 3, 0));
    clearReports();
    manager_.load();
    EXPECT_EQ("bank load", services_.calls.at(0));
    // Seven trains at most: the eighth row is reported and left out.
    EXPECT_EQ(1u, count("rows past 7 are ignored"));
    EXPECT_EQ(nullptr, manager_.findTrain(name("tr_z")));
    EXPECT_NE(nullptr, manager_.findTrain(name("tr_k")));
    EXPECT_EQ(0u, manager_.slot(7).flags() & Train::kActive);
    ASSERT_NE(nullptr, manager_.findTrain(name("tr_demo")));
    // 03:00 lies in the first leg's window, but its arrival (00:30) has passed: the next leg.
    EXPECT_EQ("trs_d1", str(manager_.findTrain(name("tr_demo"))->legName()));
    EXPECT_EQ(7, manager_.soundRequest());
    manager_.update(0.0f);
    EXPECT_EQ(0, manager_.soundRequest());
    manager_.unload();
    EXPECT_EQ(nullptr, manager_.findTrain(name("tr_demo")));
}

}  // namespace
}  // namespace vireo::field::train
