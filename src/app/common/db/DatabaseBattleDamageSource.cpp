/*
 * Binds an object to one row of the damage source datasheet, found by label or by row number, and
 * decodes that row's columns on request. The constructors and assign() set the binding through the
 * base class, then store the row's id, with -1 standing for no row. After that, each column getter
 * asks record() for the row and hands it, with a column index, to the shared sheet reader, so
 * decoded values are not kept between calls. Most getters return the stored value as it is; the
 * exceptions convert a time, swap effect and sound names, or answer for columns that do not exist.
 */
#include <app/common/db/DatabaseBattleDamageSource.h>

#include <cstring>

#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/effect/EffectSubstitution.h>
#include <app/common/sound/TechniqueSound.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {
namespace {
using R = SheetReader<ds::schema::kDamageSourceFields, kSheetDamageSource>;
// Turns a column name into its index in the damage source schema. The name is matched as text, so
// prefixes such as "u4" or "f16/128" are part of it. The static constexpr tables further down use
// it in their initialisers, which forces the lookup there to happen at compile time.
#define FI(name) fieldIndex(ds::schema::kDamageSourceFields, name)
// Marks a table entry that has no column behind it. The value has every bit set, so it can't
// collide with a real column index. Code that reads a table containing it must test for it before
// calling the reader.
constexpr std::size_t kNone = ~std::size_t(0);
constexpr const char* kSource = "src/app/common/db/DatabaseBattleDamageSource";
constexpr std::uint32_t kRoleBattlePlanner = 19;

// Labels that isSpecialLabel() accepts even when the row's own flag is clear. Each base label is
// paired with a "_1" variant, and both have to be listed because whole names are compared, not
// prefixes.
const char* const kSpecialLabels[] = {"m387_ac020", "m387_ac020_1", "m387_ac021", "m387_ac021_1",
                                      "m387_ac025", "m387_ac025_1", "m387_ac026", "m387_ac026_1",
                                      "m387_ac320", "m387_ac320_1", "m387_ac321", "m387_ac321_1"};
}  // namespace

// Looks the label up and reports a debug error when it isn't found. An empty label also leaves the
// id at -1 but is not reported, so an object can be built from a blank name without noise in the
// log.
BattleDamageSourceInfo::BattleDamageSourceInfo(const FixedName& label) {
    // Declared first so that it lives to the end of the body and spans both the binding and the id
    // lookup. computeRowId() takes no Hold of its own, so its callers create one beforehand.
    Hold hold;
    if (Base::assign(label)) {
        rowId_ = computeRowId();
    } else {
        rowId_ = -1;
        // The message prints at most 16 characters of the label, so printing stops there even if
        // no terminator has been met.
        if (!label.isEmpty())
            reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "ダメージそーすラベル<%.16s>が見つかりません",
                             label.chars);
    }
}

// Binds by row number instead of by label. The row's name is fetched as well, because bindRecord()
// needs both and computeRowId() later works from the stored name.
BattleDamageSourceInfo::BattleDamageSourceInfo(std::int32_t rowNumber) {
    Hold hold;
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDamageSource);
    // A missing sheet gives a null row. The code below relies on this: a non-null row implies a
    // non-null sheet, so testing the row alone is enough before the sheet is used again.
    const std::uint8_t* row = sheet != nullptr ? sheet->getRecordById(rowNumber, true) : nullptr;
    FixedName label{};
    // A row whose name can't be read is treated like a row that doesn't exist, since a negative
    // result clears the pointer.
    if (row != nullptr && sheet->getRowNameById(&label, rowNumber, true) < 0) row = nullptr;
    // Called even with a null row, so a failed lookup takes the same path as a good one and
    // reports nothing.
    bindRecord(row, label);
    // The id comes from searching for the stored name, not from copying rowNumber. If the name
    // search gave a different id, that one would be kept.
    rowId_ = computeRowId();
}

// Copies the id rather than searching the sheet again. The base part is copied in the initialiser
// list, before this Hold exists.
BattleDamageSourceInfo::BattleDamageSourceInfo(const BattleDamageSourceInfo& other) : Base(other) {
    Hold hold;
    rowId_ = other.rowId_;
}

// The base part is assigned before the Hold is taken, the same order as in the copy constructor.
// Assigning an object to itself leaves rowId_ unchanged.
BattleDamageSourceInfo& BattleDamageSourceInfo::operator=(const BattleDamageSourceInfo& other) {
    Base::operator=(other);
    Hold hold;
    rowId_ = other.rowId_;
    return *this;
}

// Rebinds an existing object and returns whether the label was found. Unlike the label constructor
// it logs nothing, so the caller has to check the result.
bool BattleDamageSourceInfo::assign(const FixedName& label) {
    Hold hold;
    const bool bound = Base::assign(label);
    // Recomputed on failure as well as success, so the id of the previous row can't linger after a
    // rebind.
    rowId_ = computeRowId();
    return bound;
}

// Finds the id of the bound row by its stored name. Returns -1 when nothing is bound, the name is
// empty or the sheet is not available; otherwise the result of the name search is passed on
// unchanged.
std::int32_t BattleDamageSourceInfo::computeRowId() const {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDamageSource);
    if (!isBound() || getStoredName().isEmpty() || sheet == nullptr) return -1;
    return sheet->findIdByName(getStoredName(), true);
}

// Converts a count of sixtieths of a second to milliseconds: 30 gives 500 and 90 gives 1500.
std::int32_t BattleDamageSourceInfo::getGroundHitEffectTimeMs() const {
    // Multiplying before dividing keeps the precision: 1 becomes 1000 / 60 = 16, while dividing
    // first would give 0. The fraction is dropped. In 32-bit unsigned arithmetic the product fits
    // for stored values up to 4294967.
    return std::int32_t(R::u(record(), FI("u12GHitEffTime")) * 1000 / 60);
}

// Reads X, Y and Z from the row; the fourth component is a fixed 1.0 and doesn't come from the
// sheet. getObstacleOffset() builds its vector the same way.
BattleDamageSourceInfo::Vector BattleDamageSourceInfo::getObstacleSize() const {
    const std::uint8_t* row = record();
    return {R::f(row, FI("f16/128HitObstacleSizeX")), R::f(row, FI("f16/128HitObstacleSizeY")),
            R::f(row, FI("f16/128HitObstacleSizeZ")), 1.0f};
}

BattleDamageSourceInfo::Vector BattleDamageSourceInfo::getObstacleOffset() const {
    const std::uint8_t* row = record();
    return {R::f(row, FI("f16/128HitObstacleOfsX")), R::f(row, FI("f16/128HitObstacleOfsY")),
            R::f(row, FI("f16/128HitObstacleOfsZ")), 1.0f};
}

// Writes the signed value through the pointer without testing it, so out must be valid.
// getBloodDamageCoef() has the same requirement.
void BattleDamageSourceInfo::getRand(std::int32_t* out) const { *out = R::i(record(), FI("i8Rand")); }

void BattleDamageSourceInfo::getBloodDamageCoef(std::uint32_t* out) const {
    *out = R::u(record(), FI("u14BloodDamageCoef"));
}

// Fills a request with the effect, its argument, position and sound for one of six slots, then
// applies two replacements in turn: first the effect substitution, which may change the sound too,
// then the technique sound lookup.
void BattleDamageSourceInfo::getEffectData(BattleDamageSourceEffectRequest* out, std::int32_t slot) const {
    struct Slot {
        std::size_t effect, argument, position, sound;
    };
    // The slot number is the position in this table, so reordering the entries would change what
    // callers get. Slot 3, the ground hit, has no position column and uses kNone there.
    static constexpr Slot kSlots[6] = {
        {FI("sShotEffectId"), FI("iShotEffectArg"), FI("u14ShotEffectPos"), FI("sShotSoundId")},
        {FI("sBindEffectId"), FI("iBindEffectArg"), FI("u14BindEffectPos"), FI("sBindSoundId")},
        {FI("sHitEffectId"), FI("iHitEffectArg"), FI("u14HitEffectPos"), FI("sHitSoundId")},
        {FI("sGHitEffId"), FI("iGHitEffArg"), kNone, FI("sGHitSndId0")},
        {FI("sEffId1"), FI("iEffArg1"), FI("u14EffPos1"), FI("sSndId1")},
        {FI("sUserEffId0"), FI("iUserEffArg0"), FI("u14UserEffPos0"), FI("sUserSndId0")},
    };
    // Has to come before the table is indexed. The 6 must stay equal to the length of kSlots.
    checkFieldIndex(slot, 6, "BattleDamageSourceInfo::getEffectData");
    const Slot& s = kSlots[slot];
    const std::uint8_t* row = record();
    *out = {};
    // These four reads follow a reset of the whole request, so nothing from an earlier use of the
    // same object survives.
    out->effect = R::name(row, s.effect);
    out->argument = R::i(row, s.argument);
    // Slot 3 yields position 0 here, and the sentinel never reaches the reader.
    out->position = s.position == kNone ? 0 : R::u(row, s.position);
    out->sound = R::name(row, s.sound);
    // Receives pointers to the effect, argument and sound already read, so it can overwrite them
    // in place. The position is not passed and stays as read from the row.
    effect::substituteEffect(out->effect, &out->effect, &out->argument, &out->sound);
    // Tests the sound as it stands after the substitution, so a replaced name is checked too. Only
    // the first four characters count: a name starting "tech" goes on to the lookup, one starting
    // "tec_" does not.
    if (std::strncmp(out->sound.chars, "tech", 4) == 0) {
        // The result goes into a temporary, so a lookup that finds nothing leaves the current
        // sound untouched.
        FixedName replacement{};
        if (sound::findTechniqueSound(out->sound, &replacement)) out->sound = replacement;
    }
}

// True when the row's reserved flag 11 is set or its label is in the fixed list. The flag is
// tested first, which skips up to twelve name comparisons. With the flag clear, "m387_ac021"
// matches but "m387_ac022" does not.
bool BattleDamageSourceInfo::isSpecialLabel() const {
    if (R::u(record(), FI("u1RsvFlag11")) != 0) return true;
    for (const char* label : kSpecialLabels)
        if (getStoredName() == FixedName::fromText(label)) return true;
    return false;
}

// The fourth hit reaction argument is text, so it has its own getter; the first three are numbers
// and are read by index through getHitReactArg().
const char* BattleDamageSourceInfo::getHitReactArg3() const {
    const std::uint8_t* row = record();
    return R::text(row, FI("sHitReactArg3"));
}

const char* BattleDamageSourceInfo::getHitGenerate() const {
    const std::uint8_t* row = record();
    return R::text(row, FI("sHitGenerate"));
}

// Columns whose prefix has a number after the "s", such as "s10" here, are read with the reader's
// list functions. Plain "s" columns go through name() or text() instead.
FixedName BattleDamageSourceInfo::getMultiHitUpgrade() const {
    const std::uint8_t* row = record();
    return R::listName(row, FI("s10MultiHitUpgrade"));
}

FixedName BattleDamageSourceInfo::getBindCharaSpec() const {
    const std::uint8_t* row = record();
    return R::listName(row, FI("s8BindCharaSpec"));
}

// Returns a character pointer from listText(), whereas getProgramId() returns its name by value
// through listName().
const char* BattleDamageSourceInfo::getScriptId() const {
    const std::uint8_t* row = record();
    return R::listText(row, FI("s16ScriptId"));
}

FixedName BattleDamageSourceInfo::getProgramId() const {
    const std::uint8_t* row = record();
    return R::listName(row, FI("s16ProgramId"));
}

FixedName BattleDamageSourceInfo::getGuardDamageSource0() const {
    const std::uint8_t* row = record();
    return R::listName(row, FI("s16GdDamSrcId0"));
}

FixedName BattleDamageSourceInfo::getGuardDamageSource1() const {
    const std::uint8_t* row = record();
    return R::listName(row, FI("s16GdDamSrcId1"));
}

// The stored code is returned as a plain number with no check against known kinds, so callers must
// be ready for values they don't handle. The other code-like getters below behave the same way.
std::uint32_t BattleDamageSourceInfo::getType() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4Type"));
}

std::uint32_t BattleDamageSourceInfo::getExType() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4ExType"));
}

std::int32_t BattleDamageSourceInfo::getStatusDependCoef() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i8StatusDependCoef"));
}

// Read as signed, so a negative stored value reaches the caller as negative. No coefficient or
// modifier is applied here.
std::int32_t BattleDamageSourceInfo::getPower() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i20Power"));
}

std::uint32_t BattleDamageSourceInfo::getPowType() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4PowType"));
}

std::int32_t BattleDamageSourceInfo::getPowMod() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i16PowMod"));
}

std::uint32_t BattleDamageSourceInfo::getAddEffKind() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u3AddEffKind"));
}

bool BattleDamageSourceInfo::isSpLimitOver() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1SpLimitOver")) != 0;
}

bool BattleDamageSourceInfo::isHitByExEff() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1HitByExEff")) != 0;
}

bool BattleDamageSourceInfo::isDependExEff0() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1DependExEff0")) != 0;
}

bool BattleDamageSourceInfo::isAbleDg() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1AbleDg")) != 0;
}

bool BattleDamageSourceInfo::isAbleCt() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1AbleCt")) != 0;
}

bool BattleDamageSourceInfo::isNoDamPop() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoDamPop")) != 0;
}

bool BattleDamageSourceInfo::isNoOwDamPop() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoOwDamPop")) != 0;
}

// The hit flags from here on are reported separately, exactly as stored. Nothing here reconciles
// them, so a row may set several at once and the caller decides how they combine.
bool BattleDamageSourceInfo::isHitEnemy() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1HitEnemy")) != 0;
}

bool BattleDamageSourceInfo::isHitFriend() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1HitFriend")) != 0;
}

bool BattleDamageSourceInfo::isHitSelf() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1HitSelf")) != 0;
}

bool BattleDamageSourceInfo::isHitNonTarget() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1HitNonTarget")) != 0;
}

bool BattleDamageSourceInfo::isHitBG() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1HitBG")) != 0;
}

bool BattleDamageSourceInfo::isHitDeadTg() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1HitDeadTg")) != 0;
}

// The flag has a negative sense: true means the exclusion is on. It is independent of
// isHitDeadTg(), so one doesn't imply the other.
bool BattleDamageSourceInfo::isNoHitAliveTg() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoHitAliveTg")) != 0;
}

bool BattleDamageSourceInfo::isNoHitTarget() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoHitTarget")) != 0;
}

bool BattleDamageSourceInfo::isSustainEndHit() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1SustainEndHit")) != 0;
}

bool BattleDamageSourceInfo::isClearOnClack() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1ClearOnClack")) != 0;
}

// The reserved flags have getters for numbers 0, 1, 3, 4, 5, 7 and 10. Number 11 is read inside
// isSpecialLabel().
bool BattleDamageSourceInfo::getRsvFlag0() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1RsvFlag0")) != 0;
}

bool BattleDamageSourceInfo::getRsvFlag1() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1RsvFlag1")) != 0;
}

bool BattleDamageSourceInfo::getRsvFlag3() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1RsvFlag3")) != 0;
}

bool BattleDamageSourceInfo::getRsvFlag4() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1RsvFlag4")) != 0;
}

bool BattleDamageSourceInfo::getRsvFlag5() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1RsvFlag5")) != 0;
}

bool BattleDamageSourceInfo::getRsvFlag7() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1RsvFlag7")) != 0;
}

bool BattleDamageSourceInfo::getRsvFlag10() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1RsvFlag10")) != 0;
}

bool BattleDamageSourceInfo::isEncPowUp() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1EncPowUp")) != 0;
}

std::uint32_t BattleDamageSourceInfo::getTargetKindEx() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u3TargetKindEx"));
}

std::uint32_t BattleDamageSourceInfo::getNumGen() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u8NumGen"));
}

std::uint32_t BattleDamageSourceInfo::getCrackVal() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u8CrackVal"));
}

std::uint32_t BattleDamageSourceInfo::getHitReaction() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4HitReaction"));
}

float BattleDamageSourceInfo::getHitReactParam() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("f16/128HitReactParam"));
}

float BattleDamageSourceInfo::getAirHitHeight() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("f16/128AirHitHeight"));
}

float BattleDamageSourceInfo::getAirHitTime() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("f16/128AirHitTime"));
}

std::uint32_t BattleDamageSourceInfo::getDamDirCalc() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u5DamDirCalc"));
}

std::uint32_t BattleDamageSourceInfo::getDamPosCalc() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4DamPosCalc"));
}

// Returned as stored and signed, without the conversion to milliseconds that
// getGroundHitEffectTimeMs() does. getDelay() is just as raw.
std::int32_t BattleDamageSourceInfo::getSustainFrame() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i16SustainFrame"));
}

std::int32_t BattleDamageSourceInfo::getDelay() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i16Delay"));
}

std::uint32_t BattleDamageSourceInfo::getMultiHitType() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u3MultiHitType"));
}

std::uint32_t BattleDamageSourceInfo::getMultiHitInterval() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u16MultiHitInterval"));
}

// Signed, unlike the interval and upgrade count beside it, so a negative limit would come through
// as negative instead of as a huge count.
std::int32_t BattleDamageSourceInfo::getMultiHitLimit() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i12MultiHitLimit"));
}

std::uint32_t BattleDamageSourceInfo::getMultiHitUpgradeCount() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u8MultiHitUpgradeCount"));
}

bool BattleDamageSourceInfo::isMultiHitCount() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1MultiHitCount")) != 0;
}

bool BattleDamageSourceInfo::isMultiHitUgCount() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1MultiHitUgCount")) != 0;
}

bool BattleDamageSourceInfo::isMultiHitUgCtExGuard() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1MultiHitUgCtExGuard")) != 0;
}

bool BattleDamageSourceInfo::isDependFlag() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1DependFlag")) != 0;
}

std::uint32_t BattleDamageSourceInfo::getSpFxRaceNo() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4SpFxRaceNo"));
}

std::uint32_t BattleDamageSourceInfo::getHitObstacleForm() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4HitObstacleForm"));
}

std::uint32_t BattleDamageSourceInfo::getOfsOriginPos() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4OfsOriginPos"));
}

std::uint32_t BattleDamageSourceInfo::getPartChar() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u3PartChar"));
}

std::uint32_t BattleDamageSourceInfo::getDependElemId() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u14DependElemId"));
}

std::uint32_t BattleDamageSourceInfo::getTgElemId() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u14TgElemId"));
}

std::uint32_t BattleDamageSourceInfo::getControlType() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u3ControlType"));
}

bool BattleDamageSourceInfo::isBndEffSelfTg() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1BndEffSelfTg")) != 0;
}

bool BattleDamageSourceInfo::isGdDamInv() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1GdDamInv")) != 0;
}

float BattleDamageSourceInfo::getGHitBorder() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("f16/128GHitBorder"));
}

float BattleDamageSourceInfo::getBaseBreakValue() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("f18/128BaseBreakValue"));
}

float BattleDamageSourceInfo::getBreakDecValue() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("f18/128BreakDecValue"));
}

// Takes indexes 0 to 2. The indexed getters below share this shape: a compile-time table maps the
// argument to a column, and checkFieldIndex() runs before the table is touched.
float BattleDamageSourceInfo::getHitReactArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("f16/128HitReactArg0"), FI("f16/128HitReactArg1"), FI("f16/128HitReactArg2")};
    // The count must equal the number of entries in kFields. The two are written separately, so
    // adding a column means changing both.
    checkFieldIndex(index, 3, "BattleDamageSourceInfo::getHitReactArg");
    const std::uint8_t* row = record();
    return R::f(row, kFields[index]);
}

std::int32_t BattleDamageSourceInfo::getScArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16ScArg0"), FI("i16ScArg1")};
    checkFieldIndex(index, 2, "BattleDamageSourceInfo::getScArg");
    const std::uint8_t* row = record();
    return R::i(row, kFields[index]);
}

std::int32_t BattleDamageSourceInfo::getScriptArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16ScriptArg0"), FI("i16ScriptArg1"), FI("i16ScriptArg2"), FI("i16ScriptArg3"), FI("i16ScriptArg4"), FI("i16ScriptArg5"), FI("i16ScriptArg6"), FI("i16ScriptArg7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getScriptArg");
    const std::uint8_t* row = record();
    return R::i(row, kFields[index]);
}

std::int32_t BattleDamageSourceInfo::getProgramArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16ProgramArg0"), FI("i16ProgramArg1"), FI("i16ProgramArg2"), FI("i16ProgramArg3"), FI("i16ProgramArg4"), FI("i16ProgramArg5"), FI("i16ProgramArg6"), FI("i16ProgramArg7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getProgramArg");
    const std::uint8_t* row = record();
    return R::i(row, kFields[index]);
}

// Takes indexes 0 to 7, though columns exist for just six of them. Indexes 5 and 7 give false
// whatever the row holds.
bool BattleDamageSourceInfo::getElemAttr(std::int32_t index) const {
    // The kNone entries keep each index equal to the number in its column name. Without the gap at
    // 5, index 6 would no longer reach "u1ElemAttr6".
    static constexpr std::size_t kFields[] = {FI("u1ElemAttr0"), FI("u1ElemAttr1"), FI("u1ElemAttr2"), FI("u1ElemAttr3"), FI("u1ElemAttr4"), kNone, FI("u1ElemAttr6"), kNone};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getElemAttr");
    const std::uint8_t* row = record();
    // Must stay ahead of the read below, since kNone is not a usable column index.
    if (kFields[index] == kNone) return false;
    return R::u(row, kFields[index]) != 0;
}

// First of five parallel getters over eight numbered entries. The same index in getExEffPow(),
// getExEffTime(), getExEffCoef() and getExEffStMod() reads the columns with the same number: index
// 2 pairs "u8ExEff2" with "u10ExEffPow2" and "i16ExEffTime2".
std::uint32_t BattleDamageSourceInfo::getExEff(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u8ExEff0"), FI("u8ExEff1"), FI("u8ExEff2"), FI("u8ExEff3"), FI("u8ExEff4"), FI("u8ExEff5"), FI("u8ExEff6"), FI("u8ExEff7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getExEff");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

std::uint32_t BattleDamageSourceInfo::getExEffPow(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u10ExEffPow0"), FI("u10ExEffPow1"), FI("u10ExEffPow2"), FI("u10ExEffPow3"), FI("u10ExEffPow4"), FI("u10ExEffPow5"), FI("u10ExEffPow6"), FI("u10ExEffPow7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getExEffPow");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

// Signed and unconverted, so any meaning given to a negative time is up to the caller.
std::int32_t BattleDamageSourceInfo::getExEffTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16ExEffTime0"), FI("i16ExEffTime1"), FI("i16ExEffTime2"), FI("i16ExEffTime3"), FI("i16ExEffTime4"), FI("i16ExEffTime5"), FI("i16ExEffTime6"), FI("i16ExEffTime7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getExEffTime");
    const std::uint8_t* row = record();
    return R::i(row, kFields[index]);
}

std::int32_t BattleDamageSourceInfo::getExEffCoef(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16ExEffCoef0"), FI("i16ExEffCoef1"), FI("i16ExEffCoef2"), FI("i16ExEffCoef3"), FI("i16ExEffCoef4"), FI("i16ExEffCoef5"), FI("i16ExEffCoef6"), FI("i16ExEffCoef7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getExEffCoef");
    const std::uint8_t* row = record();
    return R::i(row, kFields[index]);
}

// The one getter in this group that returns a name instead of a number, so it reads through
// listName().
FixedName BattleDamageSourceInfo::getExEffStMod(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("s8ExEffStMod0"), FI("s8ExEffStMod1"), FI("s8ExEffStMod2"), FI("s8ExEffStMod3"), FI("s8ExEffStMod4"), FI("s8ExEffStMod5"), FI("s8ExEffStMod6"), FI("s8ExEffStMod7")};
    checkFieldIndex(index, 8, "BattleDamageSourceInfo::getExEffStMod");
    const std::uint8_t* row = record();
    return R::listName(row, kFields[index]);
}

// Takes indexes 0 to 4, a shorter range than the eight-entry getters above, so a loop bound can't
// be shared with them.
std::uint32_t BattleDamageSourceInfo::getBreakAttribute(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BreakAttribute0"), FI("u4BreakAttribute1"), FI("u4BreakAttribute2"), FI("u4BreakAttribute3"), FI("u4BreakAttribute4")};
    checkFieldIndex(index, 5, "BattleDamageSourceInfo::getBreakAttribute");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

}  // namespace vireo::db
