// One frame of 34 empty tasks spread over the rows as the framework and a few actors
// would place them, run through the scheduler, against calling the same nodes directly and
// against oneTBB running the same rows: each row's main-thread nodes called inline, its
// other nodes run by a task_group on an arena of as many threads, waited for before the
// next row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#ifdef VIREO_HAVE_TBB
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#endif

#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Memory/Space.h>

#include "RatioReporter.h"

using namespace Varn::Kiva::Engine::Common;
namespace Memory = Varn::Kiva::Engine::Memory;

namespace {

struct EmptyTask {
    void WithArgument(std::int32_t* step) { benchmark::DoNotOptimize(step); }
    void WithoutArgument() { benchmark::ClobberMemory(); }
    TaskNode node;
};

struct Placement {
    std::int32_t row;
    std::int32_t slot;  // -1 shared, 0 main, >0 a task thread (folded onto the last one)
    bool argument;
};

// The framework's fifteen nodes, then nineteen more in the update band.
constexpr Placement kPlacements[] = {
    {2, 0, false},   {38, 0, false},  {76, 0, false},  {84, 0, false},  {88, 0, false},
    {102, 0, true},  {110, 0, true},  {106, 0, true},  {430, 0, true},  {458, 0, true},
    {460, 0, true},  {502, 0, false}, {512, 0, true},  {522, 0, false}, {518, 0, false},
    {140, 0, true},  {164, -1, true}, {164, -1, true}, {164, -1, true}, {164, -1, true},
    {170, -1, true}, {170, -1, true}, {170, -1, true}, {170, -1, true}, {178, -1, true},
    {178, -1, true}, {186, 1, true},  {186, 2, true},  {186, 3, true},  {198, -1, true},
    {198, -1, true}, {408, 0, true},  {454, -1, true}, {514, 0, true},
};
static_assert(std::size(kPlacements) == 34);

struct Frame {
    Frame() {
        TaskThreadCountSetting::Set(4);
        scheduler.Initialize(550, Memory::GetGlobalSpace(), Memory::GetGlobalSpace());
        const std::int32_t lastSlot = scheduler.GetThreadCount() - 1;
        for (const Placement& p : kPlacements) {
            EmptyTask& task = tasks.emplace_back();
            std::int32_t slot = p.slot > lastSlot ? lastSlot : p.slot;
            if (p.argument)
                task.node.Set<&EmptyTask::WithArgument>(&task, p.row, slot, "bench");
            else
                task.node.Set<&EmptyTask::WithoutArgument>(&task, p.row, slot, "bench");
            scheduler.GetTable()->AddTask(&task.node);
        }
    }
    ~Frame() { scheduler.Shutdown(); }
    // The frame's three row ranges, as the framework runs them.
    void Run() {
        std::int32_t zero = 0;
        std::int32_t step = 5005;
        scheduler.RunRows(0, 89, &zero);
        scheduler.RunRows(100, 499, &step);
        scheduler.RunRows(500, 549, &step);
    }

    TaskScheduler scheduler;
    std::deque<EmptyTask> tasks;
};

void BM_FrameOf34EmptyTasks(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) frame.Run();
    state.counters["threads"] = frame.scheduler.GetThreadCount();
}
BENCHMARK(BM_FrameOf34EmptyTasks);
// What the rows cost without any hand-off: the same frame in single-thread mode, where the
// three nodes of task-thread slots stay in their lists.
void BM_SingleThreadFrame(benchmark::State& state) {
    Frame frame;
    frame.scheduler.GetTable()->SetSingleThread(true);
    for (auto _ : state) frame.Run();
    frame.scheduler.GetTable()->SetSingleThread(false);
}
BENCHMARK(BM_SingleThreadFrame);

// The peer: the same 34 calls made in a plain loop on one thread.
void BM_DirectCallsOf34EmptyTasks(benchmark::State& state) {
    Frame frame;
    std::int32_t step = 5005;
    for (auto _ : state)
        for (EmptyTask& task : frame.tasks) task.node.Invoke(&step);
}
BENCHMARK(BM_DirectCallsOf34EmptyTasks);

#ifdef VIREO_HAVE_TBB
void BM_TbbFrameOf34EmptyTasks(benchmark::State& state) {
    Frame frame;
    // The rows that hold nodes, in order, each with its inline and its parallel nodes.
    struct Row {
        std::vector<TaskNode*> inlined, parallel;
    };
    std::map<std::int32_t, Row> rows;
    for (EmptyTask& task : frame.tasks)
        (task.node.threadSlot == kMainThreadSlot ? rows[task.node.row].inlined : rows[task.node.row].parallel)
            .push_back(&task.node);
    const std::vector<std::pair<std::int32_t, Row>> ordered(rows.begin(), rows.end());
    tbb::task_arena arena(frame.scheduler.GetThreadCount());
    std::int32_t step = 5005;
    arena.execute([&] {
        tbb::task_group group;
        for (auto _ : state) {
            for (const auto& [row, nodes] : ordered) {
                for (TaskNode* node : nodes.parallel) group.run([node, &step] { node->Invoke(&step); });
                for (TaskNode* node : nodes.inlined) node->Invoke(&step);
                if (!nodes.parallel.empty()) group.wait();
            }
        }
    });
    state.counters["threads"] = arena.max_concurrency();
}
BENCHMARK(BM_TbbFrameOf34EmptyTasks);
#endif

void PrintRatios(const bench::RatioReporter& r) {
    const double frame = r.Time("BM_FrameOf34EmptyTasks");
    if (frame < 0) return;
    std::printf("frame of 34 tasks: %.1f microseconds\n", frame / 1000);
    bench::PrintFigure("frame", frame / 1000, "us");
    const double direct = r.Ratio("BM_FrameOf34EmptyTasks", "BM_DirectCallsOf34EmptyTasks");
    if (direct >= 0) {
        std::printf("frame of 34 tasks / direct calls: %.1fx\n", direct);
        bench::PrintFigure("frame", direct, "direct_calls");
    }
    const double tbb = r.Ratio("BM_FrameOf34EmptyTasks", "BM_TbbFrameOf34EmptyTasks");
    if (tbb >= 0) {
        std::printf("frame of 34 tasks / oneTBB, same rows: %.2fx\n", tbb);
        bench::PrintFigure("frame", tbb, "oneTBB");
    }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
