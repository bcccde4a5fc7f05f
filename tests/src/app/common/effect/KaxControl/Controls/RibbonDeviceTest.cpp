// A continual trail drawn on the stand-in device: its buffers made by the render core, its
// rings written through the bound writer, one indexed strip in the device's journal and the
// vertex bytes read back from the buffer the stream names.
#include <app/common/effect/KaxControl/Controls/ContinualCommon/TrailDraw.h>

#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/ShaderManager.h>

#include "RenderDeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace Sh = ::Varn::Kiva::Engine::Vfx::Kax::Resource::Shader;
namespace probe = ::plat::gpu::testing;

// The shader manager builds its programs in the effects' temporal buffer.
class RibbonDevice : public vfxtest::RenderDevice {
protected:
    void SetUp() override {
        RenderDevice::SetUp();
        temporal_.assign(64 * 1024, 0);
        ::Varn::Kiva::Engine::Vfx::Common::Memory::SetTemporalBuffer(temporal_.data(), temporal_.size());
    }
    void TearDown() override {
        ::Varn::Kiva::Engine::Vfx::Common::Memory::ClearTemporalBuffer();
        RenderDevice::TearDown();
    }
    std::vector<std::uint8_t> temporal_;
};

TEST_F(RibbonDevice, TrailStripReachesTheDeviceWithItsVertices) {
    Sh::ShaderManager manager(nullptr);  // holds the effects' vertex declarations
    ParticleRenderer& renderer = engineParticleRenderer(nullptr);
    const std::uint32_t liveBefore = probe::liveResources();

    const std::int32_t subdivisions = 4;
    Matrix44 identity;
    identity.setIdentity();
    TrailDrawRecord record;
    record.trailMatrix = &identity;
    record.subdivisions = subdivisions;
    record.vertexCount = (subdivisions + 1) * 3;
    record.indexCount = trailIndexCount(subdivisions, 0);
    record.declaration = manager.GetLayout(2).declaration;
    ASSERT_TRUE(createTrailBuffers(renderer, nullptr, &record.vertexBuffer, record.vertexCount, &record.indexBuffer,
                                   record.indexCount, subdivisions, 0));
    VertexBufferWriter vertices;
    IndexBufferWriter indices;
    ASSERT_TRUE(bindTrailWriters(record, vertices, indices));

    std::vector<TrailSample> samples(8);
    TrailBuildInput in;
    in.ring.samples = samples.data();
    in.ring.capacity = 8;
    for (int i = 7; i >= 0; --i) {
        in.ring.head = ringStepBack(8, in.ring.head);
        in.ring.count = ringGrow(8, in.ring.count);
        samples[static_cast<std::size_t>(in.ring.head)].position = Vector(static_cast<float>(i), 2, -5, 0);
    }
    updateAllMidpoints(in.ring);
    in.writer = &vertices;
    in.length = 100.0f;
    in.subdivisions = subdivisions;
    in.startWidth = in.middleWidth = in.endWidth = 1.0f;
    const Vector colour(1.0f, 0.5f, 0.25f, 1.0f);
    in.centreStart = in.centreEnd = &colour;
    ASSERT_TRUE(vertices.Begin());
    record.primitiveCount = buildTrailVertices(0, in);
    vertices.End();
    ASSERT_EQ(record.primitiveCount, 24);

    ASSERT_TRUE(Core()->BeginScene());
    probe::clearJournal();
    drawTrail(renderer, record);
    Core()->EndScene();
    const std::vector<probe::Entry> draws = Entries(probe::Op::DrawIndexed);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, 24u);
    const plat::gpu::Buffer* stream = nullptr;
    for (const probe::Entry& e : Entries(probe::Op::SetStreamSource))
        if (e.index == 0 && e.object) {
            stream = static_cast<const plat::gpu::Buffer*>(e.object);
            EXPECT_EQ(e.stride, 32u);
        }
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(Entries(probe::Op::SetIndices).empty());
    // The head ring's middle vertex: on the head sample, in the centre colour packed R, G, B, A.
    ASSERT_GE(stream->GetSize(), 15u * 32u);
    float xyz[3];
    std::memcpy(xyz, stream->Data() + 32, 12);
    EXPECT_FLOAT_EQ(xyz[0], 0.0f);
    EXPECT_FLOAT_EQ(xyz[1], 2.0f);
    EXPECT_FLOAT_EQ(xyz[2], -5.0f);
    const std::uint8_t* rgba = stream->Data() + 32 + 12;
    EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int>{255, 127, 63, 255}));

    // Once the device no longer holds them bound, releasing the buffers frees them.
    vfxtest::RI::ResetDeviceState();
    releaseTrailBuffers(renderer, &record.vertexBuffer, &record.indexBuffer);
    EXPECT_EQ(record.vertexBuffer, nullptr);
    EXPECT_EQ(probe::liveResources(), liveBefore);
}

}  // namespace
