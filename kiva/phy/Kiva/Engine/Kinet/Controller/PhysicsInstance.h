// One model's physics: a slot per object of its physics resources, and in each slot the
// controller instance the object's kind calls for. The model's physics controller embeds one
// and steps it; cutscene and game code reach the slots by index or name. Slot numbers never
// move: a removed slot is reused by the next load. An index outside the slots does nothing
// (queries answer 0, "" or null) with one report. Frame thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>
#include <Kiva/Engine/Kinet/Controller/NodeMemoryPointer.h>
#include <Kiva/Engine/Kinet/IKDynamics/LookAtIKObject.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class RigidBody;
}

namespace Varn::Kiva::Engine::Kinet::Controller {

class BaseInstance;
class IJointObjectProxy;
class PhysicsHost;

// The model behind an instance: the game object it stands for.
class IPhysicsOwner {
public:
    virtual ~IPhysicsOwner() = default;
    virtual void* GetOwnerObject() = 0;
};

// The owner of a body of owner kind 1: answers the game object behind it.
class IBodyGameOwner {
public:
    virtual ~IBodyGameOwner() = default;
    virtual void* GetGameObject() = 0;
};

// What an overlap instance hands the instance's callback: own body, other body, state
// (0 began, 1 continues, 2 ended).
struct OverlapRecord {
    RigidDynamics::RigidBody* own;
    RigidDynamics::RigidBody* other;
    std::uintptr_t state;
};

class PhysicsInstance : public Base::Memory::Allocatable {
public:
    using Handle = NodeMemoryPointer::Handle;
    using OverlapCallback = void (*)(void* user, const OverlapRecord* record);

    // Joins the host's instance list (when a host is given).
    explicit PhysicsInstance(PhysicsHost* host);
    virtual ~PhysicsInstance();
    PhysicsInstance(const PhysicsInstance&) = delete;
    PhysicsInstance& operator=(const PhysicsInstance&) = delete;

    // Places the objects of a physics resource image of size bytes in free slots (then new
    // ones) and sets each to its initial state. False, nothing changed, when CheckPhbHeader
    // refuses the image. Each object reads its record through the resolver of its own image;
    // GetResolver answers the first one given.
    bool Load(void* image, std::size_t size, NodeMemoryPointer* resolver);
    // One object record in machine order (plain addresses from now on); its slot, -1 for null.
    std::int32_t AddObject(const void* record);

    std::int32_t FindObject(const char* name);
    const char* GetObjectName(std::int32_t index);
    std::int32_t GetObjectKind(std::int32_t index);
    void CreateObjectInstance(std::int32_t index);
    void EnableObject(std::int32_t index, float time, std::int32_t curve);
    void DisableObject(std::int32_t index, float time, std::int32_t curve);
    void EnableObjectOutput(std::int32_t index, float time, std::int32_t curve);
    void DisableObjectOutput(std::int32_t index, float time, std::int32_t curve);
    void PauseObject(std::int32_t index);
    void ResumeObject(std::int32_t index);
    void UpdateObject(std::int32_t index, float time);
    void UpdateAllObjects(float time);
    void RemoveObject(std::int32_t index);
    void Clear();
    void SetChainIterationCount(std::uint8_t value);
    void ReleaseChains();
    // IK objects of a kind-7 slot; nothing while no IK instance exists.
    void SetIKObjectsVector(std::int32_t index, const Math::Vector& v);
    void SetIKObjectsValue(std::int32_t index, float value);
    // The look-at object at position object of the slot's IK instance: its up, down, right and
    // left limits in degrees (four floats), and one joint entry's eight poses in degrees,
    // blended in over time seconds. Other objects and kinds are left alone.
    void SetLookAtAngles(std::int32_t index, std::int32_t object, const float* degrees);
    void SetLookAtTarget(std::int32_t index, std::int32_t object, std::int32_t entry,
                         const IKDynamics::LookAtJointDegrees& degrees, float time);

    // Caches each instance's liveness and empties the clipping bounds.
    void PrepareStep();
    // Phase 0 (after PrepareStep) advances IK instances, phase 1 the others.
    void Step(std::int32_t phase, float time);
    void StepPhase(std::int32_t phase, std::int32_t count, float time);
    void StepAll(float time);
    void StepRange(std::int32_t first, std::int32_t count, float time);

    void* GetOwnerGameObject();
    bool HasObjectInstance(const BaseInstance* instance) const;

    std::int32_t GetSlotCount() const { return std::int32_t(objects_.Size()); }
    // Null for an empty slot or an index outside the slots (no report: a plain look-up).
    BaseInstance* GetObjectInstance(std::int32_t index) const;
    // The slot's record, null when free or unresolvable.
    const unsigned char* GetRecord(std::int32_t index) const;
    PhysicsHost* GetHost() const { return host_; }
    NodeMemoryPointer* GetResolver() const { return resolver_; }
    IJointObjectProxy* GetJointProxy() const { return proxy_; }
    void SetJointProxy(IJointObjectProxy* proxy) { proxy_ = proxy; }
    void SetOwnerObject(IPhysicsOwner* owner) { owner_ = owner; }
    void SetOverlapCallback(void* user, OverlapCallback callback) {
        overlapUser_ = user;
        overlapCallback_ = callback;
    }
    void* GetOverlapUser() const { return overlapUser_; }
    OverlapCallback GetOverlapCallback() const { return overlapCallback_; }
    float GetScale() const { return scale_; }
    void SetScale(float scale) { scale_ = scale; }
    float GetRateA() const { return rateA_; }
    void SetRateA(float rate) { rateA_ = rate; }
    float GetRateB() const { return rateB_; }
    void SetRateB(float rate) { rateB_ = rate; }
    // The shape user value of this instance's overlap volumes: the world pairs two volumes
    // only when their values differ, so each instance has its own (never -1).
    std::int32_t GetOverlapUserValue() const { return overlapUserValue_; }

private:
    // False (one report) for an index outside the slots.
    bool Valid(std::int32_t index, const char* operation) const;
    void PlaceObject(std::size_t slot, const void* record, NodeMemoryPointer* resolver);
    NodeMemoryPointer* SlotResolver(std::size_t slot) const;  // the DumyPointer for none
    // Makes the slot's instance when it has a record and none yet.
    void Create(std::size_t slot);
    void CommitJoints();

    PhysicsHost* host_;
    Base::Memory::Array<BaseInstance*> objects_;
    Base::Memory::Array<Handle> records_;
    Base::Memory::Array<NodeMemoryPointer*> resolvers_;  // one per slot, beside records_
    IJointObjectProxy* proxy_ = nullptr;
    IPhysicsOwner* owner_ = nullptr;
    void* overlapUser_ = nullptr;
    OverlapCallback overlapCallback_ = nullptr;
    float scale_ = 1.0f;
    float rateA_ = 1.0f;
    float rateB_ = 1.0f;
    NodeMemoryPointer* resolver_ = nullptr;
    std::int32_t overlapUserValue_;
};

// The game object behind a body: for a controller instance's body (owner kind 2) its physics
// instance's owner object, for owner kind 1 the owner's answer; null otherwise.
void* GetBodyGameObject(const RigidDynamics::RigidBody* body);

}  // namespace Varn::Kiva::Engine::Kinet::Controller
