// Stream sounds end to end: stream banks over the memory reader double, read by the driver's
// stream read thread, played by the sound system on the rig's null output. Every wait is
// bounded in real time.
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/Sound/StreamSoundEx.h>
#include <Kiva/Engine/Sd/Driver/StreamDataTransfer.h>
#include <Kiva/Engine/Sd/Driver/StreamBankEx.h>
#include <Kiva/Engine/Sd/Driver/IVoice.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "support/SoundFixture.h"
#include "support/StreamFiles.h"

namespace {

using namespace soundtest;
using Driver::StreamBankEx;
using Driver::StreamSoundEx;
using qzbtest::Bytes;

qzbtest::BankSpec StreamSpec(const qzbtest::AudioSpec& audio) {
    qzbtest::BankSpec spec;
    spec.bankNumber = 7;
    qzbtest::SoundSpec sound;
    sound.tracks = {0};
    spec.sounds = {sound};
    spec.tracks = {tracktest::Assemble("KeyOn\nHalt")};
    spec.audio = {audio};
    spec.audioLast = true;
    return spec;
}

// Loops back to the first page past a third of the data: the header pages play once.
qzbtest::AudioSpec LoopedOgg(qzbtest::AudioSpec ogg) {
    std::uint32_t start = std::uint32_t(ogg.data.size() / 3);
    while (start + 4 < ogg.data.size() && std::memcmp(ogg.data.data() + start, "OggS", 4) != 0) ++start;
    ogg.loopStart = start, ogg.loopEnd = std::uint32_t(ogg.data.size());
    return ogg;
}

class StreamSoundTest : public SoundFixture {
protected:
    const char* Config() const override { return "MAX_SOUND 12\nOUTPUT_CHANNELS 2\nBUS A 4 2D\nBUS B 4 2D\nEND\n"; }
    static void SetUpTestSuite() { files_ = new streamtest::Files(); }
    static void TearDownTestSuite() { delete files_; }
    void TearDown() override {
        reader_.Open();
        SoundFixture::TearDown();
    }

    std::uint32_t AddStream(const Bytes& file, std::uint32_t size) {
        reader_.file = file;
        buffer_.assign(size, 0);
        const std::uint32_t id = SoundSystem::AddStreamBank(&reader_, buffer_.data(), size);
        EXPECT_NE(0u, id);
        return id;
    }
    StreamSoundEx* Create(std::uint32_t bank) {
        Driver::SoundController c;
        driver_->PlaySoundUnplaced(c, bank, 0, nullptr, 0, 0, 0);
        return static_cast<StreamSoundEx*>(sounds_->FindSound(c.GetId()));
    }
    // 10 ms steps (a quantum each) until done or the real-time bound passes.
    bool RunUntil(const std::function<bool()>& done, int limitSteps = 3000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < limitSteps && std::chrono::steady_clock::now() < deadline; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    void Step() {
        rig::runQuantum();
        sounds_->UpdateMsec(10);
        driver_->UpdateVSYNC(10);
        // Lets the stream read thread keep up with the rendering.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    StreamBankEx* Bank(std::uint32_t id) { return static_cast<StreamBankEx*>(driver_->GetBankContainer()->GetBank(id)); }
    std::vector<float> Channel0() {
        std::vector<float> out;
        for (const rig::Quantum& q : rig::capturedQuanta())
            for (std::size_t i = 0; i < q.samples.size(); i += q.channels) out.push_back(q.samples[i]);
        return out;
    }

    static streamtest::Files* files_;
    streamtest::MemoryReader reader_;
    Bytes buffer_;
};
streamtest::Files* StreamSoundTest::files_ = nullptr;

TEST_F(StreamSoundTest, PlayBeforePreparationAnswersEightAndStartsOnceTheStreamRuns) {
    const std::uint32_t bank = AddStream(qzbtest::BuildStream(files_->ogg), 200000);
    StreamSoundEx* sound = Create(bank);
    ASSERT_NE(nullptr, sound);
    EXPECT_TRUE(sound->IsStreamSound());
    EXPECT_EQ(4, sound->GetTrackCount());
    EXPECT_EQ(0, sound->GetBusNumber());  // an all-zero header until preparation
    EXPECT_EQ(StreamSoundEx::kStartPending, sound->Play());
    const std::int32_t id = sound->GetId();
    ASSERT_TRUE(RunUntil([&] { return sound->IsPrepared(); }));
    EXPECT_EQ(1, sound->GetBusNumber());
    EXPECT_EQ(Bank(bank), Bank(bank)->GetStreamOwner() ? static_cast<const StreamBankEx*>(Bank(bank)) : nullptr);
    rig::clearCapture();
    for (int i = 0; i < 30; ++i) Step();
    float peak = 0.0f;
    for (float s : Channel0()) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f);  // playing without a second Play
    EXPECT_EQ(1, sound->GetTrackCount());  // the other tracks were let go
    std::int32_t buffered = -1, ring = -1;
    EXPECT_TRUE(sound->GetStreamBufferState(&buffered, &ring));
    EXPECT_EQ(std::int32_t(Bank(bank)->GetRingSize()), ring);
    // While it plays the bank stays; once the sound is gone the bank can go.
    EXPECT_FALSE(SoundSystem::RemoveBank(bank, false));
    sound->Stop(0);
    ASSERT_TRUE(RunUntil([&] { return sounds_->FindSound(id) == nullptr; }));
    EXPECT_EQ(nullptr, Bank(bank)->GetStreamOwner());
    EXPECT_EQ(1, reader_.Released());
    ASSERT_TRUE(RunUntil([&] { return SoundSystem::RemoveBank(bank, false); }, 200));
}

TEST_F(StreamSoundTest, ACancelledLoopReachesTheVoicesAtPreparationAndTheSoundEnds) {
    const std::uint32_t bank = AddStream(qzbtest::BuildStream(LoopedOgg(files_->ogg)), 400000);
    StreamSoundEx* sound = Create(bank);
    sound->CancelLoop();
    sound->Play();
    const std::int32_t id = sound->GetId();
    ASSERT_TRUE(RunUntil([&] { return sound->IsPrepared(); }));
    EXPECT_TRUE(Bank(bank)->IsLooping());
    // Six seconds of audio: without the cancel its voice would loop for ever.
    const auto voiceEnded = [&] {
        Driver::IVoice* voice = sound->GetTrackCount() ? sound->GetTrack(0)->GetVoice() : nullptr;
        return !voice || voice->IsStopped();
    };
    EXPECT_FALSE(RunUntil(voiceEnded, 500));
    EXPECT_TRUE(RunUntil(voiceEnded, 300));
    sound->Stop(0);
    EXPECT_TRUE(RunUntil([&] { return sounds_->FindSound(id) == nullptr; }, 50));
}

TEST_F(StreamSoundTest, AnAttributeWithOwnActionSevenStopsTheSoundBeforeAnyTrackData) {
    qzbtest::BankSpec spec = StreamSpec(files_->ogg);
    std::array<std::uint8_t, 124> attribute = {};
    attribute[0] = 1;     // version
    attribute[2] = 5;     // attribute id
    attribute[6] = 1;     // a condition: level 1
    attribute[16] = 7;    // own action of level 1
    spec.attributes = {attribute};
    const std::uint32_t bank = AddStream(qzbtest::Build(spec), 400000);
    StreamSoundEx* sound = Create(bank);
    sound->Play();
    const std::int32_t id = sound->GetId();
    ASSERT_TRUE(RunUntil([&] { return sounds_->FindSound(id) == nullptr || (sound->GetState() & Driver::kSoundStopping); }));
    EXPECT_TRUE(sounds_->FindSound(id) == nullptr || !sound->IsPrepared());
    EXPECT_TRUE(RunUntil([&] { return sounds_->FindSound(id) == nullptr; }, 100));
}

TEST_F(StreamSoundTest, ARestartKeepsTheSoundAndItsBusAndOnlyRenewsItsTracks) {
    const std::uint32_t bank = AddStream(qzbtest::BuildStream(files_->ogg), 200000);
    StreamSoundEx* sound = Create(bank);
    sound->Play();
    ASSERT_TRUE(RunUntil([&] { return sound->IsPrepared(); }));
    for (int i = 0; i < 5; ++i) Step();
    sound->SetVolume(0.5f, 0);
    Driver::Bus* bus = Driver::SoundEnvironment::GetBus(1);
    ASSERT_NE(nullptr, bus);
    const std::int32_t registered = Driver::SoundEnvironment::GetRegisteredCount(1);
    const Driver::Track* before = sound->GetTrack(0);
    const std::int32_t id = sound->GetId();
    before->GetVoice()->GetOwner()->OnStreamFailed();  // as a voice whose fill failed
    Step();
    EXPECT_NE(before, sound->GetTrack(0));
    ASSERT_TRUE(RunUntil([&] { return sound->IsPrepared() && sound->GetRestartPhase() == 0; }));
    EXPECT_EQ(id, sound->GetId());
    EXPECT_EQ(sound, sounds_->FindSound(id));
    EXPECT_EQ(registered, Driver::SoundEnvironment::GetRegisteredCount(1));
    EXPECT_FLOAT_EQ(0.5f, sound->GetVolume());
    rig::clearCapture();
    for (int i = 0; i < 30; ++i) Step();
    float peak = 0.0f;
    for (float s : Channel0()) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f);
}

TEST_F(StreamSoundTest, AClearedReadyFlagStopsTheSoundWithItsLine) {
    const std::uint32_t bank = AddStream(qzbtest::BuildStream(files_->ogg), 200000);
    reader_.Script(std::deque<std::int64_t>(100000, -1));
    StreamSoundEx* sound = Create(bank);
    sound->Play();
    const std::int32_t id = sound->GetId();
    ASSERT_TRUE(RunUntil([&] { return sounds_->FindSound(id) == nullptr; }));
    EXPECT_TRUE(Logged("stream data is invalid force stop!!!!!!!!!!", 1));
}

// Music: a looping Ogg Vorbis stream longer than its ring plays through the captured output,
// wraps at its loop, answers its buffer state while it runs and stops with its fade.
TEST_F(StreamSoundTest, ALoopingMusicStreamPlaysAcrossRingWrapsAndStopsWithItsFade) {
    const qzbtest::AudioSpec ogg = LoopedOgg(files_->ogg);
    qzbtest::Layout layout;
    const Bytes file = qzbtest::BuildStream(ogg, 7, &layout);
    const std::uint32_t ringWanted = 24 * 1024;
    const std::uint32_t dataStart = layout.audio[0] + 32 + qzbtest::Get32(file, layout.audio[0] + 24);
    const std::uint32_t size = dataStart + 3 * ogg.channels * 2048 + std::uint32_t(Driver::kOggStreamWorkExtra) + ringWanted + 2048;
    const std::uint32_t bank = AddStream(file, size);
    StreamSoundEx* sound = Create(bank);
    sound->Play();
    const std::int32_t id = sound->GetId();
    ASSERT_TRUE(RunUntil([&] { return sound->IsPrepared(); }));
    const std::uint32_t ring = Bank(bank)->GetRingSize();
    EXPECT_LT(ring, ogg.data.size() / 2);
    rig::clearCapture();
    std::int32_t states = 0;
    for (int i = 0; i < 700; ++i) {  // seven seconds: past the loop end of six
        Step();
        std::int32_t buffered = -1, r = -1;
        if (Driver::BankController{bank}.GetStreamBufferState(&buffered, &r)) {
            ++states;
            EXPECT_EQ(std::int32_t(ring), r);
            EXPECT_LE(buffered, r);
        }
    }
    EXPECT_GT(states, 600);
    EXPECT_GT(reader_.Calls(), std::int32_t(ogg.data.size() / ring));  // the ring wrapped
    const std::vector<float> out = Channel0();
    std::size_t silent = 0;
    for (std::size_t i = 0; i + 480 <= out.size(); i += 480) {
        float peak = 0.0f;
        for (std::size_t j = i; j < i + 480; ++j) peak = std::max(peak, std::fabs(out[j]));
        if (peak < 0.01f) ++silent;
    }
    EXPECT_LE(silent, 2u);  // no gaps at the ring's wraps or the loop
    // Up to the loop end the output is oggdec's decode (left channel), across the ring's wraps.
    const std::vector<std::int16_t>& ref = files_->oggDecoded;
    const std::size_t frames = ref.size() / 2, window = 256;
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0.0f) ++first;
    std::size_t best = 0;
    double bestError = 1e9;
    for (std::size_t k = 0; k + window < frames && k < 48000; ++k) {
        double e = 0;
        for (std::size_t j = 0; j < window && e < bestError; ++j) e += std::fabs(double(ref[2 * (k + j)]) / 32768.0 - double(out[first + j]));
        if (e < bestError) bestError = e, best = k;
    }
    const std::size_t compared = std::min(out.size() - first, frames - best - 4800);
    // The compared part spans more than two rings of the file's bytes.
    ASSERT_GT(double(compared) * double(ogg.data.size()) / double(frames), 2.0 * ring);
    double worst = 0;
    for (std::size_t j = 0; j < compared; ++j)
        worst = std::max(worst, std::fabs(double(ref[2 * (best + j)]) / 32768.0 - double(out[first + j])));
    EXPECT_LE(worst, 1.0 / 32768.0 + 1e-7) << "offset " << best;
    sound->Stop(Driver::DynamicValue::kDurationMask & 300);
    EXPECT_TRUE(sounds_->FindSound(id) != nullptr);
    EXPECT_TRUE(RunUntil([&] { return sounds_->FindSound(id) == nullptr; }, 60));
}

}  // namespace
