/*
 * Keeps particles and chain links outside a sphere, or particles inside one. Update passes the
 * joint's point to the virtual SetCenter, and the outside sphere's override saves the old centre
 * first, so center_ minus previousCenter_ is the sphere's latest move. Its collide methods test
 * current positions or, when the chain's shares say continuous, sweep that move against the
 * particle's own. A second Update before colliding would drop the first part of the move, and
 * jumps that are not motion go through Translate or Reset.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/SphereCollisions.h>

#include <cmath>

#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CollisionShared.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Common/Math/Geometry.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RayTests.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

using namespace CollisionMath;

float Length4(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }

}  // namespace

InsideSphereCollision::InsideSphereCollision(const Vector& center, float radius)
    : InsideSphereCollision(kInsideSphereCollisionKind, Vector(center.x, center.y, center.z, 1.0f), radius) {}

InsideSphereCollision::InsideSphereCollision(std::uint32_t kind, const Vector& center, float radius)
    : ICollision(kind), center_(center), radius_(radius) {}

void InsideSphereCollision::BindJoint(IJointObjectProxy* skeletonProxy, const char* jointName,
                                      const Vector& localCenter) {
    skeleton = skeletonProxy;
    joint_ = skeletonProxy && jointName ? skeletonProxy->FindJoint(jointName) : -1;
    localCenter_ = localCenter;
}

void InsideSphereCollision::Update() {
    if (!skeleton) return;
    SetCenter(JointPoint(skeleton, joint_, Anchor(localCenter_)));
}

void InsideSphereCollision::Translate(const Vector& offset) { center_ = Add(center_, offset); }

void InsideSphereCollision::CollideParticles(IObject* object, int particle) {
    const float keep = 1.0f - friction;
    ForEachCollidingParticle(object, particle, [&](ChainParticle& p) {
        Vector u = Sub(p.position, center_);
        u.w = 0.0f;
        float d = Length3(u);
        const float limit = radius_ - p.radius;
        if (!(d > limit)) return;
        // Reached only when the particle is about as large as the sphere or larger, which makes
        // limit tiny or negative; up then serves as the direction.
        if (d < 0.00001f) d = 0.00001f, u = Vector(0.0f, 0.00001f, 0.0f, 0.0f);
        if (pushMode == 0) {
            // With radius 1, particle radius 0.1 and d 1.2 the limit is 0.9: mode 0 lands on 0.9,
            // mode 1 with pushFactor 0.5 on 1.05.
            p.position = Add(center_, Scale(u, limit / d));
            p.position.w = center_.w;
            p.velocity = Add(p.velocity, Scale(u, (limit - d) * pushFactor / d));
        } else if (pushMode == 1) {
            p.position = Add(p.position, Scale(u, (limit - d) * pushFactor / d));
        }
        p.mobility = keep;
    });
}

void InsideSphereCollision::DebugDraw() {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r || !skeleton || !debugDraw) return;
    r->SetColor(0.7529412f, 0.7529412f, 0.3764706f, 0.3764706f);
    Matrix44 frame;
    frame.setIdentity();
    frame.row[3] = Vector(center_.x, center_.y, center_.z, 1.0f);
    r->DrawSphere(&frame.row[0].x, radius_);
}

// Both centres start equal, so a sweep before the first Update sees no motion.
SphereCollision::SphereCollision(const Vector& center, float radius)
    : InsideSphereCollision(kSphereCollisionKind, center, radius), previousCenter_(center) {}

// Hides the base method rather than overriding it, so a call through the base type only binds.
// With a skeleton, the Update here records the jump from the old centre as a move; Reset clears
// it.
void SphereCollision::BindJoint(IJointObjectProxy* skeletonProxy, const char* jointName, const Vector& localCenter) {
    InsideSphereCollision::BindJoint(skeletonProxy, jointName, localCenter);
    Update();
}

// Shifts both centres by the same amount, so a relocation is not swept as motion.
void SphereCollision::Translate(const Vector& offset) {
    center_ = Add(center_, offset);
    previousCenter_ = Add(previousCenter_, offset);
}

void SphereCollision::Reset() {
    Update();
    // Has to follow Update, which stores the old centre here when a skeleton is bound.
    previousCenter_ = center_;
}

void SphereCollision::CollideParticles(IObject* object, int particle) {
    const PushShares shares = PushSharesOf(*this, *object);
    const float keep = shares.keep;
    const bool continuous = shares.continuous;
    const float positionShare = shares.position;
    const float velocityShare = shares.velocity;
    const Vector centerMove = Sub(center_, previousCenter_);

    ForEachCollidingParticle(
        object, particle,
        [&](ChainParticle& p) {
            const float reach = radius_ + p.radius;
            Vector push;
            if (!continuous) {
                Vector n = Sub(p.position, center_);
                float d = Length3(n);
                if (!(d < reach)) return;
                // n and d are replaced together so that the scale below still gives a push of
                // length reach - d, straight up.
                if (d < 0.00001f) d = 0.01f, n = Vector(0.0f, 0.01f, 0.0f, 0.0f);
                push = Scale(n, (reach - d) / d);
            } else {
                // The sphere's centre moving relative to the particle, against a sphere about
                // where the particle started.
                const Vector q = p.previousPosition;
                const Vector m = Sub(p.position, q);
                float t = 0.0f;
                // The particle's move is taken off the sphere's, so one moving point is tested and
                // t is the fraction of both moves at contact. The factor 0.999 lets a particle
                // resting exactly at reach start outside the swept sphere.
                if (!RigidDynamics::Detail::SweepPointAgainstSphere(previousCenter_, q, 0.999f * reach,
                                                                   Sub(centerMove, m), t))
                    return;
                const Vector centerAt = Add(previousCenter_, Scale(centerMove, t));
                const Vector hit = Add(q, Scale(m, t));
                Vector n = Sub(hit, centerAt);
                float d = Length4(n);
                if (d < 0.00001f) d = 0.01f, n = Vector(0.0f, 0.01f, 0.0f, 0.0f);
                const Vector rest = Sub(center_, centerAt);
                push = Scale(n, (reach - d) / d);
                // The rest of the sphere's move is added only if it heads towards the particle, so
                // a retreating sphere does not drag it along. With reach 1, the centre going from
                // x 0 to 2 and a particle standing at 2, contact is at t 0.5005 and the push is
                // 0.001 + 0.999 = 1, to x 3.
                if (Dot4(rest, n) > 0.0f) push = Add(push, rest);
                p.position = FrictionSlide(hit, p.position, push, keep);
            }
            PushParticle(p, push, positionShare, velocityShare, keep);
        },
        true);
}

void SphereCollision::CollideLinks(IObject* object, int link) {
    namespace D = RigidDynamics::Detail;
    const PushShares shares = PushSharesOf(*this, *object);
    const float keep = shares.keep;
    const bool continuous = shares.continuous;
    const float positionShare = shares.position;
    const float velocityShare = shares.velocity;
    const Vector centerMove = Sub(center_, previousCenter_);
    const SweptBox centerBox(previousCenter_, previousCenter_, previousCenter_, previousCenter_);

    ForEachCollidingLink(object, link, [&](CapsuleChainLink& l, ChainParticle& a, ChainParticle& b, bool capsuleLink) {
        const float reach = l.radius + radius_;
        if (!continuous) {
            const Vector q = Math::closestPointOnSegment(center_, a.position, b.position);
            Vector n = Sub(q, center_);
            n.w = 0.0f;
            float d = Length3(n);
            if (!(d < reach)) return;
            if (d == 0.0f) d = 0.1f, n = Vector(0.0f, 0.1f, 0.0f, 0.0f);
            float k = (reach - d) / d;
            if (capsuleLink) {
                const float w =
                    CapsuleLinkWeight(Dot4(Normalize4(Sub(b.position, a.position)), Normalize4(Sub(q, a.position))));
                // Keeps the division below from a zero weight; smaller weights enlarge the push,
                // 0.5 doubling it.
                if (w == 0.0f) return;
                k /= w;
            }
            PushLink(a, b, capsuleLink, Scale(n, k), positionShare, velocityShare, keep);
            return;
        }
        float t = 0.0f;
        // Taking the sphere's move off the link's end positions lets the sphere stand at
        // previousCenter_ during the sweep.
        const Vector la1 = Sub(a.position, centerMove), lb1 = Sub(b.position, centerMove);
        // The box test drops distant links before the costlier sweep.
        if (!SweptBox(a.previousPosition, b.previousPosition, la1, lb1).MayMeet(centerBox, reach)) return;
        if (!D::SweepSegmentAgainstSphere(previousCenter_, a.previousPosition, b.previousPosition,
                                          la1, lb1, 0.999f * reach, t))
            return;
        // The sweep ran relative to the sphere, so the contact is rebuilt from the real moves of
        // link and centre at t.
        const D::Segment lt{Lerp(a.previousPosition, a.position, t), Lerp(b.previousPosition, b.position, t)};
        const Vector centerAt = Add(previousCenter_, Scale(centerMove, t));
        const Vector q = Math::closestPointOnSegment(centerAt, lt.a, lt.b);
        Vector n = Sub(q, centerAt);
        n.w = 0.0f;
        float d = Length3(n);
        if (d == 0.0f) d = 0.1f, n = Vector(0.0f, 0.1f, 0.0f, 0.0f);
        float k = (reach - d) / d;
        if (capsuleLink) {
            const float s = SegmentParameter(lt.a, lt.b, q);
            if (s < 0.01f) return;
            // The floor of 0.4 caps the enlargement at 2.5 times: s 0.2 gives 2.5, s 0.8 gives
            // 1.25.
            k /= s < 0.4f ? 0.4f : s;
        }
        // Takes pushFactor itself; the position and velocity shares serve only the discrete branch
        // above.
        PushSweptLink(a, b, capsuleLink, lt, n, k, centerMove, t, pushFactor, keep);
    });
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
