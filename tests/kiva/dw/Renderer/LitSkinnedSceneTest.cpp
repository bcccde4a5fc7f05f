// A skinned, lit mesh drawn through the renderer onto the Vulkan device: a material's vertex
// program loaded by the shader factory (so the vertex light driver attaches by its key
// constant), one directional light sent by that driver, the joint palette at the registers
// and in the layout the draw code uploads it, and the renderer's skinning switch. Every pixel
// is compared with Gouraud shading worked out by hand.
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/MatrixCollector.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/shaderDriver/LightShaderDrivers.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer::TransformCode {
::Varn::Kiva::Engine::Memory::Alternative::IHandle& TS_SR_();
}

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Engine = ::Varn::Kiva::Engine;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace D = R::shaderDriver;
namespace gpu = plat::gpu;
using Compiler = RI::D3d9::D3D9ShaderCompiler;

// A lit, skinned material program as a material's data carries it: the world-view-projection
// rows and the joint palette where the draw code puts them, the palette blended by the
// weights of four joints when the skinning switch is on, and the first light of the vertex
// light driver (its key constant light0bit0: the slot holds a directional light) shading
// each vertex by the skinned normal.
const char kVertexProgram[] =
    "float4 worldViewProjection[4] : register(c8);\n"
    "float4 jointMatrices[144] : register(c21);\n"
    "bool skinning : register(b0);\n"
    "bool light0bit0 : register(b8);\n"
    "float4 lightColors[4];\n"
    "float4 lightDirections[4];\n"
    "float4 lightPositions[4];\n"
    "float4 lightParams[4];\n"
    "struct In { float4 position : POSITION0; float3 normal : NORMAL0; float4 joints : TEXCOORD6;\n"
    "            float4 weights : TEXCOORD7; };\n"
    "struct Out { float4 position : POSITION; float4 colour : COLOR0; };\n"
    "Out main(In i) {\n"
    "    float3 p = i.position.xyz;\n"
    "    float3 n = i.normal;\n"
    "    if (skinning) {\n"
    "        float4 rows[3] = {float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(0, 0, 0, 0)};\n"
    "        for (int k = 0; k < 4; ++k) {\n"
    "            int joint = (int)i.joints[k];\n"
    "            for (int r = 0; r < 3; ++r) rows[r] += i.weights[k] * jointMatrices[3 * joint + r];\n"
    "        }\n"
    "        float4 p1 = float4(p, 1.0);\n"
    "        p = float3(dot(rows[0], p1), dot(rows[1], p1), dot(rows[2], p1));\n"
    "        n = float3(dot(rows[0].xyz, n), dot(rows[1].xyz, n), dot(rows[2].xyz, n));\n"
    "    }\n"
    "    Out o;\n"
    "    o.position = p.x * worldViewProjection[0] + p.y * worldViewProjection[1] + p.z * worldViewProjection[2] +\n"
    "                 worldViewProjection[3];\n"
    "    float lambert = saturate(dot(normalize(n), -lightDirections[0].xyz));\n"
    "    float3 lit = light0bit0 ? lightColors[0].rgb * lambert : float3(0, 0, 0);\n"
    "    o.colour = float4(lit, 1.0);\n"
    "    return o;\n"
    "}\n";
const char kPixelProgram[] = "float4 main(float4 colour : COLOR0) : COLOR { return colour; }\n";

constexpr std::uint32_t W = 8, H = 4;
constexpr float kPi = 3.14159265358979f;
constexpr float kTurn = kPi / 3;  // joint 5 turns the normals by 60 degrees about y

// A material program block: key, code size and driver flags big-endian, the code 32 bytes in.
std::vector<std::uint8_t> Block(const std::vector<std::uint8_t>& code, std::uint32_t flags) {
    std::vector<std::uint8_t> b(32, 0);
    b[0] = 9;
    const std::uint32_t size = std::uint32_t(code.size());
    for (int i = 0; i < 4; ++i) b[std::size_t(16 + i)] = std::uint8_t(size >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) b[std::size_t(20 + i)] = std::uint8_t(flags >> (24 - 8 * i));
    b.insert(b.end(), code.begin(), code.end());
    return b;
}

struct Vertex {
    float position[3];
    float normal[3];
    float joints[4];
    float weights[4];
};

class LitSkinnedScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gpu::vulkan::context().ready()) << gpu::vulkan::context().error;
        errorsBefore_ = gpu::vulkan::validationErrors();
        gpu::testing::reset();
        gpu::setBackend(gpu::Backend::Vulkan);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        ASSERT_EQ(gpu::deviceBackend(), gpu::Backend::Vulkan);
        R::CreateFixedMemoryContext();
        D::InstallLightShaderDrivers();
        factory_ = new (Engine::Memory::MakeTag("Test")) R::ShaderFactory();
        context_ = std::make_unique<R::DrawContext>();
        context_->currentLights = &lights_;
        context_->lightScale = 1.0f;
        device_ = RI::GetDevice();
        ASSERT_EQ(device_->CreateRenderTarget(W, H, gpu::Format::A8R8G8B8, 0, &target_), gpu::Result::Ok);
        const std::vector<std::uint8_t> vertex = Block(Compiler::Compile(kVertexProgram, "main", nullptr, 2), 1 | 4);
        const std::vector<std::uint8_t> pixel = Block(Compiler::Compile(kPixelProgram, "main", nullptr, 6), 1);
        vs_ = factory_->LoadVertexProgram(vertex.data(), nullptr, 0);
        ps_ = factory_->LoadPixelProgram(pixel.data(), nullptr, 0);
        ASSERT_NE(vs_, nullptr);
        ASSERT_NE(ps_, nullptr);
        ASSERT_EQ(vs_->driverCount, 1u) << "the vertex light driver attaches by light0bit0";
        const RI::VertexElement elements[] = {{0, 0, 1, 3, 0, {}},   // position
                                              {0, 12, 1, 3, 2, {}},  // normal
                                              {0, 24, 1, 4, 14, {}}, // joints: TEXCOORD6
                                              {0, 40, 1, 4, 15, {}}, // weights: TEXCOORD7
                                              {RI::kElementEnd, 0, 0, 0, 0, {}}};
        ASSERT_NE(RI::CreateVertexDeclaration(declaration_, elements), nullptr);
        sun_ = SG::ReferencePtr<R::LightNode>(new (Engine::Memory::MakeTag("Test")) R::LightNode());
        sun_->kind = R::LightNode::kDirectional;
        sun_->colour[0] = 1.0f, sun_->colour[1] = 0.5f, sun_->colour[2] = 0.25f, sun_->colour[3] = 1.0f;
        sun_->direction = Math::Vector(0, 0, 1, 0);  // into the screen, onto faces turned to the viewer
        lights_.counts[0] = 1;
        lights_.lights[0][0] = sun_.Get();
    }
    void TearDown() override {
        declaration_.reset();
        if (vs_) R::DestroyShader(vs_);
        if (ps_) R::DestroyShader(ps_);
        if (target_) target_->Release();
        lights_.counts[0] = 0;
        sun_ = SG::ReferencePtr<R::LightNode>();
        context_.reset();
        delete factory_;
        D::RemoveLightShaderDrivers();
        R::DestroyFixedMemoryContext();
        RI::Finalize();
        gpu::setBackend(gpu::Backend::Automatic);
        gpu::testing::reset();
        EXPECT_EQ(gpu::vulkan::validationErrors(), errorsBefore_);
    }

    // The quad over the whole target at depth 0.5, facing the viewer: its left edge on joint
    // 2 (the identity), its right edge on joint 5 with rightWeight (the rest on joint 2).
    // Joint 5 turns about the vertical line through the right edge, so that edge stays where
    // it is and only its normals turn.
    void Draw(bool skinning, float rightWeight) {
        const float c = std::cos(kTurn), s = std::sin(kTurn);
        // Rows 0-2 of each joint's skinning matrix (column vectors), as the draw code uploads them.
        std::vector<float> palette(3 * 6 * 4, 0.0f);
        const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        // Turned about (1, *, 0.5): p' = R p + (pivot - R pivot).
        const float tx = 1 - (c * 1 + s * 0.5f), tz = 0.5f - (-s * 1 + c * 0.5f);
        const float turned[12] = {c, 0, s, tx, 0, 1, 0, 0, -s, 0, c, tz};
        std::memcpy(&palette[3 * 2 * 4], identity, sizeof identity);
        std::memcpy(&palette[3 * 5 * 4], turned, sizeof turned);
        const float w = rightWeight;
        const Vertex left[2] = {{{-1, -1, 0.5f}, {0, 0, -1}, {2, 5, 0, 0}, {1, 0, 0, 0}},
                                {{-1, 1, 0.5f}, {0, 0, -1}, {2, 5, 0, 0}, {1, 0, 0, 0}}};
        const Vertex right[2] = {{{1, -1, 0.5f}, {0, 0, -1}, {2, 5, 0, 0}, {1 - w, w, 0, 0}},
                                 {{1, 1, 0.5f}, {0, 0, -1}, {2, 5, 0, 0}, {1 - w, w, 0, 0}}};
        const Vertex triangles[6] = {left[0], left[1], right[1], left[0], right[1], right[0]};

        RI::BeginScene();
        ASSERT_EQ(device_->SetRenderTarget(0, target_), gpu::Result::Ok);
        ASSERT_EQ(device_->SetViewport({0, 0, W, H, 0, 1}), gpu::Result::Ok);
        device_->SetRenderState(22, 1);  // no culling
        device_->SetRenderState(7, 0);   // no depth test
        ASSERT_EQ(device_->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 1, 1}, 1.0f, 0), gpu::Result::Ok);
        RI::renderSetVertexShader(vs_->shader);
        RI::renderSetPixelShader(ps_->shader);
        const float wvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device_->SetVertexShaderConstantF(8, wvp, 4);
        device_->SetVertexShaderConstantF(R::MatrixCollector::kPaletteRegister, palette.data(), 6 * 3);
        R::MatrixCollector::SetSkinningSwitch(skinning);
        vs_->ApplyDrivers();
        RI::DrawPrimitiveUP(RI::kPrimitiveTriangles, 6, declaration_.get(), sizeof(Vertex), triangles);
        RI::EndScene();
    }

    // Gouraud shading across x: each vertex lit by the light colour x max(0, n . -d). Pixel
    // centres lie on whole coordinates (Direct3D 9), so pixel x is x / 8 of the way from the
    // left edge to the right.
    void ExpectShading(float rightLambert) {
        const float colour[3] = {1.0f, 0.5f, 0.25f};
        for (std::uint32_t y = 0; y < H; ++y)
            for (std::uint32_t x = 0; x < W; ++x) {
                const float t = float(x) / float(W);
                const float lambert = 1.0f * (1 - t) + rightLambert * t;
                const gpu::Color got = target_->ReadPixel(x, y);
                const float e = 1.5f / 255;  // the interpolation's rounding and the 8-bit store
                EXPECT_NEAR(got.r, colour[0] * lambert, e) << x << "," << y;
                EXPECT_NEAR(got.g, colour[1] * lambert, e) << x << "," << y;
                EXPECT_NEAR(got.b, colour[2] * lambert, e) << x << "," << y;
                EXPECT_NEAR(got.a, 1.0f, 1.0f / 255) << x << "," << y;
            }
    }

    std::uint32_t errorsBefore_ = 0;
    R::ShaderFactory* factory_ = nullptr;
    std::unique_ptr<R::DrawContext> context_;
    R::ModulatedLightSet lights_;
    SG::ReferencePtr<R::LightNode> sun_;
    gpu::Device* device_ = nullptr;
    gpu::Surface* target_ = nullptr;
    R::VertexShader* vs_ = nullptr;
    R::PixelShader* ps_ = nullptr;
    RI::OwnedPtr<RI::VertexDeclaration> declaration_;
};

TEST_F(LitSkinnedScene, EachVertexIsLitByItsSkinnedNormal) {
    const struct {
        const char* name;
        bool skinning;
        float rightWeight;
        float rightLambert;  // of the right edge's normal
    } cases[] = {
        // The turned normal (-sin 60, 0, -cos 60) takes cos 60 of the light.
        {"the right edge wholly on the turned joint", true, 1.0f, 0.5f},
        // Half and half: the normalised mean of the two normals bisects them, cos 30.
        {"the right edge half on each joint", true, 0.5f, std::cos(kTurn / 2)},
        // The switch off: the bind pose, every normal facing the light.
        {"skinning switched off", false, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Draw(c.skinning, c.rightWeight);
        ExpectShading(c.rightLambert);
    }
}

TEST_F(LitSkinnedScene, WithoutItsLightTheMeshIsBlack) {
    // The driver sends the light's bits every draw: with no light the directional bit is off.
    lights_.counts[0] = 0;
    Draw(true, 1.0f);
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            const gpu::Color got = target_->ReadPixel(x, y);
            EXPECT_NEAR(got.r + got.g + got.b, 0.0f, 1e-6f) << x << "," << y;
            EXPECT_NEAR(got.a, 1.0f, 1.0f / 255);
        }
}

// The renderer's own skinned transform program takes its switch from the boolean register
// the skinning switch writes, not from a float register that the world matrix fills.
TEST(SkinningSwitch, TheTransformProgramReadsBooleanRegister0) {
    auto& handle = R::TransformCode::TS_SR_();
    gpu::ShaderConstant constants[32];
    const std::int32_t count =
        gpu::readShaderConstants(handle.GetAddress(), std::uint32_t(handle.GetSize()), constants, 32);
    ASSERT_GT(count, 0);
    bool found = false;
    for (std::int32_t i = 0; i < count; ++i) {
        if (std::string(constants[i].name) != "isSkining") continue;
        found = true;
        EXPECT_EQ(constants[i].registerSet, 0u);  // bool
        EXPECT_EQ(constants[i].registerIndex, 0u);
    }
    EXPECT_TRUE(found);
}

}  // namespace
