/*
 * Checks the loader's entry table, what unloading an entry gives back, the batching of handle
 * releases, and model builds that are stepped over several calls. The fixture installs a main
 * queue and a memory checker as global loader state; tests that need a graph build, a time slice
 * or an upload callback set and clear those themselves. Two counters carry many of the checks: the
 * live handles of the fake space show what was freed, and the main-thread call count shows how
 * many trips that took.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

#include "FakeMovableSpace.h"

using namespace vireo::loader;
using vireo::loader::test::FakeMovableSpace;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph::Resource;

namespace {

FixedName N(const char* text) {
    return FixedName::fromText(text);
}

// Four slots, so a test can fill the table by hand. load always fails with -1; entries come from
// add() instead.
class SmallLoader : public LoaderBase<void*, 4, LoaderFileMemoryAllocatorNoneResource> {
public:
    std::int32_t load(const FixedName&) override { return -1; }
};

const Varn::Kiva::Engine::Memory::AllocTag kTag = Varn::Kiva::Engine::Memory::MakeTag("Test.Node");

// Global because the node no longer exists when the test asks; SetUp resets it.
bool gDestroyed = false;
class ProbeNode : public SG::DefaultResourceNode {
public:
    ~ProbeNode() override { gDestroyed = true; }
};

class LoaderBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In this style the child process of a death test runs the test again from its start,
        // instead of carrying on from a fork of a process that may have threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        vireo::ThreadUtil::initialize();
        queue_ = new vireo::DelegateQueue(nullptr, 0x1000);
        queue_->setAlive(true);
        setLoaderMainQueue(queue_);
        setLoaderMemoryChecker(&checker_);
        gDestroyed = false;
    }
    void TearDown() override {
        // The globals are cleared before the queue is deleted, so the loader never holds a pointer
        // to a freed queue.
        setLoaderMainQueue(nullptr);
        setLoaderMemoryChecker(nullptr);
        delete queue_;
    }
    std::uint32_t mainRuns() const { return vireo::loader::testing::mainThreadCallCount(); }

    // Claims a slot without going through load and fills in just the key; node, parts and data are
    // up to the test. Gives null when the table is full.
    LoaderEntry* add(SmallLoader& l, const char* name, std::int32_t kind) {
        LoaderEntry* e = l.acquireEntry();
        if (e) {
            e->name = N(name);
            e->kind = kind;
        }
        return e;
    }

    vireo::DelegateQueue* queue_ = nullptr;
    vireo::AppGameMemoryStateChecker checker_;
    FakeMovableSpace space_{1 << 20};
};

}  // namespace

TEST_F(LoaderBaseTest, TableEdges) {
    SmallLoader l;
    LoaderEntry* out[4];
    EXPECT_EQ(0, l.listEntries(out, 4));
    LoaderEntry* a = add(l, "a", 0);
    add(l, "b", 1);
    // The array needs one element more than there are entries: two entries fail with room for 2
    // and succeed with room for 3.
    EXPECT_EQ(-1, l.listEntries(out, 2));
    EXPECT_EQ(2, l.listEntries(out, 3));
    EXPECT_EQ(a, out[0]);
    EXPECT_EQ(-1, a->extra[0]);
    EXPECT_EQ(-1, a->extra[1]);
    add(l, "c", 0);
    add(l, "d", 0);
    EXPECT_EQ(nullptr, l.acquireEntry());
    EXPECT_EQ(4u, l.inUseCount());
    // Neither an entry from outside the table nor null changes the count.
    LoaderEntry foreign{};
    l.releaseEntry(&foreign);
    l.releaseEntry(nullptr);
    EXPECT_EQ(4u, l.inUseCount());
    // Name and kind together are the key.
    EXPECT_EQ(nullptr, l.findEntry(N("b"), 0));
    EXPECT_NE(nullptr, l.findEntry(N("b"), 1));
    // loaderWord survives the release of its slot: the freed slot is the next one handed out, and
    // it still holds 77.
    a->loaderWord = 77;
    l.unload(N("a"), 0);
    LoaderEntry* again = l.acquireEntry();
    EXPECT_EQ(a, again);
    EXPECT_EQ(77u, again->loaderWord);
    l.unloadAll();
    EXPECT_EQ(0u, l.inUseCount());
}

TEST_F(LoaderBaseTest, AnEntryWithoutNodeOrPartsSkipsTheMainThread) {
    SmallLoader l;
    LoaderEntry* e = add(l, "plain", 0);
    e->data = ::operator new(32);
    const std::uint32_t before = mainRuns();
    l.unload(N("plain"), 0);
    EXPECT_EQ(before, mainRuns());
    LoaderEntry* withPart = add(l, "part", 0);
    // Slots 0 to 2 stay empty, so unload must look past empty slots to find this part. Freeing it
    // takes one main-thread call.
    withPart->parts[3] = space_.AllocateHandle(64, 128, "p");
    l.unload(N("part"), 0);
    EXPECT_EQ(before + 1, mainRuns());
    EXPECT_EQ(0u, space_.liveCount());
    EXPECT_EQ(0u, l.inUseCount());
}

TEST_F(LoaderBaseTest, PartsWithoutANodeGiveTheirBlocksAndBudgetBack) {
    SmallLoader l;
    LoaderEntry* e = add(l, "parts", 2);
    e->parts[0] = space_.AllocateHandle(1000, 128, "main");
    e->parts[1] = space_.AllocateHandle(2000, 128, "video");
    e->data = e->parts[0]->GetAddress();  // points into part 0: never freed as data
    // The sizes must equal what is booked with the checker below, since unload gives back these
    // amounts: 1,000 of part 0 from main memory and 2,000 of part 1 from video memory, leaving
    // both at 0.
    e->partSizes[0] = 1000;
    e->partSizes[1] = 2000;
    checker_.addMainMemory(0, 1000);
    checker_.addVideoMemory(0, 2000);
    l.unload(N("parts"), 2);
    EXPECT_EQ(0u, space_.liveCount());
    EXPECT_EQ(0, checker_.getMainCurrent(0));
    EXPECT_EQ(0, checker_.getVideoCurrent(0));
    EXPECT_EQ(0u, l.inUseCount());
}

TEST_F(LoaderBaseTest, ANodeHeldOnlyByTheTableIsDestroyed) {
    SmallLoader l;
    LoaderEntry* e = add(l, "node", 0);
    e->node = new (kTag) ProbeNode;
    // This is the table's own reference. unload drops it, and as it is the last one the node is
    // destroyed.
    e->node->AddRef();
    l.unload(N("node"), 0);
    EXPECT_TRUE(gDestroyed);
}

TEST_F(LoaderBaseTest, ANodeStillHeldElsewhereStops) {
    SmallLoader l;
    LoaderEntry* e = add(l, "held", 0);
    auto* node = new (kTag) ProbeNode;
    node->SetResourceId(N("held_node"));
    node->SetResourceType(SG::MakeTypeCode("txb"));
    // Two references: one for the table, one for the outside holder that the message counts as "1
    // others".
    node->AddRef();
    node->AddRef();
    e->node = node;
    // The unload dies in a child process, so here the entry is still listed and the node keeps
    // both references. After the Release below, the same unload succeeds.
    EXPECT_DEATH(l.unload(N("held"), 0), "held_node \\(txb\\) unloaded while 1 others hold it");
    node->Release();
    l.unload(N("held"), 0);
    EXPECT_TRUE(gDestroyed);
}

TEST_F(LoaderBaseTest, HandleBatchFlushesEvery64AndAtTheOutermostEnd) {
    std::vector<MovableHandle*> handles;
    // One handle more than the 64 a batch holds before it flushes.
    for (int i = 0; i < 65; ++i) handles.push_back(space_.AllocateHandle(16, 128, "h"));
    // Outside a batch: freed at once.
    HandleReleaseBatch::release(handles[64]);
    EXPECT_EQ(64u, space_.liveCount());
    handles.pop_back();
    // Replaces the handle just freed, so 65 are live again.
    handles.push_back(space_.AllocateHandle(16, 128, "h"));

    HandleReleaseBatch::beginBatch();
    // A second, nested batch; its end must not flush.
    HandleReleaseBatch::beginBatch();
    const std::uint32_t before = mainRuns();
    for (int i = 0; i < 64; ++i) HandleReleaseBatch::release(handles[i]);
    EXPECT_EQ(65u, space_.liveCount());
    EXPECT_EQ(before, mainRuns());
    // The flush comes when the 65th handle arrives, not when the 64th is stored: the 64 waiting
    // are freed in one main-thread call, and this one stays pending.
    HandleReleaseBatch::release(handles[64]);
    EXPECT_EQ(1u, space_.liveCount());
    EXPECT_EQ(before + 1, mainRuns());
    EXPECT_EQ(1u, HandleReleaseBatch::pendingCount());
    HandleReleaseBatch::endBatch();
    EXPECT_EQ(1u, space_.liveCount());
    // The outermost end frees the one left over, which makes two main-thread calls for 65 handles.
    HandleReleaseBatch::endBatch();
    EXPECT_EQ(0u, space_.liveCount());
    EXPECT_EQ(before + 2, mainRuns());
    EXPECT_EQ(0u, HandleReleaseBatch::depth());
    EXPECT_EQ(0u, HandleReleaseBatch::pendingCount());
}

namespace {

// A graph build that answers from a script, one result per step from the front, and "still
// loading" once the script is empty. It records the names begun, the indices ended and the option
// passed, so a test can follow the initialiser's calls.
class GraphDouble : public IResourceGraphBuild {
public:
    std::int32_t beginAsyncBuild(const char* shortName) override {
        begun.push_back(shortName);
        // A fixed index, so that a test can see the same 5 come back in endAsyncBuild.
        return 5;
    }
    StepResult stepAsyncBuild(void* target, std::int32_t index, const char* shortName, const char* fullName,
                              void*, const std::uintptr_t arguments[5]) override {
        ++steps;
        lastOption = arguments[3];
        // Each step uses up time on the manual clock, as the initialiser works under a time slice.
        if (clock) clock->AdvanceMicroseconds(stepCost);
        const StepResult r = script.empty() ? kStillLoading : script.front();
        if (!script.empty()) script.erase(script.begin());
        if (r == kCreated) {
            node = new (kTag) SG::DefaultResourceNode;
            // This reference belongs to the target, so the test releases target.node itself.
            node->AddRef();
            static_cast<ModelInitTarget*>(target)->node = node;
        }
        return r;
    }
    void endAsyncBuild(std::int32_t index) override { ended.push_back(index); }

    std::vector<StepResult> script;
    std::vector<std::string> begun;
    std::vector<std::int32_t> ended;
    int steps = 0;
    std::uintptr_t lastOption = 0;
    SG::ResourceNode* node = nullptr;
    plat::os::testing::ManualClock* clock = nullptr;
    std::uint64_t stepCost = 0;
};

}  // namespace

TEST_F(LoaderBaseTest, ModelInitialiserFollowsTheGraphsAnswers) {
    plat::os::testing::ManualClock clock;
    GraphDouble graph;
    graph.clock = &clock;
    graph.stepCost = 1000;
    setResourceGraphBuild(&graph);
    setModelInitTimeSlice(20000);
    ModelInitTarget target{};
    // The same state goes into all three calls below and carries the build from one to the next; a
    // fresh one would begin a new build.
    ModelAsyncInitState state{};
    int option = 0;
    state.option = &option;
    const char* name = "bg/loc001/m001_block_0042";
    graph.script = {IResourceGraphBuild::kStillLoading, IResourceGraphBuild::kStillLoading,
                    IResourceGraphBuild::kCreated};

    delegateFuncModelAsyncInitializer(&target, name, &state);
    EXPECT_EQ(0, state.result);
    // Still 1 after the first call, although a step has run; the second call clears it.
    EXPECT_EQ(1, state.notStarted);
    EXPECT_EQ(1, graph.steps);  // "still loading" leaves the loop
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&option), graph.lastOption);
    delegateFuncModelAsyncInitializer(&target, name, &state);
    EXPECT_EQ(0, state.notStarted);
    delegateFuncModelAsyncInitializer(&target, name, &state);
    EXPECT_EQ(1, state.result);
    // Three calls, yet one begin and one end. The build's name is the part after the last slash of
    // the path.
    EXPECT_EQ(std::vector<std::string>{"m001_block_0042"}, graph.begun);
    EXPECT_EQ(std::vector<std::int32_t>{5}, graph.ended);
    ASSERT_EQ(graph.node, target.node);
    EXPECT_EQ(N("m001_block_0042"), target.node->GetResourceId());
    target.node->Release();

    // A failed build ends with -1; a node name replaces the id.
    ModelAsyncInitState failed{};
    // With optionOff set, the graph gets 0 in place of the option pointer.
    failed.optionOff = 1;
    graph.script = {IResourceGraphBuild::kFailed};
    delegateFuncModelAsyncInitializer(&target, "short", &failed);
    EXPECT_EQ(-1, failed.result);
    EXPECT_EQ(0u, graph.lastOption);
    ModelAsyncInitState named{};
    named.nodeName = N("renamed_model");
    graph.script = {IResourceGraphBuild::kCreated};
    delegateFuncModelAsyncInitializer(&target, "short", &named);
    EXPECT_EQ(N("renamed_model"), target.node->GetResourceId());
    target.node->Release();
    // graph is a local of this test, so the global pointer to it has to go before the test
    // returns.
    setResourceGraphBuild(nullptr);
    setModelInitTimeSlice(0);
}

// The delegate over the world's own resource scene graph: an empty block becomes a root below
// the graph's root under the short name; a block without the magic fails the build.
TEST_F(LoaderBaseTest, ModelInitialiserStepsTheResourceSceneGraph) {
    namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
    auto* graph = new SO::ResourceSceneGraph();
    SceneGraphBuild build(graph);
    setResourceGraphBuild(&build);
    setModelInitTimeSlice(20000);

    ModelInitTarget target{};
    ModelAsyncInitState state{};
    // One call is enough here: there is no data to wait for, and the result is already 1.
    delegateFuncModelAsyncInitializer(&target, "bg/loc001/m001_block_0042", &state);
    EXPECT_EQ(1, state.result);
    ASSERT_NE(nullptr, target.node);
    EXPECT_EQ(N("m001_block_0042"), target.node->GetResourceId());
    // The lookup takes the full path, although the node's id is just the short name.
    EXPECT_EQ(target.node, graph->FindChild("bg/loc001/m001_block_0042", nullptr));

    alignas(16) static unsigned char foreign[16] = {'X', 'R', 'K', 'T', 'p', 'h', 'b', 0};
    Varn::Kiva::Engine::Memory::Alternative::Handle handle(foreign, sizeof foreign);
    ModelInitTarget bad{};
    bad.creationData = &handle;
    ModelAsyncInitState failed{};
    delegateFuncModelAsyncInitializer(&bad, "broken", &failed);
    EXPECT_EQ(-1, failed.result);
    EXPECT_EQ(nullptr, bad.node);

    // The global is cleared first, because build works on the graph deleted below.
    setResourceGraphBuild(nullptr);
    setModelInitTimeSlice(0);
    delete graph;
    SG::DestroyResourceFactorySet();
}

// The request a build registers is the short name in a 16-byte record: a short name is not
// read past its end, a long one gives its first 16 bytes.
TEST_F(LoaderBaseTest, AnAsyncBuildRegistersItsNameAsASixteenByteRecord) {
    namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
    // Never passed to build, yet the jobs turn up in it, so it has to exist before the first
    // beginAsyncBuild.
    Varn::Kiva::Engine::Dw::SceneGraph::ResourceAsyncManager manager;
    auto* graph = new SO::ResourceSceneGraph();
    SceneGraphBuild build(graph);
    // A name with more bytes after its end: they must not reach the record.
    const char shortName[24] = {'m', '0', '0', '1', 0, 'X', 'X', 'X', 'X', 'X', 'X', 'X',
                                'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 0};
    const std::int32_t a = build.beginAsyncBuild(shortName);
    ASSERT_NE(nullptr, manager.GetJob(a));
    // Compared as 16 counted bytes, so the zeros after "m001" are checked too and no terminator is
    // needed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(manager.GetJob(a)->request), 16), std::string("m001", 4) + std::string(12, '\0'));
    const std::int32_t b = build.beginAsyncBuild("m001_block_0042_and_more");
    ASSERT_NE(nullptr, manager.GetJob(b));
    // These 16 characters fill the record, which leaves no room for a closing zero; readers must
    // go by the length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(manager.GetJob(b)->request), 16), "m001_block_0042_");
    // A null name still registers a job, with a record of 16 zero bytes.
    const std::int32_t c = build.beginAsyncBuild(nullptr);
    ASSERT_NE(nullptr, manager.GetJob(c));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(manager.GetJob(c)->request), 16), std::string(16, '\0'));
    for (const std::int32_t index : {a, b, c}) build.endAsyncBuild(index);
    EXPECT_EQ(nullptr, manager.GetJob(a));
    delete graph;
    SG::DestroyResourceFactorySet();
}

namespace {
// Global because the upload callback captures nothing and needs a place to record its calls.
std::vector<std::string> gUploads;
}

TEST_F(LoaderBaseTest, TxbDataGoesToEveryTxbNodeInWalkOrder) {
    auto make = [](const char* id, const char* type) {
        auto* n = new (kTag) SG::DefaultResourceNode;
        n->SetResourceId(N(id));
        n->SetResourceType(SG::MakeTypeCode(type));
        return n;
    };
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SG::ResourceNode> root(make("root", "rsrt"));
    SG::ResourceNode* a = make("tex_a", "txb");
    SG::ResourceNode* b = make("mdl", "trb");
    SG::ResourceNode* c = make("tex_c", "txb");
    root->AddChild(a);
    root->AddChild(b);
    // tex_c hangs below mdl, which is not a txb node: the walk must pass over mdl itself but still
    // go into its children.
    b->AddChild(c);
    gUploads.clear();
    setTxbUpload([](SG::ResourceNode* node, const void*, std::uint32_t size) {
        gUploads.push_back(std::string(node->GetResourceId().c_str()) + ":" + std::to_string(size));
    });
    const char data[] = "pixels";
    // 6 leaves out the closing zero of "pixels". A null root or null data also returns 0 but
    // uploads nothing, so the list ends up with two calls.
    EXPECT_EQ(0, applyDataToTxbNodes(root.Get(), data, 6));
    EXPECT_EQ(0, applyDataToTxbNodes(nullptr, data, 6));
    EXPECT_EQ(0, applyDataToTxbNodes(root.Get(), nullptr, 6));
    EXPECT_EQ((std::vector<std::string>{"tex_a:6", "tex_c:6"}), gUploads);
    setTxbUpload(nullptr);
}
