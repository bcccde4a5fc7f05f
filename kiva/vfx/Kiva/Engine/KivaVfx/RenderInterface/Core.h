// The bridge's effects render core over the engine's render interface and the device, and the
// creation of the render-interface singletons. The core holds no state itself: what it must
// remember for its getters lives in one program-wide record beside it (CoreCache), which the
// tests read. Render thread only; the singletons are made and published by
// KivaManager::InitializeAfterWorld and withdrawn by Terminate.
#pragma once
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

namespace Varn::Kiva::Engine::KivaVfx::RenderInterface {

namespace VRI = ::Varn::Kiva::Engine::Vfx::RenderInterface;

struct CoreCache {
    bool alphaTest = false, alphaBlend = false, depthEnable = true, depthWrite = true, stencil = false;
    bool twoSidedStencil = false, pointSprite = false, scissorTest = false, alphaToCoverage = false;
    bool lighting = false;
    std::uint32_t blendOps[2] = {};
    std::uint32_t blendFactors[4] = {1, 0, 1, 0};
    std::uint32_t depthFunction = 3, alphaFunction = 7, cullMode = 0, fillMode = 2;
    float alphaReference = 0.0f;
    float depthBias[2] = {};
    struct Face {
        std::uint32_t function = 7, reference = 0, mask = 0xFFFFFFFFu, writeMask = 0xFFFFFFFFu;
        std::uint32_t operations[3] = {};
    } faces[2];
    std::uint32_t blendFactorColor = 0xFFFFFFFFu;
    float pointSize = 1.0f;
    VRI::Rect scissor{};
    VRI::Rect viewport{0, 0, 1, 1};
    float depthRange[2] = {0.0f, 1.0f};
    VRI::EngineObject textures[16] = {};
    VRI::EngineObject vertexTextures[4] = {};
    std::uint32_t borderColors[16] = {}, vertexBorderColors[4] = {};
    std::uint32_t samplerLimits[16][3] = {};
    std::uint32_t vertexMaxMip[4][2] = {};
    std::uint32_t vertexAddress[4][2] = {};
    std::int8_t vertexLodBias[4] = {};
    VRI::EngineObject vertexShader = nullptr, pixelShader = nullptr;
    float storedFloat = 0.0f;
    std::uint32_t storedWord = 0;
    std::uint8_t storedByte = 0;
    float light[3][4] = {};
    VRI::Rectangle rectangle{};
};
CoreCache& GetCoreCache();

// Makes the core and every adapter in the effects memory (category 72) and publishes them;
// a second call does nothing. Destroy withdraws and frees them.
void CreateSingletons();
void DestroySingletons();

}  // namespace Varn::Kiva::Engine::KivaVfx::RenderInterface
