// The debug menu's client of the input hub: on input every open debug-menu page would handle
// it; this program never creates a debug menu, so both hooks do nothing.
#pragma once
#include <app/common/io/Hid.h>

namespace vireo {

class DebugMenuHidInterface : public io::HidCallback {
public:
    void onInput() override {}
    void onUpdate() override {}
};

io::HidCallback* makeDebugMenuHidInterface();

}  // namespace vireo
