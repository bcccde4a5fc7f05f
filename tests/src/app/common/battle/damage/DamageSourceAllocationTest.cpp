// A damage source costs one heap allocation, its control (per-target records are one more for
// sources that keep them), and its frames cost none: the source's block comes from the
// battle's pool. Every C runtime allocation of this program goes through posix_memalign,
// which the link wraps to count.
#include <app/common/scene/core/Scene.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <atomic>
#include <cstdlib>

#include "../DamageSourceFixture.h"
#include "../MotionTrackWriter.h"

namespace {
// Atomic, because an allocation may come from any thread. Tests use differences of this count,
// never its absolute value.
std::atomic<long> gAllocations{0};
}

// The linker's wrap option sends calls of posix_memalign to the __wrap_ function and binds the
// __real_ name to the library's own. Both need C linkage and these exact names, or the link does
// not connect them.
extern "C" int __real_posix_memalign(void** out, std::size_t alignment, std::size_t size);
extern "C" int __wrap_posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    gAllocations.fetch_add(1);
    return __real_posix_memalign(out, alignment, size);
}

namespace vireo::battle::test {
namespace {

// Anything the test's own doubles allocate would be counted as well, so their containers are grown
// before each measurement.
TEST_F(DamageSourceTest, ASourceAllocatesOnlyItsControlAndItsFramesNothing) {
    rows({{"one", {{"u4HitObstacleForm", "2"}, {"u1HitEnemy", "1"}, {"u1HitNonTarget", "1"}, {"u3MultiHitType", "2"},
                   {"i12MultiHitLimit", "-1"}, {"i16SustainFrame", "-1"}}},
          {"per", {{"u4HitObstacleForm", "2"}, {"u3MultiHitType", "1"}, {"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0);
    std::int32_t targets[4];
    for (std::int32_t& t : targets) t = chara(1);
    // The scene double's maps grow with each new object: give it room first.
    for (std::int32_t i = 0; i < 60; ++i) {
        scene_.matrices[1000 + i] = at(0, 0, 0);
        scene_.shapes[1000 + i] = {};
        scene_.userIds[1000 + i] = 0;
    }
    // The frames below append to both vectors; the reserve keeps a reallocation of theirs out of
    // the count.
    hitLog().reserve(100000);
    scene_.follows.reserve(100000);
    // One source is made and removed first, so that allocations made only once fall before the
    // count.
    battle_->removeDamageSource(create(owner, targets[0], "one"), true, false);
    for (std::int32_t i = 0; i < 3; ++i) {
        const long before = gAllocations.load();
        const std::int32_t h = create(owner, targets[i], "one");
        ASSERT_NE(h, -1);
        EXPECT_EQ(gAllocations.load() - before, 1);
    }
    const long perBefore = gAllocations.load();
    ASSERT_NE(create(owner, targets[3], "per"), -1);
    // The row "per" has multi-hit type 1, which keeps records per target: one allocation for its
    // control and one for the records.
    EXPECT_EQ(gAllocations.load() - perBefore, 2);
    // The first frame stays outside the count, as it may still set up what later frames reuse.
    frame();
    const long framesBefore = gAllocations.load();
    for (std::int32_t f = 0; f < 120; ++f) frame();
    EXPECT_EQ(gAllocations.load() - framesBefore, 0);
    // Frames without hits would allocate nothing and prove little, so the sources must really have
    // been hitting.
    EXPECT_GT(hitLog().size(), 100u);
}

// An owner whose scene actor stands still with a weapon of 16 shape entries; the casts go to
// the physics world and are counted, as are the contacts.
class CountingSweepScene : public SceneDouble {
public:
    bool sweepActorPose(std::int32_t, float* scale, Matrix44* trans) override {
        *scale = 1.0f;
        *trans = at(0, 0, z);
        return true;
    }
    std::int32_t weaponShapes(std::int32_t, std::int32_t, bool, BattleWeaponShape* out, std::int32_t capacity) override {
        std::int32_t n = 0;
        // Offers 18 entries but stops at the caller's capacity, so the count of 16 casts shows the
        // limit at work and out is never overrun.
        for (; n < 18 && n < capacity; ++n) {
            out[n] = BattleWeaponShape{};
            out[n].bodyKind = 2;
            out[n].entryKind = 1;
            out[n].node.setIdentity();
            out[n].local = Vector(0.1f * float(n), 1, 0, 1);
            out[n].radius = 0.1f;
        }
        return n;
    }
    std::int32_t sweepSphere(const Vector& from, const Vector& to, float radius, BattleSweepHit* out,
                             std::int32_t capacity) override {
        ++casts;
        // The qualified call goes past the scene double to the base implementation, which queries
        // the physics world set in the test.
        return BattleServices::sweepSphere(from, to, radius, out, capacity);
    }
    bool addObstacleContact(std::int32_t, const BattleSweepContact&) override {
        // Only counts the contact: storing it could allocate and spoil the measurement.
        ++contacts;
        return true;
    }
    float z = 0.0f;
    std::int32_t casts = 0;
    std::int32_t contacts = 0;
};

TEST_F(DamageSourceTest, SweepsCastAtMostOnePerPointAFrameAndAllocateNothing) {
    namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
    RD::World world;
    ASSERT_TRUE(world.Initialize());
    scene::Scene::setPhysicsWorld(&world);
    RD::RigidBody* wall = world.CreateRigidBody();
    wall->AddBoxShape(Vector(4, 2, 0.2f, 0));
    // The wall stands at z = 0.5 and the sweeps run from z = 0 to beyond it, so points have to
    // meet it on the way.
    wall->SetPosition(Vector(0, 1, 0.5f, 1));
    wall->SetActive(true);
    struct Owner : Varn::Kiva::Engine::Kinet::Controller::IBodyGameOwner {
        void* GetGameObject() override { return this; }
    } owner;
    wall->SetOwner(static_cast<Varn::Kiva::Engine::Kinet::Controller::IBodyGameOwner*>(&owner), 1);
    world.Simulate(1.0f / 60);
    world.FetchResults();

    CountingSweepScene sweep;
    setBattleServices(&sweep);
    rows({{"swing", {{"i20Power", "1"}}}});
    MotionTrackText text;
    text.radius = 0.2f;
    // Twenty joints make 21 points, so every frame holds 21 * 3 = 63 floats.
    for (int j = 0; j < 20; ++j) text.joints.push_back(0.05f);
    for (int f = 0; f < 200; ++f) {
        text.frames.emplace_back();
        for (int p = 0; p < 21; ++p)
            for (float v : {0.1f * float(p), 1.0f, 0.01f * float(f)}) text.frames.back().push_back(v);
    }
    const std::vector<std::uint8_t> block = writeMotionTrack(text);
    BattleDamageSourceClip clip;
    // The clip holds a bare pointer into block, so block must stay alive and unchanged for as long
    // as the clip is in use.
    clip.trackBlock = block.data();
    clip.trackSize = block.size();
    const std::int32_t chara = this->chara(0);
    BattleDamageSource* track =
        source(battle_->createDamageSource(chara, -1, -1, name("swing"), name("ab"), 0, 4, &clip, -1));
    BattleDamageSource* weapon =
        source(battle_->createDamageSource(chara, -1, -1, name("swing"), name("ab"), 0, 6, &clip, -1));
    ASSERT_NE(track, nullptr);
    ASSERT_NE(weapon, nullptr);
    for (BattleDamageSource* ds : {track, weapon}) {
        // A source that got no scene object is given a handle of its own, so that it does not
        // count as being without one.
        if (ds->sceneObjectHandle == -1) ds->sceneObjectHandle = 900;
        ds->setClipFrameCount(200);
        ds->clipFrame = 0;
        // Sweeping frame 0 before the count gives the loop's first casts a previous position to
        // start from and takes any first-time setup out of the measurement.
        ds->sweepMotionTrack();
        ds->sweepWeapon();
    }
    const long before = gAllocations.load();
    for (std::int32_t f = 1; f < 100; ++f) {
        sweep.z = 0.01f * float(f);
        track->clipFrame = weapon->clipFrame = f;
        // Both sources cast through the same counter, so it is cleared before each sweep.
        sweep.casts = 0;
        track->sweepMotionTrack();
        EXPECT_EQ(sweep.casts, 21);  // J + 1
        sweep.casts = 0;
        weapon->sweepWeapon();
        EXPECT_EQ(sweep.casts, 16);  // of 18 entries
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    // Shows that the casts reached the wall; sweeps through empty space would pass the checks
    // above as well.
    EXPECT_GT(sweep.contacts, 0);
    // The services go back to the fixture's double before sweep goes out of scope, and the scene
    // lets go of the world before the wall is deleted and the world finalized, so neither is left
    // with a dangling pointer.
    setBattleServices(&scene_);
    scene::Scene::setPhysicsWorld(nullptr);
    delete wall;
    world.Finalize();
}

}  // namespace
}  // namespace vireo::battle::test
