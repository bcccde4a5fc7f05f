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

}  // namespace
}  // namespace vireo::scene::test
