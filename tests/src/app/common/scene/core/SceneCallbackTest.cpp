// Scene callbacks: registration and its ids, use counts, the object bindings and their
// detaching, removal requests, the script kind and stored ids.
#include "../SceneFixture.h"

#include <app/common/scene/core/SceneCommand.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace vireo::scene::test {
namespace {

// Exercises the callback life cycle on a live scene: constructing a callback registers it,
// triggers on actors bind to its id and raise its use count, and fired or posted events queue
// requests that processCallbackRequests delivers later. Removal is deferred in the same way:
// detaching bindings or posting command 6 leads to a deletion that runMainCommandLists carries
// out. An id holds a slot in its low 16 bits and a generation above them, so 0x20003 names slot 3;
// slotOf drops the generation so that a test can tell a reused slot from a reused id. The script
// fixture adds a caller double that records what a script callback would run.
constexpr std::int32_t slotOf(std::int32_t id) { return id & 0xffff; }

class SceneCallbackTest : public SceneTest {
protected:
    // An actor holding the callback for the event with the value, as command 25 binds it.
    std::int32_t holder(std::int32_t callback, std::int32_t event, std::int32_t value) {
        const std::int32_t actor = scene_->createObject(kSceneObjectActor);
        scene_->findObject(actor)->addTrigger(callback, event, value, 0);
        return actor;
    }
    // The count takes an event and no callback id, so links from different actors and callbacks
    // add up. Exact comparisons therefore need events that nothing else in the test binds.
    std::int32_t bindingsOf(std::int32_t event) { return scene_->linkCount(event); }
};

using SceneCallbackDeathTest = SceneCallbackTest;

// A plain TEST rather than a fixture test, because the fixture would bring a scene with it. The
// assertion guards that precondition: with an instance present the constructor would register the
// callback and the id would not be -1.
TEST(SceneCallbackNoScene, ACallbackMadeWithoutASceneHasNoId) {
    ASSERT_EQ(Scene::getInstance(), nullptr);
    SceneCallbackObjectNull callback;
    EXPECT_EQ(callback.id(), -1);
    EXPECT_EQ(callback.useCount.load(), 0);
    EXPECT_EQ(callback.flags, 0u);
}

TEST_F(SceneCallbackTest, MakingRegistersAndDestroyingUnregisters) {
    auto* callback = new SceneCallbackObjectNull;
    const std::int32_t id = callback->id();
    // Asserted, since the lookups below mean nothing for -1, the id of an unregistered callback.
    ASSERT_NE(id, -1);
    EXPECT_EQ(scene_->findCallback(id), callback);
    EXPECT_EQ(scene_->addCallback(callback), id);  // no second slot
    EXPECT_EQ(scene_->callbackCount(), 1);
    delete callback;
    EXPECT_EQ(scene_->findCallback(id), nullptr);
    EXPECT_EQ(scene_->callbackCount(), 0);
}

// The steps are ordered so that a request, a destructor and a live callback all refer to one slot,
// with two different generations in play.
TEST_F(SceneCallbackTest, AReusedSlotKeepsItsNewCallbackAndStaleRequestsNeverReachIt) {
    auto* first = new RecordingCallback;
    const std::int32_t old = first->id();
    // Queued while first is still registered, so the request carries the old id and is waiting
    // when the slot changes hands.
    scene_->postCallbackRequest(old, 1, 7, 0, {}, {});
    ASSERT_TRUE(scene_->removeCallback(old));  // the slot is free while first still lives
    RecordingCallback second;
    // If the slot were not reused, the checks below would pass without testing anything, hence the
    // assertion.
    ASSERT_EQ(slotOf(second.id()), slotOf(old));
    ASSERT_NE(second.id(), old);  // another generation
    // The destructor runs with an id whose slot has a new occupant. Clearing by slot number alone
    // would unregister second here.
    delete first;  // its slot now belongs to second
    EXPECT_EQ(scene_->findCallback(second.id()), &second);
    // Delivery has to match the whole id. With slot 3, for example, 0x00003 and 0x10003 agree in
    // the low 16 bits, and comparing the slot alone would hand the old request to second.
    scene_->processCallbackRequests();
    EXPECT_TRUE(second.seen.empty());
    EXPECT_EQ(scene_->pendingCallbackRequests(), 0);
    scene_->removeCallback(second.id());
}

TEST_F(SceneCallbackTest, RequestsOfADestroyedCallbackAreDroppedAtDelivery) {
    auto* callback = new RecordingCallback;
    for (std::int32_t i = 0; i < 3; ++i) scene_->postCallbackRequest(callback->id(), 1, 7, i, {}, {});
    // The three requests refer to the callback by id, not by pointer, so they may outlive it in
    // the queue. The callback made next may get the freed slot and still must not see them.
    delete callback;
    RecordingCallback other;
    scene_->processCallbackRequests();
    EXPECT_EQ(scene_->pendingCallbackRequests(), 0);
    EXPECT_TRUE(other.seen.empty());
    scene_->removeCallback(other.id());
}

// Every addUse is paired with a releaseUse, so whatever the interleaving of up to 8 x 20000 pairs
// the count must end at 0. A counter that lost updates would leave a remainder.
TEST_F(SceneCallbackTest, UseCountsFromEightThreadsEndAtZero) {
    SceneCallbackObjectNull callback;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // The stop flag is read between pairs, never between addUse and releaseUse, so a
            // thread that stops early leaves no use behind.
            for (int i = 0; i < 20000 && !stop.load(); ++i) {
                callback.addUse();
                callback.releaseUse();
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The count may pass through 0 between two pairs, which is enough to leave this loop. The
    // deciding check therefore stands after the joins, when no thread can change the count any
    // more.
    while (std::chrono::steady_clock::now() < deadline && callback.useCount.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    // The threads capture callback and stop by reference, so they must have ended before either
    // goes out of scope.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(callback.useCount.load(), 0);
    scene_->removeCallback(callback.id());
}

TEST_F(SceneCallbackTest, BindingsHoldUsesAndDetachingWithForceRemovesTheCallback) {
    auto* callback = new RecordingCallback;
    const std::int32_t id = callback->id();
    const std::int32_t a = holder(id, 5, 77);
    const std::int32_t b = holder(id, 9, 78);
    // Actor b now holds two bindings and actor a one: events 5, 9 and 5 give three uses, two links
    // for event 5 and one for event 9.
    scene_->findObject(b)->addTrigger(id, 5, 78, 0);
    EXPECT_EQ(callback->useCount.load(), 3);
    EXPECT_EQ(bindingsOf(5), 2);
    EXPECT_EQ(bindingsOf(9), 1);

    // The answer is 0 when bindings had to be taken off; a callback that nobody holds gives 1, as
    // the unheld case further down shows.
    EXPECT_EQ(scene_->detachCallbackObjects(id, true), 0);
    std::int32_t found = -1, value = 0;
    EXPECT_FALSE(scene_->findActor(a)->findTrigger(&found, 5, &value));
    EXPECT_FALSE(scene_->findActor(b)->findTrigger(&found, 9, &value));
    EXPECT_EQ(callback->useCount.load(), 0);
    EXPECT_EQ(bindingsOf(5), 0);
    EXPECT_EQ(bindingsOf(9), 0);
    // The last binding to go posts command 6 (id, 1) once; its pass requests the removal.
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 6);
    EXPECT_EQ(posted[0].arg(1), 1);
    // The use count is still read after the detaching, so the deletion has to wait for this run.
    // The raw pointer must not be used afterwards.
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findCallback(id), nullptr);
}

// Each case gives the callback one holder, so the unforced detach takes the count from 1 to 0 and
// the flags alone decide what follows.
TEST_F(SceneCallbackTest, WithoutForceOnlyTheDeleteBitWithoutKeepRequestsRemoval) {
    struct Case {
        std::uint32_t flags;
        bool removed;
    };
    const Case cases[] = {{0, false}, {SceneCallback::kFlagDeleteOnRelease, true},
                          {SceneCallback::kFlagDeleteOnRelease | SceneCallback::kFlagKeep, false},
                          {SceneCallback::kFlagKeep, false}};
    for (const Case& c : cases) {
        auto* callback = new RecordingCallback;
        callback->flags = c.flags;
        const std::int32_t id = callback->id();
        holder(id, 3, 1);
        // Compared as a difference, so a case does not depend on what already stands in list 0.
        const std::int32_t before = scene_->commandListCount(0);
        scene_->detachCallbackObjects(id, false);
        EXPECT_EQ(callback->useCount.load(), 0) << c.flags;
        EXPECT_EQ(scene_->commandListCount(0) - before, c.removed ? 1 : 0) << c.flags;
        scene_->runMainCommandLists();
        EXPECT_EQ(scene_->findCallback(id) == nullptr, c.removed) << c.flags;
        // A removed callback was already deleted by the run above, and deleting it again would
        // free it twice. The others still belong to the test and would stay registered into the
        // next case.
        if (!c.removed && !(c.flags & SceneCallback::kFlagOwnedByScene)) delete callback;
    }
}

TEST_F(SceneCallbackTest, ForcedDetachOfAnUnheldCallbackPostsItsRemovalOnce) {
    auto* callback = new RecordingCallback;
    const std::int32_t id = callback->id();
    EXPECT_EQ(scene_->detachCallbackObjects(id, true), 1);
    EXPECT_EQ(scene_->commandListCount(0), 1);
    // Repeated detaches, forced or not, and a direct removal request must all leave the list at
    // one command. A second one would ask for the removal of a callback that the first has already
    // deleted.
    EXPECT_EQ(scene_->detachCallbackObjects(id, true), 1);  // removal already requested
    scene_->requestCallbackRemove(id);
    EXPECT_EQ(scene_->commandListCount(0), 1);
    EXPECT_EQ(scene_->detachCallbackObjects(id, false), 1);
    EXPECT_EQ(scene_->commandListCount(0), 1);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findCallback(id), nullptr);
    EXPECT_EQ(scene_->detachCallbackObjects(id, true), 1);  // gone: nothing to post
    EXPECT_EQ(scene_->commandListCount(0), 0);
}

TEST_F(SceneCallbackTest, CommandSixWithoutItsFlagDetachesEveryHolder) {
    auto* callback = new RecordingCallback;
    const std::int32_t id = callback->id();
    holder(id, 4, 2);
    holder(id, 4, 3);
    // The second argument picks the path: 1, as the last binding posts it, goes on to the removal,
    // while 0 first takes the holders off. One run covers both stages, since neither links nor
    // callback are left after it.
    scene_->post(0, false, 6, SceneValue16::ofInt(id), SceneValue16::ofInt(0));
    scene_->runMainCommandLists();
    EXPECT_EQ(bindingsOf(4), 0);
    EXPECT_EQ(scene_->findCallback(id), nullptr);
}

TEST_F(SceneCallbackTest, AForcedReleaseLeavesACallbackKeptByItsOwnerToTheOwner) {
    // Kept by its owner (as the field keeps its player events): the scene may drop its uses,
    // never delete it.
    auto callback = std::make_unique<RecordingCallback>();
    callback->flags = SceneCallback::kFlagKeep;
    const std::int32_t id = callback->id();
    holder(id, 4, 2);
    holder(id, 5, 3);
    // The first round drops two uses. The second finds none and so takes the path that, for a
    // callback without the keep flag, posts a removal.
    for (int round = 0; round < 2; ++round) {  // held, then held by nobody
        SCOPED_TRACE(round);
        scene_->post(0, false, 6, SceneValue16::ofInt(id), SceneValue16::ofInt(0));
        scene_->runMainCommandLists();
        EXPECT_EQ(bindingsOf(4), 0);
        EXPECT_EQ(bindingsOf(5), 0);
        EXPECT_EQ(callback->useCount.load(), 0);
        EXPECT_EQ(scene_->commandListCount(0), 0);
        EXPECT_EQ(scene_->findCallback(id), callback.get());
        EXPECT_EQ(callback->flags & SceneCallback::kFlagRemoveRequested, 0u);
    }
}

TEST_F(SceneCallbackTest, FiringQueuesOneRequestPerMatchingBinding) {
    RecordingCallback callback;
    const std::int32_t actor = scene_->createObject(kSceneObjectActor);
    const std::int32_t element = scene_->createElement(kSceneElementCallback, actor);
    SceneActor* a = scene_->findActor(actor);
    a->addTrigger(callback.id(), 6, 10, 1);
    a->addElementTrigger(callback.id(), element, 6, 11, 1);
    a->addTrigger(callback.id(), 7, 12, 1);
    const SceneValue16 first = SceneValue16::ofInt(41), second = SceneValue16::ofInt(42);
    // Event 6 matches the plain trigger with value 10 and the element trigger with value 11, but
    // not the trigger on event 7. Firing for the element afterwards matches the element trigger
    // alone, which makes 2 + 1 = 3 requests.
    a->fireTriggerEvent(6, first, second);
    EXPECT_EQ(scene_->pendingCallbackRequests(), 2);
    a->fireElementTrigger(6, element, first, second);
    EXPECT_EQ(scene_->pendingCallbackRequests(), 3);
    scene_->processCallbackRequests();
    ASSERT_EQ(callback.seen.size(), 3u);
    EXPECT_EQ(callback.seen[2], std::make_pair(actor, 6));
    // Requests are delivered in the order they were posted, so the last one seen comes from the
    // element trigger and carries its value 11.
    EXPECT_EQ(callback.lastValue, 11);
    EXPECT_EQ(callback.lastFirst.asInt(), 41);
    // The bindings go before the callback, because each of them holds a use of an object on this
    // stack frame.
    a->removeTrigger(callback.id(), 6, 1, 0);
    a->removeTrigger(callback.id(), 7, 1, 0);
    scene_->removeCallback(callback.id());
}

// The script caller is a plain function pointer without a context argument, so the double has to
// keep its records in globals. SetUp clears the calls but not the answer, so a test sets the
// answer before it delivers.
std::vector<std::string> gScriptCalls;
std::int32_t gScriptAnswer = 0;
std::int32_t scriptDouble(const char* className, const char* methodName) {
    gScriptCalls.push_back(std::string(className) + "." + methodName);
    return gScriptAnswer;
}

class SceneScriptCallbackTest : public SceneCallbackTest {
protected:
    void SetUp() override {
        SceneCallbackTest::SetUp();
        gScriptCalls.clear();
        setSceneScriptCaller(&scriptDouble);
    }
    void TearDown() override {
        // Uninstalled so that later tests do not reach the double.
        setSceneScriptCaller(nullptr);
        SceneCallbackTest::TearDown();
    }
};

TEST_F(SceneScriptCallbackTest, ScriptCallbackCallsOwnerNameDotHandlerAndItsAnswerDecides) {
    const std::int32_t actor = scene_->createObject(kSceneObjectActor);
    scene_->findObject(actor)->rename(FixedName::fromText("door_a"));
    SceneCallbackObjectScript callback(actor, FixedName::fromText("onOpen"));
    // An answer other than 0 sends the request back: it stays queued and is delivered again on the
    // next pass, so the handler runs a second time. An answer of 0 completes it.
    gScriptAnswer = 1;
    scene_->postCallbackRequest(callback.id(), actor, 7, 5, SceneValue16::ofInt(1), {});
    scene_->processCallbackRequests();
    EXPECT_EQ(gScriptCalls, (std::vector<std::string>{"door_a.onOpen"}));
    EXPECT_EQ(scene_->pendingCallbackRequests(), 1);  // sent back
    EXPECT_EQ(count(screenText(), "SceneCallbackが差し戻しになりました。"), 1u);
    gScriptAnswer = 0;
    scene_->processCallbackRequests();
    EXPECT_EQ(gScriptCalls.size(), 2u);
    EXPECT_EQ(scene_->pendingCallbackRequests(), 0);
    scene_->removeCallback(callback.id());
}

TEST_F(SceneCallbackDeathTest, OrderlyStops) {
    RecordingCallback owned;
    RecordingCallback* callback = &owned;
    const std::int32_t id = callback->id();
    // This use is what makes the removal request stop. EXPECT_DEATH runs its statement in a child
    // process, so the callback and its count are unchanged here afterwards.
    callback->addUse();
    EXPECT_DEATH(scene_->requestCallbackRemove(id), "still in use");
    EXPECT_EQ(&SceneCallbackRef(id).get(), callback);
    // Adding 0x10000 keeps the slot and changes the generation, which makes a stale id for a slot
    // that is occupied.
    EXPECT_DEATH(SceneCallbackRef(id + 0x10000).get(), "no callback for the stored id");
    // One link more than the limit of 256. They are spread over 31 events, at most nine on any one
    // of them, so the limit is reached by the callback's total and not by a single event.
    for (std::int32_t i = 0; i < 257; ++i) scene_->linkCallback(id, 1000 + i, i % 31, 0);
    EXPECT_DEATH(scene_->detachCallbackObjects(id, true), "more than 256 bindings");
    callback->releaseUse();
    scene_->removeCallback(id);
}

}  // namespace
}  // namespace vireo::scene::test
