// libFuzzer entry over a model's IK data block: the input is the block as a resource package
// hands it over. It is copied into an IK resource node and read the way the IK controller
// reads it; every name the reader accepts is walked to its end. Then an IK controller is
// built from the node over a fixed skeleton holding the joint names of the seeds, runs two
// frames with every constraint enabled (kinds 4-7 read their payloads: probes, root-adjust
// entries, look-at followers), and is walked, asked for offsets and reset. Nothing
// may read outside the block or the controller's own tables.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKData.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>

#include <writers/SkeletonWriter.h>
#include "../../../kiva/memory/MovableTestSupport.h"

namespace {

namespace IK = ::Varn::Kiva::Engine::Fw::SceneObject::IK;
namespace C = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;

std::size_t Walk(const char* name) { return name ? std::strlen(name) : 0; }

// The skeleton every input is built over, made once.
SG::CharacterSkeletonNode* Character() {
    static SG::CharacterSkeletonNode* character = [] {
        ::Varn::Kiva::Engine::Dw::Renderer::CreateFixedMemoryContext();
        static memtest::SeparateHeap heap(64 * 1024, 0, 16, 16);
        ::Varn::Kiva::Engine::Memory::Alternative::SetResourceSeparateHeap(heap.Get());
        skltest::Skeleton s;
        const struct {
            const char* name;
            std::int32_t parent;
        } joints[] = {{"root", -1},   {"spine", 0}, {"upper_arm", 1}, {"forearm", 2}, {"hand", 3},
                      {"head", 1},    {"hips", 0},  {"knee", 6},      {"foot", 7}};
        for (const auto& j : joints) {
            skltest::Node n;
            n.name = j.name;
            n.type = j.parent < 0 ? "JointRootNode" : "NullNode";
            n.parent = j.parent;
            n.translation[0] = j.parent < 0 ? 0.0f : 0.5f;
            n.jointId = std::uint32_t(s.nodes.size());
            s.nodes.push_back(n);
        }
        const std::vector<unsigned char> bytes = skltest::Write(s);
        static SG::ReferencePtr<SG::Resource::SkeletonResourceNode> owner(
            SG::Resource::SkeletonResourceNode::CreateCopy(bytes.data(), std::uint32_t(bytes.size()), "fuzz"));
        return SG::CharacterSkeletonNode::Create(owner.Get(), nullptr, false);
    }();
    return character;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<C::IKResourceNode> node(
        C::IKResourceNode::CreateCopy("fuzz", 0, data, std::uint32_t(size)));
    if (!node) return 0;
    IK::IKData ik;
    volatile std::size_t sink = 0;
    if (!IK::ReadIKData(node->GetData(), node->GetDataSize(), ik)) {
        for (const IK::IKDataLayer& layer : ik.layers)
            for (const IK::IKDataSolver& solver : layer.solvers) {
                sink = sink + Walk(solver.mainJoint);
                for (const char* name : solver.chain) sink = sink + Walk(name);
                for (const IK::IKDataConstraint& c : solver.constraints) {
                    sink = sink + Walk(c.joint) + Walk(c.reference) + c.descriptor[c.available - 1];
                    for (const IK::IKDataRootEntry& e : c.rootEntries) sink = sink + Walk(e.feet[0]) + Walk(e.feet[1]);
                    for (const IK::IKDataFollower& f : c.followers) sink = sink + Walk(f.joint) + Walk(f.reference);
                    for (int k = 0; k < 2; ++k) sink = sink + Walk(c.jointProbes[k].joint) + Walk(c.footProbes[k].joint);
                }
            }
        for (const char* name : ik.jointNames) sink = sink + Walk(name);
        for (const char* name : ik.elementNames) sink = sink + Walk(name);
        for (const IK::IKDataNamedPoint& p : ik.namedPoints) sink = sink + Walk(p.joint);
        for (const IK::IKDataJointValue& v : ik.presetItems) sink = sink + Walk(v.joint);
        for (const IK::IKDataJointValue& v : ik.fatScales) sink = sink + Walk(v.joint);
    }
    SG::CharacterSkeletonNode* character = Character();
    if (!character) return 0;
    C::IKController controller(nullptr, node.Get(), character);
    for (auto* walk = controller.GetConstraints(ISO::kIKWalkAll); walk->IsValid(); walk->Next())
        walk->Get()->FadeIn(0.05f);
    std::int32_t ticks = 10000;
    controller.Update(&ticks);
    controller.ApplyPreset(1, 0.1f);
    controller.ApplyFatScale(0.5f);
    controller.RequestReset();
    controller.Update(&ticks);
    for (std::int32_t kind = 0; kind < 9; ++kind)
        for (auto* walk = controller.GetConstraintsByKind(kind); walk->IsValid(); walk->Next())
            sink = sink + std::size_t(walk->Get()->GetJointIndex());
    const auto offset = controller.GetElementOffset(0);
    sink = sink + std::size_t(offset.x != offset.x);
    controller.ApplyFatScale(0.0f);
    character->GetSkeleton()->ResetAllJoints();
    return 0;
}
