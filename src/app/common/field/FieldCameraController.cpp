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

void FieldCameraController::start(std::uint32_t flags, const Matrix44* matrix, const float* fov, std::int32_t blend,
                                  const Matrix44* playerMatrix) {
    ThreadUtil::MutexExLock guard(lock_);
    running_ = false;  // a running camera ends first
    StartRecord record;
    record.flags = flags;
    record.hasMatrix = matrix != nullptr;
    record.hasFov = fov != nullptr;
    record.hasPlayerMatrix = playerMatrix != nullptr;
    if (matrix) record.matrix = *matrix;
    if (fov) record.fov = *fov;
    record.blend = blend;
    record.count = lastStart_.count + 1;
    lastStart_ = record;
    if ((flags & kStartNoBlend) == 0) {
        if (matrix) matrix_ = *matrix;
        if (fov) fov_ = *fov;
    }
    running_ = true;
}

void FieldCameraController::stop() {
    ThreadUtil::MutexExLock guard(lock_);
    running_ = false;
}

void FieldCameraController::resume() {
    ThreadUtil::MutexExLock guard(lock_);
    running_ = true;
}

bool FieldCameraController::isRunning() {
    ThreadUtil::MutexExLock guard(lock_);
    return running_;
}

std::int32_t FieldCameraController::setParameterSet(const FixedName& name) {
    ThreadUtil::MutexExLock guard(lock_);
    parameterSet_ = name.isEmpty() ? FixedName::fromText("fc_pc_common") : name;
    return 0;
}

FixedName FieldCameraController::parameterSetName() {
    ThreadUtil::MutexExLock guard(lock_);
    return parameterSet_;
}

void FieldCameraController::resetBehind(std::int32_t, const Matrix44& matrix) {
    ThreadUtil::MutexExLock guard(lock_);
    matrix_ = matrix;
}

void FieldCameraController::getCameraMatrix(Matrix44* out) {
    ThreadUtil::MutexExLock guard(lock_);
    *out = matrix_;
}

float FieldCameraController::getFov() {
    ThreadUtil::MutexExLock guard(lock_);
    return fov_;
}

void FieldCameraController::setStateBit(std::uint32_t mask, bool on) {
    ThreadUtil::MutexExLock guard(lock_);
    state_ = on ? state_ | mask : state_ & ~mask;
}

std::uint32_t FieldCameraController::stateWord() {
    ThreadUtil::MutexExLock guard(lock_);
    return state_;
}

void FieldCameraController::requestRefresh(bool setBit17) {
    ThreadUtil::MutexExLock guard(lock_);
    refresh_ = 1;
    if (setBit17) state_ |= kStateRefresh;
}

std::uint8_t FieldCameraController::refreshByte() {
    ThreadUtil::MutexExLock guard(lock_);
    return refresh_;
}

FieldCameraController::StartRecord FieldCameraController::lastStart() {
    ThreadUtil::MutexExLock guard(lock_);
    return lastStart_;
}

}  // namespace vireo::field
