// The frame update on the manual frame loop: the actor interface's rows in task-table order,
// with the scene the game's factory makes.
#include <Kiva/Engine/Dw/Renderer/BlobShadow.h>
#include <app/common/actor/ActorInterface.h>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// CalculatingControl appends to both lists on each run, so entry i of the second is the state of
// the calculation window at entry i of the first.
std::vector<std::string> gJournal;
std::vector<std::int32_t> gCalculatingAt;

// The expected journals depend on this order of calls. All rows get a pointer to the same local
// copy of the ticks, so the caller's value stays as it was; 0 ticks stands for a frame without
// time.
void runFrame(actor::ActorInterface& a, std::int32_t ticks) {
    std::int32_t t = ticks;
    a.onUpdate(&t);  // 113
    a.updateActorCle(&t);
    a.updateActor2(&t);
    a.updateActorOth(&t);
    a.updateActor3(&t);
    a.updateActorHi(&t);
    a.updateActorLow(&t);
    a.updateActor4(&t);
    a.updateActorFix(&t);
    a.updateActor5(&t);  // 131
    a.updatePreTransform(&t);
    a.updateScene(&t);  // 409
    a.updateSceneChr(&t);
    a.updateScene2(&t);
    a.updateSceneCle(&t);
    a.updateScene3(&t);  // 417
    a.updateScenePath(&t);
    for (int worker = 0; worker < 3; ++worker) EXPECT_EQ(a.updatePathWorker(&t, worker), 0);
    a.updateVfxSniffCamera(&t);
    a.onInterval(&t);  // 512
}

class SceneFrameTest : public ::testing::Test {
protected:
    // Both factories have to be installed before the actor interface is made and asked for its
    // scene. The log switch is turned on because some tests read printed lines, and the capture is
    // cleared last to drop what the set-up printed.
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        setSceneTaskIdServerFactory([]() -> SceneTaskIdServer* { return new TestTaskIds; });
        setSceneFactory(makeGameScene);
        actors_ = new actor::ActorInterface;
        scene_ = actor::ActorInterface::getScene();
        gJournal.clear();
        gCalculatingAt.clear();
        capture_.Clear();
    }
    // Deleting the actor interface must take the scene with it, which the null instance confirms.
    // The hooks are global, so they are withdrawn for the next test.
    void TearDown() override {
        delete actors_;
        EXPECT_EQ(Scene::getInstance(), nullptr);
        setSceneFactory(nullptr);
        setSceneTaskIdServerFactory(nullptr);
        testing::setCommandObserver(nullptr);
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // Without an existing handle, a new record is made, handed over to the scene by its owned flag
    // and tied to the object. With one, that record just joins a further group and the object
    // argument is not used. A parent handle hangs the control under another control of the group.
    std::int32_t addControl(std::int32_t object, ISceneObjectControl* control, std::int32_t group,
                            std::int32_t parent = -1, std::int32_t existing = -1) {
        std::int32_t handle = existing;
        if (handle == -1) {
            auto* record = new SceneObjectControlBase(control);
            record->flags |= SceneObjectControlBase::kFlagOwnedByScene;
            handle = scene_->addControlSlot(record);
            scene_->setControlOwner(handle, object, true);
        }
        scene_->registerControl(handle, group, parent, true);
        return handle;
    }
    std::int32_t post(std::int32_t list, std::int32_t id) {
        return static_cast<std::int32_t>(
            scene_->postToList(list, scene_->allocCommand()->construct(id), true));
    }
    actor::ActorInterface* actors_ = nullptr;
    Scene* scene_ = nullptr;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

// Writes "@" and the group for an update and "+" and the group for a post update, with the
// calculation state at that moment.
class CalculatingControl : public ISceneObjectControl {
public:
    void update(SceneObject*, std::int32_t group, std::int32_t) override {
        gJournal.push_back("@" + std::to_string(group));
        gCalculatingAt.push_back(sceneCalculating.load());
    }
    void postUpdate(SceneObject*, std::int32_t group, std::int32_t) override {
        gJournal.push_back("+" + std::to_string(group));
        gCalculatingAt.push_back(sceneCalculating.load());
    }
};

TEST_F(SceneFrameTest, RunningFrameRunsTheGroupsInRowOrderInsideTheCalculationWindow) {
    ASSERT_NE(scene_, nullptr);
    CalculatingControl control;
    std::int32_t h = -1;
    // The handle from the first pass is fed back in, so a single control sits in all thirteen
    // groups.
    for (std::int32_t group = 0; group <= 12; ++group) h = addControl(1, &control, group, -1, h);
    runFrame(*actors_, 9900);
    // Updates of groups 0 to 10 come first, then the post updates of 2, 3, 5 and 0 in that order,
    // then the late group 11. The first eleven entries see the window closed and the last five see
    // it open. Group 12 is absent because it waits for onDebugDraw.
    const std::vector<std::string> expected = {"@0", "@1", "@2",  "@3", "@4", "@5", "@6", "@7",
                                               "@8", "@9", "@10", "+2", "+3", "+5", "+0", "@11"};
    EXPECT_EQ(gJournal, expected);
    // Closed through the actor rows, open from the end of row 131 to the camera phase.
    const std::vector<std::int32_t> window = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(gCalculatingAt, window);
    EXPECT_EQ(sceneCalculating.load(), 0);
    EXPECT_EQ(scene_->frameCounter(), 1u);
    gJournal.clear();
    actors_->onDebugDraw();
    EXPECT_EQ(gJournal, (std::vector<std::string>{"@12"}));
}

std::vector<std::int32_t> gIds;

// The commands are posted to lists 3, 2, 0, 1, 4 but run in the order 4, 1, 0, 2, 3, so the rows
// decide and not the posting. The control is in groups 0 and 11, and its single "@11" shows that
// group 0 was left out.
TEST_F(SceneFrameTest, FrameWithoutTimeRunsOnlyItsThreeRowsAndEndsOutsideTheWindow) {
    CalculatingControl control;
    addControl(1, &control, 0);
    addControl(1, &control, 11, -1, scene_->findObject(1)->controls().front());
    gIds.clear();
    testing::setCommandObserver([](Scene&, SceneCommand& r) {
        gIds.push_back(r.id);
        gCalculatingAt.push_back(sceneCalculating.load());
    });
    post(3, 163);
    post(2, 40);
    post(0, 57);
    post(1, 140);
    post(4, 205);
    runFrame(*actors_, 0);
    EXPECT_EQ(gIds, (std::vector<std::int32_t>{205, 140, 57, 40, 163}));
    EXPECT_EQ(gJournal, (std::vector<std::string>{"@11"}));  // the late group only
    EXPECT_EQ(sceneCalculating.load(), 0);
    EXPECT_EQ(scene_->frameCounter(), 0u);
    EXPECT_EQ(scene_->frameMsScaled(), 0);
    for (std::int32_t list = 0; list < Scene::kCommandLists; ++list)
        EXPECT_EQ(scene_->commandListCount(list), 0);
}

// The tick count is far above a normal frame's 9900, and the recorded time stops at the 1000 ms
// limit.
TEST_F(SceneFrameTest, LongFrameIsRecordedAsOneThousandMilliseconds) {
    runFrame(*actors_, 360000);
    EXPECT_EQ(scene_->frameMs(), 1000);
    EXPECT_GT(scene_->frameStartTime() + 1, 0u);
}

TEST_F(SceneFrameTest, FirstCalculationAfterAPauseIsPrintedOncePerResume) {
    runFrame(*actors_, 9900);
    // Drops what the frame before the pause printed, so the count covers the two paused frames and
    // the two after the resume.
    capture_.Clear();
    scene_->setPaused(true);
    runFrame(*actors_, 0);
    runFrame(*actors_, 0);
    scene_->setPaused(false);
    runFrame(*actors_, 9900);
    runFrame(*actors_, 9900);
    EXPECT_EQ(countOf(capture_.Text(), "[Scene] First Calc After Pause\n"), 1u);
}

// One control is paused itself and the other belongs to an object marked for deletion. Neither
// runs, yet the group still counts 2.
TEST_F(SceneFrameTest, PausedControlsAndControlsOfObjectsBeingDeletedAreSkippedNotRemoved) {
    CalculatingControl control;
    const std::int32_t object = scene_->createObject(kSceneObjectNull);
    const std::int32_t paused = addControl(1, &control, 4);
    addControl(object, &control, 4);
    scene_->pauseControl(paused);
    scene_->deleteObject(object);
    scene_->runControlGroup(4, 0);
    EXPECT_TRUE(gJournal.empty());
    EXPECT_EQ(scene_->controlGroupCount(4), 2);
}

class NamedControl : public ISceneObjectControl {
public:
    explicit NamedControl(const char* n) : name_(n) {}
    void update(SceneObject*, std::int32_t, std::int32_t) override { gJournal.push_back(name_); }

private:
    std::string name_;
};

// The run goes depth first: P, its child C1, C1's own child G, then C2, and only then Q. The group
// count is 2 because children are not counted, just P and Q.
TEST_F(SceneFrameTest, ChildControlsRunRightAfterTheirParentInRegistrationOrder) {
    NamedControl p("P"), q("Q"), c1("C1"), c2("C2"), g("G");
    const std::int32_t hp = addControl(1, &p, 3);
    addControl(1, &q, 3);
    const std::int32_t h1 = addControl(1, &c1, 3, hp);
    addControl(1, &c2, 3, hp);
    addControl(1, &g, 3, h1);
    scene_->runControlGroup(3, 0);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"P", "C1", "G", "C2", "Q"}));
    EXPECT_EQ(scene_->controlGroupCount(3), 2);
    // Taking the parent out moves its children, in order, to the end of the group.
    gJournal.clear();
    EXPECT_TRUE(scene_->removeControlFromGroup(hp, 3, 0));
    scene_->runControlGroup(3, 0);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"Q", "C1", "G", "C2"}));
}

// Unregisters the control named next in the group while it runs.
std::int32_t gVictim = -1;
class UnregisteringControl : public ISceneObjectControl {
public:
    void update(SceneObject*, std::int32_t, std::int32_t) override {
        gJournal.push_back("U");
        Scene::getInstance()->unregisterControl(gVictim, false);
    }
};

// The victim is the very next entry, so a loop that fetched its next control before calling U
// would still run V. The run has to carry on with W.
TEST_F(SceneFrameTest, AControlMayUnregisterTheNextOneOfItsGroupWhileTheGroupRuns) {
    UnregisteringControl u;
    NamedControl v("V"), w("W");
    addControl(1, &u, 5);
    gVictim = addControl(1, &v, 5);
    addControl(1, &w, 5);
    scene_->runControlGroup(5, 0);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"U", "W"}));
    EXPECT_EQ(scene_->controlGroupCount(5), 2);
}

TEST_F(SceneFrameTest, BlobShadowsFollowTheAttachJointAndAMissingJointIsReported) {
    namespace R = Varn::Kiva::Engine::Dw::Renderer;
    // Both actors share this model and its shadow settings, so the attach node is what separates
    // them: the first is given joint 0, the second is left without one.
    SceneActorModel model;
    model.hasShadowSettings = true;
    model.shadowEnabled = true;
    model.shadowStrength = 1.0f;
    Varn::Kiva::Engine::Math::Matrix44 joint;
    joint.setIdentity();
    joint.row[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    model.jointMatrices.push_back(joint);

    const std::int32_t shadowed = scene_->createObject(kSceneObjectActor);
    SceneActor* a = scene_->findActor(shadowed);
    a->setRole(1);
    a->model = &model;
    a->shadowAttachNode = 0;
    a->shadowSize[0] = 2.0f;
    a->shadowSize[1] = 1.0f;
    const std::int32_t lost = scene_->createObject(kSceneObjectActor);
    SceneActor* b = scene_->findActor(lost);
    b->setRole(2);
    b->rename(name("npc_lost"));
    b->model = &model;
    b->scale = 0.02f;
    const std::int32_t hidden = scene_->createObject(kSceneObjectActor);
    scene_->findActor(hidden)->setRole(3);  // no model: skipped before any report
    capture_.Clear();
    runFrame(*actors_, 9900);
    const std::string text = capture_.Text();
    EXPECT_EQ(countOf(text, "丸影のアタッチ先[shadow_attach/body_hip]が見つかりません。Name[npc_lost]"), 1u);
    EXPECT_EQ(countOf(text, "丸影のアタッチ先"), 1u);
    const R::BlobShadowList& list = R::GetBlobShadowList();
    // The size is asserted before list[0] is read. The shadow's centre takes the joint's y of 2,
    // and the 0.6 taken off the radius is added to the half length: 2.0 - 0.6 = 1.4 and 0.5 + 0.6
    // = 1.1.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FLOAT_EQ(list[0].centre.y, 2.0f);
    EXPECT_FLOAT_EQ(list[0].axis.x, -1.0f);
    EXPECT_FLOAT_EQ(list[0].radius, 2.0f - 0.6f);
    EXPECT_FLOAT_EQ(list[0].halfLength, 0.5f + 0.6f);
    // The model is local to this test while the actors live until TearDown, so their pointers to
    // it are cleared first.
    a->model = nullptr;
    b->model = nullptr;
}

}  // namespace
}  // namespace vireo::scene::test
