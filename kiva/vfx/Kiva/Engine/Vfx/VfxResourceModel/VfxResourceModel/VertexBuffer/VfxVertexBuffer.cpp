/*
 * Turns an effect model's vertex, index and declaration data into device objects, and reads
 * positions and normals back from the vertex bytes on the CPU. Both buffer Creates obtain the data
 * reference first, then the device buffer, and fill the record last, so a failure leaves it as it
 * was. Vertex reads depend on the owning primitive buffer for declaration, stride, vertex count
 * and quantisation box, so owner has to be set before them. Releasing a buffer takes it out of the
 * render-state cache before the device object goes.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/DataReference.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/PrimitiveBuffer/VfxPrimitiveBuffer.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VertexBuffer/VfxVertexBuffer.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

namespace VRI = RenderInterface;
namespace Math = ::Varn::Kiva::Engine::Math;

std::uint8_t MapSemanticCode(std::uint8_t fileCode) {
    // Indexed by fileCode - 10: code 11 gives kMap[1] = 12, which MapSemanticUsage then turns into
    // usage 1.
    static const std::uint8_t kMap[17] = {0, 12, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16, 10, 11};
    return fileCode >= 10 && fileCode <= 26 ? kMap[fileCode - 10] : fileCode;
}

std::int32_t MapSemanticUsage(std::uint8_t semantic) {
    // Semantics 2 to 9 map in one run to usages 8 to 15; the switch takes the irregular rest.
    if (semantic >= 2 && semantic <= 9) return semantic + 6;
    switch (semantic) {
        case 0:
            return 0;
        case 1:
            return 2;
        case 10:
            return 3;
        case 11:
            return 4;
        case 12:
            return 1;
        case 13:
            return 7;
        case 14:
            return 13;
        case 15:
            return 14;
        default:
            return -1;
    }
}

std::int32_t MapComponentType(std::uint8_t type) {
    switch (type) {
        case 0:
            return 1;
        case 3:
            return 4;
        case 6:
            return 6;
        case 7:
            return 2;
        case 8:
            return 3;
        case 9:
            return 0;
        default:
            return -1;
    }
}

std::uint32_t ComponentSize(std::uint8_t type) {
    switch (type) {
        case 0:
            return 4;
        case 3:
        case 7:
        case 9:
            return 2;
        case 6:
        case 8:
            return 1;
        // Size 0 makes Element_ refuse the element, so an unknown type is never read.
        default:
            return 0;
    }
}

std::uint8_t MapPrimitiveType(std::uint8_t fileCode) {
    // Only codes 1 to 3 change places (1 to 3, 2 to 1, 3 to 2); 0 and 4 to 6 keep their value.
    static const std::uint8_t kMap[7] = {0, 3, 1, 2, 4, 5, 6};
    return fileCode < 7 ? kMap[fileCode] : 9;
}

float HalfToFloat(std::uint16_t half) {
    const std::uint32_t sign = std::uint32_t(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        // Half exponents are biased by 15 and float ones by 127, hence + 112: 0x3C00 has exponent
        // 15, becomes 127 and reads as 1.0.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // A subnormal: shift the mantissa up until its leading one is the hidden bit.
        exponent = 113;
        // Each shift costs one exponent step. Half 0x0001 needs ten, so 113 falls to 103 and the
        // result is 2^-24. The zero mantissa was handled above, otherwise this loop would not end.
        while (!(mantissa & 0x400u)) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// ---- declarations ----

void VfxVertexDeclaration::Reset() {
    elementCount = 0;
    std::memset(semanticMap, 255, sizeof semanticMap);
    std::memset(elements, 0, sizeof elements);
    device = nullptr;
}

// Success means the element records are filled; device may still be null, when there is no core or
// it makes no declaration. Find works without it.
bool VfxVertexDeclaration::Create(std::uint32_t count, const VfxVertexElement* source) {
    if (count > kMaxDeclarationElements || (count && !source)) {
        Common::Io::Printer::GetInstance()->Print(1, "[VfxVertexDeclaration] %u elements (at most %u)", count,
                                                  kMaxDeclarationElements);
        return false;
    }
    constexpr std::size_t kDeviceElement = 8;
    // Room is needed for the elements and an end entry, and the test asks for one slot more: 15
    // elements need at least 17 slots, or 136 bytes.
    if (!Common::Memory::GetTemporalBuffer() ||
        count + 1 >= Common::Memory::GetTemporalBufferSize() / kDeviceElement)
        Common::Io::StopProgram("[VfxVertexDeclaration] give me more temporal buffer.");
    elementCount = std::uint8_t(count);
    std::memset(semanticMap, 255, sizeof semanticMap);
    auto* list = static_cast<std::uint8_t*>(Common::Memory::GetTemporalBuffer());
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const VfxVertexElement& e = source[i];
        elements[i] = e;
        // If two elements share a semantic, the later one wins. Semantic 15 has a device usage but
        // lies outside the map, so Find cannot return it.
        if (e.semantic < kMappedSemantics) semanticMap[e.semantic] = std::uint8_t(i);
        const std::int32_t usage = MapSemanticUsage(e.semantic);
        if (usage < 0) {
            Common::Io::Printer::GetInstance()->Print(
                2, "[VfxVertexDeclaration] element %u: semantic %u has no usage", i, e.semantic);
            continue;
        }
        // n advances only for elements that are kept, so skipped ones leave no gap in the device
        // list.
        std::uint8_t* d = list + kDeviceElement * n++;
        d[0] = 0;
        d[1] = e.offset;
        d[2] = std::uint8_t(MapComponentType(e.type));
        d[3] = e.count;
        d[4] = std::uint8_t(usage);
        d[5] = d[6] = d[7] = 0;
    }
    // The device call receives no count; this extra entry, 255 followed by zeros, closes the list.
    std::uint8_t* end = list + kDeviceElement * n;
    std::memset(end, 0, kDeviceElement);
    end[0] = 255;
    VRI::ICore* core = VRI::GetCore();
    device = core ? core->CreateVertexDeclaration(list) : nullptr;
    return true;
}

void VfxVertexDeclaration::Release() {
    if (device)
        if (VRI::IVertexDeclaration* d = VRI::GetInterfaces().vertexDeclaration) d->Destroy(device);
    device = nullptr;
}

const VfxVertexElement* VfxVertexDeclaration::Find(std::uint8_t semantic) const {
    // The range test must come first, as it guards the map access. The unused mark 255 is above
    // any elementCount (at most 15), so it also ends in null.
    if (semantic >= kMappedSemantics || semanticMap[semantic] >= elementCount) return nullptr;
    return &elements[semanticMap[semantic]];
}

// ---- index buffers ----

void VfxIndexBuffer::Reset() {
    *this = VfxIndexBuffer{};
}

bool VfxIndexBuffer::Create(std::uint16_t count, std::uint8_t filePrimitiveType, const void* source,
                            IBufferAllocator* bufferAllocator, std::uint32_t usage, std::uint32_t flags) {
    if (device) return false;
    VRI::ICore* core = VRI::GetCore();
    if (!core) return false;
    const std::uint32_t size = std::uint32_t(count) * 2;
    IDataReference* ref = nullptr;
    if (bufferAllocator) {
        const void* base = bufferAllocator->GetBlockBase(size, 1, kBufferLabel);
        if (!base) return false;
        // The reference is made from the distance to the block's base, not from the address: base
        // 0x1000 and source 0x1240 give 0x240.
        ref = bufferAllocator->MakeReference(std::uintptr_t(static_cast<const std::uint8_t*>(source) -
                                                            static_cast<const std::uint8_t*>(base)));
        if (!ref) return false;
    }
    VRI::EngineObject made = core->CreateIndexBuffer(size, usage, flags, 0, source);
    if (!made) {
        // The reference already exists here and is not yet in the record, so Release could not
        // return it later.
        if (ref) bufferAllocator->ReleaseReference(ref);
        return false;
    }
    indexCount = count;
    primitiveType = MapPrimitiveType(filePrimitiveType);
    allocator = bufferAllocator;
    reference = ref;
    device = made;
    return true;
}

void VfxIndexBuffer::Release() {
    if (device) {
        // The cache must drop the handle while the buffer still exists, or it would keep one to a
        // destroyed buffer.
        RenderStateCache::GetInstance().ForgetIndexBuffer(device);
        if (VRI::IIndexBuffer* b = VRI::GetInterfaces().indexBuffer) b->Destroy(device);
    }
    if (reference && allocator) allocator->ReleaseReference(reference);
    device = nullptr;
    reference = nullptr;
}

// ---- vertex buffers ----

void VfxVertexBuffer::Reset() {
    // Only forgets the pointers and frees nothing, so a live buffer needs Release first. owner is
    // left unchanged.
    allocator = nullptr;
    reference = nullptr;
    data = nullptr;
    device = nullptr;
}

bool VfxVertexBuffer::Create(std::uint32_t vertexCount, std::uint32_t stride, const void* source,
                             IBufferAllocator* bufferAllocator, std::uint32_t usage, std::uint32_t flags) {
    if (device || data) return false;
    VRI::ICore* core = VRI::GetCore();
    if (!core || !source) return false;
    const std::uint32_t size = vertexCount * stride;
    IDataReference* ref = nullptr;
    if (bufferAllocator) {
        const void* base = bufferAllocator->GetBlockBase(size, 1, kBufferLabel);
        if (!base) return false;
        ref = bufferAllocator->MakeReference(std::uintptr_t(static_cast<const std::uint8_t*>(source) -
                                                            static_cast<const std::uint8_t*>(base)));
        if (!ref) return false;
    }
    VRI::EngineObject made = core->CreateVertexBuffer(size, usage, flags, source);
    if (!made) {
        if (ref) bufferAllocator->ReleaseReference(ref);
        return false;
    }
    device = made;
    // Just one of reference and data gets set, and GetData chooses by that. A plain address is
    // kept, not copied, so its bytes must outlive the buffer's reads.
    if (ref) {
        allocator = bufferAllocator;
        reference = ref;
    } else {
        data = source;
    }
    return true;
}

const void* VfxVertexBuffer::GetData() const {
    return reference ? reference->GetData() : data;
}

// The null allocator makes the clone keep the source's present address: the device buffer is its
// own, but its CPU reads use the original's bytes.
VfxVertexBuffer* VfxVertexBuffer::CreateClone() const {
    const void* source = GetData();
    if (!source || !owner) return nullptr;
    auto* clone = Common::NewObject<VfxVertexBuffer>(
        17, "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxVertexBuffer::CreateClone",
        "kiva/vfx/Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VertexBuffer/VfxVertexBuffer", __LINE__);
    // Create refuses when device or data is set, so the fields are cleared first.
    clone->Reset();
    if (!clone->Create(owner->vertexCount, owner->stride, source, nullptr, kBufferUsage, 0)) {
        Common::DeleteObject(clone);
        return nullptr;
    }
    clone->owner = owner;
    return clone;
}

void VfxVertexBuffer::DestroyClone(VfxVertexBuffer* clone) {
    if (!clone) return;
    // The class has no destructor that gives up the device buffer, so this has to precede the
    // deletion.
    clone->Release();
    Common::DeleteObject(clone);
}

const std::uint8_t* VfxVertexBuffer::Element_(std::uint8_t semantic, std::uint32_t vertex,
                                              const VfxVertexElement** out) const {
    // The readers rely on this one place for bounds. With stride 16, two halves at offset 12 end
    // at 16 and pass; three would end at 18 and are refused. The limit of four components matches
    // the readers' float[4] output.
    if (!owner || !owner->declaration || vertex >= owner->vertexCount) return nullptr;
    const VfxVertexElement* e = owner->declaration->Find(semantic);
    if (!e) return nullptr;
    const std::uint32_t bytes = ComponentSize(e->type) * e->count;
    // An element past its vertex would read the next vertex or past the data.
    if (!bytes || e->count > 4 || e->offset + bytes > owner->stride) return nullptr;
    const auto* base = static_cast<const std::uint8_t*>(GetData());
    if (!base) return nullptr;
    *out = e;
    return base + std::size_t(vertex) * owner->stride + e->offset;
}

std::uint32_t VfxVertexBuffer::ReadPosition(float out[4], std::uint32_t vertex) const {
    const VfxVertexElement* e = nullptr;
    const std::uint8_t* p = Element_(kSemanticPosition, vertex, &e);
    if (!p) return 0;
    float s[3] = {1, 1, 1}, c[3] = {0, 0, 0};
    if (const Math::Aabb* box = owner->GetQuantisationBox()) {
        // A NaN in either corner drops the whole box: scale 1 and centre 0 stay in force.
        const bool nan = std::isnan(box->min.x) || std::isnan(box->min.y) || std::isnan(box->min.z) ||
                         std::isnan(box->max.x) || std::isnan(box->max.y) || std::isnan(box->max.z);
        if (!nan) {
            // s is the half extent times max.w and c the centre. For x from -2 to 6 with w = 1, s
            // is 4 and c is 2, so a type 9 value of 32767 gives 6 and -32767 gives -2.
            const float k = 0.5f * box->max.w;
            s[0] = (box->max.x - box->min.x) * k;
            s[1] = (box->max.y - box->min.y) * k;
            s[2] = (box->max.z - box->min.z) * k;
            c[0] = 0.5f * (box->min.x + box->max.x);
            c[1] = 0.5f * (box->min.y + box->max.y);
            c[2] = 0.5f * (box->min.z + box->max.z);
        }
    }
    const std::uint32_t n = e->count;
    switch (e->type) {
        // Types 0 and 7 already hold final coordinates and ignore the box.
        case 0:
            std::memcpy(out, p, 4 * n);
            break;
        case 7:
            for (std::uint32_t i = 0; i < n; ++i) {
                // Copied bytewise because an element may start at an odd address.
                std::uint16_t h;
                std::memcpy(&h, p + 2 * i, 2);
                out[i] = HalfToFloat(h);
            }
            break;
        case 3:
            // Raw integers are scaled without the division by 32767 that type 9 gets, so max.w has
            // to carry it. A fourth component is counted in the result but not written; out[3]
            // keeps the caller's value.
            for (std::uint32_t i = 0; i < n && i < 3; ++i) {
                std::int16_t v;
                std::memcpy(&v, p + 2 * i, 2);
                out[i] = float(v) * s[i] + c[i];
            }
            break;
        case 9:
            for (std::uint32_t i = 0; i < n; ++i) {
                std::int16_t v;
                std::memcpy(&v, p + 2 * i, 2);
                out[i] = float(v) * (1.0f / 32767.0f);
                // The box has three axes, so a fourth component is only normalised.
                if (i < 3) out[i] = out[i] * s[i] + c[i];
            }
            break;
        default:
            return 0;
    }
    return n;
}

std::uint32_t VfxVertexBuffer::ReadNormal(float out[4], std::uint32_t vertex) const {
    const VfxVertexElement* e = nullptr;
    const std::uint8_t* p = Element_(kSemanticNormal, vertex, &e);
    if (!p) return 0;
    if (e->type == 0) {
        std::memcpy(out, p, 4 * e->count);
        return e->count;
    }
    if (e->type == 8 && e->count >= 3) {
        // The factor is 1/124: byte 128 gives 0, 252 gives 1 and 4 gives -1. Byte 255 gives about
        // 1.024, so the result is not strictly unit range.
        for (int i = 0; i < 3; ++i) out[i] = float(int(p[i]) - 128) * 0.008064516f;
        out[3] = 0.0f;
        return e->count;
    }
    return 0;
}

void VfxVertexBuffer::ComputeBounds(Math::Aabb& out) const {
    // Starts inverted so that the first vertex replaces both corners. With no owner or no readable
    // position it stays inverted, min above max, which a caller can test for.
    out.set(Math::Vector(100000, 100000, 100000, 1), Math::Vector(-100000, -100000, -100000, 1));
    const std::uint32_t count = owner ? owner->vertexCount : 0;
    for (std::uint32_t v = 0; v < count; ++v) {
        // A position with fewer than three components counts as 0 on the missing axes.
        float p[4] = {0, 0, 0, 1};
        if (!ReadPosition(p, v)) continue;
        // fmin and fmax return the other operand for a NaN, so a NaN coordinate does not spoil the
        // box.
        out.min.x = std::fmin(out.min.x, p[0]);
        out.min.y = std::fmin(out.min.y, p[1]);
        out.min.z = std::fmin(out.min.z, p[2]);
        out.max.x = std::fmax(out.max.x, p[0]);
        out.max.y = std::fmax(out.max.y, p[1]);
        out.max.z = std::fmax(out.max.z, p[2]);
    }
}

void VfxVertexBuffer::Release() {
    if (device) {
        RenderStateCache::GetInstance().ForgetVertexBuffer(device);
        if (VRI::IVertexBuffer* b = VRI::GetInterfaces().vertexBuffer) b->Destroy(device);
    }
    // A reference goes back to the allocator that made it, so allocator is cleared only
    // afterwards.
    if (reference && allocator) allocator->ReleaseReference(reference);
    device = nullptr;
    reference = nullptr;
    allocator = nullptr;
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
