// The actor's state sounds and voices as its state sound is asked for them, and the binding of
// the sound layer's sounds to the actor.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>

#include <app/common/sound/driver/SoundControllerProxy.h>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Holds the handles of the actors a test makes, so that teardown can remove them from the scene.
// The tests count requests on the actor's own state sound instead of listening for output.
class ActorSoundTest : public SceneTest {
protected:
    // Makes an actor that can be heard: it gets a state machine context if it has none, and a
    // non-empty extraName, since playStateSound on an actor with an empty one requests nothing.
    SceneActor* make() {
        SceneActor* a = scene_->findActor(scene_->createObject(kSceneObjectActor));
        actors_.push_back(a->handle());
        if (!a->fsmContext) a->createFsmContext();
        a->extraName = name("se_set");
        return a;
    }
    // The actors go first, under the object table lock that removeObject is called with throughout
    // these tests, and what was posted is taken before the base teardown runs.
    void TearDown() override {
        scene_->lock(Scene::kObjectTableLock);
        for (std::int32_t h : actors_) scene_->removeObject(h);
        scene_->unlock(Scene::kObjectTableLock);
        takePosted();
        SceneTest::TearDown();
    }
    // Returns a copy of the counters as they stand now, so it has to be called again after each
    // request.
    static sound::StateSound::Requests heard(const SceneActor* a) { return a->stateSound.sound->requests(); }
    std::vector<std::int32_t> actors_;
};

TEST_F(ActorSoundTest, OneStateSoundPerStatePerFrame) {
    SceneActor* a = make();
    a->requestState(2, 0, false, false);
    a->requestState(3, 0, false, false);
    // Entering 2 and then 3 in one frame gives two sounds, because each state may sound once.
    // Asking for 3 again, or for kind 7 while still in state 3, leaves the count at 2 until the
    // next frame lets kind 7 make it 3.
    EXPECT_EQ(heard(a).states, 2);
    EXPECT_EQ(heard(a).lastState, 3);
    a->requestState(3, 0, false, false);  // the same state in the same frame
    EXPECT_EQ(heard(a).states, 2);
    a->playStateSound(7);
    EXPECT_EQ(heard(a).states, 2);
    scene_->updateActors(9000);  // the next frame
    a->playStateSound(7);
    EXPECT_EQ(heard(a).states, 3);
    EXPECT_EQ(heard(a).lastState, 7);

    SceneActor* silent = make();
    // An empty extraName leaves the actor without a sound set, so the request is dropped before it
    // is counted.
    silent->extraName = FixedName{};
    silent->playStateSound(4);
    EXPECT_EQ(heard(silent).states, 0);
}

TEST_F(ActorSoundTest, ConditionOneMutesAllButVoicesFiveAndThirtySix) {
    SceneActor* a = make();
    a->setCondition(1, true);
    // Of the five kinds 5 and 36 get through, so the count is 2 and the last voice is 36.
    for (std::int32_t kind : {1, 4, 5, 26, 36}) a->playVoice(kind);
    EXPECT_EQ(heard(a).voices, 2);
    EXPECT_EQ(heard(a).lastVoice, 36);
    // A new frame rules out the once-per-frame limit, so the missing state sound can be put down
    // to the condition alone.
    scene_->updateActors(9000);
    a->playStateSound(4);
    EXPECT_EQ(heard(a).states, 0);
    a->setCondition(1, false);
    // Bit 23 of stateFlags is a separate mute: it also stops kind 5, which condition 1 lets
    // through, and the count stays at 2.
    a->stateFlags |= 1u << 23;
    a->playVoice(5);
    EXPECT_EQ(heard(a).voices, 2);
}

TEST_F(ActorSoundTest, ARidersVoiceIsRemappedAndTheCarrierSpeaksToo) {
    SceneActor* carrier = make();
    SceneActor* rider = make();
    // With a carrier set, the rider's kind 1 becomes 40 and kind 26 becomes 38, and both actors
    // request the changed kind. State sounds are passed on to the carrier too, with their kind
    // unchanged, as the 9 below shows.
    rider->setCarrier(carrier->handle(), false, 'z');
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
    // With bit 30 of objectFlagWord1 set, kind 1 stays 1 and the carrier's count stays at the 2
    // voices it had from before.
    rider->playVoice(1);
    EXPECT_EQ(heard(rider).lastVoice, 1);
    EXPECT_EQ(heard(carrier).voices, 2);
}

// While the battle mutes its actors' voices, a battle actor says nothing; other actors speak.
TEST_F(ActorSoundTest, TheBattlesMuteSilencesOnlyBattleActors) {
    // Static, because the lambda given as the source captures nothing and so can't reach an
    // ordinary local.
    static bool muted = false;
    api::setBattleVoiceMuteSource([] { return muted; });
    SceneActor* fighter = make();
    fighter->objectFlagWord1 |= 1u << 30;
    SceneActor* bystander = make();
    muted = true;
    fighter->playVoice(4);
    bystander->playVoice(4);
    EXPECT_EQ(heard(fighter).voices, 0);
    EXPECT_EQ(heard(bystander).voices, 1);
    muted = false;
    fighter->playVoice(4);
    EXPECT_EQ(heard(fighter).voices, 1);
    EXPECT_EQ(heard(fighter).lastVoice, 4);
    // The source is global state and would outlast this test. With none set, the mute reads as
    // false.
    api::setBattleVoiceMuteSource(nullptr);
    EXPECT_FALSE(api::isBattleVoiceMuted());
}

TEST_F(ActorSoundTest, KindThirteenNeedsAVisibleModelAndStanceOne) {
    SceneActor* a = make();
    // Stance 0 refuses kind 13 although the model is visible. The frame steps further down keep
    // the once-per-frame limit from being the cause of a refusal.
    a->fsmContext->setStance(0, false, 0);
    a->playStateSound(13);
    EXPECT_EQ(heard(a).states, 0);
    a->fsmContext->setStance(1, false, 0);
    scene_->updateActors(9000);
    a->playStateSound(13);
    EXPECT_EQ(heard(a).states, 1);
    a->actionController->getPart(0)->setFade(0.0f, 0.0f, 0.0f, 1);
    // A precondition for the last check: the weight on channel 1 has to be below 0.8 here, or the
    // unchanged count would say nothing about visibility.
    ASSERT_LT(a->actionController->getPart(0)->getFadeWeight(1), 0.8f);
    scene_->updateActors(9000);
    a->playStateSound(13);
    EXPECT_EQ(heard(a).states, 1);
}

TEST_F(ActorSoundTest, CommandsAndQueryThreeReachTheSounds) {
    SceneActor* a = make();
    scene_->updateActors(9000);  // a frame after the actor's first (state -1 stays -1)
    // Command 146 carries a voice kind and 243 a state sound kind. Both wait in the command list
    // until runMainCommandLists, while query 3 plays its voice at once and answers 0.
    scene_->post(0, false, 146, SceneValue16::ofInt(a->handle()), SceneValue16::ofInt(12));
    scene_->post(0, false, 243, SceneValue16::ofInt(a->handle()), SceneValue16::ofInt(6));
    scene_->runMainCommandLists();
    EXPECT_EQ(heard(a).lastVoice, 12);
    EXPECT_EQ(heard(a).lastState, 6);
    EXPECT_EQ(a->queryActor(3, 14), 0);
    EXPECT_EQ(heard(a).lastVoice, 14);
}

// A sound that records where it is put.
class PlacedSound final : public sound::driver::ISoundControllerProxy {
public:
    void setPos(const float p[4]) override {
        ++moves;
        for (int i = 0; i < 4; ++i) position[i] = p[i];
    }
    // Forwards to setPos, so moves counts both ways of placing the sound.
    void movePos(const float p[4]) override { setPos(p); }
    void getPos(float out[4]) override {
        for (int i = 0; i < 4; ++i) out[i] = position[i];
    }
    void setVolume(float, float) override {}
    void pause(float) override {}
    void resume(float) override {}
    void stop(float) override {}
    void setControlValue(float) override {}
    void setPitch(float, float) override {}
    float getPlayTime() override { return 0.0f; }
    void getBankId(std::uint32_t* out) override { *out = 0; }
    std::int32_t getSoundIndex() override { return 0; }
    // The answers from here on are fixed: a valid, playing sound with id 1, whatever was done to
    // it before.
    bool isPlaying() override { return true; }
    bool isValid() override { return true; }
    std::int32_t getSoundId() override { return 1; }
    void setLayoutFlagA(bool) override {}
    void setLayoutFlagB(bool) override {}
    float position[4] = {0, 0, 0, 0};
    int moves = 0;
};

TEST_F(ActorSoundTest, OnlyAnOutsiderInTheBattleToFieldHandOverRefusesBindings) {
    // Refusal takes all three together: role 0, bit 31 of word 1 and bit 31 of word 2. The other
    // rows change one or more of these and are allowed.
    struct Case {
        std::int32_t role;
        bool word1Bit31, word2Bit31;
        bool can;
    } cases[] = {
        {0, true, true, false}, {1, true, true, true},  {4, true, true, true},
        {0, false, true, true}, {0, true, false, true}, {-1, false, false, true},
    };
    SceneActor* a = make();
    for (const Case& c : cases) {
        a->roleCode = c.role;
        a->objectFlagWord1 = c.word1Bit31 ? 1u << 31 : 0u;
        a->objectFlagWord2 = c.word2Bit31 ? 1u << 31 : 0u;
        EXPECT_EQ(a->canBindSe(), c.can) << c.role << " " << c.word1Bit31 << " " << c.word2Bit31;
    }
}

TEST_F(ActorSoundTest, WithoutAnEngineActorABoundSoundTakesThePositionOrIsReported) {
    SceneActor* a = make();
    a->setPosition(Varn::Kiva::Engine::Math::Vector(1.0f, 2.0f, 3.0f, 1.0f), false);
    PlacedSound placed;
    // The handle holds the address of a local, so the sound is declared before it and outlives it.
    const sound::SoundHandle handle(&placed, FixedName::fromText("se_step"));
    // Bound through the IBind interface, the way the sound layer sees an actor.
    sound::IBind& bind = *a;
    bind.bind(handle, FixedName::fromText("R_hand"));
    EXPECT_EQ(placed.moves, 0);
    EXPECT_EQ(count(screenText(), "Actorが実体化されていません"), 1u);

    // Bit 30 of stateFlags makes the bind fall back to the actor's own position (1, 2, 3, 1)
    // without a further report, which is why the message count stays at 1.
    a->stateFlags |= 1u << 30;
    bind.bind(handle, FixedName::fromText("R_hand"));
    EXPECT_EQ(placed.moves, 1);
    EXPECT_EQ(placed.position[0], 1.0f);
    EXPECT_EQ(placed.position[2], 3.0f);
    EXPECT_EQ(placed.position[3], 1.0f);
    EXPECT_EQ(count(screenText(), "Actorが実体化されていません"), 1u);
}

TEST_F(ActorSoundTest, AnElementPositionNeedsANameAndAModel) {
    SceneActor* a = make();
    // Filled with 7 so that a write by a failing call would show.
    Varn::Kiva::Engine::Math::Vector out(7.0f, 7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(a->getElementPosition(nullptr, &out));
    EXPECT_FALSE(a->getElementPosition("", &out));
    EXPECT_NE(count(screenText(), "エレメント名が指定されていない"), 0u);
    EXPECT_FALSE(a->getElementPosition("R_hand", &out));  // no engine actor: nothing written
    EXPECT_EQ(out.x, 7.0f);
    sound::IBind& bind = *a;
    // This overload has no way to report failure, so it answers the neutral point (0, 0, 0, 1)
    // instead.
    const Varn::Kiva::Engine::Math::Vector neutral = bind.getElementPosition(FixedName::fromText("R_hand"));
    EXPECT_EQ(neutral.x, 0.0f);
    EXPECT_EQ(neutral.w, 1.0f);
}

}  // namespace
}  // namespace vireo::scene::test
