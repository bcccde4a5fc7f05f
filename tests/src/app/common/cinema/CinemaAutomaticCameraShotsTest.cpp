// The automatic shots over a test scene: conversation, orbit, dolly, fallback and shoulder.
#include "AutoCameraTestScene.h"

#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>
#include <app/common/cinema/CinemaAutomaticCameraMath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace autocamtest {
namespace {

using vireo::cinema::AutomaticCameraRequest;
using vireo::cinema::CameraResult;
using vireo::cinema::CinemaAutomaticCameraGenerator;

constexpr float kPi = 3.14159265358979f;

AutoVector Sub(const AutoVector& a, const AutoVector& b) { return P(a.x - b.x, a.y - b.y, a.z - b.z); }
float Len(const AutoVector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// Degrees from +z toward +x: (0, 0, 1) gives 0, (1, 0, 0) gives 90 and (-1, 0, 0) gives -90.
// Height is ignored. atan2 cuts at ±180, so two nearly equal directions on either side of -z
// differ by about 360; subtract yaws only where the cut is not crossed, or unwrap them first.
float Yaw(const AutoVector& d) { return std::atan2(d.x, d.z) * 180.0f / kPi; }
// Yaw of the view direction of key i, from eye to target, not of where the eye stands. Turning eye
// and target together about any vertical axis changes it by exactly that angle, which is how the
// arcs are measured below.
float ViewYaw(const CameraResult& r, int i) { return Yaw(Sub(r.target[i], r.position[i])); }
// Looks at x, y and z of the first positionCount keys. With positionCount 0 it returns true, so
// the tests pair it with a check of the flags or of the count.
bool Finite(const CameraResult& r) {
    for (int i = 0; i < r.positionCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(r.position[i][k]) || !std::isfinite(r.target[i][k]) || !std::isfinite(r.up[i][k]))
                return false;
        }
    }
    return true;
}

// The order of the names matters: the first is the subject of the shot, the second its partner.
// Names are written without a bounds check, so a list must fit the participants array.
AutomaticCameraRequest Request(int kind, std::initializer_list<const char*> names) {
    AutomaticCameraRequest r;
    r.cameraKind = kind;
    int i = 0;
    for (const char* n : names) r.participants[i++] = FixedName::fromText(n);
    r.participantCount = i;
    return r;
}

// Drives single shot builders through Shot. The generator lives for a whole test, so state from
// one case reaches the next unless the test calls generator.reset().
class ShotTest : public ::testing::Test {
protected:
    void SetUp() override { CameraAt(-5.0f); }
    // The current camera on the -x side (side -N for a pair along +z) or the +x side.
    void CameraAt(float x, const AutoVector& forward = AutoVector(0, 0, 1, 0)) {
        // setIdentity first, so a call replaces the whole camera and nothing of an earlier
        // direction survives when only x is given.
        scene.camera.setIdentity();
        scene.camera.row[2] = forward;
        scene.camera.row[3] = P(x, 1.5f, 1);
    }
    // Calls the builder directly instead of generate, so no retry runs, and the tests that need
    // continuity set lastWasMoving and lastSubject by hand.
    CameraResult Shot(int kind, const AutomaticCameraRequest& r) {
        CameraResult out;
        // The reset comes before the builder because a shot that finds nothing is recognised by
        // flag bit 0 still being clear afterwards.
        out.reset();
        // Kind 5 has two meanings, told apart by the request: Shot(5, Request(2, ...)) is the
        // conversation's kind 5 preset, while Shot(5, Request(5, ...)) fails this test and goes on
        // to the orbit.
        if (kind <= 5 && r.cameraKind != 5) {
            lastCode = generator.buildConversationShot(&out, r, kind);
        } else if (kind == 5) {
            generator.buildOrbitShot(&out, r);
        } else if (kind == 6) {
            generator.buildDollyShot(&out, r);
        } else {
            generator.buildShoulderShot(&out, r);
        }
        return out;
    }
    TestScene scene;
    CinemaAutomaticCameraGenerator generator{&scene};
    // Written by the conversation branch alone; after any other shot it still holds the previous
    // conversation's code, or -1 if there was none.
    int lastCode = -1;
};

// ---- Conversation ----

TEST_F(ShotTest, ConversationTurns) {
    // Each row changes one thing about a plain pair, and yaw is the extra turn this must add to
    // the preset's own view. The 0.6 m and 0.59 m rows stand on either side of the closeness
    // limit, so 0.6 itself still counts as far enough.
    struct Case {
        const char* what;
        float apart;
        float heroHead;  // joint 22 above the ground
        bool heroRides, mateTall, narrow, mirrored;
        float yaw;
    } cases[] = {
        {"plain pair", 1.0f, 1.6f, false, false, false, false, 0.0f},
        {"0.6 m apart", 0.6f, 1.6f, false, false, false, false, 0.0f},
        {"0.59 m apart", 0.59f, 1.6f, false, false, false, false, -15.0f},
        {"short subject", 1.0f, 0.8f, false, false, false, false, -15.0f},
        {"tall partner", 1.0f, 1.6f, false, true, false, false, -30.0f},
        {"cramped", 1.0f, 1.6f, false, false, true, false, -45.0f},
        {"tall subject", 1.0f, 2.2f, false, false, false, false, -40.0f},
        {"tall partner, mirrored", 1.0f, 1.6f, false, true, false, true, 30.0f},
        {"riding, side on the facing side", 1.0f, 1.6f, true, false, false, true, 80.0f},
        {"riding, side away from the facing", 1.0f, 1.6f, true, false, false, false, -40.0f},
    };
    // The preset's own view yaw in the shot frame.
    const float base = Yaw(P(-0.256f + 0.313f, 0, 1.237f - 1.531f));
    for (const Case& c : cases) {
        scene.objects.clear();
        TestObject& hero = scene.addActor("hero", P(0, 0, 0), 1.6f, AutoVector(1, 0, 0, 0));
        hero.joints[22] = P(0, c.heroHead, 0);
        hero.riding = c.heroRides;
        scene.addActor("mate", P(0, 0, c.apart), c.mateTall ? 2.3f : 1.6f);
        generator.reset();
        // Written for every row, not just the cramped one, so that the setting cannot carry over
        // into the rows after it.
        generator.narrowPlace = c.narrow ? 1 : 0;
        CameraAt(c.mirrored ? 5.0f : -5.0f);
        // Only the 0.8 m row asks for kind 3; the others, the 2.2 m one included, use kind 2.
        const CameraResult r = Shot(c.heroHead <= 0.9f ? 3 : 2, Request(2, {"hero", "mate"}));
        // With no boxes in the scene the move is fitted without being blocked and the code is 3.
        // The tests below get 0 for an unknown subject and 1 when both keys are blocked.
        EXPECT_EQ(lastCode, 3) << c.what;
        EXPECT_EQ(r.flags & 3, 3) << c.what;
        EXPECT_EQ(r.duration, 48000u) << c.what;
        // Mirroring negates x, which negates a yaw: 169 becomes -169. The expected turns all lead
        // from there toward 0 (-169 + 80 = -89, 169 - 45 = 124), and so do the arcs, so no
        // subtraction here crosses the ±180 cut.
        const float mirroredBase = c.mirrored ? -base : base;
        EXPECT_NEAR(ViewYaw(r, 0) - mirroredBase, c.yaw, 0.1f) << c.what;
        // The arc: the last key is key 0 turned by -40 degrees (40 when mirrored).
        EXPECT_NEAR(ViewYaw(r, 1) - ViewYaw(r, 0), c.mirrored ? 40.0f : -40.0f, 0.1f) << c.what;
        EXPECT_TRUE(r.eyeFollow.name == FixedName::fromText("hero")) << c.what;
        EXPECT_TRUE(r.targetFollow.name == FixedName::fromText("hero")) << c.what;
        EXPECT_GE(scene.objects["hero"].restored, 1) << c.what;
        EXPECT_GE(scene.objects["mate"].restored, 1) << c.what;
    }
}

TEST_F(ShotTest, ConversationPresetsAndMirroring) {
    scene.addActor("hero", P(0, 0, 0));
    scene.addActor("mate", P(0, 0, 1));
    // A short subject makes kind 3 the high camera of kind 4.
    scene.objects["hero"].joints[22] = P(0, 0.8f, 0);
    const CameraResult low = Shot(3, Request(3, {"hero", "mate"}));
    const CameraResult high = Shot(4, Request(4, {"hero", "mate"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(low.position[i].y, high.position[i].y);
        EXPECT_FLOAT_EQ(low.target[i].x, high.target[i].x);
    }
    scene.objects["hero"].joints[22] = P(0, 1.6f, 0);
    const CameraResult eye = Shot(2, Request(2, {"hero", "mate"}));
    const CameraResult lowCamera = Shot(3, Request(3, {"hero", "mate"}));
    EXPECT_LT(lowCamera.position[0].y, eye.position[0].y);
    // Kind 5 (the retry of kind 4) is the near eye-level preset, even for a tall subject.
    scene.objects["hero"].riding = true;
    // Drops what the earlier shots left in the generator, so the preset comparison starts from a
    // clean state with the subject now riding.
    generator.reset();
    const CameraResult retry = Shot(5, Request(2, {"hero", "mate"}));
    const CameraResult far = Shot(2, Request(2, {"hero", "mate"}));
    // Horizontal distance from (0, 0.5), the midpoint of the pair. A turn about that point leaves
    // it unchanged, so the extra yaw of a riding subject cannot blur the result, and 1.9 lies
    // about midway between the two presets' 1.26 and 2.53.
    const auto reach = [](const AutoVector& t) { return std::sqrt(t.x * t.x + (t.z - 0.5f) * (t.z - 0.5f)); };
    EXPECT_LT(reach(retry.target[0]), 1.9f);  // near: about 1.26 m out, less the tall pull
    EXPECT_GT(reach(far.target[0]), 1.9f);    // far: about 2.53 m out
    scene.objects["hero"].riding = false;
    // The other side: every x negated (the pair stands on the z axis).
    generator.reset();
    CameraAt(5.0f);
    const CameraResult other = Shot(2, Request(2, {"hero", "mate"}));
    // The side is taken from where the current camera stands: at x = 5 it points along +x. The
    // shots compared with it, in eye, were built from x = -5.
    EXPECT_FLOAT_EQ(generator.side.x, 1.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(other.position[i].x, -eye.position[i].x, 1e-4f);
        EXPECT_NEAR(other.position[i].z, eye.position[i].z, 1e-4f);
        EXPECT_NEAR(other.target[i].x, -eye.target[i].x, 1e-4f);
    }
    // A missing subject: nothing.
    CameraResult none;
    none.reset();
    // The code and the flag are checked separately, since a caller may look at either: 0 is
    // returned and the result stays as reset left it, without a camera.
    EXPECT_EQ(generator.buildConversationShot(&none, Request(2, {"ghost", "mate"}), 2), 0);
    EXPECT_EQ(none.flags & 1, 0);
}

TEST_F(ShotTest, ConversationContinuity) {
    scene.addActor("hero", P(0, 0, 0));
    scene.addActor("mate", P(0, 0, 1));
    // The reference shot, taken before any continuity is set. The later shots are compared with
    // its yaw to tell whether the previous camera had an influence.
    const CameraResult plain = Shot(2, Request(2, {"hero", "mate"}));
    // Continuity needs both fields: a previous shot that was moving and the same subject as now.
    // The last part of this test changes only the subject and the effect is gone.
    generator.lastWasMoving = 1;
    generator.lastSubject = FixedName::fromText("hero");
    // Looking within 26 degrees of the preset's direction: no turn.
    const AutoVector presetDir = P(0.057f, -0.02f, -0.294f);
    // The eye-to-target vector is only about 0.3 long, so it is scaled to unit length before it
    // becomes the camera's forward row, with w = 0 as for any direction.
    const float l = Len(presetDir);
    CameraAt(-5.0f, AutoVector(presetDir.x / l, presetDir.y / l, presetDir.z / l, 0));
    const CameraResult near = Shot(2, Request(2, {"hero", "mate"}));
    EXPECT_NEAR(ViewYaw(near, 0), ViewYaw(plain, 0), 1e-3f);
    // Looking along +x: key 0 looks the way the camera does, and the arc follows it.
    CameraAt(-5.0f, AutoVector(1, 0, 0, 0));
    const CameraResult turned = Shot(2, Request(2, {"hero", "mate"}));
    const AutoVector d = Sub(turned.target[0], turned.position[0]);
    // The x share of the unit view direction. A value within 0.001 of 1 means the view lies less
    // than about 2.6 degrees off +x, counting pitch as well as yaw.
    EXPECT_NEAR(d.x / Len(d), 1.0f, 1e-3f);
    EXPECT_NEAR(ViewYaw(turned, 1) - ViewYaw(turned, 0), -40.0f, 0.1f);
    // Another subject: no continuity.
    generator.lastSubject = FixedName::fromText("mate");
    // The camera still looks along +x, about 79 degrees off the preset. With continuity in force
    // this shot would follow it, so equality with the plain yaw shows that the subject's name
    // decides.
    const CameraResult other = Shot(2, Request(2, {"hero", "mate"}));
    EXPECT_NEAR(ViewYaw(other, 0), ViewYaw(plain, 0), 1e-3f);
}

TEST_F(ShotTest, RetryKeepsTheFirstAttemptWhenEveryAttemptIsBlocked) {
    scene.addActor("hero", P(0, 0, 0));
    scene.addActor("mate", P(0, 0, 1));
    scene.addBox(P(-10, 0, 2.2f), P(10, 10, 2.3f));  // across both keys' sight lines
    // A separate generator builds the reference results, so the one under test starts without any
    // state from them.
    CinemaAutomaticCameraGenerator direct{&scene};
    CameraResult first;
    first.reset();
    // ASSERT rather than EXPECT: unless these attempts really are blocked (code 1), generate could
    // rightly return something else and the comparison below would prove nothing.
    ASSERT_EQ(direct.buildConversationShot(&first, Request(2, {"hero", "mate"}), 2), 1);
    CameraResult second;
    second.reset();
    ASSERT_EQ(direct.buildConversationShot(&second, Request(3, {"hero", "mate"}), 3), 1);
    CameraResult result;
    result.reset();
    // A marker set beforehand. The builder writes the subject's name here, so finding the marker
    // again after generate shows that a conversation leaves the caller's follow record alone.
    result.eyeFollow.name = FixedName::fromText("caller");
    // The reference came straight from the builder. The checks that generate can apply to a
    // finished result are switched off so that both can be compared value by value.
    generator.resultChecks = false;
    generator.generate(&result, Request(2, {"hero", "mate"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(result.position[i].x, first.position[i].x);
        EXPECT_FLOAT_EQ(result.position[i].y, first.position[i].y);
        EXPECT_FLOAT_EQ(result.target[i].z, first.target[i].z);
    }
    EXPECT_TRUE(result.eyeFollow.name == FixedName::fromText("caller"));
    EXPECT_EQ(result.flags & 3, 3);
    EXPECT_EQ(generator.lastWasMoving, 1);
    EXPECT_TRUE(generator.lastSubject == FixedName::fromText("hero"));
    // Kind 8 is built straight into the result and carries the subject's records.
    generator.generate(&result, Request(8, {"hero", "mate"}));
    EXPECT_TRUE(result.eyeFollow.name == FixedName::fromText("hero"));
    // The previous generate call left this at 1, so 0 shows that kind 8 clears it and does not
    // merely leave it alone.
    EXPECT_EQ(generator.lastWasMoving, 0);
}

TEST_F(ShotTest, GeneratorBookkeepingPerKind) {
    scene.addActor("hero", P(0, 0, 0));
    scene.addActor("mate", P(0, 0, 2));
    // Kinds 6 and 8 leave nothing to continue from: moving is 0 and the subject is not recorded.
    // The other kinds set both, which is what lets a following shot of the same subject join on.
    struct Case {
        int kind;
        int moving;
        bool subject;
        unsigned duration;
    } cases[] = {{2, 1, true, 48000}, {3, 1, true, 48000}, {4, 1, true, 48000}, {5, 1, true, 88000},
                 {6, 0, false, 22000}, {7, 1, true, 10000}, {8, 0, false, 48000}};
    for (const Case& c : cases) {
        // Without this a kind 6 or 8 row would still see the subject recorded by the row before it
        // and fail.
        generator.reset();
        CameraResult result;
        result.reset();
        generator.generate(&result, Request(c.kind, {"hero", "mate"}));
        EXPECT_EQ(result.flags & 1, 1) << c.kind;
        EXPECT_EQ(result.duration, c.duration) << c.kind;
        EXPECT_EQ(generator.lastWasMoving, c.moving) << c.kind;
        EXPECT_EQ(generator.lastSubject == FixedName::fromText("hero"), c.subject) << c.kind;
        EXPECT_EQ(generator.lastKind, c.kind);
        EXPECT_TRUE(Finite(result)) << c.kind;
        // The up check leaves no roll.
        for (int i = 0; i < result.upCount; ++i) {
            const AutoVector d = Sub(result.target[i], result.position[i]);
            const AutoVector& u = result.up[i];
            // This is, up to sign, the vertical part of up × view. It is 0 when up lies in the
            // vertical plane through the view: up (0, 1, 0) passes for any view, while (0.1, 1, 0)
            // with view (0, 0, -1) gives -0.1 and fails.
            EXPECT_NEAR(u.x * d.z - u.z * d.x, 0.0f, 1e-3f) << c.kind;
        }
    }
}

// ---- Orbit, dolly and fallback ----

TEST_F(ShotTest, MovesTable) {
    // In the flags column 3 is an ordinary shot, a tall subject adds 4 (7), and the fallback adds
    // 8 (11). The fallback rows also share one duration and one angle whichever kind was asked
    // for. Only the conversation still builds its own shot with the partner straight above.
    struct Case {
        const char* what;
        int kind;
        float apart;
        float head;
        bool tall;
        int flags;
        unsigned duration;
        float fov;
    } cases[] = {
        {"dolly", 6, 2.0f, 1.6f, false, 3, 22000, 15.9426f},  // the 50 mm keys
        {"dolly over a tall subject", 6, 2.0f, 1.6f, true, 7, 22000, 59.44f},
        {"orbit", 5, 2.0f, 1.6f, false, 3, 88000, 15.9426f},
        {"orbit of a tall subject", 5, 2.0f, 1.6f, true, 7, 88000, 59.44f},
        {"dolly on one spot", 6, 0.05f, 1.6f, false, 11, 11000, 30.9415f},
        {"orbit on one spot", 5, 0.05f, 1.6f, false, 11, 11000, 30.9415f},
        {"dolly under a ledge", 6, -3.0f, 1.6f, false, 11, 11000, 30.9415f},
        {"orbit under a ledge", 5, -3.0f, 1.6f, false, 11, 11000, 30.9415f},
        {"shoulder under a ledge", 7, -3.0f, 1.6f, false, 11, 11000, 30.9415f},
        {"conversation under a ledge", 2, -3.0f, 1.6f, false, 3, 48000, 26.2735f},  // the 30 mm keys
    };
    for (const Case& c : cases) {
        scene.objects.clear();
        generator.reset();
        scene.addActor("hero", P(0, 0, 0), c.head).riding = c.tall;
        // A negative apart puts the partner that far straight above.
        scene.addActor("mate", c.apart < 0 ? P(0, -c.apart, 0) : P(0, 0, c.apart));
        const CameraResult r = Shot(c.kind, Request(c.kind, {"hero", "mate"}));
        EXPECT_EQ(r.flags, c.flags) << c.what;
        EXPECT_EQ(r.duration, c.duration) << c.what;
        EXPECT_NEAR(r.fieldOfView[0], c.fov, 1e-3f) << c.what;
        EXPECT_EQ(r.positionCount, 2) << c.what;
        EXPECT_TRUE(Finite(r)) << c.what;
        EXPECT_TRUE(r.eyeFollow.name == FixedName::fromText("hero")) << c.what;
        if (c.kind == 6 && c.tall) {
            for (int i = 0; i < 2; ++i) {
                const AutoVector g = Sub(r.position[i], P(0, 0, 0));
                // Distance along the ground from the subject, who stands at the origin; height
                // must not count, or a high camera right above the subject would pass.
                EXPECT_GE(std::sqrt(g.x * g.x + g.z * g.z), 2.0f - 1e-4f) << c.what;
                EXPECT_NEAR(r.target[i].y, 2.49f, 0.1f) << c.what;  // no eye offset
            }
        }
    }
    // Kind 6 with a second name that finds nothing: no camera.
    CameraResult none = Shot(6, Request(6, {"hero", "ghost"}));
    EXPECT_EQ(none.flags & 1, 0);
    // Kind 5 uses the first alone instead.
    CameraResult alone = Shot(5, Request(5, {"hero", "ghost"}));
    EXPECT_EQ(alone.flags & 1, 1);
}

TEST_F(ShotTest, EyeOffsetFromTheStandardHeadHeight) {
    for (int kind : {5, 6}) {
        // First index is the head height tried, second the key, so both ends of the move are
        // compared between the two heights.
        float y[2][2];
        int k = 0;
        // At 1.42 the target stays at 1.468, the height stored in the dolly and orbit keys, so
        // this head height gives no offset. A head 0.1 m higher lifts both targets by the same 0.1
        // m. The partner stays at 1.42, so the change comes from the subject alone.
        for (float head : {1.42f, 1.52f}) {
            scene.objects.clear();
            generator.reset();
            scene.addActor("hero", P(0, 0, 0), head);
            scene.addActor("mate", P(0, 0, 2), 1.42f);
            const CameraResult r = Shot(kind, Request(kind, {"hero", "mate"}));
            y[k][0] = r.target[0].y;
            y[k][1] = r.target[1].y;
            ++k;
        }
        EXPECT_NEAR(y[1][0] - y[0][0], 0.1f, 1e-4f) << kind;
        EXPECT_NEAR(y[1][1] - y[0][1], 0.1f, 1e-4f) << kind;
        EXPECT_NEAR(y[0][0], kind == 6 ? 1.468f : 1.468f, 1e-3f) << kind;
    }
}

TEST_F(ShotTest, OrbitArc) {
    // Continuity widens the arc from 80 to 85 degrees, the 5 degrees by which key 0 is set off
    // from the camera's direction. Mirroring flips the sign of both.
    struct Case {
        bool mirrored, continuity;
        float arc;
    } cases[] = {{false, false, -80.0f}, {true, false, 80.0f}, {false, true, -85.0f}, {true, true, 85.0f}};
    for (const Case& c : cases) {
        scene.objects.clear();
        generator.reset();
        scene.addActor("hero", P(0, 0, 0));
        scene.addActor("mate", P(0, 0, 2));
        CameraAt(c.mirrored ? 5.0f : -5.0f, AutoVector(1, 0, 0, 0));
        if (c.continuity) {
            generator.lastWasMoving = 1;
            generator.lastSubject = FixedName::fromText("hero");
        }
        const CameraResult r = Shot(5, Request(5, {"hero", "mate"}));
        // The centre of the orbit, 0.15 m from the subject toward the partner. Angles must be
        // taken about this point: seen from anywhere else, the same turn would measure
        // differently.
        const AutoVector o = P(0, 0, 0.15f);
        const float arc = Yaw(Sub(r.target[1], o)) - Yaw(Sub(r.target[0], o));
        EXPECT_NEAR(arc, c.arc, 0.05f) << c.mirrored << c.continuity;
        if (c.continuity) {
            // Key 0 stands behind the camera's direction, turned 5 degrees off.
            const float expected = Yaw(P(-1, 0, 0)) + (c.mirrored ? 5.0f : -5.0f);
            float got = Yaw(Sub(r.target[0], o));
            // Shifts got by a whole turn when that brings it nearer to expected, because the same
            // direction can be read on either side of the ±180 cut.
            if (got - expected > 180.0f) got -= 360.0f;
            if (expected - got > 180.0f) got += 360.0f;
            EXPECT_NEAR(got, expected, 0.05f);
        }
    }
}

TEST(AutoCameraDistance, KeepingStepsAndEndsOnAVerticalView) {
    CameraResult r;
    r.reset();
    r.positionCount = 2;
    // The view runs along +x, so backing off moves the eye toward -x, through the kept point and
    // out the other side: 13 steps from 0.3 to -1.0. In space the eye is already 1.53 m away at
    // this height, so the distance kept is the horizontal one.
    r.position[0] = P(0.3f, 1.5f, 0);
    r.target[0] = P(2, 1.5f, 0);
    r.position[1] = P(0, 5, 0);
    r.target[1] = P(0, 1, 0);  // straight below: backing off never gains ground
    vireo::cinema::autocam::keepDistance(&r, P(0, 0, 0), 1.0f);
    // 0.1 m steps until at least 1 m away (rounding may take one step more).
    EXPECT_LE(r.position[0].x, -1.0f + 1e-4f);
    EXPECT_GE(r.position[0].x, -1.1f - 1e-4f);
    // From 5 to 25 is 200 steps of 0.1 m: the stepping has a limit, without which this key would
    // never finish. The looser tolerance allows for the rounding of 200 additions.
    EXPECT_NEAR(r.position[1].y, 25.0f, 1e-3f);
    EXPECT_FLOAT_EQ(r.position[1].x, 0.0f);
}

// ---- Over the shoulder ----

TEST_F(ShotTest, ShoulderTable) {
    // Only the rows with duration 10000 are real shoulder shots. In the others the builder hands
    // over to the dolly or the conversation, recognised by their duration and angle.
    struct Case {
        const char* what;
        std::vector<const char*> names;
        bool tall, narrow, mirrored;
        unsigned duration;
        float fov;
        const char* eyeFollow;
    } cases[] = {
        {"pair", {"hero", "mate"}, false, false, false, 10000, 26.7015f, "mate"},
        {"tall subject", {"hero", "mate"}, true, false, false, 10000, 29.7475f, "mate"},
        {"one participant: the dolly", {"hero"}, false, false, false, 22000, 15.9426f, "hero"},
        {"the same name twice: the dolly", {"hero", "hero"}, false, false, false, 22000, 15.9426f, "hero"},
        {"cramped: the conversation", {"hero", "mate"}, false, true, false, 48000, 26.2735f, "hero"},
        {"missing partner: the origin", {"hero", "ghost"}, false, false, false, 10000, 26.7015f, ""},
    };
    for (const Case& c : cases) {
        scene.objects.clear();
        generator.reset();
        generator.narrowPlace = c.narrow;
        // The subject stands off the origin on purpose. A partner that is not found is placed at
        // the origin, 3 m away here; with the subject there too, the two would coincide and the
        // fallback would be built instead.
        scene.addActor("hero", P(0, 0, -3)).riding = c.tall;
        scene.addActor("mate", P(0, 0, 2));
        // Request takes a braced list and cannot be given a vector, so it starts empty and the
        // names and the count are filled in by hand. The count must follow the names, as Request
        // has left it at 0.
        AutomaticCameraRequest request = Request(7, {});
        for (std::size_t i = 0; i < c.names.size(); ++i) request.participants[i] = FixedName::fromText(c.names[i]);
        request.participantCount = static_cast<int>(c.names.size());
        const CameraResult r = Shot(7, request);
        EXPECT_EQ(r.duration, c.duration) << c.what;
        EXPECT_NEAR(r.fieldOfView[0], c.fov, 1e-3f) << c.what;
        EXPECT_TRUE(r.eyeFollow.name == FixedName::fromText(c.eyeFollow)) << c.what;
        EXPECT_TRUE(r.targetFollow.name == FixedName::fromText("hero")) << c.what;
        EXPECT_TRUE(Finite(r)) << c.what;
        if (c.duration == 10000) {
            // Seven even samples from 0 to 1, with the final 1 repeated to fill the eight places.
            const float samples[8] = {0, 1 / 6.0f, 2 / 6.0f, 0.5f, 4 / 6.0f, 5 / 6.0f, 1, 1};
            EXPECT_EQ(r.progressCount, 8);
            for (int i = 0; i < 8; ++i) EXPECT_NEAR(r.progress[i], samples[i], 1e-6f) << i;
            // Behind the subject, looking at its head's distance and height.
            for (int i = 0; i < 2; ++i) {
                // The partner is on the +z side of the subject in these rows, so behind the
                // subject means z below -3.
                EXPECT_LT(r.position[i].z, -3.0f) << c.what;
                // This holds for the tall row as well: riding does not lift the target here,
                // unlike in the dolly, where it rises to about 2.49.
                EXPECT_NEAR(r.target[i].y, 1.6f, 1e-4f) << c.what;
                EXPECT_GT(r.up[i].y, 0.0f) << c.what;
            }
        }
    }
}

TEST_F(ShotTest, ShoulderMirrorNegatesX) {
    scene.addActor("hero", P(0, 0, -3));
    scene.addActor("mate", P(0, 0, 2));
    const CameraResult left = Shot(7, Request(7, {"hero", "mate"}));
    generator.reset();
    CameraAt(5.0f);
    const CameraResult right = Shot(7, Request(7, {"hero", "mate"}));
    // If the eye stood at x = 0, negating it would change nothing and the comparisons below would
    // pass without any mirroring.
    ASSERT_NE(left.position[0].x, 0.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(right.position[i].x, -left.position[i].x, 1e-4f);
        EXPECT_NEAR(right.position[i].z, left.position[i].z, 1e-4f);
    }
}

// The sixteen keys as the shots read them: the conversation pairs through 30 mm, the dolly
// and orbit through 50 mm, bit for bit, with their placements; the orbit ends on the dolly's
// last key.
TEST(AutoCameraKeys, AnglesAndPlacementsOfTheSixteenKeys) {
    using vireo::cinema::autoCameraKeys;
    using vireo::cinema::CameraPresetKey;
    // The first twelve keys come in equal pairs, one row for two keys. A conversation's movement
    // therefore is not in the table; it comes from turning the last key by 40 degrees.
    struct Row {
        std::int32_t first, last;  // keys
        // The angle as raw float bits: 0x41D23029 is about 26.2735 and 0x417F14F3 about 15.9426,
        // the values the shot tables above expect with a tolerance.
        std::uint32_t angleBits;
        float position[3], target[3], up[3];
    } rows[] = {
        {0, 1, 0x41D23029u, {-0.313f, 1.5f, 1.531f}, {-0.256f, 1.48f, 1.237f}, {0, 1, 0}},
        {2, 3, 0x41D23029u, {-0.313f, 1.25f, 1.531f}, {-0.256f, 1.3f, 1.237f}, {0, 1, 0}},
        {4, 5, 0x41D23029u, {-0.313f, 1.62f, 1.531f}, {-0.256f, 1.55f, 1.237f}, {0, 1, 0}},
        {6, 7, 0x41D23029u, {-0.626f, 1.5f, 3.062f}, {-0.512f, 1.49f, 2.473f}, {0, 1, 0}},
        {8, 9, 0x41D23029u, {-0.626f, 1.3f, 3.062f}, {-0.512f, 1.47f, 2.473f}, {0, 1, 0}},
        {10, 11, 0x41D23029u, {-0.626f, 2.2f, 3.062f}, {-0.512f, 2.07f, 2.473f}, {0, 1, 0}},
        {12, 12, 0x417F14F3u, {-1.0375f, 1.477f, 1.6775f}, {0.092f, 1.468f, -0.19f}, {-0.411f, 2.477f, 0.664f}},
        {13, 13, 0x417F14F3u, {-0.23f, 1.477f, 2.1525f}, {-0.009f, 1.468f, -0.135f}, {-0.091f, 2.477f, 0.853f}},
        {14, 14, 0x417F14F3u, {-1.349f, 1.477f, 2.181f}, {0.12f, 1.468f, -0.247f}, {-0.411f, 2.477f, 0.664f}},
        {15, 15, 0x417F14F3u, {-0.23f, 1.477f, 2.1525f}, {-0.009f, 1.468f, -0.135f}, {-0.091f, 2.477f, 0.853f}},
    };
    std::int32_t seen = 0;
    for (const Row& row : rows) {
        for (std::int32_t k = row.first; k <= row.last; ++k, ++seen) {
            SCOPED_TRACE(k);
            const CameraPresetKey& key = autoCameraKeys[k];
            std::uint32_t bits = 0;
            // memcpy reads the bits without breaking the aliasing rules. Comparing bits catches a
            // change in the last place that the 0.001 tolerance of the other tests would let
            // through.
            std::memcpy(&bits, &key.fieldOfView, sizeof bits);
            EXPECT_EQ(bits, row.angleBits);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(key.position[i], row.position[i]) << i;
                EXPECT_EQ(key.target[i], row.target[i]) << i;
                EXPECT_EQ(key.up[i], row.up[i]) << i;
            }
        }
    }
    // Six pairs and four single keys make 16. A key added to the array without a row here makes
    // the counts differ and fails the test.
    EXPECT_EQ(seen, vireo::cinema::kAutoCameraKeyCount);
    // Compares the whole structure, so the two keys must also agree in anything the rows do not
    // list.
    EXPECT_EQ(std::memcmp(&autoCameraKeys[13], &autoCameraKeys[15], sizeof(CameraPresetKey)), 0);
}

}  // namespace
}  // namespace autocamtest
