// The base of every IK object kind: the fields the IK instance writes (weights, time scale,
// joint proxy, ray-cast work), the record kept as a resolver handle, the object's own weight
// blend, and a small state machine: Step only calls the current state, the virtual operations
// only switch it. Objects live by value in the IK instance's per-kind pools and are stepped
// once per fixed physics step (PreStep, Step, PostStep) by the thread of their instance.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>
#include <Kiva/Engine/Kinet/Controller/NodeMemoryPointer.h>
#include <Kiva/Engine/Kinet/IKDynamics/IKRaycast.h>

namespace Varn::Kiva::Engine::Kinet::Controller {
class IJointObjectProxy;
}

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

// GetType numbers of the nine kinds.
enum IKObjectType : std::int32_t {
    kHipAdjustmentType = 0,
    kHipRotateType = 1,
    kLookAtType = 2,
    kConstraintDirectionType = 3,
    kFootPlacementType = 4,
    kFootFixationType = 5,
    kJointFixationType = 6,
    kJointPlacementType = 7,
    kTwoJointType = 8,
    kIKObjectTypeCount = 9,
};

// Kind bytes of the resource's IK object records (byte 8 of the record head).
enum IKRecordKind : std::uint8_t {
    kTwoJointRecord = 1,
    kLookAtRecord = 2,
    kConstraintDirectionRecord = 4,
    kFootPlacementRecord = 6,
    kFootFixationRecord = 7,
    kJointFixationRecord = 8,
    kJointPlacementRecord = 9,
    kHipAdjustmentRecord = 10,
    kHipRotateRecord = 11,
};

// The GetType number of a record kind byte; -1 for bytes without a kind.
std::int32_t TypeOfRecordKind(std::uint8_t kind);

// Fields of a checked IK object record (machine order, in place); no bounds are checked here.
namespace IKRecord {
inline float F32(const unsigned char* r, std::size_t at) {
    float v;
    std::memcpy(&v, r + at, 4);
    return v;
}
inline std::int32_t S32(const unsigned char* r, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, r + at, 4);
    return v;
}
inline std::uint32_t U32(const unsigned char* r, std::size_t at) { return std::uint32_t(S32(r, at)); }
// The text a self-relative field leads to; null for 0.
inline const char* Name(const unsigned char* r, std::size_t at) {
    const std::int32_t v = S32(r, at);
    return v ? reinterpret_cast<const char*>(r + at + v) : nullptr;
}
// A record a self-relative field leads to; null for 0.
inline const unsigned char* Follow(const unsigned char* r, std::size_t at) {
    const std::int32_t v = S32(r, at);
    return v ? r + at + v : nullptr;
}
inline Math::Vector Vec3(const unsigned char* r, std::size_t at, float w) {
    return Math::Vector(F32(r, at), F32(r, at + 4), F32(r, at + 8), w);
}
inline std::uint8_t Kind(const unsigned char* r) { return r[8]; }
inline const char* ObjectName(const unsigned char* r) { return Name(r, 0); }
}  // namespace IKRecord

// What every kind's Initialize receives.
struct IKObjectSetup {
    const unsigned char* record;         // the IK object record; must not be null
    float lengthScale;                   // multiplies every length and offset of the record
    Controller::IJointObjectProxy* joints;  // must not be null; only resolves joint names
    IIKRaycast* raycast;                 // the ground query, for the kinds that take one
};

class alignas(16) IKObject : public Base::Memory::Allocatable {
public:
    using Handle = Controller::NodeMemoryPointer::Handle;
    using Vector = Math::Vector;
    using Matrix44 = Math::Matrix44;
    using StateFn = void (IKObject::*)(float dt);

    IKObject() = default;
    virtual ~IKObject() = default;
    IKObject(const IKObject&) = default;
    IKObject& operator=(const IKObject&) = default;

    // Back to the state after construction; the first step of every set-up.
    virtual void Reset();
    // The instance was disabled.
    virtual void Stop() = 0;
    // The instance was paused: a running state gives way to its held twin.
    virtual void Hold() = 0;
    virtual void Resume() = 0;
    virtual std::int32_t GetType() const = 0;
    // First-step state and weight 0 (by the kind), then Activate when already started.
    virtual void Restart();
    // The kind's running or capturing state (by the kind), then Restart when never started.
    virtual void Activate();
    virtual void MarkStarted() { started_ = 1; }
    virtual void PreStep() {}
    virtual void Step(float dt);
    virtual void PostStep() {}
    virtual void DebugDraw() {}
    // Moves weight by timeScale x (1 when blendRate is 0 or >= 100000, else blendRate x dt),
    // kept within 0..1.
    virtual void UpdateWeight(bool blendIn, float dt);

    // The record resolved now (the resource may have moved since set-up).
    const unsigned char* GetRecord() const;
    void SetRecord(const unsigned char* record);

    Handle GetRecordOffset() const { return recordOffset_; }
    Controller::NodeMemoryPointer* GetResourcePointer() const { return resourcePointer_; }
    void SetResourcePointer(Controller::NodeMemoryPointer* pointer) { resourcePointer_ = pointer; }
    bool IsStarted() const { return started_ != 0; }
    float GetBlendTime() const { return blendTime_; }
    float GetBlendRate() const { return blendRate_; }
    void SetBlendRate(float rate) { blendRate_ = rate; }
    float GetWeight() const { return weight_; }
    void SetWeight(float weight) { weight_ = weight; }
    float GetInstanceWeight() const { return instanceWeight_; }
    void SetInstanceWeight(float weight) { instanceWeight_ = weight; }
    float GetTimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale; }
    Controller::IJointObjectProxy* GetJoints() const { return joints_; }
    void SetJoints(Controller::IJointObjectProxy* joints) { joints_ = joints; }
    void* GetRaycastWork() const { return raycastWork_; }
    void SetRaycastWork(void* work) { raycastWork_ = work; }
    StateFn GetState() const { return state_; }
    bool IsIdle() const { return state_ == StateFn(&IKObject::Idle); }

protected:
    // Steps 1 to 3 of every Initialize: false for a missing record or proxy (nothing changes),
    // else Reset and SetRecord.
    bool BeginInitialize(const IKObjectSetup& setup);
    // The blend time of a record: blendRate 1 / time, or 0 for 1e-5 s and less.
    void SetBlendTime(float seconds);
    template <class Kind>
    void SetState(void (Kind::*state)(float)) {
        state_ = static_cast<StateFn>(state);
    }
    // The shared Stop: the idle state.
    void Idle(float) {}
    void EnterIdle() { state_ = &IKObject::Idle; }
    // One ground ray with the id {raycastWork, probe}; a missing service answers no hit.
    const IKRaycastHit& CastGround(IIKRaycast* raycast, IKRaycastHit& hit, std::int32_t probe, const Vector& start,
                                   const Vector& direction, float length);

    Handle recordOffset_ = 0;
    Controller::NodeMemoryPointer* resourcePointer_ = nullptr;
    std::uint8_t started_ = 0;
    float blendTime_ = 0.1f;
    float blendRate_ = 10.0f;
    float weight_ = 0.0f;
    float instanceWeight_ = 0.0f;
    float timeScale_ = 1.0f;
    Controller::IJointObjectProxy* joints_ = nullptr;
    void* raycastWork_ = nullptr;
    StateFn state_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
