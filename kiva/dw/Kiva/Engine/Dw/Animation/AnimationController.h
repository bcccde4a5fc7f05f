// The animation module's start-up and shutdown, its manager singleton, and the controller
// of one animated skeleton: it owns the skeleton's pose buffer and motion layers, binds
// motions to layers, evaluates the layers a MotionLayerStack hands it into the joints, and
// fills uncovered weight from the captured pose. Everything runs on the thread that updates
// the skeleton's owner.
#pragma once
#include <Kiva/Engine/Dw/Animation/SkeletonPose.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {

class AnimationResourceNode;
class MotionControlLayer;
class MotionLayerStack;

// Makes the unit heaps, the fade curves and the build lock, and registers the "mtb" factory
// in the global factory set. Shutdown undoes it all.
void AnimationModuleStartup();
void AnimationModuleShutdown();

class AnimationManager final : public DwAnimationMemoryObject {
public:
    AnimationManager();
    std::uint8_t initialised = 0;
};

AnimationManager* CreateAnimationManager();  // null when it cannot be allocated
AnimationManager* GetAnimationManager();

class AnimationController final : public DwAnimationMemoryObject {
public:
    // Takes the joint list (null entries allowed) and keeps the joints, which must outlive it.
    // When the joint records cannot be had the pose is empty and evaluation writes nothing.
    AnimationController(const std::vector<Joint*>& joints, std::uint16_t ownerValue);
    ~AnimationController() override;

    MotionControlLayer* AddLayer();  // null when it cannot be allocated
    void RemoveLayer(MotionControlLayer* layer);
    void BindMotion(MotionControlLayer* layer, AnimationResourceNode* resource);

    void Evaluate(MotionLayerStack& stack);
    void ApplyCapturedRemainder(MotionLayerStack& stack);
    void FinalizeIfPending();
    void CapturePose() { pose_.CapturePose(); }
    void ResetWriterFlags() { pose_.ResetWriterFlags(); }

    SkeletonPose& GetPose() { return pose_; }
    const std::vector<MotionControlLayer*>& GetLayers() const { return layers_; }
    std::uint32_t GetSignature() const { return signature_; }
    bool IsBlendMode() const { return blendMode_ != 0; }
    bool IsFinalizePending() const { return finalizePending_ != 0; }

private:
    SkeletonPose pose_;
    std::vector<MotionControlLayer*> layers_;
    std::uint8_t blendMode_ = 0;
    std::uint8_t finalizePending_ = 0;
    std::uint32_t signature_ = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::Animation
