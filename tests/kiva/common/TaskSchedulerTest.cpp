/*
 * Checks how task nodes are kept in rows and slots, and how a scheduler runs them on the main
 * thread and up to three task threads. The table tests call TakeRow, which moves a row's nodes to
 * pending lists and returns the mask of threads to wake, and then drain those lists with PopTask.
 * The scheduler tests repeat for 1 to 4 slots and run bands of rows over probes that note their
 * thread, order and argument. Nodes are linked in place, so probes need stable addresses and have
 * to be unlinked before they are destroyed under a live table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Thread.h>

#include "TaskTestSupport.h"

using namespace Varn::Kiva::Engine::Common;
namespace Memory = Varn::Kiva::Engine::Memory;
using kiva_common_test::WaitUntil;
using kiva_common_test::Watchdog;

namespace {

constexpr std::int32_t kRows = 550;

// One counter for all probes on all threads, so any two of its values can be compared to tell
// which event came first. It is not reset between tests; only the order of the values matters.
std::atomic<int> gSequence{0};

// Holds every node of a row until `target` of them run at the same time, which can only
// happen when that many threads were woken for the row.
struct Rendezvous {
    explicit Rendezvous(int count) : target(count) {}
    void Arrive() {
        // Counts itself before waiting, so the last one needed finds the target reached and
        // releases the others. Nodes beyond the target pass straight through. If too few threads
        // come, the wait gives up and sets timedOut, and the test fails instead of hanging.
        ++arrived;
        if (!WaitUntil([this] { return arrived.load() >= target; })) timedOut = true;
    }
    const int target;
    std::atomic<int> arrived{0};
    std::atomic<bool> timedOut{false};
};

// The results are atomic because task threads write them while the test thread reads them. The
// plain fields writeValue and rendezvous have to be set before the row is run.
struct Probe {
    void Run(std::int32_t* argument) {
        startSequence = gSequence++;
        ++runs;
        thread = plat::os::currentThreadId();
        // A null argument leaves seenValue and seenPointer as they were, which lets a test tell
        // "called with null" from "saw a pointer".
        if (argument) {
            seenValue = *argument;
            seenPointer = argument;
            // Zero means that the probe leaves the argument alone.
            if (writeValue) *argument = writeValue;
        }
        // Waits between the two sequence numbers, so the node counts as running for the whole time
        // it is held.
        if (rendezvous) rendezvous->Arrive();
        endSequence = gSequence++;
    }
    // Bound in place of Run to test a method that takes no argument. It leaves the sequence
    // numbers and seenPointer at their starting values.
    void RunWithoutArgument() {
        ++runs;
        thread = plat::os::currentThreadId();
    }

    TaskNode node;
    std::atomic<int> runs{0};
    std::atomic<std::uint64_t> thread{0};
    std::atomic<int> startSequence{-1};
    std::atomic<int> endSequence{-1};
    std::atomic<std::int32_t> seenValue{0};
    std::atomic<std::int32_t*> seenPointer{nullptr};
    std::int32_t writeValue = 0;
    Rendezvous* rendezvous = nullptr;
};

Memory::Space* TestSpace() { return Memory::GetGlobalSpace(); }

// The list is a ring closed by its head, which holds no task: an empty list is a head whose next
// is itself. It takes no lock, so call it while no band is running.
std::vector<const TaskLink*> ListOf(const TaskTable& table, std::int32_t row, std::int32_t slot) {
    std::vector<const TaskLink*> links;
    const TaskLink* head = table.GetListHead(row, slot);
    for (const TaskLink* link = head->next; link != head; link = link->next) links.push_back(link);
    return links;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The wake mask of a row, straight from the table.

TEST(TaskTable, TakeRowWakesOwnSlotsAndCountsUpFromMain) {
    // Main's bit 0 is set in every threaded case that has a node, even when the node belongs to
    // another slot: one node in slot 2 gives 0b101. Shared nodes wake slots counting up from main,
    // limited by the thread count, so nine of them on four threads give 0b1111. One shared node
    // alone gives 0b1, but together with a slot 2 node 0b111. In single-thread mode the mask is 0
    // or 1.
    struct Case {
        std::int32_t threads;
        bool singleThread;
        int shared;                     // nodes in slot -1
        std::vector<std::int32_t> own;  // one node per listed slot
        std::uint32_t mask;
    } cases[] = {
        {1, false, 0, {}, 0},        {1, false, 3, {}, 1},         {1, false, 0, {0}, 1},
        {2, false, 1, {}, 0b1},      {2, false, 2, {}, 0b11},      {2, false, 5, {}, 0b11},
        {2, false, 0, {1}, 0b11},    {3, false, 0, {2}, 0b101},    {4, false, 0, {2}, 0b101},
        {4, false, 1, {}, 0b1},      {4, false, 3, {}, 0b111},     {4, false, 4, {}, 0b1111},
        {4, false, 9, {}, 0b1111},   {4, false, 1, {2}, 0b111},    {4, false, 0, {1, 3}, 0b1011},
        {4, false, 0, {3}, 0b1001},  {4, false, 0, {0}, 0b1},      {4, false, 0, {}, 0},
        {4, true, 0, {2}, 0},        {4, true, 1, {2}, 1},         {4, true, 0, {0, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threads " << c.threads << " single " << c.singleThread << " shared "
                                        << c.shared << " own " << c.own.size());
        // Set before the table is built, so that it has a list for every slot the case uses.
        SetTaskThreadCountForTesting(c.threads);
        TaskTable table(4, TestSpace());
        ASSERT_TRUE(table.IsValid());
        table.SetSingleThread(c.singleThread);
        std::deque<Probe> probes;
        for (int i = 0; i < c.shared; ++i) {
            probes.emplace_back().node.Set<&Probe::Run>(&probes.back(), 2, kSharedSlot, "shared");
            ASSERT_TRUE(table.AddTask(&probes.back().node));
        }
        for (std::int32_t slot : c.own) {
            probes.emplace_back().node.Set<&Probe::Run>(&probes.back(), 2, slot, "own");
            ASSERT_TRUE(table.AddTask(&probes.back().node));
        }
        std::vector<std::vector<const TaskLink*>> before;
        // Slot -1 comes first, so the list of a slot is found at index slot + 1 further down.
        for (std::int32_t slot = kSharedSlot; slot < c.threads; ++slot) before.push_back(ListOf(table, 2, slot));

        EXPECT_EQ(c.mask, table.TakeRow(2));

        // Drain what was moved, as the threads would, and check every list came back whole.
        for (std::int32_t slot = kSharedSlot; slot < c.threads; ++slot)
            while (table.PopTask(2, slot)) {
            }
        // A node has to be back in its own list after it was popped, in the old order; otherwise
        // the row would run with fewer nodes next time.
        for (std::int32_t slot = kSharedSlot; slot < c.threads; ++slot) {
            EXPECT_FALSE(table.GetPendingHead(slot)->IsLinked());
            EXPECT_EQ(before[slot + 1], ListOf(table, 2, slot)) << "slot " << slot;
        }
    }
    ResetTaskThreadCountForTesting();
}

TEST(TaskTable, SingleThreadRowLeavesOtherSlotsInTheirLists) {
    SetTaskThreadCountForTesting(4);
    TaskTable table(4, TestSpace());
    table.SetSingleThread(true);
    Probe main, worker;
    main.node.Set<&Probe::Run>(&main, 1, 0, "main");
    worker.node.Set<&Probe::Run>(&worker, 1, 3, "worker");
    ASSERT_TRUE(table.AddTask(&main.node));
    ASSERT_TRUE(table.AddTask(&worker.node));
    EXPECT_EQ(1u, table.TakeRow(1));
    // Slot 0 was moved to pending, so its node can be popped. The same call for slot 3 finds
    // nothing, although that node is still linked in the row's list.
    EXPECT_EQ(&main.node, table.PopTask(1, 0));
    EXPECT_EQ(nullptr, table.PopTask(1, 3));  // never moved to pending
    EXPECT_EQ(std::vector<const TaskLink*>{&worker.node}, ListOf(table, 1, 3));
    ResetTaskThreadCountForTesting();
}

TEST(TaskTable, AddTaskRefusesRowsAndSlotsOutsideTheTable) {
    SetTaskThreadCountForTesting(2);
    TaskTable table(10, TestSpace());
    // With 10 rows and 2 threads, rows 0 to 9 and slots -1 to 1 are valid. The accepted cases sit
    // on these edges and the refused ones just outside.
    struct Case {
        std::int32_t row, slot;
        bool accepted;
    } cases[] = {{0, -1, true}, {9, 1, true}, {10, 0, false}, {-1, 0, false}, {3, 2, false}, {3, -2, false}};
    for (const Case& c : cases) {
        Probe probe;
        probe.node.Set<&Probe::Run>(&probe, c.row, c.slot, "probe");
        EXPECT_EQ(c.accepted, table.AddTask(&probe.node)) << c.row << "/" << c.slot;
        EXPECT_EQ(c.accepted, probe.node.IsLinked());
        // Lists are changed under the table's lock. Refused probes come through here too, so
        // Unlink must accept a node that is in no list.
        table.Lock();
        probe.node.Unlink();
        table.Unlock();
    }
    ResetTaskThreadCountForTesting();
}

TEST(TaskTable, MoveTaskRelinksAtTheTailOfTheNewListAndRefusesOutsideTheTable) {
    SetTaskThreadCountForTesting(3);
    TaskTable table(10, TestSpace());
    Probe a, b, c;
    a.node.Set<&Probe::Run>(&a, 2, -1, "a");
    b.node.Set<&Probe::Run>(&b, 5, 1, "b");
    c.node.Set<&Probe::Run>(&c, 7, 0, "c");
    ASSERT_TRUE(table.AddTask(&a.node));
    ASSERT_TRUE(table.AddTask(&b.node));

    // Linked: leaves its list and goes behind the nodes already there.
    EXPECT_TRUE(table.MoveTask(&a.node, 5, 1));
    EXPECT_TRUE(ListOf(table, 2, -1).empty());
    EXPECT_EQ((std::vector<const TaskLink*>{&b.node, &a.node}), ListOf(table, 5, 1));
    // The node carries its new place as well, so that its own fields agree with the list it is in.
    EXPECT_EQ(5, a.node.row);
    EXPECT_EQ(1, a.node.threadSlot);
    // Unlinked: simply linked there; the row is known to hold nodes again.
    EXPECT_TRUE(table.MoveTask(&c.node, 9, 2));
    EXPECT_EQ((std::vector<const TaskLink*>{&c.node}), ListOf(table, 9, 2));
    EXPECT_TRUE(table.MayHoldNodes(9));

    // One step past each edge of a table with 10 rows and slots -1 to 2.
    struct Case {
        std::int32_t row, slot;
    } refused[] = {{10, 0}, {-1, 0}, {3, 3}, {3, -2}};
    for (const Case& r : refused) {
        // The target has to be checked before the node is taken out. Unlinking first would lose b,
        // or put it behind a when linked again, and the order check below would see either.
        EXPECT_FALSE(table.MoveTask(&b.node, r.row, r.slot)) << r.row << "/" << r.slot;
        EXPECT_EQ(5, b.node.row);
        EXPECT_EQ(1, b.node.threadSlot);
        EXPECT_EQ((std::vector<const TaskLink*>{&b.node, &a.node}), ListOf(table, 5, 1));
    }
    ResetTaskThreadCountForTesting();
}

TEST(TaskTableDeathTest, AddingALinkedNodeStopsTheProgram) {
    // In this style the child process runs the test again from the start instead of going on from
    // a fork, which matters in a program that also uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetTaskThreadCountForTesting(1);
    TaskTable table(4, TestSpace());
    Probe probe;
    probe.node.Set<&Probe::Run>(&probe, 1, 0, "twice");
    ASSERT_TRUE(table.AddTask(&probe.node));
    // The node is linked in place, so inserting it again would break the list it is already in.
    // The pattern requires the node's name in the message.
    EXPECT_DEATH(table.AddTask(&probe.node), "twice");
}

TEST(TaskTable, DestroyingTheTableUnlinksItsNodes) {
    SetTaskThreadCountForTesting(2);
    // Declared outside the block, so the nodes outlive the table. If they stayed linked, they
    // would point at list heads that no longer exist.
    Probe a, b;
    {
        TaskTable table(4, TestSpace());
        a.node.Set<&Probe::Run>(&a, 1, -1, "a");
        b.node.Set<&Probe::Run>(&b, 1, -1, "b");
        table.AddTask(&a.node);
        table.AddTask(&b.node);
    }
    EXPECT_FALSE(a.node.IsLinked());
    EXPECT_FALSE(b.node.IsLinked());
    ResetTaskThreadCountForTesting();
}

// ---------------------------------------------------------------------------------------
// The scheduler with 1 to 4 thread slots (the main thread and up to three task threads).

class TaskSchedulerTest : public testing::TestWithParam<std::int32_t> {
protected:
    void SetUp() override {
        // The slot count comes before Initialize, which starts the task threads for it: with n
        // slots there are n - 1 of them, as slot 0 is the calling thread.
        SetTaskThreadCountForTesting(GetParam());
        ASSERT_TRUE(scheduler.Initialize(kRows, TestSpace(), TestSpace()));
        ASSERT_EQ(GetParam(), scheduler.GetThreadCount());
        mainThread = plat::os::currentThreadId();
    }
    void TearDown() override {
        // Has to unlink the nodes here: probes is declared after scheduler, so the probes are
        // destroyed before it.
        scheduler.Shutdown();
        ResetTaskThreadCountForTesting();
    }

    std::int32_t n() const { return GetParam(); }

    // Slot of the thread that ran a probe; -2 when it was none of the scheduler's.
    std::int32_t SlotOf(std::uint64_t thread) const {
        // Main is compared separately because GetTaskThreadId(0) returns 0 and not the main
        // thread's id.
        if (thread == mainThread) return 0;
        for (std::int32_t i = 1; i < n(); ++i)
            if (scheduler.GetTaskThreadId(i) == thread) return i;
        return -2;
    }

    // The reference stays valid while more probes are added, since a deque does not move its
    // elements on emplace_back. The add is checked with EXPECT because gtest's ASSERT macros need
    // a function that returns void.
    Probe& Add(std::int32_t row, std::int32_t slot) {
        Probe& probe = probes.emplace_back();
        probe.node.Set<&Probe::Run>(&probe, row, slot, "probe");
        EXPECT_TRUE(scheduler.GetTable()->AddTask(&probe.node));
        return probe;
    }

    Watchdog watchdog;
    TaskScheduler scheduler;
    std::uint64_t mainThread = 0;
    std::deque<Probe> probes;
};

TEST_P(TaskSchedulerTest, TaskThreadsAreNamedAfterTheirSlot) {
    for (std::int32_t i = 1; i < n(); ++i) {
        char name[64] = {};
        ASSERT_TRUE(plat::os::threadName(scheduler.GetTaskThreadId(i), name, sizeof name));
        EXPECT_EQ("KivaCommon Task" + std::to_string(i), std::string(name));
    }
    EXPECT_EQ(0u, scheduler.GetTaskThreadId(0));
    // Slots past the last one have no thread and give 0, just as slot 0 does.
    EXPECT_EQ(0u, scheduler.GetTaskThreadId(n()));
}

TEST_P(TaskSchedulerTest, RowOfSharedNodesWakesThreadsCountingUpFromMain) {
    for (int k : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(testing::Message() << k << " shared nodes");
        // With 3 slots and 4 shared nodes, three threads wake and the fourth node goes to one of
        // them. With 4 slots and 2 nodes, slots 2 and 3 stay asleep.
        const int awake = std::min(k, n());
        // Holding each node until all the expected threads have one stops a fast thread from
        // taking two. Without it, the set of slots checked below would depend on timing.
        Rendezvous rendezvous(awake);
        // Each count gets a row of its own, because nodes stay linked after a run. Those of an
        // earlier count would otherwise run again with a pointer to a rendezvous that is gone.
        const std::int32_t row = 200 + k;
        std::vector<Probe*> row_probes;
        for (int i = 0; i < k; ++i) {
            row_probes.push_back(&Add(row, kSharedSlot));
            row_probes.back()->rendezvous = &rendezvous;
        }
        std::int32_t step = 0;
        scheduler.RunRows(row, row, &step);
        EXPECT_FALSE(rendezvous.timedOut.load());
        std::set<std::int32_t> slots;
        for (Probe* probe : row_probes) {
            EXPECT_EQ(1, probe->runs.load());
            slots.insert(SlotOf(probe->thread));
        }
        std::set<std::int32_t> expected;
        for (int i = 0; i < awake; ++i) expected.insert(i);
        EXPECT_EQ(expected, slots);
    }
}

TEST_P(TaskSchedulerTest, RowWithOnlySlotTwoNodesRunsThemOnTaskThreadTwo) {
    if (n() < 3) GTEST_SKIP() << "needs task thread 2";
    Probe& a = Add(300, 2);
    Probe& b = Add(300, 2);
    EXPECT_EQ(0b101u, [&] {
        // The mask as the scheduler will see it; the row is put back before running.
        std::uint32_t mask = scheduler.GetTable()->TakeRow(300);
        while (scheduler.GetTable()->PopTask(300, 2)) {
        }
        return mask;
    }());
    a.runs = 0;
    std::int32_t step = 0;
    scheduler.RunRows(300, 300, &step);
    EXPECT_EQ(1, a.runs.load());
    EXPECT_EQ(1, b.runs.load());
    EXPECT_EQ(2, SlotOf(a.thread));
    EXPECT_EQ(2, SlotOf(b.thread));
    EXPECT_LT(a.endSequence.load(), b.startSequence.load());  // one thread, list order
}

TEST_P(TaskSchedulerTest, EveryNodeRunsOnceInRowOrderAndListsKeepTheirOrder) {
    // Includes rows at the edges of the three bands run below, such as 0, 89, 100, 500 and 549.
    // With 4 slots a row gets 3 shared nodes, 2 for main and 3 for task threads, which makes 80
    // probes in all.
    const std::int32_t rows[] = {0, 2, 89, 100, 150, 170, 399, 458, 500, 549};
    for (std::int32_t row : rows) {
        for (int i = 0; i < 3; ++i) Add(row, kSharedSlot);
        for (int i = 0; i < 2; ++i) Add(row, 0);
        for (std::int32_t slot = 1; slot < n(); ++slot) Add(row, slot);
    }
    TaskTable& table = *scheduler.GetTable();
    std::vector<std::vector<const TaskLink*>> before;
    for (std::int32_t row : rows)
        for (std::int32_t slot = kSharedSlot; slot < n(); ++slot) before.push_back(ListOf(table, row, slot));

    // The second pass proves that a run hands every node back: a node left out of its list would
    // stay at one run.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        std::int32_t step = 5005;
        scheduler.RunRows(0, 89, &step);
        scheduler.RunRows(100, 499, &step);
        scheduler.RunRows(500, 549, &step);
        // Between bands no row is current, which is shown as -1.
        EXPECT_EQ(-1, scheduler.GetCurrentRow());
        for (const Probe& probe : probes) {
            EXPECT_EQ(pass, probe.runs.load());
            std::int32_t slot = SlotOf(probe.thread);
            if (probe.node.threadSlot == kSharedSlot)
                EXPECT_TRUE(slot >= 0 && slot < n()) << slot;
            else
                EXPECT_EQ(probe.node.threadSlot, slot);
        }
        // Rows run strictly one after another.
        for (std::size_t r = 0; r + 1 < std::size(rows); ++r) {
            // Starting values that any real sequence number replaces. Probes overwrite their
            // numbers on each run, so the comparison covers the current pass only.
            int lastEnd = -1, firstStart = 1 << 30;
            for (const Probe& probe : probes) {
                if (probe.node.row == rows[r]) lastEnd = std::max(lastEnd, probe.endSequence.load());
                if (probe.node.row == rows[r + 1]) firstStart = std::min(firstStart, probe.startSequence.load());
            }
            // The last node of a row has to end before the first node of the next one starts, on
            // whatever threads they ran.
            EXPECT_LT(lastEnd, firstStart) << "rows " << rows[r] << " and " << rows[r + 1];
        }
        // Walks rows and slots in the same nested order in which before was filled, so the two
        // stay in step.
        std::size_t index = 0;
        for (std::int32_t row : rows)
            for (std::int32_t slot = kSharedSlot; slot < n(); ++slot)
                EXPECT_EQ(before[index++], ListOf(table, row, slot)) << "row " << row << " slot " << slot;
        for (std::int32_t slot = kSharedSlot; slot < n(); ++slot) EXPECT_FALSE(table.GetPendingHead(slot)->IsLinked());
    }
}

TEST_P(TaskSchedulerTest, TaskThreadsGetACopyOfTheArgument) {
    if (n() < 2) GTEST_SKIP() << "needs a task thread";
    Probe& writer = Add(120, 1);
    writer.writeValue = 99;
    Probe& mainReader = Add(121, 0);
    Probe& threadReader = Add(122, 1);
    // Thread 1 reads 7 from the copy and writes 99 there, so step keeps its 7. Main in row 121
    // gets the address of step itself and sees 7, while thread 1 in row 122 reads the copy again
    // and sees 99.
    std::int32_t step = 7;
    scheduler.RunRows(120, 122, &step);
    EXPECT_EQ(7, writer.seenValue.load());
    EXPECT_NE(&step, writer.seenPointer.load());
    EXPECT_EQ(7, step);  // the writer changed only the cell
    EXPECT_EQ(&step, mainReader.seenPointer.load());
    EXPECT_EQ(7, mainReader.seenValue.load());
    EXPECT_EQ(99, threadReader.seenValue.load());  // later rows of the band share the cell
    // The next band copies the value again.
    step = 11;
    scheduler.RunRows(122, 122, &step);
    EXPECT_EQ(11, threadReader.seenValue.load());
}

TEST_P(TaskSchedulerTest, NullArgumentReachesEveryThreadAsNull) {
    Probe& shared = Add(130, kSharedSlot);
    // Preset to a value that is not null, because with the default null a probe that was handed
    // null would look the same as one that stored it.
    shared.seenPointer = reinterpret_cast<std::int32_t*>(&shared);
    // Takes the highest slot, to reach the last task thread; with one slot there is none and the
    // check is left out.
    Probe* worker = n() > 1 ? &Add(130, n() - 1) : nullptr;
    scheduler.RunRows(130, 130, nullptr);
    EXPECT_EQ(1, shared.runs.load());
    EXPECT_EQ(reinterpret_cast<std::int32_t*>(&shared), shared.seenPointer.load());  // untouched: no argument
    if (worker) {
        EXPECT_EQ(nullptr, worker->seenPointer.load());
    }
}

TEST_P(TaskSchedulerTest, SingleThreadRunsMainAndSharedNodesOnlyAndKeepsTheOthers) {
    Probe& shared = Add(140, kSharedSlot);
    Probe& main = Add(140, 0);
    std::vector<Probe*> workers;
    for (std::int32_t slot = 1; slot < n(); ++slot) workers.push_back(&Add(140, slot));
    std::vector<Probe*> lonely;  // rows with task-thread nodes only
    for (std::int32_t slot = 1; slot < n(); ++slot) lonely.push_back(&Add(141, slot));
    TaskTable& table = *scheduler.GetTable();
    table.SetSingleThread(true);
    // With one slot, both lists of task-thread probes are empty and the loops below do nothing.
    // Otherwise row 141 holds nothing that main may run and has to be passed without waiting for
    // anyone.
    std::int32_t step = 1;
    scheduler.RunRows(140, 141, &step);
    EXPECT_EQ(1, shared.runs.load());
    EXPECT_EQ(1, main.runs.load());
    EXPECT_EQ(0, SlotOf(shared.thread));
    for (Probe* probe : workers) EXPECT_EQ(0, probe->runs.load());
    for (Probe* probe : lonely) EXPECT_EQ(0, probe->runs.load());
    for (std::int32_t slot = 1; slot < n(); ++slot) {
        // The nodes are still in their lists and not stuck in pending, which is what allows them
        // to run once threads are back.
        EXPECT_EQ(std::vector<const TaskLink*>{&workers[slot - 1]->node}, ListOf(table, 140, slot));
        EXPECT_EQ(std::vector<const TaskLink*>{&lonely[slot - 1]->node}, ListOf(table, 141, slot));
    }
    // Back to threads: the kept nodes run where they belong.
    table.SetSingleThread(false);
    scheduler.RunRows(140, 141, &step);
    EXPECT_EQ(2, main.runs.load());
    for (Probe* probe : workers) EXPECT_EQ(1, probe->runs.load());
    for (Probe* probe : lonely) {
        EXPECT_EQ(1, probe->runs.load());
        EXPECT_EQ(probe->node.threadSlot, SlotOf(probe->thread));
    }
}

namespace {
// Invokers run on several threads at the same time, so the shared list needs a lock.
std::mutex gInvokerLock;
std::vector<std::pair<std::int32_t, bool>> gInvoked;  // slot, from the main invoker
void RecordMain(std::int32_t slot, TaskNode* node, std::int32_t* argument) {
    {
        std::lock_guard<std::mutex> lock(gInvokerLock);
        gInvoked.emplace_back(slot, true);
    }
    // An installed invoker replaces the call of the task, so it must run the node itself. The lock
    // is released before that; holding it would make the tasks wait for each other.
    TaskScheduler::PlainInvoker(slot, node, argument);
}
void RecordThread(std::int32_t slot, TaskNode* node, std::int32_t* argument) {
    {
        std::lock_guard<std::mutex> lock(gInvokerLock);
        gInvoked.emplace_back(slot, false);
    }
    TaskScheduler::PlainInvoker(slot, node, argument);
}
}  // namespace

TEST_P(TaskSchedulerTest, InstalledInvokersRunEveryNodeWithItsThreadSlot) {
    gInvoked.clear();
    scheduler.SetMainInvoker(&RecordMain);
    scheduler.SetThreadInvoker(&RecordThread);
    // One node per slot and no shared ones, so it is known beforehand which thread runs each node.
    for (std::int32_t slot = 0; slot < n(); ++slot) Add(160, slot);
    std::int32_t step = 0;
    scheduler.RunRows(160, 160, &step);
    std::lock_guard<std::mutex> lock(gInvokerLock);
    // A multiset, so that a slot invoked twice is noticed; a set would hide it.
    std::multiset<std::int32_t> slots;
    for (auto [slot, fromMain] : gInvoked) {
        EXPECT_EQ(fromMain, slot == 0);
        slots.insert(slot);
    }
    std::multiset<std::int32_t> expected;
    for (std::int32_t slot = 0; slot < n(); ++slot) expected.insert(slot);
    EXPECT_EQ(expected, slots);
    scheduler.SetMainInvoker(nullptr);  // null puts the plain form back
    EXPECT_EQ(&TaskScheduler::PlainInvoker, scheduler.GetMainInvoker());
}

TEST_P(TaskSchedulerTest, NodeWithoutArgumentIsCalledWithoutIt) {
    Probe& probe = probes.emplace_back();
    // Linked by hand because Add binds Run, which takes the argument.
    probe.node.Set<&Probe::RunWithoutArgument>(&probe, 170, kSharedSlot, "bare");
    ASSERT_TRUE(scheduler.GetTable()->AddTask(&probe.node));
    std::int32_t step = 3;
    scheduler.RunRows(170, 170, &step);
    EXPECT_EQ(1, probe.runs.load());
    EXPECT_EQ(nullptr, probe.seenPointer.load());
}

TEST_P(TaskSchedulerTest, ShutdownEndsThreadsAndUnlinksNodesForANewStart) {
    Probe& a = Add(180, kSharedSlot);
    // The highest slot, which is 0 when the main thread is the only one; then main runs both nodes
    // after the restart.
    Probe& b = Add(180, n() - 1);
    scheduler.Shutdown();
    EXPECT_EQ(nullptr, scheduler.GetTable());
    EXPECT_FALSE(a.node.IsLinked());
    EXPECT_FALSE(b.node.IsLinked());
    std::int32_t step = 0;
    // After Shutdown there is no table, and running a band has to return without touching
    // anything.
    scheduler.RunRows(0, kRows - 1, &step);  // nothing to run, no threads to wake
    EXPECT_EQ(0, a.runs.load());
    ASSERT_TRUE(scheduler.Initialize(kRows, TestSpace(), TestSpace()));
    // The nodes kept their row, slot and method from the first start, so adding them again is
    // enough.
    ASSERT_TRUE(scheduler.GetTable()->AddTask(&a.node));
    ASSERT_TRUE(scheduler.GetTable()->AddTask(&b.node));
    scheduler.RunRows(0, kRows - 1, &step);
    EXPECT_EQ(1, a.runs.load());
    EXPECT_EQ(1, b.runs.load());
}

TEST_P(TaskSchedulerTest, RowEmptiedByItsOwnersRunsAgainOnceANodeComesBack) {
    TaskTable& table = *scheduler.GetTable();
    Probe& a = Add(250, kSharedSlot);
    Probe& b = Add(250, n() - 1);
    std::int32_t step = 0;
    scheduler.RunRows(250, 250, &step);
    // The owners take their nodes out themselves, under the lock that guards the lists, without
    // telling the scheduler that the row is now empty.
    table.Lock();
    a.node.Unlink();
    b.node.Unlink();
    table.Unlock();
    scheduler.RunRows(0, kRows - 1, &step);  // the row is found empty and passed by from now on
    scheduler.RunRows(0, kRows - 1, &step);
    EXPECT_EQ(1, a.runs.load());
    EXPECT_EQ(1, b.runs.load());

    // Adding has to bring the row back into consideration. If it stayed marked as empty, b would
    // remain at one run.
    ASSERT_TRUE(table.AddTask(&b.node));
    scheduler.RunRows(0, kRows - 1, &step);
    EXPECT_EQ(2, b.runs.load());
    EXPECT_EQ(n() - 1, SlotOf(b.thread));

    // Single-thread mode leaves a task thread's node where it is; the row stays to be run.
    if (n() > 1) {
        table.SetSingleThread(true);
        scheduler.RunRows(0, kRows - 1, &step);
        table.SetSingleThread(false);
        EXPECT_EQ(2, b.runs.load());
        scheduler.RunRows(250, 250, &step);
        EXPECT_EQ(3, b.runs.load());
    }
    ASSERT_TRUE(table.AddTask(&a.node));
    scheduler.RunRows(250, 250, &step);
    EXPECT_EQ(2, a.runs.load());
}

// With more than one slot, nodes 0, 3 and 6 of a row belong to task threads and the other five are
// shared; with 3 slots, for example, they go to slots 1, 2 and 1. With one slot all eight are
// shared. Forty rows make 320 probes, and 200 frames 64,000 runs, so a node lost or run twice in a
// rare race has many chances to show.
TEST_P(TaskSchedulerTest, ManyBandsStayCorrectUnderContention) {
    // Many shared nodes per row so every thread competes for the same pending list.
    for (std::int32_t row = 100; row < 140; ++row)
        for (int i = 0; i < 8; ++i) Add(row, i % 3 == 0 && n() > 1 ? 1 + i % (n() - 1) : kSharedSlot);
    std::int32_t step = 0;
    for (int frame = 0; frame < 200; ++frame) scheduler.RunRows(100, 139, &step);
    for (const Probe& probe : probes) EXPECT_EQ(200, probe.runs.load());
}

INSTANTIATE_TEST_SUITE_P(ThreadSlots, TaskSchedulerTest, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<std::int32_t>& info) {
                             // Gives names such as Slots3. gtest accepts only letters, digits and
                             // underscores in this part of a test name.
                             return "Slots" + std::to_string(info.param);
                         });

// Runs without a fixture and expects no scheduler at the start, so nothing that ran earlier may
// have left one published. The pointer is cleared before the local scheduler goes out of scope.
TEST(TaskSchedulerPublication, OwnerPublishesAndClears) {
    EXPECT_EQ(nullptr, GetTaskScheduler());
    TaskScheduler scheduler;
    SetTaskScheduler(&scheduler);
    EXPECT_EQ(&scheduler, GetTaskScheduler());
    SetTaskScheduler(nullptr);
    EXPECT_EQ(nullptr, GetTaskScheduler());
}
