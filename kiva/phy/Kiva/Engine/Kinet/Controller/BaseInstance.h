// The life every controller instance of a physics instance shares: an enabled switch and an
// output switch, each turned with a blend of a chosen curve and duration, a pause switch and
// a clock of whole fixed steps. Kinds are the physics resource's object kinds (1 static
// bodies, 2 overlap volumes, 4 chains, 7 IK, 8 clipping, 9 wind groups).
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>

namespace Varn::Kiva::Engine::Kinet::Controller {

class PhysicsInstance;

// Object kinds of a physics resource that become controller instances.
enum : std::int32_t {
    kStaticBodyKind = 1,
    kOverlapKind = 2,
    kChainKind = 4,
    kIKKind = 7,
    kClippingKind = 8,
    kWindGroupKind = 9,
};

class BaseInstance : public Base::Memory::Allocatable {
public:
    enum : std::uint8_t { kStateEnabled = 0x01, kStateOutput = 0x02, kStatePaused = 0x04 };
    enum : std::uint8_t { kBlendIn = 0x01, kBlendLive = 0x02 };
    // Blend curves: 0 none running, 1 linear, 2 fast start, 3 slow start.
    enum : std::int32_t { kCurveNone = 0, kCurveLinear = 1, kCurveFastStart = 2, kCurveSlowStart = 3 };
    static constexpr float kStep = 1.0f / 30.0f;

    BaseInstance(std::int32_t kind, PhysicsInstance* owner) : kind_(kind), owner_(owner) {}
    virtual ~BaseInstance() = default;
    BaseInstance(const BaseInstance&) = delete;
    BaseInstance& operator=(const BaseInstance&) = delete;

    virtual void Enable(float time, std::int32_t curve);
    virtual void Disable(float time, std::int32_t curve);
    virtual bool IsLive() { return true; }
    virtual void EnableOutput(float time, std::int32_t curve);
    virtual void DisableOutput(float time, std::int32_t curve);
    virtual void Resume() { state_ &= std::uint8_t(~kStatePaused); }
    virtual void Pause() { state_ |= kStatePaused; }
    // Whole fixed steps for a frame of this length.
    virtual void Update(float frameTime) { StepFixed(frameTime, kStep); }
    // Unless paused the blend clock runs by the owner's two rates; then the blend.
    virtual void AdvanceTime(float step);
    virtual void RunPendingRequest() {}
    virtual bool IsSettling() { return false; }
    // Counts (and writes, when out is given) the joints the instance uses.
    virtual std::int32_t GetJointIndices(std::int16_t* out, std::int32_t spare);
    virtual void DebugDraw() {}

    // Starts a blend toward 1 (in) or 0 from the current weight; a duration not above 0
    // sets the weight at once and leaves no blend running.
    void SetBlend(std::int32_t curve, float duration, bool in);
    void UpdateBlend();
    // n = whole part of (0.95 step + time) / step fixed steps; nothing below 0.00001 s.
    void StepFixed(float time, float step);

    std::int32_t GetKind() const { return kind_; }
    PhysicsInstance* GetOwner() const { return owner_; }
    std::int32_t GetCurve() const { return curve_; }
    float GetWeight() const { return weight_; }
    float GetDuration() const { return duration_; }
    float GetElapsed() const { return elapsed_; }
    std::uint8_t GetState() const { return state_; }
    std::uint8_t GetBlendBits() const { return blendBits_; }
    bool IsEnabled() const { return state_ & kStateEnabled; }
    bool IsOutputOn() const { return state_ & kStateOutput; }
    bool IsPaused() const { return state_ & kStatePaused; }
    bool IsBlending() const { return curve_ != kCurveNone; }
    // The physics instance caches IsLive here before each step.
    void SetCachedLive(bool live) {
        blendBits_ = live ? std::uint8_t(blendBits_ | kBlendLive) : std::uint8_t(blendBits_ & ~kBlendLive);
    }
    bool GetCachedLive() const { return blendBits_ & kBlendLive; }

protected:
    // The owner's rate A times rate B (1 without an owner).
    float TimeRate() const;

    std::int32_t kind_;
    PhysicsInstance* owner_;
    std::uint32_t reserved_ = 0;
    std::int32_t curve_ = kCurveLinear;
    float weight_ = 0.0f;
    float duration_ = 0.0f;
    float elapsed_ = 0.0f;
    float rate_ = 0.0f;
    std::uint8_t state_ = kStateOutput;
    std::uint8_t blendBits_ = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::Controller
