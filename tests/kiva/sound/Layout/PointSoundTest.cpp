// Point sounds: the 128-byte record and its defaults, construction over a record (copy or in
// place), the NaN guards of the positioning calls, the range curve against a real listener
// manager, and the tool form of the record.
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <gtest/gtest.h>
#include <plat/window/DrawTesting.h>
#include <plat/window/Testing.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "../../memory/LogCapture.h"
#include "LayoutTestSupport.h"

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::PointSound;
using Layout::PointSoundRecord;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace sdlayouttest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

PointSoundRecord Record() {
    PointSoundRecord r;
    PointSound::FillDefaults(r);
    r.header.bankId = 0;  // no driver in these tests: the sound stays unresolved
    return r;
}

// tuning_.frame is not set, because the tests here call CalcVolume, CalcPanAngles and the other
// parts directly and never run UpdateFrame.
class PointSoundTest : public ::testing::Test {
protected:
    PointSoundTest() {
        tuning_.listeners = &listeners_;
        tuning_.obstructionMode = 2;
    }
    // The listener stands at p (looking down its own axes) and the manager takes it.
    void ListenAt(float x, float y, float z) {
        ASSERT_TRUE(listeners_.SetMatrix(1, ViewAt(x, y, z)));
        ASSERT_TRUE(listeners_.Update(16));
    }
    memtest::LogCapture log_;
    Layout::ListenerManager listeners_{4};
    Layout::LayoutTuning tuning_;
};

TEST(PointSoundRecordTest, FieldsAndDefaults) {
    // The record is stored in banks and sent to the tool as raw bytes, so these offsets are a
    // format: moving a field breaks existing data even if everything still compiles.
    EXPECT_EQ(32u, offsetof(PointSoundRecord, position));
    EXPECT_EQ(48u, offsetof(PointSoundRecord, maxRange));
    EXPECT_EQ(56u, offsetof(PointSoundRecord, height));
    EXPECT_EQ(84u, offsetof(PointSoundRecord, centerFac));
    EXPECT_EQ(88u, offsetof(PointSoundRecord, interiorFac));
    EXPECT_EQ(104u, offsetof(PointSoundRecord, delayFac));
    EXPECT_EQ(108u, offsetof(PointSoundRecord, bankFlags));
    EXPECT_EQ(112u, offsetof(PointSoundRecord, minVolume));
    EXPECT_EQ(120u, offsetof(PointSoundRecord, reserved120));

    // Built without a record, the object allocates its own and fills in the defaults, which
    // kStateOwnsRecord marks.
    PointSound empty(nullptr, 0, 5);
    const PointSoundRecord& r = empty.Record();
    EXPECT_EQ(128, r.header.size);
    EXPECT_EQ(3, r.header.type);
    EXPECT_EQ(1, r.header.version);
    EXPECT_EQ(Layout::k3DFlag, r.header.flags);
    EXPECT_EQ(1.0f, r.header.volumeScales[3]);
    EXPECT_EQ(10.0f, r.maxRange);
    EXPECT_EQ(20.0f, r.minRange);
    EXPECT_EQ(10.0f, r.height[0]);
    // FillDefaults leaves interiorFac at 1.0; the constructor multiplies it by 0.3.
    EXPECT_FLOAT_EQ(0.3f, r.interiorFac);
    EXPECT_EQ(1.0f, r.position.w);
    EXPECT_TRUE(empty.IsEnable());
    EXPECT_TRUE(empty.GetStateFlags() & Layout::kStateOwnsRecord);
    std::uint8_t out[128];
    // A buffer one byte too small gets nothing and the result is 0. Otherwise the result is the
    // number of bytes written.
    EXPECT_EQ(0, empty.CopyDataOut(out, 127));
    EXPECT_EQ(128, empty.CopyDataOut(out, 128));
    EXPECT_EQ(0, std::memcmp(out, &r, 128));
}

TEST(PointSoundRecordTest, CopyCompletesVersionZeroInPlaceKeepsAndMultipliesInteriorEachTime) {
    PointSoundRecord r = Record();
    // For a version 0 record the copying constructor clears the near ranges, the delay and the
    // bank flags, whatever bytes stand there. Of flags109 the reverb bit survives.
    r.header.version = 0;
    r.header.flags |= Layout::kStartDisabled;
    r.nearFadeRange = 3.0f, r.nearMuteRange = 2.0f, r.delayFac = 1.0f, r.bankFlags = 3;
    r.flags109 = Layout::kPointZibbetFlag | Layout::kPointReverbObject;
    PointSound copied(&r, true, nullptr, 0, 1);
    const PointSoundRecord& c = copied.Record();
    EXPECT_NE(&r, &c);
    EXPECT_EQ(0.0f, c.nearFadeRange);
    EXPECT_EQ(0.0f, c.nearMuteRange);
    EXPECT_EQ(0.0f, c.delayFac);
    EXPECT_EQ(0, c.bankFlags);
    EXPECT_EQ(Layout::kPointReverbObject, c.flags109);
    EXPECT_FLOAT_EQ(0.3f, c.interiorFac);
    EXPECT_EQ(1.0f, r.interiorFac);  // the source is not touched
    EXPECT_FALSE(copied.IsEnable());

    // With false as second argument the object works directly on r, so r must outlive it. The
    // version 0 clearing is not done here, but the interior factor is still multiplied, so
    // building twice over one record changes its sound.
    PointSound first(&r, false, nullptr, 0, 2);
    PointSound second(&r, false, nullptr, 0, 3);
    EXPECT_EQ(&r, &second.Record());
    EXPECT_EQ(3.0f, r.nearFadeRange);
    EXPECT_EQ(3, r.bankFlags);
    EXPECT_FLOAT_EQ(0.09f, r.interiorFac);  // 0.3 twice over the same record
}

TEST_F(PointSoundTest, PositionCallsRefuseNaNWithTheirMessages) {
    PointSound p(&tuning_, 0, 1);
    p.SetPos(Vector(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_TRUE(p.GetRunFlags() & Layout::kRunPositionJumped);
    p.SetPos(Vector(0.0f, kNaN, 0.0f, 1.0f));
    p.MovePos(Vector(kNaN, 0.0f, 0.0f, 1.0f));
    p.AddPos(Vector(0.0f, 0.0f, kNaN, 0.0f), true);
    Vector at;
    p.GetPos(at);
    // y is still 2 from the first SetPos: a refused call leaves the whole position as it was.
    EXPECT_EQ(2.0f, at.y);
    ASSERT_EQ(3u, log_.Lines().size());
    EXPECT_EQ(1, log_.Lines()[0].first);
    EXPECT_EQ("(サウンドアプリ層）SetPosで座標にNaNが入ってる異常発生。絶対直して！\n", log_.Lines()[0].second);
    EXPECT_EQ("(サウンドアプリ層）MovePosで座標にNaNが入ってる異常発生。絶対直して！\n", log_.Lines()[1].second);
    EXPECT_EQ("(サウンドアプリ層）AddPosで座標にNaNが入ってる異常発生。絶対直して！\n", log_.Lines()[2].second);

    p.SetPos(Vector(0.0f, 0.0f, 0.0f, kNaN));  // w is not tested
    p.GetPos(at);
    EXPECT_EQ(0.0f, at.y);
    EXPECT_TRUE(std::isnan(at.w));
    // AddPos sets w to 1 whatever came in. The sum of the stored NaN and the 5 given here is not
    // used.
    p.AddPos(Vector(1.0f, 1.0f, 1.0f, 5.0f), false);
    p.GetPos(at);
    EXPECT_EQ(1.0f, at.x);
    EXPECT_EQ(1.0f, at.w);
    // The view of a listener at x -10 shifts points by +10, so x goes from 1 to 11. The shift
    // counts because AddPos has just restored w to 1.
    Matrix44 shift = ViewAt(-10.0f, 0.0f, 0.0f);
    p.TransformPos(shift);
    p.GetPos(at);
    EXPECT_EQ(11.0f, at.x);
    EXPECT_EQ(1.0f, at.w);
}

TEST_F(PointSoundTest, RangeCurveTable) {
    // Past maxRange the volume falls from rangeVolume to zero at minRange: at 15 it is 0.5 x (1 -
    // 5/10) = 0.25. Close in, it rises from nearMute to nearFade: at 3 with 4 and 2 it is (3 - 2)
    // / (4 - 2) = 0.5. The upper near limit itself counts as fully audible, minRange itself as
    // silent.
    struct Case {
        float maxRange, minRange, rangeVolume, nearFade, nearMute, distance;
        bool audible;
        float volume;
    } cases[] = {
        {10, 20, 0.5f, 0, 0, 0.0f, true, 1.0f},
        {10, 20, 0.5f, 0, 0, 10.0f, true, 0.5f},
        {10, 20, 0.5f, 0, 0, 15.0f, true, 0.25f},
        {10, 20, 0.5f, 0, 0, 20.0f, false, 0.0f},
        {10, 20, 0.5f, 0, 0, 5.0f, true, 0.75f},
        {10, 10, 0.5f, 0, 0, 10.0f, false, 0.0f},  // equal ranges: out before any division
        {10, 10, 0.5f, 0, 0, 5.0f, true, 0.75f},
        {10, 20, 1.0f, 4, 4, 3.0f, false, 0.0f},   // equal near ranges: muted inside
        {10, 20, 1.0f, 4, 4, 4.0f, true, 1.0f},
        {10, 20, 1.0f, 4, 2, 3.0f, true, 0.5f},
    };
    for (const Case& c : cases) {
        PointSoundRecord r = Record();
        r.maxRange = c.maxRange, r.minRange = c.minRange, r.rangeVolume = c.rangeVolume;
        r.nearFadeRange = c.nearFade, r.nearMuteRange = c.nearMute;
        PointSound p(&r, true, &tuning_, 0, 1);
        // The listener moves after the object is built; CalcVolume reads its place at the time of
        // the call.
        ListenAt(0.0f, 0.0f, c.distance);
        float v = -1.0f;
        EXPECT_EQ(c.audible, p.CalcVolume(v)) << c.distance << " " << c.maxRange;
        // For a silent case only the return value is part of the contract, so v is not compared.
        if (c.audible) {
            EXPECT_FLOAT_EQ(c.volume, v) << c.distance;
            EXPECT_FLOAT_EQ(c.volume, p.GetLayoutVolume());
        }
    }
}

TEST_F(PointSoundTest, VerticalBandWithout3DFlag) {
    PointSoundRecord r = Record();
    // Without k3DFlag the height decides only whether the sound is heard at all, here up to
    // height[0] = 10, and the distance is measured on the ground plane. 9 above therefore counts
    // as distance 0, while 11 above is out.
    r.header.flags = 0;
    r.height[0] = 10.0f;
    r.rangeVolume = 0.5f;
    PointSound p(&r, true, &tuning_, 0, 1);
    float v = -1.0f;
    ListenAt(0.0f, 9.0f, 0.0f);
    EXPECT_TRUE(p.CalcVolume(v));
    EXPECT_EQ(1.0f, v);  // heard as if level with it
    ListenAt(0.0f, 11.0f, 0.0f);
    EXPECT_FALSE(p.CalcVolume(v));
    r.header.flags = Layout::k3DFlag;
    // A new object is needed, since p keeps its own copy of the earlier flags.
    PointSound q(&r, true, &tuning_, 0, 2);
    ListenAt(0.0f, 9.0f, 0.0f);
    EXPECT_TRUE(q.CalcVolume(v));
    // 0.5 x (1 - 9/10) + 0.5 = 0.55.
    EXPECT_FLOAT_EQ(0.55f, v);  // with the flag the height counts: 9 of MaxRange 10
}

TEST_F(PointSoundTest, ReverbObjectsAndCentreFactor) {
    PointSoundRecord r = Record();
    r.flags109 = Layout::kPointReverbObject;
    r.volume = 0.5f;
    PointSound reverb(&r, true, &tuning_, 0, 1);
    ListenAt(0.0f, 0.0f, 15.0f);
    float v = -1.0f;
    EXPECT_TRUE(reverb.CalcVolume(v));
    // 15 lies halfway between the ranges 10 and 20, which alone gives 0.5; with Volume it would be
    // 0.25.
    EXPECT_FLOAT_EQ(0.5f, v);  // the range curve only; Volume is not applied
    // The curve value goes out through v alone. No layout volume is stored, as a reverb object has
    // no driver sound to apply it to.
    EXPECT_EQ(0.0f, reverb.GetLayoutVolume());

    // In this mode a sound behind the listener gets a rear attenuation. A centerFac of 1 takes the
    // direction out of the sound, and with it the attenuation.
    tuning_.listenerPanMode = 1;
    PointSoundRecord behind = Record();
    behind.position = Vector(0.0f, 0.0f, 5.0f, 1.0f);  // the listener looks down -z
    PointSound rear(&behind, true, &tuning_, 0, 2);
    ListenAt(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(rear.CalcVolume(v));
    EXPECT_GT(rear.GetRearAttenuation(), 0.0f);
    behind.centerFac = 1.0f;
    PointSound centred(&behind, true, &tuning_, 0, 3);
    EXPECT_TRUE(centred.CalcVolume(v));
    EXPECT_EQ(0.0f, centred.GetRearAttenuation());
}

TEST_F(PointSoundTest, PanAnglesInQuarterTurns) {
    // 1.0 is 90 degrees, positive to the right and upwards. The rows depend on their order:
    // straight up has no azimuth of its own, so the last row expects the 2.0 of the row before it.
    struct Case {
        float x, y, z, azimuth, elevation;
    } cases[] = {
        {0, 0, -5, 0.0f, 0.0f},   // ahead
        {5, 0, 0, 1.0f, 0.0f},    // right
        {-5, 0, 0, -1.0f, 0.0f},  // left
        {0, 0, 5, 2.0f, 0.0f},    // behind
        {0, 5, 0, 2.0f, 1.0f},    // straight up: the last azimuth is kept
    };
    PointSoundRecord r = Record();
    r.minRange = 100.0f;
    // One object serves all rows, because the azimuth it keeps from the previous position is part
    // of what is tested.
    PointSound p(&r, true, &tuning_, 0, 1);
    ListenAt(0.0f, 0.0f, 0.0f);
    for (const Case& c : cases) {
        p.SetPos(Vector(c.x, c.y, c.z, 1.0f));
        // 9.0 is no possible angle, so an output that is not written shows up.
        float v, azimuth = 9.0f, elevation = 9.0f;
        std::uint32_t rec[4];
        ASSERT_TRUE(p.CalcVolume(v));
        p.CalcPanAngles(azimuth, elevation, rec);
        EXPECT_NEAR(c.azimuth, azimuth, 1e-5f) << c.x << c.y << c.z;
        EXPECT_NEAR(c.elevation, elevation, 1e-5f);
        EXPECT_EQ(0u, rec[3]);
    }
    r.centerFac = 1.0f;
    PointSound centred(&r, true, &tuning_, 0, 2);
    centred.SetPos(Vector(5.0f, 0.0f, 0.0f, 1.0f));
    float v, azimuth, elevation;
    std::uint32_t rec[4];
    ASSERT_TRUE(centred.CalcVolume(v));
    centred.CalcPanAngles(azimuth, elevation, rec);
    EXPECT_EQ(0.0f, azimuth);
    EXPECT_EQ(0.0f, elevation);
    EXPECT_EQ(1.0f, centred.GetLayoutVolume());
    float centre;
    // rec[1] carries the centre factor as the bits of a float; memcpy reads them without breaking
    // the aliasing rules.
    std::memcpy(&centre, &rec[1], 4);
    EXPECT_EQ(1.0f, centre);
    r.header.flags2 = Layout::kNoPanning;
    PointSound fixed(&r, true, &tuning_, 0, 3);
    // With kNoPanning no CalcVolume call is needed first: the request is just a flag in rec[3],
    // which is 0 for the panned positions above.
    fixed.CalcPanAngles(azimuth, elevation, rec);
    EXPECT_EQ(0x08u, rec[3]);
}

TEST_F(PointSoundTest, WithoutAListenerNothingIsHeard) {
    Layout::LayoutTuning none;
    PointSound p(&none, 0, 1);
    float v = -1.0f;
    EXPECT_FALSE(p.CalcVolume(v));
    // On failure the output is left untouched, so callers must go by the return value.
    EXPECT_EQ(-1.0f, v);
}

TEST_F(PointSoundTest, ToolFormIsBigEndianUnlessTheLinkIsLittle) {
    LinkDouble link;
    // The link has to be in place before the object is built, because the constructor itself sends
    // the first message.
    tuning_.link = &link;
    PointSoundRecord r = Record();
    r.maxRange = 12.5f;
    r.flags109 = 0xFF;
    r.reserved110 = 0x1234;
    r.reserved116 = 0xABCD;
    PointSound p(&r, true, &tuning_, 4, 9);
    ASSERT_EQ(1u, link.sent.size());
    const std::vector<std::uint8_t>& m = link.sent[0];
    // A 16-byte message header followed by the 128-byte record. Numbers are big-endian, so the low
    // byte of the total size is at 3 and that of the object id at 11.
    ASSERT_EQ(144u, m.size());
    EXPECT_EQ(0, m[0]);
    EXPECT_EQ(3, m[1]);
    EXPECT_EQ(144, m[3]);
    EXPECT_EQ(9, m[11]);
    const std::uint8_t* rec = m.data() + 16;
    EXPECT_EQ(128, rec[1]);
    EXPECT_EQ(3, rec[2]);
    EXPECT_EQ(12.5f, BeF32(rec + 48));
    EXPECT_EQ(20.0f, BeF32(rec + 52));
    EXPECT_FLOAT_EQ(0.3f, BeF32(rec + 88));
    EXPECT_EQ(1.0f, BeF32(rec + 44));  // Position.w
    // Of flags109 only the two low bits go out. reserved110 is sent as zero, whereas reserved116
    // keeps its value in swapped byte order.
    EXPECT_EQ(0x03, rec[109]);
    EXPECT_EQ(0, rec[110]);
    EXPECT_EQ(0, rec[111]);
    EXPECT_EQ(0xAB, rec[116]);
    EXPECT_EQ(0xCD, rec[117]);

    link.little = true;
    std::uint8_t buffer[144];
    // SerializeForTool returns the end of what it wrote and sends nothing. For a little-endian
    // link the record is copied as it stands in memory.
    EXPECT_EQ(buffer + 144, p.SerializeForTool(buffer));
    EXPECT_EQ(0, std::memcmp(buffer + 16, &p.Record(), 128));
    link.active = false;
    p.SendToTool();
    // With the link inactive SendToTool does nothing; the one message is still the constructor's.
    EXPECT_EQ(1u, link.sent.size());
}

TEST(PointSoundDistanceTest, DistanceBeyondTheRange) {
    PointSoundRecord r = Record();
    r.position = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix44 m;
    m.setIdentity();
    // The result is how far the point lies outside minRange: 30 - 20 = 10, and 0 for any point
    // inside.
    EXPECT_FLOAT_EQ(10.0f, Layout::DistanceToPoint(r, m, Vector(30.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(0.0f, Layout::DistanceToPoint(r, m, Vector(15.0f, 0.0f, 0.0f, 1.0f)));
    m.row[3] = Vector(10.0f, 0.0f, 0.0f, 1.0f);  // the record placed by the instance's matrix
    // The matrix moves the sound to x 10, so the point is 20 away, exactly at minRange.
    EXPECT_FLOAT_EQ(0.0f, Layout::DistanceToPoint(r, m, Vector(30.0f, 0.0f, 0.0f, 1.0f)));
    r.header.flags = 0;  // the vertical band: 9 above counts as level
    m.setIdentity();
    // On the ground plane 25 - 20 = 5. Had the height counted, the distance would be about 26.6
    // and the result 6.6.
    EXPECT_FLOAT_EQ(5.0f, Layout::DistanceToPoint(r, m, Vector(25.0f, 9.0f, 0.0f, 1.0f)));
}

TEST_F(PointSoundTest, DrawDebugDrawsRangesLineAndLabel) {
    namespace pw = plat::window;
    namespace rig = plat::window::testing;
    // The drawing rig is shared state, so it is reset here and again at the end to keep this test
    // and others apart.
    rig::reset();
    ASSERT_TRUE(pw::registerClass("Test.SoundDebug", &pw::defWindowProc));
    const pw::Window window = pw::createWindow("Test.SoundDebug", "", pw::style::kPopup, 0, 0, 200, 100, 0);
    pw::Rect client{};
    ASSERT_TRUE(pw::getClientRect(window, &client));
    // The expected boxes rest on this size: the listener is drawn at its centre (100, 50), at 5
    // pixels per unit, so (4, 2) lands at (100 + 20, 50 + 10).
    ASSERT_EQ((pw::Rect{0, 0, 200, 100}), client);
    ListenAt(0, 0, 0);
    PointSoundRecord r = Record();
    r.position = Vector(4.0f, 0.0f, 2.0f, 1.0f);
    PointSound o(&r, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(o.CalcVolume(v));  // l = (4, 0, 2): screen point (120, 60)
    const pw::DrawContext dc = pw::getDrawContext(window);

    // An inactive object draws its two range circles and the label. Once active it draws them with
    // a wider pen, and the line to the listener is added before the label.
    o.DrawDebug(window, dc);  // not active
    auto j = rig::drawJournal();
    ASSERT_EQ(3u, j.size());
    EXPECT_EQ((pw::Rect{20, -40, 220, 160}), j[0].box);  // MinRange 20: radius 100
    EXPECT_EQ((pw::Rect{70, 10, 170, 110}), j[1].box);   // MaxRange 10: radius 50
    EXPECT_EQ(1, j[0].penWidth);
    EXPECT_EQ(pw::rgb(0, 0, 144), j[0].penColour);
    EXPECT_TRUE(j[0].hollowBrush);
    EXPECT_EQ("停止", j[2].text);
    EXPECT_EQ("ＭＳ 明朝", j[2].fontFace);
    EXPECT_EQ(13, j[2].fontHeight);
    EXPECT_EQ(pw::kCharsetShiftJis, j[2].charset);
    EXPECT_EQ(pw::kFixedPitch, j[2].pitch);
    // The width is 39 for the six UTF-8 bytes. Halved in whole pixels that is 19, and the height
    // gives 6, so the text starts at (120 - 19, 60 - 6).
    EXPECT_EQ((pw::Rect{101, 54, 101, 54}), j[2].box);  // 6 bytes x 6.5 wide, 13 high, centred

    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    // Empties the journal so that the second picture is indexed from 0 again.
    rig::clearDrawing();
    const pw::DrawContext dc2 = pw::getDrawContext(window);
    // The active flag is set before the sound is looked for, so it stays set although the call
    // fails.
    o.UpdateSound();  // marks it active (no driver: it fails at once)
    ASSERT_TRUE(o.GetStateFlags() & Layout::kStateActive);
    o.DrawDebug(window, dc2);
    j = rig::drawJournal();
    ASSERT_EQ(4u, j.size());
    EXPECT_EQ(2, j[0].penWidth);
    EXPECT_EQ(pw::rgb(128, 0, 0), j[1].penColour);
    EXPECT_EQ(rig::DrawRecord::kLine, j[2].kind);
    // A line record uses its box for the end points: from the sound at (120, 60) to the listener
    // at (100, 50).
    EXPECT_EQ((pw::Rect{120, 60, 100, 50}), j[2].box);
    EXPECT_EQ(pw::rgb(0, 0, 144), j[2].penColour);
    EXPECT_EQ(1, j[2].penWidth);
    EXPECT_EQ("100.0", j[3].text);
    EXPECT_EQ(0, rig::liveDrawObjects());  // its pens and font are deleted
    EXPECT_TRUE(pw::releaseDrawContext(window, dc2));
    rig::reset();
}

}  // namespace
