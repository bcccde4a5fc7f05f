// 48 live damage sources with their controls stepped against 19 characters, over a scene
// double whose every obstacle touches every character. Aim: a frame under 100 us. And 48
// sources made by label and released, three heads with chains of 15 follow-ups each (16 links
// with the head), without scripts. Aim: under 2 us a source.
#include <app/common/battle/BattleApi.h>
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <app/common/db/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <benchmark/benchmark.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace {

using namespace vireo;
using namespace vireo::battle;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

// Objects 0..99 are the characters, 100.. the obstacles: flat arrays, no lookups by map.
class Scene : public BattleServices {
public:
    // Released obstacles are never asked for again by the battle: the numbers go round.
    std::int32_t createObstacle() override { return 100 + (next++ % 100); }
    void deleteSceneObject(std::int32_t) override {}
    void setObstacleShape(std::int32_t, std::int32_t, std::int32_t, const Vector&, bool, const Vector&) override {}
    bool sceneMatrix(std::int32_t object, std::int32_t, Matrix44* out) override {
        if (object < 0 || object >= 200) return out->setIdentity(), false;
        *out = matrices[object];
        return true;
    }
    void setSceneMatrix(std::int32_t object, const Matrix44& m) override {
        if (object >= 0 && object < 200) matrices[object] = m;
    }
    float sceneTimeStepMs(std::int32_t) override { return 16.0f; }
    bool shapeContact(std::int32_t, std::int32_t other, Vector* contact) override {
        *contact = matrices[other].row[3];
        return true;
    }
    Matrix44 matrices[200];
    std::int32_t next = 0;
};

std::int32_t landed(std::int32_t, std::int32_t, std::int32_t) { return 2; }

void loadRows() {
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_damagesrc");
    std::string text = "sheet r_damagesrc\nversion " + std::to_string(schema->version) + "\n";
    for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) text += std::string("field ") + schema->descriptors[i] + "\n";
    // "storm", then the chain "k0" -> "k1" -> ... -> "k15".
    for (int row = -1; row < 16; ++row) {
        text += row < 0 ? "row storm" : "row k" + std::to_string(row);
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) {
            const std::string f = schema->descriptors[i];
            if (f == "u4HitObstacleForm") text += " 5";
            else if (f == "u1HitEnemy" || f == "u1HitNonTarget") text += " 1";
            else if (f == "u3MultiHitType") text += " 1";
            else if (f == "u16MultiHitInterval") text += " 6";
            else if (f == "i12MultiHitLimit") text += " -1";
            else if (f == "i16SustainFrame") text += " -1";
            else if (f == "sGenGenerate" && row >= 0 && row < 15) text += " k" + std::to_string(row + 1);
            else text += f[0] == 's' ? " \"\"" : " 0";
        }
        text += "\n";
    }
    pack::KvqSheet sheet;
    std::string error;
    pack::parseKvqText(text, &sheet, &error);
    std::vector<std::uint8_t> bytes;
    pack::buildKvq(sheet, false, &bytes, &error);
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager::instance()->addSheet(FixedName::fromText("r_damagesrc"), FixedName{}, package,
                                               std::uint32_t(bytes.size()), schema->schema(), false);
    db::lookUpResidentDatasheets();
}

// Made once: the benchmark function runs several times to size its loop.
struct Fixture {
    Scene scene;
    BattleMain* battle = nullptr;
    Fixture() {
        initDebugLog();
        // The shape test of the scene, not the physics overlap list.
        setDebugOptionBits(kDebugBattleQvtWord, kDebugRealCollisionOffSwitch, true);
        ds::DatasheetManager::createInstance();
        loadRows();
        setBattleServices(&scene);
        vireo::battle::testing::setHitReception(&landed);
        battle = createBattleMain();
        battle->stateBytes[0] = 3;
        std::int32_t charas[kBattleObjectCount];
        for (std::int32_t i = 0; i < kBattleObjectCount; ++i) {
            charas[i] = battle->createBattleChara();
            BattleChara* c = BattleMain::getBattleObject(charas[i])->asBattleChara();
            c->setGroup(i == 0 ? 0 : 1);
            c->setJoined(1);
            c->sceneObjectHandle = i;
            scene.matrices[i].setIdentity();
        }
        for (std::int32_t i = 0; i < kBattleDamageSourceCount; ++i)
            battle->createDamageSource(charas[0], charas[1 + i % 18], -1, FixedName::fromText("storm"), FixedName{}, 0,
                                       -1, nullptr, -1);
        owner = charas[0];
        target = charas[1];
    }
    std::int32_t owner = -1;
    std::int32_t target = -1;
};

Fixture& fixture();

void BM_DamageSourceFrame(benchmark::State& state) {
    Fixture& f = fixture();
    BattleMain* battle = f.battle;
    if (battle->damageSourceCount != kBattleDamageSourceCount) state.SkipWithError("the sources were not all made");
    for (auto _ : state) {
        battle->battleTimeMs += 17;
        battle->updateDamageSources();
        benchmark::DoNotOptimize(battle->damageSourceCount);
    }
    state.counters["sources"] = double(battle->damageSourceCount);
}
BENCHMARK(BM_DamageSourceFrame);

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_CreateAndReleaseChains(benchmark::State& state) {
    Fixture& f = fixture();
    BattleMain* battle = f.battle;
    battle->releaseAllDamageSources();
    const FixedName head = FixedName::fromText("k0");
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i)
            benchmark::DoNotOptimize(battle->createDamageSourceByLabel(f.owner, f.target, 0, head, FixedName{}, -1, 0, -1));
        if (battle->damageSourceCount != kBattleDamageSourceCount) state.SkipWithError("the chains were not all made");
        battle->releaseAllDamageSources();
    }
    state.counters["per_source"] =
        benchmark::Counter(double(state.iterations()) * kBattleDamageSourceCount, benchmark::Counter::kIsRate |
                                                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateAndReleaseChains);

}  // namespace
BENCHMARK_MAIN();
