// Movable memory: handle alloc+free pairs of a separate heap against a complex-link space
// (both keep a window of 64 live blocks), and a full low compaction pass over a heap where
// every other block was freed, in bytes moved per second against a bare memmove of the same
// bytes. After the table the figures are printed as ratios to their peers.
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"

namespace mem = Varn::Kiva::Engine::Memory;
namespace alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

constexpr int kWindow = 64;
constexpr std::size_t kHeapSize = 64u << 20;
constexpr std::uint32_t kRecords = 20000;

struct Fixture {
    Fixture() {
        region = std::aligned_alloc(4096, kHeapSize);
        complexMemory = std::aligned_alloc(4096, kHeapSize);
        // First touches would otherwise be timed as page faults inside the first pass.
        std::memset(region, 0, kHeapSize);
        std::memset(complexMemory, 0, kHeapSize);
        parent = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "BenchParent");
        blocks = new alt::FixedAllocatorCompound(parent, mem::kBlockRecordSize,
                                                 std::size_t{kRecords} * mem::kBlockRecordSize);
        listeners =
            new alt::FixedAllocatorCompound(parent, mem::kListenerRecordSize, 64 * mem::kListenerRecordSize);
        complexLink = mem::CreateSpace(mem::kComplexLink, kHeapSize, complexMemory, "BenchComplexLink");
    }
    alt::SeparateHeapSpace* NewHeap() {
        return alt::createSeparateHeapSpace(kHeapSize, region, parent, blocks, listeners, "BenchHeap");
    }
    void* region;
    void* complexMemory;
    mem::Space* parent;
    alt::FixedAllocatorCompound* blocks;
    alt::FixedAllocatorCompound* listeners;
    mem::Space* complexLink;
};

Fixture& F() {
    static Fixture f;
    return f;
}

void HandlePairs(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    alt::SeparateHeapSpace* heap = F().NewHeap();
    alt::IHandle* slots[kWindow];
    for (auto*& s : slots) s = heap->AllocateHandle(size, 16, "Bench.Handle");
    unsigned i = 0;
    for (auto _ : state) {
        heap->FreeHandle(slots[i]);
        slots[i] = heap->AllocateHandle(size, 16, "Bench.Handle");
        benchmark::DoNotOptimize(slots[i]);
        i = (i + 1) % kWindow;
    }
    for (auto* s : slots) heap->FreeHandle(s);
    alt::destroyAlternativeSpace(heap);
    state.SetItemsProcessed(state.iterations());
}

void ComplexLinkPairs(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    mem::Space* space = F().complexLink;
    void* slots[kWindow];
    for (void*& s : slots) s = space->Allocate(size, "Bench.ComplexLink");
    unsigned i = 0;
    for (auto _ : state) {
        space->Free(slots[i]);
        slots[i] = space->Allocate(size, "Bench.ComplexLink");
        benchmark::DoNotOptimize(slots[i]);
        i = (i + 1) % kWindow;
    }
    for (void* s : slots) space->Free(s);
    state.SetItemsProcessed(state.iterations());
}

// Blocks of range(0) bytes fill half the heap; every other one is freed, then one pass
// closes all the holes. Only the pass is timed.
void CompactionPass(benchmark::State& state) {
    const auto size = static_cast<std::uint32_t>(state.range(0));
    const std::size_t count = std::min<std::size_t>(kHeapSize / 2 / size, kRecords / 2 - 8);
    std::size_t moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        alt::SeparateHeapSpace* heap = F().NewHeap();
        std::vector<alt::IHandle*> handles(count);
        for (auto*& h : handles) h = heap->AllocateHandle(size, 16, "Bench.Block");
        for (std::size_t k = 0; k < count; k += 2) heap->FreeHandle(handles[k]);
        state.ResumeTiming();
        heap->CompactLow();
        state.PauseTiming();
        moved += count / 2 * size;
        for (std::size_t k = 1; k < count; k += 2) heap->FreeHandle(handles[k]);
        alt::destroyAlternativeSpace(heap);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(moved));
}

// The same bytes moved by memmove alone, block by block, with nothing else to do.
void MemmoveBlocks(benchmark::State& state) {
    const auto size = static_cast<std::uint32_t>(state.range(0));
    const std::size_t count = std::min<std::size_t>(kHeapSize / 2 / size, kRecords / 2 - 8);
    auto* base = static_cast<unsigned char*>(F().region);
    std::size_t moved = 0;
    for (auto _ : state) {
        for (std::size_t k = 1; k < count; k += 2) std::memmove(base + (k / 2) * size, base + k * size, size);
        benchmark::ClobberMemory();
        moved += count / 2 * size;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(moved));
}

BENCHMARK(HandlePairs)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(ComplexLinkPairs)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(CompactionPass)->Arg(4096)->Arg(65536);
BENCHMARK(MemmoveBlocks)->Arg(4096)->Arg(65536);

// Collects each run's real time per iteration and prints ratios after the table.
void PrintRatio(const bench::RatioReporter& r, const std::string& a, const std::string& b) {
    const double ratio = r.Ratio(a, b);
    if (ratio < 0) return;
    std::printf("  %-24s / %-24s %6.2f\n", a.c_str(), b.c_str(), ratio);
    bench::PrintFigure(a, ratio, b.substr(0, b.find('/')));
}

void PrintRatios(const bench::RatioReporter& r) {
    std::printf("\nRatios (lower is better):\n");
    for (const char* arg : {"64", "4096", "65536"})
        PrintRatio(r, std::string("HandlePairs/") + arg, std::string("ComplexLinkPairs/") + arg);
    for (const char* arg : {"4096", "65536"})
        PrintRatio(r, std::string("CompactionPass/") + arg, std::string("MemmoveBlocks/") + arg);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
