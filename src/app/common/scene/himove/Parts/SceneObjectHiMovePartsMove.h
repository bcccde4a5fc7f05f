// The move parts of the movement controls: the move units that steer the owner's move
// control toward a direction or a point (turn-then-walk steering and the obstacle avoidance
// of walking characters), and the ground part that owns a move unit and a jump unit and runs
// them each frame by its move type.
#pragma once
#include <app/common/scene/himove/SceneFormationAI.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsJump.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>

#include <cstddef>
#include <cstdint>

namespace vireo::scene {

class SceneObject;
class SceneObjectTargetMove;

// The trace of the move-to-point steering: while its switch is on, each step appends one
// 64-byte record (owner position, direction, forward axis, target point) to a block of
// 8,192 bytes, at most 128 records. The actor interface makes the block and hands it here
// (null: none, nothing is written).
constexpr std::size_t kMoveToPosTraceBlockSize = 8192;
constexpr std::int32_t kMoveToPosTraceRecords = 128;
void setMoveToPosTraceBlock(void* block);
void setMoveToPosTraceSwitch(bool on);
std::int32_t moveToPosTraceCount();

class SceneObjectHiMoveMoveBase {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    static constexpr std::uint8_t kActive = 0x1;

    SceneObjectHiMoveMoveBase() = default;
    virtual ~SceneObjectHiMoveMoveBase() = default;
    virtual void setTarget(const Vector&) {}
    virtual Vector getTarget() const { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    void start(const Vector& target) {
        setTarget(target);
        setActive(true);
    }
    virtual Vector getOffset(SceneObject*) const { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    virtual bool prepare(SceneObject*, SceneObjectTargetMove*) { return true; }
    virtual void resetMove() {}
    // Stops the owner's movement.
    virtual void halt(SceneObject* owner);
    virtual std::int32_t step(SceneObject*, SceneObjectTargetMove*, std::int32_t) { return 0; }
    virtual void finish(SceneObject*) {}
    virtual bool isUsable() const { return true; }
    void setActive(bool on) { moveFlags = static_cast<std::uint8_t>(on ? (moveFlags | kActive) : (moveFlags & ~kActive)); }
    // Active from the first word of a value.
    void setActiveFrom(const HiMoveParamValue& v) { setActive((v.words[0] & 1u) != 0); }
    bool isActive() const { return (moveFlags & kActive) != 0; }
    virtual void releaseHandle() {}
    virtual void setParam(std::int32_t, std::int32_t, const HiMoveParamValue&) {}
    virtual void getParam(std::int32_t, std::int32_t, HiMoveParamValue*) const {}
    virtual std::int32_t getParamCount() const { return 0; }
    // No move unit has a look position: each reports that it must not be called.
    virtual void setLookPosition(const Vector&);
    virtual bool getLookPosition(Vector*) const;
    virtual bool isEnabeleLookPosition() const;
    virtual void enabeleLookPosition(bool);
    virtual Vector getTargetPoint() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    virtual void setTargetPoint(const Vector&) {}
    virtual float getAuxValue() const { return 0.0f; }

    std::uint8_t moveFlags = 0;

private:
    HiMoveInstanceCounted<HiMoveCounter::MoveBase> counted_;
};

class SceneObjectHiMoveMoveDirVector : public SceneObjectHiMoveMoveBase {
public:
    static constexpr std::uint8_t kHalted = 0x2;
    static constexpr std::uint8_t kHaltStopsMove = 0x4;
    static constexpr std::uint8_t kHaltStopsTurn = 0x8;

    explicit SceneObjectHiMoveMoveDirVector(bool halted = false)
        : dirFlags(halted ? kHalted : 0) {}
    // A direction whose x lies outside -1.1..1.1 (or that is not finite) stops the program:
    // callers from outside test it first (isValidDirection).
    void setTarget(const Vector& direction) override;
    Vector getTarget() const override { return direction; }
    Vector getOffset(SceneObject*) const override { return direction; }
    std::int32_t step(SceneObject* owner, SceneObjectTargetMove* control, std::int32_t flag) override;
    void finish(SceneObject* owner) override;
    static bool isValidDirection(const Vector& d) { return hiMoveIsFinite(d) && d.x >= -1.1f && d.x <= 1.1f; }

    bool isHalted() const { return (dirFlags & kHalted) != 0; }
    void setHalted(bool on) { setBit(kHalted, on); }
    bool getHaltStopsMove() const { return (dirFlags & kHaltStopsMove) != 0; }
    void setHaltStopsMove(bool on) { setBit(kHaltStopsMove, on); }
    bool getHaltStopsTurn() const { return (dirFlags & kHaltStopsTurn) != 0; }
    void setHaltStopsTurn(bool on) { setBit(kHaltStopsTurn, on); }

    // w is the speed ratio.
    Vector direction{268435456.0f, 268435456.0f, 268435456.0f, 1.0f};
    std::uint8_t dirFlags;

private:
    void setBit(std::uint8_t bit, bool on) { dirFlags = static_cast<std::uint8_t>(on ? (dirFlags | bit) : (dirFlags & ~bit)); }
    HiMoveInstanceCounted<HiMoveCounter::MoveDirVector> counted_;
};

class SceneObjectHiMoveMoveToPos : public SceneObjectHiMoveMoveBase {
public:
    static constexpr std::uint8_t kTurning = 0x1;
    static constexpr std::uint8_t kTurnSide = 0x2;
    static constexpr std::uint8_t kAvoiding = 0x4;
    static constexpr std::uint8_t kAvoidSide = 0x8;
    static constexpr std::uint8_t kSideStepping = 0x10;
    static constexpr float kTurnFactorLimit = 5.0f;
    // The avoidance probe skips frames of this interval (1/32 s units).
    static constexpr std::uint32_t kProbeInterval = 5;

    // A point that is not finite stops the program: callers from outside test it first.
    void setTarget(const Vector& point) override;
    Vector getTarget() const override { return targetPoint; }
    Vector getOffset(SceneObject* owner) const override;
    std::int32_t step(SceneObject* owner, SceneObjectTargetMove* control, std::int32_t flag) override;
    void finish(SceneObject* owner) override;
    // Parameter 0: the target point, and the unit becomes active (a point that is not
    // finite is refused with a report).
    void setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& v) override;
    void getParam(std::int32_t kind, std::int32_t id, HiMoveParamValue* out) const override;
    std::int32_t getParamCount() const override { return 1; }
    Vector getTargetPoint() const override { return targetPoint; }
    void setTargetPoint(const Vector& point) override { setTarget(point); }

    // The heading change of one step: the angle to turn by for the cosine dot between the
    // facing and the wanted direction and the step's limit; the turn factor grows while a
    // turn goes on (faster for character kinds 4 and 5), never past 5.0, and goes back to
    // 1.0 on a small turn or while motion flag 9 holds.
    static float headingStep(float dot, float maxStep, std::int32_t charaKind, bool motionFlag9, float* turnRateFactor);

    Vector targetPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float turnRateFactor = 1.0f;
    std::int32_t value = 0;
    float avoidTime = 0.0f;
    float wobblePhase = 0.0f;
    float avoidBoost = 1.0f;
    Vector sideDirection{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t axisState = 0;
    std::uint8_t stepFlags = 0;

private:
    void avoidObstacles(SceneObject* owner, Vector* movePoint, float dist, float size, bool running);
    void clearAvoidance() {
        avoidTime = 0.0f;
        stepFlags = static_cast<std::uint8_t>(stepFlags & ~kAvoiding);
    }
    HiMoveInstanceCounted<HiMoveCounter::MoveToPos> counted_;
};

// The move part of the target-move controls; the bodies forward to the units.
class SceneObjectMoveToTargetBase {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    virtual ~SceneObjectMoveToTargetBase() = default;
    virtual bool init(SceneObject*, SceneObjectTargetMove*) { return false; }
    virtual void reset(SceneObject*, SceneObjectTargetMove*) {}
    virtual void step(SceneObject*, SceneObjectTargetMove*) {}
    virtual void moveTo(const Vector&) {}
    virtual void onDetach(SceneObject*, SceneObjectTargetMove*) {}
    virtual void setParam(std::int32_t, std::int32_t, const HiMoveParamValue&) {}
    virtual void getParam(std::int32_t, std::int32_t, HiMoveParamValue*) const {}
    virtual std::int32_t getParamCount() const { return 0; }
    virtual std::int32_t getMoveType() const { return 0; }
    virtual void setMoveType(std::int32_t) {}
    virtual void applyMoveType(std::int32_t, SceneObjectTargetMove*) {}
    virtual SceneObjectHiMoveMoveBase* getMoveUnit() const { return nullptr; }
    virtual SceneObjectHiMoveJumpBase* getJumpUnit() const { return nullptr; }
    virtual void setSpeedValue(float) {}
    virtual void setArrivalMargin(float) {}
};

class SceneObjectHiMoveGround : public SceneObjectMoveToTargetBase {
public:
    static constexpr std::uint8_t kGroundFlag0 = 0x1;
    static constexpr std::uint8_t kGroundFlag1 = 0x2;  // the unit steps run only while set

    ~SceneObjectHiMoveGround() override;
    bool init(SceneObject* owner, SceneObjectTargetMove* control) override;
    void reset(SceneObject* owner, SceneObjectTargetMove* control) override;
    void step(SceneObject* owner, SceneObjectTargetMove* control) override;
    void moveTo(const Vector& point) override {
        if (moveUnit) moveUnit->start(point);
    }
    void onDetach(SceneObject* owner, SceneObjectTargetMove*) override { restoreActorMoveType(owner); }
    virtual SceneObjectHiMoveJumpBase* createJumpUnit() { return nullptr; }
    virtual SceneObjectHiMoveMoveBase* createMoveUnit() { return nullptr; }
    bool loadJump(SceneObject* owner);
    bool prepareMove(SceneObject* owner, SceneObjectTargetMove* control);
    SceneObjectHiMoveJumpBase* getJumpUnit() const override { return jumpUnit; }
    SceneObjectHiMoveMoveBase* getMoveUnit() const override { return moveUnit; }
    bool getGroundFlag0() const { return (groundFlags & kGroundFlag0) != 0; }
    void setGroundFlag0(bool on) { setGroundBit(kGroundFlag0, on); }
    bool getGroundFlag1() const { return (groundFlags & kGroundFlag1) != 0; }
    void setGroundFlag1(bool on) { setGroundBit(kGroundFlag1, on); }
    void setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& v) override;
    void getParam(std::int32_t kind, std::int32_t id, HiMoveParamValue* out) const override;
    std::int32_t getParamCount() const override;
    std::int32_t getMoveType() const override { return moveType; }
    // Move types 1 and 4 follow a leader in formation: the AI starts over.
    void setMoveType(std::int32_t type) override {
        moveType = type;
        if (type == 1 || type == 4) formation_.reset();
    }
    void applyMoveType(std::int32_t type, SceneObjectTargetMove* control) override;
    void haltMove(SceneObject* owner) {
        if (moveUnit) moveUnit->halt(owner);
    }
    float getSpeedValue() const { return speedValue; }
    void setSpeedValue(float v) override { speedValue = v; }
    float getArrivalMargin() const { return arrivalMargin; }
    void setArrivalMargin(float v) override { arrivalMargin = v; }
    // False when no heading is set (400).
    bool getHeading(float* degrees) const;
    void setHeading(std::int16_t degrees) { heading = degrees; }
    void saveActorMoveType(SceneObject* owner);
    void restoreActorMoveType(SceneObject* owner);
    bool isActorMoveTypeUnsaved() const { return savedActorMoveType == 5; }
    bool stepMoveUnit(SceneObject* owner, SceneObjectTargetMove* control);
    std::int32_t steer(SceneObject* owner, SceneObjectTargetMove* control);
    const SceneFormationAI& formation() const { return formation_; }

    SceneObjectHiMoveJumpBase* jumpUnit = nullptr;
    SceneObjectHiMoveMoveBase* moveUnit = nullptr;
    float speedValue = 0.0f;
    float arrivalMargin = 1.0f;
    std::int16_t heading = 400;
    std::uint8_t groundFlags = kGroundFlag0 | kGroundFlag1;
    std::int32_t moveType = 0;
    std::int32_t savedActorMoveType = 5;

private:
    void setGroundBit(std::uint8_t bit, bool on) {
        groundFlags = static_cast<std::uint8_t>(on ? (groundFlags | bit) : (groundFlags & ~bit));
    }
    SceneFormationAI formation_;
};

class SceneObjectHiMoveGroundPosition : public SceneObjectHiMoveGround {
public:
    SceneObjectHiMoveJumpBase* createJumpUnit() override { return new SceneObjectHiMoveTargetJump; }
    SceneObjectHiMoveMoveBase* createMoveUnit() override { return new SceneObjectHiMoveMoveToPos; }

private:
    HiMoveInstanceCounted<HiMoveCounter::GroundPosition> counted_;
};

}  // namespace vireo::scene
