// The move control of a scene object: it moves the object in one of its move modes and turns
// it in one of its turn modes every frame, with tuning values, option bit words and four
// sub-controllers, each with an active bit in the flag word. The object names it by control
// handle in the scene's control table. This is the state the scene commands set; the frame
// work that moves and turns the object belongs to the movement layer and is not built yet.
// Called under the owning object's lock.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/SceneObjectControl.h>
#include <app/common/scene/SceneValue.h>

#include <cstdint>

namespace vireo::scene {

class SceneObjectMoveControl : public ISceneObjectControl {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

    enum MoveMode : std::int32_t {
        kMoveStopped = 0,
        kMoveAlongVector = 1,
        kMoveToward = 2,
        kMoveToPoint = 3,
        kMoveMode4 = 4,
        kMoveRelativeToTarget = 8,
        kMoveStopped2 = 9,
    };
    // Flag word bits.
    static constexpr std::uint32_t kFlagSub2Mode4 = 1u << 5;
    static constexpr std::uint32_t kFlagGround = 1u << 7;
    static constexpr std::uint32_t kFlagSub4 = 1u << 8;
    static constexpr std::uint32_t kFlagSub2 = (1u << 9) | (1u << 10);
    static constexpr std::uint32_t kFlagSub3 = 1u << 11;
    static constexpr std::int32_t kOptionWords = 4;

    SceneObjectMoveControl();
    ~SceneObjectMoveControl() override;
    void update(SceneObject* object, std::int32_t group, std::int32_t arg) override {}

    // Option bit words: a bit outside the words is the caller's to refuse.
    virtual void setOptionBit(std::int32_t word, std::int32_t bit, bool on);
    virtual void setFlagBit(std::int32_t bit, bool on);
    // Move modes; the targets and points the modes keep.
    virtual void setMoveMode(std::int32_t mode);
    virtual void moveAlong(const SceneValue16& vector, const SceneValue16& value);
    virtual void moveToward(const SceneValue16& move, const SceneValue16& position, std::int32_t target,
                            std::int32_t node);
    virtual void moveRelativeTo(std::int32_t target, const SceneValue16& move, std::int32_t value);
    // Keeps the task id until the object arrives (0: none).
    virtual void moveToPoint(const Vector& position, std::int32_t value, std::uint32_t taskId);
    virtual void setBase(const Matrix44& matrix, bool reset);
    // Tuning values by command: the move control's own meanings.
    virtual void setTuning(std::int32_t command, const SceneValue16& a, const SceneValue16& b);
    // Turn modes 0..10 with their target, speed and value slots.
    virtual void setTurnMode(std::int32_t mode, const SceneValue16& a, const SceneValue16& b,
                             const SceneValue16& c);
    // Sub-controller commands: the command id names the operation; the active bits follow it.
    virtual void subControl(std::int32_t command, const SceneValue16& a, const SceneValue16& b);

    std::int32_t moveMode() const { return moveMode_; }
    std::int32_t turnMode() const { return turnMode_; }
    std::uint32_t flagWord() const { return flags_; }
    std::uint32_t optionWord(std::int32_t word) const { return optionWords_[word]; }
    std::uint32_t taskId() const { return taskId_; }
    // The task id, which the control no longer holds.
    std::uint32_t takeTaskId();

    // ---- What the scene API reads and writes directly (no command, no lock) ----
    static constexpr std::uint32_t kFlagSpeedCap = 1u << 18;
    static constexpr std::uint32_t kFlagTurnOverride = 1u << 19;
    static constexpr std::uint32_t kFlagSpeedCapReleased = 1u << 24;
    Vector storedVector{0.0f, 0.0f, 0.0f, 1.0f};
    float storedValue = 0.0f;
    float speedCap = 0.0f;
    float turnSpeedOverride = 0.0f;
    // The point of the index (0..19) for the value: 0 with zeros until the movement layer
    // keeps its points.
    virtual std::int32_t getPoint(std::int32_t index, std::int32_t value, Vector* out);

    // ---- Locomotion values the actor's movement layer reads and writes ----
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
    virtual float getMoveSpeed() const { return moveSpeed_; }
    virtual void setMoveSpeed(float speed) { moveSpeed_ = speed; }
    // Radians per time unit.
    virtual void setTurnSpeed(float speed) { turnSpeed_ = speed; }
    float turnSpeed() const { return turnSpeed_; }
    // The wanted movement: x, y, z and its magnitude in w.
    Vector steerVector{0.0f, 0.0f, 0.0f, 0.0f};
    JumpRecord jumpRecord;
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
    float moveSpeed_ = 0.0f;
    float turnSpeed_ = 0.0f;
    JumpStart lastJump_;
    std::int32_t moveMode_ = kMoveStopped;
    std::int32_t turnMode_ = 0;
    std::uint32_t flags_ = 0;
    std::uint32_t optionWords_[kOptionWords] = {};
    std::uint32_t taskId_ = 0;
    bool sub4Armed_ = false;
};

}  // namespace vireo::scene
