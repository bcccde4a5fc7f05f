#include <Kiva/Engine/KivaVfx/Kax/Dwnode/DrawControllerObject.h>

#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Dwnode {

using Vfx::Kax::Draw::DrawControllerItem;

const char* EffectDrawLayerName(std::int32_t index) {
    static const char* const kNames[kEffectDrawLayerCount] = {"MODEL", "FILTER",    "EFF", "MENU",     "FIXEDMENU",
                                                              "COMPOSITE", "BG", "3DMENU", "INSERTION"};
    return index >= 0 && index < kEffectDrawLayerCount ? kNames[index] : nullptr;
}

DrawControllerObject::DrawControllerObject(std::int32_t drawLayer) : drawLayer_(drawLayer) {}

DrawControllerObject::~DrawControllerObject() {
    while (anchor_.IsLinked()) anchor_.next->Unlink();
}

void DrawControllerObject::AddItem(DrawControllerItem* item) {
    if (item) item->InsertBefore(&anchor_);
}

void DrawControllerObject::InsertItem(DrawControllerItem* item) {
    if (item) item->InsertAfter(&anchor_);
}

void DrawControllerObject::RemoveItem(DrawControllerItem* item) {
    if (item && item != &anchor_) item->Unlink();
}

std::int32_t DrawControllerObject::GetItemCount() const {
    std::int32_t n = 0;
    for (const DrawControllerItem* i = anchor_.next; i != &anchor_; i = i->next) ++n;
    return n;
}

DrawControllerItem* DrawControllerObject::GetFirstItem() const {
    return anchor_.IsLinked() ? anchor_.next : nullptr;
}

std::int32_t DrawControllerObject::CollectTags(Dw::Renderer::DrawTag** out, std::int32_t capacity) {
    std::int32_t n = 0;
    for (DrawControllerItem* i = anchor_.next; i != &anchor_ && n < capacity; i = i->next)
        n += i->collectTags(out + n, capacity - n);
    return n;
}

void DrawControllerObject::Enqueue(Dw::Renderer::DrawTagQueue* queue) {
    if (!queue) return;
    Dw::Renderer::DrawTag* tags[kTagCapacity];
    const std::int32_t n = CollectTags(tags, kTagCapacity);
    for (std::int32_t i = 0; i < n; ++i) queue->Insert(tags[i]);
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Dwnode
