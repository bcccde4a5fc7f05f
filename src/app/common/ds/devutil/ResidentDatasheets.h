// The resident data sheets: every table of the registry that the resident package (file id
// 0x4000F00002) holds is mapped from it into the data-sheet manager; tables the package
// lacks are loaded from their own files by the sheet file load the loaders install. The unload pass takes
// them all out again; a full reload is unload, then load. Every sheet and record pointer
// taken before an unload is invalid afterwards. Runs on the calling thread; the manager
// must exist.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::ds {
struct DatasheetSchema;
}

namespace vireo::ds::devutil {

constexpr std::uint64_t kResidentPackageId = 0x4000F00002ull;

constexpr std::int32_t kResidentPackageDamaged = -1;
constexpr std::int32_t kResidentPackageUnreadable = -2;

// A sheet from its own file into the data-sheet manager: below 0 when it did not register.
// The loaders sit above the data sheets, so the application installs theirs before the
// first load; without one every sheet the package lacks is reported as not recovered.
using ResidentSheetFileLoad = std::int32_t (*)(const FixedName& name, const DatasheetSchema& schema);
void setResidentSheetFileLoad(ResidentSheetFileLoad load);

// Reads the resident package through the file controller and maps it. 0;
// kResidentPackageDamaged or kResidentPackageUnreadable with a report (no sheets are mapped).
std::int32_t loadResidentDatasheets();
// A table's splits "<name>_1" .. "<name>_16" in the package (names of at most 15 characters)
// join it as its sub-sheets 1, 2 ... up to the first one missing.
constexpr std::int32_t kMaxResidentSplits = 16;
// false when the split's name would not fit 15 characters.
bool residentSplitName(const FixedName& name, std::int32_t split, FixedName* out);
// The load pass over a package in memory (from new[]); the pass keeps it until the unload.
// kResidentPackageDamaged (the package freed) when its header or table does not fit it.
std::int32_t loadResidentDatasheetsFrom(std::uint8_t* package, std::uint32_t size);
// 0.
std::int32_t unloadResidentDatasheets();
// Unload, then load; the load's result.
std::int32_t reloadResidentDatasheets();
// Linear scan of a relocated package for name; null and size 0 when absent.
const std::uint8_t* findPackageEntry(const char* name, const std::uint8_t* package, std::uint32_t packageSize,
                                     std::uint32_t* outSize);

}  // namespace vireo::ds::devutil
