/*
 * Exercises a queue of function calls that runs a call at once on the thread owning the queue and
 * otherwise holds it until that thread calls run(). A queue built with a null owner belongs to the
 * main thread, here the test thread, so those tests call run() themselves. Queues with an owner
 * get a GameThread whose body either loops over run() or merely idles. The posted functions leave
 * their thread id or argument in globals, which the tests compare with the expected thread or
 * order.
 */
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "WaitUntil.h"

using namespace vireo;
using Word = DelegateQueue::Word;
using vireo::test::waitUntil;

namespace {

// A game thread that runs a body until told to exit.
class GameThread {
public:
    // The thread starts in the constructor body, when both members exist, since entry may call
    // body_ straight away. It keeps a pointer to this object, so the object must stay at its
    // address while the thread runs.
    explicit GameThread(std::function<void(AppThread*)> body) : body_(std::move(body)) {
        thread_.start(&GameThread::entry, 0x8000, reinterpret_cast<std::uintptr_t>(this), nullptr,
                      "Test.Game", false, 0);
    }
    ~GameThread() { thread_.release(); }
    AppThread* get() { return &thread_; }

private:
    // The one 64-bit start argument arrives as two 32-bit halves. Joined, they give the GameThread
    // pointer back: 0x7F1234567890 comes as low 0x34567890 and high 0x7F12.
    static void entry(std::uint32_t low, std::uint32_t high) {
        auto* self = reinterpret_cast<GameThread*>((std::uint64_t(high) << 32) | low);
        self->body_(&self->thread_);
    }
    // Declared before thread_, so it is constructed earlier and destroyed later than the thread
    // that calls it.
    std::function<void(AppThread*)> body_;
    AppThread thread_;
};

// Runs the queue until told to exit, as a queue's owner does.
std::function<void(AppThread*)> runLoop(std::atomic<DelegateQueue*>& queue) {
    // The atomic is captured by reference and must outlive the loop. It may hold null at first: a
    // queue needs its owner's AppThread to be built, so the owner is already running before the
    // queue exists.
    return [&queue](AppThread* self) {
        while (!self->isExitRequested()) {
            // One load per pass, so the null check and the call use the same pointer even if a
            // test clears it in between.
            if (DelegateQueue* q = queue.load()) q->run();
            ThreadUtil::sleep(1);
        }
    };
}
// Keeps a game thread alive without running a queue, so calls for a queue it owns stay pending.
void idleLoop(AppThread* self) {
    while (!self->isExitRequested()) ThreadUtil::sleep(1);
}

// Thread id of the latest recordThread call. If it equals the caller's id, the call ran at once;
// otherwise the queue's owner ran it.
std::atomic<std::uint64_t> gRanOn{0};
Word recordThread(Word a1, Word a2, Word) {
    gRanOn = ThreadUtil::getCurrentThreadId();
    return a1 + a2;
}

// Held while recordArgument appends, as that may happen on an owner thread. The tests read gRuns
// without it, once the runs they check are over.
std::mutex gRunLock;
std::vector<Word> gRuns;
// The result is ten times the argument, so a returned value cannot be mistaken for the argument
// passed in.
Word recordArgument(Word a1, Word, Word) {
    std::lock_guard<std::mutex> g(gRunLock);
    gRuns.push_back(a1);
    return a1 * 10;
}
Word other(Word, Word, Word) {
    return 0;
}

class DelegateQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        // gRuns is global and would otherwise carry the calls of one test into the next.
        gRuns.clear();
    }
};

}  // namespace

TEST_F(DelegateQueueTest, CallRunsAtOnceOnlyOnTheQueuesOwnThread) {
    enum Caller { kMain, kGame, kPlain };
    struct Case {
        bool mainQueue;
        Caller caller;
        bool targetIsOwner;  // owned queues: target = the owner, else null; main queue: target = caller
        bool runsAtOnce;
    };
    const Case cases[] = {
        {true, kMain, false, true},
        {true, kGame, false, false},
        // Every thread not started as a game thread counts as the main thread, engine
        // workers included: their waited main-queue calls must not wait for the main thread.
        {true, kPlain, false, true},
        {false, kMain, true, true},
        {false, kMain, false, false},
        {false, kPlain, false, false},
        {false, kGame, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mainQueue << " " << c.caller << " " << c.targetIsOwner);
        std::atomic<DelegateQueue*> queuePtr{nullptr};
        // The owner of an owned queue polls queuePtr, null until the queue below is built. For a
        // main queue this thread only idles, because the test thread does the running.
        GameThread owner(c.mainQueue ? std::function<void(AppThread*)>(idleLoop) : runLoop(queuePtr));
        DelegateQueue queue(c.mainQueue ? nullptr : owner.get(), 4096);
        queuePtr = &queue;
        AppThread* target = c.targetIsOwner ? owner.get() : nullptr;

        std::atomic<Word> result{0};
        std::atomic<std::uint64_t> callerId{0};
        std::atomic<bool> done{false};
        auto doCall = [&] {
            callerId = ThreadUtil::getCurrentThreadId();
            result = queue.call(recordThread, target, 40, 2);
            // Stored last: whoever sees done as true also sees the result and the caller's id.
            done = true;
        };
        std::unique_ptr<GameThread> gameCaller;
        std::thread plainCaller;
        if (c.caller == kMain) {
            doCall();
        } else if (c.caller == kGame) {
            gameCaller = std::make_unique<GameThread>([&](AppThread*) { doCall(); });
        } else {
            plainCaller = std::thread(doCall);
        }
        // The main queue is run by this thread, as the main thread does every frame.
        ASSERT_TRUE(waitUntil([&] {
            // A call made by the test thread itself is over by now. For the other callers this
            // loop has to keep running the queue, or a queued call would leave its caller waiting
            // for good.
            if (c.mainQueue && c.caller != kMain) queue.run();
            return done.load();
        }));
        if (plainCaller.joinable()) plainCaller.join();
        EXPECT_EQ(42u, result.load());
        EXPECT_EQ(c.runsAtOnce, gRanOn.load() == callerId.load());
        // A call run at once uses no serial, a queued one takes serial 1. This extra post gets the
        // next serial, so subtracting 1 gives the number used before it: 2 - 1 = 1 after a queued
        // call, 1 - 1 = 0 otherwise.
        EXPECT_EQ(c.runsAtOnce ? 0u : 1u,
                  std::uint32_t(queue.postForSerial(other, nullptr)) - 1);  // serials used
        // The queue is declared after its owner and so destroyed first. The pointer is cleared and
        // the owner told to exit before that, so that its loop does not pick up a queue that is
        // gone.
        queuePtr = nullptr;
        owner.get()->requestExit(true);
    }
}

TEST_F(DelegateQueueTest, PostQueuedWaitsForTheNextRunAndStoresNoResult) {
    DelegateQueue queue(nullptr, 4096);
    EXPECT_EQ(10u, queue.post(recordArgument, nullptr, 1));  // ran at once on the main thread
    EXPECT_EQ(0u, queue.postQueued(recordArgument, nullptr, 2));
    EXPECT_EQ((std::vector<Word>{1}), gRuns);
    EXPECT_EQ(1, queue.getPendingCount());
    EXPECT_TRUE(queue.isQueued(recordArgument));
    EXPECT_FALSE(queue.isQueued(other));
    queue.run();
    EXPECT_EQ((std::vector<Word>{1, 2}), gRuns);
    EXPECT_EQ(0, queue.getPendingCount());
    // Nothing to discard: a call from postQueued leaves no result behind, unlike one from
    // postForSerial.
    EXPECT_FALSE(queue.discardResults(recordArgument, nullptr));
    // Two calls have executed, but the one that post ran at once is not counted.
    EXPECT_EQ(1u, queue.getRunCount());
}

namespace {
// The queue takes plain functions, which cannot capture, so postsAnother finds its queue here. It
// must be set before run().
DelegateQueue* gSelfPostingQueue = nullptr;
Word postsAnother(Word a1, Word, Word) {
    recordArgument(a1, 0, 0);
    gSelfPostingQueue->postQueued(recordArgument, nullptr, a1 + 100);
    return 0;
}
}  // namespace

// The first run executes 1 and 2, and each posts a further call, 101 and 102. Those wait for the
// second run, so a function that keeps posting cannot stop run() from returning.
TEST_F(DelegateQueueTest, RunExecutesOnlyTheCallsPendingWhenItStarted) {
    DelegateQueue queue(nullptr, 4096);
    gSelfPostingQueue = &queue;
    queue.postQueued(postsAnother, nullptr, 1);
    queue.postQueued(postsAnother, nullptr, 2);
    queue.run();
    EXPECT_EQ((std::vector<Word>{1, 2}), gRuns);
    EXPECT_EQ(2, queue.getPendingCount());
    queue.run();
    EXPECT_EQ((std::vector<Word>{1, 2, 101, 102}), gRuns);
}

TEST_F(DelegateQueueTest, FullRingMakesThePosterWaitUntilRunFreesASlot) {
    DelegateQueue queue(nullptr, 4096);
    // 4095 pending calls fill the ring, so the next post finds no slot.
    for (Word i = 0; i < 4095; ++i) queue.postQueued(other, nullptr, i);
    EXPECT_EQ(4095, queue.getPendingCount());
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        queue.postQueued(recordArgument, nullptr, 7);
        posted = true;
    });
    // Here the wait has to run out: the poster must still be blocked after 60 ms, with its call
    // not yet counted as pending.
    EXPECT_FALSE(waitUntil([&] { return posted.load(); }, std::chrono::milliseconds(60)));
    EXPECT_EQ(4095, queue.getPendingCount());
    queue.run();
    ASSERT_TRUE(waitUntil([&] { return posted.load(); }));
    poster.join();
    // The poster may get its slot while run() is still working, but run() leaves calls that arrive
    // after its start. So exactly this one is pending, whatever the timing.
    EXPECT_EQ(1, queue.getPendingCount());
    queue.run();
    EXPECT_EQ((std::vector<Word>{7}), gRuns);
}

TEST_F(DelegateQueueTest, SerialsCountFromOneAndResultsStayUntilDiscarded) {
    DelegateQueue queue(nullptr, 4096);
    EXPECT_EQ(1u, queue.postForSerial(recordArgument, nullptr, 1));
    EXPECT_EQ(2u, queue.postForSerial(recordArgument, nullptr, 2));
    EXPECT_EQ(3u, queue.postForSerial(recordArgument, nullptr, 3));
    queue.run();
    EXPECT_EQ((std::vector<Word>{1, 2, 3}), gRuns);
    // The value 8 is no real thread; it only serves as a target different from the null one the
    // calls were posted with.
    EXPECT_FALSE(queue.discardResults(recordArgument, reinterpret_cast<AppThread*>(8)));  // other target
    // One discard removes the results of all three calls, as the same request right after it finds
    // none.
    EXPECT_TRUE(queue.discardResults(recordArgument, nullptr));
    EXPECT_FALSE(queue.discardResults(recordArgument, nullptr));
}

TEST_F(DelegateQueueTest, CancelRemovesTheFirstMatchingCall) {
    DelegateQueue queue(nullptr, 4096);
    queue.postQueued(recordArgument, nullptr, 1);
    queue.postQueued(recordArgument, nullptr, 2);
    queue.postQueued(recordArgument, nullptr, 3);
    queue.postQueued(recordArgument, nullptr, 2);
    // A match needs the function and all three arguments. Of the two calls with 2 only the earlier
    // goes, so 1, 2, 3, 2 becomes 1, 3, 2.
    queue.cancel(recordArgument, 2, 0, 0);
    EXPECT_EQ(3, queue.getPendingCount());
    queue.cancel(recordArgument, 9, 0, 0);  // no match: nothing changes
    queue.cancel(other, 1, 0, 0);
    EXPECT_EQ(3, queue.getPendingCount());
    queue.run();
    EXPECT_EQ((std::vector<Word>{1, 3, 2}), gRuns);
}

TEST_F(DelegateQueueTest, CallsForAnExitingTargetAreDroppedOrStopWaiting) {
    GameThread owner(idleLoop);  // owns the queue but never runs it
    DelegateQueue queue(owner.get(), 4096);
    GameThread target(idleLoop);

    std::atomic<bool> done{false};
    // Starts at 99 so that the 0 checked below must have come from invoke.
    std::atomic<Word> result{99};
    std::thread waiter([&] {
        result = queue.invoke(DelegateQueue::kDropIfTargetExiting, recordArgument, target.get(), 5, 0, 0, 0);
        done = true;
    });
    // The call has to be in the ring before the target is told to exit; otherwise invoke could
    // refuse it at the door, which is the second case below.
    ASSERT_TRUE(waitUntil([&] { return queue.getPendingCount() == 1; }));
    EXPECT_FALSE(done.load());
    target.get()->requestExit(false);
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    waiter.join();
    EXPECT_EQ(0u, result.load());
    EXPECT_EQ(0, queue.getPendingCount());  // taken out of the ring before it ran

    // Once the target is exiting, the call is not even queued.
    EXPECT_EQ(0u,
              queue.invoke(DelegateQueue::kDropIfTargetExiting, recordArgument, target.get(), 6, 0, 0, 0));
    EXPECT_EQ(0, queue.getPendingCount());
    EXPECT_TRUE(gRuns.empty());
    owner.get()->requestExit(true);
}

TEST_F(DelegateQueueTest, HistoryKeepsTheLast256WorkOperations) {
    DelegateQueue queue(nullptr, 4096);
    // Each round records two operations, an allocation and a free, so 150 rounds give sequences 1
    // to 300.
    for (std::uintptr_t i = 0; i < 150; ++i) {
        void* block = queue.allocWork(32, 1000 + i);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(block) % 16);
        queue.freeWork(block, 2000 + i);
    }
    EXPECT_EQ(300u, queue.getHistoryCount());
    EXPECT_EQ(300u % 256, queue.getHistoryIndex());
    // Sequence s sits in slot (s - 1) % 256: 300 lands in slot 43, and slot 44 is the next to be
    // overwritten. Even sequences are frees (kind 0), and the last round, i = 149, used tag 2000 +
    // 149.
    const DelegateQueue::HistoryRecord& newest = queue.getHistory(43);
    EXPECT_EQ(300u, newest.sequence);
    EXPECT_EQ(0u, newest.kind);
    EXPECT_EQ(2149u, newest.tag);
    // Slot 44 still holds sequence 45, an odd one and so an allocation (kind 1). It belongs to
    // round i = 22, hence tag 1000 + 22.
    const DelegateQueue::HistoryRecord& oldest = queue.getHistory(44);
    EXPECT_EQ(45u, oldest.sequence);  // 1 to 44 were overwritten
    EXPECT_EQ(1u, oldest.kind);
    EXPECT_EQ(1022u, oldest.tag);
}

TEST_F(DelegateQueueTest, FullWorkHeapWaitsAndPrintsUntilABlockIsFreed) {
    plat::os::testing::DebugOutputCapture capture;
    // Without the log switch the message would not reach the capture, and the wait below would
    // time out.
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    DelegateQueue queue(nullptr, 512);  // 400 usable bytes
    // Takes all the usable bytes, so even a request for 16 has to wait.
    void* first = queue.allocWork(400, 0);
    ASSERT_NE(nullptr, first);
    std::atomic<void*> second{nullptr};
    std::thread taker([&] { second = queue.allocWork(16, 0); });
    ASSERT_TRUE(waitUntil(
        [&] { return capture.Text().find("can't alloc delegate work size = 16\n") != std::string::npos; }));
    // The message proves that the taker is inside allocWork and found no room, so the null here
    // means waiting, not a thread that has yet to start.
    EXPECT_EQ(nullptr, second.load());
    queue.freeWork(first, 0);
    ASSERT_TRUE(waitUntil([&] { return second.load() != nullptr; }));
    taker.join();
    queue.freeWork(second, 0);
}

TEST_F(DelegateQueueTest, WaitIdleReturnsOnceTheOwnerHasDrainedTheQueue) {
    std::atomic<DelegateQueue*> queuePtr{nullptr};
    GameThread owner(runLoop(queuePtr));
    DelegateQueue queue(owner.get(), 4096);
    for (Word i = 0; i < 20; ++i) queue.postQueued(recordArgument, nullptr, i);
    // The owner gets to see the queue only after all 20 posts, so waitIdle starts with real work
    // outstanding.
    queuePtr = &queue;
    queue.waitIdle();
    EXPECT_EQ(0, queue.getPendingCount());
    EXPECT_EQ(20u, gRuns.size());
    queuePtr = nullptr;
    owner.get()->requestExit(true);
}

TEST_F(DelegateQueueTest, DestructionRunsWhatIsStillQueued) {
    {
        DelegateQueue queue(nullptr, 4096);
        // No run() follows, so the recorded 4 can only come from the destructor.
        queue.postQueued(recordArgument, nullptr, 4);
    }
    EXPECT_EQ((std::vector<Word>{4}), gRuns);
}

TEST_F(DelegateQueueTest, ADeadQueueDoesNothing) {
    DelegateQueue queue(nullptr, 4096);
    // On a live queue this call would run at once on the main thread and return 30. Now both ways
    // in return 0, and nothing is run or queued.
    queue.setAlive(false);
    EXPECT_EQ(0u, queue.call(recordArgument, nullptr, 3));
    EXPECT_EQ(0u, queue.postQueued(recordArgument, nullptr, 3));
    EXPECT_EQ(0, queue.getPendingCount());
    EXPECT_TRUE(gRuns.empty());
}

TEST_F(DelegateQueueTest, NullFunctionStopsTheProgram) {
    DelegateQueue queue(nullptr, 4096);
    // The failure ends the process, so the death test runs the post in a child process and matches
    // the message it prints.
    EXPECT_DEATH(queue.post(nullptr, nullptr), "null function");
}

namespace vireo::test {
namespace {

// An engine worker that marks itself a game thread: its posts to the main queue wait for the
// main thread's run; unmarked, they run at once on the worker.
TEST(GameThreadScopeTest, AMarkedWorkersPostsToTheMainQueueWaitForTheMainThread) {
    ThreadUtil::initialize();
    DelegateQueue queue(nullptr, 4096);
    // Static, because note must stay free of captures to convert to a plain function pointer, and
    // such a lambda can only reach variables with static storage.
    static std::atomic<std::uint64_t> ranOn{0};
    auto note = [](DelegateQueue::Word, DelegateQueue::Word, DelegateQueue::Word) -> DelegateQueue::Word {
        ranOn.store(ThreadUtil::getCurrentThreadId());
        return 0;
    };
    for (const bool marked : {false, true}) {
        ranOn.store(0);
        std::uint64_t worker = 0;
        // Starts as true, so a false after the join must have been read inside the scope.
        bool mainInside = true;
        std::thread t([&] {
            worker = ThreadUtil::getCurrentThreadId();
            if (marked) {
                // The mark lasts until the end of this block, so the post has to be made inside
                // it.
                const ThreadUtil::GameThreadScope scope;
                mainInside = ThreadUtil::isMainThread();
                queue.post(note, nullptr);
            } else {
                queue.post(note, nullptr);
            }
        });
        // The join makes worker and mainInside, both plain variables, readable here. It also shows
        // that post does not wait for the queued call, as nobody has run the queue yet.
        t.join();
        if (marked) {
            EXPECT_FALSE(mainInside);
            EXPECT_EQ(ranOn.load(), 0u) << "not run on the worker";
            queue.run();
            EXPECT_EQ(ranOn.load(), ThreadUtil::getCurrentThreadId()) << "run by the main thread's run";
        } else {
            EXPECT_EQ(ranOn.load(), worker) << "an unmarked worker counts as the main thread";
        }
    }
    std::thread after([] { EXPECT_TRUE(ThreadUtil::isMainThread()) << "the mark goes with its scope"; });
    after.join();
}

}  // namespace
}  // namespace vireo::test
