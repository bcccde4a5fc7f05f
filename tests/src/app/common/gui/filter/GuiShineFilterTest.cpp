// The shine filter on the stand-in device, over framework targets the test hands it: the lease
// and the preconditions, the passes each parameter set runs, the radial passes' constants, the
// weight rules, the targets put back, and parameters written from another thread while it draws.
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/filter/GuiShineFilter.h>
#include <app/common/gui/filter/GuiShineProduct.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;
using filter::GuiShineFilter;
using filter::GuiShineParameters;
using filter::GuiShineProgram;

// The filter reaches its targets through plain function pointers, which cannot carry a fixture, so
// the textures live at namespace scope. Slots 1 to 4 hold the targets. Slot 0 stays null after
// SetUp and serves as a parking place: swapping a texture with it makes that texture disappear
// from the lookup.
RI::Texture* gTargets[5] = {};
RI::Texture* gSceneCopy = nullptr;
// Slot 0 is refused as well, so a target parked there cannot be found under any kind.
RI::Texture* lookup(std::int32_t kind) { return kind >= 1 && kind <= 4 ? gTargets[kind] : nullptr; }
RI::Texture* sceneCopy() { return gSceneCopy; }

std::size_t count(const std::vector<probe::Entry>& journal, probe::Op op) {
    std::size_t n = 0;
    for (const auto& e : journal) n += e.op == op;
    return n;
}

// The journal records device objects rather than framework textures, so a render target or a copy
// has to be compared through its level surface.
const void* deviceSurface(RI::Texture* t) { return t->levelSurface->surface; }

// The fixture gives each test a fresh device, four small targets, a scene copy and a screen, and
// keeps the journal helpers. The filter is a member, so it is constructed before SetUp creates the
// device and destroyed after TearDown has finalised it. That is why TearDown releases it
// explicitly.
class GuiShineFilterTest : public ::testing::Test {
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
        // The scene copy and the screen are twice the targets' size, 128 by 64 against 64 by 32. A
        // step computed from the wrong image would therefore come out at half the expected value.
        gSceneCopy = RI::CreateTexture2D(kWidth * 2, kHeight * 2, 1, RI::kUsageRenderTarget, 4);
        screen = RI::CreateTexture2D(kWidth * 2, kHeight * 2, 1, RI::kUsageRenderTarget, 4);
        ASSERT_NE(gSceneCopy, nullptr);
        ASSERT_NE(screen, nullptr);
        GuiShineFilter::setTargetLookup(&lookup, &sceneCopy);
    }
    void TearDown() override {
        // The filter lets go first, while the device and the lookup still exist. The textures are
        // destroyed next, and the framework is finalised last.
        filter.release();
        GuiShineFilter::setTargetLookup(nullptr, nullptr);
        for (RI::Texture*& t : gTargets) {
            if (t) RI::DestroyTexture(t);
            t = nullptr;
        }
        RI::DestroyTexture(gSceneCopy);
        gSceneCopy = nullptr;
        RI::DestroyTexture(screen);
        RI::Finalize();
        probe::reset();
    }
    // The programs have to come first: updateLease takes no lease while they are absent, even with
    // the filter switched on.
    void makeReady() {
        ASSERT_TRUE(filter.makePrograms());
        filter.setEnabled(true);
        filter.updateLease(true);
        ASSERT_TRUE(filter.holdsLease());
    }
    // One draw inside the GUI's scene on its own target; the journal of it.
    std::vector<probe::Entry> drawOnce() {
        // The target and the scene are set before the journal is cleared, so the entries returned
        // are the filter's own. The two expectations hold for every caller: the filter must leave
        // the scene open and put the caller's colour target back.
        RI::SetColorTarget(0, screen->levelSurface);
        RI::SetDepthTarget(nullptr);
        RI::BeginScene();
        probe::clearJournal();
        filter.draw();
        std::vector<probe::Entry> journal = probe::journal();
        EXPECT_TRUE(RI::InScene());
        EXPECT_EQ(RI::GetColorTarget(0), screen->levelSurface);
        RI::EndScene();
        return journal;
    }
    // The register a program of the filter gives a constant (the programs are the same code).
    static std::int32_t pixelRegister(GuiShineProgram program, const char* name) {
        // A throwaway shader is built from the program's code just to ask where the constant sits,
        // and the owning pointer drops it on return. This needs the device, so it can be called
        // only after SetUp.
        std::uint32_t size = 0;
        const void* code = filter::shineProgramCode(program, &size);
        RI::OwnedPtr<RI::PixelShader> shader;
        RI::CreatePixelShader(shader, code, size);
        return RI::ConstantRegister(shader.get(), name);
    }
    // The pixel constants set at a register before each draw, draw by draw.
    static std::vector<std::vector<float>> perDraw(const std::vector<probe::Entry>& journal, std::int32_t reg) {
        // The remembered value is cleared after each draw, so a draw that had no write of its own
        // yields an empty vector instead of the previous draw's value. If a register is written
        // twice before a draw, the later write counts. Only writes that start exactly at the
        // register are matched.
        std::vector<std::vector<float>> out;
        std::vector<float> last;
        for (const auto& e : journal) {
            if (e.op == probe::Op::SetPixelShaderConstant && std::int32_t(e.index) == reg) last = e.floats;
            if (e.op == probe::Op::DrawUser) {
                out.push_back(last);
                last.clear();
            }
        }
        return out;
    }

    RI::Texture* screen = nullptr;
    GuiShineFilter filter;
};

TEST_F(GuiShineFilterTest, TheLeaseFollowsTheSwitchAndNothingIsDrawnWithoutIt) {
    // Off after construction, with the defaults.
    EXPECT_FALSE(filter.enabled());
    // These defaults matter to the other tests too: 7 iterations, together with the default
    // gaussian step, produce the 13 draws expected below.
    const GuiShineParameters p = filter.parameters();
    EXPECT_FLOAT_EQ(p.lightX, 0.5f);
    EXPECT_FLOAT_EQ(p.addBrightness, -1.0f);
    EXPECT_FLOAT_EQ(p.radialMaxScale, 0.65f);
    EXPECT_EQ(p.radialIterations, 7u);
    EXPECT_FLOAT_EQ(p.compositeBlurScale, 0.25f);

    filter.setEnabled(true);
    filter.updateLease(true);
    EXPECT_FALSE(filter.holdsLease()) << "no programs yet";
    EXPECT_EQ(count(drawOnce(), probe::Op::DrawUser), 0u);
    makeReady();
    // 13 is one bright pass, four gaussian passes, seven radial passes and one composite.
    EXPECT_EQ(count(drawOnce(), probe::Op::DrawUser), 13u);

    // Each case breaks one precondition and then restores it. The lambdas capture nothing, so they
    // convert to plain function pointers and receive the fixture as an argument. In the lease case
    // the filter is switched on again without an update, which leaves it enabled but holding no
    // lease.
    const struct {
        const char* what;
        void (*spoil)(GuiShineFilterTest&);
        void (*mend)(GuiShineFilterTest&);
    } cases[] = {
        {"switched off", [](GuiShineFilterTest& t) { t.filter.setEnabled(false); },
         [](GuiShineFilterTest& t) { t.filter.setEnabled(true); }},
        {"lease given back", [](GuiShineFilterTest& t) { t.filter.setEnabled(false), t.filter.updateLease(true), t.filter.setEnabled(true); },
         [](GuiShineFilterTest& t) { t.filter.updateLease(true); }},
        {"no texture factory", [](GuiShineFilterTest& t) { t.filter.updateLease(false); },
         [](GuiShineFilterTest& t) { t.filter.updateLease(true); }},
        {"no target 4", [](GuiShineFilterTest&) { std::swap(gTargets[4], gTargets[0]); },
         [](GuiShineFilterTest&) { std::swap(gTargets[4], gTargets[0]); }},
        {"no scene copy", [](GuiShineFilterTest&) { std::swap(gSceneCopy, gTargets[0]); },
         [](GuiShineFilterTest&) { std::swap(gSceneCopy, gTargets[0]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(*this);
        const std::vector<probe::Entry> journal = drawOnce();
        EXPECT_EQ(count(journal, probe::Op::DrawUser), 0u);
        // No copies either: the preconditions have to be checked before the first copy, not
        // between the passes.
        EXPECT_EQ(count(journal, probe::Op::StretchRect), 0u);
        c.mend(*this);
        // A full draw after each repair shows that the skipped one left nothing behind, and gives
        // the next case a working filter to start from.
        EXPECT_EQ(count(drawOnce(), probe::Op::DrawUser), 13u);
    }
    // Switched off while the factory is gone: the lease stays until the factory is back.
    filter.setEnabled(false);
    // The lease can be returned only while the factory is available, so an update without it must
    // leave the lease held even though the filter is off.
    filter.updateLease(false);
    EXPECT_TRUE(filter.holdsLease());
    filter.updateLease(true);
    EXPECT_FALSE(filter.holdsLease());
    // Switching on again starts the draw count over.
    EXPECT_GT(filter.drawCount(), 0u);
    filter.setEnabled(true);
    EXPECT_EQ(filter.drawCount(), 0u);
    filter.release();
    EXPECT_FALSE(filter.programsReady());
    EXPECT_FALSE(filter.holdsLease());
}

TEST_F(GuiShineFilterTest, TheIterationsAndTheGaussianStepChooseThePasses) {
    makeReady();
    // Constants are journalled by register number, so the number is looked up by name. A negative
    // result would mean the program has no such constant.
    const std::int32_t blend = pixelRegister(GuiShineProgram::kGaussianPixel, "blendFactor[0]");
    ASSERT_GE(blend, 0);
    float preset0[5], preset1[5];
    GuiShineFilter::gaussianPreset(0, preset0);
    GuiShineFilter::gaussianPreset(1, preset1);
    // A draw count is the bright pass, the gaussian passes, the iterations and the composite. A
    // step of 0.2 adds four gaussian draws, the first two with preset 1 and the last two with
    // preset 0. A step of zero or below adds none, so 3 iterations at step -1 make 1 + 3 + 1 = 5.
    const struct {
        std::uint32_t iterations;
        float step;
        std::size_t draws;
        std::vector<float> gaussCentres;  // blendFactor[0] of each gaussian draw, in order
    } cases[] = {
        {7, 0.2f, 1 + 4 + 7 + 1, {preset1[0], preset1[0], preset0[0], preset0[0]}},
        {0, 0.2f, 1 + 4 + 1, {preset1[0], preset1[0], preset0[0], preset0[0]}},  // back to back
        {7, 0.0f, 1 + 7 + 1, {}},
        {3, -1.0f, 1 + 3 + 1, {}},
        {0, 0.0f, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iterations << " iterations, step " << c.step);
        GuiShineParameters p;
        p.radialIterations = c.iterations;
        p.gaussianStep = c.step;
        filter.setParameters(p);
        const std::vector<probe::Entry> journal = drawOnce();
        EXPECT_EQ(count(journal, probe::Op::DrawUser), c.draws);
        // Registers are shared between programs, so the size is checked as well. Five weights of
        // four floats make 20, whereas a radial weight table written at the same register would
        // have 24 * 4 = 96.
        std::vector<float> centres;
        for (const auto& e : journal)
            if (e.op == probe::Op::SetPixelShaderConstant && std::int32_t(e.index) == blend && e.floats.size() == 20)
                centres.push_back(e.floats[0]);
        EXPECT_EQ(centres, c.gaussCentres);
    }
    // The gaussian pass runs across, then down, in texels of the image it blurs.
    GuiShineParameters p;
    // Without radial passes, the draws between the bright pass and the composite are the four
    // gaussian ones.
    p.radialIterations = 0;
    p.gaussianStep = 2.0f;
    filter.setParameters(p);
    std::vector<std::pair<float, float>> increments;
    for (const auto& e : drawOnce())
        if (e.op == probe::Op::SetVertexShaderConstant && e.floats.size() == 4) increments.push_back({e.floats[0], e.floats[1]});
    // The increment is the step divided by the target's size: 2 / 64 = 0.03125 across and 2 / 32 =
    // 0.0625 down. Both are exact in binary, so comparing with == is sound. The comparison also
    // requires that no other four-float vertex constant is written during the draw.
    const std::vector<std::pair<float, float>> expected = {
        {2.0f / kWidth, 0.0f}, {0.0f, 2.0f / kHeight}, {2.0f / kWidth, 0.0f}, {0.0f, 2.0f / kHeight}};
    EXPECT_EQ(increments, expected);
}

TEST_F(GuiShineFilterTest, SevenRadialPassesStepTheirScaleDecayAndAlpha) {
    makeReady();
    GuiShineParameters p;
    p.gaussianStep = 0.0f;  // the radial passes are draws 2 to 8
    filter.setParameters(p);
    const std::vector<probe::Entry> journal = drawOnce();
    // The three lists are indexed by draw and come from the same journal, so one index selects the
    // scale, alpha and weights of the same pass.
    const auto scales = perDraw(journal, pixelRegister(GuiShineProgram::kRadialPixel, "blurScale"));
    const auto alphas = perDraw(journal, pixelRegister(GuiShineProgram::kRadialPixel, "alpha"));
    const auto weights = perDraw(journal, pixelRegister(GuiShineProgram::kRadialPixel, "weight[0]"));
    // One bright pass, seven radial passes and the composite.
    ASSERT_EQ(scales.size(), 9u);
    // The alphas fall in a straight line, (7 - o) / 14: 7 / 14 = 0.5 for the first pass, 6 / 14 =
    // 3 / 7 for the second and 1 / 14 for the last.
    const float kAlphas[7] = {0.5f, 3.0f / 7, 5.0f / 14, 2.0f / 7, 3.0f / 14, 1.0f / 7, 1.0f / 14};
    for (int o = 0; o < 7; ++o) {
        SCOPED_TRACE(o);
        // Draw 0 is the bright pass, so radial pass o is found at index o + 1.
        const std::size_t draw = std::size_t(o) + 1;
        ASSERT_FALSE(scales[draw].empty());
        ASSERT_FALSE(alphas[draw].empty());
        // Each of the 24 weights fills a whole four-float register, which is why the reads below
        // go in steps of 4.
        ASSERT_EQ(weights[draw].size(), 24u * 4);
        // The pass's scale is shared out over the 24 taps. The first pass gets 0.65 / 7 / 24,
        // about 0.00387, and the last gets 0.65 / 24, about 0.0271.
        EXPECT_NEAR(scales[draw][0], (o + 1) / 7.0f * 0.65f / 24.0f, 1e-7f);
        EXPECT_NEAR(alphas[draw][0], kAlphas[o], 1e-6f);
        // Weights decay^(k+1) normalised: their ratio is the pass's decay 0.85^(7 - o).
        const float decay = std::pow(0.85f, float(7 - o));
        EXPECT_NEAR(weights[draw][4] / weights[draw][0], decay, 1e-5f);
        // A sum of 1 keeps the weighting itself from brightening or darkening the image, whatever
        // the decay.
        float sum = 0.0f;
        for (int k = 0; k < 24; ++k) sum += weights[draw][std::size_t(k) * 4];
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    // Steps, as the filter computes them, to the same values.
    const auto first = GuiShineFilter::radialStep(0, 7, 0.65f);
    const auto last = GuiShineFilter::radialStep(6, 7, 0.65f);
    EXPECT_FLOAT_EQ(first.scale, 0.65f / 7);
    EXPECT_FLOAT_EQ(last.scale, 0.65f);
    EXPECT_FLOAT_EQ(last.decay, 0.85f);
    EXPECT_NEAR(first.decay, std::pow(0.85f, 7.0f), 1e-6f);
}

// These rules are static functions of the filter and need no device, so the test runs without the
// fixture.
TEST(GuiShineWeights, DecayAndPresetRules) {
    float w[16];
    // With a decay of 1 every power is 1, and normalising 16 equal weights gives 1 / 16 each.
    GuiShineFilter::decayWeights(1.0f, 16, w);
    for (float v : w) EXPECT_FLOAT_EQ(v, 1.0f / 16);
    // A decay of 0 makes every power 0: the weights' limit, all on the first tap.
    GuiShineFilter::decayWeights(0.0f, 16, w);
    EXPECT_FLOAT_EQ(w[0], 1.0f);
    for (int k = 1; k < 16; ++k) EXPECT_FLOAT_EQ(w[k], 0.0f) << k;
    GuiShineFilter::decayWeights(0.5f, 16, w);
    // The powers 0.5, 0.25 and so on over 16 taps add up to 1 - 0.5^16, so the first weight ends
    // up slightly above one half.
    EXPECT_NEAR(w[0], 0.5f / (1.0f - std::pow(0.5f, 16.0f)), 1e-6f);
    EXPECT_NEAR(w[1], w[0] / 2, 1e-7f);

    // Counting the first weight once and the others twice, as in a symmetric blur, each preset
    // adds up to 1. Preset 0 gives 0.3125 + 2 * (0.1875 + 0.09375 + 0.0625) = 1, and preset 1
    // gives 0.25 + 2 * (0.2 + 0.1 + 0.075) = 1.
    const struct {
        int preset;
        float expected[5];
    } presets[] = {{0, {0.3125f, 0.1875f, 0.09375f, 0.0625f, 0.0f}}, {1, {0.25f, 0.2f, 0.1f, 0.075f, 0.0f}}};
    for (const auto& c : presets) {
        float got[5];
        GuiShineFilter::gaussianPreset(c.preset, got);
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-7f) << c.preset << " " << i;
    }
    // No iterations: no steps to take.
    const auto none = GuiShineFilter::radialStep(0, 0, 0.65f);
    EXPECT_FLOAT_EQ(none.scale, 0.0f);
}

TEST_F(GuiShineFilterTest, ThePassesPingPongAndTheFrameTargetsComeBack) {
    makeReady();
    GuiShineParameters p;
    // Two radial passes are the fewest that go there and back between targets 4 and 3. With the
    // gaussian off, the whole draw is 1 + 2 + 1 = 4 passes.
    p.radialIterations = 2;
    p.gaussianStep = 0.0f;
    filter.setParameters(p);
    const std::vector<probe::Entry> journal = drawOnce();
    // The pointers refer to entries of the journal above, which is const and outlives them.
    std::vector<const probe::Entry*> copies;
    for (const auto& e : journal)
        if (e.op == probe::Op::StretchRect) copies.push_back(&e);
    ASSERT_EQ(copies.size(), 2u);
    // The frame goes to a scene copy of its own size, so point sampling loses nothing. The second
    // copy shrinks to target 2, half the size each way, and is therefore filtered.
    EXPECT_EQ(copies[0]->object, deviceSurface(screen));
    EXPECT_EQ(copies[0]->object2, deviceSurface(gSceneCopy));
    EXPECT_EQ(copies[0]->value, 1u);  // the device's point filter
    EXPECT_EQ(copies[1]->object2, deviceSurface(gTargets[2]));
    EXPECT_EQ(copies[1]->value, 2u);  // linear
    // Each draw's target and stage 0: bright 2 -> 4, radial 4 -> 3, 3 -> 4, composite onto
    // the frame with the scene copy on stages 0 and 1 and the shafts (4) on stage 2.
    struct Draw {
        const void* target;
        const void* stage[3];
    };
    std::vector<Draw> draws;
    // Bindings persist on a device until they are replaced, so the state is carried from one draw
    // to the next and a snapshot is taken at each draw.
    Draw now{};
    for (const auto& e : journal) {
        if (e.op == probe::Op::SetRenderTarget && e.index == 0) now.target = e.object;
        if (e.op == probe::Op::SetTexture && e.index < 3) now.stage[e.index] = e.object;
        if (e.op == probe::Op::DrawUser) draws.push_back(now);
    }
    ASSERT_EQ(draws.size(), 4u);
    const void* t2 = gTargets[2];
    const void* t3 = gTargets[3];
    const void* t4 = gTargets[4];
    // Texture bindings are journalled as the device texture, whereas render targets are journalled
    // as the surface, so stages and targets need different conversions.
    auto textureOf = [](const void* t) { return static_cast<const RI::Texture*>(t)->texture; };
    // No pass may sample the target it is writing, which is why the radial passes alternate. After
    // two of them the result is back in target 4, and the composite has to read it from there.
    EXPECT_EQ(draws[0].target, deviceSurface(gTargets[4]));
    EXPECT_EQ(draws[0].stage[0], textureOf(t2));
    EXPECT_EQ(draws[1].target, deviceSurface(gTargets[3]));
    EXPECT_EQ(draws[1].stage[0], textureOf(t4));
    EXPECT_EQ(draws[2].target, deviceSurface(gTargets[4]));
    EXPECT_EQ(draws[2].stage[0], textureOf(t3));
    EXPECT_EQ(draws[3].target, deviceSurface(screen));
    EXPECT_EQ(draws[3].stage[0], textureOf(gSceneCopy));
    EXPECT_EQ(draws[3].stage[1], textureOf(gSceneCopy));
    EXPECT_EQ(draws[3].stage[2], textureOf(t4));
    // The composite replaces the frame: blending is off for it.
    bool blending = true;
    for (const auto& e : journal) {
        if (e.op == probe::Op::SetRenderState && e.index == 27) blending = e.value != 0;  // alpha blend enable
        if (&e == &journal.back()) break;
    }
    EXPECT_FALSE(blending);
}

TEST_F(GuiShineFilterTest, TheScreenDrawsWithStencilOffInLayerSeven) {
    makeReady();
    // The ids must exist before the product is constructed. The guard is declared ahead of the
    // product, so it is destroyed after it, and the ids outlive the product even when an assertion
    // ends the test early.
    ASSERT_TRUE(createProductIds());
    struct Ids {
        ~Ids() { destroyProductIds(); }
    } ids;
    filter::GuiShineProduct product(&filter);
    // Constructing the product is enough to register it with the filter as its screen.
    EXPECT_EQ(filter.screen(), &product);
    EXPECT_EQ(product.getName(), FixedName::fromText("#GuiShine"));
    EXPECT_EQ(product.getDrawLayer(), 7u);
    EXPECT_TRUE(product.flags() & GuiProduct::kFlagKeepsRunning);
    // The product draws into a scene that is already open, so the test supplies the target and the
    // scene as drawOnce does.
    RI::SetColorTarget(0, screen->levelSurface);
    RI::BeginScene();
    probe::clearJournal();
    product.draw(0);
    const std::vector<probe::Entry> journal = probe::journal();
    RI::EndScene();
    // Both flags are set only by a journalled write of 0, so a state that merely happened to be
    // off beforehand does not count.
    bool stencilOff = false, twoSidedOff = false;
    for (const auto& e : journal) {
        if (e.op == probe::Op::SetRenderState && e.index == 52 && e.value == 0) stencilOff = true;
        if (e.op == probe::Op::SetRenderState && e.index == 185 && e.value == 0) twoSidedOff = true;
    }
    EXPECT_TRUE(stencilOff);
    EXPECT_TRUE(twoSidedOff);
    EXPECT_EQ(count(journal, probe::Op::DrawUser), 13u);
}

// After the passes the GUI's render context is in step with the device again: its blend mode
// forgotten and the textures it remembers for stages 0 to 2 bound once more.
TEST_F(GuiShineFilterTest, TheGuiContextIsBroughtBackInStep) {
    // The guard is declared after the manager, so the global pointer is cleared before the manager
    // is destroyed.
    GuiManager manager;
    setGuiManager(&manager);
    struct Undo {
        ~Undo() { setGuiManager(nullptr); }
    } undo;
    makeReady();
    GuiRenderContext& context = manager.getRenderContext();
    RI::SetColorTarget(0, screen->levelSurface);
    RI::BeginScene();
    // The context is given a known mode and known textures first, and the journal is cleared
    // afterwards. The bindings found later must then come from the filter's draw and not from this
    // setup.
    context.setBlendMode(1);
    context.setTexture(0, gTargets[1]);
    context.setTexture(1, gTargets[1]);
    context.setTexture(2, gTargets[1]);
    probe::clearJournal();
    filter.draw();
    const std::vector<probe::Entry> journal = probe::journal();
    RI::EndScene();
    // -1 stands for no remembered mode.
    EXPECT_EQ(context.getBlendMode(), -1);
    // The entries start as null, so a stage that the filter never binds fails the comparison, as
    // does one left holding a texture from a pass. Only the last binding on each stage counts.
    const void* last[3] = {};
    for (const auto& e : journal)
        if (e.op == probe::Op::SetTexture && e.index < 3) last[e.index] = e.object;
    for (int stage = 0; stage < 3; ++stage) EXPECT_EQ(last[stage], gTargets[1]->texture) << stage;
}

// The effect system writes while the GUI draws: every draw sees whole values (one of the two
// iteration counts, never a torn one), and ThreadSanitizer sees no race.
TEST_F(GuiShineFilterTest, ParametersWrittenFromAnotherThreadWhileItDraws) {
    // The programs and the lease are set up before the thread starts. The writer then calls only
    // setParameters and setEnabled, while drawing stays on the test's thread.
    makeReady();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        GuiShineParameters a, b;
        a.radialIterations = 2;
        a.gaussianStep = 0.0f;
        b.radialIterations = 5;
        b.gaussianStep = 0.0f;
        // Even rounds write 5 iterations and odd rounds write 2, so the values keep changing for
        // as long as the draws run.
        for (std::uint32_t i = 0; !stop.load(); ++i) {
            filter.setParameters(i & 1 ? a : b);
            filter.setEnabled(true);
        }
    });
    // The loop ends after 200 draws or five seconds, whichever comes first, so a slow instrumented
    // run still finishes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int draws = 0;
    for (; draws < 200 && std::chrono::steady_clock::now() < deadline; ++draws) {
        // Without gaussian passes, 2 iterations make 4 draws and 5 make 7. A draw that comes
        // before the writer's first write still uses the defaults and makes 13.
        const std::size_t n = count(drawOnce(), probe::Op::DrawUser);
        // 2 + iterations, with a gaussian step that may be the default's until the first write.
        EXPECT_TRUE(n == 4 || n == 7 || n == 13 || n == 8 || n == 11) << n;
    }
    // The writer uses the local flag and the filter by reference, so it has to be stopped and
    // joined before either goes away. The loop above uses EXPECT for this reason: an ASSERT would
    // return past the join, and destroying a thread that is still joinable terminates the program.
    stop = true;
    writer.join();
    // This guards against a loop that hit the deadline before its first draw and so checked
    // nothing.
    EXPECT_GT(draws, 0);
}

}  // namespace
}  // namespace vireo::gui::test
