// 64 looping one-track PCM sounds played through the driver on the rig's null output. Each
// 10 ms quantum of sound the driver runs its ten millisecond steps and its frame updates
// (one per 16 ms) on a manual clock; the rig times the engine's own mix of those 64 voices
// for the same quanta. Prints the driver's work per 10 ms of sound as a ratio of the mix;
// the aim is at most 1.0.
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/os/Clock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <writers/QzbWriter.h>
#include <writers/TrackAssembler.h>

#include "../common/Figure.h"

namespace {

namespace SoundSystem = ::Varn::Kiva::Engine::Sd::SoundSystem;
namespace rig = plat::audio::testing;

constexpr int kSounds = 64;
constexpr int kQuanta = 1000;  // 10 s of sound per run

qzbtest::Bytes LoopingBank() {
    std::vector<std::int16_t> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::int16_t(std::lround(8000.0 * std::sin(2 * M_PI * 440.0 * double(i) / 48000.0)));
    qzbtest::BankSpec spec;
    qzbtest::SoundSpec s;
    s.type = 1, s.bus = 1, s.tracks = {0};
    spec.sounds = {s};
    spec.tracks = {tracktest::Assemble("SelectAudio bank=1 index=0\nNoteOn\nWait ms=1000000\nEnd")};
    qzbtest::AudioSpec a = qzbtest::PcmAudio(tone, 1, 48000);
    a.loopStart = 0, a.loopEnd = 47999;
    spec.audio = {a};
    return qzbtest::Build(spec);
}

// The measured runs; the sound system is started and the gate closed.
int Run(plat::os::testing::ManualClock& clock) {
    qzbtest::Bytes image = LoopingBank();
    const std::uint32_t bank = SoundSystem::AddBank(image.data(), false);
    for (int i = 0; i < kSounds; ++i) SoundSystem::PlaySoundForId(bank, 0, 0.5f, nullptr);
    const int live = SoundSystem::GetSoundDriver()->GetSoundCount();
    std::vector<double> ratios;
    int frameDue = 0;
    for (int run = 0; run < 4; ++run) {
        const std::uint64_t mixBefore = rig::mixNanoseconds();
        std::uint64_t driver = 0;
        for (int q = 0; q < kQuanta; ++q) {
            const auto start = std::chrono::steady_clock::now();
            for (int ms = 0; ms < 10; ++ms) {
                clock.AdvanceMilliseconds(1);
                SoundSystem::UpdateMSEC();
                if (++frameDue == 16) {
                    frameDue = 0;
                    SoundSystem::UpdateVSYNC(16);
                }
            }
            driver += std::uint64_t(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
            if (!rig::runQuantum()) {
                std::fprintf(stderr, "bench_sound_driver: the mixer did not run\n");
                return 1;
            }
            if (q % 100 == 99) {
                // The sounds must be heard, or the mix has nothing to do.
                float peak = 0.0f;
                for (const rig::Quantum& quantum : rig::capturedQuanta())
                    for (float v : quantum.samples) peak = std::max(peak, std::fabs(v));
                if (peak == 0.0f) {
                    std::fprintf(stderr, "bench_sound_driver: the output is silent\n");
                    return 1;
                }
                rig::clearCapture();
            }
        }
        const double mix = double(rig::mixNanoseconds() - mixBefore);
        if (run == 0) continue;  // warm-up
        ratios.push_back(double(driver) / mix);
        std::printf("run %d: driver %.1f us, mix %.1f us per 10 ms of sound (%d sounds)\n", run,
                    double(driver) / kQuanta / 1000.0, mix / kQuanta / 1000.0, live);
    }
    std::sort(ratios.begin(), ratios.end());
    const bool playing = SoundSystem::GetSoundDriver()->GetSoundCount() == kSounds;
    std::printf("Sound driver work / mix of %d looping sounds: %.3f of its time (aim: at most 1.0)%s\n", kSounds,
                ratios[ratios.size() / 2], playing ? "" : " -- sounds ended early");
    if (playing) bench::PrintFigure("driver_work", ratios[ratios.size() / 2], "mix");
    return playing ? 0 : 1;
}

}  // namespace

int main() {
    // The engine log's lines would be timed with the driver: keep them out.
    Varn::Kiva::Engine::engineLogCallback = [](const char*, int) { return 0; };
    plat::os::testing::ManualClock clock;
    plat::audio::setOutput(plat::audio::Output::Null);
    rig::setGate(true);
    SoundSystem::Initialize(0, "MAX_SOUND 80\nOUTPUT_CHANNELS 2\nBUS A 80 2D\nEND\n");
    const int result = Run(clock);
    // On every outcome: the mixer let go and the engine shut down before the program ends.
    rig::setGate(false);
    SoundSystem::Shutdown(false);
    return result;
}
