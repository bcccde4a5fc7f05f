// Shared by the effect manager's source files only.
#pragma once
#include <app/common/effect/EffectManager.h>

#include <cstdint>

namespace vireo::effect::detail {

constexpr const char* kReportFile = "src/app/common/effect/EffectManager";
constexpr std::uint32_t kRoleEffectProgrammer = 11;
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr std::uint32_t kRoleMemory = 0x800b;
constexpr const char* kLimitMessage =
    "アプリ側で制限をかけているエフェクト最大数を超えました。エフェクト生成をキャンセルします。";
// The resource kind of a whole effect's node.
constexpr std::int32_t kEffectResourceKind = 5;

inline bool isBgBlockCommand(std::uint32_t id) {
    return id == EffectManager::kCmdBlockBattleOn || id == EffectManager::kCmdBlockBattleOff;
}
inline bool isObjectCommand(std::uint32_t id) { return !isBgBlockCommand(id); }


}  // namespace vireo::effect::detail
