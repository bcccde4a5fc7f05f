// The effects engine's random generator: MT19937 (the published generator) whose words are
// handed out through one shared index counter, so effect threads drawing at the same time
// each get their own word. After Seed (s) the stream is that of the reference generator
// seeded with s, without its first output. Every word of a generation is handed out once;
// the thread that empties a generation regenerates the state while the others wait for it.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <atomic>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common {

class EffectRandom : public Object {
public:
    static constexpr std::int32_t kStateWords = 624;

    explicit EffectRandom(std::uint32_t seed = 5489);

    // Not for use while other threads draw.
    void Seed(std::uint32_t seed);
    std::uint32_t Next();
    // 1 to bound (+1 when that fits the bound's mask) for bound > 0; 0 for bound 0.
    std::uint32_t NextRange(const std::uint32_t& bound);
    // NextRange, negated when the following draw is odd.
    std::int32_t NextSignedRange(const std::uint32_t& bound);

private:
    void Regenerate_();

    std::uint32_t state_[kStateWords];
    // Low 32 bits: the shared index counter (signed). High 32 bits: threads between taking an
    // index and reading its word, which regeneration waits out. One atomic add takes an index
    // and counts the reader at once.
    std::atomic<std::uint64_t> word_{0};
};

}  // namespace Varn::Kiva::Engine::Vfx::Common
