// The controller instance of a physics resource's IK record (object kind 7): creates one IK
// object per supported IK object record, enables and disables them with the instance's blend,
// holds and resumes them, steps them once per fixed physics step with the instance's weight and
// time scale, re-creates them in place from the (possibly moved) resource, lists the joints
// they use and draws them. The records are read in place and must have passed CheckPhbHeader.
// Objects are reached by record index: a record that made no object (skipped, unsupported or
// failed) answers -1 or null. Thread of the owning physics instance only.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Controller/BaseInstance.h>
#include <Kiva/Engine/Kinet/Controller/IK/IKObjectList.h>
#include <Kiva/Engine/Kinet/Controller/IK/IKObjectPools.h>
#include <Kiva/Engine/Kinet/Controller/NodeMemoryPointer.h>
#include <Kiva/Engine/Kinet/IKDynamics/IKRaycast.h>
#include <Kiva/Engine/Kinet/IKDynamics/LookAtIKObject.h>

namespace Varn::Kiva::Engine::Kinet::Controller::IK {

class IKInstance : public BaseInstance {
public:
    // Positions of the list whose raycastWork survives a re-creation.
    static constexpr std::size_t kKeptRaycastWork = 256;

    // contextValue is kept and not used; record is the kind-7 object record (null makes an
    // instance without objects); a null resourcePointer means plain addresses.
    IKInstance(PhysicsInstance* owner, IJointObjectProxy* joints, void* contextValue, IKDynamics::IIKRaycast* raycast,
               const void* record, NodeMemoryPointer* resourcePointer);
    ~IKInstance() override;

    void Enable(float time, std::int32_t curve) override;
    void Disable(float time, std::int32_t curve) override;
    bool IsLive() override { return running_ != 0; }
    void EnableOutput(float time, std::int32_t curve) override { Enable(time, curve); }
    void DisableOutput(float time, std::int32_t curve) override { Disable(time, curve); }
    // Only the objects are held and resumed; the base's paused bit is left alone.
    void Resume() override { objects_.ResumeAll(); }
    void Pause() override { objects_.HoldAll(); }
    // Re-creates the objects from the resource (the time is not used).
    void Update(float time) override;
    void AdvanceTime(float step) override;
    void RunPendingRequest() override {}
    bool IsSettling() override { return false; }
    // The joint index of every joint name the IK object records hold; writes at most capacity
    // entries when out is given and returns the whole count either way.
    std::int32_t GetJointIndices(std::int16_t* out, std::int32_t capacity) override { return CollectJoints(out, capacity); }
    std::int32_t CollectJoints(std::int16_t* out, std::int32_t capacity);
    void DebugDraw() override;

    // Number of IK object records (0 when the record does not resolve).
    std::int32_t GetIKObjectCount() const;
    // GetType of the object made from the record; -1 outside the records or for a record without one.
    std::int32_t GetIKObjectType(std::int32_t record) const;
    IKDynamics::IKObject* GetIKObject(std::int32_t record) const;
    // Record index of the first IK object record of that name; -1 when none.
    std::int32_t FindIKObject(const char* name) const;
    // Index within its record of the first look-at joint entry of that name; -1 when none.
    std::int32_t FindLookAtJoint(const char* name) const;
    // Look-at limits in degrees (x up, y down, z right, w left) for the list entry at index;
    // entries outside the list and other kinds are ignored.
    void SetLookAtLimits(std::int32_t index, const Math::Vector& degrees);
    // A look-at joint entry's eight poses in degrees, blended in over time seconds; as above.
    void SetLookAtJointParams(std::int32_t index, std::int32_t entry, const IKDynamics::LookAtJointDegrees& degrees,
                              float time);

    const unsigned char* GetIKRecord() const;
    IKObjectList& GetObjects() { return objects_; }
    IKObjectPools& GetPools() { return pools_; }
    IJointObjectProxy* GetJoints() const { return joints_; }
    IKDynamics::IIKRaycast* GetRaycast() const { return raycast_; }
    NodeMemoryPointer::Handle GetRecordOffset() const { return recordOffset_; }
    void* GetContextValue() const { return contextValue_; }

private:
    void CreateObjects(const unsigned char* record, IKDynamics::IIKRaycast* raycast);
    IKDynamics::LookAtIKObject* LookAtAt(std::int32_t index) const;
    void ReleaseObjects();
    // True when the skip bit of the host's flags is set.
    bool SkipRequested() const;

    IJointObjectProxy* joints_;
    IKDynamics::IIKRaycast* raycast_;
    NodeMemoryPointer::Handle recordOffset_ = 0;
    NodeMemoryPointer* resourcePointer_;
    IKObjectList objects_;
    IKObjectPools pools_;
    std::uint8_t stepDivisor_ = 0;
    std::uint8_t stepCounter_ = 0;
    std::uint8_t running_ = 0;
    void* contextValue_;
    // The object each record made, by record index (null for none).
    Base::Memory::Array<IKDynamics::IKObject*> byRecord_;
};

}  // namespace Varn::Kiva::Engine::Kinet::Controller::IK
