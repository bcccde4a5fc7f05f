/*
 * Implements the vector arithmetic, colour packing and four-lane sine and cosine behind the Vector
 * type. Results are built from values already read and then stored whole, which lets an output be
 * one of the inputs. The normalising methods differ in how they treat zero and NaN, so they are
 * not interchangeable.
 */
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cmath>
#include <cstring>

#include "MathLocal.h"

namespace Varn::Kiva::Engine::Math {

void Vector::lerp(const Vector& from, const Vector& to, float t) {
    // Copies are needed because this may be from or to, and the lanes are written one at a time.
    const Vector a = from;
    const Vector b = to;
    x = a.x + (b.x - a.x) * t;
    y = a.y + (b.y - a.y) * t;
    z = a.z + (b.z - a.z) * t;
    w = a.w + (b.w - a.w) * t;
}

Vector& Vector::dot3Splat(Vector& out, const Vector& o) const {
    const float d = x * o.x + y * o.y + z * o.z;
    out = Vector(d, d, d, d);
    return out;
}

Vector& Vector::dot3SplatAligned(Vector& out, const Vector& other) const {
    detail::assertAligned(this);
    detail::assertAligned(&out);
    detail::assertAligned(&other);
    return dot3Splat(out, other);
}

Vector& Vector::normalize3Fast(Vector& out) const {
    const float s = x * x + y * y + z * z;
    // Written as a negation so that NaN, which fails every comparison, takes this exit along with
    // zero.
    if (!(s > 0.0f)) {
        out = *this;
        return out;
    }
    const float r = detail::refinedRsqrt(s);
    out = Vector(x * r, y * r, z * r, w);
    return out;
}

void Vector::normalize3(Vector& out) const {
    const float len = std::sqrt(x * x + y * y + z * z);
    // NaN fails this test and goes on to the division, so here x, y and z all become NaN, unlike
    // in normalize3Fast.
    if (len <= 0.0f) {
        out = *this;
        return;
    }
    const float r = 1.0f / len;
    out = Vector(x * r, y * r, z * r, w);
}

Vector& Vector::normalize4(Vector& out) const {
    const float r = detail::refinedRsqrt(x * x + y * y + z * z + w * w);
    out = Vector(x * r, y * r, z * r, w * r);
    return out;
}

Vector& Vector::normalize4Aligned(Vector& out) const {
    detail::assertAligned(this);
    detail::assertAligned(&out);
    return normalize4(out);
}

Vector& Vector::cross3(Vector& out, const Vector& o) const {
    out = Vector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x, w);
    return out;
}

void Vector::mulComponents(Vector& out, const Vector& other) const {
    out = Vector(x * other.x, y * other.y, z * other.z, w * other.w);
}

float Vector::distanceSquared3(const Vector& other) const {
    const float dx = x - other.x;
    const float dy = y - other.y;
    const float dz = z - other.z;
    return dx * dx + dy * dy + dz * dz;
}

bool Vector::isSane() const {
    const float lanes[4] = {x, y, z, w};
    for (float lane : lanes) {
        std::uint32_t bits;
        std::memcpy(&bits, &lane, 4);
        // The field is biased by 127, so 239 stands for 2^112 up to just below 2^113; infinity and
        // NaN have 255.
        if (((bits >> 23) & 0xffu) > 239u) return false;
    }
    return true;
}

float Vector::distance3(const Vector& other) const { return std::sqrt(distanceSquared3(other)); }

// The first lane goes to the top byte, while toColorBytes and fromColor32 keep it in the low one:
// (1, 2, 3, 4) gives 0x01020304.
std::uint32_t Vector::toColor32() const {
    // Unmasked on purpose: an out-of-range lane spills into its neighbour, as documented.
    return (std::uint32_t(std::int32_t(x)) << 24) | (std::uint32_t(std::int32_t(y)) << 16) |
           (std::uint32_t(std::int32_t(z)) << 8) | std::uint32_t(std::int32_t(w));
}

Vector& Vector::fromColorInts(Vector& out, std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    out = Vector(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f);
    return out;
}

Vector Vector::fromColor32(std::uint32_t c) {
    return Vector(float(c & 0xffu) / 255.0f, float((c >> 8) & 0xffu) / 255.0f, float((c >> 16) & 0xffu) / 255.0f,
                  float(c >> 24) / 255.0f);
}

std::uint32_t toColorBytes(const float rgba[4]) {
    std::uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const float v = rgba[i] > 0.0f ? (rgba[i] < 1.0f ? rgba[i] : 1.0f) : 0.0f;  // NaN gives 0
        // The clamp keeps each product within one byte. {1, 0.5, 0, 1} gives 255, 127, 0, 255,
        // packed as 0xFF007FFF.
        packed |= std::uint32_t(v * 255.0f) << (8 * i);
    }
    return packed;
}

void sinCos4(const Vector& angles, Vector& sines, Vector& cosines) {
    // Bit for bit the IK solver's former routine: its Jacobians were tuned against these values.
    const Vector in = angles;
    Vector s, c;
    for (int lane = 0; lane < 4; ++lane) {
        const float a = in[lane];
        const float quadrant = std::nearbyint(a * 0.63661977f);  // a / (pi / 2)
        // pi/2 is subtracted in two parts, the second being what the float constant lacks, so r
        // stays accurate when quadrant is large.
        const float r = (a - quadrant * 1.5707963f) - quadrant * 7.54979e-8f;
        const float r2 = r * r;
        const float sine = r + r * r2 * (-0.16666652f + r2 * (0.008332076f + r2 * -0.0001950727f));
        const float cosine = 1.0f + r2 * (-0.49999902f + r2 * (0.041656695f + r2 * -0.0013602249f));
        // The mask also works for negative quadrants: -1 & 3 is 3, the same quarter turn. For an
        // angle of pi, quadrant is 2 and r is near 0, giving sine near 0 and cosine near -1.
        switch (std::int32_t(quadrant) & 3) {
        case 0: s[lane] = sine, c[lane] = cosine; break;
        case 1: s[lane] = cosine, c[lane] = -sine; break;
        case 2: s[lane] = -sine, c[lane] = -cosine; break;
        default: s[lane] = -cosine, c[lane] = sine; break;
        }
    }
    sines = s;
    cosines = c;
}

bool isSteepDirection(const Vector& v) {
    Vector n;
    v.normalize3Fast(n);
    // After normalising, y is the share of the length that is vertical: (10, 1, 0) gives about
    // 0.0995 and so false.
    return std::fabs(n.y) >= 0.1f;
}

}  // namespace Varn::Kiva::Engine::Math
