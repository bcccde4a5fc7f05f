/*
 * Binds a record to its aggressive-action row by name and decodes single columns of that row on
 * request, with the same accessor bodies serving the bound record and the plain row view.
 */
#include <app/common/db/battle/DatabaseBattleAggressive.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {
namespace {
using R = SheetReader<ds::schema::kBtAggressiveFields, kSheetAggressive>;
#define FI(name) fieldIndex(ds::schema::kBtAggressiveFields, name)
constexpr const char* kSource = "src/app/common/db/DatabaseBattleAggressive";
constexpr std::uint32_t kRoleBattlePlanner = 19;
}  // namespace

bool BattleAggressiveInfo::assign(const FixedName& name) {
    if (Base::assign(name)) return true;
    // Reached only after the base bind has failed. The precision in %.16s stops the print at 16
    // characters, so a name that fills that width needs no terminator.
    reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "バトルステート<%.16s>がみつかりません",
                     name.chars);
    return false;
}

template <class Source>
std::uint32_t BattleAggressiveFields<Source>::getActionType() const {
    return R::u(fieldRow(), FI("u1ActionType"));
}
template <class Source>
const char* BattleAggressiveFields<Source>::getPcAbilityId() const {
    return R::text(fieldRow(), FI("sPCAbilityID"));
}
template <class Source>
const char* BattleAggressiveFields<Source>::getEnemyActionAcc() const {
    return R::text(fieldRow(), FI("sEnemyActionACC"));
}
template <class Source>
const char* BattleAggressiveFields<Source>::getGuestNpcActionAcc() const {
    return R::text(fieldRow(), FI("sGuestNpcActionACC"));
}
template <class Source>
float BattleAggressiveFields<Source>::getAreaRadius() const {
    return R::f(fieldRow(), FI("fAreaRadius"));
}

// The accessor bodies live in this source file, so these two lines emit them for the two row
// sources; a further source type needs its own line here.
template class BattleAggressiveFields<BattleAggressiveInfo>;
template class BattleAggressiveFields<BattleAggressiveRow>;

}  // namespace vireo::db
