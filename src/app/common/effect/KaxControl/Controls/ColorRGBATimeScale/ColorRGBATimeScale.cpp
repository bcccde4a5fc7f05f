#include "ColorRGBATimeScale.h"

#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>

namespace vireo::effect::KaxControl::Controls::ColorRGBATimeScale {

namespace {
std::atomic<std::int64_t (*)()> gWorldTime{nullptr};
Vector mul(const Vector& a, const Vector& b) { return Vector(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
}  // namespace

float dayFraction(std::int64_t worldTicks) {
    std::int64_t t = worldTicks % kDayTicks;
    if (t < 0) t += kDayTicks;
    return static_cast<float>(static_cast<double>(t) / static_cast<double>(kDayTicks));
}

void setWorldTimeSource(std::int64_t (*source)()) { gWorldTime.store(source); }

float currentDayFraction() {
    if (auto* source = gWorldTime.load()) return dayFraction(source());
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("effect time-of-day colour: no world clock installed, noon assumed\n");
    return 0.5f;
}

std::int32_t selectSegment(float fraction, std::int32_t count) {
    if (count <= 0) return 0;
    const float width = 1.0f / static_cast<float>(count);
    std::int32_t chosen = 0;
    float lower = 0.0f;
    for (std::int32_t k = 0; k < count; ++k) {
        const float upper = lower + width;
        if (lower <= fraction && fraction < upper) chosen = k;
        lower = upper;
    }
    return chosen;
}

void step(TimeScaleState& state, const Vector* colours, std::int32_t count, std::int32_t blendDuration,
          float fraction, std::int32_t ticks) {
    if (count <= 0 || !colours) return;
    const auto s = static_cast<std::uint8_t>(std::min(selectSegment(fraction, count), 255));
    if (s != state.segment) {
        state.segment = s;
        state.blendTime = 0;
    }
    if (state.previous >= count) state.previous = state.segment;
    if (state.previous != state.segment) {
        state.blendTime += ticks;
        if (state.blendTime > blendDuration) {
            state.blendTime = blendDuration;
            state.previous = state.segment;
        }
        float w = blendDuration == 0 ? 1.0f : static_cast<float>(state.blendTime) / static_cast<float>(blendDuration);
        w = std::clamp(w, 0.0f, 1.0f);
        const Vector& from = colours[state.previous];
        const Vector& to = colours[state.segment];
        state.current = Vector(from.x + (to.x - from.x) * w, from.y + (to.y - from.y) * w,
                               from.z + (to.z - from.z) * w, from.w + (to.w - from.w) * w);
    } else {
        state.current = colours[state.segment];
    }
}

Vector output(const TimeScaleState& state, const Vector* value, const Vector* inherited) {
    Vector out = value ? mul(state.current, *value) : state.current;
    return inherited ? mul(out, *inherited) : out;
}

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBATimeScale
