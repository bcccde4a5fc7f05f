/*
 * Builds a unit's placement matrix and scales matrix rows or vectors by a chosen channel. BuildTrs
 * turns loose inputs into a full record: it fills in identities, limits small scales, makes the
 * rotation and hands over to Compose. Compose switches on the placement type and goes through
 * Placed, which keeps the whole parent, through Sprite, which keeps the parent's row lengths and a
 * world position, or multiplies its own chain. ScaleRows and ScaleVector share ClampedChannel,
 * which limits what SelectChannel picks.
 */
#include <Kiva/Engine/Vfx/Kax/Control/Controls/MatrixComposition.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls {

namespace {

using Math::Matrix44;
using Math::Vector;

// a x b: a applies first.
Matrix44 Mul(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    b.multiply(out, a);
    return out;
}

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

Vector Cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0);
}

float Dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector stays zero.
Vector Normalise(const Vector& v) {
    const float length = std::sqrt(Dot3(v, v));
    if (!(length > 0)) return Vector(v.x, v.y, v.z, 0);
    return Vector(v.x / length, v.y / length, v.z / length, 0);
}

Vector Sub3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0); }

const Vector kUp(0, 1, 0, 0);

Matrix44 Translation(const Vector& p) {
    Matrix44 m;
    Matrix44::makeTranslation(m, p);
    return m;
}

Matrix44 Scaling(const Vector& s) {
    Matrix44 m;
    m.makeScaling(s);
    return m;
}

// The rotation taking +Y onto unit d along the shortest arc; within 0.999 of -Y the half
// turn about +X, where the arc's axis is undefined and the quotient divides by nearly zero.
Matrix44 ArcFromUp(const Vector& d) {
    Math::Quaternion q(1, 0, 0, 0);
    if (!(-d.y >= 0.999f)) {
        // s is twice the cosine of half the angle, so d must have unit length. For d = (1, 0, 0),
        // s is 1.414, the axis is (0, 0, -1) and q is (0, 0, -0.707, 0.707), a quarter turn taking
        // +Y to +X.
        const float s = std::sqrt(2 * (1 + d.y));
        const Vector axis = Cross(kUp, d);
        q = Math::Quaternion(axis.x / s, axis.y / s, axis.z / s, s / 2);
    }
    Matrix44 m;
    m.makeRotationQuaternion(q);
    return m;
}

// S x R x A x T(position) x P.
Matrix44 Placed(const CompositionRecord& r, const Matrix44* a) {
    Matrix44 m = Mul(r.scale, r.rotation);
    if (a) m = Mul(m, *a);
    return Mul(Mul(m, Translation(r.position)), r.parent);
}

Vector WorldPosition(const CompositionRecord& r) {
    if (!r.hasPosition) return r.parent.row[3];
    Vector w;
    r.parent.transformPoint(w, r.position);
    return w;
}

// S x R x B x Sp with the translation row set to W.
Matrix44 Sprite(const CompositionRecord& r, const Matrix44& basis, const Vector& w) {
    // Sp stands after the basis, so it stretches along world axes. The parent's rotation does not
    // turn the sprite; it counts only through w.
    Matrix44 m = Mul(Mul(Mul(r.scale, r.rotation), basis), Scaling(RowLengths(r.parent)));
    m.row[3] = Vector(w.x, w.y, w.z, 1);
    return m;
}

Matrix44 Basis(const Vector& x, const Vector& y, const Vector& z) {
    Matrix44 m;
    m.row[0] = Vector(x.x, x.y, x.z, 0);
    m.row[1] = Vector(y.x, y.y, y.z, 0);
    m.row[2] = Vector(z.x, z.y, z.z, 0);
    m.row[3] = Vector(0, 0, 0, 1);
    return m;
}

}  // namespace

void MakeRotation(Math::Matrix44& out, std::uint32_t order, const Math::Vector& angles) {
    if (angles.x == 0 && angles.y == 0 && angles.z == 0) {
        out.setIdentity();
        return;
    }
    Matrix44 rx, ry, rz;
    rx.makeRotationX(angles.x);
    ry.makeRotationY(angles.y);
    rz.makeRotationZ(angles.z);
    switch (order) {
    case 0: out = Mul(Mul(rx, ry), rz); break;
    case 1: out = Mul(Mul(rx, rz), ry); break;
    case 2: out = Mul(Mul(ry, rx), rz); break;
    case 3: out = Mul(Mul(ry, rz), rx); break;
    case 4: out = Mul(Mul(rz, rx), ry); break;
    case 5: out = Mul(Mul(rz, ry), rx); break;
    default: out.setIdentity(); break;
    }
}

void EulerFromMatrix(Math::Vector& out, const Math::Matrix44& m) {
    // Row 0 is (cos y cos z, cos y sin z, -sin y) and m.row[2].z is cos x cos y. Giving cos y the
    // sign h keeps x within a quarter turn of zero while y may go all the way round. A half turn
    // about X comes back as x = 0 with y and z each half a turn, the same rotation.
    const float h = m.row[2].z >= 0 ? 1.0f : -1.0f;
    const float y = std::atan2(-m.row[0].z, h * std::sqrt(m.row[0].x * m.row[0].x + m.row[0].y * m.row[0].y));
    const float z = std::atan2(h * m.row[0].y, h * m.row[0].x);
    // Row 2 of Ry(y) x Rz(z).
    const float sy = std::sin(y), cy = std::cos(y), sz = std::sin(z), cz = std::cos(z);
    const Vector r(sy * cz, sy * sz, cy, 0);
    // x is measured against the y and z just found, so the three angles still agree when cos y is
    // near zero and z is poorly determined.
    const float x = std::atan2(Dot3(m.row[1], r), Dot3(m.row[2], r));
    out = Vector(x, y, z, 0);
}

Math::Vector RowLengths(const Math::Matrix44& m) {
    return Vector(std::sqrt(Dot3(m.row[0], m.row[0])), std::sqrt(Dot3(m.row[1], m.row[1])),
                  std::sqrt(Dot3(m.row[2], m.row[2])), 1);
}

bool IsCameraDependent(std::uint32_t type) { return (type >= 1 && type <= 5) || type == 11; }

void Compose(Math::Matrix44& out, const CompositionRecord& r) {
    Matrix44 camera;
    // The rigid inverse holds only for a view matrix without scale; its row 3 is the camera's
    // world position.
    r.view.inverseRigid(camera);
    const Vector cameraPosition = camera.row[3];
    switch (r.type) {
    case kPlaceParent: out = Placed(r, nullptr); return;
    case kPlaceBillboard: {
        Matrix44 basis = camera;
        basis.row[3] = Vector(0, 0, 0, 1);
        out = Sprite(r, basis, WorldPosition(r));
        return;
    }
    case kPlaceBillboardY: {
        const Vector x = Normalise(Cross(kUp, camera.row[2]));
        out = Sprite(r, Basis(x, kUp, Normalise(Cross(x, kUp))), WorldPosition(r));
        return;
    }
    case kPlaceFaceCamera: {
        const Vector w = WorldPosition(r);
        // Aims at the camera's position instead of copying its orientation. f and x are
        // perpendicular unit vectors, so Cross(f, x) needs no Normalise.
        const Vector f = Normalise(Sub3(cameraPosition, w));
        const Vector x = Normalise(Cross(kUp, f));
        out = Sprite(r, Basis(x, Cross(f, x), f), w);
        return;
    }
    case kPlaceFaceCameraY: {
        const Vector w = WorldPosition(r);
        Vector h = Normalise(Sub3(cameraPosition, w));
        // Dropping y shortens the vector, hence the second Normalise. A camera offset of (3, 4, 0)
        // gives (0.6, 0.8, 0), then (0.6, 0, 0), then z = (1, 0, 0).
        h.y = 0;
        const Vector z = Normalise(h);
        out = Sprite(r, Basis(Cross(kUp, z), kUp, z), w);
        return;
    }
    case kPlaceCamera: out = Mul(Mul(Mul(r.scale, r.rotation), Translation(r.position)), camera); return;
    case kPlaceScreenSize: {
        Vector inView;
        r.view.transformPoint(inView, WorldPosition(r));
        // The camera looks down -Z, so -inView.z is the distance ahead. The scale grows with it
        // and cancels the shrinking of perspective: 10 units ahead, s is 10 x 0.546 = 5.46.
        const float s = -inView.z * std::tan(0.5f);
        const Matrix44 u = Scaling(Vector(s, s, s, 1));
        out = Mul(Mul(Mul(Mul(r.scale, u), r.rotation), Translation(r.position)), r.parent);
        return;
    }
    case kPlaceDirection: {
        // The break leads to the plain placement after the switch. The negated test rejects NaN as
        // well as zero.
        if (!r.direction || !(Dot3(*r.direction, *r.direction) > 0)) break;
        const Vector d = Normalise(*r.direction);
        const Vector n = Normalise(Cross(kUp, d));
        const Matrix44 a = Basis(n, d, Cross(n, d));
        out = Placed(r, &a);
        return;
    }
    case kPlaceDirectionArc: {
        if (!r.direction || !(Dot3(*r.direction, *r.direction) > 0)) break;
        const Matrix44 a = ArcFromUp(Normalise(*r.direction));
        out = Placed(r, &a);
        return;
    }
    case kPlaceUpright: {
        const Matrix44 m = Placed(r, nullptr);
        const Vector p0 = m.row[3];
        const Vector f = Normalise(Sub3(cameraPosition, p0));
        // The unit keeps the Y axis and position of its type 0 placement and spins about that axis
        // to bring Z towards the camera.
        const Vector u = Normalise(Vector(m.row[1].x, m.row[1].y, m.row[1].z, 0));
        const Vector x = Normalise(Cross(u, f));
        const Vector z = Normalise(Cross(x, u));
        Vector d;
        // The new axes have unit length, so the size is put back here: parent lengths (2, 2, 2)
        // with scale (1, 3, 1) give (2, 6, 2). Reading the diagonal relies on r.scale being a pure
        // scaling matrix.
        RowLengths(r.parent).mulComponents(d, Vector(r.scale.row[0].x, r.scale.row[1].y, r.scale.row[2].z, 1));
        out = Mul(Scaling(d), Basis(x, u, z));
        out.row[3] = Vector(p0.x, p0.y, p0.z, 1);
        return;
    }
    case kPlaceMotion: {
        if (!r.previousPosition) break;
        const Vector motion = Sub3(r.position, *r.previousPosition);
        if (!(Dot3(motion, motion) > 0)) break;
        const Matrix44 a = ArcFromUp(Normalise(motion));
        out = Placed(r, &a);
        return;
    }
    case kPlaceCameraSpace: {
        Vector p;
        camera.transformPoint(p, r.position);
        out = Mul(r.scale, r.rotation);
        out.row[3] = Vector(p.x, p.y, p.z, 1);
        return;
    }
    default: out.setIdentity(); return;
    }
    // Types 7, 8 and 10 without a usable direction.
    out = Placed(r, nullptr);
}

void BuildTrs(Math::Matrix44& out, const TrsRecord& t) {
    CompositionRecord r;
    r.parent = t.parent ? *t.parent : Identity();
    r.view = t.view ? *t.view : Identity();
    r.scale.setIdentity();
    if (!(t.scale.x == 1 && t.scale.y == 1 && t.scale.z == 1)) {
        // A component of -0.004 becomes -0.01 and 0 becomes 0.01, so the sign survives and no axis
        // collapses to nothing.
        Vector s = t.scale;
        for (int i = 0; i < 3; ++i)
            if (std::fabs(s[i]) < kMinimumScale) s[i] = s[i] < 0 ? -kMinimumScale : kMinimumScale;
        r.scale.makeScaling(s);
    }
    MakeRotation(r.rotation, t.order, t.angles);
    if (t.position) {
        r.position = Vector(t.position->x, t.position->y, t.position->z, 1);
        r.hasPosition = true;
    } else {
        r.position = Vector(0, 0, 0, 1);
    }
    r.direction = t.direction;
    r.previousPosition = t.previousPosition;
    r.type = t.type;
    Compose(out, r);
}

float SelectChannel(const Math::Vector& v, std::uint32_t code) {
    // The low three bits of a code pick x, y and z, and 16, 32 or 48 on top selects mean, minimum
    // or maximum: 53 is 48 + 4 + 1, the larger of x and z.
    switch (code) {
    case 1: return v.x;
    case 2: return v.y;
    case 4: return v.z;
    case 19: return (v.x + v.y) * 0.5f;
    case 21: return (v.x + v.z) * 0.5f;
    case 22: return (v.y + v.z) * 0.5f;
    case 23: return (v.x + v.y + v.z) / 3.0f;
    case 35: return std::min(v.x, v.y);
    case 37: return std::min(v.x, v.z);
    case 38: return std::min(v.y, v.z);
    case 39: return std::min(std::min(v.x, v.y), v.z);
    case 51: return std::max(v.x, v.y);
    case 53: return std::max(v.x, v.z);
    case 54: return std::max(v.y, v.z);
    case 55: return std::max(std::max(v.x, v.y), v.z);
    default: return 1.0f;
    }
}

float ClampedChannel(const Math::Vector& v, std::uint32_t code, float minimum, float maximum) {
    // The maximum is applied last and so wins: a minimum of 4 with a maximum of 2 gives 2.
    return std::min(std::max(std::max(SelectChannel(v, code), minimum), 0.0f), maximum);
}

void ScaleRows(Math::Matrix44& m, std::uint32_t rowMask, const Math::Vector& v, std::uint32_t code, float minimum,
               float maximum) {
    // This exit is more than a shortcut: SelectChannel gives 1 for code 0, which a maximum of 0.5
    // would still turn into 0.5.
    if (code == 0) return;
    const float s = ClampedChannel(v, code, minimum, maximum);
    if (s == 1.0f) return;
    for (int i = 0; i < 3; ++i) {
        if (!(rowMask & (1u << i))) continue;
        for (int k = 0; k < 4; ++k) m.row[i][k] *= s;
    }
}

void ScaleVector(Math::Vector& out, const Math::Vector& source, const Math::Vector& channel, std::uint32_t mask,
                 std::uint32_t code, float minimum, float maximum) {
    // The factor is worked out before out is written, so channel may be the same vector as out.
    const float s = code == 0 ? 1.0f : ClampedChannel(channel, code, minimum, maximum);
    out = source;
    if (s == 1.0f) return;
    for (int i = 0; i < 3; ++i)
        if (mask & (1u << i)) out[i] *= s;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls
