// The front of the sound library: free functions that start and stop it, run its frame and
// millisecond updates and offer every operation other code may call, from any thread. Each
// function takes the one recursive global sound lock for its whole run unless marked
// "no lock". Before Start and after Shutdown every driver operation answers a fixed default
// and does nothing else.
// Life cycle (the framework's sound manager): Initialize or InitializeSilent, StartMsecTimer
// (16, 0xFFFF); UpdateVSYNC(-1) once per frame; at exit StopAllSounds until
// AreAllSoundsStopped, StopMsecTimer, Shutdown(false).
#pragma once
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/DriverServices.h>

#include <cstddef>
#include <cstdint>

namespace plat::os {
class CriticalSection;
}

namespace Varn::Kiva::Engine::Sd::Driver {
class ConfigReader;
class IBankSource;
class IStreamReaderEx;
class SoundDriver;
class TextBuilder;
}  // namespace Varn::Kiva::Engine::Sd::Driver

namespace Varn::Kiva::Engine::Sd::Layout {
class LayoutManager;
class ListenerManager;
}
namespace Varn::Kiva::Engine::Sd::Zibbet {
class IZibbetManager;
}

namespace Varn::Kiva::Engine::Sd::SoundSystem {

// The record handed to the error callback.
using ErrorRecord = Driver::ErrorRecord;
using ErrorCallback = Driver::ErrorCallback;

// Volume curve types (ApplyVolumeCurve, the VOLUME_CURVE key): kCurveAuto .. kCurveSoftUnlessMusic.
using VolumeCurve = Driver::VolumeCurve;
using enum Driver::VolumeCurve;

// ---- Life cycle (no lock: start-up and shutdown run while nothing else uses the library)
// Reads the text (null: the default table), starts the engine, runs Start either way; a
// failed engine start runs silent. The first word is not read.
void Initialize(std::uint32_t unused, const char* configurationText);
void InitializeSilent(std::uint32_t unused, const char* configurationText);
// Creates what is missing and wires it; a second call keeps the objects. More than 31
// buses, or a singleton that cannot be allocated, stops the program with a message.
void Start(const Driver::ConfigReader& config);
// Starts "KivaSd MSECHandler" calling UpdateMSEC every period ms; priority 0xFFFF is normal.
// Nothing when it already runs.
void StartMsecTimer(std::uint32_t periodMs, std::uint32_t priority);
void StopMsecTimer();
// Stops the timer; with streamOnly stops only the stream read thread; else deletes the
// managers and the driver.
void Shutdown(bool streamOnly);

// ---- Updates
// Negative elapsed: measured from the last frame update (low 32 bits).
void UpdateVSYNC(std::int32_t elapsedMs);
void UpdateMSEC();

// ---- Accessors (no lock)
Driver::SoundDriver* GetSoundDriver();
// Made by Start with MAX_LAY_LISTENER listeners and speaker layout 2; null before and after.
Layout::ListenerManager* GetListenerManager();
// Made by Start with MAX_LAY_SOUNDPAGE pages of MAX_LAY_SOUNDOBJECT objects and
// MAX_LAY_OBSTRUCTION obstructions; its PreUpdate and PostUpdate run in the frame.
Layout::LayoutManager* GetLayoutManager();
Zibbet::IZibbetManager* GetZibbetManager();
// The global sound lock itself (recursive), for the controllers' operations.
plat::os::CriticalSection& GetGlobalLock();
bool IsSilentMode();
void* GetXAudio2Engine();  // the plat::audio::Engine; null while none runs
std::int32_t GetMaxBankCount();
void SetErrorCallback(ErrorCallback callback);
ErrorCallback GetErrorCallback();
bool IsProLogicEncodingEnabled();
void UpdateBankStatistics(bool includeInUse);
std::uint64_t GetLastFrameUpdateTime();

// ---- Driver operations (global lock); the comment gives the answer without a driver
// image: a writable QZB image that outlives the bank (a tool bank copies it).
// length: the image's bytes (0: unknown, the file header's size field bounds it).
std::uint32_t AddBank(void* image, bool toolBank, std::size_t length = 0);                       // 0
std::uint32_t AddBankFromSource(Driver::IBankSource* source);                                   // 0
std::uint32_t AddStreamBank(Driver::IStreamReaderEx* reader, void* buffer, std::uint32_t size);  // 0
bool RemoveBank(std::uint32_t bankId, bool force);                                              // true
bool IsBankRemovable(std::uint32_t bankId);                                                     // true
std::int32_t PlaySoundForId(std::uint32_t bankId, std::int32_t index, float volume,
                            const float* position);  // 0
Driver::SoundController& PlaySound(Driver::SoundController& out, std::uint32_t bankId, std::int32_t index,
                                   std::uint8_t optionA, std::uint8_t optionB);  // empty
void StopAllSounds(const std::uint32_t* fadeTicks);                              // 300,000 ticks per second
void StopAllSoundsMs(std::int32_t fadeMs);
bool AreAllSoundsStopped();  // true
void PauseAllSounds(bool pause, std::int32_t fadeMs);
Driver::SoundController& GetSoundController(Driver::SoundController& out, std::int32_t soundId);
Driver::BankController& GetBankController(Driver::BankController& out, std::uint32_t bankId);
Driver::BusController& GetBusController(Driver::BusController& out, std::int32_t bus);
Driver::ReverbController& GetReverbController(Driver::ReverbController& out, std::int32_t index);
Driver::EffectController& GetGranularSynthesizerController(Driver::EffectController& out, std::int32_t index);
void StopPageSounds(const std::uint32_t* fadeTicks);
void SetStreamBanksHold(bool hold);
std::uint32_t GetBankMemorySize(std::int32_t category);  // 0
void SetGlobalPitch(float factor, std::int32_t timeMs);
float GetGlobalPitch();            // 1.0
std::int32_t GetBankCountInUse();  // 0
void SetVolumeCurveType(std::int32_t type);
std::int32_t GetVolumeCurveType();                                             // 1
std::int32_t GetPlayingSoundBanks(std::uint32_t* out, std::int32_t capacity);  // 0
// The ids of the loaded banks, at most capacity of them written; the count written.
std::int32_t GetBankIds(std::uint32_t* out, std::int32_t capacity);  // 0
void SetGorsegearSendVolume(const float* volume);
std::int32_t GetDeviceChannelCount();  // 2 until the engine finds the device
void StopEverything();
// Under the global lock: the driver removes the placed sounds its plays created; nothing
// without a driver.
void DeleteAllDynamicSoundObjects();
// The crowd (walla) level, 0..1, as the game sets it; the mixer does not read it yet.
void SetWallaLevel(float level);
float GetWallaLevel();  // 0
// The driver's status report into a caller's buffer; nothing without a driver.
void WriteStatusReport(Driver::TextBuilder& text);

// ---- Tuning values and the volume curve (no lock)
float GetTrackVolumeStep();             // 0.125
float GetDuckingFloor();                // 0.85
std::int32_t GetLayoutUpdateDivisor();  // 6
// Volume x in [0, 1] through the curve type (0: the driver's type).
float ApplyVolumeCurve(float volume, bool music, std::int32_t curveType);

// The listener manager's ComputePan of (pan X, pan Y, spread) under a pan settings record (f32
// minimum spread at 0, f32 centre selector at 4, flag byte at 12) into eight output gains.
// False, with the gains untouched, while there is no listener manager (its own lock only).
bool ComputeListenerPan(float panX, float panY, float spread, const void* settings, float gains[8]);
// What an output without a low-frequency channel does with that channel's share of a
// sound: dropped (false, the start value, as the stereo downmix does) or mixed into the front
// pair at -3 dB (true). Taken at each voice's next matrix change. Works before Start too.
void SetLowFrequencyMixEnabled(bool on);
bool IsLowFrequencyMixEnabled();

// Ticks of 300,000 per second to milliseconds, as float and truncated.
std::int32_t TicksToMilliseconds(std::uint32_t ticks);

namespace testing {
// Silent mode and the error callback back to their start values (call after Shutdown).
void Reset();
// The global lock itself, for tests that hold it from another thread.
plat::os::CriticalSection& GlobalLock();
// Puts another driver in place of the started one (null: none) and gives back the one it
// replaced; the caller puts that back before Shutdown.
Driver::SoundDriver* SwapSoundDriver(Driver::SoundDriver* driver);
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Sd::SoundSystem
