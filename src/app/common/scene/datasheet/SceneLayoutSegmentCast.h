// The map services' layout collision cast as the running game answers it: one segment cast
// against the current data sheet's layout, whose hit attribute face answers its named values.
#pragma once
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>

#include <cstdint>

namespace vireo::scene {

// Every collision group of the layout's bodies is cast against; a body no layout placed (a
// character's) is cast through.
inline constexpr std::uint32_t kLayoutSegmentFilter = 0xFFFFFFFFu;

// Casts from..to (w ignored) against the current data sheet's layout with the hit options.
// False without a data sheet, a layout, a segment length or a hit; a hit on a body that is no
// attribute instance fills the position, body and shape and answers true without attributes.
// The hit's face stays valid until the next cast on the same thread.
bool castLayoutCollisionSegment(const float from[4], const float to[4], std::uint32_t options,
                                LayoutCollisionHit* out);

// Casts from..to (w ignored) against the current data sheet's layout collision under the
// collision mask: any body hit answers true with its shape and group; the layout instance is
// set for bodies a layout placed. False without a data sheet, a layout, a length or a hit.
bool castLayoutRaySegment(const float from[4], const float to[4], std::uint32_t mask, LayoutRayHit* out);

// The path search's layout ray: the current data sheet's line cast along the unit direction,
// answering the hit shape's kind and triangle and the path block the hit attribute instance
// was told (-1 for other bodies); the triangle's corners stay unknown. False without a sheet
// or a hit.
bool castPathLayoutRay(const Varn::Kiva::Engine::Math::Vector& origin,
                       const Varn::Kiva::Engine::Math::Vector& direction, float length, std::uint32_t mask,
                       PathRayHit* hit);
// Tells the current data sheet's attribute instance of the name its path block (nothing
// without a sheet or such an instance).
void tellAttributeInstancePathBlock(const FixedName& name, std::int32_t block);

}  // namespace vireo::scene
