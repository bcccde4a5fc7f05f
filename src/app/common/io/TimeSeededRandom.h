// Random values from the millisecond clock and a call counter, hashed with MD5, for game
// logic where reproducibility does not matter (item drops, the encounter gauge, script
// natives). Any thread may call; each function has its own counter.
#pragma once
#include <cstdint>

namespace vireo::io {

// The first four digest bytes of {clock, counter} as a little-endian word.
std::uint32_t randomWord();
// 0-65,535: digest byte 4 * 256 + digest byte 0.
std::uint32_t randomHalfWord();
// [0, 1): 23 random mantissa bits over 1.0, minus 1. Never 1.0.
float randomUnitFloat();

namespace testing {
// Both call counters back to 0, as at program start.
void resetRandomCounters();
}  // namespace testing

}  // namespace vireo::io
