/*
 * Opens, measures, reads and streams one file through the FileControllerMethod that the object's
 * method index selects. open, getSize and exists bind a deferred object before they use that
 * method. open fills handle and size, and read depends on both; a block that open preloaded serves
 * read by memcpy instead of through the method. AccessLock covers reads, streams and getSize's
 * measuring, and readFromMethod relies on its caller holding it.
 */
#include <app/common/io/FileObject.h>

#include <cstring>

#include <app/common/io/FileController.h>
#include <app/common/io/FileControllerMethod.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/io/IoLocal.h>
#include <plat/os/Process.h>

namespace vireo::io {
namespace {

FileController* controller() {
    FileController* c = FileController::instance();
    if (!c) plat::os::fatal("FileObject: no file controller");
    return c;
}

// Holds the process-wide file access lock for a scope.
class AccessLock {
public:
    // Keeping the controller pointer makes the destructor unlock the same controller that was
    // locked, on early returns too.
    AccessLock() : controller_(controller()) { controller_->lockFileAccess(); }
    ~AccessLock() { controller_->unlockFileAccess(); }
    AccessLock(const AccessLock&) = delete;
    AccessLock& operator=(const AccessLock&) = delete;

private:
    FileController* controller_;
};

}  // namespace

// Closes and frees nothing: an open handle or a cache block must have been given back before, or
// the object's reference to it is lost.
void FileObject::reset() {
    path[0] = '\0';
    handle = -1;
    size = -1;
    preloadState = kPreloadNone;
    cacheBlock = nullptr;
    deferredBind = 0;
    asyncStatus.store(kAsyncIdle);
    idLow = idHigh = 0;
    method = -1;
    info = FileImageInfo{};
    allocator = nullptr;
}

std::int32_t FileObject::open(std::int32_t mode) {
    if (handle != -1) plat::os::fatal("FileObject::open: <%s> is already open", path);
    FileController* c = controller();
    if (deferredBind && !c->bindId(this)) return -1;
    FileControllerMethod* m = c->getMethod(method);
    handle = m->open(path, (mode & 1) ? (kModeRead | kModeAsync) : kModeRead, &info);
    if (handle < 0) {
        // Every negative result becomes -1, since close, read and readStream compare handle with
        // exactly -1.
        handle = -1;
        // An entry the lists place in an archive that will not open it lies past the
        // archive's end (or its numbers are damaged).
        if (c->resolveMethodIndex(method) == kMethodImage && info.slot >= 0)
            c->noteUnreadableEntry(*this, "does not fit the archive (cut short?)");
        return -1;
    }
    size = m->seek(handle, 0, kSeekEnd);
    // Streams read from the current position: the file system's size query moved it.
    m->seek(handle, 0, kSeekBegin);
    if (preloadState == kPreloadWanted) {
        // Cleared before the attempt, so a preload that fails is not tried again at the next open.
        // The open still succeeds, and reads go through the method.
        preloadState = kPreloadNone;
        if (size > 0 && size <= 0x7FFFFFFF) {
            void* block = c->allocateCacheBlock(std::uint32_t(size));
            AccessLock lock;
            if (block && readFromMethod(static_cast<std::uint8_t*>(block), 0, std::uint64_t(size)) == size) {
                cacheBlock = block;
                preloadState = kPreloadHeld;
            } else {
                c->freeCacheBlock(block);
            }
        }
    }
    return 0;
}

std::int32_t FileObject::close() {
    if (handle == -1) return -1;
    controller()->getMethod(method)->close(handle);
    handle = -1;
    return 0;
}

std::int64_t FileObject::getSize() {
    // A size learned by open or by an earlier call is answered without touching the file, also
    // after close.
    if (size >= 0) return size;
    FileController* c = controller();
    if (deferredBind && !c->bindId(this)) return -1;
    AccessLock lock;
    FileControllerMethod* m = c->getMethod(method);
    std::int32_t h = m->open(path, kModeRead, &info);
    if (h < 0) return -1;
    std::int64_t end = m->seek(h, 0, kSeekEnd);
    m->seek(h, 0, kSeekBegin);
    m->close(h);
    size = end < 0 ? -1 : end;
    return size;
}

// Reads count bytes from offset through the method (the caller holds the access lock).
// Bytes read; -1 when a read failed before any byte arrived or the seek failed.
std::int64_t FileObject::readFromMethod(std::uint8_t* buffer, std::uint64_t offset, std::uint64_t count) {
    FileControllerMethod* m = controller()->getMethod(method);
    if (m->seek(handle, std::int64_t(offset), kSeekBegin) < 0) return -1;
    std::uint64_t done = 0;
    while (done < count) {
        std::uint64_t want = count - done;
        // The method's read takes a signed 32-bit count, so a large request is split into steps of
        // at most 1 GiB: 0x7FFFFFFF bytes take one step of 0x40000000 and one of 0x3FFFFFFF when
        // each is filled.
        if (want > 0x40000000) want = 0x40000000;
        std::int32_t got = m->read(handle, buffer + done, std::int32_t(want));
        if (got < 0) return -1;
        if (got == 0) break;  // the file ended early
        done += std::uint64_t(got);
    }
    return std::int64_t(done);
}

void* FileObject::read(std::int32_t* outCount, void* buffer, std::uint64_t offset, std::uint64_t count) {
    AccessLock lock;
    if (handle == -1) {
        if (outCount) *outCount = 0;
        return nullptr;
    }
    if (size < 0) plat::os::fatal("FileObject::read: size of <%s> unknown (open it first)", path);
    // Clamps the range to the file: with size 100, offset 90 and count 20, available is 10. An
    // offset at or past the end gives 0.
    std::uint64_t available = offset < std::uint64_t(size) ? std::uint64_t(size) - offset : 0;
    if (count != 0 && count < available) available = count;
    if (available == 0) return nullptr;
    if (available > 0x7FFFFFFF) {
        VIREO_IO_REPORT("[File] <%s>: %llu bytes are too many for one read\n", path, (unsigned long long)available);
        if (outCount) *outCount = -1;
        return nullptr;
    }
    IFileMemoryAllocator* memory = allocator ? allocator : FileMemoryAllocatorDefault::instance();
    bool allocated = false;
    if (!buffer) {
        buffer = memory->allocate(available);
        if (!buffer) {
            VIREO_IO_REPORT("cannot malloc %08x for %s size = %d\n", 0, path, std::int32_t(available));
            if (outCount) *outCount = -1;
            return nullptr;
        }
        allocated = true;
    }
    std::int64_t done = -1;
    if (cacheBlock) {
        // open filled the block from the start of the file, so file offsets index it directly.
        std::memcpy(buffer, static_cast<const std::uint8_t*>(cacheBlock) + offset, available);
        done = std::int64_t(available);
    } else {
        done = readFromMethod(static_cast<std::uint8_t*>(buffer), offset, available);
    }
    // Zero bytes count as a failure because available is above 0 here; a file that ends part-way
    // still succeeds, with the shorter count in *outCount.
    if (done <= 0) {
        VIREO_IO_REPORT("[File] read of <%s> failed\n", path);
        if (controller()->resolveMethodIndex(method) == kMethodImage && info.slot >= 0)
            controller()->noteUnreadableEntry(*this, "is damaged");
        if (allocated) memory->release(buffer);
        if (outCount) *outCount = -1;
        return nullptr;
    }
    if (outCount) *outCount = std::int32_t(done);
    return buffer;
}

std::int64_t FileObject::readAt(void* buffer, std::uint64_t offset, std::uint64_t count) {
    if (!buffer) plat::os::fatal("FileObject::readAt: null buffer for <%s>", path);
    std::int32_t got = 0;
    // got starts at 0 because read leaves it untouched when nothing is left. A null result
    // therefore gives 0 at the end of the file or on a closed object, and -1 on a failure.
    if (!read(&got, buffer, offset, count)) return got == 0 ? 0 : -1;
    return got;
}

std::int32_t FileObject::readStream(FileStreamListener* listener) {
    if (handle == -1) return -1;
    // Held until the method's readStream returns, so reads of other file objects wait for that
    // whole call.
    AccessLock lock;
    std::int64_t length = size < 0 ? 0 : size;
    if (length > 0x7FFFFFFF) return -1;
    return controller()->getMethod(method)->readStream(handle, listener, std::int32_t(length));
}

std::int32_t FileObject::exists() {
    FileController* c = controller();
    if (deferredBind && !c->bindId(this)) return 0;
    return c->getMethod(method)->exists(path, &info);
}

std::int32_t FileObject::listDirectory(DirectoryEntry* entries, std::int32_t maxCount) {
    return controller()->getMethod(method)->listDirectory(path, entries, maxCount, &info);
}

}  // namespace vireo::io
