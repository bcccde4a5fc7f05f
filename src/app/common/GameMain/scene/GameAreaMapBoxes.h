// The background manager's map-area boxes over the scene's layout: the scene data sheet's
// map-area information boxes seen through the manager's instance view, the layout helper's box
// information read from the manager's tables, and those tables emptied when the map goes.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>

#include <cstdint>

namespace vireo {

// The manager's sources (the sheet's boxes, the main state) and the layout helper's answers;
// installed at start, cleared at the end.
void installAreaMapBoxServices();
void releaseAreaMapBoxServices();
// The map's deletion: the manager's box tables are emptied and the views of the boxes freed.
void resetAreaMapBoxes();
// The box containing the point (the hint first, while it still contains it); -1 without one
// or without a manager.
std::int32_t findAreaMapBoxAt(const ::Varn::Kiva::Engine::Math::Vector& point, std::int32_t hint);

// The data sheet's unmasking over the same boxes: the boxes whose bounds hold the position
// (at most max) with their names and whether their own shape holds it; the count.
std::int32_t collectMapInfoBoxesAt(const float position[4], scene::MapInfoBoxHit* out, std::int32_t max);
// The box of a map-block name in the loaded layout, -1 when it has none.
std::int32_t findMapInfoBoxOfName(const FixedName& name);
// The full map's layers of the current zone: the layers its "r_map_layer" rows name below
// the overview (depth 1 and 2), without cells (the layouts carry no cell grid); null when the
// zone has none. Rebuilt when the zone or the layer table changes.
const scene::FullMapData* zoneFullMapLayers();

}  // namespace vireo
