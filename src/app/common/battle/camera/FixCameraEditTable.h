// The battle camera's fix-camera edit table: the entry the debug menu's fix-camera page has
// selected and twelve entries of a battle object, a node, a marker size and a screen
// rectangle. One global table, read by the battle's debug drawing and the fix-camera page.
// Main thread only.
#pragma once
#include <cstdint>

namespace vireo::battle {

struct FixCameraEditEntry {
    std::int32_t battleObject = -1;  // -1 none
    std::int32_t node = 0;
    float markerSize = 0.0f;
    float rect[4] = {};  // x, y, width, height
};

struct FixCameraEditTable {
    static constexpr std::int32_t kEntries = 12;
    std::int32_t selected = 0;  // 0-11
    FixCameraEditEntry entries[kEntries];
};

// The table; never null.
FixCameraEditTable* fixCameraEditTable();

}  // namespace vireo::battle
