#include <app/common/debug/DebugMenuHidInterface.h>
#include <app/common/debug/DebugUi.h>
#include <app/common/field/FieldHidInterface.h>
#include <app/common/gui/GuiHidInterface.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/zone/ZoneHidInterface.h>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <kiva/util/chervil/Chervil.h>
#include <kiva/util/inputdevice/Mouse.h>
#include <plat/input/Testing.h>
#include <plat/window/Testing.h>
#include <plat/window/Window.h>

#include <gtest/gtest.h>

namespace fw = Varn::Kiva::Engine::Fw::Framework;
namespace chervil = Varn::Kiva::Util::Chervil;

namespace {

std::int64_t windowProc(plat::window::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return plat::window::defWindowProc(w, m, wp, lp);
}

TEST(DebugUiTest, InitRunsOnceAndTheStepCountsSixtiethsThenReadsTheMouse) {
    plat::input::testing::reset();
    plat::window::testing::reset();
    vireo::debug::testing::resetDebugUi();
    EXPECT_FALSE(vireo::debug::initDebugUi());  // no start-up configuration yet
    vireo::debug::updateDebugUi(5000);           // does nothing before init
    EXPECT_EQ(0.0f, chervil::GetElapsedFrames());

    ASSERT_TRUE(plat::window::registerClass("DebugUiTestWindow", &windowProc));
    auto window = plat::window::createWindow("DebugUiTestWindow", "game", 0, 0, 0, 1280, 720, 0);
    plat::window::setForegroundWindow(window);
    fw::InitialConfiguration configuration(0, nullptr);
    configuration.window = reinterpret_cast<void*>(std::intptr_t(window));
    configuration.screenWidth = 1280;
    configuration.screenHeight = 720;
    fw::SetInitialConfiguration(&configuration);

    ASSERT_TRUE(vireo::debug::initDebugUi());
    ASSERT_TRUE(vireo::debug::initDebugUi());
    EXPECT_EQ(1u, chervil::GetRootContainer().GetChildCount());
    EXPECT_NE(nullptr, dynamic_cast<vireo::debug::BackgroundScreenWindow*>(chervil::GetRootContainer().GetChild(0)));
    std::uint32_t width = 0, height = 0;
    chervil::GetDisplaySize(&width, &height);
    EXPECT_EQ(1280u, width);
    EXPECT_EQ(720u, height);

    plat::window::setCursorPosition(10, 10);
    plat::input::testing::setMouseButton(0, true);
    vireo::debug::updateDebugUi(5000);
    vireo::debug::updateDebugUi(10000);
    EXPECT_FLOAT_EQ(3.0f, chervil::GetElapsedFrames());
    EXPECT_TRUE(Varn::Kiva::Util::InputDevice::Mouse::isMouseButtonDown(0));

    vireo::debug::testing::resetDebugUi();
    fw::SetInitialConfiguration(nullptr);
    plat::window::testing::reset();
    plat::input::testing::reset();
}

// Counts the input hub's calls that reach the GUI.
class CountingGuiManager : public vireo::gui::GuiManager {
public:
    void handleInput() override { ++inputs; }
    int inputs = 0;
};

// The GUI client hands each frame's input to the published GUI manager and does nothing on
// updates; the zone, field and debug-menu clients of this build reach nothing.
TEST(HidClientsTest, OnlyTheGuiClientPassesInputOnToTheGuiManager) {
    CountingGuiManager gui;
    vireo::gui::setGuiManager(&gui);
    struct Case {
        const char* name;
        vireo::io::HidCallback* (*make)();
        int inputsPerInput;
    } cases[] = {
        {"zone", &vireo::zone::makeZoneHidInterface, 0},
        {"field", &vireo::field::makeFieldHidInterface, 0},
        {"gui", &vireo::gui::makeGuiHidInterface, 1},
        {"debug menu", &vireo::makeDebugMenuHidInterface, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui.inputs = 0;
        vireo::io::HidCallback* client = c.make();
        ASSERT_NE(nullptr, client);
        client->onInput();
        client->onInput();
        EXPECT_EQ(2 * c.inputsPerInput, gui.inputs);
        client->onUpdate();  // no hub runs here: the field client finds no pad and stops
        EXPECT_EQ(2 * c.inputsPerInput, gui.inputs);
        delete client;
    }
    vireo::gui::setGuiManager(nullptr);
}

}  // namespace
