/*
 * Checks keyframe graphs from raw record bytes to evaluated floats, together with the type table
 * that gives their sizes. Helpers encode keys as bytes, a builder lays them out in a block, a
 * layout is built over that block, and an instance keeps one state per graph in separate aligned
 * memory. Stepping the instance picks the due key and writes the result into the state's work
 * area, which the tests read back. In the formulas 5000 time units count as 1, so a slope of 2
 * adds 2 every 5000.
 */
#include "LogCapture.h"
#include "UnitRecordBuilder.h"

#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphType.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Graph = Varn::Kiva::Engine::Vfx::Kax::Graph;
using vfxtest::LogCapture;
using vfxtest::UnitRecordBuilder;
using Fields = UnitRecordBuilder::GraphFields;

std::vector<std::uint8_t> Floats(std::initializer_list<float> values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// A key starts with four bytes: degree, component count and two zeros. The coefficients follow,
// lowest power first, so PolyKey(2, 1, {1, 2, 4}) takes 4 + 12 = 16 bytes. Nothing is checked
// here, which lets the tests write shapes the layout must refuse.
std::vector<std::uint8_t> PolyKey(std::uint8_t degree, std::uint8_t components, std::initializer_list<float> c) {
    std::vector<std::uint8_t> bytes = {degree, components, 0, 0};
    const auto tail = Floats(c);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The kind sits in the low four bits with the interpolation above it. The type table numbers its
// rows the same way: 0x13 is the linear Float32X3 row.
constexpr std::uint8_t Code(Graph::ValueKind kind, Graph::Interpolation interpolation) {
    return static_cast<std::uint8_t>(kind | (interpolation << 4));
}

// One set laid out, built and instantiated in an aligned block.
struct OneSet {
    // After a refused layout there is no instance, so Value() and Offset() must not be called
    // unless built is true.
    OneSet(std::uint8_t code, std::uint8_t overflow, const std::vector<Fields>& graphs) {
        at = builder.GraphSet(code, overflow, graphs);
        built = layout.Build(builder.Block(), at, false);
        if (built) {
            // The extra chunk covers the remainder that the division drops: 40 bytes would take 40
            // / 16 + 1 = 3 chunks.
            memory.resize(layout.GetByteSize() / 16 + 1);
            instance.Build(nullptr, &layout, memory.data());
        }
    }
    float* Value(std::uint32_t g = 0) { return static_cast<float*>(instance.GetState(g)->GetWork()); }
    // The loop offset shares the work area with the value, at a distance that depends on the kind.
    // JoinLoop() sets it and later steps add it to the key's value.
    float Offset(std::uint32_t g = 0) {
        return *reinterpret_cast<float*>(static_cast<char*>(instance.GetState(g)->GetWork()) +
                                         Graph::OffsetOffset(layout.GetType()->Kind()));
    }
    UnitRecordBuilder builder;
    std::uint32_t at = 0;
    Graph::GraphSetLayout layout;
    struct alignas(16) Chunk {
        unsigned char bytes[16];
    };
    std::vector<Chunk> memory;
    Graph::GraphSetInstance instance;
    bool built = false;
};

// The random family follows the standard one 64 rows later. A row without a type still returns an
// entry, named "...none", and an index past the table returns null, so a non-null result doesn't
// prove that the type exists.
TEST(GraphTypeTest, TheTableHas128RowsOf49FilledByFamilyInterpolationAndKind) {
    EXPECT_EQ(Graph::CountFilledGraphTypes(), 49u);
    EXPECT_STREQ(Graph::GetGraphType(0)->name, "StandardImmediateObjectRef");
    EXPECT_STREQ(Graph::GetGraphType(0x13)->name, "StandardLinearFloat32X3");
    EXPECT_STREQ(Graph::GetGraphType(64 + 0x36)->name, "RandomPolynomialSureGenesis");
    EXPECT_STREQ(Graph::GetGraphType(7)->name, "...none");
    EXPECT_STREQ(Graph::GetGraphType(64)->name, "...none");
    EXPECT_EQ(Graph::GetGraphType(128), nullptr);
    const struct {
        std::uint32_t row;
        std::uint16_t key, work;
    } sizes[] = {{0, 4, 8},          {0x01, 4, 12},        {0x04, 16, 48},       {0x15, 8, 32} /* holds a pointer */,
                 {0x22, 48, 32},     {64 + 0x01, 4, 8},    {64 + 0x14, 32, 32},  {64 + 0x26, 12, 32} /* a pointer too */};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.row);
        EXPECT_EQ(Graph::GetGraphType(s.row)->keySize, s.key);
        EXPECT_EQ(Graph::GetGraphType(s.row)->workSize, s.work);
    }
    EXPECT_EQ(Graph::GetGraphType(0x35)->flags, 0x0C | 0x03);
    EXPECT_EQ(Graph::GetGraphType(0x06)->flags, 0x1C);
}

TEST(GraphTypeTest, PolynomialKeySizesByDegreeAndComponents) {
    // Each entry is 4 + 4 * (degree + 1) * components. Degree 2 with 3 components gives 4 + 4 * 3
    // * 3 = 40.
    const std::uint32_t expected[3][4] = {{8, 12, 16, 20}, {12, 20, 28, 36}, {16, 28, 40, 52}};
    for (std::uint32_t degree = 0; degree < 3; ++degree)
        for (std::uint32_t components = 1; components <= 4; ++components)
            EXPECT_EQ(Graph::PolynomialKeySize(degree, components), expected[degree][components - 1]);
    EXPECT_EQ(Graph::PolynomialKeySize(3, 1), 0u);
    EXPECT_EQ(Graph::PolynomialKeySize(0, 5), 0u);
    EXPECT_EQ(Graph::PolynomialKeySize(0, 0), 0u);
    EXPECT_EQ(Graph::PolynomialWorkSize(Graph::kFloat32, 1), 32u);  // (8 + 8 + 19) & ~15
    EXPECT_EQ(Graph::PolynomialWorkSize(Graph::kFloat32X4, 4), 80u);
    EXPECT_EQ(Graph::PolynomialWorkSize(Graph::kSureGenesis, 1), 16u);
}

// A value at the limit passes unchanged. Beyond it the limit is taken off and the sign kept, so
// 1025 becomes 1 and -1025 becomes -1.
TEST(GraphTypeTest, WrapFoldsOnlyBeyondTheLimit) {
    EXPECT_EQ(Graph::Wrap_Static(1025.0f, Graph::kOverflow1024), 1.0f);
    EXPECT_EQ(Graph::Wrap_Static(-1025.0f, Graph::kOverflow1024), -1.0f);
    EXPECT_EQ(Graph::Wrap_Static(1024.0f, Graph::kOverflow1024), 1024.0f);
    EXPECT_EQ(Graph::Wrap_Static(1000001.0f, Graph::kOverflowMillion), 1.0f);
    EXPECT_NEAR(Graph::Wrap_Static(7.0f, Graph::kOverflowTwoPi), 7.0f - 6.2831855f, 1e-6);
    EXPECT_DEATH(Graph::Wrap_Static(1.0f, 3), "unknown OverflowId");
}

// At 12000 all three keys are due. currentKey stays at the first one entered and keysPassed counts
// how far beyond it the evaluated key lies, here 0 + 2.
TEST(GraphSetTest, OneStepEntersEveryDueKeyAndEvaluatesTheLast) {
    OneSet set(Code(Graph::kFloat32, Graph::kLinear), 0,
               {{{0, 5000, 10000}, Floats({0, 1, 10, 1, 20, 2})}});
    ASSERT_TRUE(set.built);
    // The first argument is the time passed, the second the time reached. Key 2 began at 10000, so
    // timeInKey is 2000 / 5000 = 0.4 and the value 20 + 2 * 0.4 = 20.8.
    set.instance.Step(12000, 12000);
    const Graph::GraphState* state = set.instance.GetState(0);
    EXPECT_EQ(state->currentKey, 0);
    EXPECT_EQ(state->keysPassed, 2);
    EXPECT_FLOAT_EQ(state->timeInKey, 0.4f);
    EXPECT_FLOAT_EQ(set.Value()[0], 20.0f + 2.0f * 0.4f);
    float rate = 0;
    set.instance.SampleRate(0, &rate);
    EXPECT_EQ(rate, 2.0f);
    set.instance.Step(1000, 13000);  // the stored key catches up
    EXPECT_EQ(state->currentKey, 2);
    EXPECT_EQ(state->keysPassed, 0);
}

// A parabolical key holds value, slope and acceleration. With 5, 1 and 2 it gives 5 + t + t * t,
// so 7 at t = 1 and 11 at t = 2; t keeps growing when no further key comes.
TEST(GraphSetTest, OneKeyIsEnteredOnceAndThenOnlyEvaluated) {
    OneSet set(Code(Graph::kFloat32, Graph::kParabolical), 0, {{{0}, Floats({5, 1, 2})}});
    ASSERT_TRUE(set.built);
    set.instance.Step(5000, 5000);
    EXPECT_FLOAT_EQ(set.Value()[0], 5 + 1 + 1);
    set.instance.Step(5000, 10000);
    EXPECT_FLOAT_EQ(set.Value()[0], 5 + 2 + 4);
    EXPECT_EQ(set.instance.GetState(0)->currentKey, 0);
    EXPECT_EQ(set.instance.GetState(0)->keysPassed, 0);
}

TEST(GraphSetTest, AnImmediateLoopContinuesFromWhereItWas) {
    OneSet set(Code(Graph::kFloat32, Graph::kImmediate), 0, {{{0, 5000}, Floats({1, 3})}});
    ASSERT_TRUE(set.built);
    set.instance.Step(5000, 5000);
    EXPECT_EQ(set.Value()[0], 3.0f);
    // The value at the loop's end is 3 and the first key gives 1, so the join stores the
    // difference, 2. currentKey returns to -1, no key entered, and the next step enters key 0
    // afresh even with zero length.
    set.instance.JoinLoop(0, 10000);
    EXPECT_EQ(set.Offset(), 2.0f);
    EXPECT_EQ(set.instance.GetState(0)->currentKey, -1);
    set.instance.Step(0, 0);
    EXPECT_EQ(set.Value()[0], 3.0f);
    set.instance.Step(5000, 5000);
    EXPECT_EQ(set.Value()[0], 5.0f);  // key 1 again, two higher
}

// A difference of 0.00005 lies under the threshold of 0.0001 and is dropped; 0.5 is stored whole
// as the offset.
TEST(GraphSetTest, ALinearJoinBelowTheThresholdChangesNothing) {
    for (float gap : {0.00005f, 0.5f}) {
        SCOPED_TRACE(gap);
        // Key 0 (0, slope 0); key 1 at 5000 from value gap. The loop end falls at key 1's start.
        OneSet set(Code(Graph::kFloat32, Graph::kLinear), 0, {{{0, 5000}, Floats({0, 0, gap, 0})}});
        ASSERT_TRUE(set.built);
        set.instance.Step(5000, 5000);
        set.instance.JoinLoop(0, 5000);
        EXPECT_EQ(set.Offset(), gap < 0.0001f ? 0.0f : gap);
    }
}

// The layout settles the overflow id from both the value kind and the id in the record. An unknown
// id on a Float32 set is logged and replaced by the million limit.
TEST(GraphSetTest, OverflowIdsAndTheirWarnings) {
    LogCapture capture;
    OneSet pair(Code(Graph::kFloat32X2, Graph::kImmediate), 0, {});
    EXPECT_EQ(pair.layout.GetOverflowId(), Graph::kOverflow1024);
    EXPECT_TRUE(LogCapture::Lines().empty());
    OneSet bad(Code(Graph::kFloat32, Graph::kImmediate), 5, {});
    EXPECT_EQ(bad.layout.GetOverflowId(), Graph::kOverflowMillion);
    EXPECT_TRUE(capture.Contains("[vfx.w2] graph overflow id error."));
    OneSet angle(Code(Graph::kFloat32, Graph::kImmediate), 1, {});
    EXPECT_EQ(angle.layout.GetOverflowId(), Graph::kOverflowTwoPi);
}

TEST(GraphSetTest, PolynomialKeysEvaluateAndMustShareTheFirstKeysShape) {
    OneSet good(Code(Graph::kFloat32, Graph::kPolynomial), 0,
                {{{0, 5000}, Join({PolyKey(2, 1, {1, 2, 4}), PolyKey(2, 1, {10, 0, 0})})}});
    ASSERT_TRUE(good.built);
    EXPECT_EQ(good.layout.GetStride(0), 16);
    // Key 0 is still current, so t = 0.5 and the value is 1 + 1 + 0.5 = 2.5. The rate is the
    // derivative at the same t: 2 + 4 * 0.5 = 4.
    good.instance.Step(2500, 2500);
    EXPECT_FLOAT_EQ(good.Value()[0], 1 + 2 * 0.5f + 0.5f * 4 * 0.25f);
    float rate = 0;
    good.instance.SampleRate(0, &rate);
    EXPECT_FLOAT_EQ(rate, 2 + 4 * 0.5f);

    LogCapture capture;
    // Keys of one graph share a single stride, taken from the first. Key 0 needs 8 bytes and key 1
    // needs 16, so no one stride fits both and the layout refuses.
    OneSet mixed(Code(Graph::kFloat32, Graph::kPolynomial), 0,
                 {{{0, 5000}, Join({PolyKey(0, 1, {1}), PolyKey(2, 1, {1, 2, 3})})}});
    EXPECT_FALSE(mixed.built);
    EXPECT_TRUE(capture.Contains("polynomial key 1 differs from the first key"));
    OneSet cubic(Code(Graph::kFloat32, Graph::kPolynomial), 0, {{{0}, PolyKey(3, 1, {1, 2, 3, 4})}});
    EXPECT_FALSE(cubic.built);
    OneSet wide(Code(Graph::kFloat32, Graph::kPolynomial), 0, {{{0}, PolyKey(0, 2, {1, 2})}});
    EXPECT_FALSE(wide.built);  // two components into one float
}

TEST(GraphSetTest, VectorKindsWorkPerComponent) {
    // Each three-component vector fills four floats, the last being padding. At 10000, t is 2 and
    // the components become 1 + 2, 2 - 2 and 3 + 4.
    OneSet set(Code(Graph::kFloat32X3, Graph::kLinear), 0, {{{0}, Floats({1, 2, 3, 0, 1, -1, 2, 0})}});
    ASSERT_TRUE(set.built);
    set.instance.Step(10000, 10000);
    EXPECT_FLOAT_EQ(set.Value()[0], 3);
    EXPECT_FLOAT_EQ(set.Value()[1], 0);
    EXPECT_FLOAT_EQ(set.Value()[2], 7);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(set.instance.GetState(0)->GetWork()) % 16, 0u);
}

TEST(GraphSetTest, LayoutQueriesAndRelocation) {
    OneSet set(Code(Graph::kFloat32, Graph::kImmediate), 0,
               {{{0, 100, 200}, Floats({1, 2, 3})}, {{}, {}}, {{50}, Floats({7})}});
    ASSERT_TRUE(set.built);
    EXPECT_EQ(set.layout.GetFirstOffset(), 32u);  // three pointers raised to 16
    EXPECT_EQ(set.layout.GetByteSize() % 16, 0u);
    EXPECT_EQ(Graph::GraphSetLayout::GetByteSize(set.builder.Block(), set.at, false), set.layout.GetByteSize());
    EXPECT_EQ(set.instance.KeyCount(0), 3);
    EXPECT_EQ(set.instance.KeyTime(0, 2), 200);
    EXPECT_EQ(set.instance.KeyTime(0, 3), -1);
    EXPECT_EQ(set.instance.LastKeyAtOrBefore(0, 150), 1);
    EXPECT_EQ(set.instance.LastKeyAtOrBefore(0, 500), 2);
    EXPECT_EQ(set.instance.LastKeyAtOrBefore(2, 10), -1);
    set.instance.Step(100, 100);
    EXPECT_EQ(set.instance.GetState(1)->currentKey, -1);  // no keys: never started
    // The key data moves: the states follow it.
    std::vector<std::uint8_t> moved(set.builder.Block().bytes, set.builder.Block().bytes + set.builder.Block().size);
    // Relocate() takes the distance in bytes from the old key data to the new and shifts the
    // instance, not the layout. GraphValues() therefore still points into the old block, and
    // taking off that block's start gives the offset to expect in the copy, plus 4 for key 1.
    set.instance.Relocate(moved.data() - set.builder.Block().bytes);
    EXPECT_EQ(set.instance.KeyValue(0, 1), moved.data() + (static_cast<const std::uint8_t*>(
                                                               set.layout.GraphValues(0)) - set.builder.Block().bytes) + 4);
}

// The number of graphs must fit in an unsigned char, so 255 is the largest set that builds.
TEST(GraphSetTest, SetsOf256GraphsAndDataOutsideTheBlockAreRefused) {
    LogCapture capture;
    std::vector<Fields> many(256);
    OneSet big(Code(Graph::kFloat32, Graph::kImmediate), 0, many);
    EXPECT_FALSE(big.built);
    EXPECT_TRUE(capture.Contains("graph 数が unsigned char 領域を越えました"));
    std::vector<Fields> most(255);
    OneSet fine(Code(Graph::kFloat32, Graph::kImmediate), 0, most);
    EXPECT_TRUE(fine.built);
    OneSet unfilled(0x07, 0, {});
    EXPECT_FALSE(unfilled.built);
    UnitRecordBuilder builder;
    const std::uint32_t at = builder.GraphSet(Code(Graph::kFloat32, Graph::kImmediate), 0, {{{0}, Floats({1})}});
    // The graph count is written over 8 bytes into the set's record. It goes from 1 to 40 while
    // the block stays as it was, so the layout has to check the count against the block's size.
    builder.Put<std::uint16_t>(at + 8, 40);  // more graphs than the records hold
    Graph::GraphSetLayout layout;
    EXPECT_FALSE(layout.Build(builder.Block(), at, false));
}

}  // namespace
