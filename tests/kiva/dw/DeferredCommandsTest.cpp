#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/DeferredCommands.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <vector>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;

namespace {

class DeferredCommands : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::ResetDeviceState();
        RI::SetDeferredCommandsEnabled(true);
        ran().clear();
        probe::clearJournal();
    }
    void TearDown() override {
        RI::Finalize();
        probe::reset();
    }
    // One static list outlives the tests, because a plain callback has no fixture to write to.
    // SetUp clears it.
    static std::vector<std::uintptr_t>& ran() {
        static std::vector<std::uintptr_t> r;
        return r;
    }
    static void Record(void* argument) { ran().push_back(reinterpret_cast<std::uintptr_t>(argument)); }
    static void Nothing(void*) {}
    static int Count(probe::Op op) {
        int n = 0;
        for (const probe::Entry& e : probe::journal()) n += e.op == op;
        return n;
    }
};

// The ring has 128 slots: 126 commands bring the read index to 126, and four more put the write
// index at (126 + 4) mod 128 = 2. The recorded arguments prove that order survives the wrap.
TEST_F(DeferredCommands, RingWrapsAndWaitsOnTheTimestampAfterCommandsRan) {
    for (int i = 0; i < 126; ++i) ASSERT_TRUE(RI::QueueDeferredCommand(&Nothing, nullptr));
    RI::FlushDeferredCommands();
    ASSERT_EQ(RI::DeferredReadIndex(), 126u);
    for (std::uintptr_t i = 0; i < 4; ++i) RI::QueueDeferredCommand(&Record, reinterpret_cast<void*>(i));
    EXPECT_EQ(RI::DeferredWriteIndex(), 2u);
    probe::clearJournal();
    probe::setQueryLatency(3);
    RI::FlushDeferredCommands();
    EXPECT_EQ(ran(), (std::vector<std::uintptr_t>{0, 1, 2, 3}));
    EXPECT_EQ(RI::DeferredReadIndex(), 2u);
    EXPECT_EQ(Count(probe::Op::QueryIssue), 1);
    EXPECT_EQ(Count(probe::Op::QueryDone), 1);
    EXPECT_NE(RI::GetDeferredFlushTime(), 0u);
    // Nothing queued: no wait.
    probe::clearJournal();
    RI::FlushDeferredCommands();
    EXPECT_EQ(Count(probe::Op::QueryIssue), 0);
}

TEST_F(DeferredCommands, FullRingRefusesAndDisabledRingRunsNothing) {
    // One slot stays empty, so that a full ring differs from an empty one. The next command is
    // refused, not overwritten onto an old one.
    for (std::uint32_t i = 0; i < RI::kDeferredCommands - 1; ++i) ASSERT_TRUE(RI::QueueDeferredCommand(&Nothing, nullptr));
    EXPECT_FALSE(RI::QueueDeferredCommand(&Nothing, nullptr));
    EXPECT_FALSE(RI::QueueDeferredCommand(nullptr, nullptr));
    RI::SetDeferredCommandsEnabled(false);
    RI::FlushDeferredCommands();
    EXPECT_EQ(RI::DeferredReadIndex(), 0u);
}

TEST_F(DeferredCommands, PostFlushStepRunsEveryFlush) {
    static int steps;
    steps = 0;
    RI::SetPostFlushStep([] { ++steps; });
    RI::FlushDeferredCommands();
    RI::FlushDeferredCommands();
    EXPECT_EQ(steps, 2);
}

TEST_F(DeferredCommands, FenceAndGpuWaitsEndWithTheDeviceAnswer) {
    EXPECT_EQ(RI::WaitFence(), plat::gpu::Result::Ok);  // nothing issued
    RI::IssueFence();
    EXPECT_EQ(RI::WaitFence(), plat::gpu::Result::Ok);
    probe::setQueryAnswer(plat::gpu::Result::InvalidCall);
    RI::IssueFence();
    EXPECT_EQ(RI::WaitFence(), plat::gpu::Result::InvalidCall);
    EXPECT_EQ(RI::FlushGpu(), plat::gpu::Result::InvalidCall);
    probe::setQueryAnswer(plat::gpu::Result::DeviceLost);
    RI::IssueFence();
    EXPECT_EQ(RI::WaitFence(), plat::gpu::Result::DeviceLost);
    // The answer goes back to Ok before TearDown finalizes the device.
    probe::setQueryAnswer(plat::gpu::Result::Ok);
}

TEST_F(DeferredCommands, AlphaFunctionSendsComparisonAndScaledReference) {
    // The device function is the engine index plus one. The reference is clamped to 0..1, scaled
    // by 255 and truncated: 0.5 gives 127.5, so 127, while -2 gives 0 and 9 gives 255.
    const struct {
        std::uint32_t comparison;
        float reference;
        std::uint32_t func, ref;
    } cases[] = {{4, 0.5f, 5, 127}, {0, 1.0f, 1, 255}, {7, -2.0f, 8, 0}, {3, 9.0f, 4, 255}};
    for (const auto& c : cases) {
        RI::SetAlphaFunction(c.comparison, c.reference);
        EXPECT_EQ(RI::GetDevice()->GetRenderState(25), c.func) << c.comparison;
        EXPECT_EQ(RI::GetDevice()->GetRenderState(24), c.ref) << c.reference;
        EXPECT_EQ(RI::RenderStateCache().alphaFunc, c.comparison);
    }
}

TEST_F(DeferredCommands, ResetStreamSourcesUnbindsAllSixteen) {
    RI::SetStreamRecord(1, reinterpret_cast<RI::VertexBuffer*>(0x10), 4, 16);
    RI::ResetStreamSources();
    EXPECT_FALSE(RI::StreamCache()[1].active);
    EXPECT_EQ(Count(probe::Op::SetStreamSource), 16);
}

}  // namespace
