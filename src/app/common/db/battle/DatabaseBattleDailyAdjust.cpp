/*
 * Looks up the percentage by which enemy quantities are adjusted for an elapsed in-game day. load
 * binds one sheet row per kind by name, and getPercent then turns a kind and a 1-based day into a
 * field of that row. Bad arguments and missing rows give 100, which getFactor turns into a factor
 * of 1.
 */
#include <app/common/db/battle/DatabaseBattleDailyAdjust.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {
namespace {
using R = SheetReader<ds::schema::kBtDailyAdjustFields, kSheetDailyAdjust>;
constexpr const char* kSource = "db/DatabaseBattleDailyAdjust";
constexpr std::uint32_t kRoleBattlePlanner = 19;
// Indexed by kind, so the order must match the kind numbers that callers pass to getPercent.
const char* const kRowNames[BattleDailyAdjust::kKindCount] = {"hp_adj", "phy_atk_adj", "mgc_atk_adj",
                                                              "dovin_drop_adj"};
}  // namespace

bool BattleDailyAdjustInfo::assign(const FixedName& name) {
    if (Base::assign(name)) return true;
    reportDebugError(nullptr, kSource, 37, kRoleBattlePlanner,
                     "ゲーム内時間の経過による敵強化<%.16s>がみつかりません", name.chars);
    return false;
}

template <class Source>
std::int32_t BattleDailyAdjustFields<Source>::getDayValue(std::int32_t index) const {
    checkFieldIndex(index, BattleDailyAdjust::kLastDay, "BattleDailyAdjustInfo::getDayValue");
    // "i12Day<n>" is field n - 1: two days a word, in bits 0..11 and 12..23.
    return R::i(fieldRow(), std::size_t(index));
}

bool BattleDailyAdjust::load() {
    for (std::int32_t kind = 0; kind < kKindCount; ++kind)
        infos_[kind].assign(FixedName::fromText(kRowNames[kind]));
    return true;
}

bool BattleDailyAdjust::isLoaded() const {
    // One missing row keeps this false even after load has run, since load ignores what assign
    // returns.
    for (const BattleDailyAdjustInfo& info : infos_)
        if (!info.isBound()) return false;
    return true;
}

std::int32_t BattleDailyAdjust::getPercent(std::int32_t kind, std::int32_t day) const {
    if (day <= 0 || day > kLastDay) {
        reportDebugError(nullptr, kSource, 88, kRoleBattlePlanner, "ゲーム内時間の経過日数は1から%dまでです",
                         kLastDay);
        return 100;
    }
    if (kind < 0 || kind >= kKindCount) {
        reportDebugError(nullptr, kSource, 94, kRoleBattlePlanner, "設定項目に<%d>がありません", kind);
        return 100;
    }
    // A kind whose row is missing leaves the enemies as they are.
    if (!infos_[kind].isBound()) return 100;
    // Days count from 1 and fields from 0: day 1 reads index 0 and day 14 reads index 13.
    return infos_[kind].getDayValue(day - 1);
}

template class BattleDailyAdjustFields<BattleDailyAdjustInfo>;
template class BattleDailyAdjustFields<BattleDailyAdjustRow>;

}  // namespace vireo::db
