// Battle scenes: a row "btsc%05d" of "r_bt_scene" (resident sheet 9) with its enemy chara specs,
// finish condition, drop and flags, and two placement sheets that say where the party and
// the enemies stand (named by the row, or named like the scene). BattleSceneInfo binds one
// scene number, checks the row against its enemy placement sheet (too few placements cut the
// counts, with a report) and answers the placement queries of the battle set-up. Placement
// rows are looked up when asked, so a reload of the sheets never leaves a stale row behind
// in the record. Like every info record, reading a bound record is its owner's business.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>

#include <cstddef>
#include <cstdint>

namespace vireo::ds {
struct DatasheetElementBattleScene;
}  // namespace vireo::ds

namespace vireo::db {

using Varn::Kiva::Engine::Math::Vector;

constexpr std::int32_t kSheetBattleScene = 9;
constexpr std::int32_t kBattleSceneEnemySpecs = 10;
// At most this many names fit the output of the collecting queries.
constexpr std::int32_t kBattleSceneCollectCapacity = 19;

// Flag bits of a loaded scene.
constexpr std::uint32_t kSceneForceFindPlayer = 1u << 0;
constexpr std::uint32_t kSceneNoMove = 1u << 1;
constexpr std::uint32_t kSceneNoEnhanceDeathZone = 1u << 2;

// The answer to one placement query: the placement row (null when there is none), its row
// name, the chara spec to place (empty for a party placement), bit 0 "within the placed
// count" and bit 1 "use the shifted position".
class BattlePlacement {
public:
    static constexpr std::uint32_t kPlaced = 1u << 0;
    static constexpr std::uint32_t kShifted = 1u << 1;

    const std::uint8_t* getRow() const { return row_; }
    const FixedName& getRowName() const { return rowName_; }
    const FixedName& getSpec() const { return spec_; }
    std::int32_t getKind() const;       // bits 0-7 of the kind word; -1 without a row
    std::int32_t getPartySlot() const;  // bits 8-11, signed; -1 without a row
    std::int32_t getValue12() const;    // bits 12-19; 0 without a row
    std::int32_t getValue20() const;    // bits 20-21; 0 without a row
    bool isPlaced() const { return (bits_ & kPlaced) != 0; }
    bool isShifted() const { return (bits_ & kShifted) != 0; }
    float getAngle() const;      // the shifted angle when shifted; 0 without a row
    Vector getPosition() const;  // the shifted position when shifted, w 1; origin without a row

    // Fills the answer (the scene's queries use it; a row shorter than a placement reads as none).
    void set(const std::uint8_t* row, const FixedName& rowName, const FixedName& charaSpec,
             std::uint32_t bits);
    void clear() { set(nullptr, FixedName{}, FixedName{}, 0); }

private:
    std::uint32_t kindWord() const;
    const std::uint8_t* row_ = nullptr;
    FixedName rowName_{};
    FixedName spec_{};
    std::uint32_t bits_ = 0;
};

// Finish condition 0 and drop 0 of a scene row.
struct BattleFinishCondition {
    std::int32_t condition;
    std::int32_t argument;
    FixedName entry;
};
struct BattleSceneDrop {
    FixedName item;
    std::int32_t count;
    std::int32_t chance;
    bool rare;
};

class BattleSceneInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleScene, kSheetBattleScene> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleScene, kSheetBattleScene>;

    BattleSceneInfo() = default;
    BattleSceneInfo(const BattleSceneInfo& other) = default;
    BattleSceneInfo& operator=(const BattleSceneInfo& other) = default;
    virtual ~BattleSceneInfo() = default;

    // Binds scene n with the requested repeats of its last placed enemy; 0, or -1 without the
    // row (reported for a number that is not negative).
    std::int32_t load(std::int32_t sceneNumber, std::int32_t repeatCount);

    std::int32_t getSceneNumber() const { return sceneNumber_; }
    const Vector& getPosition() const { return position_; }
    std::uint32_t getFlags() const { return flags_; }
    bool isShifted() const { return shift_; }
    std::int32_t getPartyCount() const { return partyCount_; }
    std::int32_t getEnemyCount() const { return enemyCount_; }
    std::int32_t getPlacementCount() const { return placementCount_; }
    std::int32_t getRepeatCount() const { return repeatCount_; }
    std::int32_t getTotalCount() const { return repeatCount_ + enemyCount_ + partyCount_; }
    std::int32_t getEnemyTotal() const { return repeatCount_ + enemyCount_; }
    std::int32_t getPlacedTotal() const { return repeatCount_ + placementCount_; }
    bool isPlaced(std::int32_t i) const { return i < repeatCount_ + placementCount_; }

    // Row flags; false (and 0) while unloaded.
    bool hasOpening() const;
    bool hasEnding() const;
    bool isSeamless() const;
    bool hidesResult() const;
    bool continuesFromPrevious() const;
    bool continuesToNext() const;
    bool getFlag0() const;
    bool getFlag1() const;
    bool getFlag2() const;
    bool getFlag3() const;
    std::int32_t getFinishType() const;
    // "u6TutNo"; a number above 20 is reported and reads 0.
    std::int32_t getTutorialNumber() const;
    // Index 0 is the only one: any other is reported and answers false (out untouched).
    bool getFinishCondition(BattleFinishCondition* out, std::int32_t index) const;
    bool getDrop(BattleSceneDrop* out, std::int32_t index) const;
    // "%s" of the debug text into out (size bytes, terminated); "" while unloaded.
    void getDebugText(char* out, std::size_t size) const;
    FixedName getMapSetName() const;
    FixedName getMapSetName2() const;
    FixedName getBattleSpaceName() const;
    // Enemy chara spec 0..9 of the row; empty outside or while unloaded.
    FixedName getEnemySpec(std::int32_t index) const;

    // Placement i: party placements (slot i) below the party count, then enemy placements.
    // false (out cleared) when the placement has no row.
    bool getPlacement(BattlePlacement* out, std::int32_t i) const;
    FixedName getPlacementSpec(std::int32_t i) const;
    // The chara spec as the monster book names it (a few models share a book entry).
    FixedName getPlacementBookName(std::int32_t i) const;
    // The battle chara specs (or their chara specs) of the current battle members when
    // withParty, then of every enemy placement whose chara spec is an "r_bt_chspec" row; at most
    // kBattleSceneCollectCapacity names into out. The count.
    std::int32_t collectBattleSpecs(FixedName* out, bool withParty) const;
    std::int32_t collectCharaSpecs(FixedName* out, bool withParty) const;

private:
    bool enemyPlacement(BattlePlacement* out, std::int32_t i) const;
    bool partyPlacement(BattlePlacement* out, std::int32_t slot) const;
    std::int32_t collect(FixedName* out, bool withParty, bool charaSpecs) const;

    Vector position_{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t sceneNumber_ = -1;
    std::int32_t partyCount_ = 0;
    std::int32_t enemyCount_ = 0;
    std::int32_t placementCount_ = 0;
    std::int32_t repeatCount_ = 0;
    std::uint32_t flags_ = 0;
    bool shift_ = false;
};

// The placement sheets' schema (fields in DatasheetSchemas.h; the version is the FNV-1a hash
// of "btsc", as the registry forms versions) and the smallest record a placement row needs.
constexpr std::uint32_t kBattlePlacementVersion = 0xD3854289u;
constexpr std::uint32_t kBattlePlacementRecordSize = 36;
ds::DatasheetSchema battlePlacementSchema();

// Whether battle scene n has what a battle of it needs: its "r_bt_scene" row "btsc%05d", at
// least one enemy on its placement sheet, and for each enemy spec a battle chara spec row
// whose chara spec the character table holds. False with one line's reason in why (size
// bytes, terminated), reporting nothing itself. mapSet takes the row's map set (empty when
// none or without a row), which only the background knows.
bool checkBattleSceneData(std::int32_t scene, char* why, std::size_t size, FixedName* mapSet);

}  // namespace vireo::db
