/*
 * Remembers the render states last given to the render core and passes most calls on only when a
 * value differs; the vertex buffer, index buffer and vertex declaration are sent each time. One
 * instance serves the process, so code that changes these states past it must call Invalidate
 * afterwards. Invalidate fills the fields with not-set markers, which lets the next calls through
 * again. Where there is no core, values are remembered but not sent.
 */
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>

#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {
namespace {

RenderInterface::ICore* Core() { return RenderInterface::GetCore(); }

// The not-set markers: no real value equals them.
RenderInterface::EngineObject const kNotSet = reinterpret_cast<RenderInterface::EngineObject>(std::uintptr_t(1));
constexpr std::uint8_t kByteNotSet = 255;

// Engine blend-factor codes and operations of the blend modes.
constexpr std::uint32_t kZero = 0, kOne = 1, kInvDestColor = 5, kSrcAlpha = 6, kInvSrcAlpha = 7;
constexpr std::uint32_t kAdd = 0, kReverseSubtract = 4;
struct BlendRow {
    std::uint32_t source, destination, operation;
};
// Indexed by blend mode. SetBlendMode returns before it reads rows 0 and 5, which are there to
// keep the others at their index.
constexpr BlendRow kBlendModes[8] = {
    {0, 0, 0},                                   // off
    {kSrcAlpha, kInvSrcAlpha, kAdd},             //
    {kSrcAlpha, kInvSrcAlpha, kReverseSubtract}, //
    {kSrcAlpha, kOne, kAdd},                     //
    {kSrcAlpha, kOne, kReverseSubtract},         //
    {0, 0, 0},                                   // remembered only
    {kInvDestColor, kInvSrcAlpha, kReverseSubtract},
    {kInvDestColor, kZero, kAdd},
};

// The new value is stored before the caller looks for a core, so a value set without one counts as
// sent until Invalidate.
template <class T>
bool Changed(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

RenderStateCache& RenderStateCache::GetInstance() {
    static RenderStateCache cache;
    return cache;
}

// Starts with the markers in place and sends nothing to the core, so the instance can be made
// before there is one.
RenderStateCache::RenderStateCache() : fields_{} { Invalidate(false); }

// Each shader is compared on its own, so a new pixel shader alone does not send the vertex shader
// again. Null is a real value here, distinct from the marker 1.
void RenderStateCache::SetShaders(EngineObject vertexShader, EngineObject pixelShader) {
    if (Changed(fields_.vertexShader, vertexShader))
        if (auto* c = Core()) c->SetVertexShader(vertexShader);
    if (Changed(fields_.pixelShader, pixelShader))
        if (auto* c = Core()) c->SetPixelShader(pixelShader);
}

// Sent without a comparison: the same buffer may come with another stride, and the stride is not
// remembered. A null buffer goes out with stride 0.
void RenderStateCache::SetVertexBuffer(EngineObject buffer, std::uint32_t stride) {
    fields_.vertexBuffer = buffer;
    if (auto* c = Core()) c->SetStreamSource(0, buffer, 0, buffer ? stride : 0);
}

void RenderStateCache::SetVertexDeclaration(EngineObject declaration) {
    fields_.vertexDeclaration = declaration;
    if (auto* c = Core()) c->SetVertexDeclaration(declaration);
}

void RenderStateCache::SetIndexBuffer(EngineObject buffer) {
    fields_.indexBuffer = buffer;
    if (auto* c = Core()) c->SetIndices(buffer);
}

// Drops the remembered address if it is this buffer's, so that the cache does not keep a pointer
// to a buffer its owner gives up. The core is not called, and null is ignored.
void RenderStateCache::ForgetVertexBuffer(EngineObject buffer) {
    if (buffer && fields_.vertexBuffer == buffer) fields_.vertexBuffer = nullptr;
}

void RenderStateCache::ForgetIndexBuffer(EngineObject buffer) {
    if (buffer && fields_.indexBuffer == buffer) fields_.indexBuffer = nullptr;
}

// The range test comes first because Changed indexes the array. Samplers from 16 up are ignored,
// for vertex textures those from 4 up.
void RenderStateCache::SetTexture(std::uint32_t sampler, EngineObject texture) {
    if (sampler >= 16 || !Changed(fields_.textures[sampler], texture)) return;
    if (auto* c = Core()) c->SetTexture(sampler, texture);
}

void RenderStateCache::SetVertexTexture(std::uint32_t sampler, EngineObject texture) {
    if (sampler >= 4 || !Changed(fields_.vertexTextures[sampler], texture)) return;
    if (auto* c = Core()) c->SetVertexTexture(sampler, texture);
}

// All four values share one core call, so a change in any of them sends all four.
void RenderStateCache::SetSamplerAddress(std::uint32_t sampler, std::uint8_t u, std::uint8_t v, std::uint8_t w,
                                         std::uint8_t extra) {
    if (sampler >= 16) return;
    std::uint8_t* a = fields_.samplerAddress[sampler];
    const std::uint8_t next[4] = {u, v, w, extra};
    if (std::memcmp(a, next, 4) == 0) return;
    std::memcpy(a, next, 4);
    if (auto* c = Core()) c->SetSamplerAddress(sampler, u, v, w, extra);
}

void RenderStateCache::SetVertexSamplerAddress(std::uint32_t sampler, std::uint8_t u, std::uint8_t v) {
    if (sampler >= 4) return;
    std::uint8_t* a = fields_.vertexSamplerAddress[sampler];
    if (a[0] == u && a[1] == v) return;
    a[0] = u;
    a[1] = v;
    if (auto* c = Core()) c->SetVertexSamplerAddress(sampler, u, v);
}

void RenderStateCache::SetAlphaTest(bool on) {
    if (Changed(fields_.alphaTest, std::uint8_t(on)))
        if (auto* c = Core()) c->SetAlphaTestEnable(on);
}

void RenderStateCache::SetAlphaBlend(bool on) {
    if (Changed(fields_.alphaBlend, std::uint8_t(on)))
        if (auto* c = Core()) c->SetAlphaBlendEnable(on);
}

// Mode 0 turns blending off; mode 5 and modes outside 0 to 7 are only remembered; the rest turn
// blending on and send their row. Mode 3, for example, sends source alpha and one as factors with
// the add operation.
void RenderStateCache::SetBlendMode(std::int8_t mode) {
    if (!Changed(fields_.blendMode, std::uint8_t(mode))) return;
    if (mode == 0) return SetAlphaBlend(false);
    if (mode < 0 || mode > 7 || mode == 5) return;
    const BlendRow& row = kBlendModes[mode];
    SetAlphaBlend(true);
    if (auto* c = Core()) {
        c->SetBlendFactors(row.source, row.destination, row.source, row.destination);
        c->SetBlendOperation(row.operation);
    }
}

void RenderStateCache::SetDepthTest(bool on) {
    if (Changed(fields_.depthTest, std::uint8_t(on)))
        if (auto* c = Core()) c->SetDepthEnable(on);
}

void RenderStateCache::SetDepthFunc(std::uint8_t comparison) {
    if (Changed(fields_.depthFunc, comparison))
        if (auto* c = Core()) c->SetDepthFunction(comparison);
}

void RenderStateCache::SetDepthWrite(bool on) {
    if (Changed(fields_.depthWrite, std::uint8_t(on)))
        if (auto* c = Core()) c->SetDepthWrite(on);
}

// Function and reference go out in one core call, so it is skipped only when both match.
void RenderStateCache::SetAlphaFunc(std::uint8_t comparison, float reference) {
    if (fields_.alphaFunc == comparison && fields_.alphaReference == reference) return;
    fields_.alphaFunc = comparison;
    fields_.alphaReference = reference;
    if (auto* c = Core()) c->SetAlphaFunction(comparison, reference);
}

void RenderStateCache::SetAlphaToCoverage(bool on) {
    if (Changed(fields_.alphaToCoverage, std::uint8_t(on)))
        if (auto* c = Core()) c->SetAlphaToCoverage(on);
}

void RenderStateCache::SetDepthBias(float slopeScale, float bias) {
    if (fields_.slopeScaleBias == slopeScale && fields_.depthBias == bias) return;
    fields_.slopeScaleBias = slopeScale;
    fields_.depthBias = bias;
    if (auto* c = Core()) c->SetDepthBias(slopeScale, bias);
}

// Values other than 1 and 2 become 0 before the comparison, so a change from 0 to 7 sends nothing,
// and the marker 255 cannot be stored as a mode.
void RenderStateCache::SetCullMode(std::uint8_t mode) {
    const std::uint8_t applied = (mode == 1 || mode == 2) ? mode : 0;
    if (Changed(fields_.cullMode, applied))
        if (auto* c = Core()) c->SetCullMode(applied);
}

void RenderStateCache::SetStencilEnable(bool on) {
    if (Changed(fields_.stencilTest, std::uint8_t(on)))
        if (auto* c = Core()) c->SetStencilEnable(on);
}

// The mask is passed on but not compared; VfxMaterialResource gives 255 each time.
void RenderStateCache::SetStencilFunc(std::uint32_t face, std::uint8_t function, std::uint8_t reference,
                                      std::uint32_t mask) {
    if (face > 1) return;
    Fields::Stencil& s = fields_.stencil[face];
    if (s.function == function && s.reference == reference) return;
    s.function = function;
    s.reference = reference;
    if (auto* c = Core()) c->SetStencilFunction(face, function, reference, mask);
}

// The pass operation alone is compared; VfxMaterialResource gives 0 for the other two each time.
void RenderStateCache::SetStencilOps(std::uint32_t face, std::uint8_t fail, std::uint8_t depthFail,
                                     std::uint8_t pass) {
    if (face > 1 || !Changed(fields_.stencil[face].pass, pass)) return;
    if (auto* c = Core()) c->SetStencilOperations(face, fail, depthFail, pass);
}

// Remembered only as on or off, which fits the 255 and 0 that VfxMaterialResource gives. One
// change sets the mask of both faces.
void RenderStateCache::SetStencilWrite(std::uint32_t value) {
    if (!Changed(fields_.stencilWrite, std::uint8_t(value != 0))) return;
    if (auto* c = Core()) {
        c->SetStencilWriteMask(0, value);
        c->SetStencilWriteMask(1, value);
    }
}

void RenderStateCache::SetColorWriteMask(std::uint32_t mask) {
    if (Changed(fields_.colorWriteMask, std::uint8_t(mask)))
        if (auto* c = Core()) c->SetColorWriteMask(mask & 0xFF);
}

// Forgets what the core was given, so that later setters send again. Unless applyDefaults is set,
// it sends nothing itself.
void RenderStateCache::Invalidate(bool applyDefaults) {
    Fields& f = fields_;
    f.vertexShader = f.pixelShader = f.vertexBuffer = f.indexBuffer = f.vertexDeclaration = kNotSet;
    for (auto& t : f.textures) t = kNotSet;
    for (auto& t : f.vertexTextures) t = kNotSet;
    // SetDepthBias skips only when both of its values match, so its marker is the pair -1, -1 and
    // a single -1 still goes out.
    f.alphaReference = f.depthBias = f.slopeScaleBias = -1.0f;
    for (auto& a : f.samplerAddress) {
        a[0] = a[1] = a[2] = 5;
        a[3] = 8;
    }
    for (auto& a : f.vertexSamplerAddress) a[0] = a[1] = 5;
    for (auto& s : f.stencil) {
        // Function and reference are compared together, so the marker in function is enough to let
        // the next SetStencilFunc through.
        s.function = s.pass = kByteNotSet;
        s.reference = 128;
    }
    f.blendMode = f.cullMode = f.alphaTest = f.alphaBlend = f.depthWrite = f.depthTest = f.alphaToCoverage =
        f.depthFunc = f.alphaFunc = f.stencilTest = f.colorWriteMask = f.stencilWrite = kByteNotSet;
    // The draw camera has dirty bits of its own; all 32 are set here too, also when the
    // constructor calls with applyDefaults false.
    Common::Camera::CurrentDrawCamera().dirty = 0xFFFFFFFFu;
    if (applyDefaults) ApplyDefaultStates();
}

// Sampler limits, border colours and mip levels are sent directly, without a comparison, whenever
// there is a core.
void RenderStateCache::ApplyDefaultStates() {
    if (auto* c = Core()) {
        for (std::uint32_t s = 0; s < 16; ++s) {
            c->SetSamplerLimits(s, 0, 1, 12);
            c->SetBorderColor(s, 0);
        }
        for (std::uint32_t s = 0; s < 4; ++s) c->SetVertexMaxMipLevel(s, 0, 12);
        // Goes past the cache: after Invalidate the stencil field still holds its marker, so the
        // next SetStencilEnable is sent whatever its value.
        c->SetStencilEnable(false);
    }
    // These use the setters, so the cache knows the values afterwards. Called on their own,
    // without Invalidate first, they send only what differs.
    SetAlphaToCoverage(false);
    SetDepthBias(0.0f, 0.0f);
    SetAlphaTest(false);
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
