// Sampler and render-state helpers: each stores the value in the render interface's cache,
// so other code can read the current state back, and sends it to the device. Main (render)
// thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

class Texture;

constexpr std::uint32_t kSamplerStages = 16;
constexpr std::uint32_t kVertexSamplers = 4;

// One texture stage. The extra word and the second limit are kept for readers elsewhere;
// nothing here sends them.
struct SamplerRecord {
    std::uint32_t addressU = 0, addressV = 0, addressW = 0;  // address table indices
    std::uint32_t extra = 0;
    std::uint16_t maxMipLevel = 0;
    std::uint16_t second = 0;
    std::uint8_t maxAnisotropy = 1;
    std::uint32_t minFilter = 2, magFilter = 2, mipFilter = 2;  // filter table indices
    std::int8_t lodBias = 0;  // eighths of a level
    std::uint32_t borderColor = 0;  // red in the low byte
    Texture* texture = nullptr;  // bound by the reset (null: the default texture)
};

// kSamplerStages pixel stages, then kVertexSamplers vertex samplers.
SamplerRecord* SamplerCache();

// Per-face stencil test: face 0 counter-clockwise, 1 clockwise.
struct StencilFaceRecord {
    std::uint32_t func = 7;  // comparison index: always
    std::uint32_t reference = 0;
    std::uint32_t mask = 0xFFFFFFFFu;
};

// Enumerations are held as the engine's indices (see the setters below).
struct RenderStateRecord {
    std::uint8_t zWrite = 1, stencil = 0, scissor = 0;
    std::uint8_t alphaTest = 0, alphaBlend = 0, zEnable = 1;
    std::uint32_t cullMode = 0;  // none
    std::uint32_t zFunc = 3;     // less or equal
    std::uint32_t colorWrite = 15;
    std::uint32_t blendFactor = 0xFFFFFFFFu;  // red in the low byte
    std::uint32_t blendOp = 0, blendOpAlpha = 0;
    StencilFaceRecord stencilFaces[2];
    std::uint32_t alphaFunc = 7;  // comparison index: always
    float alphaReference = 0.0f;  // 0..1
    std::int32_t scissorRect[4] = {0, 0, 0, 0};  // left, top, right, bottom as last sent
};
RenderStateRecord& RenderStateCache();

// Device values sent for the table indices.
std::uint32_t AddressModeOf(std::uint32_t index);  // 0 wrap 1, 1 mirror 2, 2 clamp 3, 3 border 4, 4 clamp 3
std::uint32_t FilterTypeOf(std::uint32_t index);   // 0 none, 1 point, 2 linear, 3 none, 4 point, 5 linear, 6 anisotropic

// Sends MAG, MIN and MIP filter (from the table while the stage's cached anisotropy is 1,
// else linear / anisotropic / linear) and the LOD bias lodBias / 8 as float bits.
void setSamplerFilter(std::uint32_t stage, std::uint32_t mag, std::uint32_t min, std::uint32_t mip,
                      std::int8_t lodBias);
void setSamplerFilterCached(std::uint32_t stage, std::uint32_t mag, std::uint32_t min, std::uint32_t mip,
                            std::int8_t lodBias);
void setSamplerAddress(std::uint32_t stage, std::uint32_t u, std::uint32_t v, std::uint32_t w, std::uint32_t extra);
void setSamplerLimits(std::uint32_t stage, std::uint16_t maxMipLevel, std::uint16_t second,
                      std::uint8_t maxAnisotropy);
void setZWriteEnable(bool on);
void setStencilEnable(bool on);
void setScissorTestEnable(bool on);
// The scissor rectangle, right and bottom exclusive.
void SetScissorRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

// Engine enumerations. An index outside its table leaves the device as it is and is said once
// in the log.
//   cull mode 0 none, 1 clockwise, 2 counter-clockwise
//   comparison 0 never, 1 less, 2 equal, 3 less-equal, 4 greater, 5 not-equal, 6 greater-equal, 7 always
//   blend factor 0 zero, 1 one, 2 src colour, 3 inv src colour, 4 dest colour, 5 inv dest colour,
//     6 src alpha, 7 inv src alpha, 8 dest alpha, 9 inv dest alpha, 10 src alpha saturated,
//     11 blend factor, 12 inv blend factor
//   blend operation 0 add, 1 min, 2 max, 3 subtract, 4 reverse subtract
//   stencil operation 0 keep, 1 zero, 2 replace, 3 incr-sat, 4 decr-sat, 5 incr, 6 decr, 7 invert
//   stencil face 0 counter-clockwise, 1 clockwise
//   index format 0 16-bit, 1 32-bit
// Device values of the tables; 0 for an index outside them.
std::uint32_t CullModeOf(std::uint32_t index);
std::uint32_t ComparisonOf(std::uint32_t index);
std::uint32_t BlendFactorOf(std::uint32_t index);
std::uint32_t BlendOpOf(std::uint32_t index);
std::uint32_t StencilOpOf(std::uint32_t index);

void SetAlphaTestEnable(bool on);
// The alpha-test comparison and its reference (0..1, sent as reference x 255).
void SetAlphaFunction(std::uint32_t comparison, float reference);
void SetAlphaBlendEnable(bool on);
void SetCullMode(std::uint32_t mode);
void SetDepthEnable(bool on);
void SetDepthFunc(std::uint32_t comparison);
// Not cached.
void SetBlendFactors(std::uint32_t sourceColor, std::uint32_t destinationColor, std::uint32_t sourceAlpha,
                     std::uint32_t destinationAlpha);
void SetBlendOps(std::uint32_t colorOp, std::uint32_t alphaOp);
void SetBlendOp(std::uint32_t op);  // colour and alpha alike
// Colours with red in the low byte; the device takes them with red and blue exchanged.
void SetBlendFactorColor(std::uint32_t color);
// mask & 0xF to all four colour targets.
void SetColorWriteMask(std::uint32_t mask);
// Not cached.
void SetStencilOps(std::uint32_t face, std::uint32_t fail, std::uint32_t depthFail, std::uint32_t pass);
// The reference and mask are shared by both faces on the device.
void SetStencilFunc(std::uint32_t face, std::uint32_t comparison, std::uint32_t reference, std::uint32_t mask);
void SetSamplerBorderColor(std::uint32_t stage, std::uint32_t color);

// The debug pass's defaults, in the records and on the device: stage 0 reads the default
// texture with maximum mip level 0, anisotropy 1 and border colour 0xffffffff; no alpha test;
// alpha blending with blend factor 0xffffffff and add for colour and alpha; all four channels
// written; no culling; depth less-or-equal without writes or test; stencil off (one-sided,
// always on both faces, reference, mask and write mask 0); solid fill; point size 1.0 with
// point sprites; no depth bias; no scissor test and an empty scissor rectangle.
void ResetDebugPassState();

// The reset of every record is ResetDeviceState (RenderInterface.h).

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
