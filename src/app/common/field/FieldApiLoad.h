// The field API for loading, entering, suspending and ending the field, placing the player and
// the party, the party-change notice, the countdown and the field's flag words. Load requests
// may come from script threads: the pause for a load runs on the main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::field::api {

using Varn::Kiva::Engine::Math::Matrix44;

// ---- Loading and entering ----
// Pauses for the field change (off the main thread first waiting out a pending zone
// transition; in main state 11 only the deny counter rises), stores the load argument, marks
// the load pending and writes the request (destination from "r_succession", falling back to
// "suc_field_ucoff").
void RequestFieldLoad(const FixedName& destination, const FixedName& marker, std::int32_t markerIndex,
                      std::int32_t keep, const FixedName& event, std::int32_t loadArgument);
void RequestDefaultFieldLoad();
void EnterField();
void SuspendFieldObjects(std::int32_t argument);
void ResumeFieldObjects(std::int32_t argument);
void RebindPlayerObjects();
bool IsFieldSuspended();

// ---- Player and party placement (a count below 1 places nothing, reported once) ----
void CreatePlayerAndParty(const Matrix44* matrices, std::int32_t count, std::int32_t markerIndex);
std::int32_t ReleasePlayer();
void PlacePartyAt(std::int32_t resetCamera, const Matrix44* matrices, std::int32_t count);
void PlacePlayerAtMatrix(const Matrix44& matrix, std::int32_t resetCamera, std::int32_t markerIndex);
// The party leader's warp to the matrix (a teleport): the party is placed there with the
// camera reset, and the player's object goes there on its controller's next update.
void WarpPlayer(const Matrix44& matrix);
void RestorePartyObjects();
// The party holder's AI hook is not built yet: 0.
std::int32_t CallPartyHook(std::int32_t sceneObject);

// ---- Party-change notice ----
// Both member lists take the party as it is (the value's low word is the character id).
void SnapshotPartyForNotice();
void CommitPartyChangeNotice();
// After a snapshot: the second list takes the party as it is now, and the GUI's window shows
// the members who joined and who left since (nothing when none did); a direction above 0
// shows no one leaving, below 0 no one joining. Both lists are emptied either way.
void ShowPartyChangeNotice(std::int32_t direction);
void ClearPartyChangeNotice();
std::int32_t ClosePartyChangeWindow();
void SetPartyMembership(const FixedName& chara, std::int32_t join);

// ---- Counters and flag words ----
bool AddCountdownTimer(std::int32_t milliseconds);
void SetCountdownTimer(std::int32_t milliseconds);
std::int32_t GetCountdownTimer();
void SetSceneFlag(std::int32_t bit);
void ClearSceneFlag(std::int32_t bit);
void SetFieldFlagsA(std::uint32_t mask);
void ClearFieldFlagsA(std::uint32_t mask);
void ResetFieldFlagsA();
void SetFieldFlagsB(std::uint32_t mask);
void ClearFieldFlagsB(std::uint32_t mask);
void ResetFieldFlagsB();
void SetFieldFlagsC(std::uint32_t mask);
void ClearFieldFlagsC(std::uint32_t mask);
void ResetFieldFlagsC();
void SetObjectUpdateFlag(std::int32_t flag);
bool IsObjectUpdateReady();
void ClearObjectManagerFlag5();
void BlockTouchEvents();
void UnblockTouchEvents();
std::uintptr_t QueueFieldNoOp();
void NoOp();

}  // namespace vireo::field::api
