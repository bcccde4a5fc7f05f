// The Homing program: the distance rule, the line, the wave, the ground lift and the shadow.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlHoming.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <util/lib_gf/ProgramRandom.h>

#include <cmath>

namespace vireo::battle {

namespace {

// Flies a damage source along a line that is re-aimed every frame until it passes a defeated
// destination, with a sine wave laid over it. The first update reads the parameters and sets
// speed, wave and shadow; it and later ones pass the destination to HomingPath::step, lift a low
// result off the ground and place object and shadow. HomingPath keeps the point on the bare line
// apart from the waved position it returns, so wave and lift never feed back into the line. State
// 0 is not set up, 1 is flying and 2 is finished, where update does nothing.
constexpr const char* kKind = "Homing";
constexpr float kWaveSpan = 6.5f;
constexpr float kAfterArrivalSpan = 26.0f;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

using magic::length;


// The yaw of a zero direction is 0.
float yawOrZero(const Vector& d) { return d.x == 0.0f && d.z == 0.0f ? 0.0f : yawOf(d); }

}  // namespace

IBattleMagicControl* BattleMagicControlHoming::create() { return new BattleMagicControlHoming(); }

float BattleMagicControlHoming::shadowAlphaAt(float height, float fadeExtra) {
    float span = fadeExtra + 2.0f;
    // The span of -200 hundredths would divide by 0 and give an infinite or NaN alpha.
    if (!(span > 0.0f)) span = 0.01f;
    // With fadeExtra 0 the span is 2, so a height of 0.5 gives 0.75 and a height of 2 gives 0,
    // which becomes 0.01. A height below 0 gives more than 1 and is cut to 1.
    float a = 1.0f - height / span;
    if (a > 1.0f) a = 1.0f;
    else if (a <= 0.0f) a = 0.01f;  // faded out at the top of the span
    return a;
}

void BattleMagicControlHoming::placeShadow(std::int32_t effect, const Vector& position, float g, float fadeExtra) {
    if (effect == -1) return;
    BattleServices& services = battleServices();
    services.setEffectMatrix(effect, magic::translation(Vector(position.x, g + 0.01f, position.z, 1.0f)));
    services.setEffectTarget(effect, Vector(1, 1, 1, shadowAlphaAt(position.y - (g + 0.01f), fadeExtra)));
}

// Callers write row 3 after this call, because only the turn is worked out here.
void BattleMagicControlHoming::faceMovement(Matrix44& out, const Vector& movement) {
    Vector m = movement;
    m.normalize3(m);
    const bool zero = m.x == 0.0f && m.y == 0.0f && m.z == 0.0f;
    magic::rotationFromYawPitch(out, yawOrZero(m), zero ? 0.0f : pitchOf(m));
}

float HomingPath::jitter() const {
    return amplitudeJitter != 0.0f ? magic::drawIn(-amplitudeJitter, amplitudeJitter) : 0.0f;
}

void HomingPath::startWave(const std::int32_t (&p)[16]) {
    baseAmplitude = float(p[1]) / 100.0f;
    amplitudeJitter = float(p[5]) / 100.0f;
    // The blend ends start equal, so step keeps one amplitude until it draws a new one at the
    // first peak.
    amplitude = amplitudeFrom = amplitudeTo = baseAmplitude + jitter();
    travelled = 0.0f;
    halfWaveIndex = 0;
    waveCount = p[2] > 10 ? 1 : p[2];
    rollAngle = float(p[6]);
    // p[3] is the full width of the spread: with p[6] = 90 and p[3] = 40, a draw of 0.25 gives 90
    // + 10 - 20 = 80 degrees.
    if (p[3] != 0) rollAngle += Gf::randomFloat() * float(p[3]) - float(p[3]) / 2.0f;
}

// Rescales speed and waveCount in place, so both must be set before it and it must run once per
// flight. A count of 0 or below leaves the speed alone as well.
void HomingPath::distanceRule(float d) {
    if (waveCount <= 0) return;
    if (d > kWaveSpan) {
        // The gain is capped at a quarter: 9.75 units give 12.5 percent more speed, 13 units or
        // more give 25 percent.
        speed += (std::fmin(d / kWaveSpan, 2.0f) - 1.0f) * 0.25f * speed;
    } else if (d > kWaveSpan / 2.0f && d < kWaveSpan) {
        const float f = (d - kWaveSpan / 2.0f) / (kWaveSpan / 2.0f);
        const float n = float(waveCount);
        // This rounds f * n to the nearest whole count. At 4.875 units f is 0.5, so 4 half-waves
        // become int(2.5) = 2 and the speed drops by 12.5 percent.
        waveCount = std::int32_t((0.5f / n + f) * n);
        speed -= (1.0f - f) * 0.25f * speed;
    } else if (d <= kWaveSpan / 2.0f) {
        speed *= 0.75f;
        waveCount = 1;
    }
    if (waveCount == 0) waveCount = 1;
}

HomingPath::Vector HomingPath::step(const Vector& k, bool defeated, float s) {
    travelled += speed * s;
    if (arrived == 0) {
        const float d = length(Vector(k.x - startPosition.x, k.y - startPosition.y, k.z - startPosition.z, 0.0f));
        // Distance flown is compared with the straight distance from the start, and only a
        // defeated destination counts as passed. Resetting travelled and halfWaveIndex starts a
        // fresh wave for the stretch beyond.
        if (defeated && d <= travelled) {
            arrived = 1;
            travelled = 0.0f;
            halfWaveIndex = 0;
        }
    }
    float n, span, offset = 0.0f;
    if (arrived != 0) {
        n = float(2 * waveCount);
        span = kAfterArrivalSpan;
        // An odd count ends its wave on the far side: the wave goes on from there.
        offset = waveCount % 2 != 0 ? 180.0f : 0.0f;
    } else {
        n = float(waveCount);
        span = length(Vector(k.x - startPosition.x, k.y - startPosition.y, k.z - startPosition.z, 0.0f));
        // A point exactly on k has no direction to normalize, so the last one is kept. After
        // arrival this branch no longer runs, which keeps the flight straight.
        if (k.x != basePosition.x || k.y != basePosition.y || k.z != basePosition.z) {
            direction = Vector(k.x - basePosition.x, k.y - basePosition.y, k.z - basePosition.z, 0.0f);
            direction.normalize3(direction);
        }
    }
    basePosition = Vector(basePosition.x + direction.x * speed * s, basePosition.y + direction.y * speed * s,
                          basePosition.z + direction.z * speed * s, 1.0f);
    // travelled is 0 on the arrival frame, so the line restarts exactly at k. This must follow the
    // advance above, which would otherwise move the point off it.
    if (arrived != 0 && travelled == 0.0f) basePosition = Vector(k.x, k.y, k.z, 1.0f);
    // u counts half-waves: with n = 3, a span of 9 and 4.5 travelled it is 1.5, so theta is 270
    // degrees and the lift is -a.
    const float u = span != 0.0f ? travelled / span * n : 0.0f;
    const float theta = u * 180.0f + offset;
    if (waveCount > 1) {
        // A new amplitude is drawn just past each peak and blended in until the next one. At u =
        // 0.6 the index becomes 1 and f is 0.6, a tenth of the way; at u = 1.5 the blend is
        // complete.
        if (u - float(halfWaveIndex) > 0.5f) {
            amplitudeFrom = amplitudeTo;
            ++halfWaveIndex;
            amplitudeTo = baseAmplitude + jitter();
        }
        const float f = u - float(halfWaveIndex - 1);
        if (f > 0.5f) amplitude = amplitudeFrom + (amplitudeTo - amplitudeFrom) * (f - 0.5f);
    }
    // Short spans shrink the wave in proportion: 3.25 units halve it.
    const float a = span < kWaveSpan ? amplitude * span / kWaveSpan : amplitude;
    const float rho = rollAngle * 0.017453292f;
    // For a direction of (0, 0, 1) a roll of 0 waves along y and a roll of 90 along x. A vertical
    // direction makes w zero, so there is no wave.
    const Vector w(std::sin(rho) * direction.z, std::cos(rho) * (direction.x * direction.x + direction.z * direction.z),
                   -std::sin(rho) * direction.x, 0.0f);
    const float lift = std::sin(theta * 0.017453292f) * a;
    return Vector(basePosition.x + lift * w.x, basePosition.y + lift * w.y, basePosition.z + lift * w.z, 1.0f);
}

// The start is carried with the line point, since step measures the span from it. Directions use w
// = 0 so that translation leaves them alone.
void HomingPath::move(const Matrix44& m) {
    Vector p;
    m.transformPoint(p, Vector(startPosition.x, startPosition.y, startPosition.z, 1.0f));
    startPosition = p;
    m.transformPoint(p, Vector(basePosition.x, basePosition.y, basePosition.z, 1.0f));
    basePosition = p;
    Vector d;
    m.transformDirection(d, Vector(direction.x, direction.y, direction.z, 0.0f));
    direction = Vector(d.x, d.y, d.z, direction.w);
}

bool BattleMagicControlHoming::destination(BattleDamageSourceControl* control, Vector& out) const {
    if (reverse != 0) return control->ownerDependJointPosition(out);
    const std::int32_t target = control->targetHandle();
    if (!control->isCharaLive(target)) return false;
    control->getAimPosition(out, target);
    return true;
}

bool BattleMagicControlHoming::initialise(BattleDamageSourceControl* control, std::int32_t object) {
    std::int32_t p[16];
    control->loadParameters(p);
    state = 1;
    path.speed = float(p[0]) * control->magicSpeedScale();
    path.startWave(p);
    shadowFadeExtra = float(p[4]) / 100.0f;
    reverse = p[8];
    faceAlongPath = p[7];
    const std::int32_t target = control->targetHandle();
    // The reversed flight needs a live target here too, because it starts at the target's aim
    // point.
    if (!control->isCharaLive(target)) {
        state = 2;
        return false;
    }
    Vector aim;
    control->getAimPosition(aim, target);
    magic::readPending(object, matrix);
    Vector s = matrix.row[3];
    Vector k = aim;
    if (reverse != 0) {
        s = aim;
        k = Vector(0, 0, 0, 1);
        // The result is not checked here; update calls destination() straight after and ends the
        // flight if the joint is not available.
        control->ownerDependJointPosition(k);
    }
    const Vector toward(k.x - s.x, k.y - s.y, k.z - s.z, 0.0f);
    path.distanceRule(length(toward));
    Matrix44 m;
    magic::rotationFromYawPitch(m, yawOrZero(toward), 0.0f);
    m.row[3] = Vector(s.x, s.y, s.z, 1.0f);
    if (!magic::place(kKind, object, m, state)) return false;
    matrix = m;
    path.startPosition = path.basePosition = Vector(s.x, s.y, s.z, 1.0f);
    // The zero direction is replaced by the first step, unless the start already lies on the
    // destination.
    path.direction = Vector(0, 0, 0, 1);
    db::BattleDamageSourceEffectRequest shadow{};
    if (control->effectRequest(5, shadow)) shadowEffect = battleServices().startEffect(shadow, magic::translation(s), -1, false);
    path.arrived = 0;
    return true;
}

std::int32_t BattleMagicControlHoming::update(BattleDamageSourceControl* control, std::int32_t object,
                                              std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0 && !initialise(control, object)) return 0;
    const float s = float(stepMs) / 1000.0f;
    Vector k;
    if (!destination(control, k)) {
        state = 2;
        return 0;
    }
    magic::readPending(object, matrix);
    const std::int32_t destinationChara = reverse != 0 ? control->ownerHandle() : control->targetHandle();
    Vector position = path.step(k, control->isCharaDead(destinationChara), s);
    const float g = control->stageHeight();
    if (path.arrived == 0 && position.y < g + 0.75f) {
        // The dip below g + 0.75 is shrunk to 65 percent: with g = 0 a height of 0.25 becomes
        // 0.425. At g - 0.25 this gives g + 0.1, so it meets the fixed height used below that
        // without a jump.
        position.y = position.y < g - 0.25f ? g + 0.1f : (g + 0.75f) - ((g + 0.75f) - position.y) * 0.65f;
    }
    Matrix44 next = matrix;
    if (faceAlongPath != 0) {
        Vector m(position.x - matrix.row[3].x, position.y - matrix.row[3].y, position.z - matrix.row[3].z, 0.0f);
        // A frame without movement faces along the whole line instead of falling back to yaw 0.
        if (m.x == 0.0f && m.y == 0.0f && m.z == 0.0f)
            m = Vector(k.x - path.startPosition.x, k.y - path.startPosition.y, k.z - path.startPosition.z, 0.0f);
        faceMovement(next, m);
    }
    next.row[3] = position;
    if (!magic::place(kKind, object, next, state)) return 0;
    placeShadow(shadowEffect, position, g, shadowFadeExtra);
    return 0;
}

std::int32_t BattleMagicControlHoming::onHit(BattleDamageSourceControl* control, std::int32_t chara) {
    // update never stores its new position in matrix, so it still holds where this frame began.
    magic::handBackOnHit(control, chara, matrix);
    return 0;
}

void BattleMagicControlHoming::onMoved(const Matrix44& m, std::int32_t) {
    magic::carry(m, matrix);
    path.move(m);
    if (shadowEffect != -1) battleServices().moveEffect(shadowEffect, matrix);
}

}  // namespace vireo::battle
