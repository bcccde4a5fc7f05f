// The framework starts the layout system with the default bridges and display, drives it
// each frame and ends it with nothing left in the layout memory.
#include <Kiva/Engine/Fw/Graphics/FramePacer.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDisplayManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultDisplayManager.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultModelObject.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../memory/LogCapture.h"
#include "FrameworkTestApp.h"

namespace fwtest {
namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace LayDw = Varn::Kiva::Engine::Lay::Default::External::Dw;

// Compares the whole text, so the trailing newline must be given; the level stored beside each
// line is ignored.
bool Logged(const memtest::LogCapture& log, const std::string& text) {
    return std::any_of(log.Lines().begin(), log.Lines().end(),
                       [&](const std::pair<int, std::string>& line) { return line.second == text; });
}

TEST(FrameworkLayout, StartsRunsFramesAndEndsWithNothingLeft) {
    auto app = NewTestApp();
    app->Initialize();
    ASSERT_NE(Lay::GetLayoutSystem(), nullptr);
    // The framework installs its own log target while it starts; frames and the shutdown
    // are captured after that.
    memtest::LogCapture frameLog;
    EXPECT_NE(Lay::GetLayoutDrawManager(), nullptr);
    // The cast yields null for a manager of another type, which tells the default one from the
    // null one.
    auto* display = dynamic_cast<LayDw::LayDefaultDisplayManager*>(Lay::GetLayoutDisplayManager());
    ASSERT_NE(display, nullptr) << "the default display manager replaced the null one";
    Lay::Display::ILayoutDrawable* drawable = display->CreateDrawable(0);
    EXPECT_NE(dynamic_cast<LayDw::LayDefaultModelObject*>(drawable), nullptr);
    // The caller owns what CreateDrawable returns and must free it before the layout system ends.
    delete drawable;

    std::uint32_t before = 0;
    // Only the difference between two readings is checked, so the clock may start at any value.
    Lay::GetLayoutWorld()->GetGlobalTime(&before);
    for (std::int32_t f = 0; f < 3; ++f) {
        // 5005 is below the nominal step, so it passes through uncapped and three frames add up to
        // 15015.
        app->GetGraphicsManager()->GetFramePacer().SetMeasuredFrameTime(5005);
        app->frame = f;
        app->Frame();
    }
    std::uint32_t after = 0;
    Lay::GetLayoutWorld()->GetGlobalTime(&after);
    EXPECT_EQ(after - before, 3u * 5005u) << "each frame's step reaches the layout world";
    EXPECT_FALSE(Logged(frameLog, "[Framework] no layout system: layout steps skipped\n"));

    // Drops the frame messages so that the searches below see only what the shutdown writes.
    frameLog.Clear();
    // The tasks are unregistered while the application is alive; the layout globals are checked
    // only after it is destroyed.
    app->UnregisterTasks();
    app.reset();
    EXPECT_EQ(Lay::GetLayoutSystem(), nullptr);
    EXPECT_EQ(Lay::GetLayoutWorld(), nullptr);
    EXPECT_EQ(Lay::GetLayoutMemoryBackingSpace(), nullptr) << "the layout memory's backing space is gone";
    EXPECT_TRUE(Logged(frameLog, "===Lay Memory Remain Check...\n"));
    EXPECT_FALSE(Logged(frameLog, "[Lay] No Memory Block Exists.\n")) << "the space exists; no block is in use";
}

}  // namespace
}  // namespace fwtest
