// Encounter timing, the rare-encounter switches, the resolution of a battle-scene table
// through the "r_btstab" chain and the weighted battle-scene choice.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace vireo::scene {
namespace {

// Report codes, each passed as the role argument of reportDebugError. The kWarning values go
// through the same parameter, so a new code must differ from both kinds.
constexpr std::uint32_t kRoleRare = 18;
constexpr std::uint32_t kRoleTable = 19;
constexpr std::uint32_t kRoleData = 23;
constexpr std::uint32_t kRoleSpecs = 22;
constexpr std::uint32_t kWarningExtinct = 32787;
constexpr std::uint32_t kWarningChosen = 32791;
constexpr std::int32_t kTableBattleSceneTable = 9;   // "r_btstab" among the table handles
// Work value 100 holds the group a table row must belong to. Work value 102 counts the table
// resolutions made since an alternate was last taken.
constexpr std::int32_t kWorkGroup = 100;
constexpr std::int32_t kWorkCount = 102;

std::atomic<ISceneEncountDatabase*> gDatabase{nullptr};

// The absent database: every species normal, no enemies, work values 0.
class AbsentDatabase final : public ISceneEncountDatabase {
public:
    // State 1 has no case of its own in checkBattleScene, so it falls to the default and the
    // species has no influence on the scene.
    std::int32_t monsterBookState(const FixedName&) override { return absent(1); }
    bool isNeededByScenario(const FixedName&) override { return absent(false); }
    bool lastOneBattleScene(const FixedName&, std::int32_t*) override { return absent(false); }
    bool isBreakablePart(const FixedName&) override { return absent(false); }
    // A count of -1 keeps the loop in checkBattleScene from running, so a scene counts as usable
    // (1) with its id unchanged.
    std::int32_t battleSceneEnemies(std::int32_t, FixedName*, std::int32_t) override { return absent(-1); }
    // The count must be written even here: requestAutoActivate reads it back as memberCount and
    // turns a group of 0 down.
    std::int32_t fillEnemyList(std::int32_t, AutoActivateEntry*, std::int32_t, std::int32_t* count) override {
        *count = 0;
        return absent(-1);
    }
    void recordEncounter(std::int32_t) override { absent(0); }
    std::int32_t workValue(std::int32_t) override { return absent(0); }
    void setWorkValue(std::int32_t, std::int32_t) override { absent(0); }

private:
    // Passes the answer through and prints the notice on first use. The flag belongs to the
    // template instance, so the notice can appear once per value type. exchange lets a single
    // thread see false.
    template <typename T>
    T absent(T value) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[SceneDataSheet] no game database: encounters see no monster book\n");
        return value;
    }
};

// Gives a reference that is never null, so callers need no test. The pointer is loaded once, so
// the value tested is also the value used, even if another thread installs a new one in between.
ISceneEncountDatabase& database() {
    static AbsentDatabase absent;
    ISceneEncountDatabase* installed = gDatabase.load();
    return installed != nullptr ? *installed : absent;
}

// Reads the low bits of value as two's complement. With 5 bits, 31 becomes (31 ^ 16) - 16 = -1 and
// 15 becomes (15 ^ 16) - 16 = 15. bits must lie in 1 to 31, because a shift by 32 is undefined.
std::int32_t signExtend(std::uint32_t value, std::int32_t bits) {
    const std::uint32_t sign = 1u << (bits - 1);
    value &= (1u << bits) - 1u;
    return std::int32_t(value ^ sign) - std::int32_t(sign);
}

// The sheet (the table or one of its sub-sheets) whose body holds row: texts are offsets
// into that body.
const ds::Datasheet* ownerOf(const ds::Datasheet* sheet, const std::uint8_t* row) {
    if (sheet->contains(row)) return sheet;
    for (std::int32_t i = 0; i < ds::Datasheet::kMaxSubSheets; ++i) {
        const ds::Datasheet* sub = sheet->subSheet(i);
        if (sub != nullptr && sub->contains(row)) return sub;
    }
    // A row outside the sheet and its sub-sheets has no body to resolve offsets against; rowText
    // turns this null into an empty name.
    return nullptr;
}

// The word holds a text offset, not the text. Offset 0, an unknown owner or an unresolved text all
// give an empty name, which is how a "next" chain ends in resolveBattleSceneTable.
FixedName rowText(const ds::Datasheet* sheet, const std::uint8_t* row, std::uint32_t word) {
    const ds::Datasheet* owner = ownerOf(sheet, row);
    const std::uint32_t offset = ds::readRecordWord(row, word);
    const char* text = owner != nullptr && offset != 0 ? owner->text(offset) : nullptr;
    return text != nullptr ? FixedName::fromText(text) : FixedName{};
}

// A table row of name; null when absent or too short for the layout.
const std::uint8_t* tableRow(const ds::Datasheet* sheet, const FixedName& name) {
    if (sheet == nullptr || name.isEmpty()) return nullptr;
    // The fixed offsets used by controlOf, packedBits and slotOf would read past a shorter record.
    // A schema that states size 0 skips this test.
    if (sheet->schema().recordSize != 0 && sheet->schema().recordSize < BattleSceneTableRow::kSize) return nullptr;
    return sheet->findRecord(name, true);
}

// The unpacked control word of a row: group and attribute decide whether the row matches, minimum
// and chance steer the switch to its alternate.
struct RowControl {
    std::int32_t group, attribute, minimum, chance;
};
RowControl controlOf(const std::uint8_t* row) {
    const std::uint32_t w = ds::readRecordWord(row, BattleSceneTableRow::kControlWord);
    // Attribute is in bits 0-4, group in 5-12, minimum in 16-23 and chance in 24-31, all signed.
    // The word 0x32030020 gives attribute 0, group 1, minimum 3 and chance 50.
    return {signExtend(w >> 5, 8), signExtend(w, 5), signExtend(w >> 16, 8), signExtend(w >> 24, 8)};
}

// The 96-bit field at byte 116, little-endian.
std::uint32_t packedBits(const std::uint8_t* row, std::int32_t first, std::int32_t count) {
    // Bits are gathered lowest first. For first 12 and count 4 the loop reads the upper half of
    // byte 117, so 0xA0 there gives 10. The range must stay within the 96 bits, and count must not
    // exceed 32.
    std::uint32_t v = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t bit = first + i;
        v |= std::uint32_t(row[116 + bit / 8] >> (bit % 8) & 1u) << i;
    }
    return v;
}

// One battle scene entry of a table row, gathered from five separate places in the record.
struct Slot {
    std::int32_t id, weight, flag, oneBit, fourBit;
    float value;
};
Slot slotOf(const std::uint8_t* row, std::int32_t i) {
    Slot s{};
    // The offsets are spaced for twelve slots: ids in words 0-11, values from word 12, weights
    // from byte 104 up to the bit field at 116. A higher index would read into the next block.
    s.id = std::int32_t(ds::readRecordWord(row, std::uint32_t(i)));
    const std::uint32_t bits = ds::readRecordWord(row, std::uint32_t(12 + i));
    // The word carries the bit pattern of a float; copying the bytes keeps it intact, where a cast
    // would convert the number.
    std::memcpy(&s.value, &bits, sizeof s.value);
    // The weight is a signed byte: 0xFF reads as -1, and chooseBattleScene skips a slot whose
    // weight is 0 or less.
    s.weight = std::int8_t(row[104 + i]);
    s.flag = std::int32_t(packedBits(row, i, 1));
    // Slot 2 takes bits 20 to 23 of the field, which is the upper half of byte 118.
    s.fourBit = std::int32_t(packedBits(row, 12 + 4 * i, 4));
    s.oneBit = std::int32_t(packedBits(row, 60 + i, 1));
    return s;
}

}  // namespace

// Stores the pointer without taking ownership, so the object must outlive its use here. Passing
// null brings back the absent database.
void setSceneEncountDatabase(ISceneEncountDatabase* db) {
    gDatabase.store(db);
}

// Returns the installed pointer as it is, so it can be null, unlike the reference from database().
ISceneEncountDatabase* sceneEncountDatabase() {
    return gDatabase.load();
}

// Reads the timing values from the "r_vireo" sheet. Each key has its own fallback, so an absent
// sheet or a single absent row still leaves every value set.
void SceneDataSheet::loadEncounterTiming() {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager != nullptr ? manager->find(FixedName::fromText("r_vireo")) : nullptr;
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_vireo");
    ds::FieldLayout layouts[8] = {};
    // The layouts array holds eight entries, so the descriptor count is tested before
    // parseFieldLayouts may write to it.
    const bool readable = sheet != nullptr && schema != nullptr && schema->descriptorCount <= 8 &&
                          ds::parseFieldLayouts(schema->descriptors, schema->descriptorCount, layouts) >= 0;
    auto read = [&](const char* key, float fallback) {
        if (!readable) return fallback;
        std::uint32_t size = 0;
        const std::uint8_t* row = sheet->body().findRow(FixedName::fromText(key), &size);
        // The row must reach the end of the first column: a column at word 2 needs at least 12
        // bytes. A shorter row counts as absent.
        if (row == nullptr || size < std::uint32_t(layouts[0].word) * 4 + 4) return fallback;
        const std::uint32_t bits = ds::readRecordWord(row, layouts[0].word);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    popBase = read("aa_pop_tbase", 5.0f);
    // The added 1 makes the sheet value an inclusive maximum: drawPopWait draws below this bound,
    // so the default 5 gives a bound of 6 and draws of 0 to 5.
    popRandom = read("aa_pop_trand", 5.0f) + 1.0f;
    popWalkBase = read("aa_pop_w_tbase", 10.0f);
    popWalkRandom = read("aa_pop_w_trand", 5.0f) + 1.0f;
    stayBase = read("aa_stay_tbase", 10.0f);
    stayRandom = read("aa_stay_trand", 5.0f) + 1.0f;
    outOfTimeBase = read("aa_oot_tbase", 2.0f);
    outOfTimeRandom = read("aa_oot_trand", 2.0f) + 1.0f;
    popUp = read("aa_pop_up", 0.2f);
    popDown = read("aa_pop_down", 2.0f);
    // The sheet holds floats throughout; the cast cuts off the fraction, so 5.9 would become 5.
    rareAdd = std::int32_t(read("aa_rare_add", 30.0f));
    rareJudge = std::int32_t(read("aa_rare_juge", 5.0f));
    // These values do not come from the sheet. requestAutoActivate may replace the rate factor,
    // the pop limit and the disappear distance, and calling this method again resets them.
    encounterRateFactor = 1.0f;
    firstPopWait = 1.0f;
    firstPopPending = false;
    popLimit = 10.0f;
    disappearDistance = 30.0f;
}

// Returns a wait in whole seconds. A set table flag gives the fixed first wait. Otherwise the
// defaults, base 5 and bound 6, give 5 to 10.
std::int32_t SceneDataSheet::drawPopWait(std::int32_t tableFlag) {
    if (tableFlag != 0) {
        firstPopPending = false;
        return std::int32_t(firstPopWait);
    }
    // A sheet range of -1.0 or less leaves nothing to draw from: the base alone.
    const std::int32_t range = std::int32_t(popRandom);
    return (range >= 1 ? Gf::randomIndex(range) : 0) + std::int32_t(popBase);
}

void SceneDataSheet::setRareEncounterEnabled(std::int32_t area, const FixedName& name, std::int32_t enabled) {
    // The range test has to come before the list lookup, because area indexes the rare array
    // directly.
    if (area < 0 || area >= SceneNpcTables::kEncountAreaCount)
        return reportDebugError(nullptr, __FILE__, __LINE__, kRoleRare, "BtRareEncountAreaAtrサイズオーバー[MAX:%d][%d]",
                                SceneNpcTables::kEncountAreaCount, area);
    for (BtRareEncountNode* n = npcTables->rare[area].first; n != nullptr; n = n->next) {
        if (n->name == name) {
            // Stored as 0 or 1 whatever nonzero value was passed. The search ends at the first
            // node of that name.
            n->enabled = std::uint16_t(enabled != 0 ? 1 : 0);
            return;
        }
    }
    // An unknown name is reported and no node is added for it.
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleRare, "BtRareEncountAreaAtrが登録されていません[%d : %s]", area,
                     name.c_str());
}

// Unlinks and frees the first node of that name. A name that is not in the list leaves it
// unchanged without a report.
void SceneDataSheet::removeRareEncounter(std::int32_t area, const FixedName& name) {
    if (area < 0 || area >= SceneNpcTables::kEncountAreaCount)
        return reportDebugError(nullptr, __FILE__, __LINE__, kRoleRare, "BtRareEncountAreaAtrサイズオーバー[MAX:%d][%d]",
                                SceneNpcTables::kEncountAreaCount, area);
    BtRareEncountAreaAtr& list = npcTables->rare[area];
    // A node without a neighbour on one side is the end of the list there, so the list's own first
    // or last pointer is moved instead of the neighbour's link.
    for (BtRareEncountNode* n = list.first; n != nullptr; n = n->next) {
        if (n->name != name) continue;
        (n->prev != nullptr ? n->prev->next : list.first) = n->next;
        (n->next != nullptr ? n->next->prev : list.last) = n->prev;
        --list.count;
        delete n;
        // The node is freed, so the loop must not go on to read its next pointer.
        return;
    }
}

// Follows the "next" names from the requested row. A row with the current group and the exact
// attribute wins, then the first row of the group that takes any attribute. If neither exists, the
// requested name comes back with a report.
FixedName SceneDataSheet::resolveBattleSceneTable(const FixedName& requested) {
    const ds::Datasheet* sheet = tables[kTableBattleSceneTable];
    FixedName result = requested;
    // Without the table the name passes through unchanged, and the work count is not advanced.
    if (sheet == nullptr) return result;
    ISceneEncountDatabase& db = database();
    // The old count is kept for the alternate test while the stored one goes up, even when no row
    // matches in the end.
    const std::int32_t count = db.workValue(kWorkCount);
    db.setWorkValue(kWorkCount, count + 1);
    const std::int32_t group = db.workValue(kWorkGroup);
    const std::int32_t attribute = requestedAttributeId;

    // An alternate replaces the name when the count is high enough and the chance draw passes.
    auto takeAlternate = [&](const FixedName& alt, std::int32_t minimum, std::int32_t chance) {
        if (alt.isEmpty()) return;
        if (minimum < count && Gf::randomIndex(100) + 1 > chance) return;
        // An alternate counts only if it has a row of its own. The work count restarts at 0 just
        // in that case; otherwise the name chosen before stays.
        if (tableRow(sheet, alt) != nullptr) {
            result = alt;
            db.setWorkValue(kWorkCount, 0);
        }
    };

    FixedName fallback{}, fallbackAlt{};
    std::int32_t fallbackMin = 0, fallbackChance = 0;
    FixedName key = requested;
    const std::uint8_t* row = tableRow(sheet, key);
    // A chain can visit every row once; more steps mean the "next" names loop.
    const std::int32_t limit = sheet->getCount(true);
    bool cycled = false;
    for (std::int32_t steps = 0; row != nullptr; ++steps) {
        if (steps >= limit) {
            cycled = true;
            break;
        }
        const RowControl c = controlOf(row);
        if (c.group == group) {
            // Only the first such row is remembered, and the walk goes on because an exact match
            // further down takes priority. Its alternate is read now, since row moves on.
            if (c.attribute == BattleSceneTableRow::kAnyAttribute && fallback.isEmpty()) {
                fallback = key;
                fallbackAlt = rowText(sheet, row, BattleSceneTableRow::kAlternateWord);
                fallbackMin = c.minimum;
                fallbackChance = c.chance;
            }
            if (c.attribute == attribute) {
                // Set before takeAlternate, which works on result by reference and may overwrite
                // it.
                result = key;
                takeAlternate(rowText(sheet, row, BattleSceneTableRow::kAlternateWord), c.minimum, c.chance);
                return result;
            }
        }
        // An empty or unknown next name makes tableRow return null, and that ends the loop.
        key = rowText(sheet, row, BattleSceneTableRow::kNextWord);
        row = tableRow(sheet, key);
    }
    // A chain that loops loses its fallback too and goes to the report below.
    if (!cycled && !fallback.isEmpty()) {
        result = fallback;
        takeAlternate(fallbackAlt, fallbackMin, fallbackChance);
        return result;
    }
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleTable,
                     "存在しないバトルシーンテーブルが呼ばれた(%s - flag:%d - attribute:%d)", requested.c_str(), group,
                     attribute);
    return requested;
}

// Fetches the enemy list of every queued folder again. Tables are resolved first, and memberCount
// is left alone, so it still matches the entries held.
void SceneDataSheet::refreshActivatedFolders() {
    resolveTables();
    // Only the count is wanted: the entries the record already holds stay as they are.
    AutoActivateEntry scratch[AutoActivateInfo::kMaxEntries];
    for (AutoActivateInfo* r = autoFirst; r != nullptr; r = r->next) {
        std::int32_t listed = 0;
        r->countValue = database().fillEnemyList(r->folderId, scratch, AutoActivateInfo::kMaxEntries, &listed);
    }
}

// Judges a scene by the monster-book state of its enemies. Returns 1 for usable, 2 when a last-one
// species is in it, 3 when it is ruled out. Both parameters can change: weight 0 excludes the
// scene, and id may become that of a last-one scene.
std::int32_t SceneDataSheet::checkBattleScene(std::int32_t* id, std::int32_t* weight) {
    ISceneEncountDatabase& db = database();
    FixedName specs[kBattleSceneEnemyCapacity];
    const std::int32_t n = db.battleSceneEnemies(*id, specs, kBattleSceneEnemyCapacity);
    std::int32_t result = 1;
    FixedName lastOnes[kLastOneSpecCapacity];
    std::int32_t lastOneCount = 0;
    // n can be negative, which skips the loop, or larger than the array, so both bounds are
    // needed.
    for (std::int32_t i = 0; i < n && i < kBattleSceneEnemyCapacity; ++i) {
        const FixedName& spec = specs[i];
        switch (db.monsterBookState(spec)) {
        case 0:
            if (!db.isBreakablePart(spec))
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleData,
                                 "Spec<%s>が破壊パーツでもなく、MonsterBookからも見つかりません！不正spec？", spec.c_str());
            break;
        // State 3 ends the check at once, even if an earlier species had already set the result to
        // 2.
        case 3: *weight = 0; return 3;
        case 2: {
            // Here 2 comes with weight 0 and an unchanged id, so callers must look at the weight
            // to tell it from a replaced scene.
            if (db.isNeededByScenario(spec)) {
                *weight = 0;
                reportDebugError(nullptr, __FILE__, __LINE__, kWarningExtinct,
                                 "モンスター<%s>はラストワン状態になっているが、シナリオ上ではまだ必要なのでポップしないよー",
                                 spec.c_str());
                return 2;
            }
            result = 2;
            bool listed = false;
            // Names are kept once, so the later draw gives each species the same chance: enemies
            // A, A, B give A and B one half each.
            for (std::int32_t k = 0; k < lastOneCount; ++k) listed |= lastOnes[k] == spec;
            if (listed) break;
            // A species beyond the capacity is reported and cannot be drawn, but the result stays
            // 2.
            if (lastOneCount == kLastOneSpecCapacity)
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleSpecs,
                                 "１つのBtSceneにラストワンになっているspecの種類数が８を超えています！");
            else
                lastOnes[lastOneCount++] = spec;
            break;
        }
        default: break;
        }
    }
    if (result == 2 && lastOneCount > 0) {
        // The draw picks which last-one species decides the replacement scene; the count above 0
        // keeps it from drawing on an empty list.
        const FixedName& spec = lastOnes[Gf::randomIndex(lastOneCount)];
        std::int32_t replacement = 0;
        if (!db.lastOneBattleScene(spec, &replacement)) {
            // Without the species' row there is no last-one scene: the scene stays as it is.
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleData,
                             "[SceneDataSheet] last-one spec <%s> has no monster-book row: btsc%05d is kept", spec.c_str(),
                             *id);
            return 1;
        }
        *id = replacement;
    }
    return result;
}

// Runs the check on copies, so the caller's id stays as it was. The result is the code 1, 2 or 3,
// not a yes or no: compare it with 1. The check may use up a random draw.
std::int32_t SceneDataSheet::isBattleSceneUsable(std::int32_t id) {
    std::int32_t copy = id, scratch = 0;
    return checkBattleScene(&copy, &scratch);
}

// Returns the first row name, in sheet order, that also exists as a position marker, or an empty
// name when none does.
FixedName SceneDataSheet::findEncounterTable() const {
    const ds::Datasheet* sheet = tables[kTableBattleSceneTable];
    if (sheet == nullptr || !sheet->hasBody()) return FixedName{};
    for (std::int32_t i = 0; i < sheet->body().getRowCount(); ++i) {
        FixedName table{};
        float at[4];
        if (sheet->body().getRowName(&table, i) == 0 && getPositionMarkerPosition(table.c_str(), at)) return table;
    }
    return FixedName{};
}

// Copies the ids of all slots, including those whose weight keeps them out of the draw. Returns 0
// for an unknown table and leaves out untouched.
std::int32_t SceneDataSheet::getBattleSceneIds(const FixedName& table,
                                               std::int32_t out[BattleSceneTableRow::kSlots]) const {
    const std::uint8_t* row = tableRow(tables[kTableBattleSceneTable], table);
    if (row == nullptr) return 0;
    for (std::int32_t i = 0; i < BattleSceneTableRow::kSlots; ++i) out[i] = slotOf(row, i).id;
    return BattleSceneTableRow::kSlots;
}

// Returns a battle scene id, or -1 for none, in which case out->extinct tells whether exclusion
// was the reason. A forced id comes first, then a forced slot, then the weighted draw.
std::int32_t SceneDataSheet::chooseBattleScene(const FixedName& table, BattleSceneChoice* out) {
    out->extinct = 0;
    // A forced id skips both the table and the species check. Its table flag of 1 makes
    // drawPopWait use the short first wait.
    if (forcedBattleSceneId != -1) {
        out->tableFlag = 1;
        out->slotFlag = 0;
        out->zeroByte = 0;
        return forcedBattleSceneId;
    }
    out->tableFlag = 0;
    out->zeroWord = 0;
    const ds::Datasheet* sheet = tables[kTableBattleSceneTable];
    if (sheet == nullptr) return -1;
    const std::uint8_t* row = tableRow(sheet, table);
    if (row == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "存在しないバトルシーンテーブルが呼ばれた(%s)",
                         table.c_str());
        return -1;
    }
    // Bit 88 of the field is the lowest bit of byte 127; it belongs to the whole row, not to a
    // slot.
    out->tableFlag = std::int32_t(packedBits(row, 88, 1));

    if (forcedBattleSceneSlot >= 0) {
        // A forced slot needs a positive weight. Otherwise it is reported, and control falls
        // through to the normal draw.
        if (forcedBattleSceneSlot < BattleSceneTableRow::kSlots && slotOf(row, forcedBattleSceneSlot).weight > 0) {
            const Slot s = slotOf(row, forcedBattleSceneSlot);
            out->slotFlag = s.flag;
            out->zeroByte = 0;
            // The forced slot is returned even when the check objects: extinct is set as a notice,
            // and the slot's own id is kept, not a last-one replacement.
            if (isBattleSceneUsable(s.id) != 1) {
                out->extinct = 1;
                reportDebugError(nullptr, __FILE__, __LINE__, kWarningChosen,
                                 "選択されたバトルシーン<btsc%05d>に絶滅しているモンスターがいますよー", s.id);
            }
            out->slotValue = s.value;
            return s.id;
        }
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "バトルシーンテーブルに指定のインデックスがない(%s - %d)",
                         table.c_str(), forcedBattleSceneSlot);
    }

    // cumulative is the exclusive upper bound of the slot's share in the draw, or 0 when the slot
    // is excluded.
    struct Candidate {
        Slot slot;
        std::int32_t cumulative;
    };
    Candidate candidates[BattleSceneTableRow::kSlots];
    std::int32_t count = 0;
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < BattleSceneTableRow::kSlots; ++i) {
        const Slot s = slotOf(row, i);
        if (s.weight <= 0) continue;
        Candidate& c = candidates[count++];
        c.slot = s;
        c.cumulative = s.weight + total;
        // The running sum is passed as the weight, so an exclusion zeroes it. Weights 10, 20 and
        // 30 with the second excluded give bounds 10, 0 and 40: total stays 10 past the gap, and
        // the third slot gets 10 to 39. The id may be replaced here too.
        const std::int32_t check = checkBattleScene(&c.slot.id, &c.cumulative);
        if (c.cumulative != 0)
            total = c.cumulative;
        else if (check == 3)
            out->extinct = 1;
    }
    // No slot had a positive weight. extinct is still 0, so requestAutoActivate reports an empty
    // table and not an extinction.
    if (count == 0) return -1;
    // Every candidate excluded leaves nothing to draw from: no draw, straight to the report.
    if (total > 0) {
        const std::int32_t r = Gf::randomIndex(total);
        for (std::int32_t i = 0; i < count; ++i) {
            const Candidate& c = candidates[i];
            // An excluded candidate has bound 0, which no draw lies below, so it is passed over
            // here without a test of its own.
            if (c.cumulative <= r) continue;
            out->slotFlag = c.slot.flag;
            out->zeroByte = 0;
            out->slotValue = c.slot.value;
            out->oneBitValue = c.slot.oneBit;
            out->fourBitValue = c.slot.fourBit;
            return c.slot.id;
        }
    }
    // Reached when every weighted slot was excluded, whether by state 3 or because the scenario
    // still needs the species.
    out->extinct = 1;
    reportDebugError(nullptr, __FILE__, __LINE__, kWarningExtinct,
                     "今のテーブル<%s>にあるバトルシーンはすべて絶滅状態になっているようです！", table.c_str());
    return -1;
}

AutoActivateInfo::AutoActivateInfo() {
    // -1 marks an entry without an effect; the teardown in state 15 skips those.
    for (std::int32_t& id : effectIds) id = -1;
}

AutoActivateInfo::~AutoActivateInfo() {
    // Each entry's path-search item goes with the record, whatever state it ends in.
    ISceneEncountField& field = sceneEncountField();
    for (std::int32_t i = 0; i < memberCount && i < kMaxEntries; ++i) field.releasePathSearchEntry(entries[i].name);
}

// Frees the whole queue. The next pointer is read before each delete, and both ends are reset so
// that a later request starts a new list.
void SceneDataSheet::clearAutoActivations() {
    for (AutoActivateInfo* r = autoFirst; r != nullptr;) {
        AutoActivateInfo* next = r->next;
        delete r;
        r = next;
    }
    autoFirst = autoLast = nullptr;
    autoCount = 0;
}

}  // namespace vireo::scene

// ---- Automatic encounters ----

namespace vireo::scene {
namespace {

constexpr std::uint32_t kRoleAuto = 21;
constexpr std::uint32_t kWarningAutoExtinct = 32789;
// The dt passed to updateAutoActivations is in these units, so the 600000 ticks of kDepopTicks are
// two seconds.
constexpr std::int64_t kTicksPerSecond = 300000;
constexpr std::int64_t kDepopTicks = 600000;
constexpr std::uint32_t kEligibleSearchFlag = 0x2000000;
constexpr std::uint32_t kScenePauseBits = 0x70;  // scene flag bits 4-6
// Indexes for fieldFloat: a search distance, then the base and the random range of the wait in a
// death zone.
constexpr std::int32_t kFloatDeathZoneDistance = 84, kFloatDeathZoneWaitBase = 107, kFloatDeathZoneWaitRange = 108;

std::atomic<ISceneEncountField*> gField{nullptr};

// With these answers loading counts as done, but the state flags of 0 never make the player
// eligible, so a record stays in state 3 until it is deactivated.
class AbsentField final : public ISceneEncountField {
public:
    bool isCharaSetResident(const FixedName&) override { return absent(true); }
    void requestCharaSet(const FixedName&) override { absent(0); }
    bool areCharaSetRequestsLoaded() override { return absent(true); }
    void releaseCharaSetRequests() override { absent(0); }
    std::uint32_t playerStateFlags() override { return absent(0u); }
    void playerPosition(float out[3]) override {
        // The caller passes an uninitialised array and reads it afterwards, so it must be filled
        // here as well.
        out[0] = out[1] = out[2] = 0.0f;
        absent(0);
    }
    bool isInDeathZone() override { return absent(false); }
    float deathZoneDepth(const float*) override { return absent(0.0f); }
    bool currentDeathZone(float*, float*) override { return absent(false); }
    bool isMessageWindowOpen() override { return absent(false); }
    void requestPoint(const FixedName&, const float*, float, std::uint32_t) override { absent(0); }
    std::int32_t pollPoint(const FixedName&, float*) override { return absent(-1); }
    void releasePathSearchEntry(const FixedName&) override { absent(0); }
    void resetEncounterValues() override { absent(0); }
    void postPopCommand(const FixedName&, std::int32_t) override { absent(0); }
    void destroyEffect(std::int32_t) override { absent(0); }
    void depopCharacter(const FixedName&) override { absent(0); }

private:
    template <typename T>
    T absent(T value) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[AutoEncount] no field services: nothing pops\n");
        return value;
    }
};

// The position is the state number used in updateAutoActivations, so an inserted or moved state
// must change both.
const char* const kStateNames[21] = {"idle",         "loadRes",           "loadResWait",    "popWait",
                                     "meterWait",    "intoDeathZone",     "searchPos",      "searchPosWait",
                                     "searchPosNear", "searchPosNearWait", "createChara",    "createCharaWait",
                                     "battle",       "restartChara",      "restartCharaWait", "deleteEffectChara",
                                     "deleteEffectCharaWait", "deleteChara", "deleteCharaWait", "unloadResource",
                                     "unloadResourceWait"};

// A request is over once the scene no longer knows its id. Id 0 stands for no request, and without
// a scene the answer is true, so the waiting states cannot hang.
bool requestFinished(std::int32_t id) {
    Scene* scene = Scene::getInstance();
    return id == 0 || scene == nullptr || !scene->isKnownTaskId(std::uint32_t(id));
}

}  // namespace

void setSceneEncountField(ISceneEncountField* field) {
    gField.store(field);
}

// The destructor of AutoActivateInfo calls this too, so records can be freed with no field
// installed.
ISceneEncountField& sceneEncountField() {
    static AbsentField absent;
    ISceneEncountField* installed = gField.load();
    return installed != nullptr ? *installed : absent;
}

const char* SceneDataSheet::autoActivateStateName(std::int32_t state) {
    // A state outside 0 to 20 gives an empty string, so the result can be printed without a test.
    return state >= 0 && state <= 20 ? kStateNames[state] : "";
}

// Builds a record and appends it to the queue. The result is 0 on success and on failure alike;
// whether a record was added shows in the list.
std::int32_t SceneDataSheet::requestAutoActivate(const FixedName& requested, const AutoActivateRequest& request) {
    ISceneEncountAreaSource* source = request.source;
    // The request's own name comes first, then the argument, then the name of the source.
    FixedName name = !request.name.isEmpty() ? request.name : requested;
    if (name.isEmpty() && source != nullptr) name = source->name();
    // A record is found again by its folder name, so a second one of the same name is refused. An
    // empty name is not held to this.
    if (findAutoActivation(name) != nullptr && !name.isEmpty()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleAuto, "すでにアクティベートされている名前を指定しました<%s>\n",
                         name.c_str());
        return 0;
    }
    FixedName table = resolveBattleSceneTable(name);
    // The forced table replaces the result after resolving, so the work count moves on even when a
    // table is forced.
    if (!forcedTableName.isEmpty()) table = forcedTableName;

    // Held by a unique_ptr so that each early return below frees the record.
    auto record = std::make_unique<AutoActivateInfo>();
    record->folderName = name;
    record->linkName = table;
    record->state = 1;
    record->groupId = request.areaKey;
    record->dummyFolder.name = record->dummyFolder.generatorName = record->dummyFolder.requestName = name;
    if (source != nullptr) {
        record->areaId = source->areaId();
        source->shape(record->dummyFolder.shape);
        record->sourceInteger = source->integer();
    }
    BattleSceneChoice choice;
    const std::int32_t id = chooseBattleScene(table, &choice);
    if (id == -1) {
        if (choice.extinct != 0)
            reportDebugError(nullptr, __FILE__, __LINE__, kWarningAutoExtinct,
                             "絶滅により、指定されたバトルシーンテーブルで選ばれたバトルシーンがありません<%s>\n",
                             table.c_str());
        else
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleAuto,
                             "指定されたバトルシーンテーブルで選ばれたバトルシーンがありません<%s>\n", table.c_str());
        return 0;
    }
    record->tableFlag = choice.tableFlag;
    record->slotFlag = choice.slotFlag;
    record->zoneRequired = choice.zeroByte;
    record->popDistance = choice.slotValue;
    record->oneBitValue = choice.oneBitValue;
    record->zeroWord = choice.zeroWord;
    record->fourBitValue = choice.fourBitValue;
    record->folderId = id;
    std::int32_t listed = 0;
    record->countValue =
        database().fillEnemyList(id, record->entries, AutoActivateInfo::kMaxEntries, &listed);
    record->memberCount = listed;
    if (record->tableFlag != 0) record->createdFlag = 0;
    // A group with no members is turned down here, since states 6 and 7 use entry 0 without a
    // test.
    if (record->memberCount <= 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleAuto, "アクティベートする数が０です <%s>\n", name.c_str());
        return 0;
    }
    if (record->memberCount > AutoActivateInfo::kMaxEntries) {
        debugPrintf("[SceneDataSheet] enemyEntryOver MAX=%d <%s>\n", AutoActivateInfo::kMaxEntries, name.c_str());
        // The record holds 32: the group is made of the first 32 and every loop stays inside.
        record->memberCount = AutoActivateInfo::kMaxEntries;
    }
    // These limits, and the rate factor below, belong to the sheet and not to the record: a new
    // request also changes them for the record now being run.
    if (encounterControl != nullptr) {
        popLimit = encounterControl->popLimit();
        disappearDistance = encounterControl->disappearDistance();
    }
    if (source != nullptr) {
        for (std::int32_t v = 0; v < 4; ++v) source->vector(v, record->areaVectors[v]);
        encounterRateFactor = source->multiplier();
    }
    // From here the list owns the record. It joins at the tail, and the update works on the head,
    // so requests are served in order.
    AutoActivateInfo* r = record.release();
    r->prev = autoLast;
    (autoLast != nullptr ? autoLast->next : autoFirst) = r;
    autoLast = r;
    ++autoCount;
    return 0;
}

// Drops the head at once, without the waiting states of the normal teardown. State 10 uses it when
// activation gives no task id.
void SceneDataSheet::removeHeadAutoActivate() {
    AutoActivateInfo* r = autoFirst;
    if (r == nullptr) return;
    // The entries' path-search items are released by the record's destruction.
    deactivate(r->folderName, false);
    sceneEncountField().releaseCharaSetRequests();
    autoFirst = r->next;
    (autoFirst != nullptr ? autoFirst->prev : autoLast) = nullptr;
    --autoCount;
    delete r;
}

// Advances the head of the queue by at most one state per call; later records wait until it is
// unlinked. dt is in ticks.
void SceneDataSheet::updateAutoActivations(std::int32_t dt) {
    AutoActivateInfo* r = autoFirst;
    if (r == nullptr) return;
    Scene* scene = Scene::getInstance();
    // The pause holds a record up to the battle state. Teardown states and records marked for
    // deactivation run on, so cleanup is not held up.
    if (r->state <= 12 && r->deactivateValue == 0 && scene != nullptr && (scene->flags() & kScenePauseBits) != 0)
        return;
    // A blocked mask becomes a deactivation request, made once, because the states below mostly
    // test the request and not the mask.
    if (blockMask != 0 && r->deactivateRequested == 0) requestDeactivate(r->folderName, 0, nullptr);

    ISceneEncountField& field = sceneEncountField();
    const bool eligible = (field.playerStateFlags() & ~sharedStateMask() & kPlayerEncountBit) != 0;
    // 64 bits: a large factor or wait would not fit the tick count, clamped to what it holds.
    const double limitTicks = double(encounterRateFactor) * double(r->wait) * double(kTicksPerSecond);
    const std::int64_t limit = limitTicks >= double(INT32_MAX)   ? INT32_MAX
                               : limitTicks <= double(INT32_MIN) ? INT32_MIN
                                                                 : std::int64_t(limitTicks);
    const std::int32_t n = std::min(r->memberCount, AutoActivateInfo::kMaxEntries);
    float player[3];
    field.playerPosition(player);

    switch (r->state) {
    case 1: {
        FixedName sets[AutoActivateInfo::kMaxEntries + 1];
        std::int32_t count = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            const FixedName& set = r->entries[i].spec;
            // Members often share a set, so each name is collected once. The array has one place
            // more than the entries for the set added below.
            if (set.isEmpty() || std::find(sets, sets + count, set) != sets + count) continue;
            sets[count++] = set;
        }
        sets[count++] = FixedName::fromText("m399");
        for (std::int32_t i = 0; i < count; ++i)
            if (!field.isCharaSetResident(sets[i])) field.requestCharaSet(sets[i]);
        r->timer = 0;
        // Time already waited is taken off: a draw of 8 with 900,000 ticks saved leaves 5. The
        // result can fall below 0, and the wait is then over at once.
        r->wait = drawPopWait(r->tableFlag) - std::int32_t(accumulatedTime / kTicksPerSecond);
        r->state = 2;
        break;
    }
    case 2:
        // The wait already runs while resources load, so slow loading does not add to it.
        if (enableSwitch1 != 0 && enableSwitch2 != 0) {
            r->timer += dt;
            accumulatedTime += dt;
            r->remaining = limit - r->timer;
            deathZoneWait = activationServices().fieldFloat(kFloatDeathZoneWaitBase) +
                            Gf::randomFloat() * activationServices().fieldFloat(kFloatDeathZoneWaitRange);
        }
        if (field.areCharaSetRequestsLoaded()) {
            r->pendingId = 0;
            r->remaining = 100;
            r->state = 3;
        }
        break;
    case 3: {
        if (r->deactivateRequested != 0) {
            r->state = 17;
            break;
        }
        const std::int64_t zoneTicks = std::int64_t(double(deathZoneWait) * double(kTicksPerSecond));
        // In a death zone the timer jumps ahead so that no more than the zone wait remains. With a
        // limit of 3,000,000, a timer of 600,000 and a zone wait of 600,000 it moves to 2,400,000.
        // The comparison keeps it from ever lengthening the wait.
        if (field.isInDeathZone() && zoneTicks < limit - r->timer) r->timer = limit - zoneTicks;
        if (enableSwitch1 == 0 || (enableSwitch2 == 0 && r->tableFlag == 0)) break;
        r->timer += dt;
        accumulatedTime += dt;
        r->remaining = limit - r->timer;
        // Tested after the timer has moved, so time spent ineligible still counts and the group
        // can pop as soon as the player is eligible.
        if (!eligible) break;
        if (r->remaining >= 0 && forceSwitch == 0) break;
        if (field.isMessageWindowOpen()) break;
        r->remaining = 0;
        // The saved time is used up by this pop; the next record starts with its full drawn wait.
        accumulatedTime = 0;
        deathZoneWait = 0.0f;
        r->state = 4;
        break;
    }
    case 4:
        if (r->deactivateRequested != 0 || r->abortWord != 0) {
            r->state = 17;
            break;
        }
        if (encounterControl != nullptr) {
            // A record that came back through state 14 has popped before and may go on without the
            // player being eligible.
            if (!eligible && r->poppedBefore == 0) break;
            if (!encounterControl->isAreaReady(r->groupId)) break;
        }
        r->state = 5;
        break;
    case 5:
        if (blockMask != 0 || r->deactivateValue != 0) {
            r->state = 17;
            break;
        }
        // A record that requires a death zone waits in this state until the player is inside one.
        if (r->zoneRequired != 0 && !field.isInDeathZone()) break;
        r->state = 6;
        break;
    case 6: {
        float centre[3] = {player[0], player[1], player[2]};
        // The floor of 0.1 keeps the search distance above zero when the slot value is 0 or
        // negative.
        float distance = std::max(r->popDistance, 0.1f);
        const bool inZone = field.isInDeathZone();
        float zoneCentre[3], extent = 0.0f;
        if (inZone && field.deathZoneDepth(player) > 0.0f) {
            distance = activationServices().fieldFloat(kFloatDeathZoneDistance);
        } else if (!inZone && r->zoneRequired != 0 && field.currentDeathZone(zoneCentre, &extent)) {
            // The player is outside, so the search moves to the centre of the zone and covers 0.8
            // of its extent: 50 gives 40.
            std::copy(zoneCentre, zoneCentre + 3, centre);
            distance = 0.8f * extent;
        }
        field.requestPoint(r->entries[0].name, centre, distance, eligible ? kEligibleSearchFlag : 0u);
        r->state = 7;
        break;
    }
    case 7: {
        float at[3];
        // A positive result is a found point, 0 means the search is still running, and a negative
        // one means it failed. The entry name used in state 6 is the key.
        const std::int32_t result = field.pollPoint(r->entries[0].name, at);
        if (result > 0) {
            std::copy(at, at + 3, r->entries[0].popPosition);
            std::copy(at, at + 3, lastPopPosition);
            r->state = 8;
        } else if (result < 0) {
            r->state = 6;  // nothing found: searched again next frame
        } else if (r->deactivateRequested != 0) {
            r->state = 17;
        }
        break;
    }
    case 8:
        if (n >= 2) {
            // Around entry 0, evenly by angle, at a random radius of 1 to 3.
            const float* base = r->entries[0].popPosition;
            for (std::int32_t k = 1; k < n; ++k) {
                // With five members the four around entry 0 stand at 0, 90, 180 and 270 degrees. n
                // is at least 2 here, so the divisor is never 0.
                const float angle = float(k - 1) * 2.0f * 3.14159265f / float(n - 1);
                const float radius = Gf::randomFloat() * 2.0f + 1.0f;
                const float centre[3] = {base[0] + radius * std::sin(angle), base[1], base[2] + radius * std::cos(angle)};
                field.requestPoint(r->entries[k].name, centre, radius, eligible ? kEligibleSearchFlag : 0u);
            }
        }
        r->state = 9;
        break;
    case 9: {
        if (n < 2) {
            r->state = 10;
            break;
        }
        bool lastDone = false;
        for (std::int32_t k = 1; k < n; ++k) {
            float at[3];
            const std::int32_t result = field.pollPoint(r->entries[k].name, at);
            // An entry whose search fails keeps the position it had before.
            if (result > 0) std::copy(at, at + 3, r->entries[k].popPosition);
            if (k == n - 1) lastDone = result != 0;
        }
        if (lastDone) r->state = r->deactivateRequested != 0 ? 17 : 10;
        break;
    }
    case 10: {
        field.resetEncounterValues();
        const std::int32_t id = activate(r->folderName, 0);
        if (id == 0) {
            removeHeadAutoActivate();
            // The record r points to has just been freed, so nothing below may touch it.
            return;
        }
        r->folderCounter = r->areaId + 1;
        r->pendingId = id;
        r->state = 11;
        break;
    }
    case 11:
        if (!requestFinished(r->pendingId)) break;
        r->pendingId = 0;
        r->timer = 0;
        std::copy(player, player + 3, lastPopPosition);
        // The encounter is recorded after activation has finished, so a group dropped earlier
        // leaves no trace in the database.
        database().recordEncounter(r->folderId);
        for (std::int32_t i = 0; i < n; ++i) {
            if (r->slotFlag != 0 && r->sourceInteger != 0) {
                field.postPopCommand(r->entries[i].name, 1);
                r->effectIds[i] = -1;
            }
        }
        // If deactivation was asked for in the meantime, a wait of 0 makes state 12 time out as
        // soon as its timer moves.
        r->wait = r->deactivateRequested != 0 ? 0 : kLongWait;
        r->battleStarted = false;
        r->state = 12;
        break;
    case 12: {
        const float d = getNearestMemberDistance(r);
        if (!r->battleStarted) {
            r->battleStarted = true;
            // On the first frame the limit grows to leave at least 10 beyond the nearest member:
            // 28 away with a limit of 30 gives 38, while 15 away keeps 30. Without it a distant
            // group could vanish at once.
            if (d + 10.0f >= disappearDistance) disappearDistance = d + 10.0f;
        }
        r->timer += dt;
        const bool inside = d < disappearDistance;
        // The long wait means no time limit; any other wait ends the group after it.
        const bool timedOut = r->wait != kLongWait && r->timer > std::int64_t(r->wait) * kTicksPerSecond;
        if (inside && !timedOut && blockMask == 0 && r->deactivateValue == 0) break;
        if (!inside) debugPrintf("[AutoEncount] Enemey disappear by distance\n");
        if (blockMask != 0) debugPrintf("[AutoEncount] Enemey disappear by mask\n");
        if (r->deactivateRequested != 0) debugPrintf("[AutoEncount] Enemey deactivate reques\n");
        r->state = 15;
        break;
    }
    case 13:
        // The restart path: the folder is deactivated but the record stays, and state 14 sends it
        // back to state 4 for a new position search.
        r->poppedBefore = 1;
        r->pendingId = deactivate(r->folderName, false);
        r->state = 14;
        break;
    case 14:
        if (!requestFinished(r->pendingId)) break;
        r->pendingId = 0;
        accumulatedTime = 0;
        r->state = 4;
        break;
    case 15:
        // Runs over all slots and not just n, since unused ones hold -1. Resetting each id keeps
        // an effect from being destroyed twice.
        for (std::int32_t i = 0; i < AutoActivateInfo::kMaxEntries; ++i) {
            if (r->effectIds[i] == -1) continue;
            field.destroyEffect(r->effectIds[i]);
            r->effectIds[i] = -1;
        }
        for (std::int32_t i = 0; i < n; ++i) field.depopCharacter(r->entries[i].name);
        r->timer = 0;
        r->state = 16;
        break;
    case 16:
        r->timer += dt;
        // The characters get two seconds to leave before the folder under them is deactivated.
        if (r->timer > kDepopTicks) r->state = 17;
        break;
    // Common entry to the teardown. States before the pop come straight here; a group that has
    // popped passes through 15 and 16 first.
    case 17:
        r->pendingId = deactivate(r->folderName, false);
        r->state = 18;
        break;
    case 18:
        if (!requestFinished(r->pendingId)) break;
        r->pendingId = 0;
        r->state = 19;
        break;
    case 19:
        field.releaseCharaSetRequests();
        // Only the encounter-end bit is cleared, so it does not block the next record. Any other
        // bit still set will have that record deactivated too.
        blockMask &= ~kBlockMaskEncountEnd;
        r->state = 20;
        break;
    case 20:
        // The next record becomes the head and gets its first step on the next call. r is not used
        // again after the delete, whose destructor also releases the path-search items.
        autoFirst = r->next;
        (autoFirst != nullptr ? autoFirst->prev : autoLast) = nullptr;
        --autoCount;
        delete r;
        break;
    default: break;
    }
}

}  // namespace vireo::scene
