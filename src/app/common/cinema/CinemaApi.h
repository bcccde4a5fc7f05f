// The cinema layer's flat functions over the cinema actors (slot indices of the controller's
// actor pool). Each reaches the pool through the program's cinema controller; without one,
// for an index outside 0..127, a free slot or a character without a scene object, actions do
// nothing and getters answer -1, false, zero or leave their output untouched as stated.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::cinema::api {

using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
using Vector = ::Varn::Kiva::Engine::Math::Vector;

std::int32_t CreateActor(const FixedName& name, const FixedName& spec, std::uint32_t flags);  // -1
void ReleaseActor(std::int32_t index);
std::int32_t FindActorIndex(const FixedName& name);  // -1
std::int32_t GetActorSceneObject(std::int32_t index);  // -1
void GetActorName(std::int32_t index, FixedName* out);  // all zero for a free slot

// B's scene object constrained to A's (both slots occupied, both with scene objects).
void ConstrainActor(std::int32_t indexA, std::int32_t indexB, std::int32_t value, std::int32_t flag);
void SendActorCommand126(std::int32_t index);  // the constraint released
void SendActorCommand198(std::int32_t index, const Vector& first, const Vector& second);  // constraint offsets
void PauseActor(std::int32_t index, std::uint32_t value);
void ResumeActor(std::int32_t index, std::uint32_t value);
// True while the object exists and its object flag 5 is clear; false without one.
bool IsActorStateClear(std::int32_t index);
void SetActorPosition(std::int32_t index, const Vector& position, std::int32_t flag);
// The matrix as last set; untouched without an object, the identity when the scene cannot
// read it.
void GetActorMatrix(std::int32_t index, Matrix44* out);
void SetActorRotation(std::int32_t index, const Matrix44& rotation);  // the axis rows, flag 38
void SetActorVector(std::int32_t index, const Vector& vector);
// The vector SetActorVector asked for; untouched without an object.
void GetActorVector(std::int32_t index, Vector* out);

}  // namespace vireo::cinema::api
