/*
 * Runs a debug viewer for characters and map sets as a state machine. changeState closes the old
 * state's window in leave, stores the new state and does its work in enter, which may chain into
 * further states; perFrame polls loaders, zone jumps and countdowns to move waiting states on. A
 * load request records the wanted name in pendingSpec, and a later state builds the character from
 * it. The methods share one lock that nested calls take again on the same thread, so it has to be
 * recursive. The position look-up runs on its own thread and hands its result back through that
 * lock.
 */
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/io/Hid.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/motion_viewer/MotionViewerCameraControl.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

namespace vireo::motionviewer {

namespace {
constexpr std::int32_t kCameraGroup = 8;
// The scene object flag of the selected character.
constexpr std::int64_t kSelectedFlag = 23;
constexpr std::int32_t kPositionStack = 0x8000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
// The debug text's screen.
constexpr float kScreenWidth = 1280.0f, kScreenHeight = 720.0f;

MotionViewerZoneHooks gZoneHooks;

// The flag is a static at each call site, so a message reached every frame is still printed once
// per run.
void sayOnce(bool& said, const char* line) {
    if (!said) debugPrintf("%s", line);
    said = true;
}

// Null when no character loader is installed, when it has no loader manager, or when the index is
// out of range; callers test the result before using it.
loader::AsyncLoader* asyncLoader(std::int32_t index) {
    loader::ChrLoader* chr = loader::ChrLoader::installed();
    loader::AsyncLoaderManager* loaders = chr ? chr->asyncLoaders() : nullptr;
    return loaders && index >= 0 && index < loader::kAsyncLoaderCount ? loaders->loader(index) : nullptr;
}

MotionViewer* gViewer = nullptr;
MotionViewerEnvMapSelector* gEnvMap = nullptr;
}  // namespace

// The camera control is created before the camera so that it can be bound to it. The final
// changeState builds the panel and passes straight on to idle, so a new viewer opens no window
// until something moves it to another state.
MotionViewer::MotionViewer() {
    ThreadUtil::MutexEx::create(&lock);
    placement.setIdentity();
    cameraControl = MotionViewerCameraControl::create();
    cameraObject = scene::api::CreateCamera();
    if (scene::Scene* scene = scene::Scene::getInstance()) scene->setMainCameraSwitch(1);
    scene::api::SetObjectMainControl(cameraObject, cameraControl, kCameraGroup, -1);
    sendCamera(kCameraReset, 0);
    scene::api::SetCamera(cameraObject, 0);
    if (!gEnvMap) {
        gEnvMap = new MotionViewerEnvMapSelector;
        gEnvMap->create();
    }
    envMap = gEnvMap;
    turnItem = kFirstTurnItem;
    changeState(kStatePanel, 0);
}

MotionViewer::~MotionViewer() {
    // The position thread polls the viewer: it is told to stop and waited for first.
    if (positionThread_) {
        // The lock is not held here: the thread may need it for its last check, and waiting for
        // the thread with the lock held would block both. For the same reason the lock is closed
        // only at the end of the destructor.
        positionThread_->requestExit(true);
        positionThread_->release();
        delete positionThread_;
        positionThread_ = nullptr;
    }
    for (MotionViewerChara*& chara : charas) {
        delete chara;
        chara = nullptr;
    }
    delete panel;
    panel = nullptr;
    if (envMap == gEnvMap) {
        delete gEnvMap;
        gEnvMap = nullptr;
    }
    envMap = nullptr;
    ThreadUtil::MutexEx::close(&lock);
}

// A missing loader counts as idle. The states that wait for a load then move on at the next frame
// instead of waiting forever.
bool MotionViewer::loaderIdle(std::int32_t index) {
    loader::AsyncLoader* l = asyncLoader(index);
    if (!l) {
        static bool said = false;
        sayOnce(said, "MotionViewer: no loader threads; nothing is loading\n");
        return true;
    }
    return l->isIdle(0);
}

void MotionViewer::sendCamera(std::int32_t message, std::int32_t argument) const {
    scene::api::PostCommand24(cameraControl, message, scene::SceneValue16::ofInt(argument), scene::SceneValue16{});
}

// The order matters: leave still sees the old state and enter already sees the new one. enter may
// call changeState again, so on return the state can be a later one than next. Resetting
// waitElapsed makes each wait start with the loading text visible.
void MotionViewer::changeState(std::int32_t next, std::int32_t argument) {
    ThreadUtil::MutexExLock held(&lock);
    const std::int32_t previous = state;
    leave(next);
    state = next;
    waitElapsed = 0;
    enter(previous, argument);
}

void MotionViewer::leave(std::int32_t next) {
    using P = MotionViewerControlPanel;
    auto close = [&](std::int32_t window) {
        if (panel) panel->close(window);
    };
    switch (state) {
    case kStateMainMenu: close(P::kMain); break;
    case kStateSpecKind: close(P::kCharaSpecKind); break;
    case kStateSpecList: close(P::kCharaSpecList); break;
    case kStateMapSetKind: close(P::kMapSetKind); break;
    case kStateMapSetList: close(P::kMapSetList); break;
    case kStateJumpList: close(P::kMapPos); break;
    case kStateMainControl:
        // The action window opens on top of the main control window, which therefore stays open
        // for that one transition. The character's movement and turning are stopped whichever
        // state follows.
        if (next != kStateActionWindow) close(P::kMainControl);
        if (MotionViewerChara* chara = currentChara()) {
            scene::api::StopObjectMove(chara->object);
            scene::api::StopObjectTurn(chara->object);
        }
        break;
    case kStateActionWindow: close(P::kSelectAction); break;
    case kStateTriggerWindow: close(P::kSelectTrigger); break;
    case kStateWeaponSlot: close(P::kWeaponSlot); break;
    case kStateWeaponList: close(P::kWeaponModel); break;
    case kStateExteSlot: close(P::kExteSlot); break;
    case kStateExteList: close(P::kExteModel); break;
    case kStateMark: close(P::kMark); break;
    case kStateTurn: close(P::kSelectTurn); break;
    default: break;
    }
}

namespace {
void setStickToDpad(bool on) {
    const io::Hid* hid = io::getHid();
    if (io::PadState* pad = hid ? hid->pads[0] : nullptr) pad->stickToDpad = on ? 1 : 0;
}
}  // namespace

// The argument's meaning depends on the state entered: a list kind, a position number, or a weapon
// or extension slot. A case that changes state again does so as its last step, because by the time
// that call returns the viewer is already in another state.
void MotionViewer::enter(std::int32_t, std::int32_t argument) {
    using P = MotionViewerControlPanel;
    auto open = [&](std::int32_t window) {
        if (panel) panel->open(window);
    };
    switch (state) {
    case kStatePanel:
        panel = new MotionViewerControlPanel(&callback_);
        changeState(kStateIdle, 0);
        break;
    case kStateOpen:
        // The stick drives the character while the viewer runs, not the direction buttons.
        setStickToDpad(false);
        setDebugOptionBits(0, 1u, true);
        changeState(kStateMainMenu, 0);
        break;
    case kStateMainMenu:
        if (panel) panel->clearActions();
        open(P::kMain);
        if (MotionViewerChara* chara = currentChara()) {
            scene::api::StopObjectMove(chara->object);
            scene::api::StopObjectTurn(chara->object);
        }
        break;
    case kStateRemoveAll:
        removeAll();
        changeState(kStateMainMenu, 0);
        break;
    case kStateSpecKind: open(P::kCharaSpecKind); break;
    case kStateSpecList:
        if (panel) panel->fillSpecList(argument);
        open(P::kCharaSpecList);
        break;
    case kStateAddPending:
        // addChara receives pendingSpec by reference, so the name is cleared only after the
        // character has been made from it.
        selectChara(addChara(pendingSpec, pendingResident != 0));
        pendingSpec = FixedName{};
        sendCamera(kCameraTarget, currentChara() ? currentChara()->object : -1);
        changeState(kStateMainControl, 0);
        break;
    case kStateMapSetKind: open(P::kMapSetKind); break;
    case kStateMapSetList:
        if (panel) panel->fillMapSetList(argument);
        open(P::kMapSetList);
        break;
    case kStateCharaPlaced:
        if (!currentChara()) return changeState(kStateMainMenu, 0);
        sendCharaCommand(6);
        changeState(kStateMainControl, 0);
        break;
    case kStateJumpList: {
        // The map set's block index is the zone's; without a zone no position matches.
        std::int32_t block = -1;
        if (gZoneHooks.findBlockIndex) {
            block = gZoneHooks.findBlockIndex(mapSetName.c_str());
        } else {
            static bool said = false;
            sayOnce(said, "MotionViewer: no zone to give the map set's block index\n");
        }
        if (panel) panel->fillJumpPositions(block);
        open(P::kMapPos);
        break;
    }
    case kStateJumpStart:
        // A thread past its hand-on touches the viewer no more: it is waited for and let go.
        if (positionThread_ && !positionRunning_) {
            positionThread_->release();
            delete positionThread_;
            positionThread_ = nullptr;
        }
        if (argument >= 0 && !positionThread_) {
            position_ = argument;
            // Set before the thread starts, because the thread clears it when it hands over;
            // setting it afterwards could overwrite that. positionThread_ is likewise stored
            // first, since the running thread asks it whether an exit was requested. The lock held
            // by changeState keeps the thread from handing over before the state has reached
            // kStateJumpWait.
            positionRunning_ = true;
            positionThread_ = new AppThread;
            const std::uint64_t self = reinterpret_cast<std::uintptr_t>(this);
            positionThread_->start(&MotionViewer::positionThreadEntry, kPositionStack, self, nullptr, "MotionViewer",
                                   false, plat::os::kPriorityNormal);
        }
        changeState(kStateJumpWait, 0);
        break;
    case kStateRecentre:
        if (!currentChara()) return changeState(kStateMainMenu, 0);
        sendCamera(kCameraRecentre, 0);
        sendCharaCommand(6);
        changeState(kStateJumpList, 0);
        break;
    case kStateMainControl:
        // The main menu clears the panel's action list, so coming back from it with a character
        // selected leaves the list empty. Selecting the same slot again refills it, with
        // keepAction set.
        if (panel && panel->actionCount() == 0 && current >= 0) selectChara(current, true);
        open(P::kMainControl);
        break;
    case kStateActionWindow: open(P::kSelectAction); break;
    case kStateTriggerWindow: open(P::kSelectTrigger); break;
    case kStateWeaponSlot: open(P::kWeaponSlot); break;
    case kStateWeaponList:
        weaponSlot = argument;
        if (panel) panel->fillWeaponList();
        open(P::kWeaponModel);
        break;
    case kStateAttachWeapon:
        if (!currentChara()) return changeState(kStateMainMenu, 0);
        currentChara()->attachWeapon(weaponSlot, pendingSpec);
        changeState(kStateMainControl, 0);
        break;
    case kStateExteSlot: open(P::kExteSlot); break;
    case kStateExteList:
        exteSlot = argument;
        if (panel) panel->fillExteList();
        open(P::kExteModel);
        break;
    case kStateAttachExte:
        if (!currentChara()) return changeState(kStateMainMenu, 0);
        currentChara()->attachExtension(exteSlot, pendingSpec);
        changeState(kStateMainControl, 0);
        break;
    case kStateMark: open(P::kMark); break;
    case kStateTurn: open(P::kSelectTurn); break;
    case kStateClose:
        delete panel;
        panel = nullptr;
        // Characters go while the camera control still exists, because removeChara sends it a
        // message for each one. The panel is already null by then, so the reselection inside
        // removeChara skips the panel calls.
        removeAll();
        zoneJumpPending = 1;
        setDebugOptionBits(0, 1u, false);
        // The control goes first so the camera is never updated after its control is gone.
        scene::api::PostCommand8(cameraControl);
        scene::api::DeleteObject(cameraObject);
        if (scene::Scene* scene = scene::Scene::getInstance()) scene->setMainCameraSwitch(0);
        // Marks both handles as gone. The viewer then waits in kStateWaitZone until the zone jump
        // is reported finished, and only kStateClosed raises the closing flag.
        cameraControl = cameraObject = -1;
        changeState(kStateWaitZone, 0);
        break;
    case kStateSurveyNext:
        if (!surveyNextRow()) {
            survey = Survey{};
            changeState(kStateMainMenu, 0);
        }
        break;
    case kStateSurveyAdded:
        selectChara(addChara(pendingSpec, pendingResident != 0));
        pendingSpec = FixedName{};
        sendCamera(kCameraTarget, currentChara() ? currentChara()->object : -1);
        // The reading taken here is the baseline for the first memorySettled call, which comes
        // kSurveyFrames updates later.
        survey.countdown = kSurveyFrames;
        survey.previous.take();
        break;
    case kStateSurveyRemoved:
        removeAll();
        zoneJumpPending = 1;
        survey.countdown = kSurveyFrames;
        survey.previous.take();
        break;
    case kStateListReload:
        removeAll();
        break;
    case kStateListLoad:
        requestChara(testList.currentId, true);
        break;
    case kStateClosed:
        setStickToDpad(true);
        closing = 1;
        changeState(kStateIdle, 0);
        break;
    default:
        break;
    }
}

void MotionViewer::update(std::int32_t dt) {
    ThreadUtil::MutexExLock held(&lock);
    perFrame(dt);
    drawLoading(dt);
}

void MotionViewer::perFrame(std::int32_t dt) {
    switch (state) {
    case kStateMainMenu:
        listInput();
        break;
    case kStateMainControl:
        if (MotionViewerChara* chara = currentChara()) chara->update(dt, false, this);
        listInput();
        break;
    case kStateTurn:
        if (MotionViewerChara* chara = currentChara()) chara->update(dt, true, this);
        break;
    case kStateReturnToField:
        if (!zoneJumpPending) changeState(kStateMainMenu, 0);
        break;
    case kStateWaitLoad:
    // Both waits end in the same place: pendingSpec was set by the request, and kStateAddPending
    // turns it into the selected character.
    case kStateListLoad:
        if (loaderIdle(kCharaLoader)) changeState(kStateAddPending, 0);
        break;
    case kStateMapSetRequest:
        // The background set is requested only after a pending zone jump has finished. Without a
        // loader the request is skipped, and the next state sees an idle loader and continues.
        if (!zoneJumpPending) {
            if (loader::AsyncLoader* l = asyncLoader(kBgLoader)) l->requestBgSet(mapSetName, nullptr);
            changeState(kStateMapSetLoad, 0);
        }
        break;
    case kStateMapSetLoad:
        if (loaderIdle(kBgLoader)) {
            changeState(kStateCharaPlaced, 0);
            static bool said = false;
            sayOnce(said, "MotionViewer: no GUI fade layers to switch after the map set\n");
        }
        break;
    case kStateWeaponLoad:
        if (loaderIdle(kCharaLoader)) changeState(kStateAttachWeapon, 0);
        break;
    case kStateExteLoad:
        if (loaderIdle(kCharaLoader)) changeState(kStateAttachExte, 0);
        break;
    case kStateMarkLoad:
        if (loaderIdle(kCharaLoader)) changeState(kStateMainControl, 0);
        break;
    case kStateWaitZone:
        if (!zoneJumpPending) changeState(kStateClosed, 0);
        break;
    case kStateSurveyNext:
        if (survey.loadRequested && loaderIdle(kCharaLoader)) changeState(kStateSurveyAdded, 0);
        break;
    case kStateSurveyAdded:
        // The survey moves on only after two readings kSurveyFrames updates apart are equal. If
        // they differ, the countdown restarts and the newer reading becomes the one to compare
        // with.
        if (--survey.countdown <= 0) {
            if (memorySettled()) changeState(kStateSurveyRemoved, 0);
            else survey.countdown = kSurveyFrames;
        }
        break;
    case kStateSurveyRemoved:
        // While a zone jump is pending the short-circuit leaves the countdown untouched, so the
        // settling time is counted from the end of the jump.
        if (!zoneJumpPending && --survey.countdown <= 0) {
            if (memorySettled()) changeState(kStateSurveyNext, 0);
            else survey.countdown = kSurveyFrames;
        }
        break;
    case kStateListReload:
        if (!zoneJumpPending) changeState(kStateListLoad, 0);
        break;
    default:
        break;
    }
}

void MotionViewer::drawLoading(std::int32_t dt) {
    const bool waiting = state == kStateWaitLoad || state == kStateJumpWait || state == kStateWeaponLoad ||
                         state == kStateExteLoad || state == kStateMarkLoad || state == kStateListLoad ||
                         state == kStateMapSetRequest || state == kStateMapSetLoad;
    if (waiting) {
        // Blinks with a period of 1024 in units of dt: at 300 the text is drawn, at 700 it is not,
        // and at 1100 the remainder is 76 and it is drawn again.
        if (waitElapsed % 1024 < 512)
            debug::DebugDraw::drawText(kScreenWidth / 2 - 100.0f, kScreenHeight / 2 - 16.0f, kWhite,
                                       "     ------- LOADING -------");
        waitElapsed += dt;
    }
    if (!testList.active) return;
    char line[64];
    std::snprintf(line, sizeof line, "スペックID：%.16s", testList.currentId.chars);
    const char* lines[] = {"--- リストからキャラ読み込み ---", line, "R1：キャラ送り    R2：キャラ戻り", "START：モード終了"};
    // The four lines start at x = 1040 and stand 15 apart, at y = 290, 305, 320 and 335.
    for (int i = 0; i < 4; ++i)
        debug::DebugDraw::drawText(kScreenWidth / 2 + 400.0f, kScreenHeight / 2 - 70.0f + 15.0f * float(i), kWhite,
                                   lines[i]);
}

// Finds the next row worth measuring and requests its load. survey.next advances before any test,
// so a skipped row is not looked at again and the next call resumes behind the row used. Rows
// whose name is empty or begins with neither 'e' nor 'k' are passed over, and so are specs already
// loaded, for which requestChara returns 0. False means the sheet is missing or exhausted, and the
// caller then ends the survey.
bool MotionViewer::surveyNextRow() {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_charaspec")) : nullptr;
    survey.rows = sheet ? sheet->getCount(false) : 0;
    survey.loadRequested = 0;
    while (survey.next < survey.rows) {
        const FixedName spec = MotionViewerControlPanel::specOfRow(survey.next++);
        if (spec.isEmpty() || (spec.chars[0] != 'e' && spec.chars[0] != 'k')) continue;
        survey.spec = spec;
        if (requestChara(spec, true) == 1) {
            survey.loadRequested = 1;
            return true;
        }
    }
    return false;
}

// Compares a fresh reading with the last one and then keeps the fresh one, so each call is judged
// against the call before it and not against the first baseline.
bool MotionViewer::memorySettled() {
    survey.reading.take();
    const bool same = survey.reading == survey.previous;
    survey.previous = survey.reading;
    return same;
}

void MotionViewer::listInput() {
    if (!testList.active) return;
    const io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    if (!pad) return;
    // One button is handled per frame, in this order: if several are pressed together, next wins
    // over previous, and both win over ending the mode. The state changes only when stepList
    // reports a step.
    if (pad->pressed & io::pad::kRightButton1) {
        if (testList.stepList(MotionViewerAdditionalFuncs::kNext)) changeState(kStateListReload, 0);
    } else if (pad->pressed & io::pad::kRightButton2) {
        if (testList.stepList(MotionViewerAdditionalFuncs::kPrevious)) changeState(kStateListReload, 0);
    } else if (pad->pressed & io::pad::kCenterButtonRight) {
        testList.end();
    }
}

void MotionViewer::startListMode() {
    ThreadUtil::MutexExLock held(&lock);
    testList.start();
}

bool MotionViewer::stepList(std::int32_t direction) {
    ThreadUtil::MutexExLock held(&lock);
    if (!testList.stepList(direction)) return false;
    changeState(kStateListReload, 0);
    return true;
}

// Takes the lowest free slot and puts the character at the current placement. A full table stops
// the program, so callers use the returned slot unchecked. The character is not selected here; the
// callers pass the slot to selectChara.
std::int32_t MotionViewer::addChara(const FixedName& specId, bool resident) {
    ThreadUtil::MutexExLock held(&lock);
    std::int32_t slot = 0;
    while (slot < kSlotCount && charas[slot]) ++slot;
    if (slot == kSlotCount) {
        debugPrintf("MotionViewer: all %d character slots are taken; <%.16s> cannot be added\n", kSlotCount,
                    specId.chars);
        std::abort();
    }
    charas[slot] = new MotionViewerChara(specId, slot, resident);
    // The command's three words carry the placement's translation as floats.
    charas[slot]->command(5, std::bit_cast<std::int32_t>(placement[3].x), std::bit_cast<std::int32_t>(placement[3].y),
                          std::bit_cast<std::int32_t>(placement[3].z));
    return slot;
}

void MotionViewer::removeChara(std::int32_t slot) {
    ThreadUtil::MutexExLock held(&lock);
    if (slot < 0 || slot >= kSlotCount || !charas[slot]) return;
    // Without this, the reselection at the end would go through currentChara() for an emptied
    // slot. With current at -1, selectNeighbour(false) starts its search at slot 0, so the lowest
    // occupied slot becomes the selected one.
    if (slot == current) current = -1;
    MotionViewerChara* chara = charas[slot];
    charas[slot] = nullptr;
    sendCamera(kCameraForget, chara->object);
    // Spec and flag are copied out because the object is deleted before they are used.
    const FixedName spec = chara->specId;
    const bool resident = (chara->flags & MotionViewerChara::kFlagResident) != 0;
    delete chara;
    bool shared = false;
    // The removed character's slot is already null, so only the remaining ones are compared. A
    // spec that another slot still uses is not released.
    for (const MotionViewerChara* other : charas) shared = shared || (other && other->specId == spec);
    if (!resident && !shared && testList.hasSpec(spec)) {
        if (loader::AsyncLoader* l = asyncLoader(kCharaLoader)) l->requestChrRelease(spec, 1);
        else debugPrintf("MotionViewer: no character loader to release <%.16s>\n", spec.chars);
    }
    selectNeighbour(false);
}

void MotionViewer::removeCurrent() {
    ThreadUtil::MutexExLock held(&lock);
    removeChara(current);
}

void MotionViewer::removeAll() {
    ThreadUtil::MutexExLock held(&lock);
    // Each removal selects a remaining character for a moment; the last one leaves none and clears
    // the panel's actions.
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) removeChara(slot);
    current = -1;
}

void MotionViewer::selectChara(std::int32_t slot, bool keepAction) {
    ThreadUtil::MutexExLock held(&lock);
    if (slot < 0 || slot >= kSlotCount || !charas[slot]) return;
    // The old flag is cleared before the new one is set, so selecting the current slot again
    // leaves it flagged. In the reverse order it would end up unflagged.
    if (MotionViewerChara* old = currentChara()) scene::api::ClearObjectFlag(old->object, kSelectedFlag);
    current = slot;
    scene::api::SetObjectFlag(charas[slot]->object, kSelectedFlag);
    if (panel) panel->fillActions(charas[slot], keepAction);
}

void MotionViewer::selectNeighbour(bool backwards) {
    ThreadUtil::MutexExLock held(&lock);
    // Adding kSlotCount - 1 modulo kSlotCount steps back by one without a negative operand. With
    // four slots, going back from slot 1 gives (1 + 3) % 4 = 0, and from slot 0 gives 3. With
    // nothing selected, the start is chosen so that the first slot tried is 0 going forwards and
    // the last one going backwards.
    const std::int32_t step = backwards ? kSlotCount - 1 : 1;
    const std::int32_t from = current < 0 ? (backwards ? 0 : kSlotCount - 1) : current;
    // The last round, i == kSlotCount, comes back to the starting slot, so a lone character is
    // selected again instead of being reported as none.
    for (std::int32_t i = 1; i <= kSlotCount; ++i) {
        const std::int32_t slot = (from + i * step) % kSlotCount;
        if (charas[slot]) {
            selectChara(slot);
            sendCamera(kCameraSwitch, charas[slot]->object);
            return;
        }
    }
    current = -1;
    if (panel) panel->clearActions();
}

void MotionViewer::sendCharaCommand(std::int32_t command, std::int32_t a, std::int32_t b, std::int32_t c) {
    ThreadUtil::MutexExLock held(&lock);
    if (MotionViewerChara* chara = currentChara()) chara->command(command, a, b, c, turnItem);
}

// Sorts the visible slots by screen x and steps from the current one, wrapping at both ends. With
// slot 2 at x = 100, slot 5 at 200 and slot 0 at 300 the order is 2, 5, 0: forward from 5 gives 0,
// forward from 0 gives 2, and backward from 2 gives 0. The reference slot stands in when there is
// no current one; if the slot looked for is not visible, the one with the smallest x is returned.
// -1 means nothing is visible.
std::int32_t MotionViewer::orderOnScreen(const float (&x)[kSlotCount], const bool (&visible)[kSlotCount],
                                         std::int32_t reference, std::int32_t currentSlot, bool forward) {
    std::int32_t order[kSlotCount];
    std::int32_t count = 0;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
        if (visible[slot]) order[count++] = slot;
    if (count == 0) return -1;
    // The sort is stable, so characters at the same x keep their slot order and repeated steps
    // visit them consistently.
    std::stable_sort(order, order + count, [&](std::int32_t a, std::int32_t b) { return x[a] < x[b]; });
    const std::int32_t find = currentSlot != -1 ? currentSlot : reference;
    const std::int32_t* at = std::find(order, order + count, find);
    if (at == order + count) return order[0];
    const std::int32_t i = static_cast<std::int32_t>(at - order);
    return order[forward ? (i + 1) % count : (i + count - 1) % count];
}

std::int32_t MotionViewer::orderCharasOnScreen(std::int32_t reference, std::int32_t currentSlot, bool forward) const {
    float x[kSlotCount] = {};
    bool visible[kSlotCount] = {};
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        // An empty slot or a character without a scene object stays marked invisible, which keeps
        // it out of the order. Without a scene nothing is visible and the result is -1.
        if (!charas[slot] || charas[slot]->object == -1) continue;
        Varn::Kiva::Engine::Math::Matrix44 placed;
        scene::api::GetObjectMatrix(charas[slot]->object, &placed);
        float screen[2] = {0.0f, 0.0f};
        visible[slot] = scene::Scene::getInstance() && scene::api::ProjectToScreen(screen, placed[3]) != 0;
        x[slot] = screen[0];
    }
    return orderOnScreen(x, visible, reference, currentSlot, forward);
}

// An index outside the character's motion list clears the motion and also switches the trigger
// off; play() is called in both cases so that the change takes effect.
void MotionViewer::setCurrentMotion(std::int32_t index) {
    ThreadUtil::MutexExLock held(&lock);
    MotionViewerChara* chara = currentChara();
    if (!chara) return;
    if (index >= 0 && index < chara->motionCount) {
        chara->currentMotion = chara->motions[index];
    } else {
        chara->currentMotion = FixedName{};
        chara->useTrigger = 0;
    }
    chara->play();
}

void MotionViewer::setCurrentTrigger(std::int32_t index) {
    ThreadUtil::MutexExLock held(&lock);
    MotionViewerChara* chara = currentChara();
    if (!chara) return;
    chara->useTrigger = 1;
    // An index past the last trigger becomes -1, while a negative one is stored as it is.
    chara->triggerIndex = index > MotionViewerChara::kTriggerCount - 1 ? -1 : index;
    chara->play();
}

// Returns 0 when the spec is known and already loaded, and 1 when the caller has to wait for the
// loader. pendingSpec is set either way, and pendingResident records which case it was, so that a
// character made from a resident spec does not release it on removal. A spec without a row is
// still requested, but its attached models are requested only when the row was read and create is
// set.
std::int32_t MotionViewer::requestChara(const FixedName& specId, bool create) {
    ThreadUtil::MutexExLock held(&lock);
    loader::CharaSpecRow row;
    const bool known = loader::readCharaSpecRow(specId, &row);
    pendingSpec = specId;
    if (known && loader::ChrLoader::hasLoadedResource(specId)) {
        pendingResident = 1;
        return 0;
    }
    pendingResident = 0;
    loader::AsyncLoader* l = asyncLoader(kCharaLoader);
    if (!l) {
        debugPrintf("MotionViewer: no character loader; <%.16s> is made without a load request\n", specId.chars);
        return 1;
    }
    l->requestChrLoad(specId, nullptr, 1);
    // The row's four attached models (its first four dependents).
    for (std::int32_t i = 0; create && known && i < 4; ++i)
        if (!row.dependents[i].isEmpty()) l->requestChrLoad(row.dependents[i], nullptr, 1);
    return 1;
}

void MotionViewer::enterMapSet(const FixedName& name) {
    ThreadUtil::MutexExLock held(&lock);
    mapSetName = name;
    changeState(kStateMapSetRequest, 0);
}

void MotionViewer::returnToField() {
    ThreadUtil::MutexExLock held(&lock);
    // Flag and state change under one lock, so an update cannot see kStateReturnToField with the
    // flag still clear and leave it at once.
    zoneJumpPending = 1;
    changeState(kStateReturnToField, 0);
}

void MotionViewer::startSurvey() {
    ThreadUtil::MutexExLock held(&lock);
    survey = Survey{};
    changeState(kStateSurveyNext, 0);
}

// The matrix is kept for characters added later as well as sent to the current one. The command
// takes integers, so each coordinate travels as its bit pattern: 1.0f is passed as 0x3F800000.
void MotionViewer::setPlacement(const Varn::Kiva::Engine::Math::Matrix44& matrix) {
    ThreadUtil::MutexExLock held(&lock);
    placement = matrix;
    sendCharaCommand(5, std::bit_cast<std::int32_t>(placement[3].x), std::bit_cast<std::int32_t>(placement[3].y),
                     std::bit_cast<std::int32_t>(placement[3].z));
}

void MotionViewer::setActionSelector(bool previous) {
    ThreadUtil::MutexExLock held(&lock);
    // Stops at the ends instead of wrapping: previous at 0 stays 0, and next at 1 stays 1.
    selector = std::clamp(selector + (previous ? -1 : 1), 0, 1);
}

void MotionViewer::positionThreadEntry(std::uint32_t low, std::uint32_t high) {
    // The thread start takes one 64-bit argument and the entry receives it as two halves. A
    // pointer 0x7F12345678 arrives as high 0x7F and low 0x12345678.
    auto* self = reinterpret_cast<MotionViewer*>(static_cast<std::uintptr_t>((std::uint64_t{high} << 32) | low));
    self->runPositionThread(self->position_);
}

void MotionViewer::runPositionThread(std::int32_t position) {
    // The sheet is registered for this look-up and released after it, unless it was loaded
    // already (then it stays its loader's).
    const FixedName sheetName = FixedName::fromText("r_debug");
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    loader::ChrLoader* chr = loader::ChrLoader::installed();
    loader::AsyncLoaderManager* loaders = chr ? chr->asyncLoaders() : nullptr;
    loader::DatasheetLoader* sheets = loaders ? loaders->services().datasheetLoader : nullptr;
    bool registered = false;
    if (manager && !manager->find(sheetName) && sheets) {
        const std::int32_t result = sheets->loadSheet(sheetName, FixedName{}, kDebugSheetSchema);
        if (result == ds::kSheetNoDescriptors) plat::os::fatal("MotionViewer: \"r_debug\" cannot be registered (%d)", result);
        // True only when this call did the loading, so a sheet that was found already registered
        // is not unloaded below.
        registered = result == 0;
    }
    const ds::Datasheet* sheet = manager ? manager->find(sheetName) : nullptr;
    if (!sheet) debugPrintf("MotionViewer: no \"r_debug\" sheet for position %d\n", position);
    char name[24];
    // Position 7 gives "dbg_pc_pos_0007", the key of its row in the sheet.
    std::snprintf(name, sizeof name, "dbg_pc_pos_%04d", position);
    const std::uint8_t* row = sheet ? sheet->findRecord(FixedName::fromText(name)) : nullptr;
    if (row && loaderIdle(kBgLoader)) {
        Varn::Kiva::Engine::Math::Matrix44 at;
        at.setIdentity();
        // Words 4, 5 and 6 of the row hold x, y and z as float bit patterns, so they are
        // reinterpreted and not converted.
        at[3].x = std::bit_cast<float>(ds::readRecordWord(row, 4));
        at[3].y = std::bit_cast<float>(ds::readRecordWord(row, 5));
        at[3].z = std::bit_cast<float>(ds::readRecordWord(row, 6));
        at[3].w = 1.0f;
        setPlacement(at);
    }
    if (registered) sheets->unload(sheetName);
    // Never sleeps holding the lock; a viewer going away stops the wait.
    for (;;) {
        {
            ThreadUtil::MutexExLock held(&lock);
            // The result is handed over only in kStateJumpWait, the state entered right after the
            // thread was started. positionRunning_ is cleared under the same lock, so the next
            // jump either sees the thread as running or may wait for it and delete it.
            if (state == kStateJumpWait) {
                changeState(kStateRecentre, 0);
                positionRunning_ = false;
                break;
            }
        }
        if (positionThread_->isExitRequested()) break;
        ThreadUtil::sleep(10);
    }
}

void MotionViewer::onZoneJumpFinished() {
    ThreadUtil::MutexExLock held(&lock);
    // Releases the states that wait for the zone; they move on at the next update, not here.
    zoneJumpPending = 0;
}

void setMotionViewerZoneHooks(const MotionViewerZoneHooks& hooks) { gZoneHooks = hooks; }

void openMotionViewer() {
    // Opening again while a viewer exists keeps that viewer. The pointer is stored only after the
    // constructor returns, so getMotionViewer() still gives null during construction.
    if (!gViewer) gViewer = new MotionViewer;
}

void closeMotionViewer() {
    delete gViewer;
    gViewer = nullptr;
}

MotionViewer* getMotionViewer() { return gViewer; }

}  // namespace vireo::motionviewer
