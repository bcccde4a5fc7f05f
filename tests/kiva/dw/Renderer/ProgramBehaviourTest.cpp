// What the renderer's built-in programs compute, run on the software device: the shadow-map
// and depth members' alpha, clip and dither tests, the fade of the depth members, and the
// transform programs' decoding, skinning, depth and texture coordinates.
#include <Kiva/Engine/Dw/Renderer/TransformShader.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>

#include "../Fixtures/ProgramRunner.h"

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
// The programs vireo-shaders compiles into the library at build time.
namespace ShadowCode {
// clang-format off
Alt::IHandle& SM_0(); Alt::IHandle& SM_1(); Alt::IHandle& SM_2(); Alt::IHandle& SM_3(); Alt::IHandle& SM_4();
Alt::IHandle& SM_5(); Alt::IHandle& SM_6(); Alt::IHandle& SM_7(); Alt::IHandle& SM_8(); Alt::IHandle& SM_9();
Alt::IHandle& SM_10(); Alt::IHandle& SM_11(); Alt::IHandle& SM_12(); Alt::IHandle& SM_13(); Alt::IHandle& SM_14();
Alt::IHandle& SM_15(); Alt::IHandle& SM_16(); Alt::IHandle& SM_17(); Alt::IHandle& SM_18(); Alt::IHandle& SM_19();
Alt::IHandle& SM_20(); Alt::IHandle& SM_21(); Alt::IHandle& SM_22(); Alt::IHandle& SM_23(); Alt::IHandle& SM_24();
Alt::IHandle& SM_25(); Alt::IHandle& SM_26(); Alt::IHandle& SM_27(); Alt::IHandle& SM_28(); Alt::IHandle& SM_29();
Alt::IHandle& SM_30(); Alt::IHandle& SM_31();
Alt::IHandle& DP_0(); Alt::IHandle& DP_1(); Alt::IHandle& DP_2(); Alt::IHandle& DP_3(); Alt::IHandle& DP_4();
Alt::IHandle& DP_5(); Alt::IHandle& DP_6(); Alt::IHandle& DP_7(); Alt::IHandle& DP_8(); Alt::IHandle& DP_9();
Alt::IHandle& DP_10(); Alt::IHandle& DP_11(); Alt::IHandle& DP_12(); Alt::IHandle& DP_13(); Alt::IHandle& DP_14();
Alt::IHandle& DP_15();
// clang-format on
}  // namespace ShadowCode
}  // namespace Varn::Kiva::Engine::Dw::Renderer

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
using kiva_test::Float4;
using kiva_test::ProgramResult;
using kiva_test::ProgramRun;
using kiva_test::RunnerTexture;
using kiva_test::RunProgram;

std::vector<std::uint8_t> Code(R::Alt::IHandle& handle) {
    const auto* bytes = static_cast<const std::uint8_t*>(handle.GetAddress());
    return std::vector<std::uint8_t>(bytes, bytes + handle.GetSize());
}

using Member = R::Alt::IHandle& (*)();
// clang-format off
const Member kShadowMembers[32] = {
    R::ShadowCode::SM_0,  R::ShadowCode::SM_1,  R::ShadowCode::SM_2,  R::ShadowCode::SM_3,  R::ShadowCode::SM_4,
    R::ShadowCode::SM_5,  R::ShadowCode::SM_6,  R::ShadowCode::SM_7,  R::ShadowCode::SM_8,  R::ShadowCode::SM_9,
    R::ShadowCode::SM_10, R::ShadowCode::SM_11, R::ShadowCode::SM_12, R::ShadowCode::SM_13, R::ShadowCode::SM_14,
    R::ShadowCode::SM_15, R::ShadowCode::SM_16, R::ShadowCode::SM_17, R::ShadowCode::SM_18, R::ShadowCode::SM_19,
    R::ShadowCode::SM_20, R::ShadowCode::SM_21, R::ShadowCode::SM_22, R::ShadowCode::SM_23, R::ShadowCode::SM_24,
    R::ShadowCode::SM_25, R::ShadowCode::SM_26, R::ShadowCode::SM_27, R::ShadowCode::SM_28, R::ShadowCode::SM_29,
    R::ShadowCode::SM_30, R::ShadowCode::SM_31};
const Member kDepthMembers[16] = {
    R::ShadowCode::DP_0,  R::ShadowCode::DP_1,  R::ShadowCode::DP_2,  R::ShadowCode::DP_3,  R::ShadowCode::DP_4,
    R::ShadowCode::DP_5,  R::ShadowCode::DP_6,  R::ShadowCode::DP_7,  R::ShadowCode::DP_8,  R::ShadowCode::DP_9,
    R::ShadowCode::DP_10, R::ShadowCode::DP_11, R::ShadowCode::DP_12, R::ShadowCode::DP_13, R::ShadowCode::DP_14,
    R::ShadowCode::DP_15};
// clang-format on

RunnerTexture Flat(float alpha) {
    RunnerTexture t;
    t.texels = {1, 1, 1, alpha};
    return t;
}

// A pixel program over the full-screen triangle with one texture coordinate set 0 (xy
// diffuse coordinates, z shadow depth, w view depth) for every pixel.
ProgramRun PixelRun(R::Alt::IHandle& program, const Float4& uv) {
    ProgramRun run;
    run.pixelBlob = Code(program);
    run.attributes["uv0"] = {uv, uv, uv};
    run.target = kiva_test::RunnerFormat::kRGBA32F;
    run.clearColour = {0.5f, 0.5f, 0.5f, 0.5f};
    run.clearDepth = 0.0f;
    run.uniforms["zBias"] = {0.0f};
    run.uniforms["colorScale"] = {1, 1, 1, 1};
    run.uniforms["ditherSize"] = {0.25f, 0.25f, 0.25f, 0.25f};
    run.uniforms["channelMask"] = {0, 0, 0, 1};
    run.textures["ditherTexture"] = Flat(0.5f);
    run.textures["diffuseSampler"] = Flat(1.0f);
    return run;
}

TEST(ShadowMapPrograms, ClipMembersWriteFarOrDiscardBelowClipAlpha) {
    const Float4 uv{0.5f, 0.5f, 0.3f, 0.0f};
    const struct {
        int member;
        float alpha;
        std::uint64_t discards;
        float value;  // colour and depth written (-1: none)
    } cases[] = {
        {5, 0.2f, 0, 1.0f},     // Z+C below clipAlpha: far, colour 1
        {5, 0.8f, 0, 0.3002f},  // Z+C above: the shadow depth plus bias
        {4, 0.2f, 16, -1.0f},   // C below: discarded
        {4, 0.8f, 0, 0.0f},     // C above: drawn
        {1, 0.2f, 0, 0.3002f},  // Z alone never tests alpha
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "member " << c.member << " alpha " << c.alpha);
        ProgramRun run = PixelRun(kShadowMembers[c.member](), uv);
        run.uniforms["alphaValue"] = {c.alpha};
        run.uniforms["clipAlpha"] = {0.5f};
        run.uniforms["zBias"] = {0.0002f};
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.covered, 16u);
        EXPECT_EQ(r.discards(), c.discards);
        if (c.value < 0) {
            EXPECT_EQ(r.Colour(1, 1)[0], 0.5f);  // the clear colour stays
            EXPECT_EQ(r.Depth(1, 1), 0.0f);
            continue;
        }
        EXPECT_NEAR(r.Colour(1, 1)[0], c.value, 1e-6f);
        if (c.member & 1) {
            EXPECT_NEAR(r.Depth(2, 3), c.value, 1e-6f);
        }
    }
}

TEST(ShadowMapPrograms, DitherTestsOpacityAloneWithClipAndAlphaTimesOpacityWithout) {
    const struct {
        int member;
        float alpha, opacity, threshold;
        std::uint64_t discards;
    } cases[] = {
        {6, 0.6f, 0.7f, 0.5f, 0},   // C+D: opacity 0.7 against 0.5
        {2, 0.6f, 0.7f, 0.5f, 16},  // D: 0.42 against 0.5
        {2, 0.9f, 0.7f, 0.5f, 0},   // D: 0.63
        {6, 0.9f, 0.4f, 0.5f, 16},  // C+D: 0.4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "member " << c.member);
        ProgramRun run = PixelRun(kShadowMembers[c.member](), {0.5f, 0.5f, 0.3f, 0.0f});
        run.uniforms["alphaValue"] = {c.alpha};
        run.uniforms["clipAlpha"] = {0.1f};
        run.uniforms["colorScale"] = {1, 1, 1, c.opacity};
        run.textures["ditherTexture"] = Flat(c.threshold);
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.discards(), c.discards);
    }
}

TEST(ShadowMapPrograms, TheDitherTexelIsThePixelsOwn) {
    // Thresholds 0..15 / 16 across a 4 x 4 texture: a value of 0.5 keeps exactly the pixels
    // whose own texel is at most 0.5. A half-pixel slip would pick a neighbour's texel.
    RunnerTexture dither;
    dither.width = dither.height = 4;
    dither.format = kiva_test::RunnerFormat::kRGBA32F;  // 8 bits would move the 0.5 texel to 128 / 255
    for (int i = 0; i < 16; ++i) {
        const float t = float((i * 7) % 16) / 16.0f;
        dither.texels.insert(dither.texels.end(), {0, 0, 0, t});
    }
    ProgramRun run = PixelRun(R::ShadowCode::SM_2(), {0.5f, 0.5f, 0.3f, 0.0f});
    run.uniforms["alphaValue"] = {0.5f};
    run.textures["ditherTexture"] = dither;
    const ProgramResult r = RunProgram(run);
    ASSERT_TRUE(r.ok) << r.error;
    std::uint64_t expectedDiscards = 0;
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            const float t = dither.texels[(y * 4 + x) * 4 + 3];
            const bool kept = 0.5f - t >= 0.0f;
            expectedDiscards += kept ? 0 : 1;
            EXPECT_EQ(r.Colour(x, y)[0], kept ? 0.0f : 0.5f) << x << "," << y;
        }
    EXPECT_EQ(r.discards(), expectedDiscards);
}

TEST(ShadowMapPrograms, AnFMemberDrawsWhatItsTwinDraws) {
    // Varied thresholds and a textured alpha, so the tests of each member pass in places.
    RunnerTexture dither, diffuse;
    dither.width = dither.height = diffuse.width = diffuse.height = 4;
    for (int i = 0; i < 16; ++i) {
        dither.texels.insert(dither.texels.end(), {0, 0, 0, float((i * 5) % 16) / 16.0f});
        diffuse.texels.insert(diffuse.texels.end(), {float(i % 3) / 2.0f, 0, 0, float((i * 3) % 16) / 15.0f});
    }
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(testing::Message() << "member " << n);
        ProgramResult results[2];
        for (int f = 0; f < 2; ++f) {
            ProgramRun run = PixelRun(kShadowMembers[n + 16 * f](), {0.1f, 0.1f, 0.4f, 70.0f});
            // Diffuse coordinates across the target: each pixel reads its own texel.
            run.attributes["position"] = {{-1, -1, 0, 1}, {-1, 3, 0, 1}, {3, -1, 0, 1}};
            run.attributes["uv0"] = {{0, 1, 0.4f, 70}, {0, -1, 0.4f, 70}, {2, 1, 0.4f, 70}};
            run.uniforms["alphaValue"] = {0.6f};
            run.uniforms["clipAlpha"] = {0.45f};
            run.uniforms["colorScale"] = {1, 1, 1, 0.8f};
            run.uniforms["fadeFactor"] = {-0.0625f, 5, 0, 0};
            run.uniforms["zBias"] = {0.01f};
            run.textures["ditherTexture"] = dither;
            run.textures["diffuseSampler"] = diffuse;
            results[f] = RunProgram(run);
            ASSERT_TRUE(results[f].ok) << results[f].error;
        }
        EXPECT_EQ(results[0].colour, results[1].colour);
        EXPECT_EQ(results[0].depth, results[1].depth);
        EXPECT_EQ(results[0].discards(), results[1].discards());
    }
}

TEST(DepthPrograms, AnFMemberFadesTheTestedValueBetween64And80) {
    // Fade end 80, start ratio 0.8: at view depth 72 the tested value halves.
    const struct {
        Member member;
        float threshold;
        std::uint64_t discards;
    } cases[] = {
        {R::ShadowCode::DP_9, 0.4f, 0},   // 0.5 passes 0.4
        {R::ShadowCode::DP_9, 0.6f, 16},  // 0.5 fails 0.6
        {R::ShadowCode::DP_1, 0.6f, 0},   // no fade: 1.0
    };
    for (const auto& c : cases) {
        ProgramRun run = PixelRun(c.member(), {0.5f, 0.5f, 0.0f, 72.0f});
        run.uniforms["alphaValue"] = {1.0f};
        run.uniforms["fadeFactor"] = {-0.0625f, 5, 0, 0};
        run.textures["ditherTexture"] = Flat(c.threshold);
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.discards(), c.discards);
        // A depth member writes the view depth.
        if (!c.discards) {
            EXPECT_EQ(r.Colour(0, 0)[0], 72.0f);
        }
    }
}

TEST(DepthPrograms, EveryMemberWritesTheViewDepthWhereItsTestsPass) {
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(testing::Message() << "member " << n);
        ProgramRun run = PixelRun(kDepthMembers[n](), {0.5f, 0.5f, 0.0f, 40.0f});
        run.uniforms["alphaValue"] = {1.0f};
        run.uniforms["clipAlpha"] = {0.5f};
        run.uniforms["fadeFactor"] = {-0.0625f, 5, 0, 0};  // 1 or more before depth 64
        run.textures["ditherTexture"] = Flat(0.0f);
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.covered, 16u);
        EXPECT_EQ(r.discards(), 0u);
        EXPECT_EQ(r.Colour(3, 0)[0], 40.0f);
    }
}

// ---- Transform programs ----

// A perspective projection (row vectors, Direct3D depth 0..1, near 1, far 100) and an
// identity view; decoded positions lie at z = -5, in front of the camera.
ProgramRun TransformRun(R::Alt::IHandle& program) {
    ProgramRun run;
    run.vertexBlob = Code(program);
    run.target = kiva_test::RunnerFormat::kRGBA32F;
    const float n = 1.0f, f = 100.0f;
    run.uniforms["localProjectionMatrix"] = {
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (n - f), -1, 0, 0, n * f / (n - f), 0};
    run.uniforms["localViewMatrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Stored positions 0..1 decode to (-5, -5, -5) .. (15, 15, -5): the whole target.
    run.uniforms["ModelBBoxScale"] = {20, 20, 1, 0};
    run.uniforms["ModelBBoxOffSet"] = {-5, -5, -5, 0};
    run.attributes["i.position"] = {{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}};
    run.attributes["i.uv0"] = {{0.25f, 0.125f, 0, 0}, {0.25f, 0.125f, 0, 0}, {0.25f, 0.125f, 0, 0}};
    return run;
}

TEST(TransformPrograms, DecodePositionsAndWriteDepthAndFlippedCoordinates) {
    const ProgramResult r = RunProgram(TransformRun(R::TransformShader().Program(1)));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.covered, 16u);
    // Depth pass: (u, 1 - v, 0, view depth), the depth of z = -5 in (0, 1).
    const float depth = (-5.0f * (100.0f / -99.0f) + 100.0f / -99.0f) / 5.0f;
    for (std::uint32_t y = 0; y < 4; y += 3)
        for (std::uint32_t x = 0; x < 4; x += 3) {
            const Float4 c = r.Colour(x, y);
            EXPECT_FLOAT_EQ(c[0], 0.25f);
            EXPECT_FLOAT_EQ(c[1], 0.875f);
            EXPECT_FLOAT_EQ(c[2], 0.0f);
            EXPECT_NEAR(c[3], 5.0f, 1e-5f);
            EXPECT_NEAR(r.Depth(x, y), depth, 1e-6f);
            EXPECT_GT(r.Depth(x, y), 0.0f);
        }
}

TEST(TransformPrograms, ShadowPassCarriesTheClipDepth) {
    // A shadow map's projection is orthographic (w = 1): depth -z / 100.
    ProgramRun run = TransformRun(R::TransformShader().Program(20));
    run.uniforms["localProjectionMatrix"] = {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, -0.01f, 0, 0, 0, 0, 1};
    const ProgramResult r = RunProgram(run);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.covered, 16u);
    // Shadow pass: (u, 1 - v, clip z, 0), and clip z x w as the position's z.
    const Float4 c = r.Colour(1, 2);
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    EXPECT_FLOAT_EQ(c[1], 0.875f);
    EXPECT_NEAR(c[2], 0.05f, 1e-6f);
    EXPECT_EQ(c[3], 0.0f);
    EXPECT_NEAR(r.Depth(1, 2), 0.05f, 1e-6f);
}

TEST(TransformPrograms, SkinningFollowsTheSwitchAndUsesWeightsAsGiven) {
    // Joint 0 is the identity; weights 0.5 + 0.5 + 0.5 (not normalised) scale by 1.5, so the
    // view depth becomes 7.5. With the switch off the joints are never read.
    const struct {
        bool skinning;
        float viewDepth;
    } cases[] = {{false, 5.0f}, {true, 7.5f}};
    for (const auto& c : cases) {
        ProgramRun run = TransformRun(R::TransformShader().Program(11));
        run.uniforms["isSkining"] = {c.skinning ? 1.0f : 0.0f};
        std::vector<float> joints(144 * 4, 0.0f);
        joints[0] = joints[5] = joints[10] = 1.0f;
        run.uniforms["jointMatrices"] = joints;
        run.attributes["i.joints"] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        run.attributes["i.weights"] = {{0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}};
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NEAR(r.Colour(0, 0)[3], c.viewDepth, 1e-5f) << c.skinning;
    }
}

}  // namespace

namespace {

TEST(TransformPrograms, EveryPermutationDrawsWithItsTextureSetAndPassOutputs) {
    // An orthographic projection (w = 1) so every pass keeps its depth inside 0..1; the pivot
    // rotation (0.5, 0.5, 0.5, 1) decodes to no turn and the wind has no power.
    const R::TransformShader family;
    const Float4 sets[4] = {{0.1f, 0.2f, 0, 0}, {0.3f, 0.4f, 0, 0}, {0.5f, 0.6f, 0, 0}, {0.7f, 0.8f, 0, 0}};
    for (std::int32_t index = 0; index < R::TransformShader::kPermutationCount; ++index) {
        const std::string code = R::TransformShader::CodeOf(index);
        SCOPED_TRACE(code);
        ProgramRun run = TransformRun(family.Program(index));
        run.uniforms["localProjectionMatrix"] = {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, -0.01f, 0, 0, 0, 0, 1};
        run.uniforms["isSkining"] = {0.0f};
        run.uniforms["UlmarithUnit"] = {1, 1, 1, 1};
        const char* names[4] = {"i.uv0", "i.uv1", "i.uv2", "i.uv3"};
        for (int k = 0; k < 4; ++k) run.attributes[names[k]] = {sets[k], sets[k], sets[k]};
        run.attributes["i.pivotRotation"] = {
            {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}};
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.covered, 16u);
        const Float4 c = r.Colour(2, 1);
        const char set = code.back(), pass = code[code.size() - 2];
        if (code[0] != 'B') {  // Ulmarith meshes take their coordinates from the cell grid
            const float u = set == '_' ? 0.0f : sets[set - '0'][0];
            const float v = set == '_' ? 0.0f : 1.0f - sets[set - '0'][1];
            EXPECT_FLOAT_EQ(c[0], u);
            EXPECT_FLOAT_EQ(c[1], v);
        }
        // Depth: view depth in w; shadow map: clip z in z (and as the depth); depth only: neither.
        EXPECT_NEAR(c[2], pass == 'D' ? 0.05f : 0.0f, 1e-6f);
        EXPECT_NEAR(c[3], pass == 'R' ? 5.0f : 0.0f, 1e-5f);
        EXPECT_NEAR(r.Depth(2, 1), 0.05f, 1e-6f);  // w = 1: every pass's depth is clip z
    }
}

}  // namespace
