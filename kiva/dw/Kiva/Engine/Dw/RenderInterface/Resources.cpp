/*
 * Makes and destroys the engine objects that own device buffers, vertex declarations and shaders.
 * A creation function allocates the object, asks the current device for its device object and
 * gives ownership to the caller's OwnedPtr, returning the same pointer for plain use. A refused
 * buffer or shader still yields an object with a null device pointer, while a refused declaration
 * yields null. Destructors wait for the fence before any release. Shaders also carry a constant
 * table sorted by name hash, whose 1-based positions link find to setShaderConstantByHandle.
 */
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterfaceLocal.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Memory/Space.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

namespace gpu = ::plat::gpu;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Common::Math::NameHash;

namespace {

gpu::Device* Device() { return Detail::core().device; }
// False without a device too, so RowOf then picks one of the plain device's rows.
bool ExDevice() { return Device() && Device()->IsEx(); }

// Usage, pool and update lock flags by (single ? 1 : 0) + (Ex device ? 2 : 0).
struct BufferRow {
    std::uint32_t usage;
    gpu::Pool pool;
    std::uint32_t lockFlags;
};
// Direct3D 9 Ex devices have no managed pool, so their rows use the default pool. The no-overwrite
// lock is valid only on dynamic buffers, which is why those two flags appear together in row 2 and
// nowhere else.
constexpr BufferRow kBufferRows[4] = {
    {gpu::kUsageWriteOnly, gpu::Pool::Managed, 0},
    {gpu::kUsageWriteOnly, gpu::Pool::Managed, 0},
    {gpu::kUsageWriteOnly | gpu::kUsageDynamic, gpu::Pool::Default, gpu::kLockNoOverwrite},
    {gpu::kUsageWriteOnly, gpu::Pool::Default, 0},
};

// A single buffer on an Ex device gives 1 + 2 = 3, a double one on a plain device 0 + 0 = 0.
// Creation and locking both come through here, so the lock flags match the usage the buffer was
// made with.
const BufferRow& RowOf(std::uint32_t usage) {
    return kBufferRows[((usage & kBufferSingle) ? 1 : 0) + (ExDevice() ? 2 : 0)];
}

// Fills both slots of the buffer object. Without a device the loop makes nothing and the slots
// stay null, which Write and the destructor accept.
template <class Buffer>
void MakeBuffers(Buffer* b, bool index, bool index32) {
    const BufferRow& row = RowOf(b->desc.usage);
    gpu::Device* d = Device();
    const int copies = (b->desc.usage & kBufferSingle) ? 1 : 2;
    for (int i = 0; i < copies && d; ++i) {
        gpu::Buffer* made = nullptr;
        const gpu::Result r = index ? d->CreateIndexBuffer(b->desc.size, row.usage, index32, row.pool, &made)
                                    : d->CreateVertexBuffer(b->desc.size, row.usage, row.pool, &made);
        if (r != gpu::Result::Ok) made = nullptr;
        b->buffers[i] = made;
    }
    // The second slot aliases the first, so Current needs no special case for single buffers. Code
    // that walks both slots must compare them, or it would write or release the same buffer twice.
    if (copies == 1) b->buffers[1] = b->buffers[0];
    if (!b->buffers[0] || !b->buffers[1]) {
        // A static in a template exists once per instantiation, so vertex and index buffers each
        // have their own.
        static ::Varn::Kiva::Engine::SaidOnce said;
        said.Log("[RenderInterface] a device buffer could not be created; the buffer stays empty\n", 3);
    }
}

// The OwnedPtr becomes the owner and the returned pointer only borrows. Passing null empties out,
// so a failed creation never leaves an earlier object in it.
template <class T>
T* Adopt(OwnedPtr<T>& out, T* made) {
    out.reset(made);
    return made;
}

}  // namespace

// ---- Buffers ----

namespace D3d9 {

// True as soon as one copy took the bytes, so true does not prove that both copies of a double
// buffer agree. The range is not checked against desc.size here; offset and length go to the lock
// as given.
template <class Desc>
bool BufferImp<Desc>::Write(std::uint32_t offset, std::uint32_t length, const void* data) {
    if (!data) return false;
    bool wrote = false;
    for (int i = 0; i < 2; ++i) {
        gpu::Buffer* b = buffers[i];
        if (!b || (i == 1 && b == buffers[0])) continue;
        void* bytes = nullptr;
        if (b->Lock(offset, length, &bytes, LockFlags()) != gpu::Result::Ok) continue;
        std::memcpy(bytes, data, length);
        b->Unlock();
        wrote = true;
    }
    return wrote;
}

// Parity 0 picks the first copy and parity 1 the second; for a single buffer both slots give the
// same answer.
template <class Desc>
gpu::Buffer* BufferImp<Desc>::Current() const {
    return buffers[GetFrameParity() & 1];
}

template <class Desc>
std::uint32_t BufferImp<Desc>::LockFlags() const {
    return RowOf(desc.usage).lockFlags;
}

template <class Desc>
BufferImp<Desc>::~BufferImp() {
    // A single buffer is held twice: released once.
    if (buffers[1] && buffers[1] != buffers[0]) buffers[1]->Release();
    if (buffers[0]) buffers[0]->Release();
}

// The member bodies are defined in this source file alone, so both descriptor types are
// instantiated here for other sources to link against.
template class BufferImp<VertexBufferDesc>;
template class BufferImp<IndexBufferDesc>;

}  // namespace D3d9

// A derived destructor's body runs before its base's destructor, so the fence wait is over before
// BufferImp releases the device buffers.
VertexBuffer::~VertexBuffer() { WaitFence(); }
IndexBuffer::~IndexBuffer() { WaitFence(); }

VertexBuffer* CreateVertexBuffer(OwnedPtr<VertexBuffer>& out, std::uint32_t size, std::uint32_t usage,
                                 std::uint32_t second) {
    VertexBuffer* b = new (Mem::MakeTag("Kiva.Dw.RenderInterface.Vertex")) VertexBuffer();
    if (!b) return Adopt(out, static_cast<VertexBuffer*>(nullptr));
    b->desc = {usage, second, size};
    MakeBuffers(b, false, false);
    return Adopt(out, b);
}

// Only the source's address is stored in the object, while its bytes are copied into the device
// buffers straight away. A source read later through the object must therefore still be alive.
VertexBuffer* CreateVertexBuffer(OwnedPtr<VertexBuffer>& out, std::uint32_t usage, const DataSource& source) {
    VertexBuffer* b = CreateVertexBuffer(out, source.GetSize(), usage, 2);
    if (b) {
        b->source = &source;
        b->Write(0, source.GetSize(), source.GetData());
    }
    return b;
}

IndexBuffer* CreateIndexBuffer(OwnedPtr<IndexBuffer>& out, std::uint32_t size, std::uint32_t usage,
                               std::uint32_t second, std::uint32_t format) {
    IndexBuffer* b = new (Mem::MakeTag("Kiva.Dw.RenderInterface.Index")) IndexBuffer();
    if (!b) return Adopt(out, static_cast<IndexBuffer*>(nullptr));
    b->desc = {usage, second, size, format};
    // Format 1 selects 32-bit indices and every other value 16-bit ones. The size stays in bytes,
    // so 600 bytes hold 300 indices of 16 bits or 150 of 32 bits.
    MakeBuffers(b, true, format == 1);
    return Adopt(out, b);
}

IndexBuffer* CreateIndexBuffer(OwnedPtr<IndexBuffer>& out, std::uint32_t usage, std::uint32_t format,
                               const DataSource& source) {
    IndexBuffer* b = CreateIndexBuffer(out, source.GetSize(), usage, 2, format);
    if (b) {
        b->source = &source;
        b->Write(0, source.GetSize(), source.GetData());
    }
    return b;
}

// ---- Vertex declarations ----

namespace {

// Rows follow the engine type and columns the count less one: type 1 with count 3 reads
// kTable[1][2], kFloat3. Pairs without a device format give kUnused, such as type 0 with count 3.
std::uint8_t DeviceType(std::uint8_t type, std::uint8_t count) {
    using namespace gpu::decl;
    constexpr std::uint8_t kTable[7][4] = {
        {kUnused, kShort2N, kUnused, kShort4N},    {kFloat1, kFloat2, kFloat3, kFloat4},
        {kUnused, kFloat16x2, kUnused, kFloat16x4}, {kUnused, kUnused, kUnused, kUByte4N},
        {kUnused, kShort2, kUnused, kShort4},      {kUnused, kUnused, kUnused, kUnused},
        {kUnused, kUnused, kUnused, kUByte4},
    };
    if (type > 6 || count < 1 || count > 4) return kUnused;
    return kTable[type][count - 1];
}

// Semantics 8 to 15 become texture coordinates 0 to 7, so 10 gives index 2. Semantic 4 shares the
// colour usage with 3 and is told apart by index 1.
void DeviceUsage(std::uint8_t semantic, std::uint8_t* usage, std::uint8_t* index) {
    using namespace gpu::decl;
    *index = 0;
    switch (semantic) {
        case 0: *usage = kPosition; break;
        case 1: *usage = kBlendWeight; break;
        case 2: *usage = kNormal; break;
        case 3: *usage = kColorUsage; break;
        case 4: *usage = kColorUsage, *index = 1; break;
        case 5: *usage = kFog; break;
        case 6: *usage = kPointSize; break;
        case 7: *usage = kBlendIndices; break;
        case 16: *usage = kTangent; break;
        case 17: *usage = kBinormal; break;
        default:
            *usage = kTexCoord;
            *index = std::uint8_t(semantic - 8);
            break;
    }
}

}  // namespace

VertexDeclaration::~VertexDeclaration() {
    WaitFence();
    if (declaration) declaration->Release();
}

VertexDeclaration* CreateVertexDeclaration(OwnedPtr<VertexDeclaration>& out, const VertexElement* elements) {
    VertexDeclaration* v = new (Mem::MakeTag("Kiva.Dw.RenderInterface.Declaration")) VertexDeclaration();
    if (!v || !elements) {
        delete v;
        return Adopt(out, static_cast<VertexDeclaration*>(nullptr));
    }
    // Worst case: 16 copied elements, 16 filled semantics and the end marker.
    gpu::VertexElement device[16 + 16 + 1];
    std::uint32_t n = 0;
    // Stops at an end marker or after 16 elements, so a full list needs no marker.
    while (n < 16 && elements[n].stream < kElementEnd) {
        const VertexElement& e = elements[n];
        v->elements[n] = e;
        std::uint8_t usage = 0, index = 0;
        DeviceUsage(e.semantic, &usage, &index);
        device[n] = {e.stream, e.offset, DeviceType(e.type, e.count), 0, usage, index};
        // Shifting a 32-bit value by 32 or more is undefined, hence the guard.
        if (e.semantic < 32) v->semanticMask |= 1u << e.semantic;
        // Stream 1, count 3, type 1 packs to 32 + 24 + 1 = 57. A count of 4 is stored as 0, since
        // only two bits are kept.
        v->signature[e.semantic & 15] = std::uint8_t(e.stream << 5 | (e.count & 3) << 3 | (e.type & 7));
        ++n;
    }
    v->elementCount = n;
    std::uint32_t count = n;
    // Testing n first keeps a full list from being read past its sixteenth element; such a list is
    // never filled.
    if (n < 16 && elements[n].stream == kElementEndFilled) {
        for (std::uint8_t semantic = 0; semantic < 16; ++semantic) {
            if (v->semanticMask & (1u << semantic)) continue;
            std::uint8_t usage = 0, index = 0;
            DeviceUsage(semantic, &usage, &index);
            // Every filled semantic reads the same four bytes at offset 0 of stream 15, so that
            // stream must have the zero buffer bound when drawing. Tangent and binormal lie
            // outside the loop and are not filled.
            device[count++] = {15, 0, gpu::decl::kUByte4, 0, usage, index};
        }
    }
    device[count] = {gpu::decl::kEndStream, 0, gpu::decl::kUnused, 0, 0, 0};
    v->deviceCount = count;
    if (!Device() || Device()->CreateVertexDeclaration(device, &v->declaration) != gpu::Result::Ok) {
        delete v;
        return Adopt(out, static_cast<VertexDeclaration*>(nullptr));
    }
    return Adopt(out, v);
}

// ---- Shaders ----

namespace FnvNameIndex {
std::uint32_t find(const ShaderConstantTable& table, const char* name) { return find(table, NameHash(name)); }

// The +1 leaves 0 free to mean absent: a match at index 4 returns 5, and setShaderConstantByHandle
// goes back to entries[4]. A handle belongs to the table it was found in.
std::uint32_t find(const ShaderConstantTable& table, std::uint32_t hash) {
    if (!table.entries) return 0;
    const ShaderConstantEntry* begin = table.entries;
    const ShaderConstantEntry* end = table.entries + table.count;
    const ShaderConstantEntry* at =
        std::lower_bound(begin, end, hash, [](const ShaderConstantEntry& e, std::uint32_t h) { return e.hash < h; });
    return at != end && at->hash == hash ? std::uint32_t(at - begin) + 1 : 0;
}
}  // namespace FnvNameIndex

namespace {

// The constant table of the code: one entry per register-using constant, or per element of
// an array ("name[i]" at register + i).
ShaderConstantTable BuildTable(const void* code, std::uint32_t size) {
    ShaderConstantTable table;
    // The first call, without a destination, only asks for the number of constants; the second
    // fills the array.
    const std::int32_t n = gpu::readShaderConstants(code, size, nullptr, 0);
    if (n <= 0) return table;
    std::unique_ptr<gpu::ShaderConstant[]> constants(new gpu::ShaderConstant[std::size_t(n)]);
    gpu::readShaderConstants(code, size, constants.get(), std::uint32_t(n));
    // This count sizes the allocation, so it must follow the same rules as the filling loop below:
    // skip constants without registers, and give one entry for 0 or 1 elements.
    std::uint32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (constants[i].registerCount > 0) count += std::max(1u, constants[i].elements);
    if (!count) return table;
    auto* entries = static_cast<ShaderConstantEntry*>(
        Mem::GetGlobalSpace()->Allocate(sizeof(ShaderConstantEntry) * count, "Kiva.Dw.Shader.Constant"));
    if (!entries) return table;
    std::uint32_t at = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const gpu::ShaderConstant& c = constants[i];
        if (c.registerCount == 0) continue;
        if (c.elements <= 1) {
            entries[at++] = {NameHash(c.name), c.registerIndex};
            continue;
        }
        // An array of three at register 8 gives "name[0]" at 8, "name[1]" at 9 and "name[2]" at
        // 10; the bare name gets no entry.
        for (std::uint32_t e = 0; e < c.elements; ++e) {
            char name[96];
            std::snprintf(name, sizeof name, "%s[%u]", c.name, e);
            entries[at++] = {NameHash(name), c.registerIndex + e};
        }
    }
    // find's binary search relies on this order.
    std::sort(entries, entries + count,
              [](const ShaderConstantEntry& a, const ShaderConstantEntry& b) { return a.hash < b.hash; });
    table.entries = entries;
    table.count = count;
    return table;
}

// The constant table comes from the code alone, so it can be filled even when the device refuses
// the shader. Callers that need a working shader test its shader member, not the returned pointer.
template <class Shader>
Shader* MakeShader(OwnedPtr<Shader>& out, const void* code, std::uint32_t size, bool pixel) {
    Shader* s = new (Mem::MakeTag("Kiva.Dw.RenderInterface.Shader")) Shader();
    if (!s) return Adopt(out, static_cast<Shader*>(nullptr));
    s->constants = BuildTable(code, size);
    gpu::Device* d = Device();
    gpu::Shader* made = nullptr;
    const gpu::Result r = !d || !code ? gpu::Result::InvalidCall
                          : pixel      ? d->CreatePixelShader(code, size, &made)
                                       : d->CreateVertexShader(code, size, &made);
    s->shader = r == gpu::Result::Ok ? made : nullptr;
    if (!s->shader) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        said.Log("[RenderInterface] a shader could not be created; it draws nothing\n", 3);
    }
    return Adopt(out, s);
}

}  // namespace

namespace D3d9 {
// Frees the entries BuildTable took from the global space. The derived destructors have already
// waited for the fence by then.
template <class DeviceShader>
ShaderImp<DeviceShader>::~ShaderImp() {
    if (shader) shader->Release();
    if (constants.entries) Mem::FreeBlock(constants.entries);
}
template class ShaderImp<gpu::Shader>;
}  // namespace D3d9

VertexShader::~VertexShader() { WaitFence(); }
PixelShader::~PixelShader() { WaitFence(); }

VertexShader* CreateVertexShader(OwnedPtr<VertexShader>& out, const void* code, std::uint32_t size) {
    return MakeShader(out, code, size, false);
}
VertexShader* CreateVertexShader(OwnedPtr<VertexShader>& out, const DataSource& source) {
    return MakeShader(out, source.GetData(), source.GetSize(), false);
}
PixelShader* CreatePixelShader(OwnedPtr<PixelShader>& out, const void* code, std::uint32_t size) {
    return MakeShader(out, code, size, true);
}
PixelShader* CreatePixelShader(OwnedPtr<PixelShader>& out, const DataSource& source) {
    return MakeShader(out, source.GetData(), source.GetSize(), true);
}

// A handle of 0 from a failed find is ignored, so callers may pass find's result unchecked. The
// shader serves only to look up the register: the constant goes to the device's current state,
// whichever shader is bound.
void setShaderConstantByHandle(const PixelShader* shader, std::uint32_t handle, const float* four) {
    if (!shader || handle == 0 || handle > shader->constants.count || !four || !Device()) return;
    Device()->SetPixelShaderConstantF(shader->constants.entries[handle - 1].registerIndex, four, 1);
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
