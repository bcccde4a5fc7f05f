// The three small interfaces of file access: who supplies the memory of a whole-file load,
// who receives streamed data, and who takes stream buffers back.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::io {

// Takes back a buffer that a stream handed to a listener.
class IFileStreamBufferAllocator {
public:
    virtual void releaseStreamBuffer(void* buffer) = 0;
    virtual ~IFileStreamBufferAllocator() = default;
};

// Supplies the memory of a whole-file load; allocate returns null on failure.
class IFileMemoryAllocator {
public:
    virtual void* allocate(std::size_t size) = 0;
    virtual void release(void* pointer) = 0;
    virtual ~IFileMemoryAllocator() = default;
};

// Global operator new and delete ("Vireo.Global"); one static instance serves every file
// object that has no allocator of its own.
class FileMemoryAllocatorDefault : public IFileMemoryAllocator {
public:
    void* allocate(std::size_t size) override;
    void release(void* pointer) override;
    static FileMemoryAllocatorDefault* instance();
};

// Listener error codes.
constexpr std::int32_t kStreamErrorRead = -100;           // a disk read failed for good
constexpr std::int32_t kStreamErrorBeginStored = -101;    // onBegin refused a compressed entry
constexpr std::int32_t kStreamErrorBeginPlain = -102;     // onBegin refused a plain entry
constexpr std::int32_t kStreamErrorSeek = -103;           // seeking to the entry failed
constexpr std::int32_t kStreamErrorDecode = -104;         // a compressed entry failed to inflate on every pass
constexpr std::int32_t kStreamErrorQueueBusy = -113;      // the decode queue still held entries

// Receives a stream. Calls come in the order onBegin (repeated while it answers 0, and
// again before each re-read of a compressed entry), onData..., at most one onError, and
// always onEnd last. onData runs on the reading thread for plain entries and files, on
// "ZDecode" for compressed entries. The listener owns each buffer it is given and must
// give it back through the allocator's releaseStreamBuffer soon: the pools are small and
// the next chunk waits for room.
class FileStreamListener {
public:
    // > 0 starts the transfer; 0: not ready, asked again after 100 ms; < 0 refuses.
    virtual std::int32_t onBegin(IFileStreamBufferAllocator* allocator, std::int32_t totalLength) = 0;
    // offset: position of the chunk in the file's (decompressed) content.
    virtual void onData(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) = 0;
    virtual void onEnd() = 0;
    virtual void onError(std::int32_t code) = 0;
    // Removes every entry of this listener still waiting in the decode queue.
    virtual ~FileStreamListener();
};

}  // namespace vireo::io
