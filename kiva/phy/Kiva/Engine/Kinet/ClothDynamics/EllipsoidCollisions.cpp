/*
 * Keeps particles outside or inside an ellipsoid by solving each contact in the frame where it is
 * a unit sphere. BindJoint stores the joint and the local frame, Update turns them into
 * worldMatrix_, and CollideParticles inverts that matrix once per call and corrects the particles
 * with it. Update therefore has to run after the joint moves and before the particles are
 * collided; without a skeleton the last world matrix stays in use. Both classes share one code
 * path, and kind_ picks the side.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/EllipsoidCollisions.h>

#include <cmath>

#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CollisionShared.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

Vector Minus3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

float Length4(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }

// L.x r0 + L.y r1 + L.z r2 + r3, w 1.
Vector FromUnitFrame(const Matrix44& m, const Vector& l) {
    return Vector(l.x * m.row[0].x + l.y * m.row[1].x + l.z * m.row[2].x + m.row[3].x,
                  l.x * m.row[0].y + l.y * m.row[1].y + l.z * m.row[2].y + m.row[3].y,
                  l.x * m.row[0].z + l.y * m.row[1].z + l.z * m.row[2].z + m.row[3].z, 1.0f);
}

}  // namespace

EllipsoidCollision::EllipsoidCollision(const Matrix44& world) : EllipsoidCollision(kEllipsoidCollisionKind, world) {}

// Both matrices start as `world`, so the shape can collide before it is bound.
EllipsoidCollision::EllipsoidCollision(std::uint32_t kind, const Matrix44& world)
    : ICollision(kind), localMatrix_(world), worldMatrix_(world) {}

InsideEllipsoidCollision::InsideEllipsoidCollision(const Matrix44& world)
    : EllipsoidCollision(kInsideEllipsoidCollisionKind, world) {}

// worldMatrix_ is left alone until the next Update, and a null proxy leaves the ellipsoid where it
// was.
void EllipsoidCollision::BindJoint(IJointObjectProxy* skeletonProxy, const char* jointName, const Matrix44& local) {
    skeleton = skeletonProxy;
    joint_ = skeletonProxy ? skeletonProxy->FindJoint(jointName) : -1;
    localMatrix_ = local;
}

void EllipsoidCollision::Update() {
    if (!skeleton) return;
    Matrix44 j;
    skeleton->GetJointWorldMatrix(&j, joint_);
    Matrix44 local = localMatrix_;
    local.row[3] = Anchor(local.row[3]);
    for (int i = 0; i < 4; ++i) {
        const Vector& l = local.row[i];
        // Row vectors: world = local x joint. The w of each local row scales the joint's
        // translation, so the axis rows need w 0 to stay pure directions.
        worldMatrix_.row[i] = Vector(l.x * j.row[0].x + l.y * j.row[1].x + l.z * j.row[2].x + l.w * j.row[3].x,
                                     l.x * j.row[0].y + l.y * j.row[1].y + l.z * j.row[2].y + l.w * j.row[3].y,
                                     l.x * j.row[0].z + l.y * j.row[1].z + l.z * j.row[2].z + l.w * j.row[3].z,
                                     l.x * j.row[0].w + l.y * j.row[1].w + l.z * j.row[2].w + l.w * j.row[3].w);
    }
}

void EllipsoidCollision::CollideParticles(IObject* object, int particle) {
    const Matrix44& m = worldMatrix_;
    // The three cross products over det form the inverse of the axis rows, so l below solves l.x
    // r0 + l.y r1 + l.z r2 = rel.
    const Vector c0 = Cross3(m.row[0], m.row[1]);
    const Vector c1 = Cross3(m.row[1], m.row[2]);
    const Vector c2 = Cross3(m.row[2], m.row[0]);
    const float det = Dot3(c0, m.row[2]);
    const float inv = det != 0.0f ? RefinedReciprocal(det) : 0.0f;
    const float mean = (Length4(m.row[0]) + Length4(m.row[1]) + Length4(m.row[2])) / 3.0f;
    if (det == 0.0f || !std::isfinite(inv) || !(mean > 0.0f) || !std::isfinite(mean)) {
        if (!singularSaid_) Base::Misc::PrintWarning("EllipsoidCollision: frame has no inverse; no particle is moved");
        singularSaid_ = true;
        return;
    }
    const bool inside = kind_ == kInsideEllipsoidCollisionKind;
    ForEachCollidingParticle(object, particle, [&](ChainParticle& p) {
        const Vector rel = Minus3(p.position, m.row[3]);
        Vector l(Dot3(c1, rel) * inv, Dot3(c2, rel) * inv, Dot3(c0, rel) * inv, 0.0f);
        float len = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
        // The mean axis length turns the particle radius into a unit-frame length: axes 1, 2 and 3
        // long give mean 2, so a radius of 0.2 makes the limit 1.1 outside and 0.9 inside.
        const float limit = inside ? 1.0f - p.radius / mean : 1.0f + p.radius / mean;
        if (!(inside ? len > limit : len < limit)) return;
        // The exact centre offers no direction to push along, so the ellipsoid's own Y axis is
        // used.
        if (len == 0.0f) l = Vector(0.0f, 0.1f, 0.0f, 0.0f), len = 0.1f;
        if (pushMode == 0) {
            const float s = limit / len;
            p.position = FromUnitFrame(m, Vector(l.x * s, l.y * s, l.z * s, 0.0f));
            const float k = (limit - len) * pushFactor;
            for (int a = 0; a < 3; ++a) {
                const float f = (a == 0 ? l.x : a == 1 ? l.y : l.z) * k;
                p.velocity.x += f * m.row[a].x, p.velocity.y += f * m.row[a].y, p.velocity.z += f * m.row[a].z;
            }
        } else if (pushMode == 1) {
            // Mode 1 closes only the pushFactor share of the gap and leaves the velocity alone:
            // len 0.8, limit 1.1 and pushFactor 0.5 end at 0.95. Mode 0 goes all the way to the
            // limit.
            const float s = RefinedRsqrt(l.x * l.x + l.y * l.y + l.z * l.z) * (limit - len) * pushFactor;
            p.position = FromUnitFrame(m, Vector(l.x + l.x * s, l.y + l.y * s, l.z + l.z * s, 0.0f));
        }
        p.mobility = 1.0f - friction;
    });
}

void EllipsoidCollision::DebugDraw() {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r || !skeleton || !debugDraw) return;
    Matrix44 j;
    skeleton->GetJointWorldMatrix(&j, joint_);
    r->SetColor(0.7529412f, 0.7529412f, 0.3764706f, 0.3764706f);
    const float half[3] = {0.005f, 0.005f, 0.005f};
    // Marks the bound joint with a tiny box; the ellipsoid's own extent is not drawn.
    r->DrawBox(&j.row[0].x, half);
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
