// The camera-speed colour, the zone-jump colour fade, the bouncing unit's colour fade and the
// sun's position.
#include <app/common/effect/KaxControl/Controls/ColorRGBACameraSpeed/ColorRGBACameraSpeed.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBAZoneJump/ColorRGBAZoneJump.h>
#include <app/common/effect/KaxControl/Controls/Position3DBound/Position3DBound.h>
#include <app/common/effect/KaxControl/Controls/Position3DBoundColorRGBA/Position3DBoundColorRGBA.h>
#include <app/common/effect/KaxControl/Controls/Position3DSun/Position3DSun.h>

#include <gtest/gtest.h>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace CS = vireo::effect::KaxControl::Controls::ColorRGBACameraSpeed;
namespace ZJ = vireo::effect::KaxControl::Controls::ColorRGBAZoneJump;
namespace BC = vireo::effect::KaxControl::Controls::Position3DBoundColorRGBA;
namespace SUN = vireo::effect::KaxControl::Controls::Position3DSun;

TEST(CameraSpeedColour, SpeedRaisesTheLevelAndJumpsAddNothing) {
    CS::CameraSpeedParameters p;
    p.maximumLevel = 2.0f;
    p.jumpDistance = 5.0f;
    p.speedFactor = 0.001f;
    p.maximumVelocity = 1.0f;
    const Vector rest(0, 0, 0, 1), full(1, 1, 1, 1);
    CS::CameraSpeedState moving;
    CS::step(moving, p, Vector(0, 0, 0, 1), rest, full, 5000);
    CS::step(moving, p, Vector(1, 0, 0, 1), rest, full, 5000);  // 60 units a second
    EXPECT_FLOAT_EQ(moving.velocity, 0.06f);
    EXPECT_FLOAT_EQ(moving.level, 0.06f);
    EXPECT_FLOAT_EQ(moving.levelColour.x, 0.03f);

    CS::CameraSpeedState jumped;
    CS::step(jumped, p, Vector(0, 0, 0, 1), rest, full, 5000);
    CS::step(jumped, p, Vector(100, 0, 0, 1), rest, full, 5000);  // a cut
    EXPECT_EQ(jumped.velocity, 0.0f);
    EXPECT_EQ(jumped.level, 0.0f);
    CS::step(jumped, p, Vector(100, 0, 0, 1), rest, full, 5000);  // and the cut's end is the new rest
    EXPECT_EQ(jumped.velocity, 0.0f);

    for (int n = 2; n < 400; ++n) CS::step(moving, p, Vector(float(n), 0, 0, 1), rest, full, 5000);
    EXPECT_FLOAT_EQ(moving.level, 2.0f);  // held at the maximum
    EXPECT_FLOAT_EQ(moving.levelColour.y, 1.0f);
}

TEST(ZoneJumpColour, FadesToTheRequestedColour) {
    ZJ::ZoneJumpState state;
    EXPECT_FALSE(ZJ::setParameter(state, 7, Vector(0, 0, 0, 0), 100.0f));
    ASSERT_TRUE(ZJ::setParameter(state, ZJ::kColourRequest, Vector(0.5f, 2.0f, -1.0f, 1.0f), 0.0f));
    ZJ::stepFade(state, 5000);  // 0 ms: at once
    EXPECT_FLOAT_EQ(state.output.x, 0.5f);
    EXPECT_FLOAT_EQ(state.output.y, 1.0f);  // clamped
    EXPECT_FLOAT_EQ(state.output.z, 0.0f);
    ASSERT_TRUE(ZJ::setParameter(state, ZJ::kColourRequest, Vector(0, 0, 0, 1), 100.0f));  // 30,000 ticks
    EXPECT_EQ(state.fadeDuration, 30000);
    ZJ::stepFade(state, 15000);
    EXPECT_FLOAT_EQ(state.output.x, 0.5f);
    ZJ::stepFade(state, 60000);
    EXPECT_FLOAT_EQ(state.output.x, 0.0f);
    EXPECT_EQ(state.fadeElapsed, 30000);
}

// The tilt turns the effect: x is negated (and back with flag 1), a turn of 10,000 ticks is
// half done after 5,000, and with no tilt the effect turns back to forward.
TEST(ZoneJumpTurn, TheTiltTurnsTowardsWhereThePadPoints) {
    const float scale[4] = {1, 1, 1, 1};
    const float none[4] = {0, 0, 0, 0}, right[4] = {1, 0, 0, 0};
    struct Case {
        const float* input;
        bool flag1;
        std::int32_t limit;
        float x, z;  // the forward axis after one step of 5,000 ticks
    } cases[] = {
        {none, false, 0, 0.0f, 1.0f},
        {right, false, 0, -0.70710677f, 0.70710677f},
        {right, true, 0, 0.70710677f, 0.70710677f},
        {right, false, 10000, -0.38268343f, 0.92387953f},  // half of the 45-degree turn
    };
    for (const Case& c : cases) {
        ZJ::TurnState turn;
        ZJ::stepTurn(turn, c.input, scale, c.limit, false, c.flag1, 5000);
        EXPECT_NEAR(turn.last.x, c.x, 1e-5f) << c.limit << " " << c.flag1;
        EXPECT_NEAR(turn.last.z, c.z, 1e-5f) << c.limit << " " << c.flag1;
        EXPECT_NEAR(turn.last.y, 0.0f, 1e-6f);
    }
    // Released after two tilted frames, it turns back from the tilt towards forward.
    ZJ::TurnState turn;
    ZJ::stepTurn(turn, right, scale, 0, false, false, 5000);
    ZJ::stepTurn(turn, right, scale, 0, false, false, 5000);
    ZJ::stepTurn(turn, none, scale, 10000, false, false, 5000);
    EXPECT_NEAR(turn.last.x, -0.38268343f, 1e-5f) << "half way back";
    ZJ::stepTurn(turn, none, scale, 10000, false, false, 5000);
    EXPECT_NEAR(turn.last.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turn.last.z, 1.0f, 1e-5f);
    // Flag 0 flips the vertical tilt; a tilt straight back has no direction and reads forward.
    const float up[4] = {0, 1, 0, 0}, back[4] = {0, 0, -1, 0};
    ZJ::TurnState flipped;
    ZJ::stepTurn(flipped, up, scale, 0, true, false, 5000);
    EXPECT_NEAR(flipped.last.y, -0.70710677f, 1e-5f);
    ZJ::TurnState straight;
    ZJ::stepTurn(straight, back, scale, 0, false, false, 5000);
    EXPECT_NEAR(straight.last.z, 1.0f, 1e-5f);
}

TEST(BoundColour, FadesAfterTheBounceAndEndsTheUnit) {
    BC::BoundColourState state;
    const Vector value(1, 0.5f, 1, 0.8f), inherited(1, 1, 0.5f, 1);
    EXPECT_FALSE(BC::step(state, &value, &inherited, false, 0.25f, 5000));
    EXPECT_FLOAT_EQ(state.output.w, 0.8f);
    EXPECT_FLOAT_EQ(state.output.z, 0.5f);
    EXPECT_FALSE(BC::step(state, &value, &inherited, true, 0.25f, 5000));
    EXPECT_FLOAT_EQ(state.output.w, 0.6f);
    EXPECT_FALSE(BC::step(state, &value, &inherited, true, 0.25f, 10000));
    EXPECT_TRUE(BC::step(state, &value, &inherited, true, 0.25f, 5000));
    EXPECT_FLOAT_EQ(state.output.w, 0.0f);
}

TEST(SunPosition, JustInsideTheFarPlane) {
    const float k = SUN::sunDistance(1.0f, 10000.0f);
    EXPECT_GT(k, 1.0f);
    EXPECT_LT(k, 10000.0f);
    EXPECT_FLOAT_EQ(k, 0.99f * 20000.0f / 4.0f);
    const Vector at = SUN::sunPosition(Vector(1, 2, 3, 1), Vector(0, 1, 0, 0), 1.0f, 10000.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f + k);
    EXPECT_FLOAT_EQ(at.w, 1.0f);
    EXPECT_EQ(SUN::sunDistance(-1.0f, 5.0f), 0.0f);  // a degenerate record: no distance
}

}  // namespace

namespace {

TEST(BoundColour, SlotsReadTheBouncingPositionThroughTheLink) {
    namespace PB = vireo::effect::KaxControl::Controls::Position3DBound;
    const ControlModule* m = findGameModule("Position3DBoundColorRGBA");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->version.bytes[1], 1);
    EXPECT_EQ(m->staticLinkCount, 1u);
    EXPECT_EQ(m->version.version, 0);
    PB::BoundWork bound{};
    bound.fadeRate = 0.5f;
    BC::BoundColourWork colour{};
    BC::constructSlot(&colour);
    colour.bound = &bound.output;
    BC::calcSlot(&colour, 5000);
    EXPECT_FLOAT_EQ(colour.state.output.w, 1.0f);
    bound.flags = PB::kHasBounced;
    BC::calcSlot(&colour, 5000);
    EXPECT_FLOAT_EQ(colour.state.output.w, 0.5f);  // half a fade per frame
    BC::calcSlot(&colour, 5000);                    // ended: no unit behind the work to tell
    EXPECT_FLOAT_EQ(colour.state.output.w, 0.0f);
}

}  // namespace
