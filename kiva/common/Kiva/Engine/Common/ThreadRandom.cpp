/*
 * Steps a small generator held in thread-local state and shapes each 32-bit output into an
 * integer, a unit float or a value in a range.
 */
#include <Kiva/Engine/Common/ThreadRandom.h>

#include <cstring>

namespace Varn::Kiva::Engine::Common {
namespace {

struct State {
    std::uint32_t x, y, z, w;
    bool seeded;
};

thread_local State tState{};  // all zero when a thread starts

std::uint32_t step() {
    // An unseeded state is all zero, and the shifts and xors below would then yield 0 forever.
    if (!tState.seeded) SeedThreadRandom();
    const std::uint32_t t = tState.x ^ (tState.x << 11);
    tState.x = tState.y;
    tState.y = tState.z;
    tState.z = tState.w;
    tState.w = tState.w ^ (tState.w >> 19) ^ t ^ (t >> 8);
    return tState.w;
}

}  // namespace

void SeedThreadRandom() { tState = State{123456789u, 362436069u, 521288629u, 88675123u, true}; }

std::uint32_t RandomUint32() { return step(); }

float RandomUnitFloat() {
    // The top 23 bits become the mantissa of a float in [1, 2): output 0x80000000 gives 1.5,
    // returned as 0.5.
    const std::uint32_t bits = (step() >> 9) | 0x3F800000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

std::int32_t RandomRangeShort(std::int32_t lo, std::int32_t hi) {
    const std::int32_t l = static_cast<std::int16_t>(lo);
    const std::int32_t h = static_cast<std::int16_t>(hi);
    const std::uint32_t r = step() & 0xFFFFu;
    if (h >= l) {
        // For 10 to 20, r 0x8000 gives 15 and r 0xFFFF gives 19. The largest product, 65535 x
        // 65535, still fits 32 bits.
        return l + static_cast<std::int32_t>((static_cast<std::uint32_t>(h - l) * r) >> 16);
    }
    // A reversed range mirrors the forward rule instead of wrapping the unsigned product.
    return l - static_cast<std::int32_t>((static_cast<std::uint32_t>(l - h) * r) >> 16);
}

}  // namespace Varn::Kiva::Engine::Common
