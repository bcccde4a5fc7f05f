// The driver's output graph and bus registry: the master bus with the mastering voice, the
// numbered buses of the configuration, the output effects and the reverb, and the driver's
// effect tables. Built once by the driver's construction and torn down by its destruction;
// every bus lookup and every BusController answer comes through here. Library-wide state,
// used under the global sound lock. In silent mode only the master bus exists.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class Bus;
class ConfigReader;
class IEffect;
class MasterBus;
class Reverb;
namespace XA2 {
class AudioBounceXA2;
}

namespace SoundEnvironment {

void Create(const ConfigReader& config);
void Destroy();

// Bus 0 is the master bus; another number outside 1..count logs and answers null.
Bus* GetBus(std::int32_t number);
MasterBus* GetMasterBus();
std::int32_t GetBusCount();
// Whether the bus exists (logged when not); a full bus still accepts.
bool CanAcceptSound(std::uint32_t busNumber);
void DumpBuses();
std::int32_t GetMasteringChannels();  // the mastering voice's input channels (0 before Create)

// Queries and commands by bus number; a missing bus answers the default in brackets.
std::int32_t GetCapacity(std::int32_t bus);         // (0)
std::int32_t GetRegisteredCount(std::int32_t bus);  // (0)
bool Is3D(std::int32_t bus);                        // (false)
void SetVolume(std::int32_t bus, float volume, std::uint32_t timeWord);
void SetFadeVolume(std::int32_t bus, float volume, std::uint32_t timeWord);
void StopAllSounds(std::int32_t bus, std::int32_t fadeMs);
void Pause(std::int32_t bus, std::int32_t fadeMs, bool isStatic);
void Resume(std::int32_t bus, std::int32_t fadeMs);
bool IsPaused(std::int32_t bus);                                   // (false)
bool IsStaticPaused(std::int32_t bus);                             // (false)
float GetReverbSend(std::int32_t bus);                             // (0), always 0
float GetVolume(std::int32_t bus);                                 // (0.0) ducking x volume
bool HasReverbMark(std::int32_t bus);                              // (false)
std::int32_t FindMostInconsequentialSound(std::int32_t bus, bool takeOldest);  // (0)
std::int32_t GetRunningCount(std::int32_t bus);                    // (0)
bool FollowsGlobalPitch(std::int32_t bus);                         // (false)
std::int32_t Exists(std::int32_t bus);                             // 0, or -1 when missing

// The driver's effect functions. Every bus, then the effects, then the master bus.
void UpdateEffects(std::int32_t elapsedMs);
void SetMasterBusVolume(float volume, std::uint32_t timeWord);
// The reverbs (one per configured reverb record, unless silent), the output effects and the
// effect tables; no operation of this build fills the tables (only testing::PlaceEffect does),
// so their lookups answer null in the product.
Reverb* GetReverb(std::int32_t index);
IEffect* GetGranularSynthesizer(std::int32_t index);
IEffect* GetCompressor(std::int32_t index);
IEffect* GetGranularPitchShift(std::int32_t index);
IEffect* GetSpareEffectA(std::int32_t index);
IEffect* GetSpareEffectB(std::int32_t index);
IEffect* GetBusEffect(std::int32_t bus, std::uint32_t position);
IEffect* GetProLogicEncoder();
IEffect* GetStereoDownmixer();
// The mastering chain's audio bounce when the configuration asks for it (USE_BOUNCE), else null.
XA2::AudioBounceXA2* GetAudioBounce();
// The configuration's stringendo settings: the pitch shifter's index (-1: none) and the value
// and fade-time (ms) tables of four levels; a level past a table answers its last entry, a
// negative level its first.
std::int32_t GetStringendoEffectIndex();
float GetStringendoValue(std::int32_t level);
std::int32_t GetStringendoFadeTime(std::int32_t level);

// What an environment data record would add, for tests: an effect placed into a table, owned by
// the environment from then on (Destroy deletes it). False, and the effect left to the caller,
// before Create, for an index outside the table or a slot already taken.
namespace testing {
enum class Table { kCompressor, kGranularSynthesizer, kGranularPitchShift };
bool PlaceEffect(Table table, std::int32_t index, IEffect* effect);
// Bus 0..count, position 0..3.
bool PlaceBusEffect(std::int32_t bus, std::uint32_t position, IEffect* effect);
}  // namespace testing

}  // namespace SoundEnvironment
}  // namespace Varn::Kiva::Engine::Sd::Driver
