// libFuzzer entry over the skeleton binary reader: the input is a whole skeleton binary. It
// is loaded twice (the second load sees the converted bytes); when accepted, every node is
// read through the container, a skeleton is built from it (global space), every joint is
// looked up by name, and the matrices and joint operators are run. Nothing may read outside
// the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <Kiva/Engine/Dw/ResourceLoader/HierarchyData.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace RL = ::Varn::Kiva::Engine::Dw::ResourceLoader;

void Quiet(const char*, int) {}
int QuietEngine(const char*, int) { return 0; }

void ReadAll(RL::HierarchyDataContainer& c) {
    volatile float sink = 0;
    for (int i = 0; i < c.GetNodeCount(); ++i) {
        if (!c.SelectNodeByIndex(i)) continue;
        sink = sink + float(std::strlen(c.GetNodeName()) + std::strlen(c.GetNodeSecondName()) +
                            std::strlen(c.GetNodeTypeName())) +
               c.GetNodeTranslationZ() + c.GetNodeRotation()[3] + c.GetNodeScaleX() + c.GetNodeMatrix()[15] +
               float(c.GetNodeBlock()[5] + c.GetNodeParent() + c.GetNodeJointId());
        (void)c.SelectNodeByName(c.GetNodeName());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SG::logCallback = &Quiet;
    ::Varn::Kiva::Engine::engineLogCallback = &QuietEngine;
    // An exact-size, 16-byte aligned copy: the reader converts in place.
    auto* bytes = static_cast<unsigned char*>(std::aligned_alloc(16, (size + 15) / 16 * 16 + 16));
    if (size) std::memcpy(bytes, data, size);
    for (int pass = 0; pass < 2; ++pass) {
        RL::HierarchyDataContainer container;
        if (RL::LoadSkeletonBinary(bytes, size, &container, nullptr)) {
            ReadAll(container);
            SG::Skeleton skeleton;
            RL::IHierarchyData* list[1] = {&container};
            if (skeleton.BuildFromHierarchy(1, list)) {
                for (int i = 0; i < skeleton.GetJointCount(); ++i) (void)skeleton.FindJointIndex(skeleton.GetJoint(i)->GetName());
                skeleton.UpdateAllMatrices();
                skeleton.RunOperators();
                (void)skeleton.GetSubtreeJoints(0);
            }
        }
    }
    std::free(bytes);
    return 0;
}
