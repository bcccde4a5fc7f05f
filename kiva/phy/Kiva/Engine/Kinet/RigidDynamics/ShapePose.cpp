/*
 * Turns body placements into world matrices and bounding boxes for shapes, and answers geometric
 * questions about the result. Data flows one way: quaternion and position make the body's matrix,
 * that matrix and the shape's local one make the pose, and the pose and the sizes make the box.
 * UpdateBodyMatrices therefore has to run before UpdateShapePoses for the poses to follow a move.
 * Matrices keep their axes in rows 0 to 2 and the translation in row 3, and the hand-written
 * arithmetic here relies on that. The normal, usability and core segment functions read a finished
 * pose and leave it unchanged.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <Kiva/Engine/Kinet/RigidDynamics/RotationMath.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {
namespace {

float Dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

Vector Scaled(const Vector& a, float s) { return Vector(a.x * s, a.y * s, a.z * s, 0.0f); }

// A zero vector comes back as zero instead of NaN, and so does one with a NaN entry, since the
// comparison with 0 then fails.
Vector Unit(const Vector& v) {
    const float l = std::sqrt(Dot3(v, v));
    return l > 0.0f ? Vector(v.x / l, v.y / l, v.z / l, 0.0f) : Vector(0, 0, 0, 0);
}

// The box of the eight corners of a local box through m.
void CornerBox(const Vector& lo, const Vector& hi, const Matrix44& m, Vector& min, Vector& max) {
#if defined(__SSE2__)
    // Each corner as the matrix's point transform makes it, ((x row0 + y row1) + z row2) +
    // row3 in every lane, with the six products shared by the corners; the bounds taken as
    // (w < bound ? w : bound) per lane like std::min and std::max.
    const __m128 r0 = _mm_load_ps(&m[0].x), r1 = _mm_load_ps(&m[1].x), r2 = _mm_load_ps(&m[2].x);
    // These loads and the two stores below are the aligned kind, so the matrix rows and both
    // result vectors must sit on 16-byte boundaries.
    const __m128 r3 = _mm_load_ps(&m[3].x);
    const __m128 xs[2] = {_mm_mul_ps(_mm_set1_ps(lo.x), r0), _mm_mul_ps(_mm_set1_ps(hi.x), r0)};
    const __m128 ys[2] = {_mm_mul_ps(_mm_set1_ps(lo.y), r1), _mm_mul_ps(_mm_set1_ps(hi.y), r1)};
    const __m128 zs[2] = {_mm_mul_ps(_mm_set1_ps(lo.z), r2), _mm_mul_ps(_mm_set1_ps(hi.z), r2)};
    // The box starts inside out, so the first corner with ordinary numbers replaces both bounds.
    __m128 low = _mm_set1_ps(INFINITY), high = _mm_set1_ps(-INFINITY);
    for (int c = 0; c < 8; ++c) {
        // The bits of c choose the low or high end of each axis: c = 5 takes hi.x, lo.y and hi.z.
        const __m128 w = _mm_add_ps(_mm_add_ps(_mm_add_ps(xs[c & 1], ys[(c >> 1) & 1]), zs[(c >> 2) & 1]), r3);
        // The operand order matters: when w is NaN in a lane the second operand is returned, so
        // the bound stays as it was, just as in the scalar branch.
        low = _mm_min_ps(w, low);
        high = _mm_max_ps(w, high);
    }
    _mm_store_ps(&min.x, low);
    _mm_store_ps(&max.x, high);
#else
    min = Vector(INFINITY, INFINITY, INFINITY, 1.0f);
    max = Vector(-INFINITY, -INFINITY, -INFINITY, 1.0f);
    for (int c = 0; c < 8; ++c) {
        const Vector p((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z, 1.0f);
        Vector w;
        m.transformPoint(w, p);
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], w[a]);
            max[a] = std::max(max[a], w[a]);
        }
    }
#endif
    min.w = max.w = 1.0f;
}

// Two unit tangents perpendicular to a unit normal.
void Tangents(const Vector& n, Vector& t1, Vector& t2) {
    // The cross product with a helper almost parallel to n would be close to zero, so a normal
    // near the x axis takes y instead. For n = (0, 1, 0) the helper is x, t1 becomes (0, 0, 1) and
    // t2 (1, 0, 0).
    const Vector helper = std::fabs(n.x) < 0.9f ? Vector(1, 0, 0, 0) : Vector(0, 1, 0, 0);
    t1 = Unit(Vector(helper.y * n.z - helper.z * n.y, helper.z * n.x - helper.x * n.z, helper.x * n.y - helper.y * n.x, 0));
    t2 = Vector(n.y * t1.z - n.z * t1.y, n.z * t1.x - n.x * t1.z, n.x * t1.y - n.y * t1.x, 0);
}

// Dot products with the rows undo the rotation only while the rows are unit length and
// perpendicular. The translation is not removed here, so callers pass a difference from the
// centre, not a point.
Vector ToLocal(const Matrix44& m, const Vector& d) { return Vector(Dot3(d, m[0]), Dot3(d, m[1]), Dot3(d, m[2]), 0.0f); }

Vector FromLocal(const Matrix44& m, const Vector& l) {
    return Vector(l.x * m[0].x + l.y * m[1].x + l.z * m[2].x, l.x * m[0].y + l.y * m[1].y + l.z * m[2].y,
                  l.x * m[0].z + l.y * m[1].z + l.z * m[2].z, 0.0f);
}

// The ellipsoid's gradient direction at a local point, taken back to the world.
Vector EllipsoidNormal(const Matrix44& m, const Vector& radii, const Vector& q) {
    // Dividing by the squared radii tilts the normal towards the short axes: with radii (2, 1, 1),
    // q = (1, 0.8, 0) gives (0.25, 0.8, 0) before it is made unit length.
    const Vector g(q.x / (radii.x * radii.x), q.y / (radii.y * radii.y), q.z / (radii.z * radii.z), 0.0f);
    return Unit(FromLocal(m, g));
}

}  // namespace

void UpdateBodyMatrices(BodyData* bodies, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        BodyData& b = bodies[i];
        if (!(b.flags & kBodyActive)) continue;
        b.matrix = RowsFromQuaternion(b.orientation);
        // The assignment above replaces the whole matrix, so the position has to be written after
        // it.
        b.matrix[3] = Vector(b.position.x, b.position.y, b.position.z, 1.0f);
    }
}

void UpdateShapePoses(const ShapeData* shapes, ShapePose* poses, std::int32_t count, const BodyData* bodies) {
    for (std::int32_t i = 0; i < count; ++i) {
        const ShapeData& s = shapes[i];
        // Tested before owner is used as an index, so an inactive record's owner is never followed
        // and its pose stays as it was.
        if (!(s.flags & kShapeActive)) continue;
        const BodyData& b = bodies[s.owner];
        ShapePose& pose = poses[i];
        pose.tolerance = 0.5f * b.tolerance;
        pose.resting = b.resting >= 10 ? 1 : 0;
        pose.bodyFlags = b.flags;
        // Tolerance, resting mark and flags are refreshed even for a resting body; the matrix and
        // box are not. A move reaches the pose only once the body's resting count is below 10.
        if (pose.resting) continue;
        // The product goes into the first argument and takes shape space through body space to the
        // world. The bounds below need it finished.
        b.matrix.multiply(pose.matrix, s.local);
        ComputeShapeBounds(s, pose.matrix, pose.boundsMin, pose.boundsMax);
    }
}

void SphereBounds(const ShapeData& s, const Matrix44& m, Vector& min, Vector& max) {
    const float r = s.params.x;
    const Vector& t = m[3];
    min = Vector(t.x - r, t.y - r, t.z - r, 1.0f);
    max = Vector(t.x + r, t.y + r, t.z + r, 1.0f);
}

void CapsuleBounds(const ShapeData& s, const Matrix44& m, Vector& min, Vector& max) {
    // With radius 1 and params.y = 4, an upright capsule at the origin has its cap centres at y =
    // -2 and 2 and its box from -3 to 3.
    const float r = s.params.x, h = s.params.y * 0.5f;
    const Vector& t = m[3];
    const Vector a(t.x - h * m[1].x, t.y - h * m[1].y, t.z - h * m[1].z, 1.0f);
    const Vector b(t.x + h * m[1].x, t.y + h * m[1].y, t.z + h * m[1].z, 1.0f);
    min = Vector(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::min(a.z, b.z) - r, 1.0f);
    max = Vector(std::max(a.x, b.x) + r, std::max(a.y, b.y) + r, std::max(a.z, b.z) + r, 1.0f);
}

void EllipseBounds(const ShapeData& s, const Matrix44& m, Vector& min, Vector& max) {
    const Vector& r = s.params;
    // Boxes the corners of the ellipsoid's local box, which is simple but loose when turned: radii
    // of 1 turned 45 degrees about z reach about 1.41 in x and y, not 1.
    CornerBox(Vector(-r.x, -r.y, -r.z, 1), Vector(r.x, r.y, r.z, 1), m, min, max);
}

void HemiSphereBounds(const ShapeData& s, const Matrix44& m, Vector& min, Vector& max) {
    const Vector& r = s.params;
    // The origin lies inside the solid, not on its flat face: with r.y = 2 the box runs from -0.75
    // at the face to 1.25 at the top of the dome.
    CornerBox(Vector(-r.x, -0.375f * r.y, -r.z, 1), Vector(r.x, 0.625f * r.y, r.z, 1), m, min, max);
}

void ComputeShapeBounds(const ShapeData& s, const Matrix44& m, Vector& min, Vector& max) {
    switch (s.kind) {
    case kBox: {
        const Vector& h = s.params;
        CornerBox(Vector(-h.x, -h.y, -h.z, 1), Vector(h.x, h.y, h.z, 1), m, min, max);
        return;
    }
    case kSphere: SphereBounds(s, m, min, max); return;
    case kPlane: {
        // The local box from -1e15 to +0.5 along the normal and +-1e15 along two tangents.
        const Vector n = Unit(s.params);
        Vector t1, t2;
        Tangents(n, t1, t2);
        Matrix44 frame;
        // The normal becomes the frame's y axis, so the y range of the box below runs along it.
        // The zero translation puts the plane through the pose's origin.
        frame[0] = t1, frame[1] = n, frame[2] = t2, frame[3] = Vector(0, 0, 0, 1);
        Matrix44 world;
        m.multiply(world, frame);
        // The extents are huge but finite: an infinity times a zero axis component would put NaN
        // into the corners.
        CornerBox(Vector(-1e15f, -1e15f, -1e15f, 1), Vector(1e15f, 0.5f, 1e15f, 1), world, min, max);
        return;
    }
    case kCapsule:
    // A cylinder borrows the capsule's box, which encloses it but reaches up to one radius past
    // the flat ends.
    case kCylinder: CapsuleBounds(s, m, min, max); return;
    case kEllipse: EllipseBounds(s, m, min, max); return;
    case kHemiSphere: HemiSphereBounds(s, m, min, max); return;
    case kConvex:
        // The hull's local bounds are kept with its object; the record carries them in params.
        CornerBox(s.params, s.params2, m, min, max);
        return;
    case kTriangleMesh: {
        Vector lo = s.params, hi = s.params2;
        if (s.nonUnitScale) {
            for (int a = 0; a < 3; ++a) {
                // A negative scale swaps the two ends, so they are sorted again: -1 and 3 scaled
                // by -2 give 2 and -6, stored as -6 and 2.
                const float p = lo[a] * s.scale[a], q = hi[a] * s.scale[a];
                lo[a] = std::min(p, q);
                hi[a] = std::max(p, q);
            }
        }
        CornerBox(lo, hi, m, min, max);
        return;
    }
    default: {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        min = max = Vector(nan, nan, nan, nan);
        return;
    }
    }
}

bool GetShapeNormal(const ShapePose& pose, const ShapeData& s, const Vector& p, Vector& out) {
    const Matrix44& m = pose.matrix;
    const Vector& t = m[3];
    const Vector d = Sub(p, t);
    switch (s.kind) {
    case kBox: {
        Vector u[3];
        float c[3];
        for (int i = 0; i < 3; ++i) {
            // Dividing by the half size makes each coordinate 1 or -1 on its own pair of faces, so
            // long and short sides compare fairly: half sizes (4, 1, 1) and local point (2, 0.9,
            // 0) give 0.5 and 0.9, and y wins.
            u[i] = Scaled(m[i], 1.0f / s.params[i]);
            c[i] = Dot3(u[i], d);
        }
        // Ties favour y over x and over z, and x over z.
        int best = 1;
        if (std::fabs(c[0]) > std::fabs(c[best])) best = 0;
        if (std::fabs(c[2]) > std::fabs(c[best])) best = 2;
        out = Unit(c[best] < 0.0f ? Scaled(u[best], -1.0f) : u[best]);
        return true;
    }
    case kSphere:
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) out = Unit(d);
        return true;
    case kPlane: out = FromLocal(m, s.params); return true;
    case kCapsule: {
        const float h = s.params.y * 0.5f;
        // The nearest point of the core segment: past an end it stays at the cap centre, so the
        // normal fans out over the cap. std::clamp needs h not to be negative, which ShapeUsable
        // checks.
        const float along = std::clamp(Dot3(m[1], d), -h, h);
        out = Unit(Sub(d, Scaled(m[1], along)));
        return true;
    }
    case kCylinder: {
        // The cap when the point lies nearer its plane than the side (a fixed band would take
        // all of a small cylinder for its caps).
        const float h = s.params.y * 0.5f;
        const float along = Dot3(m[1], d);
        const Vector radial = Sub(d, Scaled(m[1], along));
        const float toSide = std::fabs(s.params.x - std::sqrt(Dot3(radial, radial)));
        // Negative beyond the cap's plane, so such a point goes to the cap however near the side
        // is. With radius 1 and height 4, a point 0.9 from the axis and 1.5 up has 0.1 to the side
        // and 0.5 to the cap, and takes the side.
        const float toCap = h - std::fabs(along);
        // The second test catches points on the axis, where radial has no direction to normalise.
        if (toCap <= toSide || !(Dot3(radial, radial) > 0.0f)) out = Scaled(m[1], along < 0.0f ? -1.0f : 1.0f);
        else out = Unit(radial);
        return true;
    }
    case kEllipse: out = EllipsoidNormal(m, s.params, ToLocal(m, d)); return true;
    case kHemiSphere: {
        // Moves the origin from the pose's centre to the middle of the flat face, so that q.y = 0
        // is the face and the dome is centred at zero.
        const Vector e = Vector(d.x + 0.375f * s.params.y * m[1].x, d.y + 0.375f * s.params.y * m[1].y,
                                d.z + 0.375f * s.params.y * m[1].z, 0.0f);
        const Vector q = ToLocal(m, e);
        // The flat face when the point lies nearer its plane than the dome (measured in the
        // dome's scaled frame by its smallest radius), whatever the shape's size.
        const Vector u(q.x / s.params.x, q.y / s.params.y, q.z / s.params.z, 0.0f);
        const float smallest = std::fmin(s.params.x, std::fmin(s.params.y, s.params.z));
        const float toDome = std::fabs(1.0f - std::sqrt(Dot3(u, u))) * smallest;
        if (q.y <= toDome) out = Scaled(m[1], -1.0f);
        else out = EllipsoidNormal(m, s.params, q);
        return true;
    }
    default: return false;
    }
}

bool ShapeUsable(const ShapeData& s, const ShapePose& pose) {
#if defined(__SSE2__)
    // x - x is zero exactly when x is finite (infinities and NaN give NaN): the twelve
    // tests at once, without a branch for each.
    const __m128 zero = _mm_setzero_ps();
    __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (int r = 0; r < 4; ++r) {
        const __m128 v = _mm_load_ps(&pose.matrix[r].x);
        finite = _mm_and_ps(finite, _mm_cmpeq_ps(_mm_sub_ps(v, v), zero));
    }
    // The mask 7 drops the fourth lane: the w entries of the rows are not judged, as in the scalar
    // branch.
    if ((_mm_movemask_ps(finite) & 7) != 7) return false;
#else
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(pose.matrix[r][c])) return false;
#endif
    const Vector& p = s.params;
    // NaN fails both comparisons, so this one test refuses it along with zero, negative and
    // infinite sizes.
    auto size = [](float v) { return v > 0.0f && v < HUGE_VALF; };
    switch (s.kind) {
    case kBox:
    case kEllipse:
    case kHemiSphere: return size(p.x) && size(p.y) && size(p.z);
    case kSphere: return size(p.x);
    case kCapsule: return size(p.x) && p.y >= 0.0f && p.y < HUGE_VALF;  // height 0: a sphere
    case kCylinder: return size(p.x) && size(p.y);
    case kPlane:
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p.x * p.x + p.y * p.y + p.z * p.z > 0.0f;
    default: return true;
    }
}

void CapsuleCoreSegment(const ShapeData& s, const ShapePose& pose, Vector& a, Vector& b) {
    // For a height of 0 both ends fall on the centre, so users of the segment must cope with zero
    // length.
    const float h = s.params.y * 0.5f;
    const Matrix44& m = pose.matrix;
    a = Vector(m[3].x - h * m[1].x, m[3].y - h * m[1].y, m[3].z - h * m[1].z, 1.0f);
    b = Vector(m[3].x + h * m[1].x, m[3].y + h * m[1].y, m[3].z + h * m[1].z, 1.0f);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
