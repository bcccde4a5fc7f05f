// Encounter-table lookups: an area attribute value ("MonsterPop", "BattleArea", "RareMonster")
// to its entry in the scene data sheet's tables, and an entry's encounter attribute record
// (a row of the battle-scene schedule sheet) to an encounter name, weight and time window for
// the world clock. The player controller's encounter step is the caller, on the scene thread;
// entries are borrowed from the tables and valid until the tables are reloaded.
#pragma once
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <util/lib_gf/WorldTime.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field {

// Field global integer entry that gives the hour a new day begins from day 2 on.
constexpr std::int32_t kIntDayStartHour = 75;

// The day number and minute of the day the encounter rules read.
struct EncountClock {
    std::uint32_t day = 0;
    std::uint32_t minute = 0;  // hour x 60 + minute
};
// From day 2 on, a day counts as begun only at dayStartHour: before it the previous day is used.
EncountClock encountClockAt(Gf::WorldTime time, std::int32_t dayStartHour);
// The world clock with the field's day-start hour.
EncountClock currentEncountClock();

// Ids in bands of 100 (id = band x 100 + k): band 0 takes k 0..49, bands 1-4 take k 1..49.
// Out-of-band ids are reported and give null; an in-band entry may be empty (row null).
const scene::DatasheetElementBtSceneTableAtr* findSceneTableAtr(const scene::SceneNpcTables& tables, std::int32_t id);
// The same bands; only ids 0..49 find an entry (others in band give null silently).
const scene::DatasheetElementBtEncountAreaAtr* findEncountArea(const scene::SceneNpcTables& tables, std::int32_t id);
// Bands of 10 within each hundred (band 0: k 0..9, bands 1-4: k 1..9); the area's first rare
// record, null when the slot is empty or the id is out of band (reported).
const scene::BtRareEncountNode* findRareEncountArea(const scene::SceneNpcTables& tables, std::int32_t id);

// (0, 0) holds every day; otherwise first <= day <= last.
bool isDayInRange(std::uint32_t first, std::uint32_t last, const EncountClock& clock);
bool isDayInRange(std::uint32_t first, std::uint32_t last);
// [start, end) in minutes of the day; end < start wraps past midnight; start == end never.
bool isTimeInWindow(std::uint32_t startHour, std::uint32_t startMinute, std::uint32_t endHour,
                    std::uint32_t endMinute, const EncountClock& clock);
bool isTimeInWindow(std::uint32_t startHour, std::uint32_t startMinute, std::uint32_t endHour,
                    std::uint32_t endMinute);

// The encounter attribute record's size in bytes (its last packed word ends at 116).
constexpr std::uint32_t kEncountAttributeRecordSize = 116;

// Fills name, weight and window (1-4, the window that matched) from record, a row of sheet
// or of one of its sub-sheets; names are text offsets of the row's own sheet. The default
// ranges come first, then each window in order, a later match replacing an earlier one.
// Outputs are left as the caller set them when nothing matches, and for a null record or one
// that is not a row of sheet or too short (reported).
void evaluateEncountAttributes(const ds::Datasheet* sheet, const std::uint8_t* record, FixedName* name, float* weight,
                               std::int32_t* window, const EncountClock& clock);
void evaluateEncountAttributes(const ds::Datasheet* sheet, const std::uint8_t* record, FixedName* name, float* weight,
                               std::int32_t* window);

// The encounter a spot offers: from its rare record when that gives an encounter name for the
// clock, else from its monster-pop entry. entryName and code are those of the source taken.
struct EncounterChoice {
    FixedName entryName{};
    FixedName encounterName{};
    std::int32_t code = 0;
    std::int32_t extra = 0;
    float weight = 1.0f;
    std::int32_t window = 0;
};
// records is the sheet the records are rows of (the battle-scene schedule sheet); either
// source may be null.
EncounterChoice chooseEncounter(const ds::Datasheet* records, const scene::DatasheetElementBtSceneTableAtr* monsterPop,
                                const scene::BtRareEncountNode* rare, const EncountClock& clock);
// ((code & 0xffffff) | (battleArea & 0xffffff) x 4096) & 0xffffff, shifted left by 8, OR window.
std::uint32_t encounterTerritoryKey(std::int32_t code, std::int32_t battleArea, std::int32_t window);
// The key as the descriptor's first name: lowercase hexadecimal.
FixedName territoryKeyName(std::uint32_t key);

}  // namespace vireo::field
