// The IIR filters: the frequency position, bandwidth and gain values, the seven kinds'
// coefficients against a double-precision evaluation, and the processor against a scalar
// reference biquad, including silent and disabled buffers and the eight-channel limit.
#include <Kiva/Engine/Sd/Driver/FilterBase.h>
#include <Kiva/Engine/Sd/Driver/XA2/FilterXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOIIRFilter.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace XA2 = Varn::Kiva::Engine::Sd::Driver::XA2;
using Driver::Coefficients;
namespace rig = plat::audio::testing;

namespace {

struct D {
    double b0, b1, b2, a1, a2;
};

// The formulas in double precision.
D Reference(int kind, double f, double w, double g) {
    D r{};
    if (kind == 5 || kind == 6) {
        const double k = std::tan(M_PI * f), e = k * k, d = k * w, n = 1.0 / (1.0 + d + e), s = std::sqrt(g) * d;
        r.a1 = -(2 * e - 2) * n;
        r.a2 = -(1 - d + e) * n;
        if (kind == 5) {
            r.b0 = (1 + s + e * g) * n;
            r.b1 = (2 * g * e - 2) * n;
            r.b2 = (1 - s + e * g) * n;
        } else {
            r.b0 = (g + s + e) * n;
            r.b1 = 2 * (e - g) * n;
            r.b2 = (g - s + e) * n;
        }
        return r;
    }
    const double om = 2 * M_PI * f, cw = std::cos(om), alpha = std::sin(om) * (w * 0.5), n = 1 / (1 + alpha);
    r.a1 = 2 * cw * n;
    r.a2 = (alpha - 1) * n;
    switch (kind) {
        case 1:
            r.b1 = (1 - cw) * n;
            r.b0 = r.b2 = r.b1 * 0.5;
            break;
        case 2:
            r.b1 = -(1 + cw) * n;
            r.b0 = r.b2 = -r.b1 * 0.5;
            break;
        case 3:
            r.b0 = alpha * n;
            r.b1 = 0;
            r.b2 = -alpha * n;
            break;
        case 4:
            r.b0 = r.b2 = n;
            r.b1 = -r.a1;
            break;
        case 7:
            r.b0 = (1 + alpha * g) * n;
            r.b1 = -2 * cw * n;
            r.b2 = (1 - alpha * g) * n;
            break;
    }
    return r;
}

std::unique_ptr<XA2::FilterXA2> MakeFilter(int kind) {
    switch (kind) {
        case 1: return std::unique_ptr<XA2::FilterXA2>(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::LowpassFilterXA2());
        case 2: return std::unique_ptr<XA2::FilterXA2>(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::HighpassFilterXA2());
        case 3: return std::unique_ptr<XA2::FilterXA2>(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::BandpassFilterXA2());
        case 4: return std::unique_ptr<XA2::FilterXA2>(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::BandEliminateFilterXA2());
        case 5: return std::unique_ptr<XA2::FilterXA2>(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::LowShelvingFilterXA2());
        case 6: return std::unique_ptr<XA2::FilterXA2>(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::HighShelvingFilterXA2());
        default: return std::unique_ptr<XA2::FilterXA2>(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::PeakingFilterXA2());
    }
}

TEST(FilterTest, ANewFilterHasTheDefaultsAndIsNotBypassedWithoutAVoice) {
    for (int kind = 1; kind <= 7; ++kind) {
        auto f = MakeFilter(kind);
        EXPECT_EQ(kind, f->GetFilterType());
        EXPECT_FLOAT_EQ(0.499f, f->Frequency().GetValue());
        EXPECT_FLOAT_EQ(1.4144272f, f->Bandwidth().GetValue());
        EXPECT_FLOAT_EQ(1.0f, f->Gain().GetValue());
        EXPECT_FALSE(f->GetInitialState());
        EXPECT_EQ(-1, f->GetOutputChannels());
        EXPECT_FALSE(f->IsBypassed());
        f->SetBypass(true);  // nothing to do without a voice
        EXPECT_NE(nullptr, f->GetProcessor());
    }
}

TEST(FilterTest, ValuesFollowThePositionMappingAndTheirFloors) {
    struct Case {
        int id;
        float value;
        float frequency, bandwidth, gain;
    };
    const Case cases[] = {
        {0, 1.0f, 0.499f, 1.4144272f, 1.0f},
        {0, 0.0f, 0.499f / 1024.0f, 1.4144272f, 1.0f},
        {0, -0.5f, 0.499f / 1024.0f, 1.4144272f, 1.0f},
        {0, 7.0f, 0.499f, 1.4144272f, 1.0f},
        {0, 0.5f, 0.499f / 32.0f, 1.4144272f, 1.0f},
        {1, -1.0f, 0.499f, 0.0f, 1.0f},
        {1, 2.5f, 0.499f, 2.5f, 1.0f},
        {2, -1.0f, 0.499f, 1.4144272f, -1.0f},
        {3, 0.2f, 0.499f, 1.4144272f, 1.0f},  // no such id: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id * 100 + c.value);
        auto f = MakeFilter(1);
        f->SetParameter(c.value, std::uint32_t(c.id), 0);
        EXPECT_FLOAT_EQ(c.frequency, f->Frequency().GetValue());
        EXPECT_FLOAT_EQ(c.bandwidth, f->Bandwidth().GetValue());
        EXPECT_FLOAT_EQ(c.gain, f->Gain().GetValue());
    }
    auto f = MakeFilter(7);
    f->SetAll(0.0f, 0.5f, 2.0f);
    f->SetParameter(1.0f, 0, 100);  // a fade over 100 ms
    f->Update(50);
    EXPECT_GT(f->Frequency().GetValue(), 0.499f / 1024.0f);
    EXPECT_LT(f->Frequency().GetValue(), 0.499f);
    f->Update(60);
    EXPECT_FLOAT_EQ(0.499f, f->Frequency().GetValue());
    f->Reset();
    EXPECT_FLOAT_EQ(1.4144272f, f->Bandwidth().GetValue());
    EXPECT_FLOAT_EQ(1.0f, f->Gain().GetValue());
}

TEST(FilterTest, EveryKindsCoefficientsMatchTheFormulasInDoublePrecision) {
    for (int kind = 1; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        auto f = MakeFilter(kind);
        Coefficients c;
        f->CalcCoefficients(c, 0.1f, 1.4144272f, 2.0f);
        const D r = Reference(kind, double(0.1f), double(1.4144272f), 2.0);
        const float got[] = {c.b0, c.b1, c.b2, c.a1, c.a2};
        const double want[] = {r.b0, r.b1, r.b2, r.a1, r.a2};
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(want[i], double(got[i]), 1e-6 + 4e-7 * std::fabs(want[i])) << i;
    }
}

// A scalar biquad in float, one channel at a time.
std::vector<float> ReferenceBiquad(const Coefficients& c, const std::vector<float>& in, std::uint32_t channels) {
    std::vector<float> out(in.size());
    for (std::uint32_t ch = 0; ch < channels; ++ch) {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::size_t i = ch; i < in.size(); i += channels) {
            const float y = c.b0 * in[i] + c.b1 * x1 + c.b2 * x2 + c.a1 * y1 + c.a2 * y2;
            x2 = x1;
            x1 = in[i];
            y2 = y1;
            y1 = y;
            out[i] = y;
        }
    }
    return out;
}

namespace audio = plat::audio;

// The processor driven as the engine drives it.
struct Driven {
    XA2::XAPOIIRFilter* p = new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::XAPOIIRFilter();
    Driven() = default;
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;
    ~Driven() { p->release(); }
    static audio::LockedBuffer Buffer(std::uint32_t channels, std::uint32_t rate = 48000) {
        return {{audio::kFormatFloat, std::uint16_t(channels), rate, std::uint16_t(channels * 4), 32}, 480};
    }
    audio::Result Lock(std::uint32_t channels, std::uint32_t rate = 48000) {
        const audio::LockedBuffer b = Buffer(channels, rate);
        return p->lockForProcess(1, &b, 1, &b);
    }
    void Set(const Coefficients& c) { p->setParameters(&c, sizeof c); }
    audio::BufferFlag Run(const float* in, bool valid, float* out, std::uint32_t frames, bool enabled) {
        audio::ProcessBuffer i{const_cast<float*>(in), valid ? audio::BufferFlag::Valid : audio::BufferFlag::Silent,
                               frames};
        audio::ProcessBuffer o{out, audio::BufferFlag::Valid, 0};
        p->process(1, &i, 1, &o, enabled);
        EXPECT_EQ(frames, o.validFrames);
        return o.flag;
    }
};

TEST(FilterTest, TheProcessorEqualsAScalarBiquadBitForBit) {
    for (std::uint32_t channels : {2u, 8u}) {
        SCOPED_TRACE(channels);
        Driven d;
        ASSERT_EQ(audio::kOk, d.Lock(channels));
        Coefficients c;
        auto f = MakeFilter(7);
        f->CalcCoefficients(c, 0.05f, 0.7f, 3.0f);
        d.Set(c);
        std::vector<float> in(480 * channels);
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.01f * float(i)) * float(1 + i % channels);
        std::vector<float> out(in.size());
        // Two quanta: the history carries across.
        ASSERT_EQ(audio::BufferFlag::Valid, d.Run(in.data(), true, out.data(), 240, true));
        ASSERT_EQ(audio::BufferFlag::Valid, d.Run(in.data() + 240 * channels, true, out.data() + 240 * channels, 240, true));
        const std::vector<float> want = ReferenceBiquad(c, in, channels);
        EXPECT_EQ(0, std::memcmp(want.data(), out.data(), out.size() * sizeof(float)));
    }
}

TEST(FilterTest, SilentAndDisabledBuffersAndTheEightChannelLimit) {
    Driven d;
    ASSERT_EQ(audio::kOk, d.Lock(2));
    d.Set({0.5f, 0.25f, 0.125f, 0.1f, 0.05f});
    std::vector<float> in = {1, 2, 3, 4}, out(4, 9.0f);
    ASSERT_EQ(audio::BufferFlag::Valid, d.Run(in.data(), true, out.data(), 2, true));
    float history[2][4];
    std::memcpy(history, d.p->History(0), sizeof history);
    EXPECT_EQ(audio::BufferFlag::Silent, d.Run(in.data(), false, out.data(), 2, true));
    EXPECT_EQ(0, std::memcmp(history, d.p->History(0), sizeof history));
    std::vector<float> copy(4, 0.0f);
    ASSERT_EQ(audio::BufferFlag::Valid, d.Run(in.data(), true, copy.data(), 2, false));  // disabled: a copy
    EXPECT_EQ(in, copy);
    EXPECT_EQ(0, std::memcmp(history, d.p->History(0), sizeof history));
    d.p->ZeroHistory();
    EXPECT_EQ(0.0f, d.p->History(1)[2]);

    EXPECT_STREQ("IIRFilterAPO", d.p->registration().name);
    EXPECT_EQ(0xFu, d.p->registration().flags);
    EXPECT_TRUE(d.p->queryInterface(audio::Interface::Parameters));
    const audio::LockedBuffer nine = Driven::Buffer(9), eight = Driven::Buffer(8), other = Driven::Buffer(8, 44100);
    EXPECT_EQ(audio::kFormatUnsupported, d.p->isOutputFormatSupported(nine.format, nine.format));
    EXPECT_EQ(audio::kFormatUnsupported, d.p->lockForProcess(1, &nine, 1, &nine));
    EXPECT_EQ(audio::kOk, d.p->isOutputFormatSupported(eight.format, eight.format));
    EXPECT_EQ(audio::kFormatUnsupported, d.p->isOutputFormatSupported(eight.format, other.format));
}

TEST(FilterTest, ALowPassAtTheDefaultsPassesAOneKilohertzTone) {
    auto f = MakeFilter(1);
    Coefficients c;
    f->CalcCoefficients(c, f->Frequency().GetValue(), f->Bandwidth().GetValue(), f->Gain().GetValue());
    Driven d;
    ASSERT_EQ(audio::kOk, d.Lock(1));
    d.Set(c);
    std::vector<float> in(48000), out(48000);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(2.0f * float(M_PI) * 1000.0f * float(i) / 48000.0f);
    ASSERT_EQ(audio::BufferFlag::Valid, d.Run(in.data(), true, out.data(), 48000, true));
    double inPower = 0, outPower = 0;
    for (std::size_t i = 4800; i < in.size(); ++i) inPower += double(in[i]) * in[i], outPower += double(out[i]) * out[i];
    EXPECT_NEAR(0.0, 10.0 * std::log10(outPower / inPower), 0.1);
}

// A voice's own filter, built in the test's storage, on a real voice: the captured output
// equals the biquad evaluated in double precision on the voice's samples.
class FilterVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        audio::setOutput(audio::Output::Null);
        audio::Result r = audio::kFail;
        engine_ = audio::Engine::create(audio::kAnyProcessor, nullptr, &r);
        ASSERT_NE(nullptr, engine_);
        rig::setGate(true);
        ASSERT_EQ(audio::kOk, engine_->createMasteringVoice(&master_, 2, 48000));
        ASSERT_EQ(audio::kOk, engine_->startEngine());
    }
    void TearDown() override {
        if (voice_) voice_->destroy();
        if (filter_) filter_->~FilterXA2();
        if (filter_) XA2::FilterXA2::ReleaseProcessorStorage(processorStorage_);
        if (master_) master_->destroy();
        if (engine_) engine_->destroy();
        rig::reset();
    }
    audio::Engine* engine_ = nullptr;
    audio::Voice* master_ = nullptr;
    audio::SourceVoice* voice_ = nullptr;
    XA2::FilterXA2* filter_ = nullptr;
    alignas(16) unsigned char filterStorage_[512];
    alignas(16) unsigned char processorStorage_[1024];
};

TEST_F(FilterVoiceTest, AFilteredVoiceIsHeardAsTheDoublePrecisionBiquad) {
    ASSERT_LE(XA2::kFilterStorageBytes, sizeof filterStorage_);
    ASSERT_LE(XA2::FilterXA2::kProcessorStorageBytes, sizeof processorStorage_);
    filter_ = XA2::ConstructFilterInPlace(1, filterStorage_, processorStorage_);
    ASSERT_NE(nullptr, filter_);
    alignas(16) unsigned char spare[16];
    EXPECT_EQ(nullptr, XA2::ConstructFilterInPlace(8, spare, spare));  // no such kind: nothing built
    filter_->SetParameter(0.6f, 0, 0);
    filter_->SetParameter(0.8f, 1, 0);
    filter_->SetParameter(1.0f, 2, 0);
    const audio::EffectDescriptor d{filter_->GetXAPO(), filter_->GetInitialState(), 1};
    ASSERT_NE(nullptr, d.effect);
    audio::WaveFormat mono;
    ASSERT_EQ(audio::kOk, engine_->createSourceVoice(&voice_, mono, 2.0f, nullptr, {}, {&d, 1}));
    filter_->Attach(voice_, 0);
    EXPECT_TRUE(filter_->IsBypassed());  // a filter starts disabled
    filter_->SetBypass(false);
    EXPECT_FALSE(filter_->IsBypassed());

    // Two tones, the first sample far from zero so the start can be found in the output.
    std::vector<std::int16_t> pcm(4800);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = std::int16_t(std::lround(12000.0 * std::cos(2 * M_PI * 300.0 * double(i) / 48000.0) +
                                          9000.0 * std::sin(2 * M_PI * 9000.0 * double(i) / 48000.0)));
    }
    const float matrix[2] = {1.0f, 1.0f};
    ASSERT_EQ(audio::kOk, voice_->setOutputMatrix(nullptr, 1, 2, matrix));
    audio::Buffer b;
    b.audioBytes = std::uint32_t(pcm.size() * 2);
    b.audioData = reinterpret_cast<const std::uint8_t*>(pcm.data());
    ASSERT_EQ(audio::kOk, voice_->submitBuffer(b));
    rig::clearCapture();
    ASSERT_EQ(audio::kOk, voice_->start());
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(rig::runQuantum());
    std::vector<float> left;
    for (const auto& q : rig::capturedQuanta()) {
        for (std::size_t i = 0; i < q.samples.size(); i += q.channels) left.push_back(q.samples[i]);
    }
    std::size_t first = 0;
    while (first < left.size() && left[first] == 0.0f) ++first;
    ASSERT_LE(first + pcm.size(), left.size());

    const float f = filter_->Frequency().GetValue();
    const D r = Reference(1, double(f), double(filter_->Bandwidth().GetValue()), 1.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, worst = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        const double x = pcm[i] / 32768.0;
        const double y = r.b0 * x + r.b1 * x1 + r.b2 * x2 + r.a1 * y1 + r.a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        worst = std::max(worst, std::fabs(y - double(left[first + i])));
    }
    EXPECT_LT(worst, 1e-4);
    // The 9 kHz tone is cut: the output is not the input.
    double diff = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i) diff = std::max(diff, std::fabs(pcm[i] / 32768.0 - left[first + i]));
    EXPECT_GT(diff, 0.1);
}

TEST_F(FilterVoiceTest, AVoiceAskingForNineChannelsThroughTheFilterIsRefused) {
    filter_ = XA2::ConstructFilterInPlace(2, filterStorage_, processorStorage_);
    const audio::EffectDescriptor d{filter_->GetXAPO(), false, 9};
    audio::WaveFormat nine;
    nine.channels = 9;
    nine.blockAlign = 18;
    nine.avgBytesPerSec = 48000 * 18;
    EXPECT_EQ(audio::kFormatUnsupported, engine_->createSourceVoice(&voice_, nine, 2.0f, nullptr, {}, {&d, 1}));
    EXPECT_EQ(nullptr, voice_);
}

}  // namespace
