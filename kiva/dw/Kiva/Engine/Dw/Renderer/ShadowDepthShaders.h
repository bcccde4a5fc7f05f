// The shadow-map and depth pixel families: 32 and 16 built-in pixel programs, member n having
// the features of the bits of n (shadow map: Z 1 biased depth output, D 2 screen-door dither,
// C 4 alpha test, T 8 alpha from a texture channel, F 16 no change; depth: D 1, C 2, T 4,
// F 8 distance fade), each made into a renderer pixel shader with its member's driver. The
// drivers find their constants by name once, when attached, and upload them from the draw
// context before each draw. The draw manager makes both families after the transform shader
// and ends them before it. Main thread only.
#pragma once
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawContext;

// The 1-based position of the hash in the shader's sorted constant table; 0 when absent.
std::uint32_t FindConstant(const RenderInterface::PixelShader* shader, std::uint32_t hash);

// The constants both families upload, as 1-based handles into the attached shader's table
// (0: the program has no such constant).
class ShadowMapCommonDriver {
public:
    virtual ~ShadowMapCommonDriver() = default;
    void Attach(RenderInterface::PixelShader* shader);
    void Apply();
    // colorScale, alphaValue, channelMask, clipAlpha, fadeFactor, zBias, ditherSize.
    std::uint32_t handles[7] = {};
    RenderInterface::PixelShader* attached = nullptr;
};

class DepthCommonDriver {
public:
    virtual ~DepthCommonDriver() = default;
    void Attach(RenderInterface::PixelShader* shader);
    void Apply();
    // colorScale, alphaValue, channelMask, clipAlpha, fadeFactor, ditherSize.
    std::uint32_t handles[6] = {};
    RenderInterface::PixelShader* attached = nullptr;
};

// The four floats a family uploads for a constant, from the context (exposed for checking).
struct ShadowDepthValues {
    // (-1/m, 1 + b c/m, 0, 0), m = (1 - b) c at least 0.001; products in double precision.
    static void FadeFactor(float fadeEnd, float startRatio, float out[4]);
    // bias x 0.00002 when that is above 0, else 0, in all four.
    static void ZBias(float bias, float out[4]);
    // 1/256 with the large dither, else 1/4, in all four.
    static void DitherSize(bool large, float out[4]);
    // Row k of the identity; an index outside 0-3 takes row 3 (said once).
    static void ChannelMask(std::int32_t channel, float out[4]);
};

class ShadowMapShader : public DwRendererMemoryObject {
public:
    static constexpr std::int32_t kMemberCount = 32;
    enum Flag : std::uint32_t { kZ = 1, kD = 2, kC = 4, kT = 8, kF = 16 };

    // Builds the family and publishes it. A holder, shader or driver that cannot be had stops
    // the program naming it: there is no drawing of shadows without it.
    static void Create();
    // Destroys the members' shaders in index order (their drivers with them), then the holder.
    static void Destroy();
    // The member the shadow-map draw binds: 1 + 2D + 4C + 8T (always Z, never F).
    static std::int32_t SelectIndex(bool textureAlpha, std::uint16_t materialFlags, float instanceOpacity);
    static const char* ClassName(std::int32_t member);

    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* programs[kMemberCount] = {};
    PixelShader* shaders[kMemberCount] = {};
    // Member 0's second shader word: no reader, kept pointer-sized.
    std::intptr_t memberZeroMark = 0;
};

class DepthShader : public DwRendererMemoryObject {
public:
    static constexpr std::int32_t kMemberCount = 16;
    enum Flag : std::uint32_t { kD = 1, kC = 2, kT = 4, kF = 8 };

    static void Create();
    static void Destroy();
    // The member the depth draw binds: D + 2C + 4T + 8F, D also for a faded colour or F.
    static std::int32_t SelectIndex(bool textureAlpha, std::uint16_t materialFlags, float colourAlpha,
                                    bool propagated);
    static const char* ClassName(std::int32_t member);

    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* programs[kMemberCount] = {};
    PixelShader* shaders[kMemberCount] = {};
};

ShadowMapShader* GetShadowMapShader();
DepthShader* GetDepthShader();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
