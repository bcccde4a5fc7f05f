/*
 * Exercises the asynchronous loaders on their real worker threads: queue limits, cancelling, idle
 * and executing masks, listener lifetime, task ids and the exact bytes each request writes. Many
 * tests first queue a LatchJob and wait until it has started; that holds the loader's thread, so
 * commands queued afterwards stay in the ring, where they can be counted, copied or cancelled
 * until the job is opened. Listeners and jobs report into one mutex-guarded log, so the order of
 * events across threads can be compared as a list of strings. The fixture gives each test a new
 * manager, an empty log and zeroed latch counters. A job, clock or service that lives on a test's
 * stack has to be finished with or taken out before the test returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

using namespace vireo::loader;
using vireo::main::ScriptTaskIdServer;

namespace {

// Limit for the waits in this file. A condition that does not come true turns into a failed
// expectation instead of a hung run.
constexpr auto kBound = std::chrono::seconds(10);

// A job that blocks its loader thread until opened.
class LatchJob : public AsyncLoadJob {
public:
    // The wait gives up the mutex, so waitStarted() and open() can get in from the test thread.
    // The predicate is checked before sleeping, so an open() that came first is not lost. After
    // kBound the job returns unopened and its loader thread moves on.
    void run() override {
        std::unique_lock<std::mutex> lock(mutex_);
        started_ = true;
        ++running;
        // running is raised first, so a job on its own records 1 and a job that starts while
        // another is blocked records 2.
        peak = std::max(peak.load(), running.load());
        changed_.notify_all();
        changed_.wait_for(lock, kBound, [this] { return open_; });
        --running;
    }
    // True means the loader has taken the command out of its ring and is held inside run(); false
    // means kBound passed. Tests rely on this before they count queued commands.
    bool waitStarted() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kBound, [this] { return started_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Shared by all latch jobs, because overlap is a matter between jobs on different loaders.
    // SetUp sets both counters back to zero.
    static inline std::atomic<int> running{0};
    static inline std::atomic<int> peak{0};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Both flags are guarded by mutex_ and only go from false to true, so one LatchJob blocks for
    // one run; a second run would pass straight through.
    bool started_ = false;
    bool open_ = false;
};

std::mutex gLogMutex;
// Written from loader threads as well as the test thread, so it is touched only under gLogMutex.
std::vector<std::string> gLog;
void logLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog.push_back(line);
}
// Returns a copy and leaves the log as it is. A second call in the same test sees the earlier
// lines again, and expected lists have to include them.
std::vector<std::string> takeLog() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gLog;
}

// Logs each call it gets and its own destruction, which shows both whether a command told its
// listener and when the listener was given up.
class RecordingListener : public AsyncLoadListener {
public:
    // The id comes in by pointer because a listener is made before push() hands out its command's
    // id. The atomic must outlive the listener.
    RecordingListener(std::string name, const std::atomic<std::uint32_t>* id = nullptr) : name_(std::move(name)), id_(id) {}
    void onStart() override { logLine(name_ + ":start"); }
    void onComplete() override {
        logLine(name_ + ":complete");
        // Asks at completion time, on the thread that completes the command, whether the task id
        // is still live.
        if (id_) logLine(name_ + (ScriptTaskIdServer::isValidId(id_->load()) ? ":id-valid" : ":id-gone"));
    }
    ~RecordingListener() override { logLine(name_ + ":destroyed"); }

private:
    std::string name_;
    const std::atomic<std::uint32_t>* id_;
};

class RecordingJob : public AsyncLoadJob {
public:
    explicit RecordingJob(std::string name) : name_(std::move(name)) {}
    void run() override { logLine(name_ + ":run"); }

private:
    std::string name_;
};

class AsyncLoaders : public ::testing::Test {
protected:
    void SetUp() override {
        // This style runs the death-test child by starting the test binary anew, instead of going
        // on in a bare fork of a process that already has loader threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        vireo::ThreadUtil::initialize();
        vireo::main::initScriptTaskIds(0);
        // Taken before the manager exists, so whatever the count gains afterwards is the manager's
        // own threads.
        baseThreads_ = vireo::testing::appThreadListCount();
        manager_ = new AsyncLoaderManager;
        {
            std::lock_guard<std::mutex> lock(gLogMutex);
            gLog.clear();
        }
        LatchJob::running = 0;
        LatchJob::peak = 0;
    }
    void TearDown() override {
        // A test that ends the manager itself sets the pointer to null, which makes this delete do
        // nothing. The ids are reset only after the loader threads that use them have ended.
        delete manager_;
        vireo::main::testing::resetScriptTaskIds();
    }
    // Polls with a bound; the loaders are real threads.
    template <class F>
    static bool eventually(F condition) {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Mask 0 covers every command, waiting or running, so true means the loader has nothing left
    // to do.
    bool drained(AsyncLoader* loader) {
        return eventually([&] { return loader->isIdle(0); });
    }

    AsyncLoaderManager* manager_ = nullptr;
    std::uint32_t baseThreads_ = 0;
};

}  // namespace

TEST_F(AsyncLoaders, RingHolds127AndAFailablePushGivesItsIdBack) {
    AsyncLoader* loader = manager_->loader(0);
    LatchJob job;
    // The running job has left the ring, so the 127 commands that follow are the only ones
    // counted.
    loader->requestJob(&job);
    ASSERT_TRUE(job.waitStarted());
    std::uint32_t last = 0;
    for (int i = 0; i < 127; ++i) last = loader->requestCommand28(i, 0);
    EXPECT_EQ(127, loader->queuedCount());
    AsyncLoadCommand extra;
    extra.setNumber(1);
    // With true as the second argument a full ring is answered with id 0; the request functions
    // stop the program instead, as the death check below shows.
    EXPECT_EQ(0u, loader->push(extra, true));
    // Relies on ids being handed out in sequence: last + 1 is the one the refused push would have
    // held, and it must not stay live.
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(last + 1));
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(last));
    // Runs in a child process, so the parent's ring still holds its 127 commands afterwards.
    EXPECT_DEATH(loader->requestNotify(nullptr), "AsyncLoader Que Size Over");
    job.open();
    // The loader holds a pointer to the job on this stack, so the test has to wait until the ring
    // is empty. The last id ends with its command.
    EXPECT_TRUE(drained(loader));
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(last));
}

TEST_F(AsyncLoaders, IdleAndExecutingMasks) {
    AsyncLoader* loader = manager_->loader(4);
    EXPECT_TRUE(loader->isIdle(0));
    LatchJob job;
    loader->requestJob(&job);
    ASSERT_TRUE(job.waitStarted());
    // The ring is empty while the job runs.
    EXPECT_EQ(0, loader->queuedCount());
    EXPECT_FALSE(loader->isIdle(0));
    // A mask that names commands asks isIdle() only about waiting ones: job 35 is running, yet its
    // bit reads as idle. Mask 0 above also counts the running command. Use isExecuting() to ask
    // about a running command by number.
    EXPECT_TRUE(loader->isIdle(commandBit(35)));
    EXPECT_TRUE(loader->isExecuting(commandBit(35)));
    EXPECT_TRUE(loader->isExecuting(0));
    EXPECT_FALSE(loader->isExecuting(commandBit(5)));
    EXPECT_TRUE(manager_->anyExecuting(commandBit(35)));
    EXPECT_FALSE(manager_->anyExecuting(commandBit(36)));

    // The flag picks the command number: these two calls queue one command 39 and one command 40,
    // and neither belongs to the character-set mask.
    loader->requestText(FixedName::fromText("txt"), true);
    loader->requestText(FixedName::fromText("txt"), false);
    EXPECT_TRUE(loader->isIdle(kMaskCharaset));
    EXPECT_FALSE(loader->isIdle(commandBit(40)));
    EXPECT_FALSE(manager_->isIdle(commandBit(39)));
    loader->requestCharasetReload(nullptr);
    EXPECT_FALSE(loader->isIdle(kMaskCharaset));

    loader->requestBgSet(FixedName::fromText("a"), nullptr);
    // Pushed by hand so that a second background command waits next to command 5. Another
    // requestBgSet() would replace the first instead of adding to it.
    AsyncLoadCommand bg;
    bg.setNumber(62);
    loader->push(bg, false);
    loader->requestCharasetLoad(FixedName::fromText("c"), nullptr);
    loader->requestCharasetLoad(FixedName::fromText("d"), nullptr);
    // Background 5 and 62 against character sets 8, 7 and 7.
    EXPECT_EQ(3, loader->countPendingHeavyLoads());
    // Only loader 4 has work, so the manager's total equals that loader's count.
    EXPECT_EQ(3, manager_->countPendingHeavyLoads());

    job.open();
    EXPECT_TRUE(drained(loader));
    EXPECT_TRUE(manager_->isIdle(0));
    EXPECT_FALSE(loader->isExecuting(0));
}

TEST_F(AsyncLoaders, SecondBgSetReplacesTheWaitingOne) {
    AsyncLoader* loader = manager_->loader(4);
    LatchJob job;
    loader->requestJob(&job);
    ASSERT_TRUE(job.waitStarted());
    // Read before the listener is made, so that equality further down proves its memory came back.
    const std::uint32_t heapStart = manager_->listenerHeapFreeBytes();
    const std::uint32_t first =
        loader->requestBgSet(FixedName::fromText("set_a"), manager_->newListener<RecordingListener>("set_a"));
    // Sits between the two sets to show where the replacement goes: if set_b took over the old
    // slot it would be at index 0, ahead of the text command.
    loader->requestText(FixedName::fromText("t"), true);
    const std::uint32_t second = loader->requestBgSet(FixedName::fromText("set_b"), nullptr);
    // The text command and set_b; set_a has left the ring.
    EXPECT_EQ(2, loader->queuedCount());
    // The replaced set never loads: its listener is not told, but its memory goes back.
    EXPECT_EQ(std::vector<std::string>{"set_a:destroyed"}, takeLog());
    EXPECT_EQ(heapStart, manager_->listenerHeapFreeBytes());
    AsyncLoadCommand c;
    // Index 0 is the oldest waiting command, so index 1 is the back of this queue.
    ASSERT_TRUE(loader->copyQueued(1, &c));
    EXPECT_EQ(5, c.number());
    EXPECT_EQ(second, c.taskId());
    EXPECT_STREQ("set_b", c.name(kCommandOffsetName).c_str());
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(first));
    job.open();
    EXPECT_TRUE(drained(loader));
}

TEST_F(AsyncLoaders, BgSetReachesTheBackgroundLoader) {
    // Static because the hook below captures nothing and can only reach objects of static
    // duration. It is filled on the loader thread and read once the loader has drained.
    static std::vector<std::string> rows;
    rows.clear();
    vireo::loader::BgLoader bg;
    vireo::loader::BgLoaderHooks hooks;
    // An answer of -1 marks the set as unknown, and the loader then leaves the requested set
    // empty. Any name but set_known takes that path.
    hooks.locationOfMapSet = [](const FixedName& name) { return name == FixedName::fromText("set_known") ? 3 : -1; };
    hooks.findMapSetRow = [](const FixedName& name) -> const std::uint8_t* {
        rows.push_back(name.c_str());
        return nullptr;
    };
    bg.setHooks(hooks);
    // A changed copy is put back, so the other services stay as the manager had them.
    AsyncLoadServices services = manager_->services();
    services.bgLoader = &bg;
    manager_->setServices(services);
    AsyncLoader* loader = manager_->loader(4);
    loader->requestBgSet(FixedName::fromText("set_unknown"), nullptr);
    EXPECT_TRUE(drained(loader));
    EXPECT_TRUE(bg.getRequestedMapSet().isEmpty());
    loader->requestBgSet(FixedName::fromText("set_known"), nullptr);
    EXPECT_TRUE(drained(loader));
    EXPECT_EQ(bg.getRequestedMapSet(), FixedName::fromText("set_known"));
    // The row is looked up for both names, so an unknown location does not skip that step.
    EXPECT_EQ(rows, (std::vector<std::string>{"set_unknown", "set_known"}));
    EXPECT_FALSE(bg.isBusy());
    // The background loader is a local and dies before TearDown deletes the manager, so the
    // pointer has to be taken out first.
    services.bgLoader = nullptr;
    manager_->setServices(services);
}

TEST_F(AsyncLoaders, CancelRemovesAQueuedCommandKeepsTheOrderAndReleasesItsIdAndListener) {
    AsyncLoader* loader = manager_->loader(1);
    LatchJob job;
    const std::uint32_t running = loader->requestJob(&job);
    ASSERT_TRUE(job.waitStarted());
    const std::uint32_t heapStart = manager_->listenerHeapFreeBytes();
    loader->requestNotify(manager_->newListener<RecordingListener>("a"));
    const std::uint32_t middle = loader->requestNotify(manager_->newListener<RecordingListener>("b"));
    loader->requestNotify(manager_->newListener<RecordingListener>("c"));
    // The job has already left the ring, and cancel() finds only waiting commands.
    EXPECT_FALSE(loader->cancel(running));
    EXPECT_TRUE(loader->cancel(middle));
    // A cancelled command's listener is never told, only destroyed.
    EXPECT_EQ(std::vector<std::string>{"b:destroyed"}, takeLog());
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(middle));
    // The first cancel removed the command and released its id, so the same id finds nothing now.
    EXPECT_FALSE(loader->cancel(middle));
    EXPECT_EQ(2, loader->queuedCount());
    job.open();
    ASSERT_TRUE(drained(loader));
    // The log still starts with the line from the cancel, since takeLog() does not empty it. After
    // that a and c run in the order they were queued, with no trace of b.
    const std::vector<std::string> expected = {"b:destroyed", "a:start", "a:complete", "a:destroyed",
                                               "c:start", "c:complete", "c:destroyed"};
    EXPECT_EQ(expected, takeLog());
    EXPECT_EQ(heapStart, manager_->listenerHeapFreeBytes());
    EXPECT_FALSE(loader->cancel(running));
}

TEST_F(AsyncLoaders, ListenerSeesStartThenCompleteWhileTheIdIsLiveThenGoesBackToTheHeap) {
    AsyncLoader* loader = manager_->loader(2);
    const std::uint32_t heapStart = manager_->listenerHeapFreeBytes();
    // Holds the loader until push() has returned and its id has been stored. Without the gate the
    // listener could complete first and test an id of 0.
    LatchJob gate;
    loader->requestJob(&gate);
    ASSERT_TRUE(gate.waitStarted());

    std::atomic<std::uint32_t> id{0};
    RecordingJob job("job");
    // Built by hand because requestJob() is given only the job, and this command needs a listener
    // too.
    AsyncLoadCommand c;
    c.setNumber(35);
    c.setPointer(kCommandOffsetJob, &job);
    c.setListener(manager_->newListener<RecordingListener>("l", &id));
    EXPECT_LT(manager_->listenerHeapFreeBytes(), heapStart);
    id = loader->push(c, false);
    gate.open();
    ASSERT_TRUE(drained(loader));
    // The id is still valid while the listener hears of completion and is released afterwards. The
    // listener is destroyed last.
    const std::vector<std::string> expected = {"l:start", "job:run", "l:complete", "l:id-valid", "l:destroyed"};
    EXPECT_EQ(expected, takeLog());
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(id));
    EXPECT_EQ(heapStart, manager_->listenerHeapFreeBytes());
}

TEST_F(AsyncLoaders, ListenerHeapRunsOutAndAnswersNull) {
    std::vector<RecordingListener*> made;
    while (RecordingListener* l = manager_->newListener<RecordingListener>("x")) made.push_back(l);
    EXPECT_FALSE(made.empty());
    // Strictly fewer, because each listener takes more from the heap than its own size; 1536 bytes
    // divided by the object size is out of reach.
    EXPECT_LT(made.size(), 1536 / sizeof(RecordingListener));
    // Given back through destroy() rather than delete, since the memory came from the manager's
    // listener heap. No command owns these listeners, so the test has to do it.
    for (RecordingListener* l : made) l->destroy();
}

TEST_F(AsyncLoaders, UnknownCommandsStop) {
    for (int number : {0, 46, 48, 63, 255}) {
        SCOPED_TRACE(number);
        AsyncLoadCommand c;
        c.setNumber(static_cast<std::uint8_t>(number));
        // The stop happens on the loader thread, so the child's own thread loops until the process
        // ends. If the statement returned, the death test would fail.
        EXPECT_DEATH(
            {
                manager_->loader(0)->push(c, false);
                for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            },
            "unknown command");
    }
}

TEST_F(AsyncLoaders, EveryOtherCommandNumberCompletes) {
    AsyncLoader* loader = manager_->loader(3);
    for (int number = 1; number < 63; ++number) {
        // 35 is left out because the blank command carries no job, and 46 and 48 because they are
        // among the unknown numbers checked above.
        if (number == 35 || number == 46 || number == 48) continue;
        AsyncLoadCommand c;
        c.setNumber(static_cast<std::uint8_t>(number));
        c.setListener(manager_->newListener<RecordingListener>(std::to_string(number)));
        loader->push(c, false);
        // Draining after each push keeps one listener alive at a time, so the listener heap does
        // not fill, and a command that hangs is named by its number.
        ASSERT_TRUE(drained(loader)) << number;
    }
    // Three lines per command: start, complete, destroyed.
    EXPECT_EQ(3u * (62 - 3), takeLog().size());
}

// Records whether the command it watched ran or found its service missing.
class OutcomeListener : public AsyncLoadListener {
public:
    explicit OutcomeListener(std::string name) : name_(std::move(name)) {}
    // The outcome has to be settled before the listener is told, because it is read here.
    // Destruction is not logged, so each command leaves exactly one line.
    void onComplete() override { logLine(name_ + (failed() ? ":failed" : ":done")); }

private:
    std::string name_;
};

// No typed loader is installed here: a command that needs one logs one line and completes
// as a failed load; a command with nothing to do completes as done.
TEST_F(AsyncLoaders, ACommandWithoutItsServiceCompletesAsAFailedLoad) {
    struct Case {
        std::uint8_t number;
        // Words for byte offsets 16, 20 and 24 of the command. Commands 12 and 58 take their form
        // from them, so the number alone does not fix the outcome.
        std::uint32_t w16, w20, w24;
        const char* outcome;
        const char* line;  // the one line logged (null: none)
    };
    const Case cases[] = {
        {1, 0, 0, 0, "done", nullptr},
        {28, 0, 0, 0, "done", nullptr},
        {2, 0, 0, 0, "failed", "command 2: no data-sheet loader in this build"},
        {13, 0, 0, 0, "failed", "command 13: no sound loader in this build"},
        {12, 1, 5, 0, "failed", "command 12: no field data loader in this build"},
        {58, 0, 1, 0, "failed", "command 58: no battle data loader in this build"},
        {58, 0, 1, 1, "done", nullptr},  // both words set: nothing to do
        {5, 0, 0, 0, "failed", "command 5: no background loader in this build"},
        {61, 0, 0, 0, "failed", "command 61: no action loader in this build"},
    };
    vireo::initDebugLog();
    // Remembered so that the switch can be put back at the end; the option words outlive this
    // test.
    const bool logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    AsyncLoader* loader = manager_->loader(2);
    const std::uint32_t heapFree = manager_->listenerHeapFreeBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.number));
        {
            std::lock_guard<std::mutex> lock(gLogMutex);
            gLog.clear();
        }
        // A new capture for each case, so the text holds only what this command logged.
        plat::os::testing::DebugOutputCapture capture;
        AsyncLoadCommand command;
        command.setNumber(c.number);
        command.setWord(16, c.w16);
        command.setWord(20, c.w20);
        command.setWord(24, c.w24);
        command.setListener(manager_->newListener<OutcomeListener>("c"));
        loader->push(command, false);
        ASSERT_TRUE(drained(loader));
        EXPECT_EQ((std::vector<std::string>{std::string("c:") + c.outcome}), takeLog());
        const std::string text = capture.Text();
        std::size_t lines = 0;
        // Counts the loader's tag rather than only looking for the message, so a second,
        // unexpected line also fails. Each search starts one past the last hit.
        for (std::size_t at = text.find("[AsyncLoader]"); at != std::string::npos; at = text.find("[AsyncLoader]", at + 1))
            ++lines;
        EXPECT_EQ(c.line ? 1u : 0u, lines) << text;
        if (c.line) {
            EXPECT_NE(std::string::npos, text.find(c.line)) << text;
        }
    }
    EXPECT_EQ(heapFree, manager_->listenerHeapFreeBytes());
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn);
}

TEST_F(AsyncLoaders, CommandsOnTwoLoadersOverlapOnOneLoaderNever) {
    {
        LatchJob a, b;
        manager_->loader(0)->requestJob(&a);
        manager_->loader(1)->requestJob(&b);
        EXPECT_TRUE(a.waitStarted());
        EXPECT_TRUE(b.waitStarted());
        // Both jobs are known to be blocked inside run() at this point, so the count is stable.
        EXPECT_EQ(2, LatchJob::running.load());
        EXPECT_EQ(2, manager_->busyThreads());
        a.open();
        b.open();
        EXPECT_TRUE(drained(manager_->loader(0)));
        EXPECT_TRUE(drained(manager_->loader(1)));
    }
    // The first block raised the peak to 2, which would hide the result of the second.
    LatchJob::peak = 0;
    {
        LatchJob a, b;
        manager_->loader(5)->requestJob(&a);
        manager_->loader(5)->requestJob(&b);
        EXPECT_TRUE(a.waitStarted());
        // Gives a second job time to start if the loader were to run two at once; without the
        // pause the check could pass too early.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(1, LatchJob::running.load());
        a.open();
        EXPECT_TRUE(b.waitStarted());
        b.open();
        EXPECT_TRUE(drained(manager_->loader(5)));
        // The two jobs ran one after the other, so the count did not rise above 1.
        EXPECT_EQ(1, LatchJob::peak.load());
    }
    // Polled, so the test does not depend on the busy count dropping at the same moment as the
    // loaders turn idle.
    EXPECT_TRUE(eventually([&] { return manager_->busyThreads() == 0; }));
}

TEST_F(AsyncLoaders, DestroyingTheManagerWithCommandsQueuedEndsEveryThread) {
    // One thread per loader, on top of those that were there before the manager.
    EXPECT_EQ(baseThreads_ + kAsyncLoaderCount, vireo::testing::appThreadListCount());
    for (int i = 0; i < kAsyncLoaderCount; ++i) {
        for (int n = 0; n < 20; ++n) manager_->loader(i)->requestCommand36(n, 0, 0, 0);
    }
    delete manager_;
    manager_ = nullptr;
    // Read once with no polling: the threads must be gone by the time the delete returns, even
    // with commands still in the rings.
    EXPECT_EQ(baseThreads_, vireo::testing::appThreadListCount());
}

TEST_F(AsyncLoaders, WaitIdleFollowsTheManualClock) {
    AsyncLoader* loader = manager_->loader(6);
    plat::os::testing::ManualClock clock;
    LatchJob job;
    loader->requestJob(&job);
    ASSERT_TRUE(job.waitStarted());
    loader->requestCommand36(1, 2, 3, 4);
    // This thread only reads the clock. It moves on when the polling inside waitIdle() has
    // advanced the manual time by 500,000 microseconds, which proves that the waiter sleeps by
    // that clock.
    std::thread opener([&] {
        // Opens the job once the waiter has polled a few times.
        while (clock.Microseconds() < 1000000 + 500 * 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        job.open();
    });
    loader->waitIdle(0);
    // The opener refers to the job and the clock on this stack, so it has to end before they do.
    opener.join();
    EXPECT_TRUE(loader->isIdle(0));
    EXPECT_GE(clock.Microseconds(), 1000000u + 500 * 1000);
}

TEST_F(AsyncLoaders, NavimapsQueueOneCommandPerId) {
    AsyncLoader* loader = manager_->loader(5);
    LatchJob job;
    loader->requestJob(&job);
    ASSERT_TRUE(job.waitStarted());
    // A count of 0 queues nothing and returns 0, and the arrays may then be null.
    EXPECT_EQ(0, loader->requestNavimaps(3, nullptr, nullptr, nullptr, 0, 64, 256, true, 1));
    EXPECT_EQ(0, loader->queuedCount());
    const std::uint32_t ids[] = {0x10, 0x20};
    const float x[] = {1.5f, 2.5f};
    const float z[] = {-1.0f, -2.0f};
    // The return value is the number of commands queued, one per id. The flag chooses between
    // command 25 here and command 26 in the next call.
    EXPECT_EQ(2, loader->requestNavimaps(3, ids, x, z, 2, 64, 256, true, 1));
    EXPECT_EQ(1, loader->requestNavimaps(3, ids, x, z, 1, 64, 256, false, 0));
    AsyncLoadCommand c;
    // Index 1 is the second id of the first call, so it must carry the second entry of each array:
    // 0x20, 2.5 and -2.
    ASSERT_TRUE(loader->copyQueued(1, &c));
    EXPECT_EQ(25, c.number());
    EXPECT_EQ(0x20u, c.word(40));
    EXPECT_EQ(2.5f, c.floatAt(32));
    EXPECT_EQ(-2.0f, c.floatAt(36));
    ASSERT_TRUE(loader->copyQueued(2, &c));
    EXPECT_EQ(26, c.number());
    // Command 26 leaves the position empty although the caller passed one.
    EXPECT_EQ(0u, c.word(32));
    job.open();
    EXPECT_TRUE(drained(loader));
}

namespace {

struct Filled {
    std::uint32_t offset;
    std::uint32_t value;  // a 32-bit word at offset
};

// One request function with the bytes it should write. Offsets that are listed in neither words
// nor names must stay as in a blank command.
struct RequestCase {
    const char* what;
    std::uint8_t number;
    // A plain function pointer, so the lambdas in the table capture nothing and use the constants
    // below at namespace scope.
    std::uint32_t (*request)(AsyncLoader*);
    std::vector<Filled> words;
    std::vector<std::pair<std::uint32_t, const char*>> names;
};

const FixedName kA = FixedName::fromText("alpha");
const FixedName kB = FixedName::fromText("beta");
const FixedName kC = FixedName::fromText("gamma");
const char kFace[] = "face";
// Not a real object. It is stored and compared but must not be run, which holds because each case
// is cancelled while the loader is blocked. Its two halves differ, so swapped words would show.
LatchJob* const kJobAddress = reinterpret_cast<LatchJob*>(std::uintptr_t{0x123456789abcdef0});

}  // namespace

TEST_F(AsyncLoaders, RequestsFillExactlyTheirBytes) {
    // Some expected words need working out. The text "pk1" is the bytes 70 6b 31 00, read
    // little-endian as 0x00316b70. A scene number of -2 fills 16 bits, giving 0xfffe. The 64-bit
    // save icon value splits into 3 at offset 16 and 4 at offset 20. GUI group 5 stores the face
    // pointer and drops the 77, while group 3 does the reverse.
    const std::vector<RequestCase> cases = {
        {"datasheet", 2, [](AsyncLoader* l) { return l->requestDatasheetLoad(kA, kB); }, {}, {{16, "alpha"}, {32, "beta"}}},
        {"scene load", 3, [](AsyncLoader* l) { return l->requestSceneDataLoad(-2, nullptr); }, {{16, 0xfffe}}, {}},
        {"scene unload", 4, [](AsyncLoader* l) { return l->requestSceneDataUnload(7, nullptr); }, {{16, 7}}, {}},
        {"charaset reload", 8, [](AsyncLoader* l) { return l->requestCharasetReload(nullptr); }, {}, {}},
        {"charaset full", 8, [](AsyncLoader* l) { return l->requestCharasetReloadFull(nullptr); }, {{16, 1}}, {}},
        {"cutscene", 9, [](AsyncLoader* l) { return l->requestCutsceneData(kA, "pk1", nullptr, true, 9); },
         {{32, 0x00316b70}, {36, 9}}, {{16, "alpha"}}},
        {"cutscene unload", 10, [](AsyncLoader* l) { return l->requestCutsceneData(kA, nullptr, nullptr, false, 0); },
         {}, {{16, "alpha"}}},
        {"chr", 11, [](AsyncLoader* l) { return l->requestChrLoad(kA, nullptr, 3); }, {{32, 3}}, {{16, "alpha"}}},
        {"quest load", 12, [](AsyncLoader* l) { return l->requestQuestPackLoad(5); }, {{16, 1}, {20, 5}}, {}},
        {"quest unload", 12, [](AsyncLoader* l) { return l->requestQuestPackUnload(5); }, {{20, 5}}, {}},
        {"bank", 13, [](AsyncLoader* l) { return l->requestSoundBank(kA, kB, 1, 1, 1); },
         {{48, 1}, {52, 1}, {56, 1}}, {{16, "alpha"}, {32, "beta"}}},
        {"bank pair", 14, [](AsyncLoader* l) { return l->requestSoundBankPair(kA, kB, kC); }, {},
         {{16, "alpha"}, {32, "beta"}, {48, "gamma"}}},
        {"budget reduced", 17, [](AsyncLoader* l) { return l->requestPopulationBudgetReduced(2); }, {{16, 2}}, {}},
        {"budget normal", 19, [](AsyncLoader* l) { return l->requestPopulationBudgetNormal(); }, {}, {}},
        {"spec unload", 22, [](AsyncLoader* l) { return l->requestChrSpecUnload(kA, 6); }, {{32, 6}}, {{16, "alpha"}}},
        {"save icon", 30, [](AsyncLoader* l) { return l->requestSaveIcon(0x0000000400000003ull, 2, true); },
         {{16, 3}, {20, 4}, {24, 2}}, {}},
        {"obsidia unload", 32, [](AsyncLoader* l) { return l->requestObsidiaEffectPack(false, 8); }, {{16, 8}}, {}},
        {"job", 35, [](AsyncLoader* l) { return l->requestJob(kJobAddress); }, {{16, 0x9abcdef0}, {20, 0x12345678}},
         {}},
        {"command 36", 36, [](AsyncLoader* l) { return l->requestCommand36(1, 2, 3, 4); },
         {{16, 1}, {20, 2}, {24, 3}, {32, 4}}, {}},
        {"title unload", 50, [](AsyncLoader* l) { return l->requestLocationTitleUnload(-1); }, {{20, 0xffff}}, {}},
        {"gui group 3", 51, [](AsyncLoader* l) { return l->requestGuiGroup(3, 77, nullptr, true); },
         {{16, 3}, {20, 77}, {24, 1}}, {}},
        {"gui group 5", 51, [](AsyncLoader* l) { return l->requestGuiGroup(5, 77, kFace, false); },
         {{16, 5}, {32, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(kFace))},
          {36, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(kFace) >> 32)}},
         {}},
        {"lip sync", 57, [](AsyncLoader* l) { return l->requestLipSync(kA, 1, 2, 3); },
         {{32, 1}, {36, 2}, {40, 3}}, {{16, "alpha"}}},
        {"battle reset", 58, [](AsyncLoader* l) { return l->requestBattleDataReset(4, 5); },
         {{16, 4}, {20, 5}, {24, 0}}, {}},
        {"java", 59, [](AsyncLoader* l) { return l->requestJavaCode(0x12); }, {{16, 0x12}}, {}},
    };
    AsyncLoader* loader = manager_->loader(0);
    LatchJob job;
    loader->requestJob(&job);
    ASSERT_TRUE(job.waitStarted());
    for (const RequestCase& rc : cases) {
        SCOPED_TRACE(rc.what);
        const std::uint32_t id = rc.request(loader);
        AsyncLoadCommand c;
        // The blocked job is out of the ring and the previous case was cancelled, so the command
        // just made is at index 0.
        ASSERT_TRUE(loader->copyQueued(0, &c));
        ASSERT_TRUE(loader->cancel(id));
        EXPECT_EQ(rc.number, c.number());
        EXPECT_EQ(id, c.taskId());
        AsyncLoadCommand expected;
        expected.setNumber(rc.number);
        expected.setTaskId(id);
        for (const Filled& f : rc.words) expected.setWord(f.offset, f.value);
        for (const auto& n : rc.names) expected.setName(n.first, FixedName::fromText(n.second));
        // Compares the whole command byte by byte, so a stray write outside the listed fields
        // fails and names its offset.
        for (std::uint32_t i = 0; i < kCommandSize; ++i) EXPECT_EQ(expected.bytes[i], c.bytes[i]) << "byte " << i;
    }
    job.open();
    EXPECT_TRUE(drained(loader));
}

// A command that waits for a main-thread call while the main thread ends the loaders: the
// end serves the main queue, so the call runs there and the thread can finish. (Without it
// the watchdog serves the queue from its own thread after the bound, and the check fails.)
TEST_F(AsyncLoaders, EndingTheManagerServesTheMainQueueACommandWaitsFor) {
    vireo::DelegateQueue queue(nullptr, 0x1000);
    // The queue is made alive and registered before the job starts, since the job posts its call
    // there.
    queue.setAlive(true);
    setLoaderMainQueue(&queue);
    // Static so that the captureless function passed to callOnMainThread() can reach them.
    static std::thread::id mainThread;
    static std::atomic<int> ranOnMain{-1};
    mainThread = std::this_thread::get_id();
    ranOnMain = -1;
    class MainCallJob : public AsyncLoadJob {
    public:
        std::atomic<bool> started{false};
        void run() override {
            started = true;
            callOnMainThread(
                [](std::uintptr_t, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
                    ranOnMain = std::this_thread::get_id() == mainThread ? 1 : 0;
                    return 0;
                },
                0, 0);
        }
    } job;
    manager_->loader(0)->requestJob(&job);
    // The delete below must meet a command that is already running; one still waiting in the ring
    // would not need the main queue.
    ASSERT_TRUE(eventually([&] { return job.started.load(); }));
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (!ended && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (!ended) {
            queue.run();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    delete manager_;
    manager_ = nullptr;
    // Releases the watchdog, which loops until it sees this flag.
    ended = true;
    watchdog.join();
    // The queue is a local, so it is unregistered before it goes out of scope.
    setLoaderMainQueue(nullptr);
    // 1 means the call ran on the main thread, 0 that another thread served it, and -1 that it did
    // not run.
    EXPECT_EQ(1, ranOnMain.load());
}
