/*
 * Gives callers small file indices that hide which of two backends serves a file: the
 * download-content service for paths it claims, plain file calls for the rest. open takes a slot
 * and stores the backend's handle in it, the other calls look the slot up and forward to the
 * backend that opened it, and close returns the slot. One table exists at a time, published
 * through gTable by install and withdrawn by uninstall. Free slots form a linked list headed by
 * entry 0, changed under lock_.
 */
#include <app/common/io/ContentFileTable.h>

#include <atomic>
#include <cstring>
#include <new>

#include <app/common/io/DownloadContent.h>
#include <app/common/io/IoLocal.h>
#include <util/lib_sys/GlobalNew.h>

namespace vireo::io {
namespace {

std::atomic<ContentFileTable*> gTable{nullptr};
plat::os::CriticalSection gInstallLock;

DownloadContent* claimant(const char* path) {
    DownloadContent* content = getDownloadContent();
    return content && path && content->isContentPath(path) ? content : nullptr;
}

// Copies a NUL-terminated field of at most keep characters; false when no NUL is left.
bool takeField(const std::uint8_t* bytes, std::size_t length, std::size_t* at, char* out, std::size_t keep) {
    // Searches only the bytes left, so *at must not exceed length. out needs keep + 1 bytes. A
    // field of 20 characters with keep 15 copies 15 and ends out[15] with NUL, yet *at moves on by
    // 21, which keeps the next field aligned.
    const void* end = std::memchr(bytes + *at, 0, length - *at);
    if (!end) return false;
    std::size_t n = static_cast<const std::uint8_t*>(end) - (bytes + *at);
    std::memcpy(out, bytes + *at, n < keep ? n : keep);
    out[n < keep ? n : keep] = '\0';
    *at += n + 1;
    return true;
}

}  // namespace

// Each record is a name, a NUL, an extension, a NUL and four big-endian bytes; "a" with "bin"
// takes 2 + 4 + 4 = 10 bytes. An empty name or the end of the data stops the loop, and a record
// cut short is dropped whole.
std::int32_t parseContentListing(const std::uint8_t* bytes, std::size_t length, DirectoryEntry* entries,
                                 std::int32_t maxCount) {
    if (!bytes || !entries) return 0;
    std::int32_t count = 0;
    std::size_t at = 0;
    while (count < maxCount && at < length && bytes[at] != 0) {
        DirectoryEntry entry{};
        if (!takeField(bytes, length, &at, entry.name, sizeof entry.name - 1)) break;
        if (at >= length || !takeField(bytes, length, &at, entry.extension, sizeof entry.extension - 1)) break;
        if (length - at < 4) break;
        // The first byte is the highest: 00 00 01 02 gives 258.
        const std::uint32_t value = std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
                                    std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        at += 4;
        entry.reserved = std::int32_t(value);
        entry.size = 0;
        entries[count++] = entry;
    }
    return count;
}

// Links the free list: each entry's word names the next index and the last one holds 0, the end
// mark. Entry 0 is the head and is never handed out, so the first open gets index 1.
ContentFileTable::ContentFileTable() {
    for (std::int32_t i = 0; i < kEntryCount; ++i)
        entries_[i] = Entry{std::uint32_t(i + 1 < kEntryCount ? i + 1 : 0), 0, 0};
}

ContentFileTable* ContentFileTable::install() {
    plat::os::ScopedCriticalSection g(gInstallLock);
    // Checked under the lock, so a second install gets the existing table instead of making
    // another.
    if (ContentFileTable* table = gTable.load()) return table;
    void* memory = allocateTagged(sizeof(ContentFileTable), "Vireo.IO.ContentFileTable");
    if (!memory) {
        VIREO_IO_REPORT("[ContentFileTable] no memory for the table\n");
        return nullptr;
    }
    auto* table = new (memory) ContentFileTable;
    // Stored after construction, because get() reads the pointer without taking gInstallLock.
    gTable.store(table);
    return table;
}

void ContentFileTable::uninstall() {
    plat::os::ScopedCriticalSection g(gInstallLock);
    // The pointer is withdrawn first, so that get() returns null before destruction begins.
    ContentFileTable* table = gTable.exchange(nullptr);
    if (!table) return;
    table->~ContentFileTable();
    ::operator delete(static_cast<void*>(table));
}

ContentFileTable* ContentFileTable::get() { return gTable.load(); }

ContentFileTable::Entry* ContentFileTable::entryOf(std::int32_t index) {
    // Index 0 is the list head, not a file, so it is refused along with values outside the table.
    if (index <= 0 || index >= kEntryCount) return nullptr;
    Entry* entry = &entries_[index];
    return entry->open ? entry : nullptr;
}

// Pushes the slot onto the front of the free list, so the index released last is the next one
// handed out. The entry must hold no live backend handle by now, since its word becomes a link.
void ContentFileTable::release(std::int32_t index) {
    plat::os::ScopedCriticalSection g(lock_);
    Entry& entry = entries_[index];
    entry.open = 0;
    entry.claimed = 0;
    entry.word = entries_[0].word;
    entries_[0].word = std::uint32_t(index);
}

std::int32_t ContentFileTable::open(const char* path, std::int32_t mode) {
    std::int32_t index;
    {
        // The lock covers just the taking of the slot; the backend's open runs outside it. Marking
        // the slot open keeps it reserved meanwhile, and the index is returned only once the
        // handle is stored.
        plat::os::ScopedCriticalSection g(lock_);
        index = std::int32_t(entries_[0].word);
        if (index == 0) return -1;
        entries_[0].word = entries_[index].word;
        entries_[index] = Entry{0, 0, 1};
    }
    Entry& entry = entries_[index];
    if (DownloadContent* content = claimant(path)) {
        const std::uint32_t handle = content->open(path, mode);
        // The two backends signal failure differently: 0 here, a negative handle from plainOpen.
        // Both paths give the slot back.
        if (handle == 0) {
            release(index);
            return -1;
        }
        entry.claimed = 1;
        entry.word = handle;
        return index;
    }
    const std::int32_t handle = plainOpen(path, mode);
    if (handle < 0) {
        release(index);
        return -1;
    }
    entry.word = std::uint32_t(handle);
    return index;
}

std::int32_t ContentFileTable::read(std::int32_t index, void* buffer, std::int32_t length) {
    Entry* entry = entryOf(index);
    if (!entry) return -1;
    if (entry->claimed) return getDownloadContent() ? getDownloadContent()->read(entry->word, buffer, length) : -1;
    return plainRead(std::int32_t(entry->word), buffer, length);
}

std::int32_t ContentFileTable::write(std::int32_t index, const void* buffer, std::int32_t length) {
    Entry* entry = entryOf(index);
    // Files claimed by the service cannot be written through the table.
    if (!entry || entry->claimed) return -1;
    return plainWrite(std::int32_t(entry->word), buffer, length);
}

std::int64_t ContentFileTable::seek(std::int32_t index, std::int64_t offset, std::int32_t whence) {
    Entry* entry = entryOf(index);
    if (!entry) return -1;
    if (entry->claimed) {
        // For claimed files, any whence other than current or end counts as begin.
        if (whence != kSeekCurrent && whence != kSeekEnd) whence = kSeekBegin;
        return getDownloadContent() ? getDownloadContent()->seek(entry->word, offset, whence) : -1;
    }
    return plainSeek(std::int32_t(entry->word), offset, whence);
}

std::int32_t ContentFileTable::checkSize(std::int32_t index) {
    Entry* entry = entryOf(index);
    if (!entry) return -1;
    // Claimed files report 0 without asking the service.
    if (entry->claimed) return 0;
    return plainCheckSize(std::int32_t(entry->word));
}

bool ContentFileTable::close(std::int32_t index) {
    Entry* entry = entryOf(index);
    if (!entry) return false;
    if (entry->claimed) {
        if (DownloadContent* content = getDownloadContent()) content->close(entry->word);
    } else {
        plainClose(std::int32_t(entry->word));
    }
    // Released after the backend's close, so the slot cannot be reused while its handle is still
    // needed.
    release(index);
    return true;
}

std::int32_t ContentFileTable::listDirectory(const char* path, DirectoryEntry* entries, std::int32_t maxCount) {
    if (!entries || maxCount <= 0) return 0;
    DownloadContent* content = claimant(path);
    if (!content) return plainListDirectory(path, entries, maxCount);
    const std::uint32_t handle = content->open(path, kModeRead);
    if (handle == 0) return 0;
    std::uint8_t listing[kListingBytes];
    std::int32_t got = 0;
    // A read may return less than asked, so the loop goes on until the service has no more or the
    // buffer is full. got then bounds the parsing, and the unfilled rest of the buffer is not
    // read.
    while (got < kListingBytes) {
        const std::int32_t n = content->read(handle, listing + got, kListingBytes - got);
        if (n <= 0 || n > kListingBytes - got) break;  // a service that claims more is not believed
        got += n;
    }
    content->close(handle);
    return parseContentListing(listing, std::size_t(got), entries, maxCount);
}

bool ContentFileTable::remove(const char* path) {
    // A claimed path reports success, but nothing is deleted.
    if (claimant(path)) return true;
    return plainRemove(path);
}

std::int32_t ContentFileTable::openCount() {
    plat::os::ScopedCriticalSection g(lock_);
    std::int32_t n = 0;
    // open is 0 or 1, so the sum counts slots, including one whose open() is still waiting for its
    // backend.
    for (const Entry& entry : entries_) n += entry.open;
    return n;
}

}  // namespace vireo::io
