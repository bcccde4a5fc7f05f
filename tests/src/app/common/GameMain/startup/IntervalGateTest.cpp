// The interval gate: twelve turns, released once per interval, and closing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/common/GameMain/startup/IntervalGate.h"
#include "util/lib_sys/ThreadUtil.h"

namespace {

using vireo::IntervalGate;

TEST(IntervalGate, HandsOutTwelveTurnsLowestFirst) {
    vireo::ThreadUtil::initialize();
    IntervalGate gate;
    for (std::int32_t i = 0; i < IntervalGate::kSlotCount; ++i) EXPECT_EQ(gate.take(), i);
    EXPECT_EQ(gate.take(), -1);
    EXPECT_EQ(gate.inUseMask(), 0xFFFu);
    // A released turn that its holder has left is free again.
    gate.releaseAll();
    gate.wait(5);
    EXPECT_EQ(gate.take(), 5);
    gate.releaseAll();  // only slot 5 was not released yet
    for (std::int32_t i = 0; i < IntervalGate::kSlotCount; ++i) gate.wait(i);
    EXPECT_EQ(gate.inUseMask(), 0u);
}

TEST(IntervalGate, WaitersLeaveOnlyAfterTheRelease) {
    vireo::ThreadUtil::initialize();
    IntervalGate gate;
    std::atomic<int> left{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        const std::int32_t slot = gate.take();
        ASSERT_GE(slot, 0);
        waiters.emplace_back([&, slot] {
            gate.wait(slot);
            ++left;
        });
    }
    EXPECT_EQ(left.load(), 0);  // nothing releases them yet
    gate.releaseAll();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(left.load(), 3);
    EXPECT_EQ(gate.inUseMask(), 0u);
}

TEST(IntervalGate, ClosingLetsWaitersGoAndRefusesNewTurns) {
    vireo::ThreadUtil::initialize();
    IntervalGate gate;
    const std::int32_t slot = gate.take();
    std::thread waiter([&] { gate.wait(slot); });
    gate.close();
    waiter.join();
    EXPECT_TRUE(gate.isClosed());
    EXPECT_EQ(gate.take(), -1);
}

}  // namespace
