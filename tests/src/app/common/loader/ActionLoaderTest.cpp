// The action pack loaders over packs made by vireo-pack's package writer: reference counts
// per (pack, type), time-sliced builds on the manual clock, node lists kept while a build
// holds them, budget categories, lookups, the lip-sync of packs, and the BG animation table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugOptions.h>

#include "../io/IoFixture.h"
#include "FakeMovableSpace.h"
#include <writers/AnimRecordWriter.h>
#include <writers/MapSetRowWriter.h>
#include "KvqWriter.h"

using namespace vireo::loader;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

const Varn::Kiva::Engine::Memory::AllocTag kTag = Varn::Kiva::Engine::Memory::MakeTag("Test.ActionNode");

FixedName N(const char* text) { return FixedName::fromText(text); }

// While this is set, CopyFactory moves the clock on for the nodes it makes, so a test decides how
// many nodes fit into a time slice. It points at a local of the running test and SetUp does not
// clear it, so the test has to set it back to null before that local ends.
plat::os::testing::ManualClock* gClock = nullptr;
std::uint32_t gNodeCostUs = 0;
std::int32_t gZone = 0;
// The service callbacks installed in SetUp capture nothing, so what they see is kept in these
// globals. SetUp empties them, which keeps the records of one test out of the next.
std::vector<std::string> gDetached;
std::vector<std::pair<const void*, MovableHandle*>> gBsb;
std::vector<MovableHandle*> gBsbGone;

// Copies the bytes; each node costs gNodeCostUs on the manual clock.
class CopyFactory : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t* type, const char*,
                              const void* data, std::uint32_t size, std::int32_t) override {
        auto* node = new (kTag) SGR::DefaultResourceNode;
        node->SetResourceType(*type);
        // Null or empty data still gives a node with its type set, just without bytes.
        if (data && size) node->CopyData(data, std::int32_t(size));
        out = node;
        // The "xwd" node is the one a node list holds for itself, so it costs no time. Just the
        // entries of a pack count against the slice, which makes progress figures such as 3/7
        // exact.
        if (gClock && gNodeCostUs && *type != SGR::MakeTypeCode("xwd")) gClock->AdvanceMicroseconds(gNodeCostUs);
    }
    bool TakesHandle() const override { return false; }
};

using Fields = std::map<std::string, std::string>;

// Builds the text form of a sheet from the resident schema, so the field list and version match
// what the registry expects. A row gets one value per descriptor, in schema order. A field the
// caller leaves out is written as "" if its descriptor starts with 's' and as 0 otherwise. A field
// name that the schema lacks is dropped without a message, and the schema itself has to exist
// because it is dereferenced at once.
std::string sheetText(const char* schemaName, const std::vector<std::pair<std::string, Fields>>& rows) {
    const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema(schemaName);
    std::string text = std::string("sheet ") + schemaName + "\nversion " + std::to_string(schema->version) + "\n";
    for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) text += std::string("field ") + schema->descriptors[i] + "\n";
    for (const auto& row : rows) {
        text += "row " + row.first;
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) {
            const std::string d = schema->descriptors[i];
            auto it = row.second.find(d);
            text += it != row.second.end() ? " " + it->second : d[0] == 's' ? " \"\"" : " 0";
        }
        text += "\n";
    }
    return text;
}

// Takes rows through the whole path of a real sheet: text, parsed sheet, packed bytes,
// registration. A failed assertion leaves just this helper, and the calling SetUp goes on.
void addSheet(const char* schemaName, const std::vector<std::pair<std::string, Fields>>& rows) {
    vireo::pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(vireo::pack::parseKvqText(sheetText(schemaName, rows), &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
    // The manager is given a heap array, because the vector's storage ends when this function
    // returns.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, vireo::ds::DatasheetManager::instance()->addSheet(
                     N(schemaName), FixedName{}, package, std::uint32_t(bytes.size()),
                     vireo::ds::findResidentSchema(schemaName)->schema(), false));
}

// Uses EXPECT because an ASSERT cannot return from a function that has a result. On failure the
// test is marked as failed and the caller gets whatever bytes were written.
std::vector<std::uint8_t> xkq(const std::vector<vireo::pack::XkqEntrySpec>& entries) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(vireo::pack::buildTypedXkq(entries, &out, &error)) << error;
    return out;
}

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t value) { return std::vector<std::uint8_t>(n, value); }

// This id has to equal the one the loader makes for the same pack and type. Otherwise loadPack
// finds no file and answers null, as it does for the type "c5".
std::uint64_t actionId(const char* pack, const char* type) { return FileIdProbe::makeFileId(1, N(pack), 0, type); }

// The hero's pack "sk_c301_hy": types a1 (clips, a schedule, a "bsb"), a2 (seven motions,
// number 1, the hero's own), j1 (number 81, the guest's second pack), b1 and y1.
constexpr const char* kHeroPack = "sk_c301_hy";
// The two halves are location and block, written in hexadecimal: the second half, 12, is block 18.
constexpr const char* kBgPack = "0000003_0000012";

// The search goes on one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Gives each test a fresh loader over a small pack with known contents, and checks afterwards that
// everything was given back: requests, blocks of the resource area, category budgets and pool
// records. A test may unload its packs itself or leave them to the loader's destructor, since the
// checks run after the loaders are deleted.
class ActionLoading : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        // The base goes first here and last in TearDown, so the controller used further down
        // outlives what is built on it.
        ControllerFixture::SetUp();
        createLoaderRecordPools();
        // Several tests count lines of the debug log, so the log is switched on for the length of
        // a test.
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        Alt::SetResourceSeparateHeap(&space_);
        setLoaderMemoryChecker(&checker_);
        // The slice is a global setting, so the old value is kept for TearDown. The first test
        // relies on its small pack being built in one frame of the slice set here.
        sliceBefore_ = getModelInitTimeSlice();
        setModelInitTimeSlice(20000);
        factories_ = new (kTag) SGR::ResourceFactorySet;
        // "bsb" has no factory here, since such an entry does not become a node: its data goes to
        // registerBsbData below.
        for (const char* type : {"mcb", "acb", "scb", "xwd"})
            factories_->RegisterFactory(SGR::MakeTypeCode(type), new (kTag) CopyFactory);
        PackBuildServices build;
        build.factories = factories_;
        setPackBuildServices(build);
        gNodeCostUs = 0;
        gZone = 0;
        gDetached.clear();
        gBsb.clear();
        gBsbGone.clear();
        ActionLoaderServices services;
        services.currentZoneId = [] { return gZone; };
        // Writes one string per clip, as in "sk_c301_hy/a1:run", so that pack, type, clip and
        // order can be compared in one go.
        services.detachClips = [](const FixedName& pack, const char* type, const FixedName* clips, std::int32_t n) {
            for (std::int32_t i = 0; i < n; ++i)
                gDetached.push_back(std::string(pack.c_str()) + "/" + type + ":" + clips[i].c_str());
        };
        services.registerBsbData = [](const void* data, MovableHandle* block) { gBsb.emplace_back(data, block); };
        services.unregisterBsbData = [](MovableHandle* block) { gBsbGone.push_back(block); };
        services.currentStyleEquipment = [] { return N("hero_eq"); };
        setActionLoaderServices(services);
        vireo::ds::DatasheetManager::createInstance();
        // The pack numbers follow nine types per letter: n / 9 picks the letter and n % 9 + 1 the
        // digit. So 1 is "a2", 9 is "b1", 81 is "j1" and 216 is "y1". The last type, "z9", is 233,
        // which puts walker's 250 out of range. walker lists its numbers out of order on purpose
        // for the test of the type order.
        addSheet("r_charaspec",
                 {{"hero", {{"s10sActionPack", kHeroPack}, {"u8ActionPack0", "1"}, {"u8ActionPack1", "0"}}},
                  {"hero_eq", {{"s10sActionPack", kHeroPack}, {"u8ActionPack0", "1"}}},
                  {"walker",
                   {{"s10sActionPack", kHeroPack}, {"u8ActionPack0", "216"}, {"u8ActionPack1", "1"},
                    {"u8ActionPack2", "9"}, {"u8ActionPack3", "250"}}},
                  {"guest", {{"s6sActionPack2nd", "x"}, {"u8ActionPack2nd0", "81"}}}});
        // The row key is the pack and the value is the type that brings the lip-sync data. For
        // this pack "a1" has it and the other types do not.
        addSheet("r_vireo", {{kHeroPack, {{"sResourceName", "a1"}}}});
        // The pools may already be in use, so the counts are taken before the loader exists and
        // TearDown compares against them, not against zero.
        resourcesStart_ = packResourcePool().inUse();
        containersStart_ = packContainerPool().inUse();
        linksStart_ = listLinkPool().inUse();

        std::vector<vireo::pack::PackEntry> files;
        // The running number gives each file a path of its own: "act/0", "act/1" and so on.
        auto add = [&](std::uint64_t id, std::vector<std::uint8_t> data) {
            files.push_back(vireo::io::test::entry(id, std::move(data), false, "act/" + std::to_string(files.size())));
        };
        // Entry names start with their type. The loader cuts it off where actors are concerned, so
        // "a1run" is reported as "run".
        add(actionId(kHeroPack, "a1"), xkq({{"a1run", "mcb", bytes(32, 1), ""},
                                            {"a1walk", "acb", bytes(24, 2), ""},
                                            {"a1sched", "scb", bytes(16, 3), ""},
                                            {"a1rock", "bsb", bytes(16, 4), ""}}));
        // Seven entries, so that a build at three nodes per frame is still unfinished after two
        // frames.
        std::vector<vireo::pack::XkqEntrySpec> many;
        for (int i = 0; i < 7; ++i) many.push_back({"a2m" + std::to_string(i), "mcb", bytes(16, std::uint8_t(i)), ""});
        add(actionId(kHeroPack, "a2"), xkq(many));
        add(actionId(kHeroPack, "j1"), xkq({{"j1extra", "mcb", bytes(16, 5), ""}}));
        add(actionId(kHeroPack, "b1"), xkq({{"b1x", "mcb", bytes(16, 6), ""}}));
        add(actionId(kHeroPack, "y1"), xkq({{"y1x", "mcb", bytes(16, 7), ""}}));
        // These three packs serve the budget test, where the category depends on the pack name
        // among other things.
        add(actionId("sk_w950_hy", "a1"), xkq({{"a1x", "mcb", bytes(16, 8), ""}}));
        add(actionId("sk_x123_ab", "a1"), xkq({{"a1x", "mcb", bytes(16, 9), ""}}));
        add(actionId("0ab1234_z", "a1"), xkq({{"a1x", "mcb", bytes(16, 10), ""}}));
        add(actionId(kHeroPack, "Lip"), xkq({{"lipdata", "lip", bytes(16, 11), ""}}));
        // The id carries no type, so this one file answers for kBgPack whether a test asks for
        // "a1" or for "s1".
        add(FileIdProbe::makeFileId(2, N(kBgPack), 4, nullptr), xkq({{"a1door", "mcb", bytes(16, 12), ""}}));
        // The texture that belongs to the animation pack above. Its 300 bytes are deliberately no
        // multiple of 128, so that the rounding of the block size shows.
        add(FileIdProbe::makeFileId(2, N(kBgPack), 6, nullptr), vireo::io::test::patternBytes(300, 3, false));
        // Bodies of blocks 0 and 18 of location 3; block 18's pair name is kBgPack.
        add(bgFileId(N("0000003_0000000"), kBgBody), bytes(64, 0));
        add(bgFileId(N(kBgPack), kBgBody), bytes(64, 12));
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(files), 0, "sys/act.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        loader_ = new ActionLoader();
    }
    // The loaders go first, because their destructors drop the packs and requests they still hold.
    // What the checks then find is a real leak and not a pack that a test left loaded. The
    // services are withdrawn after that, and the things they point at are released last.
    void TearDown() override {
        delete loader_;
        delete bg_;
        EXPECT_EQ(0u, ActionLoaderBase::pendingRequestCount());
        EXPECT_EQ(0u, space_.liveCount()) << "a block of the resource area was not given back";
        // Covers categories 0 to 11, for main and for video memory. A size booked in one category
        // and taken back from another would show up here as two wrong figures.
        for (std::int32_t category = 0; category < 12; ++category) {
            EXPECT_EQ(0, checker_.getMainCurrent(category)) << category;
            EXPECT_EQ(0, checker_.getVideoCurrent(category)) << category;
        }
        EXPECT_EQ(resourcesStart_, packResourcePool().inUse());
        EXPECT_EQ(containersStart_, packContainerPool().inUse());
        EXPECT_EQ(linksStart_, listLinkPool().inUse());
        vireo::ds::DatasheetManager::destroyInstance();
        setActionLoaderServices({});
        setPackBuildServices({});
        setModelInitTimeSlice(sliceBefore_);
        // Freed after the build services stopped pointing at it. The checker and the space are
        // members of the fixture, so they are unregistered below before they are destroyed.
        delete factories_;
        setLoaderMemoryChecker(nullptr);
        Alt::SetResourceSeparateHeap(nullptr);
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        ControllerFixture::TearDown();
    }
    // Runs frames until no request is left (at most limit).
    int runFrames(int limit = 100) {
        // One call of runActionRequests stands for one frame. The limit keeps a build that makes
        // no progress from hanging the test: the loop then ends with requests still pending, which
        // TearDown or the test itself reports.
        int frames = 0;
        while (ActionLoaderBase::pendingRequestCount() && frames < limit) {
            ActionLoaderBase::runActionRequests();
            ++frames;
        }
        return frames;
    }
    // Reads the count between lock and unlock. A pack without users answers 0, so a released pack
    // and one that was not loaded look the same here.
    std::int16_t refs(ActionLoaderBase* loader, const char* pack, const char* type) {
        loader->lock();
        const std::int16_t n = loader->getReferenceCount(N(pack), type);
        loader->unlock();
        return n;
    }
    // Empties the capture as it reads, so a call returns just what was logged since the one
    // before.
    std::string output() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }

    vireo::loader::test::FakeMovableSpace space_{1 << 20};
    vireo::AppGameMemoryStateChecker checker_;
    SGR::ResourceFactorySet* factories_ = nullptr;
    // Owned by the fixture. A test that deletes it early has to set it to null, or TearDown would
    // delete it a second time.
    ActionLoader* loader_ = nullptr;
    // Stays null unless a test creates one. TearDown deletes it.
    BgAnimLoader* bg_ = nullptr;
    std::uint32_t sliceBefore_ = 0;
    std::uint32_t resourcesStart_ = 0, containersStart_ = 0, linksStart_ = 0;
    plat::os::testing::DebugOutputCapture capture_;
};

// Follows one pack through its life with two users. The first loadPack answers a request, the
// second null because it just adds a reference. Both need an unload of their own: the first unload
// answers 0 and leaves the pack findable, the second answers 1 and removes it.
TEST_F(ActionLoading, APackLoadsOnceAndLeavesWithItsLastUser) {
    ActionRequest* request = loader_->loadPack(N(kHeroPack), "a1", 0);
    ASSERT_NE(nullptr, request);
    EXPECT_TRUE(ActionLoaderBase::isActionRequestPending(request));
    EXPECT_EQ(nullptr, loader_->loadPack(N(kHeroPack), "a1", 0));  // only counts
    EXPECT_EQ(2, refs(loader_, kHeroPack, "a1"));
    EXPECT_EQ(1, runFrames());
    EXPECT_FALSE(ActionLoaderBase::isActionRequestPending(request));

    PackedResourceDataContainer* c = loader_->findContainer(N(kHeroPack), "a1");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(3u, c->resourceCount());  // the "bsb" entry went to the renderer instead
    ASSERT_EQ(1u, gBsb.size());
    // The renderer gets the block along with the data, and unregistering later names just the
    // block.
    EXPECT_EQ(c->dataBlock, gBsb[0].second);
    ActionPackResourceNodeList* list = loader_->findNodeList(N(kHeroPack));
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, list->node);
    EXPECT_EQ(SGR::MakeTypeCode("xwd"), list->node->GetResourceType());
    EXPECT_EQ(1u, list->containers.count);
    // Kind 1 finds "mcb" entries and kind 2 "acb" entries, so "a1walk" is found as 2 and not as 1.
    EXPECT_NE(nullptr, loader_->findResourceNode(1, N(kHeroPack), N("a1run")));
    EXPECT_NE(nullptr, loader_->findNodeInAllContainers(2, N("a1walk")));
    EXPECT_EQ(nullptr, loader_->findNodeInAllContainers(1, N("a1walk")));

    EXPECT_EQ(0, loader_->unloadPack(N(kHeroPack), "a1", false));
    EXPECT_NE(nullptr, loader_->findContainer(N(kHeroPack), "a1"));
    EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), "a1", false));
    EXPECT_EQ(nullptr, loader_->findContainer(N(kHeroPack), "a1"));
    EXPECT_EQ(nullptr, loader_->findNodeList(N(kHeroPack)));  // the last type took the list along
    EXPECT_EQ(0u, loader_->nodeListCount());
    // The first unload must not withdraw the data, so there is one record after two unloads. The
    // detached clips below come in reverse order of the pack, and the schedule is not among them.
    ASSERT_EQ(1u, gBsbGone.size());
    // Live actors lost the pack's clips, named without the type.
    EXPECT_EQ((std::vector<std::string>{"sk_c301_hy/a1:walk", "sk_c301_hy/a1:run"}), gDetached);
    // Loading and unloading were each called twice but logged once, because the calls that merely
    // change the count do no work.
    const std::string log = output();
    EXPECT_EQ(1u, count(log, "delegateFuncActionLoad took "));
    EXPECT_EQ(1u, count(log, "delegateFuncActionUnLoad took "));
}

// The listener writes the log on the loader thread while the test thread clears and copies it, so
// both sides hold this mutex.
std::mutex gListenerMutex;
std::vector<std::string> gListenerLog;

// onComplete is called for a failed load as well, so failed() is asked there to tell the two
// outcomes apart.
class PackListener : public AsyncLoadListener {
public:
    void onStart() override { note("start"); }
    void onComplete() override { note(failed() ? "failed" : "complete"); }

private:
    static void note(const char* what) {
        std::lock_guard<std::mutex> lock(gListenerMutex);
        gListenerLog.push_back(what);
    }
};

// Command 61 on a real loader thread: the pack named at 16, of the type named at 32.
TEST_F(ActionLoading, CommandSixtyOneLoadsThePackUnderItsTwoNames) {
    vireo::ThreadUtil::initialize();
    vireo::main::initScriptTaskIds(0);
    auto* manager = new AsyncLoaderManager;
    AsyncLoadServices services;
    services.actionLoader = loader_;
    manager->setServices(services);
    AsyncLoader* loader = manager->loader(0);
    // Pushes one command, waits for it to end and returns what its listener noted.
    auto run = [&](const char* pack, const char* type) {
        {
            // The lock has to end with this block. The listener takes the same mutex on the loader
            // thread, so holding it during the wait below would block the command until the time
            // ran out.
            std::lock_guard<std::mutex> lock(gListenerMutex);
            gListenerLog.clear();
        }
        AsyncLoadCommand c;
        c.setNumber(61);
        c.setName(kCommandOffsetName, N(pack));
        c.setName(kCommandOffsetName2, N(type));
        c.setListener(manager->newListener<PackListener>());
        loader->push(c, false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // An empty queue is not enough, since the last command may still be executing, so both are
        // asked. After ten seconds the wait gives up and the caller's comparison of the log fails
        // instead of the test hanging.
        while (!(loader->isIdle(0) && !loader->isExecuting(0)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> lock(gListenerMutex);
        return gListenerLog;
    };
    const std::vector<std::string> ran = {"start", "complete"};
    EXPECT_EQ(ran, run(kHeroPack, "a1"));
    // The command is complete once the pack is referenced and its build is queued. The nodes are
    // made by the frames run next, on the test's own thread.
    EXPECT_EQ(1, refs(loader_, kHeroPack, "a1"));
    runFrames();  // as many as the build takes on this machine
    EXPECT_EQ(0u, ActionLoaderBase::pendingRequestCount());
    EXPECT_NE(nullptr, loader_->findContainer(N(kHeroPack), "a1"));
    EXPECT_NE(nullptr, loader_->findResourceNode(1, N(kHeroPack), N("a1run")));
    std::string log = output();
    EXPECT_EQ(std::string::npos, log.find("[AsyncLoader]")) << log;

    // Empty names: one line, and the tables stay as they are.
    for (const auto& names : {std::pair<const char*, const char*>{kHeroPack, ""}, {"", "a2"}}) {
        // An empty name does not count as a failed load: the listener still hears "complete", and
        // the log line is the sole sign of it.
        EXPECT_EQ(ran, run(names.first, names.second));
        log = output();
        EXPECT_EQ(1u, count(log, "[AsyncLoader] command 61: no action pack named")) << log;
        EXPECT_EQ(1u, loader_->containerCount());
        EXPECT_EQ(0u, ActionLoaderBase::pendingRequestCount());
    }

    // Without an action loader: one line, and the listener learns that the load failed.
    manager->setServices(AsyncLoadServices{});
    EXPECT_EQ((std::vector<std::string>{"start", "failed"}), run(kHeroPack, "a2"));
    log = output();
    EXPECT_EQ(1u, count(log, "[AsyncLoader]")) << log;
    EXPECT_EQ(1u, count(log, "command 61: no action loader in this build")) << log;
    EXPECT_EQ(0, refs(loader_, kHeroPack, "a2"));

    delete manager;
    vireo::main::testing::resetScriptTaskIds();
    EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), "a1", false));
}

TEST_F(ActionLoading, ReferencesAndEmptyTypesAnswerAsTheCallerExpects) {
    // The type sits in a writable array because addPackReference answers through it: it empties
    // the string when the caller has nothing to load.
    char type[4] = "a1";
    EXPECT_EQ(1, loader_->addPackReference(N(kHeroPack), type));
    EXPECT_STREQ("a1", type);  // first reference: the caller loads
    EXPECT_EQ(1, loader_->addPackReference(N(kHeroPack), type));
    EXPECT_STREQ("", type);  // already referenced: nothing to load
    char empty[4] = "";
    EXPECT_EQ(0, loader_->addPackReference(N(kHeroPack), empty));
    EXPECT_EQ(0, loader_->addPackReference(N(kHeroPack), nullptr));
    EXPECT_EQ(nullptr, loader_->loadPack(N(kHeroPack), "", 0));
    EXPECT_EQ(0, loader_->unloadPack(N(kHeroPack), nullptr, false));
    // The calls with an empty or null type counted nothing in either direction, so the two
    // references from above are still there.
    EXPECT_EQ(2, refs(loader_, kHeroPack, "a1"));
    EXPECT_EQ(0, loader_->unloadPack(N(kHeroPack), "a1", false));
    EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), "a1", false));  // nothing was built: nothing to undo
    EXPECT_EQ(0u, loader_->containerCount());
}

// loadPack also answers null when it merely adds a reference, so the null alone does not show the
// failure. The count has to be back at 0, or a later load would take the pack for one already
// requested and not try the file again.
TEST_F(ActionLoading, AMissingPackFileDropsItsReference) {
    EXPECT_EQ(nullptr, loader_->loadPack(N(kHeroPack), "c5", 0));
    EXPECT_EQ(0, refs(loader_, kHeroPack, "c5"));
    EXPECT_EQ(0u, ActionLoaderBase::pendingRequestCount());
}

TEST_F(ActionLoading, ALargePackIsBuiltOverSeveralFrames) {
    plat::os::testing::ManualClock clock;
    gClock = &clock;
    gNodeCostUs = 400;
    // At 400 microseconds a node, two nodes end at 800 and a third is begun, which ends at 1200
    // and closes the frame. Seven nodes therefore take three frames, with 3, 3 and 1 nodes.
    setModelInitTimeSlice(1000);  // three nodes per frame
    ASSERT_NE(nullptr, loader_->loadPack(N(kHeroPack), "a2", 0));
    ActionLoaderBase::runActionRequests();
    EXPECT_EQ(nullptr, loader_->findContainer(N(kHeroPack), "a2"));  // not yet findable
    // The first frame was run by hand above, so two of the three are left.
    EXPECT_EQ(2, runFrames());
    gClock = nullptr;
    PackedResourceDataContainer* c = loader_->findContainer(N(kHeroPack), "a2");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(7u, c->resourceCount());
    const std::string log = output();
    EXPECT_EQ(1u, count(log, " 3/7\n"));
    EXPECT_EQ(1u, count(log, " 6/7\n"));
    EXPECT_EQ(1u, count(log, " 7/7\n"));
    // When asked to wait, unloadPack answers 0 even though this was the last user. The empty
    // container count below shows that the pack did go.
    EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), "a2", true) + 1);  // waited: answers 0
    EXPECT_EQ(0u, loader_->containerCount());
}

// One type leaves while another type of the same pack name is still being built: the node
// list stays for the build, which links into it when it ends.
TEST_F(ActionLoading, UnloadingOneTypeKeepsTheListOfATypeStillBuilding) {
    ASSERT_NE(nullptr, loader_->loadPack(N(kHeroPack), "a1", 0));
    runFrames();
    plat::os::testing::ManualClock clock;
    gClock = &clock;
    gNodeCostUs = 400;
    setModelInitTimeSlice(1000);
    ASSERT_NE(nullptr, loader_->loadPack(N(kHeroPack), "a2", 0));
    ActionLoaderBase::runActionRequests();  // a2 half built
    // Three of the seven "a2" nodes exist at this point. "a1" has no other user, so it is removed
    // at once.
    EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), "a1", false));
    ActionPackResourceNodeList* list = loader_->findNodeList(N(kHeroPack));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0u, list->containers.count);
    runFrames();
    gClock = nullptr;
    // The same pointer as before shows that the list was kept, not freed and made anew. A build
    // that still held the old address would otherwise link into freed memory.
    ASSERT_EQ(list, loader_->findNodeList(N(kHeroPack)));
    ASSERT_EQ(1u, list->containers.count);
    // The list holds links from a pool and not the containers themselves, so the container is
    // reached through the link's payload.
    EXPECT_EQ(loader_->findContainer(N(kHeroPack), "a2"), static_cast<LoaderListLink*>(
                                                              static_cast<void*>(list->containers.head))->payload);
    // No build holds the list any more, so this time it goes with its last container.
    EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), "a2", false));
    EXPECT_EQ(0u, loader_->nodeListCount());
}

// The type itself leaves while it is still being built: the unload follows the build.
TEST_F(ActionLoading, UnloadingATypeStillBuildingTakesEffectWhenItsBuildEnds) {
    plat::os::testing::ManualClock clock;
    gClock = &clock;
    gNodeCostUs = 400;
    setModelInitTimeSlice(1000);
    ASSERT_NE(nullptr, loader_->loadPack(N(kHeroPack), "a2", 0));
    ActionLoaderBase::runActionRequests();
    EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), "a2", false));
    // The reference is given up at once, and just the removal waits for the build. A count that
    // fell later would let a new load in between pass for an added reference.
    EXPECT_EQ(0, refs(loader_, kHeroPack, "a2"));
    runFrames();
    gClock = nullptr;
    EXPECT_EQ(nullptr, loader_->findContainer(N(kHeroPack), "a2"));
    EXPECT_EQ(0u, loader_->nodeListCount());
    // A later load builds it afresh.
    ASSERT_NE(nullptr, loader_->loadPack(N(kHeroPack), "a2", 0));
    runFrames();
    EXPECT_NE(nullptr, loader_->findContainer(N(kHeroPack), "a2"));
    EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), "a2", false));
}

TEST_F(ActionLoading, ALoaderThatGoesDropsItsPendingRequestsAndPacks) {
    ASSERT_NE(nullptr, loader_->loadPack(N(kHeroPack), "a1", 0));
    runFrames();
    plat::os::testing::ManualClock clock;
    gClock = &clock;
    gNodeCostUs = 400;
    setModelInitTimeSlice(1000);
    ASSERT_NE(nullptr, loader_->loadPack(N(kHeroPack), "a2", 0));
    ActionLoaderBase::runActionRequests();
    // At this moment one pack is built and another has three of its seven nodes. The destructor
    // has to deal with both, and the leak checks in TearDown cover the nodes and blocks of the
    // half-built one.
    delete loader_;
    loader_ = nullptr;
    gClock = nullptr;
    EXPECT_EQ(0u, ActionLoaderBase::pendingRequestCount());
}

TEST_F(ActionLoading, TheMainMemoryCategoryFollowsPackTypeZoneAndValue) {
    // Neighbouring rows differ in few inputs, so the effect of one can be read off. "sk_x123_ab"
    // with value 2 is in category 11 in zone 0 but in 6 in zone 110, and value 0 puts it in 6 in
    // zone 0 as well. With value 0 the name that starts with a digit gets 5 instead of 6.
    struct Case {
        const char* pack;
        const char* type;
        std::int32_t zone;
        std::int32_t value;
        std::int32_t category;
    } cases[] = {
        {kHeroPack, "y1", 0, 0, 6},       {kHeroPack, "b1", 110, 0, 11},   {"sk_w950_hy", "a1", 110, 2, 11},
        {"sk_x123_ab", "a1", 110, 2, 6},  {"sk_x123_ab", "a1", 0, 2, 11}, {"sk_x123_ab", "a1", 0, 0, 6},
        {"0ab1234_z", "a1", 0, 0, 5},     {"0ab1234_z", "a1", 0, 2, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pack) + "/" + c.type + " zone " + std::to_string(c.zone));
        // Set before the load, so that the loader sees this zone whenever it picks the category.
        gZone = c.zone;
        ASSERT_NE(nullptr, loader_->loadPack(N(c.pack), c.type, c.value));
        runFrames();
        PackedResourceDataContainer* container = loader_->findContainer(N(c.pack), c.type);
        ASSERT_NE(nullptr, container);
        EXPECT_EQ(c.category, container->mainCategory);
        // The whole data size is booked in the one category. The unload below brings it back to 0,
        // so the next case starts from an empty budget.
        EXPECT_EQ(std::int32_t(container->dataSize), checker_.getMainCurrent(c.category));
        EXPECT_EQ(1, loader_->unloadPack(N(c.pack), c.type, false));
        EXPECT_EQ(0, checker_.getMainCurrent(c.category));
    }
}

TEST_F(ActionLoading, EntryNamesAndEffectTypes) {
    EXPECT_STREQ("a1run", makeActionEntryName("a1", N("run")).c_str());
    // A name keeps 15 characters. The type takes two of them, so 13 letters are left and the
    // result ends at "m".
    EXPECT_STREQ("b2abcdefghijklm", makeActionEntryName("b2", N("abcdefghijklmnop")).c_str());
    EXPECT_STREQ("run", stripActionEntryType(N("a1run")).c_str());
    EXPECT_STREQ("", stripActionEntryType(N("a1")).c_str());
    const struct {
        const char* letters;
        // The two letters form a number in base 26, and half of it, rounded down, is the type:
        // tens pick the letter and ones the digit. "CZ" is 2 * 26 + 25 = 77, half is 38, which
        // gives "d8". "BA" is 26, half is 13, which gives "b3". A lower-case letter or a missing
        // second one gives an empty type.
        const char* type;
    } types[] = {{"AA", "a0"}, {"AB", "a0"}, {"AC", "a1"}, {"CZ", "d8"}, {"BA", "b3"}, {"aA", ""}, {"A", ""}};
    for (const auto& t : types) {
        // Room for the two characters of a type and the terminator.
        char out[3];
        makeTypeFromLetters(t.letters, out);
        EXPECT_STREQ(t.type, out) << t.letters;
    }
}

TEST_F(ActionLoading, ActorsFindResourcesThroughTheirSpecsPacks) {
    for (const char* type : {"a2", "j1"}) {
        ASSERT_NE(nullptr, loader_->loadPack(N(kHeroPack), type, 0));
        runFrames();
    }
    // The name comes without a type. The search takes the types from the spec: hero names number
    // 1, which is "a2", so "m0" is looked up as "a2m0".
    FixedName m0 = N("m0");
    ResourceNode* node = loader_->findActionResource(1, &m0, N("hero"), FixedName{}, false);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(loader_->findResourceNode(1, N(kHeroPack), N("a2m0")), node);
    // "j1" is none of hero's types; a second spec naming it, or the protagonist's generic
    // spec, looks there too.
    FixedName extra = N("extra");
    EXPECT_EQ(nullptr, loader_->findActionResource(1, &extra, N("hero"), FixedName{}, false));
    EXPECT_NE(nullptr, loader_->findActionResource(1, &extra, N("hero"), N("guest"), false));
    EXPECT_NE(nullptr, loader_->findActionResource(1, &extra, N("p_hy"), FixedName{}, false));
    EXPECT_EQ(nullptr, loader_->findActionResource(2, &extra, N("p_hy"), FixedName{}, false));
    EXPECT_EQ(nullptr, loader_->findActionResource(-1, &m0, N("hero"), FixedName{}, false));
    EXPECT_EQ(nullptr, loader_->findActionResource(1, &m0, N("nobody"), FixedName{}, false));

    std::uint32_t n = 0;
    std::vector<FixedName> names(kActionNameListCapacity);
    // The answer is 7 and not 8, since "j1extra" is loaded too but hero does not name its type.
    // The array is sized to the list capacity because the call is told no length.
    EXPECT_EQ(7, loader_->collectActionResourceNames(N("hero"), 1, &n, names.data()));
    ASSERT_EQ(7u, n);
    EXPECT_STREQ("a2m6", names[0].c_str());  // newest first
    // Pack "a2" holds motions of kind 1, so kind 2 gives an empty result, the same as an unknown
    // spec.
    EXPECT_EQ(0, loader_->collectActionResourceNames(N("hero"), 2, &n, names.data()));
    EXPECT_EQ(0, loader_->collectActionResourceNames(N("nobody"), 1, &n, names.data()));
    for (const char* type : {"a2", "j1"}) EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), type, false));
}

// A spec's packs are requested in type order (a number past "z9" is reported and passed
// over) and waited for frame by frame; releasing the chara spec takes them away again.
TEST_F(ActionLoading, ASpecsActionPacksLoadInTypeOrderAndLeaveWithIt) {
    ChrLoader chr(nullptr);
    ChrLoaderHooks hooks;
    // requestSpec waits until its packs are built, and in this test nothing else runs the
    // requests. The hook therefore has to drive the builds itself, or the wait would have nothing
    // to end it.
    hooks.waitFrameInterval = [] { ActionLoaderBase::runActionRequests(); };
    chr.setHooks(hooks);
    chr.setActionLoader(loader_);
    chr.requestSpec(N("walker"), 1);
    // Nothing is pending on return, so the list can be inspected without running frames here.
    EXPECT_EQ(0u, ActionLoaderBase::pendingRequestCount());
    ActionPackResourceNodeList* list = loader_->findNodeList(N(kHeroPack));
    ASSERT_NE(nullptr, list);
    std::vector<std::string> types;
    for (Gf::GfListNode* n = list->containers.head; n; n = n->next) {
        auto* c = static_cast<PackedResourceDataContainer*>(reinterpret_cast<LoaderListLink*>(n)->payload);
        // The type's characters are stored in the word in memory order, so its first two bytes can
        // be read as text.
        const std::uint32_t word = c->type();
        types.emplace_back(reinterpret_cast<const char*>(&word), 2);
    }
    // walker's numbers are 216, 1, 9 and 250. Sorted by type they give "a2", "b1" and "y1", and
    // the last one is passed over without stopping the others.
    EXPECT_EQ((std::vector<std::string>{"a2", "b1", "y1"}), types);
    EXPECT_NE(std::string::npos, output().find("action pack type out of range"));
    chr.releaseSpec(N("walker"), false, 1);
    EXPECT_EQ(0u, loader_->containerCount());
    EXPECT_EQ(0u, loader_->nodeListCount());
}

TEST_F(ActionLoading, APackNamedInRVireoCarriesItsLipSyncData) {
    LipSyncResourceLoader lip(&space_);
    // The loader keeps a pointer to this local, so it is set before the first load and taken back
    // at the end of the test.
    loader_->setLipSyncLoader(&lip);
    ASSERT_NE(nullptr, loader_->loadPack(N(kHeroPack), "a1", 0));
    ASSERT_NE(nullptr, loader_->loadPack(N(kHeroPack), "y1", 0));
    runFrames();
    // findNoLock leaves the locking to its caller. The count is copied out before the unlock, so
    // the entry is not touched without the lock.
    vireo::ThreadUtil::MutexEx::lock(lip.lock());
    LipSyncResourceData* entry = lip.findNoLock(N(kHeroPack));
    // The stored count is one less than the number of users, so 0 means one user. The -1 stands
    // for a missing entry, which would otherwise look the same as a single user.
    const std::int32_t users = entry ? entry->count : -1;
    vireo::ThreadUtil::MutexEx::unlock(lip.lock());
    EXPECT_EQ(0, users);  // one user: the "a1" pack; "y1" is not named
    // "y1" brought no lip-sync data, so its unload must leave the entry of "a1" alone.
    EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), "y1", false));
    EXPECT_EQ(1u, lip.entryCount());
    EXPECT_EQ(1, loader_->unloadPack(N(kHeroPack), "a1", false));
    EXPECT_EQ(0u, lip.entryCount());
    loader_->setLipSyncLoader(nullptr);
}

TEST_F(ActionLoading, BgAnimationPacksStreamTheirTexture) {
    bg_ = new BgAnimLoader();
    ASSERT_NE(nullptr, bg_->loadPack(N(kBgPack), "a1", 0));
    runFrames();
    PackedResourceDataContainer* c = bg_->findContainer(N(kBgPack), "a1");
    ASSERT_NE(nullptr, c);
    ASSERT_NE(nullptr, c->textureBlock);
    EXPECT_EQ(384u, c->textureSize);  // 300 bytes in 128-byte steps
    EXPECT_EQ(384, checker_.getVideoCurrent(5));
    // One block for the pack's data and one for the texture. Both have to be given back by the
    // unload at the end.
    EXPECT_EQ(2u, space_.liveCount());
    EXPECT_EQ(nullptr, loader_->findContainer(N(kBgPack), "a1"));  // each loader has its own tables
    EXPECT_EQ(1, bg_->unloadPack(N(kBgPack), "a1", false));
}

// A loaded block asks for its animation pack (its pair name, type "s1"), is loaded only once
// that pack is built, and lets it go when it unloads.
TEST_F(ActionLoading, BackgroundBlocksBringTheirAnimationPacks) {
    bg_ = new BgAnimLoader();
    // The hook below captures nothing, and a static local can be used in it without a capture. The
    // row is filled again on each run of the test.
    static MapSetRow row;
    row = vireo::loader::testing::mapSetRow(3, {18});
    {
        BgLoader blocks;
        blocks.setAnimLoader(bg_);
        BgLoaderHooks hooks;
        hooks.findMapSetRow = [](const FixedName&) { return reinterpret_cast<const std::uint8_t*>(row.words); };
        // Location 3 is the first half of the pair names, so block 18 leads to kBgPack.
        hooks.locationOfMapSet = [](const FixedName&) { return 3; };
        blocks.setHooks(hooks);
        ASSERT_EQ(0, blocks.requestMapSet(N("mset_a")));
        EXPECT_TRUE(blocks.isBlockLoaded(18));
        // requestMapSet returned with the block loaded and no request open, so it saw the
        // animation build through by itself.
        EXPECT_EQ(0u, ActionLoaderBase::pendingRequestCount());
        EXPECT_EQ(1, refs(bg_, kBgPack, "s1"));
        EXPECT_NE(nullptr, bg_->findContainer(N(kBgPack), "s1"));
        EXPECT_EQ(0, refs(bg_, "0000003_0000000", "s1"));  // block 0 has no pack file
        EXPECT_EQ(1u, bg_->containerCount());
        blocks.unloadAll();
        EXPECT_EQ(0, refs(bg_, kBgPack, "s1"));
        EXPECT_EQ(nullptr, bg_->findContainer(N(kBgPack), "s1"));
    }
}

TEST_F(ActionLoading, TheAnimationTableAnswersByNameValueAndIndex) {
    bg_ = new BgAnimLoader();
    std::vector<std::uint8_t> table;
    // "door" is in the table twice, at index 0 and index 2, which the search by index below
    // depends on.
    for (const auto& r : {animRecord("door", 0x01020304, "open"), animRecord("fan", 7, "spin"),
                          animRecord("door", 9, "shut"), animRecord("abcdefghijklmnop", 5, "long")})
        table.insert(table.end(), r.begin(), r.end());
    bg_->setAnimTable(table.data(), std::uint32_t(table.size()));
    EXPECT_EQ(4u, bg_->animCount());
    // The four bytes of the value differ, so reading them in the wrong order would give another
    // number.
    EXPECT_EQ(0x01020304, bg_->findAnimValue("door", "open"));
    EXPECT_EQ(9, bg_->findAnimValue("door", "shut"));
    // Both names have to match in the same record: "spin" exists, but it belongs to "fan".
    EXPECT_EQ(-1, bg_->findAnimValue("door", "spin"));
    EXPECT_EQ(5, bg_->findAnimValue("abcdefghijklmno", "long"));  // 15 characters kept
    // The search starts at the given index and writes back where it stopped. From 1 it passes
    // "fan" and finds "door" at 2. From 3 there is no further "door", so it answers -1 and leaves
    // the index at 4, the number of records.
    std::uint32_t index = 1;
    EXPECT_EQ(9, bg_->findAnimValueFrom("door", &index));
    EXPECT_EQ(2u, index);
    EXPECT_EQ(9, bg_->findAnimValueFrom("door", &index));  // the same until the caller steps on
    ++index;
    EXPECT_EQ(-1, bg_->findAnimValueFrom("door", &index));
    EXPECT_EQ(4u, index);
    EXPECT_STREQ("shut", bg_->findAnimName("door", 9));
    // The value has to match as well as the name. Without a match the answer is null and not an
    // empty string.
    EXPECT_EQ(nullptr, bg_->findAnimName("door", 8));
    bg_->setAnimTable(nullptr, 0);
    EXPECT_EQ(0u, bg_->animCount());
    EXPECT_EQ(-1, bg_->findAnimValue("door", "open"));
}

TEST_F(ActionLoading, AnAnimationTableOfAPartRecordStops) {
    bg_ = new BgAnimLoader();
    std::vector<std::uint8_t> table = animRecord("door", 1, "open");
    // Makes 37 bytes, one more than a whole record.
    table.push_back(0);
    // The death test runs the call in a child process, so the stop does not end this one and
    // TearDown still runs its checks.
    EXPECT_DEATH(bg_->setAnimTable(table.data(), std::uint32_t(table.size())), "not a multiple of 36");
}

}  // namespace
