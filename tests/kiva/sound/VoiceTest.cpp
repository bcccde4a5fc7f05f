// Voices and the voice pool on the null output, one quantum at a time through the rig's gate
// (time-bounded): entries from banks built by the fixture writer, ADPCM made and decoded by
// sox, refusals of damaged entries, the pool's stealing and release fades.
#include <Kiva/Engine/Sd/Driver/IEffect.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/Driver/VoicePool.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/FilterXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/VoiceXA2.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"
#include <writers/QzbWriter.h>

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
namespace VoicePool = Varn::Kiva::Engine::Sd::Driver::VoicePool;
namespace rig = plat::audio::testing;
using Driver::VoiceState;
using Driver::XA2::VoiceXA2;
using qzbtest::AudioSpec;
using qzbtest::Bytes;

namespace {

const char kConfig[] = "MAX_SOUND 3\nOUTPUT_CHANNELS 2\nBUS A 4 2D\nEND\n";

struct Owner : Driver::IVoiceOwner {
    std::int32_t GetLabel() const override { return 1003; }
    std::int32_t GetBusNumber() const override { return 1; }
};

// Audio entries in one bank image; Entry(i) is the i-th entry's head.
struct Entries {
    Bytes image;
    qzbtest::Layout layout;
    explicit Entries(const std::vector<AudioSpec>& audio) {
        qzbtest::BankSpec spec;
        qzbtest::SoundSpec s;
        s.tracks = {0};
        spec.sounds = {s};
        spec.tracks = {Bytes{0, 0, 0, 0}};
        spec.audio = audio;
        image = qzbtest::Build(spec, &layout);
    }
    const std::uint8_t* Entry(std::size_t i) const { return image.data() + layout.audio[i]; }
    const std::uint8_t* End() const { return image.data() + image.size(); }
    std::uint8_t* Head(std::size_t i) { return image.data() + layout.audio[i]; }
};

std::vector<std::int16_t> Tone(std::size_t n, double hz, double amplitude = 32767.0, double phase = M_PI / 3) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / 48000.0 + phase)));
    return s;
}

class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
        rig::setGate(true);
        SoundSystem::Initialize(0, kConfig);
        ASSERT_FALSE(SoundSystem::IsSilentMode());
        // The stereo downmix passes the front pair unchanged while disabled.
        ASSERT_NE(nullptr, Driver::SoundEnvironment::GetStereoDownmixer());
        Driver::SoundEnvironment::GetStereoDownmixer()->SetBypass(true);
    }
    void TearDown() override {
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        rig::reset();
    }
    VoiceXA2* Take() {
        auto* v = static_cast<VoiceXA2*>(VoicePool::Acquire());
        if (v) v->SetOwner(&owner_);
        return v;
    }
    void Run(int quanta) {
        for (int i = 0; i < quanta; ++i) ASSERT_TRUE(rig::runQuantum());
    }
    std::vector<float> Channel(int channel) {
        std::vector<float> out;
        for (const rig::Quantum& q : rig::capturedQuanta())
            for (std::size_t i = std::size_t(channel); i < q.samples.size(); i += q.channels) out.push_back(q.samples[i]);
        return out;
    }
    float Peak(int channel) {
        float p = 0.0f;
        for (float x : Channel(channel)) p = std::max(p, std::fabs(x));
        return p;
    }
    // Voices made from here send straight to the mastering voice (48 kHz) instead of the
    // downmix voice (44.1 kHz), so the capture holds their samples unresampled.
    void SendToTheMasteringVoice() { Driver::XA2::AudioXA2::SetDownmixVoice(nullptr); }
    bool Logged(const std::string& line) const { return log_.Text().find(line + "\n") != std::string::npos; }
    // Plays v from its start into the capture for that many quanta, both outputs at 1.
    void PlayCaptured(VoiceXA2* v, int quanta) {
        const float matrix[2] = {1.0f, 1.0f};
        v->SetOutputMatrix(1, matrix);
        rig::clearCapture();
        v->Play();
        Run(quanta);
    }
    Owner owner_;
    memtest::LogCapture log_;
};

TEST_F(VoiceTest, ThePoolHandsOutFreeVoicesThenStealsTheOldestReleasingOne) {
    ASSERT_EQ(3, VoicePool::GetCapacity());
    Entries e({qzbtest::PcmAudio(Tone(4800, 440), 1, 48000)});
    VoiceXA2* a = Take();
    VoiceXA2* b = Take();
    VoiceXA2* c = Take();
    ASSERT_TRUE(a && b && c);
    log_.Clear();
    EXPECT_EQ(nullptr, VoicePool::Acquire());
    EXPECT_TRUE(Logged("[sd][driver][voice] No Voice !!!!"));

    ASSERT_TRUE(c->SetAudioData(e.Entry(0), e.End(), false, false));
    c->SetReleaseTime(200);
    c->Play();
    VoicePool::Release(c);  // still sounding: it fades
    EXPECT_TRUE(VoicePool::IsReleasing(&owner_));
    std::vector<char> buffer(256);
    Driver::TextBuilder text(buffer.data(), buffer.size());
    VoicePool::WriteReport(text);
    EXPECT_STREQ("[Voice]\nUseVoice = 2 \nVoiceCount = 1/3\n", text.Text());
    EXPECT_EQ(c, VoicePool::Acquire());  // stolen: stopped and clean
    EXPECT_EQ(VoiceState::Idle, c->GetState());
    EXPECT_FALSE(VoicePool::IsReleasing(&owner_));

    VoicePool::Release(b);  // not sounding: straight back, the next one taken
    EXPECT_EQ(b, VoicePool::Acquire());

    log_.Clear();
    EXPECT_EQ(-1, VoicePool::Initialize(0));
    EXPECT_TRUE(Logged("ボイス数が0以下になってます"));
    EXPECT_EQ(0, VoicePool::GetCapacity());
}

TEST_F(VoiceTest, AVoiceIsHeardAtItsVolumeAndFadesOverItsReleaseTimeWhenGivenBack) {
    AudioSpec a = qzbtest::PcmAudio(Tone(48000, 440), 1, 48000);
    a.loopStart = 0, a.loopEnd = 47999;
    Entries e({a});
    VoiceXA2* v = Take();
    ASSERT_TRUE(v->SetAudioData(e.Entry(0), e.End(), false, false));
    EXPECT_EQ(VoiceState::Prepared, v->GetState());
    v->SetVolume(0.5f);
    PlayCaptured(v, 3);
    rig::clearCapture();
    Run(3);
    EXPECT_NEAR(0.5f, Peak(0), 1e-3f);
    EXPECT_NEAR(0.5f, Peak(1), 1e-3f);

    v->SetReleaseTime(100);
    VoicePool::Release(v);
    VoicePool::UpdateReleasing(50);  // half way: the fade scale is 0.5
    Run(2);
    rig::clearCapture();
    Run(2);
    EXPECT_NEAR(0.25f, Peak(0), 0.02f);
    VoicePool::UpdateReleasing(60);  // the fade has ended
    Run(2);
    rig::clearCapture();
    Run(2);
    EXPECT_EQ(0.0f, Peak(0));
    EXPECT_TRUE(VoicePool::IsReleasing(&owner_));
    VoicePool::UpdateReleasing(16);  // stopped
    VoicePool::UpdateReleasing(16);  // and back in the pool
    EXPECT_FALSE(VoicePool::IsReleasing(&owner_));
    EXPECT_EQ(VoiceState::Idle, v->GetState());
}

TEST_F(VoiceTest, EndStopsALoopAtOnceAndLetsAOneShotPlayOut) {
    AudioSpec looped = qzbtest::PcmAudio(Tone(4800, 440), 1, 48000);
    looped.loopStart = 0, looped.loopEnd = 4799;
    Entries e({looped, qzbtest::PcmAudio(Tone(1200, 440), 1, 48000)});
    VoiceXA2* loop = Take();
    ASSERT_TRUE(loop->SetAudioData(e.Entry(0), e.End(), false, false));
    PlayCaptured(loop, 2);
    loop->End();
    EXPECT_EQ(VoiceState::Stopped, loop->GetState());

    VoiceXA2* once = Take();
    ASSERT_TRUE(once->SetAudioData(e.Entry(1), e.End(), false, false));
    PlayCaptured(once, 1);
    once->End();
    EXPECT_EQ(VoiceState::Ending, once->GetState());
    for (int i = 0; i < 20 && once->GetState() != VoiceState::Stopped; ++i) {
        Run(1);
        once->Update(10);
    }
    EXPECT_EQ(VoiceState::Stopped, once->GetState());
    EXPECT_GT(Peak(0), 0.9f);  // it sounded before it stopped
}

TEST_F(VoiceTest, APcmSeekRendersTheSamplesFromThatTime) {
    std::vector<std::int16_t> pcm(48000);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = std::int16_t((i * 7919) % 60000 - 30000);  // no repeats nearby
    Entries e({qzbtest::PcmAudio(pcm, 1, 48000), [&] {
                   AudioSpec zero = qzbtest::PcmAudio(pcm, 1, 48000);
                   zero.format = 0;
                   return zero;
               }()});
    SendToTheMasteringVoice();
    VoiceXA2* v = Take();
    ASSERT_TRUE(v->SetAudioData(e.Entry(0), e.End(), false, false));
    log_.Clear();
    ASSERT_TRUE(v->Seek(500));
    EXPECT_TRUE(Logged("[Sound]seek 500 1003"));
    PlayCaptured(v, 6);
    const std::vector<float> out = Channel(0);
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0.0f) ++first;
    ASSERT_LT(first + 2400, out.size());
    for (std::size_t i = 0; i < 2400; ++i) ASSERT_EQ(float(pcm[24000 + i]) / 32768.0f, out[first + i]) << i;

    VoiceXA2* zero = Take();
    ASSERT_TRUE(zero->SetAudioData(e.Entry(1), e.End(), false, false));
    log_.Clear();
    EXPECT_FALSE(zero->Seek(100));
    EXPECT_TRUE(Logged("[sd][driver][xa2] seek not support"));
    EXPECT_TRUE(zero->Seek(0));
}

// sox makes an MS ADPCM file and decodes it; the voice renders nearly the same samples.
TEST_F(VoiceTest, AnMsAdpcmEntryMadeBySoxRendersAsSoxDecodesIt) {
    char folder[] = "/tmp/voicetestXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string dir = folder;
    ASSERT_EQ(0, std::system(("sox -n -r 48000 -c 1 -b 16 " + dir + "/tone.wav synth 0.2 sine 440 vol 0.7").c_str()));
    ASSERT_EQ(0, std::system(("sox " + dir + "/tone.wav -e ms-adpcm " + dir + "/adpcm.wav").c_str()));
    ASSERT_EQ(0, std::system(("sox " + dir + "/adpcm.wav -e signed -b 16 " + dir + "/decoded.wav").c_str()));
    const AudioSpec adpcm = qzbtest::WaveAudio(dir + "/adpcm.wav");
    const AudioSpec decoded = qzbtest::WaveAudio(dir + "/decoded.wav");
    std::system(("rm -rf " + dir).c_str());
    ASSERT_EQ(12, adpcm.format);
    ASSERT_EQ(1, decoded.format);
    Entries e({adpcm});
    SendToTheMasteringVoice();
    VoiceXA2* v = Take();
    ASSERT_TRUE(v->SetAudioData(e.Entry(0), e.End(), false, false));
    PlayCaptured(v, 25);
    const std::vector<float> out = Channel(0);
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0.0f) ++first;
    const std::size_t n = decoded.data.size() / 2;
    ASSERT_LE(first + n, out.size() + 1);
    double worst = 0, total = 0;
    std::size_t compared = 0;
    // The first decoded sample may be 0, so the start is found from the first non-zero one.
    std::size_t lead = 0;
    while (lead < n && decoded.data[2 * lead] == 0 && decoded.data[2 * lead + 1] == 0) ++lead;
    for (std::size_t i = lead; i < n && first + i - lead < out.size(); ++i, ++compared) {
        const std::int16_t s = std::int16_t(decoded.data[2 * i] | decoded.data[2 * i + 1] << 8);
        const double d = std::fabs(double(s) / 32768.0 - double(out[first + i - lead]));
        worst = std::max(worst, d);
        total += d;
    }
    EXPECT_GT(compared, n - 600);
    // The mixer's decoder rounds the prediction toward zero where sox rounds it down, so where
    // the prediction is negative the two drift apart by a few dozen steps within a block.
    EXPECT_LT(worst, 4e-3);
    EXPECT_LT(total / double(compared), 2e-4);
}

// oggenc makes the entry and oggdec decodes it; the voice, refilled each quantum, renders it.
TEST_F(VoiceTest, AnOggEntryMadeByOggencRendersAsOggdecDecodesIt) {
    char folder[] = "/tmp/voiceoggXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string dir = folder;
    ASSERT_EQ(0, std::system(("sox -n -r 48000 -c 1 -b 16 " + dir + "/tone.wav synth 0.4 sine 440 vol 0.6").c_str()));
    ASSERT_EQ(0, std::system(("oggenc -Q -o " + dir + "/tone.ogg " + dir + "/tone.wav").c_str()));
    ASSERT_EQ(0, std::system(("oggdec -Q -o " + dir + "/decoded.wav " + dir + "/tone.ogg").c_str()));
    const AudioSpec ogg = qzbtest::OggAudio(dir + "/tone.ogg");
    const AudioSpec decoded = qzbtest::WaveAudio(dir + "/decoded.wav");
    std::system(("rm -rf " + dir).c_str());
    ASSERT_EQ(1, decoded.format);
    ASSERT_EQ(1u, ogg.channels);
    ASSERT_EQ(48000u, ogg.sampleRate);
    Entries e({ogg});
    SendToTheMasteringVoice();
    VoiceXA2* v = Take();
    ASSERT_TRUE(v->SetAudioData(e.Entry(0), e.End(), false, false));
    const float matrix[2] = {1.0f, 1.0f};
    v->SetOutputMatrix(1, matrix);
    rig::clearCapture();
    v->Play();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(rig::runQuantum());
        v->Update(10);
    }
    const std::vector<float> out = Channel(0);
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0.0f) ++first;
    const std::size_t n = decoded.data.size() / 2;
    std::size_t lead = 0;
    while (lead < n && decoded.data[2 * lead] == 0 && decoded.data[2 * lead + 1] == 0) ++lead;
    ASSERT_LT(first + (n - lead), out.size());
    double worst = 0;
    for (std::size_t i = lead; i < n; ++i) {
        const std::int16_t s = std::int16_t(decoded.data[2 * i] | decoded.data[2 * i + 1] << 8);
        worst = std::max(worst, std::fabs(double(s) / 32768.0 - double(out[first + i - lead])));
    }
    EXPECT_LE(worst, 1.0 / 32768.0 + 1e-7);
    // The data ran out: the voice stopped at the end of its stream.
    EXPECT_EQ(VoiceState::Stopped, v->GetState());
}

TEST_F(VoiceTest, RefusedAndDamagedEntriesLeaveAnIdleVoice) {
    const std::vector<std::int16_t> pcm = Tone(480, 440);
    AudioSpec base = qzbtest::PcmAudio(pcm, 1, 48000);
    // An ADPCM format header as sox writes one: tag 2, mono, 48 kHz, block 256, 4 bits,
    // 32 extra bytes: 500 samples per block, 7 coefficient pairs.
    AudioSpec adpcm;
    adpcm.format = 12;
    adpcm.sampleRate = 48000;
    adpcm.formatHeader.assign(50, 0);
    qzbtest::Put16(adpcm.formatHeader, 0, 2);
    qzbtest::Put16(adpcm.formatHeader, 2, 1);
    qzbtest::Put32(adpcm.formatHeader, 4, 48000);
    qzbtest::Put32(adpcm.formatHeader, 8, 24000);
    qzbtest::Put16(adpcm.formatHeader, 12, 256);
    qzbtest::Put16(adpcm.formatHeader, 14, 4);
    qzbtest::Put16(adpcm.formatHeader, 16, 32);
    qzbtest::Put16(adpcm.formatHeader, 18, 500);
    qzbtest::Put16(adpcm.formatHeader, 20, 7);
    const std::int16_t coef[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
    for (int i = 0; i < 14; ++i) qzbtest::Put16(adpcm.formatHeader, 22 + 2 * std::size_t(i), std::uint16_t(coef[i]));
    adpcm.data.assign(512, 0);
    struct Case {
        const char* name;
        std::function<void(AudioSpec&)> make;
        std::function<void(Entries&)> damage;  // after building
        std::int32_t cut;                      // bytes taken off the image end
        const char* message;
    };
    auto none = [](Entries&) {};
    const Case cases[] = {
        {"empty", [](AudioSpec& a) { a.format = -1; }, none, 0, "[SD][DRIVER][XA2] 意図的に空のサウンドです→再生されません"},
        {"atrac3", [](AudioSpec& a) { a.format = 5; }, none, 0, "[SD][DRIVER][XA2] ATRAC3は使用できません→再生失敗"},
        {"oversize xma", [](AudioSpec& a) { a.format = 11; }, [](Entries& e) { qzbtest::Bytes& b = e.image; qzbtest::Put32(b, e.layout.audio[0], 0x7ff801); }, 0,
         "[SD][DRIVER][XA2] XMAは 8386560バイト以上のデータを扱えません→再生失敗"},
        {"2 GiB", [](AudioSpec&) {}, [](Entries& e) { qzbtest::Put32(e.image, e.layout.audio[0], 0x80000000u); }, 0,
         "[SD][DRIVER][XA2] XAudio2では 2147483648バイト以上のデータを扱えません→再生失敗"},
        {"data past the image", [](AudioSpec&) {}, none, 2, "[SD][DRIVER][XA2] the audio entry's data lies outside its bank [LABEL:1003]"},
        {"marker count past the table",
         [](AudioSpec& a) {
             a.aux.assign(28, 0);
             qzbtest::Put32(a.aux, 16, 3);  // three markers in room for two
         },
         none, 0, "[SD][DRIVER][XA2] the marker table lies outside its entry [LABEL:1003]"},
        {"sample rate 0", [](AudioSpec& a) { a.sampleRate = 0; }, none, 0, "GetWaveFormat Error"},
        {"sample rate 999", [](AudioSpec& a) { a.sampleRate = 999; }, none, 0, "GetWaveFormat Error"},
        {"block align 0", [&](AudioSpec& a) { a = adpcm; qzbtest::Put16(a.formatHeader, 12, 0); }, none, 0, "[SD][DRIVER][XA2] 不正なADPCMデータです"},
        {"samples per block 0", [&](AudioSpec& a) { a = adpcm; qzbtest::Put16(a.formatHeader, 18, 0); }, none, 0, "[SD][DRIVER][XA2] 不正なADPCMデータです"},
        {"coefficient count 6", [&](AudioSpec& a) { a = adpcm; qzbtest::Put16(a.formatHeader, 20, 6); }, none, 0, "[SD][DRIVER][XA2] 不正なADPCMデータです"},
        {"adpcm extra past its header", [&](AudioSpec& a) { a = adpcm; qzbtest::Put16(a.formatHeader, 16, 40); }, none, 0, "[SD][DRIVER][XA2] 不正なADPCMデータです"},
        // The block size and the samples per block must agree (the decoder would run on).
        {"samples per block beyond the block", [&](AudioSpec& a) { a = adpcm; qzbtest::Put16(a.formatHeader, 18, 501); }, none, 0, "[SD][DRIVER][XA2] 不正なADPCMデータです"},
        {"block smaller than its preamble", [&](AudioSpec& a) { a = adpcm; qzbtest::Put16(a.formatHeader, 12, 6); qzbtest::Put16(a.formatHeader, 18, 2); }, none, 0, "[SD][DRIVER][XA2] 不正なADPCMデータです"},
        {"stereo block of mono samples", [&](AudioSpec& a) { a = adpcm; qzbtest::Put16(a.formatHeader, 2, 2); }, none, 0, "[SD][DRIVER][XA2] 不正なADPCMデータです"},
        {"8 bits per sample", [&](AudioSpec& a) { a = adpcm; qzbtest::Put16(a.formatHeader, 14, 8); }, none, 0, "[SD][DRIVER][XA2] 不正なADPCMデータです"},
        {"xwma", [](AudioSpec& a) {
             a.format = 15;
             a.formatHeader.assign(40, 0);
             qzbtest::Put16(a.formatHeader, 0, 0x161);
             qzbtest::Put16(a.formatHeader, 2, 1);
             qzbtest::Put32(a.formatHeader, 4, 48000);
             qzbtest::Put16(a.formatHeader, 12, 2);
         },
         none, 0, "[sd][Driver][XA2] ERROR[88890008]: CreateSourceVoice() failed!! [LABEL]1003, [BUS]1"},
        {"unknown format", [](AudioSpec& a) { a.format = 3; }, none, 0, "[sd][Driver][XA2] Unknown Format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSpec a = base;
        c.make(a);
        Entries e({a});
        c.damage(e);
        VoiceXA2* v = Take();
        ASSERT_NE(nullptr, v);
        log_.Clear();
        // A cut ends the image that many bytes before the entry's data ends.
        const std::uint8_t* end = e.End();
        if (c.cut) {
            const std::size_t at = e.layout.audio[0];
            end = e.Entry(0) + 32 + qzbtest::Get32(e.image, at + 24) + qzbtest::Get32(e.image, at) - c.cut;
        }
        EXPECT_FALSE(v->SetAudioData(e.Entry(0), end, false, false));
        EXPECT_TRUE(Logged(c.message)) << log_.Text();
        EXPECT_EQ(VoiceState::Idle, v->GetState());
        EXPECT_EQ(nullptr, v->GetSourceVoice());
        VoicePool::Release(v);
    }
    // An intact ADPCM entry of the same header is taken.
    Entries good({adpcm});
    VoiceXA2* v = Take();
    EXPECT_TRUE(v->SetAudioData(good.Entry(0), good.End(), false, false));
}

TEST_F(VoiceTest, VoiceErrorsAreLoggedByCodeAndStopTheVoice) {
    Entries e({qzbtest::PcmAudio(Tone(4800, 440), 1, 48000)});
    const struct {
        plat::audio::Result code;
        const char* message;
    } cases[] = {
        {0x88960001u, "[SD][DRIVER][XA2] Voice Error 関数または引数が異常です"},
        {0x88960002u, "[SD][DRIVER][XA2] Voice Error XMAハードウェアデコードエラーです"},
        {0x88960003u, "[SD][DRIVER][XA2] Voice Error XAPOエフェクトの生成に失敗しました"},
        {0x88960004u, "[SD][DRIVER][XA2] Voice Error オーディオデバイスが使用不可になっています"},
        {0x80004005u, "[SD][DRIVER][XA2] Voice Error その他の"},
    };
    VoiceXA2* v = Take();
    for (const auto& c : cases) {
        ASSERT_TRUE(v->SetAudioData(e.Entry(0), e.End(), false, false));
        v->Play();
        log_.Clear();
        v->onVoiceError(nullptr, c.code);
        EXPECT_TRUE(Logged(c.message)) << c.message;
        EXPECT_TRUE(v->IsStopped());
    }
}

TEST_F(VoiceTest, NanLevelsAndModulatorIndexesOutsideOneToFourAreLogged) {
    Entries e({qzbtest::PcmAudio(Tone(4800, 440), 1, 48000)});
    VoiceXA2* v = Take();
    ASSERT_TRUE(v->SetAudioData(e.Entry(0), e.End(), false, false));
    log_.Clear();
    v->SetVolume(std::nanf(""));
    EXPECT_TRUE(Logged("[SD][DRIVER][XA2] ボリューム値が異常です!! [LABEL: 1003]"));
    EXPECT_FLOAT_EQ(1.0f, v->GetSourceVoice()->getVolume());
    for (std::int32_t index : {0, 5}) {
        log_.Clear();
        v->SetModulatorType(index, 1);
        EXPECT_TRUE(Logged("[SD][DRIVER][XA2] no modulator " + std::to_string(index)));
    }
    // A square wave on the volume at full depth: (1 + 1) x volume in its first half.
    v->SetModulatorType(1, 2);
    v->SetModulatorDepth(1, 1.0f, 0);
    v->SetModulatorPeriod(1, 100.0f, 0);
    EXPECT_EQ(100, v->GetModulatorPeriod(1));
    v->Update(10);
    EXPECT_FLOAT_EQ(2.0f, v->GetSourceVoice()->getVolume());
    v->Update(50);  // the second half
    EXPECT_FLOAT_EQ(0.0f, v->GetSourceVoice()->getVolume());
    v->AddModulatorDepth(1, 5.0f);
    EXPECT_FLOAT_EQ(1.0f, v->GetModulatorDepth(1));
}


// The listener manager pans (speaker layout 2 on this stereo device): the first float of the
// track's record is both the stereo width and the pan's minimum spread.
TEST_F(VoiceTest, AStereoVoicePansEachChannelByTheRecordsWidth) {
    SendToTheMasteringVoice();
    std::vector<std::int16_t> frames(2 * 48000);
    for (std::size_t i = 0; i < frames.size(); i += 2) frames[i] = 16384;  // left 0.5, right silent
    AudioSpec a = qzbtest::PcmAudio(frames, 2, 48000);
    a.loopStart = 0, a.loopEnd = 47999;
    Entries e({a});
    std::uint8_t record[16] = {};
    auto level = [&](VoiceXA2*, int channel) {
        rig::clearCapture();
        Run(3);
        return Peak(channel);
    };
    const float deg = float(M_PI / 180.0);
    struct Case {
        float width;
        float left, right;  // the output levels of the left source channel
    } cases[] = {
        // Full width: both channels at the centre, spread 1 puts 0.5 on every speaker of the
        // layout's four; the stereo output takes the back pair into its side at -3 dB.
        {1.0f, 0.5f * (0.5f + 0.5f * 0.70710678f), 0.5f * (0.5f + 0.5f * 0.70710678f)},
        // No width: the left channel at pan -0.3, 243 degrees, 18 degrees past front left.
        {0.0f, 0.5f * std::cos(18 * deg), 0.5f * std::sin(18 * deg)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        std::memcpy(record, &c.width, 4);
        VoiceXA2* v = Take();
        ASSERT_TRUE(v->SetAudioData(e.Entry(0), e.End(), false, false));
        v->Play();
        v->SetPanning(0.2f, 0.0f, 0.0f, record);
        EXPECT_NEAR(c.left, level(v, 0), 2e-3f);
        EXPECT_NEAR(c.right, level(v, 1), 2e-3f);
        v->Stop();
        VoicePool::Release(v);
    }
}

// A 6-channel device: a mono voice straight ahead lands on the front pair, to the right on the
// right front and back pair (speaker layout 2, 30 and 315 degrees around 0).
class SurroundVoiceTest : public VoiceTest {
protected:
    void SetUp() override {
        rig::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
        rig::setGate(true);
        plat::audio::DeviceDetails d;
        d.role = plat::audio::kRoleGame;
        d.channels = 6;
        d.sampleRate = 48000;
        rig::setDevices({d});
        SoundSystem::Initialize(0, "MAX_SOUND 3\nOUTPUT_CHANNELS 6\nBUS A 4 2D\nEND\n");
        ASSERT_FALSE(SoundSystem::IsSilentMode());
        ASSERT_EQ(6, SoundSystem::GetDeviceChannelCount());
    }
};

TEST_F(SurroundVoiceTest, AMonoVoiceIsPannedOntoTheSpeakersOfLayoutTwo) {
    SendToTheMasteringVoice();
    std::vector<std::int16_t> frames(48000, 16384);  // a constant 0.5
    AudioSpec a = qzbtest::PcmAudio(frames, 1, 48000);
    a.loopStart = 0, a.loopEnd = 47999;
    Entries e({a});
    std::uint8_t record[16] = {};
    const float deg = float(M_PI / 180.0);
    struct Case {
        const char* name;
        float panX;
        float out[6];  // front left, front right, centre, low frequency, back left, back right
    } cases[] = {
        {"ahead", 0.0f, {0.5f * 0.70710678f, 0.5f * 0.70710678f, 0, 0.5f * 0.3f, 0, 0}},
        {"right", 1.0f, {0, 0.5f * std::cos(54 * deg), 0, 0.5f * 0.3f, 0, 0.5f * std::sin(54 * deg)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceXA2* v = Take();
        ASSERT_TRUE(v->SetAudioData(e.Entry(0), e.End(), false, false));
        v->Play();
        v->SetPanning(c.panX, 0.0f, 0.0f, record);
        Run(2);
        rig::clearCapture();
        Run(3);
        ASSERT_FALSE(rig::capturedQuanta().empty());
        for (int ch = 0; ch < 6; ++ch) EXPECT_NEAR(c.out[ch], Peak(ch), 2e-3f) << "channel " << ch;
        v->Stop();
        VoicePool::Release(v);
        Run(2);
    }
}

// A stereo device under a 6-channel configuration: voices send to the downmix voice of six
// channels, while their output matrices are given for the device's two. A level given for the
// device's left or right output lands on that front speaker of the downmix voice, which the
// stereo downmix (bypassed) passes on unchanged.
class SixChannelMixVoiceTest : public VoiceTest {
protected:
    void SetUp() override {
        rig::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
        rig::setGate(true);
        SoundSystem::Initialize(0, "MAX_SOUND 3\nOUTPUT_CHANNELS 6\nBUS A 4 2D\nEND\n");
        ASSERT_FALSE(SoundSystem::IsSilentMode());
        ASSERT_EQ(2, SoundSystem::GetDeviceChannelCount());
        ASSERT_NE(nullptr, Driver::SoundEnvironment::GetStereoDownmixer());
        Driver::SoundEnvironment::GetStereoDownmixer()->SetBypass(true);
    }
};

TEST_F(SixChannelMixVoiceTest, AMatrixForTheDevicesOutputsReachesTheSameSpeakersOfTheMix) {
    AudioSpec a = qzbtest::PcmAudio(Tone(48000, 440), 1, 48000);
    a.loopStart = 0, a.loopEnd = 47999;
    Entries e({a});
    struct Case {
        const char* name;
        float matrix[2];
        float left, right;
    } cases[] = {{"left", {1.0f, 0.0f}, 0.5f, 0.0f}, {"right", {0.0f, 1.0f}, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceXA2* v = Take();
        ASSERT_TRUE(v->SetAudioData(e.Entry(0), e.End(), false, false));
        v->SetVolume(0.5f);
        v->SetOutputMatrix(1, c.matrix);
        v->Play();
        Run(3);
        rig::clearCapture();
        Run(3);
        EXPECT_NEAR(c.left, Peak(0), 2e-2f);
        EXPECT_NEAR(c.right, Peak(1), 2e-2f);
        v->Stop();
        VoicePool::Release(v);
        Run(2);
    }
}

struct FilteredOwner : Owner {
    std::int32_t GetFilterType() const override { return 1; }  // a low-pass near 23 Hz
    void GetFilterParameters(float out[3]) const override { out[0] = 0.0f, out[1] = 1.4144272f, out[2] = 1.0f; }
};

TEST_F(VoiceTest, SetFilterReplacesTheKindOfTheVoicesFilter) {
    SendToTheMasteringVoice();
    AudioSpec a = qzbtest::PcmAudio(Tone(48000, 4000, 16384.0), 1, 48000);
    a.loopStart = 0, a.loopEnd = 47999;
    Entries e({a});
    FilteredOwner filtered;
    VoiceXA2* v = Take();
    v->SetOwner(&filtered);
    ASSERT_TRUE(v->SetAudioData(e.Entry(0), e.End(), false, false));
    ASSERT_NE(nullptr, v->GetFilterEffect());
    PlayCaptured(v, 4);
    rig::clearCapture();
    Run(4);
    EXPECT_LT(Peak(0), 0.01f);  // 4 kHz through the low-pass
    v->SetFilter(2, 0.0f, 1.4144272f, 1.0f);
    EXPECT_EQ(2, v->GetFilterEffect()->GetFilterType());
    Run(2);
    rig::clearCapture();
    Run(4);
    EXPECT_NEAR(0.5f, Peak(0), 0.03f);  // and through the high-pass
    v->Stop();
    VoicePool::Release(v);

    VoiceXA2* plain = Take();
    ASSERT_TRUE(plain->SetAudioData(e.Entry(0), e.End(), false, false));
    log_.Clear();
    plain->SetFilter(2, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(Logged("[sd][Driver][XA2] SetFilter: the voice was made without a filter [LABEL:1003]"));
    EXPECT_EQ(nullptr, plain->GetFilterEffect());
}

}  // namespace
