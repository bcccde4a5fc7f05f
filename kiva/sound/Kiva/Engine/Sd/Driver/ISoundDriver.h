// The driver's interface: what the sound system, the controllers, the layout and the Zibbet
// manager ask of the one driver object (SoundDriver). Every operation answers 0, false,
// null or an empty controller when what it needs is missing; none fails loudly except
// FindSoundByLabelNumber, which logs.
#pragma once
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class Bank;
struct BankIterator;
class IBankSource;
class IPlacedSoundHost;
class IStreamReaderEx;
class IStreamLowerReader;
class TextBuilder;

class ISoundDriver : public SdMemoryAllocator {
public:
    ~ISoundDriver() override = default;

    // The holder of placed sounds (the layout's page 0), borrowed until the driver is deleted;
    // while one is bound a second call keeps it. Without one placed sounds are refused.
    virtual void BindDefaultPage(IPlacedSoundHost* page) = 0;
    virtual IPlacedSoundHost* GetDefaultPage() const = 0;  // null before BindDefaultPage

    // Banks (the registry's operations). Ids are 0 when refused.
    virtual std::uint32_t AddBankWithParameters(IBankSource* source, const void* owner) = 0;
    virtual std::uint32_t AddBankFromSource(IBankSource* source) = 0;
    virtual std::uint32_t AddBank(void* image, bool toolBank, std::size_t length = 0) = 0;
    // Stream banks over the caller's reader and buffer (both kept until the bank is removed).
    virtual std::uint32_t AddStreamBankFromReader(IStreamLowerReader* reader, void* buffer, std::uint32_t size) = 0;
    virtual std::uint32_t AddStreamBank(IStreamReaderEx* reader, void* buffer, std::uint32_t size) = 0;
    // True when removed or absent; false while a sound of the bank lives or it is in use.
    virtual bool RemoveBank(std::uint32_t bankId, bool force) = 0;
    virtual bool IsBankRemovable(std::uint32_t bankId) = 0;
    // Logs "INVALID BANK LABEL NUMBER" when no bank holds the label.
    virtual bool FindSoundByLabelNumber(std::int32_t label, std::uint32_t* bankId, std::int32_t* index) = 0;
    virtual BankController& GetBankControllerByLabel(BankController& out, std::int32_t label) = 0;
    virtual std::uint32_t GetStaticBankId() = 0;
    virtual Bank* GetStaticBank() = 0;
    virtual Bank* FindBankByNumber(std::int32_t bankNumber) = 0;
    virtual void SetStreamBanksHold(bool hold) = 0;
    virtual std::uint32_t GetBankMemoryUsage(std::int32_t category) = 0;
    virtual std::uint32_t GetBankMemorySize(std::int32_t category) = 0;
    virtual std::int32_t GetBankLabels(std::int32_t* out, std::int32_t capacity, std::int32_t category) = 0;
    virtual std::int32_t GetRemainingBankCount() = 0;
    virtual std::int32_t GetBankCountInUse() = 0;
    virtual void BeginBankIteration(BankIterator* iterator) = 0;
    virtual bool NextBank(BankIterator* iterator) = 0;
    virtual bool BankExists(std::uint32_t bankId) = 0;

    // Updates: the frame update with its elapsed ms (it leaves the frame time alone), the
    // millisecond update (timer thread), and a frame update that measures its own time.
    virtual void UpdateVSYNC(std::int32_t elapsedMs) = 0;
    virtual void UpdateMSEC() = 0;
    virtual void UpdateVSYNCSelfTimed() = 0;

    // Plays. The controller is empty when nothing started.
    virtual SoundController& PlaySoundByLabel(SoundController& out, std::int32_t label, const float* position,
                                              std::uint8_t optionA, std::uint32_t userLow,
                                              std::uint32_t userHigh, std::uint8_t optionB) = 0;
    virtual SoundController& PlaySound(SoundController& out, std::uint32_t bankId, std::int32_t index,
                                       const float* position, std::uint8_t optionA, std::uint32_t userLow,
                                       std::uint32_t userHigh, std::uint8_t optionB) = 0;
    virtual SoundController& PlaySoundByLabelUnplaced(SoundController& out, std::int32_t label,
                                                      const float* position, std::uint32_t userLow,
                                                      std::uint32_t userHigh, std::uint8_t optionB) = 0;
    virtual SoundController& PlaySoundUnplaced(SoundController& out, std::uint32_t bankId, std::int32_t index,
                                               const float* position, std::uint32_t userLow,
                                               std::uint32_t userHigh, std::uint8_t optionB) = 0;
    // Takes the next placed-sound serial (the first after start-up is 0x80000001).

    // Controllers.
    virtual SoundController& GetSoundController(SoundController& out, std::int32_t soundId) = 0;
    virtual BankController& GetBankController(BankController& out, std::uint32_t bankId) = 0;
    virtual BusController& GetBusController(BusController& out, std::int32_t bus) = 0;
    virtual ReverbController& GetReverbController(ReverbController& out, std::int32_t index) = 0;
    virtual EffectController& GetSpareEffectControllerA(EffectController& out, std::int32_t index) = 0;
    virtual EffectController& GetGranularSynthesizerController(EffectController& out, std::int32_t index) = 0;
    virtual EffectController& GetCompressorController(EffectController& out, std::int32_t index) = 0;
    virtual EffectController& GetGranularPitchShiftController(EffectController& out, std::int32_t index) = 0;
    virtual EffectController& GetSpareEffectControllerB(EffectController& out, std::int32_t index) = 0;
    // Empty without the environment's bus effect table, for a bus outside 0 .. highest bus
    // number or a position outside 0 .. 3.
    virtual EffectController& GetBusEffectController(EffectController& out, std::int32_t bus,
                                                     std::int32_t position) = 0;

    // Sounds.
    virtual void StopAllSounds(std::int32_t fadeMs) = 0;
    virtual bool AreAllSoundsStopped() = 0;
    virtual void PauseAllSounds(bool pause, std::int32_t fadeMs) = 0;
    virtual void SetMasterVolume(float volume, std::int32_t timeMs) = 0;
    virtual std::int32_t GetSoundCount() = 0;
    virtual std::int32_t GetSoundIds(std::int32_t* out, std::int32_t capacity) = 0;
    virtual void StopPageSounds(const std::uint32_t* fadeTicks) = 0;
    virtual std::int32_t GetPlayingSoundBanks(std::uint32_t* out, std::int32_t capacity) = 0;
    virtual void DumpSounds() = 0;

    // Switches.
    virtual void SetUpdateEnabled(bool on) = 0;
    virtual void SetBusReverbEnabled(bool on) = 0;
    virtual bool IsBusReverbEnabled() const = 0;
    virtual void SetSoundReverbEnabled(bool on) = 0;
    virtual bool IsSoundReverbEnabled() const = 0;
    virtual void SetProLogicEncodingEnabled(bool on) = 0;
    virtual bool IsProLogicEncodingEnabled() const = 0;  // false without an encoder
    virtual void SetStereoDownmixEnabled(bool on) = 0;
    virtual bool IsStereoDownmixEnabled() const = 0;  // false without a downmixer
    virtual void SetBusProLogicEnabled(bool on) = 0;
    virtual bool IsBusProLogicEnabled() const = 0;
    // A factor at or below 0.25 becomes 0.25; time 0 jumps. Non-finite factors are ignored.
    virtual void SetGlobalPitch(float factor, std::int32_t timeMs) = 0;
    virtual float GetGlobalPitch() const = 0;
    virtual void SetStringendoLevel(
        std::int32_t level) = 0;  // needs the environment's tables: nothing without
    virtual void SetVolumeCurveType(std::int32_t type) = 0;
    virtual std::int32_t GetVolumeCurveType() const = 0;

    // Buses of the environment (none without it).
    virtual std::int32_t GetBusMaxSounds(std::int32_t bus) = 0;
    virtual bool IsBus3D(std::int32_t bus) = 0;
    virtual std::int32_t GetBusCount() = 0;

    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    virtual std::int32_t GetTimerVsyncProcessor() const = 0;
    virtual std::int32_t GetTimerMsecProcessor() const = 0;
    virtual std::int32_t GetOutputChannels() const = 0;

    // Appends the report line by line; a line that does not fit is cut (see TextBuilder).
    virtual void WriteStatusReport(TextBuilder& text) = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
