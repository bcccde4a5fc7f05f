/*
 * Turns calls on the effects engine's render-object interfaces into reads of engine objects,
 * device calls or calls into the Dw render interface. The adapters keep no state, so the object
 * passed as first argument carries everything, and one template body serves each family of
 * textures, shaders and buffers. Shader constants take two steps: a name is looked up once for a
 * handle, and each setter turns that handle into a register before sending floats to the device.
 * The native getters and FindConstant accept a null object, while most plain readers dereference
 * it at once.
 */
#include <Kiva/Engine/KivaVfx/RenderInterface/Adapters.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <plat/gpu/Gpu.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace Varn::Kiva::Engine::KivaVfx::RenderInterface {
namespace {

namespace Dw = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace gpu = ::plat::gpu;

// The casts check nothing at run time: an object handed to the adapter of another kind would be
// read with the wrong layout.
Dw::Texture* AsTexture(EngineObject t) { return static_cast<Dw::Texture*>(t); }
Dw::Surface* AsSurface(EngineObject s) { return static_cast<Dw::Surface*>(s); }
Dw::VertexDeclaration* AsDeclaration(EngineObject d) { return static_cast<Dw::VertexDeclaration*>(d); }

template <bool Pixel>
using EngineShader = std::conditional_t<Pixel, Dw::PixelShader, Dw::VertexShader>;
template <bool Index>
using EngineBuffer = std::conditional_t<Index, Dw::IndexBuffer, Dw::VertexBuffer>;

// Builds the word byte by byte, so the result does not depend on the machine's byte order or on
// the alignment of p: 00 00 01 F8 gives 504.
std::uint32_t Big32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

constexpr std::uint32_t kGtexHeader = 24;

// The last stop for every constant setter below. No device, no data or a count of zero sends
// nothing, so the setters can pass their pointers on unchecked.
template <bool Pixel>
void SendConstants(std::uint32_t reg, const float* data, std::uint32_t registers) {
    gpu::Device* d = Dw::GetDevice();
    if (!d || !data || !registers) return;
    if (Pixel)
        d->SetPixelShaderConstantF(reg, data, registers);
    else
        d->SetVertexShaderConstantF(reg, data, registers);
}

// The register of a 1-based handle; -1 for 0 or a handle past the table.
std::int32_t RegisterOf(const Dw::ShaderConstantTable& table, std::uint32_t handle) {
    // Handle 1 is entries[0] and handle count is the last entry. Zero has to be refused before the
    // subtraction, which would otherwise wrap to a huge index.
    if (handle == 0 || handle > table.count || !table.entries) return -1;
    return std::int32_t(table.entries[handle - 1].registerIndex);
}

}  // namespace

// ---- Textures ----

template <class I>
void* TextureAdapter<I>::GetNativeTexture(EngineObject t) {
    const Dw::Texture* x = AsTexture(t);
    // The engine texture holds its device object in one of three members; the first one set is the
    // answer, and null means that it has none.
    if (!x) return nullptr;
    if (x->texture) return x->texture;
    if (x->cube) return x->cube;
    return x->volume;
}
template <class I>
void TextureAdapter<I>::Destroy(EngineObject t) {
    Dw::DestroyTexture(AsTexture(t));
}
template <class I>
bool TextureAdapter<I>::IsNull(EngineObject t) {
    // True both for a null engine object and for one without a device texture, so it can be asked
    // before the readers below, which need a real object.
    return GetNativeTexture(t) == nullptr;
}
template <class I>
std::uint32_t TextureAdapter<I>::GetWidth(EngineObject t) {
    return AsTexture(t)->width;
}
template <class I>
std::uint32_t TextureAdapter<I>::GetHeight(EngineObject t) {
    return AsTexture(t)->height;
}
template <class I>
void TextureAdapter<I>::GetFormat(EngineObject t, std::uint32_t* out) {
    *out = AsTexture(t)->format;
}
template <class I>
void TextureAdapter<I>::GetKind(EngineObject t, std::uint32_t* out) {
    *out = AsTexture(t)->kind;
}
template <class I>
std::uint32_t TextureAdapter<I>::GetLevelCount(EngineObject t) {
    return AsTexture(t)->levels;
}
template <class I>
void TextureAdapter<I>::GetDesc(EngineObject t, VRI::TextureDesc* out) {
    const Dw::Texture* x = AsTexture(t);
    *out = VRI::TextureDesc{x->kind, x->usage, x->pool, x->width, x->height, x->depth, x->levels, x->format, 0};
}
template <class I>
bool TextureAdapter<I>::LoadImage(EngineObject t, const void* image, const void* data, std::uint32_t size) {
    const auto* h = static_cast<const std::uint8_t*>(image);
    // The null tests stand before the compare because memcmp reads the first four bytes; the level
    // and face counts are read once the magic has matched.
    if (!h || !t || std::memcmp(h, "GTEX", 4) != 0) return false;
    // The header names its own length: the level table of every face and level.
    const std::uint32_t levels = h[7], faces = (h[9] & 1) ? 6 : 1;
    // Eight bytes for each level of each face come on top of the big-endian word at offset 16.
    // With 24 there, 10 levels and 6 faces the length is 24 + 480 = 504. The sum is made in 64
    // bits because a large word plus the table could wrap in 32 and pass the next test.
    const std::uint64_t length = std::uint64_t(Big32(h + 16)) + 8ull * levels * faces;
    if (length > 0xFFFFFFFFull) return false;
    // A length below the fixed header is raised to 24, so the upload is told of at least a whole
    // header.
    return Dw::UploadTextureLevels(h, std::uint32_t(length < kGtexHeader ? kGtexHeader : length), AsTexture(t),
                                   data, size);
}
template <class I>
bool TextureAdapter<I>::LoadLevel(EngineObject t, std::uint32_t face, std::uint32_t level, std::uint32_t format,
                                  const void* data) {
    return Dw::UpdateLevel(AsTexture(t), face, level, format, data);
}

// The member bodies live in this source file, so each interface the header derives from needs its
// instantiation here; a new texture class without one would fail to link.
template class TextureAdapter<VRI::IBaseTexture>;
template class TextureAdapter<VRI::ITexture>;
template class TextureAdapter<VRI::IVolumeTexture>;
template class TextureAdapter<VRI::ICubeTexture>;

// ---- Surfaces ----

void* Surface::GetNativeSurface(EngineObject s) { return s ? AsSurface(s)->surface : nullptr; }
bool Surface::IsNull(EngineObject s) { return GetNativeSurface(s) == nullptr; }
void Surface::GetDesc(EngineObject s, VRI::SurfaceDesc* out) {
    const Dw::SurfaceDesc& d = AsSurface(s)->desc;
    *out = VRI::SurfaceDesc{{d.usage, d.pool, d.width, d.height, d.levels, d.format, d.multisample}};
}
std::uint32_t Surface::GetWidth(EngineObject s) { return AsSurface(s)->desc.width; }
std::uint32_t Surface::GetHeight(EngineObject s) { return AsSurface(s)->desc.height; }
std::uint32_t Surface::GetLevels(EngineObject s) { return AsSurface(s)->desc.levels; }
void Surface::GetFormat(EngineObject s, std::uint32_t* out) { *out = AsSurface(s)->desc.format; }
void Surface::GetMultisample(EngineObject s, std::uint32_t* out) { *out = AsSurface(s)->desc.multisample; }
bool Surface::Request(EngineObject, std::uint32_t) {
    // One flag serves all surfaces: the message is printed at the first request and the later ones
    // just answer false.
    static bool said = false;
    if (!said) Vfx::Common::Io::Printer::GetInstance()->Print(2, "[Surface] engine surface requests: absent");
    said = true;
    return false;
}

// ---- Vertex declarations ----

void* VertexDeclaration::GetNativeDeclaration(EngineObject d) { return d ? AsDeclaration(d)->declaration : nullptr; }
// Unlike the native getter above, the element readers need a non-null declaration. The pointer
// leads into the declaration's own data and must not be used after Destroy.
const void* VertexDeclaration::GetElements(EngineObject d) { return AsDeclaration(d)->elements; }
std::uint32_t VertexDeclaration::GetElementCount(EngineObject d) { return AsDeclaration(d)->elementCount; }
void VertexDeclaration::Destroy(EngineObject d) { delete AsDeclaration(d); }
bool VertexDeclaration::IsNull(EngineObject d) { return GetNativeDeclaration(d) == nullptr; }

// ---- Shaders ----

template <class I, bool P>
void ShaderAdapter<I, P>::Destroy(EngineObject s) {
    delete static_cast<EngineShader<P>*>(s);
}
template <class I, bool P>
void ShaderAdapter<I, P>::GetSourceSize(EngineObject, std::uint32_t* out) {
    *out = 0;
}
template <class I, bool P>
void ShaderAdapter<I, P>::GetProfile(EngineObject, std::uint32_t* out) {
    *out = 0;
}
template <class I, bool P>
std::int32_t ShaderAdapter<I, P>::GetConstantRegister(EngineObject s, std::uint32_t handle) {
    return RegisterOf(static_cast<EngineShader<P>*>(s)->constants, handle);
}
template <class I, bool P>
std::uint32_t ShaderAdapter<I, P>::FindConstant(EngineObject s, const char* name) {
    // Zero is the handle that names no constant: given back to the setters or to
    // GetConstantRegister it yields register -1 and nothing is sent.
    if (!s || !name) return 0;
    return Dw::FnvNameIndex::find(static_cast<EngineShader<P>*>(s)->constants, name);
}
template <class I, bool P>
void ShaderAdapter<I, P>::SetFloats(EngineObject s, std::uint32_t handle, const float* floats, std::uint32_t count) {
    const std::int32_t reg = RegisterOf(static_cast<EngineShader<P>*>(s)->constants, handle);
    if (reg < 0 || !floats || !count) return;
    // Rounds up to whole registers of four floats: 6 floats need (6 + 3) / 4 = 2 registers, and 8
    // floats also need 2.
    const std::uint32_t registers = (count + 3) / 4;
    // Full registers go out straight from the caller's memory. Otherwise the device would read
    // past the caller's last float, so a zeroed copy is sent: 6 floats become 8, the last two
    // being 0.
    if (count % 4 == 0) return SendConstants<P>(std::uint32_t(reg), floats, registers);
    std::vector<float> padded(std::size_t(registers) * 4, 0.0f);
    std::memcpy(padded.data(), floats, std::size_t(count) * sizeof(float));
    SendConstants<P>(std::uint32_t(reg), padded.data(), registers);
}
template <class I, bool P>
void ShaderAdapter<I, P>::SetVector(EngineObject s, std::uint32_t handle, const float* four) {
    const std::int32_t reg = RegisterOf(static_cast<EngineShader<P>*>(s)->constants, handle);
    if (reg >= 0) SendConstants<P>(std::uint32_t(reg), four, 1);
}
// Handle 0 does nothing here too: it names no entry, and reading entry -1 would read before
// the table.
template <class I, bool P>
void ShaderAdapter<I, P>::SetVectors(EngineObject s, std::uint32_t handle, const float* data,
                                     std::uint32_t registers) {
    const std::int32_t reg = RegisterOf(static_cast<EngineShader<P>*>(s)->constants, handle);
    if (reg >= 0) SendConstants<P>(std::uint32_t(reg), data, registers);
}
template <class I, bool P>
void ShaderAdapter<I, P>::SetMatrix(EngineObject s, std::uint32_t handle, const float* sixteen) {
    const std::int32_t reg = RegisterOf(static_cast<EngineShader<P>*>(s)->constants, handle);
    // Four registers of four floats, sent in the order given; nothing is transposed here.
    if (reg >= 0) SendConstants<P>(std::uint32_t(reg), sixteen, 4);
}

template class ShaderAdapter<VRI::IVertexShader, false>;
template class ShaderAdapter<VRI::IPixelShader, true>;

// ---- Buffers ----

template <class I, class D, bool X>
void* BufferAdapter<I, D, X>::GetNativeBuffer(EngineObject b) {
    return b ? static_cast<EngineBuffer<X>*>(b)->Current() : nullptr;
}
template <class I, class D, bool X>
void BufferAdapter<I, D, X>::Destroy(EngineObject b) {
    delete static_cast<EngineBuffer<X>*>(b);
}
template <class I, class D, bool X>
std::uint32_t BufferAdapter<I, D, X>::GetSize(EngineObject b) {
    return static_cast<EngineBuffer<X>*>(b)->desc.size;
}
template <class I, class D, bool X>
void* BufferAdapter<I, D, X>::Lock(EngineObject b, std::uint32_t offset, std::uint32_t size) {
    auto* x = static_cast<EngineBuffer<X>*>(b);
    gpu::Buffer* device = x ? x->Current() : nullptr;
    // An offset equal to the size passes this test, but the length worked out next is then 0 and
    // the lock is refused there.
    if (!device || offset > x->desc.size) return nullptr;
    // Size 0 asks for the rest of the buffer: offset 64 in a buffer of 256 bytes locks 192.
    if (size == 0) size = x->desc.size - offset;
    if (size == 0) return nullptr;
    void* bytes = nullptr;
    if (device->Lock(offset, size, &bytes, x->LockFlags()) != gpu::Result::Ok) return nullptr;
    return bytes;
}
template <class I, class D, bool X>
void BufferAdapter<I, D, X>::Unlock(EngineObject b) {
    // The device buffer is asked for anew and not remembered from Lock, so the pair matches as
    // long as Current() answers the same buffer both times. The engine object must not be null
    // here.
    if (gpu::Buffer* device = static_cast<EngineBuffer<X>*>(b)->Current()) device->Unlock();
}
template <class I, class D, bool X>
bool BufferAdapter<I, D, X>::Write(EngineObject b, std::uint32_t offset, std::uint32_t size, const void* source) {
    // The answer is fixed: true tells that the engine's write was called, not how it went.
    static_cast<EngineBuffer<X>*>(b)->Write(offset, size, source);
    return true;
}
template <class I, class D, bool X>
void BufferAdapter<I, D, X>::GetDesc(EngineObject b, D* out) {
    const auto& d = static_cast<EngineBuffer<X>*>(b)->desc;
    // Decided at compile time, so each description is built with its own number of values; the
    // index one carries the format as a fourth.
    if constexpr (X)
        *out = D{d.usage, d.second, d.size, d.format};
    else
        *out = D{d.usage, d.second, d.size};
}

template class BufferAdapter<VRI::IVertexBuffer, VRI::VertexBufferDesc, false>;
template class BufferAdapter<VRI::IIndexBuffer, VRI::IndexBufferDesc, true>;

void IndexBuffer::GetFormat(EngineObject b, std::uint32_t* out) { *out = static_cast<Dw::IndexBuffer*>(b)->desc.format; }
std::uint32_t IndexBuffer::GetBytesPerIndex(EngineObject b) {
    const std::uint32_t format = static_cast<Dw::IndexBuffer*>(b)->desc.format;
    // Format 0 has two-byte indices and format 1 four-byte ones; any other format answers 0, so
    // test the result before dividing by it.
    return format == 0 ? 2 : format == 1 ? 4 : 0;
}
std::uint32_t IndexBuffer::GetIndexCount(EngineObject b) {
    const auto& d = static_cast<Dw::IndexBuffer*>(b)->desc;
    // Whole indices that fit the buffer: 96 bytes hold 24 at format 1 and 48 otherwise. A format
    // other than 0 or 1 is counted as two bytes wide here, although GetBytesPerIndex answers 0 for
    // it.
    return d.format == 1 ? d.size / 4 : d.size / 2;
}

}  // namespace Varn::Kiva::Engine::KivaVfx::RenderInterface
