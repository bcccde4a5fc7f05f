#include <Kiva/Engine/Common/TimeMilliseconds.h>
#include <gtest/gtest.h>
#include <plat/os/Clock.h>

using Varn::Kiva::Engine::Common::GetTimeMilliseconds;

TEST(TimeMillisecondsTest, FollowsTheManualClockInWholeMilliseconds) {
    plat::os::testing::ManualClock clock(5000000);  // 5 s
    EXPECT_EQ(5000u, GetTimeMilliseconds());
    clock.AdvanceMicroseconds(1999);
    EXPECT_EQ(5001u, GetTimeMilliseconds());  // truncated, never rounded up
    clock.AdvanceMilliseconds(1500);
    EXPECT_EQ(6501u, GetTimeMilliseconds());  // 6,501,999 us
    // Large counter values keep their precision (no overflow of counter x 1000).
    clock.SetMicroseconds(std::uint64_t(1) << 52);
    EXPECT_EQ((std::uint64_t(1) << 52) / 1000, GetTimeMilliseconds());
}
