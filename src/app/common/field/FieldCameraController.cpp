#include <app/common/field/FieldCameraController.h>

#include <atomic>

namespace vireo::field {
namespace {
std::atomic<FieldCameraController*> gCamera{nullptr};
}

FieldCameraController::FieldCameraController() : lock_(ThreadUtil::createLockRecord("FieldCameraController")) {}

FieldCameraController::~FieldCameraController() { ThreadUtil::destroyLockRecord(lock_, "FieldCameraController"); }

FieldCameraController* FieldCameraController::getInstance() { return gCamera.load(); }

FieldCameraController* FieldCameraController::create() {
    if (FieldCameraController* c = gCamera.load()) return c;
    auto* c = new FieldCameraController();
    gCamera.store(c);
    return c;
}

void FieldCameraController::destroy() { delete gCamera.exchange(nullptr); }

void FieldCameraController::setStickInput(const Varn::Kiva::Engine::Math::Vector& stick) {
    ThreadUtil::MutexExLock guard(lock_);
    stick_ = stick;
}

Varn::Kiva::Engine::Math::Vector FieldCameraController::stickInput() {
    ThreadUtil::MutexExLock guard(lock_);
    return stick_;
}

}  // namespace vireo::field
