// The game's ground query for the IK layers' feet: each character keeps a work record with
// one cached answer per foot (four); real rays are cast only as often as the character's
// state asks, hits on collision group 13 are preferred, and sudden changes of ground height
// are held back or smoothed so feet do not pop. No lock: each character's record is touched
// only by that character's IK update; the actor is read through the scene.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Kinet/IKDynamics/IKRaycast.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class World;
}

namespace vireo::scene {

class Scene;

// One answer. In a cached slot, distance is the ground height and height the character's y
// when the slot was last refreshed.
struct IkGroundResult {
    Varn::Kiva::Engine::Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector normal{0.0f, 1.0f, 0.0f, 1.0f};
    float distance = 0.0f;
    std::uint16_t settleTimer = 0;
    std::uint16_t age = 0;  // counted up to 1,500
    std::int32_t id = -1;
    std::uint16_t word = 0;
    float height = 0.0f;
    const void* shape = nullptr;  // the hit shape; null for a synthetic answer
    std::int32_t hit = 0;         // non-zero for a hit; 0 out of reach or a miss
};

// Filled by the character's IK set-up; the owner is the character's scene object handle.
struct IkRaycastWork {
    static constexpr std::int32_t kSlots = 4;
    IkGroundResult slots[kSlots];
    std::int32_t owner = -1;
    std::uint8_t throttle = 0;  // cast real rays only on interval frames
    std::uint8_t phase = 0;
    std::uint8_t bypass = 0;  // every query casts along the caller's direction, unsmoothed
    std::uint8_t tier[kSlots] = {};
    std::uint8_t force[kSlots] = {};
};

// A hit as the query reads it: group -1 for a hit without a shape.
struct IkRayHit {
    Varn::Kiva::Engine::Math::Vector point;
    Varn::Kiva::Engine::Math::Vector normal;
    float distance = 0.0f;
    std::int32_t group = -1;
    const void* shape = nullptr;
};

// The IK objects' ray id is {the character's work record, foot index}.
class PhysicsRaycastInterfaceReplace : public Varn::Kiva::Engine::Kinet::IKDynamics::IIKRaycast {
public:
    static constexpr std::uint32_t kQueryFlags = 0x2002;
    static constexpr std::uint16_t kMaxHits = 8;
    static constexpr std::int32_t kPriorityGroup = 13;

    ~PhysicsRaycastInterfaceReplace() override = default;
    // The IK solvers' query: raycast on the id's work record and foot, the answer as a hit
    // record (a hit when the foot's answer is one, shape as found).
    Varn::Kiva::Engine::Kinet::IKDynamics::IKRaycastHit* Cast(
        Varn::Kiva::Engine::Kinet::IKDynamics::IKRaycastHit* hit,
        const Varn::Kiva::Engine::Kinet::IKDynamics::IKRayId* id, const Varn::Kiva::Engine::Math::Vector* start,
        const Varn::Kiva::Engine::Math::Vector* direction, float length) override;
    // The foot's answer into out. A foot index outside 0..3 is a caller error: stop. Without
    // a work record: a miss (normal (0, 1, 0, 1), id -1, hit 0). Without the owner's actor:
    // the cached slot.
    virtual void raycast(IkGroundResult& out, IkRaycastWork* work, std::int32_t index,
                         const Varn::Kiva::Engine::Math::Vector& point,
                         const Varn::Kiva::Engine::Math::Vector& direction, float length);
    // Holds back or smooths a candidate into the slot (fresh: from a real ray).
    void filterResult(IkRaycastWork& work, std::int32_t index, IkGroundResult& candidate,
                      const Varn::Kiva::Engine::Math::Vector& point, bool fresh);

protected:
    // The installed physics world's multi-hit ray query with the query flags; the count
    // written (0 without a world).
    virtual std::uint16_t queryWorld(IkRayHit* out, std::uint16_t capacity,
                                     const Varn::Kiva::Engine::Math::Vector& origin,
                                     const Varn::Kiva::Engine::Math::Vector& direction, float length);
};

}  // namespace vireo::scene
