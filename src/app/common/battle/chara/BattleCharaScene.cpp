// A character's work on its scene object: the two launches that throw it into the air, the
// model scale tween, the reaction mode, angles toward a target and the learned-table lookups.
// Scene work is posted as numbered commands; the battle never waits for them.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleSortedTable.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_gf/Geometry.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::battle {

namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// The scene commands of this file, by the scene interface's numbers.
constexpr std::int32_t kCmdSetScale = 101;
// The launch kinds are the first value of the record that command 114 carries.
constexpr std::int32_t kLaunchKindBlowAway = 1;
constexpr std::int32_t kLaunchKindAir = 0;
// The speed kinds go to SetActorSpeedParams and are numbered apart from the launch kinds, so the
// two sets must not be mixed.
constexpr std::int32_t kSpeedKindBlowAway = 3;
constexpr std::int32_t kSpeedKindAir = 4;
constexpr std::int32_t kMotionBlowAway = 0x80102;
constexpr std::int32_t kMotionAir = 0x80103;
// Battle flag of the slowed launch of enemies (bit 0x4000 of the battle's first flag word).
constexpr std::int32_t kBattleFlagSlowLaunch = 14;
// Bit 0x800 of the battle's first flag word: the cost return shows in any mode.
constexpr std::int32_t kBattleFlagCostReturn = 11;
// The lower limit for a tween's target, so a request of 0 or below does not shrink the model to
// nothing or turn it inside out.
constexpr float kLeastScale = 0.001f;
constexpr std::int32_t kCmdStateSwitch = 142;
constexpr std::int32_t kMotionDefeated = 576;
constexpr std::int32_t kMotionEntry = 14;
// The fade keeps the camera a little outside the body.
constexpr float kFadeRadiusMargin = 0.25f;
constexpr std::uint32_t kRoleProgrammer = 14;
constexpr std::uint32_t kRolePlanner = 19;
constexpr const char* kSource = "src/app/common/battle/BattleChara";

constexpr std::int32_t kCmdMotionPhase = 152;
constexpr std::int32_t kCmdLayerOn = 50;
constexpr std::int32_t kCmdLayerOff = 53;
// The actor parameter that marks a standing layer set.
constexpr std::int32_t kActorParamStandingLayers = 14;
constexpr std::int32_t kEventDisplayRestore = 7;
// The effect origin's joint when the spec names none.
constexpr std::int32_t kDefaultEffectOriginJoint = 131;
constexpr std::int32_t kCmdLayerMotion = 95;
constexpr std::int32_t kBattleFlagFieldEntry = 23;
constexpr std::int32_t kEventCinemaStart = 9;
constexpr std::int32_t kEventCinemaEnd = 10;
constexpr std::int32_t kTypeMascot = 16;
constexpr std::int32_t kTypeIdleLayers = 18;
constexpr std::int32_t kMascotPropSlot = 4;
// Models whose battle entry carries their bound effect.
const char* const kBoundEffectModels[] = {"m066", "m214", "m853", "m599", "m215", "m452", "m453", "m454"};

// Groups ability kinds into the aim kinds that distanceTo takes, so startApproach measures to the
// same sort of point for a whole group.
std::int32_t aimKindOf(const db::BattleAbilityInfo& ability) {
    const std::uint32_t kind = ability.getKind();
    if (kind == 3 || kind == 14) return 4;
    if (kind >= 4 && kind <= 6) return 5;
    return 0;
}

// sqrt(2h / g) of one leg of the flight; a leg with no rise or a gravity that is not above 0
// (both data) takes no time instead of infinity or NaN.
float legTime(float h, float g) { return h > 0.0f && g > 0.0f ? std::sqrt(2.0f * h / g) : 0.0f; }

}  // namespace

// Refuses a broken character that stands on the ground and returns 0; otherwise returns 1, even
// without a scene object, because flag 50 alone marks the launch for the battle.
std::int32_t BattleChara::blowAway(float h, std::int32_t callerCode, const Vector& direction) {
    if (isBroken(false) && standsOnGround()) return 0;
    const db::BattleConstants constants;
    // The second value is the height: negative for an actor that is not settled and 0 for a
    // settled one. Both gravities come from the constants.
    const float record[7] = {float(kLaunchKindBlowAway), isActorSettled() ? 0.0f : -h, 0.0f,
                             constants.getHitBlsGUp(), constants.getHitBlsGDown(), 0.0f, 0.0f};
    if (sceneObjectHandle >= 0) {
        // Turning and moving end before the launch is posted, so neither carries on underneath it.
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

// Takes the rise and the fall out of the total time, and what is left is the float at the top. A
// height of 2 with both gravities at 4 needs 1 second each way, so a total of 3 leaves 1; a total
// of 1.5 is too short and leaves 0.
float BattleChara::airLaunchTime(float h, float t, float gravityUp, float gravityDown) {
    const float time = t - legTime(h, gravityUp) - legTime(h, gravityDown);
    return time > 0.0f ? time : 0.0f;
}

// With adjustTime, t is the whole flight and is cut down to the float time, and the refusal for
// broken characters on the ground does not apply. Without it, t is already the float time and goes
// into the record unchanged.
std::int32_t BattleChara::airLaunch(float h, float t, std::int32_t callerCode, const Vector& direction, bool force,
                                    bool adjustTime, float extra, float value) {
    if (isBroken(false) && !adjustTime && standsOnGround()) return 0;
    const db::BattleConstants constants;
    const float gravityUp = constants.getHitBlsGUp(), gravityDown = constants.getHitBlsGDown();
    float time = t;
    if (adjustTime) {
        time = airLaunchTime(h, t, gravityUp, gravityDown);
        // Cleared before the height test below, so the pending action is gone even if the launch
        // is then refused.
        breakRecord.actionPending = 0;
    }
    if (getBattleState() == 23 || testFlag(50) != 0) {
        FixedName placement{};
        std::int32_t kind = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, k = 0;
        if (sceneObjectHandle >= 0) scene::api::GetActorPlacementInfo(sceneObjectHandle, &placement, &kind, &b, &c, &d, &e, &f, &g, &k);
        // A character already in the air accepts only a higher launch unless forced: after a
        // launch to 3, a new 2 or 3 is refused and a 4 goes through. In state 23 without flag 50
        // the rule applies only if the placement kind is 0.
        if (!force && (testFlag(50) != 0 || kind == 0) && !(h > launchHeight)) return 0;
    } else if (sceneObjectHandle >= 0) {
        // Only a launch from outside the air states needs to stop turning and moving.
        scene::api::StopObjectTurn(sceneObjectHandle);
        scene::api::StopObjectMove(sceneObjectHandle);
    }
    // The actor's flight value is not given by the scene yet: every launch starts a new float.
    breakFloatTime = 0.0f;
    // Kept for the height test of the next launch, so it must be set on each accepted launch, also
    // without a scene object.
    launchHeight = h;
    const float record[7] = {float(kLaunchKindAir), h, time, gravityUp, gravityDown, extra, value};
    if (sceneObjectHandle >= 0) scene::api::PostCommand114(sceneObjectHandle, record);
    setFlag(50);
    if (sceneObjectHandle >= 0) {
        scene::api::SetActorSpeedParams(sceneObjectHandle, kSpeedKindAir, callerCode, direction);
        scene::api::PostCommand145(sceneObjectHandle, kMotionAir, 0);
        const BattleMain* battle = BattleMain::instance();
        // Applies to enemies only, and only while the battle's slow launch flag is set.
        if (isEnemyGroup() && battle != nullptr && battle->flag(kBattleFlagSlowLaunch))
            scene::api::SetActorScaleValue(sceneObjectHandle, 1.0f);
    }
    return 1;
}

// Sends the scale without touching the tween's fields; the callers keep modelScale in step
// themselves.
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
    // A time of 0 is handled apart because the rate divides by it. The scale is then set and
    // posted at once, and a rate of 0 ends any tween that was running.
    if (ms == 0) {
        modelScale = target;
        modelScaleRate = 0.0f;
        postModelScale(target, flag);
        return;
    }
    // Starts from the scale the actor really shows, so a tween begun during another one does not
    // jump.
    modelScale = sceneObjectHandle >= 0 ? scene::api::GetActorScale(sceneObjectHandle) : modelScale;
    // The rate is in scale per second: from 1 to 2 in 500 ms makes 2, and a step of 16 ms adds
    // 0.032. The caller's flag is used only by the immediate path; steps post 0.
    modelScaleRate = (target - modelScale) * 1000.0f / float(ms);
}

void BattleChara::stepScaleTween(std::int32_t ms) {
    // A rate of 0 means no tween is running, so idle characters post nothing.
    if (modelScaleRate == 0.0f) return;
    modelScale += float(ms) * modelScaleRate * 0.001f;
    // The sign of the rate tells from which side the target is reached. An overshoot such as 2.022
    // for a target of 2 is set back to 2, and that exact value is the last one posted.
    if ((modelScaleRate > 0.0f && modelScale >= modelScaleTarget) ||
        (modelScaleRate < 0.0f && modelScale <= modelScaleTarget)) {
        modelScaleRate = 0.0f;
        modelScale = modelScaleTarget;
    }
    postModelScale(modelScale, 0);
}

// Returns 0 for a missing target, the same as for one straight ahead.
float BattleChara::getAngleTo(std::int32_t target) const {
    const BattleChara* t = target == -1 ? nullptr : BattleMain::getBattleChara(target);
    if (t == nullptr) return 0.0f;
    Vector v;
    getHorizontalVectorTo(&v, target);
    Matrix44 m;
    getGlobalMatrix(&m);
    // The w of 1 counts in the length: the test passes for every vector of this form.
    if (v.x * v.x + v.z * v.z + v.w * v.w <= 0.001f) return 0.0f;
    return Gf::signedAngleXZ(v, m.row[2]);
}

void BattleChara::startEntryMotion(std::int32_t kind) {
    const std::int32_t o = sceneObjectHandle;
    if (o >= 0) {
        // Clears the actor's earlier states before the new motion; the defeated case then switches
        // its own state on, so these lines have to come first.
        scene::api::PostCommand143(o, 1, 0);
        scene::api::PostCommand141(o, 1);
        scene::api::PostCommand(o, kCmdStateSwitch, "BattleChara::startEntryMotion", 3, 0);
        scene::api::PostCommand(o, kCmdStateSwitch, "BattleChara::startEntryMotion", 10, 0);
        scene::api::PostCommand(o, kCmdStateSwitch, "BattleChara::startEntryMotion", 2, 0);
    }
    // A character with flag 4 enters defeated whatever was asked. This stands outside the scene
    // test so that entryKind records the real kind even without an actor.
    if (testFlag(4) != 0) kind = 1;
    if (o >= 0) {
        switch (kind) {
        case 1:
            scene::api::PostCommand(o, kCmdStateSwitch, "BattleChara::startEntryMotion", 1, 1);
            scene::api::PlayActorMotion(o, kMotionDefeated, 0, 0);
            break;
        case 2: scene::api::PlayActorMotion(o, kMotionEntry, 0, 0); break;
        // Plays the same motion as kind 2; only the third argument differs.
        case 3: scene::api::PlayActorMotion(o, kMotionEntry, 2, 0); break;
        case -1:
        case 0:
        case 4: scene::api::PlayActorMotion(o, 0, 0, 0); break;
        default: break;
        }
    }
    entryKind = kind;
}

// Takes the size of the distance, so callers may pass a difference of either sign: 5 at a speed of
// 2 takes 2500 ms, and so does -5. The negated test also catches a speed that is NaN.
float BattleChara::travelTimeMs(float distance, float speed) {
    // A speed of 0 (an actor without movement data) would make the time infinite.
    if (!(speed > 0.0f)) return 0.0f;
    return std::fabs(distance) * 1000.0f / speed;
}

// Starts the movement into range and returns how long it should take in ms. Being nearer than
// nearDistance leads backward with flag 11, otherwise the character runs forward with flag 10. 0
// also means failure or a step back, and steppingBack tells the latter apart.
std::int32_t BattleChara::startApproach(const FixedName& abilityName, std::int32_t target, std::int32_t* steppingBack) {
    if (steppingBack != nullptr) *steppingBack = 0;
    db::BattleAbilityInfo ability;
    const BattleChara* t = target == -1 ? nullptr : BattleMain::getBattleChara(target);
    if (!ability.assign(abilityName) || t == nullptr) return 0;
    float nearDistance = 0.0f, farDistance = 0.0f;
    getApproachDistances(&nearDistance, &farDistance, ability, target);
    const float d = distanceTo(target, aimKindOf(ability));
    // The hit volumes give no joint nearest to the aim point yet: the approach aims at the object.
    constexpr std::int32_t kNoJoint = -1;
    const std::int32_t o = sceneObjectHandle;
    BattleServices& s = battleServices();
    if (nearDistance > d) {
        // The back step is a motion of its own, so no travel time is estimated. If the actor does
        // not accept it, the character walks backward instead.
        if (o >= 0 && s.requestActorMotion(o, "back1")) {
            scene::api::TurnObjectToTarget(o, t->sceneObjectHandle, kNoJoint, 1.0f, 0.0f);
            setFlag(11);
            if (steppingBack != nullptr) *steppingBack = 1;
            return 0;
        }
        setReactionMode(1);
        if (o >= 0) {
            scene::api::MoveObjectByDirection(o, Vector(0.0f, 0.0f, -1.0f, 1.0f), t->sceneObjectHandle, kNoJoint);
            scene::api::TurnObjectToTarget(o, t->sceneObjectHandle, kNoJoint, 1.0f, 0.0f);
        }
        setFlag(11);
        // Closer than allowed makes the difference negative, which travelTimeMs accepts: 1 away
        // with a near limit of 2 and a speed of 2 takes 500 ms.
        return std::int32_t(travelTimeMs(d - nearDistance, s.actorMoveSpeed(o, false)));
    }
    setReactionMode(2);
    if (o >= 0) {
        scene::api::MoveObjectByDirection(o, Vector(0.0f, 0.0f, 1.0f, 1.0f), t->sceneObjectHandle, kNoJoint);
        scene::api::TurnObjectToTarget(o, t->sceneObjectHandle, kNoJoint, 1.0f, 0.0f);
    }
    setFlag(10);
    // Only the way to the far limit counts: 9 away with a limit of 5 and a speed of 4 takes 1000
    // ms.
    return std::int32_t(travelTimeMs(d - farDistance, s.actorMoveSpeed(o, true)));
}

// Guards both turn methods: a true result means that the target exists and this character has a
// scene object, which they rely on when they use the target without another test. Flag 147 forbids
// only turning to oneself.
bool BattleChara::mayTurnTo(std::int32_t target) const {
    const BattleChara* t = target == -1 ? nullptr : BattleMain::getBattleChara(target);
    if (t == nullptr || sceneObjectHandle < 0) return false;
    if (testFlag(147) != 0 && t == this) return false;
    if (testFlag(135) != 0) {
        // A limited turn waits until the executing ability's facing test asks for one.
        db::BattleAbilityInfo executing;
        executing.assign(currentAbilityName);
        if (!needsTurn(executing, target, lastTurnTolerance)) return false;
    }
    return true;
}

// A running exMove owns the facing, so its value is returned and no new turn is posted.
std::uint32_t BattleChara::turnToTarget(std::int32_t target, float angle) {
    if (exMove.running()) return exMove.value();
    if (!mayTurnTo(target)) return 0;
    // No hit volumes give a joint nearest to the aim point yet: the turn faces the object.
    return scene::api::TurnObjectToTarget(sceneObjectHandle, BattleMain::getBattleChara(target)->sceneObjectHandle, -1,
                                          1.0f, angle);
}

std::uint32_t BattleChara::turnToTargetContinuously(std::int32_t target) {
    if (exMove.running()) return exMove.value();
    if (!mayTurnTo(target)) return 0;
    return scene::api::TurnObjectToObject(sceneObjectHandle, BattleMain::getBattleChara(target)->sceneObjectHandle, -1,
                                          1.0f);
}

// Keeps only the direction of the stick. Below a length of 0.5 it counts as released, which also
// avoids dividing by 0; beyond that the length becomes 1, so (0, 0.8) is stored as (0, 1). Flag 12
// tells whether there is input.
void BattleChara::setMoveInput(float x, float y) {
    const float len = std::sqrt(x * x + y * y);
    if (len < 0.5f) {
        moveInput[0] = moveInput[1] = 0.0f;
        clearFlag(12);
        return;
    }
    moveInput[0] = x / len;
    moveInput[1] = y / len;
    setFlag(12);
}

void BattleChara::setMoveDirection(const Vector& v) {
    // A direction outside the callers' range is their error: it is refused, not steered by.
    if (!(v.x >= -1.1f && v.x <= 1.1f)) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "移動方向が範囲外です(%f)", double(v.x));
        moveDirection = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        clearFlag(13);
        return;
    }
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Too short to give a direction; dividing by such a length would produce huge or undefined
    // values.
    if (len < 0.00001f) {
        moveDirection = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        clearFlag(13);
        return;
    }
    // Only x, y and z are normalised; w is taken over as given.
    moveDirection = Vector(v.x / len, v.y / len, v.z / len, v.w);
    setFlag(13);
}

// With flag 0 set the AI is told on each call; otherwise flag 8 remembers the state and the AI
// hears only of changes. Input and direction are dropped on holding and on releasing, so an old
// direction does not resume by itself, and flag 32 is the opposite of held.
void BattleChara::setMovementHeld(bool held) {
    if (testFlag(0) != 0) {
        held ? ai.holdMovement(1) : ai.releaseMovement();
    } else if ((testFlag(8) != 0) != held) {
        held ? setFlag(8) : clearFlag(8);
        held ? ai.holdMovement(0) : ai.releaseMovement();
    }
    clearMoveInput();
    moveDirection = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    held ? clearFlag(32) : setFlag(32);
}

// Returns 1 for a fully visible body and falls to 0 as the camera enters it. The body is treated
// as an upright cylinder that starts at the character's position.
float BattleChara::cameraFadeAlpha(const Vector& camera) const {
    Vector own;
    getPosition(&own);
    BattleServices& s = battleServices();
    const float r = s.actorRadius(sceneObjectHandle) + kFadeRadiusMargin;
    const float h = 2.0f * s.actorHalfHeight(sceneObjectHandle);
    const float dx = camera.x - own.x, dy = camera.y - own.y, dz = camera.z - own.z;
    // A cheap first test: a camera this far away cannot be inside the fade zone.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > 2.0f * (h + r)) return 1.0f;
    // The camera's closest point on the vertical segment from the feet to the top.
    const float m = h > 0.0f ? dy / h : 0.0f;
    const float clamped = m < 0.0f ? 0.0f : m > 1.0f ? 1.0f : m;
    const float py = clamped * h - dy;
    const float o = std::sqrt(dx * dx + py * py + dz * dz);
    // The zone reaches 20 percent of the height beyond both ends and 1.1 times the radius
    // sideways. Testing r here also protects the division by it below.
    if (!(m > -0.2f && m < 1.2f && o <= 1.1f * r) || r <= 0.0f) return 1.0f;
    // ra handles the ends: it is 1 at m = -0.2 or 1.2, drops to 0 at the feet or the top and is
    // negative between them.
    const float ra = m < 0.5f ? 1.0f - (m + 0.2f) / 0.2f : 1.0f - (1.2f - m) / 0.2f;
    // rb does the same sideways: 1 at 1.1 radii and 0 at 0.55. The larger of the two wins, so at
    // half height and 0.825 radii ra is -2.5, rb is 0.5 and the alpha is 0.5.
    const float rb = 1.0f - (1.1f - o / r) / 0.55f;
    const float alpha = ra > rb ? ra : rb;
    return alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
}

void BattleChara::updateCameraFade(const Vector& camera) {
    if (testFlag(2) == 0) return;
    float alpha;
    if (testFlag(112) != 0) {
        alpha = cameraFadeAlpha(camera);
    } else {
        // With the fade switched off, full visibility is posted once and then nothing more. This
        // is how a body that was half faded comes back after flag 112 is cleared.
        if (cameraAlpha == 1.0f) return;
        alpha = 1.0f;
    }
    cameraAlpha = alpha;
    if (sceneObjectHandle >= 0) scene::api::PostCommand212(sceneObjectHandle, 2, alpha, 0.0f);
}

void BattleChara::startEntryEffects() {
    const std::int32_t o = sceneObjectHandle;
    if (o < 0) return;
    const BattleMain* battle = BattleMain::instance();
    // Such a character keeps its motion phase, so the entry does not jump; both the battle's flag
    // and the character's flag 71 are needed.
    const bool fieldEntry = battle != nullptr && battle->flag(kBattleFlagFieldEntry) && testFlag(71) != 0;
    if (!fieldEntry) {
        // A random phase, so a group of the same monster does not move in step.
        scene::SceneApiCall call;
        call.object = o;
        call.number = kCmdMotionPhase;
        call.call = "BattleChara::startEntryEffects";
        call.reals[0] = Gf::randomFloat();
        scene::api::PostCommand(call);
    }
    if (scene::api::QueryActorState(o, 8) != 0 || !isEnemyGroup() || !specHandle.isBound()) return;
    // A name may fill all 16 characters without an end mark, so it is copied into 17 bytes and
    // closed before it is used as text.
    char model[17];
    const FixedName modelName = specHandle.getName();
    std::memcpy(model, modelName.chars, 16);
    model[16] = '\0';
    for (const char* bound : kBoundEffectModels) {
        // Only the whole name matches: m066 leads to m066_bind_ef8, while a longer name that
        // begins with m066 gets nothing.
        if (std::strcmp(model, bound) != 0) continue;
        char effect[32];
        std::snprintf(effect, sizeof effect, "%s_bind_ef8", model);
        scene::api::PostCommand96(o, FixedName::fromText(effect), 0);
        return;
    }
}

void BattleChara::verifyModelPosition(Matrix44* out) const {
    Matrix44 m;
    // This matrix serves only the check. The identity has its position at the origin, so a missing
    // scene object is reported too.
    if (sceneObjectHandle == -1 || !battleServices().sceneMatrix(sceneObjectHandle, -1, &m)) m.setIdentity();
    const Vector& p = m.row[3];
    if (std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) <= 0.0f)
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "（バグ修正確認用）モデルの位置を取得したら原点だった(0)");
    if (sceneObjectHandle == -1 || !battleServices().pendingGlobalSceneMatrix(sceneObjectHandle, out)) out->setIdentity();
    // The model stands on the battle's ground, whatever height the pending move gives it.
    Matrix44 field;
    BattleMain::getFieldMatrix(&field);
    out->row[3].y = field.row[3].y;
}

std::int32_t BattleChara::refreshMascotProp(bool show) {
    const std::int32_t o = sceneObjectHandle;
    if (getCharaType() != kTypeMascot || o < 0) return getCharaType();
    // Detached in both cases, so showing the prop again replaces it instead of adding a second
    // one.
    scene::api::DetachActorProp(o, kMascotPropSlot);
    if (show) {
        scene::api::AttachActorProp(o, kMascotPropSlot, FixedName::fromText("p_brast"), 0);
        scene::api::SetActorPartValue2(o, kMascotPropSlot, 1);
        scene::api::PostCommand18(o, kMascotPropSlot, 0);
    }
    return getCharaType();
}

void BattleChara::onCinemaStart(std::int32_t kind) { onCinema(kind, true); }
void BattleChara::onCinemaEnd(std::int32_t kind) { onCinema(kind, false); }

void BattleChara::onCinema(std::int32_t kind, bool starts) {
    (void)kind;  // the script and the actor answer every cinema alike
    if (testFlag(52) != 0) callScriptEventValue(starts ? kEventCinemaStart : kEventCinemaEnd, 0, 0, 0, 0);
    const std::int32_t o = sceneObjectHandle;
    if (o >= 0 && getCharaType() == kTypeMascot) {
        // The prop is away while the cinema runs and comes back at its end.
        refreshMascotProp(!starts);
        if (starts) scene::api::PostCommand18(o, 1, 1);
    } else if (o >= 0 && getCharaType() == kTypeIdleLayers) {
        // Characters of this type restart their two idle layers at the start and again at the end.
        scene::api::PostCommand18(o, 1, 1);
        scene::api::PostCommand18(o, 2, 1);
        for (std::int32_t layer : {1, 2}) {
            scene::SceneApiCall call;
            call.object = o;
            call.number = kCmdLayerMotion;
            call.call = "BattleChara::onCinema";
            call.values[0] = layer;
            call.name = FixedName::fromText("idle1");
            call.reals[0] = 1.0f;
            scene::api::PostCommand(call);
        }
    }
    // No camera fade while the cinema runs.
    starts ? clearFlag(112) : setFlag(112);
}

// False means only that the actor is still busy with an action that has not ended. True covers an
// idle actor, a missing scene object and missing action data, which is reported but does not hold
// the caller up.
bool BattleChara::checkActionData(bool strict) const {
    if (sceneObjectHandle < 0) return true;
    BattleServices& s = battleServices();
    const std::int32_t code = s.actorActionCode(sceneObjectHandle);
    if ((code == 0 || code == 2) && (!strict || s.actorModeField(sceneObjectHandle) == 0)) return true;
    if (!s.actorActionEnded(sceneObjectHandle)) return false;
    FixedName action{};
    s.actorActionName(sceneObjectHandle, &action);
    char text[17];
    std::memcpy(text, action.chars, 16);
    text[16] = '\0';
    // Compares the beginning only, so every action whose name starts with dead passes without a
    // report.
    if (std::strncmp(text, "dead", 4) == 0) return true;
    const FixedName spec = specHandle.isBound() ? specHandle.getStoredName() : currentSpecName;
    // This monster's data has always lacked its light damage motion.
    if (spec == FixedName::fromText("m121") && std::strcmp(text, "dmg1") == 0) return true;
    reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "技アクションデータ<%s>がありません。", text);
    return true;
}

// The binary search needs the table sorted by compareFixedName24; a name out of order would not be
// found. Without a table the answer is false.
bool BattleChara::hasLearnedAbility(const FixedName& name) const {
    return learnedAbilities && binarySearch24(learnedAbilities.get(), 0, learnedCount, compareFixedName24, &name, nullptr) != 0;
}

bool BattleChara::hasLearnedAutoAbility(const FixedName& name) const {
    return learnedAutoAbilities &&
           binarySearch24(learnedAutoAbilities.get(), 0, learnedAutoCount, compareFixedName24, &name, nullptr) != 0;
}

// Copies at most count names, so out needs room for no more than that. The result is the number
// copied, and a negative count gives 0.
std::int32_t BattleChara::copyLearnedNames(FixedName* out, std::int32_t count) const {
    const std::int32_t n = count < learnedCount ? count : learnedCount;
    for (std::int32_t i = 0; i < n; ++i) out[i] = learnedAbilities[i].name;
    return n < 0 ? 0 : n;
}

// The actor parameter is set along with the layers and tells whether the standing set is on. Flag
// 147 keeps layer 4 from being switched on.
void BattleChara::applyStandingLayers() const {
    const std::int32_t o = sceneObjectHandle;
    if (o == -1) return;
    if (testFlag(146) != 0) {
        scene::api::PostCommand(o, kCmdLayerOn, "BattleChara::applyStandingLayers", 3);
        scene::api::PostCommand(o, kCmdLayerOff, "BattleChara::applyStandingLayers", 5);
        if (testFlag(147) == 0) scene::api::PostCommand(o, kCmdLayerOn, "BattleChara::applyStandingLayers", 4);
        scene::api::SetActorParam(o, kActorParamStandingLayers, 1);
    } else {
        for (std::int32_t layer : {5, 3, 4})
            scene::api::PostCommand(o, kCmdLayerOff, "BattleChara::applyStandingLayers", layer);
        scene::api::SetActorParam(o, kActorParamStandingLayers, 0);
    }
}

void BattleChara::restorePlacement() const {
    if (testFlag(37) != 0 || sceneObjectHandle == -1) return;
    // Works on a copy, so the stored placement keeps its own height when the character is put on
    // the field's ground. Flag 146 leaves the stored height in use.
    Matrix44 m = placement;
    if (testFlag(146) == 0) {
        Matrix44 field;
        BattleMain::getFieldMatrix(&field);
        m.row[3].y = field.row[3].y;
    }
    battleServices().setSceneMatrix(sceneObjectHandle, m);
}

void BattleChara::setCostReturnDisplay() const {
    const BattleMain* battle = BattleMain::instance();
    if (!isPlayerGroup() || sceneObjectHandle == -1 || battle == nullptr) return;
    // The display is off only in mode 1 without the battle's flag; that case also switches off
    // actor mode 1.
    if (battle->getCostReturnMode() != 1 || battle->flag(kBattleFlagCostReturn)) {
        scene::api::SetActorMode(sceneObjectHandle, 2, 1);
    } else {
        scene::api::SetActorMode(sceneObjectHandle, 2, 0);
        scene::api::SetActorMode(sceneObjectHandle, 1, 0);
    }
}

bool BattleChara::isSpecialActorKind() const {
    return sceneObjectHandle != -1 && isSpecialCharaKind(battleServices().actorActionCode(sceneObjectHandle));
}

bool BattleChara::isInLaunchState() const { return isState15_17_21_23(getBattleState()); }

FixedName BattleChara::getDatabaseCharaName() const {
    if (databaseChara.isEmpty()) return FixedName{};
    // The handle's name query is not const, though it reads only.
    return const_cast<db::DatabaseCharaHandle&>(databaseChara).getName();
}

std::int32_t BattleChara::getUserValue(std::int32_t index) const {
    if (index < 0 || index >= kBattleUserValueCount)
        plat::os::fatal("BattleChara::getUserValue: index %d outside 0..7", int(index));
    return userValue[index];
}

bool BattleChara::setSectionState(std::int32_t section, const FixedName& state) {
    if (section < 0 || section >= kBreakSectionCount)
        plat::os::fatal("BattleChara::setSectionState: section %d outside 0..7", int(section));
    return breakRecord.sectionStates[section].assign(state);
}

// Tells the script first, then undoes what may hide the body: the alpha goes back to 1, object
// flag 39 is cleared and the effects stop.
void BattleChara::restoreDisplay() {
    if (testFlag(52) != 0) callScriptEventValue(kEventDisplayRestore, 0, 0, 0, 0);
    if (sceneObjectHandle != -1) {
        scene::api::PostCommand212(sceneObjectHandle, 2, 1.0f, 0.0f);
        scene::api::ClearObjectFlag(sceneObjectHandle, 39);
    }
    effect.stopAll(false);
    clearFlag(77);
}

// Fills in the origin only when it returns true; a refused request keeps its own. Kinds 1 and 2
// need a target, and kind 3 is refused while battle flag 26 is set.
bool BattleChara::setEffectOriginFromJoint(EffectOriginRequest& request) const {
    if (testFlag(138) != 0) return false;
    const BattleMain* battle = BattleMain::instance();
    switch (request.kind) {
    case 1:
    case 2:
        if (request.target == -1) return false;
        break;
    case 3:
        if (battle != nullptr && battle->flag(26)) return false;
        break;
    case 4:
    case 6:
        break;
    default:
        return false;
    }
    std::int32_t joint = specHandle.isBound() ? std::int32_t(specHandle.getElemIdRsv1()) : 0;
    if (joint == 0) joint = kDefaultEffectOriginJoint;
    if (battle != nullptr && battle->flag(19)) {
        FixedName model;
        std::int32_t scale = 0;
        if (readModelOfSpec(specHandle, &model, &scale, false) && std::strcmp(model.chars, "m387_x1") == 0) joint = 0;
    }
    Matrix44 m;
    // Without a matrix the origin becomes 0, 0, 0 and the method still returns true.
    if (sceneObjectHandle == -1 || !battleServices().sceneMatrix(sceneObjectHandle, joint, &m)) m.setIdentity();
    request.origin = m.row[3];
    return true;
}

void BattleChara::resumeSceneMotion() {
    // The dead and those without a scene object get no commands, but flag 94 is cleared for them
    // too.
    if (sceneObjectHandle != -1 && !isDead()) {
        scene::api::SetActorMode(sceneObjectHandle, 3, 0);
        scene::api::SetActorMode(sceneObjectHandle, 10, 0);
        // The layer switch (layer 3, off) is the layer-off command.
        scene::api::PostCommand(sceneObjectHandle, kCmdLayerOff, "BattleChara::resumeSceneMotion", 3);
        scene::api::PostCommand143(sceneObjectHandle, 1, 1);
    }
    clearFlag(94);
}

// Carries the pending position forward in a straight line; the rotation stays as it is. The
// velocity's w scales its speed, so 3 along x with a w of 1 adds 1.5 after 500 ms.
void BattleChara::getPredictedMatrix(Matrix44* out, float ms) const {
    getPendingMatrix(out);
    if (sceneObjectHandle == -1) return;
    BattleServices& s = battleServices();
    const std::int32_t parent = s.sceneParent(sceneObjectHandle);
    Vector v;
    // A character attached to a parent moves with it, so the parent's velocity is the one that
    // counts.
    s.sceneMotionVelocity(parent != -1 ? parent : sceneObjectHandle, &v);
    const float k = ms * 0.001f * v.w;
    out->row[3].x += v.x * k;
    out->row[3].y += v.y * k;
    out->row[3].z += v.z * k;
    out->row[3].w = 1.0f;
}

}  // namespace vireo::battle
