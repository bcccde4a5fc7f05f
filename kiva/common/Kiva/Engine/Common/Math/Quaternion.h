// Quaternion: x, y, z and the scalar part w, stored like Math::Vector. Products are
// Hamilton products: a x b turns by b first, then by a, matching Matrix44's row vectors
// (the matrix of a x b is the matrix of b times the matrix of a).
#pragma once

namespace Varn::Kiva::Engine::Math {

struct Matrix44;
struct Vector;

struct alignas(16) Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // Spherical interpolation from `from` (factor 0) to `to` (factor 1) along the shorter
    // arc: `to` is negated first when the two lie more than 90 degrees apart. When the
    // cosine between them is 0.999 or more the result is the plain linear blend (not
    // renormalised). Inputs are expected to be unit length; the result may alias either.
    static Quaternion slerp(const Quaternion& from, const Quaternion& to, float factor);

    // (-x, -y, -z, w): the inverse of a unit quaternion.
    Quaternion conjugate() const { return Quaternion(-x, -y, -z, w); }
    // this x other.
    Quaternion multiply(const Quaternion& other) const;
    // out = this x other; out may be this or other. Returns out.
    Quaternion& multiply(Quaternion& out, const Quaternion& other) const { return out = multiply(other); }
    // q v q* over (x, y, z) with the fourth component copied: v turned by this unit
    // quaternion, as its rotation matrix turns a row vector.
    Vector rotateVector(const Vector& v) const;
    // Turns about X by ax first, then about Y by ay, then about Z by az (radians); the same
    // rotation as Matrix44::makeRotationEuler.
    static Quaternion fromEuler(float ax, float ay, float az);
    // The same from the x, y, z of angles (w not read) into out; returns out.
    static Quaternion& fromEuler(Quaternion& out, const Vector& angles);
    // (axis x sin(angle / 2), cos(angle / 2)) for a unit axis; fromAngleY about (0, 1, 0).
    static Quaternion fromAxisAngle(float angle, const Vector& axis);
    static Quaternion fromAngleY(float angle);
    // The rotation part of a matrix whose rows 0-2 are orthonormal (row vectors).
    static Quaternion fromMatrix(const Matrix44& m);
};

}  // namespace Varn::Kiva::Engine::Math
