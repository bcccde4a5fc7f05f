#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <gtest/gtest.h>

using Varn::Kiva::Engine::Sd::Driver::DynamicValue;

TEST(DynamicValueTest, LinearMoveEndsExactlyOnTheTarget) {
    DynamicValue v(0.0f);
    v.MoveTo(1.0f, 100);
    EXPECT_TRUE(v.IsActive());
    v.Update(50);
    EXPECT_EQ(0.5f, v.GetCurrent());
    EXPECT_EQ(50, v.GetRemaining());
    v.Update(60);
    EXPECT_EQ(1.0f, v.GetCurrent());
    EXPECT_EQ(0, v.GetRemaining());
    EXPECT_FALSE(v.IsActive());
    v.Update(10);  // still: nothing moves
    EXPECT_EQ(1.0f, v.GetValue());
}

TEST(DynamicValueTest, EasedCurvesTable) {
    struct Case {
        const char* name;
        float from, to;
        std::uint32_t kind, duration, after;
        float expected;
    } cases[] = {
        {"kind 3 rising, half way", 0.0f, 1.0f, 3, 1000, 500, 0.421875f},
        {"kind 3 rising, at the end", 0.0f, 1.0f, 3, 1000, 1000, 1.0f},
        {"kind 3 rising, at the start", 0.0f, 1.0f, 3, 1000, 0, 0.0f},
        {"kind 1 rising, half way", 0.0f, 1.0f, 1, 1000, 500, 0.578125f},
        {"kind 1 rising, at the end", 0.0f, 1.0f, 1, 1000, 1000, 1.0f},
        {"kind 2 with a rising target starts at target + d", 0.0f, 1.0f, 2, 1000, 0, 2.0f},
        {"kind 2 ends at the target", 0.0f, 1.0f, 2, 1000, 1000, 1.0f},
        {"kind 4 falling, at the start", 1.0f, 0.0f, 4, 1000, 0, 1.0f},
        {"kind 4 falling, half way", 1.0f, 0.0f, 4, 1000, 500, 0.421875f},
        {"kind 4 falling, at the end", 1.0f, 0.0f, 4, 1000, 1000, 0.0f},
        {"kind 5 is linear", 0.0f, 1.0f, 5, 1000, 250, 0.25f},
    };
    for (const Case& c : cases) {
        DynamicValue v(c.from);
        v.MoveTo(c.to, DynamicValue::MakeTimeWord(c.kind, c.duration));
        EXPECT_EQ(c.kind, v.GetCurveKind()) << c.name;
        if (c.after) v.Update(std::int32_t(c.after));
        EXPECT_FLOAT_EQ(c.expected, v.GetEasedValue()) << c.name;
    }
    // The curve stays after the move: a still value reads the move's end value.
    DynamicValue v(0.0f);
    v.MoveTo(1.0f, 3u << 28 | 1000);
    v.Update(2000);
    v.Update(1);
    EXPECT_EQ(1.0f, v.GetEasedValue());
}

TEST(DynamicValueTest, ZeroDurationWordsSetAtOnce) {
    for (std::uint32_t word : {0u, 0x30000000u, 0xF0000000u}) {
        DynamicValue v(0.25f);
        v.MoveTo(0.75f, word);
        EXPECT_EQ(0.75f, v.GetEasedValue()) << std::hex << word;
        EXPECT_EQ(0, v.GetRemaining());
        EXPECT_FALSE(v.IsActive());
    }
}

TEST(DynamicValueTest, ScaleHoldAndActivity) {
    DynamicValue v(2.0f);
    EXPECT_FALSE(v.IsActive());
    v.SetScale(0.5f);
    EXPECT_EQ(1.0f, v.GetValue());
    EXPECT_TRUE(v.IsActive());  // for one update after SetScale
    v.Update(0);
    EXPECT_FALSE(v.IsActive());
    v.MoveTo(4.0f, 100);
    v.Hold();
    EXPECT_FALSE(v.IsActive());  // held: never active
    v.Release();
    EXPECT_TRUE(v.IsActive());
    EXPECT_EQ(0, v.Reset(7.0f));
    EXPECT_EQ(7.0f, v.GetValue());
    EXPECT_EQ(1.0f, v.GetScale());
    EXPECT_FALSE(v.IsActive());
}

TEST(DynamicValueTest, AdvanceKeepsTheFlagsAndCountsDownEvenWhenStill) {
    DynamicValue v(0.0f);
    v.SetScale(2.0f);
    v.MoveTo(1.0f, 100);
    v.Advance(40);
    EXPECT_FLOAT_EQ(0.4f, v.GetCurrent());
    EXPECT_EQ(60, v.GetRemaining());
    v.Advance(60);
    EXPECT_EQ(1.0f, v.GetCurrent());
    EXPECT_TRUE(v.IsActive());  // the scale flag survives Advance
    v.Set(3.0f);
    v.Advance(5);
    EXPECT_EQ(3.0f, v.GetCurrent());
    EXPECT_EQ(0, v.GetRemaining());
}

TEST(DynamicValueTest, ArraysStartAtZero) {
    DynamicValue values[3];
    for (const DynamicValue& v : values) EXPECT_EQ(0.0f, v.GetValue());
}
