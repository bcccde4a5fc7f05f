// Shared by the menu record's sources: range checks with their report and the start-up values.
#pragma once
#include <cstdint>

namespace vireo::db {

inline constexpr const char* kMenuSource = "src/app/common/db/DatabaseMenu";
inline constexpr std::uint32_t kRoleBattlePlanner = 19;
inline constexpr std::uint32_t kRolePlannerOrProgrammer = 23;

// true when 0 <= value < count; else one report naming what, and false.
bool inRange(std::int32_t value, std::int32_t count, const char* what);
// Reports value as out of range for what; false.
bool reportRange(const char* what, std::int32_t value);

// The start-up values, language clipped to the sixteen nickname slots.
std::int32_t menuLanguageIndex();
std::int32_t menuAreaCode();
std::uint32_t menuApplicationFlags();

}  // namespace vireo::db
