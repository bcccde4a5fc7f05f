// libFuzzer entry over camera binaries: the node's check, then for an accepted image a camera
// object evaluated at a spread of times before and after its block moves. Nothing may read
// outside the copy.
#include <Kiva/Engine/Cut/Plugins/CameraObject.h>
#include <Kiva/Engine/Cut/Plugins/CameraResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstddef>
#include <cstdint>

#include "../../../kiva/memory/MovableTestSupport.h"

namespace {

namespace P = ::Varn::Kiva::Engine::Cut::Plugins;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

int Quiet(const char*, int) { return 0; }

// Built on the first input and kept for all later ones, so a run has to give back what it takes or
// later inputs start with less room.
memtest::SeparateHeap& Heap() {
    static memtest::SeparateHeap heap(4 << 20, 0, 64, 64);
    return heap;
}

// Volatile, so the compiler has to keep the reads whose sum is stored here.
volatile float sink;

void Evaluate(P::CameraObject& camera) {
    // Besides ordinary times: zero, a negative one and both ends of the 64-bit range, where time
    // arithmetic is most likely to overflow.
    static const std::int64_t kTimes[] = {0, 5000, 300000, -70000, 12345678, INT64_MAX, INT64_MIN};
    for (std::int64_t t : kTimes) {
        camera.Update(&t);
        ::Varn::Kiva::Engine::Math::Matrix44 projection;
        camera.GetProjection(projection);
        sink = camera.GetEyePosition().x + camera.GetAimPosition().y + camera.GetUpPoint().z + camera.GetNearClip() +
               camera.GetUpVector().x + projection.row[2].z;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    memtest::SeparateHeap& heap = Heap();
    Alt::SetResourceSeparateHeap(heap.Get());
    // Taken before the camera's blocks, so that freeing it later opens a gap for CompactLow to
    // close.
    Alt::IHandle* filler = heap->AllocateHandle(4096, 16, "filler");
    {
        // This scope ends the node and factory while the resource heap is still set.
        P::CameraResourceNodeFactory factory;
        SG::ReferencePtr<SG::Resource::ResourceNode> node;
        factory.CreateNodeFromMemory(node, &P::kTypeCamera, "fuzz", data, std::uint32_t(size), 0);
        if (node) {
            P::CameraObject* camera = P::CameraObjectFactory(static_cast<P::CameraResourceNode*>(node.Get())).Create();
            if (camera) {
                Evaluate(*camera);
                heap->FreeHandle(filler);
                // The FreeHandle at the end then gets null, not a handle already freed; with a
                // refused image it frees the filler there.
                filler = nullptr;
                heap->CompactLow();
                Evaluate(*camera);
                delete camera;
            }
        }
    }
    heap->FreeHandle(filler);
    Alt::SetResourceSeparateHeap(nullptr);
    return 0;
}
