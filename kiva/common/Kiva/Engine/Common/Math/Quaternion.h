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
};

}  // namespace Varn::Kiva::Engine::Math
