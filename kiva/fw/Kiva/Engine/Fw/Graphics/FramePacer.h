// Paces frames against a 59.94 Hz grid and measures each frame's time in whole refresh
// periods of 5,005 ticks. Sync presents through the render interface; with desktop
// composition it sleeps to the frame's boundary on the performance counter, without it it
// waits for vertical blanks. Without a device it paces on the clock alone. The manual test
// clock drives both. Tests can fix the measured time with SetMeasuredFrameTime, which also
// makes Sync return at once. Main thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

class FramePacer {
public:
    using EndOfFrameCallback = void (*)(FramePacer* pacer);

    static constexpr float kRefreshRate = 60000.0f / 1001.0f;  // 59.94 Hz
    static constexpr std::int32_t kRefreshTicks = 5005;        // one refresh period in ticks

    // Publishes itself; the destructor clears the pointer when it still names this pacer.
    FramePacer();
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    void ResetRates();                  // refresh and target rate both 59.94
    void SetTargetRate(float framesPerSecond);
    float GetTargetRate() const { return targetRate_; }
    // Refresh periods per frame: (int)(refresh / target + 0.5), at least 1.
    std::int32_t GetInterval() const;
    // Presents, waits until the next frame boundary and records it.
    void Sync();
    std::uint64_t GetLastBoundary() const { return lastBoundary_; }  // performance counter
    // The time since the previous measured boundary in ticks, brought to the nearest whole
    // refresh period (the fixed value while one is set).
    std::int32_t Measure();
    // The n-th most recent boundary in microseconds (0 the latest, up to 3).
    std::uint64_t GetRecentFrameTime(std::uint32_t n) const;
    void SetEndOfFrameCallback(EndOfFrameCallback callback) { endOfFrameCallback_ = callback; }
    void RunEndOfFrameCallback();

    // Stand-in for tests and tools: Measure returns ticks and Sync does not wait.
    void SetMeasuredFrameTime(std::int32_t ticks);
    void ClearMeasuredFrameTime();

private:
    float refreshRate_ = kRefreshRate;
    float targetRate_ = kRefreshRate;
    std::uint64_t recentFrameTimes_[4] = {};
    std::uint32_t recentIndex_ = 0;
    std::uint64_t lastBoundary_ = 0;   // performance counter
    std::uint64_t lastQuantized_ = 0;  // lastBoundary_ truncated to whole periods
    EndOfFrameCallback endOfFrameCallback_ = nullptr;
    bool fixed_ = false;
    std::int32_t fixedTicks_ = 0;
};

// The published pacer, or null.
FramePacer* GetFramePacer();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
