// The physics world's facade. All state lives in Detail::WorldCore, made by Initialize. The
// first initialised world is the library's current world until it is finalised, and the
// first world a body is built in is the one every later body and shape joins. Bodies are
// placed by their owners; the world reports overlaps (FetchResults) and answers queries.
// Call Simulate, FetchResults and the setters from one thread; callbacks run inside
// FetchResults and must not call back into the world's locked operations.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>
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

    Detail::WorldCore* GetCore() const { return core_; }

private:
    Detail::WorldCore* core_ = nullptr;
    std::int32_t workerCount_ = 2;  // worker threads of the step
    bool initialized_ = false;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
