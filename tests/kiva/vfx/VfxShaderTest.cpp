// Effect shaders and materials on the stand-in device, with programs compiled from HLSL: the
// binding block Setup finds, the transforms, lights, box, shadow and parameter uploads, the
// samplers and their settings, the draw camera's depth offset, material render states and
// effect textures.
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/VfxShader.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Texture/VfxTexture.h>

#include <cmath>
#include <limits>

#include "VfxModelFixture.h"

namespace {

using namespace vfxtest;
using VMath::Matrix44;
using VMath::Vector;
using VRM::VfxMaterialResource;
using VRM::VfxShader;
using VRM::VfxTexture;

// Registers 0-18, 169 and 170 belong to the engine's transforms and box.
constexpr const char* kLitVertex =
    "float4 ModelBBoxScale : register(c169);\n"
    "float4 ModelBBoxOffSet : register(c170);\n"
    "float4 controlColor : register(c20);\n"
    "float4x4 textureMatrix0 : register(c21);\n"
    "float4 lightColors[4] : register(c30);\n"
    "float4 lightDirections[4] : register(c34);\n"
    "float4 lightParams[4] : register(c38);\n"
    "float4 lightPositions[4] : register(c42);\n"
    "float4 lightCount : register(c46);\n"
    "float4 ambientColor : register(c47);\n"
    "float4 grace0r : register(c50);\n"
    "float4 grace0g : register(c51);\n"
    "float4 grace0b : register(c52);\n"
    "float4 grace1r : register(c53);\n"
    "float4 grace1g : register(c54);\n"
    "float4 grace1b : register(c55);\n"
    "float4 grace2a : register(c56);\n"
    "sampler2D bothMap : register(s1);\n"
    "float4 main(float4 p : POSITION) : POSITION {\n"
    "    float4 l = 0;\n"
    "    for (int i = 0; i < 4; ++i) l += lightColors[i] + lightDirections[i] + lightParams[i] + "
    "lightPositions[i];\n"
    "    return p * ModelBBoxScale + ModelBBoxOffSet + controlColor + mul(p, textureMatrix0) + l + "
    "lightCount\n"
    "        + ambientColor + grace0r + grace0g + grace0b + grace1r + grace1g + grace1b + grace2a\n"
    "        + tex2Dlod(bothMap, float4(0, 0, 0, 0));\n"
    "}\n";

// Each declared constant and sampler feeds the returned colour, because the HLSL compiler drops
// unused ones from the constant table and Setup would then not find them. The tests look uploads
// up by these register numbers. The names shared with kLitVertex sit on other registers here
// (controlColor at c0 against c20, bothMap at s2 against s1), so a mix-up of the two stages shows.
constexpr const char* kLitPixel =
    "float4 controlColor : register(c0);\n"
    "float4 textureMatrix1[4] : register(c1);\n"
    "float4 lightColors[4] : register(c5);\n"
    "float4 lightDirections[4] : register(c9);\n"
    "float4 lightParams[4] : register(c13);\n"
    "float4 lightPositions[4] : register(c17);\n"
    "float4 lightCount : register(c21);\n"
    "float4 limitedLightColor : register(c23);\n"
    "float4 limitedLightDirection : register(c24);\n"
    "float4 latitudeParameter : register(c25);\n"
    "float4 viewProjMatrix[4] : register(c27);\n"
    "float4 shadowColor : register(c31);\n"
    "float4 shadowFadeParam : register(c32);\n"
    "float4 shadowSplitRange : register(c33);\n"
    "float4 shadowOffset[2] : register(c34);\n"
    "float4 shadowProjMatrix0[2] : register(c36);\n"
    "float4 shadowProjMatrix1[2] : register(c38);\n"
    "float4 shadowProjMatrix2[2] : register(c40);\n"
    "float4 shadowProjMatrix3[2] : register(c42);\n"
    "sampler2D diffuseMap : register(s0);\n"
    "sampler2D bothMap : register(s2);\n"
    "sampler2D screenMap : register(s3);\n"
    "sampler2D shadowMap : register(s4);\n"
    "sampler2D randomTexture : register(s5);\n"
    "float4 main(float2 uv : TEXCOORD0) : COLOR {\n"
    "    float4 l = 0;\n"
    "    for (int i = 0; i < 4; ++i) l += lightColors[i] + lightDirections[i] + lightParams[i] + "
    "lightPositions[i];\n"
    "    float4 m = textureMatrix1[0] + textureMatrix1[1] + textureMatrix1[2] + textureMatrix1[3];\n"
    "    float4 v = viewProjMatrix[0] + viewProjMatrix[1] + viewProjMatrix[2] + viewProjMatrix[3];\n"
    "    float4 s = shadowProjMatrix0[0] + shadowProjMatrix0[1] + shadowProjMatrix1[0] + "
    "shadowProjMatrix1[1]\n"
    "        + shadowProjMatrix2[0] + shadowProjMatrix2[1] + shadowProjMatrix3[0] + shadowProjMatrix3[1]\n"
    "        + shadowOffset[0] + shadowOffset[1] + shadowColor + shadowFadeParam + shadowSplitRange;\n"
    "    return controlColor + m + l + lightCount + limitedLightColor + limitedLightDirection\n"
    "        + latitudeParameter + v + s + tex2D(diffuseMap, uv) + tex2D(bothMap, uv) + tex2D(screenMap, "
    "uv)\n"
    "        + tex2D(shadowMap, uv) + tex2D(randomTexture, uv);\n"
    "}\n";

// Light arrays declared without a size: one constant each.
constexpr const char* kBarePixel =
    "float4 lightColors : register(c5);\n"
    "float4 lightDirections : register(c6);\n"
    "float4 lightParams : register(c7);\n"
    "float4 lightPositions : register(c8);\n"
    "float4 lightCount : register(c9);\n"
    "float4 main() : COLOR { return lightColors + lightDirections + lightParams + lightPositions + "
    "lightCount; }\n";

// A pair without constants or samplers, for the case where Setup has nothing to find.
constexpr const char* kPlainVertex = "float4 main(float4 p : POSITION) : POSITION { return p; }\n";
constexpr const char* kPlainPixel = "float4 main() : COLOR { return float4(1, 1, 1, 1); }\n";

// The index the sampler lookups give for a name the shader lacks; an unfilled screenSamplers place
// holds it too.
constexpr std::uint8_t kNone = 255;

// Compiles the lit pair once per test and owns the materials made from it. The tests share light,
// sampler, camera and context state through the engine's accessors, so they set that state
// themselves before calling Apply.
class VfxShaderTest : public VfxModelDevice {
protected:
    void SetUp() override {
        VfxModelDevice::SetUp();
        litVertex_ = Compile(kLitVertex, false);
        litPixel_ = Compile(kLitPixel, true);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with empty
        // shader code.
        ASSERT_FALSE(litVertex_.empty());
        ASSERT_FALSE(litPixel_.empty());
    }
    void TearDown() override {
        // Members outlive TearDown, so without this the materials would be destroyed only after
        // the base class has torn down its part.
        materials_.clear();
        VfxModelDevice::TearDown();
    }
    // A material of the default parameters with the lit pair (or the given codes) and texture names.
    VfxMaterialResource& Make(std::vector<const char*> names, const std::vector<std::uint8_t>* vs = nullptr,
                              const std::vector<std::uint8_t>* ps = nullptr) {
        // Held through unique_ptr, so a reference returned earlier stays valid when the vector
        // grows.
        materials_.push_back(std::make_unique<VfxMaterialResource>(std::uint8_t(17)));
        VfxMaterialResource& m = *materials_.back();
        // The fixture keeps its own copy of the name pointers for the life of the test. When
        // names_ grows, the inner vectors are moved and their buffers stay put, so an array handed
        // to an earlier CreateShader keeps its address.
        names_.push_back(names);
        EXPECT_TRUE(m.BuildParameterList(nullptr, 0));
        // The name array goes to CreateShader without a length, so the count is set on the
        // material beforehand. It has 8 bits, which limits a list to 255 names.
        m.textureCount = std::uint8_t(names.size());
        // The stages fall back separately: a test may replace the pixel code alone and keep the
        // lit vertex code.
        const std::vector<std::uint8_t>& v = vs ? *vs : litVertex_;
        const std::vector<std::uint8_t>& p = ps ? *ps : litPixel_;
        // The last argument says that the code has no header in front of it.
        EXPECT_TRUE(m.CreateShader(names_.back().data(), v.data(), std::uint32_t(v.size()), p.data(),
                                   std::uint32_t(p.size()), false));
        // Drops what creation recorded, so the tests see only the device calls of their own Apply.
        probe::clearJournal();
        return m;
    }
    // Fills one record of the shared light environment but leaves lightCount to the caller. The
    // values tell light and field apart: base 400 gives colour 400 to 403, direction 410 to 413,
    // parameters 420 to 423 and position 430 to 433. Bases 100 apart therefore never overlap.
    static void SetLight(std::uint32_t i, std::uint32_t kind, float base) {
        VRM::EffectLight& l = VRM::GetEffectLightEnvironment().lights[i];
        for (int k = 0; k < 4; ++k) {
            l.colour[k] = base + float(k);
            l.direction[k] = base + 10 + float(k);
            l.parameters[k] = base + 20 + float(k);
            l.position[k] = base + 30 + float(k);
        }
        l.kind = kind;
    }
    static Matrix44 Identity() {
        Matrix44 m;
        m.setIdentity();
        return m;
    }
    std::vector<std::uint8_t> litVertex_, litPixel_;
    std::vector<std::unique_ptr<VfxMaterialResource>> materials_;
    std::vector<std::vector<const char*>> names_;
};

using Floats = std::vector<float>;

// The position in the name list is the texture slot. The null name leaves slot 2 without a
// sampler, and absentMap is in neither shader, so it gets no entry. The four entries are
// diffuseMap, bothMap twice and screenMap; shadowMap and randomTexture are found through the
// shadow block instead.
TEST_F(VfxShaderTest, SetupFindsEntriesBlocksAndScreenSamplers) {
    VfxMaterialResource& m = Make({"diffuseMap", "bothMap", nullptr, "screenMap", "absentMap"});
    VfxShader* s = m.GetShader();
    ASSERT_NE(s, nullptr);
    // controlColor in both shaders, the textureMatrix0 matrix in the vertex shader, the
    // textureMatrix1 rows in the pixel shader.
    EXPECT_EQ(s->GetVertexEntryCount(), 2);
    // Only controlColor counts here: textureMatrix1 is declared as four float4 rows and goes to
    // the separate matrix list.
    EXPECT_EQ(s->GetPixelEntryCount(), 1);
    ASSERT_EQ(s->GetPixelMatrixEntryCount(), 1);
    const std::uint8_t textureMatrix1 = Mat::FindParameterIndex("textureMatrix1");
    EXPECT_EQ(s->GetPixelMatrixEntries()[0].slot, textureMatrix1);
    bool matrixFlag = false;
    // Searches by slot, so the test does not depend on the order in which Setup lists the entries.
    for (int i = 0; i < s->GetVertexEntryCount(); ++i)
        if (s->GetVertexEntries()[i].slot == Mat::FindParameterIndex("textureMatrix0"))
            matrixFlag = s->GetVertexEntries()[i].matrix == 1;
    EXPECT_TRUE(matrixFlag);
    // bothMap in both shaders: two entries, the vertex one with bit 7.
    ASSERT_EQ(s->GetSamplerEntryCount(), 4);
    const std::uint8_t pixelBoth = s->FindPixelSampler("bothMap");
    const std::uint8_t vertexBoth = s->FindVertexSampler("bothMap");
    ASSERT_NE(pixelBoth, kNone);
    ASSERT_NE(vertexBoth, kNone);
    EXPECT_EQ(s->GetSamplerEntries()[pixelBoth].reg, 2);
    EXPECT_EQ(s->GetSamplerEntries()[vertexBoth].reg, 0x80 | 1);
    // The slot is the place of bothMap in the name list, which only happens to equal its vertex
    // register 1; the pixel entry has register 2.
    EXPECT_EQ(s->GetSamplerEntries()[vertexBoth].textureSlot, 1);
    EXPECT_EQ(s->FindPixelSampler("absentMap"), kNone);
    EXPECT_EQ(s->FindVertexSampler("diffuseMap"), kNone);
    // The screen map is bound by the draw code.
    const std::uint8_t screen = s->FindPixelSampler("screenMap");
    EXPECT_EQ(s->screenSamplers[0], screen);
    EXPECT_EQ(s->GetSamplerEntries()[screen].callerBound, 1);
    EXPECT_EQ(s->screenSamplers[3], kNone);
    EXPECT_NE(s->GetVertexLights(), nullptr);
    EXPECT_NE(s->GetPixelLights(), nullptr);
    ASSERT_NE(s->GetShadow(), nullptr);
    EXPECT_EQ(s->GetShadow()->mapRegister, 4);
    EXPECT_EQ(s->GetShadow()->randomRegister, 5);
    EXPECT_TRUE(m.flags & VfxMaterialResource::kLit);
}

// Apply must also work when no block was found. It then sends no box constants, since the vertex
// shader declares none.
TEST_F(VfxShaderTest, PlainShadersHaveNoBlocksAndAreNotLit) {
    const std::vector<std::uint8_t> vs = Compile(kPlainVertex, false), ps = Compile(kPlainPixel, true);
    VfxMaterialResource& m = Make({}, &vs, &ps);
    VfxShader* s = m.GetShader();
    EXPECT_EQ(s->GetVertexEntryCount() + s->GetPixelEntryCount() + s->GetSamplerEntryCount(), 0);
    EXPECT_EQ(s->GetVertexLights(), nullptr);
    EXPECT_EQ(s->GetShadow(), nullptr);
    EXPECT_FALSE(m.flags & VfxMaterialResource::kLit);
    m.Apply(Identity(), nullptr);
    EXPECT_TRUE(Constant(false, 169).empty());
}

TEST_F(VfxShaderTest, HeadersAreCopiedAndSkippedAndAMissingShaderFailsInitialize) {
    // The two 32-byte headers have different fill bytes, so swapped stages would show in the
    // copies.
    std::vector<std::uint8_t> vs(32, 0xA5), ps(32, 0x5A);
    vs.insert(vs.end(), litVertex_.begin(), litVertex_.end());
    ps.insert(ps.end(), litPixel_.begin(), litPixel_.end());
    VfxMaterialResource m(17);
    ASSERT_TRUE(m.BuildParameterList(nullptr, 0));
    EXPECT_TRUE(m.CreateShader(nullptr, vs.data(), std::uint32_t(vs.size()), ps.data(),
                               std::uint32_t(ps.size()), true));
    EXPECT_EQ(m.GetShader()->GetVertexHeader()[31], 0xA5);
    EXPECT_EQ(m.GetShader()->GetPixelHeader()[0], 0x5A);
    // Finding the light block shows that the program was made from the bytes after the header, as
    // the fill bytes in front are not shader code.
    EXPECT_NE(m.GetShader()->GetVertexLights(), nullptr);

    VfxShader bare;
    // Only the vertex program exists here. Initialize must report failure and leave the light
    // block unset, even though the vertex code does declare lights.
    bare.CreateDeviceShaders(litVertex_.data(), std::uint32_t(litVertex_.size()), nullptr, 0, false);
    EXPECT_NE(bare.GetVertexShader(), nullptr);
    EXPECT_FALSE(bare.Initialize(m, nullptr));
    EXPECT_EQ(bare.GetVertexLights(), nullptr);
    // With headers, code no longer than its header makes no program.
    VfxShader shortCode;
    // The vertex code of 20 bytes ends inside the 32-byte header, and the pixel code of 32 bytes
    // leaves nothing after it.
    shortCode.CreateDeviceShaders(vs.data(), 20, ps.data(), 32, true);
    EXPECT_EQ(shortCode.GetVertexShader(), nullptr);
}

// The environment may announce more lights than the shader arrays hold. Six are clamped to four,
// and the clamped number is what the shaders receive, repeated in all four components.
TEST_F(VfxShaderTest, SixLightsBindFourWithTheirKindBits) {
    VfxMaterialResource& m = Make({});
    VRM::EffectLightEnvironment& env = VRM::GetEffectLightEnvironment();
    env.lightCount = 6;
    const std::uint32_t kinds[6] = {0, 1, 2, 3, 0, 0};
    // Stops at four, so only the records that can be bound are filled, although the count says
    // six.
    for (std::uint32_t i = 0; i < 6 && i < 4; ++i) SetLight(i, kinds[i], float(100 * (i + 1)));
    m.Apply(Identity(), nullptr);
    EXPECT_EQ(Constant(false, 46), (Floats{4, 4, 4, 4}));
    EXPECT_EQ(Constant(true, 21), (Floats{4, 4, 4, 4}));
    // Light 3 has base 400, and its colour register is the array start plus the index: c30 + 3 =
    // c33 in the vertex shader, c5 + 3 = c8 in the pixel shader.
    EXPECT_EQ(Constant(false, 33), (Floats{400, 401, 402, 403}));  // light 3 colour
    EXPECT_EQ(Constant(true, 8), (Floats{400, 401, 402, 403}));
    EXPECT_EQ(Constant(false, 45), (Floats{430, 431, 432, 433}));  // light 3 position
    // Two flags per light, in light order: kind 0 gives 1,0, kind 1 gives 0,1, kind 2 gives 1,1
    // and kind 3 gives 0,0.
    const Floats bits{1, 0, 0, 1, 1, 1, 0, 0};
    EXPECT_EQ(Bools(false, 8), bits);
    EXPECT_EQ(Bools(true, 8), bits);
}

TEST_F(VfxShaderTest, AbsentLightsGetNoBitsAndNoUploads) {
    VfxMaterialResource& m = Make({});
    VRM::GetEffectLightEnvironment().lightCount = 1;
    SetLight(0, 2, 100);
    // Light 1 holds real values but lies past the count of 1. Its colour must not reach c31, and
    // its two flags stay 0 although kind 2 would set both.
    SetLight(1, 2, 200);
    m.Apply(Identity(), nullptr);
    EXPECT_EQ(Constant(false, 46), (Floats{1, 1, 1, 1}));
    EXPECT_TRUE(Constant(false, 31).empty());
    EXPECT_EQ(Bools(false, 8), (Floats{1, 1, 0, 0, 0, 0, 0, 0}));
}

// The limited light looks at light 0 alone. With kind 1 there, it falls back to colour zero and
// direction (0, 0, 1, 0), even though light 1 has the wanted kind 0.
TEST_F(VfxShaderTest, LimitedLightTakesOnlyAFirstLightOfKindZero) {
    VfxMaterialResource& m = Make({});
    VRM::GetEffectLightEnvironment().lightCount = 2;
    SetLight(0, 1, 100);
    SetLight(1, 0, 200);
    m.Apply(Identity(), nullptr);
    EXPECT_EQ(Constant(true, 23), (Floats{0, 0, 0, 0}));
    EXPECT_EQ(Constant(true, 24), (Floats{0, 0, 1, 0}));
    SetLight(0, 0, 100);
    // Without this, the uploads of the first Apply would still be in the journal when the second
    // is checked.
    probe::clearJournal();
    m.Apply(Identity(), nullptr);
    EXPECT_EQ(Constant(true, 23), (Floats{100, 101, 102, 103}));
    EXPECT_EQ(Constant(true, 24), (Floats{110, 111, 112, 113}));
}

// The journal is not cleared between the Apply calls, so the expectations rely on Constant giving
// the latest upload of a register.
TEST_F(VfxShaderTest, BoxRegistersFollowAValidBoxANaNBoxAndTheOverride) {
    VfxMaterialResource& m = Make({});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    VMath::Aabb box;
    // In x the box runs from -1 to 3: half the size is 2, times max.w = 2 gives scale 4, and the
    // centre 1 becomes the offset. The offset is not multiplied by max.w.
    box.set(Vector(-1, -2, -4, 1), Vector(3, 2, 4, 2));
    m.Apply(Identity(), &box);
    EXPECT_EQ(Constant(false, 169), (Floats{4, 4, 8, 1}));  // half the size times max.w
    EXPECT_EQ(Constant(false, 170), (Floats{1, 0, 0, 1}));
    // One NaN component makes the whole box invalid, and the neutral scale 1 and offset 0 are
    // sent, the same as with no box.
    box.min.y = nan;
    m.Apply(Identity(), &box);
    EXPECT_EQ(Constant(false, 169), (Floats{1, 1, 1, 1}));
    EXPECT_EQ(Constant(false, 170), (Floats{0, 0, 0, 1}));
    m.Apply(Identity(), nullptr);
    EXPECT_EQ(Constant(false, 169), (Floats{1, 1, 1, 1}));
    VfxShader* s = m.GetShader();
    // The override replaces the neutral values of the boxless case. Fields left alone keep scale 1
    // and offset 0, and the offset's w is sent as 1 whatever overrideOffset[3] holds.
    s->boxOverride = 1;
    s->overrideScale[0] = 7;
    s->overrideOffset[2] = 5;
    s->overrideOffset[3] = 9;
    m.Apply(Identity(), nullptr);
    EXPECT_EQ(Constant(false, 169), (Floats{7, 1, 1, 1}));
    EXPECT_EQ(Constant(false, 170), (Floats{0, 0, 5, 1}));
}

// Checks the matrix products with a world that has no inverse, then repeats with an invertible one
// under an unchanged camera to see what is sent again.
TEST_F(VfxShaderTest, TransformsUploadWorldNormalAndCameraProducts) {
    VfxMaterialResource& m = Make({});
    VCam::DrawCamera& camera = VCam::CurrentDrawCamera();
    Matrix44 view = Identity(), projection = Identity();
    view[3] = Vector(0, 0, -10, 1);
    projection[0].x = 2;
    VCam::SetDrawCameraMatrices(camera, view, projection);
    Context().pixelOffset = Identity();
    Context().pixelOffset[3] = Vector(0.5f, 0, 0, 1);

    Matrix44 singular = Identity();
    // Row 1 is twice row 0, so the upper 3x3 part has determinant zero and cannot be inverted. The
    // normal matrix at c4 then falls back to the transposed world: its first register is (1, 2,
    // 0), the first column of these rows.
    singular[0] = Vector(1, 2, 3, 0);
    singular[1] = Vector(2, 4, 6, 0);
    singular[2] = Vector(0, 0, 1, 0);
    singular[3] = Vector(5, 6, 7, 1);
    m.Apply(singular, nullptr);
    EXPECT_EQ(Constant(false, 0), (Floats{1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 5, 6, 7, 1}));
    EXPECT_EQ(Constant(false, 4), (Floats{1, 2, 0, 0, 2, 4, 0, 0, 3, 6, 1, 0}));
    // world x view: translation (5, 6, -3); x projection x post-projection: x doubled then 0.5 added.
    const Floats wv = Constant(false, 12);
    ASSERT_EQ(wv.size(), 16u);
    EXPECT_EQ((Floats{wv[12], wv[13], wv[14]}), (Floats{5, 6, -3}));
    const Floats wvp = Constant(false, 8);
    ASSERT_EQ(wvp.size(), 16u);
    // The world x of 5 is doubled by the projection and shifted by the pixel offset: 5 * 2 + 0.5 =
    // 10.5.
    EXPECT_EQ((Floats{wvp[0], wvp[12], wvp[15]}), (Floats{2, 10.5f, 1}));
    // The inverse view once per camera change; the pixel view-projection rows every time.
    EXPECT_EQ(Constant(false, 16).size(), 12u);
    // The pixel shader's view-projection leaves the pixel offset out: the translation row at c30
    // has x = 0, not 0.5.
    EXPECT_EQ(Constant(true, 27), (Floats{2, 0, 0, 0}));
    EXPECT_EQ(Constant(true, 30), (Floats{0, 0, -10, 1}));
    probe::clearJournal();
    Matrix44 scaled = Identity();
    scaled[0].x = 2;
    m.Apply(scaled, nullptr);
    EXPECT_TRUE(Constant(false, 16).empty());
    // This world has an inverse, so c4 holds it: scale 2 in x becomes 0.5.
    EXPECT_EQ(Constant(false, 4), (Floats{0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
}

TEST_F(VfxShaderTest, ParametersComeFromTheTableAndPixelMatricesAreTransposed) {
    VfxMaterialResource& m = Make({});
    // GetValue gives a pointer into the shared parameter table, so a write through it takes effect
    // at the next Apply. The components not written keep their default of 1.
    float* colour = Mat::GetMaterialParameterTable()->GetValue(Mat::FindParameterIndex("controlColor"));
    colour[0] = 0.25f;
    float* matrix = Mat::GetMaterialParameterTable()->GetValue(Mat::FindParameterIndex("textureMatrix1"));
    // Each element holds its own index, so the order of upload can be read off. Row 0 is 0, 1, 2,
    // 3, while c1 receives the column 0, 4, 8, 12.
    for (int i = 0; i < 16; ++i) matrix[i] = float(i);
    m.Apply(Identity(), nullptr);
    EXPECT_EQ(Constant(false, 20), (Floats{0.25f, 1, 1, 1}));
    EXPECT_EQ(Constant(true, 0), (Floats{0.25f, 1, 1, 1}));
    EXPECT_EQ(Constant(false, 21).size(), 16u);  // the vertex matrix as four registers
    EXPECT_EQ(Constant(true, 1), (Floats{0, 4, 8, 12}));
    EXPECT_EQ(Constant(true, 4), (Floats{3, 7, 11, 15}));
    // The grace terms in order.
    VRM::GetEffectLightEnvironment().grace[6][0] = 9;
    m.Apply(Identity(), nullptr);
    EXPECT_EQ(Constant(false, 56), (Floats{9, 0, 0, 0}));
    // The first filter vector as "latitudeParameter".
    EXPECT_EQ(Constant(true, 25), (Floats{0.0f, 1.0f, 0.983f, 0.1700002f}));
}

// An unsized declaration is a single constant without elements to address one by one, so the four
// light records share its handle. Only the pixel code is replaced here.
TEST_F(VfxShaderTest, UnsizedPixelLightArraysShareOneHandle) {
    const std::vector<std::uint8_t> ps = Compile(kBarePixel, true);
    VfxMaterialResource& m = Make({}, nullptr, &ps);
    const VfxShader::PixelLightBlock* lights = m.GetShader()->GetPixelLights();
    ASSERT_NE(lights, nullptr);
    // Must be nonzero, or the comparisons below would also hold for handles that were never found.
    ASSERT_NE(lights->lights[0].colour, 0u);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(lights->lights[i].colour, lights->lights[0].colour);
        EXPECT_EQ(lights->lights[i].position, lights->lights[0].position);
    }
}

// The cascades lie one above the other, each taking half the map's height. For y = 0.5 the result
// is -0.25 * 0.5 + 0.25 = 0.125 in cascade 0, and 0.5 more in cascade 1. In x, 0.5 * 0.5 + 0.5 =
// 0.75, and z passes through.
TEST_F(VfxShaderTest, ShadowCascadesStackInTheShadowMap) {
    for (std::uint32_t c = 0; c < 2; ++c) {
        Vector out;
        VRM::GetShadowCascadeProjection(c).transformPoint(out, Vector(0.5f, 0.5f, 0.25f, 1));
        EXPECT_FLOAT_EQ(out.x, 0.75f);
        EXPECT_FLOAT_EQ(out.y, c == 0 ? 0.125f : 0.625f);
        EXPECT_FLOAT_EQ(out.z, 0.25f);
    }
}

TEST_F(VfxShaderTest, ShadowsOnBindTheMapWithWhiteBorderAndUploadTheValues) {
    VfxMaterialResource& m = Make({});
    RI::Texture* map = RI::CreateTexture(64, 32, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    Context().shadowAtlas = map;
    Context().shadowsOn = 1;
    Context().shadowColorLevel = 0.5f;
    Context().shadowSplitStart = 10;
    Context().shadowSplitLength = 20;
    Context().shadowFadeFactor = 0.5f;
    // With identity shadow matrices the uploaded rows are those of the cascade projections
    // themselves, which makes them easy to check.
    Context().shadowMatrices[0] = Identity();
    Context().shadowMatrices[1] = Identity();
    probe::clearJournal();
    m.Apply(Identity(), nullptr);
    const auto& fields = VRM::RenderStateCache::GetInstance().Current();
    EXPECT_EQ(fields.textures[4], map);
    // The cache keeps the engine's own code, 3 for border, while the device gets 4, checked below.
    // The random texture at register 5 keeps code 0.
    EXPECT_EQ(fields.samplerAddress[4][0], 3);
    EXPECT_EQ(fields.samplerAddress[5][0], 0);
    std::uint32_t border = 0, addressU = 0;
    // Keeps the last write if a state was set more than once. For register 4, type 4 is the border
    // colour and type 1 the U addressing.
    for (const probe::Entry& e : Entries(probe::Op::SetSamplerState)) {
        if (e.index == 4 && e.type == 4) border = e.value;
        if (e.index == 4 && e.type == 1) addressU = e.value;
    }
    EXPECT_EQ(border, 0xFFFFFFFFu);
    EXPECT_EQ(addressU, 4u);  // the device's border addressing
    EXPECT_EQ(Constant(true, 31), (Floats{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(Constant(true, 32), (Floats{10, 10, 0, 0}));
    EXPECT_EQ(Constant(true, 33), (Floats{10, 20, 0, 200000}));
    EXPECT_EQ(Constant(true, 34), (Floats{0.25f, 0.5f, 0, 0}));
    // Row 1 of cascade 0 and of cascade 1: v = -0.25 y.
    EXPECT_EQ(Constant(true, 38), (Floats{0, -0.25f, 0, 0}));
    // The shader arrays are grouped by row and indexed by cascade: shadowProjMatrix1 covers c38
    // and c39 with row 1 of cascades 0 and 1, and shadowProjMatrix3 covers c42 and c43 with their
    // translations, whose y differs by 0.5.
    EXPECT_EQ(Constant(true, 39), (Floats{0, -0.25f, 0, 0}));
    EXPECT_EQ(Constant(true, 42), (Floats{0.5f, 0.25f, 0, 1}));
    EXPECT_EQ(Constant(true, 43), (Floats{0.5f, 0.75f, 0, 1}));
    // Shadows off: no binding, the values still go.
    Context().shadowsOn = 0;
    // Drops the cached state of the first Apply, so that a map found in slot 4 afterwards could
    // come only from the second.
    VRM::RenderStateCache::GetInstance().Invalidate(false);
    probe::clearJournal();
    m.Apply(Identity(), nullptr);
    EXPECT_NE(VRM::RenderStateCache::GetInstance().Current().textures[4], map);
    EXPECT_EQ(Constant(true, 33), (Floats{10, 20, 0, 200000}));
    // The context is shared beyond this test, so it must let go of the texture before the texture
    // is destroyed.
    Context().shadowAtlas = nullptr;
    RI::DestroyTexture(map);
}

// An offset of 0.5 takes projection[2].z from 2 to 2 * (1 + 0.5) = 3 and marks three derived
// matrices for rebuilding. Setting the value already held marks nothing.
TEST_F(VfxShaderTest, DepthOffsetScalesTheProjectionAndOnlyADifferentValueDirties) {
    VCam::DrawCamera& camera = VCam::CurrentDrawCamera();
    Matrix44 projection = Identity();
    projection[2].z = 2.0f;
    VCam::SetDrawCameraMatrices(camera, Identity(), projection);
    camera.dirty = 0;
    VCam::SetDepthOffset(camera, 0.0f);
    EXPECT_EQ(camera.dirty, 0u);
    VCam::SetDepthOffset(camera, 0.5f);
    EXPECT_EQ(camera.dirty, (1u << 1) | (1u << 2) | (1u << 4));
    EXPECT_FLOAT_EQ(camera.projection[2].z, 3.0f);
    camera.dirty = 0;
    VCam::SetDepthOffset(camera, 0.5f);
    EXPECT_EQ(camera.dirty, 0u);
    // Distance 0 gives offset 0; an object 10 in front with near 1, far 100, distance 5.
    Matrix44 object = Identity();
    object[3] = Vector(0, 0, -10, 1);
    // The camera still holds 0.5 from above, so a result of 0 shows that this call sets the offset
    // anew.
    VCam::SetDepthOffsetForDistance(camera, object, Identity(), 1, 100, 0);
    EXPECT_EQ(camera.depthOffset, 0.0f);
    VCam::SetDepthOffsetForDistance(camera, object, Identity(), 1, 100, 5);
    // In the divisor, 101 is near plus far, -10 the object's view-space z, and -5 that z plus the
    // distance. The result is 0.5 * -1000 / 5050, about -0.099.
    EXPECT_FLOAT_EQ(camera.depthOffset, 0.5f * (-2.0f * 100 * 5) / (101 * -10.0f * -5.0f));
}

// Adds nothing to the fixture; it only gives the material tests a suite name of their own.
class VfxMaterialTest : public VfxShaderTest {};

TEST_F(VfxMaterialTest, BlendCodesMapAndModeEightLeavesTheFactors) {
    // Indexed by the file's code: 1 to 5 become modes 0 to 4, 6 becomes 7, and 0, 7 and 8 all
    // become mode 8.
    const std::uint8_t expected[9] = {8, 0, 1, 2, 3, 4, 7, 8, 8};
    for (std::uint8_t code = 0; code < 9; ++code)
        EXPECT_EQ(VfxMaterialResource::MapBlendCode(code), expected[code]);
    VfxMaterialResource& m = Make({});
    const std::uint8_t bytes[5] = {7, 0, 0, 1, 1};
    m.SetRenderStateBytes(bytes);
    EXPECT_EQ(m.blendMode, 8);
    EXPECT_EQ(m.cullMode, 1);
    EXPECT_FALSE(m.flags & VfxMaterialResource::kDepthWrite);
    EXPECT_FALSE(m.flags & VfxMaterialResource::kFileFlag);
    // Blending is switched on first, so finding it off after Apply shows that mode 8 turned it
    // off.
    Core()->SetAlphaBlendEnable(true);
    probe::clearJournal();
    m.Apply(Identity(), nullptr);
    EXPECT_FALSE(Core()->GetAlphaBlendEnable());
    // Counts writes to the blend factor states. Mode 8 only disables blending, so whatever factors
    // were set before remain on the device.
    std::size_t factorStates = 0;
    for (const probe::Entry& e : Entries(probe::Op::SetRenderState))
        factorStates += e.index == 19 || e.index == 20 || e.index == 207 || e.index == 208;  // blend factors
    EXPECT_EQ(factorStates, 0u);
}

TEST_F(VfxMaterialTest, NoDepthTestDrawFlagWinsForOneApplyAndFlagsSettle) {
    VfxMaterialResource& m = Make({});
    EXPECT_EQ(m.flags & 0x1FFu, 0x53u | VfxMaterialResource::kLit);
    // Starts from flags that are not settled: bit 6 is cleared and bit 3 set, the opposite of what
    // Apply must leave behind.
    m.flags = (m.flags & ~std::uint32_t(0x40)) | 0x08;
    VRM::EffectDrawFlags() = VRM::kDrawFlagNoDepthTest;
    m.Apply(Identity(), nullptr);
    EXPECT_FALSE(Core()->GetDepthEnable());
    EXPECT_EQ(m.flags & 0x5Au, 0x52u);  // bit 3 cleared, 1, 4 and 6 set
    // The draw flag only overrides the depth test while it is set. The material keeps its own
    // setting, so the next Apply turns the test on again.
    VRM::EffectDrawFlags() = 0;
    m.Apply(Identity(), nullptr);
    EXPECT_TRUE(Core()->GetDepthEnable());
}

TEST_F(VfxMaterialTest, DefaultOnlyParameterListHas23EntriesAndExtraSlotsAppend) {
    VfxMaterialResource m(17);
    ASSERT_TRUE(m.BuildParameterList(nullptr, 0));
    EXPECT_EQ(m.GetParameterCount(), 23);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(m.GetParameterList()[i], i);
    // Slots 5 and 22 are already among the defaults 0 to 22, so only 30 and 40 are appended: 23 +
    // 2 = 25. The list is rebuilt by each call and does not grow from the one before.
    const std::uint32_t slots[4] = {5, 30, 22, 40};
    ASSERT_TRUE(m.BuildParameterList(slots, 4));
    EXPECT_EQ(m.GetParameterCount(), 25);
    EXPECT_EQ(m.GetParameterList()[23], 30);
    EXPECT_EQ(m.GetParameterList()[24], 40);
}

// The sampler records are shared by all materials, and constructing any material puts them back to
// their defaults. A test that changes them must therefore do so after Make.
TEST_F(VfxMaterialTest, ConstructingAMaterialResetsAll16SamplerRecords) {
    for (std::int32_t s = 0; s < 16; ++s) {
        VRM::SamplerSettings* r = VRM::GetSamplerSettings(s);
        ASSERT_NE(r, nullptr);
        r->addressU = 3;
        r->flags = 0;
        r->mipBias = 4;
    }
    VfxMaterialResource m(17);
    for (std::int32_t s = 0; s < 16; ++s) {
        const VRM::SamplerSettings* r = VRM::GetSamplerSettings(s);
        EXPECT_EQ(r->addressU, 0);
        EXPECT_EQ(r->addressW, 2);
        EXPECT_EQ(r->flags, 1);
        EXPECT_EQ(r->extraAddress, 7);
        EXPECT_EQ(r->mipBias, -1.0f);
    }
    // Only indices 0 to 15 have a record; others on either side give null.
    EXPECT_EQ(VRM::GetSamplerSettings(16), nullptr);
    EXPECT_EQ(VRM::GetSamplerSettings(-1), nullptr);
}

TEST_F(VfxMaterialTest, SamplersBindTheMaterialTexturesWithTheirSlotSettings) {
    VfxMaterialResource& m = Make({"diffuseMap", "bothMap"});
    RI::Texture* plain = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    RI::Texture* point = RI::CreateTexture(4, 4, 1, 0, RI::kFormatR32F, RI::kPoolDefault);
    VfxTexture a, b;
    a.AttachDeviceTexture(plain);
    b.AttachDeviceTexture(point);
    VfxTexture* list[2] = {&a, &b};
    // The material keeps a pointer to this local array, indexed by texture slot. It is reset at
    // the end of the test because the material lives on until TearDown.
    m.currentTextures = list;
    VRM::GetSamplerSettings(0)->addressU = 1;
    VRM::GetSamplerSettings(0)->extraAddress = 5;
    m.Apply(Identity(), nullptr);
    // A reference to the live cache state, so the checks after BindTextures see the new bindings
    // without fetching it again.
    const auto& f = VRM::RenderStateCache::GetInstance().Current();
    EXPECT_EQ(f.textures[0], plain);
    EXPECT_EQ(f.samplerAddress[0][0], 1);
    EXPECT_EQ(f.samplerAddress[0][3], 5);
    EXPECT_EQ(f.textures[2], point);
    // The format takes precedence over the slot's record, which still has its default addressing
    // of 0.
    EXPECT_EQ(f.samplerAddress[2][0], 3);  // format code 9: border addressing
    EXPECT_EQ(f.vertexTextures[1], point);
    EXPECT_TRUE(b.HasFormatCode9());
    EXPECT_FALSE(a.HasFormatCode9());
    // Without bit 4 every pixel texture is unbound.
    m.flags &= ~std::uint32_t(VfxMaterialResource::kBindTextures);
    m.BindTextures();
    EXPECT_EQ(f.textures[0], nullptr);
    EXPECT_EQ(f.textures[2], nullptr);
    m.currentTextures = nullptr;
    RI::DestroyTexture(plain);
    RI::DestroyTexture(point);
}

// Slot 20 has no sampler record, as there are only 16. The texture still binds, with addressing 0
// and extra address 7, the same values as a freshly reset record.
TEST_F(VfxMaterialTest, TextureSlotPastTheTableBindsWithTheNoSlotSettings) {
    std::vector<const char*> names(21, nullptr);
    names[20] = "diffuseMap";
    VfxMaterialResource& m = Make(names);
    ASSERT_EQ(m.GetShader()->GetSamplerEntryCount(), 1);
    EXPECT_EQ(m.GetShader()->GetSamplerEntries()[0].textureSlot, 20);
    // Marks every record with 2, so a value taken from any of them would show up in place of the
    // expected 0.
    for (std::int32_t s = 0; s < 16; ++s) VRM::GetSamplerSettings(s)->addressU = 2;
    m.Apply(Identity(), nullptr);
    const auto& f = VRM::RenderStateCache::GetInstance().Current();
    EXPECT_EQ(f.samplerAddress[0][0], 0);
    EXPECT_EQ(f.samplerAddress[0][3], 7);
}

TEST_F(VfxMaterialTest, TexturesOwnedOrBorrowed) {
    RI::Texture* borrowed = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    RI::Texture* other = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    {
        VfxTexture t;
        EXPECT_TRUE(t.AttachDeviceTexture(borrowed));
        // Replacing is allowed as long as the texture is borrowed; the owned case below must
        // refuse it.
        t.ReplaceDeviceTexture(other);
        EXPECT_EQ(t.GetDeviceTexture(), other);
        EXPECT_FALSE(t.IsOwned());
    }  // a borrowed texture survives its wrapper
    EXPECT_EQ(other->width, 4u);
    VRI::TextureDesc desc{0, 0, 0, 8, 8, 1, 1, RI::kFormatA8R8G8B8, 0};
    // Taken while both borrowed textures are alive, so the counts below reflect only the owned
    // one.
    const std::uint32_t before = probe::liveResources();
    {
        VfxTexture t;
        ASSERT_TRUE(t.Init(&desc, nullptr, 0));
        t.CreateDeviceTexture(0);
        ASSERT_NE(t.GetDeviceTexture(), nullptr);
        EXPECT_TRUE(t.IsOwned());
        EXPECT_EQ(probe::liveResources(), before + 1);
        // A death test runs its statement in a child process, so the wrapper here still owns its
        // texture afterwards and frees it at the end of the block.
        EXPECT_DEATH(t.ReplaceDeviceTexture(other), "can't change.");
        EXPECT_DEATH(t.AttachDeviceTexture(other), "multiple create texture.");
    }
    EXPECT_EQ(probe::liveResources(), before);
    RI::DestroyTexture(borrowed);
    RI::DestroyTexture(other);
}

}  // namespace
