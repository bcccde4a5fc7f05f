// The bridge actor: one object that is both the effects engine's actor and the scene
// objects' effect actor. Its element queries are answered by its own joint slots, so an
// actor of the scene only overrides those (the joint matrices reach effects by copy, never
// by pointer). Without a subclass it answers as an actor without a placement: the identity,
// joint 0, alpha 1. Destroying it tells its scene-side listeners, then its effects-side
// listeners.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IVfxActor.h>
#include <Kiva/Engine/Common/Math/Angle.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/Kax/BaseActor.h>

#include <cstdint>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

class KivaActor : public ::Varn::Kiva::Engine::Vfx::Kax::BaseActor,
                  public ::Varn::Kiva::Engine::Common::ISceneObject::IVfxActor {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using IVfxActorListener = ::Varn::Kiva::Engine::Common::ISceneObject::IVfxActorListener;

    explicit KivaActor(const char* name);
    ~KivaActor() override;
    KivaActor(const KivaActor&) = delete;
    KivaActor& operator=(const KivaActor&) = delete;

    // The effects engine's side.
    std::int32_t GetElementIndex(const char* name) override { return GetJointIndex(name); }
    // Pointer access to element matrices is not offered: both stop the program.
    const Matrix44* GetElementMatrix(std::int32_t) override;
    const Matrix44* GetLocalElementMatrix(std::int32_t) override;
    Matrix44* CopyElementMatrix(Matrix44* destination, std::int32_t index) override {
        return &GetJointWorldMatrix(*destination, index);
    }
    Matrix44* CopyLocalElementMatrix(Matrix44* destination, std::int32_t index) override {
        return &GetJointLocalMatrix(*destination, index);
    }
    const Matrix44* GetWorldMatrix() const override { return &SharedIdentity(); }
    const Vector* GetScale() const override { return &UnitScale(); }
    void* GetAttachment(void*, void**) override { return nullptr; }

    // The scene objects' side.
    const Matrix44& GetWorldMatrix() override { return SharedIdentity(); }
    const char* GetName() const override { return name_ ? name_ : ""; }
    Vector& GetPosition(Vector& out) override { return out = ::Varn::Kiva::Engine::Math::Origin; }
    Vector& GetLocalPosition(Vector& out) override { return out = ::Varn::Kiva::Engine::Math::Origin; }
    Vector& GetScale(Vector& out) override { return out = UnitScale(); }
    std::int32_t GetJointIndex(const char*) override { return 0; }
    Matrix44& GetJointLocalMatrix(Matrix44& out, std::int32_t) override { return out = SharedIdentity(); }
    Matrix44& GetJointWorldMatrix(Matrix44& out, std::int32_t) override { return out = SharedIdentity(); }
    void SetJointMatrix(std::int32_t, const Matrix44&) override {}
    void SetJointLocalMatrix(std::int32_t, const Matrix44&) override {}
    // Adds when absent (a failed growth stops the program); true.
    bool AddVfxActorListener(IVfxActorListener* listener) override;
    // Removes the first match; true, also when absent.
    bool RemoveVfxActorListener(IVfxActorListener* listener) override;
    void NotifyVfxActorListeners() override;
    std::uint32_t GetVfxActorListenerCount() const { return count_; }
    // Both views' alpha.
    float GetAlpha() override { return 1.0f; }

    // The joint an effect's element name stands for, as the game's actors resolve it (they may
    // keep one joint for every name); the joint slot's answer here.
    virtual std::int32_t FindJointIndex(const char* name) { return GetJointIndex(name); }

    // The identity every actor without a placement answers.
    static const Matrix44& SharedIdentity() { return Identity(); }

private:
    char* name_ = nullptr;
    IVfxActorListener** listeners_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
