// Presenting into a real window on a real window system (an Xvfb server of the test's own,
// SDL's X11 driver, lavapipe): the Vulkan device shows its frames through a swap chain of the
// window's surface, scaled to the client area with their aspect kept (black bars where the
// area's differs); without a surface it goes on through copies, and says so once; the
// stand-in's copies show in the same windows, bars alike.
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/PresentHook.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>
#include <plat/os/Process.h>
#include <plat/window/Display.h>
#include <plat/window/Window.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../window/Fixtures/Xvfb.h"
// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gpu = plat::gpu;
namespace pw = plat::window;
using gpu::Result;

namespace {

xvfb::Server gServer;

class XvfbServer : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(gServer.start(&error)) << error;
        setenv("DISPLAY", gServer.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_TRUE(pw::openDisplay(false));
    }
    void TearDown() override {
        pw::closeDisplay();
        gServer.stop();
    }
};
const auto* const kServer = ::testing::AddGlobalTestEnvironment(new XvfbServer);

std::int64_t Proc(pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return pw::defWindowProc(w, m, wp, lp);
}

std::uint64_t WindowSurface(std::int64_t window, void* instance, std::string* why, void*) {
    return pw::createVulkanSurface(window, instance, why);
}
std::uint64_t NoSurface(std::int64_t, void* instance, std::string* why, void*) {
    // A window the display does not have: the display's own refusal.
    return pw::createVulkanSurface(-1, instance, why);
}

int gCopies = 0;
void CountCopy(std::int64_t window, const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height, void*) {
    ++gCopies;
    pw::showFrame(window, pixels, width, height);
}

class VulkanWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pw::displayOpen());
        gpu::testing::reset();
        gCopies = 0;
        errorsBefore = gpu::vulkan::validationErrors();
        ASSERT_TRUE(pw::registerClass("VulkanWindow.Window", &Proc));
        title = std::string("vk-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Outer 406 x 326: a client area of 400 x 300 at 13, 43.
        window = pw::createWindow("VulkanWindow.Window", title.c_str(), pw::style::kCaption, 10, 20, 406, 326, 0);
        ASSERT_NE(window, 0);
        ASSERT_TRUE(pw::showWindow(window, pw::Show::Normal));
        x11 = xvfb::findWindow(gServer.display(), title);
        ASSERT_NE(x11, 0u) << "the window did not show on the X server";
        x = XOpenDisplay(gServer.display().c_str());
        ASSERT_NE(x, nullptr);
        gpu::setPresentHook(&CountCopy, nullptr);
    }
    void TearDown() override {
        if (device) device->Release();
        gpu::setPresentHook(nullptr, nullptr);
        gpu::setSurfaceHook(nullptr, nullptr);
        gpu::setBackend(gpu::Backend::Automatic);
        if (window) pw::destroyWindow(window);
        pw::unregisterClass("VulkanWindow.Window");
        if (x) XCloseDisplay(x);
        EXPECT_EQ(gpu::vulkan::validationErrors(), errorsBefore);
    }

    void makeDevice(gpu::Backend backend) {
        gpu::setBackend(backend);
        gpu::PresentParameters p;
        p.backBufferWidth = 64;
        p.backBufferHeight = 48;
        p.window = window;
        p.presentationInterval = 0;
        ASSERT_EQ(gpu::createDevice(false, p, &device), Result::Ok);
        ASSERT_EQ(gpu::deviceBackend(), backend);
    }
    void present(const gpu::Color& colour) {
        ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, colour, 1.0f, 0), Result::Ok);
        ASSERT_EQ(device->Present(), Result::Ok);
    }
    void pump() {
        pw::Message m;
        while (pw::peekMessage(&m, true)) pw::dispatchMessage(&m);
    }
    // The window's pixel on the server, 0xRRGGBB.
    unsigned long pixel(int px, int py) {
        XImage* image = XGetImage(x, x11, px, py, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        const unsigned long v = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return v;
    }
    // Pumps until the window shows the colour there (at most 5 s); the last pixel seen.
    unsigned long awaitPixel(int px, int py, unsigned long wanted, int ms = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        unsigned long seen = ~0ul;
        while (std::chrono::steady_clock::now() < deadline) {
            pump();
            if ((seen = pixel(px, py)) == wanted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return seen;
    }

    std::string title;
    pw::Window window = 0;
    unsigned long x11 = 0;
    Display* x = nullptr;
    gpu::Device* device = nullptr;
    std::uint32_t errorsBefore = 0;
};

TEST_F(VulkanWindow, TheVulkanDevicePresentsThroughTheWindowsSwapChainScaledToTheClientArea) {
    gpu::setSurfaceHook(&WindowSurface, nullptr);
    makeDevice(gpu::Backend::Vulkan);
    const std::uint32_t before = gpu::vulkan::swapChainPresents();
    plat::os::testing::DebugOutputCapture log;
    present({1, 0, 0, 1});
    EXPECT_EQ(gpu::vulkan::swapChainPresents(), before + 1);
    EXPECT_EQ(awaitPixel(0, 0, 0xFF0000), 0xFF0000u);
    EXPECT_EQ(awaitPixel(399, 299, 0xFF0000), 0xFF0000u);  // the 64 x 48 frame fills 400 x 300
    present({0, 1, 0, 1});
    EXPECT_EQ(awaitPixel(200, 150, 0x00FF00), 0x00FF00u);
    // The window grows to 640 x 460, wider than 4:3: the next frames keep their aspect, 613 x
    // 460 in the middle, black bars left and right (a frame may be lost to the change).
    ASSERT_TRUE(pw::setWindowPos(window, pw::ZOrder::Keep, 10, 20, 646, 486, 0));
    pump();
    XSync(x, False);
    unsigned long corner = ~0ul;
    for (int i = 0; i < 50 && corner != 0x0000FF; ++i) {
        present({0, 0, 1, 1});
        corner = awaitPixel(625, 459, 0x0000FF, 100);
    }
    EXPECT_EQ(corner, 0x0000FFu);
    EXPECT_EQ(pixel(13, 0), 0x0000FFu);
    for (const int bar : {0, 12, 626, 639}) EXPECT_EQ(pixel(bar, 230), 0x000000u) << bar;
    EXPECT_EQ(gCopies, 0) << "no copies go to the window while it has a swap chain";
    EXPECT_EQ(log.Text().find("through a copy"), std::string::npos) << log.Text();
}

TEST_F(VulkanWindow, WithoutASurfaceTheWindowGetsCopiesAndTheReasonOnce) {
    // Without a surface hook there is no display to speak of: nothing is said.
    const struct {
        gpu::SurfaceHook hook;
        const char* reason;
    } cases[] = {{nullptr, nullptr}, {&NoSurface, "the window is not on the display"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason ? c.reason : "no surface hook");
        gpu::setSurfaceHook(c.hook, nullptr);
        gCopies = 0;
        plat::os::testing::DebugOutputCapture log;
        makeDevice(gpu::Backend::Vulkan);
        const std::uint32_t before = gpu::vulkan::swapChainPresents();
        present({1, 1, 0, 1});
        present({1, 0, 1, 1});
        EXPECT_EQ(gCopies, 2);
        EXPECT_EQ(gpu::vulkan::swapChainPresents(), before);
        EXPECT_EQ(awaitPixel(200, 150, 0xFF00FF), 0xFF00FFu);
        const std::string text = log.Text();
        const std::size_t first = text.find("shown through a copy of each frame: ");
        if (!c.reason) {
            EXPECT_EQ(first, std::string::npos) << text;
            device->Release();
            device = nullptr;
            continue;
        }
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_NE(text.find(c.reason, first), std::string::npos) << text;
        EXPECT_EQ(text.find("shown through a copy", first + 1), std::string::npos) << "said once: " << text;
        device->Release();
        device = nullptr;
    }
}

TEST_F(VulkanWindow, TheStandInsFramesShowInTheSameWindows) {
    gpu::setSurfaceHook(&WindowSurface, nullptr);
    makeDevice(gpu::Backend::StandIn);
    present({0, 1, 1, 1});
    EXPECT_EQ(gCopies, 1);
    EXPECT_EQ(awaitPixel(200, 150, 0x00FFFF), 0x00FFFFu);
    // Its copies keep their aspect too: in a window taller than 4:3 (400 x 460) the 64 x 48
    // frame stands 400 x 300 in the middle, black bars above and below.
    ASSERT_TRUE(pw::setWindowPos(window, pw::ZOrder::Keep, 10, 20, 406, 486, 0));
    pump();
    XSync(x, False);
    unsigned long edge = ~0ul;
    for (int i = 0; i < 50 && edge != 0x0000FF; ++i) {
        present({0, 0, 1, 1});
        edge = awaitPixel(200, 80, 0x0000FF, 100);
    }
    EXPECT_EQ(edge, 0x0000FFu);
    EXPECT_EQ(pixel(399, 379), 0x0000FFu);
    for (const int bar : {0, 79, 380, 459}) EXPECT_EQ(pixel(200, bar), 0x000000u) << bar;
}

}  // namespace
