/*
 * Drives the task profiler on a hand-moved clock and a counting GPU query, so that times and
 * stamps can be compared exactly. Records go into per-slot buffer sets for the CPU and the GPU;
 * BeginFrame moves each set to its next buffer, and a buffer that was full comes back twice as
 * large. The tests follow that growth, the timed invokers alone and inside a real scheduler,
 * scoped GPU markers, and the callback told about buffers that go away. The fixture sets the slot
 * count, initialises and publishes the profiler, but leaves it disabled, so a test that wants
 * records enables it first.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/TaskProfiler.h>
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Clock.h>

#include "TaskTestSupport.h"

using namespace Varn::Kiva::Engine::Common;
namespace Memory = Varn::Kiva::Engine::Memory;

namespace {

constexpr std::int32_t kSlots = 3;
constexpr std::int32_t kFirstGpuRow = 0;
constexpr std::int32_t kLastGpuRow = 89;

// Counts the queries made as well as serving as the time: the first query of a test yields 1 and
// the second 2. An unchanged value therefore proves that no query took place.
std::uint64_t gGpuClock = 0;
void FakeGpuTimeQuery(std::uint64_t* time) { *time = ++gGpuClock; }

// A task that takes a known time on the manual clock.
struct TimedTask {
    // Moves the clock instead of sleeping, so a recorded duration equals the task's duration
    // exactly.
    void Run(std::int32_t*) { clock->AdvanceMicroseconds(duration); }
    TaskNode node;
    plat::os::testing::ManualClock* clock = nullptr;
    std::uint64_t duration = 0;
};

// The times are fixed fillers; the tests using this look at the name, the slot and whether a
// pointer to the stored record came back.
ProfileRecord Record(const char* name, std::int32_t slot) {
    ProfileRecord record;
    record.start = 10;
    record.end = 20;
    record.name = name;
    record.threadSlot = slot;
    return record;
}

class TaskProfilerTest : public testing::Test {
protected:
    // The slot count is set before the profiler starts, because enabling it makes one thread set
    // per slot.
    void SetUp() override {
        SetTaskThreadCountForTesting(kSlots);
        gGpuClock = 0;
        profiler.Initialize(Memory::GetGlobalSpace(), &FakeGpuTimeQuery, kFirstGpuRow, kLastGpuRow);
        SetTaskProfiler(&profiler);
    }
    // Unpublishes the profiler before its buffers go, so that nothing finds it through the global
    // pointer while it shuts down.
    void TearDown() override {
        SetTaskProfiler(nullptr);
        profiler.SetEnabled(false);
        ResetTaskThreadCountForTesting();
    }

    // Usable only while the profiler is enabled and the slot is in range; otherwise GetThreadSet
    // gives null and the next line would dereference it. BeginFrame changes which buffer this
    // returns, so call it again after each frame.
    const ProfileBuffer& Current(std::int32_t slot) const {
        const ProfileBufferSet* set = profiler.GetThreadSet(slot);
        return set->buffers[set->current];
    }

    // Declared before the profiler, so it is built first and destroyed last.
    plat::os::testing::ManualClock clock{5000000};
    TaskProfiler profiler;
};

}  // namespace

TEST_F(TaskProfilerTest, DisabledProfilerRecordsNothing) {
    EXPECT_FALSE(profiler.IsEnabled());
    profiler.BeginFrame();
    EXPECT_EQ(nullptr, profiler.AddCpuRecord(Record("task", 0)));
    EXPECT_EQ(nullptr, profiler.AddGpuRecord(Record("task", 0)));
    EXPECT_EQ(nullptr, profiler.GetThreadSet(0));
    EXPECT_EQ(nullptr, profiler.GetGpuSet());
}

TEST_F(TaskProfilerTest, EnablingMakesOneRecordBuffersPerSlotAndForTheGpu) {
    profiler.SetEnabled(true);
    ASSERT_TRUE(profiler.IsEnabled());
    EXPECT_EQ(kSlots, profiler.GetThreadSetCount());
    for (std::int32_t slot = 0; slot < kSlots; ++slot) {
        const ProfileBufferSet* set = profiler.GetThreadSet(slot);
        ASSERT_NE(nullptr, set);
        EXPECT_EQ(0, set->current);
        for (const ProfileBuffer& buffer : set->buffers) {
            EXPECT_EQ(1u, buffer.capacity);
            EXPECT_EQ(0u, buffer.count);
        }
    }
    ASSERT_NE(nullptr, profiler.GetGpuSet());
    // Valid slots are 0 to kSlots - 1, so 3 is the first one past the end. Slot -1, which the task
    // table uses for shared nodes, has no buffer here either.
    EXPECT_EQ(nullptr, profiler.GetThreadSet(kSlots));
    EXPECT_EQ(nullptr, profiler.AddCpuRecord(Record("outside", kSlots)));
    EXPECT_EQ(nullptr, profiler.AddCpuRecord(Record("outside", -1)));
}

// Capacity runs 1, 2, 4 over the three rounds, and five names exceed it every time. In round 1,
// for example, "first" and "second" are stored and the other three are refused.
TEST_F(TaskProfilerTest, OverflowedBufferKeepsCapacityRecordsAndDoublesFourFramesLater) {
    profiler.SetEnabled(true);
    const char* names[] = {"first", "second", "third", "fourth", "fifth"};
    std::uint32_t expectedCapacity = 1;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const ProfileBuffer& buffer = Current(1);
        ASSERT_EQ(expectedCapacity, buffer.capacity);
        for (std::uint32_t i = 0; i < std::size(names); ++i) {
            ProfileRecord* stored = profiler.AddCpuRecord(Record(names[i], 1));
            EXPECT_EQ(i < expectedCapacity, stored != nullptr) << names[i];
            if (stored) {
                EXPECT_STREQ(names[i], stored->name);
            }
        }
        // A refused record leaves the count and the stored records alone: the earliest ones stay,
        // nothing wraps around.
        EXPECT_EQ(expectedCapacity, buffer.count);
        for (std::uint32_t i = 0; i < buffer.count; ++i) EXPECT_STREQ(names[i], buffer.items[i].name);
        // Three more frames use the other buffers, which were never full and stay at one.
        for (int frame = 0; frame < 3; ++frame) {
            clock.AdvanceMicroseconds(16683);
            profiler.BeginFrame();
            EXPECT_EQ(1u, Current(1).capacity);
            EXPECT_EQ(clock.Microseconds(), Current(1).frameStart);
        }
        // The fourth call comes back round to the buffer that overflowed. It is emptied and
        // enlarged at this point, not at the moment of overflow.
        profiler.BeginFrame();
        expectedCapacity *= 2;
        EXPECT_EQ(0u, Current(1).count);
        // The slot that never overflowed keeps its size.
        EXPECT_EQ(1u, Current(0).capacity);
    }
}

TEST_F(TaskProfilerTest, GpuBufferGrowsLikeTheThreadBuffers) {
    profiler.SetEnabled(true);
    EXPECT_NE(nullptr, profiler.AddGpuRecord(Record("draw", 0)));
    EXPECT_EQ(nullptr, profiler.AddGpuRecord(Record("draw", 0)));
    for (int frame = 0; frame < 4; ++frame) profiler.BeginFrame();
    const ProfileBufferSet* gpu = profiler.GetGpuSet();
    EXPECT_EQ(2u, gpu->buffers[gpu->current].capacity);
}

TEST_F(TaskProfilerTest, TogglingOffAndOnStartsAgainAtOneRecord) {
    profiler.SetEnabled(true);
    // One record fills a one-record buffer, and that is enough to double it; no refused record is
    // needed.
    profiler.AddCpuRecord(Record("a", 0));
    for (int frame = 0; frame < 4; ++frame) profiler.BeginFrame();
    ASSERT_EQ(2u, Current(0).capacity);
    profiler.SetEnabled(true);  // unchanged: nothing happens
    EXPECT_EQ(2u, Current(0).capacity);
    profiler.SetEnabled(false);
    EXPECT_EQ(nullptr, profiler.GetThreadSet(0));
    EXPECT_EQ(nullptr, profiler.AddCpuRecord(Record("a", 0)));
    // Turning off discarded the sets, so the learned capacity of 2 is lost and the buffer index
    // restarts at 0.
    profiler.SetEnabled(true);
    EXPECT_EQ(0, profiler.GetThreadSet(0)->current);
    EXPECT_EQ(1u, Current(0).capacity);
    EXPECT_NE(nullptr, profiler.AddCpuRecord(Record("a", 0)));
    EXPECT_EQ(nullptr, profiler.AddCpuRecord(Record("b", 0)));
}

TEST_F(TaskProfilerTest, TimedInvokersRecordNameSlotAndDuration) {
    profiler.SetEnabled(true);
    for (int frame = 0; frame < 4; ++frame) profiler.BeginFrame();  // room stays 1 per buffer
    TimedTask draw, update;
    draw.clock = update.clock = &clock;
    draw.duration = 250;
    update.duration = 40;
    // Row 14 lies inside the GPU rows 0 to 89 given in SetUp and row 170 outside them, which
    // decides whether the main form takes GPU stamps.
    draw.node.Set<&TimedTask::Run>(&draw, 14, 0, "DRAW_SHADOW");
    update.node.Set<&TimedTask::Run>(&update, 170, 2, "UPDATE_MODEL_MOTION");
    std::int32_t step = 0;

    const std::uint64_t before = clock.Microseconds();
    // The invokers are static and reach the profiler through the pointer published in SetUp.
    TaskProfiler::TimedMainInvoker(0, &draw.node, &step);
    const ProfileBuffer& main = Current(0);
    ASSERT_EQ(1u, main.count);
    EXPECT_STREQ("DRAW_SHADOW", main.items[0].name);
    EXPECT_EQ(0, main.items[0].threadSlot);
    EXPECT_EQ(before, main.items[0].start);
    EXPECT_EQ(before + 250, main.items[0].end);
    const ProfileBufferSet* gpu = profiler.GetGpuSet();
    const ProfileBuffer& gpuBuffer = gpu->buffers[gpu->current];
    ASSERT_EQ(1u, gpuBuffer.count);
    EXPECT_STREQ("DRAW_SHADOW", gpuBuffer.items[0].name);
    EXPECT_EQ(1u, gpuBuffer.items[0].start);  // stamped before the task
    EXPECT_EQ(2u, gpuBuffer.items[0].end);    // and after it

    TaskProfiler::TimedThreadInvoker(2, &update.node, &step);
    ASSERT_EQ(1u, Current(2).count);
    EXPECT_STREQ("UPDATE_MODEL_MOTION", Current(2).items[0].name);
    EXPECT_EQ(2, Current(2).items[0].threadSlot);
    EXPECT_EQ(40u, Current(2).items[0].end - Current(2).items[0].start);

    // The thread form never takes GPU stamps, even for a drawing row.
    profiler.BeginFrame();
    // The node was set up for slot 0, yet its record lands in slot 1: the slot passed to the
    // invoker decides, not the one stored in the node.
    TaskProfiler::TimedThreadInvoker(1, &draw.node, &step);
    EXPECT_EQ(1u, Current(1).count);
    EXPECT_EQ(0u, gpu->buffers[gpu->current].count);
    // Outside the GPU rows the main form records the CPU side only.
    TaskProfiler::TimedMainInvoker(0, &update.node, &step);
    EXPECT_EQ(1u, Current(0).count);
    EXPECT_EQ(0u, gpu->buffers[gpu->current].count);
}

// First the profiler is published but disabled, then there is none at all. Both calls still run
// the task, 5 microseconds each, which gives the 10 checked at the end.
TEST_F(TaskProfilerTest, TimedInvokersStillRunTasksWhenDisabledOrUnpublished) {
    TimedTask task;
    task.clock = &clock;
    task.duration = 5;
    task.node.Set<&TimedTask::Run>(&task, 2, 0, "t");
    const std::uint64_t before = clock.Microseconds();
    TaskProfiler::TimedMainInvoker(0, &task.node, nullptr);
    SetTaskProfiler(nullptr);
    TaskProfiler::TimedThreadInvoker(1, &task.node, nullptr);
    EXPECT_EQ(before + 10, clock.Microseconds());
}

TEST_F(TaskProfilerTest, SchedulerWithTimedInvokersRecordsEachTaskOnItsSlot) {
    kiva_common_test::Watchdog watchdog;
    profiler.SetEnabled(true);
    // Fill every buffer twice so each holds 4 records by now.
    for (int frame = 0; frame < 8; ++frame) {
        for (std::int32_t slot = 0; slot < kSlots; ++slot)
            while (profiler.AddCpuRecord(Record("fill", slot))) {
            }
        while (profiler.AddGpuRecord(Record("fill", 0))) {
        }
        // Frames 0 to 3 fill the one-record buffers and frames 4 to 7 the two-record ones, so the
        // eighth call returns to a buffer that now has room for 4. Slot 0 needs that room, since
        // it takes two records in the run below.
        profiler.BeginFrame();
    }
    ASSERT_EQ(4u, Current(2).capacity);

    TaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Initialize(550, Memory::GetGlobalSpace(), Memory::GetGlobalSpace()));
    scheduler.SetMainInvoker(&TaskProfiler::TimedMainInvoker);
    scheduler.SetThreadInvoker(&TaskProfiler::TimedThreadInvoker);
    // A deque, because the table links the nodes in place and emplace_back on a deque leaves
    // earlier elements where they are.
    std::deque<TimedTask> tasks;
    const struct {
        std::int32_t row, slot;
        const char* name;
    } nodes[] = {{14, 0, "DRAW_SHADOW"}, {150, 1, "ACTOR_ONE"}, {150, 2, "ACTOR_TWO"}, {458, 0, "SOUND"}};
    for (const auto& n : nodes) {
        TimedTask& task = tasks.emplace_back();
        task.clock = &clock;
        task.node.Set<&TimedTask::Run>(&task, n.row, n.slot, n.name);
        ASSERT_TRUE(scheduler.GetTable()->AddTask(&task.node));
    }
    std::int32_t step = 0;
    scheduler.RunRows(0, 549, &step);
    // Ends the task threads and unlinks the nodes. This has to come before the end of the test,
    // where the tasks, declared after the scheduler, are destroyed first.
    scheduler.Shutdown();

    auto names = [&](std::int32_t slot) {
        std::string joined;
        for (std::uint32_t i = 0; i < Current(slot).count; ++i) joined += std::string(Current(slot).items[i].name) + ";";
        return joined;
    };
    EXPECT_EQ("DRAW_SHADOW;SOUND;", names(0));
    EXPECT_EQ("ACTOR_ONE;", names(1));
    EXPECT_EQ("ACTOR_TWO;", names(2));
    const ProfileBufferSet* gpu = profiler.GetGpuSet();
    // Of the four rows used, only 14 is a GPU row, so SOUND on the main thread leaves no GPU
    // record.
    ASSERT_EQ(1u, gpu->buffers[gpu->current].count);
    EXPECT_STREQ("DRAW_SHADOW", gpu->buffers[gpu->current].items[0].name);
}

TEST_F(TaskProfilerTest, ResetPutsTheEmptyQueryBack) {
    EXPECT_EQ(&FakeGpuTimeQuery, profiler.GetGpuTimeQuery());
    EXPECT_EQ(Memory::GetGlobalSpace(), profiler.GetSpace());
    profiler.Reset();
    EXPECT_EQ(nullptr, profiler.GetSpace());
    EXPECT_NE(&FakeGpuTimeQuery, profiler.GetGpuTimeQuery());
    // The empty query must leave its output alone, so any value other than 77 afterwards would
    // show a write.
    std::uint64_t untouched = 77;
    profiler.GetGpuTimeQuery()(&untouched);
    EXPECT_EQ(77u, untouched);
    // A null query at start-up is replaced in the same way.
    TaskProfiler other;
    other.Initialize(Memory::GetGlobalSpace(), nullptr, 0, 89);
    ASSERT_NE(nullptr, other.GetGpuTimeQuery());
    other.GetGpuTimeQuery()(&untouched);
    EXPECT_EQ(77u, untouched);
}

TEST_F(TaskProfilerTest, MicrosecondsStayExactAfterLongUptime) {
    // 30 days: counter x 1,000,000 would no longer fit in 64 bits at 10 MHz.
    const std::uint64_t thirtyDays = 30ull * 24 * 3600 * 1000000;
    clock.SetMicroseconds(thirtyDays + 123);
    EXPECT_EQ(thirtyDays + 123, TaskProfiler::NowMicroseconds());
    // Going back to a small value shows that the result follows the clock and keeps nothing from
    // the earlier call.
    clock.SetMicroseconds(42);
    EXPECT_EQ(42u, TaskProfiler::NowMicroseconds());
}

// Does without the fixture, whose SetUp would already have published a profiler. The first check
// also relies on every earlier test having cleared the pointer.
TEST(TaskProfilerPublication, OwnerPublishesAndClears) {
    EXPECT_EQ(nullptr, GetTaskProfiler());
    TaskProfiler profiler;
    SetTaskProfiler(&profiler);
    EXPECT_EQ(&profiler, GetTaskProfiler());
    // The pointer must be cleared while the local profiler still exists, or it would dangle after
    // the test.
    SetTaskProfiler(nullptr);
    EXPECT_EQ(nullptr, GetTaskProfiler());
}

namespace {

// Half-open: end is one past the last byte, as the comparison in Dropped shows.
struct DroppedRange {
    const void* begin;
    const void* end;
};
// Global because the callback receives nothing but the two pointers. It keeps its content between
// tests, so a test clears it before use.
std::vector<DroppedRange> gDropped;
void RecordDrop(const void* begin, const void* end) { gDropped.push_back({begin, end}); }
// Compares addresses and reads nothing behind them, so it can be asked about a record whose buffer
// is already gone.
bool Dropped(const void* at) {
    for (const DroppedRange& r : gDropped)
        if (at >= r.begin && at < r.end) return true;
    return false;
}

}  // namespace

TEST_F(TaskProfilerTest, MarkerBuffersOfCapacityTwoTakeTwoAndRefuseTheThird) {
    profiler.SetEnabled(true);
    for (bool gpu : {false, true}) {
        SCOPED_TRACE(gpu ? "GPU" : "CPU");
        auto push = [&](const char* name) {
            return gpu ? profiler.PushGpuMarker(Record(name, 2)) : profiler.PushCpuMarker(Record(name, 2));
        };
        // Fills the one-record buffer of slot 2, so that four frames later it returns with room
        // for two. CPU markers go into the same thread set as task records, which is why
        // GetThreadSet shows the growth.
        ASSERT_NE(nullptr, push("fill"));
        for (int frame = 0; frame < 4; ++frame) profiler.BeginFrame();
        const ProfileBufferSet* set = gpu ? profiler.GetGpuSet(2) : profiler.GetThreadSet(2);
        ASSERT_EQ(2u, set->buffers[set->current].capacity);
        EXPECT_NE(nullptr, push("one"));
        EXPECT_NE(nullptr, push("two"));
        EXPECT_EQ(nullptr, push("three"));
        EXPECT_EQ(nullptr, profiler.GetGpuSet(kSlots));
    }
}

TEST_F(TaskProfilerTest, GpuScopesStampOnlyWhileTheProfilerAndItsGpuMarkersAreOn) {
    {
        GpuScope off;  // profiler off: no marker, no query
        EXPECT_EQ(nullptr, off.marker);
    }
    EXPECT_EQ(0u, gGpuClock);
    EXPECT_EQ(nullptr, profiler.PushGpuMarker(Record("x", 0)));

    profiler.SetEnabled(true);
    ProfileRecord* stored = nullptr;
    {
        // The constructor stores the marker and stamps its start; the end stays 0 until the
        // destructor stamps it. The record lives in the profiler's buffer, so it can still be read
        // after the scope has closed.
        GpuScope scope;
        stored = scope.marker;
        ASSERT_NE(nullptr, stored);
        EXPECT_STREQ("GPU", stored->name);
        EXPECT_EQ(0, stored->threadSlot);
        EXPECT_EQ(1u, stored->start);
        EXPECT_EQ(0u, stored->end);
    }
    EXPECT_EQ(2u, stored->end);
    {
        GpuScope full;  // the one-record buffer is taken: nothing recorded, no query
        EXPECT_EQ(nullptr, full.marker);
    }
    EXPECT_EQ(2u, gGpuClock);

    profiler.SetGpuMarkersEnabled(false);
    // Moves on to an empty buffer, so that the null marker below comes from the switch and not
    // from a lack of room.
    for (int frame = 0; frame < 4; ++frame) profiler.BeginFrame();
    {
        GpuScope markersOff;
        EXPECT_EQ(nullptr, markersOff.marker);
    }
    EXPECT_EQ(2u, gGpuClock);
    profiler.SetGpuMarkersEnabled(true);
}

TEST_F(TaskProfilerTest, BuffersThatGoAreDroppedFromThePendingGpuStampsFirst) {
    gDropped.clear();
    profiler.SetGpuTimeDrop(&RecordDrop);
    profiler.SetEnabled(true);
    // A full buffer regrows four frames later: its old items are dropped before they go.
    ProfileRecord* first = profiler.AddGpuRecord(Record("draw", 0));
    ASSERT_NE(nullptr, first);
    for (int frame = 0; frame < 4; ++frame) profiler.BeginFrame();
    EXPECT_TRUE(Dropped(first));
    // Turning off drops every buffer, GPU and CPU.
    gDropped.clear();
    // GPU slot 1 and CPU slot 0 are used so that the check covers both kinds of set and more than
    // one slot.
    ProfileRecord* pending = profiler.AddGpuRecord(Record("draw", 1));
    ProfileRecord* cpu = profiler.AddCpuRecord(Record("task", 0));
    ASSERT_NE(nullptr, pending);
    profiler.SetEnabled(false);
    EXPECT_TRUE(Dropped(pending));
    EXPECT_TRUE(Dropped(cpu));
    profiler.SetGpuTimeDrop(nullptr);
}
