// Angle wrapping shared by the animation controllers and the scene actors (radians, with
// the single-precision pi 3.1415927410125732).
#pragma once

namespace Varn::Kiva::Engine::Math {

constexpr float kPi = 3.1415927410125732f;
constexpr float kTwoPi = 2.0f * kPi;

// x - n 2pi, n the whole turns of (x +- pi) / 2pi rounded toward zero, so the result lies in
// one turn around 0. A non-finite x is returned unchanged.
float wrapToTurn(float x);

// x brought into [-pi, pi]: one step of 2pi, then, for what still lies outside, a reduction
// in 25-bit fixed point. pi and -pi stay as they are; a non-finite x gives a value in
// [-pi, pi] of no meaning, never a trap.
float wrapAngle(float x);

}  // namespace Varn::Kiva::Engine::Math
