// One registered QZB file. Bank is the base; ActualBank answers from an image in place (the
// normal case) and clamps out-of-range indices to 0; ToolBank keeps its own copy and lets a
// sound tool replace or remove single records while the game runs, answering null for
// indices outside its arrays. Banks live in the units of the BankContainer, which constructs
// them in place, runs Setup and destroys them without freeing. Every image a bank uses has
// been checked against its bound first (Qzb::Check); look-ups on a table whose count is 0
// answer null. No lock of their own: the container's bank lock is held around every call.
#pragma once
#include <Kiva/Engine/Sd/Driver/IntrusiveList.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class BankContainer;
class IBankSource;

class Bank : public SdMemoryAllocator {
public:
    enum Flag : std::uint8_t {
        kStatic = 1,  // audio indices with bit 15 resolve in the first static bank
        kLoaded = 2,
        kTool = 4,
        kStream = 8,
        kHold = 16,
        kRegistered = 32,  // registered with the stream read thread
        kHasSource = 64,
        kReady = 128,
    };
    enum Kind : std::int32_t { kKindBase = 0, kKindActual = 1, kKindStream = 3, kKindTool = 4 };

    Bank(BankContainer* owner, std::uint8_t* image, std::size_t bound, std::uint32_t bankId);
    ~Bank() override = default;

    virtual std::int32_t GetKind() const { return kKindBase; }
    virtual bool Setup() = 0;
    virtual const std::uint8_t* GetSoundRecord(std::int32_t index) = 0;
    virtual const std::uint8_t* GetTrackData(std::int32_t index) = 0;
    virtual const std::uint8_t* GetAudioEntry(std::int32_t index) = 0;
    virtual const std::uint8_t* GetSoundParam(std::int32_t index) = 0;
    virtual float GetSoundTimeLength(std::int32_t index) = 0;  // seconds
    virtual std::int32_t GetSoundCount() = 0;
    virtual std::int32_t FindSoundIndex(std::int32_t label) = 0;  // -1 when absent
    virtual const std::uint8_t* FindSoundRecord(std::int32_t label) = 0;
    virtual const std::uint8_t* FindSoundParam(std::int32_t label) = 0;
    // Re-points the bank at a new image (checked first; false keeps the old one).
    virtual bool SetImage(std::uint8_t* image, std::size_t length) = 0;
    // Tool operations: only a ToolBank does them; the others log "method for -Tool Mode-".
    virtual bool SetSoundRecord(std::int32_t index, const void* data, std::size_t size);
    virtual bool SetTrackData(std::int32_t index, const void* data, std::size_t size);
    virtual bool SetAudioEntry(std::int32_t index, const void* data, std::size_t size);
    virtual bool SetSoundParam(std::int32_t index, const void* data, std::size_t size);
    virtual bool SetExtraRecord(std::int32_t index, const void* data, std::size_t size);
    virtual void RemoveSoundRecord(std::int32_t index);
    virtual void RemoveTrackData(std::int32_t index);
    virtual void RemoveAudioEntry(std::int32_t index);
    virtual void RemoveSoundParam(std::int32_t index);
    virtual std::int32_t GetSoundUserValue(std::int32_t index) = 0;
    virtual void SetSoundUserValue(std::int32_t index, std::int32_t value) = 0;
    virtual std::int32_t GetSoundBus(std::int32_t index);     // -1 without the sound
    virtual std::int32_t GetLabelNumber(std::int32_t index);  // -1 without the sound
    virtual bool GetSoundFlag0(std::int32_t index);
    // The SoundAttribute a sound header names (version-3 banks); null without one. An
    // attribute index at or beyond the sound count is logged unless quiet.
    virtual const std::uint8_t* FindSoundAttribute(const std::uint8_t*, bool = false) { return nullptr; }
    // Copies every sound's header, SoundParam and play length (148 bytes each) to
    // destination; from then on the bank answers headers and parameters from the copies.
    virtual void CopyHeaders(std::uint8_t* destination) {}
    virtual std::uint32_t GetStreamBufferSize() { return 0; }
    virtual void* GetStreamReader() { return nullptr; }
    virtual void StartService() {}
    virtual void ResetStream() {}

    std::uint8_t* GetHeaderCopies() const { return headerCopies_; }
    bool IsLoaded() const { return flags_ & kLoaded; }
    bool IsReady() const { return flags_ & kReady; }
    void ClearReady() { flags_.fetch_and(std::uint8_t(~kReady)); }
    std::uint8_t GetFlags() const { return flags_; }
    // Stream banks change their flags on the stream read thread.
    void SetFlag(std::uint8_t flag, bool on) { on ? flags_.fetch_or(flag) : flags_.fetch_and(std::uint8_t(~flag)); }

    std::uint8_t* GetImage() const { return image_; }
    const std::uint8_t* GetImageEnd() const { return image_ ? image_ + bound_ : nullptr; }  // reads stop here
    std::size_t GetBound() const { return bound_; }
    std::uint32_t GetVersion() const { return version_; }
    std::int32_t GetBankNumber() const { return bankNumber_; }
    std::uint32_t GetId() const { return bankId_; }
    std::uint32_t GetFileSize() const { return fileSize_; }
    std::int32_t GetUseCount() const { return useCount_; }
    void AddUse(std::int32_t delta) { useCount_ += delta; }

    // The source the bank reads through (null: none); owner identifies AddBankWithParameters.
    void SetSource(IBankSource* source, const void* owner);
    IBankSource* GetSource() const { return source_; }
    const void* GetOwner() const { return owner_; }
    // For a bank with copies: takes the source's current image (checked); false without one.
    bool RefreshSource();

    IntrusiveLink listLink;    // the container's bank list
    IntrusiveLink bucketLink;  // its number bucket
    static std::size_t ListLinkOffset();
    static std::size_t BucketLinkOffset();

protected:
    friend class BankContainer;
    // Around every look-up: a bank with a source and no copies locks the source and takes
    // its current image; a refused lock (or an image that fails its check) clears the image.
    class DataAccess {
    public:
        explicit DataAccess(Bank* bank);
        ~DataAccess();
        DataAccess(const DataAccess&) = delete;
        DataAccess& operator=(const DataAccess&) = delete;
        bool Ok() const { return bank_->image_ != nullptr || bank_->headerCopies_ != nullptr; }

    private:
        Bank* bank_;
        bool locked_;
    };
    // The source's image, checked against its bound; null when it has none or it fails.
    std::uint8_t* TakeSourceImage();
    static void LogToolMode();

    BankContainer* container_;
    std::uint8_t* image_;
    std::size_t bound_;
    IBankSource* source_ = nullptr;
    const void* owner_ = nullptr;
    std::uint32_t version_ = 2;
    std::int32_t bankNumber_ = -1;
    std::uint32_t bankId_;
    std::uint8_t* headerCopies_ = nullptr;
    std::uint32_t fileSize_ = 0;
    std::int32_t useCount_ = 0;
    std::atomic<std::uint8_t> flags_{kLoaded | kReady};
};

// Banks have no virtual bases, so the compilers this builds with place the links at a fixed
// offset, which the lists are told.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline std::size_t Bank::ListLinkOffset() {
    return offsetof(Bank, listLink);
}
inline std::size_t Bank::BucketLinkOffset() {
    return offsetof(Bank, bucketLink);
}
#pragma GCC diagnostic pop

class ActualBank : public Bank {
public:
    using Bank::Bank;
    std::int32_t GetKind() const override { return kKindActual; }
    bool Setup() override;
    const std::uint8_t* GetSoundRecord(std::int32_t index) override;
    const std::uint8_t* GetTrackData(std::int32_t index) override;
    const std::uint8_t* GetAudioEntry(std::int32_t index) override;
    const std::uint8_t* GetSoundParam(std::int32_t index) override;
    float GetSoundTimeLength(std::int32_t index) override;
    std::int32_t GetSoundCount() override { return soundCount_; }
    std::int32_t FindSoundIndex(std::int32_t label) override;
    const std::uint8_t* FindSoundRecord(std::int32_t label) override;
    const std::uint8_t* FindSoundParam(std::int32_t label) override;
    bool SetImage(std::uint8_t* image, std::size_t length) override;
    std::int32_t GetSoundUserValue(std::int32_t index) override;
    void SetSoundUserValue(std::int32_t index, std::int32_t value) override;
    void CopyHeaders(std::uint8_t* destination) override;
    const std::uint8_t* FindSoundAttribute(const std::uint8_t* header, bool quiet = false) override;
    void SetSoundCount(std::int32_t count) { soundCount_ = std::uint16_t(count); }

protected:
    const std::uint8_t* RecordAt(std::uint32_t table, std::uint16_t count, std::int32_t index) const;
    std::uint32_t LengthMs(const std::uint8_t* record) const;

    std::uint32_t soundTable_ = 0, trackTable_ = 0, audioTable_ = 0, paramTable_ = 0, attributeTable_ = 0;
    std::uint16_t soundCount_ = 0, trackCount_ = 0, audioCount_ = 0;
};

class ToolBank : public Bank {
public:
    static constexpr std::int32_t kUserValueCount = 1000;

    ToolBank(BankContainer* owner, std::uint8_t* image, std::size_t bound, std::uint32_t bankId);
    ~ToolBank() override;
    std::int32_t GetKind() const override { return kKindTool; }
    bool Setup() override;
    const std::uint8_t* GetSoundRecord(std::int32_t index) override;
    const std::uint8_t* GetTrackData(std::int32_t index) override;
    const std::uint8_t* GetAudioEntry(std::int32_t index) override;
    const std::uint8_t* GetSoundParam(std::int32_t index) override;
    float GetSoundTimeLength(std::int32_t) override { return 0.0f; }
    std::int32_t GetSoundCount() override { return arrays_[kSounds].count; }
    std::int32_t FindSoundIndex(std::int32_t label) override;
    const std::uint8_t* FindSoundRecord(std::int32_t label) override;
    const std::uint8_t* FindSoundParam(std::int32_t label) override;
    bool SetImage(std::uint8_t* image, std::size_t length) override;
    bool SetSoundRecord(std::int32_t index, const void* data, std::size_t size) override;
    bool SetTrackData(std::int32_t index, const void* data, std::size_t size) override;
    bool SetAudioEntry(std::int32_t index, const void* data, std::size_t size) override;
    bool SetSoundParam(std::int32_t index, const void* data, std::size_t size) override;
    bool SetExtraRecord(std::int32_t index, const void* data, std::size_t size) override;
    void RemoveSoundRecord(std::int32_t index) override { Remove(kSounds, index); }
    void RemoveTrackData(std::int32_t index) override { Remove(kTracks, index); }
    void RemoveAudioEntry(std::int32_t index) override { Remove(kAudio, index); }
    void RemoveSoundParam(std::int32_t index) override { Remove(kParams, index); }
    std::int32_t GetSoundUserValue(std::int32_t index) override;  // 0 above 999
    void SetSoundUserValue(std::int32_t index, std::int32_t value) override;
    bool HasCopy() const { return copy_ != nullptr; }

private:
    enum Array { kSounds, kTracks, kAudio, kParams, kExtra, kArrayCount };
    struct Entry {
        std::uint8_t* data;
        std::size_t size;
        bool owned;  // a block of its own (set by the tool), else inside the copy
    };
    struct Records {
        Entry* items = nullptr;
        std::int32_t count = 0;
        std::int32_t capacity = 0;
    };
    const std::uint8_t* Get(Array array, std::int32_t index) const;
    bool Put(Array array, std::int32_t index, std::uint8_t* data, std::size_t size, bool owned);
    bool Set(Array array, std::int32_t index, const void* data, std::size_t size);
    void Remove(Array array, std::int32_t index);
    void ReleaseAll();

    std::uint8_t* copy_ = nullptr;
    Records arrays_[kArrayCount];
    std::int32_t* userValues_ = nullptr;  // kUserValueCount values, its own block
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
