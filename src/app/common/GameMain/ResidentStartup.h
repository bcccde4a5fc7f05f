// The choices the resident initialiser makes before any archive is open: the area from the
// file lists the data folder holds, and the language from the store's game language. Kept
// apart from the initialiser so that they can be checked on any folder.
#pragma once
#include <cstdint>

namespace vireo::resident {

constexpr std::int32_t kAreaProbeRows = 7;

// The first row, in probe order, whose "<prefix>win32.bin" exists: its area code. A row of
// area 6 (English voice) is skipped for voice choice 0, a row of area 5 for voice choice 1.
// -1 when no row matches.
std::int32_t probeArea(std::uint32_t voiceChoice, bool (*exists)(const char* path));
// The list name of a probe row ("sys/filelistu.win32.bin"), or null past the table.
const char* areaProbeFileName(std::int32_t row);

// The language code for the store's game-language name (any case): Japanese for area 0
// whatever the name, English (1) for a missing or unknown name.
std::int32_t storeLanguageCode(std::int32_t area, const char* storeName);

}  // namespace vireo::resident
