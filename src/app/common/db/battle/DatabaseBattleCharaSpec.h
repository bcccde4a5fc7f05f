// Battle character spec records: named references to rows of "r_bt_chspec" (resident sheet
// 4), each carrying five property sub-infos bound to the "r_bt_chprp" rows (resident sheet
// 12) named "ft_df%03d" after the break states' property numbers. Accessors need a bound
// spec (callers test isBound first); indexes outside a getter's range stop the program,
// except the AI parameter, status resistance and parameter getters, which answer 0.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>

#include <cstdint>

namespace vireo::db {

class BattleCharaPropertyInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleCharaProperty, kSheetCharaProperty> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleCharaProperty, kSheetCharaProperty>;

    BattleCharaPropertyInfo() = default;
    BattleCharaPropertyInfo(const BattleCharaPropertyInfo& other);
    BattleCharaPropertyInfo& operator=(const BattleCharaPropertyInfo& other);

    // Binds row "ft_df%03d" of number; false (unbound, number 0) when it or the sheet is missing.
    bool bindByNumber(std::int32_t number);
    std::int32_t getNumber() const { return number_; }

private:
    std::int32_t number_ = 0;
};

struct BattleCharaSpecEffect {
    FixedName effect;
    std::uint32_t position;  // element id
    std::int32_t argument;
    FixedName sound;
};

struct BattleCharaSpecDrop {
    FixedName item;
    std::uint8_t count;
    std::uint8_t maxCount;
    std::uint8_t unlockTiming;
    std::uint16_t probability;
    std::uint16_t probabilityEnd;
    std::uint16_t probabilityStartTime;
    std::uint16_t probabilityEndTime;
};

struct BattleCharaSpecDropCondition {
    std::uint8_t kind;
    std::uint8_t argument;
    std::int32_t addedProbability;
};

// The field accessors of one row, shared by the info record (its bound row) and the row
// view (a row it is given).
template <class Source>
class BattleCharaSpecFields {
public:
    static constexpr std::int32_t kParameterCount = 70;

    std::int32_t getPropertyNumber(std::int32_t index) const;              // 0..4, from the chara-spec row
    float getAtkLen() const;                                               // 3.0 for a value of 0 or less
    std::int32_t getAiParam(std::int32_t index) const;                     // 0..1; other indexes 0
    FixedName getAbilityName(std::int32_t index) const;                    // 0..31
    FixedName getPartCharSpecName(std::int32_t index) const;               // 0..7
    void getEffect(std::int32_t index, BattleCharaSpecEffect* out) const;  // 0..1
    void getDrop(std::int32_t index, BattleCharaSpecDrop* out) const;      // 0..4
    void getDropCondition(std::int32_t index, BattleCharaSpecDropCondition* out) const;  // 0..4
    std::int32_t getElementResistance(std::int32_t element) const;                       // 0..7
    std::int32_t getElementResistanceTier(std::int32_t element) const;
    std::int32_t getStatusResistance(std::int32_t statusId) const;  // unknown ids 0
    std::int32_t getParameter(std::int32_t parameterId) const;      // ids outside 0..69 give 0
    FixedName getNameStrResId() const;
    FixedName getWandIdAg() const;
    FixedName getAiSheetName() const;
    // "sCharaSpec": the scene character spec whose model row shows this battle spec.
    FixedName getCharaSpecName() const;
    const char* getScriptId() const;
    const char* getBrkDefState() const;
    float getBrkDefDecVal() const;
    // "sBaseBtSpec" as the row holds it (may be empty): the prefix of the spec's own motions.
    const char* getBaseBtSpec() const;
    std::uint32_t getPcKind() const;
    std::uint32_t getRank() const;
    std::uint32_t getMaxHp() const;
    std::uint32_t getMaxQvt() const;
    std::uint32_t getAiArg() const;
    std::uint32_t getStatusStr() const;
    std::uint32_t getStatusMgk() const;
    std::int32_t getStEfEndRecSpd() const;
    std::uint32_t getKeepVal() const;
    std::uint32_t getQvtInit() const;
    std::uint32_t getQvtInitRnd() const;
    std::uint32_t getBrkLimitVal() const;
    bool isDailyAdjust() const;
    bool isNoBlast() const;
    bool isNoSlam() const;
    bool isNoHide() const;
    bool isFixPos() const;
    bool isNoRdrToPa() const;
    bool isCamBigEnemy() const;
    bool isNoInitPart() const;
    bool isDropField() const;
    bool getFlagRsv0() const;
    bool getFlagRsv2() const;
    bool getFlagRsv3() const;
    bool getFlagRsv4() const;
    bool getFlagRsv5() const;
    bool getFlagRsv8() const;
    std::int32_t getCamLimRotDeg() const;
    std::uint32_t getPartCharKind() const;
    std::uint32_t getTgElemId0() const;
    std::uint32_t getNameElemId() const;
    std::uint32_t getElemIdRsv0() const;
    std::uint32_t getElemIdRsv1() const;
    std::uint32_t getDropDovin() const;
    std::uint32_t getReserve3() const;
    std::uint32_t getGainLp() const;
    std::uint32_t getReserve4() const;
    std::uint32_t getBrkDecMax() const;
    std::uint32_t getBekDecSpd() const;
    std::uint32_t getDmgDecVal() const;
    float getFReserve0() const;
    const char* getBrkState(std::int32_t index) const;            // 0..4
    float getBrkLoopTime(std::int32_t index) const;               // 0..4
    float getBrkDecVal(std::int32_t index) const;                 // 0..4
    float getBrkCoolTime(std::int32_t index) const;               // 0..4
    float getBrkGrgTime(std::int32_t index) const;                // 0..4
    std::uint32_t getBrkLimitVal(std::int32_t index) const;       // 0..4
    std::uint32_t getBrkPriority(std::int32_t index) const;       // 0..4
    std::int32_t getBrkAddVal(std::int32_t index) const;          // 0..4
    std::uint32_t getBrkLimitCnt(std::int32_t index) const;       // 0..4
    std::uint32_t getBrkExecLimitCnt(std::int32_t index) const;   // 0..4
    std::uint32_t getBrkGrgType(std::int32_t index) const;        // 0..4
    std::uint32_t getBrkExecAttr(std::int32_t index) const;       // 0..4
    bool getBrkActTiming(std::int32_t index) const;               // 0..4
    std::uint32_t getBrkEnableKind(std::int32_t index) const;     // 0..4
    std::uint32_t getBrkReplaceAct(std::int32_t index) const;     // 0..4
    std::uint32_t getBrkReplaceFinish(std::int32_t index) const;  // 0..4
    std::uint32_t getBrkActionKind(std::int32_t index) const;     // 0..4
    std::uint32_t getBrkTextIndex(std::int32_t index) const;      // 0..4
    std::uint32_t getBrkChrProp(std::int32_t index) const;        // 0..4
    std::uint32_t getBrkAccIdx(std::int32_t index) const;         // 0..4
    bool getBrkEnbFly(std::int32_t index) const;                  // 0..4
    bool getBrkValReset(std::int32_t index) const;                // 0..4

private:
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class BattleCharaSpecInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleCharaSpec, kSheetBattleCharaSpec>,
      public BattleCharaSpecFields<BattleCharaSpecInfo> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleCharaSpec, kSheetBattleCharaSpec>;
    static constexpr std::int32_t kPropertyCount = 5;

    // Unbound; every sub-info bound by number 0.
    BattleCharaSpecInfo();
    explicit BattleCharaSpecInfo(const FixedName& name);
    BattleCharaSpecInfo(const BattleCharaSpecInfo& other) = default;
    BattleCharaSpecInfo& operator=(const BattleCharaSpecInfo& other) = default;

    // Binds the chara spec and rebinds the sub-infos; a missing chara spec is reported once and leaves
    // every sub-info bound by number 0.
    bool assign(const FixedName& name);

    const BattleCharaPropertyInfo& getPropertyInfo(std::int32_t index) const;
    // "sInfoStrId" of sub-info index; out is left alone when the sub-info is unbound.
    void getPropertyInfoName(std::int32_t index, FixedName* out) const;

    // "sBaseBtSpec", or the stored name when that text is empty.
    FixedName getNameOrLabel() const;

private:
    void rebindProperties();

    BattleCharaPropertyInfo properties_[kPropertyCount];
};

// A row of the sheet read without an info record; the row must belong to the loaded sheet.
class BattleCharaSpecRow : public BattleCharaSpecFields<BattleCharaSpecRow> {
public:
    explicit BattleCharaSpecRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }

private:
    const std::uint8_t* row_;
};

}  // namespace vireo::db
