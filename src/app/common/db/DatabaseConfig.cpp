/*
 * Gives fixed negative answers to the content, flag and zone queries, while the difficulty is the
 * one value held here, readable and writable from different threads.
 */
#include <app/common/db/DatabaseConfig.h>

#include <atomic>

#include <util/lib_sys/DebugLog.h>

namespace vireo::db {

bool hasDatabaseConfig() { return false; }

bool getConfigFlag(std::int32_t bit) {
    reportDebugError(nullptr, __FILE__, __LINE__, 0, "[db] configuration flag %d asked without the database", bit);
    return false;
}

bool isDlcAvailable(std::int32_t) { return false; }

bool raiseDlcEmptyPackageFlag() {
    debugPrintf("[db] empty-package flag not raised: no game database\n");
    return false;
}

std::int32_t getCurrentZoneId() { return -1; }

namespace {
// Starts at 1; the setter stores whatever it is given, with no range check.
std::atomic<std::int32_t> gDifficulty{1};
}

std::int32_t getDifficulty() { return gDifficulty.load(); }

namespace testing {
void setDifficulty(std::int32_t difficulty) { gDifficulty = difficulty; }
}  // namespace testing

}  // namespace vireo::db
