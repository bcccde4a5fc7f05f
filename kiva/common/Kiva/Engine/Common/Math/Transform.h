// Transform: a position, three Euler angles and scales with a cached world matrix. The
// least the scene's objects need; setters clear the valid bit so the next getMatrix rebuilds.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Math {

struct alignas(16) Transform {
    static constexpr std::uint8_t kMatrixValid = 0x1;

    Matrix44 matrix;
    Vector position;
    Vector angles;  // radians about X, Y and Z, applied in that order
    Vector scale{1.0f, 1.0f, 1.0f, 1.0f};
    Vector secondScale{1.0f, 1.0f, 1.0f, 1.0f};
    float factor = 1.0f;
    std::uint8_t flags = 0;

    void setPosition(const Vector& p) { position = p, flags &= std::uint8_t(~kMatrixValid); }
    void setAngles(const Vector& a) { angles = a, flags &= std::uint8_t(~kMatrixValid); }
    void setScale(const Vector& s) { scale = s, flags &= std::uint8_t(~kMatrixValid); }
    void invalidate() { flags &= std::uint8_t(~kMatrixValid); }

    // The cached matrix; when not valid it becomes the Euler rotation with rows 0-2 times
    // scale x secondScale x factor (x, y, z) and row 3 = (position, 1).
    const Matrix44& getMatrix();
};

}  // namespace Varn::Kiva::Engine::Math
