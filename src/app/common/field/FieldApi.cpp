/*
 * Answers world clock and play-through queries by forwarding to the live managers, with fixed
 * answers for the tallies.
 */
#include "FieldApi.h"

#include <app/common/field/FieldGalloonManager.h>
#include <app/common/field/FieldWorldTimerManager.h>

#include <atomic>

namespace vireo::field::api {
namespace {
std::atomic<std::int32_t> gGameCycle{1};
}

std::uint64_t GetWorldTime() {
    return std::uint64_t(FieldWorldTimerManager::instance().currentTime().ticks);
}

void SetWorldTime(Gf::WorldTime time) {
    FieldWorldTimerManager& clock = FieldWorldTimerManager::instance();
    // The clock moves only by differences: from tick 100 to 70 it advances by -30.
    clock.advance((time - clock.currentTime()).ticks);
}

std::int32_t GetRecordTally() {
    return 0;
}

bool IsMessageWindowOpen() {
    return false;
}

std::int32_t GetGameCycle() {
    if (const FieldGalloonManager* record = FieldGalloonManager::live()) return record->counter();
    return gGameCycle.load();
}

void SetGameCycle(std::int32_t cycle) {
    if (FieldGalloonManager* record = FieldGalloonManager::live()) {
        record->setCounter(cycle);
        return;
    }
    // Kept apart from the record's counter; neither value is copied to the other.
    gGameCycle.store(cycle);
}

}  // namespace vireo::field::api
