// ILayoutDrawable: what a layout instance drives to show a model. The display manager's
// factories make them; a type-specific property holds one per shape part. Operations on a
// drawable without its model answer 0, false or -1. Layout update thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Math {
struct Matrix44;
struct Vector;
}  // namespace Varn::Kiva::Engine::Math

namespace Varn::Kiva::Engine::Lay::Calyra::Display {

// A motion prepared on one drawable; owned by that drawable, valid until it is destroyed.
struct MotionHandle;

class ILayoutDrawable {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    virtual ~ILayoutDrawable() = default;
    // Makes the model of the resource under the name; drawables with one group name share
    // one model.
    virtual bool Create(ResourceNode* resource, const char* name, std::int32_t creationArgument, bool visible,
                        const char* groupName, std::uint32_t groupValue) = 0;
    virtual void Release() = 0;
    virtual void OnSetupComplete() = 0;
    virtual void SetWorldMatrix(const Math::Matrix44& source) = 0;
    // The draw value word: a draw environment's runtime record, pointer-sized.
    virtual std::uintptr_t GetDrawValue() const = 0;
    virtual std::uintptr_t GetDrawValue() = 0;
    virtual void SetDrawValue(std::uintptr_t first, std::uintptr_t second, std::uint32_t ignored,
                              float weight) = 0;
    virtual void SetDrawSwitch0(std::uint32_t value) = 0;
    virtual void SetDrawSwitch1(std::uint32_t value) = 0;
    virtual void SetDrawFlagA(bool on) = 0;
    virtual void SetDrawFlagB(bool on) = 0;
    virtual void SetDrawSwitchValue(std::uint32_t value) = 0;
    virtual void SetDrawFlagC(bool on) = 0;
    virtual void SetModelValue(std::uint32_t value) = 0;
    // Motions: null when the motion cannot be made.
    virtual MotionHandle* CreateMotionHandle(ResourceNode* motion) = 0;
    virtual bool DestroyMotionHandle(MotionHandle* handle) = 0;  // false for a handle not held
    virtual void ReleaseMotionHandles() = 0;
    virtual void Unnamed18() = 0;
    virtual MotionHandle* GetMotionHandle(std::int32_t index) = 0;
    // How many motions GetMotionHandle reaches (0 to count - 1).
    virtual std::int32_t GetMotionHandleCount() = 0;
    // The first motion of that resource type and name (longer names by their last 15 characters).
    virtual MotionHandle* FindMotionHandle(std::uint32_t type, const char* name) = 0;
    virtual void PlayMotion(MotionHandle* handle, float start) = 0;
    virtual bool IsMotionPlaying(MotionHandle* handle) = 0;
    virtual void StopMotion(MotionHandle* handle) = 0;
    virtual void StopAllMotions() = 0;
    virtual void SetMotionFrame(MotionHandle* handle, float frame) = 0;  // negative: the last frame
    virtual void SetMotionLayerFlag(MotionHandle* handle, std::uint32_t value) = 0;
    virtual void SetMotionControllerValue(float value) = 0;  // the motion speed
    virtual float GetMotionControllerValue() = 0;
    virtual void SetMotionActive(bool active) = 0;
    virtual float GetMotionFrame(MotionHandle* handle) = 0;
    virtual bool Unnamed31() = 0;
    virtual bool IsReady() = 0;
    virtual void SetDrawableSelector(std::int32_t value) = 0;
    virtual std::int32_t GetDrawableSelector() = 0;
    virtual bool ApplyDrawableData(const void* data, std::uint32_t a, std::uint32_t b) = 0;
    // The node-visibility request of a model instance (node, flag, value).
    virtual void SetNodeVisible(std::uintptr_t a, std::uintptr_t b, float c) = 0;
    virtual void GetWorldBounds(Math::Vector out[2]) = 0;  // minimum, maximum
    virtual void GetTransform(Math::Vector out[2]) = 0;    // position, orientation
    virtual bool IsVisible() = 0;
    virtual void SetVisible(bool visible) = 0;
    // Advances the model's motion now; a debugging tool's request.
    virtual void UpdateMotion() = 0;
    virtual std::uintptr_t GetActorValue() = 0;
    virtual void SetInstanceMatrix(std::int32_t index, const float rows[3][4]) = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Display
