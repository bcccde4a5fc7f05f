// The default drawable: one engine actor, made by the scene's actor container, carries the
// model; drawables created with one group name share the first one's actor through a
// geometry-instance group of the draw bridge. "bcm" motions are objects of the actor's
// special motion controller, the others layers of its ordinary motion controller. The draw
// value, the draw flags, the selector, the bounds and the transform go to the actor's model
// object and its drawable when the actor has them. Layout update thread only.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IModelObject.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Common/ISceneObject/ISpecialMotionController.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDisplayManager.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Display {
// A "bcm" motion is an object of the actor's special controller; the others a number of its
// ordinary controller.
struct MotionHandle : LayoutMemoryObject {
    std::int32_t number = -1;
    ::Varn::Kiva::Engine::Common::ISceneObject::ISpecialMotion* special = nullptr;
    ILayoutDrawable::ResourceNode* resource = nullptr;
};
}  // namespace Varn::Kiva::Engine::Lay::Calyra::Display

namespace Varn::Kiva::Engine::Lay::Default::External::Dw {

namespace CD = Calyra::Display;
namespace SO = ::Varn::Kiva::Engine::Common::ISceneObject;

class LayDefaultModelObject : public Calyra::LayoutMemoryObject,
                              public CD::ILayoutDrawable,
                              public SO::IActorListener {
public:
    LayDefaultModelObject() = default;
    // Releases the motion handles, the actor and the group membership.
    ~LayDefaultModelObject() override;
    LayDefaultModelObject(const LayDefaultModelObject&) = delete;
    LayDefaultModelObject& operator=(const LayDefaultModelObject&) = delete;

    // False for a null resource or without a layout scene. Without an actor container no
    // actor is made: true without a group name.
    bool Create(ResourceNode* resource, const char* name, std::int32_t creationArgument, bool visible,
                const char* groupName, std::uint32_t groupValue) override;
    void Release() override;
    void OnSetupComplete() override {}
    // A member of a group with its first drawable places itself through that drawable;
    // otherwise the matrix is its own.
    void SetWorldMatrix(const Math::Matrix44& source) override;
    // The drawable's draw value word; 0 without a drawable.
    std::uintptr_t GetDrawValue() const override;
    std::uintptr_t GetDrawValue() override;
    // second when it is not 0 and weight > 0, else first.
    void SetDrawValue(std::uintptr_t first, std::uintptr_t second, std::uint32_t ignored, float weight) override;
    void SetDrawSwitch0(std::uint32_t) override {}
    void SetDrawSwitch1(std::uint32_t) override {}
    // Bits 0x10, 0x20 and 0x200 of the drawable's flag word.
    void SetDrawFlagA(bool on) override { SetDrawableFlag(0x10, on); }
    void SetDrawFlagB(bool on) override { SetDrawableFlag(0x20, on); }
    void SetDrawSwitchValue(std::uint32_t) override {}
    void SetDrawFlagC(bool on) override { SetDrawableFlag(0x200, on); }
    void SetModelValue(std::uint32_t) override {}
    CD::MotionHandle* CreateMotionHandle(ResourceNode* motion) override;
    bool DestroyMotionHandle(CD::MotionHandle* handle) override;
    void ReleaseMotionHandles() override;
    void Unnamed18() override {}
    // An index outside the handles ends the program.
    CD::MotionHandle* GetMotionHandle(std::int32_t index) override;
    std::int32_t GetMotionHandleCount() override { return std::int32_t(handles_.GetCount()); }
    CD::MotionHandle* FindMotionHandle(std::uint32_t type, const char* name) override;
    // An invalid handle is logged and changes nothing.
    void PlayMotion(CD::MotionHandle* handle, float start) override;
    bool IsMotionPlaying(CD::MotionHandle* handle) override;
    void StopMotion(CD::MotionHandle* handle) override;
    void StopAllMotions() override;
    // A negative frame is the motion's last frame; "bcm" motions take 10000 time units a frame.
    void SetMotionFrame(CD::MotionHandle* handle, float frame) override;
    // Any value but 0 makes the layer loop; a "bcm" motion takes the value as it is.
    void SetMotionLayerFlag(CD::MotionHandle* handle, std::uint32_t value) override;
    // The motion speed of the actor's controller, and the value of every "bcm" motion.
    void SetMotionControllerValue(float value) override;
    float GetMotionControllerValue() override;
    void SetMotionActive(bool active) override;
    float GetMotionFrame(CD::MotionHandle* handle) override;  // 0 for an invalid handle
    bool Unnamed31() override { return false; }
    bool IsReady() override { return Drawable() != nullptr; }  // the actor's model has its drawable
    void SetDrawableSelector(std::int32_t value) override;
    std::int32_t GetDrawableSelector() override;  // -1 without a drawable
    // The renderer's drawable has no data operation yet: false.
    bool ApplyDrawableData(const void*, std::uint32_t, std::uint32_t) override { return false; }
    void SetNodeVisible(std::uintptr_t, std::uintptr_t, float) override {}
    // The model's world bounds (minimum, maximum); without a model both are the position.
    void GetWorldBounds(Math::Vector out[2]) override;
    // The model's position and Euler rotation; without a model the position and zero.
    void GetTransform(Math::Vector out[2]) override;
    bool IsVisible() override { return actor_ && actor_->IsVisible(); }
    void SetVisible(bool visible) override;
    void UpdateMotion() override {}
    std::uintptr_t GetActorValue() override { return actor_ ? actor_->GetUserData() : 0; }
    void SetInstanceMatrix(std::int32_t, const float[3][4]) override {}

    // The actor container destroyed an actor.
    void OnActorReleased(SO::IActor* actor) override;

    SO::IActor* GetActor() const { return actor_; }
    std::int32_t GetInstanceGroupId() const { return groupId_; }
    std::int32_t GetInstanceIndex() const { return instanceIndex_; }
    const Math::Matrix44& GetWorldMatrix() const { return world_; }

private:
    SO::IModelObject* Model() const;
    ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* Drawable() const;  // the model's, or null
    void SetDrawableFlag(std::uint32_t bit, bool on);
    void LeaveGroup();
    void DestroyActor();
    bool IsValid(CD::MotionHandle* handle) const;
    SO::IMotionController* Motions() const;
    SO::ISpecialMotionController* SpecialMotions() const;
    void ForgetSpecialMotions();  // the actor holding them is gone
    // The motion object of a valid "bcm" handle; null otherwise.
    SO::ISpecialMotion* Special(CD::MotionHandle* handle) const;
    // The layer of a valid ordinary motion; null otherwise.
    SO::IMotionLayerController* Layer(CD::MotionHandle* handle) const;
    bool CheckHandle(CD::MotionHandle* handle) const;  // logs an invalid one

    SO::IActor* actor_ = nullptr;  // the scene's actor container owns it
    Calyra::Common::TDynamicPointerArray<CD::MotionHandle> handles_;
    std::int32_t groupId_ = -1;
    std::int32_t instanceIndex_ = -1;
    Math::Matrix44 world_ = Identity();

    static Math::Matrix44 Identity() {
        Math::Matrix44 m;
        m.setIdentity();
        return m;
    }
};

// Makes LayDefaultModelObjects ("Kiva.Lay") for kind 0.
class LayDefaultModelObjectFactory : public Calyra::LayoutMemoryObject, public CD::ILayoutDrawableFactory {
public:
    std::int32_t GetKind() override { return 0; }
    CD::ILayoutDrawable* CreateDrawable() override;
};

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Dw
