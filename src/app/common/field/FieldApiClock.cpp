/*
 * Forwards calls on the world clock, life durations, field gauge, play log and battle styles to
 * the field's singletons, and to the host hooks for what lies above the field. Managers and hooks
 * are fetched again on each use, so a missing one gives a default answer. The gauge works as a
 * cycle: ResyncQvtGauge loads the leader's record, the drain, check and pay calls work on the
 * gauge, and UpdateQvtGauge refills it each frame and writes the value back. Battle style answers
 * depend on the zone state read by IsInBattle.
 */
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldEffectScheduleManager.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field::api {
namespace {

// These are entry numbers handed to the global parameter hooks, not values: 75 is where the day
// start hour is looked up, not an hour.
constexpr std::int32_t kDayStartHourEntry = 75;
constexpr std::int32_t kGaugeRateEntry = 4, kRidingGaugeRateEntry = 64;
// "RegaQvtPerSec", "PRegaQvtPerSec", "PEndQvt", "LQvtAttack".
constexpr std::int32_t kRefillEntry = 1, kLossRefillEntry = 2, kLossEndEntry = 3, kActionCostEntry = 5;
constexpr std::int32_t kClockRateFactor = 3;
// The two zone states that IsInBattle counts as a battle.
constexpr std::int32_t kStateBattleInit = 6, kStateBattleIdle = 7;

// Without the hook the answer is 0. As a day start hour, 0 has no hour below it, so GetWorldDay
// then takes no day off.
std::int32_t globalInt(std::int32_t entry) {
    const FieldHostHooks hooks = fieldHostHooks();
    if (hooks.fieldGlobalInt) return hooks.fieldGlobalInt(entry);
    sayAbsentOnce("the field global parameters");
    return 0;
}

// Without the hook every rate, factor and cost reads 0.
float globalFloat(std::int32_t entry) {
    const FieldHostHooks hooks = fieldHostHooks();
    if (hooks.fieldGlobalFloat) return hooks.fieldGlobalFloat(entry);
    sayAbsentOnce("the field global parameters");
    return 0.0f;
}

FieldLifeDurationManager* lifeDuration() {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects ? &objects->lifeDuration() : nullptr;
}

FieldPlayerStatusManager* playerStatus() {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects ? &objects->playerStatus() : nullptr;
}

// The play log hangs on the field root, not on the object manager, so it can be present while the
// two managers above are absent.
FieldPlayLogger* playLogger() {
    FieldInterface* root = FieldInterface::getInstance();
    return root ? &root->playLogger() : nullptr;
}

}  // namespace

Gf::WorldTime* GetWorldTime(Gf::WorldTime* out) {
    *out = FieldWorldTimerManager::instance().currentTime();
    // Returns the pointer it was given, which must not be null because it is written unchecked.
    return out;
}

std::uint32_t GetWorldDay() {
    // Day and hour come from one reading of the clock, so midnight cannot fall between them.
    const Gf::WorldTime now = FieldWorldTimerManager::instance().currentTime();
    const std::uint32_t day = Gf::WorldTime::getDay(now);
    // Days 0 and 1 have no earlier day to fall back to; the unsigned subtraction would turn day 0
    // into 4294967295.
    if (day <= 1) return day;
    // With a start hour of 5, day 3 at hour 2 still counts as day 2, and at hour 5 it becomes day
    // 3. The 64-bit cast keeps the comparison signed.
    return std::int64_t(Gf::WorldTime::getHour(now)) < globalInt(kDayStartHourEntry) ? day - 1 : day;
}

void SetWorldTimerRateFactor(std::uint32_t value) {
    const FieldHostHooks hooks = fieldHostHooks();
    // A missing hook counts as mode 7 not set. While the mode is set the passed value is dropped,
    // not kept for later.
    const bool scriptMode7 = hooks.scriptMode7 && hooks.scriptMode7();
    FieldWorldTimerManager::instance().setRateFactor(kClockRateFactor, scriptMode7 ? 1u : value);
}

void RestoreWorldTime() {
    const FieldHostHooks hooks = fieldHostHooks();
    std::uint32_t state = 0;
    std::uint64_t second = 0, time = 0;
    if (!hooks.databaseClock || !hooks.databaseClock(&state, &second, &time)) {
        sayAbsentOnce("the database's world clock record");
        return;
    }
    FieldWorldTimerManager& clock = FieldWorldTimerManager::instance();
    clock.setBaseFromDatabase(state, second, Gf::WorldTime(std::int64_t(time)));
    // Written back only after the base is set, so the database gets the state word and time that
    // follow from the new base.
    if (hooks.storeClock) hooks.storeClock(clock.stateWord(), std::uint64_t(clock.currentTime().ticks));
    sayAbsentOnce("the scene data sheet's time record");
}

std::int32_t SetLifeDurationCounter(std::int64_t milliseconds) {
    FieldLifeDurationManager* m = lifeDuration();
    return m ? m->setCounter(milliseconds) : 0;
}

void SetLifeDurationRate1(float rate) {
    if (FieldLifeDurationManager* m = lifeDuration()) m->setRate(1, rate);
}
void SetLifeDurationRate3(float rate) {
    if (FieldLifeDurationManager* m = lifeDuration()) m->setRate(3, rate);
}
void SetLifeDurationRate6(float rate) {
    if (FieldLifeDurationManager* m = lifeDuration()) m->setRate(6, rate);
}
void SetLifeDurationRate7(float rate) {
    if (FieldLifeDurationManager* m = lifeDuration()) m->setRate(7, rate);
}
void SetLifeDurationTime7(std::int32_t seconds) {
    // Widened before the multiplication: 3,000,000 seconds are 3,000,000,000 milliseconds, more
    // than 32 signed bits hold.
    if (FieldLifeDurationManager* m = lifeDuration()) m->setDuration(7, std::int64_t(seconds) * 1000);
}

bool DrainQvtGauge() {
    FieldPlayerStatusManager* status = playerStatus();
    if (!status) return false;
    float rate = globalFloat(kGaugeRateEntry);
    // The riding factor counts from game cycle 3 on. A rate of 10 with a factor of 0.5 drains 5;
    // on foot or in cycles 1 and 2 it stays 10.
    if (FieldInterface::isRiding() && GetGameCycle() > 2) rate *= globalFloat(kRidingGaugeRateEntry);
    return status->drain(rate);
}

bool IsQvtGaugeAvailable() {
    const FieldPlayerStatusManager* status = playerStatus();
    return status && !status->isEmpty();
}

namespace {

// A gauge too short for the action: the refusal notice, and the action does not happen.
bool refuseShortGauge() {
    const FieldHostHooks hooks = fieldHostHooks();
    if (hooks.showSystemText)
        hooks.showSystemText("system_no_qvt");
    else
        sayAbsentOnce("the GUI's system text");
    // Always false, so a caller can return the refusal as its own result.
    return false;
}

}  // namespace

bool CheckQvtGauge() {
    FieldPlayerStatusManager* status = playerStatus();
    // An absent player status fails without a notice; the notice is kept for a gauge that refuses.
    if (!status) return false;
    if (status->use()) return true;
    return refuseShortGauge();
}

void ResyncQvtGauge() {
    FieldPlayerStatusManager* status = playerStatus();
    const FieldHostHooks hooks = fieldHostHooks();
    float value = 0.0f, capacity = 0.0f;
    // The hook is called last, and its false answer leaves here, so the zeros set above never
    // reach the gauge in place of a record.
    if (!status || !hooks.leaderQvt || !hooks.leaderQvt(&value, &capacity)) return;
    status->resync(value, capacity);
    debugPrintf("[Field] the field gauge takes the leader's record: %.0f of %.0f\n", double(status->gauge()),
                double(status->capacity()));
}

bool PayQvtFieldAction() {
    FieldPlayerStatusManager* status = playerStatus();
    if (!status) return false;
    if (status->pay(globalFloat(kActionCostEntry))) return true;
    return refuseShortGauge();
}

void UpdateQvtGauge(std::int64_t frameTicks) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    // Leaving here skips the write-back as well as the refill, so a suspended field cannot
    // overwrite the leader's value with its own.
    if (!objects || (objects->stateWord & FieldObjectManager::kStateSuspended) != 0) return;
    FieldPlayerStatusManager& status = objects->playerStatus();
    status.refill(frameTicks, globalFloat(kRefillEntry), globalFloat(kLossRefillEntry), globalFloat(kLossEndEntry));
    const FieldHostHooks hooks = fieldHostHooks();
    // A gauge with no capacity holds nothing worth storing, so the leader's record is left as it
    // is.
    if (hooks.setLeaderQvt && status.capacity() > 0.0f) hooks.setLeaderQvt(status.gauge());
}

bool IsInBattle() {
    const FieldHostHooks hooks = fieldHostHooks();
    if (!hooks.zoneState) return false;
    const std::int32_t state = hooks.zoneState();
    return state == kStateBattleInit || state == kStateBattleIdle;
}

std::int32_t GetCurrentStyleIndex() {
    const FieldHostHooks hooks = fieldHostHooks();
    // The defaults differ: -1 means no battle style can be told, while outside a battle a missing
    // hook gives style 0.
    if (IsInBattle()) return hooks.battleStyleIndex ? hooks.battleStyleIndex() : -1;
    return hooks.databaseStyleIndex ? hooks.databaseStyleIndex() : 0;
}

std::int32_t styleSlotOf(std::int32_t databaseStyle, std::int32_t battleStyle) {
    // Row is the database style, column the battle style. Equal styles have slot 0 and the other
    // two take 1 and 2 in ascending order: database style 2 with battle style 1 gives slot 2.
    static constexpr std::int32_t kSlots[3][3] = {{0, 1, 2}, {1, 0, 2}, {1, 2, 0}};
    // Indexes come from the database and the battle; one outside the table has slot 0.
    if (std::uint32_t(databaseStyle) >= 3u || std::uint32_t(battleStyle) >= 3u) return 0;
    // Both indexes are 0 to 2 here. The unsigned casts above make -1 into 4294967295, so one
    // comparison turns away negative and too large values.
    return kSlots[databaseStyle][battleStyle];
}

std::int32_t GetBattleStyleSlot() {
    if (!IsInBattle()) return 0;
    const FieldHostHooks hooks = fieldHostHooks();
    const std::int32_t db = hooks.databaseStyleIndex ? hooks.databaseStyleIndex() : 0;
    // The default of -1 is outside the table on purpose: styleSlotOf answers slot 0 for it.
    const std::int32_t battle = hooks.battleStyleIndex ? hooks.battleStyleIndex() : -1;
    return styleSlotOf(db, battle);
}

FixedName* GetCurrentStyleEquipmentName(FixedName* out) {
    const FieldHostHooks hooks = fieldHostHooks();
    if (hooks.currentStyleEquipmentName) {
        *out = hooks.currentStyleEquipmentName();
    } else {
        sayAbsentOnce("the database's style equipment");
        *out = FixedName{};
    }
    return out;
}

std::int32_t GetPlayLogValue(std::int32_t index) {
    const FieldPlayLogger* log = playLogger();
    // A result of 0 can mean a stored 0 or no play log; callers cannot tell them apart.
    return log ? log->getValue(index) : 0;
}

void AddPlayLogValue(std::int32_t index, std::int32_t delta) {
    // setValue takes a total, so the old value is read first; a negative delta lowers it.
    if (FieldPlayLogger* log = playLogger()) log->setValue(index, log->getValue(index) + delta);
}

std::int32_t LogPartyEquipment() {
    FieldPlayLogger* log = playLogger();
    return log ? log->logPartyEquipment() : 0;
}

bool IsQuestItemWanted(const FixedName& item) {
    if (item.isEmpty()) return false;
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects != nullptr && objects->quests().isItemWanted(item);
}

void ResetMountActivator() {
    sayAbsentOnce("the mount activator");
}

void SetDownTarget(std::int32_t actorHandle) {
    if (FieldObjectManager* objects = FieldObjectManager::getInstance()) objects->downEffect().setDownTarget(actorHandle);
}

bool IsDownShown() {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects != nullptr && objects->downEffect().isDownShown();
}

void ClearRecoveryOrbs() {
    if (FieldObjectManager* objects = FieldObjectManager::getInstance()) objects->downEffect().orbs().clearOrbs();
}

void ClearFieldEffectSchedules() {
    // Unlike ClearRecoveryOrbs, a missing manager is reported here, once.
    if (FieldEffectScheduleManager* schedules = FieldEffectScheduleManager::getInstance())
        schedules->clear();
    else
        sayAbsentOnce("the field effect schedules");
}

}  // namespace vireo::field::api
