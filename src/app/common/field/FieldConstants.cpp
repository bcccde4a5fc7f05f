/*
 * Answers zero for every index; only getIntConstant() logs, naming just the first index asked for.
 */
#include "FieldConstants.h"

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {

float getFloatConstant(std::int32_t) {
    return 0.0f;
}

std::int32_t getIntConstant(std::int32_t index) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) debugPrintf("[Field] no field integer constants: entry %d reads 0\n", index);
    return 0;
}

}  // namespace vireo::field
