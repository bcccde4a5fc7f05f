// The one driver object: bank registration and removal, play requests, the frame and
// millisecond updates, the controllers handed to clients, the global switches and a text
// status report. The sound system creates it at start-up (Start) and deletes it at Shutdown;
// clients reach it through the sound system's functions, under the global sound lock.
// Parts it forwards to that this build does not have yet answer their defaults (empty
// controllers, 0, false) and are said once in the engine log.
#pragma once
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/ISoundDriver.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class Bank;
class BankContainer;
struct BankIterator;
class ConfigReader;
class IBankSource;
class TextBuilder;
class SoundContainer;

// The argument record of StartSound.
struct PlayRequest {
    enum Flags : std::uint32_t {
        kByBankId = 1,   // address the sound by bank id and index, else by label number
        kByLabel = 2,    // set by the label-number plays; not otherwise read
        kUnplaced = 16,  // start unplaced even on a 3-D bus
    };
    SoundController* out = nullptr;
    std::uint32_t bankId = 0;
    std::int32_t soundIndex = 0;
    std::int32_t labelNumber = 0;
    std::uint32_t flags = 0;
    std::uint8_t optionA = 0;
    const float* position = nullptr;  // x, y, z, w
    std::uint32_t userDataLow = 0;
    std::uint32_t userDataHigh = 0;
    std::uint8_t optionB = 0;
};

class SoundDriver : public ISoundDriver {
public:
    explicit SoundDriver(const ConfigReader& config);
    ~SoundDriver() override;
    SoundDriver(const SoundDriver&) = delete;
    SoundDriver& operator=(const SoundDriver&) = delete;

    void BindDefaultPage(IPlacedSoundHost* page) override;
    IPlacedSoundHost* GetDefaultPage() const override { return page_; }

    // Banks (the registry's operations). Ids are 0 when refused.
    std::uint32_t AddBankWithParameters(IBankSource* source, const void* owner) override;
    std::uint32_t AddBankFromSource(IBankSource* source) override;
    std::uint32_t AddBank(void* image, bool toolBank, std::size_t length = 0) override;
    std::uint32_t AddStreamBankFromReader(IStreamLowerReader* reader, void* buffer, std::uint32_t size) override;
    std::uint32_t AddStreamBank(IStreamReaderEx* reader, void* buffer, std::uint32_t size) override;
    // True when removed or absent; false while a sound of the bank lives or it is in use.
    bool RemoveBank(std::uint32_t bankId, bool force) override;
    bool IsBankRemovable(std::uint32_t bankId) override;
    // Logs "INVALID BANK LABEL NUMBER" when no bank holds the label.
    bool FindSoundByLabelNumber(std::int32_t label, std::uint32_t* bankId, std::int32_t* index) override;
    BankController& GetBankControllerByLabel(BankController& out, std::int32_t label) override;
    std::uint32_t GetStaticBankId() override;
    Bank* GetStaticBank() override;
    Bank* FindBankByNumber(std::int32_t bankNumber) override;
    void SetStreamBanksHold(bool hold) override;
    std::uint32_t GetBankMemoryUsage(std::int32_t category) override;
    std::uint32_t GetBankMemorySize(std::int32_t category) override;
    std::int32_t GetBankLabels(std::int32_t* out, std::int32_t capacity, std::int32_t category) override;
    std::int32_t GetRemainingBankCount() override;
    std::int32_t GetBankCountInUse() override;
    void BeginBankIteration(BankIterator* iterator) override;
    bool NextBank(BankIterator* iterator) override;
    bool BankExists(std::uint32_t bankId) override;
    BankContainer* GetBankContainer() const { return banks_; }
    SoundContainer* GetSoundContainer() const { return sounds_; }

    // Updates: the frame update with its elapsed ms (it leaves the frame time alone), the
    // millisecond update (timer thread), and a frame update that measures its own time.
    void UpdateVSYNC(std::int32_t elapsedMs) override;
    void UpdateMSEC() override;
    void UpdateVSYNCSelfTimed() override;

    // Plays. The controller is empty when nothing started.
    SoundController& PlaySoundByLabel(SoundController& out, std::int32_t label, const float* position,
                                      std::uint8_t optionA, std::uint32_t userLow, std::uint32_t userHigh,
                                      std::uint8_t optionB) override;
    SoundController& PlaySound(SoundController& out, std::uint32_t bankId, std::int32_t index,
                               const float* position, std::uint8_t optionA, std::uint32_t userLow,
                               std::uint32_t userHigh, std::uint8_t optionB) override;
    SoundController& PlaySoundByLabelUnplaced(SoundController& out, std::int32_t label, const float* position,
                                              std::uint32_t userLow, std::uint32_t userHigh,
                                              std::uint8_t optionB) override;
    SoundController& PlaySoundUnplaced(SoundController& out, std::uint32_t bankId, std::int32_t index,
                                       const float* position, std::uint32_t userLow, std::uint32_t userHigh,
                                       std::uint8_t optionB) override;
    SoundController& StartSound(const PlayRequest& request);
    // Takes the next placed-sound serial (the first after start-up is 0x80000001).
    static std::uint32_t NextPlacedSerial();
    // A placed point sound of the bank's sound on the driver's page, under the next serial;
    // the serial, or 0 without a page or when the page refuses it.
    std::int32_t CreatePlacedSound(std::uint32_t bankId, std::int32_t index, std::uint32_t userLow,
                                   std::uint32_t userHigh, std::uint8_t optionB);
    // Removes from the page every placed sound the plays created (not those of the layout);
    // the caller holds the global sound lock.
    void deleteAllDynamicSoundObjects();
    std::int32_t dynamicSoundObjectCount() const { return dynamicCount_; }

    // Controllers.
    SoundController& GetSoundController(SoundController& out, std::int32_t soundId) override;
    BankController& GetBankController(BankController& out, std::uint32_t bankId) override;
    BusController& GetBusController(BusController& out, std::int32_t bus) override;
    ReverbController& GetReverbController(ReverbController& out, std::int32_t index) override;
    EffectController& GetSpareEffectControllerA(EffectController& out, std::int32_t index) override;
    EffectController& GetGranularSynthesizerController(EffectController& out, std::int32_t index) override;
    EffectController& GetCompressorController(EffectController& out, std::int32_t index) override;
    EffectController& GetGranularPitchShiftController(EffectController& out, std::int32_t index) override;
    EffectController& GetSpareEffectControllerB(EffectController& out, std::int32_t index) override;
    // Empty without the environment's bus effect table, for a bus outside 0 .. highest bus
    // number or a position outside 0 .. 3.
    EffectController& GetBusEffectController(EffectController& out, std::int32_t bus,
                                             std::int32_t position) override;

    // Sounds.
    void StopAllSounds(std::int32_t fadeMs) override;
    bool AreAllSoundsStopped() override;
    void PauseAllSounds(bool pause, std::int32_t fadeMs) override;
    void SetMasterVolume(float volume, std::int32_t timeMs) override;
    std::int32_t GetSoundCount() override;
    std::int32_t GetSoundIds(std::int32_t* out, std::int32_t capacity) override;
    void StopPageSounds(const std::uint32_t* fadeTicks) override;
    std::int32_t GetPlayingSoundBanks(std::uint32_t* out, std::int32_t capacity) override;
    void DumpSounds() override;

    // Switches.
    void SetUpdateEnabled(bool on) override { updateEnabled_ = on; }
    bool IsUpdateEnabled() const { return updateEnabled_; }
    void SetBusReverbEnabled(bool on) override { busReverbEnabled_ = on; }
    bool IsBusReverbEnabled() const override { return busReverbEnabled_; }
    void SetSoundReverbEnabled(bool on) override { soundReverbEnabled_ = on; }
    bool IsSoundReverbEnabled() const override { return soundReverbEnabled_; }
    void SetProLogicEncodingEnabled(bool on) override;
    bool IsProLogicEncodingEnabled() const override;  // false without an encoder
    void SetStereoDownmixEnabled(bool on) override;
    bool IsStereoDownmixEnabled() const override;  // false without a downmixer
    void SetBusProLogicEnabled(bool on) override { busSurroundEnabled_ = on; }
    bool IsBusProLogicEnabled() const override { return busSurroundEnabled_; }
    // A factor at or below 0.25 becomes 0.25; time 0 jumps. Non-finite factors are ignored.
    void SetGlobalPitch(float factor, std::int32_t timeMs) override;
    float GetGlobalPitch() const override { return globalPitch_.GetValue(); }
    void SetStringendoLevel(std::int32_t level) override;  // needs the named pitch shifter: nothing without
    void SetVolumeCurveType(std::int32_t type) override { volumeCurveType_ = type; }
    std::int32_t GetVolumeCurveType() const override { return volumeCurveType_; }

    // Buses of the environment (none without it).
    std::int32_t GetBusMaxSounds(std::int32_t bus) override;
    bool IsBus3D(std::int32_t bus) override;
    std::int32_t GetBusCount() override;

    void Lock() override { lock_.Enter(); }
    void Unlock() override { lock_.Leave(); }

    std::int32_t GetTimerVsyncProcessor() const override { return timerVsyncProcessor_; }
    std::int32_t GetTimerMsecProcessor() const override { return timerMsecProcessor_; }
    std::int32_t GetOutputChannels() const override { return outputChannels_; }
    std::uint64_t GetLastUpdateVSyncTime() const { return lastUpdateVSync_; }
    std::uint64_t GetLastUpdateMsecTime() const { return lastUpdateMsec_; }

    // Appends the report line by line; a line that does not fit is cut (see TextBuilder).
    void WriteStatusReport(TextBuilder& text) override;

private:
    class SoundAccess;
    bool IsBankBusy(Bank* bank);
    // Attributes, acceptance, creation, bus registration and own action; the id or 0.
    std::int32_t StartUnplacedSound(Bank* bank, const std::uint8_t* entry, std::uint8_t* attribute,
                                    const PlayRequest& request);

    SoundContainer* sounds_ = nullptr;
    SoundAccess* access_ = nullptr;
    IPlacedSoundHost* page_ = nullptr;
    // Serials of the placed sounds the plays created; once full, those gone from the page are
    // dropped, and then the oldest.
    static constexpr std::int32_t kDynamicCapacity = 256;
    std::int32_t dynamic_[kDynamicCapacity] = {};
    std::int32_t dynamicCount_ = 0;
    BankContainer* banks_ = nullptr;
    std::int32_t volumeCurveType_ = 3;
    std::uint64_t lastUpdateVSync_;
    std::uint64_t lastUpdateMsec_;
    std::int32_t timerVsyncProcessor_;
    std::int32_t timerMsecProcessor_;
    std::int32_t outputChannels_;
    bool updateEnabled_ = false;
    bool busReverbEnabled_ = false;
    bool soundReverbEnabled_ = true;
    bool busSurroundEnabled_ = false;
    plat::os::CriticalSection lock_;
    DynamicValue globalPitch_{1.0f};
    std::atomic<bool> stringendoAbsentSaid_{false};
};

namespace testing {
// The placed-sound serial back to its start value (the next serial is 0x80000001).
void ResetPlacedSerial();
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Sd::Driver
