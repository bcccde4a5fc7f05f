// The kind byte and its controls through commands 54-57, the parameter value, the init
// step, the instance report, the readiness test and the base operations that must not run.
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsJump.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlOnGround.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround.h>
#include <app/common/scene/himove/SceneAiStopSwitches.h>
#include <app/common/scene/himove/SceneObjectHiMoveInitStep.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTarget.h>

#include "HiMoveFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Ground5 = SceneObjectHiMoveControlOnGroundPositon;

// The API calls only queue commands, and run() executes them. Asking for the kind that is already
// set must not rebuild the control: a rebuild would show as a new handle, a lost goal or a second
// ground part in the instance count.
TEST_F(HiMoveTest, TheSameKindTwiceKeepsTheControlAndItsParameters) {
    const std::int32_t a = makeActor("walker");
    api::SetObjectHiMoveMode(a, 5);
    api::SetObjectHiMoveParam(a, 5, 0, HiMoveParamValue::ofVector({4.0f, 0.0f, 2.0f, 1.0f}));
    run();
    const std::int32_t first = actor(a)->hiMoveControlHandle();
    // Without this check, two missing controls would both read -1 and the comparison of handles
    // below would pass.
    ASSERT_NE(first, -1);
    api::SetObjectHiMoveMode(a, 5);
    run();
    EXPECT_EQ(actor(a)->hiMoveControlHandle(), first);
    HiMoveParamValue goal;
    control(a)->getParam(5, 0, &goal);
    EXPECT_EQ(goal.asVector().x, 4.0f);
    EXPECT_EQ(actor(a)->getHiMoveKind(true), 5);
    EXPECT_EQ(hiMoveInstanceCount(HiMoveCounter::GroundPosition), 1);
}

TEST_F(HiMoveTest, KindsWithoutAControlRemoveItAndStopMoveAndTurn) {
    // Each round uses a fresh actor, so nothing left over from the kind before can influence the
    // result.
    for (const std::int32_t kind : {4, 127, 0, 19}) {
        const std::int32_t a = makeActor("walker");
        api::SetObjectHiMoveMode(a, 5);
        run();
        ASSERT_NE(control(a), nullptr);
        // A move and a turn are both started after the control is attached, so the stopped modes
        // below come from the change of kind and not from the actor's initial state.
        move(a)->setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
        move(a)->turnToDirection({1.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
        api::SetObjectHiMoveMode(a, kind);
        run();
        EXPECT_EQ(actor(a)->hiMoveControlHandle(), -1) << kind;
        EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveStopped) << kind;
        EXPECT_EQ(move(a)->turnMode(), 0) << kind;
        EXPECT_EQ(actor(a)->hiMoveKind(), kind == 127 ? 127 : kind) << kind;
    }
    // The four actors still exist here, so a count of 0 means that each removed control took its
    // ground part with it.
    EXPECT_EQ(hiMoveInstanceCount(HiMoveCounter::GroundPosition), 0);
    // No report for a kind without a control.
    EXPECT_EQ(count(screenText(), "no control"), 0u);
}

// Stopping differs from setting a kind without a control: it ends in kMoveStopped2, where the mere
// removal of a control leaves kMoveStopped. Command 57 therefore has to run after 54, or the
// removal's ordinary stop would be the last one applied.
TEST_F(HiMoveTest, StopObjectHiMoveRemovesTheControlAndStopsTheMoveControl) {
    const std::int32_t a = makeActor("walker");
    api::SetObjectHiMoveMode(a, 18);
    run();
    ASSERT_NE(control<SceneObjectHiMoveControlMoveStop>(a), nullptr);
    move(a)->setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
    api::StopObjectHiMove(a);
    run();
    EXPECT_EQ(actor(a)->hiMoveControlHandle(), -1);
    EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveStopped2);  // 57 with 1: the hard stop
    // 54 then 57, in list order.
    std::vector<std::int32_t> order;
    for (const auto& c : executedCommands())
        if (c[0] == 54 || c[0] == 57) order.push_back(c[0]);
    // The log covers both run() calls. The first 54 is the mode set at the start; the stop request
    // adds the second 54 and the 57.
    EXPECT_EQ(order, (std::vector<std::int32_t>{54, 54, 57}));
}

// The two goals differ in x, 9 against 1, so the value read back tells which command 55 was the
// last to reach the control.
TEST_F(HiMoveTest, CommandsOfOneListRunInOrderAndReachTheNewControl) {
    const std::int32_t a = makeActor("walker");
    // 55 before 54 reaches no control; 55 after it does.
    api::SetObjectHiMoveParam(a, 5, 0, HiMoveParamValue::ofVector({9.0f, 0.0f, 0.0f, 1.0f}));
    api::SetObjectHiMoveMode(a, 5);
    api::SetObjectHiMoveParam(a, 5, 0, HiMoveParamValue::ofVector({1.0f, 0.0f, 0.0f, 1.0f}));
    run();
    HiMoveParamValue goal;
    control(a)->getParam(5, 0, &goal);
    EXPECT_EQ(goal.asVector().x, 1.0f);
}

TEST_F(HiMoveTest, ARequestWithoutAControlGivesItsTaskIdBack) {
    const std::int32_t a = makeActor("walker");
    // The id is handed out when the request is posted, before it is known whether a control will
    // take it. The actor has no kind set, so executing the request must release the id; otherwise
    // it would stay known with nothing left to finish it.
    const std::uint32_t id = api::StartObjectHiMove(a, 5, 0, HiMoveParamValue{});
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(scene_->isKnownTaskId(id));
    run();
    EXPECT_FALSE(scene_->isKnownTaskId(id));
}

// The handle, the report and the instance count are checked together: refusing the kind must
// neither attach a control nor leave a half-built ground part behind.
TEST_F(HiMoveTest, AKindOnAnObjectThatIsNoActorMakesNothingAndReportsOnce) {
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    api::SetObjectHiMoveMode(camera, 5);
    run();
    EXPECT_EQ(scene_->findObject(camera)->hiMoveControlHandle(), -1);
    EXPECT_EQ(count(screenText(), "no control for an object that is no actor"), 1u);
    EXPECT_EQ(hiMoveInstanceCount(HiMoveCounter::GroundPosition), 0);
}

// Replacement is judged by instance counts as well as by type, because a changed handle alone
// would not show whether the old control was destroyed.
TEST_F(HiMoveTest, ANewKindReplacesTheOldControl) {
    const std::int32_t a = makeActor("walker");
    api::SetObjectHiMoveMode(a, 5);
    run();
    SceneObjectHiMoveControl* ground = control(a);
    ASSERT_NE(ground, nullptr);
    // The path-find control takes its place; the old control and its move part are gone.
    api::SetObjectHiMoveMode(a, 2);
    run();
    EXPECT_NE(actor(a)->hiMoveControlHandle(), -1);
    EXPECT_EQ(actor(a)->getHiMoveKind(false), 2);
    EXPECT_NE(control<SceneObjectHiMoveControlPathFindPositionOnGround>(a), nullptr);
    // The path-find control has a ground part too, so 1 is expected here and not 0. A count of 2
    // would mean that the old control's part had outlived it.
    EXPECT_EQ(hiMoveInstanceCount(HiMoveCounter::GroundPosition), 1);
    EXPECT_EQ(hiMoveInstanceCount(HiMoveCounter::PathSearchTarget), 1);
}

TEST_F(HiMoveTest, ParameterValuesKeepSixteenBytesOfEachForm) {
    const HiMoveParamValue n = HiMoveParamValue::ofName(name("idle2"));
    EXPECT_EQ(n.asName(), name("idle2"));
    // The sort-key form: the first byte of the name is the top byte of the first half.
    std::uint64_t high;
    // The copy through memcpy reads the first eight bytes as one integer without breaking the
    // aliasing rules. For "idle2" the letter i must sit in bits 56 to 63, so that comparing two
    // such integers orders names by their leading letters.
    std::memcpy(&high, n.words, 8);
    EXPECT_EQ(static_cast<char>(high >> 56), 'i');
    const HiMoveParamValue v = HiMoveParamValue::ofVector({1.0f, 2.0f, 3.0f, 4.0f});
    // The fourth float fills the last four of the sixteen bytes, so it is the one that a shorter
    // copy would lose.
    EXPECT_EQ(v.asVector().w, 4.0f);
    // A negative number is used because widening it with its sign would fill the following word
    // with ones. That word has to stay zero.
    EXPECT_EQ(HiMoveParamValue::ofInt(-3).words[1], 0u);
}

TEST_F(HiMoveTest, InitStepSetsOnlyOnesAndTestsEveryBit) {
    struct Case {
        std::uint32_t bits;
        std::vector<std::uint32_t> set;
        bool all;
    };
    // The sizes 8 and 9 lie on either side of a byte boundary. With 9 bits and 0 to 7 set, the
    // first byte is full but bit 8 is still missing, so a test that looked at one byte alone would
    // wrongly answer true.
    const Case cases[] = {{1, {}, false}, {1, {0}, true}, {8, {0, 1, 2, 3, 4, 5, 6}, false},
                          {8, {0, 1, 2, 3, 4, 5, 6, 7}, true}, {9, {0, 1, 2, 3, 4, 5, 6, 7}, false},
                          {9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true}};
    for (const Case& c : cases) {
        SceneObjectHiMoveInitStep step(c.bits);
        for (std::uint32_t b : c.set) step.setBit(b, 1);
        EXPECT_EQ(step.allSet(), c.all) << c.bits << " bits, " << c.set.size() << " set";
    }
    SceneObjectHiMoveInitStep step(1);
    step.setBit(0, 2);  // only a value of 1 sets
    EXPECT_FALSE(step.allSet());
    step.setBit(0, 1);
    step.setBit(0, 0);  // never clears
    EXPECT_TRUE(step.allSet());
    step.clearAll();
    EXPECT_FALSE(step.allSet());
}

// A step of 3 bits accepts the indices 0 to 2, so 3 is the first one outside. The death test runs
// the block in a child process and requires "outside" in its error output.
TEST_F(HiMoveTest, InitStepBitOutsideTheSetStopsTheProgram) {
    EXPECT_DEATH(
        {
            SceneObjectHiMoveInitStep step(3);
            step.setBit(3, 1);
        },
        "outside");
}

TEST_F(HiMoveTest, InstanceReportPrintsTheHeaderAloneOnAnEmptySceneAndLiveCountsOtherwise) {
    printHiMoveInstanceCounts();
    const std::string empty = printed();
    EXPECT_EQ(count(empty, "HiMove用インスタンスカウント一覧ひょう示"), 1u);
    // The separator stands in each count line, so finding none means that the header was printed
    // alone.
    EXPECT_EQ(count(empty, " : "), 0u);
    const std::int32_t a = makeActor("walker");
    api::SetObjectHiMoveMode(a, 5);
    run();
    printHiMoveInstanceCounts();
    const std::string live = printed();
    // One kind 5 control accounts for all six lines. An object is counted once per class level:
    // the single move unit appears both as MoveToPos and as the MoveBase it derives from.
    for (const char* line : {"SceneObjectHiMoveJumpBase : 1", "SceneObjectHiMoveTargetJump : 1",
                             "SceneObjectHiMoveMoveBase : 1", "SceneObjectHiMoveMoveToPos : 1",
                             "SceneObjectHiMoveGroundPosition : 1", "HiMoveTargetDefault : 1"})
        EXPECT_EQ(count(live, line), 1u) << line;
    // A class without live instances is left out of the list instead of being printed with a zero.
    EXPECT_EQ(count(live, "SceneObjectHiMoveMoveDirVector"), 0u);
}

TEST_F(HiMoveTest, OwnerMayActUnlessDisabledOwnedOrCarriedByADisabledCarrier) {
    const std::int32_t a = makeActor("rider");
    const std::int32_t b = makeActor("horse");
    EXPECT_TRUE(hiMoveCanOwnerAct(actor(a)));
    // The second argument means enabled: false sets the disable bit and true lifts it again.
    actor(a)->setDisableBit(3, false);
    EXPECT_FALSE(hiMoveCanOwnerAct(actor(a)));
    actor(a)->readyBits = 1;  // warping: may act
    EXPECT_TRUE(hiMoveCanOwnerAct(actor(a)));
    actor(a)->readyBits = 0;
    actor(a)->setDisableBit(3, true);
    // The rider itself is enabled again by now, so the answer below can change only through the
    // horse, which is found by its handle.
    actor(a)->ridingTarget = b;
    EXPECT_TRUE(hiMoveCanOwnerAct(actor(a)));
    actor(b)->setDisableBit(3, false);
    EXPECT_FALSE(hiMoveCanOwnerAct(actor(a)));  // the carrier's actor decides
    EXPECT_FALSE(hiMoveCanOwnerAct(scene_->findObject(scene_->createObject(kSceneObjectCamera))));
}

// The field's debug stops hold the characters of their role, and only those.
TEST_F(HiMoveTest, AiStopSwitchesHoldTheirRoleOnly) {
    const std::int32_t npc = makeActor("villager");
    const std::int32_t enemy = makeActor("wolf");
    const std::int32_t other = makeActor("hero");
    scene_->findObject(npc)->setRole(SceneObject::kRoleNpc, false);
    scene_->findObject(enemy)->setRole(SceneObject::kRoleEnemy, false);
    scene_->findObject(other)->setRole(SceneObject::kRolePlayer, false);
    struct Case {
        std::int32_t npcStop, enemyStop;
        bool npc, enemy, other;
    };
    const Case cases[] = {{0, 0, true, true, true}, {1, 0, false, true, true}, {0, 1, true, false, true},
                          {1, 1, false, false, true}};
    // The same three actors go through all four combinations without a frame in between, so the
    // readiness test has to read the switches at the moment it is asked. The player's character
    // may act even with both stops on.
    for (const Case& c : cases) {
        gNpcAiStopped.store(c.npcStop);
        gEnemyAiStopped.store(c.enemyStop);
        EXPECT_EQ(hiMoveCanOwnerAct(actor(npc)), c.npc) << c.npcStop << c.enemyStop;
        EXPECT_EQ(hiMoveCanOwnerAct(actor(enemy)), c.enemy) << c.npcStop << c.enemyStop;
        EXPECT_EQ(hiMoveCanOwnerAct(actor(other)), c.other) << c.npcStop << c.enemyStop;
    }
    // The switches are globals and outlive the fixture. Left at 1, they would hold the characters
    // of later tests in the same process.
    gNpcAiStopped.store(0);
    gEnemyAiStopped.store(0);
}

TEST_F(HiMoveTest, FindByNameSkipsEmptyNamesAndObjectsBeingDeleted) {
    const std::int32_t a = makeActor("target");
    std::int32_t found = -1;
    const FixedName target = name("target"), none{};
    EXPECT_TRUE(hiMoveFindHandleByName(&target, &found));
    EXPECT_EQ(found, a);
    EXPECT_FALSE(hiMoveFindHandleByName(&none, &found));
    // The object is still in the table and still has its name; the flag alone must hide it. As
    // found already holds the handle from the first lookup, the return value is what tells a miss.
    actor(a)->setFlagBits(SceneObject::kFlagBeingDeleted, true);
    EXPECT_FALSE(hiMoveFindHandleByName(&target, &found));
}

TEST_F(HiMoveTest, OperationsThatMustBeOverriddenReportAndAnswerNeutrally) {
    // This unit leaves the two look operations to its base class, so the messages name
    // SceneObjectHiMoveMoveBase.
    SceneObjectHiMoveMoveToPos unit;
    unit.setLookPosition({0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(unit.isEnabeleLookPosition());
    SceneObjectHiMoveJumpBase jump;
    EXPECT_EQ(jump.startJump(nullptr, {}, 0.0f, 1.0f, 0), -1);
    EXPECT_TRUE(jump.isJumpRunning());
    EXPECT_EQ(jump.reservedJumpQuery(), 0);
    HiMoveTargetInfoBase info;
    Vector v;
    EXPECT_EQ(info.getTargetPosition(&v), 0);
    HiMoveTargetUpdateArgInfoBase update;
    EXPECT_EQ(update.setTargetVector(v), 0);
    SceneObjectHiMoveControlOnGroundPositon ground;
    EXPECT_EQ(ground.getDerivedRecord(), nullptr);
    const std::string text = screenText();
    EXPECT_EQ(count(text, "この関数を呼ばないように継承等して下さい。[SceneObjectHiMoveMoveBase::setLookPosition]"), 1u);
    EXPECT_EQ(count(text, "[SceneObjectHiMoveMoveBase::isEnabeleLookPosition]"), 1u);
    // The three jump calls share one text, hence 3: startJump, isJumpRunning and
    // reservedJumpQuery.
    EXPECT_EQ(count(text, "この関数は呼ばれないはずです。"), 3u);
    EXPECT_EQ(count(text, "ここに処理が来ることはありません。HiMoveTargetInfoBase::getTargetPosition"), 1u);
    EXPECT_EQ(count(text, "ここに処理が来ることはありません。HiMoveTargetUpdateArgInfoBase::setTargetVector"), 1u);
    // This one comes from getDerivedRecord. The message of the look operations has one more
    // character inside the phrase and so does not match here.
    EXPECT_EQ(count(text, "継承して下さい。"), 1u);
}

}  // namespace
}  // namespace vireo::scene::test
