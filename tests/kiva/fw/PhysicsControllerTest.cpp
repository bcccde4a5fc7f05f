// The physics controller over a fixture skeleton (root, spine, chest, two arms, a hand): the
// joint proxy's lazy recomputation, subtree marks, snapshot and bounds; the controller's
// set-up over resource trees with physics images from the test writer; the mesh proxy's
// preconditions and its handling of streams and vertices the mesh lacks.
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Kinet/Controller/ChainInstance.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../dw/SceneGraph/SkeletonTestSupport.h"
#include "../phy/InstanceTestSupport.h"
#include "../memory/MovableTestSupport.h"

namespace {

namespace C = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using ::Varn::Kiva::Engine::Math::Aabb;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Quaternion;
using ::Varn::Kiva::Engine::Math::Vector;

// The values are the indexes of the rows in Body(), so both have to change together.
enum Joint { kRoot, kSpine, kChest, kArmL, kArmR, kHandL };

// Builds the fixture skeleton with parents listed before their children. The translations are
// relative to the parent, so the chest stands at y = 2, and the hand lies 2 from arm_l because
// that arm's scale of 2 doubles its offset of 1.
skltest::Skeleton Body() {
    skltest::Skeleton s;
    const struct {
        const char* name;
        std::int32_t parent;
        float x, y, scale;
    } joints[] = {{"root", -1, 0, 0, 1},  {"spine", 0, 0, 1, 1}, {"chest", 1, 0, 1, 1},
                  {"arm_l", 2, 1, 0, 2},  {"arm_r", 2, -1, 0, 1}, {"hand_l", 3, 1, 0, 1}};
    for (const auto& j : joints) {
        skltest::Node n;
        n.name = j.name;
        n.type = j.parent < 0 ? "JointRootNode" : "NullNode";
        n.parent = j.parent;
        n.translation[0] = j.x;
        n.translation[1] = j.y;
        for (float& f : n.scale) f = j.scale;
        // Taken before the push, so it equals the node's own index.
        n.jointId = std::uint32_t(s.nodes.size());
        s.nodes.push_back(n);
    }
    return s;
}

// Counts every recomputation the proxy asks of the skeleton.
class CountingProxy final : public C::PhysicsController::JointProxy {
public:
    using JointProxy::JointProxy;
    std::vector<std::int32_t> recomputed;

protected:
    // Notes the joint and then lets the base do the work, so the list also gives the order of the
    // recomputations.
    void UpdateSkeletonJoint(std::int32_t joint) override {
        recomputed.push_back(joint);
        JointProxy::UpdateSkeletonJoint(joint);
    }
};

// Counts the calls of the virtual factory method, which tells how often Setup makes a joint proxy.
class CountingController final : public C::PhysicsController {
public:
    using PhysicsController::PhysicsController;
    int made = 0;

protected:
    JointProxy* MakeJointProxy(CharacterSkeletonNode* skeleton, ::Varn::Kiva::Engine::Fw::SceneObject::ModelObject* model) override {
        ++made;
        return PhysicsController::MakeJointProxy(skeleton, model);
    }
};

class JointProxyTest : public skeltest::SkeletonFixture {
protected:
    void SetUp() override {
        SkeletonFixture::SetUp();
        resource_ = Make(Body(), "body");
        ASSERT_TRUE(resource_);
        character_ = SG::CharacterSkeletonNode::Create(resource_.Get(), nullptr, false);
        ASSERT_NE(nullptr, character_);
        // The matrices are brought up to date before the proxy exists, so the tests start with
        // valid world matrices and no dirty joints.
        character_->GetSkeleton()->UpdateAllMatrices();
        proxy_ = new CountingProxy(character_, nullptr);
        ASSERT_NE(nullptr, proxy_);
    }
    // The proxy goes before the skeleton it works on, and the skeleton before the reference to its
    // resource is dropped.
    void TearDown() override {
        delete proxy_;
        SG::CharacterSkeletonNode::Destroy(character_);
        resource_ = SG::ReferencePtr<R::SkeletonResourceNode>();
        SkeletonFixture::TearDown();
    }
    // Passes the rotation as a matrix and the translation on its own. It asks for no update, so
    // the joint stays marked until something queries it.
    void Write(std::int32_t joint, const Quaternion& q, const Vector& t) {
        Matrix44 m;
        m.makeRotationQuaternion(q);
        proxy_->SetJointTransform(joint, m, t);
    }

    SG::ReferencePtr<R::SkeletonResourceNode> resource_;
    SG::CharacterSkeletonNode* character_ = nullptr;
    CountingProxy* proxy_ = nullptr;
};

TEST_F(JointProxyTest, RecordsNamesAndParentsComeFromTheSkeleton) {
    EXPECT_EQ(6, proxy_->GetJointCount());
    EXPECT_EQ(-1, proxy_->FindJoint(nullptr));
    EXPECT_EQ(-1, proxy_->FindJoint("tail"));
    EXPECT_EQ(kChest, proxy_->FindJoint("chest"));
    EXPECT_STREQ("hand_l", proxy_->GetJointName(kHandL));
    const std::int32_t parents[] = {-1, 0, 1, 2, 2, 3};
    for (std::int32_t j = 0; j < 6; ++j) {
        EXPECT_EQ(parents[j], proxy_->GetParentJoint(j)) << j;
        const auto* r = proxy_->GetRecord(j);
        // 0xffff says that the joint's child list has not been built.
        EXPECT_EQ(0xffff, r->childStart);
        EXPECT_EQ(0, r->dirty);
        EXPECT_EQ(0, r->written);
    }
    EXPECT_EQ(-1, proxy_->GetParentJoint(-3));
    EXPECT_TRUE(proxy_->recomputed.empty());
    // Lists for all six joints take five children and six end marks, 11 entries, so a capacity of
    // 12 holds them without growing.
    EXPECT_GE(proxy_->GetChildLists().Capacity(), 12u);
}

TEST_F(JointProxyTest, AWriteMarksTheSubtreeAndAQueryRecomputesFromTheTopmostDirtyJointOnce) {
    // The quaternion holds the sine and cosine of half the angle, pi / 4.
    const Quaternion quarter(0, 0, std::sin(0.7853982f), std::cos(0.7853982f));  // 90 degrees about z
    // The translation is the one the chest already had, so only the turn moves the joints below
    // it.
    Write(kChest, quarter, Vector(0, 1, 0, 1));
    for (std::int32_t j : {kChest, kArmL, kArmR, kHandL}) {
        EXPECT_EQ(1, proxy_->GetRecord(j)->dirty) << j;
        EXPECT_EQ(1, proxy_->GetRecord(j)->written) << j;
    }
    for (std::int32_t j : {kRoot, kSpine}) EXPECT_EQ(0, proxy_->GetRecord(j)->dirty) << j;
    // Child lists are built on first need: chest's (3, 4), then arm_l's (5), arm_r's, hand_l's.
    const auto& lists = proxy_->GetChildLists();
    ASSERT_GE(lists.Size(), 4u);
    EXPECT_EQ(3, lists[0]);
    EXPECT_EQ(4, lists[1]);
    EXPECT_EQ(0xffff, lists[2]);

    Matrix44 hand;
    proxy_->GetJointWorldMatrix(&hand, kHandL);
    // The walk starts at the chest, the highest dirty joint above the hand, and goes down the path
    // to it. arm_r is dirty too but lies off the path, so it is left out.
    EXPECT_EQ((std::vector<std::int32_t>{kChest, kArmL, kHandL}), proxy_->recomputed);
    // The chest turned a quarter about z: the hand, 1 then 1 along the arm's x, lies along +y.
    EXPECT_NEAR(0.0f, hand[3].x, 1e-4f);
    // 2 is the chest's height, 1 the arm's offset, and the last 2 the hand's offset of 1 under the
    // arm's scale of 2.
    EXPECT_NEAR(2.0f + 1.0f + 2.0f, hand[3].y, 1e-4f);
    proxy_->recomputed.clear();
    proxy_->GetJointWorldMatrix(&hand, kHandL);
    EXPECT_TRUE(proxy_->recomputed.empty());
    // arm_r stays dirty until asked for; UpdateDirtyJoints takes what is left.
    EXPECT_EQ(1, proxy_->GetRecord(kArmR)->dirty);
    // Answers 6, the same as the joint count, although only arm_r still needs work.
    EXPECT_EQ(6, proxy_->UpdateDirtyJoints());
    EXPECT_EQ((std::vector<std::int32_t>{kArmR}), proxy_->recomputed);

    // A second write on a joint already marked leaves the marks alone.
    proxy_->recomputed.clear();
    Write(kHandL, quarter, Vector(1, 0, 0, 1));
    Write(kHandL, quarter, Vector(1, 0, 0, 1));
    // Asked for the whole subtree, it recomputes only the hand, once, since the other joints are
    // no longer dirty.
    proxy_->UpdateJointSubtree(kChest);
    EXPECT_EQ((std::vector<std::int32_t>{kHandL}), proxy_->recomputed);
    // Negative indexes are ignored by writes and subtree updates.
    Write(-1, quarter, Vector(0, 0, 0, 1));
    proxy_->UpdateJointSubtree(-1);
    EXPECT_EQ(0, proxy_->GetRecord(kRoot)->dirty);
}

TEST_F(JointProxyTest, NegativeIndexAndUnscaledAxes) {
    Matrix44 m;
    // Without a model object the negative index answers the identity.
    proxy_->GetJointWorldMatrix(&m, -1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(i == j ? 1.0f : 0.0f, m[i][j]);
    // arm_l is scaled by 2: its world axes are twice as long, the unscaled ones unit length.
    proxy_->GetJointWorldMatrix(&m, kArmL);
    EXPECT_NEAR(2.0f, std::sqrt(m[0].x * m[0].x + m[0].y * m[0].y + m[0].z * m[0].z), 1e-4f);
    Matrix44 unit;
    proxy_->GetJointWorldMatrixUnscaled(&unit, kArmL);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(1.0f, std::sqrt(unit[i].x * unit[i].x + unit[i].y * unit[i].y + unit[i].z * unit[i].z), 1e-5f);
    // Only the axes lose the scale; the translation row is the same in both matrices.
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m[3][j], unit[3][j]);
    Vector p;
    proxy_->GetJointWorldPosition(&p, kArmL);
    EXPECT_FLOAT_EQ(m[3].x, p.x);
    // The local matrix of a written joint is the override.
    const Quaternion q(0, std::sin(0.25f), 0, std::cos(0.25f));
    Write(kSpine, q, Vector(0, 3, 0, 1));
    proxy_->GetJointLocalMatrix(&m, kSpine);
    Matrix44 expected;
    expected.makeRotationQuaternion(q);
    // The spine's scale is 1, so its rows can be compared with a pure rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(expected[i][j], m[i][j], 1e-5f);
    EXPECT_FLOAT_EQ(3.0f, m[3].y);
}

// Two things decide what a restore does: the snapshot gives the values, and the written flags pick
// the joints. arm_r was written before the second save cleared its flag, so it keeps -5, while
// hand_l goes from 7 back to 1.
TEST_F(JointProxyTest, SnapshotKeepsTheFirstPoseAndRestoresOnlyWrittenJoints) {
    EXPECT_FALSE(proxy_->IsSnapshotValid());
    Matrix44 before;
    proxy_->GetJointLocalMatrix(&before, kArmR);
    proxy_->SaveJointTransforms();
    EXPECT_TRUE(proxy_->IsSnapshotValid());
    const Quaternion q(0, 0, std::sin(0.3f), std::cos(0.3f));
    Write(kArmR, q, Vector(-5, 0, 0, 1));
    // A second save keeps the first snapshot and only clears the written flags.
    proxy_->SaveJointTransforms();
    EXPECT_EQ(0, proxy_->GetRecord(kArmR)->written);
    Write(kHandL, q, Vector(7, 0, 0, 1));
    proxy_->recomputed.clear();
    proxy_->RestoreJointTransforms(false);
    // The restore recomputes the joint itself, which is why it is no longer dirty afterwards.
    EXPECT_EQ((std::vector<std::int32_t>{kHandL}), proxy_->recomputed);
    Matrix44 m;
    proxy_->GetJointLocalMatrix(&m, kHandL);
    EXPECT_FLOAT_EQ(1.0f, m[3].x);  // put back from the snapshot
    proxy_->GetJointLocalMatrix(&m, kArmR);
    EXPECT_FLOAT_EQ(-5.0f, m[3].x);  // written before the second save: not put back
    EXPECT_EQ(0, proxy_->GetRecord(kHandL)->dirty);
    EXPECT_EQ(0, proxy_->GetRecord(kHandL)->written);
    // Passing true also gives up the snapshot, so that a later save can take a new one.
    proxy_->RestoreJointTransforms(true);
    EXPECT_FALSE(proxy_->IsSnapshotValid());
    // The next save takes the pose as it is now.
    proxy_->SaveJointTransforms();
    proxy_->UpdateDirtyJoints();  // a joint still marked dirty takes no new written mark
    Write(kArmR, Quaternion(0, 0, 0, 1), Vector(0, 0, 0, 1));
    EXPECT_EQ(1, proxy_->GetRecord(kArmR)->written);
    proxy_->RestoreJointTransforms(false);
    proxy_->GetJointLocalMatrix(&m, kArmR);
    // The value from the third save, not the -1 the skeleton was built with.
    EXPECT_FLOAT_EQ(-5.0f, m[3].x);
}

TEST_F(JointProxyTest, BoundsWithoutADrawableAreQuietNaNs) {
    Aabb box;
    proxy_->GetBounds(&box);
    // NaN is not equal to itself, so isnan is needed; the fourth component is checked as well.
    for (const Vector* v : {&box.min, &box.max})
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan((*v)[i]));
    proxy_->SetBounds(box);  // nothing to set
    EXPECT_EQ(nullptr, proxy_->GetIKController());
}

// --- controller ---

class ControllerTest : public ::testing::Test {
protected:
    // Makes a plain resource node, used as the top of a tree and also as an inner group.
    SG::ReferencePtr<R::ResourceNode> Root() {
        return SG::ReferencePtr<R::ResourceNode>(new (sgtest::kTestTag) R::ResourceRoot(R::NameKey("model")));
    }
    // The tests declare each image before its node, so the bytes stay in place for as long as the
    // node may read them.
    SG::ReferencePtr<R::ResourceNode> PhysicsNode(const char* name, std::vector<unsigned char>& image) {
        return SG::ReferencePtr<R::ResourceNode>(C::PhysicsResourceNode::CreateFromBytes(
            R::MakeTypeCode("phb"), name, image.data(), std::uint32_t(image.size())));
    }
};

TEST_F(ControllerTest, SetupBuildsEveryPhysicsNodeOfTheTreeAndAnswersFalse) {
    insttest::Image first, second;
    first.Object(9, "wind_a", true, 32);
    first.Object(9, "wind_b", true, 32);
    second.Object(9, "wind_c", true, 32);
    SG::ReferencePtr<R::ResourceNode> root = Root();
    SG::ReferencePtr<R::ResourceNode> group = Root();
    auto a = PhysicsNode("phys_a", first.Finish());
    auto b = PhysicsNode("phys_b", second.Finish());
    ASSERT_TRUE(a && b);
    root->AddChild(SG::ReferencePtr<SG::DagNode>(a.Get()));
    root->AddChild(SG::ReferencePtr<SG::DagNode>(group.Get()));
    group->AddChild(SG::ReferencePtr<SG::DagNode>(b.Get()));
    EXPECT_TRUE(C::PhysicsController::HasPhysicsResource(root.Get()));
    // `group` holds no records itself; the search finds phys_b below it.
    EXPECT_TRUE(C::PhysicsController::HasPhysicsResource(group.Get()));

    CountingController controller(nullptr);
    EXPECT_EQ(0, controller.GetObjectCount());
    // The result is false although everything was built, so it says nothing about success; the
    // checks below look at the state instead.
    EXPECT_FALSE(controller.Setup(root.Get()));
    // One joint proxy serves both physics nodes.
    EXPECT_EQ(1, controller.made);
    ASSERT_NE(nullptr, controller.GetJointProxy());
    ASSERT_NE(nullptr, controller.GetMeshProxy());
    EXPECT_EQ(controller.GetJointProxy(), controller.GetPhysicsInstance()->GetJointProxy());
    EXPECT_EQ(3, controller.GetObjectCount());
    // Objects are numbered through the tree: phys_a gives 0 and 1, and phys_b under the group
    // gives 2.
    EXPECT_EQ(2, controller.FindObject("wind_c"));
    EXPECT_STREQ("wind_b", controller.GetObjectName(1));
    EXPECT_EQ(-1, controller.FindObject("nothing"));
    EXPECT_EQ(-1, controller.FindObject(nullptr));
    EXPECT_EQ(nullptr, controller.GetActor());

    controller.SetControllerFactor(0.25f);
    EXPECT_FLOAT_EQ(0.25f, controller.GetControllerFactor());
    // The two factors are kept apart: setting the controller's leaves the instance's at 1.
    EXPECT_FLOAT_EQ(1.0f, controller.GetInstanceFactor());
    controller.SetInstanceFactor(0.5f);
    EXPECT_FLOAT_EQ(0.5f, controller.GetPhysicsInstance()->GetRateB());

    controller.Release();
    EXPECT_EQ(nullptr, controller.GetJointProxy());
    EXPECT_EQ(nullptr, controller.GetMeshProxy());
    // The instance outlives Release, so its pointer to the old proxy has to be cleared.
    EXPECT_EQ(nullptr, controller.GetPhysicsInstance()->GetJointProxy());
    EXPECT_EQ(0, controller.GetObjectCount());
    EXPECT_FALSE(controller.Setup(nullptr));
    // Setup makes the proxies anew even without a resource tree.
    EXPECT_EQ(2, controller.made);
    EXPECT_NE(nullptr, controller.GetJointProxy());
}

// The chain flag is the value every chain (kind 4) instance keeps; other kinds are left alone
// and a value past a byte keeps its low byte.
TEST_F(ControllerTest, TheChainFlagReachesEveryChainInstance) {
    insttest::Image image;
    image.Object(4, "hair_a", true, 60);
    image.Object(9, "wind", true, 32);
    image.Object(4, "hair_b", true, 60);
    SG::ReferencePtr<R::ResourceNode> root = Root();
    auto node = PhysicsNode("phys", image.Finish());
    ASSERT_TRUE(node);
    root->AddChild(SG::ReferencePtr<SG::DagNode>(node.Get()));
    C::PhysicsController controller(nullptr);
    controller.Setup(root.Get());
    KC::PhysicsInstance* instance = controller.GetPhysicsInstance();
    ASSERT_EQ(3, instance->GetSlotCount());
    std::vector<KC::ChainInstance*> chains;
    for (std::int32_t i : {0, 2}) {
        ASSERT_NE(nullptr, instance->GetObjectInstance(i));
        // The static_cast below is valid only for kind 4.
        ASSERT_EQ(4, instance->GetObjectKind(i));
        chains.push_back(static_cast<KC::ChainInstance*>(instance->GetObjectInstance(i)));
    }
    // 0x105 is 261, and its low byte is 5. The 0 after the 3 shows that each call overwrites the
    // value instead of adding to it.
    for (const auto& [value, kept] : {std::pair<std::int32_t, int>{3, 3}, {0, 0}, {0x105, 5}}) {
        controller.SetChainFlag(value);
        for (KC::ChainInstance* chain : chains) EXPECT_EQ(kept, chain->GetCountValue()) << value;
    }
    EXPECT_EQ(9, instance->GetObjectKind(1));
}

// Two physics nodes over movable blocks: the one instance reads each node's records through
// that node's own memory, also after only the second block moved.
TEST_F(ControllerTest, EachPhysicsNodesRecordsFollowTheirOwnBlock) {
    memtest::SeparateHeap heap{16384, 0, 16, 16};
    insttest::Image first, second;
    first.Object(9, "wind_a", true, 32);
    second.Object(9, "wind_b", true, 32);
    second.Object(9, "wind_c", true, 32);
    const std::vector<unsigned char>& a = first.Finish();
    const std::vector<unsigned char>& b = second.Finish();
    Alt::IHandle* ha = heap->AllocateHandle(std::uint32_t(a.size()), 16, "first");
    // Sits between the two blocks; freeing it later leaves the gap that makes the second block
    // move.
    Alt::IHandle* filler = heap->AllocateHandle(1024, 16, "filler");
    Alt::IHandle* hb = heap->AllocateHandle(std::uint32_t(b.size()), 16, "second");
    ASSERT_TRUE(ha && filler && hb);
    std::memcpy(ha->GetAddress(), a.data(), a.size());
    std::memcpy(hb->GetAddress(), b.data(), b.size());
    C::PhysicsResourceNodeFactory factory;
    const std::uint32_t kind = R::MakeTypeCode("phb");
    SG::ReferencePtr<R::ResourceNode> root = Root();
    SG::ReferencePtr<R::ResourceNode> na(factory.CreateNode(&kind, "phys_a", ha, 0));
    SG::ReferencePtr<R::ResourceNode> nb(factory.CreateNode(&kind, "phys_b", hb, 0));
    ASSERT_TRUE(na && nb);
    root->AddChild(SG::ReferencePtr<SG::DagNode>(na.Get()));
    root->AddChild(SG::ReferencePtr<SG::DagNode>(nb.Get()));
    {
        // The inner block ends the controller before the nodes and the handles go.
        C::PhysicsController controller(nullptr);
        controller.Setup(root.Get());
        ASSERT_EQ(3, controller.GetObjectCount());
        const void* before = hb->GetAddress();
        heap->FreeHandle(filler);
        heap->CompactLow();
        // Without a real move the name checks below would prove nothing.
        ASSERT_NE(before, hb->GetAddress());
        // Whatever now lies where the second block was says nothing.
        Alt::IHandle* scrap = heap->AllocateHandle(1024, 16, "scrap");
        ASSERT_NE(nullptr, scrap);
        // If an old address were still in use, a read there could now find zeros instead of the
        // names.
        std::memset(scrap->GetAddress(), 0, 1024);
        EXPECT_STREQ("wind_a", controller.GetObjectName(0));
        EXPECT_STREQ("wind_b", controller.GetObjectName(1));
        EXPECT_STREQ("wind_c", controller.GetObjectName(2));
        EXPECT_EQ(2, controller.FindObject("wind_c"));
        controller.Release();
        heap->FreeHandle(scrap);
    }
    // The nodes were made over the handles, so all references to them are dropped before the
    // handles are freed. The root goes first, as it refers to both.
    root = {};
    na = {};
    nb = {};
    heap->FreeHandle(ha);
    heap->FreeHandle(hb);
}

TEST_F(ControllerTest, ATreeWithoutPhysicsHasNoPhysicsResource) {
    SG::ReferencePtr<R::ResourceNode> root = Root();
    SG::ReferencePtr<R::ResourceNode> child = Root();
    root->AddChild(SG::ReferencePtr<SG::DagNode>(child.Get()));
    EXPECT_FALSE(C::PhysicsController::HasPhysicsResource(root.Get()));
    EXPECT_FALSE(C::PhysicsController::HasPhysicsResource(nullptr));
    C::PhysicsController controller(nullptr);
    EXPECT_FALSE(controller.Setup(root.Get()));
    // Setup answers false with physics nodes too, so the count is what shows that nothing was
    // built.
    EXPECT_EQ(0, controller.GetObjectCount());
}

// --- mesh proxy ---

// A mesh of two streams (0 and 1) of two vertices each.
class TwoStreamMesh final : public C::PhysicsController::MeshProxy {
public:
    using MeshProxy::MeshProxy;

protected:
    // Puts the stream in x and the vertex in y, so a result shows which entry it came from. The
    // stream is checked first: stream 64, vertex 2 is reported as a missing stream.
    Read ReadVertex(std::int32_t, std::uint16_t stream, std::uint16_t vertex, Vector& position, Vector& normal,
                    Vector& tangent) override {
        if (stream > 1) return Read::kNoStream;
        if (vertex >= 2) return Read::kNoVertex;
        position = Vector(float(stream), float(vertex), 0, 1);
        normal = Vector(0, 1, 0, 0);
        tangent = Vector(1, 0, 0, 0);
        return Read::kDone;
    }
};

TEST(MeshProxyTest, PreconditionsAndEntriesTheMeshLacks) {
    C::PhysicsController::MeshProxy bare(nullptr);
    Vector p[3], n[3], t[3];
    const std::uint16_t streams[3] = {0, 1, 64};
    const std::uint16_t vertices[3] = {0, 1, 2};
    EXPECT_FALSE(bare.GetVertices(p, n, t, 0, streams, vertices, 3));
    EXPECT_FALSE(bare.CanGetVertices(p, n, t, 0, streams, vertices, 3, 0));
    EXPECT_EQ(-1, bare.FindMesh("body"));

    // Any non-null pointer does, as the preconditions only ask for one.
    auto* drawable = reinterpret_cast<C::PhysicsController::DrawableObject*>(&p[0]);  // never read by the double
    TwoStreamMesh mesh(drawable);
    EXPECT_FALSE(mesh.GetVertices(p, n, t, -1, streams, vertices, 3));
    EXPECT_FALSE(mesh.GetVertices(p, n, t, 0, streams, vertices, 0));
    EXPECT_FALSE(mesh.CanGetVertices(p, n, t, 0, streams, vertices, 0, 0));
    // True although the third entry, stream 64, does not exist: only the arguments are checked,
    // not the entries.
    EXPECT_TRUE(mesh.CanGetVertices(p, n, t, 0, streams, vertices, 3, 0));

    // 9 is never produced by ReadVertex above, so a changed entry stands out.
    const Vector untouched(9, 9, 9, 9);
    struct Case {
        std::uint16_t streams[3];
        std::uint16_t vertices[3];
        bool filled[3];
    };
    const Case cases[] = {
        {{0, 1, 64}, {0, 1, 2}, {true, true, false}},      // stream 64: absent, no stop
        {{1, 0, 1}, {1, 5, 0}, {true, false, true}},       // vertex past the stream: absent
        {{2, 0, 65535}, {0, 0, 65535}, {false, true, false}},
    };
    for (const Case& c : cases) {
        // Reset for each case, or entries filled by the one before would pass for written ones.
        for (int i = 0; i < 3; ++i) p[i] = n[i] = t[i] = untouched;
        memtest::LogCapture log;
        // Missing entries do not make the call fail; they are passed over and the rest is filled.
        EXPECT_TRUE(mesh.GetVertices(p, n, t, 0, c.streams, c.vertices, 3));
        bool anyMissing = false;
        for (int i = 0; i < 3; ++i) {
            if (c.filled[i]) {
                EXPECT_FLOAT_EQ(float(c.streams[i]), p[i].x) << i;
                EXPECT_FLOAT_EQ(float(c.vertices[i]), p[i].y) << i;
                EXPECT_FLOAT_EQ(1.0f, n[i].y) << i;
                EXPECT_FLOAT_EQ(1.0f, t[i].x) << i;
            } else {
                EXPECT_FLOAT_EQ(9.0f, p[i].x) << i;
                EXPECT_FLOAT_EQ(9.0f, n[i].x) << i;
                EXPECT_FLOAT_EQ(9.0f, t[i].x) << i;
                anyMissing = anyMissing || c.streams[i] >= 64 || c.vertices[i] >= 2;
            }
        }
        // A call logs one line however many entries are missing: the third case lacks two and
        // still logs one.
        EXPECT_EQ(anyMissing ? 1u : 0u, log.Lines().size());
    }
}

}  // namespace
