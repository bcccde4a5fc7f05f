// The shared generation code over a recording host with a seeded generator.
#include <app/common/effect/KaxControl/Controls/Common/Generate.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
using Varn::Kiva::Engine::Vfx::Common::Io::Printer;

// Matrices here hold row vectors: rows 0 to 2 are the axes and row 3 is the translation, which the
// expected numbers of the transform tests rely on.
const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// w is left out, so a position with w = 1 and a direction with w = 0 are measured alike.
float length3Of(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// One sendInput call, with its payload copied so that a test can read it after the call has
// returned.
struct Sent {
    std::int32_t slot;
    std::int32_t input;
    std::vector<float> floats;
};

// Stands in for the effect system: it logs what the generation code asks for and answers from
// plain fields that a test sets beforehand.
class RecordingHost final : public GenerationHost {
public:
    // The fixed seed makes every run draw the same numbers, and lets a test build a second
    // generator in the same state for comparison.
    EffectRandom generator{2024};
    std::int32_t unitsMade = 0;
    bool failCreate = false;
    // Indexed directly by slot, so slots must stay within 0 to 2. Each slot offers one input
    // unless a test raises it.
    std::int32_t inputs[3] = {1, 1, 1};
    std::int32_t kind = 0;
    float cameraScale = 0.0f;
    std::vector<Sent> sent;
    std::vector<const void*> templates;
    // Only its address matters: it is the non-null handle returned for every unit, and the
    // overrides that receive a unit ignore it.
    int unitStorage = 0;
    void* createUnit(const void* unitTemplate) override {
        // Logged before the failure check, so refused attempts leave their template here too,
        // while unitsMade counts successes only.
        templates.push_back(unitTemplate);
        if (failCreate) return nullptr;
        ++unitsMade;
        return &unitStorage;
    }
    std::int32_t inputCount(void*, std::int32_t slot) override { return inputs[slot]; }
    std::int32_t inputKind(void*, std::int32_t, std::int32_t) override { return kind; }
    void sendInput(void*, std::int32_t slot, std::int32_t input, const void* value, std::uint32_t size) override {
        // A 16-byte value becomes 4 floats. The copy below uses the full byte count, so the size
        // has to be a multiple of 4.
        Sent s{slot, input, std::vector<float>(size / 4)};
        std::memcpy(s.floats.data(), value, size);
        sent.push_back(s);
    }
    bool eulerAngles(const Matrix44& m, Vector& angles) override {
        // The clamp keeps rounding from pushing the asin argument outside -1 to 1, which would
        // give NaN. A quarter turn with row 0 = (0, 1, 0) yields atan2(1, 0), about 1.571, as the
        // z angle.
        angles = Vector(std::atan2(m.row[1].z, m.row[2].z), std::asin(std::fmax(-1.0f, std::fmin(1.0f, -m.row[0].z))),
                        std::atan2(m.row[0].y, m.row[0].x), 0);
        return true;
    }
    float cameraVerticalScale() override { return cameraScale; }
    // The same vertex and normal come back on each call, so whatever differs from (1, 2, 3) in a
    // model form's result was done by the form code.
    bool nextVertex(Vector& p, Vector& n) override {
        p = Vector(1, 2, 3, 1);
        n = Vector(0, 1, 0, 0);
        return true;
    }
    EffectRandom& random() override { return generator; }
    const void* work() const override { return nullptr; }
};

// This is a running count, so tests read it before and after a step and compare the difference,
// not the absolute value.
std::int32_t notices(const char* text) { return effect_test::countLines(3, text); }

TEST(GenerateUnitChoice, KindsWeightsAndTheEmptyList) {
    RecordingHost host;
    int a = 0, b = 0;
    GenerateUnitSource single{1, &a, nullptr, 0};
    EXPECT_EQ(pickGenerateUnit(host, single), &a);
    // One entry still takes one draw.
    WeightedUnit one[] = {{1.0f, &b}};
    // Same seed as the host's generator. After one discarded draw here, both streams should give
    // the same next number, which shows that the pick used exactly one draw.
    EffectRandom reference(2024);
    EXPECT_EQ(pickGenerateUnit(host, GenerateUnitSource{2, nullptr, one, 1}), &b);
    reference.Next();
    EXPECT_EQ(host.generator.Next(), reference.Next());
    // Zero weights pick entry 0 (kept: the no-match rule).
    WeightedUnit zeros[] = {{0.0f, &a}, {0.0f, &b}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pickGenerateUnit(host, GenerateUnitSource{2, nullptr, zeros, 2}), &a);
    // Weights 0 and 1 always pick the second.
    WeightedUnit second[] = {{0.0f, &a}, {1.0f, &b}};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pickGenerateUnit(host, GenerateUnitSource{2, nullptr, second, 2}), &b);
    const std::int32_t before = notices("unit list is empty");
    // The list pointer is valid but the length is 0: the length decides, and the result is null
    // plus one notice.
    EXPECT_EQ(pickGenerateUnit(host, GenerateUnitSource{2, nullptr, one, 0}), nullptr);
    EXPECT_EQ(notices("unit list is empty"), before + 1);
    // Kind 3 is neither the single unit nor the weighted list, so the unit pointer is not used
    // even though it is set.
    EXPECT_EQ(pickGenerateUnit(host, GenerateUnitSource{3, &a, nullptr, 0}), nullptr);
}

TEST(GenerateForms, AxisSamplerAndShapes) {
    RecordingHost host;
    for (int i = 0; i < 50; ++i) {
        // The first flag allows positive values and the second negative ones. With neither, the
        // axis gives exactly 0, and with both the range is half open, from -1 up to but not
        // including 1.
        EXPECT_GE(randomAxisValue(host.generator, true, false), 0.0f);
        EXPECT_LE(randomAxisValue(host.generator, false, true), 0.0f);
        EXPECT_EQ(randomAxisValue(host.generator, false, false), 0.0f);
        const float both = randomAxisValue(host.generator, true, true);
        EXPECT_GE(both, -1.0f);
        EXPECT_LT(both, 1.0f);
    }
    // The forms below keep pointers to these vectors, so the vectors must outlive them. Radius and
    // height are read from x.
    Vector radius(2, 0, 0, 0), half(3, 4, 5, 0), height(6, 0, 0, 0);
    Vector p, d;
    // A sphere without axis bits stays at the origin with no direction.
    GenerationForm sphere;
    sphere.type = kFormSphere;
    sphere.radius = &radius;
    ASSERT_TRUE(computeFormPosition(host, sphere, p, d));
    EXPECT_EQ(length3Of(p), 0.0f);
    EXPECT_EQ(length3Of(d), 0.0f);
    // On the surface of a full sphere every point lies at the radius.
    sphere.axisFlags = kAxisSurfaceOnly | 0x7e;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(computeFormPosition(host, sphere, p, d));
        EXPECT_NEAR(length3Of(p), 2.0f, 1e-5f);
        EXPECT_NEAR(length3Of(d), 1.0f, 1e-5f);
    }
    // A box with only x positive: points on the positive x segment, exactly half + u x add on
    // the surface.
    GenerationForm box;
    box.type = kFormBox;
    box.halfSize = &half;
    // This single bit opens positive x only, which is why y and z must be exactly 0 and x must lie
    // between 0 and the half size of 3.
    box.axisFlags = 0x02;
    box.boxAdditions[0] = 0.0f;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(computeFormPosition(host, box, p, d));
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 3.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
    }
    box.axisFlags = 0x02 | kAxisSurfaceOnly;
    ASSERT_TRUE(computeFormPosition(host, box, p, d));
    // With an addition of 0, the surface value is 3 + u x 0, which is 3 for any draw, so an exact
    // comparison is valid.
    EXPECT_EQ(p.x, 3.0f);
    // Cylinder: side points at the full radius, cap points at the full height.
    GenerationForm cylinder;
    cylinder.type = kFormCylinder;
    cylinder.radius = &radius;
    cylinder.halfHeight = &height;
    cylinder.axisFlags = kAxisSurfaceOnly | 0x7e;
    int sides = 0, caps = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(computeFormPosition(host, cylinder, p, d));
        // The cylinder stands along y, so the distance from its axis uses x and z only.
        const float radial = std::sqrt(p.x * p.x + p.z * p.z);
        // Points within 1e-4 of y = 6 or y = -6 count as caps, where any distance up to the radius
        // is fine. The rest must lie on the side, with a direction that has no y part.
        if (std::fabs(std::fabs(p.y) - 6.0f) < 1e-4f) {
            ++caps;
            EXPECT_LE(radial, 2.0f + 1e-5f);
        } else {
            ++sides;
            EXPECT_NEAR(radial, 2.0f, 1e-5f);
            EXPECT_NEAR(d.y, 0.0f, 1e-6f);
        }
    }
    // Without these two checks the loop could pass while one of its branches never ran.
    EXPECT_GT(sides, 0);
    EXPECT_GT(caps, 0);
    // A point on the axis (radius 0) has a zero direction, not NaN.
    Vector none(0, 0, 0, 0);
    cylinder.radius = &none;
    cylinder.axisFlags = 0x08;
    ASSERT_TRUE(computeFormPosition(host, cylinder, p, d));
    EXPECT_FALSE(std::isnan(d.x));
    // NaN never compares equal to 0, so this also covers the y and z parts that the check above
    // does not look at.
    EXPECT_EQ(length3Of(d), 0.0f);
}

TEST(GenerateForms, ScreenScalingUsesBothScales) {
    RecordingHost host;
    GenerationForm none;
    // The model form takes its point from the host's fixed vertex (1, 2, 3), so the expected
    // result is that vertex times k.
    none.type = kFormModel;
    none.screenScaled = 1;
    Vector p, d;
    // A 70-degree camera: k = s35 / s70.
    host.cameraScale = 1.0f / std::tan(70.0f * 3.14159265f / 360.0f);
    ASSERT_TRUE(computeFormPosition(host, none, p, d));
    const float k = screenScale35() / host.cameraScale;
    EXPECT_GT(k, 1.9f);
    EXPECT_LT(k, 2.3f);
    EXPECT_NEAR(p.x, 1.0f * k, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f * k, 1e-5f);
    EXPECT_NEAR(d.y, 1.0f, 1e-6f);  // directions are not scaled
    // A 35-degree camera changes nothing; the point form is never scaled.
    host.cameraScale = screenScale35();
    ASSERT_TRUE(computeFormPosition(host, none, p, d));
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    GenerationForm point;
    point.screenScaled = 1;
    host.cameraScale = 0.5f;
    ASSERT_TRUE(computeFormPosition(host, point, p, d));
    EXPECT_EQ(p.x, 0.0f);
}

TEST(GenerateRecord, TransformModes) {
    GenerationRecord r{};
    r.position = Vector(1, 0, 0, 1);
    r.direction = Vector(0, 1, 0, 0);
    // A quarter turn about z, taking +x to +y and +y to -x, followed by a move of 10 along x.
    const Matrix44 m{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}};
    const Matrix44 parent{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 5, 0, 1}}};
    GenerationRecord world = r;
    transformGenerationRecord(world, 0, m, parent);
    // Mode 0 applies the matrix alone: (1, 0, 0) turns into (0, 1, 0) and then moves to (10, 1,
    // 0).
    EXPECT_FLOAT_EQ(world.position.x, 10.0f);
    EXPECT_FLOAT_EQ(world.position.y, 1.0f);
    EXPECT_FLOAT_EQ(world.position.w, 1.0f);
    // The direction has w = 0, so the translation drops out and (0, 1, 0) only turns into (-1, 0,
    // 0).
    EXPECT_FLOAT_EQ(world.direction.x, -1.0f);
    EXPECT_FLOAT_EQ(world.direction.w, 0.0f);
    GenerationRecord local = r;
    transformGenerationRecord(local, 1, m, parent);
    EXPECT_FLOAT_EQ(local.position.x, 0.0f);
    // Mode 1 goes on to express the result relative to the parent: (10, 1, 0) minus the parent's
    // (10, 5, 0) is (0, -4, 0). The parent has no rotation, so the direction matches mode 0.
    EXPECT_FLOAT_EQ(local.position.y, -4.0f);
    EXPECT_FLOAT_EQ(local.direction.x, -1.0f);
    GenerationRecord kept = r;
    // Mode 2 leaves the record as it was, so x is still 1 and not 10.
    transformGenerationRecord(kept, 2, m, parent);
    EXPECT_EQ(kept.position.x, 1.0f);
}

// The smallest complete setup for generateOne. Its data points into its own members, so a copy
// would still refer to the original object; use it in place and change the members directly.
struct Generation {
    int unitTemplate = 0;
    Vector count{1, 0, 0, 0};
    Vector a{0.25f, 0, 0, 0}, b{0.75f, 0, 0, 0};
    Vector radius{1, 0, 0, 0};
    GenerationData data;
    GenerationTarget target;
    Generation() {
        data.units = GenerateUnitSource{1, &unitTemplate, nullptr, 0};
        data.form.type = kFormSphere;
        data.form.radius = &radius;
        data.form.valueA = &a;
        data.form.valueB = &b;
        data.count = &count;
        target.generating = kIdentity;
        target.parent = kIdentity;
    }
};

TEST(GenerateOne, ProbabilityCountAndReports) {
    Generation g;
    RecordingHost host;
    g.data.probability = 0.0f;
    // A generation skipped by probability still returns true: only the unit count tells it from
    // one that ran.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(generateOne(host, g.data, g.target));
    EXPECT_EQ(host.unitsMade, 0);
    g.data.probability = 1.0f;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(generateOne(host, g.data, g.target));
    EXPECT_EQ(host.unitsMade, 20);
    // The record goes to every placement input, values A and B at its end.
    ASSERT_FALSE(host.sent.empty());
    // The last send is the whole placement record, counted in floats. Indexes 16 and 17 below are
    // therefore byte offsets 64 and 68.
    EXPECT_EQ(host.sent.back().floats.size(), sizeof(GenerationRecord) / 4);
    EXPECT_EQ(host.sent.back().floats[16], 0.25f);
    EXPECT_EQ(host.sent.back().floats[17], 0.75f);

    struct Case {
        float count;
        std::int32_t attempts;
    };
    // The count is cut to a whole number, so 2.9 makes 2 units, and a negative count makes none.
    for (const Case& c : {Case{2.9f, 2}, Case{0.0f, 0}, Case{-3.0f, 0}, Case{1.0f, 1}}) {
        // A fresh host for each case starts unitsMade at 0. Writing g.count.x is enough to change
        // the count, because g.data holds a pointer to it.
        RecordingHost counted;
        g.count.x = c.count;
        EXPECT_TRUE(generateMany(counted, g.data, g.target));
        EXPECT_EQ(counted.unitsMade, c.attempts) << c.count;
    }
    // Failures are reported and ignored by generateMany.
    RecordingHost failing;
    failing.failCreate = true;
    g.count.x = 3;
    const std::int32_t before = notices("can't create unit");
    EXPECT_TRUE(generateMany(failing, g.data, g.target));
    // Each of the three failed attempts prints its own notice, so one failure does not end the
    // loop.
    EXPECT_EQ(notices("can't create unit"), before + 3);
    g.data.units = GenerateUnitSource{1, nullptr, nullptr, 0};
    const std::int32_t missing = notices("can't get generate resource");
    // A single-unit source without a unit makes generateOne itself return false, whereas
    // generateMany above returned true despite its failures.
    EXPECT_FALSE(generateOne(failing, g.data, g.target));
    EXPECT_EQ(notices("can't get generate resource"), missing + 1);
}

TEST(GenerateOne, RotationAndScaleFromTheGeneratingMatrix) {
    Generation g;
    g.data.form.passRotationAndScale = 1;
    // The zero row has no length to divide by, so it is the case where normalising could produce
    // NaN.
    g.target.generating = Matrix44{{{2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 3, 0}, {1, 2, 3, 1}}};  // y scaled to 0
    RecordingHost host;
    host.inputs[1] = 2;
    ASSERT_TRUE(generateOne(host, g.data, g.target));
    std::vector<Sent> rotation, scale;
    // Slot 2 goes to scale and all else, the placement record included, to rotation. That is why
    // rotation inputs are counted separately by slot below.
    for (const Sent& s : host.sent) (s.slot == 1 ? rotation : s.slot == 2 ? scale : rotation).push_back(s);
    ASSERT_EQ(scale.size(), 1u);
    // The scale is the length of each matrix row: 2, 0 and 3.
    EXPECT_EQ(scale[0].floats[0], 2.0f);
    EXPECT_EQ(scale[0].floats[1], 0.0f);
    EXPECT_EQ(scale[0].floats[2], 3.0f);
    // Two rotation inputs plus the placement record; the angles are finite.
    std::int32_t rotations = 0;
    for (const Sent& s : host.sent)
        if (s.slot == 1) {
            ++rotations;
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(s.floats[i]));
        }
    EXPECT_EQ(rotations, 2);
    const Matrix44 n = normalizedRotationMatrix(g.target.generating);
    EXPECT_EQ(n.row[0].x, 1.0f);
    // The zero row stays zero, row 0 shrinks from length 2 to 1, and the translation in row 3 is
    // not normalised.
    EXPECT_EQ(n.row[1].x, 0.0f);
    EXPECT_FALSE(std::isnan(n.row[1].y));
    EXPECT_EQ(n.row[3].x, 1.0f);
}

}  // namespace

namespace {

TEST(GenerateOutline, EachFormDrawsItsShape) {
    // Records the name of each draw call in order and keeps the last geometry. A cylinder stores
    // its bottom and top in the same fields as a box's corners.
    struct Canvas final : GenerationCanvas {
        std::vector<std::string> calls;
        float radius = 0;
        Vector low{}, high{};
        void sphere(const Matrix44&, float r, const float c[4]) override {
            calls.push_back("sphere"), radius = r;
            EXPECT_EQ(c[0], 0.0f);
            EXPECT_EQ(c[3], 1.0f);
        }
        void box(const Vector& lo, const Vector& hi, const Matrix44&, const float[4]) override {
            calls.push_back("box"), low = lo, high = hi;
        }
        void cylinder(const Vector& bottom, const Vector& top, float r, const float[4]) override {
            calls.push_back("cylinder"), low = bottom, high = top, radius = r;
        }
        void model(const Matrix44&) override { calls.push_back("model"); }
    };
    Vector radius(2, 0, 0, 0), half(1, 2, 3, 0), height(4, 0, 0, 0);
    const Matrix44 moved{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 10, 0, 1}}};
    GenerationForm form;
    form.radius = &radius;
    form.halfSize = &half;
    form.halfHeight = &height;
    Canvas c;
    form.type = kFormSphere;
    debugDrawGenerationForm(form, moved, false, c);
    EXPECT_EQ(c.radius, 2.0f);
    form.type = kFormBox;
    debugDrawGenerationForm(form, moved, false, c);
    // The box corners are plus and minus the half size, still untransformed, because the matrix is
    // passed beside them: y is 2 here, not 12.
    EXPECT_EQ(c.low.z, -3.0f);
    EXPECT_EQ(c.high.y, 2.0f);
    form.type = kFormCylinder;
    debugDrawGenerationForm(form, moved, false, c);
    // The cylinder call takes no matrix, so its ends arrive already moved: 10 - 4 = 6 and 10 + 4 =
    // 14.
    EXPECT_EQ(c.low.y, 6.0f);
    EXPECT_EQ(c.high.y, 14.0f);
    form.type = kFormModel;
    debugDrawGenerationForm(form, moved, false, c);
    debugDrawGenerationForm(form, moved, true, c);
    form.type = kFormPoint;
    debugDrawGenerationForm(form, moved, true, c);
    // Six calls leave four entries: only one of the two model calls draws, and the point form adds
    // nothing.
    EXPECT_EQ(c.calls, (std::vector<std::string>{"sphere", "box", "cylinder", "model"}));
}

}  // namespace

namespace {

TEST(GenerateShell, PointsOnTheShellScaledAndTurned) {
    EffectRandom random(77);
    ShellForm form;
    form.radiusBase = 3.0f;
    for (int i = 0; i < 50; ++i) {
        const Vector p = randomShellPosition(random, form);
        EXPECT_NEAR(length3Of(p), 3.0f, 1e-4f);
        EXPECT_EQ(p.w, 1.0f);
    }
    form.radiusRange = 1.0f;
    for (int i = 0; i < 50; ++i) {
        const float r = length3Of(randomShellPosition(random, form));
        // The range spreads the radius to both sides of the base: 3 - 1 = 2 up to 3 + 1 = 4.
        EXPECT_GE(r, 2.0f - 1e-4f);
        EXPECT_LE(r, 4.0f + 1e-4f);
    }
    // Flattened on z, then turned a quarter about x: the points lie in the plane y = 0.
    form.radiusRange = 0.0f;
    form.scale = Vector(1, 1, 0, 1);
    // Flattening comes first: with z = 0, the turn carries y into z and leaves y times cos(90°),
    // which is 0 up to rounding. Turning first would leave points with y other than 0.
    form.rotation = Vector(1.5707963f, 0, 0, 0);
    for (int i = 0; i < 50; ++i) {
        const Vector p = randomShellPosition(random, form);
        EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    }
}

}  // namespace
