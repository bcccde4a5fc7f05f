/*
 * Ties the life of one 2-D effect to a screen's opening and closing through a single atomic
 * handle, which is negative while no effect is held. The root frame draws nothing itself but
 * stores the placement: setPosition() writes it there and placeEffect() copies it to a running
 * effect. After build(), placement and opening can therefore come in either order.
 */
#include <app/common/gui/product/hud/GuiAutoSaveIcon.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiEffectUtil.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdint>

namespace vireo::gui {
namespace {
constexpr std::uint32_t kActionLoop = 2;
}  // namespace

GuiAutoSaveIcon::GuiAutoSaveIcon() : GuiProduct("#AutoSaveIcon") {
    setFlags(kFlagFocusable, false);
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning, true);
    debugPrintf("[GUI] GuiAutoSaveIcon() id: %d%s\n", getId(), DebugAddress(this).c_str());
}

GuiAutoSaveIcon::~GuiAutoSaveIcon() {
    debugPrintf("[GUI] ~GuiAutoSaveIcon() id:%d%s\n", getId(), DebugAddress(this).c_str());
    // The effect holds this object as its listener, so it must not outlive the icon.
    util::removeEffect(handle_);
}

void GuiAutoSaveIcon::build() {
    GuiManager* manager = getGuiManager();
    setProvider(manager->getProvider(kResource));
    setRoot(new GuiFrame());
    setState(kCreatedClosed);
    // The qualified call bypasses this class's close(), as there is no effect to finish yet.
    GuiProduct::close(true);
    update(0.0f);
    manager->addProduct(this);
}

void GuiAutoSaveIcon::setPosition(std::int32_t corner) {
    GuiComponent* root = getRoot();
    Vector at{kCornerX, kCornerY, 0.0f, 1.0f};
    centred_ = corner != 0 ? 0 : 1;
    if (centred_) {
        // On a 1280 by 720 screen this gives (622, 396); placeEffect() adds the half cell, so the
        // effect plays at (640, 414).
        at.x = float((util::getScreenWidth() >> 1) - 18);
        at.y = float((util::getScreenHeight() >> 1) - 18 + 54);
    }
    // Before build() only the centred choice is kept and the position is lost.
    if (!root) return;
    root->position = at;
    root->flags |= kObjectDirty;
    placeEffect();
}

void GuiAutoSaveIcon::placeEffect() {
    // Read once, so the check and the call use the same value even if the effects thread changes
    // the handle in between.
    const std::int32_t handle = handle_.load();
    const GuiComponent* root = getRoot();
    if (handle < 0 || !root) return;
    effect::setEffect2DPosition(handle, root->position.x + kCellHalf, root->position.y + kCellHalf, 0.0f, 0.0f);
}

void GuiAutoSaveIcon::open(bool immediate, bool withInput) {
    // Opening again while an effect is held keeps that one and starts no second.
    if (handle_.load() < 0) {
        // The whole resource, then moved onto the icon's place on the screen (at the
        // identity matrix it would stand at the screen's middle whatever the placement). A
        // refused effect (-1) leaves an icon that shows nothing; the next open tries again.
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = FixedName::fromText("m_reautosave");
        info.category = kEffectKind;
        info.listener = this;
        handle_.store(effect::playEffect(info));
        placeEffect();
    }
    GuiProduct::open(immediate, withInput);
}

void GuiAutoSaveIcon::close(bool immediate) {
    if (stateByte() != kConstructed) {
        util::finishEffect(handle_);
        if (GuiComponent* root = getRoot()) root->stopAction(kActionLoop);
    }
    GuiProduct::close(centred_ ? true : immediate);
}

void GuiAutoSaveIcon::updateOpening(float) {
    updateLoopOpening();
}

void GuiAutoSaveIcon::onEffectEnded(IEffect*, std::int32_t) { util::forgetEffect(handle_); }

}  // namespace vireo::gui
