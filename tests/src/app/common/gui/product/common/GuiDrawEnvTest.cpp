// The menus' lighting over the renderer's own light and probe managers: while applied a
// drawable that names no light set is lit by the GUI's one light instead of the scene's, and
// probe lookups answer the GUI's ambient; restoring puts the scene's back.
#include <gtest/gtest.h>
#include <app/common/gui/product/common/GuiDrawEnv.h>
#include <app/common/gui/product/common/GuiModelViewer.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/SHManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cmath>
#include <memory>

namespace vireo::gui {
namespace {

namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = Varn::Kiva::Engine::Math;
namespace Mem = Varn::Kiva::Engine::Memory;

class GuiDrawEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        Math::Matrix44 view, projection;
        view.setIdentity();
        view[3] = Math::Vector(0, 0, -10, 1);
        Math::makePerspectiveDepth01(projection, 1.0f, 1.0f, 1.0f, 100.0f);
        lights_.SetCamera(view, projection);
        drawable_ = SG::ReferencePtr<R::DrawableNode>(new (Mem::MakeTag("Test")) R::DrawableNode());
        drawable_->flags |= 0x400;
        drawable_->localBox.set(Math::Vector(-1, -1, -1, 1), Math::Vector(1, 1, 1, 1));
        drawable_->matrix.setIdentity();
        drawable_->words[5] = 0xFFFFFFFFu;
        sceneLight_.kind = R::LightNode::kDirectional;
        sceneLight_.mode = 1;
        sceneList_.push_back(&sceneLight_);
        lights_.DefaultSet()->lights = &sceneList_;
        const float grey[3] = {0.25f, 0.25f, 0.25f};
        probes_.SetDefaultColour(grey);
    }
    void TearDown() override { lights_.DefaultSet()->lights = nullptr; }

    R::LightNode* selected() {
        lights_.SelectLights(drawable_.Get());
        const R::ModulatedLightSet& s = *drawable_->lightSelection;
        return s.counts[1] == 1 ? s.lights[1][0] : nullptr;
    }
    float ambientAt(int vector, int lane) {
        R::SHCoefficients out;
        probes_.Lookup(&out, Math::Vector(0, 0, 0, 1), -1);
        return out.v[vector][lane];
    }

    R::DrawContext context_;
    R::LightManager lights_;
    R::SHManager probes_;
    SG::ReferencePtr<R::DrawableNode> drawable_;
    R::LightNode sceneLight_;
    std::vector<R::LightNode*> sceneList_;
};

TEST_F(GuiDrawEnvTest, WhileAppliedTheGuiLightAndAmbientReplaceTheScenesAndRestoringBringsThemBack) {
    const float sceneRedConstant = ambientAt(0, 3);
    auto env = std::make_unique<GuiDrawEnv>();
    ASSERT_EQ(&sceneLight_, selected());

    env->apply(&lights_, &probes_);
    EXPECT_TRUE(env->isApplied());
    EXPECT_EQ(&env->light(), selected()) << "a drawable without a set of its own gets the GUI's light";
    EXPECT_FLOAT_EQ(1.289943f, ambientAt(0, 3)) << "red constant term";
    EXPECT_FLOAT_EQ(0.2196105f, ambientAt(2, 1)) << "blue linear y";
    EXPECT_FLOAT_EQ(-0.09232188f, ambientAt(6, 2)) << "the final row's blue";

    // A drawable with its own set keeps it.
    std::vector<R::LightNode*> ownList{&sceneLight_};
    R::LightSet own("Own");
    own.lights = &ownList;
    drawable_->lightSet = &own;
    EXPECT_EQ(&sceneLight_, selected());
    drawable_->lightSet = nullptr;

    env->restore();
    EXPECT_FALSE(env->isApplied());
    EXPECT_EQ(&sceneList_, lights_.DefaultSet()->lights);
    EXPECT_EQ(&sceneLight_, selected());
    EXPECT_FLOAT_EQ(sceneRedConstant, ambientAt(0, 3));

    // Twice applied saves the scene's list once; destroyed while applied, it restores.
    env->apply(&lights_, &probes_);
    env->apply(&lights_, &probes_);
    env.reset();
    EXPECT_EQ(&sceneList_, lights_.DefaultSet()->lights);
    EXPECT_FLOAT_EQ(sceneRedConstant, ambientAt(0, 3));
}

TEST_F(GuiDrawEnvTest, TheLightIsOneWhiteDirectionalLightOfIntensityFiveFromAboveFront) {
    GuiDrawEnv env;
    const R::LightNode& l = env.light();
    EXPECT_EQ(R::LightNode::kDirectional, l.kind);
    EXPECT_EQ(1, l.mode);
    EXPECT_FLOAT_EQ(5.0f, l.intensity);
    for (float c : l.colour) EXPECT_FLOAT_EQ(1.0f, c);
    EXPECT_EQ(-1, l.index) << "every drawable's light mask";
    ASSERT_EQ(1u, env.lights().size());
    // The negated third row of the turn (-40, 305, -6 degrees), unit length.
    const float d = 3.14159265f / 180.0f;
    Math::Matrix44 turn;
    turn.makeRotationEuler(-40 * d, 305 * d, -6 * d);
    const Math::Vector dir = l.GetDirection();
    EXPECT_NEAR(1.0f, std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z), 1e-5f);
    EXPECT_NEAR(-turn[2].x, dir.x, 1e-5f);
    EXPECT_NEAR(-turn[2].y, dir.y, 1e-5f);
    EXPECT_NEAR(-turn[2].z, dir.z, 1e-5f);
}

TEST_F(GuiDrawEnvTest, RestoringWhatWasNeverAppliedChangesNothing) {
    probes_.SetOverrideCoefficients(nullptr);
    GuiDrawEnv env;
    env.restore();
    EXPECT_EQ(&sceneList_, lights_.DefaultSet()->lights);
    env.apply(nullptr, nullptr);  // no renderer: nothing to swap
    env.restore();
    EXPECT_EQ(&sceneList_, lights_.DefaultSet()->lights);
}

// The viewer's services light the model so in a menu only: elsewhere the world stays drawn
// behind it and keeps the scene's light. Restoring, or the services going, brings it back;
// viewers shown together share one lighting.
TEST(GuiModelViewerLighting, TheServicesApplyTheGuiLightingInAMenuOnlyAndRestoreIt) {
    struct Services : GuiModelViewerServices {
        bool menu = false;
        bool isInMenuContext() override { return menu; }
    };
    R::DrawManager manager;
    R::LightNode sceneLight;
    std::vector<R::LightNode*> sceneList{&sceneLight};
    manager.lightManager.DefaultSet()->lights = &sceneList;
    const auto redConstant = [&] {
        R::SHCoefficients out;
        manager.shManager.Lookup(&out, Math::Vector(0, 0, 0, 1), -1);
        return out.v[0].w;
    };
    const float sceneRed = redConstant();
    {
        auto services = std::make_unique<Services>();
        services->applyLighting();
        EXPECT_EQ(&sceneList, manager.lightManager.DefaultSet()->lights) << "outside a menu";
        EXPECT_FLOAT_EQ(sceneRed, redConstant());
        services->restoreLighting();
        EXPECT_EQ(&sceneList, manager.lightManager.DefaultSet()->lights);

        services->menu = true;
        services->applyLighting();
        const std::vector<R::LightNode*>* gui = manager.lightManager.DefaultSet()->lights;
        ASSERT_NE(&sceneList, gui);
        ASSERT_EQ(1u, gui->size());
        EXPECT_FLOAT_EQ(5.0f, (*gui)[0]->intensity);
        EXPECT_FLOAT_EQ(1.289943f, redConstant());
        services->restoreLighting();
        EXPECT_EQ(&sceneList, manager.lightManager.DefaultSet()->lights);
        EXPECT_FLOAT_EQ(sceneRed, redConstant());

        services->applyLighting();  // and the services go while it is applied
    }
    EXPECT_EQ(&sceneList, manager.lightManager.DefaultSet()->lights);
    EXPECT_FLOAT_EQ(sceneRed, redConstant());

    // Two viewers shown at once share it: the first to go leaves it to the other, and the
    // scene's comes back with the last, whichever order they go in.
    for (const bool firstGoesFirst : {true, false}) {
        auto first = std::make_unique<Services>(), second = std::make_unique<Services>();
        first->menu = second->menu = true;
        first->applyLighting();
        second->applyLighting();
        (firstGoesFirst ? first : second).reset();
        const std::vector<R::LightNode*>* gui = manager.lightManager.DefaultSet()->lights;
        ASSERT_NE(&sceneList, gui) << "one viewer still shows";
        ASSERT_EQ(1u, gui->size());
        EXPECT_FLOAT_EQ(5.0f, (*gui)[0]->intensity);
        (firstGoesFirst ? second : first)->restoreLighting();
        EXPECT_EQ(&sceneList, manager.lightManager.DefaultSet()->lights);
        EXPECT_FLOAT_EQ(sceneRed, redConstant());
    }
    manager.lightManager.DefaultSet()->lights = nullptr;
}

}  // namespace
}  // namespace vireo::gui
