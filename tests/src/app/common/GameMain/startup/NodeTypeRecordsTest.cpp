// The scene-graph node type records of the whole program, engine and game: the parent tree,
// distinct non-zero numbers, and the kind tests that the finders and factories rely on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <Kiva/Engine/Cut/Plugins/CameraResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/CullingObject.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPackNode.h>
#include <Kiva/Engine/Dw/Renderer/MeshSubStreamNode.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/DependentResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ElementIdResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/TransformNode.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>
#include <app/common/animation/JointExpressionResourceNode.h>
#include <app/common/scene/action/AdditionalCollisionDataResourceNode.h>
#include <app/common/scene/action/FootSeResourceNode.h>
#include <app/common/scene/action/IKTargetLimitResourceNode.h>

namespace {

namespace E = ::Varn::Kiva::Engine;
namespace SG = E::Dw::SceneGraph;
namespace SGR = SG::Resource;
namespace R = E::Dw::Renderer;
namespace Ctl = E::Fw::SceneObject::Controllers;
namespace Fx = E::KivaVfx::Kax::Sgnode;
using SG::NodeTypeInfo;

// A node that answers with any record, so each record's chain is walked as a node's would be.
class RecordNode : public SG::Node {
public:
    // Keeps the pointer, not a copy, so the record must outlive the node. Null is accepted and
    // gives a node without a record, which the last test uses.
    explicit RecordNode(const NodeTypeInfo* record) : record_(record) {}
    // The only thing the kind tests need from a node here, so a record can be tested without
    // building the real node class and its resources.
    const NodeTypeInfo* GetTypeInfo() const override { return record_; }

private:
    const NodeTypeInfo* record_;
};

// One row of the expected tree. The parent is written out by hand rather than read from the
// record, so that a record with a wrong parent can be told from a right one.
struct Record {
    const char* name;
    const NodeTypeInfo* record;
    const NodeTypeInfo* parent;  // null for the root
};

// The game's own loader node is private to its unit; the other 43 records of the program.
const std::vector<Record>& Records() {
    // Built once, on the first call. The rows hold addresses, so number and parent are read from
    // the live records when a test runs. A new node type needs a row here with its direct parent,
    // as the loops below see only what is listed.
    static const std::vector<Record> records = {
        {"FootSeResourceNode", &vireo::scene::FootSeResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"AdditionalCollisionDataResourceNode", &vireo::scene::AdditionalCollisionDataResourceNode::typeInfo,
         &SGR::ResourceNode::typeInfo},
        {"IKTargetLimitResourceNode", &vireo::scene::IKTargetLimitResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"JointExpressionResourceNode", &vireo::animation::JointExpressionResourceNode::typeInfo,
         &SGR::ResourceNode::typeInfo},
        {"CameraResourceNode", &E::Cut::Plugins::CameraResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        // Both derive from the cut-scene node, and the schedule controller asks for that kind.
        {"MccResourceNode", &E::Cut::Scheduler::MccResourceNode::typeInfo,
         &E::Cut::Scheduler::CutSceneResourceNode::typeInfo},
        {"AccResourceNode", &E::Cut::Scheduler::AccResourceNode::typeInfo,
         &E::Cut::Scheduler::CutSceneResourceNode::typeInfo},
        {"CutSceneResourceNode", &E::Cut::Scheduler::CutSceneResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"AnimationResourceNode", &E::Dw::Animation::AnimationResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"LightNode", &R::LightNode::typeInfo, &SG::TransformNode::typeInfo},
        {"DrawableObject", &R::DrawableObject::typeInfo, &R::DrawableNode::typeInfo},
        {"TextureResourceNodeDDX", &R::TextureResourceNodeDDX::typeInfo, &R::TextureResourceNode::typeInfo},
        {"TextureResourceNode", &R::TextureResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"MaterialPackNode", &R::MaterialPackNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"DrawableNode", &R::DrawableNode::typeInfo, &R::CullingObject::typeInfo},
        {"ModelResourceNode", &R::ModelResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"MaterialResourceNode", &R::MaterialResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"MeshSubStreamNode", &R::MeshSubStreamNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"CullingObject", &R::CullingObject::typeInfo, &SG::AttributedNode::typeInfo},
        {"ResourceNode", &SGR::ResourceNode::typeInfo, &SG::DagNode::typeInfo},
        {"ResourceRoot", &SGR::ResourceRoot::typeInfo, &SGR::ResourceNode::typeInfo},
        {"DefaultResourceNode", &SGR::DefaultResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"DagNode", &SG::DagNode::typeInfo, nullptr},
        {"AttributedNode", &SG::AttributedNode::typeInfo, &SG::DagNode::typeInfo},
        {"TransformNode", &SG::TransformNode::typeInfo, &SG::AttributedNode::typeInfo},
        {"ElementIdResourceNode", &SGR::ElementIdResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"SkeletonResourceNode", &SGR::SkeletonResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"DependentResourceNode", &SGR::DependentResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"PhysicsResourceNode", &Ctl::PhysicsResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"PathResourceNode", &Ctl::PathResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"LightProbResourceNode", &Ctl::LightProbResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"AttributeResourceNode", &Ctl::AttributeResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"IKResourceNode", &Ctl::IKResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"LayResourceNode", &E::Lay::Calyra::Resource::LayResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"SoundResourceNode", &E::Sd::Driver::SoundResourceNode::typeInfo, &SGR::ResourceNode::typeInfo},
        // A record of its own under the sound node: callers tell the default one apart.
        {"DefaultSoundResourceNode", &E::Sd::Driver::DefaultSoundResourceNode::typeInfo,
         &E::Sd::Driver::SoundResourceNode::typeInfo},
        {"LeafinsResourceSgnode", &Fx::LeafinsResourceSgnode::typeInfo, &Fx::LeafResourceSgnode::typeInfo},
        {"BaseResourceSgnode", &Fx::BaseResourceSgnode::typeInfo, &SGR::ResourceNode::typeInfo},
        {"TextureResourceSgnode", &Fx::TextureResourceSgnode::typeInfo, &Fx::BaseResourceSgnode::typeInfo},
        {"EffectResourceSgnode", &Fx::EffectResourceSgnode::typeInfo, &Fx::BaseResourceSgnode::typeInfo},
        {"LeafResourceSgnode", &Fx::LeafResourceSgnode::typeInfo, &Fx::BaseResourceSgnode::typeInfo},
        {"ModelResourceSgnode", &Fx::ModelResourceSgnode::typeInfo, &Fx::BaseResourceSgnode::typeInfo},
        {"RootResourceSgnode", &Fx::RootResourceSgnode::typeInfo, &Fx::BaseResourceSgnode::typeInfo},
    };
    // Returned by reference, and it has to stay so: the exactness test compares the addresses of
    // rows from two separate calls, which would differ if each call made a copy.
    return records;
}

// Checks the records' own data without any node: the number, its uniqueness and the parent
// pointer.
TEST(NodeTypeRecords, EveryRecordHasItsParentAndADistinctNonZeroNumber) {
    std::set<std::uint32_t> numbers;
    for (const Record& r : Records()) {
        // Zero is the number of a record that was not registered, so each record must have its
        // number by the time the tests run.
        EXPECT_NE(0u, r.record->typeNumber) << r.name << " registered before the entry";
        // insert reports false in second when the number is already in the set, so the failure
        // names the later of the two rows that share it.
        EXPECT_TRUE(numbers.insert(r.record->typeNumber).second) << r.name << " shares its number";
        // Compares addresses: the parent must be the very record listed, not one with equal
        // contents. For DagNode both sides are null.
        EXPECT_EQ(r.parent, r.record->parent) << r.name;
    }
    // Sums up the loop: if two of the 43 rows shared a number, the set would hold only 42.
    EXPECT_EQ(Records().size(), numbers.size());
}

// Puts each record behind a node and asks the two kind questions about it: IsKindOf, which also
// accepts ancestors, and IsExactly, which accepts the record alone.
TEST(NodeTypeRecords, EveryChainEndsAtDagNodeAndEveryRecordIsExactlyItself) {
    for (const Record& r : Records()) {
        const RecordNode node(r.record);
        // Holds for DagNode's own row too, where the chain is a single record and the node is of
        // its own kind.
        EXPECT_TRUE(SG::IsKindOf(&node, SG::DagNode::typeInfo)) << r.name;
        EXPECT_TRUE(SG::IsKindOf(&node, *r.record)) << r.name;
        // DagNode has no parent to ask about, and the pointer is dereferenced below.
        if (r.parent != nullptr) {
            EXPECT_TRUE(SG::IsKindOf(&node, *r.parent)) << r.name;
        }
        // Exactly of no other record of the program.
        for (const Record& other : Records())
            EXPECT_EQ(&other == &r, SG::IsExactly(&node, *other.record)) << r.name << " / " << other.name;
    }
}

// Spells out chains from different branches of the tree, with kinds that must match and near
// neighbours that must not. The loops above ask IsKindOf only for matches between listed records;
// the refusals are here.
TEST(NodeTypeRecords, TheKindTestsTheCallersMake) {
    const RecordNode ddx(&R::TextureResourceNodeDDX::typeInfo);
    // The full chain, from the node's own record up: TextureResourceNodeDDX, TextureResourceNode,
    // ResourceNode, DagNode.
    for (const NodeTypeInfo* kind : {&R::TextureResourceNodeDDX::typeInfo, &R::TextureResourceNode::typeInfo,
                                     &SGR::ResourceNode::typeInfo, &SG::DagNode::typeInfo})
        EXPECT_TRUE(SG::IsKindOf(&ddx, *kind));
    // TransformNode hangs under AttributedNode, the other branch below DagNode, so a shared root
    // alone must not make a match.
    EXPECT_FALSE(SG::IsKindOf(&ddx, SG::TransformNode::typeInfo));
    // A closer miss: MaterialPackNode and TextureResourceNode are both children of ResourceNode,
    // yet neither is of the other's kind.
    EXPECT_FALSE(SG::IsKindOf(&ddx, R::MaterialPackNode::typeInfo));

    const RecordNode light(&R::LightNode::typeInfo);
    // A light's chain goes through TransformNode and AttributedNode to DagNode and never meets
    // ResourceNode.
    for (const NodeTypeInfo* kind : {&SG::TransformNode::typeInfo, &SG::AttributedNode::typeInfo, &SG::DagNode::typeInfo})
        EXPECT_TRUE(SG::IsKindOf(&light, *kind));
    EXPECT_FALSE(SG::IsKindOf(&light, SGR::ResourceNode::typeInfo));
    // CullingObject and TransformNode are siblings under AttributedNode. A light is a transform,
    // so it must not pass for something that can be culled.
    EXPECT_FALSE(SG::IsKindOf(&light, R::CullingObject::typeInfo));

    // The deepest resource chain in the table: LeafinsResourceSgnode, LeafResourceSgnode,
    // BaseResourceSgnode, ResourceNode, DagNode. The walk must not stop after one or two steps.
    const RecordNode leafins(&Fx::LeafinsResourceSgnode::typeInfo);
    EXPECT_TRUE(SG::IsKindOf(&leafins, Fx::LeafResourceSgnode::typeInfo));
    EXPECT_TRUE(SG::IsKindOf(&leafins, Fx::BaseResourceSgnode::typeInfo));
    EXPECT_TRUE(SG::IsKindOf(&leafins, SGR::ResourceNode::typeInfo));
    // ModelResourceSgnode is a sibling of LeafResourceSgnode under the same base.
    EXPECT_FALSE(SG::IsKindOf(&leafins, Fx::ModelResourceSgnode::typeInfo));

    // Mcc and Acc share CutSceneResourceNode as their parent. A caller that asks for the parent
    // kind accepts both, while asking for one must refuse the other.
    const RecordNode mcc(&E::Cut::Scheduler::MccResourceNode::typeInfo);
    EXPECT_TRUE(SG::IsKindOf(&mcc, E::Cut::Scheduler::CutSceneResourceNode::typeInfo));
    EXPECT_FALSE(SG::IsKindOf(&mcc, E::Cut::Scheduler::AccResourceNode::typeInfo));

    const RecordNode drawable(&R::DrawableObject::typeInfo);
    // Two steps up: DrawableObject, DrawableNode, CullingObject. This is the reverse of the
    // light's case, as a drawable is a culling object and not a transform.
    EXPECT_TRUE(SG::IsKindOf(&drawable, R::CullingObject::typeInfo));
    EXPECT_FALSE(SG::IsKindOf(&drawable, SG::TransformNode::typeInfo));

    // Kinship runs upwards only: ResourceNode is of DagNode's kind, but a plain DagNode is not of
    // ResourceNode's.
    const RecordNode root(&SG::DagNode::typeInfo);
    EXPECT_FALSE(SG::IsKindOf(&root, SGR::ResourceNode::typeInfo)) << "a parent is never of its child's kind";
}

// Tries the unregistered record from both sides, as the node's own record and as the kind asked
// for, against each listed record.
TEST(NodeTypeRecords, ARecordNeverRegisteredMatchesNothing) {
    // The empty braces value-initialise it, and nothing registers it afterwards. It is declared
    // before the node that points to it and so outlives that node.
    const NodeTypeInfo unregistered{};
    const RecordNode node(&unregistered);
    for (const Record& r : Records()) {
        EXPECT_FALSE(SG::IsKindOf(&node, *r.record)) << r.name;
        // The other direction: a node with a registered record must not be taken for the
        // unregistered kind, neither through its chain nor exactly.
        const RecordNode real(r.record);
        EXPECT_FALSE(SG::IsKindOf(&real, unregistered)) << r.name;
        EXPECT_FALSE(SG::IsExactly(&real, unregistered)) << r.name;
    }
    // A node may also have no record at all. The kind test has to answer false for it, even for
    // DagNode, where each listed chain ends.
    const RecordNode none(nullptr);
    EXPECT_FALSE(SG::IsKindOf(&none, SG::DagNode::typeInfo));
}

}  // namespace
