// The field camera's parameter sets: the "r_fldcam" record by name, its values through the
// setters, the character fade and the camera's collision bodies.
#include <app/common/field/FieldCameraController.h>

#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldPlayerRailCamera.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::field {
namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr std::uint32_t kDataFaultRole = 19;

// The record of that name in any loaded sheet with its sheet's record size.
const std::uint8_t* findParameterRecord(const FixedName& name, std::uint32_t* recordSize) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (!manager) return nullptr;
    struct Finder : ds::DatasheetManager::IDatasheetObjectWalker {
        FixedName name;
        const std::uint8_t* record = nullptr;
        std::uint32_t size = 0;
        void visit(ds::Datasheet* sheet) override {
            if (record || !sheet->hasBody()) return;
            if (const std::uint8_t* r = sheet->body().findRow(name)) {
                record = r;
                size = sheet->body().recordSize();
            }
        }
    } finder;
    finder.name = name;
    manager->walk(&finder);
    *recordSize = finder.size;
    return finder.record;
}

}  // namespace

bool FieldCameraController::riding_() const { return FieldInterface::isRiding(); }

void FieldCameraController::setParameterSet(const FixedName& name) {
    FixedName wanted = name.isEmpty() ? FixedName::fromText(kFieldCameraCommonSet) : name;
    std::uint32_t size = 0;
    const std::uint8_t* record = findParameterRecord(wanted, &size);
    if (record && size < kFieldCameraRecordSize) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataFaultRole,
                         "カメラパラメータ<%s>のレコードが短すぎます (%u)", wanted.c_str(), size);
        record = nullptr;
    }
    if (!record && wanted != FixedName::fromText(kFieldCameraCommonSet)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataFaultRole, "カメラパラメータ<%s>が見つかりません",
                         wanted.c_str());
        wanted = FixedName::fromText(kFieldCameraCommonSet);
        record = findParameterRecord(wanted, &size);
        if (record && size < kFieldCameraRecordSize) record = nullptr;
    }
    if (!record) plat::os::fatal("[FieldCamera] no camera parameter record \"%s\"", wanted.c_str());
    ThreadUtil::MutexExLock guard(lock_);
    parameterSet_ = wanted;
    record_ = record;
}

FixedName FieldCameraController::parameterSetName() {
    ThreadUtil::MutexExLock guard(lock_);
    return parameterSet_;
}

FieldCameraParameters FieldCameraController::parameters() {
    ThreadUtil::MutexExLock guard(lock_);
    return params_;
}

void FieldCameraController::applyParameters() {
    const std::uint8_t* record;
    {
        ThreadUtil::MutexExLock guard(lock_);
        record = record_;
    }
    if (!record) return;
    FieldCameraRecord r;
    readFieldCameraRecord(record, &r);
    setRunStopMoveSpeed(r.runStopMoveSpeed);
    setPullup(r.pullupTimeAtJump, r.pullupLimitAngle * kDegreesToRadians);
    setFieldOfView(84.0f);
    setClipDistances(r.nearClip, r.farClip);
    setAspectRate(r.aspect);
    setInterpolationTime(r.interpolationTime);
    setRailSwitchAngle(r.railSwitchAngle);
    setRailYOffset(r.railYOffset);
    setRailFollowing(r.railFollowingDistance, r.railFollowingRate);
    setFollowing(r.followingSpeedRate, std::int32_t(r.delayFrames));
    setFreeCameraParameters(r.aimHeight, r.aimHeightWatchingFoot, r.distanceAtStop, r.distanceAtMoving,
                            r.distanceWatchingFoot, r.compositionAimRate,
                            r.compositionChangeAngle * kDegreesToRadians, r.aimRotationSpeedAtMoving);
    setRotationSpeedRates(r.pitchSpeedRate, r.yawSpeedRate, r.pitchSpeedRateAtIdle, r.yawSpeedRateAtIdle);
    setPitchLimit(r.pitchLimitAngle * kDegreesToRadians);
    setYawAttenuation(r.yawAttenuation, r.yawAttenuationRunning);
    setPitchAttenuation(r.pitchAttenuation, r.pitchAttenuationRunning);
    setCameraRadius(r.cameraRadius);
    setInterpolationRates(r.rateAtForward, r.rateAtBack, r.rateAtForwardRunning, r.rateAtBackRunning,
                          r.collisionRateX, r.collisionRateY, r.collisionRateZ);
    setCharacterAlpha(r.characterAlphaTime, r.alphaDistanceMin, r.alphaDistanceMax, r.alphaDistanceMinPc,
                      r.alphaDistanceMaxPc);
    ThreadUtil::MutexExLock guard(lock_);
    releaseCollisionBodies_();
    createCollisionBodies_();
}

void FieldCameraController::setFreeCameraParameters(float aimHeight, float watchingFootAimHeight, float distanceAtStop,
                                                     float distanceAtMoving, float watchingFootDistance,
                                                     float compositionAimRate, float compositionChangeAngle,
                                                     float aimRotationSpeed) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.aimHeight = aimHeight < 0.0f ? 0.0f : aimHeight;
    params_.aimHeightWatchingFoot = watchingFootAimHeight;
    params_.distanceAtStop = distanceAtStop;
    params_.distanceAtMoving = distanceAtMoving;
    params_.distanceWatchingFoot = watchingFootDistance;
    params_.compositionAimRate = compositionAimRate;
    params_.compositionChangeAngle = compositionChangeAngle;
    params_.aimRotationSpeed = aimRotationSpeed;
    context_.nearDistance = std::fmin(distanceAtStop, distanceAtMoving);
    context_.farDistance = std::fmax(distanceAtStop, distanceAtMoving);
    context_.targetDistance = context_.nearDistance;
    context_.compositionAimRate = compositionAimRate;
    context_.leadRate = aimRotationSpeed;
}

void FieldCameraController::setRunStopMoveSpeed(float v) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.runStopMoveSpeed = v;
}

void FieldCameraController::setPullup(float time, float angle) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.pullupTime = time;
    params_.pullupAngle = angle;
}

void FieldCameraController::setClipDistances(float n, float f) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.nearClip = n < 0.1f ? 0.1f : n;
    params_.farClip = f;
}

void FieldCameraController::setAspectRate(float v) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.aspect = v;
}

void FieldCameraController::setCharacterAlpha(float time, float distanceMin, float distanceMax, float distanceMinPc,
                                              float distanceMaxPc) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.characterAlphaTime = time;
    params_.alphaDistanceMin = distanceMin;
    params_.alphaDistanceMax = distanceMax;
    params_.alphaDistanceMinPc = distanceMinPc;
    params_.alphaDistanceMaxPc = distanceMaxPc;
}

void FieldCameraController::setInterpolationTime(float seconds) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.interpolationTime = seconds;
}

void FieldCameraController::setFieldOfView(float degrees) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.fieldOfView = degrees;
}

void FieldCameraController::setCameraRadius(float radius) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.cameraRadius = radius;
    context_.cameraRadius = radius;
}

void FieldCameraController::setFollowing(float rate, std::int32_t delay) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.followingRate = rate;
    params_.followingDelay = delay;
}

void FieldCameraController::setInterpolationRates(float forward, float back, float forwardRunning, float backRunning,
                                                  float x, float y, float z) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.rateAtForward = forward;
    params_.rateAtBack = back;
    params_.rateAtForwardRunning = forwardRunning;
    params_.rateAtBackRunning = backRunning;
    params_.collisionRateX = x < 1.0f ? 500.0f : x;
    params_.collisionRateY = y;
    params_.collisionRateZ = z < 1.0f ? 500.0f : z;
}

void FieldCameraController::setRotationSpeedRates(float x, float y, float xIdle, float yIdle) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.pitchSpeedRate = x;
    params_.yawSpeedRate = y;
    params_.pitchSpeedRateAtIdle = xIdle;
    params_.yawSpeedRateAtIdle = yIdle;
}

void FieldCameraController::setPitchLimit(float radians) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.pitchLimit = radians;
    context_.pitch.limit = radians;
    context_.yaw.limit = 8.0f * 3.1415927f;
}

void FieldCameraController::setYawAttenuation(float rate, float running) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.yawAttenuation = rate;
    params_.yawAttenuationRunning = running;
}

void FieldCameraController::setPitchAttenuation(float rate, float running) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.pitchAttenuation = rate;
    params_.pitchAttenuationRunning = running;
}

void FieldCameraController::setRailFollowing(float distance, float rate) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.railFollowingDistance = distance;
    params_.railFollowingRate = rate;
    for (FieldPlayerRailCamera* r : rails_) {
        r->followingDistance = distance;
        r->followingRate = rate;
    }
}

void FieldCameraController::setRailYOffset(float v) {
    ThreadUtil::MutexExLock guard(lock_);
    params_.railYOffset = v;
    for (FieldPlayerRailCamera* r : rails_) r->yOffset = v;
}

void FieldCameraController::setRailSwitchAngle(float v) {
    ThreadUtil::MutexExLock guard(lock_);
    // As stored: the sheet's value is taken as radians.
    params_.railSwitchThreshold = std::fabs(std::sin(v / 2.0f));
}

void FieldCameraController::applyCharacterAlpha() {
    ThreadUtil::MutexExLock guard(lock_);
    if (cameraObject_ < 0) return;
    // The field root keeps no fade value yet: none is handed.
    const float fade = 0.0f;
    scene::api::SetCameraCharacterAlpha(cameraObject_, 1, params_.alphaDistanceMin, params_.alphaDistanceMax,
                                        params_.alphaDistanceMinPc, params_.alphaDistanceMaxPc, fade, 0);
}

RD::RigidBody* FieldCameraController::collisionBody(std::int32_t i) {
    ThreadUtil::MutexExLock guard(lock_);
    return i >= 0 && i < 3 ? bodies_[i] : nullptr;
}

void FieldCameraController::createCollisionBodies_() {
    RD::World* world = scene::Scene::physicsWorld();
    if (!world || !world->IsInitialized()) return;
    for (std::int32_t i = 0; i < 3; ++i) {
        RD::RigidBody* body = world->CreateRigidBody();
        if (!body) continue;
        RD::Shape* shape = i == 0 ? body->AddSphereShape(params_.nearClip)
                                  : body->AddCapsuleShape(context_.cameraRadius,
                                                          i == 1 ? context_.nearDistance : context_.farDistance);
        if (shape) shape->SetCollisionGroup(kCollisionGroup);
        body->SetCollisionGroup(kCollisionGroup);
        // Nothing places them: left active they would stand at the world's origin, in the way
        // of every ray, sweep and body there (the heroine's ground and area casts first).
        body->SetActive(false);
        bodies_[i] = body;
    }
}

void FieldCameraController::releaseCollisionBodies_() {
    RD::World* world = scene::Scene::physicsWorld();
    const bool live = world && world->IsInitialized();
    for (RD::RigidBody*& body : bodies_) {
        if (body && live) {
            while (RD::Shape* s = body->GetFirstShape()) body->RemoveShape(s);
            delete body;
        }
        body = nullptr;
    }
}

}  // namespace vireo::field
