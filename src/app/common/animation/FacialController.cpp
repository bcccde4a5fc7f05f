/*
 * Turns expression rows, blinks, eye angles and lip-sync mouth shapes into the state of three
 * channels (brows, eyes, mouth) and poses the facial joints from it. update() picks a curve frame,
 * a fraction towards the next frame and a blend step for the channels, and apply() samples the
 * curves and moves the joints there. When a channel's target changes, the current pose is captured
 * as the new start, so the face glides instead of jumping. bind() supplies the samplers that both
 * work on, and the order of the joint names decides which channel a joint belongs to.
 */
#include <app/common/animation/FacialController.h>

#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <initializer_list>

namespace vireo::animation {

namespace {

using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;
using Vec = ::Varn::Kiva::Engine::Math::Vector;

constexpr std::int32_t kBrows = 0, kEyes = 1, kMouth = 2;
constexpr std::uint8_t kRestart = 1, kActive = 2;
// Leaves the mouth channel at its last target.
constexpr std::uint8_t kKeep = 255;

// Values are curve frames for the mouth, with two exceptions: 0 hands the mouth back to the
// expression rows and 255 keeps it as it is.
constexpr std::uint8_t kOnePhase[FacialController::kOnePhaseShapes] = {
    51, 52, 53, 54, 55, 51, 52, 53, 54, 55, 56, 57, 64, 56, 62, 57, 56, 58, 59, 60, 61, 56, 55, 57,
    66, 62, 59, 59, 63, 56, 62, 62, 62, 65, 62, 64, 65, 65, 63, 53, 62, 255, 255, 0, 0, 0, 0, 0};

// The counts stand for consecutive shape numbers, so the order of the runs matters. A second value
// of 255 makes shapeMouth() look ahead to the next shape.
struct Run {
    std::uint8_t first, second, count;
};
// The two-phase pairs as runs of equal entries.
constexpr Run kTwoPhaseRuns[] = {
    {51, 255, 3}, {54, 255, 4}, {51, 255, 5}, {51, 53, 3}, {51, 52, 3}, {59, 255, 1}, {62, 255, 2}, {64, 255, 1},
    {54, 255, 3}, {61, 255, 3}, {54, 52, 3},  {68, 255, 1}, {56, 255, 1}, {58, 255, 1}, {52, 255, 6}, {66, 255, 1},
    {56, 255, 1}, {67, 255, 1}, {59, 255, 1}, {64, 255, 2}, {55, 53, 3},  {55, 52, 3},  {59, 255, 1}, {61, 255, 1},
    {57, 255, 1}, {64, 255, 1}, {56, 255, 1}, {67, 255, 1}, {63, 255, 3}, {53, 255, 3}, {68, 255, 1}, {53, 255, 1},
    {60, 255, 1}, {57, 255, 2}, {0, 0, 3}};

constexpr std::int32_t runTotal() {
    std::int32_t n = 0;
    for (const Run& r : kTwoPhaseRuns) n += r.count;
    return n;
}
// A miscounted run would shift all later shapes without any other sign.
static_assert(runTotal() == FacialController::kTwoPhaseShapes, "two-phase table size");

Vec lerp(const Vec& a, const Vec& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

FacialPose blend(const FacialPose& a, const FacialPose& b, float t) {
    FacialPose out;
    out.translation = lerp(a.translation, b.translation, t);
    out.scale = lerp(a.scale, b.scale, t);
    out.rotation = Quaternion::slerp(a.rotation, b.rotation, t);
    return out;
}

}  // namespace

// The index carries meaning: channelOf() splits the list after 6 and 22, and entries 7 and 8 are
// the eyes that apply() turns by angle.
const char* const FacialController::kJointNames[FacialRig::kJoints] = {
    "R_brow",  "R_broIn", "R_wrin",  "L_brow",  "L_broIn", "L_wrin", "C_wrin",  "R_eye",  "L_eye",
    "R_Ulid",  "R_UlidW", "R_shade", "L_Ulid",  "L_UlidW", "L_shade", "C_Ulid", "R_Dlid", "L_Dlid",
    "C_Dlid",  "R_tear",  "L_tear",  "R_cheek", "L_cheek", "C_jaw",  "C_tong",  "C_chin", "C_D",
    "R_D",     "L_D",     "C_U",     "R_U",     "L_U",     "R_cor",  "R_corW",  "L_cor",  "L_corW",
    "R_puff",  "L_puff",  "R_nose",  "L_nose",  "C_throat", "muzz",  "chin"};

// 32-bit FNV-1a with the top bit cleared. The name must not be null.
std::uint32_t FacialController::curveSetHash(const char* name) {
    std::uint32_t h = 0x811C9DC5u;
    for (const char* p = name; *p; ++p) {
        h ^= std::uint8_t(*p);
        h *= 16777619u;
    }
    return h & 0x7FFFFFFFu;
}

// One matching joint is enough.
bool FacialController::hasFacialJoints(const FacialSkeleton* skeleton) {
    if (!skeleton) return false;
    for (const char* name : kJointNames)
        if (skeleton->findJoint(name) >= 0) return true;
    return false;
}

std::uint8_t FacialController::onePhaseShape(std::int32_t shape) {
    // A shape past the table keeps the mouth as it is, like 255.
    return shape >= 0 && shape < kOnePhaseShapes ? kOnePhase[shape] : kKeep;
}

// Walks the runs, taking off their counts. Shape 12 passes the first three (3 + 4 + 5) and lands
// on {51, 53, 3}: 51 in the first half, 53 in the second.
std::uint8_t FacialController::twoPhaseShape(std::int32_t shape, std::int32_t half) {
    if (shape < 0 || shape >= kTwoPhaseShapes) return kKeep;
    for (const Run& r : kTwoPhaseRuns) {
        if (shape < r.count) return half == 0 ? r.first : r.second;
        shape -= r.count;
    }
    return kKeep;
}

std::int32_t FacialController::channelOf(std::int32_t joint) {
    if (joint <= 6) return kBrows;
    if (joint <= 22) return kEyes;
    return kMouth;
}

FacialController::FacialController(EnhanceActor* owner, FacialSkeleton* skeleton, FacialAnimation* animation)
    : owner_(owner), skeleton_(skeleton), animation_(animation) {
    // Row 0 is the base and always holds a usable value; -1 in the higher rows means "no say", so
    // lower rows show through.
    for (std::int32_t r = 0; r < kRows; ++r)
        for (std::int32_t c = 0; c < FacialRig::kChannels; ++c) {
            rowWeight[r][c] = r == 0 ? (c == kMouth ? 1.0f : 0.0f) : -1.0f;
            rowExpression[r][c] = r == 0 ? 0 : -1;
        }
    // Must come before bind(), which skips joints with index -1. Without a skeleton all are -1,
    // and bind() never touches the null pointer.
    for (std::int32_t j = 0; j < FacialRig::kJoints; ++j)
        rig_.jointIndex[j] = std::int16_t(skeleton_ ? skeleton_->findJoint(kJointNames[j]) : -1);
    bind(animation);
}

void FacialController::bind(FacialAnimation* animation) {
    animation_ = animation;
    rig_.samplerCount = 0;
    for (auto& s : rig_.samplers) s = nullptr;
    for (std::int32_t j = 0; j < FacialRig::kJoints; ++j) {
        if (rig_.jointIndex[j] < 0) continue;
        const void* curves = nullptr;
        std::int16_t mask = 0;
        if (animation) curves = animation->findCurveSet(curveSetHash(kJointNames[j]), mask);
        const bool eye = j == 7 || j == 8;
        // Joints without curves get no sampler and keep their pose. The eyes get one anyway,
        // though apply() never samples them.
        if (!eye && (!curves || (std::uint16_t(mask) == 0))) continue;
        FacialJointSampler& s = rig_.samplerArray[rig_.samplerCount++];
        s = FacialJointSampler{};
        s.joint = rig_.jointIndex[j];
        s.curves = curves;
        s.mask = mask;
        skeleton_->readPose(s.joint, s.start);
        rig_.samplers[j] = &s;
    }
}

// Expressions sit on even frames, with the odd frame after each as its variant: a blink shows it
// on the eyes, and a mouth weight of 1 shows it on the mouth. Code 3 gives frame 6, with 7 as the
// variant. Codes 0-19 leave the mouth weight alone, while 20-25 set it along with their own mix of
// frames.
void FacialController::setExpression(std::int32_t code, std::int32_t row) {
    if (row < 0 || row >= kRows) return;
    std::int16_t* e = rowExpression[row];
    float& mouthWeight = rowWeight[row][kMouth];
    auto set = [&](std::int32_t browsEyes, std::int32_t mouth) {
        e[kBrows] = e[kEyes] = std::int16_t(browsEyes);
        e[kMouth] = std::int16_t(mouth);
    };
    if (code >= 0 && code <= 19) {
        set(2 * code, 2 * code);
        return;
    }
    switch (code) {
    case 20: set(4, 4), mouthWeight = 1.0f; break;
    case 21: set(34, 22), mouthWeight = 0.0f; break;
    case 22: set(2, 2), mouthWeight = 1.0f; break;
    case 23: set(2, 24), mouthWeight = 0.0f; break;
    case 24: set(4, 6), mouthWeight = 1.0f; break;
    case 25: set(4, 30), mouthWeight = 1.0f; break;
    case -1:
        set(-1, -1);
        // The base row keeps its weight, since there is no row below it to fall back on.
        if (row != 0) mouthWeight = -1.0f;
        break;
    default: set(4 * code, 4 * code); break;
    }
}

void FacialController::clearExpressionRows() {
    for (std::int32_t r = 1; r < kRows; ++r)
        for (std::int32_t c = 0; c < FacialRig::kChannels; ++c) rowWeight[r][c] = -1.0f, rowExpression[r][c] = -1;
    controllerFlags &= ~kFacialMotion;
}

// Takes effect at once: until update() obtains an animation from the owner, perhaps several frames
// later, apply() moves only the eyes.
void FacialController::requestRebind() {
    for (auto& s : rig_.samplers) s = nullptr;
    rig_.samplerCount = 0;
    rig_.rebind = true;
}

void FacialController::startBlink() {
    // A blink in progress is not restarted.
    if (controllerFlags & kBlinking) return;
    controllerFlags |= kBlinking;
    blinkState = 1;
    blinkTimer = 0;
    blinkProgress = 0.0f;
}

// Without a fresh start pose the next blend would begin at an outdated one and the face would
// jump. The flag is cleared so this happens once per change.
void FacialController::restartChannel(std::int32_t channel) {
    for (std::int32_t j = 0; j < FacialRig::kJoints; ++j) {
        FacialJointSampler* s = rig_.samplers[j];
        if (!s || channelOf(j) != channel) continue;
        skeleton_->readPose(s->joint, s->start);
        s->progress = 0.0f;
    }
    rig_.channelFlags[channel] &= std::uint8_t(~kRestart);
}

void FacialController::update(std::int64_t ticks) {
    // Ticks are 1/300,000 second, so 5,000 ticks are about 16.7 ms.
    const float ms = float(ticks) / 300000.0f * 1000.0f;
    // A facial motion leaves the mouth to the rows only while one of them blends it partly.
    bool mouthActive = true;
    if (controllerFlags & kFacialMotion) {
        mouthActive = false;
        for (std::int32_t r = 0; r < kRows; ++r)
            if (rowWeight[r][kMouth] >= 0.0f && rowWeight[r][kMouth] < 1.0f) mouthActive = true;
    }
    rig_.channelFlags[kMouth] =
        std::uint8_t(mouthActive ? (rig_.channelFlags[kMouth] | kActive) : (rig_.channelFlags[kMouth] & ~kActive));
    // Raised here and consumed by the next apply(), which then leaves the face alone.
    if (owner_ && owner_->facialTrackActive()) controllerFlags |= kTrackCheck;
    if (rig_.rebind && owner_) {
        if (FacialAnimation* a = owner_->requestFacialAnimation()) {
            bind(a);
            rig_.rebind = false;
        }
    }
    for (std::int32_t c = 0; c < FacialRig::kChannels; ++c) {
        // While a lip-sync shape runs, shapeMouth() owns this channel; writing it here too would
        // restart its blend again and again.
        if (c == kMouth && mouthShape >= 0) continue;
        std::int32_t expression = -1;
        float weight = -1.0f;
        // The highest row with a value wins. Expression and weight are searched separately and may
        // come from different rows.
        for (std::int32_t r = kRows - 1; r >= 1; --r) {
            if (expression < 0 && rowExpression[r][c] >= 0) expression = rowExpression[r][c];
            if (weight < 0.0f && rowWeight[r][c] >= 0.0f) weight = rowWeight[r][c];
        }
        if (expression < 0) expression = std::max<std::int16_t>(rowExpression[0][c], 0);
        if (weight < 0.0f) weight = std::max(rowWeight[0][c], 0.0f);
        if (c == kEyes && blinkState != 0) ++expression;
        const std::uint8_t position = std::uint8_t(std::min(weight, 1.0f) * 255.0f);
        // Only a real change may restart. Restarting on each update would set progress back to 0
        // and the blend would never finish.
        if (rig_.expression[c] != std::uint8_t(expression) || rig_.position[c] != position)
            rig_.channelFlags[c] |= kRestart;
        rig_.expression[c] = std::uint8_t(expression);
        rig_.position[c] = position;
        rig_.blendStep[c] = std::uint8_t(blendSpeed[c] * 255.0f);
    }
    if (controllerFlags & kEyesSnap) {
        eyeYawCurrent = eyeYawTarget;
        eyePitchCurrent = eyePitchTarget;
    } else {
        // Closes a fifth of the gap per call, whatever the time passed: from 0 towards 10 it gives
        // 2, then 3.6.
        eyeYawCurrent = eyeYawTarget * 0.2f + eyeYawCurrent * 0.8f;
        eyePitchCurrent = eyePitchTarget * 0.2f + eyePitchCurrent * 0.8f;
    }
    rig_.eyeYaw = eyeYawCurrent;
    rig_.eyePitch = eyePitchCurrent;
    // Blink and mouth shape override what the loop above stored, and both may raise restart flags,
    // so the restarts come last.
    blink(ms);
    shapeMouth(ms);
    for (std::int32_t c = 0; c < FacialRig::kChannels; ++c)
        if (rig_.channelFlags[c] & kRestart) restartChannel(c);
}

void FacialController::blink(float ms) {
    // Once a blink ends, kBlinking is cleared, so the countdown to the next one runs only while
    // kNoLipSync is set.
    if ((controllerFlags & kBlinkDisabled) || !(controllerFlags & (kBlinking | kNoLipSync))) return;
    rig_.blendStep[kEyes] = 127;
    const std::int32_t before = blinkState;
    switch (blinkState) {
    case 0:
        blinkTimer -= std::int32_t(ms);
        if (blinkTimer <= 0) {
            blinkState = 1;
            blinkTimer = 0;
            blinkProgress = 0.0f;
        }
        break;
    case 1:
        // At 16.7 ms per update this adds about 8.3, so 32 is passed on the fourth update; the way
        // back from 33 takes four more.
        blinkProgress += ms * 0.498f;
        if (blinkProgress > 32.0f) blinkState = 2, blinkProgress = 33.0f;
        break;
    default:
        blinkProgress -= ms * 0.498f;
        if (blinkProgress <= 0.0f) {
            // A draw of 0 starts another blink straight away. Otherwise the blink is over and the
            // timer is set to at least 1,000 ms.
            if (Gf::randomIndex(8) != 0) {
                controllerFlags &= ~kBlinking;
                blinkState = 0;
                blinkProgress = 0.0f;
                blinkTimer = 1000 + Gf::randomIndex(3000);
            } else {
                blinkState = 1;
                blinkProgress = 0.0f;
            }
        }
        break;
    }
    // Only entering or leaving state 0 changes the frame; going from 1 to 2 does not. The value is
    // corrected here to match what update() will work out next time: frame 6 becomes 7 now, and
    // the next 6 + 1 is no change and no second restart.
    if ((before != 0) != (blinkState != 0)) {
        rig_.expression[kEyes] = std::uint8_t(rig_.expression[kEyes] + (blinkState != 0 ? 1 : -1));
        rig_.channelFlags[kEyes] |= kRestart;
    }
}

void FacialController::shapeMouth(float ms) {
    if (mouthShape < 0) return;
    const bool twoPhase = controllerFlags & kTwoPhase;
    std::uint8_t value;
    if (twoPhase) {
        // With a duration of 100 the first value holds up to 49 ms elapsed and the second from 50.
        value = twoPhaseShape(mouthShape, 2 * shapeElapsed < shapeDuration ? 0 : 1);
        // The second half anticipates the next shape by showing its first value; with no next
        // shape the mouth stays put.
        if (value == kKeep && mouthShape < kTwoPhaseShapes)
            value = nextMouthShape < 0 ? kKeep : twoPhaseShape(nextMouthShape, 0);
    } else {
        value = onePhaseShape(mouthShape);
    }
    if (value == 0) {
        const std::int16_t e = rowExpression[3][kMouth] >= 0   ? rowExpression[3][kMouth]
                               : rowExpression[2][kMouth] >= 0 ? rowExpression[2][kMouth]
                               : rowExpression[1][kMouth] >= 0 ? rowExpression[1][kMouth]
                                                               : std::max<std::int16_t>(rowExpression[0][kMouth], 0);
        if (rig_.expression[kMouth] != std::uint8_t(e) || rig_.position[kMouth] != 255) rig_.channelFlags[kMouth] |= kRestart;
        rig_.expression[kMouth] = std::uint8_t(e);
        // A full position selects the frame after the expression, so expression 6 shows frame 7.
        // The blend step of 25 closes about a tenth per apply.
        rig_.position[kMouth] = 255;
        rig_.blendStep[kMouth] = 25;
    } else if (value != kKeep) {
        if (rig_.expression[kMouth] != value || rig_.position[kMouth] != 0) rig_.channelFlags[kMouth] |= kRestart;
        rig_.expression[kMouth] = value;
        rig_.position[kMouth] = 0;
        // The blend takes at most five applies, however long the shape: 16.7 ms of a 50 ms shape
        // gives a step of 0.33, and of a 200 ms shape the floor of 0.2. A duration of 0 jumps at
        // once.
        float step = shapeDuration > 0 ? std::max(ms / float(shapeDuration), 0.2f) : 1.0f;
        if (twoPhase && (value == 59 || value == 68)) step = 0.4f;
        rig_.blendStep[kMouth] = std::uint8_t(std::min(step, 1.0f) * 255.0f);
        rig_.mouthLimit = twoPhase && value == 51 ? 0.5f : 1.0f;
    }
    // Time is added after the value is chosen, so even a shape of zero duration is shown for one
    // update. Ending it drops the next shape as well and returns the mouth to the rows.
    shapeElapsed += std::int32_t(ms);
    if (shapeElapsed >= shapeDuration) {
        mouthShape = nextMouthShape = -1;
        controllerFlags &= ~kTwoPhase;
        shapeElapsed = shapeDuration = 0;
    }
}

void FacialController::apply(std::int64_t ticks) {
    if ((controllerFlags & kApplyDisabled) || ticks <= 0 || !skeleton_) return;
    rig_.firstApply = false;
    // While the facial track is active the clip has the face to itself: neither joints nor eye
    // angles are written this frame.
    if (controllerFlags & kTrackCheck) {
        controllerFlags &= ~kTrackCheck;
        FixedName clip{};
        if (owner_ && owner_->facialClipPlaying(clip) && !lineName.isEmpty() && !(controllerFlags & kFacialMotion))
            reportDebugError(nullptr, __FILE__, __LINE__, 14,
                             "フェイシャルモーションが流れているのにリップシンクしようとしています(%s,%s)",
                             lineName.c_str(), clip.c_str());
        return;
    }
    for (std::int32_t j = 0; j < FacialRig::kJoints; ++j) {
        FacialJointSampler* s = rig_.samplers[j];
        if (!s || j == 7 || j == 8 || !s->curves || !animation_) continue;
        const std::int32_t c = channelOf(j);
        if (!(rig_.channelFlags[c] & kActive)) continue;
        const float fraction = float(rig_.position[c]) / 255.0f;
        const float frame = float(rig_.expression[c]);
        FacialPose sample = s->start;
        // Near a whole frame one sample is enough. In between, two are blended: position 127 mixes
        // frames 6 and 7 about evenly.
        if (fraction < 0.01f || fraction > 0.99f) {
            animation_->sample(s->curves, frame + fraction, sample);
        } else {
            FacialPose next = s->start;
            animation_->sample(s->curves, frame, sample);
            animation_->sample(s->curves, frame + 1.0f, next);
            sample = blend(sample, next, fraction);
        }
        const float limit = c == kMouth ? rig_.mouthLimit : 1.0f;
        // Progress grows per call, not per unit of time. Below the limit the joint lies between
        // its start pose and the sample; at 1 it follows the sample exactly.
        s->progress = std::min(s->progress + float(rig_.blendStep[c]) / 255.0f, limit);
        skeleton_->writePose(s->joint, blend(s->start, sample, s->progress));
    }
    // Tests the joint index, not the sampler, so the eyes keep turning while a rebind is pending.
    for (std::int32_t j : {7, 8})
        if (rig_.jointIndex[j] >= 0) skeleton_->addRotationAngles(rig_.jointIndex[j], rig_.eyeYaw, rig_.eyePitch);
}

}  // namespace vireo::animation
