// Contract suite of the audio module, run on the null output with the rig's gate: the
// mixer runs one 10 ms quantum at a time while the test waits (time-bounded).
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/audio/Processor.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace audio = plat::audio;
namespace rig = plat::audio::testing;

// Creates engines, voices and processors, drives the mixer from the test thread, and checks result
// codes, captured samples, callbacks and reference counts. The usual path is startGated,
// addSource, submitBuffer and start, then runQuanta, clearCapture and runQuanta again, so that
// peak measures settled sound. TearDown destroys whatever is still in voices_, master_ and
// engine_, so a test that destroys one of these itself has to clear the entry. The rig's settings
// are global to the process, which is why the fixture resets them on both sides of a test. Two
// checks need a process of their own: runChild starts this program again, and an initializer that
// finds its variable set does the work and ends that process.
extern char** environ;

namespace {

// Run as the child of the exit test (before any test): a program that returns with the gate
// closed and the engine running, its mixer waiting at the gate.
constexpr char kExitChildVariable[] = "PLAT_AUDIO_TEST_EXIT_CHILD";
// The lambda runs while the program's globals are initialized. Without the variable it yields
// false and the program goes on to the tests; with it, each path ends the process here. Status 3
// means the setup failed, 4 that the mixer did not run, and 0 that the exit itself completed.
const bool kExitChild = [] {
    if (std::getenv(kExitChildVariable) == nullptr) return false;
    audio::setOutput(audio::Output::Null);
    audio::Result r = audio::kFail;
    audio::Engine* engine = audio::Engine::create(audio::kAnyProcessor, nullptr, &r);
    audio::Voice* master = nullptr;
    if (engine == nullptr || engine->createMasteringVoice(&master, 2, 48000) != audio::kOk) std::_Exit(3);
    rig::setGate(true);
    // One quantum has to complete first, which proves that the mixer thread is alive and passing
    // through the gate; otherwise the exit below would not meet a waiting thread.
    if (engine->startEngine() != audio::kOk || !rig::runQuantum()) std::_Exit(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the mixer is back at the gate
    // std::exit runs the static destructors and exit handlers, the very stage at which a thread
    // waiting on destroyed state could hang. The failure paths use std::_Exit, which skips them.
    std::exit(0);
}();

// Run as the child of the capture test: a program that mixes with the engine running freely
// and never drives the rig keeps no quanta (a game would otherwise grow the list forever).
constexpr char kFreeChildVariable[] = "PLAT_AUDIO_TEST_FREE_CHILD";
// Works like kExitChild, but the gate is never closed and runQuantum never called, so the engine
// mixes on its own.
const bool kFreeChild = [] {
    if (std::getenv(kFreeChildVariable) == nullptr) return false;
    audio::setOutput(audio::Output::Null);
    audio::Result r = audio::kFail;
    audio::Engine* engine = audio::Engine::create(audio::kAnyProcessor, nullptr, &r);
    audio::Voice* master = nullptr;
    if (engine == nullptr || engine->createMasteringVoice(&master, 2, 48000) != audio::kOk) std::_Exit(3);
    if (engine->startEngine() != audio::kOk) std::_Exit(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // some 30 quanta mixed
    // Status 5 reports that quanta were kept, apart from the setup failures 3 and 4. std::_Exit
    // ends the process at once, with the engine still running and nothing destroyed.
    std::_Exit(rig::capturedQuanta().empty() ? 0 : 5);
}();

class AudioTest : public ::testing::Test {
protected:
    // The reset comes first so that a test starts without injected failures, devices or a gate
    // setting from elsewhere. The null output is only a default: a test that wants another calls
    // setOutput again before it creates its engine.
    void SetUp() override {
        rig::reset();
        audio::setOutput(audio::Output::Null);
    }
    void TearDown() override {
        // Users go before what they use: sources, then the submixes they send to, then the
        // mastering voice, then the engine. The rig is reset last, once no engine of the test is
        // left.
        for (audio::Voice* v : voices_) v->destroy();
        if (master_ != nullptr) master_->destroy();
        if (engine_ != nullptr) engine_->destroy();
        rig::reset();
    }
    // Engine with a stereo 48 kHz mastering voice, the gate closed and the mixer running.
    void startGated(std::uint32_t channels = 2) {
        // Starts as a failure so that the kOk checked below must have been written by create.
        audio::Result r = audio::kFail;
        engine_ = audio::Engine::create(audio::kAnyProcessor, nullptr, &r);
        ASSERT_NE(engine_, nullptr);
        ASSERT_EQ(r, audio::kOk);
        // Closed before startEngine, so that the mixer cannot run ahead and each quantum after the
        // start answers a runQuantum call.
        rig::setGate(true);
        ASSERT_EQ(engine_->createMasteringVoice(&master_, channels, 48000), audio::kOk);
        ASSERT_EQ(engine_->startEngine(), audio::kOk);
    }
    audio::SourceVoice* addSource(const audio::WaveFormat& f, audio::VoiceCallback* cb = nullptr,
                                  const audio::SendList& sends = {}) {
        audio::SourceVoice* v = nullptr;
        // A failure is recorded without ending the test, and the caller then gets null; callers
        // check the pointer before using it.
        EXPECT_EQ(engine_->createSourceVoice(&v, f, 2.0f, cb, sends), audio::kOk);
        // Put at the front, so that a source is destroyed before a submix that was appended with
        // push_back, whichever of the two was created first.
        if (v != nullptr) voices_.insert(voices_.begin(), v);
        return v;
    }
    // Largest absolute sample of one channel, from captured quantum first onwards. It gives 0 for
    // silence and also when nothing was captured, so a check for silence means something only
    // after quanta have run.
    float peak(std::size_t first, int channel) {
        const auto quanta = rig::capturedQuanta();
        float p = 0.0f;
        for (std::size_t q = first; q < quanta.size(); ++q) {
            const auto& s = quanta[q].samples;
            // Samples are interleaved, so the walk starts at the channel's index and steps by the
            // channel count: channel 1 of a stereo quantum reads samples 1, 3, 5 and so on.
            for (std::size_t i = static_cast<std::size_t>(channel); i < s.size(); i += quanta[q].channels) {
                p = std::max(p, std::fabs(s[i]));
            }
        }
        return p;
    }
    void runQuanta(int n) {
        // ASSERT_TRUE returns from the enclosing function on failure, so this helper has to return
        // void, and a quantum that does not run stops the loop at once.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(rig::runQuantum());
    }

    // Null means not created or already destroyed, and TearDown skips it.
    audio::Engine* engine_ = nullptr;
    audio::Voice* master_ = nullptr;
    std::vector<audio::Voice*> voices_;  // destroyed first, in list order
};

// One second of a full-scale 16-bit mono sine.
std::vector<std::int16_t> sine(double hz, int rate = 48000) {
    // With a whole number of hertz the second holds whole cycles, so the end joins the start
    // without a step when looped: 440 Hz gives 440 cycles in 48000 samples.
    std::vector<std::int16_t> s(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The scale is 32767 because 32768 does not fit in 16 bits. The peak is therefore
        // 32767/32768 of full scale, about 0.99997, which the tests' tolerance of 1e-3 covers.
        s[i] = static_cast<std::int16_t>(std::lround(32767.0 * std::sin(2.0 * M_PI * hz * i / rate)));
    }
    return s;
}

// The buffer points into pcm and makes no copy here. Its size is in bytes, two per sample, so the
// 48000 samples of sine give 96000.
audio::Buffer looped(const std::vector<std::int16_t>& pcm) {
    audio::Buffer b;
    b.audioBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    b.audioData = reinterpret_cast<const std::uint8_t*>(pcm.data());
    b.loopCount = audio::kLoopInfinite;
    return b;
}

TEST_F(AudioTest, RuntimeVersionIsTheExpectedOneUnlessTheRigChangesIt) {
    const audio::RuntimeVersion v = audio::runtimeVersion();
    EXPECT_TRUE(v.present);
    EXPECT_LT(v.infoSize, 4096u);
    EXPECT_EQ(v.productVersionMS, audio::kRuntimeVersion);
    rig::setRuntimeVersion({true, 4096, audio::kRuntimeVersion});
    EXPECT_EQ(audio::runtimeVersion().infoSize, 4096u);
    // The reset drops the injected version, so the next query has to give the same size as the
    // first one did.
    rig::reset();
    EXPECT_EQ(audio::runtimeVersion().infoSize, v.infoSize);
}

TEST_F(AudioTest, CreationFailsAsInjectedAndThenSucceeds) {
    EXPECT_EQ(audio::lockRuntime(true), audio::kOk);
    // The last argument is the number of calls to fail: the next lockRuntime answers kFail and the
    // one after it succeeds again.
    rig::failCall(rig::Call::LockRuntime, audio::kFail, 1);
    EXPECT_EQ(audio::lockRuntime(true), audio::kFail);
    EXPECT_EQ(audio::lockRuntime(false), audio::kOk);
    rig::failCall(rig::Call::CreateEngine, 0x88960001u, 1);
    // Starts as kOk, so the injected code found in it afterwards must come from the failed create.
    audio::Result r = audio::kOk;
    EXPECT_EQ(audio::Engine::create(audio::kAnyProcessor, nullptr, &r), nullptr);
    EXPECT_EQ(r, 0x88960001u);
    engine_ = audio::Engine::create(audio::kAnyProcessor, nullptr, &r);
    ASSERT_NE(engine_, nullptr);
    EXPECT_EQ(r, audio::kOk);
}

namespace counted {
// Blocks handed out and not yet returned. It rises on allocate and on a reallocate from null, and
// falls on the release of a non-null pointer; resizing an existing block leaves it alone. It is
// shared by the three functions, so the test sets it to 0 before it creates the engine.
std::size_t live = 0;
void* allocate(std::size_t n) {
    ++live;
    return std::malloc(n);
}
void release(void* p) {
    if (p != nullptr) --live;
    std::free(p);
}
void* reallocate(void* p, std::size_t n) {
    // A realloc of null acts as malloc and so makes a new block; leaving it out would let live
    // fall below zero, and wrap, when that block is released.
    if (p == nullptr) ++live;
    return std::realloc(p, n);
}
}  // namespace counted

TEST_F(AudioTest, TheEngineAllocatesThroughTheCallersAllocatorAndFreesAll) {
    counted::live = 0;
    audio::Allocator a{counted::allocate, counted::release, counted::reallocate};
    engine_ = audio::Engine::create(audio::kAnyProcessor, &a, nullptr);
    ASSERT_NE(engine_, nullptr);
    EXPECT_GT(counted::live, 0u);
    // A chain's processor is freed by the engine with the same allocator.
    audio::Effect* meter = engine_->createVolumeMeter(nullptr);
    ASSERT_NE(meter, nullptr);
    const audio::EffectDescriptor d{meter, false, 2};
    ASSERT_EQ(engine_->createMasteringVoice(&master_, 2, 48000, 0, {&d, 1}), audio::kOk);
    // The creator's reference has to go too, or the meter would outlive the voice and its memory
    // would still count in live at the end.
    meter->release();
    master_->destroy();
    // Cleared so that TearDown does not destroy it a second time; the same goes for engine_ below.
    master_ = nullptr;
    engine_->destroy();
    engine_ = nullptr;
    EXPECT_EQ(counted::live, 0u);
}

TEST_F(AudioTest, DevicesComeFromTheBackendOrTheRig) {
    startGated();
    std::uint32_t count = 0;
    ASSERT_EQ(engine_->getDeviceCount(&count), audio::kOk);
    ASSERT_GE(count, 1u);
    audio::DeviceDetails d;
    ASSERT_EQ(engine_->getDeviceDetails(0, &d), audio::kOk);
    EXPECT_NE(d.role & audio::kRoleGame, 0u);  // the default device plays every role
    EXPECT_GT(d.channels, 0u);
    EXPECT_GT(d.sampleRate, 0u);

    audio::DeviceDetails a, b;
    a.role = 0;
    b.role = audio::kRoleGame;
    b.channels = 8;
    std::strcpy(b.name, "Rig 7.1");
    // The rig's list replaces the backend's for the running engine: the count becomes 2 and index
    // 1 is the eight-channel device.
    rig::setDevices({a, b});
    ASSERT_EQ(engine_->getDeviceCount(&count), audio::kOk);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(engine_->getDeviceDetails(1, &d), audio::kOk);
    EXPECT_EQ(d.channels, 8u);
    EXPECT_STREQ(d.name, "Rig 7.1");
    // Valid indices run from 0 to count - 1, so 2 is the first one refused.
    EXPECT_EQ(engine_->getDeviceDetails(2, &d), audio::kInvalidCall);
    rig::failCall(rig::Call::GetDeviceCount, audio::kFail);
    EXPECT_EQ(engine_->getDeviceCount(&count), audio::kFail);
}

TEST_F(AudioTest, ASourceSentToTheMasterIsHeardAtItsVolumeAndMasterVolumeSilencesIt) {
    startGated();
    const auto pcm = sine(440.0);
    audio::WaveFormat f;  // mono 16-bit 48 kHz
    audio::SourceVoice* v = addSource(f);
    ASSERT_NE(v, nullptr);
    // One input to two outputs at full level, so both sides carry the same signal and the voice
    // volume alone sets the peak.
    const float matrix[2] = {1.0f, 1.0f};
    ASSERT_EQ(v->setOutputMatrix(nullptr, 1, 2, matrix), audio::kOk);
    ASSERT_EQ(v->setVolume(0.5f), audio::kOk);
    EXPECT_FLOAT_EQ(v->getVolume(), 0.5f);
    ASSERT_EQ(v->submitBuffer(looped(pcm)), audio::kOk);
    ASSERT_EQ(v->start(), audio::kOk);
    runQuanta(3);  // volume changes ramp within the first quantum
    // Drops the quanta in which the volume was still moving; peak would otherwise pick up samples
    // louder than the final level.
    rig::clearCapture();
    runQuanta(5);
    ASSERT_EQ(rig::capturedQuanta().size(), 5u);
    EXPECT_EQ(rig::capturedQuanta()[0].channels, 2u);
    // A quantum of 10 ms at 48000 Hz is 480 frames, each with two interleaved samples.
    EXPECT_EQ(rig::capturedQuanta()[0].samples.size(), 480u * 2);
    // The expected value is 0.5 * 32767/32768, about 0.49998. Five quanta are 2400 frames or 22
    // cycles at 440 Hz, enough for a sample to fall on the crest.
    EXPECT_NEAR(peak(0, 0), 0.5f, 1e-3f);
    EXPECT_NEAR(peak(0, 1), 0.5f, 1e-3f);

    ASSERT_EQ(master_->setVolume(0.0f), audio::kOk);
    runQuanta(2);
    rig::clearCapture();
    runQuanta(3);
    // Exactly zero rather than near it: once the ramp is over, each sample is multiplied by 0.
    EXPECT_EQ(peak(0, 0), 0.0f);
    EXPECT_EQ(peak(0, 1), 0.0f);
    // The source goes on playing while the master is silent; volume does not stop its progress.
    EXPECT_GT(v->getState().samplesPlayed, 0u);
}

TEST_F(AudioTest, ASubmixVoiceCarriesItsSourcesToTheMaster) {
    startGated();
    audio::Voice* sub = nullptr;
    ASSERT_EQ(engine_->createSubmixVoice(&sub, 2, 48000, 255), audio::kOk);
    voices_.push_back(sub);  // destroyed after the source
    EXPECT_EQ(sub->getDetails().inputChannels, 2u);
    ASSERT_EQ(sub->setVolume(0.25f), audio::kOk);
    const auto pcm = sine(1000.0);
    audio::Voice* outs[] = {sub};
    audio::SourceVoice* v = addSource(audio::WaveFormat(), nullptr, {outs, 1});
    ASSERT_NE(v, nullptr);
    // Feeds the left input of the submix alone. The left output then shows the submix volume of
    // 0.25, and the right one must be exactly 0, which would expose any mixing between channels.
    const float matrix[2] = {1.0f, 0.0f};
    ASSERT_EQ(v->setOutputMatrix(sub, 1, 2, matrix), audio::kOk);
    ASSERT_EQ(v->submitBuffer(looped(pcm)), audio::kOk);
    ASSERT_EQ(v->start(), audio::kOk);
    runQuanta(3);
    rig::clearCapture();
    runQuanta(4);
    EXPECT_NEAR(peak(0, 0), 0.25f, 1e-3f);
    EXPECT_EQ(peak(0, 1), 0.0f);
}

// Collects the callbacks as text in order of arrival. The mixing thread adds to events while the
// test thread reads it, so both take the mutex. Contexts are written as numbers: a context of 1
// gives "start 1" and "end 1".
struct Recorder : audio::VoiceCallback {
    std::mutex mutex;
    std::vector<std::string> events;
    void add(std::string e) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(e));
    }
    void onBufferStart(void* c) override { add("start " + std::to_string(reinterpret_cast<std::uintptr_t>(c))); }
    void onBufferEnd(void* c) override { add("end " + std::to_string(reinterpret_cast<std::uintptr_t>(c))); }
    void onStreamEnd() override { add("stream end"); }
};

TEST_F(AudioTest, BufferCallbacksRunInOrderOnTheMixingThread) {
    startGated();
    Recorder rec;
    audio::SourceVoice* v = addSource(audio::WaveFormat(), &rec);
    ASSERT_NE(v, nullptr);
    // 240 mono samples of two bytes are the 480 bytes set below. Two such buffers fill one quantum
    // of 480 frames, so the change from one to the other falls inside a quantum.
    std::vector<std::int16_t> pcm(240, 1000);  // half a quantum each
    audio::Buffer b;
    b.audioBytes = 480;
    b.audioData = reinterpret_cast<const std::uint8_t*>(pcm.data());
    b.context = reinterpret_cast<void*>(1);
    ASSERT_EQ(v->submitBuffer(b), audio::kOk);
    // The same Buffer object is changed and submitted again while the first submission is still
    // queued. The expected events need submitBuffer to have taken the fields at the call;
    // otherwise context 1 would be lost.
    b.context = reinterpret_cast<void*>(2);
    b.flags = audio::kEndOfStream;
    ASSERT_EQ(v->submitBuffer(b), audio::kOk);
    // Both still count as queued because the voice has not started; after the quanta below the
    // count is back to 0.
    EXPECT_EQ(v->getState().buffersQueued, 2u);
    ASSERT_EQ(v->start(), audio::kOk);
    runQuanta(3);
    std::vector<std::string> events;
    {
        // Not held while calling the engine: its callbacks take this lock under the engine's.
        std::lock_guard<std::mutex> lock(rec.mutex);
        events = rec.events;
    }
    const std::vector<std::string> want = {"start 1", "end 1", "start 2", "end 2", "stream end"};
    // The stream end may come with the last buffer's end or in the pass after it.
    EXPECT_EQ(events, want);
    EXPECT_EQ(v->getState().buffersQueued, 0u);
}

TEST_F(AudioTest, WmaSourcesAreRefusedAndOtherFormatsAccepted) {
    startGated();
    for (std::uint16_t tag : {audio::kFormatWma, audio::kFormatWmaPro}) {
        audio::WaveFormat f;
        f.formatTag = tag;
        // A non-null marker that is never dereferenced: it shows that a refused creation writes
        // null to the pointer instead of leaving it as it was.
        audio::SourceVoice* v = reinterpret_cast<audio::SourceVoice*>(1);
        EXPECT_EQ(engine_->createSourceVoice(&v, f, 2.0f, nullptr), audio::kUnsupportedFormat);
        EXPECT_EQ(v, nullptr);
    }
    audio::WaveFormat fl;
    fl.formatTag = audio::kFormatFloat;
    fl.bitsPerSample = 32;
    fl.blockAlign = 4;
    // Consistent with the other fields: four bytes per mono frame times 48000 frames.
    fl.avgBytesPerSec = 192000;
    EXPECT_NE(addSource(fl), nullptr);
}

TEST_F(AudioTest, EffectChainsHoldTheirProcessorsWithTheirStates) {
    audio::Result r = audio::kFail;
    engine_ = audio::Engine::create(audio::kAnyProcessor, nullptr, &r);
    ASSERT_NE(engine_, nullptr);
    rig::setGate(true);
    audio::Effect* meter = engine_->createVolumeMeter(&r);
    ASSERT_NE(meter, nullptr);
    const audio::EffectDescriptor d{meter, false, 2};
    ASSERT_EQ(engine_->createMasteringVoice(&master_, 2, 48000, 0, {&d, 1}), audio::kOk);
    meter->release();  // the voice keeps its own reference
    ASSERT_EQ(engine_->startEngine(), audio::kOk);
    // The initial state comes from the descriptor's second field, false here and true for the
    // submix further down.
    EXPECT_FALSE(master_->getEffectEnabled(0));
    ASSERT_EQ(master_->enableEffect(0), audio::kOk);
    EXPECT_TRUE(master_->getEffectEnabled(0));
    ASSERT_EQ(master_->disableEffect(0), audio::kOk);
    EXPECT_FALSE(master_->getEffectEnabled(0));
    runQuanta(2);  // the chain runs with the creator's handle gone

    audio::Effect* other = engine_->createVolumeMeter(nullptr);
    ASSERT_NE(other, nullptr);
    const audio::EffectDescriptor e{other, true, 2};
    audio::Voice* sub = nullptr;
    ASSERT_EQ(engine_->createSubmixVoice(&sub, 2, 48000, 255, {}, {&e, 1}), audio::kOk);
    other->release();
    voices_.push_back(sub);
    EXPECT_TRUE(sub->getEffectEnabled(0));
    // Indices outside a chain are refused, also on a voice without one.
    EXPECT_EQ(sub->disableEffect(1), audio::kInvalidCall);
    // Asking about an index outside the chain simply answers false, unlike the calls that change
    // an effect, which answer kInvalidCall.
    EXPECT_FALSE(sub->getEffectEnabled(1));
    audio::Voice* bare = nullptr;
    ASSERT_EQ(engine_->createSubmixVoice(&bare, 2, 48000, 0), audio::kOk);
    voices_.insert(voices_.begin(), bare);
    EXPECT_EQ(bare->enableEffect(0), audio::kInvalidCall);
    EXPECT_EQ(bare->disableEffect(0), audio::kInvalidCall);
    const float p = 1.0f;
    EXPECT_EQ(bare->setEffectParameters(0, &p, sizeof p), audio::kInvalidCall);

    rig::failCall(rig::Call::CreateVolumeMeter, audio::kFail, 1);
    EXPECT_EQ(engine_->createVolumeMeter(&r), nullptr);
    EXPECT_EQ(r, audio::kFail);
}

TEST_F(AudioTest, InjectedVoiceFailuresAnswerTheirCode) {
    audio::Result r = audio::kFail;
    engine_ = audio::Engine::create(audio::kAnyProcessor, nullptr, &r);
    ASSERT_NE(engine_, nullptr);
    rig::failCall(rig::Call::CreateMasteringVoice, audio::kFail, 1);
    EXPECT_EQ(engine_->createMasteringVoice(&master_, 2, 48000), audio::kFail);
    // The failed creation leaves the pointer null, so the same variable serves for the retry.
    EXPECT_EQ(master_, nullptr);
    ASSERT_EQ(engine_->createMasteringVoice(&master_, 2, 48000), audio::kOk);
    audio::Voice* again = nullptr;
    // An engine has one mastering voice at a time; the second request is refused although no
    // failure is injected for it.
    EXPECT_EQ(engine_->createMasteringVoice(&again, 2, 48000), audio::kInvalidCall);
    rig::failCall(rig::Call::CreateSubmixVoice, audio::kInvalidCall, 1);
    audio::Voice* sub = nullptr;
    EXPECT_EQ(engine_->createSubmixVoice(&sub, 2, 48000, 0), audio::kInvalidCall);
    rig::failCall(rig::Call::CreateSourceVoice, audio::kFail, 1);
    audio::SourceVoice* src = nullptr;
    EXPECT_EQ(engine_->createSourceVoice(&src, audio::WaveFormat(), 2.0f, nullptr), audio::kFail);
    rig::failCall(rig::Call::StartEngine, audio::kFail, 1);
    EXPECT_EQ(engine_->startEngine(), audio::kFail);
}

// A gain on the first channels: its parameter block is one float. Counts its destructions
// and records each processing call's flags.
const audio::ProcessorRegistration kGainRegistration = [] {
    audio::ProcessorRegistration r;
    // This one registration serves both Gain and Pass, so the interfaces they answer differ
    // through their base classes and not through what is registered here.
    r.classId[0] = 0x42;
    r.name = "TestGain";
    r.flags = 0xF;
    return r;
}();

// Runs on over the tests of the process, so a test notes the value first and compares against
// that.
std::atomic<int> gGainDestroyed{0};

class Gain : public audio::ParamProcessor {
public:
    explicit Gain(std::uint32_t channelLimit = 64)
        : ParamProcessor(kGainRegistration, blocks_, sizeof(float)), limit_(channelLimit) {}
    // The counters are atomic because process and the lock callback change them while the test
    // thread reads them.
    std::atomic<int> calls{0};
    std::atomic<int> silentInputs{0};
    std::atomic<int> lockedChannels{0};
    void process(std::uint32_t, const audio::ProcessBuffer* in, std::uint32_t, audio::ProcessBuffer* out,
                 bool enabled) override {
        ++calls;
        // Silent input is passed on as silence with its frame count. The output samples are not
        // written and no parameter block is taken up.
        if (in[0].flag != audio::BufferFlag::Valid) {
            ++silentInputs;
            out[0].flag = audio::BufferFlag::Silent;
            out[0].validFrames = in[0].validFrames;
            return;
        }
        // beginProcess makes the newest parameter block current and returns it. A disabled call
        // uses 1.0 instead and leaves the blocks alone, so endProcess is called only when
        // beginProcess was.
        const float gain = enabled ? *static_cast<const float*>(beginProcess()) : 1.0f;
        // Counts samples, not frames, using the channel count stored at the lock: 2 frames of
        // stereo are 4 samples. Without a lock first, the count would be 0 and nothing would be
        // copied.
        const std::size_t n = std::size_t(in[0].validFrames) * std::uint32_t(lockedChannels);
        const float* x = static_cast<const float*>(in[0].data);
        float* y = static_cast<float*>(out[0].data);
        for (std::size_t i = 0; i < n; ++i) y[i] = x[i] * gain;
        if (enabled) endProcess();
        out[0].flag = audio::BufferFlag::Valid;
        out[0].validFrames = in[0].validFrames;
    }

protected:
    // Protected, so a Gain cannot be a local variable or be deleted by a test; it goes when its
    // last reference is released.
    ~Gain() override { ++gGainDestroyed; }
    std::uint32_t maxChannels() const override { return limit_; }
    audio::Result onLockForProcess(const audio::LockedBuffer& in, const audio::LockedBuffer&) override {
        // Remembers the input's channel count for process, whose buffers carry only a frame count.
        lockedChannels = in.format.channels;
        return audio::kOk;
    }

private:
    // Room for three parameter blocks of one float each, all zero, so a gain that was never set
    // reads as 0.
    float blocks_[3] = {};
    std::uint32_t limit_;
};

// A processor without parameters.
class Pass : public audio::Processor {
public:
    Pass() : Processor(kGainRegistration) {}
    // Writes nothing to its output; it serves for the interface checks and is not put into a
    // chain.
    void process(std::uint32_t, const audio::ProcessBuffer*, std::uint32_t, audio::ProcessBuffer*, bool) override {}
};

TEST_F(AudioTest, ProcessorsAnswerTheirInterfacesAndCheckFormatsByTheirFlags) {
    Gain* gain = new Gain(8);
    Pass* pass = new Pass();
    EXPECT_TRUE(gain->queryInterface(audio::Interface::Unknown));
    EXPECT_TRUE(gain->queryInterface(audio::Interface::Processor));
    EXPECT_TRUE(gain->queryInterface(audio::Interface::Parameters));
    EXPECT_FALSE(gain->queryInterface(audio::Interface::Other));
    EXPECT_TRUE(pass->queryInterface(audio::Interface::Processor));
    EXPECT_FALSE(pass->queryInterface(audio::Interface::Parameters));

    const audio::ProcessorFormat stereo{audio::kFormatFloat, 2, 48000, 8, 32};
    struct Case {
        audio::ProcessorFormat in, out;
        audio::Result want;
    } cases[] = {
        {stereo, stereo, audio::kOk},
        {stereo, {audio::kFormatFloat, 1, 48000, 4, 32}, audio::kFormatUnsupported},  // channels must match
        {stereo, {audio::kFormatFloat, 2, 44100, 8, 32}, audio::kFormatUnsupported},  // rate must match
        {stereo, {audio::kFormatPcm, 2, 48000, 4, 16}, audio::kFormatUnsupported},    // not float
        {{audio::kFormatFloat, 9, 48000, 36, 32}, {audio::kFormatFloat, 9, 48000, 36, 32}, audio::kFormatUnsupported},
    };
    // Each pair is asked from both sides. The two methods take the known format first and the
    // requested one second, hence the swapped arguments; the answer must be the same. The last
    // pair agrees with itself but has 9 channels, over this Gain's limit of 8.
    for (const Case& c : cases) {
        EXPECT_EQ(gain->isOutputFormatSupported(c.in, c.out), c.want);
        EXPECT_EQ(gain->isInputFormatSupported(c.out, c.in), c.want);
    }
    const audio::LockedBuffer lb{stereo, 480};
    EXPECT_EQ(gain->lockForProcess(2, nullptr, 2, nullptr), audio::kInvalidArgument);  // one buffer each
    // This lock sets lockedChannels to 2 from the stereo format, and the processing calls below
    // depend on that count. The same descriptor serves as input and output.
    EXPECT_EQ(gain->lockForProcess(1, &lb, 1, &lb), audio::kOk);
    EXPECT_TRUE(gain->isLocked());
    gain->unlockForProcess();
    EXPECT_FALSE(gain->isLocked());

    // Blocks: a set block is current only after the next processing call begins.
    const float half = 0.5f, quarter = 0.25f;
    gain->setParameters(&half, sizeof half);
    gain->setParameters(&quarter, sizeof quarter);
    float got = -1.0f;
    gain->getParameters(&got, sizeof got);
    // Still the initial zero: both values are stored, but no processing call has made either of
    // them current.
    EXPECT_EQ(got, 0.0f);
    EXPECT_EQ(gain->lockForProcess(1, &lb, 1, &lb), audio::kOk);
    float x[4] = {1, 1, 1, 1}, y[4] = {};
    audio::ProcessBuffer bi{x, audio::BufferFlag::Valid, 2}, bo{y, audio::BufferFlag::Silent, 0};
    gain->process(1, &bi, 1, &bo, true);
    // Two stereo frames are four samples, so index 3 is the last one written; checking it also
    // shows that every channel of every frame was processed.
    EXPECT_EQ(y[3], 0.25f);  // the newest of the two
    gain->getParameters(&got, sizeof got);
    EXPECT_EQ(got, 0.25f);
    const double wrong = 2.0;
    // A double has eight bytes where the block has four, so the call changes nothing and the next
    // processing call still uses 0.25.
    gain->setParameters(&wrong, sizeof wrong);  // another size is ignored
    gain->process(1, &bi, 1, &bo, true);
    EXPECT_EQ(y[3], 0.25f);

    const int before = gGainDestroyed;
    // A new processor starts with one reference, the creator's. addRef and release answer the
    // count after the change, so 2 and then 1, and the object stays alive.
    EXPECT_EQ(gain->addRef(), 2);
    EXPECT_EQ(gain->release(), 1);
    EXPECT_EQ(gGainDestroyed, before);
    gain->effect()->release();  // the creator's handle is the processor's own reference
    EXPECT_EQ(gGainDestroyed, before + 1);
    pass->release();
}

TEST_F(AudioTest, AProcessorInASourceChainRunsWithTheNewestParametersAndGoesWithTheVoice) {
    startGated();
    const int before = gGainDestroyed;
    Gain* gain = new Gain();
    const audio::EffectDescriptor d{gain->effect(), true, 1};
    // Kept out of voices_ because the test destroys this voice itself; TearDown would otherwise
    // destroy it again.
    audio::SourceVoice* v = nullptr;
    ASSERT_EQ(engine_->createSourceVoice(&v, audio::WaveFormat(), 2.0f, nullptr, {}, {&d, 1}), audio::kOk);
    EXPECT_GE(gain->referenceCount(), 2);  // the chain's own
    EXPECT_EQ(gain->lockedChannels, 1);
    // From here on the chain's reference alone keeps the processor alive, so gain may be read
    // until the voice is destroyed and not after.
    gain->release();
    const auto pcm = sine(440.0);
    const float matrix[2] = {1.0f, 1.0f};
    ASSERT_EQ(v->setOutputMatrix(nullptr, 1, 2, matrix), audio::kOk);
    const float half = 0.5f;
    ASSERT_EQ(v->setEffectParameters(0, &half, sizeof half), audio::kOk);
    ASSERT_EQ(v->submitBuffer(looped(pcm)), audio::kOk);
    ASSERT_EQ(v->start(), audio::kOk);
    runQuanta(2);
    rig::clearCapture();
    runQuanta(3);
    EXPECT_NEAR(peak(0, 0), 0.5f, 1e-3f);
    const float first = 0.1f, newest = 0.25f;
    ASSERT_EQ(v->setEffectParameters(0, &first, sizeof first), audio::kOk);
    ASSERT_EQ(v->setEffectParameters(0, &newest, sizeof newest), audio::kOk);
    // Parameters take effect at the next processing call, so this quantum takes up 0.25, and it is
    // then dropped from the capture. 0.1 is never heard, because the newer value replaced it while
    // the mixer was held.
    runQuanta(1);
    rig::clearCapture();
    runQuanta(3);
    EXPECT_NEAR(peak(0, 1), 0.25f, 1e-3f);
    ASSERT_EQ(v->disableEffect(0), audio::kOk);
    runQuanta(1);
    rig::clearCapture();
    runQuanta(2);
    EXPECT_NEAR(peak(0, 1), 1.0f, 1e-3f);  // disabled: the processor copies
    EXPECT_GT(gain->calls, 0);
    EXPECT_EQ(gGainDestroyed, before);
    v->destroy();
    // The object is gone here, so its destruction is checked through the global counter and not
    // through gain.
    EXPECT_EQ(gGainDestroyed, before + 1);  // the chain held the last reference
}

TEST_F(AudioTest, AChainProcessorThatRefusesTheVoiceFormatFailsTheCreation) {
    startGated();
    // Accepts at most two channels, so the three-channel source below has to be refused.
    Gain* gain = new Gain(2);
    const audio::EffectDescriptor d{gain->effect(), true, 3};
    audio::WaveFormat three;
    three.channels = 3;
    // Three channels of two bytes are 6 bytes per frame, and 48000 such frames are 288000 bytes
    // per second. The format itself is consistent, which leaves the processor as the reason for
    // the refusal.
    three.blockAlign = 6;
    three.avgBytesPerSec = 288000;
    audio::SourceVoice* v = nullptr;
    EXPECT_EQ(engine_->createSourceVoice(&v, three, 2.0f, nullptr, {}, {&d, 1}), audio::kFormatUnsupported);
    EXPECT_EQ(v, nullptr);
    // The failed creation has given back any reference it took, so the release below destroys the
    // processor.
    EXPECT_EQ(gain->referenceCount(), 1);
    gain->release();
}

// Runs a command and answers its standard output.
std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
        EXPECT_EQ(0, pclose(p)) << command;
    }
    return out;
}

TEST_F(AudioTest, TheWavOutputHoldsTheMixedQuantaAsSoxReadsThem) {
    const std::string path = ::testing::TempDir() + "audio-output-test.wav";
    std::remove(path.c_str());
    // Has to come before startGated, since the output is chosen when the engine and its mastering
    // voice are created. Removing the old file first keeps an earlier run from being read as this
    // one's result.
    audio::setOutput(audio::Output::WavFile, path.c_str());
    startGated();
    EXPECT_EQ(audio::activeOutput(), audio::Output::WavFile);
    const auto pcm = sine(440.0);
    audio::SourceVoice* v = addSource(audio::WaveFormat());
    ASSERT_NE(v, nullptr);
    const float matrix[2] = {1.0f, 0.5f};
    ASSERT_EQ(v->setOutputMatrix(nullptr, 1, 2, matrix), audio::kOk);
    ASSERT_EQ(v->submitBuffer(looped(pcm)), audio::kOk);
    ASSERT_EQ(v->start(), audio::kOk);
    rig::clearCapture();
    runQuanta(6);
    // Copied now, because the voices' destruction may mix further quanta, which go into the file
    // but must not change what is searched for.
    const auto quanta = rig::capturedQuanta();
    for (audio::Voice* x : voices_) x->destroy();
    voices_.clear();
    master_->destroy();  // completes the file
    master_ = nullptr;
    const std::size_t frames = quanta.size() * 480;

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 44 bytes of header, then 8 bytes per frame: two channels of 4-byte floats. Six quanta are
    // 2880 frames, so the file has at least 23084 bytes.
    ASSERT_GE(bytes.size(), 44u + frames * 8);
    std::vector<float> samples((bytes.size() - 44) / 4);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    // The quanta captured are frames of the file (which also holds quanta mixed before the
    // capture was cleared and while the voices were destroyed).
    std::vector<float> captured;
    for (const auto& q : quanta) captured.insert(captured.end(), q.samples.begin(), q.samples.end());
    ASSERT_EQ(captured.size(), frames * 2);
    bool found = false;
    // Steps by one whole quantum of 960 samples, as the file grows in those units. The bound keeps
    // the comparison inside the samples, and the match is bit for bit, since captured and written
    // floats are the same data.
    for (std::size_t at = 0; at + captured.size() <= samples.size() && !found; at += 480 * 2) {
        found = std::memcmp(captured.data(), samples.data() + at, captured.size() * 4) == 0;
    }
    EXPECT_TRUE(found);
    EXPECT_GT(peak(0, 0), 0.9f);

    EXPECT_EQ(run("soxi -c '" + path + "'"), "2\n");
    EXPECT_EQ(run("soxi -r '" + path + "'"), "48000\n");
    // soxi -s counts samples per channel, hence half of the interleaved total.
    EXPECT_EQ(run("soxi -s '" + path + "'"), std::to_string(samples.size() / 2) + "\n");
    EXPECT_EQ(run("soxi -e '" + path + "'"), "Floating Point PCM\n");
    std::remove(path.c_str());
}

// The game ends its process without closing the output: the file is whole at every quantum.
TEST_F(AudioTest, TheWavOutputIsReadableBeforeItIsClosed) {
    const std::string path = ::testing::TempDir() + "audio-output-open-test.wav";
    std::remove(path.c_str());
    audio::setOutput(audio::Output::WavFile, path.c_str());
    startGated();
    const auto pcm = sine(440.0);
    audio::SourceVoice* v = addSource(audio::WaveFormat());
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->submitBuffer(looped(pcm)), audio::kOk);
    ASSERT_EQ(v->start(), audio::kOk);
    runQuanta(5);
    // Read while the mastering voice still writes (the gate holds the mixer between quanta).
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u + 5u * 480u * 8u);
    // Reads a little-endian 32-bit value, as WAV headers store it. The cast to uint8_t keeps bytes
    // of 0x80 and above from being sign-extended: the bytes 00 4B 00 00 give 0x4B00, which is
    // 19200.
    const auto word = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    };
    // The data size at offset 40 and the RIFF size at offset 4 must both match the file as it
    // stands. With exactly five quanta the file has 19244 bytes, so they hold 19200 and 19236.
    EXPECT_EQ(word(40), bytes.size() - 44);
    EXPECT_EQ(word(4), bytes.size() - 8);
    float loudest = 0.0f;
    for (std::size_t at = 44; at + 4 <= bytes.size(); at += 4) {
        float f = 0.0f;
        std::memcpy(&f, bytes.data() + at, 4);
        loudest = std::max(loudest, std::fabs(f));
    }
    // No output matrix was set, so the test does not rely on an exact level; it only makes sure
    // that the data is not silence.
    EXPECT_GT(loudest, 0.5f);
    EXPECT_EQ(run("soxi -s '" + path + "'"), std::to_string((bytes.size() - 44) / 8) + "\n");
    for (audio::Voice* x : voices_) x->destroy();
    voices_.clear();
    master_->destroy();
    master_ = nullptr;
    std::remove(path.c_str());
}

TEST_F(AudioTest, WithoutAnOpenableDeviceTheNullOutputIsUsed) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the string that getenv returned; old is used afterwards
    // only to tell whether the variable was set.
    const std::string saved = old != nullptr ? old : "";
    audio::setOutput(audio::Output::Device);
    // The second round shows that falling back works again for a new engine in the same process
    // and that the first fallback left nothing behind to prevent it.
    for (int round = 0; round < 2; ++round) {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        audio::Result r = audio::kFail;
        engine_ = audio::Engine::create(audio::kAnyProcessor, nullptr, &r);
        ASSERT_NE(engine_, nullptr);
        EXPECT_EQ(audio::activeOutput(), audio::Output::Null);
        EXPECT_TRUE(audio::outputFellBack());
        ASSERT_EQ(engine_->createMasteringVoice(&master_, 2, 48000), audio::kOk);
        rig::setGate(true);
        ASSERT_EQ(engine_->startEngine(), audio::kOk);
        runQuanta(1);  // it mixes
        master_->destroy();
        master_ = nullptr;
        engine_->destroy();
        // Cleared for the next round and for TearDown, which would otherwise destroy the old
        // engine again.
        engine_ = nullptr;
    }
    audio::setOutput(audio::Output::Null);
    audio::Result r = audio::kFail;
    engine_ = audio::Engine::create(audio::kAnyProcessor, nullptr, &r);
    ASSERT_NE(engine_, nullptr);
    EXPECT_FALSE(audio::outputFellBack());  // asked for, not fallen back to
    // The environment belongs to the whole process, so later tests would see the changed driver
    // name. A variable that was not set before is removed, not set to an empty string.
    if (old != nullptr) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

// A program that ends while the mixer waits at the closed gate still exits: the rig's state
// outlives every thread that may wait on it.
// Runs this program again with variable set and no tests; its exit status, -1 when it did not
// exit normally within 30 s.
int runChild(const char* variable) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back(std::string(variable) + "=1");
    std::vector<char*> envp;
    // envp points into the strings of env, so env has to be complete before this loop; a later
    // push_back could move the strings. The null at the end marks the end of the list.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // On Linux this link leads to the running executable, so the child is the same build whatever
    // the path or working directory.
    char self[] = "/proc/self/exe";
    // Excludes every test, so a child that gets past the initializers does not run the suite and
    // start children of its own.
    char filter[] = "--gtest_filter=-*";
    char* argv[] = {self, filter, nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, self, nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // With WNOHANG, waitpid answers 0 while the child is still running, its id once it has ended
    // and -1 on an error; the loop goes on only for 0 and within the deadline.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        // Waits for the killed child so that it does not remain as a zombie.
        waitpid(child, &status, 0);
        return -1;
    }
    // A child ended by a signal and a failed waitpid both give -1, which cannot be confused with
    // an exit status from 0 to 255.
    return done == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AudioExitTest, AProgramEndingWithTheMixerAtTheClosedGateExits) {
    // False in any process that reaches this test, since the initializer does not return when the
    // variable is set.
    ASSERT_FALSE(kExitChild);
    // A hang at exit shows as -1 after the deadline, while 3 or 4 means that the child never
    // reached the state under test.
    EXPECT_EQ(0, runChild(kExitChildVariable));
}

TEST(AudioCaptureTest, AProgramThatNeverDrivesTheRigKeepsNoMixedQuanta) {
    ASSERT_FALSE(kFreeChild);
    // Status 5 would mean that quanta were kept although nothing drove the rig. The check needs a
    // fresh process, because the other tests of this one do drive it.
    EXPECT_EQ(0, runChild(kFreeChildVariable));
}

}  // namespace
