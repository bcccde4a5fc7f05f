// The heroine's spawn as the party leader and her release.
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/field/PlayerObjectController.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::field {

namespace {
// Builds the heroine's field object, scene object and object control for the party leader, tears
// them down again, and holds short operations on her such as automatic movement, turning, resting
// and auto-save. A spawn fills objectId_, handles_ and objectControlId_ in that order; a release
// swaps them for -1 under lock_ and passes the old ids to the services afterwards. The spawn lets
// go of lock_ midway, so it checks objectId_ again before it goes on.
constexpr std::uint32_t kDataFault = 19;
constexpr std::int32_t kEventSpawnReset = 15;
constexpr float kAiRadius = 15.0f;
constexpr std::int32_t kAiOwnerPlayer = -2;
constexpr std::int32_t kAiPriority = 255;
constexpr std::int32_t kSceneObjectMode = 2;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}  // namespace

void PlayerController::clearPendingEvent() {
    ThreadUtil::MutexExLock guard(eventLock_);
    pendingEventFlag_ = 0;
}

// The caller must hold lock_ and call this before handles_[0] is replaced, because the detach
// needs the handle that the controllers were attached to. One call covers both slots.
void PlayerController::detachHeadControllersLocked(PlayerFieldServices& s) {
    if (headControllers_[0] != -1 || headControllers_[1] != -1) s.detachHeadControllers(handles_[0]);
    headControllers_[0] = headControllers_[1] = -1;
}

std::int32_t PlayerController::spawnPartyLeader(const float* matrix, std::uint32_t flags) {
    PlayerFieldServices& s = playerFieldServices();
    clearPendingEvent();
    float m[16];
    FixedName model;
    std::int32_t id;
    {
        ThreadUtil::MutexExLock guard(lock_);
        FixedName spec;
        if (!s.partyLeaderSpec(&spec) || spec.isEmpty()) {
            spec = FixedName::fromText("p_idrel");
            reportDebugError(nullptr, __FILE__, __LINE__, kDataFault,
                             "パーティリーダーが設定されていません。");
        }
        id = s.createFieldObject(spec);
        // Stored before the test, so a failed creation leaves a negative id here. The early return
        // comes before the territory, the scene object and the object control are touched.
        objectId_ = id;
        // A full field-object table leaves no heroine to build around (the creation reported it).
        if (id < 0) {
            for (std::int32_t& h : handles_) h = -1;
            return -1;
        }
        model = s.modelName(id);
        costumeLa00_ = model == FixedName::fromText("p_hy_la00") ? 1 : 0;
        costumeZe00_ = model == FixedName::fromText("p_hy_ze00") ? 1 : 0;
        std::uint64_t packed = 0;
        // Five 7-bit fields are packed lowest first: 259 gives 3 for the first and 259 >> 7 = 2
        // for the second. A failed lookup leaves the previous attributes in place.
        if (s.modelRecord(model, &packed))
            for (std::int32_t i = 0; i < 5; ++i)
                modelAttributes_[i] = std::int32_t((packed >> (7 * i)) & 0x7f);
        if (matrix != nullptr)
            std::memcpy(m, matrix, sizeof m);
        else if (!s.returnMatrix(m) && !s.entryMarkerMatrix(m))
            std::memcpy(m, kIdentity, sizeof m);
        s.setFieldObjectMatrix(id, m);
        resetMatrixHistory(m);
        // Cleared before lock_ is dropped, so readers find no scene object, rather than the last
        // one, until the second block fetches it.
        for (std::int32_t& h : handles_) h = -1;
    }
    exitTerritoryForPartyChange();
    s.resetFolderSelection();
    s.clearEncounterLock();
    s.createSceneObject(id, m, kSceneObjectMode, flags);
    bool hasVehicle;
    {
        ThreadUtil::MutexExLock guard(lock_);
        // lock_ was free during the calls above, so another thread could have released or
        // respawned her; going on would tie this scene object to a different field object.
        if (objectId_ != id)
            plat::os::fatal("[FieldPlayerController] the player's field object changed during its spawn");
        handles_[0] = s.fetchSceneObject(id);
        s.activateFieldObject(id);
        std::memcpy(matrix_, m, sizeof matrix_);
        std::memcpy(previousMatrix_, m, sizeof previousMatrix_);
        // Holds back encounterStep(), which update() runs only while this is nonzero.
        physicsReady_ = 0;
        groundFlags_[1] = 1;
        groundFlags_[2] = 0;
        s.storeReturnMatrix(m);
        s.placeFieldObject(id);
        // The dismount control is not built yet: the scene control gets the empty listener.
        vehicle_ = nullptr;
        objectControlId_ = s.createObjectControl(m);
        s.bindCharaHandle(id, handles_[0]);
        pushEvent(kEventSpawnReset);
        eventFlags_ |= kEventSpawned;
        // Reads objectId_ and objectControlId_, so both must be set by now. It takes lock_ again
        // on this thread and so relies on a mutex that allows re-entry.
        setSceneObjectLink();
        s.placeFieldObject(id);
        s.setModelName(handles_[0], model);
        hasVehicle = vehicle_ != nullptr;
    }
    if (hasVehicle) s.mountRiderExists();
    // Zero means no factor, unlike the -1 of the other ids. The old factor has to be released
    // before its id is overwritten.
    if (aiFactorId_ != 0) s.releaseAiFactor(aiFactorId_);
    aiFactorId_ = s.registerAiFactor(matrix_, kAiRadius, kAiOwnerPlayer, kAiPriority);
    effectHandle_ = effectId_ = -1;
    stickMagnitude_ = 0.0f;
    spawnTime_ = plat::os::microseconds();
    return id;
}

// The ids are copied and cleared under lock_, and the services release them once it is free. A
// repeated call finds -1, removes nothing twice and returns -1, though dropRide() still runs.
std::int32_t PlayerController::releasePlayer() {
    PlayerFieldServices& s = playerFieldServices();
    std::int32_t id, control;
    {
        ThreadUtil::MutexExLock guard(lock_);
        endBlink(s);
        detachHeadControllersLocked(s);
        id = objectId_;
        control = objectControlId_;
        objectId_ = -1;
        objectControlId_ = -1;
        for (std::int32_t& h : handles_) h = -1;
        vehicle_ = nullptr;
    }
    if (control != -1) s.removeObjectControl(control);
    if (id != -1) s.releaseFieldObject(id);
    s.dropRide();
    return id;
}

void PlayerController::refreshSceneObject() {
    PlayerFieldServices& s = playerFieldServices();
    ThreadUtil::MutexExLock guard(lock_);
    detachHeadControllersLocked(s);
    if (objectId_ >= 0) handles_[0] = s.fetchSceneObject(objectId_);
}

// Returns the mode actually stored. Mode 2 is resolved from the current movement: a movementMode()
// of 1 gives 0, other values give 1. If she cannot move on her own, autoMoveActive_ keeps its
// value while target, radius and mode are still replaced.
std::int32_t PlayerController::setAutoMove(bool active, const float target[4], float radius,
                                           std::int32_t mode) {
    PlayerFieldServices& s = playerFieldServices();
    if (s.canMoveOnItsOwn(handles_[0])) autoMoveActive_ = active ? 1 : 0;
    if (mode == 2) mode = s.movementMode(handles_[0]) != 1 ? 1 : 0;
    for (int k = 0; k < 4; ++k) autoMoveTarget_[k] = target[k];
    autoMoveRadius_ = radius;
    autoMoveMode_ = mode;
    return mode;
}

bool PlayerController::isMoveVectorFree() {
    PlayerFieldServices& s = playerFieldServices();
    return modeWord_ != 2 || !(s.hasActorMoveVectorA(handles_[0]) || s.hasActorMoveVectorB(handles_[0]));
}

bool PlayerController::isPlayerInView() {
    return handles_[0] != -1 && playerFieldServices().isActorInView(handles_[0]);
}

void PlayerController::setSceneObjectLink() {
    ThreadUtil::MutexExLock guard(lock_);
    playerFieldServices().bindObjectControl(objectId_, objectControlId_);
}

// The state bit is a pending request. It stays set while she may not act or an event runs; past
// that gate it is cleared whether or not a save follows, so a request gets one try.
void PlayerController::tryAutoSave() {
    PlayerFieldServices& s = playerFieldServices();
    constexpr std::int32_t kStateAutoSave = 6;
    if (!s.playerMayAct() || s.isEventRunning() || !s.fieldStateBit(kStateAutoSave)) return;
    if ((stateFlags() & kStateOnGround) == 0 && s.messageHasCurrentEntry() &&
        ((s.fieldModeWord() & 0xffffff80u) != 0 || s.applicationAllowsAutoSave()) && fieldActionState_ == 0)
        s.requestAutoSave();
    s.setFieldStateBit(kStateAutoSave, false);
}

void PlayerController::turnInPlace(PlayerObjectHost& h) {
    const std::int32_t root = h.rootStateCode();
    float position[4] = {0, 0, 0, 0};
    // In other root states the pushed position stays all zero, and its w of 0 sets it apart from a
    // real point, which has w 1.
    if (root >= 1 && root <= 3) {
        float m[16];
        h.matrix(m);
        position[0] = m[12], position[1] = m[13], position[2] = m[14], position[3] = 1.0f;
    }
    pushPosition(position);
    if (pendingTurn_ != 0) {
        const float target[4] = {turnVector_[0], turnVector_[1], turnVector_[2], 1.0f};
        h.moveTo(target, 1.0f, 1);
        h.postCommand55(0, 54);
        pendingTurn_ = 0;
    }
    h.setMoveLevel(runTurn_ != 0 ? 2 : 1);
}

// lock_ keeps the three coordinates from mixing two matrices while a spawn writes matrix_. The
// wide notice is reset here, so setRestMarkerAndWideNotice() has to come after this call to last.
void PlayerController::startRest(std::int64_t value, std::int32_t marker) {
    ThreadUtil::MutexExLock guard(lock_);
    restTimer_ = 30.0f;
    restPosition_[0] = matrix_[12], restPosition_[1] = matrix_[13], restPosition_[2] = matrix_[14];
    restPosition_[3] = 1.0f;
    restValue_ = value;
    restMarker_ = marker;
    wideNoticeFlag_ = 0;
}

void PlayerController::setRestMarkerAndWideNotice(std::int32_t marker, bool wide) {
    ThreadUtil::MutexExLock guard(lock_);
    restMarker_ = marker;
    wideNoticeFlag_ = wide ? 1 : 0;
}

bool PlayerController::canStartEncounter() {
    PlayerFieldServices& s = playerFieldServices();
    return s.isFieldIdle() && s.disableCounter() == 0 && s.playerMayAct() && !s.isEventRunning() &&
           !s.hasSafeActionCinemaScripts();
}

}  // namespace vireo::field
