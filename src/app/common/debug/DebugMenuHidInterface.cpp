/*
 * Keeps two separate stores, each with its own lock: the named debug callbacks and the debug
 * pages. A frame's pressed buttons enter at switchDebugPage, which closes the page window,
 * switches the reports and viewer pages, or turns a page, all while holding the page lock. The
 * debug setting of DebugDraw serves as the flag for an open window, so the window and that setting
 * are changed together there.
 */
#include <app/common/debug/DebugMenuHidInterface.h>

#include <app/common/debug_draw/DebugDraw.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstdio>

namespace vireo {
namespace {

using ThreadUtil::MutexEx;

struct Registry {
    MutexEx lock;
    testing::DebugCallbackEntry entries[kDebugCallbackSlots] = {};
    std::int32_t count = 0;
    Registry() {
        MutexEx::create(&lock);
        reset();
    }
    // Takes no lock itself: the constructor runs before anyone else can reach the object, and
    // resetDebugCallbacks holds the lock around it.
    void reset() {
        for (auto& e : entries) e = testing::DebugCallbackEntry{};
        std::snprintf(entries[0].name, sizeof entries[0].name, "Off");
        count = 1;
    }
};

// Made on first use, so a page registering from its constructor before main finds it ready.
Registry& registry() {
    static Registry r;
    return r;
}

// Atomic because debugMenuPadTime reads it without the registry lock that the renewal holds.
std::atomic<std::uint32_t> gPadTime{plat::os::milliseconds()};

struct DebugPage {
    DebugPageCallback enter = nullptr, leave = nullptr;
    char title[kDebugPageTitleLength + 1] = {};
};

struct Pages {
    MutexEx lock;
    DebugPage pages[kDebugPages];
    std::int32_t count = 0;
    std::int32_t current = 0;
    IDebugPageWindow* window = nullptr;
    std::uint32_t switchedOnAt = 0;
    Pages() { MutexEx::create(&lock); }
};
Pages& pages() {
    static Pages p;
    return p;
}
constexpr const char* kPageLockOwner = "debug page switcher";
// The pages under their strict lock for the hold's scope.
struct PagesHold {
    // Initialised before the constructor body, so the pages and their mutex exist by the time the
    // lock is taken.
    Pages& p = pages();
    PagesHold() { MutexEx::lockStrict(&p.lock, kPageLockOwner); }
    ~PagesHold() { MutexEx::unlockStrict(&p.lock, kPageLockOwner); }
    // A copy would release the lock a second time.
    PagesHold(const PagesHold&) = delete;
    PagesHold& operator=(const PagesHold&) = delete;
};

bool (*gReleaseModeQuery)() = nullptr;

constexpr std::int32_t kReportsWord = kDebugReportsWord;
constexpr std::uint32_t kReportsBit = kDebugReportsSwitch;
constexpr std::int32_t kViewerPagesWord = 2;
constexpr std::uint32_t kViewerPagesBit = 1u << 21;

bool bit(std::int32_t word, std::uint32_t mask) { return (debugOptionWord(word) & mask) != 0; }

// Under the page lock.
void switchReportsAndViewers(Pages& p) {
    const bool reports = bit(kReportsWord, kReportsBit);
    const bool viewerPages = bit(kViewerPagesWord, kViewerPagesBit);
    const bool viewerOpen = isAnyViewerOpen();
    // With a viewer open, repeated presses go through four states. From both off: reports and
    // viewer pages on, then reports alone, then viewer pages alone, then both off again. With no
    // viewer open the presses just switch the reports on and off. The effects are started or
    // stopped wherever the reports bit changes, so the two stay in step.
    if (reports && viewerOpen) {
        if (viewerPages) {
            setDebugOptionBits(kViewerPagesWord, kViewerPagesBit, false);
        } else {
            setDebugOptionBits(kViewerPagesWord, kViewerPagesBit, true);
            setDebugOptionBits(kReportsWord, kReportsBit, false);
            debug::DebugDraw::setEffectsRunning(false);
        }
    } else if (!reports && viewerPages && viewerOpen) {
        setDebugOptionBits(kViewerPagesWord, kViewerPagesBit, false);
    } else if (reports) {
        // The viewer pages bit is left as it is; without an open viewer it does not affect the
        // next press, which sets it again.
        setDebugOptionBits(kReportsWord, kReportsBit, false);
        debug::DebugDraw::setEffectsRunning(false);
    } else {
        // The time is taken only on this path, the one place where the reports go from off to on.
        p.switchedOnAt = plat::os::milliseconds();
        setDebugOptionBits(kReportsWord, kReportsBit, true);
        debug::DebugDraw::setEffectsRunning(true);
        setDebugOptionBits(kViewerPagesWord, kViewerPagesBit, true);
    }
}

// Under the page lock; the window exists and at least one page is registered.
void turnPage(Pages& p, std::int32_t step) {
    // A closed window opens on the current page and step is ignored, so the first press after
    // closing shows the page that was last current.
    const bool open = debug::DebugDraw::getDebugSetting() != 0;
    if (open) {
        const std::int32_t old = p.current;
        // Adding the count keeps the left side of % from going negative: with 3 pages, stepping
        // back from page 0 gives (0 - 1 + 3) % 3 = 2.
        p.current = (p.current + step + p.count) % p.count;
        p.window->clearContents();
        // The old page leaves before the new one enters, and the layout comes after enter so that
        // it covers what the page has just added. With a single page, leave and enter both run on
        // that page.
        if (p.pages[old].leave) p.pages[old].leave();
        if (p.pages[p.current].enter) p.pages[p.current].enter();
        p.window->layOut();
        if (p.pages[p.current].title[0] != '\0') p.window->setTitle(p.pages[p.current].title);
    } else {
        // Closing the window does not call leave, so a page's enter callback can run again without
        // a leave in between.
        if (p.pages[p.current].enter) p.pages[p.current].enter();
        p.window->layOut();
    }
    debug::DebugDraw::setDebugSetting(1);
    p.window->show();
}

}  // namespace

bool registerDebugPage(DebugPageCallback enter, DebugPageCallback leave, const char* title) {
    // Page and window callbacks run while switchDebugPage holds this same strict lock, so they
    // must not call this or another function that takes a PagesHold.
    PagesHold hold;
    Pages& p = hold.p;
    const bool added = p.count < kDebugPages;
    if (added) {
        // A page's index is its order of registration, and that is also the order of paging.
        DebugPage& page = p.pages[p.count++];
        page.enter = enter;
        page.leave = leave;
        std::snprintf(page.title, sizeof page.title, "%s", title != nullptr ? title : "");
    }
    return added;
}

void setDebugPageWindow(IDebugPageWindow* window) {
    PagesHold hold;
    Pages& p = hold.p;
    // The window is borrowed and never deleted here; its owner has to install null before
    // destroying it, as later button presses call through this pointer.
    p.window = window;
}

IDebugPageWindow* getDebugPageWindow() {
    PagesHold hold;
    return hold.p.window;
}

std::int32_t getCurrentDebugPage() {
    PagesHold hold;
    return hold.p.current;
}

void switchDebugPage(std::uint32_t pressed) {
    PagesHold hold;
    Pages& p = hold.p;
    // The switch button is tested first, so page buttons pressed in the same frame are ignored.
    if (pressed & kDebugPageSwitchButton) {
        if (debug::DebugDraw::getDebugSetting() != 0) {
            // The setting goes back to 0 even when no window is installed, so the next press
            // reaches the reports.
            if (p.window) p.window->close();
            debug::DebugDraw::setDebugSetting(0);
        } else {
            switchReportsAndViewers(p);
        }
    } else if (pressed & (kDebugPagePreviousButton | kDebugPageNextButton)) {
        // Without pages there is nothing to turn to (index -1 and a missing page's callback).
        if (p.window != nullptr && p.count > 0) turnPage(p, (pressed & kDebugPagePreviousButton) ? -1 : 1);
    }
}

void setReleaseModeQuery(bool (*query)()) { gReleaseModeQuery = query; }
bool isReleaseMode() { return gReleaseModeQuery == nullptr || gReleaseModeQuery(); }

void registerDebugCallback(const char* name, DebugCallback callback) {
    Registry& r = registry();
    MutexEx::lock(&r.lock);
    if (r.count >= kDebugCallbackSlots) {
        // Released first, so the lock is not held while the program stops. The fatal call must not
        // return: the code below would write entries[8], one past the last slot. "Off" takes one
        // of the 8 places, so the eighth registration ends here.
        MutexEx::unlock(&r.lock);
        plat::os::fatal("[DebugMenu] debug callback \"%s\": all %d places are taken", name != nullptr ? name : "",
                        kDebugCallbackSlots);
    }
    testing::DebugCallbackEntry& e = r.entries[r.count++];
    std::snprintf(e.name, sizeof e.name, "%s", name != nullptr ? name : "");
    e.callback = callback;
    MutexEx::unlock(&r.lock);
}

std::uint32_t debugMenuPadTime() { return gPadTime.load(); }

// The handler renews its time stamp under its lock as it takes the pads.
void renewDebugMenuPadTime() {
    Registry& r = registry();
    MutexEx::lock(&r.lock);
    gPadTime.store(plat::os::milliseconds());
    MutexEx::unlock(&r.lock);
}

namespace testing {
std::int32_t debugCallbackCount() {
    Registry& r = registry();
    ThreadUtil::MutexExLock hold(&r.lock);
    return r.count;
}
DebugCallbackEntry debugCallbackEntry(std::int32_t slot) {
    Registry& r = registry();
    ThreadUtil::MutexExLock hold(&r.lock);
    // Returned by value, so the caller's copy stays unchanged when the registry is reset.
    return slot >= 0 && slot < r.count ? r.entries[slot] : DebugCallbackEntry{};
}
void resetDebugCallbacks() {
    Registry& r = registry();
    ThreadUtil::MutexExLock hold(&r.lock);
    r.reset();
}
void resetDebugPages() {
    {
        PagesHold hold;
        Pages& p = hold.p;
        for (DebugPage& page : p.pages) page = DebugPage{};
        p.count = 0;
        p.current = 0;
        p.window = nullptr;
        p.switchedOnAt = 0;
    }
    debug::DebugDraw::setDebugSetting(0);
}
std::uint32_t debugReportsSwitchedOnAt() {
    PagesHold hold;
    return hold.p.switchedOnAt;
}
}  // namespace testing

}  // namespace vireo
