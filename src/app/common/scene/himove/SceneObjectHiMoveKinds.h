// The kind codes' controls: which kinds name one, and the factory SceneObject::setHiMoveKind
// calls.
#pragma once
#include <cstdint>

namespace vireo::scene {

// The control row the high-level movement runs in (the move control runs in row 7).
constexpr std::int32_t kHiMoveControlRow = 6;

// Kinds 2, 3, 5, 6, 7, 17 and 18.
bool hiMoveKindHasControl(std::int32_t kind);
// A new control of the kind in the scene's control table, its record owning it: the control
// id, or -1 when allocation fails or the kind's control is not available.
std::int32_t createHiMoveControl(std::int32_t kind);

}  // namespace vireo::scene
