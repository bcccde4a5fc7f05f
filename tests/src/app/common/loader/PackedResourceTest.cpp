/*
 * Builds small packages in memory and checks which resource records the loader makes from them and
 * how these go away again. The fixture installs build services that point at a factory set, a
 * world node and a game-effect hook; building an entry then picks a factory by the entry's type
 * and returns a record or null. Records are put into a container, which finds them by kind and
 * name and releases them together. A package must be relocated before its entries can be built,
 * and resources are released before their container is destroyed. The record pools are shared, so
 * the fixture compares their use before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <app/common/ds/Xkq.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include "KvqWriter.h"

using namespace vireo::loader;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;

namespace {

FixedName N(const char* text) {
    return FixedName::fromText(text);
}

// Moves on by one character after each hit, so overlapping occurrences are counted as well.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

const Varn::Kiva::Engine::Memory::AllocTag kTag = Varn::Kiva::Engine::Memory::MakeTag("Test.PackNode");

// Builds motions in place over the handle it is given.
class InPlaceFactory : public SGR::IResourceNodeFactory {
public:
    // Left empty because TakesHandle() answers true, and such a factory is given the handle
    // through CreateNode instead.
    void CreateNodeFromMemory(SG::ReferencePtr<SGR::ResourceNode>&, const std::uint32_t*, const char*, const void*,
                              std::uint32_t, std::int32_t) override {}
    bool TakesHandle() const override { return true; }
    SGR::ResourceNode* CreateNode(const std::uint32_t* type, const char*,
                                  Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::int32_t) override {
        auto* node = new (kTag) SGR::DefaultResourceNode;
        node->SetResourceType(*type);
        // Remembers the handle it was given, so a test can compare it with the one that the record
        // holds.
        handles.push_back(handle);
        return node;
    }
    std::vector<Varn::Kiva::Engine::Memory::Alternative::IHandle*> handles;
};

// Builds from a copy of the bytes.
class CopyFactory : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t* type, const char*,
                              const void* data, std::uint32_t size, std::int32_t) override {
        auto* node = new (kTag) SGR::DefaultResourceNode;
        node->SetResourceType(*type);
        // The node gets its own copy of the bytes, so it does not depend on the package's memory
        // afterwards.
        node->CopyData(data, std::int32_t(size));
        out = node;
    }
    bool TakesHandle() const override { return false; }
};

// Names passed to the game-effect hook. Entries of that kind are announced here and produce no
// record.
std::vector<std::string> gGameEffects;

// A package made by vireo-pack's writer.
std::vector<std::uint8_t> buildXkq(const std::vector<vireo::pack::XkqEntrySpec>& entries) {
    std::vector<std::uint8_t> out;
    std::string error;
    // A package that cannot be built is reported with the writer's message, but the helper still
    // returns, so the calling test goes on.
    EXPECT_TRUE(vireo::pack::buildTypedXkq(entries, &out, &error)) << error;
    return out;
}

// Makes motion data with its version in bytes 8 to 11, lowest byte first, and 0x5a everywhere
// else. Version 49 gives 0x31 at byte 8 and zeros in the next three. The size must be at least 12,
// or the version would be written past the end.
std::vector<std::uint8_t> motion(std::uint32_t version, std::size_t size = 32) {
    std::vector<std::uint8_t> bytes(size, 0x5a);
    for (int i = 0; i < 4; ++i) bytes[8 + i] = std::uint8_t(version >> (8 * i));
    return bytes;
}

class PackedResources : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        factories_ = new (kTag) SGR::ResourceFactorySet;
        // The pointer is kept only to read the recorded handles; the fixture never deletes this
        // factory itself.
        inPlace_ = new (kTag) InPlaceFactory;
        factories_->RegisterFactory(SGR::MakeTypeCode("mtb"), inPlace_);
        factories_->RegisterFactory(SGR::MakeTypeCode("txb"), new (kTag) CopyFactory);
        world_ = new (kTag) SGR::DefaultResourceNode;
        // Fields that are not set here keep their defaults; the tests need just the factories, the
        // world node and the effect hook.
        PackBuildServices services;
        services.factories = factories_;
        services.worldGraph = world_.Get();
        services.registerGameEffect = [](const FixedName& name, const void*) { gGameEffects.push_back(name.c_str()); };
        setPackBuildServices(services);
        gGameEffects.clear();
        // Taken at the end of the setup, so TearDown can demand that each test returns as many
        // records as it took.
        resourcesStart_ = packResourcePool().inUse();
        containersStart_ = packContainerPool().inUse();
    }
    void TearDown() override {
        // The services point at the world node and at the factories, so they are replaced by empty
        // ones before either goes away.
        setPackBuildServices(PackBuildServices{});
        world_.Reset();
        delete factories_;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        EXPECT_EQ(resourcesStart_, packResourcePool().inUse());
        EXPECT_EQ(containersStart_, packContainerPool().inUse());
    }

    SGR::ResourceFactorySet* factories_ = nullptr;
    InPlaceFactory* inPlace_ = nullptr;
    SG::ReferencePtr<SGR::ResourceNode> world_;
    std::uint32_t resourcesStart_ = 0;
    std::uint32_t containersStart_ = 0;
};

}  // namespace

// Checks the lookup from an entry's letters to a kind, and from there to names and type codes.
// Several spellings may share a kind, as "mt" and "mi" do with 0. An unknown second letter is not
// ignored: "vx" gives -1 although other spellings with v are known.
TEST(PackResourceKinds, LettersAndNames) {
    const std::vector<std::pair<const char*, std::int32_t>> cases = {
        {"mt", 0}, {"mi", 0}, {"m", 1},   {"mc", 1},  {"ac", 2},  {"ae", 12}, {"s", 3},   {"c", 4},
        {"ve", 5}, {"vt", 6}, {"vm", 7},  {"va", 7},  {"vl", 8},  {"l", 8},   {"vi", 9},  {"vx", -1},
        {"tx", 10}, {"ph", 11}, {"em", 13}, {"bs", 14}, {"tp", 15}, {"pa", 16}, {"f", 17}, {"x", -1},
        {"", -1},
    };
    for (const auto& [letters, kind] : cases) EXPECT_EQ(kind, getPackResourceKind(letters)) << letters;
    // Kind 16 is valid, as "pa" shows above, but has no printable name and gets the same text as
    // the invalid -1.
    EXPECT_STREQ("???", getPackResourceKindName(16));
    EXPECT_STREQ("???", getPackResourceKindName(15));
    EXPECT_STREQ("???", getPackResourceKindName(-1));
    EXPECT_STREQ("VMDL", getPackResourceKindName(7));
    EXPECT_STREQ("BSB", getPackResourceKindName(14));
    EXPECT_EQ(0, getPackResourceKindFromCode(SGR::MakeTypeCode("mtb")));
    EXPECT_EQ(10, getPackResourceKindFromCode(SGR::MakeTypeCode("txb")));
    EXPECT_EQ(8, getPackResourceKindFromCode(SGR::MakeTypeCode("leaf")));
    EXPECT_EQ(SGR::MakeTypeCode("acb"), getPackResourceTypeCode(13));
    // Kind 12, the game effects, has no type code, and 0 says so.
    EXPECT_EQ(0u, getPackResourceTypeCode(12));
}

TEST_F(PackedResources, PageAllocator) {
    PackResourceAllocator a;
    // A request of 8192 bytes is the largest that is accepted, and it uses up its page completely.
    EXPECT_NE(nullptr, a.Allocate(8192));
    EXPECT_EQ(1u, a.pageCount());
    plat::os::testing::DebugOutputCapture capture;
    // One byte more is refused with null and a report. No page is opened for it, as the count of 2
    // after the next small request shows.
    EXPECT_EQ(nullptr, a.Allocate(8193));
    EXPECT_EQ(1u, count(capture.Text(), "PackResourceAllocator : 明らかにサイズがでかい (8193)"));
    auto* p = static_cast<char*>(a.Allocate(1, 4));
    auto* q = static_cast<char*>(a.Allocate(1, 4));
    EXPECT_EQ(2u, a.pageCount());
    // Each 1-byte request with an alignment of 4 takes up 4 bytes, so the second one starts 4
    // bytes after the first.
    EXPECT_EQ(p + 4, q);
    auto* r = static_cast<char*>(a.Allocate(8, 16));
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(r) % 16);
    a.releasePages();
    EXPECT_EQ(0u, a.pageCount());
}

// Covers how a container finds and links its records and when two containers count as equal, then
// checks that the counters return to 0.
TEST_F(PackedResources, KeysAndLiveCounts) {
    PackedResourceDataContainer* c = PackedResourceDataContainer::create("a2", N("pack"));
    ASSERT_NE(nullptr, c);
    PackedResourceData* x1 = PackedResourceData::create(10, 1);
    x1->setName(N("x"));
    c->addResource(x1);
    // Kind and name must both match: the record "x" has kind 1, so asking for kind 0 finds
    // nothing.
    EXPECT_EQ(nullptr, c->findResource(0, N("x")));
    EXPECT_EQ(x1, c->findResource(1, N("x")));
    EXPECT_EQ(kPackChainNone, x1->chainIndex());
    PackedResourceData* y = PackedResourceData::create(10, 3);
    y->setName(N("y"));
    c->addResource(y);
    // A new record stores the pool index of the one added before it, so the chain leads from the
    // newest to the oldest and ends at kPackChainNone.
    EXPECT_EQ(std::uint32_t(packResourcePool().indexOf(x1)), y->chainIndex());
    EXPECT_EQ(10u, y->size());
    EXPECT_GE(PackedResourceData::highestCount(), 2);

    PackedResourceDataContainer untyped(nullptr, N("pack"));
    PackedResourceDataContainer other("b1", N("pack"));
    // A container without a type matches any type as long as the name is the same. Equality is
    // therefore not transitive: "a2" and "b1" both equal the untyped one but not each other.
    EXPECT_TRUE(c->isEqual(&untyped));
    EXPECT_FALSE(c->isEqual(&other));
    EXPECT_TRUE(untyped.isEqual(&other));

    c->releaseResources();
    c->destroy();
    EXPECT_EQ(0, PackedResourceData::liveCount());
    // The highest count does not outlive the records: it reads 0 again once the last of them is
    // gone.
    EXPECT_EQ(0, PackedResourceData::highestCount());
}

// Mixes two good entries with five that yield no record: an old version, data too short for a
// version, a game effect, an unknown kind and an empty entry. One bad entry must not keep the
// others from being built.
TEST_F(PackedResources, BuildsAPackageAndReleasesItInChainOrder) {
    std::vector<std::uint8_t> package = buildXkq({
        {"mot_old", "mt", motion(48), ""},
        {"mot_new", "mt", motion(49), ""},
        {"mot_short", "mt", std::vector<std::uint8_t>(8, 1), ""},
        {"tex", "tx", std::vector<std::uint8_t>(40, 7), ""},
        {"aura", "ae", std::vector<std::uint8_t>(4, 2), ""},
        {"junk", "x", std::vector<std::uint8_t>(4, 3), ""},
        {"empty", "mt", {}, ""},
    });
    // Has to come before the first build, because entries of a package that is not relocated are
    // refused.
    ASSERT_TRUE(vireo::ds::XkqPackage::relocate(package.data(), std::uint32_t(package.size())));
    Varn::Kiva::Engine::Memory::Alternative::Handle block(package.data(), std::uint32_t(package.size()));
    PackedResourceDataContainer* c = PackedResourceDataContainer::create("mt", N("pk_a"));
    plat::os::testing::DebugOutputCapture capture;
    const std::uint32_t entries = vireo::ds::XkqPackage::entryCount(package.data(), std::uint32_t(package.size()));
    std::vector<std::string> built;
    // Runs one index past the last entry on purpose; that call must return null like the other
    // rejected entries.
    for (std::uint32_t i = 0; i <= entries; ++i) {
        PackedResourceData* r = buildPackedResourceFromEntry(package.data(), std::uint32_t(package.size()), i,
                                                             N("pk_a"), &block, nullptr, &c->allocator(), 0);
        if (!r) continue;
        built.push_back(r->name().c_str());
        c->addResource(r);
    }
    // Sorted, so the comparison does not depend on the order in which the package lists its
    // entries.
    std::sort(built.begin(), built.end());
    EXPECT_EQ((std::vector<std::string>{"mot_new", "tex"}), built);
    const std::string text = capture.Text();
    EXPECT_EQ(1u, count(text, "MTBのバージョンが古いです <pk_a/mot_old>"));
    EXPECT_EQ(1u, count(text, "mot_short> too short"));
    EXPECT_EQ(1u, count(text, "junk: no resource kind"));
    EXPECT_EQ(std::vector<std::string>{"aura"}, gGameEffects);

    PackedResourceData* motionRecord = c->findResource(0, N("mot_new"));
    ASSERT_NE(nullptr, motionRecord);
    ASSERT_EQ(1u, inPlace_->handles.size());
    EXPECT_EQ(motionRecord->handle(), inPlace_->handles[0]);
    // The record's handle covers the 32 bytes of this motion and not the whole package block.
    EXPECT_EQ(32u, motionRecord->handle()->GetSize());
    EXPECT_EQ(N("mot_new"), motionRecord->node()->GetResourceId());
    PackedResourceData* texture = c->findResource(10, N("tex"));
    ASSERT_NE(nullptr, texture);
    // The texture's node hangs below the world node while it is loaded. Releasing the resources
    // must detach it again, which is checked by the world having no child left.
    EXPECT_EQ(world_.Get(), texture->node()->GetParent());

    c->releaseResources();
    EXPECT_EQ(nullptr, world_->GetFirstChild());
    EXPECT_EQ(0u, c->resourceCount());
    c->destroy();
    EXPECT_EQ(0, PackedResourceData::liveCount());
}

// The bounds are those of the block handed in and not of the package. Here the package is
// complete, but its block is given as 48 bytes, so the entry's data lies beyond it and no record
// is made.
TEST_F(PackedResources, AnEntryOutsideItsDataBlockIsRefused) {
    std::vector<std::uint8_t> package = buildXkq({{"mot", "mt", motion(50), ""}});
    ASSERT_TRUE(vireo::ds::XkqPackage::relocate(package.data(), std::uint32_t(package.size())));
    // A block that ends before the entry's data.
    Varn::Kiva::Engine::Memory::Alternative::Handle block(package.data(), 48);
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(nullptr, buildPackedResourceFromEntry(package.data(), std::uint32_t(package.size()), 0, N("pk"), &block,
                                                    nullptr, nullptr, 0));
    EXPECT_EQ(1u, count(capture.Text(), "outside its data block"));
    // Not relocated, or past the table: nothing.
    std::vector<std::uint8_t> raw = buildXkq({{"mot", "mt", motion(50), ""}});
    EXPECT_EQ(nullptr, buildPackedResourceFromEntry(raw.data(), std::uint32_t(raw.size()), 0, N("pk"), nullptr,
                                                    nullptr, nullptr, 0));
    // The package has a single entry, so index 1 is the first one past its table.
    EXPECT_EQ(nullptr, buildPackedResourceFromEntry(package.data(), std::uint32_t(package.size()), 1, N("pk"), nullptr,
                                                    nullptr, nullptr, 0));
}
