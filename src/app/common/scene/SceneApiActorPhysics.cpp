// The actor controller's physics and noise switches. The action parts do not offer
// these switches yet: each call is recorded in the call queue (a direct call, named) so its
// order stays visible, and with a scene the missing controller is said once.
#include <app/common/scene/SceneApi.h>
#include <app/common/scene/SceneLocal.h>

namespace vireo::scene::api {

namespace {

// Turns each physics or noise switch into one SceneApiCall and puts it in the call queue. A switch
// builds its record with call(), which sets the object, number 0 and the function's name, then
// fills the slots it needs and passes it to record(). The meaning of a slot depends on that name:
// reals[0] holds seconds for most switches but the weight for SetPhysicsWeight, so a reader must
// look at the name first. The name is kept as a bare pointer, so it has to be a string that
// outlives the queue, such as the literals used here.
SceneApiCall call(std::int32_t object, const char* name) {
    SceneApiCall c;
    c.object = object;
    c.number = 0;
    c.call = name;
    return c;
}

// The post does not depend on the scene: without one only the log line is left out.
void record(const SceneApiCall& c) {
    if (Scene::getInstance()) detail::logAbsentOnce("the actor controller's physics switches");
    PostCommand(c);
}

// A null text becomes a zeroed name, so fromText is never handed null.
FixedName nameOrNone(const char* name) { return name ? FixedName::fromText(name) : FixedName{}; }

}  // namespace

void ActorControllerOn(std::int32_t object, std::uint32_t mask, std::int32_t value, float seconds) {
    SceneApiCall c = call(object, "ActorControllerOn");
    // The cast keeps the mask's bit pattern, so 0x80000000 is stored as a negative number and has
    // to be cast back before its bits are tested.
    c.values[0] = static_cast<std::int32_t>(mask);
    c.values[1] = value;
    c.reals[0] = seconds;
    record(c);
}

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
    c.values[1] = flag ? 1 : 0;
    record(c);
}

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

void PhysicsOnWithValue(std::int32_t object, std::int32_t value, float seconds, std::int32_t argument) {
    SceneApiCall c = call(object, "PhysicsOnWithValue");
    c.values[0] = value;
    // The argument comes last in the parameter list but travels in values[1], since seconds goes
    // to the reals.
    c.values[1] = argument;
    c.reals[0] = seconds;
    record(c);
}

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
    // Records whether a name was given at all, because nameOrNone turns null into a zeroed name
    // and the name slot alone would not show it.
    c.values[1] = name ? 1 : 0;
    c.reals[0] = value;
    record(c);
}

void SetPhysicsWeight(std::int32_t object, float weight, float seconds) {
    SceneApiCall c = call(object, "SetPhysicsWeight");
    c.reals[0] = weight;
    c.reals[1] = seconds;
    record(c);
}

void SetBoneNoiseParameters(std::int32_t object, float a, float b, float c3) {
    SceneApiCall c = call(object, "SetBoneNoiseParameters");
    c.vectors[0] = Vector(a, b, c3, 0.0f);
    record(c);
}

}  // namespace vireo::scene::api
