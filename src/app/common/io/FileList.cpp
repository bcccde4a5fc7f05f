/*
 * Checks a file list held in memory once, so that later lookups can read its records without
 * bounds tests. checkFileList fills a view of offsets into the caller's bytes, and the accessors
 * trust those offsets, so they need a view that passed and bytes that stay in place. A lookup goes
 * from a key to an entry by binary search, then to the entry's chunk record and compressed bytes,
 * and finally to a text inside the inflated chunk, which the parsers here split into its fields.
 */
#include <app/common/io/FileList.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <app/common/io/DecompressionStream.h>
#include <app/common/io/IoLocal.h>

namespace vireo::io {
namespace {

// Assembles the value bytewise, so p needs no alignment: 01 02 00 00 gives 513.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Only the first word and the top byte of the second form the key; the chunk index and text offset
// below that byte play no part in the order.
std::uint64_t entryKey(const FileListView& view, std::uint32_t index) {
    const std::uint8_t* e = view.base + kFileListHeaderSize + std::size_t(index) * kFileListEntrySize;
    return fileIdKey(le32(e), le32(e + 4) >> 24);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;  // any other character counts as 0, as the list writers expect
}

// Reads digits up to ':' (true, *end after it) or the terminator (false).
bool readHexField(const char*& p, std::uint32_t* value) {
    // "1f:" gives 1 * 16 + 15 = 31. An empty field gives 0, and beyond eight digits only the low
    // 32 bits remain.
    std::uint32_t v = 0;
    while (*p && *p != ':') v = v * 16 + std::uint32_t(hexDigit(*p++));
    *value = v;
    if (!*p) return false;
    ++p;
    return true;
}

}  // namespace

bool isEncipheredFileList(const void* list, std::size_t size) {
    // The size test comes first so that the four compared bytes lie inside the list.
    if (!list || size < kEncipheredListMarkerOffset + 4) return false;
    return std::memcmp(static_cast<const std::uint8_t*>(list) + kEncipheredListMarkerOffset, kEncipheredListMarker,
                       4) == 0;
}

FileListEntry fileListEntry(const FileListView& view, std::uint32_t index) {
    const std::uint8_t* e = view.base + kFileListHeaderSize + std::size_t(index) * kFileListEntrySize;
    std::uint32_t info = le32(e + 4);
    return {le32(e), std::uint8_t(info >> 24), (info >> 15) & kFileListMaxChunkIndex, info & kFileListMaxTextOffset};
}

FileListChunk fileListChunk(const FileListView& view, std::uint32_t index) {
    const std::uint8_t* c = view.base + view.chunkTableOffset + std::size_t(index) * kFileListChunkRecordSize;
    return {le32(c), le32(c + 4), le32(c + 8)};
}

// Chunk offsets count from the start of the text data, not of the list: offset 100 with text data
// at 4096 means byte 4196.
const std::uint8_t* fileListChunkBytes(const FileListView& view, const FileListChunk& chunk) {
    return view.base + view.textDataOffset + chunk.offset;
}

// Narrows to the first key not below the wanted one, so among equal keys the first entry wins: for
// 20 in 10, 20, 20, 30 the result is 1. The keys must ascend, which checkFileList verifies.
std::int32_t findFileListEntry(const FileListView& view, std::uint64_t key) {
    // Without this return, entryCount - 1 would wrap around for an empty list.
    if (view.entryCount == 0) return -1;
    std::uint32_t lo = 0, hi = view.entryCount - 1;
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        if (entryKey(view, mid) >= key) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    // lo is a valid index even when every key is smaller than the wanted one, so this comparison
    // alone decides between found and -1.
    return entryKey(view, lo) == key ? std::int32_t(lo) : -1;
}

// "10:800:3f0:a/b" gives sector 16, size 2048, stored size 1008 and the path "a/b" of length 3.
// The path points into text and may be followed by ':' instead of a terminator, so use pathLength.
// Only the Image form fills info.
EntryTextForm parseImageEntryText(const char* text, FileImageInfo* info, const char** path,
                                  std::uint32_t* pathLength) {
    const char* p = text;
    std::uint32_t sector = 0, size = 0, stored = 0;
    if (!readHexField(p, &sector)) {
        *path = text;
        *pathLength = std::uint32_t(std::strlen(text));
        return EntryTextForm::PathOnly;
    }
    // Each number needs its closing colon: "10:800:3f0" is malformed, while "10:800:3f0:" is an
    // image entry with an empty path.
    if (!readHexField(p, &size) || !readHexField(p, &stored)) return EntryTextForm::Malformed;
    const char* end = p;
    while (*end && *end != ':') ++end;
    *path = p;
    *pathLength = std::uint32_t(end - p);
    if (info) {
        info->sector = sector;
        info->size = size;
        info->storedSize = stored;
    }
    return EntryTextForm::Image;
}

const char* namesOnlyEntryPath(const char* text) {
    const char* last = std::strrchr(text, ':');
    return last ? last + 1 : text;
}

// Each stage relies only on what earlier ones proved, so their order matters. *out is written only
// on success; a failing call leaves the caller's view as it was.
bool checkFileList(const void* list, std::size_t size, bool imageList, FileListView* out) {
    if (!list || !out) {
        VIREO_IO_REPORT("[FileList] no list given\n");
        return false;
    }
    if (size > 0xFFFFFFFFu) {
        VIREO_IO_REPORT("[FileList] list of %zu bytes is too large\n", size);
        return false;
    }
    if (size < kFileListHeaderSize) {
        VIREO_IO_REPORT("[FileList] list of %zu bytes is shorter than its header\n", size);
        return false;
    }
    // This build cannot decipher: such a list must not pass for a plain one, however its
    // first words happen to read.
    if (isEncipheredFileList(list, size)) {
        VIREO_IO_REPORT("[FileList] enciphered lists are not supported\n");
        return false;
    }
    FileListView view;
    view.base = static_cast<const std::uint8_t*>(list);
    view.size = std::uint32_t(size);
    view.chunkTableOffset = le32(view.base);
    view.textDataOffset = le32(view.base + 4);
    view.entryCount = le32(view.base + 8);
    // Computed in 64 bits, since a large entry count times the entry size could wrap in 32 bits
    // and slip under the limit.
    std::uint64_t entriesEnd = kFileListHeaderSize + std::uint64_t(view.entryCount) * kFileListEntrySize;
    if (entriesEnd > size) {
        VIREO_IO_REPORT("[FileList] %u entries do not fit in %u bytes\n", view.entryCount, view.size);
        return false;
    }

    std::uint32_t maxChunk = 0;
    for (std::uint32_t i = 0; i < view.entryCount; ++i) {
        FileListEntry e = fileListEntry(view, i);
        maxChunk = std::max(maxChunk, e.chunk);
        // Equal neighbouring keys pass; only a descending pair is refused, because it would
        // mislead the binary search.
        if (i > 0 && entryKey(view, i - 1) > entryKey(view, i)) {
            VIREO_IO_REPORT("[FileList] entry %u is out of key order\n", i);
            return false;
        }
    }
    // The chunk count is derived from the highest index in use: entries naming only chunks 0 and 4
    // require five records, and the unused three must be valid too.
    view.chunkCount = view.entryCount ? maxChunk + 1 : 0;
    std::uint64_t tableEnd = std::uint64_t(view.chunkTableOffset) + std::uint64_t(view.chunkCount) * kFileListChunkRecordSize;
    if (view.chunkCount && tableEnd > size) {
        VIREO_IO_REPORT("[FileList] chunk table of %u records at %u passes the end (%u)\n", view.chunkCount,
                        view.chunkTableOffset, view.size);
        return false;
    }
    if (view.textDataOffset > size) {
        VIREO_IO_REPORT("[FileList] text data at %u passes the end (%u)\n", view.textDataOffset, view.size);
        return false;
    }
    std::uint32_t textBytes = view.size - view.textDataOffset;
    for (std::uint32_t c = 0; c < view.chunkCount; ++c) {
        FileListChunk chunk = fileListChunk(view, c);
        // The upper limit keeps the inflated chunk inside the text buffer below, and refusing 0
        // keeps text[chunk.size - 1] from reading before it.
        if (chunk.size == 0 || chunk.size > kFileListMaxChunkSize) {
            VIREO_IO_REPORT("[FileList] chunk %u has %u bytes (1 to %u allowed)\n", c, chunk.size, kFileListMaxChunkSize);
            return false;
        }
        // Testing the offset first keeps the subtraction from wrapping. With 1000 text bytes, a
        // chunk of 200 at 900 fails because only 100 remain.
        if (chunk.offset > textBytes || chunk.storedSize > textBytes - chunk.offset) {
            VIREO_IO_REPORT("[FileList] chunk %u (%u bytes at %u) passes the end of the text data (%u)\n", c,
                            chunk.storedSize, chunk.offset, textBytes);
            return false;
        }
    }

    // Entries by chunk, so every chunk is inflated once however the keys interleave.
    std::vector<std::uint32_t> order(view.entryCount);
    for (std::uint32_t i = 0; i < view.entryCount; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&view](std::uint32_t a, std::uint32_t b) {
        return fileListEntry(view, a).chunk < fileListEntry(view, b).chunk;
    });
    initDecompressionHeap();
    DecompressionStream stream;
    stream.acquire();
    char text[kFileListMaxChunkSize];
    // No entry can name this index, as a chunk index has at most 17 bits, so the first entry
    // always inflates its chunk.
    std::uint32_t inflated = ~0u;
    for (std::uint32_t index : order) {
        FileListEntry e = fileListEntry(view, index);
        FileListChunk chunk = fileListChunk(view, e.chunk);
        if (e.chunk != inflated) {
            if (stream.inflateWhole(fileListChunkBytes(view, chunk), chunk.storedSize, text, chunk.size) != kInflateOk) {
                VIREO_IO_REPORT("[FileList] chunk %u does not inflate to its %u bytes\n", e.chunk, chunk.size);
                return false;
            }
            // This last terminator stops the text parser inside the buffer from whatever offset
            // below chunk.size it starts.
            if (text[chunk.size - 1] != '\0') {
                VIREO_IO_REPORT("[FileList] chunk %u does not end with a terminator\n", e.chunk);
                return false;
            }
            inflated = e.chunk;
        }
        if (e.textOffset >= chunk.size) {
            VIREO_IO_REPORT("[FileList] entry %u: text offset %u outside chunk %u (%u bytes)\n", index, e.textOffset,
                            e.chunk, chunk.size);
            return false;
        }
        if (imageList) {
            const char* path;
            std::uint32_t pathLength;
            // Passing null for info asks only for the form; the parsed numbers are dropped.
            if (parseImageEntryText(text + e.textOffset, nullptr, &path, &pathLength) == EntryTextForm::Malformed) {
                VIREO_IO_REPORT("[FileList] entry %u: text is neither a path nor sector:size:stored:path\n", index);
                return false;
            }
        }
    }
    *out = view;
    return true;
}

}  // namespace vireo::io
