/*
 * Keeps the gauge's spending and refilling consistent under one lock. drain(), use() and pay()
 * leave marks on a limited gauge, and refill(), called after them, reads and clears those marks
 * and adds gauge only when none was set.
 */
#include <app/common/field/FieldPlayerStatusManager.h>

#include <algorithm>

namespace vireo::field {

bool FieldPlayerStatusManager::drain(float rate) {
    plat::os::ScopedCriticalSection guard(lock_);
    if (unlimited_) return true;
    touched_ = true;
    if (empty_) return false;
    // At rate 60 a step of 5,000 ticks takes 5,000 / 300,000 x 60 = 1 from the gauge.
    gauge_ -= float(step_) / kTicksPerSecond * rate;
    if (gauge_ < 0.0f) {
        gauge_ = 0.0f;
        empty_ = true;
        inUse_ = false;
        return false;
    }
    return true;
}

bool FieldPlayerStatusManager::use() {
    plat::os::ScopedCriticalSection guard(lock_);
    if (unlimited_) return true;
    if (empty_) return false;
    inUse_ = true;
    return true;
}

bool FieldPlayerStatusManager::pay(float cost) {
    plat::os::ScopedCriticalSection guard(lock_);
    if (unlimited_) return true;
    touched_ = true;
    if (empty_) return false;
    // A cost above what is left is still accepted: 5 left and a cost of 20 give gauge 0, the loss
    // state and true.
    gauge_ -= cost;
    if (gauge_ <= 0.0f) {
        gauge_ = 0.0f;
        empty_ = true;
        inUse_ = false;
    }
    return true;
}

void FieldPlayerStatusManager::resync(float value, float capacity) {
    plat::os::ScopedCriticalSection guard(lock_);
    capacity_ = std::max(0.0f, capacity);
    gauge_ = std::clamp(value, 0.0f, capacity_);
    empty_ = gauge_ <= 0.0f;
    touched_ = inUse_ = false;
}

bool FieldPlayerStatusManager::refill(std::int64_t ticks, float rate, float lossRate, float lossEnd) {
    plat::os::ScopedCriticalSection guard(lock_);
    const bool paid = touched_ || inUse_;
    touched_ = inUse_ = false;
    if (unlimited_ || paid || gauge_ >= capacity_) return false;
    const float before = gauge_;
    gauge_ = std::min(capacity_, gauge_ + float(std::max<std::int64_t>(ticks, 0)) / kTicksPerSecond * (empty_ ? lossRate : rate));
    // The smaller of the two lets the loss state end even when lossEnd lies above the capacity.
    if (empty_ && gauge_ >= std::min(lossEnd, capacity_)) empty_ = false;
    return gauge_ != before;
}

}  // namespace vireo::field
