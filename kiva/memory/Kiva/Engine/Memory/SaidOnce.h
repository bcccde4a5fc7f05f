// A note that is said at most once per process, such as "this service is absent". One flag
// per message: two different messages never share a flag, or the second is never said.
// Any thread may ask; exactly one caller, the first, is told to speak.
#pragma once
#include <atomic>

#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine {

class SaidOnce {
public:
    constexpr SaidOnce() = default;
    SaidOnce(const SaidOnce&) = delete;
    SaidOnce& operator=(const SaidOnce&) = delete;

    // True for the first call only, whichever thread makes it.
    bool First() { return !said_.exchange(true, std::memory_order_relaxed); }
    // Sends text to the engine log at the level on the first call; later calls do nothing.
    void Log(const char* text, int level) {
        if (First()) EngineLog(text, level);
    }

private:
    std::atomic<bool> said_{false};
};

}  // namespace Varn::Kiva::Engine
