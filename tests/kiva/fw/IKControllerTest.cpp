// The IK controller over the arm: which layer drives, transitions between layers, the time
// scale, presets, fat scales, element and point offsets, pause, reset, its debug caption,
// and the data it refuses.
#include "IKTestSupport.h"

#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>

#include <cmath>

namespace {

using namespace iktest;

// The step most tests here pass to Frame. It fixes one second at 300000 ticks, so a 0.5 s fade is
// used up after five such frames.
constexpr std::int32_t kTenth = 30000;  // ticks in 0.1 s

// Both layers pull the hand with the same chain from spine to hand, so a test can compare the
// skeleton with either layer's pose. A constraint line gives kind, flags and joint; flags 0 leaves
// it inactive until a test enables it or fades it in. "preset default 0 1" takes one item starting
// at item 0, which is the forearm scale. The fat line gives upper_arm the scale reached at full
// strength, and the point lies 0.25 along x from the hand.
const char* const kLayers = R"(version 3
joints hand head
elements hand_tip
layer
solver 1 spine spine upper_arm forearm hand
constraint 0 0 hand
constraint 1 0 head
layer
solver 1 spine spine upper_arm forearm hand
constraint 0 0 hand
item forearm 0.5 0.5 0.5
preset default 0 1
fat upper_arm 3 1 1
point tip hand 0.25 0 0
)";

// Gives its tests a controller built from kLayers. A test moves time on with Frame, then compares
// the layer poses with the joints written to the skeleton.
class IKControllerTest : public IKFixture {
protected:
    void SetUp() override {
        IKFixture::SetUp();
        Build(kLayers);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test indexes a layer
        // that was not built.
        ASSERT_EQ(2, controller_->GetLayerCount());
    }
    // The first constraint of the layer's first solver, which is the one that pulls the hand in
    // both layers of kLayers.
    IK::IKConstraint& Reach(std::int32_t layer) { return Constraint(layer, 0, 0); }
    std::string Caption() {
        char text[128];
        // sizeof gives the full 128 bytes because text is an array here; with a pointer it would
        // give the pointer's size.
        controller_->FormatCaption(text, sizeof text);
        return text;
    }
};

TEST_F(IKControllerTest, WithNothingActiveTheLastLayerDrives) {
    EXPECT_EQ(1, controller_->GetCurrentLayer());
    for (int i = 0; i < 3; ++i) Frame(kTenth);
    EXPECT_EQ(1, controller_->GetCurrentLayer());
    // -1 means that no transition is running, and the caption then names a single layer.
    EXPECT_EQ(-1, controller_->GetTargetLayer());
    EXPECT_EQ("Layer 1", Caption());
}

TEST_F(IKControllerTest, AnActiveConstraintInLayerZeroBlendsItIn) {
    const Vector hand = Pose(0).GetJointWorldPosition(kHand);
    const Vector goal(hand.x, hand.y + 0.5f, hand.z, 1);
    // The fade makes the constraint active at once, with a blend time of 0.5 s that the next
    // frames use up.
    Reach(0).FadeIn(0.5f);
    Reach(0).SetTargetPosition(goal);
    // The transition lasts what is left of layer 0's blends after this frame's update.
    Frame(kTenth);
    EXPECT_EQ(1, controller_->GetCurrentLayer());
    EXPECT_EQ(0, controller_->GetTargetLayer());
    // Update takes 0.1 s off the 0.5 s fade first, which leaves 0.4 s for the transition. The same
    // frame then counts toward it, so the weight is 0.1 / 0.4 = 0.25 after one frame.
    EXPECT_NEAR(0.4f, controller_->GetTransitionDuration(), 1e-5f);
    EXPECT_NEAR(0.25f, controller_->GetTransitionWeight(), 1e-5f);
    EXPECT_EQ("Layer 1 --> 0", Caption());
    // Both layers are solved and the target is blended over the current one.
    const Vector written = SkeletonWorld(kHand);
    const Vector layerZero = Pose(0).GetJointWorldPosition(kHand);
    EXPECT_GT(Distance(layerZero, hand), 0.05f);
    EXPECT_GT(Distance(written, hand), 0.0f);
    // At weight 0.25 the written hand has left its start but has to stay behind layer 0's own
    // solution; equal distances would mean the blend was skipped.
    EXPECT_LT(Distance(written, hand), Distance(layerZero, hand));

    // A candidate equal to the current layer does not cancel the transition.
    Reach(0).SetEnabled(false);
    // With layer 0 inactive the choice falls back to the last layer, which is still the current
    // one. The running transition goes on by 0.25 a frame: 0.5 here, 0.75 next, and the fourth
    // frame completes it.
    Frame(kTenth);
    EXPECT_EQ(0, controller_->GetTargetLayer());
    EXPECT_NEAR(0.5f, controller_->GetTransitionWeight(), 1e-5f);
    Reach(0).SetEnabled(true);
    Frame(kTenth);
    EXPECT_NEAR(0.75f, controller_->GetTransitionWeight(), 1e-5f);
    Frame(kTenth);
    EXPECT_EQ(0, controller_->GetCurrentLayer());
    EXPECT_EQ(-1, controller_->GetTargetLayer());
    EXPECT_EQ(1.0f, controller_->GetTransitionWeight());
    // Only layer 0 is written now (the solve may stop early when a step grows).
    EXPECT_LT(Distance(SkeletonWorld(kHand), goal), 0.05f);
    skeltest::ExpectNear(SkeletonWorld(kHand), Pose(0).GetJointWorldPosition(kHand));
}

TEST_F(IKControllerTest, ATransitionOfNoDurationSwitchesInTheSameFrame) {
    // SetEnabled starts no blend, so there is no remaining time to stretch the transition over,
    // and the switch is complete when Frame returns.
    Reach(0).SetEnabled(true);
    Frame(kTenth);
    EXPECT_EQ(0, controller_->GetCurrentLayer());
    EXPECT_EQ(-1, controller_->GetTargetLayer());
}

TEST_F(IKControllerTest, TheTimeScaleTruncatesTheStep) {
    controller_->SetTimeScale(0.5f);
    // 10001 * 0.5 is 5000.5, and the half tick is dropped. An odd step is used because an even one
    // would give the same result with or without truncation.
    EXPECT_EQ(5000, controller_->ScaledTicks(10001));
    Reach(1).SetEnabled(true);
    Reach(1).FadeOut(1.0f);
    Frame(10001);
    // The fade loses the scaled 5000 ticks, not the 10001 passed in. One tick is about 3.3e-6 s,
    // so the tolerance of 1e-6 also catches a step of 5001.
    EXPECT_NEAR(1.0f - 5000.0f / kTicksPerSecond, Reach(1).GetRemainingBlendTime(), 1e-6f);
}

TEST_F(IKControllerTest, PresetsAndFatScales) {
    // Preset 0 was applied at construction without a blend.
    Frame(kTenth);
    skeltest::ExpectNear(Pose(0).GetJoint(kForearm)->preset.current, Vector(0.5f, 0.5f, 0.5f, 0));
    skeltest::ExpectNear(Pose(1).GetJoint(kForearm)->preset.current, Vector(0.5f, 0.5f, 0.5f, 0));
    // The preset has no item for upper_arm, so its scale stays at one.
    skeltest::ExpectNear(Pose(0).GetJoint(kUpperArm)->preset.current, Vector(1, 1, 1, 1));
    // An unknown name has to be accepted without harm; the call after it shows that presets still
    // work. That one carries a blend of 1 s, which then appears as the duration in layer 1 as
    // well.
    controller_->ApplyPresetByName(FixedName::fromText("nothing"), 0.0f);
    controller_->ApplyPresetByName(FixedName::fromText("default"), 1.0f);
    EXPECT_EQ(1.0f, Pose(1).GetJoint(kForearm)->preset.duration);
    controller_->ApplyFatScale(0.5f);
    // The scale runs from one to the value in the data: 1 + 0.5 * (3 - 1) = 2 on x, while y and z
    // stay 1. Strength 0 brings x back to 1.
    skeltest::ExpectNear(sk_->GetPose(kUpperArm)->scaleMultiplier, Vector(2, 1, 1, 1));
    controller_->ApplyFatScale(0.0f);
    skeltest::ExpectNear(sk_->GetPose(kUpperArm)->scaleMultiplier, Vector(1, 1, 1, 1));
}

TEST_F(IKControllerTest, ElementAndPointOffsetsAreWhatIKMoved) {
    const std::int32_t id = character_->FindElement("hand_tip");
    ASSERT_GE(id, 0);
    const FixedName tip = FixedName::fromText("tip");
    Frame(kTenth);
    // Before a constraint is active the solved hand equals the animated one, so the offset is
    // zero.
    skeltest::ExpectNear(controller_->GetPointOffset(tip), Vector(0, 0, 0, 0));
    const Vector hand = Pose(0).GetJointWorldPosition(kHand);
    Reach(0).SetEnabled(true);
    Reach(0).SetTargetPosition(Vector(hand.x, hand.y + 0.5f, hand.z, 1));
    Frame(kTenth);
    // The element offset is read from the skeleton after the solve, so the matrices are brought up
    // to date first.
    sk_->UpdateAllMatrices();
    const Vector point = controller_->GetPointOffset(tip);
    // The goal lies 0.5 above the hand, and the point goes along with the hand.
    EXPECT_NEAR(0.5f, point.y, 0.05f);
    const Vector element = controller_->GetElementOffset(id);
    // Bits above the low 24 of the id do not change the lookup. An id or a point name that the
    // data does not list gives a zero offset.
    skeltest::ExpectNear(element, controller_->GetElementOffset(id | 0x1000000));
    EXPECT_GT(element.y, 0.3f);
    skeltest::ExpectNear(controller_->GetElementOffset(id + 7), Vector(0, 0, 0, 0));
    skeltest::ExpectNear(controller_->GetPointOffset(FixedName::fromText("elsewhere")), Vector(0, 0, 0, 0));
    // Paused: zero offsets and no update.
    controller_->SetPaused(true);
    skeltest::ExpectNear(controller_->GetPointOffset(tip), Vector(0, 0, 0, 0));
    skeltest::ExpectNear(controller_->GetElementOffset(id), Vector(0, 0, 0, 0));
    // A new goal at the old hand position would pull the hand down if the paused or disabled
    // controller still solved, so the unchanged position proves that it did not.
    Reach(0).SetTargetPosition(hand);
    const Vector before = SkeletonWorld(kHand);
    Frame(kTenth);
    skeltest::ExpectNear(SkeletonWorld(kHand), before);
    controller_->SetPaused(false);
    controller_->SetEnabled(false);
    Frame(kTenth);
    skeltest::ExpectNear(SkeletonWorld(kHand), before);
}

TEST_F(IKControllerTest, ResetAndResyncTakeTheJointsPose) {
    // A target far from the arm, which cannot be mistaken for the hand's own position when the
    // reset is checked.
    Reach(0).SetTargetPosition(Vector(9, 9, 9, 1));
    Reach(1).SetTargetPosition(Vector(9, 9, 9, 1));
    controller_->SetWeight(0.7f);
    controller_->RequestReset();
    EXPECT_TRUE(controller_->GetFlags() & C::IKController::kResetRequested);
    Frame(kTenth);
    // The request is a flag that the next update carries out and clears, so one request causes one
    // reset.
    EXPECT_FALSE(controller_->GetFlags() & C::IKController::kResetRequested);
    for (std::int32_t layer : {0, 1})
        skeltest::ExpectNear(Reach(layer).GetTargetPosition(), Pose(layer).GetJointWorldPosition(kHand));
    Reach(0).SetTargetPosition(Vector(9, 9, 9, 1));
    controller_->Resync();
    // Resync drops the weight to 0 at once, without waiting for a frame; the targets are compared
    // after the next one.
    EXPECT_EQ(0.0f, controller_->GetWeight());
    Frame(kTenth);
    skeltest::ExpectNear(Reach(0).GetTargetPosition(), Pose(0).GetJointWorldPosition(kHand));
}

// Builds nothing in SetUp, since its test supplies blocks and nodes that give no layers.
class IKControllerDataTest : public IKFixture {};

TEST_F(IKControllerDataTest, NodesWithoutUsableDataBuildAnEmptyController) {
    // Not an IK node, or no skeleton: empty and silent.
    SG::ReferencePtr<R::ResourceNode> other(new (sgtest::kTestTag) R::ResourceNode());
    C::IKController notIK(nullptr, other.Get(), character_);
    EXPECT_EQ(0, notIK.GetLayerCount());
    C::IKController noNode(nullptr, nullptr, character_);
    EXPECT_EQ(0, noNode.GetLayerCount());
    EXPECT_EQ(0, Reports(""));
    // A node without data, or refused data: empty with one report.
    SG::ReferencePtr<C::IKResourceNode> empty(C::IKResourceNode::CreateCopy("empty", R::MakeTypeCode("fbib"), nullptr, 0));
    C::IKController noData(nullptr, empty.Get(), character_);
    EXPECT_EQ(0, noData.GetLayerCount());
    EXPECT_EQ(1, Reports("\"empty\" refused: no data"));
    Build("version 3\njoints hand\nlayer\n");
    // The version is the word at byte 4. Changing block_ does not reach the node that Build made,
    // because that node holds its own copy, so both node and controller are made again.
    block_.PutS32(4, 1);
    ikNode_ = SG::ReferencePtr<C::IKResourceNode>(C::IKResourceNode::CreateCopy(
        "old", R::MakeTypeCode("fbib"), block_.bytes.data(), std::uint32_t(block_.bytes.size())));
    controller_.reset(new C::IKController(nullptr, ikNode_.Get(), character_));
    EXPECT_EQ(0, controller_->GetLayerCount());
    EXPECT_EQ(1, Reports("\"old\" refused"));
    // No layers: neither element nor point table.
    Build("version 3\njoints hand\nelements hand_tip\npoint tip hand 1 0 0\n");
    EXPECT_EQ(0, controller_->GetLayerCount());
    EXPECT_EQ(0, controller_->GetElementCount());
    EXPECT_EQ(0, controller_->GetNamedPointCount());
    EXPECT_EQ(1, Reports("has no layers"));
    // An empty controller still has to answer calls: constraint lookups give an object that is not
    // valid, layers give null and offsets are zero.
    for (C::IKController* c : {&notIK, &noData, controller_.get()}) {
        std::int32_t ticks = kTenth;
        c->Update(&ticks);
        c->DrawDebug(1);
        EXPECT_FALSE(c->GetConstraintsByKind(0)->IsValid());
        EXPECT_EQ(nullptr, c->GetLayer(0));
        skeltest::ExpectNear(c->GetPointOffset(FixedName::fromText("tip")), Vector(0, 0, 0, 0));
    }
}

// Replaces the arm with a chain of 70 joints, long enough to go past the limit of 64.
class IKManyJointsTest : public IKFixture {
protected:
    skltest::Skeleton MakeSkeleton() override { return skltest::Chain(70); }
};

TEST_F(IKManyJointsTest, MoreThanSixtyFourJointsAreRefused) {
    // j0 to j63 makes exactly 64 joints, the largest count accepted; ending at j64 makes 65 and
    // leaves the controller without layers.
    Build("version 3\njoints j63\nlayer\nsolver 1 j0 j63\n");
    EXPECT_EQ(1, controller_->GetLayerCount());
    EXPECT_EQ(64, Pose().GetJointCount());
    Build("version 3\njoints j64\nlayer\nsolver 1 j0 j64\n");
    EXPECT_EQ(0, controller_->GetLayerCount());
    EXPECT_EQ(1, Reports("more than 64 joints"));
}

}  // namespace

namespace {

using namespace iktest;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;

// Runs the controller through a ModelObject's task and setters in place of the fixture's Frame.
class IKModelObjectTest : public IKFixture {};

TEST_F(IKModelObjectTest, TheIKTaskDrivesTheControllerAndFatScalesReachIt) {
    block_ = WriteIKData(kLayers);
    ikNode_ = SG::ReferencePtr<C::IKResourceNode>(C::IKResourceNode::CreateCopy(
        "arm_ik", R::MakeTypeCode("fbib"), block_.bytes.data(), std::uint32_t(block_.bytes.size())));
    SO::ModelObject model(nullptr, nullptr);
    auto* ik = new C::IKController(&model, ikNode_.Get(), character_);
    // The model takes the raw pointer and the test does not delete it; after DeleteModel the
    // pointer ik is no longer used.
    model.SetIKController(ik);
    ASSERT_EQ(ik, model.GetIKController());
    EXPECT_EQ(&model, ik->GetIKLayer(0)->GetSolverAt(0)->GetConstraint(0)->GetModelObject());
    ik->GetIKLayer(0)->GetSolverAt(0)->GetConstraint(0)->SetEnabled(true);
    // The first word is the step in ticks. With 0 the enabled constraint must not yet switch
    // layers; with a real step the switch happens at once, as no blend was asked for.
    std::int32_t frame[2] = {0, 0};
    model.GetTaskNode(SO::ModelObject::kIKTask).Invoke(frame);  // no step: nothing
    EXPECT_EQ(1, ik->GetCurrentLayer());
    frame[0] = kTenth;
    model.GetTaskNode(SO::ModelObject::kIKTask).Invoke(frame);
    EXPECT_EQ(0, ik->GetCurrentLayer());
    model.SetFatScale(0.5f);
    EXPECT_EQ(0.5f, model.GetFatScale());
    skeltest::ExpectNear(sk_->GetPose(kUpperArm)->scaleMultiplier, Vector(2, 1, 1, 1));
    model.DeleteModel();
    EXPECT_EQ(nullptr, model.GetIKController());
}

}  // namespace
