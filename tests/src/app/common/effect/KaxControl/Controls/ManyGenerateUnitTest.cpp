// The many-generate unit controls: how many particles a frame asks for, by requests passing a
// probability (time) or by the whole part of a value (distance), and their table rows.
#include <app/common/effect/KaxControl/Controls/ManyGenerateUnit/ManyGenerateUnit.h>
#include <app/common/effect/KaxControl/Controls/Utility.h>

#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace MU = vireo::effect::KaxControl::Controls::ManyGenerateUnit;

// Requests and frames are separate steps: requestTime adds to pending when its draw passes, and
// calcTime moves pending into count and clears it. The probabilities outside 0 to 1 show that -1
// behaves as 0 and 2 as 1, so a request yields one particle at most.
TEST(ManyGenerateUnitTime, EmitsOneParticlePerPassedRequest) {
    struct Case {
        float probability;
        std::int32_t expected;  // of 50 requests
    };
    for (const Case& c : {Case{1.0f, 50}, Case{0.0f, 0}, Case{-1.0f, 0}, Case{2.0f, 50}}) {
        // A fresh generator with the same seed for each case, so the cases do not depend on their
        // order.
        EffectRandom random(1234);
        MU::UnitOutput out;
        MU::constructTime(out);
        for (int i = 0; i < 50; ++i) MU::requestTime(out, c.probability, randomUnit(random));
        MU::calcTime(out, 5000);
        EXPECT_EQ(out.kind, MU::kKindTime);
        EXPECT_EQ(out.count, c.expected) << c.probability;
        EXPECT_EQ(out.pending, 0);
    }
    // A probability of 0 stays 0 even when the draw is exactly 0.
    MU::UnitOutput out;
    MU::constructTime(out);
    MU::requestTime(out, 0.0f, 0.0f);
    MU::requestTime(out, std::nanf(""), 0.0f);
    EXPECT_EQ(out.pending, 0);
    // A draw equal to the probability passes. That inclusive comparison is why a probability of 0
    // needs the separate check above: 0 <= 0 would otherwise let it through.
    MU::requestTime(out, 0.25f, 0.25f);
    EXPECT_EQ(out.pending, 1);
}

TEST(ManyGenerateUnitTime, AStillFrameKeepsThePendingCount) {
    MU::UnitOutput out;
    MU::constructTime(out);
    for (int i = 0; i < 3; ++i) MU::requestTime(out, 1.0f, 0.5f);
    // A time step of 0 reports nothing but must not lose the requests; they wait for the next
    // frame that moves.
    MU::calcTime(out, 0);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.pending, 3);
    // Half a frame hands over all three, since the count is not scaled by the time step.
    MU::calcTime(out, 2500);
    EXPECT_EQ(out.count, 3);
    EXPECT_EQ(out.pending, 0);
    MU::calcTime(out, 5000);  // no requests since: nothing this frame
    EXPECT_EQ(out.count, 0);
    // Requests past the 16-bit counter stop at its top rather than wrapping to few.
    for (int i = 0; i < 70000; ++i) MU::requestTime(out, 1.0f, 0.0f);
    // 70000 requests against a top of 65535; wrapping would leave 70000 - 65536 = 4464.
    EXPECT_EQ(out.pending, std::numeric_limits<std::uint16_t>::max());
}

TEST(ManyGenerateUnitTime, SlotsReadTheProbabilityValue) {
    MU::TimeWork work;
    // Filled with a non-zero pattern so the zeros checked below can only come from the construct
    // slot; only the header is cleared for it.
    std::memset(&work, 0xCD, sizeof work);
    std::memset(work.header, 0, sizeof work.header);
    const Vector certain(1, 0, 0, 0);
    const Vector half(0.5f, 0, 0, 0);
    // The probability is the second value. The first is null here to show that these slots do
    // without it.
    work.values[0] = nullptr;
    work.values[1] = &certain;
    ASSERT_TRUE(MU::timeConstructSlot(&work));
    EXPECT_EQ(work.output.count, 0);
    EXPECT_EQ(work.output.pending, 0);
    EXPECT_TRUE(MU::timeGenerationSlot(&work, 0, nullptr));
    EXPECT_TRUE(MU::timeGenerationSlot(&work, 0, nullptr));
    // No engine generator in this process: an uncertain request does not pass.
    work.values[1] = &half;
    EXPECT_TRUE(MU::timeGenerationSlot(&work, 0, nullptr));
    work.values[1] = nullptr;
    EXPECT_TRUE(MU::timeGenerationSlot(&work, 0, nullptr));
    EXPECT_TRUE(MU::timeCalcSlot(&work, 5000));
    // Four generation calls succeeded, but only the two with probability 1 count. A missing value
    // leaves the request out without making the slot fail.
    EXPECT_EQ(work.output.count, 2);
}

TEST(ManyGenerateUnitDistance, CountIsTheWholePartOfTheValue) {
    struct Case {
        float value;
        std::int32_t expected;
    };
    // Positive values are cut, not rounded, and negatives give 0. NaN and values beyond the int
    // range need handling of their own, because converting them to an integer is undefined in C++;
    // 1e30 has to stop at the largest int32.
    const Case cases[] = {
        {2.9f, 2},
        {1.0f, 1},
        {0.99f, 0},
        {0.0f, 0},
        {-3.5f, 0},
        {std::nanf(""), 0},
        {1e30f, std::numeric_limits<std::int32_t>::max()},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MU::distanceCount(c.value), c.expected) << c.value;

    MU::DistanceWork work;
    std::memset(&work, 0, sizeof work);
    const Vector value(2.9f, 0, 0, 0);
    work.values[0] = &value;
    // Other numbers than the 2.9 of the value, so the checks below can tell the step, which comes
    // from the value, from the parameters, which are a plain copy of the block.
    const float floats[3] = {0.5f, -1.0f, 8.0f};
    std::uint8_t block[MU::kDistanceParameterSize];
    std::memcpy(block, floats, sizeof block);
    ASSERT_TRUE(MU::constructDistance(work, block, sizeof block));
    EXPECT_EQ(work.output.kind, MU::kKindDistance);
    EXPECT_FLOAT_EQ(work.step, 2.9f);
    EXPECT_EQ(std::memcmp(work.parameters, floats, sizeof floats), 0);
    EXPECT_TRUE(MU::distanceCalcSlot(&work, 5000));
    EXPECT_EQ(work.output.count, 2);
    // Without a value the slot still succeeds, and the count falls back to 0 instead of keeping
    // the 2 from the frame before.
    work.values[0] = nullptr;
    EXPECT_TRUE(MU::distanceCalcSlot(&work, 5000));
    EXPECT_EQ(work.output.count, 0);
}

TEST(ManyGenerateUnitDistance, AShortParameterBlockRefusesTheUnit) {
    MU::DistanceWork work;
    std::memset(&work, 0, sizeof work);
    // Two floats where the unit needs three.
    const std::uint8_t block[8] = {};
    const std::int32_t before = effect_test::countLines(kReportNotice, "resource error!");
    EXPECT_FALSE(MU::constructDistance(work, block, sizeof block));
    EXPECT_FALSE(MU::constructDistance(work, nullptr, 0));
    // A bare work has no control data behind it.
    EXPECT_FALSE(MU::distanceConstructSlot(&work));
    // One report for each of the three refusals: a short block, no block, and a work without
    // control data.
    EXPECT_EQ(effect_test::countLines(kReportNotice, "resource error!"), before + 3);
}

TEST(ManyGenerateUnitRows, TableRowsCarryTheControls) {
    struct Case {
        const char* name;
        std::uint16_t parameterSize;
        std::uint32_t flags;
        std::uint32_t values;
        bool generation;
    };
    for (const Case& c : {Case{"ManyGenerateUnitTime", MU::kTimeParameterSize, 0x2011, 2, true},
                          Case{"ManyGenerateUnitDistance", MU::kDistanceParameterSize, 0x11, 1, false}}) {
        const ControlModule* m = findGameModule(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->version.bytes[0], 3);
        EXPECT_EQ(m->version.bytes[1], 0);
        EXPECT_EQ(m->version.bytes[3], 0);
        // For both controls the version number equals the size of the parameter block, so a change
        // of that size shows up here too.
        EXPECT_EQ(m->version.version, c.parameterSize);
        EXPECT_EQ(m->flags, c.flags);
        EXPECT_EQ(m->parameterCount, c.values);
        EXPECT_EQ(m->staticLinkCount, 0u);
        EXPECT_EQ(m->eventMask, 0u);
        EXPECT_EQ(m->workAlignment, 4u);
        // The table of value pointers lies inside the work, so its offset plus one pointer for
        // each value must not run past the work's end.
        EXPECT_LE(m->parameterTableOffset + c.values * sizeof(void*), m->workSize);
        EXPECT_NE(m->handlers.construct, nullptr);
        EXPECT_NE(m->handlers.calc, nullptr);
        // Only the time unit takes requests between frames; the distance unit derives its count
        // from the value in calc and has no generation handler.
        EXPECT_EQ(m->handlers.generation != nullptr, c.generation);
        EXPECT_STREQ(m->baseName, VIREO_CONTROL_PREFIX "ManyGenerateUnit");
    }
}

}  // namespace
