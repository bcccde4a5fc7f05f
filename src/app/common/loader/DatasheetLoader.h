// Data-sheet loader: loads a table that the resident package lacks from its own file and
// registers it with the data-sheet manager. The loader threads are not part of this build
// yet: both calls answer failure (-1) after one report line.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::ds {
struct DatasheetSchema;
}

namespace vireo::loader {

// 0 when the sheet is loaded and registered; negative otherwise.
std::int32_t loadDatasheetFile(const FixedName& name, const FixedName& parentName, const ds::DatasheetSchema& schema);
// 0 when a sheet of that name was unloaded; negative otherwise.
std::int32_t unloadDatasheetFile(const FixedName& name);

}  // namespace vireo::loader
