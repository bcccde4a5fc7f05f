// The battle's holds: the pause and the enemy-information pause, the menu pause that holds
// the battle while a battle menu is open, and the end of the pause mark. Paused spans are
// added to pausedTotalMs, which the result time leaves out.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleData = 19;
constexpr std::uint32_t kErrorBit = 0x8000u;
constexpr const char* kMenuPauseSound = "menu_kakoi";

}  // namespace

namespace {

bool setHold(BattleMain& b, std::int32_t bit, bool on) {
    if (b.flag(47) || b.flag(26) || b.flag(70) || (on && b.flag(62))) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData | kErrorBit, "オーガーポーズ(%d)を無視しました。", on ? 1 : 0);
        return false;
    }
    if (b.flag(bit) == on) return false;
    BattleServices& s = battleServices();
    if (on) s.writeBackCharaStates();
    b.setFlag(bit, on);
    s.setActorMotionUpdates(!on);
    s.holdGuiBattleScreens(on);
    s.pauseBattleEffects(on);
    s.setPadInputHold(on);
    b.updateTimeScale(true);
    return true;
}

}  // namespace

bool BattleMain::setAugurPause(bool on) { return setHold(*this, 35, on); }

bool BattleMain::setPause(bool on) { return setHold(*this, 79, on); }

bool BattleMain::setMenuPause(std::int32_t on, bool holdGui, const void* data) {
    if (flag(47) || (on != 0 && flag(26) && data == nullptr) || flag(35)) return false;
    BattleServices& s = battleServices();
    if (on != 0) {
        if (on == 1 && flag(70)) {
            // Opened again: the first start stands.
            if (menuMarkMs == 0) menuMarkMs = battleTimeMs;
            return true;
        }
        setFlag(70, true);
        setFlag(72, true);
        s.setActorMotionUpdates(false);
        s.setPauseSound(kMenuPauseSound, true);
        if (holdGui) s.holdGuiBattleScreens(true);
        setFlag(71, holdGui);
        heldSceneTimeMs = 0;
        menuMarkMs = battleTimeMs;
        s.setPadInputHold(true);
        if (holdGui) updateTimeScale(true);
        return true;
    }
    if (!flag(70)) return true;
    setFlag(70, false);
    setFlag(71, false);
    setFlag(72, false);
    for (std::uint32_t& w : menuPauseWork) w = 0;
    scriptName = FixedName{};
    s.setPauseSound(kMenuPauseSound, false);
    s.setActorMotionUpdates(true);
    s.holdGuiBattleScreens(false);
    if (menuMarkMs != 0) {
        const std::int32_t span = battleTimeMs - menuMarkMs;
        if (span > 0) pausedTotalMs += span;
        menuMarkMs = 0;
    }
    s.setPadInputHold(false);
    updateTimeScale(true);
    return true;
}

bool BattleMain::openPauseMenu() {
    if (currentStep() != 4 || flag(39) || flag(47) || isStepGuarded() || !canInterrupt(true)) return false;
    if (uiManager != nullptr) uiManager->sendEvent(16);
    setPause(true);
    battleServices().openBattlePauseMenu();
    return true;
}

void BattleMain::closePauseMenu() {
    battleServices().closeBattlePauseMenu();
    if (flag(80)) {
        // The menu asked for the quit by bit 80, which would also make the quit think it had
        // run: the battle would stay paused with no menu. The quit runs now, once.
        setFlag(80, false);
        quitFromPause();
        return;
    }
    setPause(false);
    if (uiManager != nullptr) uiManager->sendEvent(17);
}

void BattleMain::quitFromPause() {
    if (flag(80)) return;
    BattleServices& s = battleServices();
    setFlag(79, true);
    setFlag(80, true);
    updateTimeScale(true);
    setFlag(79, false);
    s.setActorMotionUpdates(false);
    s.pauseBattleEffects(true);
    if (uiManager != nullptr) uiManager->sendEvent(1);
    // The party word's bit 7 would clear here; no record of the battle holds that word.
    s.fadeScreenOut(1000);
    setStep(22, false);
}

void BattleMain::endPauseMark() {
    if (!flag(25)) return;
    battleServices().lowerDenyCounter();
    const std::int32_t span = battleTimeMs - pauseMarkMs;
    if (span >= 0) pausedTotalMs += span;
    setFlag(25, false);
    holdCharacters(false);
}

void BattleMain::resetHudSlots() {
    if (uiManager != nullptr) {
        for (std::int32_t slot = 0; slot < 3; ++slot) uiManager->clearHudRow(slot);
    }
    for (std::int32_t handle : partyHandles)
        if (BattleChara* member = getBattleChara(handle)) member->registerHudRow();
    std::int32_t handles[kBattleObjectCount];
    std::int32_t count = 0;
    for (BattleObject* o = charas.first; o != nullptr && count < kBattleObjectCount; o = o->chainNext)
        if (o->asBattleChara() != nullptr) handles[count++] = o->getHandle();
    for (std::int32_t& h : hudOrder) h = -1;
    sortHandles(0, handles, hudOrder, count);
}

}  // namespace vireo::battle
