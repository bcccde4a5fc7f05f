// The effect manager: its registry of handles with the id limit, the configuration keys, the
// command queue run in order by the frame, creation under memory pressure with evictions,
// category hiding, the global time scale and the pause hold.
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/effect/object/EffectObject.h>
#include <app/common/effect/object/FieldEffect.h>
#include <app/common/effect/object/SimpleEffect.h>
#include <app/common/io/ExeConfig.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_gf/Config.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>

#include "EffectDoubles.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::KivaVfx::Kax;
namespace Res = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace fx = vireo::effect;
using effect_test::RecordingEffect;
using fx::EffectManager;
using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;

// Unit for the free-byte figures given to the manager. The tests lean on two of them: one byte
// under 1 MiB, where a leaf creation never reaches the factory, and 1.2 MiB, where only its third
// attempt does.
constexpr std::uint32_t kMiB = 1048576;

TEST(EffectManagerTest, ConstructionTurnsTheAutoReleaseSwitchOn) {
    // The switch belongs to the process and may already be on from an earlier manager, so it is
    // turned off first. Otherwise the check after construction would prove nothing.
    Kax::SetEffectAutoRelease(false);
    EXPECT_FALSE(Kax::IsEffectAutoRelease()) << "off until the game's manager exists";
    {
        vireo::effect::EffectManager manager;
        EXPECT_TRUE(Kax::IsEffectAutoRelease());
        EXPECT_EQ(EffectManager::getInstance(), &manager);
    }
    EXPECT_TRUE(Kax::IsEffectAutoRelease()) << "the switch is the process's, not the manager's";
    EXPECT_EQ(EffectManager::getInstance(), nullptr);
    Kax::SetEffectAutoRelease(false);
}

// Makes recording engine effects; leaf creations answer the scripted results in turn.
class Factory final : public fx::IEngineEffectFactory {
public:
    IEffect* createFromResource(void*, std::uint32_t) override {
        ++wholeCalls;
        return &made.emplace_back();
    }
    std::int32_t createFromLeaf(void*, std::int32_t, IEffect** out) override {
        ++leafCalls;
        // Zero means success. An empty script also gives zero, so a test lists only the failures
        // it needs, and attempts after the last listed result succeed again.
        std::int32_t result = 0;
        if (!leafResults.empty()) {
            result = leafResults.front();
            leafResults.pop_front();
        }
        *out = result == 0 ? &made.emplace_back() : nullptr;
        return result;
    }
    // A deque keeps the addresses of its elements when more are added at the end. The manager and
    // the tests hold pointers to these effects, which a growing vector would invalidate.
    std::deque<RecordingEffect> made;
    std::deque<std::int32_t> leafResults;
    int wholeCalls = 0, leafCalls = 0;
};

// The node finder and the free-bytes query are plain function pointers that carry no object, so
// the state they answer from has to sit at namespace scope. Tests change it between updates to
// take the node away or lower the memory.
Res::ResourceNode* gNode = nullptr;
void* findNode(const FixedName&, std::int32_t, std::int32_t) { return gNode; }
std::uint32_t gFree = 64 * kMiB;
std::uint32_t freeBytes() { return gFree; }

class EffectManagerFixture : public ::testing::Test {
protected:
    // Resets everything that outlives a test: the screen messages, the node, the free-byte figure
    // and the finder. Some tests count report lines exactly, so a line left over from an earlier
    // test would break them.
    void SetUp() override {
        vireo::initDebugLog();
        vireo::testing::clearScreenMessages();
        node_.SetResourceType(Res::MakeTypeCode("veff"));
        gNode = &node_;
        gFree = 64 * kMiB;
        fx::setEffectResourceNodeFinder(&findNode);
        manager_ = std::make_unique<EffectManager>();
        manager_->setupFromConfiguration();
        manager_->setEngineEffectFactory(&factory_);
        manager_->setFreeBytesQuery(&freeBytes);
    }
    // The manager is terminated and destroyed while the factory's effects and the node still
    // exist. Only then is the process-wide finder removed. A test may already have terminated the
    // manager itself, so terminate has to bear a second call.
    void TearDown() override {
        manager_->terminate();
        manager_.reset();
        fx::setEffectResourceNodeFinder(nullptr);
        gNode = nullptr;
        vireo::testing::clearScreenMessages();
    }

    // Returns a handle at once, or -1 when no id is to be had. The engine effect is made later, by
    // the queued command that the next update runs, so engineOf gives null until then.
    std::int32_t add(std::int32_t category = 6) {
        return manager_->addSimpleEffect(FixedName::fromText("fx_fire"), 1, category, nullptr, 0);
    }
    // The priority decides eviction under memory pressure: values below 128 can be evicted,
    // highest first. The default of 255 keeps a leaf out of that choice, so tests pass a low value
    // for their intended victims. The 3 is the leaf index and the -1 the mesh mask.
    std::int32_t addLeaf(std::uint8_t priority = 255) {
        return manager_->addSimpleEffectFromLeaf(FixedName::fromText("fx_leaf"), 3, 6, nullptr, priority, -1, 7);
    }
    // Null for a stale handle as well as for an effect whose creation has not run or was given up.
    // The cast holds because the engine effects in these tests are all recording ones, from the
    // factory or from the test itself.
    RecordingEffect* engineOf(std::int32_t handle) {
        fx::SimpleEffect* e = manager_->findEffect(handle);
        return e ? static_cast<RecordingEffect*>(e->getEffect()) : nullptr;
    }
    // Word 0 says show or hide and word 2 selects the switch. With kCategorySwitch the command
    // acts on a whole category and ignores the handle.
    void queue12(std::int32_t handle, std::int32_t show, std::int32_t sw) {
        fx::EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdActive, handle);
        c->words[0] = show;
        c->words[2] = sw;
        manager_->queue(c);
    }
    // The scale is global, so the command carries -1 in place of a handle. It takes effect only
    // when update runs the queue.
    void queueScale(float scale) {
        fx::EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdTimeScale, -1);
        c->values[0] = scale;
        manager_->queue(c);
    }
    // Rows without a message are skipped and the rest keep their row order. The test that expects
    // one line before another depends on that order.
    static std::vector<std::string> reports() {
        std::vector<std::string> out;
        vireo::ScreenMessage m{};
        for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row)
            if (vireo::getScreenMessage(row, &m)) out.emplace_back(m.text);
        return out;
    }
    // Matches a part of a line, so a test can name just the bracketed prefix or the whole message
    // with its handle.
    static bool reported(const std::string& text) {
        for (const std::string& r : reports())
            if (r.find(text) != std::string::npos) return true;
        return false;
    }

    // The manager is declared last and so is destroyed first, before the factory whose effects it
    // points to and the node it reads.
    Res::ResourceNode node_;
    Factory factory_;
    std::unique_ptr<EffectManager> manager_;
};

// An id is taken when the effect is added, not when its creation runs, so the limit is reached
// here before any update. Whole effects and leaves share the ids, and each path reports its
// refusal under its own number.
TEST_F(EffectManagerFixture, TheIdLimitRefusesWithItsReportUntilADestroyHasRun) {
    std::vector<std::int32_t> handles;
    for (int i = 0; i < EffectManager::kIdCount; ++i) handles.push_back(add());
    for (std::int32_t h : handles) ASSERT_NE(h, -1);
    EXPECT_EQ(add(), -1);
    EXPECT_EQ(addLeaf(), -1);
    EXPECT_TRUE(reported("[EffectManager/1925]アプリ側で制限をかけているエフェクト最大数を超えました"));
    EXPECT_TRUE(reported("[EffectManager/2017]"));
    manager_->update();
    // Equal counts show that the refused adds queued no creation.
    EXPECT_EQ(factory_.wholeCalls, EffectManager::kIdCount);

    // Queuing the destroy does not free the id; running it does. The add right after it is
    // therefore still refused, and the one after the update succeeds.
    fx::queueEffectObjectCommand(EffectManager::kCmdDestroy, handles[5]);
    EXPECT_EQ(add(), -1) << "the destroy has not run yet";
    manager_->update();
    EXPECT_EQ(manager_->findEffect(handles[5]), nullptr);
    const std::int32_t again = add();
    EXPECT_NE(again, -1);
    EXPECT_NE(again, handles[5]) << "the reused index carries a later generation";
}

TEST_F(EffectManagerFixture, LookupsOfNoHandleOrAStaleOneFindNothingAndChangeNothing) {
    EXPECT_EQ(manager_->findEffect(-1), nullptr);
    const std::int32_t h = add();
    manager_->update();
    RecordingEffect* engine = engineOf(h);
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(manager_->hasEngineEffect(h));
    fx::queueEffectObjectCommand(EffectManager::kCmdDestroy, h);
    manager_->update();
    EXPECT_EQ(manager_->findEffect(h), nullptr);
    EXPECT_FALSE(manager_->hasEngineEffect(h));
    // The engine effect still exists in the factory, so its address is a valid key. The lookup
    // finds no simple effect holding it and answers -1.
    EXPECT_EQ(manager_->getMeshMaskOfEngineEffect(engine), -1);
    // Every later call on the stale handle is a no-op.
    const int writes = engine->matrixWrites;
    manager_->setEffectMatrix(h, effect_test::translation(1, 2, 3), false);
    manager_->setEffectColor(h, 1, 0, 0, 1);
    // On this thread the matrix and colour calls do not use the queue, so this link value is the
    // only record counted below. The update then drops it because its handle finds no effect.
    fx::queueEffectObjectCommand(EffectManager::kCmdLinkValue, h, 9);
    EXPECT_EQ(manager_->countQueued(), 1);
    manager_->update();
    EXPECT_EQ(engine->matrixWrites, writes);
    EXPECT_TRUE(engine->colours.empty());
    EXPECT_TRUE(engine->tags.empty());
}

// Both adds have registered an effect and queued a creation. After terminate neither factory count
// has moved, which shows that the records were thrown away and not run.
TEST_F(EffectManagerFixture, TerminateFreesQueuedRecordsWithoutRunningThem) {
    add();
    addLeaf();
    EXPECT_EQ(manager_->countQueued(), 2);
    manager_->terminate();
    EXPECT_EQ(manager_->countQueued(), 0);
    EXPECT_EQ(manager_->countSimpleEffects(), 0);
    manager_->update();
    EXPECT_EQ(factory_.wholeCalls + factory_.leafCalls, 0);
    EXPECT_EQ(add(), -1) << "no id registry after terminate";
}

TEST_F(EffectManagerFixture, ADestroyQueuedBeforeTheCreateLeavesTheCreateNothingToFind) {
    const std::int32_t h = add();
    // Taking the creation out of the queue and putting it back after the destroy reverses their
    // order. The caller owns the record in between; queuing it again hands it back to the manager.
    std::vector<fx::EffectCommand*> create = manager_->takeCommands(nullptr);
    ASSERT_EQ(create.size(), 1u);
    fx::queueEffectObjectCommand(EffectManager::kCmdDestroy, h);
    manager_->queue(create[0]);
    manager_->update();
    // The creation looks up its effect before it asks the factory, so a handle destroyed earlier
    // in the same pass costs one report and no engine effect.
    EXPECT_EQ(factory_.wholeCalls, 0);
    EXPECT_TRUE(reported("[EffectManager/1304]ADD_SIMPLE_EFFECT失敗、Simpleエフェクトが見つかりません ID=<" +
                         std::to_string(h) + ">。"));
}

TEST_F(EffectManagerFixture, AWholeEffectIsCreatedCategorisedScaledAndStarted) {
    const std::int32_t h = add(1);
    manager_->update();
    RecordingEffect* engine = engineOf(h);
    ASSERT_NE(engine, nullptr);
    // The engine effect's user data holds the category as a bit: category 1 gives 1 << 1, which is
    // 2. Pause and category hiding add their marks to the same word.
    EXPECT_EQ(engine->userData, 1u << 1);
    EXPECT_EQ(engine->speedScales, std::vector<float>{1.0f});
    EXPECT_EQ(engine->runs, 1);
}

TEST_F(EffectManagerFixture, CreationFailuresReportAndDeleteOrKeepTheEffect) {
    // Memory nearly gone: the effect stays registered without an engine effect.
    gFree = kMiB - 1;
    const std::int32_t kept = add();
    manager_->update();
    ASSERT_NE(manager_->findEffect(kept), nullptr);
    EXPECT_FALSE(manager_->hasEngineEffect(kept));
    EXPECT_TRUE(reported("[EffectManager/1269]エフェクトメモリが付きかけているので"));
    // Memory is given back so that the failures below can come only from the node.
    gFree = 64 * kMiB;

    // A node of another data kind ends the command as a missing node would.
    node_.SetResourceType(Res::MakeTypeCode("leaf"));
    const std::int32_t wrongKind = add();
    manager_->update();
    EXPECT_EQ(manager_->findEffect(wrongKind), nullptr);
    // The count covers the low-memory case above as well: neither failure got as far as the
    // factory.
    EXPECT_EQ(factory_.wholeCalls, 0);
    EXPECT_TRUE(reported("[EffectManager/1299]ADD_SIMPLE_EFFECT失敗、Resource Nodeが破棄されてるっぽいんですけど。 "
                         "resName=<fx_fire> ID=<" + std::to_string(wrongKind) + ">。"));

    // No node at all.
    gNode = nullptr;
    const std::int32_t noNode = addLeaf();
    manager_->update();
    EXPECT_EQ(manager_->findEffect(noNode), nullptr);
    EXPECT_TRUE(reported("[EffectManager/1471]ADD_SIMPLE_EFFECT_FROM_VLEAF失敗"));
}

// Without a query of its own the manager asks the global space, the system heap, which keeps
// no free-byte figure: its effects and leaves are made (every one was cancelled as if memory
// were gone).
TEST_F(EffectManagerFixture, WithTheGlobalSpacesAnswerEffectsAndLeavesAreMade) {
    manager_->setFreeBytesQuery(nullptr);
    const std::int32_t whole = add();
    const std::int32_t leaf = addLeaf();
    manager_->update();
    manager_->update();
    EXPECT_TRUE(manager_->hasEngineEffect(whole));
    EXPECT_TRUE(manager_->hasEngineEffect(leaf));
    EXPECT_EQ(factory_.wholeCalls, 1);
    EXPECT_EQ(factory_.leafCalls, 1);
    EXPECT_FALSE(reported("エフェクトメモリが付きかけているので"));
}

// Memory pressure for leaf creations: attempts, evictions and their reports.
TEST_F(EffectManagerFixture, UnderPressureALeafEvictsOnTwoAttemptsAndCreatesOnTheThird) {
    std::vector<std::int32_t> victims;
    for (std::uint8_t p : {10, 40}) victims.push_back(addLeaf(p));
    // The victims must have their engine effects before memory is lowered. Otherwise their own
    // creations would run under pressure too.
    manager_->update();
    gFree = kMiB + kMiB / 5;  // 1.2 MiB
    const std::int32_t h = addLeaf();
    manager_->update();
    EXPECT_EQ(factory_.leafCalls, 3) << "two earlier creations and one on attempt 2";
    EXPECT_EQ(manager_->findEffect(victims[0]), nullptr);
    EXPECT_EQ(manager_->findEffect(victims[1]), nullptr);
    RecordingEffect* engine = engineOf(h);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->runs, 1);
    EXPECT_TRUE(reported("[EffectManager/1398]IEffectの生成に失敗したので、別エフェクトを破棄してリトライ Count=<2> ID=<" +
                         std::to_string(h) + ">。"));
}

// No leaf is there to evict, yet the first two attempts still pass without a factory call. The
// scripted 4 therefore meets the third attempt, after which the effect is deleted and its handle
// goes stale.
TEST_F(EffectManagerFixture, AFailedThirdAttemptReportsMemoryOverAndDeletesTheEffect) {
    gFree = kMiB + kMiB / 5;
    factory_.leafResults = {4};
    const std::int32_t h = addLeaf();
    manager_->update();
    EXPECT_EQ(factory_.leafCalls, 1);
    EXPECT_EQ(manager_->findEffect(h), nullptr);
    EXPECT_TRUE(reported("[EffectManager/1447]メモリオーバーによりIEffectの生成失敗 ID=<" + std::to_string(h) + ">。"));
}

// Here even the third attempt is not made, so the factory count stays at zero. The cancellation is
// reported first and the general memory failure second, with no retry line between them.
TEST_F(EffectManagerFixture, BelowOneMebibyteTheCancelLineComesBeforeTheOverLine) {
    gFree = kMiB - 1;
    const std::int32_t h = addLeaf();
    manager_->update();
    EXPECT_EQ(factory_.leafCalls, 0);
    EXPECT_EQ(manager_->findEffect(h), nullptr);
    const std::vector<std::string> lines = reports();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[EffectManager/1330]エフェクトメモリが付きかけている"), std::string::npos);
    EXPECT_NE(lines[1].find("[EffectManager/1447]メモリオーバー"), std::string::npos);
}

// Eight leaves take priorities 10 to 17, and two more stand at 200 and 255. Four failing creations
// with two evictions each would remove eight, but one update stops at six.
TEST_F(EffectManagerFixture, OneUpdateEvictsAtMostSixAndNeverThePrioritiesFrom128Up) {
    std::vector<std::int32_t> low;
    for (int i = 0; i < 8; ++i) low.push_back(addLeaf(static_cast<std::uint8_t>(10 + i)));
    const std::int32_t kept255 = addLeaf(255), kept200 = addLeaf(200);
    manager_->update();
    // Every creation attempt fails for memory: each of four creations would evict twice.
    factory_.leafResults = std::deque<std::int32_t>(12, 8);
    std::vector<std::int32_t> created;
    for (int i = 0; i < 4; ++i) created.push_back(addLeaf());
    manager_->update();
    int gone = 0;
    for (std::int32_t h : low) gone += manager_->findEffect(h) == nullptr;
    // Evictions run from the highest priority below 128 downwards: 17, 16, 15, 14, 13 and 12 make
    // six. The limit, not a lack of candidates, saves 11 and 10.
    EXPECT_EQ(gone, 6);
    // The highest priorities went first: 17 down to 12 are gone, 10 and 11 stay.
    EXPECT_NE(manager_->findEffect(low[0]), nullptr);
    EXPECT_NE(manager_->findEffect(low[1]), nullptr);
    EXPECT_NE(manager_->findEffect(kept255), nullptr);
    EXPECT_NE(manager_->findEffect(kept200), nullptr);
    for (std::int32_t h : created) EXPECT_EQ(manager_->findEffect(h), nullptr);
}

// Result 14 fails the first attempt and causes one eviction, then 0 lets the second succeed.
// Priority 40 goes before 10, and of the two at 40 the one added first is chosen.
TEST_F(EffectManagerFixture, AmongEqualPrioritiesTheFirstInTheListIsEvicted) {
    const std::int32_t p10 = addLeaf(10), first40 = addLeaf(40), second40 = addLeaf(40);
    manager_->update();
    factory_.leafResults = {14, 0};
    addLeaf();
    manager_->update();
    EXPECT_NE(manager_->findEffect(p10), nullptr);
    EXPECT_EQ(manager_->findEffect(first40), nullptr);
    EXPECT_NE(manager_->findEffect(second40), nullptr);
}

TEST_F(EffectManagerFixture, ANonMemoryFailureIsNotRetried) {
    const std::int32_t victim = addLeaf(10);
    manager_->update();
    // Only one failure is scripted, so a second attempt would have succeeded. A missing handle
    // therefore proves that no retry was made, and the untouched low-priority leaf proves that
    // nothing was evicted.
    factory_.leafResults = {3};
    const std::int32_t h = addLeaf();
    manager_->update();
    EXPECT_EQ(manager_->findEffect(h), nullptr);
    EXPECT_NE(manager_->findEffect(victim), nullptr);
}

// Only category 1 follows this switch; the effect in category 6 gets no visibility call at all.
// Hiding twice must record a single false for each effect, because an effect already marked as
// hidden is passed over.
TEST_F(EffectManagerFixture, CategorySwitchHidesEveryCategoryOneEffectOnceAndShowsThemAgain) {
    const std::int32_t a = add(1), b = add(1), other = add(6);
    manager_->update();
    queue12(12345, 0, EffectManager::kCategorySwitch);  // the handle is not looked at
    manager_->update();
    queue12(-1, 0, EffectManager::kCategorySwitch);
    manager_->update();
    EXPECT_EQ(engineOf(a)->visibility, std::vector<bool>{false});
    EXPECT_EQ(engineOf(b)->visibility, std::vector<bool>{false});
    EXPECT_TRUE(engineOf(other)->visibility.empty());
    EXPECT_TRUE(manager_->isCategoryHidden());
    queue12(a, 1, EffectManager::kCategorySwitch);
    manager_->update();
    EXPECT_EQ(engineOf(a)->visibility, (std::vector<bool>{false, true}));
    EXPECT_EQ(engineOf(b)->visibility, (std::vector<bool>{false, true}));
    // Hiding leaves a mark in the user data beside the category bit. Showing has to remove it, so
    // the word is back at exactly 2.
    EXPECT_EQ(engineOf(a)->userData, 1u << 1) << "the mark is cleared again";
    EXPECT_FALSE(manager_->isCategoryHidden());
}

// While the override is on, a scale command is dropped: the stored scale stays 1 and is not caught
// up when the override ends. That is why the same command has to be queued again.
TEST_F(EffectManagerFixture, TheGlobalTimeScaleReachesScaledCategoriesUnlessOverridden) {
    const std::int32_t scaled = add(6), unscaled = add(3);
    manager_->update();
    manager_->setTimeScaleOverride(true);
    queueScale(0.5f);
    manager_->update();
    EXPECT_EQ(manager_->getTimeScale(), 1.0f);
    EXPECT_EQ(engineOf(scaled)->speedScales, std::vector<float>{1.0f}) << "only the creation's scale";
    manager_->setTimeScaleOverride(false);
    queueScale(0.5f);
    manager_->update();
    EXPECT_EQ(manager_->getTimeScale(), 0.5f);
    EXPECT_EQ(engineOf(scaled)->speedScales, (std::vector<float>{1.0f, 0.5f}));
    // Category 3 takes no part in the global scale, not even at creation, so its record stays
    // empty where category 6 starts with 1.
    EXPECT_TRUE(engineOf(unscaled)->speedScales.empty());
}

// The override does not reset the stored 0.5. A whole effect created under it still takes that
// value, while a leaf takes 1.
TEST_F(EffectManagerFixture, NewEffectsTakeTheGlobalScaleAndLeavesOneUnderTheOverride) {
    queueScale(0.5f);
    manager_->update();
    const std::int32_t wholeBefore = add(), leafBefore = addLeaf();
    manager_->update();
    manager_->setTimeScaleOverride(true);
    const std::int32_t wholeAfter = add(), leafAfter = addLeaf();
    manager_->update();
    EXPECT_EQ(engineOf(wholeBefore)->speedScales, std::vector<float>{0.5f});
    EXPECT_EQ(engineOf(leafBefore)->speedScales, std::vector<float>{0.5f});
    EXPECT_EQ(engineOf(wholeAfter)->speedScales, std::vector<float>{0.5f}) << "a whole effect takes the stored scale";
    EXPECT_EQ(engineOf(leafAfter)->speedScales, std::vector<float>{1.0f});
    manager_->setTimeScaleOverride(false);
}

// A battle whose time-slowing state the test sets.
class BattleScene final : public fx::IEffectServices {
public:
    // Fills the state in every case; the return value alone says whether there is a battle.
    bool getBattleTimeSlow(fx::BattleTimeSlow& out) override {
        out = state;
        return inBattle;
    }
    bool testSceneFlag(std::int32_t flag) override { return flag == 5 && sceneFlag5; }
    fx::BattleTimeSlow state;
    bool inBattle = true, sceneFlag5 = true;
};

TEST_F(EffectManagerFixture, LeafEffectsInATimeSlowedBattleTakeTheirSidesScale) {
    BattleScene battle;
    battle.state.slowedScale = 0.25f;
    battle.state.otherScale = 0.5f;
    // The services pointer is process-wide and refers to a local object, so the test has to clear
    // it before the battle goes out of scope.
    fx::setEffectServices(&battle);
    // Without battle bit 0x4000 the scale is 1. With it, an effect carrying 0x8000 takes the
    // slowed 0.25. Other effects take 0.5 only if the battle also has 0x80000 and the effect lacks
    // 0x10000. In the fourth row 0x18000 holds both effect bits, and 0x8000 wins.
    const struct Case {
        std::uint32_t battleFlags;
        std::uint32_t effectFlags;
        float scale;
    } cases[] = {
        {0x4000 | 0x80000, 0x8000, 0.25f},  {0x4000 | 0x80000, 0x0, 0.5f},
        {0x4000 | 0x80000, 0x10000, 1.0f},  {0x4000 | 0x80000, 0x18000, 0.25f},
        {0x4000, 0x8000, 0.25f},            {0x4000, 0x0, 1.0f},
        {0x80000, 0x8000, 1.0f},            {0x0, 0x0, 1.0f},
    };
    for (const Case& c : cases) {
        battle.state.flags = c.battleFlags;
        const std::int32_t h = addLeaf();
        // The flags are set between the add and the update because the creation command reads them
        // when it chooses the first speed scale. Set later, they would not change that scale.
        manager_->findEffect(h)->setFlags(c.effectFlags);
        manager_->update();
        EXPECT_EQ(engineOf(h)->speedScales, std::vector<float>{c.scale})
            << std::hex << c.battleFlags << " " << c.effectFlags;
    }
    // The global scale command re-applies the slowed scale to the slowed effects.
    battle.state.flags = 0x4000;
    const std::int32_t slowed = addLeaf();
    manager_->findEffect(slowed)->setFlags(0x8000);
    manager_->update();
    queueScale(0.75f);
    manager_->update();
    // The three entries are the creation at 0.25, the global command at 0.75, and the slowed scale
    // put back right after it. Without that last step a slowed effect would run at the global
    // speed.
    EXPECT_EQ(engineOf(slowed)->speedScales, (std::vector<float>{0.25f, 0.75f, 0.25f}));
    battle.state.suspended = true;
    queueScale(0.75f);
    manager_->update();
    EXPECT_EQ(engineOf(slowed)->speedScales.back(), 0.75f) << "not while the battle is suspended";
    fx::setEffectServices(nullptr);
}

// The second argument is a mask of category bits: 1 << 6 holds category 6, and 0 releases the
// hold. The hold marks every effect it has seen, and puts a further mark on those it really
// stopped.
TEST_F(EffectManagerFixture, APauseHoldHoldsRunningEffectsAndResumesOnlyThose) {
    const std::int32_t stopped = add(6), running = add(6);
    manager_->update();
    RecordingEffect* s = engineOf(stopped);
    RecordingEffect* r = engineOf(running);
    // Set by hand, so that the two effects differ only in this state when the hold looks at them.
    r->running = true;
    manager_->setPauseHold(0, 1u << 6);
    EXPECT_EQ(s->userData, EffectManager::kMarkSeenByPause | 1u << 6) << "bit 31 only";
    EXPECT_EQ(s->holds, 0);
    EXPECT_EQ(r->userData, EffectManager::kMarkSeenByPause | EffectManager::kMarkHeldByPause | 1u << 6);
    EXPECT_EQ(r->holds, 1);
    manager_->setPauseHold(0, 0);
    // Both effects were run once at creation. The release runs again only the effect with the held
    // mark, so one count stays at 1 and the other becomes 2.
    EXPECT_EQ(s->runs, 1) << "the release does not start what was not running";
    EXPECT_EQ(r->runs, 2);
    EXPECT_EQ(s->userData & EffectManager::kMarkSeenByPause, 0u);
}

// Setting the pause only stores the request, which is readable at once. Effects are held or
// resumed by the next update, so the hold count is still 0 in between. The second run is the
// resume.
TEST_F(EffectManagerFixture, TheApplicationPauseIsAppliedAtTheEndOfTheNextUpdate) {
    const std::int32_t h = add(6);
    manager_->update();
    engineOf(h)->running = true;
    fx::setEffectManagerPaused(true);
    EXPECT_TRUE(fx::isEffectManagerPaused());
    EXPECT_EQ(engineOf(h)->holds, 0);
    manager_->update();
    EXPECT_EQ(engineOf(h)->holds, 1);
    fx::setEffectManagerPaused(false);
    manager_->update();
    EXPECT_EQ(engineOf(h)->runs, 2);
}

TEST_F(EffectManagerFixture, DestroyAllSimpleEffectsKeepsThoseWithAListener) {
    // A local object that the effect points to. The fixture's teardown would come after its
    // lifetime, so the test terminates the manager itself before leaving.
    struct Listener : fx::ISimpleEffectListener {
        void onEffectStarted(IEffect*, std::int32_t) override {}
        void onEffectEnded(IEffect*, std::int32_t) override {}
        void onEffectFinished(IEffect*, std::int32_t) override {}
    } listener;
    const std::int32_t plain = add();
    const std::int32_t heard = manager_->addSimpleEffect(FixedName::fromText("fx_x"), 1, 6, &listener, 0);
    manager_->update();
    manager_->destroyAllSimpleEffects();  // this thread is the main thread: at once
    EXPECT_EQ(manager_->findEffect(plain), nullptr);
    EXPECT_NE(manager_->findEffect(heard), nullptr);
    manager_->terminate();  // before the listener goes
}

TEST_F(EffectManagerFixture, OffTheMainThreadTransformsAreQueuedOnItTheyApplyAtOnce) {
    vireo::ThreadUtil::initialize();
    const std::int32_t h = add();
    manager_->update();
    RecordingEffect* engine = engineOf(h);
    const auto moved = effect_test::translation(4, 5, 6);
    // The worker registers itself for the time of the calls. The manager sees that it is not the
    // main thread and queues both changes instead of touching the engine effect.
    std::thread worker([&] {
        vireo::ThreadUtil::registerThread(vireo::ThreadUtil::getCurrentThreadId());
        manager_->setEffectMatrix(h, moved, false);
        manager_->setEffectColor(h, 1, 0, 0, 1);
        vireo::ThreadUtil::unregisterThread(vireo::ThreadUtil::getCurrentThreadId());
    });
    worker.join();
    EXPECT_EQ(engine->matrixWrites, 0);
    EXPECT_EQ(manager_->countQueued(), 2);
    // Run on the main thread, the update applies the matrix and the colour in one pass. From here
    // on the same call made directly raises the write count at once and leaves the queue empty.
    manager_->update();
    EXPECT_EQ(engine->matrixWrites, 1);
    EXPECT_EQ(engine->world[3].w, moved[3].w);
    EXPECT_EQ(engine->world[3].x, 4.0f);
    ASSERT_EQ(engine->colours.size(), 1u);
    manager_->setEffectMatrix(h, effect_test::translation(7, 8, 9), false);
    EXPECT_EQ(engine->matrixWrites, 2);
    EXPECT_EQ(engine->world[3].x, 7.0f);
    EXPECT_EQ(manager_->countQueued(), 0);
}

// Each thread appends 200 records under its own uid, 1000 to 1003, numbered from 0. How the
// threads interleave is left open. What must hold is that all 800 arrive and that each thread's
// own numbers stay in sequence.
TEST_F(EffectManagerFixture, CommandsFromFourThreadsRunInTheOrderTheyWereAppended) {
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                fx::queueEffectObjectCommand(EffectManager::kCmdTimer, 1000 + t, i);
        });
    // The joins run in a separate task so that the test can wait with a time limit; a plain join
    // could not report a thread that is stuck.
    auto done = std::async(std::launch::async, [&] {
        for (std::thread& th : threads) th.join();
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The records are taken, not run, so it does not matter that the uids belong to no effect.
    const std::vector<fx::EffectObjectCommand> queued = fx::takeEffectObjectCommands();
    ASSERT_EQ(queued.size(), 4u * kPerThread);
    int next[4] = {};
    for (const fx::EffectObjectCommand& c : queued) {
        const int t = c.uid - 1000;
        // Expects the next number for this thread, so a lost, doubled or swapped record fails at
        // the first wrong value.
        ASSERT_EQ(c.value, next[t]) << "thread " << t;
        ++next[t];
    }
}

TEST_F(EffectManagerFixture, EngineWarningsOfTheListedKindsBecomeReports) {
    namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;
    Io::Printer* printer = Io::Printer::GetInstance();
    ASSERT_NE(printer, nullptr);
    printer->PushLevelLimit();
    // Raises the printer's level limit so that the messages below are not filtered before they
    // reach the manager.
    printer->SetLevelLimit(100);
    const struct Case {
        std::uint32_t code;
        const char* report;  // null: not reported
    } cases[] = {
        {0x10002, "[EffectManager/183]メモリ確保できず自殺. "},
        {0x10004, "[EffectManager/201]リそース警告 "},
        {0x10005, "[EffectManager/208]リそースエラー "},
        {0x10003, nullptr},
        {0x10009, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that an empty list really means this code was not reported.
        vireo::testing::clearScreenMessages();
        printer->PrintResult(nullptr, c.code, "w%X", c.code & 0xF);
        if (c.report) {
            EXPECT_TRUE(reported(c.report)) << std::hex << c.code;
            // The line is printed in hexadecimal and compared in decimal. That works because the
            // low digits here stay below 10: 0x10002 gives w2 either way.
            EXPECT_TRUE(reported("] w" + std::to_string(c.code & 0xF))) << "the engine's line follows";
        }
        else
            EXPECT_TRUE(reports().empty()) << std::hex << c.code;
    }
    printer->SetLevelLimit(0);
}

TEST_F(EffectManagerFixture, ABindWithTextCommandRebuildsTheTargetFromItsHalves) {
    const std::int32_t h = add();
    manager_->update();
    fx::EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdBindWithText, h);
    c->words[0] = 1;
    // The target handle travels in two 16-bit halves, low half in word 1 and high half in word 2.
    // They are joined as 0x0003 << 16 | 0x0005, which is 0x00030005.
    c->words[1] = 0x0005;
    c->words[2] = 0x0003;
    // Ten bytes are the nine letters and the terminating zero, which the string comparison below
    // needs.
    std::memcpy(c->text, "bone_head", 10);
    manager_->queue(c);
    manager_->update();
    fx::SimpleEffect* e = manager_->findEffect(h);
    EXPECT_EQ(e->getBoundHandle(), 0x00030005);
    EXPECT_STREQ(e->getText(), "bone_head");
}

// Scene actors by handle: a character id only for the handles listed.
class ActorScene final : public fx::IEffectServices {
public:
    std::int32_t getActorCharaSpecId(std::int32_t handle) override { return handle == actor ? 12 : -1; }
    std::int32_t getHandleOfKivaActor(const Actor*) override { return owner; }
    std::int32_t getPartIndexOfKivaActor(const Actor*) override { return part; }
    // The default -1 stands for no actor, no owner and no part, so a test sets just the values its
    // case needs.
    std::int32_t actor = -1, owner = -1, part = -1;
};

// The engine effect already exists, so the handle leads to it without an update and the factory is
// not asked. Only the bind to the owner is queued, and only when the actor has an owner handle.
// With owner -1 the effect is still adopted but stays unbound.
TEST_F(EffectManagerFixture, AnEffectMadeForAnEngineActorIsAdoptedAndBoundToItsOwner) {
    ActorScene scene;
    fx::setEffectServices(&scene);
    RecordingEffect made, unowned;
    scene.owner = 0x00020004;
    scene.part = 1;
    const std::int32_t h = manager_->addSimpleEffectForActor(&made, nullptr, FixedName::fromText("cut_fx"));
    ASSERT_NE(h, -1);
    EXPECT_EQ(manager_->findEffect(h)->getEffect(), &made) << "usable at once";
    EXPECT_EQ(manager_->countQueued(), 1);
    manager_->update();
    EXPECT_EQ(manager_->findEffect(h)->getBoundHandle(), 0x00020004);
    EXPECT_EQ(manager_->findEffect(h)->getPartIndex(), 1);
    scene.owner = -1;
    const std::int32_t loose = manager_->addSimpleEffectForActor(&unowned, nullptr, FixedName::fromText("cut_fx"));
    EXPECT_NE(loose, -1);
    EXPECT_EQ(manager_->countQueued(), 0) << "no owner, no bind";
    manager_->terminate();  // before the engine effects go
    fx::setEffectServices(nullptr);
}

TEST_F(EffectManagerFixture, ShowingTheCategoryAgainChecksThatBoundActorsStillExist) {
    ActorScene scene;
    fx::setEffectServices(&scene);
    const std::int32_t h = add(1);
    manager_->update();
    // Binds through the queue with the same two halves as the text variant, but without a text.
    fx::EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdBind, h);
    c->words[1] = 0x0005;
    c->words[2] = 0x0003;
    manager_->queue(c);
    manager_->update();
    ASSERT_EQ(manager_->findEffect(h)->getBoundHandle(), 0x00030005);
    // While the scene knows the bound handle, hiding and showing again passes quietly. Once it
    // answers -1 for that handle, showing the category produces the report. It names the effect's
    // resource, which helps to find the effect left behind.
    scene.actor = 0x00030005;
    manager_->setCategoryVisible(1u << 1, false);
    manager_->setCategoryVisible(1u << 1, true);
    EXPECT_FALSE(reported("[EffectManager/2760]"));
    scene.actor = -1;
    manager_->setCategoryVisible(1u << 1, false);
    manager_->setCategoryVisible(1u << 1, true);
    EXPECT_TRUE(reported("[EffectManager/2760]バインド先のアクター破棄されてませんか？(fx_fire:-1)"));
    fx::setEffectServices(nullptr);
}

// The manager's setup leaves the count at 512. A negative value is reported but not corrected, so
// the getter returns it unchanged. The value is not kept in the manager, so the test puts 512
// back.
TEST_F(EffectManagerFixture, TheResidentManyDrawCountIsSetUpAndANegativeOneReported) {
    EXPECT_EQ(fx::getResidentManyDrawCount(), 512);
    fx::setResidentManyDrawCount(-3);
    EXPECT_EQ(fx::getResidentManyDrawCount(), -3) << "kept all the same";
    EXPECT_TRUE(reported("[DoUnknownControlParam/16]大量描画（常駐エフェクト用）種別合計最大発生個数登録 countが想定外"));
    fx::setResidentManyDrawCount(512);
}

TEST_F(EffectManagerFixture, TheAbilityScaleReachesEitherTheSlowedOrTheOtherEffects) {
    // Category 3 receives no scale at creation, so each record below holds just the one value
    // given by applySpeedScale. The second argument chooses the effects with the slowed flag or
    // those without it.
    const std::int32_t slowed = add(3), other = add(3);
    manager_->update();
    manager_->findEffect(slowed)->setFlags(EffectManager::kFlagSlowed);
    manager_->applySpeedScale(0.25f, true);
    manager_->applySpeedScale(0.5f, false);
    EXPECT_EQ(engineOf(slowed)->speedScales, std::vector<float>{0.25f});
    EXPECT_EQ(engineOf(other)->speedScales, std::vector<float>{0.5f});
}

TEST_F(EffectManagerFixture, EffectsAreFoundByResourceAndByTheirEngineEffect) {
    const std::int32_t whole = add();
    // The 9 is the eviction priority and 0x0F0 the mesh mask. Only leaves keep a mask; for a whole
    // effect the query answers -1.
    const std::int32_t leaf = manager_->addSimpleEffectFromLeaf(FixedName::fromText("fx_leaf"), 3, 6, nullptr, 9, 0x0F0, 0);
    manager_->update();
    EXPECT_EQ(manager_->findEffectByResource(FixedName::fromText("fx_leaf")), manager_->findEffect(leaf));
    EXPECT_EQ(manager_->findEffectByResource(FixedName::fromText("fx_none")), nullptr);
    EXPECT_EQ(fx::getEffectMeshMask(engineOf(leaf)), 0x0F0);
    EXPECT_EQ(fx::getEffectMeshMask(engineOf(whole)), -1) << "a whole effect keeps no mesh mask";
    EXPECT_EQ(manager_->findEffect(leaf)->getEvictionPriority(), 9);
    EXPECT_EQ(manager_->findEffect(leaf)->getLeafIndex(), 3);
}

// On a 1280 by 720 screen the result is x - 640 and 360 - y, so the top left corner (0, 0) becomes
// (-640, 360). The point (960, 180) becomes (320, 180): right of the centre and above it.
TEST_F(EffectManagerFixture, ScreenPositionsAreTurnedAboutTheScreenCentreWithYUp) {
    const std::int32_t h = add();
    manager_->update();
    const struct Case {
        float x, y;
        float ex, ey;
    } cases[] = {
        {640, 360, 0, 0}, {0, 0, -640, 360}, {1280, 720, 640, -360}, {960, 180, 320, 180},
    };
    for (const Case& c : cases) manager_->setEffect2DPosition(h, c.x, c.y);  // at once: main thread
    const auto& got = engineOf(h)->positions;
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i][0], cases[i].ex) << i;
        EXPECT_FLOAT_EQ(got[i][1], cases[i].ey) << i;
        EXPECT_EQ(got[i][2], 0.0f);
        EXPECT_EQ(got[i][3], 1.0f);
    }
    manager_->addEffectFrameTime(h, 0.5f);
    // The time is passed on as an integer scaled by 300000, so 0.5 arrives as 150000.
    EXPECT_EQ(engineOf(h)->frameTimes, std::vector<std::int32_t>{150000});
}

TEST_F(EffectManagerFixture, LinkValuesReachSimpleEffects) {
    const std::int32_t h = add();
    manager_->update();
    fx::queueEffectObjectCommand(EffectManager::kCmdLinkValue, h, 0x1234);
    manager_->update();
    EXPECT_EQ(engineOf(h)->tags, std::vector<std::uintptr_t>{0x1234});
}

// A placed instance whose manipulator records the tag it is given.
class Instance final : public fx::IFieldEffectInstance {
public:
    bool hasExternalObject() override { return true; }
    const char* getResourceNodeName() override { return "fx_field"; }
    const char* getResourceName() override { return "fx_field"; }
    const char* getEffectId() override { return effectId; }
    void setResourceNode(void*) override {}
    void* takeResourceNode() override { return nullptr; }
    void attachToInstance() override {}
    bool hasManipulator() override { return true; }
    void play() override {}
    void stop() override {}
    void replay() override {}
    bool isPlaying() override { return false; }
    bool isEnded() override { return false; }
    void exitLoop() override {}
    void setEnding(std::int32_t, float, std::int32_t) override {}
    void fastForwardToLoopStart() override {}
    void release() override {}
    void setSpeedScale(float) override {}
    void setTag(std::uintptr_t value) override { tags.push_back(value); }
    void setVisible(bool on) override { visible.push_back(on); }
    void setVisibleQuiet(bool) override {}
    void setVisibleChecked(bool on) override { checked.push_back(on); }
    Vector getPosition() override { return Vector{}; }
    bool isIdSwitchOn(std::int32_t) override { return true; }
    bool hasPlacementEntry() override { return entry; }
    // An instance without a placement entry has no flags either. The block tests turn the entry
    // on, which makes the instance switchable.
    std::uint32_t getPlacementFlags() override { return entry ? fx::IFieldEffectInstance::kSwitchable : 0; }
    std::int32_t getPlacementId() override { return 0; }
    std::uint8_t getPlacementByte() override { return 0; }
    const char* getPlacementName() override { return nullptr; }
    std::vector<std::uintptr_t> tags;
    std::vector<bool> visible, checked;
    // The leading number names a map block, here 7. Releasing a block also deletes field effects
    // whose id carries that block's number, wherever they were listed.
    const char* effectId = "007_fx";
    bool entry = false;
};

TEST_F(EffectManagerFixture, LinkValuesOfFieldEffectsReachTheirEngineEffect) {
    Instance instance;
    // Handed over to the manager, which deletes it; the test never does. The instance stays the
    // test's own and must outlive the field effect, so all field effects are destroyed before it
    // leaves scope.
    auto* field = new fx::FieldEffect(&instance, 7, "fire01");
    manager_->addFieldEffect(field);
    // The same link command as for simple effects, found by uid. The manager passes the value to
    // the instance's tag.
    fx::queueEffectObjectCommand(EffectManager::kCmdLinkValue, field->getUid(), 77);
    manager_->update();
    EXPECT_EQ(instance.tags, std::vector<std::uintptr_t>{77});
    manager_->destroyAllFieldEffects();
    EXPECT_EQ(manager_->countFieldEffects(), 0);
}

// Puts a one-section configuration in place for as long as the object lives. Managers read it in
// setupFromConfiguration, so the object has to exist at that call but not afterwards.
class ExeSection {
public:
    ExeSection(const char* key, const char* value) {
        auto* section = new Gf::ConfigElement("tarka.exe");
        // A null key leaves the section empty, which is how the tests express an absent key.
        if (key) section->addDetail(new Gf::ConfigDetail(key, value));
        tree_.addElement(section);
        vireo::io::getExeConfig().attach(&tree_);
    }
    // Detaches before the tree is destroyed, since a destructor's body runs ahead of its members'
    // destruction. The global configuration never points at a dead tree.
    ~ExeSection() { vireo::io::getExeConfig().attach(nullptr); }

private:
    Gf::ConfigRoot tree_;
};

// The scene side of map blocks: effect-block records by (location, block) and the placed
// instances by name.
class BlockScene final : public fx::IEffectServices {
public:
    const char* getEffectBlockColumn(std::int32_t location, std::int32_t block, std::int32_t column) override {
        auto it = records.find({location, block});
        // An unknown record and a column past the end both give null; an empty column gives an
        // empty string. Callers meet both as the end of a list. The returned text points into the
        // map and holds only while that record is unchanged.
        if (it == records.end() || column >= static_cast<std::int32_t>(it->second.size())) return nullptr;
        return it->second[column].c_str();
    }
    fx::IFieldEffectInstance* findFieldEffectInstance(const char* name) override {
        auto it = instances.find(name);
        return it == instances.end() ? nullptr : it->second;
    }
    std::uintptr_t getBlockLinkValue(std::int32_t) override { return link; }
    std::int32_t collectLayoutEffectInstances(void* container, const FixedName&, fx::LayoutEffectInstance* out,
                                              std::int32_t max) override {
        // Answers only when the scene itself is given as the container, so a wrong or null
        // container yields no instances. At most max entries are written and the number written is
        // returned.
        if (container != this) return 0;
        std::int32_t n = 0;
        for (const fx::LayoutEffectInstance& e : layout)
            if (n < max) out[n++] = e;
        return n;
    }
    std::vector<fx::LayoutEffectInstance> layout;
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::string>> records;
    std::map<std::string, fx::IFieldEffectInstance*> instances;
    std::uintptr_t link = 0;
};

class FieldBlockTest : public EffectManagerFixture {
protected:
    void SetUp() override {
        EffectManagerFixture::SetUp();
        fx::setEffectServices(&scene_);
        for (Instance* i : {&a_, &b_, &c_}) i->entry = true;
        scene_.instances = {{"ins_a", &a_}, {"ins_b", &b_}, {"ins_c", &c_}};
        // One record that covers the cases of a list: ins_missing has no instance and is skipped,
        // and the empty fourth column ends the list, so ins_c after it is not reached.
        scene_.records[{3, 7}] = {"ins_a", "ins_missing", "ins_b", "", "ins_c"};
    }
    void TearDown() override {
        // The manager is terminated first, while the scene and the instances its field effects
        // point to are still in place. The services pointer is cleared after that.
        EffectManagerFixture::TearDown();
        fx::setEffectServices(nullptr);
    }
    void setMode(const char* mode) {
        // The section is gone when this function returns, but the manager has already stored the
        // mode. Only this key is present, so the other settings are read as absent.
        ExeSection section("field_effect_mode", mode);
        manager_->setupFromConfiguration();
    }
    std::vector<std::string> fieldNames() {
        std::vector<std::string> names;
        // The index counts activated field effects from 0, and the first null ends the loop. The
        // names come out in activation order.
        for (std::int32_t i = 0; fx::FieldEffect* f = manager_->getActivatedFieldEffect(i); ++i) names.push_back(f->getName());
        return names;
    }
    BlockScene scene_;
    Instance a_, b_, c_;
};

TEST_F(FieldBlockTest, ACreatedBlockTurnsItsListedInstancesIntoFieldEffects) {
    scene_.link = 0x55;
    fx::onCreateBgBlock(3, 7, "blk");
    // Runs the block's creation and also the link commands that this creation adds to the queue.
    // One update is enough, and the queue is empty afterwards.
    manager_->update();
    EXPECT_EQ(fieldNames(), (std::vector<std::string>{"ins_a", "ins_b"})) << "the empty column ends the list";
    // The link commands each activation queues run in the same pass.
    EXPECT_EQ(manager_->countQueued(), 0);
    EXPECT_EQ(a_.tags, std::vector<std::uintptr_t>{0x55});
    EXPECT_EQ(b_.tags, std::vector<std::uintptr_t>{0x55});
    // Again: no second field effect of a name.
    fx::onCreateBgBlock(3, 7, "blk");
    manager_->update();
    // The count stays at 2 because a name that already has a field effect is skipped when the
    // block is created a second time.
    EXPECT_EQ(manager_->countFieldEffects(), 2);
}

// In the first record the empty column comes before ins_a, so the list ends at once. Block 9 has
// no record at all. Both pass without a field effect.
TEST_F(FieldBlockTest, AnEmptyFirstColumnOrAMissingRecordActivatesNothing) {
    scene_.records[{3, 8}] = {"", "ins_a"};
    fx::onCreateBgBlock(3, 8, "");
    fx::onCreateBgBlock(3, 9, "");
    manager_->update();
    EXPECT_EQ(manager_->countFieldEffects(), 0);
}

TEST_F(FieldBlockTest, ReleasingABlockDeletesItsEffectsAndThoseNamedForIt) {
    c_.effectId = "009_fx";  // placed in block 7, named for block 9
    scene_.records[{3, 7}] = {"ins_a", "ins_c"};
    scene_.records[{3, 9}] = {"ins_b"};
    fx::onCreateBgBlock(3, 7, "");
    fx::onCreateBgBlock(3, 9, "");
    manager_->update();
    ASSERT_EQ(manager_->countFieldEffects(), 3);
    // Releasing block 9 removes ins_b, which its record lists, and ins_c, whose id starts with 009
    // although block 7 listed it. Only ins_a, tied to block 7 in both ways, is left.
    fx::onReleaseBgBlock(3, 9, "");
    manager_->update();
    EXPECT_EQ(fieldNames(), std::vector<std::string>{"ins_a"});
}

TEST_F(FieldBlockTest, TheSixVerModeLeavesLocationSixteenAloneButStillSwitchesOff) {
    scene_.records[{16, 7}] = scene_.records[{3, 7}];
    // The effects are created before the mode is set, because in that mode a creation at location
    // 16 is ignored and there would be nothing to hide.
    fx::onCreateBgBlock(16, 7, "");
    manager_->update();
    ASSERT_EQ(manager_->countFieldEffects(), 2);
    setMode("6ver");
    ASSERT_EQ(manager_->getFieldEffectMode(), 2);
    fx::onHideBgBlock(16, 7, "");
    manager_->hideFieldEffectsByLayBattleHide(16, 7);
    manager_->update();
    fx::FieldEffect* a = manager_->findFieldEffectByName("ins_a");
    // Each kind of hiding sets its own bit, so the word is 2 | 4 = 6. The show and release calls
    // below leave it at 6 and the effects in place: in this mode location 16 can be switched off
    // but not on again.
    EXPECT_EQ(a->getOffReasons(), (1u << 1) | (1u << 2)) << "commands 3 and 27 act";
    fx::onShowBgBlock(16, 7, "");
    manager_->showFieldEffectsByLayBattleHide(16, 7);
    fx::onReleaseBgBlock(16, 7, "");
    manager_->update();
    EXPECT_EQ(a->getOffReasons(), (1u << 1) | (1u << 2)) << "commands 2 and 26 do not";
    EXPECT_EQ(manager_->countFieldEffects(), 2) << "nor command 1";
    fx::onCreateBgBlock(16, 7, "");
    scene_.records[{16, 8}] = {"ins_c"};
    fx::onCreateBgBlock(16, 8, "");
    manager_->update();
    EXPECT_EQ(manager_->countFieldEffects(), 2) << "nor command 0";
    // Elsewhere the mode does not hold.
    scene_.records[{3, 8}] = {"ins_c"};
    fx::onCreateBgBlock(3, 8, "");
    manager_->update();
    EXPECT_EQ(manager_->countFieldEffects(), 3);
    // Sets the mode back to 0 for what follows.
    setMode("on");
}

TEST_F(FieldBlockTest, TheIdLimitStopsTheBlockAndKeepsWhatWasMade) {
    std::vector<std::int32_t> handles;
    // Leaves exactly one id free. The block's first instance takes it and the second is refused
    // with a report. The first stays active and is not rolled back.
    for (int i = 0; i < EffectManager::kIdCount - 1; ++i) handles.push_back(add());
    fx::onCreateBgBlock(3, 7, "");
    manager_->update();
    EXPECT_EQ(manager_->countFieldEffects(), 1);
    EXPECT_TRUE(reported("[EffectManager/750]アプリ側で制限をかけているエフェクト最大数を超えました"));
}

TEST_F(FieldBlockTest, ByNameCommandsReachTheNamedFieldEffectOnly) {
    fx::onCreateBgBlock(3, 7, "");
    manager_->update();
    EXPECT_FALSE(manager_->isFieldEffectPlaying("ins_none"));
    manager_->setFieldEffectOffByCinema("ins_b", false);
    // Hiding by cinema uses bit 0, separate from the two bits of the block commands, and acts
    // without an update.
    EXPECT_EQ(manager_->findFieldEffectByName("ins_b")->getOffReasons(), 1u);
    // An effect still hidden by cinema at this point is restored and reported by name. The report
    // is looked for after the update.
    manager_->restoreCinemaHiddenFieldEffects();
    manager_->update();
    EXPECT_TRUE(reported("[EffectManager/1780]シネマで消したフィールドエフェクトを復帰し忘れてますよ！（ins_b）"));
    manager_->destroyFieldEffectByName("ins_a");
    EXPECT_EQ(fieldNames(), std::vector<std::string>{"ins_b"});
    manager_->destroyAllFieldEffects();
    EXPECT_EQ(manager_->countFieldEffects(), 0);
}

// With an empty group name only the plain instance exits. With a name, b goes as a member of the
// group, and c goes because of its placement word although it is not a member; the plain one
// stays.
TEST_F(FieldBlockTest, ExitingALayoutsEffectsChoosesByPlacementAndGroup) {
    scene_.records[{3, 7}] = {"ins_a", "ins_b", "ins_c"};
    // a: plain; b: placement id only, in the group; c: a placement word, not in the group.
    scene_.layout = {{"ins_a", "lf", false, 0, false, false},
                     {"ins_b", "lf", true, 0, true, true},
                     {"ins_c", "lf", false, 7, false, true}};
    const struct Case {
        const char* group;
        std::vector<std::string> left;
    } cases[] = {
        {"", {"ins_b", "ins_c"}},
        {"grp", {"ins_a"}},
    };
    for (const Case& c : cases) {
        // Every case starts from all three field effects, since the case before has removed some
        // of them.
        fx::onCreateBgBlock(3, 7, "");
        manager_->update();
        ASSERT_EQ(manager_->countFieldEffects(), 3);
        manager_->exitFieldEffectsOfLayout(&scene_, FixedName::fromText(c.group));
        EXPECT_EQ(fieldNames(), c.left) << "group '" << c.group << "'";
        manager_->destroyAllFieldEffects();
    }
    // A null container must simply return; the scene finds no instances for it.
    manager_->exitFieldEffectsOfLayout(nullptr, FixedName::fromText(""));
}

// Two conditions must hold together: membership of the group and a placement word other than zero.
// ins_a is a member without a word and ins_b has word 9 but is no member, so only ins_c gets a
// command.
TEST_F(FieldBlockTest, ALayoutsLoopsEndOnlyForWordedInstancesOfTheGroup) {
    scene_.layout = {{"ins_a", "lf", false, 0, true, true}, {"ins_c", "lf", false, 7, true, true},
                     {"ins_b", "lf", true, 9, false, true}};
    manager_->exitLoopFieldEffectsOfLayout(&scene_, FixedName::fromText("grp"));
    // The records now belong to the test, which is why it frees the command itself. The command
    // carries a name and not a handle.
    std::vector<fx::EffectCommand*> queued = manager_->takeCommands(nullptr);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->id, EffectManager::kCmdFieldExitLoop);
    EXPECT_STREQ(queued[0]->name.c_str(), "ins_c");
    EffectManager::freeCommand(queued[0]);
    EXPECT_FALSE(manager_->areFieldEffectsOfLayoutDone(&scene_, FixedName::fromText("grp")));
    // Clearing this on ins_c alone makes the layout count as done, although the other two still
    // hold engine effects. The query looks at the same instances as the loop exit above.
    scene_.layout[1].holdsEngineEffect = false;
    EXPECT_TRUE(manager_->areFieldEffectsOfLayoutDone(&scene_, FixedName::fromText("grp")));
}

// The configuration keys, one manager per case.
TEST(EffectManagerConfigTest, FieldEffectModeAndRestraintLevelFollowTheirKeys) {
    // Each row sets one key and also shows the default of the other. The level is capped at 100,
    // so 250 becomes 100 while 40 is kept; an absent mode equals "on".
    const struct Case {
        const char* key;
        const char* value;
        std::int32_t mode;
        std::int32_t level;
    } cases[] = {
        {"field_effect_mode", "6ver", 2, 0},       {"field_effect_mode", "on", 0, 0},
        {"field_effect_mode", "off", 1, 0},        {nullptr, nullptr, 0, 0},
        {"effect_restraint_level", "250", 0, 100}, {"effect_restraint_level", "40", 0, 40},
    };
    for (const Case& c : cases) {
        // Declared before the manager, so the configuration is attached during setup and is
        // detached only after the manager is gone.
        ExeSection section(c.key, c.value);
        EffectManager manager;
        manager.setupFromConfiguration();
        EXPECT_EQ(manager.getFieldEffectMode(), c.mode) << (c.value ? c.value : "absent");
        EXPECT_EQ(manager.getRestraintLevel(), c.level) << (c.value ? c.value : "absent");
        manager.terminate();
    }
}

TEST(EffectManagerConfigTest, FootstepKeysSetTheDebugFlags) {
    // The debug option words are process-wide, so both are saved here and written back at the end.
    const std::uint32_t word1 = vireo::debugOptionWord(1), word2 = vireo::debugOptionWord(2);
    const struct Case {
        const char* key;
        const char* value;
        int word;
        std::uint32_t bit;
        bool on;
    } cases[] = {
        {"effect_disable_foot_effect", "yes", 1, 0x800, true},
        {"effect_disable_foot_effect", "no", 1, 0x800, false},
        {"foot_effect_use_receiver", "yes", 1, 0x2000, true},
        {"effect_design_foot", "no", 2, 0x1, false},
    };
    for (const Case& c : cases) {
        // Starts the bit from the opposite value, so that the setup has to change it. A "yes"
        // begins with the bit clear and a "no" with it set; a key that was ignored would fail
        // either way.
        vireo::setDebugOptionBits(c.word, c.bit, !c.on);
        ExeSection section(c.key, c.value);
        EffectManager manager;
        manager.setupFromConfiguration();
        EXPECT_EQ((vireo::debugOptionWord(c.word) & c.bit) != 0, c.on) << c.key << " " << c.value;
        manager.terminate();
    }
    vireo::DebugOptionFlags[1] = word1;
    vireo::DebugOptionFlags[2] = word2;
}

TEST(EffectManagerConfigTest, ResolverAndTestSwitchesFollowTheirKeys) {
    {
        ExeSection section("effect_resolver", "off");
        EffectManager manager;
        manager.setupFromConfiguration();
        EXPECT_FALSE(manager.isResolverEnabled());
        manager.terminate();
    }
    {
        ExeSection section("field_effect_test", "on");
        EffectManager manager;
        manager.setupFromConfiguration();
        // No resolver key is present in this section, so this also shows that the resolver is on
        // by default.
        EXPECT_TRUE(manager.isResolverEnabled());
        EXPECT_TRUE(manager.isFieldEffectTest());
        manager.terminate();
    }
}

}  // namespace
