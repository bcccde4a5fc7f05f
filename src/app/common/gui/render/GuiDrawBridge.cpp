/*
 * Carries a screen's drawing from collection to output. collectTags gates the screen and lends out
 * pointers to tags that the item still owns; Draw on such a tag then runs the screen's own draw.
 * Successive tags are linked by one shared record, the renderer's currentTag or gLastTag without a
 * context, which decides whether render state carries over.
 */
#include <app/common/gui/render/GuiDrawBridge.h>

#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/manager/GuiManager.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>

namespace vireo::gui {
namespace {

namespace Dr = Varn::Kiva::Engine::Dw::Renderer;
constexpr std::uint32_t kGuiOffBit = 1u << 18;  // debug option word 1
constexpr float kFarDepth = Varn::Kiva::Engine::Vfx::Kax::Draw::kDrawItemFarDepth;

// The previous tag drawn when no renderer context is published (tools and tests).
const Dr::DrawTag* gLastTag = nullptr;

bool isGuiTag(const Dr::DrawTag* tag) {
    // The kind test is cheap but not conclusive, so the cast settles it.
    return tag && tag->kind == kGuiTagKind && dynamic_cast<const GuiDrawTag*>(tag) != nullptr;
}

}  // namespace

GuiDrawTag::GuiDrawTag(GuiProduct* screen, std::int32_t pass) : screen(screen), pass(pass) {
    kind = kGuiTagKind;
    sortKey = -1;
    depth = 0.0f;
}

void GuiDrawTag::Draw() {
    GuiManager* manager = getGuiManager();
    GuiRenderContext& context = manager->getRenderContext();
    Dr::DrawContext* renderer = Dr::GetDrawContext();
    const Dr::DrawTag* previous = renderer ? renderer->currentTag : gLastTag;
    // Effect tags share the translucent kind with GUI tags; only a GUI tag spares the reset.
    if (!isGuiTag(previous)) {
        context.resetState();
        if (renderer) renderer->ClearTagStateCache();
    }
    if (renderer)
        renderer->currentTag = this;
    else
        gLastTag = this;
    if (screen) screen->draw(pass);
    // Batched geometry must go out before another tag can change the render state.
    context.flush();
}

void appendTags(Gf::GfList* list, GuiDrawTag* chain) {
    for (GuiDrawTag* tag = chain; tag;) {
        // Read next first, because pushBack relinks the node.
        GuiDrawTag* next = static_cast<GuiDrawTag*>(tag->GfListNode::next);
        list->pushBack(tag);
        tag = next;
    }
}

DrawGuiControllerItem::DrawGuiControllerItem(GuiProduct* screen, std::int32_t pass) : screen_(screen) {
    // The class's operator new is noexcept, so a null result skips the constructor and leaves the
    // list empty.
    if (GuiDrawTag* tag = new GuiDrawTag(screen, pass)) tags_.pushBack(tag);
}

DrawGuiControllerItem::~DrawGuiControllerItem() {
    while (tags_.head) delete static_cast<GuiDrawTag*>(tags_.remove(tags_.head));
}

std::int32_t DrawGuiControllerItem::collectTags(Dr::DrawTag** tags, std::int32_t start, std::int32_t capacity) {
    if (debugOptionWord(1) & kGuiOffBit) return 0;
    if (!screen_ || screen_->isHiddenForDraw()) return 0;
    // A layer equal to the limit still draws.
    if (layer > getGuiManager()->getDrawLayerLimit()) return 0;
    GuiDrawTag* first = firstTag();
    if (!first) return 0;
    first->sortKey = layer;
    first->depth = kFarDepth;
    sortDepth = kFarDepth;
    Gf::GfListNode* node = tags_.head;
    // start and capacity page through the list: with one tag, start 0 and capacity 8 return 1,
    // then start 1 returns 0.
    for (std::int32_t skipped = 0; node && skipped < start; ++skipped) node = node->next;
    std::int32_t n = 0;
    for (; node && n < capacity; node = node->next) tags[n++] = static_cast<GuiDrawTag*>(node);
    return n;
}

DrawControllerItemHolder::~DrawControllerItemHolder() {
    if (!item) return;
    // Unlink while the item is still whole, before its destructor runs.
    item->Unlink();
    delete item;  // the virtual destructor finds the item class's own (GUI heap) delete
}

}  // namespace vireo::gui
