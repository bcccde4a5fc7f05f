// The Rain program: the start and end circles, the line with its wave, the following end and
// the turn of the model along the path.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlRain.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_gf/ProgramRandom.h>

#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cmath>

namespace vireo::battle {

namespace {

// Moves a damage source by keeping two positions apart: basePosition, which runs along the
// straight line from startPoint, and the placed position, which adds the sideways wave. The first
// update draws the geometry and places the source; each later one advances travelled, rebuilds
// basePosition from the start, adds the wave and turns the model by the change in facing. Phase
// and turning carry over between updates through sideFlips, waveSide and facing, so these must
// change together with the position. Reaching the end point does not stop the motion here.
constexpr const char* kKind = "Rain";
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Quaternion = Varn::Kiva::Engine::Math::Quaternion;

using magic::dot;
using magic::length;
using magic::isZero;
Vector unit(const Vector& v) {
    Vector u;
    v.normalize3(u);
    return Vector(u.x, u.y, u.z, 0.0f);
}
// Gives a vector at right angles to d in the vertical plane through d, for example (0.48, 0.36, 0)
// for (0.6, -0.8, 0). It is not of unit length, and it is zero when d is vertical, so callers test
// it before normalising.
Vector across(const Vector& d) {
    Vector c;
    d.cross3(c, Vector(d.z, 0.0f, -d.x, 0.0f));
    return c;
}
Vector aroundY(float degrees, const Vector& v) { return Quaternion::fromAngleY(degrees * magic::kDegree).rotateVector(v); }

}  // namespace

IBattleMagicControl* BattleMagicControlRain::create() { return new BattleMagicControlRain(); }

// A range of 0 takes no random draw. With base 0.5, range 0.4 and a draw of 0.25 the result is
// 1.1.
float BattleMagicControlRain::drawAmplitude() const {
    // The base counts twice in a drawn amplitude, as the data expects.
    return amplitudeRange == 0.0f ? baseAmplitude : 2.0f * baseAmplitude + Gf::randomFloat() * amplitudeRange;
}

// Fixes the random choices of the path once; only the amplitudes are drawn again during the
// flight.
void BattleMagicControlRain::initialise(BattleDamageSourceControl* control, std::int32_t object) {
    std::int32_t p[16];
    control->loadParameters(p);
    state = 1;
    magic::readPending(object, matrix);
    speed = float(p[0]);
    startRadius = float(p[1]);
    endRadius = float(p[3]);
    acceleration = float(p[11]) * 0.1f;
    waveCount = p[10];
    halfWaveIndex = sideFlips = 0;
    float startAngle = 0.0f;
    // p[7] is read by decimal digits, from the lowest: random start radius, random start angle,
    // random end radius, and the end angle's mode. So 2010 draws the start angle, reuses it for
    // the end and keeps both radii whole.
    if (p[7] / 10 % 10 == 0) {
        startAngle = float(p[2]);
        if (p[2] < 0 || p[2] > 360) {
            magic::report(kKind, 19, "BattleMagicControlRain：不正な始点位置角度");
            startAngle = 0.0f;
        }
    } else {
        startAngle = Gf::randomFloat() * 360.0f;
    }
    float endAngle = 0.0f;
    switch (p[7] / 1000 % 10) {
    case 0:
        endAngle = float(p[4]);
        if (p[4] < 0 || p[4] > 360) {
            magic::report(kKind, 19, "BattleMagicControlRain：不正な終点位置角度");
            endAngle = 0.0f;
        }
        break;
    case 1: endAngle = Gf::randomFloat() * 360.0f; break;
    case 2: endAngle = startAngle; break;
    default: magic::report(kKind, 19, "BattleMagicControlRain：不正な終点位置角度フラグ"); break;
    }
    baseAmplitude = float(p[8]) * 0.01f;
    amplitudeRange = float(p[9]) * 0.01f;
    // All three start equal, so the blend in update changes nothing before the first peak.
    amplitude = amplitudeFrom = amplitudeTo = drawAmplitude();
    endFollowsTarget = p[15] / 10 % 10;
    // A bad digit is reported but kept; update follows the target only for 1.
    if (endFollowsTarget < 0 || endFollowsTarget > 1) magic::report(kKind, 19, "BattleMagicControlRain：不正な終点位置ホーミングフラグ");
    Matrix44 owner;
    Vector aim;
    if (!magic::readOwnerAndAim(kKind, control, owner, aim, 166, 176, state)) return;
    // f is the horizontal direction from owner to aim, from which both circle angles and the
    // set-back are measured. When the two stand on one vertical line, the owner's forward axis
    // replaces it, then +z, so f is never zero.
    Vector f(aim.x - owner.row[3].x, 0.0f, aim.z - owner.row[3].z, 0.0f);
    if (isZero(f)) f = Vector(owner.row[2].x, 0.0f, owner.row[2].z, 0.0f);
    f = isZero(f) ? Vector(0, 0, 1, 0) : unit(f);
    const bool onGround = p[15] % 10 != 0;
    const float ground = control->stageHeight();
    switch (p[15] / 100 % 10) {
    case 0: startBase = aim; break;
    case 1: startBase = owner.row[3]; break;
    default:
        magic::report(kKind, 19, "BattleMagicControlRain：不正な始点位置基準フラグ");
        startBase = Vector(0, 0, 0, 1);
        break;
    }
    // The circle's centre moves back against f by p[6] and up by p[5]. With p[5] 10, a base height
    // of 2 and a stage height of 0, it lies at 10 when onGround is set and at 12 otherwise.
    startBase = Vector(startBase.x - float(p[6]) * f.x, (onGround ? ground : startBase.y) + float(p[5]),
                       startBase.z - float(p[6]) * f.z, 1.0f);
    const float r1 = p[7] % 10 != 0 ? Gf::randomFloat() * startRadius : startRadius;
    const Vector s = aroundY(startAngle, Vector(f.x * r1, 0.0f, f.z * r1, 0.0f));
    startPoint = Vector(startBase.x + s.x, startBase.y + s.y, startBase.z + s.z, 1.0f);
    basePosition = previousBase = startPoint;
    endBase = Vector(aim.x, onGround ? ground : aim.y, aim.z, 1.0f);
    const float r2 = p[7] / 100 % 10 != 0 ? Gf::randomFloat() * endRadius : endRadius;
    // Kept apart from endBase so that update can move the end point with the target and keep the
    // drawn offset.
    endOffset = aroundY(endAngle, Vector(f.x * r2, 0.0f, f.z * r2, 0.0f));
    endPoint = Vector(endBase.x + endOffset.x, endBase.y + endOffset.y, endBase.z + endOffset.z, 1.0f);
    const Vector path(endPoint.x - startPoint.x, endPoint.y - startPoint.y, endPoint.z - startPoint.z, 0.0f);
    // Measured only here: when the end point follows the target later, the wave still spreads over
    // this first length.
    pathLength = length(path);
    direction = pathLength != 0.0f ? unit(path) : Vector(0, -1, 0, 0);
    facing = direction;
    const Vector side = across(direction);
    waveSide = isZero(side) ? Vector(0, 1, 0, 0) : unit(side);
    Matrix44 m = matrix;
    // A vertical facing has no yaw, so the rows are built from f as the up axis and its cross
    // product with facing as the right axis.
    if (facing.x == 0.0f && facing.z == 0.0f) {
        Vector right;
        f.cross3(right, facing);
        m.row[0] = right;
        m.row[1] = f;
        m.row[2] = facing;
    } else {
        magic::rotationFromYawPitch(m, yawOf(facing), pitchOf(facing));
    }
    m.row[3] = startPoint;
    if (!magic::place(kKind, object, m, state)) return;
    matrix = m;
    elapsed = travelled = 0.0f;
}

std::int32_t BattleMagicControlRain::update(BattleDamageSourceControl* control, std::int32_t object,
                                            std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0) {
        initialise(control, object);
        return 0;
    }
    const float s = float(stepMs) / 1000.0f;
    // Both the speed below and the step divide by or scale with s, so a zero step must leave
    // first.
    if (s == 0.0f) return 0;
    elapsed += s;
    magic::readPending(object, matrix);
    previousBase = basePosition;
    Vector aim;
    // Only x and z follow; the end height stays as drawn. The line pivots about startPoint, so the
    // distance already travelled swings round with it.
    if (endFollowsTarget == 1 && getTargetAimPosition(control, aim)) {
        endBase.x = aim.x;
        endBase.z = aim.z;
        endPoint = Vector(endBase.x + endOffset.x, endBase.y + endOffset.y, endBase.z + endOffset.z, 1.0f);
        const Vector path(endPoint.x - startPoint.x, endPoint.y - startPoint.y, endPoint.z - startPoint.z, 0.0f);
        // If the end falls on the start, the last direction stays in use.
        if (!isZero(path)) direction = unit(path);
    }
    // The acceleration acts before the move: speed 10, acceleration 20 and s 0.1 give a step of
    // 1.2 and a new speed of 12.
    const float t = (acceleration * s + speed) * s;
    travelled += t;
    speed = t / s;
    basePosition = Vector(startPoint.x + direction.x * travelled, startPoint.y + direction.y * travelled,
                          startPoint.z + direction.z * travelled, 1.0f);
    // Below the end height the source goes on at constant speed.
    if (basePosition.y < endPoint.y) acceleration = 0.0f;
    Vector position = basePosition;
    const Vector previousFacing = facing;
    if (amplitude != 0.0f) {
        // u counts half waves, so waveCount does too: with waveCount 4 and half the path done, u
        // is 2 and the angle 360 degrees.
        const float u = pathLength != 0.0f ? travelled / pathLength * float(waveCount) : 0.0f;
        float angle = (float(sideFlips) + u) * 180.0f;
        if (waveCount > 1) {
            // A new amplitude is drawn as u passes a peak, at 0.5, 1.5 and so on, and blended in
            // until the next peak. Going from 2 to 4, the amplitude is 3 at u 1.0, so the wave has
            // no jump.
            if (u - float(halfWaveIndex) > 0.5f) {
                amplitudeFrom = amplitudeTo;
                ++halfWaveIndex;
                amplitudeTo = drawAmplitude();
            }
            const float f = u - float(halfWaveIndex - 1);
            if (f > 0.5f) amplitude = amplitudeFrom + (amplitudeTo - amplitudeFrom) * (f - 0.5f);
        }
        Vector side = across(direction);
        // A vertical path has no side of its own, so the wave swings along the line from the
        // circle's centre to the start point, or along z if they coincide.
        if (isZero(side)) side = Vector(startPoint.x - startBase.x, startPoint.y - startBase.y, startPoint.z - startBase.z, 0.0f);
        side = isZero(side) ? Vector(0, 0, 1, 0) : unit(side);
        // When the side vector reverses, half a turn is added to the phase: both signs cancel and
        // the wave stays continuous. sideFlips brings that half turn into the angle of later
        // updates.
        if (dot(side, waveSide) < 0.0f) {
            ++sideFlips;
            angle += 180.0f;
        }
        waveSide = side;
        const float k = std::sin(angle * magic::kDegree) * amplitude;
        position = Vector(basePosition.x + k * side.x, basePosition.y + k * side.y, basePosition.z + k * side.z, 1.0f);
        // The facing comes from the real move, wave included, so the model points along the curve
        // and not along the line.
        const Vector moved(position.x - matrix.row[3].x, position.y - matrix.row[3].y, position.z - matrix.row[3].z, 0.0f);
        if (!isZero(moved)) facing = unit(moved);
    } else {
        facing = direction;
    }
    Matrix44 m = matrix;
    if (facing.x != previousFacing.x || facing.y != previousFacing.y || facing.z != previousFacing.z) {
        const Vector a = unit(previousFacing), b = unit(facing);
        Vector c;
        a.cross3(c, b);
        // w is twice the cosine of half the angle between the facings, which gives the quaternion
        // without computing the angle. For 90 degrees w is about 1.414 and the quaternion's w
        // about 0.707.
        const float w = std::sqrt(2.0f + 2.0f * dot(a, b));
        Quaternion q(c.x / w, c.y / w, c.z / w, w / 2.0f);
        if (!(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)))
            q = Quaternion::fromAxisAngle(magic::kPi, a);
        // Turning the existing rows, rather than rebuilding them from the facing, carries the
        // model's roll along the path.
        for (int i = 0; i < 3; ++i) {
            const Vector r = q.rotateVector(Vector(m.row[i].x, m.row[i].y, m.row[i].z, 0.0f));
            m.row[i] = Vector(r.x, r.y, r.z, 0.0f);
        }
        // Stores the direction the rows were turned to, from which the next arc starts.
        facing = b;
    }
    m.row[3] = position;
    magic::place(kKind, object, m, state);
    return 0;
}

}  // namespace vireo::battle
