// The field API for the player (matrix, readiness, state bits, the request counter), its path
// searches, the field camera and the navigation map. Without the controller a getter answers
// its default (the identity, 0) and a setter does nothing.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::field::api {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// ---- Player ----
void GetPlayerMatrix(Matrix44* out);
std::int32_t GetPlayerReadyFlags();
std::int32_t GetPlayerStateBit2();
std::int32_t GetPlayerStateBit4();
// The request counter moves by 2 x up - 1 (capped at 16); with a player scene object its
// actor parameter 6 becomes 1 while the counter is above 0. The scene command's result, 0
// without a player scene object.
std::uint32_t ChangePlayerRequestCount(std::int32_t up);

// ---- Path search (weight 100, no extra flag) ----
void RequestPlayerPathSearch(const std::uint32_t key[4], const Vector& target, std::uint32_t options);
std::int32_t QueryPathSearch(const std::uint32_t key[4], std::uint8_t* out);
void GetPathSearchWaypoint(Vector* out, const std::uint32_t key[4]);
std::int32_t ReleasePathSearch(const std::uint32_t key[4]);

// ---- Camera ----
std::int32_t SetCameraParameterSet(const FixedName& name);
// Hands the field camera back after an event: from the given matrix and fov when both are
// given; otherwise, with a zone camera hand-over and a live current scene camera, from that
// camera (its half angle in radians as full degrees); otherwise with nothing at all.
void StartFieldCamera(std::uint32_t flags, const Matrix44* matrix, const float* fov, std::int32_t blend);
void ResetCameraBehind(const Matrix44& matrix);
float GetCameraFov();
void GetFieldCameraMatrix(Matrix44* out);
void RequestCameraRefresh(std::int32_t setBit17);

// ---- Navigation map ----
void SaveNavigationTarget();
void RestoreNavigationTarget();
void SetNavigationMapContext(std::int32_t context);
// Indices 0..62 go to the database; others are ignored.
void SetNavigationMapFlag(std::int32_t index, std::int32_t value);

}  // namespace vireo::field::api
