// The compressor: its setters and the coefficients from the rate known at the call, the
// binding to a voice, and the processor against the figures of the envelope and the linked
// gain, driven as the engine drives it.
#include <Kiva/Engine/Sd/Driver/CompressorBase.h>
#include <Kiva/Engine/Sd/Driver/XA2/CompressorXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOCompressor.h>

#include <cmath>
#include <cstring>

#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
namespace XA2 = Driver::XA2;
namespace audio = plat::audio;
using Driver::CompressorParameters;

// A null entry leaves the compressor with its constructed values, which the first test reads as
// threshold -6 and ratio 0. The label passed to new charges the object to the sound driver's
// allocations.
std::unique_ptr<XA2::CompressorXA2> Make(const std::uint8_t* entry = nullptr) {
    return std::unique_ptr<XA2::CompressorXA2>(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::CompressorXA2(entry));
}

// Builds the 36 byte entry the constructor reads: 16 zero bytes, then five floats at offsets 16,
// 20, 24, 28 and 32. The order in v is the layout itself, so swapping two values would feed one
// parameter into another. The last two are times in seconds, not coefficients.
std::vector<std::uint8_t> Entry(float threshold, float ratio, float makeup, float attack, float release) {
    std::vector<std::uint8_t> e(36, 0);
    const float v[5] = {threshold, ratio, makeup, attack, release};
    std::memcpy(e.data() + 16, v, sizeof v);
    return e;
}

TEST(CompressorTest, EntryAndSettersGiveTheValuesAndCoefficientsAtTheRateKnown) {
    EXPECT_FLOAT_EQ(-6.0f, Make()->Current().threshold);
    EXPECT_FLOAT_EQ(0.0f, Make()->Current().ratio);
    const std::vector<std::uint8_t> entry = Entry(-20.0f, 0.25f, 3.0f, 0.01f, 0.5f);
    auto c = Make(entry.data());
    const CompressorParameters p = c->Current();
    EXPECT_FLOAT_EQ(-20.0f, p.threshold);
    EXPECT_FLOAT_EQ(0.25f, p.ratio);
    EXPECT_FLOAT_EQ(3.0f, p.makeup);
    // A time becomes a coefficient as exp(-2 / (time * rate)) for attack and exp(-1 / (time *
    // rate)) for release. With rate 1.0, 0.01 s gives exp(-200), which underflows to 0 in a float,
    // and 0.5 s gives exp(-2).
    EXPECT_EQ(std::exp(-200.0f), p.attack);  // the rate is still 1.0
    EXPECT_FLOAT_EQ(std::exp(-2.0f), p.release);

    struct Case {
        std::uint32_t id;
        float value;
        float CompressorParameters::*field;
        float expected;
    };
    // Threshold maps linearly as 60 * value - 60, so 0.5 gives -30, and 1.5 gives 30 because
    // nothing clamps it. Makeup maps as 60 * value - 12, so 0.2 gives 0. Ratio passes through
    // unchanged. A time of zero or less gives coefficient 0, and an attack of 4 s at rate 1.0
    // gives exp(-2 / 4).
    const Case cases[] = {
        {0, 0.5f, &CompressorParameters::threshold, -30.0f}, {0, 1.0f, &CompressorParameters::threshold, 0.0f},
        {0, 0.0f, &CompressorParameters::threshold, -60.0f}, {0, 1.5f, &CompressorParameters::threshold, 30.0f},
        {1, 0.5f, &CompressorParameters::ratio, 0.5f},       {2, 0.2f, &CompressorParameters::makeup, 0.0f},
        {2, 1.0f, &CompressorParameters::makeup, 48.0f},     {2, 0.0f, &CompressorParameters::makeup, -12.0f},
        {3, 0.0f, &CompressorParameters::attack, 0.0f},      {4, -1.0f, &CompressorParameters::release, 0.0f},
        {3, 4.0f, &CompressorParameters::attack, std::exp(-0.5f)},
    };
    // One compressor runs through all the cases in turn. A fade time of 0 must reach both the
    // current values and the block handed to the processor, with no Update in between.
    for (const Case& k : cases) {
        c->SetParameter(k.value, k.id, 0);
        EXPECT_FLOAT_EQ(k.expected, c->Current().*k.field) << "id " << k.id << " value " << k.value;
        EXPECT_FLOAT_EQ(k.expected, c->GetBlock().*k.field) << "applied, id " << k.id;
    }
    // Ids run from 0 to 4, so 5 must be ignored. Comparing the whole struct shows that no field
    // moved.
    const CompressorParameters before = c->Current();
    c->SetParameter(9.0f, 5, 0);
    const CompressorParameters after = c->Current();
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
}

TEST(CompressorTest, ASetterWithTheCurrentValueDoesNotRestartAFade) {
    auto c = Make();
    // The ratio starts at 0, so this is a real change and is set at once; the next call asks for
    // the same value over 1000 ms and must start nothing.
    c->SetRatio(0.25f, 0);
    c->SetRatio(0.25f, 1000);
    EXPECT_FALSE(c->Ratio().IsActive());
    c->SetRatio(1.0f, 100);
    // Halfway through the 100 ms fade the ratio is 0.25 + 0.75 * 0.5 = 0.625.
    c->Update(50);
    EXPECT_NEAR(0.625f, c->Current().ratio, 1e-5);
    EXPECT_NEAR(0.625f, c->GetBlock().ratio, 1e-5);  // the update applied what moved
    c->SetRatio(1.0f, 0);  // the target is not the current value: set at once
    EXPECT_FLOAT_EQ(1.0f, c->Current().ratio);
}

// The processor driven as the engine drives it.
struct Driven {
    // The struct holds one reference to the processor and gives it back in the destructor. Copying
    // is deleted because a second copy would release the same reference again.
    XA2::XAPOCompressor* p = new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::XAPOCompressor();
    Driven() = default;
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;
    ~Driven() { p->release(); }
    // Interleaved 32 bit float at 48000 Hz, so a frame takes channels * 4 bytes. The buffer is
    // locked for 480 frames, and no Run in these tests asks for more.
    static audio::LockedBuffer Buffer(std::uint32_t channels) {
        return {{audio::kFormatFloat, std::uint16_t(channels), 48000, std::uint16_t(channels * 4), 32}, 480};
    }
    audio::Result Lock(std::uint32_t channels) {
        const audio::LockedBuffer b = Buffer(channels);
        return p->lockForProcess(1, &b, 1, &b);
    }
    void Set(const CompressorParameters& c) { p->setParameters(&c, sizeof c); }
    // The output buffer starts with 0 valid frames, so the processor itself has to report the
    // count, for silent and disabled buffers too. The returned flag is the one the processor
    // leaves on the output.
    audio::BufferFlag Run(const float* in, bool valid, float* out, std::uint32_t frames, bool enabled = true) {
        audio::ProcessBuffer i{const_cast<float*>(in), valid ? audio::BufferFlag::Valid : audio::BufferFlag::Silent, frames};
        audio::ProcessBuffer o{out, audio::BufferFlag::Valid, 0};
        p->process(1, &i, 1, &o, enabled);
        EXPECT_EQ(frames, o.validFrames);
        return o.flag;
    }
};

// Peak of one interleaved channel in dB relative to 1.0, starting at frame from. A channel of
// zeros gives minus infinity.
double PeakDb(const std::vector<float>& s, std::size_t channels, std::size_t channel, std::size_t from = 0) {
    float peak = 0.0f;
    for (std::size_t i = from * channels + channel; i < s.size(); i += channels) peak = std::max(peak, std::fabs(s[i]));
    return 20.0 * std::log10(double(peak));
}

TEST(CompressorProcessorTest, RatioOneAppliesTheMakeupOnly) {
    for (float makeup : {0.0f, 6.0f, -12.0f}) {
        Driven d;
        ASSERT_EQ(audio::kOk, d.Lock(2));
        // Ratio 1 keeps the whole excess over the threshold, so the reduction is 0 dB even for
        // samples far above -40. With 6 dB of makeup 0.9 comes out near 1.796, which also shows
        // that the output is not clipped at 1.0.
        d.Set({-40.0f, 1.0f, makeup, 0.0f, 0.0f});
        const std::vector<float> in = {0.5f, -0.25f, 0.9f, 0.001f, -1.0f, 0.0f};
        std::vector<float> out(in.size());
        ASSERT_EQ(audio::BufferFlag::Valid, d.Run(in.data(), true, out.data(), 3));
        for (std::size_t i = 0; i < in.size(); ++i)
            EXPECT_NEAR(in[i] * std::pow(10.0, makeup / 20.0), out[i], 1e-5) << makeup << " at " << i;
    }
}

TEST(CompressorProcessorTest, ASineSixDecibelsBelowFullScaleComesOutAtMinusSixteenAndAHalf) {
    Driven d;
    ASSERT_EQ(audio::kOk, d.Lock(1));
    // The peak lies 14 dB over the threshold and the ratio keeps a quarter of that: -20 + 14 *
    // 0.25 = -16.5. Zero coefficients let the envelope follow every sample at once, so there is no
    // settling time to skip.
    d.Set({-20.0f, 0.25f, 0.0f, 0.0f, 0.0f});
    const float amplitude = std::pow(10.0f, -6.0f / 20.0f);
    std::vector<float> in(480), out(480);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = amplitude * std::sin(2.0f * float(M_PI) * 1000.0f * float(i) / 48000.0f);
    d.Run(in.data(), true, out.data(), 480);
    EXPECT_NEAR(-16.5, PeakDb(out, 1, 0), 0.1);
}

TEST(CompressorProcessorTest, ChannelThreeIsCompressedOnItsOwnAndTheOthersTogether) {
    const float loud = 1.0f, quiet = 0.01f;
    struct Case {
        int loudChannel;
        bool othersLowered;
        bool threeLowered;
    };
    // Channel 3 has its own envelope, while the other five share one gain set by the loudest of
    // them. A loud channel 0 therefore pulls its quiet neighbours from 0.01 to 0.001, but leaves
    // channel 3 at 0.01.
    for (const Case& k : {Case{3, false, true}, Case{0, true, false}}) {
        Driven d;
        ASSERT_EQ(audio::kOk, d.Lock(6));
        d.Set({-20.0f, 0.0f, 0.0f, 0.0f, 0.0f});  // everything over -20 dB comes down to it
        std::vector<float> in(6 * 4, quiet), out(in.size());
        for (std::size_t f = 0; f < 4; ++f) in[f * 6 + std::size_t(k.loudChannel)] = loud;
        d.Run(in.data(), true, out.data(), 4);
        for (std::size_t c = 0; c < 6; ++c) {
            const bool lowered = c == std::size_t(k.loudChannel) || (c == 3 ? k.threeLowered : k.othersLowered);
            const float expected = c == std::size_t(k.loudChannel) ? 0.1f : quiet * (lowered ? 0.1f : 1.0f);
            // Index 18 is the start of the last of the four frames of six channels.
            EXPECT_NEAR(expected, out[18 + c], 1e-4) << "loud " << k.loudChannel << " channel " << c;
        }
    }
}

TEST(CompressorProcessorTest, EnvelopeFollowsWithTheAttackAndReleaseCoefficients) {
    Driven d;
    ASSERT_EQ(audio::kOk, d.Lock(1));
    // These are coefficients, not times: each sample keeps that share of the old envelope and
    // takes the rest from the new excess.
    d.Set({-20.0f, 0.0f, 0.0f, 0.5f, 0.75f});
    const float in[2] = {1.0f, 0.0f};
    float out[2];
    d.Run(in, true, out, 1);
    // Attack: 20 dB over, halfway in one sample; release: a quarter of the way back down.
    EXPECT_NEAR(10.0f, d.p->Envelope(0), 1e-3);
    // The gain uses the envelope already updated by this same sample, so 10 dB of reduction gives
    // about 0.316.
    EXPECT_NEAR(1.0f * std::pow(10.0f, -10.0f / 20.0f), out[0], 1e-4);
    // The second call carries on from the envelope of the first, 10 * 0.75 = 7.5, so the state
    // must survive between buffers.
    d.Run(in + 1, true, out, 1);
    EXPECT_NEAR(10.0f * 0.75f, d.p->Envelope(0), 1e-3);
}

TEST(CompressorProcessorTest, SilentAndDisabledBuffersAndNineChannels) {
    Driven d;
    ASSERT_EQ(audio::kOk, d.Lock(2));
    d.Set({-60.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    const float in[4] = {0.5f, 0.5f, -0.5f, 0.25f};
    float out[4] = {9, 9, 9, 9};
    // Silent input passes the Silent flag on and leaves the output samples unwritten, which is why
    // the 9s remain.
    EXPECT_EQ(audio::BufferFlag::Silent, d.Run(in, false, out, 2));
    EXPECT_EQ(9.0f, out[0]);
    EXPECT_EQ(audio::BufferFlag::Valid, d.Run(in, true, out, 2, false));
    EXPECT_EQ(0, std::memcmp(in, out, sizeof in));
    // 1e-25 is the envelope's starting value; neither the silent buffer nor the disabled one has
    // moved it.
    EXPECT_EQ(1e-25f, d.p->Envelope(0));  // a copy leaves the envelope

    Driven nine;
    // Eight channels is the most the processor accepts; nine is refused when locking, before any
    // processing.
    EXPECT_EQ(audio::kFormatUnsupported, nine.Lock(9));
    EXPECT_EQ(audio::kOk, nine.Lock(8));
}

// On a voice of the rig's engine.
class CompressorVoiceTest : public SoundFixture {};

TEST_F(CompressorVoiceTest, AttachTakesTheVoiceRateAndKeepsStoredCoefficients) {
    const std::vector<std::uint8_t> entry = Entry(-20.0f, 0.25f, 0.0f, 0.01f, 0.0f);
    auto c = Make(entry.data());
    EXPECT_TRUE(c->IsBypassed());
    audio::Engine* engine = Driver::XA2::AudioXA2::GetEngine();
    const audio::EffectDescriptor effect{c->GetXAPO(), c->GetInitialState(), 2};
    audio::Voice* voice = nullptr;
    // The voice must be created with the effect in its chain first, because Attach then refers to
    // it by its index there, 0.
    ASSERT_EQ(audio::kOk, engine->createSubmixVoice(&voice, 2, 48000, 1, {}, {&effect, 1}));
    c->Attach(voice, 0);
    EXPECT_FLOAT_EQ(48000.0f, c->GetSampleRate());
    // Attach stores the new rate but does not recompute the coefficients, so the attack still has
    // its value for rate 1.0.
    EXPECT_EQ(std::exp(-200.0f), c->Current().attack);
    EXPECT_TRUE(c->IsBypassed());  // created disabled
    c->SetBypass(false);
    EXPECT_FALSE(c->IsBypassed());
    c->SetAttackTime(0.01f, 0);
    // Only a setter called after Attach uses the new rate: 0.01 s is 480 samples, giving exp(-2 /
    // 480), about 0.996.
    EXPECT_FLOAT_EQ(std::exp(-2.0f / 480.0f), c->Current().attack);
    EXPECT_FLOAT_EQ(-20.0f, c->GetBlock().threshold);

    audio::Voice* wide = nullptr;
    const audio::EffectDescriptor nine{c->GetXAPO(), false, 9};
    // The refusal of nine channels surfaces as the failure of the voice creation itself.
    EXPECT_EQ(audio::kFormatUnsupported, engine->createSubmixVoice(&wide, 9, 48000, 1, {}, {&nine, 1}));
    voice->destroy();
}

}  // namespace
