// The field camera's life cycle, flags, look-at requests and debug views.
#include <app/common/field/FieldCameraController.h>

#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/field/CameraObjectController.h>
#include <app/common/field/FieldPlayerRailCamera.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <atomic>
#include <cstdio>

namespace vireo::field {
namespace {

std::atomic<FieldCameraController*> gCamera{nullptr};
// Not owned: the controller never deletes it, so whoever installs it must clear it with
// setZoneNotices(nullptr) before it goes away.
std::atomic<IFieldCameraZoneNotices*> gZoneNotices{nullptr};
// One option bit switches both the status line and the probe markers.
constexpr std::int32_t kDebugCameraLineBit = 21;
constexpr std::int32_t kCameraControlGroup = 5;

}  // namespace

// Both lock records must exist before clear_ runs, because clear_ takes debugLock_.
FieldCameraController::FieldCameraController() {
    eventCamera_.setIdentity();
    lock_ = ThreadUtil::createLockRecord("FieldCameraController");
    debugLock_ = ThreadUtil::createLockRecord("FieldCameraController.Debug");
    clear_();
    rails_[0] = new FieldPlayerRailCamera;
    rails_[1] = new FieldPlayerRailCamera;
}

// The locks go last, after everything that was used under them, and under the same names they were
// created with.
FieldCameraController::~FieldCameraController() {
    releaseCollisionBodies_();
    delete rails_[0];
    delete rails_[1];
    ThreadUtil::destroyLockRecord(debugLock_, "FieldCameraController.Debug");
    ThreadUtil::destroyLockRecord(lock_, "FieldCameraController");
}

FieldCameraController* FieldCameraController::getInstance() { return gCamera.load(); }

// A repeated call returns the existing controller instead of making a second one.
FieldCameraController* FieldCameraController::create() {
    if (FieldCameraController* c = gCamera.load()) return c;
    auto* c = new FieldCameraController();
    gCamera.store(c);
    return c;
}

// The pointer is cleared before the delete, so getInstance already returns null while the
// destructor runs. A second call deletes null, which does nothing.
void FieldCameraController::destroy() { delete gCamera.exchange(nullptr); }

void FieldCameraController::setZoneNotices(IFieldCameraZoneNotices* notices) { gZoneNotices.store(notices); }

// Returns null while nothing is installed, and prints that only the first time, so callers must
// test the result on every call.
IFieldCameraZoneNotices* fieldCameraZoneNotices() {
    IFieldCameraZoneNotices* n = gZoneNotices.load();
    if (!n) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[FieldCamera] the zone's camera notices are not installed\n");
    }
    return n;
}

void FieldCameraController::setStickInput(const Vector& stick) {
    ThreadUtil::MutexExLock guard(lock_);
    stick_ = stick;
}

Vector FieldCameraController::stickInput() {
    ThreadUtil::MutexExLock guard(lock_);
    return stick_;
}

void FieldCameraController::setScriptInput(float pitch, float yaw) {
    ThreadUtil::MutexExLock guard(lock_);
    scriptPitch_ = pitch;
    scriptYaw_ = yaw;
}

// Expects lock_ to be held, except in the constructor, where the object is not yet shared. It
// leaves flags_, the look-at requests and the scene handles alone; stop() deals with those.
void FieldCameraController::clear_() {
    historyIndex_ = 0;
    for (Vector& h : history_) h = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    railName_ = FixedName{};
    pendingRail_ = FixedName{};
    railSource_ = FieldRailSource{};
    scriptPitch_ = scriptYaw_ = 0.0f;
    scriptSmoothing_ = 0;
    forceReset_ = false;
    eventCameraCount_ = 0;
    eventCameraUsed_ = false;
    talkMarker_ = false;
    parameterSet_ = FixedName::fromText(kFieldCameraCommonSet);
    // This nests debugLock_ inside lock_. Code holding debugLock_ must therefore not take lock_,
    // or two threads could wait on each other.
    ThreadUtil::MutexExLock guard(debugLock_);
    for (DebugProbe& p : probes_) p = DebugProbe{Vector(0.0f, 0.0f, 0.0f, 0.0f), 1.0f};
    probeCount_ = 0;
}

void FieldCameraController::resetController() {
    ThreadUtil::MutexExLock guard(lock_);
    clear_();
    context_.resetComposition();
    // A controller already in STATE_INIT is not entered again, so the entry work of that state
    // does not run a second time.
    if (context_.getStateValue() != STATE_INIT) context_.enterState(STATE_INIT);
}

void FieldCameraController::start(const Matrix44& base, float radius) {
    ThreadUtil::MutexExLock guard(lock_);
    // The radius is capped by both parameters: with limits of 0.3 and 1.2, a radius of 0.5 becomes
    // 0.3.
    float r = radius;
    if (r > params_.cameraRadius) r = params_.cameraRadius;
    if (r > params_.aimHeight) r = params_.aimHeight;
    context_.cameraRadius = r;
    context_.yaw.set(0.0f);
    context_.pitch.set(0.0f);
    context_.blendStarted = false;
    // Bodies left from an earlier start are released before new ones take their place.
    releaseCollisionBodies_();
    createCollisionBodies_();
    cameraObject_ = scene::api::CreateCamera();
    // A negative handle means failure; stop() stores -1 for the same reason, to mean that there is
    // no object.
    if (cameraObject_ < 0) plat::os::fatal("[FieldCamera] the scene camera could not be made");
    scene::api::SetObjectName(cameraObject_, FixedName::fromText("field_camera"));
    resetFromMatrix_(0, base);
    Matrix44 startCamera;
    computeStartCamera(&startCamera, base);
    // Row 3 holds the eye position and row 2 the view direction. The aim point lies 0.1 along that
    // direction: an eye at (0, 2, 5) looking along (0, 0, 1) gives (0, 2, 5.1).
    const Vector& e = startCamera.row[3];
    const Vector& f = startCamera.row[2];
    const Vector aim(e.x + f.x * 0.1f, e.y + f.y * 0.1f, e.z + f.z * 0.1f, 1.0f);
    cameraControl_ = createCameraObjectController(startCamera, aim, context_.fieldOfView,
                                                  params_.nearClip, params_.farClip);
    if (cameraControl_ < 0) plat::os::fatal("[FieldCamera] the camera control could not be made");
    // The scene camera hangs under the control, so both handles must be valid by this point.
    scene::api::SetObjectParent(cameraObject_, cameraControl_, kCameraControlGroup, -1);
    scene::api::SetCameraUserFlag(cameraObject_, 1);
    applyCharacterAlpha();
    flags_ &= ~std::uint32_t(kEventSnapshot);
    flags_ |= kStarted;
    // Repeats the earlier reset from the same matrix, now with the control made, kEventSnapshot
    // cleared and kStarted set.
    resetFromMatrix_(0, base);
}

// Each handle is tested and then set to -1, so a second stop, or one without a start, sends
// nothing to the scene.
void FieldCameraController::stop() {
    ThreadUtil::MutexExLock guard(lock_);
    releaseCollisionBodies_();
    if (cameraControl_ >= 0) scene::api::PostCommand8(cameraControl_);
    cameraControl_ = -1;
    if (cameraObject_ >= 0) scene::api::DeleteObject(cameraObject_);
    cameraObject_ = -1;
    actor_.switchContext(camera::CameraActor::kFollow);
    // This takes lock_ again while it is already held here, so the lock has to allow re-entry by
    // its own thread.
    clearLookAtRequests();
    clearRailCamera_();
    railName_ = FixedName{};
    railFlags_ = 0;
    flags_ &= ~std::uint32_t(kStarted | kInitialised);
}

std::int32_t FieldCameraController::cameraObject() {
    ThreadUtil::MutexExLock guard(lock_);
    return cameraObject_;
}

std::int32_t FieldCameraController::cameraControl() {
    ThreadUtil::MutexExLock guard(lock_);
    return cameraControl_;
}

std::int32_t FieldCameraController::state() {
    ThreadUtil::MutexExLock guard(lock_);
    return context_.getStateValue();
}

bool FieldCameraController::isCurrentSceneCamera() {
    ThreadUtil::MutexExLock guard(lock_);
    const scene::Scene* s = scene::Scene::getInstance();
    // Without the test for a valid handle, a stopped controller holding -1 could match a scene
    // whose current handle is also -1.
    return s && cameraObject_ >= 0 && s->currentCameraHandle() == cameraObject_;
}

// ---- Flags ----

std::uint32_t FieldCameraController::flags() {
    ThreadUtil::MutexExLock guard(lock_);
    return flags_;
}

namespace {
// Neither this nor takeBit locks; the callers hold lock_ around the whole read and write of the
// word.
void setBit(std::uint32_t& word, std::uint32_t bit, bool on) {
    if (on) word |= bit;
    else word &= ~bit;
}
// Reads and clears in one step under the caller's lock, so a request that was set once is reported
// to one taker only, and several requests before a take count as one.
bool takeBit(std::uint32_t& word, std::uint32_t bit) {
    const bool was = (word & bit) != 0;
    word &= ~bit;
    return was;
}
}  // namespace

void FieldCameraController::setSuspended(bool on) {
    ThreadUtil::MutexExLock guard(lock_);
    setBit(flags_, kSuspended, on);
}
void FieldCameraController::setSpecialMode() {
    ThreadUtil::MutexExLock guard(lock_);
    flags_ |= kSpecialMode;
}
void FieldCameraController::clearSpecialMode() {
    ThreadUtil::MutexExLock guard(lock_);
    clearSpecialMode_();
}
bool FieldCameraController::isSpecialMode() {
    ThreadUtil::MutexExLock guard(lock_);
    return (flags_ & kSpecialMode) != 0;
}
bool FieldCameraController::isMoving() {
    ThreadUtil::MutexExLock guard(lock_);
    return (flags_ & kMoving) != 0;
}
void FieldCameraController::requestSnap() {
    ThreadUtil::MutexExLock guard(lock_);
    flags_ |= kSnap;
}
bool FieldCameraController::takeSnap() {
    ThreadUtil::MutexExLock guard(lock_);
    return takeBit(flags_, kSnap);
}
void FieldCameraController::setAltModeMarker(bool on) {
    ThreadUtil::MutexExLock guard(lock_);
    setBit(flags_, kAltMode, on);
}
bool FieldCameraController::isAltModeMarker() {
    ThreadUtil::MutexExLock guard(lock_);
    return (flags_ & kAltMode) != 0;
}
void FieldCameraController::setMarker16(bool on) {
    ThreadUtil::MutexExLock guard(lock_);
    setBit(flags_, kMarker16, on);
}
bool FieldCameraController::isMarker16() {
    ThreadUtil::MutexExLock guard(lock_);
    return (flags_ & kMarker16) != 0;
}
// Sets or withdraws kCutRequested, while takeCut consumes kCutNow; a request alone does not make
// takeCut return true.
void FieldCameraController::requestCut(bool on) {
    ThreadUtil::MutexExLock guard(lock_);
    setBit(flags_, kCutRequested, on);
}
bool FieldCameraController::takeCut() {
    ThreadUtil::MutexExLock guard(lock_);
    return takeBit(flags_, kCutNow);
}
bool FieldCameraController::takeResetSmoothing() {
    ThreadUtil::MutexExLock guard(lock_);
    return takeBit(flags_, kResetSmoothing);
}
void FieldCameraController::requestResumeNotify() {
    ThreadUtil::MutexExLock guard(lock_);
    flags_ |= kResumeNotify;
}
bool FieldCameraController::takeResumeNotify() {
    ThreadUtil::MutexExLock guard(lock_);
    return takeBit(flags_, kResumeNotify);
}
void FieldCameraController::setForceReset(bool on) {
    ThreadUtil::MutexExLock guard(lock_);
    forceReset_ = on;
}
void FieldCameraController::setTurnDirection(std::int32_t direction) {
    ThreadUtil::MutexExLock guard(lock_);
    context_.setPendingSide(direction);
}
void FieldCameraController::setScriptSmoothing(std::int32_t enable, float rate) {
    ThreadUtil::MutexExLock guard(lock_);
    scriptSmoothing_ = enable;
    scriptSmoothingRate_ = rate;
}
void FieldCameraController::getScriptSmoothing(std::int32_t* enable, float* rate) {
    ThreadUtil::MutexExLock guard(lock_);
    *enable = scriptSmoothing_;
    *rate = scriptSmoothingRate_;
}
// The count follows the sign of delta, but the used marker only goes on: +1 then -1 leaves a count
// of 0 with the marker still set, until clearEventMarkers or clear_ resets it.
void FieldCameraController::addEventCamera(std::int32_t delta) {
    ThreadUtil::MutexExLock guard(lock_);
    eventCameraCount_ += delta;
    if (delta > 0) eventCameraUsed_ = true;
}
std::int32_t FieldCameraController::eventCameraCount() {
    ThreadUtil::MutexExLock guard(lock_);
    return eventCameraCount_;
}
bool FieldCameraController::isEventCameraUsed() {
    ThreadUtil::MutexExLock guard(lock_);
    return eventCameraUsed_;
}
void FieldCameraController::setTalkMarker(bool on) {
    ThreadUtil::MutexExLock guard(lock_);
    talkMarker_ = on;
}
bool FieldCameraController::isTalkMarker() {
    ThreadUtil::MutexExLock guard(lock_);
    return talkMarker_;
}
// Leaves eventCameraCount_ as it is, so event cameras still counted stay counted.
void FieldCameraController::clearEventMarkers() {
    ThreadUtil::MutexExLock guard(lock_);
    eventCameraUsed_ = false;
    talkMarker_ = false;
}

// ---- Look-at requests ----

std::int32_t FieldCameraController::addLookAtRequest(const FixedName& key, std::int32_t target, const Vector& offset,
                                                     float seconds, float lockOnRate) {
    ThreadUtil::MutexExLock guard(lock_);
    FieldCameraLookAtRequest r;
    r.key = key;
    r.target = target;
    r.offset = offset;
    // Only a positive time runs down in updateLookAtRequests_; zero or a negative value keeps the
    // request until it is removed, or until its target stops being an actor.
    r.remaining = seconds;
    r.lockOnRate = lockOnRate;
    // Keys may repeat in the list, so the id is what tells two requests apart and what
    // shownLookAt_ refers to.
    r.id = nextLookAtId_++;
    // New requests go to the back while the front one is shown, so this one waits until the older
    // ones are gone.
    lookAts_.push_back(r);
    return r.id;
}

// Removes the first request with the key and stops; a second one under the same key stays. The
// caller must hold lock_.
void FieldCameraController::removeLookAtRequest_(const FixedName& key) {
    for (auto it = lookAts_.begin(); it != lookAts_.end(); ++it) {
        if (it->key != key) continue;
        // Must be read before the erase, after which the iterator stands on the following request
        // or the end.
        const bool shown = it->id == shownLookAt_;
        it = lookAts_.erase(it);
        if (shown) {
            if (lookAts_.empty()) {
                actor_.hideLockOn();
                shownLookAt_ = -1;
            } else {
                shownLookAt_ = (it != lookAts_.end() ? *it : lookAts_.front()).id;
            }
        }
        return;
    }
}

void FieldCameraController::removeLookAtRequest(const FixedName& key) {
    ThreadUtil::MutexExLock guard(lock_);
    removeLookAtRequest_(key);
}

// The actor is not told here; the next updateLookAtRequests_ finds the list empty and hides the
// lock-on.
void FieldCameraController::clearLookAtRequests() {
    ThreadUtil::MutexExLock guard(lock_);
    lookAts_.clear();
    shownLookAt_ = -1;
}

bool FieldCameraController::isLockOn() {
    ThreadUtil::MutexExLock guard(lock_);
    return actor_.isLockOn();
}

std::int32_t FieldCameraController::lookAtRequestCount() {
    ThreadUtil::MutexExLock guard(lock_);
    return std::int32_t(lookAts_.size());
}

// First drops dead and expired requests, then brings the actor in line with the front of what is
// left. The order matters, as the front may be among those dropped.
void FieldCameraController::updateLookAtRequests_(float step) {
    for (auto it = lookAts_.begin(); it != lookAts_.end();) {
        // A target of -1 names no object and so skips the actor test; such a request ends by time
        // or by removal.
        bool remove = it->target != -1 && !scene::api::IsActor(it->target);
        if (!remove && it->remaining > 0.0f) {
            it->remaining -= step;
            // Tested straight after the subtraction, so a request that lands on exactly 0 goes now
            // and cannot turn into one without a time limit. With 0.05 left and steps of 0.03, it
            // stays at 0.02 and goes on the second step.
            remove = it->remaining <= 0.0f;
        }
        it = remove ? lookAts_.erase(it) : it + 1;
    }
    if (lookAts_.empty()) {
        actor_.hideLockOn();
        shownLookAt_ = -1;
        return;
    }
    const FieldCameraLookAtRequest& first = lookAts_.front();
    // The actor is called only when the front request changes, not on every step. Ids are compared
    // rather than keys, so a later request under the same key counts as a new one.
    if (first.id != shownLookAt_) {
        shownLookAt_ = first.id;
        // A rate of 0 or below is raised to 0.001 before it reaches the actor.
        actor_.showLockOn(first.target, first.offset, first.lockOnRate < 0.001f ? 0.001f : first.lockOnRate);
    }
}

// Uses the variant without a lock, so lock_ must be held. The early return saves building two
// names when there is nothing to remove.
void FieldCameraController::removeFindRequests_() {
    if (lookAts_.empty()) return;
    removeLookAtRequest_(FixedName::fromText("find_act"));
    removeLookAtRequest_(FixedName::fromText("find_tre"));
}

// ---- Debug ----

void FieldCameraController::drawDebugLine() {
    // Tested before the lock, so the call costs almost nothing while the option is off.
    if ((DebugOptionFlags[0] & (1u << kDebugCameraLineBit)) == 0) return;
    ThreadUtil::MutexExLock guard(lock_);
    // A long rail name is cut to fit the 160 bytes, since snprintf keeps within the size and ends
    // the text.
    char text[160];
    std::snprintf(text, sizeof text, "FieldCamera %s %s (%d - %d)", cameraStateName(context_.getStateValue()),
                  railName_.c_str(), eventCameraCount_, eventCameraUsed_ ? 1 : 0);
    debug::DebugDraw::printLine(text, std::int32_t(0xff80ffffu));
}

void FieldCameraController::addDebugProbe(const Vector& position, float radius) {
    ThreadUtil::MutexExLock guard(debugLock_);
    // A fifth probe is dropped without a message; room returns when drawDebugProbes or clear_
    // empties the list.
    if (probeCount_ >= 4) return;
    probes_[probeCount_++] = DebugProbe{position, radius};
}

void FieldCameraController::drawDebugProbes() {
    // flags() takes and releases lock_ before debugLock_ is taken below. Calling it after that
    // would nest the two locks the opposite way from clear_.
    if ((DebugOptionFlags[0] & (1u << kDebugCameraLineBit)) == 0 || (flags() & kStarted) == 0) return;
    // Only the probe list's own lock is held while drawing.
    ThreadUtil::MutexExLock guard(debugLock_);
    const float colour[4] = {0.9f, 0.2f, 0.2f, 0.8f};
    for (std::int32_t i = 0; i < probeCount_; ++i)
        debug::DebugDraw::drawMarkerAt(probes_[i].position, probes_[i].radius, colour, true);
    // Probes last for one draw, so a marker that should stay visible has to be added again before
    // each one.
    probeCount_ = 0;
}

}  // namespace vireo::field
