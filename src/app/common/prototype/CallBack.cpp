/*
 * Keeps menu callback events in a doubly linked list in the manager and delivers them one at a
 * time. Posting appends under eventLock; the drain holds dispatchLock for its whole run but takes
 * eventLock only to detach the next event. Purging takes both locks in the same order, so when it
 * returns the callback has no event queued and none running. Callback destruction relies on this.
 */
#include <app/common/prototype/CallBack.h>

#include <app/common/prototype/PrototypeMenuManager.h>

#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>

#include <new>

namespace vireo::PrototypeMenu {
namespace {

namespace Mem = Varn::Kiva::Engine::Memory;

// Under the event lock.
void unlink(PrototypeMenuManager::EventQueue& q, CallBackEvent* e) {
    // No previous event means e is the first, so the queue's own pointer has to move; the same
    // holds for last below.
    if (e->prev != nullptr)
        e->prev->next = e->next;
    else
        q.first = e->next;
    if (e->next != nullptr)
        e->next->prev = e->prev;
    else
        q.last = e->prev;
    e->next = e->prev = nullptr;
    --q.count;
}

}  // namespace

std::int32_t CallBack::onKey(std::int32_t key, std::intptr_t, std::intptr_t) {
    plat::os::fatal("[PrototypeMenu] CallBack::onKey of the base called (key %d)", int(key));
}

CallBack::~CallBack() { destroyThunk(); }

void CallBack::destroyThunk() { purgeCallBackEventsOfManager(this); }

void postCallBackEvent(CallBack* callback, std::int32_t kind, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3) {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr) return;
    // Allocated and filled before the lock is taken, which keeps eventLock held for the linking
    // alone.
    void* block = allocDebugMemory(sizeof(CallBackEvent));
    if (block == nullptr) return;
    CallBackEvent* e = new (block) CallBackEvent;
    e->callback = callback;
    e->kind = kind;
    e->arguments[0] = a1;
    e->arguments[1] = a2;
    e->arguments[2] = a3;
    takeLock(&m->eventLock, "eventLock");
    e->prev = m->events.last;
    if (m->events.last != nullptr)
        m->events.last->next = e;
    else
        m->events.first = e;
    m->events.last = e;
    ++m->events.count;
    giveLock(&m->eventLock, "eventLock");
}

void dispatchCallBackEvents() {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr) return;
    takeLock(&m->dispatchLock, "dispatchLock");
    takeLock(&m->eventLock, "eventLock");
    // The head is read afresh each round, so events posted by a slot are delivered in this same
    // drain, and a slot that posts on every call keeps the loop running.
    while (CallBackEvent* e = m->events.first) {
        unlink(m->events, e);
        // Released before the slot runs, because the slot may post and posting takes this lock.
        giveLock(&m->eventLock, "eventLock");
        CallBack* c = e->callback;
        switch (e->kind) {
        case kEventKey: {
            const std::int32_t code =
                c->onKey(static_cast<std::int32_t>(e->arguments[0]), e->arguments[1], e->arguments[2]);
            if (code >= 1 && code <= 3) playFeedbackSound(code);
            break;
        }
        case kEventOpen: c->onOpen(); break;
        case kEventClose: c->onClose(); break;
        case kEventActivate: c->onActivate(); break;
        case kEventDeactivate: c->onDeactivate(); break;
        case kEventChange: c->onChange(); break;
        case kEventExtra: c->onExtra(); break;
        default: plat::os::fatal("[PrototypeMenu] callback event of unknown kind %d", int(e->kind));
        }
        // The event was unlinked before the call, so no purge can reach it and free it a second
        // time.
        Mem::FreeBlock(e);
        takeLock(&m->eventLock, "eventLock");
    }
    giveLock(&m->eventLock, "eventLock");
    giveLock(&m->dispatchLock, "dispatchLock");
}

void purgeCallBackEvents(CallBack* callback) {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr) return;
    // Waits until a drain on another thread has finished, including the slot it is in. Keep
    // dispatchLock before eventLock, as in the drain, or the two could block each other.
    takeLock(&m->dispatchLock, "dispatchLock");
    takeLock(&m->eventLock, "eventLock");
    for (CallBackEvent* e = m->events.first; e != nullptr;) {
        // Read before e may be freed.
        CallBackEvent* next = e->next;
        if (e->callback == callback) {
            unlink(m->events, e);
            Mem::FreeBlock(e);
        }
        e = next;
    }
    giveLock(&m->eventLock, "eventLock");
    giveLock(&m->dispatchLock, "dispatchLock");
}

void purgeCallBackEventsOfManager(CallBack* callback) { purgeCallBackEvents(callback); }

std::int32_t deleteCallBack(CallBack* callback, bool) {
    // Never under menuLock: the destructor waits for the dispatch lock, and a draining slot
    // holds that lock while it takes menuLock (the two threads would wait for each other).
    // The purge alone keeps the drain from calling the callback again.
    delete callback;
    return 0;
}

std::int32_t deleteCallBackLocked(CallBack* callback) {
    // Without a manager the callback is not deleted and still belongs to the caller.
    if (getPrototypeMenuManager() == nullptr) return -1;
    deleteCallBack(callback, true);
    return 0;
}

std::int32_t deleteCallBackApi(CallBack* callback) {
    deleteCallBackLocked(callback);
    return 0;
}

}  // namespace vireo::PrototypeMenu
