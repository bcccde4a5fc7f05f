// The field API for field objects: creation, naming and talk names, flag words, kind, talk
// counter and state value, mission entries, and the object's scene object (matrix, position,
// distance, actor parameters, flags and commands through the scene API). Every function that
// takes an id answers its default (0, false, -1, a zero name, the identity, (0, 0, 0, 1)) and
// changes nothing when the id names no object; names are resolved with FindObjectIdByName
// unless a line says "direct" (the table's own names, no special names).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::field {
struct FieldObject;
}
namespace vireo::animation {
struct MotionPlayParam;
}

namespace vireo::field::api {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// ---- Creation and naming ----
// The new object's id; -1 with a report when all 564 records are used.
std::int32_t CreateObject(const FixedName& name, const FixedName& specName, std::uint32_t flags);
void DeleteObject(std::int32_t id);
// Direct: -1 for an unknown name, else 0 (logged "Exec ChangeName      : %s - %s").
std::int32_t RenameObject(const FixedName& name, const FixedName& newName);
bool ObjectExists(const FixedName& name);  // direct
FieldObject* GetObjectRecord(std::int32_t id);
// out stays as given when the object is absent.
void GetObjectName(std::int32_t id, FixedName* out);
// out is zeroed when the object is absent.
void GetObjectCharaName(std::int32_t id, FixedName* out);
void SetObjectTalkNames(std::int32_t id, const FixedName& a, const FixedName& b, const FixedName& c);
void ClearObjectTalkNames(std::int32_t id);
// With an icon: command 218 to the scene object when there is one, the log line, the icon
// destroyed; the icon becomes -1.
void ReleaseObjectMapIcon(std::int32_t id);

// ---- Activation and visibility ----
// Requests queued at the field object activator (the identity matrix, an empty second name,
// the flags and 0; a deactivation with the name); 1 when queued, 0 when not.
std::int32_t ActivateObject(const FixedName& name, std::uint32_t flags);
std::int32_t DeactivateObject(const FixedName& name);
// Unmarks, lifts the AI's suspension (bit 5 of flag word A), releases the map icon and resets
// the AI.
void DisableObject(std::int32_t id);
// Kind-2 objects take state value 1; the database character makes the object's scene object
// with the flags, which becomes the object's handle. The handle, -1 when none was made.
std::int32_t SpawnObject(std::int32_t id, std::uint32_t flags);
// With a scene object: a pending GUI link (bit 18 of flag word A) is ended and the database
// character's scene object destroyed (its result); the scene handle becomes -1. 0 otherwise.
std::int32_t DestroyObjectSceneObject(std::int32_t id);
// The object's database character is in state 3.
bool ObjectCharaNeedsRebind(std::int32_t id);
// The scene object stops its move, is locked and plays motion 0 again, then the object spawns
// with flags 0 (its database character keeps the scene object it has); 0.
std::int32_t RestoreObjectSceneObject(std::int32_t id);

// ---- Flags, kind, talk counter and entry ----
// The 4-bit kind sign-extended (kind bits 0xF read -1); 0 when absent.
std::int32_t GetObjectKind(std::int32_t id);
bool IsObjectKind1(std::int32_t id);
std::int32_t GetObjectFlag2(std::int32_t id);  // bit 2 of flag word A
bool IsObjectMarked(std::int32_t id);          // bit 30 of flag word A
void MarkObject(std::int32_t id);
void UnmarkObject(std::int32_t id);
// Direct: bit 21 of flag word A; the new word, -1 for an unknown name.
std::int32_t SetObjectFlag21ByName(const FixedName& name, std::int32_t value);
void SetObjectFlag7ByName(const FixedName& name, std::int32_t value);  // direct: bit 7 of word B
std::int32_t GetObjectFlag5ByName(const FixedName& name);             // direct: bit 5 of word B
bool HasObjectAi(std::int32_t id);
std::int32_t GetObjectTalkCounter(std::int32_t id);  // 0..15
// Counts above 14 are stored as 15 (logged "<name> set talkcounter n"); 0.
std::int32_t SetObjectTalkCounter(std::int32_t id, std::int32_t count);
std::int32_t IncrementObjectTalkCounter(std::int32_t id);
std::int32_t GetObjectStateValue(std::int32_t id);
// Stores the value for kind-2 objects; the kind bits in place (0x1000 steps), 0 when absent.
std::int32_t SetObjectStateValue(std::int32_t id, std::int32_t value);
std::int32_t ResetObjectStateValue(std::int32_t id);
std::int32_t GetObjectEntryRef(std::int32_t id);  // -1 when absent
// True when the object's mission entry exists and heard the value; without an entry, false in
// zone 100, else true.
bool NotifyObjectEntry(std::int32_t id, std::int32_t value);
// True for an absent object; the entry's answer; without an entry false in zone 100 unless
// bit 29 of flag word A is set.
bool CanObjectEntryAct(std::int32_t id);
// Every object of the first extra table with a mission request pending: the request cleared,
// command 205 "all" with 0, and with a scene object command 261 with 0.
void ResetMissionNpcRequests();

// ---- The object's scene object (nothing without one) ----
bool GetObjectMatrix(std::int32_t id, Matrix44* out);    // the identity when absent
bool GetObjectPosition(std::int32_t id, Vector* out);    // (0, 0, 0, 1) when absent
std::int32_t SetObjectMatrix(std::int32_t id, const Matrix44& matrix, std::int32_t flag);  // -1 when absent
// 0 for a negative id; else the distance between the object's position and the point.
float GetDistanceToObject(std::int32_t id, const Vector& point);
// out (16 bytes) is zeroed, then filled with the actor's work value.
void GetObjectWork(std::int32_t id, void* out);
// Command 46 with the value and the time in whole seconds (its two integers); the post result,
// 0 without a scene object.
std::uint32_t SetObjectTimerValue(std::int32_t id, std::int32_t value, std::int32_t milliseconds);
// Stops the move (57), then the actor's two mode bits (mode & 3) and its mode request.
void StopObjectAndSetMode(std::int32_t id, std::int32_t mode);
// The scene object locked, then its move stopped.
void ReleaseObjectMove(std::int32_t id);
// The player's object released as above, then command 145 (0x90021, 0) to the player's scene
// object (a post that answers nothing).
void ReleasePlayerObjectMove();
// Releases the move, then parents the scene object under the handle (control 3, group -1);
// false without a scene object.
bool AttachObject(std::int32_t id, std::int32_t parent);
std::uint32_t SetObjectParam6(std::int32_t id, std::int32_t value);
std::uint32_t SetObjectParam3On(std::int32_t id);
std::uint32_t SetObjectParam9On(std::int32_t id);
// Actor parameters 13 = 0, 20 = value, 26 = 0, in that order; the last post's result.
std::uint32_t SetObjectParam20(std::int32_t id, std::int32_t value);
void SetObjectSceneFlag51(std::int32_t id, bool on);
void SetObjectCommand249(std::int32_t id, std::uint8_t value);
void PostObjectCommand145(std::int32_t id, std::int32_t a, std::int32_t b);
// The action request PlayObjectAction sends, in its word order: flags 0x80000000 (0x80000080
// with loop), 0, -1, 0, speed 1.0, 0, 0, the byte in both bytes of the half word and a zero
// byte, -1, -1.
animation::MotionPlayParam MakeObjectActionRequest(std::int32_t loop, std::uint8_t value);
// A negative id is returned unchanged; -1 without a scene object. Posts command 249 with the
// byte, then command 94 with the name and the request; the result is 94's.
std::int32_t PlayObjectAction(std::int32_t id, const FixedName& name, std::int32_t loop, std::int32_t ignored,
                              std::uint8_t value);
// As PlayObjectAction with the empty name, flags 0x80000080 and the value in the request's
// seventh word.
void PlayObjectActionDefault(std::int32_t id, std::int32_t value, std::int32_t ignored, std::uint8_t byte);
// Scene command 205 with the name, the value, the word b | a << 16 and x; a negative id does
// nothing.
void PostObjectCommand205(std::int32_t id, const FixedName& name, std::int32_t value, std::int32_t a,
                          std::int32_t b, float x);
// Command 205 with "all" and the value; a negative id is returned unchanged, -1 without a
// scene object.
std::int32_t PostObjectCommand205All(std::int32_t id, std::int32_t value);
void PostObjectCommand206(std::int32_t id, const FixedName& name, std::int32_t value);  // 206 (1, name, value)
void ClearObjectCommand206(std::int32_t id);                                           // 206 without arguments
// Command 142 with the value and the data; a negative id is returned unchanged, -1 without a
// scene object.
std::int32_t PostObjectCommand142(std::int32_t id, std::int32_t value, std::int32_t data);
// Command 24 for the object's attachment handle; the default without one.
std::int32_t PostObjectCommand24(std::int32_t id, std::int32_t value, std::int32_t defaultResult);
// Actor parameter 27 = 1, the scene object visible, then active.
void ActivateObjectSceneObject(std::int32_t id);
// The named object (direct) exists and has a scene object.
bool HasSceneObjectByName(const FixedName& name);
// The derived kind is 4: kind 3 whose scene object is a symbol, or kind 4.
bool IsEncounterSymbol(std::int32_t id);
// An encounter symbol: bit 1 of flag word A; otherwise the actor's current motion is 1.
bool IsObjectEngaged(std::int32_t id);
// The second-table entry's name for a reference with bit 17; otherwise empty.
FixedName* GetObjectEntryName(FixedName* out, std::int32_t id);
// The object's scene actor answers a query by type; 0 when absent.
std::int32_t QueryObjectActor(std::int32_t id, std::int32_t type);
// The actor's character kind alias; -1 without a scene object.
std::int32_t GetObjectCharaKind(std::int32_t id);
// The actor's talk numbers: A 0..65535 (0 for a non-actor and when absent), B and C (0 for
// a non-actor, -1 when absent); the name built from the actor's record (empty when absent).
std::int32_t GetObjectActorNumberA(std::int32_t id);
std::int32_t GetObjectActorNumberB(std::int32_t id);
std::int32_t GetObjectActorNumberC(std::int32_t id);
FixedName* GetObjectActorRecordName(FixedName* out, std::int32_t id);
// The object has a scene object whose actor is busy; false for ids outside 0..563.
bool IsObjectActorBusy(std::int32_t id);

// Every field object drops its social-network marker. No field object carries one in this
// program (the social-network marker objects are not built): says so once.
void ClearSnsObjects();

}  // namespace vireo::field::api
