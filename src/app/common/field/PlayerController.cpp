#include <app/common/field/PlayerController.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {

namespace {
std::atomic<PlayerController*> gController{nullptr};
}

PlayerController::PlayerController() : lock_(ThreadUtil::createLockRecord("PlayerController")) {}

PlayerController::~PlayerController() { ThreadUtil::destroyLockRecord(lock_, "PlayerController"); }

PlayerController* PlayerController::getInstance() {
    PlayerController* controller = gController.load();
    static std::atomic<bool> logged{false};
    if (!controller && !logged.exchange(true)) debugPrintf("[Field] no player controller exists\n");
    return controller;
}

PlayerController* PlayerController::create() {
    if (PlayerController* c = gController.load()) return c;
    auto* c = new PlayerController();
    gController.store(c);
    return c;
}

void PlayerController::destroy() { delete gController.exchange(nullptr); }

void PlayerController::setPlayer(std::int32_t objectId, std::int32_t handle, std::int32_t second,
                                 std::int32_t third) {
    ThreadUtil::MutexExLock guard(lock_);
    objectId_ = objectId;
    handles_[0] = handle;
    handles_[1] = second;
    handles_[2] = third;
}

void PlayerController::copyWorldMatrix(float out[16]) {
    ThreadUtil::MutexExLock guard(lock_);
    for (int i = 0; i < 16; ++i) out[i] = matrix_[i];
}

void PlayerController::setWorldMatrix(const float m[16]) {
    ThreadUtil::MutexExLock guard(lock_);
    for (int i = 0; i < 16; ++i) matrix_[i] = m[i];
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
    if (PlayerController* c = gController.load()) return c->copyWorldMatrix(out);
    for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

}  // namespace vireo::field
