/*
 * Turns calls on object handles into work for the current Scene: lookups and sets resolve the
 * handle and act at once, while numbered commands are posted to the scene's lists. When
 * Scene::getInstance gives null, many calls are written instead as SceneApiCall records into one
 * process-wide journal behind gQueueLock, and testing::takeCommands hands that out in posting
 * order. Other functions answer a fixed default without a scene, and those that go through
 * sceneFor also report it once for each call name. A further group covers abilities the actors do
 * not have yet: it logs the absence and returns a default. The halt flag, the encounter switch and
 * the character answers are separate atomics that need no scene.
 */
#include "SceneApi.h"

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

namespace vireo::scene {
namespace {

// Guards the vector behind queue(). post and takeCommands are its two users and both enter the
// lock first. queue() takes no lock itself, so a new user must hold this one for as long as it
// uses the returned reference, because a push_back on another thread may move the elements.
plat::os::CriticalSection gQueueLock;
std::vector<SceneApiCall>& queue() {
    static std::vector<SceneApiCall> commands;
    return commands;
}

// Appends one record to the journal. An object of -1 is dropped before the lock is taken, so a
// call made for no object leaves no record and will not show up in takeCommands.
void post(const SceneApiCall& command) {
    if (command.object == -1) return;
    gQueueLock.Enter();
    queue().push_back(command);
    gQueueLock.Leave();
}

// Journals a call by its name. Number 0 makes PostCommand take the journal branch even if a scene
// has appeared since the caller looked, so the call cannot turn into a scene command.
// api::detail::postDirect is a different function that posts a numbered command; the unqualified
// name used in api means this one.
void postDirect(std::int32_t object, const char* call, std::int32_t v0 = 0, std::int32_t v1 = 0) {
    api::PostCommand(object, 0, call, v0, v1);
}

}  // namespace

namespace api {

std::int32_t CreateObject(std::int32_t kind) {
    Scene* scene = detail::sceneFor("CreateObject");
    return scene ? scene->createObject(kind) : -1;
}

std::int32_t CreateCamera() {
    return CreateObject(kSceneObjectCamera);
}

// The object and the control are both looked up before anything changes, so a false answer leaves
// the scene as it was. The parent control is not checked here but handed to registerControl as
// given. The owner is set first, then the control is registered in its group.
bool SetObjectParent(std::int32_t object, std::int32_t control, std::int32_t group, std::int32_t parent) {
    Scene* scene = Scene::getInstance();
    if (!scene || !scene->findObject(object) || !scene->findControlSlot(control)) return false;
    scene->setControlOwner(control, object, true);
    scene->registerControl(control, group, parent, true);
    return true;
}

std::int32_t DeleteObject(std::int32_t object) {
    Scene* scene = Scene::getInstance();
    if (!scene) {
        postDirect(object, "DeleteObject");
        return 0;
    }
    return scene->deleteObject(object);
}

// The range test must stay ahead of the loop, because kind indexes kObjectBudgets. The result
// counts the handles passed to DeleteObject, whatever that call answered: with a budget of 4 and
// two slots in use, the loop makes four rounds, skips two and returns 2.
std::int32_t DeleteObjectsOfKind(std::int32_t kind) {
    Scene* scene = detail::sceneFor("DeleteObjectsOfKind");
    if (!scene || kind < 0 || kind >= kSceneObjectTypeCount) return 0;
    std::int32_t deleted = 0;
    for (std::int32_t i = 0; i < Scene::kObjectBudgets[kind]; ++i) {
        const std::int32_t handle = scene->getTypeHandle(kind, i);
        if (handle == -1) continue;
        DeleteObject(handle);
        ++deleted;
    }
    return deleted;
}

std::int32_t FindObjectByName(const FixedName& name) {
    Scene* scene = Scene::getInstance();
    if (scene == nullptr) return -1;
    const SceneObject* object = scene->findObjectByName(name);
    return object ? object->handle() : -1;
}

bool GetActorWork(std::int32_t object, FixedName* out) {
    if (out) *out = FixedName{};
    // One static for the whole function, so the log names the first handle asked about and later
    // handles get the same false without a line.
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[Scene] actors keep no work name yet: GetActorWork(%d) reads absent\n", object);
    return false;
}

std::int32_t GetObjectHandleByPoolIndex(std::int32_t kind, std::int32_t index) {
    Scene* scene = detail::sceneFor("GetObjectHandleByPoolIndex");
    return scene ? scene->getTypeHandle(kind, index) : -1;
}

std::int32_t SetObjectName(std::int32_t object, const FixedName& name) {
    Scene* scene = Scene::getInstance();
    if (!scene) {
        // The record is filled by hand because postDirect carries two integers and no name.
        SceneApiCall command;
        command.object = object;
        command.call = "SetObjectName";
        command.name = name;
        post(command);
        return 0;
    }
    SceneObject* target = scene->findObject(object);
    if (!target) return 0;
    if (scene->findObjectByName(name)) {
        // A name may fill all kSize characters and then has no terminator. The extra zeroed byte
        // ends the string for %s.
        char text[FixedName::kSize + 1] = {};
        for (std::size_t i = 0; i < FixedName::kSize; ++i) text[i] = name.chars[i];
        debugPrintf("[Scene] objname<%s> is already exist", text);
    }
    return target->rename(name);
}

FixedName GetObjectName(std::int32_t object) {
    Scene* scene = Scene::getInstance();
    const SceneObject* target = scene ? scene->findObject(object) : nullptr;
    return target ? target->name() : FixedName{};
}

bool IsSameObject(std::int32_t a, std::int32_t b) {
    // Two handles that resolve to nothing are the same (no) object, with a scene or without.
    Scene* scene = detail::sceneFor("IsSameObject");
    return !scene || scene->findObject(a) == scene->findObject(b);
}

std::int32_t GetLinkedObjectHandle(const ISceneObjectLinkProvider* engineObject) {
    return Scene::getLinkedObjectHandle(engineObject);
}

// The link's own words are tested first, then its handle goes through GetObjectName. A link that
// still holds the handle of a vanished object therefore gives an empty name too.
FixedName GetLinkedObjectName(const ISceneObjectLinkProvider* engineObject) {
    const SceneObjectLink* link = engineObject ? engineObject->sceneLink() : nullptr;
    if (!link || link->handle == -1 || link->owner == -1) return FixedName{};
    return GetObjectName(link->handle);
}

SceneActor* FindActor(std::int32_t object) {
    Scene* scene = Scene::getInstance();
    return scene ? scene->findActor(object) : nullptr;
}

bool IsActor(std::int32_t object) {
    return FindActor(object) != nullptr;
}

namespace {
// Belongs to the process and not to a Scene: it can be set before a scene exists, and nothing here
// resets it when the scene changes.
std::atomic<bool> gGlobalHalt{false};
}  // namespace

void SetGlobalHaltFlag(bool on) { gGlobalHalt.store(on); }
bool GetGlobalHaltFlag() { return gGlobalHalt.load(); }

namespace {
// One line for both request forms.
const char* const kRequestLists = "the actors' native request lists";
}  // namespace

void AddActorRequest(std::int32_t* outId, std::int32_t, const ActorLookRequest&) {
    scene::detail::logAbsentOnce(kRequestLists);
    if (outId) *outId = -1;
}

void AddActorRequest(std::int32_t* outId, std::int32_t, const ActorGazeRequest&) {
    scene::detail::logAbsentOnce(kRequestLists);
    if (outId) *outId = -1;
}

// There is nothing to take out, since both AddActorRequest forms hand out -1 as the id.
void RemoveActorRequest(std::int32_t, std::int32_t) {}

bool IsObjectReady(std::int32_t) {
    scene::detail::logAbsentOnce("the object readiness test");
    return false;
}

SceneKivaActor* GetKivaActor(std::int32_t object) {
    const Scene* scene = Scene::getInstance();
    return scene ? scene->getKivaActor(object) : nullptr;
}

float GetMarkerHeight(std::int32_t) { return 0.0f; }

std::int32_t IsExistActorByCharaSpec(const FixedName& charaSpec) {
    Scene* scene = detail::sceneFor("IsExistActorByCharaSpec");
    std::int32_t result = 0;
    if (!scene) return 0;
    // The object-table lock is held for the whole walk so that the pool slots and the actors read
    // from them stay together. A match ends the loop through result and not by a return, which
    // keeps the single unlock below on every path; an early return added here would leave the
    // table locked.
    scene->lock(Scene::kObjectTableLock);
    for (std::int32_t i = 0; i < Scene::kObjectBudgets[kSceneObjectActor] && !result; ++i) {
        SceneObject* object = scene->getTypeObject(kSceneObjectActor, i);
        SceneActor* actor = object ? object->asActor() : nullptr;
        if (!actor) continue;
        bool match = actor->charaSpecName == charaSpec || actor->extraName == charaSpec;
        const SceneActorActionController* parts = actor->actionController;
        // The actor's own two names are tried first; when either matches, this loop does not run.
        // It is also skipped for an actor without an action controller, and a part that getPart
        // does not find is passed over before its names are read.
        for (std::int32_t p = 0; parts && p < SceneActorActionController::kParts && !match; ++p)
            match = parts->getPart(p) &&
                    (parts->getPartSpecName(p) == charaSpec || parts->getPartBaseSpecName(p) == charaSpec);
        if (match) {
            char text[FixedName::kSize + 1] = {};
            for (std::size_t c = 0; c < FixedName::kSize; ++c) text[c] = actor->name().chars[c];
            debugPrintf("[IsExistActorByCharaSpec] <%s>\n", text);
            result = 1;
        }
    }
    scene->unlock(Scene::kObjectTableLock);
    return result;
}

namespace {
// The scale provider is the model listener the set-up asks for the actor's scale.
std::int32_t createActorBySpec(const FixedName& variant, std::int32_t loadParameter, const FixedName& charaSpec,
                               const void* scaleProvider, bool deferred) {
    Scene* scene = detail::sceneFor("CreateActorBySpec");
    if (!scene) return -1;
    // The handle is returned even when the lookup below finds no actor, so a failed creation comes
    // out as whatever createObject answered and the set-up is simply skipped.
    const std::int32_t handle = scene->createObject(kSceneObjectActor);
    if (SceneActor* actor = scene->findActor(handle)) {
        // The lock covers both set-up steps, so another thread that takes it never sees the new
        // actor with its spec names written but its set-up not yet run.
        actor->lock();
        // The set-up writes the current and the base spec; nothing else holds a copy.
        actor->setInitialCharaSpec(charaSpec);
        // The cast from void pointer makes no address adjustment. A caller must therefore convert
        // its object to ISceneActorModelListener before passing it as const void*; a pointer to a
        // class where that base does not come first would arrive wrong. The deferred argument is
        // all that separates CreateActorBySpec from CreateActorBySpecNow.
        actor->setUpFromCharaSpec(variant, static_cast<std::uint32_t>(loadParameter),
                                  static_cast<ISceneActorModelListener*>(const_cast<void*>(scaleProvider)),
                                  deferred, false);
        actor->unlock();
    }
    return handle;
}
}  // namespace

std::int32_t CreateActorBySpec(const FixedName& variant, std::int32_t loadParameter, const FixedName& charaSpec,
                               const void* scaleProvider) {
    return createActorBySpec(variant, loadParameter, charaSpec, scaleProvider, true);
}

std::int32_t CreateActorBySpecNow(const FixedName& variant, std::int32_t loadParameter, const FixedName& charaSpec,
                                  const void* scaleProvider) {
    return createActorBySpec(variant, loadParameter, charaSpec, scaleProvider, false);
}

void EnableSceneApi() {
    if (Scene* scene = detail::sceneFor("EnableSceneApi")) scene->enableApi();
}
// The pause bytes are process-wide, so they are cleared even when there is no scene to disable.
void DisableSceneApi() {
    if (Scene* scene = detail::sceneFor("DisableSceneApi")) scene->disableApi();
    detail::clearMovementPauseBytes();
}
// Without a scene nothing is queued to wait for.
bool IsSceneCommandQueueEmpty() {
    Scene* scene = detail::sceneFor("IsSceneCommandQueueEmpty");
    return !scene || scene->isCommandDrainComplete();
}
// Declared noreturn in the header, so neither path may come back to the caller: without a scene
// fatal ends it here, and with one waitCommandDrain has to.
void WaitSceneCommandsDone() {
    Scene* scene = Scene::getInstance();
    if (!scene) plat::os::fatal("[Scene] WaitSceneCommandsDone: there is no scene");
    scene->waitCommandDrain();
}
// 0 is the id the scene issues when it has no id server.
std::uint32_t IssueSceneTaskId() {
    Scene* scene = detail::sceneFor("IssueSceneTaskId");
    return scene ? scene->nextTaskId() : 0;
}
void ReleaseSceneTaskId(std::uint32_t id) {
    if (Scene* scene = detail::sceneFor("ReleaseSceneTaskId")) scene->releaseTaskId(id);
}
bool IsKnownId(std::uint32_t id) {
    Scene* scene = Scene::getInstance();
    return scene != nullptr && scene->isKnownTaskId(id);
}

// The model resource id is the variant the set-up loads; the model load goes to the loader
// queue. Without a scene no actor can be made.
std::int32_t CreateCharaActor(std::int32_t* out, const FixedName& modelResourceId, std::uint32_t flags,
                              const FixedName& charaSpec, std::int32_t) {
    if (out != nullptr) *out = -1;
    // Tested here although createActorBySpec tests again: the database may call before the scene
    // exists, and this way the missing scene is not logged. out already holds -1 by then.
    if (!Scene::getInstance()) return -1;
    // The flags travel through a signed parameter and are cast back to unsigned at the set-up
    // call, so the bits survive: 0x80000001 arrives as 0x80000001.
    const std::int32_t handle =
        createActorBySpec(modelResourceId, static_cast<std::int32_t>(flags), charaSpec, nullptr, true);
    if (out != nullptr) *out = handle;
    return handle;
}

std::int32_t CreateCharaActorNoLoad(std::int32_t* out, const FixedName&, std::uint32_t, const FixedName&,
                                    std::int32_t) {
    if (out != nullptr) *out = -1;
    return -1;
}

void BindDatabaseChara(std::int32_t object, std::int32_t charaId) {
    // The database calls in before the scene exists too: then there is no actor to bind. A
    // plain word store, without the actor's lock: the database calls here holding its own.
    if (SceneActor* actor = detail::actor(object)) actor->setCharaHandle(charaId);
}
// Stored at once (the database calls in holding its own lock); without a scene the journal
// keeps the call.
void SetActorFieldIndex(std::int32_t object, std::int32_t fieldIndex) {
    // An actor that cannot be found while a scene exists is a different case from no scene: then
    // the value is dropped and nothing is journaled.
    if (!Scene::getInstance()) return postDirect(object, "SetActorFieldIndex", fieldIndex);
    if (SceneActor* actor = detail::actor(object)) actor->setFieldIndex(fieldIndex);
}
void SetActorBattleHandle(std::int32_t object, std::int32_t battleHandle) {
    if (!Scene::getInstance()) return postDirect(object, "SetActorBattleHandle", battleHandle);
    if (SceneActor* actor = detail::actor(object)) actor->setBattleHandle(battleHandle);
}
// The first action part's value, display bits and hold switch are the actor layer's: with a
// scene they answer absent (said once); only without one does the journal keep the call.
void SetActionPartValue(std::int32_t object, std::int32_t value) {
    if (Scene::getInstance()) return scene::detail::logAbsentOnce("the first action part's value");
    postDirect(object, "SetActionPartValue", value);
}
void SetActionPartDisplayBits(std::int32_t object, std::uint32_t set, std::uint32_t clear) {
    if (Scene::getInstance()) return scene::detail::logAbsentOnce("the first action part's display bits");
    postDirect(object, "SetActionPartDisplayBits", static_cast<std::int32_t>(set),
               static_cast<std::int32_t>(clear));
}
void SetActionPartHold(std::int32_t object, bool on) {
    if (Scene::getInstance()) return scene::detail::logAbsentOnce("the first action part's hold switch");
    postDirect(object, "SetActionPartHold", on ? 1 : 0);
}

void StartActorLookAt(std::int32_t object, std::int32_t mode, std::int32_t kind, float weight, std::int32_t target,
                      const FixedName& targetJoint, const FixedName& ownJoint) {
    // With a scene the request ends here: it is logged as absent and not journaled, so
    // takeCommands shows look-at calls only from the time before a scene existed. The stop, aim
    // and danger-display calls below follow the same pattern.
    if (Scene::getInstance()) return scene::detail::logAbsentOnce("the actor's look-at");
    SceneApiCall command;
    command.object = object;
    command.call = "StartActorLookAt";
    command.values[0] = mode;
    command.values[1] = kind;
    command.values[2] = target;
    command.reals[0] = weight;
    command.name = targetJoint;
    // The own joint's name rides in the first vector's bytes.
    static_assert(sizeof(command.vectors[0]) >= sizeof ownJoint, "a name fits a vector");
    std::memcpy(&command.vectors[0], ownJoint.chars, sizeof ownJoint.chars);
    PostCommand(command);
}
void StopActorLookAt(std::int32_t object, std::int32_t mode) {
    if (Scene::getInstance()) return scene::detail::logAbsentOnce("the actor's look-at");
    postDirect(object, "StopActorLookAt", mode);
}
void SetActorAimAtObject(std::int32_t object, std::int32_t target, std::int32_t joint) {
    if (Scene::getInstance()) return scene::detail::logAbsentOnce("the actor's aim");
    postDirect(object, "SetActorAimAtObject", target, joint);
}
void SetActorAimAtPoint(std::int32_t object, const Vector& point) {
    if (Scene::getInstance()) return scene::detail::logAbsentOnce("the actor's aim");
    // A point does not fit the two integers of postDirect, so the record is filled here and posted
    // whole.
    SceneApiCall command;
    command.object = object;
    command.call = "SetActorAimAtPoint";
    command.vectors[0] = point;
    PostCommand(command);
}

void SetActorDangerDisplay(std::int32_t object, bool on) {
    if (Scene::getInstance()) return scene::detail::logAbsentOnce("the actor's danger display");
    postDirect(object, "SetActorDangerDisplay", on ? 1 : 0);
}

// Reads the first word of the motion record without taking the actor's lock. -1 covers a missing
// scene, a handle that gives no actor and an actor without a motion component.
std::int32_t GetActorMotionId(std::int32_t object) {
    Scene* scene = Scene::getInstance();
    SceneActor* actor = scene ? scene->findActor(object) : nullptr;
    return actor && actor->motionComponent ? actor->motionComponent->record[0] : -1;
}
void PostCommand(std::int32_t object, std::int32_t number, const char* call, std::int32_t v0, std::int32_t v1,
                 std::int32_t v2, std::int32_t v3) {
    SceneApiCall command;
    command.object = object;
    command.number = number;
    command.call = call;
    command.values[0] = v0;
    command.values[1] = v1;
    command.values[2] = v2;
    command.values[3] = v3;
    // With a scene the command itself goes to list 0 (the object in slot 0, the values after
    // it); the journal keeps what was asked while no scene exists.
    Scene* scene = Scene::getInstance();
    // Number 0 marks a direct call known by its name, which a scene list could not run, so it is
    // journaled even when a scene exists.
    if (number == 0 || !scene) {
        post(command);
        return;
    }
    scene->post(0, true, number, SceneValue16::ofInt(object), SceneValue16::ofInt(v0),
                SceneValue16::ofInt(v1), SceneValue16::ofInt(v2));
}

// Journals the record without looking for a scene. The choice between scene and journal is the
// caller's, which is why the callers above test getInstance first.
void PostCommand(const SceneApiCall& command) {
    post(command);
}

// With a scene, value 5 is posted to list 0 as command 132 with the slots object, 5, 0, 0, and the
// name is not sent. Without one, the journal gets number 132, the name and the values 5, 0, 0, 0.
void PostCommand132(std::int32_t object, std::int32_t value) {
    PostCommand(object, 132, "PostCommand132", value);
}
namespace detail {

namespace {
// Without a scene the call goes to the journal (the database's view before the scene runs).
std::uint32_t journal(std::int32_t id, std::int32_t object, const Slot& b, const Slot& c, const Slot& d) {
    SceneApiCall command;
    command.object = object;
    command.number = id;
    command.call = "";
    command.values[0] = b.asInt();
    command.values[1] = c.asInt();
    command.values[2] = d.asInt();
    command.name = b.asName();  // for the commands that carry a name in their second slot
    // The first two slots' four words as vectors, for the commands that carry records.
    std::memcpy(&command.vectors[0], b.words, sizeof b.words);
    // The same slots are recorded in several readings at once: b as integer, name and raw words, c
    // as integer and raw words. Nothing here knows which one the command means, so a reader of the
    // journal must choose by the command number.
    std::memcpy(&command.vectors[1], c.words, sizeof c.words);
    post(command);
    return 0;
}
}  // namespace

// Gives the current scene, or null after one log line per call name. The set keeps and compares
// the pointers, not the text, so call must be a string literal or otherwise live as long as the
// process; a reused buffer would be silenced after its first use whatever it then held.
Scene* sceneFor(const char* call) {
    Scene* scene = Scene::getInstance();
    if (scene) return scene;
    static std::mutex guard;
    static std::set<const char*> said;
    {
        // Held for the insert alone; the scope closes before debugPrintf, so no thread waits on
        // another's logging. insert reports false for a pointer already present, which is the
        // silent path.
        std::lock_guard<std::mutex> lock(guard);
        if (!said.insert(call).second) return nullptr;
    }
    debugPrintf("[Scene] %s: there is no scene\n", call);
    return nullptr;
}

// Posts to list 0 with the checked flag on and the object handle in slot 0. postDirect below
// differs in taking the list from its caller and passing the flag as false.
std::uint32_t postChecked(std::int32_t id, std::int32_t object, const Slot& b, const Slot& c, const Slot& d) {
    Scene* scene = Scene::getInstance();
    if (!scene) return journal(id, object, b, c, d);
    return scene->post(0, true, id, i32(object), b, c, d);
}

std::uint32_t postDirect(std::int32_t list, std::int32_t id, std::int32_t object, const Slot& b,
                         const Slot& c, const Slot& d) {
    Scene* scene = Scene::getInstance();
    if (!scene) return journal(id, object, b, c, d);
    return scene->post(list, false, id, i32(object), b, c, d);
}

// For commands whose first slot need not be an object handle. Without a scene that slot is read as
// an integer and becomes the record's object, so a first slot that reads -1 is dropped by post.
std::uint32_t postSlots(std::int32_t list, bool checked, std::int32_t id, const Slot& a, const Slot& b,
                        const Slot& c, const Slot& d) {
    Scene* scene = Scene::getInstance();
    if (!scene) return journal(id, a.asInt(), b, c, d);
    return scene->post(list, checked, id, a, b, c, d);
}

std::uint32_t postMatrix(std::int32_t id, std::int32_t object, const Matrix44& matrix) {
    Scene* scene = Scene::getInstance();
    // The journal record tells which object was asked and by which command, but does not carry the
    // matrix.
    if (!scene) return journal(id, object, {}, {}, {});
    // The matrix does not travel through the slot arguments of Scene::post, so a record is
    // obtained and built in place. It must be constructed before it is posted, and a null record
    // means the command is lost: that is logged and answered with 0, the same value the journal
    // path gives.
    SceneCommand* record = scene->allocCommand();
    if (!record) {
        debugPrintf("[Scene] command %d dropped: no command record\n", id);
        return 0;
    }
    record->constructWithMatrix(id, object, matrix);
    return scene->postChecked(record, true);
}

SceneObjectMoveControl* moveControl(SceneObject* object) {
    Scene* scene = Scene::getInstance();
    if (!object || !scene) return nullptr;
    SceneObjectControlBase* record = scene->findControlSlot(object->moveControlHandle());
    // The handle may lead to a control of another type. dynamic_cast then gives null, as it does
    // for an empty control pointer, so callers need one null test for no object, no scene, no slot
    // and the wrong kind.
    return record ? dynamic_cast<SceneObjectMoveControl*>(record->control) : nullptr;
}

}  // namespace detail

}  // namespace api

namespace api {
namespace {
// Kept apart from the scene so that the value can be set and read before one exists. It is a level
// and not an event: reading does not clear it.
std::atomic<std::uint8_t> gEncountSwitch{0};
}
void SetEncountSwitch(std::uint8_t value) { gEncountSwitch.store(value); }
std::uint8_t GetEncountSwitch() { return gEncountSwitch.load(); }
}  // namespace api

namespace testing {
std::vector<SceneApiCall> takeCommands() {
    gQueueLock.Enter();
    std::vector<SceneApiCall> taken;
    // The swap with an empty vector takes the records and empties the journal in one step under
    // the lock. A call posted at the same moment lands either in this batch or in the next, never
    // in both.
    taken.swap(queue());
    gQueueLock.Leave();
    return taken;
}
}  // namespace testing


namespace {
std::atomic<const testing::CharacterAnswers*> gCharacterAnswers{nullptr};
}  // namespace

// Keeps the pointer and makes no copy, so the answers must outlive their use; pass null before
// they go away.
void testing::setCharacterAnswers(const CharacterAnswers* answers) { gCharacterAnswers.store(answers); }

namespace api {
namespace {
// Each caller brings its own static SaidOnce, so every question is logged once in total, with the
// first object asked about, and not once per object.
void sayAbsent(::Varn::Kiva::Engine::SaidOnce& said, const char* what, std::int32_t object) {
    if (said.First()) debugPrintf("[Scene] characters keep no %s yet: object %d reads absent\n", what, int(object));
}
}  // namespace

bool IsObjectSocialCharacter(std::int32_t object) {
    // The pointer is loaded once and both tested and read through that copy, so a change to null
    // between the two steps cannot lead to a null read. The four questions below do the same.
    if (const testing::CharacterAnswers* a = gCharacterAnswers.load()) return a->social;
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayAbsent(said, "social-network mark", object);
    return false;
}

bool IsObjectMissionCharacter(std::int32_t object) {
    if (const testing::CharacterAnswers* a = gCharacterAnswers.load()) return a->mission;
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayAbsent(said, "mission mark", object);
    return false;
}

bool CanObjectTalk(std::int32_t object) {
    if (const testing::CharacterAnswers* a = gCharacterAnswers.load()) return a->talk;
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayAbsent(said, "talk test", object);
    return false;
}

std::int32_t GetObjectGoodLevel(std::int32_t object) {
    if (const testing::CharacterAnswers* a = gCharacterAnswers.load()) return a->good;
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayAbsent(said, "good level", object);
    return 0;
}

std::int32_t GetObjectStarLevel(std::int32_t object) {
    if (const testing::CharacterAnswers* a = gCharacterAnswers.load()) return a->star;
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayAbsent(said, "star level", object);
    return 0;
}

}  // namespace api

}  // namespace vireo::scene
