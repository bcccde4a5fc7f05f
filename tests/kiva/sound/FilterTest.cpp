// The IIR filters: the frequency position, bandwidth and gain values, the seven kinds'
// coefficients against a double-precision evaluation, and the processor against a scalar
// reference biquad, including silent and disabled buffers and the eight-channel limit.
#include <Kiva/Engine/Sd/Driver/FilterBase.h>
#include <Kiva/Engine/Sd/Driver/XA2/FilterXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOIIRFilter.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace XA2 = Varn::Kiva::Engine::Sd::Driver::XA2;
using Driver::Coefficients;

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

TEST(FilterTest, TheProcessorEqualsAScalarBiquadBitForBit) {
    for (std::uint32_t channels : {2u, 8u}) {
        SCOPED_TRACE(channels);
        XA2::XAPOIIRFilter p;
        const XA2::XAPOIIRFilter::Format fmt{channels, 48000, channels * 4};
        ASSERT_TRUE(p.LockForProcess(fmt, fmt));
        Coefficients c;
        Driver::PeakingFilterBase* shape = nullptr;
        (void)shape;
        auto f = MakeFilter(7);
        f->CalcCoefficients(c, 0.05f, 0.7f, 3.0f);
        p.SetParameters(c);
        std::vector<float> in(480 * channels);
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.01f * float(i)) * float(1 + i % channels);
        std::vector<float> out(in.size());
        // Two quanta: the history carries across.
        ASSERT_TRUE(p.Process(in.data(), true, out.data(), 240, true));
        ASSERT_TRUE(p.Process(in.data() + 240 * channels, true, out.data() + 240 * channels, 240, true));
        const std::vector<float> want = ReferenceBiquad(c, in, channels);
        EXPECT_EQ(0, std::memcmp(want.data(), out.data(), out.size() * sizeof(float)));
    }
}

TEST(FilterTest, SilentAndDisabledBuffersAndTheEightChannelLimit) {
    XA2::XAPOIIRFilter p;
    const XA2::XAPOIIRFilter::Format fmt{2, 48000, 8};
    ASSERT_TRUE(p.LockForProcess(fmt, fmt));
    p.SetParameters({0.5f, 0.25f, 0.125f, 0.1f, 0.05f});
    std::vector<float> in = {1, 2, 3, 4}, out(4, 9.0f);
    ASSERT_TRUE(p.Process(in.data(), true, out.data(), 2, true));
    float history[2][4];
    std::memcpy(history, p.History(0), sizeof history);
    EXPECT_FALSE(p.Process(in.data(), false, out.data(), 2, true));  // silent
    EXPECT_EQ(0, std::memcmp(history, p.History(0), sizeof history));
    std::vector<float> copy(4, 0.0f);
    ASSERT_TRUE(p.Process(in.data(), true, copy.data(), 2, false));  // disabled: a copy
    EXPECT_EQ(in, copy);
    EXPECT_EQ(0, std::memcmp(history, p.History(0), sizeof history));
    p.ZeroHistory();
    EXPECT_EQ(0.0f, p.History(1)[2]);

    const XA2::XAPOIIRFilter::Format nine{9, 48000, 36};
    EXPECT_FALSE(p.IsFormatSupported(nine, nine));
    EXPECT_FALSE(p.LockForProcess(nine, nine));
    const XA2::XAPOIIRFilter::Format eight{8, 48000, 32};
    EXPECT_TRUE(p.IsFormatSupported(eight, eight));
    const XA2::XAPOIIRFilter::Format otherRate{8, 44100, 32};
    EXPECT_FALSE(p.IsFormatSupported(eight, otherRate));
}

TEST(FilterTest, ALowPassAtTheDefaultsPassesAOneKilohertzTone) {
    auto f = MakeFilter(1);
    Coefficients c;
    f->CalcCoefficients(c, f->Frequency().GetValue(), f->Bandwidth().GetValue(), f->Gain().GetValue());
    XA2::XAPOIIRFilter p;
    const XA2::XAPOIIRFilter::Format fmt{1, 48000, 4};
    ASSERT_TRUE(p.LockForProcess(fmt, fmt));
    p.SetParameters(c);
    std::vector<float> in(48000), out(48000);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(2.0f * float(M_PI) * 1000.0f * float(i) / 48000.0f);
    ASSERT_TRUE(p.Process(in.data(), true, out.data(), 48000, true));
    double inPower = 0, outPower = 0;
    for (std::size_t i = 4800; i < in.size(); ++i) inPower += double(in[i]) * in[i], outPower += double(out[i]) * out[i];
    EXPECT_NEAR(0.0, 10.0 * std::log10(outPower / inPower), 0.1);
}

}  // namespace
