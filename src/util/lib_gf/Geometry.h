// Free-standing vector and matrix maths beside the engine's Math::Vector and Matrix44:
// axis rotations, Euler angles, look-at frames, perspective frustums, signed angles,
// line and plane queries and colour packing.
// Row vectors (p x M), rows 0-2 the axes and row 3 the translation; radians; single
// precision. "Fast" normalisation has no zero-length check and gives non-finite lanes for
// a zero vector. Out arguments may be the same object as an input.
#pragma once

#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Gf {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

constexpr float kPi = 3.1415927f;

// Four-lane arithmetic.
void add(Vector& out, const Vector& a, const Vector& b);
void subtract(Vector& out, const Vector& a, const Vector& b);
void negate(Vector& out, const Vector& a);
void lerp(Vector& out, const Vector& a, const Vector& b, float t);  // a + (b - a) t
float dot4(const Vector& a, const Vector& b);                     // a plane times a point (w 1)
float dot3(const Vector& a, const Vector& b);
float length3(const Vector& v);
void cross(Vector& out, const Vector& u, const Vector& v);  // w copied from u

void normalizeInPlace(Vector& v);                          // fast
void normalizeScaled(Vector& out, const Vector& v, float s);  // fast, then all lanes times s

// n = fast-normalised axis; out = v - (v.n)n + s (v.n)n, w 1; a zero axis gives out = v.
// With s = 0 this projects v onto the plane normal to the axis.
void scaleAlongAxis(Vector& out, const Vector& v, const Vector& axis, float s);
// out = (v.n)n + s (v - (v.n)n), w 1; no zero-length check. With s = 0 it projects onto
// the axis.
void scaleAcrossAxis(Vector& out, const Vector& v, const Vector& axis, float s);
// (1,0,0,1), (0,1,0,1), (0,0,1,1) for i = 0, 1, 2; zero for other i.
void unitAxis(Vector& out, int i);

void makeIdentity(Matrix44& out);
void multiplyMatrices(Matrix44& out, const Matrix44& a, const Matrix44& b);  // out = b x a
void invertRigid(Matrix44& out, const Matrix44& m);
void makeRotationX(Matrix44& out, float angle);
void makeRotationY(Matrix44& out, float angle);
void makeRotationZ(Matrix44& out, float angle);
// Rotation about X, Y or Z for i = 0, 1, 2; identity for other i.
void makeRotationAboutAxisIndex(Matrix44& out, int i, float angle);
void makeAxisRotation(Matrix44& out, const Vector& unitAxis, float angle);
// Rx(angles.x) x Ry(angles.y) x Rz(angles.z): X applies first, then Y, then Z.
void makeEulerRotation(Matrix44& out, const Vector& angles);
// The reference vector of axis i ((0,1,0,1) for X, (0,0,1,1) for Y, (1,0,0,1) for Z, zero
// otherwise) rotated about that axis by angle.
void axisReferenceVector(Vector& out, int i, float angle);
// v rotated about the normalised axis by angle, then fast-normalised; when v and the axis
// are (nearly) parallel, only the fast-normalised v.
void rotateAboutAxis(Vector& out, float angle, const Vector& v, const Vector& axis);
// The unit direction of a yaw angle: +Z turned toward +X for positive angles.
void directionFromYaw(Vector& out, float angle);
// The shortest-arc rotation that turns +Z onto the unit dir; the half turn about Y when dir
// is opposite to +Z.
void makeRotationFromForward(Matrix44& out, const Vector& dir);
// Row-vector perspective matrix and its inverse for the frustum l, r, t, b, n, f.
void makeFrustum(Matrix44& out, float l, float r, float t, float b, float n, float f);
void makeInverseFrustum(Matrix44& out, float l, float r, float t, float b, float n, float f);

// Bytes trunc(x 255), trunc(y 255), trunc(z 255), trunc(w 255) from the low byte up;
// lanes outside [0, 1] saturate.
std::uint32_t packColorLowFirst(const Vector& v);
void unpackColor(Vector& out, std::uint32_t c);  // byte i / 255 into lane i

// vertex = -b / 2a, half = sqrt(|d|) / 2a with d = b² - 4ac; true when d >= 0 (the roots are
// then vertex +- half).
bool solveQuadratic(float& vertex, float& half, float a, float b, float c);

// Row 2 = forward (normalised target - position), row 0 = normalised up x row 2, row 1 =
// row 2 x row 0, row 3 = position (w 1, other rows w 0).
void buildLookAtFrame(Matrix44& out, const Vector& position, const Vector& target, const Vector& up);
// m turned so that row 2 points at target (rows 0 and 1 are not renormalised); m itself
// when the target is within sqrt(0.001) of m's position.
void faceTowards(Matrix44& out, const Matrix44& m, const Vector& target);

// Angles over x, y, z. angleBetween is 0 for a zero vector, pi for opposite vectors.
float angleBetween(const Vector& a, const Vector& b);
// angleBetween(a, b), negative when n.(b x a) < 0.
float signedAngle(const Vector& a, const Vector& b, const Vector& n);
// a and b projected onto the plane normal to n first.
float signedAngleOnPlane(const Vector& a, const Vector& b, const Vector& n);
// 0 when |b x n| < 0.001.
float signedAngleOnPlaneChecked(const Vector& a, const Vector& b, const Vector& n);
float signedAngleXZ(const Vector& a, const Vector& b);  // about (0, 1, 0)
// Yaw of dir: positive turning from +Z toward +X, pi for -Z.
float yawOfDirection(const Vector& dir);
// (pitch, yaw, 0, 1); pitch positive when dir points up. A vertical dir has no yaw and
// gives non-finite pitch.
void pitchYawFromDirection(Vector& out, const Vector& dir);
// Euler angles of m's rotation, out indexed by axis. The axes are taken in the order i1,
// i2, i3, each measured and then removed; (2, 1, 0) takes X first, (0, 1, 2) Z first.
void matrixToEuler(float out[3], const Matrix44& m, int i3, int i2, int i1);

// Angles in degrees. wrapDegreesByTurns takes off whole turns, rounding (x +- 180) / 360
// toward zero, so the result lies in [-180, 180). wrapDegrees180 adds or subtracts 360 once
// and, when the value is still outside [-180, 180], reduces it in the fixed point of
// wrapAngle; the in-place form wraps the float it is given.
float wrapDegreesByTurns(float x);
float wrapDegrees180(float x);
void wrapDegrees180InPlace(float& x);

// (n.x, n.y, n.z, -(n.point)).
void makePlane(Vector& out, const Vector& point, const Vector& normal);
// Parameter t where the ray meets the plane, out = origin + t dir (w 1). A ray parallel to
// the plane gives FLT_MAX, or 0 when the origin lies on the plane.
float intersectRayPlane(Vector& out, const Vector& plane, const Vector& origin, const Vector& dir);
float lineParameter(const Vector& p, const Vector& origin, const Vector& dir);
float closestPointOnLine(Vector& out, const Vector& p, const Vector& origin, const Vector& dir);
float distancePointLine(const Vector& p, const Vector& origin, const Vector& dir);
// |p - a| / |b - a|, negative when p lies behind a (for points on the line through a, b).
float signedFraction(const Vector& p, const Vector& a, const Vector& b);
// Squared distance from p to the segment a-b, with t the nearest point's parameter in
// [0, 1]. A zero-length segment is a caller error and stops the program.
float pointSegmentDistanceSq(const Vector& p, const Vector& a, const Vector& b, float& t);
// The closest points c0 on p0 + s d0 and c1 on p1 + t d1 (no clamping); returns |c1 - c0|.
// Parallel lines take t = 0.
float closestPointsBetweenLines(const Vector& p0, const Vector& d0, const Vector& p1, const Vector& d1,
                                Vector& c0, Vector& c1);

// True when none of the four lanes has an exponent of all ones (no infinity, no NaN).
bool isFiniteVector(const Vector& v);
// Bit `bit` of an array of 32-bit words (word bit / 32, bit bit % 32); the caller keeps bit
// within the array and not negative.
void setBitInArray(std::uint32_t* words, std::uint32_t bit);
void clearBitInArray(std::uint32_t* words, std::uint32_t bit);

}  // namespace Gf
