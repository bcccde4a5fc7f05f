// The scene actor's prop clips by category and its hold for frames, on actors of the scene.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// The shift is unsigned, so any n from 0 to 31 is valid.
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}

// One fresh actor per test, made in the scene of the base fixture and removed again before that
// scene is torn down.
class ActionPropertyTest : public SceneTest {
protected:
    void SetUp() override {
        // The base goes first because it provides the scene that the next line creates the actor
        // in.
        SceneTest::SetUp();
        actor_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(actor_, nullptr);
        // Drops whatever creating the actor has posted, so a test that reads the posted calls
        // finds only its own.
        takePosted();
    }
    void TearDown() override {
        // The object table lock is held around the removal, and the base teardown comes after it
        // because the scene is still needed here.
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(actor_->handle());
        scene_->unlock(Scene::kObjectTableLock);
        takePosted();
        SceneTest::TearDown();
    }
    // Hands one clip to the actor the way a property clip arrives: the part, the category number
    // and the three operands. Each category reads the operands it needs, so a test sets only
    // those.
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

TEST_F(ActionPropertyTest, GroundOffsetClipsActOnlyOnTheMainPartOfABattleActor) {
    struct Case {
        bool battle;
        std::int32_t partIndex;
        bool overridden;
    };
    // The override needs both conditions, bit 30 of the first flag word and part 0. Each of the
    // last two cases drops one of them.
    for (const Case& k : {Case{true, 0, true}, Case{true, 1, false}, Case{false, 0, false}}) {
        actor_->objectFlagWord1 = k.battle ? bit(30) : 0;
        // The override outlives a clip, so it is cleared before each case.
        actor_->clearGroundOffsetOverride();
        clip(k.partIndex, 5, 12);
        EXPECT_EQ((actor_->objectFlagWord2 & 0x2u) != 0, k.overridden) << k.partIndex << k.battle;
        if (k.overridden) {
            EXPECT_EQ(actor_->getGroundOffset(), 12.0f);
            // Category 30 takes the override off again, seen in bit 1 of the second flag word.
            clip(0, 30);
            EXPECT_EQ(actor_->objectFlagWord2 & 0x2u, 0u);
        }
    }
}

TEST_F(ActionPropertyTest, PhysicsNamesPostCommand133AndOtherSpellingsDoNothing) {
    struct Case {
        const char* name;
        std::int32_t value;  // 0: nothing posted
    };
    // The names are matched with their case, so "Field" posts nothing although "field" posts 1.
    for (const Case& k :
         {Case{"cinema", 6}, Case{"field", 1}, Case{"battle", 3}, Case{"Field", 0}, Case{"", 0}}) {
        clip(0, 53, 0, k.name);
        // 133 goes to list 4, ahead of the frame's other commands.
        EXPECT_TRUE(takePosted().empty()) << k.name;
        // The commands are copied out before the list runs, so that each name is checked against
        // its own command and the next one starts without it.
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

TEST_F(ActionPropertyTest, CollisionClipsSwitchTheFlagsAndNumberOneKeepsTheActiveBit) {
    SceneActorActionPlayer* main = actor_->actionController->mainPart;
    // Category 56 switches collision on in three places at once: the main part's behaviour flags,
    // the first object flag word and the state flags.
    clip(0, 56);
    EXPECT_NE(main->behaviourFlags() & bit(2), 0u);  // collision mode B
    EXPECT_NE(actor_->objectFlagWord1 & bit(7), 0u);
    EXPECT_NE(actor_->objectFlagWord1 & bit(10), 0u);
    EXPECT_NE(main->behaviourFlags() & bit(1), 0u);  // active: collision mode A
    EXPECT_EQ(actor_->stateFlags & (bit(15) | bit(28)), 0u);

    // Number 1 undoes bit 2 and bit 10 and sets state bits 15 and 28, but bit 7 and the part's bit
    // 1 stay.
    clip(0, 57, 1);
    EXPECT_EQ(main->behaviourFlags() & bit(2), 0u);
    EXPECT_EQ(actor_->stateFlags & (bit(15) | bit(28)), bit(15) | bit(28));
    EXPECT_EQ(actor_->objectFlagWord1 & bit(10), 0u);
    EXPECT_NE(actor_->objectFlagWord1 & bit(7), 0u);  // kept, and the proxy with it
    EXPECT_NE(main->behaviourFlags() & bit(1), 0u);

    // With number 0 the active bit 7 goes too, and the part's collision mode A with it.
    clip(0, 57, 0);
    EXPECT_EQ(actor_->objectFlagWord1 & bit(7), 0u);
    EXPECT_EQ(main->behaviourFlags() & bit(1), 0u);
}

TEST_F(ActionPropertyTest, ASpeedStopWaitsForConditionOne) {
    actor_->objectFlagWord1 = bit(30);
    // A known start of factor 1 makes the change to 0 exactly -1, which the rate below is worked
    // out from.
    actor_->setSpeedFactor(1.0f, 0.0f);
    clip(0, 44, 15);  // condition 1 clear
    EXPECT_EQ(actor_->speedFactorTarget, 1.0f);
    actor_->fsmContext->conditionWord |= bit(1);
    clip(0, 44, 15);
    EXPECT_EQ(actor_->speedFactorTarget, 0.0f);
    // 15 frames at 30 a second are 0.5 s, so the rate is (0 - 1) / 0.5 = -2 per second.
    EXPECT_FLOAT_EQ(actor_->speedFactorRate, -2.0f);  // to 0 in 0.5 s
}

TEST_F(ActionPropertyTest, HoldsCountFramesAtThirtyASecond) {
    struct Case {
        std::int32_t frames, ms;
    };
    // Frames become milliseconds with the fraction dropped: 1 gives 33 from 33.3 and 7 gives 233
    // from 233.3. -1 stands for a fixed hold of 200 ms.
    for (const Case& k : {Case{-1, 200}, Case{1, 33}, Case{0, 0}, Case{30, 1000}, Case{7, 233}}) {
        actor_->holdForFrames(k.frames);
        EXPECT_EQ(actor_->timedId.id, k.ms) << k.frames;
        // Both bits of the mask, 17 and 18, have to be set, even for a hold of 0 frames.
        EXPECT_EQ(actor_->objectFlagWord2 & 0x60000u, 0x60000u);
    }
}

TEST_F(ActionPropertyTest, PartClipsWithAPartOutsideTheRangeAreReportedAndDoNothing) {
    SceneActorActionController* c = actor_->actionController;
    // Part 3 has to exist for the valid clips further down; the loop in between uses only index
    // 40.
    ASSERT_TRUE(c->createPart(3));
    for (std::int32_t category : {12, 13, 14, 15, 54}) {
        // Empties the text first, so the report found below belongs to this category.
        printed();
        EXPECT_EQ(clip(0, category, 40, "grip"), 0);
        EXPECT_NE(printed().find("part index 40"), std::string::npos) << category;
    }
    EXPECT_TRUE(takePosted().empty());
    // 15 on part 3 disallows it; the actor then applies activity to every part.
    clip(0, 15, 3);
    EXPECT_EQ(c->getPart(3)->behaviourFlags() & bit(13), 0u);
    EXPECT_FALSE(c->getPart(3)->isActive());
    EXPECT_TRUE(c->mainPart->isActive());
    // Category 14 allows the part again, and it becomes active without a further call.
    clip(0, 14, 3);
    EXPECT_TRUE(c->getPart(3)->isActive());
    printed();
    clip(0, 55);
    EXPECT_NE(printed().find("MOTION_PACK_PRIORITY"), std::string::npos);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// The same fixture under another suite name, so these tests also start with a fresh actor and no
// posted calls.
class ForwardingTest : public ActionPropertyTest {};

TEST_F(ForwardingTest, StateTestsFollowTheRootState) {
    struct Case {
        std::int32_t state;
        bool moving, ladder, free, jumping, ledge;
    };
    // The answers overlap on purpose: 5 is both free and jumping, while 48 is neither free nor any
    // of the other kinds.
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
    // Without a context the state reads as -1, which counts as free but not as moving or jumping.
    // Integers then answer -1, or 0 through the OrZero form.
    actor_->deleteFsmContext();  // no context: state -1
    EXPECT_FALSE(actor_->isMoving());
    EXPECT_TRUE(actor_->isFreeState());
    EXPECT_FALSE(actor_->isJumping());
    EXPECT_EQ(actor_->getFsmInt(0), -1);
    EXPECT_EQ(actor_->getFsmIntOrZero(0), 0);
    EXPECT_EQ(actor_->getFsmFloat(0), -1.0f);
    EXPECT_EQ(actor_->getTimeInState(), 0);
    // The context is made again so that the actor is removed in TearDown with one, as after SetUp.
    actor_->createFsmContext();
}

TEST_F(ForwardingTest, FsmFloatsOutsideTheBankAnswerMinusOne) {
    actor_->setFsmFloat(7, 2.5f);
    EXPECT_EQ(actor_->getFsmFloat(7), 2.5f);
    // Slot 7 is the last valid one. Outside the bank the answer is the same -1 as without a
    // context, so a caller cannot tell the two apart, nor either from a stored -1.
    for (std::int32_t i : {8, -1, 100}) EXPECT_EQ(actor_->getFsmFloat(i), -1.0f) << i;
}

TEST_F(ForwardingTest, SceneApiPartIndexesOutsideTheirRangesAreReportedAndIgnored) {
    SceneActorActionController* c = actor_->actionController;
    ASSERT_TRUE(c->createPart(4));
    struct Case {
        std::int32_t part, element;
        bool attached;
    };
    // Part and element are checked separately: parts 30 and -1 fail with a valid element, and
    // elements 207 and -1 fail with the valid part 4.
    for (const Case& k : {Case{4, 207, false}, Case{30, 2, false}, Case{-1, 2, false}, Case{4, -1, false},
                          Case{4, 185, true}}) {
        // Releases any earlier constraint, so the target checked below can only come from this
        // call.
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

TEST_F(ForwardingTest, TheCarrierChainIsMarkedToItsEnd) {
    SceneActor* mount = scene_->findActor(scene_->createObject(kSceneObjectActor));
    SceneActor* base = scene_->findActor(scene_->createObject(kSceneObjectActor));
    actor_->ridingTarget = mount->handle();
    mount->ridingTarget = base->handle();
    // The walk goes from the actor to the mount to the base, marks bit 28 on all three and returns
    // the last one.
    EXPECT_EQ(actor_->markCarrierChain(), base);
    for (SceneActor* a : {actor_, mount, base}) EXPECT_NE(a->objectFlagWord2 & (1u << 28), 0u);
    // An actor that rides nothing is the end of its own chain.
    EXPECT_EQ(base->markCarrierChain(), base);
    // A handle without an object breaks the chain, and the answer is then null and not the last
    // actor reached.
    mount->ridingTarget = 0x7FFF0000;  // stale
    EXPECT_EQ(actor_->markCarrierChain(), nullptr);
    // The loop must end the walk with null; following the targets alone would never stop.
    mount->ridingTarget = actor_->handle();  // a loop
    EXPECT_EQ(actor_->markCarrierChain(), nullptr);
    // -1 means riding nothing, so the actor no longer names the mount that is removed next.
    actor_->ridingTarget = -1;
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(mount->handle());
    scene_->removeObject(base->handle());
    scene_->unlock(Scene::kObjectTableLock);
}

TEST_F(ForwardingTest, StateMachineRowsReachTheContextAndAnswerNeutralValuesWithoutOne) {
    using Varn::Kiva::Engine::Math::Vector;
    // Every row gets its own value, so a setter that wrote into another row or bank would show in
    // the checks below.
    actor_->setFsmMoveKind(2);
    actor_->setFsmStance(1, false, 0);
    actor_->setFsmIntB(2, 7);
    actor_->setFsmFloatB(3, 1.5f);
    actor_->setFsmVectorA(1, Vector(1.0f, 2.0f, 3.0f, 1.0f));
    actor_->setFsmVectorB(1, Vector(4.0f, 5.0f, 6.0f, 1.0f));
    actor_->setFsmName(2, FixedName::fromText("walk"));
    actor_->setFsmAppliedMoveKind(3);
    actor_->setFsmWalkStyle(4);
    actor_->setFsmInt(5, 10);
    actor_->addFsmInt(5, 2);
    EXPECT_EQ(actor_->getFsmMoveKind(), 2);
    EXPECT_EQ(actor_->getFsmStance(), 1);
    EXPECT_EQ(actor_->getFsmIntB(2), 7);
    EXPECT_EQ(actor_->getFsmFloatB(3), 1.5f);
    EXPECT_EQ(actor_->getFsmVectorA(1).y, 2.0f);
    Vector b1;
    // This getter has no index: it reads slot 1 of the B vectors, written above.
    actor_->getFsmVectorB1(b1);
    EXPECT_EQ(b1.z, 6.0f);
    EXPECT_EQ(actor_->getFsmName(2), FixedName::fromText("walk"));
    EXPECT_EQ(actor_->getFsmAppliedMoveKind(), 3);
    EXPECT_EQ(actor_->getFsmWalkStyle(), 4);
    EXPECT_EQ(actor_->getFsmInt(5), 12);

    actor_->deleteFsmContext();
    // Setters do not create a context on demand. Without one the value is dropped and the pointer
    // stays null.
    actor_->setFsmMoveKind(1);  // nothing to write to, nothing made
    EXPECT_EQ(actor_->fsmContext, nullptr);
    // The neutral answer differs by row: 0 for the move kind, but -1 for the stance and for the
    // integers and floats of bank B.
    EXPECT_EQ(actor_->getFsmMoveKind(), 0);
    EXPECT_EQ(actor_->getFsmStance(), -1);
    EXPECT_EQ(actor_->getFsmIntB(2), -1);
    EXPECT_EQ(actor_->getFsmFloatB(3), -1.0f);
    // A missing vector reads as the point (0, 0, 0, 1), not as all zeros.
    for (const Vector& v : {actor_->getFsmVectorA(1), actor_->getFsmVectorB(1)}) {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.w, 1.0f);
    }
    EXPECT_TRUE(actor_->getFsmName(2).isEmpty());
    EXPECT_TRUE(actor_->getFsmNameA(0).isEmpty());
    // Starting from 9 shows that the output is written even without a context.
    float angle = 9.0f;
    actor_->getFsmTurnAngle(angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(actor_->runFsmNativeHandler(0, 2), 0);
    std::int32_t idle = 5;
    EXPECT_EQ(actor_->getIdleIndexes(idle), -1);
    EXPECT_EQ(idle, 0);
    EXPECT_FALSE(actor_->canDrawWeapon());
    actor_->createFsmContext();
}

TEST_F(ForwardingTest, JumpingOrLandingAndTheIdleIndexesFollowTheState) {
    struct Case {
        std::int32_t state;
        bool landing;
    };
    // States 3, 7 and 0x8003 lie just outside the accepted values and must answer false.
    for (const Case& k : {Case{4, true}, Case{6, true}, Case{0x8000, true}, Case{0x8002, true}, Case{0x8003, false},
                          Case{3, false}, Case{7, false}}) {
        actor_->fsmContext->changeState(k.state, 0, true);
        EXPECT_EQ(actor_->isJumpingOrLanding(), k.landing) << k.state;
    }
    // The state is still 7 from the last case, so a true answer here comes from the frame bit
    // alone.
    actor_->fsmContext->setFrameBit2();
    EXPECT_TRUE(actor_->isJumpingOrLanding());
    actor_->fsmContext->clearFrameBit2();

    actor_->fsmContext->changeState(0, 0, true);
    actor_->setFsmStance(0, false, 0);
    actor_->setFsmInt(1, 2);
    actor_->setFsmInt(3, 8);
    std::int32_t out = -7;
    // In state 0 with stance 0 the two indexes come from integers 1 and 3, set to 2 and 8 above.
    EXPECT_EQ(actor_->getIdleIndexes(out), 2);
    EXPECT_EQ(out, 8);
    EXPECT_TRUE(actor_->canDrawWeapon());  // stance 0, nothing playing
    EXPECT_FALSE(actor_->canSheatheWeapon());
    // Another stance gives -1 and 0 although both integers are still stored, and it swaps drawing
    // the weapon for sheathing it.
    actor_->setFsmStance(1, false, 0);
    EXPECT_EQ(actor_->getIdleIndexes(out), -1);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(actor_->canSheatheWeapon());
}

TEST_F(ForwardingTest, ControllerRowsAnswerNeutralValuesWithoutAController) {
    SceneActorActionController* c = actor_->actionController;
    actor_->setOwnerTuningB1(3.0f);
    actor_->setOwnerTuningB2(4.0f);
    EXPECT_EQ(actor_->getOwnerTuningB1(), 3.0f);
    EXPECT_EQ(actor_->getOwnerTuningB2(), 4.0f);
    // Restoring puts value 1 back to 1.5 from the 3 set above.
    actor_->restoreOwnerTuningB(1);
    EXPECT_EQ(actor_->getOwnerTuningB1(), 1.5f);
    EXPECT_EQ(actor_->getPartFadeProduct(), 1.0f);
    c->disableModelOffset();
    actor_->enableModelOffset();
    EXPECT_TRUE(c->modelOffsetApplies());

    // The controller is only unhooked, not destroyed. The local pointer keeps it until it is put
    // back at the end of the test, before TearDown removes the actor.
    actor_->actionController = nullptr;
    EXPECT_EQ(actor_->getOwnerTuningB1(), 0.0f);
    EXPECT_EQ(actor_->getPartFadeProduct(), 0.0f);
    EXPECT_EQ(actor_->getFrameOfAction(FixedName::fromText("run")), 0.0f);
    EXPECT_EQ(actor_->getPartEngineActor(0), nullptr);
    EXPECT_EQ(actor_->getMainPartStateWord(), 0u);
    EXPECT_FALSE(actor_->isMainPartBehaviourBit2Set());
    EXPECT_FALSE(actor_->testMainPartFlag(3));
    // These calls return nothing to check; without a controller they simply have to come back.
    actor_->stopAction(FixedName::fromText("run"), 0x10);
    actor_->stopAllActions();
    actor_->fadeParts(0.0f, 1.0f, 1);
    actor_->returnAdoptedPart();
    actor_->actionController = c;
    // The fade to 0 asked for above did not reach the part, whose weight is still 1.
    EXPECT_EQ(c->mainPart->getFadeWeight(1), 1.0f);  // untouched while detached
}

TEST_F(ForwardingTest, DebugDrawKindsByType) {
    struct Case {
        std::int32_t type, first, second;
    };
    // Types 0 and 9 give the same pair, 0 and 4, which is the answer for types without an entry of
    // their own.
    for (const Case& k : {Case{1, 0, 3}, Case{2, 1, 4}, Case{3, 1, 3}, Case{0, 0, 4}, Case{9, 0, 4}}) {
        // No valid answer is -1, so an output left unwritten would be noticed.
        std::int32_t a = -1, b = -1;
        SceneActor::getDebugDrawKinds(k.type, a, b);
        EXPECT_EQ(a, k.first) << k.type;
        EXPECT_EQ(b, k.second) << k.type;
    }
}

TEST_F(ForwardingTest, TheStateRequestAndEventArePostedForTheActor) {
    takePosted();
    actor_->requestState0x30000(4);
    actor_->sendEvent0xC0000();
    // Taken once and checked by position, because the request has to come before the event.
    const std::vector<SceneApiCall> posted = takePosted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].number, 140);
    EXPECT_EQ(posted[0].object, actor_->handle());
    EXPECT_EQ(posted[0].values[0], 0x30000);
    EXPECT_EQ(posted[0].values[1], 4);
    EXPECT_EQ(posted[0].values[2], 1);  // the previous state is forgotten
    EXPECT_EQ(posted[1].number, 145);
    EXPECT_EQ(posted[1].values[0], 0xC0000);
}

TEST_F(ForwardingTest, PoolNodesGoToTheirThirtyTwoByteSizeClass) {
    struct Case {
        std::size_t size;
        std::int32_t sizeClass;
    };
    // The class is (size - 1) / 32, so 32 gives 0, 33 gives 1 and 160 gives 4, the last class. A
    // size of 0 or above 160 has no class and gives -1.
    for (const Case& k : {Case{1, 0}, Case{32, 0}, Case{33, 1}, Case{64, 1}, Case{96, 2}, Case{129, 4}, Case{160, 4},
                          Case{161, -1}, Case{0, -1}})
        EXPECT_EQ(SceneActor::poolNodeClass(k.size), k.sizeClass) << k.size;
    alignas(8) unsigned char a[64], b[64];
    // The lists belong to the class and not to an actor, so they may already hold nodes. The
    // checks compare with this count and not with 0.
    const std::int32_t before = SceneActor::poolNodeCount(1);
    EXPECT_TRUE(SceneActor::returnPoolNode(a, 40));
    EXPECT_TRUE(SceneActor::returnPoolNode(b, 64));
    EXPECT_EQ(SceneActor::poolNodeCount(1), before + 2);
    // Sizes 40, 64, 50 and 33 all fall in class 1, so any of them may hand out either node.
    EXPECT_EQ(SceneActor::takePoolNode(50), b);  // last in, first out
    EXPECT_EQ(SceneActor::takePoolNode(33), a);
    // Both local arrays are off the list again, which matters because the list outlives this
    // function.
    EXPECT_EQ(SceneActor::poolNodeCount(1), before);
    printed();
    // 200 bytes is above the largest class, so the node is refused, reported and remains with the
    // caller.
    EXPECT_FALSE(SceneActor::returnPoolNode(a, 200));
    EXPECT_NE(printed().find("returnPoolNode: a node of 200 bytes"), std::string::npos);
}

}  // namespace
}  // namespace vireo::scene::test
