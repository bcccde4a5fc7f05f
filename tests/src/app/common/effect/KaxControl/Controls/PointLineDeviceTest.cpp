// The point, line and rain particle draws on the stand-in device: buffers made by the render
// core, the context's point vertex declaration set with the stream, one draw in the device's
// journal and the 16-byte vertices read back from the buffer the stream names.
#include "ParticleDrawDoubles.h"

#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawLine.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawPoint.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawRainFilter.h>

#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/ShaderManager.h>

#include "RenderDeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace particle_test;
namespace Point = vireo::effect::KaxControl::Controls::ManyGenerateDrawPoint;
namespace Line = vireo::effect::KaxControl::Controls::ManyGenerateDrawLine;
namespace Rain = vireo::effect::KaxControl::Controls::ManyGenerateDrawRainFilter;
namespace Sh = ::Varn::Kiva::Engine::Vfx::Kax::Resource::Shader;
namespace probe = ::plat::gpu::testing;
namespace decl = ::plat::gpu::decl;

// Ticks in one frame, the same 5000 that ScriptedEmitter divides by, so one calc with this value
// moves a particle by 1 in y.
constexpr std::int32_t kFrame = 5000;
// Passed as the draw matrix so that the vertices read back can be compared directly with the
// emitter's positions.
const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The 16 bytes the tests expect for each vertex; vertex() copies straight into it, so its size and
// field order must follow the layout checked in expectPointColourLayout.
struct DeviceVertex {
    float x, y, z;
    std::uint8_t rgba[4];
};

// What one particle draw left on the device.
struct Drawn {
    std::vector<probe::Entry> draws;
    std::uint32_t stride = 0;
    const plat::gpu::VertexDeclaration* declaration = nullptr;
    // Stays null when no buffer was bound to stream 0, so a test must check it before calling
    // vertex().
    const plat::gpu::Buffer* stream = nullptr;
    DeviceVertex vertex(std::size_t i) const {
        DeviceVertex v{};
        // Steps by a fixed 16 bytes and checks no range. The tests therefore compare the recorded
        // stride with 16 and the buffer size with the vertex count they read.
        std::memcpy(&v, stream->Data() + i * 16, 16);
        return v;
    }
};

// The shader manager builds its programs in the effects' temporal buffer; it holds the
// effects' vertex declarations as a context's resource manager does.
class ParticleDevice : public vfxtest::RenderDevice {
protected:
    // The order matters: the device comes first, and the temporal buffer must be set before the
    // shader manager is made, since its programs are built there.
    void SetUp() override {
        RenderDevice::SetUp();
        temporal_.assign(64 * 1024, 0);
        ::Varn::Kiva::Engine::Vfx::Common::Memory::SetTemporalBuffer(temporal_.data(), temporal_.size());
        manager_ = std::make_unique<Sh::ShaderManager>(nullptr);
        setParticleEmitter(&emitter_);
    }
    // Undoes SetUp in reverse. The manager goes while its temporal buffer and the device still
    // exist, and the emitter is cleared because the global setting points into this fixture.
    void TearDown() override {
        setParticleEmitter(nullptr);
        manager_.reset();
        ::Varn::Kiva::Engine::Vfx::Common::Memory::ClearTemporalBuffer();
        RenderDevice::TearDown();
    }
    void* pointDeclaration() const { return manager_->GetLayout(kPointColourLayout).declaration; }
    ManyGenerateInputs inputs() const { return ManyGenerateInputs{generator_, nullptr, nullptr}; }

    // Unindexed draws reach the device as indexed ones over the core's sequential indices.
    template <class DrawIt>
    Drawn drawOnDevice(DrawIt drawIt) {
        EXPECT_TRUE(Core()->BeginScene());
        // Cleared after the scene begins, so buffers and state set up earlier do not show among
        // the entries of the draw.
        probe::clearJournal();
        drawIt();
        Core()->EndScene();
        Drawn out;
        out.draws = Entries(probe::Op::DrawIndexed);
        // The last non-null binding of stream 0 wins. Null entries are passed over, so unbinding
        // after the draw does not lose the buffer.
        for (const probe::Entry& e : Entries(probe::Op::SetStreamSource))
            if (e.index == 0 && e.object) {
                out.stream = static_cast<const plat::gpu::Buffer*>(e.object);
                out.stride = e.stride;
            }
        for (const probe::Entry& e : Entries(probe::Op::SetVertexDeclaration))
            out.declaration = static_cast<const plat::gpu::VertexDeclaration*>(e.object);
        return out;
    }

    // Stream 0 holds position as three floats at 0 and the packed colour at 12, nothing else
    // (the other streams are the device's fillers for inputs the vertex lacks).
    static void expectPointColourLayout(const plat::gpu::VertexDeclaration* d) {
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_NE(d, nullptr);
        std::vector<const plat::gpu::VertexElement*> own;
        // Collects the elements of stream 0 in declaration order, which the checks below rely on:
        // position first, then colour.
        for (std::uint32_t i = 0; i < d->GetElementCount(); ++i)
            if (d->GetElements()[i].stream == 0) own.push_back(&d->GetElements()[i]);
        ASSERT_EQ(own.size(), 2u);
        EXPECT_EQ(own[0]->offset, 0u);
        EXPECT_EQ(own[0]->type, decl::kFloat3);
        EXPECT_EQ(own[0]->usage, decl::kPosition);
        EXPECT_EQ(own[1]->offset, 12u);
        EXPECT_EQ(own[1]->type, decl::kUByte4N);  // four bytes in memory order: R, G, B, A
        EXPECT_EQ(own[1]->usage, decl::kColorUsage);
    }

    std::vector<std::uint8_t> temporal_;
    std::unique_ptr<Sh::ShaderManager> manager_;
    ScriptedEmitter emitter_;
    HeapMemory memory_;
    EffectRandom random_{1234};
    std::uint8_t generator_[8] = {};
};

// Ties the constant the draws use to the layout the shader manager really builds. The last check
// shows why the other tests set state.declaration by hand: a null context yields no declaration.
TEST_F(ParticleDevice, ThePointLayoutIsSixteenBytesAVertex) {
    EXPECT_EQ(manager_->GetLayout(kPointColourLayout).stride, kPointVertexStride);
    EXPECT_NE(pointDeclaration(), nullptr);
    // Without a control's context there is no declaration to hand out.
    EXPECT_EQ(effectLayoutDeclaration(nullptr, kPointColourLayout, kPointVertexStride), nullptr);
}

// Runs the whole life of a point draw: construct, drawConstruct, calc, draw, then drawDestruct and
// destruct. Three of eight possible particles are emitted, so the draw must cover the live ones
// and not the full capacity.
TEST_F(ParticleDevice, PointListReachesTheDeviceWithItsVertices) {
    ParticleRenderer& renderer = engineParticleRenderer(nullptr);
    Point::PointParameters p;
    p.maxCount = 8;
    p.lifeFrames = 10;
    p.lifeRandomFrames = -1;
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    std::memcpy(p.colour, colour, sizeof colour);
    p.space = 1;
    Point::PointState state{};
    ASSERT_TRUE(Point::construct(state, p, 0, memory_));
    ASSERT_TRUE(Point::drawConstruct(state, p, renderer, nullptr));
    // Has to follow drawConstruct, which was given a null context here.
    state.declaration = pointDeclaration();  // what drawConstruct takes from the control's context
    emitter_.perFrame = 3;
    // One calc both emits and moves: the emitter places the particles at y 0 and they are already
    // at y 1 when drawn.
    Point::calc(state, p, nullptr, kFrame, inputs(), random_, nullptr);
    ASSERT_EQ(state.liveCount, 3);

    const Drawn drawn =
        drawOnDevice([&] { Point::draw(state, p, Vector(1, 1, 1, 1), kIdentity, renderer); });
    ASSERT_EQ(drawn.draws.size(), 1u);
    EXPECT_EQ(drawn.draws[0].type, static_cast<std::uint32_t>(plat::gpu::PrimitiveType::PointList));
    EXPECT_EQ(drawn.draws[0].value, 3u);
    EXPECT_EQ(drawn.stride, 16u);
    expectPointColourLayout(drawn.declaration);
    ASSERT_NE(drawn.stream, nullptr);
    ASSERT_GE(drawn.stream->GetSize(), 3u * 16u);
    std::vector<float> xs;
    for (std::size_t i = 0; i < 3; ++i) {
        const DeviceVertex v = drawn.vertex(i);
        xs.push_back(v.x);
        EXPECT_FLOAT_EQ(v.y, 1.0f) << i;  // moved one frame up
        // Colour channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and is stored as
        // 127.
        EXPECT_EQ((std::vector<int>{v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]}), (std::vector<int>{255, 127, 0, 255}))
            << i;
    }
    // Sorted because the order of particles in the buffer is not part of what is tested.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{1.0f, 2.0f, 3.0f}));

    // Device state is reset first, so the draw's buffers are no longer bound when drawDestruct
    // deletes them; destruct then returns the particle memory.
    vfxtest::RI::ResetDeviceState();
    Point::drawDestruct(state, renderer);
    Point::destruct(state, memory_);
}

// Follows one particle for three frames and checks both ends of its trail. Head and tail differ in
// red, blue and alpha, so a reversed trail would fail on colour as well as on height.
TEST_F(ParticleDevice, LineListReachesTheDeviceWithItsTrail) {
    ParticleRenderer& renderer = engineParticleRenderer(nullptr);
    Line::LineParameters p;
    p.maxCount = 2;
    p.lifeFrames = 100;
    p.lifeRandomFrames = -1;
    p.minSegments = 2;
    // No random part, so the trail has exactly two segments and the expected counts are fixed.
    p.randomSegments = 0;
    const float head[4] = {1, 0, 0, 1}, tail[4] = {0, 0, 1, 0};
    std::memcpy(p.headColour, head, 16);
    std::memcpy(p.tailColour, tail, 16);
    p.space = 1;
    Line::LineState state{};
    ASSERT_TRUE(Line::construct(state, p, 0, memory_));
    ASSERT_TRUE(Line::drawConstruct(state, p, renderer, nullptr));
    state.declaration = pointDeclaration();
    // Three frames: a trail of points at y 3, 1 and 0.
    emitter_.perFrame = 1;
    for (int f = 0; f < 3; ++f) {
        Line::calc(state, p, nullptr, kFrame, inputs(), random_, nullptr);
        // Emission stops after the first frame; otherwise a second particle would join and add its
        // own segments to the draw.
        emitter_.perFrame = 0;
    }

    const Drawn drawn =
        drawOnDevice([&] { Line::draw(state, p, Vector(1, 1, 1, 1), kIdentity, renderer); });
    ASSERT_EQ(drawn.draws.size(), 1u);
    EXPECT_EQ(drawn.draws[0].type, static_cast<std::uint32_t>(plat::gpu::PrimitiveType::LineList));
    // Two segments over three points: the middle point ends one line and starts the next, so 48
    // bytes of vertices are enough.
    EXPECT_EQ(drawn.draws[0].value, 2u);  // two segments
    EXPECT_EQ(drawn.stride, 16u);
    expectPointColourLayout(drawn.declaration);
    EXPECT_FALSE(Entries(probe::Op::SetIndices).empty());
    ASSERT_NE(drawn.stream, nullptr);
    ASSERT_GE(drawn.stream->GetSize(), 3u * 16u);
    // Vertex 0 is the newest point, after three moves of 1, and vertex 2 the oldest, still at the
    // height where the particle was emitted.
    const DeviceVertex first = drawn.vertex(0), last = drawn.vertex(2);
    EXPECT_FLOAT_EQ(first.y, 3.0f);
    EXPECT_EQ((std::vector<int>{first.rgba[0], first.rgba[2], first.rgba[3]}), (std::vector<int>{255, 0, 255}));
    EXPECT_FLOAT_EQ(last.y, 0.0f);
    EXPECT_EQ((std::vector<int>{last.rgba[0], last.rgba[2], last.rgba[3]}), (std::vector<int>{0, 255, 0}));

    vfxtest::RI::ResetDeviceState();
    Line::drawDestruct(state, renderer);
    Line::destruct(state, memory_);
}

// Rain takes no generator inputs: its drops come from the parameters, the centre passed to calc
// and the random source. The positions are random, so the test checks the relation between the two
// ends of a streak and the limits around the centre.
TEST_F(ParticleDevice, RainStreaksReachTheDeviceAsTwoVerticesADrop) {
    ParticleRenderer& renderer = engineParticleRenderer(nullptr);
    Rain::RainParameters p;
    p.dropCount = 5;
    p.radius = 10.0f;
    p.heightRange = 5.0f;
    p.lifeFrames = 100;
    p.lifeRandomFrames = -1;
    p.speed = 0.5f;
    // The fall points down the y axis, so the streak length can be read as a difference in y
    // alone.
    p.direction[1] = -1;
    p.length = 1.0f;
    p.leadColour[3] = 1.0f;
    p.trailColour[3] = 0.5f;
    Rain::RainState state{};
    ASSERT_TRUE(Rain::construct(state, p, memory_));
    ASSERT_TRUE(Rain::drawConstruct(state, p, renderer, nullptr));
    state.declaration = pointDeclaration();
    Rain::calc(state, p, kFrame, Vector(0, 0, 0, 1), random_);

    const Drawn drawn = drawOnDevice([&] { Rain::draw(state, p, Vector(1, 1, 1, 1), renderer); });
    ASSERT_EQ(drawn.draws.size(), 1u);
    EXPECT_EQ(drawn.draws[0].type, static_cast<std::uint32_t>(plat::gpu::PrimitiveType::LineList));
    EXPECT_EQ(drawn.draws[0].value, 5u);  // one line a drop
    EXPECT_EQ(drawn.stride, 16u);
    expectPointColourLayout(drawn.declaration);
    ASSERT_NE(drawn.stream, nullptr);
    // Five drops with two vertices each need 10 vertices, or 160 bytes.
    ASSERT_GE(drawn.stream->GetSize(), 10u * 16u);
    for (std::size_t d = 0; d < 5; ++d) {
        // Vertices come in pairs, lead first: drop 3 owns vertices 6 and 7.
        const DeviceVertex lead = drawn.vertex(2 * d), trail = drawn.vertex(2 * d + 1);
        // The lead sits one length below the trail, along the fall.
        EXPECT_NEAR(trail.y - lead.y, 1.0f, 1e-2f) << d;
        // The centre is at the origin, so each horizontal coordinate must lie within the radius of
        // 10.
        EXPECT_LE(std::fabs(trail.x), 10.0f) << d;
        EXPECT_LE(std::fabs(trail.z), 10.0f) << d;
        EXPECT_EQ(lead.rgba[3], 255) << d;
        // Half alpha is cut to 127, as in the point draw, which also tells the trail end from the
        // lead.
        EXPECT_EQ(trail.rgba[3], 127) << d;
    }

    vfxtest::RI::ResetDeviceState();
    Rain::drawDestruct(state, renderer);
    Rain::destruct(state, memory_);
}

}  // namespace
