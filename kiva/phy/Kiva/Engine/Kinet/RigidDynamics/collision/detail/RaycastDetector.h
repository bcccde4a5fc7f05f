// Answers the world's ray and sphere queries against the shapes a bounding-volume tree walk
// offers: the closest hit of a ray, all its hits, and the same for a moving sphere. One
// detector serves one query on one thread; it only reads shapes, poses and the tree. The
// all-hits queries take a 64-record work list from the query's scratch stack and give it
// back before they return.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/RigidDynamics/BvTree.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ScratchStack.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

// What a sphere cast against one shape found.
struct SphereCastResult {
    bool hit = false;  // the cast supplied its own position, point and normal
    Vector position;   // the sphere centre at contact
    Vector point;      // the contact point
    Vector normal;
};

class RaycastDetector {
public:
    static constexpr std::uint32_t kWorkRecords = 64;
    using ShapeCallback = void (*)(void* user, const ShapePose& pose, std::int32_t shapeIndex);

    RaycastDetector(ScratchStack* scratch, const ShapeData* shapes, const ShapePose* poses, const BvTree* tree)
        : scratch_(scratch), shapes_(shapes), poses_(poses), tree_(tree) {}

    // Shapes whose user data equals this are skipped by Raycast.
    void SetIgnoredUserData(const void* userData) { ignored_ = userData; }
    void SetShapeCallback(ShapeCallback callback, void* user) {
        callback_ = callback;
        callbackUser_ = user;
    }

    void Raycast(RaycastHit& hit, const RaycastInput& input, std::uint32_t excludeFlags, bool frontFacesOnly);
    std::uint32_t RaycastShapes(RaycastHit* hits, std::uint32_t capacity, const RaycastInput& input,
                                std::uint32_t excludeFlags);
    void Spherecast(RaycastHit& hit, const RaycastInput& input, std::uint32_t excludeFlags, bool frontFacesOnly);
    std::uint32_t SpherecastShapes(RaycastHit* hits, std::uint32_t capacity, const RaycastInput& input,
                                   std::uint32_t excludeFlags);

private:
    bool Passes(const ShapeData& shape, std::int32_t index, const RaycastInput& input, std::uint32_t excludeFlags,
                bool checkIgnored) const;
    void CheckDirection(const RaycastInput& input, int line) const;
    // The shared body of the two all-hits queries: walks the leaves, lets cast hand each hit
    // it accepts (a mesh may hand several) to the sorted work list, and copies the nearest
    // `capacity` of them out in distance order.
    template <class First, class Next, class Cast>
    std::uint32_t CollectHits(RaycastHit* hits, std::uint32_t capacity, const RaycastInput& input,
                              std::uint32_t excludeFlags, const char* query, First first, Next next, Cast cast);

    ScratchStack* scratch_;
    const ShapeData* shapes_;
    const ShapePose* poses_;
    const BvTree* tree_;
    const void* ignored_ = nullptr;
    ShapeCallback callback_ = nullptr;
    void* callbackUser_ = nullptr;
};

// The ray parameter of a non-mesh shape (kinds 0 to 7), FLT_MAX for any other kind; negative
// for a miss.
float RaycastPrimitive(const ShapePose& pose, const Vector& origin, const Vector& direction, const ShapeData& shape);
// A sphere cast against kinds 0 to 3 (FLT_MAX, no hit, for the others): the distance (the
// start overlap's nearness, or radius + travel), negative for a miss.
float SpherecastPrimitive(const ShapePose& pose, const ShapeData& shape, const RaycastInput& input,
                          SphereCastResult& out);
// The moving sphere (start, radius, travel vector) against one triangle: the first contact
// as a fraction of the travel, and the triangle point touched.
bool SpherecastTriangle(const Vector& start, float radius, const Vector& travel, const Vector tri[3],
                        float& fraction, Vector& contact);

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
