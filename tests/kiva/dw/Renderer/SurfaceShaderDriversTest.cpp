// The water, screen-shadow, shadow-map, baked-light and colour-correct drivers on the stand-in
// device: what each sends for the draw context and drawn object, and textures bound only when
// they change on their stage.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <Kiva/Engine/Dw/Renderer/CelestialSky.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceNode.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/shaderDriver/SurfaceShaderDrivers.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SD = ::Varn::Kiva::Engine::Dw::Renderer::shaderDriver;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = ::plat::gpu::testing;
using Compiler = RI::D3d9::D3D9ShaderCompiler;

// A concrete tag that is not a MeshDrawTag. The colour-correct test draws with it to show that the
// driver sends no correction when the current tag is of another kind.
class NoTag : public R::DrawTag {
public:
    void Draw() override {}
    Math::Vector GetCenter() const override { return Math::Vector(0, 0, 0, 1); }
};

class SurfaceDrivers : public ::testing::Test {
protected:
    // The order matters: the interface is initialised before the device is created, and the device
    // exists before the two textures are made on it. TearDown undoes this in reverse. The textures
    // share size and format, so only their identity tells them apart when a test swaps one for the
    // other.
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        texture = RI::CreateTexture2D(8, 8, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        other = RI::CreateTexture2D(8, 8, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    }
    void TearDown() override {
        // The fixture owns each shader that Program returned, so tests never delete one. Shaders
        // and textures go while the interface is still up, before Finalize.
        for (RI::PixelShader* s : shaders) delete s;
        RI::DestroyTexture(texture);
        RI::DestroyTexture(other);
        RI::Finalize();
        probe::reset();
    }
    // Builds a pixel shader from constant and sampler declarations plus one expression that
    // becomes the output colour. Tests mention every declared name in that expression, because an
    // HLSL compiler may drop unreferenced globals from the constant table, and the drivers and
    // Register look names up there.
    RI::PixelShader* Program(const std::string& globals, const std::string& sum) {
        const std::string source = globals + "\nfloat4 main() : COLOR { return " + sum + "; }\n";
        const std::vector<std::uint8_t> code = Compiler::Compile(source.c_str(), "main", nullptr, 6);
        EXPECT_FALSE(code.empty()) << source;
        RI::OwnedPtr<RI::PixelShader> owned;
        RI::PixelShader* shader = RI::CreatePixelShader(owned, code.data(), std::uint32_t(code.size()));
        // Gives up the local owner's hold so the shader outlives this call; from here the shaders
        // list keeps it until TearDown.
        owned.release();
        if (shader) shaders.push_back(shader);
        return shader;
    }
    // Finds the register a named constant was given. The lookup returns a one-based handle with 0
    // for not found, hence the h - 1. A missing name fails the test and yields 999, a key that the
    // map from Sent is not expected to hold.
    std::uint32_t Register(const RI::PixelShader* shader, const char* name) {
        const std::uint32_t h = RI::FnvNameIndex::find(shader->constants, name);
        EXPECT_NE(0u, h) << name;
        return h ? shader->constants.entries[h - 1].registerIndex : 999;
    }
    // Collects the pixel constants in the journal, keyed by the register each call names. A later
    // upload to the same register replaces an earlier one, so a test sees the final value. Reading
    // an absent register with [] gives an empty vector, which fails the comparison instead of
    // crashing.
    static std::map<std::uint32_t, std::vector<float>> Sent() {
        std::map<std::uint32_t, std::vector<float>> sent;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::SetPixelShaderConstant) sent[e.index] = e.floats;
        return sent;
    }
    // Counts texture binds on all stages since the journal was last cleared; each true comparison
    // adds 1.
    static int Binds() {
        int n = 0;
        for (const probe::Entry& e : probe::journal()) n += e.op == probe::Op::SetTexture;
        return n;
    }
    R::DrawContext context;
    RI::Texture* texture = nullptr;
    RI::Texture* other = nullptr;
    std::vector<RI::PixelShader*> shaders;
};

TEST_F(SurfaceDrivers, WaterSendsItsVectorsAndHeightVector) {
    RI::PixelShader* ps = Program(
        "float4 waterScreenSizeReciprocal, waterRefractScreenHorizontal, waterRefractScreenVertical, "
        "waterWorldSpaceHeightVector;",
        "waterScreenSizeReciprocal + waterRefractScreenHorizontal + waterRefractScreenVertical + "
        "waterWorldSpaceHeightVector");
    ASSERT_NE(nullptr, ps);
    SD::WaterPixelShaderDriver driver;
    driver.Attach(ps);
    ASSERT_TRUE(driver.present);
    // The program declares no sampler, so there is no stage for the colour copy and the driver
    // reports -1.
    EXPECT_EQ(-1, driver.colorStage);
    Math::Matrix44 view, projection, vp;
    view.setIdentity();
    projection.setIdentity();
    projection[0].x = 2;
    // With an identity view, this scale of 4 gives the 0.25 expected below as the y of the height
    // vector (1 / 4); the x scale of 2 leaves no trace in it.
    projection[1].y = 4;
    projection[2].w = 1;
    // Row r is (r, 10 + r, 20 + r, 30 + r), so all sixteen elements differ and a row sent in place
    // of a column would show. The horizontal vector must be the x of each row, 0 1 2 3, and the
    // vertical one the y of each row, 10 11 12 13.
    for (int r = 0; r < 4; ++r) vp[r] = Math::Vector(float(r), float(10 + r), float(20 + r), float(30 + r));
    context.SetView(view);
    context.SetProjection(projection);
    context.SetViewProjection(vp);
    context.inverseTargetSize = R::Float4{{1.0f / 640, 1.0f / 360, 0, 0}};
    // A texture is set on purpose: the zero binds checked at the end then come from the shader
    // having no sampler, not from an empty context.
    context.screenColorCopy = texture;
    probe::clearJournal();
    driver.Apply();
    auto sent = Sent();
    EXPECT_EQ((std::vector<float>{0, 0.25f, 0, 0}), sent[Register(ps, "waterWorldSpaceHeightVector")]);
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3}), sent[Register(ps, "waterRefractScreenHorizontal")]);
    EXPECT_EQ((std::vector<float>{10, 11, 12, 13}), sent[Register(ps, "waterRefractScreenVertical")]);
    EXPECT_EQ((std::vector<float>{1.0f / 640, 1.0f / 360, 0, 0}), sent[Register(ps, "waterScreenSizeReciprocal")]);
    EXPECT_EQ(0, Binds()) << "a water shader without texture constants binds nothing";
}

TEST_F(SurfaceDrivers, ScreenShadowWithoutFadeOnlyBindsTheMask) {
    RI::PixelShader* ps = Program("sampler2D screenShadowMap : register(s3);",
                                  "tex2D(screenShadowMap, float2(0.5, 0.5))");
    ASSERT_NE(nullptr, ps);
    SD::ScreenShadowShaderDriver driver;
    driver.Attach(ps);
    ASSERT_TRUE(driver.present);
    EXPECT_EQ(3, driver.maskStage);
    context.screenShadowTexture = texture;
    probe::clearJournal();
    driver.Apply();
    EXPECT_TRUE(Sent().empty());
    // Keeps the last object bound to stage 3, the register the sampler was declared with. It stays
    // null, and the check fails, if nothing was bound there.
    const void* bound = nullptr;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetTexture && e.index == 3) bound = e.object;
    EXPECT_EQ(texture->texture, bound);

    // With the fade constant: (f0, f1 x f3, 0, 0).
    RI::PixelShader* faded = Program("sampler2D screenShadowMap : register(s3); float4 shadowFadeParam;",
                                     "tex2D(screenShadowMap, float2(0.5, 0.5)) * shadowFadeParam");
    SD::ScreenShadowShaderDriver second;
    second.Attach(faded);
    // The second component is scaled by the fourth: 25 x 0.5 = 12.5. These values are exact in
    // binary, so whole vectors can be compared for equality.
    context.screenShadowParams = R::Float4{{10, 25, 0, 0.5f}};
    probe::clearJournal();
    second.Apply();
    EXPECT_EQ((std::vector<float>{10, 12.5f, 0, 0}), Sent()[Register(faded, "shadowFadeParam")]);
    // A shader without the key gets nothing.
    SD::ScreenShadowShaderDriver none;
    // This program has the fade constant but not the mask sampler. The sampler alone decides
    // whether the driver is present, and an absent driver's Apply must leave the journal empty.
    none.Attach(Program("float4 shadowFadeParam;", "shadowFadeParam"));
    EXPECT_FALSE(none.present);
    probe::clearJournal();
    none.Apply();
    EXPECT_TRUE(probe::journal().empty());
}

TEST_F(SurfaceDrivers, ShadowMapBindsOncePerPassAndUploadsTheHalfAtlasColumns) {
    RI::PixelShader* ps = Program(
        "sampler2D shadowMap : register(s5); float4 shadowMatrix0Column0, shadowMatrix0Column1, "
        "shadowMatrix0Column2, shadowMatrix0Column3, shadowMatrix1Column0, shadowMatrix1Column1, "
        "shadowMatrix1Column2, shadowMatrix1Column3, shadowRandomizeRatio;",
        "tex2D(shadowMap, float2(0.5, 0.5)) + shadowMatrix0Column0 + shadowMatrix0Column1 + shadowMatrix0Column2 + "
        "shadowMatrix0Column3 + shadowMatrix1Column0 + shadowMatrix1Column1 + shadowMatrix1Column2 + "
        "shadowMatrix1Column3 + shadowRandomizeRatio");
    ASSERT_NE(nullptr, ps);
    SD::ShadowMapShaderDriver driver;
    driver.Attach(ps);
    ASSERT_TRUE(driver.present);
    EXPECT_EQ(5, driver.mapStage);
    context.shadowAtlas = texture;
    context.shadowMatrices[0].setIdentity();
    context.shadowMatrices[1].setIdentity();
    context.shadowRandomizeRatio = R::Float4{{0.1f, 0.2f, 0.3f, 0.4f}};
    // Starts a pass with no remembered atlas, so the first Apply has to bind.
    context.ResetPass();
    probe::clearJournal();
    driver.Apply();
    EXPECT_EQ(1, Binds());
    // The last value of each sampler state set on stage 5. A state that was never sent reads as 0
    // here, so the border check also fails when the call is missing.
    std::map<std::uint32_t, std::uint32_t> states;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetSamplerState && e.index == 5) states[e.type] = e.value;
    EXPECT_EQ(0xFFFFFFFFu, states[4]) << "all-ones border";
    auto sent = Sent();
    // With identity matrices, v = -0.25 y + 0.25 takes clip y from 1 to -1 onto 0 to 0.5, one half
    // of the atlas. The second matrix has offset 0.75 and so covers 0.5 to 1. The minus sign turns
    // y over, as texture v runs downwards.
    EXPECT_EQ((std::vector<float>{0, -0.25f, 0, 0.25f}), sent[Register(ps, "shadowMatrix0Column1")]);
    EXPECT_EQ((std::vector<float>{0, -0.25f, 0, 0.75f}), sent[Register(ps, "shadowMatrix1Column1")]);
    // Depth passes through unscaled, less a small bias of 1 / 32768, which is a power of two and
    // therefore exact in a float.
    EXPECT_EQ((std::vector<float>{0, 0, 1, -1.0f / 32768}), sent[Register(ps, "shadowMatrix0Column2")]);
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}), sent[Register(ps, "shadowRandomizeRatio")]);

    // The same atlas on the next draw of the pass: not bound again; a new pass binds again.
    probe::clearJournal();
    driver.Apply();
    EXPECT_EQ(0, Binds());
    // Changed without a new pass: the remembered texture must be compared with the current one,
    // not merely noted as bound.
    context.shadowAtlas = other;
    probe::clearJournal();
    driver.Apply();
    EXPECT_EQ(1, Binds()) << "another texture";
    // The atlas is the one just bound, so only the pass reset can cause the bind expected next.
    context.ResetPass();
    probe::clearJournal();
    driver.Apply();
    EXPECT_EQ(1, Binds()) << "stale at the pass start";
}

TEST_F(SurfaceDrivers, ColourCorrectionFollowsTheMeshInstanceAndBakedLightTheObject) {
    RI::PixelShader* ps = Program(
        "float4 diffuseColorCorrectAlpha, diffuseColorCorrectColor, diffuseColorCorrectLuminance, "
        "bakedLightInterpolationRatio;",
        "diffuseColorCorrectAlpha + diffuseColorCorrectColor + diffuseColorCorrectLuminance + "
        "bakedLightInterpolationRatio");
    ASSERT_NE(nullptr, ps);
    SD::ColorCorrectShaderDriver correct;
    SD::BakedLightPixelShaderDriver baked;
    correct.Attach(ps);
    baked.Attach(ps);
    ASSERT_TRUE(correct.present);
    ASSERT_TRUE(baked.present);
    // Two parts of one drawn object (a garb's coat and belt): each mesh draws with its own
    // instance's correction; the object's baked-light blend is shared.
    R::DrawableNode object;
    // The blend sits on the object that both tags reach through group, so the same 0.75 must go
    // out for coat and belt while their corrections differ.
    object.bakedLightRatio = 0.75f;
    R::ModelInstanceNode coat, belt;
    coat.colourCorrectionAlpha = 0.25f;
    coat.colourCorrection[0] = 0.5f;
    coat.colourCorrectionLuminance = 2;
    belt.colourCorrectionAlpha = 0.8f;
    belt.colourCorrection[2] = 0.125f;
    belt.colourCorrectionLuminance = 3;
    R::MeshDrawTag coatMesh, beltMesh;
    coatMesh.instance = &coat;
    beltMesh.instance = &belt;
    // One pair of drivers serves both meshes in turn, with only currentTag changing between draws.
    // Values kept from the coat would therefore show up as wrong numbers on the belt.
    for (R::MeshDrawTag* tag : {&coatMesh, &beltMesh}) {
        tag->group = &object;
        context.currentTag = tag;
        probe::clearJournal();
        correct.Apply();
        baked.Apply();
        auto sent = Sent();
        const R::ModelInstanceNode& i = *tag->instance;
        const float a = i.colourCorrectionAlpha, l = i.colourCorrectionLuminance;
        // Single numbers are sent spread over all four components, for example 0.25 four times for
        // the coat's alpha; the colour goes out as its four floats unchanged.
        EXPECT_EQ((std::vector<float>{a, a, a, a}), sent[Register(ps, "diffuseColorCorrectAlpha")]);
        EXPECT_EQ(std::vector<float>(i.colourCorrection, i.colourCorrection + 4),
                  sent[Register(ps, "diffuseColorCorrectColor")]);
        EXPECT_EQ((std::vector<float>{l, l, l, l}), sent[Register(ps, "diffuseColorCorrectLuminance")]);
        EXPECT_EQ((std::vector<float>{0.75f, 0.75f, 0.75f, 0.75f}), sent[Register(ps, "bakedLightInterpolationRatio")]);
    }
    // A draw that is no mesh's (and a mesh tag without an instance) corrects nothing.
    NoTag other;
    other.group = &object;
    R::MeshDrawTag orphan;
    // The casts give the list one element type, since the two pointers are of different classes.
    for (R::DrawTag* tag : {static_cast<R::DrawTag*>(&other), static_cast<R::DrawTag*>(&orphan)}) {
        context.currentTag = tag;
        probe::clearJournal();
        correct.Apply();
        auto sent = Sent();
        // Looks for absence with count, because reading with [] would insert the register into the
        // map.
        EXPECT_EQ(0u, sent.count(Register(ps, "diffuseColorCorrectColor")));
        EXPECT_EQ(0u, sent.count(Register(ps, "diffuseColorCorrectAlpha")));
    }
    // The tags are locals of this test, while the context belongs to the fixture and outlives
    // them, so the pointer is cleared before they go.
    context.currentTag = nullptr;
}

// Shared by both sky tests: four samplers on stages 0 to 3 and five constants, all used in the sum
// below.
const char* const kSkyGlobals =
    "sampler2D skyDistributionSampler : register(s0); sampler2D skyChromaSampler : register(s1); "
    "sampler2D skyPolarisationSampler : register(s2); sampler2D skySolarSampler : register(s3); "
    "float4 skyDayRatio, skyTurbidity, skySolarDirection, skySolarIntensity, skyLuminanceIntensity;";
const char* const kSkySum =
    "tex2D(skyDistributionSampler, float2(0, 0)) + tex2D(skyChromaSampler, float2(0, 0)) + "
    "tex2D(skyPolarisationSampler, float2(0, 0)) + tex2D(skySolarSampler, float2(0, 0)) + skyDayRatio + "
    "skyTurbidity + skySolarDirection + skySolarIntensity + skyLuminanceIntensity";

TEST_F(SurfaceDrivers, SkyBindsItsFourTexturesEveryDrawAndSendsTheManagersSky) {
    RI::PixelShader* ps = Program(kSkyGlobals, kSkySum);
    ASSERT_NE(nullptr, ps);
    // Nothing hands the manager to the driver, but one has to exist when Apply runs, as the next
    // test shows.
    R::ScreenFilterManager manager;
    SD::CelestialSphereShaderDriver driver;
    driver.Attach(ps);
    ASSERT_TRUE(driver.present);
    context.timeOfDay = 0.3f;
    context.skySolarDirection = Math::Vector(0.6f, 0.8f, 0, 1);
    context.skyChromaTexture = texture;
    // Unlike the shadow map driver, this one must not skip a repeated texture: the second draw
    // changes nothing and still binds four. Only the chroma texture is set here, yet all four
    // stages are counted.
    for (int draw = 0; draw < 2; ++draw) {
        probe::clearJournal();
        driver.Apply();
        EXPECT_EQ(4, Binds()) << "every draw";
    }
    // The journal was cleared before each draw, so these are the second draw's constants.
    auto sent = Sent();
    // The expected values come from the renderer's own functions with the manager's settings. This
    // checks which inputs reach which constant, not the formulas themselves.
    const float day = R::DayNightFactor(0.3f, manager.GetNightLightLevel());
    const float zenith =
        R::ComputeZenithLuminance(0.3f, manager.GetSkySunPathBlend(), manager.GetSkyLuminanceTurbidity());
    const float turbidity = manager.GetSkyTurbidity();
    EXPECT_EQ((std::vector<float>{0.3f, 0.3f, 0.3f, 0.3f}), sent[Register(ps, "skyDayRatio")]);
    EXPECT_EQ((std::vector<float>{turbidity, turbidity, turbidity, turbidity}), sent[Register(ps, "skyTurbidity")]);
    EXPECT_EQ((std::vector<float>{0.6f, 0.8f, 0, 1}), sent[Register(ps, "skySolarDirection")]);
    EXPECT_EQ((std::vector<float>{day, day, day, day}), sent[Register(ps, "skySolarIntensity")]);
    EXPECT_EQ((std::vector<float>{zenith, zenith, zenith, zenith}), sent[Register(ps, "skyLuminanceIntensity")]);
}

TEST_F(SurfaceDrivers, SkyWithoutAFilterManagerStopsNamingTheCause) {
    // A precondition: with a manager still registered, Apply would have no reason to stop and the
    // death check would prove nothing.
    ASSERT_EQ(nullptr, R::GetScreenFilterManager());
    RI::PixelShader* ps = Program(kSkyGlobals, kSkySum);
    SD::CelestialSphereShaderDriver driver;
    driver.Attach(ps);
    // The death check runs the call in a child process and matches the text against its error
    // output, so this process carries on to TearDown.
    EXPECT_DEATH(driver.Apply(), "without a screen filter manager");
}

TEST_F(SurfaceDrivers, InstalledMakersFillTheFactoryTable) {
    SD::InstallSurfaceShaderDrivers();
    for (const char* key : {"shadowMap", "screenShadowMap", "bakedLightInterpolationRatio", "diffuseColorCorrectAlpha",
                            "waterScreenSizeReciprocal"}) {
        int index = -1;
        // Searches the factory's pixel driver keys for the name, comparing text rather than
        // pointers; index stays -1 when no entry matches.
        for (int i = 0; i < R::ShaderFactory::kPixelDriverKinds; ++i)
            if (std::string(R::ShaderFactory::PixelDriverKey(i)) == key) index = i;
        ASSERT_GE(index, 0) << key;
    }
    SD::UninstallSurfaceShaderDrivers();
}

}  // namespace
