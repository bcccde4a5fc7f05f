// The running game's answers to the NPC population: the field's player, objects and clock, the
// scene's objects and home positions, the effects' loading placeholder, the cinemas, the
// asynchronous loader's AI-data commands and the data sheets. What no subsystem offers yet answers absent
// (said once). Field thread only, like the population.
#pragma once
#include <app/common/field/ai/MissionNpcManager.h>

namespace vireo {

class GameMissionNpcWorld : public field::ai::IMissionNpcWorld {
public:
    // The open field is zone 100.
    static constexpr std::int32_t kOpenFieldZone = 100;

    bool isOpenField() override;
    std::int32_t mainArea() override;
    bool isPopulationSteady() override;
    void playerPosition(float out[3]) override;
    void requestAiData(std::int32_t id) override;
    void releaseAiData(std::int32_t id) override;
    bool isObjectNameUsed(const FixedName& name) override;
    bool hasLiveSceneObject(const FixedName& name) override;
    bool isCutsceneRunning() override;
    bool isHidden(const field::ai::MissionNpc& npc) override;
    // An item may lie on the ground when the item table holds it, outside script mode B.
    bool mayDropItem(const FixedName& name) override;
    std::int32_t showPlaceholder(const float position[3]) override;
    void releasePlaceholder(std::int32_t handle) override;
    bool charaSpecWords(const field::ai::MissionNpc& npc, std::uint32_t* aiWord, std::uint32_t* numberWord) override;
    std::int32_t mobAreaValue() override;
    const std::uint8_t* findMobList(const FixedName& name) override;
    void setCrowdCount(std::int32_t count) override;
    void setSceneObjectFlag8(const FixedName& name, bool on) override;

    // What the NPC classes ask of the field and scene.
    bool hasPlayerObject() override;
    std::int32_t findFieldObjectSlot(const FixedName& name) override;
    std::int32_t sceneHandleOf(std::int32_t slot) override;
    bool fieldObjectMatrix(std::int32_t slot, Varn::Kiva::Engine::Math::Matrix44* out) override;
    bool findNpcDefinition(const FixedName& name, field::ai::NpcDefinition* out) override;
    bool homePosition(const FixedName& name, float out[3]) override;
    bool homeMatrix(const FixedName& name, Varn::Kiva::Engine::Math::Matrix44* out) override;
    std::int32_t findObjectId(const FixedName& name) override;
    // The field object's layout instance (its scene object's handle); -1 without one.
    std::int32_t objectLayoutInstance(std::int32_t object) override;
    void renameNpcObject(const field::ai::MissionNpc& npc, const FixedName& name) override;
    void renameFieldObject(const FixedName& from, const FixedName& to) override;
    void warpActor(std::int32_t handle, const Varn::Kiva::Engine::Math::Matrix44& matrix) override;
    void postCommand212(std::int32_t handle, std::int32_t mode, float a, float b) override;
    void postShowCommand(std::int32_t handle) override;
    void setActorParameter(std::int32_t handle, std::int32_t id, std::int32_t value) override;
    void setObjectFlag51(std::int32_t handle, bool on) override;
    // The field object's talkable bit (second flags word bit 9) and flag 20 (first word).
    void setFieldObjectTalkable(std::int32_t slot, bool on) override;
    void setFieldObjectFlag20(std::int32_t slot, bool on) override;
    void clearFieldObjectFlag20(std::int32_t slot) override;
    std::int64_t worldTimeTicks() override;
    // While the world clock fast-forwards (bit 3 of its state word) NPCs neither appear nor move.
    bool isWorldClockHeld() override;
    bool isWorldClockFastForwarding() override;
    // The world clock's step of the last field frame, in in-game minutes (an AI's countdown).
    float worldClockElapsedMinutes() override;
    // Whether the actor's model holds the motion (the scene's answer).
    bool hasActorMotion(std::int32_t handle, const FixedName& motion) override;

    // The mission NPCs' bodies. The map's layout parks no field objects for the pool: a started
    // NPC's field object is made with the definition's spec under its bound name, its activation
    // makes its scene object where its entry places it (its name text and, when the definition
    // says so, its name plate shown), and it goes again when the NPC leaves its entry.
    bool hasSpecSheet() override;
    // A talk reference's pack is loaded once the field data loader has settled it (loaded, or
    // known to be missing); false without the loader.
    bool isTalkPackIndexLoaded(std::int32_t index) override;
    // The game application's option flags (bit 8 makes every passer-by one to talk to).
    std::uint32_t optionFlags() override;
    const std::uint8_t* findCharaSpec(const FixedName& name) override;
    bool missionEntryView(const field::ai::MissionNpc& npc, field::ai::MissionNpcEntryView* out) override;
    void setCharaSpec(const field::ai::MissionNpc& npc, const FixedName& spec) override;
    std::int32_t registerMissionActivation(const FixedName& name, std::uint32_t extraFlags) override;
    void unregisterActivation(const FixedName& name) override;
    // An AI's placement record is its definition in the entry's AI sheet.
    const std::uint8_t* positionRecord(const scene::DatasheetElementNpcDef& entry, const FixedName& name) override;
    void setObjectTalkScript(std::int32_t slot, const FixedName& talkScript) override;
    // A body waits for its character's resources: the load is asked for when the NPC starts,
    // its activation's task stays valid until they are there, and the NPC's step makes the
    // scene object once they are.
    void updateMissionNpc(field::ai::MissionNpc& npc, bool frozen) override;
    bool isScriptTaskValid(std::int32_t id) override;
    // The NPCs' own script tasks: ids of the population's server (kind 8), issued while the
    // id module is set up (-1 without it) and released at their end or with the population.
    std::int32_t issueScriptTask() override;
    void endScriptTask(std::int32_t id) override;
    static constexpr std::uint32_t kBodyTaskBase = 0x7F000000u;
    // A bound NPC whose character spec the data does not hold stays out (said once a binding);
    // otherwise the NPC's own test.
    bool canActivate(const field::ai::MissionNpc& npc) override;
    // A row's point is a home position of the zone, its interest a row of the interest
    // definitions, its script a method of its class among the loaded scripts, its talk one the
    // talk manager has a record of; without the home positions, the interest sheet or the
    // talk data, whatever they would hold is taken as there.
    bool holdsRowName(field::ai::NpcRowName kind, const FixedName& cls, const FixedName& name) override;
    // An interest is a row of the current scene's interest definitions; null without one.
    const std::uint8_t* findInterestRow(const FixedName& name) override;
    // The interest points go to the field's AI factor pool (a map's at the home position of
    // its name, an NPC's where its field object stands), their slots to the current scene
    // data sheet's interest uses.
    void addMapInterestPoint(const FixedName& name, const std::uint8_t* row) override;
    void addInterestPoint(const FixedName& key, const std::uint8_t* row) override;
    void removeInterestPoint(const FixedName& name) override;
    void referenceInterestSlot(std::int32_t slot) override;
    void releaseInterestSlot(std::int32_t slot) override;
    // A schedule's check script: the static method of the NPC's or object's class among the
    // loaded scripts, run to its end with the one name, while the cinema controller knows a
    // field AI script is running (its answer decides nothing).
    void callEntryScript(const FixedName& cls, const FixedName& method, const FixedName& argument) override;
    // The field AI's walks (GameMissionNpcWalks.cpp): a goal towards a position (kinds 0 and
    // 1) walks the shown NPC there along the path search's points; its goal holds while it
    // walks, or while no path leads there (the NPC then stays where it stands, said once), and
    // ends once it arrives. A goal of those kinds without a position keeps the NPC still. The
    // walk goes with the NPC when it leaves.
    std::uint32_t addAiGoal(const field::ai::MissionNpc& npc, const field::ai::AiGoalRequest& goal) override;
    bool queryAiGoal(const field::ai::MissionNpc& npc, std::uint32_t handle) override;
    void deactivateMissionNpc(field::ai::MissionNpc& npc) override;
    // A short walk's end (mob NPCs): the path-node search away from the position by the
    // length under the NPC's key; finished once the search ended, reached when it found a point.
    void requestPathSearch(const std::uint32_t key[4], const float from[3], float length, bool mayWalk,
                           bool flag) override;
    bool pathSearchResult(const std::uint32_t key[4], bool* reached, float end[3]) override;
    // One frame of the NPC's walk (from its step).
    static void stepWalk(const field::ai::MissionNpc& npc);
    static void forgetWalks();
    // Whether the actor stands in the camera's view: in front of it, within 55 degrees of where
    // it looks and 80 m of it (a shown NPC leaves only out of her sight).
    bool isActorInView(std::int32_t handle) override;

    // The object NPCs (GameMissionNpcWorldObjects.cpp): the object set of the background
    // loader's map set, the object definitions (whose look the scene data sheet's object table
    // keeps, and the save with it) and styles, placed at the home position of their name. The
    // map's layout parks no field objects for the pool: a set-up object gets a field object of
    // its spec, its activation makes the scene object once the spec's resources are loaded,
    // and a reset object's field object goes.
    FixedName backgroundName() override;
    const std::uint8_t* findObjectSet(const FixedName& background, bool* resident) override;
    bool findObjectDefinition(const FixedName& name, field::ai::ObjectDefinition* out) override;
    const std::uint8_t* findStyleRow(const FixedName& style) override;
    // The object table's row keeps the lifetime's timer (its run flag and start time; the
    // definition's hours and minutes) and the operation mark (bit 1); an object takes the
    // style schedule record of a name from the object schedule sheet (none: null).
    bool objectLifetime(std::int32_t row, std::uint32_t* hours, std::uint32_t* minutes,
                        std::int64_t* startTicks) override;
    void stopObjectTimer(std::int32_t row) override;
    bool isObjectTimerRunning(std::int32_t row, const field::ai::DropItem* item) override;
    bool isObjectRowUnderOperation(std::int32_t row) override;
    void takeStyleSchedule(field::ai::ObjectNpc& npc, const FixedName& name) override;
    // A style's pose or entry motion (an id) plays on the object's actor (scene command 140).
    void playActorMotion(std::int32_t handle, std::int32_t motion) override;
    std::int32_t objectRowLook(std::int32_t row) override;
    FixedName objectRowName(std::int32_t row) override;
    bool setUpObject(field::ai::ObjectNpc& npc, const FixedName& name) override;
    void resetObject(field::ai::ObjectNpc& npc) override;
    bool placementMatrix(const field::ai::ObjectNpc& npc, Varn::Kiva::Engine::Math::Matrix44* out) override;
    std::int32_t registerObjectActivation(const FixedName& name, bool bit28) override;
    // Each frame of a shown or waiting object: a body waiting for its resources is made once
    // they are there; a hidden object follows its row's look (the opened chest's spec).
    void updateObject(field::ai::ObjectNpc& npc, bool frozen) override;
    static constexpr std::uint32_t kObjectBodyTaskBase = 0x7E000000u;
    // The r_treasurebox row a treasure object holds (its definition's word 4); empty none.
    static FixedName treasureOf(const field::ai::ObjectNpc& npc);
    // The object's row takes a look (0-31): the scene data sheet's object table keeps it.
    static void setObjectRowLook(std::int32_t row, std::int32_t look);
    static bool isObjectBodyWaiting(std::int32_t index);
    // The activation task of a waiting body: true while its resources are still coming; once
    // they are, the body is made and the task ends.
    bool awaitObjectBody(std::int32_t index);
    // The bodies' resources given back and forgotten (the population is detached), with the
    // sound nodes they still hold.
    static void forgetObjectBodies();
    // An object's looping sound: a node of the field object manager's NPC sound pool for the
    // style's sound id (1-31, the pool's kind id - 1), moved with the object, given back when
    // it leaves; -1 without a manager or a row for the kind.
    std::int32_t acquireNpcSoundEmitter(std::int32_t id, const void* owner) override;
    void releaseNpcSoundEmitter(std::int32_t node) override;
    void placeNpcSoundEmitter(std::int32_t node, const float position[3]) override;

    // The mob NPCs (GameMissionNpcWorldMobs.cpp): a started mob gets a field object of its
    // list's spec, its activation shows the scene object at its place once the spec's resources
    // are in (its task stays valid until then), and the field object goes when it leaves. Its
    // places are the map's AI points in the field's AI factor pool, taken from the zone's home
    // positions "mp_NN" (free points, one mob to a point), "ms_NN" (standing points) and
    // "mi_NN" (idle points), NN 00-15. No mob is shown while the zone is being made. A group
    // conversation joins the pool as an NPC factor, and its members walk to their leader, who
    // turns to face the first of them.
    bool canActivateMob(const field::ai::MobNpc& mob) override;
    void startMob(field::ai::MobNpc& mob) override;
    std::int32_t registerActivation(const FixedName& name) override;
    void deactivateMob(field::ai::MobNpc& mob) override;
    void resetMob(field::ai::MobNpc& mob) override;
    bool findDestinationPoint(const float around[3], float radius, std::int32_t mode, FixedName* point,
                              Varn::Kiva::Engine::Math::Matrix44* matrix) override;
    void occupyPoint(const FixedName& point, std::int32_t mode) override;
    void releasePoint(const FixedName& point) override;
    bool claimPoint(const FixedName& point) override;
    bool pointExists(const FixedName& point) override;
    void addGroupFactor(field::ai::GroupFactor& factor) override;
    void updateMob(field::ai::MobNpc& mob, bool frozen) override;
    static constexpr std::uint32_t kMobBodyTaskBase = 0x7D000000u;
    bool awaitMobBody(std::int32_t index);
    static void forgetMobBodies();

private:
    void spawnNpcBody(const field::ai::MissionNpc& npc);
    void spawnObjectBody(const field::ai::ObjectNpc& npc);
};

// The population's bodies load their characters through these: a spec is loaded with its first
// body and released with its last, and kept through the zone's character-set loads meanwhile.
void holdPopulationSpec(const FixedName& spec);
void dropPopulationSpec(const FixedName& spec);
// Whether a held spec's resources are in: its load has ended (a spec the loader already had is
// ready at once).
bool isPopulationSpecReady(const FixedName& spec);

// The game's one population world.
GameMissionNpcWorld& gameMissionNpcWorld();
// The field object manager's population joined to the current scene data sheet's NPC tables
// and the game's world (no manager: nothing; no data sheet: no tables, so its update does
// nothing), with the pool of mission NPCs registered once; a world attached by someone else is
// kept. Detach takes back what attach gave.
void attachGamePopulation();
void detachGamePopulation();

}  // namespace vireo
