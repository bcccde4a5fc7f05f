// The fix-camera page's view of the battle camera's edit table, for the battle's debug drawing
// while the debug menu's current window is "debug_fix_cam_edit".
#pragma once

namespace vireo::battle {
struct FixCameraEditTable;
}

namespace vireo::DebugMenu {

// The battle camera's fix-camera edit table; never null.
battle::FixCameraEditTable* getFixCameraEditData();

}  // namespace vireo::DebugMenu
