// The engine actor as the application and the other engine libraries use it: a named scene
// object with one model, its transform, joint and visibility queries, its attachment to
// another actor's joint, its update level (the row offset of its frame tasks) and the
// resource trees it resolves names in. The framework's Actor implements it and the
// application derives its actors from that; actors are made by their container only.
// The thread that updates the scene.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Common/ISceneObject/IScheduleListener.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IActor;
class IActorContainer;
class IIKController;
class IModelObject;
class IMotionController;
class ISoundController;
class ISpecialMotionController;
class IVfxActor;
class IVfxContainer;
class IWorld;

class IActorListener {
public:
    virtual void OnActorReleased(IActor* actor) = 0;
    virtual ~IActorListener() = default;
};

class IActor : public IReferenceResource {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using IReferenceResource::AddListener;
    using IReferenceResource::RemoveListener;

    // Creates the standard parts this build has.
    virtual void SetUpParts() = 0;
    virtual const char* GetName() const = 0;
    virtual std::int32_t GetKind() const = 0;
    virtual std::uint32_t GetMemorySize() = 0;
    // Builds the model from a ResourceRoot tree; false (with a report) for any other node.
    virtual bool CreateModel(ResourceNode* root, bool withPhysics, bool withIK) = 0;
    virtual bool CreateModel(ResourceNode* root) = 0;
    virtual void DeleteModel() = 0;

    // Joints; -1, identity or the model matrix while the model has no drawable.
    virtual std::int32_t FindJoint(const char* name) = 0;
    virtual std::int32_t FindJointExact(const char* name) = 0;
    virtual void GetJointRelativeMatrix(Matrix44& out, std::int32_t joint) = 0;
    virtual void GetJointMatrix(Matrix44& out, std::int32_t joint) = 0;
    virtual void GetJointWorldMatrix(Matrix44& out, std::int32_t joint) = 0;
    virtual void GetModelMatrix(Matrix44& out) = 0;
    virtual void SetJointWorldMatrix(std::int32_t joint, const Matrix44& matrix) = 0;
    virtual void SetJointMatrix(std::int32_t joint, const Matrix44& matrix) = 0;
    virtual std::int32_t GetJointCount() = 0;

    // Suspend bits of the skeleton update: enable clears them, disable sets them.
    virtual void SetUpdateEnabled(bool enable, std::uint32_t bits) = 0;
    virtual bool IsUpdateEnabled() = 0;

    virtual void SetPosition(const Vector& position) = 0;
    virtual void SetPositionThroughController(const Vector& position) = 0;
    virtual void SyncPositionFromController() = 0;
    virtual void GetPosition(Vector& out) = 0;
    virtual void SetRotation(const Vector& rotation) = 0;  // Euler x, y, z in radians
    virtual void GetRotation(Vector& out) = 0;
    virtual void SetScale(const Vector& scale) = 0;
    virtual void GetScale(Vector& out) = 0;
    virtual void SetUniformScale(float scale) = 0;
    virtual float GetUniformScale() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() = 0;

    // Hooks of the model's physics rows; the frame argument's first word is the step in ticks.
    virtual void OnUpdatePhysicsFirst(std::int32_t* frame) = 0;
    virtual void OnUpdatePhysicsSecondBegin(std::int32_t* frame) = 0;
    virtual void OnUpdatePhysicsSecondEnd(std::int32_t* frame) = 0;
    virtual void OnUpdatePhysicsSecondWait(std::int32_t* frame) = 0;
    virtual bool WantsPhysicsUpdate() = 0;
    // A motion controller with at least one playing layer.
    virtual bool HasMotion() = 0;

    // Attachment to another actor's joint (a negative joint: its model matrix). position
    // and rotation are read as 3-vectors.
    virtual bool AttachToActor(IActor* parent, std::int32_t joint, const Vector& position, const Vector& rotation) = 0;
    virtual void SetDrivenByChild(bool on) = 0;
    virtual void SetFollowJointMatrix(bool on) = 0;
    virtual bool IsDrivenByChild() = 0;
    virtual bool IsFollowJointMatrix() = 0;
    virtual IActor* FindDrivingChild() = 0;
    virtual void DetachFromActor() = 0;
    virtual IActor* GetAttachParent() = 0;
    virtual IActor* GetAttachedChild(std::int32_t index) = 0;  // null outside 0..count-1
    virtual std::int32_t GetAttachedChildCount() = 0;
    virtual std::int32_t GetAttachJointIndex() = 0;
    virtual void SetAttachPosition(const Vector& position) = 0;
    virtual void SetAttachRotation(const Vector& rotation) = 0;
    virtual void GetAttachPosition(Vector& out) = 0;
    virtual void GetAttachRotation(Vector& out) = 0;

    // Rows of the actor's tasks are their base plus level + offset (kept at 200 or below).
    virtual void SetUpdateLevel(std::uint8_t level) = 0;
    virtual std::uint8_t GetUpdateLevel() = 0;
    virtual void SetUpdateLevelOffset(std::uint8_t offset) = 0;
    virtual std::uint8_t GetUpdateLevelOffset() = 0;

    // Each part is made once: CreateVfxActor returns the existing one again, the others
    // answer null when theirs exists.
    virtual IVfxActor* CreateVfxActor() = 0;
    virtual IReferenceResource* CreateReferenceResource() = 0;
    virtual void CreateConstraintInfo() = 0;
    virtual ISoundController* CreateSoundController() = 0;
    virtual IVfxContainer* CreateVfxContainer() = 0;
    virtual IVfxActor* GetVfxActor() = 0;
    virtual IMotionController* GetMotionController() = 0;  // the model's
    virtual ISoundController* GetSoundController() = 0;    // the model's
    virtual IIKController* GetIKController() { return nullptr; }  // the model's
    virtual IVfxContainer* GetVfxContainer() = 0;
    virtual IActorContainer* GetContainer() = 0;
    // The actor's model object; null when it has none (actors outside the framework).
    virtual IModelObject* GetModelObjectInterface() { return nullptr; }
    // The player of "bcm" motions; null when the actor has none.
    virtual ISpecialMotionController* GetSpecialMotionController() { return nullptr; }

    virtual bool AddListener(IActorListener* listener) = 0;
    virtual bool RemoveListener(IActorListener* listener) = 0;
    virtual void NotifyListeners() = 0;
    // An opaque word the application keeps with the actor.
    virtual void SetUserData(std::uintptr_t value) = 0;
    virtual std::uintptr_t GetUserData() = 0;

    // The transform task's body (row 166 + level + offset) and its closing hook.
    virtual void UpdateAttachment(std::int32_t* frame) = 0;
    virtual void OnTransformUpdated(std::int32_t* frame) = 0;
    virtual void AddAttachedChild(IActor* child) = 0;
    virtual void RemoveAttachedChild(IActor* child) = 0;

    // The schedule controller's announcements and listener registrations; null while the
    // actor has no schedule controller.
    virtual IScheduleNotifications* GetScheduleNotifications() { return nullptr; }
};

// Makes, owns and lists the actors of one world.
class IActorContainer {
public:
    virtual ~IActorContainer() = default;
    // Null when the actor cannot be allocated.
    virtual IActor* CreateActor(const char* name, std::int32_t kind) = 0;
    virtual void DestroyActor(IActor* actor) = 0;  // null does nothing
    virtual IActor* GetActor(std::int32_t index) = 0;
    virtual std::int32_t GetActorCount() = 0;
    virtual IActor* FindActor(const char* name) = 0;  // the first of that exact name
    virtual IWorld* GetWorld() = 0;
    // Called by the actor itself; an actor of another container is refused.
    virtual bool AddActor(IActor* actor) = 0;
    virtual bool RemoveActor(IActor* actor) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
