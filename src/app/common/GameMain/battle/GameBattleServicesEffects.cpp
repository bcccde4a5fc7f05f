// The battle's effects and menu sounds as the effect manager, the GUI manager and the sound
// layer have them.
#include <app/common/GameMain/battle/GameBattleServices.h>

#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/object/SimpleEffect.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/sound/SoundInterface.h>

namespace vireo {

// Returns the handle that the other effect calls take, or -1 when the request names no effect.
// setEffectEnemyMark ignores -1, so that result can be passed on to it unchecked.
std::int32_t GameBattleServices::startEffect(const db::BattleDamageSourceEffectRequest& request, const Matrix44& at,
                                             std::int32_t object, bool lastFlag) {
    if (request.effect.isEmpty()) return -1;
    effect::EffectCreateInfo info;
    // The reset has to come before the assignments, since it would wipe them; fields not set below
    // keep the values it leaves.
    info.reset();
    info.resourceName = request.effect;
    info.leafId = request.argument;
    info.matrix = at;
    info.bindHandle = object;
    // The request's position picks a slot on the bound object, so with object -1 it has no meaning
    // and the slot stays as reset left it.
    if (object != -1) info.slot = std::int32_t(request.position);
    info.creationWord = lastFlag ? 1 : 0;
    return effect::playEffect(info);
}

void GameBattleServices::stopEffect(std::int32_t effect) { effect::finishEffect(effect); }

void GameBattleServices::setEffectMatrix(std::int32_t effect, const Matrix44& matrix) {
    effect::setEffectMatrix(effect, matrix, false);
}

void GameBattleServices::moveEffect(std::int32_t effect, const Matrix44& matrix) {
    effect::moveEffectMatrix(effect, matrix);
}

void GameBattleServices::setEffectTarget(std::int32_t effect, const Vector& colour) {
    effect::setEffectColor(effect, colour.x, colour.y, colour.z, colour.w);
}

void GameBattleServices::setEffectEnemyMark(std::int32_t effect, bool on) {
    effect::EffectManager* effects = effect::EffectManager::getInstance();
    if (effects == nullptr || effect == -1) return;
    // The lock is taken before the lookup and held to the end of the method, so the effect found
    // cannot be removed by another holder of the lock while its flags change.
    ThreadUtil::MutexExLock hold(effects->mutex());
    effect::SimpleEffect* e = effects->findEffect(effect);
    // An effect that has already ended is no longer found, and the mark is then dropped silently.
    if (e == nullptr) return;
    if (on)
        e->setFlags(effect::kEffectFlagSlowed);
    else
        e->clearFlags(effect::kEffectFlagSlowed);
}

// The manager's lock is re-entrant, so a caller that holds it may come in again.
void GameBattleServices::releaseSceneObjectEffects(std::int32_t object, bool /*callerHoldsLock*/) {
    // An object of -1 means none here, as in startEffect, and releases nothing.
    if (object != -1) effect::destroyEffectsOfObject(object);
}

void GameBattleServices::pauseBattleEffects(bool paused) { effect::setEffectManagerBattleHeld(paused); }

void GameBattleServices::setEffectTimeRate(float rate) { effect::setEffectTimeScale(rate); }

void GameBattleServices::playRareDropEffect(std::int32_t chara) {
    // A character that is no longer in the battle is skipped.
    if (battle::BattleChara* c = battle::BattleMain::getBattleChara(chara)) c->effect.playItemDrop();
}

void GameBattleServices::playGuiSe(std::int32_t id) { gui::playMenuSE(id); }

void GameBattleServices::playCursorSound() { gui::getGuiManager()->playCursorSound(); }

void GameBattleServices::setPauseSound(const char* name, bool playing) {
    // A null or empty name does nothing, for starting as well as for stopping.
    if (name == nullptr || *name == '\0') return;
    const FixedName key = FixedName::fromText(name);
    if (playing) {
        sound::SoundHandle handle;  // let go at once: the loop plays on until stopped by name
        sound::playResidentSe2d(&handle, key, 0.0f, 1);
    } else {
        // The loop is found again by its name alone, so the stop needs the same text that started
        // it.
        sound::stopResidentSe(key, 0.0f);
    }
}

}  // namespace vireo
