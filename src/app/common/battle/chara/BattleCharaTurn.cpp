// Turning, the linked character and placement for abilities: the linked character the actor
// looks and aims at, the turn at once and the continuous turn with its timer, the stop of a
// character's move and the end of a knock-down.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>

#include <cmath>

namespace vireo::battle {

namespace {
constexpr const char* kCall = "BattleChara::finishLanding";
// 120 degrees a second, so a half turn takes 1.5 seconds, the same span as kLeastTurnGapMs.
constexpr float kTurnRate = 2.094395f;  // radians a second
constexpr std::int32_t kLeastTurnGapMs = 1500;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kSixthPi = 0.5235988f;
// The look-at's mode and kind on the actor, its fallback joint and the ground-level joint.
constexpr std::int32_t kLookAtMode = 3;
constexpr std::int32_t kLookAtKind = 2;
constexpr std::int32_t kDefaultLookJoint = 22;
constexpr std::int32_t kGroundJoint = 4097;

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

bool globalMatrix(std::int32_t object, Matrix44* out) {
    return battleServices().sceneMatrix(object, -1, out);
}

// x and z of v, normalised; a zero direction stays zero.
void flatUnit(float x, float z, float* ox, float* oz) {
    const float len = std::sqrt(x * x + z * z);
    *ox = len > 0.0f ? x / len : 0.0f;
    *oz = len > 0.0f ? z / len : 0.0f;
}

// Handle -1, an unknown handle and a dead character all come back as null, so callers need one
// test.
BattleChara* liveChara(std::int32_t h) {
    BattleChara* c = h == -1 ? nullptr : BattleMain::getBattleChara(h);
    return c != nullptr && !c->isDead() ? c : nullptr;
}
}  // namespace

// Setting the same handle again, other than -1, does nothing unless refresh is set. Otherwise the
// old link is dropped first if flag 41 marks one, and h is taken only when it is a living
// character other than this one. A dead or own handle therefore ends with no link when flag 41 was
// set, but leaves linkedHandle as it was when the flag was clear.
void BattleChara::setLinkedHandle(std::int32_t h, bool refresh) {
    if (h != -1 && h == linkedHandle && !refresh) return;
    if (!(h == linkedHandle && !refresh)) {
        if (testFlag(41) != 0) clearLookAt();
        if (h != handle() && liveChara(h) != nullptr) linkedHandle = h;
    }
    liveChara(linkedHandle) != nullptr ? setFlag(41) : clearFlag(41);
    refreshLookAt();
    refreshAim();
}

// Both handles are reset before the refreshes because those read linkedHandle: with -1 there,
// refreshLookAt stops the running look-at and refreshAim clears the aim object. Without flag 33
// the handles are still reset but the actor is not touched.
void BattleChara::clearLookAt() {
    linkedHandle = -1;
    lookAtHandle = -1;
    if (testFlag(33) == 0) return;
    // With no linked character left both end.
    refreshLookAt();
    refreshAim();
    clearFlag(33);
}

// A target with flag 37 is looked at through its living parent's scene object, with the target's
// own aim joint passed on even when it is 0. Otherwise, while this character is in one of the two
// action states, the executing ability's target element wins over the aim joint, and joint 22
// stands in for an aim joint of 0.
std::int32_t BattleChara::lookedAtJoint(const BattleChara& target, std::int32_t* object) const {
    *object = target.sceneObjectHandle;
    if (target.testFlag(37) != 0) {
        const BattleChara* body = liveChara(target.parentHandle);
        if (body != nullptr) *object = body->sceneObjectHandle;
        return target.getAimJoint();
    }
    const std::int32_t s = getBattleState();
    if (s == stateNumber(BattleCharaState::ACTION) || s == stateNumber(BattleCharaState::JUMP_ATTACK_ACTION)) {
        db::BattleAbilityInfo executing;
        if (executing.assign(currentAbilityName) && executing.getTargetElemId() != 0)
            return std::int32_t(executing.getTargetElemId());
    }
    const std::int32_t joint = target.getAimJoint();
    return joint != 0 ? joint : kDefaultLookJoint;
}

// Flag 89 records that a look-at was started, so a repeated stop sends nothing; it is cleared even
// without a scene object.
void BattleChara::stopActorLookAt() {
    if (testFlag(89) == 0) return;
    if (sceneObjectHandle >= 0) scene::api::StopActorLookAt(sceneObjectHandle, kLookAtMode);
    clearFlag(89);
}

void BattleChara::refreshLookAt() {
    // The actor's look-at follows the linked character while flag 41 holds it.
    lookAtHandle = testFlag(41) != 0 ? linkedHandle : -1;
    ++lookAtRefreshes;
    // Stopping comes before the tests, so a cleared flag 87 or a dead link leaves no look-at
    // running. Flag 87 allows the look-at as flag 88 allows the aim.
    stopActorLookAt();
    const BattleChara* t = liveChara(linkedHandle);
    if (testFlag(87) == 0 || t == nullptr || sceneObjectHandle < 0) return;
    std::int32_t object = -1;
    const std::int32_t joint = lookedAtJoint(*t, &object);
    const char* name = scene::SceneActorActionPlayer::getAttachPointName(joint);
    scene::api::StartActorLookAt(sceneObjectHandle, kLookAtMode, kLookAtKind, 1.0f, object,
                                 FixedName::fromText(name), FixedName::fromText("k_kubi"));
    setFlag(89);
}

void BattleChara::refreshAim() {
    ++aimRefreshes;
    if (sceneObjectHandle < 0) return;
    const BattleChara* t = liveChara(linkedHandle);
    if (testFlag(88) == 0 || t == nullptr) {
        scene::api::SetActorAimAtObject(sceneObjectHandle, -1, 0);
        return;
    }
    std::int32_t object = -1;
    const std::int32_t joint = lookedAtJoint(*t, &object);
    // The ground joint is aimed at as a position: the object aim is removed first, and the point
    // is read once here, so it follows the target only at the next refresh.
    if (joint == kGroundJoint) {
        scene::api::SetActorAimAtObject(sceneObjectHandle, -1, 0);
        Vector point;
        t->getJointPosition(&point, kGroundJoint);
        scene::api::SetActorAimAtPoint(sceneObjectHandle, point);
        return;
    }
    scene::api::SetActorAimAtObject(sceneObjectHandle, object, joint);
}

bool BattleChara::turnsHeld_() const {
    const std::int32_t s = getBattleState();
    return exMove.running() || s == 34 || s == 35 || s == 43;
}

// Unsigned angle in radians between this character's forward axis (row 2) and the direction to t,
// height ignored. A missing matrix gives 0, which reads as already facing; two characters on the
// same spot give a zero direction, a dot of 0 and so a quarter turn.
float BattleChara::flatAngleTo_(const BattleChara& t) const {
    Matrix44 mine, theirs;
    if (!globalMatrix(sceneObjectHandle, &mine) || !globalMatrix(t.sceneObjectHandle, &theirs)) return 0.0f;
    float fx, fz, dx, dz;
    flatUnit(mine.row[2].x, mine.row[2].z, &fx, &fz);
    flatUnit(theirs.row[3].x - mine.row[3].x, theirs.row[3].z - mine.row[3].z, &dx, &dz);
    // Rounding can push the dot of two unit vectors just past 1, and acos would then return NaN.
    const float dot = std::fmax(-1.0f, std::fmin(1.0f, fx * dx + fz * dz));
    return std::acos(dot);
}

// Distance between the origins in three dimensions less this character's own radius, never below
// 0: offsets of 3 and 4 with radius 0.5 give 4.5. An unknown target or a missing matrix also gives
// 0, so 0 does not prove contact.
float BattleChara::gapTo(std::int32_t target, std::int32_t aimKind) const {
    (void)aimKind;  // the aim points come with the positions: every kind reads the origin
    const BattleChara* t = target == -1 ? nullptr : BattleMain::getBattleChara(target);
    Matrix44 mine, theirs;
    if (t == nullptr || !globalMatrix(sceneObjectHandle, &mine) ||
        !globalMatrix(t->sceneObjectHandle, &theirs))
        return 0.0f;
    const float dx = theirs.row[3].x - mine.row[3].x, dy = theirs.row[3].y - mine.row[3].y,
                dz = theirs.row[3].z - mine.row[3].z;
    const float gap = std::sqrt(dx * dx + dy * dy + dz * dz) - getRadius();
    return gap > 0.0f ? gap : 0.0f;
}

float BattleChara::getRadius() const {
    return battleServices().actorRadius(sceneObjectHandle);
}

std::int32_t BattleChara::turnToTargetNow(std::int32_t target) {
    BattleChara* t = liveChara(target);
    if (t == nullptr || turnsHeld_()) return 0;
    // The scene turns toward the target's scene object, never its battle handle.
    if (sceneObjectHandle != -1)
        scene::api::TurnObjectToTarget(sceneObjectHandle, t->sceneObjectHandle, -1, 1.0f, 0.0f);
    setLinkedHandle(target, false);
    // The angle over the turn rate, as milliseconds: a quarter turn, 1.5708 radians, gives about
    // 750.
    return std::int32_t(flatAngleTo_(*t) * 1000.0f / kTurnRate);
}

// Returns 1 only when the turn was due. force skips the wait between turns but not the angle test,
// and once past the first checks the target is linked even when no turn is needed.
std::int32_t BattleChara::turnToTargetIfNeeded(std::int32_t target, bool checkAngle, bool force) {
    BattleChara* t = liveChara(target);
    if (turnsHeld_() || turnsWithoutAi() || t == nullptr || target == handle()) return 0;
    bool need = true;
    if (checkAngle) {
        // Close targets get a wider tolerance, never a narrower one: 0.2 becomes 45 degrees below
        // a gap of 0.5 and 30 degrees below 2, while 0.6 stays 0.6 at a gap of 1.
        float tolerance = defaultFacingTolerance;
        const float g = gapTo(target, 4);
        if (tolerance < kQuarterPi && g < 0.5f)
            tolerance = kQuarterPi;
        else if (tolerance < kSixthPi && g < 2.0f)
            tolerance = kSixthPi;
        lastTurnTolerance = tolerance;
        need = std::fabs(flatAngleTo_(*t)) > tolerance;
    }
    std::int32_t turned = 0;
    if (need && (getBattleTime() - turnTimerStamp > kLeastTurnGapMs || force)) {
        if (sceneObjectHandle != -1)
            scene::api::TurnObjectToObject(sceneObjectHandle, t->sceneObjectHandle, -1, 1.0f);
        turnTimerStamp = getBattleTime();
        turned = 1;
    }
    setLinkedHandle(target, false);
    return turned;
}

float BattleChara::getExtentToward(const Varn::Kiva::Engine::Math::Vector& point) const {
    (void)point;  // the scene object's extent by direction comes with the positions: its radius
    return getRadius();
}

bool BattleChara::needsTurn(const db::BattleAbilityInfo& ability, std::int32_t target,
                            float tolerance) const {
    const BattleChara* t = liveChara(target);
    if (t == nullptr) return false;
    const std::uint32_t degrees = ability.getExecAngle();
    const float limit = degrees != 0 ? float(degrees) * 3.14159265f / 180.0f : tolerance;
    return flatAngleTo_(*t) >= limit;
}

// Needs two living characters, which may differ: the gap and the extent come from target, but the
// spot is laid out around actionTarget.
void BattleChara::placeForAbility(std::int32_t target) {
    BattleChara* t = liveChara(target);
    BattleChara* aim = liveChara(actionTarget);
    BattleMain* battle = BattleMain::instance();
    BattleServices& services = battleServices();
    if (t == nullptr || aim == nullptr || battle == nullptr || sceneObjectHandle == -1) return;
    const std::int32_t state = getBattleState();
    // Any of these four states, an unfinished action or a character off the ground is settled
    // first: dropped to ground level with its move stopped.
    const bool settle = state == 15 || state == 17 || state == 21 || state == 23 ||
                        !services.actorActionDone(sceneObjectHandle) ||
                        !services.actorOnGround(sceneObjectHandle);
    Matrix44 m;
    globalMatrix(sceneObjectHandle, &m);
    const float ground = battle->groundLevel();
    if (settle) {
        m.row[3].y = ground;
        services.setSceneMatrix(sceneObjectHandle, m);
        scene::api::StopObjectMove(sceneObjectHandle);
        for (std::int32_t n : {109, 115})
            scene::api::PostCommand(sceneObjectHandle, n, "BattleChara::placeForAbility");
        scene::api::PostCommand(sceneObjectHandle, 44, "BattleChara::placeForAbility", 0);
        scene::api::PostCommand(sceneObjectHandle, 43, "BattleChara::placeForAbility", 1, 1);
    }
    db::BattleAbilityInfo ability;
    const bool placeHolder = t->testFlag(129) != 0;
    if (!(placeHolder && !settle) && ability.assign(currentAbilityName)) {
        const bool out = isOutOfReach(ability, target);
        const bool turn = needsTurn(ability, target, defaultFacingTolerance);
        if (out || turn || settle) {
            const float nearest = ability.getDistanceMin();
            const float farthest = ability.getDistanceMax();
            const float g = gapTo(target, 0);
            // A gap inside the ability's range is kept, otherwise it moves to the nearer end: with
            // a range of 1 to 3, a gap of 5 becomes 3. With radius 0.5 and extent 1 the spot is
            // then 4.5 from actionTarget's origin.
            const float want = g < nearest ? nearest : g > farthest ? farthest : g;
            Matrix44 p;
            globalMatrix(aim->sceneObjectHandle, &p);
            const Vector self = m.row[3];
            const float dist = getRadius() + want + t->getExtentToward(self);
            float ux, uz;
            flatUnit(self.x - p.row[3].x, self.z - p.row[3].z, &ux, &uz);
            Vector q(p.row[3].x + ux * dist, ground, p.row[3].z + uz * dist, 1.0f);
            // For a target with flag 129 the actor keeps its own x and z going into the area fit.
            if (placeHolder) q.x = self.x, q.z = self.z;
            battle->fitToBattleArea(&q, getRadius());
            Matrix44 placed;
            placed.setIdentity();
            // Forward is the reverse of the outward direction, and row 0 is the up axis crossed
            // with it. An actor on the +x side gets forward (-1, 0, 0) and row 0 (0, 0, 1).
            const float fx = -ux, fz = -uz;
            placed.row[0] = Vector(fz, 0.0f, -fx, 0.0f);
            placed.row[1] = Vector(0.0f, 1.0f, 0.0f, 0.0f);
            placed.row[2] = Vector(fx, 0.0f, fz, 0.0f);
            placed.row[3] = q;
            services.setSceneMatrix(sceneObjectHandle, placed);
        }
    }
    scene::api::PostCommand(sceneObjectHandle, 115, "BattleChara::placeForAbility");
}

void BattleChara::stopMoveAndHold() {
    if (sceneObjectHandle == -1) return;
    scene::api::StopObjectMove(sceneObjectHandle);
    // A dead character gets an actor mode instead of the hold, so movementHeld is set for living
    // ones only.
    if (isDead())
        scene::api::SetActorMode(sceneObjectHandle, 1, 1);
    else
        movementHeld = true;
}

void BattleChara::finishLanding() {
    // In state 24 a bound row with this flag suppresses the slam damage created below.
    const bool slamRow = getBattleState() == 24 && specHandle.isBound() && specHandle.getFlagRsv3();
    if (sceneObjectHandle != -1 && battleServices().actorActionCode(sceneObjectHandle) != 0 && !isDead() &&
        !slamRow)
        createSlamDamageSource();
    // The reaction source is read here because the last line of the method clears it; the overkill
    // attacker is the fallback.
    const std::int32_t launcher = reactionSource != -1 ? reactionSource : overkillAttacker;
    const BattleChara* c = launcher == -1 ? nullptr : BattleMain::getBattleChara(launcher);
    if (c != nullptr && c->testFlag(23) != 0) {
        if (BattleMain* battle = BattleMain::instance()) battle->cameraEvent(17, launcher);
    }
    if (sceneObjectHandle != -1) {
        scene::api::PostCommand(sceneObjectHandle, 43, kCall, 1, 1);
        scene::api::PostCommand(sceneObjectHandle, 44, kCall, 0);
    }
    setReactionSource(-1);
}

}  // namespace vireo::battle
