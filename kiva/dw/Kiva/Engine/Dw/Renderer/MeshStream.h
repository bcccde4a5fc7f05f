// Stream records (Formats/stream.txt): the one layout of every vertex and index stream of the
// renderer's resources, with the element lists and stream sets that describe how streams form
// vertices. A record is checked against the bytes it lies in before anything is read or
// swapped: one whose descriptors, vertices or elements do not fit is never converted, and its
// users give it the 4-byte dummy buffer. Loading thread for conversion; drawing on the render
// thread.
#pragma once
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

struct StreamElementDescriptor {
    std::uint32_t offset = 0;     // within one vertex
    std::uint32_t typeClass = 0;  // 0 snorm16, 1 float, 2 half, 3 unorm8, 4 int16, 5 packed three, 6 uint8
    std::uint32_t count = 0;      // components
    std::uint16_t semantic = 0;   // 0 the position; 255 two bytes whatever the class
    std::uint16_t extra = 0;
};

// Bytes one element takes in a vertex.
std::uint32_t StreamElementSize(const StreamElementDescriptor& element);

class StreamRecord {
public:
    static constexpr std::uint32_t kHeaderBytes = 16;
    static constexpr std::uint32_t kDescriptorBytes = 16;
    static constexpr std::uint32_t kNoLocation = 0xFFFFFFFFu;
    static constexpr std::uint8_t kNative = 1;

    StreamRecord() = default;
    // A view of size bytes at record. Valid when the header and the descriptors fit and, for
    // inline data, count x stride bytes follow them with every element inside the stride.
    StreamRecord(std::uint8_t* record, std::uint32_t size);

    bool IsValid() const { return record_ != nullptr; }
    std::uint8_t* Record() const { return record_; }
    std::int32_t GetElementCount() const;  // negative counts read as 0
    std::uint32_t GetCount() const;        // vertices, or indices
    std::uint16_t GetTag() const;
    std::uint16_t GetStride() const;
    bool IsInline() const { return record_[14] == 0; }
    std::uint8_t GetState() const { return record_[15]; }
    std::uint32_t GetLocation() const;
    // The location's byte offset in video memory; false when there is none (0xFFFFFFFF, or
    // an offset past a positive 32-bit number).
    bool GetLocationOffset(std::uint32_t* offset) const;
    StreamElementDescriptor GetElement(std::int32_t index) const;
    // Inline data: its offset from the record and its length (count x stride).
    std::uint32_t GetDataOffset() const { return kHeaderBytes + kDescriptorBytes * std::uint32_t(GetElementCount()); }
    std::uint32_t GetDataLength() const { return GetCount() * GetStride(); }

private:
    std::uint8_t* record_ = nullptr;
};

// A sub-block of a handle as a buffer's data source; the sub-block is released with it, so it
// must go before its handle.
class SubBlockSource final : public RenderInterface::DataSource, public ::Varn::Kiva::Engine::Memory::Object {
public:
    SubBlockSource(::Varn::Kiva::Engine::Memory::Alternative::IHandle* parent,
                   ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block)
        : parent_(parent), block_(block) {}
    ~SubBlockSource() override { parent_->ReleaseSubHandle(block_); }
    SubBlockSource(const SubBlockSource&) = delete;
    SubBlockSource& operator=(const SubBlockSource&) = delete;
    const void* GetData() const override { return block_->GetAddress(); }
    std::uint32_t GetSize() const override { return block_->GetSize(); }

private:
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* parent_;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_;
};

// A buffer on length bytes at offset of handle, made by make (out, source), its source
// added to sources; null when no sub-block can be had.
template <class Buffer, class Make>
Buffer* BufferOnSubBlock(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t offset,
                         std::uint32_t length, std::uint32_t alignment, const char* label,
                         std::vector<SubBlockSource*>& sources, Make make) {
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block = handle->CreateSubHandle(offset, length, alignment, label);
    if (!block) return nullptr;
    auto* source = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer.MeshFac")) SubBlockSource(handle, block);
    if (!source) {
        handle->ReleaseSubHandle(block);
        return nullptr;
    }
    sources.push_back(source);
    RenderInterface::OwnedPtr<Buffer> made;
    Buffer* buffer = make(made, *source);
    made.release();
    return buffer;
}
RenderInterface::VertexBuffer* VertexBufferOnSubBlock(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                                      std::uint32_t offset, std::uint32_t length,
                                                      std::uint32_t alignment, const char* label,
                                                      std::vector<SubBlockSource*>& sources);
// A new vertex buffer of length bytes, filled from bytes when given.
RenderInterface::VertexBuffer* NewVertexBuffer(std::uint32_t length, const void* bytes);
inline constexpr std::uint32_t kDummyVertexBufferBytes = 4;

enum class StreamConversion { kConverted, kAlreadyNative, kInVideoMemory, kDamaged };

// Swaps the inline data of size bytes of stream record to native order once (the state
// byte records it). A record in video memory is reported and left alone; a damaged one is
// reported and not touched.
StreamConversion ConvertStreamToNative(std::uint8_t* record, std::uint32_t size);

// One element of a vertex stream as the stream set keeps it.
struct StreamElementRecord {
    std::int32_t stream = 0;
    std::uint32_t offset = 0;
    std::int32_t stride = 0;
    std::uint32_t count = 0;
    std::uint32_t typeClass = 0;
    std::uint32_t semantic = 0;
    std::uint16_t extra = 0;
};

struct StreamElementList : public ::Varn::Kiva::Engine::Memory::Object {
    std::vector<StreamElementRecord> elements;
    std::uint16_t tag = 0;
};

// The streams of one mesh and the declaration made from their elements.
class DataStreamSetContainer : public DwRendererMemoryObject {
public:
    static constexpr std::uint32_t kHasPosition = 1;
    static constexpr std::uint32_t kNoPosition = 2;

    struct Entry {
        StreamElementList* list = nullptr;
        std::uint32_t flags = 0;
        bool owned = true;
    };

    DataStreamSetContainer() { entries.reserve(16); }
    ~DataStreamSetContainer() override;
    DataStreamSetContainer(const DataStreamSetContainer&) = delete;
    DataStreamSetContainer& operator=(const DataStreamSetContainer&) = delete;

    // Takes list over (null only resets the position index) and rebuilds the declaration.
    void AddStream(StreamElementList* list, std::uint32_t flags);
    void RebuildDeclaration();
    // Points each element's stream at buffers[stream] with the element's stride (a missing
    // buffer clears the slot), then makes the declaration current.
    void Apply(RenderInterface::VertexBuffer* const* buffers, std::uint32_t bufferCount) const;

    RenderInterface::VertexDeclaration* declaration = nullptr;
    std::vector<Entry> entries;
    std::int32_t positionIndex = -1;
    std::uint16_t vertexCount = 0;
    std::uint16_t secondCount = 0;
    std::uint8_t strip = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
