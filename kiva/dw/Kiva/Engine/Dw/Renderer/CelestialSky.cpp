#include <Kiva/Engine/Dw/Renderer/CelestialSky.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace {

namespace Math = ::Varn::Kiva::Engine::Math;

constexpr double kTwoPi = 6.283185307179586;

// Turns to radians, the turn count first brought into [0, 1).
float Turns(float turns) {
    float f = turns - std::trunc(turns);
    if (f < 0.0f) f += 1.0f;
    return float(kTwoPi * f);
}

Math::Matrix44 RotationX(float turns) {
    const float a = Turns(turns), c = std::cos(a), s = std::sin(a);
    Math::Matrix44 m;
    m.row[0] = Math::Vector(1, 0, 0, 0);
    m.row[1] = Math::Vector(0, c, s, 0);
    m.row[2] = Math::Vector(0, -s, c, 0);
    m.row[3] = Math::Vector(0, 0, 0, 1);
    return m;
}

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

Math::Matrix44 BuildSunRotation(float a) {
    Math::Matrix44 translation;
    Math::Matrix44::makeTranslation(translation, Math::Vector(0, 6366198.0f, 0, 1));
    Math::Matrix44 x = Then(translation, RotationX(0.25f));
    x = Then(x, RotationX(-0.097f));
    x = Then(x, RotationY(a + 0.75f));
    x = Then(x, RotationX(0.065f));
    Math::Matrix44 inverse;
    x.inverseGeneral(inverse);
    return Then(RotationY(0.25f), inverse);
}

Math::Vector ComputeSunDirection(float t, float blend) {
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

std::uint32_t PackSkyTexel(float r, float g) { return std::uint32_t(ToHalf(g)) << 16 | ToHalf(r); }

}  // namespace Varn::Kiva::Engine::Dw::Renderer
