// The mass generators' shared steps: emission along the emitter's path, form sampling, the
// three motions, the drawing jitter, the resource checks and the curve and bounds helpers.
#include <app/common/effect/KaxControl/Controls/Common/HermiteCurve.h>
#include <app/common/effect/KaxControl/Controls/Common/MassGeneration.h>

#include "ParticleDrawDoubles.h"
#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;

// The tests build placements from this by changing row 3 alone, the translation row, as points are
// row vectors here: with row 3 at (1, 0, 0, 1) the point (1, 2, 2) moves to (2, 2, 2).
Matrix44 identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}
// Leaves w out, so it serves points with w 1 and directions with w 0 alike.
float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Stands in for a particle array: it records where emissions land and can be made to refuse them.
// With the default room no test here fills it.
struct Emissions {
    std::vector<Vector> origins;
    std::int32_t room = 1 << 30;
    // Static so it can be passed as a plain function pointer, with the object handed back through
    // self. Returning false is how a full array is signalled.
    static bool take(void* self, const Vector& origin) {
        auto* e = static_cast<Emissions*>(self);
        if (e->room <= 0) return false;
        --e->room;
        e->origins.push_back(origin);
        return true;
    }
};

TEST(MassGenerationTest, EmissionByDistance) {
    EffectRandom random(3);
    DistanceEmission settings;
    settings.count = 2;
    settings.nextBase = 1.0f;
    DistanceEmitterState state;
    Emissions e;
    // A still emitter emits nothing.
    EXPECT_EQ(emitByDistance(state, settings, Vector(0, 0, 0, 1), random, Emissions::take, &e), 0);
    // A jump of ten intervals emits ten times, evenly along it.
    EXPECT_EQ(emitByDistance(state, settings, Vector(10, 0, 0, 1), random, Emissions::take, &e), 20);
    // Ten intervals of 1 with two particles each; both particles of a pair share one origin.
    ASSERT_EQ(e.origins.size(), 20u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(e.origins[2 * i].x, static_cast<float>(i + 1));
        EXPECT_FLOAT_EQ(e.origins[2 * i + 1].x, static_cast<float>(i + 1));
    }
    // The whole jump was used up, so nothing is owed to the next frame.
    EXPECT_NEAR(state.accumulated, 0.0f, 1e-5f);
    // Half an interval carries over to the next frame.
    e.origins.clear();
    EXPECT_EQ(emitByDistance(state, settings, Vector(10.5f, 0, 0, 1), random, Emissions::take, &e), 0);
    // The carried 0.5 plus this move of 1 makes 1.5, enough for one interval of two particles. It
    // completes halfway through the move, at x 11, and 0.5 stays over again.
    EXPECT_EQ(emitByDistance(state, settings, Vector(11.5f, 0, 0, 1), random, Emissions::take, &e), 2);
    EXPECT_FLOAT_EQ(e.origins[0].x, 11.0f);
    // A position that is not a number starts over from the origin.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(emitByDistance(state, settings, Vector(nan, 0, 0, 1), random, Emissions::take, &e), 0);
    // The half interval carried so far is dropped as well. A NaN kept in either field would spread
    // into every later distance.
    EXPECT_EQ(state.accumulated, 0.0f);
    EXPECT_EQ(state.previous.x, 0.0f);
    // The next distance is never below 0.001.
    DistanceEmission tiny;
    tiny.nextBase = -5.0f;
    // Without a lower limit, a distance of zero or less would never use up the path and the
    // emission loop could not end.
    EXPECT_FLOAT_EQ(nextEmissionDistance(tiny, random), 0.001f);
}

TEST(MassGenerationTest, FullArrayDropsOnlyALongBacklog) {
    // With a full array the move of 5 loses the one interval whose emission was refused, 5 - 1 =
    // 4, and keeps the rest for later. After a move of 2000 the rest is thrown away instead,
    // leaving a value just below zero.
    struct Case {
        float jump;
        float left;
    } cases[] = {{5.0f, 4.0f}, {2000.0f, -0.00001f}};
    for (const Case& c : cases) {
        EffectRandom random(3);
        DistanceEmission settings;
        settings.count = 1;
        settings.nextBase = 1.0f;
        DistanceEmitterState state;
        Emissions full;
        // Every call to take is refused from the start.
        full.room = 0;
        emitByDistance(state, settings, Vector(0, 0, 0, 1), random, Emissions::take, &full);
        EXPECT_EQ(emitByDistance(state, settings, Vector(c.jump, 0, 0, 1), random, Emissions::take, &full), 0);
        EXPECT_FLOAT_EQ(state.accumulated, c.left) << c.jump;
    }
}

TEST(MassGenerationTest, FormSampling) {
    EffectRandom random(11);
    // An empty vertex source: sphere, box and cylinder are sampled from their settings alone.
    const ManyFormSource none;
    ManyFormSettings sphere;
    sphere.type = kManyFormSphere;
    sphere.radiusBase = 2.0f;
    // The points below still lie exactly 2 from the centre, so the offset must go into the
    // direction before it is brought to the radius. It tilts the spread downwards without moving
    // the sphere.
    sphere.offset[1] = -0.3f;
    bool below = false;
    for (int i = 0; i < 500; ++i) {
        ParticleHeader p;
        sampleManyForm(sphere, identity(), nullptr, none, random, p);
        EXPECT_NEAR(length3(p.position), 2.0f, 1e-4f);
        EXPECT_NEAR(length3(p.velocity), 1.0f, 1e-4f);
        // The velocity is a direction: with w 0 a matrix turns it but does not translate it.
        EXPECT_EQ(p.velocity.w, 0.0f);
        below = below || p.position.y < 0.0f;
    }
    // Proves that points below the centre do occur without the flag, so the half-sphere check that
    // follows means something.
    EXPECT_TRUE(below);
    // The upper half: the offset goes in before y is made non-negative.
    sphere.flags = 1;
    for (int i = 0; i < 500; ++i) {
        ParticleHeader p;
        sampleManyForm(sphere, identity(), nullptr, none, random, p);
        // The order matters for a direction whose y is 0.1: made non-negative first and offset
        // afterwards it would end at -0.2, below the plane.
        ASSERT_GE(p.position.y, 0.0f);
    }

    ManyFormSettings box;
    box.type = kManyFormBox;
    box.size[0] = box.size[1] = box.size[2] = 2.0f;
    box.topScale = 1.0f;
    box.bottomScale = 0.0f;
    for (int i = 0; i < 500; ++i) {
        ParticleHeader p;
        sampleManyForm(box, identity(), nullptr, none, random, p);
        // The half width allowed at this height. With a bottom scale of 0 and a top scale of 1 the
        // box narrows to a point: y -1 gives 0, y 0 gives 0.5 and y 1 gives the full 1.
        const float taper = p.position.y / 2.0f + 0.5f;  // 0 at the bottom face, 1 at the top
        ASSERT_LE(std::fabs(p.position.x), taper + 1e-5f);
        ASSERT_LE(std::fabs(p.position.z), taper + 1e-5f);
        // Points lie on the surface, not inside: each must touch the top or bottom, or one of the
        // slanted sides at the width of its own height.
        const bool onFace = std::fabs(std::fabs(p.position.y) - 1.0f) < 1e-6f ||
                            std::fabs(std::fabs(p.position.x) - taper) < 1e-5f ||
                            std::fabs(std::fabs(p.position.z) - taper) < 1e-5f;
        ASSERT_TRUE(onFace);
    }

    ManyFormSettings cylinder;
    cylinder.type = kManyFormCylinder;
    cylinder.radialBase = 1.0f;
    cylinder.topRadius = cylinder.bottomRadius = 1.5f;
    cylinder.height = 3.0f;
    Matrix44 up = identity();
    // Lifts the base to y 10, so the height of 3 covers 10 up to 13. The upper end is excluded
    // below, the lower one is not.
    up.row[3] = Vector(0, 10, 0, 1);
    for (int i = 0; i < 200; ++i) {
        ParticleHeader p;
        sampleManyForm(cylinder, up, nullptr, none, random, p);
        // Equal top and bottom radii make the wall straight, so the distance from the axis does
        // not depend on the height.
        EXPECT_NEAR(std::hypot(p.position.x, p.position.z), 1.5f, 1e-4f);
        EXPECT_GE(p.position.y, 10.0f);
        EXPECT_LT(p.position.y, 13.0f);
    }
}

// A vertex source with a single fixed point; returning true tells the sampler that a vertex was
// found.
bool vertexAt122(void*, Vector& v) {
    v = Vector(1, 2, 2, 1);
    return true;
}
bool vertexAtOrigin(void*, Vector& v) {
    v = Vector(0, 0, 0, 1);
    return true;
}

TEST(MassGenerationTest, ModelFormDirectionsAndAttachedEmitters) {
    EffectRandom random(1);
    ManyFormSettings model;
    model.type = kManyFormModel;
    Matrix44 moved = identity();
    moved.row[3] = Vector(1, 0, 0, 1);
    ParticleHeader p;
    sampleManyForm(model, moved, nullptr, ManyFormSource{vertexAt122, nullptr}, random, p);
    EXPECT_FLOAT_EQ(p.position.x, 2.0f);
    // The direction is taken from the moved position (2, 2, 2), with length sqrt(12), not from the
    // vertex itself, which would give 1/3 on x.
    EXPECT_NEAR(p.velocity.x, 2.0f / std::sqrt(12.0f), 1e-6f);
    // A vertex at the origin has no direction of its own: it points up.
    sampleManyForm(model, identity(), nullptr, ManyFormSource{vertexAtOrigin, nullptr}, random, p);
    EXPECT_EQ(p.velocity.y, 1.0f);
    EXPECT_EQ(p.velocity.w, 0.0f);
    // Without a vertex, or with an unknown type, the particle starts at the origin pointing up.
    sampleManyForm(model, identity(), nullptr, ManyFormSource{}, random, p);
    EXPECT_EQ(p.position.x, 0.0f);
    EXPECT_EQ(p.velocity.y, 1.0f);
    // Attached: in the emitter's space.
    Matrix44 emitter = identity();
    emitter.row[3] = Vector(10, 0, 0, 1);
    sampleManyForm(model, moved, &emitter, ManyFormSource{vertexAt122, nullptr}, random, p);
    // The placement moves the vertex to x 2, and the emitter at x 10 is then taken off: 2 - 10 =
    // -8. The result stays a point with w 1.
    EXPECT_FLOAT_EQ(p.position.x, -8.0f);
    EXPECT_FLOAT_EQ(p.position.w, 1.0f);
}

TEST(MassGenerationTest, EmissionMotionLimitsAndFactors) {
    EffectRandom random(9);
    // An axis limit of 2 with an acceleration, half a unit a step: within [-1, 1]; an axis
    // without acceleration is never clamped.
    EmissionMotionSettings s;
    // 10 * 0.5 would add 5 in the first step alone, so the limit is what holds the value. It is
    // scaled by the step as well: 2 * 0.5 = 1. The y axis has the same limit but no acceleration,
    // so its speed of 5 must pass untouched.
    s.axisAccelerationBase[0] = 10.0f;
    s.axisVelocityBase[1] = 5.0f;
    s.axisLimit[0] = s.axisLimit[1] = 2.0f;
    ParticleHeader p{Vector(0, 0, 0, 1), Vector(0, 1, 0, 0)};
    EmissionMotionState state;
    startEmissionMotion(s, ManyEmitter{}, random, p, state);
    for (int i = 0; i < 6; ++i) {
        stepEmissionMotion(s, 2500, p, state);
        EXPECT_LE(std::fabs(state.axisVelocity.x), 1.0f + 1e-6f);
        EXPECT_FLOAT_EQ(state.axisVelocity.y, 5.0f);
    }

    struct Case {
        float factor;
        // With a factor of 0.5 the first step halves 2 to 1, and the next halving comes only on
        // the fourth step: the factor does not apply on every call.
        std::vector<float> speeds;  // the particle's speed after each half-unit step
    } cases[] = {
        {1.0f, {2, 2, 2, 2, 2}},
        {0.5f, {1, 1, 1, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        EmissionMotionSettings m;
        m.speedBase = 2.0f;
        m.factorBase = c.factor;
        ParticleHeader q{Vector(0, 0, 0, 1), Vector(1, 0, 0, 0)};
        EmissionMotionState st;
        startEmissionMotion(m, ManyEmitter{}, random, q, st);
        EXPECT_FLOAT_EQ(q.velocity.x, 2.0f);
        // A factor of 1 moves the particle through the axis velocity the velocity was added to.
        EXPECT_FLOAT_EQ(st.axisVelocity.x, c.factor == 1.0f ? 2.0f : 0.0f);
        float x = 0.0f;
        for (std::size_t i = 0; i < c.speeds.size(); ++i) {
            stepEmissionMotion(m, 2500, q, st);
            EXPECT_FLOAT_EQ(q.velocity.x, c.speeds[i]) << c.factor << " " << i;
            // The position follows the axis velocity for a factor of 1 and the particle's own
            // velocity otherwise, never both: each step adds 2 * 0.5 = 1 in the first case, and
            // 0.5, 0.5, 0.5, 0.25, 0.25 in the second.
            x += (c.factor == 1.0f ? 2.0f : c.speeds[i]) * 0.5f;
            EXPECT_FLOAT_EQ(q.position.x, x) << c.factor << " " << i;
        }
        // A step of no time must leave the particle where it is.
        stepEmissionMotion(m, 0, q, st);
        EXPECT_FLOAT_EQ(q.position.x, x);
    }
    // The emitter's velocity is inherited when asked.
    EmissionMotionSettings inherit;
    // 1 passes on the emitter's full velocity, which is added to the particle's own: its direction
    // has no y part, so the 3 comes from the emitter alone.
    inherit.inherit = 1.0f;
    ParticleHeader r{Vector(0, 0, 0, 1), Vector(1, 0, 0, 0)};
    EmissionMotionState rs;
    ManyEmitter moving;
    moving.velocity = Vector(0, 3, 0, 0);
    startEmissionMotion(inherit, moving, random, r, rs);
    EXPECT_FLOAT_EQ(r.velocity.y, 3.0f);
}

TEST(MassGenerationTest, EmissionMotionAxisValuesAndBlock) {
    EffectRandom random(4);
    EmissionMotionSettings s;
    s.axisVelocityBase[2] = 1.0f;
    s.axisVelocityRange[2] = 4.0f;
    bool both = false, negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        ParticleHeader p{Vector(0, 0, 0, 1), Vector(0, 0, 0, 0)};
        EmissionMotionState st;
        startEmissionMotion(s, ManyEmitter{}, random, p, st);
        // The range is a full width around the base: 1 with a range of 4 gives values from -1 to
        // 3.
        ASSERT_LE(std::fabs(st.axisVelocity.z - 1.0f), 2.0f);
        // Values below 0 and above 2 must both turn up in 200 draws, which a range applied to one
        // side only, or halved once too often, would not give.
        negative = negative || st.axisVelocity.z < 0.0f;
        positive = positive || st.axisVelocity.z > 2.0f;
    }
    both = negative && positive;
    EXPECT_TRUE(both);
    std::uint8_t block[88] = {};
    const float speed = 7.0f, limit = 2.5f;
    std::memcpy(block + 12, &speed, 4);
    // Byte 68 is the second axis limit, one float after the first at 64, so this also checks the
    // start and order of the array.
    std::memcpy(block + 68, &limit, 4);
    block[84] = 1;
    EmissionMotionSettings read;
    // One byte short of the block is refused, although the last field tested sits at byte 84.
    EXPECT_FALSE(readEmissionMotion(block, 87, read));
    ASSERT_TRUE(readEmissionMotion(block, 88, read));
    EXPECT_EQ(read.speedBase, 7.0f);
    EXPECT_EQ(read.axisLimit[1], 2.5f);
    EXPECT_EQ(read.curveKind, 1);
}

TEST(MassGenerationTest, RotationMotions) {
    EffectRandom random(2);
    // A quarter turn in radians. Speeds are per time unit of 5000, so a single step carries (1, 0,
    // 0) to (0, 0, -1).
    const float quarter = 1.5707964f;
    CylinderRotationSettings cylinder;
    cylinder.angularSpeed[1] = quarter;
    Matrix44 emitterMatrix = identity();
    emitterMatrix.row[3] = Vector(5, 0, 0, 1);
    ManyEmitter attached;
    // The settings hold a pointer to the matrix, so emitterMatrix has to outlive the steps below.
    attached.attached = &emitterMatrix;
    struct Case {
        const ManyEmitter* emitter;
        // The second case is the first one shifted by the emitter's 5: the particle turns about
        // the emitter, not about the world's origin, and the radius stays 1.
        Vector start, end;
    } cases[] = {
        {nullptr, Vector(1, 0, 0, 1), Vector(0, 0, -1, 1)},
        {&attached, Vector(6, 0, 0, 1), Vector(5, 0, -1, 1)},
    };
    for (const Case& c : cases) {
        ParticleHeader p{c.start, Vector(0, 0, 0, 0)};
        CylinderRotationState st;
        startCylinderRotation(cylinder, c.emitter ? *c.emitter : ManyEmitter{}, random, p, st);
        // Starting the motion only prepares its state; the particle must not jump before the first
        // step.
        EXPECT_NEAR(p.position.x, c.start.x, 1e-6f);
        stepCylinderRotation(cylinder, 5000, p, st);
        EXPECT_NEAR(p.position.x, c.end.x, 1e-5f);
        EXPECT_NEAR(p.position.y, c.end.y, 1e-5f);
        EXPECT_NEAR(p.position.z, c.end.z, 1e-5f);
    }
    // The sphere spins about y and rises.
    SphereRotationSettings sphere;
    sphere.spinBase = quarter;
    sphere.riseBase = 1.0f;
    ParticleHeader p{Vector(1, 0, 0, 1), Vector(0, 0, 0, 0)};
    SphereRotationState st;
    startSphereRotation(sphere, ManyEmitter{}, random, p, st);
    // One time unit combines the same quarter turn with a rise of 1.
    stepSphereRotation(sphere, 5000, p, st);
    EXPECT_NEAR(p.position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(p.position.z, -1.0f, 1e-5f);
}

TEST(MassGenerationTest, DrawingJitter) {
    EffectRandom random(8);
    // Entry 1 alone has sign kind 1 twice, entry 2 has it once and entry 0 not at all. That is
    // what ties both mirror bits to resource 1 below.
    const ManyDrawEntry entries[3] = {{0, 0, 4, 0, {0, 0}, 1.0f}, {2, 0, 4, 0, {1, 1}, 1.0f}, {1, 0, 4, 0, {1, 0}, 1.0f}};
    ManyDrawSettings s;
    s.kind = kManyDrawTextureList;
    s.entries = entries;
    s.entryCount = 3;
    s.present = true;
    s.lifeFrames = 10;
    // Added in whole frames: 10 plus 0 to 5 frames gives 50000 to 75000 ticks in steps of 5000.
    s.lifeRandomFrames = 5;
    s.animate = true;
    s.speedRange[0] = 1.0f;
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 100; ++i) {
        ManyDrawJitter j;
        initDrawJitter(s, random, j);
        ASSERT_GE(j.resource, 0);
        ASSERT_LT(j.resource, 3);
        ++seen[static_cast<std::size_t>(j.resource)];
        ASSERT_GE(j.life, 50000);
        ASSERT_LE(j.life, 75000);
        ASSERT_EQ(j.life % 5000, 0);
        ASSERT_EQ(j.animationTime, entries[j.resource].startFrame * 5000);
        // Sign kind 1 always mirrors.
        ASSERT_EQ((j.flags & 3) == 3, j.resource == 1);
        // -128 must not occur: the jitter is divided by 127, so it would turn slightly faster than
        // the range allows.
        for (int k = 0; k < 3; ++k) ASSERT_GE(j.rotation[k], -127);
    }
    // The product is zero if any entry was never picked in the 100 draws.
    EXPECT_GT(seen[0] * seen[1] * seen[2], 0);
    // -1 switches the random part off and leaves the base of 10 frames. This fixed life is what
    // the last step of the test relies on.
    s.lifeRandomFrames = -1;
    ManyDrawJitter j;
    initDrawJitter(s, random, j);
    EXPECT_EQ(j.life, 50000);
    // Rotation speed: base plus range times jitter / 127 a time unit.
    j.rotation[0] = 127;
    j.angles[0] = 0.0f;
    j.resource = 0;
    j.animationTime = 0;
    EXPECT_TRUE(stepDrawJitter(s, j, 0, 5000));
    // 0 + 1.0 * 127 / 127 over one time unit gives 1.
    EXPECT_NEAR(j.angles[0], 1.0f, 1e-6f);
    j.rotation[0] = -127;
    EXPECT_TRUE(stepDrawJitter(s, j, 5000, 10000));
    // Two time units backwards at full speed: 1 - 2 = -1.
    EXPECT_NEAR(j.angles[0], -1.0f, 1e-6f);
    EXPECT_EQ(j.animationTime, 15000);  // frame 3 of 4
    EXPECT_TRUE(stepDrawJitter(s, j, 15000, 5000));
    // 15000 + 5000 = 20000 is the full length of the entry's 4 frames, so the animation starts
    // over at 0.
    EXPECT_EQ(j.animationTime, 0);  // wrapped
    // The age has reached the life of 50000, so the step returns false and leaves bit 4 set as the
    // mark of a finished particle.
    EXPECT_FALSE(stepDrawJitter(s, j, 50000, 5000));
    EXPECT_EQ(j.flags & 4, 4);
}

TEST(MassGenerationTest, ResourceChecks) {
    // Eight entries back the largest count tried; the smaller counts use the front of the same
    // array.
    const ManyDrawEntry entries[8] = {};
    struct Case {
        std::uint8_t kind;
        std::int32_t count;
        bool present;
        bool refused;
        const char* report;
    } cases[] = {
        {0, 1, true, true, "対応していないリそースタイプです"},
        {5, 1, true, true, "対応していないリそースタイプです"},
        {kManyDrawTextureList, 8, true, true, "ランダムVAnmの最大登録数を超えています"},
        {kManyDrawTextureList, 7, true, false, nullptr},
        {kManyDrawModelList, 0, true, true, "モデルかVAnmが選択されていません。"},
        {kManyDrawTextureList, 0, true, true, "モデルかVAnmが選択されていません。"},
        {kManyDrawModel, 1, false, true, "モデルかVAnmが選択されていません。"},
        {kManyDrawModel, 1, true, false, nullptr},
    };
    // Seven entries are the most a list may have. For the list kinds an entry count of 0 is
    // refused even when present is set, while the single model is judged by present. The reports
    // are matched by their text, so the strings have to stay exactly as they are.
    for (const Case& c : cases) {
        ManyDrawSettings s;
        s.kind = c.kind;
        s.entries = entries;
        s.entryCount = c.count;
        s.present = c.present;
        const std::int32_t before = c.report ? effect_test::countLines(kReportNotice, c.report) : 0;
        // True means refused, the opposite of the construct functions' result.
        EXPECT_EQ(checkManyDrawResource(nullptr, s), c.refused) << int(c.kind) << " " << c.count;
        if (c.report) {
            EXPECT_EQ(effect_test::countLines(kReportNotice, c.report), before + 1) << c.report;
        }
    }
    // An empty list draws index 0 without dividing by its size.
    ManyDrawSettings empty;
    empty.kind = kManyDrawModelList;
    EffectRandom random(1);
    ManyDrawJitter j;
    initDrawJitter(empty, random, j);
    EXPECT_EQ(j.resource, 0);
}

TEST(MassGenerationTest, CurvesAndBounds) {
    const Vector p0(1, -2, 0, 1), m0(3, 0, 1, 0), m1(-1, 2, 0, 0), p1(4, 5, -6, 1);
    // Mind the argument order: the coefficients take both tangents between the two points, while
    // hermiteInterpolate takes the points first.
    const HermiteCoefficients h = hermiteCoefficients(p0, m0, m1, p1);
    const Vector offset(10, 20, 30, 1);
    for (float s : {0.0f, 0.25f, 0.5f, 1.0f}) {
        // Highest power first, with the constant term last. The powers are worked out once and can
        // serve several curves.
        const float powers[4] = {s * s * s, s * s, s, 1.0f};
        const Vector v = evaluateHermiteCoefficients(h, powers, offset);
        // Both ways of evaluating must agree at the ends and in between; only the coefficient form
        // adds the offset itself.
        const Vector expected = hermiteInterpolate(p0, p1, m0, m1, s);
        EXPECT_NEAR(v.x, expected.x + 10, 1e-4f) << s;
        EXPECT_NEAR(v.y, expected.y + 20, 1e-4f) << s;
        EXPECT_NEAR(v.z, expected.z + 30, 1e-4f) << s;
    }
    const ControlBounds cube = makeCubeBounds(2.0f);
    EXPECT_EQ(cube.minimum.x, -2.0f);
    EXPECT_EQ(cube.maximum.z, 2.0f);
    EXPECT_EQ(cube.maximum.w, 1.0f);
    const ControlBounds b = particleBounds(Vector(1, -5, 2, 0), Vector(0, 1, 0, 0), 0.5f, 0.5f, 2.0f);
    // x is only 1, yet the maximum is 6, matching the -6 on y: the box has one half size for both
    // axes instead of following each coordinate.
    EXPECT_EQ(b.maximum.x, 6.0f);
    EXPECT_EQ(b.minimum.y, -6.0f);
    // The w values 9 and 7 must not turn up in the pair, which keeps three floats of each vector.
    const VectorPair pair = makeVectorPair(Vector(1, 2, 3, 9), Vector(-4, 5, -6, 7));
    const float expected[6] = {1, 2, 3, -4, 5, -6};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pair.first[i], expected[i]) << i;
        EXPECT_EQ(pair.second[i], expected[3 + i]) << i;
    }
}

// Counts through the context pointer, so the test can see for how many particles the emission ran
// the callback.
void countNew(void* context, ParticleHeader&) { ++*static_cast<int*>(context); }

TEST(MassGenerationTest, EmissionFillsTheArrayAndStartsMotions) {
    particle_test::HeapMemory memory;
    // Room for four particles, with 48 bytes behind each header for the state of the motion.
    LinkArray* array = createLinkArray(memory, 4, sizeof(ParticleHeader) + 48);
    ASSERT_NE(array, nullptr);
    EffectRandom random(6);
    ManyFormSettings form;
    form.type = kManyFormSphere;
    form.radiusBase = 1.0f;
    ManyMotionSettings motion;
    motion.type = kManyMotionEmission;
    motion.emission.speedBase = 3.0f;
    int created = 0;
    ManyEmission emission;
    emission.array = array;
    emission.form = &form;
    emission.formMatrix = identity();
    emission.motion = &motion;
    emission.onNew = countNew;
    emission.newContext = &created;
    // A full array ends the emission quietly.
    EXPECT_EQ(emitParticles(emission, 6, random), 4);
    EXPECT_EQ(array->usedTotal(), 4);
    // The callback ran for the four particles that got a place, not for the two requests that
    // found the array full.
    EXPECT_EQ(created, 4);
    EXPECT_EQ(emitParticles(emission, 1, random), 0);
    // The used particles are linked by index and a negative index ends the list. The array owns
    // the items, so p is a reference into it.
    for (std::int32_t i = firstParticle(*array); i >= 0; i = nextParticle(*array, i)) {
        auto& p = *static_cast<ParticleHeader*>(array->item(i));
        EXPECT_NEAR(length3(p.position), 1.0f, 1e-4f);
        // The form leaves a unit direction, and starting the motion multiplies it by the speed of
        // 3.
        EXPECT_NEAR(length3(p.velocity), 3.0f, 1e-4f);
        // Copied because the step changes the particle in place.
        const Vector start = p.position, v = p.velocity;
        // A factor of 1: the particle moves through its axis velocity, a time unit a step.
        stepParticleMotion(motion, 5000, p);
        EXPECT_NEAR(p.position.x, start.x + v.x, 1e-5f);
        EXPECT_NEAR(p.position.z, start.z + v.z, 1e-5f);
    }
    destroyLinkArray(memory, array);
    EXPECT_EQ(memory.live, 0);
}

TEST(MassGenerationTest, DistanceEmissionPlacesFormsAlongTheMove) {
    particle_test::HeapMemory memory;
    LinkArray* array = createLinkArray(memory, 16, sizeof(ParticleHeader) + 48);
    ASSERT_NE(array, nullptr);
    EffectRandom random(6);
    ManyFormSettings point;
    point.type = kManyFormSphere;  // radius 0: at the placement's origin
    ManyEmission emission;
    emission.array = array;
    emission.form = &point;
    emission.formMatrix = identity();
    DistanceEmission settings;
    settings.count = 1;
    settings.nextBase = 1.0f;
    DistanceEmitterState state;
    // The path starts here, so the move to z 5 covers five intervals of 1 with one particle each,
    // well within the array's 16 places.
    state.previous = Vector(0, 0, 0, 1);
    EXPECT_EQ(emitParticlesByDistance(emission, state, settings, Vector(0, 0, 5, 1), random), 5);
    std::vector<float> zs;
    for (std::int32_t i = firstParticle(*array); i >= 0; i = nextParticle(*array, i))
        zs.push_back(static_cast<ParticleHeader*>(array->item(i))->position.z);
    // The list need not follow the order of emission. After sorting, exact comparison works, as
    // each origin falls on a whole number.
    std::sort(zs.begin(), zs.end());
    EXPECT_EQ(zs, (std::vector<float>{1, 2, 3, 4, 5}));
    destroyLinkArray(memory, array);
}

}  // namespace
