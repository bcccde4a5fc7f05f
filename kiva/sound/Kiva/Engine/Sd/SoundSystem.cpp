#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Sd/Driver/StreamReadThread.h>
#include <Kiva/Engine/Common/TimeMilliseconds.h>
#include <Kiva/Engine/Common/Timer/TimerCallback.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Sd/Absent.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <Kiva/Engine/Sd/Zibbet/ZibbetManager.h>
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <plat/os/Thread.h>

#include <atomic>
#include <cmath>

namespace Varn::Kiva::Engine::Sd::SoundSystem {
namespace {

using Driver::SoundDriver;
namespace XA2 = Driver::XA2;

// Made during static initialisation, before main, and never destroyed before exit.
constinit plat::os::CriticalSection gLock;

SoundDriver* gDriver = nullptr;
Layout::ListenerManager* gListeners = nullptr;
Layout::LayoutManager* gLayout = nullptr;
Zibbet::ZibbetManager* gZibbet = nullptr;
bool gSilent = false;
std::atomic<bool> gLowFrequencyMix{false};  // read by voices on the timer and main threads
ErrorCallback gErrorCallback = nullptr;
Common::Timer::TimerCallback* gTimer = nullptr;
bool gTimerStarted = false;
std::uint64_t gLastFrameUpdate = 0;

}  // namespace

plat::os::CriticalSection& GetGlobalLock() {
    return gLock;
}

namespace {

class GlobalGuard {
public:
    GlobalGuard() { gLock.Enter(); }
    ~GlobalGuard() { gLock.Leave(); }
    GlobalGuard(const GlobalGuard&) = delete;
    GlobalGuard& operator=(const GlobalGuard&) = delete;
};

void OnMsecTick(void*) {
    UpdateMSEC();
}


float TableCurve(float x) {
    static const float kPoints[11] = {0.0f,  0.02f, 0.04f, 0.06f, 0.08f, 0.1f,
                                      0.16f, 0.25f, 0.4f,  0.64f, 1.0f};
    const float scaled = x * 10.0f;
    int i = int(scaled);
    if (i > 9) i = 9;  // x below 1 keeps i at 9 or less; rounding must not read past the table
    return kPoints[i] + (kPoints[i + 1] - kPoints[i]) * (scaled - float(i));
}

}  // namespace

void Initialize(std::uint32_t, const char* configurationText) {
    Driver::ConfigReader config(configurationText);
    const bool engineStarted = XA2::AudioXA2::Create(config);
    Start(config);
    if (!engineStarted) {
        gSilent = true;
        XA2::AudioXA2::SetSilent(true);
    }
}

void InitializeSilent(std::uint32_t unused, const char* configurationText) {
    Initialize(unused, configurationText);
    gSilent = true;
    XA2::AudioXA2::SetSilent(true);
}

void Start(const Driver::ConfigReader& config) {
    SdLog(2, "SoundSystem : Version 2013/1/8");
    if (config.busCount + 1 > Driver::ConfigReader::kMaxBusEntries)
        plat::os::fatal("[SD][DRIVER] %d buses configured: at most %d fit the bus table with the master bus",
                        config.busCount, Driver::ConfigReader::kMaxBusEntries - 1);
    if (!gDriver) {
        gDriver = new (kLabelSoundSystem) SoundDriver(config);
        if (!gDriver) plat::os::fatal("[SD][DRIVER] the sound driver object cannot be allocated");
        gLastFrameUpdate = Common::GetTimeMilliseconds();
    }
    // No sound environment with loaded settings: the configuration names the curve.
    gDriver->SetVolumeCurveType(config.volumeCurveType);
    if (!gZibbet) {
        gZibbet = new (kLabelSoundSystem) Zibbet::ZibbetManager();
        if (!gZibbet) plat::os::fatal("[SD][DRIVER] the Zibbet manager cannot be allocated");
    }
    if (!gLayout) {
        gLayout = new (kLabelSoundSystem) Layout::LayoutManager(config.maxLayoutPages, config.maxLayoutSoundObjects,
                                                               config.maxLayoutObstructions);
        if (!gLayout) plat::os::fatal("[SD][DRIVER] the sound layout manager cannot be allocated");
    }
    if (!gListeners) {
        gListeners = new (kLabelSoundSystem) Layout::ListenerManager(config.maxListeners);
        if (!gListeners) plat::os::fatal("[SD][DRIVER] the listener manager cannot be allocated");
    }
    gLayout->SetSoundDriver(gDriver);
    gLayout->SetListenerManager(gListeners);
    gListeners->SetToolLink(gLayout);
    if (!gDriver->GetDefaultPage()) {
        gLayout->CreatePage(0);  // or finds it
        Layout::SoundPage* page = gLayout->FindPage(0);
        gDriver->BindDefaultPage(page);
        if (page) page->SetEnable(true, -1);
    }
    gZibbet->SetListenerManager(gListeners);
    gZibbet->SetSoundDriver(gDriver);
    gLayout->SetPanMode(2);
    gListeners->SelectSpeakerLayout(2);
    gLayout->SetTrackMovement(true);
    gLayout->SetListenerPanMode(config.listenerPanMode);
    gLayout->SetBankPriorities(config.qzbPriority != 0);
}

void StartMsecTimer(std::uint32_t periodMs, std::uint32_t priority) {
    if (gTimerStarted) return;
    Common::ThreadParameters parameters;
    parameters.name = "KivaSd MSECHandler";
    parameters.stackSize = 0x10000;
    parameters.priority = priority == 0xFFFF ? plat::os::kPriorityNormal : int(priority);
    parameters.idealProcessor = -1;
    Memory::Space* space = Memory::CurrentSpace();
    if (!space) space = SdMemoryAllocator::GetSpace();
    gTimer = new (space, Memory::MakeTag(kLabelSoundSystem)) Common::Timer::TimerCallback();
    if (!gTimer) {
        SdLog(1, "[SD][DRIVER] the millisecond timer cannot be allocated");
        return;
    }
    if (!gTimer->StartTick(periodMs, &OnMsecTick, nullptr, parameters)) {
        SdLog(1, "[SD][DRIVER] the millisecond timer thread cannot be started");
        delete gTimer;
        gTimer = nullptr;
        return;
    }
    gTimerStarted = true;
}

void StopMsecTimer() {
    if (!gTimerStarted) return;
    gTimer->Stop();
    delete gTimer;
    gTimer = nullptr;
    gTimerStarted = false;
}

void Shutdown(bool streamOnly) {
    StopMsecTimer();
    if (streamOnly) return;  // the stream read thread is not in this build
    delete gListeners;
    gListeners = nullptr;
    delete gZibbet;
    gZibbet = nullptr;
    delete gLayout;
    gLayout = nullptr;
    delete gDriver;
    gDriver = nullptr;
    XA2::AudioXA2::Destroy();
}

void UpdateVSYNC(std::int32_t elapsedMs) {
    GlobalGuard guard;
    const std::uint64_t now = Common::GetTimeMilliseconds();
    if (elapsedMs < 0) elapsedMs = std::int32_t(std::uint32_t(now) - std::uint32_t(gLastFrameUpdate));
    gLastFrameUpdate = now;
    if (gListeners && gLayout) {
        gListeners->Update(elapsedMs);
        gLayout->PreUpdate(elapsedMs);
        gListeners->ApplyReverbOffer();
        gLayout->PostUpdate();
        if (gZibbet) gZibbet->Update(std::uint32_t(now));
    }
    if (gDriver) gDriver->UpdateVSYNC(elapsedMs);
}

void UpdateMSEC() {
    GlobalGuard guard;
    if (gDriver) gDriver->UpdateMSEC();
}

SoundDriver* GetSoundDriver() {
    return gDriver;
}
Layout::ListenerManager* GetListenerManager() {
    return gListeners;
}
Layout::LayoutManager* GetLayoutManager() {
    return gLayout;
}
Zibbet::IZibbetManager* GetZibbetManager() {
    return gZibbet;
}
bool IsSilentMode() {
    return gSilent;
}
void* GetXAudio2Engine() {
    return XA2::AudioXA2::GetEngine();
}
std::int32_t GetMaxBankCount() {
    return gDriver && gDriver->GetBankContainer() ? gDriver->GetBankContainer()->GetMaxBanks() : 0;
}
void SetErrorCallback(ErrorCallback callback) {
    gErrorCallback = callback;
}
ErrorCallback GetErrorCallback() {
    return gErrorCallback;
}
bool IsProLogicEncodingEnabled() {
    return gDriver && gDriver->IsProLogicEncodingEnabled();
}
void UpdateBankStatistics(bool includeInUse) {
    if (gDriver && gDriver->GetBankContainer())
        gDriver->GetBankContainer()->UpdateBankStatistics(includeInUse);
}
std::uint64_t GetLastFrameUpdateTime() {
    return gLastFrameUpdate;
}

std::uint32_t AddBank(void* image, bool toolBank, std::size_t length) {
    GlobalGuard guard;
    return gDriver ? gDriver->AddBank(image, toolBank, length) : 0;
}

std::uint32_t AddBankFromSource(Driver::IBankSource* source) {
    GlobalGuard guard;
    return gDriver ? gDriver->AddBankFromSource(source) : 0;
}

std::uint32_t AddStreamBank(Driver::IStreamReaderEx* reader, void* buffer, std::uint32_t size) {
    GlobalGuard guard;
    return gDriver ? gDriver->AddStreamBank(reader, buffer, size) : 0;
}

bool RemoveBank(std::uint32_t bankId, bool force) {
    GlobalGuard guard;
    // Without force, a layout page that still uses the bank keeps it.
    if (!force && gLayout && !gLayout->IsBankUnused(bankId)) return false;
    return gDriver ? gDriver->RemoveBank(bankId, force) : true;
}

bool IsBankRemovable(std::uint32_t bankId) {
    GlobalGuard guard;
    if (gDriver && !gDriver->IsBankRemovable(bankId)) return false;
    return !gLayout || gLayout->IsBankUnused(bankId);
}

std::int32_t PlaySoundForId(std::uint32_t bankId, std::int32_t index, float volume, const float*) {
    GlobalGuard guard;
    if (!gDriver) return 0;
    static const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Driver::SoundController controller;
    gDriver->PlaySoundUnplaced(controller, bankId, index, kOrigin, 0, 0, 1);
    Driver::SoundContainer* sounds = gDriver->GetSoundContainer();
    Driver::RootSound* sound = sounds ? sounds->FindSound(controller.GetId()) : nullptr;
    if (!sound) return 0;
    if (std::isfinite(volume))
        sound->SetVolume(volume, 0);
    else
        SdLog(2, "[sd][driver] SoundController::SetVolume input nan !!");
    sound->Play();
    return controller.GetId();
}

Driver::SoundController& PlaySound(Driver::SoundController& out, std::uint32_t bankId, std::int32_t index,
                                   std::uint8_t optionA, std::uint8_t optionB) {
    GlobalGuard guard;
    out = Driver::SoundController{};
    if (!gDriver) return out;
    static const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    return gDriver->PlaySound(out, bankId, index, kOrigin, optionA, 0, 0, optionB);
}

std::int32_t TicksToMilliseconds(std::uint32_t ticks) {
    return std::int32_t(float(ticks) / 300000.0f * 1000.0f);
}

void StopAllSoundsMs(std::int32_t fadeMs) {
    GlobalGuard guard;
    if (gLayout) gLayout->RemoveAllObjects(fadeMs);
    if (gDriver) gDriver->StopAllSounds(fadeMs);
}

void StopAllSounds(const std::uint32_t* fadeTicks) {
    GlobalGuard guard;
    StopAllSoundsMs(fadeTicks ? TicksToMilliseconds(*fadeTicks) : 0);
}

bool AreAllSoundsStopped() {
    GlobalGuard guard;
    return gDriver ? gDriver->AreAllSoundsStopped() : true;
}

void PauseAllSounds(bool pause, std::int32_t fadeMs) {
    GlobalGuard guard;
    if (gLayout) gLayout->SetPauseAll(pause, fadeMs);
    if (gDriver) gDriver->PauseAllSounds(pause, fadeMs);
}

Driver::SoundController& GetSoundController(Driver::SoundController& out, std::int32_t soundId) {
    GlobalGuard guard;
    out = Driver::SoundController{};
    return gDriver ? gDriver->GetSoundController(out, soundId) : out;
}

Driver::BankController& GetBankController(Driver::BankController& out, std::uint32_t bankId) {
    GlobalGuard guard;
    out = Driver::BankController{};
    return gDriver ? gDriver->GetBankController(out, bankId) : out;
}

Driver::BusController& GetBusController(Driver::BusController& out, std::int32_t bus) {
    GlobalGuard guard;
    out = Driver::BusController{};
    return gDriver ? gDriver->GetBusController(out, bus) : out;
}

Driver::ReverbController& GetReverbController(Driver::ReverbController& out, std::int32_t index) {
    GlobalGuard guard;
    out = Driver::ReverbController{};
    return gDriver ? gDriver->GetReverbController(out, index) : out;
}

Driver::EffectController& GetGranularSynthesizerController(Driver::EffectController& out,
                                                           std::int32_t index) {
    GlobalGuard guard;
    out = Driver::EffectController{};
    return gDriver ? gDriver->GetGranularSynthesizerController(out, index) : out;
}

void StopPageSounds(const std::uint32_t* fadeTicks) {
    GlobalGuard guard;
    if (gDriver) gDriver->StopPageSounds(fadeTicks);
}

void SetStreamBanksHold(bool hold) {
    GlobalGuard guard;
    if (gDriver) gDriver->SetStreamBanksHold(hold);
}

std::uint32_t GetBankMemorySize(std::int32_t category) {
    GlobalGuard guard;
    return gDriver ? gDriver->GetBankMemorySize(category) : 0;
}

void SetGlobalPitch(float factor, std::int32_t timeMs) {
    GlobalGuard guard;
    if (gDriver) gDriver->SetGlobalPitch(factor, timeMs);
}

float GetGlobalPitch() {
    GlobalGuard guard;
    return gDriver ? gDriver->GetGlobalPitch() : 1.0f;
}

std::int32_t GetBankCountInUse() {
    GlobalGuard guard;
    return gDriver ? gDriver->GetBankCountInUse() : 0;
}

void SetVolumeCurveType(std::int32_t type) {
    GlobalGuard guard;
    if (gDriver) gDriver->SetVolumeCurveType(type);
}

std::int32_t GetVolumeCurveType() {
    GlobalGuard guard;
    return gDriver ? gDriver->GetVolumeCurveType() : 1;
}

std::int32_t GetPlayingSoundBanks(std::uint32_t* out, std::int32_t capacity) {
    GlobalGuard guard;
    return gDriver ? gDriver->GetPlayingSoundBanks(out, capacity) : 0;
}

void SetGorsegearSendVolume(const float* volume) {
    GlobalGuard guard;
    if (!volume || !gDriver || !gDriver->GetSoundContainer()) return;
    gDriver->GetSoundContainer()->SetGorsegearValue(*volume);
}

std::int32_t GetDeviceChannelCount() {
    GlobalGuard guard;
    return XA2::AudioXA2::GetDeviceChannels();
}

void StopEverything() {
    GlobalGuard guard;
    SetStreamBanksHold(false);
    const std::uint32_t none = 0;
    StopAllSounds(&none);
    Driver::CancelAllRequests(false);
}

void WriteStatusReport(Driver::TextBuilder& text) {
    GlobalGuard guard;
    if (gDriver) gDriver->WriteStatusReport(text);
}

float GetTrackVolumeStep() {
    return 0.125f;
}
float GetDuckingFloor() {
    return 0.85f;
}
std::int32_t GetLayoutUpdateDivisor() {
    return 6;
}

float ApplyVolumeCurve(float x, bool music, std::int32_t curveType) {
    if (x >= 1.0f) return 1.0f;
    if (!(x > 0.0f)) return 0.0f;  // also a NaN volume
    if (curveType == kCurveAuto) curveType = GetVolumeCurveType();
    switch (curveType) {
        case kCurveSquare:
            return x * x;
        case kCurveVireo:
            return TableCurve(x);
        case kCurveOld:
            return x;
        case kCurveWiiEmu: {
            const float l = std::log10(x);
            const float db = l * 33.22f;
            const float e = db / 20.0f;
            const float r = std::pow(10.0f, e);
            return r;
        }
        case kCurveOnlyMusicVireo:
            return music ? TableCurve(x) : x;
        case kCurveSoftUnlessMusic:
            return music ? x : 2.0f * x - x * x;
        default:
            return x;
    }
}

bool ComputeListenerPan(float panX, float panY, float spread, const void* settings, float gains[8]) {
    if (!gListeners) return false;
    gListeners->ComputePan(panX, panY, spread, settings, gains);
    return true;
}

void SetLowFrequencyMixEnabled(bool on) {
    gLowFrequencyMix.store(on, std::memory_order_relaxed);
}

bool IsLowFrequencyMixEnabled() {
    return gLowFrequencyMix.load(std::memory_order_relaxed);
}

namespace testing {
void Reset() {
    gSilent = false;
    gLowFrequencyMix.store(false);
    gErrorCallback = nullptr;
    XA2::testing::Reset();
}
plat::os::CriticalSection& GlobalLock() {
    return gLock;
}
SoundDriver* SwapSoundDriver(SoundDriver* driver) {
    SoundDriver* old = gDriver;
    gDriver = driver;
    return old;
}
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Sd::SoundSystem
