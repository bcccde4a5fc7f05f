// Says once per distinct text that a neighbour of the game is not built yet:
// "<prefix> <what>: not built yet". Safe from any thread.
#pragma once
#include <util/lib_sys/DebugLog.h>

#include <mutex>
#include <set>
#include <string>

namespace vireo {

class AbsentOnce {
public:
    explicit AbsentOnce(const char* prefix) : prefix_(prefix) {}

    void say(const char* what) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (said_.insert(what).second) debugPrintf("%s %s: not built yet\n", prefix_, what);
    }

private:
    const char* prefix_;
    std::mutex mutex_;
    std::set<std::string> said_;
};

}  // namespace vireo
