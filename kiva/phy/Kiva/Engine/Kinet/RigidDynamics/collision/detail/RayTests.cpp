#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RayTests.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <Kiva/Engine/Common/Math/Geometry.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/VectorOps.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

using namespace ops;

namespace {

float Reciprocal(float x) {
    const float r = 1.0f / x;
    return 2.0f * r - x * r * r;
}

// The slab loop shared by the box tests; false on a miss.
bool Slabs(const Vector& o, const Vector& d, const Vector& lower, const Vector& upper, float& tNear, float& tFar) {
    tNear = 0.0f;
    tFar = FLT_MAX;
    // Parallel to a slab only when the component is negligible beside the whole direction: an
    // absolute bound would turn long rays of short directions parallel.
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    for (int i = 0; i < 3; ++i) {
        if (d[i] * d[i] <= 1e-24f * d2) {
            if (upper[i] - o[i] < 0.0f || lower[i] - o[i] > 0.0f) return false;
            continue;
        }
        const float r = Reciprocal(d[i]);
        const float t1 = (upper[i] - o[i]) * r, t2 = (lower[i] - o[i]) * r;
        tNear = std::max(tNear, std::min(t1, t2));
        tFar = std::min(tFar, std::max(t1, t2));
        if (tNear > tFar) return false;
    }
    return true;
}

// The ray in the ellipsoid's frame divided by its radii (l direction, m origin), in double:
// a thin ellipsoid's scaled frame is stretched by the inverse of its small radius.
struct ScaledRay {
    double l[3], m[3];
};

bool ScaledLocal(const Vector& origin, const Vector& dir, const Vector& radii, const Matrix44& pose, ScaledRay& out) {
    if (!(radii.x > 0.0f && radii.y > 0.0f && radii.z > 0.0f)) return false;
    const double o[3] = {double(origin.x) - pose[3].x, double(origin.y) - pose[3].y, double(origin.z) - pose[3].z};
    for (int i = 0; i < 3; ++i) {
        const Vector& row = pose[i];
        out.l[i] = (double(dir.x) * row.x + double(dir.y) * row.y + double(dir.z) * row.z) / radii[i];
        out.m[i] = (o[0] * row.x + o[1] * row.y + o[2] * row.z) / radii[i];
    }
    return true;
}

// Roots of |m + t l| = 1, from the closest approach of the line to the centre (no
// cancellation between |m|^2 and 1 when the line passes near the surface).
bool UnitSphereRoots(const ScaledRay& r, double& t1, double& t2) {
    const double u = r.l[0] * r.l[0] + r.l[1] * r.l[1] + r.l[2] * r.l[2];
    if (!(u > 0.0)) return false;
    const double tc = -(r.l[0] * r.m[0] + r.l[1] * r.m[1] + r.l[2] * r.m[2]) / u;
    double q2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double q = r.m[i] + tc * r.l[i];
        q2 += q * q;
    }
    if (q2 > 1.0) return false;
    const double h = std::sqrt((1.0 - q2) / u);
    t1 = tc - h;
    t2 = tc + h;
    return true;
}

}  // namespace

float RayBoxDistance(const Vector& origin, const Vector& dir, const Vector& lower, const Vector& upper) {
    if (!(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z > 0.0f)) return -1.0f;
    float tNear, tFar;
    return Slabs(origin, dir, lower, upper, tNear, tFar) ? tNear : -1.0f;
}

bool ClipRayToBox(const Vector& origin, const Vector& dir, const Vector& lower, const Vector& upper, Vector& enter,
                  Vector& exit) {
    float tNear, tFar;
    if (!Slabs(origin, dir, lower, upper, tNear, tFar)) {
        enter = exit = origin;
        return false;
    }
    enter = Along(origin, dir, std::max(tNear, 0.0f));
    exit = Along(origin, dir, std::max(tFar, 0.0f));
    return true;
}

float RayPlaneDistance(const Vector& origin, const Vector& dir, const Vector& plane) {
    const float c = -Dot(plane, dir);
    if (c < 0.0001f) return -1.0f;
    const float t = (Dot(plane, origin) + plane.w * origin.w) / c;
    return std::max(t, 0.0f);
}

float RaySphereDistance(const Vector& origin, const Vector& dir, const Vector& centre, float radius) {
    // Exact roots of |m + t d|^2 = r^2: the entry point of any ray that meets the sphere.
    const Vector m = Sub(origin, centre);
    const double a = Dot(dir, dir), b = Dot(m, dir), c = double(Dot(m, m)) - double(radius) * radius;
    if (a <= 0.0) return -1.0f;
    const double disc = b * b - a * c;
    if (disc < 0.0) return -1.0f;
    const double s = std::sqrt(disc);
    const double t1 = (-b - s) / a, t2 = (-b + s) / a;
    if (t1 >= 0.0) return float(t1);
    if (t2 >= 0.0) return float(t2);
    return -1.0f;
}

float RayCylinderDistance(const Vector& origin, const Vector& dir, const Vector& p0, const Vector& p1, float r) {
    // The ray's range inside the infinite cylinder met with its range between the end
    // planes, in double: a ray starting beyond an end cap reaches the cap even when it
    // starts within the radius, and nearly parallel rays keep their precision.
    const double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y, az = double(p1.z) - p0.z;
    const double mx = double(origin.x) - p0.x, my = double(origin.y) - p0.y, mz = double(origin.z) - p0.z;
    const double nx = dir.x, ny = dir.y, nz = dir.z;
    const double md = mx * ax + my * ay + mz * az, nd = nx * ax + ny * ay + nz * az, dd = ax * ax + ay * ay + az * az;
    const double mn = mx * nx + my * ny + mz * nz, nn = nx * nx + ny * ny + nz * nz;
    const double k = mx * mx + my * my + mz * mz - double(r) * r, c = dd * k - md * md;
    if (!(dd > 0.0) || !(nn > 0.0) || !(r > 0.0f)) return -1.0f;
    if ((md < 0.0 && nd <= 0.0) || (md > dd && nd >= 0.0)) return -1.0f;  // beyond an end, not coming back
    // Between the end planes: md + t nd within [0, dd].
    double enter = -HUGE_VAL, exit = HUGE_VAL;
    if (nd != 0.0) {
        const double u = -md / nd, v = (dd - md) / nd;
        enter = std::min(u, v);
        exit = std::max(u, v);
    }
    const double A = dd * nn - nd * nd;
    if (A <= 1e-12 * dd * nn) {
        // Along the axis: inside the radius or never.
        if (c >= 0.0) return -1.0f;
        if (enter >= 0.0) return float(enter);
        return exit >= 0.0 ? 0.0f : -1.0f;
    }
    const double B = dd * mn - nd * md;
    const double disc = B * B - A * c;
    if (disc < 0.0) return -1.0f;
    const double s = std::sqrt(disc);
    enter = std::max(enter, (-B - s) / A);
    exit = std::min(exit, (-B + s) / A);
    if (enter > exit || enter < 0.0) return -1.0f;  // a miss, or a start inside the solid
    return float(enter);
}

float RayCapsuleDistance(const Vector& origin, const Vector& dir, const Vector& p0, const Vector& p1, float r) {
    const float c[3] = {RaySphereDistance(origin, dir, p0, r), RaySphereDistance(origin, dir, p1, r),
                        RayCylinderDistance(origin, dir, p0, p1, r)};
    float best = -1.0f;
    for (float t : c)
        if (t >= 0.0f && (best < 0.0f || t < best)) best = t;
    return best;
}

float RayEllipsoidDistance(const Vector& origin, const Vector& dir, const Vector& radii, const Matrix44& pose) {
    ScaledRay r;
    double t1, t2;
    if (!ScaledLocal(origin, dir, radii, pose, r) || !UnitSphereRoots(r, t1, t2)) return -1.0f;
    if (t1 >= 0.0) return float(t1);
    if (t2 >= 0.0) return float(t2);
    return -1.0f;
}

float RayHemisphereDistance(const Vector& origin, const Vector& dir, const Vector& radii, const Matrix44& pose) {
    ScaledRay r;
    if (!ScaledLocal(origin, dir, radii, pose, r)) return -1.0f;
    r.m[1] += 0.375;
    double tf = HUGE_VAL;
    if (r.l[1] != 0.0) {
        tf = -r.m[1] / r.l[1];
        const double fx = r.m[0] + tf * r.l[0], fz = r.m[2] + tf * r.l[2];
        if (tf < 0.0 || fx * fx + fz * fz > 1.0) tf = HUGE_VAL;
    }
    double t1, t2;
    if (UnitSphereRoots(r, t1, t2)) {
        if (t1 >= 0.0 && r.m[1] + t1 * r.l[1] >= 0.0) return float(std::min(t1, tf));
        if (t2 >= 0.0 && r.m[1] + t2 * r.l[1] >= 0.0) return float(std::min(t2, tf));
    }
    return tf == HUGE_VAL ? -1.0f : float(tf);
}

Vector EllipsoidRayNormal(const Vector& origin, const Vector& dir, float t, const Vector& radii, const Matrix44& pose,
                          bool hemisphere) {
    ScaledRay r;
    if (!ScaledLocal(origin, dir, radii, pose, r)) return Vector(-dir.x, -dir.y, -dir.z, 0.0f);
    // A hemisphere's dome is centred 0.375 ry below the pose: the point is taken from there,
    // for the face test and for the gradient alike.
    if (hemisphere) r.m[1] += 0.375;
    double s[3];
    for (int i = 0; i < 3; ++i) s[i] = r.m[i] + double(t) * r.l[i];
    // On the flat face the scaled height above it is zero up to the rounding of t.
    if (hemisphere && s[1] <= 1e-4) return Vector(-pose[1].x, -pose[1].y, -pose[1].z, 0.0f);
    double n[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) n[k] += s[i] / radii[i] * pose[i][k];
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(l > 0.0)) return Vector(-dir.x, -dir.y, -dir.z, 0.0f);
    return Vector(float(n[0] / l), float(n[1] / l), float(n[2] / l), 0.0f);
}

float RayConvexDistance(const Vector& origin, const Vector& dir, const Vector* planes, std::int32_t count) {
    if (count <= 0) return 0.0f;
    float tEnter = 0.0f, tExit = FLT_MAX;
    for (std::int32_t i = 0; i < count; ++i) {
        const Vector& p = planes[i];
        const float h = Dot(p, dir);
        const float l = -(Dot(p, origin) + p.w);
        if (std::fabs(h) < 1e-6f) {
            if (l < -1e-6f) return -1.0f;
            continue;
        }
        const float t = l / h;
        if (h < 0.0f) tEnter = std::max(tEnter, t);
        else tExit = std::min(tExit, t);
        if (tEnter > tExit) return -1.0f;
    }
    return tEnter;
}

bool SweepPointAgainstSphere(const Vector& start, const Vector& centre, float radius, const Vector& motion,
                             float& fraction) {
    const Vector m = Sub(start, centre);
    const float a = Dot(motion, motion), c = Dot(m, m) - radius * radius, b = Dot(m, motion);
    if (a == 0.0f) {
        if (c > 0.0f) return false;
        fraction = 0.0f;
        return true;
    }
    if (c >= 0.0f && b > 0.0f) return false;
    const float disc = b * b - a * c;
    if (disc < 0.0f) return false;
    const float t = (-b - std::sqrt(disc)) / a;
    if (t > 1.0f) return false;
    fraction = std::max(t, 0.0f);
    return true;
}

bool SweepSphereAgainstCapsule(const Vector& centre, float radius, const Vector& p0, const Vector& p1,
                               float capsuleRadius, const Vector& motion, float& fraction) {
    const float L = Length(motion);
    if (!(L > 0.0f)) {
        const Vector q = Math::closestPointOnSegment(centre, p0, p1);
        if (std::sqrt(Distance2(q, centre)) < radius + capsuleRadius) {
            fraction = 0.0f;
            return true;
        }
        return false;
    }
    const float d = RayCapsuleDistance(Point(centre), Mul(motion, 1.0f / L), p0, p1, radius + capsuleRadius);
    if (d < 0.0f || !(d < L)) return false;
    fraction = d / L;
    return true;
}

bool SweepSphereAgainstPlane(const Vector& centre, float radius, const Vector& plane, const Vector& motion,
                             float& fraction) {
    const float x = Dot(plane, motion);
    if (Length(motion) * 0.0001f > std::fabs(x)) return false;
    const float t = (-plane.w - Dot(plane, Sub(centre, Mul(plane, radius)))) / x;
    if (t < 0.0f || t > 1.0f) return false;
    fraction = t;
    return true;
}

namespace {

// First contact time in [a, b] of a distance D (da = D(a), db = D(b)) that can change by no
// more than bound(a, b) over an interval; halves down to 1/128 of the step.
template <class Distance, class Bound>
bool BisectContactTime(float a, float b, float da, float db, const Distance& distance, const Bound& bound,
                       float& fraction) {
    if (da <= 0.0f) {
        fraction = a;
        return true;
    }
    const float reach = bound(a, b);
    if (da > reach || db > reach) return false;
    const float mid = (a + b) * 0.5f;
    if (b - a <= 0.0078125f) {
        fraction = mid;
        return true;
    }
    const float dm = distance(mid);
    if ((dm >= da || db >= dm || dm <= 0.0f) && BisectContactTime(a, mid, da, dm, distance, bound, fraction))
        return true;
    if (da >= dm || db <= dm) return BisectContactTime(mid, b, dm, db, distance, bound, fraction);
    return false;
}

Vector Lerp(const Vector& p, const Vector& q, float t) {
    return Vector(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t, p.w + (q.w - p.w) * t);
}

}  // namespace

bool SweepSegmentAgainstSphere(const Vector& centre, const Vector& a0, const Vector& b0, const Vector& a1,
                               const Vector& b1, float radius, float& fraction) {
    const float motionBound = std::max(Length(Sub(a1, a0)), Length(Sub(b1, b0)));
    const auto distance = [&](float s) {
        return PointSegmentDistance(centre, Segment{Lerp(a0, a1, s), Lerp(b0, b1, s)}) - radius;
    };
    const auto bound = [&](float a, float b) { return (b - a) * motionBound; };
    return BisectContactTime(0.0f, 1.0f, distance(0.0f), distance(1.0f), distance, bound, fraction);
}

bool SweepSegmentAgainstSegment(const Vector& a0, const Vector& b0, const Vector& a1, const Vector& b1,
                                const Vector& c0, const Vector& d0, const Vector& c1, const Vector& d1, float distance,
                                float& fraction) {
    // The mean translation is taken out of both motions.
    const Vector l = Mul(Add(Add(Sub(a1, a0), Sub(b1, b0)), Add(Sub(c1, c0), Sub(d1, d0))), 0.25f);
    const Vector ra1 = Sub(a1, l), rb1 = Sub(b1, l), rc1 = Sub(c1, l), rd1 = Sub(d1, l);
    const float boundA = std::max(Length(Sub(ra1, a0)), Length(Sub(rb1, b0)));
    const float boundB = std::max(Length(Sub(rc1, c0)), Length(Sub(rd1, d0)));
    const auto gap = [&](float s) {
        const PointPair p = SegmentSegmentClosestPoints(Segment{Lerp(a0, ra1, s), Lerp(b0, rb1, s)},
                                                        Segment{Lerp(c0, rc1, s), Lerp(d0, rd1, s)});
        return Length(Sub(p.second, p.first)) - distance;
    };
    const auto bound = [&](float a, float b) { return (b - a) * (boundA + boundB); };
    return BisectContactTime(0.0f, 1.0f, gap(0.0f), gap(1.0f), gap, bound, fraction);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
