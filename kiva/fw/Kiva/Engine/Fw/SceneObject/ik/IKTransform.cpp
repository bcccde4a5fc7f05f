/*
 * Provides the transform arithmetic of the IK code and a timed linear blend between two vectors. A
 * transform scales first, then rotates, then translates; composing, inverting, converting and
 * moving points follow that order and share Rotate for the turning. A blend is started with Set
 * and then moved on by Advance with the time passed since the last call.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKTransform.h>

#include <cmath>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace M = ::Varn::Kiva::Engine::Math;

namespace {

// 1/s refined by one Newton step, as the vector unit's reciprocal estimate would be.
float Reciprocal(float s) {
    // A zero input ends as NaN, so Inverse needs a scale without zeros.
    const float r = 1.0f / s;
    return 2.0f * r - s * r * r;
}

M::Vector Scaled(const M::Vector& a, const M::Vector& b) { return M::Vector(a.x * b.x, a.y * b.y, a.z * b.z, 0.0f); }

}  // namespace

M::Vector Rotate(const M::Quaternion& q, const M::Vector& v) {
    M::Matrix44 m;
    m.makeRotationQuaternion(q);
    M::Vector out;
    // The w of 0 marks a direction, so only the rotation acts on it.
    m.transformDirection(out, M::Vector(v.x, v.y, v.z, 0.0f));
    out.w = 0.0f;
    return out;
}

// Both vectors must have unit length. From x to y the dot product is 0, so twice is 2 and r about
// 0.707, which gives (0, 0, 0.707, 0.707), a quarter turn about z.
M::Quaternion ShortestArc(const M::Vector& f, const M::Vector& t) {
    const float twice = 2.0f + 2.0f * (f.x * t.x + f.y * t.y + f.z * t.z);
    // Opposite vectors have no single shortest arc; NaN fails the test too.
    if (!(twice > 1e-12f) || !(f.x * f.x + f.y * f.y + f.z * f.z > 0.0f) || !(t.x * t.x + t.y * t.y + t.z * t.z > 0.0f))
        return M::Quaternion(0, 0, 0, 1);
    float r = 1.0f / std::sqrt(twice);
    r = r * (1.5f - 0.5f * twice * r * r);  // one Newton step, as the vector unit's estimate needs
    const float s = twice * r;
    return M::Quaternion((f.y * t.z - f.z * t.y) * r, (f.z * t.x - f.x * t.z) * r, (f.x * t.y - f.y * t.x) * r,
                         0.5f * s);
}

bool HasNaN(const M::Quaternion& q) { return std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w); }

// The child's offset is scaled and turned by the parent before the parent's position is added.
// Scales multiply per axis and are not turned by the rotations.
IKTransform IKTransform::Compose(const IKTransform& parent, const IKTransform& child) {
    IKTransform out;
    out.scale = M::Vector(parent.scale.x * child.scale.x, parent.scale.y * child.scale.y,
                          parent.scale.z * child.scale.z, parent.scale.w * child.scale.w);
    out.rotation = parent.rotation.multiply(child.rotation);
    const M::Vector moved = Rotate(parent.rotation, Scaled(parent.scale, child.translation));
    out.translation = M::Vector(parent.translation.x + moved.x, parent.translation.y + moved.y,
                                parent.translation.z + moved.z, 1.0f);
    return out;
}

// Composing the result with the original as child gives the identity. With scale 2, no rotation
// and translation (4, 0, 0), the inverse has scale 0.5 and translation (-2, 0, 0). The conjugate
// undoes the rotation only for a unit quaternion.
IKTransform IKTransform::Inverse() const {
    IKTransform out;
    out.scale = M::Vector(Reciprocal(scale.x), Reciprocal(scale.y), Reciprocal(scale.z), 1.0f);
    out.rotation = rotation.conjugate();
    const M::Vector back = Rotate(out.rotation, Scaled(out.scale, translation));
    out.translation = M::Vector(-back.x, -back.y, -back.z, 1.0f);
    return out;
}

// Rows 0 to 2 hold the scaled axes and row 3 the translation. Row lengths become the scale, so
// they are never negative, and the rotation is read from the unit rows through Euler angles.
IKTransform IKTransform::FromMatrix(const M::Matrix44& m) {
    IKTransform out;
    M::Matrix44 unit;
    unit.setIdentity();
    float lengths[3];
    for (int i = 0; i < 3; ++i) {
        const M::Vector& r = m[i];
        lengths[i] = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        // A row of length zero stays zero instead of being divided by zero.
        const float inv = lengths[i] > 0.0f ? 1.0f / lengths[i] : 0.0f;
        unit[i] = M::Vector(r.x * inv, r.y * inv, r.z * inv, 0.0f);
    }
    out.scale = M::Vector(lengths[0], lengths[1], lengths[2], 1.0f);
    M::Vector euler;
    unit.toEuler(euler);
    out.rotation = M::Quaternion::fromEuler(euler.x, euler.y, euler.z);
    out.translation = M::Vector(m[3].x, m[3].y, m[3].z, 1.0f);
    return out;
}

M::Matrix44 IKTransform::ToMatrix() const {
    M::Matrix44 m;
    M::Matrix44::makeFromQuaternionTranslation(m, rotation, translation);
    // Scales the three axis rows only; row 3 keeps the translation.
    for (int i = 0; i < 3; ++i) {
        const float s = scale[i];
        m[i] = M::Vector(m[i].x * s, m[i].y * s, m[i].z * s, m[i].w * s);
    }
    return m;
}

// The w of p is ignored, and the result takes the translation's w.
M::Vector IKTransform::TransformPoint(const M::Vector& p) const {
    const M::Vector turned = Rotate(rotation, Scaled(scale, p));
    return M::Vector(turned.x + translation.x, turned.y + translation.y, turned.z + translation.z, translation.w);
}

M::Vector IKTransform::RotateVector(const M::Vector& v) const { return Rotate(rotation, v); }

void IKBlend::Set(const M::Vector& from, const M::Vector& to, float seconds) {
    start = from;
    goal = to;
    current = from;
    duration = seconds;
    elapsed = 0.0f;
}

// Blending from 0 to 10 over 2 seconds, an Advance of 0.5 gives t = 0.25 and a value of 2.5. The
// fraction stays below 1 here, since reaching the duration takes the other branch.
void IKBlend::Advance(float seconds) {
    elapsed += seconds;
    if (duration > elapsed) {
        const double t = double(elapsed) / double(duration);
        current.x = float(start.x + (goal.x - start.x) * t);
        current.y = float(start.y + (goal.y - start.y) * t);
        current.z = float(start.z + (goal.z - start.z) * t);
        current.w = float(start.w + (goal.w - start.w) * t);
    } else {
        // Clearing both times marks the blend as finished, so later calls with non-negative time
        // stay on the goal. A duration of zero arrives here on the first call.
        duration = elapsed = 0.0f;
        current.x = goal.x;
        current.y = goal.y;
        current.z = goal.z;
    }
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
