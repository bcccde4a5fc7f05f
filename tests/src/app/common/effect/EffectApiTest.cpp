// The flat effect API over a real manager with recording engine effects: the road of a play
// request, the slot rule, name cutting, by-object destroys grouped by part, thread-dependent
// changes, listeners, the id limit, and API calls from several threads during the frame.
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Fw/Graphics/PostEffectController.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/effect/object/SimpleEffect.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>

#include "EffectDoubles.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

namespace fx = vireo::effect;
namespace Res = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
using fx::EffectManager;
using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;

// Both ways of creating an engine effect end in make(), so the length of one list counts them all.
// The factory owns the effects: releasing one only records the call, and a test can still inspect
// it afterwards.
class Factory final : public fx::IEngineEffectFactory {
public:
    IEffect* createFromResource(void*, std::uint32_t) override { return make(); }
    std::int32_t createFromLeaf(void*, std::int32_t, IEffect** out) override {
        *out = make();
        return 0;
    }
    // The lock covers the growth of the list. The pointer stays good after it is released, because
    // later additions do not move the element.
    IEffect* make() {
        std::lock_guard<std::mutex> guard(lock);
        return &made.emplace_back();
    }
    std::mutex lock;
    // A deque, because adding at its end leaves references to existing elements valid. A vector
    // would move them and break the pointers already handed to the manager.
    std::deque<effect_test::RecordingEffect> made;
};

// Actors whose action values the test lists, and the characters of handles.
class Scene final : public fx::IEffectServices {
public:
    // Only the presence of the (handle, slot) pair counts. A test grants a value by inserting the
    // pair and takes it away by clearing the set.
    bool hasActorActionValue(std::int32_t handle, std::int32_t slot) override {
        return actionValues.count({handle, slot}) != 0;
    }
    // An actor that is not listed answers -1, which stands for "no scene object".
    std::int32_t getHandleOfKivaActor(const Actor* actor) override {
        auto it = owners.find(actor);
        return it == owners.end() ? -1 : it->second.first;
    }
    // Reads the second half of the same record as the handle, so an actor has either both or
    // neither.
    std::int32_t getPartIndexOfKivaActor(const Actor* actor) override {
        auto it = owners.find(actor);
        return it == owners.end() ? -1 : it->second.second;
    }
    // Zero means that the actor carries no tag, and then no tag command is queued.
    std::uintptr_t getActorEffectTag(std::int32_t handle) override {
        auto it = tags.find(handle);
        return it == tags.end() ? 0 : it->second;
    }
    std::set<std::pair<std::int32_t, std::int32_t>> actionValues;
    std::map<const Actor*, std::pair<std::int32_t, std::int32_t>> owners;  // scene handle, part
    std::map<std::int32_t, std::uintptr_t> tags;
};

// The finder is a plain function pointer and cannot carry the fixture with it, so the node reaches
// it through this global.
Res::ResourceNode* gNode = nullptr;
// Ignores the name, so every resource name a test makes up resolves to the same node.
void* findNode(const FixedName&, std::int32_t, std::int32_t) { return gNode; }
// 64u << 20 is 67,108,864 bytes (64 MiB). A fixed answer keeps the machine's real memory from
// deciding a test.
std::uint32_t plentyFree() { return 64u << 20; }

// Holds a real manager whose surroundings are replaced: resource lookup, scene services, engine
// effect creation and the memory query. Requests stay in the queue until a test calls update(), so
// a test can either inspect them with drain() or let them run.
class EffectApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        node_.SetResourceType(Res::MakeTypeCode("veff"));
        gNode = &node_;
        fx::setEffectResourceNodeFinder(&findNode);
        fx::setEffectServices(&scene_);
        manager_ = std::make_unique<EffectManager>();
        manager_->setupFromConfiguration();
        manager_->setEngineEffectFactory(&factory_);
        manager_->setFreeBytesQuery(&plentyFree);
        identity_.setIdentity();
    }
    // The manager goes first, while the factory, the scene and the node it uses still exist. The
    // globals that point into this fixture are cleared afterwards, so the next test does not start
    // with pointers to a destroyed one.
    void TearDown() override {
        manager_->terminate();
        manager_.reset();
        fx::setEffectServices(nullptr);
        fx::setEffectResourceNodeFinder(nullptr);
        gNode = nullptr;
        vireo::testing::clearScreenMessages();
    }
    // The queued commands as (id, handle), oldest first; the queue is emptied.
    std::vector<std::pair<std::uint32_t, std::int32_t>> drain() {
        std::vector<std::pair<std::uint32_t, std::int32_t>> out;
        // The filter accepts every command id. Taken commands belong to the caller, so each is
        // freed once its id and handle are copied. They never run: an effect whose create was
        // drained gets no engine effect.
        for (fx::EffectCommand* c : manager_->takeCommands([](std::uint32_t) { return true; })) {
            out.emplace_back(c->id, c->handle);
            EffectManager::freeCommand(c);
        }
        return out;
    }
    // Fills a request from defaults, then sets the four fields the tests vary. It touches no
    // fixture state, which lets the four-thread test call it from its threads.
    fx::EffectCreateInfo info(const char* name, std::int32_t leaf, std::int32_t bind, std::int32_t slot = 0) {
        fx::EffectCreateInfo i;
        // The reset comes before the assignments, as it would wipe them otherwise.
        i.reset();
        i.resourceName = FixedName::fromText(name);
        i.leafId = leaf;
        i.bindHandle = bind;
        i.slot = slot;
        return i;
    }

    Res::ResourceNode node_;
    Factory factory_;
    Scene scene_;
    std::unique_ptr<EffectManager> manager_;
    fx::Matrix44 identity_;
};

TEST_F(EffectApiTest, TheThreeRoadsOfPlayEffectQueueWhatEachNeeds) {
    // Leaf -1 with a bind handle: unbound at the matrix, the handle only matters for 0x8000.
    const std::int32_t whole = fx::playEffect(info("fx_whole", -1, 0x10001));
    ASSERT_NE(whole, -1);
    // A leaf without a bind: the leaf creation alone.
    const std::int32_t free = fx::playEffect(info("fx_leaf", 3, -1));
    ASSERT_NE(free, -1);
    // A leaf on a valid slot of a bound object: the creation, then the bind.
    const std::int32_t bound = fx::playEffect(info("fx_leaf", 3, 0x20002, 5));
    ASSERT_NE(bound, -1);
    // Three plays give four commands, because the bound leaf needs two. The order is that of the
    // plays, and the bind has to follow its own creation, since it needs an effect to bind.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {
        {EffectManager::kCmdCreate, whole},
        {EffectManager::kCmdCreateFromLeaf, free},
        {EffectManager::kCmdCreateFromLeaf, bound},
        {EffectManager::kCmdBind, bound},
    };
    EXPECT_EQ(drain(), expected);
}

// Slots 12, 1 and 24 are refused when the actor lacks the value, while 0, 5, 9 and 25 pass without
// it. Slot 12 is tried both ways to show that the value alone makes the difference.
TEST_F(EffectApiTest, ASlotNeedingAnActionValueTheActorLacksCreatesNothing) {
    struct Case {
        std::int32_t slot;
        bool hasValue;
        bool created;
    } const cases[] = {{12, false, false}, {12, true, true}, {1, false, false}, {24, false, false},
                       {5, false, true},   {0, false, true}, {25, false, true}, {9, false, true}};
    for (const Case& c : cases) {
        // Cleared for each case, so a value granted to one does not carry over to the next.
        scene_.actionValues.clear();
        if (c.hasValue) scene_.actionValues.insert({0x30003, c.slot});
        const std::int32_t h = fx::playEffect(info("fx_leaf", 2, 0x30003, c.slot));
        EXPECT_EQ(h != -1, c.created) << c.slot;
        // A refusal must leave the queue empty as well, not just answer -1.
        EXPECT_EQ(drain().empty(), !c.created) << c.slot;
        // The drain above took the creation away unrun. The destroy and the update remove the
        // registered effect, so the cases do not pile up.
        if (h != -1) fx::destroyEffect(h);
        manager_->update();
    }
}

TEST_F(EffectApiTest, PlayEffectByNameKeepsFifteenCharacters) {
    // The name has 20 letters, "a" to "t". The first 15 are kept, so it ends in "o".
    const std::int32_t h = fx::playEffectByName("abcdefghijklmnopqrst", identity_, 6, nullptr, 0);
    ASSERT_NE(h, -1);
    EXPECT_EQ(std::string(manager_->findEffect(h)->getResourceName().c_str()), "abcdefghijklmno");
}

TEST_F(EffectApiTest, DestroyEffectsOfObjectQueuesPartZeroBeforePartFive) {
    const std::int32_t object = 0x40004;
    scene_.actionValues.insert({object, 5});
    // The effect on slot 5 is made before the one on slot 0. Creation order would therefore
    // destroy it first, and the expected list shows that the part decides instead.
    const std::int32_t onFive = fx::playEffect(info("fx_leaf", 1, object, 5));
    const std::int32_t onZero = fx::playEffect(info("fx_leaf", 1, object, 0));
    const std::int32_t elsewhere = fx::playEffect(info("fx_leaf", 1, 0x50005, 0));
    // Runs the creations and binds, so the drain below sees nothing but the destroys.
    manager_->update();
    ASSERT_TRUE(manager_->hasEngineEffect(onFive) && manager_->hasEngineEffect(onZero) &&
                manager_->hasEngineEffect(elsewhere));
    fx::destroyEffectsOfObject(object);
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {{EffectManager::kCmdDestroy, onZero},
                                                                          {EffectManager::kCmdDestroy, onFive}};
    EXPECT_EQ(drain(), expected);
    // -1 names no object, so it must not match any effect.
    fx::destroyEffectsOfObject(-1);
    EXPECT_TRUE(drain().empty());
}

TEST_F(EffectApiTest, SetEffectMatrixOffTheMainThreadQueuesCommandNine) {
    const std::int32_t h = fx::playEffect(info("fx_whole", -1, -1));
    manager_->update();
    ASSERT_TRUE(manager_->hasEngineEffect(h));
    auto* engine = static_cast<effect_test::RecordingEffect*>(fx::getEngineEffect(h));
    // Creating the effect may already have written its matrix, so the check compares with this
    // count and not with zero.
    const int writes = engine->matrixWrites;
    const fx::Matrix44 moved = effect_test::translation(1.0f, 2.0f, 3.0f);
    // Called on the test's own thread before the second one starts, so that the two can be told
    // apart.
    vireo::ThreadUtil::initialize();
    // A game thread, as "GameUpdate" is: registered, so not the main thread.
    std::thread other([&] {
        const std::uint64_t id = vireo::ThreadUtil::getCurrentThreadId();
        vireo::ThreadUtil::registerThread(id);
        fx::setEffectMatrix(h, moved, false);
        vireo::ThreadUtil::unregisterThread(id);
    });
    // Joining first means that the reads below cannot race with the other thread's call.
    other.join();
    EXPECT_EQ(engine->matrixWrites, writes) << "not at once from another thread";
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {{EffectManager::kCmdMatrix, h}};
    // The change waits in the queue as a single command and would reach the engine effect on the
    // next update.
    EXPECT_EQ(drain(), expected);
}

TEST_F(EffectApiTest, MoveEffectMatrixReachesTheEngineEffectAtOnceFromAnyThread) {
    const std::int32_t h = fx::playEffect(info("fx_whole", -1, -1));
    manager_->update();
    auto* engine = static_cast<effect_test::RecordingEffect*>(fx::getEngineEffect(h));
    ASSERT_NE(engine, nullptr);
    const fx::Matrix44 moved = effect_test::translation(4.0f, 5.0f, 6.0f);
    vireo::ThreadUtil::initialize();
    std::thread other([&] {
        const std::uint64_t id = vireo::ThreadUtil::getCurrentThreadId();
        vireo::ThreadUtil::registerThread(id);
        // Unlike setEffectMatrix in the test before, this call bypasses the queue, so the engine
        // effect sees it without another update.
        fx::moveEffectMatrix(h, moved);
        vireo::ThreadUtil::unregisterThread(id);
    });
    other.join();
    ASSERT_EQ(engine->moves.size(), 1u);
    // The fourth row holds the translation, so its z is the 6 of (4, 5, 6).
    EXPECT_EQ(engine->moves[0][3].z, 6.0f);
    EXPECT_TRUE(drain().empty()) << "nothing queued";
    // Not yet created, or gone: nothing to move.
    const std::int32_t pending = fx::playEffect(info("fx_whole", -1, -1));
    // No update has run since this play, so the effect exists without an engine effect and the
    // move is dropped. It is not kept for later.
    fx::moveEffectMatrix(pending, moved);
    fx::moveEffectMatrix(-1, moved);
    EXPECT_EQ(engine->moves.size(), 1u);
}

TEST_F(EffectApiTest, FinishingByResourceMatchesNameAndLeafOnTheOwnerOrTheRegisteredActor) {
    namespace FwSO = Varn::Kiva::Engine::Fw::SceneObject;
    const std::int32_t object = 0x80008;
    FwSO::Actor part0("body", 1, nullptr);
    // This record is what ties the actor to the scene object: the finish call gets from the actor
    // to the handle through the services.
    scene_.owners[&part0] = {object, 0};
    // Each of the next three effects differs from this one in a single point: the leaf, the name
    // or the object. A match that ignored one of them would show up as an extra command.
    const std::int32_t match = fx::playEffect(info("fx_a", 3, object, 0));
    const std::int32_t otherLeaf = fx::playEffect(info("fx_a", 4, object, 0));
    const std::int32_t otherName = fx::playEffect(info("fx_b", 3, object, 0));
    const std::int32_t otherObject = fx::playEffect(info("fx_a", 3, 0x90009, 0));
    // An engine actor of kind 2 is matched by the actor its effects were registered for.
    FwSO::Actor effectActor("vfx", 2, nullptr);
    FwSO::Actor otherActor("vfx2", 2, nullptr);
    // A registered effect brings its engine effect along instead of having one made by the update.
    // The second registration uses the same resource name, so only the actor tells the two apart.
    const std::int32_t registered =
        fx::registerActorEffect(factory_.make(), &effectActor, FixedName::fromText("fx_a"));
    fx::registerActorEffect(factory_.make(), &otherActor, FixedName::fromText("fx_a"));
    manager_->update();
    ASSERT_TRUE(manager_->hasEngineEffect(match) && manager_->hasEngineEffect(otherLeaf) &&
                manager_->hasEngineEffect(otherName) && manager_->hasEngineEffect(otherObject));
    // Empties the queue, so the lists below hold finish commands only.
    drain();

    fx::finishActorEffectsByResource(FixedName::fromText("fx_a"), 3, &part0);
    const std::vector<std::pair<std::uint32_t, std::int32_t>> byOwner = {{EffectManager::kCmdFinish, match}};
    EXPECT_EQ(drain(), byOwner);
    // Leaf -1 matches the registered effect, which was given a name but no leaf.
    fx::finishActorEffectsByResource(FixedName::fromText("fx_a"), -1, &effectActor);
    const std::vector<std::pair<std::uint32_t, std::int32_t>> byActor = {{EffectManager::kCmdFinish, registered}};
    EXPECT_EQ(drain(), byActor);
    // An actor without an owner record, and no actor: nothing.
    FwSO::Actor loose("loose", 1, nullptr);
    // The services answer -1 for this actor. That must end the search and not be compared with
    // effects that have no object.
    fx::finishActorEffectsByResource(FixedName::fromText("fx_a"), 3, &loose);
    fx::finishActorEffectsByResource(FixedName::fromText("fx_a"), 3, nullptr);
    EXPECT_TRUE(drain().empty());
}

TEST_F(EffectApiTest, TheActorsModelTagIsQueuedOnlyWhenItCarriesOne) {
    const std::int32_t h = fx::playEffect(info("fx_whole", -1, -1));
    // Drops the creation, so that only tag commands can show up below.
    drain();
    scene_.tags[0xA000A] = 0x55;
    // The scene lists a tag for 0xA000A only, so this handle reads as zero.
    fx::setEffectTagFromActor(h, 0xB000B);  // no tag
    EXPECT_TRUE(drain().empty());
    fx::setEffectTagFromActor(h, 0xA000A);
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {{EffectManager::kCmdLinkValue, h}};
    EXPECT_EQ(drain(), expected);
    // The actor does carry a tag here; the missing effect is what stops the call.
    fx::setEffectTagFromActor(-1, 0xA000A);
    EXPECT_TRUE(drain().empty());
}

// The callbacks are empty because the test compares only the stored pointer and the flag.
class Listener final : public fx::ISimpleEffectListener {
public:
    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect*, std::int32_t) override {}
    void onEffectFinished(IEffect*, std::int32_t) override {}
};

TEST_F(EffectApiTest, ListenersAreSetAndClearedAtOnceAndAnEndedEffectLeavesNothingToDo) {
    Listener listener;
    const std::int32_t h = fx::playEffect(info("fx_whole", -1, -1));
    fx::setEffectListener(h, nullptr);
    EXPECT_EQ(manager_->findEffect(h)->getListener(), nullptr) << "a null listener sets nothing";
    fx::setEffectListener(h, &listener);
    EXPECT_EQ(manager_->findEffect(h)->getListener(), &listener);
    // The pointer and the flag have to change together, both here and when the listener is
    // cleared.
    EXPECT_TRUE(manager_->findEffect(h)->getFlags() & EffectManager::kFlagHasListener);
    fx::clearEffectListener(h);
    EXPECT_EQ(manager_->findEffect(h)->getListener(), nullptr);
    EXPECT_FALSE(manager_->findEffect(h)->getFlags() & EffectManager::kFlagHasListener);
    // The destroy is only queued. The effect is gone after the update, and from then on its handle
    // is stale.
    fx::destroyEffect(h);
    manager_->update();
    EXPECT_FALSE(fx::isEffectAlive(h));
    fx::clearEffectListener(h);  // nothing to do
    fx::setEffectListener(h, &listener);
    EXPECT_EQ(fx::getEngineEffect(h), nullptr);
}

TEST_F(EffectApiTest, AtTheLimitEveryPlayAnswersMinusOneAndQueuesNothing) {
    // Filling until the first -1 finds the limit without the test having to know its number. No
    // update runs in between, so no id is given back.
    std::int32_t made = 0;
    while (manager_->addSimpleEffect(FixedName::fromText("fx_fill"), 1, 6, nullptr, 0) != -1) ++made;
    // Guards against a loop that fails on its first turn, which would make the rest pass for the
    // wrong reason.
    EXPECT_GT(made, 0);
    drain();
    EXPECT_EQ(fx::playEffect(info("fx_whole", -1, -1)), -1);
    EXPECT_EQ(fx::playEffect(info("fx_leaf", 1, -1)), -1);
    // This road queues two commands on success, so here an empty queue also shows that no bind is
    // left behind for an effect that was never made.
    EXPECT_EQ(fx::playEffect(info("fx_leaf", 1, 0x60006, 0)), -1);
    EXPECT_EQ(fx::playEffectByName("fx_name", identity_, 6, nullptr, 0), -1);
    EXPECT_TRUE(drain().empty());
}

TEST_F(EffectApiTest, RequestFlagsBecomeEffectFlagsAndCullingIsSwitchedOffByCommand) {
    fx::EffectCreateInfo i = info("fx_whole", -1, -1);
    // Request bits and effect bits are numbered differently: request 0x4, for one, becomes effect
    // flag 0x1. The check below masks out the three expected flags, so others may be set too.
    i.flags = 0x2 | 0x4 | 0x400 | 0x40;
    const std::int32_t h = fx::playEffect(i);
    const std::uint32_t flags = manager_->findEffect(h)->getFlags();
    EXPECT_EQ(flags & (0x800 | 0x1 | 0x1000), 0x800u | 0x1u | 0x1000u);
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {{EffectManager::kCmdCreate, h},
                                                                          {EffectManager::kCmdCulling, h}};
    EXPECT_EQ(drain(), expected);
}

TEST_F(EffectApiTest, ByObjectVisibilityAndHoldCommandsHonourExclusion) {
    const std::int32_t object = 0x70007;
    const std::int32_t shown = fx::playEffect(info("fx_leaf", 1, object, 0));
    fx::EffectCreateInfo excluded = info("fx_leaf", 1, object, 0);
    excluded.flags = 0x4;  // effect flag 0x1: excluded
    const std::int32_t kept = fx::playEffect(excluded);
    // Both effects get their engine effects here, and the queue is empty before the calls under
    // test.
    manager_->update();
    // The two calls by object pass over the excluded effect. The call for all effects does not, so
    // the last two hold commands name both.
    fx::setObjectEffectsActive(object, 0, 0, 0);
    fx::requestObjectEffectsRun(object, 1, 2);
    fx::requestAllEffectsRun(0, 4);
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {
        {EffectManager::kCmdActive, shown},
        {EffectManager::kCmdHoldReason, shown},
        {EffectManager::kCmdHoldReason, shown},
        {EffectManager::kCmdHoldReason, kept},
    };
    EXPECT_EQ(drain(), expected);
}

TEST(EffectApiAbsentTest, WithoutAManagerPlaysAnswerMinusOneAndChangesDoNothing) {
    ASSERT_EQ(EffectManager::getInstance(), nullptr);
    // Empties the record of plays that earlier tests may have left, so the count below belongs to
    // this test.
    fx::testing::takePlayedEffects();
    fx::EffectCreateInfo i;
    i.reset();
    i.resourceName = FixedName::fromText("fx_none");
    EXPECT_EQ(fx::playEffect(i), -1);
    // A play is recorded even when there is no manager to carry it out.
    EXPECT_EQ(fx::testing::takePlayedEffects().size(), 1u);
    // Without a manager no handle can be valid, so these calls must return without looking for the
    // effect.
    fx::destroyEffect(1);
    fx::setEffectTimer(1, 10);
    EXPECT_FALSE(fx::isEffectAlive(1));
    EXPECT_EQ(fx::getEngineEffect(1), nullptr);
}

// Four threads play, change and destroy their own effects while the main thread runs the
// frame; every effect they made is created once and destroyed once.
TEST_F(EffectApiTest, ApiCallsFromFourThreadsDuringTheFrameLoseNoCommand) {
    // 4 threads with 50 plays each give 200, the number the main loop waits for.
    constexpr int kThreads = 4, kPerThread = 50;
    std::atomic<int> played{0};
    // Lets the threads stop early if the deadline passes, so that the joins do not wait for the
    // remaining plays.
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int n = 0; n < kPerThread && !stop.load(); ++n) {
                const std::int32_t h = fx::playEffect(info("fx_thread", -1, -1));
                // A refused play uses up its turn and is not counted. The total then stays below
                // 200, the main loop runs to its deadline and the check on the count fails.
                if (h == -1) continue;
                ++played;
                fx::setEffectColor(h, 1.0f, 0.5f, 0.25f, 1.0f);
                fx::setEffectTimer(h, 100);
                // Each effect is handled by the thread that made it, so its own commands are
                // queued in a fixed order, however the threads mix.
                fx::destroyEffect(h);
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::int32_t step = 10000;
    while (played.load() < kThreads * kPerThread && std::chrono::steady_clock::now() < deadline) {
        manager_->update();
        manager_->postUpdate(step);
    }
    // Set before the joins, since the threads look at it before each play.
    stop.store(true);
    for (std::thread& t : threads) t.join();
    // A play is counted before its destroy is queued, so the loop above can end with commands
    // still on their way. After the joins nothing new can arrive, and these updates run what is
    // left.
    manager_->update();
    manager_->update();
    EXPECT_EQ(played.load(), kThreads * kPerThread);
    EXPECT_EQ(manager_->countSimpleEffects(), 0);
    EXPECT_EQ(manager_->countQueued(), 0);
    // A destroy queued before its create has run leaves the create nothing to make, so at
    // most one engine effect per play.
    EXPECT_LE(static_cast<int>(factory_.made.size()), played.load());
    // A second release would mean that the same engine effect had been given up twice.
    for (const effect_test::RecordingEffect& e : factory_.made) EXPECT_LE(e.releases.size(), 1u);
}

}  // namespace

namespace {

TEST_F(EffectApiTest, APostEffectFadeIsQueuedAndReachesTheControllerOnTheUpdate) {
    namespace G = Varn::Kiva::Engine::Fw::Framework::Graphics;
    // The controller is shared by the whole program, so the duration is set to zero first.
    // Otherwise a value left by another test could hide the change.
    G::PostEffectController::GetInstance().startTransition(0);
    fx::startPostEffectFade("fade", 150000, 3);
    EXPECT_EQ(manager_->countQueued(), 1);
    // Still zero: queueing the fade does not touch the controller.
    EXPECT_EQ(G::PostEffectController::GetInstance().durationSeconds(), 0.0f);
    manager_->update();
    // 150000 ticks come out as 0.5 seconds, which is 300000 ticks to the second.
    EXPECT_FLOAT_EQ(G::PostEffectController::GetInstance().durationSeconds(), 0.5f);
    // The chain draws no transitions yet: nobody is kept waiting on one.
    EXPECT_FALSE(fx::isPostEffectFading());
}

}  // namespace
