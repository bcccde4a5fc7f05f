// The hooks that start and step the debug UI toolkit, with the mouse it is driven by, and the
// background window the toolkit starts with. Main thread only.
#pragma once
#include <kiva/util/chervil/Chervil.h>

#include <cstdint>

namespace vireo::debug {

// The toolkit's full-screen background window.
class BackgroundScreenWindow : public ::Varn::Kiva::Util::Chervil::Window {
public:
    BackgroundScreenWindow() = default;
};

// Once per process: opens the mouse for the main window of the published start-up
// configuration, gives the toolkit the screen size and adds the background window to its
// root. Later calls do nothing; false when it did not run (no start-up configuration).
bool initDebugUi();
// Once initDebugUi has run: the toolkit's step with ticks (300,000 a second) as 60ths of a
// second, then the mouse read.
void updateDebugUi(std::uint32_t ticks);

namespace testing {
void resetDebugUi();  // forgets that initDebugUi ran (and the toolkit's windows)
}

}  // namespace vireo::debug
