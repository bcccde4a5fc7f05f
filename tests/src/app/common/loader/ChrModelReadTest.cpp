// The game's character model read over a live file controller: "trb" files and "dds" texture
// streams from an archive into movable blocks, node builds stepped on the (here absent) main
// thread, the texture binding, the budgets, and every failure giving its blocks back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include "../io/IoFixture.h"
#include "FakeMovableSpace.h"

using namespace vireo::loader;
using vireo::loader::test::FakeMovableSpace;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

// Loads character models through ChrLoader from a small archive of byte-filled files and checks
// what is built, counted, charged and given back. The fixture installs a fake heap, a budget
// checker, a graph double and an upload callback before it creates the loader, since loadModel
// works through them. Hooks and node destructors leave their traces in file-level variables, which
// SetUp resets. A test then loads, looks at the entry, the reference count, the charges and the
// live blocks, and unloads until these are back at zero.
const Varn::Kiva::Engine::Memory::AllocTag kTag = Varn::Kiva::Engine::Memory::MakeTag("Test.ChrModel");
constexpr std::int32_t kCategory = 6;

FixedName N(const char* text) { return FixedName::fromText(text); }

// The number tells apart files that share a model and a type, as the three "vfx" files of m005 do.
std::uint64_t modelId(const char* model, std::uint32_t number, const char* type) {
    return FileIdProbe::makeFileId(0, N(model), number, type);
}

// Filled by the destructor of ModelNode, so a name appears here only when the last reference to
// its node has gone.
std::vector<std::string> gDestroyed;
std::map<std::string, std::vector<std::uint8_t>> gUploads;  // txb node name -> bytes
int gUploadCount = 0;
// Number of checks that the device still answers as busy. The hook lowers it on each check, also
// below zero, so SetUp and the tests set it afresh.
int gBusyLeft = 0;
int gBusyCalls = 0;
int gWaits = 0;

class ModelNode : public SG::DefaultResourceNode {
public:
    explicit ModelNode(std::string name) : name_(std::move(name)) {}
    ~ModelNode() override { gDestroyed.push_back(name_); }

private:
    std::string name_;
};

// Finishes a node after stepsPerNode steps (one step per post), or fails it; every node has
// one "txb" child that the texture binding reaches.
class GraphDouble : public IResourceGraphBuild {
public:
    // Restarts the countdown, so that a second build takes its full number of steps as well.
    std::int32_t beginAsyncBuild(const char* shortName) override {
        begun.push_back(shortName);
        stepsLeft = stepsPerNode;
        return 1;
    }
    StepResult stepAsyncBuild(void* target, std::int32_t, const char* shortName, const char*, void* data,
                              const std::uintptr_t arguments[5]) override {
        ++steps;
        // Fails before anything is recorded or allocated, so a failed build leaves no node and no
        // entry in gDestroyed.
        if (fail || !data) return kFailed;
        // The data is the handle of a movable block, not the bytes. The address is therefore asked
        // for in this step and not kept for the next.
        auto* body = static_cast<Alt::IHandle*>(data);
        const auto* bytes = static_cast<const std::uint8_t*>(body->GetAddress());
        // Copied again in each step, so the map holds what the last step saw.
        bodies[shortName] = std::vector<std::uint8_t>(bytes, bytes + body->GetSize());
        streams[shortName] = arguments[3] != 0;
        // With stepsPerNode at 4, three steps answer kStillLoading and the fourth goes on to
        // create the node; with 1 the first step creates it.
        if (--stepsLeft > 0) return kStillLoading;
        auto* node = new (kTag) ModelNode(shortName);
        auto* txb = new (kTag) SG::DefaultResourceNode;
        // The build name "c_c001" gives the child "tc_c001", which is the key the upload callback
        // stores the texture's bytes under.
        txb->SetResourceId(N((std::string("t") + shortName).c_str()));
        txb->SetResourceType(SG::MakeTypeCode("txb"));
        node->AddChild(txb);
        // The reference taken here keeps the node alive after the build. The loader drops it at
        // the last unload, and then the destructor notes the name.
        node->AddRef();
        static_cast<ModelInitTarget*>(target)->node = node;
        return kCreated;
    }
    void endAsyncBuild(std::int32_t) override {}

    std::vector<std::string> begun;
    std::map<std::string, std::vector<std::uint8_t>> bodies;
    std::map<std::string, bool> streams;
    std::int32_t stepsPerNode = 1;
    std::int32_t stepsLeft = 0;
    std::int32_t steps = 0;
    bool fail = false;
};

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class ChrModelReads : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        createLoaderRecordPools();
        // Tests count lines of the log, so logging is switched on here; its former state is kept
        // for TearDown.
        logWasOn_ = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        Alt::SetResourceSeparateHeap(&space_);
        setLoaderMemoryChecker(&checker_);
        setResourceGraphBuild(&graph_);
        slice_ = getModelInitTimeSlice();
        // With a slice of zero the time is used up after a single step, so a build of four steps
        // takes four posts. The slow build case counts on this.
        setModelInitTimeSlice(0);
        // The lambda captures nothing and reports through the file-level variables. It copies the
        // bytes, so they can still be compared after the loader has released its blocks.
        setTxbUpload([](SG::ResourceNode* node, const void* data, std::uint32_t size) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            gUploads[node->GetResourceId().c_str()] = std::vector<std::uint8_t>(bytes, bytes + size);
            ++gUploadCount;
        });
        gDestroyed.clear();
        gUploads.clear();
        gUploadCount = gBusyLeft = gBusyCalls = gWaits = 0;
        std::vector<vireo::pack::PackEntry> entries;
        auto add = [&](std::uint64_t id, std::vector<std::uint8_t> bytes) {
            entries.push_back(vireo::io::test::entry(id, std::move(bytes), false, "chr/" + std::to_string(entries.size())));
        };
        // Files of different models carry different fill bytes and mostly different sizes, so a
        // wrong file shows up in the copied bodies or in the charge.
        add(modelId("c001", 0, "trb"), std::vector<std::uint8_t>(200, 0x5a));
        add(modelId("c001", 0, "dds"), std::vector<std::uint8_t>(300, 0x33));
        add(modelId("c002", 0, "trb"), std::vector<std::uint8_t>(64, 0x11));
        add(modelId("c003", 0, "dds"), std::vector<std::uint8_t>(256, 0x44));  // a texture, no "trb"
        // Sixteen characters fill a name completely. The id made here has to equal the one the
        // loader makes from the unterminated name in the full-length test.
        add(modelId("c004efghijklmnop", 0, "trb"), std::vector<std::uint8_t>(32, 0x22));
        add(modelId("m005", 0, "trb"), std::vector<std::uint8_t>(64, 0x55));
        // Effect 1 is present too, so its absence from the log later comes from the clear bit and
        // not from a missing file.
        for (std::uint32_t i = 0; i < 3; ++i) add(modelId("m005", i, "vfx"), std::vector<std::uint8_t>(48, 0x01));
        // A fatal failure here leaves SetUp with loader_ still null, which the delete in TearDown
        // accepts.
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(entries), 0, "sys/chr_img.bin"));
        // Created without a loader manager: the tests call the loader directly and look at the
        // results as soon as the call returns.
        loader_ = new ChrLoader(nullptr);
        ChrLoaderHooks hooks;
        hooks.readModel = &readChrModel;
        hooks.waitFrameInterval = [] { ++gWaits; };
        hooks.renderDeviceBusy = [] {
            ++gBusyCalls;
            // The old value is compared before it is lowered: starting from 2 the answers are
            // busy, busy, free, and the variable ends at -1.
            return gBusyLeft-- > 0;
        };
        loader_->setHooks(hooks);
    }
    void TearDown() override {
        // The loader goes first, while the heap, the checker and the graph double it works with
        // are still installed.
        delete loader_;
        setTxbUpload(nullptr);
        setModelInitTimeSlice(slice_);
        setResourceGraphBuild(nullptr);
        setLoaderMemoryChecker(nullptr);
        Alt::SetResourceSeparateHeap(nullptr);
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn_);
        ControllerFixture::TearDown();
    }
    // Reads the reference count, which is kept apart from the entry table: after a failed read it
    // is 1 although entryOf finds nothing.
    std::int32_t modelCount(const char* model) {
        loader_->modelRefs().lock();
        const std::int32_t n = loader_->modelRefs().getReferenceCount(N(model), nullptr);
        loader_->modelRefs().unlock();
        return n;
    }
    // The lock covers the lookup only. The returned pointer is good until the test unloads the
    // model.
    LoaderEntry* entryOf(const char* model) {
        vireo::ThreadUtil::MutexExLock hold(loader_->lock());
        return loader_->findEntry(N(model), 0);
    }

    FakeMovableSpace space_{8 << 20};
    vireo::AppGameMemoryStateChecker checker_;
    GraphDouble graph_;
    ChrLoader* loader_ = nullptr;
    std::uint32_t slice_ = 0;
    bool logWasOn_ = false;
};

}  // namespace

TEST_F(ChrModelReads, AModelIsReadBuiltBoundAndCountedThenReleasedByItsLastUser) {
    // Without a valid id the model could not be in the archive, and the checks below would fail
    // for a misleading reason.
    ASSERT_NE(kNoFileId, modelId("c001", 0, "trb"));
    gBusyLeft = 2;  // the device is busy for two checks before the binding
    loader_->loadModel(N("c001"), 0, nullptr, kCategory);
    LoaderEntry* e = entryOf("c001");
    ASSERT_NE(nullptr, e);
    ASSERT_NE(nullptr, e->node);
    EXPECT_EQ(e->node, loader_->findModel(N("c001")));
    EXPECT_EQ(std::vector<std::string>{"c_c001"}, graph_.begun);
    EXPECT_EQ(std::vector<std::uint8_t>(200, 0x5a), graph_.bodies["c_c001"]);  // built from part 0
    EXPECT_TRUE(graph_.streams["c_c001"]);                                       // with the stream as option
    ASSERT_NE(nullptr, e->parts[0]);
    EXPECT_EQ(200, e->partSizes[0]);
    ASSERT_NE(nullptr, e->parts[kVideoPart]);
    // Two steps would hold only 256 bytes, so the stream takes three, 3 * 128 = 384. The budget is
    // charged with the rounded size, as checked below.
    EXPECT_EQ(384, e->partSizes[kVideoPart]);  // 300 bytes in 128-byte steps
    EXPECT_EQ(nullptr, e->data);
    EXPECT_EQ(N("c001"), e->name);
    // The binding waited out the busy device and ran once, with the texture's bytes.
    EXPECT_EQ(3, gBusyCalls);
    EXPECT_EQ(1, gUploadCount);
    // The lookup by key adds an empty vector if nothing was uploaded under this name; the size
    // check on the next line catches that.
    const std::vector<std::uint8_t>& uploaded = gUploads["tc_c001"];
    // Fatal, because the comparison below reads up to begin() + 300. More than 300 bytes are
    // accepted, as the block is rounded up.
    ASSERT_GE(uploaded.size(), 300u);
    EXPECT_EQ(std::vector<std::uint8_t>(300, 0x33), std::vector<std::uint8_t>(uploaded.begin(), uploaded.begin() + 300));
    EXPECT_EQ(200, checker_.getMainCurrent(kCategory));
    EXPECT_EQ(384, checker_.getVideoCurrent(kCategory));
    // One block for the 200 bytes of the "trb" file and one for the texture stream.
    EXPECT_EQ(2u, space_.liveCount());

    // Loaded again: nothing is read, the count rises.
    loader_->loadModel(N("c001"), 0, nullptr, kCategory);
    EXPECT_EQ(1u, graph_.begun.size());
    EXPECT_EQ(2, modelCount("c001"));
    EXPECT_EQ(200, checker_.getMainCurrent(kCategory));
    // The first unload only lowers the count; the last releases node, blocks and entry.
    loader_->unloadModel(N("c001"), 0, nullptr, kCategory);
    EXPECT_EQ(1, modelCount("c001"));
    EXPECT_NE(nullptr, loader_->findModel(N("c001")));
    EXPECT_TRUE(gDestroyed.empty());
    loader_->unloadModel(N("c001"), 0, nullptr, kCategory);
    // The pointer e is stale after the last unload, so the entry is looked up again by name.
    EXPECT_EQ(nullptr, entryOf("c001"));
    EXPECT_EQ(std::vector<std::string>{"c_c001"}, gDestroyed);
    EXPECT_EQ(0u, loader_->inUseCount());
    EXPECT_EQ(0, checker_.getMainCurrent(kCategory));
    EXPECT_EQ(0, checker_.getVideoCurrent(kCategory));
    EXPECT_EQ(0u, space_.liveCount());
}

// Runs the failure cases on one loader in turn. Each case has to end with empty counts, charges
// and blocks, otherwise the next one starts from leftovers.
TEST_F(ChrModelReads, FailedReadsAndBuildsGiveTheirBlocksBack) {
    plat::os::testing::DebugOutputCapture capture;
    struct Case {
        const char* name;
        const char* model;
        std::int32_t stepsPerNode;
        bool fail;
        bool fullTable;
        bool entryKept;  // counted as loaded in the table
        bool node;
        // How often the initializer was posted, taken from the log lines that name the model's
        // build.
        std::int32_t posts;
    } cases[] = {
        // No "trb": the texture stream, its charge and the entry go back; the count stays.
        {"missing trb", "c003", 1, false, false, false, false, 0},
        {"missing files", "c099", 1, false, false, false, false, 0},
        // No free entry: nothing is read.
        {"full table", "c002", 1, false, true, false, false, 0},
        // A build longer than one slice is posted again each interval until it ends.
        {"slow build", "c002", 4, false, false, true, true, 4},
        // A failed build keeps the entry loaded without a node, once said.
        {"failed build", "c002", 1, true, false, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.Clear();
        // Assigned in place: the records of the last case go, while the address given to
        // setResourceGraphBuild in SetUp stays the same.
        graph_ = GraphDouble();
        graph_.stepsPerNode = c.stepsPerNode;
        graph_.fail = c.fail;
        std::vector<LoaderEntry*> held;
        if (c.fullTable) {
            // Takes entries until none is left. The lock ends with this block, before loadModel
            // needs the table.
            vireo::ThreadUtil::MutexExLock hold(loader_->lock());
            while (LoaderEntry* e = loader_->acquireEntry()) held.push_back(e);
        }
        loader_->loadModel(N(c.model), 0, nullptr, kCategory);
        const std::string log = capture.Text();
        // A load counts even when it fails, which is why each case below is unloaded in the same
        // way.
        EXPECT_EQ(1, modelCount(c.model));
        EXPECT_EQ(std::size_t(c.posts), countOf(log, std::string("delegateFuncModelAsyncInitializer c_") + c.model));
        LoaderEntry* e = entryOf(c.model);
        EXPECT_EQ(c.entryKept, e != nullptr);
        EXPECT_EQ(c.node, loader_->findModel(N(c.model)) != nullptr);
        EXPECT_EQ(c.fail ? 1u : 0u, countOf(log, "failed; the model stays loaded without a node"));
        // The failed build keeps its main block: the 64 bytes of the "trb" file of c002 stay
        // charged until the unload.
        if (c.fail) {
            ASSERT_NE(nullptr, e);
            EXPECT_EQ(64, e->partSizes[0]);
            EXPECT_EQ(64, checker_.getMainCurrent(kCategory));
        }
        // Zero in each case: c002 and c099 have no texture, and the stream of c003 was given back
        // when its "trb" was not found.
        EXPECT_EQ(0, checker_.getVideoCurrent(kCategory));
        // Left out for the full table, where the entries held by the test itself are still in use.
        if (!c.entryKept && !c.fullTable) {
            EXPECT_EQ(0u, loader_->inUseCount());
        }
        {
            vireo::ThreadUtil::MutexExLock hold(loader_->lock());
            // Returned before the unload, so that the count of used entries below can reach zero;
            // in the other cases the list is empty.
            for (LoaderEntry* h : held) loader_->releaseEntry(h);
        }
        loader_->unloadModel(N(c.model), 0, nullptr, kCategory);
        EXPECT_EQ(0, modelCount(c.model));
        EXPECT_EQ(nullptr, entryOf(c.model));
        EXPECT_EQ(0u, loader_->inUseCount());
        EXPECT_EQ(0, checker_.getMainCurrent(kCategory));
        EXPECT_EQ(0, checker_.getVideoCurrent(kCategory));
        EXPECT_EQ(0u, space_.liveCount());
    }
    // The slow build ended with a node that went with the unload.
    EXPECT_EQ(std::vector<std::string>{"c_c002"}, gDestroyed);
}

TEST_F(ChrModelReads, TheSpareModelAndAFullLengthNameReadIntoTheirEntries) {
    // A 16-byte name has no terminator: its build name is cut to fit.
    FixedName full;
    std::memcpy(full.chars, "c004efghijklmnop", 16);
    loader_->loadModel(full, 0, nullptr, kCategory);
    ASSERT_EQ(1u, graph_.begun.size());
    // "c_" and the first 13 characters of the name make 15, which leaves one byte of 16 for the
    // terminator.
    EXPECT_EQ("c_c004efghijklm", graph_.begun[0]);
    EXPECT_NE(nullptr, loader_->findModel(full));
    loader_->unloadModel(full, 0, nullptr, kCategory);

    loader_->loadSpareModel(N("c001"));
    ASSERT_NE(nullptr, loader_->getSpareModelNode());
    EXPECT_EQ(0u, loader_->inUseCount());  // the spare lives outside the table
    // The spare model is charged to a category of its own, with the 200 bytes of the "trb" file of
    // c001.
    EXPECT_EQ(200, checker_.getMainCurrent(kChrCategorySpare));
    loader_->unloadSpareModel();
    EXPECT_EQ(nullptr, loader_->getSpareModelNode());
    EXPECT_EQ(0, checker_.getMainCurrent(kChrCategorySpare));
    EXPECT_EQ(0, checker_.getVideoCurrent(kChrCategorySpare));
    EXPECT_EQ(0u, space_.liveCount());
}

// Bit n of the effect mask asks for pack n of the model, so 0b101 asks for m005_0 and m005_2 and
// leaves out m005_1.
TEST_F(ChrModelReads, EachEffectBitAsksForItsPackUnlessTheEntryWasGiven) {
    vireo::main::initScriptTaskIds(0);
    EffectLoaderServices effectServices;
    effectServices.effectsEnabled = [] { return true; };
    setEffectLoaderServices(effectServices);
    auto* effects = new EffectLoader();
    auto* manager = new AsyncLoaderManager;
    AsyncLoadServices services;
    services.effectLoader = effects;
    manager->setServices(services);
    // The fixture's loader has no manager and so no way to the effect loader. It is replaced, and
    // the new one needs its hooks set again.
    delete loader_;
    loader_ = new ChrLoader(manager);
    ChrLoaderHooks hooks;
    hooks.readModel = &readChrModel;
    loader_->setHooks(hooks);
    plat::os::testing::DebugOutputCapture capture;
    // The packs' files hold no package: each pack asked for reports itself damaged.
    loader_->loadModel(N("m005"), 0b101, nullptr, kCategory);
    std::string log = capture.Text();
    EXPECT_EQ(1u, countOf(log, "[EffectLoader] m005_0: the pack is damaged")) << log;
    EXPECT_EQ(0u, countOf(log, "[EffectLoader] m005_1:"));
    EXPECT_EQ(1u, countOf(log, "[EffectLoader] m005_2: the pack is damaged"));
    loader_->unloadModel(N("m005"), 0b101, nullptr, kCategory);
    capture.Clear();
    // With an entry handed in by the caller the same mask asks for no pack, so the log stays free
    // of effect lines.
    LoaderEntry given = {};
    loader_->loadModel(N("m005"), 0b101, &given, kCategory);
    EXPECT_EQ(0u, countOf(capture.Text(), "[EffectLoader]"));
    loader_->unloadModel(N("m005"), 0b101, &given, kCategory);
    // Taken down from user to used: the loader holds the manager, and the manager's services hold
    // the effect loader.
    delete loader_;
    loader_ = nullptr;
    delete manager;
    delete effects;
    setEffectLoaderServices(EffectLoaderServices{});
    vireo::main::testing::resetScriptTaskIds();
    loader_ = new ChrLoader(nullptr);
}
