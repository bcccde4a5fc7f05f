#include <app/common/loader/DatasheetLoader.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {
namespace {
constexpr std::uint32_t kRoleFramework = 1;
}

std::int32_t loadDatasheetFile(const FixedName& name, const FixedName&, const ds::DatasheetSchema&) {
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleFramework, "[Loader] no data-sheet loader: %s not loaded",
                     name.c_str());
    return -1;
}

std::int32_t unloadDatasheetFile(const FixedName& name) {
    debugPrintf("[Loader] no data-sheet loader: %s not unloaded\n", name.c_str());
    return -1;
}

}  // namespace vireo::loader
