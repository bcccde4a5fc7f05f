// The field API's frame: field object ids (0..563, -1 none) and their lookup by name with the
// two special names ("pc1" the player, "gloon" the mount of the current game cycle), the scene
// handle of an object with the player's markers, the encounter switch thrown on the main
// thread, and the field start-up step. The API keeps no state and takes no lock: each function
// reads the field's singletons and answers its default while one is absent.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/field/FieldInterface.h>

#include <cstdint>

namespace vireo::field::api {

// The object id of a whole 16-byte name: "pc1" is the player's id (-1 without a player, never
// a table lookup); "gloon" is looked up as "en_npc_1999" past the first game cycle, else
// "en_npc_1998"; -1 for an unknown name.
std::int32_t FindObjectIdByName(const FixedName& name);
// The object id of the scene object's name; -1 for a stale handle (its name is all zeros).
std::int32_t FindObjectIdBySceneObject(std::int32_t sceneHandle);
// The object's scene handle, -1 when the id names no object. With markPlayer, the player
// controller's handles answer -2 (the player's own object), -3 and -4 (the two others held).
std::int32_t GetObjectLayoutInstance(std::int32_t id, std::int32_t markPlayer);

// Throws the encounter switch on the main thread (inline when called there, otherwise waiting
// until the main thread has run it): scene flag bit 6 and the scene API's switch set to 1.
void TryEncount();
// The encounter gauge's 16-byte encounter record (a position); null without a field root.
float* GetEncountPosition();
// Releases the switch on the main thread, clears gauge bit 18 and resets the gauge.
void EncountFail();
// One step of the field start-up; true once it has finished, which clears the root's
// load-pending flag. False without a field root or a context.
bool InitializeField(FieldInterface::StartupContext* context);

// What the field asks of the program above it: the application's pause and the main state
// machine's deny counter (the start-up listener), and the database's current zone id. Null
// hooks do nothing (the zone then reads -1).
struct FieldHostHooks {
    void (*setPause)(bool pause, std::uint32_t flags) = nullptr;
    void (*lowerDenyCounter)() = nullptr;
    std::int32_t (*currentZone)() = nullptr;
};
std::int32_t currentZoneId();
void setFieldHostHooks(const FieldHostHooks& hooks);

}  // namespace vireo::field::api
