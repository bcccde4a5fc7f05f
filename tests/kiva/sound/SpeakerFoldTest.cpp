// Outputs with fewer channels than the driver's eight speakers: what a sound puts on a missing
// speaker must reach the speakers present (centre into the front pair at -3 dB, backs and
// sides into their side, the low-frequency channel dropped unless the low-frequency mix is
// on). Each speaker carries its own tone through the whole driver into the capture rig, for
// every output channel count; levels are measured against the same sounds on eight channels.
// Then the game's own configuration on the default stereo device, downmix voice and all.
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/SpeakerFold.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "../../../src/app/common/GameMain/sound/SoundConfigurationText.h"
#include "../memory/LogCapture.h"
#include <writers/QzbWriter.h>
#include <writers/TrackAssembler.h>

namespace {

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
namespace rig = plat::audio::testing;

enum Speaker { FL, FR, FC, LFE, BL, BR, SL, SR, kSpeakers };
const char* const kSpeakerNames[kSpeakers] = {"front left", "front right", "centre", "low frequency",
                                              "back left",  "back right",  "side left", "side right"};
// One tone per speaker, whole cycles in a 100 ms window.
constexpr double kTone[kSpeakers] = {400, 600, 1600, 200, 800, 1000, 1200, 1400};
constexpr double kAmplitude = 3000.0;

std::vector<std::int16_t> Tone(double hz) {
    std::vector<std::int16_t> s(48000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::int16_t(std::lround(kAmplitude * std::sin(2 * M_PI * hz * double(i) / 48000.0)));
    return s;
}

// The amplitude of hz on one channel of the captured quanta (a window of whole cycles).
double Amplitude(const std::vector<rig::Quantum>& quanta, std::uint32_t channel, double hz, double rate) {
    std::complex<double> sum;
    std::size_t n = 0;
    for (const rig::Quantum& q : quanta)
        for (std::size_t i = channel; i < q.samples.size(); i += q.channels, ++n)
            sum += double(q.samples[i]) * std::polar(1.0, -2 * M_PI * hz * double(n) / rate);
    return n ? 2.0 * std::abs(sum) / double(n) : 0.0;
}

class OutputChannelsTest : public ::testing::Test {
protected:
    void TearDown() override { Stop(); }
    void Stop() {
        if (!started_) return;
        rig::setGate(false);
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        rig::reset();
        image_.reset();
        started_ = false;
    }
    // The driver on a device of that many channels, configured for as many, voices sent
    // straight to the mastering voice.
    void Start(std::uint32_t channels) {
        rig::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
        plat::audio::DeviceDetails d;
        d.role = plat::audio::kRoleGame;
        d.channels = channels;
        d.sampleRate = 48000;
        rig::setDevices({d});
        rig::setGate(true);
        const std::string config = "MAX_SOUND 16\nOUTPUT_CHANNELS " + std::to_string(channels) + "\nBUS A 16 2D\nEND\n";
        SoundSystem::Initialize(0, config.c_str());
        started_ = true;
        ASSERT_FALSE(SoundSystem::IsSilentMode());
        Driver::XA2::AudioXA2::SetDownmixVoice(nullptr);
        ASSERT_EQ(channels, Driver::XA2::AudioXA2::GetMasteringVoice()->getDetails().inputChannels);
    }
    // Six tracks of a four-channel surround sound on the front, back and side pairs, a sound
    // played by id (placed on the centre) and one whose levels name the low-frequency channel
    // only; then 100 ms of the mix once they have settled.
    std::vector<rig::Quantum> PlayEverySpeaker() {
        qzbtest::BankSpec spec;
        qzbtest::SoundSpec surround, centred, bass;
        surround.type = 6, surround.bus = 1, surround.tracks = {0, 1, 2, 3, 4, 5};
        centred.type = 1, centred.bus = 1, centred.tracks = {6};
        bass.type = 6, bass.bus = 1, bass.tracks = {7};
        spec.sounds = {surround, centred, bass};
        const Speaker order[8] = {FL, FR, BL, BR, SL, SR, FC, LFE};
        for (int t = 0; t < 8; ++t) {
            spec.tracks.push_back(tracktest::Assemble("SelectAudio bank=1 index=" + std::to_string(t) +
                                                      "\nNoteOn\nWait ms=1000000\nEnd"));
            qzbtest::AudioSpec a = qzbtest::PcmAudio(Tone(kTone[order[t]]), 1, 48000);
            a.loopStart = 0, a.loopEnd = 47999;
            spec.audio.push_back(a);
        }
        image_ = std::make_unique<qzbtest::Bytes>(qzbtest::Build(spec));
        const std::uint32_t bank = SoundSystem::AddBank(image_->data(), false);
        EXPECT_NE(0u, bank);
        Driver::SoundDriver* driver = SoundSystem::GetSoundDriver();
        Driver::SoundContainer* sounds = driver->GetSoundContainer();
        for (std::int32_t index : {0, 2}) {
            Driver::SoundController c;
            driver->PlaySoundUnplaced(c, bank, index, nullptr, 0, 0, 0);
            Driver::RootSound* s = sounds->FindSound(c.GetId());
            EXPECT_NE(nullptr, s);
            if (!s) return {};
            if (index == 2) {
                const float lowFrequencyOnly[8] = {0, 0, 0, 1, 0, 0, 0, 0};
                s->GetTrack(0)->SetSurroundVolume(lowFrequencyOnly);
            }
            EXPECT_EQ(Driver::kStarted, s->Play());
        }
        EXPECT_GT(SoundSystem::PlaySoundForId(bank, 1, 1.0f, nullptr), 0);
        for (int q = 0; q < 16; ++q) {
            sounds->UpdateMsec(10);
            driver->UpdateVSYNC(10);
            EXPECT_TRUE(rig::runQuantum());
            if (q == 5) rig::clearCapture();
        }
        EXPECT_EQ(3, sounds->GetSoundCount());
        return rig::capturedQuanta();
    }
    // levels[speaker][output]: each speaker's tone on each output, as a share of its level on
    // its own speaker of an eight-channel output.
    void Measure(std::uint32_t channels, const std::vector<rig::Quantum>& quanta, std::vector<std::vector<double>>& levels) {
        levels.assign(kSpeakers, std::vector<double>(channels));
        for (int s = 0; s < kSpeakers; ++s)
            for (std::uint32_t o = 0; o < channels; ++o) levels[s][o] = Amplitude(quanta, o, kTone[s], 48000.0) / reference_[s];
    }
    bool started_ = false;
    double reference_[kSpeakers] = {};
    std::unique_ptr<qzbtest::Bytes> image_;
    memtest::LogCapture log_;
};

constexpr double h = 0.70710678;
// Per channel count: the speaker of each output, then each speaker's expected share on the
// outputs with the low-frequency channel dropped (the start setting).
struct FoldCase {
    std::uint32_t channels;
    std::vector<std::vector<double>> levels;  // [speaker][output]
};
const FoldCase kFolds[] = {
    {1, {{h}, {h}, {1}, {0}, {0.5}, {0.5}, {0.5}, {0.5}}},
    {2, {{1, 0}, {0, 1}, {h, h}, {0, 0}, {h, 0}, {0, h}, {h, 0}, {0, h}}},
    {3, {{1, 0, 0}, {0, 1, 0}, {h, h, 0}, {0, 0, 1}, {h, 0, 0}, {0, h, 0}, {h, 0, 0}, {0, h, 0}}},
    {4,
     {{1, 0, 0, 0}, {0, 1, 0, 0}, {h, h, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    {5,
     {{1, 0, 0, 0, 0},
      {0, 1, 0, 0, 0},
      {h, h, 0, 0, 0},
      {0, 0, 1, 0, 0},
      {0, 0, 0, 1, 0},
      {0, 0, 0, 0, 1},
      {0, 0, 0, 1, 0},
      {0, 0, 0, 0, 1}}},
    {6,
     {{1, 0, 0, 0, 0, 0},
      {0, 1, 0, 0, 0, 0},
      {0, 0, 1, 0, 0, 0},
      {0, 0, 0, 1, 0, 0},
      {0, 0, 0, 0, 1, 0},
      {0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 1, 0},
      {0, 0, 0, 0, 0, 1}}},
    {7,
     {{1, 0, 0, 0, 0, 0, 0},
      {0, 1, 0, 0, 0, 0, 0},
      {0, 0, 1, 0, 0, 0, 0},
      {0, 0, 0, 1, 0, 0, 0},
      {0, 0, 0, 0, h, 0, 0},
      {0, 0, 0, 0, h, 0, 0},
      {0, 0, 0, 0, 0, 1, 0},
      {0, 0, 0, 0, 0, 0, 1}}},
};

TEST_F(OutputChannelsTest, EverySpeakerIsHeardOnEveryChannelCount) {
    // Eight channels: every tone on its own speaker only; the levels found are the references.
    Start(8);
    if (HasFatalFailure()) return;
    const std::vector<rig::Quantum> full = PlayEverySpeaker();
    ASSERT_FALSE(full.empty());
    for (int s = 0; s < kSpeakers; ++s) {
        reference_[s] = Amplitude(full, std::uint32_t(s), kTone[s], 48000.0);
        EXPECT_GT(reference_[s], 0.02) << kSpeakerNames[s];
        for (std::uint32_t o = 0; o < 8; ++o) {
            if (int(o) == s) continue;
            EXPECT_LT(Amplitude(full, o, kTone[s], 48000.0), 1e-3) << kSpeakerNames[s] << " on " << o;
        }
    }
    Stop();
    for (const FoldCase& fold : kFolds) {
        SCOPED_TRACE(std::to_string(fold.channels) + " channels");
        Start(fold.channels);
        if (HasFatalFailure()) return;
        const std::vector<rig::Quantum> quanta = PlayEverySpeaker();
        ASSERT_FALSE(quanta.empty());
        ASSERT_EQ(fold.channels, quanta.back().channels);
        std::vector<std::vector<double>> levels;
        Measure(fold.channels, quanta, levels);
        for (int s = 0; s < kSpeakers; ++s)
            for (std::uint32_t o = 0; o < fold.channels; ++o)
                EXPECT_NEAR(fold.levels[s][o], levels[s][o], 0.02) << kSpeakerNames[s] << " on output " << o;
        Stop();
    }
}

TEST_F(OutputChannelsTest, TheLowFrequencyMixPutsThatChannelIntoTheFrontPair) {
    Start(8);
    if (HasFatalFailure()) return;
    SoundSystem::SetLowFrequencyMixEnabled(true);
    const std::vector<rig::Quantum> full = PlayEverySpeaker();
    ASSERT_FALSE(full.empty());
    for (int s = 0; s < kSpeakers; ++s) reference_[s] = Amplitude(full, std::uint32_t(s), kTone[s], 48000.0);
    ASSERT_GT(reference_[LFE], 0.02);
    Stop();
    const struct {
        std::uint32_t channels;
        std::vector<double> lowFrequency;  // per output
    } cases[] = {{1, {1}}, {2, {h, h}}, {3, {0, 0, 1}}, {4, {h, h, 0, 0}}, {6, {0, 0, 0, 1, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels");
        Start(c.channels);
        if (HasFatalFailure()) return;
        SoundSystem::SetLowFrequencyMixEnabled(true);
        const std::vector<rig::Quantum> quanta = PlayEverySpeaker();
        ASSERT_FALSE(quanta.empty());
        std::vector<std::vector<double>> levels;
        Measure(c.channels, quanta, levels);
        for (std::uint32_t o = 0; o < c.channels; ++o) EXPECT_NEAR(c.lowFrequency[o], levels[LFE][o], 0.02) << o;
        Stop();
    }
}

// The game's configuration (six output channels) on the default stereo device: voices go
// through the 44.1 kHz downmix voice and its stereo downmix into the mastering voice.
class GameOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
        rig::setGate(true);
        SoundSystem::Initialize(0, vireo::kDefaultSoundConfigurationText);
        ASSERT_FALSE(SoundSystem::IsSilentMode());
        ASSERT_NE(nullptr, Driver::XA2::AudioXA2::GetOutputVoice());
        ASSERT_EQ(44100u, Driver::XA2::AudioXA2::GetOutputVoice()->getDetails().inputSampleRate);
        ASSERT_EQ(6u, Driver::XA2::AudioXA2::GetOutputVoice()->getDetails().inputChannels);
        rate_ = double(Driver::XA2::AudioXA2::GetMasteringVoice()->getDetails().inputSampleRate);
    }
    void TearDown() override {
        rig::setGate(false);
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        rig::reset();
    }
    // A bank of one-track sounds of the given types, each a looping tone of its own.
    std::uint32_t AddBank(const std::vector<std::uint8_t>& types, const std::vector<double>& tones, std::uint8_t tracks = 1) {
        qzbtest::BankSpec spec;
        for (std::size_t i = 0; i < types.size(); ++i) {
            qzbtest::SoundSpec s;
            s.type = types[i], s.bus = 1;
            for (std::uint8_t t = 0; t < tracks; ++t) s.tracks.push_back(std::uint16_t(i * tracks + t));
            spec.sounds.push_back(s);
        }
        for (std::size_t i = 0; i < tones.size(); ++i) {
            spec.tracks.push_back(tracktest::Assemble("SelectAudio bank=1 index=" + std::to_string(i) +
                                                      "\nNoteOn\nWait ms=1000000\nEnd"));
            qzbtest::AudioSpec a = qzbtest::PcmAudio(Tone(tones[i]), 1, 48000);
            a.loopStart = 0, a.loopEnd = 47999;
            spec.audio.push_back(a);
        }
        image_ = std::make_unique<qzbtest::Bytes>(qzbtest::Build(spec));
        const std::uint32_t bank = SoundSystem::AddBank(image_->data(), false);
        EXPECT_NE(0u, bank);
        return bank;
    }
    // 200 ms of the game's updates (16 ms frames, 1 ms ticks) with the mixer following, then
    // the next 100 ms of output.
    std::vector<rig::Quantum> Listen() {
        double mixed = 0.0;
        for (int now = 0; now < 300; ++now) {
            SoundSystem::UpdateMSEC();
            if (now % 16 == 15) SoundSystem::UpdateVSYNC(16);
            if (now == 200) rig::clearCapture();
            while (mixed <= now) {
                EXPECT_TRUE(rig::runQuantum());
                mixed += 10.0;
            }
        }
        return rig::capturedQuanta();
    }
    double rate_ = 48000.0;
    std::unique_ptr<qzbtest::Bytes> image_;
    memtest::LogCapture log_;
};

TEST_F(GameOutputTest, ASoundPlayedByIdIsHeardOnBothSpeakersAtItsPitch) {
    const std::uint32_t bank = AddBank({1}, {440});
    ASSERT_GT(SoundSystem::PlaySoundForId(bank, 0, 1.0f, nullptr), 0);
    const std::vector<rig::Quantum> quanta = Listen();
    ASSERT_FALSE(quanta.empty());
    ASSERT_EQ(2u, quanta.back().channels);
    // The centre reaches each side through the stereo downmix (0.2929).
    const double expected = kAmplitude / 32768.0 * 0.2929;
    for (std::uint32_t o = 0; o < 2; ++o) {
        EXPECT_NEAR(expected, Amplitude(quanta, o, 440.0, rate_), expected * 0.05) << o;
        // At its own pitch: not shifted by the downmix voice's rate.
        EXPECT_LT(Amplitude(quanta, o, 440.0 * 44100.0 / rate_, rate_), expected * 0.2) << o;
        EXPECT_LT(Amplitude(quanta, o, 440.0 * rate_ / 44100.0, rate_), expected * 0.2) << o;
    }
}

TEST_F(GameOutputTest, FrontAndBackSpeakersReachTheirSideAtTheDownmixLevels) {
    // Tracks on front left, front right, back left, back right, side left, side right.
    const std::uint32_t bank = AddBank({6}, {400, 600, 800, 1000, 1200, 1400}, 6);
    Driver::SoundController c;
    SoundSystem::GetSoundDriver()->PlaySoundUnplaced(c, bank, 0, nullptr, 0, 0, 0);
    Driver::RootSound* s = SoundSystem::GetSoundDriver()->GetSoundContainer()->FindSound(c.GetId());
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(Driver::kStarted, s->Play());
    const std::vector<rig::Quantum> quanta = Listen();
    ASSERT_FALSE(quanta.empty());
    const double a = kAmplitude / 32768.0;
    // The six-channel downmix voice takes the sides into its back pair; the downmix takes
    // front at 0.4142 and back at 0.2929 into their side.
    const struct {
        double hz;
        double left, right;
    } cases[] = {{400, 0.4142, 0}, {600, 0, 0.4142}, {800, 0.2929, 0}, {1000, 0, 0.2929}, {1200, 0.2929, 0}, {1400, 0, 0.2929}};
    for (const auto& t : cases) {
        EXPECT_NEAR(a * t.left, Amplitude(quanta, 0, t.hz, rate_), a * 0.02) << t.hz;
        EXPECT_NEAR(a * t.right, Amplitude(quanta, 1, t.hz, rate_), a * 0.02) << t.hz;
    }
}

// A channel's gains given for one output count, put on another's speakers: unchanged when the
// counts agree, each gain on its speaker otherwise (front pair into the front pair, a centre
// missing from the stereo output into its front pair at -3 dB, a back centre into the back pair).
TEST(RefoldOutputs, GainsForOneOutputCountReachTheSameSpeakersOfAnother) {
    namespace X = Varn::Kiva::Engine::Sd::Driver::XA2;
    const float r = X::kMinus3dB;
    struct Case {
        const char* name;
        std::uint32_t from, to;
        std::vector<float> gains, expected;
    } cases[] = {
        {"same count", 2, 2, {0.25f, 0.75f}, {0.25f, 0.75f}},
        {"stereo into six", 2, 6, {1.0f, 0.5f}, {1.0f, 0.5f, 0, 0, 0, 0}},
        {"six centre into stereo", 6, 2, {0, 0, 1.0f, 0, 0, 0}, {r, r}},
        {"six backs into quad", 6, 4, {0, 0, 0, 0, 0.5f, 1.0f}, {0, 0, 0.5f, 1.0f}},
        {"seven back centre into six", 7, 6, {0, 0, 0, 0, 1.0f, 0, 0}, {0, 0, 0, 0, r, r}},
    };
    for (const Case& c : cases) {
        std::vector<float> out(c.to, -1.0f);
        X::RefoldOutputs(c.gains.data(), c.from, c.to, false, out.data());
        for (std::uint32_t o = 0; o < c.to; ++o) EXPECT_NEAR(c.expected[o], out[o], 1e-6f) << c.name << " output " << o;
    }
}

}  // namespace
