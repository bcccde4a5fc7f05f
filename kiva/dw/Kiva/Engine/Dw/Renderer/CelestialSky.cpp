/*
 * Computes the sun's path, its light colour and the sky's brightness on the CPU.
 * ComputeSunDirection turns a time of day into a path parameter and sends a far point through
 * BuildSunRotation; the light colour and zenith luminance both start from the height it returns.
 * FillSkyDistributionTable takes such a height directly and packs its terms as half floats.
 * Nothing here keeps state between calls.
 */
#include <Kiva/Engine/Dw/Renderer/CelestialSky.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Gpu.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace {

namespace Math = ::Varn::Kiva::Engine::Math;

constexpr double kTwoPi = 6.283185307179586;

// Turns to radians, the turn count first brought into [0, 1).
float Turns(float turns) {
    float f = turns - std::trunc(turns);
    // trunc rounds towards zero, so a negative turn keeps a negative fraction: -0.097 becomes
    // 0.903.
    if (f < 0.0f) f += 1.0f;
    return float(kTwoPi * f);
}

// Laid out for row vectors: a quarter turn takes +y to +z.
Math::Matrix44 RotationX(float turns) {
    const float a = Turns(turns), c = std::cos(a), s = std::sin(a);
    Math::Matrix44 m;
    m.row[0] = Math::Vector(1, 0, 0, 0);
    m.row[1] = Math::Vector(0, c, s, 0);
    m.row[2] = Math::Vector(0, -s, c, 0);
    m.row[3] = Math::Vector(0, 0, 0, 1);
    return m;
}

// For row vectors as well: a quarter turn takes +z to +x.
Math::Matrix44 RotationY(float turns) {
    const float a = Turns(turns), c = std::cos(a), s = std::sin(a);
    Math::Matrix44 m;
    m.row[0] = Math::Vector(c, 0, -s, 0);
    m.row[1] = Math::Vector(0, 1, 0, 0);
    m.row[2] = Math::Vector(s, 0, c, 0);
    m.row[3] = Math::Vector(0, 0, 0, 1);
    return m;
}

// first x second: first applies first.
Math::Matrix44 Then(const Math::Matrix44& first, const Math::Matrix44& second) {
    Math::Matrix44 out;
    second.multiply(out, first);
    return out;
}

float Smoothstep(float x) {
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    return x * x * (3.0f - 2.0f * x);
}

// Rebiases the exponent from 127 to 15, hence the 112: 1.0f has exponent 127 and gives 15 << 10 =
// 0x3C00. A NaN comes out as infinity.
std::uint16_t ToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint16_t sign = std::uint16_t((bits >> 16) & 0x8000u);
    const std::uint32_t e = (bits >> 23) & 0xFFu;
    if (e >= 143) return sign | 0x7C00u;
    if (e <= 112) return sign;
    return std::uint16_t(sign | (e - 112) << 10 | ((bits >> 13) & 0x3FFu));
}

}  // namespace

// The result also carries the inverse of the translation, so it is not a pure rotation and must be
// given a point with w 1. The steps do not commute; their order sets the path.
Math::Matrix44 BuildSunRotation(float a) {
    Math::Matrix44 translation;
    Math::Matrix44::makeTranslation(translation, Math::Vector(0, 6366198.0f, 0, 1));
    Math::Matrix44 x = Then(translation, RotationX(0.25f));
    x = Then(x, RotationX(-0.097f));
    x = Then(x, RotationY(a + 0.75f));
    x = Then(x, RotationX(0.065f));
    Math::Matrix44 inverse;
    // Rotations and a translation can always be undone for a finite a, so the result is not
    // checked.
    x.inverseGeneral(inverse);
    return Then(RotationY(0.25f), inverse);
}

Math::Vector ComputeSunDirection(float t, float blend) {
    // The shift by 0.75 and the triangle wave make a swing between 0.25 and 0.75. With blend 1, t
    // = 0.25 gives f = 0 and a = 0.25, t = 0.5 gives f = 0.5 and a = 0.5, and t = 0.75 gives a =
    // 0.75. With blend 0, a stays 0.5.
    const float u = std::fmod(t + 0.75f, 1.0f);
    float f = 1.0f - std::fabs(2.0f * u - 1.0f);
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    const float s = f * f * (3.0f - 2.0f * f);
    const float a = (s * blend + (1.0f - blend) * 0.5f) * 0.5f + 0.25f;
    const Math::Matrix44 m = BuildSunRotation(a);
    Math::Vector q;
    m.transformVector(q, Math::Vector(0, 0, 1.4959786e11f, 1));
    // Reciprocal square root refined by one Newton step.
    const float l = q.x * q.x + q.y * q.y + q.z * q.z;
    float r = 1.0f / std::sqrt(l);
    r = r + 0.5f * r * (1.0f - l * r * r);
    return Math::Vector(q.x * r, q.y * r, q.z * r, 1.0f);
}

float DayNightFactor(float t, float n) {
    if (t < 0.0f || t >= 1.0f) return 1.0f;
    if (t < 5.5f / 24.0f) return n;
    if (t < 6.5f / 24.0f) {
        // The factor 24 stretches the one-hour ramp to 0..1: at 6:00 e is 0.5, so a night level of
        // 0.2 gives 0.6.
        const float e = Smoothstep((t - 5.5f / 24.0f) * 24.0f);
        return (1.0f - e) * n + e;
    }
    if (t < 17.5f / 24.0f) return 1.0f;
    if (t < 18.5f / 24.0f) {
        const float e = Smoothstep((t - 17.5f / 24.0f) * 24.0f);
        return e * n + (1.0f - e);
    }
    return n;
}

// The high half is widened to unsigned before the shift; a negative half has bit 15 set and would
// overflow an int.
std::uint32_t PackSkyTexel(float r, float g) { return std::uint32_t(ToHalf(g)) << 16 | ToHalf(r); }

Math::Vector ComputeSunLightColor(float t, float intensity, float blend, float nightLevel,
                                  float radiusRatio, const Math::Vector& extinction) {
    const float g = ComputeSunDirection(t, blend).y;
    if (g <= 0.0f) return Math::Vector(0, 0, 0, 1);
    const float r = radiusRatio;
    // Path length through the shell in units of its thickness: 1 with the sun overhead, growing to
    // sqrt(2r + 1) at the horizon, which is 5 for r = 12. The ratio must not be zero.
    const float m = (std::sqrt(g * g + 2.0f / r + 1.0f / (r * r)) - g) * r;
    const float scale = intensity * DayNightFactor(t, nightLevel);
    return Math::Vector(std::exp(-m * extinction.x) * scale, std::exp(-m * extinction.y) * scale,
                        std::exp(-m * extinction.z) * scale, 1.0f);
}

float ComputeZenithLuminance(float t, float blend, float turbidity) {
    float y = ComputeSunDirection(t, blend).y;
    // Keeps acos in its domain against rounding and treats a sun below the horizon as on it. There
    // chi is 0 and turbidity 2 gives 1.9882.
    y = y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y);
    const float thetaS = std::acos(y);
    const float chi = (4.0f / 9.0f - turbidity / 120.0f) * (float(kTwoPi / 2) - 2.0f * thetaS);
    return (4.0453f * turbidity - 4.9710f) * std::tan(chi) - 0.2155f * turbidity + 2.4192f;
}

// Here t is the turbidity, not the time of day.
PerezCoefficients MakePerezCoefficients(float t) {
    return {0.1787f * t - 1.4630f, -0.3554f * t + 0.4275f, -0.0227f * t + 5.3251f,
            0.1206f * t - 2.5771f, -0.0670f * t + 0.3703f};
}

void FillSkyDistributionTable(std::uint32_t (&table)[kSkyTableSize], float sunHeight,
                              float turbidity) {
    const float x = sunHeight < 0.0001f ? 0.0001f : (sunHeight > 0.9999f ? 0.9999f : sunHeight);
    const float thetaS = std::acos(x);
    const PerezCoefficients p = MakePerezCoefficients(turbidity);
    // Reciprocal of the distribution at the zenith, where the sun angle equals thetaS. It is
    // folded into R alone, so R times G is the luminance relative to the zenith.
    const float k = 1.0f / ((1.0f + p.a * std::exp(p.b)) *
                            (1.0f + p.c * std::exp(p.d * thetaS) + p.e * x * x));
    for (int i = 0; i < kSkyTableSize; ++i) {
        float c = float(i) / 255.0f;
        // Keeps the division by c below finite at texel 0, the horizon.
        c = c < 0.0001f ? 0.0001f : (c > 0.9999f ? 0.9999f : c);
        float g = float(i) / 127.5f - 1.0f;
        g = g < -0.9999f ? -0.9999f : (g > 0.9999f ? 0.9999f : g);
        const float r = (1.0f + p.a * std::exp(p.b / c)) * k;
        const float gg = 1.0f + p.c * std::exp(p.d * std::acos(g)) + p.e * g * g;
        table[i] = PackSkyTexel(r, gg);
    }
}

Math::Vector SampleSkyTable(const Math::Vector& uvw, RenderInterface::Texture* table) {
    if (!table || !table->volume) return Math::Vector(0, 0, 0, 0);
    const auto index = [](float f, std::uint32_t size) {
        // The upper limit keeps the index inside the texture: 0.9999 * 32 cuts to 31.
        f = f < 0.0f ? 0.0f : (f > 0.9999f ? 0.9999f : f);
        return std::size_t(f * float(size));
    };
    const std::uint32_t depth = table->depth;
    const std::size_t x = index(uvw.x, table->width), y = index(uvw.y, table->height),
                      z = index(uvw.z, depth);
    ::plat::gpu::LockedBox box{};
    if (table->volume->LockBox(0, &box, ::plat::gpu::kLockReadOnly) != ::plat::gpu::Result::Ok)
        return Math::Vector(0, 0, 0, 0);
    std::uint32_t texel = 0;
    if (box.bits)
        std::memcpy(&texel,
                    static_cast<const unsigned char*>(box.bits) + z * std::size_t(box.slicePitch) +
                        y * std::size_t(box.rowPitch) + x * 4,
                    4);
    // The lock succeeded, so it is released even when it gave no bits; that case returns only
    // afterwards.
    table->volume->UnlockBox(0);
    if (!box.bits) return Math::Vector(0, 0, 0, 0);
    // 0xFF804020 reads as about (0.502, 0.251, 0.125, 1).
    return Math::Vector(float((texel >> 16) & 0xFF) / 255.0f, float((texel >> 8) & 0xFF) / 255.0f,
                        float(texel & 0xFF) / 255.0f, float(texel >> 24) / 255.0f);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
