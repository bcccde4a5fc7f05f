/*
 * Keeps the drawing state of the render interface in the shared core record and turns engine draw
 * requests into device calls. The setters for textures, transforms and custom shaders write the
 * core first and the device second, so their state is kept even while there is no device. Draw
 * calls pass through Draws, which converts the engine type and count, before they touch the
 * device. The full-target draws at the end are built from these same setters and DrawPrimitiveUP.
 * CreateDrawingObjects has to run before the built-in shaders are of use, and
 * ReleaseDrawingObjects frees them together with the cached declarations.
 */
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/BuiltinShaderCode.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterfaceLocal.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
namespace {

namespace gpu = ::plat::gpu;
using Detail::core;

constexpr std::uint32_t kDeclarationReserve = 16;
// Format flags whose declarations are made with the device.
constexpr std::uint32_t kPreparedFlags[] = {0x002, 0x102, 0x122, 0x032, 0x132};

using CodeHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle& (*)();
// Holds functions rather than handles, so the code is fetched when CreateDrawingObjects calls them
// and not during static initialisation.
struct PairCode {
    CodeHandle vertex;
    CodeHandle pixel;
};
// In BuiltinShader order.
const PairCode kBuiltinPairs[kBuiltinShaderCount] = {
    {BuiltinCode::DefaultVS, BuiltinCode::DefaultPS},
    {BuiltinCode::SolidColorVS, BuiltinCode::SolidColorPS},
    {BuiltinCode::ColorMatrixVS, BuiltinCode::ColorMatrixPS},
    {BuiltinCode::UpscaleVS, BuiltinCode::UpscalePS},
};

// The name index hands out handles that start at 1, with 0 for a name it lacks, hence the handle -
// 1 when reading the entry. Register 0 is a valid answer, so callers have to test for >= 0 and not
// for non-zero.
template <class Shader>
std::int32_t RegisterOf(const Shader* shader, const char* name) {
    if (!shader) return -1;
    const std::uint32_t handle = FnvNameIndex::find(shader->constants, name);
    return handle ? std::int32_t(shader->constants.entries[handle - 1].registerIndex) : -1;
}

// Sends both matrices again from the core. The view and projection share one register block, so
// they are multiplied here; multiply puts its argument on the left, which gives view x projection
// for row vectors.
void UploadTransforms() {
    Detail::Core& c = core();
    if (!c.device) return;
    if (c.worldRegister >= 0)
        c.device->SetVertexShaderConstantF(std::uint32_t(c.worldRegister), &c.transforms[0].row[0].x, 4);
    if (c.viewProjectionRegister >= 0) {
        Math::Matrix44 viewProjection;
        c.transforms[2].multiply(viewProjection, c.transforms[1]);
        c.device->SetVertexShaderConstantF(std::uint32_t(c.viewProjectionRegister), &viewProjection.row[0].x, 4);
    }
}

// Device primitive count from a vertex or index count, by engine type.
struct PrimitiveRule {
    std::uint32_t deviceType;
    std::uint32_t divisor;  // count / divisor - subtract
    std::uint32_t subtract;
};
// Indexed by the engine type, so the order of the rows matters. A triangle strip of 5 vertices
// gives 5 / 1 - 2 = 3 triangles, and a line list of 6 gives 6 / 2 = 3 lines.
constexpr PrimitiveRule kPrimitiveRules[] = {
    {1, 1, 0},  // points
    {3, 1, 1},  // line strip
    {0, 1, 0},  // line loop: no device primitive
    {2, 2, 0},  // line list
    {4, 3, 0},  // triangle list
    {5, 1, 2},  // triangle strip
    {6, 1, 2},  // triangle fan
    {0, 4, 0},  // quad list: none
    {0, 1, 2},  // quad strip: none
};

// Gatekeeper of the draw calls: false without a device or when the count makes no whole primitive.
// The callers use core().device unchecked after it, so it must come first in each of them.
bool Draws(std::uint32_t type, std::uint32_t count, gpu::PrimitiveType* deviceType, std::uint32_t* primitives) {
    std::uint32_t t = 0;
    PrimitiveOf(type, count, &t, primitives);
    *deviceType = static_cast<gpu::PrimitiveType>(t);
    return core().device && *primitives;
}

}  // namespace

void PrimitiveOf(std::uint32_t type, std::uint32_t count, std::uint32_t* deviceType, std::uint32_t* primitives) {
    *deviceType = 0;
    *primitives = 0;
    // The outputs are already zero here, so an unknown type reads as nothing to draw and the table
    // is not read past its end.
    if (type >= std::size(kPrimitiveRules)) return;
    const PrimitiveRule& r = kPrimitiveRules[type];
    // Whole-number division drops an unfinished primitive: 7 triangle-list vertices give 2
    // triangles. The comparison below keeps the unsigned subtraction from wrapping, so a strip of
    // 2 vertices gives 0 and not a huge count.
    const std::uint32_t n = count / r.divisor;
    *deviceType = r.deviceType;
    *primitives = n > r.subtract ? n - r.subtract : 0;
}

// This is the live array of the core, not a copy. Writing through it skips the stream check and
// the clearing for null buffers that SetStreamRecord does.
StreamRecord* StreamCache() { return core().streams; }

void SetStreamRecord(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride) {
    if (stream >= ::plat::gpu::kStreamCount) return;
    core().streams[stream] = StreamRecord{buffer != nullptr, buffer, buffer ? offset : 0, buffer ? stride : 0};
}

// The records are cleared even without a device, so a later SetInstanceStreams cannot bring an old
// buffer back.
void ResetStreamSources() {
    Detail::Core& c = core();
    for (std::uint32_t i = 0; i < ::plat::gpu::kStreamCount; ++i) {
        c.streams[i] = StreamRecord{};
        if (c.device) c.device->SetStreamSource(i, nullptr, 0, 0);
    }
}

void renderSetTexture(std::uint32_t stage, Texture* texture) {
    Detail::Core& c = core();
    if (stage >= kSamplerStages) return;
    // The record keeps what the caller asked for, not the fallback bound below. GetCachedTexture
    // therefore returns null for a stage that shows the default texture.
    c.samplers[stage].texture = texture;
    if (!c.device) return;
    // Volumes and cubes bind as what they are: the programs' 3-D and cube samplers read them.
    if (texture && texture->volume) return void(c.device->SetVolumeTexture(stage, texture->volume));
    if (texture && texture->cube) return void(c.device->SetCubeTexture(stage, texture->cube));
    // A texture object without a 2-D device texture is treated like null and gets the default. If
    // the default is missing too, the stage is unbound.
    Texture* bound = texture && texture->texture ? texture : c.defaultTexture;
    c.device->SetTexture(stage, bound ? bound->texture : nullptr);
}

Texture* GetCachedTexture(std::uint32_t stage) {
    return stage < kSamplerStages ? core().samplers[stage].texture : nullptr;
}

void renderSetTransform(std::uint32_t index, const Math::Matrix44& matrix) {
    // Checked before the write below, because transforms has three entries and a larger index
    // would write past them.
    if (index > 2) plat::os::fatal("[RenderInterface] transform index %u", index);
    Detail::Core& c = core();
    c.transforms[index] = matrix;
    // The two register numbers belong to the default vertex shader. Uploading while a custom
    // shader is current would overwrite whatever that shader keeps there, so the matrix is only
    // stored and ApplyDefaultVertexShader sends it later.
    if (c.customVertex || !c.device) return;
    if (index == 0) {
        if (c.worldRegister >= 0)
            c.device->SetVertexShaderConstantF(std::uint32_t(c.worldRegister), &matrix.row[0].x, 4);
    } else if (c.viewProjectionRegister >= 0) {
        // Either a new view or a new projection changes the product, so it is formed again from
        // both stored matrices.
        Math::Matrix44 viewProjection;
        c.transforms[2].multiply(viewProjection, c.transforms[1]);
        c.device->SetVertexShaderConstantF(std::uint32_t(c.viewProjectionRegister), &viewProjection.row[0].x, 4);
    }
}

// An index past 2 gives the world matrix, unlike renderSetTransform, which stops the program.
const Math::Matrix44& GetTransform(std::uint32_t index) { return core().transforms[index < 3 ? index : 0]; }

void renderSetVertexShader(VertexShader* shader) {
    Detail::Core& c = core();
    // The core keeps the bare pointer and takes no ownership. Whoever deletes a current shader has
    // to set another one, or null, first.
    c.customVertex = shader;
    if (!shader) {
        ApplyDefaultVertexShader();
    } else if (c.device) {
        c.device->SetVertexShader(shader->shader);
    }
}

void renderSetPixelShader(PixelShader* shader) {
    Detail::Core& c = core();
    c.customPixel = shader;
    if (!shader) {
        ApplyDefaultPixelShader();
    } else if (c.device) {
        c.device->SetPixelShader(shader->shader);
    }
}

VertexShader* GetCurrentVertexShader() { return core().customVertex; }
PixelShader* GetCurrentPixelShader() { return core().customPixel; }

void ApplyDefaultVertexShader() {
    Detail::Core& c = core();
    if (!c.device) return;
    const VertexShader* shader = c.builtinVertex[0];
    c.device->SetVertexShader(shader ? shader->shader : nullptr);
    // Transforms set while a custom shader was current were stored but not sent, so the default
    // shader needs this upload each time it comes back.
    UploadTransforms();
}

void ApplyDefaultPixelShader() {
    Detail::Core& c = core();
    if (!c.device) return;
    const PixelShader* shader = c.builtinPixel[0];
    c.device->SetPixelShader(shader ? shader->shader : nullptr);
}

VertexShader* GetBuiltinVertexShader(BuiltinShader pair) {
    const auto i = static_cast<std::uint32_t>(pair);
    return i < kBuiltinShaderCount ? core().builtinVertex[i] : nullptr;
}
PixelShader* GetBuiltinPixelShader(BuiltinShader pair) {
    const auto i = static_cast<std::uint32_t>(pair);
    return i < kBuiltinShaderCount ? core().builtinPixel[i] : nullptr;
}

std::int32_t ConstantRegister(const VertexShader* shader, const char* name) { return RegisterOf(shader, name); }
std::int32_t ConstantRegister(const PixelShader* shader, const char* name) { return RegisterOf(shader, name); }

// Looks the flags up in the core's list and builds a declaration on the first request. For 0x132
// that is position at byte 0, normal at 12, colour at 24 and one two-component texture coordinate
// at 28, so the caller's stride is 36. The returned declaration belongs to the core, so callers
// must not release it.
gpu::VertexDeclaration* GetDeclarationForFlags(std::uint32_t flags) {
    Detail::Core& c = core();
    for (const auto& entry : c.declarations)
        if (entry.flags == flags && entry.declaration) return entry.declaration;
    if (!c.device) return nullptr;
    gpu::VertexElement elements[16] = {};
    std::uint32_t n = 0;
    std::uint16_t offset = 0;
    // Places each element at the running offset and then moves the offset on by the element's
    // size. The order of the calls below is therefore the memory layout the vertices must have.
    auto add = [&](std::uint8_t type, std::uint8_t usage, std::uint8_t usageIndex, std::uint16_t size) {
        elements[n++] = {0, offset, type, 0, usage, usageIndex};
        offset = std::uint16_t(offset + size);
    };
    if (flags & kVertexPosition)
        add(gpu::decl::kFloat3, gpu::decl::kPosition, 0, 12);
    else if (flags & kVertexPosition4)
        add(gpu::decl::kFloat4, gpu::decl::kPosition, 0, 16);
    if (flags & kVertexNormal) add(gpu::decl::kFloat3, gpu::decl::kNormal, 0, 12);
    if (flags & kVertexColor) add(gpu::decl::kUByte4N, gpu::decl::kColorUsage, 0, 4);
    if (flags & kVertexPointSize) add(gpu::decl::kFloat1, gpu::decl::kPointSize, 0, 4);
    // Size codes 0..3 are 2, 3, 4 and 1 components.
    constexpr std::uint8_t kTypes[4] = {gpu::decl::kFloat2, gpu::decl::kFloat3, gpu::decl::kFloat4,
                                        gpu::decl::kFloat1};
    constexpr std::uint16_t kSizes[4] = {8, 12, 16, 4};
    const std::uint32_t sets = (flags >> 8) & 0xFu;
    // The limit of 15 leaves the last of the 16 slots for the end marker. With position, normal,
    // colour and point size present, at most 11 coordinate sets fit.
    for (std::uint32_t i = 0; i < sets && n < 15; ++i) {
        // Sets past the eighth have no size bits of their own: they read as two components.
        const std::uint32_t code = i < 8 ? (flags >> (16 + 2 * i)) & 3u : 0;
        add(kTypes[code], gpu::decl::kTexCoord, std::uint8_t(i), kSizes[code]);
    }
    elements[n] = {gpu::decl::kEndStream, 0, gpu::decl::kUnused, 0, 0, 0};
    gpu::VertexDeclaration* declaration = nullptr;
    if (c.device->CreateVertexDeclaration(elements, &declaration) != gpu::Result::Ok) declaration = nullptr;
    // Adding it to the list lets the next request find it and hands it to ReleaseDrawingObjects,
    // which releases it.
    c.declarations.push_back({flags, declaration});
    return declaration;
}

// Binds from the records that SetStreamRecord left, so those have to be filled first. An inactive
// record unbinds its stream.
void SetInstanceStreams(VertexDeclaration* declaration) {
    Detail::Core& c = core();
    if (!c.device) return;
    for (std::uint32_t i = 0; i < 2; ++i) {
        const StreamRecord& r = c.streams[i];
        gpu::Buffer* buffer = r.active && r.buffer ? r.buffer->Current() : nullptr;
        c.device->SetStreamSource(i, buffer, r.offset, r.stride);
        // A frequency of 1 is plain per-vertex stepping and undoes an instancing frequency left on
        // the stream.
        c.device->SetStreamSourceFreq(i, 1);
    }
    // With a stride of 0 each vertex reads the same bytes, so the zero buffer can serve a draw of
    // whatever length.
    c.device->SetStreamSource(15, c.zeroBuffer, 0, 0);
    c.device->SetStreamSourceFreq(15, 1);
    c.device->SetVertexDeclaration(declaration ? declaration->declaration : c.emptyDeclaration);
}

// Goes straight to the device and leaves the stream records alone. A later SetInstanceStreams
// therefore replaces what was bound here on streams 0 and 1.
void renderSetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride) {
    Detail::Core& c = core();
    if (!c.device || stream >= gpu::kStreamCount) return;
    c.device->SetStreamSource(stream, buffer ? buffer->Current() : nullptr, offset, stride);
    c.device->SetStreamSourceFreq(stream, 1);
}

void renderSetVertexDeclaration(VertexDeclaration* declaration) {
    Detail::Core& c = core();
    if (c.device) c.device->SetVertexDeclaration(declaration ? declaration->declaration : c.emptyDeclaration);
}

void renderSetIndices(IndexBuffer* buffer) {
    Detail::Core& c = core();
    if (c.device) c.device->SetIndices(buffer ? buffer->Current() : nullptr);
}

void DrawPrimitiveUP(std::uint32_t type, std::uint32_t vertexCount, std::uint32_t flags, std::uint32_t stride,
                     const void* vertices) {
    gpu::PrimitiveType deviceType;
    std::uint32_t primitives;
    if (!Draws(type, vertexCount, &deviceType, &primitives)) return;
    // The declaration stays bound after the draw, so a following draw from bound streams has to
    // set its own.
    core().device->SetVertexDeclaration(GetDeclarationForFlags(flags));
    core().device->DrawPrimitiveUP(deviceType, primitives, vertices, stride);
}

void DrawPrimitiveUP(std::uint32_t type, std::uint32_t vertexCount, VertexDeclaration* declaration,
                     std::uint32_t stride, const void* vertices) {
    gpu::PrimitiveType deviceType;
    std::uint32_t primitives;
    if (!Draws(type, vertexCount, &deviceType, &primitives)) return;
    // A null declaration is passed on as null here, whereas renderSetVertexDeclaration puts the
    // empty one in its place.
    core().device->SetVertexDeclaration(declaration ? declaration->declaration : nullptr);
    core().device->DrawPrimitiveUP(deviceType, primitives, vertices, stride);
}

void DrawIndexedPrimitiveUP(std::uint32_t type, std::uint32_t minIndex, std::uint32_t maxIndex,
                            std::uint32_t indexFormat, const void* indices, std::uint32_t indexCount,
                            std::uint32_t flags, std::uint32_t stride, const void* vertices) {
    gpu::PrimitiveType deviceType;
    std::uint32_t primitives;
    // The primitive count comes from the indices, not the vertices. The index range is inclusive,
    // so 4 to 7 means 4 vertices; a reversed range is refused because the unsigned subtraction
    // below would wrap.
    if (!Draws(type, indexCount, &deviceType, &primitives) || maxIndex < minIndex) return;
    core().device->SetVertexDeclaration(GetDeclarationForFlags(flags));
    core().device->DrawIndexedPrimitiveUP(deviceType, minIndex, maxIndex - minIndex + 1, primitives, indices,
                                          indexFormat == 1, vertices, stride);
}

void DrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t vertexCount) {
    gpu::PrimitiveType deviceType;
    std::uint32_t primitives;
    if (!Draws(type, vertexCount, &deviceType, &primitives)) return;
    Detail::Core& c = core();
    // Replaces the index buffer on the device. A DrawIndexedPrimitive after this call needs
    // renderSetIndices again, or it reads the sequential indices.
    c.device->SetIndices(c.state ? c.state->sequentialIndices : nullptr);
    // The indices start at 0 and startVertex goes in as the base vertex, so one index buffer
    // serves draws from different starting points.
    c.device->DrawIndexedPrimitive(deviceType, std::int32_t(startVertex), 0, vertexCount, 0, primitives);
}

void DrawIndexedPrimitive(std::uint32_t type, std::uint32_t minIndex, std::uint32_t maxIndex,
                          std::uint32_t startIndex, std::uint32_t indexCount) {
    gpu::PrimitiveType deviceType;
    std::uint32_t primitives;
    if (!Draws(type, indexCount, &deviceType, &primitives) || maxIndex < minIndex) return;
    core().device->DrawIndexedPrimitive(deviceType, 0, minIndex, maxIndex - minIndex + 1, startIndex, primitives);
}

// ---- Colour matrices ----

void MakeColorOffsetMatrix(Math::Matrix44& out, float offset) {
    out.setIdentity();
    // For a row vector (r, g, b, 1) the last row is multiplied by the 1, which makes it the amount
    // added to each channel.
    out.row[3] = {offset, offset, offset, 1.0f};
}

void MakeColorScaleMatrix(Math::Matrix44& out, float amount) {
    out.setIdentity();
    out.row[0].x = out.row[1].y = out.row[2].z = 1.0f + amount;
}

// Scales about the middle: each channel becomes value x scale + offset, and the offset is chosen
// so that 0.5 maps to itself. An amount of 0.5 gives scale 2 and offset -0.5, taking 0.75 to 1; an
// amount of -0.5 gives scale 0.5 and offset 0.25, taking 0.75 to 0.625.
void MakeContrastMatrix(Math::Matrix44& out, float amount) {
    amount = std::min(amount, kMaxContrast);
    const float scale = amount < 0.0f ? 1.0f + amount : 1.0f / (1.0f - amount);
    const float offset = amount < 0.0f ? -amount / 2.0f : -scale * amount / 2.0f;
    out.setIdentity();
    out.row[0].x = out.row[1].y = out.row[2].z = scale;
    out.row[3] = {offset, offset, offset, 1.0f};
}

// Blends each channel with the luminance: s times the colour plus t times the weighted sum, where
// s + t = 1, so greys keep their value. At -1, s is 0 and t is 1, and pure red becomes 0.2126 in
// all three channels.
void MakeSaturationMatrix(Math::Matrix44& out, float amount) {
    const float s = amount + 1.0f, t = 1.0f - s;
    const float r = 0.2126f * t, g = 0.7152f * t, b = 0.0722f * t;
    out.row[0] = {s + r, r, r, 0.0f};
    out.row[1] = {g, s + g, g, 0.0f};
    out.row[2] = {b, b, s + b, 0.0f};
    out.row[3] = {0.0f, 0.0f, 0.0f, 1.0f};
}

void MakeHueRotationMatrix(Math::Matrix44& out, float degrees) {
    // Turn the grey axis onto Z, rotate about it, and turn it back.
    auto aboutX = [](float c, float s) {
        Math::Matrix44 m;
        m.setIdentity();
        m.row[1] = {0.0f, c, s, 0.0f};
        m.row[2] = {0.0f, -s, c, 0.0f};
        return m;
    };
    auto aboutY = [](float c, float s) {
        Math::Matrix44 m;
        m.setIdentity();
        m.row[0] = {c, 0.0f, -s, 0.0f};
        m.row[2] = {s, 0.0f, c, 0.0f};
        return m;
    };
    const float radians = degrees * 3.14159265358979f / 180.0f;
    Math::Matrix44 aboutZ;
    aboutZ.setIdentity();
    aboutZ.row[0] = {std::cos(radians), std::sin(radians), 0.0f, 0.0f};
    aboutZ.row[1] = {-std::sin(radians), std::cos(radians), 0.0f, 0.0f};
    // Row vectors meet the factors from first to last. The first two take (1, 1, 1) to (0, 1.414)
    // in y and z and then to (0, 0, 1.732), which the turn about Z leaves alone, so greys do not
    // change. The last two are the inverses of the first two in reverse order. At 120 degrees pure
    // red comes out as pure green.
    const Math::Matrix44 factors[] = {aboutX(0.70710677f, 0.70710677f), aboutY(0.8164966f, -0.57735026f), aboutZ,
                                      aboutY(0.8164966f, 0.57735026f), aboutX(0.70710677f, -0.70710677f)};
    Math::Matrix44 product = factors[0];
    for (std::size_t i = 1; i < std::size(factors); ++i) {
        // The result goes into a separate matrix because product is also an input of the
        // multiplication.
        Math::Matrix44 next;
        factors[i].multiply(next, product);  // product x factor
        product = next;
    }
    out = product;
}

void MakeColorTranslationMatrix(Math::Matrix44& out, float a, float b, float c) {
    out.setIdentity();
    out.row[3] = {a, b, c, 1.0f};
}

// The columns are the outputs Y, Cb and Cr. The Y weights add up to 1 and the other two columns to
// 0, so a grey has no chroma. Chroma is centred on 0 with no bias added: pure red gives (0.2126,
// -0.1146, 0.5).
void MakeRgbToYCbCrMatrix(Math::Matrix44& out) {
    out.row[0] = {0.2126f, -0.1146f, 0.5f, 0.0f};
    out.row[1] = {0.7152f, -0.3854f, -0.4542f, 0.0f};
    out.row[2] = {0.0722f, 0.5f, -0.0458f, 0.0f};
    out.row[3] = {0.0f, 0.0f, 0.0f, 1.0f};
}

// Row 0 adds Y to the three channels, and rows 1 and 2 add the shares of Cb and Cr. For (0.2126,
// -0.1146, 0.5) red is 0.2126 + 1.5748 x 0.5 = 1.0, while green and blue come to about 0. The
// coefficients are rounded, so a round trip is close but not exact.
void MakeYCbCrToRgbMatrix(Math::Matrix44& out) {
    out.row[0] = {1.0f, 1.0f, 1.0f, 0.0f};
    out.row[1] = {0.0f, -0.1873f, 1.8556f, 0.0f};
    out.row[2] = {1.5748f, -0.4681f, 0.0f, 0.0f};
    out.row[3] = {0.0f, 0.0f, 0.0f, 1.0f};
}

namespace {

// States every full-target draw starts from.
void PlainDrawStates() {
    // Nothing restores the former states after the draw, so whatever draws next has to set the
    // ones it depends on.
    SetAlphaTestEnable(false);
    SetAlphaBlendEnable(false);
    SetCullMode(0);
    SetDepthEnable(false);
    setZWriteEnable(false);
    setStencilEnable(false);
    setScissorTestEnable(false);
}

// One texel per sample: no mip levels, point filtering, clamped at the edges.
void PointSampling(std::uint32_t stage) {
    const SamplerRecord& r = core().samplers[stage];
    // The second and extra values are handed back from the stage's own record, so these calls
    // leave them as they were.
    setSamplerLimits(stage, 0, r.second, 1);
    setSamplerFilterCached(stage, 1, 1, 1, 0);
    setSamplerAddress(stage, 2, 2, 2, r.extra);
}

void SetPixelConstant(const PixelShader* shader, const char* name, const float value[4]) {
    const std::int32_t at = RegisterOf(shader, name);
    if (at >= 0 && core().device) core().device->SetPixelShaderConstantF(std::uint32_t(at), value, 1);
}

void UseBuiltin(BuiltinShader pair) {
    const auto i = static_cast<std::uint32_t>(pair);
    // Goes through the custom-shader setters, so the pair counts as custom from here on.
    // Transforms set afterwards are only stored until the caller passes null to
    // renderSetVertexShader. A built-in that is null brings in the default instead.
    renderSetVertexShader(core().builtinVertex[i]);
    renderSetPixelShader(core().builtinPixel[i]);
}

void TargetOnly(Surface* destination) {
    SetColorTarget(0, destination);
    SetDepthTarget(nullptr);
}

}  // namespace

// Draws up to three textures through the colour-matrix shader onto the whole destination. It
// leaves the destination bound without a depth target, the three textures set and the built-in
// pair current. Without a device or a destination it changes nothing.
void ColorMatrixBlit(Texture* texture0, Texture* texture1, Texture* texture2, Surface* destination,
                     const float column0[4], const float column1[4], const float column2[4], const float column3[4]) {
    Detail::Core& c = core();
    if (!c.device || !destination) return;
    PlainDrawStates();
    Texture* textures[3] = {texture0, texture1, texture2};
    for (std::uint32_t i = 0; i < 3; ++i) {
        renderSetTexture(i, textures[i]);
        PointSampling(i);
    }
    TargetOnly(destination);
    BeginScene();
    const PixelShader* shader = c.builtinPixel[static_cast<std::uint32_t>(BuiltinShader::ColorMatrix)];
    const char* names[4] = {"s_colorMatrixColumn0", "s_colorMatrixColumn1", "s_colorMatrixColumn2",
                            "s_colorMatrixColumn3"};
    // A null column is skipped, so its register keeps the value it already holds.
    const float* columns[4] = {column0, column1, column2, column3};
    for (int i = 0; i < 4; ++i)
        if (columns[i]) SetPixelConstant(shader, names[i], columns[i]);
    UseBuiltin(BuiltinShader::ColorMatrix);
    // One triangle past the corners covers the target; the half-texel shift meets pixel centres.
    const float w = 1.0f / float(destination->desc.width), h = 1.0f / float(destination->desc.height);
    // Clip space is 2 wide, so 1 / width is half a pixel. The triangle spans 4 units while its
    // texture coordinates run from 0 to 2, which puts the range 0 to 1 exactly over the target and
    // the rest outside it.
    const float vertices[3][5] = {{-1.0f - w, 1.0f + h, 0.0f, 0.0f, 0.0f},
                                  {-1.0f - w, h - 3.0f, 0.0f, 0.0f, 2.0f},
                                  {3.0f - w, 1.0f + h, 0.0f, 2.0f, 0.0f}};
    // The stride of 20 bytes is 12 for the position and 8 for the two coordinates, matching the
    // five floats of a row and the flags.
    DrawPrimitiveUP(kPrimitiveTriangles, 3, kVertexPosition | VertexTexCoords(1), 20, vertices);
    EndScene();
}

namespace Detail {

// Fills the current target with one colour. It neither binds a target nor opens a scene, so the
// caller has to have done both, and it leaves the scissor and stencil states as they are.
void DrawSolidClear(const float rgba[4]) {
    SetAlphaTestEnable(false);
    SetAlphaBlendEnable(false);
    SetCullMode(0);
    SetDepthEnable(false);
    setZWriteEnable(false);
    SetPixelConstant(core().builtinPixel[static_cast<std::uint32_t>(BuiltinShader::SolidColor)], "s_color", rgba);
    UseBuiltin(BuiltinShader::SolidColor);
    // The long edge of the triangle runs through the corner (1, -1), so the square from -1 to 1 is
    // covered by a single primitive.
    const float vertices[3][3] = {{-1.0f, 1.0f, 0.0f}, {-1.0f, -3.0f, 0.0f}, {3.0f, 1.0f, 0.0f}};
    DrawPrimitiveUP(kPrimitiveTriangles, 3, kVertexPosition, 12, vertices);
}

void DrawUpscale(Texture* texture, const ::plat::gpu::Rect& from, RenderInterface::Surface* destination,
                 const ::plat::gpu::Rect& to) {
    Core& c = core();
    // A texture without width or height is turned away because its size is a divisor below.
    if (!c.device || !texture->width || !texture->height) return;
    PlainDrawStates();
    renderSetTexture(0, texture);
    PointSampling(0);
    TargetOnly(destination);
    BeginScene();
    const float tw = float(texture->width), th = float(texture->height);
    const float size[4] = {tw, th, 1.0f / tw, 1.0f / th};
    SetPixelConstant(c.builtinPixel[static_cast<std::uint32_t>(BuiltinShader::Upscale)], "s_size", size);
    UseBuiltin(BuiltinShader::Upscale);
    const float dw = float(destination->desc.width), dh = float(destination->desc.height);
    auto x = [&](std::int32_t px) { return 2.0f * float(px) / dw - 1.0f - 0.5f / dw; };
    // Negated because pixel rows count downwards while clip space points up: row 0 lands next to
    // +1 and row dh next to -1.
    auto y = [&](std::int32_t py) { return -(2.0f * float(py) / dh - 1.0f - 0.5f / dh); };
    // The source rectangle is in texels, so it is divided by the texture size: 0 to 960 on a
    // texture 1920 wide gives 0 to 0.5.
    const float u0 = float(from.left) / tw, u1 = float(from.right) / tw;
    const float v0 = float(from.top) / th, v1 = float(from.bottom) / th;
    // Two triangles that share the edge from top right to bottom left, written out as six vertices
    // because no index buffer is used.
    const float vertices[6][5] = {
        {x(to.left), y(to.top), 0.0f, u0, v0},     {x(to.right), y(to.top), 0.0f, u1, v0},
        {x(to.left), y(to.bottom), 0.0f, u0, v1},  {x(to.left), y(to.bottom), 0.0f, u0, v1},
        {x(to.right), y(to.top), 0.0f, u1, v0},    {x(to.right), y(to.bottom), 0.0f, u1, v1},
    };
    DrawPrimitiveUP(kPrimitiveTriangles, 6, kVertexPosition | VertexTexCoords(1), 20, vertices);
    EndScene();
}

void CreateDrawingObjects() {
    Core& c = core();
    for (std::uint32_t i = 0; i < kBuiltinShaderCount; ++i) {
        const PairCode& code = kBuiltinPairs[i];
        OwnedPtr<VertexShader> vertex;
        c.builtinVertex[i] = CreateVertexShader(vertex, HandleSource(code.vertex()));
        // Ownership passes to the core's table here. Without the release the local owner would
        // destroy the shader at the end of the pass and leave the table with a dangling pointer.
        vertex.release();
        OwnedPtr<PixelShader> pixel;
        c.builtinPixel[i] = CreatePixelShader(pixel, HandleSource(code.pixel()));
        pixel.release();
    }
    // Looked up after the loop, since the registers are read from the default vertex shader made
    // there. If that shader is missing both become -1, and transform uploads are skipped.
    c.worldRegister = RegisterOf(c.builtinVertex[0], "s_worldMatrix");
    c.viewProjectionRegister = RegisterOf(c.builtinVertex[0], "s_viewProjectionMatrix");
    c.declarations.reserve(kDeclarationReserve);
    // Makes the listed declarations ahead of the first draw; other flag values are still made on
    // request.
    for (std::uint32_t flags : kPreparedFlags) GetDeclarationForFlags(flags);
}

void ReleaseDrawingObjects() {
    Core& c = core();
    for (auto& entry : c.declarations)
        if (entry.declaration) entry.declaration->Release();
    c.declarations.clear();
    for (std::uint32_t i = 0; i < kBuiltinShaderCount; ++i) {
        delete c.builtinVertex[i];
        delete c.builtinPixel[i];
        c.builtinVertex[i] = nullptr;
        c.builtinPixel[i] = nullptr;
    }
    // UseBuiltin may have left one of the shaders just deleted as the current one, so the current
    // pointers are cleared with them.
    c.customVertex = nullptr;
    c.customPixel = nullptr;
}

void ResetDrawingState() {
    Core& c = core();
    // The records are emptied before SetInstanceStreams reads them, so that call unbinds streams 0
    // and 1 and sets the empty declaration.
    for (StreamRecord& r : c.streams) r = StreamRecord{};
    if (c.device) {
        c.device->SetIndices(nullptr);
        SetInstanceStreams(nullptr);
    }
    // Cleared so that renderSetTransform uploads directly again; the call below binds the default
    // shader and sends the stored transforms, which this reset does not change.
    c.customVertex = nullptr;
    ApplyDefaultVertexShader();
    c.customPixel = nullptr;
    ApplyDefaultPixelShader();
}

}  // namespace Detail

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
