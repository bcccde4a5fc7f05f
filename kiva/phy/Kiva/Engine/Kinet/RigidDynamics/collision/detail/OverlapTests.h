// The step's overlap pass: whether the two shapes of an overlap candidate really overlap
// (a table of pair tests by the two kinds; the workers take sphere-sphere, box-capsule and
// sphere-capsule, the parent the rest at the same time), the surviving candidates collected
// as sorted body pairs, and the contact buffer the detectors append to.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

// Shapes in kind order (lower kind first); true when they overlap.
using OverlapTest = bool (*)(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
// The table entry for kinds a <= b (0 to 8); null for the pairs that have none (convex and
// mesh against each other); convex or mesh against a primitive answers false.
OverlapTest GetOverlapTest(std::uint8_t a, std::uint8_t b);
// Sphere-sphere, box-capsule and sphere-capsule, in either order: the workers' pairs.
bool IsWorkerOverlapPair(std::uint8_t a, std::uint8_t b);

// Clears (all zero) every candidate with a negative shape index; the parent runs it before
// the workers see the list.
void ClearInvalidOverlapCandidates(OverlapIndexPair* records, std::int32_t count);
// The workers' share of [first, first + count): a failed test clears the body words.
void TestWorkerOverlapPairs(const ShapeData* shapes, const ShapePose* poses, OverlapIndexPair* records,
                            std::int32_t first, std::int32_t count);
// The parent's share of the whole list (every pair kind the workers do not take); a failed
// test clears the body words too (the shape words stay: the workers read them meanwhile).
void TestRemainingOverlapPairs(const ShapeData* shapes, const ShapePose* poses, OverlapIndexPair* records,
                               std::int32_t count);
// Body pairs (owner of shape A, owner of shape B) of the candidates whose body words are not
// both 0, up to capacity, sorted by second then first; the count written.
std::int32_t CollectOverlapBodyPairs(const ShapeData* shapes, const OverlapIndexPair* records, std::int32_t count,
                                     BodyPair* out, std::int32_t capacity);
// Quicksort by (b, a) over [first, last], middle element as pivot.
void SortBodyPairs(BodyPair* pairs, std::int32_t first, std::int32_t last);

// Where the detectors append contacts: records from begin, the current pair's from
// pairStart, the next free one at end, at most capacity. Shape indices are positions in the
// shape array that starts at shapes.
struct ContactBuffer {
    const ShapeData* shapes = nullptr;
    ContactPoint* begin = nullptr;
    ContactPoint* pairStart = nullptr;
    ContactPoint* end = nullptr;
    std::int32_t capacity = 0;

    std::int32_t Count() const { return std::int32_t(end - begin); }
    // Refused unless 0.9 < |normal| < 1.1 (all four lanes) and a record is free.
    bool Add(const ShapeData& a, const ShapeData& b, const Vector& point, const Vector& normal, float depth,
             std::int16_t featureA, std::int16_t featureB);
    // A contact within 0.8 sizeA x 0.8 sizeB (squared distance) of one of the current pair's
    // with a normal within 0.999 of its own is the same one: the shallower of the two is kept.
    bool AddMerged(const ShapeData& a, const ShapeData& b, float sizeA, float sizeB, const Vector& point,
                   const Vector& normal, float depth, std::int16_t featureA, std::int16_t featureB);
    // Gives the current pair's n records the weight 1 / n and starts the next pair.
    void FinishPair();
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
