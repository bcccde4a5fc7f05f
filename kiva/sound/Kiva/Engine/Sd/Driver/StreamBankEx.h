// A bank of one sound whose audio is read piece by piece (kind 3). It reads the head of a
// one-sound QZB stream file into the caller's buffer, moves that head to the buffer's end and
// keeps the rest filled as a ring that a stream sound's transfer reads from (IStreamRing).
// Reading happens one step per event on the stream read thread while the bank is registered
// there (StartService .. Unregister). Every offset of the head comes from the file and is
// checked against the buffer before it is read; a head that does not fit is refused.
// Look-ups answer index 0 only, and only once the head has been parsed.
#pragma once
#include <Kiva/Engine/Common/Misc/NonCopyable.h>
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/SdPoolHeap.h>
#include <Kiva/Engine/Sd/Driver/StreamReadThread.h>
#include <Kiva/Engine/Sd/Driver/IStreamReaderEx.h>
#include <Kiva/Engine/Sd/Driver/StreamRing.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class StreamBankEx : public ActualBank,
                     public Common::Misc::NonCopyable,
                     public IStreamReadEventReceiver,
                     public IStreamRing {
public:
    // The file head (both headers) that the first step reads.
    static constexpr std::uint32_t kHeadBytes = 80;
    static constexpr std::uint32_t kNoMark = 0xFFFFFFFFu;
    enum State : std::int32_t { kStateHead = 0, kStateTables, kStateAudioHead, kStateParse, kStateStream, kStateReset };

    // Answers 0 instead of reading while the ring is more than half full, else reads through
    // the lower reader (all ones becomes -1).
    class StreamReaderAdapter : public IStreamReaderEx {
    public:
        explicit StreamReaderAdapter(IStreamLowerReader* lower) : lower_(lower) {}
        std::int32_t Read(const StreamReadRequest& request) override;

    private:
        IStreamLowerReader* lower_;
    };

    // Nothing is read until StartService. The reader and the buffer stay the caller's and must
    // outlive the bank.
    StreamBankEx(BankContainer* owner, std::uint32_t bankId, IStreamReaderEx* reader, void* buffer,
                 std::uint32_t size);
    StreamBankEx(BankContainer* owner, std::uint32_t bankId, IStreamLowerReader* lower, void* buffer,
                 std::uint32_t size);
    // Unregisters and waits until the stream read thread holds no request of the bank.
    ~StreamBankEx() override;

    // Bank.
    std::int32_t GetKind() const override { return kKindStream; }
    bool Setup() override { return true; }
    const std::uint8_t* GetSoundRecord(std::int32_t index) override;
    const std::uint8_t* GetTrackData(std::int32_t index) override;
    const std::uint8_t* GetAudioEntry(std::int32_t index) override;
    const std::uint8_t* GetSoundParam(std::int32_t index) override;
    float GetSoundTimeLength(std::int32_t) override { return 0.0f; }
    std::int32_t FindSoundIndex(std::int32_t label) override;
    const std::uint8_t* FindSoundRecord(std::int32_t label) override;
    const std::uint8_t* FindSoundParam(std::int32_t label) override;
    bool SetImage(std::uint8_t*, std::size_t) override { return false; }
    std::int32_t GetSoundUserValue(std::int32_t) override { return 0; }
    void SetSoundUserValue(std::int32_t, std::int32_t) override {}
    void CopyHeaders(std::uint8_t*) override {}
    const std::uint8_t* FindSoundAttribute(const std::uint8_t* header, bool quiet = false) override;
    std::uint32_t GetStreamBufferSize() override { return size_; }
    void* GetStreamReader() override { return reader_; }
    // Registers with the stream read thread and queues the first step; a step that cannot be
    // queued (no thread, no free request) leaves the bank unregistered for the next call.
    void StartService() override;
    // The next step starts over from the head.
    void ResetStream() override;

    void Unregister();
    // The sound becomes the stream's owner when there is none (the service starts); true
    // when it is the owner.
    bool AcquireStream(const void* sound);
    // True (and the bank unregisters) when sound was the owner.
    bool ReleaseStream(const void* sound);
    const void* GetStreamOwner() const { return owner_; }

    // IStreamReadEventReceiver: one step of the state machine.
    void OnStreamReadThreadEvent() override;

    // IStreamRing, for the stream transfer.
    const std::uint8_t* GetReadPointer() override;
    std::uint32_t GetReadableBytes() override;
    void Consume(std::uint32_t bytes) override;
    bool IsAtLoopEnd() override;
    void WrapLoop() override;
    bool IsAtDataEnd() override;
    const std::uint8_t* GetAudioEntry() override { return GetAudioEntry(0); }
    const std::uint8_t* GetAudioEntryEnd() override;
    std::uint32_t GetReadBlockSize() override { return blockSize_; }
    SdPoolHeap& GetPoolHeap() override { return poolHeap_; }

    // Write count minus read count, without the lock (it may lag behind).
    std::uint32_t GetBufferedBytes() const { return write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_relaxed); }
    bool IsAllDataRead();
    std::uint32_t GetRingSize() const { return ringSize_.load(std::memory_order_relaxed); }
    std::int32_t GetState() const { return state_.load(std::memory_order_relaxed); }
    bool IsRunning() const { return streamFlags_.load(std::memory_order_relaxed) & kRunning; }
    bool IsLooping() const { return streamFlags_.load(std::memory_order_relaxed) & kLooping; }
    std::uint32_t GetUnit() const { return unit_; }
    std::uint32_t GetWriteCount() const { return write_.load(std::memory_order_relaxed); }
    std::uint32_t GetReadCount() const { return read_.load(std::memory_order_relaxed); }
    std::uint32_t GetLoopStartOffset() const { return loopStart_; }
    std::uint32_t GetEndOffset() const { return endOffset_; }
    // GetStreamBufferState: buffered bytes and ring size while streaming (state 4).
    bool GetBufferState(std::int32_t* buffered, std::int32_t* ringSize);
    // The game's music option, kept for the bank's life.
    void SetMusicOption(std::int32_t value) { musicOption_ = value; }
    std::int32_t GetMusicOption() const { return musicOption_; }

private:
    enum StreamFlag : std::uint8_t { kLooping = 1, kRunning = 2 };
    // One step; false when the service stops (no further event).
    bool Step();
    bool StepHead();
    bool StepTables();
    bool StepAudioHead();
    bool StepParse();
    bool StepStream();
    void StepReset();
    // Reads the file from the current offset up to target into the buffer at the same offset;
    // -1 failure, else the bytes read.
    std::int32_t ReadHeadUpTo(std::uint64_t target);
    // A head that the buffer cannot hold or that is not a stream file: loaded, not ready.
    bool RefuseHead(const char* message);
    // The parse result that a state-3 refusal leaves unused.
    bool RefuseFormat(std::int32_t format);
    std::int32_t CallReader(void* destination, std::uint32_t size, std::uint32_t offset, bool streaming);
    // The record named by the u32 at table (index 0) when it lies in the head with room for
    // size bytes; null otherwise.
    const std::uint8_t* HeadRecord(std::uint32_t table, std::uint32_t size) const;

    StreamReaderAdapter adapter_{nullptr};
    std::int32_t musicOption_ = 0;
    IStreamReaderEx* reader_;
    std::uint8_t* initialStart_;
    std::uint8_t* start_;
    std::uint32_t size_;
    std::atomic<std::int32_t> state_{kStateHead};
    std::atomic<std::uint32_t> write_{0}, read_{0};
    std::uint32_t fileOffset_ = 0, endOffset_ = 0, loopStart_ = 0;
    std::atomic<std::uint32_t> endMark_{kNoMark};
    std::uint32_t entryOffset_ = 0;  // of the audio entry in the file
    std::uint8_t* headCopy_ = nullptr;
    std::uint32_t headSize_ = 0;  // data start: the head copy's length
    std::atomic<std::uint32_t> ringSize_{0};
    std::uint32_t unit_ = 1, blockSize_ = 0;
    std::atomic<std::uint8_t> streamFlags_{0};
    const void* owner_ = nullptr;
    // Look-ups of index 0, set when the head is parsed.
    const std::uint8_t* sound_ = nullptr;
    const std::uint8_t* track_ = nullptr;
    const std::uint8_t* audio_ = nullptr;
    const std::uint8_t* param_ = nullptr;
    const std::uint8_t* attribute_ = nullptr;
    SdPoolHeap poolHeap_;
    mutable plat::os::CriticalSection lock_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
