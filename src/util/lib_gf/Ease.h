// Ease functions for tweens: one float in, one float out. Kinds 1-4 clamp their input to
// [0, 1]; the wave and stair kinds take unclamped input so a looping tween may pass values
// above 1. frac and trunc round toward zero.
#pragma once

#include <cstdint>

namespace Gf {

// The number by which tween data selects an ease function: 0 none, 1-16 the functions
// below in declaration order.
using EaseKind = std::int32_t;

float easeLinear(float t);             // 1: t clamped
float easeSineIn(float t);             // 2: sin(t pi/2), t clamped
float easeCosineOut(float t);          // 3: 1 - cos(t pi/2), t clamped
float easeCosineInOut(float t);        // 4: (1 - cos(t pi)) / 2, t clamped
float waveSaw(float x);                // 5: frac(x)
float waveSawSineIn(float x);          // 6
float waveSawCosineOut(float x);       // 7
float waveSawCosineInOut(float x);     // 8
float waveTriangle(float x);           // 9: period 2, rising 0..1 on [0, 1], falling on [1, 2)
float waveTriangleSineIn(float x);     // 10: sin(y pi/2), y = waveTriangle(x)
float waveTriangleCosineOut(float x);  // 11
float waveTriangleCosineInOut(float x);  // 12
float easeNone(float x);               // 13: x unchanged
float stairSineIn(float x);            // 14
float stairCosineOut(float x);         // 15
float stairCosineInOut(float x);       // 16

// The function of `kind` applied to x; kind 0 and unknown kinds give 0.
float ease(EaseKind kind, float x);

}  // namespace Gf
