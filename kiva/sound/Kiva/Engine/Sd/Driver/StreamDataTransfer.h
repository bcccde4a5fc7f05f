// Stream transfers cut audio read through a stream bank's ring (IStreamRing) into three
// rotating buffers of one read block each: MS ADPCM as whole blocks, Ogg Vorbis decoded. They
// are built in the bank's buffer heap, in a work area of three blocks plus the extra below,
// and destroyed in place (DestroyInPlace) when the voice lets go of them.
#pragma once
#include <Kiva/Engine/Sd/Driver/DataTransfer.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class IStreamRing;

struct StreamBuffer {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

class StreamDataTransferEx : public IDataTransfer {
public:
    static constexpr std::int32_t kBuffers = 3;
    static constexpr std::size_t kBufferAlignment = 4;
    enum Kind : std::int32_t { kOgg = 1, kAdpcm = 2 };
    // Fill results: 0 more to come, 1 the data ended, 3 looped, -1 error. A fill of 0 bytes
    // (the ring has nothing yet, or the end) leaves the buffer to the next fill.
    static constexpr std::int32_t kMore = 0, kEnded = 1, kLooped = 3, kError = -1;

    ~StreamDataTransferEx() override = default;
    // Runs the destructor only: the memory belongs to the bank's heap.
    static void DestroyInPlace(StreamDataTransferEx* transfer);

    std::uint8_t* GetBuffer(std::int32_t) override { return nullptr; }
    bool GetBufferLoopFlag(std::int32_t) override { return false; }
    std::uint32_t GetBufferSize() override { return 0; }
    std::uint32_t GetLastFillSize() override { return 0; }
    std::int32_t GetCurrentIndex() override { return 0; }
    std::int32_t GetBufferCount() override { return kBuffers; }
    std::int32_t FillNextBuffer() override { return 0; }
    bool IsFinished() override { return finished_; }
    void SetFinished(bool) override {}
    void SetLoop(std::uint32_t, std::uint32_t) override {}
    void SetPosition(std::uint32_t, bool) override {}
    std::uint32_t GetPosition() override { return 0; }
    std::uint32_t GetEnd() override { return 0; }
    bool IsLooping() override { return false; }
    bool UsesPoolMemory() override { return true; }
    void RequestEnd() override { endRequested_ = true; }

    virtual std::int32_t GetStreamKind() = 0;
    virtual std::int32_t FillStreamBuffer(StreamBuffer& out) = 0;
    virtual void CloseDecoder() {}

protected:
    // Three buffers of the ring's block size from its heap; without them every fill fails.
    explicit StreamDataTransferEx(IStreamRing& ring);
    // An empty fill keeps its buffer for the next one: the others may still be queued.
    void Advance(const StreamBuffer& out) {
        if (out.size) index_ = (index_ + 1) % kBuffers;
    }

    IStreamRing& ring_;
    std::uint32_t blockSize_;
    std::uint8_t* buffers_[kBuffers] = {};
    std::int32_t index_ = 0;
    bool finished_ = false;
    bool endRequested_ = false;
};

class OggVorbisStreamDataTransferEx : public StreamDataTransferEx {
public:
    // subHeader: the entry's Ogg sub-header, checked to lie in the entry and unscrambled.
    OggVorbisStreamDataTransferEx(IStreamRing& ring, const std::uint8_t* subHeader);
    ~OggVorbisStreamDataTransferEx() override = default;
    // Built in the ring's heap (reset first by the caller); null when it does not fit.
    static OggVorbisStreamDataTransferEx* Create(IStreamRing& ring, const std::uint8_t* subHeader);
    std::int32_t GetStreamKind() override { return kOgg; }
    std::int32_t FillStreamBuffer(StreamBuffer& out) override;
    void CloseDecoder() override { decoder_.Close(); }

private:
    OggDecoder decoder_;
    std::uint32_t keptValue_ = 0;
    std::uint32_t loopRestart_ = 0;
};

namespace XA2 {

class AdpcmStreamDataTransferEx : public StreamDataTransferEx {
public:
    // blockAlign: the entry's ADPCM block size in bytes (not 0).
    AdpcmStreamDataTransferEx(IStreamRing& ring, std::uint32_t blockAlign);
    ~AdpcmStreamDataTransferEx() override = default;
    static AdpcmStreamDataTransferEx* Create(IStreamRing& ring, std::uint32_t blockAlign);
    std::int32_t GetStreamKind() override { return kAdpcm; }
    // Whole ADPCM blocks, at most one read block.
    std::int32_t FillStreamBuffer(StreamBuffer& out) override;

private:
    std::uint32_t blockAlign_;
};

}  // namespace XA2

// Bytes a stream bank sets aside beyond its three read blocks for the transfer of its format:
// the transfer object and the alignment of it and of its three buffers.
constexpr std::size_t kOggStreamWorkExtra = sizeof(OggVorbisStreamDataTransferEx) +
                                            alignof(OggVorbisStreamDataTransferEx) - 1 +
                                            StreamDataTransferEx::kBuffers * (StreamDataTransferEx::kBufferAlignment - 1);
constexpr std::size_t kAdpcmStreamWorkExtra = sizeof(XA2::AdpcmStreamDataTransferEx) +
                                              alignof(XA2::AdpcmStreamDataTransferEx) - 1 +
                                              StreamDataTransferEx::kBuffers * (StreamDataTransferEx::kBufferAlignment - 1);

}  // namespace Varn::Kiva::Engine::Sd::Driver
