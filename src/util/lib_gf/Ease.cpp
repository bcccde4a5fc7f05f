/*
 * Computes tween curves by composing two stages: an input reduction (clamp, sawtooth, triangle or
 * stair) and a sine or cosine shape on the reduced value. The functions keep no state, and ease
 * selects one by its number.
 */
#include <util/lib_gf/Ease.h>

#include <cmath>

namespace Gf {
namespace {

constexpr float kPi = 3.1415927f;

// NaN fails both comparisons and is passed on unchanged.
float clamp01(float t) {
    if (t < 0.0f) return 0.0f;
    if (t > 1.0f) return 1.0f;
    return t;
}

// The sign is kept: frac(-1.25) is -0.25.
float frac(float x) { return x - std::trunc(x); }
// At x = 0.5 the three shapes give about 0.707, 0.293 and 0.5.
float sineIn(float x) { return std::sin(x * 0.5f * kPi); }
float cosineOut(float x) { return 1.0f - std::cos(x * 0.5f * kPi); }
float cosineInOut(float x) { return (1.0f - std::cos(x * kPi)) * 0.5f; }

// The stair base of kinds 14 and 15; x + 1 is formed in double precision.
float stairBase(float x) {
    return static_cast<float>(std::trunc(std::trunc(static_cast<double>(x) + 1.0) / 2.0));
}

}  // namespace

float easeLinear(float t) { return clamp01(t); }
float easeSineIn(float t) { return sineIn(clamp01(t)); }
float easeCosineOut(float t) { return cosineOut(clamp01(t)); }
float easeCosineInOut(float t) { return cosineInOut(clamp01(t)); }

// Whole numbers fall back to 0, so an input of exactly 1 yields 0 and not the peak.
float waveSaw(float x) { return frac(x); }
float waveSawSineIn(float x) { return sineIn(frac(x)); }
float waveSawCosineOut(float x) { return cosineOut(frac(x)); }
float waveSawCosineInOut(float x) { return cosineInOut(frac(x)); }

float waveTriangle(float x) {
    // Reduce by whole periods of 2. Subtracting only trunc(trunc(x) / 2) would jump at every
    // even x and run below 0 from x = 3 on.
    const float y = x - 2.0f * std::trunc(x * 0.5f);
    // Folds the second half of the period back down: x = 3.5 leaves y = 1.5 and gives 0.5.
    return y >= 1.0f ? 2.0f - y : y;
}
float waveTriangleSineIn(float x) { return sineIn(waveTriangle(x)); }
float waveTriangleCosineOut(float x) { return cosineOut(waveTriangle(x)); }
float waveTriangleCosineInOut(float x) { return cosineInOut(waveTriangle(x)); }

float easeNone(float x) { return x; }

float stairSineIn(float x) {
    const float a = stairBase(x);
    return a + sineIn(x - a);
}
float stairCosineOut(float x) {
    const float a = stairBase(x);
    return a + cosineOut(x - a);
}
float stairCosineInOut(float x) {
    // The shape reaches 1 just as the base steps up, so the stair is continuous for positive x:
    // 2.5 gives 2 + 0.5.
    const float a = std::trunc(x);
    return a + cosineInOut(x - a);
}

// Tween data stores these numbers, so an existing number must keep its function.
float ease(EaseKind kind, float x) {
    switch (kind) {
        case 1: return easeLinear(x);
        case 2: return easeSineIn(x);
        case 3: return easeCosineOut(x);
        case 4: return easeCosineInOut(x);
        case 5: return waveSaw(x);
        case 6: return waveSawSineIn(x);
        case 7: return waveSawCosineOut(x);
        case 8: return waveSawCosineInOut(x);
        case 9: return waveTriangle(x);
        case 10: return waveTriangleSineIn(x);
        case 11: return waveTriangleCosineOut(x);
        case 12: return waveTriangleCosineInOut(x);
        case 13: return easeNone(x);
        case 14: return stairSineIn(x);
        case 15: return stairCosineOut(x);
        case 16: return stairCosineInOut(x);
        default: return 0.0f;
    }
}

}  // namespace Gf
