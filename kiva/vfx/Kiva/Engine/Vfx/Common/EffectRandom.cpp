#include <Kiva/Engine/Vfx/Common/EffectRandom.h>

#include <plat/os/Thread.h>

namespace Varn::Kiva::Engine::Vfx::Common {

namespace {

constexpr std::uint32_t kMatrix = 0x9908B0DFu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7FFFFFFFu;
constexpr std::int32_t kLastIndex = EffectRandom::kStateWords - 1;  // 623

std::uint32_t Temper(std::uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

}  // namespace

EffectRandom::EffectRandom(std::uint32_t seed) { Seed(seed); }

void EffectRandom::Seed(std::uint32_t seed) {
    state_[0] = seed;
    for (std::int32_t i = 1; i < kStateWords; ++i)
        state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    Regenerate_();
    index_.store(kLastIndex, std::memory_order_release);
}

void EffectRandom::Regenerate_() {
    for (std::int32_t i = 0; i < kStateWords; ++i) {
        const std::uint32_t y = (state_[i] & kUpper) | (state_[(i + 1) % kStateWords] & kLower);
        state_[i] = state_[(i + 397) % kStateWords] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
    }
}

std::uint32_t EffectRandom::Next() {
    for (;;) {
        readers_.fetch_add(1, std::memory_order_acquire);
        std::int32_t k = index_.fetch_sub(1, std::memory_order_acq_rel);
        if (k > kLastIndex) k %= kStateWords;
        if (k >= 1) {
            const std::uint32_t word = state_[kStateWords - k];
            readers_.fetch_sub(1, std::memory_order_release);
            return Temper(word);
        }
        readers_.fetch_sub(1, std::memory_order_release);
        if (k == 0) {
            // This thread took the last index of the generation: once every reader of the old
            // words is done, regenerate and hand out word 0 of the new generation.
            while (readers_.load(std::memory_order_acquire) != 0) plat::os::yieldThread();
            Regenerate_();
            const std::uint32_t word = state_[0];
            index_.store(kLastIndex, std::memory_order_release);
            return Temper(word);
        }
        // Another thread is regenerating; draw again once it has published the new state.
        while (index_.load(std::memory_order_acquire) <= 0) plat::os::yieldThread();
    }
}

std::uint32_t EffectRandom::NextRange(const std::uint32_t& bound) {
    std::uint32_t mask = bound;
    mask |= mask >> 1;
    mask |= mask >> 2;
    mask |= mask >> 4;
    mask |= mask >> 8;
    mask |= mask >> 16;
    const std::uint32_t bias = bound != 0 ? 1 : 0;
    for (;;) {
        const std::uint32_t r = Next() & mask;
        if (r - bias <= bound) return r;
    }
}

std::int32_t EffectRandom::NextSignedRange(const std::uint32_t& bound) {
    const std::int32_t r = static_cast<std::int32_t>(NextRange(bound));
    return (Next() & 1) ? -r : r;
}

}  // namespace Varn::Kiva::Engine::Vfx::Common
