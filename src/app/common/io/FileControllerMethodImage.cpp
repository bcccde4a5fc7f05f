/*
 * Reads entries packed inside image archives, either stored as they are or zlib-compressed. open
 * copies an entry's place and sizes into a handle record, and reads turn that record into
 * positions in an archive file reached through the plain file system method. Stored entries go
 * straight to the caller; compressed ones are cut into chunks and queued for the "ZDecode" thread,
 * while storedPass waits for its signal. Reads hold the handle lock from start to end, because
 * archive positions and the decode queue are shared between handles. Disk failures are retried
 * within a budget, and failed inflation repeats the whole pass.
 */
#include <app/common/io/FileControllerMethodImage.h>

#include <cstring>

#include <app/common/io/FileController.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/io/IoLocal.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/GlobalNew.h>
#include <util/lib_sys/LockedHeap.h>

namespace vireo::io {
namespace {

using ThreadUtil::MutexEx;

// Set near the end of construction and cleared in the destructor; atomic so that other threads can
// look the method up without a lock.
std::atomic<FileControllerMethodImage*> gImageMethod{nullptr};

// Holds the handle-table lock for a scope.
class HandleLock {
public:
    // The underlying lock can be taken again by its holder, so a locked method may call another
    // that locks.
    explicit HandleLock(FileControllerMethodImage* method) : method_(method) { method_->lock(); }
    ~HandleLock() { method_->unlock(); }
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;

private:
    FileControllerMethodImage* method_;
};

}  // namespace

FileControllerMethodImage* FileControllerMethodImage::instance() { return gImageMethod.load(); }

// The order matters: the work heap, both locks and the global pointer are ready before the thread
// starts, since the thread receives this object and may use them at once.
FileControllerMethodImage::FileControllerMethodImage(FileController* controller) : FileControllerMethod(controller) {
    workMemory_ = static_cast<unsigned char*>(allocateTagged(kZlibWorkSize, "Vireo.File.ZDecode"));
    if (!workMemory_) plat::os::fatal("FileControllerMethodImage: no memory for the zlib work heap");
    workHeap_ = LockedHeap::create(workMemory_, kZlibWorkSize, -1, false);
    MutexEx::prepare(&handleLock_);
    MutexEx::create(&handleLock_);
    MutexEx::prepare(&queueLock_);
    MutexEx::create(&queueLock_);
    gImageMethod.store(this);
    decodeThread_ = new AppThread;
    decodeThread_->start(decodeThreadEntry, 16384, reinterpret_cast<std::uintptr_t>(this), nullptr, "ZDecode", false,
                         plat::os::kPriorityHighest);
}

FileControllerMethodImage::~FileControllerMethodImage() {
    // The exit request comes before the semaphore release, so a thread sleeping on the semaphore
    // finds the request when it wakes. The locks and work memory go last because the thread uses
    // this object while it runs.
    decodeThread_->requestExit(false);
    ThreadUtil::releaseSemaphore(decodeThread_->wakeSemaphore, 1);
    decodeThread_->release();
    delete decodeThread_;
    gImageMethod.store(nullptr);
    MutexEx::destroy(&queueLock_);
    MutexEx::destroy(&handleLock_);
    ::operator delete(workMemory_);
}

// Ends the process instead of returning 0, so callers must pick another method for listing
// folders.
std::int32_t FileControllerMethodImage::listDirectory(const char*, DirectoryEntry*, std::int32_t,
                                                      const FileImageInfo*) {
    plat::os::fatal("FileControllerMethodImage::listDirectory: image archives cannot be listed");
}

std::int32_t FileControllerMethodImage::write(std::int32_t, const void*, std::int32_t) {
    plat::os::fatal("FileControllerMethodImage::write: image archives are read-only");
}

std::int32_t FileControllerMethodImage::selectSystemFolder(std::int32_t selector) {
    HandleLock lock(this);
    std::int32_t changed = selector_ != selector ? 1 : 0;
    selector_ = selector;
    return changed;
}

// Switches each "tarka_data/sys" in the path to or from its "2" form. Selector 1 turns
// "tarka_data/sys/a" into "tarka_data/sys2/a", and selector 0 turns it back. Running it again with
// the same selector changes nothing and returns 0.
std::int32_t FileControllerMethodImage::translatePath(char* path, std::int32_t capacity, std::int32_t selector) {
    if (!path || capacity <= 0) return 0;
    // The fallback is defaultSelector_, not the selector_ that selectSystemFolder stores.
    if (selector < 0) selector = defaultSelector_;
    static const char kSys[] = "tarka_data/sys";
    const std::int32_t sysLength = std::int32_t(sizeof kSys - 1);
    char out[1024];
    std::int32_t length = 0;
    for (std::int32_t i = 0; i < capacity && path[i] && length < std::int32_t(sizeof out) - 2;) {
        if (i + sysLength <= capacity && std::strncmp(path + i, kSys, std::size_t(sysLength)) == 0 &&
            length + sysLength + 1 < std::int32_t(sizeof out)) {
            std::memcpy(out + length, kSys, std::size_t(sysLength));
            length += sysLength;
            i += sysLength;
            if (selector != 0) {
                out[length++] = '2';
                if (i < capacity && path[i] == '2') ++i;  // already translated
            } else if (i < capacity && path[i] == '2') {
                // Selector 0 drops the "2" by stepping over it without copying.
                ++i;
            }
            continue;
        }
        out[length++] = path[i++];
    }
    out[length] = '\0';
    // The result is built aside so that a path that does not fit stays untouched.
    // "tarka_data/sys2/a" has 17 characters and needs a capacity of 18; with 17 the call returns
    // 0.
    if (length == 0 || length >= capacity || std::strcmp(out, path) == 0) return 0;
    std::memcpy(path, out, std::size_t(length) + 1);
    return 1;
}

// The entry comes from info; path is used just for messages and the mode is ignored. Needed values
// are copied into the record, so later calls do not need info.
std::int32_t FileControllerMethodImage::open(const char* path, std::int32_t, const FileImageInfo* info) {
    if (!info || info->slot < 0) return -1;
    HandleLock lock(this);
    if (!entryFitsArchive(*info)) {
        VIREO_IO_REPORT("[Image] entry <%s> (sector %x, %u bytes stored as %u) does not fit its archive\n",
                        path ? path : "", info->sector, info->size, info->storedSize);
        return -1;
    }
    // Takes the lowest free handle. Each handle is one bit of a 32-bit mask, so kHandleCount must
    // not exceed 32.
    for (std::int32_t h = 0; h < kHandleCount; ++h) {
        if (openBits_ & (1u << h)) continue;
        openBits_ |= 1u << h;
        ++openCount_;
        OpenHandle& record = handles_[h];
        record.slot = info->slot;
        record.sector = info->sector;
        record.size = info->size;
        record.storedSize = info->storedSize;
        record.position = 0;
        // Clears a decode failure left by the handle's previous user.
        record.restart.store(0);
        const char* named = path ? path : "";
        debugPrintf("opened by img [%s]\n", controller() ? controller()->pathInDataFolder(named) : named);
        return h;
    }
    VIREO_IO_REPORT("[Image] all %d image handles are open; <%s> not opened\n", kHandleCount, path ? path : "");
    return -1;
}

// The list is outside data: its numbers must not make a reader allocate or wait for bytes
// the archive cannot hold. An archive that is not open is left to the reads, which fail.
bool FileControllerMethodImage::entryFitsArchive(const FileImageInfo& info) {
    std::int32_t retry = 0;
    std::int32_t image = controller()->getImageHandle(info.slot, &retry);
    if (image < 0) return true;
    // This moves the archive's file position, which other handles on the same archive share. Reads
    // therefore seek again before they start.
    std::int64_t archiveSize = controller()->getMethod(kMethodFileSystem)->seek(image, 0, kSeekEnd);
    if (archiveSize < 0) return true;
    // Computed in 64 bits so that a large sector number cannot wrap and pass the test. Sector 3
    // with 100 stored bytes needs an archive of at least 3 * kImageSectorSize + 100 bytes.
    const std::uint64_t end = std::uint64_t(info.sector) * kImageSectorSize + info.storedSize;
    if (end > std::uint64_t(archiveSize)) return false;
    // Equal sizes mean the entry is not compressed. Otherwise the inflated size must stay within
    // what the stored bytes could plausibly produce: 10 stored bytes allow at most 10 *
    // kMaxInflateRatio + kInflateSlack.
    return info.size == info.storedSize ||
           std::uint64_t(info.size) <= std::uint64_t(info.storedSize) * kMaxInflateRatio + kInflateSlack;
}

void FileControllerMethodImage::close(std::int32_t handle) {
    if (handle < 0 || handle >= kHandleCount) return;
    HandleLock lock(this);
    // Testing the bit first makes a second close harmless to openCount_.
    if (openBits_ & (1u << handle)) {
        openBits_ &= ~(1u << handle);
        --openCount_;
    }
}

// Call with the handle lock held, and use the pointer only while holding it: after a close the
// same record can serve another file. An open handle without a slot is fatal because open refuses
// negative slots.
FileControllerMethodImage::OpenHandle* FileControllerMethodImage::handleRecord(std::int32_t handle) {
    if (handle < 0 || handle >= kHandleCount || !(openBits_ & (1u << handle))) return nullptr;
    OpenHandle* record = &handles_[handle];
    if (record->slot < 0) plat::os::fatal("FileControllerMethodImage: handle %d has no list slot", handle);
    return record;
}

// Positions count bytes of the unpacked entry. Seeking to the end only reports the size and leaves
// the position where it was. An offset past the end is accepted, and later reads then find nothing
// left.
std::int64_t FileControllerMethodImage::seek(std::int32_t handle, std::int64_t offset, std::int32_t whence) {
    if (handle < 0) return handle;
    HandleLock lock(this);
    OpenHandle* record = handleRecord(handle);
    if (!record) return -1;
    if (whence == kSeekEnd) return record->size;
    if (whence != kSeekBegin) plat::os::fatal("FileControllerMethodImage::seek: only from the start or the end");
    if (offset < 0) return -1;
    // Checks that the archive can be reached before the new position is stored; reads do their own
    // seek later.
    std::int64_t disk = seekDisk(*record, std::uint64_t(record->sector) * kImageSectorSize + std::uint64_t(offset));
    if (disk < 0) return disk;
    record->position = std::uint64_t(offset);
    return offset;
}

// Being in the image list is enough; the archive itself is not touched.
std::int32_t FileControllerMethodImage::exists(const char*, const FileImageInfo* info) {
    return (info && info->slot >= 0) ? 1 : 0;
}

void FileControllerMethodImage::lock() { MutexEx::lock(&handleLock_); }

void FileControllerMethodImage::unlock() { MutexEx::unlock(&handleLock_); }

std::int32_t FileControllerMethodImage::tryLock() {
    // The owner-tracking lock has no try form; a recursive take by the holder always
    // succeeds, and other threads wait, which callers of tryLock accept as success.
    MutexEx::lock(&handleLock_);
    return 1;
}

std::int64_t FileControllerMethodImage::seekDisk(const OpenHandle& record, std::uint64_t diskPosition) {
    std::int32_t retry = 0;
    std::int32_t image = controller()->getImageHandle(record.slot, &retry);
    if (image < 0) return -1;
    return controller()->getMethod(kMethodFileSystem)->seek(image, std::int64_t(diskPosition), kSeekBegin);
}

// Returns the full length or -1, never a part. The caller must already have sought to
// diskPosition, which is used here only to find the place again after a failure. retriesLeft
// belongs to the caller and is shared by the calls of one read, so a long file gets no fresh
// budget for each chunk.
std::int32_t FileControllerMethodImage::readDisk(const OpenHandle& record, std::uint64_t diskPosition,
                                                 std::uint8_t* buffer, std::int32_t length,
                                                 std::int32_t* retriesLeft) {
    std::int32_t retry = 0;
    std::int32_t image = controller()->getImageHandle(record.slot, &retry);
    FileControllerMethod* fs = controller()->getMethod(kMethodFileSystem);
    std::int32_t done = 0;
    while (done < length) {
        std::int32_t got = image < 0 ? -1 : fs->read(image, buffer + done, length - done);
        if (got > 0) {
            done += got;
            continue;
        }
        // A retry needs both the controller's retry flag for this archive and some budget left.
        if (!retry || *retriesLeft <= 0) return -1;
        --*retriesLeft;
        plat::os::sleepMilliseconds(kReadRetrySleepMs);
        image = controller()->getImageHandle(record.slot, &retry);
        // The handle may have changed, so the position is set again past the bytes already held:
        // start 4096 with 1000 bytes done gives 5096. If no handle came back, the next round fails
        // and uses up another retry.
        if (image >= 0) fs->seek(image, std::int64_t(diskPosition) + done, kSeekBegin);
    }
    return done;
}

// Giving up always raises readError_, but a success lowers it only when the controller no longer
// reports the archive as one to retry.
void FileControllerMethodImage::noteReadOutcome(const OpenHandle& record, bool gaveUp) {
    if (gaveUp) {
        readError_.store(1);
        return;
    }
    std::int32_t retry = 0;
    controller()->getImageHandle(record.slot, &retry);
    if (!retry) readError_.store(0);
}

// Returns only a non-zero answer and waits without limit on zero. Callers hold the handle lock, so
// a listener that delays also holds up other users of image handles.
std::int32_t FileControllerMethodImage::beginListener(FileStreamListener* listener, std::int32_t length) {
    for (;;) {
        std::int32_t answer = listener->onBegin(controller(), length);
        if (answer != 0) return answer;
        plat::os::sleepMilliseconds(kBeginRetrySleepMs);
    }
}

// Sends the whole stored entry through the decode thread once, into destination or to the
// listener. It starts at the first stored byte even for a read in the middle, since a zlib stream
// cannot be entered partway; skip carries the position instead. gaveUp separates a disk failure,
// which callers do not repeat, from a failed decode, which they do.
bool FileControllerMethodImage::storedPass(OpenHandle* record, std::uint8_t* destination,
                                           std::int32_t destinationSize, std::uint32_t skip,
                                           FileStreamListener* listener, std::int32_t* retriesLeft, bool* gaveUp) {
    *gaveUp = false;
    record->restart.store(0);
    const std::uint64_t start = std::uint64_t(record->sector) * kImageSectorSize;
    if (seekDisk(*record, start) < 0) {
        *gaveUp = true;
        return false;
    }
    int ticket = decodeDone_.acquire();
    if (ticket < 0) return false;
    QueueEntry entry;
    entry.destination = destination;
    entry.destinationSize = destinationSize;
    entry.listener = listener;
    entry.record = record;
    entry.skip = skip;
    std::uint32_t done = 0;
    std::int32_t pushed = 0;
    bool complete = false;
    while (done < record->storedSize) {
        if (record->restart.load()) break;  // "ZDecode" already failed this pass
        std::uint32_t want = record->storedSize - done < kChunkSize ? record->storedSize - done : kChunkSize;
        auto* chunk = static_cast<std::uint8_t*>(controller()->allocateStreamBuffer(0, want));
        if (readDisk(*record, start + done, chunk, std::int32_t(want), retriesLeft) != std::int32_t(want)) {
            // This chunk was never queued, so it is freed here; queued chunks are left to the
            // decoding side.
            controller()->freeStreamBuffer(0, chunk);
            *gaveUp = true;
            break;
        }
        done += want;
        // first and more frame the stream for the decoder. For an entry of two and a half chunks
        // the pairs are 1/1, 0/1 and 0/0.
        entry.first = pushed == 0 ? 1 : 0;
        entry.more = done < record->storedSize ? 1 : 0;
        entry.length = std::int32_t(want);
        entry.chunk = chunk;
        pushEntry(entry);
        ++pushed;
        complete = entry.more == 0;
    }
    if (pushed > 0) {
        // The last queued chunk promised more, so without a closing entry the decoder would keep
        // waiting for it and the wait below would not end.
        if (!complete) {
            // Tell "ZDecode" that no further chunk of this entry comes.
            QueueEntry abort = entry;
            abort.first = 0;
            abort.more = 0;
            abort.length = 0;
            abort.chunk = nullptr;
            abort.aborted = 1;
            pushEntry(abort);
        }
        // "ZDecode" writes into the destination until it signals; never return before.
        decodeDone_.wait(ticket);
    } else if (record->storedSize == 0) {
        record->restart.store(1);  // a zlib stream is never empty
    }
    decodeDone_.release(ticket);
    // Reaching the last chunk is not enough: the decoder may still have set restart while working
    // through the queue, so the flag is read after the wait.
    return !*gaveUp && complete && record->restart.load() == 0;
}

// Returns the bytes placed in buffer, 0 at the end of the entry, or -1. The position moves only
// after success, so a failed read can be tried again from the same place.
std::int32_t FileControllerMethodImage::read(std::int32_t handle, void* buffer, std::int32_t length) {
    if (handle < 0) return handle;
    HandleLock lock(this);
    OpenHandle* record = handleRecord(handle);
    if (!record) return -1;
    if (length < 0 || (length > 0 && !buffer)) return -1;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint64_t left = record->position < record->size ? record->size - record->position : 0;
    // With size 1000, position 300 and length 900, left is 700 and so is want. The cast is reached
    // only when left is no larger than length, so it fits.
    std::int32_t want = std::uint64_t(length) < left ? length : std::int32_t(left);
    std::int32_t retriesLeft = kReadRetryLimit;

    if (record->size == record->storedSize) {
        std::uint64_t disk = std::uint64_t(record->sector) * kImageSectorSize + record->position;
        if (want == 0) return 0;
        std::int64_t sought = seekDisk(*record, disk);
        if (sought < 0) return std::int32_t(sought);
        std::int32_t got = readDisk(*record, disk, out, want, &retriesLeft);
        noteReadOutcome(*record, got < 0);
        if (got < 0) {
            VIREO_IO_REPORT("too many I/O error2\n");
            return -1;
        }
        record->position += std::uint64_t(got);
        return got;
    }

    if (want == 0) return 0;
    // Checked before the passes because the chunks of two entries must not mix in the queue.
    if (!queueEmpty()) return -1;
    for (std::int32_t pass = 0; pass < kMaxStoredPasses; ++pass) {
        if (pass > 0) restartCount_.fetch_add(1);
        bool gaveUp = false;
        // Each call decodes from the start of the entry again, so many small reads of a compressed
        // file cost far more than one large read. The disk retry budget carries over from pass to
        // pass.
        if (storedPass(record, out, want, std::uint32_t(record->position), nullptr, &retriesLeft, &gaveUp)) {
            noteReadOutcome(*record, false);
            record->position += std::uint64_t(want);
            return want;
        }
        if (gaveUp) {
            noteReadOutcome(*record, true);
            VIREO_IO_REPORT("too many I/O error3\n");
            return -1;
        }
    }
    VIREO_IO_REPORT("[Image] compressed entry at sector %u failed to inflate on %d passes\n", record->sector,
                    kMaxStoredPasses);
    return -1;
}

// A stored entry is streamed from the current position for up to length bytes, and the position
// advances. A compressed entry is delivered whole: length and position are ignored and the
// position stays put.
std::int32_t FileControllerMethodImage::readStream(std::int32_t handle, FileStreamListener* listener,
                                                   std::int32_t length) {
    if (handle < 0) return handle;
    HandleLock lock(this);
    OpenHandle* record = handleRecord(handle);
    if (!record) return -1;
    std::int32_t result = -1;
    std::int32_t retriesLeft = kReadRetryLimit;
    std::uint64_t start = std::uint64_t(record->sector) * kImageSectorSize;

    if (record->size == record->storedSize) {
        std::uint64_t left = record->position < record->size ? record->size - record->position : 0;
        // A negative length means everything up to the end of the entry.
        if (length < 0 || std::uint64_t(length) > left) length = std::int32_t(left);
        // The seek comes before onBegin, so an unreachable archive is reported before the listener
        // is asked to start.
        if (seekDisk(*record, start + record->position) < 0) {
            listener->onError(kStreamErrorSeek);
        } else if (beginListener(listener, length) < 0) {
            listener->onError(kStreamErrorBeginPlain);
        } else {
            std::int32_t done = 0;
            result = 0;
            while (done < length) {
                std::int32_t want = length - done < std::int32_t(kChunkSize) ? length - done : std::int32_t(kChunkSize);
                auto* chunk = static_cast<std::uint8_t*>(controller()->allocateStreamBuffer(0, std::uint32_t(want)));
                std::int32_t got = readDisk(*record, start + record->position, chunk, want, &retriesLeft);
                if (got <= 0) {
                    controller()->freeStreamBuffer(0, chunk);
                    noteReadOutcome(*record, true);
                    VIREO_IO_REPORT("too many I/O error0\n");
                    listener->onError(kStreamErrorRead);
                    // Replaces the running count, so the caller gets -1 even though earlier chunks
                    // were delivered.
                    result = -1;
                    break;
                }
                noteReadOutcome(*record, false);
                // Hands the chunk to the listener; it is not freed here afterwards.
                listener->onData(chunk, done, got);
                record->position += std::uint64_t(got);
                done += got;
                result = done;
            }
        }
        listener->onEnd();
        return result;
    }

    if (!queueEmpty()) {
        listener->onError(kStreamErrorQueueBusy);
        listener->onEnd();
        return -1;
    }
    std::int32_t code = kStreamErrorDecode;
    for (std::int32_t pass = 0; pass < kMaxStoredPasses; ++pass) {
        if (pass > 0) restartCount_.fetch_add(1);
        // Asked again on every pass, because a failed pass may already have delivered data and the
        // listener has to start over from offset 0.
        if (beginListener(listener, std::int32_t(record->size)) < 0) {
            code = kStreamErrorBeginStored;
            break;
        }
        bool gaveUp = false;
        if (storedPass(record, nullptr, 0, 0, listener, &retriesLeft, &gaveUp)) {
            noteReadOutcome(*record, false);
            result = std::int32_t(record->size);
            break;
        }
        if (gaveUp) {
            noteReadOutcome(*record, true);
            VIREO_IO_REPORT("too many I/O error1\n");
            code = kStreamErrorRead;
            break;
        }
    }
    // The error is reported once, after the last pass; failed passes that are repeated are not
    // announced through onError here.
    if (result < 0) listener->onError(code);
    listener->onEnd();
    return result;
}

}  // namespace vireo::io
