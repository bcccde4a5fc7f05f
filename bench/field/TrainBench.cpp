// FieldTrainManager::update with 8 trains of 4 cars on paths of 64 points, each train running
// 24 legs a day (40-minute runs, 20-minute stops), frames of 1/30 s with the world clock at its
// own pace (a day is 108,000 frames), so a run covers days of departures, runs and stops. The
// aim is under 20 microseconds a frame.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/train/FieldTrainManager.h>
#include <app/common/field/train/TrainServices.h>
#include <benchmark/benchmark.h>
#include <writers/TrainPathWriter.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "train/TrainDoubles.h"

#include "../common/RatioReporter.h"

namespace {

using namespace vireo;
using namespace vireo::field::train;

// Every car has an actor; the rest answers as a quiet scene would.
struct Services : test::QuietTrainServices {
    // Only the address counts: it gives every car a non-null actor, and the overrides below never
    // look at it.
    int actorValue = 0;
    Services() { actor = &actorValue; }
    // Consuming the position keeps the compiler from discarding the work that led to it.
    void setActorTransform(void*, const float* p, const float*) override { benchmark::DoNotOptimize(p[0]); }
    std::uint64_t actorModelStamp(void*) override { return 1; }
    std::int32_t playLightEffect() override { return 1; }
};

// Builds a sheet from its text form, registers it and returns it as the manager finds it by name.
// The name must have a resident schema, because the lookup's result is used unchecked; text that
// does not parse or build aborts the program.
const ds::Datasheet* addSheet(const std::string& name, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    std::vector<std::uint8_t> bytes;
    if (!pack::parseKvqText(text, &sheet, &error) || !pack::buildKvq(sheet, false, &bytes, &error)) std::abort();
    // The vector dies on return, so the manager is given a heap array of its own.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name.c_str()), FixedName{}, package,
                                               std::uint32_t(bytes.size()),
                                               ds::findResidentSchema(name.c_str())->schema(), false);
    return ds::DatasheetManager::instance()->findNoLock(FixedName::fromText(name.c_str()));
}

void BM_TrainManagerUpdate(benchmark::State& state) {
    ds::DatasheetManager::createInstance();
    std::string legs = "sheet r_trainsch\nfield sTrainPathName\nfield sNext\nfield uPacked\n";
    std::string trains =
        "sheet r_train\nfield sScheduleID\nfield sI0\nfield fL0\nfield sI1\nfield fL1\nfield sI2\nfield fL2\n"
        "field sI3\nfield fL3\nfield uBits\n";
    for (int t = 0; t < 8; ++t) {
        for (int h = 0; h < 24; ++h) {
            // A leg from h:00 to h:40: the start hour is at bit 0 and its minute at bit 6, the end
            // hour at bit 13 and its minute at bit 19, with h % 7 from bit 27. For h = 1 that
            // makes 155197441.
            const std::uint32_t packed = std::uint32_t(h) | 0u << 6 | std::uint32_t(h) << 13 | 40u << 19 | std::uint32_t(h % 7) << 27;
            // The cells follow the order of the field lines above. Each leg names the next one and
            // the modulo closes the ring: l0_23 leads back to l0_0, so the timetable never runs
            // out.
            legs += "row l" + std::to_string(t) + "_" + std::to_string(h) + " p" + std::to_string(t) + " l" +
                    std::to_string(t) + "_" + std::to_string((h + 1) % 24) + " " + std::to_string(packed) + "\n";
        }
        trains += "row t" + std::to_string(t) + " l" + std::to_string(t) + "_0";
        for (int c = 0; c < 4; ++c) trains += " t" + std::to_string(t) + "c" + std::to_string(c) + " 20";
        trains += " " + std::to_string(0xF | 1 << 4) + "\n";
    }
    const ds::Datasheet* legSheet = addSheet("r_trainsch", legs);
    const ds::Datasheet* trainSheet = addSheet("r_train", trains);
    Services services;
    // Set before the manager is made and cleared only after it is gone.
    setTrainServices(&services);
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    // The clock is shared by the whole process, and the library may call this function several
    // times while it settles on an iteration count, so each call starts from a reset clock.
    clock.reset();
    auto manager = std::make_unique<FieldTrainManager>();
    manager->setTables(trainSheet, legSheet);
    std::vector<std::unique_ptr<test::PathBlock>> blocks;
    for (int t = 0; t < 8; ++t) {
        fixtures::TrainPathDesc d;
        // Must match the path name written in the train's legs.
        d.name = "p" + std::to_string(t);
        // 64 points spaced 100 apart make 63 gaps, hence the end at 6300, which is also the last
        // point's x.
        d.end = 6300.0f, d.start = 0.0f, d.easedStart = 50.0f;
        for (int i = 0; i < 64; ++i) {
            fixtures::TrainPathPointDesc p;
            p.position = {100.0f * i, float(t), float(i % 3)};
            p.length = 100.0f;
            p.tangentIn = p.tangentOut = {100, 0, 1};
            p.rotation = {0, float(i), 0};
            d.points.push_back(p);
        }
        blocks.push_back(std::make_unique<test::PathBlock>(fixtures::writeTrainPathRecord(d), "bench.train.path"));
        manager->addPath(blocks.back().get(), 0);
    }
    // Five minutes past midnight falls inside the first leg, 0:00 to 0:40, so timing begins with a
    // run under way.
    clock.setTime(field::WorldTime::fromDayHourMinuteSecond(1, 0, 5, 0));
    for (int t = 0; t < 8; ++t) {
        Train& train = manager->slot(t);
        train.reset();
        train.setFlags(Train::kActive);
        const FixedName name = FixedName::fromText(("t" + std::to_string(t)).c_str());
        train.setup(name, trainSheet->findRecord(name));
    }
    // At 108,000 frames a day a world hour takes 4,500 frames: 3,000 for a run and 1,500 for a
    // stop.
    constexpr std::int64_t kFrame = 10000;  // 1/30 s
    for (auto _ : state) {
        // The clock moves first, so the trains are updated at this frame's time, and both advance
        // by the same step.
        clock.update(kFrame);
        manager->update(float(kFrame));
    }
    // Taken from the clock's reading, so it includes the starting time set above.
    state.counters["world_days"] = double(clock.currentTime().ticks) / double(field::WorldTime::kTicksPerDay);
    // Where the trains stand at the end (0 everywhere would mean nothing ran).
    double along = 0.0;
    for (int t = 0; t < 8; ++t) along += manager->slot(t).car(0).position()[0];
    state.counters["head_x_sum"] = along;
    // The manager was given raw pointers to the path blocks, so it goes first, then the blocks,
    // then the services.
    manager.reset();
    blocks.clear();
    setTrainServices(nullptr);
    clock.reset();
    ds::DatasheetManager::destroyInstance();
}
BENCHMARK(BM_TrainManagerUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunWithTimeFigures(argc, argv); }
