// The Thunder program: the bolt from the owner to the target.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlThunder.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>

namespace vireo::battle {

// Starts one effect between the scene objects of the owner and the target and keeps its handle in
// boltEffect, where -1 means there is none to stop. The first update with a source settles the
// matter: state becomes 1 once the start was tried, or 2 if either character is not live, and both
// values bar later updates. The effect is stopped by finish() or, failing that, by the destructor.
IBattleMagicControl* BattleMagicControlThunder::create() { return new BattleMagicControlThunder(); }

BattleMagicControlThunder::~BattleMagicControlThunder() {
    if (boltEffect != -1) battleServices().stopEffect(boltEffect);
}

std::int32_t BattleMagicControlThunder::update(BattleDamageSourceControl* control, std::int32_t, std::int32_t) {
    if (control == nullptr || !control->hasSource() || state != 0) return 0;
    std::int32_t p[16];
    control->loadParameters(p);  // read, though the bolt uses none of it
    const std::int32_t owner = control->ownerHandle(), target = control->targetHandle();
    if (!control->isCharaLive(owner) || !control->isCharaLive(target)) {
        state = 2;
        return 0;
    }
    db::BattleDamageSourceEffectRequest bolt{};
    // Without a request 5 the handle stays -1 and state still becomes 1, so it is asked for once.
    if (control->effectRequest(5, bolt))
        boltEffect = battleServices().startEffectBetween(bolt, control->charaSceneObject(owner), control->charaSceneObject(target));
    state = 1;
    return 0;
}

std::int32_t BattleMagicControlThunder::finish(BattleDamageSourceControl*) {
    if (boltEffect != -1) battleServices().stopEffect(boltEffect);
    // Cleared so that the destructor does not stop the same handle again.
    boltEffect = -1;
    return 0;
}

}  // namespace vireo::battle
