// Trigger sources: bindings in bind order with their callback uses and the scene's event
// lists, removal by callback and event (and the callback's deletion through command 6),
// firing into the callback ring, element bindings, the world's creation event, and the
// bindings an object lets go of when it is deleted.
#include "../SceneFixture.h"

#include <app/common/scene/core/SceneCommand.h>

#include <vector>

namespace vireo::scene::test {
namespace {

// Keeps every invocation: (source, event, user value, value A's first word).
class JournalCallback : public SceneCallback {
public:
    struct Call {
        std::int32_t source, event, value, first;
        // The default comparison lets a test check a whole vector of calls at once, and so their
        // number and order too.
        bool operator==(const Call&) const = default;
    };
    // The second value is not recorded, so no test here can tell what was passed in it.
    std::int32_t invoke(std::int32_t object, std::int32_t code, std::int32_t value, const SceneValue16& first,
                        const SceneValue16&) override {
        calls.push_back({object, code, value, first.asInt()});
        return 0;
    }
    std::vector<Call> calls;
};

class SceneTriggerSourceTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        actor_ = scene_->createObject(kSceneObjectActor);
    }
    SceneObject* actor() { return scene_->findObject(actor_); }
    // Keeps the order of the list, so a comparison with an expected vector checks both which
    // commands wait and their order.
    std::vector<std::int32_t> listed(std::int32_t list) {
        std::vector<std::int32_t> ids;
        for (const SceneCommand& c : scene_->listedCommands(list)) ids.push_back(c.id);
        return ids;
    }
    std::int32_t actor_ = -1;
};

using SceneTriggerSourceDeathTest = SceneTriggerSourceTest;

TEST_F(SceneTriggerSourceTest, FindTriggerOnASourceWithoutBindingsGivesMinusOneAndZero) {
    // Both start at 7 so that the check proves they are written even when the search fails, and
    // not merely left alone.
    std::int32_t callback = 7, value = 7;
    EXPECT_FALSE(scene_->findActor(actor_)->findTrigger(&callback, 17, &value));
    EXPECT_EQ(callback, -1);
    EXPECT_EQ(value, 0);
}

TEST_F(SceneTriggerSourceTest, FindTriggerGivesTheFirstBindingOfTheEvent) {
    JournalCallback a, b;
    actor()->addTrigger(a.id(), 9, 1, 1);
    actor()->addTrigger(b.id(), 17, 2, 1);
    actor()->addTrigger(a.id(), 17, 3, 1);
    std::int32_t callback = -1, value = 0;
    // The event 9 binding is passed over, and of the two for event 17 the one bound first wins:
    // callback b with value 2, not a with 3.
    EXPECT_TRUE(scene_->findActor(actor_)->findTrigger(&callback, 17, &value));
    EXPECT_EQ(callback, b.id());
    EXPECT_EQ(value, 2);
    // The callbacks are locals of the test, so their bindings are removed before they go out of
    // scope. Several tests below end the same way for this reason.
    actor()->removeTrigger(a.id(), 9, 1, 0);
    actor()->removeTrigger(a.id(), 17, 1, 0);
    actor()->removeTrigger(b.id(), 17, 1, 0);
}

TEST_F(SceneTriggerSourceTest, OneCallbackBoundTwiceIsRemovedTwiceWithTwoUsesTakenOff) {
    JournalCallback callback;
    actor()->addTrigger(callback.id(), 18, 1, 1);
    actor()->addTrigger(callback.id(), 18, 2, 1);
    // Uses are counted per binding, not per callback, and the event's list grows by one for each
    // binding as well.
    EXPECT_EQ(callback.useCount.load(), 2);
    EXPECT_EQ(scene_->linkCount(18), 2);

    // One call takes off both bindings although their values, 1 and 2, differ: the value plays no
    // part in the match.
    EXPECT_TRUE(actor()->removeTrigger(callback.id(), 18, 1, 0));
    EXPECT_EQ(callback.useCount.load(), 0);
    EXPECT_EQ(scene_->linkCount(18), 0);
    EXPECT_TRUE(scene_->findActor(actor_)->bindings().empty());
    EXPECT_FALSE(actor()->removeTrigger(callback.id(), 18, 1, 0));  // nothing left
    EXPECT_TRUE(listed(0).empty());  // a callback of our own: not the scene's to delete
}

TEST_F(SceneTriggerSourceTest, RemovalMatchesCallbackAndEventOnly) {
    JournalCallback a, b;
    actor()->addTrigger(a.id(), 5, 1, 1);
    actor()->addTrigger(a.id(), 6, 1, 1);
    actor()->addTrigger(b.id(), 5, 1, 1);
    EXPECT_TRUE(actor()->removeTrigger(a.id(), 5, 1, 0));
    // A reference to the actor's own list, read before the removals at the end change it. The two
    // bindings that stay keep their bind order.
    const auto& left = scene_->findActor(actor_)->bindings();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].event, 6);
    EXPECT_EQ(left[1].callback, b.id());
    EXPECT_EQ(a.useCount.load(), 1);
    EXPECT_EQ(b.useCount.load(), 1);
    EXPECT_EQ(scene_->linkCount(5), 1);
    actor()->removeTrigger(a.id(), 6, 1, 0);
    actor()->removeTrigger(b.id(), 5, 1, 0);
}

TEST_F(SceneTriggerSourceTest, EventMinusOneBindsAndRemovesWithoutTouchingTheEventLists) {
    JournalCallback callback;
    actor()->addTrigger(callback.id(), -1, 4, 1);
    actor()->addTrigger(callback.id(), 3, 4, 1);
    std::int32_t lists = 0;
    // Two bindings were made but the sum over all lists is 1, so the one for event -1 is on none
    // of them.
    for (std::int32_t e = 0; e < Scene::kLinkLists; ++e) lists += scene_->linkCount(e);
    EXPECT_EQ(lists, 1);
    // For removal, -1 matches only a binding made with -1. It is not a wildcard, as the event 3
    // binding keeps its list entry and its use.
    EXPECT_TRUE(actor()->removeTrigger(callback.id(), -1, 1, 0));
    EXPECT_EQ(scene_->linkCount(3), 1);
    EXPECT_EQ(callback.useCount.load(), 1);
    actor()->removeTrigger(callback.id(), 3, 1, 0);
}

TEST_F(SceneTriggerSourceTest, ACallbackLeftWithoutUsesIsDeletedThroughCommandSixWhenItMayGo) {
    struct Case {
        std::uint32_t flags;
        std::int32_t force;
        bool deleted;
    };
    // Without force, a callback goes only if DeleteOnRelease is set and Keep is not. With force it
    // goes as well when no flag is set or when both are, but Keep alone still holds it back.
    const Case cases[] = {
        {SceneCallback::kFlagDeleteOnRelease, 0, true},
        {SceneCallback::kFlagDeleteOnRelease | SceneCallback::kFlagKeep, 0, false},
        {0, 0, false},
        {0, 1, true},
        {SceneCallback::kFlagDeleteOnRelease | SceneCallback::kFlagKeep, 1, true},  // the scene's, released
        {SceneCallback::kFlagKeep, 1, false},  // its owner's: only the owner deletes it
    };
    for (const Case& c : cases) {
        // Made on the heap because the scene deletes it in some of the cases. The id is copied out
        // first, as the pointer may not be used after the command pass.
        auto* callback = new JournalCallback;
        callback->flags = c.flags;
        const std::int32_t id = callback->id();
        actor()->addTrigger(id, 12, 0, 1);
        actor()->addTrigger(id, 13, 0, 1);
        actor()->removeTrigger(id, 12, 1, c.force);
        EXPECT_TRUE(listed(0).empty()) << c.flags;  // still one use left
        actor()->removeTrigger(id, 13, 1, c.force);
        const std::vector<SceneCommand> posted = scene_->listedCommands(0);
        // An assert and not an expect, since posted[0] is read next and must exist.
        ASSERT_EQ(posted.size(), c.deleted ? 1u : 0u) << c.flags;
        if (c.deleted) {
            EXPECT_EQ(posted[0].id, 6);
            EXPECT_EQ(posted[0].arg(0), id);
            EXPECT_EQ(posted[0].arg(1), 1);
        }
        scene_->runMainCommandLists();
        // Removing the last binding only posts the command, and the callback is gone after the
        // pass that runs it. It is looked up by id, which works whether or not the object still
        // exists.
        EXPECT_EQ(scene_->findCallback(id) == nullptr, c.deleted) << c.flags;
        // The scene has left this one alone, so the test has to free it.
        if (!c.deleted) delete callback;
    }
}

TEST_F(SceneTriggerSourceTest, ThreeMatchingBindingsQueueThreeRecordsInBindOrderRunAfterTheCommandPass) {
    JournalCallback callback;
    actor()->addTrigger(callback.id(), 17, 1, 1);
    actor()->addTrigger(callback.id(), 27, 9, 1);
    actor()->addTrigger(callback.id(), 17, 2, 1);
    actor()->addTrigger(callback.id(), 17, 3, 1);
    // Of the four bindings, the three for event 17 each queue a record with their own value 1, 2
    // or 3 and the same 55. The binding for event 27 queues nothing.
    actor()->fireTriggerEvent(17, SceneValue16::ofInt(55), SceneValue16{});
    EXPECT_EQ(scene_->pendingCallbackRequests(), 3);
    EXPECT_TRUE(callback.calls.empty());  // nothing runs while firing
    scene_->runMainCommandLists();
    const std::vector<JournalCallback::Call> expected = {
        {actor_, 17, 1, 55}, {actor_, 17, 2, 55}, {actor_, 17, 3, 55}};
    EXPECT_EQ(callback.calls, expected);
    // Two calls are enough for four bindings, as the one for event 17 takes off all three at once.
    for (std::int32_t e : {17, 27}) actor()->removeTrigger(callback.id(), e, 1, 0);
}

TEST_F(SceneTriggerSourceTest, TheTriggerCommandsBindFireAndRemove) {
    JournalCallback callback;
    // Posts one command and runs a full pass, so every call below sees the finished effect of the
    // one before, delivered callbacks included.
    auto run = [&](std::int32_t id, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d = 0) {
        scene_->post(0, false, id, SceneValue16::ofInt(a), SceneValue16::ofInt(b), SceneValue16::ofInt(c),
                     SceneValue16::ofInt(d));
        scene_->runMainCommandLists();
    };
    // The arguments are object, callback, event and the binding's value. Commands 31 and 28 take
    // theirs in other orders: object, event, fired value for 31, and object, callback, event for
    // 28.
    run(25, actor_, callback.id(), 19, 4);
    run(31, actor_, 19, 66);  // fired in one pass, delivered after it
    run(28, actor_, callback.id(), 19);
    run(31, actor_, 19, 67);
    // Only the first firing is in the journal, with the bound value 4 and the fired 66. The 67
    // came after the removal and found no binding.
    EXPECT_EQ(callback.calls, (std::vector<JournalCallback::Call>{{actor_, 19, 4, 66}}));
    EXPECT_EQ(callback.useCount.load(), 0);
}

// The scene holds one world (a second is refused by its type table), so only the world's own
// creation is the case without event 0.
TEST_F(SceneTriggerSourceTest, CreatingAnActorFiresEventZeroOnTheWorldWithItsHandle) {
    JournalCallback callback;
    // Bound on the root object, not on the new one, so the source in the journal is the root's
    // handle and the created object's handle arrives as the first value.
    scene_->rootObject()->addTrigger(callback.id(), 0, 8, 1);
    const std::int32_t made = scene_->createObject(kSceneObjectActor);
    scene_->processCallbackRequests();
    ASSERT_EQ(callback.calls.size(), 1u);
    EXPECT_EQ(callback.calls[0], (JournalCallback::Call{scene_->rootObject()->handle(), 0, 8, made}));
    scene_->createObject(kSceneObjectNull);
    scene_->processCallbackRequests();
    // The count goes from 1 to 2, so creating a null object fires the event on the world just as
    // an actor does.
    EXPECT_EQ(callback.calls.size(), 2u);
    scene_->rootObject()->removeTrigger(callback.id(), 0, 1, 0);
}

TEST_F(SceneTriggerSourceTest, ElementBindingsFireOnlyThroughTheirElementAndTheLastEventReleasesIt) {
    JournalCallback callback;
    const std::int32_t element = scene_->createElement(kSceneElementCallback, actor_);
    auto* watch = scene_->findElement(element)->asCallback();
    ASSERT_NE(watch, nullptr);
    watch->watch(callback.id(), -1, 1.0f);
    actor()->addElementTrigger(callback.id(), element, 21, 5, 1);
    actor()->addElementTrigger(callback.id(), element, 22, 5, 1);
    // A plain binding for the same callback and event as the first element binding, but with value
    // 6 instead of 5, so the journal can tell which of them fired.
    actor()->addTrigger(callback.id(), 21, 6, 1);
    // Only the two element bindings, for events 21 and 22, are counted. The plain one does not
    // enable anything on the element.
    EXPECT_EQ(watch->enabledEventCount(), 2);

    actor()->fireElementTrigger(21, element, SceneValue16{}, SceneValue16{});
    // A different element number matches no binding, so this call adds nothing. The journal ends
    // up with the single call of value 5.
    actor()->fireElementTrigger(21, element + 1, SceneValue16{}, SceneValue16{});
    scene_->processCallbackRequests();
    EXPECT_EQ(callback.calls, (std::vector<JournalCallback::Call>{{actor_, 21, 5, 0}}));

    actor()->removeTrigger(callback.id(), 22, 1, 0);
    EXPECT_EQ(watch->enabledEventCount(), 1);
    // Event 21 is still enabled on the element, so nothing has been posted yet.
    EXPECT_TRUE(listed(0).empty());
    // Takes off the plain binding and the element's binding for event 21 together. That leaves the
    // element with no event, which posts command 3, and the next pass removes the element.
    actor()->removeTrigger(callback.id(), 21, 1, 0);  // the element's last event
    EXPECT_EQ(listed(0), (std::vector<std::int32_t>{3}));
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findElement(element), nullptr);
}

TEST_F(SceneTriggerSourceTest, ADeletedObjectLetsGoOfItsBindings) {
    JournalCallback callback;
    actor()->addTrigger(callback.id(), 17, 0, 1);
    actor()->addTrigger(callback.id(), 18, 0, 1);
    EXPECT_EQ(callback.useCount.load(), 2);
    // The test removes no binding itself: the uses and the entries in both event lists must be
    // given back by the deletion, checked once the pass has run.
    scene_->deleteObject(actor_);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findObject(actor_), nullptr);
    EXPECT_EQ(callback.useCount.load(), 0);
    EXPECT_EQ(scene_->linkCount(17) + scene_->linkCount(18), 0);
}

TEST_F(SceneTriggerSourceTest, AScriptTriggerMakesACallbackTheSceneDeletesWithItsLastBinding) {
    std::int32_t id = -1;
    // The id is an output, and it is the only hold the test has on the new callback. The test
    // never deletes it, as the scene does so after the last binding is gone.
    actor()->addScriptTrigger(&id, SceneValue16::ofName(name("onTouch")), 17, 3);
    SceneCallback* made = scene_->findCallback(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->useCount.load(), 1);
    // Force is 0 here, so the deletion that follows rests on how the callback was set up by
    // addScriptTrigger and not on this call.
    actor()->removeTrigger(id, 17, 1, 0);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findCallback(id), nullptr);
}

TEST_F(SceneTriggerSourceDeathTest, BindingACallbackTheSceneDoesNotKnowStops) {
    // The id belongs to no callback the scene has registered. Binding it ends the process instead
    // of returning an error, so callers must pass a live id.
    EXPECT_DEATH(actor()->addTrigger(0x7fff00ff, 17, 0, 1), "does not know");
}

TEST_F(SceneTriggerSourceDeathTest, The1024thPendingInvocationStops) {
    JournalCallback callback;
    actor()->addTrigger(callback.id(), 17, 0, 1);
    // 1023 waiting invocations are the most that fit. Nothing in the loop processes them, so each
    // call adds exactly one.
    for (std::int32_t i = 0; i < 1023; ++i) actor()->fireTriggerEvent(17, SceneValue16{}, SceneValue16{});
    EXPECT_EQ(scene_->pendingCallbackRequests(), 1023);
    // The stop happens in a child process, so this one still holds its 1023 records.
    EXPECT_DEATH(actor()->fireTriggerEvent(17, SceneValue16{}, SceneValue16{}), "ring is full");
    // The waiting records refer to a callback that is local to the test, so they are run before it
    // is unbound and goes out of scope.
    scene_->processCallbackRequests();
    actor()->removeTrigger(callback.id(), 17, 1, 0);
}

}  // namespace
}  // namespace vireo::scene::test
