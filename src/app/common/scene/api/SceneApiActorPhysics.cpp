// The actor controller's physics and noise switches and the pose controllers' switches. The
// action parts do not offer these yet: each call is recorded in the call queue (a direct call, named) so its
// order stays visible, and with a scene the missing controller is said once.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <app/common/scene/core/SceneLocal.h>

#include <algorithm>
#include <cstring>

namespace vireo::scene::api {

namespace {

// Starts the record that the functions here fill in: the target object, number 0 and the
// function's own name. The callers pass string literals as the name, so it stays valid for the
// whole run however the record keeps it. Parameters are added afterwards by slot, and record() or
// its caller then sends the result.
SceneApiCall call(std::int32_t object, const char* name) {
    SceneApiCall c;
    c.object = object;
    c.number = 0;
    c.call = name;
    return c;
}

// The notice depends on a scene, but the post does not: without a scene the call still enters the
// queue, so the order of calls can be followed either way. The notice text is the same for all
// callers, so it names the group and not the single function; the queue entry tells which one it
// was.
void record(const SceneApiCall& c) {
    if (Scene::getInstance()) scene::detail::logAbsentOnce("the actor controller's physics and pose switches");
    PostCommand(c);
}

// A null name becomes a default FixedName and does not reach fromText. Where null has to be told
// apart from a given name, the caller stores that separately, as SetPartPhysicsValue does in
// values[1].
FixedName nameOrNone(const char* name) { return name ? FixedName::fromText(name) : FixedName{}; }

}  // namespace

void ActorControllerOn(std::int32_t object, std::uint32_t mask, std::int32_t value, float seconds) {
    SceneApiCall c = call(object, "ActorControllerOn");
    // The cast keeps the bit pattern, so a mask with its top bit set reads as a negative number
    // here: 0x80000000 is stored as -2147483648. Cast it back to unsigned before testing bits.
    c.values[0] = static_cast<std::int32_t>(mask);
    c.values[1] = value;
    c.reals[0] = seconds;
    record(c);
}

// Uses the same slots as ActorControllerOn, so the call name alone tells on from off. Change the
// layout of both together.
void ActorControllerOff(std::int32_t object, std::uint32_t mask, std::int32_t value, float seconds) {
    SceneApiCall c = call(object, "ActorControllerOff");
    c.values[0] = static_cast<std::int32_t>(mask);
    c.values[1] = value;
    c.reals[0] = seconds;
    record(c);
}

void SetPhysicsEnabled(std::int32_t object, std::uint32_t mask, bool flag) {
    SceneApiCall c = call(object, "SetPhysicsEnabled");
    c.values[0] = static_cast<std::int32_t>(mask);
    // The flag takes the slot that holds a plain value in the on and off calls, and no duration is
    // stored for this call.
    c.values[1] = flag ? 1 : 0;
    record(c);
}

// Selects by name where ActorControllerOn selects by mask, so the flag moves up into values[0].
void PhysicsOnByName(std::int32_t object, const char* name, std::int32_t flag, float seconds) {
    SceneApiCall c = call(object, "PhysicsOnByName");
    c.name = nameOrNone(name);
    c.values[0] = flag;
    c.reals[0] = seconds;
    record(c);
}

void PhysicsOffByName(std::int32_t object, const char* name, std::int32_t flag, float seconds) {
    SceneApiCall c = call(object, "PhysicsOffByName");
    c.name = nameOrNone(name);
    c.values[0] = flag;
    c.reals[0] = seconds;
    record(c);
}

// The record's order differs from the parameter order: argument comes last in the call but sits
// next to value. With value 2, seconds 0.5 and argument 9, the record holds values 2 and 9 and
// reals[0] 0.5.
void PhysicsOnWithValue(std::int32_t object, std::int32_t value, float seconds, std::int32_t argument) {
    SceneApiCall c = call(object, "PhysicsOnWithValue");
    c.values[0] = value;
    c.values[1] = argument;
    c.reals[0] = seconds;
    record(c);
}

// Shares its layout with PhysicsOnWithValue, including argument in values[1].
void PhysicsOffWithValue(std::int32_t object, std::int32_t value, float seconds, std::int32_t argument) {
    SceneApiCall c = call(object, "PhysicsOffWithValue");
    c.values[0] = value;
    c.values[1] = argument;
    c.reals[0] = seconds;
    record(c);
}

void AddPhysicsCollision(std::int32_t object, const char* name) {
    SceneApiCall c = call(object, "AddPhysicsCollision");
    c.name = nameOrNone(name);
    record(c);
}

void RemovePhysicsCollision(std::int32_t object, const char* name) {
    SceneApiCall c = call(object, "RemovePhysicsCollision");
    c.name = nameOrNone(name);
    record(c);
}

void SetPhysicsLevel(std::int32_t object, std::int32_t which, std::int32_t level) {
    SceneApiCall c = call(object, "SetPhysicsLevel");
    c.values[0] = which;
    c.values[1] = level;
    record(c);
}

void SetPartPhysicsValue(std::int32_t object, const char* name, bool flag, float value) {
    SceneApiCall c = call(object, "SetPartPhysicsValue");
    c.name = nameOrNone(name);
    c.values[0] = flag ? 1 : 0;
    // Keeps apart what nameOrNone merges: a null name and a given one. A null name with flag true
    // and value 0.5 is recorded as values 1 and 0 with reals[0] 0.5.
    c.values[1] = name ? 1 : 0;
    c.reals[0] = value;
    record(c);
}

void SetPhysicsWeight(std::int32_t object, float weight, float seconds) {
    SceneApiCall c = call(object, "SetPhysicsWeight");
    c.reals[0] = weight;
    // The duration is in reals[1] here because the weight takes reals[0]; in the on and off calls
    // it is in reals[0].
    c.reals[1] = seconds;
    record(c);
}

void SetBoneNoiseParameters(std::int32_t object, float a, float b, float c3) {
    SceneApiCall c = call(object, "SetBoneNoiseParameters");
    // The three floats travel together as x, y and z of the first vector, with w set to 0, and the
    // reals stay unused.
    c.vectors[0] = Vector(a, b, c3, 0.0f);
    record(c);
}

void SetActorPhysicsFollow(std::int32_t object, std::int32_t node, float value) {
    SceneApiCall c = call(object, "SetActorPhysicsFollow");
    c.values[0] = node;
    c.reals[0] = value;
    record(c);
}

void SetActorIrtEnable(std::int32_t object, std::int32_t flag) {
    SceneApiCall c = call(object, "SetActorIrtEnable");
    c.values[0] = flag;
    record(c);
}

// Fills values[0] to values[3], as SetActorPoseIK does, so the record needs at least four integer
// slots.
void SetActorIrtOptions(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c3, std::int32_t d) {
    SceneApiCall c = call(object, "SetActorIrtOptions");
    c.values[0] = a;
    c.values[1] = b;
    c.values[2] = c3;
    c.values[3] = d;
    record(c);
}

void SetActorPartsMask(std::int32_t object, std::uint32_t mask, float amount) {
    SceneApiCall c = call(object, "SetActorPartsMask");
    c.values[0] = static_cast<std::int32_t>(mask);
    c.reals[0] = amount;
    record(c);
}

void SetObjectLocked(std::int32_t object, std::int32_t flag) {
    SceneApiCall c = call(object, "SetObjectLocked");
    c.values[0] = flag;
    record(c);
}

void ReplayActorPartActions(std::int32_t object, std::int32_t slot) {
    SceneApiCall c = call(object, "ReplayActorPartActions");
    c.values[0] = slot;
    record(c);
}

void ActorOperation(std::int32_t object, std::int32_t operation, std::int32_t value) {
    SceneApiCall c = call(object, "ActorOperation");
    c.values[0] = operation;
    c.values[1] = value;
    record(c);
}

// The one call here with two names in named slots: the parameter goes into name and the target
// into text. Either may be null.
void SetObjectShaderParameter(std::int32_t object, const char* name, const char* target, float value) {
    SceneApiCall c = call(object, "SetObjectShaderParameter");
    c.name = nameOrNone(name);
    c.text = nameOrNone(target);
    c.reals[0] = value;
    record(c);
}

void SetActorPoseIK(std::int32_t object, std::int32_t on, std::int32_t a, std::int32_t b, std::int32_t angle) {
    SceneApiCall c = call(object, "SetActorPoseIK");
    c.values[0] = on;
    c.values[1] = a;
    c.values[2] = b;
    c.values[3] = angle;
    record(c);
}

namespace {
// The block's length and its first 16 bytes as the name (enough to tell blocks apart).
SceneApiCall blockCall(std::int32_t object, const char* name, const std::uint8_t* block, std::size_t length) {
    SceneApiCall c = call(object, name);
    // A null block counts as empty whatever length says, and longer blocks are cut to 96. A length
    // of 120 is therefore recorded as 96, and values[0] cannot tell blocks of 96 bytes or more
    // apart by size.
    const std::size_t kept = std::min<std::size_t>(block ? length : 0, 96);
    c.values[0] = static_cast<std::int32_t>(kept);
    // At most 15 bytes are copied, so a 10-byte block gives 10 and a 96-byte block gives 15. The
    // test on kept also keeps a null block away from memcpy, which must not get a null pointer
    // even for zero bytes.
    if (kept) std::memcpy(c.name.chars, block, std::min<std::size_t>(kept, 15));
    return c;
}
}  // namespace

// The record keeps the length and leading bytes but no pointer to the block, so the caller may
// reuse its buffer after the call.
void SetActorPoseIKTarget(std::int32_t object, const std::uint8_t* block, std::size_t length) {
    record(blockCall(object, "SetActorPoseIKTarget", block, length));
}

void SetActorPoseIKOption(std::int32_t object, std::int32_t flag) {
    SceneApiCall c = call(object, "SetActorPoseIKOption");
    c.values[0] = flag;
    record(c);
}

void SetJointConstraint(std::int32_t object, const char* first, const char* second) {
    SceneApiCall c = call(object, "SetJointConstraint");
    c.name = nameOrNone(first);
    // The call has one name: the second one's 16 bytes ride in the second vector.
    static_assert(sizeof(Vector) == FixedName::kSize);
    // Built as a full FixedName first, so that a null second name still supplies a complete set of
    // bytes to copy.
    const FixedName other = nameOrNone(second);
    // The bytes are copied and not converted, so the vector's floats have no numeric meaning for
    // this call. A reader has to copy them back into a FixedName.
    std::memcpy(static_cast<void*>(&c.vectors[1]), other.chars, FixedName::kSize);
    record(c);
}

void ClearJointConstraint(std::int32_t object) { record(call(object, "ClearJointConstraint")); }

void SetFootAdjustmentParameters(std::int32_t object, const std::uint8_t* block, std::size_t length) {
    record(blockCall(object, "SetFootAdjustmentParameters", block, length));
}

void SetActorExpressionValue(std::int32_t object, std::int32_t index, std::int32_t value) {
    SceneApiCall c = call(object, "SetActorExpressionValue");
    c.values[0] = index;
    c.values[1] = value;
    record(c);
}

void ApplyActorFacialEmote(std::int32_t object, const FacialEmoteSettings& settings) {
    SceneApiCall c = call(object, "ApplyActorFacialEmote");
    // Each option has its own power of two, so the sum can be taken apart again: on, reset and
    // hasBlend give 1 + 4 + 32 = 37.
    c.values[0] = (settings.resetOnly ? 8 : 0) | (settings.reset ? 4 : 0) | (settings.option ? 2 : 0) |
                  (settings.on ? 1 : 0) | (settings.hasFloats ? 16 : 0) | (settings.hasBlend ? 32 : 0);
    c.values[1] = settings.type;
    c.values[2] = settings.layer;
    c.vectors[0] = Vector(settings.weights[0], settings.weights[1], settings.weights[2], 0.0f);
    // The floats and the blend are stored even when hasFloats or hasBlend is false. A reader must
    // test 16 or 32 in values[0] before using them.
    c.reals[0] = settings.floats[0];
    c.reals[1] = settings.floats[1];
    // The single blend value is repeated in x, y and z.
    c.vectors[1] = Vector(settings.blend, settings.blend, settings.blend, 0.0f);
    record(c);
}

// Goes through postChecked as numbered command 192 and returns its result, unlike the calls that
// use record(). The OR marks the group with bit 28: group 5 is sent as 0x10000005, and a group
// that already has the bit is unchanged.
std::uint32_t PostCommand192Tagged(std::int32_t object, std::int32_t group, std::int32_t show) {
    return detail::postChecked(192, object, detail::i32(group | 0x10000000), detail::i32(show));
}

std::uint32_t PostCommand20(std::int32_t object, std::int32_t a, std::int32_t b) {
    return detail::postChecked(20, object, detail::i32(a), detail::i32(b));
}

namespace {
// Shared body of the setters below that carry a single float; the name passed in is what separates
// their records.
void recordFloat(std::int32_t object, const char* name, float value) {
    SceneApiCall c = call(object, name);
    c.reals[0] = value;
    record(c);
}
}  // namespace

void SetActorPartsScalar(std::int32_t object, float value) { recordFloat(object, "SetActorPartsScalar", value); }
float GetActorPartsScalar(std::int32_t) { return 0.0f; }
void SetActorControllerValueA(std::int32_t object, float value) { recordFloat(object, "SetActorControllerValueA", value); }
void SetActorControllerValueB(std::int32_t object, float value) { recordFloat(object, "SetActorControllerValueB", value); }
void SetActorControllerValueC(std::int32_t object, float value) { recordFloat(object, "SetActorControllerValueC", value); }

}  // namespace vireo::scene::api
