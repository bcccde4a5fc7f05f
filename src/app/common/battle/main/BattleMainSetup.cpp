// Set-up, finish and suspension: the operations through which the zone enters and leaves the
// steps. They run on the zone's threads and take `lock` for their changes.
#include <app/common/battle/chara/BattleCharaAugurInfo.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/effect/EffectApi.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <cstdio>

namespace vireo::battle {

namespace {
// setupBattle is called repeatedly until it answers 1; setupStage lives in the object, so a call
// that returned 0 resumes at the stage that had to wait. finishBattle sets the stage back to 0,
// which the next set-up needs in order to run again. suspendBattle works apart from the stages: it
// raises flag 47 and stops the scene, scheduler and effect rates.
constexpr std::uint32_t kRoleBattle = 14;
}

std::int32_t BattleMain::setupBattle(const BattleSceneRequest& request, std::int32_t flagsIn, bool noEntry) {
    BattleServices& s = battleServices();
    const std::uint32_t callerFlags = std::uint32_t(flagsIn) & 0xffu;
    std::int32_t newStep = 1;
    for (;;) {
        switch (setupStage) {
        case 0:
            // Waiting for idle on the update thread would wait for itself.
            if (updateThread != 0 && ThreadUtil::getCurrentThreadId() == updateThread && currentStep() != 0)
                plat::os::fatal("BattleMain::setupBattle: called on the battle's update thread while step %d runs",
                                currentStep());
            while (!isIdle()) ThreadUtil::sleep(1);
            setupStage = 1;
            break;
        case 1: {
            ThreadUtil::MutexExLock guard(&lock);
            // Flag 0 is read before the wipe and put back after it, as it is the one flag that
            // must outlive the previous battle's state.
            const bool overField = flag(0);
            for (auto& word : flags) word.store(0, std::memory_order_relaxed);
            setFlag(0, overField);
            setFlag(41, true);
            setFlag(37, true);
            if (overField) s.setBattleOverlay(true);
            // The effects' battle word: screens, sounds and effects that behave otherwise in a
            // battle read it from here until the return to the field.
            effect::setEffectManagerMode(1, 0);
            sceneId = request.scene;
            // The entry reset of stages 2 and 3 needs bit 0 set and bit 6 clear: flags of 0x01 go
            // to stage 2, while 0x41 and 0x00 go straight to 4.
            setupStage = (callerFlags & 1u) != 0 && (callerFlags & 0x40u) == 0 ? 2 : 4;
            break;
        }
        case 2:
            // Returning without touching setupStage makes the next call ask again here; stages 3,
            // 5 and 6 wait the same way.
            if (!s.databaseReady()) return 0;
            if (!noEntry) s.clearEntryState();
            s.resetBattleEntry();
            s.setApplicationOptions2Bits(0x80000u);
            setupStage = 3;
            break;
        case 3:
            if (!s.loaderIdle()) return 0;
            setupStage = 4;
            break;
        case 4:
            setFlag(3, (callerFlags & 2u) != 0);
            // With flag 3 the scene is neither looked up nor loaded, and the battle starts at step
            // 26.
            if (flag(3)) {
                newStep = 26;
                setupStage = 9;
                break;
            }
            if (s.battleSceneExists(request.scene)) {
                if ((callerFlags & 1u) != 0) s.resetPartyBattleRecords(request.scene);
                setupStage = 5;
            } else {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                                 "バトルシーンデータ<btsc%05d>がロードされていません", int(request.scene));
                // A missing scene still completes the set-up: the caller gets 1, and step 23 shows
                // the failure.
                newStep = 23;
                setupStage = 9;
            }
            break;
        case 5:
            if (!s.loaderIdle()) return 0;
            setupStage = 6;
            break;
        case 6:
            if (LoadBattleSceneEntry(request, 0, 0) == 0) return 0;
            setupStage = 7;
            break;
        case 7:
            PlaceBattleStage(request, 0);
            setupStage = 8;
            break;
        case 8:
            BattleCharaAugurInfo::loadScanCosts(db::BattleConstants());
            s.guiBattleStarts();
            setFlag(5, false);
            newStep = 1;
            setupStage = 9;
            break;
        case 9:
            // Reached only by calls made after the set-up was done; they get 1 without setting the
            // step again.
            return 1;
        default:
            plat::os::fatal("BattleMain::setupBattle: set-up stage %d outside 0..9", int(setupStage.load()));
        }
        // Only the call that moves the stage to 9 gets here with it, so the first step is set once
        // per set-up.
        if (setupStage == 9) {
            setStep(newStep, true);
            return 1;
        }
    }
}

void BattleMain::finishBattle() {
    BattleServices& s = battleServices();
    bool overField = false;
    bool finished = false;
    {
        ThreadUtil::MutexExLock guard(&lock);
        overField = flag(0);
        // Flag 41 comes from set-up and flag 39 from the first finish, so the block runs once per
        // battle and not at all without a set-up.
        if (!flag(39) && flag(41)) {
            setFlag(39, true);
            if (uiManager != nullptr) uiManager->sendEvent(13);
            holdCharacterScenes(true);
            // No aggressive action exists yet to release before the damage sources.
            releaseAllDamageSources();
            setStep(25, false);
            stopAllLongVoices();
            finished = true;
        }
    }
    // Only the finishing call ends the database's field battle.
    if (finished && overField) s.endFieldBattle();
    s.clearGuiBattleObject();
    // Done on each call, even one that found nothing to finish.
    setupStage = 0;
}

void BattleMain::suspendBattle() {
    BattleServices& s = battleServices();
    ThreadUtil::MutexExLock guard(&lock);
    // A second call changes nothing. Flag 47 also makes the pauses and the menus refuse to open
    // while the battle is suspended.
    if (flag(47)) return;
    setFlag(47, true);
    setFlag(17, true);
    holdCharacterScenes(true);
    s.setSceneTimeRate(0);
    s.setSchedulerRate(0.0f);
    s.setEffectTimeRate(0.0f);
}

}  // namespace vireo::battle
