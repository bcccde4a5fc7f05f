// The native machines' locomotion handlers on actors of a test scene: the handlers run through
// the actor's context and post scene commands, read back from the scene's command list.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>

#include <cmath>
#include <limits>
#include <string>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Drives the native state machines of scene actors by hand and checks what they post: state
// requests as command 140, motions as command 147. The fixture's make builds an actor on a named
// machine and puts it into a state; a test then sets registers, sends an event and reads the
// answer with requested or motions. The requests are taken off the queue and compared, not carried
// out, so a test enters each new state itself. Script calls, class text and the player's field
// functions are replaced through global hooks, which have to be put back after each test.
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}

// The machine name machineText answers for whatever class is asked; make sets it before it creates
// the context, and TearDown restores the default.
const char* gMachine = "fsm_pc_default";
// Points at the running fixture's scriptEvents_, because the script hook is a plain function
// without access to the fixture; null outside a test.
std::vector<std::int32_t>* gScriptEvents = nullptr;

bool machineText(const FixedName&, const char** text) {
    *text = gMachine;
    return true;
}

void recordScript(const char*, const char* method, const FsmScriptValue* args, std::int32_t count,
                  FsmScriptValue* result) {
    *result = {};
    // The event number is the third argument, so the count is checked before it is read. Calls to
    // other script methods are not recorded.
    if (gScriptEvents && std::string(method) == "procTrg" && count >= 3) gScriptEvents->push_back(args[2].value);
}

class NativeFsmTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        scene_->updateActors(9000);  // 30 ms frames
        gScriptEvents = &scriptEvents_;
        setFsmScriptInvoker(&recordScript);
        setFsmClassTextSource(&machineText);
    }
    void TearDown() override {
        scene_->lock(Scene::kObjectTableLock);
        for (std::int32_t h : actors_) {
            // The actor gives up its move control before it is removed. An actor a test has
            // already removed is no longer found and is skipped here.
            if (SceneActor* a = scene_->findActor(h)) a->setMoveControlHandle(-1);
            scene_->removeObject(h);
        }
        scene_->unlock(Scene::kObjectTableLock);
        if (moveHandle_ >= 0) scene_->removeControlSlot(moveHandle_);
        takePosted();
        setFsmScriptInvoker(nullptr);
        setFsmClassTextSource(nullptr);
        gScriptEvents = nullptr;
        gMachine = "fsm_pc_default";
        SceneTest::TearDown();
    }
    // An actor whose machine is the named one, in state.
    SceneActor* make(const char* machine, std::int32_t state) {
        // The name has to be in place before the context is created and bound, since the class
        // text is looked up through this global.
        gMachine = machine;
        SceneActor* a = scene_->findActor(scene_->createObject(kSceneObjectActor));
        actors_.push_back(a->handle());
        if (!a->fsmContext) a->createFsmContext();
        a->fsmContext->bindScript(name("chara"), a->handle());
        a->fsmContext->setStance(0, false, 0);
        a->fsmContext->changeState(state, 0, false);
        takePosted();
        // Entering the state can itself reach the script. The record is shared, so making another
        // actor also forgets the events of the earlier ones.
        scriptEvents_.clear();
        return a;
    }
    void giveMoveControl(SceneActor* a) {
        moveHandle_ = scene_->addControlSlot(new SceneObjectControlBase(&move_));
        a->setMoveControlHandle(moveHandle_);
    }
    // The states the handlers requested (command 140), in order.
    std::vector<std::int32_t> requested(const SceneActor* a) {
        std::vector<std::int32_t> states;
        // Takes the whole queue, so requests of other actors and other commands are dropped with
        // it; a second call sees only what was posted in between.
        for (const SceneApiCall& c : takePosted())
            if (c.number == 140 && c.object == a->handle()) states.push_back(c.values[0]);
        return states;
    }
    // The motions posted since the last call (command 147): name and flag word, in order.
    std::vector<std::pair<std::string, std::int32_t>> motions(const SceneActor* a) {
        std::vector<std::pair<std::string, std::int32_t>> out;
        const std::vector<SceneCommand> listed = scene_->listedCommands(0);
        for (std::size_t i = seenMotions_; i < listed.size(); ++i)
            if (listed[i].id == 147 && listed[i].arg(0) == a->handle())
                out.emplace_back(listed[i].slots[1].asName().c_str(), listed[i].arg(2));
        // The mark is shared by all actors: reading one actor's motions also moves past those
        // another actor posted in the meantime.
        seenMotions_ = listed.size();
        return out;
    }
    // Enters state with the argument and returns what the entry posted (state requests dropped).
    std::vector<std::pair<std::string, std::int32_t>> enter(SceneActor* a, std::int32_t state, std::int32_t argument) {
        a->fsmContext->changeState(state, argument, false);
        return motions(a);
    }
    std::size_t seenMotions_ = 0;
    SceneObjectMoveControl move_;
    std::int32_t moveHandle_ = -1;
    std::vector<std::int32_t> actors_;
    std::vector<std::int32_t> scriptEvents_;
};

using States = std::vector<std::int32_t>;

// Kinds 0 and 2 leave idle on the second movement event, kind 1 on the third. Each event before
// that must ask for nothing, so the count is checked from both sides.
TEST_F(NativeFsmTest, IdleLeavesOnlyAfterEnoughMovementFrames) {
    struct Case {
        std::int32_t kind;
        int framesNeeded;
    };
    for (const Case& k : {Case{0, 2}, Case{2, 2}, Case{1, 3}}) {
        SceneActor* a = make("fsm_pc_default", 0);
        a->fsmContext->setMoveKind(k.kind);
        for (int frame = 1; frame < k.framesNeeded; ++frame) {
            a->fsmContext->sendEvent(0x10200, 0);
            EXPECT_TRUE(requested(a).empty()) << k.kind << " frame " << frame;
        }
        a->fsmContext->sendEvent(0x10200, 0);
        EXPECT_EQ(requested(a), States{1}) << k.kind;  // not the player: MOVE_START
        EXPECT_EQ(a->fsmContext->appliedMoveKind, k.kind);
        // This register reads 1 after leaving for a move; the idle turn test below finds 2 in it
        // after leaving for a turn.
        EXPECT_EQ(a->fsmContext->getIntB(7), 1);
    }
    // The player goes straight to MOVE.
    SceneActor* p = make("fsm_pc_default", 0);
    p->setRole(1);
    p->fsmContext->sendEvent(0x10200, 0);
    p->fsmContext->sendEvent(0x10200, 0);
    EXPECT_EQ(requested(p), States{2});
    // The idle handlers consumed the movement events themselves and passed none on to the script.
    EXPECT_TRUE(scriptEvents_.empty());
}

// The limit lies between the two angles tried: 20 degrees asks for nothing, 40 degrees asks for
// the turn state 10.
TEST_F(NativeFsmTest, IdleTurnsOnlyPastItsLimit) {
    SceneActor* a = make("fsm_pc_default", 0);
    a->fsmContext->setDirectionQuadrant(1, false);
    a->fsmContext->setTurnAngle(20.0f * 3.1415927f / 180.0f);
    a->fsmContext->sendEvent(0x10202, 0);
    EXPECT_TRUE(requested(a).empty());
    EXPECT_FLOAT_EQ(a->fsmContext->getFloatA(2), 2.0f);
    a->fsmContext->setTurnAngle(40.0f * 3.1415927f / 180.0f);
    a->fsmContext->sendEvent(0x10202, 0);
    EXPECT_EQ(requested(a), States{10});
    EXPECT_EQ(a->fsmContext->getIntB(7), 2);
    // A battle actor walking in kind 2 turns only past 360 degrees.
    SceneActor* b = make("fsm_pc_default", 0);
    b->objectFlagWord1 |= bit(30);
    b->fsmContext->appliedMoveKind = 2;
    b->fsmContext->setDirectionQuadrant(1, false);
    // 3 radians are about 172 degrees, far beyond the 40 that made the first actor turn but still
    // under 360.
    b->fsmContext->setTurnAngle(3.0f);
    b->fsmContext->sendEvent(0x10202, 0);
    EXPECT_TRUE(requested(b).empty());
}

// 100 degrees stops an ordinary actor with state 3. With flag bit 30 set and kind 2 applied, the
// same actor keeps moving even at 3 radians, about 172 degrees.
TEST_F(NativeFsmTest, MoveTurnCheckHoldsForBattleActorsAndStopsOthersPastNinety) {
    SceneActor* a = make("fsm_pc_default", 2);
    a->fsmContext->setTurnAngle(100.0f * 3.1415927f / 180.0f);
    a->fsmContext->sendEvent(0x10202, 0);
    EXPECT_EQ(requested(a), States{3});
    a->objectFlagWord1 |= bit(30);
    a->fsmContext->appliedMoveKind = 2;
    a->fsmContext->setTurnAngle(3.0f);
    a->fsmContext->sendEvent(0x10202, 0);
    EXPECT_TRUE(requested(a).empty());
}

TEST_F(NativeFsmTest, MoveReRequestsItsStateOnceAKindChangeIsPending) {
    SceneActor* a = make("fsm_pc_default", 2);
    // Applied kind 1 against requested kind 2 is what makes the change pending.
    a->fsmContext->appliedMoveKind = 1;
    a->fsmContext->setMoveKind(2);
    takePosted();
    a->fsmContext->tick(30);  // one frame of 30 Hz: not yet
    EXPECT_TRUE(requested(a).empty());
    // A frame of 30 Hz lasts about 33.3 ms. The first tick's 30 ms fall short of one; together
    // with these 40 they make 70, just past the 66.7 of two frames.
    a->fsmContext->tick(40);  // 70 ms: two frames
    EXPECT_EQ(requested(a), States{2});
    EXPECT_EQ(a->fsmContext->getIntA(2), 3);
    EXPECT_EQ(a->fsmContext->appliedMoveKind, 2);
    // No movement: stop once, unless a stop is under way.
    a->fsmContext->setIntA(2, 0);
    a->fsmContext->sendEvent(0x10201, 0);
    EXPECT_EQ(requested(a), States{3});
    a->fsmContext->setIntA(2, 2);
    a->fsmContext->sendEvent(0x10201, 0);
    EXPECT_TRUE(requested(a).empty());
}

// The field's player controller as the handlers see it: a stick and a request queue of eight.
float gStick = 0.0f;
// Counts the reads, so a test can tell a stick that was read and had no effect from one that was
// never asked.
int gStickReads = 0;
std::vector<std::int32_t> gPlayerRequests;
float readStick() {
    ++gStickReads;
    return gStick;
}
// Answers false for a ninth entry and leaves the queue as it is.
bool pushRequest(std::int32_t n) {
    if (gPlayerRequests.size() >= 8) return false;
    gPlayerRequests.push_back(n);
    return true;
}

// Starts from the hooks already installed and replaces just two, then puts the saved set back when
// the scope ends, also when a failed assertion leaves the test early. The stick and queue globals
// are cleared at the start, so nothing remains from an earlier test.
struct FieldHooksScope {
    FieldHooksScope() {
        SceneActorFieldHooks hooks = sceneActorFieldHooks();
        saved = hooks;
        hooks.playerStickMagnitude = &readStick;
        hooks.pushPlayerRequest = &pushRequest;
        setSceneActorFieldHooks(hooks);
        gStick = 0.0f;
        gStickReads = 0;
        gPlayerRequests.clear();
    }
    ~FieldHooksScope() { setSceneActorFieldHooks(saved); }
    SceneActorFieldHooks saved;
};

// All cases end in state 3, so the request alone cannot tell them apart; the number of stick reads
// shows how far the quick turn check got. The angle counts by its size, hence -121 passes, and 120
// itself is not past the limit.
TEST_F(NativeFsmTest, AQuickTurnAsksTheStickOnlyOfAPlayerTurningPastAHundredAndTwenty) {
    FieldHooksScope field;
    struct Case {
        const char* what;
        std::int32_t role;
        float degrees, stick;
        int reads;
    };
    const Case cases[] = {
        {"player past 120, stick pushed", 1, 150.0f, 0.9f, 1},
        {"player past 120 the other way", 1, -121.0f, 0.9f, 1},
        {"player at 120: no quick turn", 1, 120.0f, 0.9f, 0},
        {"not the player", 0, 150.0f, 0.9f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneActor* a = make("fsm_pc_default", 2);
        a->setRole(c.role);
        a->fsmContext->appliedMoveKind = 2;
        a->fsmContext->setMoveKind(2);
        a->fsmContext->setIntB(6, 1);
        a->fsmContext->setTurnAngle(c.degrees * 3.1415927f / 180.0f);
        takePosted();
        gStick = c.stick;
        // Reset after make and the setup, so that only reads caused by the event are counted.
        gStickReads = 0;
        a->fsmContext->sendEvent(0x10202, 0);
        EXPECT_EQ(gStickReads, c.reads);
        // Without the turn motion "z_hanten2_l" the quick turn fails and the plain turn check
        // stops the move past 90 degrees.
        EXPECT_EQ(requested(a), States{3});
    }
}

TEST_F(NativeFsmTest, TheLadderEntryQueuesARequestForThePlayerOnly) {
    FieldHooksScope field;
    SceneActor* other = make("fsm_pc_default", 0);
    enter(other, 33, 0);
    EXPECT_TRUE(gPlayerRequests.empty());
    SceneActor* player = make("fsm_pc_default", 0);
    player->setRole(1);
    // Each entry still posts its one motion, including the ninth, whose request is refused: a full
    // queue does not hold up the ladder.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(enter(player, 33, 0).size(), 1u);  // the ninth finds the queue full
    // Parentheses matter here: this is eight requests of value 0, while braces would make a list
    // of the two numbers 8 and 0.
    EXPECT_EQ(gPlayerRequests, States(8, 0));
}

TEST_F(NativeFsmTest, ATurnNearlyDoneGoesOnOnlyWhenThePlayersTurnTestHolds) {
    FieldHooksScope field;
    // Static, so that the lambda below can read it without a capture.
    static bool turnTest = false;
    SceneActorFieldHooks hooks = sceneActorFieldHooks();
    hooks.playerTurnTest = [] { return turnTest; };
    // Sets one more hook on top of those of the scope object, which puts back the whole saved set
    // at the end.
    setSceneActorFieldHooks(hooks);
    struct Case {
        const char* what;
        std::int32_t role, a5;
        bool test;
        States expected;
    };
    const Case cases[] = {
        {"the test holds", 1, 1, true, {10}},
        {"the test fails", 1, 1, false, {}},
        {"A5 clear", 1, 0, true, {}},
        {"not the player", 0, 1, true, {}},
    };
    // The first case meets all three conditions and asks for the turn state 10 again; each of the
    // others breaks exactly one of them and must ask for nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneActor* a = make("fsm_pc_default", 10);
        a->setRole(c.role);
        // The direction set below has length 1, as 0.36 + 0.64 = 1, so its cosine of 0.8 means
        // about 37 degrees are left to turn.
        a->fsmContext->setFloatA(0, 11.0f);  // long enough in the turn for any actor
        a->fsmContext->setIntA(5, c.a5);
        // Nearly faced already: the cosine with the forward direction (+z) is 0.8.
        a->fsmContext->setVectorA(0, Varn::Kiva::Engine::Math::Vector(0.6f, 0.0f, 0.8f, 1.0f));
        turnTest = c.test;
        takePosted();
        a->fsmContext->sendEvent(0x10202, 0);
        EXPECT_EQ(requested(a), c.expected);
    }
}

// The same event in the same two states, 13 and 0x301, gives different answers by machine: the
// enemy's asks for nothing, the player-like one asks for idle.
TEST_F(NativeFsmTest, EnemiesShareTheLocomotionAndConsumeTimedAndReturnStates) {
    SceneActor* e = make("fsm_em_default", 13);
    e->fsmContext->setFloatB(7, 50.0f);
    e->fsmContext->setIntA(1, 1);
    e->fsmContext->sendEvent(0x10200, 0);
    EXPECT_TRUE(requested(e).empty());
    SceneActor* r = make("fsm_em_default", 0x301);
    r->fsmContext->setIntA(1, 1);
    r->fsmContext->sendEvent(0x10200, 0);
    EXPECT_TRUE(requested(r).empty());
    EXPECT_TRUE(scriptEvents_.empty());
    // The player-like machine leaves the same states.
    SceneActor* p = make("fsm_pc_default", 13);
    p->fsmContext->setFloatB(7, 50.0f);
    p->fsmContext->sendEvent(0x10200, 0);
    EXPECT_EQ(requested(p), States{0});
    SceneActor* q = make("fsm_pc_default", 0x301);
    q->fsmContext->setIntA(1, 1);
    q->fsmContext->sendEvent(0x10200, 0);
    EXPECT_EQ(requested(q), States{0});
    // The enemy's landing uses machine 0's handler.
    SceneActor* l = make("fsm_em_fly", 0x8011);
    l->fsmContext->sendEvent(0x10200, 0);
    EXPECT_EQ(requested(l), States{0x8012});
}

// The machine swallows all five events: nothing is handed to the script and no state is asked for.
TEST_F(NativeFsmTest, ATreasureBoxsIdleEventsNeverReachTheScript) {
    SceneActor* t = make("fsm_treasure_box", 0);
    for (std::int32_t event : {2, 3, 0x10200, 0x10201, 0x10202}) t->fsmContext->sendEvent(event, 0);
    EXPECT_TRUE(scriptEvents_.empty());
    EXPECT_TRUE(requested(t).empty());
}

// Follows one actor through three directions in the turn state. The first has no usable angle and
// must leave a single report and no request; the other two ask for state 10 again and store both
// angle and sector.
TEST_F(NativeFsmTest, ATurnTowardADirectionThatIsNotANumberPostsNothingAndReports) {
    SceneActor* p = make("fsm_pc_default", 10);
    p->setRole(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p->fsmContext->setVectorA(0, Varn::Kiva::Engine::Math::Vector(nan, 0.0f, 0.0f, 1.0f));
    printed();
    p->fsmContext->sendEvent(0x10203, 0);
    EXPECT_TRUE(requested(p).empty());
    EXPECT_EQ(count(screenText(), "not a number"), 1u);
    // A direction to the right turns by minus a quarter.
    p->fsmContext->setVectorA(0, Varn::Kiva::Engine::Math::Vector(1.0f, 0.0f, 0.0f, 1.0f));
    p->fsmContext->sendEvent(0x10203, 0);
    // Forward is +z, so a direction along +x lies a quarter turn away, with a negative sign:
    // -pi/2, which is sector 3.
    EXPECT_EQ(requested(p), States{10});
    EXPECT_NEAR(p->fsmContext->current().turnAngle, -3.1415927f / 2.0f, 1e-5f);
    EXPECT_EQ(p->fsmContext->current().turnSector, 3);
    // The action controller's main part gets the angle too.
    SceneActorActionPlayer* main = p->actionController->mainPart;
    EXPECT_NEAR(main->turnAngle(), -3.1415927f / 2.0f, 1e-5f);
    // Straight behind turns by pi: the back sector; the part keeps the previous angle.
    p->fsmContext->setVectorA(0, Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, -1.0f, 1.0f));
    p->fsmContext->sendEvent(0x10203, 0);
    EXPECT_EQ(requested(p), States{10});
    EXPECT_EQ(p->fsmContext->current().turnSector, 4);
    // Only the size is compared here, because pi and -pi face the same way; the sector 4 above is
    // the one the table below gives for -pi, while pi gives 2.
    EXPECT_NEAR(std::fabs(main->turnAngle()), 3.1415927f, 1e-5f);
    EXPECT_NEAR(main->previousTurnAngle(), -3.1415927f / 2.0f, 1e-5f);
}

// Sector 0 covers about pi/4 (0.785) to either side of straight ahead: -0.7 is inside, 0.79 and
// -0.79 are outside. Positive angles go on to 1 and 2, negative ones to 3 and 4, changing between
// -pi/2 and -2.4. Full turns are taken off first, so 5 pi counts as pi and gives 2. Infinity and a
// value that is not a number both give 0.
TEST(TurnSectorTest, TheTurnAngleFallsIntoFiveSectors) {
    constexpr float pi = 3.1415927f;
    const struct {
        float angle;
        std::int32_t sector;
    } cases[] = {
        {0.0f, 0},           {-0.7f, 0},           {0.79f, 1},       {pi / 2.0f, 1},
        {pi, 2},             {-pi, 4},             {-2.4f, 4},       {-pi / 2.0f, 3},
        {2.0f * pi, 0},      {-0.79f, 3},          {5.0f * pi, 2},   {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-pi / 4.0f - 1e-7f, 3},  // the wrap rounds up to a full turn
    };
    for (const auto& c : cases) EXPECT_EQ(ActorFsmContext::turnSectorOf(c.angle), c.sector) << c.angle;
}

TEST_F(NativeFsmTest, LandingsJumpsAndTimersStepTheirRegisters) {
    struct Case {
        std::int32_t from, to;
    };
    // In each pair the movement event leads to the state numbered one higher.
    for (const Case& k : {Case{0x8011, 0x8012}, Case{0x8014, 0x8015}, Case{0x8017, 0x8018}, Case{0x801A, 0x801B},
                          Case{0x801D, 0x801E}, Case{0x8023, 0x8024}, Case{0x8026, 0x8027}}) {
        SceneActor* a = make("fsm_pc_default", k.from);
        a->fsmContext->sendEvent(0x10200, 0);
        EXPECT_EQ(requested(a), States{k.to}) << k.from;
    }
    SceneActor* t = make("fsm_pc_default", 0x802F);
    t->fsmContext->sendEvent(2, 0);
    // A single event 2 brings the register to 0.032 * 30 = 0.96.
    EXPECT_FLOAT_EQ(t->fsmContext->getFloatA(0), 0.032f * 30.0f);
    SceneActor* j = make("fsm_pc_default", 6);
    j->fsmContext->sendEvent(2, 0);
    EXPECT_FLOAT_EQ(j->fsmContext->getFloatA(0), 1.01f);
    j->fsmContext->sendEvent(0x10200, 0);  // direction 0: within 50 degrees
    EXPECT_EQ(requested(j), States{2});
    // The movement event leaves the register at 1, down from the 1.01 that event 2 had made of it.
    EXPECT_FLOAT_EQ(j->fsmContext->getFloatA(0), 1.0f);
}

// ---- Ladders, ledges, equipment ----

using Motions = std::vector<std::pair<std::string, std::int32_t>>;

// Argument 2 picks the third entry motion and sets the ladder side back to 0, although it was 1
// before. The end of the motion (0x10000) then asks for state 34 and hands the argument 2 on with
// it.
TEST_F(NativeFsmTest, LadderEnterWithArgumentTwoPlaysTheThirdEntryAndLeavesWithTwo) {
    SceneActor* a = make("fsm_pc_default", 0);
    a->ladderSide = 1;
    EXPECT_EQ(enter(a, 33, 2), (Motions{{"z_ladder3_0", 0x41C + 0x100 + 0x800}}));
    EXPECT_EQ(a->ladderSide, 0);
    takePosted();
    a->fsmContext->sendEvent(0x10000, 0);
    // The whole queue is checked, not just the state requests: the motion's end must post exactly
    // one command.
    const std::vector<SceneApiCall> posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 140);
    EXPECT_EQ(posted[0].values[0], 34);
    EXPECT_EQ(posted[0].values[1], 2);
    // The other two arguments differ only in the motion: 0 plays the first entry, 1 the second.
    for (std::int32_t argument : {0, 1}) {
        const Motions m = enter(a, 33, argument);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].first, argument == 1 ? "z_ladder2_0" : "z_ladder1_0");
    }
}

// A climb plays two motions, one per hand. The first end flips ladderSide from 0 to 1 and goes
// from z_ladder1_1r to z_ladder1_2l, and the second end asks for state 34. Whether the next motion
// plays hangs on A.int[1], which 0x10503 and 0x10501 set.
TEST_F(NativeFsmTest, TheClimbFlipsItsHandOnAMotionEndAndStopsAtTheTopOnlyWhenAskedTo) {
    SceneActor* a = make("fsm_pc_default", 0);
    EXPECT_EQ(enter(a, 35, 0), (Motions{{"z_ladder1_1r", 0x41C + 0x100 + 0x800}}));
    a->fsmContext->sendEvent(0x10503, 0);  // more ladder: A.int[1] = 1
    takePosted();
    a->fsmContext->sendEvent(0x10000, 0);
    EXPECT_EQ(a->ladderSide, 1);
    EXPECT_EQ(motions(a), (Motions{{"z_ladder1_2l", 0x41C + 0x100 + 0x800}}));
    EXPECT_EQ(a->fsmContext->getIntA(0), 1);
    a->fsmContext->sendEvent(0x10000, 0);
    EXPECT_EQ(requested(a), States{34});

    // At the top (0x10501 clears A.int[1] climbing up): the hand flips, nothing more plays.
    enter(a, 35, 0);
    a->fsmContext->sendEvent(0x10503, 0);
    a->fsmContext->sendEvent(0x10501, 0);
    EXPECT_EQ(a->fsmContext->getIntA(1), 0);
    takePosted();
    // Read instead of assumed, because the climbs before this have already changed the side; the
    // check is only that it flips.
    const std::uint8_t sideBefore = a->ladderSide;
    a->fsmContext->sendEvent(0x10000, 0);
    EXPECT_NE(a->ladderSide, sideBefore);
    EXPECT_TRUE(motions(a).empty());
    EXPECT_TRUE(requested(a).empty());

    // Climbing down needs the next motion: without it the actor leaves the ladder.
    enter(a, 35, 1);
    // The same event that clears the register on the way up sets it here, since argument 1 climbs
    // down.
    a->fsmContext->sendEvent(0x10501, 0);  // down: A.int[1] = 1
    takePosted();
    a->fsmContext->sendEvent(0x10000, 0);
    EXPECT_TRUE(motions(a).empty());
    EXPECT_EQ(requested(a), States{34});
}

// Jumping off a ledge (0x10006) clears the controller's ledge value a script set; at the
// start only once the placement point was reached (A.int[7]), in the hold always.
TEST_F(NativeFsmTest, JumpingOffALedgeClearsTheLedgeValue) {
    SceneActor* a = make("fsm_pc_default", 0);
    ASSERT_NE(a->actionController, nullptr);
    struct Case {
        std::int32_t state, placed;
        float after;
    } cases[] = {{49, 0, 2.5f}, {49, 1, 0.0f}, {50, 0, 0.0f}};
    // State 49 with the point not reached keeps the 2.5. The same state with it reached clears the
    // value, and state 50 clears it even though the register is 0.
    for (const Case& c : cases) {
        enter(a, c.state, 0);
        // Register and ledge value are set after the entry, so that nothing the entry does can
        // replace them before the event.
        a->fsmContext->setIntA(7, c.placed);
        api::SetActorLedgeValue(a->handle(), 2.5f);
        a->fsmContext->sendEvent(0x10006, 3);
        EXPECT_EQ(a->actionController->ledgeValue, c.after) << c.state << " " << c.placed;
        takePosted();
    }
}

// An actor that has the a-form draws at random between the two, so eight entries, four to a side,
// are tried to show that it does not turn up here. Costume number 1 gives the a-form on the left
// side without the motion being loaded, but only for argument 0: argument 1 plays the plain
// z_ladder2_4l.
TEST_F(NativeFsmTest, TheLadderExitKeepsItsPlainFormWithoutTheAForm) {
    SceneActor* a = make("fsm_pc_default", 0);
    for (int i = 0; i < 8; ++i) {
        a->ladderSide = static_cast<std::uint8_t>(i % 2);
        const Motions m = enter(a, 36, 0);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].first, i % 2 ? "z_ladder1_4l" : "z_ladder1_4r");
    }
    a->costumeNumber = 1;
    a->ladderSide = 1;
    EXPECT_EQ(enter(a, 36, 0)[0].first, "z_ladder1_4la");
    EXPECT_EQ(enter(a, 36, 1)[0].first, "z_ladder2_4l");
}

// The argument selects the sequence. 5 has none and asks for idle at once. 0 plays three motions:
// the first end starts the second, event 0xC0000 starts the third, and the next end returns to
// idle. 1 plays a single motion and stays in the state when it ends; 2 begins with the shield
// motion.
TEST_F(NativeFsmTest, EquipmentByArgument) {
    SceneActor* a = make("fsm_pc_default", 0);
    takePosted();
    a->fsmContext->changeState(0x30000, 5, false);
    EXPECT_EQ(requested(a), States{0});
    EXPECT_TRUE(motions(a).empty());
    EXPECT_EQ(enter(a, 0x30000, 0), (Motions{{"sc_wep1_0", 0x41C + 0x100 + 0x800}}));
    a->fsmContext->sendEvent(0x10000, 0);
    // The middle motion carries the additional 0x1080: the flag word is 0x1D9C, where the ones
    // before and after it have 0xD1C.
    EXPECT_EQ(motions(a), (Motions{{"sc_wep1_1", 0x41C + 0x100 + 0x1080 + 0x800}}));
    a->fsmContext->sendEvent(0xC0000, 0);
    EXPECT_EQ(motions(a), (Motions{{"sc_wep1_2", 0x41C + 0x100 + 0x800}}));
    takePosted();
    a->fsmContext->sendEvent(0x10000, 0);
    EXPECT_EQ(requested(a), States{0});
    EXPECT_EQ(enter(a, 0x30000, 1), (Motions{{"z_idle3_1", 0x41C + 0x1080 + 0x80000 + 0x800}}));
    takePosted();
    a->fsmContext->sendEvent(0x10000, 0);  // A.int[0] is 1: stays
    EXPECT_TRUE(requested(a).empty());
    EXPECT_EQ(enter(a, 0x30000, 2)[0].first, "sc_shield1_0");
}

// Name slot 3 holds the object and slot 1 the start of the animation name, to which the handler
// adds a suffix: "open" becomes "open_2". While slot 3 is empty, event 2 posts no command 263.
TEST_F(NativeFsmTest, TheSynchronisedBackgroundAnimationBuildsItsName) {
    SceneActor* a = make("fsm_pc_default", 0x8032);
    a->fsmContext->sendEvent(2, 0);  // no object named: nothing
    std::size_t posted = 0;
    for (const SceneCommand& c : scene_->listedCommands(0)) posted += c.id == 263;
    EXPECT_EQ(posted, 0u);
    a->fsmContext->setNameSlot(3, name("bg_door"));
    a->fsmContext->setNameSlot(1, name("open"));
    a->fsmContext->sendEvent(2, 0);
    const std::vector<SceneCommand> listed = scene_->listedCommands(0);
    ASSERT_FALSE(listed.empty());
    const SceneCommand& last = listed.back();
    EXPECT_EQ(last.id, 263);
    EXPECT_EQ(last.arg(1), 0x8032);
    EXPECT_EQ(last.slots[2].asName(), name("bg_door"));
    EXPECT_EQ(last.slots[3].asName(), name("open_2"));
    takePosted();
    a->fsmContext->sendEvent(0x10200, 0);
    EXPECT_TRUE(requested(a).empty());
    // The movement event leaves this state only once the register is set; before that it asked for
    // nothing.
    a->fsmContext->setIntA(1, 1);
    a->fsmContext->sendEvent(0x10200, 0);
    EXPECT_EQ(requested(a), States{0});
}

// A state-machine class as the demo heroine's: on a state's enter (event 1) it plays the
// walk in the moving states and asks for IDLE at the end of a move, through what its script
// natives call.
void walkingScript(const char*, const char* method, const FsmScriptValue* args, std::int32_t count,
                   FsmScriptValue* result) {
    *result = {};
    // Reacts only to an enter. The arguments are script id, state and event in that order, and the
    // count is checked before any of them is read.
    if (std::string(method) != "procTrg" || count < 4 || args[2].value != 1) return;
    if (args[1].value == 2) fsmScriptPlayAction(args[0].value, name("c001_walk"), true);
    if (args[1].value == 3) fsmScriptRequestState(args[0].value, 0, 0);
}

// The script's requests reach the actor its script id names (its index among the scene's
// actors), posted as the native handlers post theirs; an id no live actor has posts nothing.
TEST_F(NativeFsmTest, AScriptPlaysItsOwnActorsActionsAndAsksItsStateChangesByItsScriptId) {
    SceneActor* a = make("fsm_pc_walk", 0);
    SceneActor* other = make("fsm_pc_walk", 0);
    // The requests find their actor by this id, so it has to match the actor's index in the scene.
    // Two actors are used to show that the ids keep them apart.
    for (SceneActor* actor : {a, other}) actor->fsmContext->scriptId = actor->typeIndex();
    ASSERT_NE(a->typeIndex(), other->typeIndex());
    setFsmScriptInvoker(&walkingScript);

    EXPECT_EQ(enter(a, 2, 0), (Motions{{"c001_walk", 0x41C + 0x100 + 0x800}}));
    EXPECT_TRUE(motions(other).empty());
    // The end of the move asks for IDLE (command 140 with state 0, argument 0).
    a->fsmContext->changeState(3, 0, false);
    EXPECT_EQ(requested(a), States{0});

    const std::int32_t id = a->fsmContext->scriptId;
    // State and argument travel as the first and second value of the posted command, which carries
    // the handle of the actor and not the script id.
    EXPECT_TRUE(fsmScriptRequestState(id, 13, 4));
    const std::vector<SceneApiCall> posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, a->handle());
    EXPECT_EQ(posted[0].values[0], 13);
    EXPECT_EQ(posted[0].values[1], 4);
    // The actor holds no motion resources here: the post goes, the answer says it holds none.
    EXPECT_FALSE(fsmScriptPlayAction(id, name("z_idle1"), false));
    // The last argument of the play call shows in the flag word: false leaves out the 0x100 that
    // the walk above, played with true, has.
    EXPECT_EQ(motions(a), (Motions{{"z_idle1", 0x41C + 0x800}}));
    EXPECT_FALSE(fsmScriptPlayAction(id, FixedName{}, true)) << "no name, no action";
    EXPECT_TRUE(motions(a).empty());

    // Ids of no live actor: out of the table, unused, or the actor's after its removal.
    const std::int32_t gone = other->fsmContext->scriptId;
    // Removal takes the object table lock, as in TearDown.
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(other->handle());
    scene_->unlock(Scene::kObjectTableLock);
    // The removed actor was made last, so its handle is the last in the list; taking it out keeps
    // TearDown from removing it a second time.
    actors_.pop_back();
    takePosted();
    // All three ids must give false from both calls and leave the queue empty, also for the actor
    // that is still alive.
    for (std::int32_t bad : {-1, 100000, gone}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fsmScriptPlayAction(bad, name("c001_walk"), true));
        EXPECT_FALSE(fsmScriptRequestState(bad, 0, 0));
        EXPECT_TRUE(takePosted().empty());
        EXPECT_TRUE(motions(a).empty());
    }
}

}  // namespace
}  // namespace vireo::scene::test
