// Small scenes drawn through the device on Vulkan, every pixel compared with values worked
// out by hand: Direct3D 9's pixel centres and y direction, constants from their registers,
// vertex elements matched by semantic, blending, depth, culling, scissor, four targets, the
// pipeline cache, and draws that are refused without touching the target.
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>
#include <plat/os/Process.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace gpu = plat::gpu;
namespace probe = plat::gpu::testing;
using gpu::Format;
using gpu::Result;

namespace {

constexpr std::uint32_t W = 8, H = 4;

// Render states by their device numbers.
constexpr std::uint32_t kZEnable = 7, kZWrite = 14, kSrcBlend = 19, kDestBlend = 20, kCull = 22, kZFunc = 23,
                        kBlendEnable = 27, kStencilEnable = 52, kStencilPass = 55, kStencilFunc = 56,
                        kStencilRef = 57, kTwoSided = 185, kCcwStencilPass = 188, kCcwStencilFunc = 189;

const char kProgram[] =
    "float4 colour : register(c0);\n"
    "struct VOut { float4 position : POSITION; float4 tint : COLOR0; float2 uv : TEXCOORD0; };\n"
    "VOut vs(float4 position : POSITION0, float4 tint : COLOR0, float2 uv : TEXCOORD0) {\n"
    "    VOut o; o.position = position; o.tint = tint; o.uv = uv; return o;\n"
    "}\n"
    // The pixel program declares its inputs in another order than the vertex program writes them.
    "float4 flat(float2 uv : TEXCOORD0, float4 tint : COLOR0) : COLOR0 { return colour; }\n"
    "sampler3D volume : register(s1);\n"
    "float4 volumed(float2 uv : TEXCOORD0, float4 tint : COLOR0) : COLOR0 { return tex3D(volume, float3(uv, tint.a)); }\n"
    "samplerCUBE sky : register(s2);\n"
    "float4 cubed(float2 uv : TEXCOORD0, float4 tint : COLOR0) : COLOR0 { return texCUBE(sky, tint.rgb * 2 - 1); }\n"
    "int4 steps;\n"
    "float4 counted(float2 uv : TEXCOORD0, float4 tint : COLOR0) : COLOR0 { return float4(steps) / 255.0; }\n"
    "float4 shaded(float2 uv : TEXCOORD0, float4 tint : COLOR0) : COLOR0 { return tint; }\n"
    "sampler2D tex : register(s0);\n"
    "float4 textured(float2 uv : TEXCOORD0, float4 tint : COLOR0) : COLOR0 { return tex2D(tex, uv); }\n"
    "struct Four { float4 a : COLOR0; float4 b : COLOR1; float4 c : COLOR2; float4 d : COLOR3; };\n"
    "Four four(float4 tint : COLOR0) { Four f; f.a = tint; f.b = tint.gbra; f.c = colour; f.d = 1 - tint; return f; }\n";

std::vector<std::uint8_t> compile(const char* entry, const char* profile) {
    std::vector<std::uint8_t> code;
    std::string errors;
    EXPECT_TRUE(gpu::compileShader(kProgram, sizeof kProgram - 1, nullptr, nullptr, entry, profile, &code, &errors))
        << errors;
    return code;
}

struct Vertex {
    float x, y, z, w;
    std::uint32_t colour;  // a D3DCOLOR: 0xAARRGGBB
    float u, v;
};

const gpu::VertexElement kElements[] = {{0, 0, gpu::decl::kFloat4, 0, gpu::decl::kPosition, 0},
                                        {0, 16, gpu::decl::kColor, 0, gpu::decl::kColorUsage, 0},
                                        {0, 20, gpu::decl::kFloat2, 0, gpu::decl::kTexCoord, 0},
                                        {0xFF, 0, gpu::decl::kUnused, 0, 0, 0}};

// Clip-space x and y of the window position (Direct3D: centres on whole pixels, y down).
float clipX(float x) { return x / (W / 2.0f) - 1.0f; }
float clipY(float y) { return 1.0f - y / (H / 2.0f); }

// A rectangle of the window from (left, top) to (right, bottom) as a two-triangle strip,
// clockwise on the screen (the front face).
std::vector<Vertex> quad(float left, float top, float right, float bottom, float z, std::uint32_t colour) {
    return {{clipX(left), clipY(top), z, 1, colour, 0, 0},
            {clipX(right), clipY(top), z, 1, colour, 1, 0},
            {clipX(left), clipY(bottom), z, 1, colour, 0, 1},
            {clipX(right), clipY(bottom), z, 1, colour, 1, 1}};
}

class VulkanScenes : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        // Under the validation layer (VIREO_VULKAN_VALIDATION=1) no scene may draw an error.
        validationErrors = gpu::vulkan::validationErrors();
        gpu::setBackend(gpu::Backend::Vulkan);
        gpu::PresentParameters p;
        p.backBufferWidth = W;
        p.backBufferHeight = H;
        p.backBufferFormat = Format::A8R8G8B8;
        ASSERT_EQ(gpu::createDevice(false, p, &device), Result::Ok);
        ASSERT_EQ(device->GetBackBuffer(&target), Result::Ok);
        const auto vsCode = compile("vs", "vs_3_0");
        const auto flatCode = compile("flat", "ps_3_0");
        const auto shadedCode = compile("shaded", "ps_3_0");
        ASSERT_EQ(device->CreateVertexShader(vsCode.data(), std::uint32_t(vsCode.size()), &vs), Result::Ok);
        ASSERT_EQ(device->CreatePixelShader(flatCode.data(), std::uint32_t(flatCode.size()), &flat), Result::Ok);
        ASSERT_EQ(device->CreatePixelShader(shadedCode.data(), std::uint32_t(shadedCode.size()), &shaded), Result::Ok);
        ASSERT_EQ(device->CreateVertexDeclaration(kElements, &declaration), Result::Ok);
        device->SetVertexDeclaration(declaration);
        device->SetVertexShader(vs);
        device->SetPixelShader(flat);
        device->SetRenderState(kZEnable, 0);
        device->SetRenderState(kCull, 1);
        ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 0, 1}, 1.0f, 0), Result::Ok);
        ASSERT_EQ(device->BeginScene(), Result::Ok);
    }
    void TearDown() override {
        if (device) {
            device->EndScene();
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetVertexDeclaration(nullptr);
        }
        for (gpu::Resource* r : std::initializer_list<gpu::Resource*>{vs, flat, shaded, declaration})
            if (r) r->Release();
        if (device) device->Release();
        gpu::setBackend(gpu::Backend::Automatic);
        EXPECT_EQ(gpu::vulkan::validationErrors(), validationErrors);
    }
    void colour(float r, float g, float b, float a) {
        const float c[4] = {r, g, b, a};
        device->SetPixelShaderConstantF(0, c, 1);
    }
    Result draw(const std::vector<Vertex>& v, gpu::PrimitiveType type = gpu::PrimitiveType::TriangleStrip) {
        const std::uint32_t primitives = type == gpu::PrimitiveType::TriangleStrip ? std::uint32_t(v.size() - 2)
                                                                                   : std::uint32_t(v.size() / 3);
        return device->DrawPrimitiveUP(type, primitives, v.data(), sizeof(Vertex));
    }
    // Every pixel: inside(x, y) decides between two expected colours.
    template <class Inside>
    void expectPixels(gpu::Surface* s, Inside inside, gpu::Color in, gpu::Color out, float eps = 1.0f / 255) {
        for (std::uint32_t y = 0; y < s->GetDesc().height; ++y)
            for (std::uint32_t x = 0; x < s->GetDesc().width; ++x) {
                const gpu::Color want = inside(x, y) ? in : out;
                const gpu::Color got = s->ReadPixel(x, y);
                EXPECT_TRUE(std::fabs(got.r - want.r) <= eps && std::fabs(got.g - want.g) <= eps &&
                            std::fabs(got.b - want.b) <= eps && std::fabs(got.a - want.a) <= eps)
                    << "pixel " << x << "," << y << " is " << got.r << " " << got.g << " " << got.b << " " << got.a
                    << ", expected " << want.r << " " << want.g << " " << want.b << " " << want.a;
            }
    }

    gpu::Device* device = nullptr;
    gpu::Surface* target = nullptr;
    gpu::Shader *vs = nullptr, *flat = nullptr, *shaded = nullptr;
    gpu::VertexDeclaration* declaration = nullptr;
    std::uint32_t validationErrors = 0;
};

TEST(VulkanValidation, TheLayerIsOnWhenAskedFor) {
    const char* asked = std::getenv("VIREO_VULKAN_VALIDATION");
    const bool on = asked && asked[0] == '1';
    ASSERT_TRUE(gpu::vulkan::context().ready()) << gpu::vulkan::context().error;
    EXPECT_EQ(gpu::vulkan::context().validation, on);
}

// Pixel centres 2..5 across and 1..2 down are inside the rectangle from (1.5, 0.5) to (5.5, 2.5).
bool inQuad(std::uint32_t x, std::uint32_t y) { return x >= 2 && x <= 5 && y >= 1 && y <= 2; }

TEST_F(VulkanScenes, AFlatQuadCoversThePixelsWhoseCentresItHoldsInItsConstantColour) {
    colour(0.2f, 0.4f, 0.6f, 0.8f);
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    expectPixels(target, inQuad, {0.2f, 0.4f, 0.6f, 0.8f}, {0, 0, 0, 1});
}

TEST_F(VulkanScenes, VertexColoursReachThePixelProgramBySemantic) {
    device->SetPixelShader(shaded);
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0x80FF4000u)), Result::Ok);
    expectPixels(target, inQuad, {1.0f, 64 / 255.0f, 0.0f, 128 / 255.0f}, {0, 0, 0, 1});
    // The same through a vertex buffer and 16-bit indices: a triangle list of the quad.
    const std::vector<Vertex> v = quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0xFF00FF00u);
    gpu::Buffer* vb = nullptr;
    gpu::Buffer* ib = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(std::uint32_t(v.size() * sizeof(Vertex)), 0, gpu::Pool::Managed, &vb), Result::Ok);
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, false, gpu::Pool::Managed, &ib), Result::Ok);
    void* bytes = nullptr;
    vb->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, v.data(), v.size() * sizeof(Vertex));
    vb->Unlock();
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ib->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, indices, sizeof indices);
    ib->Unlock();
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    ASSERT_EQ(device->DrawIndexedPrimitive(gpu::PrimitiveType::TriangleList, 0, 0, 4, 0, 2), Result::Ok);
    expectPixels(target, [](std::uint32_t, std::uint32_t) { return true; }, {0, 1, 0, 1}, {});
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

// Draws of one frame share the device's copy of an unchanged vertex buffer and the block of
// unchanged constants; a buffer locked and written between two draws, and constants set
// between them, reach the second draw, and the first keeps what it was given.
TEST_F(VulkanScenes, DrawsOfOneFrameSeeEachChangeOfABufferAndOfTheConstants) {
    const std::vector<Vertex> left = quad(-0.5f, -0.5f, 3.5f, 3.5f, 0.5f, 0);
    const std::vector<Vertex> right = quad(3.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0);
    gpu::Buffer* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(std::uint32_t(left.size() * sizeof(Vertex)), 0, gpu::Pool::Managed, &vb),
              Result::Ok);
    auto fill = [&](const std::vector<Vertex>& v) {
        void* bytes = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), Result::Ok);
        std::memcpy(bytes, v.data(), v.size() * sizeof(Vertex));
        vb->Unlock();
    };
    fill(left);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    colour(1, 0, 0, 1);
    ASSERT_EQ(device->DrawPrimitive(gpu::PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    // The same buffer and constants again (one copy of each serves both draws), then the
    // buffer changes under the same constants, then the constants change.
    ASSERT_EQ(device->DrawPrimitive(gpu::PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    fill(right);
    ASSERT_EQ(device->DrawPrimitive(gpu::PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    colour(0, 0, 1, 1);
    fill(left);
    device->SetRenderState(kBlendEnable, 1);
    device->SetRenderState(kSrcBlend, 2);   // one
    device->SetRenderState(kDestBlend, 2);  // one: blue adds to the red on the left
    ASSERT_EQ(device->DrawPrimitive(gpu::PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    device->SetRenderState(kBlendEnable, 0);
    expectPixels(target, [](std::uint32_t x, std::uint32_t) { return x < 4; }, {1, 0, 1, 1}, {1, 0, 0, 1});
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// Draws of one frame with the same textures share one texture set; another texture on the
// sampler makes another, and the first draw keeps its own.
TEST_F(VulkanScenes, DrawsOfOneFrameSampleTheTexturesEachWasGiven) {
    const auto code = compile("textured", "ps_3_0");
    gpu::Shader* textured = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code.data(), std::uint32_t(code.size()), &textured), Result::Ok);
    gpu::Texture* textures[2] = {};
    const std::uint32_t texels[2] = {0xFFFF0000u, 0xFF00FF00u};  // red, green
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, &textures[i]), Result::Ok);
        gpu::LockedRect locked{};
        ASSERT_EQ(textures[i]->LockRect(0, &locked, nullptr, 0), Result::Ok);
        std::memcpy(locked.bits, &texels[i], 4);
        textures[i]->UnlockRect(0);
    }
    device->SetPixelShader(textured);
    device->SetTexture(0, textures[0]);
    ASSERT_EQ(draw(quad(-0.5f, -0.5f, 1.5f, 3.5f, 0.5f, 0)), Result::Ok);
    ASSERT_EQ(draw(quad(1.5f, -0.5f, 3.5f, 3.5f, 0.5f, 0)), Result::Ok);  // the same set again
    device->SetTexture(0, textures[1]);
    ASSERT_EQ(draw(quad(3.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0)), Result::Ok);
    expectPixels(target, [](std::uint32_t x, std::uint32_t) { return x < 4; }, {1, 0, 0, 1}, {0, 1, 0, 1});
    device->SetTexture(0, nullptr);
    device->SetPixelShader(flat);
    for (gpu::Texture* t : textures) t->Release();
    textured->Release();
}

// A texture the device draws into is sampled as it stands at each draw: drawn red, sampled,
// drawn green and sampled again within one frame, the two draws show red and green; an opaque
// format's texture reads alpha 1 whatever was drawn into it.
TEST_F(VulkanScenes, ATextureTheDeviceDrewIntoIsSampledAsItStandsAtEachDraw) {
    const auto code = compile("textured", "ps_3_0");
    gpu::Shader* textured = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code.data(), std::uint32_t(code.size()), &textured), Result::Ok);
    gpu::Texture *drawn = nullptr, *opaque = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, gpu::kUsageRenderTarget, Format::A8R8G8B8, gpu::Pool::Default, &drawn),
              Result::Ok);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, gpu::kUsageRenderTarget, Format::X8R8G8B8, gpu::Pool::Default, &opaque),
              Result::Ok);
    gpu::Surface* level = drawn->GetSurfaceLevel(0);
    gpu::Surface* opaqueLevel = opaque->GetSurfaceLevel(0);
    const std::uint32_t skipped = probe::skippedDraws();
    auto show = [&](gpu::Texture* texture, float left, float right) {
        device->SetRenderTarget(0, target);
        device->SetPixelShader(textured);
        device->SetTexture(0, texture);
        ASSERT_EQ(draw(quad(left, -0.5f, right, 3.5f, 0.5f, 0)), Result::Ok);
        device->SetTexture(0, nullptr);
    };
    // quad() covers W x H of clip space: into the 4 x 4 texture it covers its left half only, so
    // the quads drawn into the textures are made to span their whole width.
    auto fillWhole = [&](gpu::Surface* into, float r, float g, float b, float a) {
        device->SetRenderTarget(0, into);
        device->SetPixelShader(flat);
        colour(r, g, b, a);
        const std::vector<Vertex> whole = {{-1, 1, 0.5f, 1, 0, 0, 0}, {1, 1, 0.5f, 1, 0, 1, 0},
                                           {-1, -1, 0.5f, 1, 0, 0, 1}, {1, -1, 0.5f, 1, 0, 1, 1}};
        ASSERT_EQ(draw(whole), Result::Ok);
    };
    fillWhole(level, 1, 0, 0, 1);
    show(drawn, -0.5f, 1.5f);
    fillWhole(level, 0, 1, 0, 1);
    show(drawn, 1.5f, 3.5f);
    fillWhole(opaqueLevel, 0, 0, 1, 0.25f);
    show(opaque, 3.5f, 7.5f);
    EXPECT_EQ(probe::skippedDraws(), skipped) << probe::lastSkippedDraw();
    const gpu::Color expected[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            const gpu::Color want = expected[x < 2 ? 0 : x < 4 ? 1 : 2], got = target->ReadPixel(x, y);
            EXPECT_TRUE(std::fabs(got.r - want.r) < 1e-3f && std::fabs(got.g - want.g) < 1e-3f &&
                        std::fabs(got.b - want.b) < 1e-3f && std::fabs(got.a - want.a) < 1e-3f)
                << "pixel " << x << "," << y << " is " << got.r << " " << got.g << " " << got.b << " " << got.a;
        }
    device->SetPixelShader(flat);
    level->Release();
    opaqueLevel->Release();
    drawn->Release();
    opaque->Release();
    textured->Release();
}

// A PNG file ImageMagick writes from arguments (ending in the output format prefix); empty,
// with a failure, when the tool fails.
std::vector<std::uint8_t> magickPng(const std::string& arguments) {
    char folder[] = "/tmp/vireo_scene_png_XXXXXX";
    if (!mkdtemp(folder)) return ADD_FAILURE() << "no scratch folder", std::vector<std::uint8_t>{};
    const std::string path = std::string(folder) + "/out.png";
    const int status = std::system(("convert " + arguments + path).c_str());
    std::vector<std::uint8_t> bytes;
    if (FILE* f = status == 0 ? std::fopen(path.c_str(), "rb") : nullptr) {
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(std::uint8_t(c));
        std::fclose(f);
    }
    std::remove(path.c_str());
    std::remove(folder);
    if (bytes.empty()) ADD_FAILURE() << "ImageMagick's convert failed (status " << status << ")";
    return bytes;
}

// The demo's textures are ImageMagick gradients at 16 bits a channel without gamma chunks: drawn,
// a texel reaches the target as the colour in the file, at 8 or 16 bits alike.
TEST_F(VulkanScenes, ATexelOfAPngFileIsDrawnAsTheColourInTheFile) {
    const auto code = compile("textured", "ps_3_0");
    gpu::Shader* textured = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code.data(), std::uint32_t(code.size()), &textured), Result::Ok);
    device->SetPixelShader(textured);
    for (const char* depth : {"-depth 8 PNG24:", "-depth 16 PNG48:"}) {
        SCOPED_TRACE(depth);
        const std::vector<std::uint8_t> png =
            magickPng(std::string("-size 1x1 xc:'#4a7a30' xc:'#c08050' +append -strip ") + depth);
        if (png.empty()) continue;
        gpu::Texture* texture = nullptr;
        ASSERT_EQ(device->CreateTextureFromFileInMemory(png.data(), std::uint32_t(png.size()), gpu::Pool::Managed,
                                                        &texture),
                  Result::Ok);
        device->SetTexture(0, texture);
        device->SetSamplerState(0, 5, 1);  // point filtering: each half shows one texel
        device->SetSamplerState(0, 6, 1);
        ASSERT_EQ(draw(quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0)), Result::Ok);
        expectPixels(target, [](std::uint32_t x, std::uint32_t) { return x < 4; },
                     {0x4a / 255.0f, 0x7a / 255.0f, 0x30 / 255.0f, 1}, {0xc0 / 255.0f, 0x80 / 255.0f, 0x50 / 255.0f, 1});
        device->SetTexture(0, nullptr);
        texture->Release();
    }
    device->SetPixelShader(flat);
    textured->Release();
}

TEST_F(VulkanScenes, AlphaBlendsOverWhatIsThere) {
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {1, 0, 0, 1}, 1.0f, 0), Result::Ok);
    device->SetRenderState(kBlendEnable, 1);
    device->SetRenderState(kSrcBlend, 5);   // source alpha
    device->SetRenderState(kDestBlend, 6);  // one minus source alpha
    colour(0.0f, 1.0f, 1.0f, 0.25f);
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    // 0.25 * (0, 1, 1, 0.25) + 0.75 * (1, 0, 0, 1)
    expectPixels(target, inQuad, {0.75f, 0.25f, 0.25f, 0.8125f}, {1, 0, 0, 1});
}

// Direct3D compares alpha in 8 bits: an alpha of 128 / 255 against the reference 128 sits
// exactly on the boundary, where each function keeps or drops the quad.
TEST_F(VulkanScenes, AlphaTestKeepsOrDropsPixelsAtTheBoundaryValue) {
    constexpr std::uint32_t kAlphaTestEnable = 15, kAlphaRef = 24, kAlphaFunc = 25;
    struct Case {
        std::uint32_t function, reference;
        bool drawn;
    };
    const Case cases[] = {{7, 128, true},  {5, 128, false}, {5, 127, true},  {2, 128, false}, {2, 129, true},
                          {4, 128, true},  {4, 127, false}, {3, 128, true},  {3, 127, false}, {6, 128, false},
                          {6, 129, true},  {1, 0, false},   {8, 255, true}};
    device->SetRenderState(kAlphaTestEnable, 1);
    colour(0.0f, 1.0f, 0.0f, 128 / 255.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE("function " + std::to_string(c.function) + ", reference " + std::to_string(c.reference));
        ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 0, 1}, 1.0f, 0), Result::Ok);
        device->SetRenderState(kAlphaFunc, c.function);
        device->SetRenderState(kAlphaRef, c.reference);
        ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
        expectPixels(target, [&](std::uint32_t x, std::uint32_t y) { return c.drawn && inQuad(x, y); },
                     {0, 1, 0, 128 / 255.0f}, {0, 0, 0, 1});
    }
    // Off, the test drops nothing.
    device->SetRenderState(kAlphaTestEnable, 0);
    device->SetRenderState(kAlphaFunc, 1);
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    expectPixels(target, inQuad, {0, 1, 0, 128 / 255.0f}, {0, 0, 0, 1});
}

TEST_F(VulkanScenes, DepthTestsKeepTheNearerOrTheFartherAsTheFunctionSays) {
    gpu::Surface* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(W, H, Format::D24S8, 0, &depth), Result::Ok);
    device->SetDepthStencilSurface(depth);
    struct Case {
        std::uint32_t function;
        gpu::Color expected;  // where both quads cover
    };
    const Case cases[] = {{2, {1, 0, 0, 1}},   // less: the first, nearer quad stays
                          {5, {0, 0, 1, 1}}};  // greater: the second, farther quad replaces it
    for (const Case& c : cases) {
        ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearDepth, {0, 0, 0, 1},
                                c.function == 2 ? 1.0f : 0.0f, 0),
                  Result::Ok);
        device->SetRenderState(kZEnable, 1);
        device->SetRenderState(kZWrite, 1);
        device->SetRenderState(kZFunc, c.function);
        colour(1, 0, 0, 1);
        ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.25f, 0)), Result::Ok);
        colour(0, 0, 1, 1);
        ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
        expectPixels(target, inQuad, c.expected, {0, 0, 0, 1});
        EXPECT_NEAR(depth->ReadPixel(3, 1).r, c.function == 2 ? 0.25f : 0.5f, 1e-6f);
        EXPECT_NEAR(depth->ReadPixel(0, 0).r, c.function == 2 ? 1.0f : 0.0f, 1e-6f);
    }
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
}

// A clear of the whole target opens a pass that clears as it loads: it still comes after the
// draws before it and before those after it, clears only the aspects it names, and a fill of a
// whole surface does the same.
TEST_F(VulkanScenes, WholeClearsAndFillsKeepTheirPlaceAmongTheDrawsAndTheAspectsTheyDoNotName) {
    gpu::Surface* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(W, H, Format::D24S8, 0, &depth), Result::Ok);
    device->SetDepthStencilSurface(depth);
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearDepth | gpu::kClearStencil, {0, 0, 0, 1},
                            0.25f, 7),
              Result::Ok);
    colour(1, 0, 0, 1);
    ASSERT_EQ(draw(quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0)), Result::Ok);
    // Inside the open pass: the draw before goes, the one after stays.
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 1, 1}, 1.0f, 0), Result::Ok);
    colour(0, 1, 0, 1);
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    expectPixels(target, inQuad, {0, 1, 0, 1}, {0, 0, 1, 1});
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearDepth, {}, 0.75f, 0), Result::Ok);
    EXPECT_NEAR(depth->ReadPixel(2, 1).r, 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ(depth->ReadPixel(2, 1).g, 7.0f);
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearStencil, {}, 0.0f, 3), Result::Ok);
    EXPECT_NEAR(depth->ReadPixel(6, 3).r, 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ(depth->ReadPixel(6, 3).g, 3.0f);
    expectPixels(target, inQuad, {0, 1, 0, 1}, {0, 0, 1, 1});  // the target kept
    // A whole fill after a draw into the same surface.
    colour(1, 1, 0, 1);
    ASSERT_EQ(draw(quad(-0.5f, -0.5f, 3.5f, 3.5f, 0.5f, 0)), Result::Ok);
    ASSERT_EQ(device->ColorFill(target, nullptr, {1, 0, 1, 1}), Result::Ok);
    colour(0, 1, 1, 1);
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    expectPixels(target, inQuad, {0, 1, 1, 1}, {1, 0, 1, 1});
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
}

// Direct3D's depth bias moves depth by its value in depth units at any distance: a quad at
// 0.6 biased by -0.2 lies at 0.4, in front of one at 0.5, on each fixed-point depth format.
TEST_F(VulkanScenes, DepthBiasMovesDepthByItsValueInDepthUnits) {
    constexpr std::uint32_t kDepthBias = 195;
    struct Case {
        Format format;
        float step;  // one unit of the format
    };
    for (const Case c : {Case{Format::D16, 1.0f / 65535}, Case{Format::D24X8, 1.0f / 16777215},
                         Case{Format::D24S8, 1.0f / 16777215}}) {
        SCOPED_TRACE(gpu::formatInfo(c.format).name);
        gpu::Surface* depth = nullptr;
        ASSERT_EQ(device->CreateDepthStencilSurface(W, H, c.format, 0, &depth), Result::Ok);
        device->SetDepthStencilSurface(depth);
        ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearDepth, {0, 0, 0, 1}, 1.0f, 0), Result::Ok);
        device->SetRenderState(kZEnable, 1);
        device->SetRenderState(kZWrite, 1);
        device->SetRenderState(kZFunc, 2);  // less
        colour(1, 0, 0, 1);
        ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
        const float bias = -0.2f;
        std::uint32_t bits;
        std::memcpy(&bits, &bias, 4);
        device->SetRenderState(kDepthBias, bits);
        colour(0, 0, 1, 1);
        ASSERT_EQ(draw(quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.6f, 0)), Result::Ok);
        device->SetRenderState(kDepthBias, 0);
        expectPixels(target, [](std::uint32_t, std::uint32_t) { return true; }, {0, 0, 1, 1}, {});
        EXPECT_NEAR(depth->ReadPixel(3, 1).r, 0.4f, 2 * c.step);
        EXPECT_NEAR(depth->ReadPixel(0, 0).r, 0.4f, 2 * c.step);
        device->SetDepthStencilSurface(nullptr);
        depth->Release();
    }
}

TEST_F(VulkanScenes, CullModesDropTheFacesTheySay) {
    // Clockwise on the screen: top left, top right, bottom left. The reverse is counter-clockwise.
    const std::vector<Vertex> clockwise = {{clipX(-0.5f), clipY(-0.5f), 0.5f, 1, 0, 0, 0},
                                           {clipX(15.5f), clipY(-0.5f), 0.5f, 1, 0, 0, 0},
                                           {clipX(-0.5f), clipY(7.5f), 0.5f, 1, 0, 0, 0}};
    const std::vector<Vertex> counter = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        std::uint32_t cull;
        bool clockwiseDrawn, counterDrawn;
    };
    const Case cases[] = {{1, true, true}, {2, false, true}, {3, true, false}};
    colour(1, 1, 1, 1);
    for (const Case& c : cases) {
        device->SetRenderState(kCull, c.cull);
        for (const auto& [triangle, drawn] : {std::pair{clockwise, c.clockwiseDrawn}, std::pair{counter, c.counterDrawn}}) {
            ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 0, 1}, 1.0f, 0), Result::Ok);
            ASSERT_EQ(draw(triangle, gpu::PrimitiveType::TriangleList), Result::Ok);
            const float v = drawn ? 1.0f : 0.0f;
            EXPECT_NEAR(target->ReadPixel(0, 0).r, v, 1e-6f) << "cull " << c.cull;
        }
    }
}

TEST_F(VulkanScenes, TheScissorRectangleLimitsTheDraw) {
    device->SetRenderState(gpu::kRenderStateScissorTestEnable, 1);
    device->SetScissorRect({3, 0, 5, 2});
    colour(0, 1, 0, 1);
    ASSERT_EQ(draw(quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0)), Result::Ok);
    expectPixels(target, [](std::uint32_t x, std::uint32_t y) { return x >= 3 && x < 5 && y < 2; }, {0, 1, 0, 1},
                 {0, 0, 0, 1});
}

TEST_F(VulkanScenes, TwoSidedStencilCountsFrontAndBackFacesApart) {
    gpu::Surface* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(W, H, Format::D24S8, 0, &depth), Result::Ok);
    device->SetDepthStencilSurface(depth);
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearStencil, {}, 1.0f, 5), Result::Ok);
    device->SetRenderState(kStencilEnable, 1);
    device->SetRenderState(kTwoSided, 1);
    device->SetRenderState(kStencilFunc, 8);     // always
    device->SetRenderState(kStencilPass, 7);     // front faces: increment
    device->SetRenderState(kCcwStencilFunc, 8);  // always
    device->SetRenderState(kCcwStencilPass, 3);  // back faces: replace with the reference
    device->SetRenderState(kStencilRef, 9);
    const std::vector<Vertex> front = quad(-0.5f, -0.5f, 3.5f, 3.5f, 0.5f, 0);
    std::vector<Vertex> back = quad(3.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0);
    std::swap(back[1], back[2]);  // the other winding
    ASSERT_EQ(draw(front), Result::Ok);
    ASSERT_EQ(draw(back), Result::Ok);
    EXPECT_FLOAT_EQ(depth->ReadPixel(1, 1).g, 6.0f);
    EXPECT_FLOAT_EQ(depth->ReadPixel(6, 2).g, 9.0f);
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
}

TEST_F(VulkanScenes, FourTargetsTakeTheirOwnOutputs) {
    const auto fourCode = compile("four", "ps_3_0");
    gpu::Shader* four = nullptr;
    ASSERT_EQ(device->CreatePixelShader(fourCode.data(), std::uint32_t(fourCode.size()), &four), Result::Ok);
    gpu::Surface* targets[4] = {};
    for (std::uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(device->CreateRenderTarget(W, H, Format::A8R8G8B8, 0, &targets[i]), Result::Ok);
        ASSERT_EQ(device->SetRenderTarget(i, targets[i]), Result::Ok);
    }
    device->SetPixelShader(four);
    colour(0.5f, 0.5f, 0.5f, 0.5f);
    ASSERT_EQ(draw(quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0xFF336699u)), Result::Ok);
    const float r = 0x33 / 255.0f, g = 0x66 / 255.0f, b = 0x99 / 255.0f;
    const gpu::Color expected[4] = {{r, g, b, 1}, {g, b, r, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {1 - r, 1 - g, 1 - b, 0}};
    auto everywhere = [](std::uint32_t, std::uint32_t) { return true; };
    for (std::uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectPixels(targets[i], everywhere, expected[i], {}, 1.5f / 255);
    }
    device->SetRenderTarget(0, target);
    for (std::uint32_t i = 1; i < 4; ++i) device->SetRenderTarget(i, nullptr);
    device->SetPixelShader(flat);
    for (gpu::Surface* t : targets) t->Release();
    four->Release();
}

TEST_F(VulkanScenes, TexturesSampleAtTexelCentresWithPointAndLinearFilters) {
    const auto code = compile("textured", "ps_3_0");
    gpu::Shader* textured = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code.data(), std::uint32_t(code.size()), &textured), Result::Ok);
    gpu::Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, &texture), Result::Ok);
    gpu::LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), Result::Ok);
    const std::uint32_t texels[2] = {0xFFFF0000u, 0xFF0000FFu};  // red, blue
    std::memcpy(locked.bits, texels, sizeof texels);
    texture->UnlockRect(0);
    device->SetPixelShader(textured);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, 1, 3);  // clamp u
    device->SetSamplerState(0, 2, 3);  // clamp v
    // The whole target, u from 0 at its left edge to 1 at its right: pixel x reads u = (x + 0.5) / 8.
    const std::vector<Vertex> screen = quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0);
    struct Case {
        std::uint32_t filter;
        float tolerance;
    };
    for (const Case c : {Case{1, 1.0f / 255}, Case{2, 2.0f / 255}}) {
        SCOPED_TRACE(c.filter == 1 ? "point" : "linear");
        device->SetSamplerState(0, 5, c.filter);
        device->SetSamplerState(0, 6, c.filter);
        ASSERT_EQ(draw(screen), Result::Ok);
        for (std::uint32_t x = 0; x < W; ++x) {
            const float u = (float(x) + 0.5f) / W;
            // Texel centres sit at u = 0.25 (red) and 0.75 (blue).
            const float blue = c.filter == 1 ? (u < 0.5f ? 0.0f : 1.0f) : std::clamp((u - 0.25f) / 0.5f, 0.0f, 1.0f);
            const gpu::Color got = target->ReadPixel(x, 2);
            EXPECT_NEAR(got.r, 1.0f - blue, c.tolerance) << x;
            EXPECT_NEAR(got.b, blue, c.tolerance) << x;
            EXPECT_NEAR(got.a, 1.0f, c.tolerance) << x;
        }
    }
    // A change through a lock reaches the device at the next draw.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), Result::Ok);
    const std::uint32_t green[2] = {0xFF00FF00u, 0xFF00FF00u};
    std::memcpy(locked.bits, green, sizeof green);
    texture->UnlockRect(0);
    ASSERT_EQ(draw(screen), Result::Ok);
    EXPECT_NEAR(target->ReadPixel(5, 1).g, 1.0f, 1.0f / 255);
    device->SetTexture(0, nullptr);
    device->SetPixelShader(flat);
    texture->Release();
    textured->Release();
}

TEST_F(VulkanScenes, BorderAddressingReadsEachDrawsOwnBorderColour) {
    // Any colour needs the device's custom border colours, which lavapipe has.
    ASSERT_GT(gpu::vulkan::context().customBorderSamplers, 0u);
    const auto code = compile("textured", "ps_3_0");
    gpu::Shader* textured = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code.data(), std::uint32_t(code.size()), &textured), Result::Ok);
    gpu::Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, &texture), Result::Ok);
    gpu::LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), Result::Ok);
    const std::uint32_t red = 0xFFFF0000u;
    std::memcpy(locked.bits, &red, sizeof red);
    texture->UnlockRect(0);
    device->SetPixelShader(textured);
    device->SetTexture(0, texture);
    for (std::uint32_t state : {1u, 2u}) device->SetSamplerState(0, state, 4);  // border
    device->SetSamplerState(0, 5, 1);
    device->SetSamplerState(0, 6, 1);
    // Each band of two rows reads u from -1 at its left to 1 at its right: the left half
    // outside the texture. One frame, a border colour per band (A8R8G8B8), the standard
    // transparent black among them.
    const std::uint32_t borders[2] = {0x80336699u, 0x00000000u};
    for (std::uint32_t band = 0; band < 2; ++band) {
        device->SetSamplerState(0, 4, borders[band]);
        std::vector<Vertex> v = quad(-0.5f, -0.5f + 2.0f * float(band), 7.5f, 1.5f + 2.0f * float(band), 0.5f, 0);
        for (Vertex& corner : v) corner.u = corner.u * 2.0f - 1.0f;
        ASSERT_EQ(draw(v), Result::Ok);
    }
    device->SetSamplerState(0, 4, 0xFF00FF00u);  // a later colour changes no draw made
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            const std::uint32_t b = borders[y / 2];
            const gpu::Color want = x >= W / 2 ? gpu::Color{1, 0, 0, 1}
                                               : gpu::Color{float((b >> 16) & 0xFF) / 255, float((b >> 8) & 0xFF) / 255,
                                                            float(b & 0xFF) / 255, float(b >> 24) / 255};
            const gpu::Color got = target->ReadPixel(x, y);
            EXPECT_NEAR(got.r, want.r, 1.0f / 255) << x << "," << y;
            EXPECT_NEAR(got.g, want.g, 1.0f / 255) << x << "," << y;
            EXPECT_NEAR(got.b, want.b, 1.0f / 255) << x << "," << y;
            EXPECT_NEAR(got.a, want.a, 1.0f / 255) << x << "," << y;
        }
    device->SetTexture(0, nullptr);
    device->SetPixelShader(flat);
    texture->Release();
    textured->Release();
}

// Draws without programs take the built-in ones: window positions with a reciprocal w and the
// vertex colour; transformed positions (world, then view, then projection) in white; and the
// texture of stage 0 times the vertex colour with the texture's alpha.
TEST_F(VulkanScenes, DrawsWithoutProgramsDoWhatTheFixedFunctionPathDoes) {
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    struct WindowVertex {
        float x, y, z, rhw;
        std::uint32_t colour;
    };
    const gpu::VertexElement windowElements[] = {{0, 0, gpu::decl::kFloat4, 0, gpu::decl::kPositionT, 0},
                                                 {0, 16, gpu::decl::kColor, 0, gpu::decl::kColorUsage, 0},
                                                 {0xFF, 0, gpu::decl::kUnused, 0, 0, 0}};
    gpu::VertexDeclaration* windowDeclaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(windowElements, &windowDeclaration), Result::Ok);
    device->SetVertexDeclaration(windowDeclaration);
    // Direct3D's window positions put pixel centres on whole numbers: 1.5 .. 5.5 holds 2 .. 5.
    // A w of 2 (rhw 0.5) changes nothing on the screen.
    const std::uint32_t tint = 0x80FF4000u;
    const WindowVertex strip[4] = {{1.5f, 0.5f, 0.5f, 0.5f, tint}, {5.5f, 0.5f, 0.5f, 0.5f, tint},
                                   {1.5f, 2.5f, 0.5f, 0.5f, tint}, {5.5f, 2.5f, 0.5f, 0.5f, tint}};
    ASSERT_EQ(device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, strip, sizeof(WindowVertex)), Result::Ok);
    expectPixels(target, inQuad, {1.0f, 64 / 255.0f, 0.0f, 128 / 255.0f}, {0, 0, 0, 1});

    // Positions through the transforms, row vectors: (p + 0.5 in x) x 0.5. The other order,
    // p x 0.5 + 0.5, would land one pixel to the right.
    struct PlainVertex {
        float x, y, z;
    };
    const gpu::VertexElement plainElements[] = {{0, 0, gpu::decl::kFloat3, 0, gpu::decl::kPosition, 0},
                                                {0xFF, 0, gpu::decl::kUnused, 0, 0, 0}};
    gpu::VertexDeclaration* plainDeclaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(plainElements, &plainDeclaration), Result::Ok);
    device->SetVertexDeclaration(plainDeclaration);
    const float world[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    const float projection[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->SetTransform(256, world);
    device->SetTransform(3, projection);
    const std::vector<Vertex> q = quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0);
    PlainVertex plain[4];
    for (int i = 0; i < 4; ++i) plain[i] = {q[std::size_t(i)].x * 2 - 0.5f, q[std::size_t(i)].y, 0.5f};
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 0, 1}, 1.0f, 0), Result::Ok);
    ASSERT_EQ(device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, plain, sizeof(PlainVertex)), Result::Ok);
    expectPixels(target, inQuad, {1, 1, 1, 1}, {0, 0, 0, 1});

    // Stage 0's texture modulates the vertex colour and gives the alpha.
    gpu::Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, &texture), Result::Ok);
    gpu::LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), Result::Ok);
    const std::uint32_t texel = 0x80FF8040u;
    std::memcpy(locked.bits, &texel, 4);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->SetTransform(256, identity);
    device->SetTransform(3, identity);
    device->SetVertexDeclaration(declaration);
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 0, 1}, 1.0f, 0), Result::Ok);
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0xFF808080u)), Result::Ok);
    const float grey = 128 / 255.0f;
    expectPixels(target, inQuad, {grey, grey * 0x80 / 255.0f, grey * 0x40 / 255.0f, 0x80 / 255.0f}, {0, 0, 0, 1});
    device->SetTexture(0, nullptr);
    texture->Release();
    device->SetVertexDeclaration(declaration);
    windowDeclaration->Release();
    plainDeclaration->Release();
}

// A constant the table puts in the integer registers reads them, whatever the float register
// of the same number holds.
TEST_F(VulkanScenes, IntegerConstantsComeFromTheIntegerRegisters) {
    const auto code = compile("counted", "ps_3_0");
    gpu::ShaderConstant constants[4];
    ASSERT_EQ(gpu::readShaderConstants(code.data(), std::uint32_t(code.size()), constants, 4), 1);
    constants[0].registerSet = 1;  // int4 registers
    constants[0].registerIndex = 3;
    std::vector<std::uint32_t> payload;
    ASSERT_TRUE(gpu::shaderBlobPayload(code.data(), std::uint32_t(code.size()), &payload));
    const std::vector<std::uint8_t> blob = gpu::writeShaderBlob(true, {constants[0]}, payload);
    gpu::Shader* counted = nullptr;
    ASSERT_EQ(device->CreatePixelShader(blob.data(), std::uint32_t(blob.size()), &counted), Result::Ok);
    device->SetPixelShader(counted);
    const float floats[4] = {200, 200, 200, 200};
    device->SetPixelShaderConstantF(3, floats, 1);
    const std::int32_t ints[8] = {0, 0, 0, 0, 51, 102, 153, 255};
    ASSERT_EQ(device->SetPixelShaderConstantI(2, ints, 2), Result::Ok);
    EXPECT_EQ(device->SetPixelShaderConstantI(15, ints, 2), Result::InvalidCall);  // past register 15
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    expectPixels(target, inQuad, {0.2f, 0.4f, 0.6f, 1.0f}, {0, 0, 0, 1});
    bool journalled = false;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetPixelShaderConstantInt && e.index == 2)
            journalled = e.floats == std::vector<float>{0, 0, 0, 0, 51, 102, 153, 255};
    EXPECT_TRUE(journalled);
    device->SetPixelShader(flat);
    counted->Release();
}

// A frame is presented without waiting for the device; a program and a texture its draws
// use are released at once: their device objects go only after the frame is done, and the
// device goes on drawing.
TEST_F(VulkanScenes, ProgramsAndTexturesReleasedWhileTheirFrameRunsOutliveIt) {
    const auto code = compile("textured", "ps_3_0");
    gpu::Shader* textured = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code.data(), std::uint32_t(code.size()), &textured), Result::Ok);
    gpu::Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, &texture), Result::Ok);
    gpu::LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), Result::Ok);
    const std::uint32_t blue = 0xFF0000FFu;
    std::memcpy(locked.bits, &blue, 4);
    texture->UnlockRect(0);
    device->SetPixelShader(textured);
    device->SetTexture(0, texture);
    const std::vector<Vertex> v = quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(draw(v), Result::Ok);
    ASSERT_EQ(device->EndScene(), Result::Ok);
    ASSERT_EQ(device->Present(nullptr, nullptr, false, true), Result::Ok);
    device->SetPixelShader(flat);
    device->SetTexture(0, nullptr);
    EXPECT_EQ(textured->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
    ASSERT_EQ(device->BeginScene(), Result::Ok);
    expectPixels(target, [](std::uint32_t, std::uint32_t) { return true; }, {0, 0, 1, 1}, {});
    colour(1, 0, 0, 1);
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    expectPixels(target, inQuad, {1, 0, 0, 1}, {0, 0, 1, 1});
}

// Frames presented back to back, with nothing read in between, run while the next is recorded:
// each frame's first draw keeps its own vertices and texture set while the frame that last used
// the same memory is let go (this is how the game draws).
TEST_F(VulkanScenes, FramesPresentedBackToBackKeepTheirFirstDrawsVerticesAndTextures) {
    const auto code = compile("textured", "ps_3_0");
    gpu::Shader* textured = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code.data(), std::uint32_t(code.size()), &textured), Result::Ok);
    gpu::Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, &texture), Result::Ok);
    gpu::LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), Result::Ok);
    const std::uint32_t green = 0xFF00FF00u;
    std::memcpy(locked.bits, &green, 4);
    texture->UnlockRect(0);
    const int kFrames = 6;
    for (int frame = 0; frame < kFrames; ++frame) {
        // No clear and no upload: the frame's first command is the draw (the texture covers the
        // whole target).
        if (frame > 0) {
            ASSERT_EQ(device->BeginScene(), Result::Ok);
        }
        device->SetPixelShader(textured);
        device->SetTexture(0, texture);
        ASSERT_EQ(draw(quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0)), Result::Ok);
        device->SetPixelShader(flat);
        device->SetTexture(0, nullptr);
        colour(1, 0, 0, 1);
        ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
        ASSERT_EQ(device->EndScene(), Result::Ok);
        if (frame + 1 < kFrames) {
            ASSERT_EQ(device->Present(nullptr, nullptr, false, true), Result::Ok);
        }
    }
    // The last frame, read back: the texture's colour over the whole target, the red quad on it.
    expectPixels(target, inQuad, {1, 0, 0, 1}, {0, 1, 0, 1});
    ASSERT_EQ(device->BeginScene(), Result::Ok);
    texture->Release();
    textured->Release();
}

// A volume's slices and a cube's faces are sampled where their coordinates point: the slice
// by w (0.25 the first of two, 0.75 the second), the face by the direction's longest axis.
TEST_F(VulkanScenes, VolumeAndCubeTexturesSampleTheirSlicesAndFaces) {
    const auto volumeCode = compile("volumed", "ps_3_0");
    const auto cubeCode = compile("cubed", "ps_3_0");
    gpu::Shader *volumed = nullptr, *cubed = nullptr;
    ASSERT_EQ(device->CreatePixelShader(volumeCode.data(), std::uint32_t(volumeCode.size()), &volumed), Result::Ok);
    ASSERT_EQ(device->CreatePixelShader(cubeCode.data(), std::uint32_t(cubeCode.size()), &cubed), Result::Ok);
    gpu::VolumeTexture* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 1, 2, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, &volume), Result::Ok);
    gpu::LockedBox box{};
    ASSERT_EQ(volume->LockBox(0, &box, 0), Result::Ok);
    const std::uint32_t slice0[2] = {0xFFFF0000u, 0xFF00FF00u}, slice1[2] = {0xFF0000FFu, 0xFFFFFFFFu};
    std::memcpy(box.bits, slice0, 8);
    std::memcpy(static_cast<std::uint8_t*>(box.bits) + box.slicePitch, slice1, 8);
    volume->UnlockBox(0);
    gpu::CubeTexture* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(1, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, &cube), Result::Ok);
    const std::uint32_t faces[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    for (std::uint32_t f = 0; f < 6; ++f) {
        gpu::LockedRect locked{};
        ASSERT_EQ(cube->LockRect(f, 0, &locked, nullptr, 0), Result::Ok);
        std::memcpy(locked.bits, &faces[f], 4);
        cube->UnlockRect(f, 0);
    }
    for (std::uint32_t sampler : {1u, 2u})
        for (std::uint32_t state : {1u, 2u, 3u}) device->SetSamplerState(sampler, state, 3);  // clamp
    ASSERT_EQ(device->SetVolumeTexture(1, volume), Result::Ok);
    ASSERT_EQ(device->SetCubeTexture(2, cube), Result::Ok);
    EXPECT_EQ(device->GetTexture(1), nullptr);
    device->SetPixelShader(volumed);
    auto colourOf = [](std::uint32_t argb) {
        return gpu::Color{float((argb >> 16) & 255) / 255, float((argb >> 8) & 255) / 255, float(argb & 255) / 255,
                          float(argb >> 24) / 255};
    };
    const auto left = [](std::uint32_t x, std::uint32_t) { return x < 4; };
    // u = (x + 0.5) / 8: texel 0 left of the middle, texel 1 right of it.
    ASSERT_EQ(draw(quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0x40000000u)), Result::Ok);
    expectPixels(target, left, colourOf(slice0[0]), colourOf(slice0[1]));
    ASSERT_EQ(draw(quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0xC0000000u)), Result::Ok);
    expectPixels(target, left, colourOf(slice1[0]), colourOf(slice1[1]));
    device->SetPixelShader(cubed);
    struct Direction {
        std::uint32_t tint;  // rgb * 2 - 1 is the direction
        std::uint32_t face;
    };
    for (const Direction d : {Direction{0xFFFF8080u, 0}, Direction{0xFF008080u, 1}, Direction{0xFF80FF80u, 2},
                              Direction{0xFF800080u, 3}, Direction{0xFF8080FFu, 4}, Direction{0xFF808000u, 5}}) {
        SCOPED_TRACE(d.face);
        ASSERT_EQ(draw(quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, d.tint)), Result::Ok);
        expectPixels(target, [](std::uint32_t, std::uint32_t) { return true; }, colourOf(faces[d.face]), {});
    }
    device->SetPixelShader(flat);
    device->SetVolumeTexture(1, nullptr);
    device->SetCubeTexture(2, nullptr);
    EXPECT_EQ(volume->Release(), 0u);
    EXPECT_EQ(cube->Release(), 0u);
    volumed->Release();
    cubed->Release();
}

TEST_F(VulkanScenes, TheSameStateMakesItsPipelineOnce) {
    colour(1, 1, 1, 1);
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    const std::uint32_t made = gpu::vulkan::pipelinesCreated();
    for (int i = 0; i < 10; ++i) {
        colour(float(i) / 10, 0, 0, 1);  // constants are not pipeline state
        ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    }
    EXPECT_EQ(gpu::vulkan::pipelinesCreated(), made);
    device->SetRenderState(kBlendEnable, 1);
    ASSERT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    EXPECT_EQ(gpu::vulkan::pipelinesCreated(), made + 1);
}

TEST_F(VulkanScenes, DrawsThatCannotBePerformedAreSkippedWithOneReport) {
    plat::os::testing::DebugOutputCapture capture;
    colour(1, 1, 1, 1);
    // A pixel program whose blob carries no SPIR-V.
    const std::vector<std::uint8_t> empty = gpu::writeShaderBlob(true, {}, {1, 2, 3});
    gpu::Shader* broken = nullptr;
    ASSERT_EQ(device->CreatePixelShader(empty.data(), std::uint32_t(empty.size()), &broken), Result::Ok);
    device->SetPixelShader(broken);
    EXPECT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    EXPECT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    device->SetPixelShader(flat);
    // A constant table that names a register past the pixel program's 224.
    gpu::ShaderConstant far{};
    std::strcpy(far.name, "colour");
    far.registerSet = 2;
    far.registerIndex = 230;
    far.registerCount = 1;
    far.elements = 1;
    const auto flatCode = compile("flat", "ps_3_0");
    std::vector<std::uint32_t> payload;
    ASSERT_TRUE(gpu::shaderBlobPayload(flatCode.data(), std::uint32_t(flatCode.size()), &payload));
    const std::vector<std::uint8_t> farCode = gpu::writeShaderBlob(true, {far}, payload);
    gpu::Shader* farShader = nullptr;
    ASSERT_EQ(device->CreatePixelShader(farCode.data(), std::uint32_t(farCode.size()), &farShader), Result::Ok);
    device->SetPixelShader(farShader);
    EXPECT_EQ(draw(quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0)), Result::Ok);
    device->SetPixelShader(flat);
    // A vertex buffer shorter than the draw reads.
    gpu::Buffer* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(2 * sizeof(Vertex), 0, gpu::Pool::Managed, &vb), Result::Ok);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    EXPECT_EQ(device->DrawPrimitive(gpu::PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    // Indices past the vertices the caller gave.
    const std::vector<Vertex> v = quad(1.5f, 0.5f, 5.5f, 2.5f, 0.5f, 0);
    const std::uint16_t indices[3] = {0, 1, 7};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, 4, 1, indices, false, v.data(),
                                             sizeof(Vertex)),
              Result::Ok);
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
    expectPixels(target, [](std::uint32_t, std::uint32_t) { return false; }, {}, {0, 0, 0, 1});
    const std::string text = capture.Text();
    auto count = [&](const char* what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("no SPIR-V"), 1u) << text;
    EXPECT_EQ(count("out of range"), 1u) << text;
    EXPECT_EQ(count("fewer vertices than the draw reads"), 2u) << text;
    // The journal still has every draw.
    std::size_t draws = 0;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::Draw || e.op == probe::Op::DrawUser || e.op == probe::Op::DrawIndexedUser) ++draws;
    EXPECT_EQ(draws, 5u);
    broken->Release();
    farShader->Release();
}

}  // namespace
