// Fits a character to uneven ground after its motion: FootAdjuster leans the body on slopes
// and steps from two downward rays and the character's vertical movement, adds bends to the
// root, chest, neck, upper arms and weapon joint, scales a non-player character's speed on
// climbs and descents and, in player mode, keeps the character on the ground instead of
// bending. GroundFitController tilts up to four "fit_groundslope" attach points onto the
// ground, casting its rays only on its interval frames under level of detail. Elapsed time in
// ticks of 1/300,000 second. Both borrow their actor, rays and joints for their life. The
// thread that updates the actor.
#pragma once
#include <app/common/animation/GroundActor.h>
#include <app/common/animation/PoseJoints.h>

#include <cstdint>

namespace vireo::animation {

class JointExpressionController;

// Whether the model has any of the four ground-slope attach points / all four leg joints.
bool hasGroundSlopePoints(const GroundActor& actor);
bool hasLegJoints(const PoseJoints& joints);
// Identity with the vector's x, y and z as translation.
::Varn::Kiva::Engine::Math::Matrix44 makeTranslationMatrix(const ::Varn::Kiva::Engine::Math::Vector& v);

class FootAdjuster {
public:
    enum Flags : std::uint32_t {
        kFadingIn = 1u << 0,
        kFadingOut = 1u << 1,
        kSpeedScaling = 1u << 2,
        kPaused = 1u << 3,
        kSpeedResetArmed = 1u << 4,
        kSpeedForNpc = 1u << 5,
        kPlayerMode = 1u << 6,
        kSnapToRay = 1u << 7,
        kSnapToGround = 1u << 8,
    };
    FootAdjuster(GroundActor* actor, PoseJoints* joints, GroundRays* rays, float radius, float height);
    virtual ~FootAdjuster() = default;

    void enable(bool on);
    void setPaused(bool on) { flags_ = on ? flags_ | kPaused : flags_ & ~kPaused; }
    void update(std::int64_t ticks);
    void reset();
    void setFlags(std::uint32_t flags) { flags_ = flags; }
    std::uint32_t flags() const { return flags_; }
    float weight() const { return weight_; }
    float lean() const { return lean_; }
    float targetLean() const { return targetLean_; }
    float slopeOffset() const { return slopeOffset_; }
    float speedFactor() const { return speedFactor_; }
    // The speed factor k of the last update's slope offset.
    float slopeSpeed() const { return slopeSpeed_; }

private:
    enum { kTrans, kChestA, kChestB, kNeck, kRightUparm, kLeftUparm, kWeapon, kBendJoints };
    GroundActor* actor_;
    PoseJoints* joints_;
    GroundRays* rays_;
    Vector lastPosition_{0, 0, 0, 1};
    float radius_, height_;
    float weight_ = 0.0f;
    std::uint32_t flags_ = 0;
    std::int32_t bend_[kBendJoints];
    float lean_ = 0.0f, slopeOffset_ = 0.0f, lastRise_ = 0.0f, lastRiseChange_ = 0.0f, targetLean_ = 0.0f;
    float holdTimer_ = 0.0f, speedFactor_ = 1.0f, slopeSpeed_ = 1.0f;
    float scales_[6] = {1, 1, 1, 1, 1, 1};  // root, chest_a, bend, upper arms, spare, weapon
};

class GroundFitController {
public:
    enum Flags : std::uint32_t {
        kHasPoints = 1u << 0,
        kActive = 1u << 1,
        kFastBlend = 1u << 2,
        kMediumBlend = 1u << 3,
        kResetting = 1u << 4,
    };
    static constexpr int kPoints = 4;
    // The expression (may be null: weight 0.7) gives the ground-fit weight.
    GroundFitController(GroundActor* actor, PoseJoints* joints, GroundRays* rays, float radius, float height,
                        const JointExpressionController* expression);
    virtual ~GroundFitController() = default;

    void setActive(bool on, float fadeTime);
    void finishReset();
    void update(std::int64_t ticks);
    std::uint32_t flags() const { return flags_; }
    void setFlags(std::uint32_t flags) { flags_ = flags; }
    std::int32_t pointJoint(int point) const { return joints_[point]; }
    const Vector& currentNormal(int point) const { return current_[point]; }
    std::uint8_t phase() const { return phase_; }
    // Rays cast by the last update.
    std::int32_t lastRays() const { return lastRays_; }

private:
    void zeroJoints();
    GroundActor* actor_;
    PoseJoints* pose_;
    GroundRays* rays_;
    float radius_, height_;
    const JointExpressionController* expression_;
    std::uint8_t phase_ = 0;
    std::uint32_t flags_ = 0;
    bool present_[kPoints] = {};
    Vector offsets_[kPoints];
    std::int32_t joints_[kPoints] = {-1, -1, -1, -1};
    Vector current_[kPoints];
    Vector target_[kPoints];
    std::int32_t lastRays_ = 0;
};

}  // namespace vireo::animation
