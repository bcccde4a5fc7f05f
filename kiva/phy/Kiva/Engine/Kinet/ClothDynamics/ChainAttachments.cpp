/*
 * Shared list and particle helpers for the chain kinds. The typed attach and detach functions wrap
 * two templates, Append and RemoveFirst, while the particle functions work on a plain array and
 * trust the caller's count. None of them looks for duplicates, so an item attached twice has two
 * entries and needs two detaches.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/ChainAttachments.h>

#include <cmath>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

template <class List, class Item>
bool Append(List& list, const Item& item, const char* owner, const char* what) {
    if (list.PushBack(item)) return true;
    Base::Misc::PrintError("%s: no memory to attach a %s", owner, what);
    return false;
}

// Returns right after erasing, so the loop never goes on over shifted indices.
template <class List, class Match>
bool RemoveFirst(List& list, Match match) {
    for (std::size_t i = 0; i < list.Size(); ++i)
        if (match(list[i])) {
            list.EraseOrdered(i);
            return true;
        }
    return false;
}

}  // namespace

bool AppendCollision(CollisionList& list, ICollision* collision, int particle, const char* owner) {
    return Append(list, CollisionEntry{collision, particle}, owner, "collision");
}
bool AppendForce(ForceList& list, IForce* force, int particle, const char* owner) {
    return Append(list, ForceEntry{force, particle}, owner, "force");
}
bool AppendConstraint(ConstraintList& list, IConstraint* constraint, const char* owner) {
    return Append(list, constraint, owner, "constraint");
}

// Item and particle must both match: an entry attached for particle 3 is not removed by a call
// naming another index.
bool RemoveCollision(CollisionList& list, ICollision* collision, int particle) {
    return RemoveFirst(list, [&](const CollisionEntry& e) { return e.collision == collision && e.particle == particle; });
}
bool RemoveForce(ForceList& list, IForce* force, int particle) {
    return RemoveFirst(list, [&](const ForceEntry& e) { return e.force == force && e.particle == particle; });
}
bool RemoveConstraint(ConstraintList& list, IConstraint* constraint) {
    return RemoveFirst(list, [&](IConstraint* c) { return c == constraint; });
}

// Moving both positions equally keeps their difference, so the shift adds no apparent motion.
void TranslateParticles(ChainParticle* particles, int count, const Vector& offset) {
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c) {
            particles[i].position[c] += offset[c];
            particles[i].previousPosition[c] += offset[c];
        }
}

void ShiftParticles(ChainParticle* particles, int count, const Vector& offset, bool useWindScale) {
    for (int i = 0; i < count; ++i) {
        ChainParticle& p = particles[i];
        // With a wind scale of 0.5, an offset of 4 moves the particle by 2; a scale of 0 leaves it
        // in place.
        const float k = useWindScale ? p.windScale : 1.0f;
        for (int c = 0; c < 3; ++c) {
            p.position[c] += offset[c] * k;
            p.previousPosition[c] += offset[c] * k;
        }
        p.position.w = 1.0f;
        p.previousPosition.w = 1.0f;
    }
}

void SettleParticles(ChainParticle* particles, int count) {
    for (int i = 0; i < count; ++i) {
        particles[i].previousPosition = particles[i].position;
        // Recovery takes several calls: a mobility of 0.5 becomes 0.8, then stops at 1.
        particles[i].mobility = std::fmin(particles[i].mobility + 0.3f, 1.0f);
    }
}

// The particle index is copied as given; range checks are up to the caller.
void CopyAngleLimit(LinkAngleLimit& to, const LinkAngleLimit& from) {
    to.particle = from.particle;
    to.axisX = from.axisX;
    to.axisY = from.axisY;
    to.axisZ = from.axisZ;
    to.limits = from.limits;
    to.extra = from.extra;
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
