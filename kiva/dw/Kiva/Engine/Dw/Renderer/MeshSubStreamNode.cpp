/*
 * Turns a block of sub-stream data into a node holding one tag and one vertex buffer per stream.
 * Create stores both handles and then calls ReadStreams, which finds the table, converts each
 * record in place and puts a buffer on its bytes, or a dummy where that fails. The buffers read
 * through the SubBlockSource objects kept in sources_, so these and both handles must outlive
 * them. The factory passes no video-memory handle, so its nodes have real buffers for inline
 * streams only.
 */
#include <Kiva/Engine/Dw/Renderer/MeshSubStreamNode.h>

#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Res = SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace RI = RenderInterface;

VIREO_REGISTER_NODE_TYPE(MeshSubStreamNode, &Res::ResourceNode::typeInfo);

namespace {

constexpr Mem::AllocTag kNodeTag = Mem::MakeTag("Kiva.Dw.Renderer");
constexpr std::uint32_t kHeaderBytes = 16;
// Counted from the table's start, not the block's; the stream count lies at byte 4 of the table.
constexpr std::uint32_t kEntriesOffset = 32;
constexpr std::uint32_t kEntryBytes = 32;

std::uint32_t Read32(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                     : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// A name too long for the text is cut off. ReadStreams passes the stream's index, or the whole
// count when the table does not fit.
void Report(const char* name, std::uint32_t stream) {
    char text[160];
    std::snprintf(text, sizeof text, "!!! Error !!! sub-stream %u of '%s' has no place\n", stream, name);
    ::Varn::Kiva::Engine::EngineLog(text, 2);
}

}  // namespace

MeshSubStreamNode* MeshSubStreamNode::Create(const std::uint32_t* type, const char* name, Alt::IHandle* data,
                                             Alt::IHandle* vram) {
    if (!type || *type != kTypeMeshSubStream || !data) return nullptr;
    auto* node = new (kNodeTag) MeshSubStreamNode();
    if (!node) return nullptr;
    node->SetName(name);
    node->SetResourceType(kTypeMeshSubStream);
    node->SetDataHandle(data);
    node->vram_ = vram;
    // Comes after both handles are set, because it reads them. If it stops early the node is still
    // returned, with no streams.
    node->ReadStreams();
    return node;
}

MeshSubStreamNode::~MeshSubStreamNode() {
    // Buffers go first because they use the sources. Deleting a source releases its sub-block
    // through the parent handle, which must still be alive.
    for (RI::VertexBuffer* buffer : buffers_) delete buffer;
    for (SubBlockSource* source : sources_) delete source;
}

void MeshSubStreamNode::ReadStreams() {
    Alt::IHandle* data = GetDataHandle();
    auto* bytes = static_cast<std::uint8_t*>(data->GetAddress());
    const std::uint32_t size = data->GetSize();
    if (size < kHeaderBytes) return;
    // Byte 12 gives the byte order of the table and its entries only; the stream records are read
    // as big-endian either way.
    const bool bigEndian = bytes[12] != 0;
    const std::uint32_t table = bigEndian ? std::uint32_t(bytes[14] << 8 | bytes[15]) : std::uint32_t(bytes[15] << 8 | bytes[14]);
    if (std::uint64_t(table) + kEntriesOffset > size) return;
    std::uint32_t count = Read32(bytes + table + 4, bigEndian);
    // With size 200 and the table at 16, 152 bytes remain for entries, so 4 fit (128) and 5 (160)
    // are refused.
    if (std::uint64_t(count) * kEntryBytes > size - table - kEntriesOffset) {
        Report(GetName(), count);
        return;
    }
    tags_.reserve(count);
    buffers_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Record offsets are relative to the table: table 16 and entry value 96 put the record at
        // byte 112. The record may then use everything up to the end of the block.
        const std::uint64_t at = std::uint64_t(table) + Read32(bytes + table + kEntriesOffset + i * kEntryBytes, bigEndian);
        std::uint8_t* record = at < size ? bytes + at : nullptr;
        const std::uint32_t recordSize = record ? std::uint32_t(size - at) : 0;
        // Converted before a buffer is put on the bytes. A record in video memory also counts as
        // fitting here, so that it can reach the second branch below.
        const bool fits = record && ConvertStreamToNative(record, recordSize) != StreamConversion::kDamaged;
        const StreamRecord stream = fits ? StreamRecord(record, recordSize) : StreamRecord();
        RI::VertexBuffer* buffer = nullptr;
        std::uint32_t location = 0;
        if (stream.IsValid() && stream.IsInline()) {
            buffer = VertexBufferOnSubBlock(data, std::uint32_t(at) + stream.GetDataOffset(), stream.GetDataLength(), 4,
                                            "Kiva.Dw.Renderer.MeshFactory.VertexBuffer", sources_);
        } else if (stream.IsValid() && vram_ && stream.GetLocationOffset(&location)) {
            // The alignment of 128 matches the unit of the location.
            buffer = VertexBufferOnSubBlock(vram_, location, stream.GetDataLength(), 128,
                                            "Dw.Renderer.MeshFactory.VertexBuffer", sources_);
        }
        if (!buffer) {
            Report(GetName(), i);
            // Keeps tags_ and buffers_ in step, so index i means the same stream in both. A
            // readable record without a place keeps its tag; an unreadable one gets 0.
            buffer = NewVertexBuffer(kDummyVertexBufferBytes, nullptr);
        }
        tags_.push_back(stream.IsValid() ? stream.GetTag() : 0);
        buffers_.push_back(buffer);
    }
}

void MeshSubStreamNodeFactory::CreateNodeFromMemory(SceneGraph::ReferencePtr<Res::ResourceNode>&, const std::uint32_t*,
                                                    const char*, const void*, std::uint32_t, std::int32_t) {}

Res::ResourceNode* MeshSubStreamNodeFactory::CreateNode(const std::uint32_t* type, const char* name,
                                                        Alt::IHandle* handle, std::int32_t) {
    return MeshSubStreamNode::Create(type, name, handle, nullptr);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
