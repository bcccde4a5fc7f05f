// The actor overlap resolution: which actors are gathered and which pairs interact, the push
// between two overlapping spheres (slide, contact weights, corrections), the special contact
// of kinds 33-36, the seated NPC, the 64-record table and the pass allocating nothing.
#include <array>
#include <atomic>
#include <cmath>

#include "../SceneFixture.h"

// Global new takes its memory through posix_memalign while no memory space exists (as in
// these tests): the link wraps it (CMakeLists.txt) to count each call on its way to the C
// library's. A definition of posix_memalign here that looked up the next one at run time would
// skip a sanitizer whose run time is linked into the executable (clang's address sanitizer), and
// its blocks would then come from the C library but be freed into the sanitizer's allocator.
namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
}  // namespace

extern "C" int __real_posix_memalign(void** out, std::size_t alignment, std::size_t size);
extern "C" int __wrap_posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (gCounting.load()) ++gAllocations;
    return __real_posix_memalign(out, alignment, size);
}

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

std::int32_t gPlayer = -1;
std::int32_t playerHandle() { return gPlayer; }
// Commands 145 run: (object, first value, second value).
std::vector<std::array<std::int32_t, 3>> gRan145;
void observe145(Scene&, SceneCommand& record) {
    if (record.id == 145) gRan145.push_back({record.arg(0), record.arg(1), record.arg(2)});
}

class SceneOverlapTest : public SceneTest {
protected:
    void TearDown() override {
        setPlayerHandleSource(nullptr);
        setShutterPushSource(nullptr);
        gPlayer = -1;
        SceneTest::TearDown();
    }
    // A movable NPC with one sphere of radius 0.1 at (x, y, 0), walking by (dx, 0, 0).
    SceneActor* npc(float x, float dx, float y = 0.0f) {
        SceneActor* a = scene_->findActor(scene_->createObject(kSceneObjectActor));
        a->setRole(2);
        a->mainFlags = SceneActor::kMainCollision | SceneActor::kMainMovable;
        a->collisionWord = 1;  // one sphere
        a->setPosition({x, y, 0.0f, 1.0f}, false);
        a->spherePositions[0] = a->getWorldPosition();
        a->sphereRadii[0] = 0.1f;
        a->actionController->setStateCode(1);
        a->hasMoveControl = true;
        a->requestedMovement = {dx, 0.0f, 0.0f, 0.0f};
        return a;
    }
    SceneActor* makePlayer(float x, float dx) {
        SceneActor* p = npc(x, dx);
        p->setRole(1);
        gPlayer = p->handle();
        setPlayerHandleSource(&playerHandle);
        return p;
    }
};

TEST_F(SceneOverlapTest, CollisionGroupsDecideWhichPairsPush) {
    struct Case {
        std::int32_t a, b;
        bool push;
    };
    for (const Case& c : {Case{3, 4, false}, Case{3, 3, true}, Case{-2, 4, true}, Case{-1, 4, false},
                          Case{4, -1, false}, Case{-1, -1, true}, Case{-1, -3, true}}) {
        SceneActor* walker = npc(0.3f, -0.03f);
        SceneActor* standing = npc(0.0f, 0.0f);
        walker->collisionGroup = c.a;
        standing->collisionGroup = c.b;
        scene_->resolveActorOverlaps();
        EXPECT_EQ(standing->getFrameMovement().x != 0.0f, c.push) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(walker->getFrameMovement().x, c.push ? 0.0f : -0.03f) << c.a << " " << c.b;
        scene_->removeObject(walker->handle());
        scene_->removeObject(standing->handle());
    }
}

TEST_F(SceneOverlapTest, AWalkerPushesAStandingActorByItsContactWeight) {
    struct Case {
        float walk;
        std::int32_t counter;
        float pushed;  // the standing actor's movement along x
    };
    for (const Case& c : {Case{-0.03f, 0, -0.006f}, Case{-0.03f, 10, -0.03f}, Case{-0.01f, 0, -0.0035f},
                          Case{0.0f, 0, 0.0f}}) {
        SceneActor* walker = npc(0.3f, c.walk);
        SceneActor* standing = npc(0.0f, 0.0f);
        standing->setContactCounter(c.counter);
        scene_->resolveActorOverlaps();
        EXPECT_NEAR(standing->getFrameMovement().x, c.pushed, 1e-6f) << c.walk << " " << c.counter;
        EXPECT_NEAR(walker->getFrameMovement().x, 0.0f, 1e-6f) << c.walk;  // straight along the normal
        EXPECT_EQ((standing->mainFlags & SceneActor::kMainPushed) != 0, c.walk != 0.0f);
        EXPECT_EQ(standing->pushCounter, c.walk != 0.0f ? 2 : 0);
        scene_->removeObject(walker->handle());
        scene_->removeObject(standing->handle());
    }
}

TEST_F(SceneOverlapTest, HeightDifferencesBelowTwoCompareAsLevel) {
    for (float dy : {1.9f, 2.0f}) {
        SceneActor* walker = npc(0.3f, -0.03f);
        SceneActor* standing = npc(0.0f, 0.0f, dy);
        scene_->resolveActorOverlaps();
        EXPECT_EQ(standing->getFrameMovement().x != 0.0f, dy < 2.0f) << dy;
        scene_->removeObject(walker->handle());
        scene_->removeObject(standing->handle());
    }
}

TEST_F(SceneOverlapTest, ContactWeightsRampToOneInTheNinthFrameAndDecayAfterwards) {
    SceneActor* walker = npc(0.3f, -0.03f);
    SceneActor* standing = npc(0.0f, 0.0f);
    for (int frame = 1; frame <= 10; ++frame) {
        scene_->resolveActorOverlaps();
        const float weight = std::min(frame + 1, 10) / 10.0f;
        EXPECT_NEAR(standing->getFrameMovement().x, -0.03f * weight, 1e-6f) << frame;
    }
    walker->spherePositions[0].x = 5.0f;
    for (int frame = 1; frame <= 12; ++frame) {
        scene_->resolveActorOverlaps();
        EXPECT_EQ(standing->contactCounter(), std::max(10 - frame, 0)) << frame;
    }
}

TEST_F(SceneOverlapTest, ASeatedNpcIsNeverWrittenAndPressesBack) {
    struct Case {
        float walk;
        float ends;  // the player's movement along the normal (+x, away from the NPC)
    };
    for (const Case& c : {Case{-0.05f, 0.0f}, Case{-0.03f, 0.002f}}) {
        SceneActor* player = makePlayer(0.3f, c.walk);
        SceneActor* seated = npc(0.0f, 0.0f);
        seated->actionController->setStateCode(32816);
        seated->stateName1 = FixedName::fromText("z_suwaru2");
        seated->setFrameMovement({9.0f, 9.0f, 9.0f, 9.0f});
        scene_->resolveActorOverlaps();
        EXPECT_NEAR(player->getFrameMovement().x, c.ends, 1e-6f) << c.walk;
        EXPECT_FLOAT_EQ(seated->getFrameMovement().x, 0.0f);  // the gather's zero, never the push's
        EXPECT_EQ(seated->mainFlags & SceneActor::kMainPushed, 0u);
        scene_->removeObject(player->handle());
        scene_->removeObject(seated->handle());
    }
}

TEST_F(SceneOverlapTest, AStayRequestMakesAnActorImmovableAndTheShutterPushesThePlayer) {
    SceneActor* staying = npc(0.0f, 0.02f);
    staying->thirdFlags = SceneActor::kThirdStay;
    SceneActor* walker = npc(0.3f, -0.01f);
    scene_->resolveActorOverlaps();
    EXPECT_FLOAT_EQ(staying->getFrameMovement().x, 0.0f);  // never written: fixed and immovable
    EXPECT_EQ(staying->thirdFlags, 0u);                     // the request lasts one frame
    EXPECT_FALSE(std::isnan(walker->getFrameMovement().x));
    SceneActor* player = makePlayer(5.0f, 0.04f);
    setShutterPushSource([](std::int32_t, Vector* push, float* scale) {
        *push = {1.0f, 0.0f, 2.0f, 0.0f};
        *scale = 0.5f;
        return true;
    });
    player->setContactCounter(3);
    scene_->resolveActorOverlaps();
    EXPECT_FLOAT_EQ(player->getFrameMovement().z, 1.0f);
    EXPECT_FLOAT_EQ(player->getFrameMovement().w, 1.0f);
    EXPECT_NE(player->mainFlags & SceneActor::kMainPushed, 0u);
    EXPECT_EQ(player->contactCounter(), 3);  // not gathered this frame
}

TEST_F(SceneOverlapTest, HipAttachedActorsPlaceTheirProxyAndASeatedOneNearThePlayerPosts145) {
    struct Case {
        std::int32_t kind;
        const char* state;
        bool movable;    // clear: fixed, never seated
        float playerX;   // the hip is at x 0.2
        bool hipNode;
        bool posts;
        bool placed;
    };
    const Case cases[] = {
        {32784, "", true, 0.0f, true, true, true},
        {32816, "z_phone1", true, 0.0f, true, true, true},
        {32816, "z_door1", true, 0.0f, true, false, true},   // hip-attached, not seated
        {32784, "", true, 0.8f, true, false, true},          // 0.6 away: too far
        {32784, "", false, 0.0f, true, false, true},         // fixed: never seated
        {32784, "", true, 0.0f, false, false, false},        // no hip node: left as it was
    };
    testing::setCommandObserver(&observe145);
    for (const Case& c : cases) {
        gRan145.clear();
        SceneActor* player = makePlayer(c.playerX, 0.0f);
        player->setPosition({player->getWorldPosition().x, 0.5f, player->getWorldPosition().z, 1.0f}, false);
        SceneActor* a = npc(20.0f, 0.0f);
        a->actionController->setStateCode(c.kind);
        a->stateName1 = FixedName::fromText(c.state);
        if (!c.movable) a->mainFlags &= ~SceneActor::kMainMovable;
        a->proxyActive = true;
        a->hasHipNode = c.hipNode;
        a->hipPosition = {0.2f, 1.0f, 0.1f, 1.0f};
        a->proxyBodyPosition = {0.0f, 0.5f, 0.0f, 1.0f};
        a->proxyOffset = {9.0f, 9.0f, 9.0f, 0.0f};
        scene_->resolveActorOverlaps();
        EXPECT_EQ(a->hipIndex != -1, c.hipNode) << c.kind << c.state;
        EXPECT_FLOAT_EQ(a->proxyOffset.x, c.placed ? 0.2f : 9.0f) << c.kind << c.state;
        EXPECT_FLOAT_EQ(a->proxyOffset.y, c.placed ? 0.0f : 9.0f);
        scene_->runMainCommandLists();
        std::int32_t posts = 0;
        for (const auto& ran : gRan145)
            if (ran[0] == a->handle() && ran[1] == 589857 && ran[2] == 0) ++posts;
        EXPECT_EQ(posts, c.posts ? 1 : 0) << c.kind << c.state << " " << c.playerX;
        // Once no longer hip-attached, the cached index and the offset go.
        if (c.hipNode) {
            a->actionController->setStateCode(1);
            scene_->resolveActorOverlaps();
            EXPECT_EQ(a->hipIndex, -1);
            EXPECT_FLOAT_EQ(a->proxyOffset.x, 0.0f);
        }
        scene_->removeObject(player->handle());
        scene_->removeObject(a->handle());
        scene_->runMainCommandLists();
    }
}

TEST_F(SceneOverlapTest, TheSpecialContactGoesToTheNonPlayerOnEitherSide) {
    SceneActor* other = npc(0.0f, 0.0f);  // first in the list: the player is B
    SceneActor* player = makePlayer(0.3f, -0.03f);
    other->actionController->setStateCode(33);
    player->actionController->setStateCode(36);
    scene_->resolveActorOverlaps();
    EXPECT_EQ(other->reactionResets, 1);
    EXPECT_EQ(player->reactionResets, 0);
    EXPECT_EQ(scene_->commandListCount(0), 2);
    other->actionController->setStateCode(37);  // out of the range: an ordinary push
    scene_->resolveActorOverlaps();
    EXPECT_EQ(other->reactionResets, 1);
    EXPECT_NE(other->mainFlags & SceneActor::kMainPushed, 0u);
}

TEST_F(SceneOverlapTest, PlayerStillBitZeroesThePlayersMovement) {
    SceneActor* player = makePlayer(3.0f, 0.04f);
    scene_->resolveActorOverlaps();
    EXPECT_FLOAT_EQ(player->getFrameMovement().x, 0.04f);
    scene_->setFlagBits(Scene::kFlagPlayerStill, true);
    scene_->resolveActorOverlaps();
    EXPECT_FLOAT_EQ(player->getFrameMovement().x, 0.0f);
    scene_->setFlagBits(Scene::kFlagPlayerStill, false);
}

TEST_F(SceneOverlapTest, KindsThirtyThreeToThirtySixInContactPostTheEngineParamsOnTheOther) {
    SceneActor* player = makePlayer(0.3f, -0.03f);
    SceneActor* other = npc(0.0f, 0.0f);
    player->actionController->setStateCode(34);
    other->actionController->setStateCode(35);
    std::vector<std::int32_t> posted;
    scene_->resolveActorOverlaps();
    EXPECT_EQ(scene_->commandListCount(0), 2);  // 266 and 267
    EXPECT_EQ(other->reactionResets, 1);
    EXPECT_EQ(player->reactionResets, 0);
    EXPECT_FLOAT_EQ(other->getFrameMovement().x, 0.0f);  // no push was written
    EXPECT_FLOAT_EQ(player->getFrameMovement().x, -0.03f);
    EXPECT_EQ(other->mainFlags & SceneActor::kMainPushed, 0u);
}

TEST_F(SceneOverlapTest, LeftAloneActorsKeepEveryValueAndOnlySixtyFourAreResolved) {
    SceneActor* alone = npc(0.0f, 0.0f);
    alone->statusByte = SceneActor::kStatusLeftAlone;
    alone->setFrameMovement({1.0f, 2.0f, 3.0f, 4.0f});
    alone->contactHandle = 5;
    alone->thirdFlags = 0x42;
    alone->setContactCounter(4);
    std::vector<SceneActor*> crowd;
    for (int i = 0; i < 70; ++i) {
        crowd.push_back(npc(10.0f * float(i + 1), 0.01f));
        crowd.back()->setFrameMovement({7.0f, 7.0f, 7.0f, 7.0f});
        crowd.back()->thirdFlags = 0x40;  // bit 6 only: bit 1 would make them stay
    }
    scene_->resolveActorOverlaps();
    EXPECT_FLOAT_EQ(alone->getFrameMovement().y, 2.0f);
    EXPECT_EQ(alone->contactHandle, 5);
    EXPECT_EQ(alone->thirdFlags, 0x42u);
    EXPECT_EQ(alone->contactCounter(), 4);
    for (int i = 0; i < 70; ++i) {
        EXPECT_FLOAT_EQ(crowd[i]->getFrameMovement().x, i < 64 ? 0.01f : 7.0f) << i;
        EXPECT_EQ(crowd[i]->thirdFlags, i < 64 ? 0u : 0x40u) << i;
    }
}

TEST_F(SceneOverlapTest, ThePassAllocatesNothing) {
    npc(0.3f, -0.03f);
    npc(0.0f, 0.0f);
    for (int i = 0; i < 20; ++i) npc(1.0f + i, 0.01f);
    scene_->resolveActorOverlaps();  // any first-use work happens here
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 5; ++i) scene_->resolveActorOverlaps();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // The counter sees global new.
    gCounting = true;
    delete new int(3);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 1);
}

}  // namespace
}  // namespace vireo::scene::test
