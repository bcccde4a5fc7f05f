// The low-level locomotion of a scene actor: once per frame (control row 7) it turns a request
// (walk in a direction, around a target, to a point, jump to a point, snap to a matrix, face a
// direction, a point or an object) into a displacement and a rotation of its owner, and adds
// the physical motions (push, fall, slide, vertical jump). Setters run under the owner's lock
// (the owner's forwarding members and the scene commands take it); update runs on the scene
// update task with neither the owner's lock nor the control lock held. Every value handed to a
// setter is checked: a non-finite or out-of-range one is refused with a report and the previous
// request stays. Units: metres, seconds, radians.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/object/MoveControlMotions.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/core/SceneValue.h>

#include <cstdint>

namespace vireo::scene {

class SceneActor;

class SceneObjectMoveControl : public SceneObjectControl<SceneObjectMoveControl, SceneObject> {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

    enum MoveMode : std::int32_t {
        Stop = 0,
        Direction = 1,
        AroundTarget = 2,
        ToPoint = 3,
        JumpToPoint = 4,
        DirectionCopy = 6,
        ToMatrix = 7,
        AroundTargetLevel = 8,
        HardStop = 9,
    };
    enum TurnMode : std::int32_t {
        None = 0,
        ToDirection = 1,
        ToLocalDirection = 2,
        ToPointTurn = 3,
        ToLocalPoint = 4,
        TrackObject = 5,
        ToObjectPosition = 6,
        AlongTravel = 7,
        AwayFromTravel = 8,
        WithTravel = 9,
        WithTravelAlt = 10,
        WithTravelAlways = 11,
        ToTargetMatrix = 12,
    };
    // The names the scene's command rows were written with.
    static constexpr std::int32_t kMoveStopped = Stop;
    static constexpr std::int32_t kMoveAlongVector = Direction;
    static constexpr std::int32_t kMoveToward = AroundTarget;
    static constexpr std::int32_t kMoveToPoint = ToPoint;
    static constexpr std::int32_t kMoveMode4 = JumpToPoint;
    static constexpr std::int32_t kMoveRelativeToTarget = AroundTargetLevel;
    static constexpr std::int32_t kMoveStopped2 = HardStop;

    // State flag bits.
    static constexpr std::uint32_t kStateJumpFinished = 1u << 2;
    static constexpr std::uint32_t kStateTurnFinished = 1u << 3;
    static constexpr std::uint32_t kStateJumpStart = 1u << 4;
    static constexpr std::uint32_t kStateJumpPlan = 1u << 5;
    static constexpr std::uint32_t kStateJumpFlying = 1u << 6;
    static constexpr std::uint32_t kStatePush = 1u << 7;
    static constexpr std::uint32_t kStateSlide = 1u << 8;
    static constexpr std::uint32_t kStateFall = 1u << 9;
    static constexpr std::uint32_t kStateFallStarted = 1u << 10;
    static constexpr std::uint32_t kStateJump = 1u << 11;
    static constexpr std::uint32_t kStateJumpStarted = 1u << 12;
    static constexpr std::uint32_t kStateSpeedMultiplier = 1u << 13;
    static constexpr std::uint32_t kStateTurnMultiplier = 1u << 14;
    static constexpr std::uint32_t kStateNoMove = 1u << 15;
    static constexpr std::uint32_t kStateNoTurn = 1u << 16;
    static constexpr std::uint32_t kStateOption2 = 1u << 17;
    static constexpr std::uint32_t kStateSpeedLimit = 1u << 18;
    static constexpr std::uint32_t kStateTurnOverride = 1u << 19;
    static constexpr std::uint32_t kStateQuickTurn = 1u << 20;
    static constexpr std::uint32_t kStateOffsetOverride = 1u << 22;
    static constexpr std::uint32_t kStateHoldDisplacement = 1u << 23;
    static constexpr std::uint32_t kStateRestoreLimit = 1u << 24;
    // The command rows' names of the motion bits.
    static constexpr std::uint32_t kFlagSub2Mode4 = kStateJumpPlan;
    static constexpr std::uint32_t kFlagGround = kStatePush;
    static constexpr std::uint32_t kFlagSub4 = kStateSlide;
    static constexpr std::uint32_t kFlagSub2 = kStateFall | kStateFallStarted;
    static constexpr std::uint32_t kFlagSub3 = kStateJump;
    static constexpr std::uint32_t kFlagSpeedCap = kStateSpeedLimit;
    static constexpr std::uint32_t kFlagTurnOverride = kStateTurnOverride;
    static constexpr std::uint32_t kFlagSpeedCapReleased = kStateRestoreLimit;
    // Option bits (word 0).
    static constexpr std::uint32_t kOptionAccelerate = 1u << 0;
    static constexpr std::uint32_t kOptionTurnAccelerate = 1u << 1;
    static constexpr std::uint32_t kOptionSkipMove = 1u << 3;
    static constexpr std::uint32_t kOptionSkipTurn = 1u << 4;
    static constexpr std::uint32_t kOptionVerticalOnly = 1u << 5;
    static constexpr std::int32_t kOptionWords = 4;

    // Owner events posted through scene command 145.
    static constexpr std::int32_t kEventJumpStart = 0x10206;
    static constexpr std::int32_t kEventJumpStartKind = 0x1020f;
    static constexpr std::int32_t kEventSlideBrake = 0x10302;
    static constexpr std::int32_t kEventJumpHang = 0x10303;
    static constexpr std::int32_t kEventJumpFall = 0x10304;

    SceneObjectMoveControl();
    ~SceneObjectMoveControl() override;

    // A new control in the scene's control table (its record owns it, flag bit 3): its id, or
    // -1 without a scene or a free slot.
    static std::int32_t createMoveControl();

    void update(SceneObject* owner, std::int32_t row, std::int32_t zero) override;
    // Gives every field its reset value.
    void onAttach(SceneObject* owner) override;
    // The update with a given frame step (the update takes the owner's).
    void updateWithStep(SceneObject* owner, float dt);
    // The object whose requests the control serves: set by attaching, by every update and by
    // the scene's command rows before they call a setter.
    void bindOwner(std::int32_t handle) { ownerHandle_ = handle; }
    SceneObject* owner() const;

    // ---- Move modes ----
    bool canSetMoveMode(std::int32_t mode) const { return moveMode_ != JumpToPoint || mode == HardStop; }
    // Releases the held task id, ends a jump to a point, stores the mode (5 and unknown modes
    // are refused with a report).
    virtual void setMoveMode(std::int32_t mode, std::uint32_t taskId = 0);
    void stopMoving();
    void hardStop();
    void setMoveDirection(const Vector& direction);
    void setMoveHeading(float angle, float ratio);
    void setMoveAroundPoint(const Vector& direction, const Vector& point);
    void setMoveAroundPointHeading(float angle, const Vector& point, float ratio);
    void setMoveAroundObject(const Vector& direction, std::int32_t object, std::int32_t joint);
    void setMoveAroundObjectLevel(const Vector& direction, std::int32_t object, std::int32_t joint);
    void setMoveAroundObjectHeading(float angle, std::int32_t object, std::int32_t joint, float ratio);
    void setMoveToPoint(const Vector& point, float ratio, std::uint32_t taskId);
    void setJumpToPoint(const Vector& point, float extraHeight, std::uint32_t taskId);
    void setJumpToPointAs(std::int32_t kind, const Vector& point, float extraHeight, const Vector& facing,
                          std::uint32_t taskId);
    void setMoveToMatrix(const Matrix44& matrix, bool directionOnly);
    void stopMove(bool finish);

    // ---- Turn modes ----
    void stopTurning();
    void turnToDirection(const Vector& direction, float ratio);
    void turnToLocalDirection(const Vector& direction, float ratio);
    void turnToPoint(const Vector& point, float ratio);
    void turnToLocalPoint(const Vector& point, float ratio);
    void trackObject(std::int32_t object, float offset, std::int32_t joint, float ratio, float coneAngle);
    void turnToObjectPosition(std::int32_t object, float offset, std::int32_t joint, float ratio);
    void turnAlongTravel(float ratio);
    void turnAwayFromTravel(float ratio);
    void turnWithTravel(float ratio);
    void turnWithTravelAlt(float ratio);
    void stopTurn(bool reset);

    // ---- Speed and turn parameters ----
    void setTargetDistanceRange(float minDistance, float maxDistance);
    void setMaxSpeed(float speed);
    void setSpeedScale(float scale);
    void setRunThreshold(float speed);
    void setAcceleration(float acceleration, float deceleration);
    void setTurnSpeedAux(float speed);
    void setTurnAcceleration(float acceleration, float deceleration);
    void setGravity(float g);
    void setSpeedLimit(float speed);
    void clearSpeedLimit() { stateFlags_ &= ~kStateSpeedLimit; }
    void restoreSpeedLimit() { stateFlags_ |= kStateRestoreLimit; }
    void setTurnSpeedOverride(float speed);
    void clearTurnSpeedOverride() { stateFlags_ &= ~kStateTurnOverride; }
    void requestQuickTurn() { stateFlags_ |= kStateQuickTurn; }
    void holdDisplacement() { stateFlags_ |= kStateHoldDisplacement; }
    void releaseDisplacement();
    void setSpeedMultiplier(float target, float time);
    void setTurnMultiplier(float target, float time);
    float getMaxSpeed(SceneObject* owner) const;
    float getTurnSpeed() const;
    float getTurnOffset() const;
    // Options from actions (whole degrees or metres per second in value); an unknown code is
    // refused with a report.
    bool applyOption(std::int32_t code, std::int32_t value);
    void clearOptions(bool all);

    // ---- Physical motions ----
    void setPush(const Vector& direction, float speed);
    void addPush(const Vector& direction, float speed);
    void clearPush();
    void setPushMass(float mass) { push.setMass(mass); }
    void setPushFriction(float friction);
    void setFallVelocity(SceneObject* owner, const Vector& direction, float speed);
    void addFallVelocity(SceneObject* owner, const Vector& direction, float speed);
    void clearFall();
    void setFallGravityDirection(const Vector& direction);
    void setFallAccelerations(float rising, float falling, float apex, float apexSpeed, float blendTime);
    void setFallDrag(float drag);
    Vector getFallVelocity() const { return fall.velocity; }
    std::int32_t getFallState() const { return fall.state; }
    void startSlide(const Vector& direction);
    void endSlide();
    void setSlideDefaults(float speed, float distance, float mass, float friction);
    void endSlideRun() {
        if (slide.state == 0) slide.stopRequest = 1;
    }
    void startJump(SceneObject* owner);
    void startJumpWith(SceneObject* owner, float swayX, float swayZ, float period, std::int32_t timeSource);
    void endJump();
    void setJumpDefaults(const MoveControlJumpParams& params) { jump.defaults = params; }
    const MoveControlJumpParams& getJumpDefaults() const { return jump.defaults; }
    bool getJumpState(MoveControlJumpState* out, MoveControlJumpParams* params) const;
    float getJumpTime() const { return jump.clock; }
    void setJumpTime(float t) { jump.clock = t; }
    void clearFallAndJump();
    bool isAirborne() const;

    // ---- Read-outs ----
    std::int32_t moveMode() const { return moveMode_; }
    std::int32_t turnMode() const { return turnMode_; }
    std::uint32_t flagWord() const { return stateFlags_; }
    std::uint32_t optionWord(std::int32_t word) const { return optionWords_[word]; }
    std::uint32_t taskId() const { return moveTaskId_; }
    // The task id, which the control no longer holds.
    std::uint32_t takeTaskId();
    std::int32_t speedClass() const { return static_cast<std::int8_t>(speedClass_ << 4) >> 4; }
    std::int32_t previousSpeedClass() const { return static_cast<std::int8_t>(speedClass_) >> 4; }
    std::int32_t turnedThisFrame() const { return static_cast<std::int8_t>(turnedFlag_ << 4) >> 4; }
    Vector getLocalDisplacement() const { return localDisplacement; }
    Vector getWorldDisplacement() const { return worldDisplacement; }
    Vector getLocalTurnTarget() const { return localTurnTarget; }
    Vector getWorldTurnTarget() const { return worldTurnTarget; }
    // The walk threshold of the last update.
    float walkThreshold() const { return walkThreshold_; }

    // ---- The command rows' entries ----
    virtual void setOptionBit(std::int32_t word, std::int32_t bit, bool on);
    virtual void setFlagBit(std::int32_t bit, bool on);
    virtual void moveAlong(const SceneValue16& vector, const SceneValue16& value);
    virtual void moveToward(const SceneValue16& move, const SceneValue16& position, std::int32_t target,
                            std::int32_t node);
    virtual void moveRelativeTo(std::int32_t target, const SceneValue16& move, std::int32_t value);
    virtual void moveToPoint(const Vector& position, std::int32_t value, std::uint32_t taskId);
    // Commands 58-61: reset keeps the mode and takes only the facing (setMoveToMatrix with
    // directionOnly), otherwise the control moves to the matrix.
    virtual void setBase(const Matrix44& matrix, bool reset);
    virtual void setTuning(std::int32_t command, const SceneValue16& a, const SceneValue16& b);
    // Commands 82-92: turn modes 0..10 with their slots.
    virtual void setTurnMode(std::int32_t mode, const SceneValue16& a, const SceneValue16& b,
                             const SceneValue16& c);
    // Commands 102-119: the physical motions.
    virtual void subControl(std::int32_t command, const SceneValue16& a, const SceneValue16& b);
    virtual std::int32_t getPoint(std::int32_t index, std::int32_t value, Vector* out);

    // ---- Fields other layers read and write ----
    Matrix44 targetMatrix;
    Vector upAxis{0.0f, 1.0f, 0.0f, 0.0f};
    Vector travelDirection{0.0f, 0.0f, 1.0f, 0.0f};
    float travelSpeed = 0.0f;
    Vector inputDirection{0.0f, 0.0f, 1.0f, 0.0f};
    float inputRatio = 0.0f;
    Vector aroundPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector goalPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector turnAxis{0.0f, 1.0f, 0.0f, 0.0f};
    float angularSpeed = 0.0f;
    Vector turnDirection{0.0f, 0.0f, 1.0f, 0.0f};
    float turnRatio = 0.0f;
    Vector turnPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector velocity{0.0f, 0.0f, 0.0f, 1.0f};
    Vector movedDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float movedSpeed = 1.0f;
    Vector lastUp{0.0f, 0.0f, 0.0f, 0.0f};
    float lastTurnAngle = 1.0f;
    Vector localDisplacement{0.0f, 0.0f, 1.0f, 0.0f};
    float localSpeed = 0.0f;
    Vector worldDisplacement{0.0f, 0.0f, 1.0f, 0.0f};
    Vector localTurnTarget{0.0f, 0.0f, 1.0f, 1.0f};
    Vector worldTurnTarget{0.0f, 0.0f, 1.0f, 1.0f};
    Vector jumpVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector jumpStart{0.0f, 0.0f, 0.0f, 1.0f};
    Vector acceptedDisplacement{0.0f, 0.0f, 0.0f, 1.0f};
    Vector jumpFacing{0.0f, 0.0f, 0.0f, 0.0f};
    float maxSpeed = 2.5f;
    float speedLimit = 2.5f;
    float speedScale = 1.0f;
    float runThreshold = 5.5f;
    float acceleration = 40.0f;
    float deceleration = 40.0f;
    std::int32_t targetObject = -1;
    std::int32_t targetJoint = 0;
    float minTargetDistance = -1.0f;
    float maxTargetDistance = -1.0f;
    float turnSpeedValue = 6.2831855f;
    float turnSpeedOverride = 6.2831855f;
    float turnSpeedAux = 1.5707964f;
    float turnAcceleration = 50.265484f;
    float turnDeceleration = 50.265484f;
    float turnOffset = 0.0f;
    float turnOffsetOverride = 0.0f;
    std::int32_t trackedObject = -1;
    std::int32_t trackedJoint = 0;
    float jumpElapsed = 0.0f;
    float jumpTotalTime = 0.0f;
    float jumpApexTime = 0.0f;
    float jumpExtraHeight = 0.0f;
    float jumpGravity = 9.8f;
    std::int32_t jumpKind = -1;
    std::uint32_t extraTaskId = 0;
    // current, target, rate
    float speedMultiplier[3] = {1.0f, 1.0f, 0.0f};
    float turnMultiplier[3] = {1.0f, 1.0f, 0.0f};
    float mountTimer = 0.0f;
    std::uint32_t latchFlags = 0;
    Vector ownerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float trackConeCos = 1.0f;
    MoveControlPush push;
    MoveControlFall fall;
    MoveControlSlide slide;
    MoveControlJump jump;

    // What the scene API reads and writes directly: a stored vector and value.
    Vector storedVector{0.0f, 0.0f, 0.0f, 1.0f};
    float storedValue = 0.0f;

    // ---- What the actor's movement layer reads and writes ----
    // The translation the control last asked for its owner (synchronised into the owner's
    // current transform), as a matrix row with w 1. The ground snap waits for a ground query
    // of the layout: with it asked, the row is written unsnapped and that is said once.
    void writeTranslation(const SceneObject& owner, Vector& row, bool snapToGround) const;
    // The jump record: a status word (not 0: no arc), the height, the flat time, the rising
    // and falling gravity and the horizontal offsets.
    struct JumpRecord {
        std::int32_t status = 0;
        float height = 0.0f;
        float flatTime = 0.0f;
        float riseGravity = 9.8f;
        float fallGravity = 9.8f;
        float dx = 0.0f;
        float dz = 0.0f;
    };
    // The last jump started: an arc (horizontal speeds per frame, duration in frames and the
    // target handle), one in place, or the set-up vectors with their start speed.
    struct JumpStart {
        enum Kind : std::int32_t { kNone = 0, kArc = 1, kInPlace = 2, kSetUp = 3 };
        std::int32_t kind = kNone;
        float dxPerFrame = 0.0f;
        float dzPerFrame = 0.0f;
        float frames = 0.0f;
        std::int32_t target = -1;
        Vector down{0.0f, 0.0f, 0.0f, 1.0f};
        Vector up{0.0f, 0.0f, 0.0f, 1.0f};
        float speed = 0.0f;
        std::int32_t count = 0;
    };
    // The actor's movement layer sets the maximum speed and the turn speed (radians per second).
    virtual float getMoveSpeed() const { return maxSpeed; }
    virtual void setMoveSpeed(float speed) { maxSpeed = speed; }
    virtual void setTurnSpeed(float speed) { turnSpeedValue = speed; }
    float turnSpeed() const { return turnSpeedValue; }
    // The wanted movement: x, y, z and its magnitude in w.
    Vector steerVector{0.0f, 0.0f, 0.0f, 0.0f};
    JumpRecord jumpRecord;
    // [0] is the gravity of a jump to a point.
    float gravity[2] = {9.8f, 9.8f};
    virtual void startArcJump(float dxPerFrame, float dzPerFrame, float frames, std::int32_t target);
    virtual void startJumpInPlace();
    virtual void setUpJump(const Vector& down, const Vector& up, float speed);
    const JumpStart& lastJump() const { return lastJump_; }
    // Told of every state request of its actor.
    virtual void notifyStateRequest() { ++stateRequestNotices; }
    std::int32_t stateRequestNotices = 0;
    // The reset of its move state (the MOVE handler's direction change).
    virtual void resetMoveState() { ++moveStateResets; }
    std::int32_t moveStateResets = 0;

private:
    struct Frame;
    void resetFields();
    // A report (role 22) naming the operation and the refused value; answers false.
    bool refuse(const char* operation, const char* what, const Vector& v) const;
    bool checkDirection(const char* operation, const Vector& v) const;
    bool checkPoint(const char* operation, const Vector& v) const;
    bool checkFloat(const char* operation, const char* what, float v) const;
    void releaseMoveTask();
    void endJumpToPoint(SceneObject* owner, bool landingTest);
    void enterTurnMode(std::int32_t mode);
    Vector heading(float angle) const;

    // The frame's steps (SceneObjectMoveControlSteps.cpp).
    void moveStep(Frame& f);
    void steer(Frame& f, Vector dir, float ratio, bool copy);
    void applyDisplacement(Frame& f, Vector delta);
    void jumpStep(Frame& f);
    void turnStep(Frame& f);
    bool turnToward(Frame& f, const Vector& target, float ratio);
    void noneTurnStep(Frame& f);
    void postEvent(Frame& f, std::int32_t event, std::int32_t value) const;

    std::int32_t ownerHandle_ = -1;
    std::uint32_t stateFlags_ = 0;
    std::uint32_t optionWords_[kOptionWords] = {};
    std::uint32_t moveTaskId_ = 0;
    std::int32_t moveMode_ = Stop;
    std::int32_t turnMode_ = None;
    std::uint8_t speedClass_ = 0xFF;
    std::uint8_t turnedFlag_ = 0xFF;
    float walkThreshold_ = 0.11f;
    JumpStart lastJump_;
};

}  // namespace vireo::scene
