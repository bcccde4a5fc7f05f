// A rectangle tween for GUI components: moves a rectangle (x, y, width, height) from its
// start to its target with easeSineIn after an optional delay. Times are in the caller's
// unit. Not thread-safe; owned by the component's window.
#pragma once

#include <cstdint>

namespace Gf {

class RectTween {
public:
    // The component's redraw flag, set in its flag word by every visible step.
    static constexpr std::uint32_t kRedrawFlag = 1u << 2;

    // from = the component's current rectangle, to = (toXY, toZW); runs after `delay`.
    void start(const float currentRect[4], const float toXY[2], const float toZW[2], float duration,
               float delay);
    bool isFinished() const;
    void reset();  // elapsed = duration = 0: counts as finished
    // Advances by dt and writes the eased rectangle into rect, setting kRedrawFlag in flags;
    // does nothing when finished or while the delay runs.
    void update(float rect[4], std::uint32_t& flags, float dt);

    float from[4] = {};
    float to[4] = {};
    float elapsed = 0.0f;
    float duration = 0.0f;
};

}  // namespace Gf
