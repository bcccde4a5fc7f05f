// Closed-form ray tests against the primitive shapes and the sphere sweeps of the casts.
// Rays: origin (w 1) and direction (w 0), distances in units of the direction's length;
// each ray test answers the distance or -1 for a miss. Sweeps answer whether contact
// happens within the travel and the first contact as a fraction of it.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

// Slab test on an axis-aligned box; 0 from inside.
float RayBoxDistance(const Vector& origin, const Vector& dir, const Vector& lower, const Vector& upper);
// The segment of the ray inside the box; both points the origin when it misses.
bool ClipRayToBox(const Vector& origin, const Vector& dir, const Vector& lower, const Vector& upper, Vector& enter,
                  Vector& exit);
// Plane (n, d), front where n . x + d > 0; only rays running against the normal hit, and
// from behind the answer is 0.
float RayPlaneDistance(const Vector& origin, const Vector& dir, const Vector& plane);
// The nearer root when not negative, else the farther one, else -1.
float RaySphereDistance(const Vector& origin, const Vector& dir, const Vector& centre, float radius);
// Flat-ended cylinder p0-p1; unit direction.
float RayCylinderDistance(const Vector& origin, const Vector& dir, const Vector& p0, const Vector& p1, float radius);
float RayCapsuleDistance(const Vector& origin, const Vector& dir, const Vector& p0, const Vector& p1, float radius);
// Ellipsoid of the radii about the pose (rows 0-2 rotation, row 3 the centre).
float RayEllipsoidDistance(const Vector& origin, const Vector& dir, const Vector& radii, const Matrix44& pose);
// The dome (local y >= 0 about a centre 0.375 ry below the pose's) closed by its flat face.
float RayHemisphereDistance(const Vector& origin, const Vector& dir, const Vector& radii, const Matrix44& pose);
// The unit surface normal where the ray meets the ellipsoid (or hemisphere) at distance t,
// from the ray's scaled frame: exact for thin shapes, whose world hit point is not.
Vector EllipsoidRayNormal(const Vector& origin, const Vector& dir, float t, const Vector& radii, const Matrix44& pose,
                          bool hemisphere);
// Hull planes (n, d) with outward normals (inside n . x + d <= 0); 0 for no planes.
float RayConvexDistance(const Vector& origin, const Vector& dir, const Vector* planes, std::int32_t count);

bool SweepPointAgainstSphere(const Vector& start, const Vector& centre, float radius, const Vector& motion,
                             float& fraction);
bool SweepSphereAgainstCapsule(const Vector& centre, float radius, const Vector& p0, const Vector& p1,
                               float capsuleRadius, const Vector& motion, float& fraction);
// Unit plane normal, points n . x + d = 0.
bool SweepSphereAgainstPlane(const Vector& centre, float radius, const Vector& plane, const Vector& motion,
                             float& fraction);

// A segment moving linearly from (a0, b0) to (a1, b1) against a static sphere, and two such
// segments against each other (contact at `distance`): the first contact found by bisecting
// the step down to 1/128, left half first; 0 when they already touch.
bool SweepSegmentAgainstSphere(const Vector& centre, const Vector& a0, const Vector& b0, const Vector& a1,
                               const Vector& b1, float radius, float& fraction);
bool SweepSegmentAgainstSegment(const Vector& a0, const Vector& b0, const Vector& a1, const Vector& b1,
                                const Vector& c0, const Vector& d0, const Vector& c1, const Vector& d1, float distance,
                                float& fraction);

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
