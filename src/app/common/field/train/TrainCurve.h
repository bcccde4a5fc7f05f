// The cubic Hermite basis the trains place their cars with, and the smooth step that eases
// their distance at both ends of a path.
#pragma once

namespace vireo::field::train {

struct HermiteWeights {
    float h00, h10, h11, h01;
};

inline HermiteWeights hermiteWeights(float t) {
    const float t2 = t * t, t3 = t2 * t;
    return {2.0f * t3 - 3.0f * t2 + 1.0f, t3 - 2.0f * t2 + t, t3 - t2, -2.0f * t3 + 3.0f * t2};
}

// p0 and p1 the ends, t0 the outgoing tangent of p0, t1 the incoming tangent of p1.
inline void hermite3(const float p0[3], const float t0[3], const float t1[3], const float p1[3], float t,
                     float out[3]) {
    const HermiteWeights w = hermiteWeights(t);
    for (int c = 0; c < 3; ++c) out[c] = w.h00 * p0[c] + w.h10 * t0[c] + w.h11 * t1[c] + w.h01 * p1[c];
}

inline float smoothStep(float u) { return hermiteWeights(u).h01; }

}  // namespace vireo::field::train
