// The actor effects bind to. Bound mode (the default): it stands for one engine actor of the
// scene, set as the target by the scene engine actor that owns it; joint and matrix
// questions go to that actor, questions about the character as a game object go to the
// scene through the handle of the object that owns the actor, looked up at every call.
// Proxy mode (parameter kind 0, never undone): it stands for a placed layout instance found
// by name, and forwards to the game view of that instance's own effect actor, looked up
// afresh every time. No lock of its own (see IVireoVfxActor for the threads).
//
// Allocated from the effects engine's memory with the game's default type (128).
#pragma once
#include <app/common/effect/IVireoVfxActor.h>

#include <Kiva/Engine/Fw/SceneObject/VfxActor.h>

#include <cstddef>
#include <cstdint>

namespace vireo::effect {

class VireoVfxActor : public Varn::Kiva::Engine::Fw::SceneObject::VfxActor, public IVireoVfxActor {
public:
    using Actor = Varn::Kiva::Engine::Fw::SceneObject::Actor;
    using Matrix44 = IVireoVfxActor::Matrix44;
    using Vector = IVireoVfxActor::Vector;
    using IEffect = IVireoVfxActor::IEffect;

    static constexpr std::uint32_t kFlagProxy = 0x1;
    static constexpr std::uint32_t kFlagFadeSet = 0x2;      // kind 0x1008; nothing here reads it
    static constexpr std::uint32_t kFlagAttachOption = 0x4;  // kind 0x1020
    static constexpr std::uint32_t kFlagNoSuppression = 0x8;  // nothing here sets it
    static constexpr std::int32_t kProxyCategory = 5;
    static constexpr std::int32_t kHideReasonEffect = 4;

    explicit VireoVfxActor(const char* name);
    ~VireoVfxActor() override;

    // Effects memory, type 128; null when it is exhausted.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // ---- The engine's actor chain and the IVfxActor view ----
    bool IsEffectSuppressed(std::uint32_t kind, IEffect* effect) override { return isEffectSuppressed(kind, effect); }
    std::uintptr_t GetParameter(std::uint32_t kind, std::uintptr_t arg) override { return getParameter(kind, arg); }
    void SetParameter(std::uint32_t kind, std::uintptr_t value) override { setParameter(kind, value); }
    const Matrix44& GetWorldMatrix() override;
    void SetAlpha(float alpha) override { setAlpha(alpha); }
    float GetAlpha() override { return getAlpha(); }
    std::int32_t FindJointIndex(const char* name) override;
    std::int32_t GetJointIndex(const char* name) override { return getJointIndex(name); }
    Matrix44& GetJointLocalMatrix(Matrix44& out, std::int32_t index) override { return getJointLocalMatrix(out, index); }
    Matrix44& GetJointWorldMatrix(Matrix44& out, std::int32_t index) override { return getJointWorldMatrix(out, index); }
    void SetJointMatrix(std::int32_t index, const Matrix44& m) override { setJointMatrix(index, m); }
    void SetJointLocalMatrix(std::int32_t index, const Matrix44& m) override { setJointLocalMatrix(index, m); }
    std::int32_t GetJointCount() override { return getJointCount(); }

    // ---- IVireoVfxActor ----
    bool isEffectSuppressed(std::uint32_t kind, IEffect* effect) override;
    std::uintptr_t getParameter(std::uint32_t kind, std::uintptr_t arg) override;
    void setParameter(std::uint32_t kind, std::uintptr_t value) override;
    Matrix44 getWorldMatrix() override;
    std::int32_t getJointIndex(const char* name) override;
    Matrix44& getJointLocalMatrix(Matrix44& out, std::int32_t index) override;
    Matrix44& getJointWorldMatrix(Matrix44& out, std::int32_t index) override;
    void setJointMatrix(std::int32_t index, const Matrix44& matrix) override;
    void setJointLocalMatrix(std::int32_t index, const Matrix44& matrix) override;
    std::int32_t getJointCount() override;
    bool getSurfaceTransMatrix(Matrix44& out) override;
    DrawableObject* getDrawable() override;
    bool getCollisionSize(Vector& out) override;
    void setVisibleByEffect(bool visible) override;
    void setColor(const Vector& rgba) override;
    void setMeshLayerVector(const float value[2], std::uint32_t layerMask) override;
    void setMeshGroupVector(const float value[2], std::uint32_t groupMask) override;
    Vector getColor() override;
    void setAlpha(float alpha) override;
    void setMeshLayerScalar(float value, std::uint32_t layerMask) override;
    void setMeshGroupScalar(float value, std::uint32_t groupMask) override;
    float getAlpha() override;
    void setMeshGroupAlpha(float alpha) override;
    std::uint8_t raiseStateByte(std::uint8_t threshold, std::uint8_t value) override;
    std::uint8_t getStateByte() override { return stateByte_; }
    void onProxyDetached() override;
    void onProxyAttached() override;
    void createPointWind(std::intptr_t& out, const Vector& position, std::int32_t level, float power) override;
    void createDirectionalWind(std::intptr_t& out, const Vector& position, const Vector& direction,
                               std::int32_t level, float power) override;
    void destroyWind(std::intptr_t wind) override;
    void setWindDirection(std::intptr_t wind, const Vector& direction) override;
    void setWindPosition(std::intptr_t wind, const Vector& position) override;
    void setWindLevel(std::intptr_t wind, std::int32_t level) override;
    void setWindPower(std::intptr_t wind, float power) override;
    std::int32_t getOverlapShapes(OverlapShapeInfo* out, std::uint8_t kind) override;
    std::int32_t getOverlapShapeCount() override;

    bool isProxy() const { return (flags_ & kFlagProxy) != 0; }
    std::uint32_t getFlags() const { return flags_; }
    std::int32_t getCachedJointIndex() const { return cachedJointIndex_; }
    std::int32_t getTransJointIndex() const { return transJointIndex_; }

private:
    // The target's game view; null without a proxy instance, external object or actor.
    IVireoVfxActor* getProxyTarget();
    // The scene object that owns the bound engine actor; -1 when none.
    std::int32_t getBoundHandle();

    std::uint32_t flags_ = 0;
    std::int32_t transJointIndex_ = -1;
    void* proxyInstance_ = nullptr;
    std::int32_t cachedJointIndex_ = -1;
    Actor* ownerActor_ = nullptr;
    std::uint32_t actorPart_ = 0;
    std::uint8_t stateByte_ = 0;
};

}  // namespace vireo::effect
