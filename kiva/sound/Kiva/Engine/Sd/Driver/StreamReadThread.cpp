/*
 * Runs queued requests one at a time on a single thread. Callers fill a pooled node under the
 * queue lock and wake the thread; it takes the first node off the queue, records it in running_
 * and handles it with the lock released, so that callers can queue, ask and cancel meanwhile. When
 * its turn ends the node is freed or put back, and the id it carries tells a caller whether it
 * still holds that caller's request. The free functions at the end forward to one global object
 * and answer as if nothing were pending while it does not exist.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/StreamReadThread.h>

#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/IntrusiveList.h>
#include <Kiva/Engine/Sd/Driver/SdUnitHeap.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>
#include <plat/os/Thread.h>

#include <atomic>
#include <cstddef>
#include <new>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

constexpr const char* kLabel = "Kiva.Sd.SoundDriver";
// Written over a node's id when it is freed. It cannot match a live id, whose top byte runs from 1
// to 20.
constexpr std::uint32_t kFreedId = 0xFFFFFFFFu;

struct RequestNode {
    IntrusiveLink link;
    std::int32_t kind = 0;  // 0 read, 1 event
    std::uint32_t id = kFreedId;
    std::uint32_t owner = 0;
    std::atomic<bool> cancelled{false};  // set by cancelling threads while the request runs
    std::uint64_t remaining = 0;
    std::uint64_t offset = 0;
    IStreamRequestReader* reader = nullptr;
    std::uint8_t* destination = nullptr;
    std::int32_t retries = 0;
    std::uint64_t* total = nullptr;
    std::uint64_t done = 0;  // bytes read over every turn, so a put-back read reports them all
    IStreamReadEventReceiver* receiver = nullptr;
};
constexpr std::int32_t kRead = 0, kEvent = 1;

class Guard {
public:
    explicit Guard(plat::os::CriticalSection& lock) : lock_(lock) { lock_.Enter(); }
    ~Guard() { lock_.Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    plat::os::CriticalSection& lock_;
};

// A condition over the queue lock whose wake-ups are counted by generation, so a waiter
// released once cannot take a later wake-up meant for another.
class WaitCondition {
public:
    // Releases the waiters registered at this moment and no later ones. Without a waiter nothing
    // is set, so no stale wake-up is left behind for the next one.
    void NotifyAll() {
        Guard guard(lock_);
        if (waiting_ == 0) return;
        event_.Set();
        released_ = waiting_;
        ++generation_;
    }
    // Called with queue held; returns with it held again.
    void Wait(plat::os::CriticalSection& queue) {
        std::uint32_t generation;
        {
            // Registering before the queue lock is released matters: a request queued right after
            // the release then finds a waiter to wake, and its wake-up is not lost.
            Guard guard(lock_);
            ++waiting_;
            generation = generation_;
        }
        queue.Leave();
        for (;;) {
            event_.Wait();
            Guard guard(lock_);
            // The event may still be set for an earlier generation; the waiter goes round until a
            // wake-up newer than its own registration has come.
            if (released_ > 0 && generation_ != generation) break;
        }
        queue.Enter();
        Guard guard(lock_);
        --waiting_;
        // The last released waiter resets the event. Reset earlier, it could leave the others
        // waiting.
        if (--released_ == 0) event_.Reset();
    }

private:
    plat::os::CriticalSection lock_;
    plat::os::Event event_{true, false};
    std::int32_t waiting_ = 0;
    std::int32_t released_ = 0;
    std::uint32_t generation_ = 0;
};

class StreamReadThread : public SdMemoryAllocator {
public:
    StreamReadThread()
        : pool_(sizeof(RequestNode), kStreamRequestCount, kLabel, 8, true), queue_(offsetof(RequestNode, link)) {}

    bool Start(const Common::ThreadParameters& parameters) {
        if (!pool_.HasBlock()) return false;
        thread_.SetMemberEntry<&StreamReadThread::Loop>(this);
        return thread_.Start(parameters);
    }

    template <class Fill>
    std::uint32_t Queue(std::int32_t kind, std::uint32_t owner, Fill fill) {
        Guard guard(queueLock_);
        void* unit = pool_.Take();
        if (!unit) {
            SdLog(2, "[SD][DRIVER] stream read request refused: all %d requests are in use", kStreamRequestCount);
            return 0;
        }
        auto* node = new (unit) RequestNode();
        node->kind = kind;
        node->owner = owner;
        // The node is filled before it enters the queue, all under the lock, so the thread never
        // sees a half-set request.
        fill(*node);
        counter_ = (counter_ + 1) & 0xFFFFFF;
        // Unit 2 with counter 5 gets (3 << 24) | 5 = 0x03000005. The index + 1 keeps the id from
        // being 0, and the counter tells this use of the node from earlier ones.
        node->id = std::uint32_t(pool_.IndexOf(node) + 1) << 24 | counter_;
        queue_.PushBack(node);
        wait_.NotifyAll();
        return node->id;
    }

    bool IsDone(std::uint32_t id) {
        if (id == 0) return true;
        Guard guard(queueLock_);
        // The top byte leads back to the node: 0x03000005 gives unit 2. If that node was freed or
        // given to another request, its id differs and the request counts as done.
        auto* node = static_cast<RequestNode*>(pool_.UnitAt(std::int32_t(id >> 24) - 1));
        return !node || node->id != id;
    }

    bool HasPending(std::uint32_t owner) {
        Guard guard(queueLock_);
        for (auto* n = queue_.FirstOf<RequestNode>(); n; n = queue_.NextOf(n))
            if (n->owner == owner) return true;
        return running_ && running_->owner == owner && !Abandonable(running_);
    }

    bool Cancel(std::uint32_t owner) {
        Guard guard(queueLock_);
        for (auto* n = queue_.FirstOf<RequestNode>(); n;) {
            // The next node is fetched first, because freeing this one ends its place in the list.
            auto* next = static_cast<RequestNode*>(queue_.Next(n));
            if (n->owner == owner) {
                queue_.Remove(n);
                Free(n);
            }
            n = next;
        }
        if (!running_ || running_->owner != owner) return true;
        // The running node belongs to the thread, which frees it after its turn; from here it can
        // only be marked.
        running_->cancelled = true;
        return Abandonable(running_);
    }

    // With wait, this must not be called from a receiver's event callback: the running event would
    // be waiting for its own end.
    void CancelAll(bool wait) {
        RequestNode* waitFor = nullptr;
        std::uint32_t waitId = 0;
        {
            Guard guard(queueLock_);
            while (auto* n = queue_.FirstOf<RequestNode>()) {
                queue_.Remove(n);
                Free(n);
            }
            if (running_) {
                running_->cancelled = true;
                if (!Abandonable(running_)) waitFor = running_, waitId = running_->id;
            }
        }
        if (!wait || !waitFor) return;
        for (;;) {
            {
                Guard guard(queueLock_);
                // The id is compared as well as the node, since the same node may already be
                // running a newer request.
                if (running_ != waitFor || waitFor->id != waitId) return;
            }
            plat::os::sleepMilliseconds(4);
        }
    }

    void Stop() {
        {
            Guard guard(queueLock_);
            // Set under the queue lock, so the thread cannot test stop_, miss it and then go to
            // sleep. Requests still queued are not run; the join lasts as long as the running one.
            stop_ = true;
            wait_.NotifyAll();
        }
        thread_.Join();
    }

private:
    static bool Abandonable(RequestNode* n) { return n->kind == kRead && n->reader && n->reader->CanCancel(); }

    // Queue lock held.
    void Free(RequestNode* n) {
        // The id goes first, so that IsDone answers true even before the unit is taken again.
        n->id = kFreedId;
        pool_.Give(n);
    }

    void Loop() {
        queueLock_.Enter();
        for (;;) {
            if (stop_) break;
            auto* node = queue_.FirstOf<RequestNode>();
            if (!node) {
                wait_.Wait(queueLock_);
                continue;
            }
            queue_.Remove(node);
            // Set in the same locked section as the removal: HasPending and Cancel find a request
            // either in the queue or here, with no moment in between.
            running_ = node;
            queueLock_.Leave();
            if (node->kind == kEvent) {
                if (!node->cancelled && node->receiver) node->receiver->OnStreamReadThreadEvent();
                queueLock_.Enter();
                running_ = nullptr;
                Free(node);
                queueLock_.Leave();
                plat::os::sleepMilliseconds(1);
            } else {
                const bool putBack = Read(node);
                queueLock_.Enter();
                running_ = nullptr;
                // A put-back read keeps its node, id and progress, so its next turn resumes where
                // this one stopped.
                if (putBack)
                    queue_.PushBack(node);
                else
                    Free(node);
                queueLock_.Leave();
            }
            queueLock_.Enter();
        }
        queueLock_.Leave();
    }

    bool QueueIsEmpty() {
        Guard guard(queueLock_);
        return queue_.Count() == 0;
    }

    // Runs without the queue lock; true when the request goes back behind the queued ones.
    bool Read(RequestNode* node) {
        bool putBack = false;
        // A short read moves the request on: of 100 bytes with 60 read, the next try asks for 40
        // at offset + 60. A cancel is noticed between tries, and a request marked before its turn
        // reads nothing.
        while (!node->cancelled && node->reader) {
            const std::uint64_t count = node->reader->Read(node->destination, node->offset, node->remaining);
            if (count == kReadFailed) {
                SdLog(2, "[SD][DRIVER] データ読み込みが失敗したので、このストリーミングを強制停止します。");
                // For a read, the owner is the bank id; after a failure the bank loses its ready
                // mark and its sounds are stopped. Bytes read before the failure are still
                // reported through total.
                const BankController bank{node->owner};
                bank.ClearReady();
                bank.StopAllSoundsAtOnce();
                break;
            }
            node->done += count;
            if (node->cancelled || count >= node->remaining) break;
            node->destination += count;
            node->offset += count;
            node->remaining -= count;
            if (++node->retries >= kStreamRetryWarning) {
                if (!IsSilentMode())
                    SdLog(1, "(オーディオプログラマ) WARN: ストリーミング読み込みリトライが %d回を超えました!!",
                          node->retries);
                // Starting again from 0 makes the warning come once per 10000 short reads instead
                // of on each one after the limit.
                node->retries = 0;
            }
            if (!QueueIsEmpty()) {
                putBack = true;
                break;
            }
            plat::os::sleepMilliseconds(4);
        }
        if (node->total) *node->total = node->done;
        return putBack;
    }

    SdUnitHeap pool_;
    IntrusiveList queue_;
    RequestNode* running_ = nullptr;
    bool stop_ = false;
    std::uint32_t counter_ = 0;
    plat::os::CriticalSection queueLock_;
    WaitCondition wait_;
    Common::Thread thread_;
};

StreamReadThread* gThread = nullptr;

}  // namespace

bool CreateStreamReadThread(const Common::ThreadParameters& parameters) {
    if (gThread) return true;
    auto* thread = new (kLabel) StreamReadThread();
    if (!thread) {
        SdLog(1, "[SD][DRIVER] the stream read thread cannot be allocated: nothing will stream");
        return false;
    }
    if (!thread->Start(parameters)) {
        SdLog(1, "[SD][DRIVER] the stream read thread cannot be started: nothing will stream");
        delete thread;
        return false;
    }
    // Published only after the thread has started, so the functions below see either no object or
    // a working one.
    gThread = thread;
    return true;
}

// The node keeps the pointers as given: reader, destination and total must stay valid until the
// request has ended.
std::uint32_t QueueRead(IStreamRequestReader* reader, void* destination, std::uint64_t offset, std::uint64_t size,
                        std::uint32_t owner, std::uint64_t* total) {
    if (!gThread) return 0;
    return gThread->Queue(kRead, owner, [&](RequestNode& r) {
        r.reader = reader, r.destination = static_cast<std::uint8_t*>(destination);
        r.offset = offset, r.remaining = size, r.total = total;
    });
}

std::uint32_t QueueEvent(std::uint32_t owner, IStreamReadEventReceiver* receiver) {
    if (!gThread) return 0;
    return gThread->Queue(kEvent, owner, [&](RequestNode& r) { r.receiver = receiver; });
}

bool IsRequestDone(std::uint32_t requestId) { return !gThread || gThread->IsDone(requestId); }
bool HasPendingRequests(std::uint32_t owner) { return gThread && gThread->HasPending(owner); }
bool CancelRequests(std::uint32_t owner) { return !gThread || gThread->Cancel(owner); }
void CancelAllRequests(bool wait) {
    if (gThread) gThread->CancelAll(wait);
}
bool HasStreamReadThread() { return gThread != nullptr; }

void ShutdownStreamReadThread() {
    if (!gThread) return;
    gThread->Stop();
    delete gThread;
    gThread = nullptr;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
