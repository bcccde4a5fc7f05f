#include <Kiva/Engine/Common/Timer/TimerCallback.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>

namespace Varn::Kiva::Engine::Common::Timer {
namespace {

// The periodic timer the loop waits on: events at start + k x period. Waiting consumes every
// event that is already due in one go, as a timer whose semaphore holds at most one release.
class PeriodicPacer {
public:
    PeriodicPacer(std::uint32_t period, plat::os::Event& wake)
        : period_(period ? period : 1),
          start_(plat::os::milliseconds()),
          next_(start_ + period_),
          wake_(wake) {}

    // Returns at the next event, or earlier once a stop is requested.
    void WaitForEvent(const volatile std::uint8_t& stopRequested) {
        std::uint32_t now = plat::os::milliseconds();
        if (std::int32_t(now - next_) >= 0) {
            // Overran: one event is pending, the rest are lost. The next one is the first
            // deadline after now.
            next_ = start_ + ((now - start_) / period_ + 1) * period_;
            return;
        }
        for (;;) {
            if (__atomic_load_n(&stopRequested, __ATOMIC_ACQUIRE)) return;
            std::int32_t remaining = std::int32_t(next_ - plat::os::milliseconds());
            if (remaining <= 0) break;
            // Real-time waits that never move the manual clock; under it, poll every
            // millisecond for the test to move time on.
            wake_.Wait(plat::os::testing::manualClockActive() ? 1 : std::uint32_t(remaining));
        }
        next_ += period_;
    }

private:
    std::uint32_t period_;
    std::uint32_t start_;
    std::uint32_t next_;
    plat::os::Event& wake_;  // set by Stop
};

}  // namespace

TimerCallback::~TimerCallback() {
    Stop();
    thread_.Join();
}

bool TimerCallback::Start(std::uint32_t period, Function onStart, Function onTick, Function onStop,
                          void* userValue, const ThreadParameters& parameters) {
    if (!onTick) plat::os::fatal("TimerCallback::Start without a tick function");
    if (thread_.IsStarted()) plat::os::fatal("TimerCallback::Start on a running timer");
    period_ = period;
    onStart_ = onStart;
    onTick_ = onTick;
    onStop_ = onStop;
    userValue_ = userValue;
    thread_.SetMemberEntry<&TimerCallback::Loop>(this);
    return thread_.Start(parameters);
}

bool TimerCallback::StartTick(std::uint32_t period, Function onTick, void* userValue,
                              const ThreadParameters& parameters) {
    return Start(period, nullptr, onTick, nullptr, userValue, parameters);
}

void TimerCallback::Stop() {
    if (!thread_.IsStarted()) return;
    __atomic_store_n(&stopRequested_, 1, __ATOMIC_RELEASE);
    wake_.Set();
    thread_.Join();
    wake_.Reset();
    period_ = 0;
    onStart_ = nullptr;
    onTick_ = nullptr;
    onStop_ = nullptr;
    userValue_ = nullptr;
    __atomic_store_n(&stopRequested_, 0, __ATOMIC_RELEASE);
}

void TimerCallback::Loop() {
    PeriodicPacer pacer(period_, wake_);
    if (onStart_) onStart_(userValue_);
    while (!__atomic_load_n(&stopRequested_, __ATOMIC_ACQUIRE)) {
        onTick_(userValue_);
        pacer.WaitForEvent(stopRequested_);
    }
    if (onStop_) onStop_(userValue_);
}

}  // namespace Varn::Kiva::Engine::Common::Timer
