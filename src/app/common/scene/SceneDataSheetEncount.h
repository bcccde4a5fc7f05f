// What the encounter code of the scene data sheet needs of the game database, which sits
// above the scene: monster-book states, the enemy lists of battle scenes and the party's
// work values. The game installs it; without it every species reads as normal, a battle
// scene has no enemies and the work values read 0 (one log line the first time).
// Also the row layout of the battle-scene tables ("r_btstab") the sheet reads.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::scene {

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
    // The party's work values (100: the encounter group, 102: the encounter count).
    virtual std::int32_t workValue(std::int32_t index) = 0;
    virtual void setWorkValue(std::int32_t index, std::int32_t value) = 0;
};
void setSceneEncountDatabase(ISceneEncountDatabase* database);  // null: none
ISceneEncountDatabase* sceneEncountDatabase();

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
