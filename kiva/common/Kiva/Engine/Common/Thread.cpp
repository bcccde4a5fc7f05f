/*
 * Runs one entry function on a platform thread and works out how many task threads to use. An
 * entry is stored as four plain fields by SetEntry, Start hands the object to the platform, and
 * Trampoline copies the fields on the new thread and calls the function in the form its kind asks
 * for. The thread handle doubles as the running flag and is cleared only by Join. The counts are
 * process-wide atomics in which zero means not computed or not set, so they are filled in lazily
 * by whichever thread asks first.
 */
#include <Kiva/Engine/Common/Thread.h>

#include <atomic>

namespace Varn::Kiva::Engine::Common {
namespace {

// Processor number of the index-th set bit of the affinity mask, 32 when there is none.
int IdealProcessorNumber(std::int32_t index) {
    std::uint64_t mask = plat::os::processAffinityMask();
    std::int32_t seen = 0;
    for (int bit = 0; bit < 64; ++bit) {
        if (!(mask & (std::uint64_t(1) << bit))) continue;
        if (seen == index) return bit;
        ++seen;
    }
    return 32;
}

std::atomic<std::int32_t> gProcessorCount{0};

// Low bits the count, bit 31 the "set" bit.
constexpr std::uint32_t kSettingSetBit = 0x80000000u;
std::atomic<std::uint32_t> gTaskThreadCountSetting{0};

// 0 while not computed.
std::atomic<std::int32_t> gTaskThreadCount{0};

// The lower bound also keeps a cached count from being 0, which would read as not computed.
std::int32_t ClampThreadCount(std::int32_t count) {
    if (count < 1) return 1;
    if (count > kMaxTaskThreads) return kMaxTaskThreads;
    return count;
}

}  // namespace

// The priority is that of the thread constructing the parameters, read at that moment, not that of
// the thread which later calls Start.
ThreadParameters::ThreadParameters()
    : name("KivaThread"),
      stackSize(0x10000),
      priority(GetThreadPriorityById(plat::os::currentThreadId())),
      idealProcessor(-1) {}

// The new thread works on this object through a raw pointer, so it has to end before the members
// go away.
Thread::~Thread() { Join(); }

void Thread::SetEntry(std::int32_t kind, AnyFunction function, std::intptr_t adjustment, std::uintptr_t word) {
    kind_ = kind;
    function_ = function;
    adjustment_ = adjustment;
    word_ = word;
}

bool Thread::Start(const ThreadParameters& parameters) {
    // A thread that has already finished is still joined here, because its handle stays set until
    // Join clears it.
    if (handle_ != -1) Join();
    if (!function_) return false;

    // Must exist before the platform start: the new thread may reach Trampoline before that call
    // returns, and would find nothing to release.
    if (parameters.name) startSemaphore_.emplace(0, 1);

    plat::os::ThreadStart start;
    start.entry = &Thread::Trampoline;
    start.argument = this;
    start.name = parameters.name;
    start.stackSize = parameters.stackSize;
    start.priority = parameters.priority;
    start.idealProcessor =
        parameters.idealProcessor >= 0 ? IdealProcessorNumber(parameters.idealProcessor) : -1;
    if (!thread_.Start(start)) {
        // No thread will release the semaphore now. The handle is still -1, so Start can be called
        // again with the same entry.
        startSemaphore_.reset();
        return false;
    }
    handle_ = static_cast<std::int64_t>(thread_.Id());
    // The platform records priority and name before the entry runs, so only the start
    // handshake is left to do here.
    if (startSemaphore_) {
        // Blocks until Trampoline has copied the entry fields; only then may the semaphore be
        // destroyed.
        startSemaphore_->Wait();
        startSemaphore_.reset();
    }
    return true;
}

std::int32_t Thread::Join() {
    if (handle_ == -1) return -1;
    thread_.Join();
    handle_ = -1;
    return 1;
}

void Thread::Trampoline(void* self) {
    auto* thread = static_cast<Thread*>(self);
    // Copied before the release: once Start has returned, the owner may set the next entry.
    const std::int32_t kind = thread->kind_;
    const AnyFunction function = thread->function_;
    const std::uintptr_t word = thread->word_;
    const std::uintptr_t adjustment = static_cast<std::uintptr_t>(thread->adjustment_);
    // Start clears the semaphore only after this release, so reading it here is safe.
    if (thread->startSemaphore_) thread->startSemaphore_->Release();
    switch (kind) {
        case kEntryAdjustedMember:
            // Word 0x1000 with adjustment 0x10 calls the function on 0x1010. The sum is unsigned,
            // so a negative adjustment wraps round and moves the address down.
            reinterpret_cast<ObjectFunction>(function)(reinterpret_cast<void*>(word + adjustment));
            break;
        case kEntryNoArgument:
            function();
            break;
        case kEntryArgument:
        default:
            reinterpret_cast<ObjectFunction>(function)(reinterpret_cast<void*>(word));
            break;
    }
}

int GetThreadPriorityById(std::uint64_t threadId) { return plat::os::threadPriority(threadId); }

void SleepMilliseconds(std::uint32_t milliseconds) { plat::os::sleepMilliseconds(milliseconds); }

std::int32_t GetProcessorCount() {
    std::int32_t count = gProcessorCount.load(std::memory_order_acquire);
    if (count == 0) {
        // Threads that race here each count the mask and store their own result; no lock is taken.
        count = __builtin_popcountll(plat::os::processAffinityMask());
        if (count < 1) count = 1;
        gProcessorCount.store(count, std::memory_order_release);
    }
    return count;
}

void TaskThreadCountSetting::Set(std::int32_t count) {
    // The set bit keeps a configured 0 apart from unset: Set(0) stores 0x80000000, Set(4) stores
    // 0x80000004.
    gTaskThreadCountSetting.store(kSettingSetBit | (static_cast<std::uint32_t>(count) & ~kSettingSetBit));
}

std::int32_t TaskThreadCountSetting::Get() {
    std::uint32_t value = gTaskThreadCountSetting.load();
    if (!(value & kSettingSetBit)) {
        // Only the first reader sets the default; a concurrent Set wins.
        std::uint32_t expected = value;
        gTaskThreadCountSetting.compare_exchange_strong(expected, kSettingSetBit | 1u);
        // Read again because expected still holds the unset value after a successful exchange.
        // From here on IsSet is true, even if Set was never called.
        value = gTaskThreadCountSetting.load();
    }
    return static_cast<std::int32_t>(value & ~kSettingSetBit);
}

bool TaskThreadCountSetting::IsSet() { return (gTaskThreadCountSetting.load() & kSettingSetBit) != 0; }

// A setting of 4 gives 4 on 8 processors and 2 on 2 processors. Once the count is cached, a later
// TaskThreadCountSetting::Set no longer changes it.
std::int32_t GetTaskThreadCount() {
    std::int32_t count = gTaskThreadCount.load(std::memory_order_acquire);
    if (count == 0) {
        std::int32_t setting = TaskThreadCountSetting::Get();
        std::int32_t processors = GetProcessorCount();
        count = ClampThreadCount(setting < processors ? setting : processors);
        std::int32_t expected = 0;
        // A failed exchange leaves the value stored by the other thread in expected, so racing
        // callers agree on one count.
        if (!gTaskThreadCount.compare_exchange_strong(expected, count)) count = expected;
    }
    return count;
}

void SetTaskThreadCountForTesting(std::int32_t count) { gTaskThreadCount.store(ClampThreadCount(count)); }

void ResetTaskThreadCountForTesting() { gTaskThreadCount.store(0); }
void ResetTaskThreadCountSettingForTesting() { gTaskThreadCountSetting.store(0); }

}  // namespace Varn::Kiva::Engine::Common
