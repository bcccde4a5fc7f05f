#include <Kiva/Engine/Fw/Graphics/FramePacer.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/os/Clock.h>
#include <plat/os/Thread.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {
namespace {

FramePacer* gPacer = nullptr;
std::uint64_t gSleepCost = 0;  // longest single wait iteration seen, in counter units

std::uint64_t Frequency() {
    static const std::uint64_t frequency = plat::os::performanceFrequency();
    return frequency;
}

// One 59.94 Hz refresh in counter units.
std::uint64_t Period() {
    static const std::uint64_t period = std::max<std::uint64_t>(1, Frequency() * 1001 / 60000);
    return period;
}

// value * numerator / Frequency() without overflowing 64 bits for any counter value.
std::uint64_t ScaleCounter(std::uint64_t value, std::uint64_t numerator) {
    const std::uint64_t f = Frequency();
    return value / f * numerator + value % f * numerator / f;
}

}  // namespace

FramePacer::FramePacer() { gPacer = this; }

FramePacer::~FramePacer() {
    if (gPacer == this) gPacer = nullptr;
}

FramePacer* GetFramePacer() { return gPacer; }

void FramePacer::ResetRates() {
    refreshRate_ = kRefreshRate;
    targetRate_ = kRefreshRate;
}

void FramePacer::SetTargetRate(float framesPerSecond) { targetRate_ = framesPerSecond; }

std::int32_t FramePacer::GetInterval() const {
    const double periods = double(refreshRate_) / double(targetRate_) + 0.5;
    // A rate of 0 or below, or a silly one, paces at the display rate.
    if (!(periods >= 1.0) || periods > 600.0) return 1;
    return static_cast<std::int32_t>(periods);
}

void FramePacer::Sync() {
    namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
    if (fixed_) return;
    const std::uint64_t period = Period();
    const std::uint64_t interval = std::uint64_t(GetInterval());
    const bool device = RI::IsCreated();
    if (!device || RI::IsCompositionEnabled()) {
        if (device) {
            RI::Present();
            RI::FlushGpu();
        }
        std::uint64_t now = plat::os::performanceCounter();
        // The elapsed time taken up to a whole period: a late frame does not try to catch up.
        const std::uint64_t elapsed = now - lastBoundary_;
        const std::uint64_t wait = std::max(interval * period, (elapsed + period - 1) / period * period);
        const std::uint64_t target = lastBoundary_ + wait;
        const bool manual = plat::os::testing::manualClockActive();
        while (now < target) {
            const std::uint64_t start = now;
            // Sleep while a whole coarse sleep fits, then yield; under the manual clock only a
            // real sleep moves time.
            plat::os::sleepMilliseconds((target - start >= gSleepCost || manual) ? 1 : 0);
            now = plat::os::performanceCounter();
            gSleepCost = std::max(gSleepCost, now - start);
        }
        lastBoundary_ = target;
        return;
    }
    RI::FlushGpu();
    const std::uint64_t t0 = plat::os::performanceCounter();
    RI::Present();
    std::uint64_t now = plat::os::performanceCounter();
    if (t0 - lastBoundary_ < period && interval == 1) {
        lastBoundary_ = now;
        return;
    }
    if (interval == 1) {
        RI::WaitForVBlank();
        now = plat::os::performanceCounter();
    }
    const std::uint64_t target = lastBoundary_ + interval * period;
    while (now < target - period / 10) {
        RI::WaitForVBlank();
        now = plat::os::performanceCounter();
    }
    lastBoundary_ = now;
}

std::int32_t FramePacer::Measure() {
    recentFrameTimes_[recentIndex_] = ScaleCounter(lastBoundary_, 1000000);
    recentIndex_ = (recentIndex_ + 1) % 4;
    const std::uint64_t quantized = lastBoundary_ - lastBoundary_ % Period();
    const std::uint64_t step = ScaleCounter(quantized - lastQuantized_, 300000);
    lastQuantized_ = quantized;
    if (fixed_) return fixedTicks_;
    const std::uint64_t rounded = (step + kRefreshTicks / 2) / kRefreshTicks * kRefreshTicks;
    // The first frame measures from counter 0; the frame caps the step anyway.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(rounded, std::numeric_limits<std::int32_t>::max()));
}

std::uint64_t FramePacer::GetRecentFrameTime(std::uint32_t n) const {
    return recentFrameTimes_[(recentIndex_ + 4 - 1 - (n % 4)) % 4];
}

void FramePacer::RunEndOfFrameCallback() {
    if (endOfFrameCallback_) endOfFrameCallback_(this);
}

void FramePacer::SetMeasuredFrameTime(std::int32_t ticks) {
    fixed_ = true;
    fixedTicks_ = ticks;
}

void FramePacer::ClearMeasuredFrameTime() { fixed_ = false; }

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
