// Draw-controller items: what a draw controller object (KivaVfx/Kax/Dwnode) asks for draw
// tags every frame, a batch at a time from a tag number on, and updates once a frame. An item
// is on at most one controller's ring; alone it links to itself.
// DrawEffectControllerItem hands over the tag of one effect drawable while that drawable is
// visible, or, made over a whole effect that its owner draws outside the renderer's own
// lists (detached), the tags of that effect's draw objects with its units' first. Items
// belong to whoever made them; the controller only links them. Drawing thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawTag;
}

namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Draw {

class EffectDrawableObject;

constexpr float kDrawItemFarDepth = 3.4028235e38f;

class DrawControllerItem {
public:
    DrawControllerItem() : next(this), prev(this) {}
    // Leaves its ring.
    virtual ~DrawControllerItem() { Unlink(); }
    DrawControllerItem(const DrawControllerItem&) = delete;
    DrawControllerItem& operator=(const DrawControllerItem&) = delete;

    // The most tags a controller asks for at once.
    static constexpr std::int32_t kTagBatch = 5;

    // Writes at most capacity of the item's tags, from its tag number start on, to tags; the
    // number written.
    virtual std::int32_t collectTags(Dw::Renderer::DrawTag** tags, std::int32_t start, std::int32_t capacity) {
        (void)tags;
        (void)start;
        (void)capacity;
        return 0;
    }
    virtual void update() {}

    bool IsLinked() const { return next != this; }
    void Unlink();
    // Unlinks this first; position is a ring member (or a ring's anchor item).
    void InsertAfter(DrawControllerItem* position);
    void InsertBefore(DrawControllerItem* position);

    DrawControllerItem* next;
    DrawControllerItem* prev;
    float sortDepth = kDrawItemFarDepth;
    std::int32_t layer = -1;
    std::uint32_t word = 0;
    // Copied by the controller into every tag the item hands over.
    std::uint32_t drawWords[2] = {0, 0};
};

class DrawEffectControllerItem : public DrawControllerItem {
public:
    // drawable may be null (the item then yields nothing); it must outlive the item.
    explicit DrawEffectControllerItem(EffectDrawableObject* drawable) : drawable_(drawable) {}
    // Takes the effect out of the renderer's own drawing (its owner draws it through this
    // item from now on); effect must outlive the item. It yields only while the effect stays
    // detached.
    explicit DrawEffectControllerItem(BaseUpdatableEffect& effect);
    // The drawable's tag (its tag number 0) while the drawable is visible; over an effect, the
    // tags of its draw objects from number start on, units first (at most a batch).
    std::int32_t collectTags(Dw::Renderer::DrawTag** tags, std::int32_t start, std::int32_t capacity) override;
    EffectDrawableObject* GetDrawable() const { return drawable_; }
    BaseUpdatableEffect* GetEffect() const { return effect_; }

private:
    EffectDrawableObject* drawable_;
    BaseUpdatableEffect* effect_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Draw
