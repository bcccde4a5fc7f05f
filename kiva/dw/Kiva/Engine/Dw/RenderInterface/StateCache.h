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
    Texture* texture = nullptr;  // bound by the reset (null: the default texture)
};

// kSamplerStages pixel stages, then kVertexSamplers vertex samplers.
SamplerRecord* SamplerCache();

struct RenderStateRecord {
    std::uint8_t zWrite = 1, stencil = 0, scissor = 0;
    std::uint8_t alphaTest = 0, alphaBlend = 0, zEnable = 1;
    std::uint32_t cullMode = 1;  // none
    std::uint32_t colorWrite = 15;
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

// The reset of every record is ResetDeviceState (RenderInterface.h).

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
