/*
 * Rebuilds a transform's cached world matrix on demand. Code that writes the fields directly, such
 * as secondScale or factor, must call invalidate() or the old matrix is returned.
 */
#include <Kiva/Engine/Common/Math/Transform.h>

namespace Varn::Kiva::Engine::Math {

const Matrix44& Transform::getMatrix() {
    if (flags & kMatrixValid) return matrix;
    Matrix44 rotation;
    rotation.makeRotationEuler(angles.x, angles.y, angles.z);
    const Vector s(scale.x * secondScale.x * factor, scale.y * secondScale.y * factor,
                   scale.z * secondScale.z * factor, 1.0f);
    Matrix44::scaleAxes(matrix, rotation, s);
    matrix.setTranslation(position);
    flags |= kMatrixValid;
    return matrix;
}

}  // namespace Varn::Kiva::Engine::Math
