/*
 * Checks the task thread count and the Thread wrapper against what the operating system layer
 * reports. The count tests reset process-wide state, store a setting and read back the capped and
 * cached result. The thread tests give a Thread an entry, start it with ThreadParameters and join
 * it, and then compare what the entry left in the two globals or in a Worker. Join is what makes
 * those results ready to read, so the checks on them come after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include <Kiva/Engine/Common/Thread.h>
#include <plat/os/Thread.h>

using namespace Varn::Kiva::Engine::Common;

namespace {

// Each entry kind stores what it was called with.
std::atomic<void*> gSeen{nullptr};
// Counts calls, so that a call which stored null can be told from no call at all.
std::atomic<int> gCalls{0};

// Serves as member function and as plain function alike: the one word the thread passes lands in
// gSeen. It is not dereferenced, so object + 8 may point into a plain char buffer.
void ObjectEntry(void* objectOrArgument) {
    gSeen = objectOrArgument;
    ++gCalls;
}
void NoArgumentEntry() {
    gSeen = nullptr;
    ++gCalls;
}

// Run looks up its own thread from the inside and leaves the answers here. ran is atomic, but the
// other fields are plain, so a test may read them only after Join.
struct Worker {
    void Run() {
        ran = 1;
        id = plat::os::currentThreadId();
        char buffer[64];
        if (plat::os::threadName(id, buffer, sizeof buffer)) name = buffer;
        priority = plat::os::threadPriority(id);
        ideal = plat::os::threadIdealProcessor(id);
    }
    std::atomic<int> ran{0};
    plat::os::ThreadId id = 0;
    std::string name;
    int priority = 99;
    int ideal = 99;
};

}  // namespace

TEST(TaskThreadCount, UnsetSettingReadsAsOneAndBecomesSet) {
    const bool wasSet = TaskThreadCountSetting::IsSet();
    // Reading an unset setting marks it as set, as the checks below show, so Get is called here
    // only when there is a value to save.
    const std::int32_t was = wasSet ? TaskThreadCountSetting::Get() : 0;
    ResetTaskThreadCountSettingForTesting();  // as in a fresh process
    EXPECT_FALSE(TaskThreadCountSetting::IsSet());
    EXPECT_EQ(1, TaskThreadCountSetting::Get());
    EXPECT_TRUE(TaskThreadCountSetting::IsSet());
    TaskThreadCountSetting::Set(4);
    EXPECT_EQ(4, TaskThreadCountSetting::Get());
    // Puts back the saved state, the unset one included, so that later tests find the setting as
    // it was.
    if (wasSet)
        TaskThreadCountSetting::Set(was);
    else
        ResetTaskThreadCountSettingForTesting();
}

TEST(TaskThreadCount, IsSettingCappedByProcessorsAndCached) {
    // One set bit in the affinity mask is one allowed processor: a mask of 0b1101 gives 3.
    EXPECT_EQ(__builtin_popcountll(plat::os::processAffinityMask()), GetProcessorCount());
    const std::int32_t processors = GetProcessorCount();
    struct Case {
        std::int32_t setting;
        std::int32_t expected;
    } cases[] = {
        {1, 1},
        {4, processors < 4 ? processors : 4},
        {100, processors < kMaxTaskThreads ? processors : kMaxTaskThreads},
    };
    for (const Case& c : cases) {
        // GetTaskThreadCount keeps its first result. Without this reset the second row would read
        // the 1 cached by the first.
        ResetTaskThreadCountForTesting();
        TaskThreadCountSetting::Set(c.setting);
        EXPECT_EQ(c.expected, GetTaskThreadCount()) << "setting " << c.setting;
        // Cached: a later change of the setting is not seen.
        TaskThreadCountSetting::Set(c.setting + 1);
        EXPECT_EQ(c.expected, GetTaskThreadCount());
    }
    // The override may go beyond the processor count but is still held between 1 and
    // kMaxTaskThreads, so 0 reads back as 1.
    SetTaskThreadCountForTesting(processors + 2);
    EXPECT_EQ(processors + 2 > kMaxTaskThreads ? kMaxTaskThreads : processors + 2, GetTaskThreadCount());
    SetTaskThreadCountForTesting(0);
    EXPECT_EQ(1, GetTaskThreadCount());
    ResetTaskThreadCountForTesting();
}

TEST(Thread, ParametersDefaultToEngineValuesAndCreatorPriority) {
    // Raised before the parameters are built, because they take their default priority from the
    // creating thread. At normal priority the check could not tell an inherited value from a fixed
    // one.
    plat::os::setThreadPriority(plat::os::currentThreadId(), plat::os::kPriorityAboveNormal);
    ThreadParameters parameters;
    EXPECT_STREQ("KivaThread", parameters.name);
    EXPECT_EQ(0x10000u, parameters.stackSize);
    EXPECT_EQ(plat::os::kPriorityAboveNormal, parameters.priority);
    EXPECT_EQ(-1, parameters.idealProcessor);
    EXPECT_EQ(plat::os::kPriorityAboveNormal, GetThreadPriorityById(plat::os::currentThreadId()));
    plat::os::setThreadPriority(plat::os::currentThreadId(), plat::os::kPriorityNormal);
}

TEST(Thread, EntryKindsCallTheirFunctionTheirWay) {
    char object[64];
    struct Case {
        std::int32_t kind;
        std::intptr_t adjustment;
        void* expected;
    } cases[] = {
        {Thread::kEntryMember, 8, object},             // adjustment ignored
        {Thread::kEntryMemberAlt, 8, object},          // same as 1
        {Thread::kEntryAdjustedMember, 8, object + 8},  // word + adjustment
        {Thread::kEntryNoArgument, 8, nullptr},         // no argument at all
        {Thread::kEntryArgument, 8, object},            // the word as the argument
        {9, 8, object},                                 // unknown kinds behave as 1
    };
    for (const Case& c : cases) {
        // The address 1 is neither null nor inside object, so a value left from before cannot pass
        // for an expected one.
        gSeen = reinterpret_cast<void*>(1);
        gCalls = 0;
        Thread thread;
        // The cast only carries ObjectEntry through the common pointer type; the kind given to
        // SetEntry decides how the function is called.
        Thread::AnyFunction function = c.kind == Thread::kEntryNoArgument
                                           ? &NoArgumentEntry
                                           : reinterpret_cast<Thread::AnyFunction>(&ObjectEntry);
        thread.SetEntry(c.kind, function, c.adjustment, reinterpret_cast<std::uintptr_t>(object));
        ThreadParameters parameters;
        ASSERT_TRUE(thread.Start(parameters)) << "kind " << c.kind;
        EXPECT_EQ(1, thread.Join());
        EXPECT_EQ(1, gCalls.load()) << "kind " << c.kind;
        EXPECT_EQ(c.expected, gSeen.load()) << "kind " << c.kind;
    }
}

TEST(Thread, NamedThreadGetsNamePriorityAndIdealProcessor) {
    Worker worker;
    Thread thread;
    thread.SetMemberEntry<&Worker::Run>(&worker);
    ThreadParameters parameters;
    parameters.name = "KivaCommon Probe With A Long Name";
    parameters.priority = plat::os::kPriorityHighest;
    // With a mask of 0b1100, index 0 means processor 2.
    parameters.idealProcessor = 0;
    ASSERT_TRUE(thread.Start(parameters));
    EXPECT_NE(-1, thread.GetHandle());
    EXPECT_EQ(1, thread.Join());
    EXPECT_EQ(1, worker.ran.load());
    EXPECT_EQ("KivaCommon Probe With A Long Name", worker.name);
    EXPECT_EQ(plat::os::kPriorityHighest, worker.priority);
    // Index 0 among the allowed processors is the lowest set bit of the mask.
    EXPECT_EQ(__builtin_ctzll(plat::os::processAffinityMask()), worker.ideal);
}

TEST(Thread, IdealProcessorBeyondTheMaskBecomes32AndUnnamedThreadsRun) {
    Worker worker;
    Thread thread;
    thread.SetMemberEntry<&Worker::Run>(&worker);
    ThreadParameters parameters;
    parameters.name = nullptr;
    // A 64-bit mask has at most 64 set bits, numbered 0 to 63, so index 64 is out of range on any
    // machine.
    parameters.idealProcessor = 64;
    ASSERT_TRUE(thread.Start(parameters));
    EXPECT_EQ(1, thread.Join());
    EXPECT_EQ(1, worker.ran.load());
    EXPECT_EQ("", worker.name);
    EXPECT_EQ(32, worker.ideal);
}

TEST(Thread, JoinReturnsMinusOneWithoutThread) {
    Thread thread;
    EXPECT_EQ(-1, thread.GetHandle());
    EXPECT_EQ(-1, thread.Join());
    // No entry: nothing starts.
    ThreadParameters parameters;
    // A refused start leaves no thread behind, so the Join after it still answers -1.
    EXPECT_FALSE(thread.Start(parameters));
    EXPECT_EQ(-1, thread.Join());
}

TEST(Thread, StartAgainJoinsThePreviousThreadFirst) {
    Worker first;
    Worker second;
    Thread thread;
    thread.SetMemberEntry<&Worker::Run>(&first);
    ThreadParameters parameters;
    ASSERT_TRUE(thread.Start(parameters));
    // The entry is replaced while the first thread may still be running; that thread must go on
    // with the first worker.
    thread.SetMemberEntry<&Worker::Run>(&second);
    ASSERT_TRUE(thread.Start(parameters));
    EXPECT_EQ(1, first.ran.load());  // joined before the second start
    EXPECT_EQ(1, thread.Join());
    EXPECT_EQ(1, second.ran.load());
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(-1, thread.Join());
}
