/*
 * Flies a pair of spawned characters on opposite sides of a circle whose centre chases a target
 * scene object. start spawns the pair and sets up the circle; each update then runs the step of
 * the current state. The first two states start the motions and set the objects running, the intro
 * and follow states move the centre, widen the radius and speed up the spin, and the ending only
 * slows the spin. placeAngels comes after those changes in every moving state, since it turns
 * centre, radius and angle into the two positions.
 */
#include <app/common/battle/chara/BattleAngelControl.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleObject.h>
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/Math/Angle.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cmath>

namespace vireo::battle {

namespace {
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
namespace sapi = ::vireo::scene::api;

constexpr std::int64_t kFlagPlacedByBattle = 37;
constexpr std::int32_t kAngelCreationKind = 7;
constexpr std::int32_t kAngelNative = 101;

// dt x speed x 0.001, the float 0.001 widened.
double stepOf(std::int32_t dt, float speed) {
    // Speeds are per second and dt is in milliseconds: 33 at speed 0.5 gives a step of about
    // 0.0165.
    return double(dt) * double(speed) * double(0.001f);
}

float degreesToRadians(float degrees) {
    return float(double(degrees) * double(3.1415927f) / 180.0);
}

float constant(const db::BattleConstants& c, const char* key, float def) {
    return c.getFloat(FixedName::fromText(key), def);
}

// False both when the motion is over and when the angel has no scene object, so callers check for
// the object first.
bool holdsMotion(const BattleCharaHandle& angel, const FixedName& motion) {
    const std::int32_t object = BattleAngelControl::angelSceneObject(angel);
    return object != -1 && sapi::HasActorMotion(object, motion) != 0;
}
}  // namespace

// Spin values are stored in degrees and converted once here, 90 becoming about 1.57 radians; the
// flight code works in radians throughout.
BattleAngelTuning BattleAngelTuning::load() {
    const db::BattleConstants c;
    BattleAngelTuning t;
    t.followSpeedA = constant(c, "fAngAsMvSpInv", 0.5f);
    t.followSpeedAY = constant(c, "fAngAsMvSpYInv", 0.5f);
    t.followSpeedB = constant(c, "fAngBsMvSpInv", 1.0f);
    t.followSpeedBY = constant(c, "fAngBsMvSpYInv", 1.0f);
    t.spinAcceleration = degreesToRadians(constant(c, "fAngRotAcc", 45.0f));
    t.spinMax = degreesToRadians(constant(c, "fAngRotMax", 90.0f));
    t.spinDeceleration = degreesToRadians(constant(c, "fAngRotDec", 45.0f));
    t.radiusMax = constant(c, "fAngRad", 4.0f);
    t.radiusAcceleration = constant(c, "fAngRadAcc", 0.25f);
    t.radiusSpeedMax = constant(c, "fAngRadMax", 1.0f);
    return t;
}

// Index 0 is the opening motion stepIntro waits for, index 1 the one stepEnd waits for.
BattleAngelControl::BattleAngelControl() : tuning(BattleAngelTuning::load()) {
    angel1Motions[0] = FixedName::fromText("f121ac000");
    angel1Motions[1] = FixedName::fromText("f121ac100");
    angel2Motions[0] = FixedName::fromText("f122ac010");
    angel2Motions[1] = FixedName::fromText("f122ac100");
}

// Returns 1 once the control has started, 0 when it is already busy (reported) or has no target. A
// new start is possible only after stepEnd has gone back to idle.
std::int32_t BattleAngelControl::start(std::int32_t targetObject) {
    if (state != kIdle) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0x8000u | 19u, "天使制御中に再度制御を開始しようとしました");
        return 0;
    }
    if (targetObject == -1) return 0;
    target = targetObject;
    // The pair comes as two reinforcements of creation kind 7, with no anchor character.
    BattleMain* battle = BattleMain::instance();
    const auto spawn = [&](const char* spec) {
        // Without a battle the handle is -1 and the flight still starts; later steps skip an angel
        // that does not exist.
        const std::int32_t h = battle != nullptr ? battle->createReinforcementBySpec(FixedName::fromText(spec), -1, 0,
                                                                                        kAngelCreationKind, 0, -1)
                                                 : -1;
        return BattleCharaHandle(h);
    };
    angel1 = spawn("m121");
    angel2 = spawn("m122");
    Matrix44 m;
    m.setIdentity();
    sapi::GetObjectGlobalMatrix(targetObject, &m);
    // Takes the target's place on the ground plane but height 0. The intro passes a vertical speed
    // of 0, so the centre starts to climb only in the follow states.
    centre = Vector(m.row[3].x, 0.0f, m.row[3].z, 1.0f);
    radius = 0.0f;
    radiusSpeed = 0.0f;
    angle = 3.1415927f * 0.5f;
    angularSpeed = 0.0f;
    state = kStartA;
    return 1;
}

void BattleAngelControl::update(std::int32_t dt) {
    // In slow motion the flight slows with the battle.
    if (const BattleMain* battle = BattleMain::instance(); battle != nullptr && battle->duraskSlow)
        dt = std::int32_t(float(dt) * battle->timeScale);
    // dt is already scaled here, so all steps slow down alike; at a time scale of 0.5, 33 ms
    // becomes 16, the fraction being cut off.
    switch (state) {
        case kStartA: stepSpawned(); break;
        case kStartB: stepPlaced(); break;
        case kIntro: stepIntro(dt); break;
        case kFollowA: stepFollowA(dt); break;
        case kFollowB: stepFollowB(dt); break;
        case kEnding: stepEnd(dt); break;
        default: break;
    }
}

void BattleAngelControl::stepSpawned() {
    // Whether a spawned angel is ready yet is asked of nothing here: each live one starts at once.
    Matrix44 at;
    at.setIdentity();
    at.row[3] = centre;
    const FixedName* motions[2] = {angel1Motions, angel2Motions};
    BattleCharaHandle* angels[2] = {&angel1, &angel2};
    for (int i = 0; i < 2; ++i) {
        // An angel that is missing or not valid is passed over, and the state still moves on for
        // the other one.
        if (angels[i]->isNone() || !angels[i]->isValid()) continue;
        BattleChara* chara = angels[i]->get()->asBattleChara();
        if (chara == nullptr) continue;
        chara->nativeCall(kAngelNative, 0, 0, 0, 0, FixedName{});
        const std::int32_t object = chara->sceneObjectHandle;
        if (object == -1) continue;
        sapi::WarpObject(object, at, 1);
        const animation::MotionPlayParam param;
        // Earlier motions are stopped before the opening motion and the following one are
        // requested, in that order.
        sapi::StopActorMotionWithParam(object);
        sapi::PlayActorMotionWithParam(object, motions[i][0], param, 0);
        sapi::PlayActorMotionWithParam(object, motions[i][1], param, 0);
        sapi::PostCommand201(object);
    }
    state = kStartB;
}

void BattleAngelControl::stepPlaced() {
    // Set running (40): the intro waits for the first opening action to end, which a paused
    // object would never reach.
    for (const BattleCharaHandle* angel : {&angel1, &angel2}) {
        const std::int32_t object = angelSceneObject(*angel);
        if (object != -1) sapi::SetObjectRunning(object, 1);
    }
    state = kIntro;
}

std::int32_t BattleAngelControl::angelSceneObject(const BattleCharaHandle& angel) {
    if (angel.isNone() || !angel.isValid()) return -1;
    return angel.get()->sceneObjectHandle;
}

// Moves the centre towards the target, across the ground and in height separately, each at its own
// speed.
void BattleAngelControl::moveCenter(std::int32_t dt, float horizontalSpeed, float verticalSpeed) {
    if (target == -1) return;
    const Vector p = scene::SceneObjectHandle::resolve(target)->getWorldPosition();
    const Vector d(p.x - centre.x, 0.0f, p.z - centre.z, p.w - centre.w);
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    const double s = stepOf(dt, horizontalSpeed);
    // A step at least as long as the gap lands on the target instead of overshooting. It also
    // catches a distance of 0, so a zero vector is not normalised below.
    if (s >= double(distance)) {
        centre.x = p.x;
        centre.z = p.z;
    } else {
        Vector n;
        d.normalize3(n);
        // d has no height part, so this leaves centre.y to the vertical step.
        for (int i = 0; i < 4; ++i) centre[i] = float(double(centre[i]) + double(n[i]) * s);
    }
    const double m = stepOf(dt, verticalSpeed);
    const double dy = double(p.y) - double(centre.y);
    // With a vertical speed of 0 the step is 0, and the height stays as it is.
    if (std::fabs(dy) <= m)
        centre.y = p.y;
    else
        centre.y = float(double(centre.y) + (dy > 0.0 ? m : -m));
}

// Speed grows first, then the radius by that speed, each stopping at its limit. With the default
// values the speed takes 4 seconds to reach 1.0, by which time the radius is about 2, and the full
// 4 comes after about 6.
void BattleAngelControl::updateRadius(std::int32_t dt) {
    if (radiusSpeed < tuning.radiusSpeedMax) {
        radiusSpeed = float(double(radiusSpeed) + stepOf(dt, tuning.radiusAcceleration));
        if (radiusSpeed > tuning.radiusSpeedMax) radiusSpeed = tuning.radiusSpeedMax;
    }
    if (radius < tuning.radiusMax) {
        radius = float(double(radius) + stepOf(dt, radiusSpeed));
        if (radius > tuning.radiusMax) radius = tuning.radiusMax;
    }
}

// By default the spin reaches its full 90 degrees a second after 2 seconds. wrapAngle keeps the
// angle from growing without end.
void BattleAngelControl::spinUp(std::int32_t dt) {
    if (angularSpeed < tuning.spinMax) {
        angularSpeed = float(double(angularSpeed) + stepOf(dt, tuning.spinAcceleration));
        if (angularSpeed > tuning.spinMax) angularSpeed = tuning.spinMax;
    }
    angle = Varn::Kiva::Engine::Math::wrapAngle(float(double(angle) + stepOf(dt, angularSpeed)));
}

void BattleAngelControl::spinDown(std::int32_t dt) {
    if (angularSpeed > 0.0f) {
        angularSpeed = float(double(angularSpeed) - stepOf(dt, tuning.spinDeceleration));
        // Stops at 0 so that the spin never turns backwards.
        if (angularSpeed < 0.0f) angularSpeed = 0.0f;
    }
    angle = Varn::Kiva::Engine::Math::wrapAngle(float(double(angle) + stepOf(dt, angularSpeed)));
}

// Puts each angel behind the centre along its own forward axis, so both face inwards. At angle 0
// with the centre at z 10 and radius 4, the first stands at z 6 looking to +z and the second at z
// 14 looking to -z.
void BattleAngelControl::placeAngels() {
    Matrix44 m;
    m.makeRotationY(angle);
    const auto place = [&](std::int32_t object, Matrix44& matrix) {
        const Vector& ahead = matrix.row[2];
        matrix.row[3] = Vector(centre.x - ahead.x * radius, centre.y - ahead.y * radius, centre.z - ahead.z * radius,
                               centre.w - ahead.w * radius);
        sapi::WarpObject(object, matrix, 0);
        sapi::SetObjectFlag(object, kFlagPlacedByBattle);
    };
    const std::int32_t first = angelSceneObject(angel1);
    if (first != -1) place(first, m);
    const std::int32_t second = angelSceneObject(angel2);
    if (second != -1) {
        // A half turn about the vertical axis puts the second angel across the centre.
        for (int r : {0, 2})
            for (int i = 0; i < 4; ++i) m.row[r][i] = -m.row[r][i];
        // The turn is made even if the first angel is missing, so the second keeps its own side;
        // place overwrites the position row left by the first.
        place(second, m);
    }
}

void BattleAngelControl::stepIntro(std::int32_t dt) {
    moveCenter(dt, tuning.followSpeedA, 0.0f);
    updateRadius(dt);
    spinUp(dt);
    placeAngels();
    // The first angel alone decides: the follow begins when its opening motion has gone, and the
    // intro lasts as long as it has no scene object.
    if (angelSceneObject(angel1) != -1 && !holdsMotion(angel1, angel1Motions[0])) state = kFollowA;
}

void BattleAngelControl::stepFollowA(std::int32_t dt) {
    moveCenter(dt, tuning.followSpeedA, tuning.followSpeedAY);
    updateRadius(dt);
    spinUp(dt);
    placeAngels();
}

// Same flight as stepFollowA with the second pair of speeds, which by default are twice as fast.
void BattleAngelControl::stepFollowB(std::int32_t dt) {
    moveCenter(dt, tuning.followSpeedB, tuning.followSpeedBY);
    updateRadius(dt);
    spinUp(dt);
    placeAngels();
}

// Centre and radius stay where they were while the spin runs down. When the first angel no longer
// holds its second motion, both are asked to vanish and the control goes idle.
void BattleAngelControl::stepEnd(std::int32_t dt) {
    spinDown(dt);
    placeAngels();
    if (angelSceneObject(angel1) == -1 || holdsMotion(angel1, angel1Motions[1])) return;
    for (BattleCharaHandle* angel : {&angel1, &angel2}) {
        if (angel->isNone() || !angel->isValid()) continue;
        if (BattleChara* chara = angel->get()->asBattleChara()) chara->requestVanish();
    }
    state = kIdle;
}

}  // namespace vireo::battle
