// The GUI's batching layer over the render interface: cached blend, stencil and shader modes,
// the pixel-shader constants, the scissor, the view-projection in vertex registers 192-195 and
// one 524,288-byte dynamic vertex buffer of 32-byte vertices {x, y, u, v; u2, v2; colour}.
// Primitives write through beginVertices and the batch is drawn by flush, which every state
// change runs first; a value equal to the cached one is not sent again. Without a device the
// caches still change and nothing is sent. One, owned by the GUI manager; drawing thread,
// under the manager's lock.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace plat::gpu {
class Buffer;
class VertexDeclaration;
class Shader;
class Surface;
}  // namespace plat::gpu

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace vireo::gui {

constexpr std::uint32_t kGuiVertexBufferBytes = 524288;
constexpr std::uint32_t kGuiVertexStride = 32;
constexpr std::uint32_t kGuiVertexCapacity = kGuiVertexBufferBytes / kGuiVertexStride;  // 16,384
constexpr std::uint32_t kGuiVertexOverflowCode = 10;
constexpr std::uint32_t kGuiViewProjectionRegister = 192;
constexpr std::int32_t kGuiShaderPairCount = 9;

struct GuiVertex {
    float x, y, u, v;
    float u2, v2;
    std::uint8_t color[4];
    std::uint8_t unused[4];  // the stride is 32
};
static_assert(sizeof(GuiVertex) == kGuiVertexStride, "the GUI vertex is 32 bytes");
// The second coordinate (u2) of a vertex the textured programs leave unmasked. It stands far
// above their threshold (65,535): the threshold itself, interpolated across a quad, comes out
// just below it, and the mask then hides what is drawn.
constexpr float kGuiNoMask = 16777215.0f;

// The compiled code of GUI program index 1-9 (vertex or pixel) and its size; null outside.
const void* guiProgramCode(bool pixel, std::int32_t index, std::uint32_t* size);

// Row-vector orthographic projection (depth -1..1), and the same with depth mapped to 0..1.
void makeOrthoProjection(Varn::Kiva::Engine::Math::Matrix44* out, float left, float right, float bottom, float top,
                         float nearZ, float farZ);
void makeOrthoProjectionDepth01(Varn::Kiva::Engine::Math::Matrix44* out, float left, float right, float bottom,
                                float top, float nearZ, float farZ);

// GUI start-up and shutdown: the effects bridge's texture node factory for "vtex" in the
// global resource factory set, and its removal by that tag. False (said once) when the set or
// the factory cannot be had.
bool registerGuiTextureFactory();
void unregisterGuiTextureFactory();
// Render target kind 1-4 of the framework's draw manager; null for other kinds, and (said
// once) while there is no draw manager or its targets are not made.
Varn::Kiva::Engine::Dw::RenderInterface::Texture* getFrameworkRenderTarget(std::int32_t kind);

class GuiRenderContext {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

    enum ScreenEnvMode : std::int32_t { kModeMenu = 0, kModeObsidia = 1 };

    GuiRenderContext();
    ~GuiRenderContext();
    GuiRenderContext(const GuiRenderContext&) = delete;
    GuiRenderContext& operator=(const GuiRenderContext&) = delete;

    // False (one report) when the device refuses the declaration or the buffer; without a
    // device the batch still counts in memory of its own so that callers can write.
    bool createBuffers();
    void destroyBuffers();
    void clearBatch();
    void reportVertexOverflow();
    // True when a render target is bound (remembered).
    bool resetState();
    void bindVertexStream();

    void setVertexShaderMode(std::int32_t mode);
    void setPixelShaderMode(std::int32_t mode);
    void setBlendMode(std::int32_t mode);
    void setStencilMode(std::int32_t mode);
    // GUI screen units, scaled to the back buffer, corners clamped to 0 and to its size.
    void setScissor(float x, float y, float width, float height);
    // Scissor testing on or off; a change flushes the batch first.
    void setScissorTest(bool on);
    bool getScissorTest() const { return scissorTest_ != 0; }
    // Clips to the screen bounds of a rectangle in a matrix's space (inside the clip already
    // on, if any) until endScissor puts back the scissor and test before it. Nested up to
    // kScissorDepth; a deeper one clips nothing more but still pairs with its end.
    static constexpr std::int32_t kScissorDepth = 8;
    // The clip box is the two transformed corners (x, y) and (x + width, y + height), taken
    // per axis as minimum and maximum, left and top kept in 0..4,095 (the width shrinking by
    // what is cut off) and the size clamped to 0..4,096, in GUI screen units.
    void beginScissor(const Matrix44& world, float x, float y, float width, float height);
    void endScissor();
    // The last box beginScissor asked for (left, top, width, height), before scaling.
    const std::int32_t* getScissorRequest() const { return scissorRequest_; }

    // Sampling of a stage (0-3): the filters go back to linear whatever the switch, which is
    // recorded for the drawing code to compare with. Flushes first.
    void setFilter(std::uint32_t stage, bool on);
    bool getFilter(std::uint32_t stage) const { return stage < 4 && filterSwitch_[stage] != 0; }
    // Addressing of a stage: 0 wrap, 1 mirror, 2 clamp, 3 border; -1 records without sending.
    // Flushes first.
    enum AddressMode : std::int32_t { kAddressWrap = 0, kAddressMirror = 1, kAddressClamp = 2, kAddressBorder = 3 };
    void setAddressMode(std::uint32_t stage, std::int32_t mode);
    std::int32_t getAddressMode(std::uint32_t stage) const { return stage < 4 ? addressMode_[stage] : -1; }
    // The border colour of a stage (R, G, B, A bytes, red lowest); sent when it differs from
    // the device's, recorded always. Flushes first.
    void setBorderColor(std::uint32_t stage, std::uint32_t rgba);
    std::uint32_t getBorderColor(std::uint32_t stage) const { return stage < 4 ? borderColor_[stage] : 0; }

    // The mask mapping of an axis-aligned mask quad: screen (x, y) to mask (u, v) from its
    // top-left corner a and bottom-right corner b, each {x, y, u, v}. A zero extent on an axis
    // maps that axis to the corner's coordinate (scale 0).
    void setMaskMapping(const float a[4], const float b[4]);
    void mapToMask(float out[2], const float in[2]) const;
    // Two (x, y) pairs at once: in and out hold x0, y0, x1, y1.
    void mapToMaskPairs(float out[4], const float in[4]) const;
    const float* getMaskMapping() const { return maskMapping_; }  // xa, ya, ua, va, su, sv
    // Set while a mask rectangle's subtree draws (modes 9 and 10).
    void setMaskActive(bool on) { maskActive_ = on; }
    bool isMaskActive() const { return maskActive_; }
    // A stencil target is bound: the stencil modes of the rectangles apply only then. The
    // reset takes it from the device's depth-stencil surface.
    void setStencilCapable(bool on) { stencilCapable_ = on; }
    // Depth testing, as the device's state cache holds it; setting flushes first.
    bool isDepthTestOn() const;
    void setDepthTest(bool on);
    bool isStencilCapable() const { return stencilCapable_; }

    void setTextureSizeRcp(float u, float v);
    void setHemColor(const float rgba[4]);
    void setSaturation(float value);
    void setBrightness(float value);
    void setGradientBeginColor(const float rgba[4]);
    void setGradientEndColor(const float rgba[4]);
    void setGradientTexRect(const float rect[4]);
    void setGradientAngle(float value);
    void setGradientRadius(float value);
    void setGradientTpd(float value);
    void setMapColorChannel(const float channel[3]);
    // Channel modulo 3 (0, 1, 2) as (1, 0, 0), (0, 1, 0), (0, 0, 1).
    void setMapColorChannel(std::int32_t channel);
    void setNaviCircleClip(float value);
    void setNaviCircleClip2(float value);
    // Binds a texture (null: none) to pixel stage 0-3 with linear filtering; a texture already
    // bound there since the last reset is not sent again.
    void setTexture(std::uint32_t stage, Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture);
    Varn::Kiva::Engine::Dw::RenderInterface::Texture* getTexture(std::uint32_t stage) const {
        return stage < 4 ? textures_[stage] : nullptr;
    }
    // The matrix times the renderer's screen matrix, into vertex registers 192-195.
    void setViewProjection(const Matrix44& viewProjection);

    // A pointer to count vertices at the write position, or null (a failed lock): when they do
    // not fit behind the batch what is batched is drawn, the overflow reported and the batch
    // restarts at 0; a new primitive kind (plat::gpu::PrimitiveType numbers) draws the batch
    // first. A count the whole buffer cannot hold is refused with one report, and callers
    // draw nothing; a count of 0 locks the rest of the buffer and reserves nothing.
    GuiVertex* beginVertices(std::int32_t primitiveKind, std::int32_t count);
    // Closes the reservation: the buffer is unlocked, and line strips, triangle strips and
    // fans are drawn at once (lists wait in the batch for the next change).
    void endVertices();
    // Draws what was written since the batch start.
    void flush();
    // After drawing past the context (straight through the render interface): the blend and
    // alpha-test states, the shader modes and stage 0's texture are sent again when next set.
    void forgetDrawStates();

    void pushScreenEnvMode(std::int32_t mode);
    void popScreenEnvMode();
    std::int32_t getScreenEnvDepth() const { return screenEnvDepth_; }

    // Back buffer and GUI screen sizes for the scissor (the device's back buffer when one
    // exists, else 1280 x 720; the GUI screen is 1280 x 720).
    void setScreenSizes(std::int32_t backWidth, std::int32_t backHeight, std::int32_t guiWidth, std::int32_t guiHeight);

    // Frame counters (the manager's statistics read and clear them).
    std::uint32_t getFrameVertexCount() const { return frameVertices_; }
    std::uint32_t getFrameDrawCount() const { return frameDraws_; }
    void clearFrameCounters() { frameVertices_ = frameDraws_ = 0; }
    // The next frame's drawing starts at the buffer's beginning: what is still batched is drawn
    // first, so a buffer that only ever grew cannot overflow after a number of frames.
    void restartFrame() {
        flush();
        clearBatch();
    }

    // Readers for the tools and tests.
    std::int32_t getBlendMode() const { return blendMode_; }
    std::int32_t getStencilMode() const { return stencilMode_; }
    // The second stencil-mode word: the snapshot screen clears it on each GUI layer while the
    // last reset found a render target bound.
    std::int32_t getSecondStencilMode() const { return secondStencilMode_; }
    void setSecondStencilMode(std::int32_t mode) { secondStencilMode_ = mode; }
    bool foundRenderTargetAtReset() const { return renderTargetBound_; }
    std::int32_t getVertexShaderMode() const { return vertexShaderMode_; }
    std::int32_t getPixelShaderMode() const { return pixelShaderMode_; }
    std::uint32_t getWritePosition() const { return writePosition_; }
    std::uint32_t getBatchStart() const { return batchStart_; }
    std::uint32_t getResetCount() const { return resetCount_; }
    const std::int32_t* getScissor() const { return scissor_; }  // left, top, right, bottom
    const float* getGradientBeginColor() const { return gradientBegin_; }
    const float* getGradientEndColor() const { return gradientEnd_; }
    const float* getGradientTexRect() const { return gradientRect_; }
    float getGradientAngle() const { return gradientAngle_; }
    float getSaturation() const { return saturation_; }
    float getBrightness() const { return brightness_; }
    float getNaviCircleClip2() const { return naviClip2_; }
    float getNaviCircleClip() const { return naviClip_; }
    const float* getMapColorChannel() const { return mapChannel_; }
    float getGradientRadius() const { return gradientRadius_; }
    float getGradientTpd() const { return gradientTpd_; }
    const Matrix44& getViewProjection() const { return viewProjection_; }
    // The batch's vertices while there is no device (null with one).
    const GuiVertex* getHostVertices() const { return hostVertices_; }

private:
    void sendPixelConstant(std::int32_t shaderIndex, const char* name, const float* values, std::int32_t count);

    plat::gpu::VertexDeclaration* declaration_ = nullptr;
    plat::gpu::VertexDeclaration* currentDeclaration_ = nullptr;
    plat::gpu::Buffer* vertexBuffer_ = nullptr;
    GuiVertex* hostVertices_ = nullptr;  // the batch without a device
    GuiVertex* locked_ = nullptr;        // the device buffer's lock of the open batch
    std::int32_t primitiveKind_ = 4;     // triangle list
    std::uint32_t batchStart_ = 0;
    std::uint32_t writePosition_ = 0;
    plat::gpu::Shader* vertexShaders_[kGuiShaderPairCount] = {};
    plat::gpu::Shader* pixelShaders_[kGuiShaderPairCount] = {};

    std::int32_t blendMode_ = -1;
    std::int32_t blendEnable_ = -1;
    std::int32_t sourceFactor_ = -1;
    std::int32_t destinationFactor_ = -1;
    std::int32_t blendOp_ = -1;
    std::int32_t colorWrites_ = -1;
    std::int32_t alphaTest_ = -1;
    std::int32_t stencilMode_ = 0;
    std::int32_t secondStencilMode_ = 0;
    std::int32_t vertexShaderMode_ = 0;
    std::int32_t pixelShaderMode_ = 0;

    // Remembered constants; NaN-free "unset" is tracked by the valid flags.
    float textureSizeRcp_[2] = {};
    float hemColor_[4] = {};
    float saturation_ = 0, brightness_ = 0;
    float gradientBegin_[4] = {}, gradientEnd_[4] = {}, gradientRect_[4] = {};
    float gradientAngle_ = 0, gradientRadius_ = 0, gradientTpd_ = 0;
    float mapChannel_[3] = {};
    float naviClip_ = 0, naviClip2_ = 0;
    std::uint32_t constantValid_ = 0;  // one bit per constant group

    Varn::Kiva::Engine::Dw::RenderInterface::Texture* textures_[4] = {};
    std::uint32_t textureValid_ = 0;  // one bit per stage

    bool renderTargetBound_ = false;
    std::int32_t scissor_[4] = {0, 0, 0, 0};
    std::uint8_t scissorTest_ = 0;
    struct SavedScissor {
        std::int32_t rect[4];
        std::uint8_t test;
    };
    SavedScissor scissorStack_[kScissorDepth] = {};
    std::int32_t scissorDepth_ = 0;  // may exceed kScissorDepth: those levels saved nothing
    std::int32_t scissorRequest_[4] = {0, 0, 0, 0};
    std::uint8_t filterSwitch_[4] = {};
    std::int32_t addressMode_[4] = {-1, -1, -1, -1};
    std::uint32_t borderColor_[4] = {};
    float maskMapping_[6] = {};
    bool maskActive_ = false;
    bool stencilCapable_ = false;
    std::int32_t backWidth_ = 1280, backHeight_ = 720, guiWidth_ = 1280, guiHeight_ = 720;
    Matrix44 viewProjection_;
    std::int32_t screenEnvDepth_ = 0;
    std::uint32_t frameVertices_ = 0, frameDraws_ = 0, resetCount_ = 0;
};

}  // namespace vireo::gui
