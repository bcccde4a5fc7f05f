// The action player on a real engine actor and schedule controller, over action and motion
// schedules made by the schedule writer: slots and requests, loops and ends, layers,
// additive motions, the history, speeds with the hit ramp and the fade channels.
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleObjects.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/scene/action/CharaVariety.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <writers/ScheduleWriter.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../../../../kiva/memory/MovableTestSupport.h"
#include "../ActionPlayerFixture.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// The program's memory spaces, as the game makes them: the history comes from the debug space.
class ProgramSetUp : public ::testing::Environment {
public:
    static constexpr std::size_t kRegion = 1 << 20;
    static constexpr std::size_t kDefaultRegion = 32 << 20;  // global new lands here

    void SetUp() override {
        namespace Mem = Eng::Memory;
        if (Mem::GetDefaultSpace()) return;
        Mem::SetDefaultSpaceRegion(kDefaultRegion, defaultMemory_);
        Mem::SetDebugSpaceRegion(kRegion, debugMemory_);
        Mem::SetManagedSpaceRegion(kRegion, managedMemory_);
        Mem::SetFixedPoolSizes(Mem::kBlockRecordSize * 64, Mem::kListenerRecordSize * 64);
        Mem::InitializeSpaces();
    }

private:
    // Static: blocks of the program's statics may be freed at exit, after the spaces are gone.
    alignas(16) static inline unsigned char defaultMemory_[kDefaultRegion];
    alignas(16) static inline unsigned char debugMemory_[kRegion];
    alignas(16) static inline unsigned char managedMemory_[kRegion];
};
::testing::Environment* const gProgramSetUp = ::testing::AddGlobalTestEnvironment(new ProgramSetUp);

TEST(ActionSlotPoolTest, TwelveSlotsActiveNewestFirst) {
    ActionSlotPool pool;
    EXPECT_EQ(pool.free().count(), 12);
    ActionSlot* first = pool.take();
    ActionSlot* second = pool.take();
    EXPECT_EQ(pool.active().head(), second);
    for (int i = 2; i < 12; ++i) ASSERT_NE(pool.take(), nullptr);
    EXPECT_EQ(pool.take(), nullptr);
    pool.moveToFront(first);
    EXPECT_EQ(pool.active().head(), first);
    pool.release(second);
    EXPECT_EQ(pool.active().count(), 11);
    EXPECT_EQ(pool.free().head(), second);
}

TEST(ActionChannelKeyTest, FirstTwoCharactersHighByteFirst) {
    EXPECT_EQ(actionChannelKey(""), 0);
    EXPECT_EQ(actionChannelKey("a"), 0x6100);
    EXPECT_EQ(actionChannelKey("ab_c"), 0x6162);
}

TEST_F(ActionPlayerTest, ALoopingMainActionWithLimitThreeLoopsTwiceAndEndsOnTheThird) {
    ASSERT_TRUE(player_->requestActionAtCutIn(N("idle1"), -1, Request(kLoop, 3), nullptr));
    ActionSlot* slot = player_->currentSlot();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->clip->GetUserData(), slot);
    EXPECT_EQ((player_->stateWord() >> 3) & 7, 1u);  // a motion schedule
    for (int i = 0; i < 3; ++i) slot->clip->Advance(static_cast<float>(kFrames));
    EXPECT_EQ(journal_.calls, (std::vector<std::string>{"start", "loop 1", "loop 2", "end"}));
    EXPECT_EQ(ended_.size(), 1u);
    EXPECT_NE(player_->stateFlags() & (1u << 2), 0u);
    player_->update(16, 16);  // the ended slot goes back to the pool
    EXPECT_FALSE(player_->hasActions());
    EXPECT_EQ(player_->currentSlot(), nullptr);
    EXPECT_EQ(actor_->GetScheduleController()->GetScheduleCount(), 0);
}

TEST_F(ActionPlayerTest, ANonLoopingActionEndsOnceAndIsReleased) {
    ASSERT_TRUE(player_->requestActionAtCutIn(N("walk0"), -1, Request(), nullptr));
    player_->currentSlot()->clip->Advance(static_cast<float>(kFrames + 1));
    EXPECT_EQ(journal_.calls, (std::vector<std::string>{"start", "end"}));
    player_->update(16, 16);
    EXPECT_FALSE(player_->isActionPlaying(N("walk0")));
}

TEST_F(ActionPlayerTest, RequestingTheCurrentActionAgainDoesNotRestartIt) {
    ASSERT_TRUE(player_->requestActionAtCutIn(N("atk1"), -1, Request(), nullptr));
    ActionSlot* slot = player_->currentSlot();
    player_->setCurrentFrame(4.0f);
    const std::int32_t before = Now();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(player_->requestActionAtCutIn(N("atk1"), -1, Request(), nullptr));
    EXPECT_EQ(player_->currentSlot(), slot);
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(player_->pool().active().count(), 1);
    EXPECT_EQ((player_->stateWord() >> 3) & 7, 0u);  // an action schedule
    EXPECT_EQ(player_->getFrameOfAction(N("idle1")), 0.0f);
    EXPECT_FLOAT_EQ(player_->getFrameOfAction(N("atk1")), static_cast<float>(before) / 10000.0f);
}

TEST_F(ActionPlayerTest, AThirteenthRequestRecyclesTheOldestSlot) {
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(player_->requestActionAtCutIn(N(("walk" + std::to_string(i)).c_str()), -1, Request(), nullptr));
    EXPECT_EQ(player_->pool().active().count(), 12);
    ASSERT_TRUE(player_->requestActionAtCutIn(N("walk12"), -1, Request(), nullptr));
    EXPECT_EQ(player_->pool().active().count(), 12);
    EXPECT_FALSE(player_->isActionPlaying(N("walk0")));
    EXPECT_TRUE(player_->isActionPlaying(N("walk1")));
    EXPECT_TRUE(player_->isActionPlaying(N("walk12")));
    EXPECT_EQ(player_->pool().active().head()->actionId, N("walk12"));
    EXPECT_EQ(actor_->GetScheduleController()->GetScheduleCount(), 12);
}

TEST_F(ActionPlayerTest, AnUnknownIdPrintsTheNotFoundLineAndFails) {
    printed();
    EXPECT_FALSE(player_->requestActionAtCutIn(N("nothing"), -1, Request(), nullptr));
    EXPECT_NE(player_->behaviourFlags() & 1u, 0u);
    EXPECT_NE(printed().find("'nothing' not found! [actor:hero model:c001 id:nothing spec:c001_spec wspec:]"),
              std::string::npos);
    EXPECT_FALSE(player_->hasActions());
    ASSERT_TRUE(player_->requestActionAtCutIn(N("idle1"), -1, Request(), nullptr));
    EXPECT_EQ(player_->behaviourFlags() & 1u, 0u);

    char line[1024];
    const std::string longName(2000, 'x');
    const std::int32_t n = SceneActorActionPlayer::formatNotFound(line, longName.c_str(), nullptr, "m", "i", "s", "w");
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(std::strlen(line), 1023u);
    EXPECT_EQ(line[1022], '\n');
    SceneActorActionPlayer::formatNotFound(line, "a", nullptr, "m", "i", "s", "w");
    EXPECT_STREQ(line, "'a' not found! [actor:(null) model:m id:i spec:s wspec:w]\n");
}

TEST_F(ActionPlayerTest, AdditiveMotionsAreCountedExactlyAndEveryOneOverThreeReports) {
    printed();
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(player_->requestActionAtCutIn(N(i % 2 ? "t_blink" : "a_blink"), -1, Request(kAdditive), nullptr));
        EXPECT_EQ(player_->additiveCount(), i + 1);
        const bool reported = printed().find("加算モーションの同時リクエスト数がMAXを超えました") != std::string::npos;
        EXPECT_EQ(reported, i >= 3) << i;
    }
    EXPECT_EQ(player_->currentSlot(), nullptr);  // additives play beside the main action
    // "t_" additives do not advance.
    for (ActionSlot* s = player_->pool().active().head(); s; s = s->next)
        EXPECT_EQ(s->clip->GetSpeed(), s->actionId == N("t_blink") ? 0.0f : 1.0f);
    player_->releaseAdditiveActions();
    EXPECT_EQ(player_->additiveCount(), 0);
    EXPECT_FALSE(player_->hasActions());
}

TEST_F(ActionPlayerTest, ALayerRequestForItsOwnIdIsANoOpUntilTheSpecChanges) {
    ASSERT_TRUE(player_->requestActionAtCutIn(N("idle1"), -1, Request(kLoop), nullptr));
    ASSERT_TRUE(player_->requestActionAtCutIn(N("l_wave"), -1, Request(kLayer0 | kLoop), nullptr));
    EXPECT_EQ(player_->layerId(0), N("l_wave"));
    ActionSlot* layer = player_->pool().active().head();
    EXPECT_EQ(player_->pool().active().count(), 2);
    ASSERT_TRUE(player_->requestActionAtCutIn(N("l_wave"), -1, Request(kLayer0 | kLoop), nullptr));
    EXPECT_EQ(player_->pool().active().count(), 2);
    EXPECT_EQ(player_->currentSlot()->actionId, N("idle1"));  // the layer is not the main action
    player_->changeCharaSpec(N("c001_other"));
    EXPECT_NE(player_->behaviourFlags() & (1u << 31), 0u);
    // The same schedule key: the layer goes on in its slot and the restart flag is spent.
    ASSERT_TRUE(player_->requestActionAtCutIn(N("l_wave"), -1, Request(kLayer0 | kLoop), nullptr));
    EXPECT_EQ(player_->pool().active().count(), 2);
    EXPECT_TRUE(player_->isActionPlaying(N("l_wave")));
    EXPECT_EQ(player_->pool().active().head(), layer);
    EXPECT_EQ(player_->behaviourFlags() & (1u << 31), 0u);
    player_->stopLayerAction(0);  // stopped now, back in the pool at the next update
    EXPECT_EQ(layer->clip->GetState(), 3u);
    player_->update(16, 16);
    EXPECT_FALSE(player_->isActionPlaying(N("l_wave")));
    EXPECT_TRUE(player_->layerId(0).isEmpty());
}

TEST_F(ActionPlayerTest, TheHistoryHoldsSevenEntriesOldestFirst) {
    SceneActorActionPlayer::HistoryEntry out[8];
    EXPECT_EQ(player_->readHistory(out), 0);
    ASSERT_TRUE(player_->enableHistory());
    EXPECT_FALSE(player_->requestActionAtCutIn(N("nothing"), -1, Request(), nullptr));
    for (int i = 0; i < 7; ++i)
        player_->requestActionAtCutIn(N(("walk" + std::to_string(i)).c_str()), -1, Request(1u << 8), nullptr);
    ASSERT_EQ(player_->readHistory(out), 7);
    EXPECT_EQ(out[0].actionId, N("walk0"));  // the failure was the eighth back: dropped
    EXPECT_EQ(out[0].code, 2u | 0x10u);      // a motion schedule, with the ground-snap bit
    EXPECT_EQ(out[6].actionId, N("walk6"));
    EXPECT_TRUE(out[7].actionId.isEmpty());
    player_->requestAction(N("nothing"), Request(), nullptr);
    player_->readHistory(out);
    EXPECT_EQ(out[6].actionId, N("nothing"));
    EXPECT_EQ(out[6].code, 1u);
}

TEST_F(ActionPlayerTest, AHitRampPlaysFullSpeedThenEasesToTheBase) {
    gBattle = true;
    ASSERT_TRUE(player_->requestActionAtCutIn(N("walk0"), -1, Request(0, -1, 0.5f), nullptr));
    EXPECT_EQ(player_->currentSlot()->flags & ActionSlot::kHitRamp, 0u);  // no "dmg" in the id
    Add("mcb:dmg1");
    ASSERT_TRUE(player_->requestActionAtCutIn(N("dmg1"), -1, Request(0, -1, 0.5f), nullptr));
    ActionSlot* slot = player_->currentSlot();
    ASSERT_NE(slot->flags & ActionSlot::kHitRamp, 0u);
    struct Step {
        std::uint32_t ms;
        float speed;
    };
    const Step steps[] = {{66, 1.0f}, {133, 0.75f}, {133, 0.5f}, {100, 0.5f}};
    for (const Step& s : steps) {
        EXPECT_FLOAT_EQ(player_->applySlotSpeed(slot, s.ms), s.speed) << s.ms;
        EXPECT_FLOAT_EQ(slot->clip->GetSpeed(), s.speed);
    }
    EXPECT_EQ(slot->flags & ActionSlot::kHitRamp, 0u);
    player_->setActorSpeed(2.0f);
    EXPECT_FLOAT_EQ(slot->clip->GetSpeed(), 1.0f);
}

TEST_F(ActionPlayerTest, FadesHoldThenFallAtTheFadeRateAndBadChannelsChangeNothing) {
    player_->setFade(0.0f, 1.0f, 0.0f, 0);
    float t = 0.0f;
    while (t < 0.72f) {
        player_->update(1, 1);
        t += 0.001f;
    }
    EXPECT_EQ(player_->getFadeWeight(0), 1.0f);
    for (int i = 0; i < 30; ++i) player_->update(1, 1);  // 0.75 s
    EXPECT_LT(player_->getFadeWeight(0), 1.0f);
    EXPECT_GT(player_->getFadeWeight(0), 0.9f);
    for (int i = 0; i < 260; ++i) player_->update(1, 1);  // 1.01 s
    EXPECT_EQ(player_->getFadeWeight(0), 0.0f);
    ASSERT_NE(actor_->GetModelObject(), nullptr);
    EXPECT_EQ(actor_->GetModelObject()->GetAlpha(), 0.0f);

    printed();
    player_->setFade(0.5f, 0.0f, 0.0f, 4);
    player_->setFade(0.5f, 0.0f, 0.0f, -1);
    EXPECT_EQ(player_->getFadeWeight(4), 0.0f);
    EXPECT_EQ(player_->getFadeWeight(-1), 0.0f);
    EXPECT_EQ(player_->getFadeWeight(1), 1.0f);
    EXPECT_NE(printed().find("fade channel 4 out of range"), std::string::npos);
    player_->setFade(0.5f, 0.0f, 0.0f, 1);  // at once
    EXPECT_EQ(player_->getFadeWeight(1), 0.5f);

    struct Alpha {
        float product, alpha;
    };
    for (const Alpha& a : {Alpha{1.0f, 1.0f}, Alpha{0.96f, 1.0f}, Alpha{0.95f, 0.95f}, Alpha{0.5f, 0.5f},
                           Alpha{0.05f, 0.05f}, Alpha{0.049f, 0.0f}})
        EXPECT_EQ(SceneActorActionPlayer::modelAlpha(a.product), a.alpha) << a.product;
}

TEST_F(ActionPlayerTest, WithoutAnEngineActorNothingPlays) {
    player_->bindEngineActor(nullptr);
    EXPECT_FALSE(player_->requestActionAtCutIn(N("idle1"), -1, Request(), nullptr));
    EXPECT_FALSE(player_->hasActions());
    EXPECT_EQ(player_->getCurrentFrame(), 0.0f);
    ASSERT_TRUE(controller_.createPart(10));
    SceneActorActionPlayer* side = controller_.getPart(10);
    EXPECT_TRUE(side->requestActionAtCutIn(N("idle1"), -1, Request(), nullptr));  // part 10: at once
    EXPECT_FALSE(controller_.createPart(30));
    EXPECT_EQ(controller_.partCount(), 2);
}

TEST_F(ActionPlayerTest, TheSceneActorsDirectPlayAndQueueReachTheMainPart) {
    const std::int32_t h = scene_->createObject(kSceneObjectActor);
    SceneActor* actor = scene_->findActor(h);
    ASSERT_NE(actor, nullptr);
    SceneActorActionPlayer* main = actor->actionController->getPart(0);
    EXPECT_EQ(actor->playActionDirect(N("idle1"), kLoop, -1), 0);  // no engine actor yet
    main->bindEngineActor(actor_);
    EXPECT_EQ(actor->playActionDirect(N("idle1"), kLoop, -1), 1);
    EXPECT_TRUE(main->isActionPlaying(N("idle1")));
    actor->pushActionRequest(N("walk3"), -1, 0, nullptr, nullptr);
    EXPECT_EQ(actor->runFrontActionRequest(), 1);
    EXPECT_EQ(main->currentSlot()->actionId, N("walk3"));
    EXPECT_EQ(actor->playActionDirect(N("nothing"), 0, -1), 0);
    // The actor's frame runs its parts: an ended action goes back to the pool.
    main->currentSlot()->clip->Advance(static_cast<float>(kFrames + 1));
    actor->updateActorFrame();
    EXPECT_FALSE(main->hasActions());
    main->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);  // the fixture's player takes the actor back for TearDown
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(h);
    scene_->unlock(Scene::kObjectTableLock);
}

// The battle waits on these: the main part's current action has run out (or none plays).
// The second timed value shares its flag bit with the walk/run speed ramp, which alone must
// not scale the actor's speed (an unset value is 0: the actor's actions would stand still).
TEST_F(ActionPlayerTest, TheActionStateQueriesAndTheActorSpeedFollowTheMainPart) {
    const std::int32_t h = scene_->createObject(kSceneObjectActor);
    SceneActor* actor = scene_->findActor(h);
    ASSERT_NE(actor, nullptr);
    SceneActorActionPlayer* main = actor->actionController->getPart(0);
    main->bindEngineActor(actor_);
    EXPECT_TRUE(api::IsActorActionDone(h));
    EXPECT_TRUE(api::IsActorActionEnded(h, 0));
    ASSERT_EQ(actor->playActionDirect(N("atk1"), 0, -1), 1);
    EXPECT_FALSE(api::IsActorActionDone(h));
    EXPECT_FALSE(api::IsActorActionEnded(h, 0));
    EXPECT_FALSE(api::IsActorActionEnded(h, 1));  // the status word holds bit 0 only

    actor->setMoveKind(2);  // from kind 0: the ramp bit
    actor->updateActorFrame();
    EXPECT_FLOAT_EQ(main->actorSpeed(), 1.0f);
    actor->setTimedValueB(1, 0.5f);
    actor->updateActorFrame();
    EXPECT_FLOAT_EQ(main->actorSpeed(), 0.5f);
    actor->clearTimedValueB();
    actor->updateActorFrame();
    EXPECT_FLOAT_EQ(main->actorSpeed(), 1.0f);

    main->currentSlot()->clip->Advance(static_cast<float>(kFrames + 1));
    EXPECT_TRUE(api::IsActorActionDone(h));
    EXPECT_TRUE(api::IsActorActionEnded(h, 0));
    EXPECT_FALSE(api::IsActorActionDone(-1));  // no actor
    EXPECT_FALSE(api::IsActorActionEnded(-1, 0));
    main->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);  // the fixture's player takes the actor back for TearDown
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(h);
    scene_->unlock(Scene::kObjectTableLock);
}

// The actor's action code, as the battle waits on it: a state change sets the state's code; a
// coded action (an ability's strike, posted as command 147) holds its code until it has played
// to its end, and the motion-ended query follows the same action.
TEST_F(ActionPlayerTest, TheActionCodeFollowsStateChangesAndHoldsACodedActionUntilItEnds) {
    const std::int32_t h = scene_->createObject(kSceneObjectActor);
    SceneActor* actor = scene_->findActor(h);
    ASSERT_NE(actor, nullptr);
    SceneActorActionPlayer* main = actor->actionController->getPart(0);
    main->bindEngineActor(actor_);
    EXPECT_EQ(api::GetActorActionCode(h), 0);
    EXPECT_EQ(api::GetActorActionCode(-1), -1);  // no actor
    EXPECT_TRUE(api::IsActorMotionEnded(h));
    EXPECT_TRUE(api::IsActorMotionEnded(-1));

    // State changes, also on an actor without a state machine; the stop (-1) reads 0.
    for (const std::int32_t state : {2, 576, 14, -1}) {
        actor->requestState(state, 0, false, false);
        EXPECT_EQ(api::GetActorActionCode(h), state < 0 ? 0 : state) << state;
    }

    // Through the scene's commands as the battle posts it.
    EXPECT_EQ(api::PlayActorCodedAction(h, N("atk1"), 0x4091c, 512), 1);
    EXPECT_EQ(api::GetActorActionCode(h), 0);  // posted, not yet run
    scene_->runCommands(0, 1);
    EXPECT_EQ(api::GetActorActionCode(h), 512);
    EXPECT_TRUE(main->isActionPlaying(N("atk1")));
    EXPECT_FALSE(api::IsActorMotionEnded(h));
    actor->updateActorFrame();
    EXPECT_EQ(api::GetActorActionCode(h), 512);  // still playing

    // A chained coded action replaces it: the replaced one's end leaves the new code.
    EXPECT_EQ(actor->playCodedActionDirect(N("walk3"), 0, 528), 1);
    EXPECT_EQ(api::GetActorActionCode(h), 528);
    main->currentSlot()->clip->Advance(static_cast<float>(kFrames + 1));
    EXPECT_TRUE(api::IsActorMotionEnded(h));
    actor->updateActorFrame();
    EXPECT_EQ(api::GetActorActionCode(h), 0);

    // An action the actor does not hold leaves nothing to wait for; a plain play keeps the code.
    EXPECT_EQ(actor->playCodedActionDirect(N("nothing"), 0, 512), 0);
    EXPECT_EQ(api::GetActorActionCode(h), 0);
    actor->requestState(576, 0, false, false);
    EXPECT_EQ(actor->playActionDirect(N("atk1"), 0, -1), 1);
    main->currentSlot()->clip->Advance(static_cast<float>(kFrames + 1));
    actor->updateActorFrame();
    EXPECT_EQ(api::GetActorActionCode(h), 576);

    main->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);  // the fixture's player takes the actor back for TearDown
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(h);
    scene_->unlock(Scene::kObjectTableLock);
}

TEST(CharaVarietyTest, ColumnsReadMasksThenFourNumbersPerVariety) {
    std::uint8_t row[kCharaVarietyRowSize] = {};
    for (int i = 0; i < kCharaVarietyRowSize; ++i) row[i] = static_cast<std::uint8_t>(i * 7 + 1);
    struct Case {
        int column;
        const char* name;
        std::uint32_t value;
    };
    auto le16 = [&](int at) { return std::uint32_t(row[at]) | std::uint32_t(row[at + 1]) << 8; };
    auto le32 = [&](int at) { return le16(at) | le16(at + 2) << 16; };
    const Case cases[] = {{0, "uVariNode00", le32(0)},
                          {31, "uVariNode31", le32(124)},
                          {32, "u16VariMiga00_0", le16(128)},
                          {37, "u16VariMiga01_1", le16(138)},
                          {159, "u16VariMiga31_3", le16(382)}};
    for (const Case& c : cases) {
        EXPECT_STREQ(charaVarietyColumnName(c.column), c.name);
        EXPECT_EQ(kCharaVarietyAccessors[c.column](row), c.value) << c.column;
    }
    EXPECT_EQ(charaVarietyColumnName(160), nullptr);
    EXPECT_EQ(charaVarietyColumnName(-1), nullptr);
    EXPECT_EQ(charaVarietyCount(row), 32);
    std::memset(row + 12, 0, 4);  // variety 3's mask is zero: the list ends there
    EXPECT_EQ(charaVarietyCount(row), 3);
    std::memset(row, 0, 4);
    EXPECT_EQ(charaVarietyCount(row), 0);
}

TEST(CharaVarietyTest, ProxySizesAreSigned14BitFieldsInSixteenths) {
    std::uint8_t spec[72] = {};
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) spec[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(56, (std::uint32_t{24} << 13) | 0x1FFF);  // 1.5, with the bits below left alone
    put(60, 0x3FFF | 0xFFFFC000u);                // -1 sixteenth
    put(64, std::uint32_t{0x2000} << 14);          // the most negative
    put(68, 0x1FFF);                               // the largest
    EXPECT_FLOAT_EQ(getVfxProxySizeX(spec), 1.5f);
    EXPECT_FLOAT_EQ(getVfxProxySizeY(spec), -0.0625f);
    EXPECT_FLOAT_EQ(getProxySizeBattle(spec), -512.0f);
    EXPECT_FLOAT_EQ(getProxySizeAdd(spec), 8191.0f * 0.0625f);
}

TEST(AttachPointTest, NamesBonesAndLookupsWithIndexesOutsideTheTableAnsweringNull) {
    using P = SceneActorActionPlayer;
    struct Case {
        int index;
        const char* name;
    };
    const Case cases[] = {{1, "attach_active_shield_left"}, {2, "attach_active_weapon_right"},
                          {81, "for_vfx_01"},              {110, "for_vfx_30"},
                          {155, "Zuvela_chit_0_0"},         {174, "Zuvela_chit_4_3"},
                          {206, "gauntlet_left1"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(P::getAttachPointName(c.index), c.name) << c.index;
        EXPECT_EQ(P::findAttachPoint(c.name), c.index);
    }
    EXPECT_EQ(P::getAttachPointName(0), nullptr);
    EXPECT_EQ(P::getAttachPointName(207), nullptr);
    EXPECT_EQ(P::getAttachPointName(-1), nullptr);
    EXPECT_EQ(P::getAttachPointBone(207), nullptr);
    EXPECT_EQ(P::findAttachPoint("no_such_point"), 0);
    EXPECT_EQ(P::findAttachPoint(nullptr), 0);
    EXPECT_STREQ(P::getAttachPointBone(16), "R_hand");
    EXPECT_STREQ(P::getAttachPointBone(75), "R_brow_chn");
    EXPECT_STREQ(P::getAttachPointBone(133), "sk");
    EXPECT_EQ(P::getAttachPointBone(1), nullptr);
}

TEST_F(ActionPlayerTest, ElementLookupsByKind) {
    EXPECT_EQ(player_->findElement({3, 12, nullptr}, true), 12);
    EXPECT_EQ(player_->findElement({0, 207, nullptr}, false), -1);
    EXPECT_EQ(player_->findElement({0, -1, nullptr}, true), -1);
    EXPECT_EQ(player_->findElement({1, 0, nullptr}, true), -1);
    EXPECT_EQ(player_->findElement({7, 0, "sk"}, true), -1);
    player_->bindEngineActor(nullptr);
    EXPECT_EQ(player_->findElement({3, 12, nullptr}, true), -1);
    player_->bindEngineActor(actor_);
}

TEST_F(ActionPlayerTest, RootMotionSettingsReachTheMotionControllerEvenWithoutARestart) {
    auto* motion = actor_->GetModelObject()->CreateMotionController();
    ASSERT_NE(motion, nullptr);
    constexpr std::uint32_t kRoot = 1u << 2, kOn = 1u << 3, kOption = 1u << 4, kRotation = 1u << 10;
    ASSERT_TRUE(player_->requestActionAtCutIn(N("atk1"), -1, Request(kRoot | kOn | kRotation), nullptr));
    EXPECT_EQ(motion->GetRootMode(), 1);
    EXPECT_EQ(motion->GetRootRotationScale()->x, 1.0f);
    EXPECT_NE(player_->behaviourFlags() & (1u << 7), 0u);
    EXPECT_NE(player_->behaviourFlags() & (1u << 9), 0u);
    player_->setCurrentFrame(3.0f);
    // The current action again: not restarted, its settings applied.
    ASSERT_TRUE(player_->requestActionAtCutIn(N("atk1"), -1, Request(kRoot | kOn | kOption), nullptr));
    EXPECT_EQ(motion->GetRootMode(), 0);
    EXPECT_EQ(motion->GetRootRotationScale()->x, 0.0f);
    EXPECT_FLOAT_EQ(player_->getCurrentFrame(), 3.0f);
    // A pending request is taken by the next main action without settings of its own.
    player_->requestRootMotion(0);
    ASSERT_TRUE(player_->requestActionAtCutIn(N("walk1"), -1, Request(), nullptr));
    EXPECT_EQ(motion->GetRootMode(), 2);
    EXPECT_EQ(player_->behaviourFlags() & (1u << 7), 0u);
    player_->requestRootMotion(1);
    ASSERT_TRUE(player_->requestActionAtCutIn(N("walk2"), -1, Request(), nullptr));
    EXPECT_EQ(motion->GetRootMode(), 0);
    ASSERT_TRUE(player_->requestActionAtCutIn(N("walk3"), -1, Request(), nullptr));
    EXPECT_EQ(motion->GetRootMode(), 0);  // spent: nothing changes
}

TEST(TimedMoveTest, ClimbsToHalfThenFollowsTheHeightAndZeroDurationsStayFinite) {
    struct Case {
        float elapsed, d, h, y, start, riseIn, frame;
    };
    const Case cases[] = {
        {0.0f, 60.0f, 15.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {30.0f, 60.0f, 15.0f, 0.5f, 0.0f, 0.0f, 7.5f},
        {60.0f, 60.0f, 15.0f, 1.0f, 0.0f, 2.0f, (0.5f * 0.0f + 0.25f) * 15.0f + 15.0f},  // f 0.5, g 0
        {90.0f, 60.0f, 15.0f, 1.0f, 0.0f, 2.0f, (0.5f * 0.5f + 0.25f) * 15.0f + 15.0f},  // g 0.5
        {600.0f, 60.0f, 15.0f, 0.0f, 0.0f, 2.0f, 30.0f},                                  // g at most 1
        {0.0f, 0.0f, 15.0f, 0.0f, 0.0f, 0.0f, 30.0f},                                     // durations 0 and 0
        {5.0f, -30.0f, 15.0f, 0.0f, 0.0f, 0.0f, 30.0f},
    };
    for (const Case& c : cases) {
        float rise = c.riseIn;
        const float frame = SceneActorActionPlayer::timedMoveFrame(c.elapsed, c.d, c.h, c.y, c.start, rise);
        EXPECT_TRUE(std::isfinite(frame));
        EXPECT_FLOAT_EQ(frame, c.frame) << c.elapsed << " " << c.d;
    }
}

TEST_F(ActionPlayerTest, ATimedMoveWithZeroDurationsPlacesTheActionAtItsEnd) {
    ASSERT_TRUE(player_->requestActionAtCutIn(N("walk0"), -1, Request(1u << 29), nullptr));
    EXPECT_TRUE(player_->timedMoveActive());
    player_->setTimedMove(0.0f, 0.0f, 0.0f);
    player_->update(16, 16);
    EXPECT_FLOAT_EQ(player_->getCurrentFrame(), static_cast<float>(kFrames));
    player_->setTimedMove(1.0f, 1.0f, 0.0f);  // 60 frames to climb to 5
    player_->update(500, 500);
    player_->update(0, 0);
    EXPECT_FLOAT_EQ(player_->getCurrentFrame(), 15.0f / 60.0f * 5.0f);
}

TEST_F(ActionPlayerTest, AVariationNarrowsTheMeshGroupsAndRequestsItsUvActions) {
    EXPECT_EQ(SceneActorActionPlayer::charaVariationId(N("c012_body"), 7), N("c012UV0007"));
    EXPECT_EQ(SceneActorActionPlayer::charaVariationId(N("c01"), 7), N("c01"));
    EXPECT_EQ(SceneActorActionPlayer::charaVariationId(N(""), 7), N(""));
    Add("mcb:c012UV0007");
    Add("mcb:c012UV0012");
    std::uint8_t row[kCharaVarietyRowSize] = {};
    EXPECT_EQ(player_->applyCharaVariation(N("c012_body"), row, 0), -1);  // first mask 0: none
    EXPECT_EQ(player_->applyCharaVariation(N("c012_body"), nullptr, 0), -1);
    row[0] = 0x01;         // variation 0
    row[4] = 0xC0;         // variation 1: groups 6 and 7
    row[128 + 8] = 7;      // variation 1, numbers 0 and 2
    row[128 + 8 + 4] = 12;
    player_->setMeshGroupMaskB(0x1FF);
    EXPECT_EQ(player_->applyCharaVariation(N("c012_body"), row, 3), 1);
    EXPECT_EQ(player_->meshGroupMaskB(), 0xFF);
    EXPECT_TRUE(player_->isActionPlaying(N("c012UV0007")));
    EXPECT_TRUE(player_->isActionPlaying(N("c012UV0012")));
    EXPECT_EQ(player_->currentSlot(), nullptr);  // sub-layers beside the main action
    SceneActorActionPlayer::setCharaVariationOverride(5);  // lowered to the last variation
    EXPECT_EQ(player_->applyCharaVariation(N("c012_body"), row, 0), 1);
    SceneActorActionPlayer::setCharaVariationOverride(-1);
}

TEST_F(ActionPlayerTest, BindEffectsFollowTheStateAndTheHour) {
    player_->setBindEffectSet(3);
    EXPECT_EQ(player_->bindEffectSet(), 2);
    player_->setBindEffectSet(0);
    Add("mcb:c001_bind_ef6");
    Add("mcb:c001_bind_ef7");
    gHour = 19;
    EXPECT_FALSE(player_->playBindEffects(30, 0));
    EXPECT_FALSE(player_->hasActions());
    gHour = 20;
    EXPECT_TRUE(player_->playBindEffects(30, 0));
    EXPECT_TRUE(player_->isActionPlaying(N("c001_bind_ef7")));
    EXPECT_EQ(player_->layerId(2), N("c001_bind_ef7"));
    player_->stopBindEffect(5);  // only entries 6 and 7 stop alone
    EXPECT_EQ(player_->pool().active().head()->clip->GetState(), 1u);
    player_->stopBindEffect(7);
    player_->update(16, 16);
    EXPECT_FALSE(player_->hasActions());
    gHour = 8;
    EXPECT_TRUE(player_->playBindEffects(30, 0));
    EXPECT_TRUE(player_->isActionPlaying(N("c001_bind_ef6")));
}

TEST_F(ActionPlayerTest, StopModesReleaseAtOnceOrLeaveTheSlotToTheUpdate) {
    struct Case {
        std::int32_t mode;
        std::int32_t result;
        bool releasedAtOnce;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {2, 0, true}, {3, 0, true}, {4, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(player_->requestActionAtCutIn(N("walk1"), -1, Request(), nullptr));
        ActionSlot* slot = player_->currentSlot();
        IScheduleObjectPtr clip = slot->clip;
        EXPECT_EQ(player_->stopAction(N("walk1"), c.mode, false), c.result);
        EXPECT_EQ(player_->currentSlot(), nullptr);
        EXPECT_EQ(player_->isActionPlaying(N("walk1")), !c.releasedAtOnce);
        if (!c.releasedAtOnce) {
            EXPECT_EQ(clip->GetState(), 3u);  // released clips are destroyed: only a kept one is read
        }
        player_->update(16, 16);
        EXPECT_FALSE(player_->hasActions());
    }
    // Model-specific ids are looked up as "<model>_<id>".
    Add("mcb:c001_walk1");
    ActionRequest own = Request(1u << 15);
    ASSERT_TRUE(player_->requestActionAtCutIn(N("walk1"), -1, own, nullptr));
    EXPECT_TRUE(player_->isActionPlaying(N("c001_walk1")));
    player_->stopAction(N("walk1"), 1, true);
    EXPECT_FALSE(player_->hasActions());
}

TEST_F(ActionPlayerTest, SpeedFactorsMultiplyIntoTheClipSpeed) {
    ASSERT_TRUE(player_->requestActionAtCutIn(N("walk1"), -1, Request(0, -1, 0.5f), nullptr));
    IScheduleObjectPtr clip = player_->currentSlot()->clip;
    EXPECT_FLOAT_EQ(clip->GetSpeed(), 0.5f);
    player_->setActorSpeed(2.0f);
    EXPECT_FLOAT_EQ(clip->GetSpeed(), 1.0f);
    player_->setActionSpeedFactor(N("walk1"), 3.0f);
    EXPECT_FLOAT_EQ(clip->GetSpeed(), 3.0f);
    player_->update(16, 16);  // re-applied each frame, unchanged
    EXPECT_FLOAT_EQ(clip->GetSpeed(), 3.0f);
}

TEST_F(ActionPlayerTest, ASpecChangeRestartsThePlainActionOfTheSameId) {
    ASSERT_TRUE(player_->requestActionAtCutIn(N("atk1"), -1, Request(), nullptr));
    ActionSlot* first = player_->currentSlot();
    IScheduleObjectPtr before = first->clip;
    player_->changeCharaSpec(N("c001_other"));
    ASSERT_TRUE(player_->requestActionAtCutIn(N("atk1"), -1, Request(), nullptr));
    EXPECT_NE(player_->currentSlot()->clip, before);  // a new clip object, the old one stopped
    EXPECT_EQ(before->GetState(), 3u);
    EXPECT_EQ(player_->behaviourFlags() & (1u << 30), 0u);
    player_->update(16, 16);
    EXPECT_EQ(player_->pool().active().count(), 1);
}

TEST_F(ActionPlayerTest, FinishingRunsALoopingActionToItsEndAndPlainStopsKeepLayers) {
    ASSERT_TRUE(player_->requestActionAtCutIn(N("idle1"), -1, Request(kLoop, -1, 0.25f), nullptr));
    ASSERT_TRUE(player_->requestActionAtCutIn(N("l_wave"), -1, Request(kLayer0 | kLoop), nullptr));
    EXPECT_TRUE(player_->hasPlainAction());
    player_->finishAction(N("idle1"));
    EXPECT_EQ(journal_.calls, (std::vector<std::string>{"start", "end"}));
    player_->setCurrentTime(0.1f);  // the ended main action is still current until the update
    player_->update(16, 16);
    EXPECT_FALSE(player_->isActionPlaying(N("idle1")));
    EXPECT_FALSE(player_->hasPlainAction());
    ASSERT_TRUE(player_->requestActionAtCutIn(N("walk1"), -1, Request(), nullptr));
    player_->setCurrentTime(0.1f);
    EXPECT_FLOAT_EQ(player_->getCurrentFrame(), 3.0f);
    player_->stopPlainActions();
    EXPECT_FALSE(player_->isActionPlaying(N("walk1")));
    EXPECT_TRUE(player_->isActionPlaying(N("l_wave")));
}

}  // namespace
}  // namespace vireo::scene::test
