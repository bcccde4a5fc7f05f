// What a debugging view reads of the placed objects of a page: the kind by the view's
// numbering, the group, a point source's distances and the plans and heights of the area and
// box kinds, copied through the page controller; nothing for an object the page lacks.
#include <Kiva/Engine/Sd/Layout/BoxExtController.h>
#include <Kiva/Engine/Sd/Layout/BoxObstruction.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/PageController.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/PolyLineObstruction.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutObject.h>
#include <Kiva/Engine/Sd/Layout/SurfaceSound.h>
#include <gtest/gtest.h>

namespace sound_layout_object_test {
namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::SoundLayoutObject;
using Layout::Vector;

// Fills the four corners with a rectangle of 4 along x and 3 along z, all at height y, going round
// from (0, 0) to (0, 3). It is a template because the surface, box and control records are
// separate types that share only the shape of their position array. Corner 2 is the only one where
// x and z are both nonzero.
template <class Record>
void planOf(Record& r, float y) {
    const float xz[4][2] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    for (int i = 0; i < 4; ++i) r.position[i] = Vector(xz[i][0], y, xz[i][1], 1.0f);
}

TEST(SoundLayoutObjectTest, KindsFollowTheViewsNumbering) {
    struct Case {
        std::uint8_t type;
        std::int32_t kind;
    };
    // Numbers without a kind of their own, such as 10, 11 and 13, must map to kNoKind instead of
    // to a neighbour, and 255 covers the top of the byte range.
    const Case cases[] = {{0, SoundLayoutObject::kNull},           {1, SoundLayoutObject::kAmbient},
                          {3, SoundLayoutObject::kPoint},          {7, SoundLayoutObject::kSurface},
                          {9, SoundLayoutObject::kBoxObstruction}, {10, SoundLayoutObject::kNoKind},
                          {11, SoundLayoutObject::kNoKind},        {12, SoundLayoutObject::kBoxExtController},
                          {13, SoundLayoutObject::kNoKind},        {255, SoundLayoutObject::kNoKind}};
    // The cast makes a failure print the type as a number, since a std::uint8_t would be streamed
    // as a character.
    for (const Case& c : cases) EXPECT_EQ(c.kind, SoundLayoutObject::KindOfRecordType(c.type)) << int(c.type);
}

TEST(SoundLayoutObjectTest, ThePageControllerCopiesEachKindsShape) {
    Layout::LayoutManager m(2, 8, 4);
    ASSERT_EQ(1, m.CreatePage(1));
    Layout::PageController page;
    m.GetPageController(&page, 1);

    Layout::PointSoundRecord point;
    Layout::PointSound::FillDefaults(point);
    point.position = Vector(3.6f, 1.0f, 4.0f, 1.0f);
    // The record's maxRange is the smaller distance here and is read back as inner (4), while
    // minRange is the larger and is read back as outer (12). Two different values make a swap of
    // the pair show up.
    point.maxRange = 4.0f;
    point.minRange = 12.0f;
    point.header.groupNo = 0x2a;
    ASSERT_EQ(1, page.RegisterObject(&point, 1, true));

    Layout::SurfaceSoundRecord surface;
    Layout::SurfaceSound::FillDefaults(surface);
    planOf(surface, 2.0f);
    surface.floats.height[0] = 5.0f;
    surface.floats.height[1] = 1.5f;
    ASSERT_EQ(2, page.RegisterObject(&surface, 2, true));

    Layout::BoxObstructionRecord box;
    Layout::BoxObstruction::FillDefaults(box);
    planOf(box, -1.0f);
    box.height[0] = 3.0f;
    box.height[1] = 0.25f;
    ASSERT_EQ(3, page.RegisterObject(&box, 3, true));

    Layout::BoxExtControllerRecord control;
    Layout::BoxExtController::FillDefaults(control);
    planOf(control, 0.5f);
    // Only the first height is set. The second keeps what FillDefaults wrote, so the table below
    // compares against control.height[1] and not a literal.
    control.height[0] = 7.0f;
    ASSERT_EQ(4, page.RegisterObject(&control, 4, true));

    Layout::PolyLineObstructionRecord wall;
    Layout::PolyLineObstruction::FillDefaults(wall);
    ASSERT_EQ(5, page.RegisterObject(&wall, 5, true));

    SoundLayoutObject o;
    ASSERT_TRUE(page.ReadLayoutObject(1, &o));
    EXPECT_EQ(SoundLayoutObject::kPoint, o.kind);
    EXPECT_EQ(0x2a, o.group);
    ASSERT_TRUE(o.hasDistances);
    EXPECT_FALSE(o.hasPlan);
    EXPECT_FLOAT_EQ(4.0f, o.inner);
    EXPECT_FLOAT_EQ(12.0f, o.outer);
    EXPECT_FLOAT_EQ(3.6f, o.position.x);

    struct Plan {
        std::int32_t id, kind;
        float y, h0, h1;
    };
    const Plan plans[] = {{2, SoundLayoutObject::kSurface, 2.0f, 5.0f, 1.5f},
                          {3, SoundLayoutObject::kBoxObstruction, -1.0f, 3.0f, 0.25f},
                          {4, SoundLayoutObject::kBoxExtController, 0.5f, 7.0f, control.height[1]}};
    for (const Plan& p : plans) {
        SCOPED_TRACE(p.id);
        SoundLayoutObject a;
        // A failed assertion here leaves the whole test, not just this pass of the loop, so later
        // plans are then not checked.
        ASSERT_TRUE(page.ReadLayoutObject(p.id, &a));
        EXPECT_EQ(p.kind, a.kind);
        ASSERT_TRUE(a.hasPlan);
        EXPECT_FALSE(a.hasDistances);
        EXPECT_FLOAT_EQ(p.h0, a.heights[0]);
        EXPECT_FLOAT_EQ(p.h1, a.heights[1]);
        // Corner 2 is (4, y, 3), so it shows x and z arriving in the right places, and corner 3
        // shows that the height reaches the last entry too.
        EXPECT_FLOAT_EQ(4.0f, a.corners[2].x);
        EXPECT_FLOAT_EQ(3.0f, a.corners[2].z);
        EXPECT_FLOAT_EQ(p.y, a.corners[3].y);
    }

    SoundLayoutObject none;
    // A registered object without a kind of its own still reads successfully: the caller gets
    // kNoKind, the raw record type 10 and neither shape flag, so a true result alone does not
    // promise a plan or distances.
    ASSERT_TRUE(page.ReadLayoutObject(5, &none));
    EXPECT_EQ(SoundLayoutObject::kNoKind, none.kind);
    EXPECT_EQ(10, none.recordType);
    EXPECT_FALSE(none.hasPlan || none.hasDistances);

    // An object the page lacks, a missing page and an empty handle leave the copy alone.
    SoundLayoutObject kept;
    // A marker value that has to survive the three failed reads below.
    kept.kind = 99;
    EXPECT_FALSE(page.ReadLayoutObject(9, &kept));
    EXPECT_FALSE(Layout::PageController(7, &m).ReadLayoutObject(1, &kept));
    EXPECT_FALSE(Layout::PageController().ReadLayoutObject(1, &kept));
    EXPECT_EQ(99, kept.kind);
}

}  // namespace
}  // namespace sound_layout_object_test
