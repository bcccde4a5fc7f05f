// The ground-query service of an IK layer: numbered ray slots, each keeping its last hit,
// which the layer's constraints cast every frame.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
struct RaycastHit;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IIKRaycast {
public:
    using Record = ::Varn::Kiva::Engine::Kinet::RigidDynamics::RaycastHit;

    virtual ~IIKRaycast() = default;
    // The slot's record, updated; valid while the object lives. A hit has a body.
    virtual const Record* Cast(std::int32_t ray, const ::Varn::Kiva::Engine::Math::Vector& start,
                               const ::Varn::Kiva::Engine::Math::Vector& direction, float length,
                               bool reuseSurface) = 0;
    // Reuse the stored triangle without checking that the new point lies inside it.
    virtual bool IsCacheTrusted(std::int32_t ray) = 0;
    // False: never query the world for this slot.
    virtual bool CanQuery(std::int32_t ray) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
