/*
 * Builds the loading indicator from its resource, keeps an effect playing beside it and lets one
 * part follow the pad. The constructor settles flags and draw layer by type, build() makes the
 * tree and queues the screen closed, and update() starts the effect once the screen is opening or
 * active. handle_ is shared between two threads: update() stores the effect's handle there, and
 * onEffectEnded() drops it so that a later update() starts a fresh one.
 */
#include <app/common/gui/product/hud/GuiNowLoading.h>

#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/util/GuiEffectUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <cstdio>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionLoop = 2;
constexpr float kDefaultX = 796.0f, kDefaultY = 640.0f;

GuiProduct::Vector indicatorPosition() {
    // Shown before the run's language is stored (a load at start-up), it stands at the default.
    switch (main::isRegionSettingsReady() ? main::getLanguage() : -1) {
        case 4: return {976.0f, kDefaultY, 0.0f, 1.0f};
        case 5: return {826.0f, kDefaultY, 0.0f, 1.0f};
        case 6: return {886.0f, kDefaultY, 0.0f, 1.0f};
        default: return {kDefaultX, kDefaultY, 0.0f, 1.0f};
    }
}

// The label of a text part, whichever kind the resource made it.
void setLineText(GuiActionObject* root, std::int32_t id, const GuiString& text) {
    // A null root or an id the tree lacks is passed over, so a resource without some text parts
    // still builds.
    GuiActionObject* part = root ? GuiActionObject::findById(root, id) : nullptr;
    if (!part) return;
    if (auto* font = util::asFontLabel(part)) {
        font->setText(text.source() ? text.source() : "");
    } else if (auto* label = util::asLabel(part)) {
        label->textId = text.text();
        label->flags |= kObjectDirty;
    }
}

}  // namespace

GuiProduct::Vector getNowLoadingOffset() {
    const GuiProduct::Vector at = indicatorPosition();
    return {at.x - kDefaultX, at.y - kDefaultY, 0.0f, 0.0f};
}

GuiNowLoading::GuiNowLoading(std::int32_t type) : GuiProduct("#GuiNowLoading"), type_(type) {
    kind = 5;
    setFlags(kFlagFocusable, false);
    if (type == 2) {
        setDrawLayer(2);
        setFlags(kFlagKeepsRunning, true);
    } else {
        setDrawLayer(4);
    }
}

GuiNowLoading::~GuiNowLoading() { util::removeEffect(handle_); }

void GuiNowLoading::build() {
    GuiResourceProvider* provider = getProvider();
    GuiActionObject* made = provider ? provider->createParts(kRootParts) : nullptr;
    GuiComponent* root = made ? made->asComponent() : nullptr;
    // A tree whose top is not a component cannot be the root, and it is freed here because nothing
    // else owns it. The empty frame that replaces it has no parts, so sway_ stays null and the
    // lines find no label.
    if (made && !root) delete made;
    if (!root) root = new GuiFrame();
    root->playAction(kActionLoop);
    root->position = indicatorPosition();
    root->flags |= kObjectDirty;
    setRoot(root);
    sway_ = GuiActionObject::findById(root, kSwayParts);
    if (sway_) swayBase_ = sway_->position;
    for (std::int32_t i = 0; i < kLines; ++i) {
        char id[24];
        std::snprintf(id, sizeof id, "$nowloading_w%02d", int(i));
        lines_[i].set(id);
        const std::int32_t face = i < 11 ? 156 + i : 230, shadow = i < 11 ? 201 + i : 231;
        setLineText(root, face, lines_[i]);
        setLineText(root, shadow, lines_[i]);
    }
    setState(kCreatedClosed);
    // The base close is named outright because this class's own close would call finishEffect once
    // the state has left kConstructed, and no effect has been started yet.
    GuiProduct::close(true);
    update(0.0f);
    getGuiManager()->addProduct(this);
}

void GuiNowLoading::update(float ms) {
    GuiProduct::update(ms);
    // Not in the build's own update: the creator picks the layer (and so the effect) after.
    const bool open = stateByte() == kOpening || stateByte() == kActive;
    // A negative handle means no effect is held; if playEffect returns a negative value, the next
    // update tries again.
    if (open && handle_.load() < 0) {
        const bool low = getDrawLayer() == 2;
        const Vector offset = getNowLoadingOffset();
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = FixedName::fromText(low ? "m_reload_eff_p" : "m_reload_effect");
        info.category = low ? 8 : 7;
        info.matrix[3].x = offset.x;
        info.matrix[3].y = offset.y;
        info.matrix[3].z = offset.z;
        info.listener = this;
        handle_.store(effect::playEffect(info));
    }
    if (!sway_) return;
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    // Starts from the stored base each time, so the sway cannot build up: a left stick y of 0.5
    // lifts the part 2.5 units, and centred sticks put it back.
    Vector at = swayBase_;
    if (pad) {
        // The sticks read +y up; the layout's y runs down.
        at.x += kSway * pad->leftStick.x;
        at.y -= kSway * pad->leftStick.y;
        at.z += kSway * pad->rightStick.x;
        at.w += kSway * pad->rightStick.y;
    }
    sway_->position = at;
    sway_->flags |= kObjectDirty;
}

void GuiNowLoading::close(bool immediate) {
    if (stateByte() != kConstructed) util::finishEffect(handle_);
    GuiProduct::close(immediate);
}

void GuiNowLoading::onEffectEnded(IEffect*, std::int32_t) { util::forgetEffect(handle_); }

}  // namespace vireo::gui
