// Material shader lists from "shd" chunk containers written by the fixture writer, with
// programs compiled from HLSL: driver slots and drivers by key constant, sharing of identical
// programs between materials, selection by capability, and damaged data refused whole.
#include <gtest/gtest.h>
#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/gpu/Testing.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <writers/MaterialWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Engine = ::Varn::Kiva::Engine;
using fixtures::Bytes;
using fixtures::Capability;
using fixtures::MaterialData;
using fixtures::Program;
using Compiler = RI::D3d9::D3D9ShaderCompiler;

// Lines of the engine log, each as its level, a space and the text. The level comes first so that
// a test can check it by looking at one character.
std::vector<std::string> gLog;
int Capture(const char* text, int level) {
    gLog.push_back(std::to_string(level) + " " + text);
    return 0;
}

// A vertex program on "light0bit0" and a pixel program declaring every pixel driver's key,
// an array of four at register 40 and a "$"-named parameter.
const Bytes& VertexCode() {
    // Function-local statics compile each program once, on first use, for all tests of the run.
    static const Bytes code = Compiler::Compile(
        "float4 light0bit0;\nfloat4 main(float4 p : POSITION) : POSITION { return p * light0bit0; }\n", "main",
        nullptr, 2);
    return code;
}
const Bytes& PixelCode() {
    // The sum reads every parameter because the compiler drops unused ones from the constant
    // table, and a key that is not in the table would bring no driver.
    static const Bytes code = Compiler::Compile(R"(
float4 latitudeParameter, shadowMap, screenShadowMap, bakedLightInterpolationRatio;
float4 diffuseColorCorrectAlpha, skySolarDirection, waterScreenSizeReciprocal;
float4 lightParams[4] : register(c40);
float4 main(uniform float4 tint) : COLOR {
    return latitudeParameter + shadowMap + screenShadowMap + bakedLightInterpolationRatio +
           diffuseColorCorrectAlpha + skySolarDirection + waterScreenSizeReciprocal +
           lightParams[0] * lightParams[1] + lightParams[2] * lightParams[3] + tint;
})", "main", nullptr, 6);
    return code;
}
// Its only constant is no driver's key, so a material made from it gets no drivers whatever its
// flags ask for.
const Bytes& PlainPixelCode() {
    static const Bytes code =
        Compiler::Compile("float4 colour;\nfloat4 main() : COLOR { return colour; }\n", "main", nullptr, 6);
    return code;
}

// Programs made with the same key and flags are identical, which the sharing test relies on; a
// different first key word makes a distinct program. The default flags set bit 0 alone, which
// reserves no driver slots.
Program Vertex(std::uint32_t key, std::uint32_t flags = 1) {
    Program p;
    p.name = "mesh.vpo";
    p.flags = flags;
    p.key = {key, 2, 3, 4};
    p.code = VertexCode();
    return p;
}
// Same scheme for pixel programs. Without explicit code the plain program is used; tests about
// drivers or samplers pass the one with all keys.
Program Pixel(std::uint32_t key, std::uint32_t flags = 1, const Bytes* code = nullptr) {
    Program p;
    p.name = "mesh.fpo";
    p.flags = flags;
    p.key = {key, 6, 7, 8};
    p.code = code ? *code : PlainPixelCode();
    return p;
}

// Counts its attachments; the shader it was attached to.
class TestDriver : public R::shaderDriver::IShaderDriver<RI::PixelShader>, public R::DwRendererFixedMemoryObject {
public:
    void Attach(RI::PixelShader* s) override {
        shader = s;
        ++attached;
    }
    void Apply() override {}
    RI::PixelShader* shader = nullptr;
    // Shared by all instances, since the tests do not create the drivers themselves. SetUp puts it
    // back to zero.
    static int attached;
};
int TestDriver::attached = 0;
R::shaderDriver::IShaderDriver<RI::PixelShader>* MakeTestDriver(bool) {
    return new (Engine::Memory::MakeTag("Test")) TestDriver();
}

// Runs a shader factory on the test device with the engine log captured. Lists that load are kept
// in lists_ and destroyed in TearDown, so a test that stops at a failed ASSERT cleans up too.
class MaterialShaders : public ::testing::Test {
protected:
    void SetUp() override {
        ::plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        factory_ = new (Engine::Memory::MakeTag("Test")) R::ShaderFactory();
        // The callback is global to the engine, so the former one is kept and put back in
        // TearDown.
        saved_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
        TestDriver::attached = 0;
    }
    void TearDown() override {
        // Lists go first, while the factory and the render interface they were made with still
        // exist.
        for (R::MaterialShaderList* l : lists_) R::destroyMaterialShaderList(l);
        // The driver makers are static and outlive the factory. Left installed, they would give
        // drivers to materials in later tests, which expect none.
        for (int i = 0; i < R::ShaderFactory::kPixelDriverKinds; ++i) R::ShaderFactory::SetPixelDriverMaker(i, nullptr);
        delete factory_;
        Engine::engineLogCallback = saved_;
        RI::Finalize();
        ::plat::gpu::testing::reset();
    }
    R::MaterialShaderList* Load(const MaterialData& d) {
        // The container bytes stay in store_ until the fixture is destroyed, which is after
        // TearDown has destroyed the lists. The parameter block is a local and ends with this
        // call, so a list must not depend on it.
        store_.push_back(fixtures::WriteChunk(fixtures::MaterialRoot(d)));
        const Bytes pram = fixtures::WritePram(d);
        R::MaterialShaderList* list = factory_->LoadMaterialShaders(
            pram.data(), std::uint32_t(pram.size()), store_.back().data(), std::uint32_t(store_.back().size()));
        // A refused load returns null and is not recorded, so TearDown has nothing to destroy for
        // it.
        if (list) lists_.push_back(list);
        return list;
    }
    void Drop(R::MaterialShaderList* list) {
        // Taken out of lists_ before it is destroyed; otherwise TearDown would destroy it a second
        // time.
        std::erase(lists_, list);
        R::destroyMaterialShaderList(list);
    }
    // Searches all lines since the log was last cleared, whatever their level.
    bool Logged(const char* text) const {
        for (const std::string& line : gLog)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    R::ShaderFactory* factory_ = nullptr;
    Engine::EngineLogFunction saved_ = nullptr;
    std::vector<Bytes> store_;
    std::vector<R::MaterialShaderList*> lists_;
};

TEST_F(MaterialShaders, ConstantTablesNameArrayElementsAndDollarNames) {
    RI::OwnedPtr<RI::PixelShader> shader;
    ASSERT_NE(nullptr, RI::CreatePixelShader(shader, PixelCode().data(), std::uint32_t(PixelCode().size())));
    const RI::ShaderConstantTable& table = shader->constants;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::string name = "lightParams[" + std::to_string(i) + "]";
        // find answers a one-based position, with 0 for a name that is absent, hence the at - 1
        // below.
        const std::uint32_t at = RI::FnvNameIndex::find(table, name.c_str());
        ASSERT_NE(0u, at) << name;
        EXPECT_EQ(40 + i, table.entries[at - 1].registerIndex);
    }
    // An array is listed by its elements only, so its bare name finds nothing. A parameter of main
    // is compiled with a leading "$", which the table strips: "tint" is found and "$tint" is not.
    EXPECT_EQ(0u, RI::FnvNameIndex::find(table, "lightParams"));
    EXPECT_NE(0u, RI::FnvNameIndex::find(table, "tint"));
    EXPECT_EQ(0u, RI::FnvNameIndex::find(table, "$tint"));
    // Strictly rising hashes mean that the table is sorted and that no two entries share a hash.
    for (std::uint32_t i = 1; i < table.count; ++i) EXPECT_LT(table.entries[i - 1].hash, table.entries[i].hash);
}

// Bit 0 is a master switch. With it set, bit 2 gives the one vertex slot, and bits 4, 5, 19 to 22
// and 25 give one pixel slot each, seven in all. The row with all bits set still gives 1 and 7, so
// no other bit counts.
TEST_F(MaterialShaders, DriverSlotsComeFromTheFlags) {
    const struct {
        std::uint32_t flags, vertex, pixel;
    } cases[] = {
        {0, 0, 0},
        {1u << 2 | 1u << 4 | 1u << 25, 0, 0},  // bit 0 clear: no slots at all
        {1, 0, 0},
        {1 | 1u << 2, 1, 0},
        {1 | 1u << 4 | 1u << 5 | 1u << 19 | 1u << 20 | 1u << 21 | 1u << 22 | 1u << 25, 0, 7},
        {0xFFFFFFFFu, 1, 7},
        {1 | 1u << 6 | 1u << 18 | 1u << 23 | 1u << 24 | 1u << 26, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.vertex, R::ShaderFactory::VertexSlots(c.flags)) << std::hex << c.flags;
        EXPECT_EQ(c.pixel, R::ShaderFactory::PixelSlots(c.flags)) << std::hex << c.flags;
    }
}

TEST_F(MaterialShaders, ListsAreSizedByTheCapabilityChunks) {
    MaterialData empty;
    // There are no programs here: the number of capability entries alone fixes the number of
    // pairs, and they stay null.
    empty.vcap = std::vector<Capability>(2);
    empty.pcap = std::vector<Capability>(3);
    R::MaterialShaderList* list = Load(empty);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2u, list->vertexPairs.size());
    ASSERT_EQ(3u, list->pixelPairs.size());
    for (const auto& p : list->pixelPairs) EXPECT_TRUE(p.set == nullptr && p.shader == nullptr);
    EXPECT_EQ(nullptr, list->SelectVertexShaderSet({}));  // pair 0 unfilled

    // Another kind of file takes no entry: the program after it fills pair 0.
    MaterialData notes;
    Program text;
    text.name = "notes.txt";
    notes.programs = {text, Pixel(9)};
    // One entry for two listed files. If the text file used it up, the pixel program would be left
    // without a pair. The mask 3 must also end up in the shader's identity.
    notes.pcap = std::vector<Capability>{{3, 0}};
    list = Load(notes);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1u, list->pixelPairs.size());
    ASSERT_NE(nullptr, list->pixelPairs[0].shader);
    EXPECT_EQ(9u, list->pixelPairs[0].shader->identity.id[0]);
    EXPECT_EQ(3u, list->pixelPairs[0].shader->identity.capabilityMask);
    // A set with a single member has that member at its front.
    EXPECT_EQ(list->pixelPairs[0].shader, list->pixelPairs[0].set->Front());

    // No pairs at all: selection answers null.
    MaterialData none;
    none.withCaps = false;
    list = Load(none);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(nullptr, list->SelectPixelShaderSet({}));
}

TEST_F(MaterialShaders, IdenticalProgramsShareASetWhileTheirCapabilitiesAreZero) {
    MaterialData d;
    d.programs = {Vertex(0x401)};
    R::MaterialShaderList* a = Load(d);
    R::MaterialShaderList* b = Load(d);
    ASSERT_TRUE(a && b);
    // Two loads give two shaders but one set. The set draws with its front member, so the list
    // loaded last decides for both until it is released.
    ASSERT_EQ(a->vertexPairs[0].set, b->vertexPairs[0].set);
    EXPECT_EQ(b->vertexPairs[0].shader, a->vertexPairs[0].set->Front()) << "the latest member draws";
    EXPECT_EQ(2u, a->vertexPairs[0].set->Count());
    // Releasing one leaves the other drawing with its own shader.
    Drop(b);
    EXPECT_EQ(a->vertexPairs[0].shader, a->vertexPairs[0].set->Front());
    EXPECT_EQ(1u, a->vertexPairs[0].set->Count());

    // Non-zero capability words are written after registration: every load makes its own set.
    MaterialData capable = d;
    // The first word is the capability mask and the second the tag, and both are found in the
    // identity after the load.
    capable.vcap = std::vector<Capability>{{5, 0x100}};
    R::MaterialShaderList* c = Load(capable);
    R::MaterialShaderList* e = Load(capable);
    ASSERT_TRUE(c && e);
    EXPECT_NE(c->vertexPairs[0].set, e->vertexPairs[0].set);
    EXPECT_EQ(5u, c->vertexPairs[0].shader->identity.capabilityMask);
    EXPECT_EQ(0x100u, e->vertexPairs[0].shader->identity.capabilityTag);
}

// A pair is a candidate if its kind matches the tag's second byte, or whatever its kind if none
// matches. Among the candidates the last one whose mask holds every requested bit wins. If none
// does, the answer is pair 0, even when that pair is of another kind.
TEST_F(MaterialShaders, SelectionByPassKindAndCapabilityMask) {
    MaterialData d;
    // Pass kinds (second byte of the tag) 1, 2, 1, 2 with masks 0x1, 0x3, 0x7, 0x1.
    d.programs = {Pixel(1), Pixel(2), Pixel(3), Pixel(4)};
    d.pcap = std::vector<Capability>{{0x1, 0x100}, {0x3, 0x200}, {0x7, 0x100}, {0x1, 0x200}};
    R::MaterialShaderList* list = Load(d);
    ASSERT_NE(nullptr, list);
    const struct {
        std::uint32_t mask, tag;
        int pair;
    } cases[] = {
        {0x1, 0x100, 2},  // kind 1: pairs 0 and 2 both cover, the last wins
        {0x2, 0x100, 2},
        {0x2, 0x200, 1},  // kind 2: only pair 1 covers bit 1
        {0x8, 0x200, 0},  // nothing covers: pair 0
        {0x1, 0x300, 3},  // no pair of kind 3: every pair is a candidate
        {0x4, 0x300, 2},
        {0x0, 0x200, 3},
    };
    // For mask 0x2 and kind 1, pair 0 has only bit 0, so pair 2 with 0x7 is taken. For mask 0x4
    // and the unknown kind 3, only pair 2 has the bit. Mask 0 is held by every pair, so the last
    // one of kind 2, pair 3, wins.
    for (const auto& c : cases)
        EXPECT_EQ(list->pixelPairs[std::size_t(c.pair)].set, list->SelectPixelShaderSet({c.mask, c.tag}))
            << std::hex << c.mask << " " << c.tag;
}

TEST_F(MaterialShaders, DriversByKeyConstantWithinTheSlots) {
    // No driver class installed: nothing added, one line per class for the whole run.
    MaterialData d;
    // The pixel flags have all bits set, so seven slots are reserved. Capacity comes from the
    // flags and count from the drivers really added, which is why they differ here.
    d.programs = {Vertex(7, 1 | 1u << 2), Pixel(8, 0xFFFFFFFFu, &PixelCode())};
    R::MaterialShaderList* list = Load(d);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0u, list->pixelPairs[0].shader->driverCount);
    EXPECT_EQ(7u, list->pixelPairs[0].shader->driverCapacity);
    EXPECT_EQ(1u, list->vertexPairs[0].shader->driverCapacity);

    // All seven installed, one slot (bits 0 and 4): the first key's driver only, reported.
    for (int i = 0; i < R::ShaderFactory::kPixelDriverKinds; ++i) R::ShaderFactory::SetPixelDriverMaker(i, &MakeTestDriver);
    // Drops the lines about missing driver classes, so that the names found below come from the
    // lack of slots.
    gLog.clear();
    MaterialData one;
    one.programs = {Pixel(9, 1 | 1u << 4, &PixelCode())};
    list = Load(one);
    ASSERT_NE(nullptr, list);
    R::PixelShader* shader = list->pixelPairs[0].shader;
    ASSERT_EQ(1u, shader->driverCount);
    // Only the driver that got the slot was attached; those turned away for lack of room were not.
    EXPECT_EQ(1, TestDriver::attached);
    // Drivers are attached to the render interface's shader inside the renderer's shader, not to
    // the renderer's own object.
    EXPECT_EQ(shader->shader, static_cast<TestDriver*>(shader->drivers[0])->shader);
    EXPECT_TRUE(Logged("ShadowMapShaderDriver"));
    EXPECT_TRUE(Logged("WaterPixelShaderDriver"));

    // Flags with bit 0 clear: no slots and no drivers.
    MaterialData none;
    // The makers are still installed and the program has every key, so only the clear bit 0 keeps
    // the drivers out.
    none.programs = {Pixel(10, 1u << 4 | 1u << 5, &PixelCode())};
    list = Load(none);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0u, list->pixelPairs[0].shader->driverCapacity);
    EXPECT_EQ(0u, list->pixelPairs[0].shader->driverCount);

    // Samplers from the parameter block.
    MaterialData sampled;
    sampled.programs = {Pixel(11, 1, &PixelCode())};
    fixtures::Parameter s;
    s.kind = 2;
    // The name matches a constant of the program, and the shader's sampler is then identified by
    // the hash of that name.
    s.name = "tint";
    sampled.samplers = {s};
    list = Load(sampled);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1, list->pixelPairs[0].shader->samplerCount);
    EXPECT_EQ(Engine::Common::Math::NameHash("tint"), list->pixelPairs[0].shader->samplers[0].hash);
}

TEST_F(MaterialShaders, MaterialsBuiltInTheArenaKeepTheirShadersThere) {
    // Static, so that the block outlives the test body. If an ASSERT fails before Drop, TearDown
    // still has to destroy a list whose shaders lie in it.
    alignas(16) static unsigned char block[8192];
    ASSERT_TRUE(R::CreateFixedMemoryContext());
    std::uint32_t used = 0;
    ASSERT_TRUE(R::OpenFixedMemory(block, &used, sizeof block));
    MaterialData d;
    d.programs = {Vertex(12)};
    R::MaterialShaderList* list = Load(d);
    // Closed before the first check of the list, so a failed ASSERT cannot leave the arena active
    // for other tests.
    R::CloseFixedMemory();
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->inArena);
    EXPECT_EQ(1, list->vertexPairs[0].shader->inArena);
    const auto* at = reinterpret_cast<const unsigned char*>(list->vertexPairs[0].shader);
    EXPECT_TRUE(at >= block && at < block + sizeof block);
    // Released while the fixed memory context still exists. Closing the arena only ends new
    // allocations from it; what was built there remains usable.
    Drop(list);
    // Without an active arena the same program goes to the heap.
    list = Load(d);
    ASSERT_NE(nullptr, list);
    EXPECT_FALSE(list->inArena);
    EXPECT_EQ(0, list->vertexPairs[0].shader->inArena);
    // The heap list is still alive here and is destroyed in TearDown, after the context is gone.
    R::DestroyFixedMemoryContext();
}

TEST_F(MaterialShaders, DamagedDataIsRefusedWithAReport) {
    struct Case {
        const char* what;
        // Takes lambdas without captures. Each one spoils a single thing in a fresh, valid
        // material of one vertex and one pixel program, so a refusal can only come from that
        // change.
        void (*damage)(MaterialData&);
    };
    const Case cases[] = {
        {"chunk length 8", [](MaterialData& d) { d.programs[0].size = 8; }},
        {"next offset pointing back", [](MaterialData& d) { d.programs[0].next = 0xFFFFFFF0u; }},
        {"next offset one past the end", [](MaterialData& d) { d.programs.back().next = 0x7FFFFFFFu; }},
        {"name without an end", [](MaterialData& d) { d.programs.back().nameEnds = false; }},
        {"name offset outside", [](MaterialData& d) { d.programs[0].nameOffset = 5000; }},
        {"block offset outside", [](MaterialData& d) { d.programs[0].blockOffset = 5000; }},
        {"code size past the chunk", [](MaterialData& d) { d.programs[0].codeSize = 100000; }},
        {"three pixel programs, two entries",
         [](MaterialData& d) {
             // With the pixel program already there this makes three programs for two capability
             // entries, so the last has no pair to fill.
             d.programs.push_back(Pixel(3));
             d.programs.push_back(Pixel(4));
             d.pcap = std::vector<Capability>(2);
         }},
        {"a vertex program without an entry", [](MaterialData& d) { d.vcap = std::vector<Capability>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaterialData d;
        d.programs = {Vertex(1), Pixel(2)};
        c.damage(d);
        // Cleared for each case, so the report checked below belongs to this load and not to an
        // earlier one.
        gLog.clear();
        EXPECT_EQ(nullptr, Load(d));
        ASSERT_FALSE(gLog.empty());
        // The leading character is the log level, which Capture puts in front of the text.
        EXPECT_EQ('2', gLog.back()[0]);
        EXPECT_NE(std::string::npos, gLog.back().find("material chunk")) << gLog.back();
    }
    // The whole container must hold the list: a container cut short is refused too.
    MaterialData d;
    d.programs = {Vertex(1)};
    const Bytes bytes = fixtures::WriteChunk(fixtures::MaterialRoot(d));
    // The bytes themselves are valid and only the stated size is short: by a single byte here, and
    // in the next call down to 20 bytes.
    EXPECT_EQ(nullptr, factory_->LoadMaterialShaders(nullptr, 0, bytes.data(), std::uint32_t(bytes.size() - 1)));
    EXPECT_EQ(nullptr, factory_->LoadMaterialShaders(nullptr, 0, bytes.data(), 20));
}

}  // namespace
