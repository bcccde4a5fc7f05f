/*
 * Builds the renderer's shared GPU objects in one constructor and tears them down in reverse in
 * the destructor. The constructor publishes the object first, then makes the shader pairs and the
 * default textures, registers the node factories, and last generates the patterned textures on the
 * CPU and uploads them. The dither table feeds two of those textures, so a change to it alters
 * both. Code elsewhere reaches the result through GetRendererResources.
 */
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>

#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Dw/RenderInterface/BuiltinShaderCode.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPackNode.h>
#include <Kiva/Engine/Dw/Renderer/MeshSubStreamNode.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {

RendererResources* gResources = nullptr;

// A texel written as a 32-bit value is 0xAARRGGBB, so on a little-endian machine its bytes lie in
// memory as B, G, R, A.
constexpr std::uint32_t kFormat = 4;  // A8R8G8B8
constexpr std::uint32_t kPool = 2;

const Mem::AllocTag& Tag() {
    static const Mem::AllocTag tag = Mem::MakeTag("Kiva.Dw.Renderer");
    return tag;
}

// Makes a single-level texture and fills it from tightly packed four-byte texels; null when
// creation fails, in which case nothing is uploaded.
RI::Texture* MakeTexture(std::uint32_t width, std::uint32_t height, const void* texels) {
    RI::Texture* texture = RI::CreateTexture(width, height, 1, 0, kFormat, kPool);
    if (texture) RI::UpdateLevel(texture, 0, 0, kFormat, texels);
    return texture;
}

// Takes the pointer by reference so that the member itself is cleared and cannot be left dangling.
template <class Shader>
void Destroy(Shader*& shader) {
    delete shader;
    shader = nullptr;
}

}  // namespace

// The order matters: GetBlackTexture relies on row 1 being the opaque black.
const std::uint8_t RendererResources::kDefaultTexels[kDefaultTextureCount][4] = {
    {0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0xFF}, {0x80, 0x80, 0x80, 0xFF}, {0x00, 0x00, 0x00, 0x00},
    {0x80, 0x80, 0x80, 0xFF}};

const std::uint8_t RendererResources::kDither[kDitherSize][kDitherSize] = {
    {0xF8, 0x78, 0xD8, 0x58}, {0x38, 0xB8, 0x18, 0x98}, {0xC8, 0x48, 0xE8, 0x68}, {0x08, 0x88, 0x28, 0xA8}};

// Does nothing when there is no factory set. The two material types each get a factory object of
// their own, because the set owns what it is given and must not hold one object twice.
void RegisterRendererFactories() {
    Res::ResourceFactorySet* set = Res::GetResourceFactorySet();
    if (!set) return;
    set->RegisterFactory(kTypeModel, new (Tag()) ModelResourceNodeFactory());
    set->RegisterFactory(kTypeDds, new (Tag()) TextureResourceNodeFactory());
    set->RegisterFactory(kTypeTxb, new (Tag()) TextureResourceNodeDDXFactory());
    set->RegisterFactory(kTypeMaterial, new (Tag()) MaterialResourceNodeFactory());
    set->RegisterFactory(kTypeMaterialPack, new (Tag()) MaterialPackNodeFactory());
    set->RegisterFactory(kTypeMeshSubStream, new (Tag()) MeshSubStreamNodeFactory());
    set->RegisterFactory(kTypeMaterialAlt, new (Tag()) MaterialResourceNodeFactory());
}

RendererResources::RendererResources() {
    // Published before anything is made, so a caller that asks during construction gets this
    // object with members that are still null.
    gResources = this;
    RI::OwnedPtr<RI::VertexShader> vertex;
    RI::OwnedPtr<RI::PixelShader> pixel;
    namespace Code = RI::BuiltinCode;
    // The two owning pointers are reused for all six shaders. Each is released after its creation,
    // so that neither the next creation nor the end of the scope deletes a shader this object
    // keeps; the destructor deletes them instead.
    fadeVertexShader = RI::CreateVertexShader(vertex, RI::HandleSource(Code::FadeVS()));
    vertex.release();
    fadePixelShader = RI::CreatePixelShader(pixel, RI::HandleSource(Code::FadePS()));
    pixel.release();
    fillVertexShader = RI::CreateVertexShader(vertex, RI::HandleSource(Code::FillVS()));
    vertex.release();
    fillPixelShader = RI::CreatePixelShader(pixel, RI::HandleSource(Code::FillPS()));
    pixel.release();
    screenVertexShader = RI::CreateVertexShader(vertex, RI::HandleSource(Code::ScreenVS()));
    vertex.release();
    screenPixelShader = RI::CreatePixelShader(pixel, RI::HandleSource(Code::ScreenPS()));
    pixel.release();

    for (int i = 0; i < kDefaultTextureCount; ++i) {
        defaultTextures[i] = new (Tag()) TextureHolder();
        if (defaultTextures[i]) defaultTextures[i]->Set(MakeTexture(1, 1, kDefaultTexels[i]), true);
    }

    RegisterRendererFactories();

    // The multiplication copies the dither byte into all four channels, 0x78 becoming 0x78787878,
    // so a shader can read any channel.
    std::uint32_t dither[kDitherSize * kDitherSize];
    for (std::uint32_t y = 0; y < kDitherSize; ++y)
        for (std::uint32_t x = 0; x < kDitherSize; ++x) dither[y * kDitherSize + x] = kDither[y][x] * 0x01010101u;
    ditherTexture = MakeTexture(kDitherSize, kDitherSize, dither);

    std::vector<std::uint32_t> rotation(kRotationSize * kRotationSize);
    for (std::uint32_t& texel : rotation) {
        // The top 23 random bits become the mantissa of a float in [1, 2), and subtracting 1 gives
        // a uniform value in [0, 1). With 0x80000000 the float is 1.5 and the angle pi: the cosine
        // byte c is 0, the sine byte s is 127, and the texel is 0x0000007F.
        const std::uint32_t bits = Common::RandomUint32() >> 9 | 0x3F800000u;
        float f;
        std::memcpy(&f, &bits, 4);
        const float angle = (f - 1.0f) * 3.1415927f * 2.0f;
        const auto c = std::uint32_t(255.0f * (std::cos(angle) + 1.0f) / 2.0f);
        const auto s = std::uint32_t(255.0f * (std::sin(angle) + 1.0f) / 2.0f);
        // Cosine goes to green and sine to blue; a shader undoes the mapping with 2v - 1.
        texel = c << 8 | s;
    }
    rotationTexture = MakeTexture(kRotationSize, kRotationSize, rotation.data());

    // Any fixed noise serves for the first three bytes; the fourth repeats the dither.
    std::vector<std::uint8_t> noise(kNoiseSize * kNoiseSize * 4);
    // A xorshift generator with a fixed start gives the same noise on every run and takes nothing
    // from the thread's random sequence. The start must not be zero, since zero would stay zero.
    std::uint32_t state = 0x2545F491u;
    for (std::uint32_t y = 0; y < kNoiseSize; ++y)
        for (std::uint32_t x = 0; x < kNoiseSize; ++x) {
            std::uint8_t* texel = &noise[(y * kNoiseSize + x) * 4];
            for (int b = 0; b < 3; ++b) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                texel[b] = std::uint8_t(state >> 24);
            }
            // The noise edge is a multiple of the dither edge, so the pattern also continues
            // unbroken where the texture wraps.
            texel[3] = kDither[y % kDitherSize][x % kDitherSize];
        }
    noiseTexture = MakeTexture(kNoiseSize, kNoiseSize, noise.data());

    blackCube = RI::CreateCubeTexture(kBlackCubeEdge, kBlackCubeEdge, 1, 0, kFormat, kPool);
    // One zeroed buffer serves all six faces; its alpha is zero as well.
    const std::vector<std::uint8_t> black(kBlackCubeEdge * kBlackCubeEdge * 4, 0);
    if (blackCube)
        for (std::uint32_t face = 0; face < 6; ++face) RI::UpdateLevel(blackCube, face, 0, kFormat, black.data());
}

RendererResources::~RendererResources() {
    RI::DestroyTexture(blackCube);
    RI::DestroyTexture(noiseTexture);
    RI::DestroyTexture(rotationTexture);
    RI::DestroyTexture(ditherTexture);
    blackCube = noiseTexture = rotationTexture = ditherTexture = nullptr;
    for (TextureHolder*& holder : defaultTextures) {
        delete holder;  // destroys its texture
        holder = nullptr;
    }
    Destroy(screenPixelShader);
    Destroy(screenVertexShader);
    Destroy(fillPixelShader);
    Destroy(fillVertexShader);
    Destroy(fadePixelShader);
    Destroy(fadeVertexShader);
    // Cleared only if it still points here, so destroying an older object leaves a newer one
    // published.
    if (gResources == this) gResources = nullptr;
}

RI::Texture* RendererResources::GetBlackTexture() const {
    return defaultTextures[1] ? defaultTextures[1]->GetTexture() : nullptr;
}

RendererResources* GetRendererResources() { return gResources; }

}  // namespace Varn::Kiva::Engine::Dw::Renderer
