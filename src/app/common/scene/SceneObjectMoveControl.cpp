// The move control's state as the scene commands set it.
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneLocal.h>
#include <app/common/scene/SceneObjectMoveControl.h>

namespace vireo::scene {

SceneObjectMoveControl::SceneObjectMoveControl() = default;

// With no scene instance left, the id is dropped without a release.
SceneObjectMoveControl::~SceneObjectMoveControl() {
    // A move that never arrived still frees its poster.
    if (taskId_)
        if (Scene* scene = Scene::getInstance()) scene->releaseTaskId(takeTaskId());
}

// Clears the id as it hands it over, so a later mode change or the destructor cannot release the
// same id twice.
std::uint32_t SceneObjectMoveControl::takeTaskId() {
    const std::uint32_t id = taskId_;
    taskId_ = 0;
    return id;
}

void SceneObjectMoveControl::setOptionBit(std::int32_t word, std::int32_t bit, bool on) {
    // An index outside the words changes nothing, and the bit check keeps the shift below 32. Word
    // 1, bit 3, on sets 0x8 in optionWords_[1].
    if (word < 0 || word >= kOptionWords || bit < 0 || bit > 31) return;
    optionWords_[word] = on ? optionWords_[word] | (1u << bit) : optionWords_[word] & ~(1u << bit);
}

void SceneObjectMoveControl::setFlagBit(std::int32_t bit, bool on) {
    if (bit < 0 || bit > 31) return;
    flags_ = on ? flags_ | (1u << bit) : flags_ & ~(1u << bit);
}

// The old mode is tested before it is overwritten, because only a point move gives up its id here.
// Setting kMoveToPoint again keeps the id, so moveToPoint can compare it with the new one.
void SceneObjectMoveControl::setMoveMode(std::int32_t mode) {
    // Leaving the point move frees its poster.
    if (moveMode_ == kMoveToPoint && mode != kMoveToPoint && taskId_)
        if (Scene* scene = Scene::getInstance()) scene->releaseTaskId(takeTaskId());
    moveMode_ = mode;
}

// Only the mode is recorded; the vector and the value are not kept.
void SceneObjectMoveControl::moveAlong(const SceneValue16&, const SceneValue16&) {
    setMoveMode(kMoveAlongVector);
}

void SceneObjectMoveControl::moveToward(const SceneValue16&, const SceneValue16&, std::int32_t, std::int32_t) {
    setMoveMode(kMoveToward);
}

void SceneObjectMoveControl::moveRelativeTo(std::int32_t, const SceneValue16&, std::int32_t) {
    setMoveMode(kMoveRelativeToTarget);
}

void SceneObjectMoveControl::moveToPoint(const Vector&, std::int32_t, std::uint32_t taskId) {
    setMoveMode(kMoveToPoint);
    // Covers a point move that replaces another. If id 5 is held and 7 arrives, 5 is released and
    // 7 stored; if 5 arrives again nothing is released; if 0 arrives, 5 is released and no id is
    // held.
    if (taskId_ && taskId_ != taskId)
        if (Scene* scene = Scene::getInstance()) scene->releaseTaskId(takeTaskId());
    taskId_ = taskId;
}

// Writes through out unconditionally, so it must not be null.
std::int32_t SceneObjectMoveControl::getPoint(std::int32_t, std::int32_t, Vector* out) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return 0;
}

void SceneObjectMoveControl::setBase(const Matrix44&, bool) {
    detail::logAbsentOnce("the move control's base matrix (movement layer)");
}

void SceneObjectMoveControl::setTuning(std::int32_t, const SceneValue16&, const SceneValue16&) {
    detail::logAbsentOnce("the move control's tuning values (movement layer)");
}

void SceneObjectMoveControl::setTurnMode(std::int32_t mode, const SceneValue16&, const SceneValue16&,
                                         const SceneValue16&) {
    turnMode_ = mode;
}

void SceneObjectMoveControl::subControl(std::int32_t command, const SceneValue16&, const SceneValue16&) {
    switch (command) {
        case 102:
        case 103:
            flags_ |= kFlagGround;
            break;
        case 104:
            flags_ &= ~kFlagGround;
            break;
        case 107:
        case 108:
            if (moveMode_ == kMoveMode4) flags_ |= kFlagSub2Mode4;
            flags_ |= kFlagSub2;
            break;
        case 109:
            // Clears bit 9 alone: after command 107 the pair reads 0x600, and after 109 bit 10
            // remains as 0x400.
            flags_ &= ~(1u << 9);
            break;
        case 115:
            flags_ &= ~kFlagSub3;
            break;
        case 116:
            flags_ |= kFlagSub4;
            sub4Armed_ = false;
            break;
        case 118:
            // Arms only while the active bit is clear. Command 116 sets the bit and disarms, and
            // 119 drops both.
            if (!(flags_ & kFlagSub4)) sub4Armed_ = true;
            break;
        case 119:
            flags_ &= ~kFlagSub4;
            sub4Armed_ = false;
            break;
        default:
            detail::logAbsentOnce("the move control's sub-controller values (movement layer)");
            break;
    }
}

// Writes only the arc's own fields. The vectors and speed of an earlier set-up stay in the record,
// so a reader must choose fields by kind. The count goes up with each start, which tells two
// identical jumps apart.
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
