// The screen transforms, colour packing, fixed positions and the delayed move.
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui::util {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Puts the default size back, whatever a test set.
class GuiGeometryUtilTest : public ::testing::Test {
protected:
    void TearDown() override { setScreenSize(kGuiScreenWidth, kGuiScreenHeight); }
};

TEST_F(GuiGeometryUtilTest, CoordinateTransformsFollowTheScreenSize) {
    struct Case {
        int width, height;
        float x, y;
        Vector clip, centred, centredF;
    };
    const Case cases[] = {
        {1280, 720, 640, 360, {1, -1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {1280, 720, 0, 0, {0, 0, 0, 1}, {-640, 360, 0, 1}, {-640, 360, 0, 1}},
        {1280, 720, 1280, 720, {2, -2, 0, 1}, {640, -360, 0, 1}, {640, -360, 0, 1}},
        // An odd size: the integer halves round down, the float halves do not.
        {641, 361, 0, 0, {0, 0, 0, 1}, {-320, 180, 0, 1}, {-320.5f, 180.5f, 0, 1}},
    };
    for (const Case& c : cases) {
        setScreenSize(c.width, c.height);
        const Vector clip = toClipCoords(c.x, c.y), centred = toCenteredCoords(c.x, c.y),
                     centredF = toCenteredCoordsF(c.x, c.y);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(clip[i], c.clip[i]) << c.width << " " << c.x << " lane " << i;
            EXPECT_FLOAT_EQ(centred[i], c.centred[i]) << c.width << " " << c.x << " lane " << i;
            EXPECT_FLOAT_EQ(centredF[i], c.centredF[i]) << c.width << " " << c.x << " lane " << i;
        }
    }
    setScreenSize(1280, 720);
    EXPECT_FLOAT_EQ(getScreenAspect(), 0.5625f);
}

TEST_F(GuiGeometryUtilTest, GuiPixelsLandOnScreenPixelsOverTheWholeScreen) {
    Matrix44 m;
    makeGuiViewProjection(&m);
    for (float x = 0; x <= 1280; x += 160) {
        for (float y = 0; y <= 720; y += 90) {
            Vector clip;
            m.transformPoint(clip, Vector(x, y, 0.0f, 1.0f));
            const float px = (clip.x / clip.w + 1.0f) * 640.0f, py = (1.0f - clip.y / clip.w) * 360.0f;
            EXPECT_NEAR(px, x, 0.01f) << x << "," << y;
            EXPECT_NEAR(py, y, 0.01f) << x << "," << y;
        }
    }
}

TEST_F(GuiGeometryUtilTest, ScreenTransformMapsNearToZeroAndFarToOne) {
    Matrix44 m;
    makeScreenTransform(&m, 0.61086524f, 16.0f / 9.0f, 1.0f, 100.0f);
    for (auto [depth, want] : {std::pair{1.0f, 0.0f}, std::pair{100.0f, 1.0f}}) {
        Vector clip;
        m.transformPoint(clip, Vector(0.0f, 0.0f, -depth, 1.0f));  // right-handed: ahead is -z
        EXPECT_NEAR(clip.z / clip.w, want, 1e-5f) << depth;
    }
}

TEST_F(GuiGeometryUtilTest, PerspectiveHasClipDepthMinusOneToOne) {
    struct Case {
        float fovY, aspect, nearZ, farZ;
    };
    for (const Case& c : {Case{0.61086524f, 16.0f / 9.0f, 1.0f, 100.0f}, Case{1.5707964f, 1.0f, 0.5f, 65536.0f},
                          Case{0.3f, 0.5625f, 10.0f, 20.0f}}) {
        Matrix44 m;
        makePerspective(&m, c.fovY, c.aspect, c.nearZ, c.farZ);
        const float f = 1.0f / std::tan(c.fovY * 0.5f), q = 1.0f / (c.nearZ - c.farZ);
        const float want[4][4] = {{f / c.aspect, 0, 0, 0}, {0, f, 0, 0}, {0, 0, (c.nearZ + c.farZ) * q, -1},
                                  {0, 0, 2 * c.nearZ * c.farZ * q, 0}};
        for (int r = 0; r < 4; ++r) {
            const float got[4] = {m[r].x, m[r].y, m[r].z, m[r].w};
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], want[r][k], 1e-4f * std::max(1.0f, std::fabs(want[r][k]))) << r << k << " " << c.farZ;
        }
        for (auto [depth, clipDepth] : {std::pair{c.nearZ, -1.0f}, std::pair{c.farZ, 1.0f}}) {
            Vector clip;
            m.transformPoint(clip, Vector(0.0f, 0.0f, -depth, 1.0f));
            EXPECT_NEAR(clip.z / clip.w, clipDepth, 2e-4f) << depth;
        }
    }
}

TEST_F(GuiGeometryUtilTest, SceneObjectPositionsWithoutASceneAnswerAbsent) {
    Vector out(-7.0f, -7.0f, -7.0f, -7.0f);
    EXPECT_EQ(getObjectNodeScreenPos(&out, 3, 0), 0);
    EXPECT_EQ(getObjectPointScreenPos(&out, -1, Vector(1.0f, 2.0f, 3.0f, 1.0f)), 0);
    EXPECT_EQ(out.x, -7.0f);
    EXPECT_EQ(out.w, -7.0f);
}

TEST_F(GuiGeometryUtilTest, PackedColourBytesAreRgbaInMemory) {
    struct Case {
        float r, g, b, a;
        std::uint8_t bytes[4];
    };
    const Case cases[] = {
        {1, 0.5f, 0, 1, {0xFF, 0x7F, 0x00, 0xFF}},
        {2, -1, 0.25f, 0, {0xFF, 0x00, 0x3F, 0x00}},  // clamped
    };
    for (const Case& c : cases) {
        const std::uint32_t packed = packColor(c.r, c.g, c.b, c.a);
        std::uint8_t bytes[4];
        std::memcpy(bytes, &packed, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], c.bytes[i]) << c.r << " byte " << i;
    }
}

TEST_F(GuiGeometryUtilTest, FixedPositions) {
    const std::pair<Vector, Vector> cases[] = {
        {hpWindowRowOrigin(1), {193, 580, 0, 1}}, {hpWindowRowOrigin(2), {188, 564, 0, 1}},
        {hpWindowRowOrigin(3), {179, 548, 0, 1}}, {hpWindowRowOrigin(7), {179, 548, 0, 1}},
        {hpWindowMemberOrigin(), {188, 600, 0, 1}}, {talkLogOrigin(), {250, 512, 0, 1}},
        {lifeDurationOrigin(), {136, 590, 0, 1}},   {lifeDurationOrigin2(), {140, 592, 0, 1}},
        {battleMenuOrigin(), {946, 620, 0, 1}},     {battleMenuOrigin2(), {786, 530, 0, 1}},
    };
    int n = 0;
    for (const auto& [got, want] : cases) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << "case " << n << " lane " << i;
        ++n;
    }
}

TEST(GuiMoveTweenTest, WaitsForItsDelayThenStopsAtTheDuration) {
    GuiMoveTween tween;
    tween.start(Vector(0, 0, 0, 1), Vector(10, 0, 0, 1), 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(tween.time, -0.5f);
    const std::pair<float, float> steps[] = {{0.25f, -0.25f}, {0.25f, 0.0f}, {0.75f, 0.75f},
                                             {0.25f, 1.0f},   {0.5f, 1.0f},  {3.0f, 1.0f}};
    for (auto [dt, want] : steps) {
        tween.advance(dt);
        EXPECT_FLOAT_EQ(tween.time, want) << dt;
    }
    EXPECT_EQ(tween.to.x, 10.0f);
}

}  // namespace
}  // namespace vireo::gui::util
