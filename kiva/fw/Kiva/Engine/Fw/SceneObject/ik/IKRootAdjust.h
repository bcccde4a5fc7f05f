// Moves and tilts the root (pelvis) of a layer so that the legs can reach the ground that the
// layer's foot placements find. Each entry names one or two foot joints and an anchor in model
// space; standing, its offset settles toward the lowest usable foot's ground at a limited
// speed; moving, it follows the ground ahead of the lead foot with a step hysteresis. The
// entries' offsets and tilts become the constraint's world target position and rotation.
#pragma once
#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>

#include <vector>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

class FootPlacement;

struct RootAdjustEntry {
    struct FootLink {
        std::int32_t joint = -1;
        FootPlacement* foot = nullptr;  // not owned
    };
    struct Offset {
        float start = 0.0f, goal = 0.0f, current = 0.0f, duration = 0.0f, elapsed = 0.0f;
    };
    ::Varn::Kiva::Engine::Math::Vector reference{0, 0, 0, 1};  // world
    ::Varn::Kiva::Engine::Math::Vector lookAhead{0, 0, 0, 1};  // world
    ::Varn::Kiva::Engine::Math::Vector anchor{0, 0, 0, 0};     // model space
    IKRotationBlend tilt{{}, {}, {}, 0.0f, 0.0f};
    FootLink feet[2];
    Offset offset;
    float leadThreshold = 0.0f;
    float tiltFactor = 0.0f;
    bool descending = false;
    bool ascending = false;
};

class RootAdjust final : public PoseConstraint {
public:
    enum : std::uint32_t { kFeetLinked = 0x1000, kReanchor = 0x2000, kHoldHorizontal = 0x4000 };
    static constexpr float kTiltWindow = 0.2f;

    RootAdjust(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& descriptor);

    void Update(const std::int32_t* frameTicks) override;
    void PreSolve() override;
    void Reset() override;
    void RequestResync() override;
    void SetEnabled(bool on) override;
    void EnableAt(float blendTime, const Vector&, const Quaternion&) override { FadeIn(blendTime); }
    void FadeIn(float blendTime) override;
    void FadeOut(float blendTime) override;
    float GetRemainingBlendTime() const override;
    void DrawDebug(std::int32_t level) override;

    std::int32_t GetEntryCount() const { return std::int32_t(entries_.size()); }
    const RootAdjustEntry& GetEntry(std::int32_t i) const { return entries_[std::size_t(i)]; }
    std::int32_t GetNamedFootJoints() const { return namedFeet_; }
    float GetSpeed() const { return speed_; }
    float GetInitialSpeed() const { return initialSpeed_; }

private:
    bool LinkFeet();
    void UpdateEntry(RootAdjustEntry& e);
    void ToRest(RootAdjustEntry& e);

    float initialSpeed_ = 1.0f;
    float speed_ = 1.0f;
    std::vector<RootAdjustEntry> entries_;
    float frameTime_ = 0.0f;
    std::int32_t namedFeet_ = 0;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
