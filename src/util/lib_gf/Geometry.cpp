/*
 * Vector, matrix, angle, line and plane helpers on top of the engine's Vector and Matrix44, with
 * no state kept between calls. The angle functions build on each other: angleBetween gives the
 * size, signedAngle adds a sign from a normal, signedAngleOnPlane first projects both inputs with
 * scaleAlongAxis, and matrixToEuler measures one axis at a time that way. Functions such as cross
 * and faceTowards complete their result before they write out, so out may be one of the inputs.
 * Degenerate input is treated function by function: some return a fixed result, others divide by a
 * length that must not be zero.
 */
#include <util/lib_gf/Geometry.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include <plat/os/Process.h>

namespace Gf {
namespace {

Vector fastNormalized(const Vector& v) {
    Vector r;
    v.normalize3Fast(r);
    return r;
}

Vector scaled3(const Vector& v, float s, float w) { return Vector(v.x * s, v.y * s, v.z * s, w); }

}  // namespace

void add(Vector& out, const Vector& a, const Vector& b) {
    out = Vector(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

void subtract(Vector& out, const Vector& a, const Vector& b) {
    out = Vector(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

void negate(Vector& out, const Vector& a) { out = Vector(a.x * -1.0f, a.y * -1.0f, a.z * -1.0f, a.w * -1.0f); }

void lerp(Vector& out, const Vector& a, const Vector& b, float t) { out.lerp(a, b, t); }

float dot4(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float length3(const Vector& v) { return std::sqrt(dot3(v, v)); }

// The w lane comes from u, so swapping the operands changes w as well as the sign. Callers that
// store the result as a matrix row have to set w themselves.
void cross(Vector& out, const Vector& u, const Vector& v) {
    out = Vector(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x, u.w);
}

void normalizeInPlace(Vector& v) { v.normalize3Fast(v); }

void normalizeScaled(Vector& out, const Vector& v, float s) {
    Vector n = fastNormalized(v);
    out = Vector(n.x * s, n.y * s, n.z * s, n.w * s);
}

// Only the part of v along the axis changes. For v (3, 4, 0), axis (0, 2, 0) and s 0, k is 4 and f
// is -4, which leaves (3, 0, 0).
void scaleAlongAxis(Vector& out, const Vector& v, const Vector& axis, float s) {
    if (dot3(axis, axis) == 0.0f) {
        out = v;
        return;
    }
    const Vector n = fastNormalized(axis);
    const float k = dot3(v, n);
    const float f = s * k - k;  // v - k n + s k n
    out = Vector(v.x + f * n.x, v.y + f * n.y, v.z + f * n.z, 1.0f);
}

// The counterpart of scaleAlongAxis: the part along the axis stays and the rest is scaled. v (3,
// 4, 0) with axis (0, 2, 0) and s 2 gives (6, 4, 0). The axis must not be zero.
void scaleAcrossAxis(Vector& out, const Vector& v, const Vector& axis, float s) {
    const Vector n = fastNormalized(axis);
    const float k = dot3(v, n);
    const Vector along = scaled3(n, k, 0.0f);
    out = Vector(along.x + s * (v.x - along.x), along.y + s * (v.y - along.y), along.z + s * (v.z - along.z),
                 1.0f);
}

void unitAxis(Vector& out, int i) {
    switch (i) {
        case 0: out = Vector(1, 0, 0, 1); break;
        case 1: out = Vector(0, 1, 0, 1); break;
        case 2: out = Vector(0, 0, 1, 1); break;
        default: out = Vector(0, 0, 0, 0); break;
    }
}

void makeIdentity(Matrix44& out) { out.setIdentity(); }

void multiplyMatrices(Matrix44& out, const Matrix44& a, const Matrix44& b) { a.multiply(out, b); }

void invertRigid(Matrix44& out, const Matrix44& m) { m.inverseRigid(out); }

void makeRotationX(Matrix44& out, float angle) { out.makeRotationX(angle); }
void makeRotationY(Matrix44& out, float angle) { out.makeRotationY(angle); }
void makeRotationZ(Matrix44& out, float angle) { out.makeRotationZ(angle); }

void makeRotationAboutAxisIndex(Matrix44& out, int i, float angle) {
    out.setIdentity();
    switch (i) {
        case 0: out.makeRotationX(angle); break;
        case 1: out.makeRotationY(angle); break;
        case 2: out.makeRotationZ(angle); break;
        default: break;
    }
}

void makeAxisRotation(Matrix44& out, const Vector& unitAxis, float angle) { out.makeRotationAxis(angle, unitAxis); }

void makeEulerRotation(Matrix44& out, const Vector& angles) {
    Matrix44 rx, ry, rz, xy;
    rx.makeRotationX(angles.x);
    ry.makeRotationY(angles.y);
    rz.makeRotationZ(angles.z);
    // multiply puts its argument on the left, so the calls read in reverse of the product they
    // form.
    ry.multiply(xy, rx);   // rx x ry
    rz.multiply(out, xy);  // rx x ry x rz
}

// Each reference vector is perpendicular to its axis, so the rotation shows in full. matrixToEuler
// calls this with angle 0 to get the bare reference.
void axisReferenceVector(Vector& out, int i, float angle) {
    Vector ref;
    switch (i) {
        case 0: ref = Vector(0, 1, 0, 1); break;
        case 1: ref = Vector(0, 0, 1, 1); break;
        case 2: ref = Vector(1, 0, 0, 1); break;
        default: ref = Vector(0, 0, 0, 0); break;
    }
    Matrix44 r;
    makeRotationAboutAxisIndex(r, i, angle);
    r.transformVector(out, ref);
}

void rotateAboutAxis(Vector& out, float angle, const Vector& v, const Vector& axis) {
    Vector c;
    cross(c, v, axis);
    // The cross product grows with both lengths, so a very short v or axis takes the parallel
    // branch too. Both branches normalise, so the length of v is lost either way.
    if (length3(c) >= 0.001f) {
        Matrix44 r;
        r.makeRotationAxis(angle, fastNormalized(axis));
        Vector rotated;
        r.transformVector(rotated, v);
        rotated.normalize3Fast(out);
    } else {
        v.normalize3Fast(out);
    }
}

void directionFromYaw(Vector& out, float angle) {
    rotateAboutAxis(out, angle, Vector(0, 0, 1, 1), Vector(0, 1, 0, 1));
}

void makeRotationFromForward(Matrix44& out, const Vector& dir) {
    Matrix44 m;
    Varn::Kiva::Engine::Math::shortestArcRotation(m, Vector(0, 0, 1, 0), dir);
    // The result is held in m until it is known to be finite; any non-finite matrix is replaced by
    // the half turn about Y, which sends +Z to -Z.
    if (m.isFinite()) {
        out = m;
        return;
    }
    out.row[0] = Vector(-1, 0, 0, 0);
    out.row[1] = Vector(0, 1, 0, 0);
    out.row[2] = Vector(0, 0, -1, 0);
    out.row[3] = Vector(0, 0, 0, 1);
}

// Top comes before bottom in the arguments. The view looks down -Z, since w becomes -z, and depth
// runs from -1 at the near plane to 1 at the far plane. With n 1 and f 3, row 2 z is -2 and row 3
// z is -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3. Each pair l and r, t and b, n and f must
// differ.
void makeFrustum(Matrix44& out, float l, float r, float t, float b, float n, float f) {
    out = Matrix44{};
    out.row[0].x = 2.0f * n / (r - l);
    out.row[1].y = 2.0f * n / (t - b);
    out.row[2].x = (l + r) / (r - l);
    out.row[2].y = (t + b) / (t - b);
    out.row[2].z = -(f + n) / (f - n);
    out.row[2].w = -1.0f;
    const double fd = f, nd = n;
    out.row[3].z = static_cast<float>(-2.0 * fd * nd / (fd - nd));
}

// Must mirror makeFrustum term by term. The result still needs its division by w: (0, 0, -1, 1)
// gives z -1 and w 1 / n, which is z = -n. Neither n nor f may be zero.
void makeInverseFrustum(Matrix44& out, float l, float r, float t, float b, float n, float f) {
    out = Matrix44{};
    out.row[0].x = (r - l) / (2.0f * n);
    out.row[1].y = (t - b) / (2.0f * n);
    out.row[2].w = -(f - n) / (2.0f * n * f);
    out.row[3].x = (l + r) / (2.0f * n);
    out.row[3].y = (t + b) / (2.0f * n);
    out.row[3].z = -1.0f;
    out.row[3].w = (n + f) / (2.0f * n * f);
}

std::uint32_t packColorLowFirst(const Vector& v) {
    auto toByte = [](float lane) -> std::uint32_t {
        const float s = lane * 255.0f;
        // Both bounds are tested before the cast, because converting an out-of-range float to an
        // integer is undefined. The cast truncates: (1, 0.5, 0, 1) packs to 0xFF007FFF.
        if (!(s > 0.0f)) return 0;  // also NaN
        if (s >= 255.0f) return 255;
        return static_cast<std::uint32_t>(s);
    };
    return toByte(v.x) | toByte(v.y) << 8 | toByte(v.z) << 16 | toByte(v.w) << 24;
}

void unpackColor(Vector& out, std::uint32_t c) {
    constexpr float k = 0.003921569f;
    out = Vector(static_cast<float>(c & 255u) * k, static_cast<float>((c >> 8) & 255u) * k,
                 static_cast<float>((c >> 16) & 255u) * k, static_cast<float>(c >> 24) * k);
}

// For a 1, b -3, c 2 the vertex is 1.5 and half is 0.5, so the roots are 1 and 2. A negative a
// makes half negative, so vertex + half is then the smaller root. When false is returned, half is
// the size of the roots' imaginary part. a must not be zero.
bool solveQuadratic(float& vertex, float& half, float a, float b, float c) {
    vertex = -b / (2.0f * a);
    const float d = b * b - 4.0f * a * c;
    half = std::sqrt(std::fabs(d)) / (2.0f * a);
    return d >= 0.0f;
}

void buildLookAtFrame(Matrix44& out, const Vector& position, const Vector& target, const Vector& up) {
    // Copied because position may be a row of out, which is overwritten before row 3 is set.
    const Vector p = position;
    Vector forward, side, upward;
    subtract(forward, target, position);
    forward.normalize3(forward);
    // up must not be parallel to the view direction, since this product is then zero. With up +Y
    // and a target along +Z, side is +X and the axes are those of the identity.
    cross(side, up, forward);
    side.normalize3(side);
    cross(upward, forward, side);
    upward.normalize3(upward);
    out.row[0] = Vector(side.x, side.y, side.z, 0.0f);
    out.row[1] = Vector(upward.x, upward.y, upward.z, 0.0f);
    out.row[2] = Vector(forward.x, forward.y, forward.z, 0.0f);
    out.row[3] = Vector(p.x, p.y, p.z, 1.0f);
}

void faceTowards(Matrix44& out, const Matrix44& m, const Vector& target) {
    Vector d;
    subtract(d, target, m.row[3]);
    if (dot3(d, d) <= 0.001f) {
        out = m;
        return;
    }
    Matrix44 r = m;
    r.row[2] = fastNormalized(d);
    // m's own row 1 serves as the up direction, which keeps the roll. With a unit row 1, the new
    // row 0 is as long as the sine of the angle between that row and the new row 2.
    cross(r.row[0], m.row[1], r.row[2]);
    cross(r.row[1], r.row[2], r.row[0]);
    // The subtraction and the cross products carry w lanes along, so the last column has to be
    // reset before the frame is used.
    r.clearLastColumn();
    out = r;
}

float angleBetween(const Vector& a, const Vector& b) {
    const float lengths = length3(a) * length3(b);
    if (lengths <= 0.0f) return 0.0f;
    const float c = dot3(a, b) / lengths;
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
    if (c >= 1.0f) return 0.0f;
    if (c <= -1.0f) return kPi;
    return std::acos(c);
}

float signedAngle(const Vector& a, const Vector& b, const Vector& n) {
    const float angle = angleBetween(a, b);
    Vector ba;
    // The order b, a sets the sign: a = +X, b = +Z and n = +Y give +pi / 2. Opposite vectors have
    // a zero cross product and keep +pi.
    cross(ba, b, a);
    return dot3(n, ba) < 0.0f ? -angle : angle;
}

// Scaling by 0 removes the part along n, so a and b need not lie in the plane. A zero n leaves
// both as they are and gives the unsigned angle.
float signedAngleOnPlane(const Vector& a, const Vector& b, const Vector& n) {
    Vector pa, pb;
    scaleAlongAxis(pa, a, n, 0.0f);
    scaleAlongAxis(pb, b, n, 0.0f);
    return signedAngle(pa, pb, n);
}

float signedAngleOnPlaneChecked(const Vector& a, const Vector& b, const Vector& n) {
    Vector bn;
    cross(bn, b, n);
    // The length is |b| |n| times a sine, so the limit depends on scale; for unit vectors it is
    // about 0.06 degrees.
    if (length3(bn) < 0.001f) return 0.0f;
    return signedAngleOnPlane(a, b, n);
}

float signedAngleXZ(const Vector& a, const Vector& b) { return signedAngleOnPlane(a, b, Vector(0, 1, 0, 0)); }

float yawOfDirection(const Vector& dir) {
    return signedAngle(Vector(dir.x, 0, dir.z, 0), Vector(0, 0, 1, 0), Vector(0, 1, 0, 0));
}

void pitchYawFromDirection(Vector& out, const Vector& dir) {
    const float yaw = yawOfDirection(dir);
    const Vector horizontal = fastNormalized(Vector(dir.x, 0, dir.z, 0));
    const Vector d = fastNormalized(dir);
    Vector n;
    // This normal is horizontal and square to dir, which makes upward angles positive: dir (0, 1,
    // 1) gives n (1, 0, 0) and pitch pi / 4.
    cross(n, Vector(0, 1, 0, 0), dir);
    const float pitch = signedAngle(horizontal, d, n);
    out = Vector(pitch, yaw, 0.0f, 1.0f);
}

// Reads m as R(i3) x R(i2) x R(i1) and peels factors off the right, so i1 is measured first. The
// arguments (0, 1, 2) match the product of makeEulerRotation. An index outside 0-2 is skipped, and
// its step writes nothing to out.
void matrixToEuler(float out[3], const Matrix44& m, int i3, int i2, int i1) {
    Matrix44 current = m;
    // The reference vectors have w 1, so a translation left in m would be added to them and spoil
    // the angles.
    current.row[3] = Vector(0, 0, 0, 1);
    const int order[3] = {i1, i2, i3};
    for (int axis : order) {
        if (axis < 0 || axis > 2) continue;
        Vector reference, v, n;
        axisReferenceVector(reference, axis, 0.0f);
        current.transformVector(v, reference);
        unitAxis(n, axis);
        out[axis] = signedAngleOnPlane(v, reference, n);
        // Take the measured rotation off the end of the chain: current = current x R(-angle).
        Matrix44 undo;
        makeRotationAboutAxisIndex(undo, axis, -out[axis]);
        undo.multiply(current, current);
    }
}

// Four-lane dot products of this plane with a point of w 1 give the signed distance if normal has
// unit length. Point (0, 5, 0) and normal +Y give (0, 1, 0, -5).
void makePlane(Vector& out, const Vector& point, const Vector& normal) {
    out = Vector(normal.x, normal.y, normal.z, -dot3(normal, point));
}

// t counts in lengths of dir and may be negative, for a plane behind the origin. Plane (0, 1, 0,
// -5), origin (0, 8, 0) and dir (0, -1, 0) give k -1, l 3 and t 3. Test for FLT_MAX before using
// out, which is then far out along dir.
float intersectRayPlane(Vector& out, const Vector& plane, const Vector& origin, const Vector& dir) {
    const float k = dot3(plane, dir);
    const float l = dot3(plane, origin) + plane.w;
    float t;
    if (k != 0.0f) {
        t = -l / k;
    } else {
        t = (l == 0.0f) ? 0.0f : FLT_MAX;
    }
    out = Vector(origin.x + t * dir.x, origin.y + t * dir.y, origin.z + t * dir.z, 1.0f);
    return t;
}

// Dividing by the squared length lets dir have any length but zero. With dir (2, 0, 0) from the
// zero point, p (3, 1, 0) gives 6 / 4 = 1.5, the point (3, 0, 0).
float lineParameter(const Vector& p, const Vector& origin, const Vector& dir) {
    Vector v;
    subtract(v, p, origin);
    return dot3(v, dir) / dot3(dir, dir);
}

float closestPointOnLine(Vector& out, const Vector& p, const Vector& origin, const Vector& dir) {
    const float t = lineParameter(p, origin, dir);
    out = Vector(origin.x + t * dir.x, origin.y + t * dir.y, origin.z + t * dir.z, origin.w + t * dir.w);
    return t;
}

float distancePointLine(const Vector& p, const Vector& origin, const Vector& dir) {
    Vector q;
    closestPointOnLine(q, p, origin, dir);
    return q.distance3(p);
}

// The size comes from two lengths and the sign from the dot product. a and b must differ, as their
// distance is the divisor.
float signedFraction(const Vector& p, const Vector& a, const Vector& b) {
    Vector ab, ap;
    subtract(ab, b, a);
    subtract(ap, p, a);
    const float f = length3(ap) / length3(ab);
    return dot3(ab, ap) < 0.0f ? -f : f;
}

float pointSegmentDistanceSq(const Vector& p, const Vector& a, const Vector& b, float& t) {
    Vector d, v;
    subtract(d, b, a);
    subtract(v, p, a);
    const float dd = dot3(d, d);
    if (dd == 0.0f) {
        plat::os::fatal("[Gf] pointSegmentDistanceSq: zero-length segment");
    }
    // vd / dd would be the parameter, so comparing vd with 0 and dd sorts out the ends without
    // dividing. For a = 0, b = (4, 0, 0) and p = (1, 2, 0), vd is 4 and dd is 16: the result is 4
    // with t 0.25.
    const float vd = dot3(v, d);
    if (vd < 0.0f) {
        t = 0.0f;
        return dot3(v, v);
    }
    if (vd > dd) {
        t = 1.0f;
        return p.distanceSquared3(b);
    }
    const Vector n = fastNormalized(d);
    const float k = dot3(v, n);
    t = k / std::sqrt(dd);
    const Vector r(v.x - k * n.x, v.y - k * n.y, v.z - k * n.z, 0.0f);
    return dot3(r, r);
}

float closestPointsBetweenLines(const Vector& p0, const Vector& d0, const Vector& p1, const Vector& d1,
                                Vector& c0, Vector& c1) {
    const float a = dot3(d1, d1);
    const float c = dot3(d0, d0);
    const float e = dot3(d1, d0);
    // Equals |d0|² |d1|² sin² of the angle between the lines, so the limit below also catches very
    // short directions. A zero d1 then gives the distance from p1 to the first line; d0 must not
    // be zero, because c divides there.
    const float den = a * c - e * e;
    Vector g;
    subtract(g, p1, p0);
    const float i = dot3(d0, g);
    const float j = dot3(d1, g);
    float s0, t1;
    if (den <= 0.0001f) {
        t1 = 0.0f;
        s0 = (dot3(d0, p1) - dot3(d0, p0)) / c;
    } else {
        t1 = (e * i - j * c) / den;
        s0 = (i * a - e * j) / den;
    }
    // Both points are finished before c0 and c1 are written, since either may be one of the
    // inputs.
    const Vector r0(p0.x + s0 * d0.x, p0.y + s0 * d0.y, p0.z + s0 * d0.z, 1.0f);
    const Vector r1(p1.x + t1 * d1.x, p1.y + t1 * d1.y, p1.z + t1 * d1.z, 1.0f);
    c0 = r0;
    c1 = r1;
    return r0.distance3(r1);
}

// 190 gives 370 / 360, one whole turn, and so -170. Values exactly on a bound change sign: 180
// becomes -180 and -180 becomes 180.
float wrapDegreesByTurns(float x) {
    const float a = x >= 0.0f ? (x + 180.0f) / 360.0f : (x - 180.0f) / 360.0f;
    return x - 360.0f * (a >= 0.0f ? std::floor(a) : std::ceil(a));
}

float wrapDegrees180(float x) {
    double v = double(x);
    if (v > 180.0) v -= 360.0;
    else if (v < -180.0) v += 360.0;
    float r = float(v);
    // Written as a negated range test so that NaN enters too; it ends up as -180.
    if (!(r >= -180.0f && r <= 180.0f)) {
        // Fixed point over two turns, as wrapAngle: a count beyond 64 bits (or NaN) is
        // clamped before it is converted.
        const double scaled = (double(r) + 180.0) / 180.0 * 16777215.0;
        const double limit = 9.0e18;
        const double bounded = scaled != scaled ? 0.0 : (scaled > limit ? limit : (scaled < -limit ? -limit : scaled));
        // 180 degrees are 16777215 steps, so keeping 25 bits drops whole turns; two's complement
        // makes this work for negative counts too. 900 is 540 after the single subtraction, then
        // 67108860 steps, of which 33554428 are kept: about 179.99998.
        const std::uint64_t kept = std::uint64_t(std::int64_t(bounded)) & 0x1FFFFFFu;
        r = float(double(kept) * 180.0 / 16777215.0 - 180.0);
    }
    return r;
}

void wrapDegrees180InPlace(float& x) { x = wrapDegrees180(x); }

bool isFiniteVector(const Vector& v) {
    for (int i = 0; i < 4; ++i) {
        const float lane = v[i];
        std::uint32_t bits;
        // memcpy is the defined way to read a float's bits; a pointer cast would break the
        // aliasing rules.
        std::memcpy(&bits, &lane, sizeof bits);
        if ((bits & 0x7f800000u) == 0x7f800000u) return false;
    }
    return true;
}

// Bit 37 is bit 5 of word 1. The word is read, changed and written back without a lock, so threads
// that share an array must synchronise.
void setBitInArray(std::uint32_t* words, std::uint32_t bit) { words[bit / 32] |= 1u << (bit % 32); }

void clearBitInArray(std::uint32_t* words, std::uint32_t bit) { words[bit / 32] &= ~(1u << (bit % 32)); }

}  // namespace Gf
