// Walks over skip-link bounding-volume trees, the helpers that number and order nodes while
// such a tree is built, box bounds, the transform of a triangle and angle wrapping. Shared by
// the world's trees, the mesh detectors and the layout's collision bridge.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/RigidDynamics/BvTree.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

// Float tree walk over BvNode (hit link = descend, miss link = skip); touching boxes
// overlap and w is ignored. A negative root gives null.
const BvNode* FindFirstOverlap(const BvNode* nodes, std::int32_t root, const Vector& boxMin, const Vector& boxMax);
// Continues after a leaf FindFirstOverlap or this returned.
const BvNode* FindNextOverlap(const BvNode* nodes, const BvNode* leaf, const Vector& boxMin, const Vector& boxMax);

// A quantized node: lanes 0-2 lower corner, 3 the skip index (from the array start), 4-6
// upper corner, 7 the leaf payload (0xFFFF: inner). Depth-first order.
struct alignas(16) QuantizedNode {
    std::uint16_t lane[8];
};
// The query: its upper corner in lanes 0-2, its lower corner in lanes 4-6.
struct alignas(16) QuantizedQuery {
    std::uint16_t lane[8];
};
// The first leaf at or after start that overlaps, or end.
const QuantizedNode* FindQuantizedOverlap(const QuantizedNode* base, const QuantizedNode* start,
                                          const QuantizedNode* end, const QuantizedQuery& query);

// A node of a tree being built: value 9 first child, 10 next sibling, 11 depth-first
// number (0xFFFF none); 6-8 the sort keys of the three axes.
struct BuildNode {
    std::uint16_t value[12];
    std::uint64_t payload;
    std::uint32_t word;
};
void NumberDepthFirst(BuildNode* nodes, std::uint16_t start, std::uint16_t& counter);
// Sorts indices[first, first + count) by the nodes' key on the axis (not stable).
void SortIndicesByAxis(const BuildNode* nodes, std::uint16_t* indices, std::int32_t first, std::int32_t count,
                       std::int32_t axis);

// Axis-aligned bounds of the box -half..+half transformed by the matrix.
Math::Aabb BoundBox(const Vector& half, const Matrix44& m);
// The same with the matrix's translation row replaced by (centre, 1).
Math::Aabb BoundOrientedBox(const Vector& centre, const Vector& half, const Matrix44& orientation);
Math::Aabb BoundBoxRef(const Vector& half, const Matrix44* m);
// The three vertices transformed as points.
void TransformTriangle(const Matrix44& m, const Vector in[3], Vector out[3]);
// Into the range around 0; odd multiples of pi flip sign. The library has one.
using ::Varn::Kiva::Engine::Kinet::WrapAngle;

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
