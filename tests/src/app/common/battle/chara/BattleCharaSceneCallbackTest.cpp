// A battle character's scene callback (made and registered with a live scene, its commands
// 25, 28 and 6, event 23 clearing the clip-event flags) and its bind effects over the effect
// layer's stand-in and the services' actors.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaSceneCallback.h>
#include <app/common/effect/EffectPlay.h>

#include "../../scene/SceneFixture.h"
#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

// Each test gets one fresh character of group 1, with the scene-command and played-effect journals
// already emptied, so a check sees what the test's own steps caused. There is no live scene until
// makeScene is called. Tests that skip it write a made-up sceneCallbackId and read the posted
// commands instead.
class SceneCallbackTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        c_ = get(chara(1));
        scene::testing::takeCommands();
        effect::testing::takePlayedEffects();
    }
    void TearDown() override {
        // Deleting a null scene does nothing, so tests without makeScene pass through here too.
        // The factory is global and would outlive the test, so it is set back to null for whatever
        // runs next.
        delete liveScene_;
        scene::setSceneTaskIdServerFactory(nullptr);
        DamageSourceTest::TearDown();
    }
    // Call it at most once per test: liveScene_ holds one pointer, and TearDown deletes that one
    // alone.
    scene::Scene* makeScene() {
        scene::setSceneTaskIdServerFactory([]() -> scene::SceneTaskIdServer* { return new scene::test::TestTaskIds; });
        liveScene_ = new scene::Scene;
        return liveScene_;
    }
    // The posts of one scene command since the last look, as (object, first three values).
    std::vector<scene::SceneApiCall> posted(std::int32_t number) {
        // This takes the whole journal, not just the commands with this number, so posts with
        // other numbers are lost. Ask once after each step; a second question about the same step
        // finds nothing.
        std::vector<scene::SceneApiCall> out;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.number == number) out.push_back(call);
        return out;
    }
    BattleChara* c_ = nullptr;
    scene::Scene* liveScene_ = nullptr;
};

TEST_F(SceneCallbackTest, WithoutASceneNoCallbackIsMadeAndNothingIsPosted) {
    EXPECT_EQ(createBattleCharaSceneCallback(c_->getHandle()), -1);
    c_->ensureSceneCallback();
    EXPECT_EQ(c_->sceneCallbackId, -1);
    // The id is still -1 here, so these three calls have no callback to name and must post
    // nothing. One look at the journal afterwards covers them together.
    c_->listenSceneEvent(23, 0);
    c_->stopSceneEvent(20);
    c_->releaseSceneCallback();
    EXPECT_TRUE(scene::testing::takeCommands().empty());
}

TEST_F(SceneCallbackTest, ACallbackIsRegisteredOnceAndKeptByTheScene) {
    scene::Scene* s = makeScene();
    c_->ensureSceneCallback();
    const std::int32_t id = c_->sceneCallbackId;
    ASSERT_NE(id, -1);
    scene::SceneCallback* callback = s->findCallback(id);
    ASSERT_NE(callback, nullptr);
    // Both low bits must be set; the other flag bits are left open.
    EXPECT_EQ(callback->flags & 3u, 3u);
    EXPECT_EQ(static_cast<BattleCharaSceneCallback*>(callback)->owner, c_->getHandle());
    c_->ensureSceneCallback();
    EXPECT_EQ(c_->sceneCallbackId, id) << "a second call makes none";
    // An unchanged id would not reveal a second registration, so the scene's own count is checked
    // as well.
    EXPECT_EQ(s->callbackCount(), 1);
}

TEST_F(SceneCallbackTest, ListenStopAndReleaseTakeTheCallbackId) {
    // The id is written by hand and no scene exists: listen and stop just pass it on as the first
    // value, followed by the event number.
    c_->sceneCallbackId = 0x30007;
    c_->listenSceneEvent(23, 0);
    std::vector<scene::SceneApiCall> calls = posted(25);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].object, c_->sceneObjectHandle);
    EXPECT_EQ(calls[0].values[0], 0x30007);
    EXPECT_EQ(calls[0].values[1], 23);
    EXPECT_EQ(calls[0].values[2], 0);
    c_->stopSceneEvent(20);
    calls = posted(28);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].values[0], 0x30007);
    EXPECT_EQ(calls[0].values[1], 20);
    c_->releaseSceneCallback();
    calls = posted(6);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(c_->sceneCallbackId, -1);
    // The first release set the id back to -1, and that is what keeps the second one silent.
    c_->releaseSceneCallback();
    EXPECT_TRUE(posted(6).empty()) << "released once";
}

TEST_F(SceneCallbackTest, TheKnockDownStateListensToEvent20WhileFlag29IsSet) {
    c_->sceneCallbackId = 0x30007;
    c_->setActionState(21, true);
    EXPECT_TRUE(posted(25).empty()) << "flag 29 clear";
    // The character leaves state 21 first, so that the next call enters it anew with flag 29 set.
    // The posts of this step are dropped by the next posted(25), which looks for listens alone.
    c_->setActionState(0, true);
    c_->setFlag(29);
    c_->setActionState(21, true);
    std::vector<scene::SceneApiCall> calls = posted(25);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].values[1], 20);
    // The third value carries the state being entered, 21, next to event 20. Leaving the state
    // stops the listening and also clears flag 29, so a later knock-down needs the flag set again.
    EXPECT_EQ(calls[0].values[2], 21);
    c_->setActionState(0, true);
    calls = posted(28);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].values[1], 20);
    EXPECT_EQ(c_->testFlag(29), 0);
}

TEST_F(SceneCallbackTest, Event23ClearsTheClipFlagsOfALiveOwnerOnly) {
    const scene::SceneValue16 none{};
    for (std::int32_t f = 168; f <= 175; ++f) c_->setFlag(f);
    // Flag 167 lies just below the cleared range 168 to 175 and shows that the clearing does not
    // reach one flag too far.
    c_->setFlag(167);
    BattleCharaSceneCallback callback(c_->getHandle());
    EXPECT_EQ(callback.invoke(c_->sceneObjectHandle, 22, 0, none, none), 0);
    EXPECT_EQ(c_->testFlag(170), 1) << "other events change nothing";
    EXPECT_EQ(callback.invoke(c_->sceneObjectHandle, 23, 0, none, none), 0);
    for (std::int32_t f = 168; f <= 175; ++f) EXPECT_EQ(c_->testFlag(f), 0) << f;
    EXPECT_EQ(c_->testFlag(167), 1);
    // An owner gone stale: nothing to clear and nothing else touched.
    BattleChara* other = get(chara(1));
    other->setFlag(170);
    // The handle is read before the release, because the pointer must not be used afterwards. The
    // callback keeps a handle as its owner, so a released character is found missing instead of
    // being touched.
    const std::int32_t stale = other->getHandle();
    battle_->releaseBattleChara(stale);
    ASSERT_EQ(BattleMain::getBattleChara(stale), nullptr);
    BattleCharaSceneCallback late(stale);
    EXPECT_EQ(late.invoke(-1, 23, 0, none, none), 0);
    BattleCharaSceneCallback ownerless;
    EXPECT_EQ(ownerless.invoke(-1, 23, 0, none, none), 0);
}

TEST_F(SceneCallbackTest, BindEffectsNeedAnActor) {
    c_->createBindEffect(name("e_bind"), 3, 77);
    EXPECT_TRUE(effect::testing::takePlayedEffects().empty()) << "no actor";
    // Actors are keyed by object and part. The pair with part -1 is the one createBindEffect asks
    // for, so the same call that did nothing before now plays the effect.
    scene_.actors.insert({c_->sceneObjectHandle, -1});
    c_->createBindEffect(name("e_bind"), 3, 77);
    const std::vector<effect::EffectCreateInfo> played = effect::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].resourceName, name("e_bind"));
    EXPECT_EQ(played[0].leafId, 3);
    EXPECT_EQ(played[0].bindHandle, c_->sceneObjectHandle);
    EXPECT_EQ(played[0].userValue, 77);
    EXPECT_EQ(played[0].flags, 256u);
}

TEST_F(SceneCallbackTest, RemovingABindEffectPicksThePartsActor) {
    const std::int32_t o = c_->sceneObjectHandle;
    scene_.actors.insert({o, -1});
    scene_.actors.insert({o, 2});
    struct Case {
        std::int32_t part, actor;
        bool found;
    };
    // Parts 1, 2 and 4 stand for their own actor, while 0, 5 and -3 go to actor -1. Parts 1 and 4
    // have no actor here and finish nothing: a missing part does not fall back to -1.
    const Case cases[] = {{0, -1, true}, {5, -1, true}, {-3, -1, true}, {2, 2, true}, {1, 1, false}, {4, 4, false}};
    for (const Case& k : cases) {
        scene_.finishedBound.clear();
        c_->removeBindEffect(name("e_bind"), 1, k.part);
        ASSERT_EQ(scene_.finishedBound.size(), k.found ? 1u : 0u) << k.part;
        if (!k.found) continue;
        EXPECT_EQ(scene_.finishedBound[0].part, k.actor) << k.part;
        EXPECT_EQ(scene_.finishedBound[0].resource, "e_bind");
        EXPECT_EQ(scene_.finishedBound[0].leaf, 1);
    }
}

TEST_F(SceneCallbackTest, ScriptCallsMakeAndRemoveBindEffects) {
    // Call 86 answers 0 with or without an actor, so the result does not tell a script whether an
    // effect was made.
    EXPECT_EQ(c_->nativeCall(86, 3, 77, 0, 0, name("e_bind")), 0);
    EXPECT_TRUE(effect::testing::takePlayedEffects().empty()) << "no actor";
    const std::int32_t o = c_->sceneObjectHandle;
    scene_.actors.insert({o, -1});
    scene_.actors.insert({o, 2});
    EXPECT_EQ(c_->nativeCall(86, 3, 77, 0, 0, name("e_bind")), 0);
    const std::vector<effect::EffectCreateInfo> played = effect::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].leafId, 3);
    EXPECT_EQ(played[0].userValue, 77);
    scene_.finishedBound.clear();
    // Call 87 takes the leaf first and the part second: 5 and 2 end leaf 5 on the actor of part 2.
    EXPECT_EQ(c_->nativeCall(87, 5, 2, 0, 0, name("e_bind")), 0);
    ASSERT_EQ(scene_.finishedBound.size(), 1u);
    EXPECT_EQ(scene_.finishedBound[0].part, 2);
    EXPECT_EQ(scene_.finishedBound[0].leaf, 5);
    scene_.finishedBound.clear();
    c_->nativeCall(87, 5, 3, 0, 0, name("e_bind"));
    EXPECT_TRUE(scene_.finishedBound.empty()) << "part 3 has no actor";
}

}  // namespace
}  // namespace vireo::battle::test
