// The game-side view of the actor an effect follows, which effect controls reach from any
// engine actor with GetParameter (kVfxParamGameView, 0). Every answer degrades to a neutral
// one (identity, joint 0, alpha 0, colour (0, 0, 0, 1), counts 0, false, null) when the
// actor stands for nothing. Called from the effects engine's worker threads while the
// engine holds its context lock; the scene functions behind it take the scene's locks.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}
namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawableObject;
}

namespace vireo::effect {

// Parameter kinds of the VFX actor's GetParameter / SetParameter.
constexpr std::uint32_t kVfxParamBindProxy = 0;
constexpr std::uint32_t kVfxParamEngineActor = 0x1000;
constexpr std::uint32_t kVfxParamSceneHandle = 0x1001;
constexpr std::uint32_t kVfxParamGameView = 0x1002;
constexpr std::uint32_t kVfxParamNone = 0x1003;
constexpr std::uint32_t kVfxParamMeshMask = 0x1004;
constexpr std::uint32_t kVfxParamFadeMark = 0x1008;
constexpr std::uint32_t kVfxParamJointName = 0x1010;
constexpr std::uint32_t kVfxParamAttachOption = 0x1020;
constexpr std::uint32_t kVfxParamSpecialState = 0x1080;
constexpr std::uint32_t kVfxParamOwnerActor = 0x1100;
constexpr std::uint32_t kVfxParamActorPart = 0x1200;

// The record of kind 0: the proxy's own name and the placed instance's (15 characters used).
struct VfxProxyBinding {
    const char* actorName = nullptr;
    const char* instanceName = nullptr;
};

// One record of getOverlapShapes: the shape's rigid body matrix and its horizontal radius.
struct OverlapShapeInfo {
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    float radius = 0.0f;
};
constexpr std::int32_t kMaxOverlapShapeInfos = 128;

class IVireoVfxActor {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Vector = Varn::Kiva::Engine::Math::Vector;
    using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;
    using DrawableObject = Varn::Kiva::Engine::Dw::Renderer::DrawableObject;

    virtual ~IVireoVfxActor() = default;
    virtual bool isEffectSuppressed(std::uint32_t kind, IEffect* effect) = 0;
    virtual std::uintptr_t getParameter(std::uint32_t kind, std::uintptr_t arg) = 0;
    virtual void setParameter(std::uint32_t kind, std::uintptr_t value) = 0;
    virtual Matrix44 getWorldMatrix() = 0;
    virtual std::int32_t getJointIndex(const char* name) = 0;
    virtual Matrix44& getJointLocalMatrix(Matrix44& out, std::int32_t index) = 0;
    virtual Matrix44& getJointWorldMatrix(Matrix44& out, std::int32_t index) = 0;
    virtual void setJointMatrix(std::int32_t index, const Matrix44& matrix) = 0;
    virtual void setJointLocalMatrix(std::int32_t index, const Matrix44& matrix) = 0;
    virtual std::int32_t getJointCount() = 0;
    // Identity and false when the character stands on no surface.
    virtual bool getSurfaceTransMatrix(Matrix44& out) = 0;
    virtual DrawableObject* getDrawable() = 0;
    // (radius, height x 0.5 + radius, radius, 1) of the character; false for no actor.
    virtual bool getCollisionSize(Vector& out) = 0;
    virtual void setVisibleByEffect(bool visible) = 0;
    virtual void setColor(const Vector& rgba) = 0;
    virtual void setMeshLayerVector(const float value[2], std::uint32_t layerMask) = 0;
    virtual void setMeshGroupVector(const float value[2], std::uint32_t groupMask) = 0;
    virtual Vector getColor() = 0;
    virtual void setAlpha(float alpha) = 0;
    virtual void setMeshLayerScalar(float value, std::uint32_t layerMask) = 0;
    virtual void setMeshGroupScalar(float value, std::uint32_t groupMask) = 0;
    virtual float getAlpha() = 0;
    virtual void setMeshGroupAlpha(float alpha) = 0;
    // Stores value when the byte is below threshold (unsigned); returns the old byte.
    virtual std::uint8_t raiseStateByte(std::uint8_t threshold, std::uint8_t value) = 0;
    virtual std::uint8_t getStateByte() = 0;
    virtual void onProxyDetached() = 0;
    virtual void onProxyAttached() = 0;
    // out: the wind object; -1 when the actor names no scene object, null when none is free.
    virtual void createPointWind(std::intptr_t& out, const Vector& position, std::int32_t level, float power) = 0;
    virtual void createDirectionalWind(std::intptr_t& out, const Vector& position, const Vector& direction,
                                       std::int32_t level, float power) = 0;
    virtual void destroyWind(std::intptr_t wind) = 0;
    virtual void setWindDirection(std::intptr_t wind, const Vector& direction) = 0;
    virtual void setWindPosition(std::intptr_t wind, const Vector& position) = 0;
    virtual void setWindLevel(std::intptr_t wind, std::int32_t level) = 0;
    virtual void setWindPower(std::intptr_t wind, float power) = 0;
    // out holds kMaxOverlapShapeInfos records; the number written.
    virtual std::int32_t getOverlapShapes(OverlapShapeInfo* out, std::uint8_t kind) = 0;
    virtual std::int32_t getOverlapShapeCount() = 0;
};

}  // namespace vireo::effect
