// The flat field API as far as the database reaches it: the world clock and the field's
// tallies. No world clock runs in this build: the time is the one the database stores
// (set by the game at start, 0 before), and every tally answers 0.
#pragma once
#include <cstdint>

namespace vireo::field::api {

// The current in-game time (WorldTime ticks); any thread.
std::uint64_t GetWorldTime();
// Stores the in-game time the clock answers (a new game, a loaded save, tests).
void SetWorldTime(std::uint64_t time);
// The field's tally read by the menu records (the bridge count); 0 until the field keeps it.
std::int32_t GetRecordTally();
// Whether a field message window is open; no message window exists yet: false.
bool IsMessageWindowOpen();

}  // namespace vireo::field::api
