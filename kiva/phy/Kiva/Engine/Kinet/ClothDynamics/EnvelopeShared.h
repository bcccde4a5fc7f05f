// What the envelope operators of both chain kinds (plain and capsule) share: the joint
// frames they read from the skeleton and the cut of the joint-name list at set-up.
#pragma once
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

inline Matrix44 JointWorld(IJointObjectProxy* skeleton, int joint) {
    Matrix44 m;
    skeleton->GetJointWorldMatrix(&m, joint);
    return m;
}

inline Matrix44 AffineInverse(const Matrix44& m) {
    Matrix44 out;
    m.inverseAffine(out);
    return out;
}

// How many of `count` joint names the operator binds: one per particle at most. A longer list
// is cut with one line naming the owner (none for a chain without its block: said already).
inline int BoundNameCount(int count, int particles, bool hasBlock, const char* owner) {
    if (count <= particles) return count;
    if (hasBlock) Base::Misc::PrintWarning("%s: %d names for %d particles", owner, count, particles);
    return particles;
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
