/*
 * Binds one row of the damage source sheet and hands out its columns as typed values.
 * BattleDamageSourceInfo finds its row by label or row number under a Hold and caches the row id,
 * which has to be worked out again whenever the binding changes. The getters are templates shared
 * with BattleDamageSourceRow: each takes the row from fieldRow, picks a column by its schema name
 * and returns it with little or no conversion. getEffectData goes further and passes what it read
 * through the effect and technique sound replacements.
 */
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/effect/EffectSubstitution.h>
#include <app/common/sound/TechniqueSound.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::db {
namespace {
using R = SheetReader<ds::schema::kDamageSourceFields, kSheetDamageSource>;
// Finds a column by its schema name, so the getters do not depend on column numbers written by
// hand. The constexpr tables below need this lookup to work at compile time.
#define FI(name) fieldIndex(ds::schema::kDamageSourceFields, name)
// Marks a table entry that has no column. It is the largest size_t, so it must be tested for
// before the entry is used as a field index.
constexpr std::size_t kNone = ~std::size_t(0);
constexpr const char* kSource = "src/app/common/db/DatabaseBattleDamageSource";
constexpr std::uint32_t kRoleBattlePlanner = 19;

// Row names that isSpecialLabel accepts by exact match. The "_1" variants are entries of their own
// because no prefix matching is done.
const char* const kSpecialLabels[] = {"m387_ac020", "m387_ac020_1", "m387_ac021", "m387_ac021_1",
                                      "m387_ac025", "m387_ac025_1", "m387_ac026", "m387_ac026_1",
                                      "m387_ac320", "m387_ac320_1", "m387_ac321", "m387_ac321_1"};
}  // namespace

// An unknown label leaves rowId_ at -1 and is reported. An empty label gives the same -1 without a
// report.
BattleDamageSourceInfo::BattleDamageSourceInfo(const FixedName& label) {
    // Lives to the end of the constructor, so the binding and the row id lookup happen under the
    // same hold.
    Hold hold;
    if (assignHeld(label)) {
        rowId_ = computeRowId();
    } else {
        rowId_ = -1;
        if (!label.isEmpty())
            reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                             "ダメージそーすラベル<%.16s>が見つかりません", label.chars);
    }
}

// Binds by row number, then fetches the row's name, because computeRowId searches with the stored
// name. A missing sheet, a row that does not resolve and a failed name lookup all end in
// bindRecord with a null row.
BattleDamageSourceInfo::BattleDamageSourceInfo(std::int32_t rowNumber) {
    Hold hold;
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDamageSource);
    const std::uint8_t* row =
        sheet != nullptr ? checkedRow(kSheetDamageSource, sheet, sheet->getRecordById(rowNumber, true))
                         : nullptr;
    FixedName label{};
    // The null test must come first: a non-null row implies a non-null sheet, which the name
    // lookup dereferences.
    if (row != nullptr && sheet->getRowNameById(&label, rowNumber, true) < 0) row = nullptr;
    bindRecord(row, label);
    // The id comes from a search by name and not straight from rowNumber, the same way as when
    // binding by label.
    rowId_ = computeRowId();
}

// The id is copied along with the binding, so no new search by name is made.
BattleDamageSourceInfo::BattleDamageSourceInfo(const BattleDamageSourceInfo& other) : Base(other) {
    Hold hold;
    rowId_ = other.rowId_;
}

// The base binding and rowId_ describe the same row and must be copied together. Another cached
// member would have to be added both here and in the copy constructor.
BattleDamageSourceInfo& BattleDamageSourceInfo::operator=(const BattleDamageSourceInfo& other) {
    Base::operator=(other);
    Hold hold;
    rowId_ = other.rowId_;
    return *this;
}

// Rebinds the record to another label and returns whether that worked. Unlike the label
// constructor it makes no report of its own, so the caller has to look at the result.
bool BattleDamageSourceInfo::assign(const FixedName& label) {
    Hold hold;
    const bool bound = assignHeld(label);
    // Recomputed after a failure too, so the id always follows from the current binding and not
    // from the previous label.
    rowId_ = computeRowId();
    return bound;
}

// Must run after binding, since it works from the bound state and the stored name. An unbound
// record, an empty name or an absent sheet gives -1 without a search.
std::int32_t BattleDamageSourceInfo::computeRowId() const {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDamageSource);
    if (!isBound() || getStoredName().isEmpty() || sheet == nullptr) return -1;
    return sheet->findIdByName(getStoredName(), true);
}

// Converts a count of sixtieths of a second to milliseconds, rounding down: 30 gives 500 and 1
// gives 16. Multiplying first keeps the precision, and the 12-bit maximum of 4095 gives 4095000
// before the division, which still fits in 32 bits.
template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getGroundHitEffectTimeMs() const {
    return std::int32_t(R::u(fieldRow(), FI("u12GHitEffTime")) * 1000 / 60);
}

// The three axes are separate columns. The fourth component is a constant 1 and not sheet data.
template <class Source>
typename BattleDamageSourceFields<Source>::Vector BattleDamageSourceFields<Source>::getObstacleSize() const {
    const std::uint8_t* row = fieldRow();
    return {R::f(row, FI("f16/128HitObstacleSizeX")), R::f(row, FI("f16/128HitObstacleSizeY")),
            R::f(row, FI("f16/128HitObstacleSizeZ")), 1.0f};
}

// Built like getObstacleSize, with the fourth component again fixed at 1.
template <class Source>
typename BattleDamageSourceFields<Source>::Vector BattleDamageSourceFields<Source>::getObstacleOffset()
    const {
    const std::uint8_t* row = fieldRow();
    return {R::f(row, FI("f16/128HitObstacleOfsX")), R::f(row, FI("f16/128HitObstacleOfsY")),
            R::f(row, FI("f16/128HitObstacleOfsZ")), 1.0f};
}

// The signed value is written through out without a null test, so the caller must pass a valid
// pointer.
template <class Source>
void BattleDamageSourceFields<Source>::getRand(std::int32_t* out) const {
    *out = R::i(fieldRow(), FI("i8Rand"));
}

// Also writes through out unconditionally, but the value is unsigned: 14 bits give 0 to 16383.
template <class Source>
void BattleDamageSourceFields<Source>::getBloodDamageCoef(std::uint32_t* out) const {
    *out = R::u(fieldRow(), FI("u14BloodDamageCoef"));
}

// Gathers the effect, argument, position and sound of one slot, 0 to 5, then applies the
// replacements. The caller may therefore receive an effect, argument or sound that differs from
// what the row holds.
template <class Source>
void BattleDamageSourceFields<Source>::getEffectData(BattleDamageSourceEffectRequest* out,
                                                     std::int32_t slot) const {
    struct Slot {
        std::size_t effect, argument, position, sound;
    };
    // The order is the slot number callers pass: 0 shot, 1 bind, 2 hit, 3 the sGHit columns, 4 the
    // columns numbered 1, 5 user. Slot 3 has no position column, hence kNone.
    static constexpr Slot kSlots[6] = {
        {FI("sShotEffectId"), FI("iShotEffectArg"), FI("u14ShotEffectPos"), FI("sShotSoundId")},
        {FI("sBindEffectId"), FI("iBindEffectArg"), FI("u14BindEffectPos"), FI("sBindSoundId")},
        {FI("sHitEffectId"), FI("iHitEffectArg"), FI("u14HitEffectPos"), FI("sHitSoundId")},
        {FI("sGHitEffId"), FI("iGHitEffArg"), kNone, FI("sGHitSndId0")},
        {FI("sEffId1"), FI("iEffArg1"), FI("u14EffPos1"), FI("sSndId1")},
        {FI("sUserEffId0"), FI("iUserEffArg0"), FI("u14UserEffPos0"), FI("sUserSndId0")},
    };
    // The check comes before the table is indexed, and its limit has to stay equal to the length
    // of kSlots.
    checkFieldIndex(slot, 6, "BattleDamageSourceInfo::getEffectData");
    const Slot& s = kSlots[slot];
    const std::uint8_t* row = fieldRow();
    *out = {};
    out->effect = R::name(row, s.effect);
    out->argument = R::i(row, s.argument);
    // Slot 3 reports position 0, so a caller cannot tell a missing column from a stored 0 by this
    // value alone.
    out->position = s.position == kNone ? 0 : R::u(row, s.position);
    out->sound = R::name(row, s.sound);
    // Works on the output in place and may change the effect, its argument and its sound. It has
    // to run before the technique lookup, so that a sound put in here is also tested for the
    // "tech" prefix.
    effect::substituteEffect(out->effect, &out->effect, &out->argument, &out->sound);
    // Only the first four characters are compared, and case matters: "tech_a" is looked up,
    // "Tech_a" is not.
    if (std::strncmp(out->sound.chars, "tech", 4) == 0) {
        FixedName replacement{};
        // The result goes to a local first, so the sound stays as it was when the lookup finds
        // nothing.
        if (sound::findTechniqueSound(out->sound, &replacement)) out->sound = replacement;
    }
}

// True if the row sets u1RsvFlag11, whatever its name, or if its stored name is in kSpecialLabels.
// A row named "m387_ac021" thus qualifies with the flag at 0, while "m387_ac022" needs the flag.
bool BattleDamageSourceInfo::isSpecialLabel() const {
    if (R::u(record(), FI("u1RsvFlag11")) != 0) return true;
    for (const char* label : kSpecialLabels)
        if (getStoredName() == FixedName::fromText(label)) return true;
    return false;
}

// The fourth reaction argument is text, so it has its own getter; getHitReactArg covers the
// numeric arguments 0 to 2.
template <class Source>
const char* BattleDamageSourceFields<Source>::getHitReactArg3() const {
    const std::uint8_t* row = fieldRow();
    return R::text(row, FI("sHitReactArg3"));
}

template <class Source>
const char* BattleDamageSourceFields<Source>::getGenGenerate() const {
    return R::text(fieldRow(), FI("sGenGenerate"));
}

// Reads a different column from getHitGenerateSub. Neither getter falls back to the other, so a
// caller that wants both must ask for both.
template <class Source>
const char* BattleDamageSourceFields<Source>::getHitGenerate() const {
    const std::uint8_t* row = fieldRow();
    return R::text(row, FI("sHitGenerate"));
}

template <class Source>
const char* BattleDamageSourceFields<Source>::getHitGenerateSub() const {
    const std::uint8_t* row = fieldRow();
    return R::text(row, FI("sHitGenerateSub"));
}

// Columns with a width after the "s" are read through the list readers listName and listText,
// while plain "s" columns use text or name. Keep the reader matched to the column when adding a
// getter.
template <class Source>
FixedName BattleDamageSourceFields<Source>::getMultiHitUpgrade() const {
    const std::uint8_t* row = fieldRow();
    return R::listName(row, FI("s10MultiHitUpgrade"));
}

template <class Source>
FixedName BattleDamageSourceFields<Source>::getBindCharaSpec() const {
    const std::uint8_t* row = fieldRow();
    return R::listName(row, FI("s8BindCharaSpec"));
}

// Uses listText and returns a character pointer, whereas getProgramId reads its column with
// listName and returns a FixedName by value.
template <class Source>
const char* BattleDamageSourceFields<Source>::getScriptId() const {
    const std::uint8_t* row = fieldRow();
    return R::listText(row, FI("s16ScriptId"));
}

template <class Source>
FixedName BattleDamageSourceFields<Source>::getProgramId() const {
    const std::uint8_t* row = fieldRow();
    return R::listName(row, FI("s16ProgramId"));
}

// The two guard sources have a getter each instead of an index, so no range check is involved.
template <class Source>
FixedName BattleDamageSourceFields<Source>::getGuardDamageSource0() const {
    const std::uint8_t* row = fieldRow();
    return R::listName(row, FI("s16GdDamSrcId0"));
}

template <class Source>
FixedName BattleDamageSourceFields<Source>::getGuardDamageSource1() const {
    const std::uint8_t* row = fieldRow();
    return R::listName(row, FI("s16GdDamSrcId1"));
}

// A raw 4-bit code, 0 to 15. No mapping or validation is done here, so callers must cope with each
// value the column can hold.
template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getType() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4Type"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getExType() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4ExType"));
}

// Signed, so the 8-bit column gives -128 to 127 and callers must allow for a negative coefficient.
template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getStatusDependCoef() const {
    const std::uint8_t* row = fieldRow();
    return R::i(row, FI("i8StatusDependCoef"));
}

// A signed 20-bit column, -524288 to 524287. It needs the 32-bit return type and would be cut off
// in a 16-bit variable.
template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getPower() const {
    const std::uint8_t* row = fieldRow();
    return R::i(row, FI("i20Power"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getPowType() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4PowType"));
}

// Returned separately from getPower and not applied to it; combining the two is left to the
// caller.
template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getPowMod() const {
    const std::uint8_t* row = fieldRow();
    return R::i(row, FI("i16PowMod"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getAddEffKind() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u3AddEffKind"));
}

// One-bit columns are read as unsigned and compared with 0. As a signed one-bit field a set flag
// would be -1, so the test against 0 is the form to keep.
template <class Source>
bool BattleDamageSourceFields<Source>::isSpLimitOver() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1SpLimitOver")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isHitByExEff() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1HitByExEff")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isDependExEff0() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1DependExEff0")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isAbleDg() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1AbleDg")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isAbleCt() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1AbleCt")) != 0;
}

// Independent of isNoOwDamPop: each reads its own bit, and neither implies the other here.
template <class Source>
bool BattleDamageSourceFields<Source>::isNoDamPop() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoDamPop")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isNoOwDamPop() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoOwDamPop")) != 0;
}

// The enemy, friend, self and non-target flags are separate bits, so one row can set several of
// them or none. No getter looks at the others.
template <class Source>
bool BattleDamageSourceFields<Source>::isHitEnemy() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1HitEnemy")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isHitFriend() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1HitFriend")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isHitSelf() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1HitSelf")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isHitNonTarget() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1HitNonTarget")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isHitBG() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1HitBG")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isHitDeadTg() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1HitDeadTg")) != 0;
}

// Opposite in sense to isHitDeadTg but not its inverse: these are two columns, and a row may set
// both, either or neither.
template <class Source>
bool BattleDamageSourceFields<Source>::isNoHitAliveTg() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoHitAliveTg")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isNoHitTarget() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoHitTarget")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isSustainEndHit() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1SustainEndHit")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isClearOnClack() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1ClearOnClack")) != 0;
}

// The flag getters keep the column numbers, which have gaps. Flag 11 has no getter in this group
// because isSpecialLabel reads it directly.
template <class Source>
bool BattleDamageSourceFields<Source>::getRsvFlag0() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1RsvFlag0")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::getRsvFlag1() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1RsvFlag1")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::getRsvFlag3() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1RsvFlag3")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::getRsvFlag4() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1RsvFlag4")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::getRsvFlag5() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1RsvFlag5")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::getRsvFlag7() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1RsvFlag7")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::getRsvFlag10() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1RsvFlag10")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isEncPowUp() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1EncPowUp")) != 0;
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getTargetKindEx() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u3TargetKindEx"));
}

// Three bits, so 0 to 7. It is read on its own, without regard to the hit flags above.
template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getNumGen() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u8NumGen"));
}

// Zero is a possible result; it is handed back unchanged and not raised to 1.
template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getCrackVal() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u8CrackVal"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getHitReaction() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4HitReaction"));
}

// Float columns go through R::f, which gives the finished value, so callers must not scale it by
// the 128 in the column name again.
template <class Source>
float BattleDamageSourceFields<Source>::getHitReactParam() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("f16/128HitReactParam"));
}

template <class Source>
float BattleDamageSourceFields<Source>::getAirHitHeight() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("f16/128AirHitHeight"));
}

template <class Source>
float BattleDamageSourceFields<Source>::getAirHitTime() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("f16/128AirHitTime"));
}

// A 5-bit code, 0 to 31, one bit wider than the one from getDamPosCalc, which ends at 15.
template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getDamDirCalc() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u5DamDirCalc"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getDamPosCalc() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4DamPosCalc"));
}

// The stored count is returned as it is. Only getGroundHitEffectTimeMs converts to milliseconds,
// so the two results cannot be compared directly.
template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getSustainFrame() const {
    const std::uint8_t* row = fieldRow();
    return R::i(row, FI("i16SustainFrame"));
}

// Signed 16-bit and not clamped, so a negative delay in the sheet reaches the caller.
template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getDelay() const {
    const std::uint8_t* row = fieldRow();
    return R::i(row, FI("i16Delay"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getMultiHitType() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u3MultiHitType"));
}

// Unsigned, 0 to 65535, while getMultiHitLimit is signed. Mixing the two in one expression needs
// care with conversions.
template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getMultiHitInterval() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u16MultiHitInterval"));
}

// A signed 12-bit column, -2048 to 2047. Negative values are passed on without any special
// treatment.
template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getMultiHitLimit() const {
    const std::uint8_t* row = fieldRow();
    return R::i(row, FI("i12MultiHitLimit"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getMultiHitUpgradeCount() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u8MultiHitUpgradeCount"));
}

// A flag despite the word count in its name; the numeric count is in getMultiHitUpgradeCount.
template <class Source>
bool BattleDamageSourceFields<Source>::isMultiHitCount() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1MultiHitCount")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isMultiHitUgCount() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1MultiHitUgCount")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isMultiHitUgCtExGuard() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1MultiHitUgCtExGuard")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isDependFlag() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1DependFlag")) != 0;
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getSpFxRaceNo() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4SpFxRaceNo"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getHitObstacleForm() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4HitObstacleForm"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getOfsOriginPos() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4OfsOriginPos"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getPartChar() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u3PartChar"));
}

// An unsigned 14-bit number, 0 to 16383, so there is no negative value to stand for an absent id.
template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getDependElemId() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u14DependElemId"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getTgElemId() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u14TgElemId"));
}

template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getControlType() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u3ControlType"));
}

template <class Source>
bool BattleDamageSourceFields<Source>::isBndEffSelfTg() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1BndEffSelfTg")) != 0;
}

template <class Source>
bool BattleDamageSourceFields<Source>::isGdDamInv() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1GdDamInv")) != 0;
}

template <class Source>
float BattleDamageSourceFields<Source>::getGHitBorder() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("f16/128GHitBorder"));
}

// The base and decrement break values come from two 18-bit columns, wider than the 16-bit ones
// used for the other floats.
template <class Source>
float BattleDamageSourceFields<Source>::getBaseBreakValue() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("f18/128BaseBreakValue"));
}

template <class Source>
float BattleDamageSourceFields<Source>::getBreakDecValue() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("f18/128BreakDecValue"));
}

// Accepts 0 to 2. The table turns the index into a column, so the three columns need not be
// neighbours in the schema.
template <class Source>
float BattleDamageSourceFields<Source>::getHitReactArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("f16/128HitReactArg0"), FI("f16/128HitReactArg1"),
                                              FI("f16/128HitReactArg2")};
    checkFieldIndex(index, 3, "BattleDamageSourceInfo::getHitReactArg");
    const std::uint8_t* row = fieldRow();
    return R::f(row, kFields[index]);
}

template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getScArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16ScArg0"), FI("i16ScArg1")};
    checkFieldIndex(index, 2, "BattleDamageSourceInfo::getScArg");
    const std::uint8_t* row = fieldRow();
    return R::i(row, kFields[index]);
}

// Eight signed arguments, index 0 to 7. The limit given to checkFieldIndex must match the table,
// because kFields is indexed directly afterwards.
template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getScriptArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16ScriptArg0"), FI("i16ScriptArg1"), FI("i16ScriptArg2"),
                                              FI("i16ScriptArg3"), FI("i16ScriptArg4"), FI("i16ScriptArg5"),
                                              FI("i16ScriptArg6"), FI("i16ScriptArg7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getScriptArg");
    const std::uint8_t* row = fieldRow();
    return R::i(row, kFields[index]);
}

// Has the same shape as getScriptArg but reads the i16ProgramArg columns, so index 2 here and
// index 2 there are unrelated values.
template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getProgramArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {
        FI("i16ProgramArg0"), FI("i16ProgramArg1"), FI("i16ProgramArg2"), FI("i16ProgramArg3"),
        FI("i16ProgramArg4"), FI("i16ProgramArg5"), FI("i16ProgramArg6"), FI("i16ProgramArg7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getProgramArg");
    const std::uint8_t* row = fieldRow();
    return R::i(row, kFields[index]);
}

// Accepts 0 to 7, though attributes 5 and 7 have no column. Their kNone entries keep the later
// numbers in place, so index 6 still reads u1ElemAttr6.
template <class Source>
bool BattleDamageSourceFields<Source>::getElemAttr(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u1ElemAttr0"), FI("u1ElemAttr1"),
                                              FI("u1ElemAttr2"), FI("u1ElemAttr3"),
                                              FI("u1ElemAttr4"), kNone,
                                              FI("u1ElemAttr6"), kNone};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getElemAttr");
    const std::uint8_t* row = fieldRow();
    // Indexes 5 and 7 return false here, before kNone could reach the reader as a field number.
    if (kFields[index] == kNone) return false;
    return R::u(row, kFields[index]) != 0;
}

// The ExEff getters share one numbering: index 3 reads u8ExEff3 here and the columns ending in 3
// in the power, time, coefficient and StMod getters. Pass the same index to all of them to stay on
// one entry.
template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getExEff(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u8ExEff0"), FI("u8ExEff1"), FI("u8ExEff2"), FI("u8ExEff3"),
                                              FI("u8ExEff4"), FI("u8ExEff5"), FI("u8ExEff6"), FI("u8ExEff7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getExEff");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

// Unsigned 10 bits, so 0 to 1023.
template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getExEffPow(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u10ExEffPow0"), FI("u10ExEffPow1"), FI("u10ExEffPow2"),
                                              FI("u10ExEffPow3"), FI("u10ExEffPow4"), FI("u10ExEffPow5"),
                                              FI("u10ExEffPow6"), FI("u10ExEffPow7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getExEffPow");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

// Signed, so a negative time is possible and is returned without conversion.
template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getExEffTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16ExEffTime0"), FI("i16ExEffTime1"), FI("i16ExEffTime2"),
                                              FI("i16ExEffTime3"), FI("i16ExEffTime4"), FI("i16ExEffTime5"),
                                              FI("i16ExEffTime6"), FI("i16ExEffTime7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getExEffTime");
    const std::uint8_t* row = fieldRow();
    return R::i(row, kFields[index]);
}

template <class Source>
std::int32_t BattleDamageSourceFields<Source>::getExEffCoef(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16ExEffCoef0"), FI("i16ExEffCoef1"), FI("i16ExEffCoef2"),
                                              FI("i16ExEffCoef3"), FI("i16ExEffCoef4"), FI("i16ExEffCoef5"),
                                              FI("i16ExEffCoef6"), FI("i16ExEffCoef7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getExEffCoef");
    const std::uint8_t* row = fieldRow();
    return R::i(row, kFields[index]);
}

// The one name among the ExEff columns, so it is read with listName and returned by value.
template <class Source>
FixedName BattleDamageSourceFields<Source>::getExEffStMod(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("s8ExEffStMod0"), FI("s8ExEffStMod1"), FI("s8ExEffStMod2"),
                                              FI("s8ExEffStMod3"), FI("s8ExEffStMod4"), FI("s8ExEffStMod5"),
                                              FI("s8ExEffStMod6"), FI("s8ExEffStMod7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getExEffStMod");
    const std::uint8_t* row = fieldRow();
    return R::listName(row, kFields[index]);
}

// Accepts 0 to 4 only; a loop written for the eight ExEff entries would run past this table.
template <class Source>
std::uint32_t BattleDamageSourceFields<Source>::getBreakAttribute(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BreakAttribute0"), FI("u4BreakAttribute1"),
                                              FI("u4BreakAttribute2"), FI("u4BreakAttribute3"),
                                              FI("u4BreakAttribute4")};
    checkFieldIndex(index, 5, "BattleDamageSourceInfo::getBreakAttribute");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

// The getter bodies live in this source file, so other files can link only against the
// instantiations made here. These lines must follow the definitions, and a further row source type
// would need a line of its own.
template class BattleDamageSourceFields<BattleDamageSourceInfo>;
template class BattleDamageSourceFields<BattleDamageSourceRow>;

}  // namespace vireo::db
