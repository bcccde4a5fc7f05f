// The heroine's field gauge: a float that drains while used, with its unlimited, empty,
// touched and in-use marks. The drain takes the frame's time step (ticks of 1/300,000 s) that
// the field's update hands it. Owned by the field object manager; field update thread.
#pragma once
#include <cstdint>

namespace vireo::field {

class FieldPlayerStatusManager {
public:
    static constexpr float kTicksPerSecond = 300000.0f;

    // True while gauge remains: an unlimited gauge at once; the gauge is marked touched; an
    // empty one answers false; otherwise it loses (step / 300,000) x rate, and falling below 0
    // sets it to 0, marks it empty and answers false.
    bool drain(float rate);
    // True when the gauge may be used: unlimited, or not empty (then marked in use).
    bool use();
    void setFrameStep(std::int64_t ticks) { step_ = ticks; }
    void setGauge(float value) {
        gauge_ = value;
        empty_ = false;
    }
    void setUnlimited(bool on) { unlimited_ = on; }
    float gauge() const { return gauge_; }
    bool isEmpty() const { return empty_; }
    bool isTouched() const { return touched_; }
    bool isInUse() const { return inUse_; }

private:
    float gauge_ = 0.0f;
    std::int64_t step_ = 0;
    bool unlimited_ = false, empty_ = false, touched_ = false, inUse_ = false;
};

}  // namespace vireo::field
