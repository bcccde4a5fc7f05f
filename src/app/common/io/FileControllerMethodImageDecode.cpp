// The decode queue and the "ZDecode" thread of the image method.
#include <zlib.h>

#include <cstring>

#include <app/common/io/FileController.h>
#include <app/common/io/FileControllerMethodImage.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/io/IoLocal.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/LockedHeap.h>

namespace vireo::io {
namespace {

using ThreadUtil::MutexEx;

voidpf allocateWork(voidpf opaque, uInt count, uInt size) {
    auto* heap = static_cast<LockedHeap*>(opaque);
    std::uint64_t bytes = std::uint64_t(count) * size;
    void* p = bytes <= 0x7FFFFFFF ? heap->allocate(std::int32_t(bytes)) : nullptr;
    if (!p) plat::os::fatal("ZDecode: the %u-byte zlib work memory is exhausted", FileControllerMethodImage::kZlibWorkSize);
    std::memset(p, 0, std::size_t(bytes));
    return p;
}

void freeWork(voidpf opaque, voidpf p) { static_cast<LockedHeap*>(opaque)->free(p); }

}  // namespace

void FileControllerMethodImage::pushEntry(const QueueEntry& entry) {
    MutexEx::lock(&queueLock_);
    while ((tail_ + 1) % kQueuePlaces == head_) {
        int ticket = queueSpace_.acquire();
        MutexEx::unlock(&queueLock_);
        if (ticket < 0) {
            plat::os::yieldThread();
        } else {
            queueSpace_.wait(ticket);
            queueSpace_.release(ticket);
        }
        MutexEx::lock(&queueLock_);
    }
    queue_[tail_] = entry;
    tail_ = std::int16_t((tail_ + 1) % kQueuePlaces);
    ++count_;
    MutexEx::unlock(&queueLock_);
    ThreadUtil::releaseSemaphore(decodeThread_->wakeSemaphore, 1);
}

bool FileControllerMethodImage::popEntry(QueueEntry* out) {
    MutexEx::lock(&queueLock_);
    if (head_ == tail_) {
        MutexEx::unlock(&queueLock_);
        return false;
    }
    *out = queue_[head_];
    head_ = std::int16_t((head_ + 1) % kQueuePlaces);
    --count_;
    MutexEx::unlock(&queueLock_);
    queueSpace_.signalAll();
    return true;
}

// The next chunk of the entry being decoded; the reader always ends an entry with an
// entry whose more flag is 0, so this wait ends.
FileControllerMethodImage::QueueEntry FileControllerMethodImage::popEntryWaiting() {
    QueueEntry entry;
    while (!popEntry(&entry)) {
        // Each push releases the wake semaphore once; a spare count only costs a look.
        ThreadUtil::waitHandle(decodeThread_->wakeSemaphore);
    }
    return entry;
}

bool FileControllerMethodImage::queueEmpty() {
    MutexEx::lock(&queueLock_);
    bool empty = head_ == tail_;
    MutexEx::unlock(&queueLock_);
    return empty;
}

void FileControllerMethodImage::waitQueueEmpty() {
    MutexEx::lock(&queueLock_);
    while (head_ != tail_) {
        int ticket = queueSpace_.acquire();
        MutexEx::unlock(&queueLock_);
        if (ticket < 0) {
            plat::os::yieldThread();
        } else {
            queueSpace_.wait(ticket);
            queueSpace_.release(ticket);
        }
        MutexEx::lock(&queueLock_);
    }
    MutexEx::unlock(&queueLock_);
}

void FileControllerMethodImage::removeListener(FileStreamListener* listener) {
    MutexEx::lock(&queueLock_);
    std::int16_t kept = head_;
    for (std::int16_t i = head_; i != tail_; i = std::int16_t((i + 1) % kQueuePlaces)) {
        if (queue_[i].listener == listener) {
            if (queue_[i].chunk) controller()->freeStreamBuffer(0, queue_[i].chunk);
            --count_;
            continue;
        }
        queue_[kept] = queue_[i];
        kept = std::int16_t((kept + 1) % kQueuePlaces);
    }
    tail_ = kept;
    MutexEx::unlock(&queueLock_);
    queueSpace_.signalAll();
}

void FileControllerMethodImage::decodeThreadEntry(std::uint32_t argLow, std::uint32_t argHigh) {
    reinterpret_cast<FileControllerMethodImage*>(std::uintptr_t(argLow) | std::uintptr_t(argHigh) << 32)->decodeLoop();
}

void FileControllerMethodImage::decodeLoop() {
    AppThread* thread = AppThread::current();
    z_stream z;
    for (;;) {
        ThreadUtil::waitHandle(thread->wakeSemaphore);
        if (thread->isExitRequested()) return;
        decoderBusy_.store(1);
        QueueEntry entry;
        while (popEntry(&entry)) {
            if (!entry.first) {  // the rest of an entry that already ended
                if (entry.chunk) controller()->freeStreamBuffer(0, entry.chunk);
                continue;
            }
            decodeEntry(entry, &z);
        }
        decoderBusy_.store(0);
    }
}

// Inflates one entry whose first chunk is `first`, taking its further chunks from the queue
// until the one whose more flag is 0. Success needs the stream's end at exactly the entry's
// size; anything else sets the record's restart flag. Always signals the decode-done set.
void FileControllerMethodImage::decodeEntry(const QueueEntry& first, z_stream_s* zs) {
    z_stream& z = *zs;
    FileController* c = controller();
    OpenHandle* record = first.record;
    FileStreamListener* listener = first.listener;
    const std::uint64_t expected = record->size;

    std::memset(&z, 0, sizeof z);
    z.zalloc = allocateWork;
    z.zfree = freeWork;
    z.opaque = workHeap_;
    while (inflateInit(&z) != Z_OK) plat::os::sleepMilliseconds(100);

    // Output: memory reads place bytes [skip, skip + destinationSize) of the entry into the
    // destination and inflate the rest into a scratch buffer, so the stream is always
    // checked to its end; streams fill 65,536-byte pool 1 buffers for the listener.
    std::uint8_t* scratch = nullptr;
    std::uint8_t* outBuffer = nullptr;
    std::uint32_t outFill = 0;
    std::int32_t outOffset = 0;
    if (!first.destination) outBuffer = static_cast<std::uint8_t*>(c->allocateStreamBuffer(1, kChunkSize));

    QueueEntry current = first;
    z.next_in = current.chunk;
    z.avail_in = uInt(current.length);
    std::uint64_t produced = 0;
    bool ended = false;
    bool failed = false;
    for (;;) {
        if (z.avail_in == 0) {
            if (current.chunk) c->freeStreamBuffer(0, current.chunk);
            current.chunk = nullptr;
            if (!current.more) break;  // input ran out before the stream ended
            current = popEntryWaiting();
            if (current.aborted || current.first) {
                if (current.first) plat::os::fatal("ZDecode: a new entry arrived before the last one ended");
                break;
            }
            z.next_in = current.chunk;
            z.avail_in = uInt(current.length);
        }
        std::uint8_t* out;
        std::uint32_t room;
        if (first.destination) {
            const std::uint64_t begin = first.skip, end = first.skip + std::uint64_t(first.destinationSize);
            if (produced >= begin && produced < end) {
                out = first.destination + (produced - begin);
                room = std::uint32_t(end - produced);
            } else {
                if (!scratch) scratch = static_cast<std::uint8_t*>(c->allocateStreamBuffer(1, kChunkSize));
                out = scratch;
                room = produced < begin && begin - produced < kChunkSize ? std::uint32_t(begin - produced) : kChunkSize;
            }
        } else {
            out = outBuffer + outFill;
            room = kChunkSize - outFill;
        }
        z.next_out = out;
        z.avail_out = room;
        int ret = inflate(&z, Z_NO_FLUSH);
        std::uint32_t made = room - z.avail_out;
        produced += made;
        if (!first.destination) {
            outFill += made;
            if (outFill == kChunkSize) {
                listener->onData(outBuffer, outOffset, std::int32_t(kChunkSize));
                outOffset += std::int32_t(kChunkSize);
                outBuffer = static_cast<std::uint8_t*>(c->allocateStreamBuffer(1, kChunkSize));
                outFill = 0;
            }
        }
        if (produced > expected) {
            failed = true;
            break;
        }
        if (ret == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (ret == Z_BUF_ERROR && z.avail_in == 0) continue;  // wants the next chunk
        if (ret != Z_OK) {
            debugPrintf("read texture stream decode error <%d>\n", ret);
            failed = true;
            break;
        }
    }
    if (!ended || produced != expected) failed = true;
    if (failed) record->restart.store(1);
    // Take the rest of the entry off the queue so the next entry starts clean.
    while (current.more && !current.aborted) {
        if (current.chunk) c->freeStreamBuffer(0, current.chunk);
        current = popEntryWaiting();
    }
    if (current.chunk) c->freeStreamBuffer(0, current.chunk);

    if (outBuffer) {
        if (outFill > 0 && !failed) {
            listener->onData(outBuffer, outOffset, std::int32_t(outFill));
        } else {
            c->freeStreamBuffer(1, outBuffer);
        }
    }
    if (scratch) c->freeStreamBuffer(1, scratch);
    if (inflateEnd(&z) != Z_OK) plat::os::fatal("ZDecode: inflateEnd failed");
    decodeDone_.signalAll();
}

}  // namespace vireo::io
