// An engine actor that answers nothing; derive and override what a test needs.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IActor.h>

#include <cstdint>

namespace kivatest {

namespace SO = ::Varn::Kiva::Engine::Common::ISceneObject;

// Overrides return constants and keep no state, so a setter has no effect on its getter:
// SetVisible(true) is still followed by IsVisible() == false. A test that needs a value to stick
// must override both halves of the pair. When a derived class overrides one overload of
// CreateModel, AddListener or RemoveListener, C++ hides the others of that name for calls made
// through the derived type; calls through an IActor pointer still reach them.
class NullActor : public SO::IActor {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;

    using IReferenceResourceListener = SO::IReferenceResourceListener;
    using IActorContainer = SO::IActorContainer;
    using IActorListener = SO::IActorListener;
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return 0; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    ResourceNode* FindResource(std::uint32_t, const ::FixedName&) override { return nullptr; }
    // Leaves the caller's array unwritten; the returned 0 says that no entry in it may be read.
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override {
        return 0;
    }
    void AddReference(ResourceNode*, std::int32_t) override {}
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override {}
    bool AddListener(IReferenceResourceListener*) override { return false; }
    bool RemoveListener(IReferenceResourceListener*) override { return false; }
    void SetUpParts() override {}
    // Null, not an empty string, so override this before testing code that compares or prints the
    // name.
    const char* GetName() const override { return nullptr; }
    std::int32_t GetKind() const override { return 0; }
    std::uint32_t GetMemorySize() override { return 0; }
    // Both overloads report failure, so code that stops when no model is made will go no further
    // until a test overrides the one it calls.
    bool CreateModel(ResourceNode*, bool, bool) override { return false; }
    bool CreateModel(ResourceNode*) override { return false; }
    void DeleteModel() override {}
    // Answers 0 for any name, not a negative "not found", even though GetJointCount is 0. Code
    // that takes a result of 0 or more as a hit will believe the joint exists.
    std::int32_t FindJoint(const char*) override { return 0; }
    std::int32_t FindJointExact(const char*) override { return 0; }
    // The matrix getters leave their output argument as it was, so the caller sees its own earlier
    // contents. One passed in uninitialised stays so; override these where the result is used in
    // arithmetic.
    void GetJointRelativeMatrix(Matrix44&, std::int32_t) override {}
    void GetJointMatrix(Matrix44&, std::int32_t) override {}
    void GetJointWorldMatrix(Matrix44&, std::int32_t) override {}
    void GetModelMatrix(Matrix44&) override {}
    void SetJointWorldMatrix(std::int32_t, const Matrix44&) override {}
    void SetJointMatrix(std::int32_t, const Matrix44&) override {}
    std::int32_t GetJointCount() override { return 0; }
    void SetUpdateEnabled(bool, std::uint32_t) override {}
    bool IsUpdateEnabled() override { return false; }
    void SetPosition(const Vector&) override {}
    void SetPositionThroughController(const Vector&) override {}
    void SyncPositionFromController() override {}
    // Like the matrix getters, this and the other vector getters write nothing: a vector holding
    // (1, 2, 3) before the call holds (1, 2, 3) after it.
    void GetPosition(Vector&) override {}
    void SetRotation(const Vector&) override {}
    void GetRotation(Vector&) override {}
    void SetScale(const Vector&) override {}
    void GetScale(Vector&) override {}
    void SetUniformScale(float) override {}
    // Zero, not the identity scale of 1: a length of 5 multiplied by it becomes 0. Override it
    // when the tested code scales by the actor.
    float GetUniformScale() override { return 0; }
    void SetVisible(bool) override {}
    bool IsVisible() override { return false; }
    void OnUpdatePhysicsFirst(std::int32_t*) override {}
    void OnUpdatePhysicsSecondBegin(std::int32_t*) override {}
    void OnUpdatePhysicsSecondEnd(std::int32_t*) override {}
    void OnUpdatePhysicsSecondWait(std::int32_t*) override {}
    // Code that asks this before calling the OnUpdatePhysics methods will skip them, so a test
    // recording those calls may need to override this as well.
    bool WantsPhysicsUpdate() override { return false; }
    bool HasMotion() override { return false; }
    // Refuses the attachment, in line with the null GetAttachParent and the child count of 0
    // below.
    bool AttachToActor(IActor*, std::int32_t, const Vector&, const Vector&) override { return false; }
    void SetDrivenByChild(bool) override {}
    void SetFollowJointMatrix(bool) override {}
    bool IsDrivenByChild() override { return false; }
    bool IsFollowJointMatrix() override { return false; }
    IActor* FindDrivingChild() override { return nullptr; }
    void DetachFromActor() override {}
    IActor* GetAttachParent() override { return nullptr; }
    IActor* GetAttachedChild(std::int32_t) override { return nullptr; }
    std::int32_t GetAttachedChildCount() override { return 0; }
    std::int32_t GetAttachJointIndex() override { return 0; }
    void SetAttachPosition(const Vector&) override {}
    void SetAttachRotation(const Vector&) override {}
    void GetAttachPosition(Vector&) override {}
    void GetAttachRotation(Vector&) override {}
    void SetUpdateLevel(std::uint8_t) override {}
    std::uint8_t GetUpdateLevel() override { return 0; }
    void SetUpdateLevelOffset(std::uint8_t) override {}
    std::uint8_t GetUpdateLevelOffset() override { return 0; }
    // The Create methods that return a pointer hand back null, so there is no object for the
    // caller to own or release.
    IReferenceResource* CreateReferenceResource() override { return nullptr; }
    void CreateConstraintInfo() override {}
    IActorContainer* GetContainer() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IVfxActor* CreateVfxActor() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::ISoundController* CreateSoundController() override {
        return nullptr;
    }
    Varn::Kiva::Engine::Common::ISceneObject::IVfxContainer* CreateVfxContainer() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IVfxActor* GetVfxActor() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IMotionController* GetMotionController() override {
        return nullptr;
    }
    Varn::Kiva::Engine::Common::ISceneObject::ISoundController* GetSoundController() override {
        return nullptr;
    }
    Varn::Kiva::Engine::Common::ISceneObject::IVfxContainer* GetVfxContainer() override { return nullptr; }
    // The listener is refused and not stored, so NotifyListeners has nobody to call.
    bool AddListener(IActorListener*) override { return false; }
    bool RemoveListener(IActorListener*) override { return false; }
    void NotifyListeners() override {}
    void SetUserData(std::uintptr_t) override {}
    // The value given to SetUserData is dropped; code that keeps a pointer there gets 0 back and
    // must not follow it.
    std::uintptr_t GetUserData() override { return 0; }
    void UpdateAttachment(std::int32_t*) override {}
    void OnTransformUpdated(std::int32_t*) override {}
    // The child is not recorded: GetAttachedChildCount stays 0 after this call.
    void AddAttachedChild(IActor*) override {}
    void RemoveAttachedChild(IActor*) override {}
};

}  // namespace kivatest
