// The records of the world's ray and sphere queries: the query as the caster reads it and
// one hit. Distances are in units of the direction's length (the world hands in unit
// directions).
#pragma once
#include <cfloat>
#include <cstdint>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

// A ray: origin (w 1) and direction (w 0).
struct Ray {
    Vector origin;
    Vector direction;
};
// A segment {first point; second point}.
struct RaySegment {
    Vector first;
    Vector second;
};

enum RaycastFlag : std::uint32_t {
    kRaycastUseFilter = 0x1,      // apply the attribute filter
    kRaycastAllTriangles = 0x2,   // every hit triangle of a mesh (up to 64), not only its closest
};

struct alignas(16) RaycastInput {
    Vector origin;        // w 1
    Vector rayDirection;  // w must be 0
    float maxDistance;    // hits at this distance or beyond are not reported
    AttributeFilter filter;
    std::uint32_t groupMask;  // bit g: shapes of collision group g are tested
    std::uint32_t flags;      // RaycastFlag
    float radius;             // sphere casts: the moving sphere's radius
};

struct alignas(16) RaycastHit {
    Vector point;
    Vector normal;
    float distance = FLT_MAX;
    std::int32_t owner = -1;  // body data index
    std::int32_t shape = -1;  // shape record index
    std::uint16_t triangle = 0xFFFF;
    RigidBody* body = nullptr;  // filled by the world
    Shape* shapeObject = nullptr;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
