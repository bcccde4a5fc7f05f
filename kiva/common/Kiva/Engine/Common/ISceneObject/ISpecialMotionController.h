// The actor's second motion player, for motion resources of type "bcm": each motion is an
// object of its own with a time in units of 1/300000 s, rather than a numbered layer of the
// ordinary motion controller. Only what the layout's default drawable drives is declared.
// The thread that updates the scene.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class ISpecialMotion {
public:
    virtual ~ISpecialMotion() = default;
    virtual void Start(float start) = 0;
    // Called with 0 and then 1 right after Start, so the first pose is applied.
    virtual void ApplyStartStep(std::int32_t step) = 0;
    virtual std::int32_t GetState() = 0;  // 1 while started
    virtual bool IsPlaybackReady() = 0;
    virtual bool IsLooping() = 0;  // set through the layer flag
    virtual float GetCurrentTime() = 0;
    virtual void SetCurrentTime(float time) = 0;
    virtual float GetEndTime() = 0;
    virtual void MoveToEnd() = 0;
    virtual void Stop() = 0;
    virtual void SetLayerFlag(std::uint32_t value) = 0;
    virtual void SetControllerValue(float value) = 0;
};

class ISpecialMotionController {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    virtual ~ISpecialMotionController() = default;
    // Null when the resource gives no motion.
    virtual ISpecialMotion* CreateMotion(ResourceNode* resource) = 0;
    virtual void ReleaseMotion(ISpecialMotion* motion) = 0;
    virtual bool HasMotion(ISpecialMotion* motion) = 0;
    // Releases every motion.
    virtual void Reset() = 0;
    virtual void StopAllMotions() = 0;
    virtual void SetActive(bool active) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
