/*
 * Binds a record to a row of the aggressive action sheet and reads its columns. Call assign and
 * check its result before using the accessors, which read whatever record() gives.
 */
#include <app/common/db/DatabaseBattleAggressive.h>

#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {
namespace {
using R = SheetReader<ds::schema::kBtAggressiveFields, kSheetAggressive>;
#define FI(name) fieldIndex(ds::schema::kBtAggressiveFields, name)
// Reports carry this fixed text instead of __FILE__, so it must be changed by hand if the file
// moves.
constexpr const char* kSource = "src/app/common/db/DatabaseBattleAggressive";
constexpr std::uint32_t kRoleBattlePlanner = 19;
}  // namespace

// The report prints at most 16 characters of the name, whether or not a terminator follows.
bool BattleAggressiveInfo::assign(const FixedName& name) {
    if (Base::assign(name)) return true;
    reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "バトルステート<%.16s>がみつかりません", name.chars);
    return false;
}

std::uint32_t BattleAggressiveInfo::getActionType() const { return R::u(record(), FI("u1ActionType")); }
const char* BattleAggressiveInfo::getPcAbilityId() const { return R::text(record(), FI("sPCAbilityID")); }
const char* BattleAggressiveInfo::getEnemyActionAcc() const { return R::text(record(), FI("sEnemyActionACC")); }
const char* BattleAggressiveInfo::getGuestNpcActionAcc() const { return R::text(record(), FI("sGuestNpcActionACC")); }
float BattleAggressiveInfo::getAreaRadius() const { return R::f(record(), FI("fAreaRadius")); }

}  // namespace vireo::db
