// The effects bridge's draw controller object: a reference-counted drawable node that owns no
// geometry of its own, only a ring of draw-controller items. Each frame the renderer's gather
// asks every item for its tags (front to back), five at a time from tag number 0 and again
// from the next number while a batch comes back full, gives each tag its item's two draw
// words and files it in the queue as the draw context's AddTag does; the node's draw
// layer is an index into the effects engine's layer table (0 "MODEL" .. 8 "INSERTION"), which
// is also the renderer layer that lists it (the game's draw layers carry the same numbers).
// It starts as the unit box round an identity matrix; its update widens that to the whole
// world, so it is never culled. Items stay their makers'; the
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
    // The update's flag bits: an update is asked for (left alone while held), the box is valid.
    static constexpr std::uint32_t kUpdateRequest = 0x1, kBoundsValid = 0x2, kHold = 0x100;
    // The whole-world box's half extent.
    static constexpr float kWorldExtent = 1000000.0f;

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

    // The tags of every item, in ring order and in batches, each with its item's draw words,
    // into out (at most capacity; a short batch ends an item's turn); their number.
    std::int32_t CollectTags(Dw::Renderer::DrawTag** out, std::int32_t capacity);
    // Files every item's tags in the queue, however many (tags of a pass other than 1-3 or
    // not enabled are passed over).
    void Enqueue(Dw::Renderer::DrawTagQueue* queue) override;
    // Asks for an update unless held, puts the node at the identity with the whole-world box,
    // marks the box valid, then updates every item in ring order.
    void Update();

    std::int32_t GetDrawLayer() const { return drawLayer_; }
    // A listed node moves to the renderer layer of the new index.
    void SetDrawLayer(std::int32_t index);

    // Lists the node in the renderer's layer of its draw layer (the renderer then asks it for
    // tags every frame of that layer's passes) or takes it out; nothing without a renderer.
    void SetRendererListed(bool on);
    bool IsRendererListed() const { return listed_; }

private:
    std::int32_t WalkTags_(Dw::Renderer::DrawTagQueue* queue, Dw::Renderer::DrawTag** out, std::int32_t capacity);

    Vfx::Kax::Draw::DrawControllerItem anchor_;
    std::int32_t drawLayer_;
    bool listed_ = false;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Dwnode
