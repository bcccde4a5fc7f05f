/*
 * Builds the badge tree in the constructor, leaves the sign closed, and then runs a small action
 * cycle on the root: pulse() starts the input action, and updateActive() returns to the loop
 * action once nothing is playing. A free icon effect is tracked through the atomic handle_, shared
 * with the effect listener callback. close(), the destructor and onEffectEnded() take it by
 * exchange, so whichever comes first gets the handle and the others find -1. For type 4 the handle
 * stays -1, because the icon plays inside the tree.
 */
#include <app/common/gui/product/hud/GuiLiveEventSign.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionLoop = 2;
constexpr const char* kIconEffect = "m_relive_icon";

const char* typeText(std::int32_t type) {
    switch (type) {
    case 1: return "$abcb_sign";
    case 2: return "$amfd_puzzle";
    case 3: return "$tutorial_00";
    case 4: return "$nowconnecting";
    default: return "$amfd_live";
    }
}

// Looks at direct children, not deeper. The constructor calls it for each child of the type 1
// badge, so the labels it reaches lie two levels below the badge.
void setFontLabelsText(GuiActionObject* parent, const char* text) {
    for (GuiActionObject* c = parent->getFirstChild(); c; c = c->getNextSibling())
        if (auto* label = util::asFontLabel(c)) label->setText(text);
}

}  // namespace

GuiLiveEventSign::GuiLiveEventSign(std::int32_t type) : GuiProduct("#LiveEventSign"), type_(type) {
    setFlags(kFlagFocusable, false);
    setFlags(kFlagAutoDestroy, true);
    setFlags(kFlagKeepsRunning, type != 2);
    setDrawLayer(type == 4 ? 4 : 10);
    auto* root = new GuiFrame();
    setRoot(root);
    GuiManager* manager = getGuiManager();
    if (GuiResourceProvider* provider = manager ? manager->getProvider(kResource) : nullptr) {
        GuiActionObject* badge = provider->createParts(type == 1 ? 443 : 395);
        if (badge) {
            badge->position = Vector(126.0f, type == 4 ? 112.0f : 98.0f, 0.0f, 1.0f);
            badge->flags |= kObjectDirty;
            if (type == 1) {
                for (GuiActionObject* c = badge->getFirstChild(); c; c = c->getNextSibling())
                    setFontLabelsText(c, typeText(type));
            } else if (auto* label = util::asFontLabel(badge->getFirstChild())) {
                label->setText(typeText(type));
            }
            root->appendChild(badge);
        }
    }
    if (type == 4) {
        // The icon is a 3-D primitive of the tree, drawn by this screen.
        icon_ = new GuiPrimitive3D();
        icon_->position = Vector(104.0f, 120.0f, 0.0f, 1.0f);
        root->appendChild(icon_);
        icon_->setOwnerProduct(this);
        icon_->playEffect(kIconEffect, 8);
    } else {
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = FixedName::fromText(kIconEffect);
        info.category = type == 2 ? 7 : 8;
        info.listener = this;
        const std::int32_t handle = effect::playEffect(info);
        handle_.store(handle);
        // A negative handle means there is no effect to place. It is stored all the same, since
        // the code that takes it back tests for >= 0.
        if (handle >= 0) effect::setEffect2DPosition(handle, 104.0f, 106.0f, 0.0f, 0.0f);
    }
    // Still in state 0, the close leaves the effect running.
    close(true);
    // Has to follow close(true): with this state set earlier, close() would no longer see
    // kConstructed and would finish the effect just started.
    setState(kCreatedClosed);
}

GuiLiveEventSign::~GuiLiveEventSign() {
    // The listener is taken off before the effect is destroyed, because it points to this object,
    // which is going away.
    const std::int32_t handle = handle_.exchange(-1);
    if (handle >= 0) {
        effect::clearEffectListener(handle);
        effect::destroyEffect(handle);
    }
}

void GuiLiveEventSign::pulse() {
    GuiComponent* root = getRoot();
    ++pulses_;
    if (!root) return;
    // A request during a running pulse restarts the input action instead of queueing a second one;
    // pulses_ still counts both.
    if (pulsing_) root->stopAction(kInputAction);
    root->stopAction(kActionLoop);
    root->playAction(kInputAction);
    pulsing_ = 1;
}

void GuiLiveEventSign::updateActive(float) {
    GuiComponent* root = getRoot();
    if (!pulsing_ || !root || root->isAnyActionPlaying(0)) return;
    root->stopAction(kInputAction);
    root->playAction(kActionLoop);
    pulsing_ = 0;
}

void GuiLiveEventSign::updateOpening(float) {
    updateLoopOpening();
}

void GuiLiveEventSign::close(bool immediate) {
    if (stateByte() != kConstructed) {
        // A repeated close gets -1 here, so the effect is not finished twice.
        const std::int32_t handle = handle_.exchange(-1);
        if (handle >= 0) {
            effect::clearEffectListener(handle);
            effect::finishEffect(handle);
        }
        if (GuiComponent* root = getRoot()) root->stopAction(kActionLoop);
    }
    GuiProduct::close(immediate);
}

void GuiLiveEventSign::onEffectEnded(IEffect*, std::int32_t) {
    // The effect has already ended, so it is just let go, without finishing or destroying it.
    const std::int32_t handle = handle_.exchange(-1);
    if (handle >= 0) effect::clearEffectListener(handle);
}

}  // namespace vireo::gui
