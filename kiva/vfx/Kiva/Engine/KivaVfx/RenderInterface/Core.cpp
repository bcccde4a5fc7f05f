/*
 * Carries out the effects engine's core rendering calls on the device and on the Dw render
 * interface, and makes and publishes the singletons through which the effects engine reaches them.
 * Most state setters check their arguments, note the value in the shared CoreCache in the caller's
 * own numbering and then send the device's number; the getters for such state answer from that
 * cache and do not ask the device. Draws, targets, scenes and resource creation are handed to Dw.
 * CreateSingletons has to run before the interfaces are used, and DestroySingletons withdraws them
 * before it frees them.
 */
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/RenderInterface/DeferredCommands.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <Kiva/Engine/KivaVfx/Renderer/Adapters.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Adapters.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Renderer/RendererObjects.h>
#include <plat/gpu/Gpu.h>

#include <cmath>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::KivaVfx::RenderInterface {
namespace {

namespace Dw = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace gpu = ::plat::gpu;
using VRI::EngineObject;

// Device render and sampler state numbers.
constexpr std::uint32_t kFillMode = 8, kZWrite = 14, kAlphaTest = 15, kCull = 22, kZFunc = 23, kZEnable = 7,
                        kAlphaBlend = 27, kStencil = 52, kStencilFunc = 56, kStencilRef = 57, kStencilMask = 58,
                        kStencilWriteMask = 59, kPointSize = 154, kPointSprite = 156, kBlendOp = 171,
                        kScissorTest = 174, kSlopeBias = 175, kAdaptiveY = 181, kTwoSidedStencil = 185,
                        kCcwStencilFunc = 189, kBlendFactor = 193, kDepthBias = 195, kBlendOpAlpha = 209;
constexpr std::uint32_t kAddressU = 1, kAddressV = 2, kBorder = 4, kLodBias = 8, kMaxMip = 9, kMaxAnisotropy = 10;
constexpr std::uint32_t kAlphaToCoverageOn = 0x434F5441;  // "ATOC"
// Primitive types 0 to 8 are accepted; Drawable turns away the rest.
constexpr std::uint32_t kPrimitiveTypes = 9;

// Each table is indexed by the caller's number and holds the device's. Blend operations are
// reordered (1 becomes 4, 3 becomes 2), while cull, fill and address modes just move up by one.
// The table's length is also the range check, so an added entry makes one more number legal.
constexpr std::uint32_t kBlendOpMap[] = {1, 4, 5, 2, 3};
constexpr std::uint32_t kCullMap[] = {1, 2, 3};
constexpr std::uint32_t kFillMap[] = {1, 2, 3};
constexpr std::uint32_t kAddressMap[] = {1, 2, 3, 4};

template <std::size_t N>
bool Map(const std::uint32_t (&table)[N], std::uint32_t index, std::uint32_t* out) {
    // On false the output is left unwritten, so a caller has to return before it uses the value.
    if (index >= N) return false;
    *out = table[index];
    return true;
}
// The eight compare functions 0 to 7 become the device's 1 to 8. As with Map, a refused number
// leaves the output unwritten.
bool Compare(std::uint32_t index, std::uint32_t* out) {
    if (index > 7) return false;
    *out = index + 1;
    return true;
}

CoreCache& cache() { return GetCoreCache(); }
gpu::Device* Device() { return Dw::GetDevice(); }
// Without a device the value is dropped here, but the setters have already put it in the cache, so
// a getter can answer a state the device was not given. Nothing in this code sends the cached
// states again later.
void State(std::uint32_t state, std::uint32_t value) {
    if (gpu::Device* d = Device()) d->SetRenderState(state, value);
}
void Sampler(std::uint32_t sampler, std::uint32_t type, std::uint32_t value) {
    if (gpu::Device* d = Device()) d->SetSamplerState(sampler, type, value);
}
// Device states are 32-bit words, so a float travels as its bit pattern: 1.0f becomes 0x3F800000,
// where a plain conversion would give 1. Copying the bytes avoids the undefined behaviour of
// reading a float through an integer pointer.
std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
// Bits 16-23 and 0-7 exchanged: red and blue of an RGBA word.
std::uint32_t SwapRedBlue(std::uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }
// Eighths of a level as a signed byte, clamped (the float may be anything).
std::int8_t BiasByte(float bias) {
    // A bias of 0.5 gives 4 and one of 20 gives 160, clamped to 127. Fractions of an eighth are
    // cut toward zero: -1.3 gives -10.4 and then -10.
    const float e = bias * 8.0f;
    // Written as a negated comparison because each ordered comparison with NaN is false: NaN thus
    // enters this branch and comes out as -128 instead of reaching the integer cast.
    if (!(e > -128.0f)) return e > 0.0f ? 127 : -128;  // NaN and very negative
    if (e >= 127.0f) return 127;
    // By now the value lies strictly between -128 and 127, so neither cast can overflow;
    // converting a float out of range to an integer would be undefined.
    return std::int8_t(int(e));
}
// Vertex texture stages share the device's sampler numbering with the pixel stages but start at
// their own base, so stage 2 is base + 2. Callers check that the stage is below 4 first.
std::uint32_t VertexSampler(std::uint32_t stage) { return gpu::kVertexSamplerBase + stage; }
// Filters out empty draws and unknown primitive types before they reach Dw. The count is
// primitives or indices, whichever the calling method was given.
bool Drawable(std::uint32_t type, std::uint32_t count) { return count != 0 && type < kPrimitiveTypes; }
// Any result but a lost device or an invalid call answers 0, the same as success.
std::uint32_t Answer(gpu::Result r) {
    return r == gpu::Result::DeviceLost ? 1 : r == gpu::Result::InvalidCall ? 2 : 0;
}
// The flag belongs to the caller, so each absent feature is reported once on its own and does not
// silence the others.
void SayAbsent(bool& said, const char* what) {
    if (!said) Vfx::Common::Io::Printer::GetInstance()->Print(2, "[Core] %s: absent", what);
    said = true;
}
// Hands the object out of the owning pointer, which would otherwise still own it when the creating
// method returns. From then on the caller owns it; declarations, shaders and buffers are given
// back through Destroy of their adapter.
template <class T>
T* Take(Dw::OwnedPtr<T>& owned) {
    return owned.release();
}
gpu::Rect DeviceRect(const VRI::Rectangle& r) { return gpu::Rect{r.left, r.top, r.right, r.bottom}; }

// The object itself has no data: its state lives in the CoreCache, so GetCoreCache shows the same
// values to other code. Calls with an index or mode out of range are ignored whole, leaving both
// the cache and the device as they were.
class Core final : public VRI::ICore {
public:
    void SetAlphaTestEnable(bool on) override {
        cache().alphaTest = on;
        State(kAlphaTest, on);
    }
    void SetAlphaBlendEnable(bool on) override {
        cache().alphaBlend = on;
        State(kAlphaBlend, on);
    }
    void SetVertexShader(EngineObject shader) override {
        // The cache notes the engine object without owning it; destroying the shader does not
        // clear this entry.
        cache().vertexShader = shader;
        Dw::renderSetVertexShader(static_cast<Dw::VertexShader*>(shader));
    }
    void SetPixelShader(EngineObject shader) override {
        cache().pixelShader = shader;
        Dw::renderSetPixelShader(static_cast<Dw::PixelShader*>(shader));
    }
    void SetVertexShaderConstantF(std::uint32_t reg, const float* data, std::uint32_t count) override {
        if (gpu::Device* d = Device()) d->SetVertexShaderConstantF(reg, data, count);
    }
    void SetTexture(std::uint32_t stage, EngineObject texture) override {
        // The cache has 16 texture slots, so this test also keeps the write below inside the
        // array.
        if (stage >= 16) return;
        cache().textures[stage] = texture;
        Dw::renderSetTexture(stage, static_cast<Dw::Texture*>(texture));
    }
    void SetBlendOperations(std::uint32_t color, std::uint32_t alpha) override {
        std::uint32_t c, a;
        // Both numbers are translated before anything is stored, so a bad alpha operation cannot
        // leave a new colour operation in force beside the old alpha one.
        if (!Map(kBlendOpMap, color, &c) || !Map(kBlendOpMap, alpha, &a)) return;
        cache().blendOps[0] = color;
        cache().blendOps[1] = alpha;
        State(kBlendOp, c);
        State(kBlendOpAlpha, a);
    }
    void SetBlendOperation(std::uint32_t op) override { SetBlendOperations(op, op); }
    void SetBlendFactors(std::uint32_t sc, std::uint32_t dc, std::uint32_t sa, std::uint32_t da) override {
        // The four factors are noted in the order source colour, destination colour, source alpha,
        // destination alpha. They go to Dw untranslated and unchecked, unlike the blend
        // operations.
        const std::uint32_t f[4] = {sc, dc, sa, da};
        std::memcpy(cache().blendFactors, f, sizeof f);
        Dw::SetBlendFactors(sc, dc, sa, da);
    }
    void SetBlendFactorPair(std::uint32_t source, std::uint32_t destination) override {
        SetBlendFactors(source, destination, source, destination);
    }
    void SetDepthEnable(bool on) override {
        cache().depthEnable = on;
        State(kZEnable, on);
    }
    void SetDepthFunction(std::uint32_t compare) override {
        std::uint32_t v;
        if (!Compare(compare, &v)) return;
        // The cache keeps the caller's number and the device gets one more, so GetDepthFunction
        // gives back just what was set: 3 is stored as 3 and sent as 4.
        cache().depthFunction = compare;
        State(kZFunc, v);
    }
    void SetDepthWrite(bool on) override {
        cache().depthWrite = on;
        State(kZWrite, on);
    }
    void SetAlphaFunction(std::uint32_t compare, float reference) override {
        // Only the range is tested here; the function and the reference reach Dw in the caller's
        // form, and the translation is left to it.
        if (compare > 7) return;
        cache().alphaFunction = compare;
        cache().alphaReference = reference;
        Dw::SetAlphaFunction(compare, reference);
    }
    void SetDepthBias(float slopeScale, float constantBias) override {
        cache().depthBias[0] = slopeScale;
        cache().depthBias[1] = constantBias;
        State(kSlopeBias, Bits(slopeScale));
        // The constant bias is divided by 2^24 - 1, so it counts steps of a 24-bit depth range: a
        // bias of 1 is sent as about 0.00000006. The cache keeps the undivided number, and the
        // slope scale is sent unscaled.
        State(kDepthBias, Bits(constantBias / 16777215.0f));
    }
    void SetAlphaToCoverage(bool on) override {
        cache().alphaToCoverage = on;
        // Coverage has no switch of its own here: it goes through the adaptive-tessellation state,
        // where the four-character code turns it on and 0 turns it off.
        State(kAdaptiveY, on ? kAlphaToCoverageOn : 0);
    }
    void SetBorderColor(std::uint32_t stage, std::uint32_t color) override {
        if (stage >= 16) return;
        cache().borderColors[stage] = color;
        // The cache holds the colour as given; the device wants red and blue exchanged, so
        // 0x11223344 is sent as 0x11443322.
        Sampler(stage, kBorder, SwapRedBlue(color));
    }
    void SetSamplerLimits(std::uint32_t stage, std::uint32_t maxMip, std::uint32_t maxAniso,
                          std::uint32_t third) override {
        if (stage >= 16) return;
        // The third word is kept in the cache and not sent; the device gets the largest mip level
        // and the anisotropy.
        const std::uint32_t l[3] = {maxMip, maxAniso, third};
        std::memcpy(cache().samplerLimits[stage], l, sizeof l);
        Sampler(stage, kMaxMip, maxMip);
        Sampler(stage, kMaxAnisotropy, maxAniso);
    }
    void SetVertexMaxMipLevel(std::uint32_t stage, std::uint32_t level, std::uint32_t third) override {
        // There are four vertex texture stages, against 16 for pixels; the vertex setters below
        // refuse a stage of 4 or more.
        if (stage >= 4) return;
        cache().vertexMaxMip[stage][0] = level;
        cache().vertexMaxMip[stage][1] = third;
        Sampler(VertexSampler(stage), kMaxMip, level);
    }
    void SetStencilEnable(bool on) override {
        cache().stencil = on;
        State(kStencil, on);
    }
    void SetCullMode(std::uint32_t mode) override {
        std::uint32_t v;
        if (!Map(kCullMap, mode, &v)) return;
        cache().cullMode = mode;
        State(kCull, v);
    }
    void SetSamplerAddress(std::uint32_t stage, std::uint32_t u, std::uint32_t v, std::uint32_t w,
                           std::uint32_t extra) override {
        // Addresses go to Dw and are not noted in the CoreCache, in contrast to
        // SetVertexSamplerAddress below.
        if (stage < 16) Dw::setSamplerAddress(stage, u, v, w, extra);
    }
    void SetStreamSource(std::uint32_t stream, EngineObject buffer, std::uint32_t offset,
                         std::uint32_t stride) override {
        Dw::SetStreamRecord(stream, static_cast<Dw::VertexBuffer*>(buffer), offset, stride);
    }
    void DrawPrimitive(std::uint32_t type, std::uint32_t first, std::uint32_t count) override {
        if (Drawable(type, count)) Dw::DrawPrimitive(type, first, count);
    }
    void DrawIndexedPrimitive(std::uint32_t type, std::uint32_t minIndex, std::uint32_t maxIndex,
                              std::uint32_t firstIndex, std::uint32_t indexCount) override {
        if (Drawable(type, indexCount)) Dw::DrawIndexedPrimitive(type, minIndex, maxIndex, firstIndex, indexCount);
    }
    void SetVertexDeclaration(EngineObject declaration) override {
        Dw::SetInstanceStreams(static_cast<Dw::VertexDeclaration*>(declaration));
    }
    void SetIndices(EngineObject buffer) override {
        gpu::Device* d = Device();
        if (!d) return;
        // A null buffer unbinds the indices. The device is given the buffer that Current() answers
        // now, so if that answer changes later the indices must be set again before a draw.
        d->SetIndices(buffer ? static_cast<Dw::IndexBuffer*>(buffer)->Current() : nullptr);
    }
    void SetSamplerFilter(std::uint32_t stage, std::uint32_t min, std::uint32_t mag, std::uint32_t mip,
                          float lodBias) override {
        // Min and mag change places on the way: this method takes min first, the call passes mag
        // first. The bias goes as a signed count of eighths, so 0.5 is passed as 4.
        Dw::setSamplerFilter(stage, mag, min, mip, BiasByte(lodBias));
    }
    void SetVertexTexture(std::uint32_t stage, EngineObject texture) override {
        if (stage >= 4) return;
        cache().vertexTextures[stage] = texture;
        // The cache notes the null that was asked for, while the device gets Dw's default texture
        // in its place. The second test covers a default texture that does not exist, in which
        // case the stage is unbound.
        Dw::Texture* t = texture ? static_cast<Dw::Texture*>(texture) : Dw::GetDefaultTexture();
        if (gpu::Device* d = Device()) d->SetTexture(VertexSampler(stage), t ? t->texture : nullptr);
    }
    void SetVertexSamplerAddress(std::uint32_t stage, std::uint32_t u, std::uint32_t v) override {
        std::uint32_t du, dv;
        // Both modes have to translate before either is stored or sent, so the pair changes
        // together or not at all.
        if (stage >= 4 || !Map(kAddressMap, u, &du) || !Map(kAddressMap, v, &dv)) return;
        cache().vertexAddress[stage][0] = u;
        cache().vertexAddress[stage][1] = v;
        Sampler(VertexSampler(stage), kAddressU, du);
        Sampler(VertexSampler(stage), kAddressV, dv);
    }
    void SetVertexBorderColor(std::uint32_t stage, std::uint32_t color) override {
        if (stage >= 4) return;
        cache().vertexBorderColors[stage] = color;
        Sampler(VertexSampler(stage), kBorder, SwapRedBlue(color));
    }
    void SetVertexLodBias(std::uint32_t stage, float bias) override {
        if (stage >= 4) return;
        const std::int8_t b = BiasByte(bias);
        cache().vertexLodBias[stage] = b;
        // The device receives the rounded bias, not the one asked for: 0.3 becomes 2 eighths and
        // is sent as 0.25. The cache holds the count of eighths.
        Sampler(VertexSampler(stage), kLodBias, Bits(float(b) * 0.125f));
    }
    void SetStencilFunction(std::uint32_t face, std::uint32_t compare, std::uint32_t reference,
                            std::uint32_t mask) override {
        std::uint32_t v;
        // Faces are 0 and 1. Face 0 drives the counter-clockwise compare state and face 1 the
        // ordinary one.
        if (face > 1 || !Compare(compare, &v)) return;
        CoreCache::Face& f = cache().faces[face];
        f.function = compare;
        f.reference = reference;
        f.mask = mask;
        State(face == 0 ? kCcwStencilFunc : kStencilFunc, v);
        // The compare function has a state for each face, but reference and mask have one that
        // both faces write. The cache keeps them apart, while on the device the values of the
        // latest call hold.
        State(kStencilRef, reference);
        State(kStencilMask, mask);
    }
    void SetStencilWriteMask(std::uint32_t face, std::uint32_t mask) override {
        if (face > 1) return;
        cache().faces[face].writeMask = mask;
        // The device state is shared by both faces, as with the compare mask above, so the order
        // of two calls with different masks matters.
        State(kStencilWriteMask, mask);
    }
    void SetStencilOperations(std::uint32_t face, std::uint32_t fail, std::uint32_t depthFail,
                              std::uint32_t pass) override {
        if (face > 1) return;
        const std::uint32_t o[3] = {fail, depthFail, pass};
        std::memcpy(cache().faces[face].operations, o, sizeof o);
        Dw::SetStencilOps(face, fail, depthFail, pass);
    }
    void SetColorWriteMask(std::uint32_t mask) override { Dw::SetColorWriteMask(mask); }

    EngineObject CreateRenderTarget(std::uint32_t w, std::uint32_t h, std::uint32_t format,
                                    std::uint32_t ms) override {
        Dw::OwnedPtr<Dw::Surface> out;
        Dw::CreateRenderTargetSurface(out, w, h, format, ms);
        return Take(out);
    }
    void SetColorTarget(EngineObject surface) override { Dw::SetColorTarget(0, static_cast<Dw::Surface*>(surface)); }
    void SetTargetWord(std::uint32_t index, EngineObject surface) override {
        if (index < 4) Dw::SetColorTarget(index, static_cast<Dw::Surface*>(surface));
    }
    EngineObject GetTargetWord(std::uint32_t index) override {
        // Answers the object bound in one of the four slots without passing ownership; an index of
        // 4 or more gives null.
        return index < 4 ? Dw::GetColorTarget(index) : nullptr;
    }
    EngineObject CreateDepthSurface(std::uint32_t w, std::uint32_t h, std::uint32_t format,
                                    std::uint32_t ms) override {
        Dw::OwnedPtr<Dw::Surface> out;
        Dw::CreateDepthStencilSurface(out, w, h, format, ms);
        return Take(out);
    }
    void SetDepthTarget(EngineObject surface) override { Dw::SetDepthTarget(static_cast<Dw::Surface*>(surface)); }
    EngineObject GetDepthTarget() override { return Dw::GetDepthTarget(); }
    EngineObject GetBackBufferSurface() override { return Dw::GetBackBufferSurface(); }
    std::uint32_t QueryStatus() override { return 0; }
    void StretchRect(EngineObject source, const VRI::Rectangle* sourceRect, EngineObject destination,
                     const VRI::Rectangle* destinationRect, std::uint32_t filter) override {
        gpu::Rect s{}, d{};
        if (sourceRect) s = DeviceRect(*sourceRect);
        if (destinationRect) d = DeviceRect(*destinationRect);
        // A missing rectangle must stay a null pointer: passing the zeroed local instead would
        // name an empty area. The locals live until the call returns, so their addresses are good
        // for its length.
        Dw::StretchRect(static_cast<Dw::Surface*>(source), sourceRect ? &s : nullptr,
                        static_cast<Dw::Surface*>(destination), destinationRect ? &d : nullptr, filter);
    }
    // A buffer whose device buffers the engine could not make is given back as null, unwritten.
    EngineObject CreateVertexBuffer(std::uint32_t size, std::uint32_t usage, std::uint32_t second,
                                    const void* data) override {
        Dw::OwnedPtr<Dw::VertexBuffer> out;
        Dw::VertexBuffer* b = Dw::CreateVertexBuffer(out, size, usage, second);
        // Both device buffers are tested before the write, which needs them. Returning ahead of
        // Take leaves the object with the owning pointer, so the caller gets nothing to destroy.
        if (!b || !b->buffers[0] || !b->buffers[1]) return nullptr;
        // Without data the buffer is made and left unfilled. With data, size bytes are read from
        // it.
        if (data) b->Write(0, size, data);
        return Take(out);
    }
    EngineObject CreateIndexBuffer(std::uint32_t size, std::uint32_t usage, std::uint32_t second,
                                   std::uint32_t format, const void* data) override {
        Dw::OwnedPtr<Dw::IndexBuffer> out;
        Dw::IndexBuffer* b = Dw::CreateIndexBuffer(out, size, usage, second, format);
        if (!b || !b->buffers[0] || !b->buffers[1]) return nullptr;
        if (data) b->Write(0, size, data);
        return Take(out);
    }
    EngineObject CreateVertexDeclaration(const void* elements) override {
        if (!elements) return nullptr;
        Dw::OwnedPtr<Dw::VertexDeclaration> out;
        // No count goes with the elements, so the array has to show its own end in the way Dw
        // expects.
        Dw::CreateVertexDeclaration(out, static_cast<const Dw::VertexElement*>(elements));
        return Take(out);
    }
    EngineObject CreateTextureFromMemory(const void* data, std::uint32_t size) override {
        return data ? Dw::CreateTextureFromMemory(data, size, 0) : nullptr;
    }
    EngineObject CreateTextureOfDesc(const VRI::TextureDesc* d) override {
        if (!d) return nullptr;
        // Kind 0 is a plain texture, 1 a volume and 2 a cube; another kind makes nothing. Depth is
        // used for volumes and ignored for the other two.
        switch (d->kind) {
            case 0: return Dw::CreateTexture(d->width, d->height, d->levels, d->usage, d->format, d->pool);
            case 1:
                return Dw::CreateVolumeTexture(d->width, d->height, d->depth, d->levels, d->usage, d->format, d->pool);
            case 2: return Dw::CreateCubeTexture(d->width, d->height, d->levels, d->usage, d->format, d->pool);
            default: return nullptr;
        }
    }
    EngineObject CreateTexture(std::uint32_t w, std::uint32_t h, std::uint32_t levels, std::uint32_t usage,
                               std::uint32_t format, std::uint32_t pool) override {
        return Dw::CreateTexture(w, h, levels, usage, format, pool);
    }
    EngineObject CreateCubeTexture(std::uint32_t edge, std::uint32_t h, std::uint32_t levels, std::uint32_t usage,
                                   std::uint32_t format, std::uint32_t pool) override {
        return Dw::CreateCubeTexture(edge, h, levels, usage, format, pool);
    }
    EngineObject CreateVolumeTexture(std::uint32_t w, std::uint32_t h, std::uint32_t depth, std::uint32_t levels,
                                     std::uint32_t usage, std::uint32_t format, std::uint32_t pool) override {
        return Dw::CreateVolumeTexture(w, h, depth, levels, usage, format, pool);
    }
    EngineObject CreateTextureFromObject(EngineObject, std::uint32_t, std::uint32_t) override {
        static bool said = false;
        SayAbsent(said, "textures from engine objects");
        return nullptr;
    }
    EngineObject CreateTextureFromFile(const char* name, std::uint32_t pool) override {
        return name ? Dw::CreateTextureFromFile_(name, pool) : nullptr;
    }
    EngineObject CreateTextureFromMemoryEx(const void* data, std::uint32_t size, VRI::TextureDesc* desc) override {
        Dw::Texture* t = data ? Dw::CreateTextureFromMemory(data, size, 0) : nullptr;
        // The description is filled from the texture that was made, so it tells the real size,
        // level count and format. On failure it is left untouched, so test the returned object
        // before reading it.
        if (t && desc)
            *desc = VRI::TextureDesc{t->kind, t->usage, t->pool, t->width, t->height, t->depth, t->levels, t->format, 0};
        return t;
    }
    EngineObject CreateVertexShaderFromSource(const char* source, const char* entry, const char* const* arguments,
                                              std::uint32_t profile) override {
        Dw::OwnedPtr<Dw::VertexShader> out;
        // The overload is chosen by the arguments: source, entry point, arguments and profile
        // here, ready code and its size in CreateVertexShader below. The pixel versions follow the
        // same pattern.
        Dw::CreateVertexShader(out, source, entry, arguments, profile);
        return Take(out);
    }
    EngineObject CreateVertexShader(const void* code, std::uint32_t size) override {
        Dw::OwnedPtr<Dw::VertexShader> out;
        Dw::CreateVertexShader(out, code, size);
        return Take(out);
    }
    EngineObject CreatePixelShaderFromSource(const char* source, const char* entry, const char* const* arguments,
                                             std::uint32_t profile) override {
        Dw::OwnedPtr<Dw::PixelShader> out;
        Dw::CreatePixelShader(out, source, entry, arguments, profile);
        return Take(out);
    }
    EngineObject CreatePixelShader(const void* code, std::uint32_t size) override {
        Dw::OwnedPtr<Dw::PixelShader> out;
        Dw::CreatePixelShader(out, code, size);
        return Take(out);
    }
    void SetVertexShaderConstantB(std::uint32_t reg, const std::int32_t* data, std::uint32_t count) override {
        if (gpu::Device* d = Device()) d->SetVertexShaderConstantB(reg, data, count);
    }
    void SetVertexShaderConstantI(std::uint32_t reg, const std::int32_t* data, std::uint32_t count) override {
        if (gpu::Device* d = Device()) d->SetVertexShaderConstantI(reg, data, count);
    }
    void SetPixelShaderConstantB(std::uint32_t reg, const std::int32_t* data, std::uint32_t count) override {
        if (gpu::Device* d = Device()) d->SetPixelShaderConstantB(reg, data, count);
    }
    void SetPixelShaderConstantI(std::uint32_t reg, const std::int32_t* data, std::uint32_t count) override {
        if (gpu::Device* d = Device()) d->SetPixelShaderConstantI(reg, data, count);
    }
    void SetPixelShaderConstantF(std::uint32_t reg, const float* data, std::uint32_t count) override {
        if (gpu::Device* d = Device()) d->SetPixelShaderConstantF(reg, data, count);
    }

    // The getters report what was last set through this class. A state changed directly on the
    // device or through Dw does not show up in them.
    std::uint32_t GetAlphaFunction() override { return cache().alphaFunction; }
    float GetAlphaReference() override { return cache().alphaReference; }
    bool GetAlphaTestEnable() override { return cache().alphaTest; }
    void SetBlendFactorColor(std::uint32_t color) override {
        cache().blendFactorColor = color;
        State(kBlendFactor, SwapRedBlue(color));
    }
    bool GetAlphaBlendEnable() override { return cache().alphaBlend; }
    std::uint32_t GetCullMode() override { return cache().cullMode; }
    std::uint32_t GetDepthFunction() override { return cache().depthFunction; }
    bool GetDepthEnable() override { return cache().depthEnable; }
    bool GetDepthWrite() override { return cache().depthWrite; }
    bool GetStencilEnable() override { return cache().stencil; }
    void SetTwoSidedStencil(bool on) override {
        cache().twoSidedStencil = on;
        State(kTwoSidedStencil, on);
    }
    void SetFillMode(std::uint32_t mode) override {
        std::uint32_t v;
        if (!Map(kFillMap, mode, &v)) return;
        cache().fillMode = mode;
        State(kFillMode, v);
    }
    // Kept in the cache and sent nowhere; the stored word and byte below are treated alike.
    void SetStoredFloat(float value) override { cache().storedFloat = value; }
    void SetPointSize(float size) override {
        cache().pointSize = size;
        State(kPointSize, Bits(size));
    }
    void SetPointSprite(bool on) override {
        cache().pointSprite = on;
        State(kPointSprite, on);
    }
    void SetStoredWord(std::uint32_t value) override { cache().storedWord = value; }
    void SetStoredByte(std::uint8_t value) override { cache().storedByte = value; }

    void SetScissorRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        cache().scissor = VRI::Rect{x, y, w, h};
        // The caller gives a corner and a size, the device wants edges: 10, 20, 100, 50 is sent as
        // 10, 20, 110, 70. The cache keeps the caller's form.
        if (gpu::Device* d = Device()) d->SetScissorRect(gpu::Rect{x, y, x + w, y + h});
    }
    void SetScissorTestEnable(bool on) override {
        cache().scissorTest = on;
        State(kScissorTest, on);
    }
    void GetViewport(VRI::Rect* out) override { *out = cache().viewport; }
    void SetViewport(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        cache().viewport = VRI::Rect{x, y, w, h};
        // Area and depth range form one device viewport, so changing either sends both, the other
        // half coming from the cache.
        ApplyViewport();
    }
    void SetDepthRange(float minimum, float maximum) override {
        cache().depthRange[0] = minimum;
        cache().depthRange[1] = maximum;
        ApplyViewport();
    }
    bool SetSimpleLight(const float* ambient, const float* diffuse, const float* direction) override {
        // A null vector keeps its former value, so one part of the light can be changed alone.
        // Each vector given must have four floats, since 16 bytes are copied.
        const float* v[3] = {ambient, diffuse, direction};
        for (int i = 0; i < 3; ++i)
            if (v[i]) std::memcpy(cache().light[i], v[i], 16);
        // The answer is the current lighting switch, not whether anything was stored; the light is
        // noted even while lighting is off.
        return cache().lighting;
    }
    void SetLighting(bool on) override { cache().lighting = on; }
    bool IsLighting() override { return cache().lighting; }
    void GetTransform(std::uint32_t index, float* sixteen) override {
        // There are three transforms, 0 to 2. On a bad index the output is left unwritten, so the
        // caller should not count on it being cleared.
        if (index >= 3 || !sixteen) return;
        const Math::Matrix44& m = Dw::GetTransform(index);
        // The sixteen floats go row by row: element 6 is row 1, z. SetTransform reads the same
        // order, so a matrix fetched here can be set again unchanged.
        for (int r = 0; r < 4; ++r) {
            sixteen[4 * r] = m.row[r].x;
            sixteen[4 * r + 1] = m.row[r].y;
            sixteen[4 * r + 2] = m.row[r].z;
            sixteen[4 * r + 3] = m.row[r].w;
        }
    }
    void SetTransform(std::uint32_t index, const float* sixteen) override {
        if (index >= 3 || !sixteen) return;
        Math::Matrix44 m;
        for (int r = 0; r < 4; ++r)
            m.row[r] = Math::Vector(sixteen[4 * r], sixteen[4 * r + 1], sixteen[4 * r + 2], sixteen[4 * r + 3]);
        Dw::renderSetTransform(index, m);
    }
    void DrawPrimitiveUP(std::uint32_t type, std::uint32_t count, std::uint32_t flags, std::uint32_t stride,
                         const void* vertices) override {
        // Vertices are tested here because they come from the caller's memory and not from a bound
        // buffer; the indexed form below tests its indices as well.
        if (Drawable(type, count) && vertices) Dw::DrawPrimitiveUP(type, count, flags, stride, vertices);
    }
    void DrawIndexedPrimitiveUP(std::uint32_t type, std::uint32_t minIndex, std::uint32_t maxIndex,
                                std::uint32_t indexFormat, const void* indices, std::uint32_t indexCount,
                                std::uint32_t flags, std::uint32_t stride, const void* vertices) override {
        if (Drawable(type, indexCount) && indices && vertices)
            Dw::DrawIndexedPrimitiveUP(type, minIndex, maxIndex, indexFormat, indices, indexCount, flags, stride,
                                       vertices);
    }
    void Clear(std::uint32_t flags, std::uint32_t color, float depth, std::uint32_t stencil) override {
        // The highest byte becomes the first component, and each byte is scaled to 0 to 1:
        // 0xFF8000FF gives 1, 0.502, 0, 1.
        const float rgba[4] = {float(color >> 24) / 255.0f, float((color >> 16) & 0xFF) / 255.0f,
                               float((color >> 8) & 0xFF) / 255.0f, float(color & 0xFF) / 255.0f};
        Dw::Clear(flags, rgba, depth, stencil);
    }
    std::uint8_t IsInScene() override { return Dw::InScene(); }
    void ResetTargets() override { Dw::SetBackBufferAsTarget(); }
    bool BeginScene(bool color, bool depth) override { return Dw::BeginScene(color, depth); }
    // The shorter overloads end in the same Dw call: one flag stands for colour and depth
    // together, and none means both.
    bool BeginScene(bool both) override { return Dw::BeginScene(both, both); }
    bool BeginScene() override { return Dw::BeginScene(1, 1); }
    void EndScene(bool color, bool depth) override { Dw::EndScene(color, depth); }
    void EndScene(bool both) override { Dw::EndScene(both, both); }
    void EndScene() override { Dw::EndScene(1, 1); }
    void FlushDeferredCommands() override { Dw::FlushDeferredCommands(); }
    // The Dw result is folded into 0, 1 or 2 by Answer, so 1 tells the caller that the device is
    // lost.
    std::uint32_t WaitForGpu() override { return Answer(Dw::FlushGpu()); }
    void IssueFence() override { Dw::IssueFence(); }
    std::uint32_t WaitForFence() override { return Answer(Dw::WaitFence()); }
    bool SetRectangle(const VRI::Rectangle* rect) override {
        // The rectangle is just noted in the cache, with a default one standing for none; nothing
        // is sent to the device, and ClearRectangle comes through here too.
        cache().rectangle = rect ? *rect : VRI::Rectangle{};
        return true;
    }
    bool ClearRectangle() override { return SetRectangle(nullptr); }
    void ResetStreamSources() override { Dw::ResetStreamSources(); }
    // The engine keeps no cached device objects of this kind: nothing to release.
    void ReleaseDeviceObjects() override {}
    // These members fill the interface with fixed answers and touch neither the cache nor the
    // device. The scale answers 1 and not 0, so multiplying by it changes nothing.
    std::uint32_t GetReservedWordA() override { return 0; }
    std::uint32_t GetReservedWordB() override { return 0; }
    void* GetReservedObject() override { return nullptr; }
    void TouchA() override {}
    std::uint32_t GetReservedWordC() override { return 0; }
    void ReleaseCachedObjects() override {}
    std::uint32_t GetReservedWordD() override { return 0; }
    bool IsReservedA() override { return false; }
    bool IsReservedB() override { return false; }
    float GetReservedScale() override { return 1.0f; }
    std::uint32_t GetReservedWordE() override { return 0; }
    std::uint32_t GetReservedWordF() override { return 0; }
    bool IsReservedC() override { return false; }
    void TouchB() override {}
    void ReleaseStateObjects() override {}

private:
    // Sends the whole viewport from the cache, so the caller must store its new half first. It
    // takes no arguments for that reason.
    static void ApplyViewport() {
        const CoreCache& c = cache();
        Dw::Viewport v;
        v.x = std::uint32_t(c.viewport.x);
        v.y = std::uint32_t(c.viewport.y);
        v.width = std::uint32_t(c.viewport.width);
        v.height = std::uint32_t(c.viewport.height);
        v.minZ = c.depthRange[0];
        v.maxZ = c.depthRange[1];
        Dw::SetDeviceViewport(v);
    }
};

// ---- Singletons ----

constexpr std::uint32_t kCategory = 72;

// Allocates from the effects engine's memory with 16-byte alignment and constructs in place. The
// null test has to come before the construction, which would otherwise write to address zero.
template <class T>
T* Make() {
    void* block = Vfx::Common::Memory::Malloc(sizeof(T), kCategory, 16, "KivaVfx::RenderInterface::CreateSingletons");
    if (!block) Vfx::Common::Io::StopProgram("[Core] render-interface singletons: out of memory");
    return new (block) T();
}
template <class T>
void Unmake(T*& object) {
    if (!object) return;
    // The block did not come from new, so delete would be wrong: the destructor is called by hand
    // and the memory goes back to the allocator it came from. Clearing the pointer makes a second
    // call harmless.
    object->~T();
    Vfx::Common::Memory::Free(object);
    object = nullptr;
}

// Holds the one instance of each published object. The core pointer doubles as the mark that the
// set exists, since both functions below test it.
struct Made {
    Core* core = nullptr;
    BaseTexture* baseTexture = nullptr;
    Texture* texture = nullptr;
    VolumeTexture* volumeTexture = nullptr;
    CubeTexture* cubeTexture = nullptr;
    Surface* surface = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexShader* vertexShader = nullptr;
    PixelShader* pixelShader = nullptr;
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    Renderer::VertexShader* boundVertex = nullptr;
    Renderer::PixelShader* boundPixel = nullptr;
    Renderer::ShaderPatch* patch = nullptr;
    Renderer::RenderState* renderState = nullptr;
    Renderer::RenderTexture* renderTexture = nullptr;
};
Made& made() {
    static Made m;
    return m;
}

}  // namespace

CoreCache& GetCoreCache() {
    // Built on first use and kept until the program ends. DestroySingletons does not reset it, so
    // values set before a destroy are still there after the next create.
    static CoreCache c;
    return c;
}

void CreateSingletons() {
    Made& m = made();
    // A second call while the set exists does nothing, so the published pointers stay valid.
    if (m.core) return;
    m.core = Make<Core>();
    m.baseTexture = Make<BaseTexture>();
    m.texture = Make<Texture>();
    m.volumeTexture = Make<VolumeTexture>();
    m.cubeTexture = Make<CubeTexture>();
    m.surface = Make<Surface>();
    m.declaration = Make<VertexDeclaration>();
    m.vertexShader = Make<VertexShader>();
    m.pixelShader = Make<PixelShader>();
    m.vertexBuffer = Make<VertexBuffer>();
    m.indexBuffer = Make<IndexBuffer>();
    m.boundVertex = Make<Renderer::VertexShader>();
    m.boundPixel = Make<Renderer::PixelShader>();
    m.patch = Make<Renderer::ShaderPatch>();
    m.renderState = Make<Renderer::RenderState>();
    m.renderTexture = Make<Renderer::RenderTexture>();
    // The list is filled by position, so its order has to follow the fields of VRI::Interfaces. It
    // is built after the last Make, so no null pointer is published.
    const VRI::Interfaces i{m.core,         m.baseTexture,  m.texture,      m.volumeTexture, m.cubeTexture,
                            m.surface,      m.declaration,  m.vertexShader, m.pixelShader,   m.vertexBuffer,
                            m.indexBuffer,  m.boundVertex,  m.boundPixel,   m.patch,         m.renderState,
                            m.renderTexture};
    VRI::PublishInterfaces(&i);
}

void DestroySingletons() {
    Made& m = made();
    if (!m.core) return;
    // Withdrawn first, so that the published table does not lead to objects already freed. The
    // objects then go in the reverse order of their making.
    VRI::PublishInterfaces(nullptr);
    Unmake(m.renderTexture);
    Unmake(m.renderState);
    Unmake(m.patch);
    Unmake(m.boundPixel);
    Unmake(m.boundVertex);
    Unmake(m.indexBuffer);
    Unmake(m.vertexBuffer);
    Unmake(m.pixelShader);
    Unmake(m.vertexShader);
    Unmake(m.declaration);
    Unmake(m.surface);
    Unmake(m.cubeTexture);
    Unmake(m.volumeTexture);
    Unmake(m.texture);
    Unmake(m.baseTexture);
    // Clears the pointer that marks the set as existing, so CreateSingletons can build it again
    // afterwards.
    Unmake(m.core);
}

}  // namespace Varn::Kiva::Engine::KivaVfx::RenderInterface
