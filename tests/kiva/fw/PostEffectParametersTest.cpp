// The post-effect parameter blocks and the screen-filter front end, over a filter manager
// that records what it is given (the renderer's own is not built yet).
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Graphics/PostEffectParameters.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Fw/Graphics/ScreenFilterFrontEnd.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace G = Varn::Kiva::Engine::Fw::Framework::Graphics;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
using Varn::Kiva::Engine::Dw::Renderer::ScreenFilter;
using Varn::Kiva::Engine::Dw::Renderer::ScreenFilterTargets;

// Parameters by (filter, number); a vector is kept as its four floats, an array by its size.
class RecordingFilters : public Varn::Kiva::Engine::Dw::Renderer::ScreenFilterManager {
public:
    using Key = std::pair<ScreenFilter, std::uint32_t>;

    void SetEnable(ScreenFilter f, std::int32_t v) override {
        enables[f] = v;
        order.push_back(f);
    }
    std::int32_t GetEnable(ScreenFilter f) override { return enables.count(f) ? enables[f] : 0; }
    void SetInt(ScreenFilter f, std::uint32_t p, std::int32_t v) override { ints[{f, p}] = v; }
    std::int32_t GetInt(ScreenFilter f, std::uint32_t p) override { return ints[{f, p}]; }
    void SetFloat(ScreenFilter f, std::uint32_t p, float v) override { floats[{f, p}] = v; }
    float GetFloat(ScreenFilter f, std::uint32_t p) override { return floats[{f, p}]; }
    void SetVector(ScreenFilter f, std::uint32_t p, const float v[4]) override {
        vectors[{f, p}] = std::vector<float>(v, v + 4);
    }
    void SetValues(ScreenFilter f, std::uint32_t p, const float* v, std::uint32_t n) override {
        vectors[{f, p}] = std::vector<float>(v, v + n);
    }
    void SetTargets(const ScreenFilterTargets& t) override {
        targets = t;
        ++targetCalls;
    }
    RI::Texture* Run(RI::Texture* source) override {
        runSource = source;
        return runResult ? runResult : source;
    }
    // Parameters given to the filter, counting a vector or array as one.
    std::size_t ParameterCount(ScreenFilter f) const {
        std::size_t n = 0;
        for (const auto& [k, v] : ints) n += k.first == f;
        for (const auto& [k, v] : floats) n += k.first == f;
        for (const auto& [k, v] : vectors) n += k.first == f;
        return n;
    }

    std::map<ScreenFilter, std::int32_t> enables;
    std::vector<ScreenFilter> order;
    std::map<Key, std::int32_t> ints;
    std::map<Key, float> floats;
    std::map<Key, std::vector<float>> vectors;
    ScreenFilterTargets targets;
    int targetCalls = 0;
    RI::Texture* runSource = nullptr;
    RI::Texture* runResult = nullptr;
};

class PostEffects : public ::testing::Test {
protected:
    void SetUp() override { frontEnd.filterManager = &filters; }
    G::ScreenFilterFrontEnd frontEnd;
    RecordingFilters filters;
};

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
    filters.floats[{ScreenFilter::Glare, 1}] = 42.0f;  // what the filter had before
    G::PostEffectParameterSet set;
    set.glare.values[0] = 7.0f;
    set.ApplyBlock(9);
    EXPECT_EQ(filters.enables.at(ScreenFilter::Glare), 0);
    EXPECT_FLOAT_EQ((filters.floats[{ScreenFilter::Glare, 1}]), 42.0f);
    EXPECT_EQ(filters.ints.count({ScreenFilter::Glare, 0}), 0u);
}

TEST_F(PostEffects, ABlockThatIsOnPassesEveryFieldInOrder) {
    G::PostEffectParameterSet set;
    set.glare.enable = 1;
    set.glare.mode = 2;
    set.ApplyBlock(9);
    EXPECT_EQ(filters.ints.at({ScreenFilter::Glare, 0}), 2);
    const float glare[] = {0.8f, 0.2f, 0.3f, 0.2f, 0.1f, 0.5f};
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(filters.floats.at({ScreenFilter::Glare, 1 + i}), glare[i]);

    set.celestialSphere.enable = 1;
    set.ApplyBlock(3);
    // mode, 10 floats, 5 vectors, 2 floats, 4 vectors, 13 floats, a vector, 3 floats.
    EXPECT_EQ(filters.ParameterCount(ScreenFilter::CelestialSphere), 39u);
    EXPECT_EQ(filters.ints.at({ScreenFilter::CelestialSphere, 0}), 1);
    EXPECT_FLOAT_EQ(filters.floats.at({ScreenFilter::CelestialSphere, 3}), 1.3f);
    EXPECT_FLOAT_EQ(filters.floats.at({ScreenFilter::CelestialSphere, 38}), 2000.0f);
    EXPECT_EQ(filters.vectors.at({ScreenFilter::CelestialSphere, 11}).size(), 4u);

    set.colorCorrectionB.enable = 1;
    set.ApplyBlock(12);
    EXPECT_FLOAT_EQ(filters.floats.at({ScreenFilter::ColorCorrection2, 0}), 1.0f);
    EXPECT_EQ(filters.vectors.at({ScreenFilter::ColorCorrection2, 1}).size(),
              std::size_t(G::ColorCorrectionBlockB::kValueCount));
    EXPECT_TRUE(frontEnd.IsColorCorrectionEnabled());  // either stage
}

TEST_F(PostEffects, DirtyBitsApplyInBitOrderAndTheReservedBlockDoesNothing) {
    G::PostEffectParameterSet set;
    set.ApplyChanged((1u << 11) | (1u << 6) | (1u << 9) | (1u << 5) | (1u << 20));
    EXPECT_EQ(filters.order,
              (std::vector<ScreenFilter>{ScreenFilter::DepthOfField, ScreenFilter::Glare, ScreenFilter::ColorCorrection}));
    EXPECT_EQ(frontEnd.GetReservedEnable(), 0);

    set.rendererParameters.enable = 3;
    set.ApplyChanged(1u << 2);  // passed whatever the switch says
    EXPECT_EQ(frontEnd.rendererSwitch, 3u);
    EXPECT_FLOAT_EQ(frontEnd.rendererValues[0], 80.0f);
    EXPECT_FLOAT_EQ(frontEnd.rendererValues[1], 0.8f);
}

TEST_F(PostEffects, ShadowBlocksPassEverythingEvenWhenOff) {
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
    EXPECT_FLOAT_EQ(shadows.GetFloat(0), 0.99f);
    EXPECT_FLOAT_EQ(shadows.GetFloat(3), 40000.0f);
    EXPECT_FLOAT_EQ(shadows.GetFloat(5), 20.0f);
    EXPECT_EQ(shadows.GetInteger(1), 8);
    EXPECT_EQ(shadows.GetInteger(2), 1);
    EXPECT_EQ(shadows.GetVectorSwitch(), 0u);
    EXPECT_FLOAT_EQ(shadows.GetVector()[0], 1.0f);
}

TEST_F(PostEffects, AnyFilterActiveNeedsTheFrontEndEnabled) {
    struct Case {
        ScreenFilter filter;
        std::uint8_t enabled;
        bool active;
    };
    const Case cases[] = {
        {ScreenFilter::DepthOfField, 1, true},   {ScreenFilter::DepthOfField2, 1, true},
        {ScreenFilter::DepthSphere, 1, true},    {ScreenFilter::DepthOfField, 0, false},
        {ScreenFilter::Glare, 1, false},         {ScreenFilter::AntiAlias, 1, false},
    };
    for (const Case& c : cases) {
        filters.enables.clear();
        filters.enables[c.filter] = 1;
        frontEnd.enabled = c.enabled;
        EXPECT_EQ(frontEnd.IsAnyFilterActive(), c.active) << int(c.filter);
    }
}

TEST(ScreenFilterFrontEnd, WithoutAFilterManagerEverythingReadsOff) {
    G::ScreenFilterFrontEnd frontEnd;
    EXPECT_EQ(frontEnd.CreateFilterManager(nullptr), nullptr);
    G::PostEffectParameterSet set;
    set.depthOfField.enable = 1;
    set.ApplyChanged(G::PostEffectParameterSet::kAllBlocks);
    EXPECT_FALSE(frontEnd.IsDepthOfFieldEnabled());
    EXPECT_FALSE(frontEnd.IsAnyFilterActive());
    frontEnd.ApplyScreenFilters();
    EXPECT_EQ(frontEnd.chainRuns, 0u);
}

class FilterChain : public PostEffects {
protected:
    void SetUp() override {
        PostEffects::SetUp();
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        set_.emplace();
        set_->sceneColor = G::CreateRenderTarget(8, 4, 7);
        set_->filterPair[0] = G::CreateRenderTarget(8, 4, 7);
        set_->filterPair[1] = G::CreateRenderTarget(8, 4, 7);
        set_->depthCopy = G::CreateRenderTarget(8, 4, 7);
        for (std::uint32_t i = 0; i < G::RenderTaskSet::kChainCount; ++i) set_->chain[i] = G::CreateRenderTarget(8, 4, 7);
        Fill(set_->sceneColor, {0, 0, 1, 1});
    }
    void TearDown() override {
        set_.reset();
        RI::Finalize();
        plat::gpu::testing::reset();
    }
    void Fill(G::Target* t, plat::gpu::Color c) { RI::GetDevice()->ColorFill(t->level0, nullptr, c); }
    std::optional<G::RenderTaskSet> set_;
};

TEST_F(FilterChain, EveryFilterOffLeavesTheSceneUntouched) {
    frontEnd.ApplyScreenFilters();
    EXPECT_EQ(filters.targetCalls, 0);
    EXPECT_EQ(filters.runSource, nullptr);
    EXPECT_FLOAT_EQ(set_->sceneColor->level0->ReadPixel(3, 2).b, 1.0f);
}

TEST_F(FilterChain, TheChainRunsOnTheSceneAndItsResultIsCopiedBack) {
    filters.enables[ScreenFilter::Glare] = 1;
    filters.runResult = set_->filterPair[0];
    Fill(set_->filterPair[0], {1, 0, 0, 1});
    frontEnd.ApplyScreenFilters();
    EXPECT_EQ(filters.runSource, set_->sceneColor);
    EXPECT_EQ(filters.targets.filterPair[1], set_->filterPair[1]);
    EXPECT_EQ(filters.targets.screenPairs[0][0], set_->chain[11]);  // full size, format 7
    EXPECT_EQ(filters.targets.screenPairs[6][1], set_->chain[24]);  // the 1/64 pair
    EXPECT_EQ(filters.targets.formatFourPairs[2][1], set_->chain[5]);
    EXPECT_EQ(filters.targets.depthSource, set_->depthCopy);
    const plat::gpu::Color c = set_->sceneColor->level0->ReadPixel(3, 2);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);

    frontEnd.enabled = 0;  // a disabled front end does not even look
    filters.runSource = nullptr;
    frontEnd.ApplyScreenFilters();
    EXPECT_EQ(filters.runSource, nullptr);
}

}  // namespace
