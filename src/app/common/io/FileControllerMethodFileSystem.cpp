/*
 * Reads, writes, lists and streams files through the platform file system, or through the
 * content-file table while one is installed. The plain functions wrap platform calls and reduce
 * their failures to -1, 0 or false; the class methods choose between them and the table on each
 * call. Handles from the two sides are not interchangeable, so the table must not be installed or
 * taken away while a handle is open. readStream is built on the class's own read and so follows
 * the same choice.
 */
#include <cstdio>
#include <cstring>

#include <app/common/io/ContentFileTable.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileControllerMethod.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/io/IoLocal.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/os/Thread.h>

namespace vireo::io {
namespace {

// Carries the caller's array through the folder callback; count is both the next free index and
// the final result.
struct ListContext {
    DirectoryEntry* entries;
    std::int32_t maxCount;
    std::int32_t count;
};

// Returns whether there is room for another entry. With maxCount 2, the second entry is stored,
// count becomes 2 and the answer is false. The check at the top keeps a further call from writing
// past the array.
bool addEntry(const plat::fs::FolderEntry& entry, void* context) {
    auto* list = static_cast<ListContext*>(context);
    if (list->count >= list->maxCount) return false;
    DirectoryEntry& out = list->entries[list->count++];
    // Cuts names longer than 255 characters and still ends them with a zero.
    std::snprintf(out.name, sizeof out.name, "%s", entry.name);
    out.extension[0] = '\0';
    out.reserved = -1;
    out.size = std::uint32_t(entry.size);
    return list->count < list->maxCount;
}

}  // namespace

// The guard comes first because addEntry writes through entries unchecked. An unlistable folder
// shows up as a count of 0.
std::int32_t plainListDirectory(const char* path, DirectoryEntry* entries, std::int32_t maxCount) {
    if (!entries || maxCount <= 0) return 0;
    ListContext context{entries, maxCount, 0};
    plat::fs::listFolder(path, addEntry, &context);
    return context.count;
}

// Writing implies creating, even without kModeCreate. kModeShared and kModeAsync have no effect
// here.
std::int32_t plainOpen(const char* path, std::int32_t mode) {
    std::uint32_t flags = 0;
    if (mode & kModeRead) flags |= plat::fs::kOpenRead;
    if (mode & kModeWrite) flags |= plat::fs::kOpenWrite;
    if (mode & (kModeCreate | kModeWrite)) flags |= plat::fs::kOpenCreate;
    // Must come before the open: no truncate flag is passed, so a shorter new file would otherwise
    // keep the tail of the old one.
    if (mode & kModeReplace) plat::fs::remove(path);  // a missing file is fine
    return plat::fs::open(path, flags);
}

// A length of 0 or the end of the file gives 0, which callers must tell apart from -1. Narrowing
// the count is fine because a read returns no more than the 32-bit length asked for.
std::int32_t plainRead(std::int32_t handle, void* buffer, std::int32_t length) {
    if (length < 0) return -1;
    std::int64_t got = plat::fs::read(handle, buffer, length);
    return got < 0 ? -1 : std::int32_t(got);
}

std::int32_t plainWrite(std::int32_t handle, const void* buffer, std::int32_t length) {
    if (length < 0) return -1;
    std::int64_t wrote = plat::fs::write(handle, buffer, length);
    return wrote < 0 ? -1 : std::int32_t(wrote);
}

std::int64_t plainSeek(std::int32_t handle, std::int64_t offset, std::int32_t whence) {
    // The range is checked before the cast, so just the three known values reach the platform
    // enum.
    if (whence < kSeekBegin || whence > kSeekEnd) return -1;
    return plat::fs::seek(handle, offset, plat::fs::Whence(whence));
}

// An empty file fails just like one whose size cannot be read.
std::int32_t plainCheckSize(std::int32_t handle) { return plat::fs::size(handle) > 0 ? 0 : -1; }

void plainClose(std::int32_t handle) { plat::fs::close(handle); }

bool plainRemove(const char* path) { return plat::fs::remove(path); }

// While the content-file table is installed every operation goes through it, and handles
// are its indices.
std::int32_t FileControllerMethodFileSystem::listDirectory(const char* path, DirectoryEntry* entries,
                                                           std::int32_t maxCount, const FileImageInfo*) {
    if (ContentFileTable* table = ContentFileTable::get()) return table->listDirectory(path, entries, maxCount);
    return plainListDirectory(path, entries, maxCount);
}

std::int32_t FileControllerMethodFileSystem::open(const char* path, std::int32_t mode, const FileImageInfo*) {
    ContentFileTable* table = ContentFileTable::get();
    const std::int32_t handle = table ? table->open(path, mode) : plainOpen(path, mode);
    if (handle < 0) return -1;
    debugPrintf("opened [%s]\n", controller() ? controller()->pathInDataFolder(path) : path);
    return handle;
}

std::int32_t FileControllerMethodFileSystem::read(std::int32_t handle, void* buffer, std::int32_t length) {
    if (ContentFileTable* table = ContentFileTable::get()) return table->read(handle, buffer, length);
    return plainRead(handle, buffer, length);
}

std::int32_t FileControllerMethodFileSystem::write(std::int32_t handle, const void* buffer, std::int32_t length) {
    if (ContentFileTable* table = ContentFileTable::get()) return table->write(handle, buffer, length);
    return plainWrite(handle, buffer, length);
}

std::int64_t FileControllerMethodFileSystem::seek(std::int32_t handle, std::int64_t offset, std::int32_t whence) {
    if (ContentFileTable* table = ContentFileTable::get()) return table->seek(handle, offset, whence);
    return plainSeek(handle, offset, whence);
}

std::int32_t FileControllerMethodFileSystem::checkSize(std::int32_t handle) {
    if (ContentFileTable* table = ContentFileTable::get()) return table->checkSize(handle);
    return plainCheckSize(handle);
}

// Probes by opening for reading, so a file that is present but cannot be opened counts as absent.
// The table pointer is fetched once so that the close goes to the side that gave the handle.
std::int32_t FileControllerMethodFileSystem::exists(const char* path, const FileImageInfo*) {
    ContentFileTable* table = ContentFileTable::get();
    const std::int32_t handle = table ? table->open(path, kModeRead) : plainOpen(path, kModeRead);
    if (handle < 0) return 0;
    if (table) {
        table->close(handle);
    } else {
        plainClose(handle);
    }
    return 1;
}

bool FileControllerMethodFileSystem::remove(const char* path) {
    if (ContentFileTable* table = ContentFileTable::get()) return table->remove(path);
    return plainRemove(path);
}

void FileControllerMethodFileSystem::close(std::int32_t handle) {
    if (ContentFileTable* table = ContentFileTable::get()) {
        table->close(handle);
        return;
    }
    plainClose(handle);
}

std::int32_t FileControllerMethodFileSystem::readStream(std::int32_t handle, FileStreamListener* listener,
                                                        std::int32_t length) {
    if (handle < 0) return handle;
    if (length < 0) return -2;
    FileController* c = controller();
    // Zero from the listener means "not ready": it is asked again every 100 ms with no limit,
    // blocking this thread. A positive answer starts the transfer.
    for (;;) {
        std::int32_t answer = listener->onBegin(c, length);
        if (answer > 0) break;
        if (answer < 0) return -3;
        plat::os::sleepMilliseconds(100);
    }
    std::int32_t done = 0;
    std::int32_t result = 0;
    while (done < length) {
        // The last chunk is cut to what is left: 150,000 bytes go out as 65,536, 65,536 and
        // 18,928.
        std::int32_t want = length - done < std::int32_t(kStreamChunkSize) ? length - done : std::int32_t(kStreamChunkSize);
        auto* buffer = static_cast<std::uint8_t*>(c->allocateStreamBuffer(0, std::uint32_t(want)));
        std::int64_t got = read(handle, buffer, want);
        // The end of the file also counts as an error here, since the loop runs only while
        // promised bytes are missing. The buffer has not reached the listener yet, so it is freed
        // here.
        if (got <= 0) {
            c->freeStreamBuffer(0, buffer);
            listener->onError(kStreamErrorRead);
            result = -1;
            break;
        }
        // Only the bytes that arrived: a short read (the file shrank) must not pass
        // uninitialised bytes on as file content.
        listener->onData(buffer, done, std::int32_t(got));
        done += std::int32_t(got);
    }
    listener->onEnd();
    return result < 0 ? result : done;
}

}  // namespace vireo::io
