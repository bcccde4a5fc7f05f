// The actor interface's renderer switches of the resident services gate the graphics
// manager's 3-D and 2-D passes: without them the field's scene never draws.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>

#include "app/common/GameMain/startup/ResidentCharacters.h"
#include "app/common/actor/ActorInterface.h"
#include "util/lib_sys/DebugLog.h"

namespace {

using namespace vireo;
using Varn::Kiva::Engine::Fw::Framework::Graphics::GraphicsManager;

TEST(ResidentActorSwitches, RendererSwitchesGateTheSceneAndCompositePasses) {
    initDebugLog();
    const actor::ActorInterfaceHooks hooks = residentActorHooks(nullptr);
    ASSERT_NE(nullptr, hooks.setRendererSwitch);
    ASSERT_NE(nullptr, hooks.setRenderSwitch);
    // No graphics manager and no game: nothing to switch, nothing breaks.
    hooks.setRendererSwitch(0, true);
    hooks.setRenderSwitch(0, true);

    GraphicsManager graphics;
    graphics.compositeEnabled = true;
    ASSERT_FALSE(graphics.sceneEnabled);
    struct Case {
        std::int32_t index;
        bool on, scene, composite;
    } cases[] = {{0, true, true, true}, {1, false, true, false}, {0, false, false, false},
                 {1, true, false, true}, {2, false, false, true}, {-1, true, false, true}};
    for (const Case& c : cases) {
        hooks.setRendererSwitch(c.index, c.on);
        EXPECT_EQ(c.scene, graphics.sceneEnabled) << c.index << " " << c.on;
        EXPECT_EQ(c.composite, graphics.compositeEnabled) << c.index << " " << c.on;
    }
}

}  // namespace
