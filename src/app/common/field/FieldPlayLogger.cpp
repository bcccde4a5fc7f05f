/*
 * Guards a fixed table of counters with the same index check on reading and writing, and stamps
 * the world time when the party's equipment is asked for.
 */
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldPlayLogger.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field {

std::int32_t FieldPlayLogger::getValue(std::int32_t index) const {
    // The unsigned cast lets one comparison refuse negative indices too: -1 becomes 4294967295,
    // far above 256.
    if (std::uint32_t(index) >= std::uint32_t(kCounters)) {
        debugPrintf("[PlayLog] counter %d does not exist\n", index);
        return 0;
    }
    return values_[index];
}

void FieldPlayLogger::setValue(std::int32_t index, std::int32_t value) {
    if (std::uint32_t(index) >= std::uint32_t(kCounters)) {
        debugPrintf("[PlayLog] counter %d does not exist\n", index);
        return;
    }
    values_[index] = value;
}

std::int32_t FieldPlayLogger::logPartyEquipment() {
    equipmentTime_ = api::GetWorldTime();
    api::sayAbsentOnce("the party's equipment for the play log");
    return 0;
}

}  // namespace vireo::field
