// The motion controller over fixture motions and a fixture skeleton: the layer table, play
// lists and root order, checked indexes, the frame update's clock and root motion moving
// its model object.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionLayerController.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>

#include <functional>
#include <memory>
#include <string>

#include "../../dw/Animation/AnimationTestSupport.h"

namespace {

using namespace animtest;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Quaternion;
using ::Varn::Kiva::Engine::Math::Vector;

// At speed 1 and time scale 1 this many ticks move a playing layer by one motion frame, so
// kOneFrame * 3 takes a layer from frame 0 to frame 3.
constexpr std::int32_t kOneFrame = 10000;  // ticks

// Builds a straight ramp from two keys, value 0 at frame 0 and perFrame * end at frame end.
// Ramp(0.1f) therefore reaches 3.0 at frame 30 and gains 0.1 a frame. The end frame is stored as
// an integer, so a fractional end would shift the second key and change the slope.
Channel Ramp(float perFrame, float end = 30.0f) {
    Channel c;
    c.code = 4;
    c.keys16 = {{0, 0, 0}, {perFrame * end, std::int32_t(end), 0}};
    return c;
}

// Holds one model object with one controller driving it, both rebuilt for each test. The
// controller gets the model as a raw pointer, so the model has to exist first and go last. Tests
// that need a controller without a skeleton, or a model in another state, build their own pair
// locally.
class MotionControllerTest : public AnimationRuntimeTest {
protected:
    void SetUp() override {
        AnimationRuntimeTest::SetUp();
        model_ = std::make_unique<SO::ModelObject>(nullptr, nullptr);
        mc_ = std::make_unique<SO::MotionController>(model_.get());
        // Without a skeleton LoadMotion returns -1 and makes no layer, so this has to come before
        // any test loads a motion.
        mc_->SetSkeleton(sk_);
    }
    void TearDown() override {
        // The controller goes before the model because it was built on a raw pointer to it.
        mc_.reset();
        model_.reset();
        // The time scale is a global, not a member of the controller. Putting it back here keeps a
        // test that stops early at scale 0 from freezing the clock of the tests after it.
        SO::SetMotionTimeScale(1.0f);
        AnimationRuntimeTest::TearDown();
    }
    // Serialises the fixture motion and creates a resource node from the bytes under the given
    // name, the name FindLayer later looks for. The reference put into motions_ keeps the node
    // alive, so the raw pointer handed back stays usable after this returns.
    A::AnimationResourceNode* Named(const Motion& m, const char* name) {
        const std::vector<std::uint8_t> bytes = motiontest::WriteMotion(m).bytes;
        motions_.emplace_back(
            factory_.CreateFromMemory(&A::kTypeMotion, name, bytes.data(), std::uint32_t(bytes.size()), nullptr));
        return motions_.back().Get();
    }
    // Returns the layer index from LoadMotion, or -1 when nothing was loaded. The motion animates
    // j1 and has no track for the root j0, so playing it adds no root movement of its own.
    std::int32_t LoadNamed(const char* name, float end = 30.0f) {
        return mc_->LoadMotion(Named(M({T("j1", 0x1, {Const(1)})}, end), name));
    }
    // A 30-frame motion whose root moves dz a frame along z.
    std::int32_t LoadMover(float dz) { return mc_->LoadMotion(Named(M({T("j0", 0x4, {Ramp(dz)})}), "mover")); }
    // Runs one whole frame as the root motion tests need it: the root step first, then the task
    // that advances the layers. Both get the same tick count.
    void Frame(std::int32_t ticks = kOneFrame) {
        mc_->UpdateRootMotion(&ticks);
        RunTask(ticks);
    }
    // Runs the update task without the root motion step, for tests that look at layer clocks,
    // joint matrices or the root pose and not at the model's position.
    void RunTask(std::int32_t ticks) { mc_->GetTaskNode().Invoke(&ticks); }
    // Counts the captured log lines of one level. The comparison yields 0 or 1, which is added
    // straight to the count.
    int Reports(int level) const {
        int n = 0;
        for (const auto& l : engineLog_.Lines()) n += l.first == level;
        return n;
    }

    std::unique_ptr<SO::ModelObject> model_;
    std::unique_ptr<SO::MotionController> mc_;
};

TEST_F(MotionControllerTest, LayersAreReusedAndFoundByName) {
    EXPECT_EQ(LoadNamed("walk"), 0);
    EXPECT_EQ(LoadNamed("run"), 1);
    EXPECT_TRUE(mc_->IsMotionLoaded());
    EXPECT_TRUE(model_->GetStateFlags() & SO::ModelObject::kRootMotion);
    // Removing layer 0 leaves a hole instead of moving "run" down, so indexes that callers already
    // hold stay valid. The next load fills the hole: "jump" becomes layer 0 while "run" is still
    // layer 1.
    mc_->RemoveLayer(0);
    EXPECT_EQ(mc_->GetLayerController(0), nullptr);
    EXPECT_EQ(mc_->FindLayer("walk"), -1);
    EXPECT_EQ(LoadNamed("jump"), 0);
    EXPECT_EQ(mc_->FindLayer("jump"), 0);
    // Asked again after the slot was reused, since a name left over from the removed layer would
    // now lead to "jump".
    EXPECT_EQ(mc_->FindLayer("walk"), -1);
    EXPECT_EQ(mc_->FindLayer("run"), 1);
    EXPECT_EQ(mc_->FindLayer(nullptr), -1);
    EXPECT_EQ(mc_->GetLayerController(1)->GetEndFrame(), 30.0f);
}

TEST_F(MotionControllerTest, LoadWithoutDrawableReportsAndStillMarksAnimated) {
    SO::ModelObject bare(nullptr, nullptr);
    // This controller gets no SetSkeleton call, which is what makes the load below fail.
    SO::MotionController mc(&bare);
    // Drops whatever was logged earlier, so the count of one line below belongs to this load
    // alone.
    engineLog_.Clear();
    EXPECT_EQ(mc.LoadMotion(Named(M({T("j1", 0x1, {Const(1)})}), "walk")), -1);
    ASSERT_EQ(engineLog_.Lines().size(), 1u);
    EXPECT_EQ(engineLog_.Lines()[0].first, 2);
    // The whole line is compared, including the number in brackets and the Japanese message, so a
    // change to any part of that text fails here.
    EXPECT_EQ(engineLog_.Lines()[0].second,
              "kiva/fw/Kiva/Engine/Fw/SceneObject/MotionController(171): "
              "[Varn::Kiva::Engine::Fw::SceneObject::MotionController::LoadMotion_]DrawableObjectがありません。");
    // The failed load still marks the controller as loaded and sets the model's root motion flag.
    // Neither can be read as proof that a layer exists; the -1 result tells that.
    EXPECT_TRUE(mc.IsMotionLoaded());
    EXPECT_TRUE(bare.GetStateFlags() & SO::ModelObject::kRootMotion);
    EXPECT_EQ(mc.LoadMotion(nullptr), -1);
}

TEST_F(MotionControllerTest, AResourceRootLoadsTheLastMotionOfItsTree) {
    namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
    const auto tag = ::Varn::Kiva::Engine::Memory::MakeTag("Test");
    SG::ReferencePtr<R::ResourceRoot> root(new (tag) R::ResourceRoot(FixedName::fromText("model")));
    SG::ReferencePtr<R::ResourceRoot> group(new (tag) R::ResourceRoot(FixedName::fromText("group")));
    // The order of the children matters. "walk" hangs directly under the root, "run" sits deeper
    // but comes later, and the search has to go down into the group to find it. One layer comes
    // out of the two motions, and it carries the name "run".
    root->AddChild(SG::ReferencePtr<SG::DagNode>(Named(M({T("j1", 0x1, {Const(1)})}), "walk")));
    root->AddChild(SG::ReferencePtr<SG::DagNode>(group.Get()));
    group->AddChild(SG::ReferencePtr<SG::DagNode>(Named(M({T("j1", 0x1, {Const(2)})}), "run")));
    // A root without motions stands last in the tree, so visiting it must not discard the "run"
    // found before it.
    group->AddChild(SG::ReferencePtr<SG::DagNode>(new (tag) R::ResourceRoot(FixedName::fromText("empty"))));
    EXPECT_EQ(mc_->LoadMotion(root.Get()), 0);
    EXPECT_EQ(mc_->FindLayer("run"), 0);
    EXPECT_EQ(mc_->FindLayer("walk"), -1);
    // A tree without motions loads nothing, yet the model counts as animated.
    SO::ModelObject bare(nullptr, nullptr);
    SO::MotionController other(&bare);
    // The skeleton is set here so that the -1 below comes from the tree having no motion, not from
    // a missing skeleton.
    other.SetSkeleton(sk_);
    SG::ReferencePtr<R::ResourceRoot> empty(new (tag) R::ResourceRoot(FixedName::fromText("none")));
    EXPECT_EQ(other.LoadMotion(empty.Get()), -1);
    EXPECT_TRUE(other.IsMotionLoaded());
    EXPECT_TRUE(bare.GetStateFlags() & SO::ModelObject::kRootMotion);
    // Neither a root nor a motion.
    SG::ReferencePtr<R::DefaultResourceNode> plain(new (tag) R::DefaultResourceNode());
    EXPECT_EQ(other.LoadMotion(plain.Get()), -1);
}

TEST_F(MotionControllerTest, PlayListsAndRootOrder) {
    // Root slots are handed out while the root mode is 0, so the mode is set before the layers are
    // played.
    mc_->SetRootMode(0);
    const std::int32_t a = LoadNamed("a"), b = LoadNamed("b"), c = LoadNamed("c");
    mc_->PlayLayer(a, 5);
    mc_->PlayLayer(b, 9);
    mc_->PlayLayer(c, 7);
    EXPECT_TRUE(mc_->GetLayerController(a)->IsPlaying());
    // The second argument of PlayLayer sorts the root slots in rising order. Values 5, 9 and 7 for
    // a, b and c give the order a, c, b, whatever the order of the calls.
    const std::int32_t want[] = {a, c, b};
    for (int p = 0; p < 3; ++p) {
        // Stops the test on an empty slot before the checks below read the layer's data through
        // it.
        ASSERT_NE(mc_->GetRootOrder(p)->GetLayer(), nullptr);
        EXPECT_TRUE(mc_->GetRootOrder(p)->active);
        EXPECT_EQ(mc_->GetRootOrder(p)->GetSlot(), want[p]) << p;
    }
    EXPECT_EQ(mc_->GetPlayingCount(), 3);
    // The array has room for three but a capacity of 2 is passed. The untouched -1 in the last
    // place shows that the call respects the capacity although three layers are playing.
    std::int32_t out[3] = {-1, -1, -1};
    EXPECT_EQ(mc_->GetPlayingLayers(out, 2), 2u);
    EXPECT_EQ(out[2], -1);
    // Playing a playing layer moves it to the end of its list.
    mc_->PlayLayer(a, 5);
    EXPECT_EQ(mc_->GetPlayingCount(), 3);
    // The play list was a, b, c. Playing a again takes it out and appends it, giving b, c, a, so
    // the count stays 3 and place 2 holds a.
    EXPECT_EQ(mc_->GetPlayingLayer(2), a);
    mc_->StopLayer(b);
    EXPECT_EQ(mc_->GetPlayingCount(), 2);
    EXPECT_FALSE(mc_->GetLayerController(b)->IsPlaying());
    EXPECT_FALSE(mc_->StopAllLayers());
    EXPECT_EQ(mc_->GetPlayingCount(), 0);
    // With nothing playing, the question whether the layers have ended is answered with true.
    EXPECT_TRUE(mc_->AreAllEnded());
    // Goes over the whole slot table and not just the three used places, so a slot left active by
    // the reordering above would show.
    for (int p = 0; p < SO::MotionController::kRootSlots; ++p) EXPECT_FALSE(mc_->GetRootOrder(p)->active);
}

// Playing in mode 0 takes a root slot, and switching to mode 2 gives it back at once, without a
// frame in between. The later change from 2 to 1 starts with the slot already free and checks the
// stored mode.
TEST_F(MotionControllerTest, RootModeChangesFreeSlotsOnlyFromModeZero) {
    const std::int32_t a = LoadNamed("a");
    mc_->SetRootMode(0);
    mc_->PlayLayer(a, 1);
    ASSERT_TRUE(mc_->GetRootOrder(0)->active);
    mc_->SetRootMode(2);
    EXPECT_FALSE(mc_->GetRootOrder(0)->active);
    mc_->SetRootMode(1);
    EXPECT_EQ(mc_->GetRootMode(), 1);
}

TEST_F(MotionControllerTest, BadIndexesChangeNothingAndReportOnce) {
    const std::int32_t a = LoadNamed("a");
    LoadNamed("b");
    // Sets the state that every bad call has to leave alone: one layer playing, standing at frame
    // 4.
    mc_->PlayLayer(a, 1);
    mc_->SetLayerFrame(a, 4);
    struct Case {
        const char* what;
        // Calls without a result return 0 and the two getters return their own answer, so one loop
        // can run them all.
        std::function<std::int32_t()> call;
    };
    // Two layers are loaded, so 0 and 1 are the valid layer indexes and 2 is the first one past
    // them. SetTrackFade gets a good layer with a bad track, which exercises the track check by
    // itself.
    const Case cases[] = {
        {"PlayLayer", [&] { mc_->PlayLayer(7, 1); return 0; }},
        {"SetLayerFrame", [&] { mc_->SetLayerFrame(-1, 3); return 0; }},
        {"SetTrackFade", [&] { mc_->SetTrackFade(a, 99, 1, 0, 10, false); return 0; }},
        {"StartTrackFade", [&] { mc_->StartTrackFade(9, 0, 1, 10, false); return 0; }},
        {"StopLayer", [&] { mc_->StopLayer(-3); return 0; }},
        {"RemoveLayer", [&] { mc_->RemoveLayer(2); return 0; }},
        {"GetLayerController", [&] { return mc_->GetLayerController(5) == nullptr ? -1 : 0; }},
        {"GetPlayingLayer", [&] { return mc_->GetPlayingLayer(5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, because the check below wants exactly one level 2 report from
        // this one call.
        engineLog_.Clear();
        const std::int32_t r = c.call();
        EXPECT_TRUE(r == 0 || r == -1);
        EXPECT_EQ(Reports(2), 1);
        EXPECT_EQ(mc_->GetPlayingCount(), 1);
        EXPECT_EQ(mc_->GetLayerController(a)->GetFrame(), 4.0f);
    }
}

TEST_F(MotionControllerTest, FrameUpdateAdvancesPlayingLayers) {
    const std::int32_t a = LoadNamed("a"), b = LoadNamed("b");
    mc_->PlayLayer(a, 1);
    RunTask(kOneFrame);  // the start frame shows first
    EXPECT_EQ(mc_->GetLayerController(a)->GetFrame(), 0.0f);
    RunTask(kOneFrame * 3);
    EXPECT_FLOAT_EQ(mc_->GetLayerController(a)->GetFrame(), 3.0f);
    EXPECT_EQ(mc_->GetLayerController(b)->GetFrame(), 0.0f);  // loaded, not playing
    // A task run with zero ticks must not move the clock.
    RunTask(0);
    EXPECT_FLOAT_EQ(mc_->GetLayerController(a)->GetFrame(), 3.0f);
    // Speed multiplies the step, so one frame of ticks now moves the layer from 3 to 5.
    mc_->SetSpeed(2.0f);
    RunTask(kOneFrame);
    EXPECT_FLOAT_EQ(mc_->GetLayerController(a)->GetFrame(), 5.0f);
    // Three switches stop the clock in turn: the layer's enable, the global time scale and the
    // controller's enable. Each is put back before the next is tried, so a frame that stays at 5
    // is due to that switch alone.
    mc_->GetLayerController(a)->SetEnabled(false);
    RunTask(kOneFrame);
    EXPECT_FLOAT_EQ(mc_->GetLayerController(a)->GetFrame(), 5.0f);
    mc_->GetLayerController(a)->SetEnabled(true);
    SO::SetMotionTimeScale(0.0f);
    RunTask(kOneFrame);
    EXPECT_FLOAT_EQ(mc_->GetLayerController(a)->GetFrame(), 5.0f);
    SO::SetMotionTimeScale(1.0f);
    mc_->SetEnabled(false);
    RunTask(kOneFrame);
    EXPECT_FLOAT_EQ(mc_->GetLayerController(a)->GetFrame(), 5.0f);
    mc_->SetEnabled(true);
    RunTask(kOneFrame);
    // Speed 2 still holds, so the layer goes from 5 to 7. The ticks that passed while it was
    // stopped are not made up for.
    EXPECT_FLOAT_EQ(mc_->GetLayerController(a)->GetFrame(), 7.0f);
}

// The root moves 0.1 a frame and the model's scale of 2 doubles that, so the model moves 0.2 a
// frame along z. The mover is played for ten frames in total, well short of its 30, so no loop
// wrap enters the measured steps.
TEST_F(MotionControllerTest, RootMotionMovesTheModel) {
    model_->SetUniformScale(2.0f);
    mc_->SetRootMode(0);
    const std::int32_t m = LoadMover(0.1f);
    mc_->PlayLayer(m, 1);
    float z = model_->GetPosition().z;
    for (int i = 0; i < 3; ++i) Frame();  // the start frame and the first measured step
    z = model_->GetPosition().z;
    for (int i = 0; i < 5; ++i) {
        Frame();
        EXPECT_NEAR(model_->GetPosition().z - z, 0.2f, 1e-4f) << i;
        EXPECT_NEAR(model_->GetPosition().x, 0.0f, 1e-5f);
        z = model_->GetPosition().z;
    }
    // Without advance the model stays.
    mc_->SetRootMotionAdvance(false);
    Frame();
    EXPECT_NEAR(model_->GetPosition().z, z, 1e-5f);
    mc_->SetRootMotionAdvance(true);
    Frame();
    z = model_->GetPosition().z;
    // Stopped: one more step by the captured remainder, then none.
    mc_->StopLayer(m);
    // Stopping a layer keeps its unspent root step as a pending offset, which the next frame still
    // applies to the model.
    EXPECT_GT(mc_->GetPendingRootOffset().z, 0.0f);
    LoadNamed("idle");
    // The stopped mover still occupies layer 0, so "idle" was loaded as layer 1. It has no root
    // track, so the movement in the next frame can come from the pending offset alone.
    mc_->PlayLayer(1, 1);
    Frame();
    EXPECT_GT(model_->GetPosition().z, z);
    z = model_->GetPosition().z;
    Frame();
    Frame();
    EXPECT_NEAR(model_->GetPosition().z, z, 1e-5f);
}

TEST_F(MotionControllerTest, RootModesPinTheRootJoint) {
    const std::int32_t m = LoadMover(0.1f);
    mc_->PlayLayer(m, 1);
    struct Case {
        std::int32_t mode;
        bool pinned;
    };
    // Mode 2 pins, mode 1 lets the root animate in place, mode 0 pins once root motion ran.
    for (const Case& c : {Case{2, true}, Case{1, false}, Case{2, true}, Case{0, true}}) {
        SCOPED_TRACE(c.mode);
        mc_->SetRootMode(c.mode);
        // The slot is granted by PlayLayer and not by the mode change, so the layer is played
        // again after the switch to mode 0.
        if (c.mode == 0) mc_->PlayLayer(m, 1);  // mode 0 needs a root slot
        Frame();
        Frame();
        EXPECT_EQ(mc_->IsRootPinned(), c.pinned);
    }
    // No step without time: mode 1 leaves the pin as it was.
    mc_->SetRootMode(1);
    RunTask(0);
    std::int32_t none = 0;
    mc_->UpdateRootMotion(&none);
    EXPECT_TRUE(mc_->IsRootPinned());
}

TEST_F(MotionControllerTest, KeepDrivenJointsLeavesDrivenMatricesAlone) {
    const std::int32_t a = LoadNamed("a");
    mc_->PlayLayer(a, 1);
    RunTask(kOneFrame);
    Pose(1).flags |= SG::kPoseDriven;
    // An arbitrary value written into the translation row of the matrices. Finding it unchanged
    // after a frame means that the joint was not recomputed.
    const float marker = 123.0f;
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        mc_->SetKeepDrivenJoints(keep);
        // Written again on each pass, because the frame before it overwrites joint 2 in both
        // cases.
        sk_->GetMatrixRecord(1)->model[3].x = marker;
        sk_->GetMatrixRecord(2)->model[3].x = marker;
        RunTask(kOneFrame);
        // Exact comparison is fine here, as a kept marker is the stored value itself and not the
        // result of a calculation.
        EXPECT_EQ(sk_->GetMatrixRecord(1)->model[3].x == marker, keep);
        EXPECT_NE(sk_->GetMatrixRecord(2)->model[3].x, marker);  // not driven: recomputed
    }
    Pose(1).flags &= ~SG::kPoseDriven;
}

TEST_F(MotionControllerTest, TheStoredRootTransformReachesTheRootJoint) {
    const Quaternion turn = Quaternion::fromEuler(0.0f, 0.5f, 0.0f);
    // Storing the transform does not apply it. The root joint takes it once the kRootOverride flag
    // is raised, which the frame in between shows.
    sk_->SetRootOverride(Vector(1, 2, 3, 1), turn, Vector(2, 2, 2, 1));
    RunTask(kOneFrame);  // not asked for: the root keeps its pose
    EXPECT_NE(Pose(0).translation.x, 1.0f);
    // The flag is merged into the existing ones. The cast is there because the bitwise operation
    // widens the value to int.
    sk_->SetFlags(std::uint8_t(sk_->GetFlags() | SG::Skeleton::kRootOverride));
    RunTask(0);  // the finishing step runs without motion and without time
    EXPECT_EQ(Pose(0).translation.z, 3.0f);
    EXPECT_EQ(Pose(0).scale.x, 2.0f);
    // The pose must be marked as holding a quaternion, otherwise the w checked next would be read
    // under another rotation format.
    EXPECT_TRUE(Pose(0).flags & SG::kPoseQuaternion);
    EXPECT_FLOAT_EQ(Pose(0).rotation.w, turn.w);
    sk_->SetFlags(std::uint8_t(sk_->GetFlags() & ~SG::Skeleton::kRootOverride));
}

TEST_F(MotionControllerTest, CorrectionsApplyOnlyInMatrixMode) {
    for (bool matrixMode : {true, false}) {
        SCOPED_TRACE(matrixMode);
        SO::ModelObject model(nullptr, nullptr);
        SO::MotionController mc(&model);
        mc.SetSkeleton(sk_);
        if (matrixMode) {
            Matrix44 start;
            Matrix44::makeTranslation(start, Vector(3, 0, 0, 1));
            // Giving the model a matrix is what puts it into matrix mode. The other pass skips
            // this, and its corrections then run down without moving the model.
            model.SetMatrix(start);
        }
        mc.SetRootMode(0);
        // The root has a track, so root motion runs, but its ramp is flat. Any movement seen below
        // therefore comes from the corrections.
        const std::int32_t still = mc.LoadMotion(Named(M({T("j0", 0x4, {Ramp(0.0f)})}), "still"));
        mc.PlayLayer(still, 1);
        std::int32_t ticks = kOneFrame;
        auto frame = [&] {
            mc.UpdateRootMotion(&ticks);
            mc.GetTaskNode().Invoke(&ticks);
        };
        for (int i = 0; i < 3; ++i) frame();
        // The way from x 0 to x 1 is spread over 10 frames, 0.1 a frame. Of the 12 frames run
        // below, the last two must add nothing, which leaves the model at 3 + 1 = 4.
        mc.SetPositionCorrection(Vector(0, 0, 0, 1), Vector(1, 0, 0, 1), 10.0f);
        for (int i = 0; i < 12; ++i) {
            const float x = model.GetMatrix()[3].x;
            frame();
            const float want = matrixMode && i < 10 ? 0.1f : 0.0f;
            EXPECT_NEAR(model.GetMatrix()[3].x - x, want, 1e-4f) << i;
        }
        // The remaining frame count reaches zero in both modes, even when the correction had no
        // effect on the model.
        EXPECT_EQ(mc.GetPositionCorrectionFrames(), 0.0f);
        EXPECT_NEAR(model.GetMatrix()[3].x, matrixMode ? 4.0f : 0.0f, 1e-3f);

        // A quarter turn about y over 4 frames: the model's forward axis ends along +x.
        mc.SetRotationCorrection(Quaternion(), Quaternion::fromEuler(0.0f, 1.5707964f, 0.0f), 4.0f);
        // Six frames for a correction of four, so the result also shows that the turn stops at its
        // target and does not run on.
        for (int i = 0; i < 6; ++i) frame();
        EXPECT_EQ(mc.GetRotationCorrectionFrames(), 0.0f);
        const Matrix44& m = model.GetMatrix();
        // Row 2 of the matrix is the forward axis. The quarter turn takes it from (0, 0, 1) to (1,
        // 0, 0), while without matrix mode it stays along z.
        EXPECT_NEAR(m[2].x, matrixMode ? 1.0f : 0.0f, 1e-3f);
        EXPECT_NEAR(m[2].z, matrixMode ? 0.0f : 1.0f, 1e-3f);
    }
}

TEST_F(MotionControllerTest, UpdateLevelMovesTheTaskRow) {
    EXPECT_EQ(mc_->GetTaskNode().row, 170);
    mc_->SetUpdateLevel(50);
    // The level is added to the row the task starts with: 170 + 50 = 220.
    EXPECT_EQ(mc_->GetTaskNode().row, 220);
    EXPECT_EQ(std::string(mc_->GetTaskNode().name), "UPDATE_MODEL_MOTION");
}

}  // namespace
