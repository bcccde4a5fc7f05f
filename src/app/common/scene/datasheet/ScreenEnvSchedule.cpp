/*
 * Records which environment belongs to each hour and works out, for every hour, the nearest key
 * hour on either side. The tables come from the hours' names alone, so fillKeyHours has to run
 * after the last setHourEnv; a later change leaves them as they were. The time-jump listener only
 * passes the notice on to the effect pool, if there is one.
 */
#include <app/common/scene/datasheet/ScreenEnvSchedule.h>

#include <app/common/effect/EffectObjectPool.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene {
namespace {
constexpr std::uint32_t kScheduleRole = 27;
}

void ScreenEnvSchedule::reset() {
    duration = 1.0f;
    owner = nullptr;
    ownerName = nullptr;
    for (std::int32_t h = 0; h < kHours; ++h) {
        hourEnv[h] = nullptr;
        hourEnvName[h] = nullptr;
        prevKeyHour[h] = 0;
        nextKeyHour[h] = 0;
    }
    flags = 0;
    partner = nullptr;
}

void ScreenEnvSchedule::setOwner(EnvObject* object, const char* name) {
    owner = object;
    ownerName = name;
}

void ScreenEnvSchedule::setHourEnv(EnvObject* object, const char* name, std::int32_t hour) {
    if (hour < 0 || hour >= kHours) {
        reportDebugError(nullptr, __FILE__, __LINE__, kScheduleRole, "ScreenEnvのスケジュールがおかしいです。");
        return;
    }
    hourEnv[hour] = object;
    hourEnvName[hour] = name;
}

// An hour that was never set has a null name and therefore still counts as a key hour.
bool ScreenEnvSchedule::isNullEnv(const char* name) { return name != nullptr && std::strcmp(name, "null") == 0; }

void ScreenEnvSchedule::fillKeyHours() {
    std::int32_t start = -1;
    for (std::int32_t h = 0; h < kHours && start < 0; ++h)
        if (!isNullEnv(hourEnvName[h])) start = h;
    // Forward fills the key at or before each hour, backward the key at or after it. With no
    // key hour at all every entry stays -1 (0xFF).
    std::uint8_t* const tables[2] = {prevKeyHour, nextKeyHour};
    const std::int32_t steps[2] = {1, -1};
    for (std::int32_t t = 0; t < 2; ++t) {
        // Both walks begin on a key hour, so last is valid from the first step and the wrap past
        // midnight is covered. With keys 6 and 18 only, prevKeyHour[3] is 18 and nextKeyHour[20]
        // is 6.
        std::int32_t cur = start;
        std::int32_t last = start;
        for (std::int32_t i = 0; i < kHours; ++i) {
            const std::int32_t idx = ((cur < 0 ? cur + kHours : cur) % kHours + kHours) % kHours;
            if (start >= 0 && !isNullEnv(hourEnvName[idx])) last = idx;
            tables[t][idx] = std::uint8_t(last);
            cur += steps[t];
        }
    }
}

void ScreenEnvTimeJumListener::onTimeJump() {
    if (effect::EffectObjectPool* pool = effect::getEffectObjectPool()) pool->resetScreenEnvBlend();
}

}  // namespace vireo::scene
