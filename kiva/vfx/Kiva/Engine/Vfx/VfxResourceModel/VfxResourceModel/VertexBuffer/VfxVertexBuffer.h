// The geometry records of an effect model: vertex buffers (data kept in place through a data
// reference of the owner's buffer allocator, or at a plain address, and a device vertex
// buffer), index buffer records (16-bit indices) and vertex declaration records (at most 15
// elements with their semantic map and device declaration), with the readers of positions and
// normals the model uses for bounds and centres and the code mappings from the file. The
// records are plain: the model resets, creates and releases them. No lock.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class IBufferAllocator;
class IDataReference;
class VfxPrimitiveBuffer;

inline constexpr std::uint32_t kBufferUsage = 0x10000;
inline constexpr const char* kBufferLabel = "Kiva.Vfx.VfxResourceModel";

// Engine semantics 0 position, 1 normal; the semantic map covers 0-14.
inline constexpr std::uint8_t kSemanticPosition = 0;
inline constexpr std::uint8_t kSemanticNormal = 1;
inline constexpr std::uint32_t kMaxDeclarationElements = 15;
inline constexpr std::uint32_t kMappedSemantics = 15;

// File semantic code (third descriptor byte) to engine semantic; codes outside 10-26 pass.
std::uint8_t MapSemanticCode(std::uint8_t fileCode);
// Engine semantic to device usage, -1 when it has none.
std::int32_t MapSemanticUsage(std::uint8_t semantic);
// Component type to device element type, -1 when it has none.
std::int32_t MapComponentType(std::uint8_t type);
// Bytes of one component of a type (0 for a type the readers do not know).
std::uint32_t ComponentSize(std::uint8_t type);
// File primitive type to the render interface's (9 for an unknown code).
std::uint8_t MapPrimitiveType(std::uint8_t fileCode);
// IEEE half to float: subnormals normalised, infinities and NaNs kept.
float HalfToFloat(std::uint16_t half);

struct VfxVertexElement {
    std::uint8_t offset;  // within the vertex
    std::uint8_t count;   // components
    std::uint8_t type;    // component type
    std::uint8_t semantic;
};

struct VfxVertexDeclaration {
    std::uint8_t elementCount;
    std::uint8_t semanticMap[kMappedSemantics];  // element of each semantic 0-14, 255 none
    VfxVertexElement elements[kMaxDeclarationElements];
    RenderInterface::EngineObject device;

    void Reset();
    // False (nothing kept) for more than 15 elements. Elements whose semantic has no usage are
    // left out of the device list, with one level-2 report each. The device list is built in
    // the temporal buffer: too small a buffer stops the program ("give me more temporal buffer.").
    bool Create(std::uint32_t count, const VfxVertexElement* elements);
    void Release();
    // The element carrying the semantic, or null (also for semantics past the map).
    const VfxVertexElement* Find(std::uint8_t semantic) const;
};

struct VfxIndexBuffer {
    IBufferAllocator* allocator;
    IDataReference* reference;
    RenderInterface::EngineObject device;
    std::uint16_t indexCount;
    std::uint8_t materialIndex;
    std::uint8_t primitiveType;  // render-interface code

    void Reset();
    // False when a device buffer exists, or the device or the allocator refuses.
    bool Create(std::uint16_t count, std::uint8_t filePrimitiveType, const void* data,
                IBufferAllocator* bufferAllocator, std::uint32_t usage, std::uint32_t flags);
    void Release();
};

class VfxVertexBuffer {
public:
    void Reset();
    // False when a device buffer or a data address exists already, or the device or the
    // allocator refuses (then nothing is kept).
    bool Create(std::uint32_t vertexCount, std::uint32_t stride, const void* data,
                IBufferAllocator* bufferAllocator, std::uint32_t usage, std::uint32_t flags);
    // The reference's current address, or the plain address.
    const void* GetData() const;
    // A new buffer in category 17 with its own device copy of the vertices and the same owner;
    // null without data or when the device refuses. Free with DestroyClone.
    VfxVertexBuffer* CreateClone() const;
    static void DestroyClone(VfxVertexBuffer* clone);
    // Components written (0, output untouched, for a missing element, an unknown type or a
    // vertex past the owner's count).
    std::uint32_t ReadPosition(float out[4], std::uint32_t vertex) const;
    std::uint32_t ReadNormal(float out[4], std::uint32_t vertex) const;
    void ComputeBounds(::Varn::Kiva::Engine::Math::Aabb& out) const;
    // Forgets it in the render-state cache when current, then releases the device buffer and
    // the reference.
    void Release();

    VfxPrimitiveBuffer* owner = nullptr;
    IBufferAllocator* allocator = nullptr;
    IDataReference* reference = nullptr;
    const void* data = nullptr;
    RenderInterface::EngineObject device = nullptr;

private:
    const std::uint8_t* Element_(std::uint8_t semantic, std::uint32_t vertex,
                                 const struct VfxVertexElement** out) const;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
