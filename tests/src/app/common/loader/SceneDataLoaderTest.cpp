// The scene data loader over scene files made by vireo-pack's writers (sheets, packages) and
// the layout writer: one scene at a time, the pack's layout node, physics records, navigation
// map and sheets with their corrections, the animation table, and the sweep's order.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/SceneDataLoader.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugOptions.h>

#include <writers/AnimRecordWriter.h>
#include <writers/LybWriter.h>
#include "../io/IoFixture.h"
#include "FakeMovableSpace.h"
#include "KvqWriter.h"

using namespace vireo::loader;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = Varn::Kiva::Engine::Memory;
namespace LR = Varn::Kiva::Engine::Lay::Calyra::Resource;
namespace Lay = Varn::Kiva::Engine::Lay::Calyra;

namespace {

const Mem::AllocTag kTag = Mem::MakeTag("Test.SceneNode");

FixedName N(const char* text) { return FixedName::fromText(text); }

// Builds plain nodes for the two pack kinds under test, so physics and attribute entries need no
// real resource classes. A node is made and typed even when the entry has no data.
class CopyFactory : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t* type, const char*,
                              const void* data, std::uint32_t size, std::int32_t) override {
        auto* node = new (kTag) SGR::DefaultResourceNode;
        node->SetResourceType(*type);
        if (data && size) node->CopyData(data, std::int32_t(size));
        out = node;
    }
    bool TakesHandle() const override { return false; }
};

// Writes a sheet as text, then runs it through the parser and the binary writer, so the loader
// reads what those produce. Failures are reported with EXPECT because gtest's ASSERT macros cannot
// be used in a function that returns a value.
std::vector<std::uint8_t> sheet(const char* name, std::uint32_t version, const std::vector<std::string>& fields,
                                const std::vector<std::pair<std::string, std::vector<std::string>>>& rows) {
    std::string text = std::string("sheet ") + name + "\nversion " + std::to_string(version) + "\n";
    for (const std::string& f : fields) text += "field " + f + "\n";
    for (const auto& row : rows) {
        text += "row " + row.first;
        // Short rows are filled up with zeros: "pm_other" with the one value 5 and four fields
        // becomes 5 0 0 0. Values past the last field are dropped.
        for (std::size_t i = 0; i < fields.size(); ++i) text += " " + (i < row.second.size() ? row.second[i] : "0");
        text += "\n";
    }
    vireo::pack::KvqSheet parsed;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &parsed, &error)) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(vireo::pack::buildKvq(parsed, false, &bytes, &error)) << error;
    return bytes;
}

// Numbers start at 0, so words("fV", 4) gives fV0 to fV3.
std::vector<std::string> words(const char* prefix, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

std::vector<std::uint8_t> xkq(const std::vector<vireo::pack::XkqEntrySpec>& entries) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(vireo::pack::buildTypedXkq(entries, &out, &error)) << error;
    return out;
}

// Copies at most total bytes and leaves the rest zero, so "VRKTPHB" at 48 is seven letters
// followed by 41 zero bytes.
std::vector<std::uint8_t> text(const char* t, std::size_t total) {
    std::vector<std::uint8_t> out(total, 0);
    std::memcpy(out.data(), t, std::min(total, std::strlen(t)));
    return out;
}

std::vector<std::uint8_t> layoutImage(std::uint32_t size) {
    laytest::LybWriter w;
    w.Record({"RefObjects/InstanceObject"}, "I", size);
    return w.Build(0, false).image;
}


// A null suffix gives the id of the scene's own sheet; "ai", "x-phb" and "Anim" give its other
// files. Scene 12 goes in both as the name "s00012" and as the number.
std::uint64_t sceneId(std::int32_t scene, const char* suffix) {
    return FileIdProbe::makeFileId(6, makeSceneName(scene), std::uint32_t(scene), suffix);
}

// Reads the raw bits so that a corrected value is compared exactly, with no tolerance. The memcpy
// works at any alignment.
std::uint32_t floatBits(const std::uint8_t* record, std::uint32_t at) {
    std::uint32_t bits;
    std::memcpy(&bits, record + at, 4);
    return bits;
}

// The service callbacks are lambdas without captures, so they record into globals. The sweep
// writes to the same list, which gives one order across both; SetUp clears it because globals
// outlive a test.
std::vector<std::string> gCalls;
std::vector<std::uint32_t> gNavimaps;
void* gAiData = nullptr;

class RecordingSweep : public INonResidentSweep {
public:
    void unloadLocationTitle() override { gCalls.push_back("title"); }
    void unloadCutscenes() override { gCalls.push_back("cut"); }
    void unloadCharacters() override { gCalls.push_back("chr"); }
    void unloadActionPacks() override { gCalls.push_back("action"); }
    void unloadBattleChrPack() override { gCalls.push_back("chrpack"); }
    void unloadLipSync() override { gCalls.push_back("lip"); }
    void unloadBattleData() override { gCalls.push_back("battle"); }
    void clearSceneEnvironment() override { gCalls.push_back("env"); }
    void unloadBackground() override { gCalls.push_back("bg"); }
    void soundSweep(bool keeping) override { gCalls.push_back(keeping ? "sound-keep" : "sound"); }
};

// Puts a complete scene 12, a bare scene 13 and the sheet of scene 0 into one registered pack, and
// wires a loader to recording services. Whatever SetUp installs globally, TearDown takes out
// again, since the next test installs its own.
class SceneDataLoading : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        createLoaderRecordPools();
        // Some tests look for log lines in the captured output, so the log switch is on while they
        // run.
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        Mem::Space* layBacking = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "SceneTestLay");
        ASSERT_TRUE(Lay::SetLayoutMemoryBackingSpace(layBacking, true));
        Alt::SetResourceSeparateHeap(&space_);
        vireo::ds::DatasheetManager::createInstance();
        factories_ = new (kTag) SGR::ResourceFactorySet;
        // Kind 17 is the "fab" entry and kind 11 the "phb" entries of the pack below; the tests
        // look the records up by these numbers.
        for (std::int32_t kind : {11, 17})
            factories_->RegisterFactory(getPackResourceTypeCode(kind), new (kTag) CopyFactory);
        // Layout entries go through the real factory, because the tests cast the scene node to the
        // layout node class and count its data.
        factories_->RegisterFactory(LR::GetLayoutResourceTypeCode(), new (kTag) LR::LayoutResourceNodeFactory);
        PackBuildServices build;
        build.factories = factories_;
        setPackBuildServices(build);
        gCalls.clear();
        gNavimaps.clear();
        gAiData = nullptr;
        // talkSheetLoaded stays unset here, so "talk" never shows up in the call lists of tests
        // that keep these services.
        SceneDataServices services;
        services.setAiData = [](void* data) { gAiData = data; };
        services.readNavimap = [](const std::uint8_t*, std::uint32_t size) { gNavimaps.push_back(size); };
        services.sceneChanged = [](std::int32_t scene) { gCalls.push_back("gui " + std::to_string(scene)); };
        services.unloadSceneGui = [](std::int32_t scene) { gCalls.push_back("gui-unload " + std::to_string(scene)); };
        setSceneDataServices(services);
        // Taken before anything loads; TearDown expects the pool back at this number.
        resourcesStart_ = packResourcePool().inUse();

        std::vector<vireo::pack::PackEntry> files;
        // The path is made from the number of files so far, so every entry gets its own: scn/0,
        // scn/1 and so on.
        auto add = [&](std::uint64_t id, std::vector<std::uint8_t> data) {
            files.push_back(vireo::io::test::entry(id, std::move(data), false, "scn/" + std::to_string(files.size())));
        };
        add(sceneId(12, nullptr), sheet("s00012", kSceneSheetSchema, words("uW", 36), {{"row12", {"12"}}}));
        // Scene 0's sheet is the fallback for a scene without its own. Its row name, "row0", shows
        // later whose content was used.
        add(sceneId(0, nullptr), sheet("s00000", kSceneSheetSchema, words("uW", 36), {{"row0", {"7"}}}));
        add(sceneId(12, "ai"), std::vector<std::uint8_t>(40, 0xA1));
        // The values of "pm_fldF02_0113" are placeholders the loader's corrections must replace,
        // while "pm_other" must come through unchanged.
        std::vector<std::uint8_t> pmlist = sheet("sc_pmlist", 0x35de3cca, words("fV", 4),
                                                 {{"pm_fldF02_0113", {"1", "2", "3", "4"}}, {"pm_other", {"5"}}});
        // In the first two rows only the second value is corrected. The third row has a similar
        // name but must keep its 7.
        std::vector<std::uint8_t> intmark = sheet(
            "sc_intmarkinfo", 0xc9988923, words("fM", 15),
            {{"pm_intF01_0547", {"1", "2", "3"}}, {"pm_intF01_0817", {"4", "5"}}, {"pm_intF01_0001", {"6", "7"}}});
        // Several entries are here to be passed over: "other_lay" lacks the scene's name,
        // "b_loc02w" does not start with the physics tag, and "sc_unknown" holds a valid sheet
        // under a name the loader does not know.
        add(sceneId(12, "x-phb"),
            xkq({{"s00012_lay0", "lyb", layoutImage(76), ""},
                 {"s00012_lay1", "lyb", layoutImage(80), ""},
                 {"other_lay", "lyb", layoutImage(76), ""},
                 {"a_loc01", "fab", text("ATTR", 32), ""},
                 {"b_loc01f", "phb", text("VRKTPHB", 48), ""},
                 {"b_loc02w", "phb", text("NOTPHYS", 48), ""},
                 {"navimap", "gen", text("GENP", 24), ""},
                 {"sc_pmlist", "kvq", pmlist, ""},
                 {"sc_intmarkinfo", "kvq", intmark, ""},
                 {"sc_unknown", "kvq", pmlist, ""}}));
        // The table has no header; the records simply follow one another.
        std::vector<std::uint8_t> anim = animRecord("door", 3, "open");
        std::vector<std::uint8_t> second = animRecord("fan", 4, "spin");
        anim.insert(anim.end(), second.begin(), second.end());
        add(sceneId(12, "Anim"), anim);
        // Scene 13: no own sheet, no pack, no animation table.
        add(sceneId(13, "ai"), std::vector<std::uint8_t>(8, 1));
        // If this fails, gtest skips the test body but still calls TearDown.
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(files), 0, "sys/scene.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        loader_ = new SceneDataLoader(&bg_, &sheets_);
        loader_->setSweep(&sweep_);
    }
    void TearDown() override {
        // The loader goes first, while the services, factories and sheet manager it worked with
        // still exist. Only then can the counts below show whether it gave back all its memory and
        // pack resources.
        delete loader_;
        EXPECT_EQ(0u, space_.liveCount());
        EXPECT_EQ(resourcesStart_, packResourcePool().inUse());
        setSceneDataServices({});
        // The build services point at the factory set, so they are cleared before it is deleted.
        setPackBuildServices({});
        delete factories_;
        vireo::ds::DatasheetManager::destroyInstance();
        // space_ is a member and dies after TearDown, so the global heap pointer must let go of it
        // here.
        Alt::SetResourceSeparateHeap(nullptr);
        Lay::SetLayoutMemoryBackingSpace(nullptr, false);
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        ControllerFixture::TearDown();
    }
    // Adds up the record counts of all buckets, so a test need not know which bucket a name falls
    // into.
    std::uint32_t tableCount(std::int32_t number) {
        std::uint32_t n = 0;
        for (std::uint32_t b = 0; b < kSceneTableBuckets; ++b) n += loader_->table(number)[b].count;
        return n;
    }
    vireo::ds::Datasheet* find(const char* name) { return vireo::ds::DatasheetManager::instance()->find(N(name)); }
    // Clears the capture after reading, so each check sees only the lines logged since the last
    // call.
    std::string output() {
        std::string t = capture_.Text();
        capture_.Clear();
        return t;
    }

    vireo::loader::test::FakeMovableSpace space_{1 << 20};
    SGR::ResourceFactorySet* factories_ = nullptr;
    BgAnimLoader bg_;
    DatasheetLoader sheets_;
    RecordingSweep sweep_;
    // Null until the end of SetUp. When an ASSERT there stops early, the delete in TearDown does
    // nothing.
    SceneDataLoader* loader_ = nullptr;
    std::uint32_t resourcesStart_ = 0;
    plat::os::testing::DebugOutputCapture capture_;
};

TEST_F(SceneDataLoading, ASceneLoadsWholeAndASecondLoadChangesNothing) {
    // The checks follow at once, with no waiting in the test: when loadScene returns 0, the layout
    // node, tables and sheets are already in place.
    ASSERT_EQ(0, loader_->loadScene(12));
    EXPECT_EQ(12, loader_->getSceneId());
    vireo::ds::Datasheet* main = find("s00012");
    ASSERT_NE(nullptr, main);
    EXPECT_NE(nullptr, main->findRecord(N("row12")));
    ASSERT_NE(nullptr, loader_->aiData());
    EXPECT_EQ(loader_->aiData(), gAiData);
    EXPECT_EQ(0xA1, static_cast<const std::uint8_t*>(loader_->aiData())[0]);

    // Two layout entries of the scene make one node holding both.
    auto* layout = SG::DownCast<LR::LayResourceNode>(loader_->sceneNode());
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ(2, layout->GetDataCount());
    EXPECT_STREQ("s00012", layout->GetResourceId().chars);

    // "a_loc" always, "b_loc" only with physics data.
    EXPECT_EQ(2u, tableCount(1));
    // The caller holds the tables lock for all three lookups. A record is found by table number,
    // kind and name together.
    vireo::ThreadUtil::MutexEx::lock(loader_->tablesLock());
    EXPECT_NE(nullptr, loader_->findRecord(1, 17, N("a_loc01")));
    EXPECT_NE(nullptr, loader_->findRecord(1, 11, N("b_loc01f")));
    EXPECT_EQ(nullptr, loader_->findRecord(1, 11, N("b_loc02w")));
    vireo::ThreadUtil::MutexEx::unlock(loader_->tablesLock());
    // One call with the entry's 24 bytes; no other entry of the pack is handed over as a
    // navigation map.
    EXPECT_EQ(std::vector<std::uint32_t>{24}, gNavimaps);

    // Two of the eight sheets, registered under their schema ids, and corrected.
    EXPECT_EQ(2, loader_->sceneSheetCount());
    EXPECT_EQ(nullptr, find("sc_unknown"));
    ASSERT_NE(nullptr, loader_->sceneSheet(kSheetPmList));
    ASSERT_NE(nullptr, loader_->sceneSheet(kSheetIntMarkInfo));
    // A known sheet the pack does not bring has an empty slot, not an error.
    EXPECT_EQ(nullptr, loader_->sceneSheet(kSheetBlockAttri));
    EXPECT_EQ(0x35de3ccau, loader_->sceneSheet(kSheetPmList)->schema().version);
    // 15 fields of four bytes make 60.
    EXPECT_EQ(60u, loader_->sceneSheet(kSheetIntMarkInfo)->schema().recordSize);
    const std::uint8_t* pm = loader_->sceneSheet(kSheetPmList)->findRecord(N("pm_fldF02_0113"));
    ASSERT_NE(nullptr, pm);
    // As floats the four corrected values are about -990.94, 79.863, 2045.44 and exactly 150, in
    // place of 1, 2, 3 and 4.
    EXPECT_EQ(0xc477bc29u, floatBits(pm, 0));
    EXPECT_EQ(0x429fb9dbu, floatBits(pm, 4));
    EXPECT_EQ(0x44ffae14u, floatBits(pm, 8));
    EXPECT_EQ(0x43160000u, floatBits(pm, 12));
    const std::uint8_t* other = loader_->sceneSheet(kSheetPmList)->findRecord(N("pm_other"));
    EXPECT_EQ(0x40a00000u, floatBits(other, 0));  // 5.0, untouched
    vireo::ds::Datasheet* marks = loader_->sceneSheet(kSheetIntMarkInfo);
    // The second value goes from 2 to 34.25, while the first is still 1.0. In the next row 5
    // becomes about 35.045.
    EXPECT_EQ(0x42090000u, floatBits(marks->findRecord(N("pm_intF01_0547")), 4));
    EXPECT_EQ(0x3f800000u, floatBits(marks->findRecord(N("pm_intF01_0547")), 0));
    EXPECT_EQ(0x420c2e14u, floatBits(marks->findRecord(N("pm_intF01_0817")), 4));
    EXPECT_EQ(0x40e00000u, floatBits(marks->findRecord(N("pm_intF01_0001")), 4));  // 7.0

    EXPECT_EQ(2u, bg_.animCount());
    EXPECT_EQ(4, bg_.findAnimValue("fan", "spin"));
    EXPECT_EQ((std::vector<std::string>{"gui 12"}), gCalls);
    std::string log = output();
    for (const char* d : {"delegateFuncSceneLoad took ", "delegateFuncPhyLoad took "})
        EXPECT_NE(std::string::npos, log.find(d)) << d;

    // With scene 12 loaded, a request for another scene is refused and changes nothing; the caller
    // must unload first. The call list further down has no entry for 13 either.
    EXPECT_EQ(-1, loader_->loadScene(13));
    EXPECT_EQ(12, loader_->getSceneId());
    EXPECT_EQ(nullptr, find("s00013"));

    // -1 unloads whichever scene is loaded.
    loader_->unloadScene(-1);
    EXPECT_FALSE(loader_->sceneLoaded());
    EXPECT_EQ(-1, loader_->getSceneId());
    EXPECT_EQ(nullptr, find("s00012"));
    EXPECT_EQ(nullptr, find("sc_pmlist"));
    EXPECT_EQ(nullptr, loader_->sceneNode());
    EXPECT_EQ(nullptr, loader_->aiData());
    // The callback is called again with null, so the receiver does not keep a pointer to the
    // unloaded data.
    EXPECT_EQ(nullptr, gAiData);
    EXPECT_EQ(0u, tableCount(1));
    EXPECT_EQ(0, loader_->sceneSheetCount());
    EXPECT_EQ(0u, bg_.animCount());
    EXPECT_EQ((std::vector<std::string>{"gui 12", "gui-unload 12"}), gCalls);
    log = output();
    for (const char* d : {"delegateFuncVLeafInstanceUnLoad took ", "delegateFuncPhyUnLoad took ",
                          "delegateFuncSceneUnLoad took "})
        EXPECT_NE(std::string::npos, log.find(d)) << d;
}

TEST_F(SceneDataLoading, AMissingSheetFallsBackToSceneZerosAndAMissingTableEmptiesIt) {
    loader_->unloadScene(-1);  // nothing loaded: nothing happens
    EXPECT_TRUE(gCalls.empty());
    std::vector<std::uint8_t> anim = animRecord("old", 1, "x");
    // Puts one record into the table beforehand; otherwise the count of 0 after the load would not
    // show that a missing file empties it.
    bg_.setAnimTable(anim.data(), std::uint32_t(anim.size()));
    ASSERT_EQ(0, loader_->loadScene(13));
    vireo::ds::Datasheet* main = find("s00013");
    ASSERT_NE(nullptr, main);
    // The sheet is registered under the requested scene's name although its content is that of
    // scene 0.
    EXPECT_NE(nullptr, main->findRecord(N("row0")));
    EXPECT_EQ(nullptr, loader_->sceneNode());  // no pack: no node, and no wait for one
    EXPECT_EQ(0u, bg_.animCount());
    EXPECT_NE(std::string::npos, output().find("ＢＧアニメテーブルはありません"));
    loader_->unloadScene(13);
    EXPECT_EQ(nullptr, find("s00013"));
}

TEST_F(SceneDataLoading, TheSweepRunsItsStepsInOrderForEachKeepValue) {
    const std::vector<std::string> all = {"title", "cut", "chr", "action", "chrpack", "lip", "battle", "env", "bg"};
    // The keep value is a set of bits. Bit 0 keeps the characters, action packs, character pack
    // and lip sync, and tells the sound step so; bit 1 keeps the environment and background. With
    // 3 only the titles, cutscenes, battle data and the scene itself go.
    struct Case {
        std::uint32_t keep;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {"title", "cut", "chr", "action", "chrpack", "lip", "battle", "env", "bg", "gui-unload 12", "sound"}},
        {1, {"title", "cut", "battle", "env", "bg", "gui-unload 12", "sound-keep"}},
        {2, {"title", "cut", "chr", "action", "chrpack", "lip", "battle", "gui-unload 12", "sound"}},
        {3, {"title", "cut", "battle", "gui-unload 12", "sound-keep"}},
    };
    for (const Case& c : cases) {
        // Every sweep unloads the scene, whatever it keeps, so each case needs a fresh load. The
        // clear below then drops the load's own "gui 12" entry.
        ASSERT_EQ(0, loader_->loadScene(12));
        gCalls.clear();
        loader_->_unloadAllOfNonResidentResources(c.keep);
        // Comparing whole lists checks the order as well as the steps left out. The scene's own
        // unload, seen as "gui-unload 12", comes after the background step and before the sound
        // step.
        EXPECT_EQ(c.calls, gCalls) << "keep " << c.keep;
        EXPECT_FALSE(loader_->sceneLoaded());
    }
    EXPECT_NE(std::string::npos, output().find("[Loader] _unloadAllOfNonResidentResources called."));
}

TEST_F(SceneDataLoading, SceneNamesAreFiveDigits) {
    EXPECT_STREQ("s00000", makeSceneName(0).c_str());
    EXPECT_STREQ("s00012", makeSceneName(12).c_str());
    // 32767 is the largest 16-bit signed value and fills all five digits, so no zeros are added.
    EXPECT_STREQ("s32767", makeSceneName(32767).c_str());
}

// Whoever looks talk lines up in the scene's talk sheet is told after the sheet's load and
// after its unload: one kept past the unload would point into a dropped sheet.
TEST_F(SceneDataLoading, TheTalkSheetsUsersAreToldAfterItsLoadAndItsUnload) {
    SceneDataServices services;
    services.sceneChanged = [](std::int32_t scene) { gCalls.push_back("gui " + std::to_string(scene)); };
    services.unloadSceneGui = [](std::int32_t scene) { gCalls.push_back("gui-unload " + std::to_string(scene)); };
    services.talkSheetLoaded = [] { gCalls.push_back("talk"); };
    // Replaces the whole set from SetUp, so the AI data and navigation map callbacks are unset
    // here and the load has to work without them.
    setSceneDataServices(services);
    ASSERT_EQ(0, loader_->loadScene(12));
    ASSERT_FALSE(gCalls.empty());
    // Told exactly once, even though this pack fills only the two sheet slots checked in the first
    // test.
    EXPECT_EQ(1, std::count(gCalls.begin(), gCalls.end(), "talk"));
    gCalls.clear();
    loader_->unloadScene(-1);
    EXPECT_EQ(1, std::count(gCalls.begin(), gCalls.end(), "talk"));
    gCalls.clear();
    loader_->unloadScene(-1);  // nothing loaded: nobody is told
    EXPECT_TRUE(gCalls.empty());
}

}  // namespace
