/*
 * Draws the field clock and keeps it in step with the world clock. create builds the tree and
 * finds the hands and labels; from then on update does the work each frame, reading time, days and
 * the stopped state and passing them to labels, hands, slide and chrono ring. One flag word,
 * clockFlags_, carries the current place, the saved place, the chrono state last acted on and the
 * owner's marks, so the order in which its bits are written matters. Handles to parts may be null
 * throughout, and the helpers skip them.
 */
#include <app/common/gui/product/tarka/field/ClockMenu.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiBattlePort.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/Ease.h>
#include <util/lib_gf/WorldTime.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstdio>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;
constexpr float kPi = 3.14159265358979f;
constexpr float kToRadians = kPi / 180.0f;
// The first kind is for clocks created in another mode than 2, the second for those created in
// mode 2; setChronoEffect picks between them by kMadeForMenus.
constexpr std::int32_t kEffectKind = 7;
constexpr std::int32_t kMenuEffectKind = 8;
constexpr std::int32_t kSingularLanguage = 5;
// The zone whose field clock stands in the menus' place from its first opening.
constexpr std::int32_t kMenuPlaceZone = 110;
constexpr std::uint32_t kMenuDrawLayer = 5;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

// Null until the GUI interface and its field interface exist; update then falls back to zero ticks
// and zero days.
IGuiFieldInterface* fieldInterface() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

// Language 0 stands in until the region settings are ready, so formatDays can be called early.
std::int32_t language() { return main::isRegionSettingsReady() ? main::getLanguage() : 0; }

void setText(GuiLabel* label, const char* text) {
    if (label == nullptr) return;
    label->textId = text;
    label->flags |= kObjectDirty;
}

void turn(GuiActionObject* object, float degrees) {
    if (object == nullptr) return;
    object->rotation.x = 0.0f;
    object->rotation.y = 0.0f;
    object->rotation.z = degrees * kToRadians;
    object->flags |= kObjectDirty;
}

// Row 3 of the matrix is the translation, so the point's w must be 1 for an ordinary placement.
Varn::Kiva::Engine::Math::Matrix44 atPoint(const GuiProduct::Vector& point) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    m[3] = point;
    return m;
}

}  // namespace

GuiProduct::Vector ClockMenu::Tween::value() const {
    // Written as a negated test so that a zero, negative or NaN duration returns before the
    // division below.
    if (!(duration > 0.0f)) return to;
    const float t = Gf::easeSineIn(time / duration);
    return Vector(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
                  from.w + (to.w - from.w) * t);
}

ClockMenu::ClockMenu() : GuiProduct("#ClockMenu") {
    Printer::GetInstance()->Print(3, "ClockMenu() 0x%016llx", addressOf(this));
    setFlags(kFlagFocusable, false);
    setFlags(kFlagKeepsRunning, true);
    // Takes over a stop already in force, so the first update sees no change and plays no entry
    // effect. The looping effect then starts from open.
    if (guiBattlePort().isClockStopped()) clockFlags_ |= 1u << kChronoShift;
}

ClockMenu::~ClockMenu() {
    Printer::GetInstance()->Print(3, "~ClockMenu() 0x%016llx", addressOf(this));
    // Destroys the effect at once instead of fading it, since no later update of this clock could
    // steer it.
    endChronoEffect(true);
}

GuiProduct::Vector ClockMenu::modePosition(std::int32_t mode) {
    switch (mode) {
        case 0: return Vector(1012.0f, 164.0f, 0.0f, 1.0f);
        case 1: return Vector(1012.0f, -40.0f, 0.0f, 1.0f);
        case 2: return Vector(1012.0f, 8.0f, 0.0f, 1.0f);
        default: return Vector(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

// Minutes move the hour hand too: 15:30 gives (3 * 60 + 30) / 720 * 360 = 105 degrees.
float ClockMenu::hourAngle(std::int32_t hour, std::int32_t minute) {
    return float((hour % 12) * 60 + minute) / 720.0f * 360.0f;
}

float ClockMenu::minuteAngle(std::int32_t minute) { return float(minute) / 60.0f * 360.0f; }

void ClockMenu::formatDays(char* out, std::size_t size, std::int32_t days, std::int32_t lang) {
    if (out == nullptr || size == 0) return;
    // A count of 2 shows "01" with the singular word; a count of 1 shows "00" with the plural
    // word, except in language 5.
    const std::int32_t shown = days - 1;
    const bool plural = shown != 1 && !(shown == 0 && lang == kSingularLanguage);
    GuiString head, word;
    head.set("$f_menu_68");
    word.set(plural ? "$f_mtxt_10" : "$f_mtxt_10e");
    // Writes at most 64 bytes even into a larger buffer; snprintf cuts longer text and still ends
    // it with a zero.
    std::snprintf(out, size < 64 ? size : 64, "%s %02d %s", head.text() ? head.text() : "", int(shown),
                  word.text() ? word.text() : "");
}

std::int32_t ClockMenu::ringBoost(std::int64_t remaining, std::int64_t maximum) {
    // A stop of no length would divide by nothing: it counts as all of it left.
    const double r = maximum > 0 ? std::clamp(double(remaining) / double(maximum), 0.0, 1.0) : 1.0;
    // The tests run from the smallest share up, so the first match wins: 20 left of 100 is 0.2 and
    // gives 2. A share of exactly one half gives 0, and a negative remainder is clamped to 0 and
    // gives 3.
    if (r < 0.125) return 3;
    if (r < 0.25) return 2;
    if (r < 0.5) return 1;
    return 0;
}

GuiActionObject* ClockMenu::child(std::int32_t id) const {
    return parts_ ? GuiActionObject::findById(parts_, id) : nullptr;
}

bool ClockMenu::create(std::int32_t mode) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return false;
    auto* root = new GuiFrame();
    // Must be set before an effect can start, because the effect kind is chosen from it.
    if (mode == 2) clockFlags_ |= kMadeForMenus;
    GuiResourceProvider* provider = manager->getProvider(kResource);
    parts_ = provider ? provider->createParts(kRootParts) : nullptr;
    if (parts_ == nullptr)
        Printer::GetInstance()->Print(0, "ClockMenu::create() parts %d of resource %d not found", int(kRootParts),
                                      int(kResource));
    hourHand_ = child(kHourHandPart);
    minuteHand_ = child(kMinuteHandPart);
    dayLabel_ = util::asLabel(child(kDayLabelPart));
    timeLabel_ = util::asLabel(child(kTimeLabelPart));
    // Both ends at place 0 with no duration give setPosition below a defined start: a clock made
    // in mode 1 slides up from place 0.
    tween_ = Tween{modePosition(0), modePosition(0), 0.0f, 0.0f};
    if (parts_) root->appendChild(parts_);
    setRoot(root);
    // Runs update itself, so the parts, hands and labels have to be looked up before this call.
    setPosition(mode);
    showChronoRing(chronoState());
    adoptRootTree();
    setState(kCreatedClosed);
    GuiProduct::close(true);
    update(0.0f);
    manager->addProduct(this);
    return true;
}

void ClockMenu::setPosition(std::int32_t mode) {
    const Vector to = modePosition(mode);
    // Starts from where the clock stands now, so a new target in mid-slide causes no jump. This
    // has to be read before the old target is overwritten. For mode 2 both ends are equal, so the
    // clock is there from the first frame.
    tween_.from = mode == 2 ? to : tween_.value();
    tween_.to = to;
    tween_.time = 0.0f;
    tween_.duration = kSlideMs;
    clockFlags_ = (clockFlags_ & ~kModeMask) | (std::uint32_t(mode) & kModeMask);
    // A step of 0 ms writes the starting position without advancing the slide.
    update(0.0f);
}

void ClockMenu::showForMainMenu() {
    // Saved first, because setPosition(2) overwrites the mode bits that are to be restored.
    saveMode();
    clockFlags_ |= kRestoreOnClose;
    setPosition(2);
    setDrawLayer(kMenuDrawLayer);
    open(false, true);
}

void ClockMenu::showChronoRing(bool on) {
    if (GuiActionObject* ring = child(kRingPart)) ring->setHidden(!on);
}

ClockMenu::Vector ClockMenu::getEffectPoint() const {
    const GuiActionObject* point = child(kEffectPointPart);
    if (point == nullptr) return Vector(0.0f, 0.0f, 0.0f, 1.0f);
    // The part's world translation plus its scale pivot, converted to the centred coordinates that
    // the effects use.
    Vector at = util::toCenteredCoords(point->worldMatrix[3].x + point->scalePivotX,
                                       point->worldMatrix[3].y + point->scalePivotY);
    at.w = 1.0f;
    return at;
}

void ClockMenu::endChronoEffect(bool atOnce) {
    // -1 means no effect is held; resetting to it below makes repeated calls harmless.
    if (chronoEffect_ == -1) return;
    if (atOnce)
        effect::destroyEffect(chronoEffect_);
    else
        effect::fadeOutEffect(chronoEffect_, 0.0f);
    chronoEffect_ = -1;
}

void ClockMenu::setChronoEffect(bool on) {
    if (!on) {
        endChronoEffect(false);
        if (parts_) parts_->stopAction(kChronoAction);
        return;
    }
    // Starts only when no effect is held and the chrono bits read 1. Callers can therefore ask for
    // it freely, but must write those bits first.
    if (chronoEffect_ != -1 || ((clockFlags_ >> kChronoShift) & 0x3) != 1) return;
    const char* name = (clockFlags_ & kOwnedByFieldMenu) ? "m_rechrono_b" : "m_rechrono";
    chronoEffect_ = util::playScreenEffect(name, atPoint(getEffectPoint()),
                                           (clockFlags_ & kMadeForMenus) ? kMenuEffectKind : kEffectKind);
    if (parts_) parts_->playAction(kChronoAction);
}

void ClockMenu::update(float ms) {
    // The state before the base update is kept so that a close finishing inside this frame is
    // noticed at the end.
    const std::uint8_t before = stateByte();
    if (before == kClosed) return;
    GuiProduct::update(ms);

    IGuiFieldInterface* field = fieldInterface();
    const Gf::WorldTime now(field ? field->worldClockTicks() : 0);
    const std::int64_t days = field ? field->lifeDurationDays() : 0;
    const bool chrono = guiBattlePort().isClockStopped();

    // shownDay_ holds the count less one, so a count of 5 is stored as 4 and the text is left
    // alone until the count changes. The sum is done in 64 bits.
    if (dayLabel_ && days != std::int64_t(shownDay_) + 1) {
        shownDay_ = std::int32_t(days - 1);
        formatDays(dayText_, sizeof dayText_, std::int32_t(days), language());
        setText(dayLabel_, dayText_);
    }
    const std::int32_t hour = std::int32_t(Gf::WorldTime::getHour(now));
    const std::int32_t minute = std::int32_t(Gf::WorldTime::getMinute(now));
    if (timeLabel_ && (hour != shownHour_ || minute != shownMinute_)) {
        shownHour_ = hour;
        shownMinute_ = minute;
        std::snprintf(timeText_, sizeof timeText_, "%02d:%02d", int(hour), int(minute));
        setText(timeLabel_, timeText_);
    }
    const float hourDegrees = hourAngle(hour, minute), minuteDegrees = minuteAngle(minute);
    turn(hourHand_, hourDegrees);
    turn(minuteHand_, minuteDegrees);

    if (tween_.time < tween_.duration || tween_.duration <= 0.0f) {
        // Capping the time at the duration keeps the easing input at 1 or less. Once the end is
        // reached, a timed slide stops writing the position.
        tween_.time = std::min(tween_.time + ms, tween_.duration);
        if (parts_) {
            parts_->position = tween_.value();
            parts_->flags |= kObjectDirty;
        }
    }

    if (chrono) {
        const std::int32_t boost =
            field ? ringBoost(field->clockStopRemaining(), field->clockStopMaximum()) : ringBoost(0, 0);
        // Extra time on the ring speeds up its animation as the stop runs out: with a boost of 2,
        // a 16 ms frame adds 32 ms.
        if (GuiActionObject* ring = child(kRingPart); ring && boost > 0) ring->update(float(boost) * ms);
        turn(child(kRingHourPart), hourDegrees);
        turn(child(kRingMinutePart), minuteDegrees);
        // The effect is not a child of the clock, so its matrix is set again each frame to follow
        // the slide.
        if (chronoEffect_ != -1) effect::setEffectMatrix(chronoEffect_, atPoint(getEffectPoint()), false);
    }

    // The flag bits still hold the state of the previous update, so this is true only on the frame
    // where the clock stops or starts again.
    if (chrono != chronoState()) {
        GuiManager* manager = getGuiManager();
        if ((clockFlags_ & kOwnedByFieldMenu) && manager && manager->getMainMenu() == nullptr)
            util::playScreenEffect(chrono ? "m_rechrono_in" : "m_rechrono_out", atPoint(getEffectPoint()), kEffectKind);
        // Written before setChronoEffect, which refuses to start while these bits are 0.
        clockFlags_ = (clockFlags_ & ~(0x3u << kChronoShift)) | (chrono ? 1u << kChronoShift : 0u);
        setChronoEffect(chrono);
        showChronoRing(chrono);
    }

    if (before != kClosed && stateByte() == kClosed && (clockFlags_ & kRestoreOnClose)) {
        // The state is closed by now, so the update inside setPosition returns at once and the
        // recursion ends there. The slide back therefore runs only when the clock is next open.
        setPosition(std::int32_t(savedMode()));
        setDrawLayer(kDefaultDrawLayer);
        clockFlags_ &= ~kRestoreOnClose;
    }
}

void ClockMenu::open(bool immediate, bool withInput) {
    if ((clockFlags_ & kOwnedByFieldMenu) && db::getCurrentZoneId() == kMenuPlaceZone) {
        // Equal ends put the clock in place without a slide, and the time goes back to 0 because
        // update skips a finished tween and would never write the position. The mode bits stay
        // unchanged.
        tween_.from = tween_.to = modePosition(2);
        tween_.time = 0.0f;
    }
    GuiProduct::open(immediate, withInput);
    // Does nothing while the world clock runs. During a stop it brings back the effect that an
    // earlier close ended.
    setChronoEffect(true);
}

void ClockMenu::close(bool immediate) {
    // The chrono bits are left set, so update sees no change and does not restart the effect while
    // the clock is closing.
    if (stateByte() != kCreatedClosed) endChronoEffect(immediate);
    GuiProduct::close(immediate);
}

}  // namespace vireo::gui::tarka::field
