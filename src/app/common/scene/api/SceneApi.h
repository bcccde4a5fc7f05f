// The flat scene API: functions over scene-object handles (generation << 16 | slot, -1 none,
// -2 the current player). Readers resolve the handle at once and read the object directly
// (under its lock where noted); a stale handle or an object of the wrong kind gives each
// getter's fixed default. Setters that the frame must see in order post scene commands
// (checked posts onto list 0 unless noted; lists 2 and 4 where noted) and return the post's
// result; the executor ignores a command whose handle went stale. Direct sets write under
// the object's lock. Any thread.
// The database's least view keeps a few more: creation of characters answers -1, and calls
// made while no scene exists are recorded in the call queue, which nothing drains, so their
// order stays visible (command number 0 with their name for direct calls).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cstdint>
#include <vector>

namespace vireo::animation {
struct MotionPlayParam;
}  // namespace vireo::animation

namespace vireo::scene {

class SceneActor;
class SceneKivaActor;
struct ActorFsmEntry;
struct MovementTarget;
struct ActorFsmQuery;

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
    FixedName text{};  // a second name (a shader parameter's target)
};

struct ActionRequest;

namespace api {

// ---- Lifecycle family (needs the Scene) ----
// Handle of a new object of the kind (0-5), -1 when the kind's budget is exhausted.
std::int32_t CreateObject(std::int32_t kind);
std::int32_t CreateCamera();
// Attaches the control to the object and registers it in the group under the parent control
// (-1 none); false for a stale object or control or without a scene.
bool SetObjectParent(std::int32_t object, std::int32_t control, std::int32_t group, std::int32_t parent);
// Checked post of command 2 (riders are taken off first); the post result. Without a scene
// the call is recorded in the call queue.
std::int32_t DeleteObject(std::int32_t object);
// DeleteObject for every pooled object of the kind; how many were asked.
std::int32_t DeleteObjectsOfKind(std::int32_t kind);
// -1 without a scene, for an all-zero name or no match; objects being deleted are skipped.
std::int32_t FindObjectByName(const FixedName& name);
// The actor's 16-byte work name into out (zeroed first). Actors keep no work name yet: false
// for every handle (said once).
bool GetActorWork(std::int32_t object, FixedName* out);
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
// A look request for the actor's native state machine list: turn the joint toward the target.
struct ActorLookRequest {
    FixedName joint{};
    std::int32_t kind = 0;
    std::int32_t priority = 0;
    float weight = 1.0f;
    FixedName option{};
    std::int32_t target = -1;
};
// A gaze request: the owner's joint toward a point of the target, for a time in ticks.
struct ActorGazeRequest {
    std::int32_t code = 0;
    bool targetFlag = true;
    std::int32_t target = -1;
    FixedName joint{};
    FixedName targetPoint{};
    std::int64_t ticks = 0;
};
// The actors keep no native request list yet: *outId = -1 (said once); removing does nothing.
void AddActorRequest(std::int32_t* outId, std::int32_t owner, const ActorLookRequest& request);
void AddActorRequest(std::int32_t* outId, std::int32_t owner, const ActorGazeRequest& request);
void RemoveActorRequest(std::int32_t owner, std::int32_t id);
// The scene-wide halt the field switches (the motion sets stand still while it is set).
void SetGlobalHaltFlag(bool on);
bool GetGlobalHaltFlag();
// Whether an activity may use the object now; the check is not defined yet: false, said once.
bool IsObjectReady(std::int32_t object);
// The engine actor of the actor's main part: null until the actor layer lands.
SceneKivaActor* GetKivaActor(std::int32_t object);
// The height of the object's screen marker above its origin; 0 (none) while scene objects
// keep no spec record to read it from.
float GetMarkerHeight(std::int32_t object);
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
// False without a scene.
bool IsKnownId(std::uint32_t id);

// Makes an actor (kind 1) and, under its lock, gives it the chara spec as its current and base
// spec and sets it up from the spec (the variant is its resource name, the load parameter its
// creation flags, the scale provider an ISceneActorModelListener or null): the model is built
// through the main queue, by the Now form at once. -1 when no actor could be made.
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
// Object creation (CreateActorBySpec with the model resource id as the variant); -1 without a
// scene. The form without a load answers -1.
std::int32_t CreateCharaActor(std::int32_t* out, const FixedName& modelResourceId, std::uint32_t flags,
                              const FixedName& charaSpec, std::int32_t value);
std::int32_t CreateCharaActorNoLoad(std::int32_t* out, const FixedName& modelResourceId, std::uint32_t flags,
                                    const FixedName& charaSpec, std::int32_t value);
void BindDatabaseChara(std::int32_t object, std::int32_t charaId);
void SetActorFieldIndex(std::int32_t object, std::int32_t fieldIndex);
void SetActorBattleHandle(std::int32_t object, std::int32_t battleHandle);
void SetActionPartValue(std::int32_t object, std::int32_t value);
// The first action part's display bits: set and clear masks.
void SetActionPartDisplayBits(std::int32_t object, std::uint32_t set, std::uint32_t clear);
void SetActionPartHold(std::int32_t object, bool on);

// Getters: outputs stay as given (callers pass their "none" values), results false or -1.
// 1 with the current position; (0, 0, 0, 1) and 0 when stale.
std::int32_t GetObjectPosition(std::int32_t object, Vector* out);
// 1 with the matrix; the identity and 0 when stale.
std::int32_t GetObjectMatrix(std::int32_t object, Matrix44* out);
std::int32_t GetObjectGlobalMatrix(std::int32_t object, Matrix44* out);
// 1 with the size vector; out untouched and 0 when stale.
std::int32_t GetObjectSize(std::int32_t object, Vector* out);
// The object's collision form (0 point, 1 sphere, 2 box, 3 cylinder, 4 ray); another code is
// reported and stores nothing, since no form answers for it. Nothing for a stale object.
void SetObjectShape(std::int32_t object, std::int32_t code);
// The half extents its form uses (a pending size, posted with the next sync).
void SetObjectSize(std::int32_t object, const Vector& size);
// Whether the point lies inside the object's form; false when stale.
bool ObjectShapeContains(std::int32_t object, const Vector& point);
// The point moved into the object's form so that a body of half extents `extent` round it
// stays inside: 1; the point itself and 0 when stale.
std::int32_t ClampToObjectShape(std::int32_t object, const Vector& point, const Vector& extent, Vector* out);
// An obstacle's overlap list: a swept contact added to it (false when the object is no
// obstacle), its records read (up to capacity; the count, 0 for no obstacle) and emptied.
struct ObstacleOverlap {
    std::int32_t object = -1;  // the touched scene object
    std::int32_t group = 0;    // its shape group, 0..7
    Vector point{};
    Vector normal{};
};
bool AddObstacleContact(std::int32_t object, const Vector& point, const Vector& normal, const Vector& end,
                        const void* body);
std::int32_t GetObstacleOverlaps(std::int32_t object, ObstacleOverlap* out, std::int32_t capacity);
void ClearObstacleOverlaps(std::int32_t object);
// Any bit number: one outside the object's flag words reads false (with a report).
bool TestObjectFlag(std::int32_t object, std::int64_t bit);
// True while the main part holds an engine actor, state word 3 bit 14 or collision bit 30.
bool IsActorBusy(std::int32_t object);
// The first (flag 0) or second spec name of the part (empty when absent); true when not empty.
bool GetActorActionValue(std::int32_t object, FixedName* out, std::int32_t part, std::int32_t nameFlag);
std::int32_t GetActorMotionId(std::int32_t object);
// The actor's cancel bit (its motion may be cut): the actor keeps none yet, false, said once.
bool IsActorCancelBitSet(std::int32_t object);
// The code of the actor's current action as its action controller holds it: the last accepted
// state change's state (command 140), or a coded action's code while that action plays
// (PlayActorCodedAction); 0 none, -1 without an actor.
std::int32_t GetActorActionCode(std::int32_t object);
// Bit `bit` of the status word of the main part's current action: bit 0 is set once the
// action has run to its end (or no action plays); the word holds no other bit. False
// without an actor.
bool IsActorActionEnded(std::int32_t object, std::int32_t bit = 0);
// Whether the motion of the actor's main part has run out (none plays): true without an actor
// or without its action parts.
bool IsActorMotionEnded(std::int32_t object);
// Bit 0 of the actor's action status word: its main part plays no action that has not
// ended. False without an actor.
bool IsActorActionDone(std::int32_t object);
// The ground answer of the main part's character proxy; true without an actor, without a
// proxy or while the proxy has no body (nothing to ask).
bool IsActorOnGround(std::int32_t object);

// Setters that act on the object itself: nothing while no object exists.
// Direct sets under the object's lock (pending while the scene calculates); 0.
std::int32_t SetObjectPosition(std::int32_t object, const Vector& position, std::int32_t resetFlag);
std::int32_t SetObjectMatrix(std::int32_t object, const Matrix44& matrix, std::int32_t mode);
void SetObjectRole(std::int32_t object, std::int32_t role);
// One atomic OR or AND of the bit's word, no lock; a bit outside the words writes nothing
// (with a report).
void SetObjectFlag(std::int32_t object, std::int64_t bit);
void ClearObjectFlag(std::int32_t object, std::int64_t bit);
void SetObjectActive(std::int32_t object, bool active);
void SetObjectVisible(std::int32_t object, bool visible);
void DetachActorProp(std::int32_t object, std::int32_t part);
void AttachActorProp(std::int32_t object, std::int32_t part, const FixedName& name, std::int32_t version);

// The actor's look-at (a mode, a kind and a weight toward the named joint of a target object,
// turning the actor's own named joint) and its aim (at a target object's joint or a point).
// The actor layer's: with a scene they answer absent (said once); the journal keeps the call.
void StartActorLookAt(std::int32_t object, std::int32_t mode, std::int32_t kind, float weight, std::int32_t target,
                      const FixedName& targetJoint, const FixedName& ownJoint);
void StopActorLookAt(std::int32_t object, std::int32_t mode);
void SetActorAimAtObject(std::int32_t object, std::int32_t target, std::int32_t joint);
void SetActorAimAtPoint(std::int32_t object, const Vector& point);
// The actor's danger display (the low hit-point look); the actor layer's like the look-at.
void SetActorDangerDisplay(std::int32_t object, bool on);

// Command posting.
void PostCommand(std::int32_t object, std::int32_t number, const char* call, std::int32_t v0 = 0,
                 std::int32_t v1 = 0, std::int32_t v2 = 0, std::int32_t v3 = 0);
void PostCommand(const SceneApiCall& command);
// 40 and 41 on list 2: slot 1 the children flag byte.
std::uint32_t ResumeObject(std::int32_t object, std::uint32_t childrenFlag);
std::uint32_t PauseObject(std::int32_t object, std::uint32_t childrenFlag);
std::uint32_t PostCommand49(std::int32_t object, std::int32_t value);
std::uint32_t StopObjectMove(std::int32_t object);                                               // 57
std::uint32_t SetObjectMoveDirection(std::int32_t object, const Vector& direction);              // 62
std::uint32_t StopObjectTurn(std::int32_t object);                                               // 82
std::uint32_t TurnObjectToDirection(std::int32_t object, const Vector& direction, float speed);  // 83
std::uint32_t TurnObjectMode7(std::int32_t object, float value);                     // 89
void PostCommand132(std::int32_t object, std::int32_t value);                        // switch B

// ---- Transforms, placement and controls ----
// Warps are posted in the matrix form (checked): 59 with the reset flag, else 58; 61 for the
// move control alone. The post result.
std::uint32_t WarpObject(std::int32_t object, const Matrix44& matrix, std::int32_t resetFlag);
std::uint32_t WarpObjectMoveControl(std::int32_t object, const Matrix44& matrix);
// Direct sets under the object's lock; a reset flag sets object flag bit 21 and clears 55.
void SetObjectRotation(std::int32_t object, const Vector rows[3], std::int32_t resetFlag);
std::int32_t SetObjectYaw(std::int32_t object, float yaw, std::int32_t resetFlag);
std::int32_t SetObjectAuxVector(std::int32_t object, const Vector& vector);
// Stores the matrix times the inverse of the parent's global matrix as the local one; 0.
std::int32_t SetObjectGlobalMatrix(std::int32_t object, const Matrix44& matrix, std::int32_t mode);
// The pending block's matrix while a set waits there, else the current one (1; identity, 0).
std::int32_t GetObjectRequestedMatrix(std::int32_t object, Matrix44* out);
// The vector command 100 stores (the requested position); out untouched when stale.
void GetObjectVector(std::int32_t object, Vector* out);
std::int32_t GetObjectPendingGlobalMatrix(std::int32_t object, Matrix44* out);
// The object's node matrices: 1 with the matrix (identity until the model layer answers);
// identity and 0 when stale.
std::int32_t GetObjectJointMatrix(std::int32_t object, Matrix44* out, std::int32_t node);
std::int32_t GetObjectNodeMatrix(std::int32_t object, Matrix44* out, std::int32_t node);
std::int32_t GetObjectNodeMatrixByName(std::int32_t object, Matrix44* out, const FixedName& node);
float GetObjectYaw(std::int32_t object);                               // 0.0 when stale
void GetObjectYawVector(std::int32_t object, Vector* out);             // out untouched when stale
void GetMoveControlScaledVector(std::int32_t object, Vector* out);     // (0, 0, 0, 1) first
float GetObjectGroundOffset(std::int32_t object);                      // 0.0 when stale
std::int32_t SetObjectGroundOffset(std::int32_t object, float value);  // 1, 0 when stale
float GetActorScale(std::int32_t object);                              // 1.0 for non-actors
void GetObjectExtraVector(std::int32_t object, Vector* out);           // out untouched when stale
// Puts the child first under the parent; a parent that is the child or one of its
// descendants is refused with a report and nothing changes.
void LinkObjectToParent(std::int32_t child, std::int32_t parent, std::int32_t mode, std::int32_t data);
// Back under the scene root, keeping its place in the world.
void UnlinkObjectFromParent(std::int32_t object);
std::int32_t GetObjectParent(std::int32_t object);  // -1 under the root or when stale
// The main control slot (under the object's lock): the same index again does nothing;
// otherwise the old control is detached (released, or kept by the KeepOld form) and the new
// one attached and registered in the group.
void SetObjectMainControl(std::int32_t object, std::int32_t control, std::int32_t group, std::int32_t order);
void SetObjectMainControlKeepOld(std::int32_t object, std::int32_t control, std::int32_t group,
                                 std::int32_t order);
void AttachObjectControl(std::int32_t object, std::int32_t control, std::int32_t group, std::int32_t order);
// The control takes the place of the previous one (-1: none), which is released; nothing for
// a stale object.
void SwitchObjectControl(std::int32_t object, std::int32_t control, std::int32_t group, std::int32_t previous);
// Index 0..19 (outside: the program stops); zeros without a move control.
std::int32_t GetObjectMovePoint(std::int32_t object, std::int32_t index, std::int32_t value, Vector* out);
// 0: the move control keeps no target block yet, so no result is given.
std::int32_t GetMoveControlTarget(std::int32_t object, void* out, const void* in);
std::int32_t GetMoveControlValue(std::int32_t object, float* out);  // 1; 0 without a control
std::int32_t SetMoveControlValue(std::int32_t object, float value);
std::int32_t IsPlayerOutsideJumpMode();
// The clockwise angle of (x, z) from +x in [0, 2 pi); a zero vector gives NaN.
float DirectionToClockwiseAngle(float x, float z);
// 0 when the target lies inside the viewer's cone, 1 outside (also at the same x and z).
std::int32_t IsObjectOutsideViewCone(std::int32_t viewer, std::int32_t target, float yaw, float factor);

// ---- Object state, flags and camera objects ----
void SetObjectActionStartFlag(std::int32_t object, std::int32_t flag);
void SetObjectMainPartPair(std::int32_t object, std::int32_t a, std::int32_t b);
std::int32_t GetObjectRole(std::int32_t object);  // sign-extended nibble, 0 when stale
void SetObjectCategory(std::int32_t object, std::int32_t value);
std::int32_t GetObjectCategory(std::int32_t object);  // sign-extended nibble, 0 when stale
// The record stays the caller's; the object keeps the pointer only.
void SetObjectUserRecord(std::int32_t object, void* record);
// 40 for a non-zero flag, 41 for zero, on list 2 with the children flag 0.
std::uint32_t SetObjectRunning(std::int32_t object, std::int32_t run);
std::uint32_t PostObjectEvent(std::int32_t object, std::int32_t value);  // 31
std::uint32_t PostCommand43(std::int32_t object, std::int32_t flag, std::int32_t value);
std::uint32_t PostCommand44(std::int32_t object, std::int32_t flag);
std::uint32_t PostCommand45(std::int32_t object, std::int32_t value);
std::uint32_t PostCommand46(std::int32_t object, std::int32_t a, std::int32_t b);
std::uint32_t SetActorNamePlateA(std::int32_t object, std::int32_t flag);  // 195
std::uint32_t SetActorNamePlateB(std::int32_t object, std::int32_t flag);  // 196
std::uint32_t SetActorNamePlateC(std::int32_t object, std::int32_t flag);  // 261
// 192 on list 2; the bit form sends the bit number with bit 28 set.
std::uint32_t SetActorDrawMask(std::int32_t object, std::uint32_t mask, std::int32_t flag);
std::uint32_t SetActorDrawMaskBit(std::int32_t object, std::int32_t bit, std::int32_t flag);
// Camera objects: under the object's lock; nothing for a stale handle or another kind.
void SetCameraFlag0(std::int32_t camera, std::int32_t value);
void SetCameraLive(std::int32_t camera, std::int32_t value);
void SetCameraFlag2(std::int32_t camera, std::int32_t value);
void SetCameraSoundAim(std::int32_t camera, std::int32_t value);
void SetCameraFlag5(std::int32_t camera, std::int32_t value);
std::int32_t IsCameraLive(std::int32_t camera);  // 0 when stale
void SetDefaultCameraLive(std::int32_t value);
// Index 0 (field of view) or 1 (sub field of view); any other index stops the program.
void SetCameraFov(std::int32_t camera, float value, std::int32_t index);
float GetCameraFov(std::int32_t camera, std::int32_t index);  // 60.0 when stale
// Near at least 0.1, far at most the background manager's far limit.
void SetCameraNearFar(std::int32_t camera, float nearPlane, float farPlane);
void SetCameraEffectBlock(std::int32_t camera, std::int32_t enable, const float values[5],
                          std::int32_t second);
void SetCameraVector(std::int32_t camera, const Vector& vector);

// ---- Move control, turning and object control commands (checked posts unless noted) ----
std::uint32_t SetObjectMoveOptionBit(std::int32_t object, std::int32_t bit);    // 50
std::uint32_t ClearObjectMoveOptionBit(std::int32_t object, std::int32_t bit);  // 53
std::uint32_t PostCommand52(std::int32_t object, std::int32_t value);
std::uint32_t SetObjectMoveSpeed(std::int32_t object, float speed);  // 71
std::uint32_t PostCommand72(std::int32_t object, float value);
std::uint32_t PostCommand74(std::int32_t object, float a, float b);
std::uint32_t SetObjectTurnSpeed(std::int32_t object, float speed);  // 79
std::uint32_t PostCommand80(std::int32_t object, float value);
std::uint32_t PostCommand81(std::int32_t object, float a, float b);
std::uint32_t PostCommand69(std::int32_t object, float a, float b);
std::uint32_t MoveObjectTowardPosition(std::int32_t object, const Vector& move,
                                       const Vector& position);  // 64
std::uint32_t MoveObjectTowardPositionAtAngle(std::int32_t object, float angle, const Vector& position,
                                              float speed);  // 65
std::uint32_t MoveObjectTowardTarget(std::int32_t object, const Vector& move, std::int32_t target,
                                     std::int32_t node);  // 66
std::uint32_t MoveObjectByDirection(std::int32_t object, const Vector& move, std::int32_t target,
                                    std::int32_t value);  // 67
std::uint32_t MoveObjectTowardTargetAtAngle(std::int32_t object, float angle, std::int32_t target,
                                            std::int32_t node, float speed);  // 68
// 70: the scene task id, held by the move control until it leaves the point move.
std::uint32_t MoveObjectToPoint(std::int32_t object, const Vector& position, std::int32_t value);
std::uint32_t TurnObjectToLocalDirection(std::int32_t object, const Vector& direction, float speed);  // 84
std::uint32_t TurnObjectToPosition(std::int32_t object, const Vector& position, float speed);         // 85
std::uint32_t TurnObjectToLocalPosition(std::int32_t object, const Vector& position, float speed);    // 86
// 87 with {0, speed, angle}: the control keeps the cosine of the angle limit.
std::uint32_t TurnObjectToTarget(std::int32_t object, std::int32_t target, std::int32_t node, float speed,
                                 float angle);
std::uint32_t TurnObjectToTargetEx(std::int32_t object, std::int32_t target, float a, std::int32_t node,
                                   float speed, float angle);  // 87
std::uint32_t TurnObjectToObject(std::int32_t object, std::int32_t target, std::int32_t node,
                                 float speed);                     // 88
std::uint32_t TurnObjectMode8(std::int32_t object, float value);   // 90
std::uint32_t TurnObjectMode9(std::int32_t object, float value);   // 91
std::uint32_t TurnObjectMode10(std::int32_t object, float value);  // 92
std::uint32_t PostCommand98(std::int32_t object, std::int32_t value);
std::uint32_t PostCommand99(std::int32_t object, std::int32_t value, std::int32_t frames);
std::uint32_t SetObjectRequestedPosition(std::int32_t object, const Vector& position);  // 100
std::uint32_t SetActorLookValue(std::int32_t object, std::int32_t a, std::int32_t b);   // 101
std::uint32_t PostCommand102(std::int32_t object, const Vector& vector, std::int32_t value);
std::uint32_t PostCommand104(std::int32_t object);
std::uint32_t PostCommand106(std::int32_t object, std::int32_t value);
std::uint32_t PostCommand107(std::int32_t object, const Vector& vector, std::int32_t value);
std::uint32_t PostCommand109(std::int32_t object);
std::uint32_t PostCommand111(std::int32_t object, float a, float b, float c, float d, float e);
std::uint32_t PostCommand112(std::int32_t object, std::int32_t value);
std::uint32_t PostCommand113(std::int32_t object);
// Slot 1 {w1, w2, w3, w4} as they are; slot 2 {w0, w5, w6}, the last two truncated to integers.
std::uint32_t PostCommand114(std::int32_t object, const float record[7]);
std::uint32_t PostCommand115(std::int32_t object);
std::uint32_t PostCommand119(std::int32_t object);
std::uint32_t PostCommand121(std::int32_t object);
std::uint32_t PostCommand122(std::int32_t object);
std::uint32_t MoveObjectTimed(std::int32_t object, const Vector& vector, std::int32_t value);  // 127
std::uint32_t PostCommand130(std::int32_t object, std::int32_t value);
std::uint32_t MoveObjectAlongCurve(std::int32_t object, const Vector& a, const Vector& b);  // 258
// List 4, no API-switch check.
void ResetActorMove(std::int32_t object);     // 262
void SnapActorToGround(std::int32_t object);  // 238
// Direct on an actor's move control (no command, no lock); nothing for other kinds.
void SetObjectMoveSpeedCap(std::int32_t object, float cap);
void ReleaseObjectMoveSpeedCap(std::int32_t object, std::int32_t flag);
void SetObjectTurnSpeedOverride(std::int32_t object, float speed);
void ClearObjectTurnSpeedOverride(std::int32_t object);
// Move control flag 20: the fast turn (6.0) while set.
void SetObjectFastTurn(std::int32_t object, bool on);

// ---- High-level movement requests ----
// 54 (any mode, 127 included), 55 and 56; early forms post to list 4. A parameter or start
// with a mode outside 0..19 posts nothing and answers 0, with a report.
std::uint32_t SetObjectHiMoveMode(std::int32_t object, std::int32_t mode);
void SetObjectHiMoveModeEarly(std::int32_t object, std::int32_t mode);
std::uint32_t SetObjectHiMoveParam(std::int32_t object, std::int32_t mode, std::int32_t key,
                                   const SceneValue16& value);
void PostCommand55(std::int32_t object, std::int32_t mode, std::int32_t key, const SceneValue16& value);
// The scene task id of the start (0 when refused).
std::uint32_t StartObjectHiMove(std::int32_t object, std::int32_t mode, std::int32_t key,
                                const SceneValue16& value);
// 54 with mode 0: list 4 when early, else checked.
void ReleaseObjectHiMoveControl(std::int32_t object, std::int32_t early);
// 54 with 127, then 57 with 1; the second post's result.
std::uint32_t StopObjectHiMove(std::int32_t object);
// The builders: the mode, the parameters in their fixed key order, then (Start forms) the
// start through the checked post. A start that gets no task id reports and answers 0; the
// Setup forms answer 0.
std::uint32_t StartObjectHiMoveMotionSet(std::int32_t object, std::int32_t a, std::int32_t b, float c,
                                         float d, const FixedName& e, const FixedName& f, std::int32_t g,
                                         std::int32_t h, std::int32_t early);
std::uint32_t SetupObjectHiMoveToPosition(std::int32_t object, const Vector& position, float a, float b,
                                          std::int32_t c, std::int32_t d, std::int32_t e, std::int32_t early);
std::uint32_t StartObjectHiMoveToTarget(std::int32_t object, const FixedName& target, std::int32_t a,
                                        std::int32_t early);
// Mode and parameters always on list 4.
std::uint32_t StartObjectPathFindToPosition(std::int32_t object, const Vector& position, std::int32_t a,
                                            float b, std::int32_t c);
// Heading atan2 (m[2][0], m[2][2]) as key 47, key 49 = 0.1.
std::uint32_t SetupObjectPathFindToMatrix(std::int32_t object, const Matrix44& matrix, float a,
                                          std::int32_t b, std::int32_t early);
void SetObjectPathFindGoal(std::int32_t object, const Vector& vector, std::int32_t a, std::int32_t early);
std::uint32_t SetupObjectPathFindToPosition(std::int32_t object, const Vector& position, float a, float b,
                                            std::int32_t c, std::int32_t d, std::int32_t early);
std::uint32_t SetupObjectPathFindToTarget(std::int32_t object, const FixedName& a, const FixedName& b,
                                          const FixedName& c, std::uint8_t d, std::int32_t e,
                                          std::int32_t early);

// ---- The actor's motion component and state-machine entry list ----
// Registers: an index outside 0..7 (0..3 for bank 1's 16-byte registers) stops the program.
// Bank 2's name registers outside 0..3 read an empty name and write nothing (reported).
void SetActorMotionSlot(std::int32_t object, std::int32_t index, std::int32_t value);
void AddActorMotionSlot(std::int32_t object, std::int32_t index, std::int32_t delta);
std::int32_t GetActorMotionSlot(std::int32_t object, std::int32_t index);  // -1
void SetActorMotionFloat(std::int32_t object, std::int32_t index, float value);
float GetActorMotionFloat(std::int32_t object, std::int32_t index);  // -1.0
void SetActorMotionName(std::int32_t object, std::int32_t index, const FixedName& name);
// At most 15 characters into a zeroed name (empty when stale).
void GetActorMotionName(std::int32_t object, FixedName* out, std::int32_t index);
void ClearActorMotionRegisters(std::int32_t object);
void SetActorMotionSlot2(std::int32_t object, std::int32_t index, std::int32_t value);
std::int32_t GetActorMotionSlot2(std::int32_t object, std::int32_t index);  // -1
void SetActorMotionFloat2(std::int32_t object, std::int32_t index, std::uint32_t bits);
float GetActorMotionFloat2(std::int32_t object, std::int32_t index);  // -1.0
void SetActorMotionName2(std::int32_t object, std::int32_t index, const FixedName& name);
void GetActorMotionName2(std::int32_t object, FixedName* out, std::int32_t index);
void ClearActorMotionRegisters2(std::int32_t object);
// A bit outside the motion flag words reads 0 and writes nothing (reported).
std::int32_t TestActorMotionFlag(std::int32_t object, std::int64_t bit);
void SetActorMotionFlag(std::int32_t object, std::int64_t bit, std::int32_t value);
void SetActorMotionWord(std::int32_t object, std::int32_t value);
std::int32_t GetActorMotionWord(std::int32_t object);
std::int32_t SetActorMotionRecordWord0(std::int32_t object, std::int32_t value);
std::int32_t SetActorMotionRecordWord1(std::int32_t object, std::int32_t value);
std::int32_t SetActorMotionRecordWord2(std::int32_t object, std::int32_t value);
std::int32_t SetActorMotionRecordWord3(std::int32_t object, std::int32_t value);
std::int32_t GetActorMotionRecordWord0(std::int32_t object);
std::int32_t GetActorMotionRecordWord1(std::int32_t object);
std::int32_t GetActorMotionRecordWord2(std::int32_t object);
std::int32_t GetActorMotionRecordWord3(std::int32_t object);
std::int32_t QueryActorMotion(std::int32_t object, std::int32_t a, std::int32_t b);
// Status values and motion-record words; times in frames are ms x 30 / 1000, truncated.
std::int32_t GetActorMotionCount(std::int32_t object);
std::int32_t GetActorMotionValueA(std::int32_t object);
std::int32_t GetActorMotionValueB(std::int32_t object);  // -1
std::int32_t GetActorMotionValueC(std::int32_t object);
std::int32_t GetActorMotionValueD(std::int32_t object);
std::uint32_t GetActorMotionValueE(std::int32_t object);
std::int32_t GetActorMotionValueG(std::int32_t object);
std::int32_t GetActorMotionValueH(std::int32_t object);
std::int32_t GetActorMotionValueI(std::int32_t object);  // -1
std::int32_t GetActorMotionValueJ(std::int32_t object);
std::int32_t GetActorMotionValueK(std::int32_t object);
std::int32_t GetActorMotionValueL(std::int32_t object);
std::int32_t GetActorMotionValueM(std::int32_t object);
std::int32_t GetActorMotionTime1Frames(std::int32_t object);
std::int32_t GetActorMotionTime2Frames(std::int32_t object);
std::int32_t GetActorMotionTime3Frames(std::int32_t object);
std::int32_t GetActorMotionTime4Frames(std::int32_t object);
void GetActorMotionFloat1Value(std::int32_t object, float* out);  // 0.0 written first
float GetActorMotionFloat2Value(std::int32_t object);
void GetActorMotionFloat3Value(std::int32_t object, float* out);
float GetActorMotionFloat4Value(std::int32_t object);
void GetActorMotionFloat5Value(std::int32_t object, float* out);
void GetActorMotionStub(std::int32_t object, float* out);  // always 0.0
void* GetActorMotionRecordPointer(std::int32_t object);    // borrowed; null when stale
std::int32_t GetActorMotionInfo1(std::int32_t object);
std::int32_t GetActorMotionInfo2(std::int32_t object);
std::int32_t GetActorMotionInfo4(std::int32_t object);  // -1
std::int32_t GetActorMotionInfo7(std::int32_t object);
std::int32_t GetActorMotionInfo9(std::int32_t object);
std::int32_t GetActorMotionInfo14(std::int32_t object);
std::int32_t GetActorMotionInfo16(std::int32_t object);
std::int32_t GetActorMotionInfo18(std::int32_t object);
std::int32_t GetActorMotionInfo19(std::int32_t object);  // -1
std::int32_t GetActorMotionInfo24(std::int32_t object);
std::int32_t GetActorMotionInfo3Frames(std::int32_t object);
std::int32_t GetActorMotionInfo8Frames(std::int32_t object);
std::int32_t GetActorMotionInfo15Frames(std::int32_t object);
std::int32_t GetActorMotionInfo17Frames(std::int32_t object);
std::int32_t GetActorMotionElapsedFrames(std::int32_t object);
// The entry list: under the actor's lock, then the state-machine lock. -1 / null when stale.
std::int32_t GetActorFsmValue(std::int32_t* out, std::int32_t object, const ActorFsmQuery& query);
void RemoveActorFsmEntry(std::int32_t object, ActorFsmEntry* entry);
// Links the caller's entry (newest first); false, nothing linked, when stale or without a list.
bool AddActorFsmEntry(std::int32_t object, ActorFsmEntry* entry);
// Kind 1..32; outside, nothing changes (reported).
void RemoveActorFsmEntriesOfKind(std::int32_t object, std::int32_t kind);
ActorFsmEntry* FindActorFsmEntry(std::int32_t object, const ActorFsmEntry* entry);
// Seconds x 300,000 scene time units.
void SetActorFsmEntryTime(std::int32_t object, ActorFsmEntry* entry, float seconds);
void RemoveFsmEntriesOfWorldActors(std::int32_t kind);

// ---- Actor queries and operations ----
std::int32_t GetActorCharaKind(std::int32_t object);  // through the riding chain; -1
bool IsActorKind5Or32769(std::int32_t object);
std::int32_t GetActorCharaSpecId(std::int32_t object, std::int32_t* out);  // -1 when stale
std::int32_t GetActorCharaSpecName(std::int32_t object, FixedName* out);   // 1; 0, out untouched
std::int32_t GetActorBaseSpecName(std::int32_t object, FixedName* out);
void SetActorThirdName(std::int32_t object, const FixedName& name);
void GetActorFourthName(std::int32_t object, FixedName* out);  // empty when stale
// The alternative name when any byte is set, else the spec record's name (empty without one).
void GetActorAltName(std::int32_t object, FixedName* out);
void SetActorAltName(std::int32_t object, const std::uint32_t words[4]);
void SetActorNameAndValues(std::int32_t object, const FixedName& name, float value, std::int32_t a,
                           std::int32_t b);
void ClearActorNameAndValues(std::int32_t object);
// The actor's display-name buffer, valid while the actor lives; null when stale.
const char* GetActorNameText(std::int32_t object);
// The display name an actor shows over its head (its name plate reads it); null when no actor
// has that handle, empty while it has none.
const char* GetObjectDisplayName(std::int32_t object);
// The character questions of a name plate. The scene keeps no social-network, mission, talk,
// good or star record of its characters yet: no, no, no, 0 and 0, each said once.
bool IsObjectSocialCharacter(std::int32_t object);
bool IsObjectMissionCharacter(std::int32_t object);
bool CanObjectTalk(std::int32_t object);
std::int32_t GetObjectGoodLevel(std::int32_t object);
std::int32_t GetObjectStarLevel(std::int32_t object);
// Without a spec record the code itself; -1 when stale.
std::int32_t GetActorSpecRecordValue(std::int32_t object, std::int32_t code);
float GetActorSizeValue(std::int32_t object);  // 0.5 when stale
bool IsActorRiding(std::int32_t object);
bool IsActorCarrying(std::int32_t object);
// Under the object's lock, by the switch number of command 188; codes 1-3 stop the program.
std::int32_t GetActorParam(std::int32_t object, std::int32_t code);
std::int32_t GetActorNamePlateField(std::int32_t object);
std::int32_t GetActorNamePlateFieldAlt(std::int32_t object);
std::int32_t IsActorState3Bit18(std::int32_t object);   // 0 when stale
std::int32_t IsActorState3Bit15(std::int32_t object);   // 1 when stale
std::int32_t IsActorState3Bit16(std::int32_t object);   // 1 when stale
std::int32_t IsActorState5Bit3(std::int32_t object);    // 1 when stale
std::int32_t IsActorState5Bit4(std::int32_t object);    // 1 when stale
std::int32_t GetActorLevelByte(std::int32_t object);    // 0 when stale, as the ones below
std::int32_t GetActorStateField6(std::int32_t object);  // bits 2-7 of the attribute word, signed
std::int32_t GetActorValueU16(std::int32_t object);
std::int32_t GetActorValueS8(std::int32_t object);
std::int32_t GetActorValue32(std::int32_t object);
float GetActorFloatA(std::int32_t object);
float GetActorFloatB(std::int32_t object);
float GetActorFloatC(std::int32_t object);
void SetActorLinkValue(std::int32_t object, std::int32_t value);
std::int32_t GetActorLinkValue(std::int32_t object);
void SetActorByteValue(std::int32_t object, std::int32_t value);
void SetActorBindValue(std::int32_t object, std::int32_t value);
// The pointer stays the caller's; the actor keeps it whole (pointer-sized).
void SetActorBindPointer(std::int32_t object, void* pointer);
std::uint32_t SetActorNamePlateField(std::int32_t object, std::int32_t value);  // 188, switch 39
// 188 with switch 35 (37: the text form) and the text id as a name.
std::uint32_t SetActorDisplayName(std::int32_t object, const FixedName& textId);
std::uint32_t SetActorDisplayNameText(std::int32_t object, const FixedName& textId);
// Type 0: GetActorMotionElapsedFrames; the actor's other queries answer 0 until they exist.
std::int32_t QueryActorValue(std::int32_t object, std::int32_t type, std::int32_t a, std::int32_t b,
                             std::int32_t c, std::int32_t d);
// (0, 0, 0, 1) first; 1 with the move control's boundary entry (none is kept yet: 0).
std::int32_t GetActorBoundary(std::int32_t object, Vector* out);
// Sets bit 2 of the motion component's flag word.
void ResetActorMachineValue(std::int32_t object, std::int32_t value);
// Part indexes outside 0..29 (factors outside 0..3) give the stale default with a report.
std::int32_t GetActorPartValue(std::int32_t object, std::int32_t part);  // -1
SceneKivaActor* GetActorPartKivaActor(std::int32_t object, std::int32_t part);
float GetActorFirstPartFactor(std::int32_t object);
float GetActorFirstPartFactorAt(std::int32_t object, std::int32_t index);
// Index above 0: that part; otherwise every part 1..29.
void SetActorPartsState(std::int32_t object, std::int32_t index, std::int32_t value);
// 1 with the attach-point index of the part's name (0: not in the table); 0 and 0 when stale.
std::int32_t GetActorPartAttachPoint(std::int32_t object, std::int32_t* out, std::int32_t part);
// A part outside 0..29 (a point outside 0..206) stops the program: the caller's error.
void SetActorPartAttach(std::int32_t object, std::int32_t part, std::int32_t point);
bool IsActorPartAttachedAt(std::int32_t object, std::int32_t part, std::int32_t point);
std::int32_t CountActorPartsWithSpec(std::int32_t object, const FixedName& spec);
// Reports "<name>武器を持っていません" when the source has no such part.
void BorrowActorWeapon(std::int32_t object, std::int32_t source, std::int32_t part);
float GetActorControllerFloat(std::int32_t object);   // 1.0
float GetActorControllerFloat2(std::int32_t object);  // 1.0
// Under the scene's actor call lock; 0 when stale.
std::int32_t SetActorStateValue(std::int32_t object, std::int32_t a, std::int32_t code, void* record);
std::int32_t GetActorClipLevel(std::int32_t object);  // 1 when stale
float GetActorClipScale1(std::int32_t object);        // 1.0 when stale
float GetActorClipScale2(std::int32_t object);        // 0.0 when stale
float GetActorClipScale3(std::int32_t object);
std::uint32_t PostCommand212(std::int32_t object, std::int32_t value, float a, float b);
std::uint32_t SetActorPartFade(std::int32_t object, std::int32_t part, float time,
                               std::int32_t valueNumber);                 // 213
std::uint32_t SetActorPartBit44(std::int32_t object, std::int32_t part);  // 214
// 217: the byte to every part.
std::uint32_t PostCommand217(std::int32_t object, std::int32_t byte);
// Frames x 1000 / 30 milliseconds to the actor's timed operation (a negative count: 6
// frames); 1, 0 when stale.
std::int32_t SetActorDelayFrames(std::int32_t object, std::int32_t frames);
std::int32_t GetActorCurrentMotionId(std::int32_t object);  // -1
// The nearest qualifying actors, nearest first: how many handles were written.
struct NearestActorQuery {
    std::int32_t centre = -1;  // compared unchanged: -2 does not exclude the player
    float extraRadius = 0.0f;
    float halfHeight = 0.0f;
    std::int32_t kindList = kSceneObjectActor;
    std::uint8_t roleMask = 0;
    std::int32_t charaKind = -1;  // -1 any
};
std::int32_t FindNearestActors(std::int32_t* out, std::int32_t maximum, const NearestActorQuery& query);
// The actor's own spec name: 1, or zeros and 0 when stale; the test compares all 16 bytes.
std::int32_t GetActorSpecName(std::int32_t object, FixedName* out);
bool IsActorSpecName(std::int32_t object, const FixedName& name);
// The spec record's name text (empty without a record): 1; 0 and out untouched when stale.
std::int32_t GetActorSpecRecordName(std::int32_t object, FixedName* out);
float GetActorSpecSixteenths(std::int32_t object);  // 0.0
// Action part 0 and the main part; the defaults are the stale ones.
std::int32_t IsActorPart0Bit1(std::int32_t object);        // part 0's state word bit 1; 0
std::int32_t GetActorPart0AnimState(std::int32_t object);  // 1
std::int32_t GetActorPart0Ready(std::int32_t object);      // 1
bool IsAnyActorPartSet(std::int32_t object);               // a part holds its engine actor
std::int32_t GetActorControllerMode(std::int32_t object);  // 0
void PushActorActionPair(std::int32_t object, std::int32_t a, std::int32_t b);
void ResetActorActionPairs(std::int32_t object);
void PassActorPartsValue(std::int32_t object, std::int32_t value);
void PassAllActorsPartsValue(std::int32_t value);
// The action state of every actor not marked inactive: its action controller's state code
// (-1 reads 0), as a state change request sets it; under the object-table lock.
void SetActorActionStates(std::int32_t state);
void PassActorPartsValue2(std::int32_t object, std::int32_t value);
void RefreshActorActiveParts(std::int32_t object);
void SetActorPart0RecordValue(std::int32_t object, std::int32_t value);
// Action part 0's foot-sound component, valid while the actor lives; null when stale or absent.
void* GetActorFootSound(std::int32_t object);
// The actor's foot landing switches (one foot by joint name, or all feet); a stale handle or
// an object that is not an actor does nothing.
void SetActorFootLand(std::int32_t object, const char* jointName, bool on);
void SetActorFootLandAll(std::int32_t object, bool on);
bool IsActorControllerSettled(std::int32_t object);
void ApplyActorPart0Named(std::int32_t object, const char* text, void* pointer, float value);
std::int32_t SetActorControllerFloat(std::int32_t object, float value);           // 0
std::int32_t SetActorControllerValue(std::int32_t object, std::int32_t value);    // 0
std::int32_t SetActorControllerValue2(std::int32_t object, std::int32_t value);   // 0
std::int32_t CopyActorControllerValueA(std::int32_t object);                      // 0
std::int32_t CopyActorControllerValueB(std::int32_t object);                      // 0
std::int32_t CopyActorControllerValueC(std::int32_t object);                      // 0
// Under the object's lock.
void ReadActorMainPartData(std::int32_t object, void* out);
void ReadActorMainPartData2(std::int32_t object, void* out);
void ResetActorMainPartState(std::int32_t object);
void SetActorMovementData(std::int32_t object, const void* record);
// Queries by type: 0 when stale.
std::int32_t QueryActorState(std::int32_t object, std::int32_t type);
std::int32_t QueryActorKind(std::int32_t object, std::int32_t type);
std::int32_t GetObjectMainPartStatusA(std::int32_t object);  // any kind
std::int32_t GetObjectMainPartStatusB(std::int32_t object);
// The first three outputs are cleared first (also when stale); the actor fills all nine.
void GetActorPlacementInfo(std::int32_t object, FixedName* name, std::int32_t* a, std::int32_t* b,
                           std::int32_t* c, std::int32_t* d, std::int32_t* e, std::int32_t* f,
                           std::int32_t* g, std::int32_t* h);
void SetActorControllerPair(std::int32_t object, std::int32_t a, float value);
// Out cleared first; 0 when stale.
std::int32_t GetActorControllerData(std::int32_t object, std::int32_t* out, const void* record);
std::int32_t GetActorMainPartVector(std::int32_t object, Vector* out);  // 0, out untouched
std::int32_t TestActorControllerFlag(std::int32_t object, std::int32_t code);
void DropActorHeight(std::int32_t object);
void SnapActorToGroundNow(std::int32_t object);
void SnapActorToFloor(std::int32_t object);
std::int32_t ProbeActorGround(std::int32_t object, float a, float b, float c);  // 0
void SetActorSlotValue(std::int32_t object, std::int32_t value);
std::int32_t ApplyActorPairValue(std::int32_t object, std::int32_t a, std::int32_t b);  // 0
std::int32_t CallActorNothing(std::int32_t object);                                     // 0
std::int32_t CallActorNothingWithValue(std::int32_t object, std::int32_t value);        // 0
std::int32_t IsActorByteFlag0(std::int32_t object);
// Overlap bodies whose first name (AnyName: first or second) equals the name go on or off.
void SetActorOverlapBody(std::int32_t object, const FixedName& body, std::int32_t on);
void SetActorOverlapBodyAnyName(std::int32_t object, const FixedName& body, std::int32_t on);
// Through an engine object's scene link (a link of -1 does nothing); 0.
std::int32_t SetLinkedActorFootSound(const ISceneObjectLinkProvider* engineObject, std::int32_t a,
                                     std::int32_t b);
std::int32_t SetLinkedActorFootSoundMute(const ISceneObjectLinkProvider* engineObject, std::int32_t flag);
void SetActorPart0Value(std::int32_t object, std::int32_t value);
void ResetActorFootSound(std::int32_t object);


// ---- Actor motions and actions ----
// Lists: checked (list 0 while the API is on, else reported and 0), list 0 direct, list 1
// (run with list 0, ahead of it), lists 3 and 4. Results are the post's (the task id for 93
// and 94) unless a 0 is noted.
// The actor's action controller asked for the motion at once (the flag: with the part's
// motion prefix); 1 when it holds the motion, 0 otherwise and when stale.
std::int32_t RequestActorMotionByName(std::int32_t object, const FixedName& name, std::int32_t flag);
std::uint32_t PlayActorMotion(std::int32_t object, std::int32_t motion, std::int32_t a, std::int32_t b);  // 140
std::int32_t PlayActorMotionSimple(std::int32_t object, std::int32_t motion, std::int32_t a);    // 140 direct, 0
std::int32_t PlayActorMotionPriority(std::int32_t object, std::int32_t motion, std::int32_t a);  // 140 list 1, 0
std::uint32_t PostCommand141(std::int32_t object, std::int32_t value);
std::int32_t PostCommand141Direct(std::int32_t object, std::int32_t value);                        // 0
std::uint32_t SetActorMode(std::int32_t object, std::int32_t code, std::int32_t value);           // 142 direct
std::int32_t SetActorModePriority(std::int32_t object, std::int32_t code, std::int32_t value);    // 142 list 1, 0
std::uint32_t PostCommand143(std::int32_t object, std::int32_t value, std::int32_t flag);
std::int32_t PostCommand143Direct(std::int32_t object, std::int32_t value);                        // 0
std::int32_t SetActorSpeedParams(std::int32_t object, std::int32_t a, std::int32_t b, const Vector& vector);  // 144
void PostCommand145(std::int32_t object, std::int32_t a, std::int32_t b);  // list 0 direct
// 250 on list 0 direct: the actor's enhance controller plays the motion as its current
// request, with option bits 0-4.
void PlayEnhanceMotion(std::int32_t object, const FixedName& name, std::uint32_t options);
// The current scene data sheet's weather code (1 fair, 2 rain, 3 cold); 1 without a sheet.
std::int32_t GetWeatherCode();
// 145 for every actor of the pool: the handles are read under the object-table lock, posted
// after it is released; 0.
std::int32_t PostCommand145ToAll(std::int32_t a, std::int32_t b);
std::int32_t PostCommand146(std::int32_t object, std::int32_t a, std::int32_t b);  // 0
// As PlayActorMotionByName, the actor's action code being code (0 or more) for as long as the
// action plays; 1 when the actor holds the motion. In battle the action starts at its short
// cut-in clip `cutIn`, failing that at `reactionCutIn`, both tried first with `cutInOffset`
// added (-1 each: none); with `replace` the actor's running action stops first, so that a
// chained ability's action starts again even when it is the same one.
std::int32_t PlayActorCodedAction(std::int32_t object, const FixedName& name, std::uint32_t flags,
                                  std::int32_t code, std::int32_t cutIn = -1, std::int32_t reactionCutIn = -1,
                                  std::int32_t cutInOffset = -1, bool replace = false);
// Asks the actor at once, then posts 147 on list 1 (flags with bit 11) whatever it answered;
// 1 when the actor holds the motion.
std::int32_t PlayActorMotionByName(std::int32_t object, const FixedName& name, std::uint32_t flags,
                                   std::int32_t value);
// 148 and 149 have no handler: posted, logged once when run. 0.
std::int32_t PostCommand148(std::int32_t object, const FixedName& name, std::uint32_t value);
std::int32_t PostCommand149(std::int32_t object, const FixedName& name, std::uint32_t value);
std::int32_t ReapplyActorMotion(std::int32_t object);  // 150, 0
void PostCommand151(std::int32_t object, std::int32_t value);
void PostCommand152(std::int32_t object, std::int32_t value);
void SetActorExpression(std::int32_t object, std::int32_t value, std::int32_t flag);  // 203
// Shortcuts to PlayActorMotionByName with value -1: at most 15 characters of the name; 0.
std::int32_t PlayActorMotionNamed(std::int32_t object, const char* name, std::int32_t flagA, std::int32_t flagB);
std::int32_t PlayActorMotionNamedEx(std::int32_t object, const char* name, std::int32_t flagA, std::int32_t flagB,
                                    std::int32_t flagC);
std::int32_t PlayActorMotionNamedSimple(std::int32_t object, const char* name, std::int32_t flagA);
std::int32_t PlayActorMotionNamedDefault(std::int32_t object, const char* name);
std::uint32_t PostCommand93(std::int32_t object, const FixedName& name, std::int32_t flags);  // task id
// The play parameter is copied field by field into the slots; the caller keeps the record.
std::uint32_t PostCommand94(std::int32_t object, const FixedName& name,
                            const animation::MotionPlayParam& param);  // task id
std::uint32_t PostCommand95(std::int32_t object, std::int32_t part, const FixedName& name,
                            const animation::MotionPlayParam& param);
std::uint32_t PostCommand96(std::int32_t object, const FixedName& name, std::int32_t flags);
std::uint32_t PostCommand96NoName(std::int32_t object);
std::uint32_t SetActorPartMotion(std::int32_t object, std::int32_t part, const FixedName& name);  // 97
void PostCommand133(std::int32_t object, std::int32_t value);                                     // list 4
std::uint32_t SetActorPartsFlags(std::int32_t object, std::int32_t mask, std::int32_t flag);      // 134
// 163 on list 3 with the pointer whole in slot 0 (no handle): the frame destroys it.
std::uint32_t PostEngineActorRelease(const void* engineActor);
void ReleaseActorEffect(std::int32_t object, const void* effectObject, std::int32_t value);   // 164, list 3
std::uint32_t AttachActorPartToPoint(std::int32_t object, std::int32_t part, const FixedName& node);  // 166
void StopActorEffect(std::int32_t object, const void* effectObject, const void* effect);      // 168, list 3
std::uint32_t SetActorUpdateStopBit(std::int32_t object, std::int32_t bit, std::int32_t flag);      // 169
void SetActorDisableBit(std::int32_t object, std::int32_t bit, std::int32_t flag);                  // 170
std::uint32_t SetActorStopAndDisableBit(std::int32_t object, std::int32_t bit, std::int32_t flag);  // 171
std::uint32_t SetActorFlag18(std::int32_t object, std::int32_t value);  // 172
std::uint32_t SetActorFlag31(std::int32_t object, std::int32_t value);  // 182
void PostCommand186(std::int32_t object);                               // list 4, does nothing
std::uint32_t SetActorShadow(std::int32_t object, std::int32_t flag);   // 187
std::uint32_t PlayActorMotionWithParam(std::int32_t object, const FixedName& name,
                                       const animation::MotionPlayParam& param, std::int32_t value);  // 200
std::uint32_t StopActorMotionWithParam(std::int32_t object);                                         // 200
std::uint32_t PostCommand253(std::int32_t object, const FixedName& name, const animation::MotionPlayParam& param);
// Releases the high-level move (list 4), stops move and turn, 141 with 0 and motion 0; the
// last post's result.
std::uint32_t StopObjectMoveAndMotion(std::int32_t object);
// A data-sheet number as its two-character code: 'a' + n / 9, '1' + n % 9; empty for 0.
void FormatPartCode(std::int32_t n, char out[3]);
// What CheckActorPartCode reads and tells above the scene, installed by the database's owner:
// the row of resident data sheet 18 of a name (borrowed while the sheet stays loaded; null
// when absent), and the field services' request list. Null sources: no row, nothing told.
struct PartCodeServices {
    using RowOf18 = const std::uint8_t* (*)(const FixedName& name);
    using PushRequestCode = bool (*)(std::int32_t code);
    RowOf18 rowOf18 = nullptr;
    PushRequestCode pushRequestCode = nullptr;
};
void setPartCodeServices(const PartCodeServices& services);
// 1 when the code is accepted for the actor's part of that name: one of the five codes of its
// character's row, or for the protagonist "y1" or the code of the fourth name's row (which also
// plays motion 0 and asks the field for request 15). 0 when stale or without a match.
std::int32_t CheckActorPartCode(std::int32_t object, const FixedName& partName, const char* code);

// ---- Actor parameters, state and parts (checked posts; the post result) ----
// 188 with the code and the value.
std::uint32_t SetActorParam(std::int32_t object, std::int32_t code, std::int32_t value);
std::uint32_t SetActorParam10(std::int32_t object, std::int32_t value);
std::uint32_t SetActorParam27(std::int32_t object, std::int32_t value);
std::uint32_t SetActorParam3(std::int32_t object);  // changes nothing
std::uint32_t SetActorParam9(std::int32_t object);
std::uint32_t SetActorParam17(std::int32_t object, std::int32_t value);
std::uint32_t SetActorParam18(std::int32_t object, std::int32_t value);
std::uint32_t SetActorParam19(std::int32_t object, std::int32_t value);
std::uint32_t SetActorParam20(std::int32_t object, std::int32_t value);
std::uint32_t SetActorParam23(std::int32_t object, std::int32_t value);
std::uint32_t SetActorParam24(std::int32_t object, std::int32_t value);
void SetActorParam38Or25(std::int32_t object, std::int32_t kind);  // 38 for kind 77, else 25; value 0
// Code 11 with bit | set flag << 16.
std::uint32_t SetActorStateBit(std::int32_t object, std::int32_t setFlag, std::int32_t bit);
// (13, B), (20, A), (26, 0) in that order; the last post's result.
std::uint32_t StartActorSpecialMode(std::int32_t object, std::int32_t a, std::int32_t b);
// Code 22, slot 2 {A & 0xff | (B & 0xff) << 8 | (C & 0xffff) << 16, D, E}.
std::uint32_t SetActorParam22(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c,
                              std::int32_t d, std::int32_t e);
void SetActorParam29Early(std::int32_t object);  // list 4
std::uint32_t SetActorPartValue(std::int32_t object, std::int32_t part, std::int32_t value);  // 20
std::uint32_t SetActorAllPartsValue(std::int32_t object, std::int32_t value);                 // 20 with -1
std::uint32_t SetActorPartValue2(std::int32_t object, std::int32_t part, std::int32_t value); // 239
std::uint32_t SetActorMainMeshGroup(std::int32_t object, std::int32_t bit, std::int32_t flag);  // 21
std::uint32_t SetActorPartMeshGroup(std::int32_t object, std::int32_t part, std::int32_t bit,
                                    std::int32_t flag);                                          // 22
std::uint32_t SetActorMainPartBit(std::int32_t object, std::int32_t bit, std::int32_t flag);     // 23
std::uint32_t SetActorResource(std::int32_t object, const FixedName& name, std::int32_t flag);   // 123
std::uint32_t SetActorModelName(std::int32_t object, const FixedName& name, std::int32_t value); // 124
std::uint32_t SetActorMainPartOptions(std::int32_t object, const FixedName& name, std::int32_t options);  // 250
// 251; handle -1 reaches every pooled actor.
std::uint32_t SetActorNodeName(std::int32_t object, const FixedName& name);
std::uint32_t PostCommand249(std::int32_t object, std::int32_t flag);
std::uint32_t SetActorPartModelName(std::int32_t object, std::int32_t part, const FixedName& name);  // 268
std::uint32_t ApplyActorMainPartMaterial(std::int32_t object, std::int32_t value);                  // 269
std::uint32_t ResetActorMainPartColor(std::int32_t object);                                         // 270
std::uint32_t RefreshActorMainPart(std::int32_t object);                                            // 273
std::uint32_t SetActorMainPartNodeValue(std::int32_t object, const FixedName& name, float value);   // 274
std::uint32_t SetActorPartsValue(std::int32_t object, std::int32_t value);                          // 191
std::uint32_t RefreshActorParts(std::int32_t object, std::int32_t flag);                            // 237
std::uint32_t SetActorMainPartTarget(std::int32_t object, std::int32_t value, const Vector& vector);  // 137
std::uint32_t PostCommand138(std::int32_t object, std::int32_t value);
std::uint32_t PostCommand139(std::int32_t object, std::int32_t value);
std::uint32_t PostCommand131(std::int32_t object, std::int32_t value);
std::uint32_t PostCommand201(std::int32_t object);
std::uint32_t PostCommand202(std::int32_t object, std::int32_t value);
std::uint32_t PostCommand202Default(std::int32_t object);  // 202 with -1
std::uint32_t ResetActorAction(std::int32_t object);       // 215
std::uint32_t ClearActorEngineFlag(std::int32_t object);   // 216
std::uint32_t LockActorPosture(std::int32_t object);       // 232
std::uint32_t MarkActorCarrierChain(std::int32_t object);  // 233
std::uint32_t SetActorPhysicsValue(std::int32_t object, std::int32_t value);   // 240
std::uint32_t SetActorResourceState(std::int32_t object, std::int32_t value);  // 243
std::uint32_t SetActorBaseFloat(std::int32_t object, float value);             // 246 (value, 0)
std::uint32_t ResetActorCurrentFloat(std::int32_t object);                     // 246 (0, 1)
std::uint32_t SetActorSecondFloat(std::int32_t object, float value);           // 246 (value, 2)
std::uint32_t SetActorThirdFloat(std::int32_t object, float value);            // 246 (value, 3)
std::uint32_t PostCommand247(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
// 257: target -1 ends riding; the value cut to 8 bits.
std::uint32_t SetActorRide(std::int32_t object, std::int32_t target, std::int32_t flag, std::int32_t value);
std::uint32_t SetActorScaleValue(std::int32_t object, float value);                               // 264
std::uint32_t SetActorPairValue(std::int32_t object, std::int32_t selector, std::int32_t value);  // 265
std::uint32_t SetEngineActorParams(std::int32_t object, std::int32_t value, const Vector& a, const Vector& b);  // 266
std::uint32_t SetEngineActorParams2(std::int32_t object, float value, const Vector& a, const Vector& b);       // 267
std::uint32_t SetEngineActorValue(std::int32_t object, std::int32_t value);                                      // 272


// ---- Scene-level switches, cameras and requests ----
// Scene commands carry their values from slot 0 on (checked posts; the post result).
float GetSceneTimeScale();  // 0.0 while scene time is stopped
std::int32_t GetWorldObjectHandle(std::int32_t* out);
std::int32_t GetCurrentCameraHandle(std::int32_t* out);
// A positional camera vibration source (amplitude and frequency classes 0-7, source kind,
// reach, duration in seconds) that runs by itself; false without the scene's vibration
// manager or with all its sources in use.
bool AddCameraVibration(const Vector& position, std::int32_t amplitudeClass, std::int32_t frequencyClass,
                        std::int32_t kind, float radius, float duration);
void GetCameraMatrix(Matrix44* out);  // under the camera lock
float GetFieldOfView();
std::int32_t ProjectToScreen(float out[2], const Vector& position);  // 0 behind the camera
std::uint32_t SetCamera(std::int32_t camera, std::int32_t blendFrames);                              // 10
std::uint32_t SetCameraWithParam(std::int32_t camera, std::int32_t blendFrames, std::int32_t value);  // 12
std::uint32_t RestoreCamera(std::int32_t camera, std::int32_t value);                                 // 13
// Command 1; with the immediate byte 1 the pause is set here on the calling thread, nothing
// is posted, and the answer is 1 when the state changed, 0 when it already was so.
std::uint32_t SetSceneStopped(std::int32_t flag, std::int32_t immediate);
std::uint32_t SetCameraBlockVector(const Vector& vector);              // 14: x, y, z
std::uint32_t SetDriverCameraDebug(std::int32_t flag);                 // 17
std::uint32_t SetAllActorsEnableBit(std::int32_t flag, std::int32_t bit);  // 173
std::uint32_t PostCommand174(std::int32_t flag, std::int32_t mask);
std::uint32_t ResetCameraSway();                                       // 174 with 0, -1
std::uint32_t SetSceneFlagBit(std::int32_t bit, std::int32_t value);   // 209
std::uint32_t PostCommand226(std::int32_t a, std::int32_t b);          // no effect
std::uint32_t ResetWindState();                                        // 228
std::uint32_t ResetLayoutEffects();                                    // 231
std::uint32_t PlanPlayerJump();                                        // 219
std::uint32_t LaunchThrow();                                           // 221
std::uint32_t ClearProbeCapsule();                                     // 236, list 4
// Under the camera lock (re-entry from the holding thread stops the program). A bit outside
// the scene flag words reads false with a report.
bool TestSceneFlag(std::int64_t bit);
bool IsScreenEnvAllClear();
bool IsOnlyScreenEnvSwitch(std::int32_t bit);  // no bit of switch word 0 but this one
// Bit & 31 in each word the mask selects (switch words 0-1, suspend words 0-8): cleared for a
// non-zero clear flag, else set.
void SetScreenEnvSwitch(std::int32_t clear, std::int32_t bit, std::uint32_t wordMask);
void SetScreenEnvSuspend(std::int32_t clear, std::int32_t bit, std::uint32_t wordMask);
// Process-wide bytes, no lock; DisableSceneApi clears both.
void SetMovementPauseByte(std::int32_t value);
std::int32_t GetMovementPauseByte();
void SetSceneByteFlagB(std::int32_t value);
std::int32_t GetSceneByteFlagB();
void RequestPlayerTouch(std::int32_t value, std::int32_t target);
void CancelPlayerTouch();
void PauseObjectControls(std::int32_t object);
void ResumeObjectControls(std::int32_t object);
std::int32_t RegisterControl(std::int32_t control, std::int32_t group, std::int32_t parent);
void PauseControl(std::int32_t control);


// ---- Direct object and actor operations (no command; the calling thread) ----
// Stale defaults in brackets. The rows over the main part's controller block answer as an
// actor without it until the actor layer attaches it.
std::int32_t IsObjectRunning(std::int32_t object);      // paused bit clear (0)
std::int32_t IsObjectActive(std::int32_t object);       // flag bit 7 (0)
std::int32_t IsObjectVisible(std::int32_t object);      // hidden bit clear (0)
std::int32_t IsObjectFlag21Clear(std::int32_t object);  // second flag word bit 21 clear (0)
bool IsObjectFlag5Clear(std::int32_t object);           // first flag word bit 5 clear (false)
// The main part's model flag and the first action part's state holder are the actor layer's:
// nothing yet (said once).
void SetActorModelFlag(std::int32_t object, bool on);
void ResetActorActionPart(std::int32_t object);
// The actor's action controller reset: not offered by the actor layer yet (said once).
void ResetActorActionController(std::int32_t object);
// The actor's motion mode (0, 1 or 2; 1 picks the armed idle "idle1"), set at once under the
// actor's lock; nothing for a stale handle or another mode.
void SetActorMotionMode(std::int32_t object, std::int32_t mode);
std::int32_t GetActorMotionMode(std::int32_t object);  // -1 for a stale handle
// The main part's expression controller (the face): the expression code in a row at once, as command
// 203 does later; and the weight of table entry (row & 0xFF) x 3 + index, where an entry
// outside the table changes nothing. Nothing for a stale handle or an actor without a face.
void SetActorExpressionNow(std::int32_t object, std::int32_t code, std::int32_t row);
void SetActorExpressionWeight(std::int32_t object, std::int32_t index, float weight, std::int32_t row);
// The actor's ladder placements whose probes start 0.45 above, 1.95 above and 0.15 below it,
// and its ledge-climb placement; nothing without an actor.
void LadderPlace045(std::int32_t object);
void LadderPlace195(std::int32_t object);
void LadderPlaceBelow(std::int32_t object);
void LedgePlace(std::int32_t object);
// The action controller's ledge value; nothing without an actor or its controller.
void SetActorLedgeValue(std::int32_t object, float value);
// The actor's right hand on a wall (see SceneActor::placeHandOnWall); false without an actor.
bool PlaceActorHandOnWall(std::int32_t object, float yawOffset, float height, float reach);
// Bit n (0-31) of the actor's action controller state flags; false without an actor, its
// controller or for another n.
bool TestActorValue(std::int32_t object, std::int32_t n);
// The kind of the actor's control component, 101 for kind 3 with its flag 0x10; 1 for a
// non-actor, and for every actor until actors keep a control component (said once).
std::int32_t GetActorControlKind(std::int32_t object);
// Nothing while both hold bits (second word bit 30, third word bit 0) are set.
void SetObjectMatrixUnlessHeld(std::int32_t object, const Matrix44& matrix);
// Second flag word bit 3; setting it on an actor clears its disable bit 6.
void SetObjectStateBit3(std::int32_t object);
SceneObject* ClearObjectStateBit3(std::int32_t object);  // the object (null)
std::int32_t IsSceneFlag14Clear();
std::int32_t IsActorReady(std::int32_t object);            // (0)
std::int32_t IsActorMotionFlag0(std::int32_t object);      // (1, also without a motion component)
std::int32_t IsActorFlag23(std::int32_t object);           // bit 23 of state word A, the actor layer's first (0)
std::int32_t GetActorAttributeField(std::int32_t object);  // bits 2-7 signed (0)
// The actor's walk or run speed in its current stance, metres per second; 0 without an actor
// or without its family row.
float GetActorMoveSpeed(std::int32_t object, bool run);
// The actor's party-AI bits and mask (0): its own, as no party AI group gives any.
std::int32_t GetActorPartyAiBits(std::int32_t object);
std::int32_t GetActorPartyAiMask(std::int32_t object);
std::int32_t GetActorMainPartKind(std::int32_t object);    // (1)
std::int32_t IsActorKindSpecialA(std::int32_t object);
std::int32_t IsActorKind33Or35Or36(std::int32_t object);
std::int32_t IsActorKind49Or51(std::int32_t object);
std::int32_t IsActorKind40(std::int32_t object);
std::int32_t IsActorKind52(std::int32_t object);
std::int32_t IsActorKindInRange8010(std::int32_t object);  // 0x8010..0x8033 (0)
std::int32_t IsActorKind30000(std::int32_t object);
std::int32_t IsActorKind30000Slot0(std::int32_t object);
std::int32_t HasActorMotion(std::int32_t object, const FixedName& motion);
// -1 for a null name or one the model lacks (0 when stale).
std::int32_t GetActorNodeIndex(std::int32_t object, const char* node);
// 1 with the node's matrix; 0 without filling for -1 or an index outside the model's nodes.
std::int32_t GetActorNodeMatrix(std::int32_t object, std::int32_t node, Matrix44* out);
void SetActorCollisionGroup(std::int32_t object, std::int32_t value);
// Bits 0-1 of the value into attribute bits 28-29, and bit 26 set; 0.
std::int32_t SetActorAttributeBits(std::int32_t object, std::int32_t value);
std::uint32_t PlayActorMotionMode3(std::int32_t object, std::int32_t value);  // PlayActorMotion (0x30000, value, 1)
void SetActorMotionValueMode(std::int32_t object);                            // PostCommand145 (0xc0000, 0)
// The main engine actor's model name into out (unchanged when stale).
void GetActorModelName(std::int32_t object, FixedName* out);
// 0 while a motion plays; else 1 for anyone but the player, and for the player 1 unless its
// main part holds "z_wep_in" (0).
std::int32_t CheckActorWeaponInReady(std::int32_t object);
// Bit 20 of the main part's state word (0); the clear answers 1 for a live actor (0).
std::int32_t IsActorMainPartBit20(std::int32_t object);
std::int32_t ClearActorMainPartBit20(std::int32_t object);
// The main part's action history from the debug heap: 1 when made now, 0 when it was there
// (0 when stale, without a main part or without the debug heap).
std::int32_t CreateActorDebugViewer(std::int32_t object);
// Edge fades of the actor's parts over milliseconds (in seconds to the fade): every kind on
// the parts of mask A in group B; group A off on every part; kind A on the parts of mask B
// in group C.
void SetActorFadeByTime(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t milliseconds);
void SetActorFadeOffByTime(std::int32_t object, std::int32_t a, std::int32_t milliseconds);
void SetActorFadeFull(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t milliseconds);
void ClearActorMotionSlots(std::int32_t object);  // locked: the motion slot table (bank 1)
std::int32_t CallActorNoop(std::int32_t object);  // locked; 0 always
float GetActorPhysicsWeight(std::int32_t object);  // locked (1.0)
std::int32_t GetActorMotionCountAlias(std::int32_t object);
std::int32_t GetActorCharaKindAlias(std::int32_t object);
std::int32_t GetActorMotionSlotAlias(std::int32_t object, std::int32_t index);
void SetActorMotionSlot2Alias(std::int32_t object, std::int32_t index, std::int32_t value);
float GetActorControllerFloatAlias(std::int32_t object);
float GetActorControllerFloat2Alias(std::int32_t object);
std::int32_t GetActorMotionSlotForKind770(std::int32_t object);  // -1 unless kind 770
// The field camera's reads of the followed actor, locked; false for a stale handle.
// Airborne: root states 4..6 and 32768..32770 or the machine's jump flag. Landing: root state 40.
bool IsActorAirborne(std::int32_t object);
bool IsActorLanding(std::int32_t object);
// The field camera's user flag (SetCameraSoundAim) and its character fade near the camera
// (SetCameraEffectBlock with the four distances and the fade value); 0.
std::int32_t SetCameraUserFlag(std::int32_t camera, std::int32_t on);
std::int32_t SetCameraCharacterAlpha(std::int32_t camera, std::int32_t enable, float distanceMin, float distanceMax,
                                     float distanceMinPc, float distanceMaxPc, float fade, std::int32_t extra);


// ---- Effects and sounds ----
struct EffectSoundRequest {
    FixedName effect{};
    std::uint32_t word = 0;
    std::uint32_t data = 0;  // below 207 an attach point of part 0, else part * 1000 + point
    FixedName sound{};
};
// The battle's player handle, installed by the battle (null or -1: no battle player).
using BattlePlayerHandleSource = std::int32_t (*)();
void setBattlePlayerHandleSource(BattlePlayerHandleSource source);
// What the installed source answers; -1 without one.
std::int32_t getBattlePlayerHandle();
// Whether the battle mutes its actors' voices (its flag word bit 6), installed by the battle;
// false without a source.
using BattleVoiceMuteSource = bool (*)();
void setBattleVoiceMuteSource(BattleVoiceMuteSource source);
bool isBattleVoiceMuted();
// -1 to out first; the effect (kind 4, byte 64) when named, its handle to out; then the sound
// at the matrix's translation when named. A data word naming a part of 30 or more or a point
// above 206 plays the effect at the owner's origin with a report. The sound is positional (1)
// unless the flag gives the byte, or the owner is the battle's player (0).
void PlayObjectEffectAndSound(std::int32_t* out, std::int32_t owner, const EffectSoundRequest& request,
                              const Matrix44& matrix, std::int32_t value, std::int32_t value2, std::int32_t flag,
                              std::int32_t byte);

// ---- Elements, props, layout requests and NPC model codes ----
// Made by the scene under its object-table lock: the handle also to out, -1 on failure.
std::int32_t CreateSceneElement(std::int32_t* out, std::int32_t type, std::int32_t owner);
// The first release marks, detaches and posts 3; a repeated one posts nothing. 0.
std::uint32_t ReleaseSceneElement(std::int32_t element);
void DetachActorPropByName(std::int32_t object, const FixedName& name);  // 167 with -1
void SetupActorWeaponParts(std::int32_t object, std::int32_t index);     // 271
// 205 on list 4: slot 3 {high << 16 | low & 0xffff, the time as an integer}.
std::uint32_t PlayLayoutMotion(std::int32_t object, const FixedName& name, std::int32_t value, std::int32_t high,
                               std::int32_t low, float time);
std::uint32_t StopLayoutMotion(std::int32_t object, std::int32_t release);  // 205: "all", -1
std::uint32_t PlayLayoutMotionDefault(std::int32_t object, std::int32_t value, float time);
std::uint32_t StopLayoutMotionRelease(std::int32_t object);
void StartActorLayoutMotion(std::int32_t object, const FixedName& name, std::int32_t value);  // 206: 1
void StopActorLayoutMotion(std::int32_t object);                                            // 206: 0
void SetInstanceTouchPlan(const FixedName& instance, std::int32_t enabled);                 // 254
void SetLayoutInstanceValue(const FixedName& instance, std::int32_t value);                 // 255
std::uint32_t PostCommand252(const FixedName& a, const FixedName& b);                       // ignored
std::uint32_t CreateVfxActor(const FixedName& name, std::int32_t a, std::int32_t b, float c);  // 256
void PostCommand263(std::int32_t object, std::int32_t value, const FixedName& a, const FixedName& b);  // list 0
// Index 0..58: that code into the name, and the index. Negative: the index of the code whose
// first three characters and last twelve bytes equal the name's (-1 none). 59 or more: -1 with
// a report. The table is built once, safely from any thread.
constexpr std::int32_t kNpcModelCodes = 59;
std::int32_t NpcModelCode(FixedName* name, std::int32_t index);

// ---- Wind coordinator ----
// The coordinator's own lock guards each call; without a coordinator nothing happens (entries
// -1). Entries are the coordinator's emitter handles, never addresses: position and value are
// the emitter's centre and radius, the byte its level; a second vector is its direction.
void SetWindBaseVector(const Vector& vector, std::int32_t value);
// A live actor's one wind source: the sources already bound to it go first, then a new one of
// the a byte's level (the b byte: in world space) that blends in over strength seconds (none at
// or below 0).
void AddActorWindSource(std::int32_t object, const Vector& vector, std::int32_t a, std::int32_t b, float strength);
void RemoveActorWindSources(std::int32_t object);
// -1 to out when the coordinator's table is full.
void AddWindEntry(std::int32_t* out, const Vector& position, float value, std::int32_t byte);
void AddWindEntry2(std::int32_t* out, const Vector& position, const Vector& direction, float value,
                   std::int32_t byte);
// Bound to a live actor: -1 to out first, nothing more for a stale handle.
void AddActorWindEntry(std::int32_t* out, std::int32_t object, const Vector& position, float value,
                       std::int32_t byte);
void AddActorWindEntry2(std::int32_t* out, std::int32_t object, const Vector& position, const Vector& direction,
                        float value, std::int32_t byte);
void RemoveWindEntry(std::int32_t entry);
void SetWindEntryVectorA(std::int32_t entry, const float vector[3]);
void SetWindEntryVectorB(std::int32_t entry, const float vector[3]);
// The level clamped to 0..6, stored and returned (-1 for an entry not in the table).
std::int32_t SetWindEntryLevel(std::int32_t entry, std::int32_t level);
void SetWindEntryValue(std::int32_t entry, float value);
// ---- Movement targets ----
// A target of the high-level movement's storage (made on first use): the low bytes of a, b
// and c packed, two words and the position; the entry to out, null when the storage is full.
void AddHiMoveTarget(MovementTarget** out, const Vector& position, std::int32_t a, std::int32_t b, std::int32_t c,
                     std::int32_t first, std::int32_t second);

// Under the data sheet's instance lock: the position of the category-7 layout instance of the
// name; zeros when absent or without a data sheet.
void GetLayoutInstanceInfo(float out[4], const FixedName& name);

// ---- Object events, constraints and scene-level commands ----
std::uint32_t PostCommand18(std::int32_t object, std::int32_t value, std::int32_t flag);  // list 2
std::uint32_t SetObjectPartStates(std::int32_t object, std::int32_t flag);  // 18 with 1..6; the last result
std::uint32_t PostCommand19(std::int32_t object, std::int32_t a, std::int32_t b);  // list 2
std::uint32_t NotifyObject(std::int32_t object, std::int32_t event, const SceneValue16& a, const SceneValue16& b);  // 38
std::uint32_t TriggerObjectEvent(std::int32_t object, std::int32_t target, std::int32_t a, std::int32_t b);  // 25
std::uint32_t TriggerObjectEventMask(std::int32_t object, std::int32_t target, std::uint32_t mask,
                                     std::uint32_t extra);  // 26
std::uint32_t TriggerObjectEventB(std::int32_t object, std::int32_t a, std::int32_t b);  // 28
void TriggerObjectEventBTriple(std::int32_t object, std::int32_t value);  // 28 with 21, 22, 26
std::uint32_t TriggerWorldEvent(std::int32_t target, std::int32_t a, std::int32_t b);  // 29
// A callback element on the object, then 27 {object, A, element (-1 none), D}; a found element
// has its record set up here with (A, B, C).
void AttachObjectCallbackElement(std::int32_t object, std::int32_t a, std::int32_t b, float c, std::int32_t d);
std::uint32_t BuildBgRuntimeRigidBody(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c);  // 175
std::uint32_t SetBgRuntimeCollisionGroup(std::int32_t object, std::int32_t group);  // 176
void UpdateElementOwner(std::int32_t element);  // 180, list 2
void PostObjectUpdate(std::int32_t object);     // 181, list 2
// 125; to itself reported and nothing posted. List 2 carries no link flag.
void SetObjectConstraint(std::int32_t object, std::int32_t target, std::int32_t value, std::int32_t list2Flag,
                         std::int32_t linkFlag);
void ClearObjectConstraint(std::int32_t object, std::int32_t list2Flag);                       // 126
void SetObjectConstraintOffset(std::int32_t object, Vector a, Vector b, std::int32_t list2Flag);  // 198
std::uint32_t PostCommand6(std::int32_t callback, std::int32_t flag);
std::uint32_t PostCommand8(std::int32_t control);
std::uint32_t PostCommand24(std::int32_t control, std::int32_t event, const SceneValue16& a, const SceneValue16& b);
std::uint32_t GatherFollowers(const FixedName& a, const FixedName& b, float distance);  // 204
// 227: the task id, known until every list-0 command posted before it has run (0 refused).
std::uint32_t PostTaskIdFence();
std::uint32_t PostCommand218(std::int32_t object);  // does nothing
void PostCommand235(std::int32_t value);            // list 4, does nothing
std::uint32_t SetSceneWind(const FixedName& name, std::int32_t flag);  // 189
std::uint32_t RebuildSceneWind();                                      // 190: 1
std::uint32_t ClearSceneWind();                                        // 190: 0
std::uint32_t PlanThrow(Vector start, Vector target);                  // 220
std::uint32_t ApplyPhysicsOnOffClip(const void* clip, const void* parameter);  // 183
std::uint32_t ApplyFacialEmoteClip(const void* clip, const void* parameter);   // 193
std::uint32_t ApplyCameraClip(const void* owner, const void* parameter, const void* data);  // 199, list 2

// The actor controller's physics and noise switches (under the object's lock once the
// action parts offer them; until then each is only recorded in the call queue, named).
// Masks choose controller features; seconds are blend times.
void ActorControllerOn(std::int32_t object, std::uint32_t mask, std::int32_t value, float seconds);
void ActorControllerOff(std::int32_t object, std::uint32_t mask, std::int32_t value, float seconds);
void SetPhysicsEnabled(std::int32_t object, std::uint32_t mask, bool flag);
void PhysicsOnByName(std::int32_t object, const char* name, std::int32_t flag, float seconds);
void PhysicsOffByName(std::int32_t object, const char* name, std::int32_t flag, float seconds);
void PhysicsOnWithValue(std::int32_t object, std::int32_t value, float seconds, std::int32_t argument);
void PhysicsOffWithValue(std::int32_t object, std::int32_t value, float seconds, std::int32_t argument);
void AddPhysicsCollision(std::int32_t object, const char* name);
void RemovePhysicsCollision(std::int32_t object, const char* name);
// which: 1 level A, 0 level B.
void SetPhysicsLevel(std::int32_t object, std::int32_t which, std::int32_t level);
// A null name sets the default part value.
void SetPartPhysicsValue(std::int32_t object, const char* name, bool flag, float value);
void SetPhysicsWeight(std::int32_t object, float weight, float seconds);
void SetBoneNoiseParameters(std::int32_t object, float a, float b, float c);
// The physics follow value of one node of the actor's main part; the actor's IRT switch and
// its three options with a fourth value. Recorded like the switches above.
void SetActorPhysicsFollow(std::int32_t object, std::int32_t node, float value);
void SetActorIrtEnable(std::int32_t object, std::int32_t flag);
void SetActorIrtOptions(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
// Every part of the actor's action controller adds the mask to its pending physics-reset
// mask and the amount to its reset amount; the object's lock flag. Recorded likewise.
void SetActorPartsMask(std::int32_t object, std::uint32_t mask, float amount);
void SetObjectLocked(std::int32_t object, std::int32_t flag);
// Every part of the actor's action controller (at most 30) plays the action stored in slot
// 0-2 again; numbered actor operations (10: with the actor's flag 0x200 every action part
// takes the value as its state). Recorded likewise.
void ReplayActorPartActions(std::int32_t object, std::int32_t slot);
void ActorOperation(std::int32_t object, std::int32_t operation, std::int32_t value);
// A shader parameter of the object's model: its name, the target it applies to and the value
// (names keep 15 characters). Recorded likewise.
void SetObjectShaderParameter(std::int32_t object, const char* name, const char* target, float value);

// The pose controllers' switches: pose IK (on only while the object's IK lock is clear), its
// target block and option, joint constraints, foot adjustment parameters (blocks are copied
// up to 96 bytes), the main part's expression values (0-3) and facial emote settings.
// Recorded in the call queue, named, while the action parts do not offer them.
void SetActorPoseIK(std::int32_t object, std::int32_t on, std::int32_t a, std::int32_t b, std::int32_t angle);
void SetActorPoseIKTarget(std::int32_t object, const std::uint8_t* block, std::size_t length);
void SetActorPoseIKOption(std::int32_t object, std::int32_t flag);
void SetJointConstraint(std::int32_t object, const char* first, const char* second);
void ClearJointConstraint(std::int32_t object);
void SetFootAdjustmentParameters(std::int32_t object, const std::uint8_t* block, std::size_t length);
void SetActorExpressionValue(std::int32_t object, std::int32_t index, std::int32_t value);
struct FacialEmoteSettings {
    bool resetOnly = false;  // only `reset` applies
    bool on = false, reset = false, option = false;
    std::int32_t type = 0, layer = 3;
    float weights[3] = {0.0f, 0.0f, 0.0f};
    bool hasFloats = false;
    float floats[2] = {0.0f, 0.0f};
    bool hasBlend = false;
    float blend = 0.0f;  // written to the controller's three blend values
};
void ApplyActorFacialEmote(std::int32_t object, const FacialEmoteSettings& settings);

// 192 with bit 28 set in the value: the model's draw group (value & 0xffff, 0-31) shown
// (byte 1) or hidden (0).
std::uint32_t PostCommand192Tagged(std::int32_t object, std::int32_t group, std::int32_t show);

// 20 with two values (the general clip's actor command).
std::uint32_t PostCommand20(std::int32_t object, std::int32_t a, std::int32_t b);
// The actor controller parts' scalar and the main part's three controller values; recorded
// in the call queue, named, while the action parts do not offer them (the scalar reads 0.0).
void SetActorPartsScalar(std::int32_t object, float value);
float GetActorPartsScalar(std::int32_t object);
void SetActorControllerValueA(std::int32_t object, float value);
void SetActorControllerValueB(std::int32_t object, float value);
void SetActorControllerValueC(std::int32_t object, float value);

// The one-byte encounter switch the field throws (on the main thread) when the player touches
// an encounter symbol; works without a scene.
void SetEncountSwitch(std::uint8_t value);
std::uint8_t GetEncountSwitch();

// The scene side of a property clip: under the scene's actor-call lock, the actor's property
// operation for the part with the record's operands (number at 28, value at 32, the 16-byte
// name at 36 of the 68-byte record); 0 when the handle is stale or the record null.
std::int32_t DoActorProperty(std::int32_t object, std::int32_t part, std::int32_t property,
                             const std::uint8_t* record);
// 99 with a float: the actor's motion speed factor moves to the factor over `blend` frames
// (at once for 0).
std::uint32_t SetActorSpeedFactor(std::int32_t object, float factor, std::int32_t blend);
// The end-cancel switch of the actor's action controller; nothing without one.
void SetActorActionEndCancel(std::int32_t object, std::int32_t value);
// The actor's second and third floats (the ones 246 sets with selectors 2 and 3); 0.0 for a
// stale handle or a non-actor.
float GetActorFloatParam2(std::int32_t object);
float GetActorFloatParam3(std::int32_t object);

}  // namespace api

// The index (0-206) of an attach-point name in the attach-point table; 0 for a name not there.
std::int32_t findAttachPointIndex(const char* name);

namespace testing {
// Takes every call recorded so far, in posting order, and empties the queue.
std::vector<SceneApiCall> takeCommands();
// Answers GetActorControlKind for live actors in place of the missing control component
// (null: none).
using ActorControlKindSource = std::int32_t (*)(std::int32_t object);
void setActorControlKindSource(ActorControlKindSource source);
// Answers of the name plates' character questions in place of the missing records (null:
// none, the absent answers).
struct CharacterAnswers {
    bool social = false, mission = false, talk = false;
    std::int32_t good = 0, star = 0;
};
void setCharacterAnswers(const CharacterAnswers* answers);
}  // namespace testing

}  // namespace vireo::scene
