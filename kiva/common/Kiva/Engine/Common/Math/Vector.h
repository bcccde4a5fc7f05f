// Math::Vector: four floats, 16-byte aligned. Three-component operations use x, y and z
// and say what they do with w.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Math {

struct alignas(16) Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector() = default;
    constexpr Vector(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // Lane access 0-3 (x, y, z, w); callers keep the index in range.
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    // this += other on all four lanes; returns this.
    Vector& add(const Vector& other) {
        x += other.x, y += other.y, z += other.z, w += other.w;
        return *this;
    }

    // this = from + (to - from) t on all four lanes.
    void lerp(const Vector& from, const Vector& to, float t);

    // out = this with x, y, z times a refined reciprocal square root of their squared
    // length; w kept. A zero (or NaN) squared length passes x, y, z through unchanged.
    void normalize3Fast(Vector& out) const;

    // out = (xyz.x, xyz.y, xyz.z, w.w).
    static void withW(Vector& out, const Vector& xyz, const Vector& w) { out = Vector(xyz.x, xyz.y, xyz.z, w.w); }

    // out = this with x, y, z divided by their length; w kept. A zero vector stays zero.
    void normalize3(Vector& out) const;

    // out = this with all four lanes times a refined reciprocal square root of their squared
    // length (for quaternions). No zero-length check.
    void normalize4(Vector& out) const;

    // out = this x other over x, y, z; w is this w.
    void cross3(Vector& out, const Vector& other) const;

    // out = this times other lane by lane, all four lanes.
    void mulComponents(Vector& out, const Vector& other) const;

    // True when every lane's exponent field is at most 239: no infinity, no NaN and a
    // magnitude below 2^113.
    bool isSane() const;

    float distanceSquared3(const Vector& other) const;  // over x, y, z
    float distance3(const Vector& other) const;         // over x, y, z
};

// Four floats each clamped to 0..1 and times 255 (truncated), as the bytes red, green, blue,
// alpha in memory order (red in the low byte of the word).
std::uint32_t packColour4(const float rgba[4]);

// True when v, normalised by normalize3Fast, has |y| >= 0.1 (a slope too steep to walk
// along). A zero vector stays zero and so gives false.
bool isSteepDirection(const Vector& v);

}  // namespace Varn::Kiva::Engine::Math
