// The battle's camera mode and the messages through which it steers the main and arts cameras
// (what they look at, whom the arts follow), and the camera side of damage sources. Messages go
// to the slot's control object as scene command 24; an empty slot's go to -1 and the scene
// drops them. The caller holds `lock`.
#include <app/common/battle/camera/BattleCameraArtsControl.h>
#include <app/common/battle/camera/BattleCameras.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_sys/DebugLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_gf/GfIdNodeList.h>

#include <plat/os/Process.h>

namespace vireo::battle {

namespace {

// The scene group the battle cameras' controls run in.
constexpr std::int32_t kCameraGroup = 8;
// Indexed by camera type. Type 2 has an empty name because createBattleCamera makes no camera for
// it.
constexpr const char* kCameraNames[kBattleCameraCount] = {"btl-maincam", "btl-artscam", "", "btl-cbtmodecam",
                                                          "btl-sklcam"};

// A control the battle owns, in a scene record that does not own it.
std::int32_t addBattleOwnedControl(scene::Scene& s, scene::ISceneObjectControl* control) {
    // Only the record is handed to the scene. When no slot is free the record is deleted here, and
    // the control stays with the battle in both cases.
    auto* record = new scene::SceneObjectControlBase(control);
    const std::int32_t id = s.addControlSlot(record);
    if (id < 0) delete record;
    return id;
}

}  // namespace

// Unlike the other camera controls this one belongs to the scene: the battle keeps only the id,
// and the record is flagged as owned by the scene. Returns -1 without a scene or a free slot.
std::int32_t BattleMain::createCinematicCameraControl() {
    scene::Scene* s = scene::Scene::getInstance();
    if (s == nullptr) return -1;
    const std::int32_t id = s->addOwnedControl(new BattleCameraCinematicBattleControl);
    if (id < 0) return -1;
    if (scene::SceneObjectControlBase* record = s->findControlSlot(id))
        record->flags |= scene::SceneObjectControlBase::kFlagOwnedByScene;
    return id;
}

// Makes the control first, then the scene camera, binds the two and registers a battle object for
// them. Each type fills three entries of cameraHandles: type 1 puts the scene object in 1, the
// control id in 6 and the battle handle in 11.
std::int32_t BattleMain::createBattleCamera(std::int32_t type) {
    // Tested ahead of the range check, so type 2 is answered quietly while a type outside 0 to 4
    // is fatal.
    if (type == 2) return -1;
    if (type < 0 || type >= kBattleCameraCount) plat::os::fatal("BattleMain::createBattleCamera: camera type %d", type);
    scene::Scene* s = scene::Scene::getInstance();
    if (s == nullptr) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[battle] no scene: the battle cameras are not made\n");
        return -1;
    }
    scene::ISceneObjectControl* control = nullptr;
    std::int32_t controlId = -1;
    switch (type) {
    case 0:
        cameraControl = std::make_unique<BattleCameraControl>();
        control = cameraControl.get();
        controlId = addBattleOwnedControl(*s, control);
        break;
    case 1:
        cameraArtsControl = std::make_unique<camarts::BattleCameraArtsControl>();
        control = cameraArtsControl.get();
        controlId = addBattleOwnedControl(*s, control);
        break;
    case 3:
        controlId = createCinematicCameraControl();
        // The battle holds no pointer to this control, so it is fetched from the scene's record.
        if (scene::SceneObjectControlBase* record = s->findControlSlot(controlId)) control = record->control;
        break;
    // Only type 4 arrives here; type 2 and values out of range have already left.
    default:
        skillCinemaControl = std::make_unique<BattleCameraSkillCinemaControl>();
        control = skillCinemaControl.get();
        controlId = addBattleOwnedControl(*s, control);
        break;
    }
    const std::int32_t object = scene::api::CreateCamera();
    if (object == -1) return -1;
    scene::api::SetObjectName(object, FixedName::fromText(kCameraNames[type]));
    if (controlId != -1) scene::api::SetObjectMainControl(object, controlId, kCameraGroup, -1);
    cameraHandles[type] = object;
    cameraHandles[5 + type] = controlId;
    // Tells the arts control which scene object is the main camera, so type 0 has to be made
    // before type 1. The message goes through cameraHandles[6], which must be filled first.
    if (type == 1) sendCameraMessage(1, 6, cameraHandles[0]);
    const Gf::GfIdNodeList::Slot slot = cameraIds->add();
    if (slot.slot < 0) return -1;
    BattleCamera* camera = type == 1 ? static_cast<BattleCamera*>(new BattleCameraArts(object, controlId, control))
                                     : new BattleCameraMain(type, object, controlId, control);
    // Generation in the upper half, list index in the lower: generation 3 in slot 2 gives
    // 0x00030002. releaseBattleCamera gets the index back from the low 16 bits.
    const std::int32_t handle =
        std::int32_t((std::uint32_t(slot.generation) & 0xffffu) << 16 | std::uint32_t(slot.slot));
    camera->setHandle(handle);
    cameras[slot.slot] = camera;
    cameraList.append(camera);
    createObjectHandle(camera);
    cameraHandles[10 + type] = handle;
    return handle;
}

// Takes the battle object out of its list, id table and handle registry before deleting it, then
// removes the control record and the scene camera. Each part is checked on its own, so a slot that
// was only partly filled or is empty can be released too.
void BattleMain::releaseBattleCamera(std::int32_t slot) {
    if (slot < 0 || slot >= kBattleCameraCount) return;
    if (BattleObject* camera = getCamera(cameraHandles[10 + slot])) {
        cameraList.remove(camera);
        // The index has to be read while the camera still exists, as it is deleted below.
        const std::int32_t index = camera->handle() & 0xffff;
        cameraIds->removeAt(std::uint32_t(index));
        cameras[index] = nullptr;
        releaseObjectHandle(camera);
        delete camera;
    }
    // The record goes from the scene at once, so the scene never runs a control the battle frees.
    scene::Scene* s = scene::Scene::getInstance();
    if (s != nullptr && cameraHandles[5 + slot] != -1) s->removeControlSlot(cameraHandles[5 + slot]);
    if (cameraHandles[slot] != -1) scene::api::DeleteObject(cameraHandles[slot]);
    // Back to -1, so releasing the slot twice does nothing and later messages to it are dropped.
    cameraHandles[slot] = cameraHandles[5 + slot] = cameraHandles[10 + slot] = -1;
}

void BattleMain::releaseBattleCameras(bool lockIt) {
    (void)lockIt;  // the lock is recursive: taken either way
    ThreadUtil::MutexExLock guard(&lock);
    for (std::int32_t slot = 0; slot < kBattleCameraCount; ++slot) releaseBattleCamera(slot);
}

bool BattleMain::cameraSeesPoint(const Varn::Kiva::Engine::Math::Vector&, float, float) const {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] the battle camera has no projection yet: it sees no point\n");
    return false;
}

// The integers travel as raw words: -1 arrives as 0xffffffff. Entry 5 + slot is the control id,
// not the camera object.
void BattleMain::sendCameraMessage(std::int32_t slot, std::int32_t kind, std::int32_t a, std::int32_t b,
                                   std::int32_t c) {
    scene::SceneValue16 words;
    words.words[0] = std::uint32_t(a);
    words.words[1] = std::uint32_t(b);
    words.words[2] = std::uint32_t(c);
    scene::api::PostCommand24(cameraHandles[5 + slot], kind, words, scene::SceneValue16{});
}

// Quiets the old mode's camera, stores the new mode, then wakes and activates the new one. A mode
// without a camera object is still stored, but no camera is activated for it.
void BattleMain::switchCameraMode(std::int32_t mode, float blendSeconds) {
    // No caller passes a mode outside the five slots; one would index past cameraHandles.
    if (mode < 0 || mode >= kBattleCameraCount)
        plat::os::fatal("BattleMain::switchCameraMode: camera mode %d", mode);
    // Mode 1 may be entered again while active, so that new arts get their message and camera
    // activation; other modes ignore a repeat.
    if (mode == cameraMode && mode != 1) return;
    BattleServices& s = battleServices();
    debugPrintf("[battle(%d)] switch camera mode %d -> %d\n", battleTimeMs, cameraMode, mode);
    const std::int32_t old = cameraMode;
    // The main camera is told by message 14 to stop, modes 1, 2 and 4 have their object's controls
    // held, and mode 3 or no mode needs nothing.
    switch (old) {
    case 0:
        sendCameraMessage(0, 14, 0);
        break;
    case 1:
    case 2:
    case 4:
        // Arts that are left lose their priority, so the next request meets no rival; entering
        // mode 1 from mode 1 keeps it.
        if (old == 1 && mode != 1) cameraArtsPriority = -1;
        if (cameraHandles[old] != -1) s.holdObjectControls(cameraHandles[old]);
        break;
    default:
        break;
    }
    cameraMode = mode;
    if (mode == 0) {
        sendCameraMessage(0, 14, 1);
        cameraArtsPriority = -1;
    } else if (mode == 1 && cameraArtsOwner != -1) {
        sendCameraMessage(1, 10);
    }
    s.markCameraChanged();
    const std::int32_t object = cameraHandles[mode];
    if (object != -1) {
        const bool first = old == -1;
        // Coming from mode -1, the clip planes are set on every camera that exists, not just the
        // one switched to, since later switches do not set them again.
        if (first) {
            const float farPlane = s.backgroundFarDistance();
            for (std::int32_t i = 0; i < kBattleCameraCount; ++i)
                if (cameraHandles[i] != -1) s.setCameraClip(cameraHandles[i], 0.1f, farPlane);
        }
        // Seconds become whole milliseconds, 0.5 giving 500. In state 6 of the cinema player the
        // view is left alone, though the mode and its controls still change.
        if (cinemaPlayer.state() != 6) s.activateCamera(object, std::int32_t(blendSeconds * 1000.0f));
        // Must follow the hold above: when mode 1 is entered from mode 1, the same object is first
        // held and then released here.
        s.releaseObjectControls(object);
        if (first) s.backgroundCamerasSet();
    }
    // Flag 24 limits the layout refresh to the first switch made while it is clear.
    if (!flag(24)) {
        setFlag(24, true);
        s.refreshGuiBattleLayout();
    }
}

// Chooses what the main camera looks at. The result is the last hit handle when the target is
// pinned, the look-at handle when it did not change, and 0 when it did.
std::int32_t BattleMain::setMainCameraTarget(std::int32_t chara, bool skipInStep8) {
    // A target that is also the last one hit stays pinned, and callers may ask for no change
    // during step 8.
    if ((lastHitHandle != -1 && lastHitHandle == previousTargetHandle) || (skipInStep8 && currentStep() == 8))
        return lastHitHandle;
    const BattleChara* requested = getBattleChara(chara);
    // With flag 20 clear, a request for someone outside the enemy group turns to the leader's
    // target if there is one: asking for a party member while the leader targets an enemy looks at
    // the enemy.
    if (!flag(20) && requested != nullptr && !requested->isEnemyGroup()) {
        if (const BattleChara* leader = getBattleChara(leaderHandle))
            if (getBattleChara(leader->getTargetHandle()) != nullptr) {
                chara = leader->getTargetHandle();
                requested = getBattleChara(chara);
            }
    }
    // The requested character comes first, then the leader, then -1 for nothing; flag 1 records
    // whether anything was found.
    std::int32_t lookAt = -1;
    if (requested != nullptr) lookAt = chara;
    else if (getBattleChara(leaderHandle) != nullptr) lookAt = leaderHandle;
    setFlag(1, lookAt != -1);
    // Message and scene object go out before the test for an unchanged target, so a character that
    // keeps its handle but gets a new scene object is still passed on.
    sendCameraMessage(0, 1, lookAt);
    if (cameraControl != nullptr) {
        const BattleChara* seen = getBattleChara(lookAt);
        cameraControl->lookAtObject.store(seen != nullptr ? seen->sceneObjectHandle : -1, std::memory_order_relaxed);
    }
    if (lookAt == previousTargetHandle) return lookAt;
    // The characters take no camera notices yet, so every notice answers 0.
    previousTargetHandle = lookAt;
    return 0;
}

// Replaces the same cameraArtsOwner as setCamArtsOwner but handles the subject and close-up marks
// instead. Both are cleared from the previous owner first, so going from mode 2 to another mode on
// one character drops the close-up.
void BattleMain::setArtsCameraSubject(std::int32_t chara, std::int32_t mode) {
    constexpr std::uint8_t kSubjectMarks = BattleChara::kCameraSubject | BattleChara::kCameraCloseUp;
    if (BattleChara* previous = getBattleChara(cameraArtsOwner)) previous->cameraMarks &= std::uint8_t(~kSubjectMarks);
    cameraArtsOwner = chara;
    if (BattleChara* next = getBattleChara(chara)) {
        next->cameraMarks |= BattleChara::kCameraSubject;
        if (mode == 2) next->cameraMarks |= BattleChara::kCameraCloseUp;
    }
    sendCameraMessage(1, 1, chara);
}

// Does nothing for a source that is gone or not flagged as followed. Unless the caller keeps the
// arts state, message 5 goes out before message 4 names the source.
void BattleMain::artsCameraFollowDamageSource(std::int32_t source, bool keepArtsState, bool lockIt) {
    (void)lockIt;  // the lock is recursive: taken either way
    ThreadUtil::MutexExLock guard(&lock);
    BattleObject* o = getDamageSource(source);
    const BattleDamageSource* d = o != nullptr ? o->asBattleDamageSource() : nullptr;
    if (d == nullptr || (d->flags & BattleDamageSource::kFollowedByBattle) == 0) return;
    if (!keepArtsState) sendCameraMessage(1, 5, 19, 0);
    sendCameraMessage(1, 4, source);
}

void BattleMain::setPartyPositionMember(std::int32_t chara, std::int32_t slot) {
    if (slot < 0 || slot > 2) return;
    // Party positions 0 to 2 live in memberSlots 3 to 5, so slot 1 is stored at index 4. The value
    // is kept even when there is no main control to tell.
    memberSlots[3 + slot] = chara;
    if (cameraHandles[5] != -1) sendCameraMessage(0, 3, chara, slot);
}

void BattleMain::notifyCharaSceneObjectChange(std::int32_t chara, std::int32_t oldObject, std::int32_t newObject) {
    // Aims again at the same character so that the control gets its new scene object; true leaves
    // the camera alone during step 8.
    if (chara == previousTargetHandle) setMainCameraTarget(chara, true);
    if (chara == leaderHandle) sendCameraMessage(0, 0, chara);
    // The characters take no such notice yet.
    sendCameraMessage(1, 7, chara, oldObject, newObject);
}

// Only announces the end of a followed source to the camera; the source itself is not removed
// here.
void BattleMain::releaseDamageSourceLocked(std::int32_t handle, bool lockIt) {
    (void)lockIt;  // the lock is recursive: taken either way
    ThreadUtil::MutexExLock guard(&lock);
    BattleObject* o = getDamageSource(handle);
    const BattleDamageSource* d = o != nullptr ? o->asBattleDamageSource() : nullptr;
    // The same state value the source sends when it finishes: the followed source has ended.
    if (d != nullptr && (d->flags & BattleDamageSource::kFollowedByBattle) != 0)
        battleServices().cameraControlEvent(5, 7, -1);
}

// Shoots a waiting source at most once: the first matching entry is cleared before the shot and
// the search ends there. A source that fails to shoot is removed, and an unknown handle does
// nothing.
void BattleMain::fireDamageSource(std::int32_t handle) {
    for (PendingDamageSource& p : pendingDamageSources)
        if (p.what == 1 && p.handle == handle) {
            p.what = 0;
            BattleObject* o = getDamageSource(handle);
            BattleDamageSource* d = o != nullptr ? o->asBattleDamageSource() : nullptr;
            if (d != nullptr && !d->createSceneObjectAndShot()) removeDamageSource(handle, true, false);
            return;
        }
}

}  // namespace vireo::battle
