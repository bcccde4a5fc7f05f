// A narrow-phase test outside the physics solver: whether two shapes of the physics world
// overlap and, when they do, one contact (point in world space, unit normal, depth > 0).
// Kinds: box (0, half extents p0-p2), sphere (1, radius p0), plane (2, plane vector p0-p3
// through the shape's position) and capsule (3, radius p0, height p1 along local y); any other
// kind gives 0. The pair runs with the lower kind first and the normal points from that
// shape to the other (box-plane: the plane normal). Matrices are row-vector world matrices.
// No allocation; any thread.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class Shape;
}

namespace vireo::scene {

struct ContactShape {
    std::int32_t kind = -1;
    Varn::Kiva::Engine::Math::Vector params;
};

struct ShapeContactResult {
    Varn::Kiva::Engine::Math::Vector contactPoint;
    Varn::Kiva::Engine::Math::Vector contactNormal;
    float contactDepth = 0.0f;
};

// 1 contact, 0 none (the outputs are then unspecified).
int testShapeContact(ShapeContactResult* out, const ContactShape& a, const ContactShape& b,
                     const Varn::Kiva::Engine::Math::Matrix44& matrixA, const Varn::Kiva::Engine::Math::Matrix44& matrixB);
// The same over the shapes' records (kind and parameters); a null shape gives 0.
int testShapeContact(Varn::Kiva::Engine::Math::Vector* point, Varn::Kiva::Engine::Math::Vector* normal, float* depth,
                     const Varn::Kiva::Engine::Kinet::RigidDynamics::Shape* a,
                     const Varn::Kiva::Engine::Kinet::RigidDynamics::Shape* b,
                     const Varn::Kiva::Engine::Math::Matrix44& matrixA, const Varn::Kiva::Engine::Math::Matrix44& matrixB);

}  // namespace vireo::scene
