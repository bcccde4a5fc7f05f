// The process-wide cache in front of the effects render core: each setter remembers the last
// value it passed on and calls the core only when the new value differs, so runs of draws
// with equal materials cost no device calls. The vertex buffer, declaration and index buffer
// setters always call. Invalidate forgets everything (other drawing may have changed the
// device); after it every setter applies its next value. Without a published core the setters
// only remember. No lock: the thread that issues effect draws uses it.
#pragma once
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class RenderStateCache {
public:
    using EngineObject = RenderInterface::EngineObject;

    static RenderStateCache& GetInstance();

    // Vertex and pixel shader compared apart (null: the core's default shader).
    void SetShaders(EngineObject vertexShader, EngineObject pixelShader);
    // Stream 0 at offset 0 with the stride (null: stride 0).
    void SetVertexBuffer(EngineObject buffer, std::uint32_t stride);
    void SetVertexDeclaration(EngineObject declaration);
    void SetIndexBuffer(EngineObject buffer);
    // A buffer about to be released that is still current becomes null here first.
    void ForgetVertexBuffer(EngineObject buffer);
    void ForgetIndexBuffer(EngineObject buffer);
    void SetTexture(std::uint32_t sampler, EngineObject texture);        // 0-15
    void SetVertexTexture(std::uint32_t sampler, EngineObject texture);  // 0-3
    void SetSamplerAddress(std::uint32_t sampler, std::uint8_t u, std::uint8_t v, std::uint8_t w, std::uint8_t extra);
    void SetVertexSamplerAddress(std::uint32_t sampler, std::uint8_t u, std::uint8_t v);
    void SetAlphaTest(bool on);
    void SetAlphaBlend(bool on);
    // 0 off; 1-4, 6, 7 blending with fixed factors and operation; 5 and others only remembered.
    void SetBlendMode(std::int8_t mode);
    void SetDepthTest(bool on);
    void SetDepthFunc(std::uint8_t comparison);
    void SetDepthWrite(bool on);
    void SetAlphaFunc(std::uint8_t comparison, float reference);
    void SetAlphaToCoverage(bool on);
    void SetDepthBias(float slopeScale, float bias);
    void SetCullMode(std::uint8_t mode);  // 1 and 2 as given, anything else 0
    void SetStencilEnable(bool on);
    // Compared by function and reference; face 0 or 1, passed to the core as given.
    void SetStencilFunc(std::uint32_t face, std::uint8_t function, std::uint8_t reference, std::uint32_t mask);
    // Compared by the pass operation alone.
    void SetStencilOps(std::uint32_t face, std::uint8_t fail, std::uint8_t depthFail, std::uint8_t pass);
    // Compared as on or off; the mask goes to both faces.
    void SetStencilWrite(std::uint32_t value);
    void SetColorWriteMask(std::uint32_t mask);  // compared by the low byte

    // Every field to its not-set marker, the current draw camera wholly dirty, then the
    // defaults when asked.
    void Invalidate(bool applyDefaults);
    void ApplyDefaultStates();

    // Fields in order; the not-set markers are those Invalidate writes.
    struct Fields {
        EngineObject vertexShader, pixelShader;
        EngineObject vertexBuffer, indexBuffer;
        EngineObject textures[16];
        EngineObject vertexTextures[4];
        EngineObject vertexDeclaration;
        float alphaReference;
        std::uint8_t samplerAddress[16][4];
        float depthBias, slopeScaleBias;
        std::uint8_t vertexSamplerAddress[4][2];
        struct Stencil {
            std::uint8_t function, reference, pass;
        } stencil[2];
        std::uint8_t blendMode, cullMode, alphaTest, alphaBlend, depthWrite, depthTest, alphaToCoverage,
            depthFunc, alphaFunc, stencilTest, colorWriteMask, stencilWrite;
    };
    const Fields& Current() const { return fields_; }

private:
    RenderStateCache();
    Fields fields_;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
