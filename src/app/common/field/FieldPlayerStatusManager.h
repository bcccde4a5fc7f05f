// The heroine's field gauge: a float in hundredths of a Qvt unit that drains while used, with
// its unlimited, empty (the loss state), touched and in-use marks and its capacity. The
// drain takes the frame's time step (ticks of 1/300,000 s) that the field's update hands it.
// The party leader's record gives it back on entering the field and after each battle; each
// field frame the gauge refills unless something was paid from it, and the value goes back
// to her record. Owned by the field object manager; the heroine's control pays from it during
// the scene's frame and the field's update refills it, so every operation takes its lock.
#pragma once
#include <plat/os/Sync.h>

#include <cstdint>

namespace vireo::field {

class FieldPlayerStatusManager {
public:
    static constexpr float kTicksPerSecond = 300000.0f;

    // The drain's time step: the heroine's control sets her frame's before she drains.
    // True while gauge remains: an unlimited gauge at once; the gauge is marked touched; an
    // empty one answers false; otherwise it loses (step / 300,000) x rate, and falling below 0
    // sets it to 0, marks it empty and answers false.
    bool drain(float rate);
    // True when the gauge may be used: unlimited, or not empty (then marked in use).
    bool use();
    // A field action's cost (the strike, the dodge): refused in the loss state; otherwise the
    // cost is taken and a gauge taken to 0 enters the loss state. Marks the gauge touched.
    bool pay(float cost);
    // From the leader's record: her value and capacity; a value of 0 or less is the loss state.
    void resync(float value, float capacity);
    // One field frame of ticks after the payments (our own rule over the field global rates,
    // as no other rule gives the field's refill): a gauge nothing touched this frame refills by
    // rate per second, by lossRate while in the loss state, which ends once the gauge reaches
    // lossEnd; never past the capacity. The touched and in-use marks are cleared for the next
    // frame. True when the value changed.
    bool refill(std::int64_t ticks, float rate, float lossRate, float lossEnd);
    void setFrameStep(std::int64_t ticks) {
        plat::os::ScopedCriticalSection guard(lock_);
        step_ = ticks;
    }
    void setGauge(float value) {
        plat::os::ScopedCriticalSection guard(lock_);
        gauge_ = value;
        empty_ = false;
    }
    void setUnlimited(bool on) { unlimited_ = on; }
    float gauge() const { return gauge_; }
    float capacity() const { return capacity_; }
    bool isEmpty() const { return empty_; }
    bool isTouched() const { return touched_; }
    bool isInUse() const { return inUse_; }

private:
    plat::os::CriticalSection lock_;
    float gauge_ = 0.0f, capacity_ = 0.0f;
    std::int64_t step_ = 0;
    bool unlimited_ = false, empty_ = false, touched_ = false, inUse_ = false;
};

}  // namespace vireo::field
