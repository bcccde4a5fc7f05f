// The transformation sequence with a recording effect layer: the effects each step asks for,
// the phase, and the finish on the first model update at which the show's effects are gone.
#include <app/common/effect/EffectPlay.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>

#include <set>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Holds one play request as the effect layer received it. The name is copied into a string, so the
// checks don't depend on how long the request lives, and the fields stand in the order in which
// the play lambda's braces fill them.
struct Played {
    std::string name;
    std::int32_t number, object;
    std::uint32_t flags;
    std::int32_t instance;
};
// The player's lambdas capture nothing, so they reach the running test's containers through these
// two pointers. They are valid only between SetUp and TearDown.
std::vector<Played>* gPlayed = nullptr;
std::set<std::int32_t>* gAlive = nullptr;
// Not reset between tests, so handle numbers run on from one test to the next. Checks must read
// handles from the actor or count them, not expect 100.
std::int32_t gNextHandle = 100;

class ActorTransformTest : public SceneTest {
protected:
    // The recording player is installed before the actor is created, so an effect requested from
    // then on lands in played_.
    void SetUp() override {
        SceneTest::SetUp();
        gPlayed = &played_;
        gAlive = &alive_;
        effect::EffectPlayer player;
        player.play = [](const effect::EffectCreateRequest& r) {
            gPlayed->push_back({r.name.c_str(), r.number, r.object, r.flags, r.instance});
            gAlive->insert(gNextHandle);
            // The post-increment returns the same number that was just put into the alive set: the
            // first play inserts and returns 100 and leaves 101 for the next.
            return gNextHandle++;
        };
        player.alive = [](std::int32_t h) { return gAlive->count(h) != 0; };
        // An effect dies the moment it is finished, with no fading time, so alive_ shows right
        // after a step which effects it ended.
        player.finish = [](std::int32_t h) { gAlive->erase(h); };
        effect::setEffectPlayer(player);
        actor_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
    }
    // The actor is removed under the object table lock while the recording player is still
    // installed. The player is replaced before the pointers become null, because its lambdas
    // dereference them without a check.
    void TearDown() override {
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(actor_->handle());
        scene_->unlock(Scene::kObjectTableLock);
        effect::setEffectPlayer(effect::EffectPlayer{});
        gPlayed = nullptr;
        gAlive = nullptr;
        takePosted();
        SceneTest::TearDown();
    }
    std::vector<Played> played_;
    std::set<std::int32_t> alive_;
    SceneActor* actor_ = nullptr;
};

TEST_F(ActorTransformTest, StartAndEndOfKindEight) {
    actor_->setTransformKind(8);
    actor_->requestTransformStep(1);
    // An assertion that stops the test, since the loop below indexes played_ up to 2.
    ASSERT_EQ(played_.size(), 3u);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(played_[i].name, "v98dd6c71245643");
        EXPECT_EQ(played_[i].number, 0x200000);
        EXPECT_EQ(played_[i].object, actor_->handle());
        EXPECT_EQ(played_[i].flags, 0x2u);
        EXPECT_EQ(played_[i].instance, i);
    }
    EXPECT_EQ(actor_->transformPhase(), 1);
    EXPECT_EQ(actor_->transformSoundName, name("sh1_n921aloop2"));
    // Step 2 ends the show's effects and sound; its own number is -1: no requests.
    ASSERT_NE(actor_->actionController, nullptr);
    SceneActorActionPlayer* main = actor_->actionController->mainPart;
    // Checked before step 2, so that the override seen afterwards can only come from that step.
    EXPECT_FALSE(main->collisionGroupOverridden());
    actor_->requestTransformStep(2);
    EXPECT_TRUE(alive_.empty());
    // Finishing removes handles from alive_ but leaves played_ alone, so an unchanged 3 means that
    // step 2 requested nothing new.
    EXPECT_EQ(played_.size(), 3u);
    EXPECT_EQ(actor_->transformPhase(), 2);
    // The main part is taken into collision group 16 (the override).
    EXPECT_TRUE(main->collisionGroupOverridden());
    EXPECT_EQ(main->collisionGroup(), 16);
    EXPECT_EQ(actor_->transformSoundName, FixedName{});
    // While ending, a request for step 1 does nothing.
    actor_->requestTransformStep(1);
    EXPECT_EQ(played_.size(), 3u);
    EXPECT_EQ(actor_->transformPhase(), 2);
}

// Phase 2 is written straight into bits 20 and 21 of layoutFlags, with the other bits kept,
// because requesting step 2 may end the effects whose life this test has to control.
TEST_F(ActorTransformTest, TheFinishRunsOnceOnTheFirstUpdateWithoutLiveEffects) {
    actor_->setTransformKind(6);
    actor_->requestTransformStep(4);
    ASSERT_EQ(played_.size(), 3u);
    EXPECT_EQ(played_[0].number, 0x200000 + 20);
    EXPECT_EQ(played_[0].flags, 0x402u);
    // Into phase 2 with the effects still alive (a direct step keeps the handles here).
    actor_->layoutFlags = (actor_->layoutFlags & ~(0x3u << 20)) | (2u << 20);
    actor_->updateDisableMask = 0;
    // The sense is inverted: passing false leaves bit 9 set in activationMask, and the finish
    // clears it. A set bit below therefore means the finish has not run.
    actor_->setActivationBit(9, false);
    actor_->updateModel();
    EXPECT_NE(actor_->activationMask & (1u << 9), 0u);  // not finished: effects live
    // Two of the three effects end; the one still alive must hold the finish back.
    alive_.erase(actor_->transformEffectHandles[0]);
    alive_.erase(actor_->transformEffectHandles[1]);
    actor_->updateModel();
    EXPECT_NE(actor_->activationMask & (1u << 9), 0u);
    alive_.clear();
    actor_->updateModel();
    EXPECT_EQ(actor_->activationMask & (1u << 9), 0u);  // finished
    // Raises the mask bit again as a probe: a second finish would clear it.
    actor_->setActivationBit(9, false);
    actor_->updateModel();
    EXPECT_NE(actor_->activationMask & (1u << 9), 0u);  // only once
}

TEST_F(ActorTransformTest, KindChangesAndRejectedKinds) {
    actor_->setTransformKind(10);
    actor_->requestTransformStep(1);
    // Later checks are relative to this count, because played_ keeps growing through the test and
    // is never emptied.
    const std::size_t count = played_.size();
    actor_->setTransformKind(10);  // the same kind: no reset
    EXPECT_EQ(actor_->transformPhase(), 1);
    EXPECT_EQ(alive_.size(), 3u);
    actor_->setTransformKind(13);
    EXPECT_EQ(actor_->transformKind(), 10);
    EXPECT_NE(screenText().find("kind 13 has no row"), std::string::npos);
    actor_->setTransformKind(2);  // another kind: reset first
    EXPECT_EQ(actor_->transformKind(), 2);
    EXPECT_EQ(actor_->transformPhase(), 0);
    EXPECT_TRUE(alive_.empty());
    EXPECT_EQ(played_.size(), count);
    // Through scene command 188: sub-codes 24 (kind) and 23 (step).
    scene_->post(0, false, 188, SceneValue16::ofInt(actor_->handle()), SceneValue16::ofInt(24), SceneValue16::ofInt(5));
    scene_->post(0, false, 188, SceneValue16::ofInt(actor_->handle()), SceneValue16::ofInt(23), SceneValue16::ofInt(1));
    // Posting only queues the two commands; they take effect here, kind before step, so the step
    // plays the effects of kind 5.
    scene_->runMainCommandLists();
    EXPECT_EQ(actor_->transformKind(), 5);
    ASSERT_EQ(played_.size(), count + 3);
    EXPECT_EQ(played_.back().name, "v38a33f0939f351");
}

// Both plays share name, number and instance 0, unlike the transformation's, which count instances
// 0 to 2. Only the flag words tell them apart: the first has bits 0, 2 and 5 in addition to those
// of the second.
TEST_F(ActorTransformTest, ThePopAppearancePlaysThePopEffectTwiceWithItsTwoFlagWords) {
    actor_->popIn();
    ASSERT_EQ(played_.size(), 2u);
    const std::uint32_t flags[2] = {0x200035u, 0x200010u};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(played_[i].name, "v07e451622eb417");
        EXPECT_EQ(played_[i].number, 1026);
        EXPECT_EQ(played_[i].object, actor_->handle());
        EXPECT_EQ(played_[i].flags, flags[i]);
        EXPECT_EQ(played_[i].instance, 0);
    }
    EXPECT_NE(actor_->modelFlags & (1u << 1), 0u);
}

}  // namespace
}  // namespace vireo::scene::test
