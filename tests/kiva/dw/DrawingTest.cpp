// Render states, transforms, shaders, declarations, streams, draws and colour matrices of the
// render interface, read back from the stand-in device's journal.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/BuiltinShaderCode.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cstring>
#include <vector>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace Math = Varn::Kiva::Engine::Math;
namespace gpu = plat::gpu;
namespace probe = plat::gpu::testing;

namespace {

// Opens a frame and a scene for the test body, then clears the journal so that device creation and
// frame setup do not show up in the counts. Tests that make and draw into their own targets close
// this scene first.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::BeginFrame();
        RI::BeginScene();
        probe::clearJournal();
    }
    void TearDown() override {
        // Some bodies end the scene themselves, so closing it here depends on whether one is still
        // open.
        if (RI::InScene()) RI::EndScene();
        RI::Finalize();
        probe::reset();
    }
    static std::vector<probe::Entry> Entries(probe::Op op) {
        // The entries are copied, so a result stays usable after the journal is cleared.
        std::vector<probe::Entry> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op) out.push_back(e);
        return out;
    }
    // Registers of the default vertex shader's matrices, as the built-in code lays them out.
    static std::uint32_t World() {
        // The register is looked up by name in the built-in shader, so the tests do not depend on
        // where its compiler placed the matrix. The cast matches the unsigned index in the
        // journal.
        return std::uint32_t(RI::ConstantRegister(RI::GetBuiltinVertexShader(RI::BuiltinShader::Default), "s_worldMatrix"));
    }
    static std::uint32_t ViewProjection() {
        return std::uint32_t(
            RI::ConstantRegister(RI::GetBuiltinVertexShader(RI::BuiltinShader::Default), "s_viewProjectionMatrix"));
    }
    static std::uint32_t State(std::uint32_t state) { return RI::GetDevice()->GetRenderState(state); }
    static Math::Matrix44 Scale(float s) {
        Math::Matrix44 m;
        m.setIdentity();
        // Three diagonal elements change and the last row keeps its identity w, so element 15 of
        // an upload stays 1 whatever the scale.
        m.row[0].x = m.row[1].y = m.row[2].z = s;
        return m;
    }
    // The rows of the matrix uploaded to register start (of the vertex shader), if any.
    static std::vector<float> Uploaded(std::uint32_t start) {
        // Later uploads replace earlier ones, so the result is what the shader would see now. It
        // is empty when nothing was uploaded to that register, which is why callers assert the
        // size before they index it.
        std::vector<float> last;
        for (const probe::Entry& e : Entries(probe::Op::SetVertexShaderConstant))
            if (e.index == start) last = e.floats;
        return last;
    }
};

// Engine enumerations are positions in a table and the device value is what stands there. Blend
// factor 4 maps to 9, and stencil operation 5 maps to 7. The position just past the end gives 0,
// which is no entry in these tables, so it can mark an index as invalid.
TEST_F(Drawing, EnumerationIndicesMapToDeviceValues) {
    struct Row {
        std::uint32_t (*map)(std::uint32_t);
        std::vector<std::uint32_t> values;
    };
    const Row rows[] = {
        {RI::CullModeOf, {1, 2, 3}},
        {RI::ComparisonOf, {1, 2, 3, 4, 5, 6, 7, 8}},
        {RI::BlendFactorOf, {1, 2, 3, 4, 9, 10, 5, 6, 7, 8, 11, 14, 15}},
        {RI::BlendOpOf, {1, 4, 5, 2, 3}},
        {RI::StencilOpOf, {1, 2, 3, 4, 5, 7, 8, 6}},
    };
    for (const Row& row : rows) {
        for (std::uint32_t i = 0; i < row.values.size(); ++i) EXPECT_EQ(row.map(i), row.values[i]) << i;
        EXPECT_EQ(row.map(std::uint32_t(row.values.size())), 0u);
    }
}

TEST_F(Drawing, SettersWriteTheDeviceAndTheCache) {
    // The mask is cut to its low four bits, 0x1F to 0xF, before it goes to four device states and
    // to the cache.
    RI::SetColorWriteMask(0x1F);
    for (std::uint32_t state : {168u, 190u, 191u, 192u}) EXPECT_EQ(State(state), 0xFu) << state;
    EXPECT_EQ(RI::RenderStateCache().colorWrite, 0xFu);

    // Colours change byte order on the way to the device: the top byte and the green in the middle
    // stay, red and blue trade places, so 0x11223344 becomes 0x11443322. The cache keeps the value
    // in the caller's order. The border colour below takes the same swap.
    RI::SetBlendFactorColor(0x11223344);
    EXPECT_EQ(State(193), 0x11443322u);
    EXPECT_EQ(RI::RenderStateCache().blendFactor, 0x11223344u);
    RI::SetSamplerBorderColor(2, 0x000000FF);
    EXPECT_EQ(RI::GetDevice()->GetSamplerState(2, 4), 0x00FF0000u);

    RI::SetCullMode(2);
    EXPECT_EQ(State(22), 3u);
    RI::SetDepthFunc(7);
    EXPECT_EQ(State(23), 8u);
    // The arguments are engine indices again: 6, 7, 1 and 0 become 5, 6, 2 and 1 through the blend
    // factor table. The first pair goes to states 19 and 20, the second to 207 and 208, whereas
    // the single blend operation below is written to two states.
    RI::SetBlendFactors(6, 7, 1, 0);
    EXPECT_EQ(State(19), 5u);
    EXPECT_EQ(State(20), 6u);
    EXPECT_EQ(State(207), 2u);
    EXPECT_EQ(State(208), 1u);
    RI::SetBlendOp(4);
    EXPECT_EQ(State(171), 3u);
    EXPECT_EQ(State(209), 3u);

    // Face 0 is counter-clockwise, face 1 clockwise.
    RI::SetStencilFunc(0, 2, 7, 0xF0);
    EXPECT_EQ(State(189), 3u);
    EXPECT_EQ(State(57), 7u);
    EXPECT_EQ(State(58), 0xF0u);
    // Operations 2, 5 and 7 become 3, 7 and 6. They land in states 53 to 55 for face 1, and the
    // comparison and reference of face 0 above stay as they were.
    RI::SetStencilOps(1, 2, 5, 7);
    EXPECT_EQ(State(53), 3u);
    EXPECT_EQ(State(54), 7u);
    EXPECT_EQ(State(55), 6u);
    EXPECT_EQ(RI::RenderStateCache().stencilFaces[0].reference, 7u);

    // An index outside its table changes nothing.
    RI::SetCullMode(3);
    // The value 8 is one past the eight comparisons, and 2 is one past the two faces. The earlier
    // values must survive in the device, and for the cull mode in the cache too, so that the two
    // cannot drift apart after a refused call.
    RI::SetDepthFunc(8);
    RI::SetStencilFunc(2, 1, 1, 1);
    EXPECT_EQ(State(22), 3u);
    EXPECT_EQ(RI::RenderStateCache().cullMode, 2u);
    EXPECT_EQ(State(23), 8u);
    EXPECT_EQ(State(57), 7u);
}

// The primitive count depends on the type. Nine vertices of type 4 make 9 / 3 = 3 triangles, six
// of type 5 make 6 - 2 = 4, five of type 1 make 5 - 1 = 4 segments, and six of type 3 make 6 / 2 =
// 3.
TEST_F(Drawing, PrimitiveCountsFollowTheEngineTypes) {
    struct Case {
        std::uint32_t type, vertices, deviceType, primitives;
    };
    const Case cases[] = {
        {0, 5, 1, 5}, {1, 5, 3, 4}, {2, 5, 0, 5}, {3, 6, 2, 3}, {4, 9, 4, 3},
        {5, 6, 5, 4}, {6, 4, 6, 2}, {7, 8, 0, 2}, {8, 6, 0, 4},
    };
    // Room for twelve vertices of three floats, more than the largest case reads.
    float vertices[12 * 3] = {};
    for (const Case& c : cases) {
        probe::clearJournal();
        RI::DrawPrimitiveUP(c.type, c.vertices, RI::kVertexPosition, 12, vertices);
        const auto draws = Entries(probe::Op::DrawUser);
        ASSERT_EQ(draws.size(), 1u) << c.type;
        EXPECT_EQ(draws[0].type, c.deviceType) << c.type;
        EXPECT_EQ(draws[0].value, c.primitives) << c.type;
        // Loops and quads reach the device as type 0 and draw nothing.
        if (c.deviceType == 0) {
            EXPECT_TRUE(draws[0].vertices.empty());
        }
    }
    probe::clearJournal();
    // Type 9 lies outside the table, and two vertices make 2 / 3 = 0 triangles. Neither may reach
    // the device, unlike the type 0 draws above, which are still recorded.
    RI::DrawPrimitiveUP(9, 6, RI::kVertexPosition, 12, vertices);
    RI::DrawPrimitiveUP(4, 2, RI::kVertexPosition, 12, vertices);
    EXPECT_TRUE(Entries(probe::Op::DrawUser).empty());
}

TEST_F(Drawing, BufferDrawsGoThroughTheIndexPaths) {
    // A draw without indices is issued as an indexed one: an index buffer is bound, the start
    // index stays 0, and the first vertex, 30, is passed as the base vertex. Six vertices give two
    // triangles.
    RI::DrawPrimitive(4, 30, 6);
    const auto indexed = Entries(probe::Op::DrawIndexed);
    ASSERT_EQ(indexed.size(), 1u);
    EXPECT_EQ(indexed[0].stride, 30u);  // base vertex
    EXPECT_EQ(indexed[0].index, 0u);
    EXPECT_EQ(indexed[0].value, 2u);
    EXPECT_EQ(Entries(probe::Op::SetIndices).size(), 1u);
    EXPECT_NE(Entries(probe::Op::SetIndices)[0].object, nullptr);

    probe::clearJournal();
    // Here the start index, 12, is passed through with base vertex 0, and five indices of a strip
    // give 5 - 2 = 3 triangles.
    RI::DrawIndexedPrimitive(5, 2, 9, 12, 5);
    ASSERT_EQ(Entries(probe::Op::DrawIndexed).size(), 1u);
    EXPECT_EQ(Entries(probe::Op::DrawIndexed)[0].index, 12u);
    EXPECT_EQ(Entries(probe::Op::DrawIndexed)[0].value, 3u);
    EXPECT_EQ(Entries(probe::Op::DrawIndexed)[0].stride, 0u);

    probe::clearJournal();
    const std::uint16_t indices[6] = {1, 2, 3, 3, 2, 4};
    float vertices[5 * 3] = {};
    // The range runs from vertex 1 to vertex 4, yet the vertex data is taken from vertex 0, since
    // the indices count from the start of the array. That makes 5 vertices of 12 bytes, and the
    // six 16-bit indices take 12 bytes.
    RI::DrawIndexedPrimitiveUP(4, 1, 4, 0, indices, 6, RI::kVertexPosition, 12, vertices);
    const auto user = Entries(probe::Op::DrawIndexedUser);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].index, 1u);
    EXPECT_EQ(user[0].value, 2u);
    EXPECT_EQ(user[0].vertices.size(), 5u * 12u);  // up to the maximum index
    EXPECT_EQ(user[0].indices.size(), 12u);
}

// A flag word decides which elements exist, and offsets follow from the sizes before them:
// position 12, normal 12 and colour 4 bytes put the texture coordinate at 28. From bit 16 on, two
// bits per coordinate set choose its width, where 0 means two floats, 1 three, 2 four and 3 one.
// In the last case set 0 has three floats, so set 1 starts at 28 + 12 = 40.
TEST_F(Drawing, DeclarationsFollowTheFlagsAndAreMadeOnce) {
    struct Element {
        std::uint16_t offset;
        std::uint8_t type, usage, usageIndex;
    };
    struct Case {
        std::uint32_t flags;
        std::vector<Element> elements;
    };
    namespace d = gpu::decl;
    const Case cases[] = {
        {0x10A, {{0, d::kFloat3, d::kPosition, 0}, {12, d::kFloat2, d::kTexCoord, 0}}},
        {0x20102, {{0, d::kFloat3, d::kPosition, 0}, {12, d::kFloat4, d::kTexCoord, 0}}},
        {0x8 | 0x40, {{0, d::kFloat4, d::kPosition, 0}, {16, d::kFloat1, d::kPointSize, 0}}},
        {0x132,
         {{0, d::kFloat3, d::kPosition, 0},
          {12, d::kFloat3, d::kNormal, 0},
          {24, d::kUByte4N, d::kColorUsage, 0},
          {28, d::kFloat2, d::kTexCoord, 0}}},
        {0x32 | 0x200 | (1u << 16) | (3u << 18),
         {{0, d::kFloat3, d::kPosition, 0},
          {12, d::kFloat3, d::kNormal, 0},
          {24, d::kUByte4N, d::kColorUsage, 0},
          {28, d::kFloat3, d::kTexCoord, 0},
          {40, d::kFloat1, d::kTexCoord, 1}}},
    };
    for (const Case& c : cases) {
        gpu::VertexDeclaration* made = RI::GetDeclarationForFlags(c.flags);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->GetElementCount(), c.elements.size()) << std::hex << c.flags;
        for (std::size_t i = 0; i < c.elements.size(); ++i) {
            const gpu::VertexElement& e = made->GetElements()[i];
            EXPECT_EQ(e.stream, 0u);
            EXPECT_EQ(e.offset, c.elements[i].offset) << std::hex << c.flags << " " << i;
            EXPECT_EQ(e.type, c.elements[i].type) << std::hex << c.flags << " " << i;
            EXPECT_EQ(e.usage, c.elements[i].usage) << std::hex << c.flags << " " << i;
            EXPECT_EQ(e.usageIndex, c.elements[i].usageIndex);
        }
    }
    // The five common formats exist from creation; a repeated value is the cached object.
    const std::uint32_t live = probe::liveResources();
    // The loop above already made 0x10A and 0x132. The others have to exist from device creation,
    // or the count of live resources would grow here.
    for (std::uint32_t flags : {0x002u, 0x102u, 0x122u, 0x032u, 0x132u, 0x10Au})
        EXPECT_EQ(RI::GetDeclarationForFlags(flags), RI::GetDeclarationForFlags(flags));
    EXPECT_EQ(probe::liveResources(), live);
}

// The world matrix has its own registers, but view and projection share one uploaded product.
// Setting either of them therefore has to multiply both stored matrices again: projection 3 and
// view 5 give 15.
TEST_F(Drawing, TransformsReachTheDefaultShaderOnlyWhileItIsCurrent) {
    RI::renderSetTransform(0, Scale(2.0f));
    ASSERT_EQ(Uploaded(World()).size(), 16u);
    EXPECT_EQ(Uploaded(World())[0], 2.0f);
    RI::renderSetTransform(2, Scale(3.0f));
    RI::renderSetTransform(1, Scale(5.0f));
    ASSERT_EQ(Uploaded(ViewProjection()).size(), 16u);
    EXPECT_EQ(Uploaded(ViewProjection())[0], 15.0f);  // view x projection

    // A custom vertex shader: the view is stored, not uploaded, until the default returns.
    std::vector<std::uint8_t> code = gpu::writeShaderBlob(false, {}, {0});
    RI::OwnedPtr<RI::VertexShader> custom;
    RI::CreateVertexShader(custom, code.data(), std::uint32_t(code.size()));
    RI::renderSetVertexShader(custom.get());
    EXPECT_EQ(RI::GetCurrentVertexShader(), custom.get());
    // The journal is emptied after the custom shader is bound, so any constant upload found next
    // comes from the transform call itself.
    probe::clearJournal();
    RI::renderSetTransform(1, Scale(7.0f));
    EXPECT_TRUE(Entries(probe::Op::SetVertexShaderConstant).empty());
    // Returning to the default shader has to upload the stored matrices, otherwise it would draw
    // with the old view. View 7 times the kept projection 3 gives 21.
    RI::ApplyDefaultVertexShader();
    ASSERT_EQ(Uploaded(ViewProjection()).size(), 16u);
    EXPECT_EQ(Uploaded(ViewProjection())[0], 21.0f);
    EXPECT_EQ(Uploaded(ViewProjection())[15], 1.0f);
    const auto bound = Entries(probe::Op::SetVertexShader);
    ASSERT_FALSE(bound.empty());
    EXPECT_EQ(bound.back().object, RI::GetBuiltinVertexShader(RI::BuiltinShader::Default)->shader);

    // Null goes back to the default.
    RI::renderSetVertexShader(nullptr);
    // A null current shader stands for the default one, so callers cannot expect the built-in
    // object here. The view set under the custom shader is still stored.
    EXPECT_EQ(RI::GetCurrentVertexShader(), nullptr);
    EXPECT_EQ(RI::GetTransform(1).row[0].x, 7.0f);
    RI::renderSetVertexShader(custom.get());
    // A new frame drops the custom shader, so it is no longer current when its owner goes out of
    // scope at the end of this test.
    RI::BeginFrame();
    EXPECT_EQ(RI::GetCurrentVertexShader(), nullptr);
}

TEST_F(Drawing, ATransformIndexPastProjectionStops) {
    // In this style GoogleTest starts the test program again for the child process instead of
    // continuing after a bare fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RI::renderSetTransform(3, Scale(1.0f)), "transform index 3");
}

TEST_F(Drawing, InstanceStreamsTakeTheFramesBufferAndTheZeroStream) {
    RI::OwnedPtr<RI::VertexBuffer> buffer;
    RI::CreateVertexBuffer(buffer, 64, 0, 0);
    // The buffer holds two device buffers, one per frame parity. If they were the same object, the
    // check inside the loop could not tell which one was chosen.
    ASSERT_NE(buffer->buffers[0], buffer->buffers[1]);
    RI::SetStreamRecord(0, buffer.get(), 16, 32);
    RI::SetStreamRecord(1, nullptr, 0, 8);
    RI::SetStreamRecord(16, buffer.get(), 0, 8);  // no such stream: ignored
    EXPECT_TRUE(RI::StreamCache()[0].active);
    EXPECT_FALSE(RI::StreamCache()[1].active);
    // The expected buffer is looked up by the current parity in each pass, with a present in
    // between. Three streams are set: the active record, the record without a buffer, which binds
    // null, and stream 15 with the zero stream. The null argument still ends in a real declaration
    // being bound.
    for (std::uint32_t frame = 0; frame < 2; ++frame) {
        probe::clearJournal();
        RI::SetInstanceStreams(nullptr);
        const auto streams = Entries(probe::Op::SetStreamSource);
        ASSERT_EQ(streams.size(), 3u);
        EXPECT_EQ(streams[0].object, buffer->buffers[RI::GetFrameParity()]);
        EXPECT_EQ(streams[0].value, 16u);
        EXPECT_EQ(streams[0].stride, 32u);
        EXPECT_EQ(streams[1].object, nullptr);
        EXPECT_EQ(streams[2].index, 15u);
        EXPECT_NE(streams[2].object, nullptr);
        ASSERT_EQ(Entries(probe::Op::SetVertexDeclaration).size(), 1u);
        EXPECT_NE(Entries(probe::Op::SetVertexDeclaration)[0].object, nullptr);
        RI::EndScene();
        RI::Present();
        RI::BeginScene();
    }
    // The record is emptied while the buffer still exists, since the buffer is destroyed at the
    // end of this scope and the cache would keep its address.
    RI::SetStreamRecord(0, nullptr, 0, 0);
}

TEST_F(Drawing, AFrameStartsWithTheDefaultShadersAndTheZeroStream) {
    // SetUp has begun a frame already, but those journal entries are gone, so a second call is
    // needed to see what a frame start binds.
    RI::BeginFrame();
    const auto vertex = Entries(probe::Op::SetVertexShader);
    const auto pixel = Entries(probe::Op::SetPixelShader);
    ASSERT_FALSE(vertex.empty());
    ASSERT_FALSE(pixel.empty());
    EXPECT_EQ(vertex.back().object, RI::GetBuiltinVertexShader(RI::BuiltinShader::Default)->shader);
    EXPECT_EQ(pixel.back().object, RI::GetBuiltinPixelShader(RI::BuiltinShader::Default)->shader);
    bool zeroStream = false;
    // The flag is overwritten by each entry, not accumulated, so the last stream set must be
    // number 15 with a buffer.
    for (const probe::Entry& e : Entries(probe::Op::SetStreamSource)) zeroStream = e.index == 15 && e.object;
    EXPECT_TRUE(zeroStream);
}

TEST_F(Drawing, FloatTargetsTakeOtherColoursFromADrawnTriangle) {
    RI::EndScene();
    RI::Texture* target = RI::CreateTexture2D(8, 8, 1, RI::kUsageRenderTarget, RI::kFormatA16B16G16R16F);
    ASSERT_NE(target, nullptr);
    RI::SetColorTarget(0, target->levelSurface);
    RI::BeginScene();
    struct Case {
        float colour[4];
        bool drawn;
    };
    // All zeros and all ones go through the device's own clear. Any other colour, here 0.5 grey,
    // is expected as a clear to zero followed by a triangle in the solid colour shader.
    const Case cases[] = {{{0.5f, 0.5f, 0.5f, 1.0f}, true}, {{0, 0, 0, 0}, false}, {{1, 1, 1, 1}, false}};
    for (const Case& c : cases) {
        probe::clearJournal();
        RI::Clear(1, c.colour, 1.0f, 0);
        const auto clears = Entries(probe::Op::Clear);
        ASSERT_EQ(clears.size(), 1u);
        const auto draws = Entries(probe::Op::DrawUser);
        if (!c.drawn) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        EXPECT_EQ(clears[0].color.r, 0.0f);
        EXPECT_EQ(clears[0].color.a, 0.0f);
        const auto constants = Entries(probe::Op::SetPixelShaderConstant);
        ASSERT_EQ(constants.size(), 1u);
        EXPECT_EQ(std::int32_t(constants[0].index),
                  RI::ConstantRegister(RI::GetBuiltinPixelShader(RI::BuiltinShader::SolidColor), "s_color"));
        EXPECT_EQ(constants[0].floats, std::vector<float>(c.colour, c.colour + 4));
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].type, 4u);
        EXPECT_EQ(draws[0].value, 1u);
        ASSERT_EQ(draws[0].vertices.size(), 36u);
        float v[9];
        std::memcpy(v, draws[0].vertices.data(), sizeof v);
        // One triangle larger than the target covers the clip square from -1 to 1: its corners are
        // (-1, 1), (-1, -3) and (3, 1), so the long edge passes through (1, -1) and no diagonal
        // seam crosses the image.
        EXPECT_EQ(std::vector<float>(v, v + 9), (std::vector<float>{-1, 1, 0, -1, -3, 0, 3, 1, 0}));
        // The draw leaves its pixel shader current and depth writes off, so code that draws after
        // such a clear has to set its own state.
        EXPECT_EQ(RI::GetCurrentPixelShader(), RI::GetBuiltinPixelShader(RI::BuiltinShader::SolidColor));
        EXPECT_EQ(RI::RenderStateCache().zWrite, 0);
    }
    RI::EndScene();
    RI::DestroyTexture(target);
}

TEST_F(Drawing, StretchTextureDrawsEnlargementsWithTheCubicFilter) {
    RI::EndScene();
    RI::Texture* source = RI::CreateTexture2D(4, 2, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    RI::Texture* destination = RI::CreateTexture2D(16, 8, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    ASSERT_TRUE(source && destination);
    // Growing 4x2 to 16x8 is drawn as two triangles of six vertices. A vertex takes 20 bytes:
    // three floats of position, then two of texture coordinate.
    RI::StretchTexture(source, nullptr, destination->levelSurface, nullptr, 2);
    const auto draws = Entries(probe::Op::DrawUser);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, 2u);
    EXPECT_EQ(draws[0].stride, 20u);
    ASSERT_EQ(draws[0].vertices.size(), 6u * 20u);
    float first[5], last[5];
    std::memcpy(first, draws[0].vertices.data(), sizeof first);
    std::memcpy(last, draws[0].vertices.data() + 5 * 20, sizeof last);
    // Both corners shift left and up by the same amount, which keeps the size of the quad. For
    // 16x8 the first corner is (-1.03125, 1.0625) and the last is (0.96875, -0.9375).
    EXPECT_FLOAT_EQ(first[0], -1.0f - 0.5f / 16.0f);
    EXPECT_FLOAT_EQ(first[1], 1.0f + 0.5f / 8.0f);
    EXPECT_EQ(first[3], 0.0f);
    EXPECT_FLOAT_EQ(last[0], 1.0f - 0.5f / 16.0f);
    EXPECT_FLOAT_EQ(last[1], -1.0f + 0.5f / 8.0f);
    EXPECT_EQ(last[3], 1.0f);
    EXPECT_EQ(last[4], 1.0f);
    const auto constants = Entries(probe::Op::SetPixelShaderConstant);
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_EQ(std::int32_t(constants[0].index),
              RI::ConstantRegister(RI::GetBuiltinPixelShader(RI::BuiltinShader::Upscale), "s_size"));
    // The shader gets the source size and its reciprocals, 1 / 4 and 1 / 2, so it can step from
    // texel to texel.
    EXPECT_EQ(constants[0].floats, (std::vector<float>{4.0f, 2.0f, 0.25f, 0.5f}));
    EXPECT_EQ(RI::GetDevice()->GetSamplerState(0, 5), 1u);  // point magnification
    EXPECT_EQ(RI::GetDevice()->GetSamplerState(0, 1), 3u);  // clamped
    // The call leaves no scene open, just as it found it.
    EXPECT_FALSE(RI::InScene());

    // Onto a smaller rectangle it copies.
    probe::clearJournal();
    const gpu::Rect small{0, 0, 2, 1};
    // The filter argument is the same as before, so the size decides: 2x1 is smaller than the 4x2
    // source, and the device copies without a draw.
    RI::StretchTexture(source, nullptr, destination->levelSurface, &small, 2);
    EXPECT_TRUE(Entries(probe::Op::DrawUser).empty());
    EXPECT_EQ(Entries(probe::Op::StretchRect).size(), 1u);
    RI::DestroyTexture(source);
    RI::DestroyTexture(destination);
}

TEST_F(Drawing, ColorMatrixBlitSetsItsStagesColumnsAndTriangle) {
    RI::EndScene();
    RI::Texture* luma = RI::CreateTexture2D(4, 4, 1, 0, RI::kFormatA8R8G8B8);
    RI::Texture* destination = RI::CreateTexture2D(8, 4, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    // Sixteen different values, so a swapped column or a transposed matrix would show in the
    // constants.
    const float columns[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    RI::ColorMatrixBlit(luma, nullptr, nullptr, destination->levelSurface, columns[0], columns[1], columns[2],
                        columns[3]);
    EXPECT_EQ(RI::GetDevice()->GetTexture(0), luma->texture);
    // Planes passed as null are replaced by the default texture, so no stage keeps a texture from
    // an earlier draw.
    EXPECT_EQ(RI::GetDevice()->GetTexture(1), RI::GetDefaultTexture()->texture);
    EXPECT_EQ(RI::GetDevice()->GetTexture(2), RI::GetDefaultTexture()->texture);
    const auto constants = Entries(probe::Op::SetPixelShaderConstant);
    ASSERT_EQ(constants.size(), 4u);
    const char* names[4] = {"s_colorMatrixColumn0", "s_colorMatrixColumn1", "s_colorMatrixColumn2",
                            "s_colorMatrixColumn3"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::int32_t(constants[i].index),
                  RI::ConstantRegister(RI::GetBuiltinPixelShader(RI::BuiltinShader::ColorMatrix), names[i]));
        EXPECT_EQ(constants[i].floats, std::vector<float>(columns[i], columns[i] + 4));
    }
    const auto draws = Entries(probe::Op::DrawUser);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 60u);
    float v[15];
    std::memcpy(v, draws[0].vertices.data(), sizeof v);
    // Half a pixel in clip space: the range is 2 wide, so one of 8 pixels is 2 / 8 and half of
    // that is 1 / 8. The triangle moves left and up by this much, to x = -1.125 and y = 1.25 at
    // its first corner. Texture coordinates reach 2 at the far corners, so the visible half spans
    // 0 to 1. These values are exact in binary, which allows the plain equality below.
    const float w = 1.0f / 8.0f, h = 1.0f / 4.0f;
    EXPECT_EQ(std::vector<float>(v, v + 15),
              (std::vector<float>{-1 - w, 1 + h, 0, 0, 0, -1 - w, h - 3, 0, 0, 2, 3 - w, 1 + h, 0, 2, 0}));
    EXPECT_EQ(RI::GetCurrentPixelShader(), RI::GetBuiltinPixelShader(RI::BuiltinShader::ColorMatrix));
    RI::DestroyTexture(luma);
    RI::DestroyTexture(destination);
}

// The colour (r, g, b) as a row vector times the matrix.
Math::Vector Apply(const Math::Matrix44& m, float r, float g, float b) {
    Math::Vector out;
    // The fourth component is 1 so that the translation row counts, which the offset and contrast
    // matrices need.
    m.transformPoint(out, Math::Vector(r, g, b, 1.0f));
    return out;
}

void ExpectColour(const Math::Vector& v, float r, float g, float b) {
    EXPECT_NEAR(v.x, r, 1e-4f);
    EXPECT_NEAR(v.y, g, 1e-4f);
    EXPECT_NEAR(v.z, b, 1e-4f);
}

TEST(ColorMatrices, HueSaturationContrastOffsetAndScale) {
    Math::Matrix44 m;
    RI::MakeHueRotationMatrix(m, 0.0f);
    ExpectColour(Apply(m, 0.3f, 0.6f, 0.9f), 0.3f, 0.6f, 0.9f);
    // A third of a turn moves red onto green, and two thirds move it onto blue.
    RI::MakeHueRotationMatrix(m, 120.0f);
    ExpectColour(Apply(m, 1, 0, 0), 0, 1, 0);
    RI::MakeHueRotationMatrix(m, 240.0f);
    ExpectColour(Apply(m, 1, 0, 0), 0, 0, 1);
    // Grey lies on the axis of the rotation, so no angle may tint it.
    for (float angle : {33.0f, 190.0f, 301.0f}) {
        RI::MakeHueRotationMatrix(m, angle);
        ExpectColour(Apply(m, 0.4f, 0.4f, 0.4f), 0.4f, 0.4f, 0.4f);
    }

    // At -1 all three channels become the luminance, and for pure red that is its weight, 0.2126.
    // At 0 the matrix changes nothing.
    RI::MakeSaturationMatrix(m, -1.0f);
    ExpectColour(Apply(m, 1, 0, 0), 0.2126f, 0.2126f, 0.2126f);
    RI::MakeSaturationMatrix(m, 0.0f);
    ExpectColour(Apply(m, 0.1f, 0.5f, 0.7f), 0.1f, 0.5f, 0.7f);

    // Contrast stretches around 0.5, which stays fixed. With 0.5 the gain is 2, so 0.25 goes to
    // 0.5 - 0.25 * 2 = 0. With -0.5 the gain is 0.5, so 0 goes to 0.25.
    RI::MakeContrastMatrix(m, 0.5f);
    ExpectColour(Apply(m, 0.25f, 0.75f, 0.5f), 0.0f, 1.0f, 0.5f);
    RI::MakeContrastMatrix(m, -0.5f);
    ExpectColour(Apply(m, 0.0f, 1.0f, 0.5f), 0.25f, 0.75f, 0.5f);

    // The offset is added without a clamp, so 1 becomes 1.25.
    RI::MakeColorOffsetMatrix(m, 0.25f);
    ExpectColour(Apply(m, 0.0f, 0.5f, 1.0f), 0.25f, 0.75f, 1.25f);
    // The scale argument is relative to 1: -0.5 multiplies by 1 - 0.5 = 0.5.
    RI::MakeColorScaleMatrix(m, -0.5f);
    ExpectColour(Apply(m, 1.0f, 0.5f, 0.2f), 0.5f, 0.25f, 0.1f);
}

}  // namespace

// The programs compiled at build time carry the constants the drawing code looks up.
TEST(BuiltinShaderCode, TablesHoldTheNamedConstants) {
    namespace code = RI::BuiltinCode;
    // Programs with an empty constant list still have their kind, size and alignment checked.
    struct Case {
        ::Varn::Kiva::Engine::Memory::Alternative::IHandle& (*handle)();
        bool pixel;
        std::vector<std::pair<const char*, std::uint32_t>> constants;  // name, set (2 float4, 3 sampler)
    };
    const Case cases[] = {
        {code::DefaultVS, false, {{"s_worldMatrix", 2}, {"s_viewProjectionMatrix", 2}}},
        {code::DefaultPS, true, {}},
        {code::SolidColorVS, false, {}},
        {code::SolidColorPS, true, {{"s_color", 2}}},
        {code::ColorMatrixVS, false, {}},
        {code::ColorMatrixPS, true,
         {{"s_colorMatrixColumn0", 2}, {"s_colorMatrixColumn1", 2}, {"s_colorMatrixColumn2", 2},
          {"s_colorMatrixColumn3", 2}, {"s_ySampler", 3}, {"s_uSampler", 3}, {"s_vSampler", 3}}},
        {code::UpscaleVS, false, {}},
        {code::UpscalePS, true, {{"s_size", 2}}},
        {code::DebugTextVS, false, {{"s_locate", 2}, {"s_code", 2}}},
        {code::DebugTextPS, true, {}},
        {code::FlatVS, false, {{"s_locate", 2}}},
        {code::PreviewVS, false, {{"s_locate", 2}}},
        {code::ChannelsPS, true, {{"s_component", 2}, {"s_context", 2}}},
        {code::ColorPS, true, {}},
    };
    for (const Case& c : cases) {
        // Each program sits behind one static handle over 32-byte aligned code.
        auto& handle = c.handle();
        EXPECT_EQ(&c.handle(), &handle);
        const auto* blob = static_cast<const std::uint8_t*>(handle.GetAddress());
        const std::uint32_t size = handle.GetSize();
        EXPECT_EQ(handle.GetAlignment(), 32u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blob) % 32, 0u);
        EXPECT_EQ(handle.Lock(), blob);
        EXPECT_EQ(gpu::isPixelShaderBlob(blob, size), c.pixel);
        gpu::ShaderConstant table[16];
        const std::int32_t n = gpu::readShaderConstants(blob, size, table, 16);
        // A negative count means that the table could not be read. Zero is valid, for programs
        // without constants.
        ASSERT_GE(n, 0);
        for (const auto& [name, set] : c.constants) {
            const gpu::ShaderConstant* found = nullptr;
            for (std::int32_t i = 0; i < n; ++i)
                if (std::strcmp(table[i].name, name) == 0) found = &table[i];
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(found->registerSet, set) << name;
            // The last six characters decide, so s_worldMatrix must span four registers while
            // s_colorMatrixColumn0 is skipped. Names in the table need at least six characters, as
            // s_size has, or the pointer would start before the string.
            if (std::strcmp(name + std::strlen(name) - 6, "Matrix") == 0) {
                EXPECT_EQ(found->registerCount, 4u) << name;
            }
        }
    }
    // The colour matrix's planes sit on stages 0, 1 and 2.
    gpu::ShaderConstant table[16];
    const std::int32_t n = gpu::readShaderConstants(code::ColorMatrixPS().GetAddress(), code::ColorMatrixPS().GetSize(),
                                                    table, 16);
    // A missing name would pass unnoticed in this loop, but the checks above have already required
    // both samplers. The stages must match the order in which ColorMatrixBlit binds its planes.
    for (std::int32_t i = 0; i < n; ++i) {
        if (std::strcmp(table[i].name, "s_ySampler") == 0) {
            EXPECT_EQ(table[i].registerIndex, 0u);
        }
        if (std::strcmp(table[i].name, "s_vSampler") == 0) {
            EXPECT_EQ(table[i].registerIndex, 2u);
        }
    }
}
