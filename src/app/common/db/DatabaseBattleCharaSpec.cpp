/*
 * Gives typed access to one row of the battle character spec sheet, plus the character property
 * rows that this row points to by number. Assigning a name binds the spec row first and then
 * rebinds the property sub-infos from numbers stored in it, all under one hold. After that, the
 * getters read their columns from the bound record on each call, so their results follow the
 * latest binding. Column indexes come from schema names through FI, and getters that take an index
 * pick the column from a small ordered table. A missing spec is reported and leaves the object
 * usable for a later assign.
 */
#include <app/common/db/DatabaseBattleCharaSpec.h>

#include <cstdio>

#include <app/common/db/DatabaseBattleConstants.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {
namespace {
using R = SheetReader<ds::schema::kBtChspecFields, kSheetBattleCharaSpec>;
using RProp = SheetReader<ds::schema::kBtChprpFields, kSheetCharaProperty>;
// Looks names up in the spec field list only. An index obtained here means nothing to RProp, so
// the one property column read below calls fieldIndex with the property field list instead. The
// macro also fills constexpr tables, so fieldIndex has to stay usable in constant expressions.
#define FI(name) fieldIndex(ds::schema::kBtChspecFields, name)
// Largest size_t value, used as a marker for "no column". It must be tested before a table entry
// is used as a field index.
constexpr std::size_t kNone = ~std::size_t(0);
constexpr const char* kSource = "src/app/common/db/DatabaseBattleCharaSpec";
constexpr std::uint32_t kRoleBattlePlanner = 19;
}  // namespace

// Copies the base binding together with the number, so bindByNumber does not have to run again for
// the copy.
BattleCharaPropertyInfo::BattleCharaPropertyInfo(const BattleCharaPropertyInfo& other) : Base(other) {
    Hold hold;
    number_ = other.number_;
}

// The number has to travel with the base binding; assigning only the base would leave this object
// reporting the number of its former row.
BattleCharaPropertyInfo& BattleCharaPropertyInfo::operator=(const BattleCharaPropertyInfo& other) {
    Base::operator=(other);
    Hold hold;
    number_ = other.number_;
    return *this;
}

// Turns a number into a row name and binds to that row: 7 becomes "ft_df007", and 1000 becomes
// "ft_df1000" because the padding sets a minimum width only. Returns false if the sheet is not
// resident or the row cannot be bound. When called from rebindProperties, this hold is taken
// inside the spec's own hold, so the order is spec first, property second.
bool BattleCharaPropertyInfo::bindByNumber(std::int32_t number) {
    Hold hold;
    // Large enough for any int32: five characters of prefix, at most eleven for the number with
    // its sign, and the terminator make 17.
    char text[24];
    std::snprintf(text, sizeof text, "ft_df%03d", number);
    // The residency test comes first, so with no property sheet loaded the && skips the base
    // assign altogether.
    const bool bound = getResidentDatasheet(kSheetCharaProperty) != nullptr && Base::assign(FixedName::fromText(text));
    // Drops whatever was bound before. This matters most when the sheet is not resident: the base
    // assign was skipped then, and the previous row would otherwise stay in place.
    if (!bound) Base::assign(FixedName{});
    // Zero is stored for a failed bind, but a successful bind to number 0 stores it too. Use
    // isBound() to tell the two apart, not the number.
    number_ = bound ? number : 0;
    return bound;
}

// The sub-infos are rebound under the spec registry's lock, so a relink of the specs never
// changes the row they are read from halfway.
BattleCharaSpecInfo::BattleCharaSpecInfo() {
    // Taken before the sub-infos are touched, as in assign, because rebindProperties takes no spec
    // hold of its own.
    Hold hold;
    rebindProperties();
}

// The result of assign is dropped here, so a name that is not found shows up only as the debug
// report and through isBound().
BattleCharaSpecInfo::BattleCharaSpecInfo(const FixedName& name) { assign(name); }

// Rebinds this info to another spec row and returns whether it was found. It can be called
// repeatedly; each call replaces the row and all property sub-infos.
bool BattleCharaSpecInfo::assign(const FixedName& name) {
    // Declared outside the inner block so that the hold ends before the error report is made. The
    // report then runs without the lock.
    bool bound;
    {
        Hold hold;
        bound = Base::assign(name);
        // Must follow the base assign, since the property numbers are read from the newly bound
        // row. It runs after a failed bind too, so the sub-infos do not keep pointing at the
        // properties of the previous spec.
        rebindProperties();
    }
    // The precision in the message limits the printed name to 16 characters, so a name that fills
    // all of them needs no terminator.
    if (!bound)
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "バトルキャラスペック<%.16s>がみつかりません",
                         name.chars);
    return bound;
}

// Expects the caller to hold the spec lock and to have finished the base binding.
void BattleCharaSpecInfo::rebindProperties() {
    // An unbound spec asks for number 0 in each slot and never reads the record. kPropertyCount
    // must not exceed five, the number of columns getBrkChrProp accepts.
    for (std::int32_t i = 0; i < kPropertyCount; ++i)
        properties_[i].bindByNumber(isBound() ? getPropertyNumber(i) : 0);
}

// Links a property slot to its row: if column u10BrkChrProp2 holds 12, slot 2 yields 12 and
// bindByNumber looks for "ft_df012".
std::int32_t BattleCharaSpecInfo::getPropertyNumber(std::int32_t index) const {
    return std::int32_t(getBrkChrProp(index));
}

// Returns a reference to the sub-info inside this object, not a copy. A later assign rebinds that
// same element, so a kept reference shows the new spec's property, and it dies with this object.
const BattleCharaPropertyInfo& BattleCharaSpecInfo::getPropertyInfo(std::int32_t index) const {
    checkFieldIndex(index, kPropertyCount, "BattleCharaSpecInfo::getPropertyInfo");
    return properties_[index];
}

// Writes to out only when the property in that slot is bound. Otherwise out keeps its old content,
// so the caller should give it a known value first.
void BattleCharaSpecInfo::getPropertyInfoName(std::int32_t index, FixedName* out) const {
    const BattleCharaPropertyInfo& property = getPropertyInfo(index);
    if (property.isBound())
        *out = RProp::name(property.record(), fieldIndex(ds::schema::kBtChprpFields, "sInfoStrId"));
}

// A row that names a base spec answers with that base name; a row with an empty base column
// answers with the name this info was bound by.
FixedName BattleCharaSpecInfo::getNameOrLabel() const {
    const FixedName base = R::name(record(), FI("sBaseBtSpec"));
    return base.isEmpty() ? getStoredName() : base;
}

// Zero and negative lengths are replaced by 3.0, so 0 gives 3.0 while 0.5 stays 0.5. Code that
// needs the raw column value cannot get it from here.
float BattleCharaSpecInfo::getAtkLen() const {
    const float length = R::f(record(), FI("fAtkLen"));
    return length <= 0.0f ? 3.0f : length;
}

// Unlike the table-driven getters, this one makes no index check: an index other than 0 or 1
// quietly gives 0.
std::int32_t BattleCharaSpecInfo::getAiParam(std::int32_t index) const {
    if (index == 0) return R::i(record(), FI("i8AiParam0"));
    if (index == 1) return R::i(record(), FI("i8AiParam1"));
    return 0;
}

// The 32 slots are spread over two kinds of column. Slots 0 to 7 are read directly as names, and
// slots 8 to 31 go through the list name lookup.
FixedName BattleCharaSpecInfo::getAbilityName(std::int32_t index) const {
    static constexpr std::size_t kFields[32] = {
        FI("sAbility0"),    FI("sAbility1"),    FI("sAbility2"),    FI("sAbility3"),    FI("sAbility4"),
        FI("sAbility5"),    FI("sAbility6"),    FI("sAbility7"),    FI("s12Ability8"),  FI("s12Ability9"),
        FI("s12Ability10"), FI("s12Ability11"), FI("s12Ability12"), FI("s12Ability13"), FI("s12Ability14"),
        FI("s12Ability15"), FI("s8Ability16"),  FI("s8Ability17"),  FI("s8Ability18"),  FI("s8Ability19"),
        FI("s8Ability20"),  FI("s8Ability21"),  FI("s8Ability22"),  FI("s8Ability23"),  FI("s8Ability24"),
        FI("s8Ability25"),  FI("s8Ability26"),  FI("s8Ability27"),  FI("s8Ability28"),  FI("s8Ability29"),
        FI("s8Ability30"),  FI("s8Ability31")};
    checkFieldIndex(index, 32, "BattleCharaSpecInfo::getAbilityName");
    // The split at 8 has to match the table order: index 7 reads sAbility7 with name, index 8
    // reads s12Ability8 with listName. Moving a column between the groups means changing this test
    // as well.
    return index < 8 ? R::name(record(), kFields[index]) : R::listName(record(), kFields[index]);
}

// All eight columns use the list name lookup, whether their prefix is s16 or s8, so no split by
// index is needed as in getAbilityName.
FixedName BattleCharaSpecInfo::getPartCharSpecName(std::int32_t index) const {
    static constexpr std::size_t kFields[8] = {FI("s16PartCharSpec0"), FI("s16PartCharSpec1"), FI("s8PartCharSpec2"),
                                               FI("s8PartCharSpec3"),  FI("s8PartCharSpec4"),  FI("s8PartCharSpec5"),
                                               FI("s8PartCharSpec6"),  FI("s8PartCharSpec7")};
    checkFieldIndex(index, 8, "BattleCharaSpecInfo::getPartCharSpecName");
    return R::listName(record(), kFields[index]);
}

// Fills all four members of out from the columns that share the slot number.
void BattleCharaSpecInfo::getEffect(std::int32_t index, BattleCharaSpecEffect* out) const {
    struct Fields {
        std::size_t effect, position, argument, sound;
    };
    static constexpr Fields kFields[2] = {{FI("sEffId0"), FI("u14EffPos0"), FI("iEffArg0"), FI("sSndId0")},
                                          {FI("sEffId1"), FI("u14EffPos1"), FI("iEffArg1"), FI("sSndId1")}};
    checkFieldIndex(index, 2, "BattleCharaSpecInfo::getEffect");
    const Fields& f = kFields[index];
    // The record is fetched once, so all members written to out come from the same row pointer.
    const std::uint8_t* row = record();
    out->effect = R::name(row, f.effect);
    out->position = R::u(row, f.position);
    out->argument = R::i(row, f.argument);
    out->sound = R::name(row, f.sound);
}

// Presents two groups of columns as one list of five drops. Indexes 0 and 1 use the DropItem
// columns, and 2 to 4 use the DropCndItem columns, which count from 0 again. The unlock,
// probability and time columns are numbered 0 to 4 straight through. Index 3 therefore takes its
// item from sDropCndItem1 but its probability from u14DropProb3.
void BattleCharaSpecInfo::getDrop(std::int32_t index, BattleCharaSpecDrop* out) const {
    struct Fields {
        std::size_t item, count, maxCount, unlock, probability, probabilityEnd, start, end;
    };
    static constexpr Fields kFields[5] = {
        {FI("s10DropItem0"), FI("u7NumDrop0"), FI("u7NumMaxDrop0"), FI("u3DropUnlockTmg0"), FI("u14DropProb0"),
         FI("u14DropProbEnd0"), FI("u12DropProbStartTime0"), FI("u12DropProbEndTime0")},
        {FI("s10DropItem1"), FI("u7NumDrop1"), FI("u7NumMaxDrop1"), FI("u3DropUnlockTmg1"), FI("u14DropProb1"),
         FI("u14DropProbEnd1"), FI("u12DropProbStartTime1"), FI("u12DropProbEndTime1")},
        {FI("sDropCndItem0"), FI("u7DropCndNum0"), FI("u7DropCndNumMax0"), FI("u3DropUnlockTmg2"), FI("u14DropProb2"),
         FI("u14DropProbEnd2"), FI("u12DropProbStartTime2"), FI("u12DropProbEndTime2")},
        {FI("sDropCndItem1"), FI("u7DropCndNum1"), FI("u7DropCndNumMax1"), FI("u3DropUnlockTmg3"), FI("u14DropProb3"),
         FI("u14DropProbEnd3"), FI("u12DropProbStartTime3"), FI("u12DropProbEndTime3")},
        {FI("sDropCndItem2"), FI("u7DropCndNum2"), FI("u7DropCndNumMax2"), FI("u3DropUnlockTmg4"), FI("u14DropProb4"),
         FI("u14DropProbEnd4"), FI("u12DropProbStartTime4"), FI("u12DropProbEndTime4")}};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getDrop");
    const Fields& f = kFields[index];
    const std::uint8_t* row = record();
    // The item columns differ by group: the first two need the list name lookup, and the
    // conditional three hold names read directly.
    out->item = index < 2 ? R::listName(row, f.item) : R::name(row, f.item);
    // The casts here and below keep the full value only while the columns fit the members: 8 bits
    // for the counts and unlock timing, 16 bits for the probabilities and times. A wider column
    // would be cut silently; 300 in an 8-bit member becomes 44.
    out->count = std::uint8_t(R::u(row, f.count));
    out->maxCount = std::uint8_t(R::u(row, f.maxCount));
    out->unlockTiming = std::uint8_t(R::u(row, f.unlock));
    out->probability = std::uint16_t(R::u(row, f.probability));
    out->probabilityEnd = std::uint16_t(R::u(row, f.probabilityEnd));
    out->probabilityStartTime = std::uint16_t(R::u(row, f.start));
    out->probabilityEndTime = std::uint16_t(R::u(row, f.end));
}

// Orders its rows like getDrop: the columns lettered A and B come first, then those numbered 0 to
// 2. Index 3 thus reads u6DropCondition1, next to sDropCndItem1 in getDrop.
void BattleCharaSpecInfo::getDropCondition(std::int32_t index, BattleCharaSpecDropCondition* out) const {
    struct Fields {
        std::size_t kind, argument, added;
    };
    static constexpr Fields kFields[5] = {
        {FI("u6DropConditionA"), FI("u8DropCndArg0A"), FI("u14DropCndAddProbA")},
        {FI("u6DropConditionB"), FI("u8DropCndArg0B"), FI("u14DropCndAddProbB")},
        {FI("u6DropCondition0"), FI("u8DropCndArg00"), FI("u14DropCndAddProb0")},
        {FI("u6DropCondition1"), FI("u8DropCndArg01"), FI("u14DropCndAddProb1")},
        {FI("u6DropCondition2"), FI("u8DropCndArg02"), FI("u14DropCndAddProb2")}};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getDropCondition");
    const Fields& f = kFields[index];
    const std::uint8_t* row = record();
    out->kind = std::uint8_t(R::u(row, f.kind));
    out->argument = std::uint8_t(R::u(row, f.argument));
    out->addedProbability = std::int32_t(R::u(row, f.added));
}

// Elements 5 and 7 pass the range check but have no column, so they hold kNone and read as 0.
// Element 6 does have one, which is why the table keeps gaps instead of being packed.
std::int32_t BattleCharaSpecInfo::getElementResistance(std::int32_t element) const {
    static constexpr std::size_t kFields[8] = {FI("i10ElemDefExVal0"), FI("i10ElemDefExVal1"), FI("i10ElemDefExVal2"),
                                               FI("i10ElemDefExVal3"), FI("i10ElemDefExVal4"), kNone,
                                               FI("i10ElemDefExVal6"), kNone};
    checkFieldIndex(element, 8, "BattleCharaSpecInfo::getElementResistance");
    return kFields[element] == kNone ? 0 : R::i(record(), kFields[element]);
}

// The range check happens in getElementResistance. Elements without a column are graded as a
// resistance of 0.
std::int32_t BattleCharaSpecInfo::getElementResistanceTier(std::int32_t element) const {
    return getResistanceTier(getElementResistance(element));
}

// Maps status ids to the 21 StatusDef columns. An id with no mapping returns 0 without a range
// check, so a caller cannot tell it from a stored 0.
std::int32_t BattleCharaSpecInfo::getStatusResistance(std::int32_t statusId) const {
    const std::uint8_t* row = record();
    // Takes a column number, not a status id, and does not check it; the calls below pass only
    // values from 0 to 20.
    auto statusDef = [row](std::int32_t n) {
        static constexpr std::size_t kFields[21] = {
            FI("u8StatusDef0"),  FI("u8StatusDef1"),  FI("u8StatusDef2"),  FI("u8StatusDef3"),  FI("u8StatusDef4"),
            FI("u8StatusDef5"),  FI("u8StatusDef6"),  FI("u8StatusDef7"),  FI("u8StatusDef8"),  FI("u8StatusDef9"),
            FI("u8StatusDef10"), FI("u8StatusDef11"), FI("u8StatusDef12"), FI("u8StatusDef13"), FI("u8StatusDef14"),
            FI("u8StatusDef15"), FI("u8StatusDef16"), FI("u8StatusDef17"), FI("u8StatusDef18"), FI("u8StatusDef19"),
            FI("u8StatusDef20")};
        return std::int32_t(R::u(row, kFields[n]));
    };
    // A run of fifteen ids maps straight onto columns 0 to 14: status 21 reads column 0, status 30
    // column 9 and status 35 column 14.
    if (statusId >= 21 && statusId <= 35) return statusDef(statusId - 21);
    // The remaining ids follow no formula and are listed one by one. Ids 38 and 105 share column
    // 20, so changing that value in the sheet affects both.
    switch (statusId) {
    case 38: return statusDef(20);
    case 101: return statusDef(16);
    case 103: return statusDef(18);
    case 104: return statusDef(19);
    case 105: return statusDef(20);
    default: return 0;
    }
}

// Passes the bound record to the static overload, which holds the whole mapping.
std::int32_t BattleCharaSpecInfo::getParameter(std::int32_t parameterId) const {
    return getParameter(record(), parameterId);
}

// Static, so a caller with a row pointer can query it without binding an info object. The row must
// belong to the spec sheet, because the table holds spec column indexes.
std::int32_t BattleCharaSpecInfo::getParameter(const std::uint8_t* row, std::int32_t parameterId) {
    // Field of each parameter id, or a fixed answer (kNone: 0; kHundred: 100).
    constexpr std::size_t kHundred = kNone - 1;
    // Built once, on the first call, and read-only afterwards; C++ guarantees that concurrent
    // first calls initialise it a single time. Each entry holds a column index or one of the two
    // markers.
    static const auto kTable = [] {
        struct Table {
            std::size_t at[kParameterCount];
        } t{};
        // Every entry needs the marker first. The zero left by the initialiser is itself a valid
        // index, so an unassigned id would otherwise read the first column.
        for (std::size_t& f : t.at) f = kNone;
        // These four ids have no column and answer 100 for any row.
        t.at[13] = t.at[49] = t.at[50] = t.at[60] = kHundred;
        t.at[1] = FI("u24MaxHp");
        t.at[3] = FI("u12MaxQvt");
        t.at[5] = FI("u16StatusStr");
        t.at[6] = FI("u16StatusMgk");
        t.at[11] = FI("u12KeepVal");
        const std::size_t statusDefs[15] = {FI("u8StatusDef0"),  FI("u8StatusDef1"),  FI("u8StatusDef2"),
                                            FI("u8StatusDef3"),  FI("u8StatusDef4"),  FI("u8StatusDef5"),
                                            FI("u8StatusDef6"),  FI("u8StatusDef7"),  FI("u8StatusDef8"),
                                            FI("u8StatusDef9"),  FI("u8StatusDef10"), FI("u8StatusDef11"),
                                            FI("u8StatusDef12"), FI("u8StatusDef13"), FI("u8StatusDef14")};
        // Ids 24 to 38 cover StatusDef0 to 14, so parameter 30 reads column 6. Status ids are
        // numbered differently: 24 is column 0 here but column 3 in getStatusResistance.
        for (int i = 0; i < 15; ++i) t.at[24 + i] = statusDefs[i];
        const std::size_t highDefs[5] = {FI("u8StatusDef16"), FI("u8StatusDef17"), FI("u8StatusDef18"),
                                         FI("u8StatusDef19"), FI("u8StatusDef20")};
        // Ids 52 to 56 continue with StatusDef16 to 20. Column 15 is passed over and has no
        // parameter id.
        for (int i = 0; i < 5; ++i) t.at[52 + i] = highDefs[i];
        const std::size_t elements[5] = {FI("i10ElemDefExVal0"), FI("i10ElemDefExVal1"), FI("i10ElemDefExVal2"),
                                         FI("i10ElemDefExVal3"), FI("i10ElemDefExVal4")};
        // Ids 16 to 20 are elements 0 to 4. Id 21 stays empty and 22 is element 6, so an element's
        // id is always 16 plus its number, with the same gap at element 5 as getElementResistance.
        for (int i = 0; i < 5; ++i) t.at[16 + i] = elements[i];
        t.at[22] = FI("i10ElemDefExVal6");
        return t;
    }();
    // Ids past the 70-entry table read as 0, like every id the table leaves empty.
    if (parameterId < 0 || parameterId >= kParameterCount) return 0;
    // Reached only with an id inside the table, so the subscript cannot run past its end.
    const std::size_t f = kTable.at[parameterId];
    // Both markers must be handled before the layout lookup below, where they would index far
    // outside the field list.
    if (f == kNone) return 0;
    if (f == kHundred) return 100;
    // The table mixes signed and unsigned columns, so the layout's kind picks the reader. Anything
    // not marked signed is treated as unsigned and cast, so a float column must not be added to
    // the table.
    return R::layouts()[f].kind == ds::kFieldSigned ? R::i(row, f) : std::int32_t(R::u(row, f));
}

// The plain getters from here to getFReserve0 each read one column of the current record and keep
// nothing. The reader used has to suit the column's type in the schema.
FixedName BattleCharaSpecInfo::getNameStrResId() const {
    const std::uint8_t* row = record();
    return R::name(row, FI("sNameStrResID"));
}

FixedName BattleCharaSpecInfo::getWandIdAg() const {
    const std::uint8_t* row = record();
    return R::name(row, FI("sWandIdAg"));
}

FixedName BattleCharaSpecInfo::getAiSheetName() const {
    const std::uint8_t* row = record();
    return R::name(row, FI("sAiSheetName"));
}

// Passes on the pointer it receives instead of returning a FixedName. No copy is made here, so a
// caller that keeps the text across a rebind needs its own.
const char* BattleCharaSpecInfo::getScriptId() const {
    const std::uint8_t* row = record();
    return R::text(row, FI("sScriptId"));
}

const char* BattleCharaSpecInfo::getBrkDefState() const {
    const std::uint8_t* row = record();
    return R::text(row, FI("sBrkDefState"));
}

std::uint32_t BattleCharaSpecInfo::getPcKind() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u6PcKind"));
}

std::uint32_t BattleCharaSpecInfo::getRank() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u8Rank"));
}

// The same column answers getParameter for id 1; if the source column changes, both places have to
// change.
std::uint32_t BattleCharaSpecInfo::getMaxHp() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u24MaxHp"));
}

// Also reachable as parameter id 3.
std::uint32_t BattleCharaSpecInfo::getMaxQvt() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u12MaxQvt"));
}

std::uint32_t BattleCharaSpecInfo::getAiArg() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4AiArg"));
}

// Also reachable as parameter id 5, with u16StatusMgk below as id 6.
std::uint32_t BattleCharaSpecInfo::getStatusStr() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u16StatusStr"));
}

std::uint32_t BattleCharaSpecInfo::getStatusMgk() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u16StatusMgk"));
}

std::int32_t BattleCharaSpecInfo::getStEfEndRecSpd() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i16StEfEndRecSpd"));
}

// Also reachable as parameter id 11.
std::uint32_t BattleCharaSpecInfo::getKeepVal() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u12KeepVal"));
}

std::uint32_t BattleCharaSpecInfo::getQvtInit() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u16QvtInit"));
}

std::uint32_t BattleCharaSpecInfo::getQvtInitRnd() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u16QvtInitRnd"));
}

// Reads the single column of the row. The overload taking an index reads five other columns,
// u16BrkLimitVal0 to 4, so leaving out the argument selects different data and still compiles.
std::uint32_t BattleCharaSpecInfo::getBrkLimitVal() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u12BrkLimitVal"));
}

// As in the flag getters that follow, the comparison with 0 makes any non-zero column value count
// as set.
bool BattleCharaSpecInfo::isDailyAdjust() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1DailyAdjust")) != 0;
}

bool BattleCharaSpecInfo::isNoBlast() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoBlast")) != 0;
}

bool BattleCharaSpecInfo::isNoSlam() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoSlam")) != 0;
}

bool BattleCharaSpecInfo::isNoHide() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoHide")) != 0;
}

bool BattleCharaSpecInfo::isFixPos() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1FixPos")) != 0;
}

bool BattleCharaSpecInfo::isNoRdrToPa() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoRdrToPa")) != 0;
}

bool BattleCharaSpecInfo::isCamBigEnemy() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1CamBigEnemy")) != 0;
}

bool BattleCharaSpecInfo::isNoInitPart() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoInitPart")) != 0;
}

bool BattleCharaSpecInfo::isDropField() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1DropField")) != 0;
}

// The number in these names is the column's own, not a running index, so the sequence has gaps at
// 1, 6 and 7.
bool BattleCharaSpecInfo::getFlagRsv0() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1FlagRsv0")) != 0;
}

bool BattleCharaSpecInfo::getFlagRsv2() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1FlagRsv2")) != 0;
}

bool BattleCharaSpecInfo::getFlagRsv3() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1FlagRsv3")) != 0;
}

bool BattleCharaSpecInfo::getFlagRsv4() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1FlagRsv4")) != 0;
}

bool BattleCharaSpecInfo::getFlagRsv5() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1FlagRsv5")) != 0;
}

bool BattleCharaSpecInfo::getFlagRsv8() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1FlagRsv8")) != 0;
}

// Returned signed, so negative values in the column reach the caller.
std::int32_t BattleCharaSpecInfo::getCamLimRotDeg() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i16CamLimRotDeg"));
}

std::uint32_t BattleCharaSpecInfo::getPartCharKind() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4PartCharKind"));
}

std::uint32_t BattleCharaSpecInfo::getTgElemId0() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u14TgElemId0"));
}

std::uint32_t BattleCharaSpecInfo::getNameElemId() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u14NameElemId"));
}

std::uint32_t BattleCharaSpecInfo::getElemIdRsv0() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u14ElemIdRsv0"));
}

std::uint32_t BattleCharaSpecInfo::getElemIdRsv1() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u14ElemIdRsv1"));
}

std::uint32_t BattleCharaSpecInfo::getDropDovin() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u16DropDovin"));
}

std::uint32_t BattleCharaSpecInfo::getReserve3() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u12Reserve3"));
}

std::uint32_t BattleCharaSpecInfo::getGainLp() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u16GainLp"));
}

std::uint32_t BattleCharaSpecInfo::getReserve4() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u6Reserve4"));
}

std::uint32_t BattleCharaSpecInfo::getBrkDecMax() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u10BrkDecMax"));
}

// The spelling matches the column u8BekDecSpd. Columns are found by their text, so the string must
// stay as the schema has it.
std::uint32_t BattleCharaSpecInfo::getBekDecSpd() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u8BekDecSpd"));
}

std::uint32_t BattleCharaSpecInfo::getDmgDecVal() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u16DmgDecVal"));
}

float BattleCharaSpecInfo::getFReserve0() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("fFReserve0"));
}

// From here to the end, the getters take a slot from 0 to 4, and entry n of each table is the
// column for slot n. The table size is deduced while the check uses a literal 5, so adding a slot
// means changing both in every getter.
const char* BattleCharaSpecInfo::getBrkState(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sBrkState0"), FI("sBrkState1"), FI("sBrkState2"), FI("sBrkState3"), FI("sBrkState4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkState");
    const std::uint8_t* row = record();
    return R::text(row, kFields[index]);
}

// Slot values come back as stored. Zero or negative times are passed through, with no default put
// in as getAtkLen does.
float BattleCharaSpecInfo::getBrkLoopTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("fBrkLoopTime0"), FI("fBrkLoopTime1"), FI("fBrkLoopTime2"), FI("fBrkLoopTime3"), FI("fBrkLoopTime4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkLoopTime");
    const std::uint8_t* row = record();
    return R::f(row, kFields[index]);
}

float BattleCharaSpecInfo::getBrkDecVal(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("fBrkDecVal0"), FI("fBrkDecVal1"), FI("fBrkDecVal2"), FI("fBrkDecVal3"), FI("fBrkDecVal4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkDecVal");
    const std::uint8_t* row = record();
    return R::f(row, kFields[index]);
}

float BattleCharaSpecInfo::getBrkCoolTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("fBrkCoolTime0"), FI("fBrkCoolTime1"), FI("fBrkCoolTime2"), FI("fBrkCoolTime3"), FI("fBrkCoolTime4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkCoolTime");
    const std::uint8_t* row = record();
    return R::f(row, kFields[index]);
}

float BattleCharaSpecInfo::getBrkGrgTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("fBrkGrgTime0"), FI("fBrkGrgTime1"), FI("fBrkGrgTime2"), FI("fBrkGrgTime3"), FI("fBrkGrgTime4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkGrgTime");
    const std::uint8_t* row = record();
    return R::f(row, kFields[index]);
}

// Per-slot counterpart of the overload without an argument; the two read separate columns and
// neither falls back to the other.
std::uint32_t BattleCharaSpecInfo::getBrkLimitVal(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u16BrkLimitVal0"), FI("u16BrkLimitVal1"), FI("u16BrkLimitVal2"), FI("u16BrkLimitVal3"), FI("u16BrkLimitVal4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkLimitVal");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

std::uint32_t BattleCharaSpecInfo::getBrkPriority(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkPriority0"), FI("u4BrkPriority1"), FI("u4BrkPriority2"), FI("u4BrkPriority3"), FI("u4BrkPriority4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkPriority");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

std::int32_t BattleCharaSpecInfo::getBrkAddVal(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16BrkAddVal0"), FI("i16BrkAddVal1"), FI("i16BrkAddVal2"), FI("i16BrkAddVal3"), FI("i16BrkAddVal4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkAddVal");
    const std::uint8_t* row = record();
    return R::i(row, kFields[index]);
}

std::uint32_t BattleCharaSpecInfo::getBrkLimitCnt(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u8BrkLimitCnt0"), FI("u8BrkLimitCnt1"), FI("u8BrkLimitCnt2"), FI("u8BrkLimitCnt3"), FI("u8BrkLimitCnt4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkLimitCnt");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

// Reads different columns from getBrkLimitCnt, despite the similar name.
std::uint32_t BattleCharaSpecInfo::getBrkExecLimitCnt(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkExecLimitCnt0"), FI("u4BrkExecLimitCnt1"), FI("u4BrkExecLimitCnt2"), FI("u4BrkExecLimitCnt3"), FI("u4BrkExecLimitCnt4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkExecLimitCnt");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

std::uint32_t BattleCharaSpecInfo::getBrkGrgType(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkGrgType0"), FI("u4BrkGrgType1"), FI("u4BrkGrgType2"), FI("u4BrkGrgType3"), FI("u4BrkGrgType4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkGrgType");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

std::uint32_t BattleCharaSpecInfo::getBrkExecAttr(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkExecAttr0"), FI("u4BrkExecAttr1"), FI("u4BrkExecAttr2"), FI("u4BrkExecAttr3"), FI("u4BrkExecAttr4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkExecAttr");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

bool BattleCharaSpecInfo::getBrkActTiming(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u1BrkActTiming0"), FI("u1BrkActTiming1"), FI("u1BrkActTiming2"), FI("u1BrkActTiming3"), FI("u1BrkActTiming4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkActTiming");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]) != 0;
}

std::uint32_t BattleCharaSpecInfo::getBrkEnableKind(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkEnableKind0"), FI("u4BrkEnableKind1"), FI("u4BrkEnableKind2"), FI("u4BrkEnableKind3"), FI("u4BrkEnableKind4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkEnableKind");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

std::uint32_t BattleCharaSpecInfo::getBrkReplaceAct(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkReplaceAct0"), FI("u4BrkReplaceAct1"), FI("u4BrkReplaceAct2"), FI("u4BrkReplaceAct3"), FI("u4BrkReplaceAct4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkReplaceAct");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

std::uint32_t BattleCharaSpecInfo::getBrkReplaceFinish(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkReplaceFinish0"), FI("u4BrkReplaceFinish1"), FI("u4BrkReplaceFinish2"), FI("u4BrkReplaceFinish3"), FI("u4BrkReplaceFinish4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkReplaceFinish");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

std::uint32_t BattleCharaSpecInfo::getBrkActionKind(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkActionKind0"), FI("u4BrkActionKind1"), FI("u4BrkActionKind2"), FI("u4BrkActionKind3"), FI("u4BrkActionKind4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkActionKind");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

// The column for slot 0 is spelled Txt and the other four Tex. Each string has to match its schema
// entry, so they cannot be unified here alone.
std::uint32_t BattleCharaSpecInfo::getBrkTextIndex(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u3BrkTxtIdx0"), FI("u3BrkTexIdx1"), FI("u3BrkTexIdx2"), FI("u3BrkTexIdx3"), FI("u3BrkTexIdx4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkTextIndex");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

// Besides outside callers, this feeds getPropertyNumber and so decides which property rows assign
// binds. The sub-infos are not refreshed by reading it; they change only when rebindProperties
// runs.
std::uint32_t BattleCharaSpecInfo::getBrkChrProp(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u10BrkChrProp0"), FI("u10BrkChrProp1"), FI("u10BrkChrProp2"), FI("u10BrkChrProp3"), FI("u10BrkChrProp4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkChrProp");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

std::uint32_t BattleCharaSpecInfo::getBrkAccIdx(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkAccIdx0"), FI("u4BrkAccIdx1"), FI("u4BrkAccIdx2"), FI("u4BrkAccIdx3"), FI("u4BrkAccIdx4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkAccIdx");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

bool BattleCharaSpecInfo::getBrkEnbFly(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u1BrkEnbFly0"), FI("u1BrkEnbFly1"), FI("u1BrkEnbFly2"), FI("u1BrkEnbFly3"), FI("u1BrkEnbFly4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkEnbFly");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]) != 0;
}

// Any non-zero value counts as true, as with the other per-slot flags.
bool BattleCharaSpecInfo::getBrkValReset(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u1BrkValReset0"), FI("u1BrkValReset1"), FI("u1BrkValReset2"), FI("u1BrkValReset3"), FI("u1BrkValReset4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkValReset");
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]) != 0;
}

}  // namespace vireo::db
