// The heroine's life duration: a signed count of milliseconds with eleven rate layers (a rate
// factor, 1.0 at first, and a duration, 0 at first, each). Setting the counter also stores it
// in the database and hands its whole days, less one and at least 0, to the main state
// machine's day record. Owned by the field object manager; field update and script threads.
#pragma once
#include <cstdint>

namespace vireo::field {

class FieldLifeDurationManager {
public:
    static constexpr std::int32_t kLayers = 11;
    static constexpr std::int64_t kMillisecondsPerDay = 24LL * 3600 * 1000;

    // The day record's answer (0 without a main state machine).
    std::int32_t setCounter(std::int64_t milliseconds);
    std::int64_t counter() const { return counter_; }
    // Whole days of the counter.
    std::int64_t getDayCount() const { return counter_ / kMillisecondsPerDay; }
    // A layer outside 0..10 is ignored.
    void setRate(std::int32_t layer, float rate);
    float rate(std::int32_t layer) const { return valid(layer) ? rates_[layer] : 0.0f; }
    void setDuration(std::int32_t layer, std::int64_t milliseconds);
    std::int64_t duration(std::int32_t layer) const { return valid(layer) ? durations_[layer] : 0; }

private:
    static bool valid(std::int32_t layer) { return layer >= 0 && layer < kLayers; }
    std::int64_t counter_ = 0;
    float rates_[kLayers] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::int64_t durations_[kLayers] = {};
};

}  // namespace vireo::field
