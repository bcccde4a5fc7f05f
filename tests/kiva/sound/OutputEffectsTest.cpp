// The surround encoder and the stereo downmix: their processors driven as the engine drives
// them (the side delay through the queue, the gains and signs, the matrix, disabled copies),
// and the stereo downmix heard through the rig's capture on the default stereo output.
#include <Kiva/Engine/Sd/Driver/IEffect.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/Driver/XA2/MasterBusXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/OutputEffectsXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOPrologicIIz.h>

#include <cstring>
#include <string>

#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
namespace XA2 = Driver::XA2;
namespace audio = plat::audio;

// The format of interleaved 32-bit float samples, so a frame of 8 channels takes 32 bytes. The 960
// frames match the longest run made in this file.
audio::LockedBuffer Buffer(std::uint32_t channels, std::uint32_t rate = 48000) {
    return {{audio::kFormatFloat, std::uint16_t(channels), rate, std::uint16_t(channels * 4), 32}, 960};
}

// Holds one reference to a processor and gives it up with release, not delete; copying is deleted
// because two holders would release it twice. Lock has to come before Run, since it sets the
// channel counts that Run divides and allocates by.
template <class P>
struct Driven {
    P* p = new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) P();
    std::uint32_t in = 0, out = 0;
    Driven() = default;
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;
    ~Driven() { p->release(); }
    // The counts are stored even when the processor refuses the lock, so Run must not follow a
    // refused one.
    audio::Result Lock(std::uint32_t inChannels, std::uint32_t outChannels, std::uint32_t rate = 48000) {
        in = inChannels, out = outChannels;
        const audio::LockedBuffer i = Buffer(inChannels, rate), o = Buffer(outChannels, rate);
        return p->lockForProcess(1, &i, 1, &o);
    }
    // Output frames for the input frames; untouched output samples stay NaN-free markers (7).
    std::vector<float> Run(const std::vector<float>& input, bool valid = true, bool enabled = true,
                           audio::BufferFlag* flag = nullptr) {
        const std::uint32_t frames = std::uint32_t(input.size() / in);
        // Prefilled with 7, a value the expected results never contain, so a sample the processor
        // left alone can be told from one it set to zero.
        std::vector<float> output(std::size_t(frames) * out, 7.0f);
        // The buffer structure wants a mutable pointer, hence the cast on the const input.
        audio::ProcessBuffer i{const_cast<float*>(input.data()), valid ? audio::BufferFlag::Valid : audio::BufferFlag::Silent,
                               frames};
        // The output starts with 0 valid frames; the processor has to report the input's frame
        // count whether it is enabled, disabled or given silence.
        audio::ProcessBuffer o{output.data(), audio::BufferFlag::Valid, 0};
        p->process(1, &i, 1, &o, enabled);
        EXPECT_EQ(frames, o.validFrames);
        if (flag) *flag = o.flag;
        return output;
    }
};

// Eight channels whose side samples count up from base, the others fixed.
std::vector<float> Surround(std::uint32_t frames, float base) {
    // The left and right side ramps have different slopes and signs, so a wrong frame or swapped
    // sides change the expected values.
    std::vector<float> s(std::size_t(frames) * 8);
    for (std::uint32_t f = 0; f < frames; ++f) {
        float* x = &s[std::size_t(f) * 8];
        const float fixed[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.05f, -0.05f};
        std::memcpy(x, fixed, sizeof fixed);
        x[6] = base + float(f) * 1e-4f;   // side left
        x[7] = -base - float(f) * 2e-4f;  // side right
    }
    return s;
}

// The back pair the encoder should give for a frame with these delayed sides.
void ExpectBacks(const float* out, float sl, float sr, const char* what, std::uint32_t frame) {
    // The 0.05 and -0.05 are the frame's own back samples, which are not delayed. With sides 0.1
    // and -0.1 the back left is 0.05 + 0.06165 - 0.03467 = 0.07698. The right back subtracts both
    // sides: -0.05 + 0.06165 - 0.03467 = -0.02302.
    EXPECT_FLOAT_EQ(0.05f + 0.6165f * sl + 0.3467f * sr, out[4]) << what << " frame " << frame;
    EXPECT_FLOAT_EQ(-0.05f - 0.6165f * sr - 0.3467f * sl, out[5]) << what << " frame " << frame;
}

TEST(SurroundEncoderTest, SidesComeOutOfTheBacksTenMillisecondsLater) {
    Driven<XA2::XAPOPrologicIIz> d;
    ASSERT_EQ(audio::kOk, d.Lock(8, 6));
    // Ten milliseconds at 48000 frames per second are 480 frames, so the first two runs are
    // exactly one delay long.
    ASSERT_EQ(480u, d.p->GetDelay());
    const std::vector<float> first = Surround(480, 0.1f), second = Surround(480, 0.5f);
    const std::vector<float> a = d.Run(first);
    for (std::uint32_t f = 0; f < 480; f += 97) ExpectBacks(&a[f * 6], 0.0f, 0.0f, "first", f);  // the queue starts zeroed
    const std::vector<float> b = d.Run(second);
    for (std::uint32_t f = 0; f < 480; ++f) {
        // The front and low-frequency samples pass through undelayed; it is the sides alone that
        // go through the queue.
        EXPECT_FLOAT_EQ(0.1f, b[f * 6]);
        EXPECT_FLOAT_EQ(0.4f, b[f * 6 + 3]);
        ExpectBacks(&b[f * 6], first[f * 8 + 6], first[f * 8 + 7], "second", f);
    }
    // Half a delay: the oldest 240 queued samples come out; the queue keeps the other 240
    // followed by the new ones.
    const std::vector<float> half = Surround(240, 0.9f);
    const std::vector<float> c = d.Run(half);
    for (std::uint32_t f = 0; f < 240; f += 13) ExpectBacks(&c[f * 6], second[f * 8 + 6], second[f * 8 + 7], "half", f);
    // History is ordered oldest first: after the half run, samples 240 to 479 of the second buffer
    // are at the front and the 240 new ones follow them.
    for (std::uint32_t i = 0; i < 240; ++i) {
        EXPECT_EQ(second[(240 + i) * 8 + 6], d.p->History(0)[i]);
        EXPECT_EQ(half[i * 8 + 7], d.p->History(1)[240 + i]);
    }
    // A buffer longer than the delay takes its own earlier frames after the queue.
    const std::vector<float> longer = Surround(960, 0.2f);
    const std::vector<float> e = d.Run(longer);
    // The three frames come from the three sources in turn. Frame 0 is the queue's oldest sample,
    // frame 240 of the second buffer. Frame 300 is 60 frames into the half buffer. Frame 700 lies
    // past the 480 queued ones and takes frame 700 - 480 = 220 of this same buffer.
    ExpectBacks(&e[0], second[240 * 8 + 6], second[240 * 8 + 7], "long", 0);
    ExpectBacks(&e[300 * 6], half[60 * 8 + 6], half[60 * 8 + 7], "long", 300);
    ExpectBacks(&e[700 * 6], longer[220 * 8 + 6], longer[220 * 8 + 7], "long", 700);
}

TEST(SurroundEncoderTest, DisabledDropsTheSidesAndSilentWritesNothing) {
    Driven<XA2::XAPOPrologicIIz> d;
    // The delay follows the rate: 10 ms at 44100 are 441 frames.
    ASSERT_EQ(audio::kOk, d.Lock(8, 6, 44100));
    EXPECT_EQ(441u, d.p->GetDelay());
    const std::vector<float> in = Surround(4, 0.3f);
    // Disabled, the processor copies the first six of the eight channels unchanged, so the backs
    // carry no trace of the sides.
    const std::vector<float> out = d.Run(in, true, false);
    for (std::uint32_t f = 0; f < 4; ++f)
        for (std::uint32_t c = 0; c < 6; ++c) EXPECT_EQ(in[f * 8 + c], out[f * 6 + c]);
    audio::BufferFlag flag = audio::BufferFlag::Valid;
    // Silent input is passed on as a flag and the samples are not written. A reader must go by the
    // flag, as the buffer still holds what was there before.
    const std::vector<float> silent = d.Run(in, false, true, &flag);
    EXPECT_EQ(audio::BufferFlag::Silent, flag);
    for (float v : silent) EXPECT_EQ(7.0f, v);
    // Locked again: new histories of the new length, zeroed.
    ASSERT_EQ(audio::kOk, d.Lock(8, 6, 48000));
    EXPECT_EQ(480u, d.p->GetDelay());
    EXPECT_EQ(0.0f, d.p->History(0)[479]);
    // Six input channels carry no sides to encode and are refused.
    EXPECT_EQ(audio::kFormatUnsupported, d.Lock(6, 6));
}

TEST(StereoDownmixTest, MatrixPerInputChannel) {
    struct Case {
        std::uint32_t channel;
        float left, right;
    };
    // One input channel at a time is set to 1, which reads the matrix column by column. Front,
    // centre and back weights add up to 0.4142 + 0.2929 + 0.2929 = 1, so full-scale input stays at
    // full scale. The low-frequency channel is left out.
    const Case cases[] = {{0, 0.4142f, 0.0f}, {1, 0.0f, 0.4142f}, {2, 0.2929f, 0.2929f},
                          {3, 0.0f, 0.0f},    {4, 0.2929f, 0.0f}, {5, 0.0f, 0.2929f}};
    // With four outputs the extra two must be written as zeros; the marker value 7 would show if
    // they were skipped.
    for (std::uint32_t outputs : {2u, 4u}) {
        Driven<XA2::XAPOStereoMixdown> d;
        ASSERT_EQ(audio::kOk, d.Lock(6, outputs));
        for (const Case& k : cases) {
            std::vector<float> in(6, 0.0f);
            in[k.channel] = 1.0f;
            const std::vector<float> out = d.Run(in);
            EXPECT_FLOAT_EQ(k.left, out[0]) << "input " << k.channel;
            EXPECT_FLOAT_EQ(k.right, out[1]) << "input " << k.channel;
            for (std::uint32_t c = 2; c < outputs; ++c) EXPECT_EQ(0.0f, out[c]);
        }
    }
    // Channels past the sixth are ignored.
    Driven<XA2::XAPOStereoMixdown> eight;
    ASSERT_EQ(audio::kOk, eight.Lock(8, 2));
    const std::vector<float> out = eight.Run({0, 0, 0, 0, 0, 0, 1.0f, 1.0f});
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(0.0f, out[1]);
}

TEST(StereoDownmixTest, DisabledCopiesTheCommonChannels) {
    Driven<XA2::XAPOStereoMixdown> d;
    ASSERT_EQ(audio::kOk, d.Lock(6, 2));
    // Two frames of six channels: each output frame is the first two samples of its input frame,
    // without any mixing.
    const std::vector<float> out = d.Run({0.5f, -0.5f, 1, 1, 1, 1, 0.25f, 0.75f, 1, 1, 1, 1}, true, false);
    EXPECT_EQ((std::vector<float>{0.5f, -0.5f, 0.25f, 0.75f}), out);
}

TEST(OutputEffectTest, SlotsBeforeAndAfterAttach) {
    std::unique_ptr<XA2::StereoDownmixerXA2> stereo(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::StereoDownmixerXA2(2));
    std::unique_ptr<XA2::StereoDownmixerXA2> other(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::StereoDownmixerXA2(6));
    std::unique_ptr<XA2::ProLogicIIzXA2> encoder(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::ProLogicIIzXA2());
    // The downmixer built for 2 channels starts switched on, the one built for 6 starts switched
    // off.
    EXPECT_TRUE(stereo->GetInitialState());
    EXPECT_FALSE(other->GetInitialState());
    EXPECT_EQ(2, stereo->GetOutputChannels());
    EXPECT_TRUE(encoder->GetInitialState());
    EXPECT_EQ(6, encoder->GetOutputChannels());
    for (Driver::IEffect* e : {static_cast<Driver::IEffect*>(stereo.get()), static_cast<Driver::IEffect*>(encoder.get())}) {
        // An effect that is not yet in a voice's chain reads as bypassed, yet its processor
        // already exists. The calls that follow have to cope with there being no voice.
        EXPECT_TRUE(e->IsBypassed());  // without a voice
        EXPECT_NE(nullptr, e->GetXAPO());
        e->SetBypass(false);  // nothing to reach
        e->SetParameter(1.0f, 0, 0);
        e->Update(10);
    }
}

// The default stereo device: the downmix voice's chain holds the stereo downmix.
class StereoDownmixOutputTest : public SoundFixture {
protected:
    // Six output channels on a stereo device are what bring the downmix into the chain.
    const char* Config() const override { return "MAX_SOUND 4\nOUTPUT_CHANNELS 6\nBUS A 2 2D\nEND\n"; }
};

TEST_F(StereoDownmixOutputTest, SwitchingTheDownmixOffPassesTheFrontPairOnly) {
    Driver::IEffect* downmix = Driver::SoundEnvironment::GetStereoDownmixer();
    ASSERT_NE(nullptr, downmix);
    // The fixture sends voices to the mastering voice: feed the downmix voice directly.
    audio::Engine* engine = Driver::XA2::AudioXA2::GetEngine();
    ASSERT_TRUE(rig::runQuantum());
    // A 6-channel source of constants on each channel, sent to the downmix voice.
    auto* master = static_cast<Driver::XA2::MasterBusXA2*>(Driver::SoundEnvironment::GetMasterBus());
    audio::Voice* downmixVoice = master->GetDownmixVoice();
    ASSERT_NE(nullptr, downmixVoice);
    audio::WaveFormat format;
    format.formatTag = audio::kFormatFloat;
    format.channels = 6;
    format.samplesPerSec = 48000;
    format.blockAlign = 24;
    format.bitsPerSample = 32;
    format.avgBytesPerSec = 48000 * 24;
    // A different constant on each channel, so the two captured samples show which channels were
    // mixed and with what weights.
    const float frame[6] = {0.5f, 0.25f, 0.2f, 0.9f, 0.1f, 0.3f};
    std::vector<float> data(4800 * 6);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = frame[i % 6];
    audio::SourceVoice* source = nullptr;
    audio::Voice* const sends[] = {downmixVoice};
    ASSERT_EQ(audio::kOk, engine->createSourceVoice(&source, format, 2.0f, nullptr, {sends, 1}));
    // The identity matrix sends each source channel to the same channel of the downmix voice, so
    // the processor sees the frame as written above.
    float identity[6 * 6] = {};
    for (int c = 0; c < 6; ++c) identity[c * 6 + c] = 1.0f;
    source->setOutputMatrix(downmixVoice, 6, 6, identity);
    audio::Buffer b;
    b.audioBytes = std::uint32_t(data.size() * sizeof(float));
    // The source is handed a pointer into data, which therefore has to stay unchanged until the
    // source is destroyed at the end of the test.
    b.audioData = reinterpret_cast<const std::uint8_t*>(data.data());
    b.loopCount = audio::kLoopInfinite;
    ASSERT_EQ(audio::kOk, source->submitBuffer(b));
    ASSERT_EQ(audio::kOk, source->start());
    // The last stereo frame captured so far. Because the input is constant, one frame taken after
    // the start has settled is enough.
    auto last = [] {
        const auto q = rig::capturedQuanta();
        return q.empty() ? std::vector<float>{} : std::vector<float>(q.back().samples.end() - 2, q.back().samples.end());
    };
    // Several quanta, so that the captured frame lies past the start of the source and, further
    // down, past the switch.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(rig::runQuantum());
    const std::vector<float> on = last();
    ASSERT_EQ(2u, on.size());
    driver_->SetStereoDownmixEnabled(false);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(rig::runQuantum());
    const std::vector<float> off = last();
    ASSERT_EQ(2u, off.size());
    // The mastering voice runs at the device's rate: the rate change scales the constants by
    // one factor, the same for every channel and both states.
    const float scale = off[0] / 0.5f;
    // Guards the checks below: if nothing were heard, the scale would be 0 and every scaled
    // expectation would match silence.
    EXPECT_GT(scale, 0.5f);
    EXPECT_NEAR(0.25f * scale, off[1], 1e-4);
    // Before scaling, the left is 0.2071 + 0.0586 + 0.0293 = 0.2950 and the right comes to 0.2500.
    // The large 0.9 on the low-frequency channel appears in neither.
    EXPECT_NEAR((0.4142f * 0.5f + 0.2929f * 0.2f + 0.2929f * 0.1f) * scale, on[0], 1e-4);
    EXPECT_NEAR((0.4142f * 0.25f + 0.2929f * 0.2f + 0.2929f * 0.3f) * scale, on[1], 1e-4);
    // The source is removed while the engine and the samples it plays still exist.
    source->stop();
    source->destroy();
}

// The driver's switches reach the encoder and the downmixer in their voice's chain, and the
// status report shows their state; a switch without its effect does nothing and reads false.
std::string Report(Driver::SoundDriver* driver) {
    // The builder writes into this fixed buffer, and the returned string is a copy that outlives
    // it.
    std::vector<char> buffer(16384);
    Driver::TextBuilder text(buffer.data(), buffer.size());
    driver->WriteStatusReport(text);
    return text.Text();
}

TEST_F(StereoDownmixOutputTest, TheDriverSwitchesTheDownmixAndHasNoEncoder) {
    Driver::IEffect* downmix = Driver::SoundEnvironment::GetStereoDownmixer();
    ASSERT_NE(nullptr, downmix);
    EXPECT_TRUE(driver_->IsStereoDownmixEnabled());
    // The three lines are matched as one string, so their order in the report counts as well as
    // their values.
    EXPECT_NE(std::string::npos, Report(driver_).find("PLIIzEnable= 0\nbusPLIIzEnable= 0\nStereoDownmixEnable= 1\n"));
    driver_->SetStereoDownmixEnabled(false);
    // Enabled at the driver is the opposite of bypassed at the effect; both are checked to show
    // that the switch reaches the chain.
    EXPECT_TRUE(downmix->IsBypassed());
    EXPECT_FALSE(driver_->IsStereoDownmixEnabled());
    EXPECT_NE(std::string::npos, Report(driver_).find("StereoDownmixEnable= 0\n"));
    driver_->SetStereoDownmixEnabled(true);
    EXPECT_FALSE(downmix->IsBypassed());
    EXPECT_TRUE(driver_->IsStereoDownmixEnabled());

    ASSERT_EQ(nullptr, Driver::SoundEnvironment::GetProLogicEncoder());
    // There is no encoder in this chain, so switching it on has no effect and must still read back
    // as off.
    driver_->SetProLogicEncodingEnabled(true);
    EXPECT_FALSE(driver_->IsProLogicEncodingEnabled());
}

class SurroundOutputTest : public SoundFixture {
protected:
    const char* Config() const override { return "MAX_SOUND 4\nOUTPUT_CHANNELS 8\nBUS A 2 2D\nEND\n"; }
    // Puts an 8-channel device at 48000 Hz in place of the default stereo one. Together with the 8
    // output channels above, this gives a chain with the encoder and without the downmix.
    void BeforeInitialize() override {
        audio::DeviceDetails d;
        d.role = audio::kRoleGame;
        d.channels = 8;
        d.sampleRate = 48000;
        rig::setDevices({d});
    }
};

TEST_F(SurroundOutputTest, TheDriverSwitchesTheEncoderAndHasNoDownmix) {
    Driver::IEffect* encoder = Driver::SoundEnvironment::GetProLogicEncoder();
    ASSERT_NE(nullptr, encoder);
    EXPECT_TRUE(driver_->IsProLogicEncodingEnabled());
    EXPECT_NE(std::string::npos, Report(driver_).find("PLIIzEnable= 1\nbusPLIIzEnable= 0\nStereoDownmixEnable= 0\n"));
    driver_->SetProLogicEncodingEnabled(false);
    EXPECT_TRUE(encoder->IsBypassed());
    EXPECT_FALSE(driver_->IsProLogicEncodingEnabled());
    driver_->SetProLogicEncodingEnabled(true);
    EXPECT_TRUE(driver_->IsProLogicEncodingEnabled());
    // One quantum is run with the encoder switched on again, so its processing also happens inside
    // the real voice chain.
    ASSERT_TRUE(rig::runQuantum());

    ASSERT_EQ(nullptr, Driver::SoundEnvironment::GetStereoDownmixer());
    driver_->SetStereoDownmixEnabled(true);
    EXPECT_FALSE(driver_->IsStereoDownmixEnabled());
}

}  // namespace
