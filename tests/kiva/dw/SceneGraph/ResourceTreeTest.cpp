// Building resource trees from packages, the factory table and set, and the reference walk
// through dependency lists.
#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/DependentResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ResourcePackageWriter.h"
#include "SceneGraphTestSupport.h"

namespace {

using namespace sgtest;
namespace R = SG::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace pack = vireo::pack;
using ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData;
using R::ResourceNode;
using SG::ReferencePtr;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Builds an id from the two numbers of a package entry, copying the 16 bytes unchanged, so an
// entry written with 0 and 1 is compared with IdOf(0, 1).
FixedName IdOf(std::uint64_t high, std::uint64_t low) {
    const pack::ResourceId id = pack::makeResourceId(high, low);
    FixedName out;
    std::memcpy(out.chars, id.data(), 16);
    return out;
}
FixedName Id(const char* text) { return FixedName::fromText(text); }
pack::ResourceId PackId(const char* text) { return pack::makeResourceIdFromName(text); }

// A resource heap, a manager and a fresh factory set for each test; all undone afterwards.
class ResourceTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        heap_ = Alt::createSystemHeapSpace("TestResourceHeap");
        Alt::SetResourceSeparateHeap(heap_);
        // Drops factories that an earlier test may have left registered; the next
        // GetResourceFactorySet then starts with the built-in ones.
        R::DestroyResourceFactorySet();
    }
    void TearDown() override {
        // Factories and manager go while the heap is still installed, and the heap is unhooked
        // before it is destroyed. A test that did not ask for a manager passes null to delete,
        // which does nothing.
        R::DestroyResourceFactorySet();
        delete manager_;
        Alt::SetResourceSeparateHeap(nullptr);
        Alt::destroyAlternativeSpace(heap_);
    }
    // Created on first use, so a test that does not call this runs without a manager of its own.
    SG::ResourceAsyncManager* Manager() {
        if (!manager_) manager_ = new (kTestTag) SG::ResourceAsyncManager();
        return manager_;
    }

    Alt::ISpace* heap_ = nullptr;
    SG::ResourceAsyncManager* manager_ = nullptr;
};

std::vector<ResourceNode*> Children(SG::DagNode* parent) {
    std::vector<ResourceNode*> out;
    // The cast is unchecked: it holds because the trees built here consist of resource nodes. The
    // pointers are borrowed and last as long as the parent's tree.
    for (SG::DagNode* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) out.push_back(static_cast<ResourceNode*>(c));
    return out;
}

// A factory that records what it is given and makes plain resource nodes.
class RecordingFactory : public R::IResourceNodeFactory {
public:
    // Each destroyed factory adds one to the counter, which is how a test sees when the set
    // deletes one. The counter is borrowed: a test with a local counter must have its factories
    // destroyed before it returns, since TearDown runs after the local is gone.
    RecordingFactory(bool takesHandle, int* deaths) : takesHandle_(takesHandle), deaths_(deaths) {}
    ~RecordingFactory() override {
        if (deaths_) ++*deaths_;
    }
    void CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t* type, const char* name,
                              const void* data, std::uint32_t size, std::int32_t) override {
        // Keeps the pointer and not the bytes, so that a test can tell whether the factory was
        // shown the package's own data. A later call overwrites the record.
        memoryData = data;
        memorySize = size;
        out = Make(type, name);
    }
    // The answer picks the entry point: true brings the handle to CreateNode, false brings address
    // and size to CreateNodeFromMemory.
    bool TakesHandle() const override { return takesHandle_; }
    ResourceNode* CreateNode(const std::uint32_t* type, const char* name, Alt::IHandle* h, std::int32_t extra) override {
        handle = h;
        handleExtra = extra;
        return Make(type, name);
    }
    const void* memoryData = nullptr;
    std::uint32_t memorySize = 0;
    Alt::IHandle* handle = nullptr;
    std::int32_t handleExtra = 0;

private:
    static ResourceNode* Make(const std::uint32_t* type, const char* name) {
        auto* node = new (kTestTag) ResourceNode();
        node->SetName(name);
        node->SetResourceType(*type);
        return node;
    }
    bool takesHandle_;
    int* deaths_;
};

TEST_F(ResourceTreeTest, EntriesBecomeNodesByTypeAndSize) {
    // An entry gives its path, type, two id numbers and data. "top" has no data, but its first id
    // number is nonzero, which is enough to keep it; the entry with neither is left out of the
    // tree, though it still counts among the package's five.
    const std::vector<pack::ResourceEntry> entries = {
        {"chr/body/ref0", pack::makeTypeCode("ref"), 0, 1, {}},
        {"chr/body/tex0", pack::makeTypeCode("tex"), 0, 2, {}},
        {"chr/blob", pack::makeTypeCode("zzz"), 0, 3, Bytes("payload")},
        {"skipped", pack::makeTypeCode("tex"), 0, 0, {}},  // no data and no id
        {"top", pack::makeTypeCode("ref"), 5, 0, {}},
    };
    std::vector<std::uint8_t> image = pack::buildResourcePackage(entries, {.rootType = pack::makeTypeCode("chr")});
    ResourceData package(image.data(), std::uint32_t(image.size()));
    ASSERT_EQ(5u, package.GetCount());

    ReferencePtr<SG::DagNode> parent(new (kTestTag) R::ResourceRoot(Id("holder")));
    ResourceNode* root = R::BuildResourceTree(parent.Get(), Id("chr_key"), &package);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(parent.Get(), root->GetParent());
    EXPECT_STREQ("chr_key", root->GetName());
    EXPECT_EQ(R::MakeTypeCode("chr"), root->GetResourceType());
    EXPECT_EQ(Id("chr_key"), R::GetResourceFactorySet()->GetCurrentResourceId());

    const std::vector<ResourceNode*> top = Children(root);
    // The three "chr/" paths share one folder, "skipped" makes nothing, and "top" is the second
    // child.
    ASSERT_EQ(2u, top.size());
    EXPECT_STREQ("chr", top[0]->GetName());
    EXPECT_EQ(R::kTypeNull, top[0]->GetResourceType());  // a folder
    EXPECT_STREQ("top", top[1]->GetName());
    const std::vector<ResourceNode*> chr = Children(top[0]);
    ASSERT_EQ(2u, chr.size());  // the folder "body" is made once and reused
    EXPECT_STREQ("body", chr[0]->GetName());
    const std::vector<ResourceNode*> body = Children(chr[0]);
    ASSERT_EQ(2u, body.size());

    EXPECT_TRUE(SG::IsExactly(body[0], R::DefaultResourceNode::typeInfo));
    EXPECT_EQ(R::kTypeRef, body[0]->GetResourceType());
    EXPECT_STREQ("ref0", body[0]->GetName());
    EXPECT_EQ(IdOf(0, 1), body[0]->GetResourceId());
    // Without data a "tex" entry gets the type none, while the equally empty "ref" entry keeps its
    // type.
    EXPECT_EQ(R::kTypeNone, body[1]->GetResourceType());

    auto* blob = static_cast<R::DefaultResourceNode*>(chr[1]);
    EXPECT_TRUE(SG::IsExactly(blob, R::DefaultResourceNode::typeInfo));
    EXPECT_EQ(R::MakeTypeCode("zzz"), blob->GetResourceType());
    ASSERT_EQ(7, blob->GetDataSize());
    EXPECT_EQ(0, std::memcmp(blob->GetData(), "payload", 7));
    EXPECT_NE(package.GetData(2), blob->GetData());  // a copy
    EXPECT_STREQ("blob", blob->GetName());
}

TEST_F(ResourceTreeTest, ParentlessBuildHandsTheRootOverUncounted) {
    std::vector<std::uint8_t> image = pack::buildResourcePackage({{"x", pack::makeTypeCode("ref"), 0, 1, {}}});
    ResourceData package(image.data(), std::uint32_t(image.size()));
    ResourceNode* root = R::BuildResourceTree(nullptr, Id("k"), &package);
    ASSERT_NE(nullptr, root);
    // The count is zero because no parent or ReferencePtr holds the tree yet, so the caller has to
    // take it up. The holder below raises the count to one, and its end deletes the root with its
    // children.
    EXPECT_EQ(0u, root->GetRefCount());
    ReferencePtr<ResourceNode> holder(root);  // deletes the tree
    EXPECT_EQ(1u, Children(root).size());
}

TEST_F(ResourceTreeTest, HandleTakingFactoryReceivesTheSubHandle) {
    int deaths = 0;
    const std::uint32_t tst = R::MakeTypeCode("tst"), cpy = R::MakeTypeCode("cpy");
    auto* taking = new (kTestTag) RecordingFactory(true, &deaths);
    auto* copying = new (kTestTag) RecordingFactory(false, &deaths);
    // Registering hands the factory over: the set deletes it, and the test keeps a pointer just to
    // read the records. It has to come before the build, which looks factories up by the entry's
    // type.
    R::GetResourceFactorySet()->RegisterFactory(tst, taking);
    R::GetResourceFactorySet()->RegisterFactory(cpy, copying);

    std::vector<std::uint8_t> image = pack::buildResourcePackage({
        {"a/handled", tst, 0, 0, Bytes("0123456789")},  // zero id: none is set
        {"copied", cpy, 0, 9, Bytes("abc")},
        {"plain", R::MakeTypeCode("zzz"), 0, 10, Bytes("defg")},
    });
    Alt::Handle owner(image.data(), std::uint32_t(image.size()));
    // A package opened on a handle can give out a sub-handle for an entry; the 77 passed here must
    // arrive at the factory unchanged.
    ResourceData package(&owner, 77);
    ReferencePtr<ResourceNode> root(R::BuildResourceTree(nullptr, Id("k"), &package));
    ASSERT_TRUE(root);

    ASSERT_NE(nullptr, taking->handle);
    // The same sub-handle object reaches the factory, not a copy, and it covers just the entry's
    // 10 bytes.
    EXPECT_EQ(package.GetHandle(0), taking->handle);
    EXPECT_EQ(package.GetData(0), taking->handle->GetAddress());
    EXPECT_EQ(10u, taking->handle->GetSize());
    EXPECT_EQ(77, taking->handleExtra);
    EXPECT_EQ(package.GetData(1), copying->memoryData);  // the handle's current data
    EXPECT_EQ(3u, copying->memorySize);

    const std::vector<ResourceNode*> top = Children(root.Get());
    ASSERT_EQ(3u, top.size());
    ResourceNode* handled = Children(top[0])[0];
    EXPECT_EQ(tst, handled->GetResourceType());
    // With a zero id the short name still sits in the id bytes; a nonzero id that differed from it
    // would have pushed the name into a record.
    EXPECT_EQ(ResourceNode::kShortName, handled->GetNameState());  // no id was set
    EXPECT_EQ(IdOf(0, 9), top[1]->GetResourceId());
    // No factory is registered for "zzz", so the entry falls back to the default node, which holds
    // the 4 bytes of "defg".
    EXPECT_TRUE(SG::IsExactly(top[2], R::DefaultResourceNode::typeInfo));
    EXPECT_EQ(4, static_cast<R::DefaultResourceNode*>(top[2])->GetDataSize());
    // The tree goes first, then the factories, and both inside the test, because the factories'
    // destructors write to the local counter.
    root.Reset();
    R::DestroyResourceFactorySet();
    EXPECT_EQ(2, deaths);
}

TEST_F(ResourceTreeTest, NestedPackageBecomesANestedRoot) {
    // The inner package is the data of a kTypeBin entry. Its root takes name and id from that
    // entry ("inner", 0 and 3) but its type, "sub", from the inner package itself.
    std::vector<std::uint8_t> inner = pack::buildResourcePackage(
        {{"leaf", pack::makeTypeCode("zzz"), 0, 4, Bytes("in")}}, {.rootType = pack::makeTypeCode("sub")});
    std::vector<std::uint8_t> image = pack::buildResourcePackage({{"dir/inner", R::kTypeBin, 0, 3, inner}});
    ResourceData package(image.data(), std::uint32_t(image.size()));
    ReferencePtr<ResourceNode> root(R::BuildResourceTree(nullptr, Id("outer"), &package));
    ASSERT_TRUE(root);
    ResourceNode* nested = Children(Children(root.Get())[0])[0];
    EXPECT_TRUE(SG::IsExactly(nested, R::ResourceRoot::typeInfo));
    EXPECT_EQ(R::MakeTypeCode("sub"), nested->GetResourceType());
    EXPECT_STREQ("inner", nested->GetName());
    EXPECT_EQ(IdOf(0, 3), nested->GetResourceId());
    const std::vector<ResourceNode*> leaves = Children(nested);
    ASSERT_EQ(1u, leaves.size());
    EXPECT_STREQ("leaf", leaves[0]->GetName());
}

TEST_F(ResourceTreeTest, NestingOfPackagesIsBounded) {
    std::vector<std::uint8_t> image = pack::buildResourcePackage({{"leaf", R::kTypeRef, 0, 1, {}}});
    // Each pass wraps the previous image as the one entry of a new package, so 20 packages lie
    // around the innermost.
    for (int level = 0; level < 20; ++level) image = pack::buildResourcePackage({{"in", R::kTypeBin, 0, 2, image}});
    LogCapture log;
    ResourceData package(image.data(), std::uint32_t(image.size()));
    ReferencePtr<ResourceNode> root(R::BuildResourceTree(nullptr, Id("k"), &package));
    int depth = 0;
    // Follows first children from below the outermost root, so the root itself is not counted. The
    // walk ends at 16 although 20 packages are nested inside: the deeper ones get no node and
    // "leaf" is not reached, while the levels above stay in the tree.
    for (SG::DagNode* n = root->GetFirstChild(); n; n = n->GetFirstChild()) ++depth;
    EXPECT_EQ(16, depth);
    EXPECT_TRUE(log.Has(3, "nested more than 16 deep"));
}

// A skeleton entry too short for its header makes no node; an element-id entry too short
// still gets a node, with no elements. One report each.
TEST_F(ResourceTreeTest, AbsentAndDamagedKindsSayWhyInOneLine) {
    std::vector<std::uint8_t> image = pack::buildResourcePackage({
        {"bones", R::kTypeSkeleton, 0, 1, Bytes("skl data")},
        {"ids", R::kTypeElementId, 0, 2, Bytes("elb data")},
        {"kept", R::kTypeRef, 0, 3, {}},
    });
    LogCapture log;
    ResourceData package(image.data(), std::uint32_t(image.size()));
    ReferencePtr<ResourceNode> root(R::BuildResourceTree(nullptr, Id("k"), &package));
    // The refused skeleton must not stop the entries after it: "ids" moves up to the first place
    // and "kept" follows.
    ASSERT_EQ(2u, Children(root.Get()).size());
    EXPECT_STREQ("ids", Children(root.Get())[0]->GetName());
    EXPECT_EQ(R::kTypeElementId, Children(root.Get())[0]->GetResourceType());
    EXPECT_STREQ("kept", Children(root.Get())[1]->GetName());
    ASSERT_EQ(2u, log.Lines().size());
    EXPECT_TRUE(log.Has(2, "skeleton \"bones\" refused: truncated header"));
    EXPECT_TRUE(log.Has(2, "\"ids\""));
}

TEST_F(ResourceTreeTest, FactoryTableReplacesAndFindsBySignedCode) {
    int deaths = 0;
    R::ResourceFactorySet* set = R::GetResourceFactorySet();
    for (std::uint32_t code : {R::kTypeBin, R::kTypeTrb, R::kTypeSkeleton, R::kTypeElementId, R::kTypeDependency})
        EXPECT_NE(nullptr, set->GetFactory(&code));
    auto* first = new (kTestTag) RecordingFactory(true, &deaths);
    auto* second = new (kTestTag) RecordingFactory(true, &deaths);
    set->RegisterFactory(R::kTypeSkeleton, first);
    EXPECT_EQ(0, deaths);  // the built-in one is not a RecordingFactory
    // Replacing deletes the previous factory at once, so the count reaches 1 while the set still
    // holds the second.
    set->RegisterFactory(R::kTypeSkeleton, second);
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(second, set->GetFactory(&R::kTypeSkeleton));

    // Read as a signed 32-bit number this is -2147483648, lower than any other code in the table,
    // so registering and finding have to treat the sign alike.
    const std::uint32_t high = 0x80000000u;  // negative as a signed key
    auto* negative = new (kTestTag) RecordingFactory(false, &deaths);
    set->RegisterFactory(high, negative);
    EXPECT_EQ(negative, set->GetFactory(&high));
    const std::uint32_t unknown = 1;
    EXPECT_EQ(nullptr, set->GetFactory(&unknown));
    set->ClearFactories();
    // One from the replacement, plus the second and the negative one: 1 + 2 = 3. The built-in
    // factories go as well, as the next line shows.
    EXPECT_EQ(3, deaths);
    EXPECT_EQ(nullptr, set->GetFactory(&R::kTypeBin));
}

// --- References ---

struct Request {
    FixedName id, parentId;
    std::uint32_t type, parentType;
};
class RecordingListener : public R::IReferenceRequestListener {
public:
    bool OnReferenceRequest(const FixedName* id, const std::uint32_t* type, const FixedName* parentId,
                            const std::uint32_t* parentType) override {
        // Copies the values out of the pointers: a caller may pass the addresses of its own
        // locals, as WantingNode does, and these are gone once the call returns.
        requests.push_back({*id, *parentId, *type, *parentType});
        return true;
    }
    std::vector<Request> requests;
};

// A resource node kind that asks for one resource.
class WantingNode : public SG::NodeTrait<WantingNode, ResourceNode> {
public:
    static SG::NodeTypeInfo typeInfo;
    WantingNode(const char* want) : want_(Id(want)) {}
    // Sends the same types and the same parent id "self" from each node, so the wanted id alone
    // tells the nodes apart and one remap of "self" can apply to them all.
    void RequestReferences(R::IReferenceRequestListener* listener) override {
        const std::uint32_t type = R::MakeTypeCode("tex"), parentType = R::MakeTypeCode("mdl");
        const FixedName parent = Id("self");
        listener->OnReferenceRequest(&want_, &type, &parent, &parentType);
    }

private:
    FixedName want_;
};

}  // namespace

VIREO_REGISTER_NODE_TYPE(WantingNode, &ResourceNode::typeInfo);

namespace {

ResourceNode* DependencyNode(const std::vector<std::uint8_t>& list) {
    // The node gets its own copy of the list, so the vector may go away afterwards. The result is
    // uncounted and needs a parent or a ReferencePtr.
    R::DependentResourceNode* node = R::DependentResourceNode::CreateCopy(list.data(), std::uint32_t(list.size()));
    EXPECT_NE(nullptr, node);
    return node;
}

TEST_F(ResourceTreeTest, DependencyListRemapsTheSiblingsReferences) {
    // First the needed entries (id, type, parent id, parent type), then the remaps (from, to). "A"
    // becomes "B" and the parent "self" becomes "mapped"; "C" has no remap and goes through as it
    // is.
    const std::vector<std::uint8_t> list = pack::buildDependencyList(
        {{PackId("needA"), R::MakeTypeCode("tex"), PackId("owner"), R::MakeTypeCode("mdl")}},
        {{PackId("A"), PackId("B")}, {PackId("self"), PackId("mapped")}});
    ReferencePtr<ResourceNode> root(new (kTestTag) ResourceNode());
    // The list is the second child, so its remaps have to reach a sibling that stands before it,
    // and its own entry still has to come out first.
    root->AddChild(new (kTestTag) WantingNode("A"));
    root->AddChild(DependencyNode(list));
    root->AddChild(new (kTestTag) WantingNode("C"));
    RecordingListener listener;
    root->RequestReferences(&listener);
    ASSERT_EQ(3u, listener.requests.size());
    // The list's own entries come first, with both types converted.
    EXPECT_EQ(Id("needA"), listener.requests[0].id);
    EXPECT_EQ(R::MakeTypeCode("tex"), listener.requests[0].type);
    EXPECT_EQ(Id("owner"), listener.requests[0].parentId);
    EXPECT_EQ(R::MakeTypeCode("mdl"), listener.requests[0].parentType);
    EXPECT_EQ(Id("B"), listener.requests[1].id);
    EXPECT_EQ(Id("mapped"), listener.requests[1].parentId);
    EXPECT_EQ(R::MakeTypeCode("tex"), listener.requests[1].type);
    EXPECT_EQ(Id("C"), listener.requests[2].id);
}

TEST_F(ResourceTreeTest, DependencyListsWithoutMagicOrWithCountsPastTheirBlockArePassedOver) {
    std::vector<std::uint8_t> noMagic = pack::buildDependencyList({}, {{PackId("A"), PackId("B")}});
    noMagic[4] = 'x';
    std::vector<std::uint8_t> overCounted = pack::buildDependencyList(
        {{PackId("d"), 1, PackId("p"), 2}}, {{PackId("A"), PackId("B")}});
    overCounted[50] = 3;  // three remaps claimed, one present
    std::vector<std::uint8_t> shortHeader(pack::buildDependencyList({}, {}));
    shortHeader.resize(40);

    // Each list is damaged in another way, with one outcome: the sibling's request arrives as
    // written. overCounted also has an intact entry of its own, "d", so a single request shows
    // that a bad count discards the whole list and not just its remaps.
    for (const auto* bad : {&noMagic, &overCounted, &shortHeader}) {
        LogCapture log;
        ReferencePtr<ResourceNode> root(new (kTestTag) ResourceNode());
        root->AddChild(DependencyNode(*bad));
        root->AddChild(new (kTestTag) WantingNode("A"));
        RecordingListener listener;
        root->RequestReferences(&listener);
        ASSERT_EQ(1u, listener.requests.size());
        EXPECT_EQ(Id("A"), listener.requests[0].id);  // not remapped
        if (bad == &overCounted) {
            EXPECT_TRUE(log.Has(2, "passed over"));
        }
    }
}

TEST_F(ResourceTreeTest, DependencyEntriesBuiltFromAPackageUseTheHandle) {
    const std::vector<std::uint8_t> list = pack::buildDependencyList(
        {{PackId("x"), R::MakeTypeCode("tex"), PackId("y"), R::MakeTypeCode("mdl")},
         {PackId("z"), R::MakeTypeCode("mtb"), PackId("y"), R::MakeTypeCode("mdl")}},
        {});
    std::vector<std::uint8_t> image = pack::buildResourcePackage({{"deps", R::kTypeDependency, 0, 0, list}});
    // Declaration order matters: image, handle, package and then root, so the tree, whose node
    // uses the package's handle without owning it, is destroyed first.
    Alt::Handle owner(image.data(), std::uint32_t(image.size()));
    ResourceData package(&owner, 0);
    ReferencePtr<ResourceNode> root(R::BuildResourceTree(nullptr, Id("k"), &package));
    ResourceNode* deps = Children(root.Get())[0];
    ASSERT_TRUE(SG::IsExactly(deps, R::DependentResourceNode::typeInfo));
    EXPECT_FALSE(static_cast<R::DependentResourceNode*>(deps)->OwnsBlock());
    EXPECT_EQ(package.GetHandle(0), static_cast<R::DependentResourceNode*>(deps)->GetBlock());
    RecordingListener listener;
    deps->RequestReferences(&listener);
    ASSERT_EQ(2u, listener.requests.size());
    EXPECT_EQ(R::MakeTypeCode("mtb"), listener.requests[1].type);
    EXPECT_EQ(Id("z"), listener.requests[1].id);

    // From memory the node owns a copy in the resource heap.
    ReferencePtr<ResourceNode> copy(DependencyNode(list));
    EXPECT_TRUE(static_cast<R::DependentResourceNode*>(copy.Get())->OwnsBlock());
}

TEST_F(ResourceTreeTest, DataHandlesAreCountedAndHandedBackByTheNode) {
    // The manager has to exist before the handles are set, as the nodes' references are counted in
    // it.
    SG::ResourceAsyncManager* manager = Manager();
    Alt::IHandle* block = heap_->AllocateHandle(64, 16, "Test");
    {
        // Each node adds one reference to the same block and gives it back when it is destroyed,
        // so the closing brace takes the count from 2 to 0. Zero rather than -1 shows that the
        // block waits for the sweep and is not freed by the last node.
        ReferencePtr<ResourceNode> a(new (kTestTag) ResourceNode());
        ReferencePtr<ResourceNode> b(new (kTestTag) ResourceNode());
        a->SetDataHandle(block);
        b->SetDataHandle(block);
        EXPECT_EQ(2, manager->GetHandleRefCount(block));
    }
    EXPECT_EQ(0, manager->GetHandleRefCount(block));
    manager->Update();  // the sweep frees the block
    EXPECT_EQ(-1, manager->GetHandleRefCount(block));
}

}  // namespace
