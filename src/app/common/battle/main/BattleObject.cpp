/*
 * Gives battle scripts checked access to an object's eight user values; bad requests are reported
 * and leave the values unchanged.
 */
#include <app/common/battle/main/BattleObject.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {
constexpr std::uint32_t kRoleBattle = 14;
}

void BattleObject::queryInfo(BattleScriptValue& out, std::int32_t kind, const BattleScriptValue& index,
                             const BattleScriptValue& value) {
    // Clearing first lets every early return answer empty; a store (kind 1) answers empty too.
    clearScriptValue(out);
    if (kind == 0) return;
    if (kind != 1 && kind != 2) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "BattleObject::queryInfo: unknown request %d",
                         int(kind));
        return;
    }
    const std::int32_t at = index.asInt();
    // Scripts supply the index, so it is checked before either access: 7 is the last valid one, 8
    // is reported.
    if (at < 0 || at >= kBattleUserValueCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "BattleObject::queryInfo: user value %d of %d",
                         int(at), int(kBattleUserValueCount));
        return;
    }
    if (kind == 1) userValue[at] = value.asInt();
    else out = BattleScriptValue::ofInt(userValue[at]);
}

}  // namespace vireo::battle
