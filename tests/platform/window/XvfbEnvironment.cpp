// Runs the window contract and the display cases that need a real window system on SDL's X11
// driver, against an Xvfb server of the test's own.
#include <gtest/gtest.h>
#include <plat/window/Display.h>

#include <cstdlib>

#include "Fixtures/Xvfb.h"

namespace {

xvfb::Server gServer;

class XvfbDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        // The remote-window helper is this program again, with headless windows only.
        if (std::getenv("WINDOW_TEST_REMOTE")) return;
        std::string error;
        ASSERT_TRUE(gServer.start(&error)) << error;
        const xvfb::RunResult tool = xvfb::run(gServer.display(), {"xdotool", "version"});
        ASSERT_TRUE(tool.ran && tool.exitCode == 0) << "xdotool: " << tool.output;
        setenv("DISPLAY", gServer.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_TRUE(plat::window::openDisplay(false));
    }
    void TearDown() override {
        plat::window::closeDisplay();
        gServer.stop();
    }
};

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new XvfbDisplay);

}  // namespace

namespace xvfb {
const std::string& testDisplay() {
    return gServer.display();
}
}  // namespace xvfb
