// The cost list's and the section page's informer over a profiler holding 2,000 records of
// 300 names in the main thread's log (and 300 in the GPU's) every frame, for 1,000 frames.
// Prints the time per update of each (aim: under 1 ms) and whether the viewers' space changed
// after the first frame (aim: no allocation).
#include <app/common/debug/LoadViewer/CostViewers.h>
#include <app/common/debug/LoadViewer/SectionViewers.h>

#include <Kiva/Engine/Common/TaskProfiler.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Figure.h"

namespace Common = ::Varn::Kiva::Engine::Common;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace lv = ::vireo::debug::LoadViewer;

int main() {
    constexpr int kFrames = 1000, kRecords = 2000, kNames = 300, kWarmFrames = 64;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) names.push_back("UPDATE_TASK_NAME_" + std::to_string(i));

    Common::TaskProfiler profiler;
    profiler.Initialize(Mem::CurrentSpace(), nullptr, 0, -1);
    profiler.SetEnabled(true);
    if (!profiler.IsEnabled()) {
        std::printf("cost viewers: the profiler could not be enabled\n");
        return 1;
    }
    Common::SetTaskProfiler(&profiler);
    std::uint64_t clock = 1000000;
    auto frame = [&] {
        profiler.BeginFrame();
        for (int i = 0; i < kRecords; ++i) {
            Common::ProfileRecord r;
            r.start = clock + i;
            r.end = clock + i + 1 + i % 7;
            r.name = names[i % kNames].c_str();
            profiler.AddCpuRecord(r);
            if (i < kNames) profiler.AddGpuRecord(r);
        }
        clock += 33366;
    };
    // The profiler's buffers double until a frame fits; that growth is not the viewers'.
    for (int i = 0; i < kWarmFrames; ++i) frame();

    auto* list = new (lv::viewerSpace(), Mem::MakeTag("Bench.Viewer")) lv::CostList();
    auto* informer = new lv::CostInformer();
    Mem::Space* space = lv::viewerSpace();
    std::uint32_t freeAfterFirst = 0;
    double listSeconds = 0.0, gatherSeconds = 0.0;
    for (int f = 0; f < kFrames; ++f) {
        frame();
        auto start = std::chrono::steady_clock::now();
        list->update();
        listSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        informer->gather();
        gatherSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (f == 0) freeAfterFirst = space->GetFreeBytes();
    }
    const bool allocated = space->GetFreeBytes() != freeAfterFirst;
    std::printf("cost viewers: %d frames of %d records, CostList::update %.1f us, CostInformer::gather %.1f us, %u names "
                "listed, %s after the first frame\n",
                kFrames, kRecords, listSeconds * 1e6 / kFrames, gatherSeconds * 1e6 / kFrames, list->nameCount(),
                allocated ? "ALLOCATED" : "no allocation");
    bench::PrintFigure("cost_list_update", listSeconds * 1e6 / kFrames, "us");
    bench::PrintFigure("cost_informer_gather", gatherSeconds * 1e6 / kFrames, "us");
    delete informer;
    delete list;
    Common::SetTaskProfiler(nullptr);
    return allocated ? 1 : 0;
}
