/*
 * Keeps the renderer's shared drawing state and brings the device to a known state before each
 * pass. StartPass takes the sizes from the current colour target and calls ResetPass, which sets
 * the device states, sends the view transforms and forgets cached bindings; the matrices therefore
 * have to be set before it runs. The texture tables check their indices, and the free functions at
 * the end pack or derive shader constants.
 */
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/gpu/Gpu.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {

DrawContext* gContext = nullptr;

constexpr std::uint32_t kFillMode = 8;  // D3DRS_FILLMODE
constexpr std::uint32_t kFillSolid = 3;

// True when n indexes a table of count entries; else the level-2 report.
bool InTable(std::int32_t n, int count, const char* what) {
    if (n >= 0 && n < count) return true;
    char text[96];
    std::snprintf(text, sizeof text, "[DrawContext] %s texture index %d outside 0..%d\n", what, static_cast<int>(n),
                  count - 1);
    ::Varn::Kiva::Engine::EngineLog(text, 2);
    return false;
}

// Moves the exponent from bias 127 to bias 15, hence the 112, and keeps the top 10 mantissa bits.
// 1.0 has exponent 127, which becomes 15 << 10, or 0x3C00. 65536 has exponent 143 and gives
// infinity, as does a NaN. Magnitudes below 2^-14 become a signed zero, since no half subnormals
// are made.
std::uint16_t ToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    if (exponent >= 143) return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (exponent <= 112) return sign;
    return static_cast<std::uint16_t>(sign | ((exponent - 112) << 10) | ((bits >> 13) & 0x3FFu));
}

}  // namespace

DrawContext::DrawContext() {
    view.setIdentity();
    viewInverse.setIdentity();
    viewInverseTranspose.setIdentity();
    projection.setIdentity();
    linkMatrix.setIdentity();
    viewProjection.setIdentity();
    pixelOffset.setIdentity();
    gContext = this;
}

DrawContext::~DrawContext() {
    // A context built later has already replaced the pointer; destroying the older one must not
    // clear it.
    if (gContext == this) gContext = nullptr;
}

DrawContext* GetDrawContext() { return gContext; }

// The matrix may hold rotation and translation but no scale, or the rigid inverse is wrong.
// viewProjection and the frustum are not updated here and have to be set separately.
void DrawContext::SetView(const Math::Matrix44& m) {
    view = m;
    m.inverseRigid(viewInverse);
    viewInverse.transpose(viewInverseTranspose);
}

void DrawContext::ApplyViewTransforms() const {
    Math::Matrix44 world;
    world.setIdentity();
    RI::renderSetTransform(2, projection);
    RI::renderSetTransform(1, view);
    RI::renderSetTransform(0, world);
}

void DrawContext::ResetPass() {
    RI::setStencilEnable(false);
    RI::SetCullMode(1);  // clockwise
    if (::plat::gpu::Device* device = RI::GetDevice()) device->SetRenderState(kFillMode, kFillSolid);
    RI::SetDepthFunc(3);  // less or equal
    RI::SetDepthEnable(true);
    ApplyViewTransforms();
    RI::renderSetVertexShader(nullptr);
    RI::renderSetPixelShader(nullptr);
    RI::ApplyDefaultPixelShader();
    RI::ApplyDefaultVertexShader();
    // The device states were just changed behind the cache, so entries kept from the last pass
    // would no longer match what is bound.
    ClearTagStateCache();
    for (StageTextureRecord& record : stageTextures) record.stale = 1;
}

void DrawContext::SetPixelOffsetFor(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return;
    // Clip space is 2 units wide, so 1 / width is half a pixel: the offset goes half a pixel left
    // and half a pixel up. For 1280 x 720 it is (-1 / 1280, 1 / 720).
    pixelOffset[3] = Math::Vector(-1.0f / float(width), 1.0f / float(height), 0.0f, 1.0f);
}

void DrawContext::StartPass(bool setInverseTargetSize) {
    if (const RI::Surface* target = RI::GetColorTarget(0)) {
        const std::uint32_t w = target->desc.width, h = target->desc.height;
        SetPixelOffsetFor(w, h);
        if (setInverseTargetSize && w && h) inverseTargetSize = Float4{{1.0f / float(w), 1.0f / float(h), 0, 0}};
    }
    overrideSuppress = 0;
    overrideSuppressTarget = nullptr;
    ResetPass();
}

DrawContext::Texture* DrawContext::GetWeatherTexture(std::int32_t n) const {
    return InTable(n, kWeatherTextureCount, "weather") ? weatherTextures[n] : nullptr;
}

void DrawContext::SetWeatherTexture(std::int32_t n, Texture* texture) {
    if (InTable(n, kWeatherTextureCount, "weather")) weatherTextures[n] = texture;
}

void DrawContext::ClearWeatherTextures() {
    for (Texture*& t : weatherTextures) t = nullptr;
}

void DrawContext::ClearEnvironmentTextures() {
    for (Texture*& t : environmentTextures) t = nullptr;
}

void DrawContext::SetEnvironmentTexture(std::int32_t n, Texture* texture) {
    if (InTable(n, kEnvironmentTextureCount, "environment")) environmentTextures[n] = texture;
}

DrawContext::Texture* DrawContext::GetEnvironmentTexture(std::int32_t n) const {
    // The override wins before the index is checked, so a bad index is not reported while it is
    // set.
    if (environmentOverride) return environmentOverride;
    return InTable(n, kEnvironmentTextureCount, "environment") ? environmentTextures[n] : nullptr;
}

std::uint64_t ToHalf4(const float v[4]) {
    // Each half is widened to 64 bits first, because a shift by 32 or 48 would overflow an int.
    return (std::uint64_t{ToHalf(v[0])} << 48) | (std::uint64_t{ToHalf(v[1])} << 32) |
           (std::uint64_t{ToHalf(v[2])} << 16) | std::uint64_t{ToHalf(v[3])};
}

// Computed in double, stored as floats.
Float4 MakeFadeConstants(float a, float x) {
    // With a = 0.983 and x = 10 the last component is about 0.17.
    return Float4{{0.0f, 1.0f, a, float((1.0 - double(a)) * double(x))}};
}

Float4 MakeRangeConstants(float a, float b) {
    const double p = a, s = b;
    // a must not be 1 and b must not be 0, as either divides by zero. With a = 0.983 and b = 10
    // the first two components are about -5.782 and 5.882, and their sum is 1 / b.
    return Float4{{float((p / s) / (p - 1.0)), float((1.0 / s) / (1.0 - p)), 0.0f, 1.0f}};
}

bool IsBoxInvalid(const Math::Aabb& box) {
    // The test is for NaN alone; an infinite or inverted box passes as valid.
    return std::isnan(box.min.x) || std::isnan(box.min.y) || std::isnan(box.min.z) || std::isnan(box.max.x) ||
           std::isnan(box.max.y) || std::isnan(box.max.z);
}

// The mask keeps the result at 0 or 1, the range of the two-entry arrays that GetBufferedEntry
// reads.
std::uint32_t CurrentBufferIndex() { return RI::GetFrameParity() & 1u; }

void DrawContext::AddTag(DrawTagQueue* list, DrawTag* tag) {
    if (!list || !tag || !tag->enabled) return;
    if (tag->kind < DrawTag::kList1 || tag->kind > DrawTag::kTranslucent) return;
    list->Insert(tag);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
