// The scene's debug overlay: the composition guides, what runs with the display off, the
// camera export ring, the camera lines and the statistics' windows.
#include <app/common/debug_draw/CameraExportLink.h>
#include <plat/net/Socket.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/core/SceneCamera.h>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using debug::testing::DrawnShape;

// The expectations below are worked out for these answers: the guide positions for a 1920 x 1080
// screen, and the "Listener POS" line for a listener at (4, 5, 6).
class ScreenServices : public ISceneCameraServices {
public:
    std::uint32_t screenWidth() override { return 1920; }
    std::uint32_t screenHeight() override { return 1080; }
    bool listenerPosition(Vector& out) override {
        out = {4.0f, 5.0f, 6.0f, 1.0f};
        return true;
    }
};

class SceneDebugOverlayTest : public SceneTest {
protected:
    // The option word is read before it is cleared, so TearDown can put it back. Each test then
    // starts with 2-D debug drawing on and the display bit off, and calls display(true) itself if
    // it wants the lines.
    void SetUp() override {
        SceneTest::SetUp();
        setCameraServices(&services_);
        saved_ = debugOptionWord(0);
        setDebugOptionBits(0, 0xFFFFFFFFu, false);
        setDebugOptionBits(0, kDebugDrawSwitch, true);
        debug::CameraExportLink::instance().clear();
        // An open socket of its own lets the link queue; nothing here sends on it.
        debug::CameraExportLink::instance().setSocket(plat::net::createUdpSocket());
        debug::testing::takeDrawnTexts();
        debug::testing::takeDrawnShapes();
    }
    // Setting bits from saved_ adds them but takes none away, so the word is emptied first. The
    // services pointer is withdrawn because services_ dies with the fixture.
    void TearDown() override {
        debug::CameraExportLink::instance().disconnect();
        debug::CameraExportLink::instance().clear();
        setDebugOptionBits(0, 0xFFFFFFFFu, false);
        setDebugOptionBits(0, saved_, true);
        setCameraServices(nullptr);
        debug::testing::takeDrawnTexts();
        debug::testing::takeDrawnShapes();
        SceneTest::TearDown();
    }
    static void display(bool on) { setDebugOptionBits(0, 1u << 21, on); }
    // The n-th kept text that starts with the prefix, or "".
    static std::string line(const std::vector<std::string>& texts, const std::string& prefix) {
        // The first match wins, in the order the texts were kept, so old texts must be taken out
        // before a new draw. A missing line gives "", on which substr(0, n) is still valid: the
        // caller sees a failed comparison, not an exception.
        for (const std::string& t : texts)
            if (t.compare(0, prefix.size(), prefix) == 0) return t;
        return "";
    }
    // Runs n commands from list 0 in one go, which makes n the current count in the next "Scn Com"
    // line.
    void runMainCommands(std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i)
            scene_->postToList(0, scene_->allocCommand()->construct(40, SceneValue16::ofInt(i)), true);
        scene_->runCommandList(0);
    }
    ScreenServices services_;
    std::uint32_t saved_ = 0;
};

// A mode picks the line positions and the margins that inset them. With margins A of 100 and 50,
// mode 6 cuts the 1720 x 980 area inside them in thirds: x = 100 + 573.33 = 673.33 and 1820 -
// 573.33 = 1246.67. Mode 11 takes margins B, so its area is 1880 x 1060.
TEST_F(SceneDebugOverlayTest, GuidesFollowTheModeTable) {
    display(true);
    scene_->guideMarginsA[0] = 100.0f;
    scene_->guideMarginsA[1] = 50.0f;
    scene_->guideMarginsB[0] = 20.0f;
    scene_->guideMarginsB[1] = 10.0f;
    struct Case {
        std::int32_t mode;
        std::vector<float> vertical;  // x of the vertical lines, then y of the horizontal ones
        std::vector<float> horizontal;
        bool frame;
        float mx, my;
    };
    const Case cases[] = {
        {0, {}, {}, false, 0, 0},
        {1, {733.38428f, 1186.6157f}, {412.52866f, 667.47131f}, false, 0, 0},
        {4, {960.0f}, {540.0f}, false, 0, 0},
        {6, {100.0f + 1720.0f / 3.0f, 1820.0f - 1720.0f / 3.0f}, {50.0f + 980.0f / 3.0f, 1030.0f - 980.0f / 3.0f},
         true, 100, 50},
        {8, {960.0f}, {540.0f}, true, 100, 50},
        {11, {20.0f + 1880.0f * 0.24035609f, 1900.0f - 1880.0f * 0.24035609f},
         {10.0f + 1060.0f * 0.24035609f, 1070.0f - 1060.0f * 0.24035609f}, true, 20, 10},
        {13, {}, {}, false, 0, 0},
        {-1, {}, {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        scene_->guideMode = c.mode;
        scene_->drawDebugOverlay();
        std::vector<float> vertical, horizontal;
        std::int32_t frames = 0;
        for (const DrawnShape& s : debug::testing::takeDrawnShapes()) {
            EXPECT_FLOAT_EQ(s.colour[0], 1.0f);
            EXPECT_FLOAT_EQ(s.colour[3], 0.7f);
            if (s.rectangle) {
                ++frames;
                EXPECT_FLOAT_EQ(s.x0, c.mx);
                EXPECT_FLOAT_EQ(s.y0, c.my);
                EXPECT_FLOAT_EQ(s.x1, 1920.0f - c.mx);
                EXPECT_FLOAT_EQ(s.y1, 1080.0f - c.my);
            } else if (s.x0 == s.x1) {
                vertical.push_back(s.x0);
                EXPECT_FLOAT_EQ(s.y0, c.my);  // margin to margin
                EXPECT_FLOAT_EQ(s.y1, 1080.0f - c.my);
            } else {
                horizontal.push_back(s.y0);
                EXPECT_FLOAT_EQ(s.x0, c.mx);
                EXPECT_FLOAT_EQ(s.x1, 1920.0f - c.mx);
            }
        }
        // A wrong count has to end the test here, since the loops below index the expected vectors
        // by the number of lines drawn.
        ASSERT_EQ(vertical.size(), c.vertical.size());
        ASSERT_EQ(horizontal.size(), c.horizontal.size());
        for (std::size_t i = 0; i < vertical.size(); ++i) EXPECT_NEAR(vertical[i], c.vertical[i], 0.01f);
        for (std::size_t i = 0; i < horizontal.size(); ++i) EXPECT_NEAR(horizontal[i], c.horizontal[i], 0.01f);
        EXPECT_EQ(frames, c.frame ? 1 : 0);
    }
    // Lines are only drawn (and kept) while 2-D debug drawing is on.
    setDebugOptionBits(0, kDebugDrawSwitch, false);
    // With the switch on, mode 8 gives a cross and a frame, three shapes, so an empty result comes
    // from the switch.
    scene_->guideMode = 8;
    scene_->drawDebugOverlay();
    EXPECT_TRUE(debug::testing::takeDrawnShapes().empty());
}

// Each probe would leave a trace if it ran: a control in group 11 beside the one in 12, and guide
// mode 4, which draws two lines when the display is on.
TEST_F(SceneDebugOverlayTest, WithTheDisplayOffOnlyGroup12TheExportAndTheWindowsRun) {
    std::vector<std::string> journal;
    JournalControl debugControl(&journal, "debug"), lateControl(&journal, "late");
    addControl(scene_->worldHandle(), &debugControl, 12);
    addControl(scene_->worldHandle(), &lateControl, 11);
    scene_->guideMode = 4;
    Matrix44 world;
    world.setIdentity();
    world.row[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    // The 0.5 is half the vertical angle in radians. The export doubles it and converts it to
    // degrees: 2 * 0.5 * 180 / pi = 57.30.
    scene_->setCameraMatrices(world, world, 0.5f);
    scene_->onDebugDraw();
    EXPECT_EQ(journal, (std::vector<std::string>{"debug@12"}));
    EXPECT_EQ(scene_->drawCounter, 1u);
    EXPECT_TRUE(debug::testing::takeDrawnShapes().empty());
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
    debug::CameraExportLink::Entry e{};
    ASSERT_TRUE(debug::CameraExportLink::instance().pop(e));
    EXPECT_FLOAT_EQ(e.matrix.row[3].y, 2.0f);
    EXPECT_NEAR(e.fovDegrees, 2.0f * 0.5f * 180.0f / 3.1415927f, 1e-4f);  // the full vertical angle
    EXPECT_FALSE(debug::CameraExportLink::instance().pop(e));

    // The windows moved on while the display was off: 31 more calls wrap them to 0, and the
    // window maximum restarts from the current count there.
    runMainCommands(9);
    // onDebugDraw was the first call, so these end with the 32nd and the next one opens a new
    // window. They also counted the nine commands while nothing was shown, which is why the line
    // has peak 9, window 2 and current 2.
    for (int i = 0; i < 31; ++i) scene_->drawDebugOverlay();
    runMainCommands(2);
    display(true);
    scene_->drawDebugOverlay();
    EXPECT_EQ(line(debug::testing::takeDrawnTexts(), "Scn Com").substr(0, 17), "Scn Com(9:2)/2 Ce");
}

// The line gives the all-time peak, the window maximum and the current count. Call 1 sets both
// maxima to 7, calls 2 to 32 keep them although 3 is current, and call 33 restarts the window at
// 3. The 14 characters compared end right after the current count.
TEST_F(SceneDebugOverlayTest, TheComWindowFallsBackEvery32CallsWhileTheAllTimePeakStays) {
    display(true);
    runMainCommands(7);
    scene_->drawDebugOverlay();
    EXPECT_EQ(line(debug::testing::takeDrawnTexts(), "Scn Com").substr(0, 14), "Scn Com(7:7)/7");
    runMainCommands(3);
    for (int call = 1; call < 32; ++call) {
        scene_->drawDebugOverlay();
        EXPECT_EQ(line(debug::testing::takeDrawnTexts(), "Scn Com").substr(0, 14), "Scn Com(7:7)/3") << call;
    }
    scene_->drawDebugOverlay();  // the 33rd call: the window starts again
    EXPECT_EQ(line(debug::testing::takeDrawnTexts(), "Scn Com").substr(0, 14), "Scn Com(7:3)/3");
    runMainCommands(5);  // above the window: it follows at once
    scene_->drawDebugOverlay();
    EXPECT_EQ(line(debug::testing::takeDrawnTexts(), "Scn Com").substr(0, 14), "Scn Com(7:5)/5");
}

TEST_F(SceneDebugOverlayTest, TheStatisticLinesCountPoolsAndNameTheCamera) {
    display(true);
    const std::int32_t actor = scene_->createObject(kSceneObjectActor);
    ASSERT_NE(actor, -1);
    scene_->selectCamera(scene_->defaultCameraHandle());
    scene_->drawDebugOverlay();
    const std::vector<std::string> texts = debug::testing::takeDrawnTexts();
    // Asking the scene keeps the test independent of how many objects the fixture starts with.
    // Nothing has been removed yet, so peak and current agree.
    const std::string objects = std::to_string(scene_->objectCount());
    EXPECT_NE(line(texts, "Scn Com").find("Obj(" + objects + ")/" + objects + " Del(0)/0 "), std::string::npos);
    EXPECT_EQ(line(texts, "Scn Cb"), "Scn Cb(0)/0 Elm(0)/0 Actr(1)/1 Cam <default-camera>");
    scene_->removeObject(actor);
    scene_->drawDebugOverlay();
    // The removal lowers the current actor count to 0 while the peak in brackets stays at 1.
    EXPECT_EQ(line(debug::testing::takeDrawnTexts(), "Scn Cb"), "Scn Cb(0)/0 Elm(0)/0 Actr(1)/0 Cam <default-camera>");
}

// The matrix has identity axes, so ZAX is (0, 0, 1), AIM is its negative and UPV is (0, 1, 0). The
// field of view is again the doubled 0.5, shown as 57.30.
TEST_F(SceneDebugOverlayTest, CameraLinesSayWhatIsMissing) {
    display(true);
    Matrix44 world;
    world.setIdentity();
    world.row[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    scene_->setCameraMatrices(world, world, 0.5f);
    SceneCamera* camera = scene_->findObject(scene_->defaultCameraHandle())->asCamera();
    ASSERT_NE(camera, nullptr);
    scene_->selectCamera(scene_->defaultCameraHandle());

    camera->currentParams.cameraFlags = 0;  // not live, no sound aim
    scene_->drawDebugOverlay();
    std::vector<std::string> texts = debug::testing::takeDrawnTexts();
    EXPECT_EQ(line(texts, "CAM POS"), "CAM POS:   1.00   2.00   3.00 (nothing) (SdAim: Invalid)");
    EXPECT_EQ(line(texts, "CAM ZAX"), "CAM ZAX:   0.00   0.00   1.00(AIM:  0.00   0.00  -1.00)");
    EXPECT_EQ(line(texts, "CAM UPV"), "CAM UPV:   0.00   1.00   0.00");
    EXPECT_EQ(line(texts, "CAM FOV").substr(0, 34), "CAM FOV:  57.30 SUB_FOV:  35.00 NE");
    EXPECT_EQ(line(texts, "Listener"), "Listener POS:   4.00   5.00   6.00");

    // Once the camera is live, nothing is printed in place of "(nothing)", which leaves two spaces
    // before "(SdAim".
    camera->currentParams.cameraFlags = SceneCameraComponent::kFlagLive | SceneCameraComponent::kFlagSoundAim;
    camera->currentParams.listenerPoint = {7.0f, 8.0f, 9.0f, 1.0f};
    scene_->drawDebugOverlay();
    EXPECT_EQ(line(debug::testing::takeDrawnTexts(), "CAM POS"),
              "CAM POS:   1.00   2.00   3.00  (SdAim:   7.00   8.00   9.00)");
    // A frozen scene shows no sound aim.
    scene_->setFlagBits(Scene::kFlagFreeze, true);
    scene_->drawDebugOverlay();
    // The camera still has its sound aim flag and point; the scene's freeze flag overrides them
    // and leaves the live part alone.
    EXPECT_EQ(line(debug::testing::takeDrawnTexts(), "CAM POS"), "CAM POS:   1.00   2.00   3.00  (SdAim: Invalid)");
}

// The callback captures nothing, so its counter lives outside the test and has to be reset before
// use.
std::int32_t gDumpViews = 0;

TEST_F(SceneDebugOverlayTest, DebugFlagBit1PicksTheSecondDumpViewOnlyWithTheDisplayOn) {
    gDumpViews = 0;
    scene_->setDebugCallback([](Scene&) { ++gDumpViews; });  // the end of the second view
    setDebugOptionBits(0, 1u << 1, true);
    scene_->drawDebugOverlay();
    EXPECT_EQ(gDumpViews, 0);
    display(true);
    scene_->drawDebugOverlay();
    EXPECT_EQ(gDumpViews, 1);
    setDebugOptionBits(0, 1u << 1, false);
    scene_->drawDebugOverlay();
    EXPECT_EQ(gDumpViews, 1);
}

// The display stays off here, as the export does not need it. The ring keeps 15 of the 17 entries,
// and popping one makes room for just one more.
TEST_F(SceneDebugOverlayTest, AFullExportRingDropsTheEntryAndADisconnectedLinkTakesNone) {
    for (int i = 0; i < 17; ++i) scene_->drawDebugOverlay();
    EXPECT_EQ(debug::CameraExportLink::instance().count(), 15);  // one slot stays free
    debug::CameraExportLink::Entry e{};
    ASSERT_TRUE(debug::CameraExportLink::instance().pop(e));
    scene_->drawDebugOverlay();
    EXPECT_EQ(debug::CameraExportLink::instance().count(), 15);
    // The ring is emptied first because a full one would drop the entry anyway; with room in it, a
    // count of 0 shows that the disconnected link took nothing.
    debug::CameraExportLink::instance().clear();
    debug::CameraExportLink::instance().disconnect();
    scene_->drawDebugOverlay();
    EXPECT_EQ(debug::CameraExportLink::instance().count(), 0);
}

}  // namespace
}  // namespace vireo::scene::test
