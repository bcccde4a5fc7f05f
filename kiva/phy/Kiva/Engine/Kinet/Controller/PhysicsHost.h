// The game's one physics world object: the rigid-body world, two cloth managers, the IK ray
// cast and the list of every physics instance, all advanced once a physics frame. The world
// set-up of the application makes the one host and runs Initialize; nothing else creates one.
// Frame thread only, except what the locks below say.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Base/Threading/Lock.h>

namespace Varn::Kiva::Engine::Kinet {
namespace RigidDynamics {
class World;
}
namespace ClothDynamics {
class ClothManager;
}
namespace IKDynamics {
class IIKRaycast;
}
}  // namespace Varn::Kiva::Engine::Kinet

namespace Varn::Kiva::Engine::Kinet::Controller {

class PhysicsInstance;
using IIKRaycast = IKDynamics::IIKRaycast;
class DefaultIKRaycast;

// A pointer list behind a critical section, for the cloth and wind registries.
struct LockedList {
    LockedList() { slots.Reserve(16); }
    Base::Memory::Array<void*> slots;
    Base::Threading::CriticalSection lock;
    bool lockingEnabled = false;
};

class PhysicsHost {
public:
    // Host flags.
    enum : std::uint32_t {
        kFlagFreezeChains = 1u << 0,
        kFlagSkipIK = 1u << 2,  // every IK instance's step does nothing
        kFlagHoldInstances = 1u << 4,
        kFlagNoDefaultGravity = 1u << 6,
        kFlagStop8 = 1u << 8,
        kFlagStop10 = 1u << 10,
    };
    static constexpr float kTicksPerSecond = 300000.0f;

    PhysicsHost();
    ~PhysicsHost();  // Finalize
    PhysicsHost(const PhysicsHost&) = delete;
    PhysicsHost& operator=(const PhysicsHost&) = delete;

    // Makes and initialises the world with its group pairs and 1/30 s step, the cloth
    // managers and the IK ray cast. False (nothing kept) when the world cannot be had.
    bool Initialize();
    void Finalize();

    // A nonzero engine time in ticks (300000 a second) steps that many seconds.
    void OnFrame(std::uint32_t ticks);
    // Advances every registered instance (unless flag bit 4), then steps the world; nothing
    // for a time of 0 or while flag bit 8 or 10 is set.
    void Step(float seconds);
    void SetIKRaycastMask(std::uint32_t mask);

    bool HasInstance(const PhysicsInstance* instance) const;
    // Instances join at construction and leave at destruction.
    void Register(PhysicsInstance* instance);
    void Unregister(PhysicsInstance* instance);

    RigidDynamics::World* GetWorld() const { return world_; }
    ClothDynamics::ClothManager* GetClothManagerA() const { return clothA_; }
    ClothDynamics::ClothManager* GetClothManagerB() const { return clothB_; }
    // The ground query handed to new IK instances: the installed one, else the default.
    IIKRaycast* GetIKRaycast() const;
    // The application's own ground query (not owned; it must outlive the host's IK
    // instances); null gives the default back.
    void SetIKRaycast(IIKRaycast* raycast) { installedRaycast_ = raycast; }
    DefaultIKRaycast* GetDefaultIKRaycast() const { return ikRaycast_; }
    Base::Memory::Array<void*>& GetIKList() { return ikList_; }
    LockedList& GetLockedList() { return lockedList_; }
    Base::Threading::CriticalSection& GetLock() { return lock_; }
    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    std::size_t GetInstanceCount() const { return instances_.Size(); }
    PhysicsInstance* GetInstance(std::size_t i) const { return instances_[i]; }

private:
    void AdvanceInstances(float seconds);

    RigidDynamics::World* world_ = nullptr;
    ClothDynamics::ClothManager* clothA_ = nullptr;
    ClothDynamics::ClothManager* clothB_ = nullptr;
    Base::Memory::Array<void*> ikList_;
    LockedList lockedList_;
    DefaultIKRaycast* ikRaycast_ = nullptr;
    IIKRaycast* installedRaycast_ = nullptr;
    Base::Memory::Array<PhysicsInstance*> instances_;
    Base::Memory::Array<void*> second_;
    Base::Memory::Array<void*> third_;
    std::uint32_t flags_ = 0;
    Base::Threading::CriticalSection lock_;
};

}  // namespace Varn::Kiva::Engine::Kinet::Controller
