// The field action machine over a recording host double: its transitions as one table, the
// strike chain against the combo windows, the stand-still put-away, and the queue waiting
// while a field event runs.
#include <app/common/field/FieldActionMachine.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <map>
#include <string>
#include <vector>

namespace vireo::field::test {
namespace {

// Runs the action machine against a host that answers from public fields and records each command
// as short text, so a test sets the conditions, sends an event and compares state and commands.
// The fixture holds the controller, which owns the state and the event queue, the timers and the
// host. Events go either straight to handleActionEvent or through the queue, which runActionEvents
// works through once per frame while also advancing the timers. The recorded order matters,
// because the tests compare the joined text.
class HostDouble : public FieldActionHost {
public:
    bool eventRunning = false, carrier = false, busy = false, putAwayOk = true, lost = false, pay = true;
    bool hintShowing = false, flag6 = false, debug23 = false, fieldFlag3 = false;
    std::int32_t code = 0, root = 0, cycle = 1, symbol = 77;
    // This comes to 31.25, which the machine's scale of 0.032 / 30 turns into a step of 1/30 s;
    // the frame counts in the timing test depend on that.
    float frameMs = 30.0f / 0.032f * (1.0f / 30.0f);  // dt of 1/30 s
    float symbolDistance = 50.0f;
    std::map<std::int32_t, float> globals = {{41, 0.5f}, {42, 0.3f}, {43, 0.5f}, {44, 0.3f}, {45, 0.5f}, {52, 0.4f}};
    std::vector<std::string> posts;
    std::map<std::string, int> playLog;
    FieldActionParameters lastParameters;
    std::vector<std::int32_t> hints;

    bool isEventRunning() override { return eventRunning; }
    float frameMilliseconds() override { return frameMs; }
    // Looking the entry up with count first keeps an unknown number from being inserted into the
    // map; it reads as 0.
    float fieldGlobalFloat(std::int32_t e) override { return globals.count(e) ? globals[e] : 0.0f; }
    bool sceneFlag(std::int32_t f) override { return f == 6 && flag6; }
    bool debugOptionBit(std::int32_t b) override { return b == 23 && debug23; }
    bool fieldFlag(std::int32_t b) override { return b == 3 && fieldFlag3; }
    std::int32_t gameCycle() override { return cycle; }
    bool hasCarrier() override { return carrier; }
    std::int32_t actionCode() override { return code; }
    std::int32_t rootStateCode() override { return root; }
    bool inBusyStateGroup() override { return busy; }
    bool canPutWeaponAway() override { return putAwayOk; }
    void postCommand143(std::int32_t draw, std::int32_t ns) override {
        posts.push_back("143:" + std::to_string(draw) + "," + std::to_string(ns));
    }
    void postCommand251(const char* name) override { posts.push_back(std::string("251:") + name); }
    // The values differ from those a strike should send, so the strike test can see that bit 19
    // and both 7s were replaced.
    FieldActionParameters defaultActionParameters() override { return FieldActionParameters{0x80000u, 7, 7}; }
    void postCommand253(const char* action, const FieldActionParameters& p) override {
        posts.push_back(std::string("253:") + action);
        lastParameters = p;
    }
    void playMotion(std::int32_t m) override { posts.push_back("motion:" + std::to_string(m)); }
    bool gaugeLost() override { return lost; }
    bool canPayFieldAction() override { return pay; }
    bool isHintShowing(std::int32_t) override { return hintShowing; }
    void showHint(std::int32_t hint, std::int32_t) override { hints.push_back(hint); }
    float nearestEnemySymbol(std::int32_t* object) override {
        *object = symbol;
        return symbolDistance;
    }
    void addPlayLog(const char* name) override { ++playLog[name]; }
};

class FieldActionMachineTest : public ::testing::Test {
protected:
    // The controller is fetched only after FieldInterface::create, and the pointer is checked at
    // once because the tests dereference it.
    void SetUp() override {
        initDebugLog();
        FieldInterface::create();
        c_ = PlayerController::getInstance();
        ASSERT_NE(nullptr, c_);
    }
    void TearDown() override { FieldInterface::destroy(); }
    // Handles one event directly, without the queue and without time passing, so the timers keep
    // the values a test gave them.
    void event(std::int32_t n) { handleActionEvent(*c_, t_, h_, n); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) runActionEvents(*c_, t_, h_);
    }
    // Joins the commands in the order they were sent and empties the list, so the next call shows
    // only later ones.
    std::string posts() {
        std::string out;
        for (const auto& p : h_.posts) out += (out.empty() ? "" : " ") + p;
        h_.posts.clear();
        return out;
    }
    PlayerController* c_ = nullptr;
    FieldActionTimers t_;
    HostDouble h_;
};

TEST_F(FieldActionMachineTest, Transitions) {
    const struct {
        const char* what;
        std::int32_t state, event;
        float timer;
        void (*setup)(HostDouble&);
        std::int32_t nextState;
        const char* posted;
    } cases[] = {
        {"0+0", 0, 0, 0, nullptr, 0, "143:0,1"},
        {"0+2", 0, 2, 0, nullptr, 2, "143:1,1 251:"},
        {"0+3", 0, 3, 0, nullptr, 4, "251: 143:1,0 253:af999_00"},
        {"0+3 carrier", 0, 3, 0, [](HostDouble& h) { h.carrier = true; }, 4, "251: 143:1,0 253:af999_01"},
        {"0+3 gauge lost", 0, 3, 0, [](HostDouble& h) { h.lost = true; }, 0, ""},
        {"0+3 code 52", 0, 3, 0, [](HostDouble& h) { h.code = 52; }, 0, ""},
        {"0+3 code 32783", 0, 3, 0, [](HostDouble& h) { h.code = 32783; }, 0, ""},
        {"0+3 field flag 3", 0, 3, 0, [](HostDouble& h) { h.fieldFlag3 = true; }, 0, ""},
        {"0+13", 0, 13, 0, nullptr, 32, ""},
        {"2+1", 2, 1, 0, nullptr, 3, ""},
        {"2+15", 2, 15, 0, nullptr, 2, "143:1,1 251: motion:0"},
        {"3+4", 3, 4, 0, nullptr, 4, "253:af999_01"},
        {"3+4 busy", 3, 4, 0, [](HostDouble& h) { h.busy = true; }, 3, ""},
        {"3+4 cannot put away", 3, 4, 0, [](HostDouble& h) { h.putAwayOk = false; }, 3, ""},
        {"3+5", 3, 5, 0, nullptr, 11, "143:0,1"},
        {"3+5 root 6", 3, 5, 0, [](HostDouble& h) { h.root = 6; }, 3, ""},
        {"3+17", 3, 17, 0, nullptr, 7, "motion:42"},
        {"3+17 code 32783", 3, 17, 0, [](HostDouble& h) { h.code = 32783; }, 3, ""},
        {"4+4 before 42", 4, 4, 0.2f, nullptr, 4, ""},
        {"4+4 after 42", 4, 4, 0.31f, nullptr, 5, "253:af999_02"},
        {"4+4 carrier cycle 1", 4, 4, 0.31f, [](HostDouble& h) { h.carrier = true; }, 4, ""},
        {"4+4 carrier cycle 3", 4, 4, 0.31f,
         [](HostDouble& h) {
             // The carrier row above has the same timer but the default cycle of 1 and stays in
             // state 4; with cycle 3 the chain goes on.
             h.carrier = true;
             h.cycle = 3;
         },
         5, "253:af999_02"},
        {"4+17", 4, 17, 0.31f, nullptr, 4, ""},
        {"5+4 before 44", 5, 4, 0.2f, nullptr, 5, ""},
        {"5+4 after 44", 5, 4, 0.31f, nullptr, 6, "253:af999_03"},
        {"6+4", 6, 4, 0.9f, nullptr, 6, ""},
        {"32+14", 32, 14, 0, nullptr, 11, ""},
        {"32+0", 32, 0, 0, nullptr, 11, ""},
        {"11+4", 11, 4, 0, nullptr, 11, ""},
    };
    for (const auto& c : cases) {
        // Host, controller and timers are all renewed so that nothing carries over from the row
        // before. The state is set after reset and the timer after the fresh FieldActionTimers, as
        // either would otherwise be overwritten.
        h_ = HostDouble{};
        if (c.setup) c.setup(h_);
        c_->reset();
        c_->setFieldActionState(c.state);
        t_ = FieldActionTimers{};
        t_.actionTimer = c.timer;
        event(c.event);
        EXPECT_EQ(c.nextState, c_->fieldActionState()) << c.what;
        EXPECT_EQ(c.posted, posts()) << c.what;
    }
}

TEST_F(FieldActionMachineTest, StrikeParametersTargetAndCounters) {
    event(kEventDrawStrike);
    // The expected word is 0x91c. Bit 11 is present because the enemy symbol at distance 50 is
    // accepted as a target; at distance 1000 below, the bit is gone and the target is -1.
    EXPECT_EQ(0x11cu | (1u << 11), h_.lastParameters.flags);  // bit 19 of the defaults cleared
    EXPECT_EQ(0, h_.lastParameters.value0);
    EXPECT_EQ(1, h_.lastParameters.value1);
    EXPECT_EQ(77, t_.targetFieldObject);
    EXPECT_EQ(1, h_.playLog["fld.enc.attack"]);
    h_.symbolDistance = 1000.0f;
    c_->setFieldActionState(kActionReady);
    event(kEventStrike);
    EXPECT_EQ(0x11cu, h_.lastParameters.flags);
    EXPECT_EQ(-1, t_.targetFieldObject);
    // Both ways of striking count under the same play-log name, so the second strike brings it to
    // 2.
    EXPECT_EQ(2, h_.playLog["fld.enc.attack"]);
    c_->setFieldActionState(kActionReady);
    event(kEventDodge);
    EXPECT_EQ(1, h_.playLog["fld.enc.dodge"]);
}

TEST_F(FieldActionMachineTest, GaugeLostShowsHintZeroOnceWhileShowing) {
    h_.lost = true;
    event(kEventDrawStrike);
    EXPECT_EQ(std::vector<std::int32_t>{0}, h_.hints);
    EXPECT_EQ(0, c_->fieldActionState());
    // While the hint is on screen a second refused strike must not ask for it again, so the list
    // keeps its single entry.
    h_.hintShowing = true;
    event(kEventDrawStrike);
    EXPECT_EQ(1u, h_.hints.size());
}

TEST_F(FieldActionMachineTest, StandingStillPutsTheWeaponAwayAndMovingRestartsTheTime) {
    c_->setFieldActionState(kActionReady);
    frames(150);  // 5.0 s at 1/30 s
    EXPECT_EQ(kActionReady, c_->fieldActionState());
    h_.root = 2;  // moving
    frames(1);
    EXPECT_EQ(0.0f, t_.actionTimer2);
    h_.root = 0;
    // The moving frame set the time back to 0, so these 159 frames make 5.3 s, just under the
    // limit. Two more are run because 160 frames fall almost exactly on it, where rounding could
    // decide.
    frames(159);
    EXPECT_EQ(kActionReady, c_->fieldActionState());
    frames(2);  // 161 frames: past 5.3333335 s
    EXPECT_EQ(kActionPuttingAway, c_->fieldActionState());
    frames(3);  // 0.1 s later
    EXPECT_EQ(kActionAway, c_->fieldActionState());
}

TEST_F(FieldActionMachineTest, EventsWaitWhileAFieldEventRuns) {
    c_->pushEvent(kEventWait);
    h_.eventRunning = true;
    frames(3);
    EXPECT_EQ(kActionAway, c_->fieldActionState());
    // The event stays in the queue while the field event runs, neither handled nor dropped, and a
    // single frame afterwards takes it out.
    EXPECT_EQ(1, c_->eventCount());
    h_.eventRunning = false;
    frames(1);
    EXPECT_EQ(kActionWaiting, c_->fieldActionState());
    EXPECT_EQ(0, c_->eventCount());
}

// The reset goes on to drawing in the same event. With the spawn flag set, the second number of
// command 143 is 0, where the 2+15 row of the table, without the flag, has 1. Handling the event
// also clears the flag.
TEST_F(FieldActionMachineTest, ResetAfterSpawnReturnsToAwayAndDraws) {
    c_->setEventFlags(PlayerController::kEventSpawned);
    c_->setFieldActionState(kActionStrike2);
    event(kEventResetSpawn);
    EXPECT_EQ(kActionDrawing, c_->fieldActionState());
    EXPECT_EQ("143:1,0 251: motion:0", posts());  // spawned: "not spawned" is 0
    EXPECT_EQ(0u, c_->eventFlags() & PlayerController::kEventSpawned);
}

}  // namespace
}  // namespace vireo::field::test
