// Per-thread xorshift128 random numbers. Every thread has its own state, seeded on first
// use with the published start values, so every thread produces the same sequence and no
// lock is needed. Callable from any thread.
#pragma once

#include <cstdint>

namespace Varn::Kiva::Engine::Common {

// Resets the calling thread's state to the start values (x 123456789, y 362436069,
// z 521288629, w 88675123).
void SeedThreadRandom();

// The next 32-bit output of the calling thread's sequence.
std::uint32_t RandomUint32();

// The next output mapped to [0, 1); never 1.
float RandomUnitFloat();

// The next output mapped to [lo, hi), both taken as signed 16-bit values. lo == hi gives
// lo; hi below lo gives values in (hi, lo].
std::int32_t RandomRangeShort(std::int32_t lo, std::int32_t hi);

}  // namespace Varn::Kiva::Engine::Common
