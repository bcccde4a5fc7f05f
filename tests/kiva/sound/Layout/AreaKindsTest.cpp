// Surface and polygon sounds: the inside tests (quadrilateral, strip triangles with their own
// normals, the border inside), the nearest border point, the vertical fade, reverb zones,
// SubSoundType, the vertex limit, distance, tool form, text keys and the debug view.
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PolygonSound.h>
#include <Kiva/Engine/Sd/Layout/SurfaceSound.h>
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
using Layout::PolygonSound;
using Layout::PolygonSoundRecord;
using Layout::SurfaceSound;
using Layout::SurfaceSoundRecord;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace sdlayouttest;

// The expected gain at distance d: from 1 at the sound down to rangeVolume at maxRange, then to 0
// at minRange, which is the farther of the two. With 10, 20 and 0.5, a distance of 2 gives 0.5 *
// 0.8 + 0.5 = 0.9 and 15 gives 0.25. Nothing is clamped, so past minRange the result turns
// negative.
float Curve(float d, float maxRange, float minRange, float rangeVolume) {
    if (d < maxRange) return (1.0f - rangeVolume) * (1.0f - d / maxRange) + rangeVolume;
    return rangeVolume * (1.0f - (d - maxRange) / (minRange - maxRange));
}

// Holds what the sounds under test share: they get a pointer to tuning_, which points on to the
// listeners and the frame recorder. As fixture members these outlive the sounds made inside each
// test.
class AreaKindsTest : public ::testing::Test {
protected:
    AreaKindsTest() {
        tuning_.listeners = &listeners_;
        tuning_.frame = &frame_;
        tuning_.obstructionMode = 2;
        tuning_.panMode = 0;
        ListenAt(0, 0, 0);
    }
    void ListenAt(float x, float y, float z) {
        listeners_.SetMatrix(1, ViewAt(x, y, z));
        listeners_.Update(16);
    }
    // A 10 x 10 square around the origin.
    static SurfaceSoundRecord Square() {
        // The corners go round the outline in order, unlike the zigzag of a strip. With volume
        // 0.8, a listener inside should hear exactly 0.8.
        SurfaceSoundRecord r;
        SurfaceSound::FillDefaults(r);
        r.position[0] = Vector(-5, 0, -5, 1);
        r.position[1] = Vector(5, 0, -5, 1);
        r.position[2] = Vector(5, 0, 5, 1);
        r.position[3] = Vector(-5, 0, 5, 1);
        r.floats.rangeVolume = 0.5f;
        r.floats.volume = 0.8f;
        return r;
    }
    // A strip of two triangles over the same square: their windings are opposite.
    static PolygonSoundRecord Strip() {
        // Vertices 0, 1, 2 form the first triangle and 1, 2, 3 the second, sharing the diagonal x
        // + z = 0. A listener at (-3, -1) is therefore in the first, (3, 3) in the second, and the
        // centre on the shared edge.
        PolygonSoundRecord r;
        PolygonSound::FillDefaults(r);
        r.position[0] = Vector(-5, 0, -5, 1);
        r.position[1] = Vector(-5, 0, 5, 1);
        r.position[2] = Vector(5, 0, -5, 1);
        r.position[3] = Vector(5, 0, 5, 1);
        r.vertexCount = 4;
        r.floats.rangeVolume = 0.5f;
        r.floats.volume = 0.8f;
        return r;
    }
    memtest::LogCapture log_;
    Layout::ListenerManager listeners_{4};
    FrameRecorder frame_;
    Layout::LayoutTuning tuning_;
};

TEST_F(AreaKindsTest, InsideOutsideTable) {
    struct Case {
        const char* what;
        Vector listener;
        bool heard;
        float volume;
    };
    // Half a unit past the edge the curve gives 0.5 * 0.95 + 0.5 = 0.975, so the volume is 0.78.
    // In the last row x = 26 is 21 from the edge, beyond the 20 of minRange.
    const float step = Curve(0.5f, 10.0f, 20.0f, 0.5f) * 0.8f;
    const Case cases[] = {
        {"centre", Vector(0, 0, 0, 1), true, 0.8f},
        {"first triangle of the strip", Vector(-3, 0, -1, 1), true, 0.8f},
        {"second triangle of the strip", Vector(3, 0, 3, 1), true, 0.8f},
        {"on the border", Vector(5, 0, 0, 1), true, 0.8f},
        {"on a corner", Vector(5, 0, 5, 1), true, 0.8f},
        {"one step outside", Vector(5.5f, 0, 0, 1), true, step},
        {"past MinRange", Vector(26, 0, 0, 1), false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListenAt(c.listener.x, c.listener.y, c.listener.z);
        SurfaceSoundRecord s = Square();
        PolygonSoundRecord p = Strip();
        SurfaceSound surface(&s, true, &tuning_, 0, 1);
        PolygonSound polygon(&p, true, &tuning_, 0, 2);
        for (Layout::AreaSound* o : {static_cast<Layout::AreaSound*>(&surface), static_cast<Layout::AreaSound*>(&polygon)}) {
            float v = -1.0f;
            EXPECT_EQ(c.heard, o->CalcVolume(v));
            if (c.heard) {
                EXPECT_FLOAT_EQ(c.volume, v);
            }
        }
    }
    // Inside, the ranges do not matter.
    ListenAt(1, 0, 1);
    SurfaceSoundRecord s = Square();
    // The listener at (1, 1) is 4 units from the nearest edge, far past both ranges, so a volume
    // measured from the border would be silent.
    s.floats.maxRange = 0.1f;
    s.floats.minRange = 0.2f;
    SurfaceSound small(&s, true, &tuning_, 0, 3);
    float v = 0.0f;
    ASSERT_TRUE(small.CalcVolume(v));
    EXPECT_FLOAT_EQ(0.8f, v);
    EXPECT_EQ(1.0f, small.GetInteriorAmount());
    // Inside the area the source sits at the listener itself and so has no direction.
    EXPECT_EQ(0.0f, small.GetSource().x);
}

TEST_F(AreaKindsTest, VerticalFadeWith3DFlag) {
    SurfaceSoundRecord s = Square();
    ASSERT_TRUE(s.header.flags & Layout::k3DFlag);
    SurfaceSound surface(&s, true, &tuning_, 0, 1);
    float v = 0.0f;
    ListenAt(0, 12, 0);  // 2 beyond Height[0] 10
    ASSERT_TRUE(surface.CalcVolume(v));
    // The height beyond the band goes through the same curve as a horizontal distance: 2 gives
    // 0.9, times 0.8 is 0.72.
    EXPECT_FLOAT_EQ(0.8f * Curve(2.0f, 10.0f, 20.0f, 0.5f), v);
    ListenAt(0, 30, 0);  // 20 beyond: inaudible
    EXPECT_FALSE(surface.CalcVolume(v));
    // Without 3DFlag the band holds or loses the listener, with no fade.
    s.header.flags = 0;
    // The first sound took its own copy of the record, so the cleared flags reach only a sound
    // made after the change.
    SurfaceSound flat(&s, true, &tuning_, 0, 2);
    ListenAt(0, 9, 0);
    ASSERT_TRUE(flat.CalcVolume(v));
    EXPECT_FLOAT_EQ(0.8f, v);
    ListenAt(0, 12, 0);
    EXPECT_FALSE(flat.CalcVolume(v));
}

TEST_F(AreaKindsTest, ReverbZonesAndSubSoundTypes) {
    SurfaceSoundRecord s = Square();
    s.flags141 = Layout::kAreaReverbObject;
    ListenAt(0, 12, 0);
    SurfaceSound zone(&s, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(zone.CalcVolume(v));
    const float f = Curve(2.0f, 10.0f, 20.0f, 0.5f);
    // A reverb zone's CalcVolume gives the bare curve, 0.9, without the record's volume. The 0.8
    // travels separately as the offered value, with the curve as its weight.
    EXPECT_FLOAT_EQ(f, v);
    // UpdateFrame is what hands the offer to the listener manager, so it has to run before the
    // offer is read.
    EXPECT_TRUE(zone.UpdateFrame(16));
    float value = 0.0f, weight = 0.0f;
    listeners_.GetReverbOffer(value, weight);
    EXPECT_FLOAT_EQ(0.8f, value);
    EXPECT_FLOAT_EQ(f, weight);
    EXPECT_TRUE(frame_.entries.empty());  // a reverb zone never becomes a candidate

    // 1 and 2 take the inside pass: a box holding the listener lowers them; 0 does not.
    ListenAt(0, 0, 0);
    frame_.insideBox = true;
    for (const std::uint8_t type : {0, 1, 2, 7}) {
        SurfaceSoundRecord t = Square();
        t.subSoundType = type;
        SurfaceSound area(&t, true, &tuning_, 0, 2);
        ASSERT_TRUE(area.CalcVolume(v));
        EXPECT_FLOAT_EQ((type == 1 || type == 2) ? 0.4f : 0.8f, v) << int(type);
    }
    // The recorder is shared by every sound in this test; left set, the flag would also apply to
    // the types 1 and 2 below.
    frame_.insideBox = false;

    // 2 pans toward the world direction; 1 and other values not at all.
    SurfaceSoundRecord t = Square();
    t.subSoundType = 2;
    t.floats.directionAngle = 0.0f;  // +x: to the listener's right
    SurfaceSound wind(&t, true, &tuning_, 0, 3);
    ASSERT_TRUE(wind.CalcVolume(v));
    // The elevation and pan start at values that are wrong answers, so the zeros expected below
    // show that the call wrote them.
    float az = 0, el = 5;
    std::uint32_t pan[4] = {9, 9, 9, 9};
    wind.CalcPanAngles(az, el, pan);
    EXPECT_FLOAT_EQ(1.0f, az);
    EXPECT_EQ(0.0f, el);
    EXPECT_EQ(0u, pan[0]);
    EXPECT_FLOAT_EQ(20.0f, wind.GetSource().x);
    t.subSoundType = 1;
    SurfaceSound ambience(&t, true, &tuning_, 0, 4);
    ambience.CalcPanAngles(az, el, pan);
    // The azimuth still held 1 from the previous call, so the 0 must have been written by this
    // one.
    EXPECT_EQ(0.0f, az);
}

TEST_F(AreaKindsTest, TurningDirectionAndFirstVertexPanning) {
    SurfaceSoundRecord s = Square();
    s.rotationSpeed = 1.0f;
    s.floats.directionAngle = -1.0f;
    // The turning speed is kept only from version 1 on, so the version is set before the sound
    // takes its copy.
    s.header.version = 1;
    SurfaceSound turning(&s, true, &tuning_, 0, 1);
    EXPECT_EQ(-1.0f, turning.GetAngle());
    turning.UpdateFrame(1000);
    // One radian a second for 1,000 ms takes -1 to 0, reported as a full turn. Until the first
    // update the angle reads back as stored, even when negative.
    EXPECT_NEAR(6.2831853f, turning.GetAngle(), 1e-5f);
    s.header.version = 0;  // a version-0 record has no turning speed
    SurfaceSound old(&s, true, &tuning_, 0, 2);
    EXPECT_EQ(0.0f, old.Record().rotationSpeed);

    ListenAt(8, 0, 0);
    SurfaceSoundRecord p = Square();
    p.header.flags2 |= Layout::kPanFromFirstVertex;
    SurfaceSound first(&p, true, &tuning_, 0, 3);
    float v = 0.0f;
    ASSERT_TRUE(first.CalcVolume(v));
    // Loudness still comes from the nearest border point, 3 units away: 0.85 * 0.8 = 0.68. Only
    // the apparent position moves to corner 0, at -5 - 8 = -13, while the source stays on the
    // border at 5 - 8 = -3.
    EXPECT_FLOAT_EQ(0.8f * Curve(3.0f, 10.0f, 20.0f, 0.5f), v);
    EXPECT_FLOAT_EQ(-13.0f, first.GetApparent().x);  // corner 0 in listener space
    EXPECT_FLOAT_EQ(-3.0f, first.GetSource().x);
}

TEST_F(AreaKindsTest, StripBorderAndVertexLimits) {
    std::int32_t edges[64][2];
    ASSERT_EQ(6, Layout::StripBorderEdges(6, edges));
    // The border is the first and last pair plus the two sides, which join every second vertex.
    // The pairs 1-2, 2-3 and 3-4 lie between neighbouring triangles and must not appear, or a
    // listener outside could be measured to an inner edge.
    const std::int32_t want[6][2] = {{0, 1}, {0, 2}, {2, 4}, {4, 5}, {1, 3}, {3, 5}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(want[i][0], edges[i][0]);
        EXPECT_EQ(want[i][1], edges[i][1]);
    }
    EXPECT_EQ(0, Layout::StripBorderEdges(1, edges));
    EXPECT_EQ(2, Layout::StripBorderEdges(2, edges));

    // Two vertices: no inside, heard from its one edge.
    ListenAt(0, 0, 0);
    PolygonSoundRecord two = Strip();
    two.vertexCount = 2;
    PolygonSound edge(&two, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(edge.CalcVolume(v));
    // The edge from vertex 0 to 1 runs along x = -5, so the origin is 5 away: 0.75 * 0.8 = 0.6.
    EXPECT_FLOAT_EQ(0.8f * Curve(5.0f, 10.0f, 20.0f, 0.5f), v);
    // Fewer than 2: nothing.
    two.vertexCount = 1;
    PolygonSound none(&two, true, &tuning_, 0, 2);
    EXPECT_FALSE(none.CalcVolume(v));

    // 40 vertices use the 32 stored.
    PolygonSoundRecord many = Strip();
    // A copied record is limited to 32 in the copy and the caller keeps its 40; a record used in
    // place is changed in the caller's memory. The caller's count is therefore checked before the
    // in-place sound is made.
    many.vertexCount = 40;
    PolygonSound copied(&many, true, &tuning_, 0, 3);
    EXPECT_EQ(32, copied.Record().vertexCount);
    EXPECT_EQ(40, many.vertexCount);
    PolygonSound inPlace(&many, false, &tuning_, 0, 4);
    EXPECT_EQ(32, many.vertexCount);
    // Text can set a count above 32. It is kept and written back as 255, so code that walks the
    // vertices has to apply the limit itself.
    ASSERT_TRUE(ReadObjectText(copied, "VertexCount = 255\n"));
    copied.CalcVolume(v);  // reads no vertex past the record
    copied.AddPos(Vector(1, 0, 0, 0), false);
    const std::string text = WriteObjectText(copied);
    EXPECT_NE(std::string::npos, text.find("Position[31]"));
    EXPECT_EQ(std::string::npos, text.find("Position[32]"));
    EXPECT_NE(std::string::npos, text.find("VertexCount = 255\n"));
}

TEST_F(AreaKindsTest, SurfaceDistance) {
    Matrix44 m;
    m.setIdentity();
    const SurfaceSoundRecord s = Square();
    EXPECT_EQ(0.0f, Layout::DistanceToPoint(s, m, Vector(1, 0, 1, 1)));
    EXPECT_EQ(0.0f, Layout::DistanceToPoint(s, m, Vector(20, 0, 0, 1)));
    // The distance counts from where the sound ends, not from its edge: x = 30 is 25 from the
    // edge, less minRange 20 leaves 5. At x = 20 the edge is 15 away, still in range, hence 0.
    EXPECT_FLOAT_EQ(5.0f, Layout::DistanceToPoint(s, m, Vector(30, 0, 0, 1)));
    m.row[3] = Vector(100, 0, 0, 1);  // the matrix moves the corners
    EXPECT_EQ(0.0f, Layout::DistanceToPoint(s, m, Vector(100, 0, 0, 1)));
}

TEST_F(AreaKindsTest, ToolFormTextAndCopies) {
    LinkDouble link;
    // The link is set before the sounds are made, as each of these two sends its record on
    // construction.
    tuning_.link = &link;
    SurfaceSoundRecord s = Square();
    s.subSoundType = 2;
    s.flags141 = 0xFF;
    s.rotationSpeed = 0.5f;
    PolygonSoundRecord p = Strip();
    SurfaceSound surface(&s, true, &tuning_, 1, 2);
    PolygonSound polygon(&p, true, &tuning_, 1, 3);
    ASSERT_EQ(2u, link.sent.size());
    // Each message is a 16-byte header and the record: 160 bytes for a surface, 608 for a polygon,
    // the latter being 96 bytes and 32 vertices of 16.
    ASSERT_EQ(176u, link.sent[0].size());
    ASSERT_EQ(624u, link.sent[1].size());
    const std::uint8_t* m = link.sent[0].data() + 16;
    EXPECT_EQ(2, m[140]);
    EXPECT_EQ(1, m[141]);  // only IsReverbObject
    EXPECT_EQ(0.5f, BeF32(m + 144));
    EXPECT_EQ(0.8f, BeF32(m + 116));
    const std::uint8_t* q = link.sent[1].data() + 16;
    EXPECT_EQ(4, q[78]);
    // The z of vertex 3: vertices start at byte 96, three of 16 bytes come before it, and z is 8
    // bytes into its own. Floats are sent big-endian.
    EXPECT_EQ(5.0f, BeF32(q + 96 + 16 * 3 + 8));
    std::uint8_t out[608];
    // A buffer one byte short gets a result of 0 instead of the size of a partial copy.
    EXPECT_EQ(0, polygon.CopyDataOut(out, 607));
    EXPECT_EQ(608, polygon.CopyDataOut(out, 608));
    EXPECT_EQ(160, surface.CopyDataOut(out, 160));

    const std::string text = WriteObjectText(surface);
    EXPECT_EQ(std::string::npos, text.find("SubSoundType"));
    EXPECT_NE(std::string::npos, text.find("Position[3] = -5.000000 0.000000 5.000000\nMaxRange"));
    EXPECT_NE(std::string::npos, text.find("DopplerFac = 0.000000\nIsReverbObject = 1\n[EndOfSoundObject]\n\n"));
    SurfaceSound back(&tuning_, 1, 2);
    // SubSoundType is read but not written, so the key is added by hand; without it the 2 would be
    // lost and the comparison below would fail.
    ASSERT_TRUE(ReadObjectText(back, text + "SubSoundType = 2\n"));
    SurfaceSoundRecord want = surface.Record();
    want.rotationSpeed = 0.0f;  // no text key
    want.flags141 = 1;
    // Whole records are compared byte for byte, so a field that the text does not carry has to be
    // set in the expected record first.
    EXPECT_EQ(0, std::memcmp(&want, &back.Record(), sizeof want));
    const std::string polyText = WriteObjectText(polygon);
    EXPECT_NE(std::string::npos, polyText.find("IsReverbObject = 0\nVertexCount = 4\n[EndOfSoundObject]"));
    PolygonSound polyBack(&tuning_, 1, 3);
    ASSERT_TRUE(ReadObjectText(polyBack, polyText));
    EXPECT_EQ(0, std::memcmp(&polygon.Record(), &polyBack.Record(), sizeof(PolygonSoundRecord)));
    EXPECT_TRUE(ReadObjectText(polyBack, "Position[32] = 1 2 3\n"));  // ignored
    EXPECT_EQ(0, std::memcmp(&polygon.Record(), &polyBack.Record(), sizeof(PolygonSoundRecord)));
}

TEST_F(AreaKindsTest, DebugViews) {
    namespace pw = plat::window;
    namespace rig = plat::window::testing;
    rig::reset();
    ASSERT_TRUE(pw::registerClass("Test.AreaDebug", &pw::defWindowProc));
    const pw::Window window = pw::createWindow("Test.AreaDebug", "", pw::style::kPopup, 0, 0, 200, 100, 0);
    // The listener stands 3 units in front of the edge at z = -5, which is the distance the label
    // must show.
    ListenAt(0, 0, -8);
    SurfaceSoundRecord s = Square();
    SurfaceSound surface(&s, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(surface.CalcVolume(v));
    pw::DrawContext dc = pw::getDrawContext(window);
    surface.DrawDebug(window, dc);  // inactive: the outline alone
    EXPECT_EQ(4u, rig::drawJournal().size());
    EXPECT_EQ(0, rig::liveDrawObjects());
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    // The journal is emptied so that the indexes checked for the polygon count from its own first
    // record.
    rig::clearDrawing();

    PolygonSoundRecord p = Strip();
    PolygonSound polygon(&p, true, &tuning_, 0, 2);
    ASSERT_TRUE(polygon.CalcVolume(v));
    // Only an active sound draws more than its outline, so this call must come before DrawDebug.
    polygon.UpdateSound();  // active (no driver: it fails at once)
    dc = pw::getDrawContext(window);
    polygon.DrawDebug(window, dc);
    const auto j = rig::drawJournal();
    ASSERT_EQ(4u + 2u + 1u + 1u, j.size());  // the border, two circles, the label, the line
    // Records 0 to 3 are the border and 4 and 5 the circles, so the label is at 6 and the line at
    // 7.
    EXPECT_EQ("dis= 3.0", j[6].text);
    EXPECT_EQ(rig::DrawRecord::kLine, j[7].kind);
    EXPECT_EQ(0, rig::liveDrawObjects());
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    rig::reset();
}

}  // namespace
