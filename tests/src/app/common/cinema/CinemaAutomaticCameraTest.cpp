// The automatic camera generator over a small test scene: the fixed pan, the result checks,
// the participant measures and the choice of the camera side.
#include "AutoCameraTestScene.h"

#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace autocamtest {
namespace {

using vireo::cinema::AutomaticCameraRequest;
using vireo::cinema::CameraResult;
using vireo::cinema::CinemaAutomaticCameraGenerator;

constexpr float kPi = 3.14159265358979f;

// Gives degrees and ignores w. The cosine is clamped because rounding can carry the quotient of
// two parallel vectors just past 1, where acos would return NaN. A zero vector makes the quotient
// 0/0; fmin then picks 1 over the NaN and the angle reads as 0.
float angleBetween(const AutoVector& a, const AutoVector& b) {
    const float d = a.x * b.x + a.y * b.y + a.z * b.z;
    const float la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, d / (la * lb)))) * 180.0f / kPi;
}
// The result goes through P, so its w is not the difference of the two w values. Use it with
// helpers such as Len and angleBetween, which read x, y and z alone.
AutoVector Sub(const AutoVector& a, const AutoVector& b) { return P(a.x - b.x, a.y - b.y, a.z - b.z); }
float Len(const AutoVector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

AutomaticCameraRequest Request(int kind, std::initializer_list<const char*> names) {
    AutomaticCameraRequest r;
    r.cameraKind = kind;
    // Names past the request's places are counted only: the generator must not read them.
    int i = 0;
    for (const char* n : names) {
        if (i < int(std::size(r.participants))) r.participants[i] = FixedName::fromText(n);
        ++i;
    }
    // The full number of names is stored, even when some found no place in the array, so a test
    // can hand over a count that is larger than the list behind it.
    r.participantCount = i;
    return r;
}

class GeneratorTest : public ::testing::Test {
protected:
    // Declared before the generator, which holds its address: members are built in this order and
    // destroyed in reverse, so the scene outlives the generator.
    TestScene scene;
    CinemaAutomaticCameraGenerator generator{&scene};
    CameraResult result;
};

// The eye stands at (1, 2, 3) and looks 10 units along +z. The two target keys lie 10 degrees to
// either side of that line, so with sin 10° = 0.174 their x values are about 1 + 1.74 and 1 -
// 1.74.
TEST_F(GeneratorTest, FixedPanStandsStillAndPansTwentyDegrees) {
    struct Case {
        int duration;
        unsigned expected;
    } cases[] = {{3000, 24000}, {3001, 3001}, {0, 0}, {2999, 2999}};
    // A duration of 3000 comes out as 24000, while its neighbours 2999 and 3001 and also 0 pass
    // through unchanged. The replacement is therefore an exact match on one value and not a
    // threshold.
    for (const Case& c : cases) {
        AutomaticCameraRequest r = Request(1, {});
        r.cameraPosition = P(1, 2, 3);
        r.lookPosition = P(1, 2, 13);
        r.fieldOfView = 40.0f;
        r.duration = c.duration;
        generator.generate(&result, r);
        EXPECT_EQ(result.duration, c.expected) << c.duration;
        EXPECT_EQ(result.flags & 1, 1);
        EXPECT_EQ(result.positionCount, 2);
        EXPECT_EQ(result.progressCount, 2);
        EXPECT_EQ(result.fovCount, 2);
        EXPECT_FLOAT_EQ(result.position[0].x, 1.0f);
        EXPECT_FLOAT_EQ(result.position[1].z, 3.0f);
        const AutoVector d0 = Sub(result.target[0], r.cameraPosition), d1 = Sub(result.target[1], r.cameraPosition);
        EXPECT_NEAR(angleBetween(d0, d1), 20.0f, 1e-3f);
        EXPECT_NEAR(angleBetween(d0, Sub(r.lookPosition, r.cameraPosition)), 10.0f, 1e-3f);
        // The look distance of 10 survives the rotation, so the pan swings the target on a circle
        // around the eye and does not slide it along a line.
        EXPECT_NEAR(Len(d0), 10.0f, 1e-4f);
        // Row-vector rotation by +10 degrees turns +z toward +x.
        EXPECT_GT(d0.x, 0.0f);
        EXPECT_LT(d1.x, 0.0f);
        // The first key carries the requested angle and the second comes out five degrees wider,
        // so the view opens while it pans.
        EXPECT_FLOAT_EQ(result.fieldOfView[0], 40.0f);
        EXPECT_FLOAT_EQ(result.fieldOfView[1], 45.0f);
        EXPECT_FLOAT_EQ(result.progress[1], 1.0f);
        EXPECT_EQ(generator.lastWasMoving, 0);
        EXPECT_EQ(generator.lastKind, 1);
    }
}

TEST_F(GeneratorTest, KindsWithoutShotLeaveAResetResult) {
    scene.addActor("hero", P(0, 0, 0));
    // Kinds 10 and 12 have names, as the kindName checks below show, and still give no shot. The
    // list also covers -1 and 13, so values outside the named kinds must take the same quiet path.
    for (int kind : {0, 12, 9, 10, 11, 13, -1}) {
        // The generator and the result are filled with stale values on each pass. Without this, a
        // generate call that did nothing would pass from the second kind on.
        generator.lastWasMoving = 1;
        result.flags = 0x7F;
        result.positionCount = 3;
        result.eyeFollow.name = FixedName::fromText("kept");
        generator.generate(&result, Request(kind, {"hero"}));
        EXPECT_EQ(result.flags, 0x70) << kind;  // bits 0-3 cleared, the others kept
        EXPECT_EQ(result.positionCount, 0);
        EXPECT_EQ(result.duration, 0u);
        // The counts are 0 here, yet the key arrays hold defaults, position z = 1 and up y = 1, as
        // far as key 5. A reset therefore has to fill the arrays and not just zero the counts.
        EXPECT_FLOAT_EQ(result.position[0].z, 1.0f);
        EXPECT_FLOAT_EQ(result.up[5].y, 1.0f);
        EXPECT_TRUE(result.eyeFollow.name == FixedName::fromText("kept"));
        EXPECT_EQ(generator.lastWasMoving, 0);
        // The requested kind is recorded even when it yields no shot, -1 included.
        EXPECT_EQ(generator.lastKind, kind);
    }
    EXPECT_STREQ(CinemaAutomaticCameraGenerator::kindName(12), "EMER");
    EXPECT_STREQ(CinemaAutomaticCameraGenerator::kindName(10), "MID_M");
    EXPECT_STREQ(CinemaAutomaticCameraGenerator::kindName(13), "");
}

TEST_F(GeneratorTest, CopyKeepsFollowRecordsAndOtherFlagBits) {
    CameraResult from, to;
    from.reset();
    // Key 7 is written without raising positionCount, so the check on to.position[7] shows that
    // the copy does not stop at the number of keys in use.
    from.position[7] = P(1, 2, 3);
    from.flags = 0x5;
    from.eyeFollow.name = FixedName::fromText("shot");
    from.upCount = 4;
    from.duration = 9;
    to.flags = 0x32;
    to.eyeFollow.name = FixedName::fromText("caller");
    to.copyFrom(from);
    // The low four bits are replaced and the upper ones stay: (0x32 & ~0xF) | (0x5 & 0xF) = 0x35.
    // Merging with a plain OR would leave the old bit 1 set and give 0x37.
    EXPECT_EQ(to.flags, 0x35);
    EXPECT_TRUE(to.eyeFollow.name == FixedName::fromText("caller"));
    EXPECT_FLOAT_EQ(to.position[7].y, 2.0f);
    EXPECT_EQ(to.upCount, 4);
    EXPECT_EQ(to.duration, 9u);
}

// The checks run on any result; a pan built with kind 1 gives the keys to check.
TEST_F(GeneratorTest, TargetPushOutLandsBeyondTheFarthestParticipant) {
    scene.addActor("a", P(0, 0, 5), 1.5f);
    scene.addActor("b", P(3, 0, 8), 1.5f);
    // The third name has no object in the scene. It must be passed over without a report, which
    // the last check of this test confirms.
    AutomaticCameraRequest r = Request(1, {"a", "b", "nobody"});
    r.cameraPosition = P(0, 1.5f, 0);
    r.lookPosition = P(0, 1.5f, 2);
    generator.generate(&result, r);
    // The farther participant is "b", measured at height 1.5: sqrt(3² + 8²) = 8.54. Both targets,
    // requested at a distance of 2, must end up at 9.54.
    const float far = Len(Sub(P(3, 1.5f, 8), r.cameraPosition));
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(Len(Sub(result.target[i], result.position[i])), far + 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(result.target[i].w, 1.0f);
    }
    // The push moves each target along its own line of sight, so the 20 degrees between the two
    // keys must be the same as before it.
    EXPECT_NEAR(angleBetween(Sub(result.target[0], r.cameraPosition), Sub(result.target[1], r.cameraPosition)), 20.0f,
                1e-3f);
    EXPECT_TRUE(scene.reports.empty());
}

TEST_F(GeneratorTest, ResultChecksEdgeCases) {
    scene.addActor("a", P(0, 0, 5), 1.5f);
    // Six participants: reported once with the limit 4; the first four are used.
    AutomaticCameraRequest r = Request(1, {"a"});
    // The count is raised by hand over a list holding one name. The remaining places are unnamed,
    // and the generator has to cope with them as well as with the excess count.
    r.participantCount = 6;
    r.cameraPosition = P(0, 1.5f, 0);
    r.lookPosition = P(0, 1.5f, 0);  // target equals position: the key stays finite
    generator.generate(&result, r);
    // The shot has two keys but the excess is reported once, so the report belongs to the whole
    // generation and not to each key.
    EXPECT_EQ(scene.reportsWith("MAXCOUNT<4>"), 1);
    EXPECT_EQ(scene.reportsWith("<6>"), 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(std::isfinite(result.target[i].x) && std::isfinite(result.target[i].y)) << i;
        EXPECT_TRUE(std::isfinite(result.up[i].x) && std::isfinite(result.up[i].y)) << i;
        EXPECT_FLOAT_EQ(result.up[i].y, 1.0f);  // zero view: up kept
    }
}

TEST_F(GeneratorTest, ChecksUseAtMostFourParticipantsAndEightUps) {
    const char* names[6] = {"a", "b", "c", "d", "far", "e"};
    for (int i = 0; i < 6; ++i) scene.addActor(names[i], P(float(i), 0, 3), 1.0f);
    // "far" is the fifth name, just past the limit. Were it read, its joint 26 at z = 50 would
    // push the target to about 51 and the distance check below would fail.
    scene.objects["far"].joints[26] = P(0, 1, 50);
    AutomaticCameraRequest r = Request(1, {"a", "b", "c", "d", "far", "e"});
    r.participantCount = 6;
    result.reset();
    // One position key and one target key: the push works on pairs, so the two counts have to
    // agree before it changes a target.
    result.positionCount = result.targetCount = 1;
    result.position[0] = P(0, 1, 0);
    result.target[0] = P(0, 1, 1);
    generator.pushOutTargets(&result, r);
    // "d" stands at (3, 0, 3) and is measured at height 1, level with the eye, which gives
    // sqrt(18) + 1 = 5.24.
    EXPECT_NEAR(result.target[0].z, std::sqrt(9.0f + 9.0f) + 1.0f, 1e-4f);  // "d" is the farthest used
    EXPECT_EQ(scene.reportsWith("MAXCOUNT<4>"), 1);
    // Counts that differ leave the targets alone.
    result.targetCount = 2;
    result.target[0] = P(0, 1, 1);
    generator.pushOutTargets(&result, r);
    EXPECT_FLOAT_EQ(result.target[0].z, 1.0f);

    // One more than the eight keys filled below. The position and target counts were set to 1 and
    // 2 above, yet eight ups must be corrected, so the loop follows upCount, capped at 8.
    result.upCount = 9;
    for (int i = 0; i < 8; ++i) {
        result.position[i] = P(0, 0, 0);
        result.target[i] = P(1, 0, 0);
        // The view runs along +x and this up along +z. They are already perpendicular, so a check
        // for a right angle alone would accept it; the correction has to bring the up back to the
        // vertical.
        result.up[i] = P(0, 0, 1);
    }
    generator.correctUps(&result);
    EXPECT_EQ(scene.reportsWith("MAXCOUNT<8>"), 1);
    EXPECT_EQ(scene.reportsWith("<9>"), 1);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(result.up[i].y, 1.0f) << i;
}

TEST_F(GeneratorTest, UpCorrectionLiesInTheViewPlane) {
    struct Case {
        AutoVector position, target;
        bool kept;
    } cases[] = {
        {P(0, 0, 0), P(0, -1, 4), false},
        {P(1, 2, 3), P(4, 2, 3), false},
        {P(0, 0, 0), P(0, 5, 0), true},   // straight above
        {P(0, 0, 0), P(0, -5, 0), true},  // straight below
    };
    // The check itself over a result as a shot would leave it.
    for (const Case& c : cases) {
        scene.objects.clear();
        AutomaticCameraRequest r = Request(1, {});
        r.cameraPosition = c.position;
        r.lookPosition = c.target;
        generator.generate(&result, r);
        // R(10 degrees) keeps a vertical view vertical.
        const AutoVector d = Sub(result.target[0], result.position[0]);
        const AutoVector& u = result.up[0];
        // A vertical view is parallel to the world's up, so no upright perpendicular can be
        // derived from the two and the default (0, 1, 0) has to stay.
        if (c.kept) {
            EXPECT_FLOAT_EQ(u.x, 0.0f);
            EXPECT_FLOAT_EQ(u.y, 1.0f);
            EXPECT_FLOAT_EQ(u.z, 0.0f);
        } else {
            EXPECT_NEAR(u.x * d.x + u.y * d.y + u.z * d.z, 0.0f, 1e-3f);
            EXPECT_GT(u.y, 0.0f);
            // No roll: the up has no component across the view's vertical plane.
            const float side = u.x * d.z - u.z * d.x;
            EXPECT_NEAR(side, 0.0f, 1e-3f);
        }
        EXPECT_FLOAT_EQ(u.w, 1.0f);
    }
}

// ---- Measures ----

class MeasuresTest : public GeneratorTest {};

// Both limits are inclusive: 0.9 is still short and 2.0 already tall. A rider counts as tall at
// whatever height the table gives, while shortness still goes by the head, so a rider at 0.5 is
// both.
TEST_F(MeasuresTest, HeightClasses) {
    struct Case {
        float head;
        bool riding;
        bool tall, shortOne;
    } cases[] = {{0.9f, false, false, true},  {0.91f, false, false, false}, {1.99f, false, false, false},
                 {2.0f, false, true, false},  {1.6f, true, true, false},     {0.5f, true, true, true}};
    for (const Case& c : cases) {
        scene.objects.clear();
        scene.addActor("x", P(2, 1, 3), 1.6f).riding = c.riding;
        // The actor stands at y = 1, so the head joint is set relative to its feet. A measure
        // taken from world height would see 1.9 in the first row and miss the short subject.
        scene.objects["x"].joints[22] = P(2, 1 + c.head, 3);
        EXPECT_EQ(generator.isTallSubject(FixedName::fromText("x")), c.tall) << c.head;
        EXPECT_EQ(generator.isShortSubject(FixedName::fromText("x")), c.shortOne) << c.head;
    }
    EXPECT_FALSE(generator.isTallSubject(FixedName::fromText("none")));
    EXPECT_FALSE(generator.isShortSubject(FixedName::fromText("none")));
}

TEST_F(MeasuresTest, LyingBodiesStandOnTheirMiddle) {
    TestObject& o = scene.addActor("beast", P(0, 0, 0));
    o.joints[9] = P(4, 0.5f, -2);
    const int handle = scene.findObject(FixedName::fromText("beast"));
    EXPECT_FALSE(generator.isLyingBody(handle));
    EXPECT_FLOAT_EQ(generator.subjectMatrix(handle)[3].x, 0.0f);
    o.charaKind = 0x8012;
    EXPECT_TRUE(generator.isLyingBody(handle));
    // The ground position takes x and z from joint 9, (4, -2), but keeps the object's own height
    // of 0 and not the joint's 0.5.
    const AutoMatrix m = generator.subjectMatrix(handle);
    EXPECT_FLOAT_EQ(m[3].x, 4.0f);
    EXPECT_FLOAT_EQ(m[3].y, 0.0f);
    EXPECT_FLOAT_EQ(m[3].z, -2.0f);
    // The same pose with two other kinds is not lying. The loop leaves 0x8016 in place, so the
    // next check can succeed through the joints alone.
    for (int kind : {0x800F, 0x8016}) {
        o.charaKind = kind;
        EXPECT_FALSE(generator.isLyingBody(handle)) << kind;
    }
    o.joints[23] = P(0, 0.95f, 0);  // upper body level with the lower body
    EXPECT_TRUE(generator.isLyingBody(handle));
}

TEST_F(MeasuresTest, SameSpot) {
    struct Case {
        float apart;
        bool same;
    } cases[] = {{0.5f, true}, {0.51f, false}, {0.0f, true}};
    // The limit of 0.5 is inclusive, and two different objects at distance 0 share a spot.
    for (const Case& c : cases) {
        scene.objects.clear();
        scene.addActor("a", P(0, 0, 0));
        scene.addActor("b", P(c.apart, 0, 0));
        EXPECT_EQ(generator.isSameSpot(FixedName::fromText("a"), FixedName::fromText("b")), c.same) << c.apart;
    }
    // An object compared with itself is refused although its distance is 0, and so is a name
    // without an object.
    EXPECT_FALSE(generator.isSameSpot(FixedName::fromText("a"), FixedName::fromText("a")));
    EXPECT_FALSE(generator.isSameSpot(FixedName::fromText("a"), FixedName::fromText("none")));
}

TEST_F(MeasuresTest, TalkPlacementShiftsOnlyTheNamedObject) {
    scene.addActor("a", P(1, 0, 1), 1.5f).centerOffset = AutoVector(0, 0.8f, 0, 0);
    scene.addActor("b", P(5, 0, 5));
    scene.placementName = "a";
    scene.placement.setIdentity();
    // The placement stands in for the object's own position: "a" moves from (1, 0, 1) to (11, 2,
    // 1), so its joint 26 goes from height 1.5 to 3.5 and its centre offset of 0.8 ends at 2.8.
    scene.placement.row[3] = P(11, 2, 1);
    const int a = scene.findObject(FixedName::fromText("a")), b = scene.findObject(FixedName::fromText("b"));
    AutoMatrix m;
    generator.placedJointMatrix(a, 26, &m);
    EXPECT_FLOAT_EQ(m[3].x, 11.0f);
    EXPECT_FLOAT_EQ(m[3].y, 3.5f);
    const AutoVector look = generator.lookPoint(a);
    EXPECT_FLOAT_EQ(look.x, 11.0f);
    EXPECT_FLOAT_EQ(look.y, 2.8f);
    generator.placedObjectMatrix(b, &m);
    EXPECT_FLOAT_EQ(m[3].x, 5.0f);
    scene.objects["a"].hasBounds = true;
    scene.objects["a"].boundsMin = P(0, 0, 0);
    scene.objects["a"].boundsMax = P(2, 2, 2);
    AutoVector mn, mx;
    ASSERT_TRUE(generator.placedWorldBounds(a, &mn, &mx));
    // The bounds shift by the same (10, 2, 0) as the object, so 0 becomes 10 in x and 2 becomes 4
    // in y.
    EXPECT_FLOAT_EQ(mn.x, 10.0f);
    EXPECT_FLOAT_EQ(mx.y, 4.0f);
    EXPECT_FALSE(generator.placedWorldBounds(b, &mn, &mx));
    // For an object that is not an actor, the look point is the placed origin at height 2, neither
    // the centre offset's 2.8 nor the middle of the placed bounds at 3.
    scene.objects["a"].actor = false;
    EXPECT_FLOAT_EQ(generator.lookPoint(a).y, 2.0f);
}

// ---- Side choice ----
// The pair stands on z = -1 and z = +1 with the look point at (0, 1, 0): N is +x.

struct SideCase {
    const char* what;
    // Obstacles as pairs of minimum and maximum corner.
    std::vector<std::pair<AutoVector, AutoVector>> boxes;
    float cameraX;
    float expectedSideX;
    unsigned narrow;
    int reports;
};

// With nothing in the way the camera's current side wins, and +x if it is on the line. Otherwise
// the less obstructed side wins, then the one whose wall is farther away, and +x on a full tie
// even with the camera on the other side.
TEST_F(GeneratorTest, SideChoice) {
    const auto box = [](float x0, float z0, float x1, float z1) { return std::make_pair(P(x0, 0, z0), P(x1, 2, z1)); };
    const auto mirror = [](std::pair<AutoVector, AutoVector> b) {
        // The two x values swap places as they change sign, so the first corner stays the smaller
        // one: 0.5 to 0.6 becomes -0.6 to -0.5.
        return std::make_pair(P(-b.second.x, b.first.y, b.first.z), P(-b.first.x, b.second.y, b.second.z));
    };
    const auto p1 = box(0.5f, -0.1f, 0.6f, 0.1f);
    const auto p2 = box(0.1f, -0.7f, 0.2f, -0.3f);
    const auto p3 = box(0.6f, -0.8f, 0.7f, -0.5f);
    const auto p4 = box(0.1f, 0.3f, 0.2f, 0.7f);
    const SideCase cases[] = {
        {"open, camera on -N", {}, -3.0f, -1.0f, 0, 0},
        {"open, camera on N", {}, 3.0f, 1.0f, 0, 0},
        {"open, camera on the line", {}, 0.0f, 1.0f, 0, 0},
        {"P2 and P4 on N", {p2, p4}, 3.0f, -1.0f, 0, 0},
        {"P1 on -N", {mirror(p1)}, -3.0f, 1.0f, 0, 0},
        {"-3 and -3", {p1, p2, mirror(p1), mirror(p2)}, 3.0f, 1.0f, 0, 0},
        {"-5 and -5", {p1, p2, p3, mirror(p1), mirror(p2), mirror(p3)}, 3.0f, 1.0f, 1, 1},
        {"N scores lower", {p1, p2, p4, mirror(p1)}, 3.0f, -1.0f, 0, 0},
        {"-N wall nearer", {box(0.7f, -0.1f, 0.8f, 0.1f), mirror(p1)}, -3.0f, 1.0f, 0, 0},
        {"N wall nearer", {p1, box(-0.8f, -0.1f, -0.7f, 0.1f)}, 3.0f, -1.0f, 0, 0},
        {"walls equally near", {p1, mirror(p1)}, -3.0f, 1.0f, 0, 0},
    };
    for (const SideCase& c : cases) {
        scene.boxes.clear();
        scene.reports.clear();
        for (auto& b : c.boxes) scene.addBox(b.first, b.second);
        // A chosen side is kept until reset, so without this call each later row would just repeat
        // the answer of the first.
        generator.reset();
        generator.chooseSide(AutoVector(0, 0, 2, 0), P(0, 1, 0), AutoVector(c.cameraX, 0.5f, 1, 0));
        EXPECT_EQ(generator.sideChosen, 1u) << c.what;
        EXPECT_FLOAT_EQ(generator.side.x, c.expectedSideX) << c.what;
        EXPECT_FLOAT_EQ(generator.side.z, 0.0f) << c.what;
        EXPECT_EQ(generator.narrowPlace, c.narrow) << c.what;
        EXPECT_EQ(scene.reportsWith("かなり狭いところにいるようです。"), c.reports) << c.what;
        for (auto& r : scene.reports) EXPECT_EQ(r.first, 0x800Cu);
    }
}

TEST_F(GeneratorTest, SideStaysUntilReset) {
    generator.chooseSide(AutoVector(0, 0, 2, 0), P(0, 1, 0), AutoVector(-3, 0, 0, 0));
    ASSERT_FLOAT_EQ(generator.side.x, -1.0f);
    const int casts = scene.casts;
    // The count proves that this choice really probed the scene, so the unchanged number after the
    // second call means that no probing took place there.
    EXPECT_EQ(casts, 10);
    // A wall now stands right on the chosen side, and the next call also has another axis and a
    // camera on the opposite side. A new choice would have reason to differ, so the unchanged side
    // shows that the old one is kept.
    scene.addBox(P(-0.6f, 0, -2), P(-0.5f, 2, 2));
    generator.chooseSide(AutoVector(2, 0, 0, 0), P(0, 1, 0), AutoVector(3, 0, 0, 0));
    EXPECT_FLOAT_EQ(generator.side.x, -1.0f);
    EXPECT_EQ(scene.casts, casts);
    generator.narrowPlace = 1;
    generator.lastKind = 5;
    generator.reset();
    EXPECT_EQ(generator.sideChosen, 0u);
    EXPECT_EQ(generator.narrowPlace, 0u);
    EXPECT_EQ(generator.lastKind, 0);
    // A vertical axis has no side: the choice stays finite.
    generator.chooseSide(AutoVector(0, 3, 0, 0), P(0, 1, 0), AutoVector(1, 0, 0, 0));
    EXPECT_TRUE(std::isfinite(generator.side.x));
}

}  // namespace
}  // namespace autocamtest
