// The scene API's move-control family: each operation posts one command with the object in
// slot 0 and its values in the table's slot order, and four direct operations on an actor's
// move control. Values pass unchecked: the move control checks them when the command runs.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>

namespace vireo::scene::api {

using namespace detail;

// Like the other posting calls here, this wraps its arguments in slots, hands them to postChecked
// with the command number and returns that result unchanged. Nothing on the object has changed
// when the call returns; the effect comes when the command runs, so code that reads the object
// straight afterwards may still see the old state.
std::uint32_t PostCommand49(std::int32_t object, std::int32_t value) {
    return postChecked(49, object, i32(value));
}
// The argument is a bit index, not a mask. Set and clear are two separate commands, 50 here and 53
// in ClearObjectMoveOptionBit, so the number must be kept in step with the direction.
std::uint32_t SetObjectMoveOptionBit(std::int32_t object, std::int32_t bit) {
    return postChecked(50, object, i32(bit));
}
std::uint32_t ClearObjectMoveOptionBit(std::int32_t object, std::int32_t bit) {
    return postChecked(53, object, i32(bit));
}
std::uint32_t PostCommand52(std::int32_t object, std::int32_t value) {
    return postChecked(52, object, i32(value));
}
// Sends the float through f32 rather than i32, so the fraction survives: 1.5 must not arrive as 1.
// Unlike SetObjectMoveSpeedCap further down, this takes effect only when command 71 runs.
std::uint32_t SetObjectMoveSpeed(std::int32_t object, float speed) {
    return postChecked(71, object, f32(speed));
}
std::uint32_t PostCommand72(std::int32_t object, float value) {
    return postChecked(72, object, f32(value));
}
std::uint32_t PostCommand74(std::int32_t object, float a, float b) {
    return postChecked(74, object, f32(a), f32(b));
}
std::uint32_t SetObjectTurnSpeed(std::int32_t object, float speed) {
    return postChecked(79, object, f32(speed));
}
std::uint32_t PostCommand80(std::int32_t object, float value) {
    return postChecked(80, object, f32(value));
}
std::uint32_t PostCommand81(std::int32_t object, float a, float b) {
    return postChecked(81, object, f32(a), f32(b));
}
std::uint32_t PostCommand69(std::int32_t object, float a, float b) {
    return postChecked(69, object, f32(a), f32(b));
}

// Slot 1 is filled with a fixed 0 that the caller cannot change, whereas StopObjectTurn sends the
// object alone.
std::uint32_t StopObjectMove(std::int32_t object) {
    return postChecked(57, object, i32(0));
}
std::uint32_t SetObjectMoveDirection(std::int32_t object, const Vector& direction) {
    return postChecked(62, object, vec(direction));
}
std::uint32_t MoveObjectTowardPosition(std::int32_t object, const Vector& move, const Vector& position) {
    return postChecked(64, object, vec(move), vec(position));
}
// The slot layout differs from the parameter order: speed comes last in the call but travels
// beside angle in slot 1, and the position follows in slot 2.
std::uint32_t MoveObjectTowardPositionAtAngle(std::int32_t object, float angle, const Vector& position,
                                              float speed) {
    // Both floats share one slot as raw words, so bitsOf is needed; an ordinary conversion to an
    // integer would drop their fractions.
    return postChecked(65, object, words(bitsOf(angle), bitsOf(speed)), vec(position));
}
// The target goes into slot 1 ahead of the move vector, although the call takes them the other way
// round. Reordering the slots to match the parameters would put a handle where the command reads a
// vector.
std::uint32_t MoveObjectTowardTarget(std::int32_t object, const Vector& move, std::int32_t target,
                                     std::int32_t node) {
    return postChecked(66, object, i32(target), vec(move), i32(node));
}
std::uint32_t MoveObjectByDirection(std::int32_t object, const Vector& move, std::int32_t target,
                                    std::int32_t value) {
    return postChecked(67, object, i32(target), vec(move), i32(value));
}
// Four slots after regrouping: object, target, the angle and speed words, then node. The speed is
// again last in the call but second word of slot 2.
std::uint32_t MoveObjectTowardTargetAtAngle(std::int32_t object, float angle, std::int32_t target,
                                            std::int32_t node, float speed) {
    return postChecked(68, object, i32(target), words(bitsOf(angle), bitsOf(speed)), i32(node));
}
// The value takes slot 1 and the position slot 2, the reverse of the parameter order.
std::uint32_t MoveObjectToPoint(std::int32_t object, const Vector& position, std::int32_t value) {
    return postChecked(70, object, i32(value), vec(position));
}

std::uint32_t StopObjectTurn(std::int32_t object) {
    return postChecked(82, object);
}
// This and the next three calls share one layout, a vector in slot 1 and the speed in slot 2. Only
// the command number, 83 to 86, tells direction from position and local from not local, so a wrong
// number would still post a well-formed command.
std::uint32_t TurnObjectToDirection(std::int32_t object, const Vector& direction, float speed) {
    return postChecked(83, object, vec(direction), f32(speed));
}
std::uint32_t TurnObjectToLocalDirection(std::int32_t object, const Vector& direction, float speed) {
    return postChecked(84, object, vec(direction), f32(speed));
}
std::uint32_t TurnObjectToPosition(std::int32_t object, const Vector& position, float speed) {
    return postChecked(85, object, vec(position), f32(speed));
}
std::uint32_t TurnObjectToLocalPosition(std::int32_t object, const Vector& position, float speed) {
    return postChecked(86, object, vec(position), f32(speed));
}
// Shorthand for TurnObjectToTargetEx with its extra float fixed at 0. The argument order changes
// on the way, since the Ex form takes that float between target and node.
std::uint32_t TurnObjectToTarget(std::int32_t object, std::int32_t target, std::int32_t node, float speed,
                                 float angle) {
    return TurnObjectToTargetEx(object, target, 0.0f, node, speed, angle);
}
// Slot 2 packs three floats in the order a, speed, angle. TurnObjectToObject uses the same slot
// positions with only the first two words, so speed is the second word in both.
std::uint32_t TurnObjectToTargetEx(std::int32_t object, std::int32_t target, float a, std::int32_t node,
                                   float speed, float angle) {
    return postChecked(87, object, i32(target), words(bitsOf(a), bitsOf(speed), bitsOf(angle)), i32(node));
}
// The literal 0 stands where command 87 has its float a; it needs no bitsOf because 0.0f has all
// bits clear.
std::uint32_t TurnObjectToObject(std::int32_t object, std::int32_t target, std::int32_t node, float speed) {
    return postChecked(88, object, i32(target), words(0, bitsOf(speed)), i32(node));
}
// Sends an extra zero slot after the value, which modes 8 to 10 do not.
std::uint32_t TurnObjectMode7(std::int32_t object, float value) {
    return postChecked(89, object, f32(value), i32(0));
}
std::uint32_t TurnObjectMode8(std::int32_t object, float value) {
    return postChecked(90, object, f32(value));
}
std::uint32_t TurnObjectMode9(std::int32_t object, float value) {
    return postChecked(91, object, f32(value));
}
std::uint32_t TurnObjectMode10(std::int32_t object, float value) {
    return postChecked(92, object, f32(value));
}

std::uint32_t PostCommand98(std::int32_t object, std::int32_t value) {
    return postChecked(98, object, i32(value));
}
std::uint32_t PostCommand99(std::int32_t object, std::int32_t value, std::int32_t frames) {
    return postChecked(99, object, i32(value), i32(frames));
}
std::uint32_t SetObjectRequestedPosition(std::int32_t object, const Vector& position) {
    return postChecked(100, object, vec(position));
}
std::uint32_t SetActorLookValue(std::int32_t object, std::int32_t a, std::int32_t b) {
    return postChecked(101, object, i32(a), i32(b));
}
std::uint32_t PostCommand102(std::int32_t object, const Vector& vector, std::int32_t value) {
    return postChecked(102, object, vec(vector), i32(value));
}
std::uint32_t PostCommand104(std::int32_t object) {
    return postChecked(104, object);
}
std::uint32_t PostCommand106(std::int32_t object, std::int32_t value) {
    return postChecked(106, object, i32(value));
}
std::uint32_t PostCommand107(std::int32_t object, const Vector& vector, std::int32_t value) {
    return postChecked(107, object, vec(vector), i32(value));
}
std::uint32_t PostCommand109(std::int32_t object) {
    return postChecked(109, object);
}
// Spreads five floats over two vectors: a, b, c fill slot 1 and d, e start slot 2. The remaining
// places are constants, z of the second vector being 0 and both w being 1.
std::uint32_t PostCommand111(std::int32_t object, float a, float b, float c, float d, float e) {
    return postChecked(111, object, vec({a, b, c, 1.0f}), vec({d, e, 0.0f, 1.0f}));
}
std::uint32_t PostCommand112(std::int32_t object, std::int32_t value) {
    return postChecked(112, object, i32(value));
}
std::uint32_t PostCommand113(std::int32_t object) {
    return postChecked(113, object);
}
// The record must point to seven readable floats and is read before the call returns. Elements 1
// to 4 form the vector in slot 1. Slot 2 holds element 0 as raw float bits, then elements 5 and 6
// turned into whole numbers, cut toward zero: 2.9 becomes 2 and -1.5 becomes -1, sent as
// 0xFFFFFFFF. Those two must fit a 32-bit signed integer, because the conversion is undefined
// otherwise.
std::uint32_t PostCommand114(std::int32_t object, const float record[7]) {
    return postChecked(
        114, object, vec({record[1], record[2], record[3], record[4]}),
        words(bitsOf(record[0]), static_cast<std::uint32_t>(static_cast<std::int32_t>(record[5])),
              static_cast<std::uint32_t>(static_cast<std::int32_t>(record[6]))));
}
std::uint32_t PostCommand115(std::int32_t object) {
    return postChecked(115, object);
}
std::uint32_t PostCommand119(std::int32_t object) {
    return postChecked(119, object);
}
std::uint32_t PostCommand121(std::int32_t object) {
    return postChecked(121, object);
}
std::uint32_t PostCommand122(std::int32_t object) {
    return postChecked(122, object);
}
std::uint32_t MoveObjectTimed(std::int32_t object, const Vector& vector, std::int32_t value) {
    return postChecked(127, object, vec(vector), i32(value));
}
std::uint32_t PostCommand130(std::int32_t object, std::int32_t value) {
    return postChecked(130, object, i32(value));
}
std::uint32_t MoveObjectAlongCurve(std::int32_t object, const Vector& a, const Vector& b) {
    return postChecked(258, object, vec(a), vec(b));
}

// Goes to list 4 through postDirect instead of postChecked, and the posting result is dropped, so
// the caller cannot learn whether it was accepted.
void ResetActorMove(std::int32_t object) {
    postDirect(4, 262, object);
}
void SnapActorToGround(std::int32_t object) {
    postDirect(4, 238, object);
}

namespace {
// Shared lookup for the direct operations below. Null means either that the handle gives no actor
// or that the actor has no move control; callers treat both alike and do nothing.
SceneObjectMoveControl* actorMoveControl(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    return a ? moveControl(a) : nullptr;
}
}  // namespace

// Changes the move control at once on the calling thread, so it can overtake move commands that
// were posted earlier and have not yet run.
void SetObjectMoveSpeedCap(std::int32_t object, float cap) {
    SceneObjectMoveControl* m = actorMoveControl(object);
    if (!m) return;
    m->setSpeedLimit(cap);
}

void ReleaseObjectMoveSpeedCap(std::int32_t object, std::int32_t flag) {
    SceneObjectMoveControl* m = actorMoveControl(object);
    if (!m) return;
    // The two forms touch different bits: 0 clears bit 18 here and now, any other value sets bit
    // 24 and leaves bit 18 as it was.
    if (flag == 0)
        m->setFlagBit(18, false);
    else
        m->setFlagBit(24, true);
}

void SetObjectTurnSpeedOverride(std::int32_t object, float speed) {
    SceneObjectMoveControl* m = actorMoveControl(object);
    if (!m) return;
    m->setTurnSpeedOverride(speed);
}

// Clears bit 19 only; this call does not write the override speed itself.
void ClearObjectTurnSpeedOverride(std::int32_t object) {
    if (SceneObjectMoveControl* m = actorMoveControl(object)) m->setFlagBit(19, false);
}

// Bit 20 follows the argument in both directions, so there is no separate clearing call.
void SetObjectFastTurn(std::int32_t object, bool on) {
    if (SceneObjectMoveControl* m = actorMoveControl(object)) m->setFlagBit(20, on);
}

}  // namespace vireo::scene::api
