/*
 * Turns sound requests into loader commands plus reference-counted tickets, and tracks each queued
 * command in a fixed array until it has run or been cancelled. A request records its task id;
 * completion passes ask the loader which ids are gone and answer those tickets from storage. A
 * cancel of a load that is already running moves to a second array, which later passes retry until
 * the load can be undone. One lock guards both arrays and their counts, so the private passes
 * expect it to be held. Tickets finish through these passes, so update has to be called regularly.
 */
#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/SoundUtil.h>
#include <plat/os/Process.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/ThreadUtil.h>

#include <thread>

namespace vireo::sound {

using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;
using thread::LoadTicket;

namespace {

// Returns raw memory without running constructors: a slot has a value only once a record has been
// assigned to it, which the counts keep track of. freeArray needs the same count, because the heap
// is given the block size again.
template <class T>
T* allocateArray(std::int32_t count, const char* what) {
    GameHeapService* service = getGameHeapService();
    void* block = service ? service->soundHeap().allocate(std::uint32_t(sizeof(T) * std::size_t(count))) : nullptr;
    if (!block) plat::os::fatal("vireo::sound::AsyncRegistrant: no sound heap room for the %s", what);
    return static_cast<T*>(block);
}

template <class T>
void freeArray(T* array, std::int32_t count) {
    if (GameHeapService* service = getGameHeapService())
        service->soundHeap().free(array, std::uint32_t(sizeof(T) * std::size_t(count)));
}

LoadTicket* newTicket(const FixedName& name) {
    LoadTicket* ticket = LoadTicket::create(name);
    if (!ticket) plat::os::fatal("vireo::sound::AsyncRegistrant: no load ticket for [%.16s]", name.chars);
    // This is the caller's reference; whoever receives the ticket must release it.
    ticket->addRef();
    return ticket;
}

}  // namespace

void* AsyncRegistrant::operator new(std::size_t size) { return allocateSoundPoolObject(size); }
void AsyncRegistrant::operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

AsyncRegistrant::AsyncRegistrant(ResourceStorage* storage, ISoundLoadQueue* loader)
    : storage_(storage),
      loader_(loader),
      requests_(allocateArray<Record>(kRequestCapacity, "requests")),
      pending_(allocateArray<Record>(kPendingCancelCapacity, "pending cancels")) {}

AsyncRegistrant::~AsyncRegistrant() {
    {
        // Queued commands are dropped here, while loads already running move to the pending array
        // with a reference of their own.
        plat::os::ScopedCriticalSection hold(lock_);
        for (std::int32_t i = 0; i < requestCount_; ++i) {
            cancelRequest_(requests_[i]);
            requests_[i].done = 1;
        }
        removeDone();
    }
    for (;;) {
        {
            plat::os::ScopedCriticalSection hold(lock_);
            if (pendingCount_ == 0) break;
        }
        // The yield happens with the lock released, so other threads can take it between passes.
        // The arrays are freed only after the loop, since each pass still uses them.
        std::this_thread::yield();
        plat::os::ScopedCriticalSection hold(lock_);
        pendingCancelPass();
    }
    freeArray(requests_, kRequestCapacity);
    freeArray(pending_, kPendingCancelCapacity);
}

LoadTicket* AsyncRegistrant::recordRequest(std::uint32_t taskId, const FixedName& ticketName, const FixedName& group,
                                           const FixedName& name) {
    LoadTicket* ticket = newTicket(ticketName);
    ticket->addRef();  // the record's
    if (!pushRequestInfo_({ticket, taskId, group, name, 0})) {
        // No room even after the completion pass: the command goes and the caller's ticket
        // answers as for a refused queue.
        loader_->cancel(taskId);
        ticket->cancel();
        // Gives back the record's reference, as no record was kept. The caller still owns one and
        // receives a cancelled ticket, not null.
        ticket->release();
    }
    return ticket;
}

bool AsyncRegistrant::pushRequestInfo_(const Record& record) {
    plat::os::ScopedCriticalSection hold(lock_);
    // A full array is first relieved of requests that have finished since the last update; only if
    // that frees nothing is the new one refused.
    if (requestCount_ >= kRequestCapacity) completionPass();
    if (requestCount_ >= kRequestCapacity) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  no room for [%.16s] of [%.16s] (%d/%d): the request is cancelled",
                           "vireo::sound::AsyncRegistrant::pushRequestInfo_", record.name.chars, record.group.chars,
                           requestCount_, kRequestCapacity);
        return false;
    }
    requests_[requestCount_++] = record;
    // 256 * 8 / 10 is 204, so the report starts with the 205th record.
    if (requestCount_ > kRequestCapacity * 8 / 10)
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  The remainder of the container's capacity is a little. (%d/%d)",
                           "vireo::sound::AsyncRegistrant::pushRequestInfo_", requestCount_, kRequestCapacity);
    return true;
}

LoadTicket* AsyncRegistrant::request(const FixedName& group, const FixedName& name, std::int32_t) {
    // A resource already held gets a completed ticket and no record. A later cancelRequest on that
    // ticket therefore finds nothing and returns false, and the acquired resource is left for the
    // caller to release.
    if (storage_->acquireResource(group, name)) {
        LoadTicket* ticket = newTicket(name);
        const ReferencePtr<SoundResourceNode> node = storage_->getResourceNode(group, name);
        ticket->complete(node.Get() ? node->getSoundData() : nullptr);
        return ticket;
    }
    const std::uint32_t taskId = loader_->requestSoundBank(group, name, 1, isMusicName(name), false);
    if (taskId == 0) return nullptr;
    return recordRequest(taskId, name, group, name);
}

LoadTicket* AsyncRegistrant::requestGroupPair(const FixedName& group, const FixedName* names, std::int32_t count,
                                              std::int32_t) {
    if (count < 2) plat::os::fatal("vireo::sound::AsyncRegistrant::requestGroupPair: %d names, two needed", count);
    const std::uint32_t taskId = loader_->requestSoundBankPair(group, names[0], names[1]);
    if (taskId == 0) return nullptr;
    // The empty name marks a record that stands for the whole group, so undoing it releases the
    // group and not one resource.
    return recordRequest(taskId, group, group, FixedName{});
}

void AsyncRegistrant::waitForLoads(const FixedName&, std::int32_t) {
    if (vireo::ThreadUtil::isMainThread())
        plat::os::fatal("vireo::sound::AsyncRegistrant::waitForLoads: called on the main thread");
    // A command with empty names serves as a marker in the queue. Nothing in this method completes
    // its ticket: a completion pass or a cancel has to do so from another thread while this one
    // waits, hence the ban on the main thread.
    const std::uint32_t taskId = loader_->requestSoundBank(FixedName{}, FixedName{}, 1, false, false);
    if (taskId == 0) return;
    LoadTicket* ticket = recordRequest(taskId, FixedName{}, FixedName{}, FixedName{});
    ticket->waitResult();
    ticket->release();
}

void AsyncRegistrant::completeFromStorage(Record& record) {
    const ReferencePtr<SoundResourceNode> node = storage_->getResourceNode(record.group, record.name);
    record.ticket->complete(node.Get() ? node->getSoundData() : nullptr);
}

void AsyncRegistrant::completionPass() {
    for (std::int32_t i = 0; i < requestCount_; ++i) {
        Record& record = requests_[i];
        // An id that is no longer valid means the command has run, so storage now holds the
        // result. A missing node completes the ticket with null.
        if (!loader_->isValidId(record.taskId)) completeFromStorage(record);
        if (record.ticket->isDone()) record.done = 1;
    }
    removeDone();
}

void AsyncRegistrant::removeDone() {
    // Compacts in place and keeps the order: with A done, B and C move to slots 0 and 1 and the
    // count becomes 2. Each dropped record gives up its ticket reference here, so callers only set
    // done and must not release it themselves.
    std::int32_t out = 0;
    for (std::int32_t i = 0; i < requestCount_; ++i) {
        if (requests_[i].done)
            requests_[i].ticket->release();
        else
            requests_[out++] = requests_[i];
    }
    requestCount_ = out;
}

// Handles three states: still queued, running, and finished. The caller holds the lock and
// afterwards drops its own record.
void AsyncRegistrant::cancelRequest_(Record& record) {
    if (loader_->cancel(record.taskId)) {
        record.ticket->cancel();
        return;
    }
    if (!record.ticket->isDone()) {
        if (pendingCount_ >= kPendingCancelCapacity)
            plat::os::fatal("vireo::sound::AsyncRegistrant::cancelRequest_: more than %d running loads cancelled",
                            kPendingCancelCapacity);
        // The caller is about to release the original record's reference, so the pending copy
        // needs its own to keep the ticket alive.
        record.ticket->addRef();
        pending_[pendingCount_++] = record;
        if (pendingCount_ > kPendingCancelCapacity * 8 / 10)
            VIREO_SOUND_REPORT(kRoleSoundProgrammer,
                               "%s():  The remainder of the container's capacity is a little. (%d/%d)",
                               "vireo::sound::AsyncRegistrant::cancelRequest_", pendingCount_, kPendingCancelCapacity);
        return;
    }
    // The load has finished. An invalid ticket brought nothing in, so there is nothing to release;
    // otherwise the resource or the group is given back.
    if (!record.ticket->isValid()) return;
    if (record.name.isEmpty()) {
        if (!record.group.isEmpty()) storage_->releaseGroup(record.group);
    } else {
        storage_->releaseResource(record.group, record.name);
    }
}

bool AsyncRegistrant::cancelRequest(LoadTicket* ticket) {
    plat::os::ScopedCriticalSection hold(lock_);
    for (std::int32_t i = 0; i < requestCount_; ++i) {
        if (requests_[i].ticket != ticket) continue;
        cancelRequest_(requests_[i]);
        requests_[i].done = 1;
        // Drops the record's reference only; the caller must still release its own.
        removeDone();
        return true;
    }
    // A ticket without a record must already have been completed and removed by a pass. One that
    // is still open was never recorded here, so the program stops.
    if (!ticket->isDone())
        plat::os::fatal("vireo::sound::AsyncRegistrant::cancelRequest: [%.16s] is neither recorded nor done",
                        ticket->name().chars);
    return false;
}

void AsyncRegistrant::cancelGroup(const FixedName& group) {
    plat::os::ScopedCriticalSection hold(lock_);
    for (std::int32_t i = 0; i < requestCount_; ++i) {
        if (requests_[i].group != group) continue;
        cancelRequest_(requests_[i]);
        // Only marked inside the loop, because removing at once would shift the entries still to
        // be visited.
        requests_[i].done = 1;
    }
    removeDone();
}

void AsyncRegistrant::pendingCancelPass() {
    // Works on a copy because cancelRequest_ appends loads that are still running to pending_
    // again. At most count entries can return, so the array cannot overflow here.
    Record moved[kPendingCancelCapacity];
    const std::int32_t count = pendingCount_;
    for (std::int32_t i = 0; i < count; ++i) moved[i] = pending_[i];
    pendingCount_ = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // A command that has run since leaves nothing to complete its ticket: complete it as
        // the completion pass would, so the cancel can undo the load.
        if (!moved[i].ticket->isDone() && !loader_->isValidId(moved[i].taskId)) completeFromStorage(moved[i]);
        cancelRequest_(moved[i]);
        // Releases the reference of the old pending entry; an entry that was added again took a
        // fresh one.
        moved[i].ticket->release();
    }
}

void AsyncRegistrant::update() {
    plat::os::ScopedCriticalSection hold(lock_);
    completionPass();
    pendingCancelPass();
}

bool AsyncRegistrant::release(const FixedName& group, const FixedName& name) {
    // Goes straight to storage without touching the records, so it does not cancel a request in
    // flight.
    return storage_->releaseResource(group, name);
}

ReferencePtr<SoundResourceNode> AsyncRegistrant::getResourceNode(const FixedName& group, const FixedName& name) {
    return storage_->getResourceNode(group, name);
}

void AsyncRegistrant::releaseGroup(const FixedName& group) { storage_->releaseGroup(group); }

std::int32_t AsyncRegistrant::requestCount() {
    plat::os::ScopedCriticalSection hold(lock_);
    return requestCount_;
}

std::int32_t AsyncRegistrant::pendingCancelCount() {
    plat::os::ScopedCriticalSection hold(lock_);
    return pendingCount_;
}

}  // namespace vireo::sound
