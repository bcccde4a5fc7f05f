// The TurnBack program: out, wait and back, or the stay mode's watch.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlTurnBack.h>
#include <app/common/battle/main/BattleServices.h>

#include <cmath>

namespace vireo::battle {

namespace {
// Moves the source through three phases, chosen by phase, once the first update has read the
// parameters and the start matrix. Each later update picks a direction and a step length for its
// phase, and the shared end of update() turns them into a new matrix. onHit() and the tests in
// update() switch the phase, and a switch takes effect on the next update. In stay mode the phases
// are skipped and only the target is watched.
constexpr const char* kKind = "TurnBack";
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using magic::length;
}  // namespace

IBattleMagicControl* BattleMagicControlTurnBack::create() { return new BattleMagicControlTurnBack(); }

// Posts source event 0, and also command 202 to the owner when ownerCommand is set; an owner
// without a scene object gets no command.
void BattleMagicControlTurnBack::tellOver(BattleDamageSourceControl* control) {
    control->postSourceEvent(0);
    if (ownerCommand != 0) {
        const std::int32_t owner = control->charaSceneObject(control->ownerHandle());
        if (owner != -1) battleServices().postSceneCommand202(owner, 2);
    }
}

std::int32_t BattleMagicControlTurnBack::update(BattleDamageSourceControl* control, std::int32_t object,
                                                std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0) {
        std::int32_t p[16];
        control->loadParameters(p);
        state = 1;
        phase = 0;
        elapsed = 0.0f;
        const float scale = control->magicSpeedScale();
        outSpeed = float(p[0]) * scale;
        backSpeed = float(p[1]) * scale;
        // Frames at 60 a second: 30 becomes 0.5 seconds.
        waitTime = float(p[2]) / 60.0f;
        ownerCommand = p[3];
        stayMode = p[4];
        targetHit = 0;
        groundHeight = control->stageHeight();
        Matrix44 m;
        magic::readPending(object, m);
        direction = Vector(m.row[2].x, m.row[2].y, m.row[2].z, 0.0f);
        direction.normalize3(direction);
        direction.w = 1.0f;
        returnPoint = m.row[3];
        return 0;
    }
    const std::int32_t target = control->targetHandle();
    const bool valid = control->isCharaLive(target);
    const bool gone = !valid || control->isCharaDead(target) || !control->isCharaActive(target);
    // Clearing targetHit makes one hit tell once; while the target stays gone, each update tells
    // again.
    if (stayMode != 0) {
        if (!gone && targetHit == 0) return 0;
        tellOver(control);
        targetHit = 0;
        return 0;
    }
    const float s = programSlowFactor(affectedByDurask != 0) * float(stepMs) / 1000.0f;
    Matrix44 m;
    magic::readPending(object, m);
    const Vector position = m.row[3];
    elapsed += s;
    float step = 0.0f;
    if (phase == 0) {
        if (!valid) {
            phase = 1;
        } else {
            step = outSpeed * s;
            Vector aim;
            control->getAimPosition(aim, target);
            const Vector d(aim.x - position.x, aim.y - position.y, aim.z - position.z, 0.0f);
            const float distance = length(d);
            // At distance 0 the last direction is kept, which avoids a division by zero.
            if (distance != 0.0f) direction = Vector(d.x / distance, d.y / distance, d.z / distance, 1.0f);
            bool turn = false;
            // Shortens the step so that the source lands on the aim point: a step of 1.0 with 0.4
            // left moves 0.4. Arriving turns it back only if the target is dead or inactive;
            // otherwise onHit() does.
            if (distance < std::fabs(step)) {
                step = distance;
                turn = gone;
            }
            if (position.y + direction.y * step <= groundHeight) turn = true;
            // Without outward speed the ground test is overruled, so a source that starts on the
            // ground stays out until its target is gone or hit.
            if (outSpeed == 0.0f) turn = gone;
            if (turn) phase = 1;
        }
    } else if (phase == 1) {
        waitTime -= s;
        // A wait of 0 frames still spends one update here, because the way back starts on the
        // next.
        if (waitTime <= 0.0f) phase = 2;
    } else {
        control->ownerDependJointPosition(returnPoint);
        step = backSpeed * s;
        const Vector d(returnPoint.x - position.x, returnPoint.y - position.y, returnPoint.z - position.z, 0.0f);
        const float distance = length(d);
        if (distance != 0.0f) direction = Vector(d.x / distance, d.y / distance, d.z / distance, 1.0f);
        if (distance <= std::fabs(step)) tellOver(control);
    }
    const Vector v(direction.x * step, direction.y * step, direction.z * step, 0.0f);
    // Covers the whole wait, where step is 0: the matrix is left alone, as a zero vector gives no
    // facing.
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return 0;
    // On the way back it faces where it came from.
    const Vector facing = phase == 2 ? Vector(-v.x, -v.y, -v.z, 0.0f) : v;
    Matrix44 next;
    magic::rotationFromYawPitch(next, yawOf(facing), pitchOf(facing));
    next.row[3] = Vector(position.x + v.x, position.y + v.y, position.z + v.z, 1.0f);
    magic::place(kKind, object, next, state);
    return 0;
}

std::int32_t BattleMagicControlTurnBack::onHit(BattleDamageSourceControl* control, std::int32_t chara) {
    if (control == nullptr || chara != control->targetHandle()) return 0;
    // The mark is left for update() to report. Outside stay mode a hit during the wait or the way
    // back changes nothing.
    if (stayMode != 0) targetHit = 1;
    else if (phase == 0) phase = 1;
    return 0;
}

}  // namespace vireo::battle
