/*
 * Holds particles inside a capsule, or pushes particles and capsule-chain links out of one, by
 * finding the nearest point on the axis and correcting along the line from it. Update moves the
 * ends to the joints through the virtual SetEnds, which in CapsuleCollision first saves the old
 * ends, so each Update defines one move for the sweeps. The outside capsule picks a discrete or a
 * swept test from PushSharesOf; the inside one has just the discrete test. Contacts write into the
 * particle records directly, lowering mobility to what friction leaves.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleCollisions.h>

#include <cmath>

#include <Kiva/Engine/Common/Math/Geometry.h>
#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CollisionShared.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RayTests.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

using namespace CollisionMath;

// Counts w as well, so it equals the 3D length only when both subtracted points carried the same
// w.
float Length4(const Vector& v) { return std::sqrt(Dot4(v, v)); }


}  // namespace

InsideCapsuleCollision::InsideCapsuleCollision(const Vector& start, const Vector& end, float radius)
    : InsideCapsuleCollision(kInsideCapsuleCollisionKind, start, end, radius) {}

// Lets the outside capsule reuse the ends and joint binding under its own kind.
InsideCapsuleCollision::InsideCapsuleCollision(std::uint32_t kind, const Vector& start, const Vector& end,
                                               float radius)
    : ICollision(kind), start_(start), end_(end), radius_(radius) {}

// A missing skeleton or name leaves the joint index at -1. Without a skeleton Update returns
// early, so the ends stay where they were last put.
void InsideCapsuleCollision::BindJoints(IJointObjectProxy* skeletonProxy, const char* nameA, const Vector& localStart,
                                        const char* nameB, const Vector& localEnd) {
    skeleton = skeletonProxy;
    jointA_ = skeletonProxy && nameA ? skeletonProxy->FindJoint(nameA) : -1;
    jointB_ = skeletonProxy && nameB ? skeletonProxy->FindJoint(nameB) : -1;
    localStart_ = localStart;
    localEnd_ = localEnd;
}

void InsideCapsuleCollision::Update() {
    if (!skeleton) return;
    // The virtual call matters: for the outside capsule it also shifts the current ends into the
    // previous ones. A second Update in the same pose therefore leaves no move to sweep.
    SetEnds(JointPoint(skeleton, jointA_, Anchor(localStart_)), JointPoint(skeleton, jointB_, Anchor(localEnd_)));
}

void InsideCapsuleCollision::Translate(const Vector& offset) {
    start_ = Add(start_, offset);
    end_ = Add(end_, offset);
}

// The particle's whole sphere has to fit, so its centre may lie at most radius_ - p.radius from
// the axis. With radii 5 and 1, a centre 6 away is 2 too far out.
void InsideCapsuleCollision::CollideParticles(IObject* object, int particle) {
    const float keep = 1.0f - friction;
    const Vector e = Sub(end_, start_);
    const float axis2 = Dot3(e, e);
    ForEachCollidingParticle(object, particle, [&](ChainParticle& p) {
        const float limit = radius_ - p.radius;
        const float h = Dot3(Sub(p.position, start_), e);
        // h is the projection scaled by the squared axis length, which saves a division when an
        // end is nearest. Equal ends give h = 0 and take the first branch, so h / axis2 never
        // divides by zero.
        const Vector c = h <= 0.0f ? start_ : h > axis2 ? end_ : Add(start_, Scale(e, h / axis2));
        Vector u = Sub(p.position, c);
        float d = Length3(u);
        // Written as a negated comparison so that a NaN distance also leaves the particle alone.
        if (!(d > limit)) return;
        // Only a particle wider than the capsule can sit on the axis here: send it along +y.
        if (d == 0.0f) u = Vector(0.0f, 1.0f, 0.0f, 0.0f), d = 1.0f;
        // Mode 0 puts the particle exactly on the limit and feeds the correction into its
        // velocity. Mode 1 moves it by the pushFactor share of the excess and leaves velocity
        // alone: 2 too far with a factor of 0.5 moves it in by 1. With another mode only the
        // mobility changes.
        if (pushMode == 0) {
            p.position = Add(c, Scale(u, limit / d));
            p.velocity = Add(p.velocity, Scale(u, (limit - d) * pushFactor));
        } else if (pushMode == 1) {
            p.position = Add(p.position, Scale(u, (limit - d) * pushFactor / d));
        }
        p.mobility = keep;
    });
}

void InsideCapsuleCollision::DebugDraw() {
    IDebugRenderable* r = GetDebugRenderer();
    // A capsule without a skeleton is not drawn, even with debug drawing on.
    if (!r || !skeleton || !debugDraw) return;
    r->SetColor(0.7529412f, 0.7529412f, 0.3764706f, 0.3764706f);
    const float a[3] = {start_.x, start_.y, start_.z};
    const float b[3] = {end_.x, end_.y, end_.z};
    r->DrawCapsuleBetween(a, b, radius_);
}

// Previous and current ends start equal, so a sweep before the first Update sees a standing
// capsule.
CapsuleCollision::CapsuleCollision(const Vector& start, const Vector& end, float radius)
    : InsideCapsuleCollision(kCapsuleCollisionKind, start, end, radius), previousStart_(start), previousEnd_(end) {}

// Hides the base version and is not virtual: a call through an InsideCapsuleCollision pointer
// binds without moving the ends. The Update here records the jump from the old ends to the joints
// as a move; Reset clears it.
void CapsuleCollision::BindJoints(IJointObjectProxy* skeletonProxy, const char* nameA, const Vector& localStart,
                                  const char* nameB, const Vector& localEnd) {
    InsideCapsuleCollision::BindJoints(skeletonProxy, nameA, localStart, nameB, localEnd);
    Update();
}

// Both pairs of ends shift together, so the translation does not count as motion in the next
// sweep.
void CapsuleCollision::Translate(const Vector& offset) {
    InsideCapsuleCollision::Translate(offset);
    previousStart_ = Add(previousStart_, offset);
    previousEnd_ = Add(previousEnd_, offset);
}

// Update has to come first, since it overwrites the previous ends with the ones from before the
// call.
void CapsuleCollision::Reset() {
    Update();
    previousStart_ = start_;
    previousEnd_ = end_;
}

void CapsuleCollision::CollideParticles(IObject* object, int particle) {
    const PushShares shares = PushSharesOf(*this, *object);
    const float keep = shares.keep;
    bool continuous = shares.continuous;
    const float positionShare = shares.position;
    const float velocityShare = shares.velocity;
    // A capsule chain's links are swept by the link test; its particles only get the plain one.
    if (object->GetKind() == kCapsuleChainObjectKind) continuous = false;
    const Vector e = Sub(end_, start_);
    const float axis2 = Dot3(e, e);
    const SweptBox axisBox(previousStart_, previousEnd_, start_, end_);

    ForEachCollidingParticle(
        object, particle,
        [&](ChainParticle& p) {
            const float reach = radius_ + p.radius;
            Vector push;
            if (!continuous) {
                // t runs from 0 to axis2, not to 1. An axis of length 10 has axis2 = 100, so a dot
                // product of 30 is the point 0.3 of the way along.
                float t = Dot3(Sub(p.position, start_), e);
                t = t < 0.0f ? 0.0f : t;
                t = t > axis2 ? axis2 : t;
                const Vector c = axis2 == 0.0f ? start_ : Add(start_, Scale(e, t / axis2));
                const Vector n = Sub(p.position, c);
                const float d = Length3(n);
                // A particle exactly on the axis has no direction to be pushed in and is left
                // where it is.
                if (d == 0.0f || !(d < reach)) return;
                // The push is as long as the overlap: with reach 2 and d 0.5, n is scaled by 3,
                // giving a length of 1.5.
                push = Scale(n, (reach - d) / d);
            } else {
                // In the particle's frame: the capsule moves from its previous ends to its
                // current ends less the particle's move.
                const Vector q = p.previousPosition;
                const Vector m = Sub(p.position, q);
                const Vector s1a = Sub(start_, m), s1b = Sub(end_, m);
                float t = 0.0f;
                SweptBox moving = axisBox;
                moving.Extend(m);
                // Cheap box rejection before the costlier sweep.
                if (!moving.MayMeet(SweptBox(q, q, q, q), reach)) return;
                // Sweeping with 0.99 of the reach puts the contact slightly inside the full reach,
                // so k below comes out small but positive: about 0.01 at d = 0.99 * reach.
                if (!RigidDynamics::Detail::SweepSegmentAgainstSphere(q, previousStart_, previousEnd_, s1a, s1b,
                                                                     0.99f * reach, t))
                    return;
                const Vector hit = Add(q, Scale(m, t));
                const Vector sta = Lerp(previousStart_, start_, t), stb = Lerp(previousEnd_, end_, t);
                const Vector c = Math::closestPointOnSegment(hit, sta, stb);
                Vector n = Sub(hit, c);
                float d = Length4(n);
                // Centre on the axis at contact: +y stands in as direction, with n and d kept
                // consistent so that the push has length reach - 0.1.
                if (d == 0.0f) d = 0.1f, n = Vector(0.0f, 0.1f, 0.0f, 0.0f);
                const float k = (reach - d) / d;
                const float s = SegmentParameter(sta, stb, c);
                // The capsule's move at the contact point relative to the particle's move. A
                // positive dot product with n means the capsule is closing in, so the part of its
                // move after time t is added to the push. If an end moves 4 and t is 0.25, the
                // remaining 3 carries the particle along.
                const Vector approach =
                    Lerp(Sub(Sub(start_, previousStart_), m), Sub(Sub(end_, previousEnd_), m), s);
                push = Scale(n, k);
                if (Dot4(n, approach) > 0.0f) push = Add(push, Lerp(Sub(start_, sta), Sub(end_, stb), s));
                // Replaces the end position before PushParticle applies the push, so the order of
                // these two matters.
                p.position = FrictionSlide(hit, p.position, push, keep);
            }
            PushParticle(p, push, positionShare, velocityShare, keep);
        },
        true);
}

void CapsuleCollision::CollideLinks(IObject* object, int link) {
    namespace D = RigidDynamics::Detail;
    const PushShares shares = PushSharesOf(*this, *object);
    const float keep = shares.keep;
    const bool continuous = shares.continuous;
    const float positionShare = shares.position;
    const float velocityShare = shares.velocity;
    const D::Segment axis{start_, end_};
    const D::Segment previousAxis{previousStart_, previousEnd_};
    const SweptBox axisBox(previousStart_, previousEnd_, start_, end_);

    // Two capsules touch when their axes come closer than the sum of their radii. n points from
    // this capsule's axis to the link, so a positive push moves the link out.
    ForEachCollidingLink(object, link, [&](CapsuleChainLink& l, ChainParticle& a, ChainParticle& b, bool capsuleLink) {
        const float reach = l.radius + radius_;
        if (!continuous) {
            const D::PointPair c = D::SegmentSegmentClosestPoints(axis, D::Segment{a.position, b.position});
            Vector n = Sub(c.second, c.first);
            float d = Length4(n);
            if (!(d < reach)) return;
            if (d == 0.0f) d = 0.1f, n = Vector(0.0f, 0.1f, 0.0f, 0.0f);
            float k = (reach - d) / d;
            if (capsuleLink) {
                const float w = CapsuleLinkWeight(
                    Dot4(Normalize4(Sub(b.position, a.position)), Normalize4(Sub(c.second, a.position))));
                // A zero weight drops the contact, which also protects the division below. Smaller
                // weights enlarge the push: 0.5 doubles it.
                if (w == 0.0f) return;
                k /= w;
            }
            PushLink(a, b, capsuleLink, Scale(n, k), positionShare, velocityShare, keep);
            return;
        }
        float t = 0.0f;
        if (!axisBox.MayMeet(SweptBox(a.previousPosition, b.previousPosition, a.position, b.position), reach))
            return;
        if (!D::SweepSegmentAgainstSegment(previousStart_, previousEnd_, start_, end_, a.previousPosition,
                                           b.previousPosition, a.position, b.position, 0.99f * reach, t))
            return;
        // Both segments are placed where they were at time t, so the closest points describe the
        // moment of contact and not the end of the step.
        const D::Segment ct{Lerp(previousAxis.a, axis.a, t), Lerp(previousAxis.b, axis.b, t)};
        const D::Segment lt{Lerp(a.previousPosition, a.position, t), Lerp(b.previousPosition, b.position, t)};
        const D::PointPair c = D::SegmentSegmentClosestPoints(ct, lt);
        Vector n = Sub(c.second, c.first);
        const float sc = SegmentParameter(ct.a, ct.b, c.first);
        const float sl = SegmentParameter(lt.a, lt.b, c.second);
        float d = Length4(n);
        if (d == 0.0f) d = 0.1f, n = Vector(0.0f, 0.1f, 0.0f, 0.0f);
        float k = (reach - d) / d;
        if (capsuleLink) {
            // For a capsule link, a contact in the first hundredth from its start particle is
            // ignored. Further along, the push grows as the contact nears the start, but the
            // divisor stops at 0.4: sl = 0.8 gives 1.25 times, sl = 0.25 gives 2.5 times and not
            // 4.
            if (sl <= 0.01f) return;
            k /= sl < 0.4f ? 0.4f : sl;
        }
        // What is left of the capsule's move after t, at the contact point on its axis.
        const Vector late = Lerp(Sub(axis.a, ct.a), Sub(axis.b, ct.b), sc);
        PushSweptLink(a, b, capsuleLink, lt, n, k, late, t, pushFactor, keep);
    });
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
