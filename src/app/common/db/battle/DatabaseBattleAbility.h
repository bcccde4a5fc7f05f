// Battle ability records: named references to rows of "r_bt_ability" (resident sheet 2) with
// a caller's 32-bit user value, and the accessors the battle and the menus read abilities
// through. Accessors need a bound record (callers test assign's result first). Accessors
// bounded to a small index range answer 0 or an empty name, with a report, for an index
// outside it; fields with a stated maximum read as that maximum when the row holds more.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>

#include <cstdint>

namespace vireo::db {

struct BattleAbilityScript {
    FixedName scriptId;
    std::int32_t argument0;
    std::int32_t argument1;
};

// The field accessors of one row, shared by the info record (its bound row) and the row
// view (a row it is given).
template <class Source>
class BattleAbilityFields {
public:
    // True when the row names a script; out gets it with its two arguments.
    bool getScript(BattleAbilityScript* out) const;
    // "i16AutoAblStEfTi0" frames of 1/60 s as milliseconds (index 0 only).
    std::int32_t getAutoStatusEffectTimeMs(std::int32_t index) const;
    bool hasReplaceAbility(std::int32_t index) const;  // 0..3: the replace name is not empty
    std::int32_t getArtsNameTimeMs() const;            // "u14ArtsNameFrame" frames as milliseconds
    std::int32_t getTechInputTimeMs() const;           // "u16TechInputFrame" frames as milliseconds
    std::uint32_t getSoundKind() const;                // "u8AblSndKind", at most 22
    std::uint32_t getYRangeCheckType() const;          // "u4YRgCheckType", at most 3
    std::uint32_t getCamArtsSelType() const;           // "u8CamArtsSelType", at most 7
    std::int32_t getQvtStayCount() const;              // "i12QvtStayCount", 0 when negative
    void getReplaceCategories(std::uint32_t out[3]) const;

    // "i17QvtCount", or def when its top bit marks a fixed cost.
    std::int32_t getQvtCount(std::int32_t def) const;
    // The Qvt cost in whole points against a gauge limit: the limit for a negative column
    // (the whole gauge), else the column plus adjustment, at least 0.
    std::int32_t getQvtCost(std::int32_t limit, std::int32_t adjustment) const;
    // Kinds paid from the Qvt gauge: 2..7, 9 and 11..14.
    bool isQvtAbility() const { return isAttackKind(); }
    // 0 unless an attack kind; base for a fixed cost, else value + "i17QvtCount", at least 0.
    std::int32_t getAttackQvtCount(std::int32_t base, std::int32_t value) const;
    std::int32_t getUseClass() const;
    bool isAttackKind() const;       // kind 2..7, 9 or 11..14
    bool isFixedCostAttack() const;  // top bit of "i17QvtCount" set and an attack kind
    bool isKind22To27() const;
    bool isKind15To21() const;
    bool hasQvtStay() const;
    bool isAblType3() const;
    FixedName getInfoTextId() const;
    FixedName getNameTextId() const;  // "sStringResId"
    float getDistanceMin() const;
    float getDistanceMax() const;
    float getMaxJumpHeight() const;
    float getYDistanceMin() const;
    float getYDistanceMax() const;
    const char* getRtDamageSource() const;
    const char* getRefDamageSource() const;
    const char* getSlamDamageSource() const;
    bool isOverKill() const;
    std::uint32_t getMenuCategory() const;
    std::uint32_t getArtsNameHideKind() const;
    std::int32_t getMenuSortNumber() const;
    std::uint32_t getKind() const;
    std::uint32_t getUpAbilityKind() const;
    bool isQvtOverHeat() const;
    std::uint32_t getLevel() const;
    std::uint32_t getAbilityType() const;
    bool isNoDespel() const;
    bool isTargetPain() const;
    std::int32_t getAtRandom() const;
    bool isTargetFoge() const;
    bool isNoBackStep() const;
    bool isAIWander() const;
    std::uint32_t getTechBonusRate() const;
    std::int32_t getKeepValue() const;
    std::uint32_t getTargetElemId() const;
    std::uint32_t getExecAngle() const;
    std::uint32_t getReplaceFinishExecCount() const;
    std::uint32_t getActSelType() const;
    std::uint32_t getShortCutNumber() const;
    std::int32_t getArgInt(std::int32_t index) const;            // 0..1
    FixedName getArgString(std::int32_t index) const;            // 0..1
    FixedName getAutoStatusEffect(std::int32_t index) const;     // 0..0
    bool hasAutoStatusEffectEnd(std::int32_t index) const;       // 0..0
    FixedName getReplaceAbility(std::int32_t index) const;       // 0..3
    FixedName getActionId(std::int32_t index) const;             // 0..3
    FixedName getCamArtsSequence(std::int32_t index) const;      // 0..3
    FixedName readRedirectAbility(std::int32_t index) const;     // 0..3
    FixedName readRedirectTo(std::int32_t index) const;          // 0..3
    bool getFlag(std::int32_t index) const;                      // 0..7
    std::uint32_t getReplaceCategory(std::int32_t index) const;  // 0..2
    std::uint32_t getJumpAttackType() const;                     // "u4JumpAttackType"
    bool keepsTarget() const;                                    // "u1RsvFlag6"
    bool refusesChainLink() const;                               // "u1RsvFlag7"
    bool allowsAirContinuation() const;                          // "u1RsvFlag5"
    std::uint32_t getRawSoundKind() const;                       // "u8AblSndKind" as stored

protected:
    std::int32_t rawQvtCount() const;

private:
    bool indexInRange(std::int32_t index, std::int32_t count, const char* what) const;
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class BattleAbilityInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleAbility, kSheetBattleAbility>,
      public BattleAbilityFields<BattleAbilityInfo> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleAbility, kSheetBattleAbility>;

    BattleAbilityInfo() = default;
    explicit BattleAbilityInfo(const FixedName& name, std::int32_t userValue = 0);
    BattleAbilityInfo(const BattleAbilityInfo& other);
    BattleAbilityInfo& operator=(const BattleAbilityInfo& other);

    // Binds the row and stores the user value; false (unbound, zero name) when it is missing.
    bool assign(const FixedName& name, std::int32_t userValue = 0);
    std::int32_t getUserValue() const { return userValue_; }

    // "i17QvtCount" less the easy-mode reduction times "iGpUnit" (difficulty 0 only), at least 0.
    std::int32_t getCost() const;
    // getCost / "iGpUnit"; 0 when the unit is 0.
    std::int32_t getCostInGpUnits() const;

    // name, followed by the characters after a leading "?" of text when there are any; else name.
    static void appendSuffix(FixedName* out, const FixedName& name, const char* text);

private:
    std::int32_t userValue_ = 0;
};

// A row of the sheet read without an info record; the row must belong to the loaded sheet.
class BattleAbilityRow : public BattleAbilityFields<BattleAbilityRow> {
public:
    explicit BattleAbilityRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }
    FixedName getStoredName() const;  // the row's name in the sheet

private:
    const std::uint8_t* row_;
};

}  // namespace vireo::db
