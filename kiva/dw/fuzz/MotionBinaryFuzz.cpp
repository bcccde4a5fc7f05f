// libFuzzer entry over motion binaries: the input is a whole file. It is checked and built
// into a container at attach, every curve is evaluated at a few times, a second container is
// built, rebound and released, and the node is freed. Nothing may read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>

namespace {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

void Quiet(const char*, int) {}

void EvaluateAll(A::MotionCurveContainer* c) {
    volatile float sink = c->GetEndFrame();
    for (std::uint32_t t = 0; t < c->GetTrackCount(); ++t) {
        for (std::uint32_t k = 0; k < c->GetTargetCount(t); ++k) {
            sink = sink + float(std::strlen(c->GetTargetName(t, std::uint16_t(k)))) +
                   float(std::strlen(c->GetTargetSubName(t, std::uint16_t(k))));
            const A::ChannelSet* set = c->GetCurve(t, k);
            for (std::uint16_t i = 0; i < set->count; ++i) {
                A::ICurve* curve = set->curves[i];
                sink = sink + float(std::strlen(curve->GetName()));
                for (float time : {-1.0f, 0.0f, 7.5f, 31.0f, 300.0f}) {
                    A::Quaternion q;
                    curve->EvaluateRotation(q, time);
                    sink = sink + curve->Evaluate(time) + curve->Evaluate(double(time)) + q.w +
                           curve->EvaluateRandom(time);
                }
            }
        }
    }
    if (c->GetPackedStream() && c->GetPackedStreamSize()) sink = sink + c->GetPackedStream()[c->GetPackedStreamSize() - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static const bool quiet = (SG::logCallback = &Quiet, true);
    (void)quiet;
    if (size > 0xFFFFFFFFu) return 0;
    // Exactly the input's bytes, at the alignment motion blocks have.
    void* bytes = std::aligned_alloc(128, (size + 127) & ~std::size_t(127));
    if (!bytes) return 0;
    std::memcpy(bytes, input, size);
    {
        Alt::Handle handle(bytes, std::uint32_t(size), 128);
        A::AnimationResourceNodeFactory factory;
        A::AnimationResourceNode* node = factory.CreateOnHandle(&A::kTypeMotion, "fuzz", &handle, nullptr);
        if (node) {
            node->AddRef();
            if (A::MotionCurveContainer* own = node->GetContainer()) EvaluateAll(own);
            if (A::MotionCurveContainer* extra = node->BuildCurveContainer()) {
                node->RebindCurves(extra);
                EvaluateAll(extra);
                node->ReleaseCurveContainer(extra);
            }
            node->Release();
        }
    }
    std::free(bytes);
    return 0;
}
