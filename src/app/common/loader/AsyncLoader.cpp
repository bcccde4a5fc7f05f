#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/LoaderBase.h>

#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

using ThreadUtil::MutexEx;

namespace {

struct Guard {
    explicit Guard(MutexEx* m) : mutex(m) { MutexEx::lock(mutex); }
    ~Guard() { MutexEx::unlock(mutex); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    MutexEx* mutex;
};

bool matches(std::uint64_t mask, std::uint8_t number) {
    return number < 64 && (mask & commandBit(number)) != 0;
}

}  // namespace

void AsyncLoadListener::destroy() {
    AsyncLoaderManager* owner = owner_;
    this->~AsyncLoadListener();
    if (owner) owner->freeListener(this);
}

// --- AsyncLoader ---

AsyncLoader::AsyncLoader(AsyncLoaderManager* manager, std::int32_t index) : manager_(manager), index_(index) {
    MutexEx::prepare(&lock_);
    MutexEx::create(&lock_);
    thread_ = new AppThread;
    const std::uint64_t self = reinterpret_cast<std::uintptr_t>(this);
    thread_->start(&AsyncLoader::threadEntry, kAsyncLoaderStackSize, self, nullptr, "Loader", false,
                   plat::os::kPriorityNormal);
}

AsyncLoader::~AsyncLoader() {
    stopThread();
    MutexEx::destroy(&lock_);
}

void AsyncLoader::stopThread() {
    if (!thread_) return;
    thread_->requestExit(false);
    ThreadUtil::releaseSemaphore(thread_->wakeSemaphore, 1);
    // A command still running may wait for a call it posted to the main thread: when that is
    // us, keep serving the queue until the thread has ended.
    if (DelegateQueue* queue = loaderMainQueue(); queue && ThreadUtil::isMainThread()) {
        while (!thread_->isFinished()) {
            queue->run();
            ThreadUtil::sleep(1);
        }
    }
    thread_->release();
    delete thread_;
    thread_ = nullptr;
}

void AsyncLoader::threadEntry(std::uint32_t low, std::uint32_t high) {
    auto* self = reinterpret_cast<AsyncLoader*>(static_cast<std::uintptr_t>((std::uint64_t{high} << 32) | low));
    self->run();
}

void AsyncLoader::run() {
    while (!thread_->isExitRequested()) {
        ThreadUtil::waitHandle(thread_->wakeSemaphore);
        // The destructor's wake: whatever is still queued is dropped.
        if (thread_->isExitRequested()) return;
        manager_->onThreadWake();
        AsyncLoadCommand command;
        bool taken = false;
        {
            Guard guard(&lock_);
            if (head_ != tail_) {
                command = ring_[head_];
                head_ = (head_ + 1) & kAsyncRingMask;
                --count_;
                executing_ = command;
                taken = true;
            }
            busyBits_ |= 1;
        }
        if (taken) {
            AsyncLoadListener* listener = command.listener();
            if (listener) listener->onStart();
            const bool ran = execute(command);
            if (listener) {
                listener->failed_ = !ran;
                listener->onComplete();
                listener->destroy();
            }
            main::ScriptTaskIdServer::releaseId(command.taskId());
        }
        {
            Guard guard(&lock_);
            busyBits_ &= ~1u;
            executing_.setNumber(0);
        }
        manager_->onThreadSleep();
    }
}

std::uint32_t AsyncLoader::push(AsyncLoadCommand& command, bool mayFail) {
    const std::uint32_t id = issueId();
    command.setTaskId(id);
    MutexEx::lock(&lock_);
    if (((tail_ + 1) & kAsyncRingMask) == head_) {
        MutexEx::unlock(&lock_);
        if (mayFail) {
            releaseId(id);
            return 0;
        }
        debugPrintf("AsyncLoader Que Size Over\n");
        plat::os::fatal("AsyncLoader Que Size Over");
    }
    ring_[tail_] = command;
    ++count_;
    tail_ = (tail_ + 1) & kAsyncRingMask;
    ThreadUtil::releaseSemaphore(thread_->wakeSemaphore, 1);
    MutexEx::unlock(&lock_);
    return id;
}

bool AsyncLoader::isIdle(std::uint64_t mask) {
    Guard guard(&lock_);
    if (mask == 0) return count_ == 0 && (busyBits_ & 1) == 0;
    for (std::uint16_t i = head_; i != tail_; i = (i + 1) & kAsyncRingMask) {
        if (matches(mask, ring_[i].number())) return false;
    }
    return true;
}

void AsyncLoader::waitIdle(std::uint64_t mask) {
    while (!isIdle(mask)) plat::os::sleepMilliseconds(kWaitIdlePollMs);
}

bool AsyncLoader::isExecuting(std::uint64_t mask) {
    Guard guard(&lock_);
    const std::uint8_t number = executing_.number();
    if (mask == 0) return number != 0;
    return number != 0 && matches(mask, number);
}

std::uint16_t AsyncLoader::queuedCount() {
    Guard guard(&lock_);
    return count_;
}

std::int32_t AsyncLoader::countPendingHeavyLoads() {
    Guard guard(&lock_);
    std::int32_t background = 0;
    std::int32_t charaset = 0;
    for (std::uint16_t i = head_; i != tail_; i = (i + 1) & kAsyncRingMask) {
        const std::uint8_t number = ring_[i].number();
        if (matches(kMaskBackground, number)) ++background;
        if (matches(kMaskCharaset, number)) ++charaset;
    }
    return background > charaset ? background : charaset;
}

bool AsyncLoader::removeQueued(bool (*matches)(const AsyncLoadCommand&, std::uint32_t), std::uint32_t key) {
    AsyncLoadCommand removed;
    {
        Guard guard(&lock_);
        std::uint16_t i = head_;
        for (; i != tail_; i = (i + 1) & kAsyncRingMask) {
            if (matches(ring_[i], key)) break;
        }
        if (i == tail_) return false;
        removed = ring_[i];
        for (std::uint16_t j = i; ((j + 1) & kAsyncRingMask) != tail_; j = (j + 1) & kAsyncRingMask) {
            ring_[j] = ring_[(j + 1) & kAsyncRingMask];
        }
        tail_ = (tail_ - 1) & kAsyncRingMask;
        ring_[tail_] = AsyncLoadCommand{};
        --count_;
    }
    // Outside the ring lock: a release runs every server's hook under the task-id module's
    // lock, and a hook may push. The command never runs, so its listener is never told; its
    // memory still goes back, or the small listener heap would fill up with removed requests.
    releaseId(removed.taskId());
    if (AsyncLoadListener* listener = removed.listener()) listener->destroy();
    return true;
}

bool AsyncLoader::cancel(std::uint32_t taskId) {
    return removeQueued([](const AsyncLoadCommand& c, std::uint32_t id) { return c.taskId() == id; }, taskId);
}

void AsyncLoader::removePendingBgSet() {
    // A newer background set replaces the waiting one, which nobody waits on any more.
    removeQueued([](const AsyncLoadCommand& c, std::uint32_t) { return c.number() == 5; }, 0);
}

bool AsyncLoader::copyQueued(std::uint16_t position, AsyncLoadCommand* out) {
    Guard guard(&lock_);
    if (position >= count_) return false;
    *out = ring_[(head_ + position) & kAsyncRingMask];
    return true;
}

// --- AsyncLoaderManager ---

AsyncLoaderManager::AsyncLoaderManager() {
    MutexEx::prepare(&listenerLock_);
    MutexEx::create(&listenerLock_);
    MutexEx::prepare(&registrationLock_);
    MutexEx::create(&registrationLock_);
    listenerHeap_ = LockedHeap::create(listenerBuffer_, sizeof listenerBuffer_, -1, false);
    for (std::int32_t i = 0; i < kAsyncLoaderCount; ++i) loaders_[i] = new AsyncLoader(this, i);
}

AsyncLoaderManager::~AsyncLoaderManager() {
    // Every thread ends before any loader goes: a command still running on one loader
    // releases its task id through the hooks of all of them.
    for (AsyncLoader* loader : loaders_) loader->stopThread();
    for (AsyncLoader*& loader : loaders_) {
        delete loader;
        loader = nullptr;
    }
    MutexEx::destroy(&registrationLock_);
    MutexEx::destroy(&listenerLock_);
}

bool AsyncLoaderManager::isIdle(std::uint64_t mask) {
    for (AsyncLoader* loader : loaders_) {
        if (!loader->isIdle(mask)) return false;
    }
    // The field character population settles after each budget change (its ready bit); a
    // loader that has no population to ask sees it settled.
    const CutSceneServices& cut = CutSceneDataLoader::services();
    return cut.populationReady == nullptr || cut.populationReady();
}

bool AsyncLoaderManager::anyExecuting(std::uint64_t mask) {
    for (AsyncLoader* loader : loaders_) {
        if (loader->isExecuting(mask)) return true;
    }
    return false;
}

std::int32_t AsyncLoaderManager::countPendingHeavyLoads() {
    std::int32_t sum = 0;
    for (AsyncLoader* loader : loaders_) sum += loader->countPendingHeavyLoads();
    return sum;
}

void* AsyncLoaderManager::allocListener(std::uint32_t size) {
    Guard guard(&listenerLock_);
    return listenerHeap_->allocate(static_cast<std::int32_t>(size));
}

void AsyncLoaderManager::freeListener(void* memory) {
    Guard guard(&listenerLock_);
    listenerHeap_->free(memory);
}

std::uint32_t AsyncLoaderManager::listenerHeapFreeBytes() const {
    return listenerHeap_->freeBytes();
}

void AsyncLoaderManager::onThreadWake() {
    busyThreads_.fetch_add(1);
}

void AsyncLoaderManager::onThreadSleep() {
    busyThreads_.fetch_sub(1);
}

}  // namespace vireo::loader
