// The photo jobs' shared pieces: the 256-byte in-memory package header that wraps a picture's
// pixels as a one-entry XKQ directory over "txb" texture data, the read stream they fill, and
// the download job's read of a stored picture from the service, chunk by chunk. The job runs
// on its owner's worker thread; cancel, isCancelled and finish take the owner's lock.
#pragma once
#include <app/common/sns/SnsClient.h>
#include <app/common/sns/WaitCondition.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace vireo::sns {

constexpr std::size_t kPhotoHeaderSize = 256;
constexpr std::int32_t kPhotoReadChunk = 81920;
constexpr std::int32_t kSnapshotWidth = 1280;
constexpr std::int32_t kSnapshotHeight = 720;
constexpr std::int32_t kDownloadWidth = 640;
constexpr std::int32_t kDownloadHeight = 360;
constexpr std::int32_t kPhotoAbortCode = -100;
constexpr std::int32_t kPhotoCancelled = 7;
constexpr std::int32_t kPhotoNoBuffer = 13;

// The header of a picture of width x height pixels of 4 bytes under entryName (at most 15
// characters kept). Sizes are 32-bit fields whatever the build.
void writePhotoPackageHeader(std::uint8_t out[kPhotoHeaderSize], const char* entryName, std::uint16_t width,
                             std::uint16_t height);

// The texture read stream as the jobs drive it.
class PhotoReadStream {
public:
    virtual ~PhotoReadStream() = default;
    // Negative on failure, 0 while not ready, positive when ready.
    virtual std::int32_t begin(std::int32_t totalSize) = 0;
    // A read buffer of size bytes from the file controller's stream buffers; null when none.
    virtual std::uint8_t* takeBuffer(std::int32_t size) = 0;
    virtual void returnBuffer(std::uint8_t* buffer) = 0;
    // Writes length bytes of the buffer at offset and gives the buffer back.
    virtual void write(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) = 0;
    virtual void end() = 0;
    virtual void abort(std::int32_t code) = 0;
};

// The screen capture as the snapshot job reads it: blocks of the picture in order, each
// waiting for the capture. The GUI's capture stream answers it in the game.
class PhotoPictureReader {
public:
    virtual ~PhotoPictureReader() = default;
    // The current block and its size; null when the capture has no more (or was stopped).
    virtual const std::uint8_t* nextBlock(std::int32_t* size) = 0;
    // Moves past the current block; true while another remains.
    virtual bool advance() = 0;
    // Ends a wait in nextBlock.
    virtual void abort() = 0;
};

// The screen's picture (1280 x 720 pixels of 4 bytes) read from the capture into the stream.
// The owner starts its worker right after creating the job and joins it before finish.
class SnapshotTextureJob {
public:
    SnapshotTextureJob(plat::os::CriticalSection* lock, WaitCondition* condition, PhotoPictureReader* reader);
    ~SnapshotTextureJob() { finish(); }
    SnapshotTextureJob(const SnapshotTextureJob&) = delete;
    SnapshotTextureJob& operator=(const SnapshotTextureJob&) = delete;

    // Cancels a read in progress and waits until it ends; returns at once when none runs.
    void finish();
    // Also stops the reader, so that a wait for the next block ends.
    void cancel();
    bool isCancelled();
    bool isDone();

    // 1 when whole; 0 when cancelled before the stream was ready; -1 when cancelled during
    // the read, without a buffer or when the capture ran dry (aborted and ended); -3 when the
    // stream failed to begin.
    std::int32_t read(PhotoReadStream& stream);

private:
    std::int32_t readStream(PhotoReadStream& stream);
    void setDone(bool done);

    plat::os::CriticalSection* lock_;
    WaitCondition* condition_;
    PhotoPictureReader* reader_;
    std::int32_t done_ = 1;
    std::int32_t cancelled_ = 0;
};

// A picture read from the service by its image id. Idle (done) until a read; done again when
// the read returns, with a notify so that a finish from another thread wakes.
class DownloadTextureJob {
public:
    // lock and condition: the request's; the condition's owner lock is lock.
    DownloadTextureJob(plat::os::CriticalSection* lock, WaitCondition* condition, SnsConnection* connection);
    ~DownloadTextureJob() { finish(); }
    DownloadTextureJob(const DownloadTextureJob&) = delete;
    DownloadTextureJob& operator=(const DownloadTextureJob&) = delete;

    // Cancels a read in progress and waits until it ends; returns at once when none runs.
    void finish();
    void cancel();
    bool isCancelled();
    bool isDone();
    // The result code of the failed step: the service's, 7 when cancelled, 13 when no buffer
    // was had or the service claimed more bytes than the buffer or the picture holds, 1 when
    // it sent nothing without finishing.
    std::int32_t error() const { return error_; }

    // Reads the picture (total bytes) into the stream: 1 when whole, -1 on a failure (the
    // stream aborted and ended, every buffer given back), -3 when the stream failed to begin.
    std::int32_t read(PhotoReadStream& stream, std::int64_t imageId, std::int32_t total);

private:
    std::int32_t readStream(PhotoReadStream& stream, std::int32_t total);
    void setDone(bool done);

    plat::os::CriticalSection* lock_;
    WaitCondition* condition_;
    SnsConnection* connection_;
    std::int32_t done_ = 1;
    std::int32_t cancelled_ = 0;
    std::int64_t imageId_ = 0;
    std::int32_t error_ = 0;
};

}  // namespace vireo::sns
