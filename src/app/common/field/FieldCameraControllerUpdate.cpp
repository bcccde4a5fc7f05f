// The field camera's frame: the request's update, the trigger evaluation, the blends between
// free, rail and event cameras, the free camera's input and the hand-over after events.
#include <app/common/field/FieldCameraController.h>

#include <app/common/field/FieldCameraServices.h>
#include <app/common/field/FieldCameraControllerLocal.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldPlayerRailCamera.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/camera/CameraMath.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_gf/Ease.h>

#include <algorithm>
#include <cmath>

namespace vireo::field {
namespace {

constexpr float kPi = 3.1415927f;
constexpr std::uint32_t kAutoCameraMode = 1u << 2;

bool configFlag(std::int32_t bit) { return cameraConfigFlag(bit); }

bool isBlendToRail(CameraState s) {
    return s == STATE_FREE_TO_RAIL || s == STATE_POINT_TO_RAIL || s == STATE_ANY_TO_RAIL || s == STATE_RAIL_TO_RAIL;
}
bool isFromEvent(CameraState s) { return s >= STATE_ANY_TO_FREE && s <= STATE_ANY_TO_POINT; }

// The scene's frame in the field player's seconds.
float sceneStep() {
    const scene::Scene* s = scene::Scene::getInstance();
    return s ? float(s->frameMsScaled()) * 0.032f / 30.0f : 0.0f;
}

}  // namespace

void FieldCameraController::update(const FieldCameraRequest& request) {
    ThreadUtil::MutexExLock guard(lock_);
    update_(request);
}

void FieldCameraController::resetWithRequest(std::uint32_t flags, const Matrix44& base) {
    ThreadUtil::MutexExLock guard(lock_);
    resetFromMatrix_(flags, base);
}

void FieldCameraController::smoothPlayerPosition_(Vector* position) {
    history_[historyIndex_] = *position;
    historyIndex_ = (historyIndex_ + 1) % 3;
    for (const Vector& h : history_)
        if (h.distance3(*position) > 1.0f) return;
    *position = Vector((history_[0].x + history_[1].x + history_[2].x) / 3.0f,
                       (history_[0].y + history_[1].y + history_[2].y) / 3.0f,
                       (history_[0].z + history_[1].z + history_[2].z) / 3.0f, 1.0f);
}

float FieldCameraController::easeFieldOfView_() {
    float target = params_.fieldOfView;
    if (riding_()) {
        if (const scene::Scene* s = scene::Scene::getInstance())
            target = s->fieldCameraParams().ridingFieldOfView * 180.0f / kPi;
    }
    context_.fieldOfView += (target - context_.fieldOfView) * 0.1f;
    return context_.fieldOfView;
}

void FieldCameraController::update_(const FieldCameraRequest& request) {
    if (request.flags & FieldCameraRequest::kResetComposition) {
        context_.setAnglesFromDirection(request.facing, false);
        sendTrigger_(TRG_RESET);
    }
    if ((flags_ & kStarted) == 0) return;

    Vector player = request.playerPosition;
    player.w = 1.0f;
    smoothPlayerPosition_(&player);

    cameraOffset_ = request.cameraOffset;
    const Matrix44 cam = context_.camera;
    context_.advanceComposition(request.timeStep, cam, player, request.composition.x);
    if ((request.flags & FieldCameraRequest::kKeepDistanceIndex) == 0)
        context_.distanceIndex = (request.flags & FieldCameraRequest::kMoving) ? 1 : 0;
    if (request.flags & FieldCameraRequest::kResetComposition)
        context_.targetDistance = context_.distanceIndex ? context_.farDistance : context_.nearDistance;
    context_.clock += request.timeStep;

    evaluateTriggers_(cam, player);

    if (request.flags & FieldCameraRequest::kMoving) flags_ |= kMoving;
    else flags_ &= ~std::uint32_t(kMoving);
    const CameraState state = context_.getState();
    goingFree_ = state == STATE_RAIL_TO_FREE || state == STATE_ANY_TO_FREE;
    bool initialisedNow = false;

    switch (state) {
    case STATE_INIT: {
        context_.resetFree(context_.farDistance);
        if (hasRailCamera()) {
            Matrix44 m;
            Vector aim;
            float fov = 0.0f, n = 0.0f, f = 0.0f;
            std::int32_t index = 0;
            const bool railFov = followRails_(&m, player, &fov, cam, &index, &n, &f, &aim, false);
            context_.fieldOfView = railFov ? fov : easeFieldOfView_();
            context_.nearClip = n;
            context_.farClip = f;
            context_.setCamera(m, aim);
            sendTrigger_(TRG_INIT_RAIL);
            flags_ |= kInitialised;
        } else {
            actor_.resetCamera(false, 0.0f);
            context_.setCamera(actor_.basis, actor_.aim);
            context_.setDistanceFromPoints(actor_.basis.row[3], actor_.aim);
            easeFieldOfView_();
            sendTrigger_(TRG_INIT_FREE);
            flags_ |= kInitialised;
            initialisedNow = true;
        }
        break;
    }
    case STATE_FREE:
    case STATE_FREE_ON_RAIL:
        updateLookAtRequests_(sceneStep());
        updateFree_(request);
        context_.setCamera(actor_.basis, actor_.aim);
        context_.nearClip = params_.nearClip;
        context_.farClip = params_.farClip;
        context_.setDistanceFromPoints(actor_.basis.row[3], actor_.aim);
        easeFieldOfView_();
        break;
    case STATE_RAIL: {
        removeFindRequests_();
        if (forceReset_) {
            flags_ |= kResetSmoothing;
            forceReset_ = false;
        }
        Matrix44 m = context_.camera;
        Vector aim = context_.aim;
        float fov = 0.0f, n = context_.nearClip, f = context_.farClip;
        std::int32_t index = 0;
        const bool railFov = followRails_(&m, player, &fov, cam, &index, &n, &f, &aim, false);
        context_.fieldOfView = railFov ? fov : easeFieldOfView_();
        context_.nearClip = n;
        context_.farClip = f;
        context_.setCamera(m, aim);
        actor_.resetCamera(true, context_.yaw.value + kPi);
        break;
    }
    case STATE_FREE_TO_RAIL:
    case STATE_RAIL_TO_FREE:
    case STATE_FREE_TO_POINT:
    case STATE_RAIL_TO_POINT:
    case STATE_POINT_TO_FREE:
    case STATE_POINT_TO_RAIL:
    case STATE_ANY_TO_FREE:
    case STATE_ANY_TO_RAIL:
    case STATE_ANY_TO_POINT:
    case STATE_RAIL_TO_RAIL: {
        removeFindRequests_();
        if (state == STATE_RAIL_TO_FREE) {
            actor_.clearInput();
            actor_.step(request.ticks);
        }
        if (state == STATE_ANY_TO_FREE && isPlayerOperationEnabled()) updateFree_(request);
        Matrix44 source;
        float sourceFov;
        std::int32_t duration;
        if (isFromEvent(state) && (flags_ & kEventSnapshot)) {
            source = eventCamera_;
            sourceFov = eventFieldOfView_;
            duration = eventDuration_;
        } else {
            if (!isFromEvent(state) && !pendingRail_.isEmpty()) {
                clearRailCamera_();
                setRailCamera_(pendingRail_, 0);
                pendingRail_ = FixedName{};
            }
            source = context_.camera;
            sourceFov = context_.fieldOfView;
            duration = -1;
        }
        const std::int32_t answer = blendTo_(state, player, source, sourceFov, duration);
        if (forceReset_) {
            flags_ |= kResetSmoothing;
            flags_ &= ~std::uint32_t(kEventSnapshot);
            sendTrigger_(TRG_FINISH);
        } else if (answer != 0) {
            flags_ &= ~std::uint32_t(kEventSnapshot);
            sendTrigger_(answer < 0 ? TRG_CANCEL : TRG_FINISH);
        }
        break;
    }
    default:
        break;
    }

    const Matrix44 now = context_.camera;
    context_.setAnglesFromDirection(now.row[2], goingFree_);
    if (initialisedNow) flags_ |= kInitialisedNow;
    else flags_ &= ~std::uint32_t(kInitialisedNow);
    flags_ &= ~std::uint32_t(kCutNow);
}

void FieldCameraController::evaluateTriggers_(const Matrix44& cam, const Vector& player) {
    const CameraState state = context_.getState();
    bool keepSpecial = false;
    switch (state) {
    case STATE_INIT:
        if (flags_ & kInitialised) sendTrigger_(hasRailCamera() ? TRG_TO_RAIL : TRG_TO_FREE);
        break;
    case STATE_FREE:
        keepSpecial = true;
        if (flags_ & kPointRequested) {
            sendTrigger_(TRG_TO_POINT);
        } else if (hasRailCamera()) {
            bool facing = false;
            if (flags_ & kSoftRailEntry) {
                Matrix44 m;
                Vector aim;
                float fov = 0.0f, n = 0.0f, f = 0.0f;
                std::int32_t index = 0;
                followRails_(&m, player, &fov, cam, &index, &n, &f, &aim, false);
                facing = isFacingRail_(m, cam);
            }
            sendTrigger_((flags_ & kSoftRailEntry) && !facing ? TRG_FREE_ON_RAIL : TRG_TO_RAIL);
        }
        break;
    case STATE_RAIL:
    case STATE_FREE_ON_RAIL:
        if (flags_ & kPointRequested) {
            sendTrigger_(TRG_TO_POINT);
        } else if (!hasRailCamera()) {
            sendTrigger_(TRG_TO_FREE);
            keepSpecial = true;
        } else if (!pendingRail_.isEmpty()) {
            sendTrigger_(TRG_RAIL_TO_RAIL);
            clearRailCamera_();
            setRailCamera_(pendingRail_, 0);
            pendingRail_ = FixedName{};
        }
        break;
    case STATE_INIT_FORCE:
        flags_ &= ~std::uint32_t(kInitialised);
        sendTrigger_(TRG_RESET);
        break;
    default:
        break;
    }
    if (!keepSpecial) clearSpecialMode_();
}

bool FieldCameraController::isFacingRail_(const Matrix44& rail, const Matrix44& cam) const {
    const Vector& a = rail.row[2];
    const Vector& b = cam.row[2];
    const float d = a.x * b.x + a.y * b.y + a.z * b.z;
    return d >= 0.0f && d > 1.0f - params_.railSwitchThreshold;
}

bool FieldCameraController::blendDone_(const Matrix44& blended, const Matrix44& target, float blendedFov,
                                       float targetFov) const {
    Vector a(0.0f, 0.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 0.0f, 0.0f);
    for (int r : {0, 1, 3}) {
        a.x += blended.row[r].x, a.y += blended.row[r].y, a.z += blended.row[r].z;
        b.x += target.row[r].x, b.y += target.row[r].y, b.z += target.row[r].z;
    }
    return a.distanceSquared3(b) < 0.1f && std::fabs(blendedFov - targetFov) < 0.1f;
}

std::int32_t FieldCameraController::blendTo_(CameraState state, const Vector& player, const Matrix44& source,
                                             float sourceFov, std::int32_t duration) {
    if (!context_.blendStarted) {
        context_.blendStartCamera = source;
        context_.blendStartFieldOfView = sourceFov;
        context_.blendStart = context_.clock;
        context_.blendDuration = duration < 0 ? params_.interpolationTime : float(duration);
        context_.blendStarted = true;
        if (record_) {
            FieldCameraRecord r;
            readFieldCameraRecord(record_, &r);
            params_.interpolationTime = r.interpolationTime;
        }
    }
    Matrix44 target;
    float targetFov;
    float n = params_.nearClip, f = params_.farClip;
    if (isBlendToRail(state)) {
        if (!hasRailCamera()) return -1;
        Vector aim;
        float fov = 0.0f;
        std::int32_t index = 0;
        const bool railFov = followRails_(&target, player, &fov, context_.camera, &index, &n, &f, &aim, false);
        targetFov = railFov ? fov : easeFieldOfView_();
    } else if (state == STATE_FREE_TO_POINT || state == STATE_RAIL_TO_POINT || state == STATE_FREE_ON_RAIL_TO_POINT) {
        target = context_.camera;
        targetFov = easeFieldOfView_();
    } else {
        target = actor_.basis;
        targetFov = easeFieldOfView_();
    }

    Matrix44 blended;
    float fov;
    bool finished;
    if (flags_ & kCutRequested) {
        flags_ &= ~std::uint32_t(kCutRequested);
        flags_ |= kCutNow;
        blended = target;
        fov = targetFov;
        finished = true;
    } else if (duration != 0) {
        float t;
        if (context_.blendDuration <= 0.01f) {
            flags_ |= kSnap;
            t = 1.0f;
        } else {
            t = (context_.clock - context_.blendStart) / context_.blendDuration;
        }
        const float e = std::clamp(Gf::easeSineIn(t), 0.0f, 1.0f);
        finished = e >= 1.0f;
        camera::blendCameraMatrix(&blended, context_.blendStartCamera, target, e, false, 0.0f);
        const float tc = std::clamp(t, 0.0f, 1.0f);
        fov = context_.blendStartFieldOfView + (targetFov - context_.blendStartFieldOfView) * tc;
        if (blendDone_(blended, target, fov, targetFov)) finished = true;
    } else {
        blended = target;
        fov = targetFov;
        finished = true;
    }
    const Vector& e = blended.row[3];
    const Vector& fw = blended.row[2];
    context_.setCamera(blended, Vector(e.x + fw.x, e.y + fw.y, e.z + fw.z, 1.0f));
    context_.fieldOfView = fov;
    context_.nearClip = n;
    context_.farClip = f;
    if (finished) context_.blendStarted = false;
    return finished ? 1 : 0;
}

void FieldCameraController::updateFree_(const FieldCameraRequest& request) {
    if ((request.flags & FieldCameraRequest::kResetFree) || forceReset_) {
        actor_.resetCamera(false, 0.0f);
        flags_ |= kResetSmoothing;
        forceReset_ = false;
    } else if (request.flags & FieldCameraRequest::kTurnToYaw) {
        actor_.turn(0.0f, request.yaw);
    }
    camera::CameraInput in;
    if ((request.flags & FieldCameraRequest::kNoInput) == 0) {
        in.movement = request.movement;
        const FieldInterface* root = FieldInterface::getInstance();
        if (root && (root->getModeWord() & kAutoCameraMode)) {
            in.pitch = std::int32_t(200.0f * scriptPitch_);
            in.yaw = std::int32_t(150.0f * scriptYaw_);
        } else {
            const float pitch = 200.0f * request.verticalStick;
            const float yaw = 150.0f * request.horizontalStick;
            in.pitch = std::int32_t(configFlag(0) ? -pitch : pitch);
            in.yaw = std::int32_t(configFlag(1) ? -yaw : yaw);
        }
    }
    actor_.setInput(in);
    actor_.riding = riding_();
    actor_.step(request.ticks);
    context_.setCamera(actor_.basis, actor_.aim);
}

void FieldCameraController::resetFromMatrix_(std::uint32_t, const Matrix44& base) {
    FieldCameraRequest r;
    r.playerPosition = Vector(base.row[3].x, base.row[3].y, base.row[3].z, 1.0f);
    r.facing = Vector(base.row[2].x, base.row[2].y, base.row[2].z, 0.0f);
    r.flags = FieldCameraRequest::kMoving | FieldCameraRequest::kResetComposition;
    r.timeStep = 0.0f;
    r.ticks = 0;
    update_(r);
}

void FieldCameraController::resetFromCamera_(std::uint32_t flags, const Matrix44* base, bool keepDistanceIndex) {
    Matrix44 m;
    if (base) m = *base;
    else m.setIdentity();
    FieldCameraRequest r;
    r.playerPosition = Vector(m.row[3].x, m.row[3].y, m.row[3].z, 1.0f);
    r.facing = Vector(m.row[2].x, m.row[2].y, m.row[2].z, 0.0f);
    r.flags = FieldCameraRequest::kMoving | FieldCameraRequest::kResetComposition;
    if (keepDistanceIndex) r.flags |= FieldCameraRequest::kKeepDistanceIndex;
    r.timeStep = 0.0f;
    r.ticks = 0;
    (void)flags;
    update_(r);
}

void FieldCameraController::resumeFieldCamera(std::uint32_t resumeFlags, const Matrix44* cam, const float* fov,
                                              std::int32_t duration, const Matrix44* base) {
    ThreadUtil::MutexExLock guard(lock_);
    if ((flags_ & kStarted) == 0) return;
    flags_ |= kResumeNotify;
    if (IFieldCameraZoneNotices* n = fieldCameraZoneNotices()) n->onFieldCameraResumed();
    if ((resumeFlags & 4u) == 0) {
        if (cam && fov) {
            eventCamera_ = *cam;
            eventAim_ = Vector(0.0f, 0.0f, 0.0f, 1.0f);
            eventFieldOfView_ = *fov;
            eventDuration_ = duration;
            context_.blendStarted = false;
            flags_ |= kEventSnapshot;
            if ((resumeFlags & 2u) && base) {
                resetFromMatrix_(resumeFlags, *base);
            } else {
                if (resumeFlags & 1u) {
                    context_.setAnglesFromDirection(cam->row[2], configFlag(2));
                    actor_.resetCamera(true, context_.yaw.value + kPi);
                }
                resetFromCamera_(resumeFlags, base, true);
            }
        } else {
            flags_ &= ~std::uint32_t(kEventSnapshot);
        }
    }
    flags_ |= kSnap | kEventResumed;
    context_.clearPendingSide();
    if (cameraObject_ >= 0) scene::api::PostCommand(cameraObject_, 10, "FieldCameraController::resumeFieldCamera", 0);
}

void FieldCameraController::getCameraMatrix(Matrix44* out, Vector* aim) {
    ThreadUtil::MutexExLock guard(lock_);
    *out = context_.camera;
    if (aim) *aim = context_.aim;
}

float FieldCameraController::getFieldOfView() {
    ThreadUtil::MutexExLock guard(lock_);
    return context_.fieldOfView;
}

void FieldCameraController::getClipDistances(float* n, float* f) {
    ThreadUtil::MutexExLock guard(lock_);
    *n = context_.nearClip;
    *f = context_.farClip;
}

void FieldCameraController::getCameraOffset(Vector* out) {
    ThreadUtil::MutexExLock guard(lock_);
    *out = cameraOffset_;
}

void FieldCameraController::computeStartCamera(Matrix44* out, const Matrix44& base) {
    easeFieldOfView_();
    const Vector aim(base.row[3].x, base.row[3].y + params_.aimHeight, base.row[3].z, 1.0f);
    Vector back(-base.row[2].x, -base.row[2].y, -base.row[2].z, 0.0f);
    back.normalize3(back);
    const float d = context_.farDistance;
    const Vector eye(aim.x + back.x * d, aim.y + back.y * d, aim.z + back.z * d, 1.0f);
    camera::lookAtFrame(out, eye, aim);
}

void FieldCameraController::computeStartCameraLocked(Matrix44* out, const Matrix44& base) {
    ThreadUtil::MutexExLock guard(lock_);
    computeStartCamera(out, base);
}

}  // namespace vireo::field
