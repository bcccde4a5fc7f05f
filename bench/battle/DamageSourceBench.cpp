// 48 live damage sources with their controls stepped against 19 characters, over a scene
// double whose every obstacle touches every character. Aim: a frame under 100 us. And 48
// sources made by label and released, three heads with chains of 15 follow-ups each (16 links
// with the head), without scripts. Aim: under 2 us a source. And the clip sweeps of one clip
// frame, a motion track of 20 joints and a weapon of 16 shape entries, cast into a physics
// world of a floor and 16 boxes. Aim: under 50 us a frame each.
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/core/Scene.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <benchmark/benchmark.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvqWriter.h"

#include "../common/RatioReporter.h"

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
    // Nothing has to be freed: every number owns a fixed slot in matrices, and the slot keeps its
    // last matrix until setSceneMatrix writes it again.
    void deleteSceneObject(std::int32_t) override {}
    void setObstacleShape(std::int32_t, std::int32_t, std::int32_t, const Vector&, bool, const Vector&) override {}
    // Handles outside 0..199, such as -1, get an identity matrix together with false, so out is
    // written on both paths.
    bool sceneMatrix(std::int32_t object, std::int32_t, Matrix44* out) override {
        if (object < 0 || object >= 200) return out->setIdentity(), false;
        *out = matrices[object];
        return true;
    }
    void setSceneMatrix(std::int32_t object, const Matrix44& m) override {
        // Writes outside 0..199 are dropped, which keeps the array access in bounds.
        if (object >= 0 && object < 200) matrices[object] = m;
    }
    float sceneTimeStepMs(std::int32_t) override { return 16.0f; }
    // Each query reports a contact, at the translation row of the other object. That number
    // indexes matrices without a range check, so it must be in 0..199.
    bool shapeContact(std::int32_t, std::int32_t other, Vector* contact) override {
        *contact = matrices[other].row[3];
        return true;
    }
    Matrix44 matrices[200];
    std::int32_t next = 0;
};

// Ignores its arguments and gives the same answer for each hit, so the figures do not depend on
// who hits whom.
std::int32_t landed(std::int32_t, std::int32_t, std::int32_t) { return 2; }

// Writes the sheet as text from the schema's own version and field names, packs it and registers
// it. It needs the DatasheetManager instance, and it must run before a source is made from "storm"
// or "k0".
void loadRows() {
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_damagesrc");
    std::string text = "sheet r_damagesrc\nversion " + std::to_string(schema->version) + "\n";
    for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) text += std::string("field ") + schema->descriptors[i] + "\n";
    // "storm", then the chain "k0" -> "k1" -> ... -> "k15".
    for (int row = -1; row < 16; ++row) {
        text += row < 0 ? "row storm" : "row k" + std::to_string(row);
        // The values follow the order of the field lines above, one per descriptor. Row 3 gets
        // "k4" as its follow-up; row 15 and "storm" fail the range test and fall to the last
        // branch, so the chain ends there. Fields without a branch of their own get an empty text
        // if their name starts with s, otherwise 0.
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
    // The vector ends with this function, so the manager is handed a heap copy, which this code
    // does not delete.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager::instance()->addSheet(FixedName::fromText("r_damagesrc"), FixedName{}, package,
                                               std::uint32_t(bytes.size()), schema->schema(), false);
    // Comes after addSheet, so that the new sheet is already registered when the resident sheets
    // are looked up.
    db::lookUpResidentDatasheets();
}

// Made once: the benchmark function runs several times to size its loop.
struct Fixture {
    // The battle services point at this member, so the fixture must stay alive and in place;
    // fixture() keeps it in a static.
    Scene scene;
    BattleMain* battle = nullptr;
    Fixture() {
        initDebugLog();
        // The shape test of the scene, not the physics overlap list.
        setDebugOptionBits(kDebugBattleQvtWord, kDebugRealCollisionOffSwitch, true);
        ds::DatasheetManager::createInstance();
        loadRows();
        // The services and the hit reception are in place before the battle and its sources are
        // created.
        setBattleServices(&scene);
        vireo::battle::testing::setHitReception(&landed);
        battle = createBattleMain();
        battle->stateBytes[0] = 3;
        std::int32_t charas[kBattleObjectCount];
        for (std::int32_t i = 0; i < kBattleObjectCount; ++i) {
            charas[i] = battle->createBattleChara();
            BattleChara* c = BattleMain::getBattleObject(charas[i])->asBattleChara();
            // Character 0 owns all the sources and stands alone in its group; the other 18 form
            // the opposing one.
            c->setGroup(i == 0 ? 0 : 1);
            c->setJoined(1);
            // Ties character i to matrices[i], the slot set to identity below.
            c->sceneObjectHandle = i;
            scene.matrices[i].setIdentity();
        }
        // The targets go round characters 1 to 18, never the owner: source 0 aims at 1, source 17
        // at 18, source 18 at 1 again. With 48 sources, characters 1 to 12 are aimed at three
        // times and 13 to 18 twice.
        for (std::int32_t i = 0; i < kBattleDamageSourceCount; ++i)
            battle->createDamageSource(charas[0], charas[1 + i % 18], -1, FixedName::fromText("storm"), FixedName{}, 0,
                                       -1, nullptr, -1);
        owner = charas[0];
        target = charas[1];
    }
    std::int32_t owner = -1;
    std::int32_t target = -1;
};

// Declared ahead because the frame benchmark uses it before its definition, which follows that
// benchmark.
Fixture& fixture();

void BM_DamageSourceFrame(benchmark::State& state) {
    Fixture& f = fixture();
    BattleMain* battle = f.battle;
    // The fixture does not look at the handles it gets, so the count is the check. The sources are
    // made only once and the chain benchmark releases them, so this benchmark has to be registered
    // before that one.
    if (battle->damageSourceCount != kBattleDamageSourceCount) state.SkipWithError("the sources were not all made");
    for (auto _ : state) {
        // The battle clock is moved by hand; nothing else in this loop advances it.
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
    // Empties the pool of the "storm" sources left by the frame benchmark; the three chains need
    // all 48 places.
    battle->releaseAllDamageSources();
    const FixedName head = FixedName::fromText("k0");
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i)
            benchmark::DoNotOptimize(battle->createDamageSourceByLabel(f.owner, f.target, 0, head, FixedName{}, -1, 0, -1));
        // Three heads with 16 links each make exactly 48; a chain that stops one link short gives
        // 47 and ends the run with an error.
        if (battle->damageSourceCount != kBattleDamageSourceCount) state.SkipWithError("the chains were not all made");
        battle->releaseAllDamageSources();
    }
    // An inverted rate is the time per source, creation and release together: 1,000 rounds in 0.05
    // s are 48,000 sources, or about 1.04 us each.
    state.counters["per_source"] =
        benchmark::Counter(double(state.iterations()) * kBattleDamageSourceCount, benchmark::Counter::kIsRate |
                                                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateAndReleaseChains);

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;

// The owner walks forward 0.05 a frame; its weapon holds 16 shape entries along x.
class SweepScene : public Scene {
public:
    // Answers the same for any actor: unit scale and a place on the z axis, which sweepFrames
    // moves before each sweep.
    bool sweepActorPose(std::int32_t, float* scale, Matrix44* trans) override {
        *scale = 1.0f;
        trans->setIdentity();
        trans->row[3] = Vector(0, 0, z, 1);
        return true;
    }
    // Writes no more than capacity entries and returns how many it wrote. Entry 0 lies at x = 0
    // and entry 15 at x = 1.5; the radius equals the spacing, so neighbours overlap.
    std::int32_t weaponShapes(std::int32_t, std::int32_t, bool, BattleWeaponShape* out, std::int32_t capacity) override {
        std::int32_t n = 0;
        for (; n < 16 && n < capacity; ++n) {
            out[n] = BattleWeaponShape{};
            out[n].bodyKind = 2;
            out[n].entryKind = 1;
            out[n].node.setIdentity();
            out[n].local = Vector(0.1f * float(n), 1, 0, 1);
            out[n].radius = 0.1f;
        }
        return n;
    }
    // Accepts each contact without storing it, so nothing piles up over a long run.
    bool addObstacleContact(std::int32_t, const BattleSweepContact&) override { return true; }
    float z = 0.0f;
};

struct GameObject : Varn::Kiva::Engine::Kinet::Controller::IBodyGameOwner {
    void* GetGameObject() override { return this; }
};

// Borrows the battle and owner of fixture() and adds two sources of its own. The world, the track
// and the clip are members because the sweeps use them long after the constructor has returned.
struct SweepFixture {
    SweepScene scene;
    RD::World world;
    GameObject object;
    std::vector<std::uint8_t> track;
    BattleDamageSourceClip clip;
    BattleDamageSource* trackSource = nullptr;
    BattleDamageSource* weaponSource = nullptr;
    static constexpr std::int32_t kFrames = 1000;
    SweepFixture() {
        Fixture& f = fixture();
        f.battle->releaseAllDamageSources();
        world.Initialize();
        scene::Scene::setPhysicsWorld(&world);
        auto box = [&](const Vector& half, const Vector& at) {
            RD::RigidBody* b = world.CreateRigidBody();
            b->AddBoxShape(half);
            b->SetPosition(at);
            b->SetActive(true);
            b->SetOwner(static_cast<Varn::Kiva::Engine::Kinet::Controller::IBodyGameOwner*>(&object), 1);
        };
        // The floor's centre is half its height below zero, so its top is at y = 0. The 16 boxes
        // stand at y = 1, level with the joints and weapon shapes, in four rows 2 apart along z:
        // box 6 is at x = 0.5, z = 2.
        box(Vector(50, 0.5f, 50, 0), Vector(0, -0.5f, 0, 1));
        for (int i = 0; i < 16; ++i) box(Vector(0.3f, 0.3f, 0.3f, 0), Vector(float(i % 4) - 1.5f, 1, 2.0f * float(i / 4), 1));
        // One step is run and its results fetched before the first sweep. The benchmark loops
        // never step the world again, so the bodies stay as this step leaves them.
        world.Simulate(1.0f / 60);
        world.FetchResults();
        // The track: 20 joints above the root, each frame 0.05 further along z.
        const std::uint32_t joints = 20, frames = kFrames;
        // A header of 68 bytes, 4 bytes a joint, then 12 bytes a frame for the root and for each
        // joint: 68 + 80 + 12,000 + 240,000 = 252,148. The writes below must end exactly there.
        track.assign(68 + 4 * joints + 12 * frames + 12 * joints * frames, 0);
        // Stores the low byte first, whatever the byte order of the machine.
        auto word = [&](std::size_t at, std::uint32_t w) {
            for (int i = 0; i < 4; ++i) track[at + i] = std::uint8_t(w >> (8 * i));
        };
        auto put = [&](std::size_t at, float v) {
            std::uint32_t w;
            std::memcpy(&w, &v, 4);
            word(at, w);
        };
        word(60, frames);
        word(64, joints);
        put(56, 0.2f);
        std::size_t at = 68;
        for (std::uint32_t j = 0; j < joints; ++j) put(at, 0.05f), at += 4;
        // Runs to joints inclusive, since position 0 is the root: 21 tracks, each with all its
        // frames before the next track begins. Track 0 lies at x = -1 and track 20 at x = 1; z
        // climbs to 9.95 at frame 199 and drops to 0 at frame 200.
        for (std::uint32_t p = 0; p <= joints; ++p)
            for (std::uint32_t k = 0; k < frames; ++k) {
                put(at, 0.1f * float(p) - 1.0f), put(at + 4, 1.0f), put(at + 8, 0.05f * float(k % 200));
                at += 12;
            }
        // The clip points into the vector's storage, so the track must not be resized from here
        // on.
        clip.trackBlock = track.data();
        clip.trackSize = track.size();
        // Both sources are created under the sweep scene; the plain scene is put back afterwards
        // for the other benchmarks.
        setBattleServices(&scene);
        trackSource = sourceAt(f.battle->createDamageSource(f.owner, -1, -1, FixedName::fromText("storm"), FixedName{},
                                                            0, 4, &clip, -1));
        weaponSource = sourceAt(f.battle->createDamageSource(f.owner, -1, -1, FixedName::fromText("storm"), FixedName{},
                                                             0, 6, &clip, -1));
        // Given by hand, and equal to the number of frames written into the track.
        weaponSource->setClipFrameCount(std::uint16_t(frames));
        setBattleServices(&f.scene);
    }
    // Gives null for a handle that finds no object; sweepFrames tests for it before sweeping.
    static BattleDamageSource* sourceAt(std::int32_t h) {
        BattleObject* o = fixture().battle->getDamageSource(h);
        return o != nullptr ? o->asBattleDamageSource() : nullptr;
    }
};

SweepFixture& sweepFixture() {
    static SweepFixture f;
    return f;
}

void sweepFrames(benchmark::State& state, bool weapon) {
    SweepFixture& f = sweepFixture();
    BattleDamageSource* ds = weapon ? f.weaponSource : f.trackSource;
    if (ds == nullptr) {
        state.SkipWithError("the swept source was not made");
        return;
    }
    setBattleServices(&f.scene);
    // Runs from 1 to 198. On reaching 199 it goes back to 1 and previousClipFrame to 0, so a new
    // round starts with the step from 0 to 1 instead of a jump back from 198.
    std::int32_t frame = 0;
    for (auto _ : state) {
        // One clip frame a sweep; round again before the end of the track.
        if (++frame >= 199) frame = 1, ds->previousClipFrame = 0;
        ds->clipFrame = frame;
        // The owner moves in step with the clip, up to z = 9.9 at frame 198, past all four rows of
        // boxes.
        f.scene.z = 0.05f * float(frame);
        if (weapon) ds->sweepWeapon();
        else ds->sweepMotionTrack();
        benchmark::DoNotOptimize(ds->previousClipFrame);
    }
    // The scene was switched after the null test, so the early return has nothing to put back.
    setBattleServices(&fixture().scene);
}

void BM_MotionTrackSweep(benchmark::State& state) { sweepFrames(state, false); }
BENCHMARK(BM_MotionTrackSweep);
void BM_WeaponSweep(benchmark::State& state) { sweepFrames(state, true); }
BENCHMARK(BM_WeaponSweep);

}  // namespace
int main(int argc, char** argv) { return bench::RunWithTimeFigures(argc, argv); }
