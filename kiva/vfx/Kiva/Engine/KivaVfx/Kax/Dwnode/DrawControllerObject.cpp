#include <Kiva/Engine/KivaVfx/Kax/Dwnode/DrawControllerObject.h>

#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Dwnode {

using Vfx::Kax::Draw::DrawControllerItem;

const char* EffectDrawLayerName(std::int32_t index) {
    static const char* const kNames[kEffectDrawLayerCount] = {"MODEL", "FILTER",    "EFF", "MENU",     "FIXEDMENU",
                                                              "COMPOSITE", "BG", "3DMENU", "INSERTION"};
    return index >= 0 && index < kEffectDrawLayerCount ? kNames[index] : nullptr;
}

DrawControllerObject::DrawControllerObject(std::int32_t drawLayer) : drawLayer_(drawLayer) {
    matrix.setIdentity();
    using ::Varn::Kiva::Engine::Math::Vector;
    localBox.set(Vector(-1.0f, -1.0f, -1.0f, 1.0f), Vector(1.0f, 1.0f, 1.0f, 1.0f));
    layerIndex = drawLayer;
}

void DrawControllerObject::SetDrawLayer(std::int32_t index) {
    if (index == drawLayer_) return;
    const bool listed = listed_;
    if (listed) SetRendererListed(false);
    drawLayer_ = index;
    layerIndex = index;
    if (listed) SetRendererListed(true);
}

void DrawControllerObject::SetRendererListed(bool on) {
    if (on == listed_) return;
    Dw::Renderer::DrawManager* renderer = Dw::Renderer::GetDrawManager();
    // Without a renderer nothing is listed (a renderer that went released its lists).
    if (!renderer) {
        listed_ = false;
        return;
    }
    listed_ = on;
    if (on)
        renderer->AddCullingObject(Dw::SceneGraph::ReferencePtr<Dw::Renderer::CullingObject>(this));
    else
        renderer->RemoveCullingObject(this);  // drops the layer's reference; the caller holds its own
}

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
