// Bends a bulky character's upper and fore arms outward by its "r_enhance" row's maximum
// angles, scaled by a weight that fades in and out, so that the arms do not sink into the
// body. Two weight channels; channel 1 (group and enhance requests) takes precedence over
// channel 0 (the motion's own fat flag). Per frame the host calls resetJoints before its
// other controllers and update after them; steps are in ticks of 1/300,000 second. A channel
// other than 0 or 1 stops the program; a fat scale outside [0, 1] is clamped with one
// report. Borrows the joints for its life. The thread that updates the model.
#pragma once
#include <app/common/animation/PoseJoints.h>

#include <cstdint>

namespace vireo::animation {

class FatAdjuster {
public:
    // row: the part's 40-byte "r_enhance" row (words in the machine's order), or null: the
    // angles stay 0 and the adjuster adds nothing.
    FatAdjuster(PoseJoints* joints, const std::uint8_t* enhanceRow);
    virtual ~FatAdjuster() = default;

    void setWeight(std::int32_t channel, float target, float seconds);
    void releaseWeight(std::int32_t channel, float seconds);
    bool isChannelActive(std::int32_t channel) const;
    // The value of the highest active channel; 0 when none is.
    float getWeight() const;
    float getCurrentWeight() const { return current_; }
    void resetJoints(std::int64_t step);
    void update(std::int64_t step);

    // left upper arm x, y, z; right upper arm x, y, z; left fore arm z; right fore arm z.
    const float* maximumAngles() const { return angles_; }
    // Replaces one of those angles (radians; the debug tools edit them); other indices do nothing.
    void setMaximumAngle(std::int32_t index, float radians) {
        if (index >= 0 && index < 8) angles_[index] = radians;
    }
    // The decoding of one signed 9-bit field of degrees.
    static float decodeAngle(std::uint32_t word, int shift);

private:
    struct Channel {
        std::uint8_t active = 0;
        std::int32_t mode = 0;  // 0 steady, 1 fading toward to, 2 fading out
        float value = 0.0f, from = 0.0f, to = 0.0f, duration = 0.0f, elapsed = 0.0f;
    };
    Channel& channel(std::int32_t index);

    PoseJoints* joints_;
    std::int32_t leftUpper_ = -1, leftFore_ = -1, rightUpper_ = -1, rightFore_ = -1;
    float angles_[8] = {};
    float current_ = 0.0f;
    Channel channels_[2];
    bool scaleReported_ = false;
};

}  // namespace vireo::animation
