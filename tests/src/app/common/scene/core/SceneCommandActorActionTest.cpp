// The actor commands that act on what the parts play: a scene actor whose main part plays
// the fixture's schedules on its own engine actor.
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Kinet/Controller/ChainInstance.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/object/SceneObjects.h>

#include "../ActionPlayerFixture.h"
#include "../../../../../kiva/phy/InstanceTestSupport.h"

namespace vireo::scene::test {
namespace {

class SceneCommandActorActionTest : public ActionPlayerTest {
protected:
    void SetUp() override {
        ActionPlayerTest::SetUp();
        // The motions hand their wait records (the commands' task ids) back to the scene.
        ActionPlayerServices services = actionPlayerServices();
        services.releaseCompletion = &releaseSceneTaskCompletion;
        setActionPlayerServices(services);
        handle_ = scene_->createObject(kSceneObjectActor);
        engine_ = new Eng::Fw::SceneObject::Actor("npc", 1, nullptr);
        ASSERT_NE(engine_->CreateScheduleController(), nullptr);
        main_ = scene_->findActor(handle_)->actionController->getPart(0);
        ASSERT_NE(main_, nullptr);
        main_->setModelName(N("c002"));
        main_->setCharaSpec(N("c002_spec"));
        main_->bindEngineActor(engine_);
    }
    void TearDown() override {
        main_->stopAllActions(0);
        main_->bindEngineActor(nullptr);
        scene_->destroyObjectFinal(handle_);
        delete engine_;
        ActionPlayerTest::TearDown();
    }
    std::uint32_t run(std::int32_t id, std::int32_t target, const SceneValue16& a, const SceneValue16& b = {},
                      const SceneValue16& c = {}) {
        const std::uint32_t task = scene_->post(0, false, id, SceneValue16::ofInt(target), a, b, c);
        scene_->runMainCommandLists();
        return task;
    }
    // A motion with a task id: 93 (name, flags) or 94 and 253 (name, parameter flags, speed).
    std::uint32_t playWithTask(std::int32_t id, const char* motion, std::uint32_t flags = 0,
                               std::int32_t target = -2) {
        return run(id, target == -2 ? handle_ : target, SceneValue16::ofName(N(motion)),
                   SceneValue16::ofInt(static_cast<std::int32_t>(flags)), SceneValue16::ofFloat(1.0f));
    }
    SceneActor& actor() { return *scene_->findActor(handle_); }
    bool known(std::uint32_t task) const { return scene_->isKnownTaskId(task); }
    std::int32_t handle_ = -1;
    Eng::Fw::SceneObject::Actor* engine_ = nullptr;
    SceneActorActionPlayer* main_ = nullptr;
};

TEST_F(SceneCommandActorActionTest, ActionSpeedRowSetsTheFactorOfTheNamedActionOnly) {
    ASSERT_TRUE(main_->requestActionAtCutIn(N("walk1"), -1, Request(0, -1, 0.5f), nullptr));
    IScheduleObjectPtr clip = main_->currentSlot()->clip;
    EXPECT_FLOAT_EQ(clip->GetSpeed(), 0.5f);
    const std::int32_t stale = scene_->createObject(kSceneObjectActor);
    scene_->destroyObjectFinal(stale);
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    struct Case {
        std::int32_t target;
        const char* action;
        float factor, speed;
    } cases[] = {
        {handle_, "walk1", 3.0f, 1.5f},  // the clip's own speed times the factor
        {handle_, "walk2", 5.0f, 1.5f},  // not playing: nothing
        {stale, "walk1", 7.0f, 1.5f},    {camera, "walk1", 7.0f, 1.5f},
        {handle_, "walk1", 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        run(274, c.target, SceneValue16::ofName(N(c.action)), SceneValue16::ofFloat(c.factor));
        EXPECT_FLOAT_EQ(clip->GetSpeed(), c.speed) << c.action << " " << c.factor;
    }
}

TEST_F(SceneCommandActorActionTest, TimedFadeRowMovesTheChannelOverItsTime) {
    run(212, handle_, SceneValue16::ofFloat(0.0f), SceneValue16::ofFloat(0.0f), SceneValue16::ofInt(3));
    EXPECT_FLOAT_EQ(main_->getFadeWeight(3), 0.0f);
    run(212, handle_, SceneValue16::ofFloat(1.0f), SceneValue16::ofFloat(0.2669336f), SceneValue16::ofInt(3));
    main_->update(16, 16);
    const float early = main_->getFadeWeight(3);
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 1.0f);
    for (int i = 0; i < 40; ++i) main_->update(16, 16);
    EXPECT_FLOAT_EQ(main_->getFadeWeight(3), 1.0f);
}

// 40 and 41 with their flag also reach the scene actors whose engine actors hang on the
// actor's main engine actor; the actor's own parts and unbound engine actors are no such
// sub-actors.
TEST_F(SceneCommandActorActionTest, PauseAndResumeWithTheFlagReachTheSubActors) {
    const std::int32_t riderHandle = scene_->createObject(kSceneObjectActor);
    SceneActor* rider = scene_->findActor(riderHandle);
    SceneActorActionPlayer* riderMain = rider->actionController->getPart(0);
    auto* riderEngine = new Eng::Fw::SceneObject::Actor("rider", 1, nullptr);
    auto* loose = new Eng::Fw::SceneObject::Actor("loose", 1, nullptr);
    riderMain->bindEngineActor(riderEngine);
    riderMain->setEngineActorUserData(true);
    main_->setEngineActorUserData(true);
    engine_->CreateConstraintInfo();
    for (auto* child : {riderEngine, loose}) {
        child->CreateConstraintInfo();
        ASSERT_TRUE(child->AttachToActor(engine_, -1, {0, 0, 0, 1}, {0, 0, 0, 0}));
    }
    ASSERT_EQ(engine_->GetAttachedChildCount(), 2);
    auto paused = [](SceneObject* o) { return (o->flags() & SceneObject::kFlagPaused) != 0; };
    struct Case {
        std::int32_t id, flag;
        bool actor, rider;
    } cases[] = {
        {41, 0, true, false}, {40, 0, false, false}, {41, 1, true, true},
        {40, 0, false, true}, {40, 1, false, false},
    };
    for (const Case& c : cases) {
        run(c.id, handle_, SceneValue16::ofInt(c.flag));
        EXPECT_EQ(paused(scene_->findActor(handle_)), c.actor) << c.id << " " << c.flag;
        EXPECT_EQ(paused(rider), c.rider) << c.id << " " << c.flag;
    }
    // From the rider: it has no sub-actors, its carrier stays as it is.
    run(41, riderHandle, SceneValue16::ofInt(1));
    EXPECT_TRUE(paused(rider));
    EXPECT_FALSE(paused(scene_->findActor(handle_)));

    for (auto* child : {riderEngine, loose}) child->DetachFromActor();
    riderMain->bindEngineActor(nullptr);
    scene_->destroyObjectFinal(riderHandle);
    delete riderEngine;
    delete loose;
}

// 268: the model of the part's engine actor takes the name; a part without an engine actor,
// or no part at all, keeps what it had.
TEST_F(SceneCommandActorActionTest, PartModelNameGoesToThePartsWithAnEngineActor) {
    SceneActorActionController* controller = scene_->findActor(handle_)->actionController;
    ASSERT_TRUE(controller->createPart(2));
    SceneActorActionPlayer* bare = controller->getPart(2);
    bare->setModelName(N("w_old"));
    struct Case {
        std::int32_t part;
        const char* name;
        const char* mainName;
        const char* bareName;
    } cases[] = {
        {0, "c009", "c009", "w_old"},
        {2, "w_new", "c009", "w_old"},  // no engine actor
        {5, "w_x", "c009", "w_old"},    // no such part
    };
    for (const Case& c : cases) {
        run(268, handle_, SceneValue16::ofInt(c.part), SceneValue16::ofName(N(c.name)));
        EXPECT_EQ(main_->modelName(), N(c.mainName)) << c.part;
        EXPECT_EQ(bare->modelName(), N(c.bareName)) << c.part;
    }
}

// The state machine plays the queued request: its task id stays known while the motion plays
// and goes when the motion ends.
TEST_F(SceneCommandActorActionTest, TaskMotionKeepsItsIdUntilTheMotionEnds) {
    for (std::int32_t id : {93, 94}) {
        const std::uint32_t task = playWithTask(id, "walk1");
        ASSERT_NE(task, 0u) << id;
        EXPECT_TRUE(known(task)) << id;
        ASSERT_EQ(actor().actionRequestCount(), 1) << id;
        EXPECT_EQ(actor().frontActionRequest()->listener, taskCompletionRecord(task)) << id;
        EXPECT_EQ(actor().runFrontActionRequest(), 1) << id;
        ASSERT_NE(main_->currentSlot(), nullptr) << id;
        EXPECT_TRUE(known(task)) << id;
        main_->currentSlot()->clip->Advance(static_cast<float>(kFrames));
        EXPECT_FALSE(known(task)) << id;
        main_->update(16, 16);
    }
    // 253 is queued with its parameter and carries no id of its poster.
    EXPECT_EQ(playWithTask(253, "walk2"), 0u);
    ASSERT_EQ(actor().actionRequestCount(), 1);
    EXPECT_EQ(actor().frontActionRequest()->actionId, N("walk2"));
    EXPECT_FLOAT_EQ(actor().frontActionRequest()->parameters.speed, 1.0f);
}

// A request that will never play gives its id back: replaced by the next request, cleared by
// 200 with an empty name, refused by a full queue, taken over by 201's empty task word, or
// left on an actor that goes away.
TEST_F(SceneCommandActorActionTest, DroppedRequestsReleaseTheirTaskIds) {
    const std::uint32_t first = playWithTask(93, "walk1");
    const std::uint32_t second = playWithTask(93, "walk2");
    EXPECT_FALSE(known(first));
    EXPECT_TRUE(known(second));
    run(200, handle_, SceneValue16::ofName(N("")));
    EXPECT_FALSE(known(second));
    EXPECT_EQ(actor().actionRequestCount(), 0);

    const std::uint32_t queued = playWithTask(93, "walk1");
    for (int i = 0; i < 3; ++i) run(200, handle_, SceneValue16::ofName(N("walk3")));
    ASSERT_EQ(actor().actionRequestCount(), 4);
    const std::uint32_t fifth = scene_->nextTaskId();
    ASSERT_TRUE(known(fifth));
    EXPECT_EQ(actor().pushActionRequest(N("walk4"), -1, 0, nullptr, taskCompletionRecord(fifth)), 4);
    EXPECT_FALSE(known(fifth));
    EXPECT_TRUE(known(queued));
    run(201, handle_, {});
    EXPECT_FALSE(known(queued));
    EXPECT_EQ(actor().actionRequestCount(), 4);
    run(200, handle_, SceneValue16::ofName(N("")));

    const std::int32_t other = scene_->createObject(kSceneObjectActor);
    const std::uint32_t left = playWithTask(93, "walk1", 0, other);
    EXPECT_TRUE(known(left));
    scene_->destroyObjectFinal(other);
    EXPECT_FALSE(known(left));
}

// Layered requests (bits 13 and 14) play at once and keep no wait record: the id goes back
// at once while the layer plays.
TEST_F(SceneCommandActorActionTest, LayeredTaskMotionPlaysAtOnceAndReleasesItsId) {
    const std::uint32_t task = playWithTask(94, "t_blink", kAdditive);
    EXPECT_FALSE(known(task));
    EXPECT_EQ(actor().actionRequestCount(), 0);
    EXPECT_TRUE(main_->hasActions());
    EXPECT_EQ(actor().actionController->waitingTask, nullptr);
}

// 147 plays at once on the main part; 201 without a state machine keeps the queue's records.
TEST_F(SceneCommandActorActionTest, NamedMotionPlaysAtOnceAndHandOverNeedsAStateMachine) {
    run(147, handle_, SceneValue16::ofName(N("walk1")), SceneValue16::ofInt(0x800), SceneValue16::ofInt(-1));
    ASSERT_NE(main_->currentSlot(), nullptr);
    FixedName current;
    actor().actionController->getMainPartCurrentActionId(current);
    EXPECT_EQ(current, N("walk1"));

    const std::uint32_t task = playWithTask(93, "walk2");
    actor().deleteFsmContext();
    run(201, handle_, {});
    EXPECT_TRUE(known(task));
    EXPECT_EQ(actor().frontActionRequest()->listener, taskCompletionRecord(task));
    run(200, handle_, SceneValue16::ofName(N("")));
    EXPECT_FALSE(known(task));
}

// A set draw bit hides the engine actor's model for that reason: 192 names one bit (bit 28
// of the mask) or bits 1 and 2 of the main model (masks 1, 2) and of the sub-actors (1, 3);
// 234 clears bits 4 and 5 of both.
TEST_F(SceneCommandActorActionTest, DrawBitsHideTheEngineActorsOfTheActorAndItsSubActors) {
    const std::int32_t riderHandle = scene_->createObject(kSceneObjectActor);
    SceneActor* rider = scene_->findActor(riderHandle);
    SceneActorActionPlayer* riderMain = rider->actionController->getPart(0);
    auto* riderEngine = new Eng::Fw::SceneObject::Actor("rider", 1, nullptr);
    riderMain->bindEngineActor(riderEngine);
    riderMain->setEngineActorUserData(true);
    main_->setEngineActorUserData(true);
    engine_->CreateConstraintInfo();
    riderEngine->CreateConstraintInfo();
    ASSERT_TRUE(riderEngine->AttachToActor(engine_, -1, {0, 0, 0, 1}, {0, 0, 0, 0}));
    constexpr std::int32_t kOne = 1 << 28;
    struct Case {
        std::int32_t id, mask, flag;
        std::uint32_t main, sub;
    } cases[] = {
        {192, kOne | 5, 1, 0x20, 0},       {192, kOne | 40, 1, 0x20, 0},  // bit 40: nothing
        {192, kOne | 5, 0, 0, 0},          {192, 2, 1, 0x2, 0},
        {192, 3, 0, 0x2, 0x4},             {192, 1, 0, 0x4, 0x4},
        {192, 1, 1, 0x2, 0x2},             {192, kOne | 4, 1, 0x12, 0x2},
        {234, 0, 0, 0x2, 0x2},             {192, 7, 1, 0x2, 0x2},  // another mask: nothing
    };
    for (const Case& c : cases) {
        run(c.id, handle_, SceneValue16::ofInt(c.mask), SceneValue16::ofInt(c.flag));
        EXPECT_EQ(engine_->GetHideReasons(), c.main) << c.id << " " << c.mask << " " << c.flag;
        EXPECT_EQ(riderEngine->GetHideReasons(), c.sub) << c.id << " " << c.mask << " " << c.flag;
    }
    run(192, riderHandle, SceneValue16::ofInt(kOne | 4), SceneValue16::ofInt(1));
    run(192, handle_, SceneValue16::ofInt(kOne | 4), SceneValue16::ofInt(1));
    run(234, handle_, {});
    EXPECT_EQ(riderEngine->GetHideReasons() & 0x30u, 0u);
    EXPECT_EQ(engine_->GetHideReasons() & 0x30u, 0u);

    riderEngine->DetachFromActor();
    riderMain->bindEngineActor(nullptr);
    scene_->destroyObjectFinal(riderHandle);
    delete riderEngine;
}

// The mask lands in the first physics flag word of every part, the main one and an
// attachment alike; the other two words stay as they were.
TEST_F(SceneCommandActorActionTest, PartsPhysicsFlagsRowSetsAndClearsTheMaskOnEveryPart) {
    ASSERT_TRUE(actor().actionController->createPart(3));
    SceneActorActionPlayer* attached = actor().actionController->getPart(3);
    ASSERT_NE(attached, nullptr);
    main_->physicsState.setFlagBits(1, 0x4, true);
    struct Case {
        std::int32_t mask, flag;
        std::uint32_t word;
        bool disabled;
    } cases[] = {
        {0x12, 1, 0x12, true}, {0x2, 0, 0x10, true}, {0x0, 1, 0x10, true},
        {0x10, 0, 0x0, false}, {-1, 1, 0xFFFFFFFFu, true}, {-1, 0, 0x0, false},
    };
    for (const Case& c : cases) {
        run(134, handle_, SceneValue16::ofInt(c.mask), SceneValue16::ofInt(c.flag));
        for (SceneActorActionPlayer* part : {main_, attached}) {
            EXPECT_EQ(part->physicsState.flagWord(0), c.word) << c.mask << " " << c.flag;
            EXPECT_EQ(part->physicsState.disabled(), c.disabled) << c.mask << " " << c.flag;
        }
    }
    EXPECT_EQ(main_->physicsState.flagWord(1), 0x4u);
    EXPECT_EQ(attached->physicsState.flagWord(1), 0u);
    run(134, -1, SceneValue16::ofInt(0x20), SceneValue16::ofInt(1));  // a stale handle: nothing
    EXPECT_EQ(main_->physicsState.flagWord(0), 0u);
}

// The value reaches the chain objects of part 0's physics controller; without a model or a
// controller the row does nothing and makes none.
TEST_F(SceneCommandActorActionTest, PhysicsValueRowGoesToTheMainPartsChains) {
    namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
    namespace R = SG::Resource;
    namespace C = Eng::Fw::SceneObject::Controllers;
    namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;
    run(240, handle_, SceneValue16::ofInt(3));  // no model object yet
    engine_->SetUpParts();
    Eng::Fw::SceneObject::ModelObject* model = engine_->GetModelObject();
    ASSERT_NE(model, nullptr);
    run(240, handle_, SceneValue16::ofInt(3));
    EXPECT_EQ(model->GetPhysicsController(), nullptr);

    insttest::Image image;
    image.Object(4, "h_hair", true, 60);
    image.Object(9, "wind", true, 32);
    SG::ReferencePtr<R::ResourceNode> root(new (Eng::Memory::MakeTag("Test")) R::ResourceRoot(R::NameKey("c002")));
    std::vector<unsigned char>& bytes = image.Finish();
    SG::ReferencePtr<R::ResourceNode> phb(C::PhysicsResourceNode::CreateFromBytes(
        R::MakeTypeCode("phb"), "c002.phb", bytes.data(), std::uint32_t(bytes.size())));
    ASSERT_TRUE(phb);
    root->AddChild(SG::ReferencePtr<SG::DagNode>(phb.Get()));
    C::PhysicsController* physics = model->CreatePhysicsController(root.Get());
    ASSERT_NE(physics, nullptr);
    KC::PhysicsInstance* instance = physics->GetPhysicsInstance();
    ASSERT_EQ(instance->GetObjectKind(0), 4);
    auto* chain = static_cast<KC::ChainInstance*>(instance->GetObjectInstance(0));
    ASSERT_NE(chain, nullptr);
    for (const auto& [value, kept] : {std::pair<std::int32_t, int>{3, 3}, {0, 0}, {7, 7}}) {
        run(240, handle_, SceneValue16::ofInt(value));
        EXPECT_EQ(chain->GetCountValue(), kept) << value;
    }
    run(240, -1, SceneValue16::ofInt(9));  // a stale handle: nothing
    EXPECT_EQ(chain->GetCountValue(), 7);
}

}  // namespace
}  // namespace vireo::scene::test
