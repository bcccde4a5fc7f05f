// The resident data sheets: the sheets every part of the game reads, loaded once from the
// resident package (or, for sheets the package lacks, from their own files) and registered
// with the data-sheet manager. The data-sheet reader is not part of this build yet: the
// update answers "absent" (-1) after one report line, so callers must go on without sheets.
#pragma once
#include <cstdint>

namespace vireo::ds::devutil {

constexpr std::int32_t kResidentLoad = 0;
constexpr std::int32_t kResidentUnload = 1;
constexpr std::int32_t kResidentRefresh = 2;

// mode: kResidentLoad, kResidentUnload or kResidentRefresh. 0 when done, -1 when nothing
// was done.
std::int32_t updateResidentDatasheets(std::int32_t mode);

// The load's result. Resident initialiser, "GameInitializer" thread.
std::int32_t loadResidentDatasheets();
// Unload, then load; 0 whatever the two report. Every sheet and record pointer taken
// before the reload is invalid afterwards.
std::int32_t reloadResidentDatasheets();

}  // namespace vireo::ds::devutil
