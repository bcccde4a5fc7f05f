// The driver's own effect processors, each processing one 10 ms quantum at 48 kHz as the
// mixing thread drives it, enabled and on the channel counts the chains give them: the
// compressor, the granular pitch shift and the granular synthesizer (speed 0.5) on 6
// channels, the surround encoder (8 in, 6 out), the stereo downmix (6 in, 2 out) and the audio
// bounce writing a capture. The peer is the biquad filter on 6 channels, the cheapest effect
// of the chain. Prints each as a share of the quantum's 10 ms (aim: at most 0.01, so that a
// bus chain of several effects stays a small part of one core) and as a ratio of the biquad.
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Sd/Driver/CompressorBase.h>
#include <Kiva/Engine/Sd/Driver/FilterBase.h>
#include <Kiva/Engine/Sd/Driver/GranularPitchShiftBase.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioBounceXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/GranularPitchShiftXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/GranularSynthesizerXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOCompressor.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOIIRFilter.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOPrologicIIz.h>
#include <plat/audio/Processor.h>
#include <plat/fs/File.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "RatioReporter.h"

namespace {

namespace Sd = Varn::Kiva::Engine::Sd;
namespace XA2 = Sd::Driver::XA2;
namespace audio = plat::audio;

constexpr std::uint32_t kFrames = 480;  // 10 ms at 48 kHz
constexpr double kQuantumNs = 10e6;

audio::LockedBuffer Format(std::uint32_t channels) {
    return {{audio::kFormatFloat, std::uint16_t(channels), 48000, std::uint16_t(channels * 4), 32}, kFrames};
}

// A tone with a different phase per channel, loud enough to be compressed.
std::vector<float> Input(std::uint32_t channels) {
    std::vector<float> s(std::size_t(kFrames) * channels);
    for (std::uint32_t f = 0; f < kFrames; ++f)
        for (std::uint32_t c = 0; c < channels; ++c)
            s[f * channels + c] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * f / 48000.0 + c));
    return s;
}

// Locks p for in -> out channels and processes quanta until the benchmark stops.
template <class P>
void Drive(benchmark::State& state, P* p, std::uint32_t in, std::uint32_t out) {
    const audio::LockedBuffer i = Format(in), o = Format(out);
    if (p->lockForProcess(1, &i, 1, &o) != audio::kOk) {
        state.SkipWithError("the processor refused the format");
        p->release();
        return;
    }
    std::vector<float> input = Input(in), output(std::size_t(kFrames) * out);
    for (auto _ : state) {
        audio::ProcessBuffer ib{input.data(), audio::BufferFlag::Valid, kFrames};
        audio::ProcessBuffer ob{output.data(), audio::BufferFlag::Valid, 0};
        p->process(1, &ib, 1, &ob, true);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    p->unlockForProcess();
    p->release();
}

void BM_Biquad(benchmark::State& state) {
    auto* p = new (Sd::kLabelSoundDriver) XA2::XAPOIIRFilter();
    // A low-pass at a quarter of the rate (coefficients of the usual form).
    const Sd::Driver::Coefficients c{0.2929f, 0.5858f, 0.2929f, 0.0f, -0.1716f};
    p->setParameters(&c, sizeof c);
    Drive(state, p, 6, 6);
}
BENCHMARK(BM_Biquad)->UseRealTime();

void BM_Compressor(benchmark::State& state) {
    auto* p = new (Sd::kLabelSoundDriver) XA2::XAPOCompressor();
    const Sd::Driver::CompressorParameters c{-20.0f, 0.25f, 3.0f, std::exp(-2.0f / 480.0f),
                                             std::exp(-1.0f / 4800.0f)};
    p->setParameters(&c, sizeof c);
    Drive(state, p, 6, 6);
}
BENCHMARK(BM_Compressor)->UseRealTime();

void BM_PitchShift(benchmark::State& state) {
    auto* p = new (Sd::kLabelSoundDriver) XA2::XAPOGranularPitchShift();
    const Sd::Driver::PitchShiftParameters c{0.5f, 10.0f / 48000.0f};  // a shift of 2
    p->setParameters(&c, sizeof c);
    Drive(state, p, 6, 6);
}
BENCHMARK(BM_PitchShift)->UseRealTime();

void BM_GranularSynthesizer(benchmark::State& state) {
    auto* p = new (Sd::kLabelSoundDriver) XA2::XAPOGranularSynthesizer();
    p->inputHop.store(XA2::XAPOGranularSynthesizer::kBaseHop / 2);  // speed 0.5
    Drive(state, p, 6, 6);
}
BENCHMARK(BM_GranularSynthesizer)->UseRealTime();

void BM_SurroundEncoder(benchmark::State& state) {
    Drive(state, new (Sd::kLabelSoundDriver) XA2::XAPOPrologicIIz(), 8, 6);
}
BENCHMARK(BM_SurroundEncoder)->UseRealTime();

void BM_StereoDownmix(benchmark::State& state) {
    Drive(state, new (Sd::kLabelSoundDriver) XA2::XAPOStereoMixdown(), 6, 2);
}
BENCHMARK(BM_StereoDownmix)->UseRealTime();

// A capture into a file under /tmp, restarted (untimed) whenever it finishes at 8 MB so the
// run does not fill the disk; the finishing write of the header is timed with the rest.
bool StartCapture(XA2::XAPOAudioBounce* p, const std::string& path) {
    const plat::fs::Handle h =
        plat::fs::open(path.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
    if (h < 0) return false;
    plat::fs::seek(h, 44, plat::fs::Whence::Begin);
    return p->SetCaptureFile(h);
}

void BM_AudioBounce(benchmark::State& state) {
    auto* p = new (Sd::kLabelSoundDriver) XA2::XAPOAudioBounce();
    p->SetDataLimitForTesting(std::int64_t(8) << 20);
    const std::string path = "/tmp/bench_sound_effects_" + std::to_string(::getpid()) + ".wav";
    const audio::LockedBuffer f = Format(2);
    if (!StartCapture(p, path) || p->lockForProcess(1, &f, 1, &f) != audio::kOk) {
        state.SkipWithError("the capture cannot be started");
        p->release();
        return;
    }
    std::vector<float> input = Input(2), output(std::size_t(kFrames) * 2);
    for (auto _ : state) {
        if (!p->IsCapturing()) {
            state.PauseTiming();
            StartCapture(p, path);
            state.ResumeTiming();
        }
        audio::ProcessBuffer ib{input.data(), audio::BufferFlag::Valid, kFrames};
        audio::ProcessBuffer ob{output.data(), audio::BufferFlag::Valid, 0};
        p->process(1, &ib, 1, &ob, true);
        benchmark::DoNotOptimize(output.data());
    }
    p->FinishNow();
    audio::ProcessBuffer ib{input.data(), audio::BufferFlag::Silent, kFrames};
    audio::ProcessBuffer ob{output.data(), audio::BufferFlag::Valid, 0};
    p->process(1, &ib, 1, &ob, true);  // closes the file
    p->unlockForProcess();
    p->release();
    plat::fs::remove(path.c_str());
}
BENCHMARK(BM_AudioBounce)->UseRealTime();

void PrintRatios(const bench::RatioReporter& r) {
    for (const char* suffix : {"/real_time_median", "/real_time"}) {
        const double peer = r.Time(std::string("BM_Biquad") + suffix);
        if (peer <= 0) continue;
        for (const char* name : {"BM_Compressor", "BM_PitchShift", "BM_GranularSynthesizer",
                                 "BM_SurroundEncoder", "BM_StereoDownmix", "BM_AudioBounce"}) {
            const double t = r.Time(std::string(name) + suffix);
            if (t < 0) continue;
            std::printf("%s: %.4f of a 10 ms quantum (aim: at most 0.01), %.2f times the biquad\n", name + 3,
                        t / kQuantumNs, t / peer);
            bench::PrintFigure(name + 3, t / kQuantumNs, "quantum");
        }
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Varn::Kiva::Engine::engineLogCallback = [](const char*, int) { return 0; };
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(&PrintRatios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
