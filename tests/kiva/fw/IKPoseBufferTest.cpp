// The IK pose buffer over the arm skeleton: which joints it holds, lazy model-space
// transforms, the rotation rules, preset blends and inheritance, and the write-backs.
#include "IKTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using namespace iktest;

// Loads short text descriptions through Build and compares the resulting pose buffer with the arm
// skeleton. A test edits the buffer or the skeleton, calls Refresh where the two must meet again
// or time must pass, and reads joints back. Where "hand" or "hand head" is loaded, the joints lie
// in skeleton order, so the node constants double as buffer indices and mask bits.
class IKPoseBufferTest : public IKFixture {
protected:
    // Every joint of the buffer as its skeleton node.
    std::vector<std::int32_t> Nodes() { return Pose().GetNodes(); }
    // The cast drops any fraction of a tick. Steps of 0.25 and 0.75 are exact in a float, so
    // together they make one whole second.
    void Refresh(float seconds) { Pose().Refresh(std::int32_t(seconds * kTicksPerSecond)); }
};

// The order follows the names in the description, each preceded by those ancestors not yet held.
// For "head forearm spine" the head brings root, spine and itself, the forearm adds the upper arm
// and itself, and spine adds nothing. An unknown name is reported and skipped without losing the
// names after it.
TEST_F(IKPoseBufferTest, HoldsNamedJointsWithTheirAncestorsParentsFirstOnce) {
    struct Case {
        const char* joints;
        std::vector<std::int32_t> nodes;
        int missing;
    } cases[] = {
        {"hand", {kRoot, kSpine, kUpperArm, kForearm, kHand}, 0},
        {"hand head", {kRoot, kSpine, kUpperArm, kForearm, kHand, kHead}, 0},
        {"head forearm spine", {kRoot, kSpine, kHead, kUpperArm, kForearm}, 0},
        {"nope upper_arm -", {kRoot, kSpine, kUpperArm}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joints);
        // Clearing here makes the report count belong to this case alone.
        engineLog_.Clear();
        Build(std::string("version 3\njoints ") + c.joints + "\nlayer\n");
        ASSERT_EQ(1, controller_->GetLayerCount());
        EXPECT_EQ(c.nodes, Nodes());
        EXPECT_EQ(c.missing, Reports("joint \"nope\" is not in the skeleton"));
        for (std::int32_t j = 0; j < Pose().GetJointCount(); ++j) {
            const IK::IKJoint& joint = *Pose().GetJoint(j);
            EXPECT_LT(joint.parent, j);
            // Bit j stands for the joint at index j, and both masks include the joint itself.
            EXPECT_TRUE(joint.ancestors & joint.descendants & (1ull << j));
            if (joint.parent >= 0) {
                EXPECT_TRUE(Pose().GetJoint(joint.parent)->descendants & (1ull << j));
            }
        }
    }
}

TEST_F(IKPoseBufferTest, ARotationMovesDescendantsOnlyAndRecomputesLazily) {
    Build("version 3\njoints hand head\nlayer\n");
    IK::IKPoseBuffer& pose = Pose();
    skeltest::ExpectNear(pose.GetJointWorldPosition(kHand), Vector(3, 1, 0, 1));
    const Vector head = pose.GetJointWorldPosition(kHead);
    // The upper arm stands at (1, 1, 0), so a quarter turn about z carries the hand's offset from
    // (2, 0, 0) to (0, 2, 0), hence (1, 3, 0) below.
    pose.SetJointRotation(kUpperArm, skeltest::About(0, 0, 1, 3.14159265f / 2));
    EXPECT_EQ((1ull << kUpperArm) | (1ull << kForearm) | (1ull << kHand), pose.GetDirtyMask());
    skeltest::ExpectNear(pose.GetJointWorldPosition(kHand), Vector(1, 3, 0, 1));
    // The hand's position depends on its parents, so one read clears the forearm and upper arm
    // bits too.
    EXPECT_EQ(0u, pose.GetDirtyMask());
    skeltest::ExpectNear(pose.GetJointWorldPosition(kHead), head);

    // Out-of-range components snap to 1, -1 or 0; a NaN keeps the rotation, said once.
    pose.SetJointRotation(kForearm, Quaternion(1.2f, 0.3f, 0, 0.1f));
    // Merely normalising would have given about 0.97 for x and 0.24 for y.
    const Quaternion q = pose.GetJoint(kForearm)->local.rotation;
    EXPECT_EQ(1.0f, q.x);
    EXPECT_EQ(0.0f, q.y);
    EXPECT_EQ(0.0f, q.z);
    EXPECT_EQ(0.0f, q.w);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    pose.SetJointRotation(kForearm, Quaternion(0, nan, 0, 1));
    pose.SetJointRotation(kForearm, Quaternion(nan, 0, 0, 1));
    EXPECT_EQ(1.0f, pose.GetJoint(kForearm)->local.rotation.x);
    EXPECT_EQ(1, Reports("not a number"));
}

TEST_F(IKPoseBufferTest, TheModelTransformIsTheSkeletonsWorldMatrix) {
    Build("version 3\njoints hand\nlayer\n");
    sk_->SkeletonMatrix().makeTranslation(sk_->SkeletonMatrix(), Vector(0, 0, 10, 1));
    Refresh(0);
    skeltest::ExpectNear(Pose().GetJointWorldPosition(kHand), Vector(3, 1, 10, 1));
    skeltest::ExpectNear(Pose().GetInverseModelTransform().TransformPoint(Vector(3, 1, 10, 1)), Vector(3, 1, 0, 1));
    // This transform stays in model space: the forearm is at z 0 although the skeleton matrix adds
    // 10. The root has no parent and gets a zero translation.
    const IK::IKTransform parent = Pose().GetParentModelTransform(kHand);
    skeltest::ExpectNear(parent.translation, Vector(2, 1, 0, 1));
    skeltest::ExpectNear(Pose().GetParentModelTransform(kRoot).translation, Vector(0, 0, 0, 1));
}

TEST_F(IKPoseBufferTest, PresetsBlendAndChildrenInheritTheirParentsGoal) {
    // The numbers after a preset's name are its first item and item count, so rootonly owns the
    // root's item and arm the upper arm's. ApplyPreset counts presets from 0.
    Build(R"(version 3
joints hand
layer
preset none 0 0
item root 0.5 0.5 0.5
preset rootonly 0 1
item upper_arm 0 0 0
preset arm 1 1
)");
    IK::IKPoseBuffer& pose = Pose();
    controller_->ApplyPreset(1, 0.0f);
    Refresh(0.1f);
    skeltest::ExpectNear(pose.GetJoint(kRoot)->preset.current, Vector(0.5f, 0.5f, 0.5f, 0));

    controller_->ApplyPreset(2, 1.0f);  // the upper arm only, over a second
    // A quarter of the one-second blend gives 0.5 * (1 - 0.25) = 0.375.
    Refresh(0.25f);
    // The root has no preset of its own now: back to ones at once; the spine follows it.
    skeltest::ExpectNear(pose.GetJoint(kRoot)->preset.current, Vector(1, 1, 1, 1));
    skeltest::ExpectNear(pose.GetJoint(kSpine)->preset.current, Vector(1, 1, 1, 1));
    // Everything below the root had inherited its 0.5 at once; the upper arm blends from there.
    skeltest::ExpectNear(pose.GetJoint(kUpperArm)->preset.current, Vector(0.375f, 0.375f, 0.375f, 0));
    // The forearm and hand blend toward the upper arm's goal over its remaining second.
    skeltest::ExpectNear(pose.GetJoint(kForearm)->preset.current, Vector(0.375f, 0.375f, 0.375f, 0));
    Refresh(0.75f);
    skeltest::ExpectNear(pose.GetJoint(kHand)->preset.current, Vector(0, 0, 0, 0));
    EXPECT_EQ(0.0f, pose.GetJoint(kHand)->preset.duration);
}

TEST_F(IKPoseBufferTest, WriteBackAndItsBlendedForm) {
    Build("version 3\njoints hand\nlayer\n");
    IK::IKPoseBuffer& pose = Pose();
    const Quaternion before = SG::Skeleton::GetRotation(*sk_->GetPose(kForearm));
    const Quaternion turned = skeltest::About(0, 1, 0, 0.5f);
    pose.SetJointRotation(kForearm, turned);
    pose.GetJoint(kHand)->local.translation = Vector(2, 0, 0, 1);

    pose.WriteBackBlended(0.0f);
    skeltest::ExpectSameRotation(SG::Skeleton::GetRotation(*sk_->GetPose(kForearm)), before);
    EXPECT_TRUE(sk_->GetPose(kForearm)->flags & SG::kPoseQuaternion);
    skeltest::ExpectNear(sk_->GetPose(kHand)->translation, Vector(1, 0, 0, 1));

    // Half of the 0.5 radian turn is 0.25, and the hand's x, going from 1 to 2, is at 1.5.
    pose.WriteBackBlended(0.5f);
    skeltest::ExpectSameRotation(SG::Skeleton::GetRotation(*sk_->GetPose(kForearm)), skeltest::About(0, 1, 0, 0.25f));
    skeltest::ExpectNear(sk_->GetPose(kHand)->translation, Vector(1.5f, 0, 0, 1));

    pose.WriteBackBlended(1.0f);
    const Quaternion blended = SG::Skeleton::GetRotation(*sk_->GetPose(kForearm));
    pose.WriteBack();
    skeltest::ExpectSameRotation(SG::Skeleton::GetRotation(*sk_->GetPose(kForearm)), blended);
    skeltest::ExpectSameRotation(blended, turned);
    skeltest::ExpectNear(sk_->GetPose(kHand)->translation, Vector(2, 0, 0, 1));
    // The skeleton reads back what was written.
    Refresh(0);
    skeltest::ExpectSameRotation(pose.GetJoint(kForearm)->local.rotation, turned);
}

}  // namespace
