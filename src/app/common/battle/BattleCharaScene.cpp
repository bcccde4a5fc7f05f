// A character's work on its scene object: the two launches that throw it into the air, the
// model scale tween, the reaction mode, angles toward a target and the learned-table lookups.
// Scene work is posted as numbered commands; the battle never waits for them.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <app/common/battle/BattleSortedTable.h>
#include <app/common/db/DatabaseBattleConstants.h>
#include <app/common/scene/SceneApi.h>
#include <util/lib_gf/Geometry.h>

#include <cmath>

namespace vireo::battle {

namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// The scene commands of this file, by the scene interface's numbers.
constexpr std::int32_t kCmdSetScale = 101;
constexpr std::int32_t kLaunchKindBlowAway = 1;
constexpr std::int32_t kLaunchKindAir = 0;
constexpr std::int32_t kSpeedKindBlowAway = 3;
constexpr std::int32_t kSpeedKindAir = 4;
constexpr std::int32_t kMotionBlowAway = 0x80102;
constexpr std::int32_t kMotionAir = 0x80103;
// Battle flag of the slowed launch of enemies (bit 0x4000 of the battle's first flag word).
constexpr std::int32_t kBattleFlagSlowLaunch = 14;
constexpr float kLeastScale = 0.001f;

// sqrt(2h / g) of one leg of the flight; a leg with no rise or a gravity that is not above 0
// (both data) takes no time instead of infinity or NaN.
float legTime(float h, float g) { return h > 0.0f && g > 0.0f ? std::sqrt(2.0f * h / g) : 0.0f; }

}  // namespace

std::int32_t BattleChara::blowAway(float h, std::int32_t callerCode, const Vector& direction) {
    if (isBroken(false) && standsOnGround()) return 0;
    const db::BattleConstants constants;
    const float record[7] = {float(kLaunchKindBlowAway), isActorSettled() ? 0.0f : -h, 0.0f,
                             constants.getHitBlsGUp(), constants.getHitBlsGDown(), 0.0f, 0.0f};
    if (sceneObjectHandle >= 0) {
        scene::api::StopObjectTurn(sceneObjectHandle);
        scene::api::StopObjectMove(sceneObjectHandle);
        scene::api::PostCommand114(sceneObjectHandle, record);
    }
    setFlag(50);
    if (sceneObjectHandle >= 0) {
        scene::api::SetActorSpeedParams(sceneObjectHandle, kSpeedKindBlowAway, callerCode, direction);
        scene::api::PostCommand145(sceneObjectHandle, kMotionBlowAway, 0);
    }
    return 1;
}

float BattleChara::airLaunchTime(float h, float t, float gravityUp, float gravityDown) {
    const float time = t - legTime(h, gravityUp) - legTime(h, gravityDown);
    return time > 0.0f ? time : 0.0f;
}

std::int32_t BattleChara::airLaunch(float h, float t, std::int32_t callerCode, const Vector& direction, bool force,
                                    bool adjustTime, float extra, float value) {
    if (isBroken(false) && !adjustTime && standsOnGround()) return 0;
    const db::BattleConstants constants;
    const float gravityUp = constants.getHitBlsGUp(), gravityDown = constants.getHitBlsGDown();
    float time = t;
    if (adjustTime) {
        time = airLaunchTime(h, t, gravityUp, gravityDown);
        breakRecord.actionPending = 0;
    }
    if (getBattleState() == 23 || testFlag(50) != 0) {
        FixedName placement{};
        std::int32_t kind = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, k = 0;
        if (sceneObjectHandle >= 0) scene::api::GetActorPlacementInfo(sceneObjectHandle, &placement, &kind, &b, &c, &d, &e, &f, &g, &k);
        if (!force && (testFlag(50) != 0 || kind == 0) && !(h > launchHeight)) return 0;
    } else if (sceneObjectHandle >= 0) {
        scene::api::StopObjectTurn(sceneObjectHandle);
        scene::api::StopObjectMove(sceneObjectHandle);
    }
    // The actor's flight value is not given by the scene yet: every launch starts a new float.
    breakFloatTime = 0.0f;
    launchHeight = h;
    const float record[7] = {float(kLaunchKindAir), h, time, gravityUp, gravityDown, extra, value};
    if (sceneObjectHandle >= 0) scene::api::PostCommand114(sceneObjectHandle, record);
    setFlag(50);
    if (sceneObjectHandle >= 0) {
        scene::api::SetActorSpeedParams(sceneObjectHandle, kSpeedKindAir, callerCode, direction);
        scene::api::PostCommand145(sceneObjectHandle, kMotionAir, 0);
        const BattleMain* battle = BattleMain::instance();
        if (isEnemyGroup() && battle != nullptr && battle->flag(kBattleFlagSlowLaunch))
            scene::api::SetActorScaleValue(sceneObjectHandle, 1.0f);
    }
    return 1;
}

void BattleChara::postModelScale(float scale, std::int32_t flag) const {
    if (sceneObjectHandle < 0) return;
    scene::SceneApiCall call;
    call.object = sceneObjectHandle;
    call.number = kCmdSetScale;
    call.call = "BattleChara::postModelScale";
    call.reals[0] = scale;
    call.values[0] = flag;
    scene::api::PostCommand(call);
}

void BattleChara::startScaleTween(float target, std::int32_t ms, std::int32_t flag) {
    if (target < kLeastScale) target = kLeastScale;
    modelScaleTarget = target;
    if (ms == 0) {
        modelScale = target;
        modelScaleRate = 0.0f;
        postModelScale(target, flag);
        return;
    }
    modelScale = sceneObjectHandle >= 0 ? scene::api::GetActorScale(sceneObjectHandle) : modelScale;
    modelScaleRate = (target - modelScale) * 1000.0f / float(ms);
}

void BattleChara::stepScaleTween(std::int32_t ms) {
    if (modelScaleRate == 0.0f) return;
    modelScale += float(ms) * modelScaleRate * 0.001f;
    if ((modelScaleRate > 0.0f && modelScale >= modelScaleTarget) ||
        (modelScaleRate < 0.0f && modelScale <= modelScaleTarget)) {
        modelScaleRate = 0.0f;
        modelScale = modelScaleTarget;
    }
    postModelScale(modelScale, 0);
}

float BattleChara::getAngleTo(std::int32_t target) const {
    const BattleChara* t = target == -1 ? nullptr : BattleMain::getBattleChara(target);
    if (t == nullptr) return 0.0f;
    Vector own, other;
    getPosition(&own);
    t->getPosition(&other);
    const Vector v(other.x - own.x, 0.0f, other.z - own.z, 1.0f);
    Matrix44 m;
    if (sceneObjectHandle == -1 || !battleServices().sceneMatrix(sceneObjectHandle, -1, &m)) m.setIdentity();
    // The w of 1 counts in the length: the test passes for every vector of this form.
    if (v.x * v.x + v.z * v.z + v.w * v.w <= 0.001f) return 0.0f;
    return Gf::signedAngleXZ(v, m.row[2]);
}

bool BattleChara::hasLearnedAbility(const FixedName& name) const {
    return learnedAbilities && binarySearch24(learnedAbilities.get(), 0, learnedCount, compareFixedName24, &name, nullptr) != 0;
}

bool BattleChara::hasLearnedAutoAbility(const FixedName& name) const {
    return learnedAutoAbilities &&
           binarySearch24(learnedAutoAbilities.get(), 0, learnedAutoCount, compareFixedName24, &name, nullptr) != 0;
}

std::int32_t BattleChara::copyLearnedNames(FixedName* out, std::int32_t count) const {
    const std::int32_t n = count < learnedCount ? count : learnedCount;
    for (std::int32_t i = 0; i < n; ++i) out[i] = learnedAbilities[i].name;
    return n < 0 ? 0 : n;
}

}  // namespace vireo::battle
