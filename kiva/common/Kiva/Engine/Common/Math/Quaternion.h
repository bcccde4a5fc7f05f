// Quaternion: x, y, z and the scalar part w, stored like Math::Vector.
#pragma once

namespace Varn::Kiva::Engine::Math {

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
};

}  // namespace Varn::Kiva::Engine::Math
