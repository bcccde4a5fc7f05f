/*
 * Keeps the state of a fixed set of cinema cameras and turns most changes to them into commands
 * that the scene runs later. A setter takes cameraLock_, finds the camera by id and writes the new
 * values into it, so getters answer at once; it then builds a command in a pool slot and passes it
 * to attachCommand. The pool bits, the list of running commands and their counts are guarded by
 * controllerLock_, and where both locks are held cameraLock_ is taken first. Cameras exist between
 * createCameras and destroyCameras, and a request for an id without a camera changes no camera and
 * returns a default.
 */
#include "CinemaCameraManager.h"

#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <app/common/cinema/CinemaCameraController.h>
#include <app/common/cinema/CinemaCameraPath.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::cinema {
namespace {
constexpr std::uint32_t kRoleEvent = 20;
constexpr std::int32_t kSceneCameraType = 2;

// Scene clock cut to whole milliseconds, the unit in which activate adds its delay; 0 when there
// is no scene.
std::int32_t sceneTimeMs() {
    scene::Scene* s = scene::Scene::getInstance();
    return s != nullptr ? static_cast<std::int32_t>(s->totalMsScaled()) : 0;
}
}  // namespace

CinemaCameraManager::CinemaCameraManager(CinemaServices* services) : services_(services) {
    ThreadUtil::MutexEx::prepare(&cameraLock_);
    ThreadUtil::MutexEx::create(&cameraLock_);
    ThreadUtil::MutexEx::prepare(&controllerLock_);
    ThreadUtil::MutexEx::create(&controllerLock_);
    // Each slot carries its manager and index because freeCommandSlot gets nothing but a storage
    // address and must find the pool and the bit from it.
    for (std::int32_t i = 0; i < kCommandSlots; ++i) {
        commandSlots_[i].manager = this;
        commandSlots_[i].index = i;
    }
}

CinemaCameraManager::~CinemaCameraManager() {
    // The scene would delete commands left on it into a pool that is gone: they go now.
    dropAllCommands();
    // Calls dropAllCommands again, which finds the list empty and returns at once.
    destroyCameras();
    // The locks are closed last because both steps above still take them.
    ThreadUtil::MutexEx::close(&controllerLock_);
    ThreadUtil::MutexEx::close(&cameraLock_);
}

// Removes the head command until the list is empty, so each removal must end with its command
// unlinked or the loop would not finish. The lock is held only to look at the list, never across a
// removal, because unlinkCommand and freeCommandSlot take it themselves.
void CinemaCameraManager::dropAllCommands() {
    scene::Scene* s = scene::Scene::getInstance();
    for (;;) {
        std::int32_t handle = -1;
        {
            ThreadUtil::MutexExLock lock(&controllerLock_);
            if (runningHead_ == nullptr) {
                return;
            }
            handle = runningHead_->record->handle;
        }
        if (s == nullptr || !s->removeControlSlot(handle)) {
            // Not in a scene's table (no scene): nobody else will delete it.
            scene::SceneObjectControlBase* record = nullptr;
            {
                ThreadUtil::MutexExLock lock(&controllerLock_);
                record = runningHead_ != nullptr ? runningHead_->record : nullptr;
            }
            delete record;
        }
    }
}

// Finds the lowest clear bit of commandUsed_: with slots 0, 1 and 3 taken it hands out slot 2. The
// bit is set under the lock before anything is built there, so two threads cannot get the same
// slot. Returns raw storage for a placement new, or null when all slots are taken.
void* CinemaCameraManager::takeCommandSlot() {
    ThreadUtil::MutexExLock lock(&controllerLock_);
    for (std::int32_t i = 0; i < kCommandSlots; ++i) {
        if ((commandUsed_ & (1u << i)) == 0) {
            commandUsed_ |= 1u << i;
            ++commandCount_;
            return commandSlots_[i].storage;
        }
    }
    return nullptr;
}

void CinemaCameraManager::freeCommandSlot(void* storage) {
    // Steps back from the storage member to the slot around it, so the pointer must be exactly the
    // one takeCommandSlot gave out.
    auto* slot = reinterpret_cast<CommandSlot*>(static_cast<unsigned char*>(storage) - offsetof(CommandSlot, storage));
    // Read before locking, since the lock itself belongs to the manager being looked up.
    CinemaCameraManager* m = slot->manager;
    ThreadUtil::MutexExLock lock(&m->controllerLock_);
    m->commandUsed_ &= ~(1u << slot->index);
    --m->commandCount_;
}

// Puts the command at the head, so the list runs from newest to oldest.
void CinemaCameraManager::linkCommand(CinemaCameraCommandState* command) {
    {
        ThreadUtil::MutexExLock lock(&controllerLock_);
        command->prev = nullptr;
        command->next = runningHead_;
        if (runningHead_ != nullptr) {
            runningHead_->prev = command;
        }
        runningHead_ = command;
        ++runningCount_;
        // Under the lock: the field camera's first user and last user follow the list's own
        // count when commands start and end on different threads.
        services_->fieldCameraCinemaUsers(1);
    }
}

// Call it once for each linked command: the running count and the field camera's user count go
// down without a check that the command was in the list.
void CinemaCameraManager::unlinkCommand(CinemaCameraCommandState* command) {
    {
        ThreadUtil::MutexExLock lock(&controllerLock_);
        if (command->prev != nullptr) {
            command->prev->next = command->next;
        } else if (runningHead_ == command) {
            runningHead_ = command->next;
        }
        if (command->next != nullptr) {
            command->next->prev = command->prev;
        }
        command->prev = command->next = nullptr;
        --runningCount_;
        services_->fieldCameraCinemaUsers(-1);
    }
}

std::int32_t CinemaCameraManager::runningCommands() const {
    ThreadUtil::MutexExLock lock(&controllerLock_);
    return runningCount_;
}

// Counts a slot from the moment it is taken, before its command is built, so it can be higher than
// runningCommands for a while.
std::int32_t CinemaCameraManager::usedCommandSlots() const {
    ThreadUtil::MutexExLock lock(&controllerLock_);
    return commandCount_;
}

// Takes over the command: it ends up with the scene or is deleted here, and the caller must not
// touch it after a -1. Callers hold cameraLock_, which guards activeControl. If control 7 has
// started and the new handle is 9, 9 replaces 7 and becomes the active control; if 7 has not
// started, 9 runs beside it and activeControl stays 7.
std::int32_t CinemaCameraManager::attachCommand(CinemaCamera& c, scene::SceneObjectControlBase* command) {
    scene::Scene* s = scene::Scene::getInstance();
    if (s == nullptr || s->findObject(c.sceneObject) == nullptr) {
        // Static, so the message appears once per run and not for every command issued while the
        // scene object is missing.
        static bool said = false;
        if (!said) {
            said = true;
            debugPrintf("[cinema] no scene camera object to run camera commands on\n");
        }
        // The destructor is virtual, so this reaches the command's own operator delete and not the
        // general heap's.
        delete command;
        return -1;
    }
    const std::int32_t handle = s->addControlSlot(command);
    // A command that has not had its first update yet is not replaced: a clip's activation and
    // its look-at and lens of the same frame would otherwise each replace the one before, and
    // only the last would ever run. The new command runs beside it; the camera keeps the first.
    if (c.activeControl != -1 && !hasStarted(c.activeControl)) {
        scene::api::SwitchObjectControl(c.sceneObject, handle, kCommandGroup, -1);
        return handle;
    }
    scene::api::SwitchObjectControl(c.sceneObject, handle, kCommandGroup, c.activeControl);
    c.activeControl = handle;
    return handle;
}

// The camera keeps a handle and not a pointer, so the command is looked up in the running list.
// The lock keeps it from being unlinked between the match and the read of its flag.
bool CinemaCameraManager::hasStarted(std::int32_t control) const {
    ThreadUtil::MutexExLock lock(&controllerLock_);
    for (const CinemaCameraCommandState* command = runningHead_; command != nullptr; command = command->next) {
        if (command->record != nullptr && command->record->handle == control) {
            return command->started;
        }
    }
    // Not a running command (ended meanwhile): nothing to keep.
    return true;
}

// Only marks the commands of other cameras; each one ends itself at its next update. An id that no
// camera has marks every running command.
void CinemaCameraManager::cancelOthers(std::int32_t id) {
    ThreadUtil::MutexExLock lock(&controllerLock_);
    for (CinemaCameraCommandState* command = runningHead_; command != nullptr; command = command->next) {
        if (command->camera->index != id) {
            command->cancelled = true;
        }
    }
}

// -1 stands both for a camera without a control and for an id without a camera.
std::int32_t CinemaCameraManager::activeControl(std::int32_t id) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    return c != nullptr ? c->activeControl : -1;
}

// On false, out is left untouched.
bool CinemaCameraManager::getLookTarget(std::int32_t id, float out[3]) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return false;
    }
    std::memcpy(out, c->lookTarget, sizeof c->lookTarget);
    return true;
}

// Callers hold cameraLock_. Null covers an id out of range as well as a place whose camera was not
// created or is already destroyed.
CinemaCamera* CinemaCameraManager::camera(std::int32_t id) const {
    if (id < 0 || id >= kCameraCount) {
        return nullptr;
    }
    return cameras_[id];
}

// Can be called again: places that already hold a camera are skipped, so a later call only tries
// the ones that failed before.
void CinemaCameraManager::createCameras() {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (std::int32_t i = 0; i < kCameraCount; ++i) {
        if (cameras_[i] != nullptr) {
            continue;
        }
        char name[16];
        // Index 7 gives "cinemacam007", 12 characters and the terminator, which fits the 16 bytes.
        std::snprintf(name, sizeof name, "cinemacam%03d", static_cast<int>(i));
        const std::int32_t object = services_->createSceneObject(kSceneCameraType, name);
        if (object < 0) {
            reportDebugError(nullptr, "CinemaCameraManager", __LINE__, kRoleEvent,
                             "cinema camera <%s> could not be created", name);
            // The place stays null and the remaining cameras are still created; the other methods
            // treat this id as having no camera.
            continue;
        }
        // Inactive until an activation blends into it.
        scene::api::SetCameraLive(object, 0);
        auto* c = new CinemaCamera;
        c->sceneObject = object;
        c->index = i;
        cameras_[i] = c;
    }
}

void CinemaCameraManager::destroyCameras() {
    // Called between frames on the main thread: no command may outlive the camera it reads.
    dropAllCommands();
    // Taken only after the commands are gone, so cameraLock_ is not held while the scene removes
    // them.
    ThreadUtil::MutexExLock lock(&cameraLock_);
    // By reference, so the null written below lands in the array and createCameras can fill the
    // place again.
    for (CinemaCamera*& c : cameras_) {
        if (c != nullptr) {
            services_->deleteSceneObject(c->sceneObject);
            delete c;
            c = nullptr;
        }
    }
}

bool CinemaCameraManager::hasCamera(std::int32_t id) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    return camera(id) != nullptr;
}

// Changes owner and flags at once and leaves the visible blend to a command. Those changes, and
// currentCamera_ for an activation, stand even when the pool has no slot for the blend.
void CinemaCameraManager::activate(const void* owner, std::int32_t id, std::int32_t duration, std::int32_t curve,
                                   bool active, bool primary, bool collision, std::int32_t delay,
                                   std::int32_t /*extra*/) {
    // Called without cameraLock_, and also for an id that has no camera.
    if (active) {
        services_->cinemaCameraActivates();
    }
    ThreadUtil::MutexExLock lock(&cameraLock_);
    CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return;
    }
    c->owner = owner;
    c->flags = primary ? (c->flags | CinemaCamera::kPrimary) : (c->flags & ~CinemaCamera::kPrimary);
    if (primary) {
        // Takes the primary bit from the other active cameras: if 1 is active and primary and 4 is
        // activated as primary, 1 loses the bit. Inactive cameras keep theirs.
        for (CinemaCamera* other : cameras_) {
            if (other != nullptr && other != c && (other->flags & CinemaCamera::kActive) != 0) {
                other->flags &= ~CinemaCamera::kPrimary;
            }
        }
    }
    c->flags = active ? (c->flags | CinemaCamera::kActive) : (c->flags & ~CinemaCamera::kActive);
    // correctForCollision blends from the stored matrix only while this bit is set. Clearing it
    // makes the first look-at after an activation take its corrected view directly instead of
    // gliding over from an older shot.
    c->flags &= ~CinemaCamera::kMatrixSet;
    // Leaving a camera drops its collision bit, while activating with collision false keeps one
    // that setCollision set earlier.
    if (!active) {
        c->flags &= ~CinemaCamera::kCollision;
    }
    if (collision) {
        c->flags |= CinemaCamera::kCollision;
    }
    const std::int32_t now = sceneTimeMs();
    // With the clock at 5000 and a delay of 200, both start and wait time are 5200; with no delay
    // the start is 5000 and the wait time is passed as 0.
    const std::int32_t start = now + delay;
    if (void* slot = takeCommandSlot()) {
        auto* command = new (slot) CinemaCameraControllerActivate(*this, *c, owner, active, curve,
                                                                  static_cast<float>(duration), start,
                                                                  delay != 0 ? start : 0);
        attachCommand(*c, command);
    } else {
        reportDebugError(nullptr, "CinemaCameraManager", __LINE__, kRoleEvent, "camera command pool full");
    }
    if (active) {
        currentCamera_ = id;
    }
}

// Unlike activate, this leaves the primary bit of the other cameras alone.
void CinemaCameraManager::setPrimary(std::int32_t id, bool on) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (CinemaCamera* c = camera(id)) {
        c->flags = on ? (c->flags | CinemaCamera::kPrimary) : (c->flags & ~CinemaCamera::kPrimary);
    }
}

// setLookAt reads this bit, so it shapes the next look-at and not the view already stored.
void CinemaCameraManager::setCollision(std::int32_t id) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (CinemaCamera* c = camera(id)) {
        c->flags |= CinemaCamera::kCollision;
    }
}

// The angle is in degrees. It is stored before a slot is asked for, so getFov returns it even when
// the pool is full and no command is made.
void CinemaCameraManager::setFov(std::int32_t id, float fov) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (CinemaCamera* c = camera(id)) {
        c->fov = fov;
        if (void* slot = takeCommandSlot()) {
            attachCommand(*c, new (slot) CinemaCameraControllerSetFov(*this, *c, fov));
        }
    }
}

float CinemaCameraManager::getFov(std::int32_t id) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    return c != nullptr ? c->fov : 60.0f;
}

std::uint32_t CinemaCameraManager::getFlags(std::int32_t id) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    return c != nullptr ? c->flags : 0u;
}

const void* CinemaCameraManager::getOwner(std::int32_t id) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    return c != nullptr ? c->owner : nullptr;
}

void CinemaCameraManager::holdForScript(const void* owner, bool release) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (CinemaCamera* c : cameras_) {
        // A null owner matches nothing here; otherwise it would hold every camera that has no
        // owner.
        if (c != nullptr && owner != nullptr && c->owner == owner) {
            c->flags = release ? (c->flags & ~CinemaCamera::kScriptHeld) : (c->flags | CinemaCamera::kScriptHeld);
        }
    }
}

// Unlike in holdForScript, a null owner is a real query here: it counts the active cameras without
// an owner, such as the one takeOverFieldCamera activates.
std::int32_t CinemaCameraManager::countActive(const void* owner) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    std::int32_t n = 0;
    for (const CinemaCamera* c : cameras_) {
        if (c != nullptr && (c->flags & CinemaCamera::kActive) != 0 && c->owner == owner) {
            ++n;
        }
    }
    return n;
}

// Compares scene object handles, which are not the camera ids the other methods take.
bool CinemaCameraManager::isCinemaCamera(std::int32_t sceneHandle) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (const CinemaCamera* c : cameras_) {
        if (c != nullptr && c->sceneObject == sceneHandle) {
            return true;
        }
    }
    return false;
}

void CinemaCameraManager::clearOwner(const void* owner) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (CinemaCamera* c : cameras_) {
        if (c != nullptr && c->owner == owner) {
            c->owner = nullptr;
        }
    }
    // Taken second, in the same order as the setters that reach the pool under cameraLock_; the
    // reverse order could deadlock against them. The commands go on running, only without the
    // owner pointer.
    ThreadUtil::MutexExLock commands(&controllerLock_);
    for (CinemaCameraCommandState* command = runningHead_; command != nullptr; command = command->next) {
        if (command->owner == owner) {
            command->owner = nullptr;
        }
    }
}

// The matrix must hold at least as many floats as savedMatrix_, since that whole size is copied.
void CinemaCameraManager::storeSavedView(const float* matrix, float fov) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    std::memcpy(savedMatrix_, matrix, sizeof savedMatrix_);
    savedFov_ = fov;
    managerFlags_ |= 0x02u;
}

namespace {

// The camera's world frame from eye to target, rows of four: the view's rigid inverse, so the
// frame looks down its -Z row (what the cutscene camera listener hands the engine's camera).
// False (out untouched) when eye and target coincide or up runs along the view: no frame.
bool buildFrame(float out[16], const float eye[3], const float target[3], const float up[3]) {
    using ::Varn::Kiva::Engine::Math::Matrix44;
    using ::Varn::Kiva::Engine::Math::Vector;
    const float v[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float side[3] = {v[1] * up[2] - v[2] * up[1], v[2] * up[0] - v[0] * up[2], v[0] * up[1] - v[1] * up[0]};
    const float vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float ss = side[0] * side[0] + side[1] * side[1] + side[2] * side[2];
    // The side test is relative to the view's length, so distance does not matter: for a unit up
    // it asks that the sine of the angle between view and up exceed 1e-6. Looking straight down
    // with up (0, 1, 0) gives a zero side and fails. Written as a negated greater-than, so NaN
    // input fails too.
    if (!(vv > 1e-12f) || !(ss > 1e-12f * vv)) {
        return false;
    }
    Matrix44 view;
    ::Varn::Kiva::Engine::Math::makeLookAtRH(view, Vector{eye[0], eye[1], eye[2], 1.0f},
                                             Vector{target[0], target[1], target[2], 1.0f},
                                             Vector{up[0], up[1], up[2], 0.0f});
    Matrix44 frame;
    view.inverseRigid(frame);
    // Row 2 points backward and row 3 is the position: eye (0, 2, 5) looking at (0, 2, 0) gives
    // (0, 0, 1) in out[8..10] and (0, 2, 5) in out[12..14]. Code below relies on these indices.
    for (int r = 0; r < 4; ++r) {
        const Vector& row = frame[r];
        out[4 * r + 0] = row.x;
        out[4 * r + 1] = row.y;
        out[4 * r + 2] = row.z;
        out[4 * r + 3] = row.w;
    }
    return true;
}

float length3(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

// Moves eye and target in place so that the eye stays clear of obstacles, sweeping from the look
// point toward the eye to find what stands between them. The caller holds cameraLock_, because the
// camera's flags and last matrix are read here.
void CinemaCameraManager::correctForCollision(const CinemaCamera& c, float eye[3], float target[3]) {
    constexpr float R = kCollisionRadius;
    float toTarget[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float d = length3(toTarget);
    if (d <= 0.0f) {
        // No direction to pull along: the eye stays where it was given.
        return;
    }
    // Kept as the fallback direction in case the corrections leave the eye exactly on the look
    // point.
    const float look[3] = {toTarget[0] / d, toTarget[1] / d, toTarget[2] / d};
    const float P[3] = {target[0], target[1], target[2]};
    float E[3] = {eye[0], eye[1], eye[2]};
    float hit[3];
    float normal[3];
    if (services_->cameraSweepSphere(P, E, R, hit, normal, 1)) {
        E[0] = hit[0];
        E[1] = hit[1] + R * 0.5f;
        E[2] = hit[2];
    } else {
        // Only with a clear way to the eye: a half-size sphere is swept one radius down, and if it
        // touches something the eye is lifted to a full radius above that hit.
        const float below[3] = {E[0], E[1] - R, E[2]};
        if (services_->cameraSweepSphere(E, below, R * 0.5f, hit, normal, 1)) {
            E[0] = hit[0];
            E[1] = hit[1] + R;
            E[2] = hit[2];
        }
    }
    const float E0[3] = {E[0], E[1], E[2]};
    if (services_->cameraSweepSphere(P, E0, R, hit, normal, 0)) {
        // The hit pushed off the surface by one radius. The eye does not go there directly: only
        // the part of that move along the line to the look point is used, so the view does not
        // slide sideways.
        const float E1[3] = {hit[0] + normal[0] * R, hit[1] + normal[1] * R, hit[2] + normal[2] * R};
        const float toP[3] = {P[0] - E0[0], P[1] - E0[1], P[2] - E0[2]};
        const float span = length3(toP);
        // An eye pushed onto the look point has no direction toward it: it keeps E0.
        if (span > 0.0f) {
            const float u[3] = {toP[0] / span, toP[1] / span, toP[2] / span};
            const float limit = span - 0.01f;
            const float along = (E1[0] - E0[0]) * u[0] + (E1[1] - E0[1]) * u[1] + (E1[2] - E0[2]) * u[2];
            // Stops 0.01 short of the look point so that a direction remains. With a span of 4, an
            // along of 1.5 is used as it is, and an along of 5 becomes 3.99.
            const float step = along < limit ? along : limit;
            for (int k = 0; k < 3; ++k) E[k] = E0[k] + u[k] * step;
        }
    }
    float corrected[3] = {E[0], E[1], E[2]};
    float forward[3] = {P[0] - E[0], P[1] - E[1], P[2] - E[2]};
    const float reach = length3(forward);
    if ((c.flags & CinemaCamera::kMatrixSet) != 0) {
        float fresh[16];
        const float up[3] = {0.0f, 1.0f, 0.0f};
        // Ties the blend to the length of the step: 16 ms gives 0.16 and 100 ms gives 1.
        const float rate = static_cast<float>(services_->lastStepMs()) / 1000.0f * 10.0f;
        float blended[16];
        // The order of the tests matters: fresh is filled only if buildFrame succeeds, and blended
        // is read only if the blend does. If one fails, the unblended correction stays.
        if (reach > 0.0f && buildFrame(fresh, E, P, up) && services_->cameraBlendFrame(c.matrix, fresh, rate, blended)) {
            for (int k = 0; k < 3; ++k) {
                corrected[k] = blended[12 + k];
                forward[k] = -blended[8 + k];  // the frame looks down -Z
            }
        }
    }
    const float f = length3(forward);
    if (f > 0.0f) {
        for (int k = 0; k < 3; ++k) forward[k] /= f;
    } else {
        for (int k = 0; k < 3; ++k) forward[k] = look[k];
    }
    // The target is set again at the original distance d, so it can lie beyond the point the
    // caller gave: eye z 6 and target z 0, with the eye pulled in to z 2, give target z -4.
    for (int k = 0; k < 3; ++k) {
        eye[k] = corrected[k];
        target[k] = corrected[k] + forward[k] * d;
    }
}

void CinemaCameraManager::setLookAt(std::int32_t id, const float eye[3], const float target[3], const float up[3]) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return;
    }
    float e[3] = {eye[0], eye[1], eye[2]};
    float t[3] = {target[0], target[1], target[2]};
    // Must run before buildFrame overwrites c->matrix, which the correction uses as the previous
    // view. The frame, the stored vectors and the command below all take the corrected copies; the
    // caller's arrays stay as they were.
    if ((c->flags & CinemaCamera::kCollision) != 0) {
        correctForCollision(*c, e, t);
    }
    if (!buildFrame(c->matrix, e, t, up)) {
        // No direction to look along: the camera keeps its turn and moves to the eye.
        debugPrintf("[cinema] camera %d: look-at without a direction keeps its orientation\n", static_cast<int>(id));
        for (int k = 0; k < 3; ++k) {
            c->matrix[12 + k] = e[k];
        }
        c->matrix[15] = 1.0f;
    }
    c->flags |= CinemaCamera::kMatrixSet;
    std::memcpy(c->eye, e, sizeof e);
    std::memcpy(c->target, t, sizeof t);
    std::memcpy(c->up, up, sizeof c->up);
    std::memcpy(c->lookTarget, t, sizeof t);
    if (void* slot = takeCommandSlot()) {
        attachCommand(*c, new (slot) CinemaCameraControllerSetMatrix(*this, *c, e, t, up));
    }
}

// Stores a view as setLookAt does, but without collision correction and without issuing a command.
// A null fov keeps the camera's present one.
void CinemaCameraManager::storeCommandFrame(CinemaCamera& c, const float eye[3], const float target[3],
                                            const float up[3], const float* fov) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (!buildFrame(c.matrix, eye, target, up)) {
        for (int k = 0; k < 3; ++k) {
            c.matrix[12 + k] = eye[k];
        }
    }
    c.flags |= CinemaCamera::kMatrixSet;
    std::memcpy(c.eye, eye, sizeof c.eye);
    std::memcpy(c.target, target, sizeof c.target);
    std::memcpy(c.up, up, sizeof c.up);
    std::memcpy(c.lookTarget, target, sizeof c.lookTarget);
    if (fov != nullptr) {
        c.fov = *fov;
    }
}

// Returns the control handle of the new command, or -1. The field of view is the one optional
// curve; the others need at least one key each.
std::int32_t CinemaCameraManager::move(std::int32_t id, const float* eyeKeys, std::int32_t eyeCount,
                                       const float* targetKeys, std::int32_t targetCount, const float* upKeys,
                                       std::int32_t upCount, const float* fovKeys, std::int32_t fovCount,
                                       const float* timeKeys, std::int32_t timeCount, std::uint32_t taskId,
                                       bool hasTask, std::int32_t durationMs, const CinemaCameraFollowRecord* follow,
                                       bool followDelayed) {
    // Every refusal gives a waiting script its id back at once.
    auto refuse = [&]() {
        if (hasTask) {
            main::ScriptTaskIdServer::releaseId(taskId);
        }
        return -1;
    };
    if (eyeKeys == nullptr || targetKeys == nullptr || upKeys == nullptr || timeKeys == nullptr || eyeCount <= 0 ||
        targetCount <= 0 || upCount <= 0 || timeCount <= 0) {
        reportDebugError(nullptr, "CinemaCameraManager", __LINE__, kRoleEvent,
                         "camera %d: a move needs keys on every curve (eye %d, target %d, up %d, time %d)",
                         static_cast<int>(id), static_cast<int>(eyeCount), static_cast<int>(targetCount),
                         static_cast<int>(upCount), static_cast<int>(timeCount));
        return refuse();
    }
    ThreadUtil::MutexExLock lock(&cameraLock_);
    CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return refuse();
    }
    // The slot is claimed before the path is allocated, so a refusal has nothing to free.
    void* slot = takeCommandSlot();
    if (slot == nullptr) {
        reportDebugError(nullptr, "CinemaCameraManager", __LINE__, kRoleEvent, "camera command pool full");
        return refuse();
    }
    // The 0 is never stored: the same test guards the write to c->fov below, so a move without fov
    // keys leaves the angle alone.
    float first = fovCount > 0 && fovKeys != nullptr ? fovKeys[0] : 0.0f;
    {
        // Stored at once, so readers see the move's start before its first update.
        if (!buildFrame(c->matrix, eyeKeys, targetKeys, upKeys)) {
            for (int k = 0; k < 3; ++k) {
                c->matrix[12 + k] = eyeKeys[k];
            }
        }
        c->flags |= CinemaCamera::kMatrixSet;
        // The first three floats of a curve are its first key.
        std::memcpy(c->lookTarget, targetKeys, sizeof c->lookTarget);
        if (fovCount > 0 && fovKeys != nullptr) {
            c->fov = first;
        }
    }
    auto* path = new CinemaCameraPath(eyeKeys, eyeCount, targetKeys, targetCount, upKeys, upCount, fovKeys,
                                      fovCount, timeKeys, timeCount, static_cast<float>(durationMs));
    auto* command = new (slot) CinemaCameraControllerMove(*this, *c, path, follow, followDelayed);
    // Set before the attach, since from then on the scene may update the command, and its end
    // gives the task id back.
    command->taskId = taskId;
    command->hasTask = hasTask;
    return attachCommand(*c, command);
}

// Goes straight to the scene object, as setMode does: no command, no pool slot and nothing stored
// in the camera.
void CinemaCameraManager::setEffect(std::int32_t id, bool on) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (CinemaCamera* c = camera(id)) {
        services_->setCameraEffect(c->sceneObject, on);
    }
}

void CinemaCameraManager::setMode(std::int32_t id, std::int32_t value) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (CinemaCamera* c = camera(id)) {
        services_->setCameraMode(c->sceneObject, value);
    }
}

// Copies the field camera's view into the scheduler's camera and activates it with no blend time.
// No lock is held here; each method called takes its own. The view is stored before the activation
// because that command blends into the camera's stored view.
void CinemaCameraManager::takeOverFieldCamera() {
    CinemaAutomaticScheduler* scheduler = getAutomaticScheduler();
    if (scheduler == nullptr) {
        return;
    }
    const std::int32_t id = scheduler->cameraSlot;
    cancelOthers(id);
    setEffect(id, true);
    setMode(id, 0);
    field::FieldCameraController* fieldCamera = field::FieldCameraController::getInstance();
    if (fieldCamera != nullptr) {
        ::Varn::Kiva::Engine::Math::Matrix44 m;
        ::Varn::Kiva::Engine::Math::Vector aim;
        fieldCamera->getCameraMatrix(&m, &aim);
        const float eye[3] = {m[3].x, m[3].y, m[3].z};
        // A look-at needs a point, so the target is put one step along row 2 from the eye: eye (1,
        // 2, 3) and row (0, 0, 1) give (1, 2, 4).
        const float target[3] = {eye[0] + m[2].x, eye[1] + m[2].y, eye[2] + m[2].z};
        const float up[3] = {0.0f, 1.0f, 0.0f};
        setLookAt(id, eye, target, up);
        setFov(id, fieldCamera->getFieldOfView() * 0.5f);
    } else {
        debugPrintf("[cinema] no field camera to take the view over from\n");
    }
    // Also runs without a field camera; the view is then whatever this camera last stored.
    activate(nullptr, id, 0, 0, true, false, false, 0, 0);
}

// The clip distances are stored as given; getProjectionMatrix clamps them when it builds its
// matrix.
void CinemaCameraManager::setProjection(std::int32_t id, float fov, float nearClip, float farClip, float aspect) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (CinemaCamera* c = camera(id)) {
        c->fov = fov;
        c->nearClip = nearClip;
        c->farClip = farClip;
        c->aspect = aspect;
        if (void* slot = takeCommandSlot()) {
            attachCommand(*c, new (slot) CinemaCameraControllerSetProjection(*this, *c, fov, nearClip, farClip, aspect));
        }
    }
}

// Gives the camera's world frame as buildFrame lays it out, with the position in out[12..14], and
// not a view matrix. On false, out is untouched.
bool CinemaCameraManager::getMatrix(std::int32_t id, float out[16]) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return false;
    }
    std::memcpy(out, c->matrix, sizeof c->matrix);
    return true;
}

// Built from the stored lens values on each call, so it follows a setter at once, before the scene
// has run the command.
bool CinemaCameraManager::getProjectionMatrix(std::int32_t id, float out[16]) const {
    using ::Varn::Kiva::Engine::Math::Matrix44;
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return false;
    }
    // The stored angle is in degrees and is turned into radians for the call: 60 gives about
    // 1.047.
    Matrix44 projection;
    const float nearClip = scene::SceneCamera::clampNearClip(c->nearClip);
    // No farther than the scene camera may see.
    const float farClip = scene::SceneCamera::clampFarClip(c->farClip);
    ::Varn::Kiva::Engine::Math::makePerspectiveDepth01(projection, c->fov * 3.1415927f / 180.0f, c->aspect, nearClip,
                                                       farClip);
    for (int r = 0; r < 4; ++r) {
        out[4 * r + 0] = projection[r].x;
        out[4 * r + 1] = projection[r].y;
        out[4 * r + 2] = projection[r].z;
        out[4 * r + 3] = projection[r].w;
    }
    return true;
}

// Takes the first free place and returns its id, so place 2 gives kFirstNamedId + 2, or -1 when
// all are taken. Duplicates are not looked for: a name registered twice holds two places and two
// ids.
std::int32_t CinemaCameraManager::registerName(const FixedName& name) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (std::int32_t k = 0; k < kNameCount; ++k) {
        if ((nameUsed_ & (1u << k)) == 0) {
            nameUsed_ |= 1u << k;
            names_[k] = name;
            ++nameCount_;
            return kFirstNamedId + k;
        }
    }
    return -1;
}

std::int32_t CinemaCameraManager::findName(const FixedName& name) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (std::int32_t k = 0; k < kNameCount; ++k) {
        // The bit is tested first, so a freed place is never compared. For a name held twice, the
        // lower id is returned.
        if ((nameUsed_ & (1u << k)) != 0 && names_[k] == name) {
            return kFirstNamedId + k;
        }
    }
    return -1;
}

// Frees the first place holding the name and does nothing for an unknown one. The id can go to the
// next name registered, so callers must not keep it.
void CinemaCameraManager::removeName(const FixedName& name) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (std::int32_t k = 0; k < kNameCount; ++k) {
        if ((nameUsed_ & (1u << k)) != 0 && names_[k] == name) {
            nameUsed_ &= ~(1u << k);
            FixedName::clear(names_[k]);
            --nameCount_;
            return;
        }
    }
}

void CinemaCameraManager::beginOverride() {
    // fetch_add returns the count before the call, so only the step from 0 to 1 posts the
    // override; nested calls just count. Each begin needs exactly one endOverride.
    if (overrideCount_.fetch_add(1) == 0) {
        services_->postCameraOverride(true);
        services_->fieldCameraCinemaUsers(1);
    }
}

void CinemaCameraManager::endOverride() {
    // The old value 1 means this was the last user: with two overrides open, the first end goes
    // from 2 to 1 silently and the second posts the release.
    if (overrideCount_.fetch_sub(1) == 1) {
        services_->postCameraOverride(false);
        services_->fieldCameraCinemaUsers(-1);
    }
}

}  // namespace vireo::cinema
