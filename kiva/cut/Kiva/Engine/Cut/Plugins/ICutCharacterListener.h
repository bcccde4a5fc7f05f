// What clips do to the characters of a cutscene: find their resources, bind proxies, show,
// place and constrain them, and switch their physics groups and IK targets. Installed by the
// game through a clip listener holder; not owned by the clips that use it. Called on the
// thread that drives the cutscene player. Times are cut ticks (300,000 a second).
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

// Declares an interface that stores nothing and, apart from the defaulted destructor, leaves every
// method to the class that implements it. Each operation takes the clip that asks and the actor it
// acts on, so one listener can serve many clips and actors. Several operations form pairs that the
// caller has to balance: constrain and unconstrain, bind and unbind, create and delete, set and
// release an IK target. Visibility, drawing, position, rotation and scale have a getter beside the
// setter, so a clip can save a value before changing it and put it back later.
struct FixedName;

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Sd::Driver {
struct SoundController;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
class ResourceReference;
class Scheduler;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

// A physics IK target as the IK target clips read it from their records.
struct PhysicsIKTargetRecord {
    // Seven 4-byte fields without padding make 28 bytes, with x at offset 16. Clips read their
    // data in this layout, so adding, resizing or moving a field would shift the ones after it.
    float weight;
    std::int32_t objectIndex;  // negative: every IK object
    std::uint32_t jointFlag;   // set: the point is relative to the target actor's joint
    // Has a meaning only while jointFlag is set, since the point is not relative to a joint
    // otherwise.
    std::int32_t jointIndex;
    float x, y, z;
};

class ICutCharacterListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using ResourceReference = ::Varn::Kiva::Engine::Cut::Scheduler::ResourceReference;
    using Scheduler = ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler;
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    // The name and the type code together form the key, so resources of different types can share
    // a name.
    virtual ResourceNode* FindActorResource(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                            const ::FixedName& name, std::uint32_t typeCode) = 0;
    // The rotation offset is a Vector, not the Quaternion that SetRotation takes, so the two
    // cannot be swapped without a conversion. The result has to be checked, because false is the
    // only sign that the constraint was not made.
    virtual bool ConstrainActor(IClip* clip, IScheduleActor* actor, IScheduleActor* target,
                                std::int32_t joint, const Vector& offsetPosition,
                                const Vector& offsetRotation, std::int32_t option) = 0;
    // Takes neither target nor joint, so a caller cannot pick out one constraint among several on
    // the same actor.
    virtual void UnconstrainActor(IClip* clip, IScheduleActor* actor) = 0;
    virtual bool BindProxyActor(IClip* clip, IScheduleActor* actor) = 0;
    virtual bool UnbindProxyActor(IClip* clip, IScheduleActor* actor) = 0;
    virtual void CreateModel(IClip* clip, IScheduleActor* actor) = 0;
    virtual void DeleteModel(IClip* clip, IScheduleActor* actor) = 0;
    virtual bool IsVisible(IClip* clip, IScheduleActor* actor) = 0;
    virtual void SetVisible(IClip* clip, IScheduleActor* actor, bool visible) = 0;
    // The actor, then every actor of the schedule attached to it.
    virtual void SetVisibleWithAttached(IClip* clip, IScheduleActor* actor, Scheduler* actors,
                                        bool visible) = 0;
    virtual bool IsDrawEnabled(IClip* clip, IScheduleActor* actor) = 0;
    virtual void SetDrawEnabled(IClip* clip, IScheduleActor* actor, bool enabled) = 0;
    // Returns a copy. Changing it does not move the actor until it is handed to SetPosition.
    virtual Vector GetPosition(IClip* clip, IScheduleActor* actor) = 0;
    // Only this setter has an immediate flag; SetRotation and SetScale give the caller no such
    // choice.
    virtual void SetPosition(IClip* clip, IScheduleActor* actor, const Vector& position, bool immediate) = 0;
    virtual Quaternion GetRotation(IClip* clip, IScheduleActor* actor) = 0;
    virtual void SetRotation(IClip* clip, IScheduleActor* actor, const Quaternion& rotation) = 0;
    virtual Vector GetScale(IClip* clip, IScheduleActor* actor) = 0;
    virtual void SetScale(IClip* clip, IScheduleActor* actor, const Vector& scale) = 0;
    virtual void SetModelActive(IClip* clip, IScheduleActor* actor, bool active) = 0;
    // rotation and position are non-const references, so the caller's own variables receive the
    // result. Keep copies if the values from before the call are needed again.
    virtual void ComputeRelativeTransform(IClip* clip, IScheduleActor* actor,
                                          const Quaternion& originRotation, const Vector& originPosition,
                                          const Vector& scale, Quaternion& rotation, Vector& position) = 0;
    virtual bool IsActorReady(IClip* clip, IScheduleActor* actor) = 0;
    virtual void SetFootSoundEnabled(IClip* clip, IScheduleActor* actor, bool enabled) = 0;
    // Binds a sound to the named element of the actor (name null when none is given).
    virtual void CheckConstrainJoint(IClip* clip, IScheduleActor* actor, const char* jointName,
                                     const ::Varn::Kiva::Engine::Sd::Driver::SoundController* sound,
                                     ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node) = 0;
    // Stops the sound bound to the actor under the name; the value is the game's own.
    virtual void CharacterHook23(IClip* clip, IScheduleActor* actor, const char* name, float value) = 0;
    // The number in a hook's name is its zero-based place among the virtual methods:
    // FindActorResource is 0, CheckConstrainJoint 22 and this one 24. Inserting or moving a method
    // above would make these numbers wrong and shift the slots that implementations built
    // separately rely on.
    virtual std::int32_t CharacterHook24(IClip* clip, IScheduleActor* actor) = 0;
    virtual void CharacterHook25(IClip* clip, IScheduleActor* actor, std::int32_t value) = 0;
    virtual void CharacterHook26(IClip* clip, IScheduleActor* actor, std::int32_t value) = 0;
    virtual void CharacterHook27(IClip* clip, IScheduleActor* actor, std::int32_t value) = 0;
    virtual void SetShadowFlagA(IClip* clip, IScheduleActor* actor, bool on) = 0;
    virtual void SetShadowFlagB(IClip* clip, IScheduleActor* actor, bool on) = 0;
    // ticks counts cut ticks, so half a second is 150,000. The signed 32-bit type holds at most
    // 2,147,483,647, a little over 7,158 seconds or just under two hours.
    virtual void EnablePhysicsGroup(IClip* clip, IScheduleActor* actor, const char* group,
                                    std::int32_t ticks) = 0;
    virtual void DisablePhysicsGroup(IClip* clip, IScheduleActor* actor, const char* group,
                                     std::int32_t ticks) = 0;
    // enable is a 32-bit integer, so values other than 0 and 1 reach the implementation unchanged,
    // where a bool would turn each nonzero value into true.
    virtual void SetPhysicsEnable(IClip* clip, IScheduleActor* actor, const char* group, std::int32_t enable,
                                  std::int32_t ticks, std::int32_t count, std::int32_t option) = 0;
    // Takes the start of a name where SetPhysicsEnable takes a group, so a single call can reach
    // several groups.
    virtual void SetPhysicsEnableByPrefix(IClip* clip, IScheduleActor* actor, const char* prefix,
                                          std::int32_t enable, std::int32_t ticks, std::int32_t count,
                                          std::int32_t option) = 0;
    virtual void SetPhysicsDrawEnable(IClip* clip, IScheduleActor* actor, const char* group,
                                      std::int32_t enable, std::int32_t ticks, std::int32_t count,
                                      std::int32_t option) = 0;
    virtual void SetPhysicsPause(IClip* clip, IScheduleActor* actor, const char* group, std::int32_t pause,
                                 std::int32_t option) = 0;
    virtual void ResetPhysics(IClip* clip, IScheduleActor* actor, const char* group, std::int32_t ticks) = 0;
    // A negative objectIndex in the record addresses every IK object, so an implementation has to
    // test for it before using the field as an index.
    virtual void SetPhysicsIKTarget(IClip* clip, IScheduleActor* actor, IScheduleActor* target,
                                    const PhysicsIKTargetRecord& record, const Matrix44& matrix) = 0;
    virtual void UpdatePhysicsIKTarget(IClip* clip, IScheduleActor* actor, IScheduleActor* target,
                                       const PhysicsIKTargetRecord& record, const Matrix44& matrix) = 0;
    // Without a target or matrix, the actor and the record alone tell which target to let go. Pass
    // a record with the same objectIndex as the one given to SetPhysicsIKTarget.
    virtual void ReleasePhysicsIKTarget(IClip* clip, IScheduleActor* actor,
                                        const PhysicsIKTargetRecord& record) = 0;
    // Both records are untyped, so the compiler cannot catch a layout mismatch between clip and
    // implementation. jointCount has to match the entries behind jointRecords, as nothing else
    // gives their number.
    virtual void SetIKTargets(IClip* clip, IScheduleActor* actor, const void* ikRecord,
                              std::int32_t jointCount, const void* jointRecords) = 0;
    virtual std::int32_t GetPhysicsGroupIndex(IClip* clip, IScheduleActor* actor, const char* group) = 0;
    virtual std::int32_t GetJointIndex(IClip* clip, IScheduleActor* actor, const char* joint) = 0;
    // Takes a joint by number, where GetJointIndex starts from its name. Read out only after a
    // true result, since false reports that no matrix was obtained.
    virtual bool GetJointMatrix(IClip* clip, IScheduleActor* actor, std::int32_t joint, Matrix44& out) = 0;
    virtual ~ICutCharacterListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
