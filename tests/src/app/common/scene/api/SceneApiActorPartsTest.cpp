// The scene API's direct actor rows over what the actor's parts hold: a scene actor whose
// main part plays the fixture's schedules on its own engine actor (no skeleton), its edge
// fades, its debug history, its main part's state bit and the weapon-in test.
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>

#include "../ActionPlayerFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Matrix44;

// Joins a scene actor to an engine actor through its main part, and keeps two handles that must be
// refused: one whose object was destroyed and one of a live camera.
class SceneApiActorPartsTest : public ActionPlayerTest {
protected:
    void SetUp() override {
        ActionPlayerTest::SetUp();
        handle_ = scene_->createObject(kSceneObjectActor);
        actor_ = scene_->findActor(handle_);
        // The test owns this engine actor. Binding gives the main part a pointer to it, and
        // TearDown deletes it.
        engine_ = new Eng::Fw::SceneObject::Actor("npc", 1, nullptr);
        ASSERT_NE(engine_->CreateScheduleController(), nullptr);
        main_ = actor_->actionController->getPart(0);
        ASSERT_NE(main_, nullptr);
        // The model and spec names are given before the engine actor is bound, so the part already
        // has them at binding.
        main_->setModelName(N("c002"));
        main_->setCharaSpec(N("c002_spec"));
        main_->bindEngineActor(engine_);
        stale_ = scene_->createObject(kSceneObjectActor);
        // Destroyed at once, so the handle was valid earlier, which is a harder case than -1.
        scene_->destroyObjectFinal(stale_);
        camera_ = scene_->createObject(kSceneObjectCamera);
    }
    // The order matters. Tests may leave a component from their own stack attached, and it is gone
    // by now, so that pointer is dropped first. Actions stop while the engine actor is still
    // bound; it is deleted only after the part and the scene actor have let go of it.
    void TearDown() override {
        actor_->motionComponent = nullptr;
        main_->stopAllActions(0);
        main_->bindEngineActor(nullptr);
        scene_->destroyObjectFinal(handle_);
        delete engine_;
        ActionPlayerTest::TearDown();
    }
    std::int32_t handle_ = -1, stale_ = -1, camera_ = -1;
    SceneActor* actor_ = nullptr;
    Eng::Fw::SceneObject::Actor* engine_ = nullptr;
    SceneActorActionPlayer* main_ = nullptr;
};

TEST_F(SceneApiActorPartsTest, EdgeFadesTakeTheirOperandsInOrderAndSeconds) {
    // The operands are part mask, group and milliseconds: 500 is stored as 0.5 seconds. This call
    // takes no kind, so the entry gets kEveryKind.
    api::SetActorFadeByTime(handle_, 0x3, 2, 500);
    const SceneActorEdgeAnimationManager::EdgeFade& in = actor_->edgeAnimations.entry(0);
    EXPECT_EQ(in.active, 1);
    EXPECT_EQ(in.kind, SceneActorEdgeAnimationManager::kEveryKind);
    EXPECT_EQ(in.partMask, 0x3u);
    EXPECT_EQ(in.group, 2);
    EXPECT_FLOAT_EQ(in.duration, 0.5f);
    EXPECT_EQ(in.to, 1.0f);

    api::SetActorFadeOffByTime(handle_, 2, 250);  // group 2, every part
    // The fade-off for the same group is found in entry 0 again, now with target 0 and 250 ms as
    // 0.25 seconds.
    EXPECT_EQ(actor_->edgeAnimations.entry(0).to, 0.0f);
    EXPECT_FLOAT_EQ(actor_->edgeAnimations.entry(0).duration, 0.25f);

    api::SetActorFadeFull(handle_, 7, 0x10, 4, 2000);
    bool found = false;
    // Searches for the entry by its kind, so the check does not depend on which slot the full fade
    // was given.
    for (std::int32_t i = 0; i < SceneActorEdgeAnimationManager::kEntries; ++i) {
        const auto& e = actor_->edgeAnimations.entry(i);
        if (e.active && e.kind == 7) {
            found = true;
            EXPECT_EQ(e.partMask, 0x10u);
            EXPECT_EQ(e.group, 4);
            EXPECT_FLOAT_EQ(e.duration, 2.0f);
        }
    }
    EXPECT_TRUE(found);
    for (std::int32_t h : {stale_, camera_, -1}) {  // nothing and no crash
        api::SetActorFadeByTime(h, 1, 1, 10);
        api::SetActorFadeOffByTime(h, 1, 10);
        api::SetActorFadeFull(h, 1, 1, 1, 10);
    }
}

// The call gives 1 only when it makes the history. A 0 can mean that one exists already or that
// the handle is no live actor.
TEST_F(SceneApiActorPartsTest, DebugViewerIsMadeOnce) {
    EXPECT_EQ(api::CreateActorDebugViewer(handle_), 1);
    EXPECT_TRUE(main_->hasHistory());
    EXPECT_EQ(api::CreateActorDebugViewer(handle_), 0);
    EXPECT_EQ(api::CreateActorDebugViewer(stale_), 0);
    EXPECT_EQ(api::CreateActorDebugViewer(camera_), 0);
}

TEST_F(SceneApiActorPartsTest, MainPartStateBitTwenty) {
    EXPECT_EQ(api::IsActorMainPartBit20(handle_), 0);
    main_->setStateFlag(20, true);
    EXPECT_EQ(api::IsActorMainPartBit20(handle_), 1);
    EXPECT_EQ(api::IsActorMainPartBit20(stale_), 0);
    // Clearing through the stale handle gives 0, and the next call, on the live actor, gives 1.
    EXPECT_EQ(api::ClearActorMainPartBit20(stale_), 0);
    EXPECT_EQ(api::ClearActorMainPartBit20(handle_), 1);
    EXPECT_EQ(api::IsActorMainPartBit20(handle_), 0);
    // Reads the part's own word as well, so the result does not rest on the API getter alone.
    EXPECT_EQ(main_->stateFlags() & (1u << 20), 0u);
}

// Each step changes one condition and keeps the earlier ones, so the order of the steps is part of
// the test. The answer becomes 1 once a component is attached and its motion id is 0, and returns
// to 0 when the actor is the player and the motion is held.
TEST_F(SceneApiActorPartsTest, WeaponInReadyFollowsTheMotionTheRoleAndTheMotionHeld) {
    ActorMotionComponent component;
    EXPECT_EQ(api::CheckActorWeaponInReady(handle_), 0);  // no component: motion id -1
    actor_->motionComponent = &component;
    // record[0] supplies the motion id: 5 blocks the answer and 0 lets it through, whereas the -1
    // of a missing component blocks it too.
    component.record[0] = 5;
    EXPECT_EQ(api::CheckActorWeaponInReady(handle_), 0);  // a motion plays
    component.record[0] = 0;
    EXPECT_EQ(api::CheckActorWeaponInReady(handle_), 1);  // not the player
    actor_->setRole(SceneObject::kRolePlayer);
    EXPECT_EQ(api::CheckActorWeaponInReady(handle_), 1);  // the player without "z_wep_in"
    // Makes the motion available under its "mcb:" name. Nothing else changes, so the flip from 1
    // to 0 comes from this alone.
    Add("mcb:z_wep_in");
    EXPECT_EQ(api::CheckActorWeaponInReady(handle_), 0);
    EXPECT_EQ(api::CheckActorWeaponInReady(stale_), 0);
}

TEST_F(SceneApiActorPartsTest, MainPartColourGoesBackToWhiteWhenTheCommandRuns) {
    using Varn::Kiva::Engine::Math::Vector;
    auto* model = engine_->GetModelObject();
    ASSERT_NE(model, nullptr);
    // No component is 1, so each of the four checks at the end can fail if its channel is not
    // reset.
    model->SetColor(Vector(0.25f, 0.5f, 0.75f, 0.5f));
    api::ResetActorMainPartColor(stale_);
    api::ResetActorMainPartColor(camera_);
    // Runs the lists after the two refused handles, so a command wrongly posted for them would
    // have changed the colour by the next check.
    scene_->runMainCommandLists();
    EXPECT_EQ(model->GetColor().x, 0.25f);
    api::ResetActorMainPartColor(handle_);
    EXPECT_EQ(model->GetColor().x, 0.25f);  // posted, not yet run
    scene_->runMainCommandLists();
    EXPECT_EQ(model->GetColor().x, 1.0f);
    EXPECT_EQ(model->GetColor().y, 1.0f);
    EXPECT_EQ(model->GetColor().z, 1.0f);
    EXPECT_EQ(model->GetColor().w, 1.0f);
}

TEST_F(SceneApiActorPartsTest, ModelNameAndMotionSlotsAndNodesWithoutASkeleton) {
    // A starting value that must survive the stale call, which leaves its output untouched.
    FixedName name = N("kept");
    api::GetActorModelName(stale_, &name);
    EXPECT_EQ(name, N("kept"));
    actor_->modelName = N("c002");
    api::GetActorModelName(handle_, &name);
    EXPECT_EQ(name, N("c002"));

    ActorMotionComponent component;
    actor_->motionComponent = &component;
    api::SetActorMotionSlot(handle_, 3, 9);
    // Clearing through a stale handle must not reach the live actor's slots, so slot 3 still holds
    // 9 afterwards.
    api::ClearActorMotionSlots(stale_);
    EXPECT_EQ(api::GetActorMotionSlot(handle_, 3), 9);
    api::ClearActorMotionSlots(handle_);
    EXPECT_EQ(api::GetActorMotionSlot(handle_, 3), 0);

    // The engine actor has no skeleton: no index names a node.
    Matrix44 out;
    // A marker to show that a refused node index, 0 included, leaves the matrix unwritten.
    out.row[1].x = 7.0f;
    for (std::int32_t node : {-1, 0, 1, 10000}) {
        EXPECT_EQ(api::GetActorNodeMatrix(handle_, node, &out), 0) << node;
        EXPECT_EQ(out.row[1].x, 7.0f) << node;
    }
    // The actor is live but has no node of that name, which gives -1.
    EXPECT_EQ(api::GetActorNodeIndex(handle_, "head"), -1);
}

}  // namespace
}  // namespace vireo::scene::test
