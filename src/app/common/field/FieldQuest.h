// Quests in the field: the numbering of quests and their slots, and the game day that quest day
// limits count in. Quests are numbered 1-150 (slots 0-149) and 1001-1512 (slots 150-661), the
// board quests being the 512 of the database's board-quest bit tables. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

constexpr std::int32_t kQuestSlotCount = 662;

// 1 for 1-149, 2 for 1001-1512, 0 otherwise (150 included: it has a slot but no marks).
std::int32_t questKindOfNumber(std::int32_t number);
// The slot of a quest number, -1 for a number without one.
std::int32_t questSlotOfNumber(std::int32_t number);
// Numbers the quest sheet may hold without a slot and without a report.
inline bool questNumberIsSlotless(std::int32_t number) { return number >= 2001 && number <= 2998; }

// The world clock's day, one less while the hour is before the day-start hour (the field global
// parameter 75; without the table the day starts at 00:00, said once). Day 0 stays 0.
std::int32_t questGameDay();

// An activation day with bit 7 set: the quest was never activated.
inline bool questNeverActivated(std::int8_t activationDay) { return (std::uint8_t(activationDay) & 0x80u) != 0; }
// The day-limit half of the offered check: open with no limit (0), when never activated, or
// from the activation day through the day before activation day + limit.
bool questDayLimitOpen(std::int32_t dayLimit, std::int8_t activationDay, std::int32_t gameDay);
// Days left: limit + activation day - game day; -1 without a limit; 0 with a report for a
// quest never activated.
std::int32_t questRemainingDays(const FixedName& quest, std::int32_t dayLimit, std::int8_t activationDay,
                                std::int32_t gameDay);

}  // namespace vireo::field
