/*
 * Calls the cached state setters, then reads the result back from the device and, where the test
 * looks at a record, from the cache too, so a value stored but not sent fails, as does the
 * reverse. The fixture builds a fresh device for each test and resets its state, which gives a
 * known starting point. The cache keeps the caller's own indices while the device gets translated
 * values, so the two sides may rightly differ.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cstring>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;

namespace {

class StateCache : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::ResetDeviceState();
        probe::clearJournal();
    }
    void TearDown() override {
        RI::Finalize();
        probe::reset();
    }
    static std::uint32_t sampler(std::uint32_t stage, std::uint32_t type) {
        return RI::GetDevice()->GetSamplerState(stage, type);
    }
    static float bits(std::uint32_t v) {
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
};

TEST_F(StateCache, FilterFollowsCachedAnisotropy) {
    RI::setSamplerLimits(3, 0, 0, 4);
    RI::setSamplerFilter(3, 1, 1, 0, 0);
    EXPECT_EQ(sampler(3, 5), 2u);  // magnification linear
    EXPECT_EQ(sampler(3, 6), 3u);  // minification anisotropic
    EXPECT_EQ(sampler(3, 7), 2u);  // mip linear
    EXPECT_EQ(sampler(3, 10), 4u);
    RI::setSamplerLimits(3, 2, 7, 1);
    RI::setSamplerFilterCached(3, 1, 6, 0, 0);
    EXPECT_EQ(sampler(3, 5), 1u);
    EXPECT_EQ(sampler(3, 6), 3u);
    EXPECT_EQ(sampler(3, 7), 0u);
    EXPECT_EQ(sampler(3, 9), 2u);
    const RI::SamplerRecord& r = RI::SamplerCache()[3];
    EXPECT_EQ(r.second, 7u);
    // The record holds the caller's index 6 although the device was sent 3 for minification, so
    // the cache must be written from the arguments, not from the translated values.
    EXPECT_EQ(r.minFilter, 6u);
    EXPECT_EQ(r.magFilter, 1u);
}

TEST_F(StateCache, LodBiasIsSentInEighthsAsFloatBits) {
    const struct {
        std::int8_t bias;
        float sent;
    } cases[] = {{-8, -1.0f}, {4, 0.5f}, {0, 0.0f}, {1, 0.125f}};
    for (const auto& c : cases) {
        RI::setSamplerFilterCached(0, 2, 2, 2, c.bias);
        // Exact comparison works because eighths have exact binary forms: 1 is sent as 0.125. The
        // cast makes a failure print a number instead of a character.
        EXPECT_EQ(bits(sampler(0, 8)), c.sent) << int(c.bias);
        EXPECT_EQ(RI::SamplerCache()[0].lodBias, c.bias);
    }
}

TEST_F(StateCache, AddressTableSendsClampForIndexFour) {
    RI::setSamplerAddress(1, 0, 1, 4, 99);
    EXPECT_EQ(sampler(1, 1), 1u);
    EXPECT_EQ(sampler(1, 2), 2u);
    EXPECT_EQ(sampler(1, 3), 3u);  // clamp, not mirror-once
    EXPECT_EQ(RI::SamplerCache()[1].extra, 99u);
    // Vertex samplers follow the sixteen stages.
    RI::setSamplerAddress(16, 3, 3, 3, 0);
    EXPECT_EQ(sampler(plat::gpu::kVertexSamplerBase, 1), 4u);
}

TEST_F(StateCache, RenderStateBytesAreStoredAndSent) {
    RI::setZWriteEnable(false);
    RI::setStencilEnable(true);
    RI::setScissorTestEnable(true);
    EXPECT_EQ(RI::RenderStateCache().zWrite, 0);
    EXPECT_EQ(RI::RenderStateCache().stencil, 1);
    EXPECT_EQ(RI::GetDevice()->GetRenderState(14), 0u);
    EXPECT_EQ(RI::GetDevice()->GetRenderState(52), 1u);
    EXPECT_EQ(RI::GetDevice()->GetRenderState(174), 1u);
    // The reset must undo the setters above: depth writes return to 1 and the scissor test to 0.
    RI::ResetDeviceState();
    EXPECT_EQ(RI::GetDevice()->GetRenderState(14), 1u);
    EXPECT_EQ(RI::GetDevice()->GetRenderState(174), 0u);
    EXPECT_EQ(RI::GetDevice()->GetRenderState(206), 1u);
    // Every stage gets the default texture.
    EXPECT_EQ(RI::GetDevice()->GetTexture(15), RI::GetDefaultTexture()->texture);
}

}  // namespace
