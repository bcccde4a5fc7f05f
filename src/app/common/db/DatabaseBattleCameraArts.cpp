/*
 * Reads camera cut rows and camera sequence rows column by column. A sequence lists up to eight
 * cuts, each with its own switch and branch columns under one slot index; a cut describes the eye,
 * the interest point, angle, roll, easing and script of one shot. Accessors keep no row pointer:
 * each asks record() again, so a new binding takes effect on the next call. Values are returned as
 * stored, and a setting is not hidden when the flag beside it is off. Index arguments must lie
 * within the column table, for unlike the ability accessors these have no fallback value.
 */
#include <app/common/db/DatabaseBattleCameraArts.h>

#include <app/common/ds/DatasheetSchemas.h>

namespace vireo::db {
namespace {
using RC = SheetReader<ds::schema::kBtCamArtsCutFields, kSheetCameraArtsCut>;
using RQ = SheetReader<ds::schema::kBtCamArtsSeqFields, kSheetCameraArtsSequence>;
// FC goes with the reader RC and FQ with RQ. Both give a plain number, so the compiler does not
// notice an index from one schema used with the other's reader.
#define FC(name) fieldIndex(ds::schema::kBtCamArtsCutFields, name)
#define FQ(name) fieldIndex(ds::schema::kBtCamArtsSeqFields, name)

using Vector = Varn::Kiva::Engine::Math::Vector;

// Reads through RC, so the three indexes must come from FC, in the order X, Y, Z. The fourth
// component is the constant 1, not sheet data. Taking the array by reference with its length makes
// a table row of another size a compile error.
Vector vectorOf(const std::uint8_t* row, const std::size_t (&fields)[3]) {
    return {RC::f(row, fields[0]), RC::f(row, fields[1]), RC::f(row, fields[2]), 1.0f};
}
}  // namespace

// index picks a table row, and each row holds X, Y and Z: index 1 reads the columns ending in X1,
// Y1 and Z1. The "f16/128" is part of the column name, not a division done here.
Vector BattleCameraArtsInfo::getEyeOffset(std::int32_t index) const {
    static constexpr std::size_t kFields[2][3] = {
        {FC("f16/128EyeCoordOfsX0"), FC("f16/128EyeCoordOfsY0"), FC("f16/128EyeCoordOfsZ0")},
        {FC("f16/128EyeCoordOfsX1"), FC("f16/128EyeCoordOfsY1"), FC("f16/128EyeCoordOfsZ1")}};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getEyeOffset");
    return vectorOf(record(), kFields[index]);
}

// The number stands before the axis in these column names, so index 1 reads IntOfs1X, IntOfs1Y and
// IntOfs1Z.
Vector BattleCameraArtsInfo::getIntOffset(std::int32_t index) const {
    static constexpr std::size_t kFields[2][3] = {
        {FC("f16/128IntOfs0X"), FC("f16/128IntOfs0Y"), FC("f16/128IntOfs0Z")},
        {FC("f16/128IntOfs1X"), FC("f16/128IntOfs1Y"), FC("f16/128IntOfs1Z")}};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntOffset");
    return vectorOf(record(), kFields[index]);
}

// The counterpart of getIntOffset, from the columns ending in "to". Use the same index in both to
// get the start and target of one offset.
Vector BattleCameraArtsInfo::getIntOffsetTarget(std::int32_t index) const {
    static constexpr std::size_t kFields[2][3] = {
        {FC("f16/128IntOfs0Xto"), FC("f16/128IntOfs0Yto"), FC("f16/128IntOfs0Zto")},
        {FC("f16/128IntOfs1Xto"), FC("f16/128IntOfs1Yto"), FC("f16/128IntOfs1Zto")}};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntOffsetTarget");
    return vectorOf(record(), kFields[index]);
}

// index picks one of the eight slots, as in getCutId. argument must be 0: it is checked but plays
// no part in the lookup, because the table has a single text column for each slot.
FixedName BattleCameraArtsSequenceInfo::getSwitchTextArg(std::int32_t index, std::int32_t argument) const {
    static constexpr std::size_t kFields[8] = {FQ("sSwArg0_s0"), FQ("sSwArg1_s0"), FQ("sSwArg2_s0"), FQ("sSwArg3_s0"),
                                               FQ("sSwArg4_s0"), FQ("sSwArg5_s0"), FQ("sSwArg6_s0"), FQ("sSwArg7_s0")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getSwitchTextArg");
    checkFieldIndex(argument, 1, "BattleCameraArtsSequenceInfo::getSwitchTextArg argument");
    return RQ::name(record(), kFields[index]);
}

// Type and mode columns are returned without a cap, so a caller that switches on them needs a
// default case.
std::uint32_t BattleCameraArtsInfo::getEyeColType() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u4EyeColType"));
}

std::uint32_t BattleCameraArtsInfo::getSightColType() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u4SightColType"));
}

bool BattleCameraArtsInfo::isSkipActionSc() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u1SkipActionSc")) != 0;
}

// The reserved flags carry no meaning here; the number in the method name is that of the column.
bool BattleCameraArtsInfo::getRsvFlag0() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u1RsvFlag0")) != 0;
}

bool BattleCameraArtsInfo::getRsvFlag1() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u1RsvFlag1")) != 0;
}

std::uint32_t BattleCameraArtsInfo::getEyeCoord() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u4EyeCoord"));
}

// The object, its focus and the focus element id are separate columns. Reading one does not check
// that the others are set.
std::uint32_t BattleCameraArtsInfo::getEyeObj() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u4EyeObj"));
}

std::uint32_t BattleCameraArtsInfo::getEyeObjFocus() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u4EyeObjFocus"));
}

std::uint32_t BattleCameraArtsInfo::getEyeFocusEid() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u14EyeFocusEid"));
}

// Position and rotation have separate unbind flags, so isEyeRotUnbind must be asked as well.
bool BattleCameraArtsInfo::isEyeUnbind() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u1EyeUnbind")) != 0;
}

bool BattleCameraArtsInfo::isEyeRotUnbind() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u1EyeRotUnbind")) != 0;
}

// Goes with getEyeOfsAnimTime and getEyeOfsAnimDly, which read further columns for the same eye
// offset. They are returned even when this value is 0.
std::uint32_t BattleCameraArtsInfo::getEyeOfsAnim() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u6EyeOfsAnim"));
}

float BattleCameraArtsInfo::getEyeOfsAnimTime() const {
    const std::uint8_t* row = record();
    return RC::f(row, FC("f16/128EyeOfsAnimTime"));
}

float BattleCameraArtsInfo::getEyeOfsAnimDly() const {
    const std::uint8_t* row = record();
    return RC::f(row, FC("f16/128EyeOfsAnimDly"));
}

// The other EyeR accessors do not look at this flag, so the caller must test it before using their
// values.
bool BattleCameraArtsInfo::getEyeRFlag() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u1EyeRFlag")) != 0;
}

// The EyeR columns are separate from the Eye columns of like name, and their names give wider
// types, u8 where getEyeCoord reads a u4. Do not store one in a field sized for the other.
std::uint32_t BattleCameraArtsInfo::getEyeRCoord() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u8EyeRCoord"));
}

std::uint32_t BattleCameraArtsInfo::getEyeRObj() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u8EyeRObj"));
}

std::uint32_t BattleCameraArtsInfo::getEyeRObjFocus() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u8EyeRObjFocus"));
}

// A u16 column, where getEyeFocusEid reads a u14.
std::uint32_t BattleCameraArtsInfo::getEyeRFocusEid() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u16EyeRFocusEid"));
}

std::uint32_t BattleCameraArtsInfo::getEyeMode() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u4EyeMode"));
}

// Says whether the free range applies; getEyeYRotFreeStart and getEyeYRotFreeEnd return their
// values either way.
bool BattleCameraArtsInfo::isEyeYRotFree() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u1EyeYRotFree")) != 0;
}

// Start and end are read on their own, and nothing here puts them in order.
float BattleCameraArtsInfo::getEyeYRotFreeStart() const {
    const std::uint8_t* row = record();
    return RC::f(row, FC("f20/128EyeYRotFreeSt"));
}

float BattleCameraArtsInfo::getEyeYRotFreeEnd() const {
    const std::uint8_t* row = record();
    return RC::f(row, FC("f20/128EyeYRotFreeEd"));
}

std::uint32_t BattleCameraArtsInfo::getIntMode() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u4IntMode"));
}

// The IntPair accessors take no index: a cut has one such set, where the Int offsets and objects
// come in two.
float BattleCameraArtsInfo::getIntPairCoef() const {
    const std::uint8_t* row = record();
    return RC::f(row, FC("f16/128IntPairCoef"));
}

bool BattleCameraArtsInfo::isIntPairProj() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u1IntPairProj")) != 0;
}

// The Aty, Ati, Adl and Ato endings return for the angle and roll parameters, where they read
// columns of the same form.
std::uint32_t BattleCameraArtsInfo::getIntPairAty() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u8IntPairAty"));
}

float BattleCameraArtsInfo::getIntPairAti() const {
    const std::uint8_t* row = record();
    return RC::f(row, FC("f16/128IntPairAti"));
}

float BattleCameraArtsInfo::getIntPairAdl() const {
    const std::uint8_t* row = record();
    return RC::f(row, FC("f16/128IntPairAdl"));
}

// This column has the f16 form, while the Ato columns of angle and roll have the f20 form, so the
// names cannot be copied across by swapping the prefix.
float BattleCameraArtsInfo::getIntPairAto() const {
    const std::uint8_t* row = record();
    return RC::f(row, FC("f16/128IntPairAto"));
}

// Angle and roll have separate control modes; getRolCtrMode reads the other.
std::uint32_t BattleCameraArtsInfo::getAngCtrMode() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u4AngCtrMode"));
}

std::uint32_t BattleCameraArtsInfo::getRolCtrMode() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u4RolCtrMode"));
}

std::uint32_t BattleCameraArtsInfo::getRndRefType() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u4RndRefType"));
}

// A true result means easing is off, the reverse of a plain enable flag.
bool BattleCameraArtsInfo::isNoEaseEye() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u1NoEaseEye")) != 0;
}

// Returned even when isNoEaseEye is true, so test that flag first. The same holds for
// getEaseIntLim and isNoEaseInt.
std::uint32_t BattleCameraArtsInfo::getEaseEyeLim() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u16EaseEyeLim"));
}

bool BattleCameraArtsInfo::isNoEaseInt() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u1NoEaseInt")) != 0;
}

std::uint32_t BattleCameraArtsInfo::getEaseIntLim() const {
    const std::uint8_t* row = record();
    return RC::u(row, FC("u16EaseIntLim"));
}

// Returns a character pointer, unlike the other id accessors here, which return a FixedName by
// value.
const char* BattleCameraArtsInfo::getScriptId() const {
    const std::uint8_t* row = record();
    return RC::text(row, FC("sScriptId"));
}

// Returns the stored id alone; no other cut is looked up or bound.
FixedName BattleCameraArtsInfo::getRndRefCutId() const {
    const std::uint8_t* row = record();
    return RC::name(row, FC("sRndRefCutId"));
}

// The table has one argument, so 0 is the one valid index. The parameter follows the form of the
// other argument accessors.
FixedName BattleCameraArtsInfo::getEyeArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("sEyeArg0")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getEyeArg");
    const std::uint8_t* row = record();
    return RC::name(row, kFields[index]);
}

FixedName BattleCameraArtsInfo::getEyeRArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("sEyeRArg0")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getEyeRArg");
    const std::uint8_t* row = record();
    return RC::name(row, kFields[index]);
}

// index picks the Int number, not the argument number: 1 reads sInt1Arg0. In getEyeArg it picks
// the argument.
FixedName BattleCameraArtsInfo::getIntArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("sInt0Arg0"), FC("sInt1Arg0")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntArg");
    const std::uint8_t* row = record();
    return RC::name(row, kFields[index]);
}

// The first column has the f20 form and the other two the f16 form, so the names are written out
// and cannot be built from the index.
float BattleCameraArtsInfo::getEyeParam(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128EyeParam0"), FC("f16/128EyeParam1"), FC("f16/128EyeParam2")};
    checkFieldIndex(index, 3, "BattleCameraArtsInfo::getEyeParam");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

// index 0 to 2 means the same parameter here as in getEyeParam, getEyeParamTime, getEyeParamDly
// and getEyeParamTo.
std::uint32_t BattleCameraArtsInfo::getEyeParamAnim(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u6EyeParamAnim0"), FC("u6EyeParamAnim1"), FC("u6EyeParamAnim2")};
    checkFieldIndex(index, 3, "BattleCameraArtsInfo::getEyeParamAnim");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]);
}

float BattleCameraArtsInfo::getEyeParamTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeParamTime0"), FC("f16/128EyeParamTime1"), FC("f16/128EyeParamTime2")};
    checkFieldIndex(index, 3, "BattleCameraArtsInfo::getEyeParamTime");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

float BattleCameraArtsInfo::getEyeParamDly(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeParamDly0"), FC("f16/128EyeParamDly1"), FC("f16/128EyeParamDly2")};
    checkFieldIndex(index, 3, "BattleCameraArtsInfo::getEyeParamDly");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

// Here all three columns have the f20 form, unlike those of getEyeParam.
float BattleCameraArtsInfo::getEyeParamTo(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128EyeParamTo0"), FC("f20/128EyeParamTo1"), FC("f20/128EyeParamTo2")};
    checkFieldIndex(index, 3, "BattleCameraArtsInfo::getEyeParamTo");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

// Index 0 or 1 selects one of the two Int sets. The object, focus, element id, unbind and offset
// accessors use the same number, so one set is read by keeping the index fixed.
std::uint32_t BattleCameraArtsInfo::getIntCoord(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u4IntCoord0"), FC("u4IntCoord1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntCoord");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]);
}

std::uint32_t BattleCameraArtsInfo::getIntObj(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u4IntObj0"), FC("u4IntObj1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntObj");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]);
}

std::uint32_t BattleCameraArtsInfo::getIntObjFocus(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u4IntObjFocus0"), FC("u4IntObjFocus1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntObjFocus");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]);
}

// Element ids are read from u14 columns, as in getEyeFocusEid.
std::uint32_t BattleCameraArtsInfo::getIntObjEid(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u14IntObjEid0"), FC("u14IntObjEid1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntObjEid");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]);
}

// The position flag of one Int set; isIntRotUnbind holds the rotation flag for the same index.
bool BattleCameraArtsInfo::isIntUnbind(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u1IntUnbind0"), FC("u1IntUnbind1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::isIntUnbind");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]) != 0;
}

bool BattleCameraArtsInfo::isIntRotUnbind(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u1IntRotUnbind0"), FC("u1IntRotUnbind1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::isIntRotUnbind");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]) != 0;
}

// Belongs to the offset that getIntOffset and getIntOffsetTarget read with the same index. In the
// column name the number stands before "Anim": index 1 reads u6IntOfs1Anim.
std::uint32_t BattleCameraArtsInfo::getIntOfsAnim(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u6IntOfs0Anim"), FC("u6IntOfs1Anim")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntOfsAnim");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]);
}

float BattleCameraArtsInfo::getIntOfsAnimT(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128IntOfs0AnimT"), FC("f16/128IntOfs1AnimT")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntOfsAnimT");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

float BattleCameraArtsInfo::getIntOfsAnimD(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128IntOfs0AnimD"), FC("f16/128IntOfs1AnimD")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getIntOfsAnimD");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

// The angle columns have a single parameter, numbered 0. Its Aty, Ati, Adl and Ato companions are
// read with the same index.
float BattleCameraArtsInfo::getAngPrm(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128AngPrm0")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getAngPrm");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

std::uint32_t BattleCameraArtsInfo::getAngPrmAty(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u6AngPrm0Aty")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getAngPrmAty");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]);
}

float BattleCameraArtsInfo::getAngPrmAti(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128AngPrm0Ati")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getAngPrmAti");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

float BattleCameraArtsInfo::getAngPrmAdl(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128AngPrm0Adl")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getAngPrmAdl");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

// Has the f20 form like getAngPrm itself, while Ati and Adl have the f16 form.
float BattleCameraArtsInfo::getAngPrmAto(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128AngPrm0Ato")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getAngPrmAto");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

// Mirrors the angle accessors for roll, from separate columns and with the same single index 0.
float BattleCameraArtsInfo::getRolPrm(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128RolPrm0")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getRolPrm");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

std::uint32_t BattleCameraArtsInfo::getRolPrmAty(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u6RolPrm0Aty")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getRolPrmAty");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]);
}

float BattleCameraArtsInfo::getRolPrmAti(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128RolPrm0Ati")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getRolPrmAti");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

float BattleCameraArtsInfo::getRolPrmAdl(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128RolPrm0Adl")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getRolPrmAdl");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

float BattleCameraArtsInfo::getRolPrmAto(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f20/128RolPrm0Ato")};
    checkFieldIndex(index, 1, "BattleCameraArtsInfo::getRolPrmAto");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

// Here the index means something else than in the Int accessors: 0 is the eye and 1 the Int side.
// The Abs accessors below share this order, so passing an Int set number would read the wrong
// column.
bool BattleCameraArtsInfo::isAbs(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("u1EyeAbs"), FC("u1IntAbs")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::isAbs");
    const std::uint8_t* row = record();
    return RC::u(row, kFields[index]) != 0;
}

// Returned whatever isAbs says for the same index; the caller decides whether the Abs values
// count.
float BattleCameraArtsInfo::getAbsW(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeAbsW"), FC("f16/128IntAbsW")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getAbsW");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

float BattleCameraArtsInfo::getAbsSpK(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeAbsSpK"), FC("f16/128IntAbsSpK")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getAbsSpK");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

float BattleCameraArtsInfo::getAbsDpK(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeAbsDpK"), FC("f16/128IntAbsDpK")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getAbsDpK");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

// Minimum and maximum are separate columns, and nothing here compares them or swaps them.
float BattleCameraArtsInfo::getAbsSpMin(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeAbsSpMin"), FC("f16/128IntAbsSpMin")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getAbsSpMin");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

float BattleCameraArtsInfo::getAbsSpMax(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("f16/128EyeAbsSpMax"), FC("f16/128IntAbsSpMax")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getAbsSpMax");
    const std::uint8_t* row = record();
    return RC::f(row, kFields[index]);
}

// Signed values that go with getScriptId. They are read even when the row names no script.
std::int32_t BattleCameraArtsInfo::getScriptArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FC("i16ScriptArg0"), FC("i16ScriptArg1")};
    checkFieldIndex(index, 2, "BattleCameraArtsInfo::getScriptArg");
    const std::uint8_t* row = record();
    return RC::i(row, kFields[index]);
}

// A plain number from the sheet; this code does not say whether a higher or a lower one wins.
std::uint32_t BattleCameraArtsSequenceInfo::getPriority() const {
    const std::uint8_t* row = record();
    return RQ::u(row, FQ("u8Priority"));
}

bool BattleCameraArtsSequenceInfo::getRsvFlag0() const {
    const std::uint8_t* row = record();
    return RQ::u(row, FQ("u1RsvFlag0")) != 0;
}

bool BattleCameraArtsSequenceInfo::getRsvFlag1() const {
    const std::uint8_t* row = record();
    return RQ::u(row, FQ("u1RsvFlag1")) != 0;
}

// The number follows the column, so the accessors run 0, 1, 3.
bool BattleCameraArtsSequenceInfo::getRsvFlag3() const {
    const std::uint8_t* row = record();
    return RQ::u(row, FQ("u1RsvFlag3")) != 0;
}

// Belongs to the sequence row. The cut has an accessor of the same name that reads its own sheet.
std::int32_t BattleCameraArtsSequenceInfo::getScriptArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("i16ScriptArg0"), FQ("i16ScriptArg1")};
    checkFieldIndex(index, 2, "BattleCameraArtsSequenceInfo::getScriptArg");
    const std::uint8_t* row = record();
    return RQ::i(row, kFields[index]);
}

// Index 0 to 7 is the slot shared by the switch and branch accessors: slot 2 reads sCutId2,
// u6SwTiming2 and sBranchSeq2. Just the id is returned, so the caller binds a BattleCameraArtsInfo
// to it. A slot may hold an empty name, which the caller should test before binding.
FixedName BattleCameraArtsSequenceInfo::getCutId(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("sCutId0"), FQ("sCutId1"), FQ("sCutId2"), FQ("sCutId3"), FQ("sCutId4"), FQ("sCutId5"), FQ("sCutId6"), FQ("sCutId7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getCutId");
    const std::uint8_t* row = record();
    return RQ::name(row, kFields[index]);
}

// Returned as a raw number, with the slot's text and float arguments in getSwitchTextArg and
// getSwitchFloatArg.
std::uint32_t BattleCameraArtsSequenceInfo::getSwitchTiming(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("u6SwTiming0"), FQ("u6SwTiming1"), FQ("u6SwTiming2"), FQ("u6SwTiming3"), FQ("u6SwTiming4"), FQ("u6SwTiming5"), FQ("u6SwTiming6"), FQ("u6SwTiming7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getSwitchTiming");
    const std::uint8_t* row = record();
    return RQ::u(row, kFields[index]);
}

// Each slot has one float argument, the column ending in _f0, so unlike getSwitchTextArg there is
// no argument number to pass.
float BattleCameraArtsSequenceInfo::getSwitchFloatArg(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("f16/128SwArg0_f0"), FQ("f16/128SwArg1_f0"), FQ("f16/128SwArg2_f0"), FQ("f16/128SwArg3_f0"), FQ("f16/128SwArg4_f0"), FQ("f16/128SwArg5_f0"), FQ("f16/128SwArg6_f0"), FQ("f16/128SwArg7_f0")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getSwitchFloatArg");
    const std::uint8_t* row = record();
    return RQ::f(row, kFields[index]);
}

// Read together with getSwitchTime for the same slot; neither accessor looks at the other's value.
std::uint32_t BattleCameraArtsSequenceInfo::getSwitchInterpolation(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("u4SwItp0"), FQ("u4SwItp1"), FQ("u4SwItp2"), FQ("u4SwItp3"), FQ("u4SwItp4"), FQ("u4SwItp5"), FQ("u4SwItp6"), FQ("u4SwItp7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getSwitchInterpolation");
    const std::uint8_t* row = record();
    return RQ::u(row, kFields[index]);
}

float BattleCameraArtsSequenceInfo::getSwitchTime(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("f16/128SwTime0"), FQ("f16/128SwTime1"), FQ("f16/128SwTime2"), FQ("f16/128SwTime3"), FQ("f16/128SwTime4"), FQ("f16/128SwTime5"), FQ("f16/128SwTime6"), FQ("f16/128SwTime7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getSwitchTime");
    const std::uint8_t* row = record();
    return RQ::f(row, kFields[index]);
}

// Tells whether the slot branches; the sequence to go to comes from getBranchSequence with the
// same index.
bool BattleCameraArtsSequenceInfo::isBranch(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("u1Branch0"), FQ("u1Branch1"), FQ("u1Branch2"), FQ("u1Branch3"), FQ("u1Branch4"), FQ("u1Branch5"), FQ("u1Branch6"), FQ("u1Branch7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::isBranch");
    const std::uint8_t* row = record();
    return RQ::u(row, kFields[index]) != 0;
}

// Returns the stored id even when isBranch is false for the slot, and does not bind it. Test the
// flag first, then bind the named sequence separately.
FixedName BattleCameraArtsSequenceInfo::getBranchSequence(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FQ("sBranchSeq0"), FQ("sBranchSeq1"), FQ("sBranchSeq2"), FQ("sBranchSeq3"), FQ("sBranchSeq4"), FQ("sBranchSeq5"), FQ("sBranchSeq6"), FQ("sBranchSeq7")};
    checkFieldIndex(index, 8, "BattleCameraArtsSequenceInfo::getBranchSequence");
    const std::uint8_t* row = record();
    return RQ::name(row, kFields[index]);
}

}  // namespace vireo::db
