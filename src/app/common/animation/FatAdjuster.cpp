/*
 * Unpacks eight signed angles from a packed row and adds them, times one weight, to the rotation
 * offsets of four arm joints. setWeight and releaseWeight only record a value or a fade in a
 * channel; update advances the fades, picks the weight in force and applies it. The offsets are
 * added to, not assigned, so resetJoints has to clear them first or the bend would grow with every
 * update.
 */
#include <app/common/animation/FatAdjuster.h>

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>

namespace vireo::animation {

namespace {
constexpr double kTicksPerSecond = 300000.0;
constexpr float kEpsilon = 1.1920929e-7f;
constexpr std::uint32_t kRoleCharacterDesigner = 32;

std::uint32_t rowWord(const std::uint8_t* row, int index) {
    std::uint32_t w;
    std::memcpy(&w, row + 4 * index, 4);
    return w;
}
void add(Vector* v, double x, double y, double z, double c) {
    if (!v) return;
    v->x = float(double(v->x) + x * c);
    v->y = float(double(v->y) + y * c);
    v->z = float(double(v->z) + z * c);
}
}  // namespace

// Sign-extends bit 8, so a field covers -256 to 255 degrees. 0x1D3 is 467, which becomes 467 - 512
// = -45 degrees, about -0.785 radians.
float FatAdjuster::decodeAngle(std::uint32_t word, int shift) {
    std::int32_t v = std::int32_t((word >> shift) & 0x1FFu);
    if (v & 0x100) v -= 0x200;
    return float(double(float(v)) * double(3.1415927f) / 180.0);
}

FatAdjuster::FatAdjuster(PoseJoints* joints, const std::uint8_t* row) : joints_(joints) {
    if (!joints_) plat::os::fatal("[FatAdjuster] made without the part's joints");
    leftUpper_ = joints_->findJoint("L_uparm");
    leftFore_ = joints_->findJoint("L_foarm");
    rightUpper_ = joints_->findJoint("R_uparm");
    rightFore_ = joints_->findJoint("R_foarm");
    if (!row) return;
    // The row packs left upper x, y, z, left fore z, right upper x, y, z, right fore z. angles_
    // keeps both fore arms last, hence the jump to slot 6.
    const std::uint32_t w7 = rowWord(row, 6), w8 = rowWord(row, 7), w9 = rowWord(row, 8);
    angles_[0] = decodeAngle(w7, 0);
    angles_[1] = decodeAngle(w7, 9);
    angles_[2] = decodeAngle(w7, 18);
    angles_[6] = decodeAngle(w8, 0);
    angles_[3] = decodeAngle(w8, 9);
    angles_[4] = decodeAngle(w8, 18);
    angles_[5] = decodeAngle(w9, 0);
    angles_[7] = decodeAngle(w9, 9);
}

FatAdjuster::Channel& FatAdjuster::channel(std::int32_t index) {
    if (index != 0 && index != 1) plat::os::fatal("[FatAdjuster] weight channel %d is neither 0 nor 1", index);
    return channels_[index];
}

void FatAdjuster::setWeight(std::int32_t index, float target, float seconds) {
    Channel& c = channel(index);
    if (seconds > 0.0f && current_ != target && (!c.active || c.value != target)) {
        c.mode = 1;
        // An inactive channel starts from the weight now in force, so taking over from the other
        // channel causes no jump. A call during a fade restarts it from the value reached, with
        // the full new duration.
        c.from = c.active ? c.value : current_;
        c.to = target;
        c.duration = seconds;
        c.elapsed = 0.0f;
        c.active = 1;
        return;
    }
    c.value = target;
    c.mode = 0;
    c.active = 1;
}

void FatAdjuster::releaseWeight(std::int32_t index, float seconds) {
    Channel& c = channel(index);
    // A release without time, or a second one during the fade out, drops the channel at once.
    if (seconds > 0.0f && c.active && c.mode != 2) {
        c.mode = 2;
        c.from = c.value;
        c.duration = seconds;
        c.elapsed = 0.0f;
        return;
    }
    c.active = 0;
}

bool FatAdjuster::isChannelActive(std::int32_t index) const {
    return (index == 0 || index == 1) && channels_[index].active != 0;
}

float FatAdjuster::getWeight() const {
    if (channels_[1].active) return channels_[1].value;
    if (channels_[0].active) return channels_[0].value;
    return 0.0f;
}

void FatAdjuster::resetJoints(std::int64_t) {
    for (const std::int32_t j : {leftUpper_, leftFore_, rightUpper_, rightFore_})
        if (Vector* v = joints_->rotationOffset(j)) *v = Vector{0, 0, 0, 0};
}

void FatAdjuster::update(std::int64_t step) {
    float scale = joints_->fatScale();
    // The negated test also catches NaN, which then becomes 0.
    if (!(scale >= 0.0f && scale <= 1.0f)) {
        // Motion flags and actor groups set the scale; a bad one is theirs, not a reason to stop.
        if (!scaleReported_) {
            scaleReported_ = true;
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleCharacterDesigner,
                             "[FatAdjuster] fat scale %f lies outside [0, 1]; clamped", double(scale));
        }
        scale = scale > 1.0f ? 1.0f : 0.0f;
    }
    // Channel 0 goes first because a channel 1 that fades out heads for channel 0's value of this
    // same step. From 1 toward 0.4, half way gives (0.4 - 1) * 0.5 + 1 = 0.7.
    for (int i = 0; i < 2; ++i) {
        Channel& c = channels_[i];
        if (!c.active || c.mode == 0) continue;
        c.elapsed = float(double(c.elapsed) + double(step) / kTicksPerSecond);
        const float goal = c.mode == 1 ? c.to : (i == 1 && channels_[0].active ? channels_[0].value : 0.0f);
        if (c.duration > 0.0f && c.duration > c.elapsed) {
            c.value = (goal - c.from) * c.elapsed / c.duration + c.from;
        } else if (c.mode == 1) {
            c.mode = 0;
            c.value = c.to;
        } else {
            c.active = 0;
        }
    }
    // Kept without the scale, since setWeight compares targets with it and starts fades from it.
    current_ = getWeight();
    const float c = current_ * scale;
    if (std::fabs(c) < kEpsilon) return;
    add(joints_->rotationOffset(leftUpper_), angles_[0], angles_[1], angles_[2], c);
    add(joints_->rotationOffset(leftFore_), 0, 0, angles_[6], c);
    add(joints_->rotationOffset(rightUpper_), angles_[3], angles_[4], angles_[5], c);
    add(joints_->rotationOffset(rightFore_), 0, 0, angles_[7], c);
}

}  // namespace vireo::animation
