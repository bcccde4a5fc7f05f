/*
 * Passes status entries on to an icon queue and ties the low-HP effect to the life of its screen.
 * start plays the effect and keeps its handle; whichever of onEffectEnded and the destructor comes
 * first takes the handle and leaves -1.
 */
#include <app/common/gui/product/hud/GuiFieldHud.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiStatusIconQueue.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vireo::gui {

// Only the pointer is stored, so the records must outlive their use through the row.
void GuiStatusIconRow::setEntries(std::int32_t n, const void* e, std::int32_t v) {
    list = nullptr;
    count = n;
    entries = e;
    value = v;
    if (queue) queue->setStatusEffects(n, static_cast<const GuiStatusEffectEntry*>(e), v);
}
GuiHudScreen::GuiHudScreen(const char* name) {
    if (name) setName(name);
    setFlags(kFlagFocusable, false);
    setRoot(new GuiFrame());
}

GuiBattleHpDanger::GuiBattleHpDanger() : GuiHudScreen("#BattleHpDanger") {}

GuiBattleHpDanger::~GuiBattleHpDanger() {
    // The atomic exchange gives the handle to one side only, even if the effect ends on another
    // thread just now.
    const std::int32_t handle = handle_.exchange(-1);
    if (handle >= 0) {
        // The listener goes first, so finishing the effect does not call into an object being
        // destroyed.
        effect::clearEffectListener(handle);
        effect::finishEffect(handle);
    }
}

void GuiBattleHpDanger::start() {
    if (handle_.load() < 0) {
        // playEffectByName's request (the whole resource at the identity matrix) as one
        // record. A refused effect (-1) leaves a screen that shows nothing.
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = FixedName::fromText("m_redying");
        info.category = kEffectKind;
        info.listener = this;
        handle_.store(effect::playEffect(info));
    }
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    getGuiManager()->addProduct(this);
}

// Closing leaves the effect running.
void GuiBattleHpDanger::close(bool) {
    if (flags() & kFlagAutoDestroy) getGuiManager()->destroyProduct(getId(), false);
    setState(kClosed);
}

void GuiBattleHpDanger::updateOpening(float) {
    updateLoopOpening();
}

void GuiBattleHpDanger::onEffectEnded(IEffect*, std::int32_t) {
    const std::int32_t handle = handle_.exchange(-1);
    if (handle >= 0) effect::clearEffectListener(handle);
}

}  // namespace vireo::gui
