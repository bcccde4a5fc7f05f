// The move control's requests: the move and turn setters, the parameters, the options and
// the physical motions' setters, with the checks that keep unusable values out.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::scene {

namespace {

using Vector = SceneObjectMoveControl::Vector;
using Matrix44 = SceneObjectMoveControl::Matrix44;

// All four components count, w included, because the direction setters read w as the input ratio;
// a NaN there would otherwise end up in inputRatio.
bool finite4(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

bool finiteMatrix(const Matrix44& m) {
    for (const Vector& r : m.row)
        if (!finite4(r)) return false;
    return true;
}

// Id 0 means that no task waits, so callers can pass their slot without testing it. Without a
// scene there is nobody to release the id to, and the call does nothing.
void releaseTask(std::uint32_t id) {
    if (id == 0) return;
    if (Scene* scene = Scene::getInstance()) scene->releaseTaskId(id);
}

}  // namespace

// resetFields does not touch targetMatrix, so its identity start has to come from here.
SceneObjectMoveControl::SceneObjectMoveControl() {
    targetMatrix.setIdentity();
}

SceneObjectMoveControl::~SceneObjectMoveControl() {
    // A move that never arrived still frees its poster.
    releaseTask(takeTaskId());
    releaseTask(extraTaskId);
    extraTaskId = 0;
}

// Returns what addOwnedControl returns for the new control, or -1 when no scene exists; in that
// case nothing is allocated.
std::int32_t SceneObjectMoveControl::createMoveControl() {
    Scene* scene = Scene::getInstance();
    if (!scene) return -1;
    return scene->addOwnedControl(new (std::nothrow) SceneObjectMoveControl);
}

// Keeps the owner's handle, not its pointer, so owner() looks the object up again on each call. A
// null owner leaves the earlier handle in place, but the fields are reset all the same.
void SceneObjectMoveControl::onAttach(SceneObject* owner) {
    if (owner) ownerHandle_ = owner->handle();
    resetFields();
}

// Can be null: there may be no scene, no owner attached yet (-1), or no object found for the
// handle. Callers test the result or fall back to an identity matrix.
SceneObject* SceneObjectMoveControl::owner() const {
    Scene* scene = Scene::getInstance();
    return scene && ownerHandle_ != -1 ? scene->findObject(ownerHandle_) : nullptr;
}

// Puts the movement values back to their defaults. The bits of stateFlags_, the option words and
// targetMatrix keep what they held.
void SceneObjectMoveControl::resetFields() {
    upAxis = {0.0f, 1.0f, 0.0f, 0.0f};
    travelDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    travelSpeed = 0.0f;
    inputDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    inputRatio = 0.0f;
    aroundPoint = goalPoint = turnPoint = {0.0f, 0.0f, 0.0f, 1.0f};
    turnAxis = {0.0f, 1.0f, 0.0f, 0.0f};
    angularSpeed = 0.0f;
    turnDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    turnRatio = 0.0f;
    velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    movedDirection = {0.0f, 0.0f, 0.0f, 0.0f};
    movedSpeed = 1.0f;
    lastUp = {0.0f, 0.0f, 0.0f, 0.0f};
    lastTurnAngle = 1.0f;
    localDisplacement = {0.0f, 0.0f, 1.0f, 0.0f};
    localSpeed = 0.0f;
    worldDisplacement = {0.0f, 0.0f, 1.0f, 0.0f};
    localTurnTarget = worldTurnTarget = {0.0f, 0.0f, 1.0f, 1.0f};
    acceptedDisplacement = {0.0f, 0.0f, 0.0f, 1.0f};
    // Both start at 2.5, but speedLimit has no effect on getMaxSpeed until kStateSpeedLimit is
    // raised.
    maxSpeed = speedLimit = 2.5f;
    speedScale = 1.0f;
    runThreshold = 5.5f;
    acceleration = deceleration = 40.0f;
    targetObject = -1;
    targetJoint = 0;
    minTargetDistance = maxTargetDistance = -1.0f;
    // Turn speeds are in radians, as the degree conversion in applyOption shows: 6.2831855 is a
    // full turn and 1.5707964 a quarter turn.
    turnSpeedValue = turnSpeedOverride = 6.2831855f;
    turnSpeedAux = 1.5707964f;
    turnAcceleration = turnDeceleration = 50.265484f;
    turnOffset = turnOffsetOverride = 0.0f;
    trackedObject = -1;
    trackedJoint = 0;
    jumpElapsed = 0.0f;
    jumpKind = -1;
    gravity[0] = 9.8f;
    moveTaskId_ = 0;
    extraTaskId = 0;
    // Each multiplier is a ramp as setRamp fills it: current value, target, rate of change. 1, 1,
    // 0 is therefore a neutral factor that is not moving.
    speedMultiplier[0] = speedMultiplier[1] = 1.0f;
    speedMultiplier[2] = 0.0f;
    turnMultiplier[0] = turnMultiplier[1] = 1.0f;
    turnMultiplier[2] = 0.0f;
    mountTimer = 0.0f;
    // Written directly, so the jump-ending handling in setMoveMode does not run during a reset.
    moveMode_ = Stop;
    turnMode_ = None;
    speedClass_ = 0xFF;
    turnedFlag_ = 0xFF;
    latchFlags &= ~3u;
    ownerPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    trackConeCos = 1.0f;
    push = MoveControlPush{};
    fall = MoveControlFall{};
    slide = MoveControlSlide{};
    jump = MoveControlJump{};
}

// ---- Checks ----

bool SceneObjectMoveControl::refuse(const char* operation, const char* what, const Vector& v) const {
    reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                     "[MoveControl] %s: %s (%f,%f,%f,%f) is not usable; the previous request is kept", operation,
                     what, v.x, v.y, v.z, v.w);
    // The constant false lets a check be written as "test || refuse(...)": the report is made when
    // the test fails, and the same expression gives the caller its answer.
    return false;
}

bool SceneObjectMoveControl::checkDirection(const char* operation, const Vector& v) const {
    // Not a unit vector is the steering's to report; not a number never reaches it.
    return finite4(v) || refuse(operation, "the direction", v);
}

bool SceneObjectMoveControl::checkPoint(const char* operation, const Vector& v) const {
    return finite4(v) || refuse(operation, "the point", v);
}

// Rejects NaN and infinity; zero and negative numbers pass. A bad value is copied into all four
// components so that scalars can share the vector message, which then shows the same value four
// times.
bool SceneObjectMoveControl::checkFloat(const char* operation, const char* what, float v) const {
    return std::isfinite(v) || refuse(operation, what, {v, v, v, v});
}

// Empties the slot before handing the id out, so whoever releases the result cannot release it a
// second time through this control.
std::uint32_t SceneObjectMoveControl::takeTaskId() {
    const std::uint32_t id = moveTaskId_;
    moveTaskId_ = 0;
    return id;
}

void SceneObjectMoveControl::releaseMoveTask() {
    releaseTask(takeTaskId());
}

// ---- Move modes ----

void SceneObjectMoveControl::endJumpToPoint(SceneObject* owner, bool landingTest) {
    // The owner is looked up by handle and may be gone by now, in which case there is nothing to
    // notify. onJumpEnd is for actors, while resetActions runs for any kind of object.
    if (!owner) return;
    if (SceneActor* a = owner->asActor()) a->onJumpEnd(landingTest);
    owner->resetActions();
    // The jump-target registry of the data sheet keeps no entries yet.
}

// Every change of move mode that may end a task or a jump goes through here. The control holds
// taskId from then on and releases it when the next mode replaces this one, when stopMove ends a
// move to a point, or in the destructor. Callers make their checks first, because this call
// already gives up the previous request.
void SceneObjectMoveControl::setMoveMode(std::int32_t mode, std::uint32_t taskId) {
    // Mode 5 lies inside the range but is refused like a number outside it. The new id is released
    // at once, while the running move keeps its own id and goes on.
    if (mode < Stop || mode > HardStop || mode == 5) {
        releaseTask(taskId);
        reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                         "[MoveControl] move mode %d does not exist; the previous request is kept", mode);
        return;
    }
    // Runs even when the same mode is requested again: a second move to a point frees whoever
    // waited for the first. It has to come before the new id is stored, or it would release that
    // one.
    releaseMoveTask();
    // A jump that replaces a jump does not count as an ending, so the handling runs only when the
    // mode really leaves JumpToPoint.
    if (moveMode_ == JumpToPoint && mode != JumpToPoint) {
        SceneObject* owner = this->owner();
        SceneActor* a = owner ? owner->asActor() : nullptr;
        // Owners that are not actors, and actors of these two kinds, leave the jump without the
        // ending calls.
        if (a && a->getCharaKind() != 6 && a->getCharaKind() != 0x8002) {
            const Scene* scene = Scene::getInstance();
            // The landing test is asked for unless a scene exists and has flag 0x40 set; with no
            // scene it is asked for too.
            endJumpToPoint(owner, !(scene && (scene->flags() & 0x40u)));
        }
    }
    moveTaskId_ = taskId;
    moveMode_ = mode;
    // The flag describes the jump before this request. stopMove relies on this line and raises the
    // flag again after its own mode change.
    stateFlags_ &= ~kStateJumpFinished;
}

void SceneObjectMoveControl::stopMoving() {
    if (!canSetMoveMode(Stop)) return;
    setMoveMode(Stop);
    travelDirection = {0.0f, 0.0f, 0.0f, 0.0f};
    travelSpeed = 0.0f;
    inputRatio = 0.0f;
}

// Unlike stopMoving, this does not ask canSetMoveMode first, so it also takes effect in a state
// where an ordinary stop would be turned down.
void SceneObjectMoveControl::hardStop() {
    setMoveMode(HardStop);
    travelDirection = {0.0f, 0.0f, 0.0f, 0.0f};
    travelSpeed = 0.0f;
    inputRatio = 0.0f;
}

SceneObjectMoveControl::Vector SceneObjectMoveControl::heading(float angle) const {
    // (0, 0, 1) turned by angle about upAxis (Rodrigues).
    const Vector k = upAxis;
    // The formula keeps the length of the vector only if upAxis is a unit vector. With upAxis (0,
    // 1, 0) the cross product is (1, 0, 0) and kv is 0, so the result is (sin, 0, cos): angle 0
    // gives (0, 0, 1) and a quarter turn gives (1, 0, 0).
    const float c = std::cos(angle), s = std::sin(angle);
    const Vector v{0.0f, 0.0f, 1.0f, 0.0f};
    const Vector kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x, 0.0f};
    const float kv = k.x * v.x + k.y * v.y + k.z * v.z;
    return {v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
            v.z * c + kxv.z * s + k.z * kv * (1 - c), 0.0f};
}

// The vector carries two things: xyz is the direction and w the input ratio, so (0, 0, 1, 0.5)
// asks for +z at ratio 0.5. As in the other move setters, permission and values are tested before
// setMoveMode, so that a refused request leaves the current move, its task and its fields
// untouched.
void SceneObjectMoveControl::setMoveDirection(const Vector& direction) {
    if (!canSetMoveMode(Direction) || !checkDirection("setMoveDirection", direction)) return;
    setMoveMode(Direction);
    inputDirection = {direction.x, direction.y, direction.z, 0.0f};
    inputRatio = direction.w;
}

void SceneObjectMoveControl::setMoveHeading(float angle, float ratio) {
    if (!canSetMoveMode(Direction) || !checkFloat("setMoveHeading", "the angle", angle) ||
        !checkFloat("setMoveHeading", "the ratio", ratio))
        return;
    setMoveMode(Direction);
    inputDirection = heading(angle);
    inputRatio = ratio;
}

void SceneObjectMoveControl::setMoveAroundPoint(const Vector& direction, const Vector& point) {
    if (!canSetMoveMode(AroundTarget) || !checkDirection("setMoveAroundPoint", direction) ||
        !checkPoint("setMoveAroundPoint", point))
        return;
    setMoveMode(AroundTarget);
    aroundPoint = {point.x, point.y, point.z, 1.0f};
    // setMoveAroundObject uses the same mode, so an object left from an earlier request has to be
    // cleared or it would remain set beside the new point.
    targetObject = -1;
    targetJoint = 0;
    inputDirection = {direction.x, direction.y, direction.z, 0.0f};
    inputRatio = direction.w;
}

void SceneObjectMoveControl::setMoveAroundPointHeading(float angle, const Vector& point, float ratio) {
    // Tested here so that the report names the angle; otherwise the bad value would surface later
    // as an unusable direction. The ratio needs no test of its own, since it travels in w and
    // setMoveAroundPoint checks all four components.
    if (!checkFloat("setMoveAroundPointHeading", "the angle", angle)) return;
    Vector d = heading(angle);
    d.w = ratio;
    setMoveAroundPoint(d, point);
}

// Stores the handle and joint rather than a position, and does not test whether the object exists.
// aroundPoint keeps its earlier value.
void SceneObjectMoveControl::setMoveAroundObject(const Vector& direction, std::int32_t object, std::int32_t joint) {
    if (!canSetMoveMode(AroundTarget) || !checkDirection("setMoveAroundObject", direction)) return;
    setMoveMode(AroundTarget);
    targetObject = object;
    targetJoint = joint;
    inputDirection = {direction.x, direction.y, direction.z, 0.0f};
    inputRatio = direction.w;
}

// Fills the same fields as setMoveAroundObject; the mode alone tells the two requests apart.
void SceneObjectMoveControl::setMoveAroundObjectLevel(const Vector& direction, std::int32_t object,
                                                      std::int32_t joint) {
    if (!canSetMoveMode(AroundTargetLevel) || !checkDirection("setMoveAroundObjectLevel", direction)) return;
    setMoveMode(AroundTargetLevel);
    targetObject = object;
    targetJoint = joint;
    inputDirection = {direction.x, direction.y, direction.z, 0.0f};
    inputRatio = direction.w;
}

void SceneObjectMoveControl::setMoveAroundObjectHeading(float angle, std::int32_t object, std::int32_t joint,
                                                        float ratio) {
    if (!checkFloat("setMoveAroundObjectHeading", "the angle", angle)) return;
    Vector d = heading(angle);
    d.w = ratio;
    setMoveAroundObject(d, object, joint);
}

void SceneObjectMoveControl::setMoveToPoint(const Vector& point, float ratio, std::uint32_t taskId) {
    if (!canSetMoveMode(ToPoint) || !checkPoint("setMoveToPoint", point) ||
        !checkFloat("setMoveToPoint", "the ratio", ratio)) {
        // The move will not start, so no arrival could ever free the poster of this id. Once
        // setMoveMode has accepted an id, releasing it is the control's duty and no longer this
        // method's.
        releaseTask(taskId);
        return;
    }
    setMoveMode(ToPoint, taskId);
    goalPoint = {point.x, point.y, point.z, 1.0f};
    inputRatio = ratio;
}

// The plain form of setJumpToPointAs: jump kind -1 and a zero facing vector.
void SceneObjectMoveControl::setJumpToPoint(const Vector& point, float extraHeight, std::uint32_t taskId) {
    setJumpToPointAs(-1, point, extraHeight, {0.0f, 0.0f, 0.0f, 0.0f}, taskId);
}

void SceneObjectMoveControl::setJumpToPointAs(std::int32_t kind, const Vector& point, float extraHeight,
                                              const Vector& facing, std::uint32_t taskId) {
    // Refused: nobody may wait on the id.
    if (!canSetMoveMode(JumpToPoint) || !checkPoint("setJumpToPoint", point) ||
        !checkFloat("setJumpToPoint", "the extra height", extraHeight) ||
        !(finite4(facing) || refuse("setJumpToPoint", "the facing", facing))) {
        releaseTask(taskId);
        return;
    }
    setMoveMode(JumpToPoint, taskId);
    // The jump works from its own copy of the gravity: a setGravity call made while it is under
    // way changes gravity[0] but not this value.
    jumpGravity = gravity[0];
    jumpExtraHeight = extraHeight;
    jumpElapsed = 0.0f;
    jumpKind = kind;
    goalPoint = {point.x, point.y, point.z, 1.0f};
    jumpFacing = facing;
    // A jump can be requested while another one is running, so the marks of the earlier jump's
    // progress are cleared as the start mark is raised.
    stateFlags_ |= kStateJumpStart;
    stateFlags_ &= ~(kStateJumpPlan | kStateJumpFlying);
}

// With directionOnly the matrix supplies just a facing: move mode, turn mode and targetMatrix stay
// as they are. Otherwise the matrix becomes the goal of both the movement and the turn. An
// identity matrix gives the forward direction (0, 0, 1).
void SceneObjectMoveControl::setMoveToMatrix(const Matrix44& matrix, bool directionOnly) {
    if (!finiteMatrix(matrix)) {
        // All sixteen values are tested, but the message prints row 3 alone, so the numbers shown
        // can look fine when the bad value sits in another row.
        refuse("setMoveToMatrix", "the matrix row 3", matrix.row[3]);
        return;
    }
    const Vector forward{matrix.row[2].x, matrix.row[2].y, matrix.row[2].z, 0.0f};
    if (directionOnly) {
        inputDirection = forward;
        inputRatio = 0.0f;
    } else {
        // Leaves before the shared assignments at the end, so a refused move does not change the
        // turn direction either.
        if (!canSetMoveMode(ToMatrix)) return;
        setMoveMode(ToMatrix);
        // Entered after the move mode is accepted, so that movement and turning head for the same
        // matrix together.
        enterTurnMode(ToTargetMatrix);
        targetMatrix = matrix;
        inputDirection = {0.0f, 0.0f, 0.0f, 0.0f};
        inputRatio = 1.0f;
    }
    turnDirection = forward;
    turnRatio = 0.0f;
    turnOffset = 0.0f;
}

// With finish false the ending work for the current mode is done but moveMode_ stays; with finish
// true the control also goes to Stop.
void SceneObjectMoveControl::stopMove(bool finish) {
    // Remembered because both the assignment below and setMoveMode overwrite moveMode_, and the
    // last line still needs to know that a jump was running.
    const std::int32_t was = moveMode_;
    if (was == ToPoint) releaseMoveTask();
    if (was == JumpToPoint) {
        endJumpToPoint(owner(), true);
        // Ended once: the mode change must not run the handling again.
        if (finish) moveMode_ = Stop;
    }
    if (finish) setMoveMode(Stop);
    // Has to follow setMoveMode, which clears this flag; set any earlier, it would be lost.
    if (was == JumpToPoint) stateFlags_ |= kStateJumpFinished;
}

// ---- Turn modes ----

void SceneObjectMoveControl::enterTurnMode(std::int32_t mode) {
    turnMode_ = mode;
    stateFlags_ &= ~kStateTurnFinished;
}

// Cancels the turn without marking it finished, whereas stopTurn marks the modes that have an end.
void SceneObjectMoveControl::stopTurning() {
    enterTurnMode(None);
    angularSpeed = 0.0f;
}

// The ratio is a parameter of its own here, so w of the direction is dropped. It is still tested,
// and a NaN in w refuses the whole request.
void SceneObjectMoveControl::turnToDirection(const Vector& direction, float ratio) {
    if (!checkDirection("turnToDirection", direction) || !checkFloat("turnToDirection", "the ratio", ratio)) return;
    enterTurnMode(ToDirection);
    turnDirection = {direction.x, direction.y, direction.z, 0.0f};
    turnRatio = ratio;
    turnOffset = 0.0f;
}

// The direction is converted to world space once, at the time of the request, so the target does
// not swing along as the owner turns towards it.
void SceneObjectMoveControl::turnToLocalDirection(const Vector& direction, float ratio) {
    if (!checkDirection("turnToLocalDirection", direction) ||
        !checkFloat("turnToLocalDirection", "the ratio", ratio))
        return;
    Matrix44 m;
    m.setIdentity();
    // Without an owner the matrix stays identity, and the local direction is taken as a world
    // direction.
    if (SceneObject* o = owner()) o->getPendingMatrix(&m);
    Vector world;
    m.transformDirection(world, {direction.x, direction.y, direction.z, 0.0f});
    enterTurnMode(ToLocalDirection);
    turnDirection = {world.x, world.y, world.z, 0.0f};
    turnRatio = ratio;
    turnOffset = 0.0f;
}

void SceneObjectMoveControl::turnToPoint(const Vector& point, float ratio) {
    if (!checkPoint("turnToPoint", point) || !checkFloat("turnToPoint", "the ratio", ratio)) return;
    enterTurnMode(ToPointTurn);
    turnPoint = {point.x, point.y, point.z, 1.0f};
    turnRatio = ratio;
    turnOffset = 0.0f;
}

// Fixes the point in world space at the time of the request, like turnToLocalDirection. For an
// unrotated owner at (10, 0, 0), the local point (0, 0, 5) becomes (10, 0, 5), and later movement
// of the owner does not shift it.
void SceneObjectMoveControl::turnToLocalPoint(const Vector& point, float ratio) {
    if (!checkPoint("turnToLocalPoint", point) || !checkFloat("turnToLocalPoint", "the ratio", ratio)) return;
    Matrix44 m;
    m.setIdentity();
    if (SceneObject* o = owner()) o->getPendingMatrix(&m);
    Vector world;
    m.transformPoint(world, point);
    enterTurnMode(ToLocalPoint);
    turnPoint = {world.x, world.y, world.z, 1.0f};
    turnRatio = ratio;
    turnOffset = 0.0f;
}

// Keeps the handle and joint so that the target can be followed as it moves; turnToObjectPosition,
// by contrast, reads the position once and keeps only the point.
void SceneObjectMoveControl::trackObject(std::int32_t object, float offset, std::int32_t joint, float ratio,
                                         float coneAngle) {
    if (!checkFloat("trackObject", "the offset", offset) || !checkFloat("trackObject", "the ratio", ratio) ||
        !checkFloat("trackObject", "the cone", coneAngle))
        return;
    enterTurnMode(TrackObject);
    trackedObject = object;
    trackedJoint = joint;
    turnRatio = ratio;
    turnOffset = offset;
    // Stored as a cosine, which shrinks as the cone widens: angle 0 gives 1, the value resetFields
    // also sets, and a quarter turn gives about 0.
    trackConeCos = std::cos(coneAngle);
    latchFlags &= ~1u;
}

void SceneObjectMoveControl::turnToObjectPosition(std::int32_t object, float offset, std::int32_t joint,
                                                  float ratio) {
    if (!checkFloat("turnToObjectPosition", "the offset", offset) ||
        !checkFloat("turnToObjectPosition", "the ratio", ratio))
        return;
    Scene* scene = Scene::getInstance();
    SceneObject* target = nullptr;
    // Here -1 stands for the owner itself, not for "no object". If no target is found the matrix
    // stays identity and the turn goes to the world origin.
    if (scene) target = object == -1 ? owner() : scene->findObject(object);
    Matrix44 m;
    m.setIdentity();
    if (target) target->getGlobalMatrix(&m);
    enterTurnMode(ToObjectPosition);
    turnPoint = {m.row[3].x, m.row[3].y, m.row[3].z, 1.0f};
    // The position is already taken, so a handle left by trackObject is dropped rather than kept
    // beside a fixed point.
    trackedObject = -1;
    trackedJoint = 0;
    turnRatio = ratio;
    turnOffset = offset;
}

// Like the three travel setters after it, this stores no direction, just a mode, a ratio and a
// zero offset. A turnDirection from an earlier request stays in its field.
void SceneObjectMoveControl::turnAlongTravel(float ratio) {
    if (!checkFloat("turnAlongTravel", "the ratio", ratio)) return;
    enterTurnMode(AlongTravel);
    turnRatio = ratio;
    turnOffset = 0.0f;
}

void SceneObjectMoveControl::turnAwayFromTravel(float ratio) {
    if (!checkFloat("turnAwayFromTravel", "the ratio", ratio)) return;
    enterTurnMode(AwayFromTravel);
    turnRatio = ratio;
    turnOffset = 0.0f;
}

void SceneObjectMoveControl::turnWithTravel(float ratio) {
    if (!checkFloat("turnWithTravel", "the ratio", ratio)) return;
    enterTurnMode(WithTravel);
    turnRatio = ratio;
    turnOffset = 0.0f;
}

void SceneObjectMoveControl::turnWithTravelAlt(float ratio) {
    if (!checkFloat("turnWithTravelAlt", "the ratio", ratio)) return;
    enterTurnMode(WithTravelAlt);
    turnRatio = ratio;
    turnOffset = 0.0f;
}

void SceneObjectMoveControl::stopTurn(bool reset) {
    const std::int32_t was = turnMode_;
    // Written directly because enterTurnMode would also clear a finished mark that is already set.
    if (reset) turnMode_ = None;
    // These four modes aim at a target fixed when the turn was requested, so they can be reported
    // as finished. Stopping any other mode, such as TrackObject or the travel modes, raises no
    // mark.
    if ((was == ToLocalDirection || was == ToPointTurn || was == ToLocalPoint || was == ToObjectPosition) &&
        !(stateFlags_ & kStateTurnFinished))
        stateFlags_ |= kStateTurnFinished;
}

// ---- Parameters ----

void SceneObjectMoveControl::setTargetDistanceRange(float minDistance, float maxDistance) {
    // Both values are tested before either is stored, so a bad maximum cannot leave a new minimum
    // beside the old maximum. The order of the two is not tested.
    if (!checkFloat("setTargetDistanceRange", "the minimum", minDistance) ||
        !checkFloat("setTargetDistanceRange", "the maximum", maxDistance))
        return;
    minTargetDistance = minDistance;
    maxTargetDistance = maxDistance;
}

void SceneObjectMoveControl::setMaxSpeed(float speed) {
    if (checkFloat("setMaxSpeed", "the speed", speed)) maxSpeed = speed;
}
void SceneObjectMoveControl::setSpeedScale(float scale) {
    if (checkFloat("setSpeedScale", "the scale", scale)) speedScale = scale;
}
void SceneObjectMoveControl::setRunThreshold(float speed) {
    if (checkFloat("setRunThreshold", "the speed", speed)) runThreshold = speed;
}
void SceneObjectMoveControl::setAcceleration(float a, float d) {
    if (!checkFloat("setAcceleration", "the acceleration", a) || !checkFloat("setAcceleration", "the deceleration", d))
        return;
    acceleration = a;
    deceleration = d;
}
void SceneObjectMoveControl::setTurnSpeedAux(float speed) {
    if (checkFloat("setTurnSpeedAux", "the speed", speed)) turnSpeedAux = speed;
}
void SceneObjectMoveControl::setTurnAcceleration(float a, float d) {
    if (!checkFloat("setTurnAcceleration", "the acceleration", a) ||
        !checkFloat("setTurnAcceleration", "the deceleration", d))
        return;
    turnAcceleration = a;
    turnDeceleration = d;
}
// Affects the next jump to a point, which copies gravity[0] when it starts.
void SceneObjectMoveControl::setGravity(float g) {
    if (checkFloat("setGravity", "the gravity", g)) gravity[0] = g;
}
// The limit is kept apart from maxSpeed and applies through its flag, so dropping the flag brings
// maxSpeed back without anyone having saved it. Option 26 sets the same flags.
void SceneObjectMoveControl::setSpeedLimit(float speed) {
    if (!checkFloat("setSpeedLimit", "the speed", speed)) return;
    speedLimit = speed;
    stateFlags_ |= kStateSpeedLimit;
    stateFlags_ &= ~kStateRestoreLimit;
}
void SceneObjectMoveControl::setTurnSpeedOverride(float speed) {
    if (!checkFloat("setTurnSpeedOverride", "the speed", speed)) return;
    turnSpeedOverride = speed;
    stateFlags_ |= kStateTurnOverride;
}
void SceneObjectMoveControl::releaseDisplacement() {
    stateFlags_ &= ~kStateHoldDisplacement;
    acceptedDisplacement = {0.0f, 0.0f, 0.0f, 1.0f};
}

namespace {
void setRamp(float ramp[3], float target, float time) {
    ramp[1] = target;
    if (time > 0.0f) {
        ramp[2] = (target - ramp[0]) / time;
    } else {
        ramp[0] = target;
        ramp[2] = 0.0f;
    }
}
}  // namespace

void SceneObjectMoveControl::setSpeedMultiplier(float target, float time) {
    if (checkFloat("setSpeedMultiplier", "the target", target) && checkFloat("setSpeedMultiplier", "the time", time))
        setRamp(speedMultiplier, target, time);
}
void SceneObjectMoveControl::setTurnMultiplier(float target, float time) {
    if (checkFloat("setTurnMultiplier", "the target", target) && checkFloat("setTurnMultiplier", "the time", time))
        setRamp(turnMultiplier, target, time);
}

// The speed limit replaces maxSpeed and may be higher than it. With maxSpeed 2.5 and a limit of 4
// the result is 4, but an actor whose motion state value is 1 gets 2.5. A limit of 1 gives 1 in
// both cases, and a null owner counts as no actor.
float SceneObjectMoveControl::getMaxSpeed(SceneObject* owner) const {
    if (!(stateFlags_ & kStateSpeedLimit)) return maxSpeed;
    SceneActor* a = owner ? owner->asActor() : nullptr;
    if (a && a->getMotionStateValue() == 1 && speedLimit > maxSpeed) return maxSpeed;
    return speedLimit;
}

// The order is the priority: a quick turn beats the override, and the override beats the normal
// turn speed.
float SceneObjectMoveControl::getTurnSpeed() const {
    if (stateFlags_ & kStateQuickTurn) return 6.0f;
    if (stateFlags_ & kStateTurnOverride) return turnSpeedOverride;
    return turnSpeedValue;
}

float SceneObjectMoveControl::getTurnOffset() const {
    return (stateFlags_ & kStateOffsetOverride) ? turnOffsetOverride : turnOffset;
}

// Most codes come in pairs that raise and clear one flag: 0 and 23, 1 and 24, 2 and 25, 4 and 28,
// 26 and 27, 49 and 50. Clearing leaves the stored number in its field, where it has no effect
// without the flag. An unknown code returns false and changes nothing.
bool SceneObjectMoveControl::applyOption(std::int32_t code, std::int32_t value) {
    constexpr float kDegrees = 3.14159265f / 180.0f;
    switch (code) {
        case 0: stateFlags_ |= kStateNoMove; return true;
        case 1: stateFlags_ |= kStateNoTurn; return true;
        case 2: stateFlags_ |= kStateOption2; return true;
        case 4:
            // The value is in whole degrees, so 180 is stored as about 3.14159 radians. No finite
            // check is needed, since it starts as an integer.
            turnSpeedOverride = static_cast<float>(value) * kDegrees;
            stateFlags_ |= kStateTurnOverride;
            return true;
        case 23: stateFlags_ &= ~kStateNoMove; return true;
        case 24: stateFlags_ &= ~kStateNoTurn; return true;
        case 25: stateFlags_ &= ~kStateOption2; return true;
        case 26:
            // Unlike codes 4 and 49 this is a plain speed, so it is converted to float without the
            // degree factor.
            speedLimit = static_cast<float>(value);
            stateFlags_ |= kStateSpeedLimit;
            stateFlags_ &= ~kStateRestoreLimit;
            return true;
        case 27: stateFlags_ &= ~kStateSpeedLimit; return true;
        case 28: stateFlags_ &= ~kStateTurnOverride; return true;
        case 49:
            turnOffsetOverride = static_cast<float>(value) * kDegrees;
            stateFlags_ |= kStateOffsetOverride;
            return true;
        case 50: stateFlags_ &= ~kStateOffsetOverride; return true;
        default:
            reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                             "[MoveControl] option code %d does not exist; nothing changes", code);
            return false;
    }
}

// The speed limit and the turn speed override survive unless all is true. Flags are cleared but
// the stored values are not.
void SceneObjectMoveControl::clearOptions(bool all) {
    stateFlags_ &= ~(kStateNoMove | kStateNoTurn | kStateOption2 | kStateOffsetOverride);
    if (all) stateFlags_ &= ~(kStateSpeedLimit | kStateTurnOverride);
}

// ---- Physical motions ----

void SceneObjectMoveControl::setPush(const Vector& direction, float speed) {
    if (!checkPoint("setPush", direction) || !checkFloat("setPush", "the speed", speed)) return;
    push.set(direction, speed);
    stateFlags_ |= kStatePush;
}

// Combines with the push already held, where setPush replaces it. The flag is raised here too, so
// adding also works when no push was running.
void SceneObjectMoveControl::addPush(const Vector& direction, float speed) {
    if (!checkPoint("addPush", direction) || !checkFloat("addPush", "the speed", speed)) return;
    push.add(direction, speed);
    stateFlags_ |= kStatePush;
}

void SceneObjectMoveControl::clearPush() {
    push.speed = 0.0f;
    stateFlags_ &= ~kStatePush;
}

void SceneObjectMoveControl::setPushFriction(float friction) {
    if (checkFloat("setPushFriction", "the friction", friction)) push.friction = friction;
}

namespace {
// A zero vector gives zero instead of a division by zero, so a fall set with no direction adds no
// velocity. (3, 0, 4) becomes (0.6, 0, 0.8).
Vector unit(const Vector& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? Vector(v.x / l, v.y / l, v.z / l, 1.0f) : Vector(0.0f, 0.0f, 0.0f, 1.0f);
}
}  // namespace

void SceneObjectMoveControl::setFallVelocity(SceneObject*, const Vector& direction, float speed) {
    if (!checkPoint("setFallVelocity", direction) || !checkFloat("setFallVelocity", "the speed", speed)) return;
    // A jump to a point keeps control of the motion: the velocity is dropped, the plan flag is
    // raised, and the fall state is left alone.
    if (moveMode_ == JumpToPoint) {
        stateFlags_ |= kStateJumpPlan;
        return;
    }
    const Vector d = unit(direction);
    // Only the direction of the vector counts, not its length: (0, 2, 0) with speed 3 gives (0, 3,
    // 0).
    fall.velocity = {d.x * speed, d.y * speed, d.z * speed, 1.0f};
    fall.state = 1;
    // A set velocity begins a new fall, so its time and glide count start again; addFallVelocity
    // leaves both running.
    fall.timeInState = 0.0f;
    fall.glideCount = 0;
    stateFlags_ |= kStateFall | kStateFallStarted;
}

void SceneObjectMoveControl::addFallVelocity(SceneObject*, const Vector& direction, float speed) {
    if (!checkPoint("addFallVelocity", direction) || !checkFloat("addFallVelocity", "the speed", speed)) return;
    if (moveMode_ == JumpToPoint) {
        stateFlags_ |= kStateJumpPlan;
        return;
    }
    const Vector d = unit(direction);
    // Falling at (0, -4, 0) and adding (0, 1, 0) with speed 6 gives (0, 2, 0), which isAirborne
    // then counts as rising.
    fall.velocity = {fall.velocity.x + d.x * speed, fall.velocity.y + d.y * speed, fall.velocity.z + d.z * speed,
                     1.0f};
    fall.state = 1;
    stateFlags_ |= kStateFall | kStateFallStarted;
}

void SceneObjectMoveControl::clearFall() {
    // Zeroed along with the flag because addFallVelocity adds to whatever is stored here; the old
    // speed would otherwise return with the next one.
    fall.velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    stateFlags_ &= ~kStateFall;
}

void SceneObjectMoveControl::setFallGravityDirection(const Vector& direction) {
    if (checkPoint("setFallGravityDirection", direction)) fall.gravityDirection = direction;
}

void SceneObjectMoveControl::setFallAccelerations(float rising, float falling, float apex, float apexSpeed,
                                                  float blendTime) {
    // All five are tested before the first is stored, so the set changes as a whole or not at all.
    for (float v : {rising, falling, apex, apexSpeed, blendTime})
        if (!checkFloat("setFallAccelerations", "a value", v)) return;
    fall.risingAcceleration = rising;
    fall.fallingAcceleration = falling;
    fall.apexAcceleration = apex;
    fall.apexSpeedThreshold = apexSpeed;
    fall.blendTime = blendTime;
}

void SceneObjectMoveControl::setFallDrag(float drag) {
    if (checkFloat("setFallDrag", "the drag", drag)) fall.drag = drag;
}

void SceneObjectMoveControl::startSlide(const Vector& direction) {
    if (!checkPoint("startSlide", direction)) return;
    // The flag follows the answer of slide.start: a start that is turned down also clears the flag
    // of a slide that was already marked as running.
    if (slide.start(direction))
        stateFlags_ |= kStateSlide;
    else
        stateFlags_ &= ~kStateSlide;
}

void SceneObjectMoveControl::endSlide() {
    slide.stop();
    stateFlags_ &= ~kStateSlide;
}

void SceneObjectMoveControl::setSlideDefaults(float speed, float distance, float mass, float friction) {
    for (float v : {speed, distance, mass, friction})
        if (!checkFloat("setSlideDefaults", "a value", v)) return;
    slide.defaults = {speed, distance, mass, friction};
}

void SceneObjectMoveControl::startJump(SceneObject* owner) {
    startJumpWith(owner, 0.0f, 0.0f, 0.0f, -1);
}

void SceneObjectMoveControl::startJumpWith(SceneObject* owner, float swayX, float swayZ, float period,
                                           std::int32_t timeSource) {
    for (float v : {swayX, swayZ, period})
        if (!checkFloat("startJump", "a sway value", v)) return;
    // The height passed to jump.start comes from the owner's pending matrix, and is 0 when there
    // is no owner.
    Matrix44 m;
    m.setIdentity();
    if (owner) owner->getPendingMatrix(&m);
    // Read before jump.start, which works on the same jump, so that it describes the situation
    // before this request.
    const bool wasIdle = jump.s.state == -1 || !(stateFlags_ & kStateJump);
    // A start that is turned down leaves the sway, the time source and the flags of the current
    // jump as they were.
    if (!jump.start(m.row[3].y)) return;
    // Sway is given to a jump that starts from idle. One started during another jump gets zero
    // sway, while its period and time source are still taken over.
    jump.active.swayX = wasIdle ? swayX : 0.0f;
    jump.active.swayZ = wasIdle ? swayZ : 0.0f;
    jump.active.swayPeriod = period;
    jump.timeSource = timeSource;
    stateFlags_ |= kStateJump | kStateJumpStarted;
}

void SceneObjectMoveControl::endJump() {
    jump.stop();
    stateFlags_ &= ~kStateJump;
}

// Either pointer may be null to skip that part. Both are filled even when no jump runs, so the
// returned flag decides whether the values are current.
bool SceneObjectMoveControl::getJumpState(MoveControlJumpState* out, MoveControlJumpParams* params) const {
    if (out) *out = jump.s;
    if (params) *params = jump.active;
    return (stateFlags_ & kStateJump) != 0;
}

void SceneObjectMoveControl::clearFallAndJump() {
    clearFall();
    endJump();
}

bool SceneObjectMoveControl::isAirborne() const {
    // Counts a fall while it still moves upward; a fall with zero or downward velocity is not
    // airborne by this test.
    if ((stateFlags_ & kStateFall) && fall.velocity.y > 0.0f) return true;
    if ((stateFlags_ & kStateJump) && jump.s.state != -1) return true;
    // jumpElapsed is 0 when the jump is requested, so the owner counts as airborne once some jump
    // time has passed.
    return moveMode_ == JumpToPoint && jumpElapsed > 0.0f;
}

// ---- The command rows ----

void SceneObjectMoveControl::setOptionBit(std::int32_t word, std::int32_t bit, bool on) {
    // A word or bit out of range is ignored without a report. The bit test also keeps the shift
    // below 32, beyond which its result would be undefined.
    if (word < 0 || word >= kOptionWords || bit < 0 || bit > 31) return;
    optionWords_[word] = on ? optionWords_[word] | (1u << bit) : optionWords_[word] & ~(1u << bit);
}

// Switches a bit of stateFlags_ directly, without the value a setter would store with it. Raising
// the speed limit bit this way, for example, makes getMaxSpeed use whatever speedLimit was stored
// last.
void SceneObjectMoveControl::setFlagBit(std::int32_t bit, bool on) {
    if (bit < 0 || bit > 31) return;
    stateFlags_ = on ? stateFlags_ | (1u << bit) : stateFlags_ & ~(1u << bit);
}

void SceneObjectMoveControl::moveAlong(const SceneValue16& vector, const SceneValue16&) {
    setMoveDirection(vector.asVector());
}

void SceneObjectMoveControl::moveToward(const SceneValue16& move, const SceneValue16& position, std::int32_t target,
                                        std::int32_t node) {
    // With a target the position is ignored; -1 selects the fixed point instead. In both cases w
    // of the move vector is the ratio.
    if (target != -1) return setMoveAroundObject(move.asVector(), target, node);
    setMoveAroundPoint(move.asVector(), position.asVector());
}

void SceneObjectMoveControl::moveRelativeTo(std::int32_t target, const SceneValue16& move, std::int32_t value) {
    setMoveAroundObjectLevel(move.asVector(), target, value);
}

void SceneObjectMoveControl::moveToPoint(const Vector& position, std::int32_t value, std::uint32_t taskId) {
    // The command's word is the ratio as a float; one that is no ratio in (0, 1] (0, a small
    // integer) moves at full speed.
    float ratio;
    // Copies the bits instead of converting the number: 0x3F000000 becomes 0.5, while the integer
    // 1 becomes a tiny denormal, fails isnormal and ends as 1. NaN and infinity fail it too, so
    // the ratio check in setMoveToPoint cannot refuse the result.
    std::memcpy(&ratio, &value, sizeof ratio);
    if (!std::isnormal(ratio) || ratio <= 0.0f || ratio > 1.0f) ratio = 1.0f;
    setMoveToPoint(position, ratio, taskId);
}

void SceneObjectMoveControl::writeTranslation(const SceneObject& owner, Vector& row, bool snapToGround) const {
    const Vector& p = owner.currentBlock().requestedPosition;
    row = {p.x, p.y, p.z, 1.0f};
    if (snapToGround) detail::logAbsentOnce("the move control's ground snap");
}

// reset is passed on as directionOnly: true changes just the directions, false also starts the
// move to the matrix.
void SceneObjectMoveControl::setBase(const Matrix44& matrix, bool reset) {
    setMoveToMatrix(matrix, reset);
}

// Passes each command to the setter that checks it. Commands 69, 74 and 81 take a second value
// from b; the others use a alone or no value.
void SceneObjectMoveControl::setTuning(std::int32_t command, const SceneValue16& a, const SceneValue16& b) {
    switch (command) {
        case 69: return setTargetDistanceRange(a.asFloat(), b.asFloat());
        case 71: return setMaxSpeed(a.asFloat());
        case 72: return setSpeedScale(a.asFloat());
        case 73: return setRunThreshold(a.asFloat());
        case 74: return setAcceleration(a.asFloat(), b.asFloat());
        case 75: return setSpeedLimit(a.asFloat());
        case 76: return clearSpeedLimit();
        case 77: return setTurnSpeedOverride(a.asFloat());
        case 78: return clearTurnSpeedOverride();
        case 79:
            if (checkFloat("setTurnSpeed", "the speed", a.asFloat())) turnSpeedValue = a.asFloat();
            return;
        case 80: return setTurnSpeedAux(a.asFloat());
        case 81: return setTurnAcceleration(a.asFloat(), b.asFloat());
        case 130: return setGravity(a.asFloat());
        default:
            detail::logAbsentOnce("the move control's other tuning values");
            return;
    }
}

void SceneObjectMoveControl::setTurnMode(std::int32_t mode, const SceneValue16& a, const SceneValue16& b,
                                         const SceneValue16& c) {
    // Reads one word of a value as the bits of a float, for commands that pack several numbers
    // into one value.
    const auto f = [](const SceneValue16& v, int i) {
        float out;
        std::memcpy(&out, &v.words[i], sizeof out);
        return out;
    };
    switch (mode) {
        case None: return stopTurning();
        case ToDirection: return turnToDirection(a.asVector(), b.asFloat());
        case ToLocalDirection: return turnToLocalDirection(a.asVector(), b.asFloat());
        case ToPointTurn: return turnToPoint(a.asVector(), b.asFloat());
        case ToLocalPoint: return turnToLocalPoint(a.asVector(), b.asFloat());
        // b packs offset, ratio and cone angle in its first three words; the handle and the joint
        // are integers and come from a and c.
        case TrackObject: return trackObject(a.asInt(), f(b, 0), c.asInt(), f(b, 1), f(b, 2));
        case ToObjectPosition: return turnToObjectPosition(a.asInt(), f(b, 0), c.asInt(), f(b, 1));
        case AlongTravel: return turnAlongTravel(a.asFloat());
        case AwayFromTravel: return turnAwayFromTravel(b.asFloat());
        case WithTravel: return turnWithTravel(b.asFloat());
        case WithTravelAlt: return turnWithTravelAlt(b.asFloat());
        // ToTargetMatrix has no case and ends here: it needs a matrix, and setMoveToMatrix enters
        // it together with one.
        default:
            reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                             "[MoveControl] turn mode %d has no setter; nothing changes", mode);
            return;
    }
}

void SceneObjectMoveControl::subControl(std::int32_t command, const SceneValue16& a, const SceneValue16& b) {
    // May be null. startJump then starts from height 0, and the two fall setters do not use the
    // argument.
    SceneObject* owner = this->owner();
    const auto f = [](const SceneValue16& v, int i) {
        float out;
        std::memcpy(&out, &v.words[i], sizeof out);
        return out;
    };
    switch (command) {
        case 102: return setPush(a.asVector(), b.asFloat());
        case 103: return addPush(a.asVector(), b.asFloat());
        case 104: return clearPush();
        case 105: return setPushMass(a.asFloat());
        case 106: return setPushFriction(a.asFloat());
        case 107: return setFallVelocity(owner, a.asVector(), b.asFloat());
        case 108: return addFallVelocity(owner, a.asVector(), b.asFloat());
        case 109: return clearFall();
        case 110: return setFallGravityDirection(a.asVector());
        // Five numbers do not fit in one value, so the three accelerations come from a, and the
        // apex speed and blend time from b.
        case 111: return setFallAccelerations(f(a, 0), f(a, 1), f(a, 2), f(b, 0), f(b, 1));
        case 112: return setFallDrag(a.asFloat());
        case 113: return startJump(owner);
        case 114: {
            MoveControlJumpParams p;
            p.startKind = static_cast<std::int32_t>(f(b, 0));
            p.value = f(a, 0);
            p.hangTime = f(a, 1);
            p.risingGravity = f(a, 2);
            p.fallingGravity = f(a, 3);
            p.swayX = static_cast<float>(static_cast<std::int32_t>(b.words[1]));
            p.swayZ = static_cast<float>(static_cast<std::int32_t>(b.words[2]));
            return setJumpDefaults(p);
        }
        case 115: return endJump();
        case 116: return startSlide(a.asVector());
        case 117: {
            const Vector v = a.asVector();
            // The four components are separate numbers here, not a vector: speed, distance, mass
            // and friction, in that order.
            return setSlideDefaults(v.x, v.y, v.z, v.w);
        }
        case 118: return endSlideRun();
        case 119: return endSlide();
        default:
            detail::logAbsentOnce("the move control's other motion commands");
            return;
    }
}

// Reports a zero vector, w included, and returns 0 whatever the arguments are. out is written
// without a test, so it must not be null.
std::int32_t SceneObjectMoveControl::getPoint(std::int32_t, std::int32_t, Vector* out) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return 0;
}

// Records the request in lastJump_ and starts no motion itself. Fields of the other kinds keep
// their old values, so kind tells which ones belong to the latest request, and count shows a new
// request even when all its numbers repeat.
void SceneObjectMoveControl::startArcJump(float dxPerFrame, float dzPerFrame, float frames, std::int32_t target) {
    lastJump_.kind = JumpStart::kArc;
    lastJump_.dxPerFrame = dxPerFrame;
    lastJump_.dzPerFrame = dzPerFrame;
    lastJump_.frames = frames;
    lastJump_.target = target;
    ++lastJump_.count;
}

void SceneObjectMoveControl::startJumpInPlace() {
    lastJump_.kind = JumpStart::kInPlace;
    ++lastJump_.count;
}

void SceneObjectMoveControl::setUpJump(const Vector& down, const Vector& up, float speed) {
    lastJump_.kind = JumpStart::kSetUp;
    lastJump_.down = down;
    lastJump_.up = up;
    lastJump_.speed = speed;
    ++lastJump_.count;
}

}  // namespace vireo::scene
