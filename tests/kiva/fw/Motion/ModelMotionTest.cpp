// The model object's motion controller as the actor sees it: made by the actor's parts,
// run by the model's root-move task, replaced by DeleteModel in the model's rows, and the
// actor's HasMotion.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionLayerController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <gtest/gtest.h>

#include <memory>

#include "../../dw/Animation/AnimationTestSupport.h"

namespace {

using namespace animtest;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

constexpr std::int32_t kOneFrame = 10000;  // ticks

class ModelMotionTest : public AnimationRuntimeTest {
protected:
    void SetUp() override {
        AnimationRuntimeTest::SetUp();
        actor_ = std::make_unique<SO::Actor>("hero", 1, nullptr);
        actor_->SetUpParts();
        model_ = actor_->GetModelObject();
    }
    void TearDown() override {
        actor_.reset();
        SO::SetMotionTimeScale(1.0f);
        AnimationRuntimeTest::TearDown();
    }
    SO::MotionController* Motion() { return model_->GetMotionController(); }
    // A 30-frame motion whose root moves dz a frame along z.
    std::int32_t LoadMover(float dz) {
        Channel c;
        c.code = 4;
        c.keys16 = {{0, 0, 0}, {dz * 30.0f, 30, 0}};
        return Motion()->LoadMotion(Load(M({T("j0", 0x4, {c})})));
    }
    // The model's root-move row, then the controller's motion row.
    void Frame() {
        std::int32_t ticks = kOneFrame;
        model_->GetTaskNode(SO::ModelObject::kRootMoveTask).Invoke(&ticks);
        Motion()->GetTaskNode().Invoke(&ticks);
    }

    std::unique_ptr<SO::Actor> actor_;
    SO::ModelObject* model_ = nullptr;
};

TEST_F(ModelMotionTest, TheActorsPartsGiveTheModelOneMotionController) {
    SO::MotionController* motion = Motion();
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(actor_->GetMotionController(), motion);
    EXPECT_EQ(model_->CreateMotionController(), motion);
    EXPECT_EQ(motion->GetTaskNode().row, 170);
    EXPECT_FALSE(actor_->HasMotion());
    EXPECT_FALSE(model_->UsesRootMotion());  // root mode 1 at first
    motion->SetRootMode(0);
    EXPECT_TRUE(model_->UsesRootMotion());
    model_->SetExternalControl(true);
    EXPECT_TRUE(motion->GetFlags() & SO::MotionController::kPoseOnStartOnly);
    model_->SetExternalControl(false);
    EXPECT_FALSE(motion->GetFlags() & SO::MotionController::kPoseOnStartOnly);
}

// The physics row steps the instance only while a motion plays (or the model is forced), and
// first gives it the frame's length in frames of 1/60 s as its time factor.
TEST_F(ModelMotionTest, ThePhysicsRowGivesTheInstanceTheFramesLengthInSixtieths) {
    Motion()->SetSkeleton(sk_);
    const std::int32_t layer = Motion()->LoadMotion(Load(M({T("j1", 0x1, {Const(1)})})));
    auto* instance = model_->CreatePhysicsController(nullptr)->GetPhysicsInstance();
    const struct {
        bool playing, external;
        std::int32_t ticks;
        float rate;  // 7: not stepped
    } cases[] = {
        {false, false, 10000, 7.0f}, {true, false, 10000, 2.0f}, {true, false, 5000, 1.0f},
        {true, false, 0, 7.0f},      {true, true, 10000, 7.0f},  {true, false, 2500, 0.5f},
    };
    for (const auto& c : cases) {
        if (c.playing) Motion()->PlayLayer(layer, 1);
        else Motion()->StopLayer(layer);
        model_->SetExternalControl(c.external);
        instance->SetRateA(7.0f);
        std::int32_t ticks = c.ticks;
        model_->GetTaskNode(SO::ModelObject::kPhysicsSecondTask).Invoke(&ticks);
        model_->GetTaskNode(SO::ModelObject::kPhysicsWaitTask).Invoke(&ticks);
        EXPECT_FLOAT_EQ(c.rate, instance->GetRateA()) << c.playing << c.external << " " << c.ticks;
    }
    model_->SetExternalControl(false);
}

TEST_F(ModelMotionTest, HasMotionWhileALayerPlays) {
    Motion()->SetSkeleton(sk_);
    const std::int32_t layer = Motion()->LoadMotion(Load(M({T("j1", 0x1, {Const(1)})})));
    ASSERT_EQ(layer, 0);
    EXPECT_FALSE(actor_->HasMotion());
    Motion()->PlayLayer(layer, 1);
    EXPECT_TRUE(actor_->HasMotion());
    Motion()->StopLayer(layer);
    EXPECT_FALSE(actor_->HasMotion());
}

TEST_F(ModelMotionTest, TheRootMoveRowMovesTheModelOnlyWithASkeleton) {
    model_->SetUniformScale(2.0f);
    Motion()->SetRootMode(0);
    // No skeleton handed over (no drawable): nothing loads and nothing moves.
    EXPECT_EQ(LoadMover(0.1f), -1);
    Frame();
    EXPECT_EQ(model_->GetPosition().z, 0.0f);

    Motion()->SetSkeleton(sk_);
    const std::int32_t m = LoadMover(0.1f);
    ASSERT_GE(m, 0);
    Motion()->PlayLayer(m, 1);
    for (int i = 0; i < 3; ++i) Frame();  // the start frame and the first measured step
    float z = model_->GetPosition().z;
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_NEAR(model_->GetPosition().z - z, 0.2f, 1e-4f) << i;
        z = model_->GetPosition().z;
    }
    // A disabled controller is not run by the row.
    Motion()->SetEnabled(false);
    Frame();
    EXPECT_NEAR(model_->GetPosition().z, z, 1e-6f);
}

TEST_F(ModelMotionTest, DeleteModelGivesAFreshControllerInTheModelsRows) {
    Motion()->SetSkeleton(sk_);
    Motion()->PlayLayer(Motion()->LoadMotion(Load(M({T("j1", 0x1, {Const(1)})}))), 1);
    actor_->SetUpdateLevel(50);
    EXPECT_EQ(Motion()->GetTaskNode().row, 220);
    actor_->DeleteModel();
    SO::MotionController* fresh = Motion();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetPlayingCount(), 0);
    EXPECT_EQ(fresh->GetLayerController(0), nullptr);
    EXPECT_EQ(fresh->GetSkeleton(), nullptr);
    // Made after the level changed, it still runs in the model's rows.
    EXPECT_EQ(fresh->GetTaskNode().row, 220);
    EXPECT_FALSE(actor_->HasMotion());
}

TEST_F(ModelMotionTest, AMotionThatHidesTheModelHidesItWhileItPlays) {
    Motion()->SetSkeleton(sk_);
    const std::int32_t hiding = Motion()->LoadMotion(Load(M({T("j1", 0x1, {Const(1)})}, 30.0f, 0x20)));
    const std::int32_t plain = Motion()->LoadMotion(Load(M({T("j1", 0x1, {Const(1)})})));
    model_->SetVisible(true);
    Motion()->PlayLayer(hiding, 1);
    EXPECT_EQ(actor_->GetHideReasons(), 1u << SO::MotionController::kMotionHideReason);
    EXPECT_FALSE(model_->IsVisible());
    // Another reason keeps it hidden after the motion lets go.
    actor_->SetVisibleByReason(false, 5);
    Motion()->PlayLayer(plain, 1);
    EXPECT_FALSE(model_->IsVisible());
    actor_->SetVisibleByReason(true, 5);
    EXPECT_EQ(actor_->GetHideReasons(), 0u);
    EXPECT_TRUE(model_->IsVisible());
}

// The draw switch by mask shares the hide reasons: the model shows again only once every
// switched-off bit is back on.
TEST_F(ModelMotionTest, TheDrawSwitchByMaskHidesTheModelUntilEveryBitIsBack) {
    model_->SetVisible(true);
    actor_->SetDrawEnable(false, 16 | 32);
    EXPECT_EQ(actor_->GetHideReasons(), 48u);
    EXPECT_FALSE(model_->IsVisible());
    actor_->SetDrawEnable(true, 16);
    EXPECT_FALSE(model_->IsVisible());
    actor_->SetDrawEnable(true, 32);
    EXPECT_EQ(actor_->GetHideReasons(), 0u);
    EXPECT_TRUE(model_->IsVisible());
}

// An actor whose transform something else owns.
class LockedActor final : public SO::Actor {
public:
    using SO::Actor::Actor;
    bool IsTransformLocked() override { return locked; }
    bool locked = true;
};

TEST_F(ModelMotionTest, InMatrixModeRootMotionFollowsTheParentFrameUnlessLocked) {
    SO::Actor parent("parent", 1, nullptr);
    parent.SetUpParts();
    parent.SetPosition(Vector(5, 0, 0, 1));
    parent.SetRotation(Vector(0, 1.5707964f, 0, 0));  // +z turns toward +x
    actor_->CreateConstraintInfo();
    ASSERT_TRUE(actor_->AttachToActor(&parent, -1, Vector(0, 0, 0, 1), Vector(0, 0, 0, 0)));
    Matrix44 start;
    Matrix44::makeTranslation(start, Vector(0, 7, 0, 1));
    model_->SetMatrix(start);
    Motion()->SetSkeleton(sk_);
    Motion()->SetRootMode(0);
    Motion()->PlayLayer(LoadMover(0.1f), 1);
    for (int i = 0; i < 3; ++i) Frame();
    // Each step lands at the parent's position plus one step of motion turned by the parent.
    const Matrix44& m = model_->GetMatrix();
    EXPECT_NEAR(m[3].x, 5.1f, 1e-4f);
    EXPECT_NEAR(m[3].y, 0.0f, 1e-4f);
    EXPECT_NEAR(m[3].z, 0.0f, 1e-4f);
    // The node's matrix is rebuilt from the new rotation: the model faces the parent's way.
    EXPECT_NEAR(m[2].x, 1.0f, 1e-4f);
    EXPECT_NEAR(m[0].z, -1.0f, 1e-4f);
    Vector position;
    actor_->GetPosition(position);
    EXPECT_NEAR(position.x, 5.1f, 1e-4f);

    LockedActor locked("locked", 1, nullptr);
    locked.SetUpParts();
    SO::ModelObject* lockedModel = locked.GetModelObject();
    lockedModel->SetMatrix(start);
    SO::MotionController* motion = lockedModel->GetMotionController();
    motion->SetSkeleton(sk_);
    motion->SetRootMode(0);
    Channel c;
    c.code = 4;
    c.keys16 = {{0, 0, 0}, {3.0f, 30, 0}};
    motion->PlayLayer(motion->LoadMotion(Load(M({T("j0", 0x4, {c})}))), 1);
    std::int32_t ticks = kOneFrame;
    for (int i = 0; i < 4; ++i) {
        lockedModel->GetTaskNode(SO::ModelObject::kRootMoveTask).Invoke(&ticks);
        motion->GetTaskNode().Invoke(&ticks);
    }
    EXPECT_EQ(lockedModel->GetMatrix()[3].y, 7.0f);
    EXPECT_EQ(lockedModel->GetMatrix()[3].z, 0.0f);
    locked.locked = false;
    lockedModel->GetTaskNode(SO::ModelObject::kRootMoveTask).Invoke(&ticks);
    EXPECT_GT(lockedModel->GetMatrix()[3].z, 0.0f);
}

}  // namespace
