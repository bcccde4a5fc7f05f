// An engine motion controller that does nothing and answers neutral values; derive and
// override what a test records or answers differently.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace kivatest {

// One motion layer that does nothing: frames 0 to 0, not playing, every track off.
class NullMotionLayer : public ::Varn::Kiva::Engine::Common::ISceneObject::IMotionLayerController {
public:
    // The frame is dropped, so GetFrame still answers 0 after SetFrame(12).
    void SetFrame(float) override {}
    float GetFrame() override { return 0.0f; }
    float GetStartFrame() override { return 0.0f; }
    float GetEndFrame() override { return 0.0f; }
    // False although frame 0 is also the end frame. A loop that advances until the layer ends
    // would not finish, so override this for such code.
    bool IsEnded() override { return false; }
    // Returns 1 but leaves IsEnded false; a test that follows the end of a motion must override
    // the two together.
    std::int32_t SetEnded() override { return 1; }
    void Advance() override {}
    void SetSpeed(float) override {}
    float GetSpeed() override { return 1.0f; }
    void SetLoop(bool) override {}
    bool IsLoop() override { return false; }
    bool IsTrackBlending(std::uint32_t) override { return false; }
    // With no tracks, a loop over the count makes no pass. The track methods still accept any
    // index, as they ignore it.
    std::uint32_t GetTrackCount() override { return 0; }
    void SetTrackEnabled(std::uint32_t, bool) override {}
    bool IsTrackEnabled(std::uint32_t) override { return false; }
    void ResetTrackEnabled() override {}
    void SetTrackWeight(std::uint32_t, float) override {}
    // Full weight even though IsTrackEnabled is false, so the weight alone does not tell whether a
    // track is on.
    float GetTrackWeight(std::uint32_t) override { return 1.0f; }
    void SetTrackBlendWeight(std::uint32_t, float) override {}
    // Null for any pair of names; a caller must check it before evaluating the curve.
    ICurve* FindCurve(const char*, const char*) override { return nullptr; }
    bool GetUserFlag() override { return false; }
    void SetUserFlag(bool) override {}
    bool IsPlaying() override { return false; }
    bool IsPartial() override { return false; }
    void SetEnabled(bool) override {}
    bool IsEnabled() override { return true; }
    bool GetModelVisibility() override { return true; }
    bool HasMotionFlags30000() override { return false; }
    bool HasMotionFlag20000() override { return false; }
    ResourceNode* GetMotionResource() override { return nullptr; }
    float GetCurrentSpeed() override { return 1.0f; }
    void SetTime(float) override {}
    void Restart() override {}
};

// Describes a controller that is enabled and active but holds no layers. It does not hand out the
// layer class above by itself: a test that needs a layer derives from both and returns its own
// from GetLayerController.
class NullMotionController : public ::Varn::Kiva::Engine::Common::ISceneObject::IMotionController {
public:
    using IMotionLayerController = ::Varn::Kiva::Engine::Common::ISceneObject::IMotionLayerController;

    // -1 stands for no layer, as in GetPlayingLayer and FindLayer. Code that needs a usable index
    // must get 0 or more from an override, with GetLayerController answering for that index.
    std::int32_t LoadMotion(ResourceNode*) override { return -1; }
    void RemoveLayer(std::int32_t) override {}
    void PlayLayer(std::int32_t, std::uint8_t) override {}
    void StopLayer(std::int32_t) override {}
    void SetTrackFade(std::int32_t, std::uint32_t, std::int32_t, float, std::int32_t, bool) override {}
    void StartTrackFade(std::int32_t, std::uint32_t, std::int32_t, std::int32_t, bool) override {}
    void ClearTrackFades() override {}
    bool StopAllLayers() override { return false; }
    void RemoveAllLayers() override {}
    // Null for any index, 0 included, so the result has to be checked before use.
    IMotionLayerController* GetLayerController(std::int32_t) override { return nullptr; }
    std::int32_t GetPlayingCount() override { return 0; }
    // Writes nothing to the buffer; the 0 tells the caller that no entry was filled.
    std::uint32_t GetPlayingLayers(std::int32_t*, std::uint32_t) override { return 0; }
    std::int32_t GetPlayingLayer(std::int32_t) override { return -1; }
    std::int32_t FindLayer(const char*) override { return -1; }
    // True because there is no layer left to wait for, whereas a single null layer says it has not
    // ended. Code waiting on the controller goes straight on.
    bool AreAllEnded() override { return true; }
    void SetRootMode(std::int32_t) override {}
    std::int32_t GetRootMode() override { return 0; }
    void SetRootTranslationScale(const Vector&) override {}
    void SetRootRotationScale(const Vector&) override {}
    // Both scale getters return the address of the one shared member. Writing 2 to x through this
    // pointer also makes the rotation scale's x 2, while the two setters above change neither. The
    // pointer is valid as long as the controller lives.
    Vector* GetRootTranslationScale() override { return &scale_; }
    Vector* GetRootRotationScale() override { return &scale_; }
    void SetRootScale(float) override {}
    float GetRootScale() override { return 1.0f; }
    void SetSpeed(float) override {}
    float GetSpeed() override { return 1.0f; }
    void SetEnabled(bool) override {}
    bool IsEnabled() override { return true; }
    void SetActive(bool) override {}
    bool IsActive() override { return true; }
    void SetRootMotionAdvance(bool) override {}
    bool IsRootMotionAdvance() override { return false; }
    void SetRootMotionForce(bool) override {}
    bool IsRootMotionForce() override { return false; }
    void SetPoseOnStartOnly(bool) override {}
    void SetKeepDrivenJoints(bool) override {}
    bool IsKeepDrivenJoints() override { return false; }
    // Accepts any layer index, even though no layer exists, and records nothing.
    void SetLayerFrame(std::int32_t, float) override {}

private:
    // Unit scales, so root motion passes through unchanged.
    Vector scale_{1, 1, 1, 1};
};

}  // namespace kivatest
