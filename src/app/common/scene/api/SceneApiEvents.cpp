// The scene API's object events, constraints and scene-level commands: each fills one command
// and posts it (checked unless noted); the callback element's set-up is the one direct step.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiEquipPose.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <app/common/scene/object/SceneElement.h>
#include <util/lib_sys/DebugLog.h>

#include <mutex>
#include <unordered_map>

namespace vireo::scene::api {

using namespace detail;

namespace {
constexpr const char* kReportFile = "src/app/common/scene/SceneApi";
constexpr std::uint32_t kRoleConstraint = 9;

// A const void pointer carries neither type nor size, so the slot tells the handler nothing about
// what it points at. The order of the ptr() arguments in each clip command below is therefore part
// of that command's contract.
Slot ptr(const void* p) {
    return SceneValue16::ofPointer(p);
}
}  // namespace

std::uint32_t PostCommand18(std::int32_t object, std::int32_t value, std::int32_t flag) {
    return postDirect(2, 18, object, i32(value), i32(flag));
}

// Posts command 18 once for each value from 1 to 6 with the same flag. The result is that of the
// post for value 6, as each pass overwrites the one before.
std::uint32_t SetObjectPartStates(std::int32_t object, std::int32_t flag) {
    std::uint32_t result = 0;
    for (std::int32_t value = 1; value <= 6; ++value) result = PostCommand18(object, value, flag);
    return result;
}

namespace {
// The equipment-preview poses by object handle. Handles carry a serial, so an entry whose
// object is gone never names a new one; such entries are dropped on the next call.
struct EquipPose {
    std::int32_t pose;
    // False when a pose is entered and true once the same pose is started again. It returns to
    // false only through a new entry, made by changing pose or by starting again after an end.
    bool held;
};
// Guards gEquipPoses. The mutex is not recursive, so the public pose functions, which each take
// it, must not call one another while holding it.
std::mutex gEquipPoseLock;
std::unordered_map<std::int32_t, EquipPose> gEquipPoses;

// Call with gEquipPoseLock held, since the lookup also erases. The returned pointer refers into
// the map: it survives insertions of other handles but not the erasure of its own entry, so it
// must not be used after the lock is released.
EquipPose* equipPoseOf(std::int32_t handle) {
    // The loop header has no increment because the body picks the next iterator. Erasing
    // invalidates the current one, so erase's return value has to be used to go on.
    for (auto it = gEquipPoses.begin(); it != gEquipPoses.end();)
        it = object(it->first) ? std::next(it) : gEquipPoses.erase(it);
    auto it = gEquipPoses.find(handle);
    return it != gEquipPoses.end() ? &it->second : nullptr;
}
}  // namespace

void StartEquipPose(std::int32_t handle, std::int32_t pose) {
    std::lock_guard<std::mutex> lock(gEquipPoseLock);
    // Looked up before the arguments are checked, so even a rejected call drops stale entries. For
    // one live handle, starting pose 1 stores {1, false}, starting 1 again makes it {1, true}, and
    // starting 2 replaces it with {2, false}. Starting 3 is then ignored and leaves pose 2 in
    // place.
    EquipPose* current = equipPoseOf(handle);
    if (object(handle) == nullptr || pose < 0 || pose > 2) return;
    // Asked again for the pose it is in, the object keeps it rather than starting over.
    if (current && current->pose == pose)
        current->held = true;
    else
        gEquipPoses[handle] = EquipPose{pose, false};
}

void EndEquipPose(std::int32_t handle) {
    std::lock_guard<std::mutex> lock(gEquipPoseLock);
    if (equipPoseOf(handle)) gEquipPoses.erase(handle);
}

bool IsInEquipPose(std::int32_t handle) {
    std::lock_guard<std::mutex> lock(gEquipPoseLock);
    return equipPoseOf(handle) != nullptr;
}

bool IsEquipPoseHeld(std::int32_t handle) {
    std::lock_guard<std::mutex> lock(gEquipPoseLock);
    const EquipPose* current = equipPoseOf(handle);
    return current != nullptr && current->held;
}

std::int32_t GetEquipPose(std::int32_t handle) {
    std::lock_guard<std::mutex> lock(gEquipPoseLock);
    const EquipPose* current = equipPoseOf(handle);
    // Valid poses are 0 to 2, so -1 cannot be mistaken for one.
    return current ? current->pose : -1;
}

std::uint32_t PostCommand19(std::int32_t object, std::int32_t a, std::int32_t b) {
    return postDirect(2, 19, object, i32(a), i32(b));
}

std::uint32_t NotifyObject(std::int32_t object, std::int32_t event, const SceneValue16& a, const SceneValue16& b) {
    return postChecked(38, object, i32(event), a, b);
}

std::uint32_t TriggerObjectEvent(std::int32_t object, std::int32_t target, std::int32_t a, std::int32_t b) {
    return postChecked(25, object, i32(target), i32(a), i32(b));
}

// Unlike command 25, which gives each number its own slot, mask and extra share one slot through
// words().
std::uint32_t TriggerObjectEventMask(std::int32_t object, std::int32_t target, std::uint32_t mask,
                                     std::uint32_t extra) {
    return postChecked(26, object, i32(target), words(mask, extra));
}

std::uint32_t TriggerObjectEventB(std::int32_t object, std::int32_t a, std::int32_t b) {
    return postChecked(28, object, i32(a), i32(b));
}

void TriggerObjectEventBTriple(std::int32_t object, std::int32_t value) {
    for (std::int32_t b : {21, 22, 26}) TriggerObjectEventB(object, value, b);
}

std::uint32_t TriggerWorldEvent(std::int32_t target, std::int32_t a, std::int32_t b) {
    return postChecked(29, target, i32(a), i32(b));
}

// The element is created first because the command carries its handle. The values a and b go to
// both the command and the element's watch(), while c reaches only watch() and d only the command.
void AttachObjectCallbackElement(std::int32_t object, std::int32_t a, std::int32_t b, float c, std::int32_t d) {
    std::int32_t element = -1;
    CreateSceneElement(&element, kSceneElementCallback, object);
    // Posted even without an element: its handler then finds nothing to walk.
    postChecked(27, object, i32(a), i32(element), i32(d));
    if (element == -1) return;
    Scene* scene = Scene::getInstance();
    SceneElement* found = scene ? scene->findElement(element) : nullptr;
    // The type is tested before the cast because a static_cast to the wrong element class would be
    // undefined behaviour.
    if (found && found->type() == kSceneElementCallback) static_cast<SceneElementCallback*>(found)->watch(a, b, c);
}

std::uint32_t BuildBgRuntimeRigidBody(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c) {
    return postChecked(175, object, i32(a), i32(b), i32(c));
}

std::uint32_t SetBgRuntimeCollisionGroup(std::int32_t object, std::int32_t group) {
    return postChecked(176, object, i32(group));
}

void UpdateElementOwner(std::int32_t element) {
    postDirect(2, 180, element);
}

void PostObjectUpdate(std::int32_t object) {
    postDirect(2, 181, object);
}

// A constraint of an object to itself is reported and nothing is posted. Only the low byte of
// list2Flag chooses the list: 0x100 counts as zero and takes the checked path with the link flag,
// while 0x101 selects list 2. The link flag is cut to its low byte too.
void SetObjectConstraint(std::int32_t object, std::int32_t target, std::int32_t value, std::int32_t list2Flag,
                         std::int32_t linkFlag) {
    if (object == target) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleConstraint, "自分自身にコンストレイントは禁止");
        return;
    }
    // List 2 carries no link flag.
    if ((list2Flag & 0xFF) != 0)
        postDirect(2, 125, object, i32(target), i32(value));
    else
        postChecked(125, object, i32(target), i32(value), words(static_cast<std::uint8_t>(linkFlag)));
}

// Uses the same low-byte test as SetObjectConstraint, so passing the same list2Flag addresses the
// same list.
void ClearObjectConstraint(std::int32_t object, std::int32_t list2Flag) {
    if ((list2Flag & 0xFF) != 0)
        postDirect(2, 126, object);
    else
        postChecked(126, object);
}

// Here both lists get the same two vectors, and only the way of posting differs.
void SetObjectConstraintOffset(std::int32_t object, Vector a, Vector b, std::int32_t list2Flag) {
    if ((list2Flag & 0xFF) != 0)
        postDirect(2, 198, object, vec(a), vec(b));
    else
        postChecked(198, object, vec(a), vec(b));
}

std::uint32_t PostCommand6(std::int32_t callback, std::int32_t flag) {
    return postSlots(0, true, 6, i32(callback), i32(flag));
}

std::uint32_t PostCommand8(std::int32_t control) {
    return postSlots(0, true, 8, i32(control));
}

std::uint32_t PostCommand24(std::int32_t control, std::int32_t event, const SceneValue16& a, const SceneValue16& b) {
    return postSlots(0, true, 24, i32(control), i32(event), a, b);
}

std::uint32_t GatherFollowers(const FixedName& a, const FixedName& b, float distance) {
    return postSlots(0, true, 204, nameSlot(a), nameSlot(b), f32(distance));
}

std::uint32_t PostTaskIdFence() {
    return postSlots(0, true, SCOM_RELEASE_TASK_ID, i32(0), i32(0));
}

std::uint32_t PostCommand218(std::int32_t object) {
    return postChecked(218, object, i32(0), i32(0));
}

void PostCommand235(std::int32_t value) {
    postSlots(4, false, 235, i32(value));
}

// The flag is narrowed to one byte, so 256 would be sent as 0.
std::uint32_t SetSceneWind(const FixedName& name, std::int32_t flag) {
    return postSlots(0, true, 189, nameSlot(name), words(static_cast<std::uint8_t>(flag)));
}

std::uint32_t RebuildSceneWind() {
    return postSlots(0, true, 190, i32(1));
}

// Shares command 190 with RebuildSceneWind; the single slot tells them apart, 1 to rebuild and 0
// to clear.
std::uint32_t ClearSceneWind() {
    return postSlots(0, true, 190, i32(0));
}

std::uint32_t PlanThrow(Vector start, Vector target) {
    return postSlots(0, true, 220, vec(start), vec(target));
}

std::uint32_t ApplyPhysicsOnOffClip(const void* clip, const void* parameter) {
    return postSlots(0, true, 183, ptr(clip), ptr(parameter));
}

std::uint32_t ApplyFacialEmoteClip(const void* clip, const void* parameter) {
    return postSlots(0, true, 193, ptr(clip), ptr(parameter));
}

std::uint32_t ApplyCameraClip(const void* owner, const void* parameter, const void* data) {
    return postSlots(2, false, 199, ptr(owner), ptr(parameter), ptr(data));
}

}  // namespace vireo::scene::api
