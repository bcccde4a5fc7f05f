// The blurred-snapshot renderer on the stand-in device, over framework targets the test hands
// it: nothing until every precondition holds; the horizontal pass's two copies and its blur
// into target 2 with the targets put back; the composite's two fans on the block's quad with
// the block's constants.
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/filter/GuiBlurFilters.h>
#include <app/common/gui/filter/GuiBlurProducts.h>
#include <app/common/gui/filter/GuiBlurRenderer.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/filter/GuiSnapManagerProduct.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Draw/FrameworkDrawManager.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;
using filter::GuiBlurBlock;
using filter::GuiBlurRenderer;

RI::Texture* gTargets[5] = {};
std::int32_t gMenuLayer = 12;
std::int32_t menuLayer() { return gMenuLayer; }
RI::Texture* lookup(std::int32_t kind) { return kind >= 1 && kind <= 4 ? gTargets[kind] : nullptr; }

class GuiBlurRendererTest : public ::testing::Test {
public:
    static constexpr std::uint32_t kWidth = 64, kHeight = 32;
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        for (int kind = 1; kind <= 4; ++kind) {
            gTargets[kind] = RI::CreateTexture2D(kWidth, kHeight, 1, RI::kUsageRenderTarget, 4);
            ASSERT_NE(gTargets[kind], nullptr);
        }
        screen = RI::CreateTexture2D(kWidth * 2, kHeight * 2, 1, RI::kUsageRenderTarget, 4);
        ASSERT_NE(screen, nullptr);
        GuiBlurRenderer::setTargetLookup(&lookup);
        textures = GuiTextureManager::createInstance();
        ASSERT_NE(textures, nullptr);
        textures->createTextures("face", nullptr, 0, nullptr);
        GuiTextureManager::TextureInfo* info = textures->getTexture("face");
        ASSERT_NE(info, nullptr);
        info->textureA = RI::CreateTexture2D(4, 4, 1, 0, 4);
        ASSERT_TRUE(textures->renameTexture("face", "face", "scline"));
        block.source = 1;
        block.blurStep = 3.0f;
        block.baseAlpha = 0.75f;
        block.background = 0.5f;
        block.desaturation = 0.25f;
        block.halfWidth = 0.5f;
        block.halfHeight = 0.25f;
        block.centreX = 0.25f;
    }
    void TearDown() override {
        renderer.release();
        GuiBlurRenderer::setTargetLookup(nullptr);
        GuiTextureManager::destroyInstance();
        for (RI::Texture*& t : gTargets) {
            if (t) RI::DestroyTexture(t);
            t = nullptr;
        }
        RI::DestroyTexture(screen);
        RI::Finalize();
        probe::reset();
    }
    void makeReady() {
        ASSERT_TRUE(renderer.makePrograms());
        renderer.updateLease(true);
        ASSERT_TRUE(renderer.holdsLease());
    }
    // One draw of a screen's item inside the GUI's scene; the fans drawn.
    std::size_t drawScreen(GuiProduct& screen, std::int32_t item) {
        RI::SetColorTarget(0, screen_()->levelSurface);
        RI::SetDepthTarget(nullptr);
        RI::BeginScene();
        probe::clearJournal();
        screen.draw(item);
        const std::size_t n = count(probe::journal(), probe::Op::DrawUser);
        RI::EndScene();
        return n;
    }
    RI::Texture* screen_() { return screen; }
    // Both passes inside the GUI's scene on its own target.
    std::vector<probe::Entry> drawBoth() {
        RI::SetColorTarget(0, screen->levelSurface);
        RI::SetDepthTarget(nullptr);
        RI::BeginScene();
        probe::clearJournal();
        renderer.horizontalPass(block);
        renderer.composite(block);
        std::vector<probe::Entry> journal = probe::journal();
        EXPECT_TRUE(RI::InScene());
        EXPECT_EQ(RI::GetColorTarget(0), screen->levelSurface);
        RI::EndScene();
        return journal;
    }
    static std::size_t count(const std::vector<probe::Entry>& journal, probe::Op op) {
        std::size_t n = 0;
        for (const auto& e : journal) n += e.op == op;
        return n;
    }
    static const void* deviceSurface(RI::Texture* t) { return t->levelSurface->surface; }

    RI::Texture* screen = nullptr;
    GuiTextureManager* textures = nullptr;
    GuiBlurRenderer renderer;
    GuiBlurBlock block;
};

TEST_F(GuiBlurRendererTest, NothingIsDrawnUntilEveryPreconditionHolds) {
    EXPECT_FALSE(renderer.programsReady());
    renderer.updateLease(true);
    EXPECT_EQ(count(drawBoth(), probe::Op::DrawUser), 0u);  // no programs yet
    makeReady();
    EXPECT_EQ(count(drawBoth(), probe::Op::DrawUser), 3u);

    const struct {
        const char* what;
        void (*spoil)(GuiBlurRendererTest&);
        void (*mend)(GuiBlurRendererTest&);
    } cases[] = {
        {"not wanted", [](GuiBlurRendererTest& t) { t.renderer.setWanted(false), t.renderer.updateLease(true); },
         [](GuiBlurRendererTest& t) { t.renderer.setWanted(true), t.renderer.updateLease(true); }},
        {"no texture factory", [](GuiBlurRendererTest& t) { t.renderer.updateLease(false); },
         [](GuiBlurRendererTest& t) { t.renderer.updateLease(true); }},
        {"no scan lines", [](GuiBlurRendererTest& t) { t.textures->renameTexture("face", "scline", "other"); },
         [](GuiBlurRendererTest& t) { t.textures->renameTexture("face", "other", "scline"); }},
        {"no snapshot", [](GuiBlurRendererTest& t) { t.block.source = 0; },
         [](GuiBlurRendererTest& t) { t.block.source = 1; }},
        {"no target 2", [](GuiBlurRendererTest& t) { std::swap(gTargets[2], gTargets[0]); },
         [](GuiBlurRendererTest& t) { std::swap(gTargets[2], gTargets[0]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(*this);
        const std::vector<probe::Entry> journal = drawBoth();
        EXPECT_EQ(count(journal, probe::Op::DrawUser), 0u);
        EXPECT_EQ(count(journal, probe::Op::StretchRect), 0u);
        c.mend(*this);
        EXPECT_EQ(count(drawBoth(), probe::Op::DrawUser), 3u);
    }
    // Not wanted while the factory is gone: the lease stays until the factory is back.
    renderer.setWanted(false);
    renderer.updateLease(false);
    EXPECT_TRUE(renderer.holdsLease());
    renderer.updateLease(true);
    EXPECT_FALSE(renderer.holdsLease());
    renderer.release();
    EXPECT_FALSE(renderer.programsReady());
}

TEST_F(GuiBlurRendererTest, TheHorizontalPassBlursTheSourceIntoTargetTwoAndPutsTheTargetsBack) {
    makeReady();
    const std::vector<probe::Entry> journal = drawBoth();
    std::vector<const probe::Entry*> copies;
    for (const auto& e : journal)
        if (e.op == probe::Op::StretchRect) copies.push_back(&e);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->object, deviceSurface(gTargets[1]));
    EXPECT_EQ(copies[0]->object2, deviceSurface(gTargets[2]));
    EXPECT_EQ(copies[1]->object, deviceSurface(gTargets[2]));
    EXPECT_EQ(copies[1]->object2, deviceSurface(gTargets[3]));
    // The first draw lands in target 2, sampling target 3, stepping blur step / source width.
    const void* boundTarget = nullptr;
    const void* stage0 = nullptr;
    bool sawStep = false;
    for (const auto& e : journal) {
        if (e.op == probe::Op::SetRenderTarget && e.index == 0) boundTarget = e.object;
        if (e.op == probe::Op::SetTexture && e.index == 0) stage0 = e.object;
        if (e.op == probe::Op::SetVertexShaderConstant && e.floats.size() >= 2 && e.floats[0] == 3.0f / kWidth &&
            e.floats[1] == 0.0f)
            sawStep = true;
        if (e.op == probe::Op::DrawUser) break;
    }
    EXPECT_EQ(boundTarget, deviceSurface(gTargets[2]));
    EXPECT_NE(stage0, nullptr);
    EXPECT_TRUE(sawStep);
}

TEST_F(GuiBlurRendererTest, TheCompositeDrawsTwoFansOnTheBlocksQuadWithItsConstants) {
    makeReady();
    const std::vector<probe::Entry> journal = drawBoth();
    std::vector<const probe::Entry*> fans;
    for (const auto& e : journal)
        if (e.op == probe::Op::DrawUser) fans.push_back(&e);
    ASSERT_EQ(fans.size(), 3u);
    float expected[4][5];
    GuiBlurRenderer::blockQuad(block, float(kWidth * 2), float(kHeight * 2), expected);
    EXPECT_FLOAT_EQ(expected[0][0], 0.25f - 0.5f - 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(expected[2][1], -0.25f + 1.0f / 64.0f);
    for (int i : {1, 2}) {
        ASSERT_EQ(fans[std::size_t(i)]->vertices.size(), sizeof expected);
        EXPECT_EQ(std::memcmp(fans[std::size_t(i)]->vertices.data(), expected, sizeof expected), 0);
    }
    // The effect pass's step is vertical over the source's height, and it is given the base
    // alpha and the desaturation among its constants.
    bool sawStep = false, sawAlpha = false, sawDesaturation = false;
    for (const auto& e : journal) {
        if (e.floats.empty()) continue;
        if (e.op == probe::Op::SetVertexShaderConstant && e.floats.size() >= 2 && e.floats[0] == 0.0f &&
            e.floats[1] == 3.0f / kHeight)
            sawStep = true;
        if (e.op == probe::Op::SetPixelShaderConstant && e.floats[0] == 0.75f) sawAlpha = true;
        if (e.op == probe::Op::SetPixelShaderConstant && e.floats[0] == 0.25f) sawDesaturation = true;
    }
    EXPECT_TRUE(sawStep);
    EXPECT_TRUE(sawAlpha);
    EXPECT_TRUE(sawDesaturation);
}

// The weights are an array: found by its first element, the five go up in one upload, before
// the horizontal draw and before the effect draw.
TEST_F(GuiBlurRendererTest, BothBlurPassesHandTheirProgramsTheFiveWeights) {
    makeReady();
    const std::vector<probe::Entry> journal = drawBoth();
    const float expected[5] = {0.3125f, 0.1875f, 0.09375f, 0.0625f, 0.0f};
    std::vector<std::size_t> drawsBefore;
    std::size_t draws = 0;
    for (const auto& e : journal) {
        if (e.op == probe::Op::DrawUser) ++draws;
        if (e.op != probe::Op::SetPixelShaderConstant || e.floats.size() != 20) continue;
        bool same = true;
        for (int i = 0; i < 5; ++i) same = same && e.floats[std::size_t(i) * 4] == expected[i];
        if (same) drawsBefore.push_back(draws);
    }
    // Horizontal pass (draw 0), then the effect pass (draw 2, after the background's draw 1).
    EXPECT_EQ(drawsBefore, (std::vector<std::size_t>{0, 2}));
}

TEST_F(GuiBlurRendererTest, ThePauseScreensSplitByTheMenuLayerAndTheResultDrawsOnItsItem) {
    makeReady();
    ASSERT_TRUE(createProductIds());
    struct Ids {
        ~Ids() { destroyProductIds(); }
    } ids;
    // The filters' blocks take the snapshot: a ready capture on the snapshot texture.
    RI::SetSpecialTexture(1, gTargets[4]);
    filter::GuiSnapManager::createInstance();
    struct Snaps {
        ~Snaps() {
            filter::GuiSnapManager::destroyInstance();
            RI::SetSpecialTexture(1, nullptr);
        }
    } snaps;
    filter::GuiSnapManager* snapshots = filter::GuiSnapManager::getInstance();
    ASSERT_NE(snapshots, nullptr);
    snapshots->requestSnap(12, 0, 0, -1);
    snapshots->update();
    ASSERT_NE(snapshots->getSnapTexture(), nullptr);
    filter::GuiPauseFilter pause;
    filter::GuiPauseProduct first(&pause, &renderer, &menuLayer, false);
    filter::GuiPauseProduct second(&pause, &renderer, &menuLayer, true);
    gMenuLayer = 12;
    EXPECT_EQ(drawScreen(first, 0), 0u);  // not active
    pause.start(0, 100.0f);
    snapshots->update();  // the start asked for a capture of its own
    ASSERT_NE(snapshots->getSnapTexture(), nullptr);
    // Blur and composite over the menus' layer 4 or more; the composite alone below it.
    const struct {
        std::int32_t layer;
        std::size_t first, second;
    } cases[] = {{12, 3, 0}, {4, 3, 0}, {3, 0, 2}, {0, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        gMenuLayer = c.layer;
        EXPECT_EQ(drawScreen(first, 0), c.first);
        EXPECT_EQ(drawScreen(second, 0), c.second);
        EXPECT_EQ(drawScreen(first, 1), 0u);  // item 0 only
    }
    gMenuLayer = 12;

    filter::GuiResultFilter result;
    filter::GuiResultProduct resultScreen(&result, &renderer);
    EXPECT_EQ(drawScreen(resultScreen, 1), 0u);
    result.start(100.0f, 1);
    snapshots->update();
    snapshots->update();
    ASSERT_NE(snapshots->getSnapTexture(), nullptr);
    EXPECT_EQ(drawScreen(resultScreen, 0), 0u);
    EXPECT_EQ(drawScreen(resultScreen, 1), 3u);
}

// A capture stays ready after its users are done with it: only a filter that is showing draws
// it. Ended and faded out, or cleared, the pause and result screens draw nothing over a ready
// capture, and the snapshot manager's own screen never draws it on any of its layers.
TEST_F(GuiBlurRendererTest, AReadyCaptureWithNoFilterShowingItDrawsNothing) {
    makeReady();
    ASSERT_TRUE(createProductIds());
    struct Ids {
        ~Ids() { destroyProductIds(); }
    } ids;
    RI::SetSpecialTexture(1, gTargets[4]);
    filter::GuiSnapManager::createInstance();
    struct Snaps {
        ~Snaps() {
            filter::GuiSnapManager::destroyInstance();
            RI::SetSpecialTexture(1, nullptr);
        }
    } snaps;
    filter::GuiSnapManager* snapshots = filter::GuiSnapManager::getInstance();
    ASSERT_NE(snapshots, nullptr);
    gMenuLayer = 12;
    filter::GuiPauseFilter pause;
    filter::GuiPauseProduct first(&pause, &renderer, &menuLayer, false);
    filter::GuiPauseProduct second(&pause, &renderer, &menuLayer, true);
    filter::GuiResultFilter result;
    filter::GuiResultProduct resultScreen(&result, &renderer);
    auto drawn = [&] {
        std::size_t n = 0;
        for (std::int32_t layer : {12, 3}) {
            gMenuLayer = layer;
            n += drawScreen(first, 0) + drawScreen(second, 0);
        }
        gMenuLayer = 12;
        return n + drawScreen(resultScreen, 0) + drawScreen(resultScreen, 1);
    };

    snapshots->update();  // takes the snapshot texture: the filters' capture service
    // Shown: the pause, then the result, each over its capture.
    pause.start(0, 100.0f);
    result.start(100.0f, 1);
    for (int i = 0; i < 3; ++i) snapshots->update();
    ASSERT_NE(snapshots->getSnapTexture(), nullptr);
    pause.update(0.2f);
    result.update(0.2f);
    ASSERT_GT(drawn(), 0u);

    // Ended and faded out: the capture is still ready, nothing draws it.
    pause.end(100.0f);
    result.end(100.0f);
    pause.update(0.05f);
    result.update(0.05f);
    EXPECT_GT(drawn(), 0u) << "still fading out";
    pause.update(0.1f);
    result.update(0.1f);
    EXPECT_FALSE(pause.isActive());
    EXPECT_FALSE(result.isActive());
    ASSERT_NE(snapshots->getSnapTexture(), nullptr);
    EXPECT_EQ(drawn(), 0u);

    // Cleared at full strength: at once.
    pause.start(0, 0.0f);
    result.start(0.0f, 0);
    for (int i = 0; i < 3; ++i) snapshots->update();
    pause.update(0.016f);
    result.update(0.016f);
    ASSERT_GT(drawn(), 0u);
    pause.clear();
    result.clear();
    EXPECT_EQ(drawn(), 0u);

    // The manager's screen sets stencil state only, on every one of its items.
    filter::GuiSnapManagerProduct own;
    for (std::int32_t item = 0; item <= 12; ++item) EXPECT_EQ(drawScreen(own, item), 0u) << item;
}

// With no lookup of its own the renderer works in the framework draw manager's targets, made
// by the render-task set over the device.
TEST_F(GuiBlurRendererTest, WithoutALookupTheBlurWorksInTheDrawManagersTargets) {
    namespace G = ::Varn::Kiva::Engine::Fw::Framework::Graphics;
    namespace Draw = ::Varn::Kiva::Engine::Fw::Framework::Draw;
    namespace Mem = ::Varn::Kiva::Engine::Memory;
    GuiBlurRenderer::setTargetLookup(nullptr);
    makeReady();
    EXPECT_EQ(count(drawBoth(), probe::Op::DrawUser), 0u) << "no draw manager: no targets";

    // Torn down in reverse even when an assertion ends the test early.
    struct Framework {
        G::GraphicsManager* graphics = new (Mem::MakeTag("Test.Gui")) G::GraphicsManager();
        G::RenderTaskSet* set = new (Mem::MakeTag("Test.Gui")) G::RenderTaskSet();
        Draw::FrameworkDrawManager* draw = nullptr;
        Framework() {
            set->Register();
            draw = new (Mem::MakeTag("Test.Gui")) Draw::FrameworkDrawManager();
        }
        ~Framework() {
            delete draw;
            set->Unregister();
            delete set;
            delete graphics;
        }
    };
    auto framework = std::make_unique<Framework>();
    Draw::FrameworkDrawManager* draw = framework->draw;
    for (std::int32_t kind = 1; kind <= 4; ++kind) {
        ASSERT_NE(getFrameworkRenderTarget(kind), nullptr) << kind;
        EXPECT_EQ(getFrameworkRenderTarget(kind), draw->GetRenderTarget(kind));
    }
    EXPECT_EQ(getFrameworkRenderTarget(5), nullptr);

    const std::vector<probe::Entry> journal = drawBoth();
    EXPECT_EQ(count(journal, probe::Op::DrawUser), 3u);
    std::vector<const probe::Entry*> copies;
    for (const auto& e : journal)
        if (e.op == probe::Op::StretchRect) copies.push_back(&e);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->object, deviceSurface(draw->GetRenderTarget(1)));
    EXPECT_EQ(copies[0]->object2, deviceSurface(draw->GetRenderTarget(2)));
    EXPECT_EQ(copies[1]->object2, deviceSurface(draw->GetRenderTarget(3)));

    framework.reset();
    EXPECT_EQ(getFrameworkRenderTarget(2), nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
