// The effects engine's view of one actor: effects that follow the actor ask it for joint
// indexes and joint matrices, and it forwards each question to the actor. Made once per
// actor by Actor::CreateVfxActor from the effects engine's memory and deleted with the actor;
// the application may derive its own. Read from the effects engine's threads while the scene
// is not changing the actor's model.
#pragma once
#include <Kiva/Engine/KivaVfx/Kax/KivaActor.h>

#include <cstddef>

namespace Varn::Kiva::Engine::Fw::SceneObject {

class Actor;

class VfxActor : public ::Varn::Kiva::Engine::KivaVfx::Kax::KivaActor {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    // Named after the target, which it never outlives.
    explicit VfxActor(Actor* target);
    // Named on its own; target may be null until the owner sets it (SetTarget).
    VfxActor(const char* name, Actor* target);
    ~VfxActor() override;

    // Effects memory, category 101, 16-byte aligned; null when it is exhausted.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // The target's model matrix; the shared identity when it has no model object.
    const Matrix44& GetWorldMatrix() override;

    std::int32_t GetJointIndex(const char* name) override;
    Matrix44& GetJointLocalMatrix(Matrix44& out, std::int32_t joint) override;
    Matrix44& GetJointWorldMatrix(Matrix44& out, std::int32_t joint) override;
    void SetJointMatrix(std::int32_t joint, const Matrix44& matrix) override;
    void SetJointLocalMatrix(std::int32_t joint, const Matrix44& matrix) override;

    // The target's joint count; 0 without a target.
    std::int32_t GetJointCount() override;

    Actor* GetTarget() const { return target_; }
    void SetTarget(Actor* target) { target_ = target; }

private:
    Actor* target_;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
