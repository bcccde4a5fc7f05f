// A block's scene pack and extension layouts over packages made by vireo-pack's writer and
// path blocks written in the reader's byte order, with a recording path search and
// collision-box switch: records in the scene data loader's tables, path entries offered and
// withdrawn, attribute rows along "sNext", and path blocks whose counts do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/Xkq.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/BlockScenePack.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/SceneDataLoader.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugOptions.h>

#include "../io/IoFixture.h"
#include "FakeMovableSpace.h"
#include "KvqWriter.h"
#include <writers/MapSetRowWriter.h>

using namespace vireo::loader;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

const Varn::Kiva::Engine::Memory::AllocTag kTag = Varn::Kiva::Engine::Memory::MakeTag("Test.BlockNode");

FixedName N(const char* text) { return FixedName::fromText(text); }

// Builds plain nodes that hold a copy of the entry's bytes. It takes no heap handle, so handles
// counted in the tests come from the pack code and not from here.
class CopyFactory : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t* type, const char*,
                              const void* data, std::uint32_t size, std::int32_t) override {
        auto* node = new (kTag) SGR::DefaultResourceNode;
        node->SetResourceType(*type);
        // An entry without data still gives a node, with its type set and no content.
        if (data && size) node->CopyData(data, std::int32_t(size));
        out = node;
    }
    bool TakesHandle() const override { return false; }
};

// Goes the way of a real sheet, from text through the parser to the binary form. In a row the
// first string is the row's name and the next seven are the fields in the order listed below; a
// shorter row is filled up with empty strings.
std::vector<std::uint8_t> attributeSheet(const std::vector<std::vector<std::string>>& rows) {
    // The resident sheet's schema further down carries the same version number, so the two must
    // change together.
    std::string text = "sheet sc_blockattri\nversion " + std::to_string(0xaf3ca198u) + "\n";
    for (const char* f : {"sFloorAttributeName", "sWallAttributeName", "sCameraAttributeName",
                          "sCameraFloorAttributeName", "sIkAttributeName", "sWaterAttributeName", "sNext"})
        text += std::string("field ") + f + "\n";
    for (const auto& row : rows) {
        text += "row " + row[0];
        for (std::size_t i = 1; i < 8; ++i) text += " \"" + (i < row.size() ? row[i] : std::string()) + "\"";
        text += "\n";
    }
    vireo::pack::KvqSheet parsed;
    std::string error;
    // A function that returns a value cannot use the ASSERT macros, so a failure is recorded here
    // and the code goes on.
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &parsed, &error)) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(vireo::pack::buildKvq(parsed, false, &bytes, &error)) << error;
    return bytes;
}

std::vector<std::uint8_t> xkq(const std::vector<vireo::pack::XkqEntrySpec>& entries) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(vireo::pack::buildTypedXkq(entries, &out, &error)) << error;
    return out;
}

// Lowest byte first whatever the host's order: 0x1234 becomes 34 12 00 00. The caller makes sure
// that four bytes exist from "at" on.
void putLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}

// Path blocks as vireo-pack writes them; a count of its own where the test gives one.
std::vector<std::uint8_t> pathBlock(const std::vector<std::vector<std::uint32_t>>& entries, int count = -1) {
    // With -1 the count is left to the writer. pathBlock({{1}}, 2) claims two entries over the
    // data of one.
    return vireo::pack::buildPathBlock(entries, count);
}

// A zeroed block with the mark at its start and the version in bytes 32 to 35. Below 36 bytes the
// version is left out, and the size must be at least the 7 bytes of the mark.
std::vector<std::uint8_t> floorPhysics(std::uint32_t version, std::size_t size = 48) {
    std::vector<std::uint8_t> out(size, 0);
    std::memcpy(out.data(), "VRKTPHB", 7);
    if (size >= 36) putLe32(out, 32, version);
    return out;
}

// One call works both ways: with an info it offers an entry, with null it withdraws the one at
// that index. Both are recorded in call order, and the slots merely point at entries that were
// accepted. Test indices must stay within 0 to 63, since they index the slots directly.
class RecordingPathSearch : public IScenePathSearch {
public:
    bool checkBlockVersion(std::int32_t index, AttributeInfoToNodeId* info) override {
        if (!info) {
            cleared.push_back(index);
            slots[index] = nullptr;
            return true;
        }
        // Recorded before the decision, so a refused index appears in the list too.
        offered.push_back(index);
        if (index == refuse) {
            // Refusing ends the entry's life here; after false the caller must not use the pointer
            // again.
            delete info;
            return false;
        }
        slots[index] = info;
        return true;
    }
    AttributeInfoToNodeId* entryAt(std::int32_t index) override { return slots[index]; }
    // No test offers index -1, so by default nothing is refused.
    std::int32_t refuse = -1;
    std::vector<std::int32_t> offered, cleared;
    AttributeInfoToNodeId* slots[64] = {};
};

// The service lambdas capture nothing and reach the test's state through these four. SetUp sets
// them afresh, so one test's records do not show up in the next.
RecordingPathSearch* gSearch = nullptr;
vireo::ds::Datasheet* gResident = nullptr;
std::vector<std::string> gBoxes;
int gGroupCommands = 0;

// A test makes a record from a package, builds it into the scene loader's tables, checks tables,
// path search and box switch, and releases it again. TearDown counts what is left, so a test that
// forgets a release fails there.
class BlockScenePacks : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        createLoaderRecordPools();
        // Some tests search the captured debug output for reports, so logging is on for the length
        // of each test.
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        Alt::SetResourceSeparateHeap(&space_);
        vireo::ds::DatasheetManager::createInstance();
        factories_ = new (kTag) SGR::ResourceFactorySet;
        // As the lookups below show, 11 is the type of "phb" entries, 14 of "bsb", 16 of "pab" and
        // 17 of "fab".
        for (std::int32_t kind : {11, 14, 16, 17})
            factories_->RegisterFactory(getPackResourceTypeCode(kind), new (kTag) CopyFactory);
        PackBuildServices build;
        build.factories = factories_;
        setPackBuildServices(build);
        gSearch = &search_;
        gResident = nullptr;
        gBoxes.clear();
        gGroupCommands = 0;
        BlockScenePackServices services;
        services.pathSearch = []() -> IScenePathSearch* { return gSearch; };
        services.residentBlockAttributes = [] { return gResident; };
        // The flag is the reverse of what the service's name suggests: true switches the box off,
        // and the record says "off".
        services.setCollisionBoxEnabled = [](const char* name, bool disable) {
            gBoxes.push_back(std::string(disable ? "off " : "on ") + name);
            return 1;
        };
        services.postGroupCommand262 = [] { ++gGroupCommands; };
        setBlockScenePackServices(services);
        // Taken before the scene loader exists; TearDown expects the pool back at this number once
        // the loader is deleted.
        resourcesStart_ = packResourcePool().inUse();

        std::vector<vireo::pack::PackEntry> files;
        // Scene 5's sheet holds a ring, m012 to m012b and back to m012, and a row m013 whose
        // "sNext" names a row that is not there. Block 12 starts at m012 and block 13 at m013, so
        // both ways a chain can end are covered.
        files.push_back(vireo::io::test::entry(
            FileIdProbe::makeFileId(6, makeSceneName(5), 5, "x-phb"),
            xkq({{"sc_blockattri", "kvq",
                  attributeSheet({{"m012", "fl_a", "", "", "", "", "", "m012b"},
                                  {"m012b", "", "", "cam_b", "", "ik_b", "", "m012"},
                                  {"m013", "", "wall_c", "", "", "", "", "gone"}}),
                  ""}}),
            false, "scn/5"));
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(files), 0, "sys/scn.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        scenes_ = new SceneDataLoader(nullptr, nullptr);
    }
    void TearDown() override {
        // Has to come before the loader is deleted, since the tables belong to it.
        for (std::int32_t t = 1; t <= 4; ++t) EXPECT_EQ(0u, tableCount(t)) << "table " << t;
        delete scenes_;
        EXPECT_EQ(resourcesStart_, packResourcePool().inUse());
        EXPECT_EQ(0u, search_.count);
        setBlockScenePackServices({});
        // The build services point at the factory set, so they are emptied before the set is
        // deleted.
        setPackBuildServices({});
        delete factories_;
        vireo::ds::DatasheetManager::destroyInstance();
        Alt::SetResourceSeparateHeap(nullptr);
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        ControllerFixture::TearDown();
    }
    // Adds up the bucket counts of one table. In these tests table 2 takes attributes and floors,
    // 3 the path records and 4 the light sets.
    std::uint32_t tableCount(std::int32_t number) {
        std::uint32_t n = 0;
        for (std::uint32_t b = 0; b < kSceneTableBuckets; ++b) n += scenes_->table(number)[b].count;
        return n;
    }
    // A relocated copy of a package, kept for the test's length.
    BlockPackRecord record(std::vector<std::uint8_t> package, std::int32_t block, std::int32_t layout = 0) {
        // The record keeps bare pointers into the package. A later push_back may move the inner
        // vectors, but a moved vector keeps its buffer, so records made earlier stay valid.
        packages_.push_back(std::move(package));
        std::vector<std::uint8_t>& p = packages_.back();
        // Relocating rewrites the package in place, which is why it works on the test's own copy.
        EXPECT_TRUE(vireo::ds::XkqPackage::relocate(p.data(), std::uint32_t(p.size())));
        return {FixedName::formatHexIdPair(3, std::uint32_t(block)), scenes_, p.data(), std::uint32_t(p.size()), block,
                layout};
    }
    // Takes the text and empties the capture. A call just before a step drops what came earlier,
    // so the next call returns that step's reports alone.
    std::string output() {
        std::string t = capture_.Text();
        capture_.Clear();
        return t;
    }

    // Tests compare liveCount() before and after to see copies come and go, and set "full" to make
    // the heap refuse new ones.
    vireo::loader::test::FakeMovableSpace space_{1 << 20};
    SGR::ResourceFactorySet* factories_ = nullptr;
    SceneDataLoader* scenes_ = nullptr;
    RecordingPathSearch search_;
    std::vector<std::vector<std::uint8_t>> packages_;
    std::uint32_t resourcesStart_ = 0;
    plat::os::testing::DebugOutputCapture capture_;
};

// Entries carry their resource's length, and a search loaded after the package gets the
// entries it does not hold yet offered again (the refused one too).
TEST_F(BlockScenePacks, LoadedPathEntriesAreOfferedAgainWithTheirLength) {
    ASSERT_EQ(0, scenes_->loadScene(5));
    search_.refuse = 7;
    const std::vector<std::uint8_t> path = pathBlock({{5, 1, 2, 3}, {7, 0, 1}});
    BlockPackRecord r = record(xkq({{"path012", "pab", path, ""}}), 12);
    buildScenePack(r);
    // The tables are searched with their lock held. The record found is used after the unlock,
    // which holds as long as its pack is not released.
    vireo::ThreadUtil::MutexEx::lock(scenes_->tablesLock());
    PackedResourceData* pab = scenes_->findRecord(3, 16, N("path012"));
    vireo::ThreadUtil::MutexEx::unlock(scenes_->tablesLock());
    ASSERT_NE(nullptr, pab);
    const std::vector<AttributeInfoToNodeId*>* entries = pathEntriesOf(pab);
    ASSERT_NE(nullptr, entries);
    // The list follows the order in the block, not the path index: place 0 is index 5 and place 1
    // is index 7, which is still null after the refusal.
    ASSERT_NE(nullptr, (*entries)[0]);
    EXPECT_EQ(std::uint32_t(path.size()), (*entries)[0]->pathSize);
    EXPECT_EQ(0, offerLoadedPathBlocks(&search_));  // no installed scene loader: nothing
    setBlockPackSceneLoader(scenes_);
    search_.refuse = -1;
    // Emptied so that the list shows the second round alone.
    search_.offered.clear();
    // Slot 5 is still filled and slot 7 is not, so one entry goes out and the result is 1.
    EXPECT_EQ(1, offerLoadedPathBlocks(&search_));
    EXPECT_EQ((std::vector<std::int32_t>{7}), search_.offered);  // entry 5 is still held
    ASSERT_NE(nullptr, (*entries)[1]);
    EXPECT_EQ(2u, search_.count);
    // The record carries its own pointer to the scene loader, so the release below does not need
    // the installed one.
    setBlockPackSceneLoader(nullptr);
    releaseScenePack(r);
    EXPECT_EQ(nullptr, search_.head);
}

TEST_F(BlockScenePacks, AScenePackFillsTheTablesOffersItsPathsAndLeavesCleanly) {
    ASSERT_EQ(0, scenes_->loadScene(5));
    search_.refuse = 7;
    // One entry for each way through the build: an attribute, a floor with a version, a "phb"
    // entry without the physics mark, a path block with three entries, and an entry without a
    // type.
    BlockPackRecord r = record(xkq({{"a_loc012", "fab", std::vector<std::uint8_t>(24, 1), ""},
                                    {"b_loc012_f", "phb", floorPhysics(0x1234), ""},
                                    {"b_loc012_w", "phb", std::vector<std::uint8_t>(24, 2), ""},
                                    {"path012", "pab", pathBlock({{5, 1, 2, 3}, {7, 0, 1}, {9, 0, 4, 0, 4, 5, 6}}), ""},
                                    {"zz_other", "", std::vector<std::uint8_t>(8, 3), ""}}),
                               12);
    output();
    // The baseline for the heap checks after the build and after the release.
    const std::size_t handles = space_.liveCount();
    buildScenePack(r);
    // The path record lies over a copy in the resource heap; the entries read the pack itself.
    EXPECT_EQ(handles + 1, space_.liveCount());
    EXPECT_EQ(0u, tableCount(1));
    EXPECT_EQ(2u, tableCount(2));  // the attribute and the floor; the wall without physics data is skipped
    EXPECT_EQ(1u, tableCount(3));
    vireo::ThreadUtil::MutexEx::lock(scenes_->tablesLock());
    EXPECT_NE(nullptr, scenes_->findRecord(2, 17, N("a_loc012")));
    EXPECT_NE(nullptr, scenes_->findRecord(2, 11, N("b_loc012_f")));
    PackedResourceData* pab = scenes_->findRecord(3, 16, N("path012"));
    vireo::ThreadUtil::MutexEx::unlock(scenes_->tablesLock());
    ASSERT_NE(nullptr, pab);
    // All three were offered, in block order; index 7 was turned down after it had been recorded.
    EXPECT_EQ((std::vector<std::int32_t>{5, 7, 9}), search_.offered);
    const std::vector<AttributeInfoToNodeId*>* entries = pathEntriesOf(pab);
    ASSERT_NE(nullptr, entries);
    ASSERT_EQ(3u, entries->size());
    // The refused entry keeps its place as null, so the places of the others do not shift.
    EXPECT_EQ(nullptr, (*entries)[1]);  // refused
    ASSERT_NE(nullptr, (*entries)[2]);
    const AttributeInfoToNodeId& nine = *(*entries)[2];
    EXPECT_EQ(0x1234u, nine.version);  // the floor came first (entries sort by name)
    EXPECT_EQ(12, nine.block);
    // The entry points into the package itself, so the package's memory must outlive the loaded
    // record; here packages_ holds it.
    EXPECT_TRUE(nine.pathData >= r.data && nine.pathData < r.data + r.size);
    // The words after the index fill the two arrays in turn: {9, 0, 4, 0, 4, 5, 6} gives 0, 4, 0
    // and then 4, 5, 6.
    EXPECT_EQ(4u, nine.values123[1]);
    EXPECT_EQ(6u, nine.values456[2]);
    // Entries 5 and 9; the refused 7 was never linked in.
    EXPECT_EQ(2u, search_.count);
    EXPECT_EQ(&nine, search_.head);  // newest first
    // The scene's own attribute rows, along "sNext" until the chain comes back.
    EXPECT_EQ((std::vector<std::string>{"on fl_a", "on cam_b", "on ik_b"}), gBoxes);
    // Scene 5 has a sheet of its own, so the report about falling back to the resident one must
    // not appear.
    EXPECT_EQ(std::string::npos, output().find("residentに入っている方を使用した"));

    gBoxes.clear();
    // The same chain of rows is walked again, this time switching the boxes off.
    releaseScenePack(r);
    EXPECT_EQ((std::vector<std::string>{"off fl_a", "off cam_b", "off ik_b"}), gBoxes);
    // Index 7 never held a slot, so it is not withdrawn.
    EXPECT_EQ((std::vector<std::int32_t>{5, 9}), search_.cleared);
    EXPECT_EQ(nullptr, search_.head);
    EXPECT_EQ(nullptr, search_.tail);
    // One command for the whole pack, however many entries it had.
    EXPECT_EQ(1, gGroupCommands);
    EXPECT_EQ(nullptr, pathEntriesOf(pab));
    EXPECT_EQ(handles, space_.liveCount()) << "the path record's copy goes with it";
    scenes_->unloadScene(-1);
}

// Without resource memory for its copy a path record is not made (with a report) and its
// entries are not offered; the rest of the pack loads.
TEST_F(BlockScenePacks, APathRecordWithoutResourceMemoryIsReportedAndOffersNothing) {
    ASSERT_EQ(0, scenes_->loadScene(5));
    BlockPackRecord r = record(xkq({{"a_loc012", "fab", std::vector<std::uint8_t>(24, 1), ""},
                                    {"path012", "pab", pathBlock({{5, 1, 2, 3}}), ""}}),
                               12);
    output();
    // The heap is full for the build alone, so loading the scene before it and the release after
    // it run as usual.
    space_.full = true;
    buildScenePack(r);
    space_.full = false;
    EXPECT_NE(std::string::npos, output().find("path012: no resource memory for its path node"));
    EXPECT_EQ(0u, tableCount(3));
    // The attribute record needs no copy in the resource heap and is made all the same.
    EXPECT_EQ(1u, tableCount(2));
    EXPECT_TRUE(search_.offered.empty());
    releaseScenePack(r);
    EXPECT_EQ(0u, tableCount(2));
    scenes_->unloadScene(-1);
}

// No scene is loaded here, so the node can come from nowhere but the block's own pack.
TEST_F(BlockScenePacks, TheLayoutEngineFindsAttributeNodesOfTheSceneThenTheBlocks) {
    BlockPackRecord r = record(xkq({{"a_loc030", "fab", std::vector<std::uint8_t>(24, 1), ""},
                                    {"b_loc030_f", "phb", floorPhysics(1), ""}}),
                               30);
    buildScenePack(r);
    vireo::ThreadUtil::MutexEx::lock(scenes_->tablesLock());
    PackedResourceData* fab = scenes_->findRecord(2, 17, N("a_loc030"));
    vireo::ThreadUtil::MutexEx::unlock(scenes_->tablesLock());
    ASSERT_NE(nullptr, fab);
    EXPECT_EQ(fab->node(), findBlockAttributeNode(scenes_, "a_loc030"));
    EXPECT_EQ(nullptr, findBlockAttributeNode(scenes_, "b_loc030_f"));  // physics, not attributes
    EXPECT_EQ(nullptr, findBlockAttributeNode(scenes_, "a_loc031"));
    EXPECT_EQ(nullptr, findBlockAttributeNode(nullptr, "a_loc030"));
    // The service lambda captures nothing, so the list it writes to has to be static.
    static std::vector<std::string> notices;
    BlockScenePackServices services;
    notifyLayoutInstance("inst01");  // no field object manager: nothing
    services.notifyItemDrop = [](const char* name) { notices.push_back(name); };
    // This replaces the whole set of services, not just one: the path search and box switch from
    // SetUp are gone from here on, and the release at the end does without them.
    setBlockScenePackServices(services);
    notifyLayoutInstance("inst02");
    // The first name is missing because no receiver was installed when it was sent.
    EXPECT_EQ(std::vector<std::string>{"inst02"}, notices);
    setBlockScenePackServices({});
    releaseScenePack(r);
}

// No scene is loaded, so there is no scene sheet and the rows must come from the resident one.
TEST_F(BlockScenePacks, WithoutTheScenesSheetTheResidentOneServesWithAReport) {
    std::vector<std::uint8_t> sheet = attributeSheet({{"m020", "fl_r", "", "", "", "", "", ""}});
    auto* copy = new std::uint8_t[sheet.size()];
    std::memcpy(copy, sheet.data(), sheet.size());
    // The version equals the one attributeSheet writes, so the sheet goes in as it is and needs no
    // conversion.
    const vireo::ds::DatasheetSchema schema{0xaf3ca198u, 28, nullptr, nullptr, 0};
    ASSERT_EQ(0, vireo::ds::DatasheetManager::instance()->addSheet(N("sc_blockattri"), FixedName{}, copy,
                                                                   std::uint32_t(sheet.size()), schema, false));
    // From here the residentBlockAttributes service returns this sheet; until now it gave null.
    gResident = vireo::ds::DatasheetManager::instance()->find(N("sc_blockattri"));
    BlockPackRecord r = record(xkq({{"a_loc020", "fab", std::vector<std::uint8_t>(24, 1), ""}}), 20);
    output();
    buildScenePack(r);
    EXPECT_EQ((std::vector<std::string>{"on fl_r"}), gBoxes);
    EXPECT_NE(std::string::npos, output().find("residentに入っている方を使用した"));
    // A block without a row switches nothing.
    BlockPackRecord other = record(xkq({{"a_loc021", "fab", std::vector<std::uint8_t>(24, 1), ""}}), 21);
    gBoxes.clear();
    // Block 21 would need a row m021, and the sheet has m020 alone.
    buildScenePack(other);
    EXPECT_TRUE(gBoxes.empty());
    releaseScenePack(other);
    releaseScenePack(r);
    // The list was emptied before block 21 was built, so this also shows that its release switched
    // nothing.
    EXPECT_EQ((std::vector<std::string>{"off fl_r"}), gBoxes);
}

// Zero is a valid count and -1 means the block is refused, so an empty block and a broken one can
// be told apart.
TEST_F(BlockScenePacks, PathBlocksWhoseCountsDoNotFitAreRefused) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> data;
        std::int32_t count;
    } cases[] = {
        {"two entries", pathBlock({{1}, {2}}), 2},
        {"none", pathBlock({}), 0},
        {"negative count", pathBlock({{1}}, 0xffff), -1},
        {"count past the data", pathBlock({{1}}, 2), -1},
        {"short header", std::vector<std::uint8_t>(19, 0), -1},
        {"count of a huge block", pathBlock({}, 0x7fff), -1},
    };
    // For example, {{1}} written with a count of 2 claims one entry more than its data holds and
    // gives -1, while two entries with a true count give 2.
    for (const auto& c : cases) EXPECT_EQ(c.count, pathBlockCount(c.data.data(), std::uint32_t(c.data.size()))) << c.what;
    EXPECT_EQ(-1, pathBlockCount(nullptr, 0));
    EXPECT_EQ(0x1234u, floorCollisionVersion(floorPhysics(0x1234).data(), 48));
    // The buffer has 36 bytes but 35 are passed, so the answer must follow the size given. The
    // version ends at byte 35, and 36 is the first size that holds it.
    EXPECT_EQ(0u, floorCollisionVersion(floorPhysics(0x1234, 36).data(), 35));  // too short to hold it
    EXPECT_EQ(0x1234u, floorCollisionVersion(floorPhysics(0x1234, 36).data(), 36));

    // A refused block builds no record; a pack without a floor gives version 0.
    BlockPackRecord r = record(xkq({{"path1", "pab", pathBlock({{1}}, 3), ""}, {"path2", "pab", pathBlock({{4}}), ""}}), 1);
    buildScenePack(r);
    EXPECT_EQ(1u, tableCount(3));
    vireo::ThreadUtil::MutexEx::lock(scenes_->tablesLock());
    PackedResourceData* two = scenes_->findRecord(3, 16, N("path2"));
    vireo::ThreadUtil::MutexEx::unlock(scenes_->tablesLock());
    ASSERT_NE(nullptr, two);
    ASSERT_EQ(1u, pathEntriesOf(two)->size());
    EXPECT_EQ(0u, (*pathEntriesOf(two))[0]->version);
    releaseScenePack(r);
}

TEST_F(BlockScenePacks, AnEntryWhoseArraysCannotBeHadIsTreatedAsRefused) {
    // Word 2 of 0x10000000 entries of 16 bytes: more than a 32-bit size holds.
    BlockPackRecord r = record(xkq({{"path1", "pab", pathBlock({{3, 0, 0x10000000}, {4, 0, 2}}), ""}}), 1);
    buildScenePack(r);
    // Entry 3 never reaches the search, unlike a refused entry, which is offered first.
    EXPECT_EQ((std::vector<std::int32_t>{4}), search_.offered);
    vireo::ThreadUtil::MutexEx::lock(scenes_->tablesLock());
    PackedResourceData* pab = scenes_->findRecord(3, 16, N("path1"));
    vireo::ThreadUtil::MutexEx::unlock(scenes_->tablesLock());
    ASSERT_NE(nullptr, pab);
    // It leaves a null place, just as a refused entry does.
    EXPECT_EQ(nullptr, (*pathEntriesOf(pab))[0]);
    ASSERT_NE(nullptr, (*pathEntriesOf(pab))[1]);
    EXPECT_TRUE((*pathEntriesOf(pab))[1]->complete());
    releaseScenePack(r);
    // What was never offered is not withdrawn either.
    EXPECT_EQ((std::vector<std::int32_t>{4}), search_.cleared);
}

// The table name is made of the block in three digits and the layout in two: block 34 with layout
// 1 gives "034_01".
TEST_F(BlockScenePacks, ExtensionLayoutEntriesTakeTheBlockAndLayoutName) {
    BlockPackRecord r = record(xkq({{"lay_a", "bsb", std::vector<std::uint8_t>(16, 1), ""}}), 34, 1);
    buildExtLayout(r);
    EXPECT_EQ(1u, tableCount(4));
    vireo::ThreadUtil::MutexEx::lock(scenes_->tablesLock());
    EXPECT_NE(nullptr, scenes_->findRecord(4, 14, N("034_01")));
    vireo::ThreadUtil::MutexEx::unlock(scenes_->tablesLock());
    FixedName renamed;
    std::uint32_t offset = 0, size = 0;
    // Read back from the package's own bytes: the build has written the new name over "lay_a"
    // there.
    ASSERT_TRUE(vireo::ds::XkqPackage::entryAt(r.data, r.size, 0, &renamed, &offset, &size));
    EXPECT_STREQ("034_01", renamed.c_str());
    // A layout never built releases nothing of another.
    BlockPackRecord stranger = record(xkq({{"lay_b", "bsb", std::vector<std::uint8_t>(16, 2), ""}}), 35, 2);
    // The release goes by the record's own block and layout, so 35 and 2 leave the set of 34 and 1
    // alone.
    releaseExtLayout(stranger);
    EXPECT_EQ(1u, tableCount(4));
    releaseExtLayout(r);
    EXPECT_EQ(0u, tableCount(4));
}

// Light-probe nodes are made only over a movable block: each light set is built over its own
// copy in the resource heap (given back with the record), and without that memory it is left out.
TEST_F(BlockScenePacks, LightSetsAreBuiltOverCopiesInTheResourceHeap) {
    const std::size_t before = space_.liveCount();
    BlockPackRecord r = record(xkq({{"lay_a", "bsb", std::vector<std::uint8_t>(16, 1), ""}}), 34, 1);
    buildExtLayout(r);
    // One light set, one copy; the release further down brings the count back to where it began.
    EXPECT_EQ(before + 1, space_.liveCount());
    vireo::ThreadUtil::MutexEx::lock(scenes_->tablesLock());
    PackedResourceData* bsb = scenes_->findRecord(4, 14, N("034_01"));
    vireo::ThreadUtil::MutexEx::unlock(scenes_->tablesLock());
    ASSERT_NE(nullptr, bsb);
    EXPECT_NE(nullptr, bsb->node());
    releaseExtLayout(r);
    EXPECT_EQ(before, space_.liveCount());
    BlockPackRecord full = record(xkq({{"lay_b", "bsb", std::vector<std::uint8_t>(16, 2), ""}}), 35, 2);
    output();
    space_.full = true;
    // Nothing is made for this record, so it needs no release and table 4 is empty at the end.
    buildExtLayout(full);
    space_.full = false;
    EXPECT_NE(std::string::npos, output().find("035_02: no resource memory for its light-set node"));
    EXPECT_EQ(0u, tableCount(4));
}

// The background loader's pack calls as start-up installs them: a block loaded with scene 5
// current brings its scene pack and layout 2 from the (5, 12) files into the tables, command
// 44 swaps in layout 3 from the (3, 12) files, and unloading takes everything back out.
TEST_F(BlockScenePacks, TheBackgroundLoaderFillsAndEmptiesTheScenesTables) {
    ASSERT_EQ(0, scenes_->loadScene(5));
    auto id = [](std::int32_t a, std::int32_t b, std::uint32_t kind) {
        return bgFileId(FixedName::formatHexIdPair(std::uint32_t(a), std::uint32_t(b)), kind);
    };
    std::vector<vireo::pack::PackEntry> files;
    auto add = [&](std::uint64_t fileId, std::vector<std::uint8_t> data) {
        files.push_back(vireo::io::test::entry(fileId, std::move(data), false, "bg/" + std::to_string(files.size())));
    };
    // Two bodies are needed, one under number 0 and one for block 12, both under location 3.
    add(id(3, 0, kBgBody), std::vector<std::uint8_t>(64, 0));
    add(id(3, 12, kBgBody), std::vector<std::uint8_t>(64, 12));
    add(id(5, 12, kBgScenePack), xkq({{"a_loc012", "fab", std::vector<std::uint8_t>(24, 1), ""},
                                      {"b_loc012_f", "phb", floorPhysics(0x77), ""},
                                      {"path012", "pab", pathBlock({{5, 1, 2, 3}}), ""}}));
    add(id(5, 12, kBgExtLayout + 2), xkq({{"lay_a", "bsb", std::vector<std::uint8_t>(16, 2), ""}}));
    add(id(3, 12, kBgExtLayout + 3), xkq({{"lay_b", "bsb", std::vector<std::uint8_t>(16, 3), ""}}));
    ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(files), 1, "sys/bg.bin"));

    // The hooks below capture nothing, so the loader and the row they hand out are static.
    static SceneDataLoader* scenes;
    static MapSetRow row;
    scenes = scenes_;
    row = vireo::loader::testing::mapSetRow(3, {12});
    // The pack calls and the layout engine's resolver take no scene loader from the test; this is
    // the one they work on.
    setBlockPackSceneLoader(scenes_);
    setBgPackCalls(blockPackCalls());
    {
        // The loader lives in an inner scope, so it is gone before the pack calls are taken out
        // below.
        BgLoader loader;
        namespace L = Varn::Kiva::Engine::Lay::Calyra::Layout;
        // The layout engine's two hooks are already in place, before a block has been requested.
        EXPECT_EQ(&findSceneBlockAttributeNode, L::AttributeTableResolver);
        EXPECT_EQ(&notifyLayoutInstance, L::AttributeBodyHook);
        BgLoaderHooks hooks;
        hooks.findMapSetRow = [](const FixedName&) { return reinterpret_cast<const std::uint8_t*>(row.words); };
        hooks.locationOfMapSet = [](const FixedName&) { return 3; };
        hooks.sceneNumber = [] { return scenes->getSceneId(); };
        // Block 12 has layout 2 and no second one, which -1 stands for; for other blocks the hook
        // returns false.
        hooks.blockExtLayouts = [](std::int32_t, std::int32_t block, std::int32_t* ext0, std::int32_t* ext1) {
            *ext0 = 2;
            *ext1 = -1;
            return block == 12;
        };
        loader.setHooks(hooks);
        // The checks follow with no wait in between, so the block's files must be in the tables
        // when this call returns.
        ASSERT_EQ(0, loader.requestMapSet(N("mset_a")));
        // The attribute and the floor of block 12.
        EXPECT_EQ(2u, tableCount(2));
        EXPECT_EQ(1u, tableCount(3));
        EXPECT_EQ(1u, tableCount(4));
        EXPECT_EQ((std::vector<std::int32_t>{5}), search_.offered);
        EXPECT_EQ((std::vector<std::string>{"on fl_a", "on cam_b", "on ik_b"}), gBoxes);
        vireo::ThreadUtil::MutexEx::lock(scenes_->tablesLock());
        PackedResourceData* fab = scenes_->findRecord(2, 17, N("a_loc012"));
        EXPECT_NE(nullptr, scenes_->findRecord(4, 14, N("012_02")));
        vireo::ThreadUtil::MutexEx::unlock(scenes_->tablesLock());
        ASSERT_NE(nullptr, fab);
        EXPECT_EQ(fab->node(), L::AttributeTableResolver("a_loc012"));

        // The count stays at 1 because layout 2 leaves as layout 3 comes in; the two lookups tell
        // which one is there.
        loader.switchExtLayouts(12, 3, -1);
        EXPECT_EQ(1u, tableCount(4));
        vireo::ThreadUtil::MutexEx::lock(scenes_->tablesLock());
        EXPECT_EQ(nullptr, scenes_->findRecord(4, 14, N("012_02")));
        EXPECT_NE(nullptr, scenes_->findRecord(4, 14, N("012_03")));
        vireo::ThreadUtil::MutexEx::unlock(scenes_->tablesLock());

        gBoxes.clear();
        loader.unloadAll();
        EXPECT_EQ((std::vector<std::string>{"off fl_a", "off cam_b", "off ik_b"}), gBoxes);
        EXPECT_EQ(0u, tableCount(2));
        EXPECT_EQ(0u, tableCount(3));
        EXPECT_EQ(0u, tableCount(4));
        EXPECT_EQ((std::vector<std::int32_t>{5}), search_.cleared);
    }
    setBgPackCalls({});
    setBlockPackSceneLoader(nullptr);
    // Taking the pack calls out also clears the resolver, so the layout engine is not left calling
    // into a loader that is gone.
    EXPECT_EQ(nullptr, Varn::Kiva::Engine::Lay::Calyra::Layout::AttributeTableResolver);
    scenes_->unloadScene(-1);
}

// The block manager's late registration switches a block's collision boxes on as its late
// objects start, from the installed scene's rows; without an installed scene nothing.
TEST_F(BlockScenePacks, LateLayoutObjectsSwitchTheirBlocksCollisionBoxesOn) {
    ASSERT_EQ(0, scenes_->loadScene(5));
    namespace bg = vireo::bg;
    bg::BgInterface background;
    background.onInitialize();
    bg::BgManager* manager = bg::getBgManager();
    // Static because the instance source captures nothing.
    static std::vector<bg::BgInstanceBox> late;
    late.assign(2, bg::BgInstanceBox{1, {0, 0, 0, 1, 1, 1}, 0});  // no 0x10: objects come late
    bg::setBgInstanceSource([](std::int32_t, std::int32_t) { return late; });
    bg::BgInstanceOps ops;
    ops.hasNode = [](std::int32_t, std::int32_t) { return true; };
    bg::setBgInstanceOps(ops);
    // Registration goes in steps and returns false until it is done. The limit of 20 calls makes a
    // step that never ends fail the test instead of hanging it.
    for (std::int32_t block : {12, 13})
        for (int calls = 0; !manager->registerBlock(3, block); ++calls) ASSERT_LT(calls, 20);
    bg::BgLayoutWork work;
    for (int calls = 0; !manager->registerLayoutObjectsStep(&work); ++calls) ASSERT_LT(calls, 20);
    // Scene 5 is loaded but not installed with setBlockPackSceneLoader, so the late objects find
    // no rows.
    EXPECT_TRUE(gBoxes.empty());

    // Both blocks are taken out and registered again so that their late objects start once more,
    // now with the scene installed.
    for (std::int32_t block : {12, 13}) manager->unregisterBlock(3, block);
    for (std::int32_t block : {12, 13})
        for (int calls = 0; !manager->registerBlock(3, block); ++calls) ASSERT_LT(calls, 20);
    setBlockPackSceneLoader(scenes_);
    // The first work object has run to its end, so the second round gets a new one.
    bg::BgLayoutWork again;
    for (int calls = 0; !manager->registerLayoutObjectsStep(&again); ++calls) ASSERT_LT(calls, 20);
    // Block 12 gives the first three names by its ring. Block 13 gives "wall_c" and stops there,
    // because the next row it names does not exist.
    EXPECT_EQ((std::vector<std::string>{"on fl_a", "on cam_b", "on ik_b", "on wall_c"}), gBoxes);
    setBlockPackSceneLoader(nullptr);
    bg::setBgInstanceSource(nullptr);
    bg::setBgInstanceOps({});
    background.onTerminate();
    scenes_->unloadScene(-1);
}

// A scene's "sc_blockattri" of another version, its fields in another order, is converted by
// the sheet's field table and read in the application's order.
TEST_F(BlockScenePacks, AnAttributeSheetOfAnotherVersionIsConvertedByItsFieldTable) {
    // 4660 is 0x1234, not the version the other sheets carry, so this one cannot be read as it
    // lies.
    std::string text = "sheet sc_blockattri\nversion 4660\n";
    for (const char* f : {"sNext", "sWaterAttributeName", "sFloorAttributeName", "sWallAttributeName",
                          "sCameraAttributeName", "sCameraFloorAttributeName", "sIkAttributeName"})
        text += std::string("field ") + f + "\n";
    // Read by this sheet's order, m040 has next row "m040b" and floor "fl_old". Read by the
    // application's order, "m040b" would be taken for the floor.
    text += "row m040 \"m040b\" \"\" \"fl_old\" \"\" \"\" \"\" \"\"\n";
    text += "row m040b \"\" \"wa_old\" \"\" \"\" \"\" \"\" \"ik_old\"\n";
    vireo::pack::KvqSheet parsed;
    std::string error;
    ASSERT_TRUE(vireo::pack::parseKvqText(text, &parsed, &error)) << error;
    std::vector<std::uint8_t> sheet;
    ASSERT_TRUE(vireo::pack::buildKvq(parsed, false, &sheet, &error)) << error;
    std::vector<vireo::pack::PackEntry> files;
    files.push_back(vireo::io::test::entry(FileIdProbe::makeFileId(6, makeSceneName(6), 6, "x-phb"),
                                           xkq({{"sc_blockattri", "kvq", sheet, ""}}), false, "scn/6"));
    ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(files), 1, "sys/scn6.bin"));
    ASSERT_EQ(0, scenes_->loadScene(6));
    // Without this check a sheet that failed to load would show up merely as missing box names
    // further down.
    ASSERT_NE(nullptr, scenes_->sceneSheet(kSheetBlockAttri));
    BlockPackRecord r = record(xkq({{"a_loc040", "fab", std::vector<std::uint8_t>(24, 1), ""}}), 40);
    buildScenePack(r);
    // The ik name comes before the water name although the sheet lists water first: the boxes
    // follow the application's field order, in which water is the last name before "sNext".
    EXPECT_EQ((std::vector<std::string>{"on fl_old", "on ik_old", "on wa_old"}), gBoxes);
    releaseScenePack(r);
    scenes_->unloadScene(-1);
}

}  // namespace
