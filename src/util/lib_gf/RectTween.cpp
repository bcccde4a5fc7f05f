/*
 * Steps a rectangle from start to target; one signed clock, elapsed, covers both the delay and the
 * movement.
 */
#include <util/lib_gf/RectTween.h>

#include <util/lib_gf/Ease.h>

namespace Gf {

void RectTween::start(const float currentRect[4], const float toXY[2], const float toZW[2], float duration_,
                      float delay) {
    for (int i = 0; i < 4; ++i) from[i] = currentRect[i];
    to[0] = toXY[0];
    to[1] = toXY[1];
    to[2] = toZW[0];
    to[3] = toZW[1];
    // Negative until the delay is over: delay 2 and dt 1 give -1, then 0, where the first
    // rectangle is written.
    elapsed = -delay;
    duration = duration_;
}

bool RectTween::isFinished() const { return static_cast<double>(elapsed) >= static_cast<double>(duration); }

void RectTween::reset() {
    elapsed = 0.0f;
    duration = 0.0f;
}

void RectTween::update(float rect[4], std::uint32_t& flags, float dt) {
    if (isFinished()) return;
    elapsed += dt;
    // Clamping makes the last ratio exactly 1 and lets isFinished stop later updates.
    if (elapsed > duration) elapsed = duration;
    const float r = elapsed / duration;
    if (r < 0.0f) return;
    const float k = easeSineIn(r);
    for (int i = 0; i < 4; ++i) rect[i] = from[i] + (to[i] - from[i]) * k;
    flags |= kRedrawFlag;
}

}  // namespace Gf
