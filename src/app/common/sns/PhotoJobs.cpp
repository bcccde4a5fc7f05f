/*
 * Builds the header of an in-memory picture package and fills a read stream with the pixels,
 * either from the screen capture or from the service. Both jobs follow one path: read marks the
 * job busy, readStream repeats begin until the stream is ready, moves the data in chunks of at
 * most kPhotoReadChunk bytes, and read marks the job done. The done and cancelled flags are shared
 * with other threads under the owner's lock, and the condition wakes a waiting finish. Every taken
 * buffer goes back once, through write or returnBuffer.
 */
#include <app/common/sns/PhotoJobs.h>

#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <cstring>

namespace vireo::sns {
namespace {
void putBe32(std::uint8_t* at, std::uint32_t v) {
    at[0] = std::uint8_t(v >> 24);
    at[1] = std::uint8_t(v >> 16);
    at[2] = std::uint8_t(v >> 8);
    at[3] = std::uint8_t(v);
}
void putBe16(std::uint8_t* at, std::uint16_t v) {
    at[0] = std::uint8_t(v >> 8);
    at[1] = std::uint8_t(v);
}
void putLe32(std::uint8_t* at, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) at[b] = std::uint8_t(v >> (8 * b));
}
void putBytes(std::uint8_t* at, const char* bytes, std::size_t n) {
    std::memcpy(at, bytes, n);
}
}  // namespace

// The byte order is mixed: the fields at 136, 144 and 176 are little-endian, while the other
// numbers written through the put helpers are big-endian. Bytes not written below stay zero from
// the memset.
void writePhotoPackageHeader(std::uint8_t out[kPhotoHeaderSize], const char* entryName, std::uint16_t width,
                             std::uint16_t height) {
    std::memset(out, 0, kPhotoHeaderSize);
    putBytes(out + 0, "XKQ\0", 4);
    putBe32(out + 4, 1);
    // At most 15 bytes go into the 16 before offset 32, so byte 31 stays zero and ends even a cut
    // name.
    if (entryName != nullptr) std::memcpy(out + 16, entryName, strnlen(entryName, 15));
    putBe32(out + 32, 128);
    putBe32(out + 36, 96);
    putBytes(out + 40, "txbh", 4);
    putBytes(out + 128, "VRKT", 4);
    putBytes(out + 132, "txb\0", 4);
    putLe32(out + 136, 1);
    putBytes(out + 140, "\x00\x02\x40\x00", 4);
    putLe32(out + 144, 0x60);
    putLe32(out + 176, 0x40);
    putBytes(out + 192, "GTEX", 4);
    putBytes(out + 196, "\x02\x01\x04\x01", 4);
    putBytes(out + 200, "\x02\x00", 2);
    putBe16(out + 202, width);
    putBe16(out + 204, height);
    putBe16(out + 206, 1);
    putBe32(out + 208, 24);
    // The cast keeps the product unsigned, as two 16-bit sizes would otherwise multiply as signed
    // int and could overflow. 1280 x 720 gives 3686400.
    putBe32(out + 220, std::uint32_t(width) * height * 4u);
}

SnapshotTextureJob::SnapshotTextureJob(plat::os::CriticalSection* lock, WaitCondition* condition,
                                       PhotoPictureReader* reader)
    : lock_(lock), condition_(condition), reader_(reader) {}

void SnapshotTextureJob::finish() {
    plat::os::ScopedCriticalSection hold(*lock_);
    if (done_ == 0) {
        // The wait has to give up the lock held here, because setDone needs the same one to report
        // the end. Unlike cancel, this does not stop the reader.
        cancelled_ = 1;
        while (done_ == 0) condition_->wait();
    }
}

void SnapshotTextureJob::cancel() {
    plat::os::ScopedCriticalSection hold(*lock_);
    cancelled_ = 1;
    if (reader_ != nullptr) reader_->abort();
}

bool SnapshotTextureJob::isCancelled() {
    plat::os::ScopedCriticalSection hold(*lock_);
    return cancelled_ != 0;
}

bool SnapshotTextureJob::isDone() {
    plat::os::ScopedCriticalSection hold(*lock_);
    return done_ != 0;
}

void SnapshotTextureJob::setDone(bool done) {
    plat::os::ScopedCriticalSection hold(*lock_);
    // Set under the lock that finish holds while testing done_, so the notify can't fall between
    // its test and its wait.
    done_ = done ? 1 : 0;
    if (done) condition_->notifyOne();
}

// cancelled_ is not cleared, so a cancel made before the read still stops it.
std::int32_t SnapshotTextureJob::read(PhotoReadStream& stream) {
    setDone(false);
    const std::int32_t result = readStream(stream);
    setDone(true);
    return result;
}

std::int32_t SnapshotTextureJob::readStream(PhotoReadStream& stream) {
    const std::int32_t total = kSnapshotWidth * kSnapshotHeight * 4;
    std::int32_t begun = stream.begin(total);
    while (begun == 0) {
        ThreadUtil::sleep100();
        if (isCancelled()) {
            // No end here: the stream never began, so only the abort is due.
            stream.abort(kPhotoAbortCode);
            return 0;
        }
        begun = stream.begin(total);
    }
    if (begun < 0) return -3;
    // Shared exit once the stream has begun: the buffer goes back first if one is held, then
    // abort, then end.
    const auto fail = [&stream](std::uint8_t* buffer) {
        if (buffer != nullptr) stream.returnBuffer(buffer);
        stream.abort(kPhotoAbortCode);
        stream.end();
        return -1;
    };
    // The part of the reader's current block not yet copied, carried across buffers.
    const std::uint8_t* block = nullptr;
    std::int32_t blockLeft = 0;
    std::int32_t offset = 0;
    while (offset < total) {
        if (isCancelled() || reader_ == nullptr) return fail(nullptr);
        // The whole picture is 3686400 bytes, which makes exactly 45 chunks of 81920.
        const std::int32_t size = std::min(total - offset, kPhotoReadChunk);
        std::uint8_t* buffer = stream.takeBuffer(size);
        if (buffer == nullptr) return fail(nullptr);
        std::int32_t filled = 0;
        while (filled < size) {
            if (blockLeft == 0) {
                std::int32_t blockSize = 0;
                block = reader_->nextBlock(&blockSize);
                if (block == nullptr || blockSize <= 0) return fail(buffer);
                blockLeft = blockSize;
            }
            // Blocks and buffers need not line up. A block of 100000 bytes fills one buffer of
            // 81920 and leaves 18080 for the next, which then takes 63840 from the following
            // block.
            const std::int32_t n = std::min(blockLeft, size - filled);
            std::memcpy(buffer + filled, block, std::size_t(n));
            filled += n;
            block += n;
            blockLeft -= n;
            // Only after the last byte is copied, since block points into the reader's current
            // block. The result is not needed: the next nextBlock returns null when nothing
            // remains.
            if (blockLeft == 0) reader_->advance();
        }
        stream.write(buffer, offset, filled);
        offset += filled;
    }
    stream.end();
    return 1;
}

DownloadTextureJob::DownloadTextureJob(plat::os::CriticalSection* lock, WaitCondition* condition,
                                       SnsConnection* connection)
    : lock_(lock), condition_(condition), connection_(connection) {}

void DownloadTextureJob::finish() {
    plat::os::ScopedCriticalSection hold(*lock_);
    // Only a read in progress is waited for: an idle job (done 1) returns at once.
    if (done_ == 0) {
        cancelled_ = 1;
        while (done_ == 0) condition_->wait();
    }
}

void DownloadTextureJob::cancel() {
    plat::os::ScopedCriticalSection hold(*lock_);
    // Only raises the flag: a downloadImage call under way runs to its return, and the flag is
    // seen before the next chunk.
    cancelled_ = 1;
}

bool DownloadTextureJob::isCancelled() {
    plat::os::ScopedCriticalSection hold(*lock_);
    return cancelled_ != 0;
}

bool DownloadTextureJob::isDone() {
    plat::os::ScopedCriticalSection hold(*lock_);
    return done_ != 0;
}

void DownloadTextureJob::setDone(bool done) {
    plat::os::ScopedCriticalSection hold(*lock_);
    done_ = done ? 1 : 0;
    // A finish waiting on another thread re-tests done.
    if (done) condition_->notifyOne();
}

std::int32_t DownloadTextureJob::read(PhotoReadStream& stream, std::int64_t imageId, std::int32_t total) {
    setDone(false);
    imageId_ = imageId;
    error_ = 0;
    const std::int32_t result = readStream(stream, total);
    setDone(true);
    return result;
}

std::int32_t DownloadTextureJob::readStream(PhotoReadStream& stream, std::int32_t total) {
    std::int32_t begun = stream.begin(total);
    while (begun == 0) {
        ThreadUtil::sleep100();
        if (isCancelled()) {
            error_ = kPhotoCancelled;
            stream.abort(kPhotoAbortCode);
            return -1;
        }
        begun = stream.begin(total);
    }
    // error_ is still 0 on this path, so the caller has to go by the return value.
    if (begun < 0) return -3;
    std::int32_t offset = 0;
    for (;;) {
        if (isCancelled()) {
            error_ = kPhotoCancelled;
            stream.abort(kPhotoAbortCode);
            stream.end();
            return -1;
        }
        const std::int32_t size = std::min(total - offset, kPhotoReadChunk);
        // A total of zero or less asks for no buffer and ends as kPhotoNoBuffer.
        std::uint8_t* buffer = size > 0 ? stream.takeBuffer(size) : nullptr;
        if (buffer == nullptr) {
            error_ = kPhotoNoBuffer;
            stream.abort(kPhotoAbortCode);
            stream.end();
            return -1;
        }
        std::int32_t received = 0, spare = 0, finished = 0;
        std::int32_t r = connection_->downloadImage(imageId_, offset, buffer, size, &received, &spare, &finished);
        // The count comes from the service: more than the buffer or the picture's remainder
        // is refused before anything is written, and nothing without the end would loop.
        if (r == 0 && (received < 0 || received > size)) r = kPhotoNoBuffer;
        if (r == 0 && received == 0 && finished == 0) r = kSnsNoService;
        if (r != 0) {
            error_ = r;
            stream.returnBuffer(buffer);
            stream.abort(kPhotoAbortCode);
            stream.end();
            return -1;
        }
        stream.write(buffer, offset, received);
        // A short answer is fine: after 50000 of 81920 bytes the next request starts at offset
        // 50000.
        offset += received;
        // The service's end mark counts as success even when fewer than total bytes came.
        if (finished != 0 || offset >= total) {
            stream.end();
            return 1;
        }
    }
}

}  // namespace vireo::sns
