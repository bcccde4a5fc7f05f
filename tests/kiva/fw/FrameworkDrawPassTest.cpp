/*
 * Runs the framework's draw tasks against a fake world and checks which passes reach a drawable,
 * in what order, with which pass words and through which camera. The fake world answers the layer
 * query and offers a camera, while the fake drawable, registered with the renderer, adds a line to
 * one shared list from its callbacks; the tests compare that list after a run. The fixture has to
 * start the application before it fetches the draw managers, which it reads through global
 * getters, and it takes its objects out of the renderer before the application ends.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawUtil.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Fw/Draw/FrameworkDrawManager.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FrameworkTestApp.h"

namespace fwtest {
namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace ISO = Varn::Kiva::Engine::Common::ISceneObject;
namespace Math = Varn::Kiva::Engine::Math;
namespace Mem = Varn::Kiva::Engine::Memory;

std::vector<std::string> gSeen;

// Reads the pass words from the renderer's global context at the moment of the callback, so a line
// shows the state that pass had set, in hex without a prefix, such as "depth 90/80". The context
// must exist, because it is not checked for null.
std::string Pass(const char* what) {
    const R::DrawContext* c = R::GetDrawContext();
    char text[64];
    std::snprintf(text, sizeof text, "%s %x/%x", what, c->passMask, c->passValue);
    return text;
}

class SeenTag : public R::DrawTag {
public:
    void Draw() override { gSeen.push_back(Pass("main")); }
    Math::Vector GetCenter() const override { return Math::Vector(0, 0, 0, 1); }
};

class SeenDrawable : public R::DrawableNode {
public:
    void DrawShadow() override { gSeen.push_back(Pass("shadow")); }
    void DrawPrepass() override { gSeen.push_back(Pass("depth")); }
    // Draws nothing itself: it puts the tag in the queue, and the "main" line appears later, when
    // the queued tag is drawn. That is why "schedule" comes before "main" in the expected lists.
    void Enqueue(R::DrawTagQueue* queue) override {
        gSeen.push_back(Pass("schedule"));
        queue->Insert(&tag);
    }
    // The queue receives the address of this member, so the drawable must stay alive until the
    // queue has been drawn.
    SeenTag tag;
};

// Layer 0 belongs to the pass kinds in `kinds`; the view query enables it for them.
class Layers : public ISO::IDrawLayerManager {
public:
    // Answers a pass with layer 0 if its mask shares a bit with `kinds`. With kinds = 2 | 8, a
    // mask of 8 enables the layer and returns the object count; a mask of 1 disables it and
    // returns 0 with no groups. The enabled flag is rewritten on every query, so it reflects the
    // latest one.
    std::int32_t UpdateLayers(std::uint32_t passMask, std::uint32_t* outGroups) override {
        asked.push_back(passMask);
        R::DrawManager* renderer = R::GetDrawManager();
        const bool on = (passMask & kinds) != 0;
        renderer->Layer(0)->enabled = on ? 1 : 0;
        *outGroups = on ? 1u : 0u;
        return on ? renderer->CountLayerObjects() : 0;
    }
    void Setup(const ISO::DrawLayerTable*, R::DrawManager*) override {}
    const ISO::DrawLayerEntry* GetDefaultLayer() override { return nullptr; }
    std::int32_t FindLayer(const char*) override { return -1; }
    const ISO::DrawLayerEntry* GetLayer(std::int32_t) override { return nullptr; }
    std::int32_t GetLayerCount() override { return 0; }
    const ISO::DrawLayerGroupEntry* GetLayerGroup(std::int32_t) override { return nullptr; }
    void SetLayerEnabled(std::int32_t, bool) override {}
    bool IsLayerEnabled(std::int32_t) override { return false; }
    std::uint32_t kinds = 0;
    // Masks in the order they were asked for, including those that were refused.
    std::vector<std::uint32_t> asked;
};

class World : public ISO::IWorld {
public:
    ISO::IActorContainer* GetActorContainer() override { return nullptr; }
    ISO::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    ISO::ICameraContainer* GetCameraContainer() override { return cameras; }
    ISO::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    ISO::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    ISO::IDrawManager* GetDrawManager() override { return nullptr; }
    ISO::IDrawLayerManager* GetDrawLayerManager() override { return &layers; }
    ISO::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
    Layers layers;
    // Null stands for a world without a camera.
    ISO::ICameraContainer* cameras = nullptr;
};

class FrameworkPasses : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen.clear();
        app_ = NewTestApp();
        app_->Initialize();
        graphics_ = app_->GetGraphicsManager();
        graphics_->sceneEnabled = true;
        graphics_->compositeEnabled = true;
        draw_ = Fw::Draw::GetFrameworkDrawManager();
        // The draw manager gets a plain pointer to a fixture member, so TearDown has to clear it.
        draw_->world = &world_;
        renderer_ = R::GetDrawManager();
        renderer_->AddBucketSet(1, 1, 1);
        renderer_->AddDrawLayer("main", 0);
        drawable_ = SG::ReferencePtr<SeenDrawable>(new (Mem::MakeTag("Test")) SeenDrawable());
        // With identity view and projection matrices this small box lies inside the clip range: x
        // and y within 0.1 of the centre, z from 0.1 to 0.2. It is therefore visible even when no
        // camera is set.
        drawable_->localBox.set(Math::Vector(-0.1f, -0.1f, 0.1f, 1), Math::Vector(0.1f, 0.1f, 0.2f, 1));
        drawable_->matrix.setIdentity();
        drawable_->flags |= 0x80 | 0x10;  // a main-view and shadow-casting drawable
        renderer_->AddCullingObject(SG::ReferencePtr<R::CullingObject>(drawable_.Get()));
        renderer_->UpdateClip();
    }
    // The renderer lets go of the drawable before the fixture drops its own reference, and the
    // world is detached and the tasks unregistered while the application still exists.
    void TearDown() override {
        renderer_->ReleaseAllObjects();
        drawable_ = SG::ReferencePtr<SeenDrawable>();
        draw_->world = nullptr;
        world_.cameras = nullptr;
        app_->UnregisterTasks();
        app_.reset();
    }
    // The draw tasks in their priority order.
    void RunDrawTasks() {
        draw_->DrawShadow();
        // Scheduling fills the queue that DrawMultiSample draws, so it must run earlier; otherwise
        // the main pass would have no tag to draw.
        draw_->DrawMultiSampleSchedule();
        draw_->DrawMultiSamplePropagation();
        draw_->DrawMultiSampleDepth();
        draw_->DrawMultiSampleShadow();
        draw_->DrawMultiSample();
        // The filter and menu tasks each schedule and draw in one call, leaving a "schedule" line
        // and a "main" line when their layers are wanted.
        draw_->DrawFilter();
        draw_->DrawMenu();
    }
    std::unique_ptr<TestApp> app_;
    Fw::Graphics::GraphicsManager* graphics_ = nullptr;
    Fw::Draw::FrameworkDrawManager* draw_ = nullptr;
    R::DrawManager* renderer_ = nullptr;
    World world_;
    SG::ReferencePtr<SeenDrawable> drawable_;
};

TEST_F(FrameworkPasses, DrawTasksReachThePassesInOrderWithTheirPassWords) {
    ASSERT_NE(nullptr, draw_->rendererManager);
    EXPECT_NE(nullptr, R::Util::GetDrawUtil());
    Fw::Graphics::ShadowTaskSet* shadows = Fw::Graphics::GetShadowTaskSet();
    ASSERT_NE(nullptr, shadows);
    // The shadow switch is reached through a global getter, so the former setting is kept and put
    // back straight after the run, before the checks.
    const bool wasEnabled = shadows->IsShadowEnabled();
    shadows->SetShadowEnabled(1);
    renderer_->cascadeMatrices[0].setIdentity();
    world_.layers.kinds = 1;
    const std::int32_t setBefore = renderer_->propagation.GetCurrentSet();
    RunDrawTasks();
    shadows->SetShadowEnabled(wasEnabled ? 1 : 0);
    // kinds = 1 refuses the filter and menu views, so the list ends with the main pass.
    EXPECT_EQ((std::vector<std::string>{"shadow 1/1", "schedule 90/80", "depth 90/80", "main 90/80"}), gSeen);
    EXPECT_NE(setBefore, renderer_->propagation.GetCurrentSet()) << "propagation ran";
    // The last two masks, 2 and 8, are asked although `kinds` refuses both.
    EXPECT_EQ((std::vector<std::uint32_t>{1, 1, 1, 1, 1, 2, 8}), world_.layers.asked);
    EXPECT_EQ(0u, renderer_->context.multisampleActive) << "cleared after the main pass";
    EXPECT_EQ(0u, renderer_->context.filterEnabled);
}

// The scene passes draw and cull through the world's active camera; a world without one
// leaves the renderer's view as it was.
TEST_F(FrameworkPasses, TheWorldsActiveCameraIsTheViewThePassesDrawThrough) {
    struct Case {
        const char* name;
        bool camera;
        float targetZ;  // the camera stands at z = 5 and looks toward this z
        bool drawn;
    };
    const Case cases[] = {
        {"no camera", false, 0.0f, true},
        {"camera facing the drawable", true, 0.0f, true},
        {"camera turned away", true, 10.0f, false},
    };
    world_.layers.kinds = 1;
    for (const Case& c : cases) {
        gSeen.clear();
        Math::Matrix44 identity;
        identity.setIdentity();
        // Resets the view so that one left by an earlier case cannot pass for this case's result.
        renderer_->HandOverCamera(identity, identity);
        Varn::Kiva::Engine::Fw::SceneObject::CameraContainer container;
        Math::Matrix44 view, projection;
        // From z = 5 toward z = 0 the drawable is nearly 5 units ahead, between the planes at 0.1
        // and 100. Toward z = 10 it is behind the camera and gets culled.
        Math::makeLookAtRH(view, Math::Vector(0, 0, 5, 1), Math::Vector(0, 0, c.targetZ, 1), Math::Vector(0, 1, 0, 0));
        Math::makePerspectiveDepth01(projection, 1.0f, 16.0f / 9.0f, 0.1f, 100.0f);
        if (c.camera) {
            // Nothing selects this camera as the active one; creating it in the container is
            // expected to be enough.
            ISO::ICamera* camera = container.CreateCamera("main");
            camera->SetViewMatrix(view);
            camera->SetProjectionMatrix(projection);
            world_.cameras = &container;
        }
        RunDrawTasks();
        // The container ends with this loop pass, so the world must not keep pointing at it.
        world_.cameras = nullptr;
        const bool mainDrawn = std::find(gSeen.begin(), gSeen.end(), "main 90/80") != gSeen.end();
        std::string seen;
        for (const std::string& s : gSeen) seen += s + ", ";
        EXPECT_EQ(c.drawn, mainDrawn) << c.name << ": " << seen;
        const Math::Matrix44& expected = c.camera ? view : identity;
        const Math::Matrix44& expectedProjection = c.camera ? projection : identity;
        for (int r = 0; r < 4; ++r) {
            // The comparison is exact because the matrices should arrive unchanged. The view
            // toward z = 0 differs from identity only in its translation, row 3 with z = -5, so
            // the z column is the one that tells them apart.
            EXPECT_EQ(expected[r].x, renderer_->context.view[r].x) << c.name << " row " << r;
            EXPECT_EQ(expected[r].z, renderer_->context.view[r].z) << c.name << " row " << r;
            EXPECT_EQ(expectedProjection[r].y, renderer_->context.projection[r].y) << c.name << " row " << r;
        }
    }
}

TEST_F(FrameworkPasses, FilterAndMenuViewsDrawTheirOwnLayers) {
    world_.layers.kinds = 2 | 8;
    RunDrawTasks();
    // The first pair comes from the filter task and the second from the menu task; the main view,
    // mask 1, is refused.
    EXPECT_EQ((std::vector<std::string>{"schedule 80/80", "main 80/80", "schedule 80/80", "main 80/80"}), gSeen);
}

TEST_F(FrameworkPasses, NoLayerForAViewSkipsItsPass) {
    world_.layers.kinds = 0;
    // Propagation leaves no line in the list, so an unchanged set index is the evidence that it
    // was skipped too.
    const std::int32_t setBefore = renderer_->propagation.GetCurrentSet();
    RunDrawTasks();
    EXPECT_TRUE(gSeen.empty());
    EXPECT_EQ(setBefore, renderer_->propagation.GetCurrentSet());
    // Without a draw-layer manager nothing is asked and nothing drawn either.
    draw_->world = nullptr;
    RunDrawTasks();
    EXPECT_TRUE(gSeen.empty());
}

TEST_F(FrameworkPasses, ModelClipTaskRefitsTheLayerTrees) {
    // A shift of 100 along x takes the box far outside the visible range, but culling notices only
    // once the tree is refitted.
    drawable_->matrix[3] = Math::Vector(100, 0, 0, 1);
    drawable_->flags |= R::CullingObject::kMoved;
    std::int32_t step = 0;
    draw_->UpdateModelClip(&step);
    world_.layers.kinds = 1;
    // Scheduling alone is enough here: a drawable that was still visible would leave a "schedule"
    // line.
    draw_->DrawMultiSampleSchedule();
    EXPECT_TRUE(gSeen.empty()) << "the moved drawable left the view";
}

}  // namespace
}  // namespace fwtest
