// The scene actor's prop clips by category and its hold for frames, on actors of the scene.
#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/scene/SceneActorFsm.h>
#include <app/common/scene/SceneApi.h>

#include "SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Property clips are sent straight to a real scene actor, with no action playing, and the tests
// read back its flag words, its parts, the commands it posted and the text it printed. The fixture
// creates the actor in the shared scene and drains the posted commands, so a test sees just what
// its own clips cause. ForwardingTest reuses that setup for state queries, state-machine values,
// part indexes and the chain of carriers. Several tests run many cases on one actor, so they reset
// or drain state between cases.
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}

class ActionPropertyTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        actor_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(actor_, nullptr);
        // Drops whatever creating the actor posted.
        takePosted();
    }
    // The scene holds the actor, so it is removed there by handle, with the object table locked
    // around the removal.
    void TearDown() override {
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(actor_->handle());
        scene_->unlock(Scene::kObjectTableLock);
        takePosted();
        SceneTest::TearDown();
    }
    // Sends one clip to the actor as if the given part had played it. Operands a category does not
    // need can stay at their defaults; the handler's result is returned.
    std::int32_t clip(std::int32_t partIndex, std::int32_t category, std::int32_t number = 0,
                      const char* text = "", std::uint32_t value = 0) {
        ActionPropOperands operands;
        operands.number = number;
        operands.name = FixedName::fromText(text);
        operands.value = value;
        return actor_->onActionProperty(partIndex, category, operands);
    }
    SceneActor* actor_ = nullptr;
};

// Category 5 takes its number as the offset, so 12 gives 12.0, and marks the override in bit 1 of
// the second flag word; category 30 takes the mark away. Bit 30 of the first flag word makes the
// actor a battle actor here.
TEST_F(ActionPropertyTest, GroundOffsetClipsActOnlyOnTheMainPartOfABattleActor) {
    struct Case {
        bool battle;
        std::int32_t partIndex;
        bool overridden;
    };
    for (const Case& k : {Case{true, 0, true}, Case{true, 1, false}, Case{false, 0, false}}) {
        actor_->objectFlagWord1 = k.battle ? bit(30) : 0;
        // Without this the override of one case would still be set in the next.
        actor_->clearGroundOffsetOverride();
        clip(k.partIndex, 5, 12);
        EXPECT_EQ((actor_->objectFlagWord2 & 0x2u) != 0, k.overridden) << k.partIndex << k.battle;
        if (k.overridden) {
            EXPECT_EQ(actor_->getGroundOffset(), 12.0f);
            clip(0, 30);
            EXPECT_EQ(actor_->objectFlagWord2 & 0x2u, 0u);
        }
    }
}

// The value is the second argument of the command, after the actor's handle. Names are matched
// with their case: "field" gives 1, "Field" posts nothing.
TEST_F(ActionPropertyTest, PhysicsNamesPostCommand133AndOtherSpellingsDoNothing) {
    struct Case {
        const char* name;
        std::int32_t value;  // 0: nothing posted
    };
    for (const Case& k :
         {Case{"cinema", 6}, Case{"field", 1}, Case{"battle", 3}, Case{"Field", 0}, Case{"", 0}}) {
        clip(0, 53, 0, k.name);
        // 133 goes to list 4, ahead of the frame's other commands.
        EXPECT_TRUE(takePosted().empty()) << k.name;
        // The list is copied before it is run; running it empties it for the next case.
        const std::vector<SceneCommand> posted = scene_->listedCommands(4);
        scene_->runCommandList(4);
        if (k.value == 0) {
            EXPECT_TRUE(posted.empty()) << k.name;
            continue;
        }
        ASSERT_EQ(posted.size(), 1u) << k.name;
        EXPECT_EQ(posted[0].id, 133);
        EXPECT_EQ(posted[0].arg(0), actor_->handle());
        EXPECT_EQ(posted[0].arg(1), k.value);
    }
}

// The three clips build on one another: 56 turns collision on, 57 with number 1 takes back part of
// it, and 57 with number 0 takes back the rest. Their order matters.
TEST_F(ActionPropertyTest, CollisionClipsSwitchTheFlagsAndNumberOneKeepsTheActiveBit) {
    SceneActorActionPlayer* main = actor_->actionController->mainPart;
    clip(0, 56);
    EXPECT_NE(main->behaviourFlags() & bit(2), 0u);  // collision mode B
    EXPECT_NE(actor_->objectFlagWord1 & bit(7), 0u);
    EXPECT_NE(actor_->objectFlagWord1 & bit(10), 0u);
    EXPECT_NE(main->behaviourFlags() & bit(1), 0u);  // active: collision mode A
    EXPECT_EQ(actor_->stateFlags & (bit(15) | bit(28)), 0u);

    clip(0, 57, 1);
    EXPECT_EQ(main->behaviourFlags() & bit(2), 0u);
    // Comparing with the full mask demands both state bits; a test for non-zero would accept
    // either one.
    EXPECT_EQ(actor_->stateFlags & (bit(15) | bit(28)), bit(15) | bit(28));
    EXPECT_EQ(actor_->objectFlagWord1 & bit(10), 0u);
    EXPECT_NE(actor_->objectFlagWord1 & bit(7), 0u);  // kept, and the proxy with it
    EXPECT_NE(main->behaviourFlags() & bit(1), 0u);

    clip(0, 57, 0);
    EXPECT_EQ(actor_->objectFlagWord1 & bit(7), 0u);
    EXPECT_EQ(main->behaviourFlags() & bit(1), 0u);
}

// The number is a duration in frames at 30 a second: 15 frames are 0.5 s, and going from 1 to 0 in
// that time is a rate of -2 per second. While condition 1 is clear the clip leaves the target at
// 1.
TEST_F(ActionPropertyTest, ASpeedStopWaitsForConditionOne) {
    actor_->objectFlagWord1 = bit(30);
    actor_->setSpeedFactor(1.0f, 0.0f);
    clip(0, 44, 15);  // condition 1 clear
    EXPECT_EQ(actor_->speedFactorTarget, 1.0f);
    actor_->fsmContext->conditionWord |= bit(1);
    clip(0, 44, 15);
    EXPECT_EQ(actor_->speedFactorTarget, 0.0f);
    EXPECT_FLOAT_EQ(actor_->speedFactorRate, -2.0f);  // to 0 in 0.5 s
}

// Milliseconds are frames times 1000 / 30 with the fraction dropped: 7 frames give 233, not 233.3.
// A count of -1 gives 200 ms.
TEST_F(ActionPropertyTest, HoldsCountFramesAtThirtyASecond) {
    struct Case {
        std::int32_t frames, ms;
    };
    for (const Case& k : {Case{-1, 200}, Case{1, 33}, Case{0, 0}, Case{30, 1000}, Case{7, 233}}) {
        actor_->holdForFrames(k.frames);
        EXPECT_EQ(actor_->timedId.id, k.ms) << k.frames;
        // Bits 17 and 18 must both be set, even for a hold of 0 frames.
        EXPECT_EQ(actor_->objectFlagWord2 & 0x60000u, 0x60000u);
    }
}

TEST_F(ActionPropertyTest, PartClipsWithAPartOutsideTheRangeAreReportedAndDoNothing) {
    SceneActorActionController* c = actor_->actionController;
    ASSERT_TRUE(c->createPart(3));
    for (std::int32_t category : {12, 13, 14, 15, 54}) {
        // Reading the printed text also empties it, so the message found below belongs to this
        // category.
        printed();
        EXPECT_EQ(clip(0, category, 40, "grip"), 0);
        EXPECT_NE(printed().find("part index 40"), std::string::npos) << category;
    }
    EXPECT_TRUE(takePosted().empty());
    // 15 on part 3 disallows it; the actor then applies activity to every part.
    clip(0, 15, 3);
    // Bit 13 is the part's permission to be active: 15 clears it and the part goes inactive, while
    // the main part is untouched. Category 14 below brings the part back.
    EXPECT_EQ(c->getPart(3)->behaviourFlags() & bit(13), 0u);
    EXPECT_FALSE(c->getPart(3)->isActive());
    EXPECT_TRUE(c->mainPart->isActive());
    clip(0, 14, 3);
    EXPECT_TRUE(c->getPart(3)->isActive());
    printed();
    // Category 55 is checked by its printed message alone.
    clip(0, 55);
    EXPECT_NE(printed().find("MOTION_PACK_PRIORITY"), std::string::npos);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

class ForwardingTest : public ActionPropertyTest {};

// Each row gives a root state and the answer every query must return for it. The free states
// include moving (2), jumping (5) and 0x30000; the ladder, 48 and the ledge state are not free.
TEST_F(ForwardingTest, StateTestsFollowTheRootState) {
    struct Case {
        std::int32_t state;
        bool moving, ladder, free, jumping, ledge;
    };
    for (const Case& k :
         {Case{2, true, false, true, false, false}, Case{34, false, true, false, false, false},
          Case{48, false, false, false, false, false}, Case{5, false, false, true, true, false},
          Case{50, false, false, false, false, true}, Case{0x30000, false, false, true, false, false}}) {
        actor_->fsmContext->changeState(k.state, 0, true);
        EXPECT_EQ(actor_->isMoving(), k.moving) << k.state;
        EXPECT_EQ(actor_->isRootStateLadder(), k.ladder) << k.state;
        EXPECT_EQ(actor_->isFreeState(), k.free) << k.state;
        EXPECT_EQ(actor_->isJumping(), k.jumping) << k.state;
        EXPECT_EQ(actor_->isLedgeState49To51(), k.ledge) << k.state;
        EXPECT_EQ(actor_->isState0x30000(), k.state == 0x30000) << k.state;
    }
    // The queries must work without a context. State -1 counts as free but not as moving or
    // jumping, and the getters return their fallbacks: -1, or 0 for getFsmIntOrZero.
    actor_->deleteFsmContext();  // no context: state -1
    EXPECT_FALSE(actor_->isMoving());
    EXPECT_TRUE(actor_->isFreeState());
    EXPECT_FALSE(actor_->isJumping());
    EXPECT_EQ(actor_->getFsmInt(0), -1);
    EXPECT_EQ(actor_->getFsmIntOrZero(0), 0);
    EXPECT_EQ(actor_->getFsmFloat(0), -1.0f);
    EXPECT_EQ(actor_->getTimeInState(), 0);
    // Gives the actor a context again before teardown.
    actor_->createFsmContext();
}

// Index 7 is the last one accepted, so 8 is the nearest miss above and -1 the nearest below.
TEST_F(ForwardingTest, FsmFloatsOutsideTheBankAnswerMinusOne) {
    actor_->setFsmFloat(7, 2.5f);
    EXPECT_EQ(actor_->getFsmFloat(7), 2.5f);
    for (std::int32_t i : {8, -1, 100}) EXPECT_EQ(actor_->getFsmFloat(i), -1.0f) << i;
}

// A bad part or a bad element must leave part 4 unattached and print a message. Element 207 is
// refused and 185 accepted.
TEST_F(ForwardingTest, SceneApiPartIndexesOutsideTheirRangesAreReportedAndIgnored) {
    SceneActorActionController* c = actor_->actionController;
    ASSERT_TRUE(c->createPart(4));
    struct Case {
        std::int32_t part, element;
        bool attached;
    };
    for (const Case& k : {Case{4, 207, false}, Case{30, 2, false}, Case{-1, 2, false}, Case{4, -1, false},
                          Case{4, 185, true}}) {
        // Each case starts with the part unattached and the printed text emptied.
        c->getPart(4)->releaseConstraint();
        printed();
        actor_->attachPartToMainAt(k.part, k.element);
        EXPECT_EQ(c->getPart(4)->constraintTarget() != nullptr, k.attached) << k.part << " " << k.element;
        if (!k.attached) {
            EXPECT_NE(printed().find("attachPartToMainAt: part"), std::string::npos);
        }
    }
    printed();
    actor_->setPartActivationAllowedAt(30, false);
    EXPECT_NE(printed().find("setPartActivationAllowedAt: part 30"), std::string::npos);
    actor_->setPartActivationAllowedAt(4, false);
    EXPECT_EQ(c->getPart(4)->behaviourFlags() & (1u << 13), 0u);
}

// The chain runs from the actor to the mount to the base. The call marks the starting object and
// every carrier with bit 28 and returns the last one; an object that rides nothing is its own end.
TEST_F(ForwardingTest, TheCarrierChainIsMarkedToItsEnd) {
    SceneActor* mount = scene_->findActor(scene_->createObject(kSceneObjectActor));
    SceneActor* base = scene_->findActor(scene_->createObject(kSceneObjectActor));
    actor_->ridingTarget = mount->handle();
    mount->ridingTarget = base->handle();
    EXPECT_EQ(actor_->markCarrierChain(), base);
    for (SceneActor* a : {actor_, mount, base}) EXPECT_NE(a->objectFlagWord2 & (1u << 28), 0u);
    EXPECT_EQ(base->markCarrierChain(), base);
    // A handle without an object breaks the chain, and the answer is null rather than the last
    // carrier found.
    mount->ridingTarget = 0x7FFF0000;  // stale
    EXPECT_EQ(actor_->markCarrierChain(), nullptr);
    // Two objects riding each other have no end, so the walk must notice that and return null.
    mount->ridingTarget = actor_->handle();  // a loop
    EXPECT_EQ(actor_->markCarrierChain(), nullptr);
    // The actor must not keep the handle of the mount, which is removed next.
    actor_->ridingTarget = -1;
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(mount->handle());
    scene_->removeObject(base->handle());
    scene_->unlock(Scene::kObjectTableLock);
}

}  // namespace
}  // namespace vireo::scene::test
