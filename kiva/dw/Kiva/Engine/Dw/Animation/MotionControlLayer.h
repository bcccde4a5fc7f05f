// A motion layer plays one bound motion on one skeleton: its clock, one MotionComponent per
// track of the motion's curve container, three weight factors and a fade record per track.
// Layers are made and bound by the AnimationController, driven per frame by their owner and
// weighed by the MotionLayerStack. The FadeCurveTable turns fade progress into a weight.
#pragma once
#include <Kiva/Engine/Dw/Animation/SkeletonPose.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {

class AnimationResourceNode;
class ICurve;
class IMotionCurveContainer;
class MotionComponent;
class MotionCurveContainer;
struct PackedStreamWorkspace;

// A play clock in frames. A looping clock never holds its end time; wrapping takes one step
// whatever the time, and a looping clock without length holds at its start.
struct MotionClock {
    float start = 0.0f;
    float end = 0.0f;
    float sourceRate = 30.0f;
    float playRate = 30.0f;
    float current = 0.0f;
    float length = 0.0f;
    std::uint8_t loop = 1;
    std::uint8_t passedEnd = 0;

    static MotionClock Running(float start, float end);
    float Convert(const TimeValue& t) const;  // 0 for an unknown unit
    void Wrap();
};

struct FadeRecord {
    std::int32_t kind = 0;  // 0 none; 1-10 fade curve kind - 1
    float duration = 0.0f;
    float start = 0.0f;     // absolute time (time + loops x end)
};

// The ten fade shapes, built once and shared by every layer.
class FadeCurveTable {
public:
    static constexpr std::int32_t kCurveCount = 10;
    static void Build();    // safe to call again
    static void Destroy();  // deletes the curves
    static bool IsBuilt();
    // Curve n at progress p (0 to 1), read backward when fading out; never below 0.000001.
    // Curves outside the table give 1.0 fading in and 0.000001 fading out (the fade ends at once).
    static float Evaluate(std::int32_t n, float p, bool fadeOut);
    static ICurve* GetCurve(std::int32_t n);
};

class IMotionLayer {
public:
    virtual ~IMotionLayer() = default;
    virtual void Advance(const TimeValue& t) = 0;
    virtual void Rewind(const TimeValue& t) = 0;
    virtual void SetTime(const TimeValue& t) = 0;
    virtual TimeValue GetTime() const = 0;
    virtual TimeValue GetStartTime() const = 0;
    virtual TimeValue GetEndTime() const = 0;
    virtual std::uint32_t SetTrackWeight(std::uint32_t index, float weight) = 0;
    virtual void SetAllTrackWeights(float weight) = 0;
    virtual std::uint32_t SetTrackBlendFactor(std::uint32_t index, float factor) = 0;
    virtual std::uint32_t SetTrackExternalFactor(std::uint32_t index, float factor) = 0;
    virtual float GetTrackWeight(std::uint32_t index) const = 0;
    virtual void SetLoop(std::uint8_t loop) = 0;
    virtual std::uint8_t IsLoop() const = 0;
    virtual std::uint8_t HasPassedEnd() const = 0;
    virtual std::uint32_t CountLoop() = 0;
    virtual std::uint32_t GetTrackCount() const = 0;
    virtual void SetTrackEnabled(std::uint32_t index, std::uint8_t enabled) = 0;
    virtual bool IsTrackEnabled(std::uint32_t index) const = 0;
    virtual void ResetTracks() = 0;
    virtual bool IsAdditive() const = 0;
    virtual void SetUserFlag(std::uint8_t on) = 0;
    virtual bool GetUserFlag() const = 0;
    virtual void SetActive(std::uint8_t on) = 0;
    virtual bool IsActive() const = 0;
    virtual void SetKeepActive(std::uint8_t on) = 0;
    virtual bool IsKeepActive() const = 0;
    virtual bool NeedsFinalize() const = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual float GetSpeed() const = 0;
    virtual bool MotionAttributeC() const = 0;
    virtual void SetCurveContainer(MotionCurveContainer* container, std::uint8_t owns) = 0;
    virtual MotionCurveContainer* GetCurveContainer() const = 0;
    virtual bool MotionAttributeA() const = 0;
    virtual bool MotionAttributeB() const = 0;

    // Owner-written fade state.
    std::uint8_t fadeOut = 0;
    std::uint32_t loopCount = 0;
    std::vector<FadeRecord> fades;
};

class MotionControlLayer final : public IMotionLayer,
                                 public DwAnimationMemoryObject,
                                 public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    enum Flags : std::uint32_t {
        kAdditive = 0x1,
        kUserFlag = 0x2,
        kActive = 0x4,
        kKeepActive = 0x8,
        kNeedsFinalize = 0x10,
    };

    explicit MotionControlLayer(SkeletonPose* pose);
    ~MotionControlLayer() override;

    void Advance(const TimeValue& t) override;
    void Rewind(const TimeValue& t) override;
    void SetTime(const TimeValue& t) override;
    TimeValue GetTime() const override { return {0, clock_.current}; }
    TimeValue GetStartTime() const override { return {0, clock_.start}; }
    TimeValue GetEndTime() const override { return {0, clock_.end}; }
    std::uint32_t SetTrackWeight(std::uint32_t index, float weight) override;
    void SetAllTrackWeights(float weight) override;
    std::uint32_t SetTrackBlendFactor(std::uint32_t index, float factor) override;
    std::uint32_t SetTrackExternalFactor(std::uint32_t index, float factor) override;
    float GetTrackWeight(std::uint32_t index) const override;
    void SetLoop(std::uint8_t loop) override { clock_.loop = loop; }
    std::uint8_t IsLoop() const override { return clock_.loop; }
    std::uint8_t HasPassedEnd() const override { return clock_.passedEnd; }
    std::uint32_t CountLoop() override;
    std::uint32_t GetTrackCount() const override { return std::uint32_t(tracks_.size()); }
    void SetTrackEnabled(std::uint32_t index, std::uint8_t enabled) override;
    bool IsTrackEnabled(std::uint32_t index) const override;
    void ResetTracks() override;
    bool IsAdditive() const override { return flags_ & kAdditive; }
    void SetUserFlag(std::uint8_t on) override { SetFlag(kUserFlag, on); }
    bool GetUserFlag() const override { return flags_ & kUserFlag; }
    void SetActive(std::uint8_t on) override { SetFlag(kActive, on); }
    bool IsActive() const override { return flags_ & kActive; }
    void SetKeepActive(std::uint8_t on) override { SetFlag(kKeepActive, on); }
    bool IsKeepActive() const override { return flags_ & kKeepActive; }
    bool NeedsFinalize() const override { return flags_ & kNeedsFinalize; }
    void SetSpeed(float speed) override { speed_ = speed; }
    float GetSpeed() const override { return speed_; }
    bool MotionAttributeC() const override;
    // Keeps the container and whether the layer owns it; an owned container is listened to
    // on the motion's movable block where the block keeps listeners.
    void SetCurveContainer(MotionCurveContainer* container, std::uint8_t owns) override;
    MotionCurveContainer* GetCurveContainer() const override { return container_; }
    bool MotionAttributeA() const override;
    bool MotionAttributeB() const override;

    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle*, std::uint32_t) override {}

    // Binding (the controller): takes a reference on the resource.
    void SetResource(AnimationResourceNode* resource);
    AnimationResourceNode* GetResource() const { return resource_; }
    void AddTrack(MotionComponent* track, std::uint8_t additive);
    // The joint map of the motion's packed joint stream; once, and only with a stream.
    void CreatePackedStreamWorkspace(SkeletonPose& pose, const IMotionCurveContainer& container,
                                     const unsigned char* stream);
    const PackedStreamWorkspace* GetPackedStreamWorkspace() const { return workspace_; }
    void SetClock(const MotionClock& clock) { clock_ = clock; }
    const MotionClock& GetClock() const { return clock_; }
    MotionComponent* GetTrack(std::uint32_t index) const { return index < tracks_.size() ? tracks_[index] : nullptr; }
    std::uint32_t GetFlags() const { return flags_; }
    float GetBlendFactor(std::uint32_t index) const { return blendFactors_[index]; }
    bool HasRegistration() const { return registration_ != nullptr; }

    void ApplyBlended();
    void ApplyDirect();
    ICurve* FindCurve(const char* jointName, const char* curveName) const;

private:
    void SetFlag(std::uint32_t bit, std::uint8_t on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
    void WarnIfReleased() const;
    bool HeaderQuery(int which) const;

    MotionClock clock_;
    std::vector<MotionComponent*> tracks_;
    std::vector<float> weights_;
    std::vector<float> blendFactors_;
    std::vector<float> externalFactors_;
    AnimationResourceNode* resource_ = nullptr;
    SkeletonPose* pose_;
    MotionCurveContainer* container_ = nullptr;
    // Pointer-sized: the block's listener record.
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    // Whether the container was built for this layer; a plain handle keeps no listener, so the
    // registration alone cannot say.
    std::uint8_t ownsContainer_ = 0;
    std::uint32_t flags_ = 0;
    float speed_ = 1.0f;
    PackedStreamWorkspace* workspace_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Dw::Animation
