/*
 * Steers walking objects each step, either along a fixed direction or toward a point, and hands
 * the result to the object's move control. The point unit compares the facing with the way to the
 * target, turns in limited steps, and may bend the path around an obstacle found by a ray. Its
 * turn and avoidance flags persist between steps, so each step depends on the one before. The
 * ground part owns one move unit and one jump unit, runs the move unit only while it is active and
 * no jump is on, and routes numbered parameters to them. A trace block shared by the point units
 * can record their steps.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTargetMove.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>

namespace vireo::scene {
namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
constexpr const char* kFile = "src/app/common/scene/himove/Parts/SceneObjectHiMovePartsMove";
constexpr float kPi = 3.14159265358979f;

float dot3(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The vertical component of a x b.
float crossY(const Vector& a, const Vector& b) {
    // Positive when b is reached from a by a positive rotateY angle of less than half a turn: a =
    // (0,0,1), b = (1,0,0) gives 1.
    return a.z * b.x - a.x * b.z;
}
Vector normalized(const Vector& v) {
    const float len = std::sqrt(dot3(v, v));
    // A zero or NaN length returns the vector unchanged instead of dividing by it, so callers can
    // get a zero direction back.
    if (!(len > 0.0f)) return v;
    return {v.x / len, v.y / len, v.z / len, v.w};
}
// v turned about the vertical axis by angle (radians, counter-clockwise seen from above for
// a positive angle in the x-z plane: x toward -z).
Vector rotateY(const Vector& v, float angle) {
    // For example, (1,0,0) turned by pi/2 becomes (0,0,-1). Height and w pass through.
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w};
}
void notCalled(const char* where) {
    // __LINE__ is the line of this helper for every caller, so the name in where is what tells
    // them apart.
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMove, "この関数を呼ばないように継承等して下さい。[%s]", where);
}

// Owner flag word bit 31 marks walkers that avoid obstacles; the collision groups the probe
// treats as characters.
constexpr std::uint32_t kFlagAvoids = 0x80000000u;
constexpr std::uint32_t kProbeFilter = 0x800401c4u;
// The owner's second flag word bit 10: move straight to the point.
constexpr std::int64_t kFlagBitDirectMove = 32 + 10;
bool gAvoidSideSwitch = false;

// The block belongs to the caller and is not freed here. It must have room for
// kMoveToPosTraceRecords records of 16 floats.
void* gTraceBlock = nullptr;
bool gTraceOn = false;
std::int32_t gTraceCount = 0;

void trace(const Vector& position, const Vector& direction, const Vector& forward, const Vector& target) {
    if (!gTraceOn || !gTraceBlock || gTraceCount >= kMoveToPosTraceRecords) return;
    // A record is four vectors of four floats, so record 2 starts at float 32. When the block is
    // full, further steps are dropped rather than wrapped.
    float* record = static_cast<float*>(gTraceBlock) + 16 * gTraceCount++;
    for (const Vector* v : {&position, &direction, &forward, &target}) {
        record[0] = v->x;
        record[1] = v->y;
        record[2] = v->z;
        record[3] = v->w;
        record += 4;
    }
}

}  // namespace

void setMoveToPosTraceBlock(void* block) {
    gTraceBlock = block;
    // Recording restarts at the first record, even when the same block is set again.
    gTraceCount = 0;
}

void setMoveToPosTraceSwitch(bool on) {
    // The count is kept, so switching back on continues after the last record.
    gTraceOn = on;
}

std::int32_t moveToPosTraceCount() {
    return gTraceCount;
}

// ---- SceneObjectHiMoveMoveBase ----

void SceneObjectHiMoveMoveBase::halt(SceneObject* owner) {
    if (SceneObjectMoveControl* move = hiMoveMoveControl(owner)) move->stopMoving();
}

void SceneObjectHiMoveMoveBase::setLookPosition(const Vector&) {
    notCalled("SceneObjectHiMoveMoveBase::setLookPosition");
}
bool SceneObjectHiMoveMoveBase::getLookPosition(Vector*) const {
    notCalled("SceneObjectHiMoveMoveBase::getLookPosition");
    return false;
}
bool SceneObjectHiMoveMoveBase::isEnabeleLookPosition() const {
    notCalled("SceneObjectHiMoveMoveBase::isEnabeleLookPosition");
    return false;
}
void SceneObjectHiMoveMoveBase::enabeleLookPosition(bool) {
    notCalled("SceneObjectHiMoveMoveBase::enabeleLookPosition");
}

// ---- SceneObjectHiMoveMoveDirVector ----

void SceneObjectHiMoveMoveDirVector::setTarget(const Vector& d) {
    // The direction is checked before it is stored, because step passes it to the move control
    // without another test.
    if (!isValidDirection(d))
        plat::os::fatal("[HiMove] invalid move direction (%g, %g, %g, %g)", static_cast<double>(d.x),
                        static_cast<double>(d.y), static_cast<double>(d.z), static_cast<double>(d.w));
    direction = d;
}

std::int32_t SceneObjectHiMoveMoveDirVector::step(SceneObject* owner, SceneObjectTargetMove*, std::int32_t flag) {
    SceneObjectMoveControl* move = hiMoveMoveControl(owner);
    if (!move) return 0;
    // Turning and moving are halted separately, so a halted object may still finish its turn or
    // its travel. The direction is not sent while halted.
    if (isHalted()) {
        if (getHaltStopsTurn()) move->stopTurning();
        if (getHaltStopsMove()) move->stopMoving();
        return 0;
    }
    if (flag) move->turnAlongTravel(1.0f);
    move->setMoveDirection(direction);
    return 0;
}

void SceneObjectHiMoveMoveDirVector::finish(SceneObject* owner) {
    if (!isActive()) return;
    // One last step with flag 0 sends the direction without asking for a turn along it.
    step(owner, nullptr, 0);
    setActive(false);
}

// ---- SceneObjectHiMoveMoveToPos ----

void SceneObjectHiMoveMoveToPos::setTarget(const Vector& point) {
    if (!hiMoveIsFinite(point))
        plat::os::fatal("[HiMove] invalid move target (%g, %g, %g, %g)", static_cast<double>(point.x),
                        static_cast<double>(point.y), static_cast<double>(point.z), static_cast<double>(point.w));
    targetPoint = point;
}

Vector SceneObjectHiMoveMoveToPos::getOffset(SceneObject* owner) const {
    const Vector p = owner ? owner->getWorldPosition() : Vector{0.0f, 0.0f, 0.0f, 1.0f};
    Vector d{targetPoint.x - p.x, targetPoint.y - p.y, targetPoint.z - p.z, 0.0f};
    // w serves as a flag here: 1 while the point is more than about 0.07 away (squared length
    // above 0.005, height included), otherwise 0. Without an owner the offset is taken from the
    // origin.
    d.w = dot3(d, d) > 0.005f ? 1.0f : 0.0f;
    return d;
}

void SceneObjectHiMoveMoveToPos::finish(SceneObject* owner) {
    if (!isActive()) return;
    step(owner, nullptr, 1);
    setActive(false);
}

void SceneObjectHiMoveMoveToPos::setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& v) {
    if (id != 0) return;
    const Vector point = v.asVector();
    // Tested before start because setTarget treats a non-finite point as fatal. A bad parameter is
    // only reported, and the old target stays.
    if (!hiMoveIsFinite(point)) {
        hiMoveReportRefused("SceneObjectHiMoveMoveToPos", kind, id, "the point is not finite");
        return;
    }
    start(point);
}

void SceneObjectHiMoveMoveToPos::getParam(std::int32_t, std::int32_t id, HiMoveParamValue* out) const {
    if (id == 0) *out = HiMoveParamValue::ofVector(targetPoint);
}

float SceneObjectHiMoveMoveToPos::headingStep(float dot, float maxStep, std::int32_t charaKind, bool motionFlag9,
                                              float* factor) {
    // The angle between the two directions, folded into 0 to pi/2: dot 0.5 and dot -0.5 both give
    // about 1.05. The max keeps the root real when rounding pushes dot slightly past 1.
    float angle = std::fabs(std::atan(std::sqrt(std::max(0.0f, 1.0f - dot * dot)) / dot));
    if (angle <= maxStep) {
        *factor = 1.0f;
        // Within one step only half the remaining angle is taken, so the heading eases in instead
        // of overshooting.
        return angle * 0.5f;
    }
    // The factor is applied first and raised afterwards, so growth shows from the next call on.
    // With maxStep 0.1 and a large angle, successive calls turn 0.1, 0.11, 0.121 and so on up to
    // the limit. Kinds 4 and 5 grow by a further 1.5 per call.
    if (angle > maxStep * *factor) angle = maxStep * *factor;
    if (dot >= -0.1f) *factor *= 1.1f;
    if (charaKind == 4 || charaKind == 5) *factor *= 1.5f;
    *factor = std::min(*factor, kTurnFactorLimit);
    if (motionFlag9) *factor = 1.0f;
    return angle;
}

// Runs in a fixed order: choose the wanted direction, handle a large turn in place of normal
// travel, then limit the heading change, avoid obstacles and issue the move. Several cases return
// early, and the result is -1 on every path.
std::int32_t SceneObjectHiMoveMoveToPos::step(SceneObject* owner, SceneObjectTargetMove* control, std::int32_t) {
    SceneActor* actor = owner ? owner->asActor() : nullptr;
    SceneObjectMoveControl* move = hiMoveMoveControl(owner);
    if (!actor || !move) return -1;
    const bool backward = control && (control->moveStyle == 3 || control->styleValues[2] != 0);
    if (backward)
        move->turnAwayFromTravel(1.0f);
    else
        move->turnAlongTravel(1.0f);

    const Vector pos = owner->getWorldPosition();
    const Vector d{targetPoint.x - pos.x, targetPoint.y - pos.y, targetPoint.z - pos.z, 1.0f - pos.w};
    const float len2 = dot3(d, d);
    // Written as a negated test so that a NaN distance also stops the object.
    if (!(len2 > 0.0f)) {
        move->stopMoving();
        axisState = 0;
        return -1;
    }
    const float dist = std::sqrt(len2);
    const float dy = d.y;
    // The wanted direction is horizontal, while dist includes height. A point straight above or
    // below therefore gives a zero dir and a dot of 0.
    Vector dir = normalized({d.x, 0.0f, d.z, 0.0f});
    Varn::Kiva::Engine::Math::Matrix44 m;
    owner->getGlobalMatrix(&m);
    Vector fwd = normalized({m.row[2].x, m.row[2].y, m.row[2].z, 0.0f});
    // When walking backward the back is treated as the front, so the tests below compare the back
    // with the direction of travel.
    if (backward) fwd = {-fwd.x, fwd.y, -fwd.z, fwd.w};

    const std::int32_t kind = actor->getCharaKind();
    // Kind 2 keeps going the way it faces while avoiding, which makes dot about 1 and starts no
    // turn back to the target. Other kinds drop the avoidance and must detect the obstacle again.
    if (stepFlags & kAvoiding) {
        if (kind == 2)
            dir = fwd;
        else
            clearAvoidance();
    }
    if (stepFlags & kSideStepping) dir = sideDirection;
    if (kind >= 33 && kind <= 35) {
        dir = fwd;
        // The bias keeps the choice from flickering around equal height. In state 1 the object
        // reverses until the target is at least 0.5 above it, and in state 2 it goes forward until
        // the target is more than 0.5 below. At dy = 0.3 either state therefore holds.
        const float bias = axisState == 1 ? -0.5f : axisState == 2 ? 0.5f : 0.0f;
        if (dy + bias < 0.0f) {
            axisState = 1;
            dir = {-fwd.x, -fwd.y, -fwd.z, fwd.w};
        } else {
            axisState = 2;
        }
    } else {
        axisState = 0;
    }
    // A direct move skips the turn handling and obstacle avoidance below.
    if (owner->testFlagBit(kFlagBitDirectMove)) {
        move->setMoveToPoint(targetPoint, 1.0f, 0);
        trace(pos, dir, fwd, targetPoint);
        return -1;
    }

    const float dot = dot3(dir, fwd);
    const bool running = hiMoveActorMoveType(*actor) == 2;
    // A turn starts beyond about 26 degrees on path nodes with either attribute bit, 66 degrees
    // when running and 84 degrees otherwise.
    const float threshold = (actor->pathNodeAttributes & 0x5) != 0 ? 0.9f : running ? 0.4f : 0.1f;
    const bool turning = (stepFlags & kTurning) != 0;
    if (!turning && dot < threshold) {
        stepFlags = static_cast<std::uint8_t>(stepFlags | kTurning);
        // The side is stored once, when the turn starts. A later change of side shows that the
        // facing has swept past dir.
        if (crossY(fwd, dir) >= 0.0f)
            stepFlags = static_cast<std::uint8_t>(stepFlags | kTurnSide);
        else
            stepFlags = static_cast<std::uint8_t>(stepFlags & ~kTurnSide);
    }
    const float size = owner->getPendingSizeX();
    // For size 1 this is 0.65. Nearer than that, the turn handling is skipped and the object is
    // stopped at the end of the step.
    const float stopDistance = 0.25f * size + 0.4f;
    if (dist >= stopDistance && (stepFlags & kTurning)) {
        const bool sideNow = crossY(fwd, dir) >= 0.0f;
        const bool endTurn = sideNow != ((stepFlags & kTurnSide) != 0) || dot > 0.99f;
        if (!endTurn) {
            // Within 2 * size + 1 (3.0 for size 1), or while side-stepping, the object stands
            // still during the turn; farther out it travels along dir meanwhile.
            if ((stepFlags & kSideStepping) || dist < 2.0f * size + 1.0f)
                move->stopMoving();
            else
                move->setMoveDirection({dir.x, dir.y, dir.z, 1.0f});
            // Kinds 10 and 11 do not turn here. For the others dir is reversed when backward,
            // because turnToDirection takes the facing and not the travel.
            if (kind == 10 || kind == 11)
                move->stopTurning();
            else
                move->turnToDirection(backward ? Vector{-dir.x, dir.y, -dir.z, 1.0f} : Vector{dir.x, dir.y, dir.z, 1.0f},
                                      1.0f);
            trace(pos, dir, fwd, targetPoint);
            return -1;
        }
        stepFlags = static_cast<std::uint8_t>(stepFlags & ~kTurning);
        // The turn ended by a change of side while still facing more than 120 degrees away.
        // Nothing is moved in this step; with the turning flag now clear, the next one can start a
        // turn with a newly chosen side.
        if (dot < -0.5f) {
            move->stopTurning();
            return -1;
        }
    } else {
        stepFlags = static_cast<std::uint8_t>(stepFlags & ~kSideStepping);
    }

    // The heading change.
    Vector newDir = dir;
    // Within about 2.6 degrees of dir or its opposite, dir is used as it is and the turn factor
    // starts over.
    if (dot > 0.999f || dot < -0.999f) {
        turnRateFactor = 1.0f;
    } else {
        const float maxStep = move->getTurnSpeed() * owner->getTimeStepSeconds() * 0.25f;
        const float angle = headingStep(dot, maxStep, kind, false, &turnRateFactor);
        // Turned toward dir: of the two turns by angle, the one that ends nearer to it.
        const Vector left = rotateY(fwd, angle), right = rotateY(fwd, -angle);
        newDir = dot3(left, dir) >= dot3(right, dir) ? left : right;
    }
    // The move point lies as far off as the target but along the limited heading, so the path
    // curves toward it. From the origin with dist 5, heading (0.6,0,0.8) gives (3,0,4).
    Vector movePoint{pos.x + newDir.x * dist, pos.y + newDir.y * dist, pos.z + newDir.z * dist, 1.0f};
    // Avoidance may replace the move point, so it runs before the point is issued. Where it is not
    // wanted its state is cleared, or an old detour would carry over.
    if (!backward && !(control && (control->flags & 0x80) != 0))
        avoidObstacles(owner, &movePoint, dist, size, running);
    else
        clearAvoidance();
    trace(pos, newDir, fwd, targetPoint);
    if (dist < stopDistance)
        move->stopMoving();
    else
        move->setMoveToPoint(movePoint, 1.0f, 0);
    return -1;
}

void SceneObjectHiMoveMoveToPos::avoidObstacles(SceneObject* owner, Vector* movePoint, float dist, float size,
                                               bool running) {
    SceneActor* actor = owner->asActor();
    const std::int32_t kind = actor ? actor->getCharaKind() : 0;
    if (!actor || (owner->flags() & kFlagAvoids) == 0 || (kind != 1 && kind != 2)) {
        clearAvoidance();
        return;
    }
    Scene* scene = Scene::getInstance();
    // This is 1 for a frame of 31.25 ms, which keeps the rates below independent of frame length.
    // Without a scene it is 0 and nothing advances.
    const float frameStep = scene ? static_cast<float>(scene->frameMs()) * 0.032f : 0.0f;
    wobblePhase += frameStep * 0.1f;
    // Wrapping at pi rather than 2 pi makes the sine rise from 0 to 1 and fall back, about once a
    // second.
    if (wobblePhase > kPi) wobblePhase -= kPi;
    const Vector pos = owner->getWorldPosition();
    Varn::Kiva::Engine::Math::Matrix44 m;
    owner->getGlobalMatrix(&m);
    const Vector fwd = normalized({m.row[2].x, 0.0f, m.row[2].z, 0.0f});
    // On interval frames the probe rests and the last avoidance state is applied.
    if (!hiMoveIsIntervalFrame(*actor, kProbeInterval)) {
        const float probe = running ? 8.0f : 3.0f;
        Vector toTarget = normalized({targetPoint.x - pos.x, 0.0f, targetPoint.z - pos.z, 0.0f});
        // The ray is cast only when the target is within about 26 degrees of straight ahead.
        if (dot3(fwd, toTarget) > 0.9f) {
            const float wobble = std::sin(wobblePhase);
            // The ray swings by up to 5 degrees while its start shifts up to half the size the
            // opposite way, so successive probes cover a strip and not a single line.
            toTarget = rotateY(toTarget, 5.0f * kPi / 180.0f * wobble);
            const Vector sideways{toTarget.z, 0.0f, -toTarget.x, 0.0f};
            const Vector from{pos.x - 0.5f * size * wobble * sideways.x, pos.y + 0.45f,
                              pos.z - 0.5f * size * wobble * sideways.z, 1.0f};
            const float reach = size + probe;
            const Vector to{from.x + toTarget.x * reach, from.y, from.z + toTarget.z * reach, 1.0f};
            HiMoveRayHit hit;
            // A hit beyond the target is ignored, since the object stops before reaching it.
            if (hiMoveCastRay(from, to, 0.0f, &hit, static_cast<std::int32_t>(kProbeFilter)) && hit.distance < dist) {
                stepFlags = static_cast<std::uint8_t>(stepFlags | kAvoiding);
                const bool character = hit.collisionGroup == 6 || hit.collisionGroup == 7 || hit.collisionGroup == 8;
                bool side = character ? crossY(toTarget, hit.normal) >= 0.0f
                                      : (crossY(hit.normal, toTarget) >= 0.0f) != gAvoidSideSwitch;
                stepFlags = static_cast<std::uint8_t>(side ? (stepFlags | kAvoidSide) : (stepFlags & ~kAvoidSide));
                // The boost grows as the gap to a character closes: a gap of 1.5 would give 1.0,
                // 0.75 gives 1.75, and touching gives 2.5.
                if (character && hit.distance - size < 1.5f)
                    avoidBoost = (1.5f - std::max(0.0f, hit.distance - size)) / 1.5f * 1.5f + 1.0f;
            }
        }
    }
    if (stepFlags & kAvoiding) {
        // The boost acts as degrees per 31.25 ms frame, so a boost of 2.5 turns by 2.5 degrees.
        // The turn is taken from the current facing, so it adds up over the steps as the object
        // follows it.
        const float turn = frameStep * avoidBoost * kPi / 180.0f;
        const Vector axis = rotateY(fwd, (stepFlags & kAvoidSide) ? turn : -turn);
        avoidTime += running ? frameStep : frameStep * 0.5f;
        // Close to the target the move point is left alone, so a detour cannot lead away from the
        // goal.
        if (dist >= size + (running ? 2.0f : 1.0f))
            *movePoint = {pos.x + axis.x * dist, pos.y + axis.y * dist, pos.z + axis.z * dist, 1.0f};
    }
}

// ---- SceneObjectHiMoveGround ----

SceneObjectHiMoveGround::~SceneObjectHiMoveGround() {
    delete jumpUnit;
    delete moveUnit;
}

bool SceneObjectHiMoveGround::init(SceneObject* owner, SceneObjectTargetMove* control) {
    // The units are owned here, so the old ones are deleted first and init may be called again.
    delete moveUnit;
    moveUnit = createMoveUnit();
    delete jumpUnit;
    jumpUnit = createJumpUnit();
    // Loaded before the return expression so that prepareMove runs even when there is no jump
    // unit. prepareMove returns true in any case, so the result depends on the jump unit.
    const bool jumpLoaded = loadJump(owner);
    return prepareMove(owner, control) && jumpLoaded;
}

void SceneObjectHiMoveGround::reset(SceneObject* owner, SceneObjectTargetMove*) {
    if (jumpUnit) jumpUnit->resetGravity(owner);
    if (moveUnit) moveUnit->resetMove();
}

bool SceneObjectHiMoveGround::loadJump(SceneObject* owner) {
    if (!jumpUnit) return false;
    jumpUnit->loadJumpParams(owner);
    return true;
}

bool SceneObjectHiMoveGround::prepareMove(SceneObject* owner, SceneObjectTargetMove* control) {
    if (moveUnit) moveUnit->prepare(owner, control);
    return true;
}

void SceneObjectHiMoveGround::step(SceneObject* owner, SceneObjectTargetMove* control) {
    if (!jumpUnit) return;
    // Time since the last jump stops counting at 2 seconds.
    jumpUnit->sinceJump = std::min(2.0f, jumpUnit->sinceJump + (owner ? owner->getTimeStepSeconds() : 0.0f));
    if (!jumpUnit->isJumping() && moveUnit && moveUnit->isActive()) {
        steer(owner, control);
        // The active mark is used up by each step, even if steer did nothing, so the unit must be
        // activated again to move in the next one.
        moveUnit->setActive(false);
    }
    // Latched last, so the previous-frame bit holds this step's state when the next one begins.
    jumpUnit->latchJumping();
}

std::int32_t SceneObjectHiMoveGround::steer(SceneObject* owner, SceneObjectTargetMove* control) {
    if (!owner || !owner->asActor() || !getGroundFlag1() || !moveUnit) return 0;
    switch (moveType) {
        case 0:
            return moveUnit->step(owner, control, 1);
        case 1:
        case 4:
            // When the formation update answers true it has taken over the step, and the move unit
            // is not run.
            if (formation_.update(owner, control)) return 1;
            return moveUnit->step(owner, control, 1);
        case 3:
            return control ? control->runArrivalBehaviour(owner) : 0;
        default:
            return 0;
    }
}

bool SceneObjectHiMoveGround::stepMoveUnit(SceneObject* owner, SceneObjectTargetMove* control) {
    // Unlike step, this ignores the move type and the active mark; only the ground flag and a
    // running jump hold it back.
    if (!getGroundFlag1() || !moveUnit || (jumpUnit && jumpUnit->isJumping())) return false;
    moveUnit->step(owner, control, 1);
    return true;
}

void SceneObjectHiMoveGround::setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& v) {
    switch (id) {
        case 51:
            // The low 16 bits are read as signed: 0xFFA6 becomes -90.
            heading = static_cast<std::int16_t>(v.words[0] & 0xFFFF);
            return;
        case 60:
            formation_.enableGuardPoint();
            return;
        case 64:
            formation_.enableShortDistances();
            return;
        case 65: {
            const Vector goal = v.asVector();
            if (!hiMoveIsFinite(goal)) {
                hiMoveReportRefused("SceneObjectHiMoveGround", kind, id, "the goal is not finite");
                return;
            }
            formation_.setGuardPoint(goal);
            return;
        }
        case 66:
            formation_.enableWatchPlayer();
            return;
        case 67:
            formation_.setChasePlayer(v.words[0] != 0);
            return;
        default:
            break;
    }
    const std::int32_t count = moveUnit ? moveUnit->getParamCount() : 0;
    if (moveUnit) moveUnit->setParam(kind, id, v);
    // Jump parameters are numbered after those of the move unit. If that has one, id 1 arrives at
    // the jump unit as 0.
    if (id >= count && jumpUnit) jumpUnit->setParam(kind, id - count, v);
}

void SceneObjectHiMoveGround::getParam(std::int32_t kind, std::int32_t id, HiMoveParamValue* out) const {
    const std::int32_t count = moveUnit ? moveUnit->getParamCount() : 0;
    if (id < count) {
        moveUnit->getParam(kind, id, out);
    } else if (jumpUnit) {
        jumpUnit->getParam(kind, id - count, out);
    }
}

std::int32_t SceneObjectHiMoveGround::getParamCount() const {
    // Counts the units' parameters only; the ids from 51 up that setParam handles itself are not
    // included.
    return (jumpUnit ? jumpUnit->getParamCount() : 0) + (moveUnit ? moveUnit->getParamCount() : 0);
}

void SceneObjectHiMoveGround::applyMoveType(std::int32_t type, SceneObjectTargetMove* control) {
    setMoveType(type);
    // Types 1 and 4 are the ones steer passes through the formation. Type 2 gets a wait counter
    // instead, and steer does nothing for it.
    if ((type == 1 || type == 4) && control)
        control->flags = static_cast<std::uint8_t>(control->flags | SceneObjectTargetMove::kOption5);
    if (type == 2 && control) control->setWaitCounter(3000);
}

bool SceneObjectHiMoveGround::getHeading(float* degrees) const {
    // 400 lies outside a full circle and stands for no heading; the output is then left untouched.
    if (heading == 400) return false;
    *degrees = static_cast<float>(heading);
    return true;
}

void SceneObjectHiMoveGround::saveActorMoveType(SceneObject* owner) {
    if (SceneActor* actor = owner ? owner->asActor() : nullptr) savedActorMoveType = hiMoveActorMoveType(*actor);
}

void SceneObjectHiMoveGround::restoreActorMoveType(SceneObject* owner) {
    SceneActor* actor = owner ? owner->asActor() : nullptr;
    // A saved value of 5 is not written back. The saved value is kept after restoring, so a second
    // call applies it again.
    if (savedActorMoveType != 5 && actor) hiMoveSetActorMoveType(*actor, savedActorMoveType);
}

}  // namespace vireo::scene
