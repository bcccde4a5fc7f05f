// The field head-up display's screens over writer-made resources: the encounter dial's arcs,
// needle and drawing matrix.
#include "../GuiWindowResources.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiRenderContext.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiEncountGauge.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <writers/GuiResourceWriter.h>

#include <cmath>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

// Builds a small "gr_brast_clock" resource in memory, opens the encounter gauge from it through
// the api, and compares its arcs, needle, matrices and states with values worked out by hand. The
// fixture registers the resource before the base set-up and installs a recording sound port after
// it. Tests then get the gauge through showGauge, which runs one frame and looks the product up by
// name. Angles are written in degrees and turned into radians by this factor, since the components
// hold radians.
constexpr float kDeg = 3.1415927f / 180.0f;

// Records sound names in call order, so back() is the latest one. The bool flags and the float
// given to stop are dropped.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName& name, float) override { stopped.push_back(name.c_str()); }
    std::vector<std::string> played, stopped;
};

// The component is taken by value, so the caller's copy gains no actions. Frame counts are
// truncated to whole frames.
grw::Component withActions(grw::Component c, float inFrames, float outFrames) {
    c.actions.push_back(grw::straightAction("nor_in", 12, 0.0f, 1.0f, std::int32_t(inFrames)));
    c.actions.push_back(grw::straightAction("nor_out", 12, 1.0f, 0.0f, std::int32_t(outFrames)));
    return c;
}

// "gr_brast_clock": the front pieces 1623, 1507, 1511; the face 1514; the rim 1499 with its
// three arcs; 1501 and 1596; the needle 1500 with its shaft and tip. The face opens over 10
// frames and closes over 10.
std::vector<std::uint8_t> clockBytes() {
    grw::Resource r;
    // These hang at the top level with no actions. Part ids are offset by 9000, so 1623 draws part
    // 10623.
    for (std::int32_t id : {1623, 1507, 1511, 1501, 1596}) {
        r.components.push_back(guiPrimitive(id, -1, 9000 + id));
        r.parts.push_back(guiImagePart(9000 + id, 16, 16));
    }
    // The 10-frame actions given here are what make opening and closing last long enough for a
    // test to catch the gauge in between.
    r.components.push_back(withActions(guiNode(1, 1514, -1), 10, 10));
    r.components.push_back(guiPrimitive(15140, 1514, 9514));
    r.parts.push_back(guiImagePart(9514, 200, 200));
    r.components.push_back(guiNode(1, 1499, -1));
    for (std::int32_t k = 0; k < 3; ++k) {
        r.components.push_back(guiPrimitive(14990 + k, 1499, 9490 + k));
        r.parts.push_back({7, 9490 + k, grw::arcPart("none", 180, 180, 0xFF204080u, 0xFF4080C0u, 0.25f)});
    }
    r.components.push_back(guiNode(1, 1500, -1));
    r.components.push_back(guiPrimitive(15001, 1500, 9501));
    // The tip is built at y 30, a height no row of the length test expects, so a tip left where
    // the resource put it would fail there.
    r.components.push_back(guiPrimitive(15002, 1500, 9502, 0.0f, 30.0f));
    // The shaft is one unit high, so its scaleY is also its length: scale 48 draws it 48 high.
    r.parts.push_back(guiImagePart(9501, 4, 1));
    r.parts.push_back(guiImagePart(9502, 8, 8));
    return grw::writeResource(r).bytes;
}

class GuiFieldHudScreensTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        // Has to come before the base set-up, so that the package is complete for whatever loads
        // from it there.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_brast_clock", clockBytes()}});
        GuiSystemWindowTest::SetUp();
        setGuiSoundPort(&sounds);
    }
    void TearDown() override {
        // The port is a raw pointer to a fixture member, so it is taken out before the fixture is
        // destroyed; otherwise it would dangle into the next test.
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
    }
    template <class T>
    T* named(const char* name) {
        // Gives null both for a missing name and for a product of another type, which lets the
        // closing test use it to see that the gauge has gone.
        return dynamic_cast<T*>(manager->findProductByName(name, true));
    }
    // Opens the gauge with segments a, b and c and returns it after one frame, when it is still
    // opening. The pointer is borrowed from the manager: fetch it again after another show, and
    // don't use it once the gauge has closed.
    GuiEncountGauge* showGauge(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t level = 0,
                               std::int32_t needle = 0) {
        const std::int32_t setUp[7] = {920, 632, a, b, c, level, needle};
        api::showEncountGauge(setUp);
        frame();
        return named<GuiEncountGauge>("#encount");
    }
    Sounds sounds;
};

// The three segments share 270 degrees, each sweeping 270 * n / total. They are laid from 45
// degrees in the order c, b, a, so each start is 45 plus the sweeps already laid. For 1,1,2: c
// sweeps 135 from 45, b sweeps 67.5 from 180, a sweeps 67.5 from 247.5.
TEST_F(GuiFieldHudScreensTest, TheRimIsSharedInProportionFromFortyFiveDegrees) {
    struct Case {
        std::int32_t a, b, c;
        float sweepA, startA, sweepB, startB, sweepC, startC;  // degrees
    } cases[] = {
        {0, 0, 12, 0, 315, 0, 315, 270, 45},
        {1, 1, 2, 67.5f, 247.5f, 67.5f, 180, 135, 45},
        {3, 0, 0, 270, 45, 0, 45, 0, 45},
        {0, 0, 0, 0, 45, 0, 45, 0, 45},  // no total: nothing swept, nothing divided
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.a) + "," + std::to_string(k.b) + "," + std::to_string(k.c));
        GuiEncountGauge* gauge = showGauge(k.a, k.b, k.c);
        ASSERT_NE(gauge, nullptr);
        ASSERT_NE(gauge->arc(2), nullptr);
        const float sweeps[3] = {k.sweepA, k.sweepB, k.sweepC}, starts[3] = {k.startA, k.startB, k.startC};
        for (std::int32_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(gauge->arc(i)->angle, sweeps[i] * kDeg, 1e-5f) << "arc " << i;
            EXPECT_NEAR(gauge->arc(i)->rotation.z, starts[i] * kDeg, 1e-5f) << "arc " << i;
            EXPECT_TRUE(std::isfinite(gauge->arc(i)->angle));
        }
        EXPECT_EQ(gauge->total(), k.a + k.b + k.c);
        EXPECT_NEAR(gauge->needle()->rotation.z, 135.0f * kDeg, 1e-5f) << "value 0";
    }
    // The running values re-lay the arcs of the live gauge.
    GuiEncountGauge* gauge = showGauge(0, 0, 12);
    // Half of 12 sweeps 135 degrees for a and for c, and b is empty, so a starts at 45 + 135 =
    // 180. The pointer fetched before the call is still used, as the gauge is updated in place.
    const std::int32_t values[4] = {6, 0, 6, 0};
    api::setEncountGauge(values);
    EXPECT_NEAR(gauge->arc(0)->angle, 135.0f * kDeg, 1e-5f);
    EXPECT_NEAR(gauge->arc(0)->rotation.z, 180.0f * kDeg, 1e-5f);
    EXPECT_EQ(gauge->total(), 12);
}

// The needle's angle is 135 - 270 * value / total, with the value clamped to 0..total. With a
// total of 40, value 20 gives 0 degrees, while 55 is held at 40 and gives -135. The level is
// clamped to 0..200, and in every row the tip's y is the shaft's scale plus 10, so the tip stays
// just past the shaft's end.
TEST_F(GuiFieldHudScreensTest, TheNeedleTurnsWithItsValueAndGrowsWithItsLevel) {
    GuiEncountGauge* gauge = showGauge(10, 10, 20);
    ASSERT_NE(gauge, nullptr);
    struct Turn {
        std::int32_t value;
        float degrees;
    } turns[] = {{0, 135}, {20, 0}, {40, -135}, {-3, 135}, {55, -135}};
    for (const Turn& t : turns) {
        gauge->setNeedle(t.value);
        EXPECT_NEAR(gauge->needle()->rotation.z, t.degrees * kDeg, 1e-5f) << t.value;
    }
    struct Length {
        std::int32_t level;
        float tipY, shaftScale;
    } lengths[] = {{0, 11, 1}, {100, 58, 48}, {200, 106, 96}, {250, 106, 96}, {-5, 11, 1}};
    for (const Length& l : lengths) {
        gauge->setNeedleLength(l.level);
        EXPECT_FLOAT_EQ(gauge->needleTip()->position.y, l.tipY) << l.level;
        EXPECT_FLOAT_EQ(gauge->needleTip()->position.x, 0.0f) << "only y moves";
        EXPECT_FLOAT_EQ(gauge->needleShaft()->scaleY, l.shaftScale) << l.level;
        EXPECT_FLOAT_EQ(gauge->needleShaft()->scaleX, 1.0f);
    }
    // Without a total the needle stays at value 0's place.
    gauge->setSegments(0, 0, 0, 0);
    gauge->setNeedle(7);
    EXPECT_NEAR(gauge->needle()->rotation.z, 135.0f * kDeg, 1e-5f);
}

// A point of the dial taken through the five steps one by one lands where the one matrix
// the draw hands over puts it.
TEST_F(GuiFieldHudScreensTest, TheDrawTiltsTheDialUnderItsOwnCamera) {
    GuiEncountGauge* gauge = showGauge(1, 1, 2);
    ASSERT_NE(gauge, nullptr);
    // Twenty frames outlast the 10-frame opening, so the gauge is active when its matrix is read.
    for (std::int32_t i = 0; i < 20; ++i) frame();
    ASSERT_TRUE(gauge->isActive());
    const Vector root(640.0f, 526.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(gauge->getRoot()->position.x, root.x);
    EXPECT_FLOAT_EQ(gauge->getRoot()->position.y, root.y);

    const float a = 720.0f / 1280.0f;
    Matrix44 projection, camera, tilt;
    // 1.2217306 radians is 70 degrees, twice the 35 used for the eye distance below. The eye
    // therefore stands 360 / tan(35), about 514 units, from the z = 0 plane, where 720 units fill
    // the view's height. The two values must change together.
    Varn::Kiva::Engine::Math::makePerspectiveDepth01(projection, 1.2217306f, 1.0f / a, -256.0f, 255.0f);
    Varn::Kiva::Engine::Math::makeLookAtRH(camera, Vector(640, 360, -(640 * a) / std::tan(35.0f * kDeg), 1),
                                           Vector(640, 360, 0, 1), Vector(0, -1, 0, 0));
    tilt.makeRotationX(-80.0f * kDeg);
    const Matrix44 handed = gauge->drawTransform();
    for (const Vector& p : {Vector(640, 526, 0, 1), Vector(700, 500, 0, 1), Vector(560, 600, 0, 1)}) {
        // The tilt turns about the origin, so the point is first moved relative to the dial's
        // centre and then moved back. Point (700, 500) becomes (60, -26), and its x is 700 again
        // afterwards, because a turn about X leaves x alone.
        Vector v(p.x - root.x, p.y - root.y, p.z, 1.0f), t;
        tilt.transformVector(t, v);
        t = Vector(t.x + root.x, t.y + root.y, t.z + root.z, t.w);
        Vector viewed, expected, got;
        camera.transformVector(viewed, t);
        projection.transformVector(expected, viewed);
        handed.transformVector(got, p);
        // These coordinates are not yet divided by w, so the tolerance grows with w; the added
        // constant keeps it above zero when w is small.
        EXPECT_NEAR(got.x, expected.x, 1e-3f * std::fabs(expected.w) + 1e-3f);
        EXPECT_NEAR(got.y, expected.y, 1e-3f * std::fabs(expected.w) + 1e-3f);
        EXPECT_NEAR(got.w, expected.w, 1e-3f);
    }
    // The centre of the dial stays on the screen's vertical middle line.
    Vector centre;
    // The centre lies on the tilt axis and shares x 640 with the camera, so neither step moves it
    // sideways.
    handed.transformVector(centre, root);
    EXPECT_NEAR(centre.x / centre.w, 0.0f, 1e-5f);

    gauge->draw(0);
    const Matrix44& sent = manager->getRenderContext().getViewProjection();
    for (std::int32_t r = 0; r < 4; ++r) {
        // Compares the x and w columns, which decide the horizontal screen position; y and z are
        // not compared here.
        EXPECT_NEAR(sent[r].x, handed[r].x, 1e-4f);
        EXPECT_NEAR(sent[r].w, handed[r].w, 1e-4f);
    }
}

TEST_F(GuiFieldHudScreensTest, ClosingWhileOpeningPlaysTheOutActionAndStopsTheAlarm) {
    GuiEncountGauge* gauge = showGauge(1, 2, 3);
    ASSERT_NE(gauge, nullptr);
    // Just one of the ten opening frames has run, so the close below really interrupts the
    // opening.
    ASSERT_EQ(gauge->stateByte(), GuiProduct::kOpening);
    api::closeEncountGauge();
    EXPECT_EQ(gauge->stateByte(), GuiProduct::kClosing);
    EXPECT_TRUE(gauge->getRoot()->isAnyActionPlaying(3)) << "closes with its animation";
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(sounds.stopped.empty());
    EXPECT_EQ(sounds.stopped.back(), GuiManager::soundName(GuiEncountGauge::kAlarmSound));
    // The loop ends as soon as the name is no longer found; 30 frames leave room for the 10-frame
    // closing and keep a gauge that never closes from hanging the test. The old pointer is not
    // touched from here on.
    for (std::int32_t i = 0; i < 30 && named<GuiEncountGauge>("#encount"); ++i) frame();
    EXPECT_EQ(named<GuiEncountGauge>("#encount"), nullptr) << "gone once closed";
}

}  // namespace
}  // namespace vireo::gui::test
