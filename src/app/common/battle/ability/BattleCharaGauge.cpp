// How a character reads its gauge and hit points, the overheat that follows an overdrawn
// payment, the command seals of the stopping statuses, and the hit-point carry.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/GeneralSe.h>
#include <util/lib_gf/PlayLog.h>

namespace vireo::battle {

namespace {

// Scene commands: the actor's overheat look (argument 2) and other state switches, and its cues.
constexpr std::int32_t kSceneStateSwitch = 142;
constexpr std::int32_t kSceneStateReset = 143;
constexpr std::int32_t kStateOverheatLook = 2;
constexpr std::int32_t kActorCueOverheat = 4;
constexpr std::int32_t kHudOverheatNone = 1;
constexpr std::int32_t kHudOverheatRunning = 3;
// Style gauges are stored finer than the shared gauge: a value of 12345 reads as 123 hundredths.
constexpr std::int32_t kStyleUnitsPerHundredth = 100;
// The first break slot's state words that let a full gauge end the break's action.
constexpr std::int32_t kBreakEndStateFirst = 14;
constexpr std::int32_t kBreakEndStateLast = 16;

// Null outside a battle or before the battle has its manager, so each caller tests the result.
BattleUiManager* hud() {
    BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->uiManager : nullptr;
}

// Converts with saturation, because casting a double outside the integer range is undefined. NaN
// fails both comparisons, reaches v != v and becomes 0.
std::int32_t clampInt(double v) {
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : v != v ? 0 : std::int32_t(v);
}

}  // namespace

// Gives both gauge systems in one unit. In style mode the current style's gauge answers, or 0
// while no valid style is selected.
std::int32_t BattleChara::getQvtHundredths() const {
    if (inStyleQvtMode()) {
        const std::int32_t s = BattleMain::getCurrentStyleIndex();
        return BattleCharaStyleParam::validStyle(s) ? styleGauges[s].value / kStyleUnitsPerHundredth : 0;
    }
    return qvt;
}

// Outside style mode this reads the ratio copies and not qvt itself, so code that changes qvt
// directly must refresh the cache. The result is cut down, so 999 of 1000 is 99 and a condition
// asking for 100 needs a full gauge.
std::int32_t BattleChara::getQvtPercent() const {
    std::int32_t value = ratioQvt, max = ratioMaxQvt;
    if (inStyleQvtMode()) {
        const std::int32_t s = BattleMain::getCurrentStyleIndex();
        if (!BattleCharaStyleParam::validStyle(s)) return 0;
        value = styleGauges[s].value;
        max = styleGauges[s].max;
    }
    if (max == 0) return 0;
    return std::int32_t(float(value) / float(max) * 100.0f);
}

void BattleChara::setQvt(std::int32_t hundredths) {
    // Keeps the gauge between 0 and maxQvt, so callers may pass an overdrawn or overfull amount.
    qvt = hundredths < 0 ? 0 : hundredths > maxQvt ? maxQvt : hundredths;
    refreshQvtCache();
}

// Ends any overheat before filling, so a full gauge is not shown as overheated. In style mode all
// styles are filled, not just the current one, and kind 172 is rearmed for each.
void BattleChara::refillForSharedGauge() {
    overheatAmount = 0;
    endOverheat();
    overheatRatio = 0.0f;
    if (inStyleQvtMode()) {
        for (std::int32_t s = 0; s < kStyleCount; ++s) {
            styleGauges[s].value = styleGauges[s].max;
            if (styleParam != nullptr) styleParam->rearmKind(172, s);
        }
    } else {
        setQvt(maxQvt);
    }
}

// The amount to work off is the shortfall times one constant plus a share of the maximum. With
// maxQvt 10000, a shortfall of 500, a coefficient of 2 and a base of 0.5 it is 1000 + 5000 = 6000.
// A maximum of 0 gives 0, so the division is never made.
void BattleChara::startOverheat(std::int32_t shortfall) {
    if (!isStopped() && sceneObjectHandle >= 0)
        scene::api::PostCommand(sceneObjectHandle, kSceneStateSwitch, "BattleChara::startOverheat", kStateOverheatLook, 1);
    const db::BattleConstants constants;
    const double max = double(maxQvt);
    overheatAmount =
        max != 0.0 ? clampInt(max * (double(shortfall) / max * double(constants.getQvtOhCoef()) + double(constants.getQvtOhBase())))
                   : 0;
    overheatRatio = 0.0f;
    // From here on refreshHudRow shows overheatAmount in place of the gauge, until endOverheat
    // clears the flag.
    setFlag(149);
    if (BattleUiManager* ui = hud(); ui != nullptr && getStandingPosition() >= 0)
        ui->setOverheatState(getStandingPosition(), kHudOverheatRunning);
    sound::play2d(nullptr, FixedName::fromText("general"), qvtSound, 0.0f, 1);
    if (sceneObjectHandle >= 0) scene::api::PostCommand146(sceneObjectHandle, kActorCueOverheat, 0);
    PlayLogParamTable::instance().findOrAdd("battle.qvtOverheat").addOne();
}

// Works the overheat off in proportion to maxQvt and elapsed time. With maxQvt 10000 and a
// velocity of 0.1 it falls by 1000 a second, so 6000 lasts six seconds. When it runs out, the
// gauge comes back full.
void BattleChara::updateOverheat(std::int32_t ms) {
    // Statuses 26 and 52 freeze the overheat where it stands; time spent under them is not made up
    // later.
    if (statusActive(26) || statusActive(52)) return;
    const float velocity = db::BattleConstants().getQvtOhVel();
    overheatAmount -= clampInt(double(maxQvt) * double(velocity) * double(ms) / 1000.0);
    if (overheatAmount <= 0) {
        endOverheat();
        setQvt(maxQvt);
        sound::play2d(nullptr, FixedName::fromText("general"), qvtSound2, 0.0f, 1);
    }
    refreshQvtCache();
}

void BattleChara::endOverheat() {
    clearFlag(149);
    if (BattleUiManager* ui = hud(); ui != nullptr && getStandingPosition() >= 0)
        ui->setOverheatState(getStandingPosition(), kHudOverheatNone);
    // setStopSeal uses the same look on the actor, so a character that is still stopped keeps it.
    if (!isStopped() && sceneObjectHandle >= 0)
        scene::api::PostCommand(sceneObjectHandle, kSceneStateSwitch, "BattleChara::endOverheat", kStateOverheatLook, 0);
}

// Sorts the displayed hit points into bands from 0, none left, to 5, full, and tells the battle
// and the scene when the band changes. A quiet call still stores the new band, so a later call
// does not report that change.
std::int32_t BattleChara::updateHpBand(bool quiet) {
    const std::int32_t shown = getDisplayedHp();
    std::int32_t band;
    if (shown >= maxHp) band = 5;
    else if (shown <= 0) band = 0;
    else {
        // r <= percent x 0.01 compared exactly: a float product puts 20 % of the hit points
        // above a band edge of 20.
        const db::BattleConstants constants;
        const std::int64_t scaled = std::int64_t(shown) * 100;
        const auto within = [&](std::int32_t percent) { return scaled <= std::int64_t(percent) * maxHp; };
        // The edges are tried from the lowest up and the first that fits wins. With a red edge of
        // 20, 200 of 1000 hit points compares 20000 with 20000 and is still band 1.
        band = within(constants.getHpRed()) ? 1 : within(constants.getHpYellow()) ? 2 : within(constants.getHpGreen()) ? 3 : 4;
    }
    // A leftover fraction pointing past either end is dropped. Otherwise old damage would eat into
    // the next healing, or old healing would soften the next hit.
    if (shown <= 0 && hpFraction < 0) hpFraction = 0;
    if (shown >= maxHp && hpFraction > 0) hpFraction = 0;
    // Must be read before the line below overwrites the band in bits 16 to 19 of reactionWord.
    const std::int32_t previous = getHpBand();
    reactionWord = (reactionWord & ~0x000f0000u) | std::uint32_t(band) << 16;
    if (band == previous || quiet) return band;
    if (band == 0) return band;
    if (band == 1) {
        BattleMain* battle = BattleMain::instance();
        // Coming up from 0 into the lowest band is a recovery, so the danger call is made only
        // when falling or moving in from another band.
        if (previous != 0 && battle != nullptr) battle->onCharaDanger(handle());
        // The style parameters' danger switch of auto ability 207 comes with the style calculation.
    } else if (isGroup0() && !isStopped() && sceneObjectHandle >= 0) {
        scene::api::PostCommand(sceneObjectHandle, kSceneStateSwitch, "BattleChara::updateHpBand", kStateOverheatLook, 0);
    }
    if (sceneObjectHandle >= 0) scene::api::SetActorDangerDisplay(sceneObjectHandle, band == 1);
    return band;
}

// The mode sits in bits 4 to 7 of reactionWord. The scene commands go out even if the mode is
// unchanged, but only for a character with hit points and a scene object.
void BattleChara::setActivityMode(std::int32_t mode) {
    if (mode != getActivityMode()) reactionWord = (reactionWord & ~0xf0u) | (std::uint32_t(mode) & 0xfu) << 4;
    if (hp > 0 && sceneObjectHandle >= 0) {
        scene::api::PostCommand(sceneObjectHandle, kSceneStateSwitch, "BattleChara::setActivityMode", 3, 0);
        scene::api::PostCommand(sceneObjectHandle, kSceneStateSwitch, "BattleChara::setActivityMode", 10, 0);
        scene::api::PostCommand(sceneObjectHandle, kSceneStateReset, "BattleChara::setActivityMode", 1, 1);
    }
    clearFlag(94);
}

namespace {

// Works both locks out again from the flags, so lifting one seal cannot open commands another
// still holds. With flags 95 and 63 set, clearing 63 still sends both locks closed.
void sendLocks(const BattleChara& c) {
    BattleUiManager* ui = hud();
    if (ui == nullptr) return;
    const bool both = c.testFlag(143) != 0 || c.testFlag(95) != 0;
    ui->setCommandLocks(both || c.testFlag(63) != 0, both || c.testFlag(64) != 0);
}

}  // namespace

void BattleChara::setStopSeal(bool on) {
    if (on) {
        setActivityMode(0);
        cancelAllNoExecuteAbility(4);
        if (sceneObjectHandle >= 0)
            scene::api::PostCommand(sceneObjectHandle, kSceneStateSwitch, "BattleChara::setStopSeal", kStateOverheatLook, 1);
    } else {
        setActivityMode(1);
        if (!isStopped() && sceneObjectHandle >= 0)
            scene::api::PostCommand(sceneObjectHandle, kSceneStateSwitch, "BattleChara::setStopSeal", kStateOverheatLook, 0);
    }
    // Has to come before sendLocks, which reads this flag. The other seal setters keep the same
    // order.
    on ? setFlag(95) : clearFlag(95);
    if (testFlag(0) != 0) sendLocks(*this);
}

void BattleChara::setPhysicalSeal(bool on) {
    on ? setFlag(63) : clearFlag(63);
    if (testFlag(0) != 0) sendLocks(*this);
}

void BattleChara::setMagicSeal(bool on) {
    on ? setFlag(64) : clearFlag(64);
    if (testFlag(0) != 0) sendLocks(*this);
}

// Flag 143 locks both command groups and also makes isAbilityInterruptedByName stop gauge
// abilities. The HUD is told for a character with flag 1, while the other seals look at flag 0.
void BattleChara::setReviveSeal(bool on) {
    on ? setFlag(143) : clearFlag(143);
    // The battle's command state comes with its command menu.
    if (testFlag(1) != 0) sendLocks(*this);
}

// The flag is the reverse of the argument: true clears flag 142 and lets the commands through.
void BattleChara::setCommandsWithheld(bool enabled) {
    enabled ? clearFlag(142) : setFlag(142);
    if (testFlag(1) != 0)
        if (BattleUiManager* ui = hud()) ui->setCommandSwitch(enabled);
}

// Turns an amount in hundredths into whole hit points and carries the rest in hpFraction. With -60
// carried, an amount of -250 makes -310: -3 is returned and -10 kept. A later -95 then makes -105
// and costs one more point. The sum is done in 64 bits so that it cannot overflow.
std::int32_t BattleChara::splitHpAmount(std::int32_t amount) {
    const BattleMain* battle = BattleMain::instance();
    // Under battle flag 26 damage is dropped entirely and does not even reach the carry; healing
    // still counts.
    if (amount < 0 && battle != nullptr && battle->flag(26)) return 0;
    const std::int64_t t = std::int64_t(amount) + hpFraction;
    // Division rounds toward zero, so the carry keeps the sign of the total.
    std::int64_t whole = t / 100;
    if (whole < 0 && (isInvincible() || isDebugInvincible())) whole = 0;
    const std::int64_t carry = t - whole * 100;
    // An invincible character's withheld damage keeps adding up: it stops at the 16-bit ends.
    hpFraction = std::int16_t(carry > INT16_MAX ? INT16_MAX : carry < INT16_MIN ? INT16_MIN : carry);
    return whole > INT32_MAX ? INT32_MAX : whole < INT32_MIN ? INT32_MIN : std::int32_t(whole);
}

// Builds the member's HUD row from scratch. The slot is cleared first so nothing of its previous
// owner remains, and the current values and status icons follow once the fixed ones are in.
void BattleChara::registerHudRow() {
    if (!isPlayerGroup()) return;
    BattleUiManager* ui = hud();
    const std::int32_t slot = getStandingPosition();
    if (ui == nullptr || slot < 0) return;
    ui->clearHudRow(slot);
    BattleUiManager::HudRow* row = ui->hudRow(slot);
    if (row == nullptr) return;
    row->leader = testFlag(1) != 0;
    row->type = getCharaType();
    if (specHandle.isBound()) {
        row->name = specHandle.getNameStrResId();
        row->spec = specHandle.getStoredName();
    }
    row->aiControlled = testFlag(0) == 0;
    row->handle = handle();
    if (inStyleQvtMode()) {
        // Dividing brings style maxima to the hundredths that maxQvt already uses, so the row has
        // one unit in both modes.
        for (std::int32_t s = 0; s < kStyleCount && s < 3; ++s) row->maxGauges[s] = styleGauges[s].max / kStyleUnitsPerHundredth;
    } else {
        row->maxGauges[0] = maxQvt;
    }
    row->maxHp = maxHp;
    row->hp = getDisplayedHp();
    refreshHudRow();
    sendStatusIcons(false, false);
}

// Sends the running statuses to the member's row, the target view or both. With asTarget only the
// target view is served, and only for a character with flag 34. The return value is 0 on every
// path.
std::int32_t BattleChara::sendStatusIcons(bool asTarget, bool force) {
    const bool shown = asTarget ? testFlag(34) != 0 : isPlayerGroup() || testFlag(34) != 0 || force;
    BattleUiManager* ui = hud();
    if (!shown || ui == nullptr) return 0;
    BattleUiManager::StatusIcon icons[BattleUiManager::kStatusIconMax];
    std::int32_t count = 0;
    const std::int32_t now = getBattleTime();
    // Walks the list from its head until the icon room is full, so statuses further down are not
    // shown. Ended ones still in the list are skipped and take no room.
    for (const BattleCharaStatusEffect* r = param.statusList().head;
         r != nullptr && count < BattleUiManager::kStatusIconMax; r = r->next) {
        if ((r->flags & BattleCharaStatusEffect::kEnded) != 0) continue;
        BattleUiManager::StatusIcon& icon = icons[count++];
        icon.name = r->statusName;
        icon.icon = r->row.getIcon();
        icon.remaining = r->remaining(now);
        icon.maximum = r->duration;
        // Nothing marks a status as carried over yet.
        icon.carried = 0;
        icon.positive = r->row.isBad() ? 0 : 1;
    }
    if (!asTarget && isPlayerGroup()) ui->setMemberStatusIcons(getStandingPosition(), icons, count, handle());
    if (testFlag(34) != 0 || force) ui->setTargetStatusIcons(icons, count);
    return 0;
}

void BattleChara::refreshTargetView() {
    const BattleMain* battle = BattleMain::instance();
    BattleUiManager* ui = hud();
    if (ui == nullptr || !ui->targetViewOpen || (battle != nullptr && battle->flag(26))) return;
    ui->targetViewTime = getBattleTime();
    sendStatusIcons(true, false);
}

void BattleChara::refreshTargetViewAll() { refreshTargetView(); }

void BattleChara::refreshHudGaugeMaximum() {
    // In style mode the first entry belongs to a style, and writing maxQvt there would overwrite
    // that style's maximum.
    if (inStyleQvtMode()) return;
    BattleUiManager* ui = hud();
    if (BattleUiManager::HudRow* row = ui != nullptr ? ui->hudRow(getStandingPosition()) : nullptr)
        row->maxGauges[0] = maxQvt;
}

void BattleChara::switchHudButton(std::int32_t released, std::int32_t highlighted) {
    BattleUiManager* ui = hud();
    if (ui == nullptr) return;
    // The release goes first, so if both arguments name the same button the highlight is the last
    // call it gets.
    ui->releaseButton(released);
    ui->highlightButton(highlighted);
}

std::int32_t BattleChara::notifyHud(std::int32_t what, std::int32_t value) {
    // The character's own panel (flag 51) is not part of the HUD yet: its hit points (value),
    // maximum and element classes have nowhere to go.
    (void)value;
    if (!isPlayerGroup()) return 0;
    if (what != 1) return what - 1;
    BattleUiManager* ui = hud();
    BattleUiManager::HudRow* row = ui != nullptr ? ui->hudRow(getStandingPosition()) : nullptr;
    if (row == nullptr) return 0;
    row->maxHp = maxHp;
    return 1;
}

void BattleChara::refreshHudHp() {
    if (!isPlayerGroup()) return;
    if (BattleUiManager* ui = hud()) ui->setMemberHp(getStandingPosition(), getDisplayedHp());
}

// Hit points, time and countdown are renewed on each call, the gauges only on request. The refresh
// counter goes up last, after the row's new values are in.
void BattleChara::refreshHudRow(bool gauges) {
    BattleUiManager* ui = hud();
    BattleUiManager::HudRow* row = ui != nullptr ? ui->hudRow(getStandingPosition()) : nullptr;
    if (row == nullptr) return;
    row->hp = getDisplayedHp();
    if (gauges) {
        // Mode 2 lasts for one gauge refresh, because flag 74 is cleared as soon as it has been
        // read.
        row->gaugeMode = testFlag(74) != 0 ? 2 : 1;
        clearFlag(74);
        if (testFlag(149) != 0) {
            row->gauges[0] = overheatAmount;
        } else if (inStyleQvtMode()) {
            for (std::int32_t s = 0; s < kStyleCount && s < 3; ++s)
                row->gauges[s] = styleGauges[s].value / kStyleUnitsPerHundredth;
        } else {
            row->gauges[0] = getQvtHundredths();
        }
    }
    row->time = getBattleTime();
    // A row was found, so ui is known not to be null here.
    if (testFlag(34) != 0) ui->targetViewTime = row->time;
    row->countdown = getDeathCountdown();
    ++row->refreshes;
}

// Not a plain query: it may stop the actor's motion, and it uses up flag 116, which forces one
// true answer. Asking twice in a frame can give two answers, so updateActionMotion_ keeps the
// result.
bool BattleChara::isBreakEndReady() {
    const std::int32_t state = breakRecord.slots[0].status;
    // The first break slot must be in state 14, 15 or 16 and the gauge must be full.
    bool ready = state >= kBreakEndStateFirst && state <= kBreakEndStateLast && isQvtFull();
    // An actor still in its break motion is stopped where it stands.
    if (ready && sceneObjectHandle != -1 && battleServices().actorMotionSlot(sceneObjectHandle, 0) == 1) {
        scene::api::StopActorMotionWithParam(sceneObjectHandle);
        postActorCommand_(140, 0, 1);
    }
    if (testFlag(116) != 0) {
        clearFlag(116);
        ready = true;
    }
    return ready;
}

}  // namespace vireo::battle
