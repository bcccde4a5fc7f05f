// The small info kinds: auto abilities ("r_btautoablty"), items ("r_item"), the "r_btchbns"
// rows bound by name or row number, and the composite entry of the ability menus that holds
// either an ability or an auto ability.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>

#include <cstdint>

namespace vireo::db {

// The field accessors of one row, shared by the info record (its bound row) and the row
// view (a row it is given).
template <class Source>
class BattleAutoAbilityFields {
public:
    std::int32_t getMenuSortNumber() const;            // "i16MenuSortNo"
    std::uint32_t getKind() const;                     // "u9AutoAblKind"
    bool getReserveFlag(std::int32_t index) const;     // "u1RsvFlag0" .. "u1RsvFlag3"
    std::int32_t getArgInt(std::int32_t index) const;  // "i16AutoAblArgInt0", "i16AutoAblArgInt1"
    FixedName getArgString(std::int32_t index) const;  // "sAutoAblArgStr0", "sAutoAblArgStr1"
    FixedName getInfoName() const;                     // "sInfoStResId"

private:
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class BattleAutoAbilityInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleAutoAbility, kSheetBattleAutoAbility>,
      public BattleAutoAbilityFields<BattleAutoAbilityInfo> {
public:
    using DatabaseDatasheetInfoTemplate::DatabaseDatasheetInfoTemplate;
};

// The field accessors of one row, shared by the info record (its bound row) and the row
// view (a row it is given).
template <class Source>
class ItemFields {
public:
    // "u8ItemCategory" mapped 0→0, 1→2, 2→3, 3→7, 4→-1, 5→-2, 6→6, 7→1, 8→4, 9→5; above 9 → 0.
    std::int32_t getCategory() const;
    std::uint16_t getSortCategory() const;  // "u16SortCategoryByCategory"
    std::uint16_t getKanaOrder() const;     // "u16SortAllByKCategory", the Japanese reading's order

private:
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class ItemInfo : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementItem, kSheetItem>,
                 public ItemFields<ItemInfo> {
public:
    using DatabaseDatasheetInfoTemplate::DatabaseDatasheetInfoTemplate;
};

class BtChbnsInfo : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBtChbns, kSheetBtChbns> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBtChbns, kSheetBtChbns>;

    BtChbnsInfo() = default;
    explicit BtChbnsInfo(const FixedName& name);
    // Binds row number (row | (sub-sheet + 1) << 24 across the sub-sheets).
    explicit BtChbnsInfo(std::int32_t rowNumber);
    BtChbnsInfo(const BtChbnsInfo& other);
    BtChbnsInfo& operator=(const BtChbnsInfo& other);

    bool assign(const FixedName& name);
    std::int32_t getRowId() const { return rowId_; }  // -1 when unbound
    std::uint32_t getKind() const;                    // low 6 bits of the row's first word

private:
    std::int32_t computeRowId() const;

    std::int32_t rowId_ = -1;
};

// An entry of the ability menus: an ability, else an auto ability of the same name.
class AbilityOrAutoAbilityInfo {
public:
    // Binds the ability, else the auto ability; false (label cleared) when neither exists.
    bool assign(const FixedName& name);
    bool hasAutoAbility() const { return autoAbility_.isBound(); }
    const FixedName& getLabel() const { return label_; }
    FixedName getName() const;      // the first text of the bound row
    FixedName getInfoName() const;  // "sInfoStResId" of the bound row
    // The ability's kind; 7 for an auto ability; 0 when neither is bound.
    std::int32_t getKind() const;
    std::int32_t getSortNumber() const;
    // 0 without an ability; kinds 15..21 their cost in GP units; others the gauge count
    // with a as the fixed-cost default.
    std::int32_t getCost(std::int32_t a) const;
    std::int32_t getMenuCategory() const;

    const BattleAbilityInfo& ability() const { return ability_; }
    const BattleAutoAbilityInfo& autoAbility() const { return autoAbility_; }

private:
    BattleAbilityInfo ability_;
    BattleAutoAbilityInfo autoAbility_;
    FixedName label_{};
};

// A row of the sheet read without an info record; the row must belong to the loaded sheet.
class BattleAutoAbilityRow : public BattleAutoAbilityFields<BattleAutoAbilityRow> {
public:
    explicit BattleAutoAbilityRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }

private:
    const std::uint8_t* row_;
};

// A row of the sheet read without an info record; the row must belong to the loaded sheet.
class ItemRow : public ItemFields<ItemRow> {
public:
    explicit ItemRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }

private:
    const std::uint8_t* row_;
};

}  // namespace vireo::db
