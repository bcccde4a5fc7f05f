// The field camera through its frame update with a real scene: the state machine's road from
// start through free, rail and blend states, the blends (done at once, short, cut), the
// hand-over after an event, the flag accessors and the look-at requests.
#include <app/common/field/FieldCameraController.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/field/FieldCameraServices.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FieldCameraFixture.h"

namespace vireo::field::test {
namespace {

using Ctl = FieldCameraController;

// Runs a real field camera one update at a time and checks its state, flags and matrix between the
// updates. A test puts a rail or an event camera in, and the state machine answers it in the
// following update; resumeFieldCamera changes the state within the call itself. Tests that need a
// camera without history destroy the controller, create it again and store the new pointer in
// camera_, because the old one is dead by then. The two rails differ in the sign of the eye's z
// offset, which decides whether a soft entry goes through.
class FieldCameraStateTest : public FieldCameraTest {
protected:
    // The list holds pointers into the rail's vectors, and a rail made in the call's argument is
    // gone once the statement ends. A failed assertion leaves this helper only; the test runs on.
    void setRail(const VertexRail& r, std::uint32_t flags = 0) {
        ASSERT_EQ(0, camera_->setRailCameraVertices(r.list(), FieldRailVertices{}, flags));
    }
    // Eye 8 in front of the heroine looking back at her: away from the free camera behind her.
    static VertexRail facingAway() { return VertexRail::along(3, 0.0f, 2.0f, 8.0f); }
    // Eye 8 behind her: the way the free camera looks.
    static VertexRail facingAlong() { return VertexRail::along(3, 0.0f, 2.0f, -8.0f); }
};

// start() alone brings the camera to STATE_FREE: the test makes no update call before it looks at
// the state.
TEST_F(FieldCameraStateTest, TheFirstUpdateChoosesFreeOrRail) {
    start();
    EXPECT_EQ(camera_->state(), STATE_FREE);
    EXPECT_TRUE(camera_->flags() & Ctl::kStarted);
    EXPECT_TRUE(camera_->flags() & Ctl::kInitialised);
    // This flag marks the starting frame only, so it is checked before the next update, which
    // clears it.
    EXPECT_TRUE(camera_->flags() & Ctl::kInitialisedNow);
    EXPECT_NE(camera_->cameraObject(), -1);
    EXPECT_EQ(scene::api::GetObjectName(camera_->cameraObject()), scene::test::name("field_camera"));
    EXPECT_EQ(scene_->getControlOwner(camera_->cameraControl()), camera_->cameraObject());
    camera_->update(frame());
    EXPECT_FALSE(camera_->flags() & Ctl::kInitialisedNow);
    // The handle is kept because the posted calls are searched for it after stop().
    const std::int32_t control = camera_->cameraControl();
    // Empties the queue, so that the search below sees the calls of stop() and none of those from
    // the start.
    takePosted();
    camera_->stop();
    bool detached = false;
    for (const scene::SceneApiCall& c : takePosted())
        if (c.number == 8 && c.object == control) detached = true;
    EXPECT_TRUE(detached);
    EXPECT_EQ(camera_->cameraObject(), -1);
    EXPECT_FALSE(camera_->flags() & (Ctl::kStarted | Ctl::kInitialised));

    // The rail has to be in place before start() here: then the camera begins in STATE_RAIL with
    // no blend, while a rail set on a running free camera goes through STATE_FREE_TO_RAIL.
    FieldCameraController::destroy();
    camera_ = FieldCameraController::create();
    setRail(facingAlong());
    start();
    EXPECT_EQ(camera_->state(), STATE_RAIL);
}

TEST_F(FieldCameraStateTest, ARailWhileFreeStartsItsBlendAtOnceUnlessTheEntryIsSoft) {
    start();
    setRail(facingAway());
    camera_->update(frame());
    EXPECT_EQ(camera_->state(), STATE_FREE_TO_RAIL);

    camera_->clearRailCamera();
    camera_->update(frame());  // the blend has no target: cancelled
    EXPECT_EQ(camera_->state(), STATE_FREE);

    // Flag value 1 is what sets kSoftRailEntry. The eye is on the far side of the heroine from the
    // free camera, so the switch test fails and the camera waits in STATE_FREE_ON_RAIL.
    setRail(facingAway(), 1);  // soft entry, camera looking away
    EXPECT_TRUE(camera_->flags() & Ctl::kSoftRailEntry);
    camera_->update(frame());
    EXPECT_EQ(camera_->state(), STATE_FREE_ON_RAIL);
    setRail(facingAway(), 1);  // a rail change there keeps the state
    camera_->update(frame());
    EXPECT_EQ(camera_->state(), STATE_FREE_ON_RAIL);
    // Taking the rail away from the waiting state leads back to STATE_FREE in one update, which is
    // also the starting point the last case needs.
    camera_->clearRailCamera();
    camera_->update(frame());
    EXPECT_EQ(camera_->state(), STATE_FREE);

    camera_->setRailSwitchAngle(2.0f);  // threshold sin 1: a dot product above 0.16 enters
    setRail(facingAlong(), 1);  // soft entry, camera looking along: enters
    camera_->update(frame());
    EXPECT_EQ(camera_->state(), STATE_FREE_TO_RAIL);
}

// Counts the updates from setting a rail until STATE_RAIL and compares the count with a range for
// each way a blend can end.
TEST_F(FieldCameraStateTest, BlendsEndByTimeByLikenessAndByCut) {
    // One blend: its length in seconds, whether a cut is requested, whether the rail's camera
    // equals the free one, the accepted range of updates, and whether kSnap is left set at the
    // end.
    struct Case {
        const char* what;
        float seconds;
        bool cut;
        bool sameCamera;
        std::int32_t fewestFrames, mostFrames;
        bool snap;
    };
    // At 30 frames a second, 1 s takes 30 steps, and the step at t = 0 makes 31 the upper bound.
    // 0.01 s is less than one frame of 0.033 s, so that blend is over in a single update; it is
    // also the only row that leaves kSnap set.
    const Case cases[] = {
        // 1 s of 1/30 s frames from t = 0; the sine ease flattens at its end, so the likeness
        // test may end it a few frames early.
        {"timed", 1.0f, false, false, 25, 31, false},
        {"short", 0.01f, false, false, 1, 1, true},
        {"cut", 1.0f, true, false, 1, 1, false},
        {"alike", 1.0f, false, true, 1, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new controller for each row, so that no rail, flag or state of the row before has an
        // influence on the count.
        FieldCameraController::destroy();
        camera_ = FieldCameraController::create();
        camera_->setInterpolationTime(k.seconds);
        start();
        for (int i = 0; i < 100; ++i) camera_->update(frame());  // the field of view settles
        // Takes away a snap left by the start; otherwise the check of kSnap after the loop could
        // not tell whether the blend had set it.
        camera_->takeSnap();
        VertexRail rail = facingAway();
        if (k.sameCamera) {
            // The rail's camera is where the free camera is, looking at what it looks at.
            Matrix44 m = cameraMatrix();
            // Both rail points get the same eye and the same aim, one unit along the camera's
            // third axis, so the rail gives one camera wherever the heroine is along the guide.
            // The guide runs from z = -10 to 10 with her in the middle.
            rail = VertexRail{};
            for (float z : {-10.0f, 10.0f}) {
                rail.eye.push_back(m.row[3]);
                rail.aim.push_back(Vector(m.row[3].x + m.row[2].x, m.row[3].y + m.row[2].y, m.row[3].z + m.row[2].z, 1));
                rail.guide.push_back(Vector(0, 0, z, 1));
            }
            camera_->setRailFollowing(10.0f, 0.0f);
        }
        setRail(rail);
        if (k.cut) camera_->requestCut(true);
        std::int32_t frames = 0;
        // The limit of 100 ends the loop if the rail state is not reached, and the upper bound
        // below then reports it.
        while (camera_->state() != STATE_RAIL && frames < 100) {
            camera_->update(frame());
            ++frames;
        }
        EXPECT_GE(frames, k.fewestFrames);
        EXPECT_LE(frames, k.mostFrames);
        EXPECT_EQ((camera_->flags() & Ctl::kSnap) != 0, k.snap);
        EXPECT_FALSE(camera_->flags() & (Ctl::kCutRequested | Ctl::kCutNow));  // the cut lasts its update only
    }
}

// Follows a hand-over from the event's camera: the first picture equals the event's, a quarter of
// the way lies on the sine ease, and the end is the free camera's own matrix.
TEST_F(FieldCameraStateTest, AResumeBlendsFromTheEventCameraBackToTheFreeCamera) {
    // Counts the notices. It lives on the test's stack, so the pointer given to the controller has
    // to be taken back before the test returns.
    struct Notices : IFieldCameraZoneNotices {
        void onFieldCameraResumed() override { ++resumed; }
        void onFieldCameraResumeNotified() override { ++notified; }
        int resumed = 0, notified = 0;
    } notices;
    FieldCameraController::setZoneNotices(&notices);
    start();
    for (int i = 0; i < 3; ++i) camera_->update(frame());
    takePosted();
    Matrix44 event;
    camera::lookAtFrame(&event, Vector(6, 4, 6, 1), Vector(0, 1, 0, 1));
    const float fov = 40.0f;
    const Matrix44 base = placed(0, 0, 0);
    // Flags 0 ask for a blend from the given matrix and field of view; the 2 is its length in
    // seconds, as the quarter point below shows.
    camera_->resumeFieldCamera(0, &event, &fov, 2, &base);
    EXPECT_EQ(notices.resumed, 1);
    EXPECT_EQ(camera_->state(), STATE_ANY_TO_FREE);
    // Checked before any update: the resume itself puts the event's matrix and field of view in
    // place, so no frame shows another camera in between.
    EXPECT_TRUE(near(cameraMatrix(), event, 1e-4f));
    EXPECT_FLOAT_EQ(camera_->getFieldOfView(), 40.0f);
    const std::uint32_t f = camera_->flags();
    EXPECT_TRUE((f & Ctl::kSnap) && (f & Ctl::kEventResumed) && (f & Ctl::kResumeNotify) && (f & Ctl::kEventSnapshot));
    bool posted = false;
    for (const scene::SceneApiCall& c : takePosted())
        if (c.number == 10 && c.object == camera_->cameraObject()) posted = true;
    EXPECT_TRUE(posted);

    // A copy, taken before the updates, to compute the expected point from.
    const Matrix44 target = camera_->actor().basis;  // the heroine stands still: a steady target
    for (int i = 0; i < 15; ++i) camera_->update(frame());
    // 15 frames of 1/30 s are 0.5 s, a quarter of the 2 s blend. The ease is sin(0.25 * pi / 2),
    // about 0.383, so the eye has gone 38 % of the way and not 25 %.
    const float e = std::sin(0.25f * 3.1415927f / 2.0f);
    const Vector& p = cameraMatrix().row[3];
    EXPECT_NEAR(p.x, event.row[3].x + (target.row[3].x - event.row[3].x) * e, 1e-3f);
    EXPECT_NEAR(p.y, event.row[3].y + (target.row[3].y - event.row[3].y) * e, 1e-3f);
    EXPECT_EQ(camera_->state(), STATE_ANY_TO_FREE);
    // 15 updates are done and 46 more are allowed: 61 in all, the 60 of a 2 s blend and one for
    // the end.
    for (int i = 0; i < 46 && camera_->state() != STATE_FREE; ++i) camera_->update(frame());
    EXPECT_EQ(camera_->state(), STATE_FREE);
    EXPECT_FALSE(camera_->flags() & Ctl::kEventSnapshot);
    EXPECT_TRUE(near(cameraMatrix(), camera_->actor().basis, 1e-4f));
    // The controller's notice pointer is set for the class, not for this camera, and would outlast
    // the local object.
    FieldCameraController::setZoneNotices(nullptr);
}

TEST_F(FieldCameraStateTest, AResumeWithoutTheSnapshotKeepsTheState) {
    start();
    camera_->update(frame());
    Matrix44 event = placed(5, 5, 5);
    const float fov = 40.0f;
    // With flag 4 the resume takes no snapshot and starts no blend, so a free camera stays free;
    // kSnap is still set.
    camera_->resumeFieldCamera(4, &event, &fov, 2, nullptr);
    EXPECT_EQ(camera_->state(), STATE_FREE);
    EXPECT_FALSE(camera_->flags() & Ctl::kEventSnapshot);
    EXPECT_TRUE(camera_->flags() & Ctl::kSnap);
    // Before start nothing happens at all.
    FieldCameraController::destroy();
    camera_ = FieldCameraController::create();
    // The flags stay 0, so not even kSnap is set on a camera that has not been started.
    camera_->resumeFieldCamera(0, &event, &fov, 2, nullptr);
    EXPECT_EQ(camera_->flags(), 0u);
}

// Losing the rail in a blend after an event takes two updates: the first falls back to STATE_INIT,
// the second chooses anew. It chooses STATE_ANY_TO_FREE, so the picture still blends; the same
// loss in STATE_FREE_TO_RAIL leads straight to STATE_FREE.
TEST_F(FieldCameraStateTest, ABlendIntoAMissingRailAfterAnEventGoesBackToInit) {
    setRail(facingAlong());
    start();
    EXPECT_EQ(camera_->state(), STATE_RAIL);
    Matrix44 event = placed(5, 5, 5);
    const float fov = 40.0f;
    camera_->resumeFieldCamera(0, &event, &fov, 2, nullptr);
    EXPECT_EQ(camera_->state(), STATE_ANY_TO_RAIL);
    camera_->clearRailCamera();
    camera_->update(frame());
    EXPECT_EQ(camera_->state(), STATE_INIT);
    camera_->update(frame());
    EXPECT_EQ(camera_->state(), STATE_ANY_TO_FREE);
}

TEST_F(FieldCameraStateTest, WithoutStickInputTheCameraStaysFinite) {
    start();
    for (int i = 0; i < 1000; ++i) {
        // The moving flag changes on every frame, so both the standing and the moving paths run,
        // and so does each change between them.
        FieldCameraRequest r = frame(i % 2 ? FieldCameraRequest::kMoving : 0);
        camera_->update(r);
        // Stops at the first bad frame, so the message names the frame where the matrix broke and
        // not a later one that inherited it.
        ASSERT_TRUE(camera::isFiniteCameraMatrix(cameraMatrix())) << "frame " << i;
    }
    // And with the stick held on a diagonal.
    for (int i = 0; i < 100; ++i) camera_->update(frame(0, 1.0f, -1.0f));
    EXPECT_TRUE(camera::isFiniteCameraMatrix(cameraMatrix()));
}

TEST_F(FieldCameraStateTest, TheStickTurnsTheFreeCameraAroundTheHeroine) {
    start();
    // Lets the camera come to rest first, so that the turn measured afterwards comes from the
    // stick.
    for (int i = 0; i < 10; ++i) camera_->update(frame());
    const Vector before = cameraMatrix().row[3];
    // The last argument is the horizontal stick; the vertical one stays at 0.
    for (int i = 0; i < 20; ++i) camera_->update(frame(0, 0.0f, 1.0f));
    const Vector after = cameraMatrix().row[3];
    // The heroine stands at the origin, so atan2(x, z) of the eye is its heading around her. 0.2
    // rad is about 11 degrees.
    EXPECT_GT(std::fabs(std::atan2(after.x, after.z) - std::atan2(before.x, before.z)), 0.2f);
    // The orbit keeps its distance from the heroine within the follow limits.
    const float d = std::sqrt(after.x * after.x + after.z * after.z);
    EXPECT_GT(d, 3.0f);
    EXPECT_LT(d, 6.0f);
}

TEST_F(FieldCameraStateTest, FlagAccessorsSetAndTake) {
    // A setter, its reader and the flag bit behind them; cleared tells whether reading takes the
    // flag away. The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* what;
        void (*set)(Ctl*);
        bool (*take)(Ctl*);
        std::uint32_t bit;
        bool cleared;
    };
    const Case cases[] = {
        {"snap", [](Ctl* c) { c->requestSnap(); }, [](Ctl* c) { return c->takeSnap(); }, Ctl::kSnap, true},
        {"resume", [](Ctl* c) { c->requestResumeNotify(); }, [](Ctl* c) { return c->takeResumeNotify(); },
         Ctl::kResumeNotify, true},
        {"special", [](Ctl* c) { c->setSpecialMode(); }, [](Ctl* c) { return c->isSpecialMode(); }, Ctl::kSpecialMode,
         false},
        {"alt", [](Ctl* c) { c->setAltModeMarker(true); }, [](Ctl* c) { return c->isAltModeMarker(); }, Ctl::kAltMode,
         false},
        {"16", [](Ctl* c) { c->setMarker16(true); }, [](Ctl* c) { return c->isMarker16(); }, Ctl::kMarker16, false},
        {"suspended", [](Ctl* c) { c->setSuspended(true); }, [](Ctl* c) { return (c->flags() & Ctl::kSuspended) != 0; },
         Ctl::kSuspended, false},
    };
    // The rows share one controller that has not been started: the accessors work on the flags
    // alone.
    for (const Case& k : cases) {
        k.set(camera_);
        EXPECT_TRUE(camera_->flags() & k.bit) << k.what;
        EXPECT_TRUE(k.take(camera_)) << k.what;
        EXPECT_EQ((camera_->flags() & k.bit) == 0, k.cleared) << k.what;
    }
    // The first row has already taken the snap, so a second take finds nothing.
    EXPECT_FALSE(camera_->takeSnap());
    // One up and one down bring the count to 0, yet the used mark stays until clearEventMarkers():
    // it records that an event camera was there, not that one is there now.
    camera_->addEventCamera(1);
    camera_->addEventCamera(-1);
    EXPECT_EQ(camera_->eventCameraCount(), 0);
    EXPECT_TRUE(camera_->isEventCameraUsed());
    camera_->clearEventMarkers();
    EXPECT_FALSE(camera_->isEventCameraUsed());
}

TEST_F(FieldCameraStateTest, TheSpecialModeLastsOnlyWhileFree) {
    start();
    camera_->setSpecialMode();
    camera_->update(frame());
    // Reading this flag does not clear it, so the check leaves the mode on for the steps that
    // follow.
    EXPECT_TRUE(camera_->isSpecialMode());
    setRail(facingAway());
    camera_->update(frame());  // free, sending the rail trigger: kept
    camera_->update(frame());  // a blend state clears it
    EXPECT_FALSE(camera_->isSpecialMode());
}

TEST_F(FieldCameraStateTest, LookAtRequestsShowTheFirstAndGoByTimeOrKey) {
    const std::int32_t other = scene_->createObject(scene::kSceneObjectActor);
    scene_->findObject(other)->setMatrix(placed(4, 0, 4), 0, 1);
    start();
    camera_->addLookAtRequest(scene::test::name("keep"), other, Vector(0, 0, 0, 1), 0.0f, 1.0f);
    camera_->update(frame());
    EXPECT_TRUE(camera_->isLockOn());
    // 100 frames are more than 3 s, long enough for a request that ran by time to show that it
    // ends.
    for (int i = 0; i < 100; ++i) camera_->update(frame());
    EXPECT_TRUE(camera_->isLockOn());  // time 0 stays
    EXPECT_EQ(camera_->lookAtRequestCount(), 1);
    // The removal acts at once; no update is needed before the lock-on is gone.
    camera_->removeLookAtRequest(scene::test::name("keep"));
    EXPECT_FALSE(camera_->isLockOn());
    EXPECT_EQ(camera_->lookAtRequestCount(), 0);

    // The find requests go when the camera leaves the free states.
    camera_->addLookAtRequest(scene::test::name("find_act"), other, Vector(0, 0, 0, 1), 0.0f, 1.0f);
    // The target -1 names no object. Such a request is not dropped for a missing target: "other"
    // has the same -1 and outlives both updates, while the handle 12345 further down is dropped.
    camera_->addLookAtRequest(scene::test::name("find_tre"), -1, Vector(0, 0, 0, 1), 0.0f, 1.0f);
    camera_->addLookAtRequest(scene::test::name("other"), -1, Vector(0, 0, 0, 1), 0.0f, 1.0f);
    setRail(facingAway());
    // The first update starts the blend to the rail, the second runs inside it; by then the camera
    // has left the free states.
    camera_->update(frame());
    camera_->update(frame());
    EXPECT_EQ(camera_->lookAtRequestCount(), 1);
    // A request whose target is gone is dropped.
    camera_->clearRailCamera();
    // Empties the list, so that the count at the end speaks of the request "gone" alone.
    camera_->clearLookAtRequests();
    camera_->addLookAtRequest(scene::test::name("gone"), 12345, Vector(0, 0, 0, 1), 0.0f, 1.0f);
    // The camera is still in the blend to the rail that was cleared, so the updates first have to
    // bring it back to STATE_FREE.
    for (int i = 0; i < 3; ++i) camera_->update(frame());
    EXPECT_EQ(camera_->lookAtRequestCount(), 0);
}

TEST_F(FieldCameraStateTest, TheDebugLineNamesStateRailAndEventCameras) {
    // The option words are global and shared with other tests, so the old value is kept and put
    // back.
    const std::uint32_t saved = DebugOptionFlags[0];
    setDebugOptionBits(kDebugDrawWord, kDebugDrawSwitch, true);
    // Drops texts drawn earlier, which would be counted as lines of this camera.
    debug::testing::takeDrawnTexts();
    start();
    camera_->addEventCamera(2);
    camera_->drawDebugLine();
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());  // the option is off
    // The camera's line has its own bit, 21, besides the general drawing switch set above; the
    // empty result before shows that the switch alone is not enough.
    DebugOptionFlags[0] |= 1u << 21;
    camera_->drawDebugLine();
    const std::vector<std::string> lines = debug::testing::takeDrawnTexts();
    // Put back before the assertion, which leaves the test at once if it fails.
    DebugOptionFlags[0] = saved;
    ASSERT_EQ(lines.size(), 1u);
    // The 2 is the count added above. No rail is set, and the two spaces before the bracket are
    // part of the exact match.
    EXPECT_EQ(lines[0], "FieldCamera STATE_FREE  (2 - 1)");
}

}  // namespace
}  // namespace vireo::field::test
