// Runs the window contract on the real display backend, on SDL's offscreen video driver so
// that no desktop is needed: every window of the test thread is also an SDL window.
#include <gtest/gtest.h>
#include <plat/window/Display.h>

#include <cstdlib>

namespace {

class SdlDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Frames are drawn into the window surface, where the tests read them back: the
        // driver's own memory, not a texture of a GPU renderer behind it.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        // The offscreen driver needs no server; the name only says a display is there.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("DISPLAY", ":offscreen", 1);
        ASSERT_TRUE(plat::window::openDisplay(false));
    }
    void TearDown() override { plat::window::closeDisplay(); }
};

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new SdlDisplay);

}  // namespace
