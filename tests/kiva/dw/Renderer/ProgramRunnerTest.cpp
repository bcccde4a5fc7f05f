// The program runner itself: a Vulkan device exists (its absence fails), Direct3D 9's
// conventions hold (clip-space y up the target, pixel centres on whole coordinates), uniforms
// of every shape reach the program by name, textures by sampler name, and discards and depth
// writes are counted and read back.
#include <gtest/gtest.h>

#include "../Fixtures/ProgramRunner.h"

namespace {

using kiva_test::CompileProgram;
using kiva_test::Float4;
using kiva_test::ProgramRun;
using kiva_test::RunProgram;

// Compiles one entry point as a ps_3_0 pixel program. An empty blob is reported with the
// compiler's text but does not end the test, because gtest's ASSERT macros cannot be used in a
// function that returns a value; callers go on with whatever comes back.
std::vector<std::uint8_t> Pixel(const std::string& source, const char* entry) {
    std::string errors;
    std::vector<std::uint8_t> blob = CompileProgram(source, entry, "ps_3_0", &errors);
    EXPECT_FALSE(blob.empty()) << errors;
    return blob;
}

// The tolerance is absolute and applies to each channel. Near 40044 neighbouring floats are about
// 0.004 apart, so the default 1e-5 asks for the exact value there; targets that round need a wider
// one.
void ExpectColour(const Float4& c, float r, float g, float b, float a, float tolerance = 1e-5f) {
    EXPECT_NEAR(c[0], r, tolerance);
    EXPECT_NEAR(c[1], g, tolerance);
    EXPECT_NEAR(c[2], b, tolerance);
    EXPECT_NEAR(c[3], a, tolerance);
}

TEST(ProgramRunner, HasASoftwareVulkanDevice) {
    const std::string name = kiva_test::RunnerDeviceName();
    // No device is a failure: the scripts install Mesa's lavapipe driver.
    EXPECT_NE(name.find("llvmpipe"), std::string::npos) << name;
}

TEST(ProgramRunner, ClipSpaceYIsUpAndPixelCentresAreWhole) {
    // TEXCOORD0 = the clip position, into a float target. Direct3D 9 puts the centre of
    // pixel (x, y) of a 4 x 4 target at clip (x / 2 - 1, 1 - y / 2): whole window coordinates,
    // row 0 at the top.
    ProgramRun run;
    // Clip coordinates run down to -1, which an unsigned 8-bit target would clamp to 0, so the
    // values can only be read back from a float format.
    run.target = kiva_test::RunnerFormat::kRGBA32F;
    // One oversized triangle covers the whole target: its long edge is the line x + y = 2, which
    // touches the clip square only at the corner (1, 1). With no second triangle there is no
    // shared diagonal.
    const Float4 corners[3] = {{-1, -1, 0, 1}, {-1, 3, 0, 1}, {3, -1, 0, 1}};
    for (const Float4& c : corners) {
        run.attributes["position"].push_back(c);
        // The same four numbers serve as position and as uv0. Every w is 1, so interpolation
        // across the triangle is linear and the colour read back is the clip position itself.
        run.attributes["uv0"].push_back(c);
    }
    const auto r = RunProgram(run);
    ASSERT_TRUE(r.ok) << r.error;
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            const Float4 c = r.Colour(x, y);
            // Column 0 must read -1 and column 3 must read 0.5. With centres on half coordinates
            // the same columns would read -0.75 and 0.75, far outside the tolerance.
            EXPECT_NEAR(c[0], float(x) / 2.0f - 1.0f, 1e-5f) << x << "," << y;
            EXPECT_NEAR(c[1], 1.0f - float(y) / 2.0f, 1e-5f) << x << "," << y;
        }
    // The size is not set in this test, so 16 also fixes the default target at 4 x 4, with each
    // pixel covered once.
    EXPECT_EQ(r.covered, 16u);
    EXPECT_EQ(r.discards(), 0u);
}

TEST(ProgramRunner, UniformsOfEveryShapeArriveByName) {
    // One source holds six entry points, and each reads only some of the globals. The same uniform
    // map goes to all of them, so a run must succeed even when the map names uniforms that its
    // entry point never reads.
    const char* source =
        "float4 v4; float s; float4 list[3]; float4x4 m; bool flag; int count;\n"
        "float4 Scalar() : COLOR0 { return float4(s, flag ? 1 : 0, count, 0); }\n"
        "float4 Vector() : COLOR0 { return v4; }\n"
        "float4 Element() : COLOR0 { return list[2]; }\n"
        "float4 Row() : COLOR0 { return m[1]; }\n"
        "float4 Column() : COLOR0 { return float4(m[0][2], m[1][2], m[2][2], m[3][2]); }\n"
        "float4 Product() : COLOR0 { return mul(float4(1, 0, 0, 0), m); }\n";
    ProgramRun run;
    run.target = kiva_test::RunnerFormat::kRGBA32F;
    run.width = run.height = 1;
    run.uniforms["v4"] = {1, 2, 3, 4};
    run.uniforms["s"] = {0.5f};
    // Arrays are given flat, four floats to an element: list[2] starts at float 8 and reads 7, 8,
    // 9, 10.
    run.uniforms["list"] = {1, 1, 1, 1, 2, 2, 2, 2, 7, 8, 9, 10};
    // The matrix is given row by row, the first digit being the row and the second the column,
    // both counted from 1. If it arrived transposed, Row would read 12, 22, 32, 42 instead of 21,
    // 22, 23, 24.
    run.uniforms["m"] = {11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34, 41, 42, 43, 44};
    run.uniforms["flag"] = {1};
    run.uniforms["count"] = {5};
    // Row, Column and Product check the matrix from three sides: m[1] is the second row, the third
    // element of each row makes the column 13, 23, 33, 43, and the row vector (1, 0, 0, 0) times m
    // picks the first row.
    const struct {
        const char* entry;
        Float4 expected;
    } cases[] = {
        {"Scalar", {0.5f, 1, 5, 0}}, {"Vector", {1, 2, 3, 4}},     {"Element", {7, 8, 9, 10}},
        {"Row", {21, 22, 23, 24}},   {"Column", {13, 23, 33, 43}}, {"Product", {11, 12, 13, 14}},
    };
    for (const auto& c : cases) {
        // A failed check inside ExpectColour reports the helper's own place in the file, so the
        // trace is what tells which entry point failed.
        SCOPED_TRACE(c.entry);
        run.pixelBlob = Pixel(source, c.entry);
        const auto r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        ExpectColour(r.Colour(0, 0), c.expected[0], c.expected[1], c.expected[2], c.expected[3]);
    }
}

TEST(ProgramRunner, TexturesBindBySamplerNameInBothFormats) {
    // The samplers sit at s0 and s3, with a gap between, so textures handed out in sequence to
    // registers 0 and 1 would leave the second sampler unbound. Adding both fetches lets one
    // colour prove both bindings.
    const char* source =
        "sampler2D first : register(s0); sampler2D second : register(s3);\n"
        "float4 Both(float4 uv : TEXCOORD0) : COLOR0 { return tex2D(first, uv.xy) + tex2D(second, uv.xy); "
        "}\n";
    ProgramRun run;
    run.target = kiva_test::RunnerFormat::kRGBA32F;
    run.width = 2;
    run.height = 1;
    run.pixelBlob = Pixel(source, "Both");
    // uv across the target: pixel 0 samples texel 0, pixel 1 texel 1 (centres 0.25, 0.75).
    const Float4 corners[3] = {{-1, -1, 0, 1}, {-1, 3, 0, 1}, {3, -1, 0, 1}};
    // Across the visible square u goes from 0 at the left edge to 1 at the right, and v from 0 at
    // the top to 1 at the bottom. The 2 and the -1 belong to the corners that lie outside the
    // target.
    const Float4 uvs[3] = {{0, 1, 0, 0}, {0, -1, 0, 0}, {2, 1, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        run.attributes["position"].push_back(corners[i]);
        run.attributes["uv0"].push_back(uvs[i]);
    }
    kiva_test::RunnerTexture bytes;
    bytes.width = 2;
    // Only 0 and 1 are used, which an 8-bit channel holds exactly, so the sums below need no
    // rounding allowance.
    bytes.texels = {1, 0, 0, 1, 0, 1, 0, 1};
    kiva_test::RunnerTexture floats;
    floats.width = 2;
    floats.format = kiva_test::RunnerFormat::kRGBA32F;
    // 100 and -3 lie outside 0 to 1 and would be clamped if this texture were stored as bytes.
    floats.texels = {0, 0, 0.25f, 100, 0, 0, -3, 0};
    run.textures["first"] = bytes;
    run.textures["second"] = floats;
    const auto r = RunProgram(run);
    ASSERT_TRUE(r.ok) << r.error;
    // Channel by channel this is first plus second: 1 + 0, 0 + 0, 0 + 0.25 and 1 + 100.
    ExpectColour(r.Colour(0, 0), 1, 0, 0.25f, 101);
    ExpectColour(r.Colour(1, 0), 0, 1, -3, 1);
}

TEST(ProgramRunner, HalfAndSingleChannelFormatsRoundTrip) {
    // A half-float texture sampled into each target format and read back.
    const char* source =
        "sampler2D source : register(s0);\n"
        "float4 Copy(float4 uv : TEXCOORD0) : COLOR0 { return tex2D(source, float2(0.5, 0.5)); }\n";
    kiva_test::RunnerTexture half;
    half.format = kiva_test::RunnerFormat::kRGBA16F;
    // The first three values are exact in half precision. The last is not: the nearest half is
    // 1365/4096, or 0.33325195, and that is what even the 32-bit target receives.
    half.texels = {0.5f, -2.0f, 1000.0f, 0.333333f};
    // Channels a target lacks read back as 0, and a missing alpha as 1, which is why the
    // one-channel format expects (0.5, 0, 0, 1).
    const struct {
        kiva_test::RunnerFormat target;
        Float4 expected;
    } cases[] = {
        {kiva_test::RunnerFormat::kRGBA16F, {0.5f, -2.0f, 1000.0f, 0.33325195f}},  // nearest half of 1/3
        {kiva_test::RunnerFormat::kRGBA32F, {0.5f, -2.0f, 1000.0f, 0.33325195f}},
        {kiva_test::RunnerFormat::kR32F, {0.5f, 0.0f, 0.0f, 1.0f}},
        {kiva_test::RunnerFormat::kRG16F, {0.5f, -2.0f, 0.0f, 1.0f}},
        {kiva_test::RunnerFormat::kRGBA8, {0.5f, 0.0f, 1.0f, 0.33333334f}},  // 128/255, clamped, 85/255
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.width = run.height = 1;
        run.pixelBlob = Pixel(source, "Copy");
        run.textures["source"] = half;
        run.target = c.target;
        const auto r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        // The 8-bit target sets the tolerance: 0.5 is stored as 128/255, about 0.00196 too high,
        // which 2.5e-3 just admits.
        ExpectColour(r.Colour(0, 0), c.expected[0], c.expected[1], c.expected[2], c.expected[3], 2.5e-3f);
    }
}

TEST(ProgramRunner, VolumeTexturesBindToVolumeSamplers) {
    // A 2 x 2 x 2 volume: texel (x, y, z) holds (x, y, z, 1); the sample point picks one.
    const char* source =
        "sampler3D table : register(s1); float4 at;\n"
        "float4 Look() : COLOR0 { return tex3D(table, at.xyz); }\n";
    kiva_test::RunnerTexture volume;
    volume.width = volume.height = volume.depth = 2;
    volume.format = kiva_test::RunnerFormat::kRGBA32F;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                volume.texels.insert(volume.texels.end(), {float(x), float(y), float(z), 1});
    // 0.25 and 0.75 are the texel centres along an axis of two, so the fetch gives one texel's
    // exact value under point or linear filtering. Between them, the second and third cases expose
    // a swap of any two axes.
    const struct {
        Float4 at, expected;
    } cases[] = {{{0.25f, 0.25f, 0.25f, 0}, {0, 0, 0, 1}},
                 {{0.75f, 0.25f, 0.75f, 0}, {1, 0, 1, 1}},
                 {{0.25f, 0.75f, 0.75f, 0}, {0, 1, 1, 1}}};
    for (const auto& c : cases) {
        ProgramRun run;
        run.width = run.height = 1;
        run.target = kiva_test::RunnerFormat::kRGBA32F;
        run.pixelBlob = Pixel(source, "Look");
        run.textures["table"] = volume;
        run.uniforms["at"] = {c.at[0], c.at[1], c.at[2], c.at[3]};
        const auto r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        ExpectColour(r.Colour(0, 0), c.expected[0], c.expected[1], c.expected[2], c.expected[3]);
    }
}

TEST(ProgramRunner, CountsDiscardsAndReadsWrittenDepth) {
    const char* source =
        "struct Out { float4 c : COLOR0; float d : SV_Depth; };\n"
        "float limit;\n"
        "Out Half(float4 uv : TEXCOORD0, float4 p : SV_Position) {\n"
        "    if (p.x > limit) discard;\n"
        "    Out o; o.c = float4(1, 1, 1, 1); o.d = 0.25; return o;\n"
        "}\n";
    ProgramRun run;
    run.pixelBlob = Pixel(source, "Half");
    run.uniforms["limit"] = {2.0f};  // pixel centres 0.5 and 1.5 stay, 2.5 and 3.5 go
    // The clear value differs from the 0.25 the program writes, so a pixel whose depth was never
    // written can be told apart.
    run.clearDepth = 1.0f;
    const auto r = RunProgram(run);
    ASSERT_TRUE(r.ok) << r.error;
    // Coverage counts the discarded pixels as well: all 16 are reached, and two columns of four
    // rows are then dropped.
    EXPECT_EQ(r.covered, 16u);
    EXPECT_EQ(r.discards(), 8u);
    for (std::uint32_t y = 0; y < 4; ++y) {
        EXPECT_FLOAT_EQ(r.Depth(0, y), 0.25f);
        EXPECT_FLOAT_EQ(r.Depth(3, y), 1.0f);
        // Columns 1 and 2 lie on either side of the limit, so a cut that is off by one pixel shows
        // up here; the discarded side keeps the cleared colour.
        ExpectColour(r.Colour(1, y), 1, 1, 1, 1);
        ExpectColour(r.Colour(2, y), 0, 0, 0, 0);
    }
}

TEST(ProgramRunner, ConstantsAtTheLastRegistersArrive) {
    // Blocks of every size the device binds: a register near the start, and the last float
    // registers of each stage (vertex c255, pixel c223), so each block's bound range must hold
    // its whole struct.
    const char* source =
        "float4 nearV : register(c1); float4 lastV : register(c255);\n"
        "float4 nearP : register(c2); float4 midP : register(c60); float4 lastP : register(c223);\n"
        "struct VOut { float4 position : SV_Position; float4 v : TEXCOORD0; };\n"
        "VOut Far(float4 p : POSITION0) { VOut o; o.position = p; o.v = nearV + lastV; return o; }\n"
        "VOut Near(float4 p : POSITION0) { VOut o; o.position = p; o.v = nearV; return o; }\n"
        "float4 Last(float4 v : TEXCOORD0) : COLOR0 { return v + lastP; }\n"
        "float4 Middle(float4 v : TEXCOORD0) : COLOR0 { return v + midP; }\n"
        "float4 Small(float4 v : TEXCOORD0) : COLOR0 { return v + nearP; }\n"
        "float4 table[200] : register(c20);\n"
        "float4 Table(float4 v : TEXCOORD0) : COLOR0 { return v + table[199]; }\n";
    // Each constant fills its own decimal place: nearV ones, lastV tens, lastP hundreds, midP
    // thousands, nearP ten thousands. Far with Last gives 1 + 10 + 100 = 111, so a wrong sum shows
    // which constant went missing.
    const struct {
        const char *vertex, *pixel;
        Float4 expected;
    } cases[] = {{"Far", "Last", {111, 222, 333, 444}},
                 {"Near", "Last", {101, 202, 303, 404}},
                 {"Near", "Middle", {1001, 2002, 3003, 4004}},
                 {"Far", "Small", {10011, 20022, 30033, 40044}},
                 {"Near", "Table", {6, 8, 10, 12}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vertex) + " " + c.pixel);
        ProgramRun run;
        run.target = kiva_test::RunnerFormat::kRGBA32F;
        run.width = run.height = 1;
        std::string errors;
        run.vertexBlob = CompileProgram(source, c.vertex, "vs_3_0", &errors);
        ASSERT_FALSE(run.vertexBlob.empty()) << errors;
        run.pixelBlob = Pixel(source, c.pixel);
        // With a vertex program of its own, the run names the attribute after that program's
        // parameter, p, and not position as in the tests above.
        run.attributes["p"] = {{-1, -1, 0, 1}, {-1, 3, 0, 1}, {3, -1, 0, 1}};
        run.uniforms["nearV"] = {1, 2, 3, 4};
        run.uniforms["lastV"] = {10, 20, 30, 40};
        run.uniforms["nearP"] = {10000, 20000, 30000, 40000};
        run.uniforms["midP"] = {1000, 2000, 3000, 4000};
        run.uniforms["lastP"] = {100, 200, 300, 400};
        std::vector<float>& table = run.uniforms["table"];
        table.assign(200 * 4, 0.0f);
        // Only element 199 is filled, floats 796 to 799, with 5 to 8. Added to nearV this gives 6,
        // 8, 10, 12; a table cut short or shifted would add zeros and leave 1, 2, 3, 4.
        for (int k = 0; k < 4; ++k) table[199 * 4 + k] = float(5 + k);
        const auto r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        ExpectColour(r.Colour(0, 0), c.expected[0], c.expected[1], c.expected[2], c.expected[3]);
    }
}

}  // namespace
