/*
 * Runs a DrawManager over one fake drawable and checks the passes of a frame through the strings
 * the drawable journals, the device's own journal and pixels read back from the shadow atlas. The
 * fixture builds the manager with one bucket set and one layer and adds the drawable as a culling
 * object. Schedule comes before DrawDepth, DrawMain and EndFrame, which work on the drawables it
 * gathered, while the shadow and layer passes are called without it. Shadow tests first call
 * SetCascades to give the manager's context its targets, camera and light. The drawable leaves
 * program overrides set in the context, so the tests can tell whether each pass clears up after
 * itself.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = Varn::Kiva::Engine::Math;
namespace Mem = Varn::Kiva::Engine::Memory;
namespace probe = plat::gpu::testing;

namespace {

// Strings in the order the drawable and its tag were called. Comparing the whole vector checks
// order and count together.
std::vector<std::string> gJournal;
constexpr float kPi = 3.1415927f;

// Journals what it is asked to draw; the shadow entry paints the bound cascade in the
// cascade's colour (red, then green).
class PassTag : public R::DrawTag {
public:
    void Draw() override {
        gJournal.push_back("main");
        // Sampled during the draw because the pass sets groupLights back to null when it ends; a
        // test looking at the context afterwards could not see which set was used.
        seenLights = R::GetDrawContext()->groupLights;
        seenOverride = R::GetDrawContext()->overridePixelShader != nullptr ||
                       R::GetDrawContext()->overrideVertexShader != nullptr;
    }
    Math::Vector GetCenter() const override { return Math::Vector(0, 0, 0, 1); }
    R::LightSet* seenLights = nullptr;
    bool seenOverride = false;
};

// A mesh's depth and shadow draws leave their programs as the context's overrides, as the
// mesh tags do.
R::PixelShader* PassProgram() {
    static int marker;
    // Gives a non-null program pointer that is compared and cleared but never read through in
    // these tests. The static keeps the address valid for the whole run.
    return reinterpret_cast<R::PixelShader*>(&marker);
}

class PassDrawable : public R::DrawableNode {
public:
    void DrawShadow() override {
        const R::DrawContext* c = R::GetDrawContext();
        gJournal.push_back("shadow" + std::to_string(c->cascadeIndex));
        const float colours[2][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}};
        // Clears the colour of whatever target is bound, so the colour shows which cascade's map
        // was bound at that moment. The index must be 0 or 1, as the table has two rows.
        RI::Clear(1, colours[c->cascadeIndex], 1.0f, 0);
        // Left set on return. Resetting it is the pass's job, and the shadow test checks that it
        // is null afterwards.
        R::GetDrawContext()->overridePixelShader = PassProgram();
    }
    void DrawPrepass() override {
        gJournal.push_back("depth");
        R::GetDrawContext()->overridePixelShader = PassProgram();
    }
    // The queue receives the address of a member, so the drawable must live until the queue has
    // been drawn.
    void Enqueue(R::DrawTagQueue* queue) override { queue->Insert(&tag); }
    void DebugHook() override { gJournal.push_back("debug"); }
    bool FinishFrame() override {
        gJournal.push_back("finish");
        return true;
    }
    PassTag tag;
};

class FramePasses : public ::testing::Test {
protected:
    void SetUp() override {
        gJournal.clear();
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // Device state and debug primitives are global, so both are reset before the manager
        // exists and no test starts with what another one left.
        RI::ResetDeviceState();
        RI::ClearDebugPrimitives();
        manager_ = new (Mem::MakeTag("Test")) R::DrawManager();
        manager_->AddBucketSet(2, 2, 2);
        manager_->AddDrawLayer("main", 0);
        drawable_ = SG::ReferencePtr<PassDrawable>(new (Mem::MakeTag("Test")) PassDrawable());
        // Fits inside an identity view-projection, with x and y within 1 of the origin and z
        // between 0 and 1. Shifted by Translated(10), its z range becomes 10.25 to 10.5 and it is
        // out of view.
        drawable_->localBox.set(Math::Vector(-0.25f, -0.25f, 0.25f, 1), Math::Vector(0.25f, 0.25f, 0.5f, 1));
        drawable_->matrix.setIdentity();
        drawable_->flags |= 0x400;
        manager_->AddCullingObject(SG::ReferencePtr<R::CullingObject>(drawable_.Get()));
        manager_->UpdateClip();
    }
    void TearDown() override {
        for (RI::Texture* t : textures_) RI::DestroyTexture(t);
        drawable_ = SG::ReferencePtr<PassDrawable>();
        // The manager is deleted while the device is still up, and after the fixture has let go of
        // its own reference to the drawable.
        delete manager_;
        RI::ClearDebugPrimitives();
        RI::Finalize();
        probe::reset();
    }
    RI::Texture* Target(std::uint32_t w, std::uint32_t h, std::uint32_t usage, std::uint32_t format) {
        RI::Texture* t = RI::CreateTexture2D(w, h, 1, usage, format);
        // A null texture is handed back to the caller but not recorded, so TearDown destroys just
        // those that were created.
        if (t) textures_.push_back(t);
        return t;
    }
    R::DrawContext& ctx() { return manager_->context; }
    // Sets up an atlas of 8 by 8 and two cascade targets of 8 by 4, which fill it exactly when
    // stacked. Targets for both cascades are made whatever count says. With secondTarget false,
    // cascade 1 has a depth buffer but no colour map.
    void SetCascades(int count, bool secondTarget = true) {
        ctx().cascadeCount = count;
        ctx().shadowAtlas = Target(8, 8, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        for (int i = 0; i < 2; ++i) {
            ctx().cascadeColour[i] =
                i == 1 && !secondTarget ? nullptr : Target(8, 4, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
            ctx().cascadeDepth[i] = Target(8, 4, RI::kUsageDepthStencil, RI::kFormatD24S8);
        }
        // A camera at (0, 2, 8) looking at the drawable, which both cascades' slices hold.
        Math::Matrix44 view, projection;
        Math::makeLookAtRH(view, Math::Vector(0, 2, 8, 1), Math::Vector(0, 0, 0, 1), Math::Vector(0, 1, 0, 0));
        Math::makePerspectiveDepth01(projection, 1.0f, 2.0f, 0.5f, 100.0f);
        ctx().SetView(view);
        ctx().SetProjection(projection);
        Math::Matrix44 viewProjection;
        // The result goes into the first argument and is projection times view, so a point is
        // taken through the view first.
        projection.multiply(viewProjection, view);
        ctx().SetViewProjection(viewProjection);
        ctx().shadowLightVector = Math::Vector(0.3f, 0.8f, 0.2f, 0);
    }
    // Rows of the atlas as their red and green bytes.
    std::vector<std::uint32_t> AtlasRows() {
        // The size has to match the atlas made in SetCascades, since ReadPixels is given no length
        // to stop at.
        std::vector<std::uint32_t> pixels(8 * 8);
        ctx().shadowAtlas->levelSurface->ReadPixels(pixels.data());
        std::vector<std::uint32_t> rows;
        // One pixel stands for its row, as each cascade is painted in a single colour across its
        // full width. The mask drops alpha.
        for (int y = 0; y < 8; ++y) rows.push_back(pixels[std::size_t(y * 8)] & 0x00FFFFFFu);
        return rows;
    }

    R::DrawManager* manager_ = nullptr;
    SG::ReferencePtr<PassDrawable> drawable_;
    std::vector<RI::Texture*> textures_;
};

// Used as a view-projection that moves everything z units in depth and keeps w at 1.
Math::Matrix44 Translated(float z) {
    Math::Matrix44 m;
    m.setIdentity();
    m[3].z = z;
    return m;
}

TEST_F(FramePasses, ShadowPassDrawsEachCascadeIntoItsHalfOfTheAtlas) {
    SetCascades(2);
    // Copies, because the pass puts each cascade's own matrices into the context and has to bring
    // the camera's back at the end.
    const Math::Matrix44 view = ctx().view, projection = ctx().projection, viewProjection = ctx().viewProjection;
    manager_->DrawShadowMaps();
    EXPECT_EQ((std::vector<std::string>{"shadow0", "shadow1"}), gJournal);
    EXPECT_EQ(nullptr, ctx().overridePixelShader) << "the shadow programs outlived their pass";
    // Stays 256 although the atlas here is 8 high, so the value does not follow the texture.
    EXPECT_EQ(256, ctx().shadowTargetHeight);
    // The index keeps the last cascade drawn; it is not put back to 0.
    EXPECT_EQ(1, ctx().cascadeIndex);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(view[r][c], ctx().view[r][c]) << "view restored";
            EXPECT_EQ(projection[r][c], ctx().projection[r][c]);
            EXPECT_EQ(viewProjection[r][c], ctx().viewProjection[r][c]);
        }
    // Red on top (cascade 0), green directly below (cascade 1); pixels read as 0xAARRGGBB.
    const std::vector<std::uint32_t> rows = AtlasRows();
    for (int y = 0; y < 4; ++y) EXPECT_EQ(0xFF0000u, rows[std::size_t(y)]) << y;
    for (int y = 4; y < 8; ++y) EXPECT_EQ(0x00FF00u, rows[std::size_t(y)]) << y;
    // Each cascade was cleared to white and far depth first.
    int clears = 0;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::Clear && e.color.r == 1.0f && e.color.g == 1.0f && e.color.b == 1.0f) ++clears;
    // At least two, since other white clears may be journalled as well. The drawable's red and
    // green clears do not count, as each has channels at 0.
    EXPECT_GE(clears, 2);
}

TEST_F(FramePasses, ShadowPassFitsTheCascadesFromTheContextEveryFrame) {
    SetCascades(1);
    manager_->DrawShadowMaps();
    EXPECT_EQ(2, ctx().cascadeCount) << "the fitted set always has two cascades";
    EXPECT_EQ((std::vector<std::string>{"shadow0", "shadow1"}), gJournal);
    // The matrices drawn with and handed on are the set's, fitted from this frame's camera and light.
    R::ShadowCascadeSet expected;
    // Compute takes its camera and light from the current context. It can repeat the pass's result
    // only because the pass restored the camera's matrices.
    expected.Compute();
    for (int i = 0; i < 2; ++i) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(expected.matrices[i][r][c], manager_->cascadeMatrices[i][r][c]) << i;
                EXPECT_EQ(expected.matrices[i][r][c], ctx().shadowMatrices[i][r][c]) << i;
            }
        // The size is the width of the cascade's colour map, 8, and not its height of 4.
        EXPECT_EQ(8u, manager_->shadowCascades.requests[i].mapSize);
    }
    // The range to cover is the cascade set's own: it begins at -0.1 and ends at 25.5, while the
    // camera's projection runs from 0.5 to 100.
    EXPECT_FLOAT_EQ(-0.1f, manager_->shadowCascades.requests[0].nearDistance);
    EXPECT_FLOAT_EQ(25.5f, manager_->shadowCascades.requests[1].farDistance);
    // The drawable's centre lies inside the near cascade's map.
    const Math::Vector centre(0, 0, 0.375f, 1);
    Math::Vector q;
    ctx().shadowMatrices[0].transformVector(q, centre);
    EXPECT_LT(std::fabs(q.x / q.w), 1.0f);
    EXPECT_LT(std::fabs(q.y / q.w), 1.0f);
    // A new light gives new matrices on the next frame.
    const Math::Matrix44 before = ctx().shadowMatrices[0];
    ctx().shadowLightVector = Math::Vector(-0.5f, 0.7f, 0.1f, 0);
    manager_->DrawShadowMaps();
    EXPECT_NE(before[0][0], ctx().shadowMatrices[0][0][0]);
}

TEST_F(FramePasses, ACascadeWithoutItsMapIsDrawnButNotCopied) {
    SetCascades(2, false);
    manager_->DrawShadowMaps();
    EXPECT_EQ((std::vector<std::string>{"shadow0", "shadow1"}), gJournal);
    // Without a colour map the size is 0. The matrices must still be finite, as dividing by that
    // size would fill them with infinities or NaN.
    EXPECT_EQ(0u, manager_->shadowCascades.requests[1].mapSize);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(ctx().shadowMatrices[1][r][c])) << r << c;
    const std::vector<std::uint32_t> rows = AtlasRows();
    for (int y = 0; y < 4; ++y) EXPECT_EQ(0xFF0000u, rows[std::size_t(y)]) << y;
    // The lower half must merely not be green, which would mean cascade 1's paint had reached the
    // atlas. What it holds instead is left open.
    for (int y = 4; y < 8; ++y) EXPECT_NE(0x00FF00u, rows[std::size_t(y)]) << y;
}

TEST_F(FramePasses, ClearShadowMapWhitensTheAtlas) {
    SetCascades(2);
    // Runs first so that the atlas holds red and green, and white rows can come from the clear
    // alone.
    manager_->DrawShadowMaps();
    manager_->ClearShadowMap();
    for (std::uint32_t row : AtlasRows()) EXPECT_EQ(0xFFFFFFu, row);
}

TEST_F(FramePasses, ScheduleDepthAndMainDrawTheVisibleDrawables) {
    // Probe lighting: the override comes back with the drawable's cell kept.
    R::SHCoefficients fixed{};
    fixed.v[0].w = 0.5f;
    // Hands over the address of a local, which is why the override is set back to null further
    // down in the test.
    manager_->shManager.SetOverrideCoefficients(&fixed);
    drawable_->flags |= R::SHManager::kShLitFlag;
    drawable_->sh.lastCell = 0x10003;
    manager_->Schedule();
    ASSERT_EQ(1u, manager_->queue.drawables.size());
    manager_->DrawDepth();
    manager_->DrawMain();
    EXPECT_EQ((std::vector<std::string>{"depth", "main"}), gJournal);
    // DrawPrepass left its program in the context, so DrawDepth has to clear it before the main
    // pass draws.
    EXPECT_FALSE(drawable_->tag.seenOverride) << "the colour pass drew with the depth pass's program";
    ASSERT_NE(nullptr, drawable_->lightSelection) << "lights selected for the main pass";
    EXPECT_EQ(0x10003, drawable_->sh.lastCell);
    EXPECT_EQ(0.5f, drawable_->sh.coefficients.v[0].w);
    manager_->shManager.SetOverrideCoefficients(nullptr);
    // No light was added, so the drawable falls back to the manager's default set.
    EXPECT_EQ(manager_->lightManager.DefaultSet(), drawable_->tag.seenLights);
    EXPECT_EQ(nullptr, ctx().groupLights);

    // Outside the frustum: dropped while culling is on, drawn when it is off.
    gJournal.clear();
    ctx().SetViewProjection(Translated(10));
    manager_->Schedule();
    // The earlier call had gathered one drawable. An empty list shows that Schedule starts afresh
    // and does not append, and the later counts of 1 rely on the same.
    EXPECT_TRUE(manager_->queue.drawables.empty());
    ctx().cullingEnabled = 0;
    manager_->Schedule();
    EXPECT_EQ(1u, manager_->queue.drawables.size());
    ctx().cullingEnabled = 1;
    // The context and the layer each have a culling switch, and turning off either one is enough
    // to keep the drawable. Culling is switched back on first, so this step tests the layer's
    // alone.
    manager_->Layer(0)->cullByFrustum = 0;
    manager_->Schedule();
    EXPECT_EQ(1u, manager_->queue.drawables.size());

    // A disabled layer schedules nothing.
    manager_->Layer(0)->enabled = 0;
    manager_->Schedule();
    EXPECT_TRUE(manager_->queue.drawables.empty());
}

TEST_F(FramePasses, LayerPassDrawsWithoutTheFrustum) {
    // Moves the drawable out of view. The layer pass draws it all the same, and without a Schedule
    // call before it.
    ctx().SetViewProjection(Translated(10));
    manager_->DrawLayerPass();
    EXPECT_EQ((std::vector<std::string>{"main"}), gJournal);
}

TEST_F(FramePasses, PropagationProjectionRunsFromTheCameraNearToTheDistance) {
    struct Case {
        float cameraNear;
        float expectedNear, expectedFar;
    };
    // The range lies between the camera's near plane and 80, whichever way round they are, and is
    // never narrower than 0.01. A near plane of 0.5 gives 0.5 to 80, one of 80 gives 80 to 80.01,
    // and one of 120 gives 80 to 120.
    const Case cases[] = {{0.5f, 0.5f, 80.0f}, {80.0f, 80.0f, 80.01f}, {120.0f, 80.0f, 120.0f}};
    for (const Case& c : cases) {
        Math::Matrix44 projection;
        Math::makePerspectiveDepth01(projection, kPi / 3, 16.0f / 9.0f, c.cameraNear, 1000.0f);
        ctx().SetProjection(projection);
        const std::int32_t before = manager_->propagation.GetCurrentSet();
        manager_->propagation.BeginFrame();
        EXPECT_NE(before, manager_->propagation.GetCurrentSet());
        for (float depth : {c.expectedNear, c.expectedFar}) {
            Math::Vector clip;
            // The view looks down negative z, so a depth of d is the point z = -d. After dividing
            // by w, the near plane must map to 0 and the far plane to 1.
            manager_->propagation.GetCullingProjection().transformPoint(clip, Math::Vector(0, 0, -depth, 1));
            EXPECT_NEAR(depth == c.expectedNear ? 0.0f : 1.0f, clip.z / clip.w, 2e-3f) << c.cameraNear;
        }
        // Only the depth range is replaced: the two scale terms, which carry the field of view and
        // aspect ratio, must equal the camera's.
        EXPECT_NEAR(projection[1][1], manager_->propagation.GetCullingProjection()[1][1], 1e-4f);
        EXPECT_NEAR(projection[0][0], manager_->propagation.GetCullingProjection()[0][0], 1e-4f);
    }
    // Off: only the sets flip.
    ctx().propagationEnabled = 0;
    // A copy of the last case's projection, which has to survive a BeginFrame with propagation
    // switched off.
    const Math::Matrix44 kept = manager_->propagation.GetCullingProjection();
    manager_->propagation.BeginFrame();
    EXPECT_EQ(0u, manager_->propagation.GetVertex1BytesUsed());
    EXPECT_EQ(kept[2][2], manager_->propagation.GetCullingProjection()[2][2]);
}

TEST_F(FramePasses, EndFrameClearsThePerFrameState) {
    int dummy = 0;
    ctx().materialOverride[0] = &dummy;
    ctx().materialOverride[1] = &dummy;
    // Any non-null address will do, as EndFrame is expected to clear the pointer and not to use
    // it.
    ctx().overrideVertexShader = reinterpret_cast<R::VertexShader*>(&dummy);
    // The stream cache is global and outlasts the manager, so EndFrame has to reset the entry's
    // stride along with its active mark.
    RI::StreamCache()[3].active = true;
    RI::StreamCache()[3].stride = 12;
    manager_->EndFrame();
    EXPECT_TRUE(gJournal.empty()) << "nothing gathered, nothing finished";
    EXPECT_EQ(nullptr, ctx().materialOverride[0]);
    EXPECT_EQ(nullptr, ctx().materialOverride[1]);
    EXPECT_EQ(nullptr, ctx().overrideVertexShader);
    EXPECT_FALSE(RI::StreamCache()[3].active);
    EXPECT_EQ(0u, RI::StreamCache()[3].stride);
}

TEST_F(FramePasses, EndFrameFinishesEachDrawableTheScheduleGathered) {
    // Gathers the drawable. The preceding test leaves this call out and gets no "finish", so
    // EndFrame goes by the scheduled list and not by all the objects added.
    manager_->Schedule();
    manager_->DrawMain();
    manager_->EndFrame();
    EXPECT_EQ((std::vector<std::string>{"main", "finish"}), gJournal);
}

TEST_F(FramePasses, DebugViewsDrawInTheirOrderUnderTheirSwitches) {
    R::LightNode light;
    light.kind = R::LightNode::kPoint;
    // The manager keeps a pointer to a light on this function's stack, so the light is removed
    // again before the test ends.
    manager_->lightManager.AddLight(&light);
    manager_->AddDebugBox(Math::Vector(0, 0, 0, 1), Math::Vector(1, 1, 1, 0), 1.0f, 0.0f);
    SetCascades(1);
    // All switches are off by default: with a light, a box and an atlas present, nothing may be
    // drawn yet.
    manager_->DrawDebugViews();
    EXPECT_TRUE(gJournal.empty());
    EXPECT_EQ(0u, RI::DebugPrimitiveCount());

    manager_->drawObjectDebug = manager_->drawLightGizmos = manager_->drawDebugBoxes = manager_->showShadowAtlas = 1;
    manager_->DrawDebugViews();
    EXPECT_EQ((std::vector<std::string>{"debug"}), gJournal);
    std::vector<RI::DebugShape> shapes;
    for (std::uint32_t i = 0; i < RI::DebugPrimitiveCount(); ++i) shapes.push_back(RI::GetDebugPrimitive(i)->shape);
    // Compares order as well as content, so moving one debug view ahead of another breaks the
    // test.
    EXPECT_EQ((std::vector<RI::DebugShape>{RI::DebugShape::Sphere, RI::DebugShape::Text3D, RI::DebugShape::Box,
                                           RI::DebugShape::Rect2D}),
              shapes);
    const RI::DebugPrimitive* atlas = RI::GetDebugPrimitive(3);
    // The atlas is shown at 256 by 256 whatever its real size, which is 8 by 8 here.
    EXPECT_EQ(256.0f, atlas->b[0]);
    EXPECT_EQ(256.0f, atlas->b[1]);
    manager_->lightManager.RemoveLight(&light);
}

}  // namespace
