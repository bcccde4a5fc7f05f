/*
 * Turns a loaded layout image into a checked chunk view and picks header, record, class, folder
 * and settings values out of it at fixed offsets. Control runs in one order: swap the file header,
 * check it, open the chunk, read the header object, then ask for records by index and hand their
 * offsets to the other readers. Those readers keep no state. Each first checks that the bytes it
 * wants lie in the chunk, and answers 0, null or false when they do not.
 */
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace Res = ::Varn::Kiva::Engine::KivaVfx::Resource;

namespace {

// Swaps bytes from both ends inwards: width 4 exchanges bytes 0 and 3, then 1 and 2.
void Reverse(std::uint8_t* p, int width) {
    for (int i = 0; i < width / 2; ++i) std::swap(p[i], p[width - 1 - i]);
}

// Copies the bytes instead of casting the pointer, so p needs no alignment.
std::uint32_t LoadU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The result of each read is not looked at, so callers first check that the whole record fits.
void ReadFloats(const ChunkView& chunk, std::uint32_t at, float* out, int n) {
    for (int i = 0; i < n; ++i) chunk.F32(at + 4u * std::uint32_t(i), &out[i]);
}

}  // namespace

// Call it once per image: byte 12 stays 1, so a second call would turn the fields back.
void SwapLayoutHeader(std::uint8_t* image, std::uint32_t size) {
    if (!image || size < kLayoutFileHeaderSize || image[12] != 1) return;
    Reverse(image + 8, 4);
    Reverse(image + 14, 2);
    Reverse(image + 16, 8);
    Reverse(image + 24, 8);
}

// Run it after SwapLayoutHeader. A version stored as 00 00 00 07 and left unswapped loads as
// 0x07000000 on a little-endian machine and gives kBadVersion.
LayoutHeaderStatus CheckLayoutHeader(const std::uint8_t* image, std::uint32_t size) {
    if (!image || size < kLayoutFileHeaderSize + Res::kChunkHeaderSize) return LayoutHeaderStatus::kTooShort;
    // Both tags are compared over four bytes, so the zero after "lyb" has to be there too.
    if (std::memcmp(image, "VRKT", 4) != 0 || std::memcmp(image + 4, "lyb\0", 4) != 0) return LayoutHeaderStatus::kBadMagic;
    // The header is in the machine's order once swapped.
    if (LoadU32(image + 8) != kLayoutVersion) return LayoutHeaderStatus::kBadVersion;
    return LayoutHeaderStatus::kOk;
}

const char* LayoutHeaderStatusText(LayoutHeaderStatus status) {
    switch (status) {
    case LayoutHeaderStatus::kOk: return "ok";
    case LayoutHeaderStatus::kTooShort: return "shorter than its headers";
    case LayoutHeaderStatus::kBadMagic: return "not a layout binary";
    // The text spells the number out, so it must change together with kLayoutVersion.
    case LayoutHeaderStatus::kBadVersion: return "not version 7";
    }
    // Reached only by a value outside the enum.
    return "?";
}

// The view is built over the caller's buffer with no copy made here, so the buffer must outlive
// the view and the offsets read through it.
ChunkView OpenLayoutChunk(std::uint8_t* image, std::uint32_t size, const char* resourceName) {
    if (CheckLayoutHeader(image, size) != LayoutHeaderStatus::kOk) return {};
    std::uint8_t* chunk = image + kLayoutFileHeaderSize;
    // Cannot wrap below zero, because the header check has already demanded more than
    // kLayoutFileHeaderSize bytes.
    const std::uint32_t length = size - kLayoutFileHeaderSize;
    Res::ChunkRefusal why;
    // Checked at every open: the flag byte of the chunk comes with the file and is not trusted.
    if (!Res::Relocator::Relocate(chunk, length, &why)) {
#ifndef VIREO_FUZZ_BUILD
        char line[1024];
        std::snprintf(line, sizeof line, "[Lay] %s: layout chunk refused (%s)\n", resourceName ? resourceName : "",
                      why.text);
        EngineLog(line, 2);
#endif
        return {};
    }
    return ChunkView(chunk, length);
}

// Follows the pointer at 20 to the root table, and that table's first entry to the object. On
// failure *out keeps its old content.
bool ReadHeaderObject(const ChunkView& chunk, LayoutHeaderObject* out) {
    std::uint32_t rootTable = 0;
    std::uint16_t roots = 0;
    if (!chunk.U16(10, &roots) || roots == 0) return false;
    rootTable = chunk.Pointer(20);
    const std::uint32_t object = chunk.Pointer(rootTable);
    // The object is seven 4-byte words: the array, its count and five texts, 28 bytes in all.
    if (rootTable == 0 || object == 0 || !chunk.Contains(object, 28)) return false;
    LayoutHeaderObject header;
    chunk.U32(object + 4, &header.recordCount);
    header.recordArray = chunk.Pointer(object);
    // With the array checked here for recordCount entries, GetRecord can index it by count alone.
    if (header.recordCount != 0 && !chunk.Array(header.recordArray, header.recordCount, 4)) return false;
    header.package = chunk.Text(chunk.Pointer(object + 8));
    header.text = chunk.Text(chunk.Pointer(object + 12));
    header.group = chunk.Text(chunk.Pointer(object + 16));
    header.project = chunk.Text(chunk.Pointer(object + 20));
    header.projectVersion = chunk.Text(chunk.Pointer(object + 24));
    *out = header;
    return true;
}

// Takes a header filled by ReadHeaderObject. Index 3 reads the pointer at recordArray + 12.
std::uint32_t GetRecord(const ChunkView& chunk, const LayoutHeaderObject& header, std::uint32_t index) {
    if (index >= header.recordCount) return 0;
    const std::uint32_t record = chunk.Pointer(header.recordArray + index * 4);
    return chunk.At(record, kLayoutRecordPrefixSize) ? record : 0;
}

bool ReadClassNode(const ChunkView& chunk, std::uint32_t node, LayoutClassNode* out) {
    if (!chunk.At(node, 24)) return false;
    LayoutClassNode c;
    chunk.U32(node + 4, &c.pathCrc);
    c.path = chunk.Text(chunk.Pointer(node + 12));
    c.base = chunk.Pointer(node + 20);
    *out = c;
    return true;
}

std::uint32_t GetRecordClassNode(const ChunkView& chunk, std::uint32_t record) {
    return chunk.At(record, kLayoutRecordPrefixSize) ? chunk.Pointer(record + 8) : 0;
}

const char* GetRecordName(const ChunkView& chunk, std::uint32_t record) {
    return chunk.At(record, kLayoutRecordPrefixSize) ? chunk.Text(chunk.Pointer(record + 12)) : nullptr;
}

// Hashes the path text itself and does not use the pathCrc stored in the node.
std::uint32_t GetRecordClassCrc(const ChunkView& chunk, std::uint32_t record) {
    LayoutClassNode node;
    if (!ReadClassNode(chunk, GetRecordClassNode(chunk, record), &node)) return 0;
    return NameCrc32(node.path);
}

// Starts at the record's own class and follows the base offsets upwards, comparing whole paths
// with case.
bool RecordIsOfClass(const ChunkView& chunk, std::uint32_t record, const char* classPath) {
    if (!classPath) return false;
    std::uint32_t at = GetRecordClassNode(chunk, record);
    // The depth limit ends a chain that loops back on itself: after 64 nodes without a match the
    // answer is false.
    for (int depth = 0; depth < kLayoutClassChainLimit && at != 0; ++depth) {
        LayoutClassNode node;
        if (!ReadClassNode(chunk, at, &node)) return false;
        if (node.path && std::strcmp(node.path, classPath) == 0) return true;
        at = node.base;
    }
    return false;
}

std::uint32_t GetFolderChildCount(const ChunkView& chunk, std::uint32_t record) {
    std::uint32_t count = 0;
    if (!chunk.At(record, kLayoutRecordPrefixSize)) return 0;
    chunk.U32(record + 24, &count);
    // A count whose array does not fit in the chunk is reported as 0, so GetFolderChild then
    // refuses each index.
    return chunk.Array(chunk.Pointer(record + 20), count, 4) ? count : 0;
}

// There are two steps to a child: the array holds offsets of entries, and the first word of an
// entry points to the record.
std::uint32_t GetFolderChild(const ChunkView& chunk, std::uint32_t record, std::uint32_t index) {
    if (index >= GetFolderChildCount(chunk, record)) return 0;
    const std::uint32_t entry = chunk.Pointer(chunk.Pointer(record + 20) + index * 4);
    const std::uint32_t child = chunk.At(entry, 4) ? chunk.Pointer(entry) : 0;
    return chunk.At(child, kLayoutRecordPrefixSize) ? child : 0;
}

bool ReadInstanceRecord(const ChunkView& chunk, std::uint32_t record, LayoutInstanceRecord* out) {
    // The last field, scale, starts at 64 and takes 12 bytes, hence 76.
    if (!chunk.At(record, 76)) return false;
    LayoutInstanceRecord r;
    chunk.U32(record + 28, &r.flags);
    ReadFloats(chunk, record + 32, r.position, 3);
    r.baseObject = chunk.Pointer(record + 44);
    ReadFloats(chunk, record + 48, r.rotation, 3);
    chunk.U32(record + 60, &r.folderLink);
    ReadFloats(chunk, record + 64, r.scale, 3);
    *out = r;
    return true;
}

bool ReadDivideMapCoordinate(const ChunkView& chunk, std::uint32_t record, std::int16_t out[3]) {
    if (!chunk.At(record, 60)) return false;
    for (int i = 0; i < 3; ++i) {
        std::uint32_t word = 0;
        chunk.U32(record + 48 + 4u * std::uint32_t(i), &word);
        // The high half is dropped before the cast, so the word 0x0000FFFF gives -1.
        out[i] = static_cast<std::int16_t>(word & 0xFFFFu);
    }
    return true;
}

// A table that does not fit does not fail the record: table and tableCount stay 0 and the other
// fields are still delivered.
bool ReadSettingsRecord(const ChunkView& chunk, std::uint32_t record, LayoutSettingsRecord* out) {
    if (!chunk.At(record, 136)) return false;
    LayoutSettingsRecord s;
    ReadFloats(chunk, record + 32, s.offset, 3);
    chunk.U32(record + 60, &s.environmentValue);
    ReadFloats(chunk, record + 80, s.gridOrigin, 3);
    ReadFloats(chunk, record + 96, s.blockSize, 3);
    for (int i = 0; i < 3; ++i) chunk.U32(record + 112 + 4u * std::uint32_t(i), &s.blockCount[i]);
    std::uint32_t count = 0;
    chunk.U32(record + 132, &count);
    const std::uint32_t table = chunk.Pointer(record + 128);
    if (chunk.Array(table, count, 8)) {
        s.table = table;
        s.tableCount = count;
    }
    *out = s;
    return true;
}

bool GetSettingsEntry(const ChunkView& chunk, const LayoutSettingsRecord& settings, std::uint32_t index,
                      std::uint32_t* key, std::uint32_t* value) {
    if (index >= settings.tableCount) return false;
    // Entries are 8 bytes, key then value, so index 2 reads its key at table + 16 and its value at
    // table + 20.
    const std::uint32_t at = settings.table + index * 8;
    return chunk.U32(at, key) && chunk.U32(at + 4, value);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
