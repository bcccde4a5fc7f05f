// Material nodes over data written by the fixture writer: names, the parameter block in
// place or copied, diffuse alpha, serial numbers, arena sizing, texture references, header
// conversion, moves, and damaged parameter blocks that make no material.
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <writers/MaterialWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Engine = ::Varn::Kiva::Engine;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
using fixtures::Bytes;
using fixtures::MaterialData;
using fixtures::Parameter;

// Log text received through Capture. SetUp installs the callback and then clears this list, so a
// test sees only what was reported after its own setup.
std::vector<std::string> gLog;
int Capture(const char* text, int) {
    gLog.emplace_back(text);
    return 0;
}

// Writes each request as "id/type/parent id/parent type" so that a test can compare whole lists of
// strings. The names are read with a bound of 16, which ends the read even when a name fills all
// its characters and has no terminating zero.
struct Listener : Res::IReferenceRequestListener {
    bool OnReferenceRequest(const FixedName* id, const std::uint32_t* type, const FixedName* parentId,
                            const std::uint32_t* parentType) override {
        seen.push_back(std::string(id->chars, strnlen(id->chars, 16)) + "/" + std::to_string(*type) + "/" +
                       std::string(parentId->chars, strnlen(parentId->chars, 16)) + "/" + std::to_string(*parentType));
        return true;
    }
    std::vector<std::string> seen;
};

// The first three components stay at 0.5, and w is the value the alpha tests look for. Passing
// kind 2 gives a parameter with a constant's name and value that is not a constant.
Parameter Constant(const std::string& name, float w, std::uint8_t kind = 0) {
    Parameter p;
    p.kind = kind;
    p.name = name;
    p.value = {0.5f, 0.5f, 0.5f, w};
    return p;
}

Parameter Sampler(const std::string& name, const std::string& id, std::uint8_t flags = 0) {
    Parameter p;
    p.kind = 2;
    p.flags = flags;
    p.name = name;
    p.second = "tex";
    // An empty id makes a sampler that carries no texture reference. The id, type and parent
    // values below are still filled in, but no request is expected for it.
    p.reference = !id.empty();
    p.id = id;
    p.type = 0x747862;
    p.parentId = "parent";
    p.parentType = 7;
    return p;
}

// A node works on the memory of a handle, and the handle points into a buffer of stores_, so the
// three lists must outlive one another in that order. Make appends to all of them, and
// handles_.back() is the handle of the node made last.
class Materials : public ::testing::Test {
protected:
    void SetUp() override {
        factory_ = new (Engine::Memory::MakeTag("Test")) R::ShaderFactory();
        savedLog_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
    }
    void TearDown() override {
        // The nodes are released while the factory, the handles and the buffers still exist. The
        // handles and buffers go later with the fixture, handles first, because members are
        // destroyed in reverse order of declaration.
        nodes_.clear();
        delete factory_;
        Engine::engineLogCallback = savedLog_;
    }
    // A node over a 16-byte aligned copy of the data.
    R::MaterialResourceNode* Make(const MaterialData& d, const char* name = "skin.mat") {
        const Bytes bytes = fixtures::WriteMaterialData(d);
        // The 16 spare bytes leave room for rounding the start up by at most 15. A buffer at
        // 0x1008 gives 0x1017 with its low four bits cleared, 0x1010, and the data still fits
        // behind it.
        auto& store = stores_.emplace_back(new std::uint8_t[bytes.size() + 16]);
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store.get()) + 15) & ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
        handles_.emplace_back(new (Engine::Memory::MakeTag("Test")) Alt::Handle(aligned, std::uint32_t(bytes.size())));
        const std::uint32_t type = R::kTypeMaterial;
        nodes_.emplace_back(R::MaterialResourceNode::CreateOnHandle(&type, name, handles_.back().get()));
        // The reference stays in nodes_, so the plain pointer is good until TearDown.
        return nodes_.back().Get();
    }
    R::ShaderFactory* factory_ = nullptr;
    Engine::EngineLogFunction savedLog_ = nullptr;
    std::vector<std::unique_ptr<std::uint8_t[]>> stores_;
    std::vector<std::unique_ptr<Alt::Handle>> handles_;
    std::vector<Engine::Dw::SceneGraph::ReferencePtr<R::MaterialResourceNode>> nodes_;
};

// The two constants differ in w, so an alpha taken from "ambient" would read 0.75 instead of 0.25.
// Flag 0x40 makes "diffuseMap" the marked sampler, and "normalMap" is present without a texture.
MaterialData Basic() {
    MaterialData d;
    d.programs = {{"a.vpo", 1}, {"a.fpo", 1}};
    d.constants = {Constant("ambient", 0.75f), Constant("diffuseColor", 0.25f)};
    d.samplers = {Sampler("diffuseMap", "stone", 0x40), Sampler("normalMap", "")};
    return d;
}

TEST_F(Materials, NamesSerialsAndTheParameterBlockInPlace) {
    R::MaterialResourceNode* a = Make(Basic(), "skin.mat");
    R::MaterialResourceNode* b = Make(Basic(), "plain");
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("skin", a->GetName());
    EXPECT_STREQ("plain", b->GetName());
    EXPECT_TRUE(a->IsBuilt());
    ASSERT_NE(nullptr, a->GetMaterial());
    ASSERT_NE(nullptr, b->GetMaterial());
    EXPECT_FALSE(a->HasBuildFailed());
    // The serial numbers are compared as neighbours, so no other material may be made between the
    // two Make calls.
    EXPECT_EQ(a->GetMaterial()->GetSerialNumber() + 1, b->GetMaterial()->GetSerialNumber());
    // The node's name loses ".mat", while the material keeps the name as it was passed in.
    EXPECT_EQ("skin.mat", a->GetMaterial()->GetName());
    EXPECT_EQ(0.25f, a->GetMaterial()->GetDiffuseAlpha());
    EXPECT_FALSE(a->GetMaterial()->OwnsParameters());
    // The buffer starts on a multiple of 16 and the block lies 96 bytes in, which is 6 * 16, so it
    // is aligned and can be used without a copy.
    EXPECT_EQ(static_cast<std::uint8_t*>(handles_[0]->GetAddress()) + 96, a->GetMaterial()->GetParameters());
    // The programs became the material's shader list, one pair per capability entry.
    const R::MaterialShaderList* shaders = a->GetMaterial()->GetShaderList();
    ASSERT_NE(nullptr, shaders);
    ASSERT_EQ(1u, shaders->vertexPairs.size());
    ASSERT_EQ(1u, shaders->pixelPairs.size());
    EXPECT_NE(nullptr, shaders->vertexPairs[0].shader);
    EXPECT_NE(nullptr, shaders->pixelPairs[0].set);
    const R::ParameterBlock block = a->GetMaterial()->GetParameterBlock();
    ASSERT_TRUE(block.IsValid());
    // List 1 holds the samplers in the order Basic gives them, so record 0 is "diffuseMap", the
    // one with the mark.
    EXPECT_NE(nullptr, block.Find(1, "normalMap"));
    EXPECT_EQ(nullptr, block.Find(1, "specularMap"));
    EXPECT_EQ(block.Record(1, 0), block.FindMarkedSampler());
}

TEST_F(Materials, AParameterBlockOffSixteenIsCopied) {
    MaterialData d = Basic();
    // Make aligns the buffer itself, so this padding alone takes the block off the 16-byte
    // boundary and forces the copy.
    d.pramPadding = 4;
    R::MaterialResourceNode* node = Make(d);
    ASSERT_NE(nullptr, node->GetMaterial());
    EXPECT_TRUE(node->GetMaterial()->OwnsParameters());
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(node->GetMaterial()->GetParameters()) % 16);
    EXPECT_EQ(0.25f, node->GetMaterial()->GetDiffuseAlpha());
}

TEST_F(Materials, DiffuseAlphaIsOneWithoutAConstantDiffuseColour) {
    MaterialData none = Basic(), texture = Basic();
    none.constants = {Constant("ambient", 0.5f)};
    // The name matches but the kind is 2, so the 0.5 in w must not be taken as an alpha. Both
    // materials fall back to 1.
    texture.constants = {Constant("diffuseColor", 0.5f, 2)};
    EXPECT_EQ(1.0f, Make(none)->GetMaterial()->GetDiffuseAlpha());
    EXPECT_EQ(1.0f, Make(texture)->GetMaterial()->GetDiffuseAlpha());
}

TEST_F(Materials, ArenaSizedByThePrograms) {
    MaterialData d = Basic();
    // Three bits are set: 0, 2 and 22. The expected capacity below is built from this word and the
    // pointer scale.
    d.programs = {{"v.vpo", 1u | 1u << 2 | 1u << 22}};
    R::MaterialResourceNode* node = Make(d);
    const std::uint32_t base = std::max<std::uint32_t>(R::MaterialResourceNode::kArenaBase, (sizeof(R::Material) + 15) / 16 * 16);
    const std::uint32_t scale = R::MaterialResourceNode::kPointerScale;
    // The last term is rounded up to a multiple of 16. With a scale of 2 the sum adds 256 + 672 +
    // 16 = 944 bytes to the base, where (16 + 15) / 16 * 16 gives the final 16.
    EXPECT_EQ(base + 128 * scale + (240 + 96) * scale + (2 * 4 * scale + 15) / 16 * 16, node->GetArenaCapacity());
    EXPECT_TRUE(node->IsArenaAllowed());
    EXPECT_LE(node->GetArenaUsed(), node->GetArenaCapacity());

    MaterialData off = Basic();
    // One program with a capability word of 0 is enough to rule the arena out, although the other
    // has bit 0 set.
    off.programs = {{"v.vpo", 1}, {"f.fpo", 0}};
    EXPECT_FALSE(Make(off)->IsArenaAllowed());
}

TEST_F(Materials, KindTwoSamplersRequestTheirTextures) {
    MaterialData d = Basic();
    Parameter orphan = Sampler("detailMap", "moss");
    orphan.parentId = "";
    Parameter shortRecord = Sampler("maskMap", "mask");
    // The record claims 7 + 17 = 24 bytes, too few to hold a reference, so "mask" must not be
    // requested even though its id was written.
    shortRecord.length = std::uint8_t(std::strlen("maskMap") + 17);
    d.samplers = {Sampler("diffuseMap", "stone"), Sampler("emptyMap", ""), orphan, shortRecord};
    R::MaterialResourceNode* node = Make(d);
    Listener listener;
    node->RequestReferences(&listener);
    // The type 0x747862 prints as 7632994. The sampler with no parent name is still requested, but
    // its parent type arrives as 0 and not as the 7 that was written.
    EXPECT_EQ((std::vector<std::string>{"stone/7632994/parent/7", "moss/7632994//0"}), listener.seen);
}

TEST_F(Materials, BigEndianHeadersAreConvertedOnce) {
    MaterialData d = Basic();
    d.bigEndianHeader = true;
    d.version = 47;
    R::MaterialResourceNode* node = Make(d);
    const auto* bytes = static_cast<const std::uint8_t*>(handles_.back()->GetAddress());
    std::uint32_t version;
    // The version is read straight from the handle's memory in the machine's byte order, which
    // shows that the header was converted in place.
    std::memcpy(&version, bytes + 8, 4);
    EXPECT_EQ(47u, version);
    EXPECT_EQ(0, bytes[12]);
    ASSERT_NE(nullptr, node->GetMaterial());
}

TEST_F(Materials, OldOrForeignDataIsReportedAndUsed) {
    MaterialData old = Basic();
    old.version = 45;
    R::MaterialResourceNode* node = Make(old);
    // An old version is a report, not a failure: the material is built all the same, and the first
    // log line names the resource.
    EXPECT_NE(nullptr, node->GetMaterial());
    ASSERT_FALSE(gLog.empty());
    EXPECT_NE(std::string::npos, gLog[0].find("skin.mat"));
}

TEST_F(Materials, NoShaderListOrNoValidBlockMakesNoMaterial) {
    // More pixel programs than "PCAP" entries: the factory refuses the list.
    MaterialData extra = Basic();
    extra.programs.push_back({"b.fpo", 1});
    // One entry stands against the two pixel programs "a.fpo" and "b.fpo". The node itself is
    // still created; the failure shows in the absent material and the failed flag.
    extra.pcap = std::vector<fixtures::Capability>(1);
    R::MaterialResourceNode* refused = Make(extra);
    EXPECT_EQ(nullptr, refused->GetMaterial());
    EXPECT_TRUE(refused->HasBuildFailed());

    struct Case {
        const char* what;
        void (*damage)(MaterialData&);
    };
    // The first index of listOverride picks the list, 0 for constants and 1 for samplers. The
    // second picks the count, the record table or the name table. 0xFFFFFFFF is -1 when read as
    // signed, and 0x7FFFFFF0 passes the signed 32-bit range as soon as 16 is added.
    const Case cases[] = {
        {"no PRAM", [](MaterialData& d) { d.withPram = false; }},
        {"count past the block", [](MaterialData& d) { d.listOverride[0][0] = 1000; }},
        {"negative count", [](MaterialData& d) { d.listOverride[1][0] = 0xFFFFFFFFu; }},
        {"record table past", [](MaterialData& d) { d.listOverride[0][1] = 0x7FFFFFF0u; }},
        {"name table past", [](MaterialData& d) { d.listOverride[1][2] = 5000; }},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy, so the damage of one does not reach the next.
        MaterialData d = Basic();
        c.damage(d);
        R::MaterialResourceNode* node = Make(d);
        EXPECT_EQ(nullptr, node->GetMaterial()) << c.what;
        EXPECT_TRUE(node->HasBuildFailed()) << c.what;
    }
}

TEST_F(Materials, ParametersFollowMovedData) {
    R::MaterialResourceNode* node = Make(Basic());
    std::uint8_t* before = node->GetMaterial()->GetParameters();
    // Nothing is moved in memory; the node is only told of a shift by 64 bytes. The new pointer is
    // therefore compared and not read through.
    node->OnHandleMoved(handles_.back().get(), 0, 64);
    EXPECT_EQ(before + 64, node->GetMaterial()->GetParameters());
}

}  // namespace
