// Battle script events on scene, common and battle-wide classes compiled with javac: the
// bridge's binding and class lookup, argument packing, the scene events' rules, and the
// script context that natives read inside (nested) event calls.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/main/BattleInterface.h>
#include <app/common/battle/main/BattleObject.h>
#include <app/common/battle/script/BattleScriptBridge.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmRegion.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../BattleFixture.h"
#include "JavaTestSupport.h"

namespace vireo::battle::test {
namespace {

namespace java = lang::java;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// The class path that bindScene(42) settles on, with the scene id padded to five digits. The tests
// also use it to call the script class directly, past the bridge, so they can read the script's
// own log even when no bridge is bound.
constexpr const char kScene[] = "btl/scene/btsc00042";

// A placed battle object that is neither a character nor a damage source.
class Probe : public BattleObject {
public:
    // x_ comes back out as the x of matrix row 3, which is what selfX reads. A test can therefore
    // tell from one number which object a script sees as its self.
    Probe(std::int32_t handle, float x) : x_(x) { setHandle(handle); }
    std::int32_t getHandle() const override { return handle(); }
    void getLayoutMatrix(Matrix44& out) const override {
        out.setIdentity();
        out[3].x = x_;
    }

private:
    float x_;
};

// A native receives nothing but the machine context, so nest takes its bridge and object from
// these globals. They point at locals of the nesting test, so an event that calls nest may run
// only after both have been set to live objects.
BattleScriptBridge* g_nestBridge = nullptr;
BattleObject* g_nestObject = nullptr;
// g_inside is the number of calls inside enter right now, and g_mostInside the highest number
// reached. Both outlive a single test, so a test that judges them must zero them first.
std::atomic<int> g_inside{0};
std::atomic<int> g_mostInside{0};

// Gives the script the handle of the current self object, or -1 when the running event has none.
void selfObject(java::VmContext* c) {
    BattleObject* self = battleScriptSelfObject();
    java::pushInt(c, self != nullptr ? self->getHandle() : -1);
}
// The cast drops any fraction, so probes that are compared through this native stand at whole
// positions such as 100 and 200.
void selfX(java::VmContext* c) {
    Matrix44 m;
    battleScriptSelfMatrix(m);
    java::pushInt(c, static_cast<std::int32_t>(m[3].x));
}
void selfHandle(java::VmContext* c) { java::pushInt(c, battleScriptSelfHandle()); }
// Tears down the script context from within an event call, which happens while the call still
// holds the script lock. The death test at the end relies on this stopping the program.
void destroyContext(java::VmContext* c) {
    destroyBattleScriptContext();
    java::pushInt(c, 0);
}
// Fires a second event from inside a running one, on the same thread. This works only because the
// event lock lets its holder in again while keeping other threads out. The result is reset because
// a name event hands back its own copy of the text.
void nest(java::VmContext* c) {
    const auto eventId = static_cast<std::int32_t>(java::popSlot(c).value);
    BattleScriptValue r = g_nestBridge->fire(eventId, g_nestObject);
    resetScriptValue(r);
    java::pushInt(c, 0);
}
// Counts the calls inside an event at once; a short stay lets an unserialised call overlap.
void enter(java::VmContext* c) {
    // The increment returns the new count, so now includes this call: 1 means alone, 2 means
    // another call is inside at the same moment.
    const int now = ++g_inside;
    int most = g_mostInside.load();
    // Raises the maximum without losing another thread's update. A failed exchange reloads most,
    // so with now at 2 and a stored 1 the loop writes 2, but if another thread wrote 2 first, most
    // becomes 2 and the loop ends.
    while (now > most && !g_mostInside.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    --g_inside;
    java::pushInt(c, 0);
}

// The generic row as the script natives will bind it: arguments popped last first.
void nativeCall(java::VmContext* c) {
    std::int32_t a[5];
    // Filling from the highest index down restores the script's argument order, so a[0] ends up as
    // the call id. The slots are popped before the battle is looked up, which keeps the stack
    // balanced even when there is no battle.
    for (std::int32_t i = 4; i >= 0; --i) a[i] = static_cast<std::int32_t>(java::popSlot(c).value);
    BattleMain* b = BattleMain::instance();
    // Without a battle the script gets 0, which a test checks by calling the native before any
    // BattleInterface exists.
    java::pushInt(c, b != nullptr ? b->nativeCall(a[0], a[1], a[2], a[3], a[4], FixedName{}) : 0);
}

// The character row: the call id, the handle, then four integers.
void charaNativeCall(java::VmContext* c) {
    std::int32_t a[6];
    // One slot more than the generic row: popping starts at a[5], and the handle lands in a[1],
    // right after the call id.
    for (std::int32_t i = 5; i >= 0; --i) a[i] = static_cast<std::int32_t>(java::popSlot(c).value);
    BattleMain* b = BattleMain::instance();
    java::pushInt(c, b != nullptr ? b->charaNativeCall(a[0], a[1], a[2], a[3], a[4], a[5], FixedName{}) : 0);
}

// Rows name the class without its btl/scene folder, and the method names must match the natives
// that the scene script declares. The empty row with the null function closes the table, so new
// rows go above it.
const java::NativeRow kRows[] = {{"btsc00042", "selfObject", selfObject},
                                 {"btsc00042", "selfX", selfX},
                                 {"btsc00042", "selfHandle", selfHandle},
                                 {"btsc00042", "nest", nest},
                                 {"btsc00042", "enter", enter},
                                 {"btsc00042", "destroyContext", destroyContext},
                                 {"btsc00042", "nativeCall", nativeCall},
                                 {"btsc00042", "charaNativeCall", charaNativeCall},
                                 {"", "", nullptr}};

class BridgeTest : public java::test::MachineTest {
protected:
    // The native table is in place before any test loads the scene class. The context is created
    // by hand here because these tests have no battle object that would do it.
    void SetUp() override {
        java::test::initMachine();
        java::setNativeTable(kRows);
        createBattleScriptContext();
    }
    void TearDown() override {
        destroyBattleScriptContext();
        java::test::MachineTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the calling test. Both classes are needed: the
    // scene's own and the common one that is called alongside it.
    void loadScene() {
        ASSERT_NE(java::test::loadFixture("btl/scene", "btsc00042"), nullptr);
        ASSERT_NE(java::test::loadFixture("btl/scene", "btsc_common"), nullptr);
    }
    // Calls a static script method directly, without a bridge and thus without an event's self.
    // The argument counts only when withArg is set, since a method without parameters must be
    // called with none. The slot starts at zero, and negative values survive the trip through the
    // unsigned casts.
    std::int32_t scriptInt(const char* className, const char* method, std::int32_t arg = 0, bool withArg = false) {
        java::VmContext* c = java::JavaVm::acquireContext(java::kPoolAny);
        const java::VmHostArg a[1] = {{java::kHostInt, static_cast<std::uint32_t>(arg), nullptr}};
        java::VmSlot result{};
        java::callByName(c, className, method, a, withArg ? 1 : 0, &result, java::kHostInt);
        java::JavaVm::releaseContext(c);
        return static_cast<std::int32_t>(result.value);
    }
    std::string scriptText(const char* className, const char* method) {
        java::VmContext* c = java::JavaVm::acquireContext(java::kPoolAny);
        java::VmSlot result{};
        java::callByName(c, className, method, nullptr, 0, &result, java::kHostString);
        // The text is copied into a std::string before the context is released. Address 0 is a
        // Java null and becomes a marker, so it cannot be mistaken for an empty string.
        std::string text = result.value != 0 ? java::vmText(static_cast<java::VmAddr>(result.value)) : "<null>";
        java::JavaVm::releaseContext(c);
        return text;
    }
    // The scene script's log as (code, argument) pairs, then emptied.
    std::vector<std::pair<int, int>> log() {
        std::vector<std::pair<int, int>> out;
        const std::int32_t n = scriptInt(kScene, "count");
        // The bound i + 1 < n leaves out a last entry without a partner: with n = 5 the loop reads
        // the pairs at 0 and 2 and stops.
        for (std::int32_t i = 0; i + 1 < n; i += 2)
            out.emplace_back(scriptInt(kScene, "at", i, true), scriptInt(kScene, "at", i + 1, true));
        scriptInt(kScene, "reset");
        return out;
    }
    using Log = std::vector<std::pair<int, int>>;
};

TEST_F(BridgeTest, TheEventTableHoldsEveryEventWithItsResultKind) {
    // Valid ids run from 0 to 42, so -1 and 43 probe just outside both ends. This one is an ASSERT
    // because the code below dereferences table entries.
    ASSERT_NE(battleScriptEvent(0), nullptr);
    EXPECT_EQ(battleScriptEvent(-1), nullptr);
    EXPECT_EQ(battleScriptEvent(43), nullptr);
    const struct {
        std::int32_t id;
        const char* method;
        BattleScriptResult result;
    } cases[] = {{0, "OnNa", BattleScriptResult::Number},
                 {8, "OnMain", BattleScriptResult::Number},
                 {19, "OnReplaceAbility", BattleScriptResult::Name},
                 {24, "OnReplaceDamageSource", BattleScriptResult::Name},
                 {28, "OnFirstReplaceAbility", BattleScriptResult::Name},
                 {29, "OnReplaceCameraSequence", BattleScriptResult::Name},
                 {31, "OnTutorialPause", BattleScriptResult::Number},
                 {35, "OnBaseBattleResult", BattleScriptResult::Number},
                 {39, "OnStyleChnage", BattleScriptResult::Number},
                 {42, "OnShortageQVT", BattleScriptResult::Number}};
    for (const auto& c : cases) {
        EXPECT_STREQ(battleScriptEvent(c.id)->method, c.method) << c.id;
        EXPECT_EQ(battleScriptEvent(c.id)->result, c.result) << c.id;
    }
    int names = 0;
    // The four name events are already among the cases above (19, 24, 28 and 29). Counting over
    // the whole table shows that no other row answers with a name.
    for (std::int32_t id = 0; id < kBattleScriptEventCount; ++id)
        names += battleScriptEvent(id)->result == BattleScriptResult::Name ? 1 : 0;
    EXPECT_EQ(names, 4);
}

TEST_F(BridgeTest, BindingFindsTheSceneClassOrClearsTheBridge) {
    loadScene();
    BattleScriptBridge bridge;
    EXPECT_TRUE(bridge.bindScene(42));
    EXPECT_STREQ(bridge.className, kScene);
    EXPECT_TRUE(bridge.isBound());
    // Set by hand, since no event has run yet, so that the failed bind below has an earlier state
    // to clear.
    bridge.bridgeFlags |= BattleScriptBridge::kInitialised;
    // No class is loaded for scene 43. The failed bind must also empty the class name, or later
    // events would still go to scene 42.
    EXPECT_FALSE(bridge.bindScene(43));
    EXPECT_STREQ(bridge.className, "");
    EXPECT_EQ(bridge.bridgeFlags & 3u, 0u);
    // Unbound: every event does nothing and answers 0.
    const BattleScriptValue r = bridge.fire(8, nullptr);
    // Kind 1 is an integer result, read from payload.i. An unbound bridge answers with a proper
    // integer 0 and not with an empty value.
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.payload.i, 0);
    EXPECT_EQ(bridge.onBattleStart(), 0);
    EXPECT_TRUE(log().empty());
}

TEST_F(BridgeTest, ClassLookupTriesTheGameThenTheDownloadedFolderAndNeverACutPath) {
    ASSERT_NE(java::test::loadFixture("btl/enemy", "e001"), nullptr);
    ASSERT_NE(java::test::loadFixture("btldlc/dlc01/enemy", "e002"), nullptr);
    char out[kBattleScriptClassNameSize];
    // e001 exists only in the game's folder and e002 only in the downloaded one, so the two calls
    // show both steps of the search. With dlc02 neither step finds e002, and the output is emptied
    // instead of keeping the previous path.
    EXPECT_TRUE(resolveBattleScriptClass(out, sizeof out, "enemy", "dlc01", "e001"));
    EXPECT_STREQ(out, "btl/enemy/e001");
    EXPECT_TRUE(resolveBattleScriptClass(out, sizeof out, "enemy", "dlc01", "e002"));
    EXPECT_STREQ(out, "btldlc/dlc01/enemy/e002");
    EXPECT_FALSE(resolveBattleScriptClass(out, sizeof out, "enemy", "dlc02", "e002"));
    EXPECT_STREQ(out, "");
    // 55 characters do not fit in 48: cut to 47 they would name another loaded class.
    ASSERT_NE(java::test::loadFixture("btldlc/dlc01/enemy", "e002xxxxxxxxxxxxxxxxxxxxxxxx"), nullptr);
    const std::string cutName = "e002" + std::string(24, 'x');
    // The longest path that fits: the folder part has 19 characters and the name 4 + 24 = 28,
    // together 47, which leaves one byte of the 48 for the terminator.
    ASSERT_EQ(std::string("btldlc/dlc01/enemy/").size() + cutName.size(), kBattleScriptClassNameSize - 1);
    EXPECT_TRUE(resolveBattleScriptClass(out, sizeof out, "enemy", "dlc01", cutName.c_str()));
    const std::string longName = cutName + "yyyyyyyy";
    // The buffer still holds the path found just before. Overwriting it with a filler shows that
    // the failing call itself writes the empty string.
    std::memset(out, 'q', sizeof out);
    EXPECT_FALSE(resolveBattleScriptClass(out, sizeof out, "enemy", "dlc01", longName.c_str()));
    EXPECT_STREQ(out, "");
}

TEST_F(BridgeTest, ArgumentsArePackedWithoutGapsAfterSelfsHandle) {
    loadScene();
    BattleScriptBridge bridge;
    ASSERT_TRUE(bridge.bindScene(42));
    Probe self(0x30005, 0.0f);
    BattleScriptValue text;
    setScriptText(text, "abc");
    // The first value is empty and must vanish instead of taking up a slot. The script then
    // receives the handle, 3.5, the text and 7 in that order; a gap would shift the later ones and
    // spoil the checks below.
    BattleScriptValue r = bridge.fire(16, &self, BattleScriptValue{}, BattleScriptValue::ofFloat(3.5f), text,
                                      BattleScriptValue::ofInt(7));
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.payload.i, 7);
    // The script reports its float as tenths in an integer, so 3.5 reads back as 35.
    EXPECT_EQ(scriptInt(kScene, "lastFloat"), 35);
    EXPECT_EQ(scriptText(kScene, "lastText"), "abc");
    EXPECT_EQ(scriptInt(kScene, "lastInt"), 7);
    EXPECT_EQ(log(), (Log{{16, 0x30005}}));
    // The caller still owns the text it passed to fire and frees it here, once the script has been
    // asked for it.
    resetScriptValue(text);
    // A name event answers kind 18 with its own copy of the name; no self gives handle -1.
    r = bridge.fire(19, nullptr, BattleScriptValue::ofInt(1));
    ASSERT_EQ(r.kind, 18);
    ASSERT_NE(r.payload.text, nullptr);
    EXPECT_STREQ(r.payload.text, "abOne");
    resetScriptValue(r);
    EXPECT_EQ(log(), (Log{{19, -1}}));
    // Four integers, and the common class with the scene id first and a float argument.
    EXPECT_EQ(bridge.onScriptMessage(1, 2, 3, 4), 1234);
    // The scene id 42 is put in front of the given arguments. Sum then yields 4200 + 30 + 2 =
    // 4232, where the 2 is 2.9 cut to an integer.
    EXPECT_EQ(bridge.callSceneCommon("Sum", BattleScriptValue::ofInt(3), BattleScriptValue::ofFloat(2.9f)),
              42 * 100 + 30 + 2);
    // A method the common class does not have is answered with 0 and does not stop the program.
    EXPECT_EQ(bridge.callSceneCommon("NoSuchMethod"), 0);
}

TEST_F(BridgeTest, SceneEventsFollowTheirRules) {
    loadScene();
    ASSERT_NE(java::test::loadFixture("btl/sys", "BattleScript"), nullptr);
    BattleScriptBridge bridge;
    // Without a scene class the common initialisation and the battle-wide result still run.
    EXPECT_FALSE(bridge.bindScene(7));
    EXPECT_EQ(bridge.onInit(), 0);
    EXPECT_EQ(bridge.onBattleEnd(), 0);
    EXPECT_EQ(log(), (Log{{100, 7}}));
    // Reading this count also starts it again from zero, which is why the second battle end
    // further down reads 1 and not 2.
    EXPECT_EQ(scriptInt("btl/sys/BattleScript", "results"), 1);

    ASSERT_TRUE(bridge.bindScene(42));
    // A bound class that never got its initialisation receives no OnMain nor the held one.
    EXPECT_EQ(bridge.onMain(), 0);
    EXPECT_EQ(bridge.onHeldMain(), 0);
    EXPECT_TRUE(log().empty());
    bridge.onInitFirst();
    // For a bound scene this reaches the common class first, as code 100 with the scene id, and
    // then the scene's own event, code 2.
    bridge.onInit();
    EXPECT_NE(bridge.bridgeFlags & BattleScriptBridge::kInitialised, 0u);
    bridge.onBattleReady();
    bridge.onBattleStart();
    EXPECT_EQ(bridge.onMain(), 5);
    bridge.onHeldMain();
    Probe dead(9, 0.0f);
    bridge.onDead(&dead);
    bridge.onBattleEnd();
    // A death goes to the common class (101) before the scene (13). The scene script logs 13
    // twice, first with the object's handle 9 and then with the self handle, which is -1 because a
    // Probe is not a character.
    EXPECT_EQ(log(), (Log{{1, -1}, {100, 42}, {2, -1}, {20, -1}, {6, -1}, {8, -1}, {31, -1}, {101, 9}, {13, 9}, {13, -1}, {7, -1}}));
    EXPECT_EQ(scriptInt("btl/sys/BattleScript", "results"), 1);
    // Clearing drops the initialisation too.
    bridge.clear();
    EXPECT_EQ(bridge.onMain(), 0);
}

TEST_F(BridgeTest, ANestedEventRestoresTheOuterContext) {
    loadScene();
    BattleScriptBridge outer;
    BattleScriptBridge inner;
    ASSERT_TRUE(outer.bindScene(42));
    ASSERT_TRUE(inner.bindScene(42));
    Probe a(11, 100.0f);
    Probe b(22, 200.0f);
    g_nestBridge = &inner;
    g_nestObject = &b;
    // Event 9 logs its self's handle and x, fires event 10 through nest, then logs the same two
    // again. The last two pairs must repeat 11 and 100; without the restore they would show the
    // inner object's 22 and 200.
    BattleScriptValue r = outer.fire(9, &a);
    resetScriptValue(r);
    EXPECT_EQ(log(), (Log{{9, 11}, {9, 100}, {10, 22}, {10, 200}, {9, 11}, {9, 100}}));
    // After the call the context is empty again.
    EXPECT_EQ(battleScriptSelfObject(), nullptr);
    EXPECT_EQ(battleScriptSelfBridge(), nullptr);
    EXPECT_EQ(battleScriptSelfHandle(), -1);
    Matrix44 m;
    battleScriptSelfMatrix(m);
    // With no self the matrix is still written, as an identity: the position is 0 and the first
    // diagonal element is 1.
    EXPECT_EQ(m[3].x, 0.0f);
    EXPECT_EQ(m[0].x, 1.0f);
}

TEST_F(BridgeTest, TwoThreadsFiringEventsAreSerialised) {
    loadScene();
    BattleScriptBridge bridge;
    ASSERT_TRUE(bridge.bindScene(42));
    g_inside = 0;
    g_mostInside = 0;
    // Event 11 leads the script through enter and counts a clip. The result is reset in each
    // round, since fire hands it to the caller.
    auto run = [&bridge] {
        for (int i = 0; i < 40; ++i) {
            BattleScriptValue r = bridge.fire(11, nullptr);
            resetScriptValue(r);
        }
    };
    std::thread t1(run);
    std::thread t2(run);
    t1.join();
    t2.join();
    // Exactly 1 proves two things: the threads never overlapped, and enter really ran, since
    // otherwise the maximum would still be 0.
    EXPECT_EQ(g_mostInside.load(), 1);
    // Two threads with 40 rounds each make 80, so no event was dropped while waiting for the other
    // thread.
    EXPECT_EQ(scriptInt(kScene, "clips"), 80);
}

// Records the events handed to the characters' spec scripts.
class SpecScriptServices : public RecordingServices {
public:
    // Flattens a call into one row of event, handle and values, so a test can compare whole calls
    // at once. The script name is not recorded.
    std::int32_t callSpecScriptEventValues(const char*, std::int32_t event, std::int32_t handle,
                                           const std::int32_t* values, std::int32_t count) override {
        std::vector<std::int32_t> call{event, handle};
        for (std::int32_t i = 0; i < count; ++i) call.push_back(values[i]);
        specCalls.push_back(call);
        return 0;
    }
    // The battle's own bridge, as the game has it.
    void sceneBridgeEvent(std::int32_t event) override { BattleServices::sceneBridgeEvent(event); }
    std::vector<std::vector<std::int32_t>> specCalls;
};

// The battle main object's own bridge, driven by the frames of the battle interface.
class BattleScenesTest : public java::test::MachineTest {
protected:
    // Unlike the bridge tests, no script context is created here: constructing a BattleInterface
    // does that. The services are hooked up first, because the battle calls them from its very
    // start.
    void SetUp() override {
        java::test::initMachine();
        java::setNativeTable(kRows);
        initDebugLog();
        setBattleServices(&services_);
        ASSERT_NE(java::test::loadFixture("btl/scene", "btsc00042"), nullptr);
        ASSERT_NE(java::test::loadFixture("btl/scene", "btsc_common"), nullptr);
        ASSERT_NE(java::test::loadFixture("btl/sys", "BattleScript"), nullptr);
        scriptInt(kScene, "reset");
    }
    // services_ is a member of the fixture, so the global pointer must be dropped before the
    // fixture goes away. The battle itself is a local of the test and is already gone by now.
    void TearDown() override {
        setBattleServices(nullptr);
        java::test::MachineTest::TearDown();
    }
    std::int32_t scriptInt(const char* className, const char* method, std::int32_t arg = 0, bool withArg = false) {
        java::VmContext* c = java::JavaVm::acquireContext(java::kPoolAny);
        const java::VmHostArg a[1] = {{java::kHostInt, static_cast<std::uint32_t>(arg), nullptr}};
        java::VmSlot result{};
        java::callByName(c, className, method, a, withArg ? 1 : 0, &result, java::kHostInt);
        java::JavaVm::releaseContext(c);
        return static_cast<std::int32_t>(result.value);
    }
    // How often the scene script has logged this code since its last reset. Asking does not clear
    // anything.
    std::int32_t seen(std::int32_t code) { return scriptInt(kScene, "seen", code, true); }
    SpecScriptServices services_;
};

TEST_F(BattleScenesTest, TheBattleFiresItsSceneEventsThroughTheFight) {
    BattleInterface battle;
    BattleMain* b = BattleMain::instance();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(battleScriptContextExists());
    services_.scenes.insert(42);
    BattleSceneRequest request;
    request.scene = 42;
    ASSERT_EQ(PlaceBattleStage(request, 0), 1);
    // The class is bound while the stage is placed, so it is ready before setupBattle and the
    // first events.
    EXPECT_STREQ(b->scriptBridge.className, kScene);
    ASSERT_EQ(b->setupBattle(request, 1, false), 1);
    std::int32_t ticks = 9900;  // 33 ms
    // The limit of 200 frames turns a setup that never gets to step 4 into a failed check instead
    // of an endless loop.
    for (int i = 0; i < 200 && b->currentStep() != 4; ++i) battle.onUpdate(&ticks);
    ASSERT_EQ(b->currentStep(), 4);
    EXPECT_EQ(seen(1), 1);
    EXPECT_EQ(seen(100), 1);
    EXPECT_EQ(seen(2), 1);
    EXPECT_EQ(seen(20), 1);
    EXPECT_EQ(seen(6), 1);
    // Drops the events of the setup, so the counts below belong to the next frame alone.
    scriptInt(kScene, "reset");
    // A frame that is not held: OnMain from the update and again from the clock advance. With
    // no enemy the battle is decided in it, and closing the fight sends the scene and the
    // battle-wide class their result events.
    battle.onUpdate(&ticks);
    EXPECT_EQ(seen(8), 2);
    EXPECT_EQ(seen(31), 0);
    ASSERT_TRUE(b->flag(46));
    EXPECT_EQ(seen(7), 1);
    EXPECT_EQ(scriptInt("btl/sys/BattleScript", "results"), 1);
    scriptInt(kScene, "reset");
    // Held by the menu pause that holds the GUI: the tutorial pause event once a frame.
    b->setFlag(71, true);
    battle.onUpdate(&ticks);
    battle.onUpdate(&ticks);
    EXPECT_EQ(seen(31), 2);
    b->setFlag(71, false);
    // The fight closes once.
    b->closeFight();
    EXPECT_EQ(seen(7), 0);
    // The earlier read emptied this count, so 0 means the second closing sent nothing new.
    EXPECT_EQ(scriptInt("btl/sys/BattleScript", "results"), 0);
}

TEST_F(BattleScenesTest, AScriptReachesTheBattleThroughTheGenericNativeCall) {
    EXPECT_EQ(scriptInt(kScene, "lightThroughNative", 57, true), 0);
    BattleInterface battle;
    BattleMain* b = BattleMain::instance();
    ASSERT_NE(b, nullptr);
    // With a battle present the same script call gets through: 57 comes back, and the scale is
    // stored in hundredths as 0.57.
    EXPECT_EQ(scriptInt(kScene, "lightThroughNative", 57, true), 57);
    EXPECT_FLOAT_EQ(b->lightScale[0], 0.57f);
    // Starts from an empty list, so the count of 1 and entry 0 below can come only from this
    // script call.
    b->clearScriptVectors();
    EXPECT_EQ(scriptInt(kScene, "vectorThroughNative", 0, true), 0);
    ASSERT_EQ(b->scriptVectorCount, 1);
    EXPECT_FLOAT_EQ(b->scriptVectors[0].x, 1.0f);
    EXPECT_FLOAT_EQ(b->scriptVectors[0].y, -2.0f);
    // A negative and a fractional component check that sign and fraction survive a native row that
    // carries only integers.
    EXPECT_FLOAT_EQ(b->scriptVectors[0].z, 0.25f);
    EXPECT_FLOAT_EQ(b->scriptVectors[0].w, 4.0f);
}

TEST_F(BattleScenesTest, AnEventScriptReachesItsCharacterItsWorkAndItsArgumentsThroughNatives) {
    BattleInterface battle;
    BattleMain* b = BattleMain::instance();
    ASSERT_NE(b, nullptr);
    BattleChara* chara = BattleMain::getBattleChara(b->createBattleChara());
    ASSERT_NE(chara, nullptr);
    const std::int32_t h = chara->getHandle();
    b->scriptBridge.bindScene(42);
    b->scriptBridge.setValue(1, 314);
    // The script's event runs on its bridge: the arguments it reads are the scene bridge's.
    BattleObject* self = chara;
    // Zeroed so that the 3000 found afterwards must have been written by the script.
    chara->ai.scriptTimers[2] = 0;
    EXPECT_EQ(b->scriptBridge.fire(14, self).asInt(), 3);
    EXPECT_EQ(chara->scriptWork[3], h + 5);
    EXPECT_EQ(chara->ai.scriptTimers[2], 3000);
    const std::int32_t n = scriptInt(kScene, "count");
    ASSERT_GE(n, 4);
    // Log entries come in pairs with the argument second, so n - 1 is the last pair's argument and
    // n - 3 the one before it. With n = 4 these are entries 1 and 3, hence the check above that
    // there are at least four.
    EXPECT_EQ(scriptInt(kScene, "at", n - 3, true), h + 5);
    EXPECT_EQ(scriptInt(kScene, "at", n - 1, true), 314);
    // Without a running script the work and argument reads answer 0.
    EXPECT_EQ(b->nativeCall(20, 3, 0, 0, 0, FixedName{}), 0);
    EXPECT_EQ(b->nativeCall(18, 1, 0, 0, 0, FixedName{}), 0);
}

TEST_F(BattleScenesTest, ACharacterIsItsOwnSelfHandle) {
    BattleInterface battle;
    BattleMain* b = BattleMain::instance();
    services_.scenes.insert(42);
    BattleSceneRequest request;
    request.scene = 42;
    ASSERT_EQ(PlaceBattleStage(request, 0), 1);
    BattleObject* object = BattleMain::getBattleObject(b->createBattleChara());
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->asBattleChara(), nullptr);
    const std::int32_t h = object->getHandle();
    ASSERT_NE(h, -1);
    b->scriptBridge.onDead(object);
    // The log now holds 101, h, 13, h, 13, h. Entry 5 is the self handle, which was -1 for a Probe
    // in the bridge tests and is the character's own handle here.
    EXPECT_EQ(scriptInt(kScene, "at", 2, true), 13);
    EXPECT_EQ(scriptInt(kScene, "at", 3, true), h);
    EXPECT_EQ(scriptInt(kScene, "at", 5, true), h);
    EXPECT_EQ(battleScriptSelfHandle(), -1);
    // A broadcast event reaches the live characters too (not the dead); an unbroadcast one
    // reaches none.
    object->asBattleChara()->setJoined(1);
    BattleChara* dead = BattleMain::getBattleObject(b->createBattleChara())->asBattleChara();
    // Both characters are joined, so flag 4 is the only difference that keeps this one out of the
    // broadcast.
    dead->setJoined(1);
    dead->setFlag(4);
    services_.specCalls.clear();
    b->scriptBridge.fireAll(12, false, BattleScriptValue::ofInt(1));
    EXPECT_TRUE(services_.specCalls.empty());
    b->scriptBridge.onCinematicBattleClip(4, 3, 2, 1);
    // One row for the one live character: event 33, its handle, then the four arguments in the
    // order given.
    EXPECT_EQ(services_.specCalls, (std::vector<std::vector<std::int32_t>>{{33, h, 4, 3, 2, 1}}));
}

TEST_F(BattleScenesTest, NoticesReachTheBattleScriptsNoticeEntryAndNoSceneEvent) {
    BattleInterface battle;
    BattleMain* b = BattleMain::instance();
    services_.scenes.insert(42);
    BattleSceneRequest request;
    request.scene = 42;
    ASSERT_EQ(PlaceBattleStage(request, 0), 1);
    ASSERT_TRUE(b->scriptBridge.isBound());
    scriptInt(kScene, "reset");
    // Read as event ids these would be OnRelease, OnActivate (which here would tear the
    // script context down), OnDeactivate and OnEventEnd of the scene's class.
    const std::int32_t kinds[] = {3, 4, 5, 10};
    for (std::int32_t i = 0; i < 4; ++i) b->postScriptNotice(kinds[i], 0x10000 + i, 100 + i, FixedName::fromText("ab"));
    // Three integers are kept per notice, so four notices make 12. Notice 2, for example, fills
    // entries 6 to 8 with 5, 0x10002 and 102. The ASSERT keeps the reads below within what was
    // stored.
    ASSERT_EQ(scriptInt("btl/sys/BattleScript", "noticeCount"), 12);
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(scriptInt("btl/sys/BattleScript", "notice", 3 * i, true), kinds[i]);
        EXPECT_EQ(scriptInt("btl/sys/BattleScript", "notice", 3 * i + 1, true), 0x10000 + i);
        EXPECT_EQ(scriptInt("btl/sys/BattleScript", "notice", 3 * i + 2, true), 100 + i);
    }
    // The context is held by hand, not through a helper, so that the machine's text can be
    // compared before the context goes back to the pool.
    java::VmContext* c = java::JavaVm::acquireContext(java::kPoolAny);
    java::VmSlot result{};
    java::callByName(c, "btl/sys/BattleScript", "lastAbility", nullptr, 0, &result, java::kHostString);
    ASSERT_NE(result.value, 0u);
    EXPECT_STREQ(java::vmText(static_cast<java::VmAddr>(result.value)), "ab");
    java::JavaVm::releaseContext(c);
    EXPECT_EQ(seen(10), 0);
    EXPECT_TRUE(battleScriptContextExists());
}

TEST_F(BattleScenesTest, WithoutASceneClassTheBattleStillRunsTheCommonAndResultScripts) {
    BattleInterface battle;
    BattleMain* b = BattleMain::instance();
    // The services know this scene but no class is loaded for it, so placing the stage succeeds
    // and the bridge stays unbound.
    services_.scenes.insert(43);
    BattleSceneRequest request;
    request.scene = 43;
    ASSERT_EQ(PlaceBattleStage(request, 0), 1);
    EXPECT_FALSE(b->scriptBridge.isBound());
    ASSERT_EQ(b->setupBattle(request, 1, false), 1);
    std::int32_t ticks = 9900;
    for (int i = 0; i < 200 && b->currentStep() != 4; ++i) battle.onUpdate(&ticks);
    ASSERT_EQ(b->currentStep(), 4);
    // The common class writes into scene 42's log, which is why the count is read there although
    // this battle runs scene 43.
    EXPECT_EQ(seen(100), 1);
    EXPECT_EQ(seen(2), 0);
    EXPECT_EQ(seen(8), 0);
    // In the scene 42 test the frame after step 4 closes the fight. No such frame runs here, so
    // the direct call has to send the result.
    b->closeFight();
    EXPECT_EQ(scriptInt("btl/sys/BattleScript", "results"), 1);
}

using BridgeDeathTest = BridgeTest;

TEST_F(BridgeDeathTest, AValueIndexOutsideTheTwoStops) {
    BattleScriptBridge bridge;
    bridge.setValue(1, 5);
    EXPECT_EQ(bridge.value(1), 5);
    // A bridge holds two values, at indexes 0 and 1, so 2 and -1 are the nearest bad ones.
    // EXPECT_DEATH runs the statement in a child process, and the text must match what that
    // process prints as it stops.
    EXPECT_DEATH(bridge.value(2), "value index 2");
    EXPECT_DEATH(bridge.setValue(-1, 0), "value index -1");
}

TEST_F(BridgeDeathTest, DestroyingTheContextInsideAnEventCallStops) {
    loadScene();
    BattleScriptBridge bridge;
    ASSERT_TRUE(bridge.bindScene(42));
    // Event 4 makes the script call destroyContext while the event's lock is held. Only the child
    // process dies, so the parent's context is still there for TearDown to destroy in the normal
    // way.
    EXPECT_DEATH(bridge.fire(4, nullptr), "lock still held");
}

}  // namespace
}  // namespace vireo::battle::test
