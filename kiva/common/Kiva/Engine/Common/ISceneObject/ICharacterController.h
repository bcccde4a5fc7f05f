// A walking actor's collision body as game code sees it: a capsule or box sized from the
// model, moves that collide and slide, velocity and gravity, and the ground under it.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
namespace Controllers {
class CharacterProxy;
}
}  // namespace Varn::Kiva::Engine::Fw::SceneObject

namespace Varn::Kiva::Engine::Common::ISceneObject {

class ICharacterController {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    virtual ~ICharacterController() = default;
    virtual bool SetupCapsule(float radius, float height, const Vector& base) = 0;
    virtual bool CreateCapsuleProxy(float radiusScale, float heightScale) = 0;
    virtual bool CreateDefaultCapsuleProxy() = 0;
    virtual bool RestoreCapsuleSize(const Vector& base) = 0;
    virtual bool SetCapsuleSize(float radius, float height, const Vector& base) = 0;
    virtual bool BlendCapsuleRadius(float t) = 0;
    virtual bool SetupBox(float halfWidth, float height, const Vector& base) = 0;
    virtual bool CreateCubeProxy(float sizeScale, float heightScale) = 0;
    virtual bool CreateDefaultCubeProxy() = 0;
    virtual void DestroyProxyBody() = 0;
    virtual void SetTransform(const Matrix44& m, bool teleport) = 0;
    virtual void GetTransform(Matrix44* out) = 0;
    virtual Vector* RequestMoveTo(Vector* out, const Vector& target) = 0;
    virtual void RequestMoveBy(const Vector& delta) = 0;
    virtual void Teleport(const Vector& position) = 0;
    virtual void ProcessPendingMove() = 0;
    virtual void GetVelocity(Vector* out) = 0;
    virtual void SetVelocity(const Vector& velocity) = 0;
    virtual void AddVelocity(const Vector& velocity) = 0;
    virtual void SetFollowVelocity(bool on) = 0;
    virtual bool IsFollowVelocity() = 0;
    virtual void SetGravityEnabled(bool on) = 0;
    virtual bool IsGravityEnabled() = 0;
    virtual void SetSnapToGround(bool on) = 0;
    virtual bool IsSnapToGround() = 0;
    virtual void UpdateGround(Vector* out) = 0;
    virtual bool IsGrounded() = 0;
    virtual void SetMayLiftOff(bool on) = 0;
    virtual bool IsMayLiftOff() = 0;
    virtual void SetCollisionGroup(std::int32_t group) = 0;
    virtual std::int32_t GetCollisionGroup() = 0;
    virtual void SetUserValue(std::int32_t value) = 0;
    virtual std::int32_t GetUserValue() = 0;
    virtual ::Varn::Kiva::Engine::Fw::SceneObject::Actor* GetActor() = 0;
    virtual ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::CharacterProxy* GetProxy() = 0;
    virtual bool GetUserFlag() = 0;
    virtual void SetUserFlag(bool on) = 0;
    virtual void MoveProxyTo(const Vector& target) = 0;
    virtual void MoveProxyBy(const Vector& delta) = 0;
    virtual void PlaceProxy(const Vector& position) = 0;
    virtual void OnStep(Vector step) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
