/*
 * Draws a triangle list with a given vertex and pixel program on a Vulkan device made for the run,
 * and reads back colour, depth and two fragment counts. RunProgram reflects each program blob into
 * a Stage, whose constant table and SPIR-V module then decide the vertex layout, the register
 * contents and the texture bindings. A program that is not given is replaced by one compiled from
 * kPassThrough. The draw is done twice, first with the real pixel program and then with one that
 * never discards, and the first results have to be read before the second draw overwrites them.
 */
#include "ProgramRunner.h"

#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace kiva_test {
namespace {

namespace vk = plat::gpu::vulkan;
using vk::SpirvModule;
using vk::SpirvVariable;

// ---- Texel formats ----

std::uint16_t ToHalf(float f) {
    // Works on the bits of the float: the sign moves from bit 31 to bit 15, the exponent changes
    // its bias from 127 to 15, and the mantissa goes from 23 bits to 10 with rounding at the end.
    std::uint32_t x;
    std::memcpy(&x, &f, 4);
    const std::uint32_t sign = (x >> 16) & 0x8000u, biased = (x >> 23) & 0xFFu;
    std::uint32_t mantissa = x & 0x7FFFFFu;
    // Infinity stays infinity (0x7C00). A NaN gets bit 0x200 set, because its own mantissa bits
    // could all be lost in the shift and leave an infinity.
    if (biased == 0xFF) return std::uint16_t(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    const std::int32_t exponent = std::int32_t(biased) - 127 + 15;
    // Too large for a half: 65536 is 2^16, which gives 16 + 15 = 31, so it becomes infinity.
    if (exponent >= 31) return std::uint16_t(sign | 0x7C00u);
    std::uint32_t shift = 13, h;
    if (exponent <= 0) {
        // Below 2^-25, less than half of the smallest half (2^-24), the result is a zero that
        // keeps its sign. Float subnormals end here too.
        if (exponent < -10) return std::uint16_t(sign);
        // A subnormal half has no implied leading one, so that bit is put in before the shift. For
        // 2^-15 the exponent is 0 and the shift 14: 0x800000 >> 14 is 0x200, and 512 x 2^-24 is
        // 2^-15 again.
        mantissa |= 0x800000u;
        shift = std::uint32_t(14 - exponent);
        h = mantissa >> shift;
    } else {
        h = std::uint32_t(exponent) << 10 | mantissa >> 13;
    }
    // Round to nearest even; a carry into the exponent is the right answer.
    const std::uint32_t rest = mantissa & ((1u << shift) - 1), halfway = 1u << (shift - 1);
    // On a tie only an odd h goes up. 65520 lies halfway above 0x7BFF (65504), which is odd, so it
    // becomes 0x7C00, infinity.
    if (rest > halfway || (rest == halfway && (h & 1u))) ++h;
    return std::uint16_t(sign | h);
}

float FromHalf(std::uint16_t h) {
    const float sign = (h & 0x8000u) ? -1.0f : 1.0f;
    const int exponent = (h >> 10) & 31, mantissa = h & 0x3FF;
    // Zero and subnormals count in steps of 2^-24; the sign factor keeps -0 apart from 0.
    if (exponent == 0) return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
    // The 1024 is the implied leading one, and 25 is the bias 15 plus the 10 mantissa bits. 0x3C00
    // has exponent 15 and mantissa 0: 1024 x 2^-10 = 1.
    return sign * std::ldexp(float(1024 + mantissa), exponent - 25);
}

// channels times bytesPerChannel is the size of a texel, from which the pitch of an upload is
// worked out. Pack and Unpack look at normalised first, then at a channel size of 2, and take what
// remains as 32-bit floats, so a new format of another kind needs a branch in both.
struct FormatInfo {
    plat::gpu::Format format;  // the device format whose host bytes are these channels in order
    std::uint32_t channels, bytesPerChannel;
    bool normalised;
};

// Serves textures and the render target alike. A value outside the enumeration is treated as
// RGBA8.
FormatInfo InfoOf(RunnerFormat f) {
    using plat::gpu::Format;
    switch (f) {
        case RunnerFormat::kRGBA16F:
            return {Format::A16B16G16R16F, 4, 2, false};
        case RunnerFormat::kRGBA32F:
            return {Format::A32B32G32R32F, 4, 4, false};
        case RunnerFormat::kR32F:
            return {Format::R32F, 1, 4, false};
        case RunnerFormat::kRG16F:
            return {Format::G16R16F, 2, 2, false};
        case RunnerFormat::kRGBA8:
        default:
            return {Format::A8B8G8R8, 4, 1, true};
    }
}

// RGBA floats, count texels of them, into the format's bytes.
std::vector<std::uint8_t> Pack(RunnerFormat f, const float* rgba, std::size_t count) {
    // The source has four floats a texel whatever the format, so rgba must hold count * 4.
    // Channels the format lacks are skipped: for kR32F only every fourth float, starting at the
    // first, is used.
    const FormatInfo info = InfoOf(f);
    std::vector<std::uint8_t> bytes(count * info.channels * info.bytesPerChannel);
    std::uint8_t* out = bytes.data();
    for (std::size_t t = 0; t < count; ++t)
        for (std::uint32_t c = 0; c < info.channels; ++c) {
            const float v = rgba[t * 4 + c];
            // Values are clamped to 0..1 and rounded: 0.5 gives 127.5 + 0.5, stored as 128. With
            // 0.0f as the first argument of std::max, a NaN comes out as 0.
            if (info.normalised) {
                *out++ = std::uint8_t(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
            } else if (info.bytesPerChannel == 2) {
                const std::uint16_t h = ToHalf(v);
                std::memcpy(out, &h, 2);
                out += 2;
            } else {
                std::memcpy(out, &v, 4);
                out += 4;
            }
        }
    return bytes;
}

void Unpack(RunnerFormat f, const std::uint8_t* in, std::size_t count, float* rgba) {
    const FormatInfo info = InfoOf(f);
    for (std::size_t t = 0; t < count; ++t)
        for (std::uint32_t c = 0; c < 4; ++c) {
            // Channels the format does not store read as 0, and alpha as 1, so a kRG16F texel (r,
            // g) becomes (r, g, 0, 1). in moves on only for stored channels.
            float v = c == 3 ? 1.0f : 0.0f;
            if (c < info.channels) {
                if (info.normalised) {
                    v = float(*in) / 255.0f;
                } else if (info.bytesPerChannel == 2) {
                    std::uint16_t h;
                    std::memcpy(&h, in, 2);
                    v = FromHalf(h);
                } else {
                    std::memcpy(&v, in, 4);
                }
                in += info.bytesPerChannel;
            }
            rgba[t * 4 + c] = v;
        }
}

// PassVS and ShowPS stand in for programs the run does not give; ShowPS makes the first texture
// coordinate visible as the colour. CoverPS has no discard, so with it all fragments that the
// triangles produce reach the stencil count. RunProgram relies on the input name "position" here.
const char kPassThrough[] =
    "struct PassOut { float4 position : SV_Position; float4 uv0 : TEXCOORD0; float4 uv1 : TEXCOORD1; };\n"
    "PassOut PassVS(float4 position : POSITION0, float4 uv0 : TEXCOORD0, float4 uv1 : TEXCOORD1) {\n"
    "    PassOut o; o.position = position; o.uv0 = uv0; o.uv1 = uv1; return o;\n"
    "}\n"
    "float4 ShowPS(float4 position : SV_Position, float4 uv0 : TEXCOORD0) : COLOR0 { return uv0; }\n"
    "float4 CoverPS() : COLOR0 { return float4(0, 0, 0, 0); }\n";

namespace gpu = plat::gpu;

// What the run made, let go at its end: the resources first, then the device.
struct Held {
    // Held in the order made and released in reverse. Copying is forbidden because two copies
    // would release the same pointers twice.
    std::vector<gpu::Resource*> resources;
    gpu::Device* device = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        for (auto it = resources.rbegin(); it != resources.rend(); ++it) (*it)->Release();
        if (device) device->Release();
    }
    template <class T>
    T* keep(T* resource) {
        // A null is passed through and not stored, so callers can wrap the result of a creation in
        // keep and test for failure afterwards.
        if (resource) resources.push_back(resource);
        return resource;
    }
};

// A program's reflection: its module and its constant table.
struct Stage {
    SpirvModule module;
    std::vector<gpu::ShaderConstant> constants;
    // Picks the register file size, the device's pixel or vertex setters and the sampler
    // numbering.
    bool pixel = false;
};

// error must not be null, since a table that cannot be read writes to it directly.
bool Reflect(const std::vector<std::uint8_t>& blob, bool pixel, Stage& stage, std::string* error) {
    stage.pixel = pixel;
    if (!vk::moduleFromBlob(blob.data(), std::uint32_t(blob.size()), stage.module, error)) return false;
    gpu::ShaderConstant table[256];
    const std::int32_t count = gpu::readShaderConstants(blob.data(), std::uint32_t(blob.size()), table, 256);
    if (count < 0) {
        *error = "the blob's constant table cannot be read";
        return false;
    }
    // The clamp keeps the copy inside the 256 entries of table, whatever count was returned.
    stage.constants.assign(table, table + std::min<std::int32_t>(count, 256));
    return true;
}

// The uniform block's member of the name ('$' before it dropped), or null.
const vk::SpirvMember* MemberNamed(const SpirvModule& m, const std::string& name) {
    // Goes from the block variable to its pointer type, from there to the struct pointed to, and
    // then through the struct's members. A gap on the way gives null, which SetConstants takes as
    // "skip this constant". The result points into m and is good only as long as m is left
    // unchanged.
    const SpirvVariable* block = vk::uniformBlock(m);
    if (!block) return nullptr;
    const auto type = m.pointee.find(block->type);
    if (type == m.pointee.end()) return nullptr;
    const auto list = m.members.find(type->second);
    if (list == m.members.end()) return nullptr;
    for (const auto& [index, member] : list->second) {
        const std::string plain = !member.name.empty() && member.name[0] == '$' ? member.name.substr(1) : member.name;
        if (plain == name) return &member;
    }
    return nullptr;
}

// SPIR-V's dimension of the named sampler (1 2-D, 2 volume, 3 cube); 1 when the module lacks it.
std::uint32_t SamplerDimension(const SpirvModule& m, const std::string& name) {
    for (const SpirvVariable& v : m.variables) {
        // Names are compared exactly here; unlike in MemberNamed, no '$' is dropped.
        if (v.storage != vk::kStorageUniformConstant || v.name != name) continue;
        const vk::SpirvType* t = m.typeOf(v);
        if (!t || t->op != vk::kOpTypeSampledImage) continue;
        const vk::SpirvType* image = m.type(t->element);
        return image ? image->count : 1;
    }
    return 1;
}

// The stage's uniforms into the device's register files as its constant table maps them.
void SetConstants(gpu::Device* device, const Stage& stage, const ProgramRun& run) {
    const std::uint32_t floatRegisters = stage.pixel ? 224 : 256;
    // All three files start at zero and are uploaded whole, so a uniform the run gives no value
    // for reads as zero. Bools and ints are also held as four floats a register, which lets
    // putRegisters fill the three files in the same way.
    std::vector<float> floats(std::size_t(floatRegisters) * 4, 0.0f), bools(16 * 4, 0.0f), ints(16 * 4, 0.0f);
    for (const gpu::ShaderConstant& c : stage.constants) {
        // Sets 0, 1 and 2 are bools, ints and floats; samplers are set 3 and belong to
        // BindTextures.
        if (c.registerSet > 2) continue;
        const auto u = run.uniforms.find(c.name);
        const vk::SpirvMember* member = MemberNamed(stage.module, c.name);
        if (u == run.uniforms.end() || !member) continue;
        float* file = c.registerSet == 2 ? floats.data() : c.registerSet == 1 ? ints.data() : bools.data();
        const std::uint32_t limit = c.registerSet == 2 ? floatRegisters : 16;
        // The last argument is the end register, cut to the file's size so that nothing is written
        // past it: a pixel constant at 220 with 8 registers ends at 224, not 228.
        vk::putRegisters(stage.module, member->type, u->second.data(), u->second.size(), file, c.registerIndex,
                         std::min(c.registerIndex + c.registerCount, limit));
    }
    std::int32_t boolValues[16], intValues[16 * 4];
    // A bool is taken from the first of its register's four floats, while an int register keeps
    // all four, with fractions cut off.
    for (int i = 0; i < 16; ++i) boolValues[i] = bools[std::size_t(i) * 4] != 0.0f ? 1 : 0;
    for (int i = 0; i < 16 * 4; ++i) intValues[i] = std::int32_t(ints[std::size_t(i)]);
    if (stage.pixel) {
        device->SetPixelShaderConstantF(0, floats.data(), floatRegisters);
        device->SetPixelShaderConstantB(0, boolValues, 16);
        device->SetPixelShaderConstantI(0, intValues, 16);
    } else {
        device->SetVertexShaderConstantF(0, floats.data(), floatRegisters);
        device->SetVertexShaderConstantB(0, boolValues, 16);
        device->SetVertexShaderConstantI(0, intValues, 16);
    }
}

// The stage's samplers get their textures by name (transparent black when the run names none).
bool BindTextures(gpu::Device* device, const Stage& stage, const ProgramRun& run, Held& held, std::string* error) {
    // Static, because t below is a reference to it. It has a single texel, so the default size of
    // a RunnerTexture must not ask for more, or the size check below refuses it.
    static const RunnerTexture kBlack = [] {
        RunnerTexture t;
        t.texels = {0, 0, 0, 0};
        return t;
    }();
    for (const gpu::ShaderConstant& c : stage.constants) {
        if (c.registerSet != 3) continue;
        // The program's own declaration decides between 2D and volume, not the texture given. A 2D
        // sampler therefore uses just the first slice of a texture with depth.
        const std::uint32_t dimension = SamplerDimension(stage.module, c.name);
        if (dimension != 1 && dimension != 2) {
            *error = std::string("sampler '") + c.name + "': only 2D and volume textures are supported by the runner";
            return false;
        }
        const auto found = run.textures.find(c.name);
        const RunnerTexture& t = found == run.textures.end() ? kBlack : found->second;
        const bool volume = dimension == 2;
        const std::uint32_t depth = volume ? std::max<std::uint32_t>(t.depth, 1) : 1;
        const std::size_t texels = std::size_t(t.width) * t.height * depth;
        // The count is in floats, four a texel in any format: 4 x 4 x 2 needs 128. Surplus floats
        // are ignored.
        if (t.texels.size() < texels * 4) {
            *error = "a texture has fewer texels than its size";
            return false;
        }
        const FormatInfo info = InfoOf(t.format);
        const std::vector<std::uint8_t> bytes = Pack(t.format, t.texels.data(), texels);
        // Rows are packed without padding: 3 texels of kRGBA16F make 3 x 4 x 2 = 24 bytes.
        const std::uint32_t pitch = t.width * info.channels * info.bytesPerChannel;
        // Both stages number their samplers from their own start, so the vertex ones are moved up
        // by a base to keep them apart on the device.
        const std::uint32_t index = stage.pixel ? c.registerIndex : gpu::kVertexSamplerBase + c.registerIndex;
        if (volume) {
            gpu::VolumeTexture* v = nullptr;
            // The || matters: the volume is handed to held and loaded only if its creation
            // succeeded, and a failed load still leaves it to held for release.
            if (device->CreateVolumeTexture(t.width, t.height, depth, 1, 0, info.format, gpu::Pool::Managed, &v) !=
                    gpu::Result::Ok ||
                gpu::loadVolumeFromMemory(held.keep(v), 0, bytes.data(), info.format, pitch, pitch * t.height, t.width,
                                          t.height, depth) != gpu::Result::Ok) {
                *error = std::string("the volume texture of sampler '") + c.name + "' cannot be made";
                return false;
            }
            device->SetVolumeTexture(index, v);
        } else {
            gpu::Texture* texture = nullptr;
            if (device->CreateTexture(t.width, t.height, 1, 0, info.format, gpu::Pool::Managed, &texture) !=
                gpu::Result::Ok) {
                *error = std::string("the texture of sampler '") + c.name + "' cannot be made";
                return false;
            }
            held.keep(texture);
            gpu::Surface* level = texture->GetSurfaceLevel(0);
            const gpu::Result loaded =
                gpu::loadSurfaceFromMemory(level, bytes.data(), info.format, pitch, t.width, t.height);
            // The level is released before the result is looked at, so the failure path does not
            // keep it.
            level->Release();
            if (loaded != gpu::Result::Ok) {
                *error = std::string("the texture of sampler '") + c.name + "' cannot be filled";
                return false;
            }
            device->SetTexture(index, texture);
        }
        // Address modes wrap 1, clamp 3, border 4 (transparent black); filters point 1, linear 2.
        const std::uint32_t address = t.border ? 4 : t.clamp ? 3 : 1;
        // The three address states share one mode; a texture with both border and clamp set gets
        // border.
        for (std::uint32_t state : {1u, 2u, 3u}) device->SetSamplerState(index, state, address);
        device->SetSamplerState(index, 4, 0);
        device->SetSamplerState(index, 5, t.linear ? 2 : 1);
        device->SetSamplerState(index, 6, t.linear ? 2 : 1);
        device->SetSamplerState(index, 7, 0);
    }
    return true;
}

// Fragments the last draw left in the stencil (each adds one), and the surface's depths.
std::uint64_t CountStencil(const gpu::Surface* depth, std::uint32_t width, std::uint32_t height,
                           std::vector<float>* depths) {
    // A pixel drawn over several times counts several times, so the total can exceed width *
    // height; the mask lets at most 255 a pixel in. depths may be null, and otherwise must already
    // have width * height entries.
    std::uint64_t total = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = depth->Row(y);  // {float depth, u32 stencil} a pixel
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t stencil;
            std::memcpy(&stencil, row + x * 8 + 4, 4);
            total += stencil & 0xFF;
            if (depths) std::memcpy(&(*depths)[std::size_t(y) * width + x], row + x * 8, 4);
        }
    }
    return total;
}

}  // namespace

// A failed compile gives an empty blob, even if the compiler had put bytes in it. errors may be
// null; otherwise its old text is replaced, also after success.
std::vector<std::uint8_t> CompileProgram(const std::string& source, const char* entry, const char* profile,
                                         std::string* errors) {
    std::vector<std::uint8_t> code;
    std::string text;
    if (!plat::gpu::compileShader(source.c_str(), std::uint32_t(source.size()), nullptr, nullptr, entry,
                                  profile, &code, &text))
        code.clear();
    if (errors) *errors = text;
    return code;
}

// Gives the error text in place of a name when the context is not ready.
std::string RunnerDeviceName() {
    const vk::Context& d = vk::context();
    return d.ready() ? d.name : d.error;
}

ProgramResult RunProgram(const ProgramRun& request) {
    ProgramResult result;
    const vk::Context& context = vk::context();
    if (!context.ready()) {
        result.error = context.error;
        return result;
    }
    std::string errors;
    const std::vector<std::uint8_t> vsBlob = request.vertexBlob.empty()
                                                 ? CompileProgram(kPassThrough, "PassVS", "vs_3_0", &errors)
                                                 : request.vertexBlob;
    const std::vector<std::uint8_t> psBlob = request.pixelBlob.empty()
                                                 ? CompileProgram(kPassThrough, "ShowPS", "ps_3_0", &errors)
                                                 : request.pixelBlob;
    // Compiled on every run, since the second draw needs it even when both programs are given.
    const std::vector<std::uint8_t> coverBlob = CompileProgram(kPassThrough, "CoverPS", "ps_3_0", &errors);
    Stage vs, ps, cover;
    if (!Reflect(vsBlob, false, vs, &result.error) || !Reflect(psBlob, true, ps, &result.error) ||
        !Reflect(coverBlob, true, cover, &result.error)) {
        result.error = "vertex or pixel program: " + result.error + " " + errors;
        return result;
    }
    const std::uint32_t width = request.width, height = request.height;
    result.width = width;
    result.height = height;

    // The run's own Vulkan device: it performs the draw as the game's would.
    Held held;
    // The backend setting outlives this call, so it is changed just for the creation and put back
    // before the result is tested. That way the failure return restores it too.
    const gpu::Backend setting = gpu::backendSetting();
    gpu::setBackend(gpu::Backend::Vulkan);
    gpu::PresentParameters parameters;
    parameters.backBufferWidth = width;
    parameters.backBufferHeight = height;
    parameters.presentationInterval = 0;
    const gpu::Result made = gpu::createDevice(false, parameters, &held.device);
    gpu::setBackend(setting);
    if (made != gpu::Result::Ok) {
        result.error = "no Vulkan graphics device for the run (another device is live, or Vulkan refused)";
        return result;
    }
    gpu::Device* device = held.device;
    gpu::Shader *vertexShader = nullptr, *pixelShader = nullptr, *coverShader = nullptr;
    device->CreateVertexShader(vsBlob.data(), std::uint32_t(vsBlob.size()), &vertexShader);
    device->CreatePixelShader(psBlob.data(), std::uint32_t(psBlob.size()), &pixelShader);
    device->CreatePixelShader(coverBlob.data(), std::uint32_t(coverBlob.size()), &coverShader);
    gpu::Surface *target = nullptr, *depth = nullptr;
    device->CreateRenderTarget(width, height, InfoOf(request.target).format, 0, &target);
    // Float depth with stencil: depth reads back as written, the stencil counts fragments.
    device->CreateDepthStencilSurface(width, height, gpu::Format::D24FS8, 0, &depth);
    // The creations above are not checked one by one: keep ignores the nulls, and the test below
    // catches them together. On an early return held releases whatever was made.
    held.keep(vertexShader), held.keep(pixelShader), held.keep(coverShader), held.keep(target), held.keep(depth);
    if (!vertexShader || !pixelShader || !coverShader || !target || !depth) {
        result.error = "the device refused the programs or the target";
        return result;
    }
    device->SetRenderTarget(0, target);
    device->SetDepthStencilSurface(depth);

    // Vertex inputs: one float4 each, side by side in one stream.
    std::vector<gpu::VertexElement> elements;
    // elements, sources and corners run in parallel, one entry for each vertex input. The
    // pass-through program has three inputs, which get offsets 0, 16 and 32 and a stride of 48.
    std::vector<const std::vector<Float4>*> sources;
    std::vector<bool> corners;
    const bool passThrough = request.vertexBlob.empty();
    for (const SpirvVariable& v : vs.module.variables) {
        if (v.storage != vk::kStorageInput || v.builtIn || v.location < 0) continue;
        std::uint8_t usage = 0, index = 0;
        if (!vk::parseSemantic(v.semantic, &usage, &index)) {
            result.error = "vertex input '" + v.name + "' has no vertex semantic";
            return result;
        }
        elements.push_back({0, std::uint16_t(elements.size() * 16), gpu::decl::kFloat4, 0, usage, index});
        const auto a = request.attributes.find(v.name);
        sources.push_back(a == request.attributes.end() ? nullptr : &a->second);
        corners.push_back(a == request.attributes.end() && passThrough && v.name == "position");
    }
    // A program without inputs still gets a stride of 16, not 0.
    const std::uint32_t stride = std::uint32_t(std::max<std::size_t>(elements.size(), 1) * 16);
    std::vector<float> vertices(std::size_t(request.vertexCount) * stride / 4, 0.0f);
    for (std::size_t e = 0; e < elements.size(); ++e)
        for (std::uint32_t i = 0; i < request.vertexCount; ++i) {
            // Without "position", the pass-through program draws the full-screen triangle.
            static const Float4 kCorners[3] = {{-1, -1, 0, 1}, {-1, 3, 0, 1}, {3, -1, 0, 1}};
            // An attribute list shorter than vertexCount leaves the remaining vertices at zero.
            // The corners repeat every three vertices, so a vertexCount of 6 draws the full-screen
            // triangle twice and doubles the counts.
            const Float4* value = corners[e]                             ? &kCorners[i % 3]
                                  : sources[e] && i < sources[e]->size() ? &(*sources[e])[i]
                                                                         : nullptr;
            // The index is in floats: vertex 1, element 2 at stride 48 starts at (48 + 32) / 4 =
            // 20.
            if (value) std::memcpy(&vertices[(std::size_t(i) * stride + e * 16) / 4], value->data(), 16);
        }
    // The end marker is added only now, because the stride and the loop above take elements.size()
    // as the number of real inputs.
    elements.push_back({gpu::decl::kEndStream, 0, gpu::decl::kUnused, 0, 0, 0});
    gpu::VertexDeclaration* declaration = nullptr;
    device->CreateVertexDeclaration(elements.data(), &declaration);
    if (!held.keep(declaration)) {
        result.error = "the device refused the vertex declaration";
        return result;
    }
    device->SetVertexDeclaration(declaration);
    device->SetVertexShader(vertexShader);
    SetConstants(device, vs, request);
    SetConstants(device, ps, request);
    if (!BindTextures(device, vs, request, held, &result.error) ||
        !BindTextures(device, ps, request, held, &result.error))
        return result;

    // No culling; depth always passes and is written; every fragment written adds one to the
    // stencil, which the draw's counts come from.
    const std::pair<std::uint32_t, std::uint32_t> states[] = {
        {7, 1},   {14, 1},  {23, 8},  {22, 1},  {15, 0},          {27, 0},          {168, 0xF},
        {52, 1},  {56, 8},  {55, 4},  {53, 1},  {54, 1},          {58, 0xFFFFFFFF}, {59, 0xFFFFFFFF},
        {185, 0}, {174, 0}, {57, 0}};
    for (const auto& [state, value] : states) device->SetRenderState(state, value);
    // One or two vertices left over are not drawn: 7 vertices make 2 triangles.
    const std::uint32_t primitives = request.vertexCount / 3;
    // A skipped draw shows only in this counter, so its value before the draws is kept and
    // compared after each of them.
    const std::uint32_t skipped = gpu::testing::skippedDraws();
    auto draw = [&](gpu::Shader* pixel, std::uint32_t clears) {
        device->SetPixelShader(pixel);
        device->BeginScene();
        gpu::Color clear{request.clearColour[0], request.clearColour[1], request.clearColour[2],
                         request.clearColour[3]};
        device->Clear(0, nullptr, clears, clear, request.clearDepth, 0);
        // Without a whole triangle the clear still takes place, so the run ends with the clear
        // colour and counts of 0.
        if (primitives)
            device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, primitives, vertices.data(), stride);
        device->EndScene();
    };
    draw(pixelShader, gpu::kClearTarget | gpu::kClearDepth | gpu::kClearStencil);
    if (gpu::testing::skippedDraws() != skipped) {
        result.error = "the device skipped the draw: " + gpu::testing::lastSkippedDraw();
        return result;
    }
    const std::size_t pixels = std::size_t(width) * height;
    result.colour.resize(pixels * 4);
    // Read row by row through Row and packed tightly into the result. This has to come before the
    // covering draw, which writes CoverPS's zeros over the same target.
    for (std::uint32_t y = 0; y < height; ++y)
        Unpack(request.target, target->Row(y), width, result.colour.data() + std::size_t(y) * width * 4);
    result.depth.resize(pixels);
    // Takes the depths along with the count, again because the covering draw writes depth as well.
    result.written = CountStencil(depth, width, height, &result.depth);
    // The same draw with a pixel program that never discards: the fragments covered.
    draw(coverShader, gpu::kClearStencil);
    if (gpu::testing::skippedDraws() != skipped) {
        result.error = "the device skipped the covering draw: " + gpu::testing::lastSkippedDraw();
        return result;
    }
    // Same vertices and states, with the stencil cleared in between, so covered minus written is
    // the number of fragments the pixel program discarded. No depths are wanted from this draw.
    result.covered = CountStencil(depth, width, height, nullptr);
    // Set last, once both draws have been made and read; the early returns above leave it
    // untouched.
    result.ok = true;
    return result;
}

}  // namespace kiva_test
