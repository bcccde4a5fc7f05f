// The photo camera's two process-wide settings: where it first looks and its debug-drawing
// switch. The debug settings window writes them; the photo camera reads the target when its
// camera record is first placed. Main thread only.
#pragma once
#include <cstdint>

namespace vireo::gui {

// 0 keeps the field camera's target, 1 aims at the player's "hip" node, -1 nothing chosen.
extern std::int32_t snsCameraTargetSetting;
// Stored for the photo camera's debug drawing; nothing draws it yet.
extern std::uint8_t snsCameraDebugDraw;

}  // namespace vireo::gui
