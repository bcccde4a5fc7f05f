// Scene commands: the record, the pool with its in-flight limit, posting, the five lists and
// the deferred list, their drains and the executor's shared rules.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneCommand.h>
#include <app/common/scene/core/SceneCommandHandlers.h>
#include <app/common/scene/core/SceneLocal.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace vireo::scene {

using namespace detail;

// ---- The record ----

SceneCommand* SceneCommand::construct(std::int32_t commandId) {
    // appendCommand walks next to find the end of what it is given, so a recycled record must not
    // keep an old link.
    next = nullptr;
    for (SceneValue16& s : slots) s = SceneValue16{};
    id = static_cast<std::int16_t>(commandId);
    flags &= static_cast<std::uint16_t>(~kFlagRetry);
    return this;
}
SceneCommand* SceneCommand::construct(std::int32_t commandId, const SceneValue16& a) {
    // The shorter form runs first because it zeroes every slot; the argument is copied in
    // afterwards. An argument must therefore not refer to a slot of this same record, as it would
    // be read back as zero.
    construct(commandId);
    slots[0] = a;
    return this;
}
SceneCommand* SceneCommand::construct(std::int32_t commandId, const SceneValue16& a, const SceneValue16& b) {
    construct(commandId, a);
    slots[1] = b;
    return this;
}
SceneCommand* SceneCommand::construct(std::int32_t commandId, const SceneValue16& a, const SceneValue16& b,
                                      const SceneValue16& c) {
    construct(commandId, a, b);
    slots[2] = c;
    return this;
}
SceneCommand* SceneCommand::construct(std::int32_t commandId, const SceneValue16& a, const SceneValue16& b,
                                      const SceneValue16& c, const SceneValue16& d) {
    construct(commandId, a, b, c);
    slots[3] = d;
    return this;
}

SceneCommand* SceneCommand::constructWithMatrix(std::int32_t commandId, std::int32_t handle,
                                                const Varn::Kiva::Engine::Math::Matrix44& matrix) {
    construct(commandId);
    float f[16];
    for (int r = 0; r < 4; ++r) {
        f[r * 4 + 0] = matrix.row[r].x;
        f[r * 4 + 1] = matrix.row[r].y;
        f[r * 4 + 2] = matrix.row[r].z;
        f[r * 4 + 3] = matrix.row[r].w;
    }
    // Index k goes to word k % 4 of slot k / 4, so k = 14 (row 3's z) lands in slot 3, word 2. Row
    // 3's w is left out because the handle takes its word. memcpy keeps the exact float bits.
    for (int k = 0; k < 15; ++k) std::memcpy(&slots[k / 4].words[k % 4], &f[k], sizeof(float));
    slots[3].words[3] = static_cast<std::uint32_t>(handle);
    return this;
}

void SceneCommand::readMatrix(Varn::Kiva::Engine::Math::Matrix44* matrix, std::int32_t* handle) const {
    float f[16];
    for (int k = 0; k < 15; ++k) std::memcpy(&f[k], &slots[k / 4].words[k % 4], sizeof(float));
    // The packed form has no room for this element, so a matrix whose last element is not 1 does
    // not come back unchanged.
    f[15] = 1.0f;
    for (int r = 0; r < 4; ++r) matrix->row[r] = {f[r * 4], f[r * 4 + 1], f[r * 4 + 2], f[r * 4 + 3]};
    *handle = static_cast<std::int32_t>(slots[3].words[3]);
}

std::uint32_t SceneCommand::takeTaskId() {
    // The zero left behind is what tells runCommands that the id has a new owner and must not be
    // released with the record.
    const std::uint32_t id = taskId;
    taskId = 0;
    return id;
}

// Flags and task id stay untouched: freeCommand still has to read the counted flag after this. The
// disposed id is negative, so executeCommand stops on a record that is run after disposal.
void SceneCommand::dispose() {
    id = kDisposedId;
    for (SceneValue16& s : slots) s = SceneValue16{};
}

// ---- The pool ----

namespace {

// Records taken off the main thread and not yet freed; those the main thread takes are not
// included. It changes only under gInFlightLock, and being atomic it can be read without it.
std::atomic<std::int32_t> gCountedInFlight{0};
std::atomic<testing::CommandObserver> gObserver{nullptr};

// The pool lock is strict: the block pool's own lock is taken only inside its calls, and
// this one guards the in-flight count around them.
std::mutex gInFlightLock;

// Ids that executeCommand treats as fatal, just like one outside the id range.
bool isNoHandlerId(std::int32_t id) {
    if (id >= 32 && id <= 37) return true;
    switch (id) {
        case 153:
        case 165:
        case 223:
        case 224:
        case 225:
        case 259:
            return true;
        default:
            return false;
    }
}

// Ids that may be posted and run without effect: the observer still sees them, and runCommands
// frees their records as usual.
bool isAcceptedNop(std::int32_t id) {
    switch (id) {
        case 194:
        case 218:
        case 226:
        case 235:
        case 252:
        case 260:
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace testing {
void setCommandObserver(CommandObserver observer) {
    gObserver.store(observer);
}
}  // namespace testing

std::uint32_t Scene::freeCommandCount() {
    return CommandPool::freeCount();
}
std::int32_t Scene::countedCommandsInFlight() {
    return gCountedInFlight.load();
}

SceneCommand* Scene::allocCommand() {
    const auto site = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    SceneCommand* record = nullptr;
    // The main thread never waits here. It is the thread that runs commands and so gives records
    // back, and sleeping for a free one could hold up the very work that frees it.
    if (ThreadUtil::isMainThread()) {
        void* block = CommandPool::allocate();
        if (!block) {
            debugPrintf("scene command の数をオーバー\n");
            dumpCommandsAndObjects(true);
            return nullptr;
        }
        record = new (block) SceneCommand;
    } else {
        std::unique_lock<std::mutex> guard(gInFlightLock);
        while (gCountedInFlight.load() > kInFlightLimit) {
            // The lock is dropped for the sleep because freeCommand needs it to lower the count;
            // sleeping with it held would keep the count from falling. The loop then tests the
            // count again under the lock.
            guard.unlock();
            sceneSleep(1);
            guard.lock();
        }
        void* block = CommandPool::allocate();
        // Nothing has been counted yet, so a failed allocation has nothing to undo. Callers must
        // handle null, since posting a null record is fatal.
        if (!block) return nullptr;
        record = new (block) SceneCommand;
        // The flag travels with the record, so freeCommand lowers the count for exactly the
        // records that raised it, whichever thread frees them.
        record->flags |= SceneCommand::kFlagCounted;
        gCountedInFlight.fetch_add(1);
    }
    record->allocationSite = site;
    return record;
}

void Scene::freeCommand(SceneCommand* record) {
    if (!record) return;
    if (!CommandPool::owns(record))
        plat::os::fatal("[Scene] freed a command record that is not from the pool");
    // Must be read before the flags are cleared and the block returns to the pool.
    if (record->flags & SceneCommand::kFlagCounted) {
        std::lock_guard<std::mutex> guard(gInFlightLock);
        gCountedInFlight.fetch_sub(1);
    }
    record->flags = 0;
    CommandPool::free(record);
}

// ---- Posting ----

std::uint32_t Scene::appendCommand(std::int32_t list, SceneCommand* record, bool takeLock) {
    if (!record) plat::os::fatal("[Scene] a null command record was posted");
    if (list < 0 || list > kDeferredList) plat::os::fatal("[Scene] no command list %d", list);
    // With takeLock false the calling thread must already hold the command lock; otherwise the
    // append is fatal rather than a race on the list.
    if (takeLock)
        lock(kCommandLock);
    else if (lockOwners_[kCommandLock].load() != ThreadUtil::getCurrentThreadId())
        plat::os::fatal("[Scene] a command was appended without the command lock");
    record->taskId = commandNeedsTaskId(record->id);
    CommandList& l = commandLists_[list];
    if (l.tail) {
        SceneCommand* last = record;
        while (last->next) last = last->next;
        last->next = l.tail->next;
        l.tail->next = record;
        l.tail = last;
    } else {
        SceneCommand* last = record;
        while (last->next) last = last->next;
        l.head = record;
        l.tail = last;
    }
    ++l.count;
    // Copied while the lock is held: once it is released, the main thread may run and free the
    // record at any moment.
    const std::uint32_t taskId = record->taskId;
    if (takeLock) unlock(kCommandLock);
    return taskId;
}

std::uint32_t Scene::postToList(std::int32_t list, SceneCommand* record, bool takeLock) {
    if (list < 0 || list >= kCommandLists) plat::os::fatal("[Scene] no command list %d to post to", list);
    return appendCommand(list, record, takeLock);
}

std::uint32_t Scene::postChecked(SceneCommand* record, bool takeLock) {
    if (!record) plat::os::fatal("[Scene] a null command record was posted");
    if (takeLock) lock(kPostLock);
    std::uint32_t result = 0;
    if (apiEnabled_) {
        // takeLock covers only the post lock; the command lock is taken here in either case.
        result = appendCommand(0, record, true);
    } else {
        reportDebugError(nullptr, kReportFile, 5125, kRoleSceneYellow, "vireo::scene _enable_api!!");
        // A refused record is still consumed, so the caller must not free it, and gets 0 as the
        // task id.
        record->dispose();
        freeCommand(record);
    }
    if (takeLock) unlock(kPostLock);
    return result;
}

std::int32_t Scene::commandListCount(std::int32_t list) {
    lock(kCommandLock);
    const std::int32_t n = commandLists_[list].count;
    unlock(kCommandLock);
    return n;
}

// ---- Runs ----

void Scene::runCommands(std::int32_t list, std::int32_t priorityList) {
    CommandList& main = commandLists_[list];
    CommandList* priority = priorityList >= 0 ? &commandLists_[priorityList] : nullptr;
    lock(kCommandLock);
    savedCounts_[list] = main.count;
    if (priority) savedCounts_[priorityList] = priority->count;
    overlayCounts_[list] = main.count;
    if (priority) overlayCounts_[priorityList] = priority->count;
    // The priority list is looked at again before each record. If main holds A and B, and A's
    // handler posts P to the priority list, the order is A, P, B. Commands posted during the run
    // are also drained by it.
    while (main.count > 0 || (priority && priority->count > 0)) {
        CommandList& from = priority && priority->count > 0 ? *priority : main;
        SceneCommand* record = from.head;
        if (!record) plat::os::fatal("[Scene] command list with count %d has no head", from.count);
        from.head = record->next;
        // appendCommand tells an empty list by its null tail, so a stale tail would link new
        // records behind one that is already gone.
        if (!from.head) from.tail = nullptr;
        --from.count;
        record->next = nullptr;
        // The command lock is released around the handler so that commands can be posted
        // meanwhile; the loop reads heads and counts afresh once it holds the lock again.
        unlock(kCommandLock);
        executeCommand(record);
        lock(kCommandLock);
        // A record to be retried is neither disposed nor freed. It keeps its slots and task id and
        // waits on the deferred list, with the flag cleared so that the next run starts without
        // it.
        if (record->flags & SceneCommand::kFlagRetry) {
            record->flags &= static_cast<std::uint16_t>(~SceneCommand::kFlagRetry);
            const std::uint32_t keep = record->taskId;
            CommandList& deferred = commandLists_[kDeferredList];
            if (deferred.tail)
                deferred.tail->next = record;
            else
                deferred.head = record;
            deferred.tail = record;
            ++deferred.count;
            record->taskId = keep;
        } else {
            // Only an id the handler left in place is released here. Command 93, for example,
            // takes it for a motion on a valid actor, so the record holds 0 and the id outlives
            // the command.
            if (record->taskId) releaseTaskId(record->takeTaskId());
            record->dispose();
            freeCommand(record);
        }
        savedCounts_[list] = main.count;
        if (priority) savedCounts_[priorityList] = priority->count;
    }
    unlock(kCommandLock);
}

std::int32_t Scene::requeueDeferredCommands(std::int32_t list) {
    lock(kCommandLock);
    CommandList& deferred = commandLists_[kDeferredList];
    CommandList& to = commandLists_[list];
    const std::int32_t n = deferred.count;
    // Records move from the front to the list's tail, so they keep their order and come after
    // commands already waiting there.
    for (std::int32_t i = 0; i < n; ++i) {
        SceneCommand* record = deferred.head;
        deferred.head = record->next;
        record->next = nullptr;
        if (to.tail)
            to.tail->next = record;
        else
            to.head = record;
        to.tail = record;
        ++to.count;
    }
    // The loop advances only the head; this also resets the tail and count, so the next deferral
    // starts from an empty list.
    deferred = CommandList{};
    runCounts_[list] = n;
    unlock(kCommandLock);
    return n;
}

void Scene::runCommandList(std::int32_t list) {
    // A further pass picks up commands posted after runCommands found the list empty. The limit of
    // 64 stops steady posting from holding the caller here forever.
    for (std::int32_t pass = 0; pass < 64; ++pass) {
        // These three locks stay held while the handlers run; only the command lock is released
        // around each one. The post lock comes before the command lock, the same order as in
        // postChecked, and unlocking goes in reverse.
        lock(kListLock3);
        lock(kPostLock);
        lock(kCameraLock);
        runCommands(list, -1);
        unlock(kCameraLock);
        unlock(kPostLock);
        unlock(kListLock3);
        if (commandListCount(list) == 0) break;
    }
    // Deferred commands return only after the last pass, so one that asks for a retry runs again
    // in a later call instead of spinning in this one.
    requeueDeferredCommands(list);
}

void Scene::runMainCommandLists() {
    for (std::int32_t pass = 0; pass < 32; ++pass) {
        lock(kListLock3);
        lock(kPostLock);
        lock(kCameraLock);
        runCommands(0, 1);
        unlock(kCameraLock);
        unlock(kPostLock);
        unlock(kListLock3);
        // Runs with the three locks released. Commands it leaves on list 0 are seen by the count
        // test below and get another pass.
        processCallbackRequests();
        if (commandListCount(0) == 0) break;
    }
    // A deferred command that came from list 1 also returns on list 0, without its former
    // priority.
    requeueDeferredCommands(0);
}

// ---- The executor ----

void Scene::executeCommand(SceneCommand* record) {
    const std::int32_t id = record->id;
    if (id < 0 || id >= kSceneCommandIdCount || isNoHandlerId(id))
        plat::os::fatal("[Scene] scene command %d has no handler", id);
    if (testing::CommandObserver observer = gObserver.load()) observer(*this, *record);
    if (isAcceptedNop(id) || id == SCOM_NOP) return;
    switch (id) {
        case SCOM_DELETE_OBJECT:
            destroyObjectFinal(record->arg(0));
            return;
        case SCOM_RELEASE_ELEMENT:
            removeElement(record->arg(0));
            return;
        case SCOM_DELETE_CONTROL:
            removeControlSlot(record->arg(0));
            return;
        case SCOM_DELETE_CALLBACK:
            destroyCallback(record->arg(0));
            return;
        case SCOM_SET_SCENE_PAUSED:
            setPaused(record->arg(0) != 0);
            return;
        case SCOM_RELEASE_TASK_ID:
            // Taking the id leaves 0 in the record, so runCommands does not release it a second
            // time.
            releaseTaskId(record->takeTaskId());
            return;
        case 148:
        case 149:
            // Posted by two actor-motion operations whose meaning is not settled: accepted, no effect.
            logAbsentOnce(id == 148 ? "scene command 148 (no settled meaning)"
                                    : "scene command 149 (no settled meaning)");
            return;
        default:
            break;
    }
    // Built once, on the first command to get this far, then reused for each later one.
    static const SceneCommandHandlerTable table = buildSceneCommandHandlerTable();
    if (SceneCommandHandler handler = table.handlers[id]) {
        handler(*this, *record);
        return;
    }
    // The handlers of the remaining command families come with their own layers.
    static std::atomic<std::uint32_t> logged[(kSceneCommandIdCount + 31) / 32];
    // One bit per id: id 100 uses word 3, bit 4. fetch_or returns the word as it was before, so
    // only the first command with a given id is logged.
    const std::uint32_t bit = 1u << (id % 32);
    if (!(logged[id / 32].fetch_or(bit) & bit))
        debugPrintf("[Scene] scene command %d has no handler yet\n", id);
}

std::vector<SceneCommand> Scene::listedCommands(std::int32_t list) {
    std::vector<SceneCommand> copies;
    if (list < 0 || list > kDeferredList) return copies;
    lock(kCommandLock);
    for (const SceneCommand* r = commandLists_[list].head; r; r = r->next) {
        copies.push_back(*r);
        // The link is cut because the original neighbour may be freed as soon as the lock is
        // released.
        copies.back().next = nullptr;
    }
    unlock(kCommandLock);
    return copies;
}

}  // namespace vireo::scene
