// The binary file list (format in FileListFormat.txt): entries sorted by their 40-bit id
// key, a chunk table, and zlib chunks of NUL-terminated entry texts. checkFileList
// validates every count, offset, index, size and terminator against the list's size
// before anything else reads it; the other functions assume a list that passed it and
// never write to it. No locks: callers serialise (the file controller's list-table lock).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::io {

constexpr std::uint32_t kFileListHeaderSize = 12;
constexpr std::uint32_t kFileListEntrySize = 8;
constexpr std::uint32_t kFileListChunkRecordSize = 12;
constexpr std::uint32_t kFileListMaxChunkSize = 10368;  // decompressed bytes of one chunk
constexpr std::uint32_t kFileListMaxChunkIndex = 0x1FF;  // 9 bits of the entry's info word
constexpr std::uint32_t kFileListMaxTextOffset = 0x7FFF;  // 15 bits
constexpr std::uint32_t kImageSectorSize = 2048;
constexpr std::uint64_t kFileIdKeyLimit = std::uint64_t(1) << 40;  // ids at or above are never listed
constexpr std::uint32_t kEncipheredListHeaderSize = 32;
constexpr std::uint32_t kEncipheredListMarkerOffset = 20;
constexpr std::uint8_t kEncipheredListMarker[4] = {0x78, 0x34, 0xE0, 0x1D};

// Place of an entry inside an image archive; slot -1 when the id named no image entry.
struct FileImageInfo {
    std::int16_t slot = -1;
    std::uint32_t sector = 0;
    std::uint32_t size = 0;        // decompressed bytes
    std::uint32_t storedSize = 0;  // bytes in the archive; equal to size for a plain entry
};

// A list that passed checkFileList. Borrowed: valid while the list memory is.
struct FileListView {
    const std::uint8_t* base = nullptr;
    std::uint32_t size = 0;
    std::uint32_t chunkTableOffset = 0;
    std::uint32_t textDataOffset = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t chunkCount = 0;  // largest chunk index used + 1; 0 for an empty list
};

struct FileListEntry {
    std::uint32_t idLow;
    std::uint8_t idHigh;
    std::uint32_t chunk;
    std::uint32_t textOffset;
};

struct FileListChunk {
    std::uint32_t size;        // decompressed
    std::uint32_t storedSize;  // compressed
    std::uint32_t offset;      // from the start of the text data
};

// The lookup key: the id's high byte above its low word.
constexpr std::uint64_t fileIdKey(std::uint32_t idLow, std::uint32_t idHigh) {
    return (std::uint64_t(idHigh & 0xFF) << 32) | idLow;
}

// True when bytes 20-23 hold the enciphered-list marker (lists shorter than 24 bytes are not).
bool isEncipheredFileList(const void* list, std::size_t size);

// Validates a plain list of `size` bytes and fills out. A list with the enciphered marker is
// refused (this build cannot decipher one), so every reader of lists refuses what
// registration refuses. imageList additionally requires every entry text to be a path
// alone or "sector:size:stored:path". Every chunk is inflated once (through the
// decompression pool) to check its exact size and final NUL.
// False, with a report line "[FileList] ...", on the first fault; out is then untouched.
bool checkFileList(const void* list, std::size_t size, bool imageList, FileListView* out);

// Index of the entry whose key equals key, or -1 (an empty list matches nothing).
std::int32_t findFileListEntry(const FileListView& view, std::uint64_t key);
FileListEntry fileListEntry(const FileListView& view, std::uint32_t index);
FileListChunk fileListChunk(const FileListView& view, std::uint32_t index);
// The compressed bytes of a chunk.
const std::uint8_t* fileListChunkBytes(const FileListView& view, const FileListChunk& chunk);

enum class EntryTextForm { PathOnly, Image, Malformed };

// Splits an image-list entry text (NUL-terminated). Three lower-case hexadecimal numbers,
// each ended by ':' (any other character counts as digit 0), then the path up to the next
// ':' or the end. A text whose first number runs into its end is a path alone (the whole
// text; info untouched). A text whose second or third number runs into its end is
// Malformed. *path / *pathLength receive the path.
EntryTextForm parseImageEntryText(const char* text, FileImageInfo* info, const char** path,
                                  std::uint32_t* pathLength);
// The path of a names-only entry text: after its last ':', or the whole text.
const char* namesOnlyEntryPath(const char* text);

}  // namespace vireo::io
