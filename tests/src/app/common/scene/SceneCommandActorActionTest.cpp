// The actor commands that act on what the parts play: a scene actor whose main part plays
// the fixture's schedules on its own engine actor.
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/scene/SceneObjects.h>

#include "ActionPlayerFixture.h"

namespace vireo::scene::test {
namespace {

class SceneCommandActorActionTest : public ActionPlayerTest {
protected:
    void SetUp() override {
        ActionPlayerTest::SetUp();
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
    void run(std::int32_t id, std::int32_t target, const SceneValue16& a, const SceneValue16& b = {},
             const SceneValue16& c = {}) {
        scene_->post(0, false, id, SceneValue16::ofInt(target), a, b, c);
        scene_->runMainCommandLists();
    }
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

}  // namespace
}  // namespace vireo::scene::test
