// Encounter timing, the rare-encounter switches, the resolution of a battle-scene table
// through the "r_btstab" chain and the weighted battle-scene choice.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/SceneDataSheet.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>

namespace vireo::scene {
namespace {

// Decides how long spawns wait and which battle scene an encounter uses, from datasheet rows and
// the monster-book state held by the game's database. loadEncounterTiming fills the bases and
// ranges that drawPopWait draws from. resolveBattleSceneTable walks rows linked by name to settle
// on a table name. chooseBattleScene takes a table name, passes its weighted slots through
// checkBattleScene, which can exclude or replace a scene, and draws among those left. Database
// questions go through one installed pointer, with a default object answering while it is null.
constexpr std::uint32_t kRoleRare = 18;
constexpr std::uint32_t kRoleTable = 19;
constexpr std::uint32_t kRoleData = 23;
constexpr std::uint32_t kRoleSpecs = 22;
constexpr std::uint32_t kWarningExtinct = 32787;
constexpr std::uint32_t kWarningChosen = 32791;
constexpr std::int32_t kTableBattleSceneTable = 9;   // "r_btstab" among the table handles
// Work value 100 is only read here and must equal a row's group for that row to apply. Work value
// 102 counts table resolutions and goes back to 0 when an alternate is taken.
constexpr std::int32_t kWorkGroup = 100;
constexpr std::int32_t kWorkCount = 102;

// Not owned: nothing here deletes it, so the installer keeps the object alive until it is replaced
// and no call is still using it.
std::atomic<ISceneEncountDatabase*> gDatabase{nullptr};

// The absent database: every species normal, no enemies, work values 0.
class AbsentDatabase final : public ISceneEncountDatabase {
public:
    std::int32_t monsterBookState(const FixedName&) override { return absent(1); }
    bool isNeededByScenario(const FixedName&) override { return absent(false); }
    bool lastOneBattleScene(const FixedName&, std::int32_t*) override { return absent(false); }
    bool isBreakablePart(const FixedName&) override { return absent(false); }
    // A count of -1 keeps the enemy loop in checkBattleScene from running, so the scene comes back
    // as usable with its id and weight unchanged.
    std::int32_t battleSceneEnemies(std::int32_t, FixedName*, std::int32_t) override { return absent(-1); }
    std::int32_t workValue(std::int32_t) override { return absent(0); }
    void setWorkValue(std::int32_t, std::int32_t) override { absent(0); }

private:
    // The flag is a static of the template, so there is one per result type: the int and bool
    // answers each log their line once, then stay silent.
    template <typename T>
    T absent(T value) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[SceneDataSheet] no game database: encounters see no monster book\n");
        return value;
    }
};

ISceneEncountDatabase& database() {
    static AbsentDatabase absent;
    // Loaded once into a local, so the null test and the returned reference use the same pointer
    // even if another is installed in between.
    ISceneEncountDatabase* installed = gDatabase.load();
    return installed != nullptr ? *installed : absent;
}

// Flipping the sign bit and subtracting it carries the sign upward. With 5 bits, 31 becomes 15 and
// then -1, while 7 becomes 23 and then 7 again. bits must stay between 1 and 31, as a shift by 32
// is undefined.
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
    return nullptr;
}

// An offset of 0 means the row has no text there. That case, a row found in no sheet and a null
// text all give the empty name, which tableRow refuses, and this is how a chain of rows ends.
FixedName rowText(const ds::Datasheet* sheet, const std::uint8_t* row, std::uint32_t word) {
    const ds::Datasheet* owner = ownerOf(sheet, row);
    const std::uint32_t offset = ds::readRecordWord(row, word);
    const char* text = owner != nullptr && offset != 0 ? owner->text(offset) : nullptr;
    return text != nullptr ? FixedName::fromText(text) : FixedName{};
}

// A table row of name; null when absent or too short for the layout.
const std::uint8_t* tableRow(const ds::Datasheet* sheet, const FixedName& name) {
    if (sheet == nullptr || name.isEmpty()) return nullptr;
    // The readers below use fixed byte positions without knowing the row's length, so a layout
    // that declares shorter records is turned away here. A declared size of 0 skips this test.
    if (sheet->schema().recordSize != 0 && sheet->schema().recordSize < BattleSceneTableRow::kSize) return nullptr;
    return sheet->findRecord(name, true);
}

struct RowControl {
    std::int32_t group, attribute, minimum, chance;
};
// One word holds four signed fields: attribute in bits 0 to 4, group in 5 to 12, minimum in 16 to
// 23, chance in 24 to 31. For example 0x32050043 gives attribute 3, group 2, minimum 5 and chance
// 50.
RowControl controlOf(const std::uint8_t* row) {
    const std::uint32_t w = ds::readRecordWord(row, BattleSceneTableRow::kControlWord);
    return {signExtend(w >> 5, 8), signExtend(w, 5), signExtend(w >> 16, 8), signExtend(w >> 24, 8)};
}

// The 96-bit field at byte 116, little-endian.
std::uint32_t packedBits(const std::uint8_t* row, std::int32_t first, std::int32_t count) {
    std::uint32_t v = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t bit = first + i;
        // The shift binds tighter than the mask, so one bit is isolated before it moves to place
        // i. The caller keeps first + count within 96, or the read leaves the field.
        v |= std::uint32_t(row[116 + bit / 8] >> (bit % 8) & 1u) << i;
    }
    return v;
}

struct Slot {
    std::int32_t id, weight, flag, oneBit, fourBit;
    float value;
};
// Gathers one slot from parallel arrays in the row: ids from word 0, floats from word 12, signed
// weights from byte 104, then the packed bits. There the flags start at bit 0, the four-bit values
// at 12 and the single bits at 60. Slot 2 thus has its four-bit value in bits 20 to 23, the high
// half of byte 118. The index must already be in range.
Slot slotOf(const std::uint8_t* row, std::int32_t i) {
    Slot s{};
    s.id = std::int32_t(ds::readRecordWord(row, std::uint32_t(i)));
    const std::uint32_t bits = ds::readRecordWord(row, std::uint32_t(12 + i));
    // The word carries the bit pattern of a float; copying the bytes keeps it, where a cast would
    // convert the integer's value.
    std::memcpy(&s.value, &bits, sizeof s.value);
    s.weight = std::int8_t(row[104 + i]);
    s.flag = std::int32_t(packedBits(row, i, 1));
    s.fourBit = std::int32_t(packedBits(row, 12 + 4 * i, 4));
    s.oneBit = std::int32_t(packedBits(row, 60 + i, 1));
    return s;
}

}  // namespace

// Null is accepted and brings the default answers back.
void setSceneEncountDatabase(ISceneEncountDatabase* db) {
    gDatabase.store(db);
}

ISceneEncountDatabase* sceneEncountDatabase() {
    return gDatabase.load();
}

void SceneDataSheet::loadEncounterTiming() {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager != nullptr ? manager->find(FixedName::fromText("r_vireo")) : nullptr;
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_vireo");
    ds::FieldLayout layouts[8] = {};
    // The count is tested before parsing because layouts has room for 8 entries. If any condition
    // fails, every read below returns its fallback.
    const bool readable = sheet != nullptr && schema != nullptr && schema->descriptorCount <= 8 &&
                          ds::parseFieldLayouts(schema->descriptors, schema->descriptorCount, layouts) >= 0;
    auto read = [&](const char* key, float fallback) {
        if (!readable) return fallback;
        std::uint32_t size = 0;
        const std::uint8_t* row = sheet->body().findRow(FixedName::fromText(key), &size);
        // The row must reach the end of the first field's word: with word 2 it needs at least 12
        // bytes.
        if (row == nullptr || size < std::uint32_t(layouts[0].word) * 4 + 4) return fallback;
        const std::uint32_t bits = ds::readRecordWord(row, layouts[0].word);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    popBase = read("aa_pop_tbase", 5.0f);
    // The added 1 makes the sheet's range inclusive, because the draw stops one below its
    // argument. A sheet value of 5 becomes 6, which draws 0 to 5.
    popRandom = read("aa_pop_trand", 5.0f) + 1.0f;
    popWalkBase = read("aa_pop_w_tbase", 10.0f);
    popWalkRandom = read("aa_pop_w_trand", 5.0f) + 1.0f;
    stayBase = read("aa_stay_tbase", 10.0f);
    stayRandom = read("aa_stay_trand", 5.0f) + 1.0f;
    outOfTimeBase = read("aa_oot_tbase", 2.0f);
    outOfTimeRandom = read("aa_oot_trand", 2.0f) + 1.0f;
    popUp = read("aa_pop_up", 0.2f);
    popDown = read("aa_pop_down", 2.0f);
    rareAdd = std::int32_t(read("aa_rare_add", 30.0f));
    rareJudge = std::int32_t(read("aa_rare_juge", 5.0f));
    // These members do not come from the sheet, so loading the timing again also puts them back to
    // their starting values.
    encounterRateFactor = 1.0f;
    firstPopWait = 1.0f;
    firstPopPending = false;
    popLimit = 10.0f;
    disappearDistance = 30.0f;
}

// A nonzero flag skips the draw and gives the fixed first wait, 1 after loading. Otherwise, with
// the fallback timing, the base 5 plus a draw of 0 to 5 gives a wait of 5 to 10.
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
    if (area < 0 || area >= SceneNpcTables::kEncountAreaCount)
        return reportDebugError(nullptr, __FILE__, __LINE__, kRoleRare, "BtRareEncountAreaAtrサイズオーバー[MAX:%d][%d]",
                                SceneNpcTables::kEncountAreaCount, area);
    // Names are compared in list order and the first match alone is changed. A name that is not
    // listed is reported, whereas removeRareEncounter passes over it silently.
    for (BtRareEncountNode* n = npcTables->rare[area].first; n != nullptr; n = n->next) {
        if (n->name == name) {
            n->enabled = std::uint16_t(enabled != 0 ? 1 : 0);
            return;
        }
    }
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleRare, "BtRareEncountAreaAtrが登録されていません[%d : %s]", area,
                     name.c_str());
}

void SceneDataSheet::removeRareEncounter(std::int32_t area, const FixedName& name) {
    if (area < 0 || area >= SceneNpcTables::kEncountAreaCount)
        return reportDebugError(nullptr, __FILE__, __LINE__, kRoleRare, "BtRareEncountAreaAtrサイズオーバー[MAX:%d][%d]",
                                SceneNpcTables::kEncountAreaCount, area);
    // The list owns its nodes. Where a node has no neighbour on one side, the list's first or last
    // pointer is updated in its place, so removing the sole node leaves both null.
    BtRareEncountAreaAtr& list = npcTables->rare[area];
    for (BtRareEncountNode* n = list.first; n != nullptr; n = n->next) {
        if (n->name != name) continue;
        (n->prev != nullptr ? n->prev->next : list.first) = n->next;
        (n->next != nullptr ? n->next->prev : list.last) = n->prev;
        --list.count;
        delete n;
        // Leaving at once matters: the loop step would read the next pointer of the deleted node.
        return;
    }
}

// Follows the "next" names from the requested row, looking at rows of the current group. A row
// with the wanted attribute wins on the spot; the first any-attribute row is remembered and used
// only once the chain has ended without such a match. With no match at all the requested name
// comes back and is reported; without a sheet it comes back silently and the counter is untouched.
FixedName SceneDataSheet::resolveBattleSceneTable(const FixedName& requested) {
    const ds::Datasheet* sheet = tables[kTableBattleSceneTable];
    FixedName result = requested;
    if (sheet == nullptr) return result;
    ISceneEncountDatabase& db = database();
    const std::int32_t count = db.workValue(kWorkCount);
    // The stored counter moves on for every resolution, but count keeps the value from before this
    // one, and that is what the alternate's minimum is compared with.
    db.setWorkValue(kWorkCount, count + 1);
    const std::int32_t group = db.workValue(kWorkGroup);
    const std::int32_t attribute = requestedAttributeId;

    // An alternate replaces the name when the count is high enough and the chance draw passes.
    auto takeAlternate = [&](const FixedName& alt, std::int32_t minimum, std::int32_t chance) {
        if (alt.isEmpty()) return;
        if (minimum < count && Gf::randomIndex(100) + 1 > chance) return;
        // The alternate needs a row of its own before it replaces the name, and only then does the
        // counter restart.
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
        // With 3 rows, steps 0 to 2 can visit them all. A row still present at step 3 must be a
        // repeat, while a chain of exactly 3 rows has already ended with a null row.
        if (steps >= limit) {
            cycled = true;
            break;
        }
        const RowControl c = controlOf(row);
        if (c.group == group) {
            // An empty fallback means none has been found yet. This works because a row is never
            // looked up under an empty name, so key cannot be empty here.
            if (c.attribute == BattleSceneTableRow::kAnyAttribute && fallback.isEmpty()) {
                fallback = key;
                fallbackAlt = rowText(sheet, row, BattleSceneTableRow::kAlternateWord);
                fallbackMin = c.minimum;
                fallbackChance = c.chance;
            }
            if (c.attribute == attribute) {
                result = key;
                takeAlternate(rowText(sheet, row, BattleSceneTableRow::kAlternateWord), c.minimum, c.chance);
                return result;
            }
        }
        key = rowText(sheet, row, BattleSceneTableRow::kNextWord);
        row = tableRow(sheet, key);
    }
    // A looping chain does not use its fallback, even if one was found; it is reported like a
    // chain without a match.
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

// Answers 1 for a usable scene, 2 when a species is in its last-one state and 3 when one rules the
// scene out. Both arguments are in and out: weight is set to 0 when the scene is excluded and
// otherwise left alone, and id may be replaced by a last-one scene. Callers therefore test the
// weight, since 2 covers both an excluded and a replaced scene.
std::int32_t SceneDataSheet::checkBattleScene(std::int32_t* id, std::int32_t* weight) {
    ISceneEncountDatabase& db = database();
    FixedName specs[kBattleSceneEnemyCapacity];
    const std::int32_t n = db.battleSceneEnemies(*id, specs, kBattleSceneEnemyCapacity);
    std::int32_t result = 1;
    FixedName lastOnes[kLastOneSpecCapacity];
    std::int32_t lastOneCount = 0;
    for (std::int32_t i = 0; i < n && i < kBattleSceneEnemyCapacity; ++i) {
        const FixedName& spec = specs[i];
        switch (db.monsterBookState(spec)) {
        case 0:
            // A species missing from the monster book is only reported, and not even that for a
            // breakable part; it does not change the result.
            if (!db.isBreakablePart(spec))
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleData,
                                 "Spec<%s>が破壊パーツでもなく、MonsterBookからも見つかりません！不正spec？", spec.c_str());
            break;
        case 3: *weight = 0; return 3;
        case 2: {
            if (db.isNeededByScenario(spec)) {
                *weight = 0;
                reportDebugError(nullptr, __FILE__, __LINE__, kWarningExtinct,
                                 "モンスター<%s>はラストワン状態になっているが、シナリオ上ではまだ必要なのでポップしないよー",
                                 spec.c_str());
                return 2;
            }
            // The loop goes on after this, because a later enemy can still exclude the whole
            // scene.
            result = 2;
            bool listed = false;
            for (std::int32_t k = 0; k < lastOneCount; ++k) listed |= lastOnes[k] == spec;
            // Leaves the switch, not the loop. Listing a species once gives each the same chance
            // in the draw below, however many of its kind the scene holds.
            if (listed) break;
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
        // One listed species is drawn, and its own last-one scene replaces the id. With two
        // species listed, each index 0 or 1 can come up.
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

std::int32_t SceneDataSheet::isBattleSceneUsable(std::int32_t id) {
    // Works on copies, so the caller's id is not replaced. The result is the code of
    // checkBattleScene, not a truth value: all its codes are nonzero, so compare with 1. Reports
    // and the last-one draw still happen.
    std::int32_t copy = id, scratch = 0;
    return checkBattleScene(&copy, &scratch);
}

// Tries a forced scene id first, then a forced slot, then the weighted draw. Returns -1 when there
// is no sheet, no row or nothing to draw. extinct separates the last case: it stays 0 when no slot
// has a positive weight and is 1 when every weighted slot was excluded.
std::int32_t SceneDataSheet::chooseBattleScene(const FixedName& table, BattleSceneChoice* out) {
    out->extinct = 0;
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
    // Bit 88 of the packed field, the lowest bit of byte 127, belongs to the row as a whole and
    // not to a slot.
    out->tableFlag = std::int32_t(packedBits(row, 88, 1));

    // A forced slot skips the draw but needs a positive weight. Its scene is returned even when
    // the check marks it extinct. An index out of range or without weight is reported, and control
    // goes on to the weighted draw.
    if (forcedBattleSceneSlot >= 0) {
        if (forcedBattleSceneSlot < BattleSceneTableRow::kSlots && slotOf(row, forcedBattleSceneSlot).weight > 0) {
            const Slot s = slotOf(row, forcedBattleSceneSlot);
            out->slotFlag = s.flag;
            out->zeroByte = 0;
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
        // The running sum is handed over as the weight, so an excluded candidate ends with 0 and
        // total does not advance. Weights 10, 20 and 30 with the second excluded give sums of 10,
        // 0 and 40.
        const std::int32_t check = checkBattleScene(&c.slot.id, &c.cumulative);
        if (c.cumulative != 0)
            total = c.cumulative;
        else if (check == 3)
            out->extinct = 1;
    }
    if (count == 0) return -1;
    // Every candidate excluded leaves nothing to draw from: no draw, straight to the report.
    if (total > 0) {
        const std::int32_t r = Gf::randomIndex(total);
        for (std::int32_t i = 0; i < count; ++i) {
            const Candidate& c = candidates[i];
            // The first sum above r wins, and an excluded 0 never is. With sums of 10, 0 and 40, r
            // from 0 to 9 takes the first candidate and 10 to 39 the third.
            if (c.cumulative <= r) continue;
            out->slotFlag = c.slot.flag;
            out->zeroByte = 0;
            out->slotValue = c.slot.value;
            out->oneBitValue = c.slot.oneBit;
            out->fourBitValue = c.slot.fourBit;
            // This is the checked id, so a last-one replacement is returned here in place of the
            // id in the row.
            return c.slot.id;
        }
    }
    out->extinct = 1;
    reportDebugError(nullptr, __FILE__, __LINE__, kWarningExtinct,
                     "今のテーブル<%s>にあるバトルシーンはすべて絶滅状態になっているようです！", table.c_str());
    return -1;
}

AutoActivateInfo::AutoActivateInfo() {
    for (std::int32_t& id : effectIds) id = -1;
}

AutoActivateInfo::~AutoActivateInfo() = default;

void SceneDataSheet::clearAutoActivations() {
    for (AutoActivateInfo* r = autoFirst; r != nullptr;) {
        // The next pointer is read before its node is deleted. The list owns its records, so
        // pointers to them held elsewhere are invalid after this call.
        AutoActivateInfo* next = r->next;
        delete r;
        r = next;
    }
    // Both ends and the count are reset together, leaving an empty list that can be cleared again
    // without effect.
    autoFirst = autoLast = nullptr;
    autoCount = 0;
}

}  // namespace vireo::scene
