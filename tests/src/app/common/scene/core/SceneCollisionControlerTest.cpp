// The box-region controllers: nesting by volume, the innermost selectable box, the hint walk,
// inclusive faces and the 256-box limit; and the screen-environment hour schedules.
#include <app/common/scene/core/SceneCollisionControler.h>
#include <app/common/scene/datasheet/ScreenEnvSchedule.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {
using Math44 = ::Varn::Kiva::Engine::Math::Matrix44;
using Vec = ::Varn::Kiva::Engine::Math::Vector;

// World points into the unit cube of an axis-aligned box of centre c and sizes s.
Math44 boxAt(float cx, float cy, float cz, float sx, float sy, float sz) {
    Math44 m;
    m.setIdentity();
    m.row[0].x = 1.0f / sx;
    m.row[1].y = 1.0f / sy;
    m.row[2].z = 1.0f / sz;
    // Points are row vectors here, so the scale comes first and the offset must be divided by the
    // size as well: x' = (x - cx) / sx. With centre 2 and size 2, x = 2.5 maps to 0.25 and the
    // face at x = 3 to 0.5.
    m.row[3] = Vec(-cx / sx, -cy / sy, -cz / sz, 1.0f);
    return m;
}
// w is 1 so that the translation row of a box matrix takes effect.
Vec at(float x, float y, float z) { return Vec(x, y, z, 1.0f); }

class SceneCollisionControlerTest : public SceneTest {};

TEST_F(SceneCollisionControlerTest, APointInASmallBoxInsideALargeOneGivesTheSmallBox) {
    CubeMapBoxCollisionController boxes;
    // The small box goes in before the large one, so the nesting below has to come from volume and
    // not from the order of adding. Indices start at 1 because 0 stands for no box.
    const std::int32_t small = boxes.addBox(boxAt(2, 0, 0, 2, 2, 2), nullptr, 0);
    const std::int32_t large = boxes.addBox(boxAt(0, 0, 0, 20, 20, 20), nullptr, 0);
    ASSERT_EQ(1, small);
    ASSERT_EQ(2, large);
    boxes.buildHierarchy();
    EXPECT_EQ(boxes.info(large), boxes.info(small)->parent);
    EXPECT_EQ(small, boxes.findBox(0, at(2.5f, 0, 0)));
    EXPECT_EQ(large, boxes.findBox(0, at(-5, 0, 0)));
    EXPECT_EQ(0, boxes.findBox(0, at(50, 0, 0)));
    // The hint's branch answers first; from inside the small box its ancestor answers outside it.
    EXPECT_EQ(large, boxes.findBox(small, at(-5, 0, 0)));
    // A hint at the outer box doesn't stop there: the search still descends to the child that
    // holds the point.
    EXPECT_EQ(small, boxes.findBox(large, at(2.5f, 0, 0)));
}

TEST_F(SceneCollisionControlerTest, FacePointsAreInsideAndEqualBoxesNestTheLaterSorted) {
    CubeMapBoxCollisionController boxes;
    const std::int32_t first = boxes.addBox(boxAt(0, 0, 0, 2, 2, 2), nullptr, 0);
    const std::int32_t second = boxes.addBox(boxAt(0, 0, 0, 2, 2, 2), nullptr, 0);
    boxes.buildHierarchy();
    // With equal volumes the box added later becomes the child, which is why the search further
    // down answers with it for a point on both.
    EXPECT_EQ(boxes.info(first), boxes.info(second)->parent);
    EXPECT_EQ(nullptr, boxes.info(first)->parent);
    EXPECT_TRUE(boxes.info(first)->contains(at(1.0f, 0, 0)));    // 0.5 in unit space
    EXPECT_TRUE(boxes.info(first)->contains(at(1, -1, 1)));      // a corner
    // 1.001 / 2 is 0.5005, just past the inclusive limit of 0.5.
    EXPECT_FALSE(boxes.info(first)->contains(at(1.001f, 0, 0)));
    EXPECT_EQ(second, boxes.findBox(0, at(1.0f, 1.0f, 0)));
}

TEST_F(SceneCollisionControlerTest, AnUnselectableBoxGivesItsSelectableDescendantOrAncestor) {
    ScreenEnvCollisionController boxes;
    Layout::VireoLayoutInstanceObject off("off", 13, 0);
    off.setEnabled(false);
    const std::int32_t outer = boxes.addBox(boxAt(0, 0, 0, 30, 30, 30), nullptr, 0);
    const std::int32_t middle = boxes.addBox(boxAt(0, 0, 0, 10, 10, 10), nullptr, 0);
    const std::int32_t inner = boxes.addBox(boxAt(0, 0, 0, 2, 2, 2), nullptr, 0);
    // Only the middle box is tied to the disabled instance; the other two have none and stay
    // selectable.
    boxes.envInfo(middle)->envInstance = &off;
    boxes.buildHierarchy();
    // The origin lies in all three boxes, and the disabled middle one must not cut the search off
    // from its child.
    EXPECT_EQ(inner, boxes.findBox(0, at(0, 0, 0)));
    EXPECT_EQ(outer, boxes.findBox(0, at(3, 0, 0)));   // inside the disabled middle box only
    // The hinted inner box ends at x = 1, so the walk climbs past the disabled middle box to the
    // outer one.
    EXPECT_EQ(outer, boxes.findBox(inner, at(3, 0, 0)));
}

TEST_F(SceneCollisionControlerTest, The257thBoxIsRefusedAndResetFreesEverySlot) {
    ScreenEnvCollisionController boxes;
    // Each box carries i as its value, so index n holds n - 1; box 256 is checked against 255
    // below.
    for (std::int32_t i = 0; i < SceneCollisionControler::kBoxCount; ++i)
        ASSERT_EQ(i + 1, boxes.addBox(boxAt(float(i) * 3, 0, 0, 1, 1, 1), nullptr, i));
    EXPECT_EQ(0, boxes.addBox(boxAt(0, 0, 0, 1, 1, 1), nullptr, 0));
    EXPECT_EQ(256, boxes.usedCount());
    // Index 0, the result for no box, can be passed to the lookups and gives null.
    EXPECT_EQ(nullptr, boxes.getSchedule(0));
    EXPECT_EQ(nullptr, boxes.getUserValue(0));
    EXPECT_EQ(255, boxes.info(256)->getValue());
    boxes.resetAll();
    EXPECT_EQ(0, boxes.usedCount());
    EXPECT_EQ(1, boxes.addBox(boxAt(0, 0, 0, 1, 1, 1), nullptr, 0));
}

TEST_F(SceneCollisionControlerTest, AHintToASlotNoLongerInUseIsIgnored) {
    // The last map's answer was box 3; the next map has two boxes, away from the origin.
    ScreenEnvCollisionController boxes;
    boxes.addBox(boxAt(10, 0, 0, 2, 2, 2), nullptr, 0);
    boxes.addBox(boxAt(20, 0, 0, 2, 2, 2), nullptr, 0);
    boxes.buildHierarchy();
    // Only indices 1 and 2 are in use, so 3 can't serve as a starting point, and neither box
    // reaches the origin.
    EXPECT_EQ(0, boxes.findBox(3, at(0, 0, 0)));
    EXPECT_EQ(2, boxes.findBox(3, at(20, 0, 0)));
    EXPECT_EQ(1, boxes.findBox(2, at(10, 0, 0)));  // a hint in use still walks up and over
    // 300 lies beyond the whole 256-box table, not just beyond the used part.
    EXPECT_EQ(0, boxes.findBox(300, at(0, 0, 0)));
}

TEST_F(SceneCollisionControlerTest, TheControllerTransformAppliesToQueries) {
    CubeMapBoxCollisionController boxes;
    boxes.addBox(boxAt(0, 0, 0, 2, 2, 2), nullptr, 0);
    // The query point is moved before the box test: x = 100 becomes 0, the box centre, while x = 0
    // becomes -100.
    boxes.transform.setTranslation(at(-100, 0, 0));
    EXPECT_EQ(1, boxes.findBox(0, at(100, 0, 0)));
    EXPECT_EQ(0, boxes.findBox(0, at(0, 0, 0)));
}

// At namespace scope, so the lambda below can read it without a capture.
bool gModeSix = false;

TEST_F(SceneCollisionControlerTest, ScriptModeSixSelectsTheAlternateSchedule) {
    ScreenEnvCollisionController boxes;
    ScreenEnvSchedule main, alternate;
    const std::int32_t a = boxes.addBox(boxAt(0, 0, 0, 2, 2, 2), &main, 0);
    const std::int32_t b = boxes.addBox(boxAt(9, 0, 0, 2, 2, 2), &alternate, 0);
    boxes.envInfo(a)->altInfo = boxes.envInfo(b);
    EXPECT_EQ(&main, boxes.getSchedule(a));
    setScriptModeSixSource([] { return gModeSix; });
    gModeSix = true;
    EXPECT_EQ(&alternate, boxes.getSchedule(a));
    // gModeSix is still true, so the main schedule returns because the source is gone. Clearing it
    // also keeps the setting out of later tests.
    setScriptModeSixSource(nullptr);
    EXPECT_EQ(&main, boxes.getSchedule(a));
}

// ---- Schedules ----

ScreenEnvSchedule scheduleWith(std::initializer_list<std::int32_t> keyHours) {
    ScreenEnvSchedule s;
    // The instance is null for every hour, so the name alone decides: "null" counts as no
    // environment.
    for (std::int32_t h = 0; h < ScreenEnvSchedule::kHours; ++h) s.setHourEnv(nullptr, "null", h);
    for (std::int32_t h : keyHours) s.setHourEnv(nullptr, "env", h);
    // The key-hour tables are derived from the hours, so this has to follow the last setHourEnv.
    s.fillKeyHours();
    return s;
}

TEST_F(SceneCollisionControlerTest, KeyHourTablesFollowTheHoursThatHaveAnEnvironment) {
    const ScreenEnvSchedule none = scheduleWith({});
    const ScreenEnvSchedule six = scheduleWith({6});
    for (std::int32_t h = 0; h < 24; ++h) {
        // 0xFF marks a day without a key hour.
        EXPECT_EQ(0xFF, none.prevKeyHour[h]) << h;
        EXPECT_EQ(0xFF, none.nextKeyHour[h]) << h;
        // A single key hour is both previous and next for the whole day, since the search wraps
        // around midnight.
        EXPECT_EQ(6, six.prevKeyHour[h]) << h;
        EXPECT_EQ(6, six.nextKeyHour[h]) << h;
    }
    const ScreenEnvSchedule two = scheduleWith({6, 18});
    EXPECT_EQ(6, two.prevKeyHour[10]);
    EXPECT_EQ(18, two.nextKeyHour[10]);
    // Hour 3 comes before the first key hour, so its previous one is 18, from the day before.
    EXPECT_EQ(18, two.prevKeyHour[3]);
    EXPECT_EQ(6, two.nextKeyHour[20]);
    // A key hour counts as its own previous and next.
    EXPECT_EQ(18, two.prevKeyHour[18]);
    EXPECT_EQ(18, two.nextKeyHour[18]);
}

TEST_F(SceneCollisionControlerTest, AnHourOutsideTheDayIsReportedAndChangesNothing) {
    ScreenEnvSchedule s;
    // Takes what was printed so far, so that the count below covers the two bad hours only.
    printed();
    // 24 and -1 are the nearest values outside the valid range 0 to 23.
    s.setHourEnv(nullptr, "late", 24);
    s.setHourEnv(nullptr, "early", -1);
    EXPECT_EQ(2u, countOf(printed(), "ScreenEnvのスケジュールがおかしいです。"));
    for (std::int32_t h = 0; h < 24; ++h) EXPECT_TRUE(s.hourIsEmpty(h));
    s.setHourEnv(nullptr, "noon", 12);
    EXPECT_STREQ("noon", s.hourEnvName[12]);
    s.reset();
    EXPECT_TRUE(s.hourIsEmpty(12));
    EXPECT_FLOAT_EQ(1.0f, s.duration);
}

}  // namespace
}  // namespace vireo::scene::test
