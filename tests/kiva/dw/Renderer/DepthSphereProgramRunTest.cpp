// The depth-sphere programs on the software device, with the filter's own constants: the
// line on the shell inside its band, the inside and outside grading with the smooth division,
// checked pixel by pixel against the same sums on the processor.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "../Fixtures/ProgramRunner.h"

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace DepthSphereCode {
// These declarations are written by hand, so their names and namespaces must match the linked
// definitions exactly. One vertex program serves three pixel programs, and the digit in DS_1 to
// DS_3 is the permutation index by which Run picks one.
Alt::IHandle& DepthSphereVS(); Alt::IHandle& DS_1(); Alt::IHandle& DS_2(); Alt::IHandle& DS_3();
}  // namespace DepthSphereCode
}  // namespace Varn::Kiva::Engine::Dw::Renderer

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Math = ::Varn::Kiva::Engine::Math;
using kiva_test::Float4;
using kiva_test::ProgramResult;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;
using kiva_test::RunProgram;
using Sphere = R::DepthSphereFilter;

// Copies the handle's GetSize() bytes into a vector of its own, so the blob given to the runner
// does not point into the handle's memory.
std::vector<std::uint8_t> Code(R::Alt::IHandle& handle) {
    const auto* bytes = static_cast<const std::uint8_t*>(handle.GetAddress());
    return std::vector<std::uint8_t>(bytes, bytes + handle.GetSize());
}

// The filter computes the constants itself; the runner draws on a device of its own, so the
// render interface makes none.
class DepthSpherePrograms : public ::testing::Test {
protected:
    void SetUp() override {
        ::plat::gpu::testing::reset();
        RI::Initialize();
        // With an identity view, world space is view space: a sphere at {0, 0, -10} lies 10 units
        // straight ahead of a camera that looks along -z.
        view.setIdentity();
        projection = Math::Matrix44{};
        // Both scales are 1, so at depth z the view spans -z to z across and up, whatever its
        // aspect. The distances in the tests rest on this: at depth 10 the leftmost pixel centre
        // of a 16-wide view is at x = -9.375.
        projection.row[0] = {1, 0, 0, 0};
        projection.row[1] = {0, 1, 0, 0};
        projection.row[2] = {0, 0, -1.002f, -1.0f};
        projection.row[3] = {0, 0, -0.2002f, 0};
    }
    void TearDown() override {
        RI::Finalize();
        ::plat::gpu::testing::reset();
    }

    using PixelFn = std::function<float(std::uint32_t, std::uint32_t)>;
    using ColourFn = std::function<Float4(std::uint32_t, std::uint32_t)>;

    // Both programs of the sphere's permutation over a w x h view with the given view-space
    // depth and colour per pixel.
    ProgramResult Run(const Sphere& s, std::uint32_t w, std::uint32_t h, const PixelFn& depth,
                      const ColourFn& colour) const {
        // The sphere must have its line or its division switched on: index 0 selects the null
        // entry of the table, which is dereferenced below.
        const std::int32_t index = s.PermutationIndex();
        R::Alt::IHandle* const pixel[] = {nullptr, &R::DepthSphereCode::DS_1(), &R::DepthSphereCode::DS_2(),
                                          &R::DepthSphereCode::DS_3()};
        ProgramRun run;
        run.vertexBlob = Code(R::DepthSphereCode::DepthSphereVS());
        run.pixelBlob = Code(*pixel[index]);
        run.target = RunnerFormat::kRGBA32F;
        run.width = w;
        run.height = h;
        // Three vertices of five floats each: x, y, z, u, v. The loop splits them into the two
        // attributes and gives the position a w of 1.
        float v[15];
        R::FilterPass::FullScreenTriangle(float(w), float(h), v);
        for (int i = 0; i < 3; ++i) {
            run.attributes["position"].push_back(Float4{v[i * 5], v[i * 5 + 1], v[i * 5 + 2], 1});
            run.attributes["uv"].push_back(Float4{v[i * 5 + 3], v[i * 5 + 4], 0, 0});
        }
        const Sphere::Constants c = s.ComputeConstants(view, projection, w, h);
        // A name is cut at its bracket, so the elements of an array, which have a handle each,
        // gather under one uniform in handle order; four matrix rows become 16 floats. Without a
        // bracket, find returns npos and substr keeps the whole name. The handles of one matrix
        // must therefore stay in row order.
        for (int k = 0; k < Sphere::kHandleCount; ++k) {
            std::string name = Sphere::kHandleNames[k];
            std::vector<float>& u = run.uniforms[name.substr(0, name.find('['))];
            u.insert(u.end(), c.values[k].v, c.values[k].v + 4);
        }
        run.uniforms["s_projectionReciprocal"].resize(4);  // named twice above, one value
        RunnerTexture d, t;
        d.width = t.width = w;
        d.height = t.height = h;
        d.format = RunnerFormat::kR32F;
        t.format = RunnerFormat::kRGBA32F;
        d.clamp = t.clamp = true;
        t.linear = true;
        // Texels go in row by row, x fastest, with four floats each even for the one-channel
        // depth.
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                d.texels.insert(d.texels.end(), {depth(x, y), 0, 0, 1});
                const Float4 k = colour(x, y);
                t.texels.insert(t.texels.end(), k.begin(), k.end());
            }
        run.textures["s_depthSampler"] = d;
        run.textures["s_colorSampler"] = t;
        return RunProgram(run);
    }

    // What the programs compute at pixel (x, y), on the processor.
    Float4 Expected(const Sphere& s, std::uint32_t w, std::uint32_t h, std::uint32_t x, std::uint32_t y, float z,
                    Float4 c) const {
        const Sphere::Constants k = s.ComputeConstants(view, projection, w, h);
        const R::Float4& pr = k.values[Sphere::kProjectionReciprocalVertex];
        const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
        // Rebuilds the view-space point from the pixel centre and its depth. The -2 is there
        // because v grows downwards and y upwards, and pr[2] is -1, which turns a positive depth
        // into a negative z. In a 5 x 5 view at depth 4, pixel (2, 2) has u = v = 0.5 and gives
        // (0, 0, -4).
        const float p[3] = {(u - 0.5f) * 2 * pr[0] * z, (v - 0.5f) * -2 * pr[1] * z, pr[2] * z};
        const R::Float4& centre = k.values[Sphere::kViewSpacePosition];
        const float d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
        const float r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        float out[3] = {c[0], c[1], c[2]};
        const auto smooth = [](float a) { return a * a * (3 - 2 * a); };
        const auto sat = [](float a) { return std::clamp(a, 0.0f, 1.0f); };
        if (s.DivisionActive()) {
            // The blend runs from 0 at radius - width to 1 at radius + width, so the width counts
            // on each side. With radius 5 and width 3, r = 2 gives 0, r = 5 gives 0.5 and r = 8
            // gives 1, before the smoothing.
            const float a = smooth(sat((r - k.values[Sphere::kDivisionRadius][0]) *
                                       k.values[Sphere::kDivisionWidthReciprocal][0] * 0.5f + 0.5f));
            for (int j = 0; j < 3; ++j) {
                // Multiplies the row vector (r, g, b, 1) by the matrix whose first row is handle
                // m; the row at m + 3 is the added offset. It reads the source colour c, not out,
                // so both gradings start from the ungraded pixel.
                const auto times = [&](int m) {
                    return c[0] * k.values[m][j] + c[1] * k.values[m + 1][j] + c[2] * k.values[m + 2][j] +
                           k.values[m + 3][j];
                };
                const float in = times(Sphere::kDivisionInnerColorMatrix0);
                out[j] = in + a * (times(Sphere::kDivisionOuterColorMatrix0) - in);
            }
        }
        // The line comes after the division because it is blended over the graded colour in out;
        // swapping the two blocks would grade the line as well.
        if (s.LineActive()) {
            const R::Float4& axis = k.values[Sphere::kViewSpaceDirection];
            // At the centre d has no direction and the division would be 0 / 0. A dot of 0 counts
            // such a point as lying in the middle of the band.
            const float dot = r > 0 ? (d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]) / r : 0.0f;
            // Falls linearly from 1 on the shell to 0 one width away: with radius 6 and width 2, r
            // = 5 gives 0.5. For width 0 the reciprocal is huge but finite, so r equal to the
            // radius still gives 0 times it, a ring of 1.
            const float ring =
                1 - sat(std::fabs(r - k.values[Sphere::kLineRadius][0]) * k.values[Sphere::kLineWidthReciprocal][0]);
            // The band is 1 where the direction is at right angles to the axis and 0 along it
            // either way; 60 degrees from the axis gives 2/3. The clamp matters because rounding
            // can push the dot just past 1, where acos returns NaN.
            const float band = 1 - std::fabs(std::acos(std::clamp(dot, -1.0f, 1.0f)) * 2 / 3.14159265f - 1);
            const float m = smooth(std::max(ring * band, 0.0f));
            const R::Float4& inner = k.values[Sphere::kLineInnerColor];
            const R::Float4& outer = k.values[Sphere::kLineOuterColor];
            for (int j = 0; j < 3; ++j) {
                // Colour and alpha move from outer to inner with m squared, while the coverage is
                // m itself, so the faint edges take the outer colour. At m = 0.5 the line is a
                // quarter inner and three quarters outer.
                const float line = outer[j] + m * m * (inner[j] - outer[j]);
                const float alpha = outer[3] + m * m * (inner[3] - outer[3]);
                out[j] += m * alpha * (line - out[j]);
            }
        }
        // Alpha is 1 whatever the source held, so ExpectImage also requires the programs to write
        // an opaque pixel.
        return {out[0], out[1], out[2], 1};
    }

    // Every pixel against Expected.
    void ExpectImage(const Sphere& s, std::uint32_t w, std::uint32_t h, const PixelFn& depth, const ColourFn& colour,
                     float tolerance) const {
        // A failed ASSERT_TRUE returns from this helper alone; the calling test carries on after
        // it.
        const ProgramResult r = Run(s, w, h, depth, colour);
        ASSERT_TRUE(r.ok) << r.error;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const Float4 want = Expected(s, w, h, x, y, depth(x, y), colour(x, y));
                const Float4 got = r.Colour(x, y);
                for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[j], want[j], tolerance) << x << "," << y << " " << j;
            }
    }

    // SetUp fills these before each test. Run and Expected derive their constants from the same
    // pair, so the comparison is about the programs' sums; the constants themselves are checked in
    // DepthSphereTest.cpp.
    Math::Matrix44 view, projection;
};

// A lambda cannot deduce its return type from a braced list; passing the list through Flat makes
// it a Float4.
Float4 Flat(Float4 c) { return c; }

TEST_F(DepthSpherePrograms, WidthZeroShowsTheLineOnlyWhereTheDistanceIsTheRadius) {
    Sphere s;
    s.lineWidth = 0.0f;  // s_lineWidthReciprocal 3.4028235e38
    s.lineRadius = 4.0f;
    s.direction = {0, 1, 0, 0};
    // The camera at the centre, a wall at depth 4: only the middle pixel of a 5 x 5 view is
    // exactly 4 away.
    const ProgramResult r = Run(s, 5, 5, [](auto, auto) { return 4.0f; }, [](auto, auto) { return Flat({0, 0, 1, 1}); });
    ASSERT_TRUE(r.ok) << r.error;
    for (std::uint32_t y = 0; y < 5; ++y)
        for (std::uint32_t x = 0; x < 5; ++x) {
            const Float4 c = r.Colour(x, y);
            const bool middle = x == 2 && y == 2;
            // The source is pure blue and the line white, so red tells whether the line is there
            // while blue is 1 either way. The nearest neighbours of the middle are about 4.31
            // away, and 0.31 times the huge reciprocal clamps the ring to 0.
            EXPECT_NEAR(c[0], middle ? 1.0f : 0.0f, 1e-3f) << x << "," << y;
            EXPECT_NEAR(c[2], 1.0f, 1e-3f) << x << "," << y;
            EXPECT_FLOAT_EQ(c[3], 1.0f);
        }
}

TEST_F(DepthSpherePrograms, TheLineLiesOnTheShellInsideItsBand) {
    Sphere s;
    s.position = {0, 0, -10, 0};
    s.direction = {1, 0, 0, 0};  // the band is the plane x = 0 through the centre
    s.lineRadius = 6.0f;
    s.lineWidth = 2.0f;
    s.lineInnerColor = {1, 1, 0, 1};
    s.lineOuterColor = {1, 0, 0, 0.5f};
    const auto depth = [](auto, auto) { return 10.0f; };
    // Red is 0 in the source, so red in the result comes from the line. Green and blue change with
    // x and y, which would expose a flipped or shifted lookup.
    const auto colour = [](std::uint32_t x, std::uint32_t y) { return Float4{0, 0.05f * x, 0.1f * y, 1}; };
    ExpectImage(s, 16, 16, depth, colour, 2e-3f);
    const ProgramResult r = Run(s, 16, 16, depth, colour);
    ASSERT_TRUE(r.ok) << r.error;
    // Two pixels the same distance from the centre, about 5.7: near the axis the band is
    // almost closed, across it the line shows.
    EXPECT_LT(r.Colour(12, 7)[0], 0.02f);
    // Here the offset from the centre is (-0.625, -5.625, 0): the ring is about 0.83 and the band
    // 0.93, which gives a red of about 0.76. Pixel (12, 7) has the same ring but a band of only
    // 0.07.
    EXPECT_GT(r.Colour(7, 12)[0], 0.6f);
    // Far from the shell, nothing.
    EXPECT_NEAR(r.Colour(7, 7)[0], 0.0f, 1e-6f);
}

TEST_F(DepthSpherePrograms, TheDivisionBlendsInsideAndOutsideSmoothly) {
    Sphere s;
    s.lineInnerColor.w = s.lineOuterColor.w = 0.0f;
    s.position = {0, 0, -10, 0};
    s.divisionRadius = 5.0f;
    s.divisionWidth = 3.0f;  // from inside at 2 to outside at 8
    s.outerGrade.y = -1.0f;  // grey outside
    s.innerGain = 0.5f;
    ASSERT_EQ(s.PermutationIndex(), 1);
    const auto depth = [](auto, auto) { return 10.0f; };
    const auto colour = [](auto, auto) { return Float4{0.6f, 0.3f, 0.1f, 1}; };
    ExpectImage(s, 16, 8, depth, colour, 2e-4f);
    const ProgramResult r = Run(s, 16, 8, depth, colour);
    ASSERT_TRUE(r.ok) << r.error;
    // The corner is outside (grey), the middle inside (gain 1.5).
    const float luma = 0.2126f * 0.6f + 0.7152f * 0.3f + 0.0722f * 0.1f;
    // At depth 10 this pixel is about 12.8 from the centre, past the outer end at 8; pixel (7, 3)
    // is about 1.4 away, short of the inner end at 2. Both are therefore clear of the blend.
    EXPECT_NEAR(r.Colour(0, 0)[0], luma, 2e-3f);
    EXPECT_NEAR(r.Colour(0, 0)[2], luma, 2e-3f);
    EXPECT_NEAR(r.Colour(7, 3)[0], 0.9f, 2e-3f);
}

TEST_F(DepthSpherePrograms, InsideGradingOfHueAndSaturation) {
    struct Case {
        const char* what;
        R::FilterVector grade;
        Float4 in, out;
    };
    const float luma = 0.2126f * 0.8f + 0.7152f * 0.4f + 0.0722f * 0.2f;
    const Case cases[] = {
        {"hue 120 turns red to green", {120, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}},
        {"saturation -1 is grey with Rec. 709 luma", {0, -1, 0, 0}, {0.8f, 0.4f, 0.2f, 1}, {luma, luma, luma, 1}},
    };
    for (const Case& c : cases) {
        Sphere s;
        s.lineInnerColor.w = s.lineOuterColor.w = 0.0f;
        s.divisionRadius = 1000.0f;  // every pixel inside
        // The outer side keeps its zero grading, so a pixel wrongly taken as outside would come
        // back unchanged and fail.
        s.innerGrade = c.grade;
        const ProgramResult r = Run(s, 4, 4, [](auto, auto) { return 10.0f; }, [&](auto, auto) { return c.in; });
        ASSERT_TRUE(r.ok) << r.error;
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 4; ++x)
                for (int j = 0; j < 4; ++j) EXPECT_NEAR(r.Colour(x, y)[j], c.out[j], 2e-3f) << c.what;
    }
}

TEST_F(DepthSpherePrograms, LineAndDivisionTogether) {
    Sphere s;
    s.position = {1, -0.5f, -8, 0};
    s.direction = {0, 0, 1, 0};
    s.lineRadius = 3.0f;
    s.lineWidth = 1.0f;
    s.lineOuterColor = {0, 1, 1, 0.25f};
    // The same radius and width as the line put the crest of the line on the midpoint of the
    // blend, so an error in the order or weight of either step shows up around r = 3. The sloping
    // depth below takes pixels through different distances.
    s.divisionRadius = 3.0f;
    s.divisionWidth = 1.0f;
    s.innerGrade = {60, 0.5f, 0, 0};
    s.outerContrast = 0.4f;
    s.outerChromaBlue = 0.05f;
    ASSERT_EQ(s.PermutationIndex(), 3);
    ExpectImage(
        s, 12, 12, [](std::uint32_t x, std::uint32_t) { return 6.0f + 0.5f * x; },
        [](std::uint32_t x, std::uint32_t y) { return Float4{0.08f * x, 0.5f, 0.08f * y, 1}; }, 2e-3f);
}

TEST_F(DepthSpherePrograms, APointAtTheCentreStaysFinite) {
    Sphere s;
    s.lineRadius = 0.0f;
    s.lineWidth = 0.5f;
    s.direction = {0, 1, 0, 0};
    // Depth 0 everywhere puts every pixel on the centre at the camera.
    const ProgramResult r = Run(s, 4, 4, [](auto, auto) { return 0.0f; }, [](auto, auto) { return Flat({0, 0, 0, 1}); });
    ASSERT_TRUE(r.ok) << r.error;
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x)
            for (int j = 0; j < 4; ++j) {
                EXPECT_TRUE(std::isfinite(r.Colour(x, y)[j])) << x << "," << y;
                EXPECT_NEAR(r.Colour(x, y)[j], 1.0f, 1e-3f) << x << "," << y;  // on the shell, in the band
            }
}

}  // namespace
