// The skeletal motion of one model: motions loaded into numbered, named layers, played and
// stopped by priority, per-track fades, and root motion that moves the actor. Layer
// indexes come from LoadMotion, FindLayer or the play-list getters; the controller checks
// them, since script and cutscene data pass them on.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IMotionLayerController;

class IMotionController {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;

    virtual ~IMotionController() = default;
    virtual std::int32_t LoadMotion(ResourceNode* node) = 0;  // layer index or -1
    virtual void RemoveLayer(std::int32_t layer) = 0;
    virtual void PlayLayer(std::int32_t layer, std::uint8_t priority) = 0;
    virtual void StopLayer(std::int32_t layer) = 0;
    virtual void SetTrackFade(std::int32_t layer, std::uint32_t track, std::int32_t curve, float startFrame,
                              std::int32_t durationFrames, bool fadeOut) = 0;
    virtual void StartTrackFade(std::int32_t layer, std::uint32_t track, std::int32_t curve,
                                std::int32_t durationFrames, bool fadeOut) = 0;
    virtual void ClearTrackFades() = 0;
    virtual bool StopAllLayers() = 0;
    virtual void RemoveAllLayers() = 0;
    virtual IMotionLayerController* GetLayerController(std::int32_t layer) = 0;
    virtual std::int32_t GetPlayingCount() = 0;
    virtual std::uint32_t GetPlayingLayers(std::int32_t* out, std::uint32_t capacity) = 0;
    virtual std::int32_t GetPlayingLayer(std::int32_t position) = 0;
    virtual std::int32_t FindLayer(const char* name) = 0;
    virtual bool AreAllEnded() = 0;
    virtual void SetRootMode(std::int32_t mode) = 0;
    virtual std::int32_t GetRootMode() = 0;
    virtual void SetRootTranslationScale(const Vector& scale) = 0;
    virtual void SetRootRotationScale(const Vector& scale) = 0;
    virtual Vector* GetRootTranslationScale() = 0;
    virtual Vector* GetRootRotationScale() = 0;
    virtual void SetRootScale(float scale) = 0;
    virtual float GetRootScale() = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual float GetSpeed() = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual bool IsEnabled() = 0;
    virtual void SetActive(bool on) = 0;
    virtual bool IsActive() = 0;
    virtual void SetRootMotionAdvance(bool on) = 0;
    virtual bool IsRootMotionAdvance() = 0;
    virtual void SetRootMotionForce(bool on) = 0;
    virtual bool IsRootMotionForce() = 0;
    virtual void SetPoseOnStartOnly(bool on) = 0;
    virtual void SetKeepDrivenJoints(bool on) = 0;
    virtual bool IsKeepDrivenJoints() = 0;
    virtual void SetLayerFrame(std::int32_t layer, float frame) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
