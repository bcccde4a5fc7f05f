// What the encounter code of the scene data sheet needs of the game database, which sits
// above the scene: monster-book states, the enemy lists of battle scenes and the party's
// work values. The game installs it; without it every species reads as normal, a battle
// scene has no enemies and the work values read 0 (one log line the first time).
// Also the row layout of the battle-scene tables ("r_btstab") the sheet reads.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::scene {

struct AutoActivateEntry;

class ISceneEncountDatabase {
public:
    virtual ~ISceneEncountDatabase() = default;
    // 0 not in the monster book, 1 normal, 2 last one left, 3 extinct.
    virtual std::int32_t monsterBookState(const FixedName& spec) = 0;
    // The scenario still needs the species.
    virtual bool isNeededByScenario(const FixedName& spec) = 0;
    // The last-one battle scene of the species' monster-book row; false when the row is missing.
    virtual bool lastOneBattleScene(const FixedName& spec, std::int32_t* id) = 0;
    // The spec is a breakable part (its battle spec row says so).
    virtual bool isBreakablePart(const FixedName& spec) = 0;
    // The enemy specs of battle scene id, at most capacity; -1 when the scene does not exist.
    virtual std::int32_t battleSceneEnemies(std::int32_t id, FixedName* specs, std::int32_t capacity) = 0;
    // The enemy list of battle scene id into entries (names and specs, at most capacity);
    // the number of entries the scene lists (may exceed capacity) into *count. Returns the
    // count value the activation keeps; -1 without the scene.
    virtual std::int32_t fillEnemyList(std::int32_t id, struct AutoActivateEntry* entries, std::int32_t capacity,
                                       std::int32_t* count) = 0;
    // The encounter record of the popped battle scene.
    virtual void recordEncounter(std::int32_t id) = 0;
    // The party's work values (100: the encounter group, 102: the encounter count).
    virtual std::int32_t workValue(std::int32_t index) = 0;
    virtual void setWorkValue(std::int32_t index, std::int32_t value) = 0;
};
void setSceneEncountDatabase(ISceneEncountDatabase* database);  // null: none
ISceneEncountDatabase* sceneEncountDatabase();

// What the automatic encounters need of the field, the player, the path search, effects and
// the battle flow, installed by the game. Without it (one log line): every character set is
// loaded at once, the player is never eligible, there is no death zone and no message window,
// the path search finds nothing, and effects and cues go nowhere.
class ISceneEncountField {
public:
    virtual ~ISceneEncountField() = default;
    // The character-set manager: resident sets need no request; requests are released together.
    virtual bool isCharaSetResident(const FixedName& set) = 0;
    virtual void requestCharaSet(const FixedName& set) = 0;
    virtual bool areCharaSetRequestsLoaded() = 0;
    virtual void releaseCharaSetRequests() = 0;
    // The player's state flags (bit 25: encounters may pop) and position.
    virtual std::uint32_t playerStateFlags() = 0;
    virtual void playerPosition(float out[3]) = 0;
    // The death-zone manager: inside a zone, the depth at a point, the current zone.
    virtual bool isInDeathZone() = 0;
    virtual float deathZoneDepth(const float point[3]) = 0;
    virtual bool currentDeathZone(float centre[3], float* extent) = 0;
    virtual bool isMessageWindowOpen() = 0;
    // The path search: a point for entry near centre at distance; poll: 0 running, 1 found
    // (out set), -1 nothing found; release drops the entry's item.
    virtual void requestPoint(const FixedName& entry, const float centre[3], float distance, std::uint32_t flags) = 0;
    virtual std::int32_t pollPoint(const FixedName& entry, float out[3]) = 0;
    virtual void releasePathSearchEntry(const FixedName& entry) = 0;
    // The process-wide encounter values of the battle flow.
    virtual void resetEncounterValues() = 0;
    // The entry's scene object gets the pop command with value (the slot flag's effect).
    virtual void postPopCommand(const FixedName& entry, std::int32_t value) = 0;
    virtual void destroyEffect(std::int32_t handle) = 0;
    // The disappearance of one enemy: the fade command, inactive, the field object's call 50,
    // the effect "v07e451622eb417" on it and the cue "system_depop" where it stood.
    virtual void depopCharacter(const FixedName& entry) = 0;
};
void setSceneEncountField(ISceneEncountField* field);  // null: none
ISceneEncountField& sceneEncountField();

// The field's encounter control: the pop limit and disappearance distance it gives each
// creation, and whether an area key is ready to pop.
class ISceneEncountControl {
public:
    virtual ~ISceneEncountControl() = default;
    virtual float popLimit() = 0;
    virtual float disappearDistance() = 0;
    virtual bool isAreaReady(std::int32_t areaKey) = 0;
};

// The field's encounter area behind a request of an automatic activation.
class ISceneEncountAreaSource {
public:
    virtual ~ISceneEncountAreaSource() = default;
    virtual FixedName name() = 0;
    virtual void vector(std::int32_t which, float out[4]) = 0;  // 0-3: A, B, C, D
    virtual float multiplier() = 0;
    virtual std::int32_t integer() = 0;
    virtual std::int32_t areaId() = 0;
    virtual void shape(float out[4]) = 0;  // what the dummy folder carries
};

struct AutoActivateRequest {
    FixedName name{};  // non-empty: replaces the source's name
    std::int32_t areaKey = -1;
    ISceneEncountAreaSource* source = nullptr;
};

// A battle-scene table row of "r_btstab" (132 bytes): twelve slots of id (s32 at 0), value
// (f32 at 48) and weight (s8 at 104); the alternate and next table names (text words 24 and
// 25); the 96-bit little-endian field at 116 (slot flags, 4-bit and 1-bit values, the table
// flag at bit 88); the control word 32 (bits 0-4 signed attribute pattern, 31 = any; bits 5-12
// signed group; bits 16-23 signed minimum count; bits 24-31 signed percent chance).
struct BattleSceneTableRow {
    static constexpr std::int32_t kSlots = 12;
    static constexpr std::uint32_t kSize = 132;
    static constexpr std::uint32_t kAlternateWord = 24;
    static constexpr std::uint32_t kNextWord = 25;
    static constexpr std::uint32_t kControlWord = 32;
    static constexpr std::int32_t kAnyAttribute = -1;  // the pattern 31 read as signed
};

// The outputs of SceneDataSheet::chooseBattleScene.
struct BattleSceneChoice {
    std::int32_t tableFlag = 0;
    std::int32_t slotFlag = 0;
    std::uint8_t zeroByte = 0;
    float slotValue = 0.0f;
    std::int32_t oneBitValue = 0;
    std::int32_t zeroWord = 0;
    std::int32_t fourBitValue = 0;
    std::int32_t extinct = 0;
};

// The most enemy specs a battle scene lists, and the most last-one species one scene counts.
constexpr std::int32_t kBattleSceneEnemyCapacity = 10;
constexpr std::int32_t kLastOneSpecCapacity = 8;

}  // namespace vireo::scene
