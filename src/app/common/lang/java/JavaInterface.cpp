#include <app/common/lang/java/JavaInterface.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::lang::java {
namespace {
constexpr std::uint32_t kReportRoleScript = 8;  // system programmer
}

std::int32_t JavaVm::callStatic(const FixedName* first, const FixedName* scriptId, const char* extra) {
    const char* id = scriptId ? scriptId->c_str() : "";
    const char* name = first ? first->c_str() : "";
    reportDebugError(nullptr, __FILE__, __LINE__, kReportRoleScript, "[JavaVm] no script machine: %s for <%s> not run",
                     name, id);
    return kScriptCallAbsent;
}

}  // namespace vireo::lang::java
