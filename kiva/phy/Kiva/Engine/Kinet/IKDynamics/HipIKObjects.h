// The two pelvis kinds. Hip adjustment probes the ground under each leg and lowers (or, when
// allowed, raises) the hip joint's local translation by the largest drop among its legs; legs
// can be switched on and off by name with a linear transition. Hip rotate tilts the hip about
// a horizontal axis by a share of the slope between the lowest and highest ground points and
// turns the two legs concerned back, so only the pelvis tilts. Legs come from the record's leg
// table (each leg entry laid out as a foot placement record); a leg whose joints the skeleton
// lacks is left out. Legs are allocated by the physics allocator and owned by their object.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/IKDynamics/IKObject.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

struct alignas(16) HipLeg : Base::Memory::Allocatable {
    std::int32_t hip = -1, ankle = -1;
    // The leg record, resolved at each use (its name is the leg's name).
    Controller::NodeMemoryPointer::Handle record = 0;
    float height = 0.0f;  // signed ground height of the last probe
    Math::Vector ankleOffset{0, 0, 0, 1};
    float rayStart = 0.0f, rayLength = 0.0f;
    IKRaycastHit hit;
    Math::Vector ground{0, 0, 0, 1};
    std::uint8_t flags = 1;  // bit 0: valid
};

// The legs of a hip object and the probe both kinds run.
class alignas(16) HipLegSet {
public:
    HipLegSet() = default;
    ~HipLegSet() { Clear(); }
    HipLegSet(const HipLegSet& other) : HipLegSet() { (void)other; }
    HipLegSet& operator=(const HipLegSet&) { return *this; }

    // Builds the legs of a leg table; false when a leg cannot be allocated or kept.
    bool Build(IKObject& owner, const unsigned char* record, std::size_t tableAt, std::size_t countAt, float scale,
               bool warn, bool withEnabled);
    void Clear();
    std::size_t Size() const { return legs_.Size(); }
    HipLeg& operator[](std::size_t i) const { return *legs_[i]; }
    bool IsEnabled(std::size_t i) const { return enabled_[i] != 0; }
    void SetEnabled(std::size_t i, bool on) { enabled_[i] = on ? 1 : 0; }
    // The leg probe; raiseAllowed only matters for hip adjustment (hipRotate false).
    void Probe(IKObject& owner, IIKRaycast* raycast, bool hipRotate, bool raiseAllowed);

private:
    Base::Memory::Array<HipLeg*> legs_;
    Base::Memory::Array<std::uint8_t> enabled_;
};

class alignas(16) HipAdjustmentIKObject final : public IKObject {
public:
    HipAdjustmentIKObject();
    ~HipAdjustmentIKObject() override;
    HipAdjustmentIKObject(const HipAdjustmentIKObject&) = default;
    HipAdjustmentIKObject& operator=(const HipAdjustmentIKObject&) = delete;

    // False for a missing record or proxy, or a leg that cannot be allocated.
    bool Initialize(const IKObjectSetup& setup);

    void Reset() override;
    void Stop() override { EnterIdle(); }
    void Hold() override;
    void Resume() override;
    std::int32_t GetType() const override { return kHipAdjustmentType; }
    void Restart() override;
    void Activate() override;
    void DebugDraw() override;

    // Switches the legs of that name (every leg for null) with a linear transition of the given
    // seconds; legs already in that state are left alone.
    void SetLegEnabled(const char* name, bool enabled, float seconds);

    bool IsWaiting() const;
    bool IsRunning() const;
    bool IsHolding() const;
    std::int32_t GetHip() const { return hip_; }
    bool AllowsRaise() const { return allowRaise_ != 0; }
    std::uint8_t GetFlags() const { return flags_; }
    float GetThreshold() const { return threshold_; }
    bool HasResult() const { return resultValid_ != 0; }
    float GetLastDrop() const { return lastDrop_; }
    const Vector& GetLastTranslation() const { return lastTranslation_; }
    const HipLegSet& GetLegs() const { return legs_; }
    // The leg's name now (empty for none).
    const char* GetLegName(std::size_t leg) const;

private:
    void StepWaiting(float dt);
    void StepRunning(float dt);
    void StepHolding(float dt);

    IIKRaycast* raycast_ = nullptr;
    std::int32_t hip_ = -1;
    std::uint8_t allowRaise_ = 1;
    std::uint8_t flags_ = 0;
    float threshold_ = 0.0f;
    std::uint8_t resultValid_ = 0;
    float lastDrop_ = 0.0f;
    Vector lastTranslation_{0, 0, 0, 1};
    HipLegSet legs_;
    float transitionStart_ = 0.0f, transitionTime_ = 0.0f, transitionElapsed_ = 0.0f;
};

class alignas(16) HipRotateIKObject final : public IKObject {
public:
    HipRotateIKObject();
    ~HipRotateIKObject() override = default;
    HipRotateIKObject(const HipRotateIKObject&) = default;
    HipRotateIKObject& operator=(const HipRotateIKObject&) = delete;

    bool Initialize(const IKObjectSetup& setup);

    void Reset() override;
    void Stop() override { EnterIdle(); }
    void Hold() override {}
    void Resume() override {}
    std::int32_t GetType() const override { return kHipRotateType; }
    void Restart() override;
    void Activate() override;

    bool IsWaiting() const;
    bool IsRunning() const;
    std::int32_t GetHip() const { return hip_; }
    float GetFactor() const { return factor_; }
    // The tilt of the last running step (radians).
    float GetLastAngle() const { return lastAngle_; }
    const HipLegSet& GetLegs() const { return legs_; }

private:
    void StepWaiting(float dt);
    void StepRunning(float dt);

    IIKRaycast* raycast_ = nullptr;
    std::int32_t hip_ = -1;
    float factor_ = 1.0f;
    float lastAngle_ = 0.0f;
    HipLegSet legs_;
};

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
