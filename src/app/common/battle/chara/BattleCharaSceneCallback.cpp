/*
 * Ties a battle character to the events of its scene object, and starts or ends effects bound to
 * that object. ensureSceneCallback makes a callback and stores its registration id in
 * sceneCallbackId; the listen, stop and release methods work through that id and do nothing while
 * it is -1. Events come back to onEvent, which finds the character again through the owner handle.
 */
#include <app/common/battle/chara/BattleCharaSceneCallback.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::battle {

namespace {
constexpr std::int32_t kClipFlagsEvent = 23;
}  // namespace

std::int32_t BattleCharaSceneCallback::onEvent(std::int32_t, std::int32_t code, std::int32_t, const scene::SceneValue16&,
                                               const scene::SceneValue16&) {
    if (code != kClipFlagsEvent) return 0;
    // The owner is looked up at event time and no pointer is kept, so a null result just leaves
    // the flags alone.
    if (BattleChara* c = BattleMain::getBattleChara(owner))
        for (std::int32_t f = 168; f <= 175; ++f) c->clearFlag(f);
    return 0;
}

std::int32_t createBattleCharaSceneCallback(std::int32_t owner) {
    auto* callback = new (std::nothrow) BattleCharaSceneCallback(owner);
    if (callback == nullptr) return -1;
    // Without a registration the callback still belongs to this function, so it is deleted here;
    // the flags that leave its lifetime to the scene are set only after this check.
    if (callback->id() == -1) {
        delete callback;
        return -1;
    }
    callback->flags |= scene::SceneCallback::kFlagDeleteOnRelease | scene::SceneCallback::kFlagKeep;
    return callback->id();
}

// ---- The character's side. ----

void BattleChara::ensureSceneCallback() {
    // A failed creation leaves -1, so the next call tries again.
    if (sceneCallbackId == -1) sceneCallbackId = createBattleCharaSceneCallback(handle());
}

void BattleChara::listenSceneEvent(std::int32_t event, std::int32_t argument) {
    if (sceneCallbackId != -1) scene::api::TriggerObjectEvent(sceneObjectHandle, sceneCallbackId, event, argument);
}

void BattleChara::stopSceneEvent(std::int32_t event) {
    if (sceneCallbackId != -1) scene::api::TriggerObjectEventB(sceneObjectHandle, sceneCallbackId, event);
}

void BattleChara::releaseSceneCallback() {
    if (sceneCallbackId == -1) return;
    scene::api::PostCommand6(sceneCallbackId, 0);
    // Forgetting the id turns a second release into a no-op and lets ensureSceneCallback make a
    // new callback.
    sceneCallbackId = -1;
}

// ---- Bind effects. ----

void BattleChara::createBindEffect(const FixedName& effectName, std::int32_t effectArg, std::int32_t userValue) {
    if (!battleServices().objectHasActor(sceneObjectHandle)) {
        reportDebugError(nullptr, "src/app/common/battle/BattleChara", __LINE__, 19, "バインドエフェクト生成時にアクターなかった");
        return;
    }
    effect::EffectCreateInfo info;
    info.resourceName = FixedName{};
    info.bindHandle = -1;
    info.reset();
    // The real values go in after reset(), which could otherwise overwrite them.
    info.resourceName = effectName;
    info.leafId = effectArg;
    info.bindHandle = sceneObjectHandle;
    info.userValue = userValue;
    info.flags = kBindEffectFlags;
    effect::playEffect(info);
}

void BattleChara::removeBindEffect(const FixedName& effectName, std::int32_t effectArg, std::int32_t part) {
    // Parts 1 to 4 pass through; 0 or 5, for example, becomes -1.
    const std::int32_t actorPart = part >= 1 && part <= 4 ? part : -1;
    if (!battleServices().finishActorBoundEffects(sceneObjectHandle, actorPart, effectName, effectArg))
        reportDebugError(nullptr, "src/app/common/battle/BattleChara", __LINE__, 19, "バインドエフェクト消去時にアクターなかった");
}

}  // namespace vireo::battle
