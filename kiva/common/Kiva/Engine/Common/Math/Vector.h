// Math::Vector: four floats, 16-byte aligned. Three-component operations use x, y and z
// and say what they do with w. Every operation reads its inputs before it writes its
// result, so an out may be the same object as an input; none allocates, locks or reports.
// The forms named ...Aligned assert 16-byte aligned operands and compute what their twins do.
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

    // out = this + other on all four lanes; returns out.
    Vector& sum(Vector& out, const Vector& other) const {
        out = Vector(x + other.x, y + other.y, z + other.z, w + other.w);
        return out;
    }
    // this -= other on all four lanes; returns this.
    Vector& subInPlace(const Vector& other) {
        x -= other.x, y -= other.y, z -= other.z, w -= other.w;
        return *this;
    }
    // this *= s on all four lanes; returns this.
    Vector& scale(float s) {
        x *= s, y *= s, z *= s, w *= s;
        return *this;
    }
    // this /= s on all four lanes (a true division); returns this. s = 0 gives infinities.
    Vector& divideByScalar(float s) {
        x /= s, y /= s, z /= s, w /= s;
        return *this;
    }
    // out = v * s on all four lanes; returns out.
    static Vector& scaledCopy(Vector& out, float s, const Vector& v) {
        out = Vector(v.x * s, v.y * s, v.z * s, v.w * s);
        return out;
    }
    // w = 1 (a point); returns this.
    Vector& setWOne() {
        w = 1.0f;
        return *this;
    }
    // A copy of a with b's y.
    static Vector withY(const Vector& a, const Vector& b) { return Vector(a.x, b.y, a.z, a.w); }

    // The three-component dot product of this and other in all four lanes of out; returns out.
    Vector& dot3Splat(Vector& out, const Vector& other) const;
    Vector& dot3SplatAligned(Vector& out, const Vector& other) const;

    // this = from + (to - from) t on all four lanes.
    void lerp(const Vector& from, const Vector& to, float t);
    // out = this + (to - this) t on all four lanes; returns out.
    Vector& lerpTo(Vector& out, const Vector& to, float t) const {
        out.lerp(*this, to, t);
        return out;
    }
    // out = this times s.x on all four lanes; returns out.
    Vector& scaleByX(Vector& out, const Vector& s) const {
        out = Vector(x * s.x, y * s.x, z * s.x, w * s.x);
        return out;
    }
    bool xGreaterThan(float value) const { return x > value; }
    bool xAtLeast(float value) const { return x >= value; }

    // out = this with x, y, z times a refined reciprocal square root of their squared
    // length; w kept. A zero (or NaN) squared length passes x, y, z through unchanged:
    // callers in the scene, the sound layout and the motion tools rely on that.
    Vector& normalize3Fast(Vector& out) const;

    // out = (xyz.x, xyz.y, xyz.z, w.w).
    static void withW(Vector& out, const Vector& xyz, const Vector& w) { out = Vector(xyz.x, xyz.y, xyz.z, w.w); }

    // out = this with x, y, z divided by their length; w kept. A zero vector stays zero.
    void normalize3(Vector& out) const;

    // out = this with all four lanes times a refined reciprocal square root of their squared
    // length (for quaternions). No zero-length check: a zero vector gives NaN in all lanes.
    Vector& normalize4(Vector& out) const;
    Vector& normalize4Aligned(Vector& out) const;

    // out = this x other over x, y, z (x axis x y axis = z axis); w is this w. Returns out.
    Vector& cross3(Vector& out, const Vector& other) const;

    // out = this times other lane by lane, all four lanes.
    void mulComponents(Vector& out, const Vector& other) const;

    // True when every lane's exponent field is at most 239: no infinity, no NaN and a
    // magnitude below 2^113.
    bool isSane() const;

    float distanceSquared3(const Vector& other) const;  // over x, y, z
    float distance3(const Vector& other) const;         // over x, y, z

    // (x << 24) | (y << 16) | (z << 8) | w of the lanes truncated toward zero, unmasked:
    // each lane must already lie in 0..255 or it spills into its neighbour.
    std::uint32_t toColor32() const;
    // out = (r, g, b, a) / 255; returns out.
    static Vector& fromColorInts(Vector& out, std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a);
    // The four bytes of a colour word, low byte first, each / 255 (the inverse of toColorBytes).
    static Vector fromColor32(std::uint32_t colour);
};

// out = a + (b - a) t on all four lanes; returns out (which may alias a or b).
inline Vector& lerp(Vector& out, const Vector& a, const Vector& b, float t) {
    out.lerp(a, b, t);
    return out;
}

// Four floats each clamped to 0..1 (NaN gives 0) and times 255 (truncated), as the bytes red,
// green, blue, alpha in memory order (red in the low byte of the little-endian word).
std::uint32_t toColorBytes(const float rgba[4]);

// Sine and cosine of each of four angles (radians): each lane reduced by the nearest multiple
// of pi/2, then a seventh-power sine or sixth-power cosine polynomial by quadrant. Outs may
// alias the angles.
void sinCos4(const Vector& angles, Vector& sines, Vector& cosines);

// True when v, normalised by normalize3Fast, has |y| >= 0.1 (a slope too steep to walk
// along). A zero vector stays zero and so gives false.
bool isSteepDirection(const Vector& v);

}  // namespace Varn::Kiva::Engine::Math
