// The handle table between the plain file-system method and the file system: while it is
// installed, every plain open, read, write, seek, size check, close, listing and delete goes
// through it, so that the content service (DownloadContent.h) can serve the paths it claims
// and plain files serve the rest. Handles are table indices 1-127; entry 0 heads the free
// list, so at most 127 files are open through the table at once.
//
// Any thread: taking and freeing entries is locked; one handle is used by one thread at a
// time. The game's initialisation installs the table before the first file opens and
// uninstalls it at shutdown.
#pragma once
#include <cstddef>
#include <cstdint>

#include <app/common/io/FileControllerMethod.h>
#include <plat/os/Sync.h>

namespace vireo::io {

class ContentFileTable {
public:
    static constexpr std::int32_t kEntryCount = 128;
    static constexpr std::int32_t kListingBytes = 1792;  // read from the service per listing

    // Makes and publishes the table; the one already installed when there is one.
    static ContentFileTable* install();
    // Frees the table and clears the published pointer. Files still open through it stay
    // open on the file system and their handles are lost.
    static void uninstall();
    // The installed table, or null.
    static ContentFileTable* get();

    // mode: the OpenMode bits of FileControllerMethod.h. A table index, or -1 when the table
    // is full or the open fails (the entry is then free again).
    std::int32_t open(const char* path, std::int32_t mode);
    // Plain entries forward to the file; claimed ones to the service, which cannot write
    // (-1) and knows no size (checkSize answers 0). An index that is not open answers -1.
    std::int32_t read(std::int32_t index, void* buffer, std::int32_t length);
    std::int32_t write(std::int32_t index, const void* buffer, std::int32_t length);
    // whence 1 and 2 reach the service as they are, anything else as 0.
    std::int64_t seek(std::int32_t index, std::int64_t offset, std::int32_t whence);
    std::int32_t checkSize(std::int32_t index);
    // Frees the entry; false for an index that is not open.
    bool close(std::int32_t index);
    // A claimed folder is listed by the service (parseContentListing); otherwise the plain
    // listing. The number of entries written.
    std::int32_t listDirectory(const char* path, DirectoryEntry* entries, std::int32_t maxCount);
    // A claimed path is not deleted: the answer is the claim (true).
    bool remove(const char* path);

    // Entries in use.
    std::int32_t openCount();

private:
    struct Entry {
        std::uint32_t word;  // the handle while open; the next free index while free
        std::uint8_t claimed;
        std::uint8_t open;
    };

    ContentFileTable();
    // The entry of an open index, or null.
    Entry* entryOf(std::int32_t index);
    void release(std::int32_t index);

    plat::os::CriticalSection lock_;
    Entry entries_[kEntryCount];
};

// Parses a content-service listing: records of a NUL-terminated name (up to 255 characters
// kept), a NUL-terminated extension (up to 15 kept) and a big-endian u32 value. Each record
// fills one entry with the value in reserved and size 0. An empty name or a cut record ends
// the listing. Returns the entries written (at most maxCount).
std::int32_t parseContentListing(const std::uint8_t* bytes, std::size_t length, DirectoryEntry* entries,
                                 std::int32_t maxCount);

}  // namespace vireo::io
