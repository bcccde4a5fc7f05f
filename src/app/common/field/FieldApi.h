// The flat field API as far as the database reaches it: the world clock and the field's
// tallies. The time is the resident world clock's; every tally answers 0.
#pragma once
#include <util/lib_gf/WorldTime.h>

#include <cstdint>

namespace vireo::field::api {

// The world clock's current time in ticks (never negative); any thread.
std::uint64_t GetWorldTime();
// Moves the world clock by (time - current time): a time jump unless the two are equal; the
// clock's state word marks the move either way.
void SetWorldTime(Gf::WorldTime time);
// The field's tally read by the menu records (the bridge count); 0 until the field keeps it.
std::int32_t GetRecordTally();
// Whether a field message window is open; no message window exists yet: false.
bool IsMessageWindowOpen();
// The mount record's counter (the play-through cycle number scripts keep there); without a
// live mount record a value of its own, 1 at first. Any thread.
std::int32_t GetGameCycle();
void SetGameCycle(std::int32_t cycle);

}  // namespace vireo::field::api
