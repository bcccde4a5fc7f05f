// The actor interface over a recording scene: which scene steps each frame task runs, with
// and without ticks, the scene lock, and the light set's refresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <app/common/actor/ActorInterface.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/scene/action/ActorIkTargetList.h>
#include <app/common/scene/core/Scene.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

using namespace vireo;

namespace {

// Each override of the recording scene and the player event hook append here, so one list holds
// the order across both. Tests clear it before the calls they judge and compare the whole vector,
// which catches a missing, extra or reordered step alike.
std::vector<std::string> gSteps;

// Each logged step carries its arguments in the string, so a call with the right name but a wrong
// phase or tick count still fails the comparison. The two const word getters and the pause query
// log nothing.
class RecordingScene : public scene::Scene {
public:
    void initialize() override { gSteps.push_back("init"); }
    void lateInitialize() override { gSteps.push_back("late"); }
    void updateActors(std::int32_t ticks) override { gSteps.push_back("actors " + std::to_string(ticks)); }
    void runUpdatePhase(std::int32_t phase, std::int32_t pass) override {
        // Written as phase.pass: runUpdatePhase(2, 1) gives "phase 2.1", which keeps the second
        // pass of a phase apart from its first, "phase 2.0".
        gSteps.push_back("phase " + std::to_string(phase) + "." + std::to_string(pass));
    }
    void debugDraw() override { gSteps.push_back("draw"); }
    void preStep() override { gSteps.push_back("pre"); }
    // Answers from the plain field below, which a test may change between calls without rebuilding
    // the scene.
    bool firstStepAfterPause() const override { return afterPause; }
    bool afterPause = false;
    void notifyFrameTime(std::int32_t ticks) override { gSteps.push_back("time " + std::to_string(ticks)); }
    void postStep() override { gSteps.push_back("post"); }
    void transformSteps() override { gSteps.push_back("transform"); }
    void setRunning(bool running) override { gSteps.push_back(running ? "running" : "stopped"); }
    void endOfFrameStep1() override { gSteps.push_back("end1"); }
    void endOfFrameStep2() override { gSteps.push_back("end2"); }
    void shadowAttachmentUpdate() override { gSteps.push_back("shadow"); }
    void copyRigidBodyMatrices() override { gSteps.push_back("bodies"); }
    void followerStep() override { gSteps.push_back("follower"); }
    void pathSearchUpdate() override { gSteps.push_back("path"); }
    std::int32_t pathWorkerStep(std::int32_t worker) override {
        gSteps.push_back("worker " + std::to_string(worker));
        // Depends on the worker and is never 0 for the workers used, so a result passed through
        // (worker 2 gives 42) can't be mistaken for the 0 returned without ticks.
        return 40 + worker;
    }
    std::int32_t sniffCameraQuery() override {
        gSteps.push_back("sniff");
        return 9;
    }
    // Only index 3 is nonzero. The draw switch test expects a zero word to mean on, so switch 3
    // alone comes out off.
    std::uint32_t layerWord(std::int32_t index) const override { return index == 3 ? 1u : 0u; }
    // The reverse pattern: index 1 is zero and comes out on, index 0 reads 5 and comes out off.
    // The 5 also shows that a nonzero word other than 1 turns a switch off.
    std::uint32_t rendererWord(std::int32_t index) const override { return index == 1 ? 0u : 5u; }
};

// Read by the hook when it is called, so a test can change it after SetUp has installed the hooks.
bool gPlayerDue = false;

class ActorInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSteps.clear();
        gPlayerDue = false;
        // Must come before the interface is made, so that its scene is a recording one. The
        // fixture keeps no pointer to the scene and never deletes it; TearDown checks that it is
        // gone once the interface is.
        scene::setSceneFactory([]() -> scene::Scene* { return new RecordingScene; });
        actors_ = new actor::ActorInterface;
        actor::ActorInterfaceHooks hooks;
        hooks.playerEventDue = [](const scene::Scene&) { return gPlayerDue; };
        hooks.playerEvent = [](std::int32_t code) { gSteps.push_back("player " + std::to_string(code)); };
        actors_->setHooks(hooks);
    }
    // Deletes the interface first, then clears the factory so that later tests don't pick up the
    // recording scene. actors_ may already be null here, which delete accepts.
    void TearDown() override {
        delete actors_;
        scene::setSceneFactory(nullptr);
        EXPECT_EQ(nullptr, actor::ActorInterface::getScene());
    }
    actor::ActorInterface* actors_ = nullptr;
};

using Row = std::function<void(actor::ActorInterface&, std::int32_t*)>;
// One frame task: the call to make and the full step list expected with a positive tick count and
// with none.
struct SlotCase {
    const char* name;
    Row row;
    std::vector<std::string> withTicks;
    std::vector<std::string> withoutTicks;
};

// Of all the rows only UPDATE_SCENE_VIREO has steps without ticks: it then runs the two
// end-of-frame steps and stops the scene, the work SCENE_3 does with ticks, less the follower
// step.
TEST_F(ActorInterfaceTest, EachFrameTaskRunsItsScenePhasesInOrder) {
    const std::vector<std::string> none;
    const SlotCase cases[] = {
        {"UPDATE_ACTOR_VIREO", [](auto& a, auto* t) { a.onUpdate(t); }, {"actors 2"}, none},
        {"INTERVAL", [](auto& a, auto* t) { a.onInterval(t); }, {"shadow", "bodies"}, none},
        {"UPDATE_SCENE_VIREO", [](auto& a, auto* t) { a.updateScene(t); }, {"phase 2.1"}, {"end1", "end2", "stopped"}},
        {"_CLE", [](auto& a, auto* t) { a.updateActorCle(t); }, {"phase 0.0"}, none},
        {"_2", [](auto& a, auto* t) { a.updateActor2(t); }, {"pre", "phase 1.0", "phase 2.0"}, none},
        {"_OTH", [](auto& a, auto* t) { a.updateActorOth(t); }, {"phase 3.0"}, none},
        {"_3", [](auto& a, auto* t) { a.updateActor3(t); }, {"phase 4.0", "phase 5.0"}, none},
        {"_HI", [](auto& a, auto* t) { a.updateActorHi(t); }, {"phase 6.0"}, none},
        {"_LOW", [](auto& a, auto* t) { a.updateActorLow(t); }, {"phase 7.0"}, none},
        {"_4", [](auto& a, auto* t) { a.updateActor4(t); }, {"phase 8.0", "time 2", "post"}, none},
        {"_FIX", [](auto& a, auto* t) { a.updateActorFix(t); }, {"phase 9.0"}, none},
        {"_5", [](auto& a, auto* t) { a.updateActor5(t); }, {"phase 10.0", "transform", "running"}, none},
        {"PRE_TRANSFORM", [](auto& a, auto* t) { a.updatePreTransform(t); }, none, none},
        {"SCENE_CHR", [](auto& a, auto* t) { a.updateSceneChr(t); }, {"phase 3.1"}, none},
        {"SCENE_2", [](auto& a, auto* t) { a.updateScene2(t); }, {"phase 5.1"}, none},
        {"SCENE_CLE", [](auto& a, auto* t) { a.updateSceneCle(t); }, {"phase 0.1"}, none},
        {"SCENE_3", [](auto& a, auto* t) { a.updateScene3(t); }, {"end1", "end2", "follower", "stopped"}, none},
        {"SCENE_PATH", [](auto& a, auto* t) { a.updateScenePath(t); }, {"path"}, none},
        {"SCENE_PATH_1", [](auto& a, auto* t) { a.updateScenePathPart(t, 1); }, {"worker 1"}, none},
        {"SNIFF", [](auto& a, auto* t) { a.updateVfxSniffCamera(t); }, {"sniff"}, none},
    };
    for (const SlotCase& c : cases) {
        // The positive count has to stay 2, because the rows expect it inside "actors 2" and "time
        // 2". A negative count must act just like 0.
        for (std::int32_t ticks : {2, 0, -1}) {
            gSteps.clear();
            // The tasks take a non-const pointer, so each call gets its own copy and can't disturb
            // the loop's value.
            std::int32_t t = ticks;
            c.row(*actors_, &t);
            EXPECT_EQ(ticks > 0 ? c.withTicks : c.withoutTicks, gSteps) << c.name << " ticks " << ticks;
        }
    }
}

TEST_F(ActorInterfaceTest, ResultsAndTheOnceOnlySlots) {
    std::int32_t ticks = 1, idle = 0;
    EXPECT_EQ(0, actors_->finishScene(&ticks));
    EXPECT_EQ(42, actors_->updatePathWorker(&ticks, 2));
    EXPECT_EQ(0, actors_->updatePathWorker(&idle, 2));
    EXPECT_EQ(9, actors_->updateSniffCamera(&ticks));
    EXPECT_EQ(0, actors_->updateSniffCamera(&idle));
    // Drops the steps logged by the result checks above, so the comparison below sees only the
    // initialize and draw calls.
    gSteps.clear();
    actors_->onInitialize();
    actors_->onResidentReady();
    actors_->onDebugDraw();
    actors_->onDebugDraw();
    EXPECT_EQ((std::vector<std::string>{"init", "late", "draw", "draw"}), gSteps);
    // The override of debugDraw leaves this counter alone, so the 2 is counted outside it, once
    // per onDebugDraw call.
    EXPECT_EQ(2u, actor::ActorInterface::getScene()->drawCounter);
    // The player's event 25 comes first when it is due.
    gPlayerDue = true;
    gSteps.clear();
    actors_->updateScene(&ticks);
    EXPECT_EQ((std::vector<std::string>{"player 25", "phase 2.1"}), gSteps);
}

// Both switch hooks write here, the renderer's indices raised by 100, so one list shows which hook
// was called and in what order: 0 to 8, then 100 and 101.
std::vector<std::pair<int, bool>> gSwitches;

TEST_F(ActorInterfaceTest, DrawSwitchesFollowTheSceneWords) {
    actor::ActorInterfaceHooks hooks;
    hooks.setRenderSwitch = [](std::int32_t i, bool on) { gSwitches.emplace_back(i, on); };
    hooks.setRendererSwitch = [](std::int32_t i, bool on) { gSwitches.emplace_back(100 + i, on); };
    actors_->setHooks(hooks);
    gSwitches.clear();
    EXPECT_TRUE(actors_->prepareDrawSwitches());
    // Nine scene switches plus two renderer switches. This is an ASSERT because the checks below
    // index the vector and would read past its end if it were shorter.
    ASSERT_EQ(11u, gSwitches.size());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(std::make_pair(i, i != 3), gSwitches[i]);
    EXPECT_EQ(std::make_pair(100, false), gSwitches[9]);
    EXPECT_EQ(std::make_pair(101, true), gSwitches[10]);
}

actor::ResourceNode* gSpare = nullptr;
std::vector<actor::ResourceNode*> gLightSets;

// Traced: null matches the starting state and sends nothing, a is sent, the second a is not, b is
// sent, its repeat is not, and the last null is sent because it differs from b. Six refreshes give
// three calls.
TEST_F(ActorInterfaceTest, TheLightSetGetsTheSpareModelOnlyWhenItChanges) {
    actor::ActorInterfaceHooks hooks;
    hooks.spareModelNode = [] { return gSpare; };
    hooks.setLightSet = [](actor::ResourceNode* node) { gLightSets.push_back(node); };
    actors_->setHooks(hooks);
    gLightSets.clear();
    // Only the pointer values matter: the test compares them and never reads through them, so no
    // real nodes are needed.
    auto* a = reinterpret_cast<actor::ResourceNode*>(0x1000);
    auto* b = reinterpret_cast<actor::ResourceNode*>(0x2000);
    for (actor::ResourceNode* spare : {static_cast<actor::ResourceNode*>(nullptr), a, a, b, b, static_cast<actor::ResourceNode*>(nullptr)}) {
        gSpare = spare;
        actors_->refreshLightSet();
    }
    EXPECT_EQ((std::vector<actor::ResourceNode*>{a, b, nullptr}), gLightSets);
    EXPECT_EQ(nullptr, actors_->lightSetNode());
}

TEST(ActorInterfaceDebug, SettingsStartAtTheirValuesAndTheDebugFlagSetsTwoBits) {
    scene::setSceneFactory(nullptr);
    actor::ActorInterface actors;
    EXPECT_EQ(0, actors.debugBits5());
    EXPECT_EQ(0, actors.debugBits6());
    EXPECT_EQ(0x00500014, actors.debugBudget());
    EXPECT_EQ(0, actors.debugPageValue());
    EXPECT_EQ(0, actors.debugPageByte());
    EXPECT_EQ(255, actors.debugLimit());
    EXPECT_EQ(0, actors.debugLimitFlag());
    const std::int32_t values[5] = {0, 0, 0, 50, 0};
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(values[i], actors.debugValue(i)) << i;
    actors.toggleDebugBits5();
    EXPECT_EQ(0x10, actors.debugBits5());
    actors.toggleDebugBits5();
    EXPECT_EQ(0, actors.debugBits5());
    // Application flags: only 0x2 sets bits 1 and 2.
    struct Case {
        std::uint32_t flags;
        std::uint8_t bits;
    };
    // 0xfffffffd has every bit but 0x2 and must still give 0, while 0x3 shows that an extra bit
    // does no harm.
    for (const Case& c : {Case{0, 0}, Case{0x1, 0}, Case{0xfffffffd, 0}, Case{0x2, 0x6}, Case{0x3, 0x6}}) {
        // Clears all eight bits first, so no case can pass on bits left by the one before it.
        actors.setDebugBits6(0xff, false);
        actors.applyApplicationFlags(c.flags);
        EXPECT_EQ(c.bits, actors.debugBits6()) << std::hex << c.flags;
    }
    // Relies on the last case above having left 0x6: flipping the 0x2 bit leaves 0x4. Reordering
    // the cases would change the expected value.
    actors.toggleDebugBits6(actor::ActorInterface::kDebugBits6Cinema);
    EXPECT_EQ(0x4, actors.debugBits6());
}

TEST_F(ActorInterfaceTest, TheFirstStepAfterAPauseIsLogged) {
    // The switch lives outside the fixture, so its state is kept here and put back at the end for
    // the tests that follow.
    const bool logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
    vireo::initDebugLog();
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    // The cast is valid because SetUp's factory makes nothing but RecordingScene.
    auto* scene = static_cast<RecordingScene*>(actor::ActorInterface::getScene());
    std::int32_t ticks = 1;
    for (bool afterPause : {false, true}) {
        // Made anew in each pass, so the line logged in one pass can't be found in the other's
        // text.
        plat::os::testing::DebugOutputCapture capture;
        scene->afterPause = afterPause;
        gSteps.clear();
        actors_->updateActor2(&ticks);
        EXPECT_EQ(afterPause ? 1u : 0u, capture.Text().find("[Scene] First Calc After Pause\n") != std::string::npos);
        // The pause adds only the log line; the scene steps are the same either way.
        EXPECT_EQ((std::vector<std::string>{"pre", "phase 1.0", "phase 2.0"}), gSteps);
    }
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn);
}

// The pool outlives the interfaces, so the counts below hold only if nothing earlier in the
// process left an entry allocated.
TEST(ActorInterfaceStateMachinePool, IsMadeOnceAndReset) {
    scene::setSceneFactory(nullptr);
    auto* first = new actor::ActorInterface;
    scene::IkTargetEntryPool* pool = scene::IkTargetEntryPool::instance();
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(511u, pool->layerWord());
    {
        // Allocation is done under the pool's lock; the inner block releases it before count() is
        // called.
        ThreadUtil::MutexExLock guard(pool->lock());
        ASSERT_NE(nullptr, pool->allocate());
    }
    EXPECT_EQ(1, pool->count());
    {
        actor::ActorInterface second;  // keeps the pool as it is
        EXPECT_EQ(pool, scene::IkTargetEntryPool::instance());
        EXPECT_EQ(1, pool->count());
    }
    delete first;
    EXPECT_EQ(pool, scene::IkTargetEntryPool::instance());  // never destroyed here
    // Takes the count from 1 back to 0 but keeps the layer word, and leaves the pool empty for
    // later tests.
    pool->reset();
    EXPECT_EQ(0, pool->count());
    EXPECT_EQ(511u, pool->layerWord());
}

TEST(ActorInterfaceWithoutScene, EveryPhaseDoesNothing) {
    gSteps.clear();
    scene::setSceneFactory(nullptr);
    actor::ActorInterface actors;
    EXPECT_EQ(nullptr, actor::ActorInterface::getScene());
    // Positive on purpose: with 0 the tasks would be idle anyway, and the zero results would say
    // nothing about the absent scene.
    std::int32_t ticks = 3;
    actors.onInitialize();
    actors.onUpdate(&ticks);
    actors.updateScene(&ticks);
    actors.updateActor2(&ticks);
    EXPECT_EQ(0, actors.finishScene(&ticks));
    EXPECT_EQ(0, actors.updatePathWorker(&ticks, 0));
    EXPECT_FALSE(actors.prepareDrawSwitches());
    EXPECT_TRUE(gSteps.empty());
}

TEST(ActorInterfaceSceneLock, EnteringItTwiceStops) {
    // The threadsafe style runs the test binary again for each death check, so the code there runs
    // in a child process and the lock count in this one stays 0 for the last two calls.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            actor::enterSceneLock();
            actor::enterSceneLock();
        },
        "entered twice");
    EXPECT_DEATH(actor::leaveSceneLock(), "left with count 0");
    // Entered and left once, it stays usable.
    actor::enterSceneLock();
    actor::leaveSceneLock();
}

TEST(ActorInterfaceWorldRay, WithoutWorldCollisionARayHitsNothingAndLeavesTheResult) {
    bg::GfCollisionResultRaycast result;
    // Filled beforehand so that a write on a miss would show: y has to remain 8.
    result.position = Varn::Kiva::Engine::Math::Vector{7, 8, 9, 1};
    EXPECT_FALSE(actor::ActorInterface::castWorldRay(Varn::Kiva::Engine::Math::Vector{0, 10, 0, 1},
                                                     Varn::Kiva::Engine::Math::Vector{0, -1, 0, 0}, &result, 2));
    EXPECT_EQ(result.position.y, 8.0f);
}

}  // namespace

namespace {

TEST_F(ActorInterfaceTest, TheMoveToPosTraceBlockLivesWithTheInterface) {
    namespace Mem = ::Varn::Kiva::Engine::Memory;
    void* block = actor::ActorInterface::getMoveToPosBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Mem::OwnerOf(block), Mem::GetGlobalSpace());
    delete actors_;
    // Without this TearDown would delete the interface a second time.
    actors_ = nullptr;
    EXPECT_EQ(actor::ActorInterface::getMoveToPosBlock(), nullptr);
}

}  // namespace
