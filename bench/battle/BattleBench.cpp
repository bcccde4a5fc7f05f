// A battle frame with 19 characters and 64 queued commands (the executor and the step machine
// together), and battle handle lookups. Aims: a frame under 50 us; a lookup one array index,
// under 20 ns.
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <benchmark/benchmark.h>
#include <util/lib_sys/DebugLog.h>

namespace {

using vireo::battle::BattleCommandOperands;
using vireo::battle::BattleCommandValue;
using vireo::battle::BattleMain;

struct Battle {
    vireo::battle::BattleServices services;
    BattleMain* main = nullptr;
    Battle() {
        vireo::initDebugLog();
        vireo::battle::setBattleServices(&services);
        main = vireo::battle::createBattleMain();
        main->stateBytes[0] = 3;
        for (int i = 0; i < vireo::battle::kBattleObjectCount; ++i) main->createBattleChara();
        main->setStep(4, true);
        main->setFlag(5, true);
    }
};

Battle& battle() {
    static Battle b;
    return b;
}

void BM_BattleFrame(benchmark::State& state) {
    BattleMain& b = *battle().main;
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::integer(1);
    for (auto _ : state) {
        // 64 commands due in this frame: the timed queue's ordered insert, then the executor.
        for (int i = 0; i < 64; ++i) b.postTimedCommand(56, (i * 7) % 30 - 30, ops, false);
        b.runStep(true, 33);
        benchmark::DoNotOptimize(b.timedCommands.count);
    }
}
BENCHMARK(BM_BattleFrame);

void BM_HandleLookup(benchmark::State& state) {
    BattleMain& b = *battle().main;
    std::int32_t handles[vireo::battle::kBattleObjectCount];
    for (int i = 0; i < vireo::battle::kBattleObjectCount; ++i) handles[i] = b.objects[i]->handle();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.objectOf(handles[i]));
        i = i + 1 == vireo::battle::kBattleObjectCount ? 0 : i + 1;
    }
}
BENCHMARK(BM_HandleLookup);

}  // namespace

BENCHMARK_MAIN();
