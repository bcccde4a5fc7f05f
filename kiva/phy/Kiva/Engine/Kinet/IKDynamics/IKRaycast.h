// The ground query of the IK objects. A ray id names the asking object (its raycastWork, owned
// by the host) and the probe (0 for the object's first ray of a step, counting up), so a host
// may keep results per object and probe. The physics library's DefaultIKRaycast queries the
// world; hosts may give their own.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class RigidBody;
class Shape;
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

struct IKRayId {
    void* raycastWork;
    std::int32_t probe;
};

// The IK objects read only position, normal and hit; the rest belongs to the ray-cast service.
struct alignas(16) IKRaycastHit {
    Math::Vector position;
    Math::Vector normal;
    float distance = 0.0f;
    RigidDynamics::RigidBody* body = nullptr;
    RigidDynamics::Shape* shape = nullptr;
    std::uint32_t hit = 0;  // 0: nothing was hit
};

class IIKRaycast {
public:
    virtual ~IIKRaycast() = default;
    // Fills and returns hit; direction is a unit vector, length the ray's reach.
    virtual IKRaycastHit* Cast(IKRaycastHit* hit, const IKRayId* id, const Math::Vector* start,
                               const Math::Vector* direction, float length) = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
