// The resident initialiser's background steps: the background loader's hooks into the data
// sheets, the main state machine and the background interface's map-set table.
#pragma once
#include <bitset>

namespace vireo::loader {
struct BgLoaderHooks;
class DatasheetLoader;
class EffectLoader;
}  // namespace vireo::loader
namespace vireo::bg {
class BgInterface;
}
namespace vireo::zone {
class ZoneInterface;
}

namespace vireo {

// Hooks reading "r_mapset" and its "MapSet%03d" sheets through the data-sheet manager and
// datasheets (loads and unloads), and map-set locations through background (either may be
// null: those hooks then answer absent).
loader::BgLoaderHooks residentBgLoaderHooks(loader::DatasheetLoader* datasheets, bg::BgInterface* background);

// The effect loader that the background loader's hooks ask for block effect packs (null:
// no requests).
void setBgLoaderEffects(loader::EffectLoader* effects);

// The locations (1-999) of the zones the zone interface describes.
std::bitset<1000> zoneLocations(const zone::ZoneInterface& zones);

}  // namespace vireo
