// Enemy daily adjustment: the rows of "r_btdailyadjust" (resident sheet 100) that give, per
// adjusted quantity, a percentage for each elapsed in-game day 1..14. The battle holds one
// BattleDailyAdjust and loads it whenever isLoaded is false.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>

#include <cstdint>

namespace vireo::db {

// The field accessors of one row, shared by the info record (its bound row) and the row
// view (a row it is given).
template <class Source>
class BattleDailyAdjustFields {
public:
    // The signed 12-bit percentage of day index + 1 (index 0..13) of the bound row.
    std::int32_t getDayValue(std::int32_t index) const;

private:
    const std::uint8_t* fieldRow() const { return static_cast<const Source*>(this)->record(); }
};

class BattleDailyAdjustInfo
    : public DatabaseDatasheetInfoTemplate<ds::DatasheetElementBtDailyAdjust, kSheetDailyAdjust>,
      public BattleDailyAdjustFields<BattleDailyAdjustInfo> {
public:
    using Base = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBtDailyAdjust, kSheetDailyAdjust>;

    BattleDailyAdjustInfo() = default;
    virtual ~BattleDailyAdjustInfo() = default;

    // Binds the row; a missing row is reported and leaves the record unbound.
    bool assign(const FixedName& name);
};

class BattleDailyAdjust {
public:
    static constexpr std::int32_t kKindCount = 4;  // HP, physical attack, magic attack, money drop
    static constexpr std::int32_t kLastDay = 14;

    // Binds the four rows "hp_adj", "phy_atk_adj", "mgc_atk_adj", "dovin_drop_adj". Always true.
    bool load();
    bool isLoaded() const;  // all four rows bound
    // The percentage of kind on day (1..14); 100 for a day or kind outside them (reported) and
    // for a kind whose row is missing.
    std::int32_t getPercent(std::int32_t kind, std::int32_t day) const;
    float getFactor(std::int32_t kind, std::int32_t day) const {
        return float(getPercent(kind, day)) * 0.01f;
    }
    const BattleDailyAdjustInfo& info(std::int32_t kind) const { return infos_[kind]; }

private:
    BattleDailyAdjustInfo infos_[kKindCount];
};

// A row of the sheet read without an info record; the row must belong to the loaded sheet.
class BattleDailyAdjustRow : public BattleDailyAdjustFields<BattleDailyAdjustRow> {
public:
    explicit BattleDailyAdjustRow(const std::uint8_t* row) : row_(row) {}
    const std::uint8_t* record() const { return row_; }

private:
    const std::uint8_t* row_;
};

}  // namespace vireo::db
