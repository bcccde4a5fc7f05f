// Quests in the field: the numbering of quests and their slots, and the game day that quest day
// limits count in. Quests are numbered 1-150 (slots 0-149) and 1001-1511 (slots 151-661); slot
// 150 is never used. Main thread.
#pragma once
#include <cstdint>

namespace vireo::field {

constexpr std::int32_t kQuestSlotCount = 662;

// 1 for 1-149, 2 for 1001-1511, 0 otherwise (150 included: it has a slot but no marks).
std::int32_t questKindOfNumber(std::int32_t number);
// The slot of a quest number, -1 for a number without one.
std::int32_t questSlotOfNumber(std::int32_t number);
// Numbers the quest sheet may hold without a slot and without a report.
inline bool questNumberIsSlotless(std::int32_t number) { return number >= 2001 && number <= 2998; }

// The world clock's day, one less while the hour is before the day-start hour (the field global
// parameter 75; without the table the day starts at 00:00, said once). Day 0 stays 0.
std::int32_t questGameDay();

}  // namespace vireo::field
