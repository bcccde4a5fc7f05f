// The arm fat adjuster over rows laid out like "r_enhance" rows (the angle fields decoded,
// the two channels' fades, the fat scale) and the wand prop's hands from the world clock.
#include <app/common/animation/FatAdjuster.h>
#include <app/common/animation/PombitWand.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "TestJoints.h"

namespace vireo::animation::test {
namespace {

using animtest::TestJoints;
constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;

// A 40-byte row with its seventh, eighth and ninth words.
std::vector<std::uint8_t> row(std::uint32_t w7, std::uint32_t w8, std::uint32_t w9) {
    std::vector<std::uint8_t> r(40, 0);
    std::memcpy(r.data() + 24, &w7, 4);
    std::memcpy(r.data() + 28, &w8, 4);
    std::memcpy(r.data() + 32, &w9, 4);
    return r;
}
std::uint32_t pack(int a, int b, int c) {
    return (std::uint32_t(a) & 0x1FF) | (std::uint32_t(b) & 0x1FF) << 9 | (std::uint32_t(c) & 0x1FF) << 18;
}

class FatAdjusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
    }
    TestJoints joints_{{"L_uparm", "L_foarm", "R_uparm", "R_foarm", "long", "short"}};
    // Upper arms 10, 20, 30 and -10, -20, -30 degrees; fore arms 40 and -40.
    std::vector<std::uint8_t> row_ = row(pack(10, 20, 30) | 0xF8000000u, pack(40, -10, -20), pack(-30, -40, 0x1FF));
};

TEST_F(FatAdjusterTest, RowFieldsDecodeAsSignedDegrees) {
    struct Case {
        std::uint32_t word;
        int shift;
        float degrees;
    } cases[] = {{0x1FF, 0, -1}, {0xFF, 0, 255}, {0x100, 0, -256}, {0x1FFu << 9, 9, -1}, {45u << 18, 18, 45},
                 {0xF8000000u | (7u << 18), 18, 7}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(FatAdjuster::decodeAngle(c.word, c.shift), c.degrees * kDeg) << c.word;
    FatAdjuster adjuster(&joints_, row_.data());
    const float expected[8] = {10, 20, 30, -10, -20, -30, 40, -40};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(adjuster.maximumAngles()[i], expected[i] * kDeg, 1e-6f) << i;
    EXPECT_NEAR(FatAdjuster::decodeAngle(0x1FF, 0), -0.017453f, 1e-6f);
}

TEST_F(FatAdjusterTest, TheWeightBendsTheArmsByTheRowAngles) {
    FatAdjuster adjuster(&joints_, row_.data());
    joints_.scale = 0.5f;
    joints_.offset("L_uparm") = Vector{0.1f, 0, 0, 0};
    adjuster.setWeight(0, 1.0f, 0.0f);
    adjuster.update(10000);
    EXPECT_NEAR(joints_.offset("L_uparm").x, 0.1f + 5 * kDeg, 1e-6f);
    EXPECT_NEAR(joints_.offset("L_uparm").z, 15 * kDeg, 1e-6f);
    EXPECT_NEAR(joints_.offset("L_foarm").z, 20 * kDeg, 1e-6f);
    EXPECT_FLOAT_EQ(joints_.offset("L_foarm").x, 0.0f);
    EXPECT_NEAR(joints_.offset("R_uparm").y, -10 * kDeg, 1e-6f);
    EXPECT_NEAR(joints_.offset("R_foarm").z, -20 * kDeg, 1e-6f);
    adjuster.resetJoints(10000);
    for (const char* n : {"L_uparm", "L_foarm", "R_uparm", "R_foarm"}) {
        EXPECT_FLOAT_EQ(joints_.offset(n).x, 0.0f) << n;
        EXPECT_FLOAT_EQ(joints_.offset(n).z, 0.0f) << n;
    }
}

TEST_F(FatAdjusterTest, NoRowOrNoScaleAddsNothing) {
    struct Case {
        const char* name;
        bool withRow;
        float scale;
    } cases[] = {{"no r_enhance row", false, 1.0f}, {"fat scale 0", true, 0.0f}, {"fat scale below 0", true, -0.5f}};
    for (const Case& c : cases) {
        TestJoints joints = joints_;
        joints.scale = c.scale;
        FatAdjuster adjuster(&joints, c.withRow ? row_.data() : nullptr);
        adjuster.setWeight(0, 1.0f, 0.0f);
        adjuster.setWeight(1, 1.0f, 0.0f);
        adjuster.update(10000);
        for (const char* n : {"L_uparm", "L_foarm", "R_uparm", "R_foarm"}) {
            EXPECT_FLOAT_EQ(joints.offset(n).x, 0.0f) << c.name << n;
            EXPECT_FLOAT_EQ(joints.offset(n).z, 0.0f) << c.name << n;
        }
    }
}

TEST_F(FatAdjusterTest, AScaleAboveOneIsClampedToOne) {
    TestJoints joints = joints_;
    joints.scale = 1.5f;
    FatAdjuster adjuster(&joints, row_.data());
    adjuster.setWeight(0, 1.0f, 0.0f);
    adjuster.update(10000);
    EXPECT_NEAR(joints.offset("L_foarm").z, 40 * kDeg, 1e-6f);
}

TEST_F(FatAdjusterTest, FadesRunOverTheirTimeAndRestartFromTheCurrentValue) {
    FatAdjuster adjuster(&joints_, row_.data());
    adjuster.setWeight(0, 1.0f, 0.5f);
    for (int i = 0; i < 5; ++i) adjuster.update(10000);
    EXPECT_NEAR(adjuster.getWeight(), 1.0f / 3.0f, 1e-6f);
    adjuster.setWeight(0, 1.0f, 0.5f);  // from 1/3 again over the whole time
    for (int i = 0; i < 7; ++i) adjuster.update(10000);
    EXPECT_NEAR(adjuster.getWeight(), 1.0f / 3.0f + (2.0f / 3.0f) * (7.0f / 15.0f), 1e-5f);
    for (int i = 0; i < 8; ++i) adjuster.update(10000);
    EXPECT_FLOAT_EQ(adjuster.getWeight(), 1.0f);
    adjuster.setWeight(0, 1.0f, 0.5f);  // at the target: nothing moves
    adjuster.update(10000);
    EXPECT_FLOAT_EQ(adjuster.getWeight(), 1.0f);
    adjuster.releaseWeight(0, 0.5f);
    for (int i = 0; i < 9; ++i) adjuster.update(10000);
    EXPECT_NEAR(adjuster.getWeight(), 0.4f, 1e-5f);
    EXPECT_TRUE(adjuster.isChannelActive(0));
    for (int i = 0; i < 6; ++i) adjuster.update(10000);
    EXPECT_FALSE(adjuster.isChannelActive(0));
    EXPECT_FLOAT_EQ(adjuster.getWeight(), 0.0f);
}

TEST_F(FatAdjusterTest, ChannelOneFadesOutTowardChannelZero) {
    FatAdjuster adjuster(&joints_, row_.data());
    adjuster.setWeight(0, 1.0f, 0.0f);
    adjuster.setWeight(1, 0.2f, 0.0f);
    adjuster.update(10000);
    EXPECT_FLOAT_EQ(adjuster.getCurrentWeight(), 0.2f);
    adjuster.releaseWeight(1, 0.5f);
    for (int i = 0; i < 14; ++i) {
        adjuster.update(10000);
        EXPECT_GE(adjuster.getCurrentWeight(), 0.2f);
    }
    EXPECT_NEAR(adjuster.getCurrentWeight(), 0.2f + 0.8f * (14.0f / 15.0f), 1e-5f);
    adjuster.update(10000);
    adjuster.update(10000);
    EXPECT_FALSE(adjuster.isChannelActive(1));
    EXPECT_FLOAT_EQ(adjuster.getCurrentWeight(), 1.0f);
}

TEST(FatAdjusterDeathTest, AChannelOtherThanZeroOrOneStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestJoints joints({"L_uparm"});
    FatAdjuster adjuster(&joints, nullptr);
    EXPECT_DEATH(adjuster.setWeight(2, 1.0f, 0.0f), "channel 2");
    EXPECT_DEATH(adjuster.releaseWeight(-1, 0.0f), "channel -1");
}

std::uint64_t gTestTime = 0;
std::uint64_t testClock() { return gTestTime; }

TEST(PombitWandTest, HandsFollowTheWorldClock) {
    TestJoints joints({"long", "short"});
    joints.offset("long") = Vector{0.5f, 0.25f, 0.0f, 1.0f};
    PombitWand wand(&joints);
    setWorldClock(nullptr);
    wand.update(10000);  // no clock: nothing
    EXPECT_FLOAT_EQ(joints.offset("long").z, 0.0f);
    setWorldClock(&testClock);
    gTestTime = 22500000;  // half an hour past midnight
    wand.update(10000);
    EXPECT_FLOAT_EQ(joints.offset("long").z, -3.1415927f);
    EXPECT_NEAR(joints.offset("short").z, kPi / 12.0f, 1e-6f);
    EXPECT_FLOAT_EQ(joints.offset("long").x, 0.5f);
    EXPECT_FLOAT_EQ(joints.offset("long").y, 0.25f);
    EXPECT_FLOAT_EQ(joints.offset("long").w, 1.0f);
    gTestTime = 1080000000ull * 3 + 45000000ull * 5 + 11250000;  // a quarter past, day 3
    wand.update(10000);
    EXPECT_NEAR(joints.offset("long").z, kPi / 2.0f, 1e-6f);
    setWorldClock(nullptr);
    TestJoints none({"neither"});
    PombitWand bare(&none);
    setWorldClock(&testClock);
    bare.update(10000);  // no hands: nothing written
    EXPECT_FLOAT_EQ(none.offset("neither").z, 0.0f);
    setWorldClock(nullptr);
}

TEST(PombitWandTest, WrapAngleTurnsKeepsWholeTurnsOut) {
    struct Case {
        float in, out;
    } cases[] = {{3.1415927f, -3.1415927f}, {-3.1415927f, 3.1415927f}, {0.0f, 0.0f},
                 {1.5f * kPi, -0.5f * kPi}, {7.0f, 7.0f - 6.2831855f}, {-7.0f, -7.0f + 6.2831855f}};
    for (const Case& c : cases) EXPECT_NEAR(wrapAngleTurns(c.in), c.out, 1e-6f) << c.in;
}

}  // namespace
}  // namespace vireo::animation::test
