// Rotation conversions of the bodies: the library's polynomial sine and cosine, Euler rows,
// quaternions (w last) to rows and back, and angles from rows. Row-vector matrices.
#pragma once
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

// Quadrant reduction by 2/pi (pi/2 split in two parts) and minimax polynomials on the rest.
void SinCos(float angle, float& sine, float& cosine);
// Rows of the rotation for angles (x, y, z); row 3 is (0, 0, 0, 1).
Matrix44 EulerRows(const Vector& angles);
// The quaternion of rows 0 to 2 (largest-diagonal branch when the trace is not positive).
Vector QuaternionFromRows(const Matrix44& m);
// Rows 0 to 2 of the quaternion; row 3 is (0, 0, 0, 1).
Matrix44 RowsFromQuaternion(const Vector& q);
// (x, y, z, 0) such that EulerRows gives back the rows (for cos x >= 0 and cos y > 0).
Vector AnglesFromRows(const Matrix44& m);
// Square root by a reciprocal square root refined with one Newton step (0 for 0).
float RefinedSqrt(float v);

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
