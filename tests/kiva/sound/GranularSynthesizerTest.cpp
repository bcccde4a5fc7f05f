// The granular synthesizer: the speed and the global pitch that follows it, the hold counter
// and the pitch-bend message, and the processor driven as the engine drives it (speed 1
// plays its input delayed, a slow speed keeps the input ring within its size and the output
// continuous, the mixing thread and Apply together).
#include <Kiva/Engine/Sd/Driver/XA2/GranularSynthesizerXA2.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
namespace XA2 = Driver::XA2;
namespace audio = plat::audio;
using Synth = XA2::XAPOGranularSynthesizer;

std::unique_ptr<XA2::GranularSynthesizerXA2> Make() {
    return std::unique_ptr<XA2::GranularSynthesizerXA2>(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver)
                                                           XA2::GranularSynthesizerXA2());
}

class GranularSynthesizerTest : public SoundFixture {};

TEST_F(GranularSynthesizerTest, SpeedIsClampedAndTheGlobalPitchFollowsIt) {
    auto s = Make();
    EXPECT_FALSE(s->GetInitialState());
    EXPECT_FALSE(s->IsBypassed());  // without a voice
    EXPECT_FLOAT_EQ(2400.0f, s->GetInputHop());
    s->SetParameter(1.5f, 0, 0);
    EXPECT_FLOAT_EQ(1.0f, s->Speed().GetValue());
    s->SetParameter(-1.0f, 0, 0);
    EXPECT_FLOAT_EQ(0.0f, s->Speed().GetValue());
    EXPECT_FLOAT_EQ(0.0f, s->GetInputHop());
    EXPECT_FLOAT_EQ(0.25f, driver_->GetGlobalPitch());  // the driver's lowest
    s->SetParameter(0.5f, 0, 0);
    EXPECT_FLOAT_EQ(1200.0f, s->GetInputHop());
    EXPECT_FLOAT_EQ(0.5f, driver_->GetGlobalPitch());
    s->SetParameter(1.0f, 0, 100);  // a fade: the pitch follows each update
    s->Update(50);
    EXPECT_FLOAT_EQ(0.75f, driver_->GetGlobalPitch());
    EXPECT_FLOAT_EQ(1800.0f, s->GetInputHop());
    s->SetParameter(2.0f, 1, 0);
    EXPECT_FLOAT_EQ(2.0f, s->Pitch().GetValue());
    EXPECT_FLOAT_EQ(1.0f, s->GetPitch());
    s->PitchBend(3);
    EXPECT_TRUE(Logged("[sd][Driver][XA2] pitch bend is not implemented."));
    s->BeginHold();
    EXPECT_EQ(1, s->GetProcessor()->holdCount.load());
    s->EndHold();
    EXPECT_EQ(0, s->GetProcessor()->holdCount.load());
    EXPECT_TRUE(s->IsDrained());
}

struct Driven {
    Synth* p = new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) Synth();
    std::uint32_t channels;
    explicit Driven(std::uint32_t c = 1) : channels(c) {
        const audio::LockedBuffer b{{audio::kFormatFloat, std::uint16_t(c), 48000, std::uint16_t(c * 4), 32}, 480};
        EXPECT_EQ(audio::kOk, p->lockForProcess(1, &b, 1, &b));
    }
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;
    ~Driven() { p->release(); }
    std::vector<float> Run(const std::vector<float>& in, audio::BufferFlag* flag = nullptr) {
        std::vector<float> out(in.size(), 7.0f);
        audio::ProcessBuffer i{const_cast<float*>(in.data()), audio::BufferFlag::Valid, std::uint32_t(in.size() / channels)};
        audio::ProcessBuffer o{out.data(), audio::BufferFlag::Valid, 0};
        p->process(1, &i, 1, &o, true);
        if (flag) *flag = o.flag;
        return out;
    }
};

std::vector<float> Ramp(std::size_t frames, std::size_t from) {
    std::vector<float> s(frames);
    for (std::size_t i = 0; i < frames; ++i) s[i] = float(std::sin(double(from + i) * 0.01));
    return s;
}

TEST(GranularSynthesizerProcessorTest, WindowAndSpeedOneGivesTheInputDelayed) {
    Driven d;
    EXPECT_FLOAT_EQ(0.0f, d.p->Window(0));
    EXPECT_NEAR(0.5f, d.p->Window(480), 1e-6);
    EXPECT_NEAR(0.5f - 0.5f * std::cos(959.0f * 3.1415927f / 960.0f), d.p->Window(960), 1e-6);
    EXPECT_NEAR(0.0f, d.p->Window(1919), 1e-6);
    std::vector<float> in, out;
    for (int b = 0; b < 40; ++b) {
        const std::vector<float> chunk = Ramp(480, std::size_t(b) * 480);
        in.insert(in.end(), chunk.begin(), chunk.end());
        audio::BufferFlag flag;
        const std::vector<float> o = d.Run(chunk, &flag);
        if (flag == audio::BufferFlag::Valid) out.insert(out.end(), o.begin(), o.end());
    }
    // Grains of 3,360 frames every 2,400 overlap by 960 where the edges sum to about 1: the
    // output stream starts once the first grain is made, and past the first grain's fade-in
    // it is the input stream again.
    ASSERT_GT(out.size(), 9600u);
    ASSERT_LT(out.size(), in.size());
    for (std::size_t i = 960; i < out.size(); ++i) ASSERT_NEAR(in[i], out[i], 2e-3) << i;
}

TEST(GranularSynthesizerProcessorTest, ASlowSpeedKeepsTheNewestInputAndAContinuousOutput) {
    Driven d(2);
    d.p->inputHop.store(1200);  // speed 0.5
    bool started = false;
    for (int b = 0; b < 1000; ++b) {  // ten seconds of 10 ms buffers
        std::vector<float> chunk(960);
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = float(std::sin(double(b * 480 + int(i / 2)) * 0.02));
        audio::BufferFlag flag;
        d.Run(chunk, &flag);
        ASSERT_LE(d.p->InputAvailable(), Synth::kRingFrames) << b;
        if (started) {
            ASSERT_EQ(audio::BufferFlag::Valid, flag) << "a gap at buffer " << b;
        }
        started = started || flag == audio::BufferFlag::Valid;
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(d.p->pending.load());  // more input waits than a hop of a different size takes
}

TEST(GranularSynthesizerProcessorTest, NineChannelsAreRefused) {
    Synth* p = new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) Synth();
    const audio::LockedBuffer nine{{audio::kFormatFloat, 9, 48000, 36, 32}, 480};
    EXPECT_EQ(audio::kFormatUnsupported, p->lockForProcess(1, &nine, 1, &nine));
    p->release();
}

TEST(GranularSynthesizerProcessorTest, TheMixingThreadAndApplyRunTogether) {
    auto s = Make();
    Synth* p = s->GetProcessor();
    const audio::LockedBuffer b{{audio::kFormatFloat, 1, 48000, 4, 32}, 480};
    ASSERT_EQ(audio::kOk, p->lockForProcess(1, &b, 1, &b));
    std::atomic<bool> done{false};
    std::thread mixer([&] {
        std::vector<float> in(480, 0.25f), out(480);
        for (int i = 0; i < 2000 && !done.load(); ++i) {
            audio::ProcessBuffer ib{in.data(), i % 3 ? audio::BufferFlag::Valid : audio::BufferFlag::Silent, 480};
            audio::ProcessBuffer ob{out.data(), audio::BufferFlag::Valid, 0};
            p->process(1, &ib, 1, &ob, true);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        s->SetSpeed(float(i % 10) / 10.0f, 0);
        s->Apply();
        s->BeginHold();
        s->EndHold();
        (void)s->IsDrained();
    }
    done.store(true);
    mixer.join();
    EXPECT_LE(p->InputAvailable(), Synth::kRingFrames);
}

}  // namespace
