// The object draw over recording object operations: weighted group choice, per-object
// animation states, age order, camera-facing and particle matrices, and the refusals of
// damaged or oversized data in Construct.
#include "ParticleDrawDoubles.h"

#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawObject.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace {

using namespace particle_test;
namespace Object = vireo::effect::KaxControl::Controls::ManyGenerateDrawObject;

// Ticks in one frame. calc takes its time step in ticks and the recorded ages are in ticks too, so
// a duration of 10 frames is stored as 50000, and ages are divided by this constant before they
// are compared in frames.
constexpr std::int32_t kFrame = 5000;
const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// One group to be: an id for each object the group holds, and a raw weight that construct later
// divides by the sum over all groups.
struct GroupSpec {
    std::vector<std::uint8_t> ids;
    float weight;
};

// One effect image: the parameter block at 0, the group records at 32, the descriptions after.
struct ObjectImage {
    std::vector<std::uint8_t> bytes;
    ImageSpan span() const { return ImageSpan{bytes.data(), static_cast<std::uint32_t>(bytes.size())}; }
};

// Ids are counted first, so the byte vector gets its final size once and the pointer b stays valid
// while records and descriptions are written. With two groups of one object each, the records sit
// at 32 and 44, the descriptions start at 32 + 24 = 56 and the image ends at 56 + 2 *
// kObjectDescriptionSize. Tests that patch single bytes repeat these sums, so a change of layout
// here has to be carried to them.
ObjectImage buildImage(const std::vector<GroupSpec>& groups, std::int32_t maxCount, std::uint8_t space,
                       std::uint8_t sortMode, float durationFrames = 10.0f) {
    ObjectImage image;
    std::size_t descriptions = 0;
    for (const GroupSpec& g : groups) descriptions += g.ids.size();
    image.bytes.assign(32 + 12 * groups.size() + kObjectDescriptionSize * descriptions, 0);
    std::uint8_t* b = image.bytes.data();
    // Only x is non-zero, so the offset test can tell successive particles apart by offset[0]
    // alone.
    const float step[3] = {1.0f, 0, 0};
    std::memcpy(b, step, 12);
    std::memcpy(b + 12, &maxCount, 4);
    const std::uint32_t groupsOffset = 32;
    const auto groupCount = static_cast<std::int32_t>(groups.size());
    std::memcpy(b + 16, &groupsOffset, 4);
    std::memcpy(b + 20, &groupCount, 4);
    b[24] = space;
    b[25] = sortMode;
    // Counts from the start of the image, not from the group record, and runs on through all
    // groups, so each group's descriptions follow directly on those of the group before.
    std::uint32_t at = static_cast<std::uint32_t>(32 + 12 * groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::uint8_t* record = b + 32 + 12 * g;
        const auto count = static_cast<std::int32_t>(groups[g].ids.size());
        std::memcpy(record, &at, 4);
        std::memcpy(record + 4, &count, 4);
        std::memcpy(record + 8, &groups[g].weight, 4);
        for (std::uint8_t id : groups[g].ids) {
            b[at] = id;
            // Stored as a float in ticks: the default of 10 frames becomes 50000.0f. Apart from
            // this and the id, the description stays zero, the state from which tests switch on a
            // single byte.
            const float duration = durationFrames * kFrame;
            std::memcpy(b + at + 40, &duration, 4);
            at += kObjectDescriptionSize;
        }
    }
    return image;
}

// Holds one state with its parameters and image; a test goes through build, step, draw and
// Object::destruct in that order. TearDown does not destroy the state, so a test whose build
// succeeded has to call destruct itself, and may then build again on the same state.
class ObjectDraw : public ParticleDrawFixture {
protected:
    void SetUp() override {
        ParticleDrawFixture::SetUp();
        setManyDrawObjectOps(&ops);
    }
    // The operations pointer is cleared because ops is a member of this fixture and dies with it;
    // left in place, the pointer would dangle into the next test.
    void TearDown() override {
        setManyDrawObjectOps(nullptr);
        ParticleDrawFixture::TearDown();
    }
    // The state reads its descriptions from the image while it lives, as it does the effect
    // data: the fixture keeps the image.
    bool build(ObjectImage image) {
        // Has to come first: both readParameters and the span take addresses inside kept, and the
        // argument itself is gone after this call.
        kept = std::move(image);
        // Even the damaged images pass here, as the parameter block is complete in each of them;
        // refusing them is left to construct.
        EXPECT_TRUE(Object::readParameters(parameters, kept.bytes.data(), static_cast<std::uint32_t>(kept.bytes.size())));
        return Object::construct(state, parameters, kept.span(), 0, memory);
    }
    // Advances by exactly one frame with no unit matrix. The requested count stays in the emitter
    // afterwards, so a test that calls calc itself sets it anew.
    void step(std::int32_t emit) {
        emitter.perFrame = emit;
        Object::calc(state, parameters, nullptr, kFrame, inputs(), nullptr, random, nullptr);
    }
    RecordingOps ops;
    ObjectImage kept;
    Object::ObjectParameters parameters;
    Object::ObjectState state{};
};

TEST_F(ObjectDraw, WeightsThreeToOneGiveTheFirstGroupToThreeQuarters) {
    // The limit equals the number emitted below, so no particle is turned away and the shares are
    // taken over the full 10000. The weights come out as 3 / (3 + 1) = 0.75 and 1 / 4 = 0.25.
    ASSERT_TRUE(build(buildImage({{{1}, 3.0f}, {{2}, 1.0f}}, 10000, 0, 1)));
    EXPECT_FLOAT_EQ(state.groups[0].weight, 0.75f);
    EXPECT_FLOAT_EQ(state.groups[1].weight, 0.25f);
    step(10000);
    std::int32_t first = 0, all = 0;
    forEachLive(state.particles, [&](void* e) {
        first += Object::particleObjects(e, state).group == 0;
        ++all;
    });
    ASSERT_EQ(all, 10000);
    // The standard deviation of the share is sqrt(0.75 * 0.25 / 10000), about 0.0043, so the
    // tolerance of 0.02 spans more than four of them and still tells 0.75 from an even split.
    EXPECT_NEAR(first / 10000.0, 0.75, 0.02);
    Object::destruct(state, memory);
    // One release for each of the two descriptions, not for each of the 10000 particles: the
    // objects belong to the state and particles share them.
    EXPECT_EQ(ops.releases, 2);
    EXPECT_EQ(memory.live, 0);
}

// The weights sum to 0, so there is nothing to divide by. Construct still has to succeed, and the
// choice must settle on a valid index instead of following a NaN.
TEST_F(ObjectDraw, ZeroWeightsGiveGroupZero) {
    ASSERT_TRUE(build(buildImage({{{1}, 0.0f}, {{2}, 0.0f}}, 100, 0, 1)));
    step(100);
    forEachLive(state.particles, [&](void* e) { EXPECT_EQ(Object::particleObjects(e, state).group, 0); });
    Object::destruct(state, memory);
}

TEST_F(ObjectDraw, LifeIsTheLongestObjectAndOffsetsRunOnPerParticle) {
    ObjectImage image = buildImage({{{1, 2}, 1.0f}}, 8, 0, 1, 10.0f);
    const float longer = 30.0f * kFrame;
    // Patches the duration of the second object: 32 for the parameters, 12 for the one group
    // record, one whole description, then byte 40. The first object keeps 50000 ticks, the second
    // gets 150000, and the particle's life must be the larger.
    std::memcpy(image.bytes.data() + 32 + 12 + kObjectDescriptionSize + 40, &longer, 4);
    ASSERT_TRUE(build(image));
    // 112 bytes: the last term holds 32 bytes for each of the group's two objects, so the stride
    // grows with the number of objects in a group.
    EXPECT_EQ(state.particles->itemSize, 32 + 16 + 2 * 32);
    step(3);
    std::vector<float> offsets;
    forEachLive(state.particles, [&](void* e) {
        EXPECT_EQ(Object::particleObjects(e, state).life, 30 * kFrame);
        offsets.push_back(Object::animationStates(e, state)[1].offset[0]);
    });
    // The live list does not run in order of birth, so the offsets are sorted before the
    // comparison.
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    Object::destruct(state, memory);
}

TEST_F(ObjectDraw, TwoObjectGroupsDrawBothLastFirstAndOnlySingleGroupsArePrepared) {
    ASSERT_TRUE(build(buildImage({{{7, 8}, 1.0f}}, 4, 0, 1)));
    step(1);
    Object::draw(state, parameters, Vector(1, 1, 1, 1), kIdentity, nullptr, nullptr);
    // A single particle gives two draws, one for each object of its group, and the recording keeps
    // the order in which they were issued.
    ASSERT_EQ(ops.draws.size(), 2u);
    EXPECT_EQ(ops.draws[0].id, 8);
    EXPECT_EQ(ops.draws[1].id, 7);
    EXPECT_TRUE(ops.prepared.empty());
    Object::destruct(state, memory);

    // The same state is built a second time, which works only because destruct ran just before.
    ASSERT_TRUE(build(buildImage({{{5}, 1.0f}}, 4, 0, 1)));
    step(1);
    ops.draws.clear();
    Object::draw(state, parameters, Vector(1, 1, 1, 1), kIdentity, nullptr, nullptr);
    EXPECT_EQ(ops.prepared, (std::vector<std::uint8_t>{5}));
    EXPECT_EQ(ops.draws.size(), 1u);
    // Alpha 0 draws nothing.
    ops.draws.clear();
    Object::draw(state, parameters, Vector(1, 1, 1, 0), kIdentity, nullptr, nullptr);
    EXPECT_TRUE(ops.draws.empty());
    Object::destruct(state, memory);
}

TEST_F(ObjectDraw, SortModesOrderTheDrawsByAge) {
    struct Case {
        std::uint8_t sortMode;
        std::vector<std::int32_t> ages;  // in frames, in draw order
    };
    // Three particles made one a frame: ages 3, 2 and 1 frames; the used list is newest first.
    const Case cases[] = {{1, {1, 2, 3}}, {3, {3, 2, 1}}, {0, {1, 2, 3}}, {2, {1, 2, 3}}};
    // Only mode 3 turns the list round; modes 0, 1 and 2 are all expected in list order.
    for (const Case& c : cases) {
        ops.draws.clear();
        ASSERT_TRUE(build(buildImage({{{1}, 1.0f}}, 8, 0, c.sortMode)));
        for (int f = 0; f < 3; ++f) step(1);
        Object::draw(state, parameters, Vector(1, 1, 1, 1), kIdentity, nullptr, nullptr);
        std::vector<std::int32_t> ages;
        for (const auto& d : ops.draws) ages.push_back(d.age / kFrame);
        EXPECT_EQ(ages, c.ages) << int(c.sortMode);
        Object::destruct(state, memory);
    }
}

TEST_F(ObjectDraw, BoundsWidenByTheScaledObjectAroundEachParticle) {
    ASSERT_TRUE(build(buildImage({{{1}, 1.0f}}, 8, 0, 1)));
    // Keeps the particle where it was born, so the box can be worked out exactly from one known
    // position.
    emitter.moves = false;
    step(1);
    // The particle sits at x 1; the instance's scale 2 gives a cube of half size 1.
    EXPECT_FLOAT_EQ(state.bounds.minimum.x, 0.0f);
    // On x the box is 1 - 1 = 0 to 1 + 1 = 2; on y the particle sits at 0, which leaves 1 as the
    // upper edge.
    EXPECT_FLOAT_EQ(state.bounds.maximum.x, 2.0f);
    EXPECT_FLOAT_EQ(state.bounds.maximum.y, 1.0f);
    Object::destruct(state, memory);
}

TEST_F(ObjectDraw, SpaceOneTakesTheUnitsScaleAndRotationAtBirth) {
    // The second group has weight 0, so no particle picks it and one draw is expected. It is there
    // to show that a camera-facing object in another group does not change how the first group's
    // particle is turned.
    ObjectImage image = buildImage({{{1}, 1.0f}, {{2}, 0.0f}}, 8, 1, 1);
    image.bytes[32 + 24 + kObjectDescriptionSize + 413] = 3;  // the second group's object faces the camera
    ASSERT_TRUE(build(image));
    Matrix44 unit = kIdentity;
    unit.makeRotationY(1.5707963f);
    // Scaling the rows after the quarter turn gives each a length of 2, the value particleScale
    // must report. Row 3 is then set again, so the unit adds no translation.
    for (int r = 0; r < 3; ++r) unit.row[r] = Vector(unit.row[r].x * 2, unit.row[r].y * 2, unit.row[r].z * 2, 0);
    unit.row[3] = Vector(0, 0, 0, 1);
    emitter.perFrame = 1;
    emitter.moves = false;
    // Called directly, since step() passes no unit matrix and the scale and rotation are taken
    // from it when the particle is born.
    Object::calc(state, parameters, nullptr, kFrame, inputs(), &unit, random, nullptr);
    void* element = nullptr;
    forEachLive(state.particles, [&](void* e) { element = e; });
    ASSERT_NE(element, nullptr);
    EXPECT_NEAR(Object::particleScale(element, state)->y, 2.0f, 1e-5f);
    Object::draw(state, parameters, Vector(1, 1, 1, 1), kIdentity, &unit, nullptr);
    ASSERT_EQ(ops.draws.size(), 1u);
    const Matrix44& m = ops.draws[0].matrix;
    // The 3x3 part must be the unit's own rotation and scale; the translation is checked on its
    // own below.
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(m.row[r].x, unit.row[r].x, 1e-4f) << r;
        EXPECT_NEAR(m.row[r].z, unit.row[r].z, 1e-4f) << r;
    }
    EXPECT_FLOAT_EQ(m.row[3].x, 1.0f);  // the particle's position
    Object::destruct(state, memory);
}

TEST_F(ObjectDraw, DamagedOrOversizedDataFailsConstruct) {
    struct Case {
        const char* what;
        ObjectImage image;
        std::uint32_t level;
        const char* report;
    };
    std::vector<Case> cases;
    {
        ObjectImage i = buildImage({{{1}, 1.0f}}, 8, 0, 1);
        // The image size itself is the first offset outside, so this is the nearest group array
        // that has to be refused.
        const std::uint32_t past = static_cast<std::uint32_t>(i.bytes.size());
        std::memcpy(i.bytes.data() + 16, &past, 4);
        cases.push_back({"group array past the image", i, kReportWarning, "resource error!"});
    }
    {
        ObjectImage i = buildImage({{{1}, 1.0f}}, 8, 0, 1);
        // The image holds one description, so a second would be read past its end.
        const std::int32_t many = 2;
        std::memcpy(i.bytes.data() + 32 + 4, &many, 4);
        cases.push_back({"description count past the image", i, kReportWarning, "resource error!"});
    }
    {
        ObjectImage i = buildImage({{{1}, 1.0f}}, 8, 0, 1);
        const std::int32_t none = 0;
        std::memcpy(i.bytes.data() + 20, &none, 4);
        cases.push_back({"no group", i, kReportWarning, "resource error!"});
    }
    // 200 + 56 = 256 is one more than a byte can hold, though neither group comes near that alone:
    // the limit applies to the sum over all groups. The next case exceeds it within a single
    // group.
    cases.push_back({"256 descriptions", buildImage({{std::vector<std::uint8_t>(200, 1), 1.0f},
                                                     {std::vector<std::uint8_t>(56, 2), 1.0f}}, 8, 0, 1),
                     kReportNotice, "resource error!"});
    cases.push_back({"300 descriptions", buildImage({{std::vector<std::uint8_t>(300, 1), 1.0f}}, 8, 0, 1),
                     kReportNotice, "resource error!"});
    {
        ObjectImage i = buildImage({{{1, 2}, 1.0f}}, 8, 0, 1);
        // The refused description is the second one, so a good object precedes it and the setup
        // and release counts are compared with more than one object in play.
        i.bytes[32 + 12 + kObjectDescriptionSize + 1] = 1;
        cases.push_back({"a description the check refuses", i, kReportWarning, "resource error!"});
    }
    {
        ObjectImage i = buildImage({{{1}, 1.0f}, {{2}, 1.0f}}, 8, 0, 1);
        // Skips both group records (24 bytes) and the first group's description to reach byte 2 of
        // the second group's object.
        i.bytes[32 + 24 + kObjectDescriptionSize + 2] = 1;
        cases.push_back({"an object without an instance", i, kReportWarning, "resource error!"});
    }
    cases.push_back({"negative maxCount", buildImage({{{1}, 1.0f}}, -1, 0, 1), kReportWarning, "null ptr"});
    for (Case& c : cases) {
        const std::int32_t before = countLines(c.level, c.report);
        // Zeroed for each case so the counts belong to this construct alone. No destruct follows a
        // refusal, so construct itself has to release whatever it set up and free whatever it
        // allocated.
        ops.setups = ops.releases = 0;
        EXPECT_FALSE(build(c.image)) << c.what;
        // Exactly one more line at the expected level: a silent refusal fails here, and so does
        // one that is reported twice.
        EXPECT_EQ(countLines(c.level, c.report), before + 1) << c.what;
        EXPECT_EQ(ops.setups, ops.releases) << c.what;
        EXPECT_EQ(memory.live, 0) << c.what;
    }
    // 255 in all still fit the byte.
    ASSERT_TRUE(build(buildImage({{std::vector<std::uint8_t>(200, 1), 1.0f}, {std::vector<std::uint8_t>(55, 2), 1.0f}},
                                 8, 0, 1)));
    // The first group takes instances 0 to 199, so the second starts at 200 and the last index is
    // 254.
    EXPECT_EQ(state.groups[1].firstInstance, 200);
    Object::destruct(state, memory);
}

TEST_F(ObjectDraw, WithoutObjectOperationsConstructFailsWithItsReport) {
    // Nothing needs restoring at the end, as SetUp installs the operations anew for each test.
    setManyDrawObjectOps(nullptr);
    const std::int32_t before = countLines(kReportWarning, "resource error!");
    EXPECT_FALSE(build(buildImage({{{1}, 1.0f}}, 8, 0, 1)));
    EXPECT_EQ(countLines(kReportWarning, "resource error!"), before + 1);
    EXPECT_EQ(memory.live, 0);
    const ControlModule* m = findGameModule("ManyGenerateDrawObject");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0x80233u);
    EXPECT_EQ(m->eventMask, 0x8u);
    EXPECT_EQ(m->staticLinkCount, 6u);
    EXPECT_EQ(m->version.version, 27);
}

}  // namespace
