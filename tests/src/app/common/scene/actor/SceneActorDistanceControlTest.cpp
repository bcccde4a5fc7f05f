// The actors' distance levels on a test scene whose camera sits at the origin: actors with
// bare engine actors on their main parts, the player given by the player-handle source.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorDistanceControl.h>

#include <cmath>
#include <memory>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

constexpr std::uint32_t bit(int n) {
    return 1u << n;
}

std::int32_t gPlayer = -1;

class DistanceTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        control_ = SceneActorDistanceControl::instance();
        ASSERT_NE(control_, nullptr);
        setPlayerHandleSource([] { return gPlayer; });
        player_ = make(0.0f);
        gPlayer = player_->handle();
    }
    void TearDown() override {
        setPlayerHandleSource(nullptr);
        gPlayer = -1;
        scene_->lock(Scene::kObjectTableLock);
        for (std::int32_t h : actors_) {
            if (SceneActor* a = scene_->findActor(h)) a->actionController->mainPart->bindEngineActor(nullptr);
            scene_->removeObject(h);
        }
        scene_->unlock(Scene::kObjectTableLock);
        engines_.clear();
        takePosted();
        SceneTest::TearDown();
    }
    // An actor at (x, 0, 0) with radius 0 that takes part in distance levels.
    SceneActor* make(float x) {
        SceneActor* a = scene_->findActor(scene_->createObject(kSceneObjectActor));
        actors_.push_back(a->handle());
        engines_.push_back(std::make_unique<Varn::Kiva::Engine::Fw::SceneObject::Actor>("a", 1, nullptr));
        a->actionController->mainPart->bindEngineActor(engines_.back().get());
        a->setPosition(Varn::Kiva::Engine::Math::Vector(x, 0.0f, 0.0f, 1.0f), false);
        a->objectSize.x = 0.0f;
        a->objectFlagWord1 |= bit(31);
        return a;
    }
    void frame() {
        control_->restoreNearActors();
        control_->cullFarActors();
    }
    SceneActorDistanceControl* control_ = nullptr;
    SceneActor* player_ = nullptr;
    std::vector<std::int32_t> actors_;
    std::vector<std::unique_ptr<Varn::Kiva::Engine::Fw::SceneObject::Actor>> engines_;
};

TEST_F(DistanceTest, LevelsAreEnteredAtTheirThresholdsFromBothPoints) {
    // Radius 0: bits 0-6 at 28, 15, 4, 18, 58, 88 and 8.
    const float at[] = {28.0f, 15.0f, 4.0f, 18.0f, 58.0f, 88.0f, 8.0f};
    for (int level = 0; level < 7; ++level) {
        EXPECT_EQ(SceneActorDistanceControl::threshold(level, 0.0f, false), at[level] * at[level]) << level;
        SceneActor* a = make(at[level]);
        frame();
        EXPECT_NE(a->distanceFlags & (1u << level), 0u) << level;  // exactly at the threshold: entered
        frame();
        EXPECT_NE(a->distanceFlags & (1u << level), 0u) << level;  // and not left
        SceneActor* b = make(std::nextafter(at[level], 0.0f));
        frame();
        EXPECT_EQ(b->distanceFlags & (1u << level), 0u) << level;
    }
    EXPECT_EQ(SceneActorDistanceControl::threshold(0, 0.0f, true), 300.0f * 300.0f);
    SceneActor* wide = make(1000.0f);
    wide->objectFlagWord2 |= bit(2);
    frame();
    EXPECT_EQ(wide->distanceFlags, 0x3Fu);  // level 6 never with the wide range
    EXPECT_EQ(player_->distanceFlags, 0u);
}

TEST_F(DistanceTest, BothPointsMustBeFarAndALeftLevelWaitsForTheNextNearPass) {
    SceneActor* a = make(20.0f);
    // Far from the player, near the camera at the origin.
    player_->setPosition(Varn::Kiva::Engine::Math::Vector(-100.0f, 0.0f, 0.0f, 1.0f), false);
    frame();
    EXPECT_EQ(a->distanceFlags, 0x4Eu);  // 15, 4, 18 and 8 are within 20 of both: bits 1, 2, 3 and 6
    a->setPosition({100.0f, 0.0f, 0.0f, 1.0f}, false);
    frame();
    EXPECT_EQ(a->distanceFlags & 0x7Fu, 0x7Fu);
    // Back near the camera: the near pass leaves levels, the far pass of the same frame keeps out.
    a->setPosition({0.0f, 0.0f, 0.0f, 1.0f}, false);
    frame();
    EXPECT_EQ(a->distanceFlags, 0u);
}

// The levels switch bits of every part's first physics flag word: level 1 the mask (bits 4
// and 10), level 2 bit 11 (kept on the way back while layout flag bit 10 is set), level 6
// bits 0 and 7.
TEST_F(DistanceTest, LevelsSwitchThePartsPhysicsFlagBits) {
    struct Case {
        float x;
        std::uint32_t layoutFlags;
        std::uint32_t far, back;  // the first word far away, then back at the origin
    } cases[] = {
        {5.0f, 0, 0x800, 0},                          // level 2 (at 4)
        {5.0f, 1u << 10, 0x800, 0x800},               // which keeps its bit with layout bit 10
        {10.0f, 0, 0x800 | 0x81, 0},                  // and level 6 (at 8)
        {16.0f, 0, 0x410 | 0x800 | 0x81, 0},          // and level 1 (at 15)
        {100.0f, 0, 0x410 | 0x800 | 0x81, 0},         // every level
    };
    for (const Case& c : cases) {
        SceneActor* a = make(c.x);
        ASSERT_TRUE(a->actionController->createPart(3));
        a->layoutFlags = c.layoutFlags;
        frame();
        for (std::int32_t part : {0, 3})
            EXPECT_EQ(a->actionController->getPart(part)->physicsState.flagWord(0), c.far) << c.x << " part " << part;
        EXPECT_TRUE(a->actionController->mainPart->physicsState.disabled() == ((c.far & 0x10) != 0)) << c.x;
        a->setPosition({0.0f, 0.0f, 0.0f, 1.0f}, false);
        frame();
        EXPECT_EQ(a->actionController->mainPart->physicsState.flagWord(0), c.back) << c.x;
        EXPECT_EQ(a->actionController->getPart(3)->physicsState.flagWord(0), c.back) << c.x;
        a->actionController->removePart(3);
    }
}

TEST_F(DistanceTest, LevelZeroHidesOthersAndMovesPartyMembersCollision) {
    SceneActor* a = make(30.0f);
    frame();
    EXPECT_NE(a->updateDisableMask & bit(6), 0u);
    a->setPosition({0.0f, 0.0f, 0.0f, 1.0f}, false);
    frame();
    EXPECT_EQ(a->updateDisableMask & bit(6), 0u);

    SceneActor* party = make(30.0f);
    party->setRole(4);
    frame();
    EXPECT_EQ(party->actionController->mainPart->collisionGroup(), 19);
    EXPECT_EQ(party->updateDisableMask & bit(6), 0u);
    party->setPosition({0.0f, 0.0f, 0.0f, 1.0f}, false);
    frame();
    EXPECT_EQ(party->actionController->mainPart->collisionGroup(), 7);

    for (int k = 0; k < 2; ++k) {
        SceneActor* kept = make(30.0f);
        if (k == 0) kept->objectFlagWord2 |= bit(3);
        if (k == 1) kept->rider = player_->handle();
        frame();
        EXPECT_NE(kept->distanceFlags & 0x1u, 0u);
        EXPECT_EQ(kept->updateDisableMask & bit(6), 0u) << k;
    }
    // A rider deleted without getting off no longer keeps its carrier shown.
    SceneActor* left = make(30.0f);
    left->rider = player_->handle() + 0x10000;
    frame();
    EXPECT_NE(left->updateDisableMask & bit(6), 0u);
    SceneActor* held = make(0.0f);
    held->showHoldCount = 1;
    held->setDistanceVisible(false);
    EXPECT_EQ(held->updateDisableMask & bit(6), 0u);
    held->showHoldCount = 0;
    held->setDistanceVisible(false);
    EXPECT_NE(held->updateDisableMask & bit(6), 0u);
}

TEST_F(DistanceTest, SceneFlagsBitTwentyOneAndAMissingPlayer) {
    SceneActor* a = make(100.0f);
    frame();
    ASSERT_EQ(a->distanceFlags, 0x7Fu);
    scene_->setFlagBits(0x1000u, true);
    frame();
    EXPECT_EQ(a->distanceFlags, 0u);
    scene_->setFlagBits(0x1000u, false);
    scene_->setFlagBits(0x20u, true);
    frame();
    EXPECT_EQ(a->distanceFlags, 0u);
    scene_->setFlagBits(0x20u, false);

    a->objectFlagWord1 |= bit(21);
    for (int i = 0; i < 3; ++i) {
        control_->restoreNearActors();
        EXPECT_EQ(a->distanceFlags, 0u);
        control_->cullFarActors();
    }
    a->objectFlagWord1 &= ~bit(21);

    const std::uint8_t before = a->distanceFlags, previousBefore = a->previousDistanceFlags;
    gPlayer = -1;
    a->setPosition({0.0f, 0.0f, 0.0f, 1.0f}, false);
    frame();  // no player: nothing changes
    EXPECT_EQ(a->distanceFlags, before);
    EXPECT_EQ(a->previousDistanceFlags, previousBefore);
    float out[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    EXPECT_EQ(control_->getJumpPosition(0x1234u, out), 0);
    EXPECT_EQ(out[0], 7.0f);
}

using DistanceDeathTest = DistanceTest;

TEST_F(DistanceDeathTest, ASecondControlStopsTheProgram) {
    EXPECT_DEATH({ SceneActorDistanceControl second; }, "second distance control");
}

}  // namespace
}  // namespace vireo::scene::test
