// The outliner's joint nodes and the skeleton and joint windows over a real model: one part
// of one mesh, written by the chunk writer, on a three-joint chain "trans", "sk", "muki" made
// by the skeleton writer.
#include "ModelActorFixture.h"

#include <app/common/debug_draw/ShiftJisText.h>
#include <cstdio>

namespace debug_window_test {
namespace {

// The three angles of a "X:%8.3f Y:%8.3f Z:%8.3f" text (a tiny negative shows as -0.000).
void ExpectAngles(const char* text, float x, float y, float z) {
    float a = 0, b = 0, c = 0;
    ASSERT_EQ(3, std::sscanf(text ? text : "", "X:%f Y:%f Z:%f", &a, &b, &c)) << text;
    EXPECT_NEAR(x, a, 1e-3f) << text;
    EXPECT_NEAR(y, b, 1e-3f) << text;
    EXPECT_NEAR(z, c, 1e-3f) << text;
}

using SkeletonWindowTest = ModelActorTest;

TEST_F(SkeletonWindowTest, TheSkeletonNodeUnfoldsTheChainOneJointAtATime) {
    auto* window = Open(new vireo::debug::OutlinerWindow());
    ASSERT_EQ(1, window->tree.roots.Count());
    using JointNode = vireo::debug::OutlinerWindow::JointNode;
    auto* skeletonNode = static_cast<JointNode*>(window->tree.roots.At(0)->children.At(0));
    EXPECT_STREQ("skeleton(3)", skeletonNode->text.Data());
    skeletonNode->Expand();
    ASSERT_EQ(1, skeletonNode->children.Count());
    auto* root = static_cast<JointNode*>(skeletonNode->children.At(0));
    EXPECT_STREQ("trans", root->text.Data());
    EXPECT_STREQ("DUMMY", root->children.At(0)->text.Data());
    root->Expand();
    ASSERT_EQ(1, root->children.Count());
    auto* second = static_cast<JointNode*>(root->children.At(0));
    EXPECT_STREQ("sk", second->text.Data());
    second->Expand();
    auto* last = static_cast<JointNode*>(second->children.At(0));
    ASSERT_NE(nullptr, last);
    EXPECT_STREQ("muki", last->text.Data());
    last->Expand();
    EXPECT_EQ(0, last->children.Count());  // no expander
    // A joint node opens the joint window titled with the actor and the joint.
    const std::int32_t windows = ch::desktop->GetChildCount();
    second->OnActivate();
    ASSERT_EQ(windows + 1, ch::desktop->GetChildCount());
    auto* joint = dynamic_cast<vireo::debug::JointWindow*>(ch::desktop->GetChild(windows));
    ASSERT_NE(nullptr, joint);
    EXPECT_STREQ(vireo::debug::shiftJis("heroのsk"), joint->title.GetText());
    // The actor leaves: its node goes and its window closes.
    RemoveActor(hero_);
    Step();
    EXPECT_EQ(0, window->tree.roots.Count());
    EXPECT_EQ(windows, ch::desktop->GetChildCount());
}

TEST_F(SkeletonWindowTest, TheWindowsShowTheOverrideAndTheLocalRotation) {
    SG::JointPose& pose = *skeleton_->GetPose(1);
    pose.flags |= SG::kPoseQuaternion;
    pose.orientation = {0, 0, 1.5707964f, 0};
    pose.rotation = {0, 0, 0, 1};
    pose.translation = {1, 2, 3, 1};
    auto* joint = Open(new vireo::debug::JointWindow(hero_, 1));
    ExpectAngles(joint->values[5].GetText(), 0, 0, 90);  // local rotation
    EXPECT_STREQ("X:   0.000 Y:   0.000 Z:  90.000", joint->values[3].GetText());  // pre-rotation
    EXPECT_STREQ("X:   1.000 Y:   2.000 Z:   3.000 W:   1.000", joint->values[4].GetText());
    auto* skeleton = Open(new vireo::debug::SkeletonWindow(hero_));
    ASSERT_EQ(3, skeleton->joints.list.GetItemCount());
    EXPECT_STREQ("[001] sk", skeleton->joints.list.GetItem(1)->GetText());
    skeleton->joints.list.SelectById(1);
    Step();
    EXPECT_STREQ("1.000000 2.000000 3.000000 1.000000", skeleton->values[3].GetText());
    pose.override = 1;
    pose.overrideTranslation = {4, 5, 6, 1};
    pose.overrideRotation = ::Varn::Kiva::Engine::Math::Quaternion::fromEuler(1.5707964f, 0, 0);
    Step();
    EXPECT_STREQ("X:   4.000 Y:   5.000 Z:   6.000 W:   1.000", joint->values[4].GetText());
    ExpectAngles(joint->values[5].GetText(), 90, 0, 0);
    EXPECT_STREQ("4.000000 5.000000 6.000000 1.000000", skeleton->values[3].GetText());
    skeleton->joints.list.ClearSelection();
    Step();
    for (const ch::Text& value : skeleton->values) EXPECT_STREQ("--", value.GetText());
}

}  // namespace
}  // namespace debug_window_test
