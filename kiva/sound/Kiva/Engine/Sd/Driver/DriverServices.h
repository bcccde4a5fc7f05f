// What the driver shares with every part of the library that sits on it (the layout, the
// Zibbet manager) and with the sound system above: the one recursive global sound lock, the
// started driver, the tick conversion, the volume curve and the few switches the sound
// system sets. The sound system fills them at start-up and its functions of the same names
// forward here, so that nothing below the sound system calls up into it.
#pragma once
#include <cstdint>

namespace plat::os {
class CriticalSection;
}

namespace Varn::Kiva::Engine::Sd::Driver {

class SoundDriver;
struct BankController;
struct BusController;

// The global sound lock (recursive): made during static initialisation, never destroyed.
plat::os::CriticalSection& GetGlobalLock();

// Holds the global sound lock for its scope.
class GlobalGuard {
public:
    GlobalGuard();
    ~GlobalGuard();
    GlobalGuard(const GlobalGuard&) = delete;
    GlobalGuard& operator=(const GlobalGuard&) = delete;
};

// The started driver: null before Start and after Shutdown (no lock). Only the sound
// system sets it (Start, Shutdown and its test swap).
SoundDriver* GetSoundDriver();
void SetSoundDriver(SoundDriver* driver);

// Ticks of 300,000 per second to milliseconds, as float and truncated.
inline std::int32_t TicksToMilliseconds(std::uint32_t ticks) {
    return std::int32_t(float(ticks) / 300000.0f * 1000.0f);
}

// The started driver's controllers under the global lock; empty without a driver.
BankController& GetBankController(BankController& out, std::uint32_t bankId);
BusController& GetBusController(BusController& out, std::int32_t bus);
float GetGlobalPitch();            // global lock; 1.0 without a driver
bool IsProLogicEncodingEnabled();  // no lock; false without a driver

// Volume curve types (ApplyVolumeCurve, the VOLUME_CURVE key).
enum VolumeCurve : std::int32_t {
    kCurveAuto = 0,
    kCurveSquare = 1,
    kCurveVireo = 2,
    kCurveOld = 3,
    kCurveWiiEmu = 4,
    kCurveOnlyMusicVireo = 5,
    kCurveSoftUnlessMusic = 6,  // no configuration word
};
std::int32_t GetVolumeCurveType();  // global lock; 1 without a driver
// Volume x in [0, 1] through the curve type (0: the driver's type).
float ApplyVolumeCurve(float volume, bool music, std::int32_t curveType);

// Tuning values.
inline constexpr float kTrackVolumeStep = 0.125f;
inline constexpr float kDuckingFloor = 0.85f;

// Set by the sound system when the engine runs silent; the stream reader reads it.
bool IsSilentMode();
void SetSilentMode(bool on);
// Whether an output without a low-frequency channel mixes that channel's share into the
// front pair (any thread; voices read it at their next matrix change).
bool IsLowFrequencyMixEnabled();
void SetLowFrequencyMixEnabled(bool on);

// The record handed to the error callback.
struct ErrorRecord {
    std::int32_t code;
    char text[256];
};
using ErrorCallback = void (*)(const ErrorRecord* record);
void SetErrorCallback(ErrorCallback callback);
ErrorCallback GetErrorCallback();

// What the driver's voices and tracks ask of the layout above it; the sound system
// implements it over its listener and layout managers and hands it over at start-up.
class ILayoutHost {
public:
    // The listener manager's pan of (pan X, pan Y, spread) into eight gains; false, with the
    // gains untouched, while there is no listener manager.
    virtual bool ComputeListenerPan(float panX, float panY, float spread, const void* settings, float gains[8]) = 0;
    // The layout manager's listener pan mode; 0 without a layout manager.
    virtual std::int32_t GetListenerPanMode() const = 0;

protected:
    ~ILayoutHost() = default;
};
// Null (the start value): the driver works as without a layout.
void SetLayoutHost(ILayoutHost* host);
ILayoutHost* GetLayoutHost();

}  // namespace Varn::Kiva::Engine::Sd::Driver
