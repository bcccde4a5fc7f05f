// The narrow phase for pairs of convex shapes. PrimitivePairDetector takes pairs of boxes,
// spheres, planes and capsules with one routine per pair of kinds; GjkPairDetector takes
// pairs whose second shape is a cylinder, ellipse, hemisphere or convex hull, mostly through
// GJK. Both append to a bounded contact buffer (normals from shape A towards shape B) and give
// each pair's contacts the weight 1 / n. Triangle meshes have their own detector.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/OverlapTests.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

class ScratchStack;

// What both detectors share: the call's scratch stack, the shape records and poses (same
// index), and the caller's buffer.
class PairDetectorBase {
public:
    PairDetectorBase(ScratchStack* stack, const ShapeData* shapes, const ShapePose* poses, ContactBuffer& buffer)
        : stack_(stack), shapes_(shapes), poses_(poses), buffer_(buffer) {}

protected:
    void Add(const ShapeData& a, const ShapeData& b, const Vector& point, const Vector& normal, float depth) {
        buffer_.Add(a, b, point, normal, depth, 0, 0);
    }
    // One contact between two witness points given relative to origin: the midpoint, the
    // unit normal from pA's side, the distance as depth. Points that coincide take the
    // normal from A's centre towards B's (centres relative to origin too).
    void AddWitnessContact(const ShapeData& a, const ShapeData& b, const Vector& pa, const Vector& pb,
                           const Vector& origin, const Vector& centreA, const Vector& centreB);

    ScratchStack* stack_;
    const ShapeData* shapes_;
    const ShapePose* poses_;
    ContactBuffer& buffer_;
};

class PrimitivePairDetector : public PairDetectorBase {
public:
    using PairDetectorBase::PairDetectorBase;
    // Pairs with a negative index are skipped.
    void DetectPairs(const CollisionPairHeader* pairs, std::int32_t count);
    // Both kinds 0 to 3, in either order; the lower kind goes first.
    void DetectPair(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);

    void DetectBoxBox(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    void DetectBoxSphere(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    void DetectBoxPlane(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    void DetectBoxCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    void DetectSphereSphere(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    void DetectSpherePlane(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    void DetectSphereCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    void DetectPlaneCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    void DetectCapsuleCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
};

class GjkPairDetector : public PairDetectorBase {
public:
    using PairDetectorBase::PairDetectorBase;
    void DetectPairs(const CollisionPairHeader* pairs, std::int32_t count);
    // The second shape of kind 4 to 7 (anything else gives nothing), the first of 0 to 7.
    void DetectPair(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);

    void DetectPlaneCylinder(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    void DetectPlaneConvex(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);

private:
    void Route(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    // GJK on the two shapes' support objects; a hemisphere taken as a full ellipse when asked.
    void DetectObjects(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb,
                       bool aAsEllipse, bool bAsEllipse);
    // A plane (its local +Y as the normal) against an ellipse or hemisphere.
    void DetectPlaneObject(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb);
    // A shape of kind 0, 1, 3, 4, 5 (or a hemisphere as an ellipse) or a hull against a hull.
    void DetectConvex(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb,
                      bool aAsEllipse);
};

// The body contact query's narrow phase: routes by the second shape's kind (a first shape of
// a higher kind than a primitive second goes to the GJK detector as the second shape).
std::int32_t DetectConvexPair(const ShapeData& query, const ShapePose& queryPose, const ShapeData& other,
                              const ShapePose& otherPose, const ShapeData* shapes, ContactPoint* out,
                              std::int32_t capacity);

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
