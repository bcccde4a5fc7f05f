// The actor's state sounds and voices as its state sound is asked for them.
#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/scene/SceneActorFsm.h>

#include "SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Drives scene actors through state requests, voice requests, posted commands and a query, and
// reads back what their state sounds counted. The actors come from make, which gives them a state
// machine and a sound name, since an actor with an empty name is not heard. heard returns the
// counters by value, so an expectation sees the totals up to that moment, and updateActors marks
// the frame border that the once-per-frame rule depends on. actors_ keeps handles so that TearDown
// can remove the actors while the scene still exists.
class ActorSoundTest : public SceneTest {
protected:
    SceneActor* make() {
        SceneActor* a = scene_->findActor(scene_->createObject(kSceneObjectActor));
        actors_.push_back(a->handle());
        if (!a->fsmContext) a->createFsmContext();
        a->extraName = name("se_set");
        return a;
    }
    void TearDown() override {
        // removeObject is called with the object table lock held; the base TearDown comes last
        // because it deletes the scene.
        scene_->lock(Scene::kObjectTableLock);
        for (std::int32_t h : actors_) scene_->removeObject(h);
        scene_->unlock(Scene::kObjectTableLock);
        takePosted();
        SceneTest::TearDown();
    }
    static sound::StateSound::Requests heard(const SceneActor* a) { return a->stateSound.sound->requests(); }
    std::vector<std::int32_t> actors_;
};

TEST_F(ActorSoundTest, OneStateSoundPerStatePerFrame) {
    SceneActor* a = make();
    a->requestState(2, 0, false, false);
    a->requestState(3, 0, false, false);
    EXPECT_EQ(heard(a).states, 2);
    EXPECT_EQ(heard(a).lastState, 3);
    a->requestState(3, 0, false, false);  // the same state in the same frame
    EXPECT_EQ(heard(a).states, 2);
    // The actor is still in state 3, so asking for 7 directly adds nothing until the next frame.
    a->playStateSound(7);
    EXPECT_EQ(heard(a).states, 2);
    scene_->updateActors(9000);  // the next frame
    a->playStateSound(7);
    EXPECT_EQ(heard(a).states, 3);
    EXPECT_EQ(heard(a).lastState, 7);

    SceneActor* silent = make();
    silent->extraName = FixedName{};
    silent->playStateSound(4);
    EXPECT_EQ(heard(silent).states, 0);
}

TEST_F(ActorSoundTest, ConditionOneMutesAllButVoicesFiveAndThirtySix) {
    SceneActor* a = make();
    a->setCondition(1, true);
    // Kinds 1, 4 and 26 are dropped; 5 and 36 pass, which gives the count of 2.
    for (std::int32_t kind : {1, 4, 5, 26, 36}) a->playVoice(kind);
    EXPECT_EQ(heard(a).voices, 2);
    EXPECT_EQ(heard(a).lastVoice, 36);
    scene_->updateActors(9000);
    a->playStateSound(4);
    EXPECT_EQ(heard(a).states, 0);
    a->setCondition(1, false);
    // Bit 23 silences even kind 5, with condition 1 already cleared, so the count stays at 2.
    a->stateFlags |= 1u << 23;
    a->playVoice(5);
    EXPECT_EQ(heard(a).voices, 2);
}

TEST_F(ActorSoundTest, ARidersVoiceIsRemappedAndTheCarrierSpeaksToo) {
    SceneActor* carrier = make();
    SceneActor* rider = make();
    rider->setCarrier(carrier->handle(), false, 'z');
    // Kind 1 becomes 40 and kind 26 becomes 38, for both actors.
    rider->playVoice(1);
    EXPECT_EQ(heard(carrier).lastVoice, 40);
    EXPECT_EQ(heard(rider).lastVoice, 40);
    rider->playVoice(26);
    EXPECT_EQ(heard(carrier).lastVoice, 38);
    EXPECT_EQ(heard(rider).voices, 2);
    scene_->updateActors(9000);
    rider->playStateSound(9);
    EXPECT_EQ(heard(carrier).lastState, 9);
    // A battle actor keeps its kinds and speaks alone.
    rider->objectFlagWord1 |= 1u << 30;
    rider->playVoice(1);
    EXPECT_EQ(heard(rider).lastVoice, 1);
    EXPECT_EQ(heard(carrier).voices, 2);
}

TEST_F(ActorSoundTest, KindThirteenNeedsAVisibleModelAndStanceOne) {
    SceneActor* a = make();
    a->fsmContext->setStance(0, false, 0);
    a->playStateSound(13);
    EXPECT_EQ(heard(a).states, 0);
    a->fsmContext->setStance(1, false, 0);
    scene_->updateActors(9000);
    a->playStateSound(13);
    EXPECT_EQ(heard(a).states, 1);
    a->actionController->getPart(0)->setFade(0.0f, 0.0f, 0.0f, 1);
    ASSERT_LT(a->actionController->getPart(0)->getFadeWeight(1), 0.8f);
    // A new frame rules out the once-per-frame limit as the cause of the refusal.
    scene_->updateActors(9000);
    a->playStateSound(13);
    EXPECT_EQ(heard(a).states, 1);
}

TEST_F(ActorSoundTest, CommandsAndQueryThreeReachTheSounds) {
    SceneActor* a = make();
    scene_->updateActors(9000);  // a frame after the actor's first (state -1 stays -1)
    scene_->post(0, false, 146, SceneValue16::ofInt(a->handle()), SceneValue16::ofInt(12));
    scene_->post(0, false, 243, SceneValue16::ofInt(a->handle()), SceneValue16::ofInt(6));
    scene_->runMainCommandLists();
    EXPECT_EQ(heard(a).lastVoice, 12);
    EXPECT_EQ(heard(a).lastState, 6);
    // The query plays voice 14 at once, with no command list run, and answers 0.
    EXPECT_EQ(a->queryActor(3, 14), 0);
    EXPECT_EQ(heard(a).lastVoice, 14);
}

}  // namespace
}  // namespace vireo::scene::test
