/*
 * Holds the counter and the layer values and passes each new counter on through the host hooks,
 * reporting an absent hook once.
 */
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldLifeDurationManager.h>

namespace vireo::field {

std::int32_t FieldLifeDurationManager::setCounter(std::int64_t milliseconds) {
    counter_ = milliseconds;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.storeLifeDuration)
        hooks.storeLifeDuration(milliseconds);
    else
        api::sayAbsentOnce("the database's life duration");
    // counter_ must already hold the new value here. Three days, 259200000 ms, give record 2; less
    // than one day gives -1, which is raised to 0.
    const std::int64_t days = getDayCount() - 1;
    const std::int32_t record = std::int32_t(days < 0 ? 0 : days > INT32_MAX ? INT32_MAX : days);
    if (hooks.setDayRecord) return hooks.setDayRecord(record);
    api::sayAbsentOnce("the main state machine's day record");
    return 0;
}

void FieldLifeDurationManager::setRate(std::int32_t layer, float rate) {
    if (valid(layer)) rates_[layer] = rate;
}

void FieldLifeDurationManager::setDuration(std::int32_t layer, std::int64_t milliseconds) {
    if (valid(layer)) durations_[layer] = milliseconds;
}

}  // namespace vireo::field
