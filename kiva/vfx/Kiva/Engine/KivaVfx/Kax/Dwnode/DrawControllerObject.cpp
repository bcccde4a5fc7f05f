#include <Kiva/Engine/KivaVfx/Kax/Dwnode/DrawControllerObject.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>

#include <algorithm>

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

std::int32_t DrawControllerObject::WalkTags_(Dw::Renderer::DrawTagQueue* queue, Dw::Renderer::DrawTag** out,
                                             std::int32_t capacity) {
    constexpr std::int32_t kBatch = DrawControllerItem::kTagBatch;
    std::int32_t n = 0;
    for (DrawControllerItem* i = anchor_.next; i != &anchor_; i = i->next) {
        for (std::int32_t start = 0;; start += kBatch) {
            const std::int32_t room = out ? std::min(kBatch, capacity - n) : kBatch;
            if (room <= 0) return n;
            Dw::Renderer::DrawTag* batch[kBatch] = {};
            // An item answering more than it was given room for is held to the room.
            const std::int32_t got = std::clamp(i->collectTags(batch, start, room), 0, room);
            for (std::int32_t t = 0; t < got; ++t) {
                Dw::Renderer::DrawTag* tag = batch[t];
                if (!tag) continue;
                tag->drawWords[0] = i->drawWords[0];
                tag->drawWords[1] = i->drawWords[1];
                if (queue) Dw::Renderer::DrawContext::AddTag(queue, tag);
                if (out) out[n] = tag;
                ++n;
            }
            if (got != kBatch) break;
        }
    }
    return n;
}

std::int32_t DrawControllerObject::CollectTags(Dw::Renderer::DrawTag** out, std::int32_t capacity) {
    return out && capacity > 0 ? WalkTags_(nullptr, out, capacity) : 0;
}

void DrawControllerObject::Enqueue(Dw::Renderer::DrawTagQueue* queue) {
    if (queue) WalkTags_(queue, nullptr, 0);
}

void DrawControllerObject::Update() {
    using ::Varn::Kiva::Engine::Math::Vector;
    if (!(flags & kHold)) flags |= kUpdateRequest;
    matrix.setIdentity();
    localBox.set(Vector(-kWorldExtent, -kWorldExtent, -kWorldExtent, 1.0f),
                 Vector(kWorldExtent, kWorldExtent, kWorldExtent, 1.0f));
    flags |= kBoundsValid;
    for (DrawControllerItem* i = anchor_.next; i != &anchor_;) {
        DrawControllerItem* next = i->next;  // an item may leave the ring in its update
        i->update();
        i = next;
    }
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Dwnode
