// What both chain kinds (plain and capsule) do alike with their attachment lists and their
// particle records: attach with one log line when memory runs out, detach the first match,
// move every particle. Log lines name the owner class passed in.
#pragma once
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

// False, with "<owner>: no memory to attach a <what>", when the list cannot grow.
bool AppendCollision(CollisionList& list, ICollision* collision, int particle, const char* owner);
bool AppendForce(ForceList& list, IForce* force, int particle, const char* owner);
bool AppendConstraint(ConstraintList& list, IConstraint* constraint, const char* owner);

// Removes the first entry that matches (keeping the order of the rest); false when none does.
bool RemoveCollision(CollisionList& list, ICollision* collision, int particle);
bool RemoveForce(ForceList& list, IForce* force, int particle);
bool RemoveConstraint(ConstraintList& list, IConstraint* constraint);

// Moves position and previous position of every particle by all four components of offset.
void TranslateParticles(ChainParticle* particles, int count, const Vector& offset);
// Moves them by offset's x, y, z (scaled by each wind scale when asked); w stays 1.
void ShiftParticles(ChainParticle* particles, int count, const Vector& offset, bool useWindScale);
// The end of a step iteration: where things are becomes where they were, and held-back
// particles win back some mobility.
void SettleParticles(ChainParticle* particles, int count);
// Copies the limit fields of a builder's record (the reserved words stay as they are).
void CopyAngleLimit(LinkAngleLimit& to, const LinkAngleLimit& from);

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
