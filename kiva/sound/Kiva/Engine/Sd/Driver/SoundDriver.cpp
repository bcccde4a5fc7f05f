#include <Kiva/Engine/Common/TimeMilliseconds.h>
#include <Kiva/Engine/Sd/Absent.h>
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/VoicePool.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <atomic>
#include <cmath>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

using Common::GetTimeMilliseconds;

// Process-wide: placed-sound ids have the top bit set and never meet the container's ids.
std::atomic<std::uint32_t> gPlacedSerial{0x80000000u};

}  // namespace

SoundDriver::SoundDriver(const ConfigReader& config) {
    lastUpdateVSync_ = lastUpdateMsec_ = GetTimeMilliseconds();
    // The sound container comes here, after the environment, with the voice pool.
    SoundEnvironment::Create(config);
    VoicePool::Initialize(config.maxSounds);
    banks_ = new (kLabelSoundDriver) BankContainer(config.maxBanks);
    if (!banks_) SdLog(1, "[SD][DRIVER] the bank registry cannot be allocated: every bank is refused");
    NoteAbsent(AbsentPart::kSoundContainer);
    if (!config.noStreaming) NoteAbsent(AbsentPart::kStreamReadThread);
    volumeCurveType_ = 3;
    timerVsyncProcessor_ = config.timerVsyncProcessor;
    timerMsecProcessor_ = config.timerMsecProcessor;
    outputChannels_ = config.outputChannels;
    updateEnabled_ = true;
}

SoundDriver::~SoundDriver() {
    updateEnabled_ = false;
    if (!AreAllSoundsStopped()) SdLog(2, "[SD][DRIVER] ..not finished all sound.");
    VoicePool::Shutdown();
    delete banks_;
    SoundEnvironment::Destroy();
}

void SoundDriver::BindDefaultPage() {
    if (page_) return;
    NoteAbsent(AbsentPart::kLayoutManager);
}

std::uint32_t SoundDriver::AddStreamBankFromReader(void*, std::uint32_t, std::uint32_t) {
    NoteAbsent(AbsentPart::kStreamReadThread);
    return 0;
}

std::uint32_t SoundDriver::AddStreamBank(void*, std::uint32_t, std::uint32_t) {
    NoteAbsent(AbsentPart::kStreamReadThread);
    return 0;
}

std::uint32_t SoundDriver::AddBankWithParameters(IBankSource* source, const void* owner) {
    return banks_ ? banks_->AddBankWithParameters(source, owner) : 0;
}

std::uint32_t SoundDriver::AddBankFromSource(IBankSource* source) {
    return banks_ ? banks_->AddBankFromSource(source) : 0;
}

std::uint32_t SoundDriver::AddBank(void* image, bool toolBank, std::size_t length) {
    return banks_ ? banks_->AddBank(image, toolBank, length) : 0;
}

bool SoundDriver::IsBankBusy(Bank* bank) {
    // A live sound of the bank that has not finished also keeps it (the sound container).
    return bank->GetUseCount() > 0;
}

bool SoundDriver::RemoveBank(std::uint32_t bankId, bool force) {
    plat::os::ScopedCriticalSection guard(lock_);
    // With force, the bank's sounds and placed sounds are stopped first (sound container,
    // layout manager).
    Bank* bank = banks_ ? banks_->GetBank(bankId) : nullptr;
    if (!bank) return true;
    if (IsBankBusy(bank)) return false;
    return banks_->RemoveBank(bankId);
}

bool SoundDriver::IsBankRemovable(std::uint32_t bankId) {
    plat::os::ScopedCriticalSection guard(lock_);
    Bank* bank = banks_ ? banks_->GetBank(bankId) : nullptr;
    return !bank || !IsBankBusy(bank);
}

bool SoundDriver::FindSoundByLabelNumber(std::int32_t label, std::uint32_t* bankId, std::int32_t* index) {
    if (!banks_) {
        SdLog(2, "[KIVA][SD][DRIVER] INVALID BANK LABEL NUMBER (#: %d)", label);
        return false;
    }
    return banks_->FindSoundByLabelNumber(label, bankId, index);
}

BankController& SoundDriver::GetBankControllerByLabel(BankController& out, std::int32_t label) {
    Bank* bank = banks_ ? banks_->FindBankByLabelNumberLocked(label) : nullptr;
    out = BankController{bank ? bank->GetId() : 0};
    return out;
}

std::uint32_t SoundDriver::GetStaticBankId() {
    return banks_ ? banks_->GetStaticBankId() : 0;
}
Bank* SoundDriver::GetStaticBank() {
    return banks_ ? banks_->GetStaticBank() : nullptr;
}
Bank* SoundDriver::FindBankByNumber(std::int32_t number) {
    return banks_ ? banks_->FindBankByNumber(number) : nullptr;
}
void SoundDriver::SetStreamBanksHold(bool hold) {
    if (banks_) banks_->SetStreamBanksHold(hold);
}
std::uint32_t SoundDriver::GetBankMemoryUsage(std::int32_t category) {
    return banks_ ? banks_->GetBankMemoryUsage(category) : 0;
}
std::uint32_t SoundDriver::GetBankMemorySize(std::int32_t category) {
    return banks_ ? banks_->GetBankMemorySize(category) : 0;
}
std::int32_t SoundDriver::GetBankLabels(std::int32_t* out, std::int32_t capacity, std::int32_t category) {
    return banks_ ? banks_->GetBankLabels(out, capacity, category) : 0;
}
std::int32_t SoundDriver::GetRemainingBankCount() {
    return banks_ ? banks_->GetMaxBanks() - banks_->GetBankCount() : 0;
}
std::int32_t SoundDriver::GetBankCountInUse() {
    return banks_ ? banks_->GetBankCount() : 0;
}
void SoundDriver::BeginBankIteration(BankIterator* iterator) {
    if (banks_) banks_->BeginBankIteration(iterator);
}
bool SoundDriver::NextBank(BankIterator* iterator) {
    return banks_ && banks_->NextBank(iterator);
}
bool SoundDriver::BankExists(std::uint32_t bankId) {
    return banks_ && banks_->BankExists(bankId);
}

void SoundDriver::UpdateVSYNC(std::int32_t elapsedMs) {
    if (!updateEnabled_) return;
    // Sounds, then the global pitch and the tracks, voices, buses and effects, then banks.
    globalPitch_.Update(elapsedMs);
    VoicePool::UpdateReleasing(elapsedMs);
    SoundEnvironment::UpdateEffects(elapsedMs);
    if (banks_) banks_->UpdateBanks();
}

void SoundDriver::UpdateMSEC() {
    const std::uint64_t now = GetTimeMilliseconds();
    // Tracks and sounds take their millisecond step here once they exist.
    lastUpdateMsec_ = now;
}

void SoundDriver::UpdateVSYNCSelfTimed() {
    const std::uint64_t now = GetTimeMilliseconds();
    // Sounds and the track millisecond update with now - last, then buses and banks.
    if (updateEnabled_ && banks_) banks_->UpdateBanks();
    lastUpdateVSync_ = now;
}

SoundController& SoundDriver::PlaySoundByLabel(SoundController& out, std::int32_t label,
                                               const float* position, std::uint8_t optionA,
                                               std::uint32_t userLow, std::uint32_t userHigh,
                                               std::uint8_t optionB) {
    PlayRequest r{&out, 0, 0, label, PlayRequest::kByLabel, optionA, position, userLow, userHigh, optionB};
    return StartSound(r);
}

SoundController& SoundDriver::PlaySound(SoundController& out, std::uint32_t bankId, std::int32_t index,
                                        const float* position, std::uint8_t optionA, std::uint32_t userLow,
                                        std::uint32_t userHigh, std::uint8_t optionB) {
    PlayRequest r{&out,    bankId,   index,   0,        PlayRequest::kByBankId,
                  optionA, position, userLow, userHigh, optionB};
    return StartSound(r);
}

SoundController& SoundDriver::PlaySoundByLabelUnplaced(SoundController& out, std::int32_t label,
                                                       const float* position, std::uint32_t userLow,
                                                       std::uint32_t userHigh, std::uint8_t optionB) {
    PlayRequest r{&out, 0,        0,       label,    PlayRequest::kByLabel | PlayRequest::kUnplaced,
                  0,    position, userLow, userHigh, optionB};
    return StartSound(r);
}

SoundController& SoundDriver::PlaySoundUnplaced(SoundController& out, std::uint32_t bankId,
                                                std::int32_t index, const float* position,
                                                std::uint32_t userLow, std::uint32_t userHigh,
                                                std::uint8_t optionB) {
    PlayRequest r{&out, bankId,   index,   0,        PlayRequest::kByBankId | PlayRequest::kUnplaced,
                  0,    position, userLow, userHigh, optionB};
    return StartSound(r);
}

SoundController& SoundDriver::StartSound(const PlayRequest& request) {
    plat::os::ScopedCriticalSection guard(lock_);
    SoundController& out = *request.out;
    out = SoundController{};
    if (!banks_) return out;
    Bank* bank = (request.flags & PlayRequest::kByBankId)
                     ? banks_->GetBank(request.bankId)
                     : banks_->FindBankByLabelNumberLocked(request.labelNumber);
    if (!bank) return out;
    // One-sound stream banks and stream banks are created through the sound container.
    if (bank->GetKind() == Bank::kKindStream || (bank->GetFlags() & Bank::kStream)) {
        NoteAbsent(AbsentPart::kSoundContainer);
        return out;
    }
    banks_->Lock();
    const std::uint8_t* entry = (request.flags & PlayRequest::kByBankId)
                                    ? banks_->GetSoundRecord(bank->GetId(), request.soundIndex)
                                    : bank->FindSoundRecord(request.labelNumber);
    banks_->Unlock();
    if (!entry) return out;
    // The reverb preset, placed or unplaced start and the sound itself come with the sound
    // container, the environment and the layout.
    NoteAbsent(AbsentPart::kSoundContainer);
    return out;
}

std::uint32_t SoundDriver::NextPlacedSerial() {
    return gPlacedSerial.fetch_add(1) + 1;
}

namespace testing {
void ResetPlacedSerial() {
    gPlacedSerial.store(0x80000000u);
}
}  // namespace testing

SoundController& SoundDriver::GetSoundController(SoundController& out, std::int32_t soundId) {
    out = SoundController{soundId, page_};
    return out;
}

BankController& SoundDriver::GetBankController(BankController& out, std::uint32_t bankId) {
    out = BankController{bankId};
    return out;
}

BusController& SoundDriver::GetBusController(BusController& out, std::int32_t bus) {
    out = BusController{bus < 0 ? -1 : bus};
    return out;
}

ReverbController& SoundDriver::GetReverbController(ReverbController& out, std::int32_t) {
    out = ReverbController{};  // no reverbs without the environment
    return out;
}

EffectController& SoundDriver::GetSpareEffectControllerA(EffectController& out, std::int32_t) {
    out = EffectController{};  // a table that is never filled
    return out;
}

EffectController& SoundDriver::GetGranularSynthesizerController(EffectController& out, std::int32_t) {
    out = EffectController{};
    return out;
}

EffectController& SoundDriver::GetCompressorController(EffectController& out, std::int32_t) {
    out = EffectController{};
    return out;
}

EffectController& SoundDriver::GetGranularPitchShiftController(EffectController& out, std::int32_t) {
    out = EffectController{};
    return out;
}

EffectController& SoundDriver::GetSpareEffectControllerB(EffectController& out, std::int32_t) {
    out = EffectController{};
    return out;
}

EffectController& SoundDriver::GetBusEffectController(EffectController& out, std::int32_t, std::int32_t) {
    out = EffectController{};  // the bus effect table exists only with a loaded environment
    return out;
}

void SoundDriver::StopAllSounds(std::int32_t) {}

bool SoundDriver::AreAllSoundsStopped() {
    return true;
}

void SoundDriver::PauseAllSounds(bool, std::int32_t) {}

void SoundDriver::SetMasterVolume(float volume, std::int32_t timeMs) {
    SoundEnvironment::SetMasterBusVolume(volume, timeMs > 0 ? std::uint32_t(timeMs) & DynamicValue::kDurationMask : 0);
}

std::int32_t SoundDriver::GetSoundCount() {
    return 0;
}

std::int32_t SoundDriver::GetSoundIds(std::int32_t*, std::int32_t) {
    return 0;
}

void SoundDriver::StopPageSounds(const std::uint32_t*) {
    if (!page_) NoteAbsent(AbsentPart::kLayoutManager);
}

std::int32_t SoundDriver::GetPlayingSoundBanks(std::uint32_t*, std::int32_t) {
    return 0;
}

void SoundDriver::DumpSounds() {
    NoteAbsent(AbsentPart::kSoundContainer);
}

void SoundDriver::SetProLogicEncodingEnabled(bool) {
    NoteAbsent(AbsentPart::kDriverEffects);
}
bool SoundDriver::IsProLogicEncodingEnabled() const {
    return false;
}
void SoundDriver::SetStereoDownmixEnabled(bool) {
    NoteAbsent(AbsentPart::kDriverEffects);
}
bool SoundDriver::IsStereoDownmixEnabled() const {
    return false;
}

void SoundDriver::SetGlobalPitch(float factor, std::int32_t timeMs) {
    if (!std::isfinite(factor)) {
        SdLog(2, "[SD][DRIVER] SetGlobalPitch: the factor is not a finite number; ignored");
        return;
    }
    if (factor <= 0.25f) factor = 0.25f;
    if (timeMs <= 0)
        globalPitch_.Set(factor);
    else
        globalPitch_.MoveTo(factor, std::uint32_t(timeMs) & DynamicValue::kDurationMask);
}

void SoundDriver::SetStringendoLevel(std::int32_t) {
    // The environment set up here names no pitch shifter and no stringendo tables.
}

std::int32_t SoundDriver::GetBusMaxSounds(std::int32_t bus) {
    return SoundEnvironment::GetCapacity(bus);
}
bool SoundDriver::IsBus3D(std::int32_t bus) {
    return SoundEnvironment::Is3D(bus);
}
std::int32_t SoundDriver::GetBusCount() {
    return SoundEnvironment::GetBusCount();
}

void SoundDriver::WriteStatusReport(TextBuilder& text) {
    text.AppendFormat("--Checker Ver.2--\n");
    text.AppendFormat("[Driver]\n");
    text.AppendFormat("updateEnabled= %d\n", int(updateEnabled_));
    text.AppendFormat("busReverbEnable= %d\n", int(busReverbEnabled_));
    text.AppendFormat("soundReverbEnable= %d\n", int(soundReverbEnabled_));
    text.AppendFormat("PLIIzEnable= %d\n", int(IsProLogicEncodingEnabled()));
    text.AppendFormat("busPLIIzEnable= %d\n", int(busSurroundEnabled_));
    text.AppendFormat("StereoDownmixEnable= %d\n", int(IsStereoDownmixEnabled()));
    text.AppendFormat("timerVsyncProcessor= %d\n", timerVsyncProcessor_);
    text.AppendFormat("timerMsecProcessor= %d\n", timerMsecProcessor_);
    text.AppendFormat("outputChannels= %d\n", outputChannels_);
    text.AppendFormat("volumeCurveType= %d\n", volumeCurveType_);
    text.AppendFormat("lastUpdateVSync= %d\n", std::int32_t(std::uint32_t(lastUpdateVSync_)));
    text.AppendFormat("lastUpdateMsec= %d\n", std::int32_t(std::uint32_t(lastUpdateMsec_)));
    text.AppendFormat("RemainingBank= %d\n", GetRemainingBankCount());
    text.AppendFormat("UsingBank= %d\n", GetBankCountInUse());
    text.AppendFormat("BusCount= %d\n", GetBusCount());
    // Bus numbers from 0: the master bus is listed and the highest bus is not.
    for (std::int32_t i = 0; i < GetBusCount(); ++i) {
        Bus* bus = SoundEnvironment::GetBus(i);
        text.AppendFormat("Bus[%d] 3D= %d Rev=%d Pause= %d SPause= %d Vol= %f Play= %d/%d \n", i,
                          int(bus->GetConfig().is3D), SoundEnvironment::Exists(i), int(bus->IsPaused()),
                          int(SoundEnvironment::IsStaticPaused(i)), double(SoundEnvironment::GetVolume(i)),
                          bus->GetRegisteredCount(), bus->GetCapacity());
    }
    // The reverb line and the container report come with those parts.
    text.AppendFormat("SoundCount = %d\n", GetSoundCount());
    VoicePool::WriteReport(text);
    XA2::AudioXA2::WriteReport(text);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
