#include <Kiva/Engine/Common/Math/Vector.h>

#include <cmath>
#include <cstring>

#include "MathLocal.h"

namespace Varn::Kiva::Engine::Math {

void Vector::lerp(const Vector& from, const Vector& to, float t) {
    const Vector a = from;
    const Vector b = to;
    x = a.x + (b.x - a.x) * t;
    y = a.y + (b.y - a.y) * t;
    z = a.z + (b.z - a.z) * t;
    w = a.w + (b.w - a.w) * t;
}

void Vector::normalize3Fast(Vector& out) const {
    const float s = x * x + y * y + z * z;
    if (!(s > 0.0f)) {
        out = *this;
        return;
    }
    const float r = detail::refinedRsqrt(s);
    out = Vector(x * r, y * r, z * r, w);
}

void Vector::normalize3(Vector& out) const {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len <= 0.0f) {
        out = *this;
        return;
    }
    const float r = 1.0f / len;
    out = Vector(x * r, y * r, z * r, w);
}

void Vector::normalize4(Vector& out) const {
    const float r = detail::refinedRsqrt(x * x + y * y + z * z + w * w);
    out = Vector(x * r, y * r, z * r, w * r);
}

void Vector::cross3(Vector& out, const Vector& o) const {
    out = Vector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x, w);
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
        if (((bits >> 23) & 0xffu) > 239u) return false;
    }
    return true;
}

float Vector::distance3(const Vector& other) const { return std::sqrt(distanceSquared3(other)); }

std::uint32_t packColour4(const float rgba[4]) {
    std::uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const float v = rgba[i] > 0.0f ? (rgba[i] < 1.0f ? rgba[i] : 1.0f) : 0.0f;  // NaN gives 0
        packed |= std::uint32_t(v * 255.0f) << (8 * i);
    }
    return packed;
}

bool isSteepDirection(const Vector& v) {
    Vector n;
    v.normalize3Fast(n);
    return std::fabs(n.y) >= 0.1f;
}

}  // namespace Varn::Kiva::Engine::Math
