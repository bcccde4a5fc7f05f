// Handles resolved to objects (the shared null object for anything not live), the current
// player's -2, and the role nibble with its tests.
#include <app/common/scene/object/SceneObjectHandle.h>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Namespace scope lets the capture-free lambda in SetUp() read the value at the time of the
// lookup, so a test changes the player by assignment. -1 means no player.
std::int32_t gPlayer = -1;

class SceneObjectHandleTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        gPlayer = -1;
        setPlayerHandleSource([] { return gPlayer; });
    }
    // The source is taken away before the scene goes, so a later test does not resolve -2 through
    // this fixture's player.
    void TearDown() override {
        setPlayerHandleSource(nullptr);
        SceneTest::TearDown();
    }
    // The table lock is held around the removal; removeObject() is called here with it taken.
    void remove(std::int32_t handle) {
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(handle);
        scene_->unlock(Scene::kObjectTableLock);
    }
};

TEST_F(SceneObjectHandleTest, HandlesThatNameNoLiveObjectResolveToTheSharedNullObject) {
    SceneObject* none = SceneObjectHandle::sharedNullObject();
    // Besides -1, and -2 with no player set, these are slot and generation pairs: the low 16 bits
    // are the slot, the high 16 the generation. 0x7FFF0002, for example, asks for slot 2 at
    // generation 0x7FFF.
    const std::int32_t cases[] = {-1, -2, 0x0000FFFF, 0x00000100, 0x00010000, 0x7FFF0002};
    for (std::int32_t handle : cases)
        EXPECT_EQ(SceneObjectHandle::resolve(handle), none) << std::hex << handle;
    EXPECT_EQ(none->handle(), -1);
    EXPECT_EQ(none->signedTypeCode(), -1);
    EXPECT_TRUE(none->isNull());
    EXPECT_EQ(none->getRole(true), 0);
    EXPECT_EQ(none->parent(), nullptr);
    EXPECT_TRUE(none->controls().empty());
    // The null object reads as a point at the origin (w 1), so callers can use its position
    // without a null test.
    const Varn::Kiva::Engine::Math::Vector p = none->getWorldPosition();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.w, 1.0f);
    EXPECT_EQ(none->asActor(), nullptr);
    EXPECT_EQ(none->asTriggerSource(), nullptr);
}

TEST_F(SceneObjectHandleTest, AReusedSlotGetsAHigherGenerationAndTheOldHandleGoesStale) {
    std::int32_t inSeven = -1;
    std::vector<std::int32_t> made;
    // Keeps creating until an object lands in slot 7. Nothing is removed meanwhile, so the slots
    // fill up, and a failed creation (-1) ends the test instead of looping on.
    while (inSeven == -1) {
        const std::int32_t h = scene_->createObject(kSceneObjectNull);
        ASSERT_NE(h, -1);
        made.push_back(h);
        if ((h & 0xFFFF) == 7) inSeven = h;
    }
    SceneObject* first = SceneObjectHandle::resolve(inSeven);
    EXPECT_EQ(first->handle(), inSeven);
    remove(inSeven);
    EXPECT_EQ(SceneObjectHandle::resolve(inSeven), SceneObjectHandle::sharedNullObject());
    const std::int32_t again = scene_->createObject(kSceneObjectNull);
    // The test depends on the freed slot being the next one handed out; without reuse the
    // generation comparison would say nothing.
    ASSERT_EQ(again & 0xFFFF, 7);
    // Casting to unsigned before the shift keeps a generation with its top bit set from turning
    // negative.
    EXPECT_GT(static_cast<std::uint32_t>(again) >> 16, static_cast<std::uint32_t>(inSeven) >> 16);
    // Slot 7 is occupied again, so the generation alone tells the old handle from the new one.
    EXPECT_EQ(SceneObjectHandle::resolve(inSeven), SceneObjectHandle::sharedNullObject());
    EXPECT_EQ(SceneObjectHandle::resolve(again)->handle(), again);
}

TEST_F(SceneObjectHandleTest, MinusTwoFollowsTheCurrentPlayer) {
    EXPECT_EQ(SceneObjectHandle::resolve(-2), SceneObjectHandle::sharedNullObject());
    const std::int32_t a = scene_->createObject(kSceneObjectActor);
    const std::int32_t b = scene_->createObject(kSceneObjectActor);
    gPlayer = a;
    EXPECT_EQ(SceneObjectHandle::resolve(-2), scene_->findObject(a));
    gPlayer = b;
    EXPECT_EQ(SceneObjectHandle::resolve(-2), scene_->findObject(b));
    // The source still returns b, which is now stale, so -2 must pass the same liveness check as
    // an ordinary handle.
    remove(b);
    EXPECT_EQ(SceneObjectHandle::resolve(-2), SceneObjectHandle::sharedNullObject());
}

TEST_F(SceneObjectHandleTest, RoleTestsReadTheSignedRoleNibble) {
    SceneObject* o = scene_->findObject(scene_->createObject(kSceneObjectNull));
    ASSERT_NE(o, nullptr);
    // The role is a signed four-bit value: 15 is binary 1111 and reads back as -1, matching none
    // of the tests. Roles 1 and 4 are the two that count as player or party member.
    struct Case {
        std::int32_t role;
        bool player, npc, enemy, party, playerOrParty;
        std::int32_t reads;
    } cases[] = {
        {0, false, false, false, false, false, 0}, {1, true, false, false, false, true, 1},
        {2, false, true, false, false, false, 2},  {3, false, false, true, false, false, 3},
        {4, false, false, false, true, true, 4},   {15, false, false, false, false, false, -1},
    };
    // Runs the table with and without locking, since the flag is passed to the setter and to the
    // readers.
    for (bool lock : {true, false})
        for (const Case& c : cases) {
            o->setRole(c.role, lock);
            EXPECT_EQ(o->getRole(lock), c.reads) << c.role;
            EXPECT_EQ(o->isPlayer(lock), c.player) << c.role;
            EXPECT_EQ(o->isNpc(lock), c.npc) << c.role;
            EXPECT_EQ(o->isEnemy(lock), c.enemy) << c.role;
            EXPECT_EQ(o->isPartyMember(lock), c.party) << c.role;
            EXPECT_EQ(o->isPlayerOrPartyMember(lock), c.playerOrParty) << c.role;
            EXPECT_EQ(o->signedTypeCode(), kSceneObjectNull);  // the other nibbles stay
        }
}

}  // namespace
}  // namespace vireo::scene::test
