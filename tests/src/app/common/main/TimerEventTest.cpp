/*
 * Checks a timer generator that keeps pending events in 64 slots and fires the due ones from
 * update(), plus the pooled script event that makes a static script call when it fires. Time comes
 * from a manual clock owned by the fixture, so an event becomes due only when a test moves the
 * clock, and it fires only at the next update. Test events log their names and count their
 * destruction in globals, which shows both firing order and who deletes what: the generator
 * deletes a one-shot event after firing it, while others stay with their creator. The last test
 * adds events from several threads while one thread updates.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <app/common/main/ScriptStaticCall.h>
#include <app/common/main/TimerEventGenerator.h>
#include <app/common/main/TimerScriptEvent.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

using namespace vireo::time;
using vireo::main::ScriptTaskIdServer;

namespace {

// Shared by all test events and cleared in SetUp. The destruction count survives the events
// themselves, so it can be read after the generator has deleted them.
std::vector<std::string> gFired;
int gDestroyed = 0;

// The static script calls made, as (text argument's name, script id).
std::vector<std::pair<std::string, std::string>> gScriptCalls;
std::int32_t recordScriptCall(const FixedName* first, const FixedName* scriptId, const char*) {
    gScriptCalls.emplace_back(first ? first->c_str() : "", scriptId ? scriptId->c_str() : "");
    return 0;
}

// Must be created with new when it is one-shot and handed to a generator, because the generator
// deletes it after firing. The name is logged before the hook runs, so the log is right even if
// the hook schedules more events.
class Event : public ITimerEvent {
public:
    Event(std::string name, bool oneShot = true) : name_(std::move(name)), oneShot_(oneShot) {}
    ~Event() override { ++gDestroyed; }
    void onTimer(ITimerEventContextOwner* owner) override {
        gFired.push_back(name_);
        if (onFire) onFire(owner);
    }
    bool isOneShot() override { return oneShot_; }
    std::function<void(ITimerEventContextOwner*)> onFire;

private:
    std::string name_;
    bool oneShot_;
};

// Owner whose gate a test opens and closes by hand. Two contexts are the same only when they are
// the same object.
class Context : public ITimerEventContextOwner {
public:
    bool canFire() override { return open; }
    bool isSame(const ITimerEventContextOwner* context) override { return context == this; }
    bool open = true;
};

// Computed in 64 bits, because the wrap tests pass times beyond 32 bits of milliseconds and
// multiply them by 1000.
constexpr std::uint64_t msToUs(std::uint64_t ms) { return ms * 1000; }

class TimerEvents : public ::testing::Test {
protected:
    // Task ids are set up for every test here because a script event may take one when it is
    // created.
    void SetUp() override {
        vireo::main::initScriptTaskIds(0);
        vireo::initDebugLog();
        initTimerScriptEventPool();
        gFired.clear();
        gDestroyed = 0;
    }
    void TearDown() override { vireo::main::testing::resetScriptTaskIds(); }
    // Starts at 1000 ms and stands still until a test moves it, so 99 ms and 100 ms can be told
    // apart exactly.
    plat::os::testing::ManualClock clock_{msToUs(1000)};
};

}  // namespace

TEST_F(TimerEvents, DelayZeroFiresInTheSameFrameAndDelay100AfterAtLeast100Ms) {
    TimerEventGenerator generator;
    ASSERT_TRUE(generator.addEvent(0, new Event("now"), nullptr));
    ASSERT_TRUE(generator.addEvent(100, new Event("later"), nullptr));
    generator.update();
    EXPECT_EQ((std::vector<std::string>{"now"}), gFired);
    clock_.AdvanceMilliseconds(99);
    generator.update();
    EXPECT_EQ(1u, gFired.size());
    clock_.AdvanceMilliseconds(1);
    generator.update();
    EXPECT_EQ((std::vector<std::string>{"now", "later"}), gFired);
    EXPECT_EQ(2, gDestroyed);  // one-shot events are deleted after firing
    EXPECT_EQ(0u, generator.getPendingCount());
}

// Due times of 30, 10 and 20 ms are all reached by one update at 30 ms. Sorting by due time would
// give slot1, slot2, slot0, but the slots are walked from the first.
TEST_F(TimerEvents, DueEventsFireInSlotOrderNotInOrderOfDueTime) {
    TimerEventGenerator generator;
    generator.addEvent(30, new Event("slot0"), nullptr);
    generator.addEvent(10, new Event("slot1"), nullptr);
    generator.addEvent(20, new Event("slot2"), nullptr);
    clock_.AdvanceMilliseconds(30);
    generator.update();
    EXPECT_EQ((std::vector<std::string>{"slot0", "slot1", "slot2"}), gFired);
}

TEST_F(TimerEvents, OwnerThatCannotFireHoldsItsEventsBack) {
    TimerEventGenerator generator;
    Context context;
    context.open = false;
    // Not one-shot, so the pointer stays valid after firing and the test deletes it itself.
    Event* held = new Event("held", false);
    generator.addEvent(0, held, &context);
    generator.addEvent(0, new Event("free"), nullptr);
    generator.update();
    generator.update();
    EXPECT_EQ((std::vector<std::string>{"free"}), gFired);
    context.open = true;
    ITimerEventContextOwner* seen = nullptr;
    // Set only after two updates have passed the event over. The hook shows that the owner given
    // to addEvent is the one handed to onTimer.
    held->onFire = [&](ITimerEventContextOwner* owner) { seen = owner; };
    generator.update();
    EXPECT_EQ((std::vector<std::string>{"free", "held"}), gFired);
    EXPECT_EQ(&context, seen);
    EXPECT_EQ(1, gDestroyed);  // not one-shot: still the caller's
    delete held;
}

TEST_F(TimerEvents, The65thPendingEventIsRefused) {
    TimerEventGenerator generator;
    std::vector<Event*> events;
    for (int i = 0; i < 64; ++i) {
        events.push_back(new Event("e", false));
        ASSERT_TRUE(generator.addEvent(1000, events.back(), nullptr));
    }
    // A local object with delay 0: had it been accepted, the first update below would have fired
    // it, since the other 64 are due only after 1000 ms.
    Event extra("extra", false);
    EXPECT_FALSE(generator.addEvent(0, &extra, nullptr));
    EXPECT_EQ(64u, generator.getPendingCount());
    generator.update();
    EXPECT_TRUE(gFired.empty());  // the refused event never fires
    clock_.AdvanceMilliseconds(1000);
    generator.update();
    EXPECT_EQ(64u, gFired.size());
    for (Event* e : events) delete e;
}

TEST_F(TimerEvents, CancelFirstForFreesOneSlotOfThatContextWithoutFiringIt) {
    TimerEventGenerator generator;
    Context x, y;
    Event* first = new Event("x1");
    // Takes the first slot for another context, so the cancel has to look past it and match by
    // owner rather than free the first slot in use.
    generator.addEvent(0, new Event("y"), &y);
    generator.addEvent(0, first, &x);
    generator.addEvent(0, new Event("x2"), &x);
    generator.cancelFirstFor(&x);
    EXPECT_EQ(0, gDestroyed);  // not deleted either: still its creator's
    // A null context matches nothing here: the count stays at 2.
    generator.cancelFirstFor(nullptr);
    EXPECT_EQ(2u, generator.getPendingCount());
    generator.update();
    EXPECT_EQ((std::vector<std::string>{"y", "x2"}), gFired);
    delete first;
}

// The new event has delay 0 and is due at once, yet it waits for the next update, so a chain of
// such events cannot keep one update running forever. The hook belongs to the firing event, which
// is deleted only after onTimer has returned.
TEST_F(TimerEvents, AnEventMayScheduleAnotherWhileItFires) {
    TimerEventGenerator generator;
    Event* chain = new Event("first");
    chain->onFire = [&](ITimerEventContextOwner*) { generator.addEvent(0, new Event("second"), nullptr); };
    generator.addEvent(0, chain, nullptr);
    generator.update();
    EXPECT_EQ((std::vector<std::string>{"first"}), gFired);
    generator.update();
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), gFired);
}

// Each case is probed at its start, 1 ms before it is due and 5 ms after. For the first,
// 0x7FFFFF00 + 0x200 = 0x80000100, which is negative as a signed 32-bit number and so looks long
// past.
TEST_F(TimerEvents, DueTimesAcrossTheSignedCrossingAndTheWrapFireOnTime) {
    struct Case {
        std::uint64_t startMs;
        std::int32_t delay;
    };
    const Case cases[] = {
        {0x7FFFFF00ull, 0x200},      // due after 2^31: a signed compare of raw times fires at once
        {0x7FFFFFF0ull, 0x10},       // due at 2^31: a signed compare of raw times fires at once too
        {0x7FFFFFFAull, 0x4},        // due just below 2^31, checked after it: held for weeks
        {0xFFFFFFF0ull, 0x20},       // due after the 32-bit wrap
        {0x17FFFFFF0ull, 0x20},      // the same crossing one wrap later
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startMs);
        gFired.clear();
        clock_.SetMicroseconds(msToUs(c.startMs));
        TimerEventGenerator generator;
        generator.addEvent(c.delay, new Event("e"), nullptr);
        generator.update();
        EXPECT_TRUE(gFired.empty());
        clock_.SetMicroseconds(msToUs(c.startMs + std::uint64_t(c.delay) - 1));
        generator.update();
        EXPECT_TRUE(gFired.empty());
        // The 5 ms carry the third case over the crossing: it is due at 0x7FFFFFFE and checked at
        // 0x80000003. A probe at the due time itself would stay below 2^31 and miss that.
        clock_.SetMicroseconds(msToUs(c.startMs + std::uint64_t(c.delay) + 5));
        generator.update();
        EXPECT_EQ(1u, gFired.size());
    }
}

TEST_F(TimerEvents, ScriptEventHoldsATaskIdUntilItHasFired) {
    // SetUp does not clear this list, so the test does so before it counts calls.
    gScriptCalls.clear();
    const vireo::main::ScriptStaticCall previous = vireo::main::scriptStaticCall();
    vireo::main::setScriptStaticCall(&recordScriptCall);
    plat::os::testing::DebugOutputCapture capture;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    // The generator has to exist before the script event is made, as an event created without one
    // gets task id 0.
    TimerEventGenerator generator;
    auto* event = new TimerScriptEvent(FixedName::fromText("intro_wait"));
    ASSERT_NE(nullptr, event);
    std::uint32_t id = event->getTaskId();
    // The top five bits of a task id are its kind, and 7 is the one expected for timer events.
    EXPECT_EQ(7u, id >> 27);
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(id));
    EXPECT_EQ(1u, TimerScriptEvent::getPoolCount());
    generator.addEvent(0, event, nullptr);
    generator.update();
    // One static script call: "timer_event" on the event's script id.
    ASSERT_EQ(1u, gScriptCalls.size());
    EXPECT_EQ("timer_event", gScriptCalls[0].first);
    EXPECT_EQ("intro_wait", gScriptCalls[0].second);
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(id));
    EXPECT_EQ(0u, TimerScriptEvent::getPoolCount());
    vireo::main::setScriptStaticCall(previous);
}

TEST_F(TimerEvents, The33rdScriptEventCannotBeCreated) {
    TimerEventGenerator generator;
    std::vector<TimerScriptEvent*> events;
    for (std::uint32_t i = 0; i < kTimerScriptEventPoolSize; ++i) {
        events.push_back(new TimerScriptEvent(FixedName::fromText("s")));
        ASSERT_NE(nullptr, events.back());
    }
    // With the pool full, new gives a null pointer instead of throwing and no constructor runs, so
    // code that creates these events has to check the result.
    EXPECT_EQ(nullptr, new TimerScriptEvent(FixedName::fromText("s")));
    delete events[5];
    TimerScriptEvent* again = new TimerScriptEvent(FixedName::fromText("s"));
    EXPECT_EQ(events[5], again);  // the freed object is the first free one
    events[5] = again;
    for (TimerScriptEvent* e : events) delete e;
    EXPECT_EQ(0u, TimerScriptEvent::getPoolCount());
    // An address that does not come from the pool must leave the pool's count alone.
    int outside = 0;
    TimerScriptEvent::operatorDelete(&outside);  // ignored
    EXPECT_EQ(0u, TimerScriptEvent::getPoolCount());
}

// Both events are local objects, not pooled ones. The second has a script id, but no generator is
// alive to give it a task id.
TEST_F(TimerEvents, DefaultScriptEventAndOneWithoutAGeneratorHoldNoTaskId) {
    TimerScriptEvent empty;
    EXPECT_EQ(0u, empty.getTaskId());
    EXPECT_TRUE(empty.getScriptId().isEmpty());
    TimerScriptEvent orphan(FixedName::fromText("x"));
    EXPECT_EQ(0u, orphan.getTaskId());
}

// The pool's slots fit one object size, so a request for 8 bytes stops the program instead of
// returning a slot.
TEST_F(TimerEvents, PoolRefusesAnyOtherSize) {
    EXPECT_DEATH(TimerScriptEvent::operatorNew(8), "size 8");
}

TEST_F(TimerEvents, EventsAddedFromOtherThreadsAllFireOnTheUpdatingThread) {
    TimerEventGenerator generator;
    std::atomic<int> fired{0};
    std::atomic<int> wrongThread{0};
    const std::thread::id self = std::this_thread::get_id();
    // The counters are atomic because a faulty generator could run onTimer on an adding thread,
    // and the test has to count that reliably.
    struct Counted : ITimerEvent {
        std::atomic<int>* fired;
        std::atomic<int>* wrongThread;
        std::thread::id self;
        void onTimer(ITimerEventContextOwner*) override {
            if (std::this_thread::get_id() != self) ++*wrongThread;
            ++*fired;
        }
        bool isOneShot() override { return true; }
    };
    std::vector<std::thread> adders;
    // 4 threads with 16 events each make 64, exactly the number of slots, so no add can be refused
    // even if no update runs in between.
    for (int t = 0; t < 4; ++t) {
        adders.emplace_back([&] {
            for (int i = 0; i < 16; ++i) {
                auto* e = new Counted;
                // The fields are filled before addEvent, since the updating thread may fire and
                // delete the event as soon as it is added.
                e->fired = &fired;
                e->wrongThread = &wrongThread;
                e->self = self;
                EXPECT_TRUE(generator.addEvent(0, e, nullptr));
            }
        });
    }
    // Bounded: 64 events can need at most as many frames as there are additions.
    for (int frame = 0; frame < 100000 && fired.load() < 64; ++frame) generator.update();
    for (std::thread& t : adders) t.join();
    // The loop may run out of frames before the last add. After the join no more can arrive, so
    // this update fires whatever is left.
    generator.update();
    EXPECT_EQ(64, fired.load());
    EXPECT_EQ(0, wrongThread.load());
    EXPECT_EQ(0u, generator.getPendingCount());
}
