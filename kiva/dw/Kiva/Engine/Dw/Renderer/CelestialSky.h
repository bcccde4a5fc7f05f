// The celestial-sphere filter's free functions that other parts call directly: the sun's
// direction over the day, the day/night factor and the sky table's half-float texel packing.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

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

// Colour (r, g, b, 1) of the sun light: intensity dimmed by the extinction over the air mass of
// a spherical shell whose inner radius is radiusRatio times its thickness, and by the day/night
// factor; black while the sun is on or below the horizon.
::Varn::Kiva::Engine::Math::Vector ComputeSunLightColor(
    float t, float intensity, float blend, float nightLevel, float radiusRatio,
    const ::Varn::Kiva::Engine::Math::Vector& extinction);
// Zenith luminance of the Preetham sky for turbidity T and the sun of (t, blend).
float ComputeZenithLuminance(float t, float blend, float turbidity);

// The five Perez distribution coefficients for turbidity T.
struct PerezCoefficients {
    float a, b, c, d, e;
};
PerezCoefficients MakePerezCoefficients(float turbidity);

// One A8R8G8B8 texel of a sky colour volume as (r, g, b, a) in 0..1: u, v and w clamped to
// [0, 0.9999] and cut to texel indices. (0, 0, 0, 0) for a null or non-volume texture or a
// refused lock.
::Varn::Kiva::Engine::Math::Vector SampleSkyTable(
    const ::Varn::Kiva::Engine::Math::Vector& uvw, ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* volume);

constexpr int kSkyTableSize = 256;
// The sky distribution table for a sun at height sunHeight (its y): texel i holds R, the
// zenith-angle term over F(0, sun) at cos theta = i / 255, and G, the sun-angle term at
// cos gamma = i / 127.5 - 1.
void FillSkyDistributionTable(std::uint32_t (&table)[kSkyTableSize], float sunHeight,
                              float turbidity);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
