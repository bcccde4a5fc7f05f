// Directional point, direction and ambient sounds: records and their defaults, the cone, the
// turning direction, the ambient inside pass, their frame step, pan angles, the tool form,
// text keys and the debug view.
#include <Kiva/Engine/Sd/Layout/AmbientSound.h>
#include <Kiva/Engine/Sd/Layout/DirectionSound.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointDirSound.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <gtest/gtest.h>
#include <plat/window/DrawTesting.h>
#include <plat/window/Testing.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "../../memory/LogCapture.h"
#include "LayoutTestSupport.h"

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::AmbientSound;
using Layout::AmbientSoundRecord;
using Layout::DirectionSound;
using Layout::DirectionSoundRecord;
using Layout::PointDirSound;
using Layout::PointDirSoundRecord;
using Varn::Kiva::Engine::Math::Vector;
using namespace sdlayouttest;

// Compared with EXPECT_EQ against the default RangeX and RangeY, so it has to be the very float
// the records hold, not merely a value close to pi.
constexpr float kPi = 3.1415927f;

// Joins one listener manager and one frame recorder through tuning_, which the sounds are built
// with. A test places the listener, fills a record, builds a sound from a copy of it and then asks
// for a volume, angles or a frame step. Since the sound holds a copy, changing the record
// afterwards does not reach it; tests that try another flag build a second object.
class DirectionalKindsTest : public ::testing::Test {
protected:
    // tuning_ keeps plain pointers to the two other members. Both are declared before it, so they
    // are built earlier and destroyed later than it is.
    DirectionalKindsTest() {
        tuning_.listeners = &listeners_;
        tuning_.frame = &frame_;
        tuning_.obstructionMode = 2;
        tuning_.panMode = 0;
    }
    // A failed ASSERT returns from this helper only. The calling test still runs on, so a bad
    // listener shows up as a first failure here and further ones below.
    void ListenAt(float x, float y, float z) {
        ASSERT_TRUE(listeners_.SetMatrix(1, ViewAt(x, y, z)));
        ASSERT_TRUE(listeners_.Update(16));
    }
    // With the default angles the cone opens along +x, and RangeY is the whole opening: pi means
    // pi/2 to each side of the axis. Tests change single fields of the returned copy.
    static PointDirSoundRecord Cone() {
        PointDirSoundRecord r;
        PointDirSound::FillDefaults(r);
        r.rangeVolume = 0.5f;
        return r;
    }
    memtest::LogCapture log_;
    Layout::ListenerManager listeners_{4};
    FrameRecorder frame_;
    Layout::LayoutTuning tuning_;
};

// Pins the byte layout, because records are copied, sent and compared as raw memory: a field that
// moves would break stored data without a compile error.
TEST(DirectionalRecordsTest, LayoutsDefaultsAndVersionZero) {
    EXPECT_EQ(48u, offsetof(PointDirSoundRecord, direction));
    EXPECT_EQ(64u, offsetof(PointDirSoundRecord, rangeX));
    EXPECT_EQ(80u, offsetof(PointDirSoundRecord, height));
    EXPECT_EQ(104u, offsetof(PointDirSoundRecord, dopplerFac));
    EXPECT_EQ(112u, offsetof(PointDirSoundRecord, directionAngle));
    EXPECT_EQ(48u, offsetof(DirectionSoundRecord, rotationSpeed));
    EXPECT_EQ(44u, offsetof(AmbientSoundRecord, carried));

    // The tuning pointer is null for the sounds of this test; building one and reading its record
    // needs no listener or frame.
    PointDirSound cone(nullptr, 0, 1);
    EXPECT_EQ(128, cone.Record().header.size);
    EXPECT_EQ(4, cone.Record().header.type);
    EXPECT_EQ(1, cone.Record().header.version);
    EXPECT_EQ(kPi, cone.Record().rangeX);
    EXPECT_EQ(kPi, cone.Record().rangeY);
    EXPECT_FLOAT_EQ(0.3f, cone.Record().interiorFac);
    DirectionSound wind(nullptr, 0, 2);
    EXPECT_EQ(64, wind.Record().header.size);
    EXPECT_EQ(0.0f, wind.GetAngle());
    AmbientSound room(nullptr, 0, 3);
    EXPECT_EQ(80, room.Record().header.size);
    EXPECT_EQ(0, room.Record().header.version);
    EXPECT_EQ(1.0f, room.Record().carried[7]);
    EXPECT_EQ(Layout::k3DFlag, room.Record().header.flags);

    // A copied version-0 record loses the fields it does not have; in place it keeps them.
    PointDirSoundRecord r;
    // The copied object comes first because the in-place one rewrites r. InteriorFac is set back
    // to 0.3 for both, but only the in-place object does it in the caller's own record.
    PointDirSound::FillDefaults(r);
    r.header.version = 0;
    r.directionAngle = 2.0f;
    r.interiorFac = 1.0f;
    PointDirSound copied(&r, true, nullptr, 0, 4);
    EXPECT_EQ(0.0f, copied.Record().directionAngle);
    EXPECT_FLOAT_EQ(0.3f, copied.Record().interiorFac);
    // The copy was changed and the caller's record was not: it still holds the 1.0 set above.
    EXPECT_EQ(1.0f, r.interiorFac);
    // With false as second argument the object works directly on r, so r has to outlive it and its
    // fields change under the caller.
    PointDirSound inPlace(&r, false, nullptr, 0, 5);
    EXPECT_EQ(2.0f, r.directionAngle);
    EXPECT_FLOAT_EQ(0.3f, r.interiorFac);
    DirectionSoundRecord d;
    DirectionSound::FillDefaults(d);
    // Version 0 costs this kind its RotationSpeed alone: the angle 1.25 and the StartDisabled flag
    // come through the same copy.
    d.header.version = 0;
    d.rotationSpeed = 3.0f;
    d.direction = 1.25f;
    d.header.flags |= Layout::kStartDisabled;
    DirectionSound turned(&d, true, nullptr, 0, 6);
    EXPECT_EQ(0.0f, turned.Record().rotationSpeed);
    EXPECT_EQ(1.25f, turned.GetAngle());
    EXPECT_FALSE(turned.IsEnable());
}

// The vertical cases put the listener at an elevation of atan(3/5), about 0.54 radians, well
// outside a RangeX of 0.5. That silences the sound only while 3DFlag is clear; with the flag set
// the vertical angle is not judged. The horizontal bound itself still counts as inside: (0, 0, 5)
// is exactly pi/2 off the axis and is heard, while x = -0.01 is not.
TEST_F(DirectionalKindsTest, ConeTable) {
    struct Case {
        const char* what;
        Vector listener;
        float rangeX;
        bool threeD;
        bool heard;
    };
    const Case cases[] = {
        {"behind, -x", Vector(-5, 0, 0, 1), kPi, true, false},
        {"in front, +x", Vector(5, 0, 0, 1), kPi, true, true},
        {"on the horizontal bound", Vector(0, 0, 5, 1), kPi, true, true},
        {"just past the bound", Vector(-0.01f, 0, 5, 1), kPi, true, false},
        {"above a narrow RangeX, 3DFlag clear", Vector(5, 3, 0, 1), 0.5f, false, false},
        {"above a narrow RangeX, 3DFlag set", Vector(5, 3, 0, 1), 0.5f, true, true},
        {"level with a narrow RangeX", Vector(5, 0, 0, 1), 0.5f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListenAt(c.listener.x, c.listener.y, c.listener.z);
        PointDirSoundRecord r = Cone();
        r.rangeX = c.rangeX;
        if (!c.threeD) r.header.flags &= ~Layout::k3DFlag;
        PointDirSound cone(&r, true, &tuning_, 0, 1);
        // Starts at a value no volume can have, so the check for 0 below proves that CalcVolume
        // writes its output even when it returns false.
        float v = -1.0f;
        EXPECT_EQ(c.heard, cone.CalcVolume(v));
        if (!c.heard) {
            EXPECT_EQ(0.0f, v);
            continue;
        }
        // Heard as a point sound with the same record would be.
        Layout::PointSoundRecord p;
        Layout::PointSound::FillDefaults(p);
        p.rangeVolume = 0.5f;
        // The flags are carried over so that the cone test is the only difference between the two
        // sounds; the cone decides whether, not how loudly, the sound is heard.
        p.header.flags = r.header.flags;
        Layout::PointSound point(&p, true, &tuning_, 0, 2);
        float pv = -1.0f;
        ASSERT_TRUE(point.CalcVolume(pv));
        EXPECT_FLOAT_EQ(pv, v);
    }
}

// RangeY is narrowed to 1.0, which is 0.5 to each side. With the default pi a quarter turn would
// leave the listener exactly on the bound, where the sound is still heard, and the turn would not
// show.
TEST_F(DirectionalKindsTest, ConeTurnedByItsEulerAngles) {
    // Turned a quarter about y, the cone's axis no longer faces +x.
    PointDirSoundRecord r = Cone();
    r.rangeY = 1.0f;
    ListenAt(5, 0, 0);
    PointDirSound straight(&r, true, &tuning_, 0, 1);
    float v = 0.0f;
    EXPECT_TRUE(straight.CalcVolume(v));
    // The angles are radians held in x, y and z of the vector, so this is a turn of pi/2 about y
    // alone.
    r.direction = Vector(0.0f, kPi / 2.0f, 0.0f, 0.0f);
    PointDirSound turned(&r, true, &tuning_, 0, 2);
    EXPECT_FALSE(turned.CalcVolume(v));
}

// A turning angle is kept above 0 and up to 2 pi: after a step, a result of 0 or less gains 2 pi
// and one above 2 pi loses it. Starting at 0.25 with speed -1, a step of 500 ms gives -0.25, which
// becomes 2 pi - 0.25.
TEST_F(DirectionalKindsTest, DirectionTurnsAndWraps) {
    ListenAt(0, 0, 0);
    struct Case {
        float start;
        float speed;
        int steps;
        std::int32_t ms;
        float angle;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 10, 100, 1.5f},              // 1 radian per 1000 ms
        {-1.0f, 1.0f, 1, 1000, 2.0f * kPi},        // exactly 0 becomes 2 pi
        {6.0f, 1.0f, 1, 1000, 7.0f - 2.0f * kPi},  // above 2 pi comes down once
        {0.25f, -1.0f, 1, 500, 2.0f * kPi - 0.25f},
        {0.5f, 0.0f, 3, 1000, 0.5f},                // no speed: never turns
    };
    for (const Case& c : cases) {
        DirectionSoundRecord r;
        DirectionSound::FillDefaults(r);
        r.direction = c.start;
        r.rotationSpeed = c.speed;
        DirectionSound wind(&r, true, &tuning_, 0, 1);
        for (int i = 0; i < c.steps; ++i) EXPECT_TRUE(wind.UpdateFrame(c.ms));
        // A tolerance is needed because ten steps of 0.1 add up rounding errors, and the wrap adds
        // one more.
        EXPECT_NEAR(c.angle, wind.GetAngle(), 1e-5f) << c.start << " " << c.speed;
    }
    // A fixed direction does not turn.
    DirectionSoundRecord r;
    DirectionSound::FillDefaults(r);
    r.rotationSpeed = 1.0f;
    r.header.flags |= Layout::kUseFixedDirection;
    DirectionSound fixed(&r, true, &tuning_, 0, 1);
    fixed.UpdateFrame(1000);
    // The angle also stays at 0 and is not lifted to 2 pi, so the wrap belongs to the turning step
    // and is skipped along with it.
    EXPECT_EQ(0.0f, fixed.GetAngle());
}

// The angle runs from +x towards +z, so pi/2 puts the source at +z. It moves along with the
// listener, hence the volume is the record's 0.75 with no loss over distance.
TEST_F(DirectionalKindsTest, DirectionSourceStandsTwentyUnitsAway) {
    ListenAt(100, 0, 50);  // the listener's place does not matter, only its turn
    DirectionSoundRecord r;
    DirectionSound::FillDefaults(r);
    r.direction = kPi / 2.0f;
    r.volume = 0.75f;
    DirectionSound wind(&r, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(wind.CalcVolume(v));
    EXPECT_FLOAT_EQ(0.75f, v);
    float az = 9.0f, el = 9.0f;
    std::uint32_t pan[4];
    wind.CalcPanAngles(az, el, pan);
    // Pan angles count a quarter turn as 1, so straight behind is 2. The sign is dropped because
    // +2 and -2 name the same direction.
    EXPECT_FLOAT_EQ(2.0f, std::fabs(az));  // +z is behind a listener looking down -z
    EXPECT_EQ(0.0f, el);
}

// Inside the box the 0.8 of the record is halved to 0.4 and the filter factor falls to 0.25. An
// ambient sound has no place, so its pan angles come out as zero wherever the listener stands.
TEST_F(DirectionalKindsTest, AmbientInsidePass) {
    ListenAt(0, 0, 0);
    AmbientSoundRecord r;
    AmbientSound::FillDefaults(r);
    r.volume = 0.8f;
    frame_.insideBox = true;
    AmbientSound room(&r, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(room.CalcVolume(v));
    EXPECT_FLOAT_EQ(0.4f, v);
    EXPECT_FLOAT_EQ(0.25f, room.GetFilterFactor());
    // room was built from a copy and keeps its old flags; only the object built next sees this
    // bit.
    r.header.flags2 |= Layout::kNoObstruction;  // flags 2 bit 2: the box is ignored
    AmbientSound open(&r, true, &tuning_, 0, 2);
    ASSERT_TRUE(open.CalcVolume(v));
    EXPECT_FLOAT_EQ(0.8f, v);
    EXPECT_EQ(1.0f, open.GetFilterFactor());
    float az = 1, el = 1;
    // Filled with ones so that zeros afterwards can only come from CalcPanAngles; the OR below is
    // zero only if all four words are.
    std::uint32_t pan[4] = {1, 1, 1, 1};
    open.CalcPanAngles(az, el, pan);
    EXPECT_EQ(0.0f, az);
    EXPECT_EQ(0u, pan[0] | pan[1] | pan[2] | pan[3]);
}

// UpdateFrame returning true means the object stays in its page. Being silent, out of the cone or
// without sound information does not end it; the volume it measured is read back with
// GetLayoutVolume.
TEST_F(DirectionalKindsTest, FrameStepRegistersOrStopsAndStays) {
    ListenAt(5, 0, 0);
    PointDirSoundRecord r = Cone();
    PointDirSound cone(&r, true, &tuning_, 0, 7);
    // The bank is unknown here: the sound information is never resolved, so no candidate.
    EXPECT_TRUE(cone.UpdateFrame(16));
    EXPECT_TRUE(frame_.entries.empty());
    ListenAt(-5, 0, 0);  // behind the cone: silent, but the object stays
    EXPECT_TRUE(cone.UpdateFrame(16));
    EXPECT_EQ(0.0f, cone.GetLayoutVolume());
    // No throttle: object 7 is measured on every frame whatever the update phase.
    ListenAt(3, 0, 0);
    tuning_.updatePhase = 4;
    EXPECT_TRUE(cone.UpdateFrame(16));
    EXPECT_GT(cone.GetLayoutVolume(), 0.5f);
    // Fixed volume takes the record's Volume.
    r.header.flags2 |= Layout::kFixedVolume;
    // At 3 units the measured volume was above 0.5, so reading exactly 0.125 shows that distance
    // plays no part under this flag.
    r.volume = 0.125f;
    PointDirSound fixed(&r, true, &tuning_, 0, 8);
    EXPECT_TRUE(fixed.UpdateFrame(16));
    EXPECT_EQ(0.125f, fixed.GetLayoutVolume());
}

// The sound stands at +x, so a listener at the origin is behind its axis. RangeY of 2 pi opens the
// cone all the way round; with the default the sound would be silent here.
TEST_F(DirectionalKindsTest, PanAnglesAreAzimuthOnly) {
    ListenAt(0, 0, 0);
    PointDirSoundRecord r = Cone();
    r.position = Vector(5.0f, 4.0f, 0.0f, 1.0f);
    r.rangeY = 2.0f * kPi;
    PointDirSound cone(&r, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(cone.CalcVolume(v));
    float az = 0, el = 9;
    std::uint32_t pan[4];
    cone.CalcPanAngles(az, el, pan);
    EXPECT_FLOAT_EQ(1.0f, az);  // to the right
    EXPECT_EQ(0.0f, el);        // though the sound stands above
    // Full volume also drops the direction: the azimuth returns to 0 although neither the sound
    // nor the listener has moved.
    cone.SetFullVolume(true);
    cone.CalcPanAngles(az, el, pan);
    EXPECT_EQ(0.0f, az);
    EXPECT_EQ(2u, pan[3]);
    EXPECT_EQ(1.0f, cone.GetLayoutVolume());
}

// Objects 10 and 11 are of kinds without ranges, 12 is a cone. For the first two, GetObjectRange
// returns false and leaves its outputs alone, which is why one variable can stand in for all four.
TEST_F(DirectionalKindsTest, RangesThroughThePage) {
    Layout::SoundPage page(&tuning_, 3, 8, 4);
    ASSERT_NE(nullptr, page.CreateEmptyObject(1, 10));
    ASSERT_NE(nullptr, page.CreateEmptyObject(2, 11));
    ASSERT_NE(nullptr, page.CreateEmptyObject(4, 12));
    for (const std::int32_t id : {10, 11}) {
        float a = -7.0f;
        EXPECT_FALSE(page.GetObjectRange(id, &a, &a, &a, &a));
        EXPECT_EQ(-7.0f, a);
        page.SetObjectRange(id, 1.0f, 2.0f);  // does nothing
    }
    // The order is MaxRange, then MinRange, and MinRange is the larger distance: the outer one.
    page.SetObjectRange(12, 3.0f, 6.0f);
    float maxRange = 0, minRange = 0, interior = 0, doppler = -1;
    EXPECT_TRUE(page.GetObjectRange(12, &maxRange, &minRange, &interior, &doppler));
    EXPECT_EQ(3.0f, maxRange);
    EXPECT_EQ(6.0f, minRange);
    EXPECT_FLOAT_EQ(0.3f, interior);
    EXPECT_EQ(0.0f, doppler);
}

// Each constructor sends its object once when a link is set, so three objects give three messages.
// A message is 16 bytes of header followed by the record: 128 + 16 = 144, 64 + 16 = 80 and 80 + 16
// = 96.
TEST_F(DirectionalKindsTest, ToolFormsAndCopies) {
    LinkDouble link;
    tuning_.link = &link;
    PointDirSoundRecord r = Cone();
    r.direction = Vector(0.5f, 0.25f, 0.125f, 0.0f);
    r.reserved[0] = 0xDEADBEEF;
    PointDirSound cone(&r, true, &tuning_, 9, 3);
    DirectionSound wind(&tuning_, 9, 4);
    AmbientSound room(&tuning_, 9, 5);
    ASSERT_EQ(3u, link.sent.size());
    EXPECT_EQ(144u, link.sent[0].size());
    EXPECT_EQ(80u, link.sent[1].size());
    EXPECT_EQ(96u, link.sent[2].size());
    const std::uint8_t* m = link.sent[0].data();
    EXPECT_EQ(0x00, m[0]);
    EXPECT_EQ(0x03, m[1]);
    EXPECT_EQ(144, m[2] << 8 | m[3]);
    EXPECT_EQ(9, m[7]);
    // Direction starts at byte 48 of the record, so byte 52 is its y, written big-endian.
    EXPECT_EQ(0.25f, BeF32(m + 16 + 52));
    EXPECT_EQ(kPi, BeF32(m + 16 + 64));
    EXPECT_EQ(0, m[16 + 116] | m[16 + 117] | m[16 + 118] | m[16 + 119]);  // reserved written as zero
    EXPECT_EQ(1.0f, BeF32(link.sent[2].data() + 16 + 44));
    // For a little-endian link the record goes out byte for byte. This is the fourth message,
    // after the three from the constructors.
    link.little = true;
    cone.SendToTool();
    EXPECT_EQ(0, std::memcmp(link.sent[3].data() + 16, &cone.Record(), 128));

    std::uint8_t out[128];
    // A buffer even one byte short yields 0; otherwise the result is the number of bytes copied.
    EXPECT_EQ(0, wind.CopyDataOut(out, 63));
    EXPECT_EQ(64, wind.CopyDataOut(out, 64));
    EXPECT_EQ(0, room.CopyDataOut(out, 79));
    EXPECT_EQ(80, room.CopyDataOut(out, 80));
    EXPECT_EQ(128, cone.CopyDataOut(out, 128));
}

// Values are chosen to be exact in six decimals, because the records are compared as raw bytes
// after the round trip. The longer search strings take in the start of the next key and so pin the
// order of the keys too.
TEST_F(DirectionalKindsTest, TextKeysRoundTrip) {
    PointDirSoundRecord r = Cone();
    r.position = Vector(1.5f, -2.0f, 3.25f, 1.0f);
    r.direction = Vector(0.5f, 1.0f, -0.75f, 0.0f);
    r.rangeX = 1.25f;
    r.rangeY = 2.5f;  // pi would come back rounded to six decimals
    r.height[1] = 2.5f;
    r.dopplerFac = 0.5f;
    r.header.groupNo = 7;
    PointDirSound cone(&r, true, &tuning_, 0, 21);
    const std::string text = WriteObjectText(cone);
    EXPECT_NE(std::string::npos, text.find("Position = 1.500000 -2.000000 3.250000\n"));
    EXPECT_NE(std::string::npos, text.find("Direction = 0.500000 1.000000 -0.750000\n"));
    EXPECT_NE(std::string::npos, text.find("RangeY = 2.500000\nMaxRange"));
    EXPECT_NE(std::string::npos, text.find("Height[1] = 2.500000\nRangeVolume"));
    EXPECT_NE(std::string::npos, text.find("DopplerFac = 0.500000\n[EndOfSoundObject]\n\n"));
    PointDirSound back(&tuning_, 0, 21);
    ASSERT_TRUE(ReadObjectText(back, text));
    PointDirSoundRecord want = cone.Record();
    PointDirSoundRecord got = back.Record();
    got.interiorFac = want.interiorFac;  // not a text key
    // The text holds three numbers per vector, so the fourth cannot come back and is taken from
    // the original.
    got.position.w = want.position.w;
    got.direction.w = want.direction.w;
    EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want));

    DirectionSound wind(&tuning_, 0, 22);
    EXPECT_EQ(std::string::npos, WriteObjectText(wind).find("RotationSpeed"));
    // The reader accepts leading spaces, an equals sign without spaces and a key it does not know.
    // A known key with no value, as below, makes it fail.
    ASSERT_TRUE(ReadObjectText(wind, "Direction = 2.5\n  Volume=0.5\nUnknownKey = 3\n"));
    EXPECT_EQ(2.5f, wind.Record().direction);
    EXPECT_EQ(0.5f, wind.Record().volume);
    EXPECT_FALSE(ReadObjectText(wind, "Pitch =\n"));
    AmbientSound room(&tuning_, 0, 23);
    const std::string roomText = WriteObjectText(room);
    EXPECT_NE(std::string::npos, roomText.find("Volume = 1.000000\nPitch = 1.000000\nReverbFac = 1.000000\n[End"));
    EXPECT_TRUE(ReadObjectText(room, "Height[40] = 3\nPosition = 1 2 3\n"));  // not its keys: ignored
}

// The view is centred on the listener at (100, 50) of the 200 x 100 window, at 5 pixels per unit.
// The cone at (4, 0, 2) is drawn at (120, 60), and its MinRange of 20 gives the circle radius 100.
TEST_F(DirectionalKindsTest, DebugViews) {
    namespace pw = plat::window;
    namespace rig = plat::window::testing;
    rig::reset();
    ASSERT_TRUE(pw::registerClass("Test.KindDebug", &pw::defWindowProc));
    const pw::Window window = pw::createWindow("Test.KindDebug", "", pw::style::kPopup, 0, 0, 200, 100, 0);
    ListenAt(0, 0, 0);
    PointDirSoundRecord r = Cone();
    r.position = Vector(4.0f, 0.0f, 2.0f, 1.0f);
    r.rangeY = 2.0f * kPi;
    PointDirSound cone(&r, true, &tuning_, 0, 1);
    float v = 0.0f;
    ASSERT_TRUE(cone.CalcVolume(v));
    pw::DrawContext dc = pw::getDrawContext(window);
    cone.DrawDebug(window, dc);
    auto j = rig::drawJournal();
    ASSERT_EQ(6u, j.size());  // two circles, three cone lines, the label
    EXPECT_EQ((pw::Rect{20, -40, 220, 160}), j[0].box);
    EXPECT_EQ(rig::DrawRecord::kLine, j[2].kind);
    EXPECT_EQ((pw::Rect{120, 60, 220, 60}), j[2].box);  // along +x by MinRange 20
    EXPECT_EQ("停止", j[5].text);
    // Pens and other drawing objects made by DrawDebug must be gone again, or a view redrawn all
    // the time would use them up.
    EXPECT_EQ(0, rig::liveDrawObjects());
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    // Empties the journal so that the counts and indices of the next view start from zero.
    rig::clearDrawing();

    DirectionSound wind(&tuning_, 0, 2);
    ASSERT_TRUE(wind.CalcVolume(v));
    dc = pw::getDrawContext(window);
    wind.DrawDebug(window, dc);
    j = rig::drawJournal();
    ASSERT_EQ(2u, j.size());
    // At angle 0 the source is 20 units along +x: 100 + 20 * 5 = 200.
    EXPECT_EQ((pw::Rect{150, 0, 250, 100}), j[0].box);  // radius 50 around (200, 50)
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    rig::clearDrawing();

    AmbientSound room(&tuning_, 0, 3);
    dc = pw::getDrawContext(window);
    room.DrawDebug(window, dc);
    EXPECT_TRUE(rig::drawJournal().empty());
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    rig::reset();
}

}  // namespace
