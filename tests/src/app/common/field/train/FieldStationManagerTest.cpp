// The stations over the demo station and route tables, a train double, and recording boards
// and player: building in zone 100 only, the route walk with its next stops, the board digits,
// arrival, the timetable, waiting for a departure on the world clock, and passing train events
// on.
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/train/FieldStationManager.h>

#include <cmath>
#include <map>
#include <vector>

#include "../PeripheryFixture.h"

namespace vireo::field::train {
namespace {

using field::test::PeripheryTest;
using Varn::Kiva::Engine::Math::Matrix44;

// Knows one train, key {7}, and logs joins and leaves in order, so a test can check that a station
// leaves its old train before it joins the new one.
struct TrainDouble : FieldTrainManager {
    const std::uint8_t* row = nullptr;  // the route row of train key {7}
    std::vector<std::string> calls;
    // Other keys give null even when row is set, which is how the timetable test gets a train
    // without a row of its own.
    const std::uint8_t* findTrainRow(const TrainKey& key) override { return key.words[0] == 7 ? row : nullptr; }
    bool addListener(const TrainKey& key, ITrainListener*) override {
        calls.push_back("join " + std::to_string(key.words[0]));
        return true;
    }
    bool removeListener(const TrainKey& key, ITrainListener*) override {
        calls.push_back("leave " + std::to_string(key.words[0]));
        return true;
    }
    std::int32_t stationIdOfKind(std::int32_t kind) override { return kind; }
};

struct ServicesDouble : StationServices {
    // Only the address matters: it serves as the board model's identity, and the value is not
    // read.
    int harborBoard = 0;
    // Keyed by node name, a space and the parameter name. A later write replaces the earlier one,
    // so the map shows the board as last drawn.
    std::map<std::string, float> parameters;
    bool hasPlayer = true;
    float player[3] = {0, 0, 0};
    std::vector<Matrix44> placed;
    void* createBoardModel(const FixedName& name) override {
        // Only the harbour's board has a model, so other stations are built with a null board.
        return std::string(name.chars) == "brd_harbor" ? &harborBoard : nullptr;
    }
    void setBoardParameter(void* model, const FixedName& node, const char* parameter, float value) override {
        EXPECT_EQ(&harborBoard, model);
        parameters[std::string(node.chars) + " " + parameter] = value;
    }
    bool playerPosition(float out[3]) override {
        // The position is filled in even without a player; the return value alone tells the caller
        // whether to use it.
        for (int c = 0; c < 3; ++c) out[c] = player[c];
        return hasPlayer;
    }
    void placePlayer(const Matrix44& m) override { placed.push_back(m); }
};

struct RecordingCallback : ITrainCallback {
    std::vector<std::string> events;
    void onTrainEvent(std::int32_t e, std::int32_t a, std::int32_t b, std::int32_t c) override {
        // The event number stands apart from its three arguments, so event 4 with zeros is
        // recorded as "4 000".
        events.push_back(std::to_string(e) + " " + std::to_string(a) + std::to_string(b) + std::to_string(c));
    }
};

TrainKey key(std::uint32_t w) {
    TrainKey k;
    k.words[0] = w;
    return k;
}

class StationTest : public PeripheryTest {
protected:
    void SetUp() override {
        // The base fixture is set up first because the sheets are added through it. Tables, trains
        // and services are in place before a test calls buildStations, which already asks the
        // services for board models.
        PeripheryTest::SetUp();
        stations_ = addSheet("r_station");
        routes_ = addSheet("r_trainsch");
        manager_.setTables(stations_, routes_);
        FieldTrainManager::install(&trains_);
        setStationServices(&services_);
    }
    void TearDown() override {
        // Stations are let go while the doubles are still installed, since the doubles are members
        // that end with this test. The world clock is one shared instance and is reset so that a
        // time or hold flag set here doesn't reach the next test.
        manager_.detachAll();
        setStationServices(nullptr);
        FieldTrainManager::install(nullptr);
        FieldWorldTimerManager::instance().reset();
        PeripheryTest::TearDown();
    }
    // Needs a buildStations call in zone 100 first; before that the lookup gives null and must not
    // be dereferenced.
    Station& harbor() { return *manager_.findStationById(1); }
    const ds::Datasheet* stations_ = nullptr;
    const ds::Datasheet* routes_ = nullptr;
    TrainDouble trains_;
    ServicesDouble services_;
    FieldStationManager manager_;
};

TEST_F(StationTest, StationsExistInZone100Only) {
    field::test::zoneId() = 12;
    // Building in another zone is no error, it just leaves the manager without stations.
    manager_.buildStations();
    EXPECT_EQ(nullptr, manager_.findStationById(1));
    field::test::zoneId() = 100;
    manager_.buildStations();
    ASSERT_NE(nullptr, manager_.findStationById(1));
    ASSERT_NE(nullptr, manager_.findStationById(4));
    EXPECT_EQ("st_hill", str(manager_.findStationById(2)->key()));
    EXPECT_EQ(200.0f, manager_.findStationById(2)->position()[0]);
    EXPECT_EQ(1.0f, manager_.findStationById(2)->position()[3]);
    EXPECT_EQ(&services_.harborBoard, harbor().boardModel());
    EXPECT_EQ(nullptr, manager_.findStationById(2)->boardModel());
    // Listener slot 5: stations whose id word has bit 5 or 6 take no trains.
    EXPECT_TRUE(harbor().acceptsTrain());
    EXPECT_FALSE(manager_.findStationById(3)->acceptsTrain());
    EXPECT_FALSE(manager_.findStationById(4)->acceptsTrain());
    manager_.detachAll();
    EXPECT_EQ(nullptr, manager_.findStationById(1));
}

TEST_F(StationTest, TheRouteWalkListsTheNextStops) {
    manager_.buildStations();
    Station& s = harbor();
    // The notice comes before the route, so the flag check below shows that onRoute leaves
    // kNotified clear.
    s.onTrainNotice();
    s.onRoute(key(7), name("rt_a0"));
    EXPECT_EQ(Station::kAssigned, s.state());
    EXPECT_EQ(0u, s.flags() & Station::kNotified);
    EXPECT_EQ((std::vector<std::string>{"join 7"}), trains_.calls);
    EXPECT_EQ(7, s.departureHour());
    EXPECT_EQ(5, s.departureMinute());
    ASSERT_EQ(2, s.nextStopCount());
    EXPECT_EQ(2, s.nextStop(0).station);
    EXPECT_EQ(7, s.nextStop(0).hour);
    EXPECT_EQ(30, s.nextStop(0).minute);
    EXPECT_EQ(3, s.nextStop(1).station);
    EXPECT_EQ(8, s.nextStop(1).hour);
    // A station is also found by the key of the train it currently holds.
    EXPECT_EQ(manager_.findStationByKey(key(7)), &s);

    // A new train: the old one is left; a route that comes home after one stop lists one.
    s.onRoute(key(8), name("rt_b0"));
    // The log still holds the first join. The old train must be left before the new one is joined,
    // or the station would listen to both.
    EXPECT_EQ((std::vector<std::string>{"join 7", "leave 7", "join 8"}), trains_.calls);
    ASSERT_EQ(1, s.nextStopCount());
    EXPECT_EQ(2, s.nextStop(0).station);
    EXPECT_EQ(6, s.nextStop(0).hour);
    EXPECT_EQ(30, s.nextStop(0).minute);
    // Both walks ended at their proper end, not at a missing row, which would have been reported.
    EXPECT_EQ(0u, count("[Station]"));
}

TEST_F(StationTest, ARowNamingAMissingRowEndsTheWalk) {
    manager_.buildStations();
    Station& s = harbor();
    s.onRoute(key(7), name("rt_c0"));
    // The stop found before the broken link is kept; only the rest of the walk is dropped.
    ASSERT_EQ(1, s.nextStopCount());
    EXPECT_EQ(2, s.nextStop(0).station);
    EXPECT_EQ(15, s.nextStop(0).minute);
    EXPECT_EQ(1u, count("[Station] route row names no row <rt_gone>"));
    // The counts add up over the test, so the earlier report is cleared before the next case.
    clearReports();
    // Here the first row itself is missing: the stops of the previous route must go as well, and
    // the message is a different one.
    s.onRoute(key(7), name("rt_none"));
    EXPECT_EQ(0, s.nextStopCount());
    EXPECT_EQ(1u, count("[Station] route row <rt_none> names no row"));
}

TEST_F(StationTest, TheBoardShowsTheDepartureAndArrivalIsSeen) {
    manager_.buildStations();
    Station& s = harbor();
    s.onRoute(key(7), name("rt_a0"));  // 07:05
    const float far[4] = {0, 0, 5.5f, 1};
    s.onTrainPosition(far);
    manager_.update();
    // Each digit is a step on a strip of eleven, with offset 1 - digit / 11. For 07:05, 0 gives 1,
    // 7 gives 4 / 11 = 0.3636 and 5 gives 6 / 11 = 0.5455. The blank is the eleventh step, 1 - 10
    // / 11 = 0.0909.
    EXPECT_NEAR(1.0f, services_.parameters["brd_h10 uvofs0Y"], 1e-6f);
    EXPECT_NEAR(0.3636f, services_.parameters["brd_h1 uvofs0Y"], 1e-4f);
    EXPECT_NEAR(1.0f, services_.parameters["brd_m10 uvofs0Y"], 1e-6f);
    EXPECT_NEAR(0.5455f, services_.parameters["brd_m1 uvofs0Y"], 1e-4f);
    s.setBoardBlank(true);
    manager_.update();
    for (const char* node : {"brd_h10", "brd_h1", "brd_m10", "brd_m1"})
        EXPECT_NEAR(0.0909f, services_.parameters[std::string(node) + " uvofs0Y"], 1e-4f) << node;

    EXPECT_EQ(Station::kAssigned, s.state());  // 5.5 m: outside the 5 m radius
    const float near[4] = {0, 0, 4.5f, 1};
    s.onTrainPosition(near);
    // The new position is followed by an update before the state is read, as the arrival test
    // belongs to the station's update.
    manager_.update();
    EXPECT_EQ(Station::kArrived, s.state());

    // The model comes and goes by its name.
    int other = 0;
    manager_.onModelDestroyed(name("brd_harbor"));
    EXPECT_EQ(nullptr, s.boardModel());
    // A model with another board's name must not be taken, or the harbour would draw its digits on
    // the wrong board.
    manager_.onModelCreated(name("brd_hill"), &other);
    EXPECT_EQ(nullptr, s.boardModel());
    manager_.onModelCreated(name("brd_harbor"), &services_.harborBoard);
    EXPECT_EQ(&services_.harborBoard, s.boardModel());
}

TEST_F(StationTest, TheTimetable) {
    manager_.buildStations();
    std::int32_t t[8];
    manager_.getTimetable(9, t);
    // An unknown station fills all eight entries with -1 instead of leaving them unwritten.
    EXPECT_EQ((std::vector<std::int32_t>(8, -1)), std::vector<std::int32_t>(t, t + 8));
    harbor().onRoute(key(7), name("rt_a0"));
    trains_.row = routes_->findRecord(name("rt_b1"));  // the train's own row: 06:00
    manager_.getTimetable(1, t);
    // The entries go in pairs: two stations, their hours, their minutes, then hour and minute from
    // the train's own row. Stop 2 at 7:30 and stop 3 at 8:00 thus become 2, 3, 7, 8, 30, 0,
    // followed by 6, 0.
    EXPECT_EQ((std::vector<std::int32_t>{2, 3, 7, 8, 30, 0, 6, 0}), std::vector<std::int32_t>(t, t + 8));
    harbor().onRoute(key(8), name("rt_b0"));  // a train the train system does not know
    manager_.getTimetable(1, t);
    // This route has one stop, so the second place of each pair is -1, and so is the last pair
    // because no row is found for train 8.
    EXPECT_EQ((std::vector<std::int32_t>{2, -1, 6, -1, 30, -1, -1, -1}), std::vector<std::int32_t>(t, t + 8));
}

TEST_F(StationTest, WaitingRunsTheClockToTheNextDeparture) {
    manager_.buildStations();
    harbor().onRoute(key(7), name("rt_b0"));
    FieldWorldTimerManager& clock = FieldWorldTimerManager::instance();
    clock.setTime(WorldTime::fromDayHourMinuteSecond(3, 22, 0, 0));
    services_.player[0] = 30.0f;  // within 50 m of the harbour
    manager_.waitForTrain(2);
    // At 22:00 the 6:30 of day 3 has passed, so the clock runs on to 6:30 of day 4. It must move
    // forward, never back to the same day's time.
    EXPECT_EQ(WorldTime::fromDayHourMinuteSecond(4, 6, 30, 0), clock.currentTime());
    ASSERT_EQ(1u, services_.placed.size());
    // The player is put down beside the destination, whose x is 200, and not at the harbour where
    // the wait began.
    EXPECT_EQ(205.0f, services_.placed[0].row[3].x);
    EXPECT_EQ(4.0f, services_.placed[0].row[3].z);
    EXPECT_EQ(1.0f, services_.placed[0].row[3].w);
    EXPECT_EQ(1.0f, services_.placed[0].row[0].x);

    clock.setTime(WorldTime::fromDayHourMinuteSecond(3, 5, 0, 0));  // still ahead today
    manager_.waitForTrain(2);
    EXPECT_EQ(WorldTime::fromDayHourMinuteSecond(3, 6, 30, 0), clock.currentTime());
    // This text is common to the three failure messages of the next test, so a count of zero rules
    // out all of them.
    EXPECT_EQ(0u, count("見つかりませんでした"));
}

TEST_F(StationTest, WaitingWithoutPlayerStationOrRouteIsReported) {
    manager_.buildStations();
    harbor().onRoute(key(7), name("rt_b0"));
    FieldWorldTimerManager& clock = FieldWorldTimerManager::instance();
    const WorldTime start = WorldTime::fromDayHourMinuteSecond(1, 12, 0, 0);
    clock.setTime(start);
    manager_.waitForTrain(9);  // no such destination: nothing at all
    EXPECT_TRUE(services_.placed.empty());

    // The obstacles are removed one at a time, which shows the order of the checks: first the
    // player, then a station within 50 m, then the destination among that station's stops.
    services_.hasPlayer = false;
    manager_.waitForTrain(2);
    EXPECT_EQ(1u, count("プレイヤーが見つかりませんでした。"));
    services_.hasPlayer = true;
    services_.player[0] = 60.0f;
    manager_.waitForTrain(2);
    EXPECT_EQ(1u, count("プレイヤーの近くに駅が見つかりませんでした。"));
    services_.player[0] = 0.0f;
    manager_.waitForTrain(3);  // the harbour's train does not go to the lake
    EXPECT_EQ(1u, count("目的地の駅が見つかりませんでした。"));
    // A failed wait must leave the time as it was, whichever check stopped it.
    EXPECT_EQ(start, clock.currentTime());
}

TEST_F(StationTest, EventsArePassedOnUnlessTheClockHoldsThem) {
    manager_.buildStations();
    RecordingCallback a, b;
    harbor().registerCallback(&a);
    harbor().registerCallback(&b);
    harbor().onTrainEvent(4, 9, 9, 9);
    // The arguments 9, 9, 9 are not handed through: callbacks get the event number with three
    // zeros.
    EXPECT_EQ((std::vector<std::string>{"4 000"}), a.events);
    EXPECT_EQ((std::vector<std::string>{"4 000"}), b.events);
    harbor().unregisterCallback(&b);
    // While bit 3 is set in the first argument, events are dropped, not stored. Event 5 is
    // therefore still absent after the bit is cleared and event 6 arrives.
    FieldWorldTimerManager::instance().setBaseFromDatabase(1u << 3, 0, WorldTime(0));
    harbor().onTrainEvent(5, 0, 0, 0);
    EXPECT_EQ(1u, a.events.size());
    FieldWorldTimerManager::instance().setBaseFromDatabase(0, 0, WorldTime(0));
    harbor().onTrainEvent(6, 0, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"4 000", "6 000"}), a.events);
    EXPECT_EQ(1u, b.events.size());
}

TEST_F(StationTest, WithoutTrainsNoStationIsAssigned) {
    // Removing the double doesn't leave instance() empty: a default manager answers, finding no
    // train rows.
    FieldTrainManager::install(nullptr);
    manager_.buildStations();
    std::int32_t t[8];
    manager_.getTimetable(1, t);
    EXPECT_EQ((std::vector<std::int32_t>(8, -1)), std::vector<std::int32_t>(t, t + 8));
    EXPECT_EQ(nullptr, FieldTrainManager::instance().findTrainRow(key(7)));
    // The path types' arrival stations are a fixed table, trains or not.
    EXPECT_EQ(1, FieldTrainManager::instance().stationIdOfKind(2));
    EXPECT_EQ(-1, FieldTrainManager::instance().stationIdOfKind(7));
}

}  // namespace
}  // namespace vireo::field::train
