/*
 * Shows the battle's four ability buttons and the style box, and animates them each frame.
 * BattleMenu builds the panel when both resource providers exist and passes battle calls on to it.
 * A style change replays the style's actions, picks the neighbouring styles and refills the slots
 * with ability names; update then advances a shared clock and each slot's slide and hold. Slots
 * keep handles of their hold effects, which must be dropped when an effect ends by itself and
 * finished when a hold ends, the opened menu closes or the panel goes.
 */
#include <app/common/gui/product/tarka/battle/BattleMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiBattleUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cmath>
#include <cstdint>

namespace vireo::gui::tarka::battle {

namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::uint32_t kReportRole = 18;
// Played for a style outside 0-2 and for a slot whose state is 0 or less.
constexpr std::uint32_t kNoStyleAction = 48;
constexpr float kPi = 3.1415927f;

// Part ids looked up in the body tree; anchor is the part that slides and is hidden. The glyph
// number is not the slot index: slot 2 uses 3 and slot 3 uses 2.
struct SlotParts {
    std::int32_t anchor, nameLabel, glyphLabel, glyph;
};
// Circle, cross, triangle, square: the order of the style's ability buttons.
constexpr SlotParts kSlotParts[BattleAbilityPanel::kSlots] = {
    {1207, 1720, 1990, 0},
    {2190, 2213, 2214, 1},
    {2219, 2242, 2243, 3},
    {2161, 2184, 2185, 2},
};
struct StyleParts {
    std::int32_t nameLabel, current, previous, next;
};
constexpr StyleParts kStyleParts[BattleAbilityPanel::kStyles] = {
    {2064, 2220, 2204, 2208},
    {2063, 2219, 2202, 2207},
    {2062, 2218, 2203, 2206},
};
constexpr std::int32_t kStyleGlyphParts[2] = {2215, 2216};
constexpr std::int32_t kStyleGlyphs[2] = {6, 7};
// Holds each value styleAction can return (37, 34, 31 and 48), so the earlier style's action is
// stopped whichever it was.
constexpr std::uint32_t kStyleActionsStopped[] = {1, 2, 3, 4, 31, 32, 34, 35, 37, 38, 47, 48};
constexpr std::uint32_t kIconActionsStopped[] = {2, 32, 35, 38, 48};

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

// Where an effect on the component goes: its world translation (GUI pixels).
void effectPosition(GuiActionObject* at, float* x, float* y) {
    *x = at != nullptr ? at->worldMatrix.row[3].x : 0.0f;
    *y = at != nullptr ? at->worldMatrix.row[3].y : 0.0f;
}

// The text is filled before the label is pointed at it. Callers pass strings that are members of
// the slot or the panel, not locals.
void setGlyph(GuiString& text, GuiLabel* label, std::int32_t glyph) {
    char code[8] = {};
    util::makeFixedButtonGlyph(code, glyph);
    text.copyFrom(code);
    if (label) label->textId = text.text();
}

}  // namespace

std::uint32_t BattleAbilityPanel::styleAction(std::int32_t style) {
    switch (style) {
    case 0: return 37;
    case 1: return 34;
    case 2: return 31;
    default: return kNoStyleAction;
    }
}

BattleAbilityPanel::~BattleAbilityPanel() { stopSlotEffects(); }

// Either tree may be missing: its part pointers are then not looked up here, which is why the
// other methods test them before use.
void BattleAbilityPanel::build(GuiResourceProvider* bodyProvider, GuiResourceProvider* styleProvider) {
    const std::int32_t heapBefore = GuiMemoryAllocator::bytesInUse();
    util::getBattleStyleReadiness(ready_, false);
    if (bodyProvider != nullptr) body_ = bodyProvider->createParts(kBodyParts);
    if (body_ != nullptr) {
        for (std::int32_t i = 0; i < kSlots; ++i) {
            ButtonSlot& s = slots_[i];
            s.icon = GuiActionObject::findById(body_, kSlotParts[i].anchor);
            // base is the rest position that slides return to. Reading it here, before a slide has
            // moved the icon, keeps later offsets from adding up.
            s.base = s.icon != nullptr ? s.icon->position : Vector(0.0f, 0.0f, 0.0f, 1.0f);
            s.start = s.base;
            s.nameLabel = util::findLabel(GuiActionObject::findById(body_, kSlotParts[i].nameLabel));
            s.glyphLabel = util::findLabel(GuiActionObject::findById(body_, kSlotParts[i].glyphLabel));
            setGlyph(s.glyphText, s.glyphLabel, kSlotParts[i].glyph);
        }
        holdFlash_ = GuiActionObject::findById(body_, kHoldFlashParts);
        body_->addAction(GuiAction::createDefaultOut(3));
        appendChild(body_);
    }
    if (styleProvider != nullptr) styleBox_ = styleProvider->createParts(kStyleBoxParts);
    if (styleBox_ != nullptr) {
        for (std::int32_t i = 0; i < kStyles; ++i) {
            StyleRow& row = styles_[i];
            row.nameLabel = util::findLabel(GuiActionObject::findById(styleBox_, kStyleParts[i].nameLabel));
            row.current = GuiActionObject::findById(styleBox_, kStyleParts[i].current);
            row.previous = GuiActionObject::findById(styleBox_, kStyleParts[i].previous);
            row.next = GuiActionObject::findById(styleBox_, kStyleParts[i].next);
        }
        for (std::int32_t g = 0; g < 2; ++g) {
            styleGlyphLabels_[g] = util::findLabel(GuiActionObject::findById(styleBox_, kStyleGlyphParts[g]));
            setGlyph(styleGlyphTexts_[g], styleGlyphLabels_[g], kStyleGlyphs[g]);
        }
        styleBox_->addAction(GuiAction::createDefaultOut(3));
        appendChild(styleBox_);
    }
    // The growth of the GUI heap since the start of build, in units of 1024 bytes: 2048 more bytes
    // print as 2.000 KB.
    Printer::GetInstance()->Print(3, "BattleAbilityPanel() memory size: %0.3f KB",
                                  double(GuiMemoryAllocator::bytesInUse() - heapBefore) / 1024.0);
}

// Repeating the current style does nothing, so its actions do not restart. style_ is stored before
// the slots are filled because setSlot picks its action and effect from it.
void BattleAbilityPanel::setStyle(std::int32_t style) {
    if (style == style_) return;
    style_ = style;
    applyStyle(style);
    for (std::int32_t button = 0; button < kSlots; ++button) {
        FixedName name{};
        db::getStyleAbilityName(style, button, &name);
        setSlot(button, name, 1, true);
    }
}

// Stops the earlier style's actions on the panel and the box before starting the new one. Without
// a style box only the panel's own action plays.
void BattleAbilityPanel::applyStyle(std::int32_t style) {
    const std::uint32_t action = styleAction(style);
    const std::int32_t stopped = std::int32_t(sizeof kStyleActionsStopped / sizeof kStyleActionsStopped[0]);
    util::stopActions(this, kStyleActionsStopped, stopped);
    util::stopActions(styleBox_, kStyleActionsStopped, stopped);
    playAction(action);
    if (styleBox_ == nullptr) return;
    // Readiness is read again on each change, so the neighbours are not chosen from the values
    // build saw.
    util::getBattleStyleReadiness(ready_, false);
    const std::uint8_t availability[kStyles] = {ready_[0], ready_[1], ready_[2]};
    const std::int32_t previous = findNextAvailableStyle(availability, style, false);
    const std::int32_t next = findNextAvailableStyle(availability, style, true);
    char name[64] = {};
    db::getStyleText(style, name, sizeof name);
    styleName_.copyFrom(name);
    // All three rows get the current style's name, not a name of their own.
    for (StyleRow& row : styles_) {
        if (row.nameLabel == nullptr) continue;
        row.nameLabel->textId = styleName_.text();
        util::fitLabelWidth(row.nameLabel, 270);
    }
    styleBox_->playAction(action);
    for (std::int32_t i = 0; i < kStyles; ++i) {
        const StyleRow& row = styles_[i];
        // A row can carry two markers. With styles 0 and 1 ready and 0 current, the search gives 1
        // both ways, so row 1 shows previous and next. A search result of -1 matches no row.
        const bool shown[3] = {i == style && ready_[i], i == previous && ready_[i], i == next && ready_[i]};
        GuiActionObject* const markers[3] = {row.current, row.previous, row.next};
        for (std::int32_t m = 0; m < 3; ++m) {
            if (markers[m] == nullptr) continue;
            markers[m]->setHidden(!shown[m]);
            markers[m]->playAction(1);
        }
    }
}

// Walks from current in one direction, wrapping at the ends, and returns -1 when it comes back to
// current. With availability {1, 0, 1} and current 0, forward skips 1 and returns 2; backward
// wraps from -1 to 2 and returns it at once.
std::int32_t BattleAbilityPanel::findNextAvailableStyle(const std::uint8_t availability[kStyles],
                                                       std::int32_t current, bool forward) {
    if (current < 0 || current >= kStyles) return -1;
    const std::int32_t step = forward ? 1 : -1;
    std::int32_t candidate = current + step;
    for (std::int32_t i = 0; i < kStyles; ++i) {
        if (candidate < 0) candidate = kStyles - 1;
        if (candidate >= kStyles) candidate = 0;
        if (candidate == current) return -1;
        if (availability[candidate]) return candidate;
        candidate += step;
    }
    return -1;
}

// Returns null for a slot out of range, which callers must test. The flag is shared by the panel's
// methods, so a bad slot in setSlot also silences a later one in startHold.
BattleAbilityPanel::ButtonSlot* BattleAbilityPanel::checkedSlot(std::int32_t slot, const char* what) {
    if (slot >= 0 && slot < kSlots) return &slots_[slot];
    // The battle's button numbers are not checked where they start: a bad one is said once.
    if (!badSlotSaid_) {
        badSlotSaid_ = true;
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "BattleAbilityPanel::%s: slot %d ignored", what,
                         int(slot));
    }
    return nullptr;
}

std::int32_t BattleAbilityPanel::playEffectAt(const char* name, GuiActionObject* at) {
    effect::EffectCreateInfo info;
    // Reset comes before the fields are filled, so it cannot wipe them.
    info.reset();
    info.resourceName = FixedName::fromText(name);
    float x = 0.0f, y = 0.0f;
    effectPosition(at, &x, &y);
    info.matrix.row[3] = Vector(x, y, 0.0f, 1.0f);
    info.category = kEffectLayer;
    info.listener = listener_;
    return effect::playEffect(info);
}

// Updates the name even when the icon is missing; the slide, the effect and the actions need the
// icon. An empty name hides it.
void BattleAbilityPanel::setSlot(std::int32_t index, const FixedName& name, std::int32_t state,
                                 bool fullEffectAllowed) {
    ButtonSlot* s = checkedSlot(index, "setSlot");
    if (s == nullptr || s->nameLabel == nullptr) return;
    util::setAbilityNameText(s->nameText, name);
    s->nameLabel->textId = s->nameText.text();
    util::fitLabelWidth(s->nameLabel, 158);
    if (s->icon == nullptr) return;
    // Read before setHidden changes the flag: the full effect plays only on an icon that was
    // already showing.
    const bool wasVisible = (s->icon->flags & kObjectHidden) == 0;
    s->icon->setHidden(name.isEmpty());
    if (!name.isEmpty() && slideIn_) {
        // Picks a random direction and scales it to kSlideDistance: (0.3, 0.4) has length 0.5 and
        // becomes (0.6, 0.8) times the distance. A zero vector skips the division, and the icon
        // starts at its base.
        Vector d(util::randomSignedFloat(), util::randomSignedFloat(), 0.0f, 0.0f);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length > 0.0f) d = Vector(d.x / length * kSlideDistance, d.y / length * kSlideDistance, 0.0f, 0.0f);
        s->start = Vector(s->base.x + d.x, s->base.y + d.y, s->base.z, s->base.w);
        s->icon->position = s->start;
        s->icon->flags |= kObjectDirty;
        // Zero starts the slide; -1 marks a slot with none running.
        s->slideTimer = 0.0f;
    }
    std::uint32_t action = kNoStyleAction;
    if (state > 0) action = styleAction(style_);
    if (state != s->lastState) {
        // Stored even when no effect may play, so a change that came while the icon was hidden
        // does not fire the effect later under the same state.
        s->lastState = state;
        static const char* const kFull[kStyles] = {"m_recmd_full3", "m_recmd_full2", "m_recmd_full1"};
        if (state > 0 && !name.isEmpty() && wasVisible && fullEffectAllowed && style_ >= 0 && style_ < kStyles) {
            const std::int32_t handle = playEffectAt(kFull[style_], s->icon);
            (void)handle;  // not kept: it ends by itself
        }
    }
    util::stopActions(s->icon, kIconActionsStopped, std::int32_t(sizeof kIconActionsStopped / sizeof kIconActionsStopped[0]));
    s->icon->playAction(action);
    // Starts at the panel's clock rather than at zero, so icons set in different frames share one
    // time base.
    s->icon->setActionTime(action, clock_);
}

// Turns the slide off around setSlot, so battle updates change a slot without moving its icon. The
// flag is then set to true, whatever it was before.
void BattleAbilityPanel::updateSlotFromBattle(std::int32_t slot, const FixedName& name, std::int32_t state,
                                              bool fullEffectAllowed) {
    slideIn_ = false;
    setSlot(slot, name, state, fullEffectAllowed);
    slideIn_ = true;
}

void BattleAbilityPanel::releaseEffects(ButtonSlot& s) {
    for (std::int32_t* handle : {&s.effectA, &s.effectB}) {
        if (*handle < 0) continue;
        // The listener is cleared before the effect is finished, so the panel's own stop is not
        // reported back as an effect that ended. A negative handle means none, and a second call
        // finds nothing to do.
        effect::clearEffectListener(*handle);
        effect::finishEffect(*handle);
        *handle = -1;
    }
}

// Hold modes: 2 is held, with the timer full and the effect pulsing; 1 is released and counting
// down; 0 is idle. Without a valid style the timer and flash part still run, but no effects start.
void BattleAbilityPanel::startHold(std::int32_t index) {
    ButtonSlot* s = checkedSlot(index, "startHold");
    if (s == nullptr) return;
    s->holdTimer = kHoldMs;
    s->holdMode = 2;
    s->pulseTime = 0.0f;
    const std::uint32_t holdAction = index < 2 ? 84 : 83;
    if (style_ >= 0 && style_ < kStyles) {
        static const char* const kHold[kStyles] = {"m_recmd_con3", "m_recmd_con2", "m_recmd_con1"};
        // The handles are about to be overwritten, so effects of an earlier hold are finished
        // first; otherwise nothing could stop them.
        releaseEffects(*s);
        s->effectA = playEffectAt(kHold[style_], s->icon);
        s->effectB = playEffectAt("m_recmd_flash", s->glyphLabel);
        if (s->icon) s->icon->playAction(holdAction);
    }
    if (holdFlash_) holdFlash_->playAction(holdAction);
}

void BattleAbilityPanel::endHold(std::int32_t index) {
    ButtonSlot* s = checkedSlot(index, "endHold");
    if (s == nullptr) return;
    // The timer stays at kHoldMs while held, so this is the usual path. Taking off 1 ms makes a
    // repeated endHold miss this test and not restart the countdown. Effects are released in
    // either case.
    if (s->holdTimer == kHoldMs) {
        s->holdTimer = kHoldMs - 1.0f;
        s->holdMode = 1;
    } else if (s->holdMode == 2) {
        s->holdMode = 1;
    }
    releaseEffects(*s);
}

// Moves the icon first, then places the effects, then advances the hold.
void BattleAbilityPanel::updateSlotMotion(std::int32_t index, float ms) {
    ButtonSlot* s = checkedSlot(index, "updateSlotMotion");
    if (s == nullptr) return;
    if (s->slideTimer > -1.0f && s->icon != nullptr) {
        s->slideTimer += ms;
        const bool ended = s->slideTimer >= kSlideMs;
        // Clamped so that t ends at exactly 1 and a long frame cannot carry the icon past its
        // base.
        if (ended) s->slideTimer = kSlideMs;
        // The Hermite curve from 0 to 1 with unit tangents at both ends is t itself.
        const float t = s->slideTimer / kSlideMs;
        s->icon->position = Vector(s->start.x + (s->base.x - s->start.x) * t, s->start.y + (s->base.y - s->start.y) * t,
                                   s->start.z + (s->base.z - s->start.z) * t, s->base.w);
        s->icon->flags |= kObjectDirty;
        if (ended) s->slideTimer = -1.0f;
    }
    float x = 0.0f, y = 0.0f;
    // Effects are placed on their own and do not follow the parts, so their positions are set
    // again each frame.
    if (s->effectA >= 0) {
        effectPosition(s->icon, &x, &y);
        effect::setEffect2DPosition(s->effectA, x, y, 0.0f, 0.0f);
    }
    if (s->effectB >= 0) {
        effectPosition(s->glyphLabel, &x, &y);
        effect::setEffect2DPosition(s->effectB, x, y, 0.0f, 0.0f);
    }
    if (s->holdMode == 1) {
        s->holdTimer -= ms;
    } else if (s->holdMode == 2) {
        s->pulseTime += ms;
        // One pulse lasts 1000 ms. The alpha starts at 1, falls to 0.25 at 500 ms, where the sine
        // is 1, and returns to 1.
        if (s->pulseTime > 1000.0f) s->pulseTime = 0.0f;
        if (s->effectA >= 0)
            effect::setEffectColor(s->effectA, 1.0f, 1.0f, 1.0f, 1.0f - 0.75f * std::sin(s->pulseTime / 1000.0f * kPi));
    }
    // Clamping to exactly 0 makes the equality test below work: with 10 ms left and a 16 ms frame
    // the timer goes to -6, then 0, and the mode becomes idle.
    if (s->holdTimer < 0.0f) s->holdTimer = 0.0f;
    if (s->holdTimer > kHoldMs) s->holdTimer = kHoldMs;
    if (s->holdTimer == 0.0f) s->holdMode = 0;
}

void BattleAbilityPanel::stopSlotEffects() {
    for (ButtonSlot& s : slots_) releaseEffects(s);
}

// Only drops the handle; finishing the effect is left to the caller. Negative handles are turned
// away because -1 stands for an empty place.
void BattleAbilityPanel::forgetEffect(std::int32_t handle) {
    if (handle < 0) return;
    for (ButtonSlot& s : slots_) {
        if (s.effectA == handle) s.effectA = -1;
        if (s.effectB == handle) s.effectB = -1;
    }
}

void BattleAbilityPanel::update(float ms) {
    GuiComponent::update(ms);
    // Keeps the clock in one second: 990 plus 20 gives 10. fmod keeps the sign, so a negative sum
    // is lifted by 1000.
    clock_ = std::fmod(clock_ + ms, 1000.0f);
    if (clock_ < 0.0f) clock_ += 1000.0f;
    // Until a first style is set only the clock runs, and no slot moves.
    if (style_ == -1) return;
    for (std::int32_t i = 0; i < kSlots; ++i)
        if (slots_[i].nameLabel != nullptr && slots_[i].icon != nullptr) updateSlotMotion(i, ms);
}

BattleMenu::BattleMenu() : GuiProduct("#BattleMenu") {
    Printer::GetInstance()->Print(3, "BattleMenu() 0x%08llx", addressOf(this));
    kind = kScreenKind;
    setFocusable(false);
    setFlags(kFlagAutoDestroy, false);
    setFlags(kFlagKeepsRunning, true);
}

BattleMenu::~BattleMenu() { Printer::GetInstance()->Print(3, "~BattleMenu() 0x%08llx", addressOf(this)); }

// Without both providers the menu still gets an empty root, is registered and returns true; panel_
// then stays unset, and the forwarding calls do nothing.
bool BattleMenu::create() {
    auto* root = new GuiFrame();
    setRoot(root);
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* bodyProvider = manager ? manager->getProvider(kPanelProvider) : nullptr;
    GuiResourceProvider* styleProvider = manager ? manager->getProvider(kStyleProvider) : nullptr;
    if (bodyProvider != nullptr && styleProvider != nullptr) {
        panel_ = new BattleAbilityPanel(this);
        panel_->build(bodyProvider, styleProvider);
        if (GuiActionObject* body = panel_->body()) {
            body->position = Vector(kBodyX, kBodyY, 0.0f, 1.0f);
            body->flags |= kObjectDirty;
        }
        if (GuiActionObject* box = panel_->styleBox()) {
            box->position = Vector(kStyleBoxX, kStyleBoxY, 0.0f, 1.0f);
            box->flags |= kObjectDirty;
        }
        root->appendChild(panel_);
    }
    root->setOwnerProduct(this);
    // Every part in its out pose, and still "never opened" for the close's effect rule.
    setState(kCreatedClosed);
    // close tests the state byte, so the state is set before it to skip the effect stop, and again
    // after it in case the close changed it.
    close(true);
    setState(kCreatedClosed);
    // A zero-length frame runs the update once without advancing time, before the manager receives
    // the menu.
    update(0.0f);
    if (manager) manager->addProduct(this);
    return true;
}

void BattleMenu::close(bool immediate) {
    // Effects live outside the component tree, so they are stopped here, before the base class
    // closes the parts.
    if (stateByte() != kCreatedClosed && panel_ != nullptr) panel_->stopSlotEffects();
    GuiProduct::close(immediate);
}

void BattleMenu::setPanelHidden(bool hidden) { util::showComponent(panel_, !hidden); }

void BattleMenu::startHold(std::int32_t slot) {
    if (panel_) panel_->startHold(slot);
}

void BattleMenu::endHold(std::int32_t slot) {
    if (panel_) panel_->endHold(slot);
}

// Takes the path without a slide; only setStyle slides the icons in.
void BattleMenu::updateSlot(std::int32_t slot, const FixedName& name, std::int32_t state, bool fullEffectAllowed) {
    if (panel_) panel_->updateSlotFromBattle(slot, name, state, fullEffectAllowed);
}

void BattleMenu::setStyle(std::int32_t style) {
    if (panel_) panel_->setStyle(style);
}

void BattleMenu::onEffectFinished(IEffect*, std::int32_t uid) {
    // The slot forgets the handle first, so a later releaseEffects cannot finish the same effect
    // again.
    if (panel_) panel_->forgetEffect(uid);
    effect::finishEffect(uid);
}

}  // namespace vireo::gui::tarka::battle
