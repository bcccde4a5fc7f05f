// Whether the windows go on a display: only a display that opens for real takes them; each
// other case leaves them headless with one line saying why.
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <plat/window/Display.h>

#include <cstdlib>
#include <string>

namespace {

namespace pw = plat::window;

// Sets or clears a variable for the test and puts it back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(DisplayChoice, WindowsStayHeadlessWithoutADisplayThatOpens) {
    struct Case {
        const char* display;
        bool forceHeadless;
        const char* line;
    } cases[] = {
        // No X server answers there: SDL would fall back to its offscreen driver.
        {":65001", false, "[window] headless windows: the display \":65001\" does not open\n"},
        {":65001", true, "[window] headless windows: asked for with --headless\n"},
        {nullptr, false, "[window] headless windows: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScopedVariable display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", nullptr),
            driver("SDL_VIDEODRIVER", nullptr);
        plat::os::testing::DebugOutputCapture capture;
        const bool opened = pw::openDisplay(c.forceHeadless);
        if (opened) pw::closeDisplay();
        EXPECT_FALSE(opened);
        EXPECT_FALSE(pw::displayOpen());
        EXPECT_EQ(capture.Text(), c.line);
    }
}

}  // namespace
