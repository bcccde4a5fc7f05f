// The battle's expression calls into a javac-compiled "btl/sys/ApiExpression": argument order,
// value types and the conversions of the answers.
#include <app/common/battle/result/BattleExpression.h>

#include <gtest/gtest.h>

#include "JavaTestSupport.h"

namespace vireo::battle::test {
namespace {

class ExpressionScriptTest : public ::testing::Test {
protected:
    void SetUp() override { lang::java::test::initMachine(); }
    void TearDown() override { lang::java::test::restoreMachine(); }
    void load() { ASSERT_NE(lang::java::test::loadFixture("btl/sys", "ApiExpression"), nullptr); }
};

TEST_F(ExpressionScriptTest, DamageReceivesItsSevenValuesInOrderWithTheBooleanSixth) {
    load();
    EXPECT_EQ(1234517, apiCalcDamage(1, 2, 3, 4, 5, 6, 7));  // any nonzero c is true
    EXPECT_EQ(1234507, apiCalcDamage(1, 2, 3, 4, 5, 0, 7));
    // The source's factor times its power is truncated toward zero into the last value.
    struct Case {
        float factor, power;
        std::int32_t d;
    };
    for (const Case& c : {Case{1.5f, 5.0f, 7}, Case{0.5f, 3.0f, 1}, Case{-0.5f, 3.0f, -1}, Case{0.0f, 9.0f, 0}})
        EXPECT_EQ(1234510 + c.d, apiCalcDamageFromSource(1, c.factor, c.power, 2, 3, 4, 5, 1))
            << c.factor << " x " << c.power;
}

TEST_F(ExpressionScriptTest, VoiceCheckIsTrueOnANonzeroAnswer) {
    load();
    EXPECT_TRUE(apiCheckVoiceStatus(42, 4, 2));
    EXPECT_FALSE(apiCheckVoiceStatus(42, 2, 4));
}

TEST_F(ExpressionScriptTest, EnchantTimeGoesInAsSecondsAndComesBackAsTruncatedMilliseconds) {
    load();
    struct Case {
        std::int32_t ms;
        float x, y;
        std::int32_t chara, other, expected;
    };
    const Case cases[] = {
        {2500, 0.5f, 0.25f, 0, 0, 1500},   // 2.5 s x 0.5 + 0.25
        {2500, 0.25f, 0.5f, 0, 0, 1125},   // x and y are not swapped
        {1000, 1.0f, 0.0f, 1, 0, 0},       // chara fourth
        {1000, 1.0f, 0.0f, 0, 1, 1500},    // other fifth
        {0, 1.0f, 0.0f, 0, 0, 0},
        {1000, 0.0f, -1.2345f, 0, 0, -1234},  // toward zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, apiCalcEnchantTime(c.ms, c.x, c.y, c.chara, c.other)) << c.ms << " " << c.x;
}

TEST_F(ExpressionScriptTest, AMissingClassAnswersZero) {
    EXPECT_EQ(0, apiCalcDamage(1, 2, 3, 4, 5, 6, 7));
    EXPECT_EQ(0, apiCalcDamageFromSource(1, 2.0f, 3.0f, 2, 3, 4, 5, 1));
    EXPECT_EQ(0, apiCalcEnchantTime(2500, 1.0f, 0.0f, 0, 0));
    EXPECT_FALSE(apiCheckVoiceStatus(42, 4, 2));
}

}  // namespace
}  // namespace vireo::battle::test
