/*
 * Starts field changes, places or releases the player and party, tracks party changes for an
 * on-screen notice, and edits the field's countdown and flag words. The functions keep no state of
 * their own: they fetch the field root, object manager, player controller, camera controller or
 * current scene data sheet when called, and mostly do nothing if the one they need is absent.
 * Application services arrive as optional hooks, tested before use. A load request pauses first
 * and then leaves its details on the field root. A party notice compares the present party with an
 * earlier snapshot, so the snapshot has to come first.
 */
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <cstring>

namespace vireo::field::api {
namespace {

constexpr std::uint32_t kFieldChangePause = 0x100;
constexpr std::int32_t kMainStateNoPause = 11;
// Sheet number given to the residentSheet hook; SetPartyMembership looks up its rows by character
// name.
constexpr std::int32_t kNoticeSheet = 36;
constexpr std::int32_t kNoticeMilliseconds = 6000;
constexpr std::int32_t kJoinHoldMilliseconds = 800;

// Has the three-word signature that callMainWork takes. Only the first word is used, narrowed to
// 32 bits, and the hooks are fetched when the call runs, not when it is requested.
DelegateQueue::Word pauseApplication(DelegateQueue::Word flags, DelegateQueue::Word, DelegateQueue::Word) {
    const FieldHostHooks hooks = fieldHostHooks();
    if (hooks.setPause)
        hooks.setPause(true, static_cast<std::uint32_t>(flags));
    else
        sayAbsentOnce("the application's pause");
    return 0;
}

// Step 1 of a load request: the pause for the field change.
void pauseForFieldChange() {
    const FieldHostHooks hooks = fieldHostHooks();
    // With no thread hook the caller counts as the main thread, so the wait below is skipped.
    const bool mainThread = hooks.isMainThread ? hooks.isMainThread() : true;
    bool skipPause = false;
    if (!mainThread && hooks.zoneTransitionPending) {
        while (hooks.zoneTransitionPending()) {
            // State 11 ends the wait and also drops the pause. It is tested only while a
            // transition is pending: on the main thread, or with nothing pending, the pause is
            // requested whatever the state.
            if (hooks.mainState && hooks.mainState() == kMainStateNoPause) {
                skipPause = true;
                break;
            }
            if (hooks.waitStep) hooks.waitStep();
        }
    }
    // Raised on both paths, with or without the pause, and before the pause is requested.
    if (hooks.raiseDenyCounter)
        hooks.raiseDenyCounter();
    else
        sayAbsentOnce("the main state machine's deny counter");
    if (!skipPause) scene::SceneDataSheet::callMainWork(pauseApplication, kFieldChangePause, 0, 0);
}

// Guards the placement functions, which read matrices[0] once this returns true. A null array
// fails even with a valid count, and the failure is reported only the first time.
bool placementCountOk(std::int32_t count, const Matrix44* matrices) {
    if (count >= 1 && matrices) return true;
    if (firstNote("a party placement of no members"))
        reportDebugError(nullptr, "FieldApiLoad.cpp", __LINE__, 23,
                         "[Field] a party placement of %d members places nothing", count);
    return false;
}

FieldCameraController* camera() {
    return FieldCameraController::getInstance();
}

// Returns the address inside the shared record, so the helpers below edit the word in place. The
// index is not checked here; callers pass 0, 1 or 2 for the A, B and C words.
std::uint32_t* fieldFlagWord(std::int32_t i) {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (!sheet || !sheet->sharedState) {
        sayAbsentOnce("the scene data sheet's field record");
        return nullptr;
    }
    return &sheet->sharedState->words[i];
}

// Sets the mask's bits and keeps the others: 0x1 with mask 0x6 becomes 0x7. Without a field record
// the call changes nothing.
void orFieldWord(std::int32_t i, std::uint32_t mask) {
    if (std::uint32_t* w = fieldFlagWord(i)) *w |= mask;
}
// Clears only the mask's bits: 0x7 with mask 0x2 becomes 0x5.
void clearFieldWord(std::int32_t i, std::uint32_t mask) {
    if (std::uint32_t* w = fieldFlagWord(i)) *w &= ~mask;
}
void resetFieldWord(std::int32_t i) {
    if (std::uint32_t* w = fieldFlagWord(i)) *w = 0;
}

DelegateQueue::Word fieldNoOpCall(DelegateQueue::Word, DelegateQueue::Word, DelegateQueue::Word) {
    return 0;
}

}  // namespace

void RequestFieldLoad(const FixedName& destination, const FixedName& marker, std::int32_t markerIndex,
                      std::int32_t keep, const FixedName& event, std::int32_t loadArgument) {
    // Without a field root no start-up would ever undo the pause.
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) {
        sayAbsentOnce("the field root (load request)");
        return;
    }
    // Can block a caller off the main thread until the zone transition ends, so nothing below is
    // written before that wait is over.
    pauseForFieldChange();
    const FieldHostHooks hooks = fieldHostHooks();
    if (hooks.setLoadArgument)
        hooks.setLoadArgument(loadArgument);
    else
        sayAbsentOnce("the application's load argument");
    root->setLoadPending(true);
    root->setLoadRequest(destination, marker, markerIndex, keep != 0, event);
}

// Takes the same root check and pause as RequestFieldLoad, but leaves the application's load
// argument untouched and has the root fill in its own default request.
void RequestDefaultFieldLoad() {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) {
        sayAbsentOnce("the field root (load request)");
        return;
    }
    pauseForFieldChange();
    root->setLoadPending(true);
    root->setDefaultLoadRequest();
}

// Only the root is required; the object manager and player controller are each skipped when
// absent. The objects enter the field before the root looks up its destination.
void EnterField() {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    if (FieldObjectManager* objects = FieldObjectManager::getInstance()) objects->enterField();
    root->lookupDestination();
    if (PlayerController* player = PlayerController::getInstance()) player->readInputDeadZones();
}

// The root marks the objects as not shown before the manager suspends them; ResumeFieldObjects
// takes these two steps in reverse, resuming first and showing last. Without a root neither
// function touches anything.
void SuspendFieldObjects(std::int32_t argument) {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    root->setObjectsShown(false);
    if (FieldObjectManager* objects = FieldObjectManager::getInstance()) objects->suspendObjects(argument);
    if (FieldCameraController* c = camera()) c->setSuspended(false);
}

void ResumeFieldObjects(std::int32_t argument) {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    if (FieldCameraController* c = camera()) c->setSuspended(true);
    if (FieldObjectManager* objects = FieldObjectManager::getInstance()) objects->resumeObjects(argument);
    root->setObjectsShown(true);
}

// Refreshes the player's scene object only; the bindings of other objects are reported as absent.
void RebindPlayerObjects() {
    // Recording and re-linking the other objects' bindings belongs to the population.
    sayAbsentOnce("the population's scene bindings");
    if (PlayerController* player = PlayerController::getInstance()) player->refreshSceneObject();
}

// A missing root reads as not suspended.
bool IsFieldSuspended() {
    const FieldInterface* root = FieldInterface::getInstance();
    return root && root->isSuspended();
}

void CreatePlayerAndParty(const Matrix44* matrices, std::int32_t count, std::int32_t markerIndex) {
    FieldInterface* root = FieldInterface::getInstance();
    PlayerController* player = PlayerController::getInstance();
    // Tested before anything is released, so a rejected call leaves the present player and party
    // in place.
    if (!root || !player || !placementCountOk(count, matrices)) return;
    // The old player and members go first, so the new ones do not stand beside them.
    ReleasePlayer();
    root->setStartMatrix(matrices[0], false);
    const FieldHostHooks hooks = fieldHostHooks();
    const FixedName name = hooks.partyRecordName ? hooks.partyRecordName() : FixedName{};
    float m[16];
    // createPlayer takes plain floats, so the first matrix is copied over as raw bytes.
    std::memcpy(m, &matrices[0], sizeof m);
    // The player has to exist before the members are placed, because placeMembers needs the new
    // object id.
    const std::int32_t id = player->createPlayer(m, name, markerIndex);
    root->partyHolder().placeMembers(id, matrices, count, markerIndex);
}

// Removes the party members, then the player, and returns the id that the player controller
// released, or -1 without a root or controller.
std::int32_t ReleasePlayer() {
    FieldInterface* root = FieldInterface::getInstance();
    PlayerController* player = PlayerController::getInstance();
    if (!root || !player) return -1;
    std::int32_t members[PartyCharaHolder::kMembers];
    // The holder fills the array with its members' ids and returns how many there are, which
    // bounds the loop.
    const std::int32_t n = root->partyHolder().releaseMembers(members);
    for (std::int32_t i = 0; i < n; ++i) {
        // Objects of kind 1 are passed over: neither their scene object nor their field object is
        // deleted in this loop.
        if (IsObjectKind1(members[i])) continue;
        const FieldObject* record = GetObjectRecord(members[i]);
        // The scene object goes first because its handle is read from the record, which
        // DeleteObject is about to remove. A handle of -1 means there is no scene object to
        // delete.
        if (record && record->sceneHandle != -1) scene::api::DeleteObject(record->sceneHandle);
        DeleteObject(members[i]);
    }
    player->forgetHeldHandles();
    const std::int32_t id = player->releasePlayer();
    // Names and mask gathered for the released party are reset, so they do not carry over to the
    // next one. The two member lists are left alone.
    PartyChangeNotice& notice = root->messageManager().partyChangeNotice();
    for (FixedName& n2 : notice.joined) n2 = FixedName{};
    notice.mask = 0;
    return id;
}

// Moves the existing party without recreating the player. The members keep the marker index the
// holder already has, and the player id is passed as -1 when there is no controller.
void PlacePartyAt(std::int32_t resetCamera, const Matrix44* matrices, std::int32_t count) {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root || !placementCountOk(count, matrices)) return;
    root->setStartMatrix(matrices[0], true);
    const PlayerController* player = PlayerController::getInstance();
    root->partyHolder().placeMembers(player ? player->playerObjectId() : -1, matrices, count,
                                     root->partyHolder().markerIndex());
    if (resetCamera)
        if (FieldCameraController* c = camera()) c->resetWithRequest(0, matrices[0]);
}

void PlacePlayerAtMatrix(const Matrix44& matrix, std::int32_t resetCamera, std::int32_t markerIndex) {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    root->placeAtMatrix(matrix, markerIndex);
    if (!resetCamera) return;
    // The camera takes the start matrix held by the root after the placement, not the argument
    // directly.
    if (FieldCameraController* c = camera()) c->resetWithRequest(0, root->startMatrix());
    // Raised whenever a camera reset was asked for, even if no camera controller exists.
    root->setFlag(FieldInterface::kFlagCameraReset, true);
}

void WarpPlayer(const Matrix44& matrix) {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    // The placement forces the camera reset and passes -1 as the marker index; the warp request
    // follows it.
    PlacePlayerAtMatrix(matrix, 1, -1);
    root->requestWarp(matrix);
}

void RestorePartyObjects() {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    root->partyHolder().restoreMembers();
    // Both flags are raised after the restore, whatever the holder found to restore.
    root->setFlag(FieldInterface::kFlagStartMatrix, true);
    root->setFlag(FieldInterface::kFlagPartyRestored, true);
}

std::int32_t CallPartyHook(std::int32_t sceneObject) {
    FieldInterface* root = FieldInterface::getInstance();
    PartyCharaHolder::IAiHook* hook = root ? root->partyHolder().aiHook() : nullptr;
    if (hook) return hook->call(sceneObject);
    sayAbsentOnce("the party holder's AI hook");
    return 0;
}

void SnapshotPartyForNotice() {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    PartyChangeNotice& notice = root->messageManager().partyChangeNotice();
    // Cleared before the hook is tested, so without the party hook both lists end up empty and a
    // later notice shows nothing.
    notice.lists[0].clear();
    notice.lists[1].clear();
    const FieldHostHooks hooks = fieldHostHooks();
    if (!hooks.partyMembers) {
        sayAbsentOnce("the database's party");
        return;
    }
    std::uint64_t values[PartyChangeNotice::kListEntries] = {};
    std::uint32_t flags[PartyChangeNotice::kListEntries] = {};
    std::int32_t n = hooks.partyMembers(values, flags);
    // Keeps the reads below inside the arrays when the hook reports a larger count; zero or less
    // copies nothing.
    if (n > PartyChangeNotice::kListEntries) n = PartyChangeNotice::kListEntries;
    for (std::int32_t i = 0; i < n; ++i) {
        // Both lists get the same content. The first stays as the reference, while the second
        // being non-empty tells ShowPartyChangeNotice that a snapshot exists.
        notice.lists[0].append(values[i], flags[i]);
        notice.lists[1].append(values[i], flags[i]);
    }
}

void CommitPartyChangeNotice() {
    if (FieldInterface* root = FieldInterface::getInstance())
        root->messageManager().partyChangeNotice().commit();
}

namespace {
// Compares the low 32 bits only, so 0x100000005 and 0x200000005 count as the same member.
bool noticeHoldsMember(const PartyChangeNotice::MemberList& list, std::uint64_t value) {
    for (std::int32_t i = 0; i < list.count; ++i)
        if (std::uint32_t(list.values[i]) == std::uint32_t(value)) return true;
    return false;
}
}  // namespace

void ShowPartyChangeNotice(std::int32_t direction) {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    PartyChangeNotice& notice = root->messageManager().partyChangeNotice();
    PartyChangeNotice::MemberList& first = notice.lists[0];
    PartyChangeNotice::MemberList& second = notice.lists[1];
    const FieldHostHooks hooks = fieldHostHooks();
    // Both lists are non-empty after a snapshot of a party with members; otherwise there is
    // nothing to compare and no window opens.
    if (first.count > 0 && second.count > 0 && hooks.partyMembers) {
        // The second list takes the party as it is now; members are told apart by the low
        // word (the character id). The notice shows who left and who joined since the first.
        std::uint64_t values[PartyChangeNotice::kListEntries] = {};
        std::uint32_t flags[PartyChangeNotice::kListEntries] = {};
        std::int32_t n = hooks.partyMembers(values, flags);
        if (n > PartyChangeNotice::kListEntries) n = PartyChangeNotice::kListEntries;
        second.clear();
        for (std::int32_t i = 0; i < n; ++i) second.append(values[i], flags[i]);
        // Each list is checked against the other. With 1, 2, 3 at the snapshot and 1, 3, 4 now,
        // joined holds 4 and left holds 2.
        PartyChangeNotice::MemberList joined, left;
        for (std::int32_t i = 0; i < second.count; ++i)
            if (!noticeHoldsMember(first, second.values[i])) joined.append(second.values[i], second.flags[i]);
        for (std::int32_t i = 0; i < first.count; ++i)
            if (!noticeHoldsMember(second, first.values[i])) left.append(first.values[i], first.flags[i]);
        if (joined.count > 0 || left.count > 0) {
            if (hooks.openPartyChangeWindow) {
                // A direction above 0 shows no one leaving, below 0 no one joining.
                hooks.openPartyChangeWindow(joined.values, direction < 0 ? 0 : joined.count, left.values,
                                            direction > 0 ? 0 : left.count, kNoticeMilliseconds);
            } else {
                sayAbsentOnce("the GUI's party-change window");
            }
        }
    } else if (first.count > 0 && second.count > 0) {
        sayAbsentOnce("the database's party");
    }
    // Emptying the lists uses up the snapshot, so a second call shows nothing until a new one is
    // taken.
    first.clear();
    second.clear();
}

// Empties the member lists only; the joined names and their mask stay as they are.
void ClearPartyChangeNotice() {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    root->messageManager().partyChangeNotice().lists[0].clear();
    root->messageManager().partyChangeNotice().lists[1].clear();
}

std::int32_t ClosePartyChangeWindow() {
    const FieldHostHooks hooks = fieldHostHooks();
    if (hooks.closePartyChangeWindow) return hooks.closePartyChangeWindow();
    sayAbsentOnce("the GUI's party-change window");
    return 0;
}

void SetPartyMembership(const FixedName& chara, std::int32_t join) {
    const FieldHostHooks hooks = fieldHostHooks();
    const ds::Datasheet* sheet = hooks.residentSheet ? hooks.residentSheet(kNoticeSheet) : nullptr;
    // All three are needed. If one is missing, the membership is not changed at all.
    if (!sheet || !hooks.membership || !hooks.setMembership) {
        sayAbsentOnce("the party membership (r_noticept or the database)");
        return;
    }
    // A character without a row in the sheet is ignored, and its membership stays as it was.
    const std::uint8_t* row = sheet->body().findRow(chara);
    if (!row) return;
    const bool joining = join != 0;
    // Only a membership value of 1 counts as being in the party. A request for the state already
    // held stops here, so repeating a join adds no second name and no new hold.
    if ((hooks.membership(chara) == 1) == joining) return;
    const FixedName stored = hooks.partyRecordName ? hooks.partyRecordName() : FixedName{};
    std::uint32_t nameOffset;
    // The row begins with a four-byte offset into the sheet's text. Copying the bytes avoids
    // relying on the row's alignment.
    std::memcpy(&nameOffset, row, sizeof nameOffset);
    const char* firstName = sheet->text(nameOffset);
    // The joined name and the hold depend on the row's name matching the party record name; the
    // membership itself is written below either way.
    if (firstName && FixedName::fromText(firstName) == stored) {
        if (joining)
            if (FieldInterface* root = FieldInterface::getInstance())
                root->messageManager().partyChangeNotice().addJoinedName(chara);
        if (PlayerController* player = PlayerController::getInstance()) {
            const scene::Scene* s = scene::Scene::getInstance();
            // The hold time is the scene's scaled clock plus 800 ms: at 5000 it becomes 5800, and
            // without a scene it is 800. Leaving sets it as well as joining.
            player->setHoldTime(std::int32_t(s ? s->totalMsScaled() : 0) + kJoinHoldMilliseconds);
        }
    }
    hooks.setMembership(chara, joining);
}

bool AddCountdownTimer(std::int32_t milliseconds) {
    FieldInterface* root = FieldInterface::getInstance();
    return root && root->addCounter(milliseconds);
}

void SetCountdownTimer(std::int32_t milliseconds) {
    if (FieldInterface* root = FieldInterface::getInstance()) root->setCounter(milliseconds);
}

// Returns 0 without a root, which a caller cannot tell apart from a counter at zero.
std::int32_t GetCountdownTimer() {
    const FieldInterface* root = FieldInterface::getInstance();
    return root ? root->getCounter() : 0;
}

void SetSceneFlag(std::int32_t bit) {
    // The bit number wraps at 32 so the shift stays valid: 33 sets bit 1.
    if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet()) sheet->mapStateWord |= 1u << (bit & 31);
}

// Wraps the bit number the same way as SetSceneFlag, so equal arguments address the same bit.
void ClearSceneFlag(std::int32_t bit) {
    if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet())
        sheet->mapStateWord &= ~(1u << (bit & 31));
}

void SetFieldFlagsA(std::uint32_t mask) {
    orFieldWord(0, mask);
}
void ClearFieldFlagsA(std::uint32_t mask) {
    clearFieldWord(0, mask);
}
void ResetFieldFlagsA() {
    resetFieldWord(0);
}
void SetFieldFlagsB(std::uint32_t mask) {
    orFieldWord(1, mask);
}
void ClearFieldFlagsB(std::uint32_t mask) {
    clearFieldWord(1, mask);
}
void ResetFieldFlagsB() {
    resetFieldWord(1);
}
void SetFieldFlagsC(std::uint32_t mask) {
    orFieldWord(2, mask);
}
void ClearFieldFlagsC(std::uint32_t mask) {
    clearFieldWord(2, mask);
}
void ResetFieldFlagsC() {
    resetFieldWord(2);
}

void SetObjectUpdateFlag(std::int32_t flag) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    if (!objects) return;
    objects->stateWord = flag ? objects->stateWord | FieldObjectManager::kStateUpdate
                              : objects->stateWord & ~FieldObjectManager::kStateUpdate;
}

// Ready needs three things together: an object manager, its ready bit, and no cinema request still
// pending.
bool IsObjectUpdateReady() {
    const FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects && (objects->readyState & FieldObjectManager::kReadyBit) != 0 &&
           objects->pendingCinemaRequests == 0;
}

void ClearObjectManagerFlag5() {
    if (FieldObjectManager* objects = FieldObjectManager::getInstance())
        objects->stateWord &= ~FieldObjectManager::kStateFlag5;
}

void BlockTouchEvents() {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    if (!objects) return;
    // Blocking also forgets the last touched object; UnblockTouchEvents lifts the block but does
    // not bring that id back.
    objects->lastTouched = -1;
    objects->stateWord |= FieldObjectManager::kStateTouchBlocked;
}

void UnblockTouchEvents() {
    if (FieldObjectManager* objects = FieldObjectManager::getInstance())
        objects->stateWord &= ~FieldObjectManager::kStateTouchBlocked;
}

// Posts a call that does nothing and hands back the queue's result, or 0 when there is no queue.
std::uintptr_t QueueFieldNoOp() {
    DelegateQueue* queue = FieldInterface::getDelegateQueue();
    return queue ? queue->postQueued(fieldNoOpCall, nullptr) : 0;
}

void NoOp() {}

}  // namespace vireo::field::api
