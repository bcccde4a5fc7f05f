#include <app/common/loader/TextureStreamReadListener.h>

#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/DebugLog.h>

#include "LoaderLocal.h"
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <cstring>

namespace vireo::loader {

namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

constexpr std::uint32_t kRolePlanner = 21;
constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::uint32_t kIntervalFallbackMs = 16;

std::uint64_t gCopySemaphore = 0;
void (*gIntervalWait)(std::int32_t) = nullptr;
ISoundMemoryBank* gSoundBank = nullptr;
StreamSpace* gSoundSpace = nullptr;

std::int32_t roundUp128(std::int32_t size) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(size) + kStreamAlignment - 1) &
                                     ~(kStreamAlignment - 1));
}

std::uint32_t readBe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}
std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
void writeLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

struct Guard {
    explicit Guard(ThreadUtil::MutexEx* m) : mutex(m) { ThreadUtil::MutexEx::lock(mutex); }
    ~Guard() { ThreadUtil::MutexEx::unlock(mutex); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ThreadUtil::MutexEx* mutex;
};

}  // namespace

void setCopySemaphore(std::uint64_t semaphore) {
    gCopySemaphore = semaphore;
}

void setIntervalWait(void (*wait)(std::int32_t intervals)) {
    gIntervalWait = wait;
}

void waitLoaderInterval() {
    if (gIntervalWait) {
        gIntervalWait(1);
    } else {
        plat::os::sleepMilliseconds(kIntervalFallbackMs);
    }
}

void setSoundMemoryBank(ISoundMemoryBank* bank) {
    gSoundBank = bank;
}

void runCopyJob(const CopyJob& job) {
    if (gCopySemaphore) ThreadUtil::waitHandle(gCopySemaphore);
    if (job.handle && job.data) {
        io::FileController* controller = io::FileController::instance();
        // Inside the copy section the memory manager moves no block.
        if (controller) controller->beginUse();
        auto* base = static_cast<std::uint8_t*>(job.handle->Lock());
        if (job.fromHandle) {
            std::memcpy(job.data, base + job.destOffset, static_cast<std::size_t>(job.size));
        } else {
            std::memcpy(base + job.destOffset, job.data, static_cast<std::size_t>(job.size));
        }
        job.handle->Unlock();
        if (controller) controller->endUse();
    }
    if (gCopySemaphore) ThreadUtil::releaseSemaphore(gCopySemaphore, 1);
}

// --- TextureStreamReadListener ---

TextureStreamReadListener::TextureStreamReadListener(std::int32_t category, std::uint64_t fileId, StreamHandle* handle)
    : handle_(handle), category_(category), fileId_(fileId) {
    if (handle_) handleSize_ = static_cast<std::int32_t>(handle_->GetSize());
}

StreamSpace* TextureStreamReadListener::memorySpace() {
    return Alt::GetResourceSeparateHeap();
}

std::int32_t TextureStreamReadListener::onBegin(io::IFileStreamBufferAllocator* allocator, std::int32_t totalLength) {
    const std::int32_t answer = allocateHandle(roundUp128(totalLength));
    if (answer > 0) stream_ = allocator;
    // 0 would make the controller ask again; a full area was waited out before the read.
    return answer > 0 ? answer : -1;
}

void TextureStreamReadListener::giveBack(std::uint8_t* buffer) {
    if (stream_ && buffer) stream_->releaseStreamBuffer(buffer);
}

void TextureStreamReadListener::copyChunk(const std::uint8_t* data, std::int32_t offset, std::int32_t size) {
    if (!handle_ || size <= 0) return;
    const std::int32_t dest = offset + offsetBase_;
    if (dest < 0 || dest > handleSize_ || size > handleSize_ - dest) {
        VIREO_LOADER_REPORT(kRoleProgrammer,
                         "[Loader] stream chunk at %d (%d bytes) does not fit the block of %d bytes", dest, size,
                         handleSize_);
        return;
    }
    CopyJob job{dest, size, false, handle_, const_cast<std::uint8_t*>(data)};
    runCopyJob(job);
    // The block is sized in multiples of 128: the tail of the last chunk's rounding is cleared
    // instead of being filled from beyond the chunk.
    const std::int32_t roundedEnd = std::min(dest + roundUp128(size), handleSize_);
    if (roundedEnd > dest + size) {
        auto* base = static_cast<std::uint8_t*>(handle_->Lock());
        std::memset(base + dest + size, 0, static_cast<std::size_t>(roundedEnd - dest - size));
        handle_->Unlock();
    }
}

void TextureStreamReadListener::onData(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) {
    copyChunk(buffer, offset, length);
    giveBack(buffer);
}

std::int32_t TextureStreamReadListener::allocateHandle(std::int32_t size) {
    StreamSpace* space = memorySpace();
    if (!space || size == 0) return -1;
    if (handle_) return 1;
    StreamHandle* h = space->AllocateHandle(static_cast<std::size_t>(size), kStreamAlignment, label_);
    if (!h) return 0;
    h->Lock();  // pinned while it is filled
    handle_ = h;
    handleSize_ = size;
    charged_ = true;
    if (AppGameMemoryStateChecker* checker = loaderMemoryChecker()) checker->addVideoMemory(category_, size);
    return 1;
}

std::int32_t TextureStreamReadListener::fileSize() {
    if (fileId_ == kNoneFileId) return 0;
    const std::int64_t size = io::FileController::sizeById(fileId_);
    return size > 0x7fffffff ? 0x7fffffff : static_cast<std::int32_t>(size);
}

std::int32_t TextureStreamReadListener::preAllocHandle() {
    if (fileId_ == kNoneFileId) return -1;
    const std::int32_t size = fileSize();
    if (size <= 0) return -1;
    const std::int32_t rounded = roundUp128(size);
    StreamSpace* space = memorySpace();
    if (space && space->GetSize() != 0 && static_cast<std::size_t>(rounded) > space->GetSize()) {
        // No amount of waiting makes room for more than the whole area.
        VIREO_LOADER_REPORT(kRolePlanner,
                         "Resourceエリアが満杯で、ファイル読み込みの為のハンドルが取得できない %s:%d",
                         "vireo::loader::TextureStreamReadListener::preAllocHandle", 54);
        return 0;
    }
    for (;;) {
        const std::int32_t answer = allocateHandle(rounded);
        if (answer != 0) return answer;
        if (noWait_) return 0;
        VIREO_LOADER_REPORT(kRolePlanner,
                         "Resourceエリアが満杯で、ファイル読み込みの為のハンドルが取得できない %s:%d",
                         "vireo::loader::TextureStreamReadListener::preAllocHandle", 54);
        waitLoaderInterval();
    }
}

void TextureStreamReadListener::read() {
    if (cancelled_ || !handle_) return;
    io::FileController::readStreamById(static_cast<std::uint32_t>(fileId_), static_cast<std::uint32_t>(fileId_ >> 32),
                                       this, -1);
}

void TextureStreamReadListener::attachHandle(StreamHandle* handle) {
    handle_ = handle;
    charged_ = false;
    handleSize_ = handle ? static_cast<std::int32_t>(handle->GetSize()) : 0;
}

void TextureStreamReadListener::attachHandleLocked(StreamHandle* handle) {
    if (handle) handle->Lock();
    attachHandle(handle);
}

void TextureStreamReadListener::unlockHandle() {
    if (handle_) handle_->Unlock();
}

void TextureStreamReadListener::releaseHandle() {
    if (!handle_) return;
    // Only a block this listener reserved was charged; an attached one is its owner's.
    if (charged_)
        if (AppGameMemoryStateChecker* checker = loaderMemoryChecker()) checker->addVideoMemory(category_, -handleSize_);
    if (StreamSpace* space = handle_->GetSpace()) space->FreeHandle(handle_);
    handle_ = nullptr;
    handleSize_ = 0;
    charged_ = false;
}

// --- VideoMemoryLoadListener ---

VideoMemoryLoadListener::VideoMemoryLoadListener(std::uint64_t fileId, ILoadVideoMemoryListener* client)
    : TextureStreamReadListener(kSoundCategory, fileId, nullptr), client_(client) {
    label_ = "Vireo.Resource.Sound";
}

StreamSpace* VideoMemoryLoadListener::memorySpace() {
    return gSoundSpace ? gSoundSpace : Varn::Kiva::Engine::Memory::GetSoundSpace();
}

void setSoundStreamSpace(StreamSpace* space) {
    gSoundSpace = space;
}

void VideoMemoryLoadListener::onData(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) {
    if (!entriesDone_ && !handle_) {
        if (client_) client_->onNoHandle();
        giveBack(buffer);
        return;
    }
    if (fileId_ != kNoneFileId) copyChunk(buffer, offset, length);
    giveBack(buffer);
    if (offset == received_ && length > 0) received_ += length;
    if (!entriesDone_ && received_ > 0) processEntries(received_);
}

void VideoMemoryLoadListener::processEntries(std::int32_t size) {
    if (entriesDone_ || !handle_) return;
    if (size < static_cast<std::int32_t>(16)) return;
    auto* base = static_cast<std::uint8_t*>(handle_->Lock());
    if (std::memcmp(base, "XKQ", 3) != 0) {
        entriesDone_ = true;  // not a package: nothing to cut
        handle_->Unlock();
        return;
    }
    const std::uint32_t state = readLe32(base + 8);
    const bool native = (state >> 16) != 0;
    const std::uint32_t count = native ? readLe32(base + 4) : readBe32(base + 4);
    const std::uint64_t tableEnd = 16 + std::uint64_t(count) * 32;
    if (tableEnd > static_cast<std::uint64_t>(handleSize_)) {
        VIREO_LOADER_REPORT(kRoleProgrammer,
                         "[Loader] sound package of %u entries does not fit its %d bytes", count, handleSize_);
        entriesDone_ = true;
        handle_->Unlock();
        return;
    }
    if (tableEnd > static_cast<std::uint64_t>(size)) {
        handle_->Unlock();  // the table is not all here yet: the next chunk tries again
        return;
    }
    entriesDone_ = true;
    // The table in native order with only the "converted" half of the state word set: a
    // reader relocates the block's copy again to the same entries.
    if (!native) {
        writeLe32(base + 4, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t* row = base + 16 + 32 * i;
            writeLe32(row + 16, readBe32(row + 16));
            writeLe32(row + 20, readBe32(row + 20));
        }
    }
    writeLe32(base + 8, 0x00010000);
    struct Entry {
        FixedName name;
        std::uint32_t offset, size;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* row = base + 16 + 32 * i;
        Entry e{};
        std::memcpy(e.name.chars, row, 15);
        e.name.chars[15] = 0;
        e.offset = readLe32(row + 16);
        e.size = readLe32(row + 20);
        if (e.offset == 0 || e.size == 0 || static_cast<std::int32_t>(e.size) <= 0) continue;
        // An entry over the header or the table would hand its reader the package's own rows.
        if (e.offset < tableEnd) {
            VIREO_LOADER_REPORT(kRoleProgrammer, "[Loader] sound package entry <%s> at %u lies in its header and table",
                                e.name.c_str(), e.offset);
            if (client_) client_->onEntryFailed(e.name);
            continue;
        }
        if (std::uint64_t(e.offset) + e.size > static_cast<std::uint64_t>(handleSize_)) {
            if (client_) client_->onEntryFailed(e.name);
            continue;
        }
        StreamHandle* sub = handle_->CreateSubHandle(e.offset, e.size, 16, "Vireo.Resource.Sound");
        if (!client_) continue;
        if (sub) {
            client_->onEntryLoaded(e.name, sub);
        } else {
            client_->onEntryFailed(e.name);
        }
    }
    handle_->Unlock();
}

StreamHandle* LoadSoundResource2VideoMemory(AsyncLoaderManager* manager, std::uint64_t fileId,
                                            ILoadVideoMemoryListener* client, StreamHandle* existing) {
    VideoMemoryLoadListener listener(fileId, client);
    if (existing) {
        listener.attachHandle(existing);
        listener.processEntries(listener.handleSize());
        return nullptr;
    }
    StreamHandle* handle = nullptr;
    {
        Guard guard(manager->registrationLock());
        if (gSoundBank) gSoundBank->makeRoom(static_cast<std::uint32_t>(listener.fileSize()));
        const std::int32_t reserved = listener.preAllocHandle();
        if (reserved < 0) {
            if (client) client->onNoFile();
        } else if (reserved == 0) {
            if (client) client->onNoMemory();
        } else {
            listener.read();
            handle = listener.handle();
        }
    }
    if (handle) {
        if (gSoundBank) gSoundBank->recordHandle(handle);
        handle->Unlock();
    }
    return handle;
}

}  // namespace vireo::loader
