// The audio engine: one engine with its output devices, mastering, submix and source voices
// with send lists, and the mixed output. It runs on FAudio (the same voice model), whose mixing
// thread calls the voice callbacks; the output goes to SDL's default device or its "dummy"
// driver (chosen by setOutput before the engine is created). Every call answers a result code
// (kOk or a failure) or null; nothing throws. Voice operations are thread-safe as FAudio's are.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::audio {

using Result = std::uint32_t;
constexpr Result kOk = 0;
constexpr Result kFail = 0x80004005u;
constexpr Result kInvalidCall = 0x88960001u;
// A source format the backend cannot decode (WMA): refused when the voice is created.
constexpr Result kUnsupportedFormat = 0x88890008u;

// Product version word of the runtime the engine checks for (9.22).
constexpr std::uint32_t kRuntimeVersion = 0x00090016u;

// What the engine reports about its runtime library: absent (no version information), the
// size of its version information, and the most significant product version word.
struct RuntimeVersion {
    bool present = false;
    std::uint32_t infoSize = 0;
    std::uint32_t productVersionMS = 0;
};
RuntimeVersion runtimeVersion();

// Holds (lock true) or lets go (false) of the engine's runtime between engine creations. The
// backend is linked in, so there is nothing to hold: it answers kOk unless the rig fails it.
Result lockRuntime(bool lock);

// Where the mixed output goes: SDL's default device; SDL's "dummy" driver (silent, real
// pacing); or a WAV file of 32-bit float frames at the mastering voice's channels and rate,
// paced like Null. Takes effect at the next Engine::create. When no device can be opened the
// engine uses the null output instead (outputFellBack tells; the caller says so).
enum class Output { Device, Null, WavFile };
// wavPath is copied; it names the file WavFile writes (replaced at each mastering voice,
// completed when that voice or the engine goes; its header and bytes are up to date after
// every quantum, so a process that ends without closing leaves a readable file).
void setOutput(Output output, const char* wavPath = nullptr);
// What the newest engine writes to: Null after a fall back from Device.
Output activeOutput();
bool outputFellBack();  // whether the newest engine fell back from Device to Null

// Device role bits.
enum : std::uint32_t {
    kRoleConsole = 0x1,
    kRoleMultimedia = 0x2,
    kRoleCommunications = 0x4,
    kRoleGame = 0x8,
};

struct DeviceDetails {
    char id[256] = {};    // UTF-8
    char name[256] = {};  // UTF-8
    std::uint32_t role = 0;
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t channelMask = 0;
};

struct PerformanceData {
    std::uint64_t audioCyclesSinceLastQuery = 0;
    std::uint64_t totalCyclesSinceLastQuery = 0;
    std::uint32_t minimumCyclesPerQuantum = 0;
    std::uint32_t maximumCyclesPerQuantum = 0;
    std::uint32_t memoryUsageInBytes = 0;
    std::uint32_t currentLatencyInSamples = 0;
    std::uint32_t glitchesSinceEngineStarted = 0;
    std::uint32_t activeSourceVoiceCount = 0;
    std::uint32_t totalSourceVoiceCount = 0;
    std::uint32_t activeSubmixVoiceCount = 0;
    std::uint32_t activeResamplerCount = 0;
    std::uint32_t activeMatrixMixCount = 0;
};

// A source format. extra points at the format's trailing bytes (MS-ADPCM coefficients).
struct WaveFormat {
    std::uint16_t formatTag = 1;  // 1 PCM, 2 MS-ADPCM, 3 float, 0x161/0x162 WMA
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 48000;
    std::uint32_t avgBytesPerSec = 96000;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;
    const std::uint8_t* extra = nullptr;
    std::uint16_t extraSize = 0;
};
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatAdpcm = 2;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatWma = 0x161;
constexpr std::uint16_t kFormatWmaPro = 0x162;

constexpr std::uint32_t kEndOfStream = 0x40;  // buffer flag
constexpr std::uint32_t kPlayTails = 0x20;    // Stop flag
constexpr std::uint32_t kLoopInfinite = 255;

struct Buffer {
    std::uint32_t flags = 0;
    std::uint32_t audioBytes = 0;
    const std::uint8_t* audioData = nullptr;  // borrowed until the buffer ends
    std::uint32_t playBegin = 0;
    std::uint32_t playLength = 0;  // 0: the whole buffer
    std::uint32_t loopBegin = 0;
    std::uint32_t loopLength = 0;
    std::uint32_t loopCount = 0;
    void* context = nullptr;  // handed to the buffer callbacks
};

struct VoiceState {
    void* currentContext = nullptr;
    std::uint32_t buffersQueued = 0;
    std::uint64_t samplesPlayed = 0;
};

struct VoiceDetails {
    std::uint32_t creationFlags = 0;
    std::uint32_t inputChannels = 0;
    std::uint32_t inputSampleRate = 0;
};

// Source voice events, called on the mixing thread; they must not block or destroy voices.
class VoiceCallback {
public:
    virtual ~VoiceCallback() = default;
    virtual void onPassStart(std::uint32_t bytesRequired) { (void)bytesRequired; }
    virtual void onPassEnd() {}
    virtual void onStreamEnd() {}
    virtual void onBufferStart(void* context) { (void)context; }
    virtual void onBufferEnd(void* context) { (void)context; }
    virtual void onLoopEnd(void* context) { (void)context; }
    virtual void onVoiceError(void* context, Result error) { (void)context, (void)error; }
};

// An effect processor to put into a voice's effect chain. The creator's handle: a voice
// whose chain holds the processor keeps its own reference, so the creator may release its
// handle once the voice exists; the pointer is gone after release.
class Processor;
class Effect {
public:
    void release();

private:
    Effect() = default;
    ~Effect() = default;
    friend struct EffectAccess;
    friend class Processor;
    void* handle_ = nullptr;
    Processor* processor_ = nullptr;  // a processor of the program's own, which holds this handle
};

// A reverb parameter set in the I3DL2 form (13 fields, 52 bytes, this order).
struct ReverbI3DL2 {
    float wetDryMix;             // %
    std::int32_t room;           // mB
    std::int32_t roomHF;         // mB
    float roomRolloffFactor;
    float decayTime;             // s
    float decayHFRatio;
    std::int32_t reflections;    // mB
    float reflectionsDelay;      // s
    std::int32_t reverb;         // mB
    float reverbDelay;           // s
    float diffusion;             // %
    float density;               // %
    float hfReference;           // Hz
};
static_assert(sizeof(ReverbI3DL2) == 52, "the I3DL2 set keeps its size");
// The built-in reverb's own parameter record, as its parameter block (52 bytes).
constexpr std::uint32_t kReverbNativeBytes = 52;
// The backend's published conversion of an I3DL2 set into the reverb's record.
void convertReverbI3DL2(const ReverbI3DL2& in, void* native);

struct EffectDescriptor {
    Effect* effect = nullptr;
    bool initialState = false;  // enabled at creation
    std::uint32_t outputChannels = 0;
};
struct EffectChain {
    const EffectDescriptor* effects = nullptr;
    std::uint32_t count = 0;
};

class Voice;
// Where a voice sends: a list of voices (empty: the mastering voice).
struct SendList {
    Voice* const* voices = nullptr;
    std::uint32_t count = 0;
};

class Voice {
public:
    Result setVolume(float volume, std::uint32_t operationSet = 0);
    float getVolume() const;
    // matrix holds destination channels x source channels, row by row per destination.
    // A null destination means the voice's only output.
    Result setOutputMatrix(Voice* destination, std::uint32_t sourceChannels,
                           std::uint32_t destinationChannels, const float* matrix,
                           std::uint32_t operationSet = 0);
    // The matrix in force toward destination (null: the only output); matrix holds
    // destinationChannels x sourceChannels.
    void getOutputMatrix(Voice* destination, std::uint32_t sourceChannels, std::uint32_t destinationChannels,
                         float* matrix) const;
    Result setOutputVoices(const SendList& sends);
    // Effect operations answer kInvalidCall for an index outside the voice's chain.
    Result enableEffect(std::uint32_t index, std::uint32_t operationSet = 0);
    Result disableEffect(std::uint32_t index, std::uint32_t operationSet = 0);
    bool getEffectEnabled(std::uint32_t index) const;  // false outside the chain
    Result setEffectParameters(std::uint32_t index, const void* parameters, std::uint32_t size,
                               std::uint32_t operationSet = 0);
    // The parameters the effect at index holds (the backend's own effects; zeros otherwise).
    Result getEffectParameters(std::uint32_t index, void* parameters, std::uint32_t size) const;
    VoiceDetails getDetails() const;
    // Frees the voice; the pointer is gone afterwards. Destroy sources before their outputs.
    void destroy();

protected:
    Voice() = default;
    ~Voice() = default;
    friend class Engine;
    friend struct VoiceAccess;
    void* handle_ = nullptr;  // the backend voice
    class Engine* engine_ = nullptr;
    struct CallbackBridge* bridge_ = nullptr;  // source voices with a callback
    bool source_ = false;
    std::uint32_t effectCount_ = 0;
    Processor** ownProcessors_ = nullptr;  // per chain index: our own processor or null
};

class SourceVoice : public Voice {
public:
    Result start(std::uint32_t flags = 0, std::uint32_t operationSet = 0);
    Result stop(std::uint32_t flags = 0, std::uint32_t operationSet = 0);
    Result submitBuffer(const Buffer& buffer);
    Result flushBuffers();
    VoiceState getState() const;
    Result setFrequencyRatio(float ratio, std::uint32_t operationSet = 0);

private:
    friend class Engine;
    friend class Voice;
    SourceVoice() { source_ = true; }
    ~SourceVoice() = default;
};

// The caller's allocator for the engine's own memory (all three or none).
struct Allocator {
    void* (*allocate)(std::size_t size) = nullptr;
    void (*release)(void* block) = nullptr;
    void* (*reallocate)(void* block, std::size_t size) = nullptr;
};

constexpr std::uint32_t kAnyProcessor = 0xFFFFFFFFu;

class Engine {
public:
    // Null on failure with *result set. The engine starts stopped; startEngine runs the mixer.
    static Engine* create(std::uint32_t processor, const Allocator* allocator, Result* result);
    // Stops the mixer and frees the engine; every voice must be destroyed before.
    void destroy();

    Result getDeviceCount(std::uint32_t* count);
    Result getDeviceDetails(std::uint32_t index, DeviceDetails* details);
    Result startEngine();
    void stopEngine();
    PerformanceData getPerformanceData();

    // channels and sampleRate 0 take the device's. One mastering voice per engine.
    Result createMasteringVoice(Voice** voice, std::uint32_t channels, std::uint32_t sampleRate,
                                std::uint32_t deviceIndex = 0, const EffectChain& chain = {});
    Result createSubmixVoice(Voice** voice, std::uint32_t channels, std::uint32_t sampleRate,
                             std::uint32_t stage, const SendList& sends = {},
                             const EffectChain& chain = {});
    // callback may be null; it must outlive the voice. A chain processor that refuses the
    // voice's format fails the creation with kFormatUnsupported.
    Result createSourceVoice(SourceVoice** voice, const WaveFormat& format, float maxFrequencyRatio,
                             VoiceCallback* callback, const SendList& sends = {},
                             const EffectChain& chain = {});
    // A volume meter for this engine's chains (its memory comes from the engine's allocator);
    // null (with *result) on failure.
    Effect* createVolumeMeter(Result* result);
    // The built-in reverb (one channel in, one out; kReverbNativeBytes parameter blocks);
    // null (with *result) on failure.
    Effect* createReverb(Result* result);

private:
    Engine() = default;
    ~Engine() = default;
    friend struct EngineAccess;
    friend class Voice;
    void* handle_ = nullptr;
    Voice* master_ = nullptr;
    Allocator allocator_;
    std::uint32_t processor_ = kAnyProcessor;
    std::uint32_t voiceCount_ = 0;  // submix and source voices alive
};

}  // namespace plat::audio
