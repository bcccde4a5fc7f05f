// The facade over one motion layer that the motion controller hands out. It owns nothing of
// the layer (the model's animation controller does) apart from its own enable flag; every
// other operation forwards to the layer, in frames.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Animation {
class IMotionLayer;
}

namespace Varn::Kiva::Engine::Fw::SceneObject {

class MotionLayerController final : public ::Varn::Kiva::Engine::Common::ISceneObject::IMotionLayerController,
                                    public SceneObjectMemoryObject {
public:
    using IMotionLayer = ::Varn::Kiva::Engine::Dw::Animation::IMotionLayer;
    static constexpr std::uint32_t kDisabled = 0x2, kRestart = 0x4;

    explicit MotionLayerController(IMotionLayer* layer) : layer_(layer) {}
    ~MotionLayerController() override = default;

    void SetFrame(float frame) override;
    float GetFrame() override;
    float GetStartFrame() override;
    float GetEndFrame() override;
    bool IsEnded() override;
    std::int32_t SetEnded() override;
    void Advance() override;
    void SetSpeed(float speed) override;
    float GetSpeed() override;
    void SetLoop(bool loop) override;
    bool IsLoop() override;
    bool IsTrackBlending(std::uint32_t track) override;
    std::uint32_t GetTrackCount() override;
    void SetTrackEnabled(std::uint32_t track, bool enabled) override;
    bool IsTrackEnabled(std::uint32_t track) override;
    void ResetTrackEnabled() override;
    void SetTrackWeight(std::uint32_t track, float weight) override;
    float GetTrackWeight(std::uint32_t track) override;
    void SetTrackBlendWeight(std::uint32_t track, float weight) override;
    ICurve* FindCurve(const char* nodeName, const char* curveName) override;
    bool GetUserFlag() override;
    void SetUserFlag(bool on) override;
    bool IsPlaying() override;
    bool IsPartial() override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() override { return (flags_ & kDisabled) == 0; }
    bool GetModelVisibility() override;
    bool HasMotionFlags30000() override;
    bool HasMotionFlag20000() override;
    ResourceNode* GetMotionResource() override;
    float GetCurrentSpeed() override { return GetSpeed(); }
    void SetTime(float frames) override { SetFrame(frames); }
    void Restart() override;
    // The animation layers have no blended play: says so once and answers false.
    bool Blend(std::int32_t motion, std::uint32_t track, std::int32_t target, std::int32_t frames,
               std::uint8_t flag) override;
    // The restart flag stays raised until its owner clears it; the count only grows.
    bool IsRestartRaised() const { return (flags_ & kRestart) != 0; }
    void ClearRestart() { flags_ &= ~kRestart; }
    std::uint32_t GetRestartCount() const { return restarts_; }

    IMotionLayer* GetLayer() const { return layer_; }

private:
    IMotionLayer* layer_;
    std::uint32_t flags_ = 0;
    std::uint32_t restarts_ = 0;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
