// The depth-sphere filter on the stand-in device: the permutation from the line and division
// switches, its constants and samplers, the division matrices, and its step of the chain.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = ::plat::gpu::testing;
using Sphere = R::DepthSphereFilter;

// Tests the filter through the calls it makes: the fixture creates a device and three render
// targets, and the helpers read the recorded journal back. No pixel values are checked here.
class DepthSphere : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        // The textures below need a device, and the device needs an initialised render interface,
        // so this order matters.
        RI::CreateDevice(0, 0);
        input = Target(RI::kFormatA8R8G8B8);
        spare = Target(RI::kFormatA8R8G8B8);
        depth = Target(RI::kFormatR32F);
    }
    void TearDown() override {
        // Textures go first, while the render interface is still up; the recorder is reset last,
        // so that nothing from this test carries over to the next.
        for (RI::Texture* t : {input, spare, depth}) RI::DestroyTexture(t);
        RI::Finalize();
        probe::reset();
    }
    // The default size is repeated as 1280, 720 where the draw test computes its expected
    // constants; change them together.
    static RI::Texture* Target(std::uint32_t format, std::uint32_t w = 1280, std::uint32_t h = 720) {
        return RI::CreateTexture2D(w, h, 1, RI::kUsageRenderTarget, format);
    }
    // Replays the journal and notes, for each draw, the surface last set as render target 0. The
    // result has one entry per draw, in order, so comparing it checks the number of draws too. A
    // draw with no target set since the journal was cleared gives null.
    static std::vector<const void*> DrawTargets() {
        std::vector<const void*> targets;
        const void* target = nullptr;
        for (const probe::Entry& e : probe::journal()) {
            if (e.op == probe::Op::SetRenderTarget && e.index == 0) target = e.object;
            if (e.op == probe::Op::DrawUser) targets.push_back(target);
        }
        return targets;
    }
    // The last value sent to each constant register of either stage.
    static std::map<std::uint32_t, std::vector<float>> Registers(probe::Op op) {
        // One entry may fill several registers: 16 floats sent at index 8 become registers 8 to
        // 11. Later entries overwrite earlier ones, and a tail of fewer than four floats is
        // skipped.
        std::map<std::uint32_t, std::vector<float>> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op)
                for (std::size_t i = 0; i + 4 <= e.floats.size(); i += 4)
                    out[e.index + std::uint32_t(i / 4)] = std::vector<float>(e.floats.begin() + i, e.floats.begin() + i + 4);
        return out;
    }
    // Made in SetUp and destroyed in TearDown; the filters and managers under test just point at
    // them.
    RI::Texture* input = nullptr;
    RI::Texture* spare = nullptr;
    RI::Texture* depth = nullptr;
};

// Either alpha alone keeps the line on, so both have to be 0 to take the 2 out of the permutation
// index.
void NoLine(Sphere& s) {
    s.lineInnerColor.w = 0.0f;
    s.lineOuterColor.w = 0.0f;
}

TEST_F(DepthSphere, ThePermutationIsTwiceTheLinePlusTheDivision) {
    struct Case {
        const char* what;
        std::function<void(Sphere&)> set;
        std::int32_t index;
    };
    const Case cases[] = {
        {"line alphas 0, grading 0", [](Sphere& s) { NoLine(s); }, 0},
        {"defaults: an opaque white line", [](Sphere&) {}, 2},
        {"only the outer line alpha", [](Sphere& s) { s.lineInnerColor.w = 0.0f; }, 2},
        {"inner hue", [](Sphere& s) { NoLine(s); s.innerGrade.x = 120.0f; }, 1},
        {"outer offset", [](Sphere& s) { NoLine(s); s.outerGrade.z = 0.1f; }, 1},
        {"a grade's w is not read", [](Sphere& s) { NoLine(s); s.innerGrade.w = 5.0f; }, 0},
        {"outer gain", [](Sphere& s) { NoLine(s); s.outerGain = -0.5f; }, 1},
        {"inner contrast", [](Sphere& s) { NoLine(s); s.innerContrast = 0.2f; }, 1},
        {"a chroma shift", [](Sphere& s) { NoLine(s); s.outerChromaRed = 0.05f; }, 1},
        {"line and saturation", [](Sphere& s) { s.innerGrade.y = -1.0f; }, 3},
    };
    // Each case starts from a new Sphere, so a setting from one row cannot switch on the division
    // or the line in the next.
    for (const Case& c : cases) {
        Sphere s;
        c.set(s);
        EXPECT_EQ(s.PermutationIndex(), c.index) << c.what;
    }
}

TEST_F(DepthSphere, EachDrawingPermutationHasItsProgramsHandlesAndStages) {
    Sphere s;
    // Index 0 has neither line nor division and so nothing to draw, which is why it has no
    // programs and the loop starts at 1.
    EXPECT_EQ(s.permutations[0].vertexShader, nullptr);
    EXPECT_EQ(s.permutations[0].pixelShader, nullptr);
    for (std::int32_t i = 1; i < Sphere::kPermutationCount; ++i) {
        const Sphere::Permutation& p = s.permutations[i];
        ASSERT_NE(p.vertexShader, nullptr) << i;
        ASSERT_NE(p.pixelShader, nullptr) << i;
        EXPECT_EQ(p.colorSampler, 0) << i;
        EXPECT_EQ(p.depthSampler, 1) << i;
        // A handle of 0 means the program has no such constant; other values are one more than the
        // index into the shader's constant table.
        EXPECT_NE(p.handles[Sphere::kProjectionReciprocalVertex], 0u) << i;
        EXPECT_NE(p.handles[Sphere::kViewSpacePosition], 0u) << i;
        EXPECT_NE(p.handles[Sphere::kScreenReciprocal], 0u) << i;
        // Bit 0 of the index is the division and bit 1 the line, so permutation 3 has both. A
        // constant must be present exactly when its feature is, hence the comparisons with a bool
        // below.
        const bool division = i & 1, line = i & 2;
        // The first and last row stand for each matrix. The casts are needed because a braced list
        // in a range-for must have a single type, and the row sums are already int.
        for (int h : {int(Sphere::kDivisionRadius), int(Sphere::kDivisionWidthReciprocal),
                      int(Sphere::kDivisionInnerColorMatrix0), Sphere::kDivisionInnerColorMatrix0 + 3,
                      int(Sphere::kDivisionOuterColorMatrix0), Sphere::kDivisionOuterColorMatrix0 + 3})
            EXPECT_EQ(p.handles[h] != 0, division) << i << " " << Sphere::kHandleNames[h];
        for (int h : {Sphere::kViewSpaceDirection, Sphere::kLineRadius, Sphere::kLineWidthReciprocal,
                      Sphere::kLineInnerColor, Sphere::kLineOuterColor})
            EXPECT_EQ(p.handles[h] != 0, line) << i << " " << Sphere::kHandleNames[h];
        // The view ray comes from the vertex program; the pixel program has no use for it.
        EXPECT_EQ(p.handles[Sphere::kProjectionReciprocal], 0u) << i;
    }
    // The matrix rows are consecutive registers.
    const Sphere::Permutation& p = s.permutations[3];
    // Turns a handle into its register, taking off the 1. It may be called just for handles that
    // are not 0, or the index would fall before the table.
    const auto reg = [&](int h) { return p.pixelShader->constants.entries[p.handles[h] - 1].registerIndex; };
    for (int row = 1; row < 4; ++row) {
        EXPECT_EQ(reg(Sphere::kDivisionInnerColorMatrix0 + row), reg(Sphere::kDivisionInnerColorMatrix0) + row);
        EXPECT_EQ(reg(Sphere::kDivisionOuterColorMatrix0 + row), reg(Sphere::kDivisionOuterColorMatrix0) + row);
    }
}

// A perspective projection in the engine's form (row vectors, w' = -z).
Math::Matrix44 Projection(float p00, float p11) {
    // The caller chooses the two scales, whose reciprocals ComputeConstants should return; with
    // 1.7 and 3 these are 1 / 1.7 and 1 / 3. The other rows stay the same for each test.
    Math::Matrix44 m{};
    m.row[0] = {p00, 0, 0, 0};
    m.row[1] = {0, p11, 0, 0};
    m.row[2] = {0, 0, -1.002f, -1.0f};
    m.row[3] = {0, 0, -0.2002f, 0};
    return m;
}

TEST_F(DepthSphere, ConstantsFromTheViewTheProjectionAndTheDepthTexture) {
    Sphere s;
    s.position = {10, 2, -3, 7};  // w is not read
    // The length of 3 is deliberate input: the constant must come out as a unit vector all the
    // same.
    s.direction = {0, 3, 0, 0};
    s.lineRadius = 4.0f;
    s.lineWidth = 0.0f;
    s.divisionRadius = 6.0f;
    s.divisionWidth = 0.25f;
    s.lineInnerColor = {1, 0.5f, 0.25f, 1};
    s.lineOuterColor = {0, 0, 1, 0.5f};
    // A view that turns 90 degrees about Y and moves the world by (1, 2, 3).
    Math::Matrix44 view;
    view.makeRotationY(1.5707964f);
    view.setTranslation({1, 2, 3, 1});
    const Sphere::Constants c = s.ComputeConstants(view, Projection(1.7f, 3.0f), 1280, 720);

    // The first two values scale a screen position to a view ray, and the -1 turns a positive
    // depth into a z in front of the camera. The vertex and pixel handles must carry the same four
    // values.
    const R::Float4& pr = c.values[Sphere::kProjectionReciprocalVertex];
    EXPECT_FLOAT_EQ(pr[0], 1.0f / 1.7f);
    EXPECT_FLOAT_EQ(pr[1], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(pr[2], -1.0f);
    EXPECT_FLOAT_EQ(pr[3], 1.0f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.values[Sphere::kProjectionReciprocal][k], pr[k]);

    Math::Vector expected;
    // The point is transformed with w = 1, so the translation counts. Had the filter used its own
    // w of 7, the translation would be taken seven times.
    view.transformPoint(expected, Math::Vector(10, 2, -3, 1));
    const R::Float4& position = c.values[Sphere::kViewSpacePosition];
    EXPECT_NEAR(position[0], expected.x, 1e-5f);
    EXPECT_NEAR(position[1], expected.y, 1e-5f);
    EXPECT_NEAR(position[2], expected.z, 1e-5f);
    EXPECT_FLOAT_EQ(position[3], 1.0f);
    // The axis turns with the view but not the translation, and comes out of length 1.
    Math::Vector axis;
    // A turn about Y leaves the Y axis where it is, so the expected axis is (0, 1, 0). If the
    // translation (1, 2, 3) leaked in, x and z would no longer be 0.
    view.transformDirection(axis, Math::Vector(0, 1, 0, 0));
    const R::Float4& d = c.values[Sphere::kViewSpaceDirection];
    EXPECT_NEAR(d[0], axis.x, 1e-6f);
    EXPECT_NEAR(d[1], axis.y, 1e-6f);
    EXPECT_NEAR(d[2], axis.z, 1e-6f);
    EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-6f);

    EXPECT_FLOAT_EQ(c.values[Sphere::kScreenReciprocal][0], 1.0f / 1280);
    EXPECT_FLOAT_EQ(c.values[Sphere::kScreenReciprocal][1], 1.0f / 720);
    // Single numbers are repeated in all four components, so a program may read whichever it
    // likes.
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(c.values[Sphere::kLineRadius][k], 4.0f);
        // The largest finite float replaces 1 / 0. Infinity would not do: on the shell the
        // distance is 0, and 0 times infinity is NaN, while 0 times this is 0. The width of 0.25
        // below gives a plain 4.
        EXPECT_EQ(c.values[Sphere::kLineWidthReciprocal][k], 3.4028235e38f);  // width 0
        EXPECT_FLOAT_EQ(c.values[Sphere::kDivisionRadius][k], 6.0f);
        EXPECT_FLOAT_EQ(c.values[Sphere::kDivisionWidthReciprocal][k], 4.0f);
    }
    EXPECT_FLOAT_EQ(c.values[Sphere::kLineInnerColor][2], 0.25f);
    EXPECT_FLOAT_EQ(c.values[Sphere::kLineOuterColor][3], 0.5f);
    // No active division: both matrices are the identity.
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k) {
            // The comparison is exact, unlike the tolerances of the grading test: a matrix that
            // had gone through the rounded YCbCr pair would be slightly off 1 and 0.
            EXPECT_EQ(c.values[Sphere::kDivisionInnerColorMatrix0 + row][k], row == k ? 1.0f : 0.0f);
            EXPECT_EQ(c.values[Sphere::kDivisionOuterColorMatrix0 + row][k], row == k ? 1.0f : 0.0f);
        }
}

TEST_F(DepthSphere, ReciprocalsAreRefinedAndAZeroAxisStaysFinite) {
    for (float x : {1.7f, 3.0f, -1.0f, 0.3f, 1e-3f, 123.456f}) {
        const float r = R::FilterPass::RefinedReciprocal(x);
        // The comparison is made in double, since a float reference would bring its own rounding.
        // The bound is relative, about one float epsilon, and fabs keeps it positive for x = -1.
        EXPECT_NEAR(double(r), 1.0 / double(x), std::fabs(1.0 / double(x)) * 1.2e-7) << x;
    }
    EXPECT_TRUE(std::isinf(R::FilterPass::RefinedReciprocal(0.0f)));  // no NaN from the refinement
    Sphere s;  // direction (0, 0, 0): no value yet
    Math::Matrix44 identity;
    identity.setIdentity();
    // Two degenerate inputs at once: a direction with no length, which must stay zero instead of
    // becoming NaN, and a 0 x 0 size, whose reciprocals must still be finite.
    const Sphere::Constants c = s.ComputeConstants(identity, Projection(1, 1), 0, 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c.values[Sphere::kViewSpaceDirection][k], 0.0f);
        EXPECT_TRUE(std::isfinite(c.values[Sphere::kScreenReciprocal][k]));
    }
}

// Takes the colour as a point with w = 1, so the offset row of the matrix takes part. Nothing is
// clamped, so results below 0 or above 1 come back as they are.
Math::Vector Times(const Math::Matrix44& m, float r, float g, float b) {
    Math::Vector out;
    m.transformPoint(out, Math::Vector(r, g, b, 1.0f));
    return out;
}

TEST_F(DepthSphere, DivisionMatricesGradeAsTheirParametersSay) {
    struct Case {
        const char* what;
        R::FilterVector grade;
        // Gain and contrast are amounts around 0, not factors: a gain of -0.5 multiplies by 0.5
        // and a gain of 1 by 2. A contrast of 0.5 doubles the distance from 0.5, so 0.25 becomes 0
        // and 0.75 becomes 1.
        float gain, contrast, cb, cr;
        float in[3], out[3];
        float tolerance;
    };
    // The Rec. 709 matrices hold four digits, so the round trip through them is close, not exact.
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0}, 0, 0, 0, 0, {0.3f, 0.6f, 0.9f}, {0.3f, 0.6f, 0.9f}, 1e-3f},
        {"hue 120 turns red to green", {120, 0, 0, 0}, 0, 0, 0, 0, {1, 0, 0}, {0, 1, 0}, 2e-3f},
        {"saturation -1 is Rec. 709 grey", {0, -1, 0, 0}, 0, 0, 0, 0, {0.8f, 0.4f, 0.2f},
         {0.47060f, 0.47060f, 0.47060f}, 1e-3f},
        {"offset", {0, 0, 0.25f, 0}, 0, 0, 0, 0, {0, 0.5f, 1}, {0.25f, 0.75f, 1.25f}, 1e-3f},
        {"gain -0.5 halves", {0, 0, 0, 0}, -0.5f, 0, 0, 0, {1, 0.5f, 0.2f}, {0.5f, 0.25f, 0.1f}, 1e-3f},
        {"contrast keeps mid-grey", {0, 0, 0, 0}, 0, 0.5f, 0, 0, {0.5f, 0.25f, 0.75f}, {0.5f, 0, 1}, 1e-3f},
        // Cb moves blue up (and green down); Cr moves red up.
        {"Cb shift", {0, 0, 0, 0}, 0, 0, 0.1f, 0, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f - 0.01873f, 0.68556f}, 1e-3f},
        {"Cr shift", {0, 0, 0, 0}, 0, 0, 0, 0.1f, {0.5f, 0.5f, 0.5f}, {0.65748f, 0.5f - 0.04681f, 0.5f}, 1e-3f},
        // The order: the offset comes before the gain, which comes before the contrast.
        {"offset, then gain, then contrast", {0, 0, 0.1f, 0}, 1.0f, 0.5f, 0, 0, {0.2f, 0.2f, 0.2f},
         {(0.3f * 2.0f) * 2.0f - 0.5f, (0.3f * 2.0f) * 2.0f - 0.5f, (0.3f * 2.0f) * 2.0f - 0.5f}, 1e-3f},
    };
    for (const Case& c : cases) {
        Math::Matrix44 m;
        // The last case fixes the order of the steps: 0.2 + 0.1 = 0.3, doubled by the gain to 0.6,
        // then 0.6 * 2 - 0.5 = 0.7 by the contrast. Gain before offset would end at 0.5, and
        // contrast before gain at 0.2.
        Sphere::DivisionMatrix(m, c.grade, c.gain, c.contrast, c.cb, c.cr);
        const Math::Vector v = Times(m, c.in[0], c.in[1], c.in[2]);
        EXPECT_NEAR(v.x, c.out[0], c.tolerance) << c.what;
        EXPECT_NEAR(v.y, c.out[1], c.tolerance) << c.what;
        EXPECT_NEAR(v.z, c.out[2], c.tolerance) << c.what;
        // A w other than 1 would mean that the grading had disturbed the last column, which an
        // affine colour matrix must leave alone.
        EXPECT_NEAR(v.w, 1.0f, 1e-6f) << c.what;
    }
}

TEST_F(DepthSphere, PermutationZeroReturnsFalseAndTouchesNothing) {
    Sphere s;
    NoLine(s);
    s.SetSource(input, depth);
    s.SetDestination(spare);
    // Cleared after the setup, so the empty journal below speaks for Draw alone. Source and
    // destination are valid, which leaves the permutation as the reason for the false result.
    probe::clearJournal();
    EXPECT_FALSE(s.Draw());
    EXPECT_TRUE(probe::journal().empty());
}

TEST_F(DepthSphere, ADrawUploadsItsConstantsAndBindsColourAndDepth) {
    // Draw takes no context argument, yet the uploads are expected to match this one's view and
    // projection. It has to be filled before the call and stay in scope through it.
    R::DrawContext context;
    context.SetView([] {
        Math::Matrix44 m;
        m.setIdentity();
        return m;
    }());
    context.SetProjection(Projection(1.7f, 3.0f));
    Sphere s;
    s.lineWidth = 0.0f;
    s.innerGrade.y = -1.0f;  // permutation 3
    s.SetSource(input, depth);
    s.SetDestination(spare);
    probe::clearJournal();
    ASSERT_TRUE(s.Draw());
    // Exactly one draw, into the destination; a second pass would add an entry and fail.
    EXPECT_EQ(DrawTargets(), std::vector<const void*>{spare->level0});

    const Sphere::Permutation& p = s.permutations[3];
    // Recomputes the constants by the same function, so this test is about each value reaching the
    // right register of the right stage.
    const Sphere::Constants c = s.ComputeConstants(context.view, context.projection, 1280, 720);
    const auto pixel = Registers(probe::Op::SetPixelShaderConstant);
    const auto vertex = Registers(probe::Op::SetVertexShaderConstant);
    const auto sent = [&](const std::map<std::uint32_t, std::vector<float>>& regs, const auto* shader, int h) {
        // A register that was not written gives an empty vector, which differs from the four
        // expected floats and fails cleanly instead of reading past the end of the map.
        const auto at = regs.find(shader->constants.entries[p.handles[h] - 1].registerIndex);
        return at == regs.end() ? std::vector<float>{} : at->second;
    };
    const auto values = [&](int h) { return std::vector<float>(c.values[h].v, c.values[h].v + 4); };
    EXPECT_EQ(sent(vertex, p.vertexShader, Sphere::kProjectionReciprocalVertex),
              values(Sphere::kProjectionReciprocalVertex));
    // Goes through the pixel program's handles, which takes for granted that the vertex handle
    // comes before kViewSpacePosition in the enum. The skipped handle is 0 here, and sent would
    // look up entry 0 - 1 for it.
    for (int h = Sphere::kViewSpacePosition; h < Sphere::kHandleCount; ++h) {
        if (h == Sphere::kProjectionReciprocal) continue;  // the pixel program lacks it
        EXPECT_EQ(sent(pixel, p.pixelShader, h), values(h)) << Sphere::kHandleNames[h];
    }
    EXPECT_EQ(sent(pixel, p.pixelShader, Sphere::kLineWidthReciprocal),
              (std::vector<float>{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f}));

    // Colour at stage 0 (clamp, clamp, wrap; linear, linear, point), depth at 1 (all point).
    std::map<std::uint32_t, const void*> bound;
    std::map<std::uint32_t, std::map<std::uint32_t, std::uint32_t>> states;
    for (const probe::Entry& e : probe::journal()) {
        // Assignment keeps the last value for each stage, which is the state a draw sees if
        // nothing is set after it.
        if (e.op == probe::Op::SetTexture) bound[e.index] = e.object;
        if (e.op == probe::Op::SetSamplerState) states[e.index][e.type] = e.value;
    }
    EXPECT_EQ(bound[0], input->texture);
    EXPECT_EQ(bound[1], depth->texture);
    // The three arrays run in parallel: types 1 to 3 are the addressing modes and 5 to 7 the
    // filters. Depth needs point filtering because a blend of two depths is a distance at which
    // neither surface lies, and the sphere would be tested against it.
    const std::uint32_t colour[] = {3, 3, 1, 2, 2, 1}, depthStates[] = {3, 3, 1, 1, 1, 1};
    const std::uint32_t types[] = {1, 2, 3, 5, 6, 7};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(states[0][types[k]], colour[k]) << types[k];
        EXPECT_EQ(states[1][types[k]], depthStates[k]) << types[k];
    }
}

TEST_F(DepthSphere, NothingToShowDrawsNothingEvenWhenEnabled) {
    R::ScreenFilterManager m;
    m.SetSpareTarget(spare);
    m.SetSceneDepthTarget(depth);
    m.SetDepthSphereEnabled(true);
    // The colours stay white and just the alphas are 0, which is enough to switch the line off.
    // The manager's flag alone does not make the sphere draw.
    m.SetDepthSphereLineInnerColor(R::FilterVector{1, 1, 1, 0});
    m.SetDepthSphereLineOuterColor(R::FilterVector{1, 1, 1, 0});
    probe::clearJournal();
    EXPECT_EQ(m.DepthSphere().PermutationIndex(), 0);
    // The chain goes on as without the sphere: uber into the spare, anti-alias back.
    EXPECT_EQ(m.Apply(input), input);
    // Two draws bring the image back to where it began, so Apply returns the input. A sphere step
    // that drew nothing but still swapped the targets would reverse this order.
    EXPECT_EQ(DrawTargets(), (std::vector<const void*>{spare->level0, input->level0}));
}

TEST_F(DepthSphere, TheChainDrawsTheSphereIntoTheSpareAndSwaps) {
    R::ScreenFilterManager m;
    m.SetSpareTarget(spare);
    m.SetSceneDepthTarget(depth);
    m.SetDepthSphereEnabled(true);  // the default line is opaque white
    probe::clearJournal();
    // Sphere into the spare, uber back into the input, anti-alias into the spare.
    EXPECT_EQ(m.Apply(input), spare);
    EXPECT_EQ(DrawTargets(), (std::vector<const void*>{spare->level0, input->level0, spare->level0}));
    // The sphere's own pointers show the step's wiring: it reads the chain's current colour and
    // the scene depth, and writes to the other target, so it does not read and write one texture.
    EXPECT_EQ(m.DepthSphere().colorSource, input);
    EXPECT_EQ(m.DepthSphere().depthTexture, depth);
    EXPECT_EQ(m.DepthSphere().destination, spare);
}

TEST(ContrastMatrix, AnAmountOfOneOrMoreTakesTheSteepestFiniteContrast) {
    Math::Matrix44 at, above, steepest;
    // Contrast 0.5 has a slope of 2, and the slope grows without limit towards 1. Amounts of 1 and
    // 3 must therefore give exactly the matrix of kMaxContrast, element by element.
    RI::MakeContrastMatrix(at, 1.0f);
    RI::MakeContrastMatrix(above, 3.0f);
    RI::MakeContrastMatrix(steepest, RI::kMaxContrast);
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(std::isfinite(at.row[row][k]));
            EXPECT_EQ(at.row[row][k], steepest.row[row][k]);
            EXPECT_EQ(above.row[row][k], steepest.row[row][k]);
        }
    EXPECT_FLOAT_EQ(at.row[0].x, 256.0f);
    // Mid-grey stays, one 8-bit level either side goes to the ends, order is kept.
    EXPECT_NEAR(Times(at, 0.5f, 0.5f, 0.5f).x, 0.5f, 1e-4f);
    // With slope 256 the output is 256x - 127.5. One level below the middle gives about -0.50 and
    // one above about 1.50, so both reach the ends once clamped. Only x is read, so the zeros in
    // the other channels do not matter.
    EXPECT_LE(Times(at, 0.5f - 1.0f / 255, 0, 0).x, 0.0f);
    EXPECT_GE(Times(at, 0.5f + 1.0f / 255, 0, 0).x, 1.0f);
    // The values are unclamped, about -2.06 and 3.06, so the strict comparison can still tell them
    // apart.
    EXPECT_LT(Times(at, 0.49f, 0, 0).x, Times(at, 0.51f, 0, 0).x);
}

TEST(ColorMatrices, YCbCrRoundTripAndChannelTranslation) {
    Math::Matrix44 y, back, t;
    RI::MakeRgbToYCbCrMatrix(y);
    RI::MakeYCbCrToRgbMatrix(back);
    // Pure red picks out a single set of coefficients: its share of luma, then its Cb and its Cr.
    const Math::Vector ycc = Times(y, 1, 0, 0);
    EXPECT_FLOAT_EQ(ycc.x, 0.2126f);
    EXPECT_FLOAT_EQ(ycc.y, -0.1146f);
    EXPECT_FLOAT_EQ(ycc.z, 0.5f);
    Math::Matrix44 both;
    back.multiply(both, y);  // y, then back
    // A mixed colour uses each coefficient. White and black have no chroma, so they show whether
    // luma alone survives the trip. The tolerance of 1e-3 allows for coefficients rounded to four
    // digits.
    const float colours[][3] = {{0.2f, 0.5f, 0.9f}, {1, 1, 1}, {0, 0, 0}};
    for (const float* c : colours) {
        const Math::Vector v = Times(both, c[0], c[1], c[2]);
        EXPECT_NEAR(v.x, c[0], 1e-3f);
        EXPECT_NEAR(v.y, c[1], 1e-3f);
        EXPECT_NEAR(v.z, c[2], 1e-3f);
    }
    // Each channel has its own amount, one of them negative, so a swapped channel or a lost sign
    // would show: 0.5 becomes 0.6, 0.3 and 0.8.
    RI::MakeColorTranslationMatrix(t, 0.1f, -0.2f, 0.3f);
    const Math::Vector v = Times(t, 0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.3f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
}

}  // namespace
