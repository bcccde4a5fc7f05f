// The field's player controller: the one object that stands for the heroine while the zone is
// in the field. It holds her field object id and scene handles, her world matrix and its
// histories, the area attributes under her, her encounter territory, her state bits and a queue
// of player events, the shared ones under its recursive lock. One controller, made with the
// field root; getInstance is null without one (logged once) and the player handle is then -1.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/field/PlayerTuning.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstdint>

namespace vireo::field {

// Whether input or automatic behaviour may move the heroine: the field root's enable counter
// above 0, its disable counter 0, both block flags and mode-word bit 12 clear, and the
// application's input block clear. False without a field root. Takes only the root's spin
// lock, so it may be called with the player controller's lock held; any thread.
bool isPlayerOperationEnabled();

// The GUI's marker over the heroine, as the blink machine shows and hides it.
class IPlayerMarker {
public:
    virtual ~IPlayerMarker() = default;
    virtual void show(std::int32_t sceneObject) = 0;
    virtual void hide() = 0;
};

// The layout collision as the area-attribute update asks it: one segment cast with a mask and
// query flags; a hit's attribute record answers integer attributes by name.
class IAreaAttributeCast {
public:
    virtual ~IAreaAttributeCast() = default;
    // True on a hit that carries attribute data.
    virtual bool castSegment(const float start[3], const float end[3], std::uint32_t mask, std::uint32_t flags) = 0;
    // The last hit's value of name; false when its record has no such attribute.
    virtual bool hitAttribute(const char* name, std::int32_t* value) = 0;
};
// What the decide button is aimed at this frame: a field object (-1 none), the point in the
// world the cursor stands over, the action's text id, the kind the cursor and the sign show
// (0 ready, 1 refused, 2-5 a reason) and what the button does there.
enum PlayerAction : std::int32_t { kPlayerActionNone = 0, kPlayerActionAttack = 1, kPlayerActionTalk = 2,
                                   kPlayerActionOpen = 3 };
struct PlayerActionTarget {
    std::int32_t object = -1;
    float point[4] = {0, 0, 0, 1};
    FixedName textId{};
    std::int32_t kind = 0;
    std::int32_t action = kPlayerActionNone;
};

// The map-area information of the block under the player (filled by the background manager).
struct MapAreaInfo {
    FixedName areaName{};
    FixedName mapName{};
    std::int32_t mapId = -1;
    std::int32_t subIndex = 0;
    bool recordsVisit = false;
    FixedName instanceName{};  // the area box's layout instance
};

class PlayerFieldServices;
class PlayerObjectHost;

// The application's global input block, set by the application; any thread.
void setApplicationInputBlocked(bool blocked);

class PlayerController {
public:
    // Null while the field has no player controller.
    static PlayerController* getInstance();
    // The player's handle through the controller, -1 without one.
    static std::int32_t currentPlayerHandle();
    // The player's state flags (bit 25: field encounters may pop) and matrix (row-major,
    // translation in the last row). Without a controller: the flags tests set (0 at start)
    // and the identity.
    static constexpr std::uint32_t kStateEncountable = 1u << 25;
    static std::uint32_t currentStateFlags();
    static void setStateFlagsWithoutController(std::uint32_t flags);
    static void currentMatrix(float out[16]);

    static PlayerController* create();
    static void destroy();

    // Set when an onlooker's notice logic catches the player close behind cover; any thread.
    bool noticed() const { return noticed_.load(std::memory_order_relaxed); }
    void setNoticed(bool on) { noticed_.store(on, std::memory_order_relaxed); }
    // Marks the current controller's player noticed (nothing without a controller).
    static void markCurrentNoticed();

    std::int32_t playerHandle() const { return handles_[0]; }
    // The player's field object id, -1 while there is no player object.
    std::int32_t playerObjectId() const { return objectId_; }
    // Handle i (0 the player's object, 1 and 2 the two others held), -1 none.
    std::int32_t heldHandle(std::int32_t i) const { return i >= 0 && i < 3 ? handles_[i] : -1; }
    void setPlayer(std::int32_t objectId, std::int32_t handle, std::int32_t second, std::int32_t third);
    // Copies the player's 4x4 world matrix (row-major) under the controller's lock; any thread.
    void copyWorldMatrix(float out[16]);
    void setWorldMatrix(const float m[16]);

    // ---- The player's field object (the field API's placement and release) ----
    // The field API's placement: spawnPartyLeader at the matrix (the database's party record
    // names the leader, as name does); the object id, -1 when the table is full.
    std::int32_t createPlayer(const float matrix[16], const FixedName& name, std::int32_t markerIndex);
    // Spawns the party leader (the leader's chara spec, "p_idrel" without one) at matrix, or
    // without one at the field's return matrix or its entry marker: field object, scene object,
    // scene control, AI registration; event 15 queued and eventFlags bit 5 set. The field
    // object id, -1 when none could be made.
    std::int32_t spawnPartyLeader(const float* matrix, std::uint32_t flags);
    // Ends the blink, detaches the head controllers and forgets the handles under lock, then
    // removes the scene control, frees the field object and drops the ride; its former id.
    std::int32_t releasePlayer();
    // Under lock: detaches the head controllers and fetches the field object's scene object again.
    void refreshSceneObject();
    // The zone idles in the field, the disable counter is 0, the player may act, no event runs
    // and no safe-action cinema script is queued.
    bool canStartEncounter();

    // ---- The field frame ----
    // Once a field frame: the map area under the player, command 174, the map visits and
    // names; then (no event running) the encounter step or the territory exits, and the blink.
    void update();
    std::int32_t lastMapAreaIndex() const { return lastMapAreaIndex_; }
    const MapAreaInfo& mapAreaInfo() const { return mapAreaInfo_; }
    bool guiState() const { return guiState_ != 0; }
    bool costumeLa00() const { return costumeLa00_ != 0; }
    bool costumeZe00() const { return costumeZe00_ != 0; }
    std::int32_t modelAttribute(std::int32_t i) const { return i >= 0 && i < 5 ? modelAttributes_[i] : 0; }
    std::int32_t aiFactorId() const { return aiFactorId_; }
    void setPhysicsReady(bool on) { physicsReady_ = on ? 1 : 0; }
    float stickMagnitude() const { return stickMagnitude_; }
    void setStickMagnitude(float v) { stickMagnitude_ = v; }
    void clearPendingEvent();
    // Written and read by the heroine's scene control under lock.
    void scriptedInput(float out[4]) const {
        for (int k = 0; k < 4; ++k) out[k] = scriptedInput_[k];
    }
    void setScriptedInput(const float v[4]) {
        for (int k = 0; k < 4; ++k) scriptedInput_[k] = v[k];
    }
    void lastSafePosition(float out[4]) const {
        for (int k = 0; k < 4; ++k) out[k] = lastSafePosition_[k];
    }
    void setLastSafePosition(const float v[4]) {
        for (int k = 0; k < 4; ++k) lastSafePosition_[k] = v[k];
    }
    bool pathMoveMark() const { return pathMoveMark_ != 0; }
    void setPathMoveMark(bool on) { pathMoveMark_ = on ? 1 : 0; }
    bool activityFlag() const { return activityFlag_ != 0; }
    void setActivityFlag(bool on) { activityFlag_ = on ? 1 : 0; }
    // The controller's mode word (0, 1 or 2): how activityFlag reads the actor.
    std::int32_t modeWord() const { return modeWord_; }
    void setModeWord(std::int32_t mode) { modeWord_ = mode; }
    std::int32_t motionRequest() const { return motionRequest_; }
    void setMotionRequest(std::int32_t motion) { motionRequest_ = motion; }
    std::int32_t headingRequest() const { return headingRequest_; }
    void clearHeadingRequest() { headingRequest_ = 0; }
    // The controller's three names (0-2), emptied by reset; the third with the field's state
    // bit 21 is the field's named signal. An index outside 0-2 reads empty and writes nothing.
    static constexpr std::int32_t kNameCount = 3;
    FixedName name(std::int32_t index) const {
        return index >= 0 && index < kNameCount ? names_[index] : FixedName{};
    }
    void setName(std::int32_t index, const FixedName& name) {
        if (index >= 0 && index < kNameCount) names_[index] = name;
    }
    // The four ground and state flags (1, 0, 1, 0 at first).
    std::int32_t groundFlag(std::int32_t i) const { return i >= 0 && i < 4 ? groundFlags_[i] : 0; }
    void setGroundFlag(std::int32_t i, std::int32_t v) {
        if (i >= 0 && i < 4) groundFlags_[i] = v;
    }
    bool pendingEvent() const { return pendingEventFlag_ != 0; }
    // The matrix the actor reports for its carrier, each frame (row-major).
    void setCarrierMatrix(const float m[16]) {
        for (int k = 0; k < 16; ++k) carrierMatrix_[k] = m[k];
    }
    void carrierMatrix(float out[16]) const {
        for (int k = 0; k < 16; ++k) out[k] = carrierMatrix_[k];
    }
    // A script starts a rest: 30 s on the rest timer from the player's position now, with its
    // value and marker; the field AI's wide-notice flag is cleared. Under lock.
    void startRest(std::int64_t value, std::int32_t marker);
    void restPosition(float out[4]) const {
        for (int k = 0; k < 4; ++k) out[k] = restPosition_[k];
    }
    std::int64_t restValue() const { return restValue_; }
    std::int32_t restMarker() const { return restMarker_; }
    // The field AI writes the marker and the wide-notice flag as one pair, under lock.
    void setRestMarkerAndWideNotice(std::int32_t marker, bool wide);
    bool wideNotice() const { return wideNoticeFlag_ != 0; }
    // An effect on the heroine that her control finishes (-1 none).
    std::int32_t effectHandle() const { return effectHandle_; }
    void setEffectHandle(std::int32_t handle) { effectHandle_ = handle; }
    // A scripted move towards target: active is kept only when the heroine's scene object can
    // move on its own; mode 2 becomes 1 when its movement mode is not 1, else 0. The mode kept.
    std::int32_t setAutoMove(bool active, const float target[4], float radius, std::int32_t mode);
    bool autoMoveActive() const { return autoMoveActive_ != 0; }
    void autoMoveTarget(float out[4], float* radius, std::int32_t* mode) const {
        for (int k = 0; k < 4; ++k) out[k] = autoMoveTarget_[k];
        *radius = autoMoveRadius_;
        *mode = autoMoveMode_;
    }
    // True unless the mode word is 2 and the heroine's actor offers one of its move vectors.
    bool isMoveVectorFree();
    // False without a scene object, else whether the scene sees her actor.
    bool isPlayerInView();
    // Under lock: the field API binds the field object to the scene control.
    void setSceneObjectLink();
    // The field's auto-save request (its state bit 6), taken when the player may act and no
    // event runs: the scene data sheet's request of kind 6 when she is not in the slow states,
    // the message manager has a current entry and the mode word or the application allows it.
    void tryAutoSave();
    // The turn in place: its target, the pending turn, the run turn (1 at first) and the mode.
    void setTurn(const float target[4], bool pending, bool run) {
        for (int k = 0; k < 4; ++k) turnVector_[k] = target[k];
        pendingTurn_ = pending ? 1 : 0;
        runTurn_ = run ? 1 : 0;
    }
    void setTurnInPlace(bool armed) { turnInPlace_ = armed ? 1 : 0; }
    bool turnInPlaceArmed() const { return turnInPlace_ != 0; }
    // Runs the turn on the actor through the heroine's control host: the position ring takes
    // the actor's position in the ground states (else zero), a pending turn sends the actor to
    // the target with command 55 (0, 54), and the move level becomes 2 (run) or 1.
    void turnInPlace(PlayerObjectHost& host);
    std::int32_t headController(std::int32_t i) const { return i == 0 || i == 1 ? headControllers_[i] : -1; }
    void setHeadController(std::int32_t i, std::int32_t handle) {
        if (i == 0 || i == 1) headControllers_[i] = handle;
    }
    // The second and third held handles become -1.
    void forgetHeldHandles();
    // The hold time on the scene's time counter (milliseconds).
    void setHoldTime(std::int32_t time) { holdTime_ = time; }
    std::int32_t holdTime() const { return holdTime_; }
    // The two readiness flags (their AND is the field API's answer).
    void setReadyFlags(std::int32_t a, std::int32_t b) {
        ready_[0] = a;
        ready_[1] = b;
    }
    std::int32_t readyFlags() const { return ready_[0] & ready_[1]; }

    // ---- The zone's side ----
    // The last-input time the zone's idle pause measures from (microseconds, 0 unset), and the
    // stall flag its map-load wait holds while the block under the player is not loaded. The
    // zone's thread writes both while the field runs; any thread.
    std::uint64_t lastInputTime() const { return lastInputTime_.load(std::memory_order_relaxed); }
    void setLastInputTime(std::uint64_t microseconds) {
        lastInputTime_.store(microseconds, std::memory_order_relaxed);
    }
    bool stalled() const { return stall_.load(std::memory_order_relaxed); }
    void setStall(bool on) { stall_.store(on, std::memory_order_relaxed); }

    // ---- Path searches from the heroine keyed by a 16-byte name (four words), through the
    // field's path-search front end: a query answers running, found (with the waypoint in the
    // matrix and *out 1) or failed. ----
    enum PathStatus : std::int32_t { kPathRunning = 0, kPathFound = 1, kPathFailed = 2 };
    bool requestPathSearch(const std::uint32_t key[4], const float target[4], std::int32_t weight,
                           std::uint32_t options, std::uint32_t extra);
    std::int32_t queryPathSearch(const std::uint32_t key[4], std::uint8_t* out, float matrix[16], float* distance,
                                 bool release);
    std::int32_t releasePathSearchEntry(const std::uint32_t key[4]);

    // ---- State, events and histories (the shared ones under lock) ----
    static constexpr std::int32_t kEventQueueSize = 8;
    static constexpr std::int32_t kAreaAttributeCount = 10;
    // Indexes of areaAttributes, in the order of kAreaAttributeNames.
    enum AreaAttribute : std::int32_t {
        kAreaBattle, kAreaMonsterPop, kAreaRareMonster, kAreaMobNpc, kAreaBgm,
        kAreaMapBlock, kAreaMain, kAreaLevel, kAreaDeathSpace, kAreaEffect
    };
    static const char* const kAreaAttributeNames[kAreaAttributeCount];
    // stateFlags bits.
    static constexpr std::uint32_t kStateGrounded = 1u << 0, kStateTouchDown = 1u << 1, kStateBit3 = 1u << 3,
                                   kStateCameraFollow = 1u << 4, kStateOnGround = 1u << 5,
                                   kStateLateUpdate = 1u << 7;
    // eventFlags bits.
    static constexpr std::uint32_t kEventInTerritory = 1u << 1, kEventNoWeaponDraw = 1u << 3,
                                   kEventSpawned = 1u << 5;

    // Back to the initial state of a field entry (under lock): timer, requests, names, link ids,
    // both action states, the event queue, area attributes; spawnTime becomes now.
    void reset();

    // Queues player event n for the field action machine; a ninth while eight wait is dropped
    // (false). Takes lock: zone, message and script threads push while the scene thread runs
    // the queue.
    bool pushEvent(std::int32_t n);
    std::int32_t eventCount();
    // Runs handle(n) on the events queued when it starts, in order, under lock, then removes
    // only those: an event pushed meanwhile waits for the next run. Returns how many ran.
    template <class Handle>
    std::int32_t runEvents(Handle handle) {
        ThreadUtil::MutexExLock guard(lock_);
        const std::int32_t ran = eventCount_;
        for (std::int32_t i = 0; i < ran; ++i) handle(eventQueue_[i]);
        dropEvents(ran);
        return ran;
    }

    void setStateBit3(bool on);
    void setCameraFollow(bool on);
    bool isCameraFollow();
    bool isGrounded();
    bool hadTouchDown();
    bool isOnGround();
    // Bit 5 from outside her control (the battle end marks her standing); her late update
    // writes it again from the actor each frame.
    void setOnGround(bool on);
    // Written by the heroine's scene control under lock.
    void setStateFlags(std::uint32_t flags);
    std::uint32_t stateFlags();

    std::int32_t fieldActionState() const { return fieldActionState_; }
    void setFieldActionState(std::int32_t s) { fieldActionState_ = s; }
    std::int32_t actionState() const { return actionState_; }
    void setActionState(std::int32_t s) { actionState_ = s; }
    bool isActionStateNot4() const { return fieldActionState_ != 4; }
    // Kind 0: actionState 20; 1: 22..27; 2: 28..31; 3: actionState and fieldActionState both 0.
    bool isInActionStateGroup(std::int32_t kind) const;
    std::uint32_t eventFlags() const { return eventFlags_; }
    void setEventFlags(std::uint32_t flags) { eventFlags_ = flags; }

    float restTimer() const { return restTimer_; }
    void setRestTimer(float seconds) { restTimer_ = seconds; }
    bool isRestTimerOver15() const { return restTimer_ > 15.0f; }
    float nearestEnemyDistance() const { return nearestEnemyDistance_; }
    // Once a field frame with the frame's target: another object than the last (or the first)
    // shows the GUI's sign and cursor for it, the same object moves the cursor and hands on
    // its kind, no object closes both.
    void updateActionTarget(const PlayerActionTarget& target);
    std::int32_t actionTargetObject() const { return actionTarget_.object; }
    const PlayerActionTarget& actionTarget() const { return actionTarget_; }
    bool physicsReady() const { return physicsReady_ != 0; }
    std::int32_t objectControlId() const { return objectControlId_; }
    std::uint64_t spawnTime() const { return spawnTime_; }  // microseconds of the performance counter

    // The mission distance ("pc_mission_d", loaded with the player tuning) and its switch:
    // true when enabled and the player is nearer to point than the distance.
    void setMissionDistance(float d) { tuning_.missionDistance = d; }
    // Reads the mission distance and the camera-stick dead zones from the player tuning.
    void readInputDeadZones() { readPlayerTuning(tuning_); }
    const PlayerTuning& tuning() const { return tuning_; }
    void setTuning(const PlayerTuning& tuning) { tuning_ = tuning; }
    void setMissionCheckEnabled(bool on) { missionCheckEnabled_ = on ? 1 : 0; }
    bool isWithinMissionDistance(const float point[3]);
    // The HUD's mission target question: the player is nearer to point than the mission
    // distance, whatever the switch above.
    bool isNearMissionTarget(const float point[3]);

    // Territory: -1 none. exitTerritory leaves a current one (logged), clearing the name and
    // eventFlags bit 1.
    std::int32_t territoryId() const { return territoryId_; }
    const FixedName& territoryName() const { return territoryName_; }
    void exitTerritory();
    // The encounter step's entry: stores id and name (logged) and sets eventFlags bit 1;
    // nothing while a territory is current or for a negative id.
    void enterTerritory(std::int32_t id, const FixedName& name);
    // A party change leaves a territory above 0 with its own log line (territory 0 stays).
    void exitTerritoryForPartyChange();
    // Casts from 1 m above ground to 1,000 m below it (mask 0x10000000, flags 257): "MapBlock"
    // becomes 0, then each attribute the hit holds is stored; absent ones keep their values.
    static constexpr std::uint32_t kAreaCastMask = 0x10000000u;
    static constexpr std::uint32_t kAreaCastFlags = 257u;
    void updateAreaAttributes(const float ground[3], IAreaAttributeCast& cast);
    void setAreaAttribute(std::int32_t i, std::int32_t value) {
        if (i >= 0 && i < kAreaAttributeCount) areaAttributes_[i] = value;
    }
    std::int32_t areaAttribute(std::int32_t i) const {
        return i >= 0 && i < kAreaAttributeCount ? areaAttributes_[i] : 0;
    }

    // The one-shot timer on the scene's running time (milliseconds, given by the caller): poll
    // is true once after the deadline has passed, then the timer is clear (0).
    void startTimer(std::int32_t milliseconds, std::int32_t sceneNow) { timerDeadline_ = sceneNow + milliseconds; }
    bool pollTimer(std::int32_t sceneNow) {
        if (timerDeadline_ == 0 || sceneNow <= timerDeadline_) return false;
        timerDeadline_ = 0;
        return true;
    }

    // The marker blink: armed with a time (state 1), it shows the marker when the time is at
    // least 3 s and there is a scene object (state 2), counts the time down by dt and hides
    // the marker below 0. endBlink while showing hides it and re-arms (state 1).
    void armBlink(float seconds) {
        blinkState_ = 1;
        blinkTime_ = seconds;
    }
    void updateBlink(float dt, IPlayerMarker& marker);
    void endBlink(IPlayerMarker& marker);
    std::int32_t blinkState() const { return blinkState_; }

    // Histories: the position ring (mean with w = 1) and the world-matrix ring under lock.
    void pushPosition(const float v[4]);
    void positionMean(float out[4]) const;
    void rollWorldMatrix();
    void previousWorldMatrix(float out[16]);
    void pushMatrixLocked(const float m[16]);
    void resetMatrixHistory(const float m[16]);
    void matrixRingAt(std::int32_t i, float out[16]);  // i taken modulo 4
    ThreadUtil::MutexEx* lock() { return lock_; }

    ~PlayerController();
    PlayerController(const PlayerController&) = delete;
    PlayerController& operator=(const PlayerController&) = delete;

private:
    PlayerController();
    void dropEvents(std::int32_t count);
    void leaveTerritory(const char* why);
    void encounterStep(PlayerFieldServices& services);
    void detachHeadControllersLocked(PlayerFieldServices& services);

    MapAreaInfo mapAreaInfo_{};
    std::int32_t headControllers_[2] = {-1, -1};
    std::int32_t guiState_ = 0;
    std::int32_t costumeLa00_ = 0, costumeZe00_ = 0;
    std::int32_t modelAttributes_[5] = {};
    float stickMagnitude_ = 0.0f;
    std::int32_t groundFlags_[4] = {1, 0, 1, 0};
    std::int32_t effectHandle_ = -1, effectId_ = -1;
    std::int32_t pendingEventFlag_ = 0;
    ThreadUtil::MutexEx* eventLock_ = nullptr;
    void* vehicle_ = nullptr;  // the dismount control's listener; not built yet
    float scriptedInput_[4] = {0, 0, 0, 0};
    float lastSafePosition_[4] = {0, 0, 0, 1};
    std::int32_t pathMoveMark_ = 0;
    std::int32_t activityFlag_ = 0;
    std::int32_t modeWord_ = 0;
    std::int32_t autoMoveActive_ = 0;
    float autoMoveTarget_[4] = {0, 0, 0, 1};
    float autoMoveRadius_ = 0.0f;
    std::int32_t autoMoveMode_ = 0;
    float turnVector_[4] = {0, 0, 0, 1};
    float carrierMatrix_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float restPosition_[4] = {0, 0, 0, 1};
    std::int64_t restValue_ = 0;
    std::int32_t restMarker_ = 0, wideNoticeFlag_ = 0;
    std::int32_t pendingTurn_ = 0, runTurn_ = 1, turnInPlace_ = 0;

    std::int32_t lastMapAreaIndex_ = -1;
    std::uint32_t positionRingIndex_ = 0;
    std::int32_t objectId_ = -1;
    std::int32_t handles_[3] = {-1, -1, -1};
    ThreadUtil::MutexEx* lock_ = nullptr;
    float matrix_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float previousMatrix_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float matrixRing_[4][16] = {};
    std::uint32_t matrixRingIndex_ = 0;
    float positionRing_[4][4] = {};
    float positionMean_[4] = {0, 0, 0, 1};
    std::int32_t linkIds_[4] = {-1, -1, -1, -1};
    std::int32_t aiFactorId_ = 0;
    std::int32_t headingRequest_ = 0;
    std::int32_t motionRequest_ = 0;
    FixedName names_[kNameCount]{};
    std::int32_t physicsReady_ = 1;
    std::int32_t missionCheckEnabled_ = 0;
    PlayerTuning tuning_;
    float nearestEnemyDistance_ = 100.0f;
    PlayerActionTarget actionTarget_;
    std::int32_t timerDeadline_ = 0;
    std::uint64_t spawnTime_ = 0;
    std::int32_t blinkState_ = 0;
    float blinkTime_ = 0.0f;
    float restTimer_ = 0.0f;
    std::int32_t objectControlId_ = -1;
    std::int32_t territoryId_ = -1;
    FixedName territoryName_{};
    std::int32_t areaAttributes_[kAreaAttributeCount] = {};
    // Set once a ground cast has met an area face: before that the attributes are no area.
    bool areaAttributesRead_ = false;
    std::uint32_t stateFlags_ = 0;
    std::int32_t fieldActionState_ = 0;
    std::int32_t eventQueue_[kEventQueueSize] = {};
    std::int32_t eventCount_ = 0;
    std::int32_t actionState_ = 0;
    std::uint32_t eventFlags_ = 0;
    std::int32_t holdTime_ = 0;
    std::int32_t ready_[2] = {0, 0};
    std::atomic<std::uint64_t> lastInputTime_{0};
    std::atomic<bool> stall_{false};
    std::atomic<bool> noticed_{false};
};

}  // namespace vireo::field
