/*
 * Every query passes through world and segmentOf, which settle the two cases that count as a miss:
 * no usable world and a segment without length. castRay and castSphere fill a whole
 * CameraProbeHit, and the two Point variants reduce it to a point and a normal. On a miss the
 * outputs are left untouched, so callers must test the result before reading them.
 */
#include <app/common/field/camera/CameraProbes.h>

#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/core/Scene.h>

#include <algorithm>
#include <cmath>

namespace vireo::field::camera {
namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;

// A world that exists but is not initialised also comes back as null, so the casts need just one
// test.
RD::World* world() {
    RD::World* w = scene::Scene::physicsWorld();
    return w && w->IsInitialized() ? w : nullptr;
}

struct Segment {
    Vector direction{0.0f, 0.0f, 0.0f, 0.0f};
    float length = 0.0f;
};

Segment segmentOf(const Vector& from, const Vector& to) {
    Segment s;
    const Vector d(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f);
    s.length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero length keeps the zero direction and avoids the division; the casts then refuse the
    // segment by its length.
    if (s.length > 0.0f) s.direction = Vector(d.x / s.length, d.y / s.length, d.z / s.length, 0.0f);
    return s;
}

}  // namespace

bool castRay(const Vector& from, const Vector& to, CameraProbeHit* out, bool wide, bool withGroup25) {
    RD::World* w = world();
    const Segment s = segmentOf(from, to);
    if (!w || s.length <= 0.0f) return false;
    RD::Ray ray{Vector(from.x, from.y, from.z, 1.0f), s.direction};
    std::uint32_t mask = wide ? kRayMaskWide : kRayMask;
    if (withGroup25) mask |= kRayGroup25;
    RD::RaycastHit hit;
    // A hit counts only when it names a body.
    if (!w->Raycast(&hit, &ray, mask, s.length, nullptr, 0, nullptr) || !hit.body) return false;
    out->point = Vector(hit.point.x, hit.point.y, hit.point.z, 1.0f);
    out->normal = hit.normal;
    out->distance = hit.distance;
    return true;
}

bool castRayPoint(const Vector& from, const Vector& to, Vector* point, Vector* normal, bool wide, bool withGroup25) {
    CameraProbeHit hit;
    if (!castRay(from, to, &hit, wide, withGroup25)) return false;
    *point = hit.point;
    // The normal is optional and may be null; the point is always written on a hit.
    if (normal) *normal = hit.normal;
    return true;
}

bool castSphere(const Vector& from, const Vector& to, float radius, CameraProbeHit* out, bool wide, bool frontOnly) {
    RD::World* w = world();
    const Segment s = segmentOf(from, to);
    if (!w || s.length <= 0.0f) return false;
    RD::RaycastInput in{};
    in.origin = Vector(from.x, from.y, from.z, 1.0f);
    in.rayDirection = s.direction;
    in.maxDistance = s.length;
    // Unlike the ray masks, the wide mask here does not contain the narrow one: 0x2000002 lacks
    // the 2048 bit, so wide replaces the groups instead of adding to them.
    in.groupMask = wide ? kSphereMaskWide : kSphereMask;
    in.radius = radius;
    RD::RaycastHit hit;
    RD::RaycastHit* found = frontOnly ? w->SpherecastFiltered(&hit, &in) : w->Spherecast(&hit, &in);
    if (!found || !hit.body) return false;
    out->point = Vector(hit.point.x, hit.point.y, hit.point.z, 1.0f);
    out->normal = hit.normal;
    out->distance = hit.distance;
    return true;
}

bool castSpherePoint(const Vector& from, const Vector& to, float radius, Vector* point, Vector* normal, bool refine,
                     bool frontOnly) {
    const Segment s = segmentOf(from, to);
    Vector start = from;
    if (s.length > 0.0f) {
        // The lead puts the rear of the sphere 0.1 past the start. With radius 0.2 a segment of 5
        // is swept from 0.3 onwards, and one of 0.3 or shorter reports no hit.
        const float lead = radius + 0.1f;
        if (lead >= s.length) return false;
        start = Vector(from.x + s.direction.x * lead, from.y + s.direction.y * lead, from.z + s.direction.z * lead,
                       1.0f);
    }
    CameraProbeHit hit;
    if (!castSphere(start, to, radius, &hit, refine, frontOnly)) return false;
    Vector p = hit.point;
    if (refine) {
        const float limit = s.length > 0.0f ? s.length - 0.01f : 1.0f;
        // Projecting the contact onto the segment drops its sideways offset: for a sweep along z
        // from the origin, a contact at (0.15, 0, 2) gives (0, 0, 2).
        const float along = (p.x - start.x) * s.direction.x + (p.y - start.y) * s.direction.y +
                            (p.z - start.z) * s.direction.z;
        const float k = std::min(along, limit);
        p = Vector(start.x + s.direction.x * k, start.y + s.direction.y * k, start.z + s.direction.z * k, 1.0f);
    }
    *point = Vector(p.x, p.y, p.z, 1.0f);
    if (normal) *normal = hit.normal;
    return true;
}

}  // namespace vireo::field::camera
