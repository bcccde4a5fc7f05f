// The library's one audio engine: created at start-up on the chosen output device, it keeps
// the voice tables that the master bus, the reverb and the voices use to find each other,
// the silent-mode flag and the device format, and writes the "[XAudio]" report section.
// Library-wide state; set up and torn down on the thread that starts and stops the sound
// system, read afterwards under the global lock.
#pragma once
#include <cstdint>

namespace plat::audio {
class Engine;
class Voice;
}  // namespace plat::audio

namespace Varn::Kiva::Engine::Sd::Driver {
class ConfigReader;
class TextBuilder;
}  // namespace Varn::Kiva::Engine::Sd::Driver

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class AudioXA2 {
public:
    // False (with its message) when the engine cannot be made or no device fits; a second
    // call after a success answers true and creates nothing.
    static bool Create(const ConfigReader& config);
    static void Destroy();  // only when created
    // Logs when the runtime is missing or not the expected version; never stops start-up.
    static bool CheckRuntimeVersion();

    static void SetMasteringVoice(plat::audio::Voice* voice);
    static void SetDownmixVoice(plat::audio::Voice* voice);
    // Appends a pair while the tables have room (one per configured reverb record).
    static void RegisterReverbVoices(plat::audio::Voice* reverb, plat::audio::Voice* dry);
    // Null (logged) for a number outside the tables; the submix table is never filled.
    static plat::audio::Voice* GetSubmixVoice(std::uint32_t bus);
    static plat::audio::Voice* GetReverbVoice(std::uint32_t number);
    static plat::audio::Voice* GetReverbDryVoice(std::uint32_t number);

    static void WriteReport(TextBuilder& text);

    static plat::audio::Engine* GetEngine();  // null unless created
    // Says once (level 2) when the engine had to use the null output for want of a device.
    static void NoteNullOutput();
    static bool IsInitialized();
    static bool IsSilent();
    static void SetSilent(bool silent);
    static std::int32_t GetDeviceChannels();  // 2 until a device is chosen
    static std::uint32_t GetMasteringSampleRate();
    // The configured output rate (44,100) rounded down to whole hundreds: the input rate of
    // every submix voice.
    static std::uint32_t GetSubmixSampleRate();
    static constexpr std::uint32_t RoundOutputSampleRate(std::uint32_t configured) { return configured / 100 * 100; }
    static std::uint32_t GetChannelMask();
    static float GetMaxFrequencyRatio();
    static plat::audio::Voice* GetMasteringVoice();
    static plat::audio::Voice* GetDownmixVoice();
    // Where voices send by default: the downmix voice when there is one, else the master.
    static plat::audio::Voice* GetOutputVoice();
};

namespace testing {
// Back to the state before any Create (call after Destroy).
void Reset();
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
