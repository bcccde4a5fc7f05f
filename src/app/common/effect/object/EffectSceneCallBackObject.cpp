/*
 * Turns the first payload word into a character id, lets one battle character type through, and
 * reuses a single creation record for a run of consecutive leaves.
 */
#include <app/common/effect/object/EffectSceneCallBackObject.h>

#include <app/common/effect/EffectPlay.h>
#include <app/common/effect/EffectServices.h>

namespace vireo::effect {

namespace {
constexpr std::int32_t kPlayedCharaType = 10;
}  // namespace

std::int32_t invokeEffectSceneCallback(const std::int32_t* payload) {
    if (!payload) return 0;
    const std::int32_t handle = payload[0];
    IEffectServices& services = effectServices();
    const std::int32_t charaId = services.getActorCharaSpecId(handle);
    if (charaId == -1) return 0;
    if (services.getBattleCharaType(charaId) != kPlayedCharaType) return 0;
    EffectCreateInfo info;
    info.reset();
    info.resourceName = FixedName::fromText(kSceneCallbackResource);
    info.bindHandle = handle;
    // Only leafId changes between passes: i = 0 plays 0x200013 and i = 5 plays 0x200018.
    for (std::int32_t i = 0; i < kSceneCallbackEffectCount; ++i) {
        info.leafId = kSceneCallbackFirstLeaf + i;
        playEffect(info);  // the handles are not kept
    }
    return 0;
}

}  // namespace vireo::effect
