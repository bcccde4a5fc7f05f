/*
 * Answers each update request with one debug report and -1, whatever the mode.
 */
#include <app/common/ds/ResidentDatasheets.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::ds::devutil {
namespace {
constexpr std::uint32_t kRoleFramework = 1;
}

std::int32_t updateResidentDatasheets(std::int32_t mode) {
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleFramework,
                     "[Datasheet] no data-sheet reader: resident update %d not done", mode);
    return -1;
}

std::int32_t loadResidentDatasheets() { return updateResidentDatasheets(kResidentLoad); }

std::int32_t reloadResidentDatasheets() {
    // Both results are dropped, so a reload makes two reports and still returns 0; only the plain
    // load passes -1 on.
    updateResidentDatasheets(kResidentUnload);
    updateResidentDatasheets(kResidentLoad);
    return 0;
}

}  // namespace vireo::ds::devutil
