/*
 * Turns one battle scene's row, plus the placement sheets it names, into answers about who fights
 * where. BattleSceneInfo::load binds the row and works out the enemy, initial, repeat and party
 * counts and the shift flag once. The placement queries then walk the sheets again on each call
 * and interpret the rows through those counts, so they answer nothing until a load has succeeded.
 * Placement indexes run over the party first and the enemies after it. The free functions at the
 * end either fill a BattleSceneInfo, look the row up directly, or answer absent for values the row
 * does not hold.
 */
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::db {
namespace {
using R = SheetReader<ds::schema::kBtSceneFields, kSheetBattleScene>;
// fieldIndex must stay usable in a constant expression, because the constexpr table
// kEnemySpecFields is built with this macro.
#define FI(name) fieldIndex(ds::schema::kBtSceneFields, name)
#define PI(name) fieldIndex(ds::schema::kBtPlacementFields, name)
constexpr const char* kSource = "src/app/common/db/DatabaseBattleScene";
constexpr std::uint32_t kRoleBattlePlanner = 19;
constexpr std::uint32_t kRoleSceneData = 14;
// Passed in the argument where the other reports give a role; load uses it when placement counts
// disagree.
constexpr std::uint32_t kCodePlacement = 0x8013;
constexpr std::int32_t kMaxTutorialNumber = 20;

// The order matters twice: load stops counting at the first empty entry, and getEnemySpec reads
// entry 0 with R::name but entries 1 to 9 with R::listName.
constexpr std::size_t kEnemySpecFields[kBattleSceneEnemySpecs] = {
    FI("sEntryBtChSpec1"),  FI("s10EntryBtChSpec2"), FI("s10EntryBtChSpec3"), FI("s10EntryBtChSpec4"),
    FI("s8EntryBtChSpec5"), FI("s8EntryBtChSpec6"),  FI("s8EntryBtChSpec7"),  FI("s8EntryBtChSpec8"),
    FI("s8EntryBtChSpec9"), FI("s8EntryBtChSpec10"),
};

// Built on the first call and shared from then on, so reading a field does not lay the table out
// again.
const SheetFields& placementLayouts() {
    static const SheetFields f(ds::schema::kBtPlacementFields,
                               std::uint32_t(sizeof(ds::schema::kBtPlacementFields) / sizeof(const char*)));
    return f;
}

// Pads the number to five digits: 12 gives "btsc00012". The same text serves as the key of the
// scene row and as the default name of its placement sheets.
FixedName sceneName(std::int32_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "btsc%05d", n);
    return FixedName::fromText(text);
}

// One placement sheet, looked up by name when asked. Rows shorter than a placement are
// left out as if absent.
class PlacementSheet {
public:
    explicit PlacementSheet(const FixedName& name) {
        ds::DatasheetManager* manager = ds::DatasheetManager::instance();
        // A missing manager, an empty name and an unknown sheet all end as a null sheet_, which
        // the methods below read as a sheet of no rows.
        sheet_ = manager != nullptr && !name.isEmpty() ? manager->find(name) : nullptr;
        // A sheet that is known but has no body counts as missing too, so body() is not called on
        // it.
        if (sheet_ != nullptr && !sheet_->hasBody()) sheet_ = nullptr;
    }
    bool exists() const { return sheet_ != nullptr; }
    std::int32_t rowCount() const { return sheet_ != nullptr ? sheet_->body().getRowCount() : 0; }
    // Null also stands for a row that is too short, so callers test the pointer and go on to the
    // next row; rowCount still includes such rows.
    const std::uint8_t* row(std::int32_t i) const {
        std::uint32_t size = 0;
        const std::uint8_t* r = sheet_ != nullptr ? sheet_->body().getRowData(i, &size) : nullptr;
        return r != nullptr && size >= kBattlePlacementRecordSize ? r : nullptr;
    }
    FixedName rowName(std::int32_t i) const {
        FixedName name{};
        if (sheet_ != nullptr) sheet_->body().getRowName(&name, i);
        return name;
    }
    // Gives the whole packed word. Only its low byte tells party from enemy, so callers mask with
    // 0xFF before comparing.
    static std::uint32_t kind(const std::uint8_t* row) {
        return field::readUnsigned(row, placementLayouts()[PI("uKind")]);
    }
    // Rows with a non-zero kind byte (enemy) or a zero one (party).
    std::int32_t count(bool enemy) const {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < rowCount(); ++i) {
            const std::uint8_t* r = row(i);
            // Without the mask a party row with a slot would pass for an enemy: the word 0x100 is
            // not zero, yet its kind byte is 0 and its slot is 1.
            if (r != nullptr && ((kind(r) & 0xFF) != 0) == enemy) ++n;
        }
        return n;
    }

private:
    ds::Datasheet* sheet_ = nullptr;
};

// An empty field falls back to the sheet named after the scene. When both the enemy and the party
// field are empty, both lead to the same sheet, and the kind byte alone separates the two sides.
FixedName placementSheetName(const std::uint8_t* row, std::size_t field, std::int32_t sceneNumber) {
    FixedName name = R::listName(row, field);
    return name.isEmpty() ? sceneName(sceneNumber) : name;
}

struct BookAlias {
    const char* model;
    const char* book;
};
// Keys are compared with a placement's whole spec name in getPlacementBookName; two keys may share
// one target, as "m760a" and "m750" do.
constexpr BookAlias kBookAliases[] = {
    {"m700t", "en_mon_0017"}, {"m700bt", "en_mon_0018"}, {"m760a", "en_mon_0002"},
    {"m760b", "en_mon_0007"}, {"m760c", "en_mon_0008"},  {"m750", "en_mon_0002"},
};
}  // namespace

// Uses the same field table as placementLayouts, so a change to the table reaches both the schema
// and the readers.
ds::DatasheetSchema battlePlacementSchema() {
    return {kBattlePlacementVersion, kBattlePlacementRecordSize, ds::schema::kBtPlacementFields, nullptr,
            std::uint32_t(sizeof(ds::schema::kBtPlacementFields) / sizeof(const char*))};
}

// The word packs four values: bits 0-7 the kind, 8-11 the party slot, 12-19 and 20-21 two more.
// For example 0x312F05 gives kind 5, slot -1, getValue12 18 and getValue20 3.
std::uint32_t BattlePlacement::kindWord() const {
    return row_ != nullptr ? PlacementSheet::kind(row_) : 0;
}

// An unbound placement gives -1, since 0 already means a party row.
std::int32_t BattlePlacement::getKind() const {
    return row_ != nullptr ? std::int32_t(kindWord() & 0xFF) : -1;
}

std::int32_t BattlePlacement::getPartySlot() const {
    if (row_ == nullptr) return -1;
    const std::int32_t slot = std::int32_t(kindWord() >> 8 & 0xF);
    // Sign-extends the four-bit field: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    return slot >= 8 ? slot - 16 : slot;
}

std::int32_t BattlePlacement::getValue12() const {
    return row_ != nullptr ? std::int32_t(kindWord() >> 12 & 0xFF) : 0;
}

std::int32_t BattlePlacement::getValue20() const {
    return row_ != nullptr ? std::int32_t(kindWord() >> 20 & 0x3) : 0;
}

// The row holds two sets of angle and position; the shifted bit set by enemyPlacement chooses
// between them, here and in getPosition alike, so both come from the same set.
float BattlePlacement::getAngle() const {
    if (row_ == nullptr) return 0.0f;
    return field::readFloat(row_, placementLayouts()[isShifted() ? PI("fShiftAngle") : PI("fAngle")]);
}

Vector BattlePlacement::getPosition() const {
    if (row_ == nullptr) return Vector(0.0f, 0.0f, 0.0f, 1.0f);
    const SheetFields& f = placementLayouts();
    const bool s = isShifted();
    return Vector(field::readFloat(row_, f[s ? PI("fShiftPosX") : PI("fPosX")]),
                  field::readFloat(row_, f[s ? PI("fShiftPosY") : PI("fPosY")]),
                  field::readFloat(row_, f[s ? PI("fShiftPosZ") : PI("fPosZ")]), 1.0f);
}

// Keeps the row pointer and not a copy of the row, so the placement can be read only while the
// sheet's data stays where it is.
void BattlePlacement::set(const std::uint8_t* row, const FixedName& rowName, const FixedName& charaSpec,
                          std::uint32_t bits) {
    row_ = row;
    rowName_ = rowName;
    spec_ = charaSpec;
    bits_ = bits;
}

// Returns 0 on success and -1 when there is no row. Each call starts the flags, party count and
// shift over, so one object can be loaded again for another scene.
std::int32_t BattleSceneInfo::load(std::int32_t sceneNumber, std::int32_t repeatCount) {
    const FixedName name = sceneName(sceneNumber);
    const std::uint8_t* row = sceneNumber >= 0 ? findResidentRow(kSheetBattleScene, name) : nullptr;
    flags_ = 0;
    partyCount_ = 0;
    shift_ = false;
    // Unbinds the old row and zeroes the counts, so nothing of an earlier scene remains. A
    // negative number ends here without a report; only a number that should have had a row is
    // reported.
    if (row == nullptr) {
        Hold hold;
        bindRecord(nullptr, FixedName{});
        sceneNumber_ = -1;
        enemyCount_ = placementCount_ = repeatCount_ = 0;
        if (sceneNumber >= 0)
            reportDebugError(nullptr, kSource, 211, kRoleSceneData,
                             "バトルシーンデータ<btsc%05d>がロードされていません", sceneNumber);
        return -1;
    }
    {
        Hold hold;
        // The binding has to come before the enemy count below, because getEnemySpec reads the
        // bound record and gives empty names without one.
        bindRecord(row, name);
    }
    sceneNumber_ = sceneNumber;
    if (R::u(row, FI("u1ForceFindPlayer")) != 0) flags_ |= kSceneForceFindPlayer;
    if (R::u(row, FI("u1NoMove")) != 0) flags_ |= kSceneNoMove;
    if (R::u(row, FI("u1NoEnhanceDeathZone")) != 0) flags_ |= kSceneNoEnhanceDeathZone;
    position_ = Vector(R::f(row, FI("fForcePopPositionX")), R::f(row, FI("fForcePopPositionY")),
                       R::f(row, FI("fForcePopPositionZ")), 1.0f);
    // Assumes all ten are filled, then cuts at the first gap: with specs 1, 2 and 4 set and 3
    // empty, the count is 2 and spec 4 is not counted.
    enemyCount_ = kBattleSceneEnemySpecs;
    for (std::int32_t i = 0; i < kBattleSceneEnemySpecs; ++i) {
        if (getEnemySpec(i).isEmpty()) {
            enemyCount_ = i;
            break;
        }
    }

    const PlacementSheet enemies(placementSheetName(row, FI("s8BtChEntryId"), sceneNumber));
    const std::int32_t m = enemies.count(true);
    // An enemy needs both a spec and a placement row, so five specs with three enemy rows make
    // three enemies. A missing sheet gives m = 0 and therefore no enemies.
    if (m < enemyCount_) enemyCount_ = m;
    // How many enemies stand there at the start; 0 means all of them. With three enemies, a value
    // of 2 places two and a value of 6 is reported and lowered to three.
    const std::int32_t initial = std::int32_t(R::u(row, FI("u4BtChInitSetNum")));
    if (initial != 0) {
        if (enemyCount_ < initial) {
            placementCount_ = enemyCount_;
            reportDebugError(nullptr, kSource, 146, kCodePlacement,
                             "配置情報数がキャラ数より多いのでキャラ数に合わせます");
        } else {
            placementCount_ = initial;
        }
    } else {
        placementCount_ = enemyCount_;
    }
    // A negative request repeats nothing.
    repeatCount_ = placementCount_ != 0 && repeatCount > 0 ? repeatCount : 0;
    if (enemies.exists()) {
        if (m < placementCount_) {
            placementCount_ = m;
            repeatCount_ = 0;
            reportDebugError(nullptr, kSource, 165, kCodePlacement,
                             "配置情報数が配置キャラ数より少ないので配置キャラ数を減らします");
        } else if (repeatCount_ != 0 && m < placementCount_ + repeatCount_) {
            // Repeats take up placement rows of their own, so they are limited to the rows left
            // over: 3 placed, 4 repeats and 5 rows leave 2 repeats.
            repeatCount_ = m - placementCount_;
            reportDebugError(nullptr, kSource, 170, kCodePlacement,
                             "配置情報数が配置リピートキャラ数より少ないので配置キャラ数を減らします");
        }
    }
    const std::int32_t placed = placementCount_ + repeatCount_;
    // Only an even number of placed enemies, repeats included, uses the shifted positions, and the
    // row can turn that off: 4 shifts, 5 does not, and 10 is excepted.
    shift_ = R::u(row, FI("u1EvenNoShift")) == 0 && placed % 2 == 0 && placed != 10;
    // Counts the rows of kind 0, the opposite test to the enemy count, so it also works when both
    // sides share one sheet.
    partyCount_ = PlacementSheet(placementSheetName(row, FI("s8PartyEntryId"), sceneNumber)).count(false);
    return 0;
}

// The row stores the negative, so the test is reversed here and in hasEnding; without a record
// both still answer false, like the other yes/no queries below.
bool BattleSceneInfo::hasOpening() const {
    return record() != nullptr && R::u(record(), FI("u1NoOpening")) == 0;
}
bool BattleSceneInfo::hasEnding() const {
    return record() != nullptr && R::u(record(), FI("u1NoEnding")) == 0;
}
bool BattleSceneInfo::isSeamless() const {
    return record() != nullptr && R::u(record(), FI("u1Seamless")) != 0;
}
bool BattleSceneInfo::hidesResult() const {
    return record() != nullptr && R::u(record(), FI("u1NoDispResult")) != 0;
}
bool BattleSceneInfo::continuesFromPrevious() const {
    return record() != nullptr && R::u(record(), FI("u1ContFromPrev")) != 0;
}
bool BattleSceneInfo::continuesToNext() const {
    return record() != nullptr && R::u(record(), FI("u1ContToNext")) != 0;
}
bool BattleSceneInfo::getFlag0() const {
    return record() != nullptr && R::u(record(), FI("u1Flag0")) != 0;
}
bool BattleSceneInfo::getFlag1() const {
    return record() != nullptr && R::u(record(), FI("u1Flag1")) != 0;
}
bool BattleSceneInfo::getFlag2() const {
    return record() != nullptr && R::u(record(), FI("u1Flag2")) != 0;
}
bool BattleSceneInfo::getFlag3() const {
    return record() != nullptr && R::u(record(), FI("u1Flag3")) != 0;
}
std::int32_t BattleSceneInfo::getFinishType() const {
    return record() != nullptr ? std::int32_t(R::u(record(), FI("u4FinType"))) : 0;
}

// A number above 20 is reported and read as 0, the same answer as without a record: 20 passes, 21
// gives 0.
std::int32_t BattleSceneInfo::getTutorialNumber() const {
    if (record() == nullptr) return 0;
    const std::int32_t n = std::int32_t(R::u(record(), FI("u6TutNo")));
    if (n <= kMaxTutorialNumber) return n;
    reportDebugError(nullptr, kSource, 654, kRoleBattlePlanner,
                     "チュートリアル番号が最大値を超えています<%d>", n);
    return 0;
}

// There is a single condition, so any index but 0 is reported. The result is false for condition 0
// as well, but out has been filled by then; it stays untouched only on the earlier returns.
bool BattleSceneInfo::getFinishCondition(BattleFinishCondition* out, std::int32_t index) const {
    if (index != 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                         "finish condition %d of a battle scene", index);
        return false;
    }
    if (record() == nullptr || out == nullptr) return false;
    out->condition = std::int32_t(R::u(record(), FI("u4FinCond0")));
    out->argument = R::i(record(), FI("i16FinCondArg0"));
    out->entry = R::name(record(), FI("sFinCondEntry0"));
    return out->condition != 0;
}

// True means that the record was read, not that something drops: the item may be empty and the
// count 0, so callers have to look at the fields.
bool BattleSceneInfo::getDrop(BattleSceneDrop* out, std::int32_t index) const {
    if (index != 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "drop %d of a battle scene", index);
        return false;
    }
    if (record() == nullptr || out == nullptr) return false;
    out->item = R::name(record(), FI("sDropItem0"));
    out->count = std::int32_t(R::u(record(), FI("u8NumDrop0")));
    out->chance = std::int32_t(R::u(record(), FI("u16DropProb0")));
    out->rare = R::u(record(), FI("u1RareDrop0")) != 0;
    return true;
}

// The text goes through "%s" so that percent signs in the data are not taken as formats; it is cut
// to size and always terminated.
void BattleSceneInfo::getDebugText(char* out, std::size_t size) const {
    if (out == nullptr || size == 0) return;
    std::snprintf(out, size, "%s", record() != nullptr ? R::text(record(), FI("sDebugStr")) : "");
}

FixedName BattleSceneInfo::getMapSetName() const {
    return record() != nullptr ? R::name(record(), FI("sMapSetId0")) : FixedName{};
}
FixedName BattleSceneInfo::getMapSetName2() const {
    return record() != nullptr ? R::name(record(), FI("sMapSetId1")) : FixedName{};
}
FixedName BattleSceneInfo::getBattleSpaceName() const {
    return record() != nullptr ? R::name(record(), FI("sBtSpaceId")) : FixedName{};
}

// An index outside 0..9 gives an empty name, which enemyPlacement relies on when a sheet has more
// enemy rows than there are specs.
FixedName BattleSceneInfo::getEnemySpec(std::int32_t index) const {
    if (record() == nullptr || index < 0 || index >= kBattleSceneEnemySpecs) return FixedName{};
    return index == 0 ? R::name(record(), kEnemySpecFields[0])
                      : R::listName(record(), kEnemySpecFields[index]);
}

// Here i counts enemy rows only; party rows and short rows are passed over without using up a
// number.
bool BattleSceneInfo::enemyPlacement(BattlePlacement* out, std::int32_t i) const {
    const PlacementSheet sheet(placementSheetName(record(), FI("s8BtChEntryId"), sceneNumber_));
    std::int32_t j = 0;
    for (std::int32_t r = 0; r < sheet.rowCount(); ++r) {
        const std::uint8_t* row = sheet.row(r);
        if (row == nullptr || (PlacementSheet::kind(row) & 0xFF) == 0) continue;
        if (j++ != i) continue;
        std::int32_t specIndex = i;
        // Repeats reuse the last initial enemy's spec, and later entries step back by the number
        // of repeats. With 3 placed and 2 repeats, rows 0 to 5 take specs 0, 1, 2, 2, 2, 3.
        if (i >= placementCount_ && repeatCount_ != 0)
            specIndex = i - placementCount_ < repeatCount_ ? placementCount_ - 1 : i - repeatCount_;
        std::uint32_t bits = isPlaced(i) ? BattlePlacement::kPlaced : 0;
        if (shift_ && i < sheet.rowCount() - 1) bits |= BattlePlacement::kShifted;
        out->set(row, sheet.rowName(r), getEnemySpec(specIndex), bits);
        return true;
    }
    return false;
}

// Finds the row by the slot stored in it, not by its position in the sheet. With two rows of the
// same slot the first wins; a slot that no row holds gives false.
bool BattleSceneInfo::partyPlacement(BattlePlacement* out, std::int32_t slot) const {
    const PlacementSheet sheet(placementSheetName(record(), FI("s8PartyEntryId"), sceneNumber_));
    for (std::int32_t r = 0; r < sheet.rowCount(); ++r) {
        const std::uint8_t* row = sheet.row(r);
        if (row == nullptr || (PlacementSheet::kind(row) & 0xFF) != 0) continue;
        BattlePlacement candidate;
        // The spec stays empty for party rows, so getPlacementSpec returns an empty name for them.
        candidate.set(row, sheet.rowName(r), FixedName{}, BattlePlacement::kPlaced);
        if (candidate.getPartySlot() != slot) continue;
        *out = candidate;
        return true;
    }
    return false;
}

// Clears out before any other check, so a failed call leaves an empty placement and not the
// previous one.
bool BattleSceneInfo::getPlacement(BattlePlacement* out, std::int32_t i) const {
    if (out == nullptr) return false;
    out->clear();
    if (record() == nullptr || i < 0) return false;
    // With 4 party rows, index 3 is party slot 3 and index 5 is enemy row 1. There is no upper
    // bound here: an index too large runs out of rows and gives false.
    return i < partyCount_ ? partyPlacement(out, i) : enemyPlacement(out, i - partyCount_);
}

// The result of getPlacement can be ignored, because a failure leaves p cleared.
FixedName BattleSceneInfo::getPlacementSpec(std::int32_t i) const {
    BattlePlacement p;
    getPlacement(&p, i);
    return p.getSpec();
}

FixedName BattleSceneInfo::getPlacementBookName(std::int32_t i) const {
    const FixedName charaSpec = getPlacementSpec(i);
    for (const BookAlias& alias : kBookAliases)
        if (charaSpec == FixedName::fromText(alias.model)) return FixedName::fromText(alias.book);
    return charaSpec;
}

// out must have room for kBattleSceneCollectCapacity names. Party members come first, then the
// enemies in placement order; a name that occurs twice is stored twice, and the return value is
// the number stored.
std::int32_t BattleSceneInfo::collect(FixedName* out, bool withParty, bool charaSpecs) const {
    if (out == nullptr) return 0;
    std::int32_t n = 0;
    bool full = false;
    auto add = [&](const FixedName& name) {
        if (n < kBattleSceneCollectCapacity) {
            out[n++] = name;
        } else if (!full) {
            // Further names are dropped, and the flag keeps the report to one per call however
            // many there are.
            full = true;
            reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                             "バトルシーン<btsc%05d>のスペックが%d個を超えています", sceneNumber_,
                             kBattleSceneCollectCapacity);
        }
    };
    if (withParty) {
        std::int32_t members[kBattleMemberCount];
        const std::int32_t count = getBattleMemberCharas(members, kBattleMemberCount);
        for (std::int32_t i = 0; i < count && i < kBattleMemberCount; ++i) {
            DatabaseCharaHandle chara(members[i]);
            add(charaSpecs ? chara.getCharaSpec() : chara.getBattleCharaSpec());
        }
    }
    for (std::int32_t i = 0; i < getTotalCount(); ++i) {
        BattlePlacement p;
        // Party rows are skipped because the members were taken above from the actual party, and
        // only when withParty asks for them.
        if (!getPlacement(&p, i) || p.getKind() == 0) continue;
        // An enemy whose spec has no resident row is left out in both modes, so the result can be
        // shorter than the number of enemies.
        const std::uint8_t* specRow = findResidentRow(kSheetBattleCharaSpec, p.getSpec());
        if (specRow == nullptr) continue;
        add(charaSpecs ? SheetReader<ds::schema::kBtChspecFields, kSheetBattleCharaSpec>::name(specRow, 0)
                       : p.getSpec());
    }
    return n;
}

std::int32_t BattleSceneInfo::collectBattleSpecs(FixedName* out, bool withParty) const {
    return collect(out, withParty, false);
}

std::int32_t BattleSceneInfo::collectCharaSpecs(FixedName* out, bool withParty) const {
    return collect(out, withParty, true);
}

// Flat lookups.

std::int32_t findBattleSceneInfo(std::int32_t scene, BattleSceneInfo* out, FixedName* name, std::int32_t /*flag*/,
                                 std::int32_t* count) {
    // Stays -1 when out is null, so the result == 0 tests below also guarantee that out may be
    // used.
    std::int32_t result = -1;
    if (out != nullptr) result = out->load(scene, 0);
    if (name != nullptr) *name = result == 0 ? out->getStoredName() : FixedName{};
    if (count != nullptr) *count = result == 0 ? out->getTotalCount() : 0;
    return result;
}

// Returns the scene sheet itself, and only when the scene's row and both of its placement sheets
// are present; one missing piece gives null.
ds::Datasheet* findBattleSceneSheet(std::int32_t scene) {
    if (scene < 0) return nullptr;
    const std::uint8_t* row = findResidentRow(kSheetBattleScene, sceneName(scene));
    if (row == nullptr) return nullptr;
    if (!PlacementSheet(placementSheetName(row, FI("s8BtChEntryId"), scene)).exists() ||
        !PlacementSheet(placementSheetName(row, FI("s8PartyEntryId"), scene)).exists())
        return nullptr;
    return getResidentDatasheet(kSheetBattleScene);
}

namespace {
bool gSceneValueSaid = false;
bool gScenePositionsSaid = false;
bool gSceneFlagSaid = false;

// Each caller passes its own flag, so each of the three functions below logs once per run however
// often it is called.
void sayOnce(bool* said, const char* what) {
    if (*said) return;
    *said = true;
    debugPrintf("[DB] %s: the scene row has no such field; answered absent\n", what);
}
}  // namespace

// Sets the output to 0 before answering false, so a caller that ignores the result still reads a
// defined value. The other arguments have no effect.
bool getBattleSceneValue(std::int32_t* out, std::int32_t, const FixedName*, std::int32_t) {
    if (out != nullptr) *out = 0;
    sayOnce(&gSceneValueSaid, "getBattleSceneValue");
    return false;
}

bool getBattleScenePositions(Vector* first, Vector* second, std::int32_t) {
    // All four components are 0, unlike getPosition, whose fourth is 1 even when unbound.
    if (first != nullptr) *first = Vector{0.0f, 0.0f, 0.0f, 0.0f};
    if (second != nullptr) *second = Vector{0.0f, 0.0f, 0.0f, 0.0f};
    sayOnce(&gScenePositionsSaid, "getBattleScenePositions");
    return false;
}

bool isBattleSceneFlagged(std::int32_t) {
    sayOnce(&gSceneFlagSaid, "isBattleSceneFlagged");
    return false;
}

// Follows the chain from scene row to enemies to battle spec to character and stops at the first
// broken link, with the reason in why. On success why is not written; mapSet must not be null.
bool checkBattleSceneData(std::int32_t scene, char* why, std::size_t size, FixedName* mapSet) {
    constexpr std::int32_t kSheetCharaSpec = 18;  // "r_charaspec"
    *mapSet = FixedName{};
    const FixedName name = sceneName(scene);
    if (scene < 0 || findResidentRow(kSheetBattleScene, name) == nullptr) {
        if (scene < 0)
            std::snprintf(why, size, "it names no battle scene");
        else
            std::snprintf(why, size, "no battle scene row <%s>", name.c_str());
        return false;
    }
    BattleSceneInfo info;
    // The row was found above, so this load binds it. mapSet is filled before the enemy checks and
    // therefore holds the scene's map even when one of them fails.
    info.load(scene, 0);
    *mapSet = info.getMapSetName();
    if (info.getEnemyCount() <= 0) {
        std::snprintf(why, size, "battle scene <%s> places no enemy (its placement sheet is missing or empty)",
                      name.c_str());
        return false;
    }
    // The enemy count already ends at the first empty spec, so each name checked here is
    // non-empty.
    for (std::int32_t i = 0; i < info.getEnemyCount(); ++i) {
        const FixedName spec = info.getEnemySpec(i);
        const BattleCharaSpecInfo battleSpec(spec);
        if (!battleSpec.isBound()) {
            std::snprintf(why, size, "battle scene <%s>: no battle chara spec <%s>", name.c_str(), spec.c_str());
            return false;
        }
        const FixedName chara = battleSpec.getCharaSpecName();
        if (findResidentRow(kSheetCharaSpec, chara) == nullptr) {
            std::snprintf(why, size, "battle scene <%s>: battle chara spec <%s> names no character <%s>", name.c_str(),
                          spec.c_str(), chara.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace vireo::db
