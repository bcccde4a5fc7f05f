// Data transfers cut a voice's audio into the buffers it submits. AudioDataTransfer holds up
// to four rotating buffers over a reader of in-memory data with an optional loop;
// OggVorbisDataTransfer decodes an Ogg Vorbis entry into them, restarting its decoder at the
// loop and smoothing the seam. Used under the global sound lock by the voice that owns it.
#pragma once
#include <Kiva/Engine/Sd/Driver/OggDecoder.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class IDataTransfer : public SdMemoryAllocator {
public:
    ~IDataTransfer() override = default;
    virtual void ReleaseBuffers() {}
    virtual std::uint8_t* GetBuffer(std::int32_t index) = 0;
    virtual bool GetBufferLoopFlag(std::int32_t index) = 0;
    virtual std::uint32_t GetBufferSize() = 0;
    virtual std::uint32_t GetLastFillSize() = 0;
    virtual std::int32_t GetCurrentIndex() = 0;
    virtual std::int32_t GetBufferCount() = 0;
    virtual std::int32_t FillNextBuffer() = 0;  // 0, or index + 1 when the data has ended
    virtual bool IsFinished() = 0;
    virtual void SetFinished(bool value) = 0;
    virtual void SetLoop(std::uint32_t begin, std::uint32_t end) = 0;
    virtual void SetPosition(std::uint32_t bytePosition, bool refill) = 0;
    virtual std::uint32_t GetPosition() = 0;
    virtual std::uint32_t GetEnd() = 0;
    virtual bool IsLooping() = 0;
    virtual void TransferHint(std::int32_t) {}
    virtual void RewindHint(std::int32_t) {}
    virtual std::int32_t GetHint() { return 0; }
    virtual void ResetHint() {}
    virtual bool UsesPoolMemory() { return false; }
    virtual void RequestEnd() {}
    virtual bool IsAllPlayed() { return false; }
    virtual void TransferNotify(std::int32_t) {}
};

class AudioDataTransfer : public IDataTransfer {
public:
    static constexpr std::int32_t kMaxBuffers = 4;
    // A count above four is logged and four are made; buffers come from the library's memory.
    AudioDataTransfer(const std::uint8_t* data, std::uint32_t dataSize, std::uint32_t bufferSize,
                      std::int32_t bufferCount, std::uint32_t startOffset);
    ~AudioDataTransfer() override;

    void ReleaseBuffers() override;
    std::uint8_t* GetBuffer(std::int32_t index) override;  // null (logged) outside the count
    bool GetBufferLoopFlag(std::int32_t index) override;
    std::uint32_t GetBufferSize() override { return bufferSize_; }
    std::uint32_t GetLastFillSize() override { return lastFill_; }
    std::int32_t GetCurrentIndex() override { return index_; }
    std::int32_t GetBufferCount() override { return count_; }
    std::int32_t FillNextBuffer() override;  // copies the data as it is
    bool IsFinished() override { return finished_; }
    void SetFinished(bool value) override { finished_ = value; }
    void SetLoop(std::uint32_t begin, std::uint32_t end) override;  // begin < end, else logged
    void SetPosition(std::uint32_t bytePosition, bool refill) override;
    std::uint32_t GetPosition() override { return reader_.position; }
    std::uint32_t GetEnd() override { return reader_.end; }
    bool IsLooping() override { return reader_.loop; }

protected:
    struct Reader {
        const std::uint8_t* data = nullptr;
        std::uint32_t end = 0;
        std::uint32_t size = 0;  // of the data: a loop never reaches past it
        std::uint32_t position = 0;
        bool ended = false;
        std::uint32_t loopBegin = 0;
        bool loop = false;
        bool wrapped = false;
    };
    std::uint32_t Advance(std::uint32_t n);  // the bytes up to the end
    void Wrap();

    std::uint32_t bufferSize_;
    std::int32_t count_;
    std::uint8_t* buffers_[kMaxBuffers] = {};
    bool loopFlags_[kMaxBuffers] = {};
    std::int32_t index_ = 0;
    std::uint32_t lastFill_ = 0;
    bool finished_ = false;
    Reader reader_;
};

class OggVorbisDataTransfer : public AudioDataTransfer {
public:
    // subHeader: the entry's Ogg sub-header with its seek table and header packets, already
    // checked to lie in the entry and unscrambled.
    OggVorbisDataTransfer(const std::uint8_t* data, std::uint32_t dataSize, std::uint32_t bufferSize,
                          std::int32_t bufferCount, std::uint32_t startOffset, const std::uint8_t* subHeader);
    ~OggVorbisDataTransfer() override = default;
    std::int32_t FillNextBuffer() override;
    void SetPosition(std::uint32_t bytePosition, bool refill) override;

private:
    OggDecoder decoder_;
    std::uint32_t keptValue_ = 0;
    std::uint32_t loopRestart_ = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
