// Test rig of the audio module: a replaceable device list, failures per call, a replaceable
// runtime version, a capture of every mastered quantum and a gate that lets a test run the
// mixer one quantum at a time. reset() restores everything (call it in fixture tear-down).
#pragma once
#include <cstdint>
#include <vector>

#include <plat/audio/Audio.h>

namespace plat::audio::testing {

enum class Call {
    LockRuntime,
    CreateEngine,
    GetDeviceCount,
    GetDeviceDetails,
    StartEngine,
    CreateMasteringVoice,
    CreateSubmixVoice,
    CreateSourceVoice,
    CreateVolumeMeter,
    CreateReverb,
    Count_
};

void reset();

// The engine answers device queries from this list instead of the backend's.
void setDevices(const std::vector<DeviceDetails>& devices);
// Every later call of that kind fails with code (times < 0: until reset, else that many times).
void failCall(Call call, Result code, int times = -1);
void setRuntimeVersion(const RuntimeVersion& version);

// With the gate closed the mixer waits before each quantum until runQuantum lets one through.
void setGate(bool closed);
// Lets one quantum run and waits (at most timeoutMs) until it has been mixed; false on time-out.
bool runQuantum(int timeoutMs = 2000);

struct Quantum {
    std::uint32_t channels = 0;
    std::vector<float> samples;  // frames x channels, interleaved
};
// Time the engine's own mix took over every quantum since reset (benchmarks compare with it).
std::uint64_t mixNanoseconds();

// The quanta mixed since the last clearCapture (each after the voices' processing). Capture
// starts with the first call of reset, setGate, runQuantum or clearCapture; a program that
// never drives the rig keeps no quanta.
std::vector<Quantum> capturedQuanta();
void clearCapture();

}  // namespace plat::audio::testing
