// How the rest of the program listens to a prototype menu. The kit never calls a callback
// from the code that notices something: it posts a CallBackEvent into the manager's queue,
// and the queue is drained at the end of the manager's input pass and of its frame update,
// outside the menu locks, so a slot may build, open and close menus itself. Posting takes
// only the short event lock (any thread). A callback is owned by whoever made it; its
// destructor removes its queued events, so a deleted callback is never called. Deleting a
// callback from one of its own slots while the queue drains stops the program (the dispatch
// lock would be taken twice by the draining thread).
#pragma once
#include <cstdint>

namespace vireo::PrototypeMenu {

// What one input step or an onKey answers: the manager plays feedback sound n for 1-3.
enum FeedbackCode : std::int32_t { kFeedbackNone = 0, kFeedbackDecided = 1, kFeedbackCancelled = 2, kFeedbackMoved = 3 };

// Event kinds are the slot numbers below.
enum CallBackEventKind : std::int32_t {
    kEventKey = 0,
    kEventOpen = 1,
    kEventClose = 2,
    kEventActivate = 3,
    kEventDeactivate = 4,
    kEventChange = 5,
    kEventExtra = 6,
};

class CallBack {
public:
    CallBack() = default;
    CallBack(const CallBack&) = delete;
    CallBack& operator=(const CallBack&) = delete;

    // A key whose action is NotifyCallBack reached an item: the key index and the payloads of
    // the key function's two values. Returns a FeedbackCode (other values count as 0).
    // Calling the base stops the program.
    virtual std::int32_t onKey(std::int32_t key, std::intptr_t value1, std::intptr_t value2) = 0;
    virtual void onOpen() {}
    virtual void onClose() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    virtual void onChange() {}
    virtual void onExtra() {}
    // Purges this callback's queued events (waits for a running drain on another thread).
    virtual ~CallBack();

    // The destructor's body, for classes whose own teardown ends in it.
    void destroyThunk();
};

// {queue links; callback; kind 0-6; three arguments}, in debug memory under "Vireo.Debug".
struct CallBackEvent {
    CallBackEvent* next = nullptr;
    CallBackEvent* prev = nullptr;
    CallBack* callback = nullptr;
    std::int32_t kind = 0;
    std::intptr_t arguments[3] = {0, 0, 0};
};

// Appends an event under the event lock; dropped without notice when there is no manager or
// no debug memory.
void postCallBackEvent(CallBack* callback, std::int32_t kind, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3);
// Drains the queue in posting order, events posted by the slots included; a kind outside 0-6
// stops the program. Nothing without a manager.
void dispatchCallBackEvents();
// Unlinks and frees every queued event of the callback (under the dispatch lock, then the
// event lock). Nothing without a manager.
void purgeCallBackEvents(CallBack* callback);
void purgeCallBackEventsOfManager(CallBack* callback);
// Deletes the callback (null: nothing); returns 0. The lock flag is kept for callers: the
// deletion never runs under menuLock (see CallBack.cpp).
std::int32_t deleteCallBack(CallBack* callback, bool takeLock);
// -1 without a manager, else deleteCallBack and 0.
std::int32_t deleteCallBackLocked(CallBack* callback);
std::int32_t deleteCallBackApi(CallBack* callback);

}  // namespace vireo::PrototypeMenu
