// One motion layer of a model as the rest of the program sees it: its frame (motion frames
// at 30 per second), speed, loop, ended state, per-track enables and weights, and the few
// facts of the bound motion that callers ask for. Made and handed out by the model's motion
// controller by layer index; valid until that layer is removed.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Animation {
class ICurve;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IMotionLayerController {
public:
    using ICurve = ::Varn::Kiva::Engine::Dw::Animation::ICurve;
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    virtual ~IMotionLayerController() = default;
    // Setting or advancing the frame wraps (loop) or clamps at the layer's range.
    virtual void SetFrame(float frame) = 0;
    virtual float GetFrame() = 0;
    virtual float GetStartFrame() = 0;
    virtual float GetEndFrame() = 0;
    virtual bool IsEnded() = 0;
    // Marks the end as reached and counts one loop; returns 1.
    virtual std::int32_t SetEnded() = 0;
    virtual void Advance() = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual float GetSpeed() = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool IsLoop() = 0;
    // Tracks at or past GetTrackCount: setters do nothing, getters answer false or 1.0.
    virtual bool IsTrackBlending(std::uint32_t track) = 0;
    virtual std::uint32_t GetTrackCount() = 0;
    virtual void SetTrackEnabled(std::uint32_t track, bool enabled) = 0;
    virtual bool IsTrackEnabled(std::uint32_t track) = 0;
    virtual void ResetTrackEnabled() = 0;
    virtual void SetTrackWeight(std::uint32_t track, float weight) = 0;  // clamped to [0, 1]
    virtual float GetTrackWeight(std::uint32_t track) = 0;
    virtual void SetTrackBlendWeight(std::uint32_t track, float weight) = 0;  // clamped to [0, 1]
    virtual ICurve* FindCurve(const char* nodeName, const char* curveName) = 0;
    virtual bool GetUserFlag() = 0;
    virtual void SetUserFlag(bool on) = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsPartial() = 0;
    // A disabled layer stays bound and evaluated; the motion controller stops its clock.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() = 0;
    virtual bool GetModelVisibility() = 0;
    virtual bool HasMotionFlags30000() = 0;
    virtual bool HasMotionFlag20000() = 0;
    virtual ResourceNode* GetMotionResource() = 0;
    virtual float GetCurrentSpeed() = 0;
    // Motion schedules drive the layer's time themselves: SetTime places it (frames, as
    // SetFrame does); Restart raises the layer's restart flag for its owner and counts it.
    virtual void SetTime(float frames) = 0;
    virtual void Restart() = 0;
    // Blends track `track` of the motion on layer `motion` to motion command mode `target`
    // over `frames` motion frames with the request's flag; false when the layer cannot blend
    // (the track keeps its pose).
    virtual bool Blend(std::int32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint8_t) { return false; }
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
