// The player's movie I/O: a ring buffer in front of the movie file, filled one 128 KiB slot
// at a time by the decoder's background step (`Idle`) and drained by its frame reads. Header
// reads go straight to the file. The decoder installs the lock callbacks; frame reads and the
// background step take them, so the two may run on different threads.
#pragma once
#include <atomic>
#include <cstdint>

#include <Kiva/Engine/Fw/Framework/Movie/FileContext.h>
#include <plat/video/Video.h>

namespace Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows {

constexpr std::uint32_t kIoSlotSize = 0x20000;
constexpr std::uint32_t kIoNoOffset = 0xffffffffu;       // "read on from where it stands"
constexpr std::uint32_t kIoOpenWithHandle = 0x800000;    // the name is a FileContext* to borrow
constexpr std::uint32_t kIoSuspend = 1, kIoResume = 2, kIoWait = 0x80000000u;

struct IoCallbacks {
    void* user = nullptr;
    void (*lock)(void* user) = nullptr;
    bool (*tryLock)(void* user) = nullptr;
    void (*unlock)(void* user) = nullptr;
    void (*tryLockFailed)(void* user) = nullptr;
};

class IoRecord : public ::plat::video::Io {
public:
    IoRecord() = default;
    ~IoRecord() override { Close(); }
    IoRecord(const IoRecord&) = delete;
    IoRecord& operator=(const IoRecord&) = delete;

    void SetCallbacks(const IoCallbacks& callbacks) { callbacks_ = callbacks; }
    // `name` is a movie name, or with kIoOpenWithHandle a FileContext* whose current position
    // becomes the base. False when the name is bad or the file does not open.
    bool Open(const void* name, std::uint32_t flags);
    std::uint32_t ReadHeader(std::uint32_t offset, void* destination, std::uint32_t size) override;
    static std::uint32_t RingBufferSize(std::uint32_t requested);
    std::uint32_t BufferSize(std::uint32_t requested) override { return RingBufferSize(requested); }
    // The ring: `buffer` of `size` bytes, aligned up to 4 KiB and cut to whole slots.
    void SetInfo(void* buffer, std::uint32_t size, std::uint32_t fileSize) override;
    std::uint32_t ReadFrame(std::uint32_t offset, void* destination, std::uint32_t count) override;
    // Bytes read into the ring; 0 after a read error or while suspended; -1 when the lock
    // could not be taken.
    std::int32_t Idle() override;
    std::uint32_t BackgroundControl(std::uint32_t flags) override;
    void Close() override;

    bool ReadError() const { return readError_; }
    std::uint32_t BufferedCount() const override { return buffered_.load(); }
    // Read on the thread that runs the background step.
    bool Filled() const override {
        return !context_ || !ringStart_ || free_.load() < kIoSlotSize || filePosition_ >= fileSize_;
    }
    std::uint32_t RingSize() const { return ringSize_; }
    std::uint32_t DataLeft() const { return dataLeft_; }
    std::uint32_t FileSize() const { return fileSize_; }
    std::uint32_t HighestBuffered() const { return highestBuffered_; }
    std::uint32_t FilePosition() const { return filePosition_; }

private:
    void Lock();
    void Unlock();
    bool SeekFile(std::uint32_t offset);
    std::uint32_t ReadFile(std::uint8_t* destination, std::uint32_t count);
    std::uint32_t CopyFromRing(std::uint8_t* destination, std::uint32_t count);
    void UpdateDataLeft(bool framePath);

    IoCallbacks callbacks_;
    FileContext* context_ = nullptr;
    bool ownsContext_ = false;
    std::int64_t base_ = 0;
    std::uint32_t fileSize_ = 0;
    std::uint8_t* ringStart_ = nullptr;
    std::uint8_t* ringEnd_ = nullptr;
    std::uint32_t ringSize_ = 0;
    std::uint8_t* readPointer_ = nullptr;
    std::uint8_t* writePointer_ = nullptr;
    std::atomic<std::uint32_t> free_{0};
    std::atomic<std::uint32_t> buffered_{0};
    std::uint32_t filePosition_ = 0;
    std::uint32_t bufferedPosition_ = 0;
    bool readError_ = false;
    bool suspended_ = false;
    std::uint32_t dataLeft_ = 0;
    std::uint32_t highestBuffered_ = 0;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows
