/*
 * Keeps draw items on a circular, doubly linked ring and answers requests for their draw tags.
 * Moving an item always goes through InsertAfter, which first takes it off its old ring. An item
 * made over an effect lists that effect's draw objects batch by batch; one made over a drawable
 * has a single tag to give.
 */
#include <Kiva/Engine/Vfx/Kax/Draw/DrawControllerItem.h>

#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Draw {

void DrawControllerItem::Unlink() {
    prev->next = next;
    next->prev = prev;
    next = prev = this;
}

void DrawControllerItem::InsertAfter(DrawControllerItem* position) {
    // Comes before position->next is read, because that neighbour may be this very item.
    Unlink();
    next = position->next;
    prev = position;
    position->next->prev = this;
    position->next = this;
}

void DrawControllerItem::InsertBefore(DrawControllerItem* position) { InsertAfter(position->prev); }

DrawEffectControllerItem::DrawEffectControllerItem(BaseUpdatableEffect& effect) : drawable_(nullptr), effect_(&effect) {
    effect.DetachDraw_();
}

std::int32_t DrawEffectControllerItem::collectTags(Dw::Renderer::DrawTag** tags, std::int32_t start,
                                                  std::int32_t capacity) {
    if (effect_) {
        if (!tags || capacity < 1 || start < 0) return 0;
        void* objects[kTagBatch];
        // The objects array holds one batch, so a capacity of 8 still asks for only 5.
        const std::int32_t asked = capacity < kTagBatch ? capacity : kTagBatch;
        const std::int32_t listed = effect_->GetDrawObjectsUnitsFirst_(objects, asked, start);
        std::int32_t written = 0;
        for (std::int32_t i = 0; i < listed; ++i)
            if (Dw::Renderer::DrawTag* tag = effect_->GetDrawObjectTag_(objects[i])) tags[written++] = tag;
        return written;
    }
    if (!drawable_ || !drawable_->IsVisible() || start != 0 || capacity < 1 || !tags) return 0;
    tags[0] = &drawable_->GetDrawTag();
    return 1;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Draw
