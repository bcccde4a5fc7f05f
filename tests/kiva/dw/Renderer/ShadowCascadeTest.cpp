// Cascade set-up, frustum corners, the light view and the box and light-space perspective
// fits. glm's right-handed look-at and OpenGL projections are the reference, transposed to
// row vectors and followed by the depth remap.
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/ShadowCascade.h>
#include <plat/os/Process.h>

#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace M = ::Varn::Kiva::Engine::Math;

namespace {

M::Matrix44 FromGlm(const glm::mat4& g) {
    // glm's [column][row] of a column-vector matrix is our [row][column] of the transpose.
    M::Matrix44 m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = g[i][j];
    return m;
}

// Moves OpenGL depth from -w..w to 0..w. With row vectors, clip z comes from column 2 and clip w
// from column 3, so the new column is half of each added together: z = -w gives 0 and z = w gives
// w.
M::Matrix44 Remapped(const glm::mat4& g) {
    M::Matrix44 m = FromGlm(g);
    for (int i = 0; i < 4; ++i) m[i][2] = 0.5f * g[i][2] + 0.5f * g[i][3];
    return m;
}

void ExpectNear(const M::Matrix44& a, const M::Matrix44& b, float tol) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << "element " << i << "," << j;
}

// Returns the result with its w undivided. Tests that check linear depth need this form, because a
// divide by a varying w would bend it.
M::Vector Apply(const M::Matrix44& m, const M::Vector& p) {
    M::Vector out;
    m.transformVector(out, p);
    return out;
}

// Divides by w, so the point must not map to w = 0. The returned w is set to 1.
M::Vector Projected(const M::Matrix44& m, const M::Vector& p) {
    const M::Vector q = Apply(m, p);
    return M::Vector(q.x / q.w, q.y / q.w, q.z / q.w, 1.0f);
}

M::Matrix44 LookAt(const M::Vector& eye, const M::Vector& target, const M::Vector& up) {
    M::Matrix44 m;
    M::makeLookAtRH(m, eye, target, up);
    return m;
}

M::Matrix44 Perspective(float fovY, float aspect, float n, float f) {
    M::Matrix44 m;
    M::makePerspectiveDepth01(m, fovY, aspect, n, f);
    return m;
}

float Length3(const M::Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

TEST(ShadowMaths, LookAtOrthoAndPerspectiveMatchGlm) {
    struct Case {
        glm::vec3 eye, target, up;
        float l, r, b, t, n, f, fov, aspect;
    } cases[] = {
        {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}, -1, 1, -1, 1, 0.1f, 100, 1.0f, 1.0f},
        {{3, 2, 5}, {-1, 0.5f, 2}, {0, 1, 0}, -7, 3, -2, 9, 1, 40, 0.7f, 16.0f / 9.0f},
        {{-10, 40, 3}, {-10, 0, 3.5f}, {0, 0, 1}, 5, 6, -30, 1, -5, 5, 1.4f, 0.5f},
        {{100, -3, 7}, {90, -2, 17}, {0.3f, 0.9f, 0.1f}, -0.5f, 0.25f, 2, 3, 0.5f, 1000, 0.3f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.l);
        ExpectNear(LookAt(M::Vector(c.eye.x, c.eye.y, c.eye.z, 1), M::Vector(c.target.x, c.target.y, c.target.z, 1),
                          M::Vector(c.up.x, c.up.y, c.up.z, 0)),
                   FromGlm(glm::lookAtRH(c.eye, c.target, c.up)), 1e-4f);
        M::Matrix44 o;
        M::makeOrthoDepth01(o, c.l, c.r, c.b, c.t, c.n, c.f);
        ExpectNear(o, Remapped(glm::orthoRH_NO(c.l, c.r, c.b, c.t, c.n, c.f)), 1e-5f);
        // An orthographic near plane may be negative but a perspective one may not, so the planes
        // are made positive here: the third case's -5 and 5 become 5.01 and 6.
        ExpectNear(Perspective(c.fov, c.aspect, std::fabs(c.n) + 0.01f, std::fabs(c.f) + 1),
                   Remapped(glm::perspectiveRH_NO(c.fov, c.aspect, std::fabs(c.n) + 0.01f, std::fabs(c.f) + 1)),
                   1e-4f);
    }
}

TEST(ShadowMaths, LightViewMatchesGlmAndLooksAlongTravel) {
    const M::Vector camera(4, 5, -6, 1);
    struct Case {
        M::Vector d;
        // Selects the reference. A light this close to vertical is nearly parallel to the usual y
        // up vector, so z is up instead and the eye sits one unit back from the camera along the
        // light. Otherwise the view is taken from the origin and the camera position has no
        // effect.
        bool vertical;
    } cases[] = {{M::Vector(0.3f, -0.8f, 0.52f, 0), false},
                 {M::Vector(0.001f, -0.9999995f, 0, 0), true},
                 {M::Vector(0, 0, -1, 0), false}};
    for (const Case& c : cases) {
        M::Vector d;
        c.d.normalize3(d);
        const M::Matrix44 m = R::MakeShadowLightView(camera, d);
        const glm::vec3 cam(camera.x, camera.y, camera.z), dv(d.x, d.y, d.z);
        const glm::mat4 ref = c.vertical ? glm::lookAtRH(cam - dv, cam, glm::vec3(0, 0, 1))
                                         : glm::lookAtRH(glm::vec3(0), dv, glm::vec3(0, 1, 0));
        ExpectNear(m, FromGlm(ref), 1e-4f);
        M::Vector along;
        m.transformDirection(along, d);
        EXPECT_NEAR(along.z, -1.0f, 1e-4f);  // light-space z grows towards the light
    }
}

TEST(ShadowMaths, FrustumCornerOrdersAndReductions) {
    const M::Matrix44 p = Perspective(0.9f, 1.5f, 1, 100);
    const R::FrustumCorners slice = R::FrustumCorners::MakeViewSlice(p, 2, 8);
    // Slice order: on each plane (-x, +y), (-x, -y), (+x, -y), (+x, +y), the frustum's edges.
    const float sx[4] = {-1, -1, 1, 1}, sy[4] = {1, -1, -1, 1};
    for (int i = 0; i < 8; ++i) {
        // The slice runs from 2 to 8 inside a projection from 1 to 100. The side planes are
        // shared, so x and y still land on -1 or 1, while the depth is checked separately in view
        // space.
        const M::Vector clip = Projected(p, slice.p[i]);
        EXPECT_NEAR(clip.x, sx[i % 4], 1e-4f) << i;
        EXPECT_NEAR(clip.y, sy[i % 4], 1e-4f) << i;
        // The view looks down -z, so the near four corners have z = -2 and the far four z = -8.
        EXPECT_FLOAT_EQ(slice.p[i].z, i < 4 ? -2.0f : -8.0f);
        EXPECT_EQ(slice.p[i].w, 1.0f);
    }
    // Cube order from the inverse of view x projection.
    const M::Matrix44 view = LookAt(M::Vector(1, 2, 3, 1), M::Vector(0, 2, -5, 1), M::Vector(0, 1, 0, 0));
    M::Matrix44 vp;
    // The product is written to the first argument. With row vectors it applies the view first and
    // the projection second.
    p.multiply(vp, view);
    const R::FrustumCorners cube = R::FrustumCorners::MakeFromInverseViewProjection(vp);
    // x changes fastest, then y, then depth, and depth runs from 0 at the near plane to 1 at the
    // far plane. This differs from the slice order above, so code that indexes corners must know
    // which builder made them.
    const M::Vector kCube[8] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1},
                                {-1, -1, 1, 1}, {1, -1, 1, 1}, {-1, 1, 1, 1}, {1, 1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        const M::Vector back = Projected(vp, cube.p[i]);
        EXPECT_NEAR(back.x, kCube[i].x, 1e-3f);
        EXPECT_NEAR(back.y, kCube[i].y, 1e-3f);
        EXPECT_NEAR(back.z, kCube[i].z, 1e-3f);
        EXPECT_EQ(cube.p[i].w, 1.0f);
    }
    R::FrustumCorners c;
    // Corner i is (i, -i, i * i, 2), which gives every corner its own values, so a reduction over
    // the wrong corners shows up. The z centroid is 140 / 8 = 17.5, and w is averaged like the
    // rest and stays 2.
    for (int i = 0; i < 8; ++i) c.p[i] = M::Vector(float(i), float(-i), float(i * i), 2.0f);
    EXPECT_FLOAT_EQ(c.Centroid().x, 3.5f);
    EXPECT_FLOAT_EQ(c.Centroid().z, 17.5f);
    EXPECT_FLOAT_EQ(c.Centroid().w, 2.0f);
    EXPECT_FLOAT_EQ(c.FarFaceCentre().x, 5.5f);
    EXPECT_FLOAT_EQ(c.FarTopEdgeCentre().x, 5.5f);
    // Corners 4 and 7 give (16 + 49) / 2 = 32.5, where 5 and 6 would give 30.5. In slice order, 4
    // and 7 are the two far corners with +y.
    EXPECT_FLOAT_EQ(c.FarTopEdgeCentre().z, 32.5f);
    EXPECT_FLOAT_EQ(c.Min().y, -7.0f);
    EXPECT_FLOAT_EQ(c.Max().z, 49.0f);
    EXPECT_FLOAT_EQ(c.Bounds().max.x, 7.0f);
    const M::Matrix44 fit = c.MakeUnitCubeFit();
    // These are the smallest and largest corners of the bounds. The fit sends them to -1 and 1 on
    // all three axes, so depth here does not use the 0 to 1 range of the projections.
    const M::Vector lo = Apply(fit, M::Vector(0, -7, 0, 1)), hi = Apply(fit, M::Vector(7, 0, 49, 1));
    EXPECT_NEAR(lo.x, -1, 1e-6f);
    EXPECT_NEAR(lo.y, -1, 1e-6f);
    EXPECT_NEAR(lo.z, -1, 1e-6f);
    EXPECT_NEAR(hi.x, 1, 1e-6f);
    EXPECT_NEAR(hi.y, 1, 1e-6f);
    EXPECT_NEAR(hi.z, 1, 1e-6f);
    // Transform keeps w; TransformProjectTo divides by it.
    M::Matrix44 scale;
    scale.setIdentity();
    // Doubles w and nothing else: corner 3 goes from w = 2 to w = 4, and its x of 3 becomes 3 / 4
    // once divided.
    scale[3].w = 2.0f;
    EXPECT_FLOAT_EQ(c.Transform(scale).p[3].w, 4.0f);
    EXPECT_FLOAT_EQ(c.TransformProjectTo(scale).p[3].x, 3.0f / 4.0f);
    EXPECT_FLOAT_EQ(c.TransformProjectTo(scale).p[3].w, 1.0f);
}

// Compute is called without arguments, yet its result depends on the values placed in context_, so
// a test must change the context before calling it. The light vector is deliberately given without
// unit length, about 0.917, so that normalisation can be seen.
class ShadowCascadeSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_.SetView(LookAt(M::Vector(2, 3, 4, 1), M::Vector(10, 1, -20, 1), M::Vector(0, 1, 0, 0)));
        context_.SetProjection(Perspective(1.0f, 16.0f / 9.0f, 0.5f, 500.0f));
        context_.shadowLightVector = M::Vector(0.4f, 0.8f, 0.2f, 0.0f);
    }
    R::DrawContext context_;
};

TEST_F(ShadowCascadeSetTest, DefaultRangesAreWidenedInRequestsAndCorners) {
    R::ShadowCascadeSet set;
    context_.shadowFitMode = 1;
    set.Compute();
    EXPECT_EQ(context_.cascadeCount, 2);
    // The two ranges overlap from 9.9 to 10.5, and the first begins 0.1 behind the camera.
    const float nearOf[2] = {-0.1f, 9.9f}, farOf[2] = {10.5f, 25.5f};
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(set.requests[i].nearDistance, nearOf[i]);
        EXPECT_FLOAT_EQ(set.requests[i].farDistance, farOf[i]);
        for (int k = 0; k < 8; ++k) {
            // The stored corners are in world space. The context's view takes them back to view
            // space, where the distance ahead is -z, so the first near plane at -0.1 is found at z
            // = +0.1.
            const M::Vector v = Apply(context_.view, set.corners[i].p[k]);
            EXPECT_NEAR(v.z, k < 4 ? -nearOf[i] : -farOf[i], 1e-3f);
        }
        EXPECT_TRUE(set.matrices[i].isFinite());
        // lightVector points towards the light, while the requests carry the opposite direction,
        // the one in which light travels.
        EXPECT_FLOAT_EQ(set.requests[i].lightTravel.x, -set.lightVector.x);
        // The camera position is recovered from the view matrix: (2, 3, 4) is the eye given in
        // SetUp.
        EXPECT_NEAR(set.requests[i].cameraPosition.x, 2.0f, 1e-4f);
        EXPECT_NEAR(set.requests[i].cameraPosition.z, 4.0f, 1e-4f);
    }
    EXPECT_NEAR(Length3(set.lightVector), 1.0f, 1e-6f);
}

TEST_F(ShadowCascadeSetTest, FitModesPickMethodsAndAnUnknownModeFallsBackWithOneReport) {
    const struct {
        std::int32_t mode;
        std::uint32_t method;
        bool reported;
    } cases[] = {{0, 1, false}, {1, 2, false}, {2, 3, false}, {3, 4, false}, {7, 1, true}, {-1, 1, true}};
    for (const auto& c : cases) {
        context_.shadowFitMode = c.mode;
        R::ShadowCascadeSet set;
        // The capture must begin before Compute, and a new one per case keeps a report from one
        // mode out of the next check.
        plat::os::testing::DebugOutputCapture capture;
        set.Compute();
        EXPECT_EQ(set.requests[0].fitMethod, c.method) << c.mode;
        EXPECT_EQ(set.requests[1].fitMethod, c.method) << c.mode;
        const std::string text = capture.Text();
        const bool reported = text.find("fit mode") != std::string::npos;
        EXPECT_EQ(reported, c.reported) << text;
        if (c.reported) {
            // The first and last occurrence coincide only if the text appears once, although both
            // cascades fall back.
            EXPECT_EQ(text.find("fit mode"), text.rfind("fit mode"));  // once per frame
        }
    }
}

TEST_F(ShadowCascadeSetTest, VerticalLightIsTiltedAndStillLooksAlongIt) {
    context_.shadowLightVector = M::Vector(0, 1, 0, 0);
    context_.shadowFitMode = 2;
    R::ShadowCascadeSet set;
    set.Compute();
    // A light straight up gains 0.001 in x and is normalised again, so the expected vector is
    // (0.001, 1, 0) divided by this length.
    const float n = std::sqrt(1.0f + 0.001f * 0.001f);
    EXPECT_NEAR(set.lightVector.x, 0.001f / n, 1e-7f);
    EXPECT_NEAR(set.lightVector.y, 1.0f / n, 1e-7f);
    const M::Matrix44 lv = R::MakeShadowLightView(set.requests[0].cameraPosition, set.requests[0].lightTravel);
    M::Vector along;
    lv.transformDirection(along, set.requests[0].lightTravel);
    // The tilted direction is still almost vertical, so this also checks that the light view stays
    // well defined there.
    EXPECT_NEAR(along.z, -1.0f, 1e-5f);
    EXPECT_TRUE(set.matrices[0].isFinite());
}

// An unknown mode is replaced inside Compute, but an unknown method handed straight to the fit
// ends the process. The empty pattern accepts whatever message is printed.
TEST(ShadowFits, AnUnknownFitMethodStopsTheProgram) {
    R::ShadowCascadeRequest q;
    q.fitMethod = 9;
    EXPECT_DEATH(R::FitShadowCascade(q), "");
}

namespace {

// The default distances equal the widened range of the second cascade.
struct BoxFitScene {
    M::Matrix44 view, projection, lightView;
    float nearZ = 9.9f, farZ = 25.5f, depthRange = 1000.0f;
};

BoxFitScene MakeScene(const M::Vector& eye, const M::Vector& target) {
    BoxFitScene s;
    s.view = LookAt(eye, target, M::Vector(0, 1, 0, 0));
    s.projection = Perspective(1.0f, 16.0f / 9.0f, 0.5f, 500.0f);
    M::Vector d;
    M::Vector(-0.3f, -0.8f, -0.5f, 0).normalize3(d);
    s.lightView = R::MakeShadowLightView(M::Vector(eye.x, eye.y, eye.z, 1), d);
    return s;
}

// Checks that the slice lies within the x and y sides and keeps its depth margins. Half the depth
// range, h, is added at both ends of the slice's light-space extent, so with an extent of 30 and h
// = 500 depth must stay between 500 / 1030 and 530 / 1030, about 0.485 to 0.515.
void ExpectSliceInsideBox(const BoxFitScene& s, const M::Matrix44& m) {
    const R::FrustumCorners world = R::MakeWorldSliceCorners(s.view, s.projection, s.nearZ, s.farZ);
    const R::FrustumCorners light = world.TransformProjectTo(s.lightView);
    const float extent = light.Max().z - light.Min().z, h = s.depthRange / 2;
    for (const M::Vector& p : world.p) {
        const M::Vector c = Projected(m, p);
        EXPECT_LE(std::fabs(c.x), 1.0f + 1e-5f);
        EXPECT_LE(std::fabs(c.y), 1.0f + 1e-5f);
        EXPECT_GE(c.z, h / (extent + 2 * h) - 1e-4f);
        EXPECT_LE(c.z, (extent + h) / (extent + 2 * h) + 1e-4f);
    }
}

}  // namespace

TEST(ShadowFits, BoxFitsHoldTheSliceWithDepthMargins) {
    const BoxFitScene s = MakeScene(M::Vector(5, 2, 1, 1), M::Vector(-20, 0, -30, 1));
    // Snapping moves the box, so the slice must still fit at each snap size as well as with
    // snapping off at 0.
    for (std::int32_t snap : {0, 256, 1024}) {
        SCOPED_TRACE(snap);
        const M::Matrix44 m = R::FitStableSphere(s.view, s.projection, s.lightView, s.nearZ, s.farZ, s.depthRange, snap);
        EXPECT_TRUE(m.isFinite());
        ExpectSliceInsideBox(s, m);
    }
    const M::Matrix44 aligned = R::FitViewAligned(s.view, s.projection, s.lightView, s.nearZ, s.farZ, s.depthRange);
    ExpectSliceInsideBox(s, aligned);
    // The box is tight: some corner reaches each side of x and y.
    const R::FrustumCorners world = R::MakeWorldSliceCorners(s.view, s.projection, s.nearZ, s.farZ);
    float maxX = 0, maxY = 0;
    for (const M::Vector& p : world.p) {
        const M::Vector c = Projected(aligned, p);
        maxX = std::max(maxX, std::fabs(c.x));
        maxY = std::max(maxY, std::fabs(c.y));
    }
    // Nothing may pass 1, as checked above, so a maximum of 1 means that a corner touches a side.
    // The sphere fit gets no such check.
    EXPECT_NEAR(maxX, 1.0f, 1e-4f);
    EXPECT_NEAR(maxY, 1.0f, 1e-4f);
}

TEST(ShadowFits, StableFitHoldsStillWithinASnapCellAndKeepsItsScaleWhenTurning) {
    const std::int32_t snap = 512;
    M::Vector d;
    M::Vector(-0.3f, -0.8f, -0.5f, 0).normalize3(d);
    const M::Matrix44 projection = Perspective(1.0f, 16.0f / 9.0f, 0.5f, 500.0f);
    // The light direction, distances and snap size stay fixed, so results differ only through the
    // eye and the viewing direction.
    const auto fit = [&](const M::Vector& eye, const M::Vector& forward) {
        const M::Matrix44 view = LookAt(eye, M::Vector(eye.x + forward.x, eye.y + forward.y, eye.z + forward.z, 1),
                                        M::Vector(0, 1, 0, 0));
        return R::FitStableSphere(view, projection, R::MakeShadowLightView(eye, d), 9.9f, 25.5f, 1000.0f, snap);
    };
    const M::Matrix44 a = fit(M::Vector(5, 2, 1, 1), M::Vector(0, 0, -1, 0));
    // Texel size 2r / snap of a ~30-unit sphere is ~0.1: a thousandth of a unit stays in the cell.
    const M::Matrix44 b = fit(M::Vector(5.001f, 2, 1.001f, 1), M::Vector(0, 0, -1, 0));
    // With row vectors, row 3 holds the translation, which is the part that snapping keeps still.
    EXPECT_NEAR(a[3].x, b[3].x, 1e-4f);
    EXPECT_NEAR(a[3].y, b[3].y, 1e-4f);
    // Moving several cells moves the map by whole snap texels: 2 / snap in clip units.
    const M::Matrix44 c = fit(M::Vector(8, 2, 1, 1), M::Vector(0, 0, -1, 0));
    // One snap texel is 2 / 512 = 0.00390625 in clip units, so the difference is turned into a
    // number of texels, which must be whole to within 0.02.
    const float steps = (c[3].x - a[3].x) / (2.0f / snap);
    EXPECT_NEAR(steps, std::round(steps), 2e-2f);
    // Zero is a whole number too, so this makes sure that the map really moved.
    EXPECT_NE(std::round(steps), 0.0f);
    // Turning in place keeps the radius, so the x and y scale stay.
    const M::Matrix44 turned = fit(M::Vector(5, 2, 1, 1), M::Vector(0.6f, -0.2f, 0.7f, 0));
    // Clip x is the dot product of a position with column 0, so the length of that column's first
    // three entries is the x scale, whatever the rotation. Column 1 does the same for y.
    const auto columnLength = [](const M::Matrix44& m, int j) {
        return std::sqrt(m[0][j] * m[0][j] + m[1][j] * m[1][j] + m[2][j] * m[2][j]);
    };
    EXPECT_NEAR(columnLength(a, 0), columnLength(turned, 0), 1e-5f);
    EXPECT_NEAR(columnLength(a, 1), columnLength(turned, 1), 1e-5f);
}

TEST(ShadowFits, LightSpacePerspectiveDepthIsLinearAndCentredOnTheSlice) {
    const M::Matrix44 projection = Perspective(1.0f, 16.0f / 9.0f, 0.5f, 500.0f);
    struct Case {
        M::Vector light;
        // True when the light runs almost along the view, here about 3 degrees off the -z
        // direction the camera faces. The fit then leaves out the perspective warp.
        bool uniform;
    } cases[] = {{M::Vector(-0.3f, -0.8f, -0.5f, 0), false}, {M::Vector(0.05f, 0.0f, -1.0f, 0), true}};
    for (const Case& c : cases) {
        const M::Matrix44 view = LookAt(M::Vector(3, 4, 5, 1), M::Vector(3, 4, -5, 1), M::Vector(0, 1, 0, 0));
        M::Vector d;
        c.light.normalize3(d);
        d.w = 1.0f;
        const float h = 40.0f;
        // The depth range passed is 2h = 80, so one unit along the light must change depth by 1 /
        // 80 = 0.0125.
        const M::Matrix44 m = R::FitLightSpacePerspective(view, projection, d, 9.9f, 25.5f, 2 * h);
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(m[i / 4][i % 4]));
        // Depth (before the divide) changes by 1/(2h) per unit travelled along the light.
        const M::Vector p(1, 2, -12, 1);
        const float z0 = Apply(m, p).z, z1 = Apply(m, M::Vector(p.x + d.x, p.y + d.y, p.z + d.z, 1)).z;
        EXPECT_NEAR(z1 - z0, 1.0f / (2 * h), 1e-4f);
        // The slice's depth extremes sit symmetrically about 0.5.
        M::Matrix44 pp, vp;
        // A projection whose own planes are 9.9 and 25.5 makes the whole frustum equal to the
        // slice, so its eight cube corners are the corners that were fitted.
        M::makePerspectiveDepth01(pp, 1.0f, 16.0f / 9.0f, 9.9f, 25.5f);
        pp.multiply(vp, view);
        const R::FrustumCorners body = R::FrustumCorners::MakeFromInverseViewProjection(vp);
        float lo = 1e9f, hi = -1e9f;
        for (const M::Vector& q : body.p) {
            lo = std::min(lo, Apply(m, q).z);
            hi = std::max(hi, Apply(m, q).z);
        }
        EXPECT_NEAR((lo + hi) / 2, 0.5f, 1e-3f);
        // x and y of the slice land in the unit square.
        for (const M::Vector& q : body.p) {
            const M::Vector clip = Projected(m, q);
            EXPECT_LE(std::fabs(clip.x), 1.0f + 1e-3f);
            EXPECT_LE(std::fabs(clip.y), 1.0f + 1e-3f);
        }
        // The uniform case has no perspective warp: w stays 1.
        if (c.uniform) {
            EXPECT_NEAR(Apply(m, p).w, 1.0f, 1e-5f);
        } else {
            // A w that differs from 1 shows that the warp is present, so the two cases cannot both
            // pass with the same kind of matrix.
            EXPECT_GT(std::fabs(Apply(m, p).w - 1.0f), 1e-3f);
        }
    }
}

namespace {

struct TrapezoidScene {
    M::Matrix44 view, projection, lightView;
    M::Vector travel;
};

TrapezoidScene MakeTrapezoidScene(const M::Vector& eye, const M::Vector& target, const M::Vector& travel) {
    TrapezoidScene s;
    s.view = LookAt(eye, target, M::Vector(0, 1, 0, 0));
    s.projection = Perspective(1.0f, 16.0f / 9.0f, 0.5f, 500.0f);
    travel.normalize3(s.travel);
    // A w of 0 marks this as a direction, which a matrix's translation leaves alone.
    s.travel.w = 0.0f;
    s.lightView = R::MakeShadowLightView(eye, s.travel);
    return s;
}

}  // namespace

TEST(TrapezoidFit, FocusFractionIsCappedAndFocusLiesOnTheAxis) {
    const TrapezoidScene s = MakeTrapezoidScene(M::Vector(1, 2, 3, 1), M::Vector(1, 2, -7, 1), M::Vector(1, -1, 0, 0));
    const R::TrapezoidSlice a = R::MakeTrapezoidSlice(s.projection, s.view, 0.7f, 10, 20);
    const R::TrapezoidSlice b = R::MakeTrapezoidSlice(s.projection, s.view, 0.49f, 10, 20);
    // Fractions of 0.7 and 0.49 give the same focus, so the larger one has been cut down.
    EXPECT_FLOAT_EQ(a.focus.z, b.focus.z);
    // The camera looks along -z from z = 3. The focus lies 10 * 0.49 + 10 = 14.9 ahead of it,
    // which puts it at z = -11.9.
    EXPECT_NEAR(a.focus.z, 3.0f - (10 * 0.49f + 10), 1e-4f);
    EXPECT_NEAR(a.focus.x, 1.0f, 1e-5f);
    // Distances not above 0 come from the projection's entries (OpenGL-form planes).
    const R::TrapezoidSlice planes = R::MakeTrapezoidSlice(s.projection, s.view, 0.2f, 0, -1);
    // For this projection, built with planes 0.5 and 500 and depth from 0 to 1, the formulas give
    // about 0.25 and 500. Those are the distances the corners must have.
    const float n = s.projection[3][2] / (s.projection[2][2] - 1), f = s.projection[3][2] / (s.projection[2][2] + 1);
    EXPECT_NEAR(planes.corners.p[0].z, 3.0f - n, 1e-3f);
    EXPECT_NEAR(planes.corners.p[4].z, 3.0f - f, 1e-2f * std::fabs(f));
}

TEST(TrapezoidFit, VanishingPointTestAndBasisChoice) {
    const M::Matrix44 p = Perspective(1.0f, 1.0f, 1, 100);
    const struct {
        M::Vector v;
        // The half-angle tangent is about 0.546, so a direction counts as on screen when its x and
        // y stay within that share of the size of z. The sign of z does not matter: (0.1, 0, 1)
        // passes. (1, 0, -0.5) has a ratio of 2 and fails. A direction with z = 0 has no finite
        // vanishing point and yet counts as on screen.
        bool onScreen;
    } cases[] = {{M::Vector(0, 0, -1, 0), true},  {M::Vector(0.1f, 0, 1, 0), true}, {M::Vector(1, 0, 0, 0), true},
                 {M::Vector(1, 0, -0.5f, 0), false}, {M::Vector(0, -1, 1, 0), false}};
    for (const auto& c : cases) EXPECT_EQ(R::IsVanishingPointOnScreen(p, c.v), c.onScreen) << c.v.x << "," << c.v.z;
    // Basis from world y for a shallow light, from world x for a steep one.
    M::Vector shallow, steep;
    // Normalised, the y parts are about -0.44 here and -0.94 for the steep light. Taking the world
    // axis farther from the light keeps the basis from collapsing.
    M::Vector(1, -0.5f, 0.2f, 0).normalize3(shallow);
    M::Vector(0.3f, -1, 0.2f, 0).normalize3(steep);
    const M::Matrix44 a = R::MakeTrapezoidLightBasis(R::MakeShadowLightView(M::Vector(0, 0, 0, 1), shallow));
    const M::Matrix44 b = R::MakeTrapezoidLightBasis(R::MakeShadowLightView(M::Vector(0, 0, 0, 1), steep));
    EXPECT_NEAR(Apply(a, M::Vector(0, 1, 0, 0)).x, 0.0f, 1e-6f);  // X is perpendicular to world y
    EXPECT_NEAR(Apply(b, M::Vector(1, 0, 0, 0)).x, 0.0f, 1e-6f);  // X is perpendicular to world x
    // z of the basis points back towards the light.
    EXPECT_NEAR(Apply(a, shallow).z, -1.0f, 1e-5f);
    EXPECT_NEAR(Apply(b, steep).z, -1.0f, 1e-5f);
}

TEST(TrapezoidFit, SliceFillsTheSquareWithTheFocusOnTheMiddleLine) {
    const struct {
        M::Vector eye, target, travel;
        float nearZ, farZ, focus;
    } cases[] = {
        {M::Vector(0, 2, 0, 1), M::Vector(0, 0, -10, 1), M::Vector(1, -1, 0.3f, 0), -0.1f, 10.5f, 0.2f},
        {M::Vector(5, 3, 1, 1), M::Vector(-4, 2, -8, 1), M::Vector(-0.2f, -0.6f, -0.7f, 0), 9.9f, 25.5f, 0.2f},
        {M::Vector(0, 10, 0, 1), M::Vector(3, 9, 10, 1), M::Vector(0.5f, -0.3f, -0.4f, 0), 2, 40, 0.45f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.farZ);
        const TrapezoidScene s = MakeTrapezoidScene(c.eye, c.target, c.travel);
        // Starts as the opposite of the expected answer, so the check proves that the fit wrote
        // it.
        bool used = false;
        const M::Matrix44 m =
            R::FitTrapezoid(s.lightView, s.view, s.projection, c.nearZ, c.farZ, c.focus, 1000.0f, 0, &used);
        ASSERT_TRUE(used);
        // Rebuilds the slice from the same inputs as the fit, which gives the corners and the
        // focus to test against.
        const R::TrapezoidSlice slice = R::MakeTrapezoidSlice(s.projection, s.view, c.focus, c.nearZ, c.farZ);
        float nearMin = 1e9f, farMax = -1e9f;
        for (int i = 0; i < 8; ++i) {
            const M::Vector q = Projected(m, slice.corners.p[i]);
            EXPECT_LE(std::fabs(q.x), 1.0f + 1e-3f) << i;
            EXPECT_LE(std::fabs(q.y), 1.0f + 1e-3f) << i;
            nearMin = std::min(nearMin, q.y);
            farMax = std::max(farMax, q.y);
        }
        // Together with the limits in the loop, this means that the slice spans the full height.
        // In x it only has to stay inside.
        EXPECT_NEAR(nearMin, -1.0f, 1e-3f);
        EXPECT_NEAR(farMax, 1.0f, 1e-3f);
        // In the second case the focus is 0.2 * 15.6 + 9.9 = 13.02 from the camera, only a fifth
        // of the way into the slice, yet it lands on the middle line. This is how the fit gives
        // more of the map to what is near.
        EXPECT_NEAR(Projected(m, slice.focus).y, 0.0f, 1e-3f);
        // Depth before the divide: linear in light-basis z, the slice centred on 0.5.
        float lo = 1e9f, hi = -1e9f;
        for (const M::Vector& q : slice.corners.p) lo = std::min(lo, Apply(m, q).z), hi = std::max(hi, Apply(m, q).z);
        EXPECT_NEAR((lo + hi) / 2, 0.5f, 1e-4f);
        // One unit from the focus towards the light. With a depth range of 1000, the step back
        // along the travel direction must add 0.001.
        const M::Vector back(slice.focus.x - s.travel.x, slice.focus.y - s.travel.y, slice.focus.z - s.travel.z, 1);
        EXPECT_NEAR(Apply(m, slice.focus).z - Apply(m, back).z, 1.0f / 1000.0f, 1e-5f);
        // The border scale of snap size 512 and a finite matrix without a map.
        const M::Matrix44 snapped =
            R::FitTrapezoid(s.lightView, s.view, s.projection, c.nearZ, c.farZ, c.focus, 1000.0f, 512);
        for (int i = 0; i < 4; ++i) {
            // The factor equals 1 - 2 / 512. It applies to the x and y columns while w is
            // unchanged, so after the divide the image shrinks about its centre and keeps its
            // shape.
            EXPECT_NEAR(snapped[i].x, m[i].x * 0.99609375f, 1e-5f);
            EXPECT_NEAR(snapped[i].y, m[i].y * 0.99609375f, 1e-5f);
            EXPECT_FLOAT_EQ(snapped[i].w, m[i].w);
        }
        EXPECT_TRUE(std::isfinite(m[3].x) && std::isfinite(m[3].y) && std::isfinite(m[3].w));
    }
}

TEST(TrapezoidFit, LightAlongTheViewTakesTheFallbackBox) {
    const TrapezoidScene s = MakeTrapezoidScene(M::Vector(0, 2, 0, 1), M::Vector(0, 1.5f, -10, 1),
                                                M::Vector(0.05f, -0.1f, -1, 0));
    // Starts true so that the false below must come from the fit. The light is only a few degrees
    // off the view direction, which puts its vanishing point on screen.
    bool used = true;
    const M::Matrix44 m = R::FitTrapezoid(s.lightView, s.view, s.projection, 9.9f, 25.5f, 0.2f, 1000.0f, 0, &used);
    EXPECT_FALSE(used);
    const R::TrapezoidSlice slice = R::MakeTrapezoidSlice(s.projection, s.view, 0.2f, 9.9f, 25.5f);
    float lo = 1e9f, hi = -1e9f;
    for (const M::Vector& p : slice.corners.p) {
        const M::Vector q = Projected(m, p);
        EXPECT_LE(std::fabs(q.x), 1.0f + 1e-4f);
        EXPECT_LE(std::fabs(q.y), 1.0f + 1e-4f);
        lo = std::min(lo, q.z), hi = std::max(hi, q.z);
    }
    // Our choice: the fallback's depth window is centred on the slice too.
    EXPECT_NEAR((lo + hi) / 2, 0.5f, 1e-4f);
}
