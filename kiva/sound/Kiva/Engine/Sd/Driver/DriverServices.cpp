/*
 * Keeps the driver's shared state in file-level variables and hands it out through free functions.
 * Queries for controllers, global pitch or curve type hold the one global lock while they call the
 * driver, and answer a neutral value when none is set; the other accessors take no lock. The
 * volume curve asks for the driver's type only when its caller passes the automatic one.
 */
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <cmath>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

// Made during static initialisation, before main, and never destroyed before exit.
constinit plat::os::CriticalSection gLock;

SoundDriver* gDriver = nullptr;
ILayoutHost* gLayoutHost = nullptr;
bool gSilent = false;
std::atomic<bool> gLowFrequencyMix{false};  // read by voices on the timer and main threads
ErrorCallback gErrorCallback = nullptr;

// Interpolates linearly between eleven points 0.1 apart: 0.65 scales to 6.5, picks point 6 and
// gives 0.16 + 0.09 * 0.5 = 0.205. x must not be negative, or the index would fall before the
// table.
float TableCurve(float x) {
    static const float kPoints[11] = {0.0f,  0.02f, 0.04f, 0.06f, 0.08f, 0.1f,
                                      0.16f, 0.25f, 0.4f,  0.64f, 1.0f};
    const float scaled = x * 10.0f;
    int i = int(scaled);
    if (i > 9) i = 9;  // x below 1 keeps i at 9 or less; rounding must not read past the table
    return kPoints[i] + (kPoints[i + 1] - kPoints[i]) * (scaled - float(i));
}

}  // namespace

plat::os::CriticalSection& GetGlobalLock() {
    return gLock;
}

GlobalGuard::GlobalGuard() {
    gLock.Enter();
}
GlobalGuard::~GlobalGuard() {
    gLock.Leave();
}

SoundDriver* GetSoundDriver() {
    return gDriver;
}
void SetSoundDriver(SoundDriver* driver) {
    gDriver = driver;
}

BankController& GetBankController(BankController& out, std::uint32_t bankId) {
    GlobalGuard guard;
    // Cleared first, so a reused object keeps no earlier controller when there is no driver.
    out = BankController{};
    return gDriver ? gDriver->GetBankController(out, bankId) : out;
}

BusController& GetBusController(BusController& out, std::int32_t bus) {
    GlobalGuard guard;
    out = BusController{};
    return gDriver ? gDriver->GetBusController(out, bus) : out;
}

float GetGlobalPitch() {
    GlobalGuard guard;
    return gDriver ? gDriver->GetGlobalPitch() : 1.0f;
}

bool IsProLogicEncodingEnabled() {
    return gDriver && gDriver->IsProLogicEncodingEnabled();
}

std::int32_t GetVolumeCurveType() {
    GlobalGuard guard;
    return gDriver ? gDriver->GetVolumeCurveType() : 1;
}

float ApplyVolumeCurve(float x, bool music, std::int32_t curveType) {
    if (x >= 1.0f) return 1.0f;
    if (!(x > 0.0f)) return 0.0f;  // also a NaN volume
    // Only this path takes the global lock; a thread that already holds it may still call, as the
    // lock is recursive.
    if (curveType == kCurveAuto) curveType = GetVolumeCurveType();
    switch (curveType) {
        case kCurveSquare:
            return x * x;
        case kCurveVireo:
            return TableCurve(x);
        case kCurveOld:
            return x;
        case kCurveWiiEmu: {
            // 33.22 dB per decade is about 10 dB per halving: 0.5 gives -10 dB, e = -0.5 and a
            // gain of about 0.316.
            const float l = std::log10(x);
            const float db = l * 33.22f;
            const float e = db / 20.0f;
            const float r = std::pow(10.0f, e);
            return r;
        }
        case kCurveOnlyMusicVireo:
            return music ? TableCurve(x) : x;
        case kCurveSoftUnlessMusic:
            // Equals 1 - (1 - x)^2, which lifts the middle: 0.5 becomes 0.75.
            return music ? x : 2.0f * x - x * x;
        default:
            return x;
    }
}

bool IsSilentMode() {
    return gSilent;
}
void SetSilentMode(bool on) {
    gSilent = on;
}

bool IsLowFrequencyMixEnabled() {
    return gLowFrequencyMix.load(std::memory_order_relaxed);
}
void SetLowFrequencyMixEnabled(bool on) {
    // Relaxed order covers the flag alone; it must not be used to publish other data to the
    // voices.
    gLowFrequencyMix.store(on, std::memory_order_relaxed);
}

void SetErrorCallback(ErrorCallback callback) {
    gErrorCallback = callback;
}
ErrorCallback GetErrorCallback() {
    return gErrorCallback;
}

void SetLayoutHost(ILayoutHost* host) {
    gLayoutHost = host;
}
ILayoutHost* GetLayoutHost() {
    return gLayoutHost;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
