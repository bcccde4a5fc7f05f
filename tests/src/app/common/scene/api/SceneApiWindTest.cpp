// The scene API's wind operations over the process's wind coordinator (entries named by
// handles, the level clamp, actor-bound entries and sources that need a live actor) and its
// movement targets (packed entries, a full storage, two threads adding at once).
#include <app/common/scene/object/MovementTargetStorage.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/WindCoordinator.h>

#include <set>
#include <thread>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Vector;

// Drives the API's wind entries and movement targets, both of which live in process-wide objects
// that a scene's end does not empty. Wind tests add entries through the API and judge them by
// asking the coordinator whether anything blows at a point; the fixture therefore records each
// handle and removes the entries itself. Movement target tests destroy the storage before and
// after each run, so their counts start at zero. Both rely on the output argument being
// overwritten on refusal, with -1 for wind entries and null for targets.
class SceneApiWindTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        wind_ = WindCoordinator::getInstance();
        actor_ = api::CreateObject(kSceneObjectActor);
        object_ = api::CreateObject(kSceneObjectNull);
    }
    // Runs before the scene goes down, while the actor still exists. It may pass handles that a
    // test has already removed, so removing an entry twice must be harmless.
    void TearDown() override {
        for (std::int32_t e : entries_) api::RemoveWindEntry(e);
        api::RemoveActorWindSources(actor_);
        SceneTest::TearDown();
    }
    std::int32_t add(const Vector& at, float radius, std::int32_t level) {
        // Starts at -2, which is neither a handle nor the refusal value -1, so a call that wrote
        // nothing would stand out.
        std::int32_t e = -2;
        api::AddWindEntry(&e, at, radius, level);
        entries_.push_back(e);
        return e;
    }
    // Whether an entry blows at the point for the actor.
    bool blows(const Vector& at, std::int32_t forActor = -1) {
        // The direction, values and weight are required outputs but are dropped here; only whether
        // some entry reached the point matters.
        Vector d;
        std::int32_t values[WindCoordinator::kValues];
        float weight = 0.0f;
        return wind_->applyEmitters(forActor, at, &d, values, &weight);
    }
    WindCoordinator* wind_ = nullptr;
    std::int32_t actor_ = -1, object_ = -1;
    std::vector<std::int32_t> entries_;
};

TEST_F(SceneApiWindTest, EntryLevelIsClampedStoredAndReturned) {
    ASSERT_NE(wind_, nullptr);
    const Vector origin(0.0f, 0.0f, 0.0f, 1.0f);
    const std::int32_t e = add(origin, 10.0f, 2);
    ASSERT_GE(e, 0);
    EXPECT_TRUE(blows(origin));
    struct Case {
        std::int32_t level, stored;
        bool blows;
    } cases[] = {{9, 6, false}, {-3, 0, true}, {6, 6, false}, {5, 5, true}};
    // One entry goes through the cases in order, so the last also shows that an entry made inert
    // by level 6 blows again at 5. Out-of-range levels are stored at the nearest end: 9 as 6 and
    // -3 as 0.
    for (const Case& c : cases) {
        EXPECT_EQ(api::SetWindEntryLevel(e, c.level), c.stored) << c.level;
        EXPECT_EQ(blows(origin), c.blows) << c.level;  // level 6 is inert
    }
    api::RemoveWindEntry(e);
    EXPECT_FALSE(blows(origin));
    EXPECT_EQ(api::SetWindEntryLevel(e, 3), -1);  // no longer in the table
}

TEST_F(SceneApiWindTest, VectorsAndValueMoveAndSizeTheEntry) {
    const Vector origin(0.0f, 0.0f, 0.0f, 1.0f), far(50.0f, 0.0f, 0.0f, 1.0f);
    const std::int32_t e = add(origin, 10.0f, 3);
    const float moved[3] = {50.0f, 0.0f, 0.0f};
    // Vector A is the entry's centre: moved to x = 50 with a radius of 10, it no longer reaches
    // the origin.
    api::SetWindEntryVectorA(e, moved);
    EXPECT_FALSE(blows(origin));
    EXPECT_TRUE(blows(far));
    api::SetWindEntryValue(e, 0.0f);  // no radius: reaches nothing
    EXPECT_FALSE(blows(far));

    std::int32_t d = -2;
    api::AddWindEntry2(&d, origin, Vector(0.0f, 0.0f, 1.0f, 0.0f), 10.0f, 4);
    entries_.push_back(d);
    const float up[3] = {0.0f, 1.0f, 0.0f};
    // Vector B is the direction: it replaces the +z given at creation, so the y read below must be
    // 1.
    api::SetWindEntryVectorB(d, up);
    Vector direction;
    std::int32_t values[WindCoordinator::kValues];
    float weight = 0.0f;
    // The first entry has radius 0 by now and adds nothing, so the result is the second one's
    // alone. At distance 1 of radius 10 the weight is 1 - (1 / 10)^2 = 0.99.
    ASSERT_TRUE(wind_->applyEmitters(-1, Vector(1.0f, 0.0f, 0.0f, 1.0f), &direction, values, &weight));
    EXPECT_EQ(direction.y, 1.0f);
    EXPECT_FLOAT_EQ(weight, 0.99f);
}

TEST_F(SceneApiWindTest, ActorEntriesAndSourcesNeedALiveActor) {
    const Vector origin(0.0f, 0.0f, 0.0f, 1.0f);
    // object_ is alive but not an actor, and must be refused just like -1.
    for (std::int32_t stale : {-1, object_}) {
        // Preset to 7 so that the -1 has to come from the call itself.
        std::int32_t e = 7;
        api::AddActorWindEntry(&e, stale, origin, 10.0f, 2);
        EXPECT_EQ(e, -1) << stale;
        e = 7;
        api::AddActorWindEntry2(&e, stale, origin, origin, 10.0f, 2);
        EXPECT_EQ(e, -1) << stale;
        // The source call returns nothing; an override level of 0 is the sign that no source was
        // kept.
        api::AddActorWindSource(stale, origin, 2, 1, 0.0f);
        EXPECT_EQ(wind_->getActorOverrideLevel(stale), 0) << stale;
    }
    std::int32_t e = -1;
    api::AddActorWindEntry(&e, actor_, origin, 10.0f, 2);
    entries_.push_back(e);
    ASSERT_GE(e, 0);
    EXPECT_TRUE(blows(origin, actor_));
    EXPECT_FALSE(blows(origin, object_));  // bound to the actor, not global

    api::AddActorWindSource(actor_, Vector(1.0f, 0.0f, 0.0f, 0.0f), 2, 1, 0.0f);
    // Level 2 reads back as 300 and level 4 as 500. The second source replaces the first: were
    // both kept and summed, the answer would be 800.
    EXPECT_EQ(wind_->getActorOverrideLevel(actor_), 300);
    api::AddActorWindSource(actor_, Vector(1.0f, 0.0f, 0.0f, 0.0f), 0x104, 1, 0.0f);  // low byte: 4
    EXPECT_EQ(wind_->getActorOverrideLevel(actor_), 500);                               // one source
    api::RemoveActorWindSources(actor_);
    EXPECT_EQ(wind_->getActorOverrideLevel(actor_), 0);
}

TEST_F(SceneApiWindTest, AFullTableAnswersNoEntry) {
    const Vector origin(0.0f, 0.0f, 0.0f, 1.0f);
    std::int32_t last = 0;
    // Allows one add more than the table holds, so at least one is refused even from an empty
    // table; the loop stops at the first refusal.
    for (std::int32_t i = 0; i <= WindCoordinator::kPoolEntries && last >= 0; ++i) last = add(origin, 1.0f, 1);
    EXPECT_EQ(last, -1);
    // The refused add was recorded as well; its -1 is taken off so that the cleanup sees only real
    // handles.
    entries_.pop_back();
    printed();
}

// The storage outlives scenes: each test starts from a fresh one.
class SceneApiMoveTargetTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        MovementTargetStorage::destroyInstance();
    }
    void TearDown() override {
        MovementTargetStorage::destroyInstance();
        SceneTest::TearDown();
    }
};

TEST_F(SceneApiMoveTargetTest, TargetsArePackedLinkedAndRefusedWhenFull) {
    MovementTarget* e = nullptr;
    // The three small arguments are cut to a byte each and packed from the bottom up: 0x1AB leaves
    // AB, 0x02 stays, -1 becomes FF, which gives 0x00FF02AB.
    api::AddHiMoveTarget(&e, Vector(1.0f, 2.0f, 3.0f, 1.0f), 0x1AB, 0x02, -1, 70, -8);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->packed, 0x00FF02ABu);  // low bytes only
    EXPECT_EQ(e->first, 70);
    EXPECT_EQ(e->second, -8);
    EXPECT_EQ(e->position.y, 2.0f);
    MovementTargetStorage* storage = MovementTargetStorage::getInstance();
    EXPECT_EQ(storage->head(), e);
    MovementTarget* last = nullptr;
    // Starts at 1 because e already holds one entry; the loop fills the storage exactly.
    for (std::int32_t i = 1; i < MovementTargetStorage::kEntries; ++i) {
        api::AddHiMoveTarget(&last, Vector(0.0f, 0.0f, 0.0f, 1.0f), 0, 0, 0, i, 0);
        ASSERT_NE(last, nullptr) << i;
    }
    EXPECT_EQ(storage->head(), last);
    // New entries go in at the head, so the one behind the last carries the number before it,
    // kEntries - 2.
    EXPECT_EQ(last->next->first, MovementTargetStorage::kEntries - 2);
    // Preset to a good pointer, so the null below shows that a full storage clears the output and
    // does not just leave it.
    MovementTarget* full = e;
    api::AddHiMoveTarget(&full, Vector(0.0f, 0.0f, 0.0f, 1.0f), 0, 0, 0, 0, 0);
    EXPECT_EQ(full, nullptr);
    EXPECT_EQ(storage->count(), MovementTargetStorage::kEntries);
}

TEST_F(SceneApiMoveTargetTest, TwoThreadsAddingAtOnceGetDistinctEntries) {
    // The two halves add up to the whole storage only if kEntries is even; the totals checked
    // below depend on that, and no add may be refused.
    constexpr std::int32_t kEach = MovementTargetStorage::kEntries / 2;
    // One list per thread, so the test's own bookkeeping needs no lock and the storage is the only
    // thing the threads contend for.
    std::vector<MovementTarget*> got[2];
    auto add = [&got](int t) {
        for (std::int32_t i = 0; i < kEach; ++i) {
            MovementTarget* e = nullptr;
            api::AddHiMoveTarget(&e, Vector(0.0f, 0.0f, 0.0f, 1.0f), t, 0, 0, i, 0);
            got[t].push_back(e);
        }
    };
    std::thread a(add, 0), b(add, 1);
    a.join();
    b.join();
    // A set drops duplicates, so an entry handed to both threads would leave it short of kEntries.
    std::set<MovementTarget*> all;
    for (const auto& v : got)
        for (MovementTarget* e : v) {
            EXPECT_NE(e, nullptr);
            all.insert(e);
        }
    EXPECT_EQ(all.size(), std::size_t(MovementTargetStorage::kEntries));
    std::int32_t linked = 0;
    // The bound ends the walk even if the links form a ring; the count would then stop at kEntries
    // + 1 and fail the check, as a lost link would by falling short.
    for (MovementTarget* e = MovementTargetStorage::getInstance()->head(); e && linked <= kEach * 2; e = e->next)
        ++linked;
    EXPECT_EQ(linked, MovementTargetStorage::kEntries);
}

}  // namespace
}  // namespace vireo::scene::test
