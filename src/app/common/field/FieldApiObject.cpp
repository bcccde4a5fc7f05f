/*
 * Resolves an object id or name either to its FieldObject record or to a scene handle, then reads,
 * changes or commands what it found. Record functions go through record() and recordByName() and
 * work on the flag words, names, packed counter and kind, and entry reference. Scene functions
 * mostly ask GetObjectLayoutInstance for a handle, take -1 as "no scene object", and forward to
 * scene::api. SpawnObject fills the record's sceneHandle and DestroyObjectSceneObject clears it,
 * both through host hooks that may be unset. Lasting state sits in the manager's records and the
 * scene, so handles are looked up again on each call.
 */
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/field/FieldApiAi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/ai/FieldAi.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>

namespace vireo::field::api {
namespace {

// These are masks, already shifted, for flagsA only. kFlagA5 and kFlagB5 have the same value,
// 0x20, so only the choice of word tells them apart.
constexpr std::uint32_t kFlagA1 = 1u << 1, kFlagA2 = 1u << 2, kFlagA5 = 1u << 5, kFlagA18 = 1u << 18, kFlagA21 = 1u << 21, kFlagA29 = 1u << 29, kFlagA30 = 1u << 30;
constexpr std::uint32_t kFlagB5 = 1u << 5, kFlagB7 = 1u << 7;
// Decides the default answer of NotifyObjectEntry and CanObjectEntryAct for objects without a
// mission entry.
constexpr std::int32_t kZoneWithoutFreeEntries = 100;
constexpr std::int32_t kCharaStateRebind = 3;
// A flag number handed to the scene as it is, not a bit mask like the constants above.
constexpr std::int32_t kSceneFlagParam51 = 51;

// Null stands for both "no manager" and "no such object", so callers need just one test before
// touching the record.
FieldObject* record(std::int32_t id) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects ? objects->getObject(id) : nullptr;
}

// The direct lookup: the table's own names only.
FieldObject* recordByName(const FixedName& name) {
    // The id found is passed on untested; callers must check the pointer, which is how an unknown
    // name shows up.
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects ? objects->getObject(objects->findObjectId(name)) : nullptr;
}

// bit is a mask, not a bit number: pass 1u << 7, not 7. The other bits of the word keep their
// values.
void setBit(std::uint32_t& word, std::uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; }

// The mission entry an object refers to, or null (the two extra tables hold no entries yet).
ai::MissionNpcEntry* entryOf(const FieldObject& object) {
    // The sign is tested first because a negative reference such as -1 has bits 16 and 17 set as
    // well. Reference 5 looks up entry 5, while 0x10005 and 0x20005 belong to the extra tables and
    // give null.
    const std::int32_t ref = object.entryRef;
    if (ref < 0 || (ref & 0x30000)) return nullptr;
    // The manager is used without a null test because the caller's object came from record(),
    // which already needed it.
    return FieldObjectManager::getInstance()->missionNpcs().getEntry(ref);
}

}  // namespace

std::int32_t CreateObject(const FixedName& name, const FixedName& specName, std::uint32_t flags) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects ? objects->createObject(name, specName, flags) : -1;
}

void DeleteObject(std::int32_t id) {
    if (FieldObjectManager* objects = FieldObjectManager::getInstance()) objects->deleteObject(id);
}

std::int32_t RenameObject(const FixedName& name, const FixedName& newName) {
    FieldObject* object = recordByName(name);
    if (!object) return -1;
    // Logged before the assignment: if name refers to the record's own name field, the old text
    // would be gone afterwards. The format prints at most 15 characters of each name.
    debugPrintf("Exec ChangeName      : %.15s - %.15s\n", name.c_str(), newName.c_str());
    object->name = newName;
    return 0;
}

bool ObjectExists(const FixedName& name) { return recordByName(name) != nullptr; }

FieldObject* GetObjectRecord(std::int32_t id) { return record(id); }

// out is untouched for an absent object, unlike in GetObjectCharaName, so the caller must
// initialise it.
void GetObjectName(std::int32_t id, FixedName* out) {
    if (const FieldObject* object = record(id)) *out = object->name;
}

void GetObjectCharaName(std::int32_t id, FixedName* out) {
    const FieldObject* object = record(id);
    *out = object ? object->charaName : FixedName{};
}

void SetObjectTalkNames(std::int32_t id, const FixedName& a, const FixedName& b, const FixedName& c) {
    if (FieldObject* object = record(id)) {
        object->talkNames[0] = a;
        object->talkNames[1] = b;
        object->talkNames[2] = c;
    }
}

void ClearObjectTalkNames(std::int32_t id) { SetObjectTalkNames(id, FixedName{}, FixedName{}, FixedName{}); }

void ReleaseObjectMapIcon(std::int32_t id) {
    FieldObject* object = record(id);
    // The -1 test makes a second release a no-op: neither command 218 nor the log line is
    // repeated.
    if (!object || object->mapIcon == -1) return;
    if (object->sceneHandle != -1) scene::api::PostCommand218(object->sceneHandle);
    debugPrintf("[GuiNaviMapIcon] FieldObject::_releaseNavimapIconNoLock() icon %d\n", object->mapIcon);
    // The GUI's map icons live above the field; it has none to destroy yet.
    sayAbsentOnce("the GUI's navigation-map icons");
    object->mapIcon = -1;
}

std::int32_t ActivateObject(const FixedName& name, std::uint32_t flags) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    if (!objects) return 0;
    // The activator takes a placement matrix; the identity is passed because this call has no
    // placement of its own to give.
    Matrix44 identity;
    identity.setIdentity();
    // The result tells whether the request was accepted, not whether the object is already active.
    return objects->activator().activate(name, identity, FixedName{}, flags, 0) ? 1 : 0;
}

std::int32_t DeactivateObject(const FixedName& name) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects && objects->activator().deactivate(name, 0, 0) ? 1 : 0;
}

void DisableObject(std::int32_t id) {
    FieldObject* object = record(id);
    if (!object) return;
    UnmarkObject(id);
    // The hold is recorded twice, in this flag and in the AI's control word, and both are lifted
    // together. The flag is cleared even when the object has no AI.
    if (object->flagsA & kFlagA5) {
        if (object->ai) object->ai->control &= ~ai::FieldAi::kControlHold;
        object->flagsA &= ~kFlagA5;
    }
    ReleaseObjectMapIcon(id);
    ResetObjectAi(id);
    // The object's own final detach belongs to the population.
    sayAbsentOnce("the population's object detach");
}

std::int32_t SpawnObject(std::int32_t id, std::uint32_t flags) {
    FieldObject* object = record(id);
    if (!object) return -1;
    // Done before the hook is looked at, so a kind-2 object has state value 1 even when this
    // function then returns -1.
    SetObjectStateValue(id, 1);
    const FieldHostHooks hooks = fieldHostHooks();
    if (!hooks.createCharaSceneObject) {
        sayAbsentOnce("the database characters' scene objects");
        return -1;
    }
    const std::int32_t handle = hooks.createCharaSceneObject(object->databaseChara, flags);
    // A failed creation leaves the previous handle in place instead of overwriting it with -1.
    if (handle != -1) object->sceneHandle = handle;
    return handle;
}

std::int32_t DestroyObjectSceneObject(std::int32_t id) {
    FieldObject* object = record(id);
    if (!object) return 0;
    // The object's own pre-destroy step belongs to the population.
    sayAbsentOnce("the population's pre-destroy step");
    // Without a scene object the function ends here, so bit 18 of flagsA stays set and the
    // database character is not asked to destroy anything.
    if (object->sceneHandle == -1) return 0;
    if (object->flagsA & kFlagA18) {
        object->flagsA &= ~kFlagA18;
        sayAbsentOnce("the GUI link of a field object");
    }
    std::int32_t result = 0;
    const FieldHostHooks hooks = fieldHostHooks();
    if (hooks.destroyCharaSceneObject)
        result = hooks.destroyCharaSceneObject(object->databaseChara);
    else
        sayAbsentOnce("the database characters' scene objects");
    // Cleared whatever the hook answered, and also when no hook is installed, so later calls treat
    // the object as having no scene object.
    object->sceneHandle = -1;
    return result;
}

bool ObjectCharaNeedsRebind(std::int32_t id) {
    const FieldObject* object = record(id);
    if (!object) return false;
    const FieldHostHooks hooks = fieldHostHooks();
    // An unset hook reads as "no rebind needed", the same answer as for an absent object.
    if (!hooks.databaseCharaState) {
        sayAbsentOnce("the database characters' states");
        return false;
    }
    return hooks.databaseCharaState(object->databaseChara) == kCharaStateRebind;
}

std::int32_t RestoreObjectSceneObject(std::int32_t id) {
    // The result is 0 on both paths, so a caller cannot learn from it whether there was a scene
    // object to restore.
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) return 0;
    scene::api::StopObjectMove(handle);
    sayAbsentOnce("the scene's object lock");
    scene::api::PlayActorMotion(handle, 0, -1, 1);
    SpawnObject(id, 0);
    return 0;
}

void ResetMissionNpcRequests() {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    if (!objects) return;
    for (std::int32_t id = 0; id < kFieldObjectCount; ++id) {
        FieldObject* object = objects->getObject(id);
        // The test for a negative reference must come before the bit test: -1 & 0x10000 is not
        // zero, so objects without an entry would otherwise count as members of the first extra
        // table.
        if (!object || object->entryRef < 0 || !(object->entryRef & 0x10000) || !object->missionRequestPending)
            continue;
        // Clearing the flag means a second call skips this object until something sets the request
        // again.
        object->missionRequestPending = false;
        PostObjectCommand205All(id, 0);
        // Uses the record's own handle, while the command before it finds its handle through
        // GetObjectLayoutInstance and does its own -1 test.
        if (object->sceneHandle != -1) scene::api::SetActorNamePlateC(object->sceneHandle, 0);
    }
}

std::int32_t GetObjectKind(std::int32_t id) {
    const FieldObject* object = record(id);
    if (!object) return 0;
    const std::int32_t kind = std::int32_t(object->kindBits());
    // Sign-extends four bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    return kind >= 8 ? kind - 16 : kind;
}

bool IsObjectKind1(std::int32_t id) {
    const FieldObject* object = record(id);
    return object && object->kindBits() == 1;
}

std::int32_t GetObjectFlag2(std::int32_t id) {
    const FieldObject* object = record(id);
    return object && (object->flagsA & kFlagA2) ? 1 : 0;
}

bool IsObjectMarked(std::int32_t id) {
    const FieldObject* object = record(id);
    return object && (object->flagsA & kFlagA30);
}

void MarkObject(std::int32_t id) {
    if (FieldObject* object = record(id)) object->flagsA |= kFlagA30;
}

void UnmarkObject(std::int32_t id) {
    if (FieldObject* object = record(id)) object->flagsA &= ~kFlagA30;
}

// The whole flag word is returned, and with bit 31 set it is negative too. Compare with -1 to
// detect an unknown name; do not test for any negative value.
std::int32_t SetObjectFlag21ByName(const FixedName& name, std::int32_t value) {
    FieldObject* object = recordByName(name);
    if (!object) return -1;
    setBit(object->flagsA, kFlagA21, value != 0);
    return std::int32_t(object->flagsA);
}

void SetObjectFlag7ByName(const FixedName& name, std::int32_t value) {
    if (FieldObject* object = recordByName(name)) setBit(object->flagsB, kFlagB7, value != 0);
}

std::int32_t GetObjectFlag5ByName(const FixedName& name) {
    const FieldObject* object = recordByName(name);
    return object && (object->flagsB & kFlagB5) ? 1 : 0;
}

bool HasObjectAi(std::int32_t id) {
    const FieldObject* object = record(id);
    return object && object->ai != nullptr;
}

std::int32_t GetObjectTalkCounter(std::int32_t id) {
    const FieldObject* object = record(id);
    return object ? std::int32_t(object->packed & FieldObject::kTalkMask) : 0;
}

std::int32_t SetObjectTalkCounter(std::int32_t id, std::int32_t count) {
    FieldObject* object = record(id);
    if (!object) return 0;
    // Stops at 15 rather than wrapping: 14 is stored as 14, and both 15 and 100 as 15.
    const std::uint32_t stored = count > 14 ? 15u : std::uint32_t(count) & FieldObject::kTalkMask;
    // The counter shares this word with the kind bits, so the old counter is masked out and
    // everything else is kept.
    object->packed = (object->packed & ~FieldObject::kTalkMask) | stored;
    debugPrintf("<%.15s> set talkcounter %d\n", object->name.c_str(), std::int32_t(stored));
    return 0;
}

std::int32_t IncrementObjectTalkCounter(std::int32_t id) {
    // Saturates through the setter: from 15 the sum is 16, which is stored as 15 again, not as 0.
    return SetObjectTalkCounter(id, GetObjectTalkCounter(id) + 1);
}

std::int32_t GetObjectStateValue(std::int32_t id) {
    const FieldObject* object = record(id);
    return object ? object->stateValue : 0;
}

std::int32_t SetObjectStateValue(std::int32_t id, std::int32_t value) {
    FieldObject* object = record(id);
    if (!object) return 0;
    // Other kinds ignore the write without a report. The value is cut to one byte, so 256 would be
    // stored as 0.
    if (object->kindBits() == 2) object->stateValue = std::uint8_t(value);
    // Returns the kind bits unshifted, not the state value and not the number GetObjectKind gives:
    // kind 2 comes back as 0x2000. It is nonzero for other kinds too, so it does not show that the
    // value was stored.
    return std::int32_t(object->packed & FieldObject::kKindMask);
}

std::int32_t ResetObjectStateValue(std::int32_t id) { return SetObjectStateValue(id, 0); }

std::int32_t GetObjectEntryRef(std::int32_t id) {
    const FieldObject* object = record(id);
    return object ? object->entryRef : -1;
}

bool NotifyObjectEntry(std::int32_t id, std::int32_t value) {
    const FieldObject* object = record(id);
    // An absent object is treated like one without an entry, so it also gets the zone answer
    // below.
    ai::MissionNpcEntry* entry = object ? entryOf(*object) : nullptr;
    if (entry) {
        // The hook is optional; an entry without one still counts as notified and gives true.
        if (entry->hook) entry->hook->notify(value);
        return true;
    }
    return currentZoneId() != kZoneWithoutFreeEntries;
}

bool CanObjectEntryAct(std::int32_t id) {
    const FieldObject* object = record(id);
    if (!object) return true;
    // An entry decides alone: without a hook it may act, and neither the zone nor bit 29 is
    // consulted.
    if (ai::MissionNpcEntry* entry = entryOf(*object)) return entry->hook ? entry->hook->mayAct() : true;
    return currentZoneId() != kZoneWithoutFreeEntries || (object->flagsA & kFlagA29) != 0;
}

bool GetObjectMatrix(std::int32_t id, Matrix44* out) {
    // The two defaults differ in kind: without a handle out becomes the identity and the result is
    // false, but with one both the matrix and the result are the scene's.
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) {
        out->setIdentity();
        return false;
    }
    return scene::api::GetObjectMatrix(handle, out) != 0;
}

bool GetObjectPosition(std::int32_t id, Vector* out) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) {
        *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return false;
    }
    return scene::api::GetObjectPosition(handle, out) != 0;
}

std::int32_t SetObjectMatrix(std::int32_t id, const Matrix44& matrix, std::int32_t flag) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    return handle == -1 ? -1 : scene::api::SetObjectMatrix(handle, matrix, flag);
}

float GetDistanceToObject(std::int32_t id, const Vector& point) {
    // Only a negative id gives 0 outright. An id without a scene object is measured from the
    // origin that GetObjectPosition fills in: for the point (3, 4, 0) the result is 5. A caller
    // comparing with a radius has to check for the object itself.
    if (id < 0) return 0.0f;
    Vector at(0.0f, 0.0f, 0.0f, 1.0f);
    GetObjectPosition(id, &at);
    // w is left out, so it does not matter whether the point was built with w 0 or 1.
    const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void GetObjectWork(std::int32_t id, void* out) {
    // out must have room for 16 bytes. Clearing before the lookup gives the caller defined
    // contents when there is no scene object.
    std::memset(out, 0, 16);
    if (GetObjectLayoutInstance(id, 0) != -1) sayAbsentOnce("the scene actor's work value");
}

std::uint32_t SetObjectTimerValue(std::int32_t id, std::int32_t value, std::int32_t milliseconds) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) return 0;
    const float seconds = float(milliseconds) * 0.001f;
    // The conversion drops the fraction instead of rounding: 2500 ms is sent as 2 and 999 ms as 0.
    return scene::api::PostCommand46(handle, value, std::int32_t(seconds));
}

void StopObjectAndSetMode(std::int32_t id, std::int32_t) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) return;
    scene::api::StopObjectMove(handle);
    sayAbsentOnce("the scene actor's mode bits");
}

void ReleaseObjectMove(std::int32_t id) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) return;
    sayAbsentOnce("the scene's object lock");
    scene::api::StopObjectMove(handle);
}

void ReleasePlayerObjectMove() {
    PlayerController* player = PlayerController::getInstance();
    if (!player) return;
    const std::int32_t id = player->playerObjectId();
    ReleaseObjectMove(id);
    // ReleaseObjectMove keeps its handle to itself, so it is looked up again here; the player may
    // have no scene object.
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle != -1) scene::api::PostCommand145(handle, 0x90021, 0);
}

bool AttachObject(std::int32_t id, std::int32_t parent) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) return false;
    // The move is stopped before the parent changes, so the object is not given a new parent while
    // its old move still runs.
    ReleaseObjectMove(id);
    return scene::api::SetObjectParent(handle, parent, 3, -1);
}

namespace {
// 0 is returned when there is no scene object and nothing was posted. The handle is looked up on
// each call, so a sequence of calls does not depend on a stored one.
std::uint32_t param(std::int32_t id, std::int32_t code, std::int32_t value) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    return handle == -1 ? 0u : scene::api::SetActorParam(handle, code, value);
}
}  // namespace

std::uint32_t SetObjectParam6(std::int32_t id, std::int32_t value) { return param(id, 6, value); }
std::uint32_t SetObjectParam3On(std::int32_t id) { return param(id, 3, 1); }
std::uint32_t SetObjectParam9On(std::int32_t id) { return param(id, 9, 1); }

std::uint32_t SetObjectParam20(std::int32_t id, std::int32_t value) {
    // Tested up front so that without a scene object none of the three parameters is attempted.
    // Only the result of the last one reaches the caller.
    if (GetObjectLayoutInstance(id, 0) == -1) return 0;
    param(id, 13, 0);
    param(id, 20, value);
    return param(id, 26, 0);
}

void SetObjectSceneFlag51(std::int32_t id, bool on) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) return;
    if (on)
        scene::api::SetObjectFlag(handle, kSceneFlagParam51);
    else
        scene::api::ClearObjectFlag(handle, kSceneFlagParam51);
}

void SetObjectCommand249(std::int32_t id, std::uint8_t value) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle != -1) scene::api::PostCommand249(handle, value);
}

void PostObjectCommand145(std::int32_t id, std::int32_t a, std::int32_t b) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle != -1) scene::api::PostCommand145(handle, a, b);
}

animation::MotionPlayParam MakeObjectActionRequest(std::int32_t loop, std::uint8_t value) {
    animation::MotionPlayParam request;
    // Looping adds just bit 7 (0x80) to the base flags; the rest of the request is the same either
    // way.
    request.flags = loop ? 0x80000080u : 0x80000000u;
    request.word1 = 0;
    request.index = -1;
    request.word3 = 0;
    request.speed = 1.0f;
    request.value5 = 0.0f;
    request.value6 = 0.0f;
    // The byte fills both halves: 0x12 gives 0x1212. From 0x80 up the signed field is negative,
    // 0x8080 reading as -32640, so take the bytes out by masking rather than comparing the number.
    request.index16 = std::int16_t(std::uint16_t(value | (value << 8)));
    request.byte8 = 0;
    request.index9 = -1;
    request.index10 = -1;
    return request;
}

namespace {
std::int32_t postAction(std::int32_t id, const FixedName& name, const animation::MotionPlayParam& request,
                        std::uint8_t value) {
    // Passing a negative id back lets a caller hand in a failed lookup directly and still see its
    // code.
    if (id < 0) return id;
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) return -1;
    // The same byte travels twice, here and inside the request's index16, so both must be built
    // from one value, as the two callers do.
    scene::api::PostCommand249(handle, value);
    return std::int32_t(scene::api::PostCommand94(handle, name, request));
}
}  // namespace

std::int32_t PlayObjectAction(std::int32_t id, const FixedName& name, std::int32_t loop, std::int32_t,
                              std::uint8_t value) {
    return postAction(id, name, MakeObjectActionRequest(loop, value), value);
}

void PlayObjectActionDefault(std::int32_t id, std::int32_t value, std::int32_t, std::uint8_t byte) {
    animation::MotionPlayParam request = MakeObjectActionRequest(1, byte);
    // MakeObjectActionRequest leaves value6 at 0, so it is set afterwards, as a float: 30 is sent
    // as 30.0.
    request.value6 = float(value);
    postAction(id, FixedName{}, request, byte);
}

void PostObjectCommand205(std::int32_t id, const FixedName& name, std::int32_t value, std::int32_t a,
                          std::int32_t b, float x) {
    if (id < 0) return;
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle != -1) scene::api::PlayLayoutMotion(handle, name, value, a, b, x);
}

std::int32_t PostObjectCommand205All(std::int32_t id, std::int32_t value) {
    // ResetMissionNpcRequests passes loop ids that are never negative, so for it only the -1
    // answer below can occur.
    if (id < 0) return id;
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    return handle == -1 ? -1 : std::int32_t(scene::api::StopLayoutMotion(handle, value));
}

void PostObjectCommand206(std::int32_t id, const FixedName& name, std::int32_t value) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle != -1) scene::api::StartActorLayoutMotion(handle, name, value);
}

void ClearObjectCommand206(std::int32_t id) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle != -1) scene::api::StopActorLayoutMotion(handle);
}

std::int32_t PostObjectCommand142(std::int32_t id, std::int32_t value, std::int32_t data) {
    if (id < 0) return id;
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    return handle == -1 ? -1 : std::int32_t(scene::api::SetActorMode(handle, value, data));
}

std::int32_t PostObjectCommand24(std::int32_t id, std::int32_t value, std::int32_t defaultResult) {
    const FieldObject* object = record(id);
    // Uses the attachment handle, not the scene handle, so an object may have a scene object and
    // still get defaultResult.
    if (!object || object->attachHandle == -1) return defaultResult;
    return std::int32_t(scene::api::PostCommand24(object->attachHandle, value, scene::SceneValue16{},
                                                  scene::SceneValue16{}));
}

void ActivateObjectSceneObject(std::int32_t id) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) return;
    // The parameter and visibility are sent before activation, so the object already has both when
    // it becomes active.
    scene::api::SetActorParam(handle, 27, 1);
    scene::api::SetObjectVisible(handle, true);
    // The actor's model flag (set before and after the activation) has no scene call yet.
    sayAbsentOnce("the scene actor's model flag");
    scene::api::SetObjectActive(handle, true);
}

bool HasSceneObjectByName(const FixedName& name) {
    const FieldObject* object = recordByName(name);
    return object && object->sceneHandle != -1;
}

bool IsEncounterSymbol(std::int32_t id) {
    const FieldObject* object = record(id);
    if (!object) return false;
    // Settled by the record alone: an object of this kind is a symbol even without a scene object.
    if (object->kindBits() == FieldObjectManager::kKindSymbol) return true;
    if (object->kindBits() != 3 || object->sceneHandle == -1) return false;
    // Kind 3 becomes a symbol by its scene object, which the scene does not report yet.
    sayAbsentOnce("the scene's symbol test of a kind-3 object");
    return false;
}

bool IsObjectEngaged(std::int32_t id) {
    const FieldObject* object = record(id);
    if (!object) return false;
    // Symbols are judged by their record flag and everything else by the actor's motion. A symbol
    // whose flag is clear is therefore not engaged, even if motion 1 is playing.
    if (IsEncounterSymbol(id)) return (object->flagsA & kFlagA1) != 0;
    return object->sceneHandle != -1 && scene::api::GetActorMotionId(object->sceneHandle) == 1;
}

FixedName* GetObjectEntryName(FixedName* out, std::int32_t id) {
    *out = FixedName{};
    const FieldObject* object = record(id);
    // The second extra table of named entries is not built: its entries have no names yet.
    if (object && object->entryRef >= 0 && (object->entryRef & 0x20000)) sayAbsentOnce("the named mission entries");
    return out;
}

std::int32_t QueryObjectActor(std::int32_t id, std::int32_t type) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    return handle == -1 ? 0 : scene::api::QueryActorState(handle, type);
}

std::int32_t GetObjectCharaKind(std::int32_t id) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    return handle == -1 ? -1 : scene::api::GetActorCharaKindAlias(handle);
}

bool IsObjectActorBusy(std::int32_t id) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    return handle != -1 && scene::api::IsActorBusy(handle);
}

namespace {
// The actor's talk numbers and record name; false when the object is absent.
bool actorTalk(std::int32_t id, std::int32_t numbers[3], FixedName* recordName) {
    // Cleared before any test, so callers that ignore the result still read zeros and an empty
    // name.
    numbers[0] = numbers[1] = numbers[2] = 0;
    *recordName = FixedName{};
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    // Separates an absent object (false) from an object that is no actor (true with zeros);
    // GetObjectActorNumberB and GetObjectActorNumberC turn the first into -1.
    if (!objects || !objects->getObject(id)) return false;
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    if (handle == -1) return true;  // no scene object: not an actor
    const FieldHostHooks hooks = fieldHostHooks();
    if (!hooks.actorTalkNumbers) {
        sayAbsentOnce("the scene actor's talk numbers");
        return true;
    }
    if (!hooks.actorTalkNumbers(handle, numbers, recordName)) {
        // The hook writes straight into the caller's variables, so they are cleared again in case
        // it filled some of them before failing.
        numbers[0] = numbers[1] = numbers[2] = 0;
        *recordName = FixedName{};
    }
    return true;
}
}  // namespace

std::int32_t GetObjectActorNumberA(std::int32_t id) {
    std::int32_t n[3];
    FixedName record;
    actorTalk(id, n, &record);
    // The result of actorTalk is ignored: absent objects give 0 here, not -1. The mask keeps the
    // low 16 bits, so a raw -1 would read as 65535.
    return n[0] & 0xFFFF;
}

std::int32_t GetObjectActorNumberB(std::int32_t id) {
    std::int32_t n[3];
    FixedName record;
    return actorTalk(id, n, &record) ? n[1] : -1;
}

std::int32_t GetObjectActorNumberC(std::int32_t id) {
    std::int32_t n[3];
    FixedName record;
    return actorTalk(id, n, &record) ? n[2] : -1;
}

FixedName* GetObjectActorRecordName(FixedName* out, std::int32_t id) {
    std::int32_t n[3];
    actorTalk(id, n, out);
    return out;
}

void ClearSnsObjects() {
    // Keeps the message to one per program run; the flag is never reset, so later calls do
    // nothing.
    static bool said = false;
    if (said) return;
    said = true;
    debugPrintf("[Field] social-network markers: absent, no object carries one\n");
}

}  // namespace vireo::field::api
