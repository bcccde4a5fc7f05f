// The field camera's questions to the physics world: rays and sphere sweeps against the
// application's world (the scene's), with the camera's collision masks. The one place where
// the camera asks the physics world; without a world nothing is hit. Any thread that may
// query the world (not while it steps).
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::field::camera {

using Varn::Kiva::Engine::Math::Vector;

// Collision masks of the camera's queries.
constexpr std::uint32_t kRayMask = 2;
constexpr std::uint32_t kRayMaskWide = 2050;
constexpr std::uint32_t kRayGroup25 = 1u << 25;
constexpr std::uint32_t kSphereMask = 2048;
constexpr std::uint32_t kSphereMaskWide = 0x2000002;

struct CameraProbeHit {
    Vector point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector normal{0.0f, 0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
};

// A ray from `from` to `to` with mask 2 (2050 when wide), group 25 added when asked.
bool castRay(const Vector& from, const Vector& to, CameraProbeHit* out, bool wide, bool withGroup25);
bool castRayPoint(const Vector& from, const Vector& to, Vector* point, Vector* normal, bool wide, bool withGroup25);
// A sphere sweep from `from` to `to` with mask 2048 (0x2000002 when wide); with front faces
// only, surfaces facing along the sweep are passed through.
bool castSphere(const Vector& from, const Vector& to, float radius, CameraProbeHit* out, bool wide, bool frontOnly);
// castSphere starting radius + 0.1 along the segment from `from` (at `from` for a zero
// segment); refine selects the wide mask and keeps the point 0.01 short of `to` along the
// segment. A start at or past `to` hits nothing.
bool castSpherePoint(const Vector& from, const Vector& to, float radius, Vector* point, Vector* normal, bool refine,
                     bool frontOnly);

}  // namespace vireo::field::camera
