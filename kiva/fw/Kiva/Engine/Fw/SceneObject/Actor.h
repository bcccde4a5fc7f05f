// The engine actor and the container that makes and owns the actors of a world.
//
// An actor owns one ModelObject and, once SetUpParts or the Create operations made them, a
// reference resource (the trees it looks names up in) and a constraint record (its
// attachment to another actor). It forwards transform and joint queries to its model, keeps
// its frame-task rows in order (its update level; an attached actor runs 50 rows after its
// parent) and, in its transform task, recomputes its model matrix when attached. Its effect
// actor and effect container, and its model's motion and sound controllers, are made by
// SetUpParts; the character controller and physics are not in this build.
// The thread that updates the scene; the transform task runs in its row on a task worker.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/ISceneObject/IVfxContainer.h>
#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SoundController.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Fw/SceneObject/VfxActor.h>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawableObject;
}

namespace Varn::Kiva::Engine::Fw::SceneObject {

class ActorContainer;
class ModelObject;
class ModelObjectContainer;
class ReferenceResource;
class VfxContainer;
namespace Controllers {
class ScheduleController;
class CharacterController;
class CharacterProxy;
}

class Actor : public ::Varn::Kiva::Engine::Common::ISceneObject::IActor, public SceneObjectMemoryObject {
public:
    using IActor = ::Varn::Kiva::Engine::Common::ISceneObject::IActor;
    using IActorContainer = ::Varn::Kiva::Engine::Common::ISceneObject::IActorContainer;
    using IActorListener = ::Varn::Kiva::Engine::Common::ISceneObject::IActorListener;
    using IReferenceResource = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource;
    using IReferenceResourceListener = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener;
    using IVfxContainer = ::Varn::Kiva::Engine::Common::ISceneObject::IVfxContainer;
    using IMotionController = ::Varn::Kiva::Engine::Common::ISceneObject::IMotionController;

    static constexpr std::int32_t kTransformRow = 166;
    static constexpr std::uint8_t kChildLevelStep = 50;
    // Level + offset above this would run rows past the actor band (and wrap the 8-bit level).
    static constexpr std::int32_t kMaxRowOffset = 200;
    // What GetMemorySize counts for the model object, its drawable aside.
    static constexpr std::uint32_t kModelObjectMemorySize = 1024;

    struct ConstraintInfo : SceneObjectMemoryObject {
        Vector position{0, 0, 0, 1};
        Vector rotation{0, 0, 0, 0};
        Actor* parent = nullptr;
        std::int32_t jointIndex = 0;
        std::vector<Actor*> children;
        std::uint8_t drivenByChild = 0;
        std::uint8_t followJointMatrix = 0;
    };

    // Only the container makes actors (ActorContainer::CreateActor).
    Actor(const char* name, std::int32_t kind, ActorContainer* container);
    ~Actor() override;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // Forwarded to the reference resource; without one, reported at level 3 and 0 or null.
    std::int32_t GetResourceCount(std::uint32_t kind) override;
    std::int32_t GetReferenceCount() override;
    ResourceNode* GetReference(std::int32_t index) override;
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override;
    std::int32_t GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind, std::int32_t start) override;
    void AddReference(ResourceNode* node, std::int32_t position) override;
    void RemoveReference(ResourceNode* node) override;
    void ClearReferences() override;
    // An actor takes no reference-resource listeners.
    bool AddListener(IReferenceResourceListener*) override { return false; }
    bool RemoveListener(IReferenceResourceListener*) override { return false; }

    void SetUpParts() override;
    // Hook: the model calls it while it creates its drawable, before registering it (an
    // override may choose the drawable's draw layer).
    virtual void OnModelCreated(::Varn::Kiva::Engine::Dw::Renderer::DrawableObject*) {}
    const char* GetName() const override { return name_.c_str(); }
    std::int32_t GetKind() const override { return kind_; }
    std::uint32_t GetMemorySize() override;
    bool CreateModel(ResourceNode* root, bool withPhysics, bool withIK) override;
    bool CreateModel(ResourceNode* root) override { return CreateModel(root, true, true); }
    void DeleteModel() override;

    std::int32_t FindJoint(const char* name) override;
    std::int32_t FindJointExact(const char* name) override;
    void GetJointRelativeMatrix(Matrix44& out, std::int32_t joint) override;
    void GetJointMatrix(Matrix44& out, std::int32_t joint) override;
    void GetJointWorldMatrix(Matrix44& out, std::int32_t joint) override;
    void GetModelMatrix(Matrix44& out) override;
    void SetJointWorldMatrix(std::int32_t joint, const Matrix44& matrix) override;
    void SetJointMatrix(std::int32_t joint, const Matrix44& matrix) override;
    std::int32_t GetJointCount() override;

    void SetUpdateEnabled(bool enable, std::uint32_t bits) override;
    bool IsUpdateEnabled() override;

    void SetPosition(const Vector& position) override;
    void SetPositionThroughController(const Vector& position) override;
    void SyncPositionFromController() override;
    void GetPosition(Vector& out) override;
    void SetRotation(const Vector& rotation) override;
    void GetRotation(Vector& out) override;
    void SetScale(const Vector& scale) override;
    void GetScale(Vector& out) override;
    void SetUniformScale(float scale) override;
    float GetUniformScale() override;
    void SetVisible(bool visible) override;
    bool IsVisible() override;
    // Hidden for reason r (0-31) while bit r of the mask is set; the model shows only while
    // no reason is left. The scene's actor keeps its own reasons and overrides this.
    virtual void SetVisibleByReason(bool visible, std::uint32_t reason);
    // The same draw-off mask by bits: off sets the mask's bits, on clears them.
    void SetDrawEnable(bool on, std::uint32_t mask);
    std::uint32_t GetHideReasons() const { return hideReasons_; }
    // True while something else owns the actor's transform: root motion in the model's
    // matrix mode then leaves the actor alone.
    virtual bool IsTransformLocked() { return false; }

    void OnUpdatePhysicsFirst(std::int32_t*) override {}
    void OnUpdatePhysicsSecondBegin(std::int32_t*) override {}
    void OnUpdatePhysicsSecondEnd(std::int32_t*) override {}
    void OnUpdatePhysicsSecondWait(std::int32_t*) override {}
    bool WantsPhysicsUpdate() override { return false; }
    bool HasMotion() override;

    // Refuses (false, level-3 report, nothing changed) a parent that is this actor or one of
    // its descendants: the levels would recurse without end.
    bool AttachToActor(IActor* parent, std::int32_t joint, const Vector& position, const Vector& rotation) override;
    void SetDrivenByChild(bool on) override;
    void SetFollowJointMatrix(bool on) override;
    bool IsDrivenByChild() override;
    bool IsFollowJointMatrix() override;
    // Children driving a parent need a character controller; this build has none.
    // The first attached child with a character controller that follows the joint matrix.
    IActor* FindDrivingChild() override;
    void DetachFromActor() override;
    IActor* GetAttachParent() override;
    IActor* GetAttachedChild(std::int32_t index) override;
    std::int32_t GetAttachedChildCount() override;
    std::int32_t GetAttachJointIndex() override;
    void SetAttachPosition(const Vector& position) override;
    void SetAttachRotation(const Vector& rotation) override;
    void GetAttachPosition(Vector& out) override;
    void GetAttachRotation(Vector& out) override;

    // A level whose rows would pass level + offset 200 is clamped there with a level-2 report.
    // The transforms at level + offset 200 run on the main thread, the others on any thread.
    void SetUpdateLevel(std::uint8_t level) override;
    std::uint8_t GetUpdateLevel() override { return updateLevel_; }
    void SetUpdateLevelOffset(std::uint8_t offset) override;
    std::uint8_t GetUpdateLevelOffset() override { return updateLevelOffset_; }

    // From the effects engine's memory, named after the actor; made once.
    VfxActor* CreateVfxActor() override;
    IReferenceResource* CreateReferenceResource() override;
    void CreateConstraintInfo() override;
    Controllers::SoundController* CreateSoundController() override;
    IVfxContainer* CreateVfxContainer() override;
    // Made once, in the actor's current rows; null when it already exists.
    Controllers::ScheduleController* CreateScheduleController();
    Controllers::ScheduleController* GetScheduleController() { return scheduleController_; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleNotifications* GetScheduleNotifications() override;
    // Made once over proxy (or a proxy of its own), in the actor's current rows; when one
    // exists the given proxy is deleted and null returned.
    Controllers::CharacterController* CreateCharacterController(Controllers::CharacterProxy* proxy = nullptr);
    Controllers::CharacterController* GetCharacterController() const { return characterController_; }
    VfxActor* GetVfxActor() override { return vfxActor_; }
    IMotionController* GetMotionController() override;
    Controllers::SoundController* GetSoundController() override;
    ::Varn::Kiva::Engine::Common::ISceneObject::IIKController* GetIKController() override;
    IVfxContainer* GetVfxContainer() override;
    IActorContainer* GetContainer() override;

    bool AddListener(IActorListener* listener) override;
    bool RemoveListener(IActorListener* listener) override;
    void NotifyListeners() override;
    void SetUserData(std::uintptr_t value) override { userData_ = value; }
    std::uintptr_t GetUserData() override { return userData_; }

    void UpdateAttachment(std::int32_t* frame) override;
    void OnTransformUpdated(std::int32_t*) override {}
    void AddAttachedChild(IActor* child) override;
    // Also clears the child's link to this actor, so that neither side is left dangling.
    void RemoveAttachedChild(IActor* child) override;

    ModelObject* GetModelObject() const { return modelObject_; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IModelObject* GetModelObjectInterface() override;
    // The engine has no player of "bcm" motions yet: null (whoever asks for one says so).
    ::Varn::Kiva::Engine::Common::ISceneObject::ISpecialMotionController* GetSpecialMotionController() override;
    ReferenceResource* GetReferenceResource() const { return referenceResource_; }
    ActorContainer* GetActorContainer() const { return container_; }
    const ::Varn::Kiva::Engine::Common::TaskNode& GetTransformTask() const { return transformTask_; }

private:
    bool NoReferenceResource() const;
    bool NoConstraintInfo() const;
    bool IsSelfOrDescendant(const Actor* actor) const;
    // The drawable's owner, its parent link and its children's links, and the skeleton's
    // update flag, after the model was made.
    void LinkDrawable();
    void SetParentDrawable(Actor* parent);

    ReferenceResource* referenceResource_ = nullptr;
    ModelObject* modelObject_ = nullptr;
    VfxActor* vfxActor_ = nullptr;
    VfxContainer* vfxContainer_ = nullptr;
    Controllers::ScheduleController* scheduleController_ = nullptr;
    Controllers::CharacterController* characterController_ = nullptr;
    std::string name_;
    std::int32_t kind_;
    ActorContainer* container_;
    std::uint8_t updateLevel_ = 0;
    std::uint8_t updateLevelOffset_ = 0;
    ConstraintInfo* constraintInfo_ = nullptr;
    std::vector<IActorListener*> listeners_;
    std::uintptr_t userData_ = 0;
    ::Varn::Kiva::Engine::Common::TaskNode transformTask_;
    std::uint32_t hideReasons_ = 0;
};

class ActorContainer : public ::Varn::Kiva::Engine::Common::ISceneObject::IActorContainer,
                       public SceneObjectMemoryObject {
public:
    using IActor = ::Varn::Kiva::Engine::Common::ISceneObject::IActor;
    using IWorld = ::Varn::Kiva::Engine::Common::ISceneObject::IWorld;

    // Makes its model-object container.
    explicit ActorContainer(IWorld* world);
    // Deletes every actor, then the model-object container.
    ~ActorContainer() override;
    ActorContainer(const ActorContainer&) = delete;
    ActorContainer& operator=(const ActorContainer&) = delete;

    IActor* CreateActor(const char* name, std::int32_t kind) override;
    void DestroyActor(IActor* actor) override;
    IActor* GetActor(std::int32_t index) override;
    std::int32_t GetActorCount() override { return std::int32_t(actors_.size()); }
    IActor* FindActor(const char* name) override;
    IWorld* GetWorld() override { return world_; }
    ModelObjectContainer* GetModelObjectContainer() const { return modelObjects_; }
    bool AddActor(IActor* actor) override;
    bool RemoveActor(IActor* actor) override;

protected:
    // Room for count actors before the list grows.
    void ReserveActors(std::size_t count) { actors_.reserve(count); }

private:
    IWorld* world_;
    std::vector<Actor*> actors_;
    ModelObjectContainer* modelObjects_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
