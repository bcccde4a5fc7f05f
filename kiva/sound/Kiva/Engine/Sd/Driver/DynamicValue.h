// A float that jumps to a value or moves to a target over some milliseconds, linearly or
// along one of four eased curves, times a separate scale. The owner advances it in its own
// update and guards it with its own lock. A time word carries the duration in ms in bits
// 0-27 and the curve kind in bits 28-31 (kinds 1 and 3 suit rising moves, 2 and 4 falling).
#pragma once
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class DynamicValue : public SdMemoryAllocator {
public:
    static constexpr std::uint32_t kDurationMask = 0x0FFFFFFFu;
    static constexpr std::uint32_t MakeTimeWord(std::uint32_t curveKind, std::uint32_t ms) {
        return curveKind << 28 | (ms & kDurationMask);
    }

    explicit DynamicValue(float value = 0.0f) { Init(value); }
    ~DynamicValue() override = default;

    virtual std::int32_t Reset(float value);      // as constructed with value; returns 0
    virtual void Update(std::int32_t elapsedMs);  // clears the changed flags, then moves
    virtual bool IsActive() const;                // moving or rescaled, and not held
    virtual float GetValue() const { return GetEasedValue() * scale_; }
    virtual void Advance(std::uint32_t elapsedMs);  // moves without clearing the flags
    virtual void Release() { hold_ = 0; }

    void Set(float value);
    // A word of 0, or a curve with duration 0, is Set(target).
    void MoveTo(float target, std::uint32_t timeWord);
    void SetScale(float scale);
    void Hold() { hold_ = 1; }
    float GetEasedValue() const;

    float GetCurrent() const { return current_; }
    float GetTarget() const { return target_; }
    float GetScale() const { return scale_; }
    std::int32_t GetRemaining() const { return remaining_; }
    std::uint32_t GetTotal() const { return total_; }
    std::uint8_t GetCurveKind() const { return curveKind_; }

protected:
    void Init(float value);

    float current_;
    float target_;
    float step_;              // change of current per millisecond
    std::int32_t remaining_;  // ms left of the move, 0 when still
    std::uint32_t total_;
    float start_;
    float scale_;
    std::uint8_t scaleChanged_;
    std::uint8_t curveKind_;
    std::uint8_t secondChanged_;  // set by owners that track a second change; cleared by Update
    std::uint8_t hold_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
