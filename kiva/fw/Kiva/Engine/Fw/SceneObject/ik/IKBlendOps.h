// The blend-channel steps shared by the constraint kinds (internal to the IK library).
#pragma once
#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK::BlendOps {

namespace M = ::Varn::Kiva::Engine::Math;

inline float Seconds(const std::int32_t* frameTicks) {
    // 300,000 ticks make a second, so 5,000 ticks give about 0.0167; a null pointer counts as no
    // time passed.
    return float(double(frameTicks ? *frameTicks : 0) / 300000.0);
}

inline bool Running(float duration, float elapsed) { return duration > elapsed; }

// Mixes from start each time rather than from current, so errors do not build up. With duration 2,
// elapsed 0.5 and dt 0.5, s is 0.5 and a channel going from 0 to 10 reads 5. Once elapsed reaches
// duration, current takes the goal exactly and both times return to 0, which Running reads as
// idle.
inline void Advance(IKBlend& b, float dt) {
    b.elapsed += dt;
    if (b.duration > b.elapsed) {
        const double s = double(b.elapsed) / double(b.duration);
        const auto mix = [s](float a, float c) { return float(double(a) * (1.0 - s) + double(c) * s); };
        b.current = M::Vector(mix(b.start.x, b.goal.x), mix(b.start.y, b.goal.y), mix(b.start.z, b.goal.z),
                              mix(b.start.w, b.goal.w));
    } else {
        b.duration = b.elapsed = 0.0f;
        b.current = b.goal;
    }
}

inline void Advance(IKRotationBlend& b, float dt) {
    b.elapsed += dt;
    if (b.duration > b.elapsed) {
        b.current = M::Quaternion::slerp(b.start, b.goal, float(double(b.elapsed) / double(b.duration)));
    } else {
        b.duration = b.elapsed = 0.0f;
        b.current = b.goal;
    }
}

template <class B>
inline void EndBlend(B& b) {
    b.current = b.goal;
    b.duration = b.elapsed = 0.0f;
}

template <class B, class V>
inline void StartAt(B& b, const V& value, float seconds) {
    // Start and goal are equal, so the value holds until SetGoal supplies another end.
    b.start = b.goal = b.current = value;
    b.duration = seconds;
    b.elapsed = 0.0f;
}

template <class B, class V>
inline void SetGoal(B& b, const V& value) {
    b.goal = value;
    // A running blend keeps its start and elapsed time and only heads for the new goal; an idle
    // one jumps at once, as no blend is left to carry it there.
    if (!Running(b.duration, b.elapsed)) b.current = value;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK::BlendOps
