// The renderer's built-in resources: the fade, fill and screen shader pairs, five 1x1 default
// textures, the dither, rotation, noise and black cube textures, and the registration of the
// renderer's resource-node factories with the global factory set. One object exists from the
// graphics manager's start-up to its shutdown, published through a global pointer. A texture
// or shader the device cannot make stays null. Main thread only.
#pragma once
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

class TextureHolder;

class RendererResources : public DwRendererMemoryObject {
public:
    static constexpr int kDefaultTextureCount = 5;
    static constexpr std::uint32_t kDitherSize = 4;
    static constexpr std::uint32_t kRotationSize = 64;
    static constexpr std::uint32_t kNoiseSize = 256;
    static constexpr std::uint32_t kBlackCubeEdge = 16;
    // Texel bytes in memory order: white, black, grey, clear, grey.
    static const std::uint8_t kDefaultTexels[kDefaultTextureCount][4];
    // 16 x (B + 0.5) for the 4x4 ordered-dither index B, row by row.
    static const std::uint8_t kDither[kDitherSize][kDitherSize];

    // Makes everything and registers the factories; the rotation texture takes the calling
    // thread's shared random sequence where it stands.
    RendererResources();
    // Destroys the textures and shaders; the factories stay with the factory set.
    ~RendererResources() override;
    RendererResources(const RendererResources&) = delete;
    RendererResources& operator=(const RendererResources&) = delete;

    RenderInterface::Texture* GetBlackTexture() const;

    RenderInterface::VertexShader* fadeVertexShader = nullptr;
    RenderInterface::PixelShader* fadePixelShader = nullptr;  // "s_source", "s_destination", "s_alpha"
    RenderInterface::VertexShader* fillVertexShader = nullptr;
    RenderInterface::PixelShader* fillPixelShader = nullptr;  // "s_color"
    RenderInterface::VertexShader* screenVertexShader = nullptr;
    RenderInterface::PixelShader* screenPixelShader = nullptr;  // "s_color"
    TextureHolder* defaultTextures[kDefaultTextureCount] = {};
    RenderInterface::Texture* ditherTexture = nullptr;
    RenderInterface::Texture* rotationTexture = nullptr;
    RenderInterface::Texture* noiseTexture = nullptr;
    RenderInterface::Texture* blackCube = nullptr;
};

// The published object, or null.
RendererResources* GetRendererResources();

// Registers the renderer's seven node factories with the global factory set, in their fixed
// order ("wrb", "dds", "txb", "sdrb", "mpm", "msst", "sdw"); the set owns them.
void RegisterRendererFactories();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
