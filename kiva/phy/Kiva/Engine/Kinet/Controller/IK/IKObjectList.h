// The IK instance's live objects in step order, with the joint proxy they share, and the
// loops the instance runs over them. The list does not own the objects (they live in the
// pools). IKDebugSettings: which kinds the debug view draws, shared by every IK instance.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/IKDynamics/IKObject.h>

namespace Varn::Kiva::Engine::Kinet::Controller {
class IJointObjectProxy;
}

namespace Varn::Kiva::Engine::Kinet::Controller::IK {

class IKObjectList {
public:
    explicit IKObjectList(IJointObjectProxy* joints = nullptr) : joints_(joints) {}

    void SetJoints(IJointObjectProxy* joints) { joints_ = joints; }
    IJointObjectProxy* GetJoints() const { return joints_; }
    // Gives the object the list's joint proxy and appends it; false when the list cannot grow.
    bool Add(IKDynamics::IKObject* object);
    // PreStep, Step and PostStep of each object in order; nothing without a joint proxy.
    void StepAll(float dt);
    void ActivateAll();
    void StopAllButLookAt();
    void StopLookAt();
    void HoldAll();
    void ResumeAll();
    void SetInstanceWeight(float weight);
    void SetTimeScale(float scale);
    // A world target (w becomes 1) for every look-at, constraint-direction and two-joint object.
    void SetTarget(const Math::Vector& target);
    // The target weight of every look-at and constraint-direction object.
    void SetTargetWeight(float weight);
    // Frees the storage; the objects stay in their pools.
    void Clear() { objects_.Release(); }

    std::size_t Size() const { return objects_.Size(); }
    IKDynamics::IKObject* operator[](std::size_t i) const { return objects_[i]; }

private:
    IJointObjectProxy* joints_;
    Base::Memory::Array<IKDynamics::IKObject*> objects_;
};

// Kind mask (bit k for GetType k) and flags (bit 0 depth test off, bit 1 shape flag).
struct IKDebugSettings {
    std::uint32_t kindMask;
    std::uint8_t flags;

    static IKDebugSettings& Get();
    bool IsKindOn(std::int32_t kind) const { return kindMask & (1u << (std::uint32_t(kind) & 31u)); }
    void SetKind(std::int32_t kind, bool on) {
        const std::uint32_t bit = 1u << (std::uint32_t(kind) & 31u);
        kindMask = on ? (kindMask | bit) : (kindMask & ~bit);
    }
};

}  // namespace Varn::Kiva::Engine::Kinet::Controller::IK
