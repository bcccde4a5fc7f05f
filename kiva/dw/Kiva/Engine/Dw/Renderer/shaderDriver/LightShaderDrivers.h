// The drivers of lit materials: VertexLightShaderDriver feeds programs that light per vertex
// (up to four lights of the drawable's vertex list), PixelLightShaderDriver programs that
// light per pixel (up to four lights of its pixel list in one of two layouts, plus haze,
// fog, night light, catch light and the spherical-harmonics terms). Both read the draw
// context; the pixel driver also asks the screen filter manager for haze and fog. Drawing
// thread only.
#pragma once
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

class LightNode;
class DrawableNode;


namespace shaderDriver {

// What one light slot sends: colour, direction, position, params and its two bits.
struct LightSlotValues {
    float colour[4] = {0, 0, 0, 0};
    float direction[4] = {0, 0, 0, 0};
    float position[4] = {0, 0, 0, 0};
    float params[4] = {0, 0, 0, 0};
    std::int32_t bits[2] = {0, 0};
};

// The light's colour x intensity x the draw context's light scale (no context: scale 1).
void EffectiveLightColour(const LightNode& light, float out[4]);
// The slot values of a light by its kind; 1 / range is the largest float at range 0.001 or less.
LightSlotValues ComputeLightSlot(const LightNode& light);

constexpr int kLightSlots = 4;

class VertexLightShaderDriver final : public DwRendererFixedMemoryObject,
                                      public IShaderDriver<RenderInterface::VertexShader> {
public:
    void Attach(RenderInterface::VertexShader* shader) override;
    void Apply() override;

    bool present = false;
    std::int32_t lightCount = 0;
    const LightNode* lights[kLightSlots] = {};
    // Per slot: colour, direction, position, params handles (0 absent) and registers (-1 absent).
    std::uint32_t handles[kLightSlots][4] = {};
    std::int32_t registers[kLightSlots][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};

private:
    RenderInterface::VertexShader* shader_ = nullptr;
};

class PixelLightShaderDriver final : public DwRendererFixedMemoryObject,
                                     public IShaderDriver<RenderInterface::PixelShader> {
public:
    // The environment constants, in table order.
    enum Env {
        kLatitudeParameter, kLatitudeParameterInverse, kExponentialHazeColor, kExponentialHazeFactor,
        kAtmosphericFogColor, kAtmosphericFogAlpha, kModulateColor, kAmbientLightColor,
        kCatchLightColorShieldable, kCatchLightColorUnshieldable, kCatchLightDirection, kNightLightIntensity,
        kNightLightDayRatio, kNightLightScheduleTexture, kAlphaToDitherEnabled, kDepthFadeFactor,
        kShDominantLightColor, kShDominantLightDirection, kEnvironmentTextureFoundationColor,
        kReflectServerPosition, kReflectReceiverPosition, kLightDebug0, kLightDebug1, kLightDebugV,
        kGrace0r, kGrace0g, kGrace0b, kGrace1r, kGrace1g, kGrace1b, kGrace2a, kBakedLightScale,
        kGlossConversionCoefficient, kEnvCount
    };
    static const char* EnvName(int index);
    // The arrays of both layouts: combined (colours, directions, positions, params) then by kind.
    enum Array {
        kLightColors, kLightDirections, kLightPositions, kLightParams,
        kDirLightColors, kDirLightDirections,
        kPointLightPositions, kPointLightColors, kPointLightParams,
        kSpotLightColors, kSpotLightDirections, kSpotLightPositions, kSpotLightParams, kArrayCount
    };
    static const char* ArrayName(int index);
    // The joints the catch light and translucent fog read.
    enum Joint { kTranslucent, kCWrin, kREye, kLEye, kJointCount };

    void Attach(RenderInterface::PixelShader* shader) override;
    void Apply() override;

    bool present = false;
    bool combined = false;
    std::int32_t lightCount = 0;
    const LightNode* lights[kLightSlots] = {};
    std::uint32_t countHandle = 0;
    std::uint32_t bitHandles[8] = {};
    std::uint32_t arrays[kArrayCount][kLightSlots] = {};
    std::uint32_t env[kEnvCount] = {};
    std::int32_t scheduleStage = -1;
    // Joint indices of jointOwner's skeleton (-1 not found); looked up again for another
    // drawable or skeleton, since a shared shader draws many models.
    std::int32_t joints[kJointCount] = {-1, -1, -1, -1};
    const DrawableNode* jointOwner = nullptr;
    const void* jointSkeleton = nullptr;
    bool jointsLooked = false;

private:
    void SendLights();
    void SendByKind();
    void SendCatchLight(const DrawableNode* drawable);
    RenderInterface::PixelShader* shader_ = nullptr;
    RenderInterface::Texture* boundSchedule_ = nullptr;
    bool scheduleBound_ = false;
};

// Installs both makers at the shader factory's driver table; Remove takes them out again.
void InstallLightShaderDrivers();
void RemoveLightShaderDrivers();

}  // namespace shaderDriver
}  // namespace Varn::Kiva::Engine::Dw::Renderer
