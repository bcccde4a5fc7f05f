// Material instances over "shd" data from the fixture writer with programs compiled from HLSL:
// the reserved-name tables, constant and sampler indices per program, constants and the
// animation read back from the stand-in's journal, draw-environment textures, texture binding
// with sharing and conflicts, and the packed sampler states applied per stage.
#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialAnimation.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/TextureInstance.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "../../memory/MovableTestSupport.h"
#include <writers/MaterialWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Engine = ::Varn::Kiva::Engine;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace probe = plat::gpu::testing;
using fixtures::Bytes;
using fixtures::Parameter;
using Compiler = RI::D3d9::D3D9ShaderCompiler;

// Messages caught by Capture, oldest first. SetUp empties it, and tests that check the log empty
// it again right before the call in question, so messages from building materials are not counted.
std::vector<std::string> gLog;
// Puts the level in front of the text with one space between, so an expected line such as "3
// [RENDERER]..." checks severity and wording in a single comparison.
int Capture(const char* text, int level) {
    gLog.push_back(std::to_string(level) + " " + text);
    return 0;
}

// Compiled on the first call and kept for the whole run, so each material is built from the same
// bytes. The program reads all three constants in its result, which keeps them in the compiled
// constant table. worldMatrix is a reserved name; tintV and scroll are the material's own.
const Bytes& VertexCode() {
    static const Bytes code = Compiler::Compile(R"(
float4 worldMatrix, tintV, scroll;
float4 main(float4 p : POSITION) : POSITION { return p * worldMatrix + tintV + scroll; })",
                                                "main", nullptr, 2);
    return code;
}
// diffuseColor is a name the material may set and modulateColor a reserved one. Both are really
// used by the program, so when no write to modulateColor is seen the reason is the reservation and
// not a missing register.
const Bytes& PixelCode() {
    static const Bytes code = Compiler::Compile(R"(
float4 diffuseColor, modulateColor;
sampler2D diffuseMap, envMap;
float4 main(float2 uv : TEXCOORD0) : COLOR {
    return tex2D(diffuseMap, uv) * diffuseColor + tex2D(envMap, uv) + modulateColor;
})",
                                                "main", nullptr, 6);
    return code;
}

// One four-float parameter. The tests use kind 0 for constants of the vertex program and kind 1
// for those of the pixel program; kind decides which program's table the name is looked up in.
Parameter Constant(const std::string& name, std::uint8_t kind, std::array<float, 4> value) {
    Parameter p;
    p.kind = kind;
    p.name = name;
    p.value = value;
    return p;
}

// A sampler parameter that refers to a texture by id. Tests pass flag 0x80 together with source
// and index for a draw-environment texture, and 0x20 when the sampler carries addressing and
// filter states of its own.
Parameter Sampler(const std::string& name, const std::string& id = "", std::uint8_t flags = 0) {
    Parameter p;
    p.kind = 2;
    p.flags = flags;
    p.name = name;
    p.second = "tex";
    p.reference = true;
    p.id = id;
    p.type = R::kTypeTxb;
    return p;
}

// The last value written to each register of a stage.
std::map<std::uint32_t, std::vector<float>> Constants(probe::Op op) {
    std::map<std::uint32_t, std::vector<float>> out;
    // Entries come in call order, so a later write to a register replaces an earlier one. Four
    // floats are copied from each matching entry, which must hold at least that many; a write that
    // covers several registers shows up only under its first one.
    for (const probe::Entry& e : probe::journal())
        if (e.op == op) out[e.index] = std::vector<float>(e.floats.begin(), e.floats.begin() + 4);
    return out;
}

template <class Shader>
std::uint32_t RegisterOf(const Shader* s, const char* name) {
    // The index answers with a position counted from 1, and 0 means the name is absent. So
    // position 3 reads entries[2]. An absent name fails the test without stopping it, and 0xFFFF
    // is returned so that entries is not read at index -1.
    const std::uint32_t at = RI::FnvNameIndex::find(s->constants, name);
    EXPECT_NE(0u, at) << name;
    return at ? s->constants.entries[at - 1].registerIndex : 0xFFFF;
}

// Brings up the device, the renderer's memory, the draw manager and the renderer's resources for
// each test, and owns the materials, instances and texture nodes the tests make. Much of this
// state is global (log callback, separate heap, anisotropy, device), so whatever SetUp or a test
// changes has to be put back in TearDown.
class MaterialInstances : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // The callback is one global pointer. The old one is kept here so that TearDown can
        // restore it for tests outside this fixture.
        savedLog_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
        R::CreateFixedMemoryContext();
        // Installed before the manager, the resources and any texture node exist, and taken away
        // only after they are all gone, so none of them outlives the heap that was current when it
        // was made.
        Alt::SetResourceSeparateHeap(heap_.Get());
        manager_ = new (Engine::Memory::MakeTag("Test")) R::DrawManager();
        resources_ = new (Engine::Memory::MakeTag("Test")) R::RendererResources();
        // The scene stays open for the whole test body; TearDown closes it before anything is
        // released.
        RI::BeginScene();
    }
    // Undoes SetUp roughly in reverse. Instances go first because they were built on the material
    // resources in materials_, and the nodes and materials go before the resources, the manager
    // and the heap. RI::Finalize comes last but for the journal reset, since releasing textures
    // and shaders still needs the render interface.
    void TearDown() override {
        RI::EndScene();
        instances_.clear();
        nodes_.clear();
        materials_.clear();
        delete resources_;
        delete manager_;
        Alt::SetResourceSeparateHeap(nullptr);
        R::DestroyFixedMemoryContext();
        // Anisotropy is a global setting that one test raises to 4. Resetting it here covers the
        // case where a failed assertion leaves that test early.
        R::SetConfiguredAnisotropy(1);
        Engine::engineLogCallback = savedLog_;
        RI::Finalize();
        probe::reset();
    }
    // Tests write straight into this context to set up the current shaders, environment slots and
    // overrides. Calls that receive no context, such as the static EnvironmentTexture, are
    // expected to see those values.
    R::DrawContext& ctx() { return manager_->Context(); }

    // Writes a material with one vertex and one pixel program to bytes, then loads it through the
    // same entry point as real data. The order of constants and samplers matters to callers, which
    // later address them by position. The returned pointer belongs to materials_ and is valid
    // until TearDown.
    R::MaterialResourceNode* MakeMaterial(const char* name, std::vector<Parameter> constants, std::vector<Parameter> samplers) {
        fixtures::MaterialData d;
        fixtures::Program v, p;
        v.name = "m.vpo";
        v.key = {1, 2, 3, 4};
        v.code = VertexCode();
        p.name = "m.fpo";
        p.key = {5, 6, 7, 8};
        p.code = PixelCode();
        d.programs = {v, p};
        d.constants = std::move(constants);
        d.samplers = std::move(samplers);
        const Bytes bytes = fixtures::WriteMaterialData(d);
        const std::uint32_t type = R::kTypeMaterial;
        materials_.emplace_back(R::MaterialResourceNode::CreateFromMemory(&type, name, bytes.data(), std::uint32_t(bytes.size())));
        EXPECT_NE(nullptr, materials_.back()->GetMaterial());
        return materials_.back().Get();
    }
    // Mixes the cases the index lookup must tell apart. Positions 0 to 2 are vertex constants and
    // 3 to 5 pixel constants; worldMatrix and modulateColor are reserved, while unknown and noSuch
    // appear in neither program. Tests rely on these positions, so a new parameter belongs at the
    // end, with the expected counts raised to match.
    R::MaterialResourceNode* Standard() {
        return MakeMaterial("stone",
                            {Constant("worldMatrix", 0, {9, 9, 9, 9}), Constant("tintV", 0, {1, 2, 3, 4}),
                             Constant("scroll", 0, {5, 6, 7, 8}), Constant("diffuseColor", 1, {0.5f, 0.25f, 0.125f, 1}),
                             Constant("modulateColor", 1, {7, 7, 7, 7}), Constant("unknown", 1, {1, 1, 1, 1})},
                            {Sampler("diffuseMap"), Sampler("envMap"), Sampler("noSuch")});
    }
    // Build must succeed before the per-program contexts can be read. The fixture keeps the
    // instance, and since the vector holds pointers, the one returned here stays good when more
    // instances are added.
    R::MaterialInstanceNode* Instance(R::MaterialResourceNode* resource) {
        instances_.emplace_back(new (Engine::Memory::MakeTag("Test")) R::MaterialInstanceNode(resource));
        EXPECT_TRUE(instances_.back()->Build());
        return instances_.back().get();
    }
    // The material's programs made current, as a mesh tag's shader choice does.
    void MakeCurrent(const R::Material* m) {
        const R::MaterialShaderList* list = m->GetShaderList();
        // A fatal assertion in a helper leaves only the helper. With an empty list the test itself
        // would go on, with the context's previous shaders still current.
        ASSERT_FALSE(list->vertexPairs.empty());
        ASSERT_FALSE(list->pixelPairs.empty());
        // MakeMaterial writes one program of each kind, so the front shader of the first pair is
        // the one whose constant table the tests look registers up in.
        ctx().tagState.vertexShader = static_cast<R::VertexShader*>(list->vertexPairs[0].set->Front());
        ctx().tagState.pixelShader = static_cast<R::PixelShader*>(list->pixelPairs[0].set->Front());
    }
    // Name and id are set apart because textures can be found by either. The default size is 4 by
    // 4 with three mip levels; the packed-state test depends on that three, and the clamp test
    // passes 64 by 1 instead.
    R::TextureResourceNode* TextureNode(const char* name, const char* id, std::uint32_t w = 4, std::uint32_t h = 4) {
        nodes_.emplace_back(R::CreateEmptyTextureNode());
        R::TextureResourceNode* node = nodes_.back().Get();
        node->SetName(name);
        node->SetResourceId(FixedName::fromText(id));
        node->GetHolder()->Set(RI::CreateTexture2D(w, h, 3, 0, 4), true);
        return node;
    }

    Engine::EngineLogFunction savedLog_ = nullptr;
    // Declared ahead of the containers below. Members are destroyed in reverse order, so the heap
    // outlives whatever they still hold.
    memtest::SeparateHeap heap_{1 << 20, 0, 64, 64};
    R::DrawManager* manager_ = nullptr;
    R::RendererResources* resources_ = nullptr;
    std::vector<SG::ReferencePtr<R::MaterialResourceNode>> materials_;
    std::vector<SG::ReferencePtr<R::TextureResourceNode>> nodes_;
    std::vector<std::unique_ptr<R::MaterialInstanceNode>> instances_;
};

TEST(MaterialNames, ReservedTablesHoldTheEnginesNames) {
    using Engine::Common::Math::NameHash;
    // The vertex table is 4 light arrays of 4 elements plus 17 single names, 16 + 17 = 33. The
    // pixel table is 13 arrays with 5 names each (the bare name and 4 elements) plus 75 single
    // names, 65 + 75 = 140.
    EXPECT_EQ(33, R::ReservedNameCount(0));
    EXPECT_EQ(140, R::ReservedNameCount(1));
    for (const char* n : {"worldMatrix", "lightParams[3]", "reservation165", "wavingPower", "ModelBBoxOffSet"})
        EXPECT_TRUE(R::IsReservedVertexName(NameHash(n))) << n;
    for (const char* n : {"lightColors", "SpotLightParams[2]", "grace2a", "waterWorldSpaceHeightVector",
                          "shadowMatrix1Column3", "lightDebug9", "diffuseColorCorrectLuminance"})
        EXPECT_TRUE(R::IsReservedPixelName(NameHash(n))) << n;
    EXPECT_FALSE(R::IsReservedVertexName(NameHash("lightColors")));  // bare names are pixel-only
    EXPECT_FALSE(R::IsReservedPixelName(NameHash("worldMatrix")));
    EXPECT_FALSE(R::IsReservedPixelName(NameHash("diffuseColor")));
    // The shaders' capitalised Ulmarith names, never the lower-case ones.
    for (const char* n : {"UlmarithUnit", "UlmarithDatum", "UlmarithMatrix"}) {
        EXPECT_TRUE(R::IsReservedVertexName(NameHash(n))) << n;
        // Adding 32 turns an ASCII capital into its small letter: 'U' is 85 and 'u' is 117. The
        // rest of the name is kept, so the check shows that the hash tells case apart.
        const std::string lower = std::string(1, char(n[0] + 32)) + (n + 1);
        EXPECT_FALSE(R::IsReservedVertexName(NameHash(lower.c_str()))) << lower;
    }
    EXPECT_TRUE(R::IsReservedPixelName(NameHash("lightDebug5"))) << "no driver feeds it, still the engine's";
    // These look like engine names but are not in the pixel table, so a material that carries them
    // keeps control of them.
    for (const char* n : {"light0bit0", "shadowMap", "skySolarSampler", "glossConversionCoefficient"})
        EXPECT_FALSE(R::IsReservedPixelName(NameHash(n))) << n;
    for (int kind = 0; kind < 2; ++kind) {
        const std::uint32_t* h = R::ReservedNameHashes(kind);
        // Strictly ascending order rules out duplicates and hash collisions within a table, and it
        // lets the next test compare the table directly with a sorted list.
        for (std::int32_t i = 1; i < R::ReservedNameCount(kind); ++i)
            EXPECT_LT(h[i - 1], h[i]) << "table " << kind << " entry " << i << ": ascending, no two names alike";
    }
}

// The two tables name by name, written out here: every name the engine feeds, no other.
TEST(MaterialNames, ReservedTablesAreExactlyTheEnginesLists) {
    using Engine::Common::Math::NameHash;
    std::vector<std::string> vertex, pixel;
    // Adds base[0] to base[3], preceded by the bare name when whole is true. "lightColors" thus
    // gives 4 names for the vertex list and 5 for the pixel list, which is why the bare form is
    // reserved only for pixel programs.
    const auto elements = [](std::vector<std::string>& to, const char* base, bool whole) {
        if (whole) to.push_back(base);
        for (int i = 0; i < 4; ++i) to.push_back(std::string(base) + "[" + std::to_string(i) + "]");
    };
    for (const char* a : {"lightColors", "lightDirections", "lightPositions", "lightParams"}) elements(vertex, a, false);
    vertex.insert(vertex.end(), {"worldMatrix", "worldITMatrix", "worldViewProjMatrix", "worldViewMatrix", "viewITMatrix",
                                 "reservation020", "reservation165", "reservation168", "UlmarithUnit", "UlmarithDatum",
                                 "UlmarithMatrix", "ModelBBoxScale", "ModelBBoxOffSet", "wavingDirection0",
                                 "wavingDirection1", "wavingDirection2", "wavingPower"});
    pixel = {"bakedLightInterpolationRatio", "skyDayRatio", "skyTurbidity", "skyAirIntensity", "skyBasisIntensity",
             "skyCloudReflectance", "skyCloudTurbidity", "skyStarIntensity", "skySolarDirection", "skySolarIntensity",
             "skyLuminanceIntensity", "skyDatumPosition", "diffuseColorCorrectAlpha", "diffuseColorCorrectColor",
             "diffuseColorCorrectLuminance", "latitudeParameter", "latitudeParameterInverse", "exponentialHazeColor",
             "exponentialHazeFactor", "atmosphericFogColor", "atmosphericFogAlpha", "modulateColor",
             "ambientLightColor", "catchLightColorShieldable", "catchLightColorUnshieldable", "catchLightDirection",
             "nightLightIntensity", "nightLightDayRatio", "alphaToDitherEnabled", "depthFadeFactor",
             "shDominantLightColor", "shDominantLightDirection", "environmentTextureFoundationColor",
             "reflectServerPosition", "reflectReceiverPosition", "lightDebug0", "lightDebug1", "lightDebug2",
             "lightDebug3", "lightDebug4", "lightDebug5", "lightDebug6", "lightDebug7", "lightDebug8", "lightDebug9",
             "lightDebugV", "grace0r", "grace0g", "grace0b", "grace1r", "grace1g", "grace1b", "grace2a",
             "bakedLightScale"};
    for (const char* a : {"DirLightColors", "DirLightDirections", "PointLightPositions", "PointLightColors",
                          "PointLightParams", "SpotLightColors", "SpotLightDirections", "SpotLightPositions",
                          "SpotLightParams", "lightColors", "lightDirections", "lightPositions", "lightParams"})
        elements(pixel, a, true);
    pixel.insert(pixel.end(), {"lightCount", "shadowFadeParam", "screenSizeReciprocal", "shadowSplitRange",
                               "shadowMatrix0Column0", "shadowMatrix0Column1", "shadowMatrix0Column2",
                               "shadowMatrix0Column3", "shadowMatrix1Column0", "shadowMatrix1Column1",
                               "shadowMatrix1Column2", "shadowMatrix1Column3", "shadowRandomizeRatio",
                               "shadowRandomizeOffset0", "shadowRandomizeOffset1", "shadowRandomizeOffset2",
                               "shadowRandomizeOffset3", "waterScreenSizeReciprocal", "waterRefractScreenHorizontal",
                               "waterRefractScreenVertical", "waterWorldSpaceHeightVector"});
    // Checks the hand-written lists before the tables. If a name is added to a table, the list,
    // this count and the count in the test above all have to change together.
    ASSERT_EQ(33u, vertex.size());
    ASSERT_EQ(140u, pixel.size());
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<std::uint32_t> want;
        for (const std::string& n : kind == 0 ? vertex : pixel) want.push_back(NameHash(n.c_str()));
        // The tables are ordered by hash and not by name, so the wanted hashes are sorted the same
        // way. Duplicates are kept, so a name listed twice here would make the comparison fail.
        std::sort(want.begin(), want.end());
        const std::uint32_t* have = R::ReservedNameHashes(kind);
        EXPECT_EQ(want, std::vector<std::uint32_t>(have, have + R::ReservedNameCount(kind))) << "table " << kind;
    }
}

// A trailing capital component letter is cut off and picks the component: "diffuseColorR" sets
// component 0 and "diffuseColorA" component 3 of the same "diffuseColor" entry. "scrollu" ends in
// a small letter, so it stays whole and sets component 0. Four calls therefore leave three
// entries.
TEST_F(MaterialInstances, SetAttributeSplitsComponentsAndRefusesBadNames) {
    R::MaterialAnimationContainer a("stone");
    EXPECT_TRUE(a.SetAttribute("diffuseColorR", 0.5f));
    EXPECT_TRUE(a.SetAttribute("diffuseColorA", 0.25f));
    EXPECT_TRUE(a.SetAttribute("scrollu", 2.0f));
    EXPECT_TRUE(a.SetAttribute("X", 3.0f));  // a lone capital: component 0 of ""
    ASSERT_EQ(3u, a.GetEntries().size());
    const auto& colour = a.GetEntries()[0];
    EXPECT_EQ("diffuseColor", colour.name);
    EXPECT_EQ(0.5f, colour.value[0]);
    EXPECT_EQ(0.25f, colour.value[3]);
    // The set flags record which components were given. The other two stay unmarked, which lets
    // Apply keep the material's stored values for them.
    EXPECT_EQ((std::vector<int>{1, 0, 0, 1}), (std::vector<int>(colour.set, colour.set + 4)));
    EXPECT_EQ("scrollu", a.GetEntries()[1].name);
    EXPECT_EQ(1, a.GetEntries()[1].set[0]);

    gLog.clear();
    // The two sides of the length limit: 32 characters are refused with a level 2 message, 31 are
    // accepted.
    const std::string name32(32, 'n'), name31(31, 'n');
    EXPECT_FALSE(a.SetAttribute(name32.c_str(), 1.0f));
    ASSERT_EQ(1u, gLog.size());
    EXPECT_EQ("2 attributeNameが不正です。 : [" + name32 + "]\n", gLog[0]);
    EXPECT_FALSE(a.SetAttribute("", 1.0f));
    EXPECT_FALSE(a.SetAttribute(nullptr, 1.0f));
    // One message was there already, so the empty and the null name add just one between them,
    // although both are refused. None of the refused calls leaves an entry behind.
    EXPECT_EQ(2u, gLog.size());
    EXPECT_EQ(3u, a.GetEntries().size());
    EXPECT_TRUE(a.SetAttribute(name31.c_str(), 1.0f));
}

TEST_F(MaterialInstances, IndicesResolveOncePerProgramAndSkipReservedNames) {
    R::MaterialInstanceNode* mi = Instance(Standard());
    ASSERT_EQ(1, mi->GetVertexProgramCount());
    ASSERT_EQ(1, mi->GetPixelProgramCount());
    const R::Material* m = mi->GetMaterial();
    const RI::VertexShader* vs = m->GetShaderList()->vertexPairs[0].shader->shader;
    const RI::PixelShader* ps = m->GetShaderList()->pixelPairs[0].shader->shader;
    const auto* vc = mi->GetVertexContext(0);
    const auto* pc = mi->GetPixelContext(0);
    const auto* sc = mi->GetSamplerContext(0);
    // The context has one slot for each constant of the material, whatever its kind, so a slot's
    // position equals the parameter's position. Slots hold the position in the program's table
    // counted from 1, and 0 means the parameter is not sent to this program.
    ASSERT_EQ(6, vc->count);
    const auto entry = [](const RI::ShaderConstantTable& t, const char* n) { return RI::FnvNameIndex::find(t, n); };
    // worldMatrix reserved; tintV and scroll found; pixel kinds not vertex parameters.
    EXPECT_EQ((std::vector<std::uint16_t>{0, std::uint16_t(entry(vs->constants, "tintV")), std::uint16_t(entry(vs->constants, "scroll")), 0, 0, 0}),
              std::vector<std::uint16_t>(vc->entries, vc->entries + 6));
    EXPECT_EQ((std::vector<std::uint16_t>{0, 0, 0, std::uint16_t(entry(ps->constants, "diffuseColor")), 0, 0}),
              std::vector<std::uint16_t>(pc->entries, pc->entries + 6));
    // Sampler slots hold the register itself, not a table position. Register 0 is a valid sampler,
    // so a name the program lacks is marked with kNoSampler instead of 0.
    ASSERT_EQ(3, sc->count);
    EXPECT_EQ(RegisterOf(ps, "diffuseMap"), sc->entries[0]);
    EXPECT_EQ(RegisterOf(ps, "envMap"), sc->entries[1]);
    EXPECT_EQ(R::MaterialInstanceNode::kNoSampler, sc->entries[2]);
}

TEST_F(MaterialInstances, ConstantsGoToTheCurrentProgramsRegisters) {
    R::MaterialInstanceNode* mi = Instance(Standard());
    const R::Material* m = mi->GetMaterial();
    const RI::VertexShader* vs = m->GetShaderList()->vertexPairs[0].shader->shader;
    const RI::PixelShader* ps = m->GetShaderList()->pixelPairs[0].shader->shader;
    MakeCurrent(m);
    // Cleared after the programs are made current, so the journal holds only what the pass itself
    // writes.
    probe::clearJournal();
    mi->ApplyColourPass(1.0f, false);
    auto vertex = Constants(probe::Op::SetVertexShaderConstant);
    auto pixel = Constants(probe::Op::SetPixelShaderConstant);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), vertex[RegisterOf(vs, "tintV")]);
    EXPECT_EQ((std::vector<float>{5, 6, 7, 8}), vertex[RegisterOf(vs, "scroll")]);
    // count is used because operator[] would insert an empty entry for a register that was never
    // written.
    EXPECT_EQ(0u, vertex.count(RegisterOf(vs, "worldMatrix"))) << "reserved: never from the material";
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 0.125f, 1}), pixel[RegisterOf(ps, "diffuseColor")]);
    EXPECT_EQ(0u, pixel.count(RegisterOf(ps, "modulateColor")));
    EXPECT_EQ(m, ctx().currentMaterial);

    // An override pixel shader keeps the material's pixel constants off; the vertex-only
    // pass sets no pixel constants.
    ctx().overridePixelShader = const_cast<R::PixelShader*>(ctx().tagState.pixelShader);
    // The override is the very shader that is already current, so the registers exist and would
    // match. The missing pixel writes can only come from the override being set.
    probe::clearJournal();
    mi->ApplyColourPass(1.0f, false);
    EXPECT_TRUE(Constants(probe::Op::SetPixelShaderConstant).empty());
    EXPECT_FALSE(Constants(probe::Op::SetVertexShaderConstant).empty());
    ctx().overridePixelShader = nullptr;
    probe::clearJournal();
    mi->ApplyVertexOnly();
    EXPECT_EQ(1u, Constants(probe::Op::SetVertexShaderConstant).count(RegisterOf(vs, "tintV")));
    // Only the material's own pixel constant is ruled out; other pixel registers may be written by
    // this pass without failing the test.
    for (const auto& [reg, v] : Constants(probe::Op::SetPixelShaderConstant))
        EXPECT_NE(RegisterOf(ps, "diffuseColor"), reg);

    // No current program: nothing.
    ctx().tagState.vertexShader = nullptr;
    // Only the vertex shader is taken away; the pixel shader is still current, and so the check
    // looks at vertex constants alone.
    probe::clearJournal();
    mi->ApplyConstants(false);
    EXPECT_TRUE(Constants(probe::Op::SetVertexShaderConstant).empty());
}

TEST_F(MaterialInstances, AnimationWritesOverTheStoredValue) {
    R::MaterialInstanceNode* mi = Instance(Standard());
    const R::Material* m = mi->GetMaterial();
    const RI::VertexShader* vs = m->GetShaderList()->vertexPairs[0].shader->shader;
    const RI::PixelShader* ps = m->GetShaderList()->pixelPairs[0].shader->shader;
    MakeCurrent(m);
    R::MaterialAnimationContainer empty("stone");
    static const int marker = 0;
    // Any address that is no material will do here: the test only checks whether Apply leaves the
    // pointer alone or resets it.
    ctx().tagState.lastMaterial = &marker;
    probe::clearJournal();
    empty.Apply(m, true, true);
    EXPECT_TRUE(probe::journal().empty());
    EXPECT_EQ(&marker, ctx().tagState.lastMaterial) << "an empty container changes nothing";

    R::MaterialAnimationContainer a("stone");
    // "tintVY" is component 1 of tintV, so the stored {1, 2, 3, 4} goes out as {1, 9, 3, 4}. The
    // attribute "missing" has no matching constant and must pass without any effect on the others.
    a.SetAttribute("tintVY", 9.0f);
    a.SetAttribute("diffuseColorA", 0.5f);
    a.SetAttribute("missing", 1.0f);
    probe::clearJournal();
    a.Apply(m, true, false);
    EXPECT_EQ((std::vector<float>{1, 9, 3, 4}), Constants(probe::Op::SetVertexShaderConstant)[RegisterOf(vs, "tintV")]);
    EXPECT_TRUE(Constants(probe::Op::SetPixelShaderConstant).empty());
    // After a write the registers no longer match the material's stored values, so the context
    // must stop naming a material as the last one applied.
    EXPECT_EQ(nullptr, ctx().tagState.lastMaterial);
    // The journal is not cleared in between, but no pixel constant had been written up to here, so
    // the value found below comes from this call. Only alpha changes, from 1 to 0.5.
    a.Apply(m, false, true);
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 0.125f, 0.5f}),
              Constants(probe::Op::SetPixelShaderConstant)[RegisterOf(ps, "diffuseColor")]);
}

TEST_F(MaterialInstances, DrawEnvironmentTexturesBySourceAndIndex) {
    RI::Texture* weather = RI::CreateTexture2D(2, 2, 1, 0, 4);
    RI::Texture* cube = RI::CreateTexture2D(2, 2, 1, 0, 4);
    RI::Texture* over = RI::CreateTexture2D(2, 2, 1, 0, 4);
    ctx().weatherTextures[3] = weather;
    // Slot 15 is the last weather slot: index 15 must find this texture, while 16 and -1 fall
    // outside and give the black cube.
    ctx().weatherTextures[15] = weather;
    ctx().environmentTextures[1] = cube;
    RI::Texture* black = resources_->blackCube;
    RI::Texture* clear = resources_->defaultTextures[3]->GetTexture();
    // Without these checks a missing default texture would let the cases below pass by comparing
    // null with null.
    ASSERT_NE(nullptr, black);
    ASSERT_NE(nullptr, clear);
    const struct {
        std::uint8_t source;
        std::int8_t index;
        bool override;
        RI::Texture* want;
    } cases[] = {
        {0, 3, false, weather}, {0, 15, false, weather}, {0, 4, false, black},  {0, -1, false, black},
        {0, 16, false, black},  {2, 1, false, cube},     {2, 2, false, black},  {2, 8, false, black},
        {2, -3, false, black},  {2, 2, true, over},      {1, 3, false, clear},  {7, 0, false, clear},
    };
    // Source 0 reads the weather slots and source 2 the environment slots; an empty or outside
    // index gives the black cube. Other sources give the clear default texture whatever the index.
    // The override answers for source 2 even where its slot is empty, and it is set anew on each
    // round so it cannot carry over.
    for (const auto& c : cases) {
        ctx().environmentOverride = c.override ? over : nullptr;
        EXPECT_EQ(c.want, R::MaterialInstanceNode::EnvironmentTexture(c.source, c.index))
            << int(c.source) << " " << int(c.index);
    }
    // The context outlives this test body, so its pointers are cleared before the textures they
    // name are destroyed.
    ctx().environmentOverride = nullptr;
    ctx().weatherTextures[3] = ctx().weatherTextures[15] = nullptr;
    ctx().environmentTextures[1] = nullptr;
    for (RI::Texture* t : {weather, cube, over}) RI::DestroyTexture(t);
}

TEST_F(MaterialInstances, EnvironmentSamplersAreBoundToTheirStages) {
    Parameter env = Sampler("envMap", "", 0x80);
    env.source = 0;
    env.index = 16;  // outside the weather slots
    R::MaterialInstanceNode* mi = Instance(MakeMaterial("lake", {}, {Sampler("diffuseMap"), env}));
    R::Material* m = mi->GetMaterial();
    // No candidates are given, so diffuseMap stays without a texture and only the environment
    // sampler has something to bind.
    R::BindMaterialTextures(m, nullptr, 0);
    auto* textures = new (Engine::Memory::MakeTag("Test")) R::TextureInstanceContainer(m);
    mi->SetTextures(textures, true);
    MakeCurrent(m);
    const RI::PixelShader* ps = m->GetShaderList()->pixelPairs[0].shader->shader;
    probe::clearJournal();
    mi->ApplyTextures();
    EXPECT_EQ(resources_->blackCube, textures->GetTexture(1));
    EXPECT_EQ(nullptr, textures->GetTexture(0)) << "no texture: skipped";
    EXPECT_EQ(resources_->blackCube, RI::GetCachedTexture(RegisterOf(ps, "envMap")));
    // Of the two samplers one has no texture, so exactly one bind is expected. The second
    // ApplyTextures must add none, because the stage already holds the black cube.
    int binds = 0;
    for (const probe::Entry& e : probe::journal()) binds += e.op == probe::Op::SetTexture;
    EXPECT_EQ(1, binds);
    // The same pair again: the stage is not set twice.
    probe::clearJournal();
    mi->ApplyTextures();
    for (const probe::Entry& e : probe::journal()) EXPECT_NE(probe::Op::SetTexture, e.op);
}

TEST_F(MaterialInstances, SharedTexturesBindOnceAndReportConflicts) {
    R::MaterialResourceNode* resource = MakeMaterial("hero", {}, {Sampler("diffuseMap", "skin01")});
    R::Material* m = resource->GetMaterial();
    // Two nodes alike in name and id but with separate holders. That is what makes the second
    // binding a conflict and not a repeat.
    R::TextureResourceNode* first = TextureNode("skin01.txb", "skin01");
    R::TextureResourceNode* second = TextureNode("skin01.txb", "skin01");
    const R::TextureCandidate a{{}, FixedName::fromText("skin01"), -1, R::kTypeTxb, first};
    const R::TextureCandidate b{{}, FixedName::fromText("skin01"), -1, R::kTypeTxb, second};
    R::BindMaterialTextures(m, &a, 1);
    EXPECT_EQ(first->GetHolder(), m->GetTextureHolder(0));
    gLog.clear();
    R::BindMaterialTextures(m, &b, 1);
    EXPECT_EQ(first->GetHolder(), m->GetTextureHolder(0)) << "the first binding stays";
    ASSERT_EQ(1u, gLog.size());
    // With 64-bit addresses each pointer takes up to 16 digits and the whole message 104
    // characters, so it fits. The refused holder is printed first and the one that stays second.
    char want[160];
    std::snprintf(want, sizeof want, "3 [RENDERER][TEXTURE] share resource '0x%08" PRIXPTR "' is conflict (current is '0x%08" PRIXPTR "')\n",
                  reinterpret_cast<std::uintptr_t>(second->GetHolder()), reinterpret_cast<std::uintptr_t>(first->GetHolder()));
    EXPECT_EQ(want, gLog[0]);
    // The same holder again is no conflict.
    gLog.clear();
    R::BindMaterialTextures(m, &a, 1);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(MaterialInstances, TexturesFoundByIdParentOrBaseName) {
    Parameter byParent = Sampler("normalMap", "n01");
    byParent.parentId = "body";
    byParent.parentType = 7;
    Parameter fallback = Sampler("maskMap", "m01");
    fallback.parentId = "body";
    fallback.parentType = 7;
    Parameter byName = Sampler("Stone.Diffuse");
    Parameter thin = Sampler("lineMap", "line", 0x20);
    R::MaterialResourceNode* resource = MakeMaterial("rock", {}, {byParent, fallback, byName, thin});
    R::Material* m = resource->GetMaterial();
    R::TextureResourceNode* other = TextureNode("n01.txb", "n01");
    R::TextureResourceNode* right = TextureNode("n01.txb", "n01");
    R::TextureResourceNode* loose = TextureNode("m01.txb", "m01");
    R::TextureResourceNode* named = TextureNode("sTONE.txb", "unrelated");
    R::TextureResourceNode* line = TextureNode("line.txb", "line", 64, 1);
    // The first two candidates differ only in parent, and the wrong parent comes first, so taking
    // the first match by id would fail. The last but one has an id that matches nothing and can be
    // found only through its name: "Stone.Diffuse" and "sTONE.txb" agree up to the dot when case
    // is ignored.
    const R::TextureCandidate candidates[] = {
        {FixedName::fromText("arm"), FixedName::fromText("n01"), 7, R::kTypeTxb, other},
        {FixedName::fromText("body"), FixedName::fromText("n01"), 7, R::kTypeTxb, right},
        {{}, FixedName::fromText("m01"), -1, R::kTypeTxb, loose},
        {{}, FixedName::fromText("unrelated"), -1, R::kTypeTxb, named},
        {{}, FixedName::fromText("line"), -1, R::kTypeTxb, line},
    };
    R::BindMaterialTextures(m, candidates, 5);
    EXPECT_EQ(right->GetHolder(), m->GetTextureHolder(0));
    EXPECT_EQ(loose->GetHolder(), m->GetTextureHolder(1)) << "a record without parent answers any parent";
    EXPECT_EQ(named->GetHolder(), m->GetTextureHolder(2)) << "base names in any case";
    EXPECT_EQ(line->GetHolder(), m->GetTextureHolder(3));
    // Record takes the list first and the position second: list 1 holds the samplers, and position
    // 3 is lineMap. The sampler's own states start 16 bytes into the record.
    const std::uint8_t* record = m->GetParameterBlock().Record(1, 3);
    EXPECT_EQ(1, record[16 + 4]) << "a one-texel-high texture gets clamp addressing";
    std::uint32_t hash;
    // The hash lies inside a byte array, so it is copied out instead of being read through a cast
    // pointer, which might be misaligned.
    std::memcpy(&hash, record + 16 + 8, 4);
    EXPECT_EQ(R::SamplerNameHash("lineMap"), hash);
    // The material keeps the result of the marked-sampler search; after binding, the kept value
    // must equal a fresh search.
    EXPECT_EQ(m->GetParameterBlock().FindMarkedSampler(), m->markedSampler);
}

TEST_F(MaterialInstances, UnboundEnvironmentNamesGetClampAndOthersAreMissing) {
    const struct {
        const char* name;
        bool clamp;
        const char* missing;
    } cases[] = {
        {"drawENVsky", true, "before"}, {"Draw", true, "before"},     {"", true, "before"},
        {"WeatherSnow", false, "before"}, {"cubemapHall", false, "before"}, {"rock", false, "rock"},
        {"DrawEnemy", false, "DrawEnemy"},
    };
    // Each name is bound with no candidates. Ignoring case, a name starting "drawenv" gets clamp,
    // yet "DrawEnemy" shares only "drawen" and counts as an ordinary missing texture. Weather and
    // cubemap names are neither clamped nor reported, so the last missing name remains "before".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        R::MaterialResourceNode* resource = MakeMaterial("env", {}, {Sampler(c.name, "", 0x20)});
        // Mark the last missing name so that "not recorded" shows.
        R::MaterialResourceNode* seed = MakeMaterial("seed", {}, {Sampler("before")});
        R::BindMaterialTextures(seed->GetMaterial(), nullptr, 0);
        R::BindMaterialTextures(resource->GetMaterial(), nullptr, 0);
        const std::uint8_t* record = resource->GetMaterial()->GetParameterBlock().Record(1, 0);
        EXPECT_EQ(c.clamp ? 1 : 0, record[16 + 4]);
        EXPECT_STREQ(c.missing, R::GetLastMissingTexture());
    }
}

TEST_F(MaterialInstances, PackedStatesFromTheBlockOrTheDefaults) {
    Parameter plain = Sampler("diffuseMap", "t");
    Parameter styled = Sampler("envMap", "t", 0x20);
    // The bias is a signed value kept in a byte: -8 is stored as 256 - 8 = 248, the 0xF8 checked
    // in the packed bytes, and it comes back as -8 in the sampler cache.
    styled.states = {0, 1, std::uint8_t(-8), 3, 2};
    R::MaterialInstanceNode* mi = Instance(MakeMaterial("cloth", {}, {plain, styled}));
    R::Material* m = mi->GetMaterial();
    R::TextureResourceNode* node = TextureNode("t.txb", "t");
    const R::TextureCandidate c{{}, FixedName::fromText("t"), -1, R::kTypeTxb, node};
    R::BindMaterialTextures(m, &c, 1);
    R::TextureInstanceContainer textures(m);
    ASSERT_EQ(2, textures.GetCount());
    const std::uint8_t* d = textures.GetEntry(0)->packed;
    // Clamp on U, V, W; linear filters; bias 0; anisotropy 1; mip levels - 1 = 2.
    EXPECT_EQ((std::vector<int>{0x20, 0x20, 0x22, 0x24, 0x22, 0, 1, 0}), std::vector<int>(d, d + 8));
    const std::uint8_t* s = textures.GetEntry(1)->packed;
    EXPECT_EQ((std::vector<int>{0x20, 0x10, 0x11, 0x14, 0x21, 0xF8, 3, 0}), std::vector<int>(s, s + 8));

    // Set after the states were packed, so the packed bytes keep their own 1 and 3. The larger
    // value is chosen when the states are applied, which gives 4 on both stages.
    R::SetConfiguredAnisotropy(4);
    // Position in this array is the sampler and the value is the stage: entry 0 goes to stage 2
    // and entry 1 to stage 3.
    const std::uint8_t stages[2] = {2, 3};
    textures.Apply(stages, 2);
    const RI::SamplerRecord& a = RI::SamplerCache()[2];
    EXPECT_EQ(2u, a.addressU);
    EXPECT_EQ(2u, a.addressW);
    EXPECT_EQ(4, a.maxAnisotropy) << "raised to the configured anisotropy";
    EXPECT_EQ(0, a.lodBias);
    const RI::SamplerRecord& b = RI::SamplerCache()[3];
    EXPECT_EQ(1u, b.addressV);  // mirror
    EXPECT_EQ(4, b.maxAnisotropy);
    EXPECT_EQ(-8, b.lodBias);
    EXPECT_EQ(1u, b.minFilter);
    EXPECT_EQ(2u, b.mipFilter);

    // The single-sampler binding without a block: linear, clamp, the configured anisotropy.
    R::SetConfiguredAnisotropy(1);
    // Stage 0 was not touched by Apply above, so the cached values checked here come from this
    // call alone.
    R::BindSingleSampler(0, node->GetTexture(), nullptr);
    EXPECT_EQ(node->GetTexture(), RI::GetCachedTexture(0));
    EXPECT_EQ(2u, RI::SamplerCache()[0].addressU);
    EXPECT_EQ(2u, RI::SamplerCache()[0].magFilter);
    EXPECT_EQ(1, RI::SamplerCache()[0].maxAnisotropy);
}

}  // namespace
