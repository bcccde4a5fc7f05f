/*
 * Keeps the heroine's state for the field: events, state bits, territory, area attributes, marker
 * blink, matrices and action target. The one controller hangs on gController, which create fills
 * and destroy empties. Much of the shared state is written and copied out under the recursive
 * lock_, so a method holding it may call another that takes it. Territory changes also write
 * gStateFlags, which stands outside the controller and can be read without one. Path searches and
 * the action target's display are passed on to the field's path-search front end and the host
 * hooks.
 */
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldScenePathNetwork.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>

namespace vireo::field {

namespace {
std::atomic<PlayerController*> gController{nullptr};
std::atomic<bool> gApplicationInputBlocked{false};
}  // namespace

bool isPlayerOperationEnabled() {
    const FieldInterface* root = FieldInterface::getInstance();
    return root != nullptr && root->playerOperationAllowed() && !gApplicationInputBlocked.load();
}

// A plain flag, not a counter: the last call wins, so two blockers don't nest and the first to
// unblock frees the input.
void setApplicationInputBlocked(bool blocked) { gApplicationInputBlocked.store(blocked); }

const char* const PlayerController::kAreaAttributeNames[kAreaAttributeCount] = {
    "BattleArea", "MonsterPop", "RareMonster", "MobNpc", "BGM", "MapBlock", "MainArea", "LevelArea", "deathspace",
    "EffectArea"};

PlayerController::PlayerController() : lock_(ThreadUtil::createLockRecord("PlayerController")) {
    eventLock_ = ThreadUtil::createLockRecord("PlayerController.event");
    spawnTime_ = plat::os::microseconds();
    // reset takes lock_, so the lock record has to exist by now.
    reset();
}

void PlayerController::reset() {
    ThreadUtil::MutexExLock guard(lock_);
    timerDeadline_ = 0;
    headingRequest_ = 0;
    motionRequest_ = 0;
    for (FixedName& n : names_) n = FixedName{};
    lastMapAreaIndex_ = -1;
    territoryName_ = FixedName{};
    for (std::int32_t& id : linkIds_) id = -1;
    fieldActionState_ = 0;
    actionState_ = 0;
    eventCount_ = 0;
    std::memset(eventQueue_, 0, sizeof eventQueue_);
    eventFlags_ = 0;
    // Id 0 means no factor is held. It is cleared after the release so that a second reset doesn't
    // release it again; during construction it is still 0 and the services aren't touched.
    if (aiFactorId_ != 0) playerFieldServices().releaseAiFactor(aiFactorId_);
    aiFactorId_ = 0;
    std::memset(areaAttributes_, 0, sizeof areaAttributes_);
    areaAttributesRead_ = false;
    spawnTime_ = plat::os::microseconds();
}

bool PlayerController::pushEvent(std::int32_t n) {
    ThreadUtil::MutexExLock guard(lock_);
    if (eventCount_ >= kEventQueueSize) return false;
    eventQueue_[eventCount_++] = n;
    return true;
}

std::int32_t PlayerController::eventCount() {
    ThreadUtil::MutexExLock guard(lock_);
    return eventCount_;
}

// Example: three events run and a handler pushes a fourth through the recursive lock. runEvents
// then drops 3, the fourth moves to slot 0 and the count becomes 1.
void PlayerController::dropEvents(std::int32_t count) {
    // Caller holds lock_. Events behind the handled ones move to the front.
    if (count <= 0) return;
    // A handler may have called reset, which empties the queue; without this limit the count would
    // go negative.
    if (count > eventCount_) count = eventCount_;
    for (std::int32_t i = count; i < eventCount_; ++i) eventQueue_[i - count] = eventQueue_[i];
    eventCount_ -= count;
}

namespace {
// Changes one bit and keeps the others: 0x01 with bit 5 on becomes 0x21, and off again 0x01. It
// reads and writes the word in separate steps, so callers hold lock_.
void setBit(std::uint32_t& word, std::uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; }
}  // namespace

void PlayerController::setStateBit3(bool on) {
    ThreadUtil::MutexExLock guard(lock_);
    setBit(stateFlags_, kStateBit3, on);
}

void PlayerController::setCameraFollow(bool on) {
    ThreadUtil::MutexExLock guard(lock_);
    setBit(stateFlags_, kStateCameraFollow, on);
}

void PlayerController::setOnGround(bool on) {
    ThreadUtil::MutexExLock guard(lock_);
    setBit(stateFlags_, kStateOnGround, on);
}

// Each of these questions locks and reads the word anew. To judge several bits of the same moment,
// take stateFlags() once and test the copy.
bool PlayerController::isCameraFollow() { return (stateFlags() & kStateCameraFollow) != 0; }
bool PlayerController::isGrounded() { return (stateFlags() & kStateGrounded) != 0; }
bool PlayerController::hadTouchDown() { return (stateFlags() & kStateTouchDown) != 0; }
bool PlayerController::isOnGround() { return (stateFlags() & kStateOnGround) != 0; }

// Replaces the whole word, so bits set through setCameraFollow, setOnGround or setStateBit3 last
// only if flags carries them.
void PlayerController::setStateFlags(std::uint32_t flags) {
    ThreadUtil::MutexExLock guard(lock_);
    stateFlags_ = flags;
}

std::uint32_t PlayerController::stateFlags() {
    ThreadUtil::MutexExLock guard(lock_);
    return stateFlags_;
}

bool PlayerController::isInActionStateGroup(std::int32_t kind) const {
    switch (kind) {
    case 0: return actionState_ == 20;
    case 1: return actionState_ >= 22 && actionState_ <= 27;
    case 2: return actionState_ >= 28 && actionState_ <= 31;
    case 3: return actionState_ == 0 && fieldActionState_ == 0;
    default: return false;
    }
}

bool PlayerController::isWithinMissionDistance(const float point[3]) {
    return missionCheckEnabled_ && isNearMissionTarget(point);
}

// Compares squares, which needs no root. The player's position is the matrix's last row, elements
// 12 to 14. The bound is exclusive: with a distance of 5, an offset of (3, 4, 0) gives 25 < 25,
// which is false.
bool PlayerController::isNearMissionTarget(const float point[3]) {
    float m[16];
    copyWorldMatrix(m);
    const float dx = m[12] - point[0], dy = m[13] - point[1], dz = m[14] - point[2];
    return dx * dx + dy * dy + dz * dz < tuning_.missionDistance * tuning_.missionDistance;
}

namespace {
// The player's state flags; bit 25 (encounters may pop) is hers while she is in a territory.
std::atomic<std::uint32_t> gStateFlags{0};
}  // namespace

// The notice and the log need the id and name, so both come before the clearing. format must take
// exactly one int, the territory id. The encounter bit goes with the territory, so
// currentStateFlags stops reporting it.
void PlayerController::leaveTerritory(const char* format) {
    playerFieldServices().notifyTerritory(territoryId_, territoryName_, false);
    debugPrintf(format, territoryId_);
    territoryId_ = -1;
    territoryName_ = FixedName{};
    eventFlags_ &= ~kEventInTerritory;
    gStateFlags.fetch_and(~kStateEncountable);
}

void PlayerController::exitTerritory() {
    if (territoryId_ >= 0) leaveTerritory("[FieldPlayerController] player exit territoryId <%d>\n");
}

// A current territory has to be left first; entering another one over it does nothing. Event flag
// and encounter bit are set here as the pair that leaveTerritory clears.
void PlayerController::enterTerritory(std::int32_t id, const FixedName& name) {
    if (territoryId_ >= 0 || id < 0) return;
    territoryId_ = id;
    territoryName_ = name;
    debugPrintf("[FieldPlayerController] player enter territoryId <%d>\n", id);
    eventFlags_ |= kEventInTerritory;
    gStateFlags.fetch_or(kStateEncountable);
}

void PlayerController::exitTerritoryForPartyChange() {
    if (territoryId_ > 0) leaveTerritory("[FieldPlayerController] player exit territoryId for PartyChange<%d>\n");
}

void PlayerController::updateAreaAttributes(const float ground[3], IAreaAttributeCast& cast) {
    const float start[3] = {ground[0], ground[1] + 1.0f, ground[2]};
    const float end[3] = {ground[0], ground[1] - 1000.0f, ground[2]};
    // Cleared before the cast, so a miss leaves no map block while the other attributes keep their
    // last values.
    areaAttributes_[kAreaMapBlock] = 0;
    if (!cast.castSegment(start, end, kAreaCastMask, kAreaCastFlags)) return;
    areaAttributesRead_ = true;
    for (std::int32_t i = 0; i < kAreaAttributeCount; ++i) {
        // Read into a local, so an attribute the hit lacks can't overwrite the stored one.
        std::int32_t value = 0;
        if (cast.hitAttribute(kAreaAttributeNames[i], &value)) areaAttributes_[i] = value;
    }
}

// One step of the blink machine per call. Armed with 4 s and dt 1, the first call shows the marker
// without counting; the next four bring the time to 0, the fifth to -1, and the call after that
// hides it.
void PlayerController::updateBlink(float dt, IPlayerMarker& marker) {
    switch (blinkState_) {
    case 1:
        if (blinkTime_ < 3.0f) {
            blinkState_ = 0;
        } else if (handles_[0] != -1) {
            marker.show(handles_[0]);
            blinkState_ = 2;
        }
        break;
    case 2:
        blinkTime_ -= dt;
        if (blinkTime_ < 0.0f) blinkState_ = 3;
        break;
    case 3:
        marker.hide();
        blinkState_ = 0;
        break;
    default: break;
    }
}

// The time left is kept, not restarted: ended with 2 s to go, the next update finds less than 3 s
// and drops the blink instead of showing it again.
void PlayerController::endBlink(IPlayerMarker& marker) {
    if (blinkState_ != 2) return;
    marker.hide();
    blinkState_ = 1;
}

// Overwrites the oldest of four slots, then averages them all. The slots start at zero, so the
// mean is pulled towards the origin until four positions are in: a first x of 8 gives 2.
void PlayerController::pushPosition(const float v[4]) {
    for (int k = 0; k < 4; ++k) positionRing_[positionRingIndex_][k] = v[k];
    positionRingIndex_ = (positionRingIndex_ + 1) % 4;
    for (int k = 0; k < 3; ++k)
        positionMean_[k] = (positionRing_[0][k] + positionRing_[1][k] + positionRing_[2][k] + positionRing_[3][k]) / 4.0f;
    positionMean_[3] = 1.0f;
}

void PlayerController::positionMean(float out[4]) const {
    for (int k = 0; k < 4; ++k) out[k] = positionMean_[k];
}

// Has to run before the frame's setWorldMatrix; afterwards both matrices would be the same and the
// last movement lost.
void PlayerController::rollWorldMatrix() {
    ThreadUtil::MutexExLock guard(lock_);
    std::memcpy(previousMatrix_, matrix_, sizeof matrix_);
}

void PlayerController::previousWorldMatrix(float out[16]) {
    ThreadUtil::MutexExLock guard(lock_);
    std::memcpy(out, previousMatrix_, sizeof previousMatrix_);
}

void PlayerController::pushMatrixLocked(const float m[16]) {
    ThreadUtil::MutexExLock guard(lock_);
    std::memcpy(matrixRing_[matrixRingIndex_], m, sizeof matrixRing_[0]);
    matrixRingIndex_ = (matrixRingIndex_ + 1) % 4;
}

// Fills every slot with the same matrix, so no pose from before, such as one from another place,
// is left in the ring.
void PlayerController::resetMatrixHistory(const float m[16]) {
    ThreadUtil::MutexExLock guard(lock_);
    for (auto& slot : matrixRing_) std::memcpy(slot, m, sizeof slot);
    matrixRingIndex_ = 0;
}

// i names a slot, not an age. Adding 4 handles negative values, whose remainder is negative in
// C++: -1 gives -1, then 3, so slot 3.
void PlayerController::matrixRingAt(std::int32_t i, float out[16]) {
    ThreadUtil::MutexExLock guard(lock_);
    std::memcpy(out, matrixRing_[((i % 4) + 4) % 4], sizeof matrixRing_[0]);
}

PlayerController::~PlayerController() {
    ThreadUtil::destroyLockRecord(eventLock_, "PlayerController.event");
    ThreadUtil::destroyLockRecord(lock_, "PlayerController");
}

PlayerController* PlayerController::getInstance() {
    PlayerController* controller = gController.load();
    static std::atomic<bool> logged{false};
    // The exchange lets a single thread log, and only once per run. Callers for whom a missing
    // controller is normal read gController directly and stay silent.
    if (!controller && !logged.exchange(true)) debugPrintf("[Field] no player controller exists\n");
    return controller;
}

void PlayerController::markCurrentNoticed() {
    if (PlayerController* c = gController.load()) c->setNoticed(true);
}

// Returns the existing controller when there is one, so a repeated call neither replaces nor
// resets it. gController owns it until destroy.
PlayerController* PlayerController::create() {
    if (PlayerController* c = gController.load()) return c;
    auto* c = new PlayerController();
    gController.store(c);
    return c;
}

// The pointer is swapped for null before the delete, so getInstance no longer hands out the
// controller while its destructor runs. Pointers fetched earlier are dead afterwards. Calling it
// without a controller is harmless, as deleting null does nothing.
void PlayerController::destroy() {
    // A territory she stood in goes with the controller.
    delete gController.exchange(nullptr);
    gStateFlags.fetch_and(~kStateEncountable);
}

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

// This is the word outside the controller, not the stateFlags_ that stateFlags() returns; the two
// have separate bits.
std::uint32_t PlayerController::currentStateFlags() {
    return gStateFlags.load();
}

void PlayerController::setStateFlagsWithoutController(std::uint32_t flags) {
    gStateFlags.store(flags);
}

void PlayerController::currentMatrix(float out[16]) {
    if (PlayerController* c = gController.load()) return c->copyWorldMatrix(out);
    // Indexes 0, 5, 10 and 15 are the diagonal, which makes this the identity.
    for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

std::int32_t PlayerController::createPlayer(const float matrix[16], const FixedName&, std::int32_t) {
    // The party record names the leader; the spawn asks the database for it.
    return spawnPartyLeader(matrix, 0);
}

void PlayerController::forgetHeldHandles() {
    ThreadUtil::MutexExLock guard(lock_);
    handles_[1] = handles_[2] = -1;
}

namespace {
// Copies the key's bytes as they are. The four words hold 16 bytes, so FixedName::kSize must not
// be larger.
FixedName keyOfWords(const std::uint32_t key[4]) {
    FixedName name;
    std::memcpy(name.chars, key, FixedName::kSize);
    return name;
}
}  // namespace

bool PlayerController::requestPathSearch(const std::uint32_t key[4], const float target[4], std::int32_t weight,
                                         std::uint32_t options, std::uint32_t extra) {
    PathToPositionRequest r;
    r.key = keyOfWords(key);
    r.target[0] = target[0], r.target[1] = target[1], r.target[2] = target[2];
    r.mask = options;
    r.value = weight;
    r.valueA = std::int32_t(extra);
    return fieldPathSearch().requestPathToPosition(r);
}

// A false answer from the front end is reported as running. Once it answers true, the waypoint
// flag decides between found and failed, and out may be null.
std::int32_t PlayerController::queryPathSearch(const std::uint32_t key[4], std::uint8_t* out, float matrix[16],
                                               float* distance, bool release) {
    bool waypoint = false;
    if (!fieldPathSearch().queryPathSearch(keyOfWords(key), nullptr, release, matrix, &waypoint, distance, nullptr))
        return kPathRunning;
    if (out != nullptr) *out = waypoint ? 1 : 0;
    return waypoint ? kPathFound : kPathFailed;
}

std::int32_t PlayerController::releasePathSearchEntry(const std::uint32_t key[4]) {
    return fieldPathSearch().releasePathSearchEntry(keyOfWords(key)) ? 1 : 0;
}

void PlayerController::updateActionTarget(const PlayerActionTarget& target) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    // Every negative id becomes -1, so that two frames without a target compare equal and don't
    // count as a change.
    const std::int32_t object = target.object < 0 ? -1 : target.object;
    // Another object, or the same one with another action (a box that opened), is a new target.
    if (object != actionTarget_.object || (object >= 0 && target.action != actionTarget_.action)) {
        // The last target's sign and cursor go before another's come.
        if (actionTarget_.object >= 0 && hooks.hideActionTarget != nullptr) hooks.hideActionTarget();
        if (object >= 0) {
            debugPrintf("[Player] action target %d: %.16s\n", object, target.textId.c_str());
            if (hooks.showActionTarget == nullptr) api::sayAbsentOnce("the GUI's action sign and target cursor");
            else hooks.showActionTarget(target.textId, target.kind);
        }
    }
    actionTarget_ = target;
    // The copy above brought the caller's raw id along; the next frame's comparison needs the
    // normalised one.
    actionTarget_.object = object;
    // Also runs in the frame that showed the sign, so a new cursor gets its point at once.
    if (object >= 0 && hooks.moveActionTarget != nullptr) hooks.moveActionTarget(target.point, target.kind);
}

}  // namespace vireo::field
