/*
 * Decides whether two convex shapes overlap by steering a simplex of support-point differences
 * towards the origin, and on request gives a point for each shape. A round asks both shapes for
 * their farthest points along opposite directions, stores the difference in the simplex and keeps
 * the subset nearest the origin, whose closest point v sets the next directions. Rounds go on
 * until a direction separates the shapes, v comes within tolerance of the origin, four points
 * enclose it, or progress stalls. The hull-against-primitive queries wrap the primitive in a
 * support object and move the pair into its frame before running the same loop.
 */
#include <Kiva/Engine/Kinet/Collision/Convex/Gjk.h>

#include <cfloat>
#include <cmath>

namespace Varn::Kiva::Engine::Kinet::Collision::Convex {
namespace {

// The largest finite float: a running minimum starts here and a running maximum at its negative,
// so the first ordinary value replaces it.
constexpr float kBig = 3.4028235e38f;
// Thresholds at shape size 5, scaled with the shapes (determinants of a set of k points as
// size^(2(k-1)), squared distances as size^2), so a pair answers alike at every size.
constexpr float kAccept = 0.001f;
constexpr float kDuplicate = 1.0000001e-6f;
constexpr float kAcceptSize = 1.0f / 25.0f;  // 1 / size^2 at which the thresholds are as given
constexpr float kTolerance = 0.01f;
// Coordinates of this magnitude carry rounding of about this much: loops stop chasing it.
constexpr float kNoise = 8.0f * FLT_EPSILON;
// Rounds in a row without a smaller |w|^2 before a query gives up and answers as overlapping.
constexpr std::int32_t kStallLimit = 99;

inline float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
inline Vector Cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
// Unit vector by a refined reciprocal square root; a zero vector stays as it is.
inline Vector Normalise(const Vector& v) {
    const float s = Dot(v, v);
    if (!(s > 0.0f)) return v;
    float y = 1.0f / std::sqrt(s);
    // One Newton step for 1 / sqrt(s), y * (1.5 - 0.5 * s * y * y), which removes most of the
    // rounding error left in y.
    y = 1.5f * y - 0.5f * s * y * y * y;
    return Vector(v.x * y, v.y * y, v.z * y, 0.0f);
}
inline Vector Point(float x, float y, float z) { return Vector(x, y, z, 1.0f); }

// Directions into a frame through its transposed rotation; points out of it.
inline Vector DirIn(const Matrix44& m, const Vector& d) { return Vector(Dot(d, m[0]), Dot(d, m[1]), Dot(d, m[2]), 0.0f); }
inline Vector PointOut(const Matrix44& m, const Vector& p) {
    Vector out;
    m.transformPoint(out, p);
    out.w = 1.0f;
    return out;
}
// The w component counts too, so GjkContact passes positions with w set to 0; a point's w of 1
// would otherwise raise the noise estimate.
float MaxAbs(const Vector& v) {
    return std::fmax(std::fmax(std::fabs(v.x), std::fabs(v.y)), std::fmax(std::fabs(v.z), std::fabs(v.w)));
}
// Stands in for the scale of a frame: at least 0.577 and at most 1 for a pure rotation, and
// growing in proportion with a uniform scale.
float MaxAbsRotation(const Matrix44& m) { return std::fmax(std::fmax(MaxAbs(m[0]), MaxAbs(m[1])), MaxAbs(m[2])); }

// The simplex workspace with Johnson's distance sub-algorithm.
struct Simplex {
    // Slot i of the three arrays belongs together: a support point of each shape and their
    // difference w. GjkIntersect keeps a and b in A's frame, GjkContact keeps each in its own
    // shape's frame.
    Vector a[4], b[4], w[4];
    // Mask of the slots that form the current simplex; slot i is bit i. A slot whose bit is clear
    // is free and may be overwritten.
    std::uint32_t bits = 0;
    std::int32_t last = 0;
    std::uint32_t lastBit = 0;
    // The current simplex plus the slot just filled. The queries must set it before Step, because
    // the determinants and Accepts both read it.
    std::uint32_t allBits = 0;
    // det[x][i] is the unnormalised weight of point i in the closest point of the subset with mask
    // x. Entries stay valid between rounds while their points keep their slots, so only subsets
    // with the new point are computed again.
    float det[16][4] = {};
    float dot[4][4] = {};
    float accept[5] = {kAccept, kAccept, kAccept, kAccept, kAccept};  // by set size
    float duplicate = kDuplicate;

    // size: the larger shape's; noise: the rounding of the coordinates the points carry.
    // The thresholds are those a shape of size 5 met with the fixed ones, scaled with the
    // shapes (a fixed 0.001 grows stricter as shapes shrink, and turned small pairs apart).
    void SetScale(float size, float noise) {
        // Size 5 gives a factor of 1 and leaves the thresholds as they are. Size 10 gives 100 / 25
        // = 4, so accept[2], accept[3] and accept[4] become 0.004, 0.016 and 0.064.
        const float s2 = size * size * kAcceptSize;
        for (int k = 2; k <= 4; ++k) accept[k] = accept[k - 1] * s2;
        // The squared rounding noise is a floor: far from the origin the same support point can
        // come back slightly moved and must still count as a repeat.
        duplicate = std::fmax(kDuplicate * s2, noise * noise);
    }

    // Needs at least one clear bit. The queries guarantee it by leaving their loops as soon as
    // bits is 15. With bits 0101 in binary the new point goes to slot 1 and lastBit is 2.
    void TakeFreeSlot() {
        last = 0;
        while (bits & (1u << last)) ++last;
        lastBit = 1u << last;
    }
    // Compares only with points still in the simplex; a point dropped in an earlier round may come
    // back without being seen as a repeat.
    bool IsDuplicate(const Vector& p) const {
        for (int i = 0; i < 4; ++i) {
            if (!(bits & (1u << i))) continue;
            const float dx = p.x - w[i].x, dy = p.y - w[i].y, dz = p.z - w[i].z, dw = p.w - w[i].w;
            if (dx * dx + dy * dy + dz * dz + dw * dw <= duplicate) return true;
        }
        return false;
    }
    // Johnson's recursion: the weight of a point added to a subset is the sum, over that subset,
    // of each weight times a difference of dot products. Smaller subsets must therefore be ready
    // before larger ones. w[last], bits and allBits have to be set first.
    void UpdateDeterminants() {
        const int l = last;
        for (int i = 0; i < 4; ++i)
            if (bits & (1u << i)) dot[i][l] = dot[l][i] = Dot(w[i], w[l]);
        dot[l][l] = Dot(w[l], w[l]);
        det[lastBit][l] = 1.0f;
        for (int j = 0; j < 4; ++j) {
            if (!(bits & (1u << j))) continue;
            const std::uint32_t sj = 1u << j, s2 = sj | lastBit;
            // The weights of a pair are crosswise. For w[j] = (2, 0, 0) and w[l] = (-1, 0, 0) they
            // are 1 + 2 = 3 for j and 4 + 2 = 6 for l, so the closest point is (3 * 2 - 6) / 9 =
            // 0, the origin itself.
            det[s2][j] = dot[l][l] - dot[l][j];
            det[s2][l] = dot[j][j] - dot[j][l];
            // Taking k below j visits each triangle once, and the pair of k with the new point was
            // already filled when the outer loop stood at k.
            for (int k = 0; k < j; ++k) {
                if (!(bits & (1u << k))) continue;
                const std::uint32_t sk = 1u << k, s3 = s2 | sk;
                det[s3][j] = det[sk | lastBit][k] * (dot[k][k] - dot[k][j]) +
                             det[sk | lastBit][l] * (dot[l][k] - dot[l][j]);
                det[s3][k] = det[sj | lastBit][j] * (dot[j][j] - dot[j][k]) +
                             det[sj | lastBit][l] * (dot[l][j] - dot[l][k]);
                det[s3][l] = det[sj | sk][j] * (dot[j][k] - dot[j][l]) + det[sj | sk][k] * (dot[k][k] - dot[k][l]);
            }
        }
        // Only a full set has a tetrahedron. Rows 14, 13, 11 and 7 are the triangles that leave
        // out point 0, 1, 2 and 3; the one without the new point is still there from an earlier
        // round.
        if (allBits == 15) {
            det[15][0] = det[14][1] * (dot[1][1] - dot[1][0]) + det[14][2] * (dot[2][1] - dot[2][0]) +
                         det[14][3] * (dot[3][1] - dot[3][0]);
            det[15][1] = det[13][0] * (dot[0][0] - dot[0][1]) + det[13][2] * (dot[2][0] - dot[2][1]) +
                         det[13][3] * (dot[3][0] - dot[3][1]);
            det[15][2] = det[11][0] * (dot[0][0] - dot[0][2]) + det[11][1] * (dot[1][0] - dot[1][2]) +
                         det[11][3] * (dot[3][0] - dot[3][2]);
            det[15][3] = det[7][0] * (dot[0][0] - dot[0][3]) + det[7][1] * (dot[1][0] - dot[1][3]) +
                         det[7][2] * (dot[2][0] - dot[2][3]);
        }
    }
    // A subset holds the closest point when its own weights are all clearly positive and no stored
    // point outside it would gain a clearly positive weight by joining. The full set has no
    // outside points, so n + 1 never goes past accept[4].
    bool Accepts(std::uint32_t x) const {
        const int n = __builtin_popcount(x);
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t bit = 1u << i;
            if (!(allBits & bit)) continue;
            if (x & bit) {
                // Written as a negated comparison so that a NaN weight rejects the subset.
                if (!(det[x][i] > accept[n])) return false;
            } else if (det[x | bit][i] > accept[n + 1]) {
                return false;
            }
        }
        return true;
    }
    // Turns the weights of subset x into a point by dividing by their sum: weights 3 and 6 become
    // 1/3 and 2/3. Since w is a minus b, the same weights applied to the a and b arrays give the
    // matching point on each shape.
    Vector Combine(const Vector* points, std::uint32_t x) const {
        Vector sum(0.0f, 0.0f, 0.0f, 0.0f);
        float total = 0.0f;
        for (int i = 0; i < 4; ++i) {
            if (!(x & (1u << i))) continue;
            sum = Vector(sum.x + det[x][i] * points[i].x, sum.y + det[x][i] * points[i].y,
                         sum.z + det[x][i] * points[i].z, 0.0f);
            total += det[x][i];
        }
        if (!(total > 0.0f)) return Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return Point(sum.x / total, sum.y / total, sum.z / total);
    }
    // The closest subset to the origin after w[last] was stored; v its closest point.
    bool Step(Vector& v) {
        UpdateDeterminants();
        // Counts down through the masks inside bits, so the full simplex is tried before its
        // parts. For bits 5 it tries 5, 4 and 1 and skips 3 and 2. Each candidate gets the new
        // point added, since the closest subset must contain it once it has brought progress.
        for (std::uint32_t s = bits; s >= 1; --s) {
            if (s & ~bits) continue;
            const std::uint32_t x = s | lastBit;
            if (!Accepts(x)) continue;
            bits = x;
            v = Combine(w, x);
            v.w = 0.0f;
            return true;
        }
        // The loop never tries the new point alone, which is also the sole candidate in the first
        // round when bits is 0.
        if (Accepts(lastBit)) {
            bits = lastBit;
            v = w[last];
            v.w = 0.0f;
            return true;
        }
        // No subset passed the thresholds, so bits and v keep their previous values; both queries
        // then answer no overlap.
        return false;
    }
};

// The inverse of an affine frame through the adjugate and a refined reciprocal determinant.
Matrix44 InverseFrame(const Matrix44& m) {
    Matrix44 out;
    m.inverseAffine(out);
    return out;
}

}  // namespace

// ---- support objects ----

Vector SphereGjkObject::Support(const Vector& d) const {
    // A zero direction, as when the two origins coincide, gives the centre instead of a division
    // by zero.
    if (!(Dot(d, d) > 0.0f)) return Point(0.0f, 0.0f, 0.0f);
    const Vector n = Normalise(d);
    return Point(p.x * n.x, p.x * n.y, p.x * n.z);
}
// Pushes q along its ray from the centre onto the sphere; a point exactly at the centre has no ray
// and stays there.
Vector SphereGjkObject::ProjectToSurface(const Vector& q) const {
    const Vector n = Normalise(Vector(q.x, q.y, q.z, 0.0f));
    return Point(p.x * n.x, p.x * n.y, p.x * n.z);
}

// A zero component takes the positive side, so the answer is a corner even for a zero direction.
Vector BoxGjkObject::Support(const Vector& d) const {
    return Point(d.x >= 0.0f ? p.x : -p.x, d.y >= 0.0f ? p.y : -p.y, d.z >= 0.0f ? p.z : -p.z);
}
// Moves q to the nearest face on its own side by changing one coordinate. With half extents (1, 2,
// 3) and q = (0.9, 0.5, 1) the gaps are 0.1, 1.5 and 2, giving (1, 0.5, 1). The other coordinates
// are not clamped, so the result lies on the box only when q was within it along those axes.
Vector BoxGjkObject::ProjectToSurface(const Vector& q) const {
    const Vector c(q.x >= 0.0f ? p.x : -p.x, q.y >= 0.0f ? p.y : -p.y, q.z >= 0.0f ? p.z : -p.z, 1.0f);
    const float gx = std::fabs(c.x - q.x), gy = std::fabs(c.y - q.y), gz = std::fabs(c.z - q.z);
    Vector out(q.x, q.y, q.z, 1.0f);
    if (gx < gy && gx < gz) out.x = c.x;
    else if (gy < gz) out.y = c.y;
    else out.z = c.z;
    return out;
}
// The largest half extent, not the distance to a corner; the queries use sizes just to scale their
// tolerances.
float BoxGjkObject::GetSize() const { return std::fmax(p.x, std::fmax(p.y, p.z)); }

// The farthest point of the ellipsoid of radii r along d: r (x) r (x) d / |r (x) d| (the
// sphere's support mapped through the radii); radii times the unit direction falls short.
static Vector EllipsoidSupport(const Vector& r, float dx, float dy, float dz) {
    // With radii (2, 1, 1) and d = (1, 1, 0), s is (2, 1, 0) and l2 is 5, giving about (1.789,
    // 0.447, 0), which reaches 2.236 along d. Radii times the unit direction would reach only
    // 2.121.
    const float sx = r.x * dx, sy = r.y * dy, sz = r.z * dz;
    const float l2 = sx * sx + sy * sy + sz * sz;
    if (!(l2 > 0.0f)) return Point(0.0f, 0.0f, 0.0f);
    const float k = 1.0f / std::sqrt(l2);
    return Point(r.x * sx * k, r.y * sy * k, r.z * sz * k);
}

Vector EllipseGjkObject::Support(const Vector& d) const {
    return EllipsoidSupport(p, d.x, d.y, d.z);
}
// Works in the space where the ellipsoid is a unit sphere, then scales back. The result is where
// the ray from the centre through q meets the surface, not the nearest surface point. The radii
// must not be zero, as they divide q.
Vector EllipseGjkObject::ProjectToSurface(const Vector& q) const {
    const Vector n = Normalise(Vector(q.x / p.x, q.y / p.y, q.z / p.z, 0.0f));
    return Point(p.x * n.x, p.y * n.y, p.z * n.z);
}
float EllipseGjkObject::GetSize() const { return std::fmax(p.x, std::fmax(p.y, p.z)); }

Vector HemiSphereGjkObject::Support(const Vector& d) const {
    // Upwards the dome's own farthest point; downwards the rim's (the flat face's edge),
    // or the face's centre straight down.
    const Vector c = d.y >= 0.0f ? EllipsoidSupport(p, d.x, d.y, d.z) : EllipsoidSupport(p, d.x, 0.0f, d.z);
    // Both cases are worked out about the centre of the flat face, then shifted down to the
    // shape's own origin. With p.y = 1 the face lies at -0.375 and the top at 0.625.
    return Point(c.x, c.y - 0.375f * p.y, c.z);
}
// Finds one candidate on the dome and one on the flat face and returns the nearer; equal distances
// go to the dome.
Vector HemiSphereGjkObject::ProjectToSurface(const Vector& q) const {
    const float face = -0.375f * p.y;
    const Vector n = Normalise(Vector(q.x / p.x, (q.y - face) / p.y, q.z / p.z, 0.0f));
    const Vector dome(p.x * n.x, p.y * n.y + face, p.z * n.z, 1.0f);
    const float toDome = (q.x - dome.x) * (q.x - dome.x) + (q.y - dome.y) * (q.y - dome.y) + (q.z - dome.z) * (q.z - dome.z);
    const float toFace = (face - q.y) * (face - q.y);
    if (toDome > toFace) return Point(q.x, face, q.z);
    return dome;
}
float HemiSphereGjkObject::GetSize() const { return std::fmax(p.x, std::fmax(p.y, p.z)); }

Vector CylinderGjkObject::Support(const Vector& d) const {
    const float cy = d.y >= 0.0f ? 0.5f * p.y : -0.5f * p.y;
    const Vector h(d.x, 0.0f, d.z, 0.0f);
    if (Dot(h, h) > 0.0f) {
        const Vector n = Normalise(h);
        return Point(p.x * n.x, cy, p.x * n.z);
    }
    // Straight up or down, all points of the cap are equally far, so a fixed point on the rim
    // serves as well as another.
    return Point(p.x, cy, 0.0f);
}
Vector CylinderGjkObject::ProjectToSurface(const Vector& q) const {
    const float cy = q.y >= 0.0f ? 0.5f * p.y : -0.5f * p.y;
    const float dy = q.y - cy, dw = q.w - 1.0f;
    // A point closer to the nearer cap's centre than the radius goes to that cap, otherwise out to
    // the side. With radius 1 and height 4, (0.5, 1.9, 0) goes to (0.5, 2, 0), while (0.5, 0.5, 0)
    // is 1.58 from the cap centre and goes to (1, 0.5, 0).
    if (p.x * p.x > q.x * q.x + dy * dy + q.z * q.z + dw * dw) return Point(q.x, cy, q.z);
    const Vector o = Normalise(Vector(q.x, 0.0f, q.z, 0.0f));
    const float k = p.x - (q.x * o.x + q.z * o.z);
    return Point(q.x + k * o.x, q.y, q.z + k * o.z);
}
// The full height enters here, not its half: radius 1 and height 4 give a size of 4, though the
// farthest point is about 2.24 from the centre.
float CylinderGjkObject::GetSize() const { return std::fmax(p.x, p.y); }

Vector CapsuleGjkObject::Support(const Vector& d) const {
    // The farthest cap centre plus the radius along d: bending d towards the equator first
    // gives points short of the surface, and GJK then misses overlaps.
    const float cy = d.y >= 0.0f ? 0.5f * p.y : -0.5f * p.y;
    const Vector a(d.x, d.y, d.z, 0.0f);
    if (!(Dot(a, a) > 0.0f)) return Point(0.0f, cy, 0.0f);
    const Vector n = Normalise(a);
    return Point(p.x * n.x, cy + p.x * n.y, p.x * n.z);
}
Vector CapsuleGjkObject::ProjectToSurface(const Vector& q) const {
    const float r = p.x, l = 0.5f * p.y;
    // Past a cap centre the surface is that cap's sphere, between the two it is the side. With
    // radius 1 and height 4, (0, 2.5, 0) is measured from (0, 2, 0) and lands on (0, 3, 0).
    if (q.y < -l || q.y > l) {
        const float cy = q.y > l ? l : -l;
        const Vector n = Normalise(Vector(q.x, q.y - cy, q.z, 0.0f));
        return Point(r * n.x, cy + r * n.y, r * n.z);
    }
    const Vector n = Normalise(Vector(q.x, 0.0f, q.z, 0.0f));
    return Point(r * n.x, q.y, r * n.z);
}
float CapsuleGjkObject::GetSize() const { return std::fmax(p.x, p.y); }

Vector PlaneGjkObject::Support(const Vector& d) const {
    // The slab is a box on the unit normal and two unit tangents; a stored normal of another
    // length would stretch it.
    const Vector n = Normalise(Vector(p.x, p.y, p.z, 0.0f));
    // Takes the axis that n leans on less of x and y, which keeps the cross product at least about
    // 0.707 long and the tangents well defined.
    const Vector e = std::fabs(n.x) > std::fabs(n.y) ? Vector(0.0f, 1.0f, 0.0f, 0.0f) : Vector(1.0f, 0.0f, 0.0f, 0.0f);
    const Vector t1 = Normalise(Cross(n, e));
    const Vector t2 = Normalise(Cross(t1, n));
    const float s1 = Dot(d, t1) >= 0.0f ? 10.0f : -10.0f, s2 = Dot(d, t2) >= 0.0f ? 10.0f : -10.0f;
    const float along = Dot(d, n) > 0.0f ? 0.001f : -10.0f;
    return Point(s1 * t1.x + s2 * t2.x + along * n.x, s1 * t1.y + s2 * t2.y + along * n.y,
                 s1 * t1.z + s2 * t2.z + along * n.z);
}
Vector PlaneGjkObject::ProjectToSurface(const Vector& q) const {
    const float k = q.x * p.x + q.y * p.y + q.z * p.z + q.w * p.w;
    return Vector(q.x - k * p.x, q.y - k * p.y, q.z - k * p.z, q.w - k * p.w);
}

// Keeps the pointers and copies no array, so the arrays must outlive the proxy's use. A null
// vertex array counts as an empty hull. The cached vertex is dropped because its index belonged to
// the previous arrays, and the size is the farthest vertex's distance from the local origin.
void ConvexProxy::Setup(const Vector* vertices, std::int32_t vertexCount, const std::uint32_t* neighbourStarts,
                        const std::uint32_t* neighbours, const void* hull, const Vector* planes,
                        std::int32_t planeCount) {
    vertices_ = vertices;
    vertexCount_ = vertices ? vertexCount : 0;
    neighbourStarts_ = neighbourStarts;
    neighbours_ = neighbours;
    hull_ = hull;
    planes_ = planes;
    planeCount_ = planeCount;
    cached_ = -1;
    size_ = 0.0f;
    for (std::int32_t i = 0; i < vertexCount_; ++i) size_ = std::fmax(size_, std::sqrt(Dot(vertices[i], vertices[i])));
}

// The first call scans every vertex; with neighbour lists, later calls climb from the last answer,
// which is usually close because successive directions differ little. On a convex hull a vertex
// with no better neighbour is the farthest overall. The const call writes cached_, so one proxy
// must not be queried from two threads at once.
Vector ConvexProxy::Support(const Vector& d) const {
    if (vertexCount_ <= 0) return Point(0.0f, 0.0f, 0.0f);
    std::int32_t best = 0;
    if (cached_ >= 0 && cached_ < vertexCount_ && neighbourStarts_ && neighbours_) {
        best = cached_;
        float value = Dot(d, vertices_[best]);
        for (;;) {
            std::int32_t next = -1;
            float nextValue = value;
            // Each vertex's list ends one entry before the next vertex's list starts.
            for (std::uint32_t k = neighbourStarts_[best]; k + 1 < neighbourStarts_[best + 1]; ++k) {
                const std::int32_t n = std::int32_t(neighbours_[k]);
                if (n < 0 || n >= vertexCount_) continue;
                const float v = Dot(d, vertices_[n]);
                // Only a strictly larger value moves the walk, so flat faces with equal vertices
                // cannot make it circle forever.
                if (v > nextValue) nextValue = v, next = n;
            }
            if (next < 0) break;
            best = next;
            value = nextValue;
        }
    } else {
        float value = -kBig;
        for (std::int32_t i = 0; i < vertexCount_; ++i) {
            const float v = Dot(d, vertices_[i]);
            if (v > value) value = v, best = i;
        }
    }
    cached_ = best;
    const Vector& v = vertices_[best];
    return Point(v.x, v.y, v.z);
}

// ---- queries ----

bool GjkIntersect(const GjkObject& a, const GjkObject& b) {
    // B's frame relative to A's: a point of B maps into A's frame by rel.
    const Matrix44 aInverse = InverseFrame(a.frame);
    Matrix44 rel;
    aInverse.multiply(rel, b.frame);
    // The first guess is A's origin minus B's, in A's frame, where A itself needs no transform.
    // Coinciding origins give a zero v, which the support functions accept.
    Vector v(-rel[3].x, -rel[3].y, -rel[3].z, 0.0f);
    // The touching tolerance follows the shapes' sizes, not where the pair stands.
    const float size = std::fmax(a.GetSize(), b.GetSize() * MaxAbsRotation(rel));
    const float noise = kNoise * (size + std::sqrt(Dot(v, v)));
    // Shapes closer than this count as touching: with size 1, a gap below 0.01 is already an
    // overlap.
    const float tol = std::fmax(kTolerance * size, noise);
    const float tol2 = tol * tol;
    float best = kBig;
    std::int32_t stall = 0;
    Simplex s;
    s.SetScale(size, noise);
    // Converging input ends by the exits; degenerate or non-finite input by the stall rule
    // GjkContact has (99 steps without a new smallest |w|^2), answering as at convergence.
    for (;;) {
        s.TakeFreeSlot();
        const Vector bLocal = b.Support(DirIn(rel, v));
        const Vector bp = PointOut(rel, bLocal);
        const Vector ap = a.Support(Vector(-v.x, -v.y, -v.z, 0.0f));
        const Vector w = Sub(ap, bp);
        // w is the difference point least far along v. If even that one lies on v's side of the
        // origin, the origin is outside the difference of the shapes and they are apart. A
        // repeated w means no more progress while v is still beyond tolerance.
        if (Dot(v, w) > 0.0f || s.IsDuplicate(w)) return false;
        s.a[s.last] = ap;
        s.b[s.last] = bp;
        s.w[s.last] = w;
        s.allBits = s.lastBit | s.bits;
        if (!s.Step(v)) return false;
        // All four points were needed, so their tetrahedron encloses the origin. Leaving here also
        // keeps TakeFreeSlot from searching a full simplex.
        if (s.bits == 15) return true;
        if (Dot(v, v) < tol2) return true;
        const float w2 = Dot(w, w);
        if (w2 < best) {
            best = w2;
            stall = 0;
        } else if (++stall >= kStallLimit) {
            return true;
        }
    }
}

bool GjkContact(const GjkObject& a, const GjkObject& b, GjkResult& result) {
    // Cleared first, so every early return leaves a miss; the two points are then left as the
    // caller had them.
    result.hit = 0;
    const float size = std::fmax(a.GetSize() * MaxAbsRotation(a.frame), b.GetSize() * MaxAbsRotation(b.frame));
    // Both shapes stay in the frame their positions are given in, so rounding grows with distance
    // from the origin. It overtakes the 0.01 * size tolerance once coordinates are roughly 10,000
    // times the size.
    const float noise = kNoise * (size + std::fmax(MaxAbs(Vector(a.frame[3].x, a.frame[3].y, a.frame[3].z, 0.0f)),
                                                   MaxAbs(Vector(b.frame[3].x, b.frame[3].y, b.frame[3].z, 0.0f))));
    const float tol = std::fmax(kTolerance * size, noise);
    const float tol2 = tol * tol;
    float best = kBig;
    std::int32_t stall = 0;
    Simplex s;
    s.SetScale(size, noise);
    Vector v = Sub(a.frame[3], b.frame[3]);
    for (;;) {
        s.TakeFreeSlot();
        // Supports are stored in each shape's own frame, unlike in GjkIntersect, because
        // ProjectToSurface later expects local points.
        const Vector al = a.Support(DirIn(a.frame, Vector(-v.x, -v.y, -v.z, 0.0f)));
        const Vector bl = b.Support(DirIn(b.frame, v));
        const Vector w = Sub(PointOut(a.frame, al), PointOut(b.frame, bl));
        if (Dot(v, w) > 0.0f || s.IsDuplicate(w)) return false;
        s.a[s.last] = al;
        s.b[s.last] = bl;
        s.w[s.last] = w;
        s.allBits = s.lastBit | s.bits;
        if (!s.Step(v)) return false;
        const float w2 = Dot(w, w);
        if (w2 < best) {
            best = w2;
            stall = 0;
        } else {
            ++stall;
        }
        if (s.bits == 15) break;
        // The negated comparison also ends the loop on a NaN distance.
        if (!(Dot(v, v) > tol2) || stall >= kStallLimit) break;
    }
    // The simplex weights blend the stored local supports into one point per shape, which is then
    // moved to that shape's surface. A ConvexProxy has no projection of its own, so its blended
    // point is used unchanged.
    result.pointA = PointOut(a.frame, a.ProjectToSurface(s.Combine(s.a, s.bits)));
    result.pointB = PointOut(b.frame, b.ProjectToSurface(s.Combine(s.b, s.bits)));
    result.hit = 1;
    return true;
}

// Rewrites the frames of both objects for the query and puts them back before returning, so
// neither may be used elsewhere meanwhile. The points are mapped back even on a miss; read hit
// before using them.
GjkResult ConvexPrimitiveContact(ConvexProxy& proxy, PrimitiveGjkObject& primitive) {
    GjkResult result{};
    const Matrix44 proxyFrame = proxy.frame, primitiveFrame = primitive.frame;
    const Matrix44 inverse = InverseFrame(primitiveFrame);
    // Multiplies from the saved copy because the product is written into proxy.frame itself.
    inverse.multiply(proxy.frame, proxyFrame);
    primitive.frame.setIdentity();
    GjkContact(proxy, primitive, result);
    result.pointA = PointOut(primitiveFrame, result.pointA);
    result.pointB = PointOut(primitiveFrame, result.pointB);
    proxy.frame = proxyFrame;
    primitive.frame = primitiveFrame;
    return result;
}

GjkResult ConvexBoxContact(ConvexProxy& proxy, const Matrix44& box, const Vector& half) {
    BoxGjkObject object(box, half);
    return ConvexPrimitiveContact(proxy, object);
}

GjkResult ConvexSphereContact(ConvexProxy& proxy, const Vector& centre, float radius) {
    Matrix44 frame;
    frame.setIdentity();
    // A sphere looks the same from all sides, so an identity rotation at its centre is enough.
    frame[3] = Point(centre.x, centre.y, centre.z);
    SphereGjkObject object(frame, Vector(radius, 0.0f, 0.0f, 0.0f));
    return ConvexPrimitiveContact(proxy, object);
}

GjkResult ConvexPlaneContact(ConvexProxy& proxy, const Matrix44& plane, const Vector& params) {
    PlaneGjkObject object(plane, params);
    return ConvexPrimitiveContact(proxy, object);
}

GjkResult ConvexEllipsoidContact(ConvexProxy& proxy, const Matrix44& ellipse, const Vector& radii) {
    EllipseGjkObject object(ellipse, radii);
    return ConvexPrimitiveContact(proxy, object);
}

// With u = (1, 0, 0), s is 2, r about 0.707, qz -0.707 and qw 0.707, and row 1 becomes (1, 0, 0):
// the local y axis follows the segment. Coinciding ends give a zero u, which leaves the identity
// rotation at that point.
Matrix44 SegmentFrame(const Vector& a, const Vector& b) {
    const Vector u = Normalise(Sub(b, a));
    // Shortest-arc quaternion from (0, 1, 0) to u: (y x u, 1 + y.u) normalised.
    const float s = 2.0f + 2.0f * u.y;
    Matrix44 m;
    m.setIdentity();
    // For u straight down s falls to 0 and its reciprocal root has no finite value, so that
    // direction gets a fixed frame.
    if (s > 1e-12f) {
        float r = 1.0f / std::sqrt(s);
        r = 1.5f * r - 0.5f * s * r * r * r;
        const float qx = u.z * r, qy = 0.0f, qz = -u.x * r, qw = 0.5f * s * r;
        m[0] = Vector(1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qw * qz), 2 * (qx * qz - qw * qy), 0.0f);
        m[1] = Vector(2 * (qx * qy - qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qw * qx), 0.0f);
        m[2] = Vector(2 * (qx * qz + qw * qy), 2 * (qy * qz - qw * qx), 1 - 2 * (qx * qx + qy * qy), 0.0f);
    } else {
        m[1] = Vector(0.0f, -1.0f, 0.0f, 0.0f);  // straight down: half a turn about z
        m[0] = Vector(-1.0f, 0.0f, 0.0f, 0.0f);
    }
    m[3] = Point(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z));
    return m;
}

GjkResult ConvexCapsuleContact(ConvexProxy& proxy, const Vector& a, const Vector& b, float radius) {
    const Vector d = Sub(b, a);
    // The height is the distance between the ends, so the round caps reach one radius beyond a and
    // b.
    CapsuleGjkObject object(SegmentFrame(a, b), Vector(radius, std::sqrt(Dot(d, d)), 0.0f, 0.0f));
    return ConvexPrimitiveContact(proxy, object);
}

GjkResult ConvexCylinderContact(ConvexProxy& proxy, const Vector& a, const Vector& b, float radius) {
    const Vector d = Sub(b, a);
    // Here a and b are the centres of the flat caps, so nothing reaches past them along the axis.
    CylinderGjkObject object(SegmentFrame(a, b), Vector(radius, std::sqrt(Dot(d, d)), 0.0f, 0.0f));
    return ConvexPrimitiveContact(proxy, object);
}

GjkResult ConvexConvexContact(ConvexProxy& a, ConvexProxy& b) {
    GjkResult result{};
    // Without this test an empty hull would still answer with its origin as support point and
    // could report a hit.
    if (a.VertexCount() <= 0 || b.VertexCount() <= 0) return result;
    GjkContact(a, b, result);
    return result;
}

}  // namespace Varn::Kiva::Engine::Kinet::Collision::Convex
