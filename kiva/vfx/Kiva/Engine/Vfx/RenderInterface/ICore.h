// The one device interface through which the effects engine draws: render states, shaders and
// their constants, textures and samplers, resource creation, targets, viewports, transforms,
// streams, draws, scenes and frame synchronisation. The bridge implements it once over the
// engine's render interface. Enumerations are the effects engine's own: compare functions 0-7
// (never ... always), blend operations 0-4 (add, min, max, subtract, reverse subtract), cull
// modes 0-2 (none, clockwise, counter-clockwise), fill modes 0-2 (point, wireframe, solid),
// texture addresses 0-3 (wrap, mirror, clamp, border), stencil faces 0 back, 1 front; colours
// are 32-bit RGBA words, red in the high byte. Creators return null when the engine refuses.
// Render thread only.
#pragma once
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Renderer {
class IVertexShader;
class IPixelShader;
class IShaderPatch;
class IRenderState;
class IRenderTexture;
}  // namespace Varn::Kiva::Engine::Vfx::Renderer

namespace Varn::Kiva::Engine::Vfx::RenderInterface {

struct Rect {
    std::int32_t x, y, width, height;
};
struct Rectangle {
    std::int32_t left, top, right, bottom;
};

class ICore : public Common::Object {
public:
    // Render states (each remembered for its getter).
    virtual void SetAlphaTestEnable(bool on) = 0;
    virtual void SetAlphaBlendEnable(bool on) = 0;
    // Shaders: null sets the engine's default shader.
    virtual void SetVertexShader(EngineObject shader) = 0;
    virtual void SetPixelShader(EngineObject shader) = 0;
    virtual void SetVertexShaderConstantF(std::uint32_t reg, const float* data, std::uint32_t count) = 0;
    // Null binds the engine's default texture.
    virtual void SetTexture(std::uint32_t stage, EngineObject texture) = 0;
    virtual void SetBlendOperations(std::uint32_t color, std::uint32_t alpha) = 0;
    virtual void SetBlendOperation(std::uint32_t op) = 0;
    // The engine's blend-factor numbering (6 source alpha, 7 inverse source alpha).
    virtual void SetBlendFactors(std::uint32_t sourceColor, std::uint32_t destinationColor,
                                 std::uint32_t sourceAlpha, std::uint32_t destinationAlpha) = 0;
    virtual void SetBlendFactorPair(std::uint32_t source, std::uint32_t destination) = 0;
    virtual void SetDepthEnable(bool on) = 0;
    virtual void SetDepthFunction(std::uint32_t compare) = 0;
    virtual void SetDepthWrite(bool on) = 0;
    virtual void SetAlphaFunction(std::uint32_t compare, float reference) = 0;  // reference 0..1
    // The constant bias in units of the 24-bit depth range.
    virtual void SetDepthBias(float slopeScale, float constantBias) = 0;
    virtual void SetAlphaToCoverage(bool on) = 0;
    virtual void SetBorderColor(std::uint32_t stage, std::uint32_t color) = 0;
    // The third value is recorded beside the limits, not applied.
    virtual void SetSamplerLimits(std::uint32_t stage, std::uint32_t maxMipLevel, std::uint32_t maxAnisotropy,
                                  std::uint32_t third) = 0;
    virtual void SetVertexMaxMipLevel(std::uint32_t stage, std::uint32_t level, std::uint32_t third) = 0;
    virtual void SetStencilEnable(bool on) = 0;
    virtual void SetCullMode(std::uint32_t mode) = 0;
    // The extra value is recorded beside the modes, not applied.
    virtual void SetSamplerAddress(std::uint32_t stage, std::uint32_t u, std::uint32_t v, std::uint32_t w,
                                   std::uint32_t extra) = 0;
    // Recorded only; the streams reach the device with SetVertexDeclaration. Null clears.
    virtual void SetStreamSource(std::uint32_t stream, EngineObject buffer, std::uint32_t offset,
                                 std::uint32_t stride) = 0;
    // Draws do nothing for a zero count or a primitive type outside 0-8.
    virtual void DrawPrimitive(std::uint32_t type, std::uint32_t firstVertex, std::uint32_t vertexCount) = 0;
    virtual void DrawIndexedPrimitive(std::uint32_t type, std::uint32_t minIndex, std::uint32_t maxIndex,
                                      std::uint32_t firstIndex, std::uint32_t indexCount) = 0;
    virtual void SetVertexDeclaration(EngineObject declaration) = 0;
    virtual void SetIndices(EngineObject buffer) = 0;
    virtual void SetSamplerFilter(std::uint32_t stage, std::uint32_t min, std::uint32_t mag, std::uint32_t mip,
                                  float lodBias) = 0;
    virtual void SetVertexTexture(std::uint32_t stage, EngineObject texture) = 0;
    virtual void SetVertexSamplerAddress(std::uint32_t stage, std::uint32_t u, std::uint32_t v) = 0;
    virtual void SetVertexBorderColor(std::uint32_t stage, std::uint32_t color) = 0;
    virtual void SetVertexLodBias(std::uint32_t stage, float bias) = 0;
    virtual void SetStencilFunction(std::uint32_t face, std::uint32_t compare, std::uint32_t reference,
                                    std::uint32_t mask) = 0;
    virtual void SetStencilWriteMask(std::uint32_t face, std::uint32_t mask) = 0;
    virtual void SetStencilOperations(std::uint32_t face, std::uint32_t fail, std::uint32_t depthFail,
                                      std::uint32_t pass) = 0;
    virtual void SetColorWriteMask(std::uint32_t mask) = 0;
    // Resources, targets and surfaces.
    virtual EngineObject CreateRenderTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                            std::uint32_t multisample) = 0;
    virtual void SetColorTarget(EngineObject surface) = 0;  // stored; bound by BeginScene
    virtual void SetTargetWord(std::uint32_t index, EngineObject surface) = 0;
    virtual EngineObject GetTargetWord(std::uint32_t index) = 0;
    virtual EngineObject CreateDepthSurface(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                            std::uint32_t multisample) = 0;
    virtual void SetDepthTarget(EngineObject surface) = 0;
    virtual EngineObject GetDepthTarget() = 0;
    virtual EngineObject GetBackBufferSurface() = 0;
    virtual std::uint32_t QueryStatus() = 0;  // 0
    // Null rectangles: the whole surface.
    virtual void StretchRect(EngineObject source, const Rectangle* sourceRect, EngineObject destination,
                             const Rectangle* destinationRect, std::uint32_t filter) = 0;
    // Filled whole from data (null: left empty). Null without writing when the engine fails.
    virtual EngineObject CreateVertexBuffer(std::uint32_t size, std::uint32_t usage, std::uint32_t second,
                                            const void* data) = 0;
    virtual EngineObject CreateIndexBuffer(std::uint32_t size, std::uint32_t usage, std::uint32_t second,
                                           std::uint32_t format, const void* data) = 0;
    virtual EngineObject CreateVertexDeclaration(const void* elements) = 0;
    virtual EngineObject CreateTextureFromMemory(const void* data, std::uint32_t size) = 0;
    // Kind 0 a 2-D texture, 1 a volume, 2 a cube, from the description's words.
    virtual EngineObject CreateTextureOfDesc(const TextureDesc* desc) = 0;
    virtual EngineObject CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                       std::uint32_t usage, std::uint32_t format, std::uint32_t pool) = 0;
    virtual EngineObject CreateCubeTexture(std::uint32_t edge, std::uint32_t height, std::uint32_t levels,
                                           std::uint32_t usage, std::uint32_t format, std::uint32_t pool) = 0;
    virtual EngineObject CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                             std::uint32_t levels, std::uint32_t usage, std::uint32_t format,
                                             std::uint32_t pool) = 0;
    virtual EngineObject CreateTextureFromObject(EngineObject object, std::uint32_t word1, std::uint32_t word2) = 0;
    virtual EngineObject CreateTextureFromFile(const char* name, std::uint32_t pool) = 0;
    // The same, filling the new texture's description (untouched on failure).
    virtual EngineObject CreateTextureFromMemoryEx(const void* data, std::uint32_t size, TextureDesc* desc) = 0;
    // From HLSL source (entry point, null-terminated argument list, profile index) or from code.
    virtual EngineObject CreateVertexShaderFromSource(const char* source, const char* entryPoint,
                                                      const char* const* arguments, std::uint32_t profile) = 0;
    virtual EngineObject CreateVertexShader(const void* code, std::uint32_t size) = 0;
    virtual EngineObject CreatePixelShaderFromSource(const char* source, const char* entryPoint,
                                                     const char* const* arguments, std::uint32_t profile) = 0;
    virtual EngineObject CreatePixelShader(const void* code, std::uint32_t size) = 0;
    virtual void SetVertexShaderConstantB(std::uint32_t reg, const std::int32_t* data, std::uint32_t count) = 0;
    virtual void SetVertexShaderConstantI(std::uint32_t reg, const std::int32_t* data, std::uint32_t count) = 0;
    virtual void SetPixelShaderConstantB(std::uint32_t reg, const std::int32_t* data, std::uint32_t count) = 0;
    virtual void SetPixelShaderConstantI(std::uint32_t reg, const std::int32_t* data, std::uint32_t count) = 0;
    virtual void SetPixelShaderConstantF(std::uint32_t reg, const float* data, std::uint32_t count) = 0;
    // Getters of the remembered states.
    virtual std::uint32_t GetAlphaFunction() = 0;
    virtual float GetAlphaReference() = 0;
    virtual bool GetAlphaTestEnable() = 0;
    virtual void SetBlendFactorColor(std::uint32_t color) = 0;
    virtual bool GetAlphaBlendEnable() = 0;
    virtual std::uint32_t GetCullMode() = 0;
    virtual std::uint32_t GetDepthFunction() = 0;
    virtual bool GetDepthEnable() = 0;
    virtual bool GetDepthWrite() = 0;
    virtual bool GetStencilEnable() = 0;
    virtual void SetTwoSidedStencil(bool on) = 0;
    virtual void SetFillMode(std::uint32_t mode) = 0;
    // Stored only: nothing reaches the device.
    virtual void SetStoredFloat(float value) = 0;
    virtual void SetPointSize(float size) = 0;
    virtual void SetPointSprite(bool on) = 0;
    virtual void SetStoredWord(std::uint32_t value) = 0;
    virtual void SetStoredByte(std::uint8_t value) = 0;
    // Viewport, lights, transforms.
    virtual void SetScissorRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    virtual void SetScissorTestEnable(bool on) = 0;
    virtual void GetViewport(Rect* out) = 0;
    virtual void SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    virtual void SetDepthRange(float minimum, float maximum) = 0;
    virtual bool SetSimpleLight(const float* ambient, const float* diffuse, const float* direction) = 0;
    virtual void SetLighting(bool on) = 0;
    virtual bool IsLighting() = 0;
    virtual void GetTransform(std::uint32_t index, float* sixteen) = 0;  // 0 world, 1 view, 2 projection
    virtual void SetTransform(std::uint32_t index, const float* sixteen) = 0;
    virtual void DrawPrimitiveUP(std::uint32_t type, std::uint32_t vertexCount, std::uint32_t formatFlags,
                                 std::uint32_t stride, const void* vertices) = 0;
    virtual void DrawIndexedPrimitiveUP(std::uint32_t type, std::uint32_t minIndex, std::uint32_t maxIndex,
                                        std::uint32_t indexFormat, const void* indices, std::uint32_t indexCount,
                                        std::uint32_t formatFlags, std::uint32_t stride, const void* vertices) = 0;
    virtual void Clear(std::uint32_t flags, std::uint32_t color, float depth, std::uint32_t stencil) = 0;
    virtual std::uint8_t IsInScene() = 0;
    // Colour target 0 the back buffer, no depth target.
    virtual void ResetTargets() = 0;
    // Scenes.
    virtual bool BeginScene(bool color, bool depth) = 0;
    virtual bool BeginScene(bool both) = 0;
    virtual bool BeginScene() = 0;
    virtual void EndScene(bool color, bool depth) = 0;
    virtual void EndScene(bool both) = 0;
    virtual void EndScene() = 0;
    // Frames: once per frame, before the draw rows.
    virtual void FlushDeferredCommands() = 0;
    // The waits end on completion (0), a lost device (1) or a refused call (2).
    virtual std::uint32_t WaitForGpu() = 0;
    virtual void IssueFence() = 0;
    virtual std::uint32_t WaitForFence() = 0;
    virtual bool SetRectangle(const Rectangle* rect) = 0;  // stored
    virtual bool ClearRectangle() = 0;
    virtual void ResetStreamSources() = 0;
    virtual void ReleaseDeviceObjects() = 0;
    // Folded: constant answers.
    virtual std::uint32_t GetReservedWordA() = 0;
    virtual std::uint32_t GetReservedWordB() = 0;
    virtual void* GetReservedObject() = 0;
    virtual void TouchA() = 0;
    virtual std::uint32_t GetReservedWordC() = 0;
    virtual void ReleaseCachedObjects() = 0;
    virtual std::uint32_t GetReservedWordD() = 0;
    virtual bool IsReservedA() = 0;
    virtual bool IsReservedB() = 0;
    virtual float GetReservedScale() = 0;
    virtual std::uint32_t GetReservedWordE() = 0;
    virtual std::uint32_t GetReservedWordF() = 0;
    virtual bool IsReservedC() = 0;
    virtual void TouchB() = 0;
    virtual void ReleaseStateObjects() = 0;
};

// The render-interface singletons the bridge publishes (InitializeAfterWorld) and withdraws
// (Terminate); each null until then.
struct Interfaces {
    ICore* core;
    IBaseTexture* baseTexture;
    ITexture* texture;
    IVolumeTexture* volumeTexture;
    ICubeTexture* cubeTexture;
    ISurface* surface;
    IVertexDeclaration* vertexDeclaration;
    IVertexShader* vertexShader;
    IPixelShader* pixelShader;
    IVertexBuffer* vertexBuffer;
    IIndexBuffer* indexBuffer;
    Renderer::IVertexShader* boundVertexShader;
    Renderer::IPixelShader* boundPixelShader;
    Renderer::IShaderPatch* shaderPatch;
    Renderer::IRenderState* renderState;
    Renderer::IRenderTexture* renderTexture;
};
const Interfaces& GetInterfaces();
void PublishInterfaces(const Interfaces* interfaces);  // null withdraws them
ICore* GetCore();

}  // namespace Varn::Kiva::Engine::Vfx::RenderInterface
