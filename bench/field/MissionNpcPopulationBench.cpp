// MissionNpcManager::update with the map's 1,350 entries spread over four main areas, 100
// mission, 20 mob and 128 object NPCs registered, in the steady state, the player walking a circle.
// The aim is under 50 microseconds a frame.
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "../common/RatioReporter.h"

namespace {

using namespace vireo::field::ai;
using vireo::scene::DatasheetElementNpcDef;
using vireo::scene::SceneNpcTables;

// Answers every question with a constant and ignores every request, so the time measured is the
// manager's own work plus the virtual calls. The player's position is the one answer that changes
// between frames.
class BenchWorld : public IMissionNpcWorld {
public:
    bool isOpenField() override { return true; }
    std::int32_t mainArea() override { return 1; }
    bool isPopulationSteady() override { return true; }
    // A circle of radius 300 in the x-z plane around the origin, at height 0: angle 0 gives (300,
    // 0, 0).
    void playerPosition(float out[3]) override {
        out[0] = 300.0f * std::cos(angle);
        out[1] = 0.0f;
        out[2] = 300.0f * std::sin(angle);
    }
    void requestAiData(std::int32_t) override {}
    void releaseAiData(std::int32_t) override {}
    bool isObjectNameUsed(const FixedName&) override { return false; }
    bool hasLiveSceneObject(const FixedName&) override { return false; }
    bool isScriptTaskValid(std::int32_t) override { return false; }
    bool isCutsceneRunning() override { return false; }
    bool isHidden(const MissionNpc&) override { return false; }
    std::int32_t showPlaceholder(const float[3]) override { return 1; }
    void releasePlaceholder(std::int32_t) override {}
    void evaluateNpcEntry(DatasheetElementNpcDef&) override {}
    void updateMissionNpc(MissionNpc&, bool) override {}
    void playEntryCinema(MissionNpc&) override {}
    bool canActivate(const MissionNpc&) override { return true; }
    void startMissionNpc(MissionNpc&) override {}
    void deactivateMissionNpc(MissionNpc&) override {}
    bool charaSpecWords(const MissionNpc&, std::uint32_t*, std::uint32_t*) override { return false; }
    bool isTalkPackLoaded(const MissionNpc&) override { return true; }
    void setSceneObjectFlag8(const FixedName&, bool) override {}
    std::int32_t mobAreaValue() override { return -1; }
    const std::uint8_t* findMobList(const FixedName&) override { return nullptr; }
    void setCrowdCount(std::int32_t) override {}
    float angle = 0.0f;
};

void BM_PopulationUpdate(benchmark::State& state) {
    auto tables = std::make_unique<SceneNpcTables>();
    auto manager = std::make_unique<MissionNpcManager>();
    BenchWorld world;
    manager->attach(tables.get(), &world);
    for (std::int32_t i = 0; i < MissionNpcManager::kMissionNpcs; ++i)
        manager->registerMissionNpc(FixedName::fromText("inst"), i);
    for (std::int32_t i = 0; i < MissionNpcManager::kMobNpcs; ++i)
        manager->registerMobNpc(FixedName::fromText("mob_inst"), i);
    for (std::int32_t i = 0; i < MissionNpcManager::kObjectNpcs; ++i)
        manager->registerObjectNpc(FixedName::fromText("obj_inst"), i);
    // Only the address of this int is used, as a non-null value for the sheet pointers below. It
    // is not a Datasheet and must not be read as one.
    static int standIn = 0;
    vireo::scene::NpcDefList& dormant = tables->npcLists[0];
    for (std::int32_t i = 0; i < SceneNpcTables::kNpcCount; ++i) {
        DatasheetElementNpcDef& e = tables->npcs[i];
        e.index = std::uint32_t(i);
        // Sets one of bits 24 to 27, going round the four main areas: entry 6 gets 1 << 2 << 24,
        // or 0x04000000.
        e.state = (1u << (i % 4)) << 24;
        // Lays the entries on a grid 37 wide with a spacing of 20, from -360 to 360 in x, so the
        // player's circle lies inside it. Entry 38 is in column 1, row 1, at (-340, -340).
        e.position[0] = float(i % 37) * 20.0f - 360.0f;
        e.position[2] = float(i / 37) * 20.0f - 360.0f;
        e.scheduleSheet = e.aiSheet = reinterpret_cast<const vireo::ds::Datasheet*>(&standIn);
        // Appends to the tail of the doubly linked list. The old tail has to be read before last
        // moves on, and an empty list gets its first pointer set instead.
        e.prev = dormant.last;
        (dormant.last != nullptr ? dormant.last->next : dormant.first) = &e;
        dormant.last = &e;
        ++dormant.count;
    }
    for (auto _ : state) {
        // One iteration is 10,000 frames, so the reported milliseconds are for all of them: the
        // aim of 50 microseconds a frame corresponds to 500 ms here. The angle runs from 0 to
        // 9.999 radians, about 1.6 turns, and starts again at 0 in the next iteration.
        for (int frame = 0; frame < 10000; ++frame) {
            world.angle = float(frame) * 0.001f;
            manager->update(false, false, false);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    // Called while the world and the tables still exist. On return the world is destroyed before
    // the manager, being declared after it.
    manager->resetPopulation();
}
BENCHMARK(BM_PopulationUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunWithTimeFigures(argc, argv); }
