// The pixel-shader drivers of the special material families: water that refracts the screen, the sky,
// materials that receive the screen-space shadow, materials that sample the cascaded shadow
// map themselves, and per-object baked-light and colour-correction values. Each is attached
// when the shader declares its key constant; Apply does nothing without it. Textures are
// bound only when they change on their stage (or the stage went stale at a pass start).
#pragma once
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class PixelShader;
class Texture;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawContext;
}

namespace Varn::Kiva::Engine::Dw::Renderer::shaderDriver {

using PixelDriver = IShaderDriver<RenderInterface::PixelShader>;

// Binds texture at stage unless the stage's record already holds it and is not stale; the
// sampler states are set with each bind. force binds whatever the record says.
void BindStageTexture(DrawContext& context, std::int32_t stage, RenderInterface::Texture* texture,
                      std::uint32_t address, std::uint32_t filter, bool force = false, bool whiteBorder = false);

class WaterPixelShaderDriver : public DwRendererFixedMemoryObject, public PixelDriver {
public:
    enum { kScreenSizeReciprocal, kScreenColor, kScreenDepth, kRefractHorizontal, kRefractVertical, kHeightVector,
           kCount };
    void Attach(RenderInterface::PixelShader* shader) override;
    void Apply() override;
    const RenderInterface::PixelShader* shader = nullptr;
    bool present = false;
    std::uint32_t handles[kCount] = {};
    std::int32_t colorStage = -1, depthStage = -1;
};

class ScreenShadowShaderDriver : public DwRendererFixedMemoryObject, public PixelDriver {
public:
    enum { kFadeParam, kScreenSizeReciprocal, kScreenShadowMap, kCount };
    void Attach(RenderInterface::PixelShader* shader) override;
    void Apply() override;
    const RenderInterface::PixelShader* shader = nullptr;
    bool present = false;
    std::uint32_t handles[kCount] = {};
    std::int32_t maskStage = -1;
};

class ShadowMapShaderDriver : public DwRendererFixedMemoryObject, public PixelDriver {
public:
    // The upload block: fade, split range, two matrices of four columns, ratio, four offsets.
    static constexpr int kBlockHandles = 15;
    // The shadow record the upload reads: matrices at 7 and 23, fade values at 39, the
    // reduced kernel at 78.
    static constexpr int kRecordFloats = 98;
    static void MakeShadowRecord(const DrawContext& context, float record[kRecordFloats]);

    void Attach(RenderInterface::PixelShader* shader) override;
    void Apply() override;
    const RenderInterface::PixelShader* shader = nullptr;
    bool present = false;
    std::uint32_t block[kBlockHandles] = {};
    std::int32_t mapStage = -1, randomStage = -1;
};

class BakedLightPixelShaderDriver : public DwRendererFixedMemoryObject, public PixelDriver {
public:
    void Attach(RenderInterface::PixelShader* shader) override;
    void Apply() override;
    const RenderInterface::PixelShader* shader = nullptr;
    bool present = false;
    std::uint32_t ratioHandle = 0;
};

class ColorCorrectShaderDriver : public DwRendererFixedMemoryObject, public PixelDriver {
public:
    enum { kAlpha, kColor, kLuminance, kCount };
    void Attach(RenderInterface::PixelShader* shader) override;
    void Apply() override;
    const RenderInterface::PixelShader* shader = nullptr;
    bool present = false;
    std::uint32_t handles[kCount] = {};
};

// The sky dome. Its four textures are bound on every draw; it reads the screen filter
// manager's sky values, which exist whenever sky shaders draw.
class CelestialSphereShaderDriver : public DwRendererFixedMemoryObject, public PixelDriver {
public:
    enum { kDistribution, kChroma, kPolarisation, kSolar, kDayRatio, kTurbidity, kAirIntensity, kBasisIntensity,
           kCloudReflectance, kCloudTurbidity, kStarIntensity, kSolarDirection, kSolarIntensity,
           kLuminanceIntensity, kDatumPosition, kCount };
    void Attach(RenderInterface::PixelShader* shader) override;
    void Apply() override;
    const RenderInterface::PixelShader* shader = nullptr;
    bool present = false;
    std::uint32_t handles[kCount] = {};
    std::int32_t stages[4] = {-1, -1, -1, -1};  // distribution, chroma, polarisation, solar
};

// Puts the makers into the shader factory's driver table; Uninstall takes them out again.
void InstallSurfaceShaderDrivers();
void UninstallSurfaceShaderDrivers();

}  // namespace Varn::Kiva::Engine::Dw::Renderer::shaderDriver
