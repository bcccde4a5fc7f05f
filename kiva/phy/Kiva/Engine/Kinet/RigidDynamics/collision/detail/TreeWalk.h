// Walks over skip-link bounding-volume trees, the helpers that number and order nodes while
// such a tree is built, box bounds, the transform of a triangle and angle wrapping. Shared by
// the world's trees, the mesh detectors and the layout's collision bridge.
#pragma once
#include <cstdint>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/RigidDynamics/BvTree.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

// Whether the node's box and the query box overlap, as the walks below test it: both upper
// minus lower differences of x, y and z at least zero (touching boxes overlap, w ignored).
inline bool NodeOverlaps(const BvNode& n, const Vector& qMin, const Vector& qMax) {
#if defined(__SSE2__)
    // The same six differences and comparisons at once, without a branch for each.
    const __m128 zero = _mm_setzero_ps();
    const __m128 a = _mm_sub_ps(_mm_loadu_ps(&qMax.x), _mm_load_ps(&n.boxMin.x));
    const __m128 b = _mm_sub_ps(_mm_load_ps(&n.boxMax.x), _mm_loadu_ps(&qMin.x));
    const int mask = _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(a, zero), _mm_cmpge_ps(b, zero)));
    return (mask & 7) == 7;
#else
    return qMax.x - n.boxMin.x >= 0.0f && qMax.y - n.boxMin.y >= 0.0f && qMax.z - n.boxMin.z >= 0.0f &&
           n.boxMax.x - qMin.x >= 0.0f && n.boxMax.y - qMin.y >= 0.0f && n.boxMax.z - qMin.z >= 0.0f;
#endif
}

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
