/*
 * Makes the controller picture from the trees of its resource and shows one highlight at a time.
 * build() fills parts_ and joins them under part 0 before it calls setMode(). setMode() then hides
 * and shows those parts, and refuses to change without a provider.
 */
#include <app/common/gui/product/hud/GuiPadPicture.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>

namespace vireo::gui {
namespace {
constexpr std::uint32_t kActionPush = 6;
}  // namespace

GuiPadPicture::GuiPadPicture() { setFlags(kFlagAutoDestroy, true); }

GuiPadPicture::~GuiPadPicture() {
    // Parts that never joined the root's tree are this screen's own.
    for (std::int32_t i = 1; i < kParts; ++i)
        if (parts_[i] && !parts_[i]->getParent()) delete parts_[i];
    if (parts_[0] && !getRoot()) delete parts_[0];
}

std::int32_t GuiPadPicture::partOfMode(std::int32_t mode) {
    switch (mode) {
        case 1: return 2;
        case 2: return 4;
        case 3: return 6;
        case 4: return 8;
        case 5: return 1;
        default: return 9;
    }
}

bool GuiPadPicture::build() {
    GuiResourceProvider* provider = getProvider();
    if (!provider) return false;
    const std::int32_t roots = std::int32_t(provider->rootCount());
    // A resource with fewer than ten trees leaves the rest null, and later code checks each
    // pointer: with seven trees, mode 4 asks for part 8 and just the root shows.
    for (std::int32_t i = 0; i < kParts; ++i) parts_[i] = i < roots ? provider->createPartsFrom(i, -1) : nullptr;
    GuiComponent* root = parts_[0] ? parts_[0]->asComponent() : nullptr;
    if (!root) {
        if (parts_[0]) delete parts_[0];
        parts_[0] = root = new GuiFrame();
    }
    for (std::int32_t i = 1; i < kParts; ++i)
        if (parts_[i]) root->appendChild(parts_[i]);
    root->position = Vector{170.0f, 380.0f, 0.0f, 1.0f};
    root->flags |= kObjectDirty;
    setRoot(root);
    // mode_ starts at -1, so 0 counts as a change and part 9 becomes the first highlight.
    setMode(0);
    setFlags(kFlagFocusable, false);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    getGuiManager()->addProduct(this);
    return true;
}

bool GuiPadPicture::setMode(std::int32_t mode) {
    if (mode == mode_ || !getProvider()) return false;
    mode_ = mode;
    for (GuiActionObject* p : parts_)
        if (p) p->setHidden(true);
    if (parts_[0]) parts_[0]->setHidden(false);
    if (GuiActionObject* shown = parts_[partOfMode(mode)]) {
        shown->setHidden(false);
        // Modes can share a part (0 and 7 both use 9), so the action is stopped first to replay
        // it.
        shown->stopAction(kActionPush);
        shown->playAction(kActionPush);
    }
    update(0.0f);
    return true;
}

}  // namespace vireo::gui
