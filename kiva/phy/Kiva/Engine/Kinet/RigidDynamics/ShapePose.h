// Shape poses: each shape's world matrix and box, rebuilt from the bodies once per step
// before the trees and detectors read them; the world bounds of each kind, the surface
// normal at a point and a capsule's core segment. Pure functions over the records; each
// pose is written by one caller at a time.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

// The world matrix of every active body among count records: rows from the quaternion,
// the position as the last row.
void UpdateBodyMatrices(BodyData* bodies, std::int32_t count);
// Rebuilds the poses of the first count active shapes from their bodies' records.
// A body resting for 10 or more leaves its shapes' matrices and boxes as they were.
void UpdateShapePoses(const ShapeData* shapes, ShapePose* poses, std::int32_t count, const BodyData* bodies);

// World bounds of a shape at a world matrix; every component NaN for an unknown kind.
void ComputeShapeBounds(const ShapeData& shape, const Matrix44& m, Vector& min, Vector& max);
void SphereBounds(const ShapeData& shape, const Matrix44& m, Vector& min, Vector& max);
void CapsuleBounds(const ShapeData& shape, const Matrix44& m, Vector& min, Vector& max);
void EllipseBounds(const ShapeData& shape, const Matrix44& m, Vector& min, Vector& max);
void HemiSphereBounds(const ShapeData& shape, const Matrix44& m, Vector& min, Vector& max);

// Unit normal of the shape's surface at a point on or near it; false (out untouched) for
// convex hulls, meshes and unknown kinds.
bool GetShapeNormal(const ShapePose& pose, const ShapeData& shape, const Vector& point, Vector& out);
// False for a shape no query can answer soundly: a pose with a non-finite entry, or sizes
// that are zero, negative or not finite (a plane's normal zero or not finite). Hulls and
// meshes are judged by their pose only.
bool ShapeUsable(const ShapeData& shape, const ShapePose& pose);
// The world end points of a capsule's core: centre -/+ (height / 2) row 1.
void CapsuleCoreSegment(const ShapeData& shape, const ShapePose& pose, Vector& a, Vector& b);

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
