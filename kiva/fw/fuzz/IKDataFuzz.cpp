// libFuzzer entry over a model's IK data block: the input is the block as a resource package
// hands it over. It is copied into an IK resource node and read the way the IK controller
// reads it; every name the reader accepts is walked to its end. Nothing may read outside.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <Kiva/Engine/Fw/SceneObject/Controllers/IKResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKData.h>

namespace {

namespace IK = ::Varn::Kiva::Engine::Fw::SceneObject::IK;
namespace C = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;

std::size_t Walk(const char* name) { return name ? std::strlen(name) : 0; }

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
                for (const IK::IKDataConstraint& c : solver.constraints)
                    sink = sink + Walk(c.joint) + c.descriptor[c.available - 1];
            }
        for (const char* name : ik.jointNames) sink = sink + Walk(name);
        for (const char* name : ik.elementNames) sink = sink + Walk(name);
        for (const IK::IKDataNamedPoint& p : ik.namedPoints) sink = sink + Walk(p.joint);
        for (const IK::IKDataJointValue& v : ik.presetItems) sink = sink + Walk(v.joint);
        for (const IK::IKDataJointValue& v : ik.fatScales) sink = sink + Walk(v.joint);
    }
    return 0;
}
