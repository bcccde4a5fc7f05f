/*
 * Maps quest numbers to kinds and slots and does the day arithmetic for quests with a day limit,
 * keeping no state of its own. questGameDay() supplies the day that the limit functions compare
 * with a stored activation day.
 */
#include "FieldQuest.h"

#include "FieldApiFrame.h"
#include "FieldWorldTimerManager.h"

#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {
constexpr std::int32_t kDayStartHourEntry = 75;
constexpr const char* kReportFile = "FieldQuestManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
}

std::int32_t questKindOfNumber(std::int32_t number) {
    if (number >= 1 && number <= 149) return 1;
    if (number >= 1001 && number <= 1512) return 2;
    return 0;
}

// The two ranges meet without a gap or overlap: 150 gives 149, 1001 gives 150 and 1512 gives 661,
// the last of the 662 slots.
std::int32_t questSlotOfNumber(std::int32_t number) {
    if (number >= 1 && number <= 150) return number - 1;
    // Board quest 1001 takes slot 150, right after the story-side ones: with one slot left
    // between them the last board quest (1512) would have none.
    if (number >= 1001 && number <= 1512) return number - 851;
    return -1;
}

std::int32_t questGameDay() {
    const WorldTime now = FieldWorldTimerManager::instance().currentTime();
    const std::int32_t day = std::int32_t(WorldTime::getDay(now));
    // Leaves before the subtraction below, which could otherwise give -1.
    if (day == 0) return 0;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    std::int32_t startHour = 0;
    if (hooks.fieldGlobalInt != nullptr)
        startHour = hooks.fieldGlobalInt(kDayStartHourEntry);
    else
        api::sayAbsentOnce("field global parameter table");
    return std::int32_t(WorldTime::getHour(now)) < startHour ? day - 1 : day;
}

bool questDayLimitOpen(std::int32_t dayLimit, std::int8_t activationDay, std::int32_t gameDay) {
    if (dayLimit == 0 || questNeverActivated(activationDay)) return true;
    // A limit of 3 from day 10 is open on days 10, 11 and 12 and closed on 13.
    return activationDay <= gameDay && gameDay < activationDay + dayLimit;
}

std::int32_t questRemainingDays(const FixedName& quest, std::int32_t dayLimit, std::int8_t activationDay,
                                std::int32_t gameDay) {
    if (questNeverActivated(activationDay)) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "クエスト<%s>が有効になったことがないのに残り日数を調べようとしている！", quest.c_str());
        return 0;
    }
    // A limit of 3 from day 10 leaves 1 on day 12.
    return dayLimit != 0 ? dayLimit + activationDay - gameDay : -1;
}

}  // namespace vireo::field
