// The program-wide random source of game logic: a 32-bit Mersenne Twister (MT19937 as
// published, reference initialisation from one seed), plus an older additive generator
// seeded with it. The state is shared and unlocked: call only from the threads that own
// game logic, never from several at once. An unseeded generator seeds itself with 5489.
#pragma once

#include <cstdint>

namespace Gf {

// Seeds both generators with the same value (the resident initialiser passes the
// millisecond clock).
void randomSeedAll(std::uint32_t seed);
// Seeds the Mersenne Twister only.
void randomSeed(std::uint32_t seed);

std::uint32_t randomUint();  // the next 32-bit output
float randomFloat();         // output / (2^32 - 1): both 0 and 1 can occur
// trunc(output 2^-32 n): 0..n-1 for n >= 1 (taken modulo n), 0 for n = 0, a value in
// (n, 0] for negative n.
std::int32_t randomIndex(std::int32_t n);
// Inclusive of both ends: start..end for end >= start; a reversed range gives values from
// start toward end.
std::int32_t randomRange(std::int32_t start, std::int32_t end);

}  // namespace Gf
