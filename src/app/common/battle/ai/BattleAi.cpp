// The AI work's bookkeeping (timers, states, the target mark) and its decisions, our own small
// rule: the battle data names no AI program, so a character the pad does not steer takes the
// nearest hostile character and uses its learned abilities in turn as their intervals pass.
#include <app/common/battle/ai/BattleAi.h>

#include <app/common/battle/ai/BattleEnemyAi.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>

#include <util/lib_sys/DebugLog.h>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo::battle {

namespace {

constexpr std::int32_t kBattleStateIdle = 0;
constexpr std::int32_t kBattleStateToAction = 6;
constexpr std::int32_t kFightStep = 4;

BattleChara* charaOf(std::int32_t handle) { return handle == -1 ? nullptr : BattleMain::getBattleChara(handle); }

// Straight-line distance in all three axes, so a character on a ledge overhead counts as farther
// off than one at the same spot on the ground.
float distanceBetween(const BattleChara& a, const BattleChara& b) {
    Varn::Kiva::Engine::Math::Vector p, q;
    a.getPosition(&p);
    b.getPosition(&q);
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A character the target choice may take: joined, alive and targetable by the chooser.
bool takes(const BattleChara& owner, std::int32_t handle) {
    // The null test comes first because the later ones use c; a handle of -1 gives null here and
    // is refused.
    const BattleChara* c = charaOf(handle);
    return c != nullptr && c != &owner && c->isJoinedAlive() && owner.isHostileTo(handle) &&
           owner.isTargetableBy(handle);
}

}  // namespace

// The count shares countWord with other bits, so the five count bits are masked out before the new
// value is put in: a count of 3 is stored as 3 << 14 = 49152. At 31 the call returns, since 32
// would carry into bit 19.
void BattleAi::AiWork::incrementAttackedTargetCount() {
    const std::uint32_t count = countWord >> 14 & 0x1fu;
    if (count >= 31u) return;
    countWord = (countWord & ~(0x1fu << 14)) | (count + 1u) << 14;
}

void BattleAi::AiWork::decrementAttackedTargetCount() {
    const std::uint32_t count = countWord >> 14 & 0x1fu;
    if (count == 0u) return;
    countWord = (countWord & ~(0x1fu << 14)) | (count - 1u) << 14;
}

void BattleAi::AiWork::clearTable(ScriptEntry (&table)[kAiScriptTableSize]) {
    for (ScriptEntry& entry : table) {
        entry.value = -1;
        for (char& c : entry.name) c = 0;
    }
}

// Entering state 0 also zeroes the count of marks other works hold on this character. When such a
// work later drops its mark, the decrement finds 0 and returns.
void BattleAi::AiWork::setState(std::int32_t s) {
    if (s == kStateNone) {
        actionTimerMs = startWaitMs = 0;
        currentAction = FixedName{};
        resetTargetRequest(-1, 0);
        countWord &= ~(0x1fu << 14);
    }
    state = s;
}

bool BattleAi::AiWork::chooseTarget(const BattleChara& owner, std::int32_t* out) const {
    std::int32_t best = -1;
    // A forced target passes the same test as any other. With none forced the handle is -1, which
    // fails it, and the chain is searched instead.
    if (takes(owner, forcedTarget)) {
        best = forcedTarget;
    } else {
        BattleMain* battle = BattleMain::instance();
        float nearest = std::numeric_limits<float>::max();
        // The cast relies on this chain holding BattleChara objects only. Without a battle the
        // loop does not run and the answer stays -1.
        for (BattleObject* o = battle != nullptr ? battle->charas.first : nullptr; o != nullptr; o = o->chainNext) {
            const BattleChara* c = static_cast<BattleChara*>(o);
            if (!takes(owner, c->getHandle())) continue;
            const float d = distanceBetween(owner, *c);
            // Strictly less, so at equal distances the character earlier in the chain stays: with
            // 5, 3 and 3 the second one is taken.
            if (d < nearest) nearest = d, best = c->getHandle();
        }
    }
    if (out != nullptr) *out = best;
    return best != -1;
}

// The field goes back to -1 even when the marked character can no longer be found, so one mark is
// never taken off twice.
void BattleAi::dropMark() {
    if (BattleChara* marked = charaOf(markedTarget_)) marked->ai.decrementAttackedTargetCount();
    markedTarget_ = -1;
}

void BattleAi::setTarget(std::int32_t handle, bool force) {
    if (handle == targetHandle_ && !force) return;
    // Only a mark that already exists moves; without one the target changes unmarked until
    // setStateFromBattleState sets a mark. dropMark must run first, as it resets markedTarget_ and
    // would wipe the new handle.
    if (markedTarget_ != -1 && markedTarget_ != handle) {
        dropMark();
        // The mark moves with the target, when the new one is a character.
        if (BattleChara* next = charaOf(handle)) {
            next->ai.incrementAttackedTargetCount();
            markedTarget_ = handle;
        }
    }
    targetHandle_ = handle;
}

// Writes targetHandle_ directly, so the mark is dropped and not moved: the source is counted only
// once the owner next enters battle state 6. Turning it off leaves targetHandle_ alone until
// decide picks another.
void BattleAi::setForcedTarget(std::int32_t source, bool on) {
    if (on) {
        dropMark();
        if (source != targetHandle_) targetHandle_ = source;
    } else {
        resetRequested = true;
    }
    forcedTarget = on ? source : -1;
    // chooseTarget reads the work's copy, so both fields must change together.
    work.forcedTarget = forcedTarget;
}

std::int32_t BattleAi::setStateFromBattleState(std::int32_t battleState) {
    if (battleState != kBattleStateToAction) return work.state;
    work.setState(kStateOnAction);
    work.startWaitMs = 0;
    // One mark per work: the target's count of the works that attack it.
    if (markedTarget_ == -1) {
        if (BattleChara* target = charaOf(targetHandle_)) {
            target->ai.incrementAttackedTargetCount();
            markedTarget_ = targetHandle_;
        }
    }
    return work.state;
}

void BattleAi::noteHit(std::int32_t chara) {
    lastHitChara = chara, ++hitNotes;
    // onActionEnded empties currentAction, so a hit that lands after it updates the general record
    // above but not the work's.
    if (work.currentAction.isEmpty()) return;
    work.lastHitAction = work.currentAction;
    work.lastHitChara = chara;
}

void BattleAi::signal(std::int32_t n, std::int32_t chara, std::int32_t value) {
    (void)value;
    signal(n);
    if (n == 0 && chara != -1) lastAttacker = chara;
}

// The action timer restarts here, so an ability's interval is measured from the end of the last
// action. A work in state 0 stays there, so a notice that arrives after onDeath does not set it
// waiting.
void BattleAi::onActionEnded() {
    ++actionEndNotices;
    dropMark();
    work.currentAction = FixedName{};
    work.actionTimerMs = 0;
    work.startWaitMs = 0;
    if (work.state == kStateOnAction || work.state == kStateIdle) work.setState(kStateWait);
}

void BattleAi::onDeath() {
    dropMark();
    targetHandle_ = -1;
    work.setState(kStateNone);
}

void BattleAi::onRevive() {
    resetRequested = false;
    movementHoldMode = -1;
    work.state = kReviveState;
    work.actionTimerMs = 0;
}

void BattleAi::update(std::int32_t elapsedMs) {
    ++updateCount, lastUpdateMs = elapsedMs;
    // Script timers run ahead of the returns below, so they advance even for a character the pad
    // steers or a finished work.
    for (std::int32_t t = 0; t < kScriptTimerCount; ++t)
        if (scriptTimerRunning(t)) scriptTimers[t] += elapsedMs;
    BattleChara* owner = charaOf(ownerHandle_);
    if (owner == nullptr || work.finished) return;
    const BattleMain* battle = BattleMain::instance();
    // The pad steers the player's character; a forced AI takes it over.
    const bool steered = owner->testFlag(0) != 0 && owner->testFlag(38) == 0;
    if (steered || !enemyAiRunning() || battle == nullptr || battle->currentStep() != kFightStep) return;
    if (!owner->isJoinedAlive()) return;
    // The limit keeps the sum from overflowing during a long wait: with 16 ms steps the timer
    // stops growing once it reaches 2147483631.
    if (work.actionTimerMs < std::numeric_limits<std::int32_t>::max() - elapsedMs) work.actionTimerMs += elapsedMs;
    if (work.state == kStateNone || work.state == kStateWaitRaise) work.setState(kStateWait);
    decide(*owner);
    // decide returns early while an asked ability is pending, so without this limit the work would
    // wait forever. At 16 ms per update, counting the one that asked, the 188th reaches 3008 ms
    // and gives up. The action timer is kept, so another ability may be asked at the next update.
    if (work.state == kStateIdle && !work.currentAction.isEmpty()) {
        // Asked, but the action never began (its target went, the queue refused it).
        work.startWaitMs += elapsedMs;
        if (work.startWaitMs > kStartTimeoutMs) {
            owner->abilityQueue.cancelAll(6);
            work.currentAction = FixedName{};
            work.startWaitMs = 0;
            work.setState(kStateWait);
        }
    }
}

// Tries each learned ability once, from the cursor and round the end: with 4 learned and the
// cursor at 2 the order is 2, 3, 0, 1. With none learned the loop never runs, so the division by n
// is never by 0.
bool BattleAi::nextAbility(const BattleChara& owner, FixedName* name, std::int32_t* intervalMs) {
    const std::int32_t n = owner.learnedCount;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t i = (work.abilityCursor + k) % n;
        const FixedName& candidate = owner.learnedAbilities[std::size_t(i)].name;
        db::BattleAbilityInfo row;
        // Only an ability that strikes: its row names a damage source.
        if (candidate.isEmpty() || !row.assign(candidate) || !owner.canUseAbility(candidate)) continue;
        const char* source = row.getRtDamageSource();
        if (source == nullptr || source[0] == '\0') continue;
        const std::int64_t cost = owner.getAbilityCost(candidate);
        // Worked out in 64 bits and then clamped: a cost of 3 at 500 ms per unit gives 1500, while
        // a cost of 2 gives 1000 and is raised to 1200.
        const std::int64_t interval = cost * owner.getMsPerQvtUnit();
        *name = candidate;
        *intervalMs = interval > kMinActionIntervalMs
                          ? std::int32_t(interval > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max() : interval)
                          : kMinActionIntervalMs;
        // The cursor stays on the ability found, so one that is not yet due or cannot be paid is
        // the first tried next time.
        work.abilityCursor = i;
        return true;
    }
    return false;
}

void BattleAi::decide(BattleChara& owner) {
    // Only a character at rest chooses: in an action its states carry it.
    if (owner.getBattleState() != kBattleStateIdle || owner.testFlag(6) != 0) return;
    if (work.state == kStateIdle && !work.currentAction.isEmpty()) return;
    std::int32_t target = -1;
    if (!work.chooseTarget(owner, &target)) return;
    if (target != targetHandle_) setTarget(target);
    if (owner.lockTarget != target) owner.setLockTarget(target, false);
    FixedName ability{};
    std::int32_t interval = 0;
    if (!nextAbility(owner, &ability, &interval)) return;
    if (work.actionTimerMs < interval) {
        work.state = kStateWait;
        return;
    }
    db::BattleAbilityInfo row(ability);
    if (!owner.canPayAbility(row, 0)) {
        work.state = kStateWait;
        return;
    }
    work.state = kStateIdle;
    // The name is stored and the cursor moves on only when both calls succeed.
    if (owner.pushAbilityAt(ability, target, 0) == 0 || owner.reserveQueuedAbilities() <= 0) return;
    work.currentAction = ability;
    work.startWaitMs = 0;
    work.abilityCursor = (work.abilityCursor + 1) % std::max<std::int32_t>(1, owner.learnedCount);
}

}  // namespace vireo::battle
