// What the cloth collision kinds share: the walk over an entry's particles, the point of a
// joint's frame, the friction slide from a contact point, the push shares and the pushes.
#pragma once
#include <cmath>

#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

// Vector arithmetic of the moving collisions, on all four components.
namespace CollisionMath {

inline Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Vector Add(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Vector Scale(const Vector& a, float k) { return Vector(a.x * k, a.y * k, a.z * k, a.w * k); }
inline Vector Lerp(const Vector& p, const Vector& q, float t) { return Add(Scale(p, 1.0f - t), Scale(q, t)); }
inline float Length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// Unclamped parameter of p along a -> b; 0 for a zero-length segment.
inline float SegmentParameter(const Vector& a, const Vector& b, const Vector& p) {
    const Vector e = Sub(b, a);
    const float ee = Dot4(e, e);
    return ee > 0.0f ? Dot4(Sub(p, a), e) / ee : 0.0f;
}

}  // namespace CollisionMath

// How a moving collision pushes: a touched particle keeps 1 - friction of its mobility; mode 0
// moves it out and adds pushFactor of the push to its velocity, mode 1 moves it by pushFactor
// of the push alone and never sweeps.
struct PushShares {
    float keep;
    bool continuous;
    float position;
    float velocity;
};

inline PushShares PushSharesOf(const ICollision& collision, const IObject& object) {
    PushShares s{1.0f - collision.friction, object.IsContinuousCollision(), 1.0f, collision.pushFactor};
    if (collision.pushMode != 0) s.position = collision.pushFactor, s.velocity = 0.0f, s.continuous = false;
    return s;
}

inline void PushParticle(ChainParticle& p, const Vector& push, float positionShare, float velocityShare, float keep) {
    p.position = CollisionMath::Add(p.position, CollisionMath::Scale(push, positionShare));
    p.velocity = CollisionMath::Add(p.velocity, CollisionMath::Scale(push, velocityShare));
    p.mobility = keep;
}

// Calls f(particle record) for particle `particle` of the object, or for all of them when it
// is negative. Particles whose collision flag bit 0 is set are left out of the whole-object
// walk, and out of a named one too unless collideNamedFlagged.
template <class F>
void ForEachCollidingParticle(IObject* object, int particle, F&& f, bool collideNamedFlagged = false) {
    int count = 0;
    ChainParticle* records = ParticleArray(object, count);
    if (particle >= count) return;
    const int begin = particle < 0 ? 0 : particle;
    const int end = particle < 0 ? count : particle + 1;
    for (int i = begin; i < end; ++i) {
        ChainParticle& p = records[i];
        if ((p.collisionFlags & 1u) && (particle < 0 || !collideNamedFlagged)) continue;
        f(p);
    }
}

// Calls f(link record, start particle, end particle, capsuleLink) for link `link` of a
// capsule chain, or for all of them in the solver's link order when it is negative (links
// whose collision flag bit 0 is set are left out of that walk). Other objects have no links.
template <class F>
void ForEachCollidingLink(IObject* object, int link, F&& f) {
    if (!object || object->GetKind() != kCapsuleChainObjectKind) return;
    auto* chain = static_cast<CapsuleChainObject*>(object);
    const int count = chain->GetLinkCount();
    if (link >= count) return;
    const int begin = link < 0 ? 0 : link, end = link < 0 ? count : link + 1;
    for (int i = begin; i < end; ++i) {
        const int index = link < 0 ? chain->GetLinkByOrder(i) : i;
        CapsuleChainLink* l = chain->Link(index);
        if (!l || (link < 0 && (l->collisionFlags & 1u))) continue;
        f(*l, *chain->Particle(l->start), *chain->Particle(l->end), index < chain->GetCapsuleCount());
    }
}

// The capsule link weight: how far along the link (from its start) the contact lies, at
// least 0.4; 0 when the link is to be left alone (a contact at its start particle).
inline float CapsuleLinkWeight(float w) {
    if (w < 0.01f) return 0.0f;
    return w < 0.4f ? 0.4f : w;
}

// The push on a link's moved particles: the end alone for a capsule link (its start stands
// for the joint), start then end for a side link.
inline void PushLink(ChainParticle& a, ChainParticle& b, bool capsuleLink, const Vector& push, float positionShare,
                     float velocityShare, float keep) {
    ChainParticle* moved[2] = {capsuleLink ? &b : &a, capsuleLink ? nullptr : &b};
    for (ChainParticle* p : moved) {
        if (!p) continue;
        for (int c = 0; c < 4; ++c) {
            p->position[c] += push[c] * positionShare;
            p->velocity[c] += push[c] * velocityShare;
        }
        p->mobility = keep;
    }
}

// A swept link's contact: the particles keep the part of their move along the unit normal g
// that they made before the contact time t, and are carried by the obstacle's late approach a.
inline void UndoLateMove(ChainParticle& a, ChainParticle& b, bool capsuleLink, const Vector& g, float approach,
                         float t) {
    ChainParticle* moved[2] = {capsuleLink ? &b : &a, capsuleLink ? nullptr : &b};
    for (ChainParticle* p : moved) {
        if (!p) continue;
        const Vector step(p->position.x - p->previousPosition.x, p->position.y - p->previousPosition.y,
                          p->position.z - p->previousPosition.z, p->position.w - p->previousPosition.w);
        const float m = Dot4(step, g);
        const float k = approach + m * t - m;
        for (int c = 0; c < 4; ++c) p->position[c] += g[c] * k;
    }
}

// The box holding four points: it holds a segment moving linearly between two of its
// positions at every moment of the step.
struct SweptBox {
    SweptBox(const Vector& a0, const Vector& b0, const Vector& a1, const Vector& b1) {
        for (int c = 0; c < 3; ++c) {
            lower[c] = Min(Min(a0[c], b0[c]), Min(a1[c], b1[c]));
            upper[c] = Max(Max(a0[c], b0[c]), Max(a1[c], b1[c]));
        }
    }
    // Grown on each axis by a move of the other shape taken off this one.
    void Extend(const Vector& move) {
        for (int c = 0; c < 3; ++c) {
            if (move[c] > 0.0f) lower[c] -= move[c];
            if (move[c] < 0.0f) upper[c] -= move[c];
        }
    }
    float Span() const { return (upper[0] - lower[0]) + (upper[1] - lower[1]) + (upper[2] - lower[2]); }
    // False when the two moving shapes can never come within `reach` of each other on some
    // axis, not even within the slack of the bisecting sweeps (their contact test accepts a
    // gap up to 1/128 of the shapes' motion bound, which the spans bound): the sweep would
    // find no contact, so it need not run.
    bool MayMeet(const SweptBox& other, float reach) const {
        const float limit = reach + (Span() + other.Span()) * 0.03125f;
        for (int c = 0; c < 3; ++c)
            if (lower[c] - other.upper[c] > limit || other.lower[c] - upper[c] > limit) return false;
        return true;
    }
    static float Min(float a, float b) { return b < a ? b : a; }
    static float Max(float a, float b) { return a < b ? b : a; }
    float lower[3];
    float upper[3];
};

// A swept link's contact at time t on the link lt (where it was then), normal n scaled by k:
// the link's late move across the normal (less the obstacle's late approach along it, from its
// move `late` after the contact) is undone, then the link is pushed out.
inline void PushSweptLink(ChainParticle& a, ChainParticle& b, bool capsuleLink, const RigidDynamics::Detail::Segment& lt,
                          const Vector& n, float k, const Vector& late, float t, float pushFactor, float keep) {
    using namespace CollisionMath;
    Vector g = Normalize4(n);
    const Vector u = Sub(lt.b, lt.a);
    const float uu = RigidDynamics::Detail::SegmentLengthSquared(lt);
    if (uu > 0.0f) g = Sub(g, Scale(u, Dot4(u, g) / uu));
    const Vector push = Scale(n, k);
    if (Dot4(g, g) > 0.0f) {
        g = Normalize4(g);
        float approach = Dot4(late, g);
        approach = approach > 0.0f ? approach * (1.0f - t) : 0.0f;
        UndoLateMove(a, b, capsuleLink, g, approach, t);
    }
    PushLink(a, b, capsuleLink, push, 1.0f, pushFactor, keep);
}

// L.x row0 + L.y row1 + L.z row2 + row3 of the joint's world frame (L.w not read), w 1.
inline Vector JointPoint(IJointObjectProxy* skeleton, int joint, const Vector& local) {
    Matrix44 m;
    skeleton->GetJointWorldMatrix(&m, joint);
    return Vector(local.x * m.row[0].x + local.y * m.row[1].x + local.z * m.row[2].x + m.row[3].x,
                  local.x * m.row[0].y + local.y * m.row[1].y + local.z * m.row[2].y + m.row[3].y,
                  local.x * m.row[0].z + local.y * m.row[1].z + local.z * m.row[2].z + m.row[3].z, 1.0f);
}

// h + ((p - v (dot4(p - h, v) / |v|)) - h) f: carried from the contact point h towards the
// free position p by the share f. A zero push leaves the contact point.
inline Vector FrictionSlide(const Vector& h, const Vector& p, const Vector& v, float f) {
    const float vv = v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
    if (!(vv > 0.0f)) return h;
    const float k = ((p.x - h.x) * v.x + (p.y - h.y) * v.y + (p.z - h.z) * v.z + (p.w - h.w) * v.w) / std::sqrt(vv);
    return Vector(h.x + ((p.x - v.x * k) - h.x) * f, h.y + ((p.y - v.y * k) - h.y) * f,
                  h.z + ((p.z - v.z * k) - h.z) * f, h.w + ((p.w - v.w * k) - h.w) * f);
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
