// The native handlers' choices that hang on the motions an actor has: the actor's action
// controller answers over real schedules.
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>

#include <Kiva/Engine/Common/ThreadRandom.h>

#include <string>

#include "../ActionPlayerFixture.h"

namespace vireo::scene::test {
namespace {

// Checks two choices that depend on which motions an actor has loaded: the state a running player
// asks for on a turn event, and the motion name a ladder exit posts. The fixture moves the engine
// actor with its schedules onto the main part of a scene actor, so the handlers' motion queries
// are answered by real data. Stick, script and class text come from hooks set to the small
// functions here. The tests change states and send events through the actor's context, then read
// the posted commands back.
float gStick = 0.0f;

bool machineText(const FixedName&, const char** text) {
    *text = "fsm_pc_default";
    return true;
}

void quietScript(const char*, const char*, const FsmScriptValue*, std::int32_t, FsmScriptValue* result) {
    *result = {};
}

class NativeMotionTest : public ActionPlayerTest {
protected:
    // The engine actor is taken off the fixture's own player before the scene actor's main part
    // gets it. The last call drops whatever creation and setup posted, so that a test starts with
    // nothing queued.
    void SetUp() override {
        ActionPlayerTest::SetUp();
        Add("mcb:z_hanten2_l");
        setFsmScriptInvoker(&quietScript);
        setFsmClassTextSource(&machineText);
        SceneActorFieldHooks hooks;
        hooks.playerStickMagnitude = [] { return gStick; };
        setSceneActorFieldHooks(hooks);
        handle_ = scene_->createObject(kSceneObjectActor);
        actor_s = scene_->findActor(handle_);
        player_->bindEngineActor(nullptr);
        actor_s->embeddedController.mainPart->bindEngineActor(actor_);
        actor_s->setRole(1);
        if (!actor_s->fsmContext) actor_s->createFsmContext();
        actor_s->fsmContext->bindScript(N("chara"), handle_);
        actor_s->fsmContext->setStance(0, false, 0);
        takePosted();
    }
    // The main part lets go of the engine actor before its scene object is removed. The hooks are
    // global and are reset here, otherwise they would carry over into the next test.
    void TearDown() override {
        actor_s->embeddedController.mainPart->bindEngineActor(nullptr);
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(handle_);
        scene_->unlock(Scene::kObjectTableLock);
        takePosted();
        setSceneActorFieldHooks({});
        setFsmScriptInvoker(nullptr);
        setFsmClassTextSource(nullptr);
        gStick = 0.0f;
        ActionPlayerTest::TearDown();
    }
    // The states the handlers requested (command 140), in order.
    std::vector<std::int32_t> requested() {
        std::vector<std::int32_t> states;
        for (const SceneApiCall& c : takePosted())
            if (c.number == 140 && c.object == handle_) states.push_back(c.values[0]);
        return states;
    }
    // The motion the last entry into state posted (command 147).
    std::string enter(std::int32_t state, std::int32_t argument) {
        actor_s->fsmContext->changeState(state, argument, false);
        std::string name;
        const std::vector<SceneCommand> listed = scene_->listedCommands(0);
        // A later match overwrites an earlier one, so the last motion wins; the name stays empty
        // when the entry posted none.
        for (std::size_t i = seen_; i < listed.size(); ++i)
            if (listed[i].id == 147 && listed[i].arg(0) == handle_) name = listed[i].slots[1].asName().c_str();
        seen_ = listed.size();
        return name;
    }
    // Number of listed commands enter has already looked at; each call reads only those added
    // after it.
    std::size_t seen_ = 0;
    std::int32_t handle_ = -1;
    SceneActor* actor_s = nullptr;
};

TEST_F(NativeMotionTest, ARunningPlayerTurnsOnTheSpotOnlyWithTheStickPushedPastSevenTenths) {
    // Without this motion the quick turn fails and each case would come out as 3, so the test
    // stops here if it is not loaded.
    ASSERT_TRUE(actor_s->hasMotion(N("z_hanten2_l"), false));
    struct Case {
        float stick, degrees;
        std::int32_t state;  // what the move asks for
    };
    // 11: the quick turn; 3: the plain turn check's stop past 90 degrees.
    for (const Case& c : {Case{0.9f, 150.0f, 11}, Case{0.71f, -130.0f, 11}, Case{0.7f, 150.0f, 3},
                          Case{0.9f, 119.0f, 3}}) {
        SCOPED_TRACE(::testing::Message() << "stick " << c.stick << " at " << c.degrees);
        actor_s->fsmContext->changeState(2, 0, false);
        actor_s->fsmContext->appliedMoveKind = 2;
        actor_s->fsmContext->setMoveKind(2);
        actor_s->fsmContext->setIntB(6, 1);  // running long enough to turn on the spot
        actor_s->fsmContext->setTurnAngle(c.degrees * 3.1415927f / 180.0f);
        // The state change may have posted commands of its own; they go before the event so that
        // only its answer is compared.
        takePosted();
        gStick = c.stick;
        actor_s->fsmContext->sendEvent(0x10202, 0);
        EXPECT_EQ(requested(), std::vector<std::int32_t>{c.state});
    }
    // A run that has not lasted leaves the quick turn to the move's end.
    actor_s->fsmContext->changeState(2, 0, false);
    actor_s->fsmContext->appliedMoveKind = 2;
    // Same angle and stick as the first case above, which gave 11; only this register differs, and
    // the answer becomes 3.
    actor_s->fsmContext->setIntB(6, 0);
    actor_s->fsmContext->setTurnAngle(150.0f * 3.1415927f / 180.0f);
    takePosted();
    gStick = 0.9f;
    actor_s->fsmContext->sendEvent(0x10202, 0);
    EXPECT_EQ(requested(), std::vector<std::int32_t>{3});
}

TEST_F(NativeMotionTest, TheLadderExitDrawsItsAlternativeFormOnlyWhenTheActorHasIt) {
    using Varn::Kiva::Engine::Common::RandomRangeShort;
    using Varn::Kiva::Engine::Common::SeedThreadRandom;
    Add("mcb:z_ladder1_4la");  // the left-hand alternative only
    Varn::Kiva::Engine::Common::SeedThreadRandom();
    actor_s->ladderSide = 0;
    // With side 0 the exit wants the right-hand motion, whose alternative was not added, so the
    // plain name comes back each time.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(enter(36, 0), "z_ladder1_4r");
    actor_s->ladderSide = 1;
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) names.push_back(enter(36, 0));
    // The right-hand exits drew nothing: the left-hand ones follow the sequence from its start.
    SeedThreadRandom();
    int alternatives = 0;
    for (int i = 0; i < 16; ++i) {
        // Replays the draws from the same seed: a 1 stands for the alternative form, other values
        // for the plain one. One extra or missing draw in the handler would shift the sequence and
        // show up as a wrong name.
        const bool alternative = RandomRangeShort(0, 2) == 1;
        alternatives += alternative;
        EXPECT_EQ(names[i], alternative ? "z_ladder1_4la" : "z_ladder1_4l") << i;
    }
    // Both forms have to occur among the 16, or the comparison above would prove nothing about the
    // choice.
    EXPECT_GT(alternatives, 0);
    EXPECT_LT(alternatives, 16);
}

}  // namespace
}  // namespace vireo::scene::test
