#include <plat/os/Clock.h>
#include <plat/window/MessageBox.h>
#include <plat/window/MessageBoxTesting.h>

#include <algorithm>
#include <chrono>

#include "WindowLocal.h"

namespace plat::window {
namespace detail {
namespace {

struct OpenBox {
    std::uint32_t id = 0;
    std::uint64_t serial = 0;  // unique for the process, unlike the id
    plat::os::ThreadId thread = 0;
    bool done = false;
    int result = 0;
};

struct Boxes {
    std::vector<testing::MessageBoxRecord> records;
    std::vector<OpenBox*> open;
    std::condition_variable changed;
    std::uint64_t counter = 0;
    std::uint64_t serials = 0;  // never reset
};

Boxes& boxes() {
    static Boxes* b = new Boxes;  // never destroyed, like the window state
    return *b;
}

testing::MessageBoxRecord* recordOf(std::uint32_t id) {
    Boxes& b = boxes();
    return id >= 1 && id <= b.records.size() ? &b.records[id - 1] : nullptr;
}

// The only way a box ends: whoever closes it marks it done and wakes its thread. Lock held.
void closeLocked(OpenBox* box, int result) {
    Boxes& b = boxes();
    box->done = true;
    box->result = result;
    if (testing::MessageBoxRecord* r = recordOf(box->id)) {
        r->open = false;
        r->result = result;
        r->closedAt = ++b.counter;
    }
    b.open.erase(std::remove(b.open.begin(), b.open.end(), box), b.open.end());
    queueOf(box->thread).wake.notify_all();
    b.changed.notify_all();
}

OpenBox* findOpenLocked(std::uint32_t id) {
    for (OpenBox* box : boxes().open)
        if (box->id == id) return box;
    return nullptr;
}

}  // namespace

void endMessageBox(std::uint64_t serial, int result) {
    std::lock_guard<std::mutex> g(state().lock);
    for (OpenBox* box : boxes().open) {
        if (box->serial == serial) {
            closeLocked(box, result);
            return;
        }
    }
}

void resetMessageBoxesLocked() {
    Boxes& b = boxes();
    // Boxes still open end with 0 so no thread stays in its modal loop.
    for (OpenBox* box : b.open) {
        box->done = true;
        box->result = 0;
        queueOf(box->thread).wake.notify_all();
    }
    b.open.clear();
    b.records.clear();
    b.counter = 0;
    b.changed.notify_all();
}

}  // namespace detail

using namespace detail;

bool postThreadMessage(plat::os::ThreadId thread, std::uint32_t message, std::uint64_t wParam,
                       std::int64_t lParam) {
    if (thread == 0) return false;
    std::lock_guard<std::mutex> g(state().lock);
    auto it = state().queues.find(thread);
    if (it == state().queues.end()) return false;
    it->second->posted.push_back(Message{0, message, wParam, lParam, std::uint32_t(nowMs())});
    it->second->wake.notify_all();
    return true;
}

int messageBox(Window owner, const char* text, const char* caption, std::uint32_t style) {
    const plat::os::ThreadId self = plat::os::currentThreadId();
    OpenBox box;
    {
        std::lock_guard<std::mutex> g(state().lock);
        if (owner && state().windows.count(owner) == 0) return 0;
        Boxes& b = boxes();
        box.id = std::uint32_t(b.records.size() + 1);
        box.thread = self;
        testing::MessageBoxRecord r;
        r.id = box.id;
        r.owner = owner;
        r.caption = caption ? caption : "";
        r.text = text ? text : "";
        r.style = style;
        r.thread = self;
        r.open = true;
        r.shownAt = ++b.counter;
        b.records.push_back(std::move(r));
        box.serial = ++b.serials;
        b.open.push_back(&box);
        queueOf(self);
        b.changed.notify_all();
    }
    // On a desktop a person answers it; the modal loop below runs meanwhile all the same.
    displayMessageBox(box.serial, caption ? caption : "", text ? text : "", style);
    for (;;) {
        // The modal loop: the thread's own messages keep flowing while the box is up.
        Message m;
        bool quit = false;
        while (peekMessage(&m, true)) {
            if (m.message == msg::kQuit) {
                quit = true;
                break;
            }
            dispatchMessage(&m);
        }
        std::unique_lock<std::mutex> lock(state().lock);
        if (quit) {
            // Even when an answer came first, the quit belongs to the caller's loop.
            if (!box.done) closeLocked(&box, 0);
            lock.unlock();
            postQuitMessage(int(std::int64_t(m.wParam)));
            return box.result;
        }
        if (box.done) return box.result;
        if (owner && state().windows.count(owner) == 0) {
            closeLocked(&box, 0);
            return 0;
        }
        Queue& q = queueOf(self);
        if (!q.sent.empty() || !q.posted.empty()) continue;
        // Timers come due without a wake-up, and so does the manual clock: look again soon.
        const auto wait = std::chrono::milliseconds(plat::os::testing::manualClockActive() ? 1 : 10);
        q.wake.wait_for(lock, wait);
        if (box.done) return box.result;
    }
}

namespace testing {

std::vector<MessageBoxRecord> messageBoxes() {
    std::lock_guard<std::mutex> g(state().lock);
    return boxes().records;
}

bool waitForMessageBoxes(std::uint32_t shown, std::uint32_t open, std::uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(state().lock);
    Boxes& b = boxes();
    return b.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return b.records.size() >= shown && b.open.size() == open; });
}

bool answerMessageBox(std::uint32_t id, int button) {
    std::lock_guard<std::mutex> g(state().lock);
    OpenBox* box = findOpenLocked(id);
    if (!box) return false;
    closeLocked(box, button);
    return true;
}

bool dismissMessageBox(std::uint32_t id) {
    std::lock_guard<std::mutex> g(state().lock);
    OpenBox* box = findOpenLocked(id);
    if (!box) return false;
    const MessageBoxRecord* r = recordOf(id);
    closeLocked(box, r && (r->style & mb::kButtonMask) == mb::kOk ? window::id::kOk : window::id::kCancel);
    return true;
}

}  // namespace testing
}  // namespace plat::window
