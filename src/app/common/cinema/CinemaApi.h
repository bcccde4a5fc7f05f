// The cinema layer's flat functions: the controller's cinemas and the automatic camera, and
// the cinema actors (slot indices of the controller's actor pool). Without a controller the
// cinema functions do nothing and answer 0 or false.
//
// The actor functions Each reaches the pool through the program's cinema controller; without one,
// for an index outside 0..127, a free slot or a character without a scene object, actions do
// nothing and getters answer -1, false, zero or leave their output untouched as stated.
#pragma once
#include <app/common/cinema/CinemaController.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::animation {
struct MotionPlayParam;
}

namespace vireo::scene {
struct ActorFsmEntry;
struct ActorFsmQuery;
}

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {
class CutScenePlayer;
}

namespace vireo::cinema::api {

using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
using Vector = ::Varn::Kiva::Engine::Math::Vector;

struct NamePair {
    FixedName first;
    FixedName second;
};

// createCinema's request; its script task id (0: nothing created).
std::uint32_t RequestCinema(std::int32_t kind, const FixedName* name, const FixedName* succession,
                            CinemaListener* listener, const float* origin, const FixedName* exitMethod,
                            const FixedName* controlClass, const FixedName* argument,
                            const CinemaController::AutomaticRequest* automaticRequest);
void QuitCinema(const FixedName& name);
void SetCinemaPlayEnabled(std::uint32_t value);
bool IsCinemaPlayEnabled();
bool HasSkippableCinema();
// A listed context waits idle / a listed context is an automatic one (kind 3).
bool HasIdleCinema();
bool HasAutomaticCinema();
// The engine's cutscene player runs a schedule.
bool IsCutscenePlaying();
bool IsScriptTaskAlive(std::uint32_t taskId);
// The skippable cinemas skipped, at once (answers 0) or on the main thread.
std::int32_t SkipCinemas();
void PostSkipCinemas();
void SkipCinemaBlock(const FixedName& name);
void PostSkipCinemaBlock(const FixedName& name);
// The automatic scheduler's subject and scheduled flag cleared and the scheduler reset.
void ResetAutomaticScheduler();
void ResetAutomaticCamera();
// Both, the scheduler first.
void ResetAutomatic();
// The event name the next live event's first line is compared with (keeps the screen).
void SetAutomaticSchedulerName(const FixedName& name);
// The automatic camera's chosen side, 0 without a generator.
std::uint32_t GetAutomaticCameraState();
// The value kept in the cutscene player's parameter block; the player (made on first use).
// A player not yet initialised has no block: the value is dropped with one line.
::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer* SetCutscenePlayerValue(std::int32_t value);
// Two names of at most 15 characters each; a null text gives the empty name.
void MakeNamePair(NamePair* out, const char* first, const char* second);


// The cinema cameras (ids 0..31; any other id does nothing); nothing without a controller.
// Durations and delays in ms of scene time.
void ActivateCamera(std::int32_t id, std::int32_t duration, std::int32_t curve, bool primary, bool collision,
                    std::int32_t delay, std::int32_t extra);
void DeactivateCamera(std::int32_t id, std::int32_t duration, std::int32_t curve);
void SetCameraLookAt(std::int32_t id, const float eye[3], const float target[3], const float up[3]);
void SetCameraFov(std::int32_t id, float fov);
void SetCameraPrimary(std::int32_t id, bool on);
void CancelOtherCameraCommands(std::int32_t id);
void SetCameraEffect(std::int32_t id, bool on);
void SetCameraMode(std::int32_t id, std::int32_t value);
// A spline move under a new task id of the controller, which the move gives back when it ends
// (at once when it is refused); the id, 0 without a controller.
std::uint32_t MoveCamera(std::int32_t id, const float* eyeKeys, std::int32_t eyeCount, const float* targetKeys,
                         std::int32_t targetCount, const float* upKeys, std::int32_t upCount, const float* fovKeys,
                         std::int32_t fovCount, const float* timeKeys, std::int32_t timeCount, std::int32_t duration,
                         const CinemaCameraFollowRecord* follow, bool followDelayed);
void TakeOverFieldCamera();
std::int32_t CreateActor(const FixedName& name, const FixedName& spec, std::uint32_t flags);  // -1
void ReleaseActor(std::int32_t index);
std::int32_t FindActorIndex(const FixedName& name);  // -1
std::int32_t GetActorSceneObject(std::int32_t index);  // -1
void GetActorName(std::int32_t index, FixedName* out);  // all zero for a free slot

// B's scene object constrained to A's (both slots occupied, both with scene objects).
void ConstrainActor(std::int32_t indexA, std::int32_t indexB, std::int32_t value, std::int32_t flag);
void SendActorCommand126(std::int32_t index);  // the constraint released
void SendActorCommand198(std::int32_t index, const Vector& first, const Vector& second);  // constraint offsets
void PauseActor(std::int32_t index, std::uint32_t value);
void ResumeActor(std::int32_t index, std::uint32_t value);
// True while the object exists and its object flag 5 is clear; false without one.
bool IsActorStateClear(std::int32_t index);
void SetActorPosition(std::int32_t index, const Vector& position, std::int32_t flag);
// The matrix as last set; untouched without an object, the identity when the scene cannot
// read it.
void GetActorMatrix(std::int32_t index, Matrix44* out);
void SetActorRotation(std::int32_t index, const Matrix44& rotation);  // the axis rows, flag 38
void SetActorVector(std::int32_t index, const Vector& vector);
// The vector SetActorVector asked for; untouched without an object.
void GetActorVector(std::int32_t index, Vector* out);
// The action of that name on the actor's scene object, with the request's play values when
// there is one; the scene post's task id, 0 without an object.
std::uint32_t PlayActorAction(std::int32_t index, const FixedName& action,
                              const ::vireo::animation::MotionPlayParam* request);
void SendActorCommand96(std::int32_t index, const FixedName& name, std::int32_t value);
// State flag n of the actor's action controller; false without a scene object.
bool TestActorValue(std::int32_t index, std::int32_t value);
// The weapon operations: command 18 with the value's low byte on parts 1-4 of the mask's
// bits 0-3; the idle motions ("idle1" in mode 1 when on, "z_idle1" in mode 2) on parts 1-4 of
// the mask (command 95, then 239 on part index i); command 192 with a value and a byte.
void SetActorPartCommand18(std::int32_t index, std::uint32_t mask, std::int32_t value);
void SetActorIdleMotions(std::int32_t index, std::uint32_t mask, bool on);
void SendActorCommand192(std::int32_t index, std::int32_t value, std::int32_t flag);
// Command 192 with bit 28 of the value set (a visibility group).
void SendActorCommand192Tagged(std::int32_t index, std::int32_t value, std::int32_t flag);
// The state-machine entry list of the actor's scene object: -1 / nothing / false without one.
std::int32_t GetActorFsmValue(std::int32_t* out, std::int32_t index, const ::vireo::scene::ActorFsmQuery& query);
bool AddActorFsmEntry(std::int32_t index, ::vireo::scene::ActorFsmEntry* entry);
void RemoveActorFsmEntry(std::int32_t index, ::vireo::scene::ActorFsmEntry* entry);

}  // namespace vireo::cinema::api

namespace vireo::cinema {
// The cutscene player's speed (1.0 normal, 0 stops its schedules); nothing without a player.
void setSchedulerRate(float rate);
}  // namespace vireo::cinema
