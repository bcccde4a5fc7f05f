/*
 * Translates engine-side render and sampler settings into device values, keeping a readable copy
 * in the shared core record. Most setters follow one path: turn the engine index into a device
 * number through a table, stop if there is no entry, store the engine's own value, then send the
 * translated one. With no device the records still change and only the send is dropped. Filters
 * depend on the cached anisotropy, so a stage's limits have to be set before its filters.
 * ResetDeviceState puts the records back to their defaults and then replays much of them to a
 * device, while ResetDebugPassState works mainly through the ordinary setters, so records and
 * device stay in step.
 */
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <cstring>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterfaceLocal.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/gpu/Gpu.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
namespace {

using Detail::core;

// Device state numbers.
constexpr std::uint32_t kZEnable = 7, kFillMode = 8, kZWriteEnable = 14, kAlphaTestEnable = 15, kCullMode = 22,
                        kZFunc = 23, kAlphaBlendEnable = 27, kStencilEnable = 52, kColorWriteEnable = 168,
                        kScissorTestEnable = 174, kSeparateAlphaBlend = 206, kAlphaRef = 24, kAlphaFunc = 25;
constexpr std::uint32_t kSrcBlend = 19, kDestBlend = 20, kStencilFail = 53, kStencilZFail = 54, kStencilPass = 55,
                        kStencilFunc = 56, kStencilRef = 57, kStencilMask = 58, kBlendOp = 171,
                        kCcwStencilFail = 186, kCcwStencilZFail = 187, kCcwStencilPass = 188, kCcwStencilFunc = 189,
                        kColorWriteEnable1 = 190, kColorWriteEnable2 = 191, kColorWriteEnable3 = 192,
                        kBlendFactor = 193, kSrcBlendAlpha = 207, kDestBlendAlpha = 208, kBlendOpAlpha = 209;
constexpr std::uint32_t kBorderColor = 4;
constexpr std::uint32_t kAddressU = 1, kAddressV = 2, kAddressW = 3, kMagFilter = 5, kMinFilter = 6,
                        kMipFilter = 7, kMipLodBias = 8, kMaxMipLevel = 9, kMaxAnisotropy = 10;

// Indices 2 and 4 both end at 3, so two different cached indices can mean the same device mode.
constexpr std::uint32_t kAddressTable[] = {1, 2, 3, 4, 3};
constexpr std::uint32_t kFilterTable[] = {0, 1, 2, 0, 1, 2, 3};
constexpr std::uint32_t kCullTable[] = {1, 2, 3};
constexpr std::uint32_t kComparisonTable[] = {1, 2, 3, 4, 5, 6, 7, 8};
// The order differs from the device's numbering, so an index cannot be turned into a value by
// adding one: index 4 sends 9, while index 6 sends 5.
constexpr std::uint32_t kBlendFactorTable[] = {1, 2, 3, 4, 9, 10, 5, 6, 7, 8, 11, 14, 15};
constexpr std::uint32_t kBlendOpTable[] = {1, 4, 5, 2, 3};
// The last three entries are rotated: index 5 sends 7, index 6 sends 8 and index 7 sends 6.
constexpr std::uint32_t kStencilOpTable[] = {1, 2, 3, 4, 5, 7, 8, 6};
// Function, fail, depth-fail and pass states of the two stencil faces.
constexpr std::uint32_t kStencilFaceStates[2][4] = {
    {kCcwStencilFunc, kCcwStencilFail, kCcwStencilZFail, kCcwStencilPass},
    {kStencilFunc, kStencilFail, kStencilZFail, kStencilPass}};

// Zero can stand for "outside the table" because the tables passed here hold no zero entry. The
// filter table does hold zeros, so FilterTypeOf makes its own range check instead. A new table
// with a zero entry would have that entry refused by the setters.
template <std::size_t N>
std::uint32_t Lookup(const std::uint32_t (&table)[N], std::uint32_t index) {
    return index < N ? table[index] : 0;
}

// Callers keep to the tables; one that does not is told once and its call is dropped.
bool Refused(std::uint32_t value) {
    // Any nonzero value passes. Callers also hand in a condition such as face < 2, which converts
    // to 1 or 0 and so shares this path.
    if (value) return false;
    // One object serves every setter that comes through here, not one for each setter or each bad
    // index.
    static ::Varn::Kiva::Engine::SaidOnce said;
    said.Log("[RenderInterface] a render-state index outside its table was ignored\n", 3);
    return true;
}

// Red in the low byte to the device's colour (blue in the low byte).
std::uint32_t SwapRedBlue(std::uint32_t c) {
    // Alpha and green stay in place while the outer two colour bytes trade positions: 0x11223344
    // becomes 0x11443322. Applying it twice gives the first value back.
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// Device sampler number of cache entry i (vertex samplers follow the 16 pixel stages).
std::uint32_t DeviceSampler(std::uint32_t i) {
    // Entry 15 is sampler 15, entry 16 is the first vertex sampler and entry 19 is the fourth.
    return i < kSamplerStages ? i : ::plat::gpu::kVertexSamplerBase + (i - kSamplerStages);
}

// Takes a cache entry number, not a device sampler number; the conversion happens here, so callers
// must not convert first.
void Send(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
    if (::plat::gpu::Device* d = core().device) d->SetSamplerState(DeviceSampler(stage), type, value);
}

// The value must already be the device's own number. Without a device nothing is queued for later:
// the setting then lives only in the record.
void SendState(std::uint32_t state, std::uint32_t value) {
    if (::plat::gpu::Device* d = core().device) d->SetRenderState(state, value);
}

// Accepts 0 to 19. The sampler setters test this before they index the cache, and leave quietly
// when it fails, without the log line that a bad table index gets.
bool ValidStage(std::uint32_t stage) { return stage < kSamplerStages + kVertexSamplers; }

}  // namespace

SamplerRecord* SamplerCache() { return core().samplers; }
RenderStateRecord& RenderStateCache() { return core().renderStates; }

// An index past the table falls back to 1 (wrap) rather than 0, so address modes are never refused
// and a stage gets a usable mode.
std::uint32_t AddressModeOf(std::uint32_t index) { return index < 5 ? kAddressTable[index] : 1; }
// The fallback 0 is also a real entry (no filter), so a caller cannot tell a bad index from index
// 0 or 3.
std::uint32_t FilterTypeOf(std::uint32_t index) { return index < 7 ? kFilterTable[index] : 0; }
std::uint32_t CullModeOf(std::uint32_t index) { return Lookup(kCullTable, index); }
std::uint32_t ComparisonOf(std::uint32_t index) { return Lookup(kComparisonTable, index); }
std::uint32_t BlendFactorOf(std::uint32_t index) { return Lookup(kBlendFactorTable, index); }
std::uint32_t BlendOpOf(std::uint32_t index) { return Lookup(kBlendOpTable, index); }
std::uint32_t StencilOpOf(std::uint32_t index) { return Lookup(kStencilOpTable, index); }

void SetAlphaTestEnable(bool on) {
    core().renderStates.alphaTest = on;
    SendState(kAlphaTestEnable, on);
}

void SetAlphaFunction(std::uint32_t comparison, float reference) {
    const std::uint32_t value = ComparisonOf(comparison);
    // Refusing before the record is written keeps the record equal to what the device was last
    // told.
    if (Refused(value)) return;
    core().renderStates.alphaFunc = comparison;
    // The reference is stored as passed, before the clamp below, so a reader can see a value
    // outside 0..1 that the device never got.
    core().renderStates.alphaReference = reference;
    SendState(kAlphaFunc, value);
    // Clamped so that a reference outside 0..1 (or NaN) cannot wrap the byte.
    const float clamped = reference > 0.0f ? (reference < 1.0f ? reference : 1.0f) : 0.0f;
    // The conversion cuts off the fraction: 0.5 gives 127.5 and sends 127, and only a reference of
    // 1 or more sends 255.
    SendState(kAlphaRef, std::uint32_t(clamped * 255.0f));
}

void SetAlphaBlendEnable(bool on) {
    core().renderStates.alphaBlend = on;
    SendState(kAlphaBlendEnable, on);
}

void SetCullMode(std::uint32_t mode) {
    const std::uint32_t value = CullModeOf(mode);
    if (Refused(value)) return;
    core().renderStates.cullMode = mode;
    SendState(kCullMode, value);
}

void SetDepthEnable(bool on) {
    core().renderStates.zEnable = on;
    SendState(kZEnable, on);
}

void SetDepthFunc(std::uint32_t comparison) {
    const std::uint32_t value = ComparisonOf(comparison);
    if (Refused(value)) return;
    core().renderStates.zFunc = comparison;
    SendState(kZFunc, value);
}

void SetBlendFactors(std::uint32_t sourceColor, std::uint32_t destinationColor, std::uint32_t sourceAlpha,
                     std::uint32_t destinationAlpha) {
    const std::uint32_t values[4] = {BlendFactorOf(sourceColor), BlendFactorOf(destinationColor),
                                     BlendFactorOf(sourceAlpha), BlendFactorOf(destinationAlpha)};
    // All four factors are checked before the first is sent, so one bad index leaves the whole
    // blend setup as it was instead of half changed.
    for (std::uint32_t v : values)
        if (Refused(v)) return;
    SendState(kSrcBlend, values[0]);
    SendState(kDestBlend, values[1]);
    // The alpha pair counts only while separate alpha blending is on, which ResetDeviceState
    // switches on.
    SendState(kSrcBlendAlpha, values[2]);
    SendState(kDestBlendAlpha, values[3]);
}

void SetBlendOps(std::uint32_t colorOp, std::uint32_t alphaOp) {
    const std::uint32_t colour = BlendOpOf(colorOp), alpha = BlendOpOf(alphaOp);
    // Both operations must be valid before either is stored, so colour and alpha change together
    // or not at all.
    if (Refused(colour) || Refused(alpha)) return;
    core().renderStates.blendOp = colorOp;
    core().renderStates.blendOpAlpha = alphaOp;
    SendState(kBlendOp, colour);
    SendState(kBlendOpAlpha, alpha);
}

void SetBlendOp(std::uint32_t op) { SetBlendOps(op, op); }

void SetBlendFactorColor(std::uint32_t color) {
    // The record keeps the engine's byte order; only the value sent is swapped.
    core().renderStates.blendFactor = color;
    SendState(kBlendFactor, SwapRedBlue(color));
}

void SetColorWriteMask(std::uint32_t mask) {
    // Masked before it is stored, so readers see what the device got: 0x1F is kept as 0xF.
    mask &= 0xFu;
    core().renderStates.colorWrite = mask;
    for (std::uint32_t state : {kColorWriteEnable, kColorWriteEnable1, kColorWriteEnable2, kColorWriteEnable3})
        SendState(state, mask);
}

void SetStencilOps(std::uint32_t face, std::uint32_t fail, std::uint32_t depthFail, std::uint32_t pass) {
    const std::uint32_t values[3] = {StencilOpOf(fail), StencilOpOf(depthFail), StencilOpOf(pass)};
    // The face is tested first because it indexes a two-row table below; the same test also
    // rejects an operation that has no device value.
    if (Refused(face < 2) || Refused(values[0]) || Refused(values[1]) || Refused(values[2])) return;
    // Column 0 of a face's row is the comparison, so the three operations start at column 1, and
    // the order of values must match fail, depth-fail, pass.
    for (int i = 0; i < 3; ++i) SendState(kStencilFaceStates[face][1 + i], values[i]);
}

void SetStencilFunc(std::uint32_t face, std::uint32_t comparison, std::uint32_t reference, std::uint32_t mask) {
    const std::uint32_t value = ComparisonOf(comparison);
    if (Refused(face < 2) || Refused(value)) return;
    // Each face's record keeps its own reference and mask, but the device has one of each and the
    // last call wins. Setting face 0 with reference 1 and then face 1 with reference 2 leaves the
    // device at 2 for both, while the record of face 0 still says 1.
    core().renderStates.stencilFaces[face] = {comparison, reference, mask};
    SendState(kStencilFaceStates[face][0], value);
    SendState(kStencilRef, reference);
    SendState(kStencilMask, mask);
}

void SetSamplerBorderColor(std::uint32_t stage, std::uint32_t color) {
    if (!ValidStage(stage)) return;
    core().samplers[stage].borderColor = color;
    Send(stage, kBorderColor, SwapRedBlue(color));
}

// Sends filters without recording them, so the cached filter indices stay what
// setSamplerFilterCached last stored. It does read the cached anisotropy, which setSamplerLimits
// must have set beforehand.
void setSamplerFilter(std::uint32_t stage, std::uint32_t mag, std::uint32_t min, std::uint32_t mip,
                      std::int8_t lodBias) {
    if (!ValidStage(stage)) return;
    if (core().samplers[stage].maxAnisotropy == 1) {
        Send(stage, kMagFilter, FilterTypeOf(mag));
        Send(stage, kMinFilter, FilterTypeOf(min));
        Send(stage, kMipFilter, FilterTypeOf(mip));
    } else {
        // Above an anisotropy of 1 the three filter arguments are ignored.
        Send(stage, kMagFilter, 2);
        Send(stage, kMinFilter, 3);
        Send(stage, kMipFilter, 2);
    }
    // The signed byte covers -16 to 15.875 levels; -4 becomes -0.5.
    const float bias = float(lodBias) * 0.125f;
    std::uint32_t bits;
    // Sampler states travel as 32-bit words, so the float's bits are copied unchanged; a numeric
    // conversion would turn -0.5 into 0.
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
    // This value steers the next filter call. Changing it does not resend the filters, so the
    // caller must set them again for the switch between table and anisotropic filtering to reach
    // the device.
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

void SetScissorRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    std::int32_t* r = core().renderStates.scissorRect;
    r[0] = left;
    r[1] = top;
    r[2] = right;
    r[3] = bottom;
    if (::plat::gpu::Device* d = core().device) d->SetScissorRect(::plat::gpu::Rect{left, top, right, bottom});
}

// Blend factors, the alpha comparison and the address and filter settings of stage 0 are not
// touched; a pass that depends on them must set them itself.
void ResetDebugPassState() {
    // Device state numbers the records do not keep.
    constexpr std::uint32_t kStencilWriteMask = 59, kPointSize = 154, kPointSpriteEnable = 156,
                            kSlopeScaleDepthBias = 175, kTwoSidedStencil = 185, kDepthBias = 195;
    Detail::Core& c = core();
    SamplerRecord& stage0 = c.samplers[0];
    stage0.texture = c.defaultTexture;
    if (::plat::gpu::Device* d = c.device) d->SetTexture(0, c.defaultTexture ? c.defaultTexture->texture : nullptr);
    // The stage's own second limit is passed back in so that the setter, which overwrites it,
    // leaves it unchanged.
    setSamplerLimits(0, 0, stage0.second, 1);
    SetSamplerBorderColor(0, 0xFFFFFFFFu);
    SetAlphaTestEnable(false);
    SetAlphaBlendEnable(true);
    SetBlendFactorColor(0xFFFFFFFFu);
    SetBlendOps(0, 0);
    SetColorWriteMask(0xF);
    SetCullMode(0);
    SetDepthFunc(3);
    setZWriteEnable(false);
    SetDepthEnable(false);
    setStencilEnable(false);
    SendState(kTwoSidedStencil, 0);
    SetStencilFunc(0, 7, 0, 0);
    SetStencilFunc(1, 7, 0, 0);
    SendState(kStencilWriteMask, 0);
    SendState(kFillMode, 3);
    const float pointSize = 1.0f;
    std::uint32_t bits;
    // Point size is a float state sent as its bits, 0x3F800000 for 1.0. The two depth biases below
    // can be plain 0 because that is also the bit pattern of 0.0f.
    std::memcpy(&bits, &pointSize, sizeof bits);
    SendState(kPointSize, bits);
    SendState(kPointSpriteEnable, 1);
    SendState(kSlopeScaleDepthBias, 0);
    SendState(kDepthBias, 0);
    setScissorTestEnable(false);
    SetScissorRect(0, 0, 0, 0);
}

void ResetDeviceState() {
    Detail::Core& c = core();
    // The records are cleared before the device test, so the cache returns to its defaults, and
    // drops its texture and target pointers, even when no device exists.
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
        // Limits go before filters, as elsewhere. The fresh record has anisotropy 1, so the filter
        // call uses the table and default index 2 sends linear for all three filters.
        setSamplerLimits(i, r.maxMipLevel, r.second, r.maxAnisotropy);
        setSamplerFilterCached(i, r.magFilter, r.minFilter, r.mipFilter, r.lodBias);
    }
    for (std::uint32_t s = 0; s < ::plat::gpu::kStreamCount; ++s) {
        d->SetStreamSource(s, nullptr, 0, 0);
        // A frequency of 1 is plain, non-instanced reading, which clears any instancing setup left
        // on the stream.
        d->SetStreamSourceFreq(s, 1);
    }
    // The blend setters send alpha factors and operations of their own, and the device would
    // ignore them without this.
    SendState(kSeparateAlphaBlend, 1);
    const Surface* back = GetBackBufferSurface();
    // Without a back buffer the viewport becomes 1 x 1 instead of empty; depth covers the full 0
    // to 1 range.
    c.viewport = {0, 0, back ? back->desc.width : 1, back ? back->desc.height : 1, 0.0f, 1.0f};
    SetDeviceViewport(c.viewport);
    const RenderStateRecord& rs = c.renderStates;
    SendState(kAlphaTestEnable, rs.alphaTest);
    SendState(kAlphaBlendEnable, rs.alphaBlend);
    SendState(kColorWriteEnable, rs.colorWrite);
    SendState(kCullMode, CullModeOf(rs.cullMode));
    SendState(kZFunc, ComparisonOf(rs.zFunc));
    SendState(kZEnable, rs.zEnable);
    SendState(kFillMode, 3);
    setZWriteEnable(rs.zWrite);
    setStencilEnable(rs.stencil);
    setScissorTestEnable(rs.scissor);
    // Empty stream records, stream 15 on the zero buffer and the default shaders.
    Detail::ResetDrawingState();
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
