// The flat scene API: functions over scene-object handles (generation << 16 | slot, -1 none).
// Every function ignores the handle -1. Until scene objects exist, creation answers -1,
// getters leave their outputs at the "none" values given below, and command-posting
// functions build one SceneCommand and post it to the scene's command queue, which nothing
// drains yet. Calls the scene would carry out at once on an object (refreshing an actor's
// action, setting an action-part value, attaching props, naming, deleting) are queued the
// same way with command number 0 and their name, so their order stays visible. Any thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <vector>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

struct SceneCommand {
    std::int32_t object = -1;
    std::int32_t number = 0;  // 0: a direct call, named by call
    const char* call = "";    // the posting function
    std::int32_t values[4] = {0, 0, 0, 0};
    float reals[2] = {0.0f, 0.0f};
    Vector vectors[2];
    FixedName name{};
};

namespace api {

// Object creation: -1 while no scene objects exist.
std::int32_t CreateCharaActor(std::int32_t* out, const FixedName& modelResourceId, std::uint32_t flags,
                              const FixedName& charaSpec, std::int32_t value);
std::int32_t CreateCharaActorNoLoad(std::int32_t* out, const FixedName& modelResourceId, std::uint32_t flags,
                                    const FixedName& charaSpec, std::int32_t value);
void DeleteObject(std::int32_t object);
void SetObjectName(std::int32_t object, const FixedName& name);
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
FixedName GetObjectName(std::int32_t object);  // empty while no object exists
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
void PostCommand(const SceneCommand& command);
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

}  // namespace api

namespace testing {
// Takes every command queued so far, in posting order, and empties the queue.
std::vector<SceneCommand> takeCommands();
}  // namespace testing

}  // namespace vireo::scene
