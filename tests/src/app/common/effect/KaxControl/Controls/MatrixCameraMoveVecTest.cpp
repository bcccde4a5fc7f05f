// The camera-riding matrix: how far it turns towards the camera's movement per frame, what
// standing and cuts do, and that the composed matrix follows the camera.
#include <app/common/effect/KaxControl/Controls/MatrixCameraMoveVec/MatrixCameraMoveVec.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace CM = vireo::effect::KaxControl::Controls::MatrixCameraMoveVec;

// The view matrix of an unturned camera at p.
Matrix44 viewAt(float x, float y, float z) { return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-x, -y, -z, 1}}}; }

float degreesBetween(const Vector& a, const Vector& b) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot))) * 180.0f / 3.14159265f;
}

CM::CameraMoveParameters params(float minMove, float maxMove, std::int32_t blend) {
    std::uint8_t bytes[CM::kCameraMoveParameterSize] = {};
    std::memcpy(bytes, &maxMove, 4);
    std::memcpy(bytes + 4, &minMove, 4);
    std::memcpy(bytes + 8, &blend, 4);
    CM::CameraMoveParameters p;
    EXPECT_TRUE(CM::readCameraMoveParameters(bytes, sizeof bytes, p));
    return p;
}

const Vector kForward(0, 0, -1, 0);

TEST(CameraMoveMatrix, TurnsASixthOfTheWayPerFrame) {
    const CM::CameraMoveParameters p = params(0.01f, 10.0f, 30000);
    CM::CameraMoveState state;
    CM::step(state, p, viewAt(0, 0, 0), 5000);  // the first frame only remembers
    EXPECT_NEAR(degreesBetween(state.current, kForward), 0.0f, 0.5f);
    CM::step(state, p, viewAt(1, 0, 0), 5000);
    const float first = degreesBetween(state.current, kForward);
    EXPECT_NEAR(first, 15.0f, 1.5f);  // a sixth of the quarter turn to +x
    CM::step(state, p, viewAt(2, 0, 0), 5000);
    // Again about a sixth of what is left (the turns are slerped as rotations from +z).
    const float second = degreesBetween(state.current, Vector(1, 0, 0, 0));
    EXPECT_GT(second, 55.0f);
    EXPECT_LT(second, 70.0f);
    for (int n = 3; n < 80; ++n) CM::step(state, p, viewAt(static_cast<float>(n), 0, 0), 5000);
    EXPECT_NEAR(degreesBetween(state.current, Vector(1, 0, 0, 0)), 0.0f, 0.5f);
}

TEST(CameraMoveMatrix, StandingAndCutsDoNotTurn) {
    struct Case {
        float step;
        const char* what;
    };
    // 0.004 a frame stays below minMove for two frames of drift; 50 a frame is a cut.
    for (const Case& c : {Case{0.004f, "standing"}, Case{50.0f, "cut"}}) {
        const CM::CameraMoveParameters p = params(0.01f, 10.0f, 30000);
        CM::CameraMoveState state;
        CM::step(state, p, viewAt(0, 0, 0), 5000);
        CM::step(state, p, viewAt(c.step, 0, 0), 5000);
        CM::step(state, p, viewAt(2 * c.step, 0, 0), 5000);
        EXPECT_NEAR(degreesBetween(state.current, kForward), 0.0f, 0.5f) << c.what;
    }
}

TEST(CameraMoveMatrix, StandingLetsSlowDriftAddUp) {
    // The last position stays while standing, so three frames of 0.004 make one move.
    const CM::CameraMoveParameters p = params(0.01f, 10.0f, 0);
    CM::CameraMoveState state;
    for (int n = 0; n < 3; ++n) CM::step(state, p, viewAt(0.004f * n, 0, 0), 5000);
    EXPECT_NEAR(degreesBetween(state.current, kForward), 0.0f, 0.5f);
    CM::step(state, p, viewAt(0.012f, 0, 0), 5000);
    EXPECT_NEAR(degreesBetween(state.current, Vector(1, 0, 0, 0)), 0.0f, 0.5f);  // blend time 0: at once
}

TEST(CameraMoveMatrix, ComposedMatrixRidesWithTheCamera) {
    const CM::CameraMoveParameters p = params(0.01f, 10.0f, 30000);
    CM::CameraMoveState state;
    state.current = Vector(0, 0, 1, 0);  // no turn
    const Vector translation(0, 0, -5, 0), scale(2, 2, 2, 1);
    const Matrix44 out = CM::compose(state, p, viewAt(10, 20, 30), &translation, nullptr, &scale);
    EXPECT_FLOAT_EQ(out.row[3].x, 10.0f);
    EXPECT_FLOAT_EQ(out.row[3].y, 20.0f);
    EXPECT_FLOAT_EQ(out.row[3].z, 25.0f);
    EXPECT_FLOAT_EQ(out.row[0].x, 2.0f);
}

}  // namespace
