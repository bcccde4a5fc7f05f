// The context's optional frame hook: adds up the steps of its calc passes while not paused.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Unit {

class FrameTimeAccumulator {
public:
    // A step of 0 does nothing; otherwise added unless paused (the total wraps as 32-bit ticks).
    void AddFrameStep(std::int32_t step) {
        if (step == 0 || pause) return;
        total = static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + static_cast<std::uint32_t>(step));
    }

    std::int32_t total = 0;
    std::uint8_t pause = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Unit
