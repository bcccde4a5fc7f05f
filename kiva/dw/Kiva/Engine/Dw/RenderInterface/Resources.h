// Device resources as small engine objects that own their device object: vertex and index
// buffers (one copy, or two that alternate with the frame parity), vertex declarations built
// from engine elements, and vertex and pixel shaders with their constant tables. Each object
// keeps the descriptor it was made from and waits for the GPU fence before it releases its
// device object. Any thread may create, fill and destroy them.
#pragma once
#include <cstdint>
#include <memory>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Object.h>
#include <plat/gpu/Gpu.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

// Bytes a buffer or shader is made from.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual const void* GetData() const = 0;
    virtual std::uint32_t GetSize() const = 0;
};

// A memory handle's bytes as a data source (the built-in shaders' static handles).
class HandleSource final : public DataSource {
public:
    explicit HandleSource(::Varn::Kiva::Engine::Memory::Alternative::IHandle& handle) : handle_(handle) {}
    const void* GetData() const override { return handle_.GetAddress(); }
    std::uint32_t GetSize() const override { return handle_.GetSize(); }

private:
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle& handle_;
};

// ---- Buffers ----

// Buffer usage flags: 0x400 asks for one device buffer instead of two.
constexpr std::uint32_t kBufferSingle = 0x400;

struct VertexBufferDesc {
    std::uint32_t usage = 0;
    std::uint32_t second = 0;  // 2 for buffers made from a data source
    std::uint32_t size = 0;
};
struct IndexBufferDesc {
    std::uint32_t usage = 0;
    std::uint32_t second = 0;
    std::uint32_t size = 0;
    std::uint32_t format = 0;  // 0 16-bit, 1 32-bit indices
};

namespace D3d9 {
// A buffer of one or two device buffers. A buffer whose device object could not be made
// stays usable: it updates nothing and binds nothing.
template <class Desc>
class BufferImp {
public:
    Desc desc{};
    const DataSource* source = nullptr;
    ::plat::gpu::Buffer* buffers[2] = {};  // the same buffer twice for a single buffer
    // Writes the bytes into every distinct device buffer (both copies of a double buffer);
    // a copy whose lock fails is skipped. False for null data or when nothing was written.
    bool Write(std::uint32_t offset, std::uint32_t length, const void* data);
    // The device buffer the GPU reads this frame (by the frame parity); may be null.
    ::plat::gpu::Buffer* Current() const;
    // Lock flags of the update, by single or double and the device kind.
    std::uint32_t LockFlags() const;

protected:
    BufferImp() = default;
    ~BufferImp();
};
}  // namespace D3d9

class VertexBuffer final : public D3d9::BufferImp<VertexBufferDesc>, public ::Varn::Kiva::Engine::Memory::Object {
public:
    ~VertexBuffer() override;
};
class IndexBuffer final : public D3d9::BufferImp<IndexBufferDesc>, public ::Varn::Kiva::Engine::Memory::Object {
public:
    ~IndexBuffer() override;
};

// Null only when memory is exhausted: a failed device buffer still gives an object (said
// once in the log).
VertexBuffer* CreateVertexBuffer(OwnedPtr<VertexBuffer>& out, std::uint32_t size, std::uint32_t usage,
                                 std::uint32_t second);
VertexBuffer* CreateVertexBuffer(OwnedPtr<VertexBuffer>& out, std::uint32_t usage, const DataSource& source);
IndexBuffer* CreateIndexBuffer(OwnedPtr<IndexBuffer>& out, std::uint32_t size, std::uint32_t usage,
                               std::uint32_t second, std::uint32_t format);
IndexBuffer* CreateIndexBuffer(OwnedPtr<IndexBuffer>& out, std::uint32_t usage, std::uint32_t format,
                               const DataSource& source);

// ---- Vertex declarations ----

// An engine vertex element; a stream of 16 or more ends a list, and 255 also fills every
// missing semantic 0..15 from stream 15 (the zero buffer), so absent attributes read zero.
struct VertexElement {
    std::uint8_t stream;
    std::uint8_t offset;
    std::uint8_t type;       // 0 snorm16, 1 float, 2 half, 3 unorm8, 4 int16, 5 none, 6 uint8
    std::uint8_t count;      // 1..4 components
    std::uint8_t semantic;   // 0 position ... 8..15 texture coordinates 0..7, 16 tangent, 17 binormal
    std::uint8_t unused[3];
};
constexpr std::uint8_t kElementEnd = 16;
constexpr std::uint8_t kElementEndFilled = 255;

class VertexDeclaration final : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ~VertexDeclaration() override;
    ::plat::gpu::VertexDeclaration* declaration = nullptr;
    VertexElement elements[16] = {};
    std::uint32_t elementCount = 0;  // engine elements copied
    std::uint32_t deviceCount = 0;   // device elements, without the end marker
    std::uint32_t semanticMask = 0;  // bit n: semantic n occurs
    // Byte (semantic & 15) = stream << 5 | (count & 3) << 3 | (type & 7) of each element.
    std::uint8_t signature[16] = {};
};

// Null (and out empty) when the device refuses the declaration.
VertexDeclaration* CreateVertexDeclaration(OwnedPtr<VertexDeclaration>& out, const VertexElement* elements);

// ---- Shaders ----

struct ShaderConstantEntry {
    std::uint32_t hash;      // name hash of the constant (with "[i]" for array elements)
    std::uint32_t registerIndex;
};
// Entries sorted by hash as unsigned values.
struct ShaderConstantTable {
    ShaderConstantEntry* entries = nullptr;
    std::uint32_t count = 0;
};

namespace FnvNameIndex {
// The 1-based position of the entry whose hash is the name's; 0 when absent. Callers that
// know their names keep constexpr hashes (NameHash) and use the hash form, so attaching to a
// shader hashes no text.
std::uint32_t find(const ShaderConstantTable& table, const char* name);
// Binary search; on a table that is not sorted it may miss, but never answers past count.
std::uint32_t find(const ShaderConstantTable& table, std::uint32_t hash);
}  // namespace FnvNameIndex

namespace D3d9 {
template <class DeviceShader>
class ShaderImp {
public:
    DeviceShader* shader = nullptr;  // null when the device refused the code
    ShaderConstantTable constants;
    std::uint32_t reserved = 0;

protected:
    ShaderImp() = default;
    ~ShaderImp();
};
}  // namespace D3d9

class VertexShader final : public D3d9::ShaderImp<::plat::gpu::Shader>, public ::Varn::Kiva::Engine::Memory::Object {
public:
    ~VertexShader() override;
};
class PixelShader final : public D3d9::ShaderImp<::plat::gpu::Shader>, public ::Varn::Kiva::Engine::Memory::Object {
public:
    ~PixelShader() override;
};

// Null only when memory is exhausted: refused code still gives an object (said once).
VertexShader* CreateVertexShader(OwnedPtr<VertexShader>& out, const void* code, std::uint32_t size);
VertexShader* CreateVertexShader(OwnedPtr<VertexShader>& out, const DataSource& source);
PixelShader* CreatePixelShader(OwnedPtr<PixelShader>& out, const void* code, std::uint32_t size);
PixelShader* CreatePixelShader(OwnedPtr<PixelShader>& out, const DataSource& source);

// Nothing for handle 0; otherwise one float4 pixel constant at the register of entry
// handle - 1.
void setShaderConstantByHandle(const PixelShader* shader, std::uint32_t handle, const float* four);

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
