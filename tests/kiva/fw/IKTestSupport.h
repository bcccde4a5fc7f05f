// IK tests: an arm skeleton (root, spine, upper_arm, forearm, hand, head, each one unit from
// its parent), an IK block from the text writer wrapped in an fbib node, and the controller
// built over both. The engine log is captured.
#pragma once
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinaryParser.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKAnalyticSolvers.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKSolver.h>

#include <memory>
#include <string>
#include <vector>

#include <writers/ElementIdWriter.h>
#include "../dw/SceneGraph/SkeletonTestSupport.h"
#include <writers/IKDataWriter.h>

namespace iktest {

namespace IK = ::Varn::Kiva::Engine::Fw::SceneObject::IK;
namespace C = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;
namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace EI = ::Varn::Kiva::Engine::Dw::SceneGraph::ElementId;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
using skeltest::Math::Quaternion;
using skeltest::Math::Vector;

// At this rate a 60 Hz frame lasts 5000 ticks and half a second is 150000.
inline constexpr std::int32_t kTicksPerSecond = 300000;

// The values are indices into the joints table of ArmSkeleton, so the two must keep the same
// order. The table also gives each node a jointId equal to its index.
enum ArmJoint { kRoot, kSpine, kUpperArm, kForearm, kHand, kHead };

// The offsets are local to the parent. Without rotations they add up to root (0,0), spine (0,1),
// upper_arm (1,1), forearm (2,1), hand (3,1) and head (0,2), which puts the arm in a straight line
// along x.
inline skltest::Skeleton ArmSkeleton() {
    skltest::Skeleton s;
    const struct {
        const char* name;
        std::int32_t parent;
        float x, y;
    } joints[] = {{"root", -1, 0, 0},    {"spine", 0, 0, 1}, {"upper_arm", 1, 1, 0},
                  {"forearm", 2, 1, 0}, {"hand", 3, 1, 0},  {"head", 1, 0, 1}};
    // A parent has to come before its children in the table, because the parent number is the
    // index of a node already pushed.
    for (const auto& j : joints) {
        skltest::Node n;
        n.name = j.name;
        n.type = j.parent < 0 ? "JointRootNode" : "NullNode";
        n.parent = j.parent;
        n.translation[0] = j.x;
        n.translation[1] = j.y;
        // Read before the push, so the size is the index this node is about to get.
        n.jointId = std::uint32_t(s.nodes.size());
        s.nodes.push_back(n);
    }
    return s;
}

class IKFixture : public skeltest::SkeletonFixture {
protected:
    // MakeSkeleton is virtual and is called here rather than in a constructor, so a derived
    // fixture can supply another rig.
    void SetUp() override {
        SkeletonFixture::SetUp();
        skeletonResource_ = Make(MakeSkeleton(), "arm");
        ASSERT_TRUE(skeletonResource_);
        elbtest::ElementIds ids;
        elbtest::Element tip{"hand", "hand_tip"};
        tip.position[0] = 0.5f;
        ids.elements = {tip};
        elementBytes_ = elbtest::Write(ids);
        // The parser gets a raw pointer into elementBytes_, which is a member so that the bytes
        // stay in place after SetUp returns.
        auto* parser = new (sgtest::kTestTag) EI::ElementIdBinaryParser(elementBytes_.data(), elementBytes_.size());
        character_ = SG::CharacterSkeletonNode::Create(skeletonResource_.Get(), parser, true);
        ASSERT_NE(nullptr, character_);
        sk_ = character_->GetSkeleton();
        sk_->UpdateAllMatrices();
    }
    // Teardown goes from user to used: the controller was built from raw pointers to the IK node
    // and the character, so it goes first, and the skeleton resource follows the character made
    // from it.
    void TearDown() override {
        controller_.reset();
        ikNode_ = SG::ReferencePtr<C::IKResourceNode>();
        SG::CharacterSkeletonNode::Destroy(character_);
        skeletonResource_ = SG::ReferencePtr<R::SkeletonResourceNode>();
        SkeletonFixture::TearDown();
    }
    virtual skltest::Skeleton MakeSkeleton() { return ArmSkeleton(); }
    // Needs the character from SetUp. The returned reference, and whatever Layer, Pose, Solver and
    // Constraint reach through the controller, is good until the next Build or TearDown.
    C::IKController& Build(const std::string& description) {
        block_ = WriteIKData(description);
        ikNode_ = SG::ReferencePtr<C::IKResourceNode>(C::IKResourceNode::CreateCopy(
            "arm_ik", R::MakeTypeCode("fbib"), block_.bytes.data(), std::uint32_t(block_.bytes.size())));
        controller_.reset(new C::IKController(nullptr, ikNode_.Get(), character_));
        return *controller_;
    }
    void Frame(std::int32_t ticks) { controller_->Update(&ticks); }
    // This and the accessors below dereference without a check, so Build must have run and the
    // indices must exist in the description given to it.
    IK::IKLayer& Layer(std::int32_t i) { return *controller_->GetIKLayer(i); }
    IK::IKPoseBuffer& Pose(std::int32_t layer = 0) { return *Layer(layer).GetPoseBuffer(); }
    IK::IKSolver& Solver(std::int32_t layer, std::int32_t i) { return *Layer(layer).GetSolverAt(i); }
    IK::IKConstraint& Constraint(std::int32_t layer, std::int32_t solver, std::int32_t i) {
        return *Solver(layer, solver).GetConstraint(i);
    }
    // Level-3 lines holding text.
    int Reports(const std::string& text) const {
        int n = 0;
        // The comparison yields 0 or 1 and is added to n, so a line that holds the text twice
        // still counts once.
        for (const auto& l : engineLog_.Lines()) n += l.first == 3 && l.second.find(text) != std::string::npos;
        return n;
    }
    // The joint's world position from the skeleton as written back.
    Vector SkeletonWorld(std::int32_t node) {
        // World matrices are derived from the local ones, so they are recomputed before reading.
        // Row 3 holds the translation.
        sk_->UpdateAllMatrices();
        return sk_->GetJointWorldMatrix(node)[3];
    }

    SG::ReferencePtr<R::SkeletonResourceNode> skeletonResource_;
    std::vector<unsigned char> elementBytes_;
    SG::CharacterSkeletonNode* character_ = nullptr;
    // Borrowed from character_; it is not released separately.
    SG::Skeleton* sk_ = nullptr;
    IKBlock block_;
    SG::ReferencePtr<C::IKResourceNode> ikNode_;
    std::unique_ptr<C::IKController> controller_;
};

// Ignores w, so points and directions can be mixed: (0,1,0) and (3,1,0) are 3 apart whatever their
// w.
inline float Distance(const Vector& a, const Vector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace iktest
