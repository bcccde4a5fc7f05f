#include <app/common/io/Hid.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/motion_viewer/MotionViewerCameraControl.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace vireo::motionviewer {

namespace {
constexpr std::int32_t kCameraGroup = 8;
}

MotionViewer::MotionViewer() {
    ThreadUtil::MutexEx::create(&lock);
    placement.setIdentity();
    cameraControl = MotionViewerCameraControl::create();
    cameraObject = scene::api::CreateCamera();
    if (scene::Scene* scene = scene::Scene::getInstance()) scene->setMainCameraSwitch(1);
    scene::api::SetObjectMainControl(cameraObject, cameraControl, kCameraGroup, -1);
    sendCamera(kCameraReset, 0);
    scene::api::SetCamera(cameraObject, 0);
    turnItem = kFirstTurnItem;
    // The control panel that state 0 opens does not exist yet: the viewer starts idle.
    state = kStateIdle;
}

MotionViewer::~MotionViewer() {
    for (MotionViewerChara*& chara : charas) {
        delete chara;
        chara = nullptr;
    }
    ThreadUtil::MutexEx::close(&lock);
}

void MotionViewer::sendCamera(std::int32_t message, std::int32_t argument) const {
    scene::api::PostCommand24(cameraControl, message, scene::SceneValue16::ofInt(argument), scene::SceneValue16{});
}

void MotionViewer::changeState(std::int32_t next, std::int32_t argument) {
    ThreadUtil::MutexExLock held(&lock);
    const std::int32_t previous = state;
    leave(next);
    state = next;
    enter(previous, argument);
}

void MotionViewer::leave(std::int32_t next) {
    // The windows the states open are not built; leaving the control stops the character.
    if (state == kStateMainControl && next != kStateMainControl) {
        if (MotionViewerChara* chara = currentChara()) {
            scene::api::StopObjectMove(chara->object);
            scene::api::StopObjectTurn(chara->object);
        }
    }
}

namespace {
void setStickToDpad(bool on) {
    const io::Hid* hid = io::getHid();
    if (io::PadState* pad = hid ? hid->pads[0] : nullptr) pad->stickToDpad = on ? 1 : 0;
}
}  // namespace

void MotionViewer::enter(std::int32_t, std::int32_t) {
    switch (state) {
    case kStateOpen:
        // The stick drives the character while the viewer runs, not the direction buttons.
        setStickToDpad(false);
        setDebugOptionBits(0, 1u, true);
        changeState(kStateMainMenu, 0);
        break;
    case kStateMainMenu:
        if (MotionViewerChara* chara = currentChara()) {
            scene::api::StopObjectMove(chara->object);
            scene::api::StopObjectTurn(chara->object);
        }
        break;
    case kStateRemoveAll:
        removeAll();
        changeState(kStateMainMenu, 0);
        break;
    case kStateAddPending:
        selectChara(addChara(pendingSpec, pendingResident != 0));
        pendingSpec = FixedName{};
        changeState(kStateMainControl, 0);
        break;
    case kStateCharaPlaced:
        if (!currentChara()) return changeState(kStateMainMenu, 0);
        sendCharaCommand(6);
        changeState(kStateMainControl, 0);
        break;
    case kStateRecentre:
        if (!currentChara()) return changeState(kStateMainMenu, 0);
        sendCamera(kCameraRecentre, 0);
        sendCharaCommand(6);
        changeState(15, 0);
        break;
    case kStateAttachWeapon:
        if (!currentChara()) return changeState(kStateMainMenu, 0);
        currentChara()->attachWeapon(weaponSlot, pendingSpec);
        changeState(kStateMainControl, 0);
        break;
    case kStateAttachExte:
        if (!currentChara()) return changeState(kStateMainMenu, 0);
        currentChara()->attachExtension(exteSlot, pendingSpec);
        changeState(kStateMainControl, 0);
        break;
    case kStateListReload:
        removeAll();
        break;
    case kStateClose:
        removeAll();
        zoneJumpPending = 1;
        setDebugOptionBits(0, 1u, false);
        // The control goes first so the camera is never updated after its control is gone.
        scene::api::PostCommand8(cameraControl);
        scene::api::DeleteObject(cameraObject);
        if (scene::Scene* scene = scene::Scene::getInstance()) scene->setMainCameraSwitch(0);
        cameraControl = cameraObject = -1;
        changeState(kStateWaitZone, 0);
        break;
    case kStateListLoad:
        // The character loader offers no load requests: the scene builds the model itself when
        // the character is made, so it is added at once.
        debugPrintf("MotionViewer: no character loader; <%.16s> is made without a load request\n",
                    testList.currentId.chars);
        pendingSpec = testList.currentId;
        pendingResident = 0;
        changeState(kStateAddPending, 0);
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
        // No character loader: nothing is ever loading.
        changeState(kStateAddPending, 0);
        break;
    case kStateWaitZone:
        if (!zoneJumpPending) changeState(kStateClosed, 0);
        break;
    case kStateListReload:
        if (!zoneJumpPending) changeState(kStateListLoad, 0);
        break;
    default:
        break;
    }
}

void MotionViewer::listInput() {
    if (!testList.active) return;
    const io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    if (!pad) return;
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
    if (slot == current) current = -1;
    MotionViewerChara* chara = charas[slot];
    charas[slot] = nullptr;
    sendCamera(kCameraForget, chara->object);
    const FixedName spec = chara->specId;
    const bool resident = (chara->flags & MotionViewerChara::kFlagResident) != 0;
    delete chara;
    bool shared = false;
    for (const MotionViewerChara* other : charas) shared = shared || (other && other->specId == spec);
    if (!resident && !shared && testList.hasSpec(spec)) {
        // The character loader offers no release request yet.
        debugPrintf("MotionViewer: no character loader to release <%.16s>\n", spec.chars);
    }
    selectNeighbour(false);
}

void MotionViewer::removeCurrent() {
    ThreadUtil::MutexExLock held(&lock);
    removeChara(current);
}

void MotionViewer::removeAll() {
    ThreadUtil::MutexExLock held(&lock);
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) removeChara(slot);
    current = -1;
}

void MotionViewer::selectChara(std::int32_t slot) {
    ThreadUtil::MutexExLock held(&lock);
    if (slot < 0 || slot >= kSlotCount || !charas[slot]) return;
    current = slot;
    sendCamera(kCameraTarget, charas[slot]->object);
}

void MotionViewer::selectNeighbour(bool backwards) {
    ThreadUtil::MutexExLock held(&lock);
    const std::int32_t step = backwards ? kSlotCount - 1 : 1;
    const std::int32_t from = current < 0 ? (backwards ? 0 : kSlotCount - 1) : current;
    for (std::int32_t i = 1; i <= kSlotCount; ++i) {
        const std::int32_t slot = (from + i * step) % kSlotCount;
        if (charas[slot]) return selectChara(slot);
    }
    current = -1;
}

void MotionViewer::sendCharaCommand(std::int32_t command, std::int32_t a, std::int32_t b, std::int32_t c) {
    ThreadUtil::MutexExLock held(&lock);
    if (MotionViewerChara* chara = currentChara()) chara->command(command, a, b, c, turnItem);
}

std::int32_t MotionViewer::orderOnScreen(const float (&x)[kSlotCount], const bool (&visible)[kSlotCount],
                                         std::int32_t reference, std::int32_t currentSlot, bool forward) {
    std::int32_t order[kSlotCount];
    std::int32_t count = 0;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
        if (visible[slot]) order[count++] = slot;
    if (count == 0) return -1;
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
        if (!charas[slot] || charas[slot]->object == -1) continue;
        Varn::Kiva::Engine::Math::Matrix44 placed;
        scene::api::GetObjectMatrix(charas[slot]->object, &placed);
        float screen[2] = {0.0f, 0.0f};
        visible[slot] = scene::Scene::getInstance() && scene::api::ProjectToScreen(screen, placed[3]) != 0;
        x[slot] = screen[0];
    }
    return orderOnScreen(x, visible, reference, currentSlot, forward);
}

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
    chara->triggerIndex = index > MotionViewerChara::kTriggerCount - 1 ? -1 : index;
    chara->play();
}

void MotionViewer::onZoneJumpFinished() {
    ThreadUtil::MutexExLock held(&lock);
    zoneJumpPending = 0;
}

}  // namespace vireo::motionviewer
