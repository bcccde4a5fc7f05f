// The skeletal motion of one model object: loads motions into numbered, named layers over
// one animation controller, plays them by priority in the layer stack, fades tracks,
// advances every playing layer's clock in its frame task and moves the owner by the root
// motion of up to eight playing layers. The skeleton is the model's drawable's; until the
// model hands one over, loading reports that there is no drawable. Runs on the thread that
// updates the scene and in its task rows; no locks of its own.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Dw/Animation/MotionLayerStack.h>
#include <Kiva/Engine/Dw/Animation/RootMotion.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {
class AnimationController;
class AnimationResourceNode;
}  // namespace Varn::Kiva::Engine::Dw::Animation
namespace Varn::Kiva::Engine::Dw::SceneGraph {
class Skeleton;
}

namespace Varn::Kiva::Engine::Fw::SceneObject {

class ModelObject;
class MotionLayerController;

// The program-wide factor on every layer's step (1.0; the scene sets 0.0 while paused).
void SetMotionTimeScale(float scale);
float GetMotionTimeScale();

class MotionController final : public ::Varn::Kiva::Engine::Common::ISceneObject::IMotionController,
                               public SceneObjectMemoryObject {
public:
    using IMotionLayerController = ::Varn::Kiva::Engine::Common::ISceneObject::IMotionLayerController;
    using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;
    using Skeleton = ::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton;

    static constexpr std::int32_t kTaskRow = 170;
    static constexpr std::int32_t kRootSlots = 8;
    // The actor's hide reason for motions that hide the model while they play.
    static constexpr std::uint32_t kMotionHideReason = 2;
    enum Flags : std::uint32_t {
        kEnabled = 0x01,
        kRootAdvance = 0x02,
        kPoseOnStartOnly = 0x04,
        kStarted = 0x08,
        kKeepDriven = 0x10,
        kRootForce = 0x20,
        kRootMotionOn = 0x40,
        kActive = 0x80,
    };

    // Links the frame task at row 170 (owner may be null: nothing is moved then).
    explicit MotionController(ModelObject* owner);
    ~MotionController() override;
    MotionController(const MotionController&) = delete;
    MotionController& operator=(const MotionController&) = delete;

    std::int32_t LoadMotion(ResourceNode* node) override;
    void RemoveLayer(std::int32_t layer) override;
    void PlayLayer(std::int32_t layer, std::uint8_t priority) override;
    void StopLayer(std::int32_t layer) override;
    void SetTrackFade(std::int32_t layer, std::uint32_t track, std::int32_t curve, float startFrame,
                      std::int32_t durationFrames, bool fadeOut) override;
    void StartTrackFade(std::int32_t layer, std::uint32_t track, std::int32_t curve, std::int32_t durationFrames,
                        bool fadeOut) override;
    void ClearTrackFades() override;
    bool StopAllLayers() override;
    void RemoveAllLayers() override;
    IMotionLayerController* GetLayerController(std::int32_t layer) override;
    std::int32_t GetPlayingCount() override;
    std::uint32_t GetPlayingLayers(std::int32_t* out, std::uint32_t capacity) override;
    std::int32_t GetPlayingLayer(std::int32_t position) override;
    std::int32_t FindLayer(const char* name) override;
    bool AreAllEnded() override;
    void SetRootMode(std::int32_t mode) override;
    std::int32_t GetRootMode() override { return rootMode_; }
    void SetRootTranslationScale(const Vector& scale) override { translationScale_ = scale; }
    void SetRootRotationScale(const Vector& scale) override { rotationScale_ = scale; }
    Vector* GetRootTranslationScale() override { return &translationScale_; }
    Vector* GetRootRotationScale() override { return &rotationScale_; }
    void SetRootScale(float scale) override;
    float GetRootScale() override { return translationScale_.x; }
    void SetSpeed(float speed) override;
    float GetSpeed() override { return speed_; }
    void SetEnabled(bool on) override { SetFlag(kEnabled, on); }
    bool IsEnabled() override { return flags_ & kEnabled; }
    void SetActive(bool on) override { SetFlag(kActive, on); }
    bool IsActive() override { return flags_ & kActive; }
    void SetRootMotionAdvance(bool on) override { SetFlag(kRootAdvance, on); }
    bool IsRootMotionAdvance() override { return flags_ & kRootAdvance; }
    void SetRootMotionForce(bool on) override { SetFlag(kRootForce, on); }
    bool IsRootMotionForce() override { return flags_ & kRootForce; }
    void SetPoseOnStartOnly(bool on) override { SetFlag(kPoseOnStartOnly, on); }
    void SetKeepDrivenJoints(bool on) override { SetFlag(kKeepDriven, on); }
    bool IsKeepDrivenJoints() override { return flags_ & kKeepDriven; }
    void SetLayerFrame(std::int32_t layer, float frame) override;

    // The drawable's skeleton (null: the model has no drawable); kept, not owned.
    void SetSkeleton(Skeleton* skeleton) { skeleton_ = skeleton; }
    Skeleton* GetSkeleton() const { return skeleton_; }
    std::int32_t LoadMotion_(::Varn::Kiva::Engine::Dw::Animation::AnimationResourceNode* node);
    void UpdateRootMotion(const std::int32_t* frame);
    void SetUpdateLevel(std::int32_t offset);
    // Gradual corrections from current to target over that many frames, applied by root
    // motion in the model's matrix mode (the usual mode advances them without applying).
    void SetPositionCorrection(const Vector& current, const Vector& target, float frames);
    void SetRotationCorrection(const Quaternion& current, const Quaternion& target, float frames);
    float GetPositionCorrectionFrames() const { return positionCorrection_.framesLeft; }
    float GetRotationCorrectionFrames() const { return rotationCorrection_.framesLeft; }

    std::uint32_t GetFlags() const { return flags_; }
    bool IsMotionLoaded() const { return motionLoaded_; }
    const ::Varn::Kiva::Engine::Common::TaskNode& GetTaskNode() const { return task_; }
    const ::Varn::Kiva::Engine::Dw::Animation::RootMotionTrack* GetRootOrder(int position) const {
        return rootOrder_[position];
    }
    const Vector& GetPendingRootOffset() const { return pendingOffset_; }
    // The skeleton root's pinned state (held at rest: its own translation is not applied).
    bool IsRootPinned() const;

private:
    struct LayerEntry {
        std::string name;
        MotionLayerController* controller = nullptr;
    };
    struct Correction {
        float framesLeft = 0.0f;
        Vector target{0, 0, 0, 1};
        Vector current{0, 0, 0, 1};
    };
    struct RotationCorrection {
        float framesLeft = 0.0f;
        Quaternion target;
        Quaternion current;
    };

    void SetFlag(std::uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
    // Null (with a level-2 report naming the caller) for an index outside the table or free.
    MotionLayerController* Checked(std::int32_t layer, const char* caller);
    void ResetPose();
    void UpdateSkeleton();
    void CopyStoredRoot();
    void SetRootPinned(bool pinned);
    void ClearRootSlots();
    void Update(std::int32_t* frame);
    void ApplyRoot(const Vector& translation, const Quaternion& rotation, const Vector& scale, float dt);

    ModelObject* owner_;
    ::Varn::Kiva::Engine::Dw::Animation::MotionLayerStack stack_;
    ::Varn::Kiva::Engine::Dw::Animation::AnimationController* animation_ = nullptr;
    Skeleton* skeleton_ = nullptr;
    std::vector<LayerEntry> layers_;
    float speed_ = 1.0f;
    ::Varn::Kiva::Engine::Dw::Animation::RootMotionTrack rootSlots_[kRootSlots];
    ::Varn::Kiva::Engine::Dw::Animation::RootMotionTrack* rootOrder_[kRootSlots];
    std::int32_t rootMode_ = 1;
    Vector translationScale_{1, 1, 1, 1};
    Vector rotationScale_{1, 1, 1, 1};
    Vector pendingOffset_{0, 0, 0, 1};
    Quaternion pendingRotation_;
    std::uint32_t flags_ = 0xc3;
    bool motionLoaded_ = false;
    ::Varn::Kiva::Engine::Common::TaskNode task_;
    Correction positionCorrection_;
    RotationCorrection rotationCorrection_;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
