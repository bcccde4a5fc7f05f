#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <cstring>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterfaceLocal.h>
#include <plat/gpu/Gpu.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
namespace {

using Detail::core;

// Device state numbers.
constexpr std::uint32_t kZEnable = 7, kFillMode = 8, kZWriteEnable = 14, kAlphaTestEnable = 15, kCullMode = 22,
                        kZFunc = 23, kAlphaBlendEnable = 27, kStencilEnable = 52, kColorWriteEnable = 168,
                        kScissorTestEnable = 174, kSeparateAlphaBlend = 206;
constexpr std::uint32_t kAddressU = 1, kAddressV = 2, kAddressW = 3, kMagFilter = 5, kMinFilter = 6,
                        kMipFilter = 7, kMipLodBias = 8, kMaxMipLevel = 9, kMaxAnisotropy = 10;

constexpr std::uint32_t kAddressTable[] = {1, 2, 3, 4, 3};
constexpr std::uint32_t kFilterTable[] = {0, 1, 2, 0, 1, 2, 3};

// Device sampler number of cache entry i (vertex samplers follow the 16 pixel stages).
std::uint32_t DeviceSampler(std::uint32_t i) {
    return i < kSamplerStages ? i : ::plat::gpu::kVertexSamplerBase + (i - kSamplerStages);
}

void Send(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
    if (::plat::gpu::Device* d = core().device) d->SetSamplerState(DeviceSampler(stage), type, value);
}

void SendState(std::uint32_t state, std::uint32_t value) {
    if (::plat::gpu::Device* d = core().device) d->SetRenderState(state, value);
}

bool ValidStage(std::uint32_t stage) { return stage < kSamplerStages + kVertexSamplers; }

}  // namespace

SamplerRecord* SamplerCache() { return core().samplers; }
RenderStateRecord& RenderStateCache() { return core().renderStates; }

std::uint32_t AddressModeOf(std::uint32_t index) { return index < 5 ? kAddressTable[index] : 1; }
std::uint32_t FilterTypeOf(std::uint32_t index) { return index < 7 ? kFilterTable[index] : 0; }

void setSamplerFilter(std::uint32_t stage, std::uint32_t mag, std::uint32_t min, std::uint32_t mip,
                      std::int8_t lodBias) {
    if (!ValidStage(stage)) return;
    if (core().samplers[stage].maxAnisotropy == 1) {
        Send(stage, kMagFilter, FilterTypeOf(mag));
        Send(stage, kMinFilter, FilterTypeOf(min));
        Send(stage, kMipFilter, FilterTypeOf(mip));
    } else {
        Send(stage, kMagFilter, 2);
        Send(stage, kMinFilter, 3);
        Send(stage, kMipFilter, 2);
    }
    const float bias = float(lodBias) * 0.125f;
    std::uint32_t bits;
    std::memcpy(&bits, &bias, 4);
    Send(stage, kMipLodBias, bits);
}

void setSamplerFilterCached(std::uint32_t stage, std::uint32_t mag, std::uint32_t min, std::uint32_t mip,
                            std::int8_t lodBias) {
    if (!ValidStage(stage)) return;
    SamplerRecord& r = core().samplers[stage];
    r.magFilter = mag;
    r.minFilter = min;
    r.mipFilter = mip;
    r.lodBias = lodBias;
    setSamplerFilter(stage, mag, min, mip, lodBias);
}

void setSamplerAddress(std::uint32_t stage, std::uint32_t u, std::uint32_t v, std::uint32_t w, std::uint32_t extra) {
    if (!ValidStage(stage)) return;
    SamplerRecord& r = core().samplers[stage];
    r.addressU = u;
    r.addressV = v;
    r.addressW = w;
    r.extra = extra;
    Send(stage, kAddressU, AddressModeOf(u));
    Send(stage, kAddressV, AddressModeOf(v));
    Send(stage, kAddressW, AddressModeOf(w));
}

void setSamplerLimits(std::uint32_t stage, std::uint16_t maxMipLevel, std::uint16_t second,
                      std::uint8_t maxAnisotropy) {
    if (!ValidStage(stage)) return;
    SamplerRecord& r = core().samplers[stage];
    r.maxMipLevel = maxMipLevel;
    r.second = second;
    r.maxAnisotropy = maxAnisotropy;
    Send(stage, kMaxMipLevel, maxMipLevel);
    Send(stage, kMaxAnisotropy, maxAnisotropy);
}

void setZWriteEnable(bool on) {
    core().renderStates.zWrite = on;
    SendState(kZWriteEnable, on);
}

void setStencilEnable(bool on) {
    core().renderStates.stencil = on;
    SendState(kStencilEnable, on);
}

void setScissorTestEnable(bool on) {
    core().renderStates.scissor = on;
    SendState(kScissorTestEnable, on);
}

void ResetDeviceState() {
    Detail::Core& c = core();
    for (SamplerRecord& r : c.samplers) r = SamplerRecord{};
    c.renderStates = RenderStateRecord{};
    for (Surface*& t : c.colorTargets) t = nullptr;
    c.depthTarget = nullptr;
    ::plat::gpu::Device* d = c.device;
    if (!d) return;
    // Pixel stages read the all-ones texture and vertex samplers the unit float texture, so
    // an unbound stage never reads a released texture.
    for (std::uint32_t i = 0; i < kSamplerStages + kVertexSamplers; ++i) {
        const SamplerRecord& r = c.samplers[i];
        const Texture* t = i < kSamplerStages ? c.defaultTexture : c.unitTexture;
        d->SetTexture(DeviceSampler(i), t ? t->texture : nullptr);
        setSamplerAddress(i, r.addressU, r.addressV, r.addressW, r.extra);
        setSamplerLimits(i, r.maxMipLevel, r.second, r.maxAnisotropy);
        setSamplerFilterCached(i, r.magFilter, r.minFilter, r.mipFilter, r.lodBias);
    }
    for (std::uint32_t s = 0; s < ::plat::gpu::kStreamCount; ++s) {
        d->SetStreamSource(s, nullptr, 0, 0);
        d->SetStreamSourceFreq(s, 1);
    }
    d->SetIndices(nullptr);
    // Stream 15 reads the zero buffer: attributes a declaration fills in from it read zero.
    if (c.zeroBuffer) d->SetStreamSource(15, c.zeroBuffer, 0, 0);
    d->SetVertexDeclaration(c.emptyDeclaration);
    SendState(kSeparateAlphaBlend, 1);
    const Surface* back = GetBackBufferSurface();
    c.viewport = {0, 0, back ? back->GetDesc().width : 1, back ? back->GetDesc().height : 1, 0.0f, 1.0f};
    SetDeviceViewport(c.viewport);
    const RenderStateRecord& rs = c.renderStates;
    SendState(kAlphaTestEnable, rs.alphaTest);
    SendState(kAlphaBlendEnable, rs.alphaBlend);
    SendState(kColorWriteEnable, rs.colorWrite);
    SendState(kCullMode, rs.cullMode);
    SendState(kZFunc, 4);
    SendState(kZEnable, rs.zEnable);
    SendState(kFillMode, 3);
    setZWriteEnable(rs.zWrite);
    setStencilEnable(rs.stencil);
    setScissorTestEnable(rs.scissor);
    ApplyDefaultVertexShader();
    ApplyDefaultPixelShader();
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
