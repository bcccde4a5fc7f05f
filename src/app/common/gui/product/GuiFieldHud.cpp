/*
 * Feeds status entries to an icon queue, lets the player choose one of four live-event actions,
 * and ties a danger effect to the life of its screen. The selector's input arrives through one
 * shared listener: a direction picks a place, the confirm button decides. The choice goes into a
 * file-wide atomic, so it can still be read when the selector is gone. The danger screen holds an
 * effect handle that is given up either by its destructor or by the effect's end callback.
 */
#include <app/common/gui/product/GuiFieldHud.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiStatusIconQueue.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vireo::gui {

void GuiStatusIconRow::setEntries(std::int32_t n, const void* e, std::int32_t v) {
    list = nullptr;
    count = n;
    entries = e;
    value = v;
    // Without a queue the entries are only remembered in the row.
    if (queue) queue->setStatusEffects(n, static_cast<const GuiStatusEffectEntry*>(e), v);
}
namespace {

std::atomic<std::int32_t> gLiveEventChoice{-1};

}  // namespace

GuiHudScreen::GuiHudScreen(const char* name) {
    if (name) setName(name);
    setFlags(kFlagFocusable, false);
    setRoot(new GuiFrame());
}

GuiLiveEventActionSelector::GuiLiveEventActionSelector(const void* data, std::int32_t value)
    : GuiHudScreen("#livetrg"), data_(data), value_(value) {
    setFlags(kFlagFocusable, true);
    // Forgets the answer of an earlier selector, so choice() reads -1 until this one confirms.
    gLiveEventChoice.store(-1);
}

void GuiLiveEventActionSelector::confirm(std::int32_t entryValue) { gLiveEventChoice.store(entryValue); }

namespace {
class LiveEventSelectorHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* selector = product ? static_cast<GuiLiveEventActionSelector*>(
                                       product->getAccessor(GuiLiveEventActionSelector::kAccessor))
                                 : nullptr;
        io::Hid* hid = io::getHid();
        io::PadState* pad = hid && hidId >= GuiProduct::kFirstPadHidId ? hid->pads[hidId - GuiProduct::kFirstPadHidId]
                                                                       : nullptr;
        if (!selector || !pad) return;
        GuiManager* manager = getGuiManager();
        const std::uint32_t pressed = manager->maskInput(pad->pressed);
        const std::uint32_t moves = manager->maskInput(pad->repeated);
        static constexpr std::uint32_t kPlaces[4] = {io::pad::kLeftButtonUp, io::pad::kLeftButtonRight,
                                                     io::pad::kLeftButtonDown, io::pad::kLeftButtonLeft};
        // Confirm is tested first, so a direction pressed in the same frame does not change the
        // pick being confirmed.
        if (pressed & io::confirmButtonMask) {
            selector->decide();
            return;
        }
        // The first match in the order up, right, down, left wins when several directions are
        // down.
        for (std::int32_t place = 0; place < 4; ++place)
            if ((moves | pressed) & kPlaces[place]) {
                selector->pick(place);
                return;
            }
    }
};

LiveEventSelectorHidListener& selectorListener() {
    // One listener can serve all selectors because it holds no state and finds its selector from
    // the product it is given.
    static LiveEventSelectorHidListener listener;
    return listener;
}
}  // namespace

std::int32_t GuiLiveEventActionSelector::placeKind(std::int32_t place) {
    // Place 0 (up) gives kind 2, right 0, down 3 and left 1; a place outside 0 to 3 gives -1,
    // which pick() refuses.
    static constexpr std::int32_t kKinds[4] = {2, 0, 3, 1};
    return place >= 0 && place < 4 ? kKinds[place] : -1;
}

void GuiLiveEventActionSelector::pick(std::int32_t place) {
    if (placeKind(place) >= 0) picked_ = place;
}

void GuiLiveEventActionSelector::decide() {
    // Confirming does nothing until a direction has been picked, nor once the screen has left its
    // active state.
    if (picked_ < 0 || !isActive()) return;
    confirm(placeKind(picked_));
    setFlags(kFlagAutoDestroy, true);
    close(false);
}

void GuiLiveEventActionSelector::update(float ms) {
    GuiProduct::update(ms);
    onStateChanged(&seenState_, &selectorListener());
    seenState_ = stateByte();
}

std::int32_t GuiLiveEventActionSelector::choice() { return gLiveEventChoice.load(); }

GuiBattleHpDanger::GuiBattleHpDanger() : GuiHudScreen("#BattleHpDanger") {}

GuiBattleHpDanger::~GuiBattleHpDanger() {
    // The exchange hands the handle to one taker only: if onEffectEnded was first, this reads -1
    // and leaves the effect alone.
    const std::int32_t handle = handle_.exchange(-1);
    if (handle >= 0) {
        // The listener goes before the effect is finished, since this object is about to
        // disappear.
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
    // This is the override below, which ignores its argument: the state is kClosed at once, with
    // no closing phase.
    close(true);
    update(0.0f);
    getGuiManager()->addProduct(this);
}

void GuiBattleHpDanger::close(bool) {
    if (flags() & kFlagAutoDestroy) getGuiManager()->destroyProduct(getId(), false);
    setState(kClosed);
}

void GuiBattleHpDanger::updateOpening(float) {
    updateLoopOpening();
}

void GuiBattleHpDanger::onEffectEnded(IEffect*, std::int32_t) {
    // The effect has ended by itself, so it is not finished again; start() may then play a new
    // one.
    const std::int32_t handle = handle_.exchange(-1);
    if (handle >= 0) effect::clearEffectListener(handle);
}

}  // namespace vireo::gui
