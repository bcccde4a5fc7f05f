// The background manager's map-area boxes over the scene's layout: the scene data sheet's
// map-area information boxes seen through the manager's instance view, the layout helper's box
// information read from the manager's tables, and those tables emptied when the map goes.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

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

}  // namespace vireo
