// The effects bridge's draw controller object: a reference-counted drawable node that owns no
// geometry of its own, only a ring of draw-controller items. Each frame the renderer's gather
// asks every item for its tags (front to back) and files them in the queue; the node's draw
// layer is an index into the effects engine's layer table (0 "MODEL" .. 8 "INSERTION"), which
// is also the renderer layer that lists it (the game's draw layers carry the same numbers).
// It is never culled: the unit box round an identity matrix. Items stay their makers'; the
// node unlinks what is still on its ring when it goes.
// Drawing thread, or the thread that owns the scene tree.
#pragma once
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Vfx/Kax/Draw/DrawControllerItem.h>

#include <cstdint>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Dwnode {

// The effects engine's draw layers by index.
enum EffectDrawLayer : std::int32_t {
    kLayerModel = 0,
    kLayerFilter = 1,
    kLayerEff = 2,
    kLayerMenu = 3,
    kLayerFixedMenu = 4,
    kLayerComposite = 5,
    kLayerBg = 6,
    kLayer3DMenu = 7,
    kLayerInsertion = 8,
};
constexpr std::int32_t kEffectDrawLayerCount = 9;
// The layer's name, null outside 0-8.
const char* EffectDrawLayerName(std::int32_t index);

class DrawControllerObject : public Dw::Renderer::DrawableNode {
public:
    // Tags one item may hand over in one frame.
    static constexpr std::int32_t kTagCapacity = 64;

    explicit DrawControllerObject(std::int32_t drawLayer);
    // Unlinks the items still on the ring (they are not deleted). A listed node cannot go:
    // the renderer's layer holds a reference.
    ~DrawControllerObject() override;

    void AddItem(Vfx::Kax::Draw::DrawControllerItem* item);     // at the back
    void InsertItem(Vfx::Kax::Draw::DrawControllerItem* item);  // at the front
    void RemoveItem(Vfx::Kax::Draw::DrawControllerItem* item);
    std::int32_t GetItemCount() const;
    // Null when empty; the next of the last item is the anchor, not an item.
    Vfx::Kax::Draw::DrawControllerItem* GetFirstItem() const;
    bool IsAnchor(const Vfx::Kax::Draw::DrawControllerItem* item) const { return item == &anchor_; }

    // The tags of every item, in ring order, into out (at most capacity); their number.
    std::int32_t CollectTags(Dw::Renderer::DrawTag** out, std::int32_t capacity);
    // Files every collected tag in the queue.
    void Enqueue(Dw::Renderer::DrawTagQueue* queue) override;

    std::int32_t GetDrawLayer() const { return drawLayer_; }
    // A listed node moves to the renderer layer of the new index.
    void SetDrawLayer(std::int32_t index);

    // Lists the node in the renderer's layer of its draw layer (the renderer then asks it for
    // tags every frame of that layer's passes) or takes it out; nothing without a renderer.
    void SetRendererListed(bool on);
    bool IsRendererListed() const { return listed_; }

private:
    Vfx::Kax::Draw::DrawControllerItem anchor_;
    std::int32_t drawLayer_;
    bool listed_ = false;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Dwnode
