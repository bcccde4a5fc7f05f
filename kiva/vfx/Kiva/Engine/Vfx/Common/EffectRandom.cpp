#include <Kiva/Engine/Vfx/Common/EffectRandom.h>

#include <plat/os/Thread.h>

namespace Varn::Kiva::Engine::Vfx::Common {

namespace {

constexpr std::uint32_t kMatrix = 0x9908B0DFu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7FFFFFFFu;
constexpr std::int32_t kLastIndex = EffectRandom::kStateWords - 1;  // 623

constexpr std::uint64_t kReader = 1ull << 32;
constexpr std::uint64_t kTake = kReader - 1;  // reader + 1, index - 1
constexpr std::uint64_t kIndexMask = 0xFFFFFFFFull;

std::int32_t IndexOf(std::uint64_t word) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word)); }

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
    word_.store(std::uint32_t(kLastIndex), std::memory_order_release);
}

void EffectRandom::Regenerate_() {
    for (std::int32_t i = 0; i < kStateWords; ++i) {
        const std::uint32_t y = (state_[i] & kUpper) | (state_[(i + 1) % kStateWords] & kLower);
        state_[i] = state_[(i + 397) % kStateWords] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
    }
}

std::uint32_t EffectRandom::Next() {
    for (;;) {
        // Adds 0xFFFFFFFF: the index goes down by one and, unless it was 0, the borrow-free
        // carry counts this thread as a reader. A thread that takes index 0 is not counted.
        const std::uint64_t before = word_.fetch_add(kTake, std::memory_order_acq_rel);
        std::int32_t k = IndexOf(before);
        if (k > kLastIndex) k %= kStateWords;
        if (k >= 1) {
            const std::uint32_t word = state_[kStateWords - k];
            word_.fetch_sub(kReader, std::memory_order_release);
            return Temper(word);
        }
        if (k == 0) {
            // The last index of the generation: once every reader of the old words is done,
            // regenerate and hand out word 0 of the new generation.
            while ((word_.load(std::memory_order_acquire) >> 32) != 0) plat::os::yieldThread();
            Regenerate_();
            const std::uint32_t word = state_[0];
            std::uint64_t current = word_.load(std::memory_order_relaxed);
            while (!word_.compare_exchange_weak(current, (current & ~kIndexMask) | std::uint32_t(kLastIndex),
                                                std::memory_order_release, std::memory_order_relaxed)) {
            }
            return Temper(word);
        }
        // Another thread is regenerating; draw again once it has published the new state.
        word_.fetch_sub(kReader, std::memory_order_release);
        while (IndexOf(word_.load(std::memory_order_acquire)) <= 0) plat::os::yieldThread();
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
