// The battle's pad vibrations as the pad is asked for them: a hit's share of 256 on the second
// motor, the full and right-motor shakes, clearing and the hold.
#include <app/common/battle/main/BattleVibration.h>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Pad requests made by the battle's vibration functions end up in the logs of a services double,
// where the tests compare them with the expected motor strengths. The functions take no services
// argument: they reach the double through the pointer installed in SetUp, so that must happen
// before the first call.
struct PadServices : RecordingServices {
    void requestPadVibration(float first, float second) override { requests.emplace_back(first, second); }
    void clearPadVibration() override { ++clears; }
    void setPadVibrationHold(std::int32_t hold) override { holds.push_back(hold); }
    std::vector<std::pair<float, float>> requests;
    std::int32_t clears = 0;
    std::vector<std::int32_t> holds;
};

class BattleVibrationTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        // Installed after the base set-up, so pad_ is the double in use whatever the base put in
        // place.
        setBattleServices(&pad_);
    }
    PadServices pad_;
};

TEST_F(BattleVibrationTest, AHitAsksForItsShareOfTheSecondMotor) {
    struct Case {
        float amount, maximum;
        bool asks;
        float second;
    };
    // The share is amount / maximum x 256, so 1 of 4 gives 64. An amount of 0 is still a request,
    // with strength 0; a maximum that is 0, negative or NaN, or an amount that is NaN or infinite,
    // makes no request at all.
    const Case cases[] = {
        {5.0f, 5.0f, true, 256.0f}, {1.0f, 4.0f, true, 64.0f}, {0.0f, 10.0f, true, 0.0f},
        {5.0f, 0.0f, false, 0.0f},  // no maximum: nothing (it divided by zero)
        {5.0f, -3.0f, false, 0.0f}, {5.0f, std::nanf(""), false, 0.0f}, {std::nanf(""), 5.0f, false, 0.0f},
        {INFINITY, 5.0f, false, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.amount << " of " << k.maximum);
        pad_.requests.clear();
        vibrateBattleHit(k.amount, k.maximum);
        ASSERT_EQ(pad_.requests.size(), k.asks ? 1u : 0u);
        if (!k.asks) continue;
        EXPECT_FLOAT_EQ(pad_.requests[0].first, 0.0f);
        EXPECT_FLOAT_EQ(pad_.requests[0].second, k.second);
    }
}

TEST_F(BattleVibrationTest, ShakesClearingAndTheHold) {
    vibrateBattleFull();
    vibrateBattleRight();
    ASSERT_EQ(pad_.requests.size(), 2u);
    EXPECT_EQ(pad_.requests[0], std::make_pair(256.0f, 256.0f));
    EXPECT_EQ(pad_.requests[1], std::make_pair(0.0f, 256.0f));
    stopBattleVibration();
    EXPECT_EQ(pad_.clears, 1);
    setBattleVibrationHeld(true);
    setBattleVibrationHeld(false);
    // The flag reaches the pad as 1 or 0.
    EXPECT_EQ(pad_.holds, (std::vector<std::int32_t>{1, 0}));
}

}  // namespace
}  // namespace vireo::battle::test
