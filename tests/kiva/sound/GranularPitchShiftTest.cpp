// The granular pitch shift: its parameters and block, and the processor driven as the engine
// drives it (a shift of 1 passes the input, 2 halves a tone's frequency, delays stay inside
// the line for a grain rate of 0, more than eight channels are refused).
#include <Kiva/Engine/Sd/Driver/XA2/GranularPitchShiftXA2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace XA2 = Driver::XA2;
namespace audio = plat::audio;
using Driver::PitchShiftParameters;

// With no entry the effect starts at a shift of 1 and a grain rate of 10; with one it takes the
// shift from byte 16 and the grain rate from byte 20 of the entry.
std::unique_ptr<XA2::GranularPitchShiftXA2> Make(const std::uint8_t* entry = nullptr) {
    return std::unique_ptr<XA2::GranularPitchShiftXA2>(
        new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::GranularPitchShiftXA2(entry));
}

TEST(GranularPitchShiftTest, ParametersAndTheirBlock) {
    auto p = Make();
    EXPECT_TRUE(p->GetInitialState());
    EXPECT_TRUE(p->IsBypassed());  // without a voice
    EXPECT_FLOAT_EQ(1.0f, p->ShiftFactor().GetValue());
    // Grain rates are set per second but held per frame at 48,000 Hz, so the default 10 reads back
    // as 10 / 48000.
    EXPECT_FLOAT_EQ(10.0f / 48000.0f, p->GrainRate().GetValue());
    // Index 0 is the shift. The block carries its reciprocal, the speed at which the line is read:
    // a shift of 2 gives 1 / 2 = 0.5.
    p->SetParameter(2.0f, 0, 0);
    EXPECT_FLOAT_EQ(0.5f, p->GetBlock().readRate);
    p->SetParameter(24.0f, 1, 0);
    EXPECT_FLOAT_EQ(24.0f / 48000.0f, p->GetBlock().grainRate);
    p->SetParameter(9.0f, 2, 0);  // ignored, still applied
    EXPECT_FLOAT_EQ(0.5f, p->GetBlock().readRate);
    // The fade runs on the shift, not on the read rate: halfway from 2 to 4 the shift is 3 and the
    // rate 1/3. Fading the rate itself from 0.5 to 0.25 would give 0.375.
    p->SetParameter(4.0f, 0, 100);
    p->Update(50);
    EXPECT_NEAR(1.0f / 3.0f, p->GetBlock().readRate, 1e-5);

    std::vector<std::uint8_t> entry(24, 0);
    const float values[2] = {0.5f, 96.0f};
    std::memcpy(entry.data() + 16, values, sizeof values);
    auto e = Make(entry.data());
    EXPECT_FLOAT_EQ(0.5f, e->ShiftFactor().GetValue());
    EXPECT_FLOAT_EQ(0.002f, e->GrainRate().GetValue());
    EXPECT_EQ(0.0f, e->GetBlock().readRate);  // the processor's block until the first Apply
    e->Apply();
    EXPECT_FLOAT_EQ(2.0f, e->GetBlock().readRate);
}

struct Driven {
    // Owned by this struct and given back with release(). Copying is deleted because two owners
    // would release the same processor twice.
    XA2::XAPOGranularPitchShift* p = new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::XAPOGranularPitchShift();
    std::uint32_t channels = 1;
    Driven() = default;
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;
    ~Driven() { p->release(); }
    // Input and output share one format, interleaved 32-bit floats at c * 4 bytes a frame. The
    // channel count is kept because Run divides by it to get the frames.
    audio::Result Lock(std::uint32_t c) {
        channels = c;
        const audio::LockedBuffer b{{audio::kFormatFloat, std::uint16_t(c), 48000, std::uint16_t(c * 4), 32}, 480};
        return p->lockForProcess(1, &b, 1, &b);
    }
    std::vector<float> Run(const std::vector<float>& in, bool enabled = true) {
        std::vector<float> out(in.size());
        const std::uint32_t frames = std::uint32_t(in.size() / channels);
        audio::ProcessBuffer i{const_cast<float*>(in.data()), audio::BufferFlag::Valid, frames};
        audio::ProcessBuffer o{out.data(), audio::BufferFlag::Valid, 0};
        p->process(1, &i, 1, &o, enabled);
        return out;
    }
};

// Passing the number of frames already produced as from keeps the phase running across blocks, so
// the borders add no jump to the tone.
std::vector<float> Sine(std::size_t frames, double hertz, std::size_t from = 0) {
    std::vector<float> s(frames);
    for (std::size_t i = 0; i < frames; ++i) s[i] = float(0.5 * std::sin(2 * M_PI * hertz * double(from + i) / 48000.0));
    return s;
}

TEST(GranularPitchShiftProcessorTest, AShiftOfOnePassesTheInput) {
    Driven d;
    ASSERT_EQ(audio::kOk, d.Lock(2));
    const PitchShiftParameters block{1.0f, 10.0f / 48000.0f};
    d.p->setParameters(&block, sizeof block);
    std::vector<float> in(2 * 4800);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = float(std::sin(double(i) * 0.37)) * 0.8f;
    const std::vector<float> out = d.Run(in);
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(in[i], out[i], 1e-6) << i;
}

TEST(GranularPitchShiftProcessorTest, AShiftOfTwoHalvesAToneFrequency) {
    Driven d;
    ASSERT_EQ(audio::kOk, d.Lock(1));
    const PitchShiftParameters block{0.5f, 10.0f / 48000.0f};
    d.p->setParameters(&block, sizeof block);
    std::vector<float> out;
    // 300 blocks of 480 frames make 144,000 frames, three seconds; the first is left out of the
    // count below.
    for (int b = 0; b < 300; ++b) {
        const std::vector<float> o = d.Run(Sine(480, 440.0, std::size_t(b) * 480));
        out.insert(out.end(), o.begin(), o.end());
    }
    // Upward zero crossings over the last two seconds.
    int crossings = 0;
    for (std::size_t i = out.size() - 96000; i < out.size(); ++i)
        if (out[i - 1] < 0.0f && out[i] >= 0.0f) ++crossings;
    // Two seconds of a 220 Hz tone hold about 440 upward crossings, hence the division by 2. The
    // tolerance is one percent.
    EXPECT_NEAR(220.0, crossings / 2.0, 2.2);
}

TEST(GranularPitchShiftProcessorTest, DelaysStayInsideTheLine) {
    for (const PitchShiftParameters block : {PitchShiftParameters{4.0f, 0.0f}, PitchShiftParameters{0.25f, 0.0f},
                                             PitchShiftParameters{8.0f, 1e-6f}}) {
        Driven d;
        ASSERT_EQ(audio::kOk, d.Lock(1));
        d.p->setParameters(&block, sizeof block);
        // Grain rate 0 never moves the phase; start it past the restarts with a quick rate first.
        const PitchShiftParameters quick{block.readRate, 0.3f};
        d.p->setParameters(&quick, sizeof quick);
        d.Run(Sine(4, 440.0));
        d.p->setParameters(&block, sizeof block);
        // With no restarts, a read rate of 4 gains 3 frames on the input per frame, 57,600 over
        // these 40 blocks, and 0.25 falls 14,400 behind. Only a bound on the delay itself can hold
        // both.
        for (int b = 0; b < 40; ++b) {
            const std::vector<float> o = d.Run(Sine(480, 440.0));
            for (float v : o) ASSERT_TRUE(std::isfinite(v));
            for (int h : {0, 1}) {
                EXPECT_GE(d.p->HeadDelay(h), 0.0f);
                EXPECT_LE(d.p->HeadDelay(h), float(XA2::XAPOGranularPitchShift::kFrames - 2));
            }
        }
    }
}

TEST(GranularPitchShiftProcessorTest, DisabledCopiesAndNineChannelsAreRefused) {
    Driven d;
    ASSERT_EQ(audio::kOk, d.Lock(1));
    const std::vector<float> in = Sine(64, 1000.0);
    EXPECT_EQ(in, d.Run(in, false));
    Driven nine;
    EXPECT_EQ(audio::kFormatUnsupported, nine.Lock(9));
    // The same processor accepts eight channels after refusing nine, so a refused lock must leave
    // it able to be locked again.
    EXPECT_EQ(audio::kOk, nine.Lock(8));
}

}  // namespace
