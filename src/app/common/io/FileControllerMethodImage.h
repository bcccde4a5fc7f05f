// Method 1 of the file controller: reads entries out of image archives (2,048-byte sectors,
// each entry stored plainly or as one zlib stream; see FileListFormat.txt). A handle is
// bound to an image info record that the file lists resolved. Compressed entries are read
// in 65,536-byte chunks from stream pool 0 and inflated on the "ZDecode" thread while the
// next chunks are read; one image operation runs at a time (the handle-table lock).
// A compressed entry counts as read only when its stream ends at exactly its size; a
// failing entry is read again from its start, at most kMaxStoredPasses times in all.
#pragma once
#include <atomic>
#include <cstdint>

#include <app/common/io/FileControllerMethod.h>
#include <app/common/io/SignalSet.h>
#include <util/lib_sys/ThreadUtil.h>

struct z_stream_s;

namespace vireo {
class AppThread;
class LockedHeap;
}  // namespace vireo

namespace vireo::io {

class FileControllerMethodImage : public FileControllerMethod {
public:
    static constexpr std::int32_t kHandleCount = 12;
    static constexpr std::int32_t kQueuePlaces = 8;  // at most 7 chunks wait
    static constexpr std::uint32_t kChunkSize = 65536;
    static constexpr std::uint32_t kZlibWorkSize = 65536;
    static constexpr std::int32_t kReadRetryLimit = 100;  // repetitions per operation, over all its chunks
    static constexpr std::uint32_t kReadRetrySleepMs = 100;
    static constexpr std::uint32_t kBeginRetrySleepMs = 100;
    static constexpr std::int32_t kMaxStoredPasses = 3;  // the first read and two re-reads
    // deflate never packs more than about 1,032 bytes into one; entries claiming more are damaged.
    static constexpr std::uint64_t kMaxInflateRatio = 1032;
    static constexpr std::uint64_t kInflateSlack = 64;

    // Builds the work heap, the locks and the signal sets and starts "ZDecode".
    explicit FileControllerMethodImage(FileController* controller);
    // Stops "ZDecode". No image operation may be running.
    ~FileControllerMethodImage() override;

    // Fatal: the image method cannot list folders.
    std::int32_t listDirectory(const char* path, DirectoryEntry* entries, std::int32_t maxCount,
                               const FileImageInfo* info) override;
    std::int32_t selectSystemFolder(std::int32_t selector) override;
    // Rewrites "tarka_data/sys" to "tarka_data/sys2" for a nonzero selector (the default
    // selector for a negative one) and back for selector 0.
    std::int32_t translatePath(char* path, std::int32_t capacity, std::int32_t selector) override;
    // Handle 0-11; -1 when the info record names no list slot, the entry does not fit its
    // archive (past its end, or more output than zlib can make of the stored bytes), or
    // all 12 handles are open.
    std::int32_t open(const char* path, std::int32_t mode, const FileImageInfo* info) override;
    // Plain entry: bytes read from the saved position (never past the entry). Compressed
    // entry: the entry is inflated from its start and the bytes from the saved position on
    // are placed, at most length; the result is their number. -1 on failure.
    std::int32_t read(std::int32_t handle, void* buffer, std::int32_t length) override;
    // Bytes delivered (the entry's size for a compressed entry); -1 after onError.
    std::int32_t readStream(std::int32_t handle, FileStreamListener* listener, std::int32_t length) override;
    // Fatal: archives are read-only.
    std::int32_t write(std::int32_t handle, const void* buffer, std::int32_t length) override;
    // kSeekBegin moves inside the entry; kSeekEnd returns the entry's size without moving;
    // kSeekCurrent is fatal. -1 for a handle that is not open.
    std::int64_t seek(std::int32_t handle, std::int64_t offset, std::int32_t whence) override;
    std::int32_t checkSize(std::int32_t) override { return 0; }
    std::int32_t exists(const char* path, const FileImageInfo* info) override;
    bool remove(const char*) override { return false; }
    // Negative handles and handles not open are ignored.
    void close(std::int32_t handle) override;
    void lock() override;
    void unlock() override;
    std::int32_t tryLock() override;
    std::int32_t isDebug() const override { return 0; }
    std::int32_t isPatch() const override { return 0; }
    std::int32_t isUsb() const override { return 0; }

    // Set when a read gave up; cleared by the next successful read of a list without the
    // retry flag. The texture loader waits for an idle decoder while it is set.
    bool readError() const { return readError_.load() != 0; }
    bool decoderBusy() const { return decoderBusy_.load() != 0; }
    std::uint32_t restartCount() const { return restartCount_.load(); }
    std::int32_t openHandleCount() const { return openCount_; }

    // Takes every waiting queue entry of the listener out (its chunks go back to pool 0).
    void removeListener(FileStreamListener* listener);

    // The image method of the live controller, or null.
    static FileControllerMethodImage* instance();

private:
    struct OpenHandle {
        std::int16_t slot = -1;
        std::uint32_t sector = 0;
        std::uint32_t size = 0;
        std::uint32_t storedSize = 0;
        std::uint64_t position = 0;
        std::atomic<std::int32_t> restart{0};  // set by "ZDecode" when the entry did not inflate
    };
    struct QueueEntry {
        std::int32_t first = 0;
        std::int32_t more = 0;
        std::int32_t length = 0;
        std::uint8_t* chunk = nullptr;        // pool 0; null in an abort marker
        std::uint8_t* destination = nullptr;  // null when the output goes to a listener
        std::int32_t destinationSize = 0;
        FileStreamListener* listener = nullptr;
        OpenHandle* record = nullptr;
        std::uint32_t skip = 0;      // output bytes to discard before the destination
        std::int32_t aborted = 0;    // ends an entry whose reading stopped early
    };

    static void decodeThreadEntry(std::uint32_t argLow, std::uint32_t argHigh);
    void decodeLoop();
    void decodeEntry(const QueueEntry& first, z_stream_s* z);
    bool popEntry(QueueEntry* out);
    QueueEntry popEntryWaiting();
    void pushEntry(const QueueEntry& entry);
    bool queueEmpty();
    void waitQueueEmpty();

    OpenHandle* handleRecord(std::int32_t handle);
    bool entryFitsArchive(const FileImageInfo& info);
    // Reads length bytes at the disk position; retries by the slot's retry flag against
    // the operation's budget. Bytes read, or -1 when it gave up.
    std::int32_t readDisk(const OpenHandle& record, std::uint64_t diskPosition, std::uint8_t* buffer,
                          std::int32_t length, std::int32_t* retriesLeft);
    std::int64_t seekDisk(const OpenHandle& record, std::uint64_t diskPosition);
    void noteReadOutcome(const OpenHandle& record, bool gaveUp);
    // One pass over a compressed entry; true when "ZDecode" inflated it completely.
    // *gaveUp when a disk read gave up.
    bool storedPass(OpenHandle* record, std::uint8_t* destination, std::int32_t destinationSize, std::uint32_t skip,
                    FileStreamListener* listener, std::int32_t* retriesLeft, bool* gaveUp);
    std::int32_t beginListener(FileStreamListener* listener, std::int32_t length);

    unsigned char* workMemory_ = nullptr;
    LockedHeap* workHeap_ = nullptr;
    OpenHandle handles_[kHandleCount];
    std::uint32_t openBits_ = 0;
    std::int32_t openCount_ = 0;
    std::int16_t head_ = 0;
    std::int16_t tail_ = 0;
    std::int16_t count_ = 0;
    QueueEntry queue_[kQueuePlaces];
    ThreadUtil::MutexEx handleLock_;
    ThreadUtil::MutexEx queueLock_;
    AppThread* decodeThread_ = nullptr;
    SignalSet queueSpace_;
    SignalSet decodeDone_;
    std::atomic<std::int32_t> decoderBusy_{0};
    std::atomic<std::int32_t> readError_{0};
    std::int32_t selector_ = 0;
    std::int32_t defaultSelector_ = 0;
    std::atomic<std::uint32_t> restartCount_{0};
};

}  // namespace vireo::io
