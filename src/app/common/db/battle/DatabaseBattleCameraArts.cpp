/*
 * Decodes camera arts rows from two resident sheets: cuts, and sequences that name up to eight
 * cuts. Each accessor takes the current row from fieldRow(), picks a column by its schema name and
 * lets the reader of that sheet decode it. The accessors store nothing, so they can be called in
 * any order once a row is there. Where a column repeats, a small table maps the caller's index to
 * a column after an index check. Flags, limits and targets are returned without consulting one
 * another, so combining them is the caller's work.
 */
#include <app/common/db/battle/DatabaseBattleCameraArts.h>
#include <app/common/ds/DatasheetSchemas.h>

namespace vireo::db {
namespace {
using RC = SheetReader<ds::schema::kBtCamArtsCutFields, kSheetCameraArtsCut>;
using RQ = SheetReader<ds::schema::kBtCamArtsSeqFields, kSheetCameraArtsSequence>;
// FC indices belong with RC and FQ indices with RQ. Some column names, such as "u1RsvFlag0" and
// "i16ScriptArg0", exist in both schemas, so the wrong macro finds a valid index there, but one
// that counts positions in the other sheet.
#define FC(name) fieldIndex(ds::schema::kBtCamArtsCutFields, name)
#define FQ(name) fieldIndex(ds::schema::kBtCamArtsSeqFields, name)

using Vector = Varn::Kiva::Engine::Math::Vector;

// Takes the three columns in X, Y, Z order and fixes W at 1, since the row has no W column for
// these offsets. It decodes through RC, so the indices must come from FC. The array reference
// makes the compiler reject a table row that does not have exactly three entries.
Vector vectorOf(const std::uint8_t* row, const std::size_t (&fields)[3]) {
    return {RC::f(row, fields[0]), RC::f(row, fields[1]), RC::f(row, fields[2]), 1.0f};
}
}  // namespace

// The first table dimension is the caller's index and the second is the axis. For example, index 1
// reads the columns ending in X1, Y1 and Z1 and returns them with W = 1.
template <class Source>
Vector BattleCameraArtsFields<Source>::getEyeOffset(std::int32_t index) const {
    // Being constexpr, the table has its name lookups done at compile time; a call is left with
    // the index check, the table read and the decoding of three columns.
    static constexpr std::size_t kFields[2][3] = {
        {FC("f16/128EyeCoordOfsX0"), FC("f16/128EyeCoordOfsY0"), FC("f16/128EyeCoordOfsZ0")},
        {FC("f16/128EyeCoordOfsX1"), FC("f16/128EyeCoordOfsY1"), FC("f16/128EyeCoordOfsZ1")}};
    // The count repeats the table's first dimension by hand, so the two must change together. The
    // check has to stay ahead of the line that uses the index.
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getEyeOffset");
    return vectorOf(fieldRow(), kFields[index]);
}

// Here the digit that follows the index stands before the axis letter: index 1 reads IntOfs1X,
// IntOfs1Y and IntOfs1Z. The same index selects the matching entry in getIntOffsetTarget,
// getIntOfsAnim, getIntOfsAnimT and getIntOfsAnimD.
template <class Source>
Vector BattleCameraArtsFields<Source>::getIntOffset(std::int32_t index) const {
    static constexpr std::size_t kFields[2][3] = {
        {FC("f16/128IntOfs0X"), FC("f16/128IntOfs0Y"), FC("f16/128IntOfs0Z")},
        {FC("f16/128IntOfs1X"), FC("f16/128IntOfs1Y"), FC("f16/128IntOfs1Z")}};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntOffset");
    return vectorOf(fieldRow(), kFields[index]);
}

// Reads the "to" columns that pair with getIntOffset at the same index. Nothing is blended here:
// the caller gets both ends separately and has to apply the animation columns itself.
template <class Source>
Vector BattleCameraArtsFields<Source>::getIntOffsetTarget(std::int32_t index) const {
    static constexpr std::size_t kFields[2][3] = {
        {FC("f16/128IntOfs0Xto"), FC("f16/128IntOfs0Yto"), FC("f16/128IntOfs0Zto")},
        {FC("f16/128IntOfs1Xto"), FC("f16/128IntOfs1Yto"), FC("f16/128IntOfs1Zto")}};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntOffsetTarget");
    return vectorOf(fieldRow(), kFields[index]);
}

// Index selects one of the eight switch slots, the same slot number that getCutId and
// getSwitchTiming take. For example, index 3 with argument 0 reads "sSwArg3_s0".
template <class Source>
FixedName BattleCameraArtsSequenceFields<Source>::getSwitchTextArg(std::int32_t index,
                                                                   std::int32_t argument) const {
    static constexpr std::size_t kFields[8] = {FQ("sSwArg0_s0"), FQ("sSwArg1_s0"), FQ("sSwArg2_s0"),
                                               FQ("sSwArg3_s0"), FQ("sSwArg4_s0"), FQ("sSwArg5_s0"),
                                               FQ("sSwArg6_s0"), FQ("sSwArg7_s0")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getSwitchTextArg");
    // A slot has a single text column, so 0 is the one argument within range. The value is checked
    // but plays no part in choosing the column; a second text column per slot would need a second
    // table dimension.
    checkFieldIndex(argument, 1, "BattleCameraArtsSequenceInfo::getSwitchTextArg argument");
    return RQ::name(fieldRow(), kFields[index]);
}

// The type, mode and coordinate columns of this class are handed out as stored numbers, with no
// clamp and no mapping to an enum. A caller that switches on one needs a branch for values it does
// not know.
template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeColType() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u4EyeColType"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getSightColType() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u4SightColType"));
}

template <class Source>
bool BattleCameraArtsFields<Source>::isSkipActionSc() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u1SkipActionSc")) != 0;
}

// The sequence class has an accessor of the same name that reads its own sheet, so the flag of a
// cut and the flag of the sequence naming it are independent.
template <class Source>
bool BattleCameraArtsFields<Source>::getRsvFlag0() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u1RsvFlag0")) != 0;
}

template <class Source>
bool BattleCameraArtsFields<Source>::getRsvFlag1() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u1RsvFlag1")) != 0;
}

// EyeCoord, EyeObj, EyeObjFocus and EyeFocusEid form one group, and the EyeR columns further down
// repeat it. The column prefixes differ between the groups, u4 and u14 here against u8 and u16
// there, so storage sized for this group may be too small for the other.
template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeCoord() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u4EyeCoord"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeObj() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u4EyeObj"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeObjFocus() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u4EyeObjFocus"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeFocusEid() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u14EyeFocusEid"));
}

// Separate from isEyeRotUnbind: the row stores the two flags in their own columns, and neither
// accessor implies or tests the other.
template <class Source>
bool BattleCameraArtsFields<Source>::isEyeUnbind() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u1EyeUnbind")) != 0;
}

template <class Source>
bool BattleCameraArtsFields<Source>::isEyeRotUnbind() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u1EyeRotUnbind")) != 0;
}

// Takes no index although getEyeOffset does: the row has one set of EyeOfsAnim columns for the
// eye, whereas getIntOfsAnim has one set per index.
template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeOfsAnim() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u6EyeOfsAnim"));
}

// The time, like the delay below, is returned as the reader decodes it, with no conversion of
// units in this accessor.
template <class Source>
float BattleCameraArtsFields<Source>::getEyeOfsAnimTime() const {
    const std::uint8_t* row = fieldRow();
    return RC::f(row, FC("f16/128EyeOfsAnimTime"));
}

template <class Source>
float BattleCameraArtsFields<Source>::getEyeOfsAnimDly() const {
    const std::uint8_t* row = fieldRow();
    return RC::f(row, FC("f16/128EyeOfsAnimDly"));
}

// The four EyeR getters below do not look at this flag; they return their columns even when it is
// clear. A caller that wants the EyeR group to depend on it must test it first.
template <class Source>
bool BattleCameraArtsFields<Source>::getEyeRFlag() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u1EyeRFlag")) != 0;
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeRCoord() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u8EyeRCoord"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeRObj() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u8EyeRObj"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeRObjFocus() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u8EyeRObjFocus"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeRFocusEid() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u16EyeRFocusEid"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeMode() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u4EyeMode"));
}

// Covers only the flag. The start and end getters below answer whether or not it is set.
template <class Source>
bool BattleCameraArtsFields<Source>::isEyeYRotFree() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u1EyeYRotFree")) != 0;
}

// Start and end are not ordered, wrapped or clamped here, so a row whose start is greater than its
// end is returned just that way.
template <class Source>
float BattleCameraArtsFields<Source>::getEyeYRotFreeStart() const {
    const std::uint8_t* row = fieldRow();
    return RC::f(row, FC("f20/128EyeYRotFreeSt"));
}

template <class Source>
float BattleCameraArtsFields<Source>::getEyeYRotFreeEnd() const {
    const std::uint8_t* row = fieldRow();
    return RC::f(row, FC("f20/128EyeYRotFreeEd"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getIntMode() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u4IntMode"));
}

// IntPair carries the same Aty, Ati, Adl and Ato companions as AngPrm0 and RolPrm0 below, but its
// getters take no index because the row has a single IntPair set.
template <class Source>
float BattleCameraArtsFields<Source>::getIntPairCoef() const {
    const std::uint8_t* row = fieldRow();
    return RC::f(row, FC("f16/128IntPairCoef"));
}

template <class Source>
bool BattleCameraArtsFields<Source>::isIntPairProj() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u1IntPairProj")) != 0;
}

// This column has a u8 prefix, while the Aty columns of AngPrm0 and RolPrm0 have u6. Column names
// therefore cannot be derived from one group to the next by swapping the stem.
template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getIntPairAty() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u8IntPairAty"));
}

template <class Source>
float BattleCameraArtsFields<Source>::getIntPairAti() const {
    const std::uint8_t* row = fieldRow();
    return RC::f(row, FC("f16/128IntPairAti"));
}

template <class Source>
float BattleCameraArtsFields<Source>::getIntPairAdl() const {
    const std::uint8_t* row = fieldRow();
    return RC::f(row, FC("f16/128IntPairAdl"));
}

// An f16 column, where the Ato columns of AngPrm0 and RolPrm0 are f20.
template <class Source>
float BattleCameraArtsFields<Source>::getIntPairAto() const {
    const std::uint8_t* row = fieldRow();
    return RC::f(row, FC("f16/128IntPairAto"));
}

// This mode does not gate the AngPrm getters, and getRolCtrMode does not gate the RolPrm ones;
// parameters are readable under any mode value.
template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getAngCtrMode() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u4AngCtrMode"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getRolCtrMode() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u4RolCtrMode"));
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getRndRefType() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u4RndRefType"));
}

// The flag is stored in the negative: a zero column gives false. Mind the double negation when
// testing it at a call site.
template <class Source>
bool BattleCameraArtsFields<Source>::isNoEaseEye() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u1NoEaseEye")) != 0;
}

// Read without regard to isNoEaseEye, so a limit can come back nonzero while that flag is set. The
// caller decides which of the two wins.
template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEaseEyeLim() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u16EaseEyeLim"));
}

template <class Source>
bool BattleCameraArtsFields<Source>::isNoEaseInt() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u1NoEaseInt")) != 0;
}

// The counterpart of getEaseEyeLim, with the same independence from its flag, isNoEaseInt.
template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEaseIntLim() const {
    const std::uint8_t* row = fieldRow();
    return RC::u(row, FC("u16EaseIntLim"));
}

// Returns a character pointer, where getRndRefCutId below returns a FixedName by value. Comparing
// two results with == would compare addresses, not text.
template <class Source>
const char* BattleCameraArtsFields<Source>::getScriptId() const {
    const std::uint8_t* row = fieldRow();
    return RC::text(row, FC("sScriptId"));
}

// The name is returned without looking up the cut or checking getRndRefType, so a caller still has
// to bind the name and handle a failed bind.
template <class Source>
FixedName BattleCameraArtsFields<Source>::getRndRefCutId() const {
    const std::uint8_t* row = fieldRow();
    return RC::name(row, FC("sRndRefCutId"));
}

// The table has one entry, so 0 is the only index in range. getEyeRArg has the same shape for the
// EyeR group.
template <class Source>
FixedName BattleCameraArtsFields<Source>::getEyeArg(std::int32_t index) const {
    // The array takes its size from its entries, but the count given to the check is a literal.
    // Adding a column means changing both; otherwise the new entry stays outside the checked
    // range.
    static constexpr std::size_t kFields[] = {FC("sEyeArg0")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getEyeArg");
    const std::uint8_t* row = fieldRow();
    return RC::name(row, kFields[index]);
}

template <class Source>
FixedName BattleCameraArtsFields<Source>::getEyeRArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("sEyeRArg0")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getEyeRArg");
    const std::uint8_t* row = fieldRow();
    return RC::name(row, kFields[index]);
}

// The index selects the digit after "sInt", not the one after "Arg": index 1 reads "sInt1Arg0". It
// is thus the same index that getIntObj and getIntCoord take, not an argument number.
template <class Source>
FixedName BattleCameraArtsFields<Source>::getIntArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("sInt0Arg0"), FC("sInt1Arg0")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntArg");
    const std::uint8_t* row = fieldRow();
    return RC::name(row, kFields[index]);
}

// One index ties together getEyeParam, getEyeParamAnim, getEyeParamTime, getEyeParamDly and
// getEyeParamTo. For example, index 2 gives the value in EyeParam2, and the other four read
// EyeParamAnim2, EyeParamTime2, EyeParamDly2 and EyeParamTo2.
template <class Source>
float BattleCameraArtsFields<Source>::getEyeParam(std::int32_t index) const {
    // The first column is f20 and the other two are f16, so the names do not follow one pattern.
    // The order of entries is the index order and must be kept.
    static constexpr std::size_t kFields[] = {FC("f20/128EyeParam0"), FC("f16/128EyeParam1"),
                                              FC("f16/128EyeParam2")};
    checkFieldIndex(index, 3, "BattleCameraArtsInfo::getEyeParam");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getEyeParamAnim(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u6EyeParamAnim0"), FC("u6EyeParamAnim1"),
                                              FC("u6EyeParamAnim2")};
    checkFieldIndex(index, 3, "BattleCameraArtsInfo::getEyeParamAnim");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsFields<Source>::getEyeParamTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeParamTime0"), FC("f16/128EyeParamTime1"),
                                              FC("f16/128EyeParamTime2")};
    checkFieldIndex(index, 3, "BattleCameraArtsInfo::getEyeParamTime");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsFields<Source>::getEyeParamDly(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeParamDly0"), FC("f16/128EyeParamDly1"),
                                              FC("f16/128EyeParamDly2")};
    checkFieldIndex(index, 3, "BattleCameraArtsInfo::getEyeParamDly");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

// All three target columns are f20, including those whose starting value in getEyeParam is f16. A
// target is not clamped to what the starting column can hold.
template <class Source>
float BattleCameraArtsFields<Source>::getEyeParamTo(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128EyeParamTo0"), FC("f20/128EyeParamTo1"),
                                              FC("f20/128EyeParamTo2")};
    checkFieldIndex(index, 3, "BattleCameraArtsInfo::getEyeParamTo");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

// The first of the getters that describe one of two Int entries. IntCoord, IntObj, IntObjFocus,
// IntObjEid and the two unbind flags must be read with the same index to describe the same entry.
template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getIntCoord(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u4IntCoord0"), FC("u4IntCoord1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntCoord");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getIntObj(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u4IntObj0"), FC("u4IntObj1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntObj");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getIntObjFocus(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u4IntObjFocus0"), FC("u4IntObjFocus1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntObjFocus");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]);
}

// The Eid is returned whatever getIntObj holds for that index, so the caller decides whether it
// applies.
template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getIntObjEid(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u14IntObjEid0"), FC("u14IntObjEid1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntObjEid");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]);
}

// Each entry has its own flag here, unlike the eye, whose isEyeUnbind takes no index. Entry 0 can
// be unbound while entry 1 is not.
template <class Source>
bool BattleCameraArtsFields<Source>::isIntUnbind(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u1IntUnbind0"), FC("u1IntUnbind1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::isIntUnbind");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]) != 0;
}

template <class Source>
bool BattleCameraArtsFields<Source>::isIntRotUnbind(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u1IntRotUnbind0"), FC("u1IntRotUnbind1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::isIntRotUnbind");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]) != 0;
}

// The digit sits in the middle of the name: index 1 reads "u6IntOfs1Anim". It belongs to the
// offset pair that getIntOffset and getIntOffsetTarget return for the same index.
template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getIntOfsAnim(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u6IntOfs0Anim"), FC("u6IntOfs1Anim")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntOfsAnim");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsFields<Source>::getIntOfsAnimT(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128IntOfs0AnimT"), FC("f16/128IntOfs1AnimT")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntOfsAnimT");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

// Together with getIntOfsAnim and getIntOfsAnimT this completes the animation set of one offset.
// As each is a separate read, the caller must pass all three the same index.
template <class Source>
float BattleCameraArtsFields<Source>::getIntOfsAnimD(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128IntOfs0AnimD"), FC("f16/128IntOfs1AnimD")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntOfsAnimD");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

// The AngPrm getters take an index, but the row has one set, so each of the five accepts just 0.
// Adding a second set means extending all five tables and their counts together.
template <class Source>
float BattleCameraArtsFields<Source>::getAngPrm(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128AngPrm0")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getAngPrm");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getAngPrmAty(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u6AngPrm0Aty")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getAngPrmAty");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsFields<Source>::getAngPrmAti(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128AngPrm0Ati")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getAngPrmAti");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsFields<Source>::getAngPrmAdl(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128AngPrm0Adl")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getAngPrmAdl");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

// Pairs with getAngPrm, and both are f20 columns. The difference between the two is not computed
// or wrapped here.
template <class Source>
float BattleCameraArtsFields<Source>::getAngPrmAto(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128AngPrm0Ato")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getAngPrmAto");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

// Mirrors the AngPrm group column for column, with the same single-entry limit on the index.
template <class Source>
float BattleCameraArtsFields<Source>::getRolPrm(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128RolPrm0")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getRolPrm");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

template <class Source>
std::uint32_t BattleCameraArtsFields<Source>::getRolPrmAty(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u6RolPrm0Aty")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getRolPrmAty");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsFields<Source>::getRolPrmAti(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128RolPrm0Ati")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getRolPrmAti");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsFields<Source>::getRolPrmAdl(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128RolPrm0Adl")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getRolPrmAdl");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsFields<Source>::getRolPrmAto(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128RolPrm0Ato")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getRolPrmAto");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

// In this group the index means something else than in the Int getters above: 0 is the eye and 1
// is the Int side as a whole, not one of its two entries. The same holds for getAbsW, getAbsSpK,
// getAbsDpK, getAbsSpMin and getAbsSpMax.
template <class Source>
bool BattleCameraArtsFields<Source>::isAbs(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u1EyeAbs"), FC("u1IntAbs")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::isAbs");
    const std::uint8_t* row = fieldRow();
    return RC::u(row, kFields[index]) != 0;
}

// Does not test isAbs, so a value is returned for a side whose flag is clear. Index 1 reads
// "f16/128IntAbsW".
template <class Source>
float BattleCameraArtsFields<Source>::getAbsW(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeAbsW"), FC("f16/128IntAbsW")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getAbsW");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

// SpK and DpK are separate columns with the same eye and Int order; reading one with index 0 and
// the other with index 1 would mix the two sides.
template <class Source>
float BattleCameraArtsFields<Source>::getAbsSpK(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeAbsSpK"), FC("f16/128IntAbsSpK")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getAbsSpK");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsFields<Source>::getAbsDpK(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeAbsDpK"), FC("f16/128IntAbsDpK")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getAbsDpK");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

// The minimum and maximum are not compared with each other here. A caller that clamps with them
// should allow for a row in which the minimum is the larger.
template <class Source>
float BattleCameraArtsFields<Source>::getAbsSpMin(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeAbsSpMin"), FC("f16/128IntAbsSpMin")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getAbsSpMin");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsFields<Source>::getAbsSpMax(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeAbsSpMax"), FC("f16/128IntAbsSpMax")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getAbsSpMax");
    const std::uint8_t* row = fieldRow();
    return RC::f(row, kFields[index]);
}

// Goes through the signed read, so a negative argument keeps its sign. The arguments are returned
// even when getScriptId gives an empty text.
template <class Source>
std::int32_t BattleCameraArtsFields<Source>::getScriptArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("i16ScriptArg0"), FC("i16ScriptArg1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getScriptArg");
    const std::uint8_t* row = fieldRow();
    return RC::i(row, kFields[index]);
}

// From here on the accessors read the sequence sheet, through RQ and FQ. The priority is returned
// as stored; comparing sequences by it is left to the caller.
template <class Source>
std::uint32_t BattleCameraArtsSequenceFields<Source>::getPriority() const {
    const std::uint8_t* row = fieldRow();
    return RQ::u(row, FQ("u8Priority"));
}

template <class Source>
bool BattleCameraArtsSequenceFields<Source>::getRsvFlag0() const {
    const std::uint8_t* row = fieldRow();
    return RQ::u(row, FQ("u1RsvFlag0")) != 0;
}

template <class Source>
bool BattleCameraArtsSequenceFields<Source>::getRsvFlag1() const {
    const std::uint8_t* row = fieldRow();
    return RQ::u(row, FQ("u1RsvFlag1")) != 0;
}

// The sequence getters cover the reserved flags 0, 1 and 3; there is no accessor for a flag 2, so
// the numbers follow the column names and are not consecutive.
template <class Source>
bool BattleCameraArtsSequenceFields<Source>::getRsvFlag3() const {
    const std::uint8_t* row = fieldRow();
    return RQ::u(row, FQ("u1RsvFlag3")) != 0;
}

// Same column names as the cut accessor of this name, but from the sequence sheet. A cut and the
// sequence that names it each have their own two arguments.
template <class Source>
std::int32_t BattleCameraArtsSequenceFields<Source>::getScriptArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("i16ScriptArg0"), FQ("i16ScriptArg1")};
    checkFieldIndex(index, 2, "BattleCameraArtsSequenceInfo::getScriptArg");
    const std::uint8_t* row = fieldRow();
    return RQ::i(row, kFields[index]);
}

// The index is a slot from 0 to 7, shared by all the per-slot getters of the sequence. Slot 2, for
// example, is made up of CutId2, SwTiming2, SwArg2_f0, SwArg2_s0, SwItp2, SwTime2, Branch2 and
// BranchSeq2. The name is returned without a test for empty, so a loop over the slots has to
// decide itself where to stop.
template <class Source>
FixedName BattleCameraArtsSequenceFields<Source>::getCutId(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("sCutId0"), FQ("sCutId1"), FQ("sCutId2"), FQ("sCutId3"),
                                              FQ("sCutId4"), FQ("sCutId5"), FQ("sCutId6"), FQ("sCutId7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getCutId");
    const std::uint8_t* row = fieldRow();
    return RQ::name(row, kFields[index]);
}

// The number returned is the stored code. This accessor does not say whether the slot's float or
// text argument applies to it; both can be read for any code.
template <class Source>
std::uint32_t BattleCameraArtsSequenceFields<Source>::getSwitchTiming(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("u6SwTiming0"), FQ("u6SwTiming1"), FQ("u6SwTiming2"),
                                              FQ("u6SwTiming3"), FQ("u6SwTiming4"), FQ("u6SwTiming5"),
                                              FQ("u6SwTiming6"), FQ("u6SwTiming7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getSwitchTiming");
    const std::uint8_t* row = fieldRow();
    return RQ::u(row, kFields[index]);
}

// The float counterpart of getSwitchTextArg. It takes no argument number, as each slot has one
// float column.
template <class Source>
float BattleCameraArtsSequenceFields<Source>::getSwitchFloatArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {
        FQ("f16/128SwArg0_f0"), FQ("f16/128SwArg1_f0"), FQ("f16/128SwArg2_f0"), FQ("f16/128SwArg3_f0"),
        FQ("f16/128SwArg4_f0"), FQ("f16/128SwArg5_f0"), FQ("f16/128SwArg6_f0"), FQ("f16/128SwArg7_f0")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getSwitchFloatArg");
    const std::uint8_t* row = fieldRow();
    return RQ::f(row, kFields[index]);
}

// Independent of getSwitchTime: a slot can hold an interpolation code together with a time of
// zero, and the caller must cope with that, above all before dividing by the time.
template <class Source>
std::uint32_t BattleCameraArtsSequenceFields<Source>::getSwitchInterpolation(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("u4SwItp0"), FQ("u4SwItp1"), FQ("u4SwItp2"), FQ("u4SwItp3"),
                                              FQ("u4SwItp4"), FQ("u4SwItp5"), FQ("u4SwItp6"), FQ("u4SwItp7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getSwitchInterpolation");
    const std::uint8_t* row = fieldRow();
    return RQ::u(row, kFields[index]);
}

template <class Source>
float BattleCameraArtsSequenceFields<Source>::getSwitchTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {
        FQ("f16/128SwTime0"), FQ("f16/128SwTime1"), FQ("f16/128SwTime2"), FQ("f16/128SwTime3"),
        FQ("f16/128SwTime4"), FQ("f16/128SwTime5"), FQ("f16/128SwTime6"), FQ("f16/128SwTime7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getSwitchTime");
    const std::uint8_t* row = fieldRow();
    return RQ::f(row, kFields[index]);
}

// Tells whether the slot's branch flag is set, without checking that the slot also names a
// sequence to branch to.
template <class Source>
bool BattleCameraArtsSequenceFields<Source>::isBranch(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("u1Branch0"), FQ("u1Branch1"), FQ("u1Branch2"),
                                              FQ("u1Branch3"), FQ("u1Branch4"), FQ("u1Branch5"),
                                              FQ("u1Branch6"), FQ("u1Branch7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::isBranch");
    const std::uint8_t* row = fieldRow();
    return RQ::u(row, kFields[index]) != 0;
}

// Returns the name even when isBranch is false for the slot, so test the flag first. The name is
// not resolved here, and a row may name its own sequence, so a caller that follows branches needs
// its own guard against going round in circles.
template <class Source>
FixedName BattleCameraArtsSequenceFields<Source>::getBranchSequence(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("sBranchSeq0"), FQ("sBranchSeq1"), FQ("sBranchSeq2"),
                                              FQ("sBranchSeq3"), FQ("sBranchSeq4"), FQ("sBranchSeq5"),
                                              FQ("sBranchSeq6"), FQ("sBranchSeq7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getBranchSequence");
    const std::uint8_t* row = fieldRow();
    return RQ::name(row, kFields[index]);
}

// The templates are defined in this source file, so other sources can link only to the
// instantiations listed here. A new row source for cuts needs another line, or its accessor calls
// fail at link time.
template class BattleCameraArtsFields<BattleCameraArtsInfo>;
template class BattleCameraArtsFields<BattleCameraArtsRow>;

// The sequence accessors are a separate template and need their own pair of lines; instantiating
// the cut accessors does not bring them in.
template class BattleCameraArtsSequenceFields<BattleCameraArtsSequenceInfo>;
template class BattleCameraArtsSequenceFields<BattleCameraArtsSequenceRow>;

}  // namespace vireo::db
