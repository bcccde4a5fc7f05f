/*
 * Shows the HP bar, three Qvt bars (one for each style), the GP gauge, the Durask gauge and the
 * role-change box. Callers go through the window, which checks the index and forwards to its
 * single member; the member holds the HP and Qvt gauges and picks a bar by style. Outside battle
 * Qvt values go to bar 2, while in battle the current style decides which bar carries ticks and
 * fresh text. The window's flags record the Durask and role box modes, and update deletes those
 * parts once their leaving actions end. A maximum goes before its value, since the value setters
 * compare against it.
 */
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>

#include <app/common/gui/component/GuiStatusIconQueue.h>
#include <app/common/gui/product/tarka/battle/LifeDuration.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/util/GuiBattleUtil.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kBattleBarSlot = 50;  // "gr_btl_bar01"
constexpr std::int32_t kRunModeNoSceneDrive = 5;
constexpr std::int32_t kGaugeEffectKind = 8;
constexpr float kStatusRowX = 0.0f, kStatusRowY = -86.0f;  // the status icons above the Qvt bars
constexpr std::int32_t kStyleEffectKind = 7;
constexpr std::int32_t kRoleChangeButton = 8;  // the pad button that changes roles

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

GuiResourceProvider* battleBar() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getProvider(kBattleBarSlot) : nullptr;
}

// Asked anew at each use, so the same call can take the battle path at one time and the other path
// later.
bool inBattle() { return effect::getEffectManagerMode() != 0; }

// Without a source or its callback the answer is -1, which equals no bar index, so in battle no
// bar then counts as current by its style.
std::int32_t currentStyle() {
    const api::BattleValueSource* source = api::getBattleValueSource();
    return source && source->currentStyleIndex ? source->currentStyleIndex() : -1;
}

GuiComponent* buildPart(std::int32_t partsId) {
    GuiResourceProvider* provider = battleBar();
    GuiActionObject* made = provider ? provider->createParts(partsId) : nullptr;
    GuiComponent* component = made ? made->asComponent() : nullptr;
    // A made part belongs to the caller until it is appended, so one that isn't a component has to
    // be freed here.
    if (made && !component) delete made;
    return component;
}

// The part's gauge: the part wrapped in place, lag off.
GuiGauge* gaugeFrom(GuiActionObject* component, std::int32_t partsId) {
    GuiGauge* gauge = nullptr;
    util::wrapPartInGauge(&gauge, component, partsId, 0);
    return gauge;
}

GuiLabel* labelOf(GuiActionObject* root, std::int32_t partsId) {
    return util::asLabel(GuiActionObject::findById(root, partsId));
}

void setLabel(GuiActionObject* root, std::int32_t partsId, const char* text) {
    if (GuiLabel* label = labelOf(root, partsId)) label->textId = text;
}

void setHiddenPart(GuiActionObject* object, bool hidden) {
    if (object) object->setHidden(hidden);
}

void stopAll(GuiActionObject* object, std::initializer_list<std::uint32_t> ids) {
    if (object) util::stopActions(object, ids.begin(), std::int32_t(ids.size()));
}

void deleteDetached(GuiActionObject* object) {
    if (!object) return;
    // Detaching first keeps the parent from holding a pointer to the freed object.
    object->detach();
    delete object;
}

// Screen positions indexed by style; placeAt turns them into positions relative to the anchor when
// there is one.
const Varn::Kiva::Engine::Math::Vector kStylePositions[3] = {
    {179.0f, 548.0f, 0.0f, 1.0f}, {188.0f, 564.0f, 0.0f, 1.0f}, {193.0f, 580.0f, 0.0f, 1.0f}};

}  // namespace

// ---- member ----

GuiBattleHpQvtWindowMember::GuiBattleHpQvtWindowMember(GuiBattleHpQvtWindow* window, std::int32_t index,
                                                       GuiComponent* anchor)
    : window_(window), index_(index), anchor_(anchor) {
    Printer::GetInstance()->Print(3, "GuiBattleHpQvtWindowMember() 0x%016llx",
                                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    root_ = new GuiFrame();
    root_->appendChild(new GuiPanel());
    hpCaption_.set("$f_abi_mtxt_04");
    qvtCaption_.set("$f_abi_mtxt_02");
    if (battleBar() != nullptr) {
        // With an anchor the parts hang in the anchor's tree and the destructor has to take them
        // out; without one they go with root_.
        GuiComponent* parent = anchor_ ? anchor_ : root_;
        panel_ = buildPart(1908);
        if (panel_) {
            parent->appendChild(panel_);
            placeAt(panel_, 188.0f, 600.0f);
            hpLabel_ = labelOf(panel_, 1176);
            setLabel(panel_, 1175, hpCaption_.text());
            if (GuiActionObject* caption = GuiActionObject::findById(panel_, 1175)) caption->playAction(2);
            // The member's status icons stand in a row above its HP bar.
            if (auto* queue = new GuiStatusIconQueue(0, index_)) {
                queue->position = GuiProduct::Vector{kStatusRowX, kStatusRowY, 0.0f, 1.0f};
                queue->flags |= kObjectDirty;
                panel_->appendChild(queue);
                statusIcons.queue = queue;
            }
            hpGauge_ = gaugeFrom(panel_, 1911);
            if (hpGauge_) {
                // The gauge stands full at 100 of 100 until the first setMaxHp and setHp.
                hpGauge_->setMaximum(100);
                hpGauge_->setValue(100, false);
            } else {
                Printer::GetInstance()->Print(0, "GuiBattleHpQvtWindowMember: hp gauge create error!");
            }
            hpDamageGauge_ = gaugeFrom(panel_, 1922);
            if (!hpDamageGauge_)
                Printer::GetInstance()->Print(0, "GuiBattleHpQvtWindowMember: hp damage gauge create error!");
            hpPreviewGauge_ = gaugeFrom(panel_, 2141);
            if (hpPreviewGauge_)
                setHpPreview(0);
            else
                Printer::GetInstance()->Print(0, "GuiBattleHpQvtWindowMember: hp damage gauge create error!");
        }
        for (std::int32_t s = 0; s < kStyles; ++s) {
            Bar& b = bars_[s];
            if (!createQvtBar(&b.bar, &b.gauge)) {
                Printer::GetInstance()->Print(0, "GuiBattleHpQvtWindowMember: qvt gauge create error!");
                // A style without a bar is skipped rather than ending the set-up, so the later
                // methods test the bar and gauge before using them.
                continue;
            }
            b.gauge->setLagMode(0.0f, 0.01f);
            placeAt(b.bar, kStylePositions[s].x, kStylePositions[s].y);
            setLabel(b.bar, 2277, qvtCaption_.text());
            if (GuiActionObject* caption = GuiActionObject::findById(b.bar, 2277)) caption->playAction(2);
            // The label is given the bar's own buffer once, here. refreshQvtText later rewrites
            // the buffer and doesn't assign the label again.
            if (GuiLabel* text = labelOf(b.bar, 2104)) text->textId = b.text;
            parent->appendChild(b.bar);
            b.spend = gaugeFrom(b.bar, 2183);
            if (b.spend)
                b.spend->setLagMode(0.0f, 0.01f);
            else
                Printer::GetInstance()->Print(0, "GuiBattleHpQvtWindowMember: qvt damage gauge create error!");
            b.preview = gaugeFrom(b.bar, 2300);
            if (b.preview) b.preview->setLagMode(0.0f, 0.01f);
        }
        // Bar 2 is the one qvtStyle picks outside battle, so it alone stays visible until
        // setWindowMode decides.
        setHiddenPart(bars_[0].bar, true);
        setHiddenPart(bars_[1].bar, true);
        setQvtPreview(0);
    }
    // setBarMode ignores a mode that is already set. Passing through 3 makes the call with 1 a
    // change whatever barMode_ held before, so the actions of mode 1 do get played.
    setBarMode(3);
    setBarMode(1);
}

GuiBattleHpQvtWindowMember::~GuiBattleHpQvtWindowMember() {
    if (window_ == nullptr) return;
    Printer::GetInstance()->Print(3, "~GuiBattleHpQvtWindowMember() 0x%016llx",
                                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    // The parts under an anchor belong to the anchor's tree; the root is the window's child.
    if (anchor_) {
        deleteDetached(panel_);
        for (Bar& b : bars_) deleteDetached(b.bar);
    }
}

// With base 900, maximum 1000 and shown 250 the number becomes 1000, not 1150. The preview gets
// the plain 250 and limits it by its own maximum.
void GuiBattleHpQvtWindowMember::showNumber(std::int32_t shown) {
    numberShown = shown != 0;
    // Widened so a large value does not wrap past the maximum.
    number = std::int32_t(std::min<std::int64_t>(std::int64_t(shown) + base, maximum));
    setHpPreview(shown);
}

void GuiBattleHpQvtWindowMember::placeAt(GuiActionObject* component, float x, float y) {
    GuiProduct::Vector at{x, y, 0.0f, 1.0f};
    // Only the anchor's translation is taken off: an anchor at (100, 500) turns (188, 600) into
    // (88, 100). Its world matrix must be current when this is called.
    if (anchor_) {
        at.x -= anchor_->worldMatrix[3].x;
        at.y -= anchor_->worldMatrix[3].y;
    }
    component->position = at;
    component->flags |= kObjectDirty;
}

void GuiBattleHpQvtWindowMember::setHp(std::int32_t value) {
    const bool battle = inBattle();
    // Without a positive maximum there is no ratio, and the previous level stays.
    if (ratioMax_ > 0) {
        std::int32_t level = 0;
        // Kinds 7 to 15 stay at level 0 however low their HP is, so the window raises no danger
        // display for them.
        if (kind_ < 7 || kind_ > 15) {
            // The limits are percentages. With red 20 and yellow 50 and a maximum of 1000, 700 HP
            // is level 0, 300 is level 1, 150 is level 2 and 0 is level 3.
            const db::BattleConstants constants;
            const float red = float(constants.getHpRed()) * 0.01f;
            const float yellow = float(constants.getHpYellow()) * 0.01f;
            const float ratio = float(double(value) / double(ratioMax_));
            if (ratio <= 0.0f)
                level = 3;
            else if (double(ratio) < double(red))
                level = 2;
            else if (double(ratio) < double(yellow))
                level = 1;
        }
        // The level's actions play on the life-duration part, which this window has not yet.
        hpLevel_ = level;
    }
    hp_ = value;
    if (hpGauge_) hpGauge_->setValue(value, battle);
    // In battle the damage gauge gets false where the HP gauge gets true, except on the first
    // setHp after setMaxHp, when it gets true as it does outside battle. The mark is cleared
    // below, so the exception lasts one call.
    if (hpDamageGauge_) hpDamageGauge_->setValue(value, battle ? (flags_ & kMaxJustSet) != 0 : true);
    refreshHpNumber();
    flags_ &= ~kMaxJustSet;
}

void GuiBattleHpQvtWindowMember::setMaxHp(std::int32_t maximum) {
    // Read and cleared by the next setHp, so the maximum has to be set before the value that
    // belongs to it.
    flags_ |= kMaxJustSet;
    displayedMax_ = ratioMax_ = maximum;
    if (hpGauge_) hpGauge_->setMaximum(maximum);
    if (hpDamageGauge_) {
        hpDamageGauge_->setValue(hp_, true);
        hpDamageGauge_->setMaximum(maximum);
    }
    if (hpPreviewGauge_) hpPreviewGauge_->setMaximum(maximum);
}

// Shows where HP would end up after gaining the amount; 0 hides the gauge. The result is fixed at
// the time of the call, as setHp doesn't move the preview.
void GuiBattleHpQvtWindowMember::setHpPreview(std::int32_t amount) {
    if (!hpPreviewGauge_) return;
    stopAll(hpPreviewGauge_, {72, 73, 74, 25, 26, 76});
    hpPreviewGauge_->setHidden(amount == 0);
    // The sum is made in 64 bits and capped: 800 HP plus 300 with a maximum of 1000 shows 1000.
    const std::int64_t shown = std::min<std::int64_t>(std::int64_t(hp_) + amount, displayedMax_);
    hpPreviewGauge_->setValue(std::int32_t(shown), true);
    hpPreviewGauge_->playAction(2);
}

void GuiBattleHpQvtWindowMember::refreshHpNumber() {
    if (!hpGauge_) return;
    // These two kinds keep their HP secret: the text is question marks, though hp_ and the gauges
    // still hold the real value.
    if (kind_ == 14 || kind_ == 15)
        std::snprintf(hpText_, sizeof hpText_, "???");
    else
        std::snprintf(hpText_, sizeof hpText_, "%d", int(hp_));
    if (hpLabel_) hpLabel_->textId = hpText_;
}

// Maps a requested style to a bar. Outside battle that is bar 2 whatever was asked, even an
// invalid style; in battle an invalid one is reported and gives -1, on which the setters return
// without a change.
std::int32_t GuiBattleHpQvtWindowMember::qvtStyle(std::int32_t style) const {
    if (!inBattle()) return 2;
    if (!styleOk(style)) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "GuiBattleHpQvtWindow: style %d", int(style));
        return -1;
    }
    return style;
}

bool GuiBattleHpQvtWindowMember::isCurrentStyle(std::int32_t style) const {
    return !inBattle() || style == currentStyle();
}

void GuiBattleHpQvtWindowMember::setQvtValue(std::int32_t v, std::int32_t style) {
    const std::int32_t s = qvtStyle(style);
    if (s < 0) return;
    Bar& b = bars_[s];
    if (!b.gauge) return;
    // Compared before the new target is stored, since afterwards the two would be equal.
    const bool changed = v != b.gauge->getTarget();
    b.gauge->setValue(v, true);
    // The effect marks the moment the bar fills up. With a maximum of 10000, going from 9000 to
    // 10000 plays it, and setting 10000 again doesn't. It is held back during Durask and while the
    // window isn't active.
    if (changed && v == b.gauge->getMax() && inBattle() && window_ &&
        !(window_->flags_ & GuiBattleHpQvtWindow::kDuraskActive) && window_->isActive()) {
        // The suffixes run against the index: style 0 uses the names ending in 3, style 2 those
        // ending in 1.
        static const char* const kCurrent[3] = {"m_reqvt_max3", "m_reqvt_max2", "m_reqvt_max1"};
        static const char* const kOther[3] = {"m_reqvt_max_s3", "m_reqvt_max_s2", "m_reqvt_max_s1"};
        const bool current = isCurrentStyle(s);
        // The effect stands at the full pivot offset for the current bar and at half of it for the
        // others. A bar at x 188 with a pivot of 80 gives 268 or 228 before centring.
        const float share = current ? 1.0f : 0.5f;
        const GuiProduct::Vector at = util::toCenteredCoords(b.bar->worldMatrix[3].x + b.bar->scalePivotX * share,
                                                             b.bar->worldMatrix[3].y + b.bar->scalePivotY * share);
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        m[3].x = at.x;
        m[3].y = at.y;
        lastEffect_ = current ? kCurrent[s] : kOther[s];
        ++gaugeEffects_;
        gaugeEffect_ = util::playScreenEffect(lastEffect_, m, kGaugeEffectKind);
    }
    if (b.spend) b.spend->setValue(v, !inBattle());
    if (b.preview) b.preview->setValue(v, true);
    // Other styles keep an old text buffer; onStyleChanged rewrites it when one of them becomes
    // current.
    if (isCurrentStyle(s) && changed) refreshQvtText(s);
}

void GuiBattleHpQvtWindowMember::setQvtMax(std::int32_t maximum, std::int32_t style) {
    const std::int32_t s = qvtStyle(style);
    if (s < 0) return;
    Bar& b = bars_[s];
    if (!b.gauge) return;
    // Ticks and text are redone just for a real change of maximum, so the comparison has to come
    // before setMaximum.
    const bool changed = maximum != b.gauge->getMax();
    b.gauge->setMaximum(maximum);
    if (changed) {
        // Ticks belong to one bar at a time: bar 2 outside battle, the current style's bar in
        // battle. A change on another style's bar clears its ticks.
        if (!inBattle())
            refreshQvtTicks(2);
        else if (isCurrentStyle(s))
            refreshQvtTicks(s);
        else
            b.gauge->removeTicks();
    }
    if (b.spend) b.spend->setMaximum(maximum);
    if (b.preview) b.preview->setMaximum(maximum);
    if (isCurrentStyle(s) && changed) refreshQvtText(s);
}

void GuiBattleHpQvtWindowMember::refreshQvtText(std::int32_t style) {
    if (!inBattle() || !styleOk(style)) return;
    Bar& b = bars_[style];
    if (!b.bar || !b.gauge || !labelOf(b.bar, 2104)) return;
    // Values are in hundredths and rounded by adding a half before the cast: 12360 of 20000 reads
    // "124/200". The half also matters for whole numbers, because 0.01f lies slightly below 0.01
    // and 20000 would otherwise come out as 199.
    const double unit = double(0.01f);
    std::snprintf(b.text, sizeof b.text, "%03d/%03d", int(double(b.gauge->getTarget()) * unit + 0.5),
                  int(double(b.gauge->getMax()) * unit + 0.5));
}

void GuiBattleHpQvtWindowMember::refreshQvtTicks(std::int32_t style) {
    if (!styleOk(style) || !bars_[style].gauge) return;
    // The marks follow the maximum: a maximum without marks leaves none of the old ones.
    bars_[style].gauge->removeTicks();
    bars_[style].gauge->buildTicks(GuiActionObject::findById(bars_[style].bar, 571));
}

// Previews a gain on all three bars, as a share of the maximum of each one. With 3000 of 10000, 25
// percent shows 5500 and 80 percent is capped at 10000.
void GuiBattleHpQvtWindowMember::setQvtPreview(std::int32_t percent) {
    for (Bar& b : bars_) {
        if (!b.gauge || !b.preview) continue;
        const std::int64_t shown = std::min<std::int64_t>(
            std::int64_t(b.gauge->getTarget()) + std::int64_t(percent) * b.gauge->getMax() / 100, b.gauge->getMax());
        b.preview->setValue(std::int32_t(shown), true);
        b.preview->playAction(2);
        // Starting at the window's shared clock puts previews begun at different times in the same
        // blink phase. The test is needed because the constructor previews 0 before the window has
        // handed over its clock.
        if (blinkClock_) b.preview->setActionTime(2, *blinkClock_);
        b.preview->setHidden(percent == 0);
    }
}

// Remembers the mode and ignores a repeat. applyBarMode is also called directly, for Durask and
// style changes, and such a call leaves barMode_ as it was.
void GuiBattleHpQvtWindowMember::setBarMode(std::int32_t mode) {
    if (mode == barMode_) return;
    applyBarMode(mode);
    barMode_ = mode;
}

void GuiBattleHpQvtWindowMember::applyBarMode(std::int32_t mode) {
    const bool battle = inBattle();
    const std::int32_t current = currentStyle();
    for (std::int32_t s = 0; s < kStyles; ++s) {
        GuiComponent* bar = bars_[s].bar;
        if (!bar) continue;
        // Actions left from an earlier mode are stopped first, so that they don't run on together
        // with the new one.
        stopAll(bar, {3, 4, 43, 41, 45, 46, 44, 31, 32, 33, 34, 35, 36, 37, 38, 39, 47, 48, 49});
        // Outside battle and in layout 3 a bar counts as current whatever its style.
        const bool isCurrent = !battle || s == current || (window_ && window_->layout_ == 3);
        // The four tables are indexed by style: for style 2 they give show 31, hide 33, current 32
        // and other 44.
        static constexpr std::uint32_t kShow[3] = {37, 34, 31};
        static constexpr std::uint32_t kHide[3] = {39, 36, 33};
        static constexpr std::uint32_t kCurrent[3] = {38, 35, 32};
        static constexpr std::uint32_t kOther[3] = {46, 45, 44};
        switch (mode) {
        case 2: bar->playAction(43); break;
        case 3: bar->playAction(41); break;
        case 4: bar->playAction(38); break;
        case 6:
            bar->playAction(kShow[s]);
            // Coming back in battle, a style that can't be worn stays hidden; outside battle the
            // bar is shown regardless.
            bar->setHidden(battle && window_ && window_->styles_[s] == 0);
            break;
        case 7:
            bar->playAction(kHide[s]);
            // Hidden in the same call that starts the action. The default branch doesn't undo
            // this; mode 6 or a window mode does.
            bar->setHidden(true);
            break;
        default: bar->playAction(isCurrent ? kCurrent[s] : kOther[s]); break;
        }
    }
}

// Switches the bars between layout 3, with bar 2 alone, and layout 5, with a bar for each style
// that can be worn. Other layouts change nothing here.
void GuiBattleHpQvtWindowMember::setWindowMode(std::int32_t layout) {
    if (layout == 3) {
        // kWindowModeSet tells that a mode was chosen at all, so the first call gets through even
        // though a clear kBattleMode already looks like layout 3.
        if ((flags_ & (kWindowModeSet | kBattleMode)) == kWindowModeSet) return;
        flags_ = (flags_ & ~kBattleMode) | kWindowModeSet;
        if (bars_[2].bar) setHiddenPart(GuiActionObject::findById(bars_[2].bar, 2103), true);
        setHiddenPart(bars_[2].bar, false);
        setHiddenPart(bars_[0].bar, true);
        setHiddenPart(bars_[1].bar, true);
        applyBarMode(1);
        refreshQvtTicks(2);
    } else if (layout == 5) {
        if ((flags_ & (kWindowModeSet | kBattleMode)) == (kWindowModeSet | kBattleMode)) return;
        flags_ |= kWindowModeSet | kBattleMode;
        // The availability must be fresh before the loop below reads it to decide which bars are
        // hidden.
        if (window_) window_->refreshStyleAvailability();
        for (std::int32_t s = 0; s < kStyles; ++s)
            setHiddenPart(bars_[s].bar, window_ != nullptr && window_->styles_[s] == 0);
        applyBarMode(1);
        // Read from the database rather than through currentStyle, so it doesn't depend on a
        // battle value source being set.
        const std::int32_t c = db::getCurrentStyleIndex();
        for (std::int32_t s = 0; s < kStyles; ++s) {
            Bar& b = bars_[s];
            if (!b.gauge) continue;
            // Part 2103 marks the current style, so it is hidden on the other bars.
            setHiddenPart(GuiActionObject::findById(b.bar, 2103), s != c);
            if (s == c)
                refreshQvtTicks(s);
            else
                b.gauge->removeTicks();
        }
    }
}

// Replaces the constructor's lag on the spend gauges and gives the damage gauge its own. Waits are
// used as stored, speeds are scaled by 0.0001: a stored 100 becomes 0.01.
void GuiBattleHpQvtWindowMember::enableDamageLag() {
    const db::BattleConstants constants;
    if (hpDamageGauge_)
        hpDamageGauge_->setLagMode(float(constants.getDmgHpWait()), float(constants.getDmgHpSpeed()) * 0.0001f);
    for (Bar& b : bars_)
        if (b.spend)
            b.spend->setLagMode(float(constants.getQvtSpndWait()), float(constants.getQvtSpndSpeed()) * 0.0001f);
}

void GuiBattleHpQvtWindowMember::onStyleChanged() {
    const std::int32_t c = currentStyle();
    if (!styleOk(c)) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "GuiBattleHpQvtWindow: style %d", int(c));
        return;
    }
    if (hpDamageGauge_) {
        hpDamageGauge_->setValue(hp_, true);
        hpDamageGauge_->setMaximum(ratioMax_);
    }
    // The damage gauge above is brought in line in both cases; the rest concerns the per-style
    // bars, which matter in battle only.
    if (!inBattle()) return;
    for (std::int32_t s = 0; s < kStyles; ++s) {
        Bar& b = bars_[s];
        if (!b.bar) continue;
        if (s == c) {
            // Taking the bar out and appending it again makes it the last child, behind its
            // siblings in order. The parent is fetched first because detaching ends that link.
            if (GuiActionObject* parent = b.bar->getParent()) {
                b.bar->detach();
                parent->appendChild(b.bar);
            }
            refreshQvtTicks(s);
        } else if (b.gauge) {
            b.gauge->removeTicks();
        }
        setHiddenPart(GuiActionObject::findById(b.bar, 2103), s != c);
    }
    // Needed because setQvtValue and setQvtMax write the text just for the style that was current
    // at the time.
    refreshQvtText(c);
    applyBarMode(1);
    if (window_ && window_->isActive()) {
        static const char* const kNames[3] = {"m_rest_change3", "m_rest_change2", "m_rest_change1"};
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        lastEffect_ = kNames[c];
        ++styleEffects_;
        styleEffect_ = util::playScreenEffect(lastEffect_, m, kStyleEffectKind);
    }
}

// ---- window ----

GuiBattleHpQvtWindow::GuiBattleHpQvtWindow() : GuiHudScreen("#BtlHpQvtWin") {
    Printer::GetInstance()->Print(3, "GuiBattleHpQvtWindow() 0x%016llx",
                                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    // The manager renames the screen right away; the name it is found by.
    setName("#BtlHpQvt");
    refreshStyleAvailability();
    GuiComponent* root = getRoot();
    overlay_ = new GuiComponent();
    root->appendChild(overlay_);
    member_ = new GuiBattleHpQvtWindowMember(this, 0, nullptr);
    member_->setBlinkClock(&blinkClock_);
    root->appendChild(member_->getRoot());
    // Stays hidden until setMemberKind gives the member a kind other than 0.
    member_->getRoot()->setHidden(true);
    auto* gauge = new tarka::battle::LifeDuration();
    // A gauge that can't be created is freed and gpGauge_ isn't set; setGpPreview tests it.
    if (gauge->create()) {
        gpGauge_ = gauge;
        root->appendChild(gauge);
    } else {
        delete gauge;
    }
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    // Comes after the member is made, because setLayout uses member_ without a test.
    setLayout(3);
}

GuiBattleHpQvtWindow::~GuiBattleHpQvtWindow() {
    Printer::GetInstance()->Print(3, "~GuiBattleHpQvtWindow() 0x%016llx",
                                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    // The member's root is the root's child and goes with the tree.
    delete member_;
}

void GuiBattleHpQvtWindow::setGpPreview(std::int32_t cost, std::int32_t gain) {
    if (gpGauge_) gpGauge_->setPreview(cost, gain);
}

// Shows what using the ability would cost and restore. An empty or unknown name leaves cost and
// recovery at their defaults and still goes through to the setters, which is how old previews are
// cleared.
void GuiBattleHpQvtWindow::previewAbility(const FixedName& ability) {
    db::BattleAbilityInfo info;
    std::int32_t cost = 0;
    api::AbilityRecovery recovery;
    if (!ability.isEmpty() && info.assign(ability)) {
        cost = info.getCost();
        const char* source = info.getRtDamageSource();
        // One character longer than the name and zero-filled, so the text is terminated even when
        // strncpy fills the whole field.
        char label[sizeof(FixedName::chars) + 1] = {};
        if (source != nullptr) std::strncpy(label, source, sizeof(FixedName::chars));
        api::sumAbilityEffects(FixedName::fromText(label), info.isKind22To27(), &recovery);
        const std::int32_t gp = db::getGp();
        // Type 3 in battle heals in proportion when GP falls short: 300 GP of a cost of 1000 turns
        // 500 HP into 150. The test for a positive cost also guards the division. The GP preview
        // still gets the full cost.
        if (inBattle() && info.getAbilityType() == 3 && gp < cost && cost > 0)
            recovery.hp = std::int32_t(double(gp) * double(recovery.hp) / double(cost));
    }
    if (member_ != nullptr) {
        member_->setHpPreview(recovery.hp);
        member_->setQvtPreview(recovery.qvtPercent);
    }
    setGpPreview(cost, recovery.gp);
}

void GuiBattleHpQvtWindow::previewItem(const FixedName& item) {
    FixedName ability;
    api::getItemAbilityName(item, &ability);
    previewAbility(ability);
}

// Index 0 is the one member there is. A higher index gives null quietly, a negative one asserts or
// is reported, and the forwarding methods do nothing on null.
GuiBattleHpQvtWindowMember* GuiBattleHpQvtWindow::member(std::int32_t index) {
    assert(index >= 0 && "HP window member index is negative");
    if (index < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "GuiBattleHpQvtWindow: member %d", int(index));
        return nullptr;
    }
    return index == 0 ? member_ : nullptr;
}

void GuiBattleHpQvtWindow::checkMemberCount(std::int32_t count) {
    if (count < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "GuiBattleHpQvtWindow: member count %d", int(count));
        return;
    }
    memberCount_ = count;
}

void GuiBattleHpQvtWindow::setMemberKind(std::int32_t index, std::int32_t kind) {
    GuiBattleHpQvtWindowMember* m = member(index);
    if (!m) return;
    // The kind also steers setHp, through its warning level and number text, so it should be set
    // before the HP.
    m->setKind(kind);
    if (m->getRoot()) m->getRoot()->setHidden(kind == 0);
}

void GuiBattleHpQvtWindow::setHp(std::int32_t index, std::int32_t hp) {
    GuiBattleHpQvtWindowMember* m = member(index);
    if (!m) return;
    m->setHp(hp);
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    // Level 2 is below the red limit and 3 is empty. The level was worked out by the member's
    // setHp just above, and a member of kind 0 raises no warning.
    if (m->getKind() != 0 && m->getHpLevel() >= 2) {
        manager->showHpDanger();
        manager->setLowHpWarning(true);
    } else {
        manager->hideHpDanger();
        manager->setLowHpWarning(false);
    }
}

void GuiBattleHpQvtWindow::setMaxHp(std::int32_t index, std::int32_t maximum) {
    GuiBattleHpQvtWindowMember* m = member(index);
    if (!m) return;
    m->setMaxHp(maximum);
    if (m->getKind() != 0 && m->getKind() != 14 && m->getKind() != 15) m->refreshHpNumber();
}

void GuiBattleHpQvtWindow::setQvtValue(std::int32_t index, std::int32_t value, std::int32_t style) {
    if (GuiBattleHpQvtWindowMember* m = member(index)) m->setQvtValue(value, style);
}

void GuiBattleHpQvtWindow::setQvtMax(std::int32_t index, std::int32_t maximum, std::int32_t style) {
    if (GuiBattleHpQvtWindowMember* m = member(index)) m->setQvtMax(maximum, style);
}

void GuiBattleHpQvtWindow::setBarMode(std::int32_t index, std::int32_t mode) {
    if (GuiBattleHpQvtWindowMember* m = member(index)) m->setBarMode(mode);
}

void GuiBattleHpQvtWindow::setLayout(std::int32_t layout) {
    if (layout == layout_) return;
    // Stays set until the next open that leaves the window opening.
    flags_ |= kLayoutChanged;
    layout_ = layout;
    member_->setWindowMode(layout);
    GuiComponent* root = getRoot();
    root->position = Vector{0.0f, 0.0f, 0.0f, 1.0f};
    root->flags |= kObjectDirty;
    std::uint32_t drawLayer = 10;
    bool keepsRunning = false;
    if (layout == 2) {
        drawLayer = 6;
        keepsRunning = true;
        // Layout 2 removes the box at once, without its out action. Clearing the shown flag as
        // well lets showRoleChangeBox build a new one later.
        deleteDetached(roleBox_);
        roleBox_ = nullptr;
        flags_ &= ~kRoleBoxShown;
    } else if (layout == 4) {
        drawLayer = inBattle() ? 4 : 6;
        keepsRunning = true;
    }
    setDrawLayer(drawLayer);
    setFlags(kFlagKeepsRunning, keepsRunning);
    update(0.0f);
}

void GuiBattleHpQvtWindow::onStyleChanged() { member_->onStyleChanged(); }

void GuiBattleHpQvtWindow::beginDurask() {
    assert(!(flags_ & kDuraskActive) && "Durask mode begun twice");
    // Clearing the ending flag matters when a new Durask begins while the old part is leaving:
    // update would otherwise delete the new part as soon as its actions rest.
    flags_ = (flags_ & ~kDuraskEnding) | kDuraskActive;
    member_->applyBarMode(7);
    if (battleBar() != nullptr) {
        // A part still playing out from last time goes first. The gauge lies inside it, so both
        // pointers are cleared together.
        deleteDetached(durask_);
        durask_ = nullptr;
        duraskGauge_ = nullptr;
        durask_ = buildPart(2152);
        duraskGauge_ = durask_ ? gaugeFrom(durask_, 2155) : nullptr;
        if (duraskGauge_) {
            duraskGauge_->setMaximum(100);
            duraskGauge_->setValue(100, false);
            durask_->position = Vector{198.0f, 582.0f, 0.0f, 1.0f};
            durask_->flags |= kObjectDirty;
            durask_->playAction(47);
            overlay_->appendChild(durask_);
        } else {
            // Not yet in a tree at this point, so it is deleted without detaching.
            delete durask_;
            durask_ = nullptr;
        }
        getRoot()->update(0.0f);
    }
    refreshRoleChangeText();
}

void GuiBattleHpQvtWindow::endDurask() {
    assert((flags_ & kDuraskActive) && "Durask mode ended while idle");
    // From here on update watches the part and deletes it when the leaving action below has ended.
    flags_ = (flags_ & ~kDuraskActive) | kDuraskEnding;
    member_->applyBarMode(6);
    setDuraskTime(0);
    if (durask_) {
        stopAll(durask_, {47, 48});
        durask_->playAction(49);
    }
    // In battle this applies bar mode 1, which replaces the show action started by mode 6 just
    // above; what remains of mode 6 is which bars are hidden. It also puts ticks and text back on
    // the current bar.
    onStyleChanged();
    refreshRoleChangeText();
}

void GuiBattleHpQvtWindow::setDuraskTime(std::int32_t value) {
    if (duraskGauge_) duraskGauge_->setValue(value, true);
}

void GuiBattleHpQvtWindow::setDuraskTimeMax(std::int32_t maximum) {
    if (duraskGauge_) duraskGauge_->setMaximum(maximum);
}

// A single flag and not a count: calls have to alternate with allowRoleChangeText and can't be
// nested.
void GuiBattleHpQvtWindow::suppressRoleChangeText() {
    assert(!(flags_ & kRoleTextSuppressed) && "role-change text suppressed twice");
    flags_ |= kRoleTextSuppressed;
    refreshRoleChangeText();
}

void GuiBattleHpQvtWindow::allowRoleChangeText() {
    assert((flags_ & kRoleTextSuppressed) && "role-change text allowed twice");
    flags_ &= ~kRoleTextSuppressed;
    refreshRoleChangeText();
}

void GuiBattleHpQvtWindow::showRoleChangeBox(bool show) {
    if (show == ((flags_ & kRoleBoxShown) != 0)) return;
    // The box is built when first wanted. One that is still playing out is used again instead of
    // being built twice.
    if (show && !roleBox_) {
        roleBox_ = buildPart(2189);
        if (roleBox_) {
            util::makeFixedButtonGlyph(roleKey_, kRoleChangeButton);
            setLabel(roleBox_, 2191, roleKey_);
            roleBox_->position = Vector{0.0f, 646.0f, 0.0f, 1.0f};
            roleBox_->flags |= kObjectDirty;
            roleBox_->addAction(GuiAction::createDefaultIn(1));
            roleBox_->addAction(GuiAction::createDefaultOut(3));
            getRoot()->appendChild(roleBox_);
            // Called after roleBox_ is set, since the refresh returns at once without a box.
            refreshRoleChangeText();
        }
    }
    if (roleBox_) {
        roleBox_->stopAction(show ? 3 : 1);
        roleBox_->playAction(show ? 1 : 3);
    }
    // With the flag cleared, update deletes the box once its out action has ended.
    flags_ = show ? flags_ | kRoleBoxShown : flags_ & ~kRoleBoxShown;
}

// Whole GP units, rounded down: 2500 GP at 1000 a unit gives 2. A unit of 0 or less can't be
// divided by, so it is reported once and counts as no units, which leaves the role-change text
// empty.
std::int32_t GuiBattleHpQvtWindow::partyGpUnits() {
    const std::int32_t scale = db::getGpUnit();
    if (scale <= 0) {
        if (!scaleReported_)
            reportDebugError(nullptr, __FILE__, __LINE__, 0, "GuiBattleHpQvtWindow: GP cost unit %d, no whole units",
                             int(scale));
        scaleReported_ = true;
        return 0;
    }
    return db::getGp() / scale;
}

void GuiBattleHpQvtWindow::refreshRoleChangeText() {
    if (!roleBox_) return;
    ++roleRefreshes_;
    gpUnits_ = partyGpUnits();
    // The flags have room for the low four bits only: 18 units are stored as 2. gpUnits_ keeps the
    // full count.
    flags_ = (flags_ & ~kUnitBits) | (std::uint32_t(gpUnits_ & 15) << 4);
    roleText_[0] = '\0';
    if (!(flags_ & kRoleTextSuppressed) && gpUnits_ > 0) {
        const bool durask = (flags_ & kDuraskActive) != 0;
        const bool sceneDrive = durask && db::getRunMode() != kRunModeNoSceneDrive;
        const api::BattleValueSource* source = api::getBattleValueSource();
        const bool allowed = source && source->gpAbilityAllowed && source->gpAbilityAllowed();
        // The scene drive text, used during Durask unless the run mode is 5, needs the source's
        // permission; the role change text doesn't.
        if (!sceneDrive || allowed) {
            const std::int32_t cost = source && source->hintedAbilityCost ? source->hintedAbilityCost(durask) : 0;
            GuiString label;
            label.set(sceneDrive ? "$scene_drive" : "$role_change");
            GuiString unit;
            unit.set("$f_mtxt_15");
            // A text that wasn't found is replaced by an empty string, because %s needs a valid
            // pointer.
            std::snprintf(roleText_, sizeof roleText_, "%s %d%s", label.text() ? label.text() : "", int(cost),
                          unit.text() ? unit.text() : "");
        }
    }
    for (const std::int32_t id : {2194, 2195, 2196}) setLabel(roleBox_, id, roleText_);
}

void GuiBattleHpQvtWindow::refreshStyleAvailability() {
    // A style with its first piece of equipment can be worn.
    bool ready[3] = {};
    // Three styles are asked for, while styles_ has a fourth entry that is kept at 0.
    util::getBattleStyleReadiness(ready, false);
    for (std::int32_t s = 0; s < 3; ++s) styles_[s] = ready[s] ? 1 : 0;
    styles_[3] = 0;
}

void GuiBattleHpQvtWindow::update(float ms) {
    // The base update runs first, so the tests below see the actions as they stand after this
    // frame.
    GuiProduct::update(ms);
    if ((flags_ & kDuraskEnding) && durask_ && !durask_->isAnyActionPlaying(0)) {
        deleteDetached(durask_);
        durask_ = nullptr;
        duraskGauge_ = nullptr;
    }
    if (!(flags_ & kRoleBoxShown) && roleBox_ && !roleBox_->isAnyActionPlaying(0)) {
        deleteDetached(roleBox_);
        roleBox_ = nullptr;
    }
    // The whole count is compared (units & 15 would refresh every frame from 16 on).
    if (inBattle() && roleBox_ && partyGpUnits() != gpUnits_) refreshRoleChangeText();
}

void GuiBattleHpQvtWindow::open(bool immediate, bool withInput) {
    if (stateByte() == kOpening || stateByte() == kActive) return;
    GuiProduct::open(immediate, withInput);
    // The state is tested again because the base call decides whether the window really starts
    // opening; the lag is set up just for that case.
    if (stateByte() == kOpening) {
        if (inBattle()) member_->enableDamageLag();
        flags_ &= ~kLayoutChanged;
    }
}

void GuiBattleHpQvtWindow::close(bool immediate) {
    if (stateByte() == kClosing || stateByte() == kClosed) return;
    GuiProduct::close(immediate);
}

void GuiBattleHpQvtWindow::updateOpening(float ms) {
    // Wraps each second to keep the value small: 990 plus 16 ms becomes 6. The members' previews
    // read this clock through the pointer handed over in the constructor.
    blinkClock_ = std::fmod(blinkClock_ + ms, 1000.0f);
    GuiProduct::updateOpening(ms);
}

}  // namespace vireo::gui
