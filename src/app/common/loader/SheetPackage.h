// Packages of data sheets that a loader keeps whole: every entry with data is registered
// with the data-sheet manager under its entry name, pointing into the package, which the
// loader frees only after unregistering them all. Main thread, or a loader thread waiting.
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::ds {
struct DatasheetSchema;
}

namespace vireo::loader {

// Relocates package and registers its entries with schema (no parent), appending the names
// it registered to registered: an entry whose name another sheet holds is refused with a
// report and not listed, so its unload never removes the other one. The number registered,
// -1 when the package is damaged or there is no data-sheet manager.
std::int32_t registerSheetPackage(std::uint8_t* package, std::uint32_t size, const ds::DatasheetSchema& schema,
                                  std::vector<FixedName>* registered);
// Unregisters the named sheets in order.
void unregisterSheets(const std::vector<FixedName>& names);

}  // namespace vireo::loader
