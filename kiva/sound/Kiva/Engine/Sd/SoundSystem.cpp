/*
 * Builds, wires, steps and tears down the sound library's singletons, and passes the public
 * operations on to them. Initialize creates the audio engine, then Start makes the driver, the
 * managers and the bridge; the driver is held in the driver layer and the rest in the pointers
 * below until Shutdown. UpdateVSYNC takes each frame through listeners, layout, Zibbet and driver
 * in that order, while the timer thread steps the driver through UpdateMSEC. The usual operation
 * takes the recursive global lock, looks up the driver and gives a neutral answer when there is
 * none.
 */
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Sd/Driver/StreamReadThread.h>
#include <Kiva/Engine/Common/TimeMilliseconds.h>
#include <Kiva/Engine/Common/Timer/TimerCallback.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Sd/Absent.h>
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutBridge.h>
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

#include <cmath>

namespace Varn::Kiva::Engine::Sd::SoundSystem {
namespace {

using Driver::SoundDriver;
namespace XA2 = Driver::XA2;

// Start allocates these managers and Shutdown deletes them and sets them back to null, so the
// functions below test for null before using them.
Layout::ListenerManager* gListeners = nullptr;
Layout::LayoutManager* gLayout = nullptr;
// What the layout engine reaches the manager through while the system runs.
Layout::SoundLayoutBridge* gBridge = nullptr;
Zibbet::ZibbetManager* gZibbet = nullptr;
Common::Timer::TimerCallback* gTimer = nullptr;
// Set only after the timer thread has started, so true also means that gTimer is valid.
bool gTimerStarted = false;
// Milliseconds at the last UpdateVSYNC or, before the first frame, at the driver's creation.
std::uint64_t gLastFrameUpdate = 0;

// The started driver lives with the driver, so that the layout and the driver reach it there.
SoundDriver* TheDriver() {
    // Looked up on each call and not cached, so a driver put in by SwapSoundDriver counts from the
    // next operation on.
    return Driver::GetSoundDriver();
}

using Driver::GlobalGuard;

// The layout's answers to the driver's voices and tracks, over the managers Start made.
class LayoutHost final : public Driver::ILayoutHost {
public:
    // The qualified name is needed: a plain ComputeListenerPan would find this member and call
    // itself without end.
    bool ComputeListenerPan(float panX, float panY, float spread, const void* settings, float gains[8]) override {
        return SoundSystem::ComputeListenerPan(panX, panY, spread, settings, gains);
    }
    std::int32_t GetListenerPanMode() const override { return gLayout ? gLayout->GetListenerPanMode() : 0; }
};
// Initialised statically and alive for the whole program, so the pointer that Start hands to the
// driver cannot dangle. It has no state of its own and reads the manager pointers at each call.
constinit LayoutHost gLayoutHost;

}  // namespace

plat::os::CriticalSection& GetGlobalLock() {
    return Driver::GetGlobalLock();
}

namespace {

// Runs on the timer's thread. UpdateMSEC takes the global lock itself, so a tick waits for an
// operation in progress.
void OnMsecTick(void*) {
    UpdateMSEC();
}

}  // namespace

// The engine is created before Start, so that it is there when the driver is constructed. If it
// fails, the managers are still made, and the driver and the engine layer are marked silent
// afterwards, so callers need no separate path for a machine without sound.
void Initialize(std::uint32_t, const char* configurationText) {
    Driver::ConfigReader config(configurationText);
    const bool engineStarted = XA2::AudioXA2::Create(config);
    Start(config);
    if (!engineStarted) {
        Driver::SetSilentMode(true);
        XA2::AudioXA2::SetSilent(true);
    }
}

// Goes through the whole of Initialize, engine included, and turns silence on only at the end.
void InitializeSilent(std::uint32_t unused, const char* configurationText) {
    Initialize(unused, configurationText);
    Driver::SetSilentMode(true);
    XA2::AudioXA2::SetSilent(true);
}

// Each singleton is made only when it is missing, but the wiring and setting calls run every time.
// A second Start therefore applies a new curve type, listener pan mode and bank priority to the
// existing objects, while sizes such as maxListeners count only when the manager is created.
void Start(const Driver::ConfigReader& config) {
    SdLog(2, "SoundSystem : Version 2013/1/8");
    // The master bus takes one entry of the table. With 32 entries, 31 configured buses give 31 +
    // 1 = 32 and pass; 32 buses give 33 and stop the program before any object is made.
    if (config.busCount + 1 > Driver::ConfigReader::kMaxBusEntries)
        plat::os::fatal("[SD][DRIVER] %d buses configured: at most %d fit the bus table with the master bus",
                        config.busCount, Driver::ConfigReader::kMaxBusEntries - 1);
    Driver::SetLayoutHost(&gLayoutHost);
    SoundDriver* driver = TheDriver();
    if (!driver) {
        // The library's operator new is noexcept, so a failed allocation gives null without
        // running the constructor, and the test after it can catch that.
        driver = new (kLabelSoundSystem) SoundDriver(config);
        if (!driver) plat::os::fatal("[SD][DRIVER] the sound driver object cannot be allocated");
        Driver::SetSoundDriver(driver);
        // Without this start value the first UpdateVSYNC(-1) would measure its elapsed time from 0
        // and not from the driver's creation.
        gLastFrameUpdate = Common::GetTimeMilliseconds();
    }
    // No sound environment with loaded settings: the configuration names the curve.
    driver->SetVolumeCurveType(config.volumeCurveType);
    if (!gZibbet) {
        gZibbet = new (kLabelSoundSystem) Zibbet::ZibbetManager();
        if (!gZibbet) plat::os::fatal("[SD][DRIVER] the Zibbet manager cannot be allocated");
    }
    Layout::SetZibbetTracker(gZibbet);
    if (!gLayout) {
        gLayout = new (kLabelSoundSystem) Layout::LayoutManager(config.maxLayoutPages, config.maxLayoutSoundObjects,
                                                               config.maxLayoutObstructions);
        if (!gLayout) plat::os::fatal("[SD][DRIVER] the sound layout manager cannot be allocated");
    }
    if (!gListeners) {
        gListeners = new (kLabelSoundSystem) Layout::ListenerManager(config.maxListeners);
        if (!gListeners) plat::os::fatal("[SD][DRIVER] the listener manager cannot be allocated");
    }
    // The links are set only here because each call hands one object a pointer to another, so the
    // driver and the managers must all exist first.
    gLayout->SetSoundDriver(driver);
    gLayout->SetListenerManager(gListeners);
    gListeners->SetToolLink(gLayout);
    // Page 0 becomes the driver's default page once; a driver that already has a page keeps it.
    // The page is looked up by its id, which works whether CreatePage made it or found it, and a
    // failed lookup skips the enabling.
    if (!driver->GetDefaultPage()) {
        gLayout->CreatePage(0);  // or finds it
        Layout::SoundPage* page = gLayout->FindPage(0);
        driver->BindDefaultPage(page);
        if (page) page->SetEnable(true, -1);
    }
    gZibbet->SetListenerManager(gListeners);
    gZibbet->SetSoundDriver(driver);
    gLayout->SetPanMode(2);
    gListeners->SelectSpeakerLayout(2);
    gLayout->SetTrackMovement(true);
    gLayout->SetListenerPanMode(config.listenerPanMode);
    gLayout->SetBankPriorities(config.qzbPriority != 0);
    // The bridge is built on gLayout, so it must not outlive that manager.
    if (!gBridge) gBridge = new Layout::SoundLayoutBridge(gLayout);
    Layout::SetSoundLayoutManager(gBridge);
}

// The flag is set last. A failed allocation or thread start is logged and leaves gTimer null and
// the flag false, so the sound system runs on without millisecond ticks and a later call can try
// again.
void StartMsecTimer(std::uint32_t periodMs, std::uint32_t priority) {
    if (gTimerStarted) return;
    Common::ThreadParameters parameters;
    parameters.name = "KivaSd MSECHandler";
    parameters.stackSize = 0x10000;
    parameters.priority = priority == 0xFFFF ? plat::os::kPriorityNormal : int(priority);
    parameters.idealProcessor = -1;
    // The caller's current space is preferred. Falling back to GetSpace fixes the library's space
    // if nothing has done so yet, after which SetSpace has no effect.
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

// Stop comes before the delete because the timer's thread is still using the object until then.
// Without a running timer nothing happens, so Shutdown can call this even if the owner already
// has.
void StopMsecTimer() {
    if (!gTimerStarted) return;
    gTimer->Stop();
    delete gTimer;
    gTimer = nullptr;
    gTimerStarted = false;
}

// The timer goes first, since its ticks reach the driver deleted below. The pointers are set to
// null as their objects go, so the accessors answer null afterwards and a new Start creates
// everything again.
void Shutdown(bool streamOnly) {
    StopMsecTimer();
    if (streamOnly) return;  // the stream read thread is not in this build
    delete gListeners;
    gListeners = nullptr;
    delete gZibbet;
    gZibbet = nullptr;
    Layout::SetZibbetTracker(nullptr);
    // The layout engine must lose its pointer to the bridge before the bridge is deleted, and the
    // bridge goes before the layout manager it was built on.
    Layout::SetSoundLayoutManager(nullptr);
    delete gBridge;
    gBridge = nullptr;
    delete gLayout;
    gLayout = nullptr;
    Driver::SetLayoutHost(nullptr);
    // The driver is still installed while its destructor runs, so code called from there can reach
    // it through GetSoundDriver; the pointer is cleared right after.
    delete TheDriver();
    Driver::SetSoundDriver(nullptr);
    // The engine was created before the driver and is destroyed after it.
    XA2::AudioXA2::Destroy();
}

void UpdateVSYNC(std::int32_t elapsedMs) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    const std::uint64_t now = Common::GetTimeMilliseconds();
    // The unsigned 32-bit subtraction stays right when the low word wraps: from 0xFFFFFFF0 to
    // 0x100000010 it gives 0x10 - 0xFFFFFFF0 = 0x20, which is 32 ms.
    if (elapsedMs < 0) elapsedMs = std::int32_t(std::uint32_t(now) - std::uint32_t(gLastFrameUpdate));
    // Stored even when the caller passes its own elapsed time, so a later call with -1 measures
    // from the latest frame and not across all the frames between.
    gLastFrameUpdate = now;
    // The layout side runs only when both managers exist. Listeners are updated first, so that
    // PreUpdate works with this frame's listeners, and the reverb offer is applied between the two
    // layout passes.
    if (gListeners && gLayout) {
        gListeners->Update(elapsedMs);
        gLayout->PreUpdate(elapsedMs);
        gListeners->ApplyReverbOffer();
        gLayout->PostUpdate();
        if (gZibbet) gZibbet->Update(std::uint32_t(now));
    }
    // The driver steps last, after the layout side has made its changes for the frame, and steps
    // even when those managers are missing.
    if (driver) driver->UpdateVSYNC(elapsedMs);
}

// Steps the driver alone. The lock keeps this step, which comes from the timer thread, from
// overlapping a frame update.
void UpdateMSEC() {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (driver) driver->UpdateMSEC();
}

SoundDriver* GetSoundDriver() {
    return TheDriver();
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
    return Driver::IsSilentMode();
}
void* GetXAudio2Engine() {
    return XA2::AudioXA2::GetEngine();
}
std::int32_t GetMaxBankCount() {
    SoundDriver* driver = TheDriver();
    // A driver without a bank container also answers 0.
    return driver && driver->GetBankContainer() ? driver->GetBankContainer()->GetMaxBanks() : 0;
}
void SetErrorCallback(ErrorCallback callback) {
    Driver::SetErrorCallback(callback);
}
ErrorCallback GetErrorCallback() {
    return Driver::GetErrorCallback();
}
bool IsProLogicEncodingEnabled() {
    return Driver::IsProLogicEncodingEnabled();
}
void UpdateBankStatistics(bool includeInUse) {
    SoundDriver* driver = TheDriver();
    if (driver && driver->GetBankContainer())
        driver->GetBankContainer()->UpdateBankStatistics(includeInUse);
}
std::uint64_t GetLastFrameUpdateTime() {
    return gLastFrameUpdate;
}

std::uint32_t AddBank(void* image, bool toolBank, std::size_t length) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    return driver ? driver->AddBank(image, toolBank, length) : 0;
}

std::uint32_t AddBankFromSource(Driver::IBankSource* source) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    return driver ? driver->AddBankFromSource(source) : 0;
}

std::uint32_t AddStreamBank(Driver::IStreamReaderEx* reader, void* buffer, std::uint32_t size) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    return driver ? driver->AddStreamBank(reader, buffer, size) : 0;
}

// Both the layout and the driver can refuse. The layout is asked first, and its refusal returns
// before the driver is touched; force skips that question and is passed on to the driver. Without
// a driver there is nothing to remove, which counts as success.
bool RemoveBank(std::uint32_t bankId, bool force) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    // Without force, a layout page that still uses the bank keeps it.
    if (!force && gLayout && !gLayout->IsBankUnused(bankId)) return false;
    return driver ? driver->RemoveBank(bankId, force) : true;
}

// A missing driver or layout manager raises no objection. The answer holds only while the lock
// does, so a caller that acts on it must still check what RemoveBank returns.
bool IsBankRemovable(std::uint32_t bankId) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (driver && !driver->IsBankRemovable(bankId)) return false;
    return !gLayout || gLayout->IsBankUnused(bankId);
}

// The driver prepares the sound at the origin, whatever position is passed, and the root sound is
// then found through the controller's id. The volume is set before Play, so the sound starts with
// it. 0 means that there is no driver or that no sound was found.
std::int32_t PlaySoundForId(std::uint32_t bankId, std::int32_t index, float volume, const float*) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (!driver) return 0;
    static const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Driver::SoundController controller;
    driver->PlaySoundUnplaced(controller, bankId, index, kOrigin, 0, 0, 1);
    Driver::SoundContainer* sounds = driver->GetSoundContainer();
    Driver::RootSound* sound = sounds ? sounds->FindSound(controller.GetId()) : nullptr;
    if (!sound) return 0;
    // NaN and the infinities are kept out of SetVolume; the sound still plays, at the volume it
    // already has.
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
    // Emptied before the driver is looked up, so a reused controller cannot go on naming an
    // earlier sound when there is no driver.
    out = Driver::SoundController{};
    if (!TheDriver()) return out;
    static const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    return TheDriver()->PlaySound(out, bankId, index, kOrigin, optionA, 0, 0, optionB);
}

std::int32_t TicksToMilliseconds(std::uint32_t ticks) {
    return Driver::TicksToMilliseconds(ticks);
}

// The layout's objects and the driver's sounds are separate sets, so both are told to stop, with
// the same fade.
void StopAllSoundsMs(std::int32_t fadeMs) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (gLayout) gLayout->RemoveAllObjects(fadeMs);
    if (driver) driver->StopAllSounds(fadeMs);
}

// Null means no fade; 150,000 ticks become 500 ms. StopAllSoundsMs takes the global lock again,
// which works only because that lock is recursive.
void StopAllSounds(const std::uint32_t* fadeTicks) {
    GlobalGuard guard;
    StopAllSoundsMs(fadeTicks ? TicksToMilliseconds(*fadeTicks) : 0);
}

bool AreAllSoundsStopped() {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    // No driver counts as stopped, so an exit loop waiting for true cannot hang on a system that
    // was never started.
    return driver ? driver->AreAllSoundsStopped() : true;
}

void PauseAllSounds(bool pause, std::int32_t fadeMs) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (gLayout) gLayout->SetPauseAll(pause, fadeMs);
    if (driver) driver->PauseAllSounds(pause, fadeMs);
}

Driver::SoundController& GetSoundController(Driver::SoundController& out, std::int32_t soundId) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    out = Driver::SoundController{};
    return driver ? driver->GetSoundController(out, soundId) : out;
}

// Goes straight to the driver layer: neither the lock nor the driver lookup happens here, and the
// same holds for GetBusController.
Driver::BankController& GetBankController(Driver::BankController& out, std::uint32_t bankId) {
    return Driver::GetBankController(out, bankId);
}

Driver::BusController& GetBusController(Driver::BusController& out, std::int32_t bus) {
    return Driver::GetBusController(out, bus);
}

Driver::ReverbController& GetReverbController(Driver::ReverbController& out, std::int32_t index) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    out = Driver::ReverbController{};
    return driver ? driver->GetReverbController(out, index) : out;
}

Driver::EffectController& GetGranularSynthesizerController(Driver::EffectController& out,
                                                           std::int32_t index) {
    GlobalGuard guard;
    out = Driver::EffectController{};
    return TheDriver() ? TheDriver()->GetGranularSynthesizerController(out, index) : out;
}

void StopPageSounds(const std::uint32_t* fadeTicks) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (driver) driver->StopPageSounds(fadeTicks);
}

void SetStreamBanksHold(bool hold) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (driver) driver->SetStreamBanksHold(hold);
}

std::uint32_t GetBankMemorySize(std::int32_t category) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    return driver ? driver->GetBankMemorySize(category) : 0;
}

void SetGlobalPitch(float factor, std::int32_t timeMs) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (driver) driver->SetGlobalPitch(factor, timeMs);
}

float GetGlobalPitch() {
    return Driver::GetGlobalPitch();
}

namespace {
float gWallaLevel = 0.0f;  // under the global lock
}

// Stored as given, without clamping. The value outlives Shutdown and goes back to 0 only through
// another call or testing::Reset.
void SetWallaLevel(float level) {
    GlobalGuard guard;
    gWallaLevel = level;
}

float GetWallaLevel() {
    GlobalGuard guard;
    return gWallaLevel;
}

std::int32_t GetBankCountInUse() {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    return driver ? driver->GetBankCountInUse() : 0;
}

void SetVolumeCurveType(std::int32_t type) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (driver) driver->SetVolumeCurveType(type);
}

std::int32_t GetVolumeCurveType() {
    return Driver::GetVolumeCurveType();
}

std::int32_t GetPlayingSoundBanks(std::uint32_t* out, std::int32_t capacity) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    return driver ? driver->GetPlayingSoundBanks(out, capacity) : 0;
}

std::int32_t GetBankIds(std::uint32_t* out, std::int32_t capacity) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (!driver || !out) return 0;
    Driver::BankIterator iterator;
    driver->BeginBankIteration(&iterator);
    // The iteration steps through every sound of each bank: one id per bank.
    std::int32_t count = 0;
    const Driver::Bank* last = nullptr;
    // Capacity is tested before each step, so nothing is written past the end of out, and a
    // capacity of 0 or less returns 0 at once.
    while (count < capacity && driver->NextBank(&iterator)) {
        // Comparing with the previous bank is enough because the sounds of one bank follow each
        // other: steps through A, A, B write two ids and return 2.
        if (!iterator.bank || iterator.bank == last) continue;
        last = iterator.bank;
        out[count++] = iterator.bank->GetId();
    }
    return count;
}

void SetGorsegearSendVolume(const float* volume) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    // A null volume leaves the current value as it is.
    if (!volume || !driver || !driver->GetSoundContainer()) return;
    driver->GetSoundContainer()->SetGorsegearValue(*volume);
}

std::int32_t GetDeviceChannelCount() {
    GlobalGuard guard;
    return XA2::AudioXA2::GetDeviceChannels();
}

// Lifts the hold on stream banks, stops the sounds with a fade of 0 ticks and cancels the requests
// last. The outer lock spans all three steps, so no locked operation of another thread, such as a
// new play, gets in between; the inner calls just lock again.
void StopEverything() {
    GlobalGuard guard;
    SetStreamBanksHold(false);
    const std::uint32_t none = 0;
    StopAllSounds(&none);
    Driver::CancelAllRequests(false);
}

void DeleteAllDynamicSoundObjects() {
    GlobalGuard guard;
    if (SoundDriver* driver = TheDriver()) driver->deleteAllDynamicSoundObjects();
}

void WriteStatusReport(Driver::TextBuilder& text) {
    GlobalGuard guard;
    SoundDriver* driver = TheDriver();
    if (driver) driver->WriteStatusReport(text);
}

float GetTrackVolumeStep() {
    return Driver::kTrackVolumeStep;
}
float GetDuckingFloor() {
    return Driver::kDuckingFloor;
}
std::int32_t GetLayoutUpdateDivisor() {
    return Layout::kLayoutUpdateDivisor;
}

float ApplyVolumeCurve(float x, bool music, std::int32_t curveType) {
    return Driver::ApplyVolumeCurve(x, music, curveType);
}

bool ComputeListenerPan(float panX, float panY, float spread, const void* settings, float gains[8]) {
    // This test is not covered by the global lock; it relies on Start and Shutdown running while
    // nothing else uses the library.
    if (!gListeners) return false;
    gListeners->ComputePan(panX, panY, spread, settings, gains);
    return true;
}

void SetLowFrequencyMixEnabled(bool on) {
    Driver::SetLowFrequencyMixEnabled(on);
}

bool IsLowFrequencyMixEnabled() {
    return Driver::IsLowFrequencyMixEnabled();
}

namespace testing {
void Reset() {
    Driver::SetSilentMode(false);
    Driver::SetLowFrequencyMixEnabled(false);
    Driver::SetErrorCallback(nullptr);
    {
        // The inner scope releases the global lock before the engine layer is reset.
        GlobalGuard guard;
        gWallaLevel = 0.0f;
    }
    XA2::testing::Reset();
}
plat::os::CriticalSection& GlobalLock() {
    return Driver::GetGlobalLock();
}
// Only the pointer changes; neither driver is deleted. Shutdown deletes whichever driver is
// installed at that moment, so the caller stays responsible for the other one.
SoundDriver* SwapSoundDriver(SoundDriver* driver) {
    SoundDriver* old = TheDriver();
    Driver::SetSoundDriver(driver);
    return old;
}
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Sd::SoundSystem
