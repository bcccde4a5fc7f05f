// Line and box extension controllers: records, the line's value to the callback or the
// listener environment with the leaving call, the box's plan interpolation and the nearest
// corner on leaving, tool form, text keys and the debug view.
#include <Kiva/Engine/Sd/Layout/BoxExtController.h>
#include <Kiva/Engine/Sd/Layout/LineExtController.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <gtest/gtest.h>
#include <plat/window/DrawTesting.h>
#include <plat/window/Testing.h>

#include <cstddef>
#include <cstring>

#include "../../memory/LogCapture.h"
#include "LayoutTestSupport.h"

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::BoxExtController;
using Layout::BoxExtControllerRecord;
using Layout::LineExtController;
using Layout::LineExtControllerRecord;
using Varn::Kiva::Engine::Math::Vector;
using namespace sdlayouttest;

// Drives both controllers by moving the listener and stepping them with UpdateFrame. What they
// report lands either in frame_.extValues, one entry per callback, or in the environment of
// listeners_. UpdateFrame returns true while the controller gives a value and false once the
// listener is outside, and the tests count the entries to tell a call in each frame from the
// single call on leaving.
class ExtControllersTest : public ::testing::Test {
protected:
    // The listener is placed already here, so a test that never moves it still works from a
    // listener at the origin.
    ExtControllersTest() {
        tuning_.listeners = &listeners_;
        tuning_.frame = &frame_;
        ListenAt(0, 0, 0);
    }
    void ListenAt(float x, float y, float z) {
        listeners_.SetMatrix(1, ViewAt(x, y, z));
        listeners_.Update(16);
    }
    // A segment 20 units long at z = 5, so the listener at the origin is 5 away from it. calcType
    // 0 sends the value to the callback, 1 to the listener environment.
    static LineExtControllerRecord Line(std::uint8_t calcType) {
        LineExtControllerRecord r;
        LineExtController::FillDefaults(r);
        r.position[0] = Vector(-10, 0, 5, 1);
        r.position[1] = Vector(10, 0, 5, 1);
        r.rangeVolume = 0.5f;
        r.calcType = calcType;
        r.funcNo = 77;
        r.lowerLimit = 0.25f;
        return r;
    }
    // A 10 x 10 square with values 0, 1, 1, 0 at its corners.
    static BoxExtControllerRecord Box() {
        BoxExtControllerRecord r;
        BoxExtController::FillDefaults(r);
        r.position[0] = Vector(0, 0, 0, 1);
        r.position[1] = Vector(10, 0, 0, 1);
        r.position[2] = Vector(10, 0, 10, 1);
        r.position[3] = Vector(0, 0, 10, 1);
        // Corners 1 and 2 are the two at x = 10, so inside the square the value is simply x / 10,
        // whatever z is.
        r.value[1] = r.value[2] = 1.0f;
        r.funcNo = 5;
        return r;
    }
    memtest::LogCapture log_;
    Layout::ListenerManager listeners_{4};
    FrameRecorder frame_;
    Layout::LayoutTuning tuning_;
};

// The two defaults differ: a fresh line has calcType 1 and goes to the environment, a fresh box
// has 0 and uses the callback. CopyDataOut returns 0 for a buffer one byte short, and the record's
// own size for a larger one.
TEST_F(ExtControllersTest, RecordsAndDefaults) {
    EXPECT_EQ(88u, offsetof(LineExtControllerRecord, lowerLimit));
    EXPECT_EQ(92u, offsetof(LineExtControllerRecord, funcNo));
    EXPECT_EQ(96u, offsetof(LineExtControllerRecord, calcType));
    EXPECT_EQ(104u, offsetof(BoxExtControllerRecord, value));
    EXPECT_EQ(120u, offsetof(BoxExtControllerRecord, funcNo));
    LineExtController line(&tuning_, 0, 1);
    EXPECT_EQ(116, line.Record().header.size);
    EXPECT_EQ(1, line.Record().calcType);
    BoxExtController box(&tuning_, 0, 2);
    EXPECT_EQ(144, box.Record().header.size);
    EXPECT_EQ(0, box.Record().calcType);
    std::uint8_t out[144];
    EXPECT_EQ(0, line.CopyDataOut(out, 115));
    EXPECT_EQ(116, line.CopyDataOut(out, 144));
    EXPECT_EQ(144, box.CopyDataOut(out, 144));
    // Both live in the page's controller list, not among its sounds.
    Layout::SoundPage page(&tuning_, 3, 4, 2);
    ASSERT_NE(nullptr, page.CreateEmptyObject(12, 1));
    ASSERT_NE(nullptr, page.CreateEmptyObject(13, 2));
    EXPECT_EQ(0, page.GetSoundCount());
    // interior starts at 9 so that the 0 expected below must have been written. Object 2 has
    // ranges, object 1 has none and gets false.
    float maxRange = 0, minRange = 0, interior = 9, doppler = 9;
    EXPECT_TRUE(page.GetObjectRange(2, &maxRange, &minRange, &interior, &doppler));
    EXPECT_EQ(20.0f, minRange);
    EXPECT_EQ(0.0f, interior);
    EXPECT_FALSE(page.GetObjectRange(1, &maxRange, &minRange, &interior, &doppler));
}

TEST_F(ExtControllersTest, LineCallbackEveryFrameAndOnceOnLeaving) {
    LineExtControllerRecord r = Line(0);
    r.volume = 0.1f;  // carried only
    r.header.flags |= Layout::kStartDisabled;  // works while disabled
    LineExtController line(&r, true, &tuning_, 0, 9);
    EXPECT_FALSE(line.IsEnable());
    ListenAt(0, 0, 0);  // 5 from the line
    EXPECT_TRUE(line.UpdateFrame(16));
    EXPECT_TRUE(line.UpdateFrame(16));
    ASSERT_EQ(2u, frame_.extValues.size());
    EXPECT_EQ(9, frame_.extValues[0].objectId);
    EXPECT_EQ(77, frame_.extValues[0].funcNo);
    EXPECT_FLOAT_EQ(0.75f, frame_.extValues[1].value);  // the range curve at 5, Volume ignored
    // 35 units from the line, past its MinRange of 20.
    ListenAt(0, 0, 40);
    EXPECT_FALSE(line.UpdateFrame(16));
    EXPECT_FALSE(line.UpdateFrame(16));
    ASSERT_EQ(3u, frame_.extValues.size());
    // The leaving call gives 0, not the LowerLimit of 0.25. The second frame outside adds no
    // entry, so the controller remembers that it has already left.
    EXPECT_EQ(0.0f, frame_.extValues[2].value);
}

// In this mode leaving makes no call of its own. The line has to set its adjustment again in each
// frame, so once it stops doing so and the manager clears the old one, the parameter is back at
// its starting value.
TEST_F(ExtControllersTest, LineEnvironmentPairLapsesAfterLeaving) {
    LineExtControllerRecord r = Line(1);
    LineExtController line(&r, true, &tuning_, 0, 9);
    const float clear = listeners_.GetEnvironmentParam();
    EXPECT_TRUE(line.UpdateFrame(16));
    EXPECT_NE(clear, listeners_.GetEnvironmentParam());
    EXPECT_TRUE(frame_.extValues.empty());
    listeners_.ClearEnvironmentAdjust();  // the manager does it at each frame's start
    ListenAt(0, 0, 40);
    EXPECT_FALSE(line.UpdateFrame(16));
    EXPECT_EQ(clear, listeners_.GetEnvironmentParam());
    EXPECT_TRUE(frame_.extValues.empty());
}

// Edges and corners count as inside, and a point at the same z as a corner must not upset the
// result. Between edges the value follows x: at (2.5, 7) it is 0.25.
TEST_F(ExtControllersTest, BoxInterpolationTable) {
    BoxExtControllerRecord r = Box();
    BoxExtController box(&r, true, &tuning_, 0, 4);
    struct Case {
        Vector p;
        bool ok;
        float value;
    };
    const Case cases[] = {
        {Vector(5, 0, 5, 1), true, 0.5f},   {Vector(10, 0, 5, 1), true, 1.0f}, {Vector(2.5f, 0, 7, 1), true, 0.25f},
        {Vector(3, 0, 0, 1), true, 0.3f},   {Vector(0, 0, 10, 1), true, 0.0f},  // on a corner's z
        {Vector(-1, 0, 5, 1), false, 0.0f}, {Vector(5, 0, 11, 1), false, 0.0f},
    };
    for (const Case& c : cases) {
        float v = -1.0f;
        EXPECT_EQ(c.ok, box.Interpolate(c.p, v)) << c.p.x << "," << c.p.z;
        if (c.ok) {
            EXPECT_FLOAT_EQ(c.value, v) << c.p.x << "," << c.p.z;
        }
    }
    // (9, 12) lies 1 and 2 units from corner 2 at (10, 10), which holds 1; the second point is
    // nearest to corner 0, which holds 0.
    EXPECT_EQ(1.0f, box.NearestCornerValue(Vector(9, 0, 12, 1)));
    EXPECT_EQ(0.0f, box.NearestCornerValue(Vector(-3, 0, -3, 1)));
}

TEST_F(ExtControllersTest, BoxCallbackAndTheNearestCornerOnLeaving) {
    BoxExtControllerRecord r = Box();
    BoxExtController box(&r, true, &tuning_, 0, 4);
    ListenAt(5, 5, 5);
    EXPECT_TRUE(box.UpdateFrame(16));
    ASSERT_EQ(1u, frame_.extValues.size());
    EXPECT_FLOAT_EQ(0.5f, frame_.extValues[0].value);
    EXPECT_EQ(5, frame_.extValues[0].funcNo);
    // Squared distances in plan are 4 + 1 = 5 to corner 1 and 4 + 81 = 85 to corner 2, so the
    // single leaving call carries 1.
    ListenAt(12, 0, 1);  // out, nearest corner 1
    EXPECT_FALSE(box.UpdateFrame(16));
    EXPECT_FALSE(box.UpdateFrame(16));
    ASSERT_EQ(2u, frame_.extValues.size());
    EXPECT_EQ(1.0f, frame_.extValues[1].value);
    ListenAt(5, 11, 5);  // above the box: out of its bounds
    EXPECT_FALSE(box.UpdateFrame(16));
    // box has its own copy of the record, so only the object built next gets this calcType.
    r.calcType = 1;  // no value at all
    BoxExtController silent(&r, true, &tuning_, 0, 5);
    ListenAt(5, 5, 5);
    EXPECT_FALSE(silent.UpdateFrame(16));
    // Covers both steps above: the move over the box, which had already reported leaving, and the
    // silent box.
    EXPECT_EQ(2u, frame_.extValues.size());
    // An empty box gets its bounds from the text reader's UpdateBounds.
    BoxExtController empty(&tuning_, 0, 6);
    EXPECT_FALSE(empty.UpdateFrame(16));
}

// FuncNo travels in the byte order of the host while the fields around it are turned to
// big-endian. Its bytes are all different, so a swap could not go unnoticed.
TEST_F(ExtControllersTest, ToolFormKeepsFuncNoAndTextRoundTrips) {
    LinkDouble link;
    tuning_.link = &link;
    LineExtControllerRecord l = Line(0);
    l.funcNo = 0x01020304;
    LineExtController line(&l, true, &tuning_, 1, 2);
    BoxExtControllerRecord b = Box();
    b.funcNo = 0x0A0B0C0D;
    BoxExtController box(&b, true, &tuning_, 1, 3);
    ASSERT_EQ(2u, link.sent.size());
    ASSERT_EQ(132u, link.sent[0].size());
    ASSERT_EQ(160u, link.sent[1].size());
    std::int32_t funcNo;
    std::memcpy(&funcNo, link.sent[0].data() + 16 + 92, 4);
    EXPECT_EQ(0x01020304, funcNo);  // not swapped
    EXPECT_EQ(0.25f, BeF32(link.sent[0].data() + 16 + 88));
    std::memcpy(&funcNo, link.sent[1].data() + 16 + 120, 4);
    EXPECT_EQ(0x0A0B0C0D, funcNo);
    // The values start at byte 104, so byte 108 is Value[1].
    EXPECT_EQ(1.0f, BeF32(link.sent[1].data() + 16 + 108));
    // From here on new objects have no link, so the ones built for reading back send nothing.
    tuning_.link = nullptr;

    const std::string text = WriteObjectText(line);
    EXPECT_NE(std::string::npos, text.find("Volume = 1.000000\nCalcType = 0\nFuncNo = 16909060\nLowerLimit = 0.250000\n"));
    LineExtController lineBack(&tuning_, 1, 2);
    ASSERT_TRUE(ReadObjectText(lineBack, text));
    EXPECT_EQ(0, std::memcmp(&line.Record(), &lineBack.Record(), LineExtController::kRecordSize));
    const std::string boxText = WriteObjectText(box);
    EXPECT_NE(std::string::npos, boxText.find("Value[1] = 1.000000\nValue[2] = 1.000000\nValue[3] = 0.000000\n"));
    BoxExtController boxBack(&tuning_, 1, 3);
    // A fifth value would fall on byte 104 + 4 * 4 = 120, which is FuncNo. The reader skips the
    // index and still succeeds, and the compare below proves that FuncNo was left alone.
    ASSERT_TRUE(ReadObjectText(boxBack, boxText + "Value[4] = 7\n"));
    EXPECT_EQ(0, std::memcmp(&box.Record(), &boxBack.Record(), sizeof(BoxExtControllerRecord)));
}

TEST_F(ExtControllersTest, DebugViews) {
    namespace pw = plat::window;
    namespace rig = plat::window::testing;
    rig::reset();
    ASSERT_TRUE(pw::registerClass("Test.ExtDebug", &pw::defWindowProc));
    const pw::Window window = pw::createWindow("Test.ExtDebug", "", pw::style::kPopup, 0, 0, 200, 100, 0);
    LineExtControllerRecord l = Line(0);
    LineExtController line(&l, true, &tuning_, 0, 1);
    // The view shows the value last measured, so one frame has to run first: 0.75 appears in the
    // label as 75.0.
    line.UpdateFrame(16);
    pw::DrawContext dc = pw::getDrawContext(window);
    line.DrawDebug(window, dc);
    auto j = rig::drawJournal();
    ASSERT_EQ(5u, j.size());  // the line, two circles, the blue line, the label
    EXPECT_EQ(pw::rgb(144, 144, 0), j[0].penColour);
    EXPECT_EQ(pw::rgb(0, 0, 144), j[3].penColour);
    EXPECT_EQ("75.0", j[4].text);
    EXPECT_EQ(0, rig::liveDrawObjects());
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    // Without this the records of the line would still be in the journal when those of the box are
    // counted.
    rig::clearDrawing();
    dc = pw::getDrawContext(window);
    BoxExtControllerRecord b = Box();
    BoxExtController box(&b, true, &tuning_, 0, 2);
    box.DrawDebug(window, dc);
    j = rig::drawJournal();
    ASSERT_EQ(5u, j.size());
    EXPECT_EQ(pw::rgb(0, 0, 128), j[0].penColour);
    EXPECT_EQ("1.00", j[4].text);
    EXPECT_EQ(0, rig::liveDrawObjects());
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    // The window rig is shared state, so it is reset at the end as well as at the start, and no
    // window class or journal is left for another test.
    rig::reset();
}

}  // namespace
