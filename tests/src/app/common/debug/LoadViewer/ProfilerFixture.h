// A published task profiler that a test fills frame by frame: the frame start times on a
// manual clock, the records with chosen times and names on the logs 3, 2 and 1 frames back.
#pragma once
#include "ViewerFixture.h"

#include <Kiva/Engine/Common/TaskProfiler.h>
#include <Kiva/Engine/Common/Thread.h>
#include <plat/os/Clock.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace viewer_test {

namespace Common = ::Varn::Kiva::Engine::Common;

struct Entry {
    const char* name;
    std::uint64_t start, end;
    std::int32_t slot = 0;
    bool gpu = false;
};

class ProfilerTest : public ViewerManagerTest {
protected:
    void TearDown() override {
        Common::SetTaskProfiler(nullptr);
        profiler_.reset();
        Common::ResetTaskThreadCountForTesting();
        ViewerManagerTest::TearDown();
    }

    // A recording profiler over the debug space with the given task-thread slots.
    void Record(std::int32_t slots) {
        Common::SetTaskThreadCountForTesting(slots);
        profiler_ = std::make_unique<Common::TaskProfiler>();
        profiler_->Initialize(Mem::GetDebugSpace(), nullptr, 0, -1);
        profiler_->SetEnabled(true);
        ASSERT_TRUE(profiler_->IsEnabled());
        Common::SetTaskProfiler(profiler_.get());
    }

    // Grows every buffer until one frame holds n records per slot and on the GPU.
    void Reserve(std::uint32_t n) {
        while (Current(*profiler_->GetThreadSet(0)).capacity < n) {
            for (int f = 0; f < Common::ProfileBufferSet::kBufferCount; ++f) {
                profiler_->BeginFrame();
                for (std::int32_t slot = 0; slot < profiler_->GetThreadSetCount(); ++slot) {
                    Common::ProfileRecord r;
                    r.threadSlot = slot;
                    while (profiler_->AddCpuRecord(r) != nullptr) {}
                    while (profiler_->AddGpuRecord(r) != nullptr) {}
                }
            }
        }
    }

    // The start times of the frames 0 to 3 back when the frame 2 back starts at start and
    // each lasts length: the last complete frame is [start, start + length].
    static std::array<std::uint64_t, 4> Starts(std::uint64_t start, std::uint64_t length) {
        return {start + 2 * length, start + length, start, start - length};
    }

    // Four frames, starts[k] and frames[k] being the start time and the entries of the log
    // that ends up k frames back (0 is the current frame).
    void Play(const std::array<std::uint64_t, 4>& starts, const std::array<std::vector<Entry>, 4>& frames) {
        std::size_t most = 1;
        for (const auto& f : frames) most = std::max(most, f.size());
        Reserve(std::uint32_t(most));
        for (int k = 3; k >= 0; --k) {
            clock_.SetMicroseconds(starts[k]);
            profiler_->BeginFrame();
            for (const Entry& e : frames[k]) {
                Common::ProfileRecord r;
                r.start = e.start;
                r.end = e.end;
                r.name = e.name;
                r.threadSlot = e.slot;
                ASSERT_NE(e.gpu ? profiler_->AddGpuRecord(r) : profiler_->AddCpuRecord(r), nullptr) << e.name;
            }
        }
    }

    static const Common::ProfileBuffer& Current(const Common::ProfileBufferSet& set) {
        return set.buffers[set.current];
    }

    plat::os::testing::ManualClock clock_{1000000};
    std::unique_ptr<Common::TaskProfiler> profiler_;
};

}  // namespace viewer_test
