// The physics world's facade. All state lives in Detail::WorldCore, made by Initialize. The
// first initialised world is the library's current world until it is finalised, and the
// first world a body is built in is the one every later body and shape joins. Bodies are
// placed by their owners; the world reports overlaps (FetchResults) and answers queries.
// Call Simulate, FetchResults and the setters from one thread; callbacks run inside
// FetchResults and must not call back into the world's locked operations.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

namespace Detail {
class WorldCore;
}

class World : public Base::Memory::Allocatable {
public:
    World() = default;
    ~World();  // Finalize
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Makes the core when missing; nothing when already initialised. False when the core or
    // its storage cannot be had.
    bool Initialize();
    // Fetches, shuts the core down (every body and shape left is deleted) and frees it.
    void Finalize();
    bool IsInitialized() const { return initialized_; }

    void SetStepTime(float step);
    void SetGravity(const Vector& gravity);
    // Flips the query buffer and updates the core with the frame time.
    void Simulate(float frameTime);
    // Delivers the overlap events of the last step once.
    void FetchResults();
    // Null when the allocator is exhausted.
    RigidBody* CreateRigidBody();

    void SetGroupPairCollision(std::uint8_t f, std::uint8_t g, bool collide);
    void SetGroupCollision(std::uint8_t g, bool collide);
    std::uint32_t GetGroupCollisionMask(std::uint8_t g) const;
    void SetProfiling(bool on);
    void SetDebugFlag(std::uint32_t bit, bool on);
    std::int32_t GetRigidBodyCount() const;
    void DumpMemoryReport();

    // Ray and sphere queries, from any thread but not while Simulate runs; at most four run
    // at once (the others wait for a scratch stack). Max distances are limited to 1e10 (NaN
    // too). The tree selector: 1 and 2 pick the third and fourth trees, anything else the
    // second. The closest-hit forms return out (null when out is); the all-hits forms the
    // count written, 0 for a null array or capacity 0. Hits carry their body and shape.
    // "IncludingOverlap" and the direction and segment forms also hit overlap-only shapes;
    // query-exempt shapes are never hit; "Filtered" ignores hits on back faces.
    RaycastHit* Raycast(RaycastHit* out, const Ray* ray, std::uint32_t groupMask, float maxDistance,
                        const AttributeFilter* filter, std::int32_t treeSelector, const void* ignoredUserData);
    RaycastHit* RaycastIncludingOverlap(RaycastHit* out, const Ray* ray, std::uint32_t groupMask, float maxDistance,
                                        const AttributeFilter* filter, std::int32_t treeSelector,
                                        const void* ignoredUserData);
    RaycastHit* RaycastFiltered(RaycastHit* out, const Ray* ray, std::uint32_t groupMask, float maxDistance,
                                const AttributeFilter* filter, std::int32_t treeSelector, const void* ignoredUserData);
    std::uint16_t RaycastAll(RaycastHit* out, std::uint16_t capacity, const Ray* ray, std::uint32_t groupMask,
                             float maxDistance, const AttributeFilter* filter, std::int32_t treeSelector,
                             const void* ignoredUserData);
    std::uint16_t RaycastAllIncludingOverlap(RaycastHit* out, std::uint16_t capacity, const Ray* ray,
                                             std::uint32_t groupMask, float maxDistance, const AttributeFilter* filter,
                                             std::int32_t treeSelector, const void* ignoredUserData);
    RaycastHit* RaycastDirection(RaycastHit* out, const Vector* origin, const Vector* direction,
                                 std::uint32_t groupMask, float maxDistance, const AttributeFilter* filter,
                                 std::int32_t treeSelector, const void* ignoredUserData);
    // From the first point towards the second, as far as the second.
    RaycastHit* RaycastSegment(RaycastHit* out, const RaySegment* segment, std::uint32_t groupMask,
                               const AttributeFilter* filter, std::int32_t treeSelector, const void* ignoredUserData);
    // The caller builds the whole input (with its radius); the second tree is searched.
    RaycastHit* Spherecast(RaycastHit* out, const RaycastInput* input);
    RaycastHit* SpherecastFiltered(RaycastHit* out, const RaycastInput* input);
    std::uint16_t SpherecastAll(RaycastHit* out, std::uint16_t capacity, const RaycastInput* input);

    Detail::WorldCore* GetCore() const { return core_; }

private:
    Detail::WorldCore* core_ = nullptr;
    std::int32_t workerCount_ = 2;  // worker threads of the step
    bool initialized_ = false;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
