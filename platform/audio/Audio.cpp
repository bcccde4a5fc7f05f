// The audio engine over FAudio. The rig's state (devices, failures, runtime version, gate and
// capture) lives here; the engine procedure hook runs every quantum through the gate and the
// capture, on FAudio's mixing thread.
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/audio/Processor.h>

#include "ProcessorLocal.h"


#include <FAPO.h>
#include <FAudio.h>
#include <FAudioFX.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace plat::audio {

// Ties one FAudio callback table to the VoiceCallback that receives its events. createSourceVoice
// makes a bridge per voice with a callback, and Voice::destroy deletes it once the backend voice
// is gone. The target is a plain pointer, so the callback object has to outlive the voice.
struct CallbackBridge {
    FAudioVoiceCallback table;  // first, so FAudio's pointer is the bridge's
    VoiceCallback* target;
};

// The one place that turns the untyped handle of a Voice into FAudio's type, and that fills and
// clears the fields tied to its effect chain.
struct VoiceAccess {
    static FAudioVoice* of(const Voice* v) { return static_cast<FAudioVoice*>(v->handle_); }
    static void bind(Voice* v, void* handle, Engine* engine, const EffectChain& chain);
    // Frees only the array of pointers; the processors it names are counted by reference
    // elsewhere. Deleting a null array is harmless, so voices without processors of our own need
    // no test.
    static void unbind(Voice* v) {
        delete[] v->ownProcessors_;
        v->ownProcessors_ = nullptr;
    }
};

namespace {

struct RigState {
    // Guards every other field here. It is not recursive, so helpers that lock it themselves, such
    // as injected or activeOutput, must not be called while it is held.
    std::mutex mutex;
    // Shared by both directions: the mixing thread waits on it for the gate, and runQuantum waits
    // on it for the mixed count. Hence notify_all, as a single wake-up could reach the wrong
    // waiter.
    std::condition_variable changed;
    bool haveDevices = false;
    std::vector<DeviceDetails> devices;
    // Both arrays are indexed by testing::Call. A code other than kOk makes that call fail; the
    // matching count says how many more times, with 0 meaning until it is changed or reset.
    Result failCode[static_cast<int>(testing::Call::Count_)] = {};
    int failTimes[static_cast<int>(testing::Call::Count_)] = {};
    bool haveRuntime = false;
    RuntimeVersion runtime;
    bool gateClosed = false;
    int openers = 0;  // calls that need the mixer to pass the gate while they run
    // Quanta that may still pass a closed gate. runQuantum adds one and engineProcedure takes one
    // away.
    std::uint64_t permits = 0;
    // Counts finished quanta over the life of the process. reset leaves it alone, as runQuantum
    // computes its target from the current value.
    std::uint64_t mixed = 0;
    std::uint64_t mixNanoseconds = 0;  // time spent in the engine's own mix
    // Only a test that drives the rig reads the capture: a plain program keeps none, else
    // its mixer would grow the list by a quantum every 10 ms for as long as it runs.
    bool capturing = false;
    std::vector<testing::Quantum> captured;
    // The mastering voice's format, for the capture's frame count.
    std::uint32_t masterChannels = 0;
    std::uint32_t masterRate = 0;
    Output output = Output::Device;
    std::string wavPath;
    // The output really in use. Engine::create copies it from the requested output, and it turns
    // to Null when no device can be used.
    Output active = Output::Device;
    bool fellBack = false;
    // The WAV output: the open file and the frames written to it.
    std::FILE* wav = nullptr;
    std::uint64_t wavFrames = 0;
};

// Never destroyed: the mixing thread may still wait on its condition variable when the
// program exits, and destroying it under that waiter hangs the exit.
RigState& rig() {
    // The reference is bound once, under the language's thread-safe initialisation of local
    // statics, so the first call may come from any thread.
    static RigState& state = *new RigState;
    return state;
}



// The rig's failure for this call, or kOk.
Result injected(testing::Call call) {
    RigState& r = rig();
    std::lock_guard<std::mutex> lock(r.mutex);
    const int i = static_cast<int>(call);
    if (r.failCode[i] == kOk) return kOk;
    const Result code = r.failCode[i];
    // Counts down a limited failure and clears the code on the last one. With a count of 2, the
    // first call leaves 1, the second leaves 0 and resets the code; both still return the failure,
    // and the third call gets kOk. A count that starts at 0 never reaches this decrement, so that
    // failure stays.
    if (r.failTimes[i] > 0 && --r.failTimes[i] == 0) r.failCode[i] = kOk;
    return code;
}

// Converts at most 256 UTF-16 units, stopping at the first zero. The output size must be at least
// 1, because the terminator is written in every case.
void toUtf8(const std::int16_t* in, char* out, std::size_t size) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < 256 && in[i] != 0; ++i) {
        // The cast to an unsigned 16-bit value comes first: a unit such as 0x89D2 is negative as
        // int16_t and would otherwise widen to 0xFFFF89D2.
        const std::uint32_t c = static_cast<std::uint16_t>(in[i]);
        char buf[3];
        std::size_t len = 0;
        if (c < 0x80) {
            buf[len++] = static_cast<char>(c);
        } else if (c < 0x800) {
            // For example 0xE9 becomes C3 A9: the top bits 0xE9 >> 6 = 3 go into the lead byte,
            // and the low six bits, 0x29, into the second.
            buf[len++] = static_cast<char>(0xC0 | (c >> 6));
            buf[len++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            buf[len++] = static_cast<char>(0xE0 | (c >> 12));
            buf[len++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buf[len++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        // The 1 keeps room for the terminator. A unit whose bytes do not all fit is left out
        // whole, so the text never ends in the middle of an encoded unit.
        if (n + len + 1 > size) break;
        std::memcpy(out + n, buf, len);
        n += len;
    }
    out[n] = '\0';
}

// Writes byte by byte from the lowest, so the file is little-endian on any host; put32 does the
// same with four bytes.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// The 44-byte header of a float WAV file of that many frames (little-endian fields).
void writeWavHeader(std::FILE* f, std::uint32_t channels, std::uint32_t rate, std::uint64_t frames) {
    std::uint8_t h[44] = {};
    const std::uint64_t data64 = frames * channels * 4;
    // The limit 0xFFFFFFDB is the largest data size for which data + 36, the RIFF size written
    // below, still fits 32 bits: the sum is then exactly 0xFFFFFFFF. Longer recordings keep that
    // value in the header while the file goes on growing.
    const std::uint32_t data = data64 > 0xFFFFFFDBull ? 0xFFFFFFDBu : std::uint32_t(data64);
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, data + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, kFormatFloat);
    put16(h + 22, channels);
    put32(h + 24, rate);
    // Bytes per second, from 4-byte samples: stereo at 48000 Hz gives 384000, with 8 bytes per
    // frame in the next field. One quantum of 480 such frames is 3840 data bytes, and the RIFF
    // size is 3876.
    put32(h + 28, rate * channels * 4);
    put16(h + 32, channels * 4);
    put16(h + 34, 32);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
    // The header is rewritten in place at the start and leaves the file position behind itself, at
    // byte 44. Whoever goes on writing samples must seek to the end first.
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
}

// Called with the rig's mutex held.
void closeWav(RigState& r) {
    if (r.wav == nullptr) return;
    // The header takes its format from the rig, so this has to run before masterChannels and
    // masterRate are cleared or replaced by those of a new voice.
    writeWavHeader(r.wav, r.masterChannels, r.masterRate, r.wavFrames);
    std::fclose(r.wav);
    r.wav = nullptr;
    r.wavFrames = 0;
}

// Stands in for FAudio's own step for each quantum: wait at the gate, let the default procedure
// mix into output, then store the result and report it. It runs on the mixing thread, so time
// spent here delays the sound.
void FAUDIOCALL engineProcedure(FAudioEngineCallEXT defaultProc, FAudio* audio, float* output,
                                void* user) {
    (void)user;
    RigState& r = rig();
    {
        std::unique_lock<std::mutex> lock(r.mutex);
        // Passes when the gate is open, when a permit is left, or while some call needs the mixer
        // to move. The wait gives up the mutex, so other threads can change these fields
        // meanwhile.
        r.changed.wait(lock, [&r] { return !r.gateClosed || r.permits > 0 || r.openers > 0; });
        // A quantum let through for the sake of an opener costs no permit; otherwise destroying a
        // voice could use up the quantum a test had asked for.
        if (r.permits > 0 && r.openers == 0) --r.permits;
    }
    const auto mixStart = std::chrono::steady_clock::now();
    // Mixes without the rig's mutex. Voice callbacks run inside this call, and one that used a rig
    // function would lock against itself if the mutex were held.
    defaultProc(audio, output);
    const auto mixTime = std::chrono::steady_clock::now() - mixStart;
    std::lock_guard<std::mutex> lock(r.mutex);
    r.mixNanoseconds += std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(mixTime).count());
    if (r.wav != nullptr && r.masterChannels != 0) {
        // A quantum is a hundredth of a second: 480 frames at 48000 Hz, 441 at 44100 Hz.
        const std::size_t frames = r.masterRate / 100;
        // The element size is one whole frame, so fwrite returns frames and a short write adds
        // only the frames that were completely written.
        r.wavFrames += std::fwrite(output, sizeof(float) * r.masterChannels, frames, r.wav);
        // A program that ends at once (the game's quit) never closes the file: the header
        // follows every quantum and the bytes reach the file, so what it leaves stays readable.
        writeWavHeader(r.wav, r.masterChannels, r.masterRate, r.wavFrames);
        // Back to the end, since the header write moved the position to the start and the next
        // samples would overwrite earlier ones.
        std::fseek(r.wav, 0, SEEK_END);
        std::fflush(r.wav);
    }
    if (r.capturing && r.masterChannels != 0) {
        testing::Quantum q;
        q.channels = r.masterChannels;
        const std::size_t frames = r.masterRate / 100;
        // Copied, because the buffer belongs to the backend and is used again for later quanta.
        q.samples.assign(output, output + frames * r.masterChannels);
        r.captured.push_back(std::move(q));
    }
    // Raised only after the capture has been stored, under the same lock, so when runQuantum
    // returns true the samples of that quantum can already be read.
    ++r.mixed;
    r.changed.notify_all();
}

// Destroying a voice takes the output device's lock, which the mixing thread holds while it
// waits at the gate: the gate stays open for the length of such a call.
class GateOpener {
public:
    GateOpener() {
        std::lock_guard<std::mutex> lock(rig().mutex);
        // A count and not a flag, so several threads may destroy voices at once and the gate stays
        // passable until the last of them is done.
        ++rig().openers;
        rig().changed.notify_all();
    }
    ~GateOpener() {
        std::lock_guard<std::mutex> lock(rig().mutex);
        --rig().openers;
    }
    GateOpener(const GateOpener&) = delete;
    GateOpener& operator=(const GateOpener&) = delete;
};

void fromFormat(const FAudioWaveFormatExtensible& f, DeviceDetails* d) {
    d->channels = f.Format.nChannels;
    d->sampleRate = f.Format.nSamplesPerSec;
    d->channelMask = f.dwChannelMask;
}

// FAudioVoiceCallback entries forward to the VoiceCallback the bridge names.
VoiceCallback* target(FAudioVoiceCallback* cb) {
    return reinterpret_cast<CallbackBridge*>(cb)->target;
}
// FAudio calls these entries on its mixing thread, so whatever the target does there has to be
// quick and ready for other threads.
void FAUDIOCALL onPassStart(FAudioVoiceCallback* cb, uint32_t bytes) { target(cb)->onPassStart(bytes); }
void FAUDIOCALL onPassEnd(FAudioVoiceCallback* cb) { target(cb)->onPassEnd(); }
void FAUDIOCALL onStreamEnd(FAudioVoiceCallback* cb) { target(cb)->onStreamEnd(); }
void FAUDIOCALL onBufferStart(FAudioVoiceCallback* cb, void* c) { target(cb)->onBufferStart(c); }
void FAUDIOCALL onBufferEnd(FAudioVoiceCallback* cb, void* c) { target(cb)->onBufferEnd(c); }
void FAUDIOCALL onLoopEnd(FAudioVoiceCallback* cb, void* c) { target(cb)->onLoopEnd(c); }
void FAUDIOCALL onVoiceError(FAudioVoiceCallback* cb, void* c, uint32_t e) {
    target(cb)->onVoiceError(c, e);
}

// Keeps the send descriptors alive for the duration of one backend call.
struct Sends {
    std::vector<FAudioSendDescriptor> list;
    FAudioVoiceSends sends{};
    const FAudioVoiceSends* get(const SendList& in) {
        // An empty list becomes null, which FAudio takes as its default routing to the mastering
        // voice. It is therefore no way to send a voice nowhere.
        if (in.count == 0 || in.voices == nullptr) return nullptr;
        for (std::uint32_t i = 0; i < in.count; ++i) list.push_back({0, VoiceAccess::of(in.voices[i])});
        sends.SendCount = in.count;
        // Taken after the loop, because push_back may move the list. The result points into this
        // object, which must live until the backend call has returned.
        sends.pSends = list.data();
        return &sends;
    }
};

}  // namespace

struct EffectAccess {
    static FAPO* of(const Effect* e) { return static_cast<FAPO*>(e->handle_); }
    static Effect* wrap(FAPO* fapo) {
        Effect* e = new Effect();
        e->handle_ = fapo;
        return e;
    }
    static void destroy(Effect* e) { delete e; }
};

void VoiceAccess::bind(Voice* v, void* handle, Engine* engine, const EffectChain& chain) {
    v->handle_ = handle;
    v->engine_ = engine;
    // Kept because the effect methods of Voice compare their index with it. A chain without an
    // effects array counts as empty, as it does in Chain::get.
    v->effectCount_ = chain.effects != nullptr ? chain.count : 0;
    for (std::uint32_t i = 0; i < v->effectCount_; ++i) {
        Processor* p = ownProcessor(EffectAccess::of(chain.effects[i].effect));
        if (p == nullptr) continue;
        // The array is made at the first processor of our own and starts out all null, so its
        // index equals the position in the chain. In a chain of a reverb and one own processor,
        // entry 0 stays null and entry 1 is set.
        if (v->ownProcessors_ == nullptr) v->ownProcessors_ = new Processor*[v->effectCount_]();
        v->ownProcessors_[i] = p;
    }
}

namespace {
// Keeps the effect descriptors alive for the duration of one backend call.
struct Chain {
    std::vector<FAudioEffectDescriptor> list;
    FAudioEffectChain chain{};
    // Follows the same rules as Sends::get: null for an empty chain, and a result that is valid
    // only as long as this object.
    const FAudioEffectChain* get(const EffectChain& in) {
        if (in.count == 0 || in.effects == nullptr) return nullptr;
        for (std::uint32_t i = 0; i < in.count; ++i) {
            list.push_back({EffectAccess::of(in.effects[i].effect), in.effects[i].initialState ? 1 : 0,
                            in.effects[i].outputChannels});
        }
        chain.EffectCount = in.count;
        chain.pEffectDescriptors = list.data();
        return &chain;
    }
};

// The backend does not fail a voice whose chain refuses its format, so processors of our own
// are asked here, stage by stage, before the voice is made. channels or rate 0: not known yet.
Result checkChain(const EffectChain& in, std::uint32_t channels, std::uint32_t rate) {
    if (in.effects == nullptr || channels == 0 || rate == 0) return kOk;
    for (std::uint32_t i = 0; i < in.count; ++i) {
        // An output count of 0 means the stage keeps its input channels. The result becomes the
        // input of the next stage: a mono voice with a stage that puts out 2 channels offers 2 to
        // the stage after it, even when the first is not a processor of our own.
        const std::uint32_t outChannels = in.effects[i].outputChannels != 0 ? in.effects[i].outputChannels : channels;
        if (Processor* p = ownProcessor(EffectAccess::of(in.effects[i].effect))) {
            const ProcessorFormat input{kFormatFloat, static_cast<std::uint16_t>(channels), rate,
                                        static_cast<std::uint16_t>(channels * 4), 32};
            const ProcessorFormat output{kFormatFloat, static_cast<std::uint16_t>(outChannels), rate,
                                         static_cast<std::uint16_t>(outChannels * 4), 32};
            // The range is tested before the processor is asked, since the formats hold 16-bit
            // counts: 65537 channels would appear there as 1.
            if (channels > 0xFFFF || outChannels > 0xFFFF || p->isOutputFormatSupported(input, output) != kOk) {
                return kFormatUnsupported;
            }
        }
        channels = outChannels;
    }
    return kOk;
}
}  // namespace

// The wrapper lives as long as the processor: it goes with the last reference, which the
// backend's voices may drop on their own after the creator released its own.
Effect* Engine::createVolumeMeter(Result* result) {
    Result dummy = kOk;
    if (result == nullptr) result = &dummy;
    *result = injected(testing::Call::CreateVolumeMeter);
    if (*result != kOk) return nullptr;
    FAPO* fapo = nullptr;
    // The engine frees what its chains hold with its own allocator.
    *result = allocator_.allocate != nullptr
                  ? FAudioCreateVolumeMeterWithCustomAllocatorEXT(&fapo, 0, allocator_.allocate, allocator_.release,
                                                                  allocator_.reallocate)
                  : FAudioCreateVolumeMeter(&fapo, 0);
    if (*result != kOk || fapo == nullptr) {
        // Success without an object is reported as a failure, so a null return always comes with a
        // code other than kOk.
        if (*result == kOk) *result = kFail;
        return nullptr;
    }
    return EffectAccess::wrap(fapo);
}

Effect* Engine::createReverb(Result* result) {
    Result dummy = kOk;
    if (result == nullptr) result = &dummy;
    *result = injected(testing::Call::CreateReverb);
    if (*result != kOk) return nullptr;
    FAPO* fapo = nullptr;
    *result = allocator_.allocate != nullptr
                  ? FAudioCreateReverbWithCustomAllocatorEXT(&fapo, 0, allocator_.allocate, allocator_.release,
                                                             allocator_.reallocate)
                  : FAudioCreateReverb(&fapo, 0);
    if (*result != kOk || fapo == nullptr) {
        if (*result == kOk) *result = kFail;
        return nullptr;
    }
    return EffectAccess::wrap(fapo);
}

// Callers of convertReverbI3DL2 supply a plain block of kReverbNativeBytes; this ties that
// constant to the structure copied into it.
static_assert(sizeof(FAudioFXReverbParameters) == kReverbNativeBytes, "the reverb record keeps its size");
// Equal size is what the memcpy of the whole set below needs; the two types must also keep their
// fields in the same order, which no assertion can see.
static_assert(sizeof(FAudioFXReverbI3DL2Parameters) == sizeof(ReverbI3DL2), "the I3DL2 set keeps its size");

// Goes through local structures and memcpy, so native needs no particular alignment, only room for
// kReverbNativeBytes.
void convertReverbI3DL2(const ReverbI3DL2& in, void* native) {
    FAudioFXReverbI3DL2Parameters i3dl2;
    std::memcpy(&i3dl2, &in, sizeof i3dl2);
    FAudioFXReverbParameters out;
    ReverbConvertI3DL2ToNative(&i3dl2, &out);
    std::memcpy(native, &out, sizeof out);
}

void Effect::release() {
    // A processor of our own holds its handle itself and may go with this release.
    if (processor_ != nullptr) {
        // Nothing of this object may be touched after this call, as it may already be deleted;
        // hence the return right behind it.
        processor_->release();
        return;
    }
    FAPO* fapo = EffectAccess::of(this);
    // A backend effect gives up one reference and its wrapper goes at once. Voices that hold the
    // effect keep their own reference to the FAPO and do not need the wrapper.
    fapo->Release(fapo);
    EffectAccess::destroy(this);
}

struct EngineAccess {
    static FAudio* of(Engine* e) { return static_cast<FAudio*>(e->handle_); }
};

// A version set through testing::setRuntimeVersion wins until reset.
RuntimeVersion runtimeVersion() {
    RigState& r = rig();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.haveRuntime) return r.runtime;
    // The backend is linked in, so its runtime is always present, at the version expected.
    RuntimeVersion v;
    v.present = true;
    v.infoSize = 1024;
    v.productVersionMS = kRuntimeVersion;
    return v;
}

Result lockRuntime(bool lock) {
    (void)lock;
    return injected(testing::Call::LockRuntime);
}

// Only stores the wish: Engine::create reads the output and createMasteringVoice the path, so both
// have to be set before those calls. The path is copied, and null counts as empty.
void setOutput(Output output, const char* wavPath) {
    std::lock_guard<std::mutex> lock(rig().mutex);
    rig().output = output;
    rig().wavPath = wavPath != nullptr ? wavPath : "";
}

Output activeOutput() {
    std::lock_guard<std::mutex> lock(rig().mutex);
    return rig().active;
}

bool outputFellBack() {
    std::lock_guard<std::mutex> lock(rig().mutex);
    return rig().fellBack;
}

namespace {

// The backend engine with the mixing hook, or null with *result set.
FAudio* createBackend(std::uint32_t processor, const Allocator& allocator, Result* result) {
    FAudio* audio = nullptr;
    if (allocator.allocate != nullptr) {
        *result = FAudioCreateWithCustomAllocatorEXT(&audio, 0, processor, allocator.allocate, allocator.release,
                                                     allocator.reallocate);
    } else {
        *result = FAudioCreate(&audio, 0, processor);
    }
    if (*result != kOk || audio == nullptr) {
        if (*result == kOk) *result = kFail;
        return nullptr;
    }
    // The engine is stopped before the hook goes in, so the procedure is not exchanged under a
    // running mixer, and it stays stopped until startEngine.
    FAudio_StopEngine(audio);
    FAudio_SetEngineProcedureEXT(audio, engineProcedure, nullptr);
    return audio;
}

// No device can be opened: from here the engines of this process mix into SDL's dummy driver.
void useNullOutput() {
    // The variable belongs to the whole process and is overwritten even if it was set. SDL reads
    // it when its audio starts, so in Engine::create this comes before the second createBackend.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        std::lock_guard<std::mutex> lock(rig().mutex);
        rig().active = Output::Null;
        rig().fellBack = true;
    }
}

bool noDevice(FAudio* audio) {
    std::uint32_t count = 0;
    // A failed query counts as having no device, so the caller falls back instead of giving up.
    return FAudio_GetDeviceCount(audio, &count) != kOk || count == 0;
}

}  // namespace

// ---- Engine ----

Engine* Engine::create(std::uint32_t processor, const Allocator* allocator, Result* result) {
    Result dummy = kOk;
    if (result == nullptr) result = &dummy;
    *result = injected(testing::Call::CreateEngine);
    if (*result != kOk) return nullptr;
    Output output;
    {
        std::lock_guard<std::mutex> lock(rig().mutex);
        output = rig().output;
        rig().active = output;
        rig().fellBack = false;
    }
    // The WAV and null outputs need the mixer to run but no sound hardware, so SDL gets its dummy
    // driver before the backend is created.
    if (output != Output::Device) setenv("SDL_AUDIODRIVER", "dummy", 1);
    Allocator chosen;
    if (allocator != nullptr && allocator->allocate != nullptr) chosen = *allocator;
    FAudio* audio = createBackend(processor, chosen, result);
    if (audio == nullptr) return nullptr;
    if (output == Output::Device && noDevice(audio)) {
        // The first engine is released before the variable changes, so SDL's audio can start anew
        // with the dummy driver for the second one.
        FAudio_Release(audio);
        useNullOutput();
        audio = createBackend(processor, chosen, result);
        if (audio == nullptr) return nullptr;
    }
    Engine* engine = new (std::nothrow) Engine();
    if (engine == nullptr) {
        FAudio_Release(audio);
        *result = kFail;
        return nullptr;
    }
    engine->handle_ = audio;
    engine->processor_ = processor;
    engine->allocator_ = chosen;
    // This setting is shared by the process, not held per engine: the engine created last decides
    // it, and destroy of any engine clears it.
    setProcessorRegistrationAllocator(engine->allocator_.allocate);
    return engine;
}

// Voices have to be destroyed before their engine, because Voice::destroy still uses engine_. The
// object deletes itself at the end, so the pointer is dead after the call.
void Engine::destroy() {
    RigState& r = rig();
    {
        // The mixer may be waiting at the gate; it must finish before the device closes.
        std::lock_guard<std::mutex> lock(r.mutex);
        r.gateClosed = false;
        r.changed.notify_all();
    }
    FAudio* audio = EngineAccess::of(this);
    FAudio_StopEngine(audio);
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Runs after the stop and before masterChannels becomes 0, because the final header needs
        // the channel count. The 0 then turns off WAV writing and capture in engineProcedure.
        closeWav(r);
        r.masterChannels = 0;
    }
    FAudio_Release(audio);
    setProcessorRegistrationAllocator(nullptr);
    delete this;
}

Result Engine::getDeviceCount(std::uint32_t* count) {
    // The injected failure is asked for before the rig's mutex is taken, since injected locks the
    // same mutex.
    if (Result e = injected(testing::Call::GetDeviceCount); e != kOk) return e;
    {
        RigState& r = rig();
        std::lock_guard<std::mutex> lock(r.mutex);
        // A list set by a test replaces the real devices completely, even when it is empty, which
        // then reads as a machine without any.
        if (r.haveDevices) {
            *count = static_cast<std::uint32_t>(r.devices.size());
            return kOk;
        }
    }
    return FAudio_GetDeviceCount(EngineAccess::of(this), count);
}

Result Engine::getDeviceDetails(std::uint32_t index, DeviceDetails* details) {
    if (Result e = injected(testing::Call::GetDeviceDetails); e != kOk) return e;
    {
        RigState& r = rig();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.haveDevices) {
            if (index >= r.devices.size()) return kInvalidCall;
            *details = r.devices[index];
            return kOk;
        }
    }
    FAudioDeviceDetails d;
    // Zeroed so that both strings are terminated even where the backend leaves a field alone. The
    // caller's record is not touched until the query has succeeded.
    std::memset(&d, 0, sizeof d);
    const Result e = FAudio_GetDeviceDetails(EngineAccess::of(this), index, &d);
    if (e != kOk) return e;
    *details = DeviceDetails();
    toUtf8(d.DeviceID, details->id, sizeof details->id);
    toUtf8(d.DisplayName, details->name, sizeof details->name);
    details->role = d.Role;
    fromFormat(d.OutputFormat, details);
    return kOk;
}

Result Engine::startEngine() {
    if (Result e = injected(testing::Call::StartEngine); e != kOk) return e;
    return FAudio_StartEngine(EngineAccess::of(this));
}

void Engine::stopEngine() { FAudio_StopEngine(EngineAccess::of(this)); }

PerformanceData Engine::getPerformanceData() {
    FAudioPerformanceData p;
    std::memset(&p, 0, sizeof p);
    FAudio_GetPerformanceData(EngineAccess::of(this), &p);
    PerformanceData out;
    out.audioCyclesSinceLastQuery = p.AudioCyclesSinceLastQuery;
    out.totalCyclesSinceLastQuery = p.TotalCyclesSinceLastQuery;
    out.minimumCyclesPerQuantum = p.MinimumCyclesPerQuantum;
    out.maximumCyclesPerQuantum = p.MaximumCyclesPerQuantum;
    out.memoryUsageInBytes = p.MemoryUsageInBytes;
    out.currentLatencyInSamples = p.CurrentLatencyInSamples;
    out.glitchesSinceEngineStarted = p.GlitchesSinceEngineStarted;
    out.activeSourceVoiceCount = p.ActiveSourceVoiceCount;
    out.totalSourceVoiceCount = p.TotalSourceVoiceCount;
    out.activeSubmixVoiceCount = p.ActiveSubmixVoiceCount;
    out.activeResamplerCount = p.ActiveResamplerCount;
    out.activeMatrixMixCount = p.ActiveMatrixMixCount;
    return out;
}

Result Engine::createMasteringVoice(Voice** voice, std::uint32_t channels,
                                    std::uint32_t sampleRate, std::uint32_t deviceIndex,
                                    const EffectChain& chain) {
    *voice = nullptr;
    if (Result e = injected(testing::Call::CreateMasteringVoice); e != kOk) return e;
    // One mastering voice per engine; Voice::destroy clears master_, after which another may be
    // made.
    if (master_ != nullptr) return kInvalidCall;
    if (Result e = checkChain(chain, channels, sampleRate); e != kOk) return e;
    FAudioMasteringVoice* handle = nullptr;
    Chain c;
    Result e = FAudio_CreateMasteringVoice(EngineAccess::of(this), &handle, channels, sampleRate, 0, deviceIndex,
                                           c.get(chain));
    if (e != kOk && activeOutput() == Output::Device && voiceCount_ == 0) {
        // The device is listed but does not open: the engine starts again on the null output.
        Result again = kOk;
        FAudio* audio = createBackend(processor_, allocator_, &again);
        if (audio != nullptr) {
            FAudio_Release(EngineAccess::of(this));
            handle_ = audio;
            useNullOutput();
            e = FAudio_CreateMasteringVoice(audio, &handle, channels, sampleRate, 0, deviceIndex, c.get(chain));
        }
    }
    if (e != kOk) return e;
    Voice* v = new Voice();
    VoiceAccess::bind(v, handle, this, chain);
    master_ = v;
    // The format is read back from the voice, as the channels and rate asked for may be 0, which
    // leaves the choice to the backend. The rig needs the real numbers to know how many samples a
    // quantum holds.
    const VoiceDetails details = v->getDetails();
    {
        RigState& r = rig();
        std::lock_guard<std::mutex> lock(r.mutex);
        // An earlier file is finished while the rig still holds its old format; the next two lines
        // would change the header it gets.
        closeWav(r);
        r.masterChannels = details.inputChannels;
        r.masterRate = details.inputSampleRate;
        if (r.active == Output::WavFile && !r.wavPath.empty()) {
            // An existing file at this path is emptied. If it cannot be opened, wav stays null,
            // nothing is recorded and the voice is still created.
            r.wav = std::fopen(r.wavPath.c_str(), "w+b");
            if (r.wav != nullptr) writeWavHeader(r.wav, r.masterChannels, r.masterRate, 0);
        }
    }
    *voice = v;
    return kOk;
}

Result Engine::createSubmixVoice(Voice** voice, std::uint32_t channels, std::uint32_t sampleRate,
                                 std::uint32_t stage, const SendList& sends,
                                 const EffectChain& chain) {
    *voice = nullptr;
    if (Result e = injected(testing::Call::CreateSubmixVoice); e != kOk) return e;
    if (Result e = checkChain(chain, channels, sampleRate); e != kOk) return e;
    FAudioSubmixVoice* handle = nullptr;
    Sends s;
    Chain c;
    const Result e = FAudio_CreateSubmixVoice(EngineAccess::of(this), &handle, channels, sampleRate,
                                              0, stage, s.get(sends), c.get(chain));
    if (e != kOk) return e;
    Voice* v = new Voice();
    VoiceAccess::bind(v, handle, this, chain);
    // Counts the submix and source voices alive. createMasteringVoice replaces a failed backend
    // engine only at 0, because existing voices hold handles into the old one.
    ++voiceCount_;
    *voice = v;
    return kOk;
}

Result Engine::createSourceVoice(SourceVoice** voice, const WaveFormat& format,
                                 float maxFrequencyRatio, VoiceCallback* callback,
                                 const SendList& sends, const EffectChain& chain) {
    *voice = nullptr;
    if (Result e = injected(testing::Call::CreateSourceVoice); e != kOk) return e;
    // The backend accepts WMA voices but cannot decode them; refuse them here instead of
    // failing later on the mixing thread.
    if (format.formatTag == kFormatWma || format.formatTag == kFormatWmaPro) {
        return kUnsupportedFormat;
    }
    if (Result e = checkChain(chain, format.channels, format.samplesPerSec); e != kOk) return e;
    // The format and its extension bytes have to lie in one block: an extensible format with 22
    // extra bytes makes 18 + 22 = 40. The vector starts at zero, so an extraSize without an extra
    // pointer passes zeros.
    std::vector<std::uint8_t> raw(sizeof(FAudioWaveFormatEx) + format.extraSize);
    FAudioWaveFormatEx* f = reinterpret_cast<FAudioWaveFormatEx*>(raw.data());
    f->wFormatTag = format.formatTag;
    f->nChannels = format.channels;
    f->nSamplesPerSec = format.samplesPerSec;
    f->nAvgBytesPerSec = format.avgBytesPerSec;
    f->nBlockAlign = format.blockAlign;
    f->wBitsPerSample = format.bitsPerSample;
    f->cbSize = format.extraSize;
    if (format.extraSize != 0 && format.extra != nullptr) {
        std::memcpy(raw.data() + sizeof(FAudioWaveFormatEx), format.extra, format.extraSize);
    }
    SourceVoice* v = new SourceVoice();
    if (callback != nullptr) {
        // Filled by position, so the order must be that of FAudioVoiceCallback. Several entries
        // share a signature, and swapping two of those would still compile.
        v->bridge_ = new CallbackBridge{{onBufferEnd, onBufferStart, onLoopEnd, onStreamEnd,
                                         onVoiceError, onPassEnd, onPassStart},
                                        callback};
    }
    FAudioSourceVoice* handle = nullptr;
    Sends s;
    Chain c;
    const Result e = FAudio_CreateSourceVoice(
        EngineAccess::of(this), &handle, f, 0, maxFrequencyRatio,
        v->bridge_ != nullptr ? &v->bridge_->table : nullptr, s.get(sends), c.get(chain));
    if (e != kOk) {
        // The backend has made no voice that could use the bridge, and the caller never sees the
        // wrapper, so both are freed here.
        delete v->bridge_;
        delete v;
        return e;
    }
    VoiceAccess::bind(v, handle, this, chain);
    ++voiceCount_;
    *voice = v;
    return kOk;
}

// ---- Voice ----

Result Voice::setVolume(float volume, std::uint32_t operationSet) {
    return FAudioVoice_SetVolume(VoiceAccess::of(this), volume, operationSet);
}

float Voice::getVolume() const {
    float v = 0.0f;
    FAudioVoice_GetVolume(VoiceAccess::of(this), &v);
    return v;
}

Result Voice::setOutputMatrix(Voice* destination, std::uint32_t sourceChannels,
                              std::uint32_t destinationChannels, const float* matrix,
                              std::uint32_t operationSet) {
    // The matrix runs by destination channel, with sourceChannels values for each: from stereo to
    // stereo, entry 1 is the level of source channel 1 in destination channel 0. A null
    // destination goes to the backend as null.
    return FAudioVoice_SetOutputMatrix(VoiceAccess::of(this),
                                       destination ? VoiceAccess::of(destination) : nullptr,
                                       sourceChannels, destinationChannels, matrix, operationSet);
}

void Voice::getOutputMatrix(Voice* destination, std::uint32_t sourceChannels, std::uint32_t destinationChannels,
                            float* matrix) const {
    FAudioVoice_GetOutputMatrix(VoiceAccess::of(this), destination ? VoiceAccess::of(destination) : nullptr,
                                sourceChannels, destinationChannels, matrix);
}

Result Voice::setOutputVoices(const SendList& sends) {
    Sends s;
    return FAudioVoice_SetOutputVoices(VoiceAccess::of(this), s.get(sends));
}

// The backend does not check effect indices against the chain.
Result Voice::enableEffect(std::uint32_t index, std::uint32_t operationSet) {
    if (index >= effectCount_) return kInvalidCall;
    return FAudioVoice_EnableEffect(VoiceAccess::of(this), index, operationSet);
}

Result Voice::disableEffect(std::uint32_t index, std::uint32_t operationSet) {
    if (index >= effectCount_) return kInvalidCall;
    return FAudioVoice_DisableEffect(VoiceAccess::of(this), index, operationSet);
}

bool Voice::getEffectEnabled(std::uint32_t index) const {
    if (index >= effectCount_) return false;
    int32_t enabled = 0;
    FAudioVoice_GetEffectState(VoiceAccess::of(this), index, &enabled);
    return enabled != 0;
}

Result Voice::setEffectParameters(std::uint32_t index, const void* parameters, std::uint32_t size,
                                  std::uint32_t operationSet) {
    if (index >= effectCount_) return kInvalidCall;
    // Our own processors take the block straight into their store: the backend would keep a
    // copy per effect that it never frees.
    if (ownProcessors_ != nullptr && ownProcessors_[index] != nullptr) {
        auto* p = static_cast<ParamProcessor*>(ownProcessors_[index]);
        // The block must have exactly the processor's size; a shorter one would be read past its
        // end and a longer one cut without notice.
        if (!p->queryInterface(Interface::Parameters) || parameters == nullptr || size != p->blockSize()) {
            return kInvalidCall;
        }
        p->setParameters(parameters, size);
        return kOk;
    }
    return FAudioVoice_SetEffectParameters(VoiceAccess::of(this), index, parameters, size,
                                           operationSet);
}

Result Voice::getEffectParameters(std::uint32_t index, void* parameters, std::uint32_t size) const {
    if (index >= effectCount_) return kInvalidCall;
    // Has to choose between own store and backend just as setEffectParameters does, or a block set
    // through one would not be found through the other.
    if (ownProcessors_ != nullptr && ownProcessors_[index] != nullptr) {
        auto* p = static_cast<ParamProcessor*>(ownProcessors_[index]);
        if (!p->queryInterface(Interface::Parameters) || parameters == nullptr || size != p->blockSize()) {
            return kInvalidCall;
        }
        p->getParameters(parameters, size);
        return kOk;
    }
    return FAudioVoice_GetEffectParameters(VoiceAccess::of(this), index, parameters, size);
}

VoiceDetails Voice::getDetails() const {
    FAudioVoiceDetails d;
    std::memset(&d, 0, sizeof d);
    FAudioVoice_GetVoiceDetails(VoiceAccess::of(this), &d);
    VoiceDetails out;
    out.creationFlags = d.CreationFlags;
    out.inputChannels = d.InputChannels;
    out.inputSampleRate = d.InputSampleRate;
    return out;
}

void Voice::destroy() {
    {
        // The scope ends right after the backend call, so the gate closes again before the rest of
        // the clean-up. The opener holds the rig's mutex only briefly at each end, never during
        // the destroy, when the mixing thread needs it.
        GateOpener open;
        FAudioVoice_DestroyVoice(VoiceAccess::of(this));
    }
    if (engine_ != nullptr && engine_->master_ == this) {
        engine_->master_ = nullptr;
        std::lock_guard<std::mutex> lock(rig().mutex);
        // The recording ends with the mastering voice, and its header still needs masterChannels,
        // so the 0 comes after it.
        closeWav(rig());
        rig().masterChannels = 0;
    } else if (engine_ != nullptr) {
        --engine_->voiceCount_;
    }
    // Freed only after the backend voice is gone, because until then the mixing thread may still
    // call through the table inside it.
    delete bridge_;
    VoiceAccess::unbind(this);
    if (source_) {
        // The object has to be deleted as the type it was created with; source_ records which of
        // the two that is.
        delete static_cast<SourceVoice*>(this);
    } else {
        delete this;
    }
}

// ---- SourceVoice ----

Result SourceVoice::start(std::uint32_t flags, std::uint32_t operationSet) {
    return FAudioSourceVoice_Start(VoiceAccess::of(this), flags, operationSet);
}

Result SourceVoice::stop(std::uint32_t flags, std::uint32_t operationSet) {
    return FAudioSourceVoice_Stop(VoiceAccess::of(this), flags, operationSet);
}

// Only the description is passed on; the backend keeps the pointer to the samples, so they must
// stay in place until onBufferEnd for this buffer or the end of the voice. The last argument
// carries packet data for WMA, which createSourceVoice refuses.
Result SourceVoice::submitBuffer(const Buffer& buffer) {
    FAudioBuffer b;
    std::memset(&b, 0, sizeof b);
    b.Flags = buffer.flags;
    b.AudioBytes = buffer.audioBytes;
    b.pAudioData = buffer.audioData;
    b.PlayBegin = buffer.playBegin;
    b.PlayLength = buffer.playLength;
    b.LoopBegin = buffer.loopBegin;
    b.LoopLength = buffer.loopLength;
    b.LoopCount = buffer.loopCount;
    b.pContext = buffer.context;
    return FAudioSourceVoice_SubmitSourceBuffer(VoiceAccess::of(this), &b, nullptr);
}

Result SourceVoice::flushBuffers() { return FAudioSourceVoice_FlushSourceBuffers(VoiceAccess::of(this)); }

VoiceState SourceVoice::getState() const {
    FAudioVoiceState s;
    std::memset(&s, 0, sizeof s);
    // Flags of 0 ask for the full state, including the count of samples played.
    FAudioSourceVoice_GetState(VoiceAccess::of(this), &s, 0);
    VoiceState out;
    out.currentContext = s.pCurrentBufferContext;
    out.buffersQueued = s.BuffersQueued;
    out.samplesPlayed = s.SamplesPlayed;
    return out;
}

// A ratio above the maxFrequencyRatio given at creation is limited by the backend to that value.
Result SourceVoice::setFrequencyRatio(float ratio, std::uint32_t operationSet) {
    return FAudioSourceVoice_SetFrequencyRatio(VoiceAccess::of(this), ratio, operationSet);
}

// ---- Rig ----

namespace testing {

// Brings the test settings back to their defaults but leaves what belongs to running engines
// alone: the openers, the mixed count, the master format, the active output and an open WAV file.
// It also starts capturing, and the notification frees a mixer waiting at the gate.
void reset() {
    RigState& r = rig();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.haveDevices = false;
    r.devices.clear();
    for (int i = 0; i < static_cast<int>(Call::Count_); ++i) {
        r.failCode[i] = kOk;
        r.failTimes[i] = 0;
    }
    r.haveRuntime = false;
    r.gateClosed = false;
    r.permits = 0;
    r.mixNanoseconds = 0;
    r.capturing = true;
    r.captured.clear();
    r.output = Output::Device;
    r.wavPath.clear();
    r.changed.notify_all();
}

// Time in the default procedure only; the wait at the gate and the writing of samples are not
// counted.
std::uint64_t mixNanoseconds() {
    std::lock_guard<std::mutex> lock(rig().mutex);
    return rig().mixNanoseconds;
}

void setDevices(const std::vector<DeviceDetails>& devices) {
    std::lock_guard<std::mutex> lock(rig().mutex);
    rig().haveDevices = true;
    rig().devices = devices;
}

void failCall(Call call, Result code, int times) {
    std::lock_guard<std::mutex> lock(rig().mutex);
    rig().failCode[static_cast<int>(call)] = code;
    // Zero or a negative number makes the failure last until reset or another failCall for the
    // same call.
    rig().failTimes[static_cast<int>(call)] = times < 0 ? 0 : times;
}

void setRuntimeVersion(const RuntimeVersion& version) {
    std::lock_guard<std::mutex> lock(rig().mutex);
    rig().haveRuntime = true;
    rig().runtime = version;
}

void setGate(bool closed) {
    std::lock_guard<std::mutex> lock(rig().mutex);
    rig().capturing = true;
    rig().gateClosed = closed;
    // Permits left from earlier runQuantum calls are dropped, so a newly closed gate lets nothing
    // through on their account.
    rig().permits = 0;
    rig().changed.notify_all();
}

bool runQuantum(int timeoutMs) {
    RigState& r = rig();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.capturing = true;
    // Permits still unused are counted in, as their quanta come first: with 10 mixed and 2 permits
    // open, this call waits for 13. It returns false on timeout, and its permit then remains for a
    // later quantum.
    const std::uint64_t target = r.mixed + 1 + r.permits;
    ++r.permits;
    r.changed.notify_all();
    return r.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&r, target] { return r.mixed >= target; });
}

// Returns a copy made under the lock, since the mixer may add to the list at any moment.
std::vector<Quantum> capturedQuanta() {
    std::lock_guard<std::mutex> lock(rig().mutex);
    return rig().captured;
}

void clearCapture() {
    std::lock_guard<std::mutex> lock(rig().mutex);
    rig().capturing = true;
    rig().captured.clear();
}

}  // namespace testing
}  // namespace plat::audio
