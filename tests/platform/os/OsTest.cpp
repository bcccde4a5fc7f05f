#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <plat/os/Clock.h>
#include <plat/os/Interlocked.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <plat/os/Thread.h>
#include <plat/os/Tls.h>

using namespace plat::os;

namespace {

struct Probe {
    std::atomic<int> ran{0};
    char name[128] = {};
    int priority = 99;
    ThreadId id = 0;
};

void probeEntry(void* p) {
    auto* probe = static_cast<Probe*>(p);
    probe->id = currentThreadId();
    threadName(probe->id, probe->name, sizeof probe->name);
    probe->priority = threadPriority(probe->id);
    probe->ran = 1;
}

}  // namespace

TEST(OsThread, NamedThreadKeepsLongNameAndRecordsPriority) {
    Probe probe;
    std::string longName(40, 'n');
    Thread t;
    ASSERT_TRUE(t.Start({probeEntry, &probe, longName.c_str(), 4096, kPriorityHighest, 2}));
    ASSERT_TRUE(t.Join());
    EXPECT_EQ(1, probe.ran.load());
    EXPECT_EQ(longName, probe.name);
    EXPECT_EQ(kPriorityHighest, probe.priority);
    EXPECT_NE(currentThreadId(), probe.id);
    EXPECT_FALSE(t.Join());
}

// A thread-local block larger than the smallest stack a caller may ask for: glibc takes the
// static thread-local blocks from the thread's stack, so the stack must grow by them.
static thread_local char bigThreadLocal[256 * 1024];

static void touchBigThreadLocal(void* p) {
    bigThreadLocal[sizeof bigThreadLocal - 1] = 1;
    static_cast<std::atomic<int>*>(p)->store(bigThreadLocal[sizeof bigThreadLocal - 1]);
}

TEST(OsThread, SmallStackStartsBesideALargeThreadLocalBlock) {
    std::atomic<int> ran{0};
    Thread t;
    ASSERT_TRUE(t.Start({touchBigThreadLocal, &ran, "tls", 4096, kPriorityNormal, -1}));
    ASSERT_TRUE(t.Join());
    EXPECT_EQ(1, ran.load());
}

namespace {
void waitOnSemaphore(void* p) { static_cast<Semaphore*>(p)->Wait(); }
std::vector<ThreadInfo> listed() {
    std::vector<ThreadInfo> out(64);
    out.resize(listThreads(out.data(), std::uint32_t(out.size())));
    return out;
}
}  // namespace

TEST(OsThread, TheListHoldsLiveRegisteredThreadsWithNameStateAndPriority) {
    Semaphore gate{0, 1};
    Thread t;
    ASSERT_TRUE(t.Start({waitOnSemaphore, &gate, "Lister.Waiting", 0, kPriorityBelowNormal, -1}));
    // The waiter shows as waiting once it sits in its wait; a bounded poll.
    const ThreadId id = t.Id();
    bool seenWaiting = false;
    for (int i = 0; i < 2000 && !seenWaiting; ++i) {
        for (const ThreadInfo& info : listed())
            if (info.id == id && !info.running) seenWaiting = true;
        if (!seenWaiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(seenWaiting);
    const std::vector<ThreadInfo> during = listed();
    auto found = std::find_if(during.begin(), during.end(), [&](const ThreadInfo& i) { return i.id == id; });
    ASSERT_NE(found, during.end());
    EXPECT_STREQ(found->name, "Lister.Waiting");
    EXPECT_EQ(found->priority, kPriorityBelowNormal);
    for (std::size_t i = 1; i < during.size(); ++i) EXPECT_LT(during[i - 1].id, during[i].id);
    // The calling thread, named here, is running while it lists.
    setCurrentThreadName("Lister.Main");
    bool selfRunning = false;
    for (const ThreadInfo& info : listed())
        if (info.id == currentThreadId()) selfRunning = info.running;
    EXPECT_TRUE(selfRunning);
    gate.Release();
    ASSERT_TRUE(t.Join());
    for (const ThreadInfo& info : listed()) EXPECT_NE(info.id, id);
    // A bounded list writes no more than asked.
    ThreadInfo one[1];
    EXPECT_LE(listThreads(one, 1), 1u);
    EXPECT_EQ(listThreads(nullptr, 4), 0u);
}

TEST(OsThread, ProcessorCountMatchesAffinityMask) {
    EXPECT_GE(processorCount(), 1u);
    EXPECT_EQ(processorCount() > 64 ? 64 : processorCount(), std::uint32_t(__builtin_popcountll(processAffinityMask())));
}

TEST(OsSync, AutoResetEventReleasesOneWaitThenClears) {
    Event e(false, true);
    EXPECT_EQ(WaitResult::Signaled, e.Wait(0));
    EXPECT_EQ(WaitResult::Timeout, e.Wait(0));
    Event m(true, false);
    m.Set();
    EXPECT_EQ(WaitResult::Signaled, m.Wait(0));
    EXPECT_EQ(WaitResult::Signaled, m.Wait(0));
    m.Reset();
    EXPECT_EQ(WaitResult::Timeout, m.Wait(1));
}

// Waits are bounded: a lost wake-up fails the wait instead of hanging the test.
constexpr std::uint32_t kEventPatienceMs = 10000;

TEST(OsSync, AutoResetEventsPassTurnsBetweenTwoThreadsWithoutLosingAWakeUp) {
    Event ping(false, false), pong(false, false);
    constexpr int kRounds = 20000;
    std::atomic<int> late{0};
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (ping.Wait(kEventPatienceMs) != WaitResult::Signaled) return void(++late);
            pong.Set();
        }
    });
    for (int i = 0; i < kRounds && late == 0; ++i) {
        ping.Set();
        if (pong.Wait(kEventPatienceMs) != WaitResult::Signaled) ++late;
    }
    other.join();
    EXPECT_EQ(0, late.load());
    EXPECT_FALSE(ping.IsSet());
    EXPECT_FALSE(pong.IsSet());
}

TEST(OsSync, OneSetReleasesEveryWaiterOfAManualEventAndOneOfAnAutoEvent) {
    for (bool manual : {true, false}) {
        Event e(manual, false);
        constexpr int kWaiters = 6;
        std::atomic<int> released{0}, asleep{0}, late{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < kWaiters; ++i)
            waiters.emplace_back([&] {
                ++asleep;
                if (e.Wait(kEventPatienceMs) == WaitResult::Signaled) ++released;
                else ++late;
            });
        while (asleep < kWaiters) std::this_thread::yield();
        e.Set();
        if (manual) {
            for (std::thread& t : waiters) t.join();
            EXPECT_EQ(kWaiters, released.load());
            EXPECT_TRUE(e.IsSet());
            continue;
        }
        // Each further Set lets one more through; the released count never runs ahead.
        for (int i = 1; i <= kWaiters; ++i) {
            while (released + late < i) std::this_thread::yield();
            EXPECT_EQ(i, released.load()) << "one Set released more or less than one waiter";
            if (i < kWaiters) e.Set();
        }
        for (std::thread& t : waiters) t.join();
        EXPECT_FALSE(e.IsSet());
    }
}

// The thread woken by an event may destroy it while the setter is still inside Set.
TEST(OsSync, AWaiterMayDestroyTheEventAsSoonAsItWakes) {
    for (bool manual : {true, false}) {
        for (int i = 0; i < 2000; ++i) {
            auto* e = new Event(manual, false);
            std::atomic<bool> woken{false};
            std::thread waiter([&] {
                woken = e->Wait(kEventPatienceMs) == WaitResult::Signaled;
                if (woken) delete e;
            });
            if (i % 2) std::this_thread::yield();  // sometimes asleep first, sometimes not yet
            e->Set();
            waiter.join();
            ASSERT_TRUE(woken.load());
        }
    }
}

TEST(OsSync, EventWaitsTimeOutAndAResetClearsASetEvent) {
    Event e(true, true);
    e.Reset();
    EXPECT_EQ(WaitResult::Timeout, e.Wait(0));
    EXPECT_EQ(WaitResult::Timeout, e.Wait(20));
    Event a(false, false);
    std::thread later([&] { a.Set(); });
    EXPECT_EQ(WaitResult::Signaled, a.Wait(kEventPatienceMs));
    later.join();
    EXPECT_EQ(WaitResult::Timeout, a.Wait(0));
}

TEST(OsSync, SemaphoreRefusesToPassItsMaximum) {
    Semaphore s(0, 2);
    std::int32_t previous = -1;
    EXPECT_TRUE(s.Release(2, &previous));
    EXPECT_EQ(0, previous);
    EXPECT_FALSE(s.Release(1, &previous));
    EXPECT_EQ(2, previous);
    EXPECT_EQ(WaitResult::Signaled, s.Wait(0));
    EXPECT_EQ(WaitResult::Signaled, s.Wait(0));
    EXPECT_EQ(WaitResult::Timeout, s.Wait(0));
}

TEST(OsSync, MutexIsRecursiveAndOwnedByOneThread) {
    Mutex m;
    ASSERT_EQ(WaitResult::Signaled, m.Lock());
    ASSERT_EQ(WaitResult::Signaled, m.Lock());
    std::atomic<int> other{-1};
    std::thread t([&] {
        other = m.Lock(10) == WaitResult::Timeout ? 1 : 0;
        other = other * 10 + (m.Unlock() ? 1 : 0);
    });
    t.join();
    EXPECT_EQ(10, other.load());  // timed out, and may not unlock a mutex it does not own
    EXPECT_TRUE(m.Unlock());
    EXPECT_TRUE(m.Unlock());
    EXPECT_FALSE(m.Unlock());
}

TEST(OsSync, CriticalSectionIsRecursiveAndIgnoresALeaveByAnotherThread) {
    CriticalSection cs;
    cs.Enter();
    ASSERT_TRUE(cs.TryEnter());
    std::atomic<int> seen{-1};
    auto other = [&] {
        cs.Leave();  // not the owner: nothing happens
        seen = cs.TryEnter() ? 1 : 0;
        if (seen == 1) cs.Leave();
    };
    std::thread(other).join();
    EXPECT_EQ(0, seen.load());
    cs.Leave();
    std::thread(other).join();
    EXPECT_EQ(0, seen.load());  // still held once
    cs.Leave();
    std::thread(other).join();
    EXPECT_EQ(1, seen.load());
}

// Without a spin count every collision sleeps in the kernel; with one it polls first.
// Either way no increment may be lost and no thread may stay asleep.
TEST(OsSync, CriticalSectionSerialisesThreadsWithAndWithoutSpinning) {
    for (std::uint32_t spin : {0u, 100u}) {
        CriticalSection cs(spin);
        long counter = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 20000; ++i) {
                    ScopedCriticalSection hold(cs);
                    if (i % 64 == 0) {
                        ScopedCriticalSection again(cs);  // recursion under contention
                        ++counter;
                    } else {
                        ++counter;
                    }
                }
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(6 * 20000, counter) << "spin " << spin;
        EXPECT_TRUE(cs.TryEnter());
        cs.Leave();
    }
}

// Waiters that poll briefly and give up, sleepers counted while the section is free, and
// threads that only try: none may enter while another is inside, a try on a free section
// must succeed, and every sleeper must be woken. A hang fails after a minute.
TEST(OsSync, CriticalSectionHandsOffBetweenPollersSleepersAndTriers) {
    for (std::uint32_t spin : {0u, 1u, 8u, 100u}) {
        CriticalSection cs(spin);
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> finished{0};
        long counter = 0;
        constexpr int kThreads = 8, kRounds = 5000;
        auto work = [&] {
            if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
            ++counter;
            inside.fetch_sub(1);
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kRounds; ++i) {
                    if (t % 4 == 3) {
                        while (!cs.TryEnter()) std::this_thread::yield();
                        work();
                        cs.Leave();
                    } else {
                        ScopedCriticalSection hold(cs);
                        work();
                    }
                }
                finished.fetch_add(1);
            });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (finished.load() < kThreads && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (finished.load() < kThreads) {
            ADD_FAILURE() << "spin " << spin << ": a thread never got the section";
            std::_Exit(1);
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(0, overlaps.load()) << "spin " << spin;
        EXPECT_EQ(long{kThreads} * kRounds, counter) << "spin " << spin;
        EXPECT_TRUE(cs.TryEnter());
        cs.Leave();
    }
}

TEST(OsSync, TurnCriticalSectionIsRecursiveAndIgnoresALeaveByAnotherThread) {
    TurnCriticalSection cs;
    cs.Enter();
    ASSERT_TRUE(cs.TryEnter());
    std::atomic<int> seen{-1};
    auto other = [&] {
        cs.Leave();  // not the owner: nothing happens
        seen = cs.TryEnter() ? 1 : 0;
        if (seen == 1) cs.Leave();
    };
    std::thread(other).join();
    EXPECT_EQ(0, seen.load());
    cs.Leave();
    std::thread(other).join();
    EXPECT_EQ(0, seen.load());  // still held once
    cs.Leave();
    std::thread(other).join();
    EXPECT_EQ(1, seen.load());
}

// Entering again is what the memory spaces do when a caller holds a space's lock and allocates.
TEST(OsSync, TurnCriticalSectionEnteredAgainByItsHolderNeedsAsManyLeaves) {
    TurnCriticalSection cs;
    auto otherGetsIn = [&] {
        bool in = false;
        std::thread([&] {
            in = cs.TryEnter();
            if (in) cs.Leave();
        }).join();
        return in;
    };
    cs.Enter();
    cs.Enter();
    cs.Leave();
    EXPECT_FALSE(otherGetsIn());
    cs.Leave();
    EXPECT_TRUE(otherGetsIn());
    cs.Enter();  // free again: taken at once
    EXPECT_FALSE(otherGetsIn());
    cs.Leave();
}

// Threads that take the section again at once, threads that come now and then, threads that
// only try, recursion, and one holder that keeps it for milliseconds at a time (its waiters
// ask and then sleep): none may enter while another is inside, no increment may be lost, and
// every waiter must get in. A hang fails after a minute.
TEST(OsSync, TurnCriticalSectionHandsOffBetweenHammerersVisitorsTriersAndALongHolder) {
    TurnCriticalSection cs;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> finished{0};
    long counter = 0;
    constexpr int kThreads = 8, kRounds = 20000;
    auto work = [&] {
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        ++counter;
        inside.fetch_sub(1);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const int rounds = t == 0 ? 20 : kRounds;
            for (int i = 0; i < rounds; ++i) {
                if (t == 0) {
                    ScopedTurnCriticalSection hold(cs);
                    work();
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                } else if (t == 1) {
                    while (!cs.TryEnter()) std::this_thread::yield();
                    work();
                    cs.Leave();
                } else if (t == 2) {
                    ScopedTurnCriticalSection hold(cs);
                    if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
                    work();
                } else {
                    ScopedTurnCriticalSection hold(cs);
                    if (i % 64 == 0) {
                        ScopedTurnCriticalSection again(cs);  // recursion under contention
                        work();
                    } else {
                        work();
                    }
                }
            }
            finished.fetch_add(1);
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished.load() < kThreads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (finished.load() < kThreads) {
        ADD_FAILURE() << "a thread never got the section";
        std::_Exit(1);
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(0, overlaps.load());
    EXPECT_EQ(20 + long{kThreads - 1} * kRounds, counter);
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
}

// Four threads that never let go of the section for long: each must still get its turns while
// the others keep taking it, rather than wait until they stop. Fails after 30 seconds.
TEST(OsSync, TurnCriticalSectionGivesEveryHammeringThreadItsTurns) {
    TurnCriticalSection cs;
    constexpr int kThreads = 4;
    constexpr long kWanted = 300000;
    std::atomic<bool> stop{false};
    std::atomic<long> entries[kThreads] = {};
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!stop.load(std::memory_order_relaxed)) {
                ScopedTurnCriticalSection hold(cs);
                ++counter;
                entries[t].fetch_add(1, std::memory_order_relaxed);
            }
        });
    auto everyoneServed = [&] {
        for (const auto& e : entries)
            if (e.load() < kWanted) return false;
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!everyoneServed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool served = everyoneServed();
    stop = true;
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(served) << entries[0].load() << " " << entries[1].load() << " " << entries[2].load() << " "
                        << entries[3].load();
    long sum = 0;
    for (const auto& e : entries) sum += e.load();
    EXPECT_EQ(sum, counter);
}

TEST(OsInterlocked, ReturnConventions) {
    volatile std::int32_t v = 5;
    EXPECT_EQ(6, interlockedIncrement(&v));
    EXPECT_EQ(5, interlockedDecrement(&v));
    EXPECT_EQ(5, interlockedExchangeAdd(&v, 3));
    EXPECT_EQ(8, interlockedExchange(&v, 1));
    EXPECT_EQ(1, interlockedCompareExchange(&v, 7, 2));  // no match: unchanged
    EXPECT_EQ(1, v);
    EXPECT_EQ(1, interlockedCompareExchange(&v, 7, 1));
    EXPECT_EQ(7, v);
}

TEST(OsTls, SlotsArePerThread) {
    std::uint32_t slot = tlsAlloc();
    ASSERT_NE(kTlsInvalid, slot);
    int a = 1;
    ASSERT_TRUE(tlsSet(slot, &a));
    void* seen = &a;
    std::thread([&] { seen = tlsGet(slot); }).join();
    EXPECT_EQ(nullptr, seen);
    EXPECT_EQ(&a, tlsGet(slot));
    tlsFree(slot);
}

TEST(OsClock, ManualClockDrivesEveryClockAndSleep) {
    plat::os::testing::ManualClock clock(5000000);
    EXPECT_EQ(5000u, milliseconds());
    EXPECT_EQ(5000000u, microseconds());
    EXPECT_EQ(5000000u * performanceFrequency() / 1000000u, performanceCounter());
    sleepMilliseconds(250);
    EXPECT_EQ(5250u, milliseconds());
    clock.AdvanceMilliseconds(10);
    EXPECT_EQ(5260u, milliseconds());
    clock.SetMicroseconds(0xFFFFFFFFull * 1000u + 3000u);
    EXPECT_EQ(2u, milliseconds());  // the millisecond tick wraps at 32 bits
}

TEST(OsProcess, DebugOutputCanBeCaptured) {
    plat::os::testing::DebugOutputCapture capture;
    debugOutput("one ");
    debugOutput("two");
    EXPECT_EQ("one two", capture.Text());
}

// Standard error (a terminal, or a file it is redirected to) gets UTF-8: code page 932
// text is converted there, while a capture sees the bytes as the program holds them. The
// file passes iconv's UTF-8 check.
TEST(OsProcess, DebugOutputReachesStandardErrorAsUtf8) {
    char path[] = "/tmp/plat_os_stderr_XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    // "(プログラマ)" in code page 932, then a UTF-8 message.
    const std::string line = "<(\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x7D)[A.cpp/1]見つかりません>\n";
    std::fflush(stderr);
    const int saved = dup(2);
    ASSERT_GE(saved, 0);
    dup2(file, 2);
    debugOutput(line.c_str());
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string written(4096, '\0');
    const ssize_t size = pread(file, written.data(), written.size(), 0);
    close(file);
    ASSERT_GT(size, 0);
    written.resize(std::size_t(size));
    EXPECT_EQ(written, "<(プログラマ)[A.cpp/1]見つかりません>\n");
    EXPECT_EQ(std::system((std::string("iconv -f UTF-8 -t UTF-8 ") + path + " > /dev/null 2>&1").c_str()), 0);
    unlink(path);

    plat::os::testing::DebugOutputCapture capture;
    debugOutput(line.c_str());
    EXPECT_EQ(capture.Text(), line);
}

TEST(OsProcessDeathTest, FatalStopsWithItsMessage) {
    EXPECT_DEATH(fatal("bad %d", 42), "fatal: bad 42");
}

// Bad data ends the program with status 1 and its message, not with an abort.
TEST(OsProcessDeathTest, DataErrorExitsWithStatusOne) {
    EXPECT_EXIT(dataError("%s is damaged", "sys/a.bin"), ::testing::ExitedWithCode(1), "error: sys/a.bin is damaged");
}

TEST(OsProcess, ReservedBlockIsWritable) {
    const std::size_t size = 8u << 20;
    auto* p = static_cast<unsigned char*>(reserveAndCommit(size));
    ASSERT_NE(nullptr, p);
    p[0] = 1;
    p[size - 1] = 2;
    releaseReserved(p, size);
}

// The free physical memory lies between nothing and the machine's total, as /proc reads it.
TEST(OsProcess, AvailablePhysicalMemoryIsBelowTheMachinesTotal) {
    std::FILE* info = std::fopen("/proc/meminfo", "r");
    ASSERT_NE(info, nullptr);
    unsigned long long totalKiB = 0;
    char line[256];
    while (std::fgets(line, sizeof line, info))
        if (std::sscanf(line, "MemTotal: %llu kB", &totalKiB) == 1) break;
    std::fclose(info);
    ASSERT_GT(totalKiB, 0u);
    const std::uint64_t available = plat::os::availablePhysicalMemory();
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, totalKiB * 1024);
}

TEST(OsProcess, UserNameIsTheAccountsLoginNameCutToItsBuffer) {
    // The system's own tool as the oracle.
    FILE* pipe = popen("id -un", "r");
    ASSERT_NE(pipe, nullptr);
    char expected[256] = {};
    ASSERT_NE(std::fgets(expected, sizeof expected, pipe), nullptr);
    pclose(pipe);
    expected[std::strcspn(expected, "\n")] = 0;
    ASSERT_NE(expected[0], 0);

    char name[64];
    std::memset(name, 'x', sizeof name);
    const std::size_t n = userName(name, sizeof name);
    EXPECT_EQ(std::string(name), std::string(expected).substr(0, 63));
    EXPECT_EQ(n, std::strlen(name));

    char small[3];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(userName(small, sizeof small), std::min<std::size_t>(2, std::strlen(expected)));
    EXPECT_EQ(std::string(small), std::string(expected).substr(0, 2));
    EXPECT_EQ(userName(nullptr, 10), 0u);
    EXPECT_EQ(userName(name, 0), 0u);
}

// Standard input read line by line from a pipe put on fd 0: "\n" and "\r\n" ends, a wait with
// nothing yet, an over-long line cut at the limit with its rest dropped, and a last line
// without its end given before the end of the input.
TEST(OsProcess, StandardInputComesLineByLineAndEndsAfterItsLastPartialLine) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int saved = dup(0);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(pipeEnds[0], 0), 0);
    close(pipeEnds[0]);
    plat::os::testing::resetStandardInput();
    std::string line;
    EXPECT_EQ(readStandardInputLine(&line, 10), 0);
    const std::string longLine(kInputLineLimit + 300, 'x');
    const std::string text = "viewer list\nexit\r\n" + longLine + "\nlast";
    ASSERT_EQ(write(pipeEnds[1], text.data(), text.size()), ssize_t(text.size()));
    close(pipeEnds[1]);
    std::vector<std::string> lines;
    int result = 0;
    for (int i = 0; i < 20 && (result = readStandardInputLine(&line, 1000)) >= 0; ++i)
        if (result == 1) lines.push_back(line);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "viewer list");
    EXPECT_EQ(lines[1], "exit");
    EXPECT_EQ(lines[2], std::string(kInputLineLimit, 'x'));
    EXPECT_EQ(lines[3], "last");
    EXPECT_EQ(readStandardInputLine(&line, 10), -1);
    dup2(saved, 0);
    close(saved);
    plat::os::testing::resetStandardInput();
}
