// The flat scene API: functions over scene-object handles (generation << 16 | slot, -1 none).
// The lifecycle family (creation, lookup, naming, deletion, the API switch, the command
// queue state and the scene task ids) works on the one Scene and posts real scene commands.
// The other families are the database's least view: creation of characters answers -1,
// getters leave their outputs at the "none" values given below, and command-posting
// functions record one SceneApiCall in the call queue, which nothing drains. Calls the scene
// would carry out at once on an object (refreshing an actor's action, setting an
// action-part value, attaching props) are recorded the same way with command number 0 and
// their name, so their order stays visible; so are naming and deletion while no scene
// exists. Any thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneObjects.h>

#include <cstdint>
#include <vector>

namespace vireo::scene {

class SceneActor;
class SceneKivaActor;

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

struct SceneApiCall {
    std::int32_t object = -1;
    std::int32_t number = 0;  // 0: a direct call, named by call
    const char* call = "";    // the posting function
    std::int32_t values[4] = {0, 0, 0, 0};
    float reals[2] = {0.0f, 0.0f};
    Vector vectors[2];
    FixedName name{};
};

struct ActionRequest;

namespace api {

// ---- Lifecycle family (needs the Scene) ----
// Handle of a new object of the kind (0-5), -1 when the kind's budget is exhausted.
std::int32_t CreateObject(std::int32_t kind);
std::int32_t CreateCamera();
// Checked post of command 2 (riders are taken off first); the post result. Without a scene
// the call is recorded in the call queue.
std::int32_t DeleteObject(std::int32_t object);
// DeleteObject for every pooled object of the kind; how many were asked.
std::int32_t DeleteObjectsOfKind(std::int32_t kind);
// -1 for an all-zero name or no match; objects being deleted are skipped.
std::int32_t FindObjectByName(const FixedName& name);
std::int32_t GetObjectHandleByPoolIndex(std::int32_t kind, std::int32_t index);
// Warns "[Scene] objname<%s> is already exist" when some object bears the name (itself
// included), then renames all the same; 0 when stale. Without a scene: recorded, 0.
std::int32_t SetObjectName(std::int32_t object, const FixedName& name);
FixedName GetObjectName(std::int32_t object);  // empty when stale or without a scene
bool IsSameObject(std::int32_t a, std::int32_t b);
// The handle of an engine object's scene link (-1: null object or no link), and its object's
// name when the link's handle and owner word are both set (16 zero bytes otherwise).
std::int32_t GetLinkedObjectHandle(const ISceneObjectLinkProvider* engineObject);
FixedName GetLinkedObjectName(const ISceneObjectLinkProvider* engineObject);
SceneActor* FindActor(std::int32_t object);
bool IsActor(std::int32_t object);
// The engine actor of the actor's main part: null until the actor layer lands.
SceneKivaActor* GetKivaActor(std::int32_t object);
// 1 when an actor bears the chara spec (its own two or a part's), else 0.
std::int32_t IsExistActorByCharaSpec(const FixedName& charaSpec);
void EnableSceneApi();
void DisableSceneApi();
bool IsSceneCommandQueueEmpty();
// Stops the program: the polling wait is not offered (poll IsSceneCommandQueueEmpty).
[[noreturn]] void WaitSceneCommandsDone();
// 0 when the scene has no task id server.
std::uint32_t IssueSceneTaskId();
void ReleaseSceneTaskId(std::uint32_t id);
bool IsKnownId(std::uint32_t id);

// Makes an actor (kind 1) and, under its lock, gives it the chara spec as its current and base
// spec; the set-up from the spec belongs to the actor layer (logged as absent). -1 when no
// actor could be made. The Now form would load the model at once.
std::int32_t CreateActorBySpec(const FixedName& variant, std::int32_t loadParameter,
                               const FixedName& charaSpec, const void* scaleProvider);
std::int32_t CreateActorBySpecNow(const FixedName& variant, std::int32_t loadParameter,
                                  const FixedName& charaSpec, const void* scaleProvider);

// Runs one member of the actor under its object lock: the default when the handle gives no
// actor. Base is the actor's base class that the member belongs to (the actor itself by
// default).
template <class Base = SceneActor, class R, class... Params, class... Args>
R CallActorLocked(std::int32_t object, R defaultResult, R (Base::*member)(Params...), Args&&... args) {
    SceneActor* actor = Scene::getInstance()->findActor(object);
    if (!actor) return defaultResult;
    actor->lock();
    Base& base = *actor;
    R result = (base.*member)(static_cast<Args&&>(args)...);
    actor->unlock();
    return result;
}
template <class Base = SceneActor, class R, class... Params, class... Args>
R CallActorLocked(std::int32_t object, R defaultResult, R (Base::*member)(Params...) const, Args&&... args) {
    SceneActor* actor = Scene::getInstance()->findActor(object);
    if (!actor) return defaultResult;
    actor->lock();
    const Base& base = *actor;
    R result = (base.*member)(static_cast<Args&&>(args)...);
    actor->unlock();
    return result;
}
template <class Base = SceneActor, class... Params, class... Args>
void CallActorLockedVoid(std::int32_t object, void (Base::*member)(Params...), Args&&... args) {
    SceneActor* actor = Scene::getInstance()->findActor(object);
    if (!actor) return;
    actor->lock();
    Base& base = *actor;
    (base.*member)(static_cast<Args&&>(args)...);
    actor->unlock();
}

// ---- The database's least view ----
// Object creation: -1 while no scene objects exist.
std::int32_t CreateCharaActor(std::int32_t* out, const FixedName& modelResourceId, std::uint32_t flags,
                              const FixedName& charaSpec, std::int32_t value);
std::int32_t CreateCharaActorNoLoad(std::int32_t* out, const FixedName& modelResourceId, std::uint32_t flags,
                                    const FixedName& charaSpec, std::int32_t value);
void BindDatabaseChara(std::int32_t object, std::int32_t charaId);
void SetActorFieldIndex(std::int32_t object, std::int32_t fieldIndex);
void SetActorBattleHandle(std::int32_t object, std::int32_t battleHandle);
void RefreshActorAction(std::int32_t object);
void SetActionPartValue(std::int32_t object, std::int32_t value);
// The first action part's display bits: set and clear masks.
void SetActionPartDisplayBits(std::int32_t object, std::uint32_t set, std::uint32_t clear);
void SetActionPartHold(std::int32_t object, bool on);

// Getters: outputs stay as given (callers pass their "none" values), results false or -1.
void GetObjectPosition(std::int32_t object, Vector* out);
void GetObjectMatrix(std::int32_t object, Matrix44* out);
void GetObjectGlobalMatrix(std::int32_t object, Matrix44* out);
void GetObjectSize(std::int32_t object, Vector* out);
bool TestObjectFlag(std::int32_t object, std::uint32_t bit);
bool IsObjectHiddenFlagClear(std::int32_t object);
bool IsActorBusy(std::int32_t object);
FixedName GetActorActionValue(std::int32_t object, std::int32_t entry);
std::int32_t GetActorMotionId(std::int32_t object);
// The actor's two current action names; both stay as given while no object exists.
void GetActorActionNames(std::int32_t object, FixedName* first, FixedName* second);

// Setters that act on the object itself: nothing while no object exists.
void SetObjectPosition(std::int32_t object, const Vector& position, std::int32_t flag);
void SetObjectMatrix(std::int32_t object, const Matrix44& matrix, std::int32_t flag);
void SetObjectMatrixRelative(std::int32_t object, const Matrix44& matrix, std::int32_t flag);
void SetObjectSceneVector(std::int32_t object, const Vector& vector);
void SetObjectRole(std::int32_t object, std::int32_t role);
void SetObjectValues(std::int32_t object, std::int32_t value, std::int32_t flag);
void AttachObject(std::int32_t object, std::int32_t other, std::int32_t a, std::int32_t b);
void DetachObject(std::int32_t object);
void SetObjectFlag(std::int32_t object, std::uint32_t bit);
void ClearObjectFlag(std::int32_t object, std::uint32_t bit);
void SetObjectActive(std::int32_t object, bool active);
void SetObjectVisible(std::int32_t object, bool visible);
void SetObjectState(std::int32_t object, std::int32_t state);
void DetachActorProp(std::int32_t object, std::int32_t part);
void AttachActorProp(std::int32_t object, std::int32_t part, const FixedName& name, std::int32_t version);

// Command posting.
void PostCommand(std::int32_t object, std::int32_t number, const char* call, std::int32_t v0 = 0,
                 std::int32_t v1 = 0, std::int32_t v2 = 0, std::int32_t v3 = 0);
void PostCommand(const SceneApiCall& command);
void ResumeObject(std::int32_t object, std::uint32_t mask);                                    // 40
void PauseObject(std::int32_t object, std::uint32_t mask);                                     // 41
void PostCommand49(std::int32_t object, std::int32_t value);                                   // 49
void StopObjectMove(std::int32_t object);                                                      // 57
void SetObjectMoveDirection(std::int32_t object, const Vector& direction);                     // 62
void StopObjectTurn(std::int32_t object);                                                      // 82
void TurnObjectToDirection(std::int32_t object, const Vector& direction, std::int32_t value);  // 83
void TurnObjectToTarget(std::int32_t object, const Vector& a, const Vector& b, std::int32_t v0,
                        std::int32_t v1);                                            // 87
void TurnObjectMode7(std::int32_t object, std::int32_t value);                       // 89
void PostCommand93(std::int32_t object, const FixedName& name, std::int32_t value);  // 93
void PostCommand132(std::int32_t object, std::int32_t value);                        // switch B
void PostCommand133(std::int32_t object, std::int32_t value);
void PlayActorMotionSimple(std::int32_t object, std::int32_t a, std::int32_t b);  // 140
void PostCommand145(std::int32_t object, std::int32_t a, std::int32_t b);
void PostCommand171(std::int32_t object, std::int32_t value, std::int32_t byte);  // switch A
void PostCommand217(std::int32_t object, std::int32_t value);                     // the control switch
// 95: the actor's action controller plays the action on the part (index -1 to 29) later;
// the record keeps the part index and the request's flags.
void PostCommand95(std::int32_t object, std::int32_t partIndex, const FixedName& name, const ActionRequest& request);

}  // namespace api

namespace testing {
// Takes every call recorded so far, in posting order, and empties the queue.
std::vector<SceneApiCall> takeCommands();
}  // namespace testing

}  // namespace vireo::scene
