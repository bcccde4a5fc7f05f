// The stream read thread: request ids and their doneness, queue order with the sleeps after
// events and between partial reads (manual clock), cancelling, the full pool, the retry
// warning, a failing read stopping its bank, and shutdown finishing the running read.
// Every wait is bounded in real time.
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/StreamReadThread.h>
#include <plat/os/Clock.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "support/SoundFixture.h"

namespace {

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

// Polls in real time every 200 microseconds, so the manual clock has no effect on it. The
// condition is tested before the deadline, so one that already holds returns true at once. The 30
// s limit is longer than a Gate's 10 s, so a thread stuck at a gate that is never opened moves on
// before this gives up.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Held closed until Open; a closed gate gives up after 10 s so no test can hang.
class Gate {
public:
    // Marks the entry before blocking, which lets WaitEntered return while the caller is still
    // held here. open_ never goes back to false, so once opened a gate lets later passes straight
    // through, as for a reader that is called several times.
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // entered_ stays set, so this also succeeds when the thread arrived before the call. Both
    // waits share one condition variable, which is why each has its own predicate and the signals
    // use notify_all.
    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false, open_ = false;
};

// What the thread did, in order, with the manual time of each call.
class Journal {
public:
    // The time is taken under the lock, so the order of the entries and the order of their times
    // agree.
    void Add(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.emplace_back(what, plat::os::milliseconds());
    }
    // Returns a copy, so a test can walk the entries while the stream thread is still adding.
    std::vector<std::pair<std::string, std::uint32_t>> Entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    // Locking is left to Entries; mutex_ is not recursive, so taking it here as well would
    // deadlock.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const auto& e : Entries()) out.push_back(e.first);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::uint32_t>> entries_;
};

// Holds plain pointers, so the journal and gate, like the receiver itself, must outlive the queued
// event. Tests wait for the request to be done before these locals go out of scope.
struct Receiver : Driver::IStreamReadEventReceiver {
    Receiver(Journal* j, std::string n, Gate* g = nullptr) : journal(j), name(std::move(n)), gate(g) {}
    void OnStreamReadThreadEvent() override {
        // Journalled before the gate, so once WaitEntered returns the name is already in the
        // journal.
        journal->Add(name);
        if (gate) gate->Pass();
    }
    Journal* journal;
    std::string name;
    Gate* gate;
};

// Answers each call with the next scripted count (the rest of the size when the script has
// ended), writing offset-numbered bytes for what it claims to have read.
struct ScriptedReader : Driver::IStreamRequestReader {
    ScriptedReader(Journal* j, std::vector<std::uint64_t> s, Gate* g = nullptr) : journal(j), script(std::move(s)), gate(g) {}
    std::uint64_t Read(void* destination, std::uint64_t offset, std::uint64_t size) override {
        journal->Add("read " + std::to_string(offset) + "+" + std::to_string(size));
        if (gate) gate->Pass();
        // With the script {50} and a read of 100, the first call answers 50; the second, asked for
        // the remaining 50, is past the script and answers all of it.
        std::uint64_t n = calls < script.size() ? script[calls] : size;
        ++calls;
        // A failure counts as a call but writes nothing to the destination.
        if (n == Driver::kReadFailed) return n;
        // Bounded by size as well as n, so a script that claims too much cannot overrun the
        // buffer. Each byte is its file offset modulo 256, so offset 1000 gives 232.
        for (std::uint64_t i = 0; i < n && i < size; ++i) static_cast<std::uint8_t*>(destination)[i] = std::uint8_t(offset + i);
        return n;
    }
    bool CanCancel() override { return cancellable; }
    Journal* journal;
    std::vector<std::uint64_t> script;
    Gate* gate;
    // Raised on the stream thread; tests look at it only after the request is done.
    std::size_t calls = 0;
    bool cancellable = true;
};

Varn::Kiva::Engine::Common::ThreadParameters Parameters() {
    Varn::Kiva::Engine::Common::ThreadParameters p;
    p.name = "KivaSd StreamHandler";
    return p;
}

class StreamReadThreadTest : public ::testing::Test {
protected:
    // Sleeps must move the manual clock before the thread exists, because the tests measure its
    // pauses as differences in manual time.
    void SetUp() override {
        clock_.SetSleepAdvances(true);
        ASSERT_TRUE(Driver::CreateStreamReadThread(Parameters()));
    }
    // Runs after the test body's locals are gone but while the clock, journal and log still exist.
    // It is also reached after a test has already shut the thread down itself.
    void TearDown() override { Driver::ShutdownStreamReadThread(); }
    plat::os::testing::ManualClock clock_;
    Journal journal_;
    memtest::LogCapture log_;
};

TEST_F(StreamReadThreadTest, IdsNameTheirNodeAndStayDoneAfterTheNodeIsReused) {
    // Id 0 counts as done. It is also what a refused request returns, so waiting on a refusal ends
    // at once.
    EXPECT_TRUE(Driver::IsRequestDone(0));
    Gate gate;
    Receiver held(&journal_, "held", &gate);
    const std::uint32_t first = Driver::QueueEvent(7, &held);
    ASSERT_NE(0u, first);
    EXPECT_EQ(1u, first >> 24);  // the first node
    ASSERT_TRUE(gate.WaitEntered());
    EXPECT_FALSE(Driver::IsRequestDone(first));
    EXPECT_TRUE(Driver::HasPendingRequests(7));  // a running event cannot be abandoned
    EXPECT_FALSE(Driver::HasPendingRequests(8));
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(first); }));
    EXPECT_FALSE(Driver::HasPendingRequests(7));

    Receiver again(&journal_, "again");
    const std::uint32_t second = Driver::QueueEvent(7, &again);
    // The top byte holds the node number and the lower 24 bits tell its successive uses apart. The
    // old id must still read as done although its node now carries another request.
    EXPECT_EQ(first >> 24, second >> 24);  // the same node, a new id
    EXPECT_NE(first, second);
    EXPECT_TRUE(Driver::IsRequestDone(first));
    ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(second); }));
}

TEST_F(StreamReadThreadTest, EventsRunInQueueOrderEachFollowedByOneMillisecond) {
    // Holding the thread inside one event lets the next four queue up before any of them runs, so
    // the order seen is the queue's own.
    Gate gate;
    Receiver held(&journal_, "held", &gate);
    Driver::QueueEvent(9, &held);
    ASSERT_TRUE(gate.WaitEntered());
    // The requests alternate between numbers 1 and 2; the expected order shows that they are not
    // grouped by number.
    Receiver a1(&journal_, "a1"), b1(&journal_, "b1"), a2(&journal_, "a2"), b2(&journal_, "b2");
    Driver::QueueEvent(1, &a1);
    Driver::QueueEvent(2, &b1);
    Driver::QueueEvent(1, &a2);
    const std::uint32_t last = Driver::QueueEvent(2, &b2);
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(last); }));
    const auto entries = journal_.Entries();
    ASSERT_EQ((std::vector<std::string>{"held", "a1", "b1", "a2", "b2"}), journal_.Names());
    // Starts at 2, so it checks the three gaps a1 to b1, b1 to a2 and a2 to b2, and not the one
    // after the held event.
    for (std::size_t i = 2; i < entries.size(); ++i) EXPECT_EQ(1u, entries[i].second - entries[i - 1].second) << i;
}

TEST_F(StreamReadThreadTest, APartialReadYieldsToQueuedRequestsAndAloneRetriesAfterFourMilliseconds) {
    std::uint8_t buffer[100] = {};
    std::uint64_t total = 0;
    {
        Gate gate;
        Receiver held(&journal_, "held", &gate);
        Driver::QueueEvent(9, &held);
        ASSERT_TRUE(gate.WaitEntered());
        // The first turn gets 50 of 100 bytes, so the rest goes back behind the waiting event and
        // resumes at offset 1050 with 50 to go.
        ScriptedReader reader(&journal_, {50});
        const std::uint32_t read = Driver::QueueRead(&reader, buffer, 1000, 100, 3, &total);
        Receiver other(&journal_, "other");
        Driver::QueueEvent(4, &other);
        gate.Open();
        // The read finishes last, so by then the held and other events have run too and the
        // block's locals can go.
        ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(read); }));
        EXPECT_EQ((std::vector<std::string>{"held", "read 1000+100", "other", "read 1050+50"}), journal_.Names());
    }
    // The put-back request reports what all its turns read.
    EXPECT_EQ(100u, total);
    // The destination has to advance along with the offset: buffer[50] must be the byte for 1050,
    // written by the second turn.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(std::uint8_t(1000 + i), buffer[i]) << i;

    // A fresh journal, so the indexes below count only this read. Its turns give 30, 30 and then
    // the remaining 40.
    Journal alone;
    ScriptedReader reader(&alone, {30, 30});
    const std::uint32_t read = Driver::QueueRead(&reader, buffer, 0, 100, 3, &total);
    ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(read); }));
    const auto e = alone.Entries();
    ASSERT_EQ((std::vector<std::string>{"read 0+100", "read 30+70", "read 60+40"}), alone.Names());
    EXPECT_EQ(4u, e[1].second - e[0].second);
    EXPECT_EQ(4u, e[2].second - e[1].second);
    // total still held 100 from the first read, so this also shows that the count is replaced and
    // not added to.
    EXPECT_EQ(100u, total);
}

TEST_F(StreamReadThreadTest, CancellingDropsQueuedRequestsAndAnswersForTheRunningOne) {
    Gate gate;
    Receiver held(&journal_, "held", &gate);
    const std::uint32_t running = Driver::QueueEvent(5, &held);
    ASSERT_TRUE(gate.WaitEntered());
    Receiver dropped(&journal_, "dropped"), kept(&journal_, "kept");
    const std::uint32_t droppedId = Driver::QueueEvent(5, &dropped);
    const std::uint32_t keptId = Driver::QueueEvent(6, &kept);
    EXPECT_FALSE(Driver::CancelRequests(5));  // its event is running
    // A dropped request counts as done although its receiver was never called; the journal below
    // confirms that it did not run.
    EXPECT_TRUE(Driver::IsRequestDone(droppedId));
    EXPECT_TRUE(Driver::HasPendingRequests(5));
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(running) && Driver::IsRequestDone(keptId); }));
    EXPECT_TRUE(Driver::CancelRequests(5));
    EXPECT_EQ((std::vector<std::string>{"held", "kept"}), journal_.Names());

    // A running read answers its reader's cancel answer and ends at its next turn.
    for (bool cancellable : {true, false}) {
        Journal j;
        Gate readGate;
        // Only 10 of 64 bytes arrive, so without the cancel the request would need a second turn.
        // The call count of 1 below shows that it got none.
        ScriptedReader reader(&j, {10}, &readGate);
        reader.cancellable = cancellable;
        std::uint8_t buffer[64];
        const std::uint32_t id = Driver::QueueRead(&reader, buffer, 0, 64, 5, nullptr);
        ASSERT_TRUE(readGate.WaitEntered());
        EXPECT_EQ(cancellable, Driver::CancelRequests(5));
        EXPECT_EQ(!cancellable, Driver::HasPendingRequests(5));
        readGate.Open();
        // Even when cancelling answered true and nothing is pending, the thread is still inside
        // Read and about to write to buffer. Only the id being done allows the reader and buffer
        // to go out of scope.
        ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(id); }));
        EXPECT_EQ(1u, reader.calls);
    }
}

TEST_F(StreamReadThreadTest, CancelAllWaitsForARunningEventAndDropsTheQueue) {
    Gate gate;
    Receiver held(&journal_, "held", &gate);
    const std::uint32_t running = Driver::QueueEvent(5, &held);
    ASSERT_TRUE(gate.WaitEntered());
    Receiver dropped(&journal_, "dropped");
    Driver::QueueEvent(6, &dropped);
    // Needs its own thread: the call waits for the running event, whose gate this thread has yet
    // to open.
    std::thread canceller([] { Driver::CancelAllRequests(true); });
    // Real time for the canceller to drop the queue before the gate opens; otherwise the second
    // event could run.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Driver::IsRequestDone(running));
    gate.Open();
    canceller.join();
    // No polling here, because the return of CancelAllRequests(true) must itself mean that the
    // event has ended.
    EXPECT_TRUE(Driver::IsRequestDone(running));
    EXPECT_EQ(std::vector<std::string>{"held"}, journal_.Names());
}

TEST_F(StreamReadThreadTest, TheTwentyFirstRequestIsRefusedWithOneLine) {
    Gate gate;
    Receiver held(&journal_, "held", &gate);
    std::vector<std::uint32_t> ids{Driver::QueueEvent(1, &held)};
    ASSERT_TRUE(gate.WaitEntered());
    Receiver quick(&journal_, "quick");
    // The held event already takes one place, so counting from 1 fills the other 19 of 20.
    for (int i = 1; i < Driver::kStreamRequestCount; ++i) ids.push_back(Driver::QueueEvent(2, &quick));
    for (std::uint32_t id : ids) ASSERT_NE(0u, id);
    ScriptedReader reader(&journal_, {});
    std::uint8_t buffer[4];
    EXPECT_EQ(0u, Driver::QueueEvent(3, &quick));
    EXPECT_EQ(0u, Driver::QueueRead(&reader, buffer, 0, 4, 3, nullptr));
    gate.Open();
    // The last id is at the end of the queue, so all the earlier requests have run as well.
    ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(ids.back()); }));
    // One line for each of the two refusals, the event and the read.
    EXPECT_EQ(2u, log_.Lines().size());
    EXPECT_NE(std::string::npos, log_.Text().find("all 20 requests are in use"));
    const std::uint32_t after = Driver::QueueEvent(3, &quick);  // room again
    EXPECT_NE(0u, after);
    ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(after); }));
}

TEST_F(StreamReadThreadTest, ShutdownFinishesTheRunningReadFirst) {
    Gate gate;
    ScriptedReader reader(&journal_, {}, &gate);
    // A read that refuses cancelling is the case where shutdown has to let it run to its end.
    reader.cancellable = false;
    std::uint8_t buffer[32] = {};
    std::uint64_t total = 0;
    Driver::QueueRead(&reader, buffer, 64, 32, 1, &total);
    ASSERT_TRUE(gate.WaitEntered());
    std::thread stopper([] { Driver::ShutdownStreamReadThread(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The thread still counts as present while shutdown waits for the read held at the gate.
    EXPECT_TRUE(Driver::HasStreamReadThread());
    gate.Open();
    stopper.join();
    EXPECT_FALSE(Driver::HasStreamReadThread());
    EXPECT_EQ(32u, total);
    EXPECT_EQ(std::uint8_t(64 + 31), buffer[31]);
}

TEST_F(StreamReadThreadTest, TenThousandShortReadsWarnOnceAtLevelOne) {
    std::vector<std::uint8_t> buffer(20000);
    // Ten thousand one-byte answers leave 10000 of the 20000 bytes, which call 10001 delivers in
    // one go. The pauses of 4 ms add up to 40 s, longer than WaitUntil allows, so they must pass
    // in manual time only.
    ScriptedReader reader(&journal_, std::vector<std::uint64_t>(10000, 1));
    const std::uint32_t id = Driver::QueueRead(&reader, buffer.data(), 0, buffer.size(), 1, nullptr);
    const bool done = WaitUntil([&] { return Driver::IsRequestDone(id); });
    // The reader dies with this scope: the thread must be done with it first.
    if (!done) Driver::ShutdownStreamReadThread();
    ASSERT_TRUE(done);
    ASSERT_EQ(1u, log_.Lines().size());
    EXPECT_EQ(1, log_.Lines()[0].first);
    EXPECT_NE(std::string::npos,
              log_.Text().find("(オーディオプログラマ) WARN: ストリーミング読み込みリトライが 10000回を超えました!!"));
    EXPECT_EQ(10001u, reader.calls);
}

// A failing read through a started sound system: the bank's ready flag and its sounds go.
class StreamReadFailureTest : public soundtest::SoundFixture {};

TEST_F(StreamReadFailureTest, AFailingReadStopsItsBankAtOnceAndReportsWhatItRead) {
    ASSERT_TRUE(Driver::HasStreamReadThread());  // the driver started it
    const std::uint32_t bank =
        AddBank({Sound(1, {0})}, {"SelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd"});
    // The script waits 100000 ms, so the sound would still be playing after the two short runs;
    // its end can only come from the failed read.
    const std::int32_t sound = SoundSystem::PlaySoundForId(bank, 0, 1.0f, nullptr);
    ASSERT_GT(sound, 0);
    Run(20);
    Journal journal;
    ScriptedReader reader(&journal, {16, Driver::kReadFailed});
    std::uint8_t buffer[64];
    std::uint64_t total = 0;
    const std::uint32_t id = Driver::QueueRead(&reader, buffer, 0, 64, bank, &total);
    ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(id); }));
    // Only the 16 bytes of the first turn count; the failure value is not added to the total.
    EXPECT_EQ(16u, total);
    EXPECT_TRUE(Logged("[SD][DRIVER] データ読み込みが失敗したので、このストリーミングを強制停止します。"));
    // Checked before the next Run: the bank must lose its ready flag by the time the request is
    // done, while the sound is looked for only after another Run.
    EXPECT_FALSE(driver_->GetBankContainer()->FindBankByNumber(1)->IsReady());
    Run(20);
    EXPECT_EQ(nullptr, sounds_->FindSound(sound));
}

TEST_F(StreamReadFailureTest, StopEverythingDropsQueuedRequests) {
    Gate gate;
    Journal journal;
    Receiver held(&journal, "held", &gate);
    const std::uint32_t running = Driver::QueueEvent(1, &held);
    ASSERT_TRUE(gate.WaitEntered());
    ScriptedReader reader(&journal, {});
    std::uint8_t buffer[16];
    const std::uint32_t queued = Driver::QueueRead(&reader, buffer, 0, 16, 1, nullptr);
    // Needed for the check after StopEverything, since a refused request's id of 0 would pass as
    // done.
    ASSERT_NE(0u, queued);
    SoundSystem::StopEverything();
    EXPECT_TRUE(Driver::IsRequestDone(queued));
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(running); }));
    // The dropped read would have added its own entry, so a lone "held" shows that the reader was
    // never called.
    EXPECT_EQ(std::vector<std::string>{"held"}, journal.Names());
}

// The driver starts the thread unless streaming is switched off, and ends it with itself.
TEST(StreamReadDriverTest, TheDriverStartsTheThreadUnlessStreamingIsOff) {
    for (const char* config : {"MAX_SOUND 4\nEND\n", "MAX_SOUND 4\nUNUSE_STREAMING\nEND\n"}) {
        SCOPED_TRACE(config);
        memtest::LogCapture log;
        plat::audio::testing::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
        SoundSystem::Initialize(0, config);
        ASSERT_NE(nullptr, SoundSystem::GetSoundDriver());
        // The expected answer comes from the config text itself: the thread must exist exactly
        // when "UNUSE" does not occur in it.
        EXPECT_EQ(std::string(config).find("UNUSE") == std::string::npos, Driver::HasStreamReadThread());
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        plat::audio::testing::reset();
        EXPECT_FALSE(Driver::HasStreamReadThread());
    }
}

TEST(StreamReadSilentTest, TheRetryWarningIsNotGivenInSilentMode) {
    plat::os::testing::ManualClock clock;
    memtest::LogCapture log;
    SoundSystem::InitializeSilent(0, "MAX_SOUND 4\nEND\n");
    ASSERT_TRUE(SoundSystem::IsSilentMode());
    // Works whether or not silent initialization has started the thread, since the test is about
    // the warning alone.
    if (!Driver::HasStreamReadThread()) {
        ASSERT_TRUE(Driver::CreateStreamReadThread(Parameters()));
    }
    Journal journal;
    std::vector<std::uint8_t> buffer(20000);
    // The same script that brings out the warning in the level one test, so its absence here is
    // down to silent mode.
    ScriptedReader reader(&journal, std::vector<std::uint64_t>(10000, 1));
    const std::uint32_t id = Driver::QueueRead(&reader, buffer.data(), 0, buffer.size(), 1, nullptr);
    // Not an ASSERT: a timeout must still reach the shutdown below, which ends the thread before
    // the reader and buffer are destroyed.
    EXPECT_TRUE(WaitUntil([&] { return Driver::IsRequestDone(id); }));
    EXPECT_EQ(std::string::npos, log.Text().find("WARN"));
    Driver::ShutdownStreamReadThread();
    SoundSystem::Shutdown(false);
    SoundSystem::testing::Reset();
}

}  // namespace
