// Line and polyline sounds and the default records the layout engine fills: the virtual
// source, the polyline's candidates and choice, the vertical band, the vertex limit, pan
// angles, distance queries, tool form, text keys and the debug view.
#include <Kiva/Engine/Sd/Layout/LayoutRecordDefaults.h>
#include <Kiva/Engine/Sd/Layout/LineSound.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/PolyLineSound.h>
#include <gtest/gtest.h>
#include <plat/window/DrawTesting.h>
#include <plat/window/Testing.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "../../memory/LogCapture.h"
#include "LayoutTestSupport.h"

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::LineSound;
using Layout::LineSoundRecord;
using Layout::PolyLineSound;
using Layout::PolyLineSoundRecord;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace sdlayouttest;

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

// memcpy reads the float at any alignment and in the machine's own byte order; the tool link's
// big-endian bytes go through BeF32 instead.
float F32(const std::uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Each buffer is filled with 0xA5 first, so a byte the initializer fails to set, or sets past the
// record's end, shows up.
TEST(LayoutRecordDefaultsTest, Table) {
    struct Case {
        const char* what;
        std::uint32_t size;
        std::uint8_t type;
        std::uint8_t version;
        // Number of 16-byte vectors that start at byte 32.
        int positions;
        // A half-open byte range that must be zero: zeroTo itself is not checked.
        std::uint32_t zeroFrom, zeroTo;
    };
    const Case cases[] = {
        {"polyline", 336, 6, 0, 16, 324, 328},
        {"surface", 160, 7, 1, 4, 136, 160},
        {"box controller", 144, 12, 0, 4, 104, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Larger than the biggest record, 336 bytes, so that the byte just past each record can be
        // checked.
        alignas(16) std::uint8_t r[400];
        std::memset(r, 0xA5, sizeof r);
        if (c.type == 6) {
            // The returned pointer is the first byte after the vertices: 32 + 16 * 16 = 288.
            EXPECT_EQ(r + 288, Layout::InitPolyLineSoundRecord(r));
        } else if (c.type == 7) {
            Layout::InitSurfaceSoundRecord(r);
        } else {
            Layout::InitBoxExtControllerRecord(r);
        }
        // The size is stored low byte first: 336 is 0x150, so r[0] is 0x50 and r[1] is 0x01.
        EXPECT_EQ(c.size, std::uint32_t(r[0] | r[1] << 8));
        EXPECT_EQ(c.type, r[2]);
        EXPECT_EQ(c.version, r[3]);
        EXPECT_EQ(Layout::k3DFlag, r[4]);
        for (int i = 5; i < 16; ++i) EXPECT_EQ(0, r[i]) << i;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(1.0f, F32(r + 16 + 4 * i));
        // Vectors are 16 bytes apart, with x at 32 + 16 * i and w 12 bytes further on. A default
        // position is the origin with w = 1.
        for (int i = 0; i < c.positions; ++i) {
            EXPECT_EQ(0.0f, F32(r + 32 + 16 * i));
            EXPECT_EQ(1.0f, F32(r + 44 + 16 * i));
        }
        for (std::uint32_t i = c.zeroFrom; i < c.zeroTo; ++i) EXPECT_EQ(0, r[i]) << i;
        EXPECT_EQ(0xA5, r[c.size]);  // nothing written past the record
    }
    // One buffer serves all three kinds in turn, so it has the size of the largest, and each
    // initializer must run right before its own checks.
    alignas(16) std::uint8_t r[336];
    Layout::InitPolyLineSoundRecord(r);
    EXPECT_EQ(10.0f, F32(r + 288));
    EXPECT_EQ(20.0f, F32(r + 292));
    EXPECT_EQ(10.0f, F32(r + 296));
    EXPECT_EQ(0.0f, F32(r + 300));
    EXPECT_EQ(1.0f, F32(r + 328));
    Layout::InitSurfaceSoundRecord(r);
    // Four vectors put the ranges at 32 + 4 * 16 = 96 here, against 288 in the polyline.
    EXPECT_EQ(10.0f, F32(r + 96));
    EXPECT_EQ(20.0f, F32(r + 100));
    EXPECT_EQ(1.0f, F32(r + 132));
    Layout::InitBoxExtControllerRecord(r);
    EXPECT_EQ(10.0f, F32(r + 96));
}

// Every sound here gets &tuning_, and tuning_ in turn points at listeners_ and frame_. The
// listener stands at the origin unless a test moves it.
class LineKindsTest : public ::testing::Test {
protected:
    LineKindsTest() {
        tuning_.listeners = &listeners_;
        tuning_.frame = &frame_;
        tuning_.obstructionMode = 2;
        tuning_.panMode = 0;
        ListenAt(0, 0, 0);
    }
    // SetMatrix alone does not move the current listener: its cached position changes in Update.
    // Sounds that were already built pick up the new place at their next CalcVolume.
    void ListenAt(float x, float y, float z) {
        listeners_.SetMatrix(1, ViewAt(x, y, z));
        listeners_.Update(16);
    }
    static LineSoundRecord Line(const Vector& a, const Vector& b) {
        LineSoundRecord r;
        LineSound::FillDefaults(r);
        r.position[0] = a;
        r.position[1] = b;
        // The same rangeVolume as in Poly and PointVolumeAt, which makes the volumes of the three
        // kinds comparable.
        r.rangeVolume = 0.5f;
        return r;
    }
    // Takes at most sixteen points, the number of vertices a record stores; the loop does not
    // check this.
    static PolyLineSoundRecord Poly(std::initializer_list<Vector> points) {
        PolyLineSoundRecord r;
        PolyLineSound::FillDefaults(r);
        int i = 0;
        for (const Vector& p : points) r.position[i++] = p;
        r.vertexCount = std::uint8_t(points.size());
        r.rangeVolume = 0.5f;
        return r;
    }
    // The reference for the other kinds: a point sound at p with the same ranges and tuning. A
    // line whose virtual source lies at p must be exactly as loud. The result depends on where the
    // listener stands at the time of the call.
    float PointVolumeAt(const Vector& p, std::uint8_t flags = Layout::k3DFlag) {
        Layout::PointSoundRecord r;
        Layout::PointSound::FillDefaults(r);
        r.position = p;
        r.rangeVolume = 0.5f;
        r.header.flags = flags;
        Layout::PointSound point(&r, true, &tuning_, 0, 99);
        float v = 0.0f;
        point.CalcVolume(v);
        return v;
    }
    memtest::LogCapture log_;
    Layout::ListenerManager listeners_{4};
    FrameRecorder frame_;
    // Declared last, so it is destroyed before the listeners and the frame it points at.
    Layout::LayoutTuning tuning_;
};

// The virtual source is the point of the segment nearest to the listener, held within the two
// ends. For (-5, 0, 3) to (5, 0, 3) it is (0, 0, 3); where the perpendicular would fall outside
// the segment, it is the closer end.
TEST_F(LineKindsTest, LineSourceTable) {
    struct Case {
        const char* what;
        Vector a, b;
        Vector source;  // listener space, the listener at the origin
    };
    const Case cases[] = {
        {"ends coincide: a point sound", Vector(5, 0, 0, 1), Vector(5, 0, 0, 1), Vector(5, 0, 0, 1)},
        {"across the listener", Vector(-5, 0, 3, 1), Vector(5, 0, 3, 1), Vector(0, 0, 3, 1)},
        {"beyond the end", Vector(2, 0, -9, 1), Vector(2, 0, -1, 1), Vector(2, 0, -1, 1)},
        {"before the start", Vector(2, 0, 1, 1), Vector(2, 0, 9, 1), Vector(2, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineSoundRecord r = Line(c.a, c.b);
        LineSound line(&r, true, &tuning_, 0, 1);
        float v = 0.0f;
        ASSERT_TRUE(line.CalcVolume(v));
        EXPECT_FLOAT_EQ(c.source.x, line.GetSource().x);
        EXPECT_FLOAT_EQ(c.source.z, line.GetSource().z);
        EXPECT_FLOAT_EQ(PointVolumeAt(c.source), v);
    }
    // The nearest point is 25 away and MinRange is 20, so the sound is out of range and its volume
    // drops to 0. DistanceToPoint counts only what lies beyond the range: 25 - 20 = 5. From z = 10
    // the distance is 15, inside the range, which gives 0.
    LineSoundRecord far = Line(Vector(-5, 0, 25, 1), Vector(5, 0, 25, 1));
    LineSound out(&far, true, &tuning_, 0, 2);
    float v = 1.0f;
    EXPECT_FALSE(out.CalcVolume(v));
    EXPECT_EQ(0.0f, out.GetLayoutVolume());
    EXPECT_FLOAT_EQ(5.0f, Layout::DistanceToPoint(far, Identity(), Vector(0, 0, 0, 1)));
    EXPECT_EQ(0.0f, Layout::DistanceToPoint(far, Identity(), Vector(0, 0, 10, 1)));
}

TEST_F(LineKindsTest, VerticalBandAndFirstVertexPanning) {
    // 3DFlag clear: a listener 5 above the line, within Height[0] 10, hears it as if level.
    LineSoundRecord r = Line(Vector(-5, 0, 4, 1), Vector(5, 0, 4, 1));
    r.header.flags = 0;
    // Built with the copy flag, so the later changes to r do not reach this sound.
    LineSound level(&r, true, &tuning_, 0, 1);
    float flat = 0.0f, above = 0.0f;
    ASSERT_TRUE(level.CalcVolume(flat));
    ListenAt(0, 5, 0);
    ASSERT_TRUE(level.CalcVolume(above));
    EXPECT_FLOAT_EQ(flat, above);
    // The straight distance, sqrt(4 * 4 + 11 * 11) or about 11.7, is still below 20. The sound is
    // refused for its height alone, 11 against 10.
    ListenAt(0, 11, 0);  // above the band
    EXPECT_FALSE(level.CalcVolume(above));

    // Flags 2 bit 5: pans from the start while the volume follows the nearest point.
    ListenAt(0, 0, 0);
    r.header.flags = Layout::k3DFlag;
    r.header.flags2 |= Layout::kPanFromFirstVertex;
    LineSound first(&r, true, &tuning_, 0, 2);
    float v = 0.0f;
    ASSERT_TRUE(first.CalcVolume(v));
    // The volume matches the one without 3DFlag because the listener is level with the line again.
    EXPECT_FLOAT_EQ(flat, v);
    EXPECT_FLOAT_EQ(-5.0f, first.GetApparent().x);
    EXPECT_FLOAT_EQ(0.0f, first.GetSource().x);
    // A two-vertex polyline over the same segment has to pan and sound as the line does.
    PolyLineSoundRecord p = Poly({Vector(-5, 0, 4, 1), Vector(5, 0, 4, 1)});
    p.header.flags2 |= Layout::kPanFromFirstVertex;
    PolyLineSound poly(&p, true, &tuning_, 0, 3);
    ASSERT_TRUE(poly.CalcVolume(v));
    EXPECT_FLOAT_EQ(flat, v);
    EXPECT_FLOAT_EQ(-5.0f, poly.GetApparent().x);
}

TEST_F(LineKindsTest, PolylineChoosesLoudestThenStrictlyNearer) {
    // Collinear, the listener level with the middle vertex: both segments give it; the
    // first stays chosen.
    PolyLineSoundRecord r = Poly({Vector(-5, 0, 3, 1), Vector(0, 0, 3, 1), Vector(5, 0, 3, 1)});
    PolyLineSound poly(&r, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(poly.CalcVolume(v));
    // Both segments have their nearest point at (0, 0, 3), so they tie in volume and distance, and
    // a tie does not replace the choice.
    EXPECT_EQ(2, poly.GetCandidateCount());
    EXPECT_EQ(0, poly.GetSegment());
    EXPECT_FLOAT_EQ(PointVolumeAt(Vector(0, 0, 3, 1)), v);

    // An L: near the first leg, then near the second.
    PolyLineSoundRecord l = Poly({Vector(-30, 0, 2, 1), Vector(0, 0, 2, 1), Vector(0, 0, 40, 1)});
    PolyLineSound bend(&l, true, &tuning_, 0, 2);
    // The first leg is 2 away at (-10, 0, 2). The second is nearest at the corner, about 10.2
    // away, so it is quieter.
    ListenAt(-10, 0, 0);
    ASSERT_TRUE(bend.CalcVolume(v));
    EXPECT_EQ(0, bend.GetSegment());
    // Now the second leg is 2 away at (0, 0, 30), and the first ends at the corner about 28 away,
    // beyond MinRange 20.
    ListenAt(2, 0, 30);
    ASSERT_TRUE(bend.CalcVolume(v));
    EXPECT_EQ(1, bend.GetSegment());
    EXPECT_EQ(0, bend.GetPreviousSegment());  // the pitch holds for this update
    // The previous segment trails the chosen one by one CalcVolume call, so a second call without
    // any movement brings them together.
    ASSERT_TRUE(bend.CalcVolume(v));
    EXPECT_EQ(1, bend.GetPreviousSegment());
    EXPECT_EQ(1, bend.GetCandidateCount());  // the first leg is out of range
}

TEST_F(LineKindsTest, VertexCountLimits) {
    // One vertex makes no segment: there is nothing to hear, and the distance is 0 even from 100
    // units away.
    for (const std::uint8_t count : {0, 1}) {
        PolyLineSoundRecord r = Poly({Vector(1, 0, 1, 1)});
        r.vertexCount = count;
        PolyLineSound poly(&r, true, &tuning_, 0, 1);
        float v = 1.0f;
        EXPECT_FALSE(poly.CalcVolume(v));
        EXPECT_EQ(0.0f, Layout::DistanceToPoint(r, Identity(), Vector(100, 0, 0, 1)));
    }
    PolyLineSoundRecord r;
    PolyLineSound::FillDefaults(r);
    // The vertices run from x = 100 to 115, so the nearest is 100 away and the distance beyond
    // MinRange is 100 - 20 = 80.
    for (int i = 0; i < 16; ++i) r.position[i] = Vector(100.0f + i, 0, 0, 1);
    r.vertexCount = 20;
    // A bare record: only the 16 stored vertices count (the words after them are ranges).
    EXPECT_FLOAT_EQ(80.0f, Layout::DistanceToPoint(r, Identity(), Vector(0, 0, 0, 1)));
    // Construction limits the count to 16 in the record the sound uses. With a copy the caller's
    // 20 stays; in place, the caller's own record is changed.
    PolyLineSound copied(&r, true, &tuning_, 0, 2);
    EXPECT_EQ(16, copied.Record().vertexCount);
    EXPECT_EQ(20, r.vertexCount);
    PolyLineSound inPlace(&r, false, &tuning_, 0, 3);
    EXPECT_EQ(16, r.vertexCount);
    EXPECT_NE(std::string::npos, WriteObjectText(copied).find("Position[15]"));
    // The text may raise it again; nothing reads past the sixteenth vertex.
    ASSERT_TRUE(ReadObjectText(copied, "VertexCount = 40\n"));
    EXPECT_EQ(40, copied.Record().vertexCount);
    float v = 0.0f;
    EXPECT_FALSE(copied.CalcVolume(v));
    EXPECT_EQ(std::string::npos, WriteObjectText(copied).find("Position[16]"));
}

// Both ends coincide, so the source is simply (3, 3, 0). Angles come in quarter turns: straight to
// the side is 1.0, and 45 degrees of elevation is 0.5 in size.
TEST_F(LineKindsTest, PanAnglesHaveTheOppositeElevation) {
    LineSoundRecord r = Line(Vector(3, 3, 0, 1), Vector(3, 3, 0, 1));
    LineSound line(&r, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(line.CalcVolume(v));
    float az = 0, el = 0;
    std::uint32_t pan[4];
    line.CalcPanAngles(az, el, pan);
    EXPECT_FLOAT_EQ(1.0f, az);
    EXPECT_FLOAT_EQ(-0.5f, el);  // above the listener, measured downward
    r.header.flags |= Layout::kUseFixedDirection;
    r.directionAngle = 3.1415927f / 2.0f;
    LineSound fixed(&r, true, &tuning_, 0, 2);
    // A fixed direction replaces both angles: pi / 2 becomes 1.0, and the elevation is 0 although
    // the source still lies above the listener.
    ASSERT_TRUE(fixed.CalcVolume(v));
    fixed.CalcPanAngles(az, el, pan);
    EXPECT_FLOAT_EQ(1.0f, az);
    EXPECT_EQ(0.0f, el);
}

// With a link in the tuning, constructing a sound sends its record at once, so the link has to be
// set before either sound is made.
TEST_F(LineKindsTest, ToolFormsAndCopies) {
    LinkDouble link;
    tuning_.link = &link;
    PolyLineSoundRecord p = Poly({Vector(1, 2, 3, 1), Vector(4, 5, 6, 1), Vector(7, 8, 9, 1)});
    // A stray value in the reserved bytes, which must not reach the tool.
    p.reserved[1] = 0x77;
    PolyLineSound poly(&p, true, &tuning_, 4, 8);
    LineSound line(&tuning_, 4, 9);
    ASSERT_EQ(2u, link.sent.size());
    // 16 bytes of message header plus the record: 16 + 336 = 352 here and 16 + 112 = 128 for the
    // line.
    ASSERT_EQ(352u, link.sent[0].size());
    EXPECT_EQ(128u, link.sent[1].size());
    const std::uint8_t* m = link.sent[0].data() + 16;
    EXPECT_EQ(336, m[0] << 8 | m[1]);
    // The y of Position[1]: 32 bytes to the first vector, 16 to the second, 4 to its y.
    EXPECT_EQ(5.0f, BeF32(m + 32 + 16 + 4));
    EXPECT_EQ(3, m[324]);
    EXPECT_EQ(0, m[325] | m[326] | m[327]);
    // The initializer leaves 1.0 at this offset; the constructed sound sends it scaled to 0.3.
    EXPECT_FLOAT_EQ(0.3f, BeF32(m + 328));
    EXPECT_FLOAT_EQ(0.3f, BeF32(link.sent[1].data() + 16 + 100));
    std::uint8_t out[336];
    // The copy is all or nothing: one byte too few returns 0, otherwise the record's size comes
    // back.
    EXPECT_EQ(0, poly.CopyDataOut(out, 335));
    EXPECT_EQ(336, poly.CopyDataOut(out, 336));
    EXPECT_EQ(0, line.CopyDataOut(out, 111));
    EXPECT_EQ(112, line.CopyDataOut(out, 112));
}

TEST_F(LineKindsTest, TextKeysRoundTrip) {
    LineSoundRecord r = Line(Vector(1, 2, 3, 1), Vector(-4, 5.5f, 6, 1));
    r.dopplerFac = 0.25f;
    LineSound line(&r, true, &tuning_, 0, 31);
    const std::string text = WriteObjectText(line);
    EXPECT_NE(std::string::npos, text.find("Position[0] = 1.000000 2.000000 3.000000\n"
                                           "Position[1] = -4.000000 5.500000 6.000000\nMaxRange = 10.000000\n"));
    // The same id as the source, since the whole records are compared, header included.
    LineSound back(&tuning_, 0, 31);
    ASSERT_TRUE(ReadObjectText(back, text));
    EXPECT_EQ(0, std::memcmp(&line.Record(), &back.Record(), sizeof(LineSoundRecord)));

    PolyLineSoundRecord p = Poly({Vector(1, 0, 1, 1), Vector(2, 0, 2, 1), Vector(3, 0, 3, 1)});
    PolyLineSound poly(&p, true, &tuning_, 0, 32);
    const std::string polyText = WriteObjectText(poly);
    EXPECT_NE(std::string::npos, polyText.find("Position[2]"));
    // Only the vertices in use are written, here 0 to 2.
    EXPECT_EQ(std::string::npos, polyText.find("Position[3]"));
    EXPECT_NE(std::string::npos, polyText.find("DopplerFac = 0.000000\nVertexCount = 3\n[EndOfSoundObject]\n\n"));
    PolyLineSound polyBack(&tuning_, 0, 32);
    // VertexCount stands at the end of the block, so the Position lines must be stored before the
    // count is known.
    ASSERT_TRUE(ReadObjectText(polyBack, polyText));
    EXPECT_EQ(0, std::memcmp(&poly.Record(), &polyBack.Record(), sizeof(PolyLineSoundRecord)));

    // An index beyond the record is ignored with one line; nothing is written.
    log_.Clear();
    ASSERT_TRUE(ReadObjectText(polyBack, "Position[40] = 9 9 9\nHeight[2] = 4\n"));
    EXPECT_EQ(0, std::memcmp(&poly.Record(), &polyBack.Record(), sizeof(PolyLineSoundRecord)));
    EXPECT_EQ(2u, log_.Lines().size());
    // A valid index with too few numbers fails, whereas an index out of bounds is skipped and the
    // read goes on.
    EXPECT_FALSE(ReadObjectText(polyBack, "Position[1] = 9 9\n"));
}

TEST_F(LineKindsTest, DebugViews) {
    namespace pw = plat::window;
    namespace rig = plat::window::testing;
    // The drawing rig is shared state outside the fixture, so it is reset before use and again at
    // the end.
    rig::reset();
    ASSERT_TRUE(pw::registerClass("Test.LineDebug", &pw::defWindowProc));
    const pw::Window window = pw::createWindow("Test.LineDebug", "", pw::style::kPopup, 0, 0, 200, 100, 0);
    LineSoundRecord r = Line(Vector(-4, 0, 2, 1), Vector(4, 0, 2, 1));
    LineSound line(&r, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(line.CalcVolume(v));
    pw::DrawContext dc = pw::getDrawContext(window);
    line.DrawDebug(window, dc);
    auto j = rig::drawJournal();
    ASSERT_EQ(4u, j.size());  // the line, two circles, the label
    // The listener is the centre of the 200 x 100 window, (100, 50), at 5 pixels per unit: x = -4
    // gives 80, x = 4 gives 120 and z = 2 gives 60.
    EXPECT_EQ((pw::Rect{80, 60, 120, 60}), j[0].box);
    // The outer circle is MinRange around the virtual source: 20 * 5 = 100 pixels in each
    // direction from (100, 60).
    EXPECT_EQ((pw::Rect{0, -40, 200, 160}), j[1].box);
    EXPECT_EQ("停止", j[3].text);
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    // The journal is emptied between views; otherwise the counts below would include earlier
    // drawing.
    rig::clearDrawing();

    PolyLineSoundRecord p = Poly({Vector(-4, 0, 2, 1), Vector(0, 0, 2, 1), Vector(0, 0, 30, 1)});
    PolyLineSound poly(&p, true, &tuning_, 0, 2);
    ASSERT_TRUE(poly.CalcVolume(v));
    dc = pw::getDrawContext(window);
    poly.DrawDebug(window, dc);
    j = rig::drawJournal();
    // Both legs are nearest at the corner (0, 0, 2), within range, so there are two candidates and
    // 2 + 2 * 3 = 8 records.
    ASSERT_EQ(2u + 2u * 3u, j.size());  // two lines, then per candidate two circles and a label
    EXPECT_EQ(rig::DrawRecord::kLine, j[1].kind);
    EXPECT_NE("停止", j[4].text);
    // Drawing objects made for the view must all be released by the time DrawDebug returns.
    EXPECT_EQ(0, rig::liveDrawObjects());
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    rig::clearDrawing();

    ListenAt(0, 0, -500);  // every candidate out of range: the lines alone, no label
    EXPECT_FALSE(poly.CalcVolume(v));
    dc = pw::getDrawContext(window);
    poly.DrawDebug(window, dc);
    EXPECT_EQ(2u, rig::drawJournal().size());
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    rig::reset();
}

}  // namespace
