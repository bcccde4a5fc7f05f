// The Drive program: launch set-up, the rise, the cruise with its homing modes, the speed
// window and the three orientation modes.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlDrive.h>
#include <app/common/battle/main/BattleServices.h>

#include <util/lib_gf/ProgramRandom.h>

#include <Kiva/Engine/Common/Math/Angle.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cmath>

namespace vireo::battle {

namespace {

// Flies the source by integrating a velocity and an acceleration. The first update only solves the
// launch from the parameters and places the object; later ones read the pending matrix back,
// advance a scaled clock and run the rise until the apex time, then the cruise. Both keep
// velocity, acceleration and the matrix in the members, so the cruise goes on with whatever the
// rise left, and an acceleration that homing does not replace keeps bending the path. A hit ends
// the steering but not the flight.
constexpr const char* kKind = "Drive";
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Quaternion = Varn::Kiva::Engine::Math::Quaternion;

using magic::dot;
using magic::length;
Vector scaled(const Vector& v, float s) { return Vector(v.x * s, v.y * s, v.z * s, v.w); }
// The w of the first operand is kept, which is why positions get their w set back to 1 after a
// sum.
Vector sum(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, a.w); }
Vector difference(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

// The unit horizontal of v, else the owner's horizontal forward, else (0, 0, 1).
Vector horizontalOr(const Vector& v, const Matrix44& owner) {
    Vector h(v.x, 0.0f, v.z, 0.0f);
    float l = length(h);
    if (l > 0.0f) return scaled(h, 1.0f / l);
    h = Vector(owner.row[2].x, 0.0f, owner.row[2].z, 0.0f);
    l = length(h);
    return l > 0.0f ? scaled(h, 1.0f / l) : Vector(0, 0, 1, 0);
}

// The shortest-arc turn of unit a onto unit b; false when it is not finite (opposite vectors).
bool shortestArc(Quaternion& q, const Vector& a, const Vector& b) {
    Vector c;
    a.cross3(c, b);
    // For unit vectors s is twice the cosine of half the angle, so c / s holds the sine half and s
    // / 2 the cosine half: at 90 degrees s is 1.414 and w is 0.707. Opposite vectors make s zero,
    // and the division then gives the non-finite values tested below.
    const float s = std::sqrt(2.0f + 2.0f * dot(a, b));
    q = Quaternion(c.x / s, c.y / s, c.z / s, s / 2.0f);
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

void rotateRows(Matrix44& m, const Quaternion& q) {
    for (int i = 0; i < 3; ++i) {
        const Vector r = q.rotateVector(Vector(m.row[i].x, m.row[i].y, m.row[i].z, 0.0f));
        m.row[i] = Vector(r.x, r.y, r.z, 0.0f);
    }
}

void setRotation(Matrix44& m, const Quaternion& q) {
    m.row[0] = q.rotateVector(Vector(1, 0, 0, 0));
    m.row[1] = q.rotateVector(Vector(0, 1, 0, 0));
    m.row[2] = q.rotateVector(Vector(0, 0, 1, 0));
}

// The forward must be a unit vector without height, or the three rows are no longer orthonormal.
// The position row is left alone.
void uprightAlong(Matrix44& m, const Vector& forward) {
    const Vector up(0, 1, 0, 0);
    Vector right;
    up.cross3(right, forward);
    m.row[0] = right;
    m.row[1] = up;
    m.row[2] = forward;
}

}  // namespace

IBattleMagicControl* BattleMagicControlDrive::create() { return new BattleMagicControlDrive(); }

void BattleMagicControlDrive::initialise(BattleDamageSourceControl* control, std::int32_t object) {
    std::int32_t p[16];
    control->loadParameters(p);
    state = 1;
    phase = 0;
    magic::readPending(object, matrix);
    startPosition = matrix.row[3];
    launchSpeed = float(p[0]);
    speedLimit = float(p[1]);
    float h0 = float(p[2]);
    if (p[4] != 0) h0 += magic::drawIn(0.0f, float(p[4]) / 100.0f);
    float rise = float(p[3]);
    aimOffset = Vector(0, 0, 0, 1);
    if (p[5] != 0) {
        const float r1 = magic::drawIn(0.0f, float(p[5]) / 100.0f);
        const float r2 = Varn::Kiva::Engine::Math::wrapAngle(magic::drawIn(0.0f, 360.0f) * magic::kDegree);
        // Turning about Y keeps the offset horizontal. It is drawn once per launch and added to
        // the aim point again in each cruise step, so the source homes on one fixed spot beside
        // the target.
        aimOffset = Quaternion::fromAngleY(r2).rotateVector(Vector(0, 0, r1, 1));
        aimOffset.w = 1.0f;
    }
    float roll = float(p[6]);
    // Spreads the roll evenly to both sides: p[7] = 40 varies it by up to 20 degrees either way.
    if (p[7] != 0) roll += Gf::randomFloat() * float(p[7]) - float(p[7]) / 2.0f;
    if (p[8] < 0) {
        magic::report(kKind, 19, "BattleMagicControlDrive：速度変更開始フレームが不正");
        p[8] = 0;
    }
    windowStart = float(p[8]) / 60.0f;
    if (p[9] < 0) {
        magic::report(kKind, 19, "BattleMagicControlDrive：速度変更終了フレームが不正");
        windowEnd = windowStart;
    } else {
        // p[9] is a length, not an end: p[8] = 30 and p[9] = 60 give a window from 0.5 s to 1.5 s.
        // A length of zero or less leaves it empty, so the scale is never applied.
        windowEnd = windowStart + float(p[9]) / 60.0f;
    }
    windowScale = float(p[10]) / 100.0f;
    // p[15] packs three decimal digits: 120 means orientation 0, homing 2 and height reference 1.
    // A negative value gives negative remainders, which the checks below report.
    orientationMode = p[15] % 10;
    homingMode = p[15] / 10 % 10;
    const std::int32_t heightReference = p[15] / 100 % 10;
    if (orientationMode < 0 || orientationMode > 2) magic::report(kKind, 19, "BattleMagicControlDrive：不正なモデルの回転");
    if (homingMode < 0 || homingMode > 2) magic::report(kKind, 19, "BattleMagicControlDrive：不正なHorming");
    Matrix44 owner;
    Vector aim;
    if (!magic::readOwnerAndAim(kKind, control, owner, aim, 160, 170, state)) return;
    aim = Vector(aim.x + aimOffset.x, aim.y + aimOffset.y, aim.z + aimOffset.z, 1.0f);
    const Vector toAim = difference(aim, startPosition);
    const float aimDistance = length(toAim);
    const Vector d3 = aimDistance > 0.0f ? scaled(toAim, 1.0f / aimDistance) : horizontalOr(Vector(0, 0, 0, 0), owner);
    const Vector n = horizontalOr(toAim, owner);
    const float horizontal = std::sqrt(toAim.x * toAim.x + toAim.z * toAim.z);
    // The rise never covers more than half the horizontal distance.
    if (rise > 0.0f && 2.0f * rise > horizontal) rise = horizontal / 2.0f;
    const Quaternion r = Quaternion::fromAxisAngle(Varn::Kiva::Engine::Math::wrapAngle(roll * magic::kDegree), n);
    launchUp = r.rotateVector(Vector(0, 1, 0, 0));
    Vector base = startPosition;
    if (heightReference == 1) {
        const bool rollUp = roll >= -90.0f && roll <= 90.0f;
        if ((rollUp && aim.y >= startPosition.y) || (!rollUp && aim.y < startPosition.y)) {
            base = aim;
            const float e = dot(toAim, launchUp);
            // The apex is now e higher, and the launch speed grows by the same factor, so the time
            // to the apex stays as it was: with h0 = 3 and e = 6 both height and speed triple.
            if (h0 != 0.0f) launchSpeed *= (e + h0) / h0;
        }
    } else if (heightReference != 0) {
        magic::report(kKind, 19, "BattleMagicControlDrive：不正な高さ基準フラグ");
    }
    const Vector apex = sum(base, scaled(launchUp, h0));
    const float h = dot(difference(apex, startPosition), launchUp);
    // Uniform braking that reaches zero speed along the launch axis exactly at height h: speed 10
    // and height 5 give -10 and an apex time of 1 s. At height 0 the apex time is 0, so the first
    // moving update goes straight to the cruise.
    const float a = h != 0.0f ? -launchSpeed * launchSpeed / (2.0f * h) : 0.0f;
    acceleration = scaled(launchUp, a);
    acceleration.w = 0.0f;
    apexTime = a != 0.0f ? -launchSpeed / a : 0.0f;
    const float t = apexTime;
    Vector hv(0, 0, 0, 0);
    if (rise >= 0.0f) {
        if (t != 0.0f) hv = scaled(n, rise / t);
    } else if (t != 0.0f) {
        // Away from the target first, to end the rise at the (negative) distance.
        hv = scaled(n, -launchSpeed);
        // Solves for the pull that ends the backward start at the wanted distance: with launch
        // speed 10, t = 1 and rise = -4, k is -12, and -10 + 12 / 2 gives -4.
        const float k = 2.0f * (-rise - t * launchSpeed) / (t * t);
        acceleration = difference(acceleration, scaled(n, k));
    }
    // hv lies along n, the roll axis, so the rotation leaves it as it is and only tilts the launch
    // speed onto launchUp.
    velocity = r.rotateVector(Vector(hv.x, launchSpeed, hv.z, 0.0f));
    if (orientationMode == 1) {
        Vector f(velocity.x, 0.0f, velocity.z, 0.0f);
        const float l = length(f);
        f = l > 0.0f ? scaled(f, 1.0f / l) : f;
        // When the launch goes straight up or away from the target, the model faces the target
        // instead of its course.
        uprightAlong(matrix, l > 0.0f && dot(f, n) > 0.0f ? f : n);
    } else if (orientationMode == 2) {
        const float speed = length(velocity);
        const Vector v = speed > 0.0f ? scaled(velocity, 1.0f / speed) : velocity;
        Quaternion q;
        // The second arc is tried only when the first has no finite result; if both fail, a half
        // turn about Y is used.
        if (shortestArc(q, d3, v) || shortestArc(q, Vector(0, 0, 1, 0), v)) setRotation(matrix, q);
        else setRotation(matrix, Quaternion(0, 1, 0, 0));
    }
    matrix.row[3] = startPosition;
    matrix.row[3].w = 1.0f;
    magic::place(kKind, object, matrix, state);
    stopped = 0;
    elapsed = scaledElapsed = 0.0f;
}

void BattleMagicControlDrive::orient() {
    const float speed = length(velocity);
    if (orientationMode == 1) {
        Vector f(velocity.x, 0.0f, velocity.z, 0.0f);
        const float l = length(f);
        if (l > 0.0f) uprightAlong(matrix, scaled(f, 1.0f / l));
    } else if (orientationMode == 2 && speed > 0.0f) {
        Vector forward(matrix.row[2].x, matrix.row[2].y, matrix.row[2].z, 0.0f);
        forward.normalize3(forward);
        Quaternion q;
        // Turns the rows by the change of course only, so any roll they have is kept. When the
        // course reverses exactly there is no unique arc and the rows stay as they are.
        if (shortestArc(q, forward, scaled(velocity, 1.0f / speed))) rotateRows(matrix, q);
    }
}

void BattleMagicControlDrive::rise(std::int32_t object, float t) {
    // A window scale of 0 gives a zero step. The source then holds its place, and the division by
    // t below is avoided.
    if (t == 0.0f) return;
    // The velocity is updated first and the move uses the new value, so velocity is always the
    // last displacement divided by its time.
    const Vector p = scaled(sum(velocity, scaled(acceleration, t)), t);
    velocity = scaled(p, 1.0f / t);
    matrix.row[3] = sum(matrix.row[3], p);
    matrix.row[3].w = 1.0f;
    orient();
    magic::place(kKind, object, matrix, state);
}

void BattleMagicControlDrive::cruise(BattleDamageSourceControl* control, std::int32_t object, float t) {
    if (t == 0.0f) return;
    cruiseElapsed += t;
    Vector aim;
    const std::int32_t target = control->targetHandle();
    const bool steer = target != -1 && control->isCharaLive(target) && getTargetAimPosition(control, aim);
    aim = sum(aim, aimOffset);
    const Vector position = matrix.row[3];
    if (stopped == 0 && steer) {
        // The time left for homing, which lasts as long as the rise did. At 0.01 s or less the
        // steering ends with zero acceleration, since dividing by r squared would make it explode.
        const float r = apexTime - cruiseElapsed;
        if (homingMode == 1 || homingMode == 2) {
            if (r <= 0.01f) {
                acceleration = Vector(0, 0, 0, 1);
            } else if (homingMode == 1) {
                // The constant acceleration that covers the remaining way in time r: with 8 to go,
                // speed 2 and r = 2 it is 2 * (8 - 4) / 4 = 2, and 2 * 2 + 2 * 4 / 2 = 8.
                acceleration = scaled(difference(difference(aim, position), scaled(velocity, r)), 2.0f / (r * r));
            } else {
                const Vector u(aim.x - startPosition.x, 0.0f, aim.z - startPosition.z, 0.0f);
                const Vector q(position.x - startPosition.x, 0.0f, position.z - startPosition.z, 0.0f);
                // Compares horizontal progress from the start with the target's distance from
                // there, so homing applies only while the source is between the two.
                if (dot(u, q) > 0.0f && dot(q, q) < dot(u, u)) {
                    Vector w = difference(aim, position);
                    // While the aim point is still on the launch side, the height steered for is
                    // the starting height, not the target's.
                    if (dot(w, launchUp) > 0.0f) w.y = startPosition.y - position.y;
                    const Vector a = scaled(difference(w, scaled(velocity, r)), 2.0f / (r * r));
                    // A result that would flip the vertical pull is dropped and the previous
                    // acceleration kept.
                    if (acceleration.y * a.y >= 0.0f) acceleration = a;
                } else {
                    // Past the target seen from the start: brake horizontally.
                    acceleration.x = -0.5f * velocity.x;
                    acceleration.z = -0.5f * velocity.z;
                }
            }
        }
    }
    Vector p = scaled(sum(velocity, scaled(acceleration, t)), t);
    const float l = length(p);
    // Only a positive limit cuts: a negative one would divide by a zero step and reverse the
    // flight.
    if (speedLimit > 0.0f && l > speedLimit * t) {
        // Example: limit 10, t = 0.1 and a move of 2 give a cut of 0.5, so the move becomes 1. The
        // acceleration shrinks with it because it may be carried into the next step.
        const float cut = speedLimit * t / l;
        acceleration = scaled(acceleration, cut);
        p = scaled(p, cut);
    }
    velocity = scaled(p, 1.0f / t);
    matrix.row[3] = sum(position, p);
    matrix.row[3].w = 1.0f;
    orient();
    magic::place(kKind, object, matrix, state);
}

std::int32_t BattleMagicControlDrive::update(BattleDamageSourceControl* control, std::int32_t object,
                                             std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0) {
        initialise(control, object);
        return 0;
    }
    const float s = float(stepMs) / 1000.0f;
    if (s == 0.0f) return 0;
    elapsed += s;
    magic::readPending(object, matrix);
    // The window is tested on real time, while apexTime and the cruise run on scaled time: at
    // scale 0.5 one real second advances the flight by half a second.
    const float c = windowStart <= elapsed && elapsed < windowEnd ? windowScale : 1.0f;
    scaledElapsed += c * s;
    if (phase == 0) {
        // Splits the step that crosses the apex: with apexTime 1.0 and a scaled step of 0.1
        // reaching 1.06, the rise gets 0.04 and the cruise 0.06. Landing exactly on the apex stays
        // in the rise; the next step then goes wholly to the cruise.
        if (scaledElapsed > apexTime) {
            // x is scaled time already: the rise takes what is left of it to the apex and
            // the cruise the excess, both on the scaled clock (at scale 1 this is c (s - x)
            // and c x; at other scales those would scale x twice, and above 1 step the rise
            // backwards). The cruise goes on from where the rise ended.
            const float x = scaledElapsed - apexTime;
            rise(object, c * s - x);
            cruiseElapsed = 0.0f;
            phase = 1;
            cruise(control, object, x);
        } else {
            rise(object, c * s);
        }
    } else {
        cruise(control, object, c * s);
    }
    return 0;
}

std::int32_t BattleMagicControlDrive::onHit(BattleDamageSourceControl* control, std::int32_t) {
    // Only the homing block in the cruise looks at this flag, so the last acceleration and the
    // speed limit still apply after a hit.
    stopped = 1;
    magic::handBackTo(control, matrix);
    return 0;
}

}  // namespace vireo::battle
