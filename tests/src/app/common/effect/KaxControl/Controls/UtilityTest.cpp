// The controls' shared helpers as tables: animation time wrapping, the random conventions
// and their ranges, colour packing, rotations between vectors and blend codes.
#include <gtest/gtest.h>

#include <app/common/effect/KaxControl/Controls/Utility.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

namespace C = vireo::effect::KaxControl::Controls;

// One frame is 5000 ticks, and the helper rewrites the time in place. Mode 0 wraps, mode 1 holds
// at count x 5000 and mode 2 ends the animation. An ended time is parked one frame past the last,
// so 3 frames give 20000 and 0 frames give 5000, and false is returned.
TEST(EffectUtilityTest, AnimationTimeWrapsClampsOrEnds) {
    struct Case {
        std::int32_t time, count;
        std::uint8_t mode;
        std::int32_t after;
        bool result;
    } cases[] = {
        {12000, 3, 0, 12000, true},   // inside: untouched
        {15000, 3, 0, 0, true},       // frame 3 of 3 wraps to 0
        {37000, 3, 0, 5000, true},    // frame 7: 7 mod 3, the part frame dropped
        {9000, 0, 0, 0, true},        // no frames
        {15000, 3, 1, 15000, true},
        {99999, 3, 1, 15000, true},
        {15000, 3, 2, 20000, false},
        {99999, 0, 2, 5000, false},
        {99999, 3, 9, 99999, true},   // unknown mode: untouched
    };
    // The helper writes through its pointer, so it gets a copy and the row keeps the starting time
    // for the failure message. Result and time are checked apart because an ended animation both
    // returns false and moves the time.
    for (const Case& c : cases) {
        std::int32_t t = c.time;
        EXPECT_EQ(C::wrapAnimationTime(&t, c.count, c.mode), c.result) << c.time << " " << c.count << " " << int(c.mode);
        EXPECT_EQ(t, c.after) << c.time << " " << c.count << " " << int(c.mode);
    }
    EXPECT_EQ(C::framesToTicks(3), 15000);
    // Part frames are cut, not rounded: 14999 / 5000 is 2.9998 and gives 2.
    EXPECT_EQ(C::ticksToFrames(14999), 2);
    // 150000 ticks are 30 frames of 5000, and half a second makes that 60 frames a second.
    EXPECT_FLOAT_EQ(C::ticksToSeconds(150000), 0.5f);
}

// The same word is read in two ways: unsigned over 2^32, and as a signed number over 2^31. So
// 0xC0000000 is 0.75 as a unit value and -0.5 as a signed one. The largest words must stop at
// 0.99999994, the last float below 1, since a plain conversion of 0xFFFFFFFF to float rounds up to
// 2^32 and would give exactly 1.
TEST(EffectUtilityTest, GeneratorWordsScaleByTwoToTheMinusThirtyTwoAndThirtyOneAndStayBelowOne) {
    struct Case {
        std::uint32_t word;
        float unit, sign;
    } cases[] = {
        {0, 0.0f, 0.0f},
        {0x80000000u, 0.5f, -1.0f},
        {0x40000000u, 0.25f, 0.5f},
        {0xC0000000u, 0.75f, -0.5f},
        {0xFFFFFFFFu, 0.99999994f, -0x1p-31f},
        {0x7FFFFFFFu, 0.5f, 0.99999994f},
    };
    for (const Case& c : cases) {
        // Compared exactly, because a tolerance would let 1.0 pass for 0.99999994.
        EXPECT_EQ(C::unitFromWord(c.word), c.unit) << std::hex << c.word;
        EXPECT_EQ(C::signedFromWord(c.word), c.sign) << std::hex << c.word;
    }
}

TEST(EffectUtilityTest, RandomDrawsKeepToTheirRanges) {
    C::EffectRandom random(1234);
    bool sawMax = false, sawZero = false;
    for (int i = 0; i < 2000; ++i) {
        // The three kinds differ in which end they can reach: kind 0 includes 0, kind 1 runs below
        // zero and includes 0 at its top, and kind 2 includes -1 but not 1.
        const float u = C::randomByKind(random, 0), n = C::randomByKind(random, 1), s = C::randomByKind(random, 2);
        EXPECT_TRUE(u >= 0.0f && u < 1.0f);
        EXPECT_TRUE(n > -1.0f && n <= 0.0f);
        EXPECT_TRUE(s >= -1.0f && s < 1.0f);
        // The limit itself can be drawn, so 3 stands for four possible indices. The two flags
        // collect over the loop and show that both ends really occur, which the range check alone
        // would not.
        const std::int32_t index = C::randomIndexInclusive(random, 3);
        ASSERT_TRUE(index >= 0 && index <= 3);
        sawMax |= index == 3;
        sawZero |= index == 0;
        // The draw gives whole frames: 2 plus 0, 1 or 2 more, times 5000. The spread of 3 is
        // exclusive, so 25000 must not appear.
        const std::int32_t ticks = C::randomFrameTicks(random, 2, 3.0f);
        EXPECT_TRUE(ticks == 10000 || ticks == 15000 || ticks == 20000) << ticks;
    }
    EXPECT_TRUE(sawMax && sawZero);
    // Arguments outside the known range give zero: an unknown kind draws 0, and an index limit of
    // -1 or 0 leaves only index 0.
    EXPECT_EQ(C::randomByKind(random, 3), 0.0f);
    EXPECT_EQ(C::randomIndexInclusive(random, -1), 0);
    EXPECT_EQ(C::randomIndexInclusive(random, 0), 0);
}

// The first component lands in the lowest byte. Values are clamped to 0..1 and then cut, not
// rounded: 0.5 x 255 = 127.5 gives 0x7F and 0.999 x 255 = 254.7 gives 0xFE. NaN must pack as 0;
// since comparisons with NaN are false, the way the clamp is written decides this, so keep the row
// when changing it.
TEST(EffectUtilityTest, ColoursPackAsRgbaBytesInMemoryOrder) {
    const float nan = std::nanf("");
    struct Case {
        float c[4];
        std::uint32_t packed;
    } cases[] = {
        {{1, 0, 0, 1}, 0xFF0000FFu},
        {{0, 0.5f, 1, 0}, 0x00FF7F00u},
        {{2, -1, 1.0f / 255, 0.999f}, 0xFE0100FFu},
        {{nan, 1, 1, 1}, 0xFFFFFF00u},
    };
    for (const Case& c : cases) EXPECT_EQ(C::packColor(c.c), c.packed);
}

// Turns v by the quaternion q, stored x, y, z, w, without calling the helpers under test. The
// formula holds only for a unit q. The array t is twice q x v: for a half turn about z, q = (0, 0,
// 1, 0), and v = (1, 0, 0), t is (0, 2, 0) and the result is (-1, 0, 0).
void rotate(float out[3], const float q[4], const float v[3]) {
    // v + 2w(q x v) + 2 q x (q x v)
    const float t[3] = {2 * (q[1] * v[2] - q[2] * v[1]), 2 * (q[2] * v[0] - q[0] * v[2]), 2 * (q[0] * v[1] - q[1] * v[0])};
    out[0] = v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]);
    out[1] = v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]);
    out[2] = v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0]);
}

// Opposite vectors have a zero cross product, so it gives no axis to turn about and another
// perpendicular one has to be found. Three rows cover this, one of them along a diagonal where no
// component is zero, and they get a wider tolerance than the ordinary rows.
TEST(EffectUtilityTest, TheRotationBetweenTwoVectorsTurnsOneOntoTheOtherEvenWhenOpposite) {
    const float s = std::sqrt(1.0f / 3);
    struct Case {
        float from[3], to[3];
        float tolerance;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, 1e-5f},
        {{0, 0, 1}, {0, 0, 1}, 1e-6f},
        {{1, 0, 0}, {-1, 0, 0}, 5e-3f},
        {{0, 1, 0}, {0, -1, 0}, 5e-3f},
        {{s, s, s}, {-s, -s, -s}, 5e-3f},
        {{0, 0, 1}, {0.6f, 0, -0.8f}, 1e-5f},
    };
    for (const Case& c : cases) {
        float q[4], turned[3];
        C::rotationBetween(q, c.from, c.to);
        // Checked before turning the vector, because rotate assumes unit length and would
        // otherwise mix a scale error into the direction check.
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f);
        rotate(turned, q, c.from);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(turned[i], c.to[i], c.tolerance) << i;
    }
}

TEST(EffectUtilityTest, BlendBytesMapToRenderBlendValues) {
    // The list is indexed by the blend byte and is not one to one: bytes 5 and 7 both give 7, and
    // byte 0 gives 8. From byte 8 on the answer is 0, and 255 checks the far end of the byte's
    // range.
    const std::uint32_t expected[] = {8, 1, 2, 3, 4, 7, 6, 7, 0, 0};
    for (std::uint8_t b = 0; b < 10; ++b) EXPECT_EQ(C::blendModeCode(b), expected[b]) << int(b);
    EXPECT_EQ(C::blendModeCode(255), 0u);
}

// Each pair of maps is a slope and an offset applied to the distance. The rise starts at 10 and is
// 20 wide: 1/20 = 0.05 and -10/20 = -0.5. The fall ends at 100 and is 50 wide: -1/50 = -0.02 and
// 100/50 = 2. At distance 75 the rise gives 3.25, held to 1, and the fall gives -1.5 + 2 = 0.5.
TEST(EffectUtilityTest, DistanceFadesRiseAndFallThroughTheirLinearMaps) {
    float maps[4];
    const float range[4] = {10, 20, 100, 50};  // rises over 10..30, falls over 50..100
    C::linearMap(maps, range);
    EXPECT_FLOAT_EQ(maps[0], 0.05f);
    EXPECT_FLOAT_EQ(maps[1], -0.5f);
    EXPECT_FLOAT_EQ(maps[2], -0.02f);
    EXPECT_FLOAT_EQ(maps[3], 2.0f);
    struct Case {
        float z, fade;
    } cases[] = {{0, 0}, {10, 0}, {20, 0.5f}, {40, 1}, {75, 0.5f}, {100, 0}, {-20, 0.5f}};
    // The point at z = -20 fades like the one at 20, so the length of the vector counts and not
    // its signed depth.
    for (const Case& c : cases) {
        const float at[3] = {0, 0, c.z};
        EXPECT_NEAR(C::distanceFade(maps, at), c.fade, 1e-6f) << c.z;
    }
    // A pair of zeros means no fade on that side and not a factor of 0, which would hide
    // everything. With both pairs zero the fade is 1 at any distance, and with only a fall the
    // near side stays at 1.
    const float none[4] = {0, 0, 0, 0}, onlyFall[4] = {0, 0, -0.02f, 2.0f}, far[3] = {0, 0, 75}, here[3] = {0, 0, 0};
    float zeroMaps[4];
    C::linearMap(zeroMaps, none);
    EXPECT_EQ(C::distanceFade(zeroMaps, far), 1.0f);
    EXPECT_FLOAT_EQ(C::distanceFade(onlyFall, far), 0.5f);
    EXPECT_EQ(C::distanceFade(onlyFall, here), 1.0f);

    const float v[3] = {-3, 7, 2};
    EXPECT_EQ(C::maxComponent3(v), 7.0f);
    // Negative zero counts as zero, while the test for one has no tolerance: 0.999 is already
    // refused.
    EXPECT_TRUE(C::isZero3(0, -0.0f, 0));
    EXPECT_FALSE(C::isOne3(1, 1, 0.999f));
    EXPECT_TRUE(C::isOne3(1, 1, 1));
}

// (powers) x basis x (points): one coordinate of a curve.
float curve(const float basis[16], const float powers[4], const float points[4]) {
    // Rows of the basis belong to the powers of t and columns to the points, so swapping the two
    // indices would transpose the basis and draw another curve.
    float sum = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) sum += powers[r] * basis[r * 4 + c] * points[c];
    return sum;
}

TEST(EffectUtilityTest, TheCurveBasesMeetTheirEndPointsAndTangents) {
    float h[16], b[16];
    C::hermiteBasis(h);
    C::bezierBasis(b);
    const float hermite[4] = {3, 10, -4, 7};  // p0, t0, t1, p1
    // The powers are t^3, t^2, t, 1, and the slope rows are their derivatives 3t^2, 2t, 1, 0. At t
    // = 1 that is (3, 2, 1, 0), which is how the same curve function also yields tangents.
    const float at0[4] = {0, 0, 0, 1}, at1[4] = {1, 1, 1, 1}, slope0[4] = {0, 0, 1, 0}, slope1[4] = {3, 2, 1, 0};
    EXPECT_FLOAT_EQ(curve(h, at0, hermite), 3);
    EXPECT_FLOAT_EQ(curve(h, at1, hermite), 7);
    EXPECT_FLOAT_EQ(curve(h, slope0, hermite), 10);
    EXPECT_FLOAT_EQ(curve(h, slope1, hermite), -4);
    const float bezier[4] = {2, 8, 5, 0};
    // For this basis the powers start at t^2, so t = 0.5 is (0.25, 0.5, 1, 0). The fourth power
    // and the fourth point are both zero and take no part, leaving a quadratic over three points.
    const float q0[4] = {0, 0, 1, 0}, qHalf[4] = {0.25f, 0.5f, 1, 0}, q1[4] = {1, 1, 1, 0};
    EXPECT_FLOAT_EQ(curve(b, q0, bezier), 2);
    EXPECT_FLOAT_EQ(curve(b, qHalf, bezier), 5.75f);  // (2 + 2 x 8 + 5) / 4
    EXPECT_FLOAT_EQ(curve(b, q1, bezier), 5);
}

// The basis keeps its points in the order p0, m0, m1, p1; the textbook basis (2, -2, 1, 1),
// (-3, 3, -2, -1), (0, 0, 1, 0), (1, 0, 0, 0) over p0, p1, m0, m1 draws the same curve.
TEST(EffectUtilityTest, TheHermiteBasisIsTheTextbookOneWithItsColumnsReordered) {
    float h[16];
    C::hermiteBasis(h);
    const float textbook[16] = {2, -2, 1, 1, -3, 3, -2, -1, 0, 0, 1, 0, 1, 0, 0, 0};
    const float ours[4] = {3, 10, -4, 7};     // p0, m0, m1, p1
    const float theirs[4] = {3, 7, 10, -4};   // p0, p1, m0, m1
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        const float powers[4] = {t * t * t, t * t, t, 1};
        // At t = 0.5 both forms give 1.5 + 3.5 + 1.25 + 0.5 = 6.75. The products are added in a
        // different order on each side, so rounding may differ and a small tolerance is used.
        EXPECT_NEAR(curve(textbook, powers, theirs), curve(h, powers, ours), 1e-6f) << t;
    }
}

TEST(EffectUtilityTest, SpreadsStayInsideTheirRangesAndColourDrawsBelowTheLimit) {
    C::EffectRandom random(77);
    const float base[3] = {10, 0, -5}, range[3] = {1, 0, 2}, vBase[3] = {0, 1, 0}, vRange[3] = {0.5f, 0.5f, 0};
    for (int i = 0; i < 500; ++i) {
        // Filled with 9 so that an untouched fourth component would show: the helper must write 0
        // there for both the position and the velocity.
        float p[4] = {9, 9, 9, 9}, v[4] = {9, 9, 9, 9};
        C::randomSpread(random, p, v, base, range, vBase, vRange);
        // Each axis spreads by its range to both sides, with the upper end left out: base 10 and
        // range 1 give 9 up to but not including 11. A range of 0 must return the base exactly.
        EXPECT_TRUE(p[0] >= 9 && p[0] < 11 && p[1] == 0 && p[2] >= -7 && p[2] < -3 && p[3] == 0);
        EXPECT_TRUE(v[0] >= -0.5f && v[0] < 0.5f && v[1] >= 0.5f && v[1] < 1.5f && v[2] == 0 && v[3] == 0);
        std::uint8_t c[3];
        C::randomColorBytes(random, c);
        for (std::uint8_t x : c) EXPECT_LE(x, 128);
    }
}

// The order shows in y. Scaling first takes (1, 0, 0) to (2, 0, 0), the turn to (0, 2, 0) and the
// move to (0, 2, 5). Turning first would put the point on the y axis before the x scale, and y
// would stay 1.
TEST(EffectUtilityTest, BuildMatrixScalesThenTurnsThenMoves) {
    using Varn::Kiva::Engine::Math::Matrix44;
    using Varn::Kiva::Engine::Math::Vector;
    const float scale[3] = {2, 1, 1}, angles[3] = {0, 0, 1.5707964f}, translation[3] = {0, 0, 5};
    Matrix44 m;
    C::buildMatrix(m, scale, 0, angles, translation);
    Vector p;
    m.transformPoint(p, Vector(1, 0, 0, 1));  // (2, 0, 0), a quarter turn about z, then up z
    EXPECT_NEAR(p.x, 0, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, 5, 1e-5f);
    const float one[3] = {1, 1, 1}, none[3] = {0, 0, 0};
    // The matrix from the first half is reused, so an element that buildMatrix failed to write
    // would keep its old value. No scale, turn or move must give the exact identity, hence the
    // comparison without tolerance.
    C::buildMatrix(m, one, 0, none, none);
    for (int r = 0; r < 4; ++r) {
        const float* row = &m.row[r].x;
        for (int c = 0; c < 4; ++c) EXPECT_EQ(row[c], r == c ? 1.0f : 0.0f);
    }
}

// A 24-byte model reference: name, kind word, flags.
std::vector<std::uint8_t> modelRef(const char* name, std::uint32_t kind, std::uint8_t flags) {
    // The zero fill ends names shorter than 16 bytes. A name of 16 fills its field and has no
    // terminator; longer ones are cut.
    std::vector<std::uint8_t> r(C::kModelRefSize, 0);
    std::memcpy(r.data(), name, std::strlen(name) < 16 ? std::strlen(name) : 16);
    // The kind is stored low byte first whatever the host's byte order, so kind 1 becomes 01 00 00
    // 00.
    for (int b = 0; b < 4; ++b) r[16 + b] = std::uint8_t(kind >> (8 * b));
    r[20] = flags;
    return r;
}

TEST(EffectUtilityTest, AModelReferenceIsValidWithANameAKindAndTheNotSetBitClear) {
    EXPECT_TRUE(C::isModelRefValid(modelRef("m_stone", 0x766D646C, 0).data()));
    // This name fills all 16 bytes, so a check that looked for a terminator would run on into the
    // kind word. Flags 0x1 and 0x8 do not make a reference invalid; only 0x2 is refused here.
    EXPECT_TRUE(C::isModelRefValid(modelRef("sixteen_chars_xx", 1, 0x1 | 0x8).data()));
    EXPECT_FALSE(C::isModelRefValid(modelRef("m_stone", 0x766D646C, 0x2).data()));
    EXPECT_FALSE(C::isModelRefValid(modelRef("", 0x766D646C, 0).data()));
    EXPECT_FALSE(C::isModelRefValid(modelRef("m_stone", 0, 0).data()));
    EXPECT_FALSE(C::isModelRefValid(nullptr));
    // Without an effect nothing resolves and nothing is reported (no control is being built).
    const C::VertexList* list = reinterpret_cast<const C::VertexList*>(&list);
    // The list pointer starts out non-null, so the next check proves that a failed search clears
    // it instead of leaving the caller's old value.
    EXPECT_EQ(C::findModel(nullptr, modelRef("m_stone", 0x766D646C, 0).data(), &list), nullptr);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(C::findTexture(nullptr, modelRef("t_stone", 0x76746578, 0).data()), nullptr);
}

// The kind decides where references are looked for: at the start for kinds 1, 3 and 8, 4 bytes
// into each entry for kinds 2 and 4, and at byte 48 for kind 7. A list needs at least one entry,
// and one unset entry at either end refuses all of it. Kinds 0 and 5 are refused even with a good
// reference.
TEST(EffectUtilityTest, AResourceReferenceIsCheckedByItsKind) {
    const auto good = modelRef("m_a", 1, 0), unset = modelRef("m_a", 1, 0x2);
    // Lists of {weight, reference} entries; kind 2 entries are 44 bytes, kind 4 entries 52.
    const auto list = [](std::uint32_t stride, std::initializer_list<const std::vector<std::uint8_t>*> refs) {
        std::vector<std::uint8_t> l;
        for (const auto* r : refs) {
            std::vector<std::uint8_t> e(stride, 0);
            const float w = 1.0f;
            std::memcpy(e.data(), &w, 4);
            std::memcpy(e.data() + 4, r->data(), r->size());
            l.insert(l.end(), e.begin(), e.end());
        }
        return l;
    };
    // The unset copy is taken while the block is still all zero, before the next line writes the
    // reference into the first one. Its reference therefore has no name and no kind.
    std::vector<std::uint8_t> shatter(48 + C::kModelRefSize, 0), shatterUnset = shatter;
    std::memcpy(shatter.data() + 48, good.data(), good.size());
    const auto models = list(44, {&good, &good}), modelsOneUnset = list(44, {&good, &unset});
    const auto anims = list(52, {&good, &good, &good}), animsOneUnset = list(52, {&unset, &good, &good});
    struct Case {
        std::uint8_t kind;
        const std::uint8_t* data;
        std::int32_t count;
        bool ok;
    } cases[] = {
        {1, good.data(), 1, true},          {3, good.data(), 1, true},
        {8, good.data(), 1, true},          {1, unset.data(), 1, false},
        {8, nullptr, 1, false},             {2, models.data(), 2, true},
        {2, modelsOneUnset.data(), 2, false}, {2, models.data(), 0, false},
        {4, anims.data(), 3, true},         {4, animsOneUnset.data(), 3, false},
        {7, shatter.data(), 1, true},       {7, shatterUnset.data(), 1, false},
        {5, good.data(), 1, false},         {0, good.data(), 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(C::checkResourceRef(nullptr, c.kind, c.data, c.count), c.ok) << int(c.kind);
}

TEST(EffectUtilityTest, WeightedChoicesFollowTheirWeightsAndOneEntryNeverDraws) {
    const auto weights = [](std::initializer_list<float> w, std::uint32_t stride) {
        // The 0xEE fill makes a read at a wrong stride pick up a large negative number instead of
        // a harmless zero.
        std::vector<std::uint8_t> l(w.size() * stride, 0xEE);
        std::size_t i = 0;
        for (float x : w) std::memcpy(l.data() + stride * i++, &x, 4);
        return l;
    };
    // Two generators with the same seed stay in step as long as both draw equally often. Comparing
    // their next words after the call shows whether the choice used up a draw, which would shift
    // every later random value.
    C::EffectRandom random(152), copy(152);
    EXPECT_EQ(C::chooseByWeight(random, weights({5.0f}, 44).data(), 1, 44), 0);
    EXPECT_EQ(random.Next(), copy.Next());  // the single entry took no draw
    // Without any positive weight the choice falls back to entry 0, and so does a null list.
    // Zero-weight entries beside a positive one are passed over on both sides.
    EXPECT_EQ(C::chooseByWeight(random, weights({0.0f, 0.0f}, 44).data(), 2, 44), 0);
    EXPECT_EQ(C::chooseByWeight(random, weights({-1.0f, -3.0f}, 52).data(), 2, 52), 0);
    EXPECT_EQ(C::chooseByWeight(random, weights({0.0f, 2.0f, 0.0f}, 52).data(), 3, 52), 1);
    EXPECT_EQ(C::chooseByWeight(random, nullptr, 4, 44), 0);
    const auto oneThree = weights({1.0f, 3.0f}, 44);
    int second = 0;
    // Weights 1 and 3 give the second entry 3/4 of the draws. Over 4000 draws the standard
    // deviation is about 0.007, so 0.03 leaves more than four of them, and the fixed seed makes
    // the outcome repeatable.
    for (int i = 0; i < 4000; ++i) second += C::chooseByWeight(random, oneThree.data(), 2, 44) == 1;
    EXPECT_NEAR(second / 4000.0, 0.75, 0.03);
}

TEST(EffectUtilityTest, ScreenPointsMapToTextureSpaceAndDrawSpacesPickTheirMatrix) {
    using M = Varn::Kiva::Engine::Math::Matrix44;
    M project{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 2}}};  // w = 2 halves x and y
    struct Case {
        float point[3], u, v;
    } cases[] = {
        {{0, 0, 0}, 0.5f, 0.5f}, {{1, 1, 0}, 1.0f, 0.0f}, {{-1, -1, 5}, 0.0f, 1.0f}, {{0.5f, -0.5f, 0}, 0.75f, 0.75f},
    };
    // After the division by w, u is 0.5 + x/2 and v is 0.5 - y/2, because texture space runs
    // downwards. The point (0.5, -0.5) projects to (1, -1) with w = 2, becomes (0.5, -0.5) and
    // lands on (0.75, 0.75).
    for (const Case& c : cases) {
        float out[2];
        C::screenToTexture(out, project, c.point);
        EXPECT_FLOAT_EQ(out[0], c.u);
        EXPECT_FLOAT_EQ(out[1], c.v);
    }
    M effect{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}}};
    M unit{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
    // The x of the translation row tells the matrices apart: 1 is the unit's, 7 the effect's. Any
    // other coordinate byte gives the identity, told from the unit matrix by row[0].x and from
    // both by a zero translation.
    EXPECT_EQ(C::drawMatrixByCoord(effect, unit, 0).row[3].x, 1.0f);
    EXPECT_EQ(C::drawMatrixByCoord(effect, unit, 2).row[3].x, 7.0f);
    for (std::uint8_t other : {1, 3, 255}) {
        const M m = C::drawMatrixByCoord(effect, unit, other);
        EXPECT_EQ(m.row[0].x, 1.0f);
        EXPECT_EQ(m.row[3].x, 0.0f);
        EXPECT_EQ(m.row[3].w, 1.0f);
    }
    M scaled{{{0, 3, 4, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}, {5, 5, 5, 1}}};
    float s[3];
    // Lengths are taken along rows and leave out the translation: (0, 3, 4) gives 5. Reading
    // columns instead would give 2, 3 and 4.
    C::lengths3(s, scaled);
    EXPECT_FLOAT_EQ(s[0], 5.0f);
    EXPECT_FLOAT_EQ(s[1], 2.0f);
    EXPECT_FLOAT_EQ(s[2], 0.0f);
    for (int mode = -1; mode <= 6; ++mode) EXPECT_EQ(C::isBillboardMode(mode), mode >= 1 && mode <= 5) << mode;
    M everywhere = scaled;
    Varn::Kiva::Engine::Math::Vector lo, hi;
    // The matrix is overwritten with the identity as well as the box being set; the copied matrix
    // had 5 and 0 in the two elements checked below.
    C::boundEverywhere(everywhere, lo, hi);
    EXPECT_EQ(everywhere.row[3].x, 0.0f);
    EXPECT_EQ(everywhere.row[1].y, 1.0f);
    EXPECT_EQ(lo.x, -1000000.0f);
    EXPECT_EQ(hi.z, 1000000.0f);
}

}  // namespace

namespace {

namespace U = vireo::effect::KaxControl::Controls;

// A model reference: a name, the kind word at 16, flags at 20.
void PutModelRef(std::uint8_t* at, const char* name) {
    std::memcpy(at, name, std::strlen(name));
    const std::uint32_t kind = 0x766D646C;
    std::memcpy(at + 16, &kind, 4);
}

TEST(EffectResourceStateTest, StatesCheckTheReferenceAndDrawTheirListEntries) {
    Varn::Kiva::Engine::Vfx::Common::EffectRandom random;
    // Two model entries of 44 bytes, weights 0 and 1: the second is always drawn.
    std::vector<std::uint8_t> models(2 * 44, 0);
    const float weights[2] = {0.0f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        std::memcpy(models.data() + i * 44, &weights[i], 4);
        PutModelRef(models.data() + i * 44 + 4, i ? "md_b" : "md_a");
    }
    U::ResourceState state;
    // The fill pattern stands for leftovers in reused memory: any field that initResourceState did
    // not clear would read 0xAB bytes instead of 0.
    std::memset(&state, 0xAB, sizeof state);
    const U::ResourceRefView list{2, models.data(), 2};
    ASSERT_TRUE(U::initResourceState(nullptr, list, &state, random));
    EXPECT_EQ(state.chosen, 1);
    EXPECT_EQ(state.flags, U::kResourceResolved);
    EXPECT_EQ(state.time, 0u);
    EXPECT_EQ(state.frameCount, 0) << "the state starts zeroed";
    // Vertex-animation lists of 52 bytes, weights 1 and 0: the first.
    std::vector<std::uint8_t> animations(2 * 52, 0);
    const float first = 1.0f;
    std::memcpy(animations.data(), &first, 4);
    PutModelRef(animations.data() + 4, "va_a");
    // Byte 56 is the second entry's start, 52, plus the 4 bytes of its weight. That weight stays
    // 0, so the first entry is the only one that can be drawn, and kind 4 reports it in
    // chosenAnimation.
    PutModelRef(animations.data() + 56, "va_b");
    const U::ResourceRefView animated{4, animations.data(), 2};
    ASSERT_TRUE(U::initResourceState(nullptr, animated, &state, random));
    EXPECT_EQ(state.chosenAnimation, 0);
    U::releaseResourceState(&state);
    EXPECT_EQ(state.flags, U::kResourceReleased);

    struct Case {
        const char* what;
        U::ResourceRefView ref;
    };
    std::vector<std::uint8_t> unset(24, 0);
    std::vector<std::uint8_t> shatter(72, 0);
    PutModelRef(shatter.data() + 48, "md_shards");
    const Case refused[] = {
        {"a model reference not set", {1, unset.data(), 1}},
        {"an empty list", {2, models.data(), 0}},
        {"an unknown kind", {5, models.data(), 1}},
        {"shatter fragments", {7, shatter.data(), 1}},
    };
    // Kind 7 is refused here although checkResourceRef accepts it with a valid reference: passing
    // the check does not mean a state can be built.
    for (const Case& c : refused) EXPECT_FALSE(U::initResourceState(nullptr, c.ref, &state, random)) << c.what;
    // Nothing resolves without an effect.
    void* model = &state;
    // The pointer starts out non-null so that the next line can tell clearing it from leaving it
    // alone.
    EXPECT_FALSE(U::resolveResourceRef(nullptr, list, &model, state));
    EXPECT_EQ(model, nullptr);
}

TEST(EffectResourceStateTest, ReferencesAreReadOnlyThroughAnEffectImage) {
    std::uint8_t ref[8] = {0x10, 0, 0, 0, 2, 0, 0, 0};
    U::ResourceRefView view;
    EXPECT_FALSE(U::readResourceRef(nullptr, ref, view));
    EXPECT_EQ(view.data, nullptr);
    EXPECT_FALSE(U::readResourceRef(nullptr, nullptr, view));
}

using EV = Varn::Kiva::Engine::Math::Vector;

// A stand-in world: a floor at 2 below x < 0, nothing elsewhere; it records where it was cast from.
EV gLastFrom;
// The hook is a plain function, so what it sees goes into a global. The ray only looks down: a
// start below height 2 misses the floor, and a miss leaves the height untouched.
U::GroundCast floorRay(const EV& from, float& height) {
    gLastFrom = from;
    if (from.x >= 0.0f || from.y < 2.0f) return U::GroundCast::kNothingBelow;
    height = 2.0f;
    return U::GroundCast::kHit;
}
std::int32_t gMainState = 0;
std::int32_t mainState() { return gMainState; }

// The ground under a point: a hit plus the offset from a ray one unit above the point; a miss
// keeps the point's own height except in the communication state (14), where it is 0; no world
// answers false and leaves the height alone.
TEST(EffectGroundHeightTest, HitMissAndTheCommunicationState) {
    // On a hit the height is 2 + 0.5 = 2.5 whatever the state. A point at 1.5 still hits because
    // the ray starts at 2.5; without the lift it would miss. On a miss at height 7 the result is
    // 7.5, or 0 + 0.5 in state 14. With no state source installed, the 14 is not seen and -4 gives
    // -3.5.
    struct Case {
        const char* what;
        EV position;
        std::int32_t state;
        bool installState;
        float expected;
    };
    const Case cases[] = {
        {"hit", EV(-1, 5, 0, 1), 0, true, 2.5f},
        {"sank under the floor a little", EV(-1, 1.5f, 0, 1), 14, true, 2.5f},
        {"miss: own height", EV(3, 7, 0, 1), 5, true, 7.5f},
        {"miss in the communication state", EV(3, 7, 0, 1), 14, true, 0.5f},
        {"miss without a main state", EV(3, -4, 0, 1), 14, false, -3.5f},
    };
    U::setWorldDownRay(&floorRay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gMainState = c.state;
        U::setMainStateSource(c.installState ? &mainState : nullptr);
        float height = -100.0f;
        ASSERT_TRUE(U::groundHeight(c.position, 0.5f, height));
        EXPECT_FLOAT_EQ(height, c.expected);
        EXPECT_FLOAT_EQ(gLastFrom.y, c.position.y + 1.0f);
        EXPECT_FLOAT_EQ(gLastFrom.x, c.position.x);
    }
    // The ray itself casts from the point given.
    float height = -100.0f;
    // castDown adds no lift of its own, so 1.5 misses here although groundHeight finds the floor
    // from the same point. The height is set back to -100 in between, since the hit has
    // overwritten it.
    EXPECT_EQ(U::castDown(EV(-1, 2.5f, 0, 1), height), U::GroundCast::kHit);
    EXPECT_FLOAT_EQ(height, 2.0f);
    height = -100.0f;
    EXPECT_EQ(U::castDown(EV(-1, 1.5f, 0, 1), height), U::GroundCast::kNothingBelow);
    EXPECT_FLOAT_EQ(height, -100.0f);
    // Both hooks outlive the test, so they are taken out again for later tests. This also sets up
    // the last checks, where no world must be told apart from nothing below.
    U::setWorldDownRay(nullptr);
    U::setMainStateSource(nullptr);
    EXPECT_EQ(U::castDown(EV(-1, 5, 0, 1), height), U::GroundCast::kNoWorld);
    EXPECT_FALSE(U::groundHeight(EV(-1, 5, 0, 1), 0.5f, height));
    EXPECT_FLOAT_EQ(height, -100.0f);
}

}  // namespace
