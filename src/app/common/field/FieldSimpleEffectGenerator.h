// Shows, on one field actor, one copy of a fixed effect per consumed remaining-life day (up to
// twelve) and removes them again. Effects go through the field's effect services
// (FieldDownEffectServices); the actor is the scene object of the name. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class FieldSimpleEffectGenerator {
public:
    static constexpr std::int32_t kMaxEffects = 12;
    static constexpr std::int32_t kFirstEffectNumber = 0x200000;
    static constexpr const char* kEffectResource = "v0438558dfe317e";

    FieldSimpleEffectGenerator() = default;
    ~FieldSimpleEffectGenerator() { clearEffects(); }
    FieldSimpleEffectGenerator(const FieldSimpleEffectGenerator&) = delete;
    FieldSimpleEffectGenerator& operator=(const FieldSimpleEffectGenerator&) = delete;

    // Replaces the effects by count copies on the actor (a count above twelve is reported and
    // shows twelve). An actor without a scene object is reported and the effects stay.
    void showConsumedDays(const FixedName& actor, std::int32_t count);
    // Stops every effect shown.
    void clearEffects();
    std::int32_t handle(std::int32_t i) const { return i >= 0 && i < kMaxEffects ? handles_[i] : -1; }

private:
    std::int32_t handles_[kMaxEffects] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace vireo::field
