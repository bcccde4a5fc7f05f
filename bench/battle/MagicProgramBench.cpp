// Each motion program of damage sources stepped at 60 frames a second through the doubles of
// its control and the scene, restarted every 10,000 frames; no physics rays meet anything.
// Aim: under 1 us a step.
#include <app/common/battle/damage/BattleMagicControl.h>
#include <benchmark/benchmark.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <memory>

#include "../../tests/src/app/common/battle/MagicProgramDoubles.h"

#include "../common/RatioReporter.h"

namespace {

using namespace vireo::battle;
using namespace vireo::battle::test;

// One row of the table below. Values left out of p are zero: "Laser" names three, and the other 13
// are 0.
struct Program {
    const char* name;
    std::int32_t p[16];
};

// Parameters that keep each program busy for the whole run: waves, homing, whirling.
const Program kPrograms[] = {
    {"Sample", {}},
    {"Homing", {10, 100, 3, 20, 0, 10, 30, 1}},
    {"HomingSP1", {2, 100, 3, 20, 0, 10, 30, 1, 0, 0, 0, 200, 50, 0}},
    {"Laser", {100, 50, 50}},
    {"Thunder", {}},
    {"HitManage", {0, 8, 30, 30, 600, 3}},
    {"Charge", {10, 30, 60, 0}},
    {"Bullet", {20, 5, 30, 0, 0, 0, 400, 0}},
    {"RandGen", {100, 300, 0, 90}},
    {"TurnBack", {5, 5, 30, 1}},
    {"McrsSP1", {10, 2, 20, 10, 20, 0, 0, 0, 0, 0, 0, 100, 30, 90, 50, 0}},
    {"Rain", {3, 2, 90, 2, 0, 30, 4, 0, 50, 10, 5, 10, 0, 0, 0, 10}},
    {"Whirl", {20, 5, 0, 0, 100, 1, 2, 0, 0, 90, -1000, 1000, 0, 0, 30, 13}},
    {"WhirlY", {20, 5, 0, 0, 100, 0, 0, 0, 0, 90, -1000, 1000, 0, 0, 30, 23}},
    {"Drive", {10, 20, 5, 2, 0, 50, 30, 10, 0, 0, 100, 0, 0, 0, 0, 12}},
    {"MineSP1", {5, 10, 5, 1, 30, 0, 0, 0, 0, 100, 0, 0, 50, 0, 0, 100}},
    {"Direct", {1}},
};

void BM_ProgramStep(benchmark::State& state) {
    // The library calls this function many times; the static makes the registry only on the first
    // call.
    static const bool ready = [] {
        vireo::initDebugLog();
        createProgramRegistry();
        return true;
    }();
    (void)ready;
    const Program& chosen = kPrograms[state.range(0)];
    ProgramScene scene;
    // The scene is a local, so the services are cleared at the end, before it goes out of scope.
    setBattleServices(&scene);
    ControlDouble control;
    control.restore();
    control.facings[20] = Vector(0, 0, 1, 0);
    for (int i = 0; i < 16; ++i) control.p[i] = chosen.p[i];
    std::unique_ptr<IBattleMagicControl> program;
    // Starts at the limit, so that the first pass creates the program.
    int frame = 10000;
    for (auto _ : state) {
        if (frame == 10000) {
            state.PauseTiming();
            // The same seed at each restart gives every round the same random sequence. The scene
            // and the aim are also put back before start is called.
            Gf::randomSeed(179);
            scene.requests.clear();
            scene.matrices[control.object] = placedAt(0, 0.5f, 0);
            scene.matrices[110] = placedAt(0, 0, 0);
            scene.matrices[120] = placedAt(0, 0, 10);
            control.aims[20] = Vector(0, 1, 10, 1);
            // The unique_ptr owns the program; reset deletes the one from the round before, with
            // the timer still paused.
            program.reset(createProgram(FixedName::fromText(chosen.name)));
            program->start(&control, control.object);
            frame = 0;
            state.ResumeTiming();
        }
        // The target circles slowly so that the homing programs keep turning.
        Vector& aim = control.aims[20];
        // Only x changes: 600 frames up by 0.01 each, to about 6, then 600 frames back to 0.
        aim = Vector(aim.x + 0.01f * float((frame / 600) % 2 == 0 ? 1 : -1), aim.y, aim.z, 1.0f);
        // Steps of 16, 17 and 17 ms add up to 50 ms for three frames, which is 60 frames a second
        // in whole milliseconds.
        program->update(&control, control.object, (frame % 3) == 0 ? 16 : 17);
        // Keeps the request list from growing with the length of the run.
        if (scene.requests.size() > 4096) scene.requests.clear();
        ++frame;
    }
    state.SetLabel(chosen.name);
    setBattleServices(nullptr);
}
// The range includes its end, hence the minus one. It follows the table's size, so a new row is
// run without a change here.
BENCHMARK(BM_ProgramStep)->DenseRange(0, sizeof kPrograms / sizeof kPrograms[0] - 1);

}  // namespace

int main(int argc, char** argv) { return bench::RunWithTimeFigures(argc, argv); }
