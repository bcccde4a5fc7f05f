#include <app/common/gui/product/tips/GuiTutorialFrame.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/util/GuiTreeUtil.h>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionLoop = 2;
constexpr std::uint32_t kDrawLayer = 8;

// The part's primitive takes the size (the stretchable kinds; others keep theirs).
void sizePrimitive(GuiActionObject* part, std::int32_t width, std::int32_t height) {
    GuiActionObject* primitive = !part ? nullptr : part->asPrimitive() ? part : util::findFirstPrimitive(part->getFirstChild());
    if (auto* r = util::asRectangle(primitive)) {
        r->width = width;
        r->height = height;
    } else if (auto* n = util::asNineGrid(primitive)) {
        n->width = width;
        n->height = height;
    } else if (auto* s = util::asScroll(primitive)) {
        s->width = width;
        s->height = height;
    } else {
        return;
    }
    primitive->flags |= kObjectDirty;
}

}  // namespace

GuiTutorialFrame::GuiTutorialFrame(std::int32_t width, std::int32_t height)
    : GuiProduct("#BtlTFrame"), width_(width), height_(height) {
    setFlags(kFlagKeepsRunning | kFlagFront, true);
    setDrawLayer(kDrawLayer);
    setRoot(new GuiFrame());
}

void GuiTutorialFrame::build(std::int32_t width, std::int32_t height) {
    GuiResourceProvider* provider = getProvider();
    GuiActionObject* tree = provider ? provider->createPartsFrom(0, -1) : nullptr;
    GuiComponent* root = tree ? tree->asComponent() : nullptr;
    if (tree && !root) {
        root = new GuiFrame();
        root->appendChild(tree);
    }
    setRoot(root ? root : new GuiFrame());
    adoptRootTree();
    setFrameSize(width, height);
    setFlags(kFlagFocusable, false);
    getRoot()->playAction(kActionLoop);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    if (stateByte() == kClosing) setState(kClosed);
    // Only now: the build's own close must not queue it for destruction before it opens.
    setFlags(kFlagAutoDestroy, true);
}

void GuiTutorialFrame::setFrameSize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    GuiActionObject* root = getRoot();
    // The provider hands the resource's root tree inside a holder of its own: the parts are
    // the children of that tree's root.
    if (root && root->getFirstChild() && !root->getFirstChild()->getNextSibling() &&
        root->getFirstChild()->getFirstChild())
        root = root->getFirstChild();
    GuiActionObject* first = root ? root->getFirstChild() : nullptr;
    GuiActionObject* last = first;
    for (GuiActionObject* c = first; c; c = c->getNextSibling()) last = c;
    sizePrimitive(first ? first->getFirstChild() : nullptr, width, height);
    sizePrimitive(last, width, height);
}

// No opening to wait for: usable in the frame it is opened.
void GuiTutorialFrame::updateOpening(float) { setState(kActive); }

}  // namespace vireo::gui
