// Effects over the game's own draw-layer table: the menu pass's layers are the screen's, so an
// effect whose unit stands on one of them gets its own 2-D camera, which its 2-D position puts
// on the GUI's pixel; an effect on a world layer keeps the world camera's view.
#include "../../../../../kiva/vfx/EffectNodeScope.h"

#include <app/common/GameMain/world/VireoWorld.h>
#include <app/common/effect/object/SimpleEffect.h>

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Fw/SceneObject/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace GameScreenEffectTest {
namespace {

namespace Dr = ::Varn::Kiva::Engine::Dw::Renderer;
namespace FwLayers = ::Varn::Kiva::Engine::Fw::SceneObject::DrawLayer;
namespace KV = ::Varn::Kiva::Engine::KivaVfx::Kax;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using vfxtest::nodes::NodeScope;

// The GUI pixel (top left origin, y down, 1280 x 720) where a point of the effect's plane
// z = 0 lands through a camera's view and projection.
struct Pixel {
    float x, y;
};
Pixel project(const Math::Matrix44& view, const Math::Matrix44& projection, const Math::Vector& point) {
    Math::Vector eye, clip;
    view.transformVector(eye, point);
    projection.transformVector(clip, eye);
    return {(clip.x / clip.w + 1.0f) * 640.0f, (1.0f - clip.y / clip.w) * 360.0f};
}

class GameScreenEffects : public ::testing::Test {
protected:
    void SetUp() override {
        renderer_.reset(new (Mem::MakeTag("Test")) Dr::DrawManager());
        world_.Setup(&vireo::VireoWorld::GetDrawLayerTable(), renderer_.get());
        scope_.effects.context->GetDrawLayerManager()->Initialize(&world_);
    }
    // An effect of one unit whose instance stands on the layer, drawn in screen space or not.
    KV::SceneIEffect* play(vireo::effect::SimpleEffect& e, const char* rid, std::uint8_t layer, bool screen) {
        fixtures::VeffDescription d = vfxtest::scope::Plain();
        d.instances[0].layer = layer;
        d.instances[0].drawSettings[1] = layer;
        d.instances[0].drawSettings[3] = screen ? 1 : 0;
        if (e.createFromResource(scope_.Make(rid, d), 0) != 0) return nullptr;
        return e.getEffect();
    }
    std::unique_ptr<Dr::DrawManager> renderer_;
    FwLayers::DrawLayerManager world_;
    NodeScope scope_;
};

TEST_F(GameScreenEffects, OnlyTheMenuPassLayersAreTheScreens) {
    const auto* layers = scope_.effects.context->GetDrawLayerManager();
    ASSERT_EQ(layers->GetLayerCount(), 9);
    const char* names[] = {"MODEL", "FILTER", "EFF", "MENU", "FIXEDMENU", "COMPOSITE", "BG", "3DMENU", "INSERTION"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_NE(layers->GetLayer(i), nullptr);
        EXPECT_EQ(layers->GetLayer(i)->options[0], (i >= 3 && i <= 5) ? 1 : 0);
    }
    // The two aliases stand for the world's "EFF" and the model viewer's "3DMENU".
    EXPECT_EQ(layers->GetLayer(-1)->options[0], 0);
    EXPECT_EQ(layers->GetLayer(-2)->options[0], 0);
}

TEST_F(GameScreenEffects, AGuiLayersEffectStandsOnItsPixelAndAWorldLayersKeepsTheWorldView) {
    vireo::effect::SimpleEffect gui, worldEffect;
    KV::SceneIEffect* onMenu = play(gui, "m_gui", 3, true);
    KV::SceneIEffect* onWorld = play(worldEffect, "m_world", 2, false);
    ASSERT_NE(onMenu, nullptr);
    ASSERT_NE(onWorld, nullptr);
    auto* menuEngine = KV::FromSceneEffect(onMenu);
    auto* worldEngine = KV::FromSceneEffect(onWorld);
    ASSERT_NE(menuEngine, nullptr);
    ASSERT_NE(worldEngine, nullptr);
    EXPECT_EQ(worldEngine->Get2DCamera(), nullptr) << "drawn with the world camera";
    auto* camera = menuEngine->Get2DCamera();
    ASSERT_NE(camera, nullptr);
    // Unplaced, its origin is the screen's middle.
    camera->Update();
    Pixel at = project(*camera->GetViewMatrix(), *camera->GetProjectionMatrix(), {0, 0, 0, 1});
    EXPECT_NEAR(at.x, 640.0f, 0.01f);
    EXPECT_NEAR(at.y, 360.0f, 0.01f);
    // The auto-save icon's cell (134, 90) as the game hands it over: about the centre, y up.
    struct Case {
        float x, y;
    } cases[] = {{134, 90}, {640, 414}, {1000, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        onMenu->Set2DPosition({c.x - 640.0f, 360.0f - c.y, 0.0f, 1.0f});
        camera->Update();
        at = project(*camera->GetViewMatrix(), *camera->GetProjectionMatrix(), {0, 0, 0, 1});
        EXPECT_NEAR(at.x, c.x, 0.01f);
        EXPECT_NEAR(at.y, c.y, 0.01f);
        // One unit of the effect is one pixel, y up.
        at = project(*camera->GetViewMatrix(), *camera->GetProjectionMatrix(), {18, 18, 0, 1});
        EXPECT_NEAR(at.x, c.x + 18.0f, 0.01f);
        EXPECT_NEAR(at.y, c.y - 18.0f, 0.01f);
    }
    // A world effect told a 2-D position only keeps it.
    onWorld->Set2DPosition({100.0f, 100.0f, 0.0f, 1.0f});
    EXPECT_EQ(worldEngine->Get2DCamera(), nullptr);
}

}  // namespace
}  // namespace GameScreenEffectTest
