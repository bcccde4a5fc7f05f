// What the action controller's source files share: the report file and role, and the stop
// for its own broken invariants.
#pragma once
#include <util/lib_sys/DebugLog.h>

#include <cstdint>
#include <cstdlib>

namespace vireo::scene::action_controller {

constexpr const char* kReportFile = "SceneActorActionController";
constexpr std::uint32_t kRolePlanner = 21;

// Our own invariants only (a null part 0, a second listener): data errors are reported and
// skipped instead.
#define VIREO_ACTION_CONTROLLER_STOP(...)                                                            \
    do {                                                                                             \
        ::vireo::reportDebugError(nullptr, ::vireo::scene::action_controller::kReportFile, __LINE__, \
                                  ::vireo::scene::action_controller::kRolePlanner, __VA_ARGS__);     \
        std::abort();                                                                                \
    } while (0)

}  // namespace vireo::scene::action_controller
