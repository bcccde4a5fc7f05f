/*
 * Runs camera commands against a scene camera: activating with a timed blend or deactivating at
 * once, moving along a path, and one-shot settings of view, field of view and projection. A
 * command links itself to the manager on construction, and its run() does one step per call until
 * it calls end(). State shared through CinemaCamera, such as its matrix and flags, is read here
 * under the manager's camera lock. Ending clears the camera's active control, gives a waiting
 * script its id back, and detaches from the scene last. Angles are kept in degrees and turned into
 * radians where they reach the scene camera.
 */
#include "CinemaCameraController.h"

#include <app/common/cinema/CinemaCameraPath.h>
#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/core/Scene.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <algorithm>
#include <cmath>

namespace vireo::cinema {
namespace {

using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Quaternion;
using ::Varn::Kiva::Engine::Math::Vector;

constexpr float kPi = 3.1415927f;
constexpr float kDegToRad = kPi / 180.0f;

// Without a scene the time is 0, so an activation with a positive waitUntil keeps waiting, and a
// move never records a start time and so never follows.
std::int32_t sceneTimeMs() {
    scene::Scene* s = scene::Scene::getInstance();
    return s != nullptr ? static_cast<std::int32_t>(s->totalMsScaled()) : 0;
}

// Row-major: elements 12 to 14 land in row 3, which Activate reads as the camera's position.
Matrix44 toMatrix(const float m[16]) {
    Matrix44 out;
    for (int r = 0; r < 4; ++r) {
        out[r] = Vector{m[4 * r + 0], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]};
    }
    return out;
}

void toFloats(const Matrix44& m, float out[16]) {
    for (int r = 0; r < 4; ++r) {
        out[4 * r + 0] = m[r].x;
        out[4 * r + 1] = m[r].y;
        out[4 * r + 2] = m[r].z;
        out[4 * r + 3] = m[r].w;
    }
}

// w is 1 because this is a position; the up vectors below are built with w 0, as directions.
Vector point(const float v[3]) {
    return Vector{v[0], v[1], v[2], 1.0f};
}

// A zero-length quaternion is returned unchanged, which avoids dividing by zero.
Quaternion normalized(Quaternion q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0.0f) {
        q.x /= n;
        q.y /= n;
        q.z /= n;
        q.w /= n;
    }
    return q;
}

// Spherical interpolation along the shorter arc; nearly equal turns blend linearly.
Quaternion blendTurn(Quaternion from, const Quaternion& to, float t) {
    // q and -q are the same rotation, so a negative dot means the long way round; negating one end
    // takes the short one.
    float dot = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    if (dot < 0.0f) {
        from = Quaternion{-from.x, -from.y, -from.z, -from.w};
        dot = -dot;
    }
    float a = 1.0f - t;
    float b = t;
    // Near a dot of 1 the sine goes to 0 and rounding can push the dot past 1, where acos gives
    // NaN; the linear weights avoid both.
    if (dot < 0.999f) {
        const float angle = std::acos(dot);
        const float s = std::sin(angle);
        a = std::sin((1.0f - t) * angle) / s;
        b = std::sin(t * angle) / s;
    }
    return normalized(Quaternion{from.x * a + to.x * b, from.y * a + to.y * b, from.z * a + to.z * b,
                                 from.w * a + to.w * b});
}

// The cast is unchecked: owner must point to a CinemaContext or be null. Const is dropped because
// the caller sets flags in it.
CinemaContext* contextOf(const void* owner) {
    return static_cast<CinemaContext*>(const_cast<void*>(owner));
}

}  // namespace

// Expects t already clamped to 0..1; each curve maps 0 to 0 and 1 to 1, so a blend still starts
// and lands exactly. At t = 0.5, curve 1 gives about 0.707 (fast start), curve 2 about 0.293 (slow
// start) and curve 3 gives 0.5 (slow at both ends).
float activationCurve(std::int32_t curve, float t) {
    switch (curve) {
        case 1: return std::sin(t * kPi / 2.0f);
        case 2: return 1.0f - std::cos(t * kPi / 2.0f);
        case 3: return (1.0f - std::cos(t * kPi)) / 2.0f;
        default: return t;
    }
}

// The flag is cleared first and a second call does nothing, so both the ending and the destructor
// can call this without releasing the id twice.
void CinemaCameraCommandState::releaseTask() {
    if (hasTask) {
        hasTask = false;
        main::ScriptTaskIdServer::releaseId(taskId);
    }
}

void endCameraCommand(CinemaCameraCommandState& state, scene::SceneObjectControlBase& record) {
    // A script thread replacing this command unregisters it meanwhile (under the record's
    // lock), clearing its object.
    record.lock();
    // Both handles are copied so that the record's lock is dropped before the camera lock is
    // taken; the two are never nested here.
    const std::int32_t handle = record.handle;
    const std::int32_t object = record.objectHandle;
    record.unlock();
    {
        ThreadUtil::MutexExLock lock(state.manager->cameraLock());
        // Cleared only while it still names this command; if a newer command has taken the camera,
        // its handle stays.
        if (state.camera->activeControl == handle) {
            state.camera->activeControl = -1;
        }
    }
    state.releaseTask();
    // Last: the scene deletes the command once its release has run.
    if (scene::Scene* s = scene::Scene::getInstance()) {
        s->detachObjectControl(object, handle);
    }
}

template <class T>
CinemaCameraController<T>::CinemaCameraController(CinemaCameraManager& m, CinemaCamera& c)
    : scene::SceneObjectControlBase(this) {
    // Here the command is both the state and the record that endCameraCommand takes.
    manager = &m;
    camera = &c;
    record = this;
    threadId = ThreadUtil::getCurrentThreadId();
    flags |= kFlagOwnedByScene;
    m.linkCommand(this);
}

template <class T>
CinemaCameraController<T>::~CinemaCameraController() {
    // A command replaced before it ended still gives a waiting script its id back.
    releaseTask();
    manager->unlinkCommand(this);
}

template <class T>
void CinemaCameraController<T>::operator delete(void* storage) noexcept {
    // Storage goes back to the manager's slots, so a command must have been placed in such a slot
    // and not on the general heap.
    CinemaCameraManager::freeCommandSlot(storage);
}

// ---- Activate ----

CinemaCameraControllerActivate::CinemaCameraControllerActivate(CinemaCameraManager& m, CinemaCamera& c,
                                                               const void* ownerContext, bool activate,
                                                               std::int32_t blendCurve, float durationMs,
                                                               std::int32_t start, std::int32_t wait)
    : CinemaCameraController(m, c), active(activate), curve(blendCurve), duration(durationMs <= 0.0f ? 0.0f : durationMs),
      startTime(start), waitUntil(wait) {
    owner = ownerContext;
    // The start view used for the blend if no scene exists when state 1 runs.
    startMatrix.setIdentity();
}

void CinemaCameraControllerActivate::run(scene::SceneCamera* object) {
    scene::Scene* s = scene::Scene::getInstance();
    const std::int32_t now = sceneTimeMs();
    CinemaController* controller = manager->controller();
    // Deactivating takes a single run: it lowers the owner's active count, stops this camera
    // driving the environment, and saves its last view with the angle converted back to degrees.
    if (!active) {
        {
            ThreadUtil::MutexExLock lock(manager->cameraLock());
            if (controller != nullptr && owner != nullptr) {
                controller->updateActiveCameraCount(contextOf(owner), false);
            }
        }
        object->setDrivesEnvironment(false, true);
        Matrix44 m;
        object->getMatrix(&m);
        float saved[16];
        toFloats(m, saved);
        manager->storeSavedView(saved, object->getFov(0, false) / kDegToRad);
        end();
        return;
    }
    // The states fall through, so a command with no wait passes from 0 to 3 and draws its first
    // blended view in one run. While waiting, state stays 0 and nothing is touched.
    if (state == 0) {
        if (waitUntil != 0 && now < waitUntil) {
            return;
        }
        state = 1;
    }
    if (state == 1) {
        // The view is captured before state 2 selects this camera; taken afterwards, the blend
        // would start from the camera it is heading for.
        if (s != nullptr) {
            s->getCameraMatrix(startMatrix);
            startFov = s->getFieldOfView();
        }
        object->setDrivesEnvironment(true, true);
        state = 2;
    }
    if (state == 2) {
        {
            // The owner is read under the camera lock, which its context's end clears it under.
            ThreadUtil::MutexExLock lock(manager->cameraLock());
            if (owner != nullptr) {
                contextOf(owner)->flags |= CinemaContext::kFlagCameraActivated;
                if (controller != nullptr) {
                    controller->updateActiveCameraCount(contextOf(owner), true);
                }
            }
        }
        if (s != nullptr) {
            s->selectCamera(objectHandle);
        }
        state = 3;
    }
    // Progress counts from startTime, not from the end of the wait. With startTime 1000, duration
    // 500 and now 1250, t is 0.5; a duration of 0 finishes in this run as a cut.
    float t = duration > 0.0f ? static_cast<float>(now - startTime) / duration : 1.0f;
    const bool finished = duration <= 0.0f || t >= 1.0f;
    if (finished) {
        t = 1.0f;
    } else if (t <= 0.0f) {
        t = 0.0f;
    }
    t = activationCurve(curve, t);
    float targetMatrix[16];
    float lookTarget[3];
    float fov;
    {
        // The goal is copied afresh in each run, so the blend heads for the camera's current view
        // even if that changes meanwhile. Copying keeps the lock short.
        ThreadUtil::MutexExLock lock(manager->cameraLock());
        std::copy(camera->matrix, camera->matrix + 16, targetMatrix);
        std::copy(camera->lookTarget, camera->lookTarget + 3, lookTarget);
        fov = camera->fov;
    }
    const Matrix44 goal = toMatrix(targetMatrix);
    Quaternion from;
    Quaternion to;
    startMatrix.toQuaternion(from);
    goal.toQuaternion(to);
    const Quaternion turn = blendTurn(normalized(from), normalized(to), t);
    const Vector& a = startMatrix[3];
    const Vector& b = goal[3];
    // Position blends in a straight line while the turn is interpolated separately; blending whole
    // matrices would skew the axes.
    const Vector place{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1.0f};
    Matrix44 blended;
    Matrix44::makeFromQuaternionTranslation(blended, turn, place);
    object->setMatrix(blended, 0, 1);
    object->lookAtPoint = point(lookTarget);
    object->setFov((startFov + (fov - startFov) * t) * kDegToRad, 0, true);
    if (finished) {
        end();
    }
}

// ---- Move ----

CinemaCameraControllerMove::CinemaCameraControllerMove(CinemaCameraManager& m, CinemaCamera& c,
                                                       CinemaCameraPath* movePath,
                                                       const CinemaCameraFollowRecord* followed, bool delayed)
    : CinemaCameraController(m, c), path(movePath), follow(followed != nullptr), followDelayed(delayed) {
    // followed must point to two records: the first shifts the eye, the second the look target.
    if (followed != nullptr) {
        followRecords[0] = followed[0];
        followRecords[1] = followed[1];
    }
}

CinemaCameraControllerMove::~CinemaCameraControllerMove() {
    // The command owns its path, which must have been allocated with new and must not be null,
    // since run() uses it unchecked.
    delete path;
}

// Moves from the previous frame's value towards the new one by a fraction r of the gap. Gaps under
// 0.01 are taken whole, by leaving value as it is.
void CinemaCameraControllerMove::smooth(float value[3], const float previous[3], float stepMs) {
    const float d[3] = {value[0] - previous[0], value[1] - previous[1], value[2] - previous[2]};
    const float m = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (m < 0.01f) {
        return;
    }
    // The factor is about 1/33. For a 33 ms step, a gap of 2 gives r = 0.5, so half the gap is
    // covered; a gap of 0.2 gives r = 0.2, so small gaps close more gently. A 100 ms step with a
    // gap of 2 gives about 1.5, which is cut to 1 below.
    float r = stepMs * 0.030303031f * (m < 0.5f ? m : 0.5f);
    if (r > m) {
        r = m;
    }
    // Long steps would carry the value past its goal.
    if (r > 1.0f) {
        r = 1.0f;
    }
    for (int k = 0; k < 3; ++k) {
        value[k] = previous[k] + d[k] * r;
    }
}

void CinemaCameraControllerMove::run(scene::SceneCamera* object) {
    bool held;
    {
        ThreadUtil::MutexExLock lock(manager->cameraLock());
        held = (camera->flags & CinemaCamera::kScriptHeld) != 0;
    }
    if (held) {
        // A script hold jumps the path to its end: this run shows the final view, and the elapsed
        // check below then ends the command.
        path->elapsed = path->duration;
    }
    const float u = path->parameter();
    float eye[3];
    float target[3];
    float up[3];
    path->eye(u, eye);
    path->target(u, target);
    path->up(u, up);
    const std::int32_t now = sceneTimeMs();
    std::int32_t stepMs = 0;
    object->getTimeStep(stepMs);
    const float delay = followDelayed ? kFollowDelayMs : 0.0f;
    // startTime is still 0 in the first run, so following cannot begin until previousEye and
    // previousTarget have been filled for smooth() to start from.
    if (follow && startTime != 0 && static_cast<float>(startTime) + delay < static_cast<float>(now)) {
        scene::Scene* s = scene::Scene::getInstance();
        float* values[2] = {eye, target};
        const float* previous[2] = {previousEye, previousTarget};
        for (int k = 0; k < 2; ++k) {
            scene::SceneObject* followed = s != nullptr ? s->findObjectByName(followRecords[k].object) : nullptr;
            if (followed != nullptr) {
                Vector at = followed->getWorldPosition();
                if (const scene::SceneActor* actor = followed->asActor()) {
                    const Vector& offset = actor->getOffsetVector();
                    at = Vector{at.x + offset.x, at.y + offset.y, at.z + offset.z, at.w};
                }
                // Adds only how far the object has moved from its reference, so the path keeps its
                // shape and travels along: reference x 10 and current x 12 shift the point by 2.
                values[k][0] += at.x - followRecords[k].reference[0];
                values[k][1] += at.y - followRecords[k].reference[1];
                values[k][2] += at.z - followRecords[k].reference[2];
            }
            // Smoothing also runs when the object is not found, so losing it eases the view back
            // to the bare path.
            smooth(values[k], previous[k], static_cast<float>(stepMs));
        }
    }
    // Stored after smoothing, so the next frame continues from what was really shown.
    std::copy(eye, eye + 3, previousEye);
    std::copy(target, target + 3, previousTarget);
    float fov = 0.0f;
    if (path->hasFov()) {
        fov = path->fov(u);
    }
    manager->storeCommandFrame(*camera, eye, target, up, path->hasFov() ? &fov : nullptr);
    object->setLookAt(point(eye), point(target), Vector{up[0], up[1], up[2], 0.0f});
    object->lookAtPoint = point(target);
    if (path->hasFov()) {
        object->setFov(fov * kDegToRad, 0, true);
    }
    // Time advances after the view is set, so the first run shows the path at its initial elapsed
    // time.
    path->elapsed += static_cast<float>(stepMs);
    if (path->elapsed >= path->duration) {
        end();
        // Returns at once so that no member is touched after end().
        return;
    }
    if (startTime == 0) {
        startTime = now;
    }
}

// ---- Set matrix, fov, projection ----

CinemaCameraControllerSetMatrix::CinemaCameraControllerSetMatrix(CinemaCameraManager& m, CinemaCamera& c,
                                                                 const float e[3], const float t[3],
                                                                 const float u[3])
    : CinemaCameraController(m, c), eye{e[0], e[1], e[2]}, target{t[0], t[1], t[2]}, up{u[0], u[1], u[2]} {}

// One-shot: the view is set on the first run and the command ends. lookAtPoint is a separate field
// and is set beside the matrix, as the other commands do.
void CinemaCameraControllerSetMatrix::run(scene::SceneCamera* object) {
    object->setLookAt(point(eye), point(target), Vector{up[0], up[1], up[2], 0.0f});
    object->lookAtPoint = point(target);
    end();
}

CinemaCameraControllerSetFov::CinemaCameraControllerSetFov(CinemaCameraManager& m, CinemaCamera& c, float degrees)
    : CinemaCameraController(m, c), fov(degrees) {}

void CinemaCameraControllerSetFov::run(scene::SceneCamera* object) {
    object->setFov(fov * kDegToRad, 0, true);
    end();
}

CinemaCameraControllerSetProjection::CinemaCameraControllerSetProjection(CinemaCameraManager& m, CinemaCamera& c,
                                                                         float degrees, float nearDistance,
                                                                         float farDistance, float thirdValue)
    : CinemaCameraController(m, c), fov(degrees), nearClip(nearDistance), farClip(farDistance), third(thirdValue) {}

void CinemaCameraControllerSetProjection::run(scene::SceneCamera* object) {
    // Only the angle is converted; the clip distances and the third value pass through unchanged.
    object->setProjection(fov * kDegToRad, nearClip, farClip, third, true);
    end();
}

// The template's member bodies live in this source file, so a new command type needs its own line
// here or its constructor and destructor will not link.
template class CinemaCameraController<CinemaCameraControllerActivate>;
template class CinemaCameraController<CinemaCameraControllerMove>;
template class CinemaCameraController<CinemaCameraControllerSetMatrix>;
template class CinemaCameraController<CinemaCameraControllerSetFov>;
template class CinemaCameraController<CinemaCameraControllerSetProjection>;

}  // namespace vireo::cinema
