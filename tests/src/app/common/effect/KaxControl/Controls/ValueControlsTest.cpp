// The value controls' algorithms: the uniform scale, the data alpha colour, the time-of-day
// colour's segment choice and blend, and the blink phase machine.
#include <app/common/effect/KaxControl/Controls/ColorRGBABlink/ColorRGBABlink.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBATimeScale/ColorRGBATimeScale.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBDefaultA/ColorRGBDefaultA.h>
#include <app/common/effect/KaxControl/Controls/ScaleAll/ScaleAll.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace TS = vireo::effect::KaxControl::Controls::ColorRGBATimeScale;
namespace BL = vireo::effect::KaxControl::Controls::ColorRGBABlink;

// The checks are non-fatal, so one call reports all wrong components. A failure names the lines in
// here and not the caller's.
void expectVector(const Vector& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// The fourth component multiplies all four, itself included: (1, 2, 3, 2) becomes (2, 4, 6, 4), so
// w is squared and w = 0 gives zero everywhere. The work block starts zeroed, and the ones come
// from construct; calc without a value must not overwrite them.
TEST(ValueControls, ScaleAllWeightsEveryComponentByW) {
    expectVector(ScaleAll::scaleOf(Vector(1, 2, 3, 2)), 2, 4, 6, 4);
    expectVector(ScaleAll::scaleOf(Vector(5, 6, 7, 0)), 0, 0, 0, 0);
    ScaleAll::ScaleWork work{};
    ScaleAll::construct(&work);
    expectVector(work.output, 1, 1, 1, 1);
    ScaleAll::calc(&work, 5000);  // no value: stays
    expectVector(work.output, 1, 1, 1, 1);
}

TEST(ValueControls, DefaultAlphaKeepsTheAnimatedRgb) {
    const Vector red(1, 0, 0, 0.9f);
    expectVector(ColorRGBDefaultA::colourOf(&red, 0.5f), 1, 0, 0, 0.5f);
    // A missing colour counts as black, but still gets the default alpha.
    expectVector(ColorRGBDefaultA::colourOf(nullptr, 0.5f), 0, 0, 0, 0.5f);
}

TEST(ValueControls, TimeScaleSegmentChoice) {
    struct Case {
        float fraction;
        std::int32_t count;
        std::int32_t segment;
    };
    // The segment is the fraction times the count, cut to a whole number: 0.34 x 3 = 1.02 gives 1
    // and 0.999 x 3 = 2.997 gives 2. A count of 0 answers 0, so callers must check the count
    // before indexing.
    for (const Case& c : {Case{0.999f, 3, 2}, Case{0.0f, 3, 0}, Case{0.34f, 3, 1}, Case{0.5f, 1, 0},
                          Case{0.5f, 0, 0}, Case{0.75f, 4, 3}}) {
        EXPECT_EQ(TS::selectSegment(c.fraction, c.count), c.segment) << c.fraction << " " << c.count;
    }
    EXPECT_FLOAT_EQ(TS::dayFraction(TS::kDayTicks + TS::kDayTicks / 4), 0.25f);
    // Times before zero wrap upwards: minus a quarter day is 0.75 of a day and not -0.25, which
    // would choose a negative segment.
    EXPECT_FLOAT_EQ(TS::dayFraction(-TS::kDayTicks / 4), 0.75f);
    EXPECT_FLOAT_EQ(TS::currentDayFraction(), 0.5f);  // no clock: noon
    TS::setWorldTimeSource([]() -> std::int64_t { return TS::kDayTicks / 4; });
    EXPECT_FLOAT_EQ(TS::currentDayFraction(), 0.25f);
    // The time source is shared state, so it is removed to give later tests the noon default
    // again.
    TS::setWorldTimeSource(nullptr);
}

TEST(ValueControls, TimeScaleBlendRestartsOnASegmentChange) {
    const Vector colours[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    TS::TimeScaleState state;
    TS::step(state, colours, 3, 20000, 0.1f, 5000);
    expectVector(state.current, 0, 0, 0, 1);
    TS::step(state, colours, 3, 20000, 0.5f, 10000);  // to segment 1, half way
    expectVector(state.current, 0.5f, 0, 0, 1);
    // The fraction 0.9 selects segment 2 while the blend to segment 1 is only half done. The new
    // blend starts from colour 0, the last one settled: 5000 / 20000 gives (0, 0.25, 0). Starting
    // from the half-blended colour would leave 0.375 in red.
    TS::step(state, colours, 3, 20000, 0.9f, 5000);  // segment 2: the blend starts over from 0
    EXPECT_EQ(state.blendTime, 5000);
    expectVector(state.current, 0, 0.25f, 0, 1);
    TS::step(state, colours, 3, 20000, 0.9f, 30000);  // past the duration: settled
    EXPECT_EQ(state.previous, 2);
    expectVector(state.current, 0, 1, 0, 1);
    const Vector half(0.5f, 0.5f, 0.5f, 0.5f);
    // Both vectors multiply the blended colour, so green is 1 x 0.5 x 0.5 = 0.25.
    expectVector(TS::output(state, &half, &half), 0, 0.25f, 0, 0.25f);

    TS::TimeScaleState none;
    // With no colours the array is not needed and the result is plain white.
    TS::step(none, colours, 0, 20000, 0.9f, 5000);
    expectVector(none.current, 1, 1, 1, 1);
}

struct BlinkBytes {
    std::uint8_t bytes[BL::kBlinkParameterSize] = {};
    // Lays out the raw block: colour B at 0, colour A at 32 and six words at 64, with the gaps
    // left zero. The words are pairs of frame count and random extra for holding B, holding A and
    // fading. Pass exactly six, since the copy takes its length from the list.
    BlinkBytes(const float b[4], const float a[4], std::initializer_list<std::int32_t> sets) {
        std::memcpy(bytes, b, 16);
        std::memcpy(bytes + 32, a, 16);
        std::int32_t words[6];
        std::copy(sets.begin(), sets.end(), words);
        std::memcpy(bytes + 64, words, 24);
    }
    BL::BlinkParameters read() const {
        BL::BlinkParameters p{};
        EXPECT_TRUE(BL::readBlinkParameters(bytes, sizeof bytes, p));
        return p;
    }
};

const float kBlue[4] = {0, 0, 1, 1};
const float kRed[4] = {1, 0, 0, 1};

TEST(ValueControls, BlinkWithoutDurationsAlternatesEveryFrame) {
    const BL::BlinkParameters p = BlinkBytes(kBlue, kRed, {0, -1, 0, -1, 0, -1}).read();
    EffectRandom random;
    BL::BlinkState state;
    // All three lengths are zero, so no phase could last a frame. construct chooses the
    // alternating mode instead, and the first step already shows A.
    BL::construct(state, p, random);
    EXPECT_EQ(state.mode, BL::kEveryFrame);
    for (int frame = 0; frame < 6; ++frame) {
        BL::step(state, p, random, 5000, nullptr);
        if (frame % 2 == 0)
            expectVector(state.blended, 1, 0, 0, 1);
        else
            expectVector(state.blended, 0, 0, 1, 1);
    }
}

TEST(ValueControls, BlinkHoldsFadesAndHolds) {
    // Hold B two frames, hold A one frame, fades two frames.
    const BL::BlinkParameters p = BlinkBytes(kBlue, kRed, {2, -1, 1, -1, 2, -1}).read();
    EffectRandom random;
    BL::BlinkState state;
    BL::construct(state, p, random);
    const Vector half(0.5f, 0.5f, 0.5f, 0.5f);
    BL::step(state, p, random, 5000, &half);
    expectVector(state.blended, 0, 0, 0.5f, 0.5f);  // B, weighted by value 0
    // The second step brings the hold to 10000 ticks, its full two frames. The phase changes in
    // the step that reaches the end, so the mode is already the fade while the blend itself starts
    // with the next step.
    BL::step(state, p, random, 5000, nullptr);       // B ends: fade to A next
    EXPECT_EQ(state.mode, BL::kFadeToA);
    BL::step(state, p, random, 5000, nullptr);
    expectVector(state.blended, 0.5f, 0, 0.5f, 1);  // half way
    BL::step(state, p, random, 5000, nullptr);      // fade ends on A
    expectVector(state.blended, 1, 0, 0, 1);
    EXPECT_EQ(state.mode, BL::kHoldA);
    const Vector negative(-1, -1, -1, -1);
    BL::step(state, p, random, 5000, &negative);
    expectVector(state.blended, 0, 0, 0, 0);  // floored at zero
    EXPECT_EQ(state.mode, BL::kFadeToB);
}

TEST(ValueControls, BlinkPhaseLengthsDrawWithinTheirRange) {
    const BL::BlinkParameters p = BlinkBytes(kBlue, kRed, {3, 2, 1, -1, 0, 0}).read();
    EffectRandom random;
    for (int i = 0; i < 200; ++i) {
        // The extra is only added, never taken away: 3 frames plus up to 2 give 15000 to 25000
        // ticks. An extra of -1 means none, so the second phase is exactly 5000.
        const float length = BL::phaseLength(p, 0, random);
        EXPECT_GE(length, 15000.0f);
        EXPECT_LE(length, 25000.0f);
        EXPECT_EQ(BL::phaseLength(p, 1, random), 5000.0f);
        EXPECT_EQ(BL::phaseLength(p, 2, random), 0.0f);
    }
    BL::BlinkParameters q{};
    EXPECT_FALSE(BL::readBlinkParameters(BlinkBytes(kBlue, kRed, {0, 0, 0, 0, 0, 0}).bytes, 87, q));
    // Frame counts near the top of the range add up without wrapping to a negative length.
    const BL::BlinkParameters huge =
        BlinkBytes(kBlue, kRed, {INT32_MAX, INT32_MAX, INT32_MAX, -1, INT32_MIN + 1, -1}).read();
    // INT32_MAX frames of 5000 ticks are about 1.07e13, so the bound holds even if the random
    // extra comes out as 0. Adding the two counts in 32 bits could overflow.
    EXPECT_GT(BL::phaseLength(huge, 0, random), 1e13f);
    BL::BlinkState state;
    BL::construct(state, huge, random);
    // A negative fade length does not select the alternating mode as long as the holds have a
    // length.
    EXPECT_EQ(state.mode, BL::kHoldB);
}

}  // namespace

namespace {

TEST(ValueControls, RowsOfTheWrittenValueControls) {
    using namespace vireo::effect::KaxControl::Controls;
    struct Case {
        const char* name;
        std::uint16_t parameterSize;
        std::uint32_t flags;
    };
    for (const Case& c : {Case{"ScaleAll:CoordRoot", 0, 0x13}, Case{"ScaleAll:CoordLocal", 0, 0x13},
                          Case{"ColorRGBDefaultA", 4, 0x13}, Case{"ColorRGBABlink:CoordRoot", 88, 0xc0011},
                          Case{"ColorRGBABlink:CoordPureWorld", 88, 0xc0011},
                          Case{"ColorRGBATimeScale:CoordRoot", 32, 0xc0011},
                          Case{"ColorRGBATimeScale:CoordPureWorld", 32, 0xc0011}}) {
        const ControlModule* m = findGameModule(c.name);
        // Fatal, unlike the checks after it, because they read through the pointer.
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->version.bytes[0], 3) << c.name;
        EXPECT_EQ(m->version.version, c.parameterSize) << c.name;
        EXPECT_EQ(m->flags, c.flags) << c.name;
        EXPECT_NE(m->handlers.calc, nullptr) << c.name;
        // The parameter table lies inside the work block with 8 bytes an entry, so the block must
        // reach at least to the table's end.
        EXPECT_GE(m->workSize, m->parameterTableOffset + 8 * m->parameterCount) << c.name;
    }
}

}  // namespace
