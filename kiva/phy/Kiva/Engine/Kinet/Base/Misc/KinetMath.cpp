/*
 * Builds, combines and blends rotations held as row-vector matrices (a point is multiplied from
 * the left) or as quaternions with the scalar part in w. The matrix blends convert both inputs
 * with QuaternionFromRotation, flip one sign if needed so that the shorter way round is taken,
 * interpolate, normalise and convert back with RotationFromQuaternion. Inputs are expected to be
 * pure rotations and unit axes, as few functions normalise what they are given.
 */
#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>

#include <cmath>

namespace Varn::Kiva::Engine::Kinet {

// One Newton step on the plain quotient. A v of 0 gives NaN, since infinity times 0 enters the
// step.
float RefinedReciprocal(float v) {
    const float e = 1.0f / v;
    return e + e * (1.0f - v * e);
}

Vector Cross3(const Vector& a, const Vector& b, float w) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, w);
}

// With row vectors the result applies b first and then a. The translation comes from a alone and
// that of b is ignored. The product is built in a local, so out may be a or b.
void MultiplyRotation(Matrix44& out, const Matrix44& a, const Matrix44& b) {
    Matrix44 r;
    for (int i = 0; i < 3; ++i) {
        const Vector& bi = b.row[i];
        for (int c = 0; c < 4; ++c)
            r.row[i][c] = bi.x * a.row[0][c] + bi.y * a.row[1][c] + bi.z * a.row[2][c];
    }
    r.row[3] = a.row[3];
    out = r;
}

Vector QuaternionFromRotation(const Matrix44& m) {
    const float m00 = m.row[0].x, m11 = m.row[1].y, m22 = m.row[2].z;
    const float trace = m00 + m11 + m22;
    Vector q;
    // Each branch divides by s, four times the component it takes from the diagonal, and the
    // choice keeps s at about 2 or more for a rotation. A half turn about x has diagonal 1, -1, -1
    // and trace -1, so the second branch gets s = 4 and q = (1, 0, 0, 0).
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = Vector((m.row[1].z - m.row[2].y) / s, (m.row[2].x - m.row[0].z) / s, (m.row[0].y - m.row[1].x) / s,
                   0.25f * s);
    } else if (m00 >= m11 && m00 >= m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = Vector(0.25f * s, (m.row[0].y + m.row[1].x) / s, (m.row[0].z + m.row[2].x) / s,
                   (m.row[1].z - m.row[2].y) / s);
    } else if (m11 >= m22) {
        const float s = std::sqrt(1.0f - m00 + m11 - m22) * 2.0f;
        q = Vector((m.row[0].y + m.row[1].x) / s, 0.25f * s, (m.row[1].z + m.row[2].y) / s,
                   (m.row[2].x - m.row[0].z) / s);
    } else {
        const float s = std::sqrt(1.0f - m00 - m11 + m22) * 2.0f;
        q = Vector((m.row[0].z + m.row[2].x) / s, (m.row[1].z + m.row[2].y) / s, 0.25f * s,
                   (m.row[0].y - m.row[1].x) / s);
    }
    return Normalize4(q);
}

// Needs a unit quaternion; another length would add scale or shear. With z = w = 0.7071, a quarter
// turn about z, row 0 becomes (0, 1, 0), so x turns to y.
void RotationFromQuaternion(Matrix44& out, const Vector& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out.row[0] = Vector(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0);
    out.row[1] = Vector(2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0);
    out.row[2] = Vector(2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0);
    out.row[3] = Vector(0, 0, 0, 1);
}

void RotationAboutAxis(Matrix44& out, const Vector& axis, float angle) {
    const float co = float(std::cos(double(angle))), si = float(std::sin(double(angle)));
    const float x = axis.x, y = axis.y, z = axis.z, k = 1.0f - co;
    out.row[0] = Vector(k * x * x + co, k * x * y + z * si, k * x * z - y * si, 0);
    out.row[1] = Vector(k * x * y - z * si, k * y * y + co, k * y * z + x * si, 0);
    out.row[2] = Vector(k * x * z + y * si, k * y * z - x * si, k * z * z + co, 0);
    out.row[3] = Vector(0, 0, 0, 1);
}

void kinetNlerpQuaternion(Vector& out, const Vector& p, const Vector& q, float t) {
    // A quaternion and its negative are the same rotation. Flipping q to the side of p takes the
    // shorter arc and, for unit inputs and t from 0 to 1, keeps r well away from zero length.
    const float sign = Dot4(p, q) < 0.0f ? -1.0f : 1.0f;
    Vector r(p.x + t * (sign * q.x - p.x), p.y + t * (sign * q.y - p.y), p.z + t * (sign * q.z - p.z),
             p.w + t * (sign * q.w - p.w));
    const float r2 = RefinedRsqrt(Dot4(r, r));
    out = Vector(r.x * r2, r.y * r2, r.z * r2, r.w * r2);
}

void kinetNlerpRotation(Matrix44& out, const Matrix44& current, const Matrix44& target, float t) {
    Vector r;
    // Both matrices are converted before out is written, so out may be either of them.
    kinetNlerpQuaternion(r, QuaternionFromRotation(current), QuaternionFromRotation(target), t);
    RotationFromQuaternion(out, Normalize4(r));
}

// Both vectors must be of unit length with w = 0, because Dot4 serves as the cosine. A zero vector
// leaves the identity.
void RotationBetween(Matrix44& out, const Vector& from, const Vector& to) {
    out.setIdentity();
    if (Dot4(from, from) == 0.0f || Dot4(to, to) == 0.0f) return;
    float c = Dot4(from, to);
    // Rounding can carry the dot product of two unit vectors slightly past 1 or -1.
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    Vector axis = Cross3(from, to);
    const float a2 = Dot3(axis, axis);
    if (a2 > 0.0f) {
        const float r = 1.0f / std::sqrt(a2);
        axis = Vector(axis.x * r, axis.y * r, axis.z * r, 0);
    } else if (c < 0.0f) {
        // Opposite: c I would be a point reflection; turn half-way round a perpendicular.
        const Vector helper = std::fabs(from.x) < 0.9f ? Vector(1, 0, 0, 0) : Vector(0, 1, 0, 0);
        // The helper is x unless from lies near x, so this product cannot come close to zero. For
        // from = (1, 0, 0) the axis is z, and row 0 below becomes (-1, 0, 0).
        axis = Normalize4(Cross3(from, helper));
        const float x = axis.x, y = axis.y, z = axis.z;
        out.row[0] = Vector(2 * x * x - 1, 2 * x * y, 2 * x * z, 0);
        out.row[1] = Vector(2 * x * y, 2 * y * y - 1, 2 * y * z, 0);
        out.row[2] = Vector(2 * x * z, 2 * y * z, 2 * z * z - 1, 0);
        return;
    }
    // The sine from the cross product: from 1 - c^2 it loses all precision for small turns,
    // which the IK solvers make every step once a limb is close to its target.
    const float s = a2 > 0.0f ? std::fmin(std::sqrt(a2), 1.0f) : 0.0f;
    // Parallel vectors arrive with s = 0 and c about 1, which gives the identity. Turning x to y
    // has axis z, s = 1 and c = 0, so row 0 is (0, 1, 0).
    const float x = axis.x, y = axis.y, z = axis.z, k = 1.0f - c;
    out.row[0] = Vector(k * x * x + c, k * x * y + z * s, k * x * z - y * s, 0);
    out.row[1] = Vector(k * x * y - z * s, k * y * y + c, k * y * z + x * s, 0);
    out.row[2] = Vector(k * x * z + y * s, k * y * z - x * s, k * z * z + c, 0);
    out.row[3] = Vector(0, 0, 0, 1);
}

namespace {

// arccos on [0, 1] from the seven-term polynomial; accurate to about 2e-8.
float PolyArcCos(float x) {
    const float p = 1.5707963f +
                    x * (-0.2145988f +
                         x * (0.08897899f +
                              x * (-0.050174303f +
                                   x * (0.03089188f + x * (-0.017088126f + x * (0.00667009f + x * -0.0012624911f))))));
    // The square root carries the steep end of the curve, so the result is 0 at x = 1; fmax keeps
    // an x just above 1 from giving NaN.
    return p * std::sqrt(std::fmax(1.0f - x, 0.0f));
}

}  // namespace

Matrix44& BlendRotation(Matrix44& out, const Matrix44& from, const Matrix44& to, float w) {
    Vector qa = QuaternionFromRotation(from);
    const Vector qb = QuaternionFromRotation(to);
    const float c = Dot4(qa, qb);
    const float x = std::fabs(c);
    if (c < 0.0f) qa = Vector(-qa.x, -qa.y, -qa.z, -qa.w);
    float ka, kb;
    // Spherical weights turn at an even rate as w runs from 0 to 1. From 0.999 up the sine is near
    // zero and dividing by it would lose precision, so linear weights take over and the
    // normalisation below restores the length.
    if (x < 0.999f) {
        const float theta = PolyArcCos(x);
        const float inv = 1.0f / std::sin(theta);
        ka = std::sin((1.0f - w) * theta) * inv;
        kb = std::sin(w * theta) * inv;
    } else {
        ka = 1.0f - w;
        kb = w;
    }
    const Vector q(qa.x * ka + qb.x * kb, qa.y * ka + qb.y * kb, qa.z * ka + qb.z * kb, qa.w * ka + qb.w * kb);
    RotationFromQuaternion(out, Normalize4(q));
    return out;
}

// Turns about x first, then y, then z, all about the fixed axes.
Matrix44& EulerRotationXYZ(Matrix44& out, float ax, float ay, float az) {
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az),
                sz = std::sin(az);
    out.row[0] = Vector(cy * cz, cy * sz, -sy, 0);
    out.row[1] = Vector(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0);
    out.row[2] = Vector(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0);
    out.row[3] = Vector(0, 0, 0, 1);
    return out;
}

float WrapAngle(float x) {
    const double pi = 3.14159274, twoPi = 6.28318548;
    const double xd = x;
    const double sign = xd >= 0.0 ? 1.0 : -1.0;
    // The half turn added before truncation carries the sign of x because trunc rounds towards
    // zero. For 4, (4 + 3.1416) / 6.2832 truncates to 1 and gives -2.2832, while -4 gives 2.2832.
    return float(xd - twoPi * std::trunc((xd + pi * sign) / twoPi));
}

}  // namespace Varn::Kiva::Engine::Kinet
