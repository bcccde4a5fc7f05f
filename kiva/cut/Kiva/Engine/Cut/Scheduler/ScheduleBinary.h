// Read-only views over schedule binaries (layout in ScheduleBinaryFormat.txt). The bytes are
// read in place and never written. `ScheduleBinary::Open` checks the whole stored form against
// its length once; every later accessor is bounded by what that check proved, and positions
// are kept as offsets from the start so a view survives a move of the block (Rebase).
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {

// Little-endian field reads at an offset; callers have checked the bounds.
std::int16_t ReadS16(const std::uint8_t* p);
std::uint16_t ReadU16(const std::uint8_t* p);
std::int32_t ReadS32(const std::uint8_t* p);
std::uint32_t ReadU32(const std::uint8_t* p);
float ReadF32(const std::uint8_t* p);  // the bits of ReadU32

constexpr std::size_t kFileHeaderSize = 16;
constexpr std::size_t kChunkHeaderSize = 16;
constexpr std::uint32_t kMinimumRevision = 2;
constexpr std::uint8_t kSectionVersion = 1;
constexpr std::size_t kBlockRecordHeader = 48;
constexpr std::size_t kClipHeaderSize = 16;
constexpr std::size_t kActorHeaderSize = 28;
// Motion and action schedules: 8-byte chunk headers, 16-byte light block headers.
constexpr std::size_t kLightChunkHeaderSize = 8;
constexpr std::size_t kLightBlockHeader = 16;
constexpr std::size_t kLightActorHeaderSize = 4;

// The stored form follows the resource's type code alone: "mcb" motion, "acb" action, else full.
enum class ScheduleKind { Full, Motion, Action };

// Walks sibling chunks with 16-byte headers (8-byte ones in the light form: size in 8-byte
// units at 4, count at 6, no version). `end` is the end of the parent: a chunk whose size is
// 0 or runs past it stops the walk and marks it broken, so nothing past the parent is ever
// reported.
class ChunkIterator {
public:
    ChunkIterator(const std::uint8_t* start, int count, const std::uint8_t* end, bool light = false);
    bool Valid() const { return count_ > 0 && !broken_; }
    bool Broken() const { return broken_; }
    const char* Tag() const;  // six bytes, terminated within them or the text is empty
    bool TagIs(const char* tag) const;
    std::uint8_t Version() const;
    std::int16_t EntryCount() const;
    const std::uint8_t* Start() const { return Valid() ? current_ : nullptr; }
    const std::uint8_t* Payload() const { return Valid() ? current_ + HeaderSize() : nullptr; }
    std::size_t PayloadLength() const { return Valid() ? SizeBytes() - HeaderSize() : 0; }
    std::size_t HeaderSize() const { return light_ ? kLightChunkHeaderSize : kChunkHeaderSize; }
    std::size_t SizeBytes() const;
    void Advance();

private:
    void Check();
    const std::uint8_t* current_;
    const std::uint8_t* end_;
    int count_;
    bool light_;
    bool broken_ = false;
};

// A span inside the binary as offsets from its start; length 0 means absent.
struct Span {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool Present() const { return length != 0; }
};

// What the full-schedule check found, as offsets. Sections are whole chunks; named resources
// are their content (after the 32-byte chunk header and name).
struct ScheduleLayout {
    std::uint32_t revision = 0;
    std::uint32_t resourceCount = 0;   // local resources in "@CRST"
    std::uint32_t resourceTable = 0;   // offset of the u32 offsets
    std::uint32_t resourceBase = 0;    // start of the local resource area
    Span actorTypes, clipTypes, blocks, graph, tracks, dataPacks, actors;  // section chunks
    Span strings, curves, lights, trackProperties, clipGids, elements, effect;
    Span resourceIds;                  // the id table, from payload + 16 of "@CRES"/"RIDTBL"
    std::uint32_t stringCount = 0;     // entries of the string offset table
    std::uint32_t idCount = 0;         // local resource ids in both sub-tables
    std::uint32_t idNames = 0, idTypes = 0;  // offsets of the two entry arrays
    std::uint32_t blockCount = 0, instanceCount = 0, trackCount = 0, actorCount = 0;
    std::uint32_t clipCount = 0;       // clip records over all blocks
    std::uint32_t packCount = 0;
};

// Offsets from the image start of every block and instance payload (offset, length pairs),
// actor record and track record; built once per full schedule (CutSceneResourceData) so the
// lookups below need no chunk walk.
struct ScheduleIndex {
    const std::uint32_t* blocks = nullptr;
    const std::uint32_t* instances = nullptr;
    const std::uint32_t* actors = nullptr;
    const std::uint32_t* tracks = nullptr;
};

// The check names written in reports (and answered to tests).
enum class ScheduleCheck {
    None,
    Header,
    Revision,
    Endian,
    LocalResourceTable,
    LocalResourceRevision,
    ResourceOffset,
    ChunkSize,
    SectionVersion,
    TypeTable,
    StringTable,
    ResourceIdTable,
    IndexTable,
    TrackPropertyTable,
    Block,
    ClipRecord,
    ClipType,
    Instance,
    Connection,
    Track,
    ActorRecord,
    ActorType,
    DataPack,
    NamedResource,
};
const char* ScheduleCheckName(ScheduleCheck check);

class ScheduleBinary {
public:
    // Checks the header, the local resource table, the body and every section against length.
    // On failure logs the engine's own message for header and version faults or a level-3
    // "[ERROR]schedule binary broken: <check>\n" and answers false; the view stays empty.
    // The light kinds are read in their own form and name their kind in the revision message.
    bool Open(const std::uint8_t* data, std::size_t length, ScheduleKind kind = ScheduleKind::Full);
    bool IsLight() const { return kind_ != ScheduleKind::Full; }
    ScheduleKind Kind() const { return kind_; }
    ScheduleCheck Failure() const { return failure_; }
    bool IsOpen() const { return data_ != nullptr; }
    // Forgets the bytes (their block was released); every lookup then finds nothing.
    void Close() {
        data_ = nullptr;
        length_ = 0;
        layout_ = ScheduleLayout{};
        index_ = nullptr;
    }
    // Lookups go through the index from now on (not owned; null walks the chunks again). The
    // index must have been built from this view.
    void AttachIndex(const ScheduleIndex* index) { index_ = index; }
    bool HasIndex() const { return index_ != nullptr; }
    // Points the view at a moved copy of the same bytes.
    void Rebase(const std::uint8_t* data) {
        if (data_) data_ = data;
    }
    const std::uint8_t* Data() const { return data_; }
    std::size_t Length() const { return length_; }
    const ScheduleLayout& Layout() const { return layout_; }

    // Local resource i (its chunk start), or null outside the table.
    const std::uint8_t* Resource(std::uint32_t index) const;
    // Content of the first named resource whose name matches in 8 characters, or null.
    const std::uint8_t* FindResource(const char* name) const;
    // String k of the string table, or null.
    const char* String(std::int32_t index) const;
    // Entry i of an index table ("@FCURVE" or "Light" span), or null.
    const std::uint8_t* IndexEntry(const Span& table, std::int32_t index) const;
    // Property k of the track property table, or null.
    const std::uint8_t* TrackProperty(std::int32_t index) const;
    // Bytes from a property pointer to the end of the property table (0 when outside it).
    std::size_t TrackPropertyRoom(const std::uint8_t* property) const;
    // Global id of clip k from "ClipGid", or 0 when there is none.
    std::uint32_t ClipGid(std::int32_t clipIndex) const;
    // Name (16 bytes) and type code of local resource id, or null / 0.
    const std::uint8_t* ResourceIdName(std::int32_t id) const;
    std::uint32_t ResourceIdType(std::int32_t id) const;
    // Type entry name and version of "@CATT" / "@CCPT".
    const char* ActorTypeName(std::uint32_t index) const;
    const char* ClipTypeName(std::uint32_t index) const;
    std::uint8_t ActorTypeVersion(std::uint32_t index) const;
    std::uint8_t ClipTypeVersion(std::uint32_t index) const;
    std::uint32_t ActorTypeCount() const;
    std::uint32_t ClipTypeCount() const;
    // Block record b (its payload, at least 48 bytes) and its length, or null.
    const std::uint8_t* Block(std::uint32_t index, std::size_t* length = nullptr) const;
    // Fields of a block record from Block(): clip count, first clip record, length, start word.
    std::uint16_t BlockClipCount(const std::uint8_t* block) const { return ReadU16(block + (IsLight() ? 8 : 24)); }
    const std::uint8_t* BlockClips(const std::uint8_t* block) const {
        return block + (IsLight() ? kLightBlockHeader : kBlockRecordHeader);
    }
    std::int32_t BlockLength(const std::uint8_t* block) const { return ReadS32(block + (IsLight() ? 4 : 20)); }
    std::int32_t BlockStartWord(const std::uint8_t* block) const { return ReadS32(block + (IsLight() ? 0 : 16)); }
    // The block an instance plays; a light schedule plays block i as instance i. -1: none.
    std::int32_t InstanceBlock(std::uint32_t index) const;
    // Block instance i and its length, or null.
    const std::uint8_t* Instance(std::uint32_t index, std::size_t* length = nullptr) const;
    // Actor record k, or null.
    const std::uint8_t* Actor(std::uint32_t index) const;
    // Track record t, or null.
    const std::uint8_t* Track(std::uint32_t index) const;

private:
    bool Fail(ScheduleCheck check, bool said = false);  // said: its own message is logged
    bool CheckHeader();
    bool CheckResources();
    bool CheckBody();
    bool CheckNamed();
    bool CheckTypes(const Span& chunk);
    bool CheckBlocks();
    bool CheckGraph();
    bool CheckTracks();
    bool CheckActors();
    bool CheckDataPacks();
    bool CheckIndexTable(const Span& table);
    const std::uint8_t* ChildPayload(const Span& chunk, std::uint32_t index, std::size_t* length) const;
    const char* TypeName(const Span& chunk, std::uint32_t index) const;
    std::size_t Hdr() const { return IsLight() ? kLightChunkHeaderSize : kChunkHeaderSize; }
    std::size_t ChunkBytes(const std::uint8_t* chunk) const {
        return IsLight() ? ReadU16(chunk + 4) * std::size_t{8} : ReadU16(chunk + 6) * std::size_t{16};
    }
    std::int16_t CountOf(const std::uint8_t* chunk) const { return ReadS16(chunk + (IsLight() ? 6 : 10)); }

    const std::uint8_t* data_ = nullptr;
    const std::uint8_t* in_ = nullptr;  // bytes being checked (data_ is set once they pass)
    std::size_t length_ = 0;
    ScheduleLayout layout_;
    ScheduleCheck failure_ = ScheduleCheck::None;
    ScheduleKind kind_ = ScheduleKind::Full;
    const ScheduleIndex* index_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
