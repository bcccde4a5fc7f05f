// The world's resource scene graph (headers, node creation, the asynchronous form, removal and
// searches) and the per-actor reference resource, over packages vireo-pack's writer makes.
#include <gtest/gtest.h>

#include <Kiva/Engine/Cut/Plugins/CameraResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ResourcePackageWriter.h"

namespace {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using R::ResourceNode;
using SG::ReferencePtr;

// This tag goes with each node and factory made here through new (kTag), and with the manager.
constexpr Mem::AllocTag kTag = Mem::MakeTag("Test.SceneObject");
constexpr std::uint32_t kTst = R::MakeTypeCode("tst");

FixedName N(const char* text) { return FixedName::fromText(text); }

// Copies exactly eight header bytes, so the literal must supply all eight; "VRKTTST\0" does, with
// the written zero as the eighth. The payload behind it is 0xAB filler: Block(h) is 12 bytes long,
// Block(h, 24) is 32.
std::vector<std::uint8_t> Block(const char* header8, std::size_t extra = 4) {
    std::vector<std::uint8_t> bytes(8 + extra, 0xAB);
    std::memcpy(bytes.data(), header8, 8);
    return bytes;
}

// Records what the graph hands it and makes a plain node.
struct Received {
    std::uint32_t kind = 0;
    std::string name;
    const void* data = nullptr;
    std::uint32_t size = 0;
    std::vector<std::uint8_t> bytes;
    int calls = 0;
};

class RecordingFactory final : public R::IResourceNodeFactory {
public:
    // With makes false the factory still records the call but produces no node, which lets a test
    // tell "not asked" from "asked and declined".
    explicit RecordingFactory(Received* into, bool makes = true) : into_(into), makes_(makes) {}
    void CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t* type, const char* name,
                              const void* data, std::uint32_t size, std::int32_t) override {
        ++into_->calls;
        into_->kind = *type;
        into_->name = name ? name : "";
        into_->data = data;
        into_->size = size;
        // Keeps its own copy of the bytes because the block behind data may be freed once the call
        // returns; data itself is kept only to compare addresses.
        into_->bytes.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        // Returning here leaves out as the caller passed it, so no node is reported.
        if (!makes_) return;
        auto* node = new (kTag) R::DefaultResourceNode();
        node->SetName(name);
        node->SetResourceType(*type);
        out = node;
    }
    // The graph is told that this factory works from plain memory. CreateNodeFromMemory attaches
    // no handle to the node, so a data handle found on it later was put there by the graph.
    bool TakesHandle() const override { return false; }

private:
    // Borrowed. The tests pass a local Received that is gone before TearDown destroys the factory
    // set, so nothing run at destruction may read through this pointer.
    Received* into_;
    bool makes_;
};

class ResourceSceneGraphTest : public ::testing::Test {
protected:
    // The order matters: the resource heap is in place before the manager and the graph exist, so
    // whatever they allocate from it has somewhere to come from.
    void SetUp() override {
        heap_ = Alt::createSystemHeapSpace("TestResourceHeap");
        Alt::SetResourceSeparateHeap(heap_);
        manager_.reset(new (kTag) SG::ResourceAsyncManager());
        graph_.reset(new SO::ResourceSceneGraph());
        ASSERT_NE(nullptr, graph_->GetRoot());
    }
    // Takes things down in the reverse order of use: graph, factories, manager, and the heap last,
    // since blocks and nodes may still lie in it until then. Leaving the graph and manager to the
    // unique_ptr destructors would be too late, as those run after the heap has been destroyed
    // here.
    void TearDown() override {
        graph_.reset();
        R::DestroyResourceFactorySet();
        manager_->Sweep();
        manager_.reset();
        Alt::SetResourceSeparateHeap(nullptr);
        Alt::destroyAlternativeSpace(heap_);
    }
    // The set receives a new factory that nothing in the tests deletes; it goes with
    // DestroyResourceFactorySet in TearDown. Each call reports into the Received given for that
    // kind.
    void Register(std::uint32_t kind, Received* into, bool makes = true) {
        R::GetResourceFactorySet()->RegisterFactory(kind, new (kTag) RecordingFactory(into, makes));
    }
    // Uses one text for both the resource id and the name. A null parent puts the node directly
    // under the graph's root.
    ResourceNode* Bytes(const std::vector<std::uint8_t>& bytes, const char* name = "n", ResourceNode* parent = nullptr) {
        return graph_->CreateNodeFromBytes(N(name), name, bytes.data(), std::uint32_t(bytes.size()), parent);
    }

    // Counts the blocks now allocated in the test heap. Tests compare a count taken before an
    // action with one taken after it, so blocks that other nodes hold do not disturb the result.
    std::uint32_t LiveBlocks() {
        std::uint32_t count = 0;
        Alt::IDebugSpace* view = heap_->GetDebugSpace();
        // First and Next move a cursor inside the view itself, so two walks over the same view
        // must not be nested.
        for (Alt::IDebugBlock* b = view->First(); b; b = view->Next()) ++count;
        return count;
    }

    Alt::SystemHeapSpace* heap_ = nullptr;
    std::unique_ptr<SG::ResourceAsyncManager> manager_;
    std::unique_ptr<SO::ResourceSceneGraph> graph_;
};

TEST(ResourceHeader, KindsFromTheTypeBytes) {
    // The size is given apart from the text because several headers contain zero bytes, where
    // strlen would stop early.
    struct Case {
        const char* bytes;
        std::size_t size;
        std::uint32_t kind;
    };
    // The magic must match exactly and eight bytes must be present. The type bytes are
    // lower-cased, and blanks and zeros are dropped, so "FB B" gives fbb. Characters pack with the
    // first one highest: p, h, b are 0x70, 0x68, 0x62, giving 0x706862 or 7366754. The packed kind
    // needs "res" wholly in lower or upper case; the mixed "ReS" is an ordinary kind. Four zero
    // type bytes give kind 0.
    const Case cases[] = {
        {"VRKTres ", 8, SO::kPackedKind},
        {"VRKTRES ", 8, SO::kPackedKind},
        {"VRKTRESX", 8, SO::kPackedKind},  // only bytes 4-6 decide
        {"VRKTReS\0", 8, R::MakeTypeCode("res")},
        {"VRKTFB B", 8, R::MakeTypeCode("fbb")},
        {"VRKTPHB\0", 8, 7366754u},
        {"VRKTfbib", 8, R::MakeTypeCode("fbib")},
        {"VRKT \0 a", 8, R::MakeTypeCode("a")},
        {"VRKT\0\0\0\0", 8, 0u},
        {"XRKTphb\0", 8, SO::kNoKind},
        {"VRKTphb", 7, SO::kNoKind},
        {"VRK", 3, SO::kNoKind},
        {"", 0, SO::kNoKind},
    };
    for (const Case& c : cases) EXPECT_EQ(c.kind, SO::KindFromHeader(c.bytes, c.size)) << c.bytes << " " << c.size;
    // A null pointer is turned down even when the size claims a full header.
    EXPECT_EQ(SO::kNoKind, SO::KindFromHeader(nullptr, 8));
}

TEST_F(ResourceSceneGraphTest, ConstructionMakesTheRootMarksTheSetAndRegistersTheLayoutKind) {
    EXPECT_STREQ("Root", graph_->GetRoot()->GetName());
    EXPECT_EQ(R::kTypeRoot, graph_->GetRoot()->GetResourceType());
    // The set does not belong to the graph, so this pointer stays good after graph_.reset() below
    // and can show what the graph took away.
    R::ResourceFactorySet* set = R::GetResourceFactorySet();
    EXPECT_TRUE(set->GetSceneGraphMark());
    // GetFactory takes the kind by address, which is why each code is first put in a named
    // variable.
    const std::uint32_t lyb = ::Varn::Kiva::Engine::Lay::Calyra::Resource::GetLayoutResourceTypeCode();
    EXPECT_NE(nullptr, dynamic_cast<::Varn::Kiva::Engine::Lay::Calyra::Resource::LayoutResourceNodeFactory*>(
                           set->GetFactory(&lyb)));
    const std::uint32_t skl = R::kTypeSkeleton;
    ASSERT_NE(nullptr, set->GetFactory(&skl));
    const std::uint32_t schedules[] = {R::MakeTypeCode("scb"), R::MakeTypeCode("mcb"), R::MakeTypeCode("acb")};
    for (std::uint32_t kind : schedules)
        EXPECT_NE(nullptr, dynamic_cast<::Varn::Kiva::Engine::Cut::Scheduler::CutSceneResourceNodeFactory*>(
                               set->GetFactory(&kind)));
    const std::uint32_t hxqf = R::MakeTypeCode("hxqf");
    EXPECT_NE(nullptr, dynamic_cast<::Varn::Kiva::Engine::Sd::Driver::SoundResourceNodeFactory*>(set->GetFactory(&hxqf)));
    const std::uint32_t ccb = R::MakeTypeCode("ccb");
    EXPECT_NE(nullptr, dynamic_cast<::Varn::Kiva::Engine::Cut::Plugins::CameraResourceNodeFactory*>(set->GetFactory(&ccb)));

    // The graph takes its own factories away again and leaves the drawing engine's kinds.
    graph_.reset();
    EXPECT_EQ(nullptr, set->GetFactory(&lyb));
    for (std::uint32_t kind : schedules) EXPECT_EQ(nullptr, set->GetFactory(&kind));
    EXPECT_EQ(nullptr, set->GetFactory(&hxqf));
    EXPECT_EQ(nullptr, set->GetFactory(&ccb));
    // The skeleton kind must survive: a graph that cleared the whole set on destruction would pass
    // the null checks above and fail here.
    EXPECT_NE(nullptr, set->GetFactory(&skl));
}

TEST_F(ResourceSceneGraphTest, HeadersChooseTheFactoryAndShortOrForeignBlocksMakeNothing) {
    Received tst, res, fbb, phb;
    Register(kTst, &tst);
    Register(R::MakeTypeCode("res"), &res);
    Register(R::MakeTypeCode("fbb"), &fbb);
    Register(7366754u, &phb);

    struct Case {
        const char* header;
        Received* factory;
    };
    // The factories are registered under lower-case codes while the headers use mixed case, blanks
    // and zeros, so each row passes only if the header is normalised before the lookup.
    const Case made[] = {{"VRKTTST\0", &tst}, {"VRKTReS\0", &res}, {"VRKTFB B", &fbb}, {"VRKTPHB\0", &phb}};
    for (const Case& c : made) {
        // The odd filler and the 32-byte length make the later comparison cover the payload as
        // well as the header.
        const std::vector<std::uint8_t> bytes = Block(c.header, 24);
        ResourceNode* node = Bytes(bytes, "leaf");
        ASSERT_NE(nullptr, node) << c.header;
        // Each Received serves one row, so exactly one call also proves that no other row reached
        // this factory.
        EXPECT_EQ(1, c.factory->calls) << c.header;
        EXPECT_EQ(graph_->GetRoot(), node->GetParent());
        // The factory reads a copy in the resource heap, 128-byte aligned, never the caller's bytes.
        EXPECT_NE(static_cast<const void*>(bytes.data()), c.factory->data);
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(c.factory->data) % SO::ResourceSceneGraph::kDataAlignment);
        EXPECT_EQ(bytes, c.factory->bytes);
        ASSERT_NE(nullptr, node->GetDataHandle());
        EXPECT_EQ(c.factory->data, node->GetDataHandle()->GetAddress());
        EXPECT_STREQ(SO::ResourceSceneGraph::kDataLabel, node->GetDataHandle()->GetLabel());
        // The node's hold on the copy is the only one left; a higher count would keep the block
        // alive after the node is gone.
        EXPECT_EQ(1, manager_->GetHandleRefCount(node->GetDataHandle()));
    }
    EXPECT_EQ(R::MakeTypeCode("fbb"), fbb.kind);

    // Wrong magic, 3 and 7 bytes: nothing made, no factory asked, no block kept.
    const std::uint32_t before = LiveBlocks();
    const std::vector<std::uint8_t> foreign = Block("XRKTTST\0");
    EXPECT_EQ(nullptr, Bytes(foreign));
    // Three bytes end inside the magic, and seven end one short of the full header although the
    // type letters are all there.
    for (std::size_t size : {3u, 7u}) {
        std::vector<std::uint8_t> shortBlock = Block("VRKTTST\0");
        shortBlock.resize(size);
        EXPECT_EQ(nullptr, Bytes(shortBlock)) << size;
    }
    // The single call is the one from the loop above; none of the refused blocks got as far as the
    // factory.
    EXPECT_EQ(1, tst.calls);
    EXPECT_EQ(before, LiveBlocks());
}

TEST_F(ResourceSceneGraphTest, UnknownKindsGoToThePlainCopyAndAFactoryThatMakesNothingGivesNull) {
    // Nothing is registered for this kind. The block is 13 bytes, eight of header and five of
    // payload, and the plain node must report all 13, so the header is not stripped.
    const std::vector<std::uint8_t> bytes = Block("VRKTzzz\0", 5);
    ResourceNode* node = Bytes(bytes, "plain");
    ASSERT_NE(nullptr, node);
    auto* copy = SG::DownCast<R::DefaultResourceNode>(node);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(std::int32_t(bytes.size()), copy->GetDataSize());

    Received none;
    Register(kTst, &none, /*makes=*/false);
    // Taken after the plain node was made, so that node's own copy is part of the baseline and
    // only the declined block is measured.
    const std::uint32_t before = LiveBlocks();
    EXPECT_EQ(nullptr, Bytes(Block("VRKTtst\0")));
    EXPECT_EQ(1, none.calls);
    EXPECT_EQ(before, LiveBlocks());  // the copy went again
}

TEST_F(ResourceSceneGraphTest, PackedBlocksBuildASubtreeUnderTheGivenKey) {
    namespace pack = ::vireo::pack;
    // Two entries, one with a path in its name, and a root type in the package that differs from
    // the key passed in below.
    const std::vector<std::uint8_t> image = pack::buildResourcePackage(
        {{"body/a", pack::makeTypeCode("dat"), 0, 1, {1, 2, 3}}, {"b", pack::makeTypeCode("dat"), 0, 2, {4}}},
        {.rootType = pack::makeTypeCode("chr")});
    ResourceNode* parent = graph_->AddNode("parent", nullptr, 0, nullptr);
    ASSERT_NE(nullptr, parent);
    ResourceNode* tree = graph_->CreateNodeFromBytes(N("chr_key"), "chr_key", image.data(),
                                                     std::uint32_t(image.size()), parent);
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(parent, tree->GetParent());
    // The key given by the caller becomes the id of the subtree's root.
    EXPECT_EQ(N("chr_key"), tree->GetResourceId());
    EXPECT_NE(nullptr, graph_->FindNodeBelow(N("b"), 0, parent));
    // "body/a" is found as "a", the last part of its path. The null start means the whole graph,
    // so the search reaches through "parent" and the package root.
    EXPECT_NE(nullptr, graph_->FindNodeBelow(N("a"), R::MakeTypeCode("dat"), nullptr));

    // The lower-case form goes to the same builder (an image it cannot read builds an empty root).
    std::vector<std::uint8_t> lower = image;
    // Only the three type letters are replaced; the eighth header byte and the rest of the image
    // stay as written. The checks below therefore ask for a root node in the right place and not
    // for its contents.
    std::memcpy(lower.data() + 4, "res", 3);
    ResourceNode* other = graph_->CreateNodeFromBytes(N("lower"), "lower", lower.data(), std::uint32_t(lower.size()),
                                                      parent);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(nullptr, SG::DownCast<R::ResourceRoot>(other));
    EXPECT_EQ(parent, other->GetParent());
}

TEST_F(ResourceSceneGraphTest, EmptyBlocksMakeRootsNamedByTheLastFifteenCharacters) {
    // The id keeps the tail of a long name: 18 characters less 15 drops "cha" and leaves
    // "racters/pc0001x". GetName still returns the full text.
    const char* longName = "characters/pc0001x";  // 18 characters
    ResourceNode* node = graph_->AddNode(longName, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, node);
    EXPECT_NE(nullptr, SG::DownCast<R::ResourceRoot>(node));
    EXPECT_EQ(graph_->GetRoot(), node->GetParent());
    EXPECT_STREQ("racters/pc0001x", node->GetResourceId().c_str());
    EXPECT_STREQ(longName, node->GetName());

    // A null pointer with size 0 is a valid request for an empty root, not an error as a short
    // non-empty block is.
    ResourceNode* child = graph_->CreateNodeFromBytes(N("child"), "child", nullptr, 0, node);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(node, child->GetParent());
    EXPECT_EQ(R::kTypeRoot, child->GetResourceType());
    EXPECT_EQ(nullptr, child->GetFirstChild());
    EXPECT_EQ(child, graph_->FindChild("child", node));
    // Names must match in full; a prefix finds nothing.
    EXPECT_EQ(nullptr, graph_->FindChild("chil", node));
    // The untruncated name still finds the node although its id holds only the last 15 characters.
    EXPECT_EQ(node, graph_->FindChild(longName, nullptr));
}

TEST_F(ResourceSceneGraphTest, RemoveNodeDetachesButLeavesNullAndTheRootAlone) {
    ResourceNode* a = graph_->AddNode("a", nullptr, 0, nullptr);
    // Keeps the node alive once the graph lets go of it; without this reference, a could dangle
    // after RemoveNode and the checks below would read freed memory.
    ReferencePtr<ResourceNode> held(a);
    graph_->RemoveNode(nullptr);
    graph_->RemoveNode(graph_->GetRoot());
    EXPECT_EQ(graph_->GetRoot(), a->GetParent());
    graph_->RemoveNode(a);
    EXPECT_EQ(nullptr, a->GetParent());
    EXPECT_EQ(nullptr, graph_->FindChild("a", nullptr));
    // Only the reference held here remains, so removal gave up the parent's share.
    EXPECT_EQ(1u, a->GetRefCount());
    graph_->RemoveNode(a);  // no parent: nothing
}

TEST_F(ResourceSceneGraphTest, TheBaseAnswersNothingForTheApplicationsLookups) {
    // A node that would match is really present, so the empty answers below come from the base
    // class and not from an empty graph.
    graph_->AddNode("x", nullptr, 0, nullptr);
    ResourceNode* out[2] = {};
    EXPECT_EQ(nullptr, graph_->FindNode(N("x"), 0));
    EXPECT_EQ(0, graph_->CountNodesBelow(0, nullptr));
    EXPECT_EQ(0, graph_->GetResourceCount(0));
    EXPECT_EQ(0, graph_->GetNodesBelow(out, 2, 0, nullptr, 0));
    EXPECT_EQ(0, graph_->GetResources(out, 2, 0, 0));
}

TEST_F(ResourceSceneGraphTest, AsynchronousCreationAnswersCreatedStillLoadingAndFailed) {
    Received tst;
    Register(kTst, &tst);
    ResourceNode* out = nullptr;

    // A plain kind is made at once and its request is released.
    const std::int32_t plain = graph_->RegisterRequest(nullptr);
    // Index 0 means "no request", so a real one has to be non-zero.
    ASSERT_NE(0, plain);
    const std::vector<std::uint8_t> bytes = Block("VRKTtst\0");
    Alt::IHandle* block = heap_->AllocateHandle(bytes.size(), 16, "test");
    std::memcpy(block->GetAddress(), bytes.data(), bytes.size());
    EXPECT_EQ(0, graph_->CreateNodeAsync(&out, plain, N("p"), "p", block, nullptr, 0));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(nullptr, manager_->GetJob(plain));
    EXPECT_EQ(0, manager_->GetCurrentJobIndex());

    // A packed block stays outstanding until the manager's update finishes its job.
    namespace pack = ::vireo::pack;
    std::vector<std::uint8_t> image =
        pack::buildResourcePackage({{"a", pack::makeTypeCode("dat"), 0, 1, {1}}}, {.rootType = 0});
    Alt::IHandle* packed = heap_->AllocateHandle(image.size(), 16, "test");
    std::memcpy(packed->GetAddress(), image.data(), image.size());
    const std::int32_t request = graph_->RegisterRequest(nullptr);
    out = nullptr;
    // The results are 0 for created, 1 for failed and 2 for still loading. With 2, out is left
    // null and the caller asks again with the same request.
    EXPECT_EQ(2, graph_->CreateNodeAsync(&out, request, N("pk"), "pk", packed, nullptr, 0));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(2, graph_->CreateNodeAsync(&out, request, N("pk"), "pk", packed, nullptr, 0));  // started, not done
    EXPECT_EQ(0, manager_->GetCurrentJobIndex());
    // One update is enough to finish this job; until it runs, repeating the call only gives 2
    // again.
    manager_->Update();
    // Started already: the record's node comes back and the request is no longer current.
    EXPECT_EQ(0, graph_->CreateNodeAsync(&out, request, N("pk"), "pk", packed, nullptr, 0));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(N("pk"), out->GetResourceId());
    EXPECT_EQ(0, manager_->GetCurrentJobIndex());
    // Here the caller releases the request itself, unlike the plain block above, whose request was
    // already gone when the call returned.
    graph_->ReleaseRequest(request);

    // Nothing made and nothing loading: failed.
    const std::vector<std::uint8_t> foreign = Block("XXXXtst\0");
    Alt::IHandle* bad = heap_->AllocateHandle(foreign.size(), 16, "test");
    std::memcpy(bad->GetAddress(), foreign.data(), foreign.size());
    EXPECT_EQ(1, graph_->CreateNodeAsync(&out, graph_->RegisterRequest(nullptr), N("b"), "b", bad, nullptr, 0));
    // Request 0 reports the same failure, so the result does not depend on having a job.
    EXPECT_EQ(1, graph_->CreateNodeAsync(&out, 0, N("b"), "b", bad, nullptr, 0));

    ResourceNode* copied = nullptr;
    // Request 0 also works for a block that can be made at once, here from the caller's bytes in
    // place of a handle.
    EXPECT_EQ(0, graph_->CreateNodeAsyncFromBytes(&copied, 0, N("c"), "c", bytes.data(), std::uint32_t(bytes.size()),
                                                  nullptr));
    EXPECT_NE(nullptr, copied);
    EXPECT_EQ(1, graph_->CreateNodeAsyncFromBytes(&copied, 0, N("c"), "c", foreign.data(),
                                                  std::uint32_t(foreign.size()), nullptr));
    for (Alt::IHandle* h : {block, packed, bad}) heap_->FreeHandle(h);
    // Clears whatever requests are left, including the failed one above whose index was not kept.
    for (std::int32_t index = 1; index < 64; ++index) manager_->ReleaseJob(index);
}

// Uses no fixture, since the fixture would create a manager. It relies on earlier tests having
// destroyed theirs, which the first assertion checks.
TEST(ResourceSceneGraphNoManager, RequestsAreZeroWithoutAManager) {
    ASSERT_EQ(nullptr, SG::GetResourceAsyncManager());
    SO::ResourceSceneGraph graph;
    EXPECT_EQ(0, graph.RegisterRequest(nullptr));
    graph.ReleaseRequest(3);
    ResourceNode* out = nullptr;
    // The request number 5 was never registered and is ignored. The null block makes an empty root
    // at once, so creation still works without a manager.
    EXPECT_EQ(0, graph.CreateNodeAsync(&out, 5, N("r"), "r", nullptr, nullptr, 0));
    EXPECT_EQ(graph.GetRoot(), out->GetParent());
}

// Without an asynchronous manager nothing counts a node's copied bytes: they go with the
// graph, in the resource heap they came from.
TEST(ResourceSceneGraphNoManager, CopiedBytesGoWithTheGraph) {
    ASSERT_EQ(nullptr, SG::GetResourceAsyncManager());
    Alt::SystemHeapSpace* heap = Alt::createSystemHeapSpace("TestNoManagerHeap");
    Alt::SetResourceSeparateHeap(heap);
    // The same walk as LiveBlocks, repeated because the fixture that owns it always sets up a
    // manager.
    auto live = [&] {
        std::uint32_t count = 0;
        Alt::IDebugSpace* view = heap->GetDebugSpace();
        for (Alt::IDebugBlock* b = view->First(); b; b = view->Next()) ++count;
        return count;
    };
    {
        SO::ResourceSceneGraph graph;
        const std::vector<std::uint8_t> bytes = Block("VRKTtst\0");
        ResourceNode* node =
            graph.CreateNodeFromBytes(N("copied"), "copied", bytes.data(), std::uint32_t(bytes.size()), nullptr);
        ASSERT_NE(nullptr, node);
        ResourceNode* refused = nullptr;
        // The literal is seven characters and its terminator, so all eight bytes exist and it is
        // the wrong magic, not the length, that fails it.
        EXPECT_EQ(1, graph.CreateNodeAsyncFromBytes(&refused, 0, N("x"), "x", "XXXXtst", 8, nullptr));
        EXPECT_EQ(1u, live()) << "the node's copy only; the refused one is freed at once";
    }
    // The factory set outlives the graph and is torn down by hand, before the count and before the
    // heap goes away.
    R::DestroyResourceFactorySet();
    EXPECT_EQ(0u, live());
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(heap);
}

// --- ReferenceResource ---

// A scene graph whose FindNode answers one node, as the application's manager does.
class AnsweringGraph final : public SO::ResourceSceneGraph {
public:
    // Kind 0 matches any type. For other kinds answer is dereferenced, so it must be set before a
    // lookup that matches answerName.
    ResourceNode* FindNode(const FixedName& name, std::uint32_t kind) override {
        return name == answerName && (kind == 0 || kind == answer->GetResourceType()) ? answer : nullptr;
    }
    std::int32_t GetResourceCount(std::uint32_t) override { return count; }
    // Returns the count without writing to the array, so a caller must not read the entries.
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return count; }
    FixedName answerName{};
    ResourceNode* answer = nullptr;
    std::int32_t count = 0;
};

struct CountingListener final : ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener {
    void OnReferenceResourceReleased(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* r) override {
        ++calls;
        // Kept as a bare address for comparison only, because the object it names is being
        // destroyed during the call.
        last = r;
    }
    int calls = 0;
    void* last = nullptr;
};

class ReferenceResourceTest : public ::testing::Test {
protected:
    // Builds a root with the given children in order, so the first pair is what GetFirstChild
    // returns. The tree stays in trees_, which gives each root a reference count of 1 before a
    // test adds any.
    ResourceNode* Tree(const char* name, std::vector<std::pair<const char*, std::uint32_t>> children) {
        auto* root = new (kTag) R::ResourceRoot(N(name));
        for (const auto& [childName, kind] : children) {
            auto* child = new (kTag) R::DefaultResourceNode();
            child->SetName(childName);
            child->SetResourceType(kind);
            root->AddChild(ReferencePtr<SG::DagNode>(child));
        }
        trees_.emplace_back(root);
        return root;
    }
    std::vector<ReferencePtr<ResourceNode>> trees_;
};

TEST_F(ReferenceResourceTest, ReferencesGoInAtTheirPositionAndDuplicatesCount) {
    ResourceNode* a = Tree("a", {});
    ResourceNode* b = Tree("b", {});
    SO::ReferenceResource refs(nullptr);
    // Positions count from the front: a at 0, then b at 0 gives b, a. Adding a at 2 and b at 99
    // gives b, a, a, b, and the null is ignored, so the count is 4.
    refs.AddReference(a, 0);
    refs.AddReference(b, 0);
    EXPECT_EQ(b, refs.GetReference(0));
    EXPECT_EQ(a, refs.GetReference(1));
    refs.AddReference(a, 2);   // back
    refs.AddReference(b, 99);  // clamped to the back
    refs.AddReference(nullptr, 0);
    ASSERT_EQ(4, refs.GetReferenceCount());
    EXPECT_EQ(b, refs.GetReference(3));
    EXPECT_EQ(nullptr, refs.GetReference(4));
    EXPECT_EQ(nullptr, refs.GetReference(-1));
    EXPECT_EQ(3u, a->GetRefCount());  // the test's own and two references

    // One call removes every entry for the node: b, a, a, b becomes b, b, and a falls from three
    // references to the one in trees_.
    refs.RemoveReference(a);
    EXPECT_EQ(2, refs.GetReferenceCount());
    EXPECT_EQ(1u, a->GetRefCount());
    refs.RemoveReference(nullptr);
    refs.ClearReferences();
    EXPECT_EQ(0, refs.GetReferenceCount());
    EXPECT_EQ(1u, b->GetRefCount());
}

TEST_F(ReferenceResourceTest, FindResourceAsksTheGraphFirstThenEachTreeFrontFirst) {
    const std::uint32_t tex = R::MakeTypeCode("tex"), mdl = R::MakeTypeCode("mdl");
    ResourceNode* older = Tree("older", {{"body", tex}, {"face", mdl}});
    ResourceNode* newer = Tree("newer", {{"body", mdl}});
    SO::ReferenceResource refs(nullptr);
    refs.AddReference(older, 0);
    // Inserting at 0 puts newer before older, and that order decides which "body" is found first.
    refs.AddReference(newer, 0);

    ResourceNode* newerBody = SG::DownCast<ResourceNode>(newer->GetFirstChild());
    ResourceNode* olderBody = SG::DownCast<ResourceNode>(older->GetFirstChild());
    EXPECT_EQ(newerBody, refs.FindResource(0, N("body")));  // any kind: the front tree wins
    // The front tree has a "body" of the wrong kind, so the search goes on to the next tree
    // instead of stopping at the name.
    EXPECT_EQ(olderBody, refs.FindResource(tex, N("body")));
    EXPECT_EQ(newer, refs.FindResource(0, N("newer")));     // the reference itself is searched
    // The name exists, but only as mdl; name and kind have to match on the same node.
    EXPECT_EQ(nullptr, refs.FindResource(tex, N("face")));
    EXPECT_EQ(nullptr, refs.FindResource(0, N("none")));

    AnsweringGraph graph;
    ResourceNode* fromGraph = Tree("body", {});
    graph.answerName = N("body");
    graph.answer = fromGraph;
    SO::ReferenceResource withGraph(&graph);
    withGraph.AddReference(newer, 0);
    // Both the graph and the referenced tree have a "body", and the graph's answer wins.
    EXPECT_EQ(fromGraph, withGraph.FindResource(0, N("body")));
    EXPECT_EQ(newerBody, withGraph.FindResource(mdl, N("body")));  // the graph answers only rsrt

    // A negative count from the graph is reported as 0, while a positive one is passed through
    // unchanged.
    graph.count = -1;
    ResourceNode* out[1];
    EXPECT_EQ(0, withGraph.GetResourceCount(tex));
    EXPECT_EQ(0, withGraph.GetResources(out, 1, tex, 0));
    graph.count = 3;
    EXPECT_EQ(3, withGraph.GetResourceCount(tex));
}

TEST_F(ReferenceResourceTest, DestructionTellsEachListenerOnceAndReleasesTheReferences) {
    ResourceNode* a = Tree("a", {});
    CountingListener first, second, removed;
    void* address = nullptr;
    {
        SO::ReferenceResource refs(nullptr);
        // Cast to the interface the listener receives, because a base subobject may lie at a
        // different address from the whole object.
        address = static_cast<::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource*>(&refs);
        refs.ReserveListeners(4);
        EXPECT_TRUE(refs.AddListener(&first));
        // Adding a listener again reports success but stores no second entry, so it is still told
        // once.
        EXPECT_TRUE(refs.AddListener(&first));  // once only
        EXPECT_TRUE(refs.AddListener(&second));
        EXPECT_TRUE(refs.AddListener(&removed));
        EXPECT_TRUE(refs.RemoveListener(&removed));
        EXPECT_TRUE(refs.RemoveListener(&removed));  // absent: still true
        refs.AddReference(a, 0);
        refs.AddReference(a, 0);
        // One reference from trees_ and one for each of the two entries; leaving the scope must
        // give back both entries.
        EXPECT_EQ(3u, a->GetRefCount());
    }
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(1, second.calls);
    // A listener removed before destruction hears nothing.
    EXPECT_EQ(0, removed.calls);
    EXPECT_EQ(address, first.last);
    EXPECT_EQ(1u, a->GetRefCount());
}

}  // namespace
