// Aggressive action records: named references to rows of "r_bt_aggressive" (resident sheet
// 85), the reactions the battle plays when a character acts aggressively. The battle binds
// its one record by name on each trigger; a missing name is reported.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>

#include <cstdint>

namespace vireo::db {

// The field accessors of one row, shared by the info record (its bound row) and the row
// view (a row it is given).
template <class Source>
class BattleAggressiveFields {
public:
    // Accessors of a bound record.
    std::uint32_t getActionType() const;  // "u1ActionType": 0 or 1
    const char* getPcAbilityId() const;
    const char* getEnemyActionAcc() const;
    const char* getGuestNpcActionAcc() const;
    float getAreaRadius() const;

private:
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class BattleAggressiveInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleAggressive, kSheetAggressive>,
      public BattleAggressiveFields<BattleAggressiveInfo> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleAggressive, kSheetAggressive>;

    BattleAggressiveInfo() = default;
    BattleAggressiveInfo(const BattleAggressiveInfo& other) = default;
    BattleAggressiveInfo& operator=(const BattleAggressiveInfo& other) = default;
    virtual ~BattleAggressiveInfo() = default;

    // Binds the row; a missing name is reported and leaves the record unbound.
    bool assign(const FixedName& name);
};

// A row of the sheet read without an info record; the row must belong to the loaded sheet.
class BattleAggressiveRow : public BattleAggressiveFields<BattleAggressiveRow> {
public:
    explicit BattleAggressiveRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }

private:
    const std::uint8_t* row_;
};

}  // namespace vireo::db
