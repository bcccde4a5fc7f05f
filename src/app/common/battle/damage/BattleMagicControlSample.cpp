// The Sample program: straight at the target at a fixed speed.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlSample.h>
#include <app/common/battle/main/BattleServices.h>

#include <cmath>

namespace vireo::battle {

namespace {
// Steps the source towards the target's aim point on each update. It reads the matrix back from
// the scene object and replaces only the position, so the rotation stays as it was. state goes
// from 0 to 1 on the first run and to 2 once the target is not live, after which updates do
// nothing.
constexpr const char* kKind = "Sample";
constexpr float kSpeed = 5.0f;
}  // namespace

IBattleMagicControl* BattleMagicControlSample::create() { return new BattleMagicControlSample(); }

std::int32_t BattleMagicControlSample::update(BattleDamageSourceControl* control, std::int32_t object,
                                              std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0) state = 1;
    Matrix44 m;
    battleServices().sceneMatrix(object, -1, &m);
    const std::int32_t target = control->targetHandle();
    if (!control->isCharaLive(target)) {
        state = 2;
        return 0;
    }
    Vector aim;
    control->getAimPosition(aim, target);
    Vector d(aim.x - m.row[3].x, aim.y - m.row[3].y, aim.z - m.row[3].z, 0.0f);
    d.normalize3(d);
    // Milliseconds to seconds: 20 ms gives 5 * 20 / 1000 = 0.1 units. The step is not shortened
    // near the aim point, so the source can pass it and head back on the next update.
    const float step = kSpeed * float(stepMs) / 1000.0f;
    m.row[3] = Vector(m.row[3].x + d.x * step, m.row[3].y + d.y * step, m.row[3].z + d.z * step, 1.0f);
    magic::place(kKind, object, m, state);
    return 0;
}

}  // namespace vireo::battle
