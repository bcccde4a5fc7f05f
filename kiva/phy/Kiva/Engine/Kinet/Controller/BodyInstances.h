// The controller instances made of rigid bodies and volumes: overlap volumes (kind 2) that
// tell the physics instance when they overlap another model's, static bodies (kind 1) that
// may follow joints, clipping volumes (kind 8) that rebuild the model's bounds, wind groups
// (kind 9), and the IK ground ray cast the IK solvers use.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Controller/BaseInstance.h>
#include <Kiva/Engine/Kinet/Controller/NodeMemoryPointer.h>
#include <Kiva/Engine/Kinet/IKDynamics/IKRaycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class World;
class RigidBody;
struct ContactEvent;
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics

namespace Varn::Kiva::Engine::Kinet::Controller {

class IJointObjectProxy;
struct OverlapRecord;

using BodyList = Base::Memory::Array<RigidDynamics::RigidBody*>;

// Every shape entry of the record becomes one overlap-only body in collision group 10 that
// follows its joint while output is on. Each entry keeps one joint index (-1 for an entry
// without shape or joint), so body i always follows entry i's joint. Overlaps of two bodies
// of different physics instances reach the owning instance's overlap callback.
class OverlapInstance : public BaseInstance {
public:
    OverlapInstance(PhysicsInstance* owner, RigidDynamics::World* world, IJointObjectProxy* proxy, const void* record,
                    NodeMemoryPointer* resolver);
    ~OverlapInstance() override;

    void Enable(float time, std::int32_t curve) override;
    void Disable(float time, std::int32_t curve) override;
    bool IsLive() override { return live_; }
    void EnableOutput(float time, std::int32_t curve) override;
    void DisableOutput(float time, std::int32_t curve) override;
    void AdvanceTime(float step) override;
    void DebugDraw() override;

    // true deletes the bodies, false builds them again; the slot stays as it is.
    void SetBodiesReleased(bool release);
    const BodyList& GetBodies() const { return bodies_; }
    bool IsReporting() const { return reporting_; }
    // The record's shape entries (body i is made from entry i) and entry i's shape name; ""
    // for an entry without shape or name, or past the entries.
    std::uint32_t GetEntryCount() const { return EntryCount(); }
    const char* GetEntryName(std::uint32_t i) const;

private:
    static void OnOverlap(void* self, const RigidDynamics::ContactEvent* event);
    void Build();
    void DeleteBodies();
    void MoveToJoints();
    std::uint32_t EntryCount() const;

    RigidDynamics::World* world_;
    BodyList bodies_;
    IJointObjectProxy* proxy_;
    NodeMemoryPointer::Handle record_;
    NodeMemoryPointer* resolver_;
    Base::Memory::Array<std::int32_t> joints_;
    bool live_ = false;
    bool reporting_ = false;
};

// Reading what an overlap instance handed its physics instance's callback.
struct OverlapContact {
    // The own body's overlap instance (owner kind 2 of instance kind 2), else null.
    static OverlapInstance* GetOverlapInstance(const OverlapRecord* record);
    static void* GetOverlapGameObject(const OverlapRecord* record);
    static void* GetOtherGameObject(const OverlapRecord* record);
};

// Solid bodies in collision group 9 (one per shape entry, sizes times the model scale) that
// follow their joints while following is on. One joint index and one shape handle per entry
// (-1 and 0 for an entry without shape), so body i always follows entry i.
class StaticBodyInstance : public BaseInstance {
public:
    StaticBodyInstance(PhysicsInstance* owner, RigidDynamics::World* world, const void* record,
                       IJointObjectProxy* proxy, NodeMemoryPointer* resolver);
    ~StaticBodyInstance() override;

    void Enable(float time, std::int32_t curve) override;
    void Disable(float time, std::int32_t curve) override;
    bool IsLive() override { return live_; }
    void EnableOutput(float, std::int32_t) override { following_ = true; }
    void DisableOutput(float, std::int32_t) override { following_ = false; }
    void AdvanceTime(float step) override;
    void DebugDraw() override;

    // User data on every body; each shape's collision group from the first two letters of its
    // entry's class name (longer than two letters): "ca" 11, "ik" 13, "ex" 2, "co" coGroup,
    // "bg" 17; otherwise 9.
    void SetUserDataAndGroups(void* userData, std::uint8_t coGroup);
    const BodyList& GetBodies() const { return bodies_; }
    // Entry i's class name (body i is made from entry i); "" without one or past the entries.
    const char* GetEntryName(std::uint32_t i) const;
    bool IsFollowing() const { return following_; }

private:
    void Build();
    void DeleteBodies();
    void MoveToJoints();
    const unsigned char* Record() const;

    RigidDynamics::World* world_;
    NodeMemoryPointer::Handle record_;
    NodeMemoryPointer* resolver_;
    IJointObjectProxy* proxy_;
    BodyList bodies_;
    Base::Memory::Array<std::int32_t> joints_;
    Base::Memory::Array<NodeMemoryPointer::Handle> shapes_;
    bool live_ = false;
    bool following_ = false;
};

// Volumes on joints from which the model's bounding box is rebuilt each step while active.
class ClippingInstance : public BaseInstance {
public:
    struct alignas(16) Element {
        Math::Matrix44 pose;  // the shape's local pose
        Math::Vector a;
        Math::Vector b;
        Math::Vector radius;  // (r, r, r, 0)
        std::int32_t joint;
        std::int32_t type;  // 0 ignored, else 1 sphere, 2 box, 3 capsule, 4 cylinder, 5 ellipsoid
    };

    ClippingInstance(PhysicsInstance* owner, IJointObjectProxy* proxy, const void* record, NodeMemoryPointer* resolver);

    void Enable(float, std::int32_t) override { active_ = true; }
    void Disable(float, std::int32_t) override { active_ = false; }
    bool IsLive() override { return active_; }
    void EnableOutput(float, std::int32_t) override {}
    void DisableOutput(float, std::int32_t) override {}
    void AdvanceTime(float step) override;

    // While active: the proxy's bounds become the empty (NaN) box.
    void ResetBounds();
    const Base::Memory::Array<Element>& GetElements() const { return elements_; }

private:
    void UpdateBounds();

    IJointObjectProxy* proxy_;
    NodeMemoryPointer::Handle record_;
    NodeMemoryPointer* resolver_;
    Base::Memory::Array<Element> elements_;
    bool active_ = false;
};

// Holds a kind-9 record; no wind element is made from it in this system.
class WindGroupInstance : public BaseInstance {
public:
    WindGroupInstance(PhysicsInstance* owner, NodeMemoryPointer* resolver);
    void Initialize(const void* record, IJointObjectProxy* proxy);
    void AdvanceTime(float) override {}
    std::int32_t GetElementCount() const { return count_; }
    NodeMemoryPointer::Handle GetRecordHandle() const { return record_; }

private:
    NodeMemoryPointer* resolver_;
    NodeMemoryPointer::Handle record_ = 0;
    std::int32_t count_ = 0;
};

using IIKRaycast = IKDynamics::IIKRaycast;

// A directional world ray cast against the collision mask (6 from construction), with an
// attribute filter when switched on.
class DefaultIKRaycast : public IIKRaycast, public Base::Memory::Allocatable {
public:
    explicit DefaultIKRaycast(RigidDynamics::World* world) : world_(world) {}
    // The closest hit along direction within length (capped at 1e10); the ray id is not used.
    IKDynamics::IKRaycastHit* Cast(IKDynamics::IKRaycastHit* hit, const IKDynamics::IKRayId* id,
                                   const Math::Vector* origin, const Math::Vector* direction, float length) override;
    void SetMask(std::uint32_t mask) { mask_ = mask; }
    std::uint32_t GetMask() const { return mask_; }
    void SetFilter(bool on, const RigidDynamics::AttributeFilter* filter) {
        filterOn_ = on;
        filter_ = filter;
    }

private:
    RigidDynamics::World* world_;
    std::uint32_t mask_ = 6;
    bool filterOn_ = false;
    const RigidDynamics::AttributeFilter* filter_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Kinet::Controller
