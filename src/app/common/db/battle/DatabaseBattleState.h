// Battle states and status effects: named references to rows of "r_bt_state" (resident sheet
// 82: break slots, break effect rates, element and status resistances) and "r_status_eff"
// (resident sheet 7). A missing battle state is reported; a missing status effect leaves its
// record unbound quietly. Indexes that come from battle data outside their tables are
// reported and answer the neutral value (-1 for a break kind, 1.0 for a rate or a defence).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>

#include <cstdint>

namespace vireo::ds {
struct DatasheetElementBattleState;
struct DatasheetElementStatusEffect;
}  // namespace vireo::ds

namespace vireo::db {

constexpr std::int32_t kSheetStatusEffect = 7;
constexpr std::int32_t kSheetBattleState = 82;
constexpr std::int32_t kBreakKinds = 5;
constexpr std::int32_t kBreakEffects = 13;
constexpr std::int32_t kElementDefences = 6;
constexpr std::int32_t kSystemStatusCount = 55;  // system status numbers 0..54

template <class Source>
class BattleStateFields {
public:
    // "u4AddBreakKind<i>" - 1 (i 0..4): the break slot 0..4, -1 none.
    std::int32_t getAddBreakKind(std::int32_t i) const;
    // "fBrkAddEff<effect>Rate<kind>" (kind 0..4, effect 0..12).
    float getBreakEffectRate(std::int32_t kind, std::int32_t effect) const;
    // "u11ElemDefEx<i>" x 0.01 (i 0..5); 1.0 for 0.
    float getElementDefence(std::int32_t i) const;
    // Status 21..35, 101, 103..105 as "u11StatusDef<n>" x 0.01; 1.0 for 0 and every other status.
    float getStatusDefence(std::int32_t status) const;

private:
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class BattleStateInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleState, kSheetBattleState>,
      public BattleStateFields<BattleStateInfo> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleState, kSheetBattleState>;

    BattleStateInfo() = default;
    BattleStateInfo(const BattleStateInfo& other) = default;
    BattleStateInfo& operator=(const BattleStateInfo& other) = default;
    virtual ~BattleStateInfo() = default;

    // Binds the row; a missing name is reported and leaves the record unbound.
    bool assign(const FixedName& name);
};

class BattleStateRow : public BattleStateFields<BattleStateRow> {
public:
    explicit BattleStateRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }

private:
    const std::uint8_t* row_;
};

template <class Source>
class StatusEffectFields {
public:
    // "i16SysIdx" when it is 1..54, else 0.
    std::int32_t getSystemIndex() const;
    // "i16SysIdx" as the row holds it (0 without a row).
    std::int32_t getRawSystemIndex() const;
    // With debug option flag 27 either bit of "u2UseSlot", else "u2UseSlot" exactly 1.
    bool usesSlot() const;
    bool keepsSlot() const;  // "u1KeepSlot"
    FixedName getSubEffect() const;
    FixedName getDamageSource() const;
    std::int32_t getGroup() const;
    std::int32_t getPriority() const;
    std::int32_t getAntiGroup() const;
    std::int32_t getEnchantType() const;
    bool isBad() const;
    bool canDispel() const;  // "u1EnableDespel"
    bool canCure() const;    // "u1EnableMendra"
    bool allowsMulti() const;
    bool hasRsvFlag3() const;
    std::int32_t getIcon() const;
    std::int32_t getIconFrame() const;
    // Modifier 0 or 1 (other indexes read modifier 1): type, parameter kind and amount.
    std::int32_t getModifierType(std::int32_t i) const;
    std::int32_t getModifierKind(std::int32_t i) const;
    std::int32_t getModifierValue(std::int32_t i) const;
    std::int32_t getCountingMode() const;      // "u4StatusModExp"
    std::int32_t getCountingInterval() const;  // "i16StatusModExpArg"

private:
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class StatusEffectInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementStatusEffect, kSheetStatusEffect>,
      public StatusEffectFields<StatusEffectInfo> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementStatusEffect, kSheetStatusEffect>;

    StatusEffectInfo() = default;
    StatusEffectInfo(const StatusEffectInfo& other) = default;
    StatusEffectInfo& operator=(const StatusEffectInfo& other) = default;
    virtual ~StatusEffectInfo() = default;

    // Binds the row of system status n (0..54): "sys%d" of n, except 39..48 read 60..69 and
    // 50..53 read 73, 72, 70, 71. A number outside is reported and leaves the record unbound.
    bool assignSystem(std::int32_t n);
    // The row number assignSystem uses for n; -1 outside 0..54.
    static std::int32_t systemRowNumber(std::int32_t n);
};

class StatusEffectRow : public StatusEffectFields<StatusEffectRow> {
public:
    explicit StatusEffectRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }

private:
    const std::uint8_t* row_;
};

}  // namespace vireo::db
