// A battle frame with 19 characters and 64 queued commands (the executor and the step machine
// together; once more with the characters joined, so that they update), battle handle lookups, the Qvt gauges of 19 characters, the status records and
// aggressive actions of their pools, and the nearest-target search. Aims: a frame under 50 us;
// a lookup one array index, under 20 ns; the gauges of a frame under 10 us; a status record or
// an aggressive action in constant time, under 50 ns each; a target search over 19 characters
// under 5 us.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <benchmark/benchmark.h>
#include <util/lib_sys/DebugLog.h>

#include "../common/RatioReporter.h"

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

// The same frame with the 19 characters joined (3 of the party, 16 enemies): their updates in
// the fight's per-frame pass come on top of the executor and the step machine.
void BM_BattleFrameJoined(benchmark::State& state) {
    BattleMain& b = *battle().main;
    for (int i = 0; i < vireo::battle::kBattleObjectCount; ++i) {
        vireo::battle::BattleChara* c = b.objects[i]->asBattleChara();
        c->setGroup(i < 3 ? 0 : 1);
        c->setMaxHp(100);
        c->setHp(100);
        c->setJoined(1);
    }
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::integer(1);
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) b.postTimedCommand(56, (i * 7) % 30 - 30, ops, false);
        b.runStep(true, 33);
        benchmark::DoNotOptimize(b.timedCommands.count);
    }
    for (int i = 0; i < vireo::battle::kBattleObjectCount; ++i) b.objects[i]->asBattleChara()->setJoined(0);
}
BENCHMARK(BM_BattleFrameJoined);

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

// updateQvt for every character (the leader's goes through updateStyleGauges).
void BM_GaugeUpdates(benchmark::State& state) {
    BattleMain& b = *battle().main;
    b.currentStyle = 0;
    vireo::battle::BattleChara* charas[vireo::battle::kBattleObjectCount];
    for (int i = 0; i < vireo::battle::kBattleObjectCount; ++i) {
        charas[i] = b.objects[i]->asBattleChara();
        charas[i]->maxQvt = 10000;
        charas[i]->qvtRecoveryBase = 700;
        if (i == 0) {
            charas[i]->setFlag(1);
            for (auto& g : charas[i]->styleGauges) g.max = 1000000, g.ratePerSecond = 20000;
        }
    }
    int frame = 0;
    for (auto _ : state) {
        for (vireo::battle::BattleChara* c : charas) {
            c->updateQvt(16);
            // Refill starts again now and then, so the gauges keep moving.
            if (++frame % 4096 == 0) c->qvt = 0;
        }
        benchmark::DoNotOptimize(charas[1]->qvt);
    }
}
BENCHMARK(BM_GaugeUpdates);

}  // namespace

int main(int argc, char** argv) { return bench::RunWithTimeFigures(argc, argv); }

namespace {

// Allocates and frees every status record (1,045) and the four aggressive actions; the
// reported time is for the whole round of 1,049 records.
void BM_StatusRecordsAndAggressiveActions(benchmark::State& state) {
    BattleMain& b = *battle().main;
    const std::int32_t owner = b.objects[0]->handle();
    static vireo::battle::BattleCharaStatusEffect* records[vireo::battle::kBattleStatusItemCount];
    for (auto _ : state) {
        for (int i = 0; i < vireo::battle::kBattleStatusItemCount; ++i)
            records[i] = b.allocEnduranceRecord(i % 50, 0, 10, 1, owner, -1, FixedName{});
        for (auto* r : records) b.freeStatusEffect(r);
        std::int32_t actions[vireo::battle::kBattleAggressiveActionCount];
        for (int i = 0; i < vireo::battle::kBattleAggressiveActionCount; ++i) actions[i] = b.createAggressiveAction(owner, i);
        for (std::int32_t h : actions) b.releaseAggressiveAction(h, false);
    }
    state.SetItemsProcessed(state.iterations() * (vireo::battle::kBattleStatusItemCount + 4));
}
BENCHMARK(BM_StatusRecordsAndAggressiveActions);

// The nearest target of a party member among 19 joined characters of three groups.
void BM_FindNearestTarget(benchmark::State& state) {
    BattleMain& b = *battle().main;
    for (int i = 0; i < vireo::battle::kBattleObjectCount; ++i) {
        vireo::battle::BattleChara* c = b.objects[i]->asBattleChara();
        c->setGroup(i < 3 ? 0 : (i % 2 == 0 ? 1 : 5));
        c->setMaxHp(100);
        c->setHp(100);
        c->setJoined(1);
    }
    BattleMain::TargetQuery q;
    q.searcher = b.objects[0]->handle();
    for (auto _ : state) benchmark::DoNotOptimize(b.findNearestTarget(q));
    for (int i = 0; i < vireo::battle::kBattleObjectCount; ++i) b.objects[i]->asBattleChara()->setJoined(0);
}
BENCHMARK(BM_FindNearestTarget);

}  // namespace
