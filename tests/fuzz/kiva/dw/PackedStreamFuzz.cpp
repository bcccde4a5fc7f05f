// libFuzzer entry over the packed joint stream: byte 0 of the input chooses the motion around
// the stream (bit 0 record layout A, bit 1 deferred scales, bit 2 additive, bit 3 five named
// tracks instead of one), byte 1 the time, and the rest is the stream as stored. The stream
// goes into the "SpuBinary" chunk of a motion binary from the fixture writer; the motion is
// checked, converted and built at attach, bound (the joint map) on a four-joint skeleton and
// evaluated directly, blended and additively. Nothing may read or write outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Dw/Animation/AnimationController.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/MotionComponent.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Animation/MotionLayerStack.h>
#include <Kiva/Engine/Dw/ResourceLoader/HierarchyData.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <writers/MotionWriter.h>
#include <writers/SkeletonWriter.h>

namespace {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace RL = ::Varn::Kiva::Engine::Dw::ResourceLoader;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;

void Quiet(const char*, int) {}
int QuietEngine(const char*, int) { return 0; }

// Joints j0-j3, each carrying the second name "Body", kept for the whole run.
SG::Skeleton* Bones() {
    static SG::Skeleton* skeleton = [] {
        skltest::Skeleton s = skltest::Chain(4);
        for (auto& node : s.nodes) node.second = "Body";
        static std::vector<unsigned char> binary = skltest::Write(s);
        static RL::HierarchyDataContainer container;
        if (!RL::LoadSkeletonBinary(binary.data(), binary.size(), &container, nullptr)) std::abort();
        auto* built = new SG::Skeleton();
        RL::IHierarchyData* list[1] = {&container};
        if (!built->BuildFromHierarchy(1, list)) std::abort();
        return built;
    }();
    return skeleton;
}

std::vector<std::uint8_t> Motion(std::uint8_t options, const std::uint8_t* stream, std::size_t size) {
    motiontest::Motion m;
    m.endFrame = 60.0f;
    m.flags = (1u << 3) | ((options & 1) ? 1u << 4 : 0) | ((options & 2) ? 1u << 6 : 0) | ((options & 4) ? 1u : 0);
    if (options & 8) m.tracks = {"A", "B", "C", "D", "E"};
    for (const char* name : {"Body", "n1", "n2", "n3"}) {
        motiontest::Target t;
        t.type = (options & 8) ? "B" : "Curve";
        t.name = name;
        t.subName = "Body";
        m.targets.push_back(t);
    }
    m.spu = true;
    m.spuStream.assign(stream, stream + size);
    return motiontest::WriteMotion(m).bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    SG::logCallback = &Quiet;
    ::Varn::Kiva::Engine::engineLogCallback = &QuietEngine;
    if (size < 2 || size > 0xFFFFFF) return 0;
    const std::vector<std::uint8_t> file = Motion(input[0], input + 2, size - 2);
    const float time = float(input[1]) * 0.5f - 8.0f;
    // Exactly the file's bytes, at the alignment motion blocks have.
    void* bytes = std::aligned_alloc(128, (file.size() + 127) & ~std::size_t(127));
    if (!bytes) return 0;
    std::memcpy(bytes, file.data(), file.size());
    {
        Alt::Handle handle(bytes, std::uint32_t(file.size()), 128);
        A::AnimationResourceNodeFactory factory;
        SG::ReferencePtr<A::AnimationResourceNode> node(factory.CreateOnHandle(&A::kTypeMotion, "fuzz", &handle, nullptr));
        if (node) {
            A::AnimationController controller(Bones()->GetJoints(), 0);
            A::MotionControlLayer* layer = controller.AddLayer();
            controller.BindMotion(layer, node.Get());
            layer->SetTime(A::TimeValue{0, time});
            A::MotionLayerStack stack;
            stack.AddLayer(layer, 0, 1);
            stack.UpdateFades();
            stack.Resolve();
            controller.Evaluate(stack);
            controller.FinalizeIfPending();
            for (std::uint32_t t = 0; t < layer->GetTrackCount(); ++t) {
                layer->GetTrack(t)->ApplyBlend(time, 0.5f, layer->GetPackedStreamWorkspace());
                layer->GetTrack(t)->ApplyAdditive(time, 0.25f, layer->GetPackedStreamWorkspace());
            }
            controller.GetPose().Finalize();
            controller.RemoveLayer(layer);
        }
    }
    std::free(bytes);
    return 0;
}
