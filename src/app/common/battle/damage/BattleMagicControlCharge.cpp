// The Charge program: the run along the facing, then at the target and on through it.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlCharge.h>
#include <app/common/battle/main/BattleServices.h>

#include <cmath>

namespace vireo::battle {

namespace {
// Moves the source by one displacement per update, added to the matrix read back from the scene
// object. The first update loads the parameters and already takes a step. While charging, the
// displacement is built from the object's pending matrix; when the time is up the object leaves
// its parent and the global matrix is used from then on. State 2 ends the program for good, once
// the target is no longer live.
constexpr const char* kKind = "Charge";
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
}  // namespace

IBattleMagicControl* BattleMagicControlCharge::create() { return new BattleMagicControlCharge(); }

std::int32_t BattleMagicControlCharge::update(BattleDamageSourceControl* control, std::int32_t object,
                                              std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0) {
        std::int32_t p[16];
        control->loadParameters(p);
        chargeTime = float(p[1]) / 60.0f;
        speed = float(p[0]) * control->magicSpeedScale();
        // p[2] is a distance spread over p[1] frames: 30 frames and a distance of 5 give 0.5 s and
        // 10 units a second. Without a charge time the division is skipped.
        chargeRate = chargeTime != 0.0f ? float(p[2]) / chargeTime : float(p[2]);
        aimAtStage = p[3];
        elapsed = 0.0f;
        charging = 1;
        arrived = 0;
        delta = Vector(0, 0, 0, 1);
        state = 1;
    }
    const float dt = float(stepMs) / 1000.0f;
    elapsed += dt;
    // Taken before the flag is cleared below, so the update that ends the charge repeats the last
    // displacement and the run at the target begins one update later.
    const bool wasCharging = charging != 0;
    Matrix44 m;
    m.setIdentity();
    if (charging != 0 && elapsed < chargeTime) {
        magic::readPending(object, m);
        Vector along;
        m.transformDirection(along, Vector(0, 0, chargeRate * dt, 0));
        delta = Vector(along.x, along.y, along.z, 1.0f);
    }
    if (charging != 0 && elapsed >= chargeTime) {
        // The global matrix is read before the detach, while the parent still counts towards it.
        magic::readPendingGlobal(object, m);
        if (control->followsParent()) battleServices().detachSceneObject(object);
        charging = 0;
    }
    if (!wasCharging) {
        magic::readPendingGlobal(object, m);
        const std::int32_t target = control->targetHandle();
        if (!control->isCharaLive(target)) {
            state = 2;
            return 0;
        }
        Vector aim;
        control->getAimPosition(aim, target);
        if (aimAtStage != 0) aim.y = control->stageHeight();
        const Vector d(aim.x - m.row[3].x, aim.y - m.row[3].y, aim.z - m.row[3].z, 0.0f);
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float step = speed * dt;
        // Once it has arrived the source keeps its last displacement: it runs on through.
        if (arrived == 0) {
            if (step >= dist) arrived = 1;
            // On arrival the step is not shortened: at distance 3 with a step of 5 the source
            // lands 2 beyond the aim point. At distance 0 there is no direction, so the previous
            // displacement stays.
            if (dist != 0.0f) delta = Vector(d.x / dist * step, d.y / dist * step, d.z / dist * step, 1.0f);
        }
    }
    m.row[3] = Vector(m.row[3].x + delta.x, m.row[3].y + delta.y, m.row[3].z + delta.z, 1.0f);
    magic::place(kKind, object, m, state);
    return 0;
}

}  // namespace vireo::battle
