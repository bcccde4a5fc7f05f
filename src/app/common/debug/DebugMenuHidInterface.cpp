#include <app/common/debug/DebugMenuHidInterface.h>

#include <plat/os/Clock.h>
#include <plat/os/Process.h>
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

std::atomic<std::uint32_t> gPadTime{plat::os::milliseconds()};

}  // namespace

void registerDebugCallback(const char* name, DebugCallback callback) {
    Registry& r = registry();
    MutexEx::lock(&r.lock);
    if (r.count >= kDebugCallbackSlots) {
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
    return slot >= 0 && slot < r.count ? r.entries[slot] : DebugCallbackEntry{};
}
void resetDebugCallbacks() {
    Registry& r = registry();
    ThreadUtil::MutexExLock hold(&r.lock);
    r.reset();
}
}  // namespace testing

}  // namespace vireo
