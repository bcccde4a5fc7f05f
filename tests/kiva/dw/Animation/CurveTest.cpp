// Curve classes: evaluation of every encoding from records written by the fixture writer,
// their set operations, the random curve and the unsupported evaluations.
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionBinary.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <writers/MotionWriter.h>

namespace {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
using motiontest::Channel;
using motiontest::CompressedStream;

// Ordered comparisons with NaN are false, so a key search can fall through its bounds checks. The
// tests below expect a NaN time to answer with the first key.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A curve made from a record held in a 16-byte aligned buffer, deleted with the record.
struct Made {
    explicit Made(const Channel& channel) {
        const std::vector<std::uint8_t> bytes = motiontest::WriteRecord(channel);
        // The buffer is zeroed and has 16 bytes more than the record, so the bytes just past the
        // end have a known value.
        storage.reset(new (std::align_val_t(16)) unsigned char[bytes.size() + 16]());
        std::copy(bytes.begin(), bytes.end(), storage.get());
        const unsigned char* cursor = storage.get();
        // CreateCurve advances the cursor it is given, and its distance from the start is the
        // number of bytes consumed. The curve stays null for a code that has no class.
        curve = A::CreateCurve("c", cursor, storage.get());
        consumed = std::size_t(cursor - storage.get());
        size = bytes.size();
    }
    // The destructor body runs before the members are destroyed, so the curve goes while the
    // record buffer still exists. The unique_ptr member also makes Made non-copyable, so the curve
    // cannot be deleted twice.
    ~Made() { delete curve; }
    struct Free {
        // Memory from the aligned form of new must be released through the aligned form of delete
        // with the same alignment.
        void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t(16)); }
    };
    std::unique_ptr<unsigned char[], Free> storage;
    A::ICurve* curve = nullptr;
    std::size_t consumed = 0;
    std::size_t size = 0;
};

// Step keys are pairs of time and then value, while the 16-bit keys of Linear and Hermite16 put
// the value first, then the time, then the slope code. {10, 7} here is value 7 at frame 10.
Channel Step(std::vector<std::pair<float, float>> keys, bool loop = false) {
    Channel c;
    c.code = 7, c.steps = std::move(keys), c.flagByte = loop;
    return c;
}
Channel Linear(std::vector<Channel::Key16> keys, bool loop = false) {
    Channel c;
    c.code = 4, c.keys16 = std::move(keys), c.flagByte = loop;
    return c;
}
Channel Hermite16(std::vector<Channel::Key16> keys, bool loop = false) {
    Channel c;
    c.code = 3, c.keys16 = std::move(keys), c.flagByte = loop;
    return c;
}
Channel Compressed(CompressedStream s) {
    Channel c;
    c.code = 10, c.streams = {std::move(s)};
    return c;
}

TEST(Curve, CreationConsumesExactlyTheRecordForEveryEncoding) {
    CompressedStream s{false, 0.0f, 1.0f, {{{0, 1}, {5, 2}}}};
    Channel quantised;
    quantised.code = 5, quantised.quantised = {{motiontest::QuantisedKey(1, 0, 0, 0)}};
    Channel channels[12];
    channels[0].code = 0;
    channels[1].code = 2, channels[1].hermite = {{0, 1, 0, 0}};
    channels[2] = Hermite16({{1, 0, 0}});
    channels[3] = Linear({{1, 0, 0}, {2, 3, 0}});
    channels[4] = quantised;
    channels[5] = quantised, channels[5].code = 6;
    channels[6] = Step({{0, 1}});
    channels[7].code = 8, channels[7].quats = {{0, 0, 0, 0, 1}};
    channels[8] = Compressed(s);
    channels[9].code = 11, channels[9].streams = {s, s, s, s};
    channels[10].code = 12, channels[10].random = {10, 0, 0, 1, 0, 0, 0};
    channels[11].code = 14;
    // Expected kinds, in the order of the array above: 0 for the scalar encodings, 1 for the
    // rotation encodings (codes 5, 6, 8 and 11), 3 for the random curve and 4 for the rest pose.
    const int kinds[] = {0, 0, 0, 0, 1, 1, 0, 1, 0, 1, 3, 4};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(int(channels[i].code));
        Made made(channels[i]);
        ASSERT_NE(made.curve, nullptr);
        EXPECT_EQ(made.consumed, made.size);
        // The size function and CreateCurve must agree on the length of a record, since a
        // difference would misplace the record that follows.
        EXPECT_EQ(A::ChannelRecordSize(made.storage.get(), made.storage.get(), made.storage.get() + made.size),
                  made.size);
        EXPECT_EQ(made.curve->GetKind(), kinds[i]);
        EXPECT_EQ(made.curve->Query(), channels[i].code == 3 ? 0 : 1);
        EXPECT_STREQ(made.curve->GetName(), "c");
    }
}

TEST(Curve, CodesWithoutAClassMakeNothing) {
    for (std::uint8_t code : {1, 9, 13, 15, 255}) {
        Channel c;
        // The raw bytes give the record a body although no encoding defines one for these codes.
        c.code = code, c.raw = {0, 0, 0};
        Made made(c);
        EXPECT_EQ(made.curve, nullptr) << int(code);
    }
}

TEST(Curve, ScalarEncodingsTable) {
    Channel constant;
    constant.code = 0, constant.constant = 4.5f;
    Channel fixed;
    fixed.code = 2, fixed.hermite = {{0, 0, 0, 1}, {10, 10, 1, 0}};
    Channel emptyFixed;
    emptyFixed.code = 2;
    // Looping wraps the time by the last key's time: 26 over a length of 10 reads frame 6, where
    // the key at 5 holds 6. For the linear case 75 over 30 reads frame 15, a quarter of the way
    // from 10 to 50, so 20. A loop whose last key is at 0 has no length to divide by and must
    // still return its key.
    const struct {
        const char* what;
        Channel channel;
        double time;
        float expected;
    } cases[] = {
        {"constant", constant, 123.0, 4.5f},
        {"step before first", Step({{0, 5}, {10, 7}}), -3.0, 5.0f},
        {"step inside", Step({{0, 5}, {10, 7}}), 9.99, 5.0f},
        {"step at key", Step({{0, 5}, {10, 7}}), 10.0, 7.0f},
        {"step without keys", Step({}), 3.0, 0.0f},
        {"step looping", Step({{0, 5}, {5, 6}, {10, 7}}, true), 26.0, 6.0f},
        {"linear middle", Linear({{0, 0, 0}, {20, 10, 0}}), 5.0, 10.0f},
        {"linear looping 75 as 15", Linear({{0, 0, 0}, {10, 10, 0}, {50, 30, 0}}, true), 75.0, 20.0f},
        {"linear negative times", Linear({{1, -10, 0}, {3, 10, 0}}), 0.0, 2.0f},
        {"linear without keys", Linear({}), 4.0, 0.0f},
        {"linear loop ending at 0", Linear({{2, 0, 0}}, true), 50.0, 2.0f},
        {"hermite straight line", fixed, 5.0, 5.0f},
        {"hermite past end", fixed, 11.0, 10.0f},
        {"hermite without keys", emptyFixed, 1.0, 0.0f},
        {"hermite16 flat keys", Hermite16({{1, 0, 0}, {3, 10, 0}}), 5.0, 2.0f},
        {"hermite16 NaN time", Hermite16({{1, 0, 0}, {3, 10, 0}}), double(kNaN), 1.0f},
        {"hermite16 loop ending at 0", Hermite16({{1, 0, 0}}, true), 7.0, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Made made(c.channel);
        ASSERT_NE(made.curve, nullptr);
        EXPECT_NEAR(made.curve->Evaluate(c.time), c.expected, 1e-4f);
        // The float and double overloads must agree on this table. The hermite16 rows use whole
        // frames or NaN, because between whole frames the two can choose different keys, as the
        // next test shows.
        EXPECT_NEAR(made.curve->Evaluate(float(c.time)), c.expected, 1e-4f);
    }
}

TEST(Curve, FixedCurve16FloatTimeChoosesKeysByWholeFrame) {
    // Slopes of 45 degrees: the Hermite between (0, 0) and (10, 10) is the straight line.
    Made made(Hermite16({{0, 0, 16383}, {10, 10, 16383}}));
    // The whole frame of 0.5f is 0, which is the time of the first key, so the float overload
    // returns that key exactly. At 1.5f the whole frame 1 lies between the keys, and the fraction
    // counts again.
    EXPECT_EQ(made.curve->Evaluate(0.5f), 0.0f);
    EXPECT_NEAR(made.curve->Evaluate(0.5), 0.5f, 1e-3f);
    EXPECT_NEAR(made.curve->Evaluate(1.5f), 1.5f, 1e-3f);
    // Far outside the key range and NaN, the end keys answer.
    EXPECT_EQ(made.curve->Evaluate(1e30f), 10.0f);
    // Times this large do not fit an integer, and converting them unclamped would be undefined
    // behaviour, so the range has to be limited before the whole frame is taken.
    EXPECT_EQ(made.curve->Evaluate(-1e30f), 0.0f);
    EXPECT_EQ(made.curve->Evaluate(kNaN), 0.0f);
}

TEST(Curve, CompressedSamplesDecodeSignAndMagnitude) {
    // The top bit is the sign and the remaining bits are a fraction of their maximum. With base 1
    // and scale 2, 0xFF gives 1 - 2 * 127/127 = -1, and 0x80 is a negative zero that gives the
    // base.
    const struct {
        bool wide;
        std::uint16_t sample;
        float expected;
    } cases[] = {{false, 0x7F, 3.0f}, {false, 0xFF, -1.0f}, {false, 0x00, 1.0f}, {false, 0x80, 1.0f},
                 {true, 0x7FFF, 3.0f}, {true, 0xFFFF, -1.0f}, {true, 0x4000, 1.0f + 2.0f * 16384 / 32767}};
    for (const auto& c : cases) {
        Made made(Compressed({c.wide, 1.0f, 2.0f, {{{0, c.sample}}}}));
        EXPECT_NEAR(made.curve->Evaluate(0.0f), c.expected, 1e-6f) << c.sample;
    }
}

TEST(Curve, CompressedInterpolatesAcrossBlocks) {
    // Keys at frames 10, 250 (block 0) and 255 + 5 = 260 (block 1); empty block 2; key at 770.
    Made made(Compressed({false, 0.0f, 127.0f,
                          {{{10, 0x00}, {250, 100}}, {{5, 110}}, {}, {{5, 120}}}}));
    // A scale of 127 makes each sample decode to its own number. Frame 255 is halfway between the
    // keys at 250 and 260, giving 105. Frame 515 is halfway between 260 and 770, giving 115, so
    // the search has to step over the empty block 2.
    const struct {
        float time, expected;
    } cases[] = {{0, 0}, {10, 0}, {130, 50}, {255, 105}, {260, 110}, {515, 115}, {770, 120},
                 {5000, 120}, {-7, 0}, {kNaN, 0}, {1e30f, 120}};
    for (const auto& c : cases) EXPECT_NEAR(made.curve->Evaluate(c.time), c.expected, 1e-3f) << c.time;
    CompressedStream none{false, 0.0f, 1.0f, {{}}};
    Made empty(Compressed(none));
    EXPECT_EQ(empty.curve->Evaluate(3.0f), 0.0f);
}

TEST(Curve, QuantisedKeysDecodeTheDirectionIndex) {
    const std::uint32_t wBits = 65536;  // l about 0.5
    const float w = float(wBits) / 131071.0f;
    const float s = std::sqrt(1 - w * w);
    // An index is d * d + k with d up to 2047 and k up to 2 * d, so the last one, 2047 * 2047 +
    // 4094 = 4194303, fills 22 bits. The three rows are the corners of the octant: the y, x and z
    // axes.
    const struct {
        std::uint32_t index;
        A::Quaternion expected;
    } cases[] = {{0, {0, s, 0, w}}, {2047 * 2047, {s, 0, 0, w}}, {2047 * 2047 + 4094, {0, 0, s, w}}};
    for (const auto& c : cases) {
        const A::Quaternion q = A::FixedQuantizedQuaternionCurve::DecodeKey(motiontest::QuantisedKey(wBits, c.index, 0, 0), false);
        EXPECT_NEAR(q.x, c.expected.x, 2e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 2e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 2e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-7f);
        // Bit 8 of the sign field negates the whole quaternion, w included. The comparison is
        // exact because only signs change.
        const A::Quaternion n =
            A::FixedQuantizedQuaternionCurve::DecodeKey(motiontest::QuantisedKey(wBits, c.index, 8, 0), false);
        EXPECT_EQ(n.x, -q.x);
        EXPECT_EQ(n.y, -q.y);
        EXPECT_EQ(n.z, -q.z);
        EXPECT_EQ(n.w, -q.w);
    }
    // A middle direction against the library sine; the per-axis sign bits; the w mode.
    const std::uint32_t d = 1000, k = 700;
    // Sign bits 1, 2 and 4 together flip x, y and z but leave w alone. With the last argument
    // true, w is decoded as 1 - w * w, about 0.75 here instead of 0.5.
    const A::Quaternion q = A::FixedQuantizedQuaternionCurve::DecodeKey(motiontest::QuantisedKey(wBits, d * d + k, 7, 0), true);
    const double theta = (1 - d / 2047.0) * M_PI / 2, phi = k / (2.0 * d) * M_PI / 2;
    const double wm = 1 - double(w) * w, sm = std::sqrt(1 - wm * wm);
    EXPECT_NEAR(q.x, -sm * std::cos(theta) * std::cos(phi), 1e-5);
    EXPECT_NEAR(q.y, -sm * std::sin(theta), 1e-5);
    EXPECT_NEAR(q.z, -sm * std::cos(theta) * std::sin(phi), 1e-5);
    EXPECT_NEAR(q.w, wm, 1e-6);
}

TEST(Curve, QuantisedCurveSlerpsBetweenKeysOfBlocks) {
    // Key 0 at frame 2 (identity-ish, index 0 and w 1), key 1 at 32 + 4 = 36.
    Channel c;
    c.code = 6;
    const std::uint64_t k0 = motiontest::QuantisedKey(131071, 0, 0, 2);
    const std::uint64_t k1 = motiontest::QuantisedKey(0, 0, 0, 4);
    c.quantised = {{k0}, {k1}};
    Made made(c);
    const A::Quaternion a = A::FixedQuantizedQuaternionCurve::DecodeKey(k0, false);
    const A::Quaternion b = A::FixedQuantizedQuaternionCurve::DecodeKey(k1, false);
    // The keys are 34 frames apart: frame 19 is 17/34 of the way and frame 33 is 31/34. Times
    // outside the keys hold the nearest key.
    const struct {
        float time;
        A::Quaternion expected;
    } cases[] = {{0, a}, {2, a}, {19, A::Quaternion::slerp(a, b, 0.5f)},
                 // In block 1, whose lower key is the last of the block passed before it.
                 {33, A::Quaternion::slerp(a, b, 31.0f / 34.0f)}, {36, b}, {99, b}, {kNaN, a}};
    for (const auto& t : cases) {
        A::Quaternion q;
        made.curve->EvaluateRotation(q, t.time);
        EXPECT_NEAR(q.x, t.expected.x, 1e-5f) << t.time;
        EXPECT_NEAR(q.y, t.expected.y, 1e-5f) << t.time;
        EXPECT_NEAR(q.w, t.expected.w, 1e-5f) << t.time;
    }
}

TEST(Curve, RotationCurvesAndUnsupportedEvaluations) {
    Channel quats;
    quats.code = 8;
    const float h = std::sqrt(0.5f);
    // Each key is a time followed by x, y, z and w. The second is a quarter turn about z, so frame
    // 5 gives an eighth of a turn.
    quats.quats = {{0, 0, 0, 0, 1}, {10, 0, 0, h, h}};
    Made q(quats);
    A::Quaternion out;
    q.curve->EvaluateRotation(out, 5.0f);
    const A::Quaternion mid = A::Quaternion::slerp({0, 0, 0, 1}, {0, 0, h, h}, 0.5f);
    EXPECT_NEAR(out.z, mid.z, 1e-6f);
    q.curve->EvaluateRotation(out, -1.0f);
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_EQ(q.curve->Evaluate(5.0f), 0.0f);  // a scalar evaluation of a rotation

    Channel noKeys;
    noKeys.code = 8;
    Made empty(noKeys);
    empty.curve->EvaluateRotation(out, 3.0f);
    EXPECT_EQ(out.w, 1.0f);

    Channel rest;
    rest.code = 14;
    Made pose(rest);
    pose.curve->EvaluateRotation(out, 3.0f);
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_EQ(pose.curve->Evaluate(3.0), 0.0f);

    Made scalar(Step({{0, 5}}));
    // The output starts with values that are no identity, so the checks prove that a scalar curve
    // writes the identity instead of leaving the argument untouched.
    out = A::Quaternion(1, 2, 3, 4);
    scalar.curve->EvaluateRotation(out, 0.0f);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_EQ(scalar.curve->EvaluateRandom(1.0f), 0.0f);

    CompressedStream s{true, 0.0f, 1.0f, {{{0, 0x4000}}}};
    Channel cq;
    cq.code = 11, cq.streams = {s, s, s, s};
    Made compressedQuat(cq);
    EXPECT_EQ(compressedQuat.curve->Evaluate(0.0f), 0.0f);
    compressedQuat.curve->EvaluateRotation(out, 0.0f);
    // The tolerance is tight enough to tell 16384/32767, about 0.500015, from the 0.5 that
    // normalising four equal components would give.
    EXPECT_NEAR(out.x, 16384.0f / 32767, 1e-6f);  // not normalised
    EXPECT_NEAR(out.w, 16384.0f / 32767, 1e-6f);
}

TEST(Curve, SetOperationsAndComputeSlopesRebuildKeyValues) {
    // A fade table as the runtime builds one: values at frames through the set operations.
    A::FixedCurve16 fade("fade", 4, false);
    const float values[] = {0.0f, 1.0f, 0.25f, 1.0f};
    const std::uint16_t times[] = {0, 10, 20, 40};
    for (int i = 0; i < 4; ++i) fade.SetValue(i, values[i]), fade.SetTime(i, times[i]);
    fade.SetValue(9, 5.0f);  // past the count: ignored
    fade.ComputeSlopes();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(fade.Evaluate(double(times[i])), values[i]);
        EXPECT_FLOAT_EQ(fade.Evaluate(float(times[i])), values[i]);
    }
    // End slopes are the neighbouring ratios: atan would give 0.1 value per frame at the start.
    EXPECT_EQ(fade.GetSlopeCode(0), std::int16_t(0.1 / (M_PI / 2) * 32767));
    // Slopes that do not fit 16 bits are clamped, NaN gives 0.
    fade.SetSlopeAngle(1, 100.0f);
    EXPECT_EQ(fade.GetSlopeCode(1), 32767);
    // The lower limit is -32767, not -32768, so the codes are symmetric about zero.
    fade.SetSlopeAngle(1, -100.0f);
    EXPECT_EQ(fade.GetSlopeCode(1), -32767);
    fade.SetSlopeAngle(1, kNaN);
    EXPECT_EQ(fade.GetSlopeCode(1), 0);
    A::FixedCurve16 steep("steep", 2, false);
    // Only key 1 is set, and the test relies on key 0 starting at time 0 and value 0. The ratio of
    // 1e6 then exceeds the code range and is clamped.
    steep.SetValue(1, 1e6f), steep.SetTime(1, 1);
    steep.ComputeSlopes();
    EXPECT_EQ(steep.GetSlopeCode(0), 32767);

    A::FixedCurve16 none("none", 0, false);
    // A count of zero still makes one key, so evaluation has something to read and returns 0.
    EXPECT_EQ(none.GetKeyCount(), 1);
    EXPECT_EQ(none.Evaluate(3.0), 0.0f);

    Channel fixed;
    fixed.code = 2, fixed.hermite = {{0, 0, 0, 0}, {10, 0, 0, 0}};
    Made made(fixed);
    // The downcast is unchecked and holds only because the channel has code 2.
    auto* curve = static_cast<A::FixedCurve*>(made.curve);
    curve->SetKey(1, {10, 8, 0, 0});
    curve->SetKey(2, {20, 9, 0, 0});  // ignored
    EXPECT_FLOAT_EQ(curve->Evaluate(10.0), 8.0f);
    // Both slopes are zero, so halfway between the values 0 and 8 the curve is at 4.
    EXPECT_FLOAT_EQ(curve->Evaluate(5.0), 4.0f);
}

Channel RandomChannel(float lowBase, float lowSpread, float highBase, float highSpread, float shortest, float longest,
                      std::uint16_t mode) {
    Channel c;
    c.code = 12;
    // The first number is the same for every test. The others are the base and spread of the lower
    // bound, those of the upper bound, and the shortest and longest hold.
    c.random = {10.0f, lowBase, lowSpread, highBase, highSpread, shortest, longest};
    c.randomMode = mode, c.speedMin = 1, c.speedMax = 3;
    return c;
}

TEST(Curve, RandomCurveWandersWithinItsEnvelope) {
    for (std::uint16_t mode : {0, 2, 20, 22}) {
        SCOPED_TRACE(mode);
        // Seeding inside the loop gives each mode the same random sequence, whatever the previous
        // mode consumed.
        A::SeedCurveRandom(7);
        Made made(RandomChannel(0.0f, 1.0f, 10.0f, 1.0f, 0.0f, 3.0f, mode));
        for (int i = 1; i <= 10000; ++i) {
            const float v = made.curve->EvaluateRandom(float(i) * 0.5f);
            // The spreads of 1 may only narrow the range: the value stays between the two bases, 0
            // and 10, over 5000 frames in half-frame steps.
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 10.0f);
        }
    }
}

TEST(Curve, RandomCurveReusesTheLastStepForAnEarlierTime) {
    A::SeedCurveRandom(3);
    // No hold, a wide range: the position moves by step x speed each call.
    Made made(RandomChannel(0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, -1.0f, 0));
    const float a = made.curve->EvaluateRandom(0.2f);
    const float b = made.curve->EvaluateRandom(0.4f);
    const float c = made.curve->EvaluateRandom(0.1f);  // earlier: moves by the previous step again
    EXPECT_GT(b, a);
    // The time goes from 0.4 back to 0.1, but the position does not retreat by 0.3. It advances by
    // the earlier step of 0.2 once more, so both differences are equal.
    EXPECT_NEAR(c - b, b - a, 1e-3f);
}

TEST(Curve, RandomCurveWithLongestBelowShortestHoldsTheShortest) {
    A::SeedCurveRandom(11);
    // Hold 5 frames: five unit steps leave the position where it started.
    Made made(RandomChannel(0.0f, 0.0f, 1000.0f, 0.0f, 5.0f, 2.0f, 0));
    const float start = made.curve->EvaluateRandom(0.0f);
    // The comparison is exact, since a held position must not move at all. A hold of 2 frames, the
    // longest value, would already fail at frame 3.
    for (int t = 1; t <= 5; ++t) EXPECT_EQ(made.curve->EvaluateRandom(float(t)), start) << t;
    EXPECT_GT(made.curve->EvaluateRandom(6.0f), start);
}

TEST(Curve, SeededGeneratorRepeatsAndStaysFifteenBits) {
    A::SeedCurveRandom(42);
    std::uint32_t first[8];
    for (auto& v : first) v = A::CurveRandom15();
    // Seeding again with the same number must restart the sequence, which keeps the random tests
    // above repeatable.
    A::SeedCurveRandom(42);
    for (auto v : first) EXPECT_EQ(A::CurveRandom15(), v);
    for (int i = 0; i < 1000; ++i) EXPECT_LE(A::CurveRandom15(), 0x7FFFu);
}

}  // namespace
