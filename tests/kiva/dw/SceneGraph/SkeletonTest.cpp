/*
 * Builds skeleton nodes from binaries written in memory and checks what the loader, the pose and
 * matrix code and the per-character clones make of them. Most tests change pose fields through the
 * prototype, run UpdateAllMatrices and read the matrix records, because those records follow a
 * pose change once the update has run. The expected positions come from the chain helper's layout,
 * where a joint rests one unit along x from its parent, so joint 2 of a chain rests at (2, 0, 0).
 * The later tests put a character node on top of such a resource and follow named elements to
 * their joints and matrices. The fixture's arena record and heap have to exist before a resource
 * is made.
 */
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinaryParser.h>
#include <Kiva/Engine/Dw/ResourceLoader/HierarchyData.h>

#include <cstring>
#include <string>

#include <writers/ElementIdWriter.h>
#include "SkeletonTestSupport.h"

namespace {

using namespace skeltest;
namespace EI = ::Varn::Kiva::Engine::Dw::SceneGraph::ElementId;
// Float precision is enough here, since turned vectors are compared with a tolerance of 1e-4.
constexpr float kPi = 3.1415927f;

// 0 root; 1 and 3 children of 0; 2 child of 1; 4 child of 3.
skltest::Skeleton Tree() {
    // Chain already links a node to the one before it, so moving node 3 under the root is what
    // creates the second branch. Parents keep a lower index than their children, which the loader
    // insists on.
    skltest::Skeleton s = skltest::Chain(5);
    s.nodes[3].parent = 0;
    s.nodes[4].parent = 3;
    return s;
}

// Five joints are padded to eight records, a multiple of four, and one more record sits at index
// -1, which gives nine in all.
TEST_F(SkeletonFixture, FiveJointsHaveNineRecordsAndSelfParentedPadding) {
    auto node = Make(skltest::Chain(5));
    ASSERT_TRUE(node);
    const SG::Skeleton& s = *node->GetPrototype();
    ASSERT_EQ(5, s.GetJointCount());
    // Joint 0 has parent index -1, and that index names a real record with an identity model
    // matrix, so the root's parent can be read like another joint's.
    EXPECT_EQ(-1, s.GetPose(-1)->parent);
    ExpectNear(s.GetMatrixRecord(-1)->model, Identity());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i - 1, s.GetPose(i)->parent);
    for (int i = 5; i < 8; ++i) EXPECT_EQ(i, s.GetPose(i)->parent);  // padding records point to themselves
    EXPECT_EQ(node->GetArenaCapacity(), node->GetArenaUsed());       // sized exactly
    EXPECT_TRUE(s.GetFlags() & SG::Skeleton::kBuilt);
    // The arrays lie in the node's own arena, so the skeleton must not claim them. A clone made
    // with no arena open has this flag set instead.
    EXPECT_FALSE(s.GetFlags() & SG::Skeleton::kOwnsArrays);
    EXPECT_TRUE(s.GetFlags() & SG::Skeleton::kSmallWorkingSet);
    EXPECT_EQ(1u, s.GetJoint(0)->GetKind());
    EXPECT_EQ(3u, s.GetJoint(3)->GetJointId());
    EXPECT_EQ(0u, node->GetArenaCapacity() % 16);
}

TEST_F(SkeletonFixture, ArenaSizedBySetUpHoldsEveryPrototype) {
    // Counts 1 and 5 need padding records while 200 is already a multiple of four, so the size
    // computed in advance is checked with and without padding.
    for (int n : {1, 5, 200}) {
        for (bool operators : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (operators ? " with operators" : ""));
            skltest::Skeleton s = skltest::Chain(n);
            // A second name on the root adds text beyond the joint names, which the computed size
            // has to cover as well.
            s.nodes[0].second = "root_second_name";
            if (operators) {
                s.version = 7001;
                const float z[4] = {0, 0, 0, 0}, id[4] = {0, 0, 0, 1}, x[4] = {1, 0, 0, 0}, y[4] = {0, 1, 0, 0};
                // Inputs and operators refer to joint n - 1, the last one, which is still a valid
                // index (0) when the skeleton has a single joint.
                for (int i = 0; i < 3; ++i) s.inputs.push_back(skltest::Input(n - 1, -1, 0, -1, z, id, x, y));
                for (int i = 0; i < 5; ++i) {
                    skltest::Record r = skltest::OperatorHeader(i, 4, n - 1);
                    skltest::PadTo(r, 92);
                    r.push_back(skltest::I(-1));
                    s.operators.push_back(r);
                }
            }
            // Clearing the log for each case ties the search at the end of the loop to this build
            // alone.
            engineLog_.Clear();
            auto node = Make(s);
            ASSERT_TRUE(node);
            EXPECT_EQ(n, node->GetPrototype()->GetJointCount());
            // Equality checks both directions: a size that is too small fails the build, and one
            // that is too large leaves capacity over.
            EXPECT_EQ(node->GetArenaCapacity(), node->GetArenaUsed());
            EXPECT_EQ(std::string::npos, engineLog_.Text().find("Error Fixed Memory"));
        }
    }
}

// Root, child and grandchild seen through the joint list view.
TEST_F(SkeletonFixture, JointListViewGivesCountNamesParentsAndLocalMatrices) {
    auto node = Make(skltest::Chain(3));
    ASSERT_TRUE(node);
    SG::Skeleton& s = Proto(node);
    const std::vector<SG::Detail::Joint*> joints = s.GetJoints();
    const SG::JointListView view(joints);
    ASSERT_EQ(3, view.GetCount());
    const char* names[] = {"j0", "j1", "j2"};
    const int parents[] = {-1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(names[i], view.GetName(i)) << i;
        EXPECT_EQ(parents[i], view.GetParentIndex(i)) << i;
    }
    SetRotation(s, 2, About(0, 0, 1, kPi / 2));
    // No matrix update follows this write. The view's local matrix is expected to come straight
    // from the pose fields, with the translation in row 3.
    s.GetPose(2)->translation = Math::Vector(0, 2, 0, 1);
    ExpectNear(SG::Skeleton::GetJointLocalMatrix(*s.GetPose(2)), view.GetLocalMatrix(2));
    ExpectNear(Math::Vector(0, 2, 0, 1), view.GetLocalMatrix(2)[3]);
    // With the override byte set the override fields are what the view answers.
    s.GetJoint(2)->SetOverride(About(1, 0, 0, kPi / 2), Math::Vector(4, 0, 0, 0));
    ExpectNear(SG::Skeleton::GetJointLocalMatrix(*s.GetPose(2)), view.GetLocalMatrix(2));
    // The override translation was passed with w 0, yet row 3 of the matrix reads w 1.
    ExpectNear(Math::Vector(4, 0, 0, 1), view.GetLocalMatrix(2)[3]);
    ExpectNear(Math::Vector(0, 0, 1, 0), view.GetLocalMatrix(2)[1]);  // y turned onto z
    EXPECT_TRUE(log_.Lines().empty());

    // These are the nearest indices on either side of the valid range 0 to 2. The skeleton has a
    // record at -1, but the view treats that index as outside.
    for (int outside : {-1, 3}) {
        SCOPED_TRACE(outside);
        sgtest::LogCapture log;
        ExpectNear(Identity(), view.GetLocalMatrix(outside));
        EXPECT_STREQ("", view.GetName(outside));
        // The fallback -1 is also the parent index of joint 0, so the parent index alone does not
        // tell a root from an outside index.
        EXPECT_EQ(-1, view.GetParentIndex(outside));
        // Three lines for three calls: GetLocalMatrix, GetName and GetParentIndex each report the
        // bad index once, at level 2.
        ASSERT_EQ(3u, log.Lines().size());
        for (const auto& line : log.Lines()) EXPECT_EQ(2, line.first) << line.second;
    }
}

TEST_F(SkeletonFixture, NamesSharingABucketAreBothFoundAndAbsentOnesAreNot) {
    auto node = Make(skltest::Chain(5));
    ASSERT_TRUE(node);
    const SG::Skeleton& s = *node->GetPrototype();
    // Only characters at even positions are hashed: "j1" and "j3" share one bucket.
    EXPECT_EQ(1, s.FindJointIndex("j1"));
    EXPECT_EQ(3, s.FindJointIndex("j3"));
    EXPECT_EQ(0, s.FindJointIndex("j0"));
    // The one hashed character of "j5" is the 'j' it shares with the names present, so the miss
    // has to come from comparing the whole name.
    EXPECT_EQ(-1, s.FindJointIndex("j5"));
    EXPECT_EQ(-1, s.FindJointIndex(""));
    EXPECT_EQ(-1, s.FindJointIndex(nullptr));
    // A skeleton without joints still makes a node, and lookups on it answer "not found" instead
    // of failing.
    auto empty = Make(skltest::Chain(0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(0, empty->GetPrototype()->GetJointCount());
    EXPECT_EQ(-1, empty->GetPrototype()->FindJointIndex("j0"));
    EXPECT_TRUE(empty->GetPrototype()->GetSubtreeJoints(0).empty());
}

// Each case resets the joints, writes a pose on the two-joint chain, updates and reads the child's
// model matrix. The child rests at (1, 0, 0), so a parent scale of 2 puts it at (2, 0, 0), and its
// rows get length 2 x 3 = 6.
TEST_F(SkeletonFixture, MatrixUpdateTable) {
    auto node = Make(skltest::Chain(2));
    ASSERT_TRUE(node);
    SG::Skeleton& s = Proto(node);
    const struct {
        const char* name;
        bool overrideOn;
        bool eulerMode;
        Math::Vector parentScale;
        float childScale;
        Math::Vector childPosition;  // expected row 3 of the child's model matrix
        float childRowLength;        // of its rotation rows
    } cases[] = {
        {"override in quaternion mode", true, false, {1, 1, 1, 1}, 1, {0, 5, 0, 1}, 1},
        {"override in Euler mode", true, true, {1, 1, 1, 1}, 1, {0, 5, 0, 1}, 1},
        // The child's own scale does not move it; its rows carry 2 x 3 and nothing more.
        {"parent scale 2", false, false, {2, 2, 2, 1}, 3, {2, 0, 0, 1}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset clears the override byte left by the case before. Without it the scale case
        // would still answer with the override's translation of 5 on y.
        s.ResetAllJoints();
        s.GetPose(0)->scale = c.parentScale;
        s.GetPose(1)->scale = Math::Vector(c.childScale, c.childScale, c.childScale, 1);
        if (c.eulerMode) s.GetPose(1)->flags &= ~SG::kPoseQuaternion;
        if (c.overrideOn) {
            // A quarter turn about z and a translation of 5 on y, whatever the rotation field says.
            s.GetJoint(1)->SetOverride(About(0, 0, 1, kPi / 2), Math::Vector(0, 5, 0, 0));
            // This is not a unit quaternion, nor does it describe a quarter turn about z, so if it
            // leaked into the result the row checks below would fail.
            s.GetPose(1)->rotation = Math::Vector(1, 2, 3, 4);
        }
        s.UpdateAllMatrices();
        const Math::Matrix44& m = s.GetMatrixRecord(1)->model;
        // The override's translation replaces the rest translation and is not added to it: the
        // child lands at (0, 5, 0), not (1, 5, 0).
        ExpectNear(m[3], c.childPosition);
        EXPECT_NEAR(c.childRowLength, std::sqrt(m[0].x * m[0].x + m[0].y * m[0].y + m[0].z * m[0].z), 1e-4f);
        if (c.overrideOn) ExpectNear(m[0], Math::Vector(0, 1, 0, 0));  // x turned onto y
    }
}

TEST_F(SkeletonFixture, SkinningIsIdentityAfterBuildAndTurningMovesOnlyTheSubtree) {
    auto node = Make(Tree());
    ASSERT_TRUE(node);
    SG::Skeleton& s = Proto(node);
    // No update has been run yet, so this also shows that the build itself leaves the matrix
    // records filled in.
    for (int i = 0; i < 5; ++i) ExpectNear(s.GetMatrixRecord(i)->skinning, Identity());
    // The list starts with the joint that was asked for, followed by its descendants. An index
    // outside the skeleton gives an empty list.
    const std::vector<SG::Detail::Joint*> subtree = s.GetSubtreeJoints(1);
    ASSERT_EQ(2u, subtree.size());
    EXPECT_EQ(s.GetJoint(1), subtree[0]);
    EXPECT_EQ(s.GetJoint(2), subtree[1]);
    EXPECT_EQ(5u, s.GetSubtreeJoints(0).size());
    EXPECT_TRUE(s.GetSubtreeJoints(5).empty());
    EXPECT_TRUE(s.GetSubtreeJoints(-1).empty());
    // Joint 1's turn reaches joint 2 through its parent link. Joints 0, 3 and 4 are not below
    // joint 1, so their skinning has to stay identity.
    SetRotation(s, 1, About(0, 1, 0, 0.7f));
    s.UpdateAllMatrices();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const bool moved = i == 1 || i == 2;
        const Math::Matrix44& k = s.GetMatrixRecord(i)->skinning;
        // The result is kept as a flag because the check goes both ways: unmoved joints must be
        // identity and moved ones must not be.
        bool identity = true;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) identity &= std::fabs(k[r][c] - (r == c ? 1.0f : 0.0f)) < 1e-4f;
        EXPECT_EQ(!moved, identity);
    }
    // The padding records are not listed: five joints come back although eight pose records follow
    // the one at -1.
    EXPECT_EQ(5u, s.GetJoints().size());
}

// Flag 0x8 marks a joint the animation drives: ResetUndrivenJoints keeps its pose. Flag 0x2
// holds a joint at rest through every matrix update.
TEST_F(SkeletonFixture, ResetsKeepDrivenJointsAndHeldJointsStayAtRest) {
    auto node = Make(skltest::Chain(3));
    ASSERT_TRUE(node);
    SG::Skeleton& s = Proto(node);
    for (int i = 0; i < 3; ++i) {
        s.GetPose(i)->translation = Math::Vector(0, 9, 0, 1);
        // Setting the byte directly turns the override on without SetOverride, which is enough to
        // see whether a reset clears it.
        s.GetPose(i)->override = 1;
    }
    s.GetPose(1)->flags |= SG::kPoseDriven;
    s.ResetUndrivenJoints();
    ExpectNear(s.GetPose(0)->translation, Math::Vector(0, 0, 0, 1));
    ExpectNear(s.GetPose(1)->translation, Math::Vector(0, 9, 0, 1));
    EXPECT_EQ(1, s.GetPose(1)->override);
    EXPECT_EQ(0, s.GetPose(2)->override);
    // The driven flag is taken off first, so this step tells nothing about what ResetAllJoints
    // does to a joint that is still driven.
    s.GetPose(1)->flags &= ~SG::kPoseDriven;
    s.ResetAllJoints();
    EXPECT_EQ(0, s.GetPose(1)->override);

    s.GetPose(2)->flags |= SG::kPoseHeldAtRest;
    SetRotation(s, 2, About(0, 0, 1, 1.0f));
    s.GetPose(2)->translation = Math::Vector(5, 5, 5, 1);
    s.UpdateAllMatrices();
    // The pose asks for a turn of 1 radian and a translation of (5, 5, 5), but a held joint uses
    // its rest pose. With joints 0 and 1 at rest as well, that is 1 + 1 = 2 along x.
    ExpectNear(s.GetMatrixRecord(2)->model[3], Math::Vector(2, 0, 0, 1));
    ExpectNear(s.GetMatrixRecord(2)->model[0], Math::Vector(1, 0, 0, 0));
    // The flag outlives the update, so the joint stays held until someone clears it.
    EXPECT_TRUE(s.GetPose(2)->flags & SG::kPoseHeldAtRest);
}

// The rotation offset game controllers write turns the joint in its own frame after its
// animated rotation, in both rotation modes; an override and a reset leave it alone.
TEST_F(SkeletonFixture, RotationOffsetTurnsTheJointAfterItsMotion) {
    auto node = Make(skltest::Chain(3));
    ASSERT_TRUE(node);
    SG::Skeleton& s = Proto(node);
    const struct {
        const char* name;
        bool eulerMode;
        Math::Vector rotation;  // quaternion, or angles in Euler mode
        // Angles in radians in both modes: the quaternion cases also write a quarter turn as kPi /
        // 2.
        Math::Vector offset;
        Math::Quaternion expected;  // joint 1's model rotation (joint 0 stays at rest)
    } cases[] = {
        {"no offset", false, {0, 0, 0, 1}, {0, 0, 0, 0}, Math::Quaternion()},
        {"offset alone", false, {0, 0, 0, 1}, {0, 0, kPi / 2, 0}, About(0, 0, 1, kPi / 2)},
        {"after the motion", false,
         {About(1, 0, 0, kPi / 2).x, 0, 0, About(1, 0, 0, kPi / 2).w},
         {0, 0, kPi / 2, 0},
         About(1, 0, 0, kPi / 2).multiply(About(0, 0, 1, kPi / 2))},
        {"Euler angles add", true, {0, 0, 0.3f, 0}, {0, 0, 0.4f, 0}, About(0, 0, 1, 0.7f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.ResetAllJoints();
        if (c.eulerMode) s.GetPose(1)->flags &= ~SG::kPoseQuaternion;
        s.GetPose(1)->rotation = c.rotation;
        // The offset is written in every case, zeros included, because the reset above leaves the
        // previous case's offset in place.
        s.GetPose(1)->rotationOffset = c.offset;
        s.UpdateAllMatrices();
        // A quaternion and its negative describe the same rotation, so the helper compares them
        // after matching their signs.
        ExpectSameRotation(s.GetMatrixRecord(1)->modelRotation, c.expected);
        ExpectSameRotation(s.GetMatrixRecord(2)->modelRotation, c.expected);  // the child follows
    }
    // A quarter turn about z on joint 1 swings joint 2 from (2, 0, 0) to (1, 1, 0).
    s.ResetAllJoints();
    // Joint 1 stays at (1, 0, 0). Its turn carries joint 2's rest translation (1, 0, 0) to (0, 1,
    // 0), and the sum is (1, 1, 0).
    s.GetPose(1)->rotationOffset = Math::Vector(0, 0, kPi / 2, 0);
    s.UpdateAllMatrices();
    ExpectNear(s.GetMatrixRecord(2)->model[3], Math::Vector(1, 1, 0, 1));
    // A reset keeps the offset; an override ignores it.
    s.ResetJoint(1);
    ExpectNear(s.GetPose(1)->rotationOffset, Math::Vector(0, 0, kPi / 2, 0));
    // The override repeats joint 1's rest pose while the offset is still set. If the offset were
    // applied, joint 2 would end up at (1, 1, 0) again instead of (2, 0, 0).
    s.GetJoint(1)->SetOverride(Math::Quaternion(), Math::Vector(1, 0, 0, 0));
    s.UpdateAllMatrices();
    ExpectNear(s.GetMatrixRecord(2)->model[3], Math::Vector(2, 0, 0, 1));
}

// Answers 7 for any attribute name and accepts any write, so a 7 shows that a read reached the
// delegate and another value shows that the joint answered for itself.
class AcceptAll : public SG::IAttributeAccessor {
public:
    const char* GetName() const override { return "delegate"; }
    bool GetAttribute(const char*, float* out) const override {
        *out = 7.0f;
        return true;
    }
    bool SetAttribute(const char*, float) override { return true; }
};

TEST_F(SkeletonFixture, UseEulerSwitchesModesThroughADelegate) {
    auto node = Make(skltest::Chain(2));
    ASSERT_TRUE(node);
    SG::Skeleton& s = Proto(node);
    SG::Detail::Joint* joint = s.GetJoint(1);
    // The starting value is one that no attribute here returns, which lets the test see that a
    // refused read leaves the output untouched.
    float v = -1;
    EXPECT_FALSE(joint->SetAttribute("useeuler", 1));  // no delegate
    EXPECT_FALSE(joint->GetAttribute("useeuler", &v));
    EXPECT_EQ(-1.0f, v);
    AcceptAll delegate;
    joint->SetDelegate(&delegate);
    EXPECT_TRUE(joint->GetAttribute("useeuler", &v));
    EXPECT_EQ(0.0f, v);  // built joints are in quaternion mode
    // The attribute is the inverse of the stored bit: writing 1 clears kPoseQuaternion and writing
    // 0 sets it again.
    EXPECT_TRUE(joint->SetAttribute("useeuler", 1));
    EXPECT_FALSE(s.GetPose(1)->flags & SG::kPoseQuaternion);
    EXPECT_TRUE(joint->GetAttribute("useeuler", &v));
    EXPECT_EQ(1.0f, v);
    // The rotation field now reads as Euler angles: a quarter turn about z.
    s.GetPose(1)->rotation = Math::Vector(0, 0, kPi / 2, 0);
    s.UpdateAllMatrices();
    ExpectNear(s.GetMatrixRecord(1)->model[0], Math::Vector(0, 1, 0, 0));
    EXPECT_TRUE(joint->SetAttribute("useeuler", 0));
    EXPECT_TRUE(s.GetPose(1)->flags & SG::kPoseQuaternion);
    EXPECT_TRUE(joint->GetAttribute("tx", &v));
    EXPECT_EQ(7.0f, v);
    // The joint reports its own name even with a delegate set, whose name is "delegate".
    EXPECT_STREQ("j1", joint->GetName());
    EXPECT_EQ(nullptr, joint->GetSecondName());
    EXPECT_TRUE(joint->IsJoint());
    // The joint gives its name hash without the top bit, so a value from HashName has to be masked
    // before the two are compared.
    EXPECT_EQ(SG::HashName("j1") & 0x7FFFFFFFu, joint->GetNameHash());
    EXPECT_FLOAT_EQ(1.0f, joint->GetRestTranslation()[0]);
    // The delegate is a local declared after the node and is destroyed first, so the joint must
    // let go of the pointer before the test ends.
    joint->SetDelegate(nullptr);
}

TEST_F(SkeletonFixture, BigEndianTwinLoadsTheSameJoints) {
    skltest::Skeleton little = Tree();
    little.nodes[2].rotation[2] = 0.5f;
    little.nodes[4].flags = 0x12;
    // The quaternion (0.6, 0, 0, 0.8) has unit length: 0.36 + 0.64 = 1.
    little.nodes[4].rotation[0] = 0.6f;
    little.nodes[4].rotation[3] = 0.8f;
    skltest::Skeleton big = little;
    big.bigEndian = true;
    auto a = Make(little), b = Make(big);
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The tolerance is zero because byte order must not change a value: both files hold the
        // same floats, and the same arithmetic follows.
        ExpectNear(a->GetPrototype()->GetMatrixRecord(i)->model, b->GetPrototype()->GetMatrixRecord(i)->model, 0);
        EXPECT_EQ(a->GetPrototype()->GetPose(i)->flags, b->GetPrototype()->GetPose(i)->flags);
    }
    EXPECT_TRUE(b->GetPrototype()->GetPose(4)->flags & SG::kPoseFromData);
    EXPECT_EQ(0, static_cast<unsigned char*>(b->GetBlock()->GetAddress())[12]);
}

TEST_F(SkeletonFixture, DamagedBinaryMakesNoNodeAndNamesTheCheck) {
    skltest::Skeleton s = skltest::Chain(3);
    // Node 2 becomes its own parent. A parent index has to be lower than the node's own, so 2 is
    // the smallest value refused here.
    s.nodes[2].parent = 2;
    EXPECT_FALSE(Make(s, "broken"));
    EXPECT_TRUE(log_.Has(2, "skeleton \"broken\" refused: a parent index not below its node"));
    // Without an arena record the set-up cannot build, and says so.
    Renderer::DestroyFixedMemoryContext();
    EXPECT_FALSE(Make(skltest::Chain(2), "homeless"));
    EXPECT_TRUE(log_.Has(2, "skeleton \"homeless\" refused: no fixed-memory arena record"));
}

TEST_F(SkeletonFixture, FactorySetMakesSkeletonsOnCallersBlocks) {
    const std::vector<unsigned char> bin = skltest::Write(skltest::Chain(3));
    Alt::IHandle* block = heap_->AllocateHandle(bin.size(), 16, "callers");
    ASSERT_NE(nullptr, block);
    std::memcpy(block->GetAddress(), bin.data(), bin.size());
    R::ResourceFactorySet* set = R::GetResourceFactorySet();
    ASSERT_NE(nullptr, set);
    R::IResourceNodeFactory* f = set->GetFactory(&R::kTypeSkeleton);
    ASSERT_NE(nullptr, f);
    ASSERT_TRUE(f->TakesHandle());
    {
        // The inner scope releases the node before the block under it is freed below. The block
        // belongs to the caller, and the node works on it in place.
        SG::ReferencePtr<R::ResourceNode> node(f->CreateNode(&R::kTypeSkeleton, "bones", block, 0));
        auto* skeleton = SG::DownCast<R::SkeletonResourceNode>(node.Get());
        ASSERT_NE(nullptr, skeleton);
        EXPECT_EQ(3, skeleton->GetHierarchyData()->GetNodeCount());
        EXPECT_GT(skeleton->GetMemorySize(), static_cast<std::int32_t>(skeleton->GetArenaCapacity()));
        sgtest::LogCapture log;
        // Called directly to see the message it logs at level 3. The block itself is still freed
        // by the test afterwards.
        skeleton->OnHandleReleased(block, 0);
        EXPECT_TRUE(log.Has(3, "OnRelease SkeletonResourceNode"));
    }
    heap_->FreeHandle(block);
    R::DestroyResourceFactorySet();
}

// One element for each path: a plain one on a known joint, one whose joint does not exist, and one
// with influences of which the second names an absent joint.
elbtest::ElementIds Elements() {
    elbtest::ElementIds ids;
    elbtest::Element plain{"j2", "tip"};
    plain.position[1] = 1;
    plain.extra[2] = kPi / 2;  // a quarter turn about z
    elbtest::Element missing{"nope", "lost"};
    elbtest::Element weighted{"j1", "mid"};
    weighted.influences = true;
    weighted.influenceJoints[0] = "j1";
    weighted.influenceJoints[1] = "absent";
    // Weights are bytes with 255 standing for 1, so this influence counts in full.
    weighted.weights[0] = 255;
    weighted.point[0] = 3;
    weighted.factor = 0;  // read as 1
    ids.elements = {plain, missing, weighted};
    return ids;
}

TEST_F(SkeletonFixture, CharacterSkeletonMapsElementsAndGivesTheirMatrices) {
    auto owner = Make(skltest::Chain(3));
    ASSERT_TRUE(owner);
    const std::vector<unsigned char> bin = elbtest::Write(Elements());
    auto* ids = new (sgtest::kTestTag) EI::ElementIdBinaryParser(bin.data(), bin.size());
    SG::CharacterSkeletonNode* node = SG::CharacterSkeletonNode::Create(owner.Get(), ids, true);
    ASSERT_NE(nullptr, node);
    SG::Skeleton& s = *node->GetSkeleton();
    EXPECT_EQ(owner->GetPrototype(), s.GetPrototype());
    EXPECT_TRUE(s.GetFlags() & SG::Skeleton::kOwnsArrays);  // no arena open: the global space
    EXPECT_EQ(2, node->GetElementJoint(0));
    EXPECT_EQ(-1, node->GetElementJoint(1));
    EXPECT_EQ(1, node->GetElementJoint(2));
    EXPECT_EQ(1, node->GetElementInfluence(2, 0));
    EXPECT_EQ(-1, node->GetElementInfluence(2, 1));
    EXPECT_EQ(-1, node->GetElementInfluence(0, 0));
    // The search goes by the element's own name and gives its position in the list, 2, not the
    // index of its joint, 1.
    EXPECT_EQ(2, node->FindElement("mid"));
    // Moves the whole skeleton 10 along z. The update that follows carries this into the joints'
    // world matrices, which the element matrices are built from.
    s.SkeletonMatrix().makeTranslation(s.SkeletonMatrix(), Math::Vector(0, 0, 10, 1));
    s.UpdateAllMatrices();
    // Without influences: local (turned about z, 1 up) times the joint's world matrix (2 along x, 10 along z).
    const Math::Matrix44 tip = node->GetElementMatrix(0);
    ExpectNear(tip[0], Math::Vector(0, 1, 0, 0));
    ExpectNear(tip[3], Math::Vector(2, 1, 10, 1));
    // With influences at rest: the point blended by weight 1 and carried by joint 0's world matrix.
    const Math::Matrix44 mid = node->GetElementMatrix(2);
    // Joint 1's skinning is identity at rest, so the point keeps its x of 3. Joint 1's own
    // position of 1 is not added, which would give 4.
    ExpectNear(mid[3], Math::Vector(3, 0, 10, 1));
    ExpectNear(mid[0], Math::Vector(1, 0, 0, 0));
    // An element without a joint gets plain identity, without even the skeleton's shift of 10.
    ExpectNear(node->GetElementMatrix(1), Identity());
    SG::CharacterSkeletonNode::Destroy(node);
}

TEST_F(SkeletonFixture, CharacterSkeletonInAnArenaAndWhenMemoryRunsOut) {
    auto owner = Make(skltest::Chain(4));
    ASSERT_TRUE(owner);
    alignas(16) static unsigned char block[16384];
    std::uint32_t used = 0;
    ASSERT_TRUE(Renderer::OpenFixedMemory(block, &used, sizeof block));
    SG::CharacterSkeletonNode* placed = SG::CharacterSkeletonNode::Create(owner.Get(), nullptr, false);
    // The arena is closed before the assertion, so a failure there cannot leave it open for later
    // tests.
    Renderer::CloseFixedMemory();
    ASSERT_NE(nullptr, placed);
    // The node is the first thing placed in the arena, and the block is already aligned to 16, so
    // no padding comes before it.
    EXPECT_EQ(static_cast<void*>(block), static_cast<void*>(placed));
    EXPECT_FALSE(placed->GetSkeleton()->GetFlags() & SG::Skeleton::kOwnsArrays);
    EXPECT_EQ(2, placed->GetSkeleton()->FindJointIndex("j2"));
    SG::CharacterSkeletonNode::Destroy(placed);

    // Rewinding the counter reuses the same bytes, which is possible because the node placed there
    // has just been destroyed.
    used = 0;
    ASSERT_TRUE(Renderer::OpenFixedMemory(block, &used, 512));  // room for the node, not the clone
    // A clone that does not fit makes the whole creation fail with null. The arena reports to the
    // engine log, and the node reports to the scene log under the resource's name.
    EXPECT_EQ(nullptr, SG::CharacterSkeletonNode::Create(owner.Get(), nullptr, false));
    Renderer::CloseFixedMemory();
    EXPECT_NE(std::string::npos, engineLog_.Text().find("Error Fixed Memory"));
    EXPECT_TRUE(log_.Has(2, "[CharacterSkeletonNode] \"bones\""));
    EXPECT_EQ(nullptr, SG::CharacterSkeletonNode::Create(nullptr, nullptr, false));
}

}  // namespace
