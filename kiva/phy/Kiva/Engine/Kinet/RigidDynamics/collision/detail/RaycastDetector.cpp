/*
 * Answers ray and sphere casts against a set of shapes, either with the closest hit or with a
 * sorted list of hits. A cast first checks its input, then walks the bounding tree leaf by leaf,
 * drops shapes that Passes rejects and runs the exact test for the shape's kind; meshes go to
 * their own cast functions. The closest casts keep one best candidate and fill the caller's record
 * after the walk, while the list casts share CollectHits, which sorts records in scratch memory
 * and copies them out before releasing it. A ray distance runs from the origin to the surface, but
 * a sphere cast distance also includes the radius, so the two are compared with different limits.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RaycastDetector.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <Kiva/Engine/Common/Math/Geometry.h>
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshCachedDetector.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RayTests.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/VectorOps.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

using namespace ops;

namespace {

constexpr const char* kSourceFile = "kiva/phy/Kiva/Engine/Kinet/RigidDynamics/collision/detail/RaycastDetector";
constexpr const char* kDirectionCheck =
    "(0.0f == input.rayDirection.GetW()) && \"w of direction-vector must be zero.\"";

// Collecting mode: every triangle hit of a mesh, up to the work list's size; otherwise the
// one slot keeps the closest.
constexpr MeshCastMode kCollectMode{RaycastDetector::kWorkRecords, true, false};
constexpr MeshCastMode kClosestMode{1, false, true};

// The pointer leads into the input itself, so it may be used only while the input lives. Null
// stands for no attribute filtering.
const AttributeFilter* FilterOf(const RaycastInput& input) {
    return (input.flags & kRaycastUseFilter) ? &input.filter : nullptr;
}

// The corners of the unit box and its twelve outward-wound triangles.
constexpr float kBoxCorners[8][3] = {{-1, 1, 1},  {1, 1, 1},  {-1, 1, -1},  {1, 1, -1},
                                     {-1, -1, 1}, {1, -1, 1}, {-1, -1, -1}, {1, -1, -1}};
// Each pair of rows is one face, in the order +y, -x, +z, +x, -z, -y. For the first row the edges
// from corner 2 are (0,0,2) and (2,0,2), whose cross product is (0,4,0), so the normal points up
// and out. Changing the corner order within a row can flip the normal that sphere casts report for
// a box.
constexpr int kBoxTriangles[12][3] = {{2, 0, 1}, {1, 3, 2}, {4, 0, 2}, {2, 6, 4}, {5, 1, 0}, {0, 4, 5},
                                      {7, 3, 1}, {1, 5, 7}, {6, 2, 3}, {3, 7, 6}, {4, 6, 7}, {7, 5, 4}};

// Scales the unit corners by the half extents before taking them through the pose, so the triangle
// is in world space. The winding stays outward as long as the half extents are positive and the
// pose does not mirror.
void BoxTriangle(const ShapePose& pose, const Vector& half, int i, Vector out[3]) {
    for (int k = 0; k < 3; ++k) {
        const float* c = kBoxCorners[kBoxTriangles[i][k]];
        out[k] = FromLocal(pose.matrix, Vector(c[0] * half.x, c[1] * half.y, c[2] * half.z, 1.0f));
    }
}

// A ray with a finite origin and a finite, non-zero direction (and, for sphere casts, a
// finite radius not below 0); any other meets nothing.
bool RayUsable(const RaycastInput& input, bool sphere) {
    const Vector& o = input.origin;
    const Vector& d = input.rayDirection;
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z)) return false;
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) return false;
    // Written as a negated comparison on the squared length, so a direction so short that its
    // square underflows is refused too: 1e-23 squared is below the smallest float and becomes 0.
    if (!(d.x * d.x + d.y * d.y + d.z * d.z > 0.0f)) return false;
    // A NaN radius fails the first comparison and an infinite one the second. A radius of 0 is
    // accepted.
    return !sphere || (input.radius >= 0.0f && input.radius < HUGE_VALF);
}

// Clears whatever the caller's record held, so a cast that finds nothing still returns a defined
// record, with the reversed ray direction as its normal.
void StartHit(RaycastHit& hit, const RaycastInput& input) {
    hit = RaycastHit{};
    hit.normal = Vector(-input.rayDirection.x, -input.rayDirection.y, -input.rayDirection.z, -input.rayDirection.w);
}

// The surface normal at a ray hit at distance t: kinds 0 to 6 from the pose (ellipsoids and
// hemispheres from the ray itself), a convex hull faces the ray.
Vector HitNormal(const ShapePose& pose, const ShapeData& shape, const Vector& origin, const Vector& direction,
                 float t) {
    // These two kinds take the normal from the ray and t in the scaled frame, since a world hit
    // point on a very thin shape is too coarse to give a good gradient.
    if (shape.kind == kEllipse || shape.kind == kHemiSphere)
        return EllipsoidRayNormal(origin, direction, t, shape.params, pose.matrix, shape.kind == kHemiSphere);
    Vector n = Vector(-direction.x, -direction.y, -direction.z, 0.0f);
    // Depends on the numbering of the kinds: those up to kHemiSphere have a normal function, and
    // anything above keeps the reversed direction set just before.
    if (shape.kind <= kHemiSphere) GetShapeNormal(pose, shape, Along(origin, direction, t), n);
    return n;
}

// The unit vector from b to a, or minus the direction when they coincide to a millionth of
// the length the shapes are measured by.
Vector Away(const Vector& a, const Vector& b, const Vector& direction, float scale) {
    const Vector d = Sub(a, b);
    // The bound grows with the shapes. With a combined radius of 2, points closer than 2e-6 count
    // as coincident, since their difference would be mostly rounding and give a random normal.
    const float tiny = 1e-6f * scale;
    if (!(Length2(d) > tiny * tiny)) return Vector(-direction.x, -direction.y, -direction.z, 0.0f);
    return Unit(d);
}

}  // namespace

// Returns the distance in units of the direction's length, or -1 for a miss. A start inside is
// answered differently by kind: a box gives 0, a sphere or ellipsoid gives the way out, and a
// cylinder gives -1 unless the ray runs along its axis. Callers still have to compare the result
// with their own maximum distance, which is not known here.
float RaycastPrimitive(const ShapePose& pose, const Vector& origin, const Vector& direction, const ShapeData& s) {
    const Matrix44& m = pose.matrix;
    switch (s.kind) {
    case kBox: {
        // The ray is moved into the box's frame so that the axis-aligned slab test applies. Origin
        // and direction go through the same pose, so the distance found there also holds in world
        // space.
        const Vector o = ToLocal(m, origin), d = DirToLocal(m, direction);
        return RayBoxDistance(o, d, Vector(-s.params.x, -s.params.y, -s.params.z, 1.0f),
                              Vector(s.params.x, s.params.y, s.params.z, 1.0f));
    }
    case kSphere: return RaySphereDistance(origin, direction, m[3], s.params.x);
    case kPlane: {
        const Vector o = Vector(origin.x - m[3].x, origin.y - m[3].y, origin.z - m[3].z, 1.0f);
        return RayPlaneDistance(o, direction, DirFromLocal(m, s.params));
    }
    case kCapsule:
    case kCylinder: {
        Vector a, b;
        CapsuleCoreSegment(s, pose, a, b);
        return s.kind == kCapsule ? RayCapsuleDistance(origin, direction, a, b, s.params.x)
                                  : RayCylinderDistance(origin, direction, a, b, s.params.x);
    }
    case kEllipse: return RayEllipsoidDistance(origin, direction, s.params, m);
    case kHemiSphere: return RayHemisphereDistance(origin, direction, s.params, m);
    case kConvex: {
        if (!s.shape) return -1.0f;
        const auto& hull = static_cast<const ConvexShape*>(s.shape)->GetConvexObject();
        return RayConvexDistance(ToLocal(m, origin), DirToLocal(m, direction), hull.facePlanes.Data(),
                                 std::int32_t(hull.facePlanes.Size()));
    }
    // Not the -1 of a miss: a kind without a test here is dropped only because callers require the
    // distance to be below maxDistance.
    default: return FLT_MAX;
    }
}

// Sweeps a sphere along travel and gives the first contact as a fraction of it. The face is tried
// first; if the sphere does not land inside it, the three edges grown by the radius decide. On
// false, fraction and contact are left unset.
bool SpherecastTriangle(const Vector& start, float radius, const Vector& travel, const Vector tri[3], float& fraction,
                        Vector& contact) {
    const float length = Length(travel);
    if (!(length > 0.0f)) return false;
    Vector n = Math::triangleNormal(tri[0], tri[1], tri[2]);
    // A triangle without area has no usable normal and is skipped.
    if (!std::isfinite(n.x)) return false;
    // Turns the normal towards the start, so the triangle can be hit from either side and the side
    // distances that follow have one meaning.
    if (Dot(n, Sub(start, tri[0])) < 0.0f) n = Mul(n, -1.0f);
    Vector plane = n;
    plane.w = -Dot(n, tri[0]);
    const float startSide = Dot(n, start) + plane.w - radius;
    const float endSide = Dot(n, Add(start, travel)) + plane.w - radius;
    float t;
    // The face counts only if the sphere starts clear of the plane and ends touching or past it.
    // Starting 5 above with radius 1 and travelling 10 straight down, startSide is 4 and endSide
    // is -6, so contact comes at fraction 0.4. A sphere that already cuts the plane goes on to the
    // edge tests alone.
    if (startSide >= 0.0f && endSide <= 0.0f && RayPlane(plane, travel, start, radius, t)) {
        // The point of the sphere nearest the plane lies one radius from the centre against the
        // normal. Carried along the travel to t, it is the touching point, which must then lie
        // within the triangle.
        const Vector p = Along(Sub(start, Mul(n, radius)), travel, t);
        if (PointInTriangle(p, Triangle{{tri[0], tri[1], tri[2]}})) {
            fraction = t;
            contact = p;
            return true;
        }
    }
    // Off the face: the first edge or corner the sphere meets, a ray against the edges grown
    // by the radius.
    const Vector unit = Mul(travel, 1.0f / length);
    float best = -1.0f;
    int edge = -1;
    for (int i = 0; i < 3; ++i) {
        const float d = RayCapsuleDistance(Point(start), unit, tri[i], tri[(i + 1) % 3], radius);
        // The direction is of unit length here, so d is a world length and can be held against the
        // length of the travel. A corner shared by two edges goes to the first edge tested.
        if (d >= 0.0f && d <= length && (best < 0.0f || d < best)) best = d, edge = i;
    }
    if (edge < 0) return false;
    fraction = best / length;
    // The ray met the grown edge at the sphere's centre, so the contact is found by going back
    // from that centre to the bare edge.
    contact = Math::closestPointOnSegment(Along(start, unit, best), tri[edge], tri[(edge + 1) % 3]);
    return true;
}

namespace {

// Whether start + t travel, t in [0, 1], meets the box with its half extents grown by radius
// (a little more, so rounding never turns a touch into a miss).
bool SegmentCrossesGrownBox(const Vector& start, const Vector& travel, const OrientedBox& box, float radius) {
    float lo = 0.0f, hi = 1.0f;
    const Vector rel = Sub(start, box.centre);
    for (int i = 0; i < 3; ++i) {
        const float extent = box.half[i] + radius;
        const float e = extent + extent * 1e-4f + 1e-5f;
        const float s0 = Dot(rel, box.axis[i]);
        const float d = Dot(travel, box.axis[i]);
        // Travel along the faces cannot be divided by, so the start alone decides on this axis.
        // With no travel at all, this becomes a test of whether the start is inside the grown box.
        if (std::fabs(d) < 1e-12f) {
            if (std::fabs(s0) > e) return false;
            continue;
        }
        float t0 = (-e - s0) / d, t1 = (e - s0) / d;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    return true;
}

}  // namespace

// Returns -1 for a miss, else a distance that orders the hits. A sphere already touching at the
// start gives the distance from its centre to the nearest point, which is below the radius; one
// that touches later gives the radius plus the way travelled. Overlaps therefore sort ahead of
// swept hits: with radius 0.5, an overlap may give 0.3 while contact after 2 units gives 2.5.
float SpherecastPrimitive(const ShapePose& pose, const ShapeData& s, const RaycastInput& input,
                          SphereCastResult& out) {
    out = SphereCastResult{};
    const Vector start = Point(input.origin);
    const Vector& dir = input.rayDirection;
    const float r = input.radius;
    const float maxDistance = input.maxDistance;
    const Vector travel = Mul(dir, maxDistance);
    const Matrix44& m = pose.matrix;
    auto overlap = [&](const Vector& q, const Vector& normal) {
        out.hit = true;
        out.position = start;
        out.point = Point(q);
        out.normal = normal;
        return std::sqrt(Distance2(q, start));
    };
    auto swept = [&](float f) {
        // The fraction of the travel becomes a multiple of the direction, so adding it to the
        // radius gives a true length only when the direction has unit length.
        const float T = f * maxDistance;
        out.hit = true;
        out.position = Along(start, dir, T);
        return r + T;
    };
    float f = 0.0f;
    switch (s.kind) {
    case kSphere: {
        const Vector& c = m[3];
        const float R = s.params.x;
        const Vector sc = Sub(start, c);
        const float dist = Length(sc);
        // The point of the surface nearest the start. At the exact centre no direction is nearest,
        // so the side facing back along the cast is taken instead of dividing by 0.
        const Vector q = dist > 0.0f ? Along(c, sc, R / dist) : Along(c, Mul(dir, -1.0f), R);
        // The normal is measured from the centre and not from q, because for a start inside the
        // sphere the line from q would point inwards. Only a surface within r counts as an
        // overlap: with r 1 at the centre of R 10 this test fails, and the sweep below then
        // answers fraction 0 and the distance r.
        if (std::sqrt(Distance2(q, start)) < r) return overlap(q, Away(start, c, dir, R + r));
        if (!SweepPointAgainstSphere(start, c, R + r, travel, f)) return -1.0f;
        const float d = swept(f);
        out.normal = Away(out.position, c, dir, R + r);
        out.point = Along(c, out.normal, R);
        return d;
    }
    case kPlane: {
        // Unit length makes the side computed next a real distance, which is compared directly
        // with the radius.
        Vector plane = Unit(DirFromLocal(m, s.params));
        plane.w = -Dot(plane, m[3]);
        const float side = Dot(plane, start) + plane.w;
        // An overlap counts from both sides of the plane, and the normal stays the plane's own
        // even when the centre is behind it.
        if (std::fabs(side) < r) return overlap(Along(start, plane, -side), plane);
        // With the centre 5 in front, radius 1 and a straight fall of 10, the fraction is 0.4, so
        // the centre moves 4 and the returned distance is 5.
        if (!SweepSphereAgainstPlane(start, r, plane, travel, f)) return -1.0f;
        const float d = swept(f);
        out.normal = plane;
        out.point = Along(out.position, plane, -r);
        return d;
    }
    case kCapsule: {
        Capsule cap;
        CapsuleCoreSegment(s, pose, cap.a, cap.b);
        cap.radius = s.params.x;
        const Vector q = ClosestPointOnCapsule(start, cap);
        if (std::sqrt(Distance2(q, start)) < r) return overlap(q, Away(start, q, dir, cap.radius + r));
        if (!SweepSphereAgainstCapsule(start, r, cap.a, cap.b, cap.radius, travel, f)) return -1.0f;
        const float d = swept(f);
        // Contact point and normal are worked out again from where the sphere stopped, since the
        // sweep gives only a fraction.
        out.point = ClosestPointOnCapsule(out.position, cap);
        out.normal = Away(out.position, out.point, dir, cap.radius + r);
        return d;
    }
    case kBox: {
        const OrientedBox box{m[3], s.params, {m[0], m[1], m[2]}};
        const Vector q = ClosestPointInOrientedBox(start, box);
        Vector tri[3];
        // The overlap normal is that of the nearest of the twelve triangles, which gives a
        // direction even when the centre lies inside the box and has no offset from it. On equal
        // distances the earlier triangle wins, so a sphere at the middle of a cube gets the +y
        // face.
        if (std::sqrt(Distance2(q, start)) < r) {
            float nearest = FLT_MAX;
            Vector normal = Vector(-dir.x, -dir.y, -dir.z, 0.0f);
            for (int i = 0; i < 12; ++i) {
                BoxTriangle(pose, s.params, i, tri);
                const float d2 = Distance2(ClosestPointOnTriangle(start, Triangle{{tri[0], tri[1], tri[2]}}), start);
                if (d2 < nearest) {
                    nearest = d2;
                    normal = Math::triangleNormal(tri[0], tri[1], tri[2]);
                }
            }
            return overlap(q, normal);
        }
        // A path that never enters the box grown by the radius touches none of its faces: most
        // boxes a tree walk offers (the ground below, neighbours beside) end here.
        if (!SegmentCrossesGrownBox(start, travel, box, r)) return -1.0f;
        float best = FLT_MAX;
        int bestTriangle = -1;
        for (int i = 0; i < 12; ++i) {
            BoxTriangle(pose, s.params, i, tri);
            float fi;
            Vector contact;
            // The smallest fraction over the twelve triangles is the first touch, and an equal one
            // later in the table does not replace it.
            if (SpherecastTriangle(start, r, travel, tri, fi, contact) && fi < best) best = fi, bestTriangle = i;
        }
        if (bestTriangle < 0) return -1.0f;
        const float d = swept(best);
        // The loop left tri at the last triangle tested, so the winner is built again. The normal
        // is the face's even when the sphere touched only an edge or corner.
        BoxTriangle(pose, s.params, bestTriangle, tri);
        out.normal = Math::triangleNormal(tri[0], tri[1], tri[2]);
        out.point = ClosestPointOnTriangle(out.position, Triangle{{tri[0], tri[1], tri[2]}});
        return d;
    }
    default: return -1.0f;  // cylinders, ellipses, hemispheres and hulls are never hit
    }
}

// Reports a direction whose w is not exactly 0, NaN included. The message is cut to fit the buffer
// if it is too long.
void RaycastDetector::CheckDirection(const RaycastInput& input, int line) const {
    if (input.rayDirection.w == 0.0f) return;
    char text[512];
    std::snprintf(text, sizeof text, "%s(%d): %s", kSourceFile, line, kDirectionCheck);
    Base::Misc::AssertFailed(text);
}

// Decides whether a leaf's shape goes on to the exact test. The rejections come first and the
// callback last, so the callback hears only of shapes about to be tested, whether or not they are
// then hit.
bool RaycastDetector::Passes(const ShapeData& s, std::int32_t index, const RaycastInput& input,
                             std::uint32_t excludeFlags, bool checkIgnored) const {
    if (s.flags & excludeFlags) return false;
    if (!(s.flags & kShapeActive)) return false;
    if (!ShapeUsable(s, poses_[index])) return false;
    // Groups share the 32 bits of the mask by remainder: group 33 is tested with bit 1, like group
    // 1.
    if (!(input.groupMask & (1u << (s.group % 32)))) return false;
    // The null check on ignored_ matters: without it, shapes that carry no user data would be
    // rejected whenever nothing is to be ignored.
    if (checkIgnored && ignored_ && s.userData == ignored_) return false;
    // A mesh is let through here because its cast gets the filter through FilterOf.
    if ((input.flags & kRaycastUseFilter) && s.kind != kTriangleMesh && !input.filter.Accepts(s.attribute)) return false;
    if (callback_ && callbackUser_) callback_(callbackUser_, poses_[index], index);
    return true;
}

// Finds the closest hit, strictly nearer than maxDistance. The record is reset first and filled
// only after the walk, so normals of primitives are worked out once, for the winner. The
// frontFacesOnly choice affects meshes alone here.
void RaycastDetector::Raycast(RaycastHit& hit, const RaycastInput& input, std::uint32_t excludeFlags,
                              bool frontFacesOnly) {
    CheckDirection(input, 711);
    StartHit(hit, input);
    if (!RayUsable(input, false)) return;
    const Ray ray{input.origin, input.rayDirection};
    float best = input.maxDistance;
    std::int32_t bestShape = -1;
    MeshRayHit bestMesh{};
    bool bestIsMesh = false;
    for (const BvNode* leaf = tree_->FirstRayHit(ray); leaf; leaf = tree_->NextRayHit(leaf, ray)) {
        const std::int32_t i = leaf->shape;
        const ShapeData& s = shapes_[i];
        if (!Passes(s, i, input, excludeFlags, true)) continue;
        float d;
        MeshRayHit slot{};
        const bool mesh = s.kind == kTriangleMesh;
        if (mesh) {
            std::uint32_t count = 0;
            const std::int32_t at = RaycastTriangleMesh(&slot, s, input.maxDistance, input.origin, input.rayDirection,
                                                        poses_[i], FilterOf(input), kClosestMode, count);
            if (at < 0 || count == 0) continue;
            // A one-sided mesh whose nearest triangle faces along the ray is ignored whole.
            if (frontFacesOnly && Dot(slot.normal, input.rayDirection) > 0.0f) continue;
            d = slot.distance;
        } else {
            d = RaycastPrimitive(poses_[i], input.origin, input.rayDirection, s);
        }
        // A hit at exactly maxDistance is refused, and of two equally near shapes the one the tree
        // offers first is kept.
        if (d >= 0.0f && d < best) {
            best = d;
            bestShape = i;
            bestIsMesh = mesh;
            bestMesh = slot;
        }
    }
    if (bestShape < 0) return;
    const ShapeData& s = shapes_[bestShape];
    hit.owner = std::int32_t(s.owner);
    hit.shape = bestShape;
    hit.distance = best;
    hit.point = Along(input.origin, input.rayDirection, best);
    if (bestIsMesh) {
        hit.triangle = std::uint16_t(bestMesh.triangle);
        hit.normal = bestMesh.normal;
    } else {
        hit.normal = HitNormal(poses_[bestShape], s, input.origin, input.rayDirection, best);
    }
}

// The common frame of both list casts: first and next walk the tree, and cast tests one shape and
// hands add as many records as it found. Returns the number of records written, at most capacity.
template <class First, class Next, class Cast>
std::uint32_t RaycastDetector::CollectHits(RaycastHit* hits, std::uint32_t capacity, const RaycastInput& input,
                                           std::uint32_t excludeFlags, const char* query, First first, Next next,
                                           Cast cast) {
    // Scratch memory taken after this mark is given back at the end, so the function must leave
    // through the Restore below. That is why a full list breaks out of the walk instead of
    // returning.
    const std::size_t mark = scratch_->Mark();
    auto* work = static_cast<HitLink*>(scratch_->Allocate(kWorkRecords * sizeof(HitLink) / 4));
    HitLink* head = nullptr;
    std::uint32_t used = 0;
    // Takes one finished record into the sorted list; false once the work list is full.
    auto add = [&](const RaycastHit& h) {
        if (used >= kWorkRecords) return false;
        HitLink& rec = work[used++];
        rec.hit = h;
        rec.next = nullptr;
        InsertHitSorted(&head, &rec);
        return true;
    };
    for (const BvNode* leaf = first(); leaf; leaf = next(leaf)) {
        // Once the work list is full the walk ends and the records gathered so far are still
        // returned. Leaves not yet visited are lost, even if they hold nearer hits.
        if (used >= kWorkRecords) {
            Base::Misc::Print("[RaycastDetector::%s]result buffer overflow!!(buf(%u)<=index(%u))", query, capacity,
                              used);
            break;
        }
        const std::int32_t i = leaf->shape;
        const ShapeData& s = shapes_[i];
        // The ignored user data is not applied to list casts, so that shape can appear among the
        // hits.
        if (!Passes(s, i, input, excludeFlags, false)) continue;
        RaycastHit base;
        StartHit(base, input);
        base.owner = std::int32_t(s.owner);
        base.shape = i;
        cast(i, s, base, add);
    }
    std::uint32_t n = 0;
    // Copying starts at the head of the sorted list, so a small capacity drops records from its
    // end and not whichever were found last. It has to finish before the scratch memory is
    // restored.
    for (const HitLink* at = head; at && n < capacity; at = at->next) hits[n++] = at->hit;
    scratch_->Restore(mark);
    return n;
}

// A mesh's recorded triangles as records: each its own point, normal and triangle, all
// carrying the mesh's closest distance so they keep their walk order among themselves.
template <class Add>
static void AddMeshHits(const MeshRayHit* meshHits, std::uint32_t count, std::int32_t closest, RaycastHit base,
                        Add& add) {
    // The index must be a valid one, which callers make sure of by leaving early when it is
    // negative or the count is 0. If a mesh is hit at 3 and 7, both records carry 3.
    const float d = meshHits[closest].distance;
    for (std::uint32_t k = 0; k < count; ++k) {
        RaycastHit h = base;
        h.point = meshHits[k].point;
        h.normal = meshHits[k].normal;
        h.triangle = std::uint16_t(meshHits[k].triangle);
        h.distance = d;
        if (!add(h)) return;
    }
}

// Lists the hits along a ray. A primitive gives at most one record; a mesh gives its closest
// triangle, or all those recorded when kRaycastAllTriangles is set.
std::uint32_t RaycastDetector::RaycastShapes(RaycastHit* hits, std::uint32_t capacity, const RaycastInput& input,
                                             std::uint32_t excludeFlags) {
    CheckDirection(input, 885);
    if (!RayUsable(input, false)) return 0;
    const Ray ray{input.origin, input.rayDirection};
    const MeshCastMode& mode = (input.flags & kRaycastAllTriangles) ? kCollectMode : kClosestMode;
    return CollectHits(
        hits, capacity, input, excludeFlags, "RaycastShapes", [&] { return tree_->FirstRayHit(ray); },
        [&](const BvNode* leaf) { return tree_->NextRayHit(leaf, ray); },
        [&](std::int32_t i, const ShapeData& s, RaycastHit base, auto& add) {
            if (s.kind == kTriangleMesh) {
                // Has to hold as many records as the collecting mode is allowed to write, so both
                // use kWorkRecords.
                MeshRayHit meshHits[kWorkRecords];
                std::uint32_t count = 0;
                const std::int32_t at = RaycastTriangleMesh(meshHits, s, input.maxDistance, input.origin,
                                                            input.rayDirection, poses_[i], FilterOf(input), mode, count);
                // The closest triangle alone decides whether the mesh is within reach, and it is
                // read only after the index and count are known to be good.
                if (at < 0 || count == 0 || !(meshHits[at].distance < input.maxDistance)) return;
                AddMeshHits(meshHits, count, at, base, add);
                return;
            }
            const float d = RaycastPrimitive(poses_[i], input.origin, input.rayDirection, s);
            if (!(d >= 0.0f && d < input.maxDistance)) return;
            base.point = Along(input.origin, input.rayDirection, d);
            base.normal = HitNormal(poses_[i], s, input.origin, input.rayDirection, d);
            base.distance = d;
            add(base);
        });
}

// A mesh's sphere cast in the closest-only mode, as one shape result.
static float SpherecastMesh(const ShapeData& s, const ShapePose& pose, const RaycastInput& input,
                            SphereCastResult& out, std::uint16_t& triangle) {
    out = SphereCastResult{};
    MeshRayHit slot{};
    std::uint32_t count = 0;
    const std::int32_t at = SpherecastTriangleMesh(&slot, s, input.maxDistance, input.radius, input.origin,
                                                   input.rayDirection, pose, FilterOf(input), kClosestMode, count);
    if (at < 0 || count == 0) return -1.0f;
    out.hit = true;
    out.point = slot.point;
    out.normal = slot.normal;
    // The mesh distance includes the radius, so the centre has moved by the rest: 2.5 with radius
    // 0.5 puts it 2 along the ray. An overlap at the start gives less than the radius, and the
    // lower bound keeps the centre from moving back behind the start.
    out.position = Along(input.origin, input.rayDirection, std::max(0.0f, slot.distance - input.radius));
    triangle = std::uint16_t(slot.triangle);
    return slot.distance;
}

void RaycastDetector::Spherecast(RaycastHit& hit, const RaycastInput& input, std::uint32_t excludeFlags,
                                 bool frontFacesOnly) {
    CheckDirection(input, 1910);
    StartHit(hit, input);
    if (!RayUsable(input, true)) return;
    const Ray ray{input.origin, input.rayDirection};
    // Sphere distances run up to radius plus maxDistance. The small margin lets a touch at the
    // very end of the travel pass the strict comparison: with radius 0.5 and maxDistance 10, a
    // contact at 10.5 is still below the limit.
    float limit = input.radius + input.maxDistance + 1e-5f;
    std::int32_t bestShape = -1;
    std::uint16_t bestTriangle = 0xFFFF;
    SphereCastResult best;
    for (const BvNode* leaf = tree_->FirstSweptSphereHit(ray, input.radius); leaf;
         leaf = tree_->NextSweptSphereHit(leaf, ray, input.radius)) {
        const std::int32_t i = leaf->shape;
        const ShapeData& s = shapes_[i];
        if (!Passes(s, i, input, excludeFlags, false)) continue;
        SphereCastResult result;
        // Stays 0xFFFF for shapes that are not meshes, and so marks a hit without a triangle.
        std::uint16_t triangle = 0xFFFF;
        const float d = s.kind == kTriangleMesh ? SpherecastMesh(s, poses_[i], input, result, triangle)
                                                : SpherecastPrimitive(poses_[i], s, input, result);
        // Applies to primitives as well as meshes, unlike in the ray cast. The hit flag is checked
        // first because a miss has no meaningful normal.
        if (frontFacesOnly && result.hit && Dot(result.normal, input.rayDirection) > 0.0f) continue;
        if (d >= 0.0f && d < limit) {
            limit = d;
            bestShape = i;
            best = result;
            bestTriangle = triangle;
        }
    }
    if (bestShape < 0) return;
    const ShapeData& s = shapes_[bestShape];
    hit.owner = std::int32_t(s.owner);
    hit.shape = bestShape;
    hit.distance = limit;
    hit.point = best.point;
    hit.normal = best.normal;
    hit.triangle = bestTriangle;
    if (limit < input.radius + input.maxDistance && !best.hit) {
        hit.point = Along(input.origin, input.rayDirection, limit);
        hit.normal = HitNormal(poses_[bestShape], s, input.origin, input.rayDirection, limit);
    }
}

// Same flow as the ray list, but the tree is walked with the swept sphere, so shapes that the
// centre line passes by within the radius are offered too.
std::uint32_t RaycastDetector::SpherecastShapes(RaycastHit* hits, std::uint32_t capacity, const RaycastInput& input,
                                                std::uint32_t excludeFlags) {
    CheckDirection(input, 2004);
    if (!RayUsable(input, true)) return 0;
    const Ray ray{input.origin, input.rayDirection};
    const MeshCastMode& mode = (input.flags & kRaycastAllTriangles) ? kCollectMode : kClosestMode;
    return CollectHits(
        hits, capacity, input, excludeFlags, "SpherecastShapes",
        [&] { return tree_->FirstSweptSphereHit(ray, input.radius); },
        [&](const BvNode* leaf) { return tree_->NextSweptSphereHit(leaf, ray, input.radius); },
        [&](std::int32_t i, const ShapeData& s, RaycastHit base, auto& add) {
            if (s.kind == kTriangleMesh) {
                MeshRayHit meshHits[kWorkRecords];
                std::uint32_t count = 0;
                const std::int32_t at =
                    SpherecastTriangleMesh(meshHits, s, input.maxDistance, input.radius, input.origin,
                                           input.rayDirection, poses_[i], FilterOf(input), mode, count);
                if (at < 0 || count == 0 || !(meshHits[at].distance < input.radius + input.maxDistance)) return;
                AddMeshHits(meshHits, count, at, base, add);
                return;
            }
            SphereCastResult result;
            const float d = SpherecastPrimitive(poses_[i], s, input, result);
            // The limit includes the radius, as the distances do, but has no margin: a touch at
            // exactly the end of the travel is left out here.
            if (!(d >= 0.0f && d < input.radius + input.maxDistance && result.hit)) return;
            base.point = result.point;
            base.normal = result.normal;
            base.distance = d;
            add(base);
        });
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
