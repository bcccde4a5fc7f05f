/*
 * Binds battle character records by name and reads typed values out of their datasheet rows. Each
 * getter turns a column name into a field index and hands it, with the row pointer, to the sheet
 * reader, which decodes the value. The getters are templates over a source, so the bound info
 * record and the plain row view run the same bodies. Binding an info record also rebinds its array
 * of property records, whose numbers come from the row just bound, so the row has to be bound
 * first. Both steps run under one hold, and a failed lookup is reported after that hold ends.
 */
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo::db {
namespace {
using R = SheetReader<ds::schema::kBtChspecFields, kSheetBattleCharaSpec>;
using RProp = SheetReader<ds::schema::kBtChprpFields, kSheetCharaProperty>;
// Looks a column up in the battle character schema only. The static constexpr tables below need a
// constant expression, so their lookups happen at compile time. An index made here belongs with R;
// a property row needs an index from its own schema and RProp, as in getPropertyInfoName.
#define FI(name) fieldIndex(ds::schema::kBtChspecFields, name)
// The largest size_t value, used in index tables to mean that no column backs the entry. It must
// be tested before the entry is used as an index. getParameter takes the value just below it as a
// second marker.
constexpr std::size_t kNone = ~std::size_t(0);
constexpr const char* kSource = "src/app/common/db/DatabaseBattleCharaSpec";
constexpr std::uint32_t kRoleBattlePlanner = 19;
}  // namespace

// The base part is copied before this body takes the hold. number_ is then read under the hold
// because bindByNumber writes it under the hold too.
BattleCharaPropertyInfo::BattleCharaPropertyInfo(const BattleCharaPropertyInfo& other) : Base(other) {
    Hold hold;
    number_ = other.number_;
}

// Follows the same order as the copy constructor: base first with this hold not yet taken, then
// the number under it. Assigning a record to itself just writes its number back.
BattleCharaPropertyInfo& BattleCharaPropertyInfo::operator=(const BattleCharaPropertyInfo& other) {
    Base::operator=(other);
    Hold hold;
    number_ = other.number_;
    return *this;
}

// Builds the row name from the number and binds to it: 7 becomes "ft_df007", 42 becomes
// "ft_df042", and 1000 simply grows to "ft_df1000". Zero is looked up like any other number, as
// "ft_df000". On failure the record ends up unbound with number 0, so use the return value or
// isBound, not the number, to tell whether a row was found.
bool BattleCharaPropertyInfo::bindByNumber(std::int32_t number) {
    Hold hold;
    // Large enough for every int32 value: 5 prefix characters, at most 11 for "-2147483648" and
    // the terminator make 17 bytes.
    char text[24];
    std::snprintf(text, sizeof text, "ft_df%03d", number);
    // The sheet test comes first, so with no property sheet resident the name is never looked up
    // and the call counts as a failure.
    const bool bound =
        getResidentDatasheet(kSheetCharaProperty) != nullptr && assignHeld(FixedName::fromText(text));
    // Assigning the empty name drops what an earlier call bound. This matters most when the sheet
    // is absent, since assignHeld has not run by then and the old binding would otherwise stay
    // beside a number of 0.
    if (!bound) assignHeld(FixedName{});
    number_ = bound ? number : 0;
    return bound;
}

// The sub-infos are rebound under the chara-spec registry's lock, so a relink of the chara specs never
// changes the row they are read from halfway.
BattleCharaSpecInfo::BattleCharaSpecInfo() {
    // The hold spans the whole loop over the properties. The record has no row yet, so each
    // property is bound with number 0.
    Hold hold;
    rebindProperties();
}

// The result of the lookup is dropped here, so a caller that needs to know whether the name was
// found has to ask isBound afterwards.
BattleCharaSpecInfo::BattleCharaSpecInfo(const FixedName& name) {
    assign(name);
}

// Rebinds the record and its properties together and returns whether the name was found. The
// properties are rebound on failure as well; otherwise they would still describe the row of the
// previous name.
bool BattleCharaSpecInfo::assign(const FixedName& name) {
    // Declared outside the block so that the result outlives the hold.
    bool bound;
    {
        // Covers both the binding and the property pass. bindByNumber takes the property record's
        // own hold inside this one, so the nesting order is character record first, property
        // second; code that needs both should take them in that order.
        Hold hold;
        bound = assignHeld(name);
        rebindProperties();
    }
    // Reported after the block has closed, so the message is formatted and written without the
    // hold. The text says that the battle character spec was not found, and "%.16s" prints at most
    // 16 characters, so a name that fills 16 characters needs no terminator.
    if (!bound)
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                         "バトルキャラスペック<%.16s>がみつかりません", name.chars);
    return bound;
}

// Call this with the hold taken and after assignHeld, because the numbers are read from the row
// bound at that moment. An unbound record reads no row and passes 0 for each property.
// kPropertyCount must not exceed 5, the limit that getBrkChrProp checks the index against.
void BattleCharaSpecInfo::rebindProperties() {
    for (std::int32_t i = 0; i < kPropertyCount; ++i)
        properties_[i].bindByNumber(isBound() ? getPropertyNumber(i) : 0);
}

// The property number is the unsigned getBrkChrProp column, made signed to suit bindByNumber. An
// index outside 0..4 is caught by the check in getBrkChrProp and reported under that name. A row
// view can give this number too, but the bound property records exist only in the info record.
template <class Source>
std::int32_t BattleCharaSpecFields<Source>::getPropertyNumber(std::int32_t index) const {
    return std::int32_t(getBrkChrProp(index));
}

// Returns a reference into this record, not a copy. It must not outlive the record, and a later
// assign changes what it shows.
const BattleCharaPropertyInfo& BattleCharaSpecInfo::getPropertyInfo(std::int32_t index) const {
    // Must come before the array access, which has no bound of its own.
    checkFieldIndex(index, kPropertyCount, "BattleCharaSpecInfo::getPropertyInfo");
    return properties_[index];
}

// Writes to out only when the property is bound. Otherwise out keeps its old contents, so the
// caller should set it to a known value before the call.
void BattleCharaSpecInfo::getPropertyInfoName(std::int32_t index, FixedName* out) const {
    const BattleCharaPropertyInfo& property = getPropertyInfo(index);
    // A property row has a different layout from a character row, so both the reader and the
    // schema are the property sheet's here; FI would give an index into the wrong layout.
    if (property.isBound())
        *out = RProp::name(property.record(), fieldIndex(ds::schema::kBtChprpFields, "sInfoStrId"));
}

// Gives the name in the row's sBaseBtSpec column, or the record's own stored name when that column
// is empty. Records that share a base therefore return the same name, and this is not a unique
// key.
FixedName BattleCharaSpecInfo::getNameOrLabel() const {
    const FixedName base = R::name(record(), FI("sBaseBtSpec"));
    return base.isEmpty() ? getStoredName() : base;
}

// Zero and negative lengths are replaced by 3.0, so a caller cannot tell an unset column from a
// stored 3.0. For example 0 and -1 both give 3.0, while 0.5 is returned as it is.
template <class Source>
float BattleCharaSpecFields<Source>::getAtkLen() const {
    const float length = R::f(fieldRow(), FI("fAtkLen"));
    return length <= 0.0f ? 3.0f : length;
}

// Unlike the table getters, this one has no index check: any index other than 0 or 1 quietly gives
// 0, which looks the same as a stored 0.
template <class Source>
std::int32_t BattleCharaSpecFields<Source>::getAiParam(std::int32_t index) const {
    if (index == 0) return R::i(fieldRow(), FI("i8AiParam0"));
    if (index == 1) return R::i(fieldRow(), FI("i8AiParam1"));
    return 0;
}

// The 32 slots are spread over columns with three name prefixes, and the table puts them in slot
// order. Slots 0..7 hold the name directly, while slots 8..31 go through the list lookup.
template <class Source>
FixedName BattleCharaSpecFields<Source>::getAbilityName(std::int32_t index) const {
    static constexpr std::size_t kFields[32] = {
        FI("sAbility0"),    FI("sAbility1"),    FI("sAbility2"),    FI("sAbility3"),    FI("sAbility4"),
        FI("sAbility5"),    FI("sAbility6"),    FI("sAbility7"),    FI("s12Ability8"),  FI("s12Ability9"),
        FI("s12Ability10"), FI("s12Ability11"), FI("s12Ability12"), FI("s12Ability13"), FI("s12Ability14"),
        FI("s12Ability15"), FI("s8Ability16"),  FI("s8Ability17"),  FI("s8Ability18"),  FI("s8Ability19"),
        FI("s8Ability20"),  FI("s8Ability21"),  FI("s8Ability22"),  FI("s8Ability23"),  FI("s8Ability24"),
        FI("s8Ability25"),  FI("s8Ability26"),  FI("s8Ability27"),  FI("s8Ability28"),  FI("s8Ability29"),
        FI("s8Ability30"),  FI("s8Ability31")};
    // The check is given the info record's name even when the call comes through a row view, so a
    // message with this label can stem from either.
    checkFieldIndex(index, 32, "BattleCharaSpecInfo::getAbilityName");
    // The split at 8 has to match the table above: slot 7 is sAbility7 and is read as a name, slot
    // 8 is s12Ability8 and is read through the list. If a column moves between the two forms, this
    // limit must move with it.
    return index < 8 ? R::name(fieldRow(), kFields[index]) : R::listName(fieldRow(), kFields[index]);
}

// All eight columns are list references, whether their prefix is s16 or s8, so one reader call
// serves every slot and no split by index is needed as in getAbilityName.
template <class Source>
FixedName BattleCharaSpecFields<Source>::getPartCharSpecName(std::int32_t index) const {
    static constexpr std::size_t kFields[8] = {
        FI("s16PartCharSpec0"), FI("s16PartCharSpec1"), FI("s8PartCharSpec2"), FI("s8PartCharSpec3"),
        FI("s8PartCharSpec4"),  FI("s8PartCharSpec5"),  FI("s8PartCharSpec6"), FI("s8PartCharSpec7")};
    checkFieldIndex(index, 8, "BattleCharaSpecInfo::getPartCharSpecName");
    return R::listName(fieldRow(), kFields[index]);
}

// Copies one of the two effect slots into out. The four columns of a slot sit together in one
// table entry, so an index cannot mix the effect of one slot with the sound of the other.
template <class Source>
void BattleCharaSpecFields<Source>::getEffect(std::int32_t index, BattleCharaSpecEffect* out) const {
    struct Fields {
        std::size_t effect, position, argument, sound;
    };
    static constexpr Fields kFields[2] = {{FI("sEffId0"), FI("u14EffPos0"), FI("iEffArg0"), FI("sSndId0")},
                                          {FI("sEffId1"), FI("u14EffPos1"), FI("iEffArg1"), FI("sSndId1")}};
    checkFieldIndex(index, 2, "BattleCharaSpecInfo::getEffect");
    const Fields& f = kFields[index];
    // Fetched once, so that the values written to out all come from the same row pointer.
    const std::uint8_t* row = fieldRow();
    out->effect = R::name(row, f.effect);
    out->position = R::u(row, f.position);
    out->argument = R::i(row, f.argument);
    out->sound = R::name(row, f.sound);
}

// Serves five drops through one index, although the columns come in two groups: 0 and 1 are the
// plain drops, 2..4 the conditional ones. The index is the same one getDropCondition takes.
template <class Source>
void BattleCharaSpecFields<Source>::getDrop(std::int32_t index, BattleCharaSpecDrop* out) const {
    struct Fields {
        std::size_t item, count, maxCount, unlock, probability, probabilityEnd, start, end;
    };
    // Item and count columns restart at 0 for the conditional group, while the unlock, probability
    // and time columns run on from 0 to 4. Index 3 therefore pairs sDropCndItem1 and u7DropCndNum1
    // with u14DropProb3 and u3DropUnlockTmg3.
    static constexpr Fields kFields[5] = {
        {FI("s10DropItem0"), FI("u7NumDrop0"), FI("u7NumMaxDrop0"), FI("u3DropUnlockTmg0"),
         FI("u14DropProb0"), FI("u14DropProbEnd0"), FI("u12DropProbStartTime0"), FI("u12DropProbEndTime0")},
        {FI("s10DropItem1"), FI("u7NumDrop1"), FI("u7NumMaxDrop1"), FI("u3DropUnlockTmg1"),
         FI("u14DropProb1"), FI("u14DropProbEnd1"), FI("u12DropProbStartTime1"), FI("u12DropProbEndTime1")},
        {FI("sDropCndItem0"), FI("u7DropCndNum0"), FI("u7DropCndNumMax0"), FI("u3DropUnlockTmg2"),
         FI("u14DropProb2"), FI("u14DropProbEnd2"), FI("u12DropProbStartTime2"), FI("u12DropProbEndTime2")},
        {FI("sDropCndItem1"), FI("u7DropCndNum1"), FI("u7DropCndNumMax1"), FI("u3DropUnlockTmg3"),
         FI("u14DropProb3"), FI("u14DropProbEnd3"), FI("u12DropProbStartTime3"), FI("u12DropProbEndTime3")},
        {FI("sDropCndItem2"), FI("u7DropCndNum2"), FI("u7DropCndNumMax2"), FI("u3DropUnlockTmg4"),
         FI("u14DropProb4"), FI("u14DropProbEnd4"), FI("u12DropProbStartTime4"), FI("u12DropProbEndTime4")}};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getDrop");
    const Fields& f = kFields[index];
    const std::uint8_t* row = fieldRow();
    // The two plain drops store a list reference and the conditional ones store the name itself,
    // so the reader call depends on the group: index 1 uses listName, index 2 uses name.
    out->item = index < 2 ? R::listName(row, f.item) : R::name(row, f.item);
    // The reader returns 32 bits and the casts narrow them. Going by the column prefixes, 7 and 3
    // bits fit in a uint8 and 14 and 12 bits in a uint16; a wider column would lose its high bits
    // here without notice.
    out->count = std::uint8_t(R::u(row, f.count));
    out->maxCount = std::uint8_t(R::u(row, f.maxCount));
    out->unlockTiming = std::uint8_t(R::u(row, f.unlock));
    out->probability = std::uint16_t(R::u(row, f.probability));
    out->probabilityEnd = std::uint16_t(R::u(row, f.probabilityEnd));
    out->probabilityStartTime = std::uint16_t(R::u(row, f.start));
    out->probabilityEndTime = std::uint16_t(R::u(row, f.end));
}

// Gives the condition that goes with getDrop of the same index. Indexes 0 and 1 use the columns
// ending in A and B, and 2..4 use those ending in 0..2, so index 3 reads u6DropCondition1 to match
// sDropCndItem1.
template <class Source>
void BattleCharaSpecFields<Source>::getDropCondition(std::int32_t index,
                                                     BattleCharaSpecDropCondition* out) const {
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
    const std::uint8_t* row = fieldRow();
    out->kind = std::uint8_t(R::u(row, f.kind));
    out->argument = std::uint8_t(R::u(row, f.argument));
    // Read as unsigned and then stored as signed; a 14-bit column is far below the int32 limit, so
    // the value is never negative.
    out->addedProbability = std::int32_t(R::u(row, f.added));
}

// Elements 5 and 7 are valid ids with no column of their own and give 0. They keep their places in
// the table so that element 6 still lands on i10ElemDefExVal6. The columns are signed, so a
// resistance can be negative.
template <class Source>
std::int32_t BattleCharaSpecFields<Source>::getElementResistance(std::int32_t element) const {
    static constexpr std::size_t kFields[8] = {FI("i10ElemDefExVal0"), FI("i10ElemDefExVal1"),
                                               FI("i10ElemDefExVal2"), FI("i10ElemDefExVal3"),
                                               FI("i10ElemDefExVal4"), kNone,
                                               FI("i10ElemDefExVal6"), kNone};
    checkFieldIndex(element, 8, "BattleCharaSpecInfo::getElementResistance");
    // The marker is tested before the reader is called, because it is not a usable field index.
    return kFields[element] == kNone ? 0 : R::i(fieldRow(), kFields[element]);
}

// Elements 5 and 7 are graded as well, and get whatever tier a resistance of 0 has.
template <class Source>
std::int32_t BattleCharaSpecFields<Source>::getElementResistanceTier(std::int32_t element) const {
    return getResistanceTier(getElementResistance(element));
}

// Maps a status id to one of the resistance columns. Ids 21..35 run in step with columns 0..14, so
// 21 reads column 0 and 30 reads column 9; a few other ids are mapped one by one, with 38 and 105
// sharing column 20. An id without a mapping, such as 36, gives 0, the same as a stored 0.
template <class Source>
std::int32_t BattleCharaSpecFields<Source>::getStatusResistance(std::int32_t statusId) const {
    const std::uint8_t* row = fieldRow();
    // Does not check n itself. The calls below pass 0..14 or one of the constants 16, 18, 19 and
    // 20, all inside the 21 entries; a new case must stay below 21 too.
    auto statusDef = [row](std::int32_t n) {
        static constexpr std::size_t kFields[21] = {
            FI("u8StatusDef0"),  FI("u8StatusDef1"),  FI("u8StatusDef2"),  FI("u8StatusDef3"),
            FI("u8StatusDef4"),  FI("u8StatusDef5"),  FI("u8StatusDef6"),  FI("u8StatusDef7"),
            FI("u8StatusDef8"),  FI("u8StatusDef9"),  FI("u8StatusDef10"), FI("u8StatusDef11"),
            FI("u8StatusDef12"), FI("u8StatusDef13"), FI("u8StatusDef14"), FI("u8StatusDef15"),
            FI("u8StatusDef16"), FI("u8StatusDef17"), FI("u8StatusDef18"), FI("u8StatusDef19"),
            FI("u8StatusDef20")};
        return std::int32_t(R::u(row, kFields[n]));
    };
    if (statusId >= 21 && statusId <= 35) return statusDef(statusId - 21);
    switch (statusId) {
        case 38:
            return statusDef(20);
        case 101:
            return statusDef(16);
        case 103:
            return statusDef(18);
        case 104:
            return statusDef(19);
        case 105:
            return statusDef(20);
        default:
            return 0;
    }
}

// Looks the parameter id up in a table that holds either a field index or a marker for a fixed
// answer. The ids are not the status ids of getStatusResistance: 27 here reads u8StatusDef3, while
// status id 27 reads u8StatusDef6.
template <class Source>
std::int32_t BattleCharaSpecFields<Source>::getParameter(std::int32_t parameterId) const {
    // Field of each parameter id, or a fixed answer (kNone: 0; kHundred: 100).
    constexpr std::size_t kHundred = kNone - 1;
    // The lambda runs once, on the first call, and the finished table is shared by later calls.
    // The language makes this first initialisation thread-safe, so no hold is needed.
    static const auto kTable = [] {
        // A plain array cannot be returned from the lambda, so it is wrapped in a struct.
        struct Table {
            std::size_t at[kParameterCount];
        } t{};
        // Has to run before the assignments below. The braces above leave every entry at 0, and 0
        // is a real field index, so an id left out would read the first column instead of giving
        // 0.
        for (std::size_t& f : t.at) f = kNone;
        // These four ids always answer 100, whatever the row contains.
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
        // Fills ids 24..38 from status columns 0..14; id 30, for example, reads u8StatusDef6.
        for (int i = 0; i < 15; ++i) t.at[24 + i] = statusDefs[i];
        const std::size_t highDefs[5] = {FI("u8StatusDef16"), FI("u8StatusDef17"), FI("u8StatusDef18"),
                                         FI("u8StatusDef19"), FI("u8StatusDef20")};
        // Fills ids 52..56 from status columns 16..20; id 54, for example, reads u8StatusDef18.
        for (int i = 0; i < 5; ++i) t.at[52 + i] = highDefs[i];
        const std::size_t elements[5] = {FI("i10ElemDefExVal0"), FI("i10ElemDefExVal1"),
                                         FI("i10ElemDefExVal2"), FI("i10ElemDefExVal3"),
                                         FI("i10ElemDefExVal4")};
        // An element's parameter id is 16 plus the element. Elements 0..4 take ids 16..20 and
        // element 6 takes id 22. Id 21 stays empty, matching the 0 that getElementResistance gives
        // for element 5.
        for (int i = 0; i < 5; ++i) t.at[16 + i] = elements[i];
        t.at[22] = FI("i10ElemDefExVal6");
        return t;
    }();
    // Ids past the 70-entry table read as 0, like every id the table leaves empty.
    if (parameterId < 0 || parameterId >= kParameterCount) return 0;
    const std::uint8_t* row = fieldRow();
    const std::size_t f = kTable.at[parameterId];
    // Both markers must be ruled out before the layout lookup below, since as indexes they lie far
    // past its end.
    if (f == kNone) return 0;
    if (f == kHundred) return 100;
    // The layout decides how the bits are read: a signed column goes through R::i so that a
    // negative resistance keeps its sign, the others through R::u. The cast does not change the 8
    // to 24-bit unsigned columns used here.
    return R::layouts()[f].kind == ds::kFieldSigned ? R::i(row, f) : std::int32_t(R::u(row, f));
}

template <class Source>
FixedName BattleCharaSpecFields<Source>::getNameStrResId() const {
    const std::uint8_t* row = fieldRow();
    return R::name(row, FI("sNameStrResID"));
}

template <class Source>
FixedName BattleCharaSpecFields<Source>::getWandIdAg() const {
    const std::uint8_t* row = fieldRow();
    return R::name(row, FI("sWandIdAg"));
}

template <class Source>
FixedName BattleCharaSpecFields<Source>::getAiSheetName() const {
    const std::uint8_t* row = fieldRow();
    return R::name(row, FI("sAiSheetName"));
}

template <class Source>
FixedName BattleCharaSpecFields<Source>::getCharaSpecName() const {
    const std::uint8_t* row = fieldRow();
    return R::name(row, FI("sCharaSpec"));
}

template <class Source>
const char* BattleCharaSpecFields<Source>::getScriptId() const {
    const std::uint8_t* row = fieldRow();
    return R::text(row, FI("sScriptId"));
}

template <class Source>
const char* BattleCharaSpecFields<Source>::getBrkDefState() const {
    const std::uint8_t* row = fieldRow();
    return R::text(row, FI("sBrkDefState"));
}

template <class Source>
float BattleCharaSpecFields<Source>::getBrkDefDecVal() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("fBrkDefDecVal"));
}

// Reads the column that getNameOrLabel uses, but as text and without the fallback to the stored
// name, so an empty base shows up as empty here.
template <class Source>
const char* BattleCharaSpecFields<Source>::getBaseBtSpec() const {
    const std::uint8_t* row = fieldRow();
    return R::text(row, FI("sBaseBtSpec"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getPcKind() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u6PcKind"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getRank() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u8Rank"));
}

// The same column answers getParameter(1). If the column changes, both places have to change, or
// the two calls will disagree.
template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getMaxHp() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u24MaxHp"));
}

// Also reachable as getParameter(3).
template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getMaxQvt() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u12MaxQvt"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getAiArg() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4AiArg"));
}

// Also reachable as getParameter(5), with getStatusMgk as parameter 6.
template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getStatusStr() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u16StatusStr"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getStatusMgk() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u16StatusMgk"));
}

// Read as signed, unlike its neighbours, so callers must expect a negative value.
template <class Source>
std::int32_t BattleCharaSpecFields<Source>::getStEfEndRecSpd() const {
    const std::uint8_t* row = fieldRow();
    return R::i(row, FI("i16StEfEndRecSpd"));
}

// Also reachable as getParameter(11).
template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getKeepVal() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u12KeepVal"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getQvtInit() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u16QvtInit"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getQvtInitRnd() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u16QvtInitRnd"));
}

// The single limit of the row, from u12BrkLimitVal. The overload that takes an index reads a
// different set of columns, one for each break slot.
template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkLimitVal() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u12BrkLimitVal"));
}

// The flag getters read a one-bit column as a number and compare it with 0 to get a bool.
template <class Source>
bool BattleCharaSpecFields<Source>::isDailyAdjust() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1DailyAdjust")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::isNoBlast() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoBlast")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::isNoSlam() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoSlam")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::isNoHide() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoHide")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::isFixPos() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1FixPos")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::isNoRdrToPa() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoRdrToPa")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::isCamBigEnemy() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1CamBigEnemy")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::isNoInitPart() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoInitPart")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::isDropField() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1DropField")) != 0;
}

// The numbers of these reserved flags are part of the column names and do not form an unbroken
// run, so they cannot be used as a loop range.
template <class Source>
bool BattleCharaSpecFields<Source>::getFlagRsv0() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1FlagRsv0")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::getFlagRsv2() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1FlagRsv2")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::getFlagRsv3() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1FlagRsv3")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::getFlagRsv4() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1FlagRsv4")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::getFlagRsv5() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1FlagRsv5")) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::getFlagRsv8() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1FlagRsv8")) != 0;
}

template <class Source>
std::int32_t BattleCharaSpecFields<Source>::getCamLimRotDeg() const {
    const std::uint8_t* row = fieldRow();
    return R::i(row, FI("i16CamLimRotDeg"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getPartCharKind() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4PartCharKind"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getTgElemId0() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u14TgElemId0"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getNameElemId() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u14NameElemId"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getElemIdRsv0() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u14ElemIdRsv0"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getElemIdRsv1() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u14ElemIdRsv1"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getDropDovin() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u16DropDovin"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getReserve3() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u12Reserve3"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getGainLp() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u16GainLp"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getReserve4() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u6Reserve4"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkDecMax() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u10BrkDecMax"));
}

// The string is a lookup key and has to match the schema's spelling letter for letter, so the
// column can only be renamed in both places together.
template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBekDecSpd() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u8BekDecSpd"));
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getDmgDecVal() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u16DmgDecVal"));
}

template <class Source>
float BattleCharaSpecFields<Source>::getFReserve0() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("fFReserve0"));
}

// First of the break getters that take a slot, 0..4. The same index picks the same numbered column
// in each of them, so getBrkState(2) and getBrkLoopTime(2) describe one slot.
template <class Source>
const char* BattleCharaSpecFields<Source>::getBrkState(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sBrkState0"), FI("sBrkState1"), FI("sBrkState2"),
                                              FI("sBrkState3"), FI("sBrkState4")};
    // The limit is a literal and is not taken from the table, whose length is deduced from its
    // entries. Adding a sixth column would also mean raising the 5 here, or index 5 would still be
    // refused.
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkState");
    const std::uint8_t* row = fieldRow();
    return R::text(row, kFields[index]);
}

template <class Source>
float BattleCharaSpecFields<Source>::getBrkLoopTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("fBrkLoopTime0"), FI("fBrkLoopTime1"), FI("fBrkLoopTime2"),
                                              FI("fBrkLoopTime3"), FI("fBrkLoopTime4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkLoopTime");
    const std::uint8_t* row = fieldRow();
    return R::f(row, kFields[index]);
}

template <class Source>
float BattleCharaSpecFields<Source>::getBrkDecVal(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("fBrkDecVal0"), FI("fBrkDecVal1"), FI("fBrkDecVal2"),
                                              FI("fBrkDecVal3"), FI("fBrkDecVal4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkDecVal");
    const std::uint8_t* row = fieldRow();
    return R::f(row, kFields[index]);
}

template <class Source>
float BattleCharaSpecFields<Source>::getBrkCoolTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("fBrkCoolTime0"), FI("fBrkCoolTime1"), FI("fBrkCoolTime2"),
                                              FI("fBrkCoolTime3"), FI("fBrkCoolTime4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkCoolTime");
    const std::uint8_t* row = fieldRow();
    return R::f(row, kFields[index]);
}

template <class Source>
float BattleCharaSpecFields<Source>::getBrkGrgTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("fBrkGrgTime0"), FI("fBrkGrgTime1"), FI("fBrkGrgTime2"),
                                              FI("fBrkGrgTime3"), FI("fBrkGrgTime4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkGrgTime");
    const std::uint8_t* row = fieldRow();
    return R::f(row, kFields[index]);
}

// The limit of one break slot, from the 16-bit columns; the overload without an index reads the
// row's separate 12-bit column.
template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkLimitVal(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u16BrkLimitVal0"), FI("u16BrkLimitVal1"),
                                              FI("u16BrkLimitVal2"), FI("u16BrkLimitVal3"),
                                              FI("u16BrkLimitVal4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkLimitVal");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkPriority(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkPriority0"), FI("u4BrkPriority1"),
                                              FI("u4BrkPriority2"), FI("u4BrkPriority3"),
                                              FI("u4BrkPriority4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkPriority");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

// A signed column, so the amount can be negative; reading it through R::u would turn -1 into a
// large positive number.
template <class Source>
std::int32_t BattleCharaSpecFields<Source>::getBrkAddVal(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16BrkAddVal0"), FI("i16BrkAddVal1"), FI("i16BrkAddVal2"),
                                              FI("i16BrkAddVal3"), FI("i16BrkAddVal4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkAddVal");
    const std::uint8_t* row = fieldRow();
    return R::i(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkLimitCnt(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u8BrkLimitCnt0"), FI("u8BrkLimitCnt1"),
                                              FI("u8BrkLimitCnt2"), FI("u8BrkLimitCnt3"),
                                              FI("u8BrkLimitCnt4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkLimitCnt");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkExecLimitCnt(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkExecLimitCnt0"), FI("u4BrkExecLimitCnt1"),
                                              FI("u4BrkExecLimitCnt2"), FI("u4BrkExecLimitCnt3"),
                                              FI("u4BrkExecLimitCnt4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkExecLimitCnt");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkGrgType(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkGrgType0"), FI("u4BrkGrgType1"), FI("u4BrkGrgType2"),
                                              FI("u4BrkGrgType3"), FI("u4BrkGrgType4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkGrgType");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkExecAttr(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkExecAttr0"), FI("u4BrkExecAttr1"),
                                              FI("u4BrkExecAttr2"), FI("u4BrkExecAttr3"),
                                              FI("u4BrkExecAttr4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkExecAttr");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

template <class Source>
bool BattleCharaSpecFields<Source>::getBrkActTiming(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u1BrkActTiming0"), FI("u1BrkActTiming1"),
                                              FI("u1BrkActTiming2"), FI("u1BrkActTiming3"),
                                              FI("u1BrkActTiming4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkActTiming");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]) != 0;
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkEnableKind(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkEnableKind0"), FI("u4BrkEnableKind1"),
                                              FI("u4BrkEnableKind2"), FI("u4BrkEnableKind3"),
                                              FI("u4BrkEnableKind4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkEnableKind");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkReplaceAct(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkReplaceAct0"), FI("u4BrkReplaceAct1"),
                                              FI("u4BrkReplaceAct2"), FI("u4BrkReplaceAct3"),
                                              FI("u4BrkReplaceAct4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkReplaceAct");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkReplaceFinish(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkReplaceFinish0"), FI("u4BrkReplaceFinish1"),
                                              FI("u4BrkReplaceFinish2"), FI("u4BrkReplaceFinish3"),
                                              FI("u4BrkReplaceFinish4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkReplaceFinish");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkActionKind(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkActionKind0"), FI("u4BrkActionKind1"),
                                              FI("u4BrkActionKind2"), FI("u4BrkActionKind3"),
                                              FI("u4BrkActionKind4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkActionKind");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

// The column for slot 0 is spelled differently from the other four. The strings must match the
// schema exactly, so the list cannot be built from one pattern and a number.
template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkTextIndex(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u3BrkTxtIdx0"), FI("u3BrkTexIdx1"), FI("u3BrkTexIdx2"),
                                              FI("u3BrkTexIdx3"), FI("u3BrkTexIdx4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkTextIndex");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

// Source of the property numbers: getPropertyNumber passes the value on and rebindProperties binds
// a property record with it, so a stored 42 in slot 1 binds the second property to "ft_df042". A
// 10-bit column reaches 1023, so four-digit names are possible.
template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkChrProp(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u10BrkChrProp0"), FI("u10BrkChrProp1"),
                                              FI("u10BrkChrProp2"), FI("u10BrkChrProp3"),
                                              FI("u10BrkChrProp4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkChrProp");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCharaSpecFields<Source>::getBrkAccIdx(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u4BrkAccIdx0"), FI("u4BrkAccIdx1"), FI("u4BrkAccIdx2"),
                                              FI("u4BrkAccIdx3"), FI("u4BrkAccIdx4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkAccIdx");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

template <class Source>
bool BattleCharaSpecFields<Source>::getBrkEnbFly(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u1BrkEnbFly0"), FI("u1BrkEnbFly1"), FI("u1BrkEnbFly2"),
                                              FI("u1BrkEnbFly3"), FI("u1BrkEnbFly4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkEnbFly");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]) != 0;
}

template <class Source>
bool BattleCharaSpecFields<Source>::getBrkValReset(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u1BrkValReset0"), FI("u1BrkValReset1"),
                                              FI("u1BrkValReset2"), FI("u1BrkValReset3"),
                                              FI("u1BrkValReset4")};
    checkFieldIndex(index, 5, "BattleCharaSpecInfo::getBrkValReset");
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]) != 0;
}

// The template bodies are defined in this source file, so other sources can link only against the
// versions instantiated here. A new source type needs its own line below, after all the member
// definitions, or its getters will be unresolved at link time.
template class BattleCharaSpecFields<BattleCharaSpecInfo>;
template class BattleCharaSpecFields<BattleCharaSpecRow>;

}  // namespace vireo::db
