// The HomingSP1 program: the destination in the target's facing frame and the end on it.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlHomingSP1.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>

#include <cmath>

namespace vireo::battle {

namespace {

// Flies a damage source with the shared HomingPath wave to a point offset from the target's aim
// point in the target's facing frame. The first update draws speed and offset, finds the facing
// and computes the destination; later ones recompute it unless it is fixed, and then step the
// path. When the remaining distance fits into one frame's travel the flight requests its own end
// but still makes that last move. previousMatrix holds the frame's start, for hits and carried
// moves, while matrix holds the newly placed result.
constexpr const char* kKind = "HomingSP1";
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

using magic::isZero;
using magic::length;

}  // namespace

IBattleMagicControl* BattleMagicControlHomingSP1::create() { return new BattleMagicControlHomingSP1(); }

// Needs localOffset and a usable targetFacing beforehand, because the facing is left as it was
// when no new one can be read.
void BattleMagicControlHomingSP1::computeDestination(BattleDamageSourceControl* control) {
    const std::int32_t target = control->targetHandle();
    control->getAimPosition(destination, target);
    if (isZero(localOffset)) return;
    Vector ahead = control->charaLookAhead(target, 0.1f);
    // A look-ahead longer than 100 units is ignored and the previous facing stays in force. The
    // test is on the squared length, before any flattening.
    if (ahead.x * ahead.x + ahead.y * ahead.y + ahead.z * ahead.z <= 10000.0f) {
        if (flatFacing != 0) ahead.y = 0.0f;
        if (!isZero(ahead)) {
            ahead.normalize3(targetFacing);
            targetFacing.w = 1.0f;
        }
    }
    const Vector o = magic::turnFromForward(localOffset, targetFacing);
    destination = Vector(destination.x + o.x, destination.y + o.y, destination.z + o.z, 1.0f);
}

bool BattleMagicControlHomingSP1::initialise(BattleDamageSourceControl* control, std::int32_t object) {
    std::int32_t p[16];
    control->loadParameters(p);
    state = 1;
    // The random extra is in hundredths and is added before scaling: p[0] = 12 and p[8] = 150 give
    // 12 to 13.5 before magicSpeedScale.
    path.speed = (float(p[0]) + (p[8] != 0 ? magic::drawIn(0.0f, float(p[8]) / 100.0f) : 0.0f)) *
                 control->magicSpeedScale();
    path.startWave(p);
    shadowFadeExtra = float(p[4]) / 100.0f;
    faceAlongPath = p[7] != 0 ? 1 : 0;
    offsetBase = Vector(float(p[9]) / 100.0f, float(p[10]) / 100.0f, float(p[11]) / 100.0f, 1.0f);
    offsetJitter = float(p[12]) / 100.0f;
    // p[13] packs three switches as decimal digits: 101 fixes the destination, leaves the facing
    // unflattened and turns vertical jitter off.
    fixedDestination = p[13] % 10 != 0 ? 1 : 0;
    flatFacing = p[13] / 10 % 10 != 0 ? 1 : 0;
    noVerticalJitter = p[13] / 100 % 10 != 0 ? 1 : 0;
    localOffset = offsetBase;
    if (offsetJitter != 0.0f) {
        const float j = offsetJitter;
        localOffset.x += magic::drawIn(-j, j);
        // The vertical value is drawn even when it is dropped, so the number of draws does not
        // depend on the switch.
        const float j2 = magic::drawIn(-j, j);
        localOffset.y += noVerticalJitter != 0 ? 0.0f : j2;
        localOffset.z += magic::drawIn(-j, j);
    }
    localOffset.w = 1.0f;
    const std::int32_t target = control->targetHandle();
    if (target == -1) {
        state = 2;
        return false;
    }
    magic::readPending(object, matrix);
    const Vector s = matrix.row[3];
    Vector ahead = control->charaLookAhead(target, 0.1f);
    if (flatFacing != 0) ahead.y = 0.0f;
    // With no look-ahead direction, the forward row of the target's scene matrix gives the facing.
    if (isZero(ahead)) {
        Matrix44 t;
        battleServices().sceneMatrix(control->charaSceneObject(target), -1, &t);
        ahead = Vector(t.row[2].x, t.row[2].y, t.row[2].z, 0.0f);
    }
    ahead.normalize3(targetFacing);
    targetFacing.w = 1.0f;
    // targetFacing has to be set by now. With fixedDestination this is the only time the point is
    // computed.
    computeDestination(control);
    const Vector toward(destination.x - s.x, destination.y - s.y, destination.z - s.z, 0.0f);
    path.distanceRule(length(toward));
    Matrix44 m;
    // The height is taken out so that the object starts level, whatever the height of its
    // destination.
    BattleMagicControlHoming::faceMovement(m, Vector(toward.x, 0.0f, toward.z, 0.0f));
    m.row[3] = Vector(s.x, s.y, s.z, 1.0f);
    if (!magic::place(kKind, object, m, state)) return false;
    matrix = previousMatrix = m;
    path.startPosition = path.basePosition = Vector(s.x, s.y, s.z, 1.0f);
    path.direction = Vector(0, 0, 0, 1);
    path.arrived = 0;
    db::BattleDamageSourceEffectRequest shadow{};
    if (control->effectRequest(5, shadow)) shadowEffect = battleServices().startEffect(shadow, magic::translation(s), -1, false);
    return true;
}

std::int32_t BattleMagicControlHomingSP1::update(BattleDamageSourceControl* control, std::int32_t object,
                                                 std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0 && !initialise(control, object)) return 0;
    const float s = float(stepMs) / 1000.0f;
    // The test comes after initialise, so a step of 0 ms still sets the flight up but does not
    // move it.
    if (s == 0.0f) return 0;
    const std::int32_t target = control->targetHandle();
    if (target == -1) {
        state = 2;
        return 0;
    }
    magic::readPending(object, previousMatrix);
    if (fixedDestination == 0) computeDestination(control);
    const Vector p = previousMatrix.row[3];
    const Vector left(destination.x - p.x, destination.y - p.y, destination.z - p.z, 0.0f);
    // Measured from the placed, waved position: at speed 20 and a step of 0.05 s the flight ends
    // within 1 unit of the point.
    if (length(left) <= path.speed * s) {
        // It has reached its point: the flight ends, though this frame still moves.
        control->requestEnd();
        state = 2;
    }
    const Vector position = path.step(destination, control->isCharaDead(target), s);
    Matrix44 next = previousMatrix;
    if (faceAlongPath != 0) BattleMagicControlHoming::faceMovement(next, Vector(position.x - p.x, position.y - p.y, position.z - p.z, 0.0f));
    next.row[3] = position;
    matrix = next;
    // place is given 1 on the last frame, while state itself stays 2 so that the next update does
    // nothing.
    std::int32_t placed = state == 2 ? 1 : state;
    if (!magic::place(kKind, object, next, placed)) {
        state = 2;
        return 0;
    }
    BattleMagicControlHoming::placeShadow(shadowEffect, position, control->stageHeight(), shadowFadeExtra);
    return 0;
}

std::int32_t BattleMagicControlHomingSP1::onHit(BattleDamageSourceControl* control, std::int32_t chara) {
    // matrix already holds this frame's new position, so the hit has to use previousMatrix.
    magic::handBackOnHit(control, chara, previousMatrix);
    return 0;
}

void BattleMagicControlHomingSP1::onMoved(const Matrix44& m, std::int32_t) {
    magic::carry(m, previousMatrix);
    path.move(m);
    Vector v;
    // A fixed destination is not computed again, so it has to be carried with the path or the
    // flight would head for the old place. targetFacing is turned as well because it is the
    // fallback for later frames.
    m.transformPoint(v, Vector(destination.x, destination.y, destination.z, 1.0f));
    destination = v;
    m.transformDirection(v, Vector(targetFacing.x, targetFacing.y, targetFacing.z, 0.0f));
    targetFacing = Vector(v.x, v.y, v.z, targetFacing.w);
    if (shadowEffect != -1) battleServices().moveEffect(shadowEffect, previousMatrix);
}

}  // namespace vireo::battle
