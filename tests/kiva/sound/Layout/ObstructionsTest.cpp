// Obstructions: strength, bounds, entry tests of the four kinds, detours (free edges, free
// sides, the walk around a box plan), factors with the fade, the box's inside test and wall
// distance, record distances, tool form and text keys.
#include <Kiva/Engine/Sd/Layout/BoardObstruction.h>
#include <Kiva/Engine/Sd/Layout/BoxObstruction.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PolyLineObstruction.h>
#include <Kiva/Engine/Sd/Layout/PolygonObstruction.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <gtest/gtest.h>
#include <plat/window/DrawTesting.h>
#include <plat/window/Testing.h>

#include <cmath>
#include <cstring>

#include "../../memory/LogCapture.h"
#include "LayoutTestSupport.h"

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::BoardObstruction;
using Layout::BoardObstructionRecord;
using Layout::BoxObstruction;
using Layout::BoxObstructionRecord;
using Layout::PolygonObstruction;
using Layout::PolygonObstructionRecord;
using Layout::PolyLineObstruction;
using Layout::PolyLineObstructionRecord;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace sdlayouttest;

// A wall in the plane x = 0 from z 0 to 10, y 0 to 10.
BoardObstructionRecord Board() {
    // FillDefaults comes first because it writes the record; the corners set after it replace what
    // it left. Factors and flags stay at their defaults unless a test changes them.
    BoardObstructionRecord r;
    BoardObstruction::FillDefaults(r);
    // The corners run round the wall, so side i goes from corner i to the next one. Detours relies
    // on this: side 2 is the edge at z 10, between corners 2 and 3.
    r.position[0] = Vector(0, 0, 0, 1);
    r.position[1] = Vector(0, 10, 0, 1);
    r.position[2] = Vector(0, 10, 10, 1);
    r.position[3] = Vector(0, 0, 10, 1);
    return r;
}

// The same wall as a strip.
PolygonObstructionRecord Wall(std::uint8_t count = 4) {
    PolygonObstructionRecord r;
    PolygonObstruction::FillDefaults(r);
    // A strip zigzags instead of running round: the even vertices 0 and 2 lie along the bottom at
    // y 0, the odd ones 1 and 3 along the top at y 10. Swapping in the board's order would fold
    // the wall over itself.
    r.position[0] = Vector(0, 0, 0, 1);
    r.position[1] = Vector(0, 10, 0, 1);
    r.position[2] = Vector(0, 0, 10, 1);
    r.position[3] = Vector(0, 10, 10, 1);
    // Four positions are filled whatever the count, so a smaller count shows that the code goes by
    // vertexCount and not by the contents of the slots.
    r.vertexCount = count;
    return r;
}

// A 10 x 10 plan at y 0, 10 high.
BoxObstructionRecord Box() {
    BoxObstructionRecord r;
    BoxObstruction::FillDefaults(r);
    // Side 0 lies at z 0, side 1 at x 10, side 2 at z 10 and side 3 at x 0. The top at y 10 comes
    // from the default height and not from a corner.
    r.position[0] = Vector(0, 0, 0, 1);
    r.position[1] = Vector(10, 0, 0, 1);
    r.position[2] = Vector(10, 0, 10, 1);
    r.position[3] = Vector(0, 0, 10, 1);
    return r;
}

// An axis along x from 0 to 10 with a width of 1, which counts as the distance from axis to
// surface: z 0.5 is inside, z 3 outside.
PolyLineObstructionRecord Tube() {
    PolyLineObstructionRecord r;
    PolyLineObstruction::FillDefaults(r);
    r.position[0] = Vector(0, 0, 0, 1);
    r.position[1] = Vector(10, 0, 0, 1);
    r.vertexCount = 2;
    r.width = 1.0f;
    return r;
}

class ObstructionsTest : public ::testing::Test {
protected:
    memtest::LogCapture log_;
    // Objects are given the address of this tuning and see later changes to it, as when DebugViews
    // sets the listeners after the box is built. A test that points it at a local must clear the
    // pointer before that local goes.
    Layout::LayoutTuning tuning_;
};

TEST_F(ObstructionsTest, EntryTable) {
    BoardObstructionRecord b = Board();
    PolygonObstructionRecord p = Wall();
    BoardObstruction board(&b, true, &tuning_, 0, 1);
    PolygonObstruction wall(&p, true, &tuning_, 0, 2);
    struct Case {
        const char* what;
        Vector start, direction;
        float t;
    };
    // The flat kinds answer the share of the line, strictly between 0 and 1, or -1. From x -5 with
    // a direction of 10 the plane x 0 is met at 5 / 10 = 0.5; with a direction of 5 the share is
    // 1, which no longer counts. The last case also crosses the plane at 0.5, but at z 12, past
    // the edge at z 10.
    const Case cases[] = {
        {"through the middle", Vector(-5, 2, 2, 1), Vector(10, 0, 0, 0), 0.5f},
        {"ends on the plane (t = 1)", Vector(-5, 2, 2, 1), Vector(5, 0, 0, 0), -1.0f},
        {"starts on the plane (t = 0)", Vector(0, 2, 2, 1), Vector(5, 0, 0, 0), -1.0f},
        {"parallel", Vector(-1, 2, 2, 1), Vector(0, 0, 5, 0), -1.0f},
        {"beside the wall", Vector(-5, 2, 12, 1), Vector(10, 0, 0, 0), -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Layout::SoundObject* o : {static_cast<Layout::SoundObject*>(&board), static_cast<Layout::SoundObject*>(&wall)}) {
            // The outputs start with values that no case expects, so one left unwritten shows up.
            // The flag has to come back as 0 on a miss too, while the hit point is checked on a
            // hit alone.
            Vector hit(9, 9, 9, 9);
            float flag = 5.0f;
            EXPECT_FLOAT_EQ(c.t, o->IntersectSegment(c.start, c.direction, hit, flag));
            EXPECT_EQ(0.0f, flag);
            if (c.t > 0.0f) {
                EXPECT_FLOAT_EQ(0.0f, hit.x);
                EXPECT_FLOAT_EQ(2.0f, hit.z);
            }
        }
    }
    // Fewer than 3 strip vertices or 2 polyline vertices: never entered.
    PolygonObstructionRecord two = Wall(2);
    PolygonObstruction flat(&two, true, &tuning_, 0, 3);
    PolyLineObstructionRecord one = Tube();
    one.vertexCount = 1;
    PolyLineObstruction stub(&one, true, &tuning_, 0, 4);
    Vector hit;
    float flag = 0.0f;
    EXPECT_EQ(-1.0f, flat.IntersectSegment(Vector(-5, 2, 2, 1), Vector(10, 0, 0, 0), hit, flag));
    EXPECT_EQ(-1.0f, stub.IntersectSegment(Vector(5, 0, 0, 1), Vector(0, 0, 5, 0), hit, flag));
}

TEST_F(ObstructionsTest, BoxAndTubeInsideEnds) {
    BoxObstructionRecord r = Box();
    BoxObstruction box(&r, true, &tuning_, 0, 1);
    Vector hit;
    float flag = 0.0f;
    // The line ends at (7, 3, 7), still within the plan and the height, so no wall is crossed.
    EXPECT_EQ(-1.0f, box.IntersectSegment(Vector(2, 1, 2, 1), Vector(5, 2, 5, 0), hit, flag));  // both inside
    // A box answers a length from the start, not a share as the board does: from x 5 to the wall
    // at x 10 is 5, though that is half of the line.
    EXPECT_FLOAT_EQ(5.0f, box.IntersectSegment(Vector(5, 1, 5, 1), Vector(10, 0, 0, 0), hit, flag));  // out side 1
    EXPECT_EQ(0.0f, flag);
    EXPECT_FLOAT_EQ(10.0f, hit.x);
    // The side is state left in the object by the last IntersectSegment, so it has to be read
    // before the next call on the same box.
    EXPECT_EQ(1, box.GetEntrySide());
    // Inside to above the top: the hit lies on the top plane, flag 1, the distance from start.
    EXPECT_FLOAT_EQ(6.0f, box.IntersectSegment(Vector(5, 4, 5, 1), Vector(0, 8, 0, 0), hit, flag));
    EXPECT_EQ(1.0f, flag);
    EXPECT_FLOAT_EQ(10.0f, hit.y);
    // The open top is a bit in the header's flags, apart from the record's own flags byte that
    // holds the closed sides.
    r.header.flags |= Layout::kTopInfinity;
    BoxObstruction open(&r, true, &tuning_, 0, 2);
    // With no top, the end at y 12 still counts as inside. Both ends are then in the box and
    // nothing is crossed.
    EXPECT_EQ(-1.0f, open.IntersectSegment(Vector(5, 4, 5, 1), Vector(0, 8, 0, 0), hit, flag));

    PolyLineObstructionRecord t = Tube();
    PolyLineObstruction tube(&t, true, &tuning_, 0, 3);
    EXPECT_EQ(-1.0f, tube.IntersectSegment(Vector(2, 0, 0.5f, 1), Vector(5, 0, 0, 0), hit, flag));  // both in
    EXPECT_EQ(-1.0f, tube.IntersectSegment(Vector(2, 0, 5, 1), Vector(5, 0, 0, 0), hit, flag));     // both out
    // Out to in: |Width - 3| from the axis, the hit on the surface toward it.
    EXPECT_FLOAT_EQ(2.0f, tube.IntersectSegment(Vector(5, 0, 3, 1), Vector(0, 0, -3, 0), hit, flag));
    EXPECT_FLOAT_EQ(2.0f, hit.z);
}

TEST_F(ObstructionsTest, InsideTestAndWallDistance) {
    BoxObstructionRecord r = Box();
    BoxObstruction box(&r, true, &tuning_, 0, 1);
    // The answer is a code rather than a yes or no: 1 inside, 0 beside the plan, and separate
    // values for a point within the plan but over or under it. Compare with the value wanted.
    EXPECT_EQ(1, box.IsInside(Vector(5, 5, 5, 1)));
    EXPECT_EQ(1, box.IsInside(Vector(10, 5, 5, 1)));  // on a wall
    EXPECT_EQ(0, box.IsInside(Vector(15, 5, 5, 1)));
    EXPECT_EQ(BoxObstruction::kAbove, box.IsInside(Vector(5, 11, 5, 1)));
    EXPECT_EQ(BoxObstruction::kBelow, box.IsInside(Vector(5, -1, 5, 1)));
    // The wall at x 10 is 2 away; the other walls, the top and the bottom are 5 or more away.
    EXPECT_FLOAT_EQ(2.0f, box.DistanceToWalls(Vector(8, 5, 5, 1)));
    EXPECT_FLOAT_EQ(1.0f, box.DistanceToWalls(Vector(5, 9, 5, 1)));  // the top is nearer
    r.header.flags |= Layout::kTopInfinity | Layout::kBottomInfinity;
    BoxObstruction column(&r, true, &tuning_, 0, 2);
    EXPECT_EQ(1, column.IsInside(Vector(5, 100, 5, 1)));
    // The top would be 1 away at y 9, but with both ends open the height drops out and the nearest
    // wall, 5 away, counts.
    EXPECT_FLOAT_EQ(5.0f, column.DistanceToWalls(Vector(5, 9, 5, 1)));
    EXPECT_TRUE(box.OverlapsBox(Vector(10, 10, 10, 1), Vector(20, 20, 20, 1)));  // touching counts
    // One separated axis is enough: x starts at 10.5, past the wall at 10, although y and z
    // overlap.
    EXPECT_FALSE(box.OverlapsBox(Vector(10.5f, 0, 0, 1), Vector(20, 20, 20, 1)));
}

TEST_F(ObstructionsTest, Detours) {
    // The board: all sides closed, then only side 2 open.
    BoardObstructionRecord b = Board();
    // Each of the low four bits closes the side of its number. 0x0F closes all four; 0x0B, binary
    // 1011, leaves bit 2 clear and so opens side 2.
    b.flags = 0x0F;
    BoardObstruction closed(&b, true, &tuning_, 0, 1);
    Vector out;
    const Vector hit(0, 2, 4, 1);
    EXPECT_FALSE(closed.FindDetourPoint(hit, out, Vector(), Vector()));
    b.flags = 0x0B;
    BoardObstruction side2(&b, true, &tuning_, 0, 2);
    ASSERT_TRUE(side2.FindDetourPoint(hit, out, Vector(), Vector()));
    EXPECT_FLOAT_EQ(2.0f, out.y);  // side 2 runs from corner 2 down to corner 3 at z 10
    EXPECT_FLOAT_EQ(10.0f, out.z);

    // The strip: the nearest open border edge.
    PolygonObstructionRecord p = Wall();
    PolygonObstruction wall(&p, true, &tuning_, 0, 3);
    // The point is 2 from the bottom, 4 from the start edge at z 0, 6 from the end edge at z 10
    // and 8 from the top, so the bottom wins.
    ASSERT_TRUE(wall.FindDetourPoint(Vector(0, 2, 4, 1), out, Vector(), Vector()));
    EXPECT_FLOAT_EQ(0.0f, out.y);  // the even side (0-2) along the bottom
    // The strip's bits stand for whole borders, not for sides in turn: bit 1 closes the even side.
    // The next nearest edge is then the start edge, 4 away.
    p.flags = 0x02;
    PolygonObstruction noEven(&p, true, &tuning_, 0, 4);
    ASSERT_TRUE(noEven.FindDetourPoint(Vector(0, 2, 4, 1), out, Vector(), Vector()));
    EXPECT_FLOAT_EQ(0.0f, out.z);  // the start edge

    // The box: equal ways take the backward corner; side 2 closed leaves the forward way.
    BoxObstructionRecord r = Box();
    BoxObstruction box(&r, true, &tuning_, 0, 5);
    // Both points lie at z 5, the middle of the plan, so the way round by z 0 is as long as the
    // one by z 10 and the choice between equals is put to the test.
    const Vector start(-5, 5, 5, 1), sound(15, 5, 5, 1);
    Vector h;
    float flag;
    // The intersection has to come before the detour on each box: it records the entry side from
    // which the walk round the plan sets out. Side 3 lies between corner 3, the backward way, and
    // corner 0, the forward way.
    ASSERT_FLOAT_EQ(5.0f, box.IntersectSegment(start, Vector(20, 0, 0, 0), h, flag));
    EXPECT_EQ(3, box.GetEntrySide());
    ASSERT_TRUE(box.FindDetourPoint(h, out, sound, start));
    EXPECT_EQ(10.0f, out.z);  // corner 3
    // Bit 2 closes the side at z 10, which the backward way from corner 3 would have to follow.
    r.flags = 0x04;
    BoxObstruction oneWay(&r, true, &tuning_, 0, 6);
    oneWay.IntersectSegment(start, Vector(20, 0, 0, 0), h, flag);
    ASSERT_TRUE(oneWay.FindDetourPoint(h, out, sound, start));
    EXPECT_EQ(0.0f, out.z);  // corner 0
    r.flags = 0x0F;
    BoxObstruction shut(&r, true, &tuning_, 0, 7);
    shut.IntersectSegment(start, Vector(20, 0, 0, 0), h, flag);
    EXPECT_FALSE(shut.FindDetourPoint(h, out, sound, start));
    box.IntersectSegment(Vector(5, 5, 5, 1), Vector(20, 0, 0, 0), h, flag);  // from inside: no detour
    EXPECT_FALSE(box.FindDetourPoint(h, out, sound, start));

    PolyLineObstructionRecord t = Tube();
    PolyLineObstruction tube(&t, true, &tuning_, 0, 8);
    EXPECT_FALSE(tube.FindDetourPoint(h, out, sound, start));
}

TEST_F(ObstructionsTest, FactorsStrengthAndFade) {
    BoxObstructionRecord r = Box();
    r.obstacleFac = 0.8f;
    r.hicutFac = 0.5f;
    r.fadeRange = 5.0f;
    BoxObstruction box(&r, true, &tuning_, 0, 1);
    struct Case {
        float distance;
        std::int32_t noFade;
        bool useHicut;
        float volume, filter;
    };
    // The share is distance / FadeRange, at most 1, and the volume is 1 - ObstacleFac x share. At
    // 2.5 of 5 that is 1 - 0.8 x 0.5 = 0.6; at 9 the share stops at 1 and leaves 0.2. A noFade of
    // 1 takes the full share at any distance. The filter repeats the volume unless the high-cut
    // factor is switched on: 1 - 0.5 x 0.5 = 0.75.
    const Case cases[] = {
        {2.5f, 0, false, 0.6f, 0.6f}, {0.0f, 0, false, 1.0f, 1.0f}, {9.0f, 0, false, 0.2f, 0.2f},
        {2.5f, 1, false, 0.2f, 0.2f}, {2.5f, 0, true, 0.6f, 0.75f},
    };
    for (const Case& c : cases) {
        r.flags = c.useHicut ? Layout::kUseHicutFac : 0;
        BoxObstruction o(&r, true, &tuning_, 0, 2);
        float v = 0.0f, f = 0.0f;
        o.GetObstructionFactors(v, f, c.distance, c.noFade);
        EXPECT_FLOAT_EQ(c.volume, v) << c.distance;
        EXPECT_FLOAT_EQ(c.filter, f) << c.distance;
    }
    // A range of 0 means no fade, so distance 0 gives the full effect, where a range of 5 would
    // give none. The case must not reach a division by the range.
    r.fadeRange = 0.0f;
    BoxObstruction noFade(&r, true, &tuning_, 0, 3);
    float v = 0.0f, f = 0.0f;
    noFade.GetObstructionFactors(v, f, 0.0f, 0);
    EXPECT_FLOAT_EQ(0.2f, v);  // fade 1
    // Strength: Play from 0 toward 1 over a second; SetVolume 0 gives factors of 1.
    EXPECT_EQ(0, noFade.Play(1000, 1.0f, 0.0f));
    // The strength scales the factor: at 0 the volume is 1 - 0.8 x 0 = 1, so an obstruction that
    // has just begun to play does not muffle yet.
    EXPECT_EQ(0.0f, noFade.GetStrength());
    noFade.GetObstructionFactors(v, f, 0.0f, 0);
    EXPECT_EQ(1.0f, v);
    noFade.UpdateFrame(1000);
    EXPECT_FLOAT_EQ(1.0f, noFade.GetStrength());
    // A time of 0 sets the strength at once; the factors below change without another UpdateFrame.
    noFade.SetVolume(0.0f, 0);
    noFade.GetObstructionFactors(v, f, 0.0f, 0);
    EXPECT_EQ(1.0f, v);
    EXPECT_EQ(1.0f, f);
    EXPECT_FALSE(noFade.UpdateSound());
}

TEST_F(ObstructionsTest, BoundsAddPosAndDistances) {
    PolyLineObstructionRecord t = Tube();
    PolyLineObstruction tube(&t, true, &tuning_, 0, 1);
    // The axis ends at x 0 and 10, so the width of 1 gives -1 and 11. Unused slots take part as
    // well, so a stray position beyond vertexCount would widen the bounds.
    EXPECT_EQ(-1.0f, tube.GetMin().x);  // all sixteen slots widened by Width
    EXPECT_EQ(11.0f, tube.GetMax().x);
    BoxObstructionRecord r = Box();
    // The second height reaches down from the plan: 0 - 2 = -2. The first reaches up to 10.
    r.height[1] = 2.0f;
    BoxObstruction box(&r, true, &tuning_, 0, 2);
    EXPECT_EQ(-2.0f, box.GetMin().y);
    EXPECT_EQ(10.0f, box.GetMax().y);
    // The offset has w 0, so adding it leaves the corners' w at 1, and the bounds move along with
    // the corners.
    box.AddPos(Vector(100, 0, 0, 0), false);
    EXPECT_EQ(100.0f, box.GetMin().x);
    EXPECT_EQ(1.0f, box.Record().position[2].w);

    Matrix44 m;
    m.setIdentity();
    EXPECT_FLOAT_EQ(3.0f, Layout::DistanceToPoint(Board(), m, Vector(3, 5, 5, 1)));   // over it: the plane
    // The point lies in the wall's own plane, where the plane distance would be 0; beside the wall
    // the nearest side counts, at 15 - 10 = 5.
    EXPECT_FLOAT_EQ(5.0f, Layout::DistanceToPoint(Board(), m, Vector(0, 5, 15, 1)));  // beside: a side
    EXPECT_FLOAT_EQ(3.0f, Layout::DistanceToPoint(Wall(), m, Vector(-3, 5, 5, 1)));
    // Too few vertices give 0 here, not the -1 of IntersectSegment, so the answer looks the same
    // as touching the wall.
    EXPECT_EQ(0.0f, Layout::DistanceToPoint(Wall(2), m, Vector(-3, 5, 5, 1)));
    PolygonObstructionRecord many = Wall();
    many.vertexCount = 200;  // a bare record: only the 32 stored vertices
    EXPECT_GE(Layout::DistanceToPoint(many, m, Vector(-3, 5, 5, 1)), 0.0f);
    PolygonObstruction lowered(&many, true, &tuning_, 0, 3);
    EXPECT_EQ(32, lowered.Record().vertexCount);
    PolyLineObstructionRecord longTube = Tube();
    longTube.vertexCount = 99;
    // Passing false makes the object work on the caller's record, so the limit of 16 is written
    // back into longTube itself.
    PolyLineObstruction limited(&longTube, false, &tuning_, 0, 4);
    EXPECT_EQ(16, longTube.vertexCount);
}

TEST_F(ObstructionsTest, RecordsToolFormAndText) {
    LinkDouble link;
    // The link has to be in place before the wall is built, because construction already sends the
    // message checked below.
    tuning_.link = &link;
    PolygonObstructionRecord p = Wall(3);
    p.flags = 0xFF;
    p.reserved556 = 0x1234;
    PolygonObstruction wall(&p, true, &tuning_, 2, 9);
    ASSERT_EQ(1u, link.sent.size());
    // 576 is 16 bytes of message header and the 560 bytes of the record, hence the offset of 16
    // for m.
    ASSERT_EQ(576u, link.sent[0].size());
    const std::uint8_t* m = link.sent[0].data() + 16;
    EXPECT_EQ(0x1F, m[552]);  // bits 5-7 cleared
    EXPECT_EQ(3, m[553]);
    EXPECT_EQ(0x12, m[556]);
    // Positions start at 32 and take 16 bytes each, so 32 + 16 + 4 is y of vertex 1. Numbers are
    // sent high byte first, which is also why byte 556 holds 0x12 of 0x1234. After 32 positions
    // the next field starts at 32 + 32 x 16 = 544.
    EXPECT_EQ(10.0f, BeF32(m + 32 + 16 + 4));
    EXPECT_EQ(1.0f, BeF32(m + 544));
    std::uint8_t out[560];
    // One byte short of the 560 is refused with 0 rather than answered with a partial size.
    EXPECT_EQ(0, wall.CopyDataOut(out, 559));
    EXPECT_EQ(560, wall.CopyDataOut(out, 560));
    // The link is a local of this test and the tuning outlives it; the objects built below share
    // the tuning and would send through it too.
    tuning_.link = nullptr;

    // A polygon writes as many positions as it has vertices, here 0 to 2, whereas the polyline
    // further down writes all sixteen even with a count of 0. The single flags byte 0x1F is split
    // over two keys, 15 for the sides and 1 for the high-cut bit.
    const std::string text = WriteObjectText(wall);
    EXPECT_NE(std::string::npos, text.find("Position[2]"));
    EXPECT_EQ(std::string::npos, text.find("Position[3]"));
    EXPECT_NE(std::string::npos, text.find("ObstacleFac = 1.000000\nHicutFac = 1.000000\nBlockadeFlag = 15\n"
                                           "fUseHicutFac = 1\nVertexCount = 3\n[EndOfSoundObject]\n\n"));
    PolyLineObstruction tube(&tuning_, 0, 1);
    const std::string tubeText = WriteObjectText(tube);
    EXPECT_NE(std::string::npos, tubeText.find("Position[15]"));
    EXPECT_NE(std::string::npos, tubeText.find("FadeRange = 0.000000\nVertexCount = 0\nWidth = 0.000000\n"));

    BoxObstruction box(&tuning_, 0, 2);
    ASSERT_TRUE(ReadObjectText(box, "fUseHicutFac = 1\nBlockadeFlag = 21\n"));
    EXPECT_EQ(0x15, box.Record().flags);  // 5 in bits 0-3, bit 4 kept
    // Each key changes its own bits: 0 opens the four sides without touching bit 4, and a 3 for
    // the switch sets bit 4 alone and does not spill into bit 5.
    ASSERT_TRUE(ReadObjectText(box, "BlockadeFlag = 0\nfUseHicutFac = 3\n"));
    EXPECT_EQ(0x10, box.Record().flags);
    // Index 4 lies past the four corners; it is passed over and the read still succeeds. A valid
    // key with too few numbers, as in the next read, fails it.
    ASSERT_TRUE(ReadObjectText(box, "Position[1] = 1 2 3\nHeight[1] = 4\nFadeRange = 2.5\nPosition[4] = 9 9 9\n"));
    EXPECT_EQ(2.0f, box.Record().position[1].y);
    EXPECT_EQ(4.0f, box.Record().height[1]);
    EXPECT_EQ(2.5f, box.Record().fadeRange);
    EXPECT_FALSE(ReadObjectText(box, "Position[1] = 1 2\n"));
    // Built with the same arguments as box, because memcmp compares the whole record, header and
    // any padding included, and not just the keys in the text.
    BoxObstruction back(&tuning_, 0, 2);
    ASSERT_TRUE(ReadObjectText(back, WriteObjectText(box)));
    EXPECT_EQ(0, std::memcmp(&box.Record(), &back.Record(), sizeof(BoxObstructionRecord)));

    // Obstructions live in the page's obstruction list.
    Layout::SoundPage page(&tuning_, 4, 4, 4);
    ASSERT_NE(nullptr, page.CreateEmptyObject(9, 1));
    EXPECT_EQ(0, page.GetSoundCount());
}

TEST_F(ObstructionsTest, DebugViews) {
    namespace pw = plat::window;
    namespace rig = plat::window::testing;
    // The drawing state is shared beyond this test, so it is reset before and after.
    rig::reset();
    ASSERT_TRUE(pw::registerClass("Test.ObstructionDebug", &pw::defWindowProc));
    const pw::Window window = pw::createWindow("Test.ObstructionDebug", "", pw::style::kPopup, 0, 0, 200, 100, 0);
    BoxObstructionRecord r = Box();
    BoxObstruction box(&r, true, &tuning_, 0, 1);
    pw::DrawContext dc = pw::getDrawContext(window);
    box.DrawDebug(window, dc);  // no listener: nothing
    EXPECT_TRUE(rig::drawJournal().empty());
    Layout::ListenerManager listeners(4);
    // The listener stands in the middle of the box. SetMatrix alone is not relied on: Update runs
    // before the matrix is read back.
    ASSERT_TRUE(listeners.SetMatrix(1, ViewAt(5, 5, 5)));
    ASSERT_TRUE(listeners.Update(16));
    Matrix44 probe;
    ASSERT_TRUE(listeners.GetListenerMatrix(probe));
    tuning_.listeners = &listeners;
    box.DrawDebug(window, dc);
    auto j = rig::drawJournal();
    ASSERT_EQ(5u, j.size());  // the outline and the factor
    EXPECT_EQ(pw::rgb(0, 128, 0), j[0].penColour);
    EXPECT_EQ(2, j[0].penWidth);
    // The text shows the volume that is let through, so a full obstruction reads 0.00.
    EXPECT_EQ("0.00", j[4].text);  // inside, 5 from every wall, at full strength
    EXPECT_EQ(0, rig::liveDrawObjects());
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    // Emptying the journal between views lets each count start from zero.
    rig::clearDrawing();
    dc = pw::getDrawContext(window);
    BoardObstructionRecord b = Board();
    BoardObstruction board(&b, true, &tuning_, 0, 2);
    board.DrawDebug(window, dc);
    j = rig::drawJournal();
    ASSERT_EQ(5u, j.size());
    // The board shows a distance instead of a factor: from the listener at x 5 to the plane x 0.
    EXPECT_EQ("dis= 5.0", j[4].text);
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    rig::clearDrawing();
    dc = pw::getDrawContext(window);
    PolyLineObstructionRecord t = Tube();
    PolyLineObstruction tube(&t, true, &tuning_, 0, 3);
    tube.DrawDebug(window, dc);
    EXPECT_EQ(1u + 2u + 1u, rig::drawJournal().size());  // a line, two circles, the factor
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    // The listener manager is a local, so the fixture's tuning must let go of it before the test
    // ends.
    tuning_.listeners = nullptr;
    rig::reset();
}

}  // namespace
