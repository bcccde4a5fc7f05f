/*
 * Stores the clock mode after a range check: 0, 1 and 2 are kept, while -1 or 3 leaves the earlier
 * mode.
 */
#include <app/common/gui/product/tarka/FieldMenu.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::gui::tarka::field {
namespace {

constexpr std::uint32_t kReportRole = 18;

}  // namespace

void FieldMenu::setClockMode(std::int32_t mode) {
    if (mode < 0 || mode >= kClockModeCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "存在しない時計モードを設定しようとしている！<%d>", mode);
        return;
    }
    clockMode_ = mode;
}

}  // namespace vireo::gui::tarka::field
