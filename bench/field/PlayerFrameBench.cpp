// The player's field frame over a scripted walk: the player controller's update with its
// encounter step, then the heroine's control's update and late update, against the doubles of
// their neighbours. Peer: the same frame with the encounter step held off (the field not
// idle), which leaves the map-area step and the control. The aim is under 30 microseconds a
// frame.
#include <app/common/field/FieldInterface.h>
#include <benchmark/benchmark.h>
#include <util/lib_sys/DebugLog.h>

#include "EncountRecordWriter.h"
#include "PlayerDoubles.h"

#include "../common/RatioReporter.h"

namespace {

using namespace vireo::field;
using namespace vireo::field::test;

void runFrames(benchmark::State& state, bool encounter) {
    vireo::initDebugLog();
    vireo::ds::DatasheetManager::createInstance();
    FieldInterface::create();
    PlayerController* player = PlayerController::getInstance();
    RecordSpec r;
    r.defaults[0] = {"enc_walk", 1.0f};
    const vireo::ds::Datasheet* records = writeEncountRecords({r});
    PlayerWalkRig rig;
    rig.setUp(*player, records, records->findRecord(name("r0"), true));
    rig.n.idle = encounter;
    for (int i = 0; i < 30; ++i) rig.step(*player);
    for (auto _ : state) rig.step(*player);
    rig.tearDown();
    FieldInterface::destroy();
    vireo::ds::DatasheetManager::destroyInstance();
}

void BM_PlayerFrame(benchmark::State& state) {
    runFrames(state, true);
}
void BM_PlayerFrameWithoutEncounterStep(benchmark::State& state) {
    runFrames(state, false);
}

BENCHMARK(BM_PlayerFrame);
BENCHMARK(BM_PlayerFrameWithoutEncounterStep);

}  // namespace

int main(int argc, char** argv) { return bench::RunWithTimeFigures(argc, argv); }
