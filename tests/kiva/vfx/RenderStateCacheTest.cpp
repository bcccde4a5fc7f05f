// The render-state cache in front of the render core: which repeated calls reach the device,
// the blend-mode table, Invalidate with its markers and the default states in order.
#include "RenderDeviceFixture.h"

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>

namespace {

using namespace vfxtest;
using Cache = ::Varn::Kiva::Engine::Vfx::VfxResourceModel::RenderStateCache;

// Puts the state cache between the test and the core. The cache is one instance that outlives the
// device of each test, so it has to forget its contents on both sides of a test; a value left over
// from an earlier device would make it swallow a call that the new device needs.
class RenderStateCacheTest : public RenderDevice {
protected:
    // The base comes first because it creates the core. Invalidate(false) then makes every first
    // call go through, without sending the default states.
    void SetUp() override {
        RenderDevice::SetUp();
        cache().Invalidate(false);
        probe::clearJournal();
    }
    void TearDown() override {
        // Done while the core still exists, and it removes pointers to objects that the test has
        // already destroyed.
        cache().Invalidate(false);
        RenderDevice::TearDown();
    }
    static Cache& cache() { return Cache::GetInstance(); }
    static std::size_t Count(probe::Op op) { return Entries(op).size(); }
    static std::size_t States(std::uint32_t state) {
        std::size_t n = 0;
        // Adds the result of the comparison, which counts as 0 or 1.
        for (const probe::Entry& e : Entries(probe::Op::SetRenderState)) n += e.index == state;
        return n;
    }
};

TEST_F(RenderStateCacheTest, EqualTextureCallsReachTheCoreOnceUntilInvalidate) {
    RI::Texture* texture = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    probe::clearJournal();
    cache().SetTexture(3, texture);
    cache().SetTexture(3, texture);
    EXPECT_EQ(Count(probe::Op::SetTexture), 1u);
    // Forgets the texture, so the same pointer counts as new and is sent a second time.
    cache().Invalidate(false);
    cache().SetTexture(3, texture);
    EXPECT_EQ(Count(probe::Op::SetTexture), 2u);
    cache().SetVertexTexture(1, texture);
    // Vertex textures have slots of their own: the first call goes through although the pointer is
    // already known for sampler 3, and the repeat is dropped.
    cache().SetVertexTexture(1, texture);
    EXPECT_EQ(Count(probe::Op::SetTexture), 3u);
    cache().SetTexture(16, texture);  // no such sampler
    EXPECT_EQ(Count(probe::Op::SetTexture), 3u);
    RI::DestroyTexture(texture);
}

TEST_F(RenderStateCacheTest, BuffersAndDeclarationsAlwaysCallAndReleasedBuffersLeaveNull) {
    VRI::EngineObject buffer = Core()->CreateVertexBuffer(64, 0, 0, nullptr);
    VRI::EngineObject indices = Core()->CreateIndexBuffer(64, 0, 0, 0, nullptr);
    probe::clearJournal();
    cache().SetVertexBuffer(buffer, 16);
    cache().SetVertexBuffer(buffer, 16);
    // Repeated vertex buffers cannot be counted on the device, as the core only records streams
    // until a declaration arrives; the recorded stride is checked instead.
    EXPECT_EQ(RI::StreamCache()[0].stride, 16u);
    cache().SetVertexDeclaration(nullptr);
    cache().SetVertexDeclaration(nullptr);
    EXPECT_EQ(Count(probe::Op::SetVertexDeclaration), 2u);
    cache().SetIndexBuffer(indices);
    cache().SetIndexBuffer(indices);
    EXPECT_EQ(Count(probe::Op::SetIndices), 2u);
    EXPECT_EQ(cache().Current().vertexBuffer, buffer);
    // Has to come before the buffers are destroyed, or the cache would go on holding pointers to
    // dead objects.
    cache().ForgetVertexBuffer(buffer);
    cache().ForgetIndexBuffer(indices);
    EXPECT_EQ(cache().Current().vertexBuffer, nullptr);
    EXPECT_EQ(cache().Current().indexBuffer, nullptr);
    I().vertexBuffer->Destroy(buffer);
    I().indexBuffer->Destroy(indices);
}

TEST_F(RenderStateCacheTest, BlendModesSetTheirFactorsAndOperation) {
    // A mode is a pair of factors and an operation. Modes 1 and 2 share the factors 5 and 6 and
    // differ only in the operation, 1 against 3.
    const struct {
        std::int8_t mode;
        bool blending;
        std::uint32_t source, destination, operation;  // Direct3D values; 0: not set
    } cases[] = {
        {1, true, 5, 6, 1}, {2, true, 5, 6, 3}, {3, true, 5, 2, 1}, {4, true, 5, 2, 3},
        {6, true, 10, 6, 3}, {7, true, 10, 1, 1}, {0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Each mode starts from an unknown state, so no part of it is skipped as already set by
        // the mode before.
        cache().Invalidate(false);
        probe::clearJournal();
        cache().SetBlendMode(c.mode);
        // Reads the resulting device state and not the journal, so it does not matter which call
        // set the value.
        const plat::gpu::Device* d = RI::GetDevice();
        EXPECT_EQ(d->GetRenderState(27), c.blending ? 1u : 0u) << int(c.mode);
        // Mode 0 only has to switch blending off; its factors are left unchecked.
        if (!c.blending) continue;
        EXPECT_EQ(d->GetRenderState(19), c.source) << int(c.mode);
        EXPECT_EQ(d->GetRenderState(20), c.destination) << int(c.mode);
        // The alpha channel has separate states, and they receive the same factors and operation
        // as the colour.
        EXPECT_EQ(d->GetRenderState(207), c.source) << int(c.mode);
        EXPECT_EQ(d->GetRenderState(208), c.destination) << int(c.mode);
        EXPECT_EQ(d->GetRenderState(171), c.operation) << int(c.mode);
        EXPECT_EQ(d->GetRenderState(209), c.operation) << int(c.mode);
    }
    // Starts from a mode with blending on, so that mode 5 is a real change and its silence means
    // something.
    cache().SetBlendMode(1);
    probe::clearJournal();
    cache().SetBlendMode(5);
    cache().SetBlendMode(5);
    EXPECT_EQ(Count(probe::Op::SetRenderState), 0u) << "mode 5 is only remembered";
    EXPECT_EQ(cache().Current().blendMode, 5);
}

TEST_F(RenderStateCacheTest, CompareRulesDecideWhatReachesTheCore) {
    cache().SetStencilWrite(1);
    probe::clearJournal();
    // The value is compared as on or off: 1 and 255 are both on, so nothing is sent.
    cache().SetStencilWrite(255);
    EXPECT_EQ(States(59), 0u) << "both on";
    cache().SetStencilWrite(0);
    EXPECT_EQ(States(59), 2u) << "one mask per face";
    cache().SetColorWriteMask(15);
    probe::clearJournal();
    cache().SetColorWriteMask(15);
    // Only the low byte takes part: 0x10F & 0xFF is 0x0F, the 15 already set.
    cache().SetColorWriteMask(0x10F);  // the same low byte
    EXPECT_EQ(Count(probe::Op::SetRenderState), 0u);
    cache().SetStencilOps(1, 1, 1, 2);
    probe::clearJournal();
    // The other two operations change from 1 to 3, yet the call is dropped because the last one is
    // still 2. A new value for those alone does not reach the device until the pass operation
    // changes or the cache is invalidated.
    cache().SetStencilOps(1, 3, 3, 2);  // the pass operation alone decides
    EXPECT_EQ(Count(probe::Op::SetRenderState), 0u);
    cache().SetStencilFunc(0, 3, 7, 0xFF);
    probe::clearJournal();
    // Function 3 and reference 7 are unchanged, so the new mask alone sends nothing.
    cache().SetStencilFunc(0, 3, 7, 0x0F);  // the mask is not compared
    EXPECT_EQ(Count(probe::Op::SetRenderState), 0u);
    // An unknown mode is stored as 0, which is why the 9 below finds an equal value although the
    // arguments differ.
    cache().SetCullMode(7);
    EXPECT_EQ(cache().Current().cullMode, 0);
    probe::clearJournal();
    cache().SetCullMode(9);  // 0 as well
    EXPECT_EQ(Count(probe::Op::SetRenderState), 0u);
    cache().SetSamplerAddress(2, 0, 1, 2, 3);
    probe::clearJournal();
    cache().SetSamplerAddress(2, 0, 1, 2, 3);
    EXPECT_EQ(Count(probe::Op::SetSamplerState), 0u);
    // One difference sends all three address modes again. The extra value itself is no device
    // state and is found in the engine's sampler cache.
    cache().SetSamplerAddress(2, 0, 1, 2, 4);  // the extra value counts
    EXPECT_EQ(Count(probe::Op::SetSamplerState), 3u);
    EXPECT_EQ(RI::SamplerCache()[2].extra, 4u);
    cache().SetAlphaFunc(4, 0.5f);
    probe::clearJournal();
    cache().SetAlphaFunc(4, 0.5f);
    // The one call counted below is this first one; its repeat and the equal alpha function add
    // nothing.
    cache().SetDepthTest(true);
    cache().SetDepthTest(true);
    EXPECT_EQ(Count(probe::Op::SetRenderState), 1u);
}

TEST_F(RenderStateCacheTest, InvalidateWritesTheMarkers) {
    // Gives the fields ordinary values first, so the markers found later can only come from
    // Invalidate.
    cache().SetTexture(0, nullptr);
    cache().SetBlendMode(1);
    cache().SetStencilFunc(1, 2, 3, 0xFF);
    ::Varn::Kiva::Engine::Vfx::Common::Camera::CurrentDrawCamera().dirty = 0;
    cache().Invalidate(false);
    EXPECT_EQ(::Varn::Kiva::Engine::Vfx::Common::Camera::CurrentDrawCamera().dirty, 0xFFFFFFFFu)
        << "the draw camera uploads everything again";
    const Cache::Fields& f = cache().Current();
    // The marker is 1 and not null, because null is a valid argument: with null as the marker, the
    // first SetTexture(0, nullptr) after Invalidate would be dropped.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f.textures[0]), 1u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f.vertexShader), 1u);
    EXPECT_EQ(f.blendMode, 255);
    EXPECT_EQ(f.stencil[1].reference, 128);
    EXPECT_EQ(f.samplerAddress[5][0], 5);
    EXPECT_EQ(f.samplerAddress[5][3], 8);
    EXPECT_EQ(f.vertexSamplerAddress[3][1], 5);
    // A reference normally lies between 0 and 1, so -1 equals no ordinary argument and the next
    // call is sent.
    EXPECT_EQ(f.alphaReference, -1.0f);
    EXPECT_EQ(f.depthBias, -1.0f);
}

TEST_F(RenderStateCacheTest, InvalidateWithDefaultsWritesThemInOrder) {
    cache().Invalidate(true);
    std::vector<std::pair<int, std::uint32_t>> expected;  // (sampler or -1 for a render state, type)
    // Three states for each of 16 samplers, one for each of 4 vertex samplers and five render
    // states: 48 + 4 + 5 = 57 entries.
    for (int s = 0; s < 16; ++s) {
        expected.push_back({s, 9});
        expected.push_back({s, 10});
        expected.push_back({s, 4});
    }
    for (int s = 0; s < 4; ++s) expected.push_back({int(plat::gpu::kVertexSamplerBase) + s, 9});
    for (std::uint32_t state : {52u, 181u, 175u, 195u, 15u}) expected.push_back({-1, state});
    std::vector<std::pair<int, std::uint32_t>> got;
    // Both kinds go into one list, which keeps their order relative to each other. Other
    // operations are ignored, but a sampler or render state too many fails the comparison.
    for (const probe::Entry& e : probe::journal()) {
        if (e.op == probe::Op::SetSamplerState) got.push_back({int(e.index), e.type});
        if (e.op == probe::Op::SetRenderState) got.push_back({-1, e.index});
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(RI::GetDevice()->GetSamplerState(7, 10), 1u);
    EXPECT_EQ(RI::GetDevice()->GetRenderState(195), 0u);
    // The defaults are also remembered by the cache, so asking for one of them again must stay
    // silent.
    probe::clearJournal();
    cache().SetAlphaTest(false);  // already applied through the cache
    EXPECT_EQ(Count(probe::Op::SetRenderState), 0u);
}

TEST_F(RenderStateCacheTest, ShadersAreComparedApart) {
    RI::OwnedPtr<RI::VertexShader> vs;
    RI::CreateVertexShader(vs, "float4 main(float4 p : POSITION) : POSITION { return p; }", "main", nullptr, 2);
    cache().SetShaders(vs.get(), nullptr);
    probe::clearJournal();
    cache().SetShaders(vs.get(), nullptr);
    EXPECT_EQ(Count(probe::Op::SetVertexShader) + Count(probe::Op::SetPixelShader), 0u);
    // Only the vertex shader changes here. The pixel shader was null before and stays null, so it
    // is not sent along.
    cache().SetShaders(nullptr, nullptr);
    EXPECT_EQ(Count(probe::Op::SetVertexShader), 1u);
    EXPECT_EQ(Count(probe::Op::SetPixelShader), 0u);
    cache().Invalidate(false);
}

}  // namespace
