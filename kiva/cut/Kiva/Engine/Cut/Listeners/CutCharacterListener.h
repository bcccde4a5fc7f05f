// The engine's own character listener: drives the engine actor a cutscene actor is bound to
// (resources, constraint, visibility, position, rotation, scale, joints), binds proxies
// through the scheduler parameter's proxy binder, and switches physics groups and IK targets
// through the actor's physics instance. Without a bound engine actor an operation does
// nothing and answers 0, false, null, -1, or the identity values. Its only state is the
// motion-schedule listener it owns; the game derives from it.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

// The physics instance of an engine actor as the character listener drives it: named groups
// and numbered physics objects. Seconds are blend times.
class ICharacterPhysics {
public:
    virtual ~ICharacterPhysics() = default;
    virtual std::int32_t FindGroup(const char* name) = 0;  // -1 when none
    virtual void EnableGroup(std::int32_t group, bool on, float seconds, std::int32_t count) = 0;
    virtual void SetGroupDraw(std::int32_t group, bool on, float seconds, std::int32_t count) = 0;
    virtual void PauseGroup(std::int32_t group, bool pause) = 0;
    virtual void ResetGroup(std::int32_t group, float seconds) = 0;  // -1: every object
    virtual std::int32_t GetObjectCount() = 0;
    virtual const char* GetObjectName(std::int32_t object) = 0;
    virtual std::int32_t GetObjectType(std::int32_t object) = 0;  // kIKObject for IK objects
    virtual void EnableObject(std::int32_t object, bool on, float seconds, std::int32_t count) = 0;
    virtual void SetIKTarget(std::int32_t object, float weight,
                             const ::Varn::Kiva::Engine::Math::Vector& point) = 0;
    static constexpr std::int32_t kIKObject = 7;
};

class MccListener;

class CutCharacterListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject,
                             public ::Varn::Kiva::Engine::Cut::Plugins::ICutCharacterListener {
public:
    using PhysicsIKTargetRecord = ::Varn::Kiva::Engine::Cut::Plugins::PhysicsIKTargetRecord;

    // Makes its motion-schedule listener (under "Kiva.Cut.Listeners"; none when that fails).
    CutCharacterListener();
    ~CutCharacterListener() override;
    CutCharacterListener(const CutCharacterListener&) = delete;
    CutCharacterListener& operator=(const CutCharacterListener&) = delete;
    MccListener* GetMccListener() const { return mcc_; }

    ResourceNode* FindActorResource(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                    const ::FixedName& name, std::uint32_t typeCode) override;
    bool ConstrainActor(IClip* clip, IScheduleActor* actor, IScheduleActor* target, std::int32_t joint,
                        const Vector& offsetPosition, const Vector& offsetRotation,
                        std::int32_t option) override;
    void UnconstrainActor(IClip* clip, IScheduleActor* actor) override;
    bool BindProxyActor(IClip* clip, IScheduleActor* actor) override;
    bool UnbindProxyActor(IClip* clip, IScheduleActor* actor) override;
    // The actor's own model operations (model actors build and remove their scene object);
    // CreateModel then hands the motion-schedule listener to the bound engine actor's
    // schedule controller.
    void CreateModel(IClip*, IScheduleActor* actor) override;
    void DeleteModel(IClip*, IScheduleActor* actor) override;
    bool IsVisible(IClip* clip, IScheduleActor* actor) override;
    void SetVisible(IClip* clip, IScheduleActor* actor, bool visible) override;
    void SetVisibleWithAttached(IClip* clip, IScheduleActor* actor, Scheduler* actors, bool visible) override;
    bool IsDrawEnabled(IClip* clip, IScheduleActor* actor) override;
    void SetDrawEnabled(IClip* clip, IScheduleActor* actor, bool enabled) override;
    Vector GetPosition(IClip* clip, IScheduleActor* actor) override;
    void SetPosition(IClip* clip, IScheduleActor* actor, const Vector& position, bool immediate) override;
    Quaternion GetRotation(IClip* clip, IScheduleActor* actor) override;
    void SetRotation(IClip* clip, IScheduleActor* actor, const Quaternion& rotation) override;
    Vector GetScale(IClip* clip, IScheduleActor* actor) override;
    void SetScale(IClip* clip, IScheduleActor* actor, const Vector& scale) override;
    void SetModelActive(IClip*, IScheduleActor*, bool) override {}
    void ComputeRelativeTransform(IClip* clip, IScheduleActor* actor, const Quaternion& originRotation,
                                  const Vector& originPosition, const Vector& scale, Quaternion& rotation,
                                  Vector& position) override;
    bool IsActorReady(IClip*, IScheduleActor*) override { return true; }
    void SetFootSoundEnabled(IClip*, IScheduleActor*, bool) override {}
    // A joint the bound actor lacks is logged at level 2.
    void CheckConstrainJoint(IClip* clip, IScheduleActor* actor, const char* jointName,
                             const ::Varn::Kiva::Engine::Sd::Driver::SoundController* sound,
                             ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node) override;
    void CharacterHook23(IClip*, IScheduleActor*, const char*, float) override {}
    std::int32_t CharacterHook24(IClip*, IScheduleActor*) override { return 0; }
    void CharacterHook25(IClip*, IScheduleActor*, std::int32_t) override {}
    void CharacterHook26(IClip*, IScheduleActor*, std::int32_t) override {}
    void CharacterHook27(IClip*, IScheduleActor*, std::int32_t) override {}
    void SetShadowFlagA(IClip* clip, IScheduleActor* actor, bool on) override;
    void SetShadowFlagB(IClip* clip, IScheduleActor* actor, bool on) override;
    // Both log that SetPhysicsEnable replaces them.
    void EnablePhysicsGroup(IClip* clip, IScheduleActor* actor, const char* group,
                            std::int32_t ticks) override;
    void DisablePhysicsGroup(IClip* clip, IScheduleActor* actor, const char* group,
                             std::int32_t ticks) override;
    // enable 1 switches on, anything else off; a count of 0 is 1; a missing group is logged.
    void SetPhysicsEnable(IClip* clip, IScheduleActor* actor, const char* group, std::int32_t enable,
                          std::int32_t ticks, std::int32_t count, std::int32_t option) override;
    // Every physics object whose name begins with the prefix (null or empty: all); no warning.
    void SetPhysicsEnableByPrefix(IClip* clip, IScheduleActor* actor, const char* prefix, std::int32_t enable,
                                  std::int32_t ticks, std::int32_t count, std::int32_t option) override;
    void SetPhysicsDrawEnable(IClip* clip, IScheduleActor* actor, const char* group, std::int32_t enable,
                              std::int32_t ticks, std::int32_t count, std::int32_t option) override;
    void SetPhysicsPause(IClip* clip, IScheduleActor* actor, const char* group, std::int32_t pause,
                         std::int32_t option) override;
    // Null or empty group: every physics object.
    void ResetPhysics(IClip* clip, IScheduleActor* actor, const char* group, std::int32_t ticks) override;
    void SetPhysicsIKTarget(IClip* clip, IScheduleActor* actor, IScheduleActor* target,
                            const PhysicsIKTargetRecord& record, const Matrix44& matrix) override;
    void UpdatePhysicsIKTarget(IClip* clip, IScheduleActor* actor, IScheduleActor* target,
                               const PhysicsIKTargetRecord& record, const Matrix44& matrix) override {
        SetPhysicsIKTarget(clip, actor, target, record, matrix);
    }
    void ReleasePhysicsIKTarget(IClip*, IScheduleActor*, const PhysicsIKTargetRecord&) override {}
    // The IK instances of physics groups are not reachable from engine actors yet: nothing.
    void SetIKTargets(IClip*, IScheduleActor*, const void*, std::int32_t, const void*) override {}
    std::int32_t GetPhysicsGroupIndex(IClip* clip, IScheduleActor* actor, const char* group) override;
    std::int32_t GetJointIndex(IClip* clip, IScheduleActor* actor, const char* joint) override;
    bool GetJointMatrix(IClip* clip, IScheduleActor* actor, std::int32_t joint, Matrix44& out) override;

protected:
    // The physics instance of the actor's engine actor. Engine actors do not offer theirs to
    // cutscenes yet, so the default answers null (said once); a game listener may answer it.
    virtual ICharacterPhysics* GetPhysics(IScheduleActor* actor);
    // The flag word of the bound model's drawable (bit 4, bit 5 shadows, bit 9 draw off);
    // null (said once) while engine actors do not offer it.
    virtual std::uint32_t* GetDrawableFlags(IScheduleActor* actor);

private:
    MccListener* mcc_ = nullptr;
    ICharacterPhysics* UsablePhysics(IScheduleActor* actor);
    void SwitchGroup(IScheduleActor* actor, const char* group, std::int32_t enable, std::int32_t ticks,
                     std::int32_t count, bool draw);
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
