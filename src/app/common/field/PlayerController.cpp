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

namespace {
std::atomic<std::uint32_t> gStateFlags{0};
}

std::uint32_t PlayerController::currentStateFlags() {
    return gStateFlags.load();
}

void PlayerController::setStateFlagsWithoutController(std::uint32_t flags) {
    gStateFlags.store(flags);
}

void PlayerController::currentMatrix(float out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

}  // namespace vireo::field
