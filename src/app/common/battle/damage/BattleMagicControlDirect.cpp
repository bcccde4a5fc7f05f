// The Direct program: the source on the target's aim point.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlDirect.h>

namespace vireo::battle {

namespace {
constexpr const char* kKind = "Direct";
}  // namespace

IBattleMagicControl* BattleMagicControlDirect::create() { return new BattleMagicControlDirect(); }

std::int32_t BattleMagicControlDirect::update(BattleDamageSourceControl* control, std::int32_t object, std::int32_t) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0) {
        std::int32_t p[16];
        control->loadParameters(p);
        followAfterHit = p[0];
        state = 1;
    }
    Matrix44 m;
    magic::readPending(object, m);
    const std::int32_t target = control->targetHandle();
    // A target that died is no longer followed: the source stays where it was.
    if (!control->isCharaLive(target) || control->isCharaDead(target)) {
        state = 2;
        return 0;
    }
    Vector aim;
    control->getAimPosition(aim, target);
    m.row[3] = Vector(aim.x, aim.y, aim.z, 1.0f);
    magic::place(kKind, object, m, state);
    return 0;
}

std::int32_t BattleMagicControlDirect::onHit(BattleDamageSourceControl*, std::int32_t) {
    if (followAfterHit == 0) state = 2;
    return 0;
}

}  // namespace vireo::battle
