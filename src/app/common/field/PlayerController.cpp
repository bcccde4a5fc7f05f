#include <app/common/field/PlayerController.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {

PlayerController* PlayerController::getInstance() {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) debugPrintf("[Field] the player controller is not built yet\n");
    return nullptr;
}

std::int32_t PlayerController::currentPlayerHandle() {
    const PlayerController* controller = getInstance();
    return controller ? controller->playerHandle() : -1;
}

}  // namespace vireo::field
