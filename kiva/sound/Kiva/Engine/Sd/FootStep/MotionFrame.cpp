/*
 * Reads single numbers out of a motion frame by address (source, body part, vector, component), so
 * that rules can name their input as data. Bad addresses and absent arrays give 0 instead of
 * failing, and the ground test is built on that same read.
 */
#include <Kiva/Engine/Sd/FootStep/MotionFrame.h>

#include <cmath>

namespace Varn::Kiva::Engine::Sd::FootStep {

// For x = 4, (4 + 3.14) / 6.28 truncates to 1, giving 4 - 6.28 = -2.28. The sign term makes
// negative angles round the same way.
float WrapAngle(float x) {
    float sign = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
    return x - kTwoPi * std::trunc((x + kPi * sign) / kTwoPi);
}

Math::Vector AnglesOf(const Math::Vector& v) {
    return Math::Vector(std::atan2(v.y, v.z), std::atan2(v.z, v.x), std::atan2(v.y, v.x),
                        std::atan2(v.x, v.x));
}

float ReadFeature(const MotionFrame& frame, const FrameCounts& counts, int source, int index,
                  int vector, int component, float constant) {
    if (source == 0) return constant;
    if (frame.header == nullptr) return 0.0f;
    // Sources 1-3 are single values and ignore vector and component, so a bad pair is refused from
    // source 4 up.
    if (component < 0 || component > 3 || vector < 0 || vector > 3) {
        if (source >= 4) return 0.0f;
    }
    const MotionFrameHeader& h = *frame.header;
    switch (source) {
    case 1: return h.horizontalSpeed;
    case 2: return h.heading;
    case 3: return h.turn;
    case 4: {
        // Rotation has three floats, so component 3 comes from the float behind it. Returning here
        // also keeps the null entry in v from being used.
        if (vector == 1) return component < 3 ? h.rotation[component] : h.unused28;
        const FrameVector* v[4] = {&h.rootPosition, nullptr, &h.rootSpeed, &h.rootSpeedChange};
        return (*v[vector])[component];
    }
    case 5: case 6: case 7: {
        if (index < 0 || index >= counts.feet || frame.feet == nullptr) return 0.0f;
        const JointBlock& j = frame.feet[index].joint[source - 5];
        // Indexes JointBlock's members in declaration order, so reordering them changes what
        // vector 0-3 mean.
        return (&j.position)[vector][component];
    }
    case 9: case 10: {
        if (index < 0 || index >= counts.arms || frame.arms == nullptr) return 0.0f;
        const JointBlock& j = frame.arms[index].joint[source - 9];
        return (&j.position)[vector][component];
    }
    case 11: case 12: {
        if (index < 0 || index >= counts.wings || frame.wings == nullptr) return 0.0f;
        const JointBlock& j = frame.wings[index].joint[source - 11];
        return (&j.position)[vector][component];
    }
    default: return 0.0f;
    }
}

// The contact joint's position.w serves as the ground mark; an invalid foot reads 0 and counts as
// off the ground.
bool IsOnGround(const MotionFrame& frame, const FrameCounts& counts, int foot) {
    return ReadFeature(frame, counts, 5, foot, 0, 3, 0.0f) != 0.0f;
}

}  // namespace Varn::Kiva::Engine::Sd::FootStep
