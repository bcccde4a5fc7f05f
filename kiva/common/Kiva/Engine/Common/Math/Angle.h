// Angle wrapping shared by the animation controllers and the scene actors (radians, with
// the single-precision pi 3.1415927410125732).
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Math {

constexpr float kPi = 3.1415927410125732f;
constexpr float kTwoPi = 2.0f * kPi;

// The names every unit reads: each is the one constant above or a value fixed here, so no
// unit's copy can differ from another's and none waits for start-up code.
constexpr float Pi = kPi;                 // 0x40490FDB
constexpr float TwoPi = kTwoPi;           // 0x40C90FDB
constexpr float DegToRad = 0.017453292f;  // 0x3C8EFA35
constexpr float RadToDeg = 57.295776f;    // 0x42652EE0
constexpr float FullTurn = TwoPi;
constexpr float HalfTurn = Pi;
// The origin as a point, w = 1 (not the zero vector).
constexpr Vector Origin{0.0f, 0.0f, 0.0f, 1.0f};

// x - n 2pi, n the whole turns of (x +- pi) / 2pi rounded toward zero, so the result lies in
// one turn around 0. A non-finite x is returned unchanged.
float wrapToTurn(float x);

// x brought into [-pi, pi]: one step of 2pi, then, for what still lies outside, a reduction
// in 25-bit fixed point. pi and -pi stay as they are; a non-finite x gives a value in
// [-pi, pi] of no meaning, never a trap.
float wrapAngle(float x);

}  // namespace Varn::Kiva::Engine::Math
