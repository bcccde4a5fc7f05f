// Alloc+free pairs: a complex-link space and a FixedAllocatorCompound pool against glibc
// malloc, mimalloc and (for the pool) a bare free list. Each thread keeps a window of 64
// live blocks and replaces the oldest per iteration, so blocks are not simply reused LIFO.
// LabelledMix is the broader work: a space with the tag statistics hooked in and 64 labels
// in use, each thread replacing a pseudo-random one of 256 live blocks of 16 bytes to 16 KiB
// under a pseudo-random label, as loaders and tasks do. BroadWork is game-like work on a plain
// space (no hooks) against glibc: blocks of 16 B to 4 KiB, mostly small, with three lifetimes
// (temporaries given back at once, a window of 512 replaced at random, 2,048 long-lived ones
// replaced seldom); it shows what a change does off the fixed-size pattern. Every run also records the process
// CPU time per pair (all threads, kernel included) beside the wall time. After the usual
// table the figures are printed as ratios to their peers (lower is better).
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/TagStatistics.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Lcg.h"
#include "RatioReporter.h"

namespace mem = Varn::Kiva::Engine::Memory;
using mem::Alternative::FixedAllocatorCompound;

namespace {

constexpr int kWindow = 64;
constexpr int kSizes[] = {16, 32, 64, 128, 256};
constexpr std::size_t kSpaceSize = 64u << 20;

mem::Space* gSpace = nullptr;
mem::Space* gTrackedSpace = nullptr;
std::map<int, FixedAllocatorCompound*> gPools;
void* (*gMiMalloc)(std::size_t) = nullptr;
void (*gMiFree)(void*) = nullptr;

constexpr int kMixWindow = 256;
constexpr int kMixLabels = 64;
char gMixLabelText[kMixLabels][40];
const char* gMixLabels[kMixLabels];

double ProcessCpuNs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Thread 0 reads the process CPU clock around the timed loop; the loop starts and ends on a
// barrier of all threads, so the difference is the CPU time of every thread's pairs.
class CpuClock {
public:
    explicit CpuClock(benchmark::State& state) : state_(state) {
        if (state_.thread_index() == 0) start_ = ProcessCpuNs();
    }
    void Stop() {
        if (state_.thread_index() != 0) return;
        const double pairs = double(state_.iterations()) * state_.threads();
        if (pairs > 0) state_.counters["cpu_ns"] = (ProcessCpuNs() - start_) / pairs;
    }

private:
    benchmark::State& state_;
    double start_ = 0;
};

template <class Alloc, class Free>
void Pairs(benchmark::State& state, Alloc alloc, Free release) {
    const auto size = static_cast<std::size_t>(state.range(0));
    void* slots[kWindow];
    for (void*& s : slots) s = alloc(size);
    unsigned i = 0;
    CpuClock cpu(state);
    for (auto _ : state) {
        release(slots[i]);
        slots[i] = alloc(size);
        benchmark::DoNotOptimize(slots[i]);
        i = (i + 1) % kWindow;
    }
    cpu.Stop();
    for (void* s : slots) release(s);
    state.SetItemsProcessed(state.iterations());
}

// Mostly small blocks, a quarter up to 2 KiB, a few up to 16 KiB; one label of 64 per block.
std::size_t MixSize(std::uint32_t v) {
    const std::uint32_t kind = v % 100;
    if (kind < 70) return 16 + (v >> 8) % 241;
    if (kind < 95) return 256 + (v >> 8) % 1793;
    return 2048 + (v >> 8) % 14337;
}

template <class Alloc, class Free>
void Mix(benchmark::State& state, Alloc alloc, Free release) {
    bench::Lcg next{0x9E3779B9u * std::uint32_t(state.thread_index() + 1)};
    void* slots[kMixWindow];
    for (void*& s : slots) {
        const std::uint32_t v = next();
        s = alloc(MixSize(v), gMixLabels[(v >> 24) % kMixLabels]);
    }
    CpuClock cpu(state);
    for (auto _ : state) {
        const std::uint32_t v = next();
        const std::uint32_t i = (v >> 3) % kMixWindow;
        release(slots[i]);
        const std::uint32_t w = next();
        slots[i] = alloc(MixSize(w), gMixLabels[(w >> 24) % kMixLabels]);
        benchmark::DoNotOptimize(slots[i]);
    }
    cpu.Stop();
    for (void* s : slots) release(s);
    state.SetItemsProcessed(state.iterations());
}

// Mostly up to 128 bytes, some up to 1 KiB, a tenth up to 4 KiB.
std::size_t BroadSize(std::uint32_t v) {
    const std::uint32_t kind = v % 100;
    if (kind < 60) return 16 + (v >> 8) % 113;
    if (kind < 90) return 128 + (v >> 8) % 897;
    return 1024 + (v >> 8) % 3073;
}

// One iteration: one or two temporaries taken and given back, or one block of the window or
// of the long-lived set replaced (7 in 16 and 1 in 16).
template <class Alloc, class Free>
void Broad(benchmark::State& state, Alloc alloc, Free release) {
    bench::Lcg next{0x2545F491u * std::uint32_t(state.thread_index() + 1)};
    std::vector<void*> window(512, nullptr), kept(2048, nullptr);
    for (void*& s : window) s = alloc(BroadSize(next()));
    for (void*& s : kept) s = alloc(BroadSize(next()));
    CpuClock cpu(state);
    for (auto _ : state) {
        const std::uint32_t v = next();
        const std::uint32_t kind = v % 16;
        if (kind < 8) {
            void* a = alloc(BroadSize(next()));
            void* b = (v & 0x100) != 0 ? alloc(BroadSize(next())) : nullptr;
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            release(a);
            if (b) release(b);
        } else {
            void*& slot = kind < 15 ? window[(v >> 4) % window.size()] : kept[(v >> 4) % kept.size()];
            release(slot);
            slot = alloc(BroadSize(next()));
            benchmark::DoNotOptimize(slot);
        }
    }
    cpu.Stop();
    for (void* s : window) release(s);
    for (void* s : kept) release(s);
    state.SetItemsProcessed(state.iterations());
}

void ComplexLink(benchmark::State& state) {
    static const mem::AllocTag tag = mem::MakeTag("Bench.ComplexLink");
    Pairs(
        state, [](std::size_t n) { return gSpace->Allocate(n, tag); }, [](void* p) { gSpace->Free(p); });
}

void FixedPool(benchmark::State& state) {
    FixedAllocatorCompound* pool = gPools.at(static_cast<int>(state.range(0)));
    Pairs(
        state, [pool](std::size_t) { return pool->Take(); }, [pool](void* p) { pool->Return(p); });
}

void LabelledMix(benchmark::State& state) {
    Mix(
        state, [](std::size_t n, const char* label) { return gTrackedSpace->Allocate(n, label); },
        [](void* p) { gTrackedSpace->Free(p); });
}

void BroadWork(benchmark::State& state) {
    static const mem::AllocTag tag = mem::MakeTag("Bench.BroadWork");
    Broad(
        state, [](std::size_t n) { return gSpace->Allocate(n, tag); }, [](void* p) { gSpace->Free(p); });
}

void GlibcBroadWork(benchmark::State& state) {
    Broad(
        state, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void GlibcMix(benchmark::State& state) {
    Mix(
        state, [](std::size_t n, const char*) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void GlibcMalloc(benchmark::State& state) {
    Pairs(
        state, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void Mimalloc(benchmark::State& state) {
    if (!gMiMalloc) {
        state.SkipWithError("mimalloc not available");
        return;
    }
    Pairs(
        state, [](std::size_t n) { return gMiMalloc(n); }, [](void* p) { gMiFree(p); });
}

// The ideal a per-class pool aims at: one thread-local singly linked list, no lock.
void BareFreeList(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> buffer(size * (kWindow + 1));
    void* head = nullptr;
    for (std::size_t k = 0; k <= kWindow; ++k) {
        void* r = buffer.data() + k * size;
        *static_cast<void**>(r) = head;
        head = r;
    }
    Pairs(
        state,
        [&head](std::size_t) {
            void* r = head;
            head = *static_cast<void**>(r);
            return r;
        },
        [&head](void* r) {
            *static_cast<void**>(r) = head;
            head = r;
        });
}

void Configure(benchmark::internal::Benchmark* b) {
    for (int size : kSizes) b->Arg(size);
    b->Threads(1)->Threads(8)->UseRealTime();
}

BENCHMARK(ComplexLink)->Apply(Configure);
BENCHMARK(FixedPool)->Apply(Configure);
BENCHMARK(GlibcMalloc)->Apply(Configure);
BENCHMARK(Mimalloc)->Apply(Configure);
BENCHMARK(BareFreeList)->Apply(Configure);
BENCHMARK(LabelledMix)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(GlibcMix)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BroadWork)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(GlibcBroadWork)->Threads(1)->Threads(8)->UseRealTime();

// The ratio reporter, also keeping each run's CPU time per pair.
class Reporter : public bench::RatioReporter {
public:
    using RatioReporter::RatioReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto it = run.counters.find("cpu_ns");
            if (!run.error_occurred && it != run.counters.end()) cpu_[run.benchmark_name()] = it->second.value;
        }
        RatioReporter::ReportRuns(runs);
    }
    double Cpu(const std::string& name) const {
        const auto it = cpu_.find(name);
        return it == cpu_.end() ? -1.0 : it->second;
    }

private:
    std::map<std::string, double> cpu_;
};

// Keeps the console table and collects nanoseconds per pair by "name/size/threads".
std::string RatioText(const bench::RatioReporter& r, const char* a, const char* b, const char* key) {
    const double ratio = r.Ratio(std::string(a) + key, std::string(b) + key);
    if (ratio < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ratio);
    return text;
}

std::string Figure(double value, const char* format = "%.2f") {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

double Quotient(double a, double b) {
    return a < 0 || b <= 0 ? -1.0 : a / b;
}

// Wall and CPU nanoseconds per pair at 1 and 8 threads, and how 8 threads on the one space or
// pool compare with one thread alone: total throughput (above 1 means more pairs a second in
// all) and CPU time per pair (below 1 means less).
void PrintThreadFigures(const Reporter& r, const std::string& name, const std::string& suffix) {
    const std::string one = name + suffix + "/real_time/threads:1", eight = name + suffix + "/real_time/threads:8";
    std::printf("%-22s %10s %10s %10s %10s %16s %14s\n", (name + suffix).c_str(), Figure(r.Time(one), "%.1f").c_str(),
                Figure(r.Cpu(one), "%.1f").c_str(), Figure(r.Time(eight), "%.1f").c_str(),
                Figure(r.Cpu(eight), "%.1f").c_str(), Figure(Quotient(r.Time(one), r.Time(eight))).c_str(),
                Figure(Quotient(r.Cpu(eight), r.Cpu(one))).c_str());
}

// Per-thread wall time over all threads. pairs: a throughput figure, the same for every peer.
void PrintRatios(const bench::RatioReporter& base) {
    const auto& r = static_cast<const Reporter&>(base);
    std::printf("\nRatios (time per alloc+free pair; below 1 means faster than the peer)\n");
    std::printf("%6s %7s %18s %18s %14s %16s %16s\n", "size", "threads", "space/glibc", "space/mimalloc",
                "pool/glibc", "pool/mimalloc", "pool/freelist");
    for (int threads : {1, 8})
        for (int size : kSizes) {
            char key[48];
            std::snprintf(key, sizeof key, "/%d/real_time/threads:%d", size, threads);
            std::printf("%6d %7d %18s %18s %14s %16s %16s\n", size, threads,
                        RatioText(r, "ComplexLink", "GlibcMalloc", key).c_str(),
                        RatioText(r, "ComplexLink", "Mimalloc", key).c_str(),
                        RatioText(r, "FixedPool", "GlibcMalloc", key).c_str(),
                        RatioText(r, "FixedPool", "Mimalloc", key).c_str(),
                        RatioText(r, "FixedPool", "BareFreeList", key).c_str());
        }
    for (int threads : {1, 8}) {
        const std::string key = "/real_time/threads:" + std::to_string(threads);
        std::printf("%6s %7d %18s\n", "mix", threads, RatioText(r, "LabelledMix", "GlibcMix", key.c_str()).c_str());
    }
    for (int threads : {1, 8}) {
        const std::string key = "/real_time/threads:" + std::to_string(threads);
        std::printf("%6s %7d %18s\n", "broad", threads,
                    RatioText(r, "BroadWork", "GlibcBroadWork", key.c_str()).c_str());
    }

    // The same ratios as figure lines.
    const auto figure = [&](const char* ours, const char* peer, const std::string& key,
                            const std::string& row, const char* peerName) {
        const double ratio = r.Ratio(ours + key, peer + key);
        if (ratio >= 0) bench::PrintFigure(row, ratio, peerName);
    };
    for (int threads : {1, 8}) {
        const std::string suffix = "/real_time/threads:" + std::to_string(threads);
        const std::string t = "_" + std::to_string(threads) + "_threads";
        for (int size : kSizes) {
            const std::string key = "/" + std::to_string(size) + suffix;
            const std::string row = std::to_string(size) + "_bytes" + t;
            figure("ComplexLink", "GlibcMalloc", key, "space_" + row, "glibc");
            figure("ComplexLink", "Mimalloc", key, "space_" + row, "mimalloc");
            figure("FixedPool", "GlibcMalloc", key, "pool_" + row, "glibc");
            figure("FixedPool", "Mimalloc", key, "pool_" + row, "mimalloc");
            figure("FixedPool", "BareFreeList", key, "pool_" + row, "free_list");
        }
        figure("LabelledMix", "GlibcMix", suffix, "mix" + t, "glibc");
        figure("BroadWork", "GlibcBroadWork", suffix, "broad" + t, "glibc");
    }

    std::printf("\nNanoseconds per pair, wall (all threads' pairs over the run's wall time) and process CPU\n");
    std::printf("%-22s %10s %10s %10s %10s %16s %14s\n", "benchmark", "1 wall", "1 cpu", "8 wall", "8 cpu",
                "8/1 throughput", "8/1 cpu");
    for (const char* name : {"ComplexLink", "FixedPool", "GlibcMalloc", "Mimalloc", "BareFreeList"})
        for (int size : kSizes) PrintThreadFigures(r, name, "/" + std::to_string(size));
    PrintThreadFigures(r, "LabelledMix", "");
    PrintThreadFigures(r, "GlibcMix", "");
    PrintThreadFigures(r, "BroadWork", "");
    PrintThreadFigures(r, "GlibcBroadWork", "");
}

void LoadMimalloc() {
#ifdef VIREO_MIMALLOC_PATH
    void* lib = dlopen(VIREO_MIMALLOC_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    gMiMalloc = reinterpret_cast<void* (*)(std::size_t)>(dlsym(lib, "mi_malloc"));
    gMiFree = reinterpret_cast<void (*)(void*)>(dlsym(lib, "mi_free"));
    if (!gMiMalloc || !gMiFree) gMiMalloc = nullptr;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    LoadMimalloc();
    gSpace = mem::CreateSpace(mem::kComplexLink, kSpaceSize, nullptr, "BenchSpace");
    if (!gSpace) return 1;
    for (int size : kSizes) gPools[size] = new FixedAllocatorCompound(gSpace, size, std::size_t(size) * 1024);
    // The labels enter the statistics table in order before the runs, as a running game's have.
    gTrackedSpace = mem::CreateSpace(mem::kComplexLink, kSpaceSize, nullptr, "BenchTracked");
    if (!gTrackedSpace) return 1;
    gTrackedSpace->SetHooks(mem::TagStatistics::OnAllocate, mem::TagStatistics::OnFree, mem::TagStatistics::OnResize);
    for (int i = 0; i < kMixLabels; ++i) {
        std::snprintf(gMixLabelText[i], sizeof gMixLabelText[i], "Bench.Mix.Subsystem%02d.Object", i);
        gMixLabels[i] = gMixLabelText[i];
        gTrackedSpace->Free(gTrackedSpace->Allocate(16, gMixLabels[i]));
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter(&PrintRatios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (auto& [size, pool] : gPools) delete pool;
    mem::DestroySpace(gTrackedSpace);
    mem::DestroySpace(gSpace);
    return 0;
}
