/*
 * Owns the audio engine and keeps, in one static record, the device format and the voices that
 * other parts register. Create takes the runtime lock, makes the engine, picks a device, starts
 * the engine and sizes the voice tables from the configuration. Callers then set the mastering and
 * downmix voices and add reverb pairs, which the getters hand back. Destroy undoes Create and
 * forgets the voices. Nothing here locks the record, so callers must keep changes and reads apart.
 */
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/audio/Audio.h>

#include <atomic>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {
namespace {

using plat::audio::Voice;

constexpr std::uint32_t kDefaultRate = 44100;

// The initial values are what the getters answer before Create has chosen a device. Destroy leaves
// the device format, the rates and the silent flag as they were; testing::Reset restores them all.
struct State {
    plat::audio::Engine* engine = nullptr;
    bool initialized = false;
    bool silent = false;
    std::int32_t deviceChannels = 2;
    std::uint32_t masteringRate = kDefaultRate;
    // Comes from the default rate and not from the device: a 48000 Hz device changes masteringRate
    // while this stays at 44100.
    std::uint32_t submixRate = AudioXA2::RoundOutputSampleRate(kDefaultRate);
    std::uint32_t channelMask = 0;
    float maxFrequencyRatio = 2.0f;
    Voice* mastering = nullptr;
    Voice* downmix = nullptr;
    Voice** submixVoices = nullptr;
    std::uint32_t submixCount = 0;
    Voice** reverbVoices = nullptr;
    Voice** reverbDryVoices = nullptr;
    std::uint32_t reverbSize = 0;
    std::uint32_t reverbPairs = 0;
};
State gState;
// The fall back to the null output is said once per process (testing::Reset forgets it).
std::atomic<bool> gNullOutputSaid{false};

// The engine's own memory comes from the library's space under the driver's label.
void* EngineAllocate(std::size_t size) {
    return SdMemoryAllocator::Allocate(size, kLabelSoundDriver);
}
void EngineFree(void* block) {
    SdMemoryAllocator::Free(block);
}
// Moves the block by hand: the space may not resize blocks in place.
void* EngineReallocate(void* block, std::size_t size) {
    if (block == nullptr) return EngineAllocate(size);
    if (size == 0) {
        EngineFree(block);
        return nullptr;
    }
    void* moved = EngineAllocate(size);
    if (moved == nullptr) return nullptr;
    const std::size_t old = SdMemoryAllocator::GetSpace()->GetBlockSize(block);
    // Copies the smaller of the two sizes: growing 64 bytes to 256 copies 64, shrinking 64 to 16
    // copies 16. The old size has to be read before the block is freed.
    std::memcpy(moved, block, old < size ? old : size);
    EngineFree(block);
    return moved;
}

// Returns null both for a count of 0 and for a failed allocation. The entries are zeroed so that a
// slot nobody has filled reads as a null voice.
Voice** AllocateTable(std::uint32_t count) {
    if (count == 0) return nullptr;
    auto* table = static_cast<Voice**>(
        SdMemoryAllocator::Allocate(sizeof(Voice*) * count, kLabelSoundDriver));
    if (table) std::memset(table, 0, sizeof(Voice*) * count);
    return table;
}

// Clears the counts along with the pointers, so that the index checks in the getters reject every
// number once the tables are gone. On the first Create the pointers passed to Free are still null.
void FreeTables() {
    SdMemoryAllocator::Free(gState.submixVoices);
    SdMemoryAllocator::Free(gState.reverbVoices);
    SdMemoryAllocator::Free(gState.reverbDryVoices);
    gState.submixVoices = gState.reverbVoices = gState.reverbDryVoices = nullptr;
    gState.submixCount = gState.reverbSize = gState.reverbPairs = 0;
}

}  // namespace

// The tests run from missing to oversized to mismatched, and the first that fails logs and ends
// the check.
bool AudioXA2::CheckRuntimeVersion() {
    const plat::audio::RuntimeVersion v = plat::audio::runtimeVersion();
    if (!v.present || v.infoSize == 0) {
        SdLog(2, "[sd][Driver][XA2] DirectX Version error!! --> Silent Mode");
        return false;
    }
    if (v.infoSize >= 4096) {
        SdLog(2, "[sd][Driver][XA2] DirectX Version Check error!! OVER 4096");
        return false;
    }
    if (v.productVersionMS != plat::audio::kRuntimeVersion) {
        SdLog(2, "[sd][Driver][XA2] DirectX Version error!! --> Silent Mode");
        return false;
    }
    return true;
}

bool AudioXA2::Create(const ConfigReader& config) {
    // The result is ignored on purpose of start-up going on regardless. Standing before the
    // initialized test, the check logs again on a repeated Create.
    CheckRuntimeVersion();
    if (gState.initialized) return true;
    // Each successful lock is paired with one unlock: on the two failure paths below, or in
    // Destroy.
    if (plat::audio::lockRuntime(true) != plat::audio::kOk) {
        SdLog(2, "[sd][Driver][XA2] Error: CoGetClassObject.");
        return false;
    }
    // Static, because the engine is given its address and may allocate long after this function
    // has returned.
    static const plat::audio::Allocator kAllocator{EngineAllocate, EngineFree, EngineReallocate};
    plat::audio::Result result = plat::audio::kOk;
    gState.engine = plat::audio::Engine::create(std::uint32_t(config.xaudio2Processor), &kAllocator,
                                                &result);
    if (!gState.engine) {
        plat::audio::lockRuntime(false);
        SdLog(2, "[sd][Driver][XA2] Error: XAudio2Create.");
        return false;
    }
    // Asked after the engine has been made, since making it is what may fall back to the null
    // output.
    NoteNullOutput();

    // The first device that is the default game device wins at once; otherwise the last
    // device with any role.
    std::uint32_t count = 0;
    bool chosen = false;
    if (gState.engine->getDeviceCount(&count) == plat::audio::kOk) {
        for (std::uint32_t i = 0; i < count; ++i) {
            plat::audio::DeviceDetails d;
            if (gState.engine->getDeviceDetails(i, &d) != plat::audio::kOk) continue;
            // A device without a role is passed over even if it is the only one, and Create then
            // fails. With roles on devices 0 and 2 but neither the game default, device 2
            // overwrites device 0 and is used.
            if (d.role == 0) continue;
            gState.deviceChannels = std::int32_t(d.channels);
            gState.masteringRate = d.sampleRate;
            gState.channelMask = d.channelMask;
            chosen = true;
            if (d.role & plat::audio::kRoleGame) break;
        }
    }
    if (!chosen) {
        // The engine object stays, not started; Destroy does not run for an engine that
        // never initialised, so it goes here.
        gState.engine->destroy();
        gState.engine = nullptr;
        plat::audio::lockRuntime(false);
        SdLog(2, "[sd][Driver][XA2] Error: Sound Device is not found.");
        return false;
    }
    gState.engine->startEngine();

    FreeTables();
    // A negative count is treated as 0, which gives no table and makes every bus number invalid.
    gState.submixCount = config.busCount > 0 ? std::uint32_t(config.busCount) : 0;
    gState.submixVoices = AllocateTable(gState.submixCount);
    gState.reverbSize = config.reverbRecordCount > 0 ? std::uint32_t(config.reverbRecordCount) : 0;
    gState.reverbVoices = AllocateTable(gState.reverbSize);
    gState.reverbDryVoices = AllocateTable(gState.reverbSize);
    gState.reverbPairs = 0;
    gState.maxFrequencyRatio = config.maxVoiceFrequencyRatio;
    // Set last, after the engine and tables are in place, because Destroy relies on it to know
    // that there is an engine to stop and a lock to give back.
    gState.initialized = true;
    SdLog(2, "[sd][Driver] =====Create SoundEngine XAudio2 Mode");
    return true;
}

// Stops the engine before destroying it, and gives the runtime lock back only after that. The
// registered voices are just forgotten here, not destroyed one by one, so their pointers must not
// be used afterwards.
void AudioXA2::Destroy() {
    if (!gState.initialized) return;
    gState.engine->stopEngine();
    gState.engine->destroy();
    gState.engine = nullptr;
    plat::audio::lockRuntime(false);
    FreeTables();
    gState.mastering = gState.downmix = nullptr;
    gState.initialized = false;
}

void AudioXA2::SetMasteringVoice(Voice* voice) {
    gState.mastering = voice;
}
void AudioXA2::SetDownmixVoice(Voice* voice) {
    gState.downmix = voice;
}

// Both tables are filled at the same index, so one number finds a reverb voice and its dry
// partner. With two configured records, a third pair is dropped without a message.
void AudioXA2::RegisterReverbVoices(Voice* reverb, Voice* dry) {
    if (gState.reverbPairs >= gState.reverbSize) return;
    gState.reverbVoices[gState.reverbPairs] = reverb;
    gState.reverbDryVoices[gState.reverbPairs] = dry;
    ++gState.reverbPairs;
}

Voice* AudioXA2::GetSubmixVoice(std::uint32_t bus) {
    // The check is against the configured bus count, so a valid bus whose slot is empty returns
    // null without logging. The pointer test covers a table that could not be allocated.
    if (bus < gState.submixCount && gState.submixVoices) return gState.submixVoices[bus];
    SdLog(2, "[SD][DRIVER][XA2] Invalid SubmixVoice (Number: %d)", int(bus));
    return nullptr;
}

Voice* AudioXA2::GetReverbVoice(std::uint32_t number) {
    // Checked against the pairs registered so far, not the table size: with four records and one
    // pair registered, number 1 is logged and gives null.
    if (number < gState.reverbPairs) return gState.reverbVoices[number];
    SdLog(2, "[SD][DRIVER][XA2] Invalid ReverbSubmixVoice (Number: %d)", int(number));
    return nullptr;
}

Voice* AudioXA2::GetReverbDryVoice(std::uint32_t number) {
    if (number < gState.reverbPairs) return gState.reverbDryVoices[number];
    SdLog(2, "[SD][DRIVER][XA2] Invalid ReverbSubmixVoice (Number: %d)", int(number));
    return nullptr;
}

// Writes as much as can be known: it ends after the state lines without an engine and after the
// error code if devices cannot be counted, while a single failing device costs just its own line.
void AudioXA2::WriteReport(TextBuilder& text) {
    text.AppendFormat("[XAudio]\n");
    text.AppendFormat("initialized = %d\n", int(gState.initialized));
    text.AppendFormat("soundOfSilence = %d\n", int(gState.silent));
    text.AppendFormat("pXA2Engine = %p\n", static_cast<void*>(gState.engine));
    if (!gState.engine) return;  // nothing to ask without an engine
    std::uint32_t count = 0;
    const plat::audio::Result r = gState.engine->getDeviceCount(&count);
    if (r != plat::audio::kOk) {
        text.AppendFormat("XA2DeviceError = %x\n", r);
        return;
    }
    text.AppendFormat("XA2DeviceCount = %d\n", int(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        plat::audio::DeviceDetails d;
        if (gState.engine->getDeviceDetails(i, &d) != plat::audio::kOk) {
            text.AppendFormat("Device[%d]ERROR!\n", int(i));
            continue;
        }
        text.AppendFormat("Device[%d] Id= %s Name= %s Role= %d Channel= %d Mask= 0x%x\n", int(i), d.id,
                          d.name, int(d.role), int(d.channels), d.channelMask);
    }
    const plat::audio::PerformanceData p = gState.engine->getPerformanceData();
    // The 64-bit cycle count is printed as two halves, low first: 2^32 + 5 appears as "5 1".
    text.AppendFormat("SinceLastQuery = %d %d\n", int(std::uint32_t(p.audioCyclesSinceLastQuery)),
                      int(std::uint32_t(p.audioCyclesSinceLastQuery >> 32)));
    text.AppendFormat("Cycles Min= %d Max= %d\n", int(p.minimumCyclesPerQuantum),
                      int(p.maximumCyclesPerQuantum));
    text.AppendFormat("Mem= %x Latency= %d Glitch= %d\n", p.memoryUsageInBytes,
                      int(p.currentLatencyInSamples), int(p.glitchesSinceEngineStarted));
    text.AppendFormat("SourceVoice %d/%d SubMix= %d\n", int(p.activeSourceVoiceCount),
                      int(p.totalSourceVoiceCount), int(p.activeSubmixVoiceCount));
    text.AppendFormat("XApo Resampler= %d MatrixMix= %d\n", int(p.activeResamplerCount),
                      int(p.activeMatrixMixCount));
}

plat::audio::Engine* AudioXA2::GetEngine() {
    return gState.engine;
}
bool AudioXA2::IsInitialized() {
    return gState.initialized;
}
bool AudioXA2::IsSilent() {
    return gState.silent;
}
void AudioXA2::SetSilent(bool silent) {
    gState.silent = silent;
}
std::int32_t AudioXA2::GetDeviceChannels() {
    return gState.deviceChannels;
}
std::uint32_t AudioXA2::GetMasteringSampleRate() {
    return gState.masteringRate;
}
void AudioXA2::NoteNullOutput() {
    // The flag is touched only once a fall back has happened, and exchange returns its previous
    // value, so just the first caller logs even if two arrive together.
    if (plat::audio::outputFellBack() && !gNullOutputSaid.exchange(true)) {
        SdLog(2, "[sd][Driver][XA2] no output device can be opened: the null output is used");
    }
}

std::uint32_t AudioXA2::GetSubmixSampleRate() {
    return gState.submixRate;
}
std::uint32_t AudioXA2::GetChannelMask() {
    return gState.channelMask;
}
float AudioXA2::GetMaxFrequencyRatio() {
    return gState.maxFrequencyRatio;
}
Voice* AudioXA2::GetMasteringVoice() {
    return gState.mastering;
}
Voice* AudioXA2::GetDownmixVoice() {
    return gState.downmix;
}
// Null until one of the two voices has been set.
Voice* AudioXA2::GetOutputVoice() {
    return gState.downmix ? gState.downmix : gState.mastering;
}

namespace testing {
void Reset() {
    // Destroy has to run before the record is overwritten, or the pointers to the engine and
    // tables would be lost and the runtime lock kept.
    if (gState.initialized) AudioXA2::Destroy();
    gState = State();
    gNullOutputSaid.store(false);
}
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
