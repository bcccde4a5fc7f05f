#include "FieldQuest.h"

#include "FieldApiFrame.h"
#include "FieldWorldTimerManager.h"

namespace vireo::field {
namespace {
constexpr std::int32_t kDayStartHourEntry = 75;
}

std::int32_t questKindOfNumber(std::int32_t number) {
    if (number >= 1 && number <= 149) return 1;
    if (number >= 1001 && number <= 1511) return 2;
    return 0;
}

std::int32_t questSlotOfNumber(std::int32_t number) {
    if (number >= 1 && number <= 150) return number - 1;
    if (number >= 1001 && number <= 1511) return number - 850;
    return -1;
}

std::int32_t questGameDay() {
    const WorldTime now = FieldWorldTimerManager::instance().currentTime();
    const std::int32_t day = std::int32_t(WorldTime::getDay(now));
    if (day == 0) return 0;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    std::int32_t startHour = 0;
    if (hooks.fieldGlobalInt != nullptr)
        startHour = hooks.fieldGlobalInt(kDayStartHourEntry);
    else
        api::sayAbsentOnce("field global parameter table");
    return std::int32_t(WorldTime::getHour(now)) < startHour ? day - 1 : day;
}

}  // namespace vireo::field
