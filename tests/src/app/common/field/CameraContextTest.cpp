// The field camera's state machine (every transition from its state by its trigger, the
// unhandled triggers, the blend bookkeeping on entry, a duplicate row) and the free camera's
// composition (the side lead never leaves the room half the field of view allows).
#include <app/common/field/CameraContext.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vireo::field::test {
namespace {

// Drives a CameraContext directly, first as a state machine and then as the arithmetic behind its
// composition and angles. The state tests place the context with enterState, which needs no
// trigger, and then read the result of sendTrigger: 1 for a handled trigger, 0 for an ignored one.
// The expected rows come from the same kCameraTransitions table the header exposes, while the
// ignored triggers are listed by hand. The composition tests set public fields such as fieldOfView
// and lead before the call, and the results depend on those values being in place.
TEST(CameraContextTest, EveryTransitionLeadsFromItsStateByItsTrigger) {
    for (std::int32_t i = 0; i < kCameraTransitionCount; ++i) {
        const CameraTransition& row = kCameraTransitions[i];
        CameraContext c;
        EXPECT_EQ(c.getStateValue(), STATE_INIT);
        c.enterState(row.from);
        EXPECT_EQ(c.sendTrigger(row.trigger), 1) << "row " << i + 1;
        EXPECT_EQ(c.getStateValue(), row.to) << "row " << i + 1 << " from " << cameraStateName(row.from);
    }
}

TEST(CameraContextTest, TriggersAStateDoesNotListAreIgnored) {
    struct Case {
        CameraState state;
        std::int32_t trigger;
    };
    // The trigger is kept as a plain integer so that a bare number such as 11 can stand beside the
    // enumerators; it is cast only when sent.
    const Case cases[] = {
        {STATE_FREE, TRG_FINISH}, {STATE_RAIL, TRG_CANCEL}, {STATE_INIT, 11}, {STATE_FREE_ON_RAIL, TRG_RESET},
        {STATE_POINT_ON_RAIL, TRG_FINISH}, {STATE_NA, TRG_RESET},
    };
    for (const Case& k : cases) {
        CameraContext c;
        c.enterState(k.state);
        EXPECT_EQ(c.sendTrigger(CameraStateTrigger(k.trigger)), 0) << cameraStateName(k.state);
        EXPECT_EQ(c.getStateValue(), k.state);
    }
}

TEST(CameraContextTest, EnteringABlendStateStartsItsBlendAfresh) {
    for (std::int32_t s = 0; s < kCameraStateCount; ++s) {
        CameraContext c;
        c.enterState(STATE_NA);
        // The flag is raised by hand so that a reset on entry becomes visible; without it a state
        // that does nothing could not be told from one that clears the flag.
        c.blendStarted = true;
        c.enterState(CameraState(s));
        // The two ranges rely on the order of the enumerators: a state inserted between their ends
        // would be expected to reset the blend too. STATE_NA is already the current state here,
        // and entering it again must leave the flag set.
        const bool blend = (s >= STATE_FREE_TO_RAIL && s <= STATE_RAIL_TO_POINT) ||
                           (s >= STATE_ANY_TO_FREE && s <= STATE_ANY_TO_POINT);
        EXPECT_EQ(c.blendStarted, !blend || s == STATE_NA ? true : false) << cameraStateName(s);
    }
}

TEST(CameraContextTest, TheNamesFollowTheValues) {
    EXPECT_STREQ(cameraStateName(STATE_FREE_ON_RAIL), "STATE_FREE_ON_RAIL");
    EXPECT_STREQ(cameraStateName(STATE_INIT_FORCE), "STATE_INIT_FORCE");
    EXPECT_STREQ(cameraStateName(20), "?");
}

// Registers both states before the transitions, then repeats one row exactly. The target is the
// same both times, so the repeated pair of state and trigger alone has to be refused.
class DoubledMachine : public Gf::GfStateMachine<CameraState, CameraStateTrigger, kCameraStateCount, 43> {
public:
    void build() {
        addState(STATE_INIT);
        addState(STATE_FREE);
        addTransition(STATE_INIT, TRG_INIT_FREE, STATE_FREE);
        addTransition(STATE_INIT, TRG_INIT_FREE, STATE_FREE);
    }

protected:
    void onEnter(CameraState, CameraState) override {}
    void onExit(CameraState, CameraState) override {}
};

TEST(CameraContextDeathTest, ASecondTransitionForOneTriggerStops) {
    // The machine is built inside the statement because GoogleTest runs it in a child process,
    // where the abort can be observed without ending the test program.
    EXPECT_DEATH(
        {
            DoubledMachine m;
            m.build();
        },
        "two transitions");
}

TEST(CameraContextTest, TheLeadNeverPushesTheHeroineOutOfTheRoom) {
    struct Case {
        float fov, aimRate, lateral, lead;
    };
    const Case cases[] = {{50.0f, 0.2f, 0.0f, 1.0f}, {50.0f, 3.0f, 1.0f, 1.0f}, {84.0f, 5.0f, 2.5f, -1.0f},
                          {30.0f, 0.5f, 8.0f, 0.5f}, {84.0f, 0.0f, 0.5f, 1.0f}};
    const Vector cam(0.0f, 1.0f, -5.0f, 1.0f), player(0.0f, 0.0f, 0.0f, 1.0f);
    for (const Case& k : cases) {
        CameraContext c;
        c.fieldOfView = k.fov;
        c.compositionAimRate = k.aimRate;
        c.lead = k.lead;
        float shift = 0.0f;
        const float room = c.compositionShift(cam, player, k.lateral, &shift);
        EXPECT_GE(room, 0.0f);
        EXPECT_LE(std::fabs(shift), room + 1e-6f) << k.fov << " " << k.aimRate;
        // The lead asked for is a share of the field of view in radians: 0.2 * 50 degrees is about
        // 0.175 and fits the 25 degree (0.436) room, while 3.0 * 50 degrees is about 2.618 and has
        // to be limited. Reaching the room exactly counts as limited.
        const float wanted = std::fabs(k.aimRate * k.fov * 3.1415927f / 180.0f * k.lead);
        EXPECT_EQ(c.compositionLimited, wanted >= room) << k.aimRate;
    }
    // The offset alone takes its angle out of half the field of view.
    CameraContext c;
    c.fieldOfView = 60.0f;
    EXPECT_EQ(c.compositionRoom(Vector(0, 0, 0, 1), Vector(0, 0, 1, 1), 1.0f), 0.0f);  // 45 degrees > 30
    // An offset of 1 at distance 10 takes atan(0.1), about 0.0997, from the half angle of 0.5236,
    // leaving about 0.424.
    EXPECT_NEAR(c.compositionRoom(Vector(0, 0, 0, 1), Vector(0, 0, 10, 1), 1.0f), 3.1415927f / 6.0f - std::atan(0.1f), 1e-5f);
}

TEST(CameraContextTest, TheLeadTurnsToThePendingSide) {
    CameraContext c;
    c.resetComposition();
    c.leadRate = 0.5f;
    Matrix44 m;
    m.setIdentity();
    c.setPendingSide(-5);
    c.advanceComposition(1.0f, m, Vector(0, 0, 5, 1), 0.0f);
    EXPECT_EQ(c.side, -1);
    // The lead covers half the remaining way to the side in one step: from 0 towards -1 gives
    // -0.5, and below from -0.5 towards 1 gives -0.5 + 1.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(c.lead, -0.5f);
    c.setPendingSide(2);
    c.advanceComposition(1.0f, m, Vector(0, 0, 5, 1), 0.0f);
    EXPECT_EQ(c.side, 1);
    EXPECT_FLOAT_EQ(c.lead, 0.25f);
    c.setPendingSide(0);  // zero leaves the side
    EXPECT_EQ(c.pendingSide, 3);
    c.clearPendingSide();
    EXPECT_EQ(c.pendingSide & 1, 0);
}

TEST(CameraContextTest, AnglesComeFromTheReversedDirectionWithinTheirLimits) {
    CameraContext c;
    c.resetComposition();
    c.setAnglesFromDirection(Vector(0.0f, 0.0f, 1.0f, 0.0f), false);
    // The reversed direction lies on the -z axis, where the yaw is half a turn and may come out
    // with either sign, hence the absolute value.
    EXPECT_NEAR(std::fabs(c.yaw.value), 3.1415927f, 1e-5f);
    EXPECT_NEAR(c.pitch.value, 0.0f, 1e-6f);
    c.pitch.limit = 0.3f;
    // Straight down reversed is straight up, a quarter turn of about 1.57, which the limit cuts to
    // 0.3.
    c.setAnglesFromDirection(Vector(0.0f, -1.0f, 0.0f, 0.0f), false);
    EXPECT_FLOAT_EQ(c.pitch.value, 0.3f);
}

}  // namespace
}  // namespace vireo::field::test
