// Battle camera arts records: shots ("r_btcamartsct", resident sheet 10) and sequences of
// shots ("r_btcamartssq", resident sheet 11), with the accessors the battle camera reads
// them through. Accessors need a bound record; an index outside a getter's range stops the
// program.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>

#include <cstdint>

namespace vireo::db {

// The field accessors of one row, shared by the info record (its bound row) and the row
// view (a row it is given).
template <class Source>
class BattleCameraArtsFields {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;

    // ("f16/128EyeCoordOfsX<i>", "...Y<i>", "...Z<i>", 1) for index 0..1.
    Vector getEyeOffset(std::int32_t index) const;
    // The interest point's offset ("f16/128IntOfs<i>X" ...) and its target ("...Xto" ...), w 1.
    Vector getIntOffset(std::int32_t index) const;
    Vector getIntOffsetTarget(std::int32_t index) const;

    std::uint32_t getEyeColType() const;
    std::uint32_t getSightColType() const;
    bool isSkipActionSc() const;
    bool getRsvFlag0() const;
    bool getRsvFlag1() const;
    std::uint32_t getEyeCoord() const;
    std::uint32_t getEyeObj() const;
    std::uint32_t getEyeObjFocus() const;
    std::uint32_t getEyeFocusEid() const;
    bool isEyeUnbind() const;
    bool isEyeRotUnbind() const;
    std::uint32_t getEyeOfsAnim() const;
    float getEyeOfsAnimTime() const;
    float getEyeOfsAnimDly() const;
    bool getEyeRFlag() const;
    std::uint32_t getEyeRCoord() const;
    std::uint32_t getEyeRObj() const;
    std::uint32_t getEyeRObjFocus() const;
    std::uint32_t getEyeRFocusEid() const;
    std::uint32_t getEyeMode() const;
    bool isEyeYRotFree() const;
    float getEyeYRotFreeStart() const;
    float getEyeYRotFreeEnd() const;
    std::uint32_t getIntMode() const;
    float getIntPairCoef() const;
    bool isIntPairProj() const;
    std::uint32_t getIntPairAty() const;
    float getIntPairAti() const;
    float getIntPairAdl() const;
    float getIntPairAto() const;
    std::uint32_t getAngCtrMode() const;
    std::uint32_t getRolCtrMode() const;
    std::uint32_t getRndRefType() const;
    bool isNoEaseEye() const;
    std::uint32_t getEaseEyeLim() const;
    bool isNoEaseInt() const;
    std::uint32_t getEaseIntLim() const;
    const char* getScriptId() const;
    FixedName getRndRefCutId() const;
    FixedName getEyeArg(std::int32_t index) const;            // 0..0
    FixedName getEyeRArg(std::int32_t index) const;           // 0..0
    FixedName getIntArg(std::int32_t index) const;            // 0..1
    float getEyeParam(std::int32_t index) const;              // 0..2
    std::uint32_t getEyeParamAnim(std::int32_t index) const;  // 0..2
    float getEyeParamTime(std::int32_t index) const;          // 0..2
    float getEyeParamDly(std::int32_t index) const;           // 0..2
    float getEyeParamTo(std::int32_t index) const;            // 0..2
    std::uint32_t getIntCoord(std::int32_t index) const;      // 0..1
    std::uint32_t getIntObj(std::int32_t index) const;        // 0..1
    std::uint32_t getIntObjFocus(std::int32_t index) const;   // 0..1
    std::uint32_t getIntObjEid(std::int32_t index) const;     // 0..1
    bool isIntUnbind(std::int32_t index) const;               // 0..1
    bool isIntRotUnbind(std::int32_t index) const;            // 0..1
    std::uint32_t getIntOfsAnim(std::int32_t index) const;    // 0..1
    float getIntOfsAnimT(std::int32_t index) const;           // 0..1
    float getIntOfsAnimD(std::int32_t index) const;           // 0..1
    float getAngPrm(std::int32_t index) const;                // 0..0
    std::uint32_t getAngPrmAty(std::int32_t index) const;     // 0..0
    float getAngPrmAti(std::int32_t index) const;             // 0..0
    float getAngPrmAdl(std::int32_t index) const;             // 0..0
    float getAngPrmAto(std::int32_t index) const;             // 0..0
    float getRolPrm(std::int32_t index) const;                // 0..0
    std::uint32_t getRolPrmAty(std::int32_t index) const;     // 0..0
    float getRolPrmAti(std::int32_t index) const;             // 0..0
    float getRolPrmAdl(std::int32_t index) const;             // 0..0
    float getRolPrmAto(std::int32_t index) const;             // 0..0
    bool isAbs(std::int32_t index) const;                     // 0..1
    float getAbsW(std::int32_t index) const;                  // 0..1
    float getAbsSpK(std::int32_t index) const;                // 0..1
    float getAbsDpK(std::int32_t index) const;                // 0..1
    float getAbsSpMin(std::int32_t index) const;              // 0..1
    float getAbsSpMax(std::int32_t index) const;              // 0..1
    std::int32_t getScriptArg(std::int32_t index) const;      // 0..1

private:
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class BattleCameraArtsInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBtCamArtsCut, kSheetCameraArtsCut>,
      public BattleCameraArtsFields<BattleCameraArtsInfo> {
public:
    using DatabaseDatasheetInfoTemplate::DatabaseDatasheetInfoTemplate;
    using Vector = Varn::Kiva::Engine::Math::Vector;
};

// The field accessors of one row, shared by the info record (its bound row) and the row
// view (a row it is given).
template <class Source>
class BattleCameraArtsSequenceFields {
public:
    // "sSwArg<index>_s0"; argument must be 0.
    FixedName getSwitchTextArg(std::int32_t index, std::int32_t argument) const;

    std::uint32_t getPriority() const;
    bool getRsvFlag0() const;
    bool getRsvFlag1() const;
    bool getRsvFlag3() const;
    std::int32_t getScriptArg(std::int32_t index) const;             // 0..1
    FixedName getCutId(std::int32_t index) const;                    // 0..7
    std::uint32_t getSwitchTiming(std::int32_t index) const;         // 0..7
    float getSwitchFloatArg(std::int32_t index) const;               // 0..7
    std::uint32_t getSwitchInterpolation(std::int32_t index) const;  // 0..7
    float getSwitchTime(std::int32_t index) const;                   // 0..7
    bool isBranch(std::int32_t index) const;                         // 0..7
    FixedName getBranchSequence(std::int32_t index) const;           // 0..7

private:
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class BattleCameraArtsSequenceInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBtCamArtsSeq, kSheetCameraArtsSequence>,
      public BattleCameraArtsSequenceFields<BattleCameraArtsSequenceInfo> {
public:
    using DatabaseDatasheetInfoTemplate::DatabaseDatasheetInfoTemplate;
};

// A row of the sheet read without an info record; the row must belong to the loaded sheet.
class BattleCameraArtsRow : public BattleCameraArtsFields<BattleCameraArtsRow> {
public:
    explicit BattleCameraArtsRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }

private:
    const std::uint8_t* row_;
};

// A row of the sheet read without an info record; the row must belong to the loaded sheet.
class BattleCameraArtsSequenceRow : public BattleCameraArtsSequenceFields<BattleCameraArtsSequenceRow> {
public:
    explicit BattleCameraArtsSequenceRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }

private:
    const std::uint8_t* row_;
};

}  // namespace vireo::db
