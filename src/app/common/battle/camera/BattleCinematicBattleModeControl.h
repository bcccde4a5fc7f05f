// The cinematic battle mode control as far as the battle spine reaches it: made and started
// with the battle main object, updated every frame, asked whether its clip has finished. The
// cinematic battle mode itself is not built yet: the control never plays a clip.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::battle {

class BattleCinematicBattleModeControl {
public:
    void start() { started_ = true; }
    bool started() const { return started_; }
    // The frame's update; true when a clip finished in it (never, until clips exist).
    bool update(std::int32_t frameMs);
    bool finished() const { return finished_; }
    void reset() { finished_ = false; }
    // Whether the cinematic battle ended the battle (step 21's check); never, until clips exist.
    bool endedBattle() const { return false; }
    // Tells the control that the step machine changed step.
    void stepChanged() {}
    // The speed its clips run at (1.0 normal, 0 held).
    void setTimeRate(float rate) { timeRate_ = rate; }
    float timeRate() const { return timeRate_; }
    // The clip a cinematic battle request names, with its value.
    void setRequest(const FixedName& clip, bool value) {
        requestClip = clip;
        requestValue = value;
    }
    FixedName requestClip{};
    bool requestValue = false;
    // Runs a clip record of the cinematic mode with its data; no clip kind is known to the
    // control yet, so each call is counted and answers 0 (said once).
    std::int32_t executeClip(const void* clip, const void* data);
    std::int32_t executedClips = 0;

private:
    bool started_ = false;
    bool finished_ = false;
    float timeRate_ = 1.0f;
};

}  // namespace vireo::battle
