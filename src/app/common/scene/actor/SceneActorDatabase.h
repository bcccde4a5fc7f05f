// What the scene actor asks of the game database, which sits above the scene: the game
// installs the hooks at start-up; a null hook or a false answer is "none" (no party leader,
// no current style). Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::scene {

struct SceneActorDatabaseHooks {
    // The party leader's weapon element value; false without a leader.
    bool (*leaderWeaponElement)(std::int32_t* value) = nullptr;
    // The current style's name and attach byte; false without a style.
    bool (*currentStyle)(FixedName* name, std::int32_t* attachByte) = nullptr;
    // The state value of the database character with the spec id; false without one (0).
    bool (*charaState)(std::int32_t charaSpecId, std::int32_t* state) = nullptr;
    // The spec name of the character's weapon in slot 0-3 (taken under the database's lock);
    // false, or the empty name, for none.
    bool (*charaWeapon)(std::int32_t charaId, std::int32_t slot, FixedName* spec) = nullptr;
    // A named event flag (false when the flag table does not know it) and setting one.
    bool (*eventFlag)(const FixedName& name) = nullptr;
    void (*setEventFlag)(const FixedName& name) = nullptr;
};
void setSceneActorDatabaseHooks(const SceneActorDatabaseHooks& hooks);
const SceneActorDatabaseHooks& sceneActorDatabaseHooks();

// What the actor reads of the field (also above the scene); null hooks read 0 (the
// play-through cycle 1, no riding).
struct SceneActorFieldHooks {
    // The ten area values the player controller keeps for the player's position.
    void (*playerAreas)(std::int32_t (&areas)[10]) = nullptr;
    // The field population's factor count.
    std::int32_t (*populationFactorCount)() = nullptr;
    // Whether the field root says the player rides the mount.
    bool (*playerRiding)() = nullptr;
    // The play-through cycle number, 1 on the first play-through.
    std::int32_t (*gameCycle)() = nullptr;
    // The player controller's stick magnitude (0 to 1), which a quick turn needs above 0.7.
    float (*playerStickMagnitude)() = nullptr;
    // Appends n to the player controller's request queue; false when it is full (nothing added).
    bool (*pushPlayerRequest)(std::int32_t n) = nullptr;
    // The player controller's yes/no turn test (taken under its lock) that lets the player
    // turn on toward a direction it nearly faces; null: no.
    bool (*playerTurnTest)() = nullptr;
    // The battle-style slot (0, 1 or 2) that picks the action part 0, 10 or 20 a battle
    // character sounds its steps from; null: 0.
    std::int32_t (*battleStylePartIndex)() = nullptr;
    // The player controller's state number (the slope query needs 4); null: no state.
    std::int32_t (*playerControllerState)() = nullptr;
    // A background actor's drawable is made: the field's trains and stations that show a model
    // of that name (the actor's, at most 15 characters) take the engine actor.
    void (*backgroundActorCreated)(const FixedName& name, void* engineActor) = nullptr;
    // An engine actor of any kind goes: whatever took an actor of its name lets it go.
    void (*engineActorDestroyed)(const FixedName& name) = nullptr;
};
void setSceneActorFieldHooks(const SceneActorFieldHooks& hooks);
const SceneActorFieldHooks& sceneActorFieldHooks();

// What the actor reads of the GUI (above the scene); a null hook reads 0.
struct SceneActorGuiHooks {
    // The screen's current fade amount, 0 (clear) to 1 (faded out).
    float (*screenFadeAmount)() = nullptr;
    // Releases the GUI's markers and name plate of the actor (its handle; ids of -1 are none);
    // the actor forgets them after.
    void (*releaseIcons)(std::int32_t actor, const std::int32_t (&iconIds)[3]) = nullptr;
    // The enemy marker, the mission marker and the name plate switched on or off: 1 when the
    // GUI did something (the actor then records the new state), 0 when not (null: 0). The GUI
    // writes what it holds afterwards into iconIds (the two marker handles, the plate's id).
    std::int32_t (*setEnemyIcon)(std::int32_t actor, bool enable, std::int32_t (&iconIds)[3]) = nullptr;
    std::int32_t (*setMissionIcon)(std::int32_t actor, bool enable, std::int32_t value,
                                   std::int32_t (&iconIds)[3]) = nullptr;
    std::int32_t (*setNamePlate)(std::int32_t actor, bool enable, std::int32_t value,
                                 std::int32_t (&iconIds)[3]) = nullptr;
    // The name plate shows the actor's display name anew (it changed).
    void (*refreshNamePlate)(std::int32_t actor) = nullptr;
    // The field's refusal notice of a kind: whether one is shown, and show one for a time.
    bool (*isActionRefusalShown)(std::int32_t kind) = nullptr;
    void (*showActionRefusal)(std::int32_t kind, std::int32_t milliseconds) = nullptr;
};
void setSceneActorGuiHooks(const SceneActorGuiHooks& hooks);
const SceneActorGuiHooks& sceneActorGuiHooks();

}  // namespace vireo::scene
