// Alloc+free pairs: a complex-link space and a FixedAllocatorCompound pool against glibc
// malloc, mimalloc and (for the pool) a bare free list. Each thread keeps a window of 64
// live blocks and replaces the oldest per iteration, so blocks are not simply reused LIFO.
// After the usual table the figures are printed as ratios to their peers (lower is better).
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Space.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"

namespace mem = Varn::Kiva::Engine::Memory;
using mem::Alternative::FixedAllocatorCompound;

namespace {

constexpr int kWindow = 64;
constexpr int kSizes[] = {16, 32, 64, 128, 256};
constexpr std::size_t kSpaceSize = 64u << 20;

mem::Space* gSpace = nullptr;
std::map<int, FixedAllocatorCompound*> gPools;
void* (*gMiMalloc)(std::size_t) = nullptr;
void (*gMiFree)(void*) = nullptr;

template <class Alloc, class Free>
void Pairs(benchmark::State& state, Alloc alloc, Free release) {
    const auto size = static_cast<std::size_t>(state.range(0));
    void* slots[kWindow];
    for (void*& s : slots) s = alloc(size);
    unsigned i = 0;
    for (auto _ : state) {
        release(slots[i]);
        slots[i] = alloc(size);
        benchmark::DoNotOptimize(slots[i]);
        i = (i + 1) % kWindow;
    }
    for (void* s : slots) release(s);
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

// Keeps the console table and collects nanoseconds per pair by "name/size/threads".
std::string RatioText(const bench::RatioReporter& r, const char* a, const char* b, const char* key) {
    const double ratio = r.Ratio(std::string(a) + key, std::string(b) + key);
    if (ratio < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ratio);
    return text;
}

// Per-thread wall time over all threads. pairs: a throughput figure, the same for every peer.
void PrintRatios(const bench::RatioReporter& r) {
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

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter(&PrintRatios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (auto& [size, pool] : gPools) delete pool;
    mem::DestroySpace(gSpace);
    return 0;
}
