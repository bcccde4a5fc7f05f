// Streams a file straight into a movable block of a separate heap (128-byte aligned, sized
// in multiples of 128, charged to the video-memory budget of its category): preAllocHandle
// reserves the block (waiting out a full area interval by interval unless noWait), read
// streams the file through the file controller, and every chunk is copied once through the
// application's copy service (one copy at a time, inside the file controller's copy section).
// VideoMemoryLoadListener also cuts an XKQ sound package into one sub-block per entry.
// Reads run on loader threads.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/sound/SoundPackageStream.h>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
class ISpace;
}  // namespace Varn::Kiva::Engine::Memory::Alternative

namespace vireo::loader {

class AsyncLoaderManager;
using StreamSpace = Varn::Kiva::Engine::Memory::Alternative::ISpace;

constexpr std::uint32_t kStreamAlignment = 128;
constexpr std::int32_t kSoundCategory = 10;

// The application's copy service: its one-count semaphore (0: copies are not serialised,
// for tools and tests) and the wait for the main thread's next interval (null: a 16 ms sleep
// on the platform clock). Set at start-up.
void setCopySemaphore(std::uint64_t semaphore);
void setIntervalWait(void (*wait)(std::int32_t intervals));
void waitLoaderInterval();

// One copy between a chunk and a movable block: size bytes at destOffset, from data into the
// block, or from the block into data with fromHandle. Runs under the copy semaphore and the
// file controller's copy section, with the block pinned.
struct CopyJob {
    std::int32_t destOffset;
    std::int32_t size;
    bool fromHandle;
    StreamHandle* handle;
    void* data;
};
void runCopyJob(const CopyJob& job);

class TextureStreamReadListener : public io::FileStreamListener {
public:
    TextureStreamReadListener(std::int32_t category, std::uint64_t fileId, StreamHandle* handle);
    ~TextureStreamReadListener() override = default;

    // The stream hooks: onBegin reserves the block (allocateHandle) and remembers the stream;
    // onData copies one chunk and gives the buffer back.
    std::int32_t onBegin(io::IFileStreamBufferAllocator* allocator, std::int32_t totalLength) override;
    void onData(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) override;
    void onEnd() override {}
    void onError(std::int32_t code) override { error_ = code; }
    void cancel() { cancelled_ = true; }

    // The space the block comes from: the resource separate heap.
    virtual StreamSpace* memorySpace();

    // -1 without a space or for size 0; 1 when a block is already set; 0 when the space is
    // full; else 1 with a pinned block of size bytes charged to the budget.
    std::int32_t allocateHandle(std::int32_t size);
    // 0 for the none id, else the file's size (0 or less when absent).
    std::int32_t fileSize();
    // -1: no file; 0: no block (noWait, or a file larger than the whole space); 1: reserved.
    std::int32_t preAllocHandle();
    // Streams the file into the reserved block; nothing when cancelled or without a block.
    void read();

    void attachHandle(StreamHandle* handle);
    void attachHandleLocked(StreamHandle* handle);
    void unlockHandle();
    // Frees the block through its space and gives back the video charge it took, when
    // this listener reserved it (an attached block is charged by its owner).
    void releaseHandle();

    StreamHandle* handle() const { return handle_; }
    std::int32_t handleSize() const { return handleSize_; }
    std::int32_t streamError() const { return error_; }
    void setNoWait(bool on) { noWait_ = on; }
    void setLabel(const char* label) { label_ = label; }

protected:
    // The chunk's own bytes into the block; the rest of its 128-byte rounding is cleared.
    void copyChunk(const std::uint8_t* data, std::int32_t offset, std::int32_t size);
    void giveBack(std::uint8_t* buffer);

    StreamHandle* handle_ = nullptr;
    io::IFileStreamBufferAllocator* stream_ = nullptr;
    const char* label_ = nullptr;
    std::int32_t category_;
    std::int32_t handleSize_ = 0;
    std::int32_t offsetBase_ = 0;
    std::uint64_t fileId_;
    bool cancelled_ = false;
    bool noWait_ = false;
    bool charged_ = false;  // the block was reserved here and charged to the budget
    std::int32_t error_ = 0;
};

// A sound resource (category 10, "Vireo.Resource.Sound") from sound memory. Every chunk is
// copied; once the header and entry table are all in the block, the table is turned into
// native order (the package stays unrelocated: a reader relocates it again) and each entry
// with data becomes a sub-block, or onEntryFailed when it does not lie inside the block.
class VideoMemoryLoadListener : public TextureStreamReadListener {
public:
    VideoMemoryLoadListener(std::uint64_t fileId, ILoadVideoMemoryListener* client);
    void onData(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) override;
    StreamSpace* memorySpace() override;
    // The entry pass over a block that already holds the package (size bytes).
    void processEntries(std::int32_t size);
    bool entriesDone() const { return entriesDone_; }

private:
    ILoadVideoMemoryListener* client_;
    bool entriesDone_ = false;
    std::int32_t received_ = 0;  // contiguous bytes from the start
};

// The bank that sound packages make room in (null: nothing to make room in).
void setSoundMemoryBank(ISoundMemoryBank* bank);
// The space sound packages stream into (null: the engine's SoundSpace).
void setSoundStreamSpace(StreamSpace* space);

// A sound package into sound memory under the manager's registrationLock; the unlocked block
// (the caller owns it), or null. With an existing block only its entries are announced.
StreamHandle* LoadSoundResource2VideoMemory(AsyncLoaderManager* manager, std::uint64_t fileId,
                                            ILoadVideoMemoryListener* client, StreamHandle* existing);

}  // namespace vireo::loader
