// The post-effect parameter blocks and the screen-filter front end over the renderer's filter
// manager: numbered block parameters reach the manager's accessors, targets and the chain.
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Graphics/PostEffectParameters.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Fw/Graphics/ScreenFilterFrontEnd.h>
#include <Kiva/Engine/Fw/Graphics/ScreenFilterParams.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace G = Varn::Kiva::Engine::Fw::Framework::Graphics;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace R = Varn::Kiva::Engine::Dw::Renderer;
using G::ScreenFilter;

// The front end with the renderer's own filter manager behind it.
class PostEffects : public ::testing::Test {
protected:
    void SetUp() override { manager = frontEnd.CreateFilterManager(nullptr); }
    // Owns the manager: when the front end is destroyed the filter manager goes with it, so most
    // tests need no cleanup of their own.
    G::ScreenFilterFrontEnd frontEnd;
    R::ScreenFilterManager* manager = nullptr;
};

// Samples the defaults without applying them, so no manager is needed. Switches and integers are
// cast to float to let one table hold them all.
TEST(PostEffectDefaults, EveryBlockStartsFromItsDefaults) {
    const G::PostEffectParameterSet set;
    struct Case {
        const char* what;
        float got, expected;
    };
    const Case cases[] = {
        {"shadow enable", float(set.shadow.enable), 0},
        {"shadow split 0", set.shadow.split[0], 10.0f},
        {"shadow split 1", set.shadow.split[1], 35.0f},
        {"shadow single", set.shadow.single0, 0.99f},
        {"shadow far 2", set.shadow.far[2], 40000.0f},
        {"shadow density", set.shadow.density, 0.7f},
        {"shadow integer 0", float(set.shadow.integers[0]), 8},
        {"shadow integer 1", float(set.shadow.integers[1]), 1},
        {"shadow last", set.shadow.last, 20.0f},
        {"shadow vector", set.shadowVector.vector[3], 1.0f},
        {"renderer 0", set.rendererParameters.values[0], 80.0f},
        {"renderer 1", set.rendererParameters.values[1], 0.8f},
        {"celestial mode", float(set.celestialSphere.mode), 1},
        {"celestial 2", set.celestialSphere.floatsA[2], 1.3f},
        {"celestial 6", set.celestialSphere.floatsA[6], 0.76f},
        {"celestial last but one", set.celestialSphere.floatsD[1], 2000.0f},
        {"celestial last", set.celestialSphere.floatsD[2], 2000.0f},
        {"depth sphere", set.depthSphere.floatsD[3], 0.0f},
        {"depth of field 0", set.depthOfField.values[0], 3.0f},
        {"depth of field 6", set.depthOfField.values[6], 1.0f},
        {"depth of field 2 angle", set.depthOfField2.angle, 1.143f},
        {"depth of field 2 last", set.depthOfField2.values[3], 0.014f},
        {"chromatic 1", set.chromaticAberration.values[1], 0.02f},
        {"glare mode", float(set.glare.mode), 0},
        {"glare 5", set.glare.values[5], 0.5f},
        {"filmic 0", set.filmicCorrection.values[0], 0.983f},
        {"filmic 1", set.filmicCorrection.values[1], 10.0f},
        {"colour A vector", set.colorCorrectionA.vector[2], 1.0f},
        {"colour B", set.colorCorrectionB.value, 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;
}

TEST_F(PostEffects, ABlockThatIsOffSetsOnlyItsEnable) {
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, R::GetScreenFilterManager());
    // Glare starts on with an exponent the block does not hold, so both effects show: the enable
    // is cleared, while 42 survives because the block's values are not written.
    manager->SetGlareEnabled(true);
    manager->SetGlareExponent(42.0f);  // what the filter had before
    G::PostEffectParameterSet set;
    set.glare.values[0] = 7.0f;
    set.ApplyBlock(9);
    EXPECT_FALSE(manager->GetGlareEnabled());
    EXPECT_FLOAT_EQ(manager->Glare().exponent, 42.0f);
}

// Covers blocks by number: 9 glare, 3 celestial sphere, 4 depth sphere, 6 depth of field, 11 and
// 12 the two colour correction stages. Each is switched on first, since an off block passes only
// its enable. The checks pick slots spread over the blocks, so a shifted table entry would put a
// value in the wrong accessor.
TEST_F(PostEffects, ABlockThatIsOnReachesEveryAccessorInTableOrder) {
    G::PostEffectParameterSet set;
    set.glare.enable = 1;
    set.glare.mode = 2;  // a flag: any non-zero value is true
    set.glare.values[5] = 0.75f;
    set.ApplyBlock(9);
    EXPECT_TRUE(manager->GetGlareEnabled());
    EXPECT_EQ(manager->Glare().flag, 1);
    // Nothing in this test sets the exponent, so 0.8 has to come from a default. Block slots and
    // manager fields are not numbered alike: values[5] arrives as the fourth level weight.
    EXPECT_FLOAT_EQ(manager->Glare().exponent, 0.8f);
    EXPECT_FLOAT_EQ(manager->Glare().levelWeights[3], 0.75f);

    set.celestialSphere.enable = 1;
    set.celestialSphere.mode = 0;
    set.celestialSphere.floatsA[2] = 1.7f;                           // sun light intensity
    for (int i = 0; i < 4; ++i) set.celestialSphere.vectorsA[1][i] = float(i + 1);  // extinction
    set.celestialSphere.floatsB[0] = 0.4f;                           // fog intensity
    set.celestialSphere.vectorsB[1][0] = -1.0f;                      // fog light direction
    set.celestialSphere.floatsC[12] = 3.0f;                          // haze scale
    set.celestialSphere.vectorC[1] = 0.5f;                           // haze colour
    set.celestialSphere.floatsD[2] = 123.0f;                         // haze height
    set.ApplyBlock(3);
    EXPECT_TRUE(manager->GetCelestialSphereEnabled());
    EXPECT_EQ(manager->Celestial().skyStoredFlag, 0);
    EXPECT_FLOAT_EQ(manager->GetSunLightIntensity(), 1.7f);
    EXPECT_FLOAT_EQ(manager->GetSunExtinction().w, 4.0f);
    EXPECT_FLOAT_EQ(manager->Celestial().fogIntensity, 0.4f);
    EXPECT_FLOAT_EQ(manager->Celestial().fogLightDirection.x, -1.0f);
    EXPECT_FLOAT_EQ(manager->GetHazeScale(), 3.0f);
    EXPECT_FLOAT_EQ(manager->GetHazeColor().y, 0.5f);
    EXPECT_FLOAT_EQ(manager->GetHazeHeight(), 123.0f);
    // Not set in this test: 0.76 is the default of floatsA[6], so untouched fields are passed
    // along as well.
    EXPECT_FLOAT_EQ(manager->GetSkyStoredValue3(), 0.76f);

    set.depthSphere.enable = 1;
    set.depthSphere.floatsD[3] = -0.25f;  // the last field: outer chroma red
    set.depthSphere.vectorD[0] = 30.0f;   // outer grade
    set.ApplyBlock(4);
    EXPECT_FLOAT_EQ(manager->DepthSphere().outerChromaRed, -0.25f);
    EXPECT_FLOAT_EQ(manager->DepthSphere().outerGrade.x, 30.0f);

    set.depthOfField.enable = 1;
    set.depthOfField.values[1] = -3.0f;  // near range, kept at 0
    set.ApplyBlock(6);
    // The focus distance of 3 is the default of values[0], while the near range of -3 is raised to
    // 0 on its way into the manager.
    EXPECT_FLOAT_EQ(manager->DepthOfField().focusDistance, 3.0f);
    EXPECT_FLOAT_EQ(manager->DepthOfField().nearRange, 0.0f);

    set.colorCorrectionA.enable = 1;
    set.colorCorrectionA.values[0] = 0.5f;
    set.colorCorrectionA.vector[2] = 0.25f;
    set.ApplyBlock(11);
    EXPECT_FLOAT_EQ(manager->GetColorCorrectionSaturation(), 0.5f);
    EXPECT_FLOAT_EQ(manager->GetColorCorrectionColor().z, 0.25f);

    // Block 11 has just turned the matrix stage on. With it off again, the last two checks can
    // hold only through the look-up table stage, which block 12 enables.
    manager->SetColorCorrectionMatrixEnabled(false);
    set.colorCorrectionB.enable = 1;
    set.colorCorrectionB.value = 0.3f;
    set.ApplyBlock(12);
    EXPECT_FLOAT_EQ(manager->GetColorCorrectionLookUpTableWeight(), 0.3f);
    EXPECT_TRUE(frontEnd.IsColorCorrectionEnabled());  // either stage
    EXPECT_TRUE(manager->IsColorCorrectionActive());
}

TEST_F(PostEffects, DirtyBitsApplyTheirBlocksAndTheReservedBlockDoesNothing) {
    G::PostEffectParameterSet set;
    set.depthOfField.enable = 1;
    set.glare.enable = 1;
    // Bit n stands for block n. Block 11 is dirty but switched off, so the matrix stage stays off;
    // 5 is the reserved block, and 20 lies above the block numbers used in these tests.
    set.ApplyChanged((1u << 11) | (1u << 6) | (1u << 9) | (1u << 5) | (1u << 20));
    EXPECT_TRUE(manager->GetDepthOfFieldEnabled());
    EXPECT_TRUE(manager->GetGlareEnabled());
    EXPECT_FALSE(manager->GetColorCorrectionMatrixEnabled());
    EXPECT_EQ(frontEnd.GetReservedEnable(), 0);

    set.rendererParameters.enable = 3;
    // Block 2 goes to the front end instead of the manager. Its enable is kept as the number 3,
    // not reduced to a flag, and both values go with it.
    set.ApplyChanged(1u << 2);  // passed whatever the switch says
    EXPECT_EQ(frontEnd.rendererSwitch, 3u);
    EXPECT_FLOAT_EQ(frontEnd.rendererValues[0], 80.0f);
    EXPECT_FLOAT_EQ(frontEnd.rendererValues[1], 0.8f);
}

TEST_F(PostEffects, ShadowBlocksPassEverythingEvenWhenOff) {
    // Starts with values unlike the block's, so the results show the overwrite: 5 cascades become
    // 2 and enabled becomes off. ApplyChanged is not handed this object, so constructing it has to
    // make it known.
    G::ShadowTaskSet shadows;
    shadows.SetCascadeCount(5);
    shadows.SetShadowEnabled(1);
    G::PostEffectParameterSet set;
    set.shadow.mode = 3;
    set.ApplyChanged(G::PostEffectParameterSet::kAllBlocks & 3u);
    EXPECT_FALSE(shadows.IsShadowEnabled());
    EXPECT_EQ(shadows.GetShadowMode(), 3u);
    EXPECT_EQ(shadows.GetCascadeCount(), 2u);
    EXPECT_FLOAT_EQ(shadows.GetArray(0, 1), 35.0f);
    EXPECT_FLOAT_EQ(shadows.GetArray(3, 0), 800.0f);
    // The float getter numbers several fields in one row: single0 is 0, far[2] is 3 and last is 5.
    // Integers are shifted by one, so integers[0], which is 8, is read as GetInteger(1).
    EXPECT_FLOAT_EQ(shadows.GetFloat(0), 0.99f);
    EXPECT_FLOAT_EQ(shadows.GetFloat(3), 40000.0f);
    EXPECT_FLOAT_EQ(shadows.GetFloat(5), 20.0f);
    EXPECT_EQ(shadows.GetInteger(1), 8);
    EXPECT_EQ(shadows.GetInteger(2), 1);
    EXPECT_EQ(shadows.GetVectorSwitch(), 0u);
    EXPECT_FLOAT_EQ(shadows.GetVector()[0], 1.0f);
}

// A screen filter record is its kind's block: handed over, it reaches the filters as the
// block's Apply would; the default group holds the blocks' own settings.
TEST_F(PostEffects, AFilterRecordReachesTheFiltersAsItsBlock) {
    const auto* defaults = static_cast<const std::uint8_t*>(G::GetDefaultScreenFilterGroup());
    const G::PostEffectParameterSet set;
    // Group offsets count 4-byte words, hence the factor of 4 on a byte pointer. The records are
    // then copied out with memcpy, which asks for no alignment or matching type at the source.
    const auto kindAt = [&](std::int32_t kind) { return defaults + G::kScreenFilterGroupWord[kind] * 4; };
    G::CelestialSphereBlock sky;
    std::memcpy(&sky, kindAt(3), sizeof sky);
    EXPECT_EQ(0, sky.enable);
    EXPECT_EQ(1, sky.mode);
    EXPECT_EQ(0.76f, sky.floatsA[6]);
    EXPECT_EQ(2000.0f, sky.floatsD[2]);
    G::ShadowBlock shadow;
    std::memcpy(&shadow, kindAt(0), sizeof shadow);
    EXPECT_EQ(40000.0f, shadow.far[2]);
    EXPECT_EQ(8, shadow.integers[0]);
    G::FilmicCorrectionBlock filmic;
    std::memcpy(&filmic, kindAt(10), sizeof filmic);
    EXPECT_EQ(0.983f, filmic.values[0]);
    float weight;
    std::memcpy(&weight, kindAt(12) + 4, 4);
    EXPECT_EQ(1.0f, weight) << "the look-up table's weight";

    sky.enable = 1;
    sky.floatsB[0] = 0.75f;        // the fog's intensity
    sky.vectorsB[2][1] = 0.5f;     // the fog's in-scatter colour
    sky.floatsC[1] = 0.002f;       // its depth factor
    sky.floatsA[0] = 0.9f;         // the sky's sun-path blend
    // The block goes in as plain memory and the kind decides how it is read, so the struct's
    // layout has to match record 3.
    G::SetScreenFilterParams(3, &sky);
    EXPECT_TRUE(manager->GetCelestialSphereEnabled());
    EXPECT_FLOAT_EQ(0.75f, manager->Celestial().fogIntensity);
    EXPECT_FLOAT_EQ(0.5f, manager->Celestial().fogInScatterColor.y);
    EXPECT_FLOAT_EQ(0.002f, manager->Celestial().fogDepthFactor);
    EXPECT_FLOAT_EQ(0.9f, manager->GetSkySunPathBlend());
    EXPECT_EQ(0, std::memcmp(G::GetScreenFilterParams(3), &sky, sizeof sky));

    // Switched off again, the filter is off and keeps its values, as the block's Apply does.
    sky.enable = 0;
    // A changed value in an off record shows whether it leaks through: 0 must not replace the 0.75
    // already in the filter.
    sky.floatsB[0] = 0.0f;
    G::SetScreenFilterParams(3, &sky);
    EXPECT_FALSE(manager->GetCelestialSphereEnabled());
    EXPECT_FLOAT_EQ(0.75f, manager->Celestial().fogIntensity);

    // The glare record, and the look-up table's record, of which the enable and weight count.
    G::GlareBlock glare = set.glare;
    glare.enable = 1;
    glare.values[0] = 0.25f;
    G::SetScreenFilterParams(9, &glare);
    EXPECT_TRUE(manager->GetGlareEnabled());
    // Only the first byte is 0 and the rest stay 0xFF. The filter still reads as off, so the
    // enable is that one byte and not a four-byte word.
    std::vector<std::uint8_t> table(G::kScreenFilterRecordSize[12], 0xFF);
    table[0] = 0;
    G::SetScreenFilterParams(12, table.data());
    EXPECT_FALSE(manager->GetColorCorrectionLookUpTableEnabled());
    G::SetScreenFilterParams(9, kindAt(9));
    EXPECT_FALSE(manager->GetGlareEnabled());
    // Puts the default sky record back in place of the edited one, since records are set through
    // free functions and not held by the fixture.
    G::SetScreenFilterParams(3, kindAt(3));
}

// Both depth of field filters and the depth sphere count as active; glare does not, even when on.
// The anti-alias switch, on throughout, does not count either, or the glare case would come out
// true.
TEST_F(PostEffects, AnyFilterActiveNeedsTheFrontEndEnabled) {
    struct Case {
        ScreenFilter filter;
        std::uint8_t enabled;
        bool active;
    };
    const Case cases[] = {
        {ScreenFilter::DepthOfField, 1, true}, {ScreenFilter::DepthOfField2, 1, true},
        {ScreenFilter::DepthSphere, 1, true},  {ScreenFilter::DepthOfField, 0, false},
        {ScreenFilter::Glare, 1, false},
    };
    for (const Case& c : cases) {
        // Clears all four switches each round, as one left on by an earlier case could decide the
        // next result.
        for (ScreenFilter f : {ScreenFilter::DepthOfField, ScreenFilter::DepthOfField2, ScreenFilter::DepthSphere,
                               ScreenFilter::Glare})
            frontEnd.SetFilterEnable(f, 0);
        frontEnd.SetFilterEnable(c.filter, 7);
        frontEnd.enabled = c.enabled;
        EXPECT_EQ(frontEnd.IsAnyFilterActive(), c.active) << int(c.filter);
    }
    // The anti-alias switch is on from the start and nothing turns it off.
    frontEnd.SetFilterEnable(ScreenFilter::AntiAlias, 0);
    EXPECT_TRUE(frontEnd.IsAntiAliasEnabled());
}

// No filter manager is created, so applying every block and running the filters have to cope
// without one. Depth of field is switched on in the set to give the checks something to lose, and
// the chain count stays 0 even though anti-alias is on from the start.
TEST(ScreenFilterFrontEnd, WithoutAFilterManagerEverythingReadsOff) {
    G::ScreenFilterFrontEnd frontEnd;
    G::PostEffectParameterSet set;
    set.depthOfField.enable = 1;
    set.ApplyChanged(G::PostEffectParameterSet::kAllBlocks);
    EXPECT_FALSE(frontEnd.IsDepthOfFieldEnabled());
    EXPECT_FALSE(frontEnd.IsAnyFilterActive());
    frontEnd.ApplyScreenFilters();
    EXPECT_EQ(frontEnd.chainRuns, 0u);
}

TEST(ScreenFilterFrontEnd, TheManagerLivesFromCreationToDestruction) {
    // The manager pointer is global, so this holds only once earlier tests have let go of theirs.
    EXPECT_EQ(R::GetScreenFilterManager(), nullptr);
    {
        G::ScreenFilterFrontEnd frontEnd;
        R::ScreenFilterManager* made = frontEnd.CreateFilterManager(nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(frontEnd.CreateFilterManager(nullptr), made);  // once
        EXPECT_EQ(R::GetScreenFilterManager(), made);
        frontEnd.DestroyFilterManager();
        EXPECT_EQ(R::GetScreenFilterManager(), nullptr);
        // Made a second time so that the end of the scope has a manager to destroy.
        frontEnd.CreateFilterManager(nullptr);
    }
    EXPECT_EQ(R::GetScreenFilterManager(), nullptr);  // the front end's end takes it along
}

// Adds a device and render targets to the fixture above. The device comes first, then the manager,
// then the targets; teardown releases the manager and the task set while the device still exists.
class FilterChain : public PostEffects {
protected:
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        PostEffects::SetUp();
        set_.emplace();
        auto make = [] { return G::CreateRenderTarget(8, 4, 4); };
        set_->sceneColor = make();
        set_->spareTarget = make();
        set_->filterPair[0] = make();
        set_->filterPair[1] = make();
        set_->halfPair[0] = make();
        set_->halfPair[1] = make();
        set_->quarterPair[0] = make();
        set_->quarterPair[1] = make();
        set_->depthCopy = G::CreateRenderTarget(8, 4, 9);
        for (std::uint32_t i = 0; i < G::RenderTaskSet::kChainCount; ++i) set_->chain[i] = make();
        Fill(set_->sceneColor, {0, 0, 1, 1});
    }
    void TearDown() override {
        // Done by hand because the front end's own destructor would run only after Finalize. A
        // test may have destroyed the manager already, so a repeated call has to be accepted.
        frontEnd.DestroyFilterManager();
        set_.reset();
        RI::Finalize();
        plat::gpu::testing::reset();
    }
    void Fill(G::Target* t, plat::gpu::Color c) { RI::GetDevice()->ColorFill(t->level0, nullptr, c); }
    // Optional so that it can be built after the device and destroyed before Finalize; a plain
    // member would exist before SetUp and last beyond TearDown.
    std::optional<G::RenderTaskSet> set_;
};

TEST_F(FilterChain, TheFrontEndFillsTheTargetTableAndRunsTheChainEveryFrame) {
    frontEnd.ApplyScreenFilters();
    frontEnd.ApplyScreenFilters();
    EXPECT_EQ(frontEnd.chainRuns, 2u);  // the anti-alias switch is always on
    const R::ScreenFilterManager::Targets& t = manager->GetTargets();
    EXPECT_EQ(t.spare, set_->spareTarget);
    EXPECT_EQ(t.advancedBlur, set_->filterPair[1]);
    EXPECT_EQ(t.aberration[1], set_->halfPair[1]);
    EXPECT_EQ(t.blur[0], set_->quarterPair[0]);
    // The named targets are slots of one chain array: work1[0] is slot 0 and work4[1] slot 5,
    // while glare1[0] to glare64[1] span slots 11 to 24, fourteen slots or seven pairs.
    EXPECT_EQ(t.work1[0], set_->chain[0]);
    EXPECT_EQ(t.work4[1], set_->chain[5]);
    EXPECT_EQ(t.glare1[0], set_->chain[11]);  // full size, format 7
    EXPECT_EQ(t.glare64[1], set_->chain[24]);
    EXPECT_EQ(t.sceneDepth, set_->depthCopy);

    frontEnd.enabled = 0;  // a disabled front end does not even look
    frontEnd.ApplyScreenFilters();
    EXPECT_EQ(frontEnd.chainRuns, 2u);
}

// With every switch at its default the uber pass draws into the spare target and the anti-alias
// pass back into the scene colour, so the front end copies nothing.
TEST_F(FilterChain, WithTheDefaultsTheChainEndsInTheSceneColourWithoutACopy) {
    namespace probe = ::plat::gpu::testing;
    frontEnd.ApplyScreenFilters();  // the first frame creates what the chain keeps
    probe::clearJournal();
    frontEnd.ApplyScreenFilters();
    std::vector<const void*> targets;
    const void* target = nullptr;
    int copies = 0;
    // Replays the journal to learn where each draw went: the last object bound to slot 0 is
    // remembered and noted at every user draw. The expected list has exactly two entries, so an
    // extra pass or a swapped order fails too.
    for (const probe::Entry& e : probe::journal()) {
        if (e.op == probe::Op::SetRenderTarget && e.index == 0) target = e.object;
        if (e.op == probe::Op::DrawUser) targets.push_back(target);
        copies += e.op == probe::Op::StretchRect;
    }
    EXPECT_EQ(targets, (std::vector<const void*>{set_->spareTarget->level0, set_->sceneColor->level0}));
    EXPECT_EQ(copies, 0);
}

// The main scene's pass callback: the scene ends, its colour is copied into the texture the fog
// pass reads, and drawing goes on into the scene targets.
TEST_F(FilterChain, TheCelestialCallbackCopiesTheSceneColourAndBindsTheSceneAgain) {
    namespace probe = ::plat::gpu::testing;
    set_->sceneDepth = G::CreateRenderTarget(8, 4, 15);
    // Binds something other than the scene colour, so that the callback has a real change to make
    // when it returns there. The scene is opened because the callback begins by ending one, and
    // the journal is cleared last to keep this preparation out of it.
    RI::SetColorTarget(0, set_->spareTarget->levelSurface);
    RI::BeginScene();
    probe::clearJournal();
    G::MainSceneCelestialCallback();
    std::vector<std::string> steps;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op == probe::Op::EndScene) steps.push_back("end");
        if (e.op == probe::Op::StretchRect && e.object == set_->sceneColor->level0 &&
            e.object2 == set_->filterPair[0]->level0)
            steps.push_back("copy");
        if (e.op == probe::Op::SetRenderTarget && e.index == 0 && e.object == set_->sceneColor->level0)
            steps.push_back("colour");
        if (e.op == probe::Op::SetDepthStencil && e.object == set_->sceneDepth->level0) steps.push_back("depth");
        if (e.op == probe::Op::BeginScene) steps.push_back("begin");
    }
    RI::EndScene();
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps.front(), "end");
    EXPECT_EQ(steps[1], "copy");
    EXPECT_EQ(steps.back(), "begin");
    // The order of colour and depth is left open. As the first two steps and the last are already
    // fixed, both have to fall after the copy and before the new scene.
    EXPECT_NE(std::find(steps.begin(), steps.end(), "colour"), steps.end());
    EXPECT_NE(std::find(steps.begin(), steps.end(), "depth"), steps.end());
    // SetUp does not make this target, so the test releases it and clears the pointer before
    // TearDown destroys the set.
    RI::DestroyTexture(set_->sceneDepth);
    set_->sceneDepth = nullptr;
}

TEST_F(FilterChain, TheFogForwarderAsksTheManagerOrAnswersNeutral) {
    const G::FogForwarder fog;
    const R::FilterVector point(0, 0, 5000, 1);
    R::FilterVector add, mul;
    // Haze at its cap: density 0.001 over 2,000 gives tau 0.25.
    manager->SetCelestialSphereEnabled(true);
    manager->SetHazeDensity(0.001f);
    fog.ComputeFogForPoint(point, add, mul);
    // The point lies 5,000 along z, but the haze counts only 2,000 of it: 2 to the power of
    // -(0.001 x 2,000) is 0.25, the share of the scene's colour that is kept, and 1 - 0.25 = 0.75
    // is added.
    EXPECT_FLOAT_EQ(mul.x, 0.25f);
    EXPECT_FLOAT_EQ(add.x, 0.75f);
    R::FilterVector add2, mul2;
    manager->ComputeFogForPoint(point, add2, mul2);
    EXPECT_EQ(add.y, add2.y);
    EXPECT_EQ(mul.w, mul2.w);
    // The same forwarder has to notice that the manager is gone, so it cannot rely on a pointer
    // taken at construction. Adding 0 and multiplying by 1 leaves a colour unchanged, and these
    // must really be written, as both vectors still hold the haze result.
    frontEnd.DestroyFilterManager();
    fog.ComputeFogForPoint(point, add, mul);
    EXPECT_EQ(add.x, 0.0f);
    EXPECT_EQ(add.w, 0.0f);
    EXPECT_EQ(mul.x, 1.0f);
    EXPECT_EQ(mul.w, 1.0f);
}

}  // namespace
