// One use of one file: its joined path, the method that reads it, its handle and size, and
// for a file named by id the image info record the file lists gave. File objects come from
// a pool of 32 (FileController::createFileObjectBy...) and go back with releaseFileObject.
// Every size query, read, stream and cache copy of every file object takes the one
// process-wide file access lock, so reads never overlap.
#pragma once
#include <atomic>
#include <cstdint>

#include <app/common/io/FileList.h>

namespace vireo::io {

class FileStreamListener;
class IFileMemoryAllocator;
struct DirectoryEntry;

constexpr std::uint32_t kFilePathSize = 256;

// Asynchronous status values (the status is any negative open result after a failure).
constexpr std::int32_t kAsyncIdle = -1;
constexpr std::int32_t kAsyncInProgress = 0;
constexpr std::int32_t kAsyncOpened = 1;
constexpr std::int32_t kAsyncUnresolved = -2;

// Preload states.
constexpr std::int32_t kPreloadWanted = 0;
constexpr std::int32_t kPreloadHeld = 1;
constexpr std::int32_t kPreloadNone = -1;

class FileObject {
public:
    // Opens read-only (mode bit 1 asks for an asynchronous-style open). 0, or -1. An object
    // that is already open stops the program. A deferred object is bound first.
    std::int32_t open(std::int32_t mode);
    // 0, or -1 when not open.
    std::int32_t close();
    // Bytes, -1 when the file cannot be opened. Opens and closes it when not open.
    std::int64_t getSize();
    // Reads from offset to the end of the file, or count bytes when count is nonzero and
    // smaller. buffer null: memory from the object's allocator (or the default one).
    // Returns the buffer and *outCount = bytes read; null when not open (*outCount 0), when
    // nothing is left (*outCount untouched), or when a read failed or no memory was had
    // (*outCount -1; memory it allocated is released).
    void* read(std::int32_t* outCount, void* buffer, std::uint64_t offset, std::uint64_t count);
    // Bytes read into buffer, or -1. A null buffer stops the program.
    std::int64_t readAt(void* buffer, std::uint64_t offset, std::uint64_t count);
    // The method's stream of the whole file; -1 when not open.
    std::int32_t readStream(FileStreamListener* listener);
    std::int32_t exists();
    std::int32_t listDirectory(DirectoryEntry* entries, std::int32_t maxCount);

    char path[kFilePathSize] = {};
    std::int32_t handle = -1;
    std::int64_t size = -1;
    std::int32_t preloadState = kPreloadNone;
    void* cacheBlock = nullptr;
    std::int32_t deferredBind = 0;
    std::atomic<std::int32_t> asyncStatus{kAsyncIdle};
    std::uint32_t idLow = 0;
    std::uint32_t idHigh = 0;
    std::int32_t method = -1;
    FileImageInfo info;
    IFileMemoryAllocator* allocator = nullptr;

private:
    friend class FileController;
    void reset();
    std::int64_t readFromMethod(std::uint8_t* buffer, std::uint64_t offset, std::uint64_t count);
};

}  // namespace vireo::io
