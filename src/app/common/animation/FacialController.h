// The face of a scene actor: one facial parameter animation sampled at an expression
// position for each of three regions (brows, eyes, mouth), every facial joint blended from
// its pose toward the sample, the eyes turned by a look offset, random blinks, and mouth
// shapes from lip-sync events. Expressions come in four priority rows: a base row, two rows
// for gameplay systems and one for cutscene facial clips. Elapsed time in ticks of
// 1/300,000 second.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/animation/EnhanceActor.h>

#include <cstdint>

namespace vireo::animation {

struct FacialJointSampler {
    std::int32_t joint = -1;
    const void* curves = nullptr;
    std::int16_t mask = 0;
    FacialPose start{};
    float progress = 0.0f;
};

struct FacialRig {
    static constexpr std::int32_t kJoints = 43;
    static constexpr std::int32_t kChannels = 3;
    std::uint8_t expression[kChannels]{};
    std::uint8_t position[kChannels]{};
    std::uint8_t blendStep[kChannels]{};
    // Bit 0 restart needed, bit 1 channel active.
    std::uint8_t channelFlags[kChannels]{2, 2, 2};
    FacialJointSampler* samplers[kJoints]{};
    FacialJointSampler samplerArray[kJoints]{};
    std::int32_t samplerCount = 0;
    std::int16_t jointIndex[kJoints]{};
    float eyeYaw = 0.0f, eyePitch = 0.0f;
    float mouthLimit = 1.0f;
    bool firstApply = true;
    bool rebind = false;
};

class FacialController {
public:
    static constexpr std::int32_t kRows = 4;
    // controllerFlags bits.
    static constexpr std::uint32_t kBlinking = 1u << 0;
    static constexpr std::uint32_t kNoLipSync = 1u << 1;
    static constexpr std::uint32_t kBlinkDisabled = 1u << 2;
    static constexpr std::uint32_t kTwoPhase = 1u << 3;
    static constexpr std::uint32_t kEyesSnap = 1u << 4;
    static constexpr std::uint32_t kTrackCheck = 1u << 6;
    static constexpr std::uint32_t kFacialMotion = 3u << 8;
    static constexpr std::uint32_t kApplyDisabled = 3u << 10;

    static constexpr std::int32_t kOnePhaseShapes = 48;
    static constexpr std::int32_t kTwoPhaseShapes = 72;

    FacialController(EnhanceActor* owner, FacialSkeleton* skeleton, FacialAnimation* animation);
    FacialController(const FacialController&) = delete;
    FacialController& operator=(const FacialController&) = delete;

    static const char* const kJointNames[FacialRig::kJoints];
    static bool hasFacialJoints(const FacialSkeleton* skeleton);
    static std::uint32_t curveSetHash(const char* jointName);
    // Mouth expression of a lip-sync shape; 255 keep, 0 no shape.
    static std::uint8_t onePhaseShape(std::int32_t shape);
    static std::uint8_t twoPhaseShape(std::int32_t shape, std::int32_t half);

    void setExpression(std::int32_t code, std::int32_t row);
    void clearExpressionRows();
    void requestRebind();
    void update(std::int64_t ticks);
    void apply(std::int64_t ticks);
    void startBlink();

    const FacialRig& rig() const { return rig_; }

    // Written by the enhance controller and the cutscene facial clip.
    FixedName lineName{};
    std::uint32_t controllerFlags = kNoLipSync;
    std::int32_t blinkTimer = 0;
    std::int32_t blinkState = 0;
    float blinkProgress = 0.0f;
    std::int32_t shapeElapsed = 0, shapeDuration = 0;
    std::int32_t mouthShape = -1, nextMouthShape = -1;
    float eyeYawCurrent = 0.0f, eyeYawTarget = 0.0f, eyePitchCurrent = 0.0f, eyePitchTarget = 0.0f;
    float blendSpeed[FacialRig::kChannels]{0.4f, 0.4f, 0.4f};
    float rowWeight[kRows][FacialRig::kChannels];
    std::int16_t rowExpression[kRows][FacialRig::kChannels];

private:
    void bind(FacialAnimation* animation);
    void blink(float ms);
    void shapeMouth(float ms);
    void restartChannel(std::int32_t channel);
    static std::int32_t channelOf(std::int32_t joint);

    EnhanceActor* owner_;
    FacialSkeleton* skeleton_;
    FacialAnimation* animation_;
    FacialRig rig_;
};

}  // namespace vireo::animation
