// The break record: loading from the spec, the per-frame decay and timers, the accumulation of
// a hit, the start and end of a break and its debug view.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaBreak.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/hit/BattleHitResult.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace vireo::battle {

namespace {
constexpr std::uint32_t kRoleProgrammer = 14;
constexpr std::uint32_t kRolePlanner = 19;
// Notice numbers go to postScriptNotice and event numbers to callScriptEventValue, so the two sets
// are separate even where a break end is 26 and a part break is 25 in both.
constexpr std::int32_t kNoticeBreakEnd = 26;
constexpr std::int32_t kNoticePartBreak = 25;
constexpr std::int32_t kEventPartBreak = 25;
constexpr std::int32_t kPopupPartBreak = 3;
// The item for a section is this base plus the section index, so section 2 reveals item 53.
constexpr std::int32_t kInfoItemPart0 = 51;
constexpr std::uint32_t kReactionReBreak = 4;
constexpr std::int32_t kNoticeBreakDamage = 37;
constexpr std::int32_t kEventBreakEnd = 26;
constexpr std::int32_t kAiSignalBreakEnd = 2;
constexpr std::int32_t kEffectBreakGauge = 58;
constexpr std::int32_t kEffectBreakDelay = 59;
constexpr std::uint32_t kLeaveMotionFlags = 0x11c;
// Seconds between the start of the leave motion and the end of the loop; update counts it down in
// leaveTimer.
constexpr float kLeaveTime = 0.5f;
// Counted from 0, while the sheet column counts from 1 with 0 as an empty entry, so column values
// 1 to 13 are usable.
constexpr std::int32_t kLastAttribute = 12;

// The style of a source's attacker: the low field of its style word, 0xf (and anything past
// the three styles) none.
std::int32_t sourceStyle(const BattleDamageSource& source) {
    const std::int32_t s = source.styleWord & 0xf;
    return s <= 2 ? s : -1;
}

// The attribute a status kind stands for (-1 none).
std::int32_t statusAttribute(std::int32_t kind) {
    // The results are zero-based like the mask bits in accumulate, which passes the target's
    // element index. Kind 5 has no attribute and falls to -1 with the unknown kinds.
    switch (kind) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return 5;
        case 3:
            return 6;
        case 4:
            return 7;
        case 6:
            return 8;
        default:
            return -1;
    }
}

// The attribute has the compiler check the arguments against the format. It sits on a declaration
// of its own because GCC does not accept it in this place on a definition.
FixedName cutName(const char* format, ...) __attribute__((format(printf, 1, 2)));
FixedName cutName(const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    // Text past 63 characters is cut, and the buffer stays terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return FixedName::fromText(text);
}
void appendLine(char (*lines)[256], std::int32_t capacity, std::int32_t* n, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Lines past the capacity are dropped without a report, so callers can append freely and read the
// number of filled lines from n. A line longer than 255 characters is cut.
void appendLine(char (*lines)[256], std::int32_t capacity, std::int32_t* n, const char* format, ...) {
    if (*n >= capacity) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(lines[(*n)++], 256, format, args);
    va_end(args);
}
}  // namespace

BattleCharaBreak::BattleCharaBreak() {
    // The fallback for three cases: chooseMotions finds no break-hit motion, requestMotion gets a
    // bad index, or getHitMotion is asked outside a break loop.
    defaultHitMotion.assign("k_dmg1");
}

// The record keeps a handle and looks the character up on each call instead of holding a pointer.
// Callers must be ready for null.
BattleChara* BattleCharaBreak::ownerChara() const {
    return owner == -1 ? nullptr : BattleMain::getBattleChara(owner);
}

// Fills the five slots and the shared gauge settings from the character's spec. With keepState the
// progress of a slot survives a reload, while its limits, rates and remaining limit raises come
// from the spec again. The running break, its loop and its motions are not touched. Without a spec
// only the owner changes.
void BattleCharaBreak::load(BattleChara& chara, bool keepState) {
    owner = chara.handle();
    if (!chara.specHandle.isBound()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "break: no spec for %08x",
                         unsigned(owner));
        return;
    }
    const db::BattleCharaSpecInfo& spec = chara.specHandle;
    const db::BattleConstants constants;
    const bool easy = db::getDifficulty() == 0;
    // Built aside because the keepState branch still reads the old slots while the new ones are
    // filled.
    BreakSlot fresh[kBreakSlotCount];
    for (std::int32_t n = 0; n < kBreakSlotCount; ++n) {
        BreakSlot& s = fresh[n];
        s.limitValue = float(spec.getBrkLimitVal(n));
        s.limitAdd = float(spec.getBrkAddVal(n));
        s.limitAddLeft = std::int32_t(spec.getBrkLimitCnt(n));
        s.priority = std::int32_t(spec.getBrkPriority(n));
        const std::int32_t exec = std::int32_t(spec.getBrkExecLimitCnt(n));
        // A count of zero in the sheet means no limit. It becomes -1 because trigger counts down
        // positive values only and marks the slot exhausted on reaching 0.
        s.execLeft = exec <= 0 ? -1 : exec;
        s.actTiming = spec.getBrkActTiming(n) ? 1 : 0;
        // The column is one-based with 0 for no condition: 0 gives -1, and 3 means the slot may
        // follow a break of slot 2.
        s.enableAfter = std::int32_t(spec.getBrkEnableKind(n)) - 1;
        s.replaceAction = std::int32_t(spec.getBrkReplaceAct(n));
        s.replaceFinish = std::int32_t(spec.getBrkReplaceFinish(n));
        s.actionKind = std::int32_t(spec.getBrkActionKind(n));
        s.decay = spec.getBrkDecVal(n) * (easy ? constants.getBrkDecEasyRt() : 1.0f);
        s.coolTime = spec.getBrkCoolTime(n);
        s.groggyTime = spec.getBrkGrgTime(n);
        s.groggyType = std::int32_t(spec.getBrkGrgType(n));
        s.execAttribute = std::int32_t(spec.getBrkExecAttr(n));
        s.loopTime = spec.getBrkLoopTime(n);
        s.motionNumber = std::int32_t(spec.getBrkAccIdx(n));
        s.enableInAir = spec.getBrkEnbFly(n) ? 1 : 0;
        s.resetOnEnd = spec.getBrkValReset(n) ? 1 : 0;
        // Priority 0 marks an unused slot. One that the new spec leaves unused takes over no old
        // progress.
        if (keepState && s.priority != 0) {
            const BreakSlot& old = slots[n];
            s.value = old.value;
            s.execLeft = old.execLeft;
            s.count = old.count;
            s.coolTime = old.coolTime;
            s.coolElapsed = old.coolElapsed;
            s.status = old.status;
            s.groggyTime = old.groggyTime;
            s.groggyElapsed = old.groggyElapsed;
            s.groggyEffect = old.groggyEffect;
            s.triggered = old.triggered;
        }
    }
    for (std::int32_t n = 0; n < kBreakSlotCount; ++n) slots[n] = fresh[n];
    if (!keepState)
        for (std::uint8_t& state : sectionBroken) state = 0;
    defaultDecay = spec.getBrkDefDecVal() * (easy ? constants.getBrkDecEasyRt() : 1.0f);
    const std::uint32_t limit = spec.getBrkLimitVal();
    // A limit of 0 would be met by an empty gauge, making any slot that is hit a candidate in
    // accumulate, so it is read as 100.
    totalLimit = limit == 0 ? 100.0f : float(limit);
    total = 0.0f;
    decayDelayMax = float(spec.getBrkDecMax());
    decayDelaySpeed = float(spec.getBekDecSpd()) * (easy ? constants.getBrkPrDecEasyRt() : 1.0f);
    decayDelay = 0.0f;
}

// Advances the record by one frame: gauge decay, groggy and cool-down clocks, then the break loop.
// The total is rebuilt here from the slots, and accumulate adds to it between two updates so that
// several hits in a frame count together.
void BattleCharaBreak::update(std::int32_t elapsedMs) {
    const float dt = float(elapsedMs) / 1000.0f;
    motionsChanged = 0;
    if (ignoreTime > 0.0f) ignoreTime = std::max(ignoreTime - dt, 0.0f);
    total = 0.0f;
    for (std::int32_t n = 0; n < kBreakSlotCount; ++n) {
        BreakSlot& s = slots[n];
        // The delay falls once per slot, so five times a frame.
        decayDelay -= decayDelaySpeed * dt;
        // Values decay only once the delay is used up, which can happen part way through the
        // slots. With a delay of 0.25, a speed of 1 and dt 0.1, slots 0 and 1 leave 0.15 and 0.05,
        // so slots 2 to 4 already decay in this frame. A slot without a decay of its own uses the
        // default.
        if (decayDelay <= 0.0f) {
            decayDelay = 0.0f;
            s.value -= (s.decay != 0.0f ? s.decay : defaultDecay) * dt;
        }
        s.value = std::max(s.value, 0.0f);
        s.lastAdded = 0.0f;
        // A groggy time of -1 has no timed end, so the bit stays set here.
        if ((s.status & BreakSlot::kGroggy) != 0 && s.groggyTime != -1.0f) {
            s.groggyElapsed += dt;
            if (s.groggyElapsed >= s.groggyTime) {
                s.groggyElapsed = s.groggyTime;
                s.status &= ~BreakSlot::kGroggy;
                s.groggyEffect = 0;
            }
        }
        const bool groggy = (s.status & BreakSlot::kGroggy) != 0;
        // The cool-down clock stands still while the slot is groggy or is the running break, so
        // the full cool time follows after both are over.
        if (!groggy && (s.status & BreakSlot::kCooling) != 0 && n != current) {
            s.coolElapsed += dt;
            if (s.coolElapsed >= s.coolTime) {
                s.coolElapsed = s.coolTime;
                s.status &= ~BreakSlot::kCooling;
            }
        }
        // Groggy, cooling and exhausted slots have a status bit set and add nothing to the gauge,
        // whatever value they hold.
        if (s.priority != 0 && s.status == 0) total += s.value;
    }
    if (loopActive == 0) return;
    // loopActive stays set while the leave motion plays, so getHitMotion keeps answering with the
    // break's hit motion and startLoop refuses a second start until the timer ends.
    if (leaving != 0) {
        leaveTimer -= dt;
        if (leaveTimer <= 0.0f) loopActive = 0, leaving = 0;
        return;
    }
    loopTimer -= dt;
    if (loopTimer > 0.0f) return;
    loopTimer = 0.0f;
    // Motion 2 of the break leaves the loop. The timers below advance even when the owner can't be
    // found, so the loop still ends.
    const FixedName& motion = requestMotion(2);
    if (const BattleChara* chara = ownerChara())
        battleServices().playActorMotionFlags(chara->sceneObjectHandle, motion, kLeaveMotionFlags, -1);
    leaving = 1;
    leaveTimer = kLeaveTime;
}

// Adds one hit to the slots that the section's state names and returns the slot that should break
// now, or -1. It neither starts the break nor changes current; chooseMotions and trigger do that.
// The decay delay and the hit slow-down are applied even when no slot is chosen.
std::int32_t BattleCharaBreak::accumulate(std::int32_t section, BattleChara& chara,
                                          const BattleDamageSource& source,
                                          const db::BattleDamageSourceInfo& row, BattleHitResult& result) {
    if (section < 0 || section >= kBreakSectionCount || !sectionStates[section].isBound() || !row.isBound())
        return -1;
    const db::BattleStateInfo& state = sectionStates[section];
    // A follow-up by a flagged source after a break has ended: the slot remembered in pendingSlot
    // is returned at once if it may follow the previous break. No value is added and no slow-down
    // is set. This relies on end() clearing lastChosen but leaving pendingSlot alone.
    if ((source.flags & BattleDamageSource::kOwnerFlag161) != 0 && current == -1 && previous != -1 &&
        pendingSlot != -1) {
        const BreakSlot& s = slots[pendingSlot];
        if (s.enableAfter == previous || s.enableAfter == -1) {
            if (s.actionKind == 2) actionPending = 1;
            return pendingSlot;
        }
    }
    BattleChara* attacker = source.owner == -1 ? nullptr : BattleMain::getBattleChara(source.owner);
    const std::int32_t style = sourceStyle(source);
    // The parameter is a percentage on top of the base: 20 gives a rate of 1.2.
    const float rate = chara.getParamFloat(64) * 0.01f + 1.0f;
    std::int32_t chosen = -1;
    std::int32_t bestPriority = 0;
    float strongest = 0.0f;
    std::uint32_t chosenMask = 0;
    const std::uint32_t debugWord = debugOptionWord(kDebugBattleQvtWord);
    const bool onGround = battleServices().actorOnGround(chara.sceneObjectHandle);

    for (std::int32_t k = 0; k < kBreakSlotCount; ++k) {
        const std::int32_t slot = state.getAddBreakKind(k);
        if (slot == -1) continue;
        // The column holds up to 15 while there are five slots.
        if (slot >= kBreakSlotCount) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                             "バトルステート<%s>の崩し種類%dが範囲外です", state.getStoredName().chars,
                             int(slot + 1));
            continue;
        }
        BreakSlot& s = slots[slot];
        // Unused, exhausted and cooling slots take no value, and neither does the break that is
        // running.
        if (s.priority == 0 || (s.status & (BreakSlot::kExhausted | BreakSlot::kCooling)) != 0 ||
            slot == current)
            continue;
        float amount = row.getBaseBreakValue();
        if (attacker != nullptr) {
            const std::int32_t bonus = attacker->getStyleBreakCorrection(style);
            if (bonus != 0) amount *= float(bonus) * 0.01f + 1.0f;
        }
        std::uint32_t mask = 0;
        float factor = 0.0f;
        auto addAttribute = [&](std::int32_t a) {
            mask |= 1u << a;
            // The best attribute counts, not the sum: effect rates giving 0.5 and 1.2 leave a
            // factor of 1.2. The factor belongs to this slot, while strongest runs over the whole
            // hit and picks the slow-down stage below. The style table is indexed from 1, hence a
            // + 1.
            const float f = state.getBreakEffectRate(k, a) * db::getStyleBreakFactor(style, a + 1);
            factor = std::max(factor, f);
            strongest = std::max(strongest, f);
        };
        for (std::int32_t u = 0; u < 5; ++u) {
            const std::uint32_t value = row.getBreakAttribute(u);
            if (value == 0) continue;
            const std::int32_t a = std::int32_t(value) - 1;
            // The column holds up to 15 while there are thirteen factors.
            if (a > kLastAttribute) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                                 "ダメージソース<%s>の崩し属性%dが範囲外です", row.getStoredName().chars,
                                 int(value));
                continue;
            }
            addAttribute(a);
        }
        // With this flag the target's own element counts as an attribute of the hit too, unless
        // the row already named it.
        if (row.getRsvFlag3()) {
            const std::int32_t a = statusAttribute(chara.getElementIndex());
            if (a != -1 && (mask & 1u << a) == 0) addAttribute(a);
        }
        amount = factor * rate * amount;
        // Written as a negation so that a NaN is skipped along with zero and negative amounts. A
        // row without a matching attribute has factor 0 and ends here.
        if (!(amount > 0.0f)) continue;
        bool add = true;
        // The first switch fills the gauge with a single hit. The second adds nothing, yet the
        // candidate test below still runs on the total already there.
        if ((debugWord & kDebugBreakAtOnceSwitch) != 0) {
            amount = totalLimit + 1.0f;
        } else if ((debugWord & kDebugBreakOffSwitch) != 0) {
            add = false;
        } else {
            // Past limit raises weaken later hits: 2 raises with a limitAdd of 15 give 0.3, so 70
            // percent of the amount is added. At 1 or more nothing would be left, which is
            // reported as a data error. A negative limitAdd does not strengthen the hit, since r
            // is held at 0.
            const float r = float(s.limitRaises) * s.limitAdd * 0.01f;
            if (r >= 1.0f) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                                 "リミット上昇値の設定で崩し値がたまらなくなっています");
                continue;
            }
            amount *= 1.0f - std::max(r, 0.0f);
        }
        if (add) {
            s.lastAdded = amount;
            if (BattleMain* battle = BattleMain::instance())
                battle->postScriptNotice(kNoticeBreakDamage, chara.handle(), std::int32_t(amount),
                                         source.abilityLabel);
            s.value += amount;
            total += amount;
        }
        // The total already includes the slots handled earlier in this loop, so the order of
        // positions matters. The slot remembered in lastChosen stays a candidate even if the gauge
        // has decayed below the limit. An attacker's gauge effect lowers the bar: 80 with a limit
        // of 100 makes 80 enough.
        bool candidate = total >= totalLimit || slot == lastChosen;
        if (!candidate && attacker != nullptr && attacker->hasAutoAbility(kEffectBreakGauge, style))
            candidate =
                total >= float(attacker->getAutoAbilityValue(kEffectBreakGauge, style)) / 100.0f * totalLimit;
        // A later position wins a tie.
        if (candidate && (s.actTiming != 0 || s.enableAfter == -1 || s.enableAfter == current) &&
            s.priority >= bestPriority) {
            chosen = slot;
            bestPriority = s.priority;
            chosenMask = mask;
        }
    }

    // Each hit that gets this far pushes the decay back, up to the spec's maximum. An effect value
    // of 20 turns a delay of 10 into 12.
    float delay = row.getBreakDecValue();
    if (attacker != nullptr && attacker->hasAutoAbility(kEffectBreakDelay, style))
        delay *= float(attacker->getAutoAbilityValue(kEffectBreakDelay, style)) / 100.0f + 1.0f;
    decayDelay = std::min(decayDelay + delay, decayDelayMax);

    if (chosen != -1) {
        const BreakSlot& s = slots[chosen];
        // execAttribute counts from 1 and 0 means no demand. Otherwise the hit must have carried
        // that attribute on the chosen slot: a value of 3 tests bit 2 of the mask.
        if (s.execAttribute >= 1 && (chosenMask & 1u << (s.execAttribute - 1)) == 0) {
            chosen = -1;
        } else if (current == -1) {
            // With no break running, a slot whose actTiming is not 0 needs the ground unless it is
            // enabled in the air. A slot with actTiming 0 passes here and meets its own air test
            // at the end.
            if (!(s.actTiming == 0 || s.enableInAir != 0 || onGround)) chosen = -1;
        } else if (!(ignoreTime <= 0.0f && ((s.actTiming == 0 && s.enableAfter == current) ||
                                            slots[current].priority < s.priority))) {
            chosen = -1;
        }
    }

    // The slow-down follows the strongest factor of the hit and falls on the target and the player
    // alike, whoever attacked. The detail flags are set only for an attacker with flag 1, and
    // kBreak30 also needs stage 3.
    if (strongest > 0.0f) {
        const db::BattleConstants constants;
        const std::int32_t stage = strongest <= constants.getBreakStageMaxRate(1)   ? 1
                                   : strongest <= constants.getBreakStageMaxRate(2) ? 2
                                                                                    : 3;
        const float slow = constants.getBreakStageHitSlowRate(stage);
        const std::int32_t ms = constants.getBreakStageHitSlowTime(stage);
        BattleServices& services = battleServices();
        services.setActorTempMotionSpeed(chara.sceneObjectHandle, slow, ms);
        const BattleMain* battle = BattleMain::instance();
        if (const BattleChara* player =
                battle != nullptr ? BattleMain::getBattleChara(battle->playerHandle) : nullptr)
            services.setActorTempMotionSpeed(player->sceneObjectHandle, slow, ms);
        const bool leader = attacker != nullptr && attacker->testFlag(1) != 0;
        if (stage == 3 && leader) result.detailFlags |= BattleHitResult::kBreak30;
        if (leader) result.detailFlags |= BattleHitResult::kBreak29;
    }

    if (chosen == -1) return -1;
    const BreakSlot& s = slots[chosen];
    if (s.actTiming == 0) {
        if (s.actionKind == 2) actionPending = 1;
        // Remembered before the air test so that a later hit finds the slot again through
        // lastChosen, and a follow-up finds it through pendingSlot.
        lastChosen = pendingSlot = chosen;
        // In the air the slot waits for the next grounded hit.
        if (s.enableInAir == 0 && !onGround) return -1;
        return chosen;
    }
    lastChosen = pendingSlot = -1;
    return chosen;
}

// Makes the slot the running break and picks its motions. Call it before trigger, which restarts
// the cool-down clock of whichever slot is current. A slot out of range is fatal because it would
// index past the array.
void BattleCharaBreak::chooseMotions(std::int32_t slot) {
    if (slot < 0 || slot >= kBreakSlotCount) plat::os::fatal("break: slot %d outside 0..4", int(slot));
    motionsChanged = 1;
    // The break being replaced becomes previous, which accumulate compares with enableAfter when
    // it looks for a follow-up.
    previous = current;
    current = slot;
    const BattleChara* chara = ownerChara();
    const char* prefix =
        chara != nullptr && chara->specHandle.isBound() ? chara->specHandle.getBaseBtSpec() : nullptr;
    if (prefix == nullptr) prefix = "";
    const std::int32_t object = chara != nullptr ? chara->sceneObjectHandle : -1;
    BattleServices& services = battleServices();
    const std::int32_t m = slots[slot].motionNumber;
    // The character's own motion is preferred. Otherwise the shared name is used without asking
    // the scene for it: motion number 2 and index 1 give b_break2_1.
    for (std::int32_t i = 0; i < 3; ++i) {
        const FixedName own = cutName("%sbreak%d_%d", prefix, int(m), int(i));
        breakMotions[i] =
            services.actorHasMotion(object, own.chars) ? own : cutName("b_break%d_%d", int(m), int(i));
    }
    const FixedName ownHit = cutName("%sbreak%d_ad", prefix, int(m));
    const FixedName baseHit = cutName("b_break%d_add", int(m));
    if (services.actorHasMotion(object, ownHit.chars))
        breakHitMotion = ownHit;
    else if (services.actorHasMotion(object, baseHit.chars))
        breakHitMotion = baseHit;
    else
        breakHitMotion = defaultHitMotion;
}

// Books the break on its slot: uses up one execution, empties the gauge, raises the limit and
// starts the groggy and cool-down states. The total follows from the emptied values at the next
// update.
void BattleCharaBreak::trigger(std::int32_t slot) {
    if (slot < 0 || slot >= kBreakSlotCount)
        plat::os::fatal("break: trigger of slot %d outside 0..4", int(slot));
    BreakSlot& s = slots[slot];
    // A slot loaded with -1 skips the countdown and is not exhausted. With 2, the second trigger
    // reaches 0 and sets the bit.
    if (s.execLeft > 0 && --s.execLeft == 0) s.status |= BreakSlot::kExhausted;
    ++s.count;
    // One break empties the values of all slots, not just its own.
    for (BreakSlot& each : slots) each.value = 0.0f, each.lastAdded = 0.0f;
    if (s.limitAddLeft > 0) {
        s.limitValue = std::max(s.limitValue + s.limitAdd, 0.0f);
        --s.limitAddLeft;
        ++s.limitRaises;
    }
    // Set even when the slot has no groggy effect, because the bit also holds back the cool-down
    // and keeps the slot out of the total.
    s.status |= BreakSlot::kGroggy;
    s.groggyElapsed = 0.0f;
    startGroggy(slot);
    s.status |= BreakSlot::kCooling;
    // This clock belongs to the slot in current, which is the triggered one once chooseMotions has
    // run for it.
    if (current >= 0 && current < kBreakSlotCount) slots[current].coolElapsed = 0.0f;
    resetLoop();
    lastChosen = pendingSlot = -1;
    // Until this time has run out, accumulate lets no other slot replace the running break.
    ignoreTime = db::BattleConstants().getBrkIgnoreTime();
    motionIndex = -1;
    s.triggered = 1;
    decayDelay = 0.0f;
}

void BattleCharaBreak::startGroggy(std::int32_t slot) {
    BreakSlot& s = slots[slot];
    if (s.groggyEffect != 0)
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "グロッキー中に別の崩しが発生しました");
    if (s.groggyType <= 0) return;
    BattleChara* chara = ownerChara();
    if (chara == nullptr) return;
    // Type 1 names sys60, type 2 sys61. The effect takes its time in milliseconds, so a groggy
    // time of 2.5 is passed as 2500.
    const FixedName name = cutName("sys%d", int(s.groggyType + 59));
    std::int32_t id = 0;
    chara->applyStatusEffectByName(&id, name, std::int32_t(s.groggyTime * 1000.0f), owner, FixedName{}, 0,
                                   false, 1.0f);
    s.groggyEffect = id;
}

// Closes the running break; a second call does nothing. The signal, notice and event go out first
// because they still need the slot number in current.
void BattleCharaBreak::end() {
    if (current == -1) return;
    if (BattleChara* chara = ownerChara()) {
        chara->ai.signal(kAiSignalBreakEnd);
        if (BattleMain* battle = BattleMain::instance())
            battle->postScriptNotice(kNoticeBreakEnd, owner, current, FixedName{});
        chara->callScriptEventValue(kEventBreakEnd, current, 0, 0, 0);
    }
    // Kept for slots that may only follow this break. pendingSlot is left as it is for the same
    // purpose, and accumulate reads both.
    previous = current;
    current = -1;
    actionPending = 0;
    lastChosen = -1;
    for (BreakSlot& s : slots)
        if (s.resetOnEnd != 0) s.value = 0.0f;
}

// A repeated call while the loop runs does not restart its timer. A loop time of 0 leads to the
// leave motion at the next update.
void BattleCharaBreak::startLoop() {
    if (current == -1 || loopActive != 0) return;
    loopActive = 1;
    leaving = 0;
    loopTimer = slots[current].loopTime;
}

void BattleCharaBreak::resetLoop() {
    loopActive = 0;
    leaving = 0;
    loopTimer = 0.0f;
    leaveTimer = 0.0f;
}

// Also records the index, and index 1 switches getHitMotion to the break's own hit motion. The
// reference points into the record, so its content changes when chooseMotions picks the next
// break.
const FixedName& BattleCharaBreak::requestMotion(std::int32_t index) {
    if (index < 0 || index > 2) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "break motion %d outside 0..2",
                         int(index));
        return defaultHitMotion;
    }
    motionIndex = index;
    return breakMotions[index];
}

const FixedName& BattleCharaBreak::getHitMotion() const {
    // The break-hit mode is the running break's loop.
    if (current == -1 || (motionIndex != 1 && loopActive == 0)) return defaultHitMotion;
    return breakHitMotion;
}

// On false both outputs are left unwritten. The finish comes from the running break, but the
// action comes from the slot remembered in lastChosen, or is 0 without one.
bool BattleCharaBreak::getReplaceActions(std::int32_t* action, std::int32_t* finish) const {
    if (current == -1) return false;
    *finish = slots[current].replaceFinish;
    *action = lastChosen == -1 ? 0 : slots[lastChosen].replaceAction;
    return true;
}

std::int32_t BattleCharaBreak::countUsedSlots() const {
    std::int32_t n = 0;
    for (const BreakSlot& s : slots) n += s.priority != 0 ? 1 : 0;
    return n;
}

// The order of the lines is fixed: a header, one line per slot, then the section states. drawDebug
// colours lines by this position. Slots are printed from 1.
std::int32_t BattleCharaBreak::buildDebugLines(char (*lines)[256], std::int32_t capacity) const {
    std::int32_t n = 0;
    if (current == -1)
        appendLine(lines, capacity, &n,
                   "breakInfo [now --][loop %.2f][Ign %.2f][val %.2f/%.2f][dec %.2f/%.2f][decs %.2f/s]",
                   double(loopTimer), double(ignoreTime), double(total), double(totalLimit),
                   double(decayDelay), double(decayDelayMax), double(decayDelaySpeed));
    else
        appendLine(lines, capacity, &n,
                   "breakInfo [now %d][loop %.2f][Ign %.2f][val %.2f/%.2f][dec %.2f/%.2f][decs %.2f/s]",
                   int(current + 1), double(loopTimer), double(ignoreTime), double(total), double(totalLimit),
                   double(decayDelay), double(decayDelayMax), double(decayDelaySpeed));
    for (std::int32_t i = 0; i < kBreakSlotCount; ++i) {
        const BreakSlot& s = slots[i];
        appendLine(
            lines, capacity, &n,
            "break%d [val %.2f][cnt %d][dec %.2f/s][limit %d][cool %.2f/%d][gro %.2f/%d][status %d][sub %d]",
            int(i + 1), double(s.value), int(s.count), double(s.decay != 0.0f ? s.decay : defaultDecay),
            int(s.execLeft), double(s.coolElapsed), int(s.coolTime), double(s.groggyElapsed),
            int(s.groggyTime), int(s.status), int(s.triggered));
    }
    appendLine(lines, capacity, &n, "stateInfo");
    for (std::int32_t i = 0; i < kBreakSectionCount; ++i)
        if (sectionStates[i].isBound())
            appendLine(lines, capacity, &n, "state[%d] [%s]", int(i), sectionStates[i].getStoredName().chars);
    return n;
}

void BattleCharaBreak::drawDebug() const {
    const BattleChara* chara = ownerChara();
    if ((debugOptionWord(kDebugBattleQvtWord) & kDebugBreakInfoSwitch) == 0 || chara == nullptr ||
        chara->sceneObjectHandle == -1)
        return;
    BattleServices& s = battleServices();
    Varn::Kiva::Engine::Math::Matrix44 m;
    if (!s.sceneMatrix(chara->sceneObjectHandle, -1, &m)) return;
    float x = 0.0f, y = 0.0f;
    // Row 3 of the matrix holds the position, so the text hangs at the object's origin, and
    // nothing is drawn if that point can't be projected.
    if (!s.projectToScreen(m.row[3], &x, &y)) return;
    char lines[16][256];
    const std::int32_t n = buildDebugLines(lines, 16);
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint32_t colour = 0xfff0f0f0u;
        if (i >= 1 && i <= kBreakSlotCount) {
            const BreakSlot& slot = slots[i - 1];
            // The first match wins, so an exhausted slot is grey even while it is the running
            // break, and the running break keeps its colour while it cools.
            colour = slot.priority == 0 || (slot.status & BreakSlot::kExhausted) != 0 ? 0xff808080u
                     : i - 1 == current                                               ? 0xffff4040u
                     : (slot.status & BreakSlot::kCooling) != 0                       ? 0xff40a0ffu
                                                                                      : 0xfff0f0f0u;
        }
        debug::DebugDraw::drawText(x, y + 12.0f * float(i), colour, lines[i]);
    }
}

std::int32_t BattleChara::accumulateBreak_(BattleHitResult& result, const BattleDamageSource& source,
                                           const db::BattleDamageSourceInfo& row) {
    if (!isEnemyGroup()) return -1;
    // A hit that names no section counts for section 0.
    const std::int32_t section = result.section != nullptr ? result.section->index : 0;
    return breakRecord.accumulate(section, *this, source, row, result);
}

// Section states run from 0 for unbroken through 1 for breaking to 2 for finished. onPartBroken_
// passes through 1 on a first break and on a repeated one.
void BattleCharaBreak::markSectionBroken(std::int32_t section) {
    if (section < 0 || section >= kBreakSlotCount) plat::os::fatal("break: section %d outside 0..4", int(section));
    sectionBroken[section] = 1;
}

void BattleCharaBreak::finishSection(std::int32_t section) {
    if (section < 0 || section >= kBreakSlotCount) plat::os::fatal("break: section %d outside 0..4", int(section));
    sectionBroken[section] = 2;
}

// Unlike the two setters, this accepts an index out of range and answers 0, the unbroken state.
std::int32_t BattleCharaBreak::sectionBreakState(std::int32_t section) const {
    return section >= 0 && section < kBreakSlotCount ? sectionBroken[section] : 0;
}

namespace {
// The motion a section's first break plays.
constexpr std::int32_t kPartBreakMotion = 0x80106;
}  // namespace

// Handles a section breaking for the first time or once more. The first break stops the object,
// plays the motion and enters the reaction; a repeated one only sets result flags. Both then share
// the rewards, notices and counting at the end.
void BattleChara::onPartBroken_(std::int32_t section, BattleHitResult& result, const BattleDamageSource& source,
                                const db::BattleDamageSourceInfo& row) {
    if (section < 0 || section >= kBreakSlotCount) plat::os::fatal("part break: section %d outside 0..4", int(section));
    BattleServices& services = battleServices();
    bool again = false;
    if (breakRecord.sectionBreakState(section) == 2) {
        // Only a re-breaking row may break a broken section once more.
        if (!(row.isBound() && row.getHitReaction() == kReactionReBreak &&
              (source.flags & BattleDamageSource::kOwnerFlag161) != 0))
            return;
        result.resultFlags |= BattleHitResult::kCracked | BattleHitResult::kForcedReaction;
        breakRecord.markSectionBroken(section);
        again = true;
    } else {
        // Turning and moving are left alone in state 45 or with flag 50 set, but the break motion
        // below plays regardless as long as there is a scene object.
        if (getBattleState() != 45 && testFlag(50) == 0 && sceneObjectHandle != -1) {
            scene::api::StopObjectTurn(sceneObjectHandle);
            scene::api::StopObjectMove(sceneObjectHandle);
        }
        if (sceneObjectHandle != -1) services.playActorMotionId(sceneObjectHandle, kPartBreakMotion);
        breakRecord.markSectionBroken(section);
        enterBreakReaction();
        services.hudMessagePopup(handle(), kPopupPartBreak);
    }
    // From here a further call for this section must pass the re-break test above or returns
    // without any reward.
    breakRecord.finishSection(section);
    partReBroken = again ? 1 : 0;
    result.detailFlags |= BattleHitResult::kSectionBroke;
    addDropBonusOnBreak(section);
    services.revealEnemyInfoItem(handle(), kInfoItemPart0 + section);
    if (BattleMain* battle = BattleMain::instance())
        battle->postScriptNotice(kNoticePartBreak, handle(), section, FixedName{});
    callScriptEventValue(kEventPartBreak, section, 0, 0, 0);
    countPartBreak();
}

float BattleChara::getBreakRatio() const {
    // The negated test also covers a NaN and keeps the division away from a zero limit. The result
    // is capped, so a total of 120 against 100 gives 1.
    if (!(breakRecord.totalLimit > 0.0f)) return 0.0f;
    return std::min(breakRecord.total / breakRecord.totalLimit, 1.0f);
}

}  // namespace vireo::battle
