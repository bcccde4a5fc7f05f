/*
 * Reads big-endian stream records, swaps their inline vertex data in place, and makes the buffers
 * and declarations that bind such streams for drawing. StreamRecord is a checked view: its
 * constructor drops the pointer when the bytes do not fit, so callers test IsValid() before using
 * its accessors. ConvertStreamToNative works through that view and marks the record, so a later
 * call leaves the data alone. DataStreamSetContainer collects element lists, remakes its
 * declaration after each added list, and binds buffers and declaration together in Apply.
 */
#include <Kiva/Engine/Dw/Renderer/MeshStream.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = RenderInterface;

namespace {

std::uint16_t BE16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::uint32_t BE32(const std::uint8_t* p) {
    // Each byte is widened before its shift, because a top byte of 0x80 or more would overflow a
    // signed int when shifted by 24.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t ComponentSize(std::uint32_t typeClass) {
    switch (typeClass) {
    case 0: case 2: case 4: return 2;
    case 1: return 4;
    case 3: case 6: return 1;
    // Class 5 ends here with the unknown classes, since its components have no whole-byte size;
    // StreamElementSize handles it before calling.
    default: return 0;
    }
}

}  // namespace

std::uint32_t StreamElementSize(const StreamElementDescriptor& element) {
    // This and the packed case must come before the product: semantic 255 ignores the count as
    // well, and three packed components share 4 bytes.
    if (element.semantic == 255) return 2;
    if (element.typeClass == 5) return element.count == 3 ? 4 : 0;
    return element.count * ComponentSize(element.typeClass);
}

StreamRecord::StreamRecord(std::uint8_t* record, std::uint32_t size) {
    if (!record || size < kHeaderBytes) return;
    // Set before the checks because the accessors they use read through record_; a failed check
    // clears it again at the end.
    record_ = record;
    const std::uint64_t descriptorsEnd = kHeaderBytes + std::uint64_t(kDescriptorBytes) * std::uint32_t(GetElementCount());
    bool fits = descriptorsEnd <= size;
    // Data that is not inline lies outside these size bytes, so only the header and descriptors
    // are checked for it.
    if (fits && IsInline()) {
        // Worked out in 64 bits: a count of 0x10000000 with stride 16 would wrap to 0 in 32 bits
        // and pass. Two descriptors and 10 vertices of stride 12 need 16 + 32 + 120 = 168 bytes.
        fits = descriptorsEnd + std::uint64_t(GetCount()) * GetStride() <= size;
        for (std::int32_t i = 0; fits && i < GetElementCount(); ++i) {
            const StreamElementDescriptor e = GetElement(i);
            if (std::int32_t(e.count) <= 0) continue;  // never read
            // Three floats at offset 8 end at byte 20, so they fit a stride of 20 but not one of
            // 16.
            fits = std::uint64_t(e.offset) + StreamElementSize(e) <= GetStride();
        }
    }
    if (!fits) record_ = nullptr;
}

std::int32_t StreamRecord::GetElementCount() const { return std::max<std::int32_t>(0, std::int16_t(BE16(record_ + 2))); }
std::uint32_t StreamRecord::GetCount() const { return BE32(record_ + 4); }
std::uint16_t StreamRecord::GetTag() const { return BE16(record_ + 8); }
std::uint16_t StreamRecord::GetStride() const { return BE16(record_ + 10); }
// The location is split in the header: bytes 0-1 hold the high half and bytes 12-13 the low half,
// so 0x0001 and 0x0002 give 0x00010002.
std::uint32_t StreamRecord::GetLocation() const { return std::uint32_t(BE16(record_)) << 16 | BE16(record_ + 12); }

bool StreamRecord::GetLocationOffset(std::uint32_t* offset) const {
    const std::uint32_t location = GetLocation();
    // Locations count units of 128 bytes: 3 means offset 384. The largest accepted is 0x00FFFFFF,
    // giving 0x7FFFFF80; on failure *offset is left unwritten.
    const std::uint64_t bytes = std::uint64_t(location) * 128u;
    if (location == kNoLocation || bytes > 0x7FFFFFFFu) return false;
    *offset = std::uint32_t(bytes);
    return true;
}

StreamElementDescriptor StreamRecord::GetElement(std::int32_t index) const {
    const std::uint8_t* d = record_ + kHeaderBytes + kDescriptorBytes * std::uint32_t(index);
    StreamElementDescriptor e;
    e.offset = BE32(d);
    e.typeClass = BE32(d + 4);
    e.count = BE32(d + 8);
    e.semantic = BE16(d + 12);
    e.extra = BE16(d + 14);
    return e;
}

StreamConversion ConvertStreamToNative(std::uint8_t* record, std::uint32_t size) {
    const StreamRecord stream(record, size);
    if (!stream.IsValid()) {
        ::Varn::Kiva::Engine::EngineLog("!!! Error !!! damaged stream -> not converted\n", 2);
        return StreamConversion::kDamaged;
    }
    // Tested before the inline check, so a marked record returns here without a report even when
    // its data is in video memory.
    if (stream.GetState() == StreamRecord::kNative) return StreamConversion::kAlreadyNative;
    if (!stream.IsInline()) {
        ::Varn::Kiva::Engine::EngineLog("!!! Error !!! VramStream -> Convert NativeEndian !!!\n", 2);
        return StreamConversion::kInVideoMemory;
    }
    const std::int32_t vertices = std::int32_t(stream.GetCount());
    if (stream.GetElementCount() > 0 && vertices > 0) {
        std::uint8_t* data = record + stream.GetDataOffset();
        for (std::int32_t i = 0; i < stream.GetElementCount(); ++i) {
            const StreamElementDescriptor e = stream.GetElement(i);
            if (std::int32_t(e.count) <= 0) continue;
            // The size is divided back by the count to find the unit to swap: three floats give 12
            // / 3 = 4. Packed three gives 4 / 3 = 1 in whole numbers, so it is skipped along with
            // the byte classes.
            const std::uint32_t component = StreamElementSize(e) / e.count;
            if (component != 2 && component != 4) continue;
            // Taken from the size rather than from e.count, so the swapping covers exactly the
            // bytes StreamElementSize allows, which the constructor checked against the stride.
            const std::uint32_t components = StreamElementSize(e) / component;
            for (std::int32_t v = 0; v < vertices; ++v) {
                std::uint8_t* p = data + std::uint32_t(v) * stream.GetStride() + e.offset;
                for (std::uint32_t c = 0; c < components; ++c, p += component) std::reverse(p, p + component);
            }
        }
    }
    // Set even when there was nothing to swap. The header and descriptors stay big-endian, so
    // StreamRecord reads a record the same way before and after conversion.
    record[15] = StreamRecord::kNative;
    return StreamConversion::kConverted;
}

RI::VertexBuffer* VertexBufferOnSubBlock(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                         std::uint32_t offset, std::uint32_t length, std::uint32_t alignment,
                                         const char* label, std::vector<SubBlockSource*>& sources) {
    return BufferOnSubBlock<RI::VertexBuffer>(handle, offset, length, alignment, label, sources,
                                              [](RI::OwnedPtr<RI::VertexBuffer>& out, const RI::DataSource& source) {
                                                  return RI::CreateVertexBuffer(out, 0, source);
                                              });
}

RI::VertexBuffer* NewVertexBuffer(std::uint32_t length, const void* bytes) {
    RI::OwnedPtr<RI::VertexBuffer> made;
    RI::VertexBuffer* buffer = RI::CreateVertexBuffer(made, length, 0, 0);
    // Gives up the owner's hold so that the buffer outlives this function; the caller must delete
    // it.
    made.release();
    if (buffer && bytes) buffer->Write(0, length, bytes);
    return buffer;
}

DataStreamSetContainer::~DataStreamSetContainer() {
    for (Entry& entry : entries)
        if (entry.owned) delete entry.list;
    delete declaration;
}

void DataStreamSetContainer::AddStream(StreamElementList* list, std::uint32_t flags) {
    if (!list) {
        positionIndex = -1;
        return;
    }
    // Runs before the push, so entries.size() is the index the new entry will get. A later list
    // with a position element replaces the index; one without leaves it as it was.
    for (const StreamElementRecord& r : list->elements)
        if (r.semantic == 0) positionIndex = std::int32_t(entries.size());
    entries.push_back({list, flags, true});
    RebuildDeclaration();
}

void DataStreamSetContainer::RebuildDeclaration() {
    delete declaration;
    declaration = nullptr;
    std::vector<RI::VertexElement> elements;
    // Stream, offset, class, count and semantic are each narrowed to a byte here, so the lists
    // must hold values below 256.
    for (const Entry& entry : entries)
        for (const StreamElementRecord& r : entry.list->elements)
            elements.push_back({std::uint8_t(r.stream), std::uint8_t(r.offset), std::uint8_t(r.typeClass),
                                std::uint8_t(r.count), std::uint8_t(r.semantic), {}});
    // Groups the elements by stream while keeping their order within each: streams 1, 0, 1 become
    // 0, 1, 1 with the two 1s in added order.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const RI::VertexElement& a, const RI::VertexElement& b) { return a.stream < b.stream; });
    // Added after the sort so that the end marker stays last whatever its stream value.
    elements.push_back({RI::kElementEndFilled, 0, 0, 0, 0, {}});
    RI::OwnedPtr<RI::VertexDeclaration> made;
    declaration = RI::CreateVertexDeclaration(made, elements.data());
    made.release();
}

void DataStreamSetContainer::Apply(RI::VertexBuffer* const* buffers, std::uint32_t bufferCount) const {
    for (const Entry& entry : entries)
        for (const StreamElementRecord& r : entry.list->elements) {
            const std::uint32_t stream = std::uint32_t(r.stream);
            // Runs once per element, so elements sharing a stream set the same slot again and the
            // last one's stride stands; they should agree on it.
            RI::renderSetStreamSource(stream, buffers && stream < bufferCount ? buffers[stream] : nullptr, 0,
                                      std::uint32_t(r.stride));
        }
    RI::renderSetVertexDeclaration(declaration);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
