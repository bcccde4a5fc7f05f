// Mixed sizes of 16 to 256 bytes through the layout memory space against glibc malloc. Each
// thread keeps a window of 256 live blocks and replaces a pseudo-random one per iteration,
// with a size drawn from the same sequence for both, so blocks are not reused strictly LIFO.
// After the table the figures are printed as ratios (below 1 means faster than glibc).
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Lcg.h"
#include "RatioReporter.h"

namespace mem = Varn::Kiva::Engine::Memory;
namespace lay = Varn::Kiva::Engine::Lay::Calyra;

namespace {

constexpr int kWindow = 256;
constexpr const char* kLabels[] = {"Kiva.Lay.Layout.InstObj", "Kiva.Lay.Layout.BaseObj", "Kiva.Lay.Common.DArray",
                                   "Kiva.Lay.Layout.Block"};

template <class Alloc, class Free>
void Mixed(benchmark::State& state, Alloc alloc, Free release) {
    bench::Lcg next{0x9E3779B9u * std::uint32_t(state.thread_index() + 1)};
    void* slots[kWindow];
    for (void*& s : slots) s = alloc(16 + (next() >> 8) % 241, next() >> 30);
    for (auto _ : state) {
        const std::uint32_t v = next();
        const std::uint32_t i = (v >> 4) % kWindow;
        release(slots[i]);
        slots[i] = alloc(16 + (v >> 12) % 241, v >> 30);
        benchmark::DoNotOptimize(slots[i]);
    }
    for (void* s : slots) release(s);
    state.SetItemsProcessed(state.iterations());
}

void LayoutMemory(benchmark::State& state) {
    Mixed(
        state,
        [](std::size_t n, std::uint32_t label) {
            return lay::LayMemorySpace::Allocate(n - 16, mem::MakeTag(kLabels[label]));
        },
        [](void* p) { lay::LayMemorySpace::Free(p); });
}

void GlibcMalloc(benchmark::State& state) {
    Mixed(
        state, [](std::size_t n, std::uint32_t) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

BENCHMARK(LayoutMemory)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(GlibcMalloc)->Threads(1)->Threads(8)->UseRealTime();

void PrintRatios(const bench::RatioReporter& r) {
    std::printf("\nLayout memory / glibc (time per free+alloc pair; below 1 means faster)\n");
    for (int threads : {1, 8}) {
        const std::string key = "/real_time/threads:" + std::to_string(threads);
        const double ratio = r.Ratio("LayoutMemory" + key, "GlibcMalloc" + key);
        if (ratio < 0) continue;
        std::printf("%d thread%s: %.2f\n", threads, threads == 1 ? "" : "s", ratio);
        bench::PrintFigure(std::to_string(threads) + "_threads", ratio, "glibc");
    }
}

}  // namespace

int main(int argc, char** argv) {
    mem::Space* backing = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "BenchLayoutBacking");
    if (!backing || !lay::SetLayoutMemoryBackingSpace(backing, true)) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter(&PrintRatios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    lay::SetLayoutMemoryBackingSpace(nullptr, false);
    return 0;
}
