// A thread that calls a tick function every period milliseconds. The first tick runs at once;
// ticks never queue up: after a tick that overran one or more periods, exactly one tick
// follows at once and the missed ones are dropped. Pacing follows absolute deadlines on the
// millisecond clock, so it also runs under the manual test clock.
// Start only a stopped object; Start and Stop belong to the owner's thread.
#pragma once
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Memory/Object.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::Timer {

class TimerCallback : public Memory::Object {
public:
    using Function = void (*)(void* userValue);

    TimerCallback() = default;
    // Stops the thread.
    ~TimerCallback() override;
    TimerCallback(const TimerCallback&) = delete;
    TimerCallback& operator=(const TimerCallback&) = delete;

    // onStart and onStop may be null and run on the timer thread before the first and after
    // the last tick; onTick must not be null. Returns what Thread::Start returns.
    bool Start(std::uint32_t period, Function onStart, Function onTick, Function onStop, void* userValue,
               const ThreadParameters& parameters);
    bool StartTick(std::uint32_t period, Function onTick, void* userValue,
                   const ThreadParameters& parameters);
    // Ends the thread and clears the settings. Blocks until the running tick (if any) has
    // returned; returns at once when nothing runs. Never call it from a tick function.
    void Stop();

    bool IsRunning() const { return thread_.IsStarted(); }
    std::uint32_t GetPeriod() const { return period_; }

private:
    void Loop();

    std::uint32_t period_ = 0;
    Function onStart_ = nullptr;
    Function onTick_ = nullptr;
    Function onStop_ = nullptr;
    void* userValue_ = nullptr;
    Thread thread_;
    plat::os::Event wake_{false, false};  // cuts the wait for the next period short on Stop
    // Written by the stopping thread, read by the timer thread after each wake-up.
    volatile std::uint8_t stopRequested_ = 0;
};

}  // namespace Varn::Kiva::Engine::Common::Timer
