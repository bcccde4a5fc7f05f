// The bridge's effects render core on the stand-in device: state calls with their Direct3D
// values, cached getters, streams, draws, deferred commands and GPU waits.
#include "RenderDeviceFixture.h"

#include <Kiva/Engine/Dw/RenderInterface/DeferredCommands.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>

#include <functional>

namespace {

using namespace vfxtest;
using ::Varn::Kiva::Engine::KivaVfx::RenderInterface::GetCoreCache;

// Calls the core and reads back what reached the device. The helpers search the journal from its
// last clearing, so a test clears it just before the call it wants to judge; otherwise device
// setup or an earlier call could supply the answer.
class RenderCore : public RenderDevice {
protected:
    static std::uint32_t LastState(std::uint32_t state) {
        // Answered when the state was never set. It must differ from 0, because 0 is a valid
        // expected value, as for alpha to coverage off.
        std::uint32_t value = 0xDEADBEEF;
        // No early exit: a later entry overwrites an earlier one, so the last value sent wins.
        for (const probe::Entry& e : Entries(probe::Op::SetRenderState))
            if (e.index == state) value = e.value;
        return value;
    }
    static std::uint32_t LastSampler(std::uint32_t sampler, std::uint32_t type) {
        std::uint32_t value = 0xDEADBEEF;
        // Unlike a render state, a sampler entry is found by two keys, the sampler and the state
        // type.
        for (const probe::Entry& e : Entries(probe::Op::SetSamplerState))
            if (e.index == sampler && e.type == type) value = e.value;
        return value;
    }
    static std::size_t Draws() {
        // A draw can reach the device through four different operations; the sum catches each of
        // them.
        return Entries(probe::Op::Draw).size() + Entries(probe::Op::DrawIndexed).size() +
               Entries(probe::Op::DrawUser).size() + Entries(probe::Op::DrawIndexedUser).size();
    }
};

TEST_F(RenderCore, StateCallsReachTheDeviceWithDirect3DValues) {
    const std::uint32_t vertex0 = plat::gpu::kVertexSamplerBase;
    // Calls that set several states appear once per state checked. In the values, enumerations are
    // translated (cull 1 becomes 2, depth function 3 becomes 4), colours swap their lowest and
    // third bytes (0x11223344 becomes 0x11443322), the constant depth bias is divided by 16777215,
    // and the alpha reference is scaled to a byte and cut: 0.5 x 255 = 127.5 gives 127. The type
    // column matters for sampler rows only.
    const struct {
        const char* what;
        std::function<void(VRI::ICore*)> call;
        bool sampler;
        std::uint32_t index, type, value;
    } cases[] = {
        {"constant bias", [](VRI::ICore* c) { c->SetDepthBias(0.0f, 16777215.0f); }, false, 195, 0, Bits(1.0f)},
        {"slope bias", [](VRI::ICore* c) { c->SetDepthBias(0.5f, 0.0f); }, false, 175, 0, Bits(0.5f)},
        {"vertex lod bias", [](VRI::ICore* c) { c->SetVertexLodBias(0, 0.3f); }, true, vertex0, 8, Bits(0.25f)},
        {"pixel lod bias", [](VRI::ICore* c) { c->SetSamplerFilter(1, 2, 2, 2, -1.0f); }, true, 1, 8, Bits(-1.0f)},
        {"blend factor colour", [](VRI::ICore* c) { c->SetBlendFactorColor(0x11223344); }, false, 193, 0, 0x11443322},
        {"border colour", [](VRI::ICore* c) { c->SetBorderColor(2, 0x11223344); }, true, 2, 4, 0x11443322},
        {"vertex border colour", [](VRI::ICore* c) { c->SetVertexBorderColor(1, 0xAABBCCDD); }, true, vertex0 + 1, 4,
         0xAADDCCBB},
        {"alpha to coverage on", [](VRI::ICore* c) { c->SetAlphaToCoverage(true); }, false, 181, 0, 0x434F5441},
        {"alpha to coverage off", [](VRI::ICore* c) { c->SetAlphaToCoverage(false); }, false, 181, 0, 0},
        {"cull clockwise", [](VRI::ICore* c) { c->SetCullMode(1); }, false, 22, 0, 2},
        {"depth less-equal", [](VRI::ICore* c) { c->SetDepthFunction(3); }, false, 23, 0, 4},
        {"fill solid", [](VRI::ICore* c) { c->SetFillMode(2); }, false, 8, 0, 3},
        {"blend op colour", [](VRI::ICore* c) { c->SetBlendOperations(1, 4); }, false, 171, 0, 4},
        {"blend op alpha", [](VRI::ICore* c) { c->SetBlendOperations(1, 4); }, false, 209, 0, 3},
        {"back stencil", [](VRI::ICore* c) { c->SetStencilFunction(0, 2, 5, 0xF0); }, false, 189, 0, 3},
        {"front stencil", [](VRI::ICore* c) { c->SetStencilFunction(1, 6, 5, 0xF0); }, false, 56, 0, 7},
        {"stencil reference", [](VRI::ICore* c) { c->SetStencilFunction(1, 6, 5, 0xF0); }, false, 57, 0, 5},
        {"stencil write mask", [](VRI::ICore* c) { c->SetStencilWriteMask(1, 0x0F); }, false, 59, 0, 0x0F},
        {"point size", [](VRI::ICore* c) { c->SetPointSize(2.5f); }, false, 154, 0, Bits(2.5f)},
        {"two-sided stencil", [](VRI::ICore* c) { c->SetTwoSidedStencil(true); }, false, 185, 0, 1},
        {"alpha function", [](VRI::ICore* c) { c->SetAlphaFunction(4, 0.5f); }, false, 25, 0, 5},
        {"alpha reference", [](VRI::ICore* c) { c->SetAlphaFunction(4, 0.5f); }, false, 24, 0, 127},
        {"vertex address", [](VRI::ICore* c) { c->SetVertexSamplerAddress(2, 3, 1); }, true, vertex0 + 2, 1, 4},
        {"max anisotropy", [](VRI::ICore* c) { c->SetSamplerLimits(3, 2, 8, 7); }, true, 3, 10, 8},
    };
    for (const auto& c : cases) {
        // Without this, a state set by the row before could satisfy the next one, for instance the
        // two rows that read state 181.
        probe::clearJournal();
        c.call(Core());
        const std::uint32_t got = c.sampler ? LastSampler(c.index, c.type) : LastState(c.index);
        EXPECT_EQ(got, c.value) << c.what;
    }
    // The vertex lod bias is cached as a whole number of eighths: 0.3 x 8 = 2.4 becomes 2, and 2 /
    // 8 is the 0.25 that the device received.
    EXPECT_EQ(GetCoreCache().vertexLodBias[0], 2);
}

TEST_F(RenderCore, ScissorRectangleIsSentAsCorners) {
    // The call takes position and size, while the device takes edges: right is 10 + 100 = 110 and
    // bottom is 20 + 50 = 70.
    Core()->SetScissorRect(10, 20, 100, 50);
    const auto sets = Entries(probe::Op::SetScissorRect);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].rect, (plat::gpu::Rect{10, 20, 110, 70}));
}

TEST_F(RenderCore, GettersAnswerTheLastValues) {
    VRI::ICore* c = Core();
    c->SetAlphaTestEnable(true);
    c->SetAlphaBlendEnable(true);
    c->SetCullMode(2);
    c->SetDepthFunction(6);
    c->SetDepthEnable(false);
    c->SetDepthWrite(false);
    c->SetStencilEnable(true);
    c->SetAlphaFunction(5, 0.25f);
    c->SetLighting(true);
    // The getters answer in the caller's numbering, not in the Direct3D values that went to the
    // device.
    EXPECT_TRUE(c->GetAlphaTestEnable());
    EXPECT_TRUE(c->GetAlphaBlendEnable());
    EXPECT_EQ(c->GetCullMode(), 2u);
    EXPECT_EQ(c->GetDepthFunction(), 6u);
    EXPECT_FALSE(c->GetDepthEnable());
    EXPECT_FALSE(c->GetDepthWrite());
    EXPECT_TRUE(c->GetStencilEnable());
    EXPECT_EQ(c->GetAlphaFunction(), 5u);
    // The exact float comes back. It could not be recovered from the device, where 0.25 x 255 =
    // 63.75 has lost its fraction.
    EXPECT_EQ(c->GetAlphaReference(), 0.25f);
    EXPECT_TRUE(c->IsLighting());
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    EXPECT_TRUE(c->SetSimpleLight(ambient, ambient, ambient));
    // Out-of-table values change nothing.
    probe::clearJournal();
    c->SetCullMode(3);
    c->SetDepthFunction(8);
    // The refused values must leave no trace in either place: the cache keeps 2 and 6, and the
    // device hears nothing.
    EXPECT_EQ(c->GetCullMode(), 2u);
    EXPECT_EQ(c->GetDepthFunction(), 6u);
    EXPECT_TRUE(Entries(probe::Op::SetRenderState).empty());
}

TEST_F(RenderCore, ViewportKeepsItsDepthRangeAndRectangle) {
    Core()->SetViewport(4, 8, 320, 200);
    Core()->SetDepthRange(0.25f, 0.75f);
    const auto sets = Entries(probe::Op::SetViewport);
    // Each of the two setters sends a complete viewport, so each must fill in the half it was not
    // given from what is stored. The second entry therefore carries the rectangle of the first
    // call along with the new depth range.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].viewport.x, 4u);
    EXPECT_EQ(sets[1].viewport.width, 320u);
    EXPECT_EQ(sets[1].viewport.minZ, 0.25f);
    EXPECT_EQ(sets[1].viewport.maxZ, 0.75f);
    VRI::Rect r{};
    Core()->GetViewport(&r);
    EXPECT_EQ(r.height, 200);
}

TEST_F(RenderCore, DrawsOfZeroCountOrUnknownTypeIssueNothing) {
    const std::uint8_t vertices[64] = {};
    const std::uint16_t indices[4] = {0, 1, 2, 3};
    VRI::ICore* c = Core();
    ASSERT_TRUE(c->BeginScene());
    // Two reasons to draw nothing: type 3 is known but gets a count of 0, while 9 and 200 get a
    // proper count but are no types.
    for (std::uint32_t type : {3u, 9u, 200u}) {
        const std::uint32_t count = type == 3 ? 0 : 4;
        c->DrawPrimitive(type, 0, count);
        c->DrawIndexedPrimitive(type, 0, 3, 0, count);
        c->DrawPrimitiveUP(type, count, 0x2, 12, vertices);
        c->DrawIndexedPrimitiveUP(type, 0, 3, 0, indices, count, 0x2, 12, vertices);
    }
    EXPECT_EQ(Draws(), 0u);
    // The counterpart: type 3 with a real count does draw, so the silence above was due to the
    // zero. The count is in vertices, and 4 of them make 4 / 2 = 2 lines.
    c->DrawPrimitiveUP(3, 4, 0x2, 12, vertices);
    const auto draws = Entries(probe::Op::DrawUser);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, 2u);  // two lines
    c->EndScene();
}

TEST_F(RenderCore, StreamsAreRecordedUntilTheDeclarationBindsThem) {
    VRI::EngineObject buffer = Core()->CreateVertexBuffer(64, 0, 0, nullptr);
    ASSERT_NE(buffer, nullptr);
    // Setting a stream only records it; the check below needs a journal without earlier stream
    // calls.
    probe::clearJournal();
    Core()->SetStreamSource(1, buffer, 16, 12);
    EXPECT_TRUE(Entries(probe::Op::SetStreamSource).empty());
    // Setting the declaration is what sends the streams, even when the declaration is null.
    Core()->SetVertexDeclaration(nullptr);
    bool stream1 = false, stream15 = false;
    for (const probe::Entry& e : Entries(probe::Op::SetStreamSource)) {
        if (e.index == 1) stream1 = e.object == static_cast<RI::VertexBuffer*>(buffer)->Current() && e.stride == 12;
        // Stream 15 was never given a buffer, yet it is bound to an object and not to null.
        if (e.index == 15) stream15 = e.object != nullptr;
    }
    EXPECT_TRUE(stream1);
    EXPECT_TRUE(stream15);
    probe::clearJournal();
    Core()->ResetStreamSources();
    // The reset does not wait for a declaration: it goes to the device at once, for all 16
    // streams.
    EXPECT_EQ(Entries(probe::Op::SetStreamSource).size(), 16u);
    EXPECT_FALSE(RI::StreamCache()[1].active);
    // The buffer is destroyed after the reset, when its stream is no longer active in the cache.
    I().vertexBuffer->Destroy(buffer);
}

TEST_F(RenderCore, CreatedBuffersAreFilledAndAFailedOneIsNull) {
    std::uint8_t data[32];
    // Every byte equals its index, so finding 31 in the last one shows that the copy reached the
    // end.
    for (int i = 0; i < 32; ++i) data[i] = std::uint8_t(i);
    VRI::EngineObject vb = Core()->CreateVertexBuffer(32, 0, 0, data);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(static_cast<RI::VertexBuffer*>(vb)->Current()->Data()[31], 31);
    VRI::EngineObject ib = Core()->CreateIndexBuffer(32, 0, 0, 0, data);
    ASSERT_NE(ib, nullptr);
    // Format 0 has two bytes per index: 32 / 2 = 16.
    EXPECT_EQ(I().indexBuffer->GetIndexCount(ib), 16u);
    I().vertexBuffer->Destroy(vb);
    I().indexBuffer->Destroy(ib);
    probe::failCreates(2);
    EXPECT_EQ(Core()->CreateVertexBuffer(32, 0, 0, data), nullptr);
    // Armed again for the index buffer, since the vertex buffer attempt may have used up the
    // failures.
    probe::failCreates(2);
    EXPECT_EQ(Core()->CreateIndexBuffer(32, 0, 0, 1, data), nullptr);
}

TEST_F(RenderCore, NullTextureBindsTheEnginesDefault) {
    RI::Texture* texture = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    Core()->SetTexture(2, texture);
    // Null does not unbind the sampler: the engine's default texture takes the place, so the
    // journal shows a second bind with a real object.
    Core()->SetTexture(2, nullptr);
    const auto sets = Entries(probe::Op::SetTexture);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].object, texture->texture);
    EXPECT_EQ(sets[1].object, RI::GetDefaultTexture()->texture);
    probe::clearJournal();
    Core()->SetVertexTexture(1, nullptr);
    ASSERT_EQ(Entries(probe::Op::SetTexture).size(), 1u);
    // Vertex textures share the device call with pixel textures; only the sampler number, moved up
    // by the base, tells them apart.
    EXPECT_EQ(Entries(probe::Op::SetTexture)[0].index, plat::gpu::kVertexSamplerBase + 1);
    RI::DestroyTexture(texture);
}

TEST_F(RenderCore, TransformsRoundTripThroughTheEngine) {
    float m[16] = {};
    // Sixteen different values, so a transposed or partly copied matrix would fail the comparison.
    for (int i = 0; i < 16; ++i) m[i] = float(i + 1);
    Core()->SetTransform(1, m);
    float out[16] = {};
    Core()->GetTransform(1, out);
    EXPECT_EQ(std::memcmp(m, out, sizeof m), 0);
    Core()->SetTransform(3, m);  // no such transform: ignored
}

TEST_F(RenderCore, FlushRunsTheRingThenWaitsOnTheTimestamp) {
    // Static because the queued callbacks are plain function pointers: their lambdas cannot
    // capture, so they can only reach a variable that outlives the call. It is cleared for the
    // case that the test runs more than once in a process.
    static std::vector<int> ran;
    ran.clear();
    RI::SetDeferredCommandsEnabled(true);
    // Empty commands move the ring forward by 126 places, and the flush runs them, so the next
    // four lie across the wrap.
    for (int i = 0; i < 126; ++i) RI::QueueDeferredCommand([](void*) {}, nullptr);
    Core()->FlushDeferredCommands();
    // Each argument is the slot number counted from 0 in a ring of 128: 126, 127, then 128 & 127 =
    // 0 and 129 & 127 = 1.
    for (int i = 0; i < 4; ++i)
        RI::QueueDeferredCommand([](void* a) { ran.push_back(int(reinterpret_cast<std::intptr_t>(a))); },
                                 reinterpret_cast<void*>(std::intptr_t(126 + i) & 127));
    // Delays the answer of the query, so that the flush really has to wait for the timestamp.
    probe::setQueryLatency(3);
    probe::clearJournal();
    Core()->FlushDeferredCommands();
    // The order of queueing survives the wrap; running by slot number would give 0, 1, 126, 127.
    EXPECT_EQ(ran, (std::vector<int>{126, 127, 0, 1}));
    EXPECT_EQ(Entries(probe::Op::QueryDone).size(), 1u);
}

TEST_F(RenderCore, WaitsEndWithTheirAnswer) {
    VRI::ICore* c = Core();
    // With no fence issued the wait returns 0 at once instead of waiting for an answer that cannot
    // come.
    EXPECT_EQ(c->WaitForFence(), 0u);  // none issued
    c->IssueFence();
    EXPECT_EQ(c->WaitForFence(), 0u);
    EXPECT_EQ(c->WaitForGpu(), 0u);
    // The answers are 0 for done, 1 for a lost device and 2 for the invalid call below. A wait
    // therefore ends on an error too and does not go on polling.
    probe::setQueryAnswer(plat::gpu::Result::DeviceLost);
    c->IssueFence();
    EXPECT_EQ(c->WaitForFence(), 1u);
    EXPECT_EQ(c->WaitForGpu(), 1u);
    probe::setQueryAnswer(plat::gpu::Result::InvalidCall);
    c->IssueFence();
    EXPECT_EQ(c->WaitForFence(), 2u);
    probe::setQueryAnswer(plat::gpu::Result::Ok);
}

TEST_F(RenderCore, ScenesBindTheStoredTargets) {
    VRI::ICore* c = Core();
    VRI::EngineObject target = c->CreateRenderTarget(16, 8, RI::kFormatA8R8G8B8, 0);
    ASSERT_NE(target, nullptr);
    // Stores the target, and GetTargetWord answers that stored pointer.
    c->SetColorTarget(target);
    EXPECT_EQ(c->GetTargetWord(0), target);
    EXPECT_TRUE(c->BeginScene());
    EXPECT_EQ(c->IsInScene(), 1);
    c->EndScene();
    EXPECT_EQ(c->IsInScene(), 0);
    // The journal is not cleared in this test, so any bind of the target's native surface to slot
    // 0 counts, wherever it stands among the other target calls.
    bool bound = false;
    for (const probe::Entry& e : Entries(probe::Op::SetRenderTarget))
        bound = bound || (e.index == 0 && e.object == static_cast<RI::Surface*>(target)->surface);
    EXPECT_TRUE(bound);
    // Slot 0 goes back to the back buffer, while the depth target becomes null.
    c->ResetTargets();
    EXPECT_EQ(c->GetTargetWord(0), c->GetBackBufferSurface());
    EXPECT_EQ(c->GetDepthTarget(), nullptr);
    // The caller owns the surface. It is deleted only after the reset, when the core no longer
    // stores it as its target.
    delete static_cast<RI::Surface*>(target);
}

}  // namespace
