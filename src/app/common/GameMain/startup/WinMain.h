// Program entry: one instance per user, the memory regions in one block, the hidden main
// window with its menu bar, the application object, the heartbeat and the message loop.
// Quitting ends the process at once with exit code 0; a restart starts the program's own
// executable again, and the new instance waits until the old one has gone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <plat/os/Instance.h>

namespace Varn::Kiva::Engine::Fw::Framework {
class Framework;
}

namespace vireo {

class InitialConfiguration;

// The product's own GUID: the names of the two instance guards start with it.
extern const char kProductGuid[];
// Shown by the about box of builds with debug facilities.
extern const char kBuildTag[];
// How long a new instance waits for a restarting one to end before it gives up.
constexpr std::uint32_t kRebootWaitLimitMs = 30000;
constexpr std::uint32_t kRebootWaitStepMs = 16;

// Waits while "<guid>:Reboot" exists (an instance is restarting) in 16 ms steps, then claims
// "<guid>:Entrance" for the life of this object. The guards are per user: another user's
// process can neither see nor hold them.
class InstanceGuard {
public:
    enum class Outcome {
        Run,             // this process is the one instance
        SecondInstance,  // another instance runs: bring it to the front and end with 0
        Failed,          // no guard could be had, or the restart wait timed out: reason says why
    };
    explicit InstanceGuard(const char* productGuid, std::uint32_t rebootWaitLimitMs = kRebootWaitLimitMs);

    bool MayRun() const { return outcome == Outcome::Run; }
    // Lets the entrance guard go now. A restarting instance does so before it ends: the new
    // one waits for the reboot guard alone, and the process's end would let both go in an
    // order of its own, so the new one could find the entrance still held and end.
    void Release() { entrance_.Close(); }

    Outcome outcome = Outcome::Failed;
    const char* reason = nullptr;  // set with Failed

private:
    plat::os::NamedGuard entrance_;
};

// Claims "<guid>:Reboot" and holds it until the process ends; false when that failed.
bool CreateRebootGuard(const char* productGuid);

// One region of the block: a size and its base (null when the size is 0).
struct MemoryRegion {
    std::size_t size = 0;
    unsigned char* base = nullptr;
};
// Lays the regions out one after another from base, each only when its size is not 0.
void CarveMemoryRegions(unsigned char* base, const std::size_t sizes[], MemoryRegion regions[], int count);
// Reserves one block for the configuration's regions and hands each to its memory space.
// False (nothing reserved) when the block cannot be had.
bool ReserveMemoryRegions(const InitialConfiguration& configuration);
void ReleaseMemoryRegions();

// The store client's part of start-up and shutdown and the heartbeat's tick, which runs the
// store client's pending callbacks every 33 ms on the heartbeat thread.
bool StartStoreLayer();
void ShutdownStoreLayer();
void PumpStoreCallbacks(void* unused);
// Starts the heartbeat thread "Varn.Kiva.Engine.Fw.Framework.HeartBeat"; false when it did
// not start. It is never stopped: the process ends without a shutdown.
bool StartHeartBeat();

// The options of this build's graphics device, read before the device exists: the setting
// (VIREO_GPU's value, may be null) and then "--gpu stand-in|vulkan|automatic" choose the
// backend; "--frames DIR [--every N]" writes every N-th presented frame (the first included)
// into DIR, made when missing, as frame-NNNNNN.png. Other arguments are left alone. False
// with the reason in *error for an unknown backend, a missing value or a bad N.
bool ApplyGraphicsOptions(int argumentCount, char** arguments, const char* setting, std::string* error);

// "--sound FILE": the mixed output goes into FILE, a WAV file of 32-bit float frames, in place
// of the sound device (to hear afterwards what a run played). False with the reason in *error
// for a missing value or a file that cannot be written.
bool ApplySoundOptions(int argumentCount, char** arguments, std::string* error);

// Each "--setting NAME=VALUE" becomes a value of the executable settings (the "tarka.exe"
// section io::getExeConfig reads, e.g. "menu_full_open=yes"); the settings given replace any
// given before. False with the reason in *error for a value without "=", an empty name or a
// name longer than 63 characters. A development run adds the options of the user's debug
// option file (io::kDebugOptionFileName) that the command line does not give.
bool ApplySettingOptions(int argumentCount, char** arguments, std::string* error);

// Makes the application object; on null it may put the reason in *failure, which program
// entry reports in place of its own words.
using ApplicationFactory = Varn::Kiva::Engine::Fw::Framework::Framework* (*)(std::string* failure);

// The whole program. Returns only on the paths that end before the message loop ran: 0 for a
// second instance or a quit asked for while the application was constructed, 1 after a
// failure, 2 for an argument the program does not read (RunOptions; a line on standard error
// says which). Otherwise the process ends inside with 0.
int WinMain(int argumentCount, char** arguments, ApplicationFactory createApplication);

}  // namespace vireo
