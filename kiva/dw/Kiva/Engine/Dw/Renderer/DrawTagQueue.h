// The draw-tag queue of the colour passes: drawables enqueue their tags into bucket sets
// (opaque buckets by sort key, two plain lists, and a grid of translucent layers by depth
// slot, each cell far to near), and Render walks them pass by pass, publishing each
// drawable's lights and colour to the draw context before its tags draw. One per draw
// manager, published through a global pointer. Drawing thread only.
#pragma once
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class CullingObject;
class DrawableNode;
class DrawTag;

class DrawTagQueue {
public:
    // Created from depth bits a, key bits b and layer bits c.
    struct BucketSet {
        BucketSet(std::uint32_t a, std::uint32_t b, std::uint32_t c);
        void Clear();
        std::vector<DrawTag*> buckets;  // 2^b
        DrawTag* list1 = nullptr;
        DrawTag* list2 = nullptr;
        std::vector<DrawTag*> grid;  // 2^(a + c)
        std::int32_t bucketCount, cellCount, layerCount, slotCount, layerStride, slotStride;
        float slotScale;
    };

    static constexpr std::size_t kDrawableReserve = 2000;

    DrawTagQueue();
    ~DrawTagQueue();
    DrawTagQueue(const DrawTagQueue&) = delete;
    DrawTagQueue& operator=(const DrawTagQueue&) = delete;

    std::int32_t AddBucketSet(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void Clear();
    // Both do nothing for a set index outside the sets.
    void AddDrawables(const std::vector<CullingObject*>& drawables, std::int32_t setIndex);
    void GatherAndEnqueue(const std::vector<CullingObject*>& drawables, std::int32_t setIndex);
    void Insert(DrawTag* tag);
    void Render();

    // A slot of the translucent grid: depth x scale (the sort key at the largest finite
    // depth), clamped to 0 .. slotCount - 1; NaN gives 0.
    static std::int32_t SlotOf(float depth, std::int32_t sortKey, float slotScale, std::int32_t slotCount);

    // Told when the replay of the translucent layers first .. last of a set begins (before
    // the highest of them present, layers replay from the top down) and ends (after the
    // lowest); process-wide, none by default. A profiler brackets its layers with it.
    struct LayerReplayHook {
        std::int32_t first = 0, last = -1;
        void (*begin)() = nullptr;
        void (*end)() = nullptr;
    };
    static void SetLayerReplayHook(const LayerReplayHook& hook);

    std::vector<BucketSet*> sets;
    BucketSet* currentSet = nullptr;
    DrawableNode* currentGroup = nullptr;
    std::uint32_t setMask = 0xFFFFFFFFu;
    std::vector<DrawableNode*> drawables;
    std::uint32_t passFlags = 0xFFF;
    std::uint32_t passWord = 0xFFF;

private:
    void RenderList(DrawTag* head);
    void ClearCaches();
    BucketSet* SetAt(std::int32_t index) const;
};

// The published queue, or null.
DrawTagQueue* GetDrawTagQueue();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
