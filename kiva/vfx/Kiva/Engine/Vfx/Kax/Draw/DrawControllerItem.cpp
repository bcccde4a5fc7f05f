#include <Kiva/Engine/Vfx/Kax/Draw/DrawControllerItem.h>

#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Draw {

void DrawControllerItem::Unlink() {
    prev->next = next;
    next->prev = prev;
    next = prev = this;
}

void DrawControllerItem::InsertAfter(DrawControllerItem* position) {
    Unlink();
    next = position->next;
    prev = position;
    position->next->prev = this;
    position->next = this;
}

void DrawControllerItem::InsertBefore(DrawControllerItem* position) { InsertAfter(position->prev); }

std::int32_t DrawEffectControllerItem::collectTags(Dw::Renderer::DrawTag** tags, std::int32_t start,
                                                  std::int32_t capacity) {
    if (!drawable_ || !drawable_->IsVisible() || start != 0 || capacity < 1 || !tags) return 0;
    tags[0] = &drawable_->GetDrawTag();
    return 1;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Draw
