// The depth-of-field programs on the software device: the circle-of-confusion encoding through
// an 8-bit target, the gather's sharp and cross-zone cases, and the standard composite.
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>

#include <cmath>

#include "../Fixtures/ProgramRunner.h"

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace DepthOfFieldCode {
// Declared by hand, so name and namespace must match the definitions or the test will not link.
Alt::IHandle& DepthOfFieldVS();
Alt::IHandle& DF_Composite();
Alt::IHandle& DA_Encode();
Alt::IHandle& DA_Gather();
}  // namespace DepthOfFieldCode
}  // namespace Varn::Kiva::Engine::Dw::Renderer

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
using kiva_test::Float4;
using kiva_test::ProgramResult;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;
using kiva_test::RunProgram;

// Copies the program bytes out, so the run holds its own blob.
std::vector<std::uint8_t> Code(R::Alt::IHandle& handle) {
    const auto* bytes = static_cast<const std::uint8_t*>(handle.GetAddress());
    return std::vector<std::uint8_t>(bytes, bytes + handle.GetSize());
}

// Four floats make a single texel, so a sample gives the same colour whatever the coordinates.
RunnerTexture Flat(Float4 c, RunnerFormat format = RunnerFormat::kRGBA32F) {
    RunnerTexture t;
    t.format = format;
    t.texels = {c[0], c[1], c[2], c[3]};
    return t;
}

TEST(DepthOfFieldPrograms, TheCircleOfConfusionRoundTripsThroughEightBits) {
    // The pair 0.8 with strength 2.5 reaches 2.0 and must be held at 1. The values 0.001 and
    // 0.123456 fall between 8-bit steps, so they need the blend weight to survive.
    const struct {
        float c, strength;
        float decoded;
    } cases[] = {{0.3f, 1, 0.3f},   {-0.7f, 1, -0.7f},    {0.001f, 1, 0.001f}, {-0.5f, 1, -0.5f},
                 {0.0f, 1, 0.0f},   {1.0f, 1, 1.0f},      {0.8f, 2.5f, 1.0f}, {0.123456f, 1, 0.123456f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        ProgramRun run;
        run.pixelBlob = Code(R::DepthOfFieldCode::DA_Encode());
        // The 8-bit target does the rounding under test; a float target would hide any loss.
        run.target = RunnerFormat::kRGBA8;
        // The depth value has no effect, since both ramps below have a slope of 0.
        run.textures["s_depthSampler"] = Flat({1, 0, 0, 1});
        const float m = std::fabs(c.c);
        // A constant ramp gives the value: far for c >= 0, near for c < 0.
        run.uniforms["s_farFactor"] = {0, c.c >= 0 ? m : 0.0f, c.strength, 0};
        run.uniforms["s_nearFactor"] = {0, c.c < 0 ? m : 0.0f, 1, 0};
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        const Float4 e = r.Colour(1, 1);
        // Red and green hold neighbouring 8-bit steps and blue the weight between them. For
        // 0.123456, times 255 is 31.481: steps 31 and 32, weight stored as 123/255, decoded as
        // 0.1234602. The tolerance is one step of the weight, 1/65025.
        const float magnitude = e[0] + e[2] * (e[1] - e[0]);
        const float sign = e[3] - 0.5f;
        EXPECT_NEAR(magnitude, std::fabs(c.decoded), 1.0f / 65025.0f + 1e-6f);
        // 8 bits cannot hold 0.5 exactly (127/255 or 128/255), so zero is checked within one step,
        // while other values need only fall on the correct side.
        if (c.c == 0.0f)
            EXPECT_NEAR(e[3], 0.5f, 1.0f / 255.0f);
        else
            EXPECT_EQ(sign > 0, c.c > 0);
    }
}

// Circle of confusion texels for c = 0 and c = +-1, as the encoder writes them.
Float4 Coc(int sign) {
    // Decodes as 0 + 0 * (1/255) = 0, with alpha in the middle for no side.
    if (sign == 0) return {0, 1 / 255.0f, 0, 0.5f};
    // Decodes as 254/255 + 1 * (1/255) = 1; alpha 1 marks the far side and 0 the near side.
    return {254 / 255.0f, 1, 1, sign > 0 ? 1.0f : 0.0f};
}

// An 8 x 8 image, red at (4, 4) and blue elsewhere; the centre's circle centreSign, the
// others' aroundSign.
ProgramResult Gather(int centreSign, int aroundSign) {
    ProgramRun run;
    run.pixelBlob = Code(R::DepthOfFieldCode::DA_Gather());
    run.width = run.height = 8;
    run.target = RunnerFormat::kRGBA32F;
    RunnerTexture colour, coc;
    colour.width = colour.height = coc.width = coc.height = 8;
    colour.format = coc.format = RunnerFormat::kRGBA32F;
    // Clamping makes taps past the border repeat the edge texels, which carry the surrounding
    // colour and circle.
    colour.clamp = coc.clamp = true;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The odd texel is number 4 * 8 + 4 = 36, so blue in the result at (4, 4) can only
            // come from neighbouring taps.
            const bool centre = x == 4 && y == 4;
            const Float4 c = centre ? Float4{1, 0, 0, 1} : Float4{0, 0, 1, 1};
            const Float4 k = Coc(centre ? centreSign : aroundSign);
            colour.texels.insert(colour.texels.end(), c.begin(), c.end());
            coc.texels.insert(coc.texels.end(), k.begin(), k.end());
        }
    run.textures["s_colorSampler"] = colour;
    run.textures["s_cocSampler"] = coc;
    // One texel of the 8 x 8 image, a radius factor of 1.
    run.uniforms["s_textureSizeReciprocal"] = {1 / 8.0f, 1 / 8.0f, 0, 0};
    // This run supplies the vertex program too, so it needs real vertices, unlike the encode and
    // composite runs.
    run.vertexBlob = Code(R::DepthOfFieldCode::DepthOfFieldVS());
    float v[15];
    R::FilterPass::FullScreenTriangle(8, 8, v);
    for (int i = 0; i < 3; ++i) {
        // Each vertex is five floats, three of position then two of uv, split here into two
        // attributes padded to four components.
        run.attributes["position"].push_back(Float4{v[i * 5], v[i * 5 + 1], v[i * 5 + 2], 1});
        run.attributes["uv"].push_back(Float4{v[i * 5 + 3], v[i * 5 + 4], 0, 0});
    }
    return RunProgram(run);
}

TEST(DepthOfFieldPrograms, TheGatherKeepsSharpPixelsAndIgnoresTheOtherSide) {
    // A centre with a zero circle must stay pure red although all its neighbours are fully
    // blurred.
    const ProgramResult sharp = Gather(0, 1);
    ASSERT_TRUE(sharp.ok) << sharp.error;
    EXPECT_NEAR(sharp.Colour(4, 4)[0], 1.0f, 1e-5f);
    EXPECT_NEAR(sharp.Colour(4, 4)[2], 0.0f, 1e-5f);

    // Both circles are full size but on opposite sides, far centre and near surroundings, so only
    // the sign can keep the blue out.
    const ProgramResult across = Gather(1, -1);
    ASSERT_TRUE(across.ok) << across.error;
    EXPECT_NEAR(across.Colour(4, 4)[0], 1.0f, 1e-5f);
    EXPECT_NEAR(across.Colour(4, 4)[2], 0.0f, 1e-5f);

    // The control: taps on the same side do blend in.
    const ProgramResult same = Gather(1, 1);
    ASSERT_TRUE(same.ok) << same.error;
    EXPECT_LT(same.Colour(4, 4)[0], 0.9f);
    EXPECT_GT(same.Colour(4, 4)[2], 0.1f);
}

TEST(DepthOfFieldPrograms, TheStandardCompositeKeepsTheSharpZone) {
    // The ramp gives (20 - 25) / 170 = -0.03, held at 0, and (1000 - 25) / 170 = 5.7, held at 1,
    // so the two depths test the ends and not the blend between.
    for (float depth : {20.0f, 1000.0f}) {
        ProgramRun run;
        run.pixelBlob = Code(R::DepthOfFieldCode::DF_Composite());
        run.target = RunnerFormat::kRGBA32F;
        // Each image has its own primary colour, so the output channels show directly which one
        // was used.
        run.textures["s_colorSampler"] = Flat({1, 0, 0, 1});
        run.textures["s_lowBlurredSampler"] = Flat({0, 1, 0, 1});
        run.textures["s_highBlurredSampler"] = Flat({0, 0, 1, 0});
        run.textures["s_depthSampler"] = Flat({depth, 0, 0, 1});
        run.uniforms["s_farFactor"] = {1 / 170.0f, -25 / 170.0f, 1, 0};
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        const Float4 c = r.Colour(0, 0);
        if (depth < 25.0f) {
            EXPECT_NEAR(c[0], 1.0f, 1e-5f);  // the source
            EXPECT_NEAR(c[2], 0.0f, 1e-5f);
        } else {
            EXPECT_NEAR(c[0], 0.0f, 1e-5f);  // the strongly blurred image
            // The weakly blurred image must have faded out completely at full strength.
            EXPECT_NEAR(c[1], 0.0f, 1e-5f);
            EXPECT_NEAR(c[2], 1.0f, 1e-5f);
        }
    }
}

}  // namespace
