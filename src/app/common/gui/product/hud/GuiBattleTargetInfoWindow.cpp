/*
 * Keeps a small window in step with one combatant: name, two HP bars, status icons and a break bar
 * of moving strips. The tree is built once in the constructor; callers then push in the target, HP
 * and position, while the break state is pulled from the battle value source on each update. That
 * update first works out the strips' size and speed, then starts a flash for any new gain, and
 * last writes the results to the objects. Parts the resource lacks stay null and are skipped
 * throughout.
 */
#include <app/common/gui/product/hud/GuiBattleTargetInfoWindow.h>

#include <app/common/gui/component/GuiStatusIconQueue.h>

#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/ExeConfig.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionLoop = 2;
constexpr std::uint32_t kDrawLayer = 12;

// The source can be null and so can each function in it, so both are tested before a call.
const api::BattleValueSource* battle() { return api::getBattleValueSource(); }

// A true answer also proves that the source exists; update relies on this when it uses the source
// without testing it again.
bool isLive(std::int32_t handle) {
    const api::BattleValueSource* s = battle();
    return handle != -1 && s && s->combatantLive && s->combatantLive(handle);
}

// A missing source or function reads as ratio 0, the bar's resting shape.
float breakRatio(std::int32_t handle) {
    const api::BattleValueSource* s = battle();
    return s && s->combatantBreakRatio ? s->combatantBreakRatio(handle) : 0.0f;
}

bool isYesOption(const char* key) {
    // The configuration hands a string back as an address inside an integer. No entry or a zero
    // address counts as no, and the comparison is case-sensitive.
    std::uintptr_t value = 0;
    if (io::getExeConfig().getIntList(key, &value, 1) < 1 || value == 0) return false;
    return std::strcmp(reinterpret_cast<const char*>(value), "yes") == 0;
}

// The clamp comes first because converting a float outside the byte's range is undefined. The
// result is cut, not rounded: 0.5 gives 127.
std::uint8_t channel(float c) { return std::uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f); }

void paint(GuiActionObject* object, const float (&c)[4]) {
    if (object) object->setColor(channel(c[0]), channel(c[1]), channel(c[2]), channel(c[3]));
}

// Null when the parent is null or has too few children; index 0 is the first child.
GuiActionObject* childAt(GuiActionObject* parent, std::int32_t index) {
    GuiActionObject* child = parent ? parent->getFirstChild() : nullptr;
    for (std::int32_t i = 0; child && i < index; ++i) child = child->getNextSibling();
    return child;
}

// The child at index wrapped in a gauge in its place, at (8, 0).
GuiGauge* gaugeAt(GuiActionObject* frame, std::int32_t index) {
    GuiActionObject* part = childAt(frame, index);
    // Taken before the part is detached, as it marks the place where the gauge goes back in. A
    // first child has no previous sibling and is therefore never wrapped.
    GuiActionObject* previous = part ? part->getPrevSibling() : nullptr;
    if (previous == nullptr) return nullptr;
    auto* gauge = new GuiGauge(0, part);
    part->detach();
    gauge->appendChild(part);
    // The gauge takes over the part's position among its siblings, so the indexes of the other
    // children still hold for the next call.
    previous->insertAfter(gauge);
    gauge->position = GuiActionObject::Vector{8.0f, 0.0f, 0.0f, 1.0f};
    gauge->playAction(kActionLoop);
    return gauge;
}

}  // namespace

GuiBattleTargetInfoWindow::HidListener& GuiBattleTargetInfoWindow::hidListener() {
    static HidListener listener;
    return listener;
}

GuiBattleTargetInfoWindow::GuiBattleTargetInfoWindow(std::int32_t userData, GuiResourceProvider* const resources[4])
    : GuiHudScreen("#TargetInfo"), userData_(userData) {
    for (int i = 0; i < 4; ++i) resources_[i] = resources[i];
    // build takes its parts from this provider, so it must be set first.
    setProvider(resources_[0]);
    attachListener(&hidListener(), kFirstPadHidId);
    setFlags(kFlagFocusable, false);
    setDrawLayer(kDrawLayer);
    // Read once here; a later change of the option does not reach a window that already exists.
    adjust_ = isYesOption("battle_break_bar_adjust");
    build();
    close(true);
    setState(kCreatedClosed);
    update(0.0f);
}

void GuiBattleTargetInfoWindow::build() {
    const db::BattleConstants constants;
    auto* root = new GuiFrame();
    setRoot(root);
    GuiResourceProvider* parts = getProvider();
    // Gives null without a provider as well as for a part that cannot be made, so one test on each
    // result covers both.
    auto made = [parts](std::int32_t id) { return parts ? parts->createParts(id) : nullptr; };

    // The same width and speed that updateBreakBarShape gives for a ratio of 0.
    stripWidth_ = constants.getBrkBarSclMaxX();
    stripSpeed_ = constants.getBrkBarSpdMin();
    soon_[0] = constants.getBrkSoonClrR();
    soon_[1] = constants.getBrkSoonClrG();
    soon_[2] = constants.getBrkSoonClrB();
    soon_[3] = 1.0f;
    if ((barA_ = made(kBreakBarParts)) != nullptr) {
        barA_->setHidden(true);
        root->appendChild(barA_);
        barA_->playAction(kActionLoop);
        // The part's own colour is kept as the normal one, turned from bytes into 0 to 1, because
        // applyBreakBar repaints the bar on each update and needs it to return to.
        for (int c = 0; c < 4; ++c) normal_[c] = float(barA_->baseColor[c]) / 255.0f;
        for (GuiActionObject* s = barA_->getFirstChild(); s && stripCount_ < kStripCount; s = s->getNextSibling()) {
            s->scaleX = stripWidth_;
            s->scaleY = 0.0f;
            // The strips start at -256, 0 and 256, side by side at a width of 256. Height 0 keeps
            // them flat until applyBreakBar sizes them.
            s->position.x = -256.0f + 256.0f * float(stripCount_);
            s->flags |= kObjectDirty;
            strips_[stripCount_++] = s;
        }
    }
    // A second copy of the same part, used for the flash: it stays flat until a gain gives it a
    // height.
    if ((barB_ = made(kBreakBarParts)) != nullptr) {
        barB_->setHidden(true);
        root->appendChild(barB_);
        barB_->playAction(kActionLoop);
        barB_->scaleX = 1.0f;
        barB_->scaleY = 0.0f;
        barB_->setActionSpeed(2.0f);
    }
    if (GuiActionObject* frame = made(kHpFrameParts)) {
        root->appendChild(frame);
        front_ = gaugeAt(frame, 2);
        trailing_ = gaugeAt(frame, 1);
        // Only the trailing bar lags. The speed constant is in ten-thousandths, so 50 becomes
        // 0.005.
        if (trailing_)
            trailing_->setLagMode(float(constants.getDmgHpWaitEnm()), float(constants.getDmgHpSpeedEnm()) * 0.0001f);
        nameLabel_ = util::findLabel(childAt(frame, 0));
        // Set only once: setTarget rewrites the name_ buffer in place and marks the label dirty.
        if (nameLabel_) nameLabel_->textId = name_;
    }
    if (front_) {
        // A "$" text: drawn with the 16-pixel GUI font, not from a glyph sheet.
        targetLabel_ = new GuiFontLabel();
        targetLabel_->setText("$target");
        targetLabel_->position = Vector{0.0f, -12.0f, 0.0f, 1.0f};
        // Stays hidden until the first setPosition.
        targetLabel_->setHidden(true);
        root->appendChild(targetLabel_);
        if ((mark_ = made(kMarkParts)) != nullptr) {
            mark_->position = Vector{-26.0f, -20.0f, 0.0f, 1.0f};
            mark_->playAction(kActionLoop);
            mark_->setHidden(true);
            root->appendChild(mark_);
        }
    }
    // Her status icons in a row under the HP bars (no party row: member index -1).
    if (auto* queue = new GuiStatusIconQueue(0, -1)) {
        queue->position = Vector{0.0f, kStatusIconY, 0.0f, 1.0f};
        root->appendChild(queue);
        status_.queue = queue;
    }
    util::addFadeActions(root);
    root->setOwnerProduct(this);
    root->flags |= kObjectDirty;
}

void GuiBattleTargetInfoWindow::setTarget(std::int32_t handle) {
    // Only the name is hidden. target_ keeps its handle, so update goes on following that
    // combatant's break bar.
    if (handle == -1) {
        nameHidden_ = true;
        if (nameLabel_) nameLabel_->setHidden(true);
        return;
    }
    // Cleared first, so the name is empty when the source offers neither a name id nor a fallback.
    std::memset(name_, 0, sizeof name_);
    const api::BattleValueSource* s = battle();
    FixedName id{};
    if (s && s->combatantNameId && s->combatantNameId(handle, &id) && !id.isEmpty()) {
        GuiString text;
        text.set(id.c_str());
        // Copied into the member because the GuiString ends with this block. The letter is added
        // only when it is 0 or more.
        util::copyBounded(name_, sizeof name_, text.text());
        const std::int32_t letter = s->combatantLetter ? s->combatantLetter(handle) : -1;
        if (letter >= 0) util::appendNameLetter(name_, sizeof name_, letter);
    } else if (s && s->combatantFallbackName) {
        if (!s->combatantFallbackName(handle, name_, sizeof name_)) name_[0] = '\0';
        // Terminates the buffer whatever the fallback function wrote into it.
        name_[sizeof name_ - 1] = '\0';
    }
    nameHidden_ = false;
    if (nameLabel_) {
        nameLabel_->flags |= kObjectDirty;
        nameLabel_->setHidden(false);
    }
    // Setting the same target again refreshes the name but leaves a running flash alone. A new
    // target must not inherit the old one's flash or colour.
    if (handle != target_) {
        target_ = handle;
        if (isLive(handle)) resetBreakBar();
    }
}

void GuiBattleTargetInfoWindow::setHp(std::int32_t value, bool immediate) {
    // The front bar jumps while the trailing one may lag: on a drop from 1000 to 700 the front
    // shows 700 at once, and the 300 lost stay visible behind it until the trailing bar catches
    // up.
    if (front_) front_->setValue(value, true);
    storedHp_ = value;
    if (trailing_) trailing_->setValue(value, immediate);
}

void GuiBattleTargetInfoWindow::setHpMax(std::int32_t maximum) {
    if (front_) front_->setMaximum(maximum);
    if (trailing_) {
        // The stored HP is set without lag first, so a new maximum is not shown as if it were
        // damage.
        trailing_->setValue(storedHp_, true);
        trailing_->setMaximum(maximum);
    }
}

void GuiBattleTargetInfoWindow::showTargetMark(bool visible) {
    if (mark_) mark_->setHidden(!visible);
}

void GuiBattleTargetInfoWindow::setVisible(bool visible) {
    if (getRoot()) getRoot()->setHidden(!visible);
}

void GuiBattleTargetInfoWindow::setPosition(const Vector& p) {
    if (targetLabel_) targetLabel_->setHidden(false);
    if (GuiStatusIconQueue* queue = status_.queue) {
        queue->position = Vector{0.0f, kStatusIconY, 0.0f, 1.0f};
        queue->flags |= kObjectDirty;
    }
    // The given point is shifted to the window's origin: (640, 300) becomes (520, 318). The w of 1
    // also tells getCursorRect that a position has been set.
    position_ = Vector{p.x - 120.0f, p.y + 18.0f, p.z, 1.0f};
    if (GuiComponent* root = getRoot()) {
        root->position = position_;
        root->flags |= kObjectDirty;
    }
    // The finger cursor follows the window while it is the active screen.
    if ((flags() & kFlagActive) != 0) getGuiManager()->updateFingerCursor();
}

void GuiBattleTargetInfoWindow::getCursorRect(Vector* out) {
    // A closed window, or one never placed, gives an all-zero rectangle. Otherwise the cursor sits
    // left of and below the origin: (520, 318) gives (490, 330).
    if (stateByte() != kClosed && position_.w > 0.0f)
        *out = Vector{position_.x - 30.0f, position_.y + 12.0f, position_.z, position_.w + 1.0f};
    else
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
}

GuiProduct::Vector GuiBattleTargetInfoWindow::getAnchorRect() const {
    const GuiComponent* root = getRoot();
    // Reads the root's position rather than position_, and does so in the closed state too.
    const Vector p = root ? root->position : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    return Vector{p.x - 23.0f, p.y - 36.0f, p.z, p.w + 1.0f};
}

void GuiBattleTargetInfoWindow::update(float ms) {
    const api::BattleValueSource* s = battle();
    // Leaves before the base update, so the window's actions and state stand still along with the
    // battle.
    if (s && s->battleSuspended && s->battleSuspended()) return;
    GuiProduct::update(ms);
    if (!isLive(target_)) return;
    if (s->combatantHasBreakSlot && s->combatantHasBreakSlot(target_)) {
        if (barA_) barA_->setHidden(false);
        // The flash copy stays hidden while the bar is being adjusted by hand.
        if (barB_) barB_->setHidden(adjust_);
        updateBreakBarShape(breakRatio(target_));
    } else {
        if (barA_) barA_->setHidden(true);
        if (barB_) barB_->setHidden(true);
        stripHeight_ = 0.1f;
    }
    // Each gain restarts the flash and replaces its height, so with several in one update the
    // highest slot number decides.
    for (std::int32_t slot = 1; slot <= 5; ++slot) {
        float gain = 0.0f;
        if (s->combatantBreakSlotGain && s->combatantBreakSlotGain(target_, slot, &gain) && gain != 0.0f)
            startBreakFlash(gain);
    }
    // Comes last so that the shape and flash worked out above are drawn in the same update.
    applyBreakBar(ms);
}

void GuiBattleTargetInfoWindow::updateBreakBarShape(float ratio) {
    if (adjust_) {
        // The percentages are offsets from 1: 50 gives 1.5 and -100 gives 0. The ratio plays no
        // part in this mode.
        stripHeight_ = 1.0f + float(adjustPercent_[0]) * 0.01f;
        stripWidth_ = 1.0f + float(adjustPercent_[1]) * 0.01f;
        stripSpeed_ = 1.0f + float(adjustPercent_[2]) * 0.01f;
        return;
    }
    const db::BattleConstants c;
    // Written as a negation so that a ratio that is not a number also takes the resting values.
    if (!(ratio > 0.0f)) {
        stripHeight_ = c.getBrkBarSclMin();
        stripWidth_ = c.getBrkBarSclMaxX();
        stripSpeed_ = c.getBrkBarSpdMin();
        return;
    }
    // Ratios above 1 are held at 1 to keep the blends within their limits. The height grows with
    // the ratio while the width shrinks: from 2 to 1, a ratio of 0.25 gives 1.75.
    const float a = std::min(ratio, 1.0f);
    stripHeight_ = c.getBrkBarSclEbl() + (c.getBrkBarSclMax() - c.getBrkBarSclEbl()) * a;
    stripWidth_ = c.getBrkBarSclMaxX() - (c.getBrkBarSclMaxX() - c.getBrkBarSclMinX()) * a;
    const api::BattleValueSource* s = battle();
    const float hold = s && s->combatantBreakHold ? s->combatantBreakHold(target_) : 0.0f;
    // While the hold lasts, one fixed speed replaces the blend between the slowest and the
    // fastest.
    stripSpeed_ = hold > 0.0f ? c.getBrkBarStySpd() : c.getBrkBarSpdMin() + (c.getBrkBarSpdMax() - c.getBrkBarSpdMin()) * a;
}

void GuiBattleTargetInfoWindow::startBreakFlash(float gain) {
    const db::BattleConstants c;
    flashTime_ = c.getBrkBarSclTime();
    const float low = c.getBrkAddMinVal(), high = c.getBrkAddMaxVal();
    if (gain <= low)
        flashHeight_ = c.getBrkBarSclAMin();
    else if (gain >= high)
        flashHeight_ = c.getBrkBarSclAMax();
    else
        flashHeight_ = (gain - low) / (high - low) + c.getBrkBarSclAMin();
}

void GuiBattleTargetInfoWindow::applyBreakBar(float ms) {
    const db::BattleConstants c;
    const float percent = breakRatio(target_) * 100.0f;
    // The warning colour needs a percentage strictly above the limit; a bar exactly on it keeps
    // the normal colour.
    const float* from = percent > c.getBrkSoonVal() ? soon_ : normal_;
    const float base[4] = {from[0], from[1], from[2], from[3]};
    if (flashTime_ > 0.0f) {
        // Subtracted before drawing, so the flash still shows in the update that uses it up: with
        // 10 ms left and a step of 16 it is drawn once more, and the next update flattens it.
        flashTime_ -= ms;
        const float flash[4] = {c.getBrkAddClrR(), c.getBrkAddClrG(), c.getBrkAddClrB(), 1.0f};
        paint(barB_, flash);
        if (barB_) barB_->scaleX = 1.0f, barB_->scaleY = flashHeight_, barB_->flags |= kObjectDirty;
        const float fade = c.getBrkBarAddFade();
        // The alpha is scaled as well, so the normal bar steps back while the flash copy is shown.
        const float faded[4] = {base[0] * fade, base[1] * fade, base[2] * fade, base[3] * fade};
        paint(barA_, faded);
    } else {
        if (barB_) barB_->scaleX = 1.0f, barB_->scaleY = 0.0f, barB_->flags |= kObjectDirty;
        paint(barA_, {base[0], base[1], base[2], base[3]});
    }
    // strips_ is filled from the front, so only the full count guarantees that the pointers used
    // below are not null.
    if (stripCount_ != kStripCount) return;
    // The growth of one strip beyond its 256 width. At width 1.5 this is 128, which puts the outer
    // strips at -384 and 384, so their edges still meet the middle strip, whose centre does not
    // move.
    const float h = (stripWidth_ - 1.0f) * 256.0f;
    for (GuiActionObject* s : strips_) {
        s->scaleX = stripWidth_;
        s->scaleY = stripHeight_;
        s->flags |= kObjectDirty;
    }
    strips_[0]->position.x = -256.0f - h;
    // Slightly different speeds keep the three strips from moving in step.
    strips_[0]->setActionSpeed(stripSpeed_ * 1.1f);
    strips_[1]->setActionSpeed(stripSpeed_);
    strips_[2]->position.x = h + 256.0f;
    strips_[2]->setActionSpeed(stripSpeed_ * 0.9f);
}

void GuiBattleTargetInfoWindow::resetBreakBar() {
    const db::BattleConstants c;
    // Hidden until the next update finds that the new target has a break slot.
    if (barA_) barA_->setHidden(true);
    paint(barA_, {normal_[0], normal_[1], normal_[2], normal_[3]});
    stripHeight_ = 0.1f;
    flashHeight_ = 0.1f;
    flashTime_ = 0.0f;
    stripWidth_ = c.getBrkBarSclMaxX();
    stripSpeed_ = c.getBrkBarSpdMin();
    if (barB_) barB_->setHidden(true);
    paint(barB_, {normal_[0], normal_[1], normal_[2], normal_[3]});
}

}  // namespace vireo::gui
