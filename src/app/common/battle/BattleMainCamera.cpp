// The battle's camera mode and the messages through which it steers the main and arts cameras
// (what they look at, whom the arts follow), and the camera side of damage sources. Messages go
// to the slot's control object as scene command 24; an empty slot's go to -1 and the scene
// drops them. The caller holds `lock`.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleDamageSource.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <util/lib_sys/DebugLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

#include <app/common/scene/SceneApi.h>

#include <plat/os/Process.h>

namespace vireo::battle {

bool BattleMain::cameraSeesPoint(const Varn::Kiva::Engine::Math::Vector&, float, float) const {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] the battle camera has no projection yet: it sees no point\n");
    return false;
}

void BattleMain::sendCameraMessage(std::int32_t slot, std::int32_t kind, std::int32_t a, std::int32_t b,
                                   std::int32_t c) {
    scene::SceneValue16 words;
    words.words[0] = std::uint32_t(a);
    words.words[1] = std::uint32_t(b);
    words.words[2] = std::uint32_t(c);
    scene::api::PostCommand24(cameraHandles[5 + slot], kind, words, scene::SceneValue16{});
}

void BattleMain::switchCameraMode(std::int32_t mode, float blendSeconds) {
    // No caller passes a mode outside the five slots; one would index past cameraHandles.
    if (mode < 0 || mode >= kBattleCameraCount)
        plat::os::fatal("BattleMain::switchCameraMode: camera mode %d", mode);
    if (mode == cameraMode && mode != 1) return;
    BattleServices& s = battleServices();
    debugPrintf("[battle(%d)] switch camera mode %d -> %d\n", battleTimeMs, cameraMode, mode);
    const std::int32_t old = cameraMode;
    switch (old) {
    case 0:
        sendCameraMessage(0, 14, 0);
        break;
    case 1:
    case 2:
    case 4:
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
        if (first) {
            const float farPlane = s.backgroundFarDistance();
            for (std::int32_t i = 0; i < kBattleCameraCount; ++i)
                if (cameraHandles[i] != -1) s.setCameraClip(cameraHandles[i], 0.1f, farPlane);
        }
        if (cinemaPlayer.state() != 6) s.activateCamera(object, std::int32_t(blendSeconds * 1000.0f));
        s.releaseObjectControls(object);
        if (first) s.backgroundCamerasSet();
    }
    if (!flag(24)) {
        setFlag(24, true);
        s.refreshGuiBattleLayout();
    }
}

std::int32_t BattleMain::setMainCameraTarget(std::int32_t chara, bool skipInStep8) {
    if ((lastHitHandle != -1 && lastHitHandle == previousTargetHandle) || (skipInStep8 && currentStep() == 8))
        return lastHitHandle;
    const BattleChara* requested = getBattleChara(chara);
    if (!flag(20) && requested != nullptr && !requested->isEnemyGroup()) {
        if (const BattleChara* leader = getBattleChara(leaderHandle))
            if (getBattleChara(leader->getTargetHandle()) != nullptr) {
                chara = leader->getTargetHandle();
                requested = getBattleChara(chara);
            }
    }
    std::int32_t lookAt = -1;
    if (requested != nullptr) lookAt = chara;
    else if (getBattleChara(leaderHandle) != nullptr) lookAt = leaderHandle;
    setFlag(1, lookAt != -1);
    sendCameraMessage(0, 1, lookAt);
    if (lookAt == previousTargetHandle) return lookAt;
    // The characters take no camera notices yet, so every notice answers 0.
    previousTargetHandle = lookAt;
    return 0;
}

void BattleMain::setArtsCameraSubject(std::int32_t chara, std::int32_t mode) {
    (void)mode;  // the subject and close-up marks of characters are not kept yet
    cameraArtsOwner = chara;
    sendCameraMessage(1, 1, chara);
}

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
    memberSlots[3 + slot] = chara;
    if (cameraHandles[5] != -1) sendCameraMessage(0, 3, chara, slot);
}

void BattleMain::notifyCharaSceneObjectChange(std::int32_t chara, std::int32_t oldObject, std::int32_t newObject) {
    if (chara == previousTargetHandle) setMainCameraTarget(chara, true);
    if (chara == leaderHandle) sendCameraMessage(0, 0, chara);
    // The characters take no such notice yet.
    sendCameraMessage(1, 7, chara, oldObject, newObject);
}

void BattleMain::releaseDamageSourceLocked(std::int32_t handle, bool lockIt) {
    (void)lockIt;  // the lock is recursive: taken either way
    ThreadUtil::MutexExLock guard(&lock);
    BattleObject* o = getDamageSource(handle);
    const BattleDamageSource* d = o != nullptr ? o->asBattleDamageSource() : nullptr;
    // The same state value the source sends when it finishes: the followed source has ended.
    if (d != nullptr && (d->flags & BattleDamageSource::kFollowedByBattle) != 0)
        battleServices().cameraControlEvent(5, 7, -1);
}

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
