// Damage source records: named references to rows of "r_damagesrc" (resident sheet 0), each
// with the row's number across the sheet's sub-sheets (-1 none), and the accessors the
// battle reads them through. Accessors need a bound record (callers test isBound first).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>

#include <cstdint>

namespace vireo::db {

// An effect to play: filled by getEffectData.
struct BattleDamageSourceEffectRequest {
    FixedName effect;
    std::int32_t argument;
    std::uint32_t position;  // element id
    FixedName sound;
};

// The field accessors of one row, shared by the info record (its bound row) and the row
// view (a row it is given).
template <class Source>
class BattleDamageSourceFields {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;

    // Frames of 1/60 s of "u12GHitEffTime" as milliseconds (integer division).
    std::int32_t getGroundHitEffectTimeMs() const;
    Vector getObstacleSize() const;
    Vector getObstacleOffset() const;
    void getRand(std::int32_t* out) const;              // "i8Rand"
    void getBloodDamageCoef(std::uint32_t* out) const;  // "u14BloodDamageCoef"
    // Slot 0..5: shot, bind, hit, ground hit, second effect, user effect; then the effects'
    // substitution and, for a sound beginning "tech", the technique-sound lookup.
    void getEffectData(BattleDamageSourceEffectRequest* out, std::int32_t slot) const;
    const char* getHitReactArg3() const;
    const char* getHitGenerate() const;
    // "sGenGenerate": the label of the source created with this one (the chain's next link).
    const char* getGenGenerate() const;
    const char* getHitGenerateSub() const;
    FixedName getMultiHitUpgrade() const;
    FixedName getBindCharaSpec() const;
    const char* getScriptId() const;
    FixedName getProgramId() const;
    FixedName getGuardDamageSource0() const;
    FixedName getGuardDamageSource1() const;
    std::uint32_t getType() const;
    std::uint32_t getExType() const;
    std::int32_t getStatusDependCoef() const;
    std::int32_t getPower() const;
    std::uint32_t getPowType() const;
    std::int32_t getPowMod() const;
    std::uint32_t getAddEffKind() const;
    bool isSpLimitOver() const;
    bool isHitByExEff() const;
    bool isDependExEff0() const;
    bool isAbleDg() const;
    bool isAbleCt() const;
    bool isNoDamPop() const;
    bool isNoOwDamPop() const;
    bool isHitEnemy() const;
    bool isHitFriend() const;
    bool isHitSelf() const;
    bool isHitNonTarget() const;
    bool isHitBG() const;
    bool isHitDeadTg() const;
    bool isNoHitAliveTg() const;
    bool isNoHitTarget() const;
    bool isSustainEndHit() const;
    bool isClearOnClack() const;
    bool getRsvFlag0() const;
    bool getRsvFlag1() const;
    bool getRsvFlag3() const;
    bool getRsvFlag4() const;
    bool getRsvFlag5() const;
    bool getRsvFlag7() const;
    bool getRsvFlag10() const;
    bool isEncPowUp() const;
    std::uint32_t getTargetKindEx() const;
    std::uint32_t getNumGen() const;
    std::uint32_t getCrackVal() const;
    std::uint32_t getHitReaction() const;
    float getHitReactParam() const;
    float getAirHitHeight() const;
    float getAirHitTime() const;
    std::uint32_t getDamDirCalc() const;
    std::uint32_t getDamPosCalc() const;
    std::int32_t getSustainFrame() const;
    std::int32_t getDelay() const;
    std::uint32_t getMultiHitType() const;
    std::uint32_t getMultiHitInterval() const;
    std::int32_t getMultiHitLimit() const;
    std::uint32_t getMultiHitUpgradeCount() const;
    bool isMultiHitCount() const;
    bool isMultiHitUgCount() const;
    bool isMultiHitUgCtExGuard() const;
    bool isDependFlag() const;
    std::uint32_t getSpFxRaceNo() const;
    std::uint32_t getHitObstacleForm() const;
    std::uint32_t getOfsOriginPos() const;
    std::uint32_t getPartChar() const;
    std::uint32_t getDependElemId() const;
    std::uint32_t getTgElemId() const;
    std::uint32_t getControlType() const;
    bool isBndEffSelfTg() const;
    bool isGdDamInv() const;
    float getGHitBorder() const;
    float getBaseBreakValue() const;
    float getBreakDecValue() const;
    float getHitReactArg(std::int32_t index) const;             // 0..2
    std::int32_t getScArg(std::int32_t index) const;            // 0..1
    std::int32_t getScriptArg(std::int32_t index) const;        // 0..7
    std::int32_t getProgramArg(std::int32_t index) const;       // 0..7
    bool getElemAttr(std::int32_t index) const;                 // 0..7
    std::uint32_t getExEff(std::int32_t index) const;           // 0..7
    std::uint32_t getExEffPow(std::int32_t index) const;        // 0..7
    std::int32_t getExEffTime(std::int32_t index) const;        // 0..7
    std::int32_t getExEffCoef(std::int32_t index) const;        // 0..7
    FixedName getExEffStMod(std::int32_t index) const;          // 0..7
    std::uint32_t getBreakAttribute(std::int32_t index) const;  // 0..4

private:
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class BattleDamageSourceInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementDamageSource, kSheetDamageSource>,
      public BattleDamageSourceFields<BattleDamageSourceInfo> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementDamageSource, kSheetDamageSource>;
    using Vector = Varn::Kiva::Engine::Math::Vector;

    BattleDamageSourceInfo() = default;
    // Binds by label; a missing non-empty label is reported. An all-zero label stays unbound quietly.
    explicit BattleDamageSourceInfo(const FixedName& label);
    // Binds row number (row | (sub-sheet + 1) << 24 across the sub-sheets).
    explicit BattleDamageSourceInfo(std::int32_t rowNumber);
    BattleDamageSourceInfo(const BattleDamageSourceInfo& other);
    BattleDamageSourceInfo& operator=(const BattleDamageSourceInfo& other);

    // Binds by label without a report and computes the row id again.
    bool assign(const FixedName& label);
    std::int32_t getRowId() const { return rowId_; }
    FixedName getLabel() const { return getStoredName(); }

    // "u1RsvFlag11" or one of the twelve special labels.
    bool isSpecialLabel() const;

private:
    std::int32_t computeRowId() const;

    std::int32_t rowId_ = -1;
};

// A row of the sheet read without an info record; the row must belong to the loaded sheet.
class BattleDamageSourceRow : public BattleDamageSourceFields<BattleDamageSourceRow> {
public:
    explicit BattleDamageSourceRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }

private:
    const std::uint8_t* row_;
};

}  // namespace vireo::db
