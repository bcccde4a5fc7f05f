// The Whirl program and the whirl motion it shares with WhirlY: centre modes, the axis and
// base rotation, radius and angle with their limits, the trailing centre, the model facing.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlWhirl.h>
#include <app/common/battle/main/BattleServices.h>

#include <Kiva/Engine/Common/Math/Angle.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cmath>

namespace vireo::battle {

namespace {
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Quaternion = Varn::Kiva::Engine::Math::Quaternion;
}  // namespace

// Moves a source around a centre by keeping a radius, an angle and their speeds, and rebuilding
// the matrix from them on each update. The first update runs initialise(), which reads the
// parameters and places the source; later ones advance the radius, the angle and the centre in
// that order, then combine them through positionAt() and rotateModel(). state is 0 before that
// first update, 1 while running and 2 after a failure, which stops the motion for good. aboutY
// selects the variant that has a fixed axis and a second radial acceleration.
IBattleMagicControl* BattleMagicControlWhirl::create() { return new BattleMagicControlWhirl(); }

// Modes 2 and 4 swap the height for the stage's before heightOffset is added. Mode 0 returns early
// because initialise() has already put the offset into startPosition. False means there is no
// centre and out must not be used.
bool WhirlMotion::getCentre(BattleDamageSourceControl* control, Vector& out) const {
    switch (centreMode) {
    case 0: out = startPosition; return true;
    case 1:
    case 2:
        if (control->ownerHandle() == -1 || !control->ownerDependJointPosition(out)) return false;
        if (centreMode == 2) out.y = control->stageHeight();
        break;
    case 3:
    case 4:
        if (!IBattleMagicControl::getTargetAimPosition(control, out)) return false;
        if (centreMode == 4) out.y = control->stageHeight();
        break;
    default: return false;
    }
    out.y += heightOffset;
    out.w = 1.0f;
    return true;
}

void WhirlMotion::makeRotation(Matrix44& out, float a) const {
    const Quaternion q = Quaternion::fromAxisAngle(Varn::Kiva::Engine::Math::wrapAngle(a * magic::kDegree), axis);
    Matrix44 turn;
    turn.setIdentity();
    // Each row of the matrix is the image of one unit axis under the quaternion.
    for (int i = 0; i < 3; ++i) {
        Vector unit(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, 0.0f);
        turn.row[i] = q.rotateVector(unit);
        turn.row[i].w = 0.0f;
    }
    // Row vectors: the axis turn first, then the base rotation.
    baseRotation.multiply(out, turn);
}

WhirlMotion::Vector WhirlMotion::positionAt(float a) const {
    Matrix44 r;
    makeRotation(r, a);
    Vector offset;
    // A negative radius gives the point on the opposite side of the centre.
    r.transformDirection(offset, Vector(0, 0, radius, 0));
    return Vector(centre.x + offset.x, centre.y + offset.y, centre.z + offset.z, 1.0f);
}

bool WhirlMotion::rotateModel(Matrix44& out) const {
    switch (modelFacing) {
    case 0: out = matrix; return true;
    case 1: makeRotation(out, angle); return true;
    // Faces along the circle, a quarter turn ahead in the sense of the spin: angle 30 gives 120
    // when spinning forwards, -60 when backwards, and stays 30 at rest.
    case 2: makeRotation(out, angularSpeed > 0.0f ? angle + 90.0f : angularSpeed < 0.0f ? angle - 90.0f : angle); return true;
    default: return false;
    }
}

bool WhirlMotion::initialise(BattleDamageSourceControl* control, std::int32_t object) {
    std::int32_t p[16];
    control->loadParameters(p);
    state = 1;
    magic::readPending(object, matrix);
    radius = float(p[0]) * 0.1f;
    radialSpeed = float(p[1]) * 0.1f;
    radialAcceleration = float(p[2]) * 0.1f;
    radialAccelerationStart = float(p[3]) / 60.0f;
    maxRadius = float(std::abs(p[4])) * 0.1f;
    // The lower limit is the mirrored upper one, so a shrinking radius may run through the centre
    // and out on the other side.
    minRadius = -maxRadius;
    if (aboutY) {
        radialAcceleration2 = float(p[5]) * 0.1f;
        radialAccelerationStart2 = float(p[6]) / 60.0f;
        // With 60 and 30 frames the second start (0.5 s) is before the first (1 s), so it is
        // reported and set to 0, the value update() takes as no second acceleration.
        if (p[6] != 0 && float(p[6]) / 60.0f < float(p[3]) / 60.0f) {
            magic::report(kind, 19, "BattleMagicControlWhirlY：距離移動加速開始時刻２は時刻１以上でないとだめです");
            radialAccelerationStart2 = 0.0f;
        }
    } else {
        axisX = float(p[5]);
        axisY = float(p[6]);
    }
    heightOffset = float(p[7]) * 0.1f;
    angle = float(p[8]);
    angularSpeed = float(p[9]);
    minAngularStep = float(p[10]);
    maxAngularStep = float(p[11]);
    angularAcceleration = float(p[12]);
    angularAccelerationStart = float(p[13]) / 60.0f;
    // A percentage held within 0 to 1: 25 becomes 0.25, and 0 or less fixes the centre.
    followRatio = std::fmin(std::fmax(float(p[14]) * 0.01f, 0.0f), 1.0f);
    follows = followRatio > 0.0f ? 1 : 0;
    // The last digit is the centre mode and the next one the facing: 12 gives centre 2 and facing
    // 1. Values out of range are only reported here; getCentre() and rotateModel() then fail and
    // end the setup.
    centreMode = p[15] % 10;
    modelFacing = p[15] / 10 % 10;
    if (centreMode < 0 || centreMode > 4) magic::report(kind, 19, "BattleMagicControl%s：不正な中心モード", kind);
    if (modelFacing < 0 || modelFacing > 2) magic::report(kind, 19, "BattleMagicControl%s：不正なモデルの向き", kind);
    startPosition = Vector(matrix.row[3].x, matrix.row[3].y + heightOffset, matrix.row[3].z, 1.0f);
    if (!getCentre(control, centre)) {
        magic::report(kind, 14, "BattleMagicControl%s：初期化失敗196", kind);
        state = 2;
        return false;
    }
    Vector aim;
    // Needed in every centre mode, because the base rotation points from the centre to the target.
    if (!IBattleMagicControl::getTargetAimPosition(control, aim)) {
        magic::report(kind, 14, "BattleMagicControl%s：初期化失敗228", kind);
        state = 2;
        return false;
    }
    if (aboutY) {
        axis = Vector(0, 1, 0, 1);
    } else {
        // The axis lies in the xy plane and is scaled to length 1: 3 and 4 give 0.6 and 0.8. Two
        // zeros leave no axis to turn about.
        const float l = std::sqrt(axisX * axisX + axisY * axisY);
        if (l == 0.0f) {
            magic::report(kind, 19, "BattleMagicControlWhirl：回転軸xyzが全て 0 です");
            magic::report(kind, 14, "BattleMagicControlWhirl：初期化失敗238");
            state = 2;
            return false;
        }
        axis = Vector(axisX / l, axisY / l, 0.0f, 1.0f);
    }
    // Height is left out, so the base rotation is a pure yaw, and 0 when the target is straight
    // above or below the centre.
    const Vector toward(aim.x - centre.x, 0.0f, aim.z - centre.z, 0.0f);
    magic::rotationFromYawPitch(baseRotation, toward.x == 0.0f && toward.z == 0.0f ? 0.0f : yawOf(toward), 0.0f);
    Matrix44 m;
    if (!rotateModel(m)) {
        magic::report(kind, 14, "BattleMagicControl%s：初期化失敗251", kind);
        state = 2;
        return false;
    }
    m.row[3] = positionAt(angle);
    if (!magic::place(kind, object, m, state)) return false;
    matrix = m;
    elapsed = 0.0f;
    return true;
}

std::int32_t WhirlMotion::update(IBattleMagicControl& program, BattleDamageSourceControl* control,
                                 std::int32_t object, std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0) {
        initialise(control, object);
        return 0;
    }
    // Whirl takes the slow of the Durask time once more; WhirlY does not.
    const float factor = aboutY ? 1.0f : programSlowFactor(program.affectedByDurask != 0);
    const float s = factor * float(stepMs) / 1000.0f;
    // The angular speed is worked out below by dividing by s.
    if (s == 0.0f) return 0;
    elapsed += s;
    magic::readPending(object, matrix);
    float v = radialSpeed;
    // The second acceleration takes the place of the first once its time has come; the two are not
    // added.
    if (aboutY && radialAccelerationStart2 != 0.0f && elapsed >= radialAccelerationStart2) v += radialAcceleration2 * s;
    else if (elapsed >= radialAccelerationStart) v += radialAcceleration * s;
    radius += v * s;
    radius = std::fmax(std::fmin(radius, maxRadius), minRadius);
    radialSpeed = v;
    float w = angularSpeed;
    if (elapsed >= angularAccelerationStart) w += angularAcceleration * s;
    // The limits are degrees a second. Speed 400 with a limit of 360 and s = 0.05 gives 18 instead
    // of 20. The lower limit is applied last and wins if the two cross.
    float step = std::fmin(w * s, maxAngularStep * s);
    step = std::fmax(step, minAngularStep * s);
    angle += step;
    while (angle >= 360.0f) angle -= 360.0f;
    while (angle <= -360.0f) angle += 360.0f;
    // Stores the limited speed, so acceleration does not pile up beyond the limit: 18 / 0.05 =
    // 360.
    angularSpeed = step / s;
    Vector now;
    if (follows != 0 && getCentre(control, now)) {
        // Closes a share of the gap on each update, whatever its length: ratio 0.25 with a gap of
        // 4 moves 1. If the centre cannot be had, the old one stays.
        centre = Vector(centre.x + (now.x - centre.x) * followRatio, centre.y + (now.y - centre.y) * followRatio,
                        centre.z + (now.z - centre.z) * followRatio, 1.0f);
    }
    Matrix44 m;
    if (!rotateModel(m)) {
        magic::report(kind, 14, "BattleMagicControl%s：_getRotateMdlMatrix()", kind);
        m = matrix;
    }
    m.row[3] = positionAt(angle);
    magic::place(kind, object, m, state);
    return 0;
}

void WhirlMotion::handBack(BattleDamageSourceControl* control) const {
    // After an update matrix holds what was read at its start, so this passes on the placement
    // from before the latest step.
    magic::handBackTo(control, matrix);
}

}  // namespace vireo::battle
