// The debug menu's client of the input hub. This program never creates a debug menu; the
// client hands the pads and the keyboard to the debug UI toolkit's pad-state table.
#pragma once
#include <app/common/io/Hid.h>

namespace vireo {

class DebugMenuHidInterface : public io::HidCallback {
public:
    void onInput() override;
    // Also every frame: a stick moved without a button change reaches the table too.
    void onUpdate() override;
};

io::HidCallback* makeDebugMenuHidInterface();

// Whether any on-screen viewer is open, as the debug-page switcher asks it: the viewer
// manager installs its answer while it exists (null: none installed, so no viewer is open).
void setViewerOpenQuery(bool (*query)());
bool isAnyViewerOpen();

}  // namespace vireo
