// 10^8 draws from the effects random generator (one atomic hand-out per word) and from
// std::mt19937 in the same run; prints ours / peer.
#include <Kiva/Engine/Vfx/Common/EffectRandom.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>

#include "RatioReporter.h"

namespace {

constexpr std::int64_t kDraws = 100000000;

void BM_EffectRandomNext(benchmark::State& state) {
    // Built outside the timed loop, so seeding is not measured; the peer gets the same seed.
    Varn::Kiva::Engine::Vfx::Common::EffectRandom random(5489);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        // Adding every draw to a sum that is consumed below keeps the loop from being optimised
        // away; the unsigned sum may wrap without harm.
        for (std::int64_t i = 0; i < kDraws; ++i) sum += random.Next();
        benchmark::DoNotOptimize(sum);
    }
}
// One iteration already holds all the draws. Iterations(1) also adds "/iterations:1" to the name,
// which PrintRatios looks up, so a change here must be made there too.
BENCHMARK(BM_EffectRandomNext)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StdMt19937(benchmark::State& state) {
    std::mt19937 random(5489);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::int64_t i = 0; i < kDraws; ++i) sum += random();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StdMt19937)->Iterations(1)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::RatioReporter& r) {
    const double ratio = r.Ratio("BM_EffectRandomNext/iterations:1", "BM_StdMt19937/iterations:1");
    if (ratio < 0) return;
    std::printf("EffectRandom::Next / std::mt19937, 10^8 draws: %.2fx (aim: within 1.5x)\n", ratio);
    bench::PrintFigure("draws", ratio, "mt19937");
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
