// Aggressive action records: named references to rows of "r_bt_aggressive" (resident sheet
// 85), the reactions the battle plays when a character acts aggressively. The battle binds
// its one record by name on each trigger; a missing name is reported.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/DatabaseDatasheetInfoTemplate.h>

namespace vireo::db {

class BattleAggressiveInfo : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleAggressive, kSheetAggressive> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleAggressive, kSheetAggressive>;

    BattleAggressiveInfo() = default;
    BattleAggressiveInfo(const BattleAggressiveInfo& other) = default;
    BattleAggressiveInfo& operator=(const BattleAggressiveInfo& other) = default;
    virtual ~BattleAggressiveInfo() = default;

    // Binds the row; a missing name is reported and leaves the record unbound.
    bool assign(const FixedName& name);

    // Accessors of a bound record.
    std::uint32_t getActionType() const;  // "u1ActionType": 0 or 1
    const char* getPcAbilityId() const;
    const char* getEnemyActionAcc() const;
    const char* getGuestNpcActionAcc() const;
    float getAreaRadius() const;
};

}  // namespace vireo::db
