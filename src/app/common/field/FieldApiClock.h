// The field API for the world clock, the life duration, the heroine's field gauge, the play
// log, the battle styles and a few field managers. The mount activator is not built yet and
// answers absent: nothing done, one log line.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/WorldTime.h>

#include <cstdint>

namespace vireo::field::api {

// ---- World clock ----
Gf::WorldTime* GetWorldTime(Gf::WorldTime* out);
// The day of the current time; past day 1 the day before while the hour is below the day
// start hour (field global integer 75).
std::uint32_t GetWorldDay();
// Rate factor 3 of the clock: the value, or 1 while the database's script mode 7 is set.
void SetWorldTimerRateFactor(std::uint32_t value);
// The clock takes the database's record as its base (state bit 0 set) and writes its state
// word and base back; nothing without a record.
void RestoreWorldTime();

// ---- Life duration ----
std::int32_t SetLifeDurationCounter(std::int64_t milliseconds);
void SetLifeDurationRate1(float rate);
void SetLifeDurationRate3(float rate);
void SetLifeDurationRate6(float rate);
void SetLifeDurationRate7(float rate);
void SetLifeDurationTime7(std::int32_t seconds);

// ---- The heroine's field gauge ----
bool DrainQvtGauge();
bool IsQvtGaugeAvailable();
bool CheckQvtGauge();
// The gauge takes the party leader's record again (value and capacity): the field's start and
// its return from a battle. Nothing without a leader.
void ResyncQvtGauge();
// A field action (the strike, the dodge) pays global float 5 from the gauge: false in the
// loss state, as CheckQvtGauge refuses.
bool PayQvtFieldAction();
// One field frame: the gauge refills by global float 1 per second (float 2 in the loss state,
// which ends at float 3) unless it was paid from, and its value goes back to the leader's
// record. Nothing while the field's objects are suspended (a battle has the gauge then).
void UpdateQvtGauge(std::int64_t frameTicks);

// ---- Battle and styles ----
bool IsInBattle();
std::int32_t GetCurrentStyleIndex();
// The style slot of (database style, battle style) in battle, 0 outside.
std::int32_t GetBattleStyleSlot();
std::int32_t styleSlotOf(std::int32_t databaseStyle, std::int32_t battleStyle);
FixedName* GetCurrentStyleEquipmentName(FixedName* out);

// ---- Play log ----
std::int32_t GetPlayLogValue(std::int32_t index);
void AddPlayLogValue(std::int32_t index, std::int32_t delta);
std::int32_t LogPartyEquipment();

// ---- Other field managers ----
// Whether a taken, unfinished quest lists the item; false for the all-zero name.
bool IsQuestItemWanted(const FixedName& item);
void ResetMountActivator();
// The field object manager's down effect and recovery orbs (nothing, false without it).
void SetDownTarget(std::int32_t actorHandle);
bool IsDownShown();
void ClearRecoveryOrbs();
void ClearFieldEffectSchedules();

}  // namespace vireo::field::api
