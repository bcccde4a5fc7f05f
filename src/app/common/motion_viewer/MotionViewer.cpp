#include <app/common/io/Hid.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/motion_viewer/MotionViewerCameraControl.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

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
    ThreadUtil::MutexEx::close(&lock);
}

void MotionViewer::sendCamera(std::int32_t message, std::int32_t argument) const {
    scene::api::PostCommand24(cameraControl, message, scene::SceneValue16::ofInt(argument), scene::SceneValue16{});
}

void MotionViewer::changeState(std::int32_t next, std::int32_t argument) {
    ThreadUtil::MutexExLock held(&lock);
    const std::int32_t previous = state;
    state = next;
    enter(previous, argument);
}

void MotionViewer::enter(std::int32_t, std::int32_t) {
    switch (state) {
    case kStateClose:
        zoneJumpPending = 1;
        // The control goes first so the camera is never updated after its control is gone.
        scene::api::PostCommand8(cameraControl);
        scene::api::DeleteObject(cameraObject);
        if (scene::Scene* scene = scene::Scene::getInstance()) scene->setMainCameraSwitch(0);
        cameraControl = cameraObject = -1;
        changeState(kStateWaitZone, 0);
        break;
    case kStateListLoad:
        // Loading characters by spec id needs the viewer's characters, which it has none of yet.
        debugPrintf("MotionViewer: no character loader; spec id <%s> is not loaded\n", testList.currentId.chars);
        changeState(kStateMainMenu, 0);
        break;
    case kStateClosed:
        closing = 1;
        changeState(kStateIdle, 0);
        break;
    default:
        break;
    }
}

void MotionViewer::update(std::int32_t) {
    ThreadUtil::MutexExLock held(&lock);
    perFrame();
}

void MotionViewer::perFrame() {
    switch (state) {
    case kStateMainMenu:
    case kStateMainControl:
        listInput();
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

void MotionViewer::onZoneJumpFinished() {
    ThreadUtil::MutexExLock held(&lock);
    zoneJumpPending = 0;
}

}  // namespace vireo::motionviewer
