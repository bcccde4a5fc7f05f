// The driver's registry of banks: checks QZB images, builds bank objects in fixed units,
// hands out bank ids (unit index << 20 | 20-bit serial, 0 none), finds banks by id, bank
// number and label number (bank number x 1000 + sound number), removes them and keeps memory
// statistics per bus (0..19). Every public operation takes the registry's bank lock, so any
// thread may call; lock order: bank lock, then the number lock, the unit heap's and the
// parameter heap's. At most 4,096 units: the id keeps 12 bits of unit index.
#pragma once
#include <Kiva/Engine/Sd/Driver/BankParamHeap.h>
#include <Kiva/Engine/Sd/Driver/IntrusiveList.h>
#include <Kiva/Engine/Sd/Driver/SdUnitHeap.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class Bank;
class IBankSource;
class BankContainer;
class IStreamReaderEx;
class IStreamLowerReader;

namespace testing {
// The serial counter and wrap count, as after that many serials.
void SetSerialCounter(BankContainer& container, std::uint32_t serial, std::uint32_t wraps);
}  // namespace testing

// Walks the label numbers of every sound of every non-stream bank.
struct BankIterator {
    std::int32_t bankCount = 0;
    std::int32_t label = -1;
    Bank* bank = nullptr;
    std::int32_t index = 0;
    bool done = false;
};

class BankContainer : public SdMemoryAllocator {
public:
    static constexpr std::int32_t kMaxUnits = 4096;
    static constexpr std::int32_t kBucketCount = 64;
    static constexpr std::int32_t kStatisticsBuses = 20;
    static constexpr std::uint32_t kSerialMask = 0xFFFFF;
    // The parameter heap (banks added with parameters keep 148 bytes per sound there) is one
    // area from the library's space, "Kiva.Sd.SoundDriver": room for this many sounds, with
    // their block headers, per bank unit. A bank that does not fit is refused.
    static constexpr std::size_t kTypicalSoundsPerBank = 8;

    // maxBanks above 4,096 is clamped (one log line); 0 or less gives a registry that
    // refuses every add.
    explicit BankContainer(std::int32_t maxBanks);
    ~BankContainer() override;
    BankContainer(const BankContainer&) = delete;
    BankContainer& operator=(const BankContainer&) = delete;

    // image: a writable QZB image (the state bytes are set), which must outlive the bank
    // unless tool is set (a ToolBank copies it). length: the image's bytes, 0 when unknown.
    // asStatic marks the bank as the static bank (tool path only). 0 when refused.
    std::uint32_t AddBank(void* image, bool tool, std::size_t length = 0, bool asStatic = false);
    // Registers the source's image once; the same source again answers the first id.
    std::uint32_t AddBankFromSource(IBankSource* source);
    // Once per owner; copies the sound headers into the parameter heap.
    std::uint32_t AddBankWithParameters(IBankSource* source, const void* owner);
    // A stream bank (kind 3) over the caller's reader and buffer, both kept until the bank
    // is removed; nothing is read before StartStreamBank. 0 when no unit is free.
    std::uint32_t AddStreamBank(IStreamReaderEx* reader, void* buffer, std::uint32_t size);
    std::uint32_t AddStreamBankFromReader(IStreamLowerReader* reader, void* buffer, std::uint32_t size);
    // False when the bank is unknown, or is a stream bank whose step or read is running
    // (it stays registered: try again later).
    bool RemoveBank(std::uint32_t bankId);

    bool BankExists(std::uint32_t bankId);
    Bank* GetBank(std::uint32_t bankId);
    Bank* FindBankByNumber(std::int32_t bankNumber);
    // Both under the number lock; the bank stays registered only while the caller holds the
    // bank lock. Logs when nothing holds the label.
    Bank* FindBankByLabelNumber(std::int32_t label);
    Bank* FindBankByLabelNumberLocked(std::int32_t label);
    bool FindSoundByLabelNumber(std::int32_t label, std::uint32_t* bankId, std::int32_t* index);
    std::uint32_t GetBankIdByLabelNumber(std::int32_t label);
    std::uint32_t GetStaticBankId();
    Bank* GetStaticBank();

    // Both Lock operations hold the bank lock until their Unlock, which must follow even
    // when they answer null (no bank, copies, no source, a refused lock).
    std::uint8_t* LockBankData(std::uint32_t bankId);  // null when the bank answers from copies
    void UnlockBankData(std::uint32_t bankId);
    std::uint8_t* LockBankSource(std::uint32_t bankId);
    void UnlockBankSource(std::uint32_t bankId);
    bool RefreshBankSource(std::uint32_t bankId);

    std::int32_t GetSoundCount(std::uint32_t bankId);
    const std::uint8_t* GetSoundRecord(std::uint32_t bankId, std::int32_t index);
    const std::uint8_t* GetSoundParam(std::uint32_t bankId, std::int32_t index);
    const std::uint8_t* GetSoundParamByLabel(std::int32_t label);
    std::int32_t GetRecordBus(std::uint32_t bankId, std::int32_t index);
    bool GetRecordFlag0(std::uint32_t bankId, std::int32_t index);
    bool GetRecordPriority(std::uint32_t bankId, std::int32_t index, std::uint8_t* out);
    bool GetSoundParamValue52(std::uint32_t bankId, std::int32_t index, float* out);
    float GetSoundTimeLength(std::uint32_t bankId, std::int32_t index);
    bool IsBankLoaded(std::uint32_t bankId);
    bool IsStreamBank(std::uint32_t bankId);
    void ClearBankReady(std::uint32_t bankId);
    void SetBankHold(std::uint32_t bankId, bool hold);
    void SetStreamBanksHold(bool hold);
    void StartStreamBank(std::uint32_t bankId);
    void SetStreamMusicOption(std::uint32_t bankId, std::int32_t value);
    std::int32_t GetStreamMusicOption(std::uint32_t bankId);
    bool GetStreamBufferState(std::uint32_t bankId, std::int32_t* buffered, std::int32_t* ringSize);

    // Label numbers of sound 0 of each non-stream bank (of that bus when bus is not 0) until
    // the array is full; answers the number of registered banks.
    std::int32_t GetBankLabels(std::int32_t* out, std::int32_t capacity, std::int32_t bus);
    void BeginBankIteration(BankIterator* iterator);
    bool NextBank(BankIterator* iterator);

    // Registered (and, when asked, in-use) bytes per bus of each bank's sound 0.
    void UpdateBankStatistics(bool countInUse);
    std::uint32_t GetBankMemorySize(std::int32_t bus);   // bus 0: all
    std::uint32_t GetBankMemoryUsage(std::int32_t bus);  // bus 0: all

    void LinkBankNumber(Bank* bank);
    void UnlinkBankNumber(Bank* bank);
    void UpdateBanks() {}  // no bank kind of this build loads in the background

    std::int32_t GetBankCount();
    std::int32_t GetMaxBanks() const { return units_.GetUnitCount(); }
    BankParamHeap& GetParamHeap() { return paramHeap_; }
    void Lock() { bankLock_.Enter(); }
    void Unlock() { bankLock_.Leave(); }

private:
    friend void testing::SetSerialCounter(BankContainer&, std::uint32_t, std::uint32_t);
    std::uint32_t NextSerial();
    Bank* Resolve(std::uint32_t bankId) const;
    Bank* FindBySource(const void* identity, bool byOwner);
    bool Refuse(std::uint8_t* image, std::size_t bound, const char* check);
    template <class Reader>
    std::uint32_t AddStream(Reader* reader, void* buffer, std::uint32_t size);

    SdUnitHeap units_;
    Bank** unitBanks_ = nullptr;  // the bank in each unit, null while free
    IntrusiveList banks_;
    IntrusiveList buckets_[kBucketCount];
    std::int32_t bankCount_ = 0;
    std::uint32_t serial_ = 0;
    std::uint32_t wraps_ = 0;
    struct Statistics {
        std::uint32_t registered;
        std::uint32_t inUse;
    } statistics_[kStatisticsBuses] = {};
    BankParamHeap paramHeap_;
    plat::os::CriticalSection bankLock_;
    plat::os::CriticalSection numberLock_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
