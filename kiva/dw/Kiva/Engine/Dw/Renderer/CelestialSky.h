// The celestial-sphere filter's free functions that other parts call directly: the sun's
// direction over the day, the day/night factor and the sky table's half-float texel packing.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

// Unit vector (x, y, z, 1) towards the sun at time of day t (0..1, 0 and 0.5 noon), world
// space, y up; blend 1 takes the sun to the horizon at t 0.25 and 0.75, blend 0 keeps it high.
::Varn::Kiva::Engine::Math::Vector ComputeSunDirection(float t, float blend);
// The rotation ComputeSunDirection applies to the sun's far point, for the path parameter a.
::Varn::Kiva::Engine::Math::Matrix44 BuildSunRotation(float a);
// Between the night level and 1: night before 5:30 and after 18:30, day from 6:30 to 17:30,
// smooth in between; 1 outside [0, 1).
float DayNightFactor(float t, float nightLevel);
// Two floats as IEEE halves, R in the low 16 bits and G in the high ones: sign kept, lower mantissa bits dropped,
// too large gives infinity and too small zero (no subnormals).
std::uint32_t PackSkyTexel(float r, float g);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
