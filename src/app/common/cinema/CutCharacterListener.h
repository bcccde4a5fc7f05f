// The game's character listener: the engine's character requests of a cutscene applied to the
// cinema actor its proxy is bound to (found by the bound engine actor's name in the actor
// pool). Physics operations do nothing in the game; binding, unbinding and model creation
// belong to the game's clips and stop the program when an engine clip asks for them. Slots
// not listed keep the engine's bodies. Scheduler thread (the cutscene player or a scene
// object's schedule).
#pragma once
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>

#include <cstdint>

namespace vireo::cinema {

class CutCharacterListener : public ::Varn::Kiva::Engine::Cut::Listeners::CutCharacterListener {
public:
    using Base = ::Varn::Kiva::Engine::Cut::Listeners::CutCharacterListener;
    CutCharacterListener() = default;
    ~CutCharacterListener() override = default;

    // The cinema actor slot of a schedule actor: the pool index of the cinema actor a game
    // proxy lends, else of the name its bound engine actor carries (at most 15 characters); -1
    // for none.
    static std::int32_t resolveCinemaActor(const IScheduleActor* actor);

    // Both must be proxy actors (else the name comparison result, nothing done); actor is
    // constrained to target with the two offsets.
    bool ConstrainActor(IClip* clip, IScheduleActor* actor, IScheduleActor* target, std::int32_t joint,
                        const Vector& offsetPosition, const Vector& offsetRotation, std::int32_t option) override;
    void UnconstrainActor(IClip* clip, IScheduleActor* actor) override;
    bool BindProxyActor(IClip* clip, IScheduleActor* actor) override;
    bool UnbindProxyActor(IClip* clip, IScheduleActor* actor) override;
    void CreateModel(IClip* clip, IScheduleActor* actor) override;
    void DeleteModel(IClip* clip, IScheduleActor* actor) override;
    // Whether the actor's state is clear; false without a cinema actor.
    bool IsVisible(IClip* clip, IScheduleActor* actor) override;
    // Resumes (shown) or pauses (hidden) the cinema actor; without one a level-2 warning.
    void SetVisible(IClip* clip, IScheduleActor* actor, bool visible) override;
    // Resumes or pauses the cinema actor's updates.
    void SetVisibleWithAttached(IClip* clip, IScheduleActor* actor, Scheduler* scheduler, bool on) override;
    // The matrix's translation (the identity's without a cinema actor).
    Vector GetPosition(IClip* clip, IScheduleActor* actor) override;
    void SetPosition(IClip* clip, IScheduleActor* actor, const Vector& position, bool immediate) override;
    // Euler angles (x, y, z, 0) of the actor's matrix, carried in the quaternion's slots.
    Quaternion GetRotation(IClip* clip, IScheduleActor* actor) override;
    // The angles in x, y, z made a rotation matrix.
    void SetRotation(IClip* clip, IScheduleActor* actor, const Quaternion& angles) override;
    // The actor's extra vector.
    Vector GetScale(IClip* clip, IScheduleActor* actor) override;
    void SetScale(IClip* clip, IScheduleActor* actor, const Vector& vector) override;
    // The active flag of the bound scene actor's main action part (false when a step is
    // missing); the part value has no part operation to go to yet (said once).
    bool IsActorReady(IClip* clip, IScheduleActor* actor) override;
    void SetFootSoundEnabled(IClip* clip, IScheduleActor* actor, bool enabled) override;
    // Binds a sound to an element of the actor: a cinema actor's scene actor keeps it in its
    // bound-sound list.
    void CheckConstrainJoint(IClip* clip, IScheduleActor* actor, const char* elementId,
                             const ::Varn::Kiva::Engine::Sd::Driver::SoundController* sound,
                             ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node) override;
    // The named sound operation.
    void CharacterHook23(IClip* clip, IScheduleActor* actor, const char* name, float value) override;
    void EnablePhysicsGroup(IClip*, IScheduleActor*, const char*, std::int32_t) override {}
    void DisablePhysicsGroup(IClip*, IScheduleActor*, const char*, std::int32_t) override {}
    void SetPhysicsEnable(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t) override {}
    void SetPhysicsEnableByPrefix(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t, std::int32_t,
                                  std::int32_t) override {}
    void SetPhysicsDrawEnable(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t) override {}
    void SetPhysicsPause(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t) override {}
    void ResetPhysics(IClip*, IScheduleActor*, const char*, std::int32_t) override {}
    void SetPhysicsIKTarget(IClip*, IScheduleActor*, IScheduleActor*, const PhysicsIKTargetRecord&,
                            const Matrix44&) override {}
    void UpdatePhysicsIKTarget(IClip*, IScheduleActor*, IScheduleActor*, const PhysicsIKTargetRecord&,
                               const Matrix44&) override {}
    void ReleasePhysicsIKTarget(IClip*, IScheduleActor*, const PhysicsIKTargetRecord&) override {}
    // The element id the scene knows for a name; 0 (reported) when it knows none.
    std::int32_t GetJointIndex(IClip* clip, IScheduleActor* actor, const char* name) override;
    // The world matrix of the actor's scene object's node with that index.
    bool GetJointMatrix(IClip* clip, IScheduleActor* actor, std::int32_t index, Matrix44& out) override;
    // Two further game slots, both empty.
    virtual void GameHook45() {}
    virtual void GameHook46() {}
};

}  // namespace vireo::cinema
