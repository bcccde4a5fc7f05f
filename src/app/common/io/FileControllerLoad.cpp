/*
 * Loads, measures, probes, lists, streams and writes files for callers that hold just an id or a
 * path. An operation makes a temporary FileObject, runs one job on it and hands it back to the
 * controller, on failure paths too. The loads that return memory all end in loadObject, and both
 * write calls end in writeFileImpl, which drives the access method directly and takes only the
 * path from the object. A missing controller ends the process, while an object that cannot be made
 * becomes a null, 0 or -1 result.
 */
#include <app/common/io/FileController.h>
#include <app/common/io/FileControllerMethod.h>
#include <app/common/io/FileObject.h>
#include <app/common/io/IoLocal.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>

namespace vireo::io {
namespace {

// Callers use the result without a null check, because a missing controller is fatal here. The
// controller must therefore exist before the first file call.
FileController* controller() {
    FileController* c = FileController::instance();
    if (!c) plat::os::fatal("FileController: no controller when a file is wanted");
    return c;
}

// A file-id object with the default preload off; null (reported by the binding) otherwise.
FileObject* objectById(std::uint64_t id, std::int32_t method) {
    // The 64-bit id travels as two halves, low word first: 0x0000000500000007 becomes low 7 and
    // high 5.
    return controller()->createFileObjectById(std::uint32_t(id), std::uint32_t(id >> 32), method, 0);
}

}  // namespace

// Takes over the object: it is released here whether or not the open worked, so callers must not
// touch it afterwards. A null object gives null at once, which lets callers pass a failed creation
// straight in. If the open fails, outSize keeps its old value, so test the returned pointer before
// trusting the size.
void* FileController::loadObject(FileObject* object, std::int32_t* outSize, IFileMemoryAllocator* allocator,
                                 void* buffer, std::int32_t offset) {
    if (!object) return nullptr;
    FileController* c = controller();
    void* result = nullptr;
    object->allocator = allocator;
    if (object->open(0) == 0) {
        std::int32_t count = 0;
        // A negative offset reads from the start, because converting it directly to uint64 would
        // give a huge position.
        result = object->read(&count, buffer, offset < 0 ? 0 : std::uint64_t(offset), 0);
        if (result && outSize) *outSize = count;
        // A negative count marks a failed read and is reported as -1. A null result with a count
        // of 0 or more leaves outSize alone.
        if (!result && count < 0 && outSize) *outSize = -1;
        object->close();
    }
    c->releaseFileObject(object);
    return result;
}

void* FileController::loadById(std::uint64_t id, std::int32_t* outSize, IFileMemoryAllocator* allocator,
                               std::int32_t offset, std::int32_t method) {
    return loadObject(objectById(id, method), outSize, allocator, nullptr, offset);
}

void* FileController::loadByIdInto(std::uint64_t id, std::int32_t* outSize, void* buffer, std::int32_t offset,
                                   std::int32_t method) {
    return loadObject(objectById(id, method), outSize, nullptr, buffer, offset);
}

void* FileController::loadByName(const char* path, std::int32_t* outSize, void* buffer, std::int32_t offset,
                                 std::int32_t method) {
    return loadObject(controller()->createFileObjectByName(path, method, 0), outSize, nullptr, buffer, offset);
}

void* FileController::loadByNameWithAllocator(const char* path, IFileMemoryAllocator* allocator,
                                              std::int32_t* outSize, void* buffer, std::int32_t offset,
                                              std::int32_t method) {
    return loadObject(controller()->createFileObjectByName(path, method, 0), outSize, allocator, buffer, offset);
}

// Asks the object for its size without opening it here. The result is 0 when no object could be
// made.
std::int64_t FileController::sizeById(std::uint64_t id) {
    FileObject* object = objectById(id, -1);
    if (!object) return 0;
    std::int64_t size = object->getSize();
    controller()->releaseFileObject(object);
    return size;
}

std::int64_t FileController::sizeByName(const char* path) {
    FileObject* object = controller()->createFileObjectByName(path, -1, 0);
    if (!object) return 0;
    std::int64_t size = object->getSize();
    controller()->releaseFileObject(object);
    return size;
}

std::int32_t FileController::existsById(std::uint64_t id, std::int32_t method) {
    FileObject* object = objectById(id, method);
    if (!object) return 0;
    std::int32_t result = object->exists();
    controller()->releaseFileObject(object);
    return result;
}

std::int32_t FileController::existsByName(const char* path, std::int32_t method) {
    FileObject* object = controller()->createFileObjectByName(path, method, 0);
    if (!object) return 0;
    std::int32_t result = object->exists();
    controller()->releaseFileObject(object);
    return result;
}

std::int32_t FileController::listDirectory(const char* path, DirectoryEntry* entries, std::int32_t maxCount,
                                           std::int32_t method) {
    FileObject* object = controller()->createFileObjectByName(path, method, 0);
    if (!object) return 0;
    std::int32_t count = object->listDirectory(entries, maxCount);
    controller()->releaseFileObject(object);
    return count;
}

std::int32_t FileController::readStreamById(std::uint32_t idLow, std::uint32_t idHigh, FileStreamListener* listener,
                                            std::int32_t method) {
    FileController* c = controller();
    FileObject* object = c->createFileObjectById(idLow, idHigh, method, 0);
    if (!object) return -1;
    // Stays -1 if the open fails, in which case the listener is not called from here.
    std::int32_t result = -1;
    if (object->open(0) == 0) {
        result = object->readStream(listener);
        object->close();
    }
    c->releaseFileObject(object);
    return result;
}

// Returns the bytes written, which can be fewer than length when a write gives up midway, or -1
// when the file could not be opened or positioned. Callers must compare the result with length to
// know that everything was stored.
std::int32_t FileController::writeFileImpl(const char* path, const void* data, std::int32_t length,
                                           std::int32_t offset, std::int32_t method, bool retrying) {
    FileController* c = controller();
    FileObject* object = c->createFileObjectByName(path, method, 0);
    if (!object) return -1;
    FileControllerMethod* m = c->getMethod(method);
    // The sign of offset picks the mode. Negative appends to what is there; zero or more adds
    // kModeReplace, with which the plain file system removes the old file before opening.
    std::int32_t handle = m->open(object->path, offset < 0 ? (kModeWrite | kModeCreate)
                                                           : (kModeWrite | kModeCreate | kModeReplace), nullptr);
    if (handle < 0) {
        VIREO_IO_REPORT("[File] cannot open <%s> for writing\n", object->path);
        c->releaseFileObject(object);
        return -1;
    }
    bool positioned = offset < 0 ? m->seek(handle, 0, kSeekEnd) >= 0 : m->seek(handle, offset, kSeekBegin) >= 0;
    std::int32_t done = 0;
    // One budget covers the whole call and is not renewed after progress. Without retrying it is
    // 0, so the first write that stores nothing ends the loop.
    std::int32_t retriesLeft = retrying ? kWriteRetryLimit : 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (positioned && done < length) {
        std::int32_t wrote = m->write(handle, bytes + done, length - done);
        if (wrote > 0) {
            // A partial write counts as progress: after 300 of 1000 bytes the next call passes
            // bytes + 300 and 700.
            done += wrote;
            continue;
        }
        if (retriesLeft-- <= 0) {
            VIREO_IO_REPORT("[File] write of <%s> failed after %d of %d bytes\n", object->path, done, length);
            break;
        }
        plat::os::sleepMilliseconds(kWriteRetrySleepMs);
    }
    m->close(handle);
    object->size = done;
    c->releaseFileObject(object);
    return positioned ? done : -1;
}

std::int32_t FileController::writeFile(const char* path, const void* data, std::int32_t length, std::int32_t offset,
                                       std::int32_t method) {
    return writeFileImpl(path, data, length, offset, method, false);
}

std::int32_t FileController::writeFileRetrying(const char* path, const void* data, std::int32_t length,
                                               std::int32_t offset, std::int32_t method) {
    return writeFileImpl(path, data, length, offset, method, true);
}

}  // namespace vireo::io
