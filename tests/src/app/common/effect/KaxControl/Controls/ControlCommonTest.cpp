// The control report line and the helpers every control shares.
#include <app/common/effect/KaxControl/Controls/Common/ControlCommon.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
using Varn::Kiva::Engine::Vfx::Common::Io::Printer;

using effect_test::lastLine;

TEST(ControlReport, OneLineWithStandInNamesWithoutAControl) {
    // These three levels print and return to the caller. Each line is looked up under its own
    // level, so a report sent to the wrong level fails.
    for (std::uint32_t level : {kReportWarning, kReportNotice, kReportInfo}) {
        reportControlError(nullptr, level, "can't create unit", "Gen.cpp", 42);
        EXPECT_NE(lastLine(level).find("can't create unit veff: unknown unit: ... control: ... [Gen.cpp][42]"),
                  std::string::npos)
            << level << ": " << lastLine(level);
    }
}

// The call runs in a child process, since it must not return. The pattern is matched against that
// process's error output, so the message has to be written before the stop.
TEST(ControlReportDeathTest, LevelZeroStops) {
    EXPECT_DEATH(reportControlError(nullptr, kReportFatal, "broken", "Pool.cpp", 7), "broken veff: unknown");
}

// With the minimum far above the maximum, the first point folded in by min and max replaces both
// corners, and no separate "empty" flag is needed.
TEST(ControlHelpers, BoundsStartInsideOut) {
    ControlBounds b;
    initBounds(b);
    EXPECT_EQ(b.minimum.x, 100000.0f);
    EXPECT_EQ(b.minimum.z, 100000.0f);
    EXPECT_EQ(b.minimum.w, 1.0f);
    EXPECT_EQ(b.maximum.y, -100000.0f);
    EXPECT_EQ(b.maximum.w, 1.0f);
    ControlBounds c;
    // Other values are set first, to show that the copy overwrites them.
    c.minimum = Vector(1, 2, 3, 4);
    copyBounds(c, b);
    EXPECT_EQ(c.minimum.y, 100000.0f);
    EXPECT_EQ(c.maximum.x, -100000.0f);
}

// Kind 1 is always negative, kind 2 is drawn, and the other kinds tried give +1. Both functions
// run through the same checks so that they cannot drift apart.
TEST(ControlHelpers, RandomSignByKind) {
    EffectRandom random(7);
    for (auto* sign : {&randomSign, &randomSignTwin}) {
        EXPECT_EQ(sign(random, 1), -1.0f);
        EXPECT_EQ(sign(random, 0), 1.0f);
        EXPECT_EQ(sign(random, 3), 1.0f);
        int negative = 0;
        for (int i = 0; i < 200; ++i) {
            const float s = sign(random, 2);
            ASSERT_TRUE(s == 1.0f || s == -1.0f);
            negative += s < 0;
        }
        // About 100 of 200 draws should be negative; the limits lie some seven standard deviations
        // away.
        EXPECT_GT(negative, 50);
        EXPECT_LT(negative, 150);
    }
}

TEST(ControlHelpers, IndexOrders) {
    // One slot draws nothing: the generator's stream is untouched.
    EffectRandom a(11), b(11);
    // Two generators with the same seed are compared after the call. A single draw inside it would
    // put them out of step.
    std::int32_t one = -1;
    makeIndexOrder(&one, 1, true, a);
    EXPECT_EQ(one, 0);
    EXPECT_EQ(a.Next(), b.Next());

    std::vector<std::int32_t> slots(10, -1);
    makeIndexOrder(slots.data(), 10, false, a);
    for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(slots[i], i);

    // The seed is fixed because a shuffle may by chance return the original order, which would
    // fail the last check.
    EffectRandom seeded(12345);
    makeIndexOrder(slots.data(), 10, true, seeded);
    std::vector<std::int32_t> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(sorted[i], i);  // a permutation
    EXPECT_NE(slots, sorted);                                       // and shuffled
}

TEST(ControlHelpers, Comparators) {
    std::int32_t ints[] = {3, -1, 7, 0};
    std::qsort(ints, 4, sizeof ints[0], compareIntAscending);
    EXPECT_EQ(ints[0], -1);
    EXPECT_EQ(ints[3], 7);
    std::qsort(ints, 4, sizeof ints[0], compareIntDescending);
    EXPECT_EQ(ints[0], 7);
    EXPECT_EQ(ints[3], -1);
    // 0.5 and 1.0 differ by less than one, so a comparator that cut the difference down to an
    // integer would call them equal.
    float floats[] = {0.5f, -2.0f, 1.0f};
    std::qsort(floats, 3, sizeof floats[0], compareFloatAscending);
    EXPECT_EQ(floats[0], -2.0f);
    EXPECT_EQ(floats[2], 1.0f);
}

TEST(ControlHelpers, DistanceFade) {
    Matrix44 at{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    struct Case {
        float start, range, distance, expected;
    };
    // The fade is 1 up to the start and falls evenly to 0 over the range: at 12.5 it is 1 - 2.5 /
    // 5 = 0.5. A range of 0 fades over one unit, so 10.5 gives 0.5, and a start of 0 turns the
    // fade off.
    const Case cases[] = {
        {10, 5, 10, 1.0f},  {10, 5, 3, 1.0f},   {10, 5, 12.5f, 0.5f}, {10, 5, 15, 0.0f},
        {10, 5, 40, 0.0f},  {10, 0, 10.5f, 0.5f}, {0, 5, 1000, 1.0f},
    };
    for (const Case& c : cases) {
        const Vector camera(c.distance, 0, 0, 1);
        EXPECT_FLOAT_EQ(distanceFade(c.start, c.range, camera, at), c.expected)
            << c.start << " " << c.range << " " << c.distance;
    }
}

}  // namespace
