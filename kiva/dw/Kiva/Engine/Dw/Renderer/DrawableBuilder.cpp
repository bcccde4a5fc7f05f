#include <Kiva/Engine/Dw/Renderer/DrawableBuilder.h>

#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceCreation.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstdint>
#include <cstdio>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

namespace {

constexpr std::uint32_t kAlign = 16;

// The last measure: the scratch arena it needed is the work size of a build of that tree.
struct LastMeasure {
    const Res::ResourceNode* root = nullptr;
    std::uint32_t scratch = 0;
};
LastMeasure gLast;

// One trial build into a scratch arena of capacity bytes. True when it ran; *used is what it
// took and *fits whether no request was refused.
bool Trial(Res::ResourceNode* root, IResourceLookup* adapter, std::uint32_t capacity, std::uint32_t* used,
           bool* fits) {
    void* raw = MemorySpace()->Allocate(std::size_t(capacity) + kAlign, Mem::MakeTag("Kiva.Dw.Renderer"));
    if (!raw) return false;
    auto* block = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(raw) + kAlign - 1) & ~std::uintptr_t(kAlign - 1));
    std::uint32_t counter = 0;
    if (!OpenFixedMemory(block, &counter, capacity)) {
        Mem::FreeBlock(raw);
        return false;
    }
    DrawableObject* drawable = DrawableBuilder::CreateDrawable(root, 1, "", adapter);
    const FixedMemoryContext* context = GetFixedMemoryContext();
    *fits = context && context->refused == 0;
    *used = counter;
    DestroyModelInstance(drawable);
    CloseFixedMemory();
    Mem::FreeBlock(raw);
    return true;
}

}  // namespace

std::uint32_t DrawableBuilder::GetFixedMemorySize(Res::ResourceNode* root, std::int32_t, IResourceLookup* adapter) {
    gLast = LastMeasure();
    if (!root || !GetFixedMemoryContext() || IsFixedMemoryActive()) return 0;
    for (std::uint32_t capacity = kFirstTrialBytes; capacity <= kLastTrialBytes; capacity *= 4) {
        std::uint32_t used = 0;
        bool fits = false;
        if (!Trial(root, adapter, capacity, &used, &fits)) {
            EngineLog("[DrawableBuilder] no memory for a trial arena; the drawable's size is unknown\n", 2);
            return 0;
        }
        if (fits) {
            gLast.root = root;
            gLast.scratch = capacity + kAlign;
            return (used + kAlign - 1) & ~(kAlign - 1);
        }
    }
    char text[128];
    std::snprintf(text, sizeof text, "[DrawableBuilder] a drawable of \"%s\" needs more than %u bytes\n",
                  root->GetName(), kLastTrialBytes);
    EngineLog(text, 2);
    return 0;
}

std::uint32_t DrawableBuilder::GetWorkMemorySize(Res::ResourceNode* root, std::int32_t treeCount,
                                                 IResourceLookup* adapter) {
    // The measure's scratch arena is the largest transient block of a build; the measure
    // that just ran for this tree answers without building again.
    if (!root || gLast.root != root) GetFixedMemorySize(root, treeCount, adapter);
    return gLast.root == root ? gLast.scratch : 0;
}

DrawableObject* DrawableBuilder::CreateDrawable(Res::ResourceNode* root, std::int32_t, const char* name,
                                                IResourceLookup* adapter) {
    if (!root) return nullptr;
    Res::ResourceNode* trees[] = {root};
    return CreateModelInstance(trees, 1, name ? name : "", adapter);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
