// The output graph and bus registry on an engine over the null output: creation from the
// configuration, device-dependent mastering channels, silent mode, the queries by number,
// and one frame heard through the rig's capture.
#include <Kiva/Engine/Sd/Driver/IEffect.h>
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../../../src/app/common/GameMain/sound/SoundConfigurationText.h"
#include "../memory/LogCapture.h"

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace Env = Varn::Kiva::Engine::Sd::Driver::SoundEnvironment;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
namespace rig = plat::audio::testing;
using Driver::XA2::AudioXA2;

namespace {

// Buses are numbered from 1 in the order of their lines, and MAX_SOUND becomes the capacity of bus
// 0, the master. The capacities 4, 6 and 2 all differ, so a query that reads the wrong bus gives a
// wrong number.
const char kThreeBuses[] = "MAX_SOUND 32\nBUS A 4 2D\nBUS B 6 3D\nBUS C 2 2D\nEND\n";

class SoundEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override { plat::audio::setOutput(plat::audio::Output::Null); }
    // The graph goes first because its voices live on the engine, then the engine, then the rig's
    // settings. Some tests have already destroyed the graph, so Env::Destroy has to accept being
    // called again.
    void TearDown() override {
        Env::Destroy();
        Driver::XA2::testing::Reset();
        rig::reset();
    }
    // The added line break makes the message match up to the end of its log line, so a longer
    // message with the same start does not count.
    bool Logged(const std::string& line) const { return log_.Text().find(line + "\n") != std::string::npos; }
    memtest::LogCapture log_;
};

TEST_F(SoundEnvironmentTest, ThreeBusLinesMakeThreeBusesWithTheirMarks) {
    const Driver::ConfigReader config(kThreeBuses);
    // The engine has to exist before Env::Create, which makes the voices on it.
    ASSERT_TRUE(AudioXA2::Create(config));
    Env::Create(config);
    ASSERT_EQ(3, Env::GetBusCount());
    // Numbers 0 to 3 give four buses while GetBusCount says 3: the master bus can be fetched but
    // is not counted.
    for (int n = 0; n <= 3; ++n) EXPECT_NE(nullptr, Env::GetBus(n)) << n;
    EXPECT_EQ(0, Env::GetBus(0)->GetNumber());
    EXPECT_EQ(32, Env::GetCapacity(0));
    log_.Clear();
    EXPECT_EQ(nullptr, Env::GetBus(4));
    EXPECT_TRUE(Logged("[sd][Driver] Invalid Bus (Number: 4)"));
    // The letter on the line decides this, not the 2D or 3D mark: buses 1 and 3 are both 2D, yet
    // only bus 3, marked C, follows the pitch.
    EXPECT_FALSE(Env::FollowsGlobalPitch(1));
    EXPECT_TRUE(Env::FollowsGlobalPitch(2));
    EXPECT_TRUE(Env::FollowsGlobalPitch(3));
    EXPECT_TRUE(Env::Is3D(2));
    EXPECT_FALSE(Env::Is3D(3));
    EXPECT_EQ(6, Env::GetCapacity(2));
    EXPECT_TRUE(Env::CanAcceptSound(3));
    log_.Clear();
    // One call logs two lines, the first from the bus lookup and the second from the check itself,
    // so the exact text also fixes their order.
    EXPECT_FALSE(Env::CanAcceptSound(9));
    EXPECT_EQ("[sd][Driver] Invalid Bus (Number: 9)\n[sd][Driver] Bus[9] does not exist.\n", log_.Text());
}

TEST_F(SoundEnvironmentTest, TheDeviceDecidesTheMasteringChannels) {
    struct Case {
        std::uint32_t deviceChannels;
        std::int32_t mastering;
    };
    // Two and eight channels are kept as they are, while a six-channel device gets a mastering
    // voice of eight.
    for (const Case c : {Case{2, 2}, Case{8, 8}, Case{6, 8}}) {
        SCOPED_TRACE(c.deviceChannels);
        plat::audio::DeviceDetails d;
        d.role = plat::audio::kRoleGame;
        d.channels = c.deviceChannels;
        d.sampleRate = 48000;
        // Devices must be in place before the engine and the graph are made, since the channel
        // count is settled at creation.
        rig::setDevices({d});
        const Driver::ConfigReader config(kThreeBuses);
        ASSERT_TRUE(AudioXA2::Create(config));
        Env::Create(config);
        EXPECT_EQ(c.mastering, Env::GetMasteringChannels());
        ASSERT_NE(nullptr, AudioXA2::GetMasteringVoice());
        // The voice is asked as well as the environment, so a stored number that differs from the
        // real voice would show.
        EXPECT_EQ(std::uint32_t(c.mastering), AudioXA2::GetMasteringVoice()->getDetails().inputChannels);
        EXPECT_EQ(48000u, AudioXA2::GetMasteringVoice()->getDetails().inputSampleRate);
        ASSERT_NE(nullptr, AudioXA2::GetDownmixVoice());
        // The downmix voice takes eight channels for each device here. The effect in its chain
        // brings them down to 2 or 6.
        EXPECT_EQ(8u, AudioXA2::GetDownmixVoice()->getDetails().inputChannels);
        // A stereo device gets the stereo downmix, an 8-channel mastering voice the surround
        // encoder; each starts enabled in the downmix voice's chain.
        Driver::IEffect* output = c.mastering == 2 ? Env::GetStereoDownmixer() : Env::GetProLogicEncoder();
        Driver::IEffect* other = c.mastering == 2 ? Env::GetProLogicEncoder() : Env::GetStereoDownmixer();
        ASSERT_NE(nullptr, output);
        EXPECT_EQ(nullptr, other);
        EXPECT_FALSE(output->IsBypassed());
        // The encoder puts out 6 channels even though the mastering voice behind it has 8.
        EXPECT_EQ(c.mastering == 2 ? 2 : 6, output->GetOutputChannels());
        output->SetBypass(true);
        EXPECT_TRUE(output->IsBypassed());
        // Each case takes the whole graph down and ends with the null output chosen again, as in
        // SetUp, so the next device meets a new engine.
        Env::Destroy();
        EXPECT_EQ(nullptr, AudioXA2::GetMasteringVoice());
        EXPECT_EQ(nullptr, AudioXA2::GetDownmixVoice());
        Driver::XA2::testing::Reset();
        plat::audio::setOutput(plat::audio::Output::Null);
    }
}

TEST_F(SoundEnvironmentTest, SilentModeMakesTheMasterBusWithoutVoicesAndNoBuses) {
    struct Case {
        const char* name;
        rig::Call failing;
        const char* message;
    };
    // Each case makes a different step of the start fail, and both must end in the same silent
    // state.
    const Case cases[] = {
        {"no engine", rig::Call::CreateEngine, "[sd][Driver][XA2] Error: XAudio2Create."},
        {"no mastering voice", rig::Call::CreateMasteringVoice, "[sd][Driver][XA2] Error: CreateMasteringVoice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the two Create calls, which are the ones that run into the failure.
        rig::failCall(c.failing, plat::audio::kFail);
        log_.Clear();
        const Driver::ConfigReader config(kThreeBuses);
        AudioXA2::Create(config);
        Env::Create(config);
        EXPECT_TRUE(Logged(c.message));
        // The master bus must be there even without voices, as the volume and effect calls below
        // work on it.
        ASSERT_NE(nullptr, Env::GetMasterBus());
        EXPECT_EQ(nullptr, AudioXA2::GetMasteringVoice());
        EXPECT_EQ(0, Env::GetBusCount());
        EXPECT_EQ(nullptr, Env::GetBus(1));
        Env::SetMasterBusVolume(0.5f, 0);  // works without voices
        Env::UpdateEffects(16);
        Env::Destroy();
        Driver::XA2::testing::Reset();
        // Takes back the forced failure. The second case needs the engine to be made, or it would
        // log the engine's message instead of the mastering voice's.
        rig::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
    }
}

TEST_F(SoundEnvironmentTest, AMeterThatCannotBeMadeLeavesTheChainWithoutIt) {
    // Only the meter fails. The mastering voice and all three buses must still be made, with a log
    // line as the one sign of the loss.
    rig::failCall(rig::Call::CreateVolumeMeter, plat::audio::kFail);
    const Driver::ConfigReader config(kThreeBuses);
    ASSERT_TRUE(AudioXA2::Create(config));
    log_.Clear();
    Env::Create(config);
    EXPECT_NE(nullptr, AudioXA2::GetMasteringVoice());
    EXPECT_EQ(3, Env::GetBusCount());
    EXPECT_NE(std::string::npos, log_.Text().find("the volume meter cannot be made"));
}

TEST_F(SoundEnvironmentTest, MissingBusesAnswerTheirDefaultsAndEffectTablesAreEmpty) {
    const Driver::ConfigReader config(kThreeBuses);
    ASSERT_TRUE(AudioXA2::Create(config));
    Env::Create(config);
    // Buses 0 to 3 exist here, so 7 and -1 are missing ones. Such a query must answer false, zero
    // or null and not reach through a null bus. Exists is not a truth value: it gives 0 for a bus
    // that is there and -1 for one that is not.
    struct Case {
        const char* name;
        std::function<bool()> answersDefault;
    };
    const Case cases[] = {
        {"capacity", [] { return Env::GetCapacity(7) == 0; }},
        {"registered", [] { return Env::GetRegisteredCount(-1) == 0; }},
        {"3-D", [] { return !Env::Is3D(7); }},
        {"paused", [] { return !Env::IsPaused(7); }},
        {"static", [] { return !Env::IsStaticPaused(7); }},
        {"reverb send", [] { return Env::GetReverbSend(7) == 0.0f; }},
        {"volume", [] { return Env::GetVolume(7) == 0.0f; }},
        {"reverb mark", [] { return !Env::HasReverbMark(7); }},
        {"inconsequential", [] { return Env::FindMostInconsequentialSound(7, true) == 0; }},
        {"running", [] { return Env::GetRunningCount(7) == 0; }},
        {"pitch mark", [] { return !Env::FollowsGlobalPitch(7); }},
        {"exists", [] { return Env::Exists(7) == -1 && Env::Exists(3) == 0; }},
        {"reverb", [] { return Env::GetReverb(0) && !Env::GetReverb(1) && !Env::GetReverb(-1); }},
        {"effects", [] { return !Env::GetCompressor(0) && !Env::GetGranularSynthesizer(3) && !Env::GetGranularPitchShift(4); }},
        {"spare", [] { return !Env::GetSpareEffectA(0) && !Env::GetSpareEffectB(1); }},
        {"bus effects", [] { return !Env::GetBusEffect(0, 0) && !Env::GetBusEffect(3, 3) && !Env::GetBusEffect(0, 4) && !Env::GetBusEffect(4, 0); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.answersDefault()) << c.name;
    // Setting the volume of a missing bus must simply have no effect.
    Env::SetVolume(7, 0.5f, 0);
    // The fade volume is kept apart from the bus's own volume. The environment answers the own
    // volume, 1.0, while the bus answers the product, 1.0 * 0.5 = 0.5.
    Env::SetFadeVolume(2, 0.5f, 0);
    EXPECT_FLOAT_EQ(1.0f, Env::GetVolume(2));  // without the fade volume
    EXPECT_FLOAT_EQ(0.5f, Env::GetBus(2)->GetVolume());
    // The last argument marks the pause as static. With a time of 0 both the pause and the resume
    // take hold without an update in between.
    Env::Pause(2, 0, true);
    EXPECT_TRUE(Env::IsStaticPaused(2));
    Env::Resume(2, 0);
    EXPECT_FALSE(Env::IsPaused(2));
}

TEST_F(SoundEnvironmentTest, StringendoGettersAnswerTheConfiguredTablesAndTheLastEntryPastThem) {
    const Driver::ConfigReader config(
        "STRINGENDO_SETTING 2 1\nSTRINGENDO_VOLUMES 0.9 0.8 0.7 0.6\nSTRINGENDO_FADE_TIMES 100 200 300 400\nEND\n");
    // No engine is made in this test: the tables come from the configuration alone.
    Env::Create(config);
    EXPECT_EQ(2, Env::GetStringendoEffectIndex());
    // Levels count from 0, so level 3 is the last of the four entries. Levels 4 and 99 are held at
    // 0.6 and 400, and -1 at the first entry, 0.9 and 100.
    const struct {
        int level;
        float value;
        int fade;
    } cases[] = {{0, 0.9f, 100}, {2, 0.7f, 300}, {3, 0.6f, 400}, {4, 0.6f, 400}, {99, 0.6f, 400}, {-1, 0.9f, 100}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.value, Env::GetStringendoValue(c.level)) << c.level;
        EXPECT_EQ(c.fade, Env::GetStringendoFadeTime(c.level)) << c.level;
    }
    Env::Destroy();
    // Destroy must drop the tables, or the next configuration without these lines would inherit
    // them.
    EXPECT_EQ(-1, Env::GetStringendoEffectIndex());  // the defaults again
    EXPECT_EQ(0.0f, Env::GetStringendoValue(1));
}

TEST_F(SoundEnvironmentTest, DumpBusesLogsTheHeaderAndEveryBus) {
    // There is no MAX_SOUND line, so the master bus falls back to 64. Bus B asks for -1, which is
    // not taken as a capacity; the dump shows 4.
    const Driver::ConfigReader config("BUS A 4 2D\nBUS B -1 3D\nEND\n");
    ASSERT_TRUE(AudioXA2::Create(config));
    Env::Create(config);
    log_.Clear();
    Env::DumpBuses();
    const std::string text = log_.Text();
    EXPECT_EQ(0u, text.find("<< Bus Container >>\n[SD][DRIVER] Bus[00] max:64 snd_cnt:0 running:0\n"));
    EXPECT_NE(std::string::npos, text.find("[SD][DRIVER] Bus[01] max:4 snd_cnt:0 running:0\n"));
    EXPECT_NE(std::string::npos, text.find("[SD][DRIVER] Bus[02] max:4 snd_cnt:0 running:0\n"));
}

// One frame of the whole library on the null output.
class SoundFrameTest : public ::testing::Test {
protected:
    void SetUp() override { plat::audio::setOutput(plat::audio::Output::Null); }
    void TearDown() override {
        // The source voice sends to the mastering voice, so it must go before Shutdown takes the
        // engine down. It is still null if the test stopped before making it.
        if (source_) source_->destroy();
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        rig::reset();
    }
    // Samples are interleaved, so the walk starts at the channel and steps by the channel count:
    // channel 1 of a stereo quantum reads samples 1, 3, 5. An empty capture also gives 0, so
    // callers must first make sure that quanta ran.
    float Peak(int channel) {
        float p = 0.0f;
        for (const rig::Quantum& q : rig::capturedQuanta())
            for (std::size_t i = std::size_t(channel); i < q.samples.size(); i += q.channels) p = std::max(p, std::fabs(q.samples[i]));
        return p;
    }
    // Kept in the fixture so that TearDown can destroy the voice even when an ASSERT leaves the
    // test early.
    plat::audio::SourceVoice* source_ = nullptr;
    memtest::LogCapture log_;
};

TEST_F(SoundFrameTest, TheEngineStartsTheBusesExistAndAVoiceIsHeard) {
    // Set before the engine starts; from here on the test steps the output itself with runQuantum.
    rig::setGate(true);
    SoundSystem::Initialize(0, vireo::kDefaultSoundConfigurationText);
    ASSERT_FALSE(SoundSystem::IsSilentMode());
    ASSERT_NE(nullptr, Env::GetMasterBus());
    EXPECT_EQ(18, Env::GetBusCount());
    SoundSystem::UpdateVSYNC(16);

    std::vector<char> buffer(16384);
    Driver::TextBuilder text(buffer.data(), buffer.size());
    SoundSystem::GetSoundDriver()->WriteStatusReport(text);
    const std::string report = text.Text();
    EXPECT_NE(std::string::npos, report.find("BusCount= 18\nBus[0] 3D= 0 Rev=0 Pause= 0 SPause= 0 Vol= 1.000000 Play= 0/171 \n"
                                             "Bus[1] 3D= 0 Rev=0 Pause= 0 SPause= 0 Vol= 1.000000 Play= 0/5 \n"));
    EXPECT_NE(std::string::npos, report.find("Bus[17] 3D= 1 Rev=0 Pause= 0 SPause= 0 Vol= 1.000000 Play= 0/26 \n"));
    // The report lists numbers 0 to 17 with the master bus as the first, so Bus[17] is its last
    // line.
    EXPECT_EQ(std::string::npos, report.find("Bus[18]"));
    EXPECT_NE(std::string::npos, report.find("SoundCount = 0\n[Voice]\nUseVoice = \nVoiceCount = 0/171\n[XAudio]\ninitialized = 1\nsoundOfSilence = 0\n"));

    // A 440 Hz mono voice sent to the mastering voice at half volume.
    std::vector<std::int16_t> pcm(48000);
    // One second at 48000 Hz holds exactly 440 periods, so the buffer loops without a jump. The
    // sine reaches nearly full scale, which makes the expected peak equal to the voice's volume.
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = std::int16_t(std::lround(32767.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0)));
    plat::audio::Voice* master = AudioXA2::GetMasteringVoice();
    ASSERT_NE(nullptr, master);
    plat::audio::Voice* outs[] = {master};
    ASSERT_EQ(plat::audio::kOk, AudioXA2::GetEngine()->createSourceVoice(&source_, plat::audio::WaveFormat(), 2.0f, nullptr, {outs, 1}));
    // One source channel to two outputs at full level, so left and right must show the same peak.
    const float matrix[2] = {1.0f, 1.0f};
    ASSERT_EQ(plat::audio::kOk, source_->setOutputMatrix(master, 1, 2, matrix));
    ASSERT_EQ(plat::audio::kOk, source_->setVolume(0.5f));
    plat::audio::Buffer b;
    b.audioBytes = std::uint32_t(pcm.size() * 2);
    b.audioData = reinterpret_cast<const std::uint8_t*>(pcm.data());
    // Looping keeps the voice sounding through all the quanta below, so the later silence cannot
    // come from the buffer running out.
    b.loopCount = plat::audio::kLoopInfinite;
    ASSERT_EQ(plat::audio::kOk, source_->submitBuffer(b));
    ASSERT_EQ(plat::audio::kOk, source_->start());
    // These quanta let the start and the volume settle. They are cleared from the capture, and
    // only the next four are measured.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig::runQuantum());
    rig::clearCapture();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(rig::runQuantum());
    EXPECT_NEAR(0.5f, Peak(0), 1e-3f);
    EXPECT_NEAR(0.5f, Peak(1), 1e-3f);

    // The master bus volume silences the output.
    SoundSystem::GetSoundDriver()->SetMasterVolume(0.0f, 0);
    // Two quanta let the new volume pass through before the capture is cleared. The source still
    // plays, so an exact 0 shows that the master bus did the silencing.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(rig::runQuantum());
    rig::clearCapture();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig::runQuantum());
    EXPECT_EQ(0.0f, Peak(0));
    EXPECT_EQ(0.0f, Peak(1));
}

}  // namespace
