// Reports of the sound layer: designers' messages begin "サウンド: ", programmers' with the
// function's name. Roles as the report table names them.
#pragma once
#include <util/lib_sys/DebugLog.h>

#define VIREO_SOUND_REPORT(role, ...) ::vireo::reportDebugError(nullptr, __FILE__, __LINE__, (role), __VA_ARGS__)

namespace vireo::sound {
constexpr std::uint32_t kRoleSoundProgrammer = 16;
constexpr std::uint32_t kRolePlanner = 21;
constexpr std::uint32_t kRoleSoundEditor = 35;
constexpr std::uint32_t kRoleSoundSide = 36;
constexpr std::uint32_t kRoleSoundPlanner = 37;

// A Prisma name that breaks the naming rule (the translator and its default strategy).
constexpr const char* kPrismaNameRuleReport = "サウンド: バトルランダム/モードサウンドの命名規則が違う [%s]";
// Bit 15 picks the report's second colour.
constexpr std::uint32_t kRoleSecondColour = 0x8000;
}  // namespace vireo::sound
