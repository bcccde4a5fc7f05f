/*
 * Exercises a space from the outside: where its memory comes from, which requests it refuses, what
 * it logs and reports to hooks, how objects live in it, and how its lock behaves with two threads.
 * Many tests build the space over an aligned buffer declared first, so that the buffer outlives
 * its use. The stack of current spaces belongs to the whole process, so a test that pushes must
 * pop again and leave the global space on top. Log output is compared as pairs of level and text,
 * gathered while a LogCapture is in scope.
 */
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Object.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"

namespace mem = Varn::Kiva::Engine::Memory;
namespace engine = Varn::Kiva::Engine;

namespace {

TEST(GlobalSpace, IsCurrentFromStaticInitialisation) {
    mem::Space* global = mem::GetGlobalSpace();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(mem::CurrentSpace(), global);
    EXPECT_STREQ(global->GetName(), "GlobalSpace");
    EXPECT_EQ(global->GetKind(), mem::kSystemHeap);
    EXPECT_EQ(global->GetDataSize(), 0u);
    EXPECT_EQ(mem::GetGlobalSpace(), global);
    void* p = mem::CurrentSpace()->Allocate(100, "Test.Global");
    EXPECT_EQ(mem::OwnerOf(p), global);
    mem::FreeBlock(p);
    // Freeing null has to be accepted. There is nothing to compare, so the test passes by getting
    // past this call.
    mem::FreeBlock(nullptr);
}

TEST(CreateSpace, WithoutMemoryTakesItFromCurrentSpaceAndOwnsIt) {
    memtest::AlignedMemory parentMemory(1 << 20);
    mem::Space* parent = mem::CreateSpace(mem::kComplexLink, 1 << 20, parentMemory.Get(), "Parent");
    mem::PushCurrentSpace(parent);
    // Read after the push and before the first child, so the comparison at the end shows that both
    // children gave back their blocks in full.
    const std::uint32_t before = parent->GetFreeBytes();

    mem::Space* child = mem::CreateSpace(mem::kComplexLink, 8192, nullptr, "Child");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->OwnsMemory());
    EXPECT_EQ(mem::OwnerOf(child), parent);
    EXPECT_STREQ(parent->GetBlockLabel(child), "Kiva.Memory");
    EXPECT_EQ(parent->GetBlockSize(child), 8192u);
    // The parent's block is exactly the 8192 bytes asked for, and the child's header is carved out
    // of them, so the data size is smaller by that header.
    EXPECT_EQ(child->GetDataSize(), 8192 - mem::kComplexLinkSpaceHeaderSize);
    void* p = child->Allocate(64, "Test.Child");
    EXPECT_EQ(mem::OwnerOf(p), child);

    // A system heap made without a size takes only its header.
    mem::Space* heap = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "Heap");
    EXPECT_EQ(parent->GetBlockSize(heap), mem::kSystemHeapSpaceHeaderSize);

    // The children lie inside the parent's memory, so they have to go before it. The parent itself
    // is popped before it is destroyed, or the stack would keep pointing to it.
    mem::DestroySpace(heap);
    mem::DestroySpace(child);
    EXPECT_EQ(parent->GetFreeBytes(), before);
    parent->Verify();
    mem::PopCurrentSpace();
    EXPECT_EQ(mem::CurrentSpace(), mem::GetGlobalSpace());
    mem::DestroySpace(parent);
}

struct BadSpaceCase {
    std::uint32_t kind;
    std::size_t size;
    bool givenMemory;
};
// Found by GoogleTest through argument lookup and used in failure messages. The unknown kind
// prints as 2/4096/1.
void PrintTo(const BadSpaceCase& c, std::ostream* os) {
    *os << c.kind << "/" << c.size << "/" << c.givenMemory;
}

class CreateSpaceRefuses : public ::testing::TestWithParam<BadSpaceCase> {};

// Every case must give null and exactly one line at level 2. A failed allocation logs at level 3
// instead, so the level tells a refused request from a lack of memory.
TEST_P(CreateSpaceRefuses, ReturnsNullWithLogLine) {
    const BadSpaceCase c = GetParam();
    memtest::AlignedMemory memory(4096);
    memtest::LogCapture log;
    EXPECT_EQ(mem::CreateSpace(c.kind, c.size, c.givenMemory ? memory.Get() : nullptr, "Bad"), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].first, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateSpaceRefuses,
    ::testing::Values(BadSpaceCase{2, 4096, true},                // unknown kind
                      BadSpaceCase{mem::kComplexLink, 0, false},  // no room for sentinels
                      BadSpaceCase{mem::kComplexLink, mem::kComplexLinkSpaceHeaderSize + 80, true},
                      BadSpaceCase{mem::kSystemHeap, mem::kSystemHeapSpaceHeaderSize - 16, true}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in these names and needs them to
        // be unique. The first case becomes Kind2Size4096Given.
        return "Kind" + std::to_string(info.param.kind) + "Size" + std::to_string(info.param.size) +
               (info.param.givenMemory ? "Given" : "Taken");
    });

TEST(CreateSpace, RefusesMisalignedMemory) {
    memtest::AlignedMemory memory(4096, 8);
    memtest::LogCapture log;
    EXPECT_EQ(mem::CreateSpace(mem::kSystemHeap, 0, memory.Get(), "Odd"), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// The parent has 4096 bytes including its own header, so a request for 8192 cannot fit. The
// expected text names the parent Small and not the new space Big, because it is the parent's
// allocation that fails, and CreateSpace adds no line of its own.
TEST(CreateSpace, FailsWhenCurrentSpaceCannotSupplyTheMemory) {
    memtest::AlignedMemory parentMemory(4096);
    mem::Space* parent = mem::CreateSpace(mem::kComplexLink, 4096, parentMemory.Get(), "Small");
    mem::PushCurrentSpace(parent);
    memtest::LogCapture log;
    EXPECT_EQ(mem::CreateSpace(mem::kComplexLink, 8192, nullptr, "Big"), nullptr);
    EXPECT_EQ(log.Text(), "Memory allocation fail, 8192 bytes, for Kiva.Memory, in Small.\n");
    mem::PopCurrentSpace();
}

// Both the space's name and the tag's label are null here, and each has to appear as Unknown in
// the message rather than being passed on to the formatting.
TEST(AllocationFailure, MessageNamesUnknownForMissingLabelAndName) {
    memtest::AlignedMemory memory(4096);
    mem::Space* space = mem::CreateSpace(mem::kComplexLink, 4096, memory.Get(), nullptr);
    memtest::LogCapture log;
    EXPECT_EQ(space->Allocate(5000, mem::AllocTag{}), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(
        log.Lines()[0],
        std::make_pair(3, std::string("Memory allocation fail, 5000 bytes, for Unknown, in Unknown.\n")));
}

TEST(AllocationFailure, LongLabelIsCutToBufferSize) {
    memtest::AlignedMemory memory(4096);
    mem::Space* space = mem::CreateSpace(mem::kComplexLink, 4096, memory.Get(), "S");
    const std::string label(2000, 'x');
    memtest::LogCapture log;
    EXPECT_EQ(space->Allocate(5000, label.c_str()), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    // 1023 characters and a terminating zero fill 1024 bytes. The line break must survive the cut,
    // so the 2000 character label loses its end and the line still closes properly.
    EXPECT_EQ(log.Lines()[0].second.size(), 1023u);
    EXPECT_EQ(log.Lines()[0].second.back(), '\n');
}

// Turns hook calls into text lines that can be compared in order. The list is static because the
// hooks are plain functions with no object to write to, so a test clears it before use.
struct HookRecord {
    static inline std::vector<std::string> calls;
    static void OnAlloc(std::uint32_t size, const char* label) {
        // A null label is replaced by a dash, since adding a null pointer to a std::string is
        // undefined.
        calls.push_back("alloc " + std::to_string(size) + " " + (label ? label : "-"));
    }
    static void OnFree(std::uint32_t size, const char* label) {
        calls.push_back("free " + std::to_string(size) + " " + (label ? label : "-"));
    }
};

TEST(SpaceHooks, SeeBlockSizeAndLabelOfEachAllocationAndFree) {
    for (std::uint32_t kind : {mem::kSystemHeap, mem::kComplexLink}) {
        memtest::AlignedMemory memory(8192);
        mem::Space* space = mem::CreateSpace(kind, 8192, memory.Get(), "Hooked");
        HookRecord::calls.clear();
        space->SetHooks(HookRecord::OnAlloc, HookRecord::OnFree, nullptr);
        // The hooks get the size of the block and not of the request: 20 bytes are reported as 32,
        // for both kinds and again on free.
        void* p = space->Allocate(20, "Test.Hook");
        memtest::LogCapture quiet;
        // Neither this failed allocation nor the free of null below may reach a hook, so the
        // record holds two lines after four calls.
        EXPECT_EQ(space->Allocate(100000, "Test.TooBig"), nullptr);
        space->Free(p);
        space->Free(nullptr);
        EXPECT_EQ(HookRecord::calls, (std::vector<std::string>{"alloc 32 Test.Hook", "free 32 Test.Hook"}))
            << kind;
        space->SetHooks(nullptr, nullptr, nullptr);
        // With the hooks set to null the same pair of calls still works and adds nothing, so the
        // count stays at 2.
        space->Free(space->Allocate(20, "Test.Hook"));
        EXPECT_EQ(HookRecord::calls.size(), 2u);
        mem::DestroySpace(space);
    }
}

TEST(CurrentSpaceStack, PushAndPopNestFourDeep) {
    mem::Space* global = mem::GetGlobalSpace();
    memtest::AlignedMemory m1(4096), m2(4096), m3(4096);
    mem::Space* s1 = mem::CreateSpace(mem::kComplexLink, 4096, m1.Get(), "1");
    mem::Space* s2 = mem::CreateSpace(mem::kComplexLink, 4096, m2.Get(), "2");
    mem::Space* s3 = mem::CreateSpace(mem::kComplexLink, 4096, m3.Get(), "3");
    mem::PushCurrentSpace(s1);
    mem::PushCurrentSpace(s2);
    mem::PushCurrentSpace(s3);
    EXPECT_EQ(mem::CurrentSpace(), s3);
    // The global space is already at the bottom, so three pushes fill four places and this one
    // would be the fifth. The death test runs in a child process, which leaves the stack here
    // unchanged.
    EXPECT_DEATH(mem::PushCurrentSpace(s1), "stack is full");
    mem::PopCurrentSpace();
    EXPECT_EQ(mem::CurrentSpace(), s2);
    mem::PopCurrentSpace();
    mem::PopCurrentSpace();
    EXPECT_EQ(mem::CurrentSpace(), global);
    // The global space can be popped like the others, which leaves null as the current space. It
    // has to be pushed back at the end, because later tests allocate from whatever is current.
    mem::PopCurrentSpace();
    EXPECT_EQ(mem::CurrentSpace(), nullptr);
    EXPECT_DEATH(mem::PopCurrentSpace(), "popped while empty");
    mem::PushCurrentSpace(global);  // as the program starts
}

// Counts constructions and destructions in statics shared between tests, so a test resets the
// counter it reads. The payload makes an object larger than 100 bytes, so fewer than 20 fit into a
// space of 2048.
class Counted : public mem::Object {
public:
    explicit Counted(int value) : value_(value) { ++constructed; }
    ~Counted() override { ++destroyed; }
    int value_;
    char payload_[100];
    static inline int constructed = 0;
    static inline int destroyed = 0;
};

TEST(Object, LivesInItsSpaceAndDeleteFreesThroughOwnerWord) {
    memtest::AlignedMemory memory(8192);
    mem::Space* space = mem::CreateSpace(mem::kComplexLink, 8192, memory.Get(), "Objects");
    const std::uint32_t before = space->GetFreeBytes();
    Counted::destroyed = 0;
    Counted* c = new (space, mem::MakeTag("Test.Counted")) Counted(7);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->value_, 7);
    EXPECT_EQ(mem::OwnerOf(c), space);
    EXPECT_STREQ(space->GetBlockLabel(c), "Test.Counted");
    mem::Object* base = c;
    // Deleting through the base pointer must still run the derived destructor and return the
    // block. No space is named here, so it has to be found from the block itself.
    delete base;
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(space->GetFreeBytes(), before);

    mem::PushCurrentSpace(space);
    // Without a space argument the object goes into the current space.
    Counted* d = new (mem::MakeTag("Test.Current")) Counted(8);
    EXPECT_EQ(mem::OwnerOf(d), space);
    mem::PopCurrentSpace();
    delete d;  // after the space stopped being current
    EXPECT_EQ(space->GetFreeBytes(), before);
}

TEST(Object, FailedAllocationGivesNullWithoutConstruction) {
    memtest::AlignedMemory memory(2048);
    mem::Space* space = mem::CreateSpace(mem::kComplexLink, 2048, memory.Get(), "Full");
    memtest::LogCapture quiet;
    Counted::constructed = 0;
    std::vector<Counted*> made;
    for (;;) {
        // The language skips the constructor on a null result only when operator new is declared
        // as non-throwing. Otherwise the object would be built at address zero.
        Counted* c = new (space, mem::MakeTag("Test.Counted")) Counted(1);
        if (!c) break;
        made.push_back(c);
    }
    // The attempt that ended the loop is not in the list, so equal numbers show that it ran no
    // constructor.
    EXPECT_EQ(Counted::constructed, static_cast<int>(made.size()));
    for (Counted* c : made) delete c;
}

TEST(EngineLog, DefaultSinkWritesToDebugOutputExceptLevelOne) {
    plat::os::testing::DebugOutputCapture capture;
    ASSERT_EQ(engine::engineLogCallback, &engine::DefaultEngineLog);
    engine::EngineLog("error line\n", 1);
    engine::EngineLog("warning line\n", 2);
    engine::EngineLog("allocation line\n", 3);
    EXPECT_EQ(capture.Text(), "warning line\nallocation line\n");
    // With no callback a line is dropped without a crash. The default one is put back before the
    // check, so that later tests can log.
    engine::engineLogCallback = nullptr;
    engine::EngineLog("dropped\n", 2);
    engine::engineLogCallback = &engine::DefaultEngineLog;
    EXPECT_EQ(capture.Text(), "warning line\nallocation line\n");
}

// A thread that takes a space's lock many times in a row alone is favoured and enters without
// a locked instruction. Each round one of two threads works alone that long, then goes on while
// the other joins in and takes the favour back, mostly while the favoured one is inside,
// holding the lock and allocating under it. Nobody may be inside with another, no count may be
// lost.
TEST(SpaceLock, ThreadsTakingTheLockFromAFavouredThreadStayExclusive) {
    constexpr std::size_t kSize = 256 * 1024;
    constexpr int kRounds = 40, kAlone = 4000, kJoined = 500;
    memtest::AlignedMemory memory(kSize);
    mem::Space* space = mem::CreateSpace(mem::kComplexLink, kSize, memory.Get(), "Test.Favour");
    ASSERT_NE(space, nullptr);
    const std::uint32_t freeAtStart = space->GetFreeBytes();
    std::atomic<int> round{0};
    std::atomic<int> aloneSteps{0};  // the favoured thread's steps in the current round
    std::atomic<bool> joinedDone{false};
    std::atomic<long> steps{0};
    std::atomic<int> finished{0};
    // These three are plain variables guarded by nothing but the space's lock. If two threads were
    // inside together, an increment could be lost or busy found set.
    long counter = 0;
    bool busy = false;
    int overlaps = 0;
    auto step = [&] {
        space->Lock();
        if (busy) ++overlaps;
        busy = true;
        ++counter;
        void* held[3];
        for (void*& p : held) p = space->Allocate(48, "Test.Favour");  // entered again while held
        for (void* p : held) space->Free(p);
        busy = false;
        space->Unlock();
        // Counted atomically and outside the lock, so it stays right even if the lock does not.
        // Relaxed order is enough because the total is read after both joins.
        steps.fetch_add(1, std::memory_order_relaxed);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto late = [&] { return std::chrono::steady_clock::now() > deadline; };
    auto worker = [&](int self) {
        for (int r = 0; r < kRounds && !late(); ++r) {
            while (round.load() < r && !late()) std::this_thread::yield();
            // Thread 0 is favoured in even rounds and thread 1 in odd ones, so the favour has to
            // move to the other thread every round.
            if (r % 2 == self) {
                // Runs at least 4000 steps and then on until the other thread is done. That thread
                // waits for 4050 steps, so when it joins, this loop is past its solitary part and
                // still taking the lock.
                for (int i = 0; i < kAlone || !joinedDone.load(); ++i) {
                    step();
                    aloneSteps.fetch_add(1);
                }
            } else {
                while (aloneSteps.load() < kAlone + 50 && !late()) std::this_thread::yield();
                for (int i = 0; i < kJoined; ++i) step();
                joinedDone.store(true);
            }
            finished.fetch_add(1);
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    for (int r = 1; r <= kRounds && !late(); ++r) {
        while (finished.load() < 2 * r && !late()) std::this_thread::yield();
        // Both workers have finished the round at this point. The resets must come before the new
        // round number is stored, or a worker could start on the old step count or joined flag.
        aloneSteps.store(0);
        joinedDone.store(false);
        round.store(r);
    }
    if (late()) {
        ADD_FAILURE() << "a thread never got the lock";
        // A stuck thread cannot be joined, and destroying a joinable std::thread ends the program
        // through terminate, so the process leaves at once after recording the failure.
        std::_Exit(1);
    }
    a.join();
    b.join();
    EXPECT_EQ(overlaps, 0);
    // A full run makes at least 4050 + 500 steps in each of 40 rounds, so 182000 or more
    // increments must all have arrived.
    EXPECT_EQ(counter, steps.load());
    space->Verify();
    EXPECT_EQ(space->GetFreeBytes(), freeAtStart);
    mem::DestroySpace(space);
}

}  // namespace
